#pragma once

#include <cstdint>
#include <string>
#include <variant>

// The value that travels between a field and its caller, one at a time.
// Null (a blank field) is a value of its own, distinct from "" and 0.
class Variant {
 public:
  enum class Type { varNull, varString, varInteger, varDouble, varBoolean };

  Variant() = default;  // Null
  static Variant Null() { return Variant(); }
  Variant(const char* text) : data_(std::string(text)) {}  // NOLINT: implicit like the original
  Variant(std::string text) : data_(std::move(text)) {}    // NOLINT
  Variant(int value) : data_(int64_t{value}) {}            // NOLINT
  Variant(int64_t value) : data_(value) {}                 // NOLINT
  Variant(double value) : data_(value) {}                  // NOLINT
  Variant(bool value) : data_(value) {}                    // NOLINT

  Type VarType() const { return static_cast<Type>(data_.index()); }
  bool IsNull() const { return VarType() == Type::varNull; }

  // Accessors for the type at hand (std::bad_variant_access otherwise).
  const std::string& AsString() const { return std::get<std::string>(data_); }
  int64_t AsInteger() const { return std::get<int64_t>(data_); }
  double AsDouble() const { return std::get<double>(data_); }
  bool AsBoolean() const { return std::get<bool>(data_); }

  friend bool operator==(const Variant&, const Variant&) = default;

 private:
  std::variant<std::monostate, std::string, int64_t, double, bool> data_;
};
