#pragma once

#include <cstdint>
#include <string_view>

namespace px {

namespace tables {
struct DriverWeights;  // generated, see tools/gen_sort_orders.py
}

// A language driver as a table names it in its header: the name (which, not
// the byte, identifies the driver), the header's sort-order byte and the code
// page the driver stores text in. Only drivers whose byte we know are listed:
// they are the ones a new table can name.
struct LanguageDriver {
  std::string_view name;
  uint8_t sort_byte;
  int code_page;
};

// Case-insensitive lookup by name; nullptr for a driver we do not know.
const LanguageDriver* FindLanguageDriver(std::string_view name);

// The order of Alpha keys in a table with a given language driver.
//
// There are three kinds. `ascii`, `DBWINUS0` and level-3 tables (no driver)
// compare the stored bytes as unsigned numbers. Drivers whose weight tables
// are published (docs/sort-orders.md) compare by those tables: primary weights
// anywhere, then the first secondary, then the first tertiary difference,
// with expansions, compressions and ignorable bytes as the tables say;
// trailing blanks are not part of the value. Every other driver's order is
// unknown: Compare then falls back to the bytes, which is enough to read a
// table but not to put a record into one, so writers must ask known().
//
// Two values compare equal exactly when they are the same key.
//
// Instances are immutable singletons; references to them stay valid forever.
class SortOrder {
 public:
  // The order for a driver name (case-insensitive). The empty name (level-3
  // tables) gives the byte order; a name we have no order for, an order that
  // is not known().
  static const SortOrder& ForName(std::string_view name);
  // Plain unsigned byte order.
  static const SortOrder& Binary();

  // The driver name as we spell it ("" for the plain byte order and for
  // drivers we do not know).
  std::string_view name() const { return name_; }
  bool binary() const { return kind_ == Kind::kBytes; }
  bool known() const { return kind_ != Kind::kUnknown; }
  // The code page whose bytes the driver's tables weigh; for the others the
  // driver's usual one (it does not matter there), 0 when unknown.
  int code_page() const { return code_page_; }

  // Compares two stored Alpha field values (code-page bytes, zero padded).
  // A value ends at its first NUL: what follows is padding, so "abc" and
  // "abc\0\0" are the same value. Returns <0, 0 or >0. Allocates nothing.
  int Compare(std::string_view a, std::string_view b) const;
  bool Less(std::string_view a, std::string_view b) const { return Compare(a, b) < 0; }

 private:
  enum class Kind { kBytes, kWeights, kUnknown };
  friend struct SortOrderRegistry;
  SortOrder(std::string_view name, int code_page, Kind kind, const tables::DriverWeights* weights)
      : name_(name), code_page_(code_page), kind_(kind), weights_(weights) {}
  SortOrder(const SortOrder&) = delete;
  SortOrder& operator=(const SortOrder&) = delete;

  std::string_view name_;
  int code_page_;
  Kind kind_;
  const tables::DriverWeights* weights_;  // only for kWeights
};

}  // namespace px
