#include "platform/paradox/text/SortOrder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/paradox/text/CaseFold.h"
#include "platform/paradox/text/DriverCollation.h"
#include "platform/paradox/text/TextTables.h"

namespace px {
namespace {

// The drivers whose header byte we know. "corpus" pairs were read from real
// tables' headers, "literature" pairs come from published driver lists.
// Whether a driver's order is known follows from the generated weight tables,
// except for the two byte orders.
struct DriverEntry {
  LanguageDriver driver;
  bool byte_order;
};

constexpr DriverEntry kDrivers[] = {
    {{"ascii", 0x00, 437}, true},       // corpus (also with 850 and 866)
    {{"DBWINUS0", 0x4C, 1252}, true},   // corpus
    {{"ANSII850", 0x11, 1252}, false},  // corpus
    {{"ANSIINTL", 0x62, 1252}, false},  // corpus
    {{"DBWINWE0", 0x40, 1252}, false},  // corpus; no weight tables
    {{"intl", 0xB7, 437}, false},       // corpus
    {{"intl850", 0x54, 850}, false},    // corpus; no weight tables
    {{"cyrr", 0xC0, 866}, false},       // corpus
    {{"china", 0x03, 936}, false},      // corpus; multi-byte, no weight tables
    {{"BLROM800", 0x14, 0}, false},     // corpus; the header says code page 0
    {{"nordan", 0x82, 865}, false},     // literature; no weight tables
    {{"nordan40", 0xE6, 865}, false},   // literature
    {{"swedfin", 0xF0, 437}, false},    // literature
    {{"SPANISH", 0x16, 437}, false},    // literature; no weight tables
    {{"ancyrr", 0x8F, 1251}, false},    // literature
    {{"anczech", 0xDC, 1250}, false},   // literature
    {{"BLLT1DE0", 0x18, 1252}, false},  // literature
    {{"DB437DE0", 0xDD, 437}, false},   // literature
    {{"ANSINOR4", 0x4E, 1252}, false},  // literature
    {{"ANSISWFN", 0x69, 1252}, false},  // literature
    {{"ANSISPAN", 0x5D, 1252}, false},  // literature
};

const DriverEntry* FindDriverEntry(std::string_view name) {
  for (const DriverEntry& entry : kDrivers) {
    if (EqualsAsciiIgnoreCase(entry.driver.name, name)) return &entry;
  }
  return nullptr;
}

const tables::DriverWeights* FindWeights(std::string_view name) {
  for (size_t i = 0; i < tables::kDriverWeightCount; ++i) {
    if (EqualsAsciiIgnoreCase(tables::kDriverWeights[i].name, name)) {
      return &tables::kDriverWeights[i];
    }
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

}  // namespace

// Builds one SortOrder per driver on first use: those of kDrivers, then those
// that only the weight tables name. Never destroyed, so that other statics
// may still compare keys while the program exits.
struct SortOrderRegistry {
  struct Named {
    std::string_view name;
    const SortOrder* order;
  };
  std::vector<Named> orders;
  const SortOrder* binary = nullptr;
  const SortOrder* unknown = nullptr;

  SortOrderRegistry() {
    binary = new SortOrder("", 0, SortOrder::Kind::kBytes, nullptr);
    unknown = new SortOrder("", 0, SortOrder::Kind::kUnknown, nullptr);
    for (const DriverEntry& entry : kDrivers) {
      const LanguageDriver& d = entry.driver;
      const tables::DriverWeights* weights = entry.byte_order ? nullptr : FindWeights(d.name);
      const SortOrder::Kind kind = entry.byte_order ? SortOrder::Kind::kBytes
                                   : weights        ? SortOrder::Kind::kWeights
                                                    : SortOrder::Kind::kUnknown;
      const int code_page = weights ? weights->code_page : d.code_page;
      orders.push_back({d.name, new SortOrder(d.name, code_page, kind, weights)});
    }
    for (size_t i = 0; i < tables::kDriverWeightCount; ++i) {
      const tables::DriverWeights& w = tables::kDriverWeights[i];
      if (FindDriverEntry(w.name) != nullptr) continue;
      orders.push_back({w.name, new SortOrder(w.name, w.code_page, SortOrder::Kind::kWeights, &w)});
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

const SortOrder& SortOrder::ForName(std::string_view name) {
  const SortOrderRegistry& registry = SortOrderRegistry::Get();
  if (name.empty()) return *registry.binary;
  for (const SortOrderRegistry::Named& named : registry.orders) {
    if (EqualsAsciiIgnoreCase(named.name, name)) return *named.order;
  }
  return *registry.unknown;
}

const SortOrder& SortOrder::Binary() {
  return *SortOrderRegistry::Get().binary;
}

int SortOrder::Compare(std::string_view a, std::string_view b) const {
  a = Value(a);
  b = Value(b);
  if (kind_ == Kind::kWeights) return CompareByWeights(*weights_, a, b);
  return CompareBytes(a, b);
}

}  // namespace px
