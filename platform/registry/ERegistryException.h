#pragma once

#include <stdexcept>
#include <string>

// Raised by TRegistry, the registry's one boundary, when a value cannot be
// read as asked. The registry may use nothing of ours but the engine, so it
// stays out of the table layer's exception tree; the default exception
// display shows what() like any other message.
class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  std::string Message() const { return what(); }
};
