#pragma once

#include <exception>
#include <string>
#include <vector>

// The exception classes of the table layer and of the window. Their message
// is what the default exception display shows, so it is the complete German
// text, component-name prefix included.

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Ends the current operation without any message.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation abgebrochen") {}
};

[[noreturn]] inline void Abort() { throw EAbort(); }

// A check of the table layer itself failed (state, field lookup, value).
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// The engine reported an error; the message is the engine's own text(s).
class EDBEngineError : public EDatabaseError {
 public:
  EDBEngineError(std::string message, int error_code)
      : EDatabaseError(std::move(message)), error_code_(error_code) {}
  int ErrorCode() const { return error_code_; }

 private:
  int error_code_;
};
