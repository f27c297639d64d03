#pragma once

#include <cstdint>
#include <string_view>

namespace px {

namespace tables {
struct CollationData;  // generated, see tools/gen_codepages.py
}

// A language driver as a table names it in its header: the name (which, not
// the byte, identifies the driver), the sort-order byte at 0x29 and the code
// page the driver stores text in.
struct LanguageDriver {
  std::string_view name;
  uint8_t sort_byte;
  int code_page;
};

// Case-insensitive lookup by name; nullptr for a driver we do not know.
const LanguageDriver* FindLanguageDriver(std::string_view name);

// The order of Alpha keys in a table with a given language driver.
//
// Binary orders compare the stored bytes as unsigned numbers. Dictionary
// orders are our own design (BDE's weight tables are not public); see
// docs/sort-orders.md. Every order is total: two values compare equal only
// when their bytes are identical, so a key never ties with a different key.
//
// Instances are immutable singletons; references to them stay valid forever.
class SortOrder {
 public:
  // The order for a driver name (case-insensitive); unknown or empty names
  // (level-3 tables have none) give the binary order.
  static const SortOrder& ForName(std::string_view name);
  // Like ForName, but nullptr for a name we do not know, so that a caller can
  // tell a known binary driver from a guess.
  static const SortOrder* Find(std::string_view name);
  // Plain unsigned byte order.
  static const SortOrder& Binary();

  // The driver name as we spell it ("" for the plain binary order).
  std::string_view name() const { return name_; }
  bool binary() const { return collation_ == nullptr; }
  // The code page whose bytes the dictionary order interprets; for a binary
  // order the driver's usual one (it does not matter there).
  int code_page() const { return code_page_; }

  // Compares two stored Alpha field values (code-page bytes, zero padded).
  // A value ends at its first NUL: what follows is padding, so "abc" and
  // "abc\0\0" are the same value. Returns <0, 0 or >0.
  int Compare(std::string_view a, std::string_view b) const;
  bool Less(std::string_view a, std::string_view b) const { return Compare(a, b) < 0; }

 private:
  friend struct SortOrderRegistry;
  SortOrder(std::string_view name, int code_page, const tables::CollationData* collation)
      : name_(name), code_page_(code_page), collation_(collation) {}
  SortOrder(const SortOrder&) = delete;
  SortOrder& operator=(const SortOrder&) = delete;

  std::string_view name_;
  int code_page_;
  const tables::CollationData* collation_;  // null for binary orders
};

}  // namespace px
