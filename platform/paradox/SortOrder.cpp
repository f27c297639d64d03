#include "platform/paradox/SortOrder.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/paradox/TextTables.h"

namespace px {
namespace {

// The drivers we know. Where a pair comes from matters when someone measures
// the real orders: "corpus" pairs were read from real tables' headers;
// "literature" pairs come from published driver lists; "inferred" code pages
// follow only from the driver's name (ANSI = Windows 1252).
struct DriverEntry {
  LanguageDriver driver;
  const char* order;  // our dictionary order, or nullptr for byte order
};

constexpr DriverEntry kDrivers[] = {
    {{"ascii", 0x00, 437}, nullptr},      // corpus (also with 850 and 866)
    {{"DBWINUS0", 0x4C, 1252}, nullptr},  // corpus
    {{"ANSII850", 0x11, 1252}, "intl"},   // corpus
    {{"ANSIINTL", 0x62, 1252}, "intl"},   // corpus
    {{"DBWINWE0", 0x40, 1252}, "intl"},   // corpus
    {{"intl", 0xB7, 437}, "intl"},        // corpus
    {{"intl850", 0x54, 850}, "intl"},     // corpus
    {{"cyrr", 0xC0, 866}, nullptr},       // corpus; its real order is unknown
    {{"china", 0x03, 936}, nullptr},      // corpus; multi-byte, we carry no code page
    {{"BLROM800", 0x14, 0}, nullptr},     // corpus; the header says code page 0
    {{"nordan", 0x82, 865}, "nordan"},    // literature
    {{"nordan40", 0xE6, 865}, "nordan"},  // literature
    {{"swedfin", 0xF0, 437}, "swedfin"},  // literature
    {{"SPANISH", 0x16, 437}, nullptr},    // literature
    {{"ancyrr", 0x8F, 1251}, nullptr},    // literature
    {{"anczech", 0xDC, 1250}, nullptr},   // literature
    {{"BLLT1DE0", 0x18, 1252}, nullptr},  // literature
    {{"DB437DE0", 0xDD, 437}, nullptr},   // literature; code page inferred
    {{"ANSINOR4", 0x4E, 1252}, nullptr},  // literature; code page inferred
    {{"ANSISWFN", 0x69, 1252}, nullptr},  // literature; code page inferred
    {{"ANSISPAN", 0x5D, 1252}, nullptr},  // literature; code page inferred
};

bool EqualsAsciiIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

const DriverEntry* FindDriverEntry(std::string_view name) {
  for (const DriverEntry& entry : kDrivers) {
    if (EqualsAsciiIgnoreCase(entry.driver.name, name)) return &entry;
  }
  return nullptr;
}

const tables::CollationData* FindCollation(const char* order, int code_page) {
  for (size_t i = 0; i < tables::kCollationCount; ++i) {
    const tables::CollationData& data = tables::kCollations[i];
    if (std::strcmp(data.name, order) == 0 && data.code_page == code_page) return &data;
  }
  return nullptr;
}

// A stored value ends at its first NUL; the rest is padding.
std::string_view Value(std::string_view stored) {
  const size_t end = stored.find('\0');
  return end == std::string_view::npos ? stored : stored.substr(0, end);
}

int CompareBytes(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  if (n > 0) {
    const int r = std::memcmp(a.data(), b.data(), n);
    if (r != 0) return r < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The collation elements of a value, one or two per byte, in order.
class ElementReader {
 public:
  ElementReader(const tables::CollationData& data, std::string_view text)
      : data_(data), text_(text) {}

  bool Next(tables::CollationElement* out) {
    if (pending_ != nullptr) {
      *out = *pending_;
      pending_ = nullptr;
      return true;
    }
    if (pos_ == text_.size()) return false;
    const auto& pair = data_.elements[static_cast<uint8_t>(text_[pos_++])];
    if (pair[1].primary != 0) pending_ = &pair[1];
    *out = pair[0];
    return true;
  }

 private:
  const tables::CollationData& data_;
  std::string_view text_;
  size_t pos_ = 0;
  const tables::CollationElement* pending_ = nullptr;
};

enum class Level { kPrimary, kSecondary, kTertiary };

int Weight(const tables::CollationElement& e, Level level) {
  switch (level) {
    case Level::kPrimary:
      return e.primary;
    case Level::kSecondary:
      return e.secondary;
    case Level::kTertiary:
      return e.tertiary;
  }
  return 0;
}

// Compares the weight sequences of one level; the shorter sequence comes first
// when one is a prefix of the other.
int CompareLevel(const tables::CollationData& data, std::string_view a, std::string_view b,
                 Level level) {
  ElementReader ra(data, a);
  ElementReader rb(data, b);
  tables::CollationElement ea{};
  tables::CollationElement eb{};
  while (true) {
    const bool has_a = ra.Next(&ea);
    const bool has_b = rb.Next(&eb);
    if (!has_a || !has_b) return has_a == has_b ? 0 : (has_a ? 1 : -1);
    const int wa = Weight(ea, level);
    const int wb = Weight(eb, level);
    if (wa != wb) return wa < wb ? -1 : 1;
  }
}

}  // namespace

// Builds one SortOrder per known driver on first use; never destroyed, so that
// other statics may still compare keys while the program exits.
struct SortOrderRegistry {
  std::vector<const SortOrder*> orders;  // parallel to kDrivers
  const SortOrder* binary = nullptr;

  SortOrderRegistry() {
    binary = new SortOrder("", 0, nullptr);
    for (const DriverEntry& entry : kDrivers) {
      const tables::CollationData* collation =
          entry.order != nullptr ? FindCollation(entry.order, entry.driver.code_page) : nullptr;
      orders.push_back(new SortOrder(entry.driver.name, entry.driver.code_page, collation));
    }
  }

  static const SortOrderRegistry& Get() {
    static const SortOrderRegistry* registry = new SortOrderRegistry();
    return *registry;
  }
};

const LanguageDriver* FindLanguageDriver(std::string_view name) {
  const DriverEntry* entry = FindDriverEntry(name);
  return entry != nullptr ? &entry->driver : nullptr;
}

const SortOrder* SortOrder::Find(std::string_view name) {
  const DriverEntry* entry = FindDriverEntry(name);
  if (entry == nullptr) return nullptr;
  return SortOrderRegistry::Get().orders[static_cast<size_t>(entry - std::begin(kDrivers))];
}

const SortOrder& SortOrder::ForName(std::string_view name) {
  const SortOrder* order = Find(name);
  return order != nullptr ? *order : Binary();
}

const SortOrder& SortOrder::Binary() {
  return *SortOrderRegistry::Get().binary;
}

int SortOrder::Compare(std::string_view a, std::string_view b) const {
  a = Value(a);
  b = Value(b);
  if (collation_ == nullptr) return CompareBytes(a, b);

  // Equal bytes give equal elements, so a common prefix decides nothing.
  const size_t n = std::min(a.size(), b.size());
  size_t prefix = 0;
  while (prefix < n && a[prefix] == b[prefix]) ++prefix;
  if (prefix == a.size() && prefix == b.size()) return 0;
  a.remove_prefix(prefix);
  b.remove_prefix(prefix);

  for (Level level : {Level::kPrimary, Level::kSecondary, Level::kTertiary}) {
    const int r = CompareLevel(*collation_, a, b, level);
    if (r != 0) return r;
  }
  return CompareBytes(a, b);
}

}  // namespace px
