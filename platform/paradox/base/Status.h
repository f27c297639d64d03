#pragma once

#include <cassert>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace px {

// What kind of failure an engine operation met. The table layer maps these to
// its exceptions; the text of a Status is the engine's own German message.
enum class StatusCode {
  kOk = 0,
  kFileNotFound,      // a table file (or a required companion) is missing
  kNotATable,         // the file is not a Paradox table of a level we know
  kCorrupt,           // header, block chain, index or check file is damaged
  kUnsupported,       // a valid table we cannot handle (field type, level, feature)
  kPasswordRequired,  // encrypted table and no or a wrong password
  kReadOnly,          // the table can only be read
  kLocked,            // a record or the table is locked by another program
  kKeyViolation,      // another record holds the key
  kRecordNotFound,    // the record to change or delete is gone
  kInvalidValue,      // a value the field or its code page cannot hold
  kDiskFull,          // no space left for a write
  kIoError,           // any other operating-system failure
};

// The message lies behind a pointer that only a failure fills, so that an
// Ok, which every read of a record returns and passes up, is a code and a
// null pointer, with no string to build and destroy.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(StatusCode code, std::string message)
      : code_(code), message_(std::make_unique<std::string>(std::move(message))) {}
  Status(const Status& other)
      : code_(other.code_),
        message_(other.message_ ? std::make_unique<std::string>(*other.message_) : nullptr) {}
  Status& operator=(const Status& other) {
    if (this != &other) *this = Status(other);
    return *this;
  }
  Status(Status&&) noexcept = default;
  Status& operator=(Status&&) noexcept = default;
  ~Status() = default;

  static Status Ok() { return Status(); }

  bool ok() const { return code_ == StatusCode::kOk; }
  StatusCode code() const { return code_; }
  const std::string& message() const { return message_ ? *message_ : NoMessage(); }

 private:
  static const std::string& NoMessage() {
    static const std::string none;
    return none;
  }

  StatusCode code_ = StatusCode::kOk;
  std::unique_ptr<std::string> message_;
};

// A value or the Status that explains why there is none.
template <typename T>
class [[nodiscard]] StatusOr {
 public:
  StatusOr(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  StatusOr(Status status) : status_(std::move(status)) { assert(!status_.ok()); }  // NOLINT

  bool ok() const { return status_.ok(); }
  const Status& status() const { return status_; }
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() & { return *value_; }

 private:
  Status status_;
  std::optional<T> value_;
};

}  // namespace px

// Returns early from a function returning Status or StatusOr when `expr` fails.
#define PX_RETURN_IF_ERROR(expr)              \
  do {                                        \
    ::px::Status px_status_ = (expr);         \
    if (!px_status_.ok()) return px_status_;  \
  } while (0)
