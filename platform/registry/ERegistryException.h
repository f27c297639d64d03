#pragma once

#include <exception>
#include <string>
#include <utility>

// Raised by TRegistry when a value cannot be read as asked. Kept apart from
// the table layer's exception tree so that the registry depends on nothing
// of ours; the default exception display shows what() like any other message.
class ERegistryException : public std::exception {
 public:
  explicit ERegistryException(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};
