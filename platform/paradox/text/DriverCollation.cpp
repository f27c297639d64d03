#include "platform/paradox/text/DriverCollation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/paradox/text/TextTables.h"

namespace px {
namespace {

using tables::DriverWeights;
using Kind = DriverWeights::Kind;

struct Element {
  DriverWeights::Weights weights;
  bool starts_expansion;
};

DriverWeights::Weights WeightsOf(const DriverWeights::Entry& e) {
  return {e.primary, e.secondary, e.tertiary};
}

const DriverWeights::Pair* FindPair(const DriverWeights& driver, uint8_t first, uint8_t second) {
  for (size_t i = 0; i < driver.pair_count; ++i) {
    const DriverWeights::Pair& pair = driver.pairs[i];
    if (pair.first == first && pair.second == second) return &pair;
  }
  return nullptr;
}

// The collation elements of a value, one at a time: an expanding byte gives
// two, a compressed pair one, an ignorable byte none.
class ElementReader {
 public:
  ElementReader(const DriverWeights& driver, std::string_view value)
      : driver_(driver),
        bytes_(reinterpret_cast<const uint8_t*>(value.data())),
        size_(value.size()) {}

  bool Next(Element* out) {
    if (expanding_) {
      expanding_ = false;
      *out = {WeightsOf(driver_.entries[driver_.second[expanded_byte_]]), false};
      return true;
    }
    while (pos_ < size_) {
      const uint8_t byte = bytes_[pos_];
      const DriverWeights::Entry& entry = driver_.entries[byte];
      switch (entry.kind) {
        case Kind::kIgnore:
          ++pos_;
          continue;
        case Kind::kExpand:
          expanding_ = true;
          expanded_byte_ = byte;
          ++pos_;
          *out = {WeightsOf(entry), true};
          return true;
        case Kind::kCompress:
          if (pos_ + 1 < size_) {
            if (const DriverWeights::Pair* pair = FindPair(driver_, byte, bytes_[pos_ + 1])) {
              pos_ += 2;
              *out = {pair->weights, false};
              return true;
            }
          }
          break;
        case Kind::kPlain:
          break;
      }
      ++pos_;
      *out = {WeightsOf(entry), false};
      return true;
    }
    return false;
  }

 private:
  const DriverWeights& driver_;
  const uint8_t* bytes_;
  size_t size_;
  size_t pos_ = 0;
  bool expanding_ = false;
  uint8_t expanded_byte_ = 0;
};

int Sign(int v) {
  return (v > 0) - (v < 0);
}

size_t NextIgnorable(const DriverWeights& driver, std::string_view v, size_t from) {
  while (from < v.size() && driver.entries[static_cast<uint8_t>(v[from])].kind != Kind::kIgnore) {
    ++from;
  }
  return from;
}

// Decides between values whose elements are all alike: the one whose next
// ignorable byte comes earlier sorts first, then the smaller weight, then the
// one without more of them.
int CompareIgnorables(const DriverWeights& driver, std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (true) {
    i = NextIgnorable(driver, a, i);
    j = NextIgnorable(driver, b, j);
    const bool more_a = i < a.size();
    const bool more_b = j < b.size();
    if (!more_a || !more_b) return more_a == more_b ? 0 : (more_a ? 1 : -1);
    if (i != j) return i < j ? -1 : 1;
    const int pa = driver.entries[static_cast<uint8_t>(a[i])].primary;
    const int pb = driver.entries[static_cast<uint8_t>(b[j])].primary;
    if (pa != pb) return pa < pb ? -1 : 1;
    ++i;
    ++j;
  }
}

std::string_view WithoutTrailingBlanks(std::string_view v) {
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

}  // namespace

int CompareByWeights(const DriverWeights& driver, std::string_view a, std::string_view b) {
  a = WithoutTrailingBlanks(a);
  b = WithoutTrailingBlanks(b);

  // Equal bytes give equal elements, so a common prefix decides nothing,
  // unless a pair could reach across its end.
  if (driver.pair_count == 0) {
    const size_t n = std::min(a.size(), b.size());
    size_t prefix = 0;
    while (prefix < n && a[prefix] == b[prefix]) ++prefix;
    if (prefix == a.size() && prefix == b.size()) return 0;
    a.remove_prefix(prefix);
    b.remove_prefix(prefix);
    // Most keys part at a plain letter of another primary: decided there.
    if (!a.empty() && !b.empty()) {
      const DriverWeights::Entry& x = driver.entries[static_cast<uint8_t>(a[0])];
      const DriverWeights::Entry& y = driver.entries[static_cast<uint8_t>(b[0])];
      if (x.kind == Kind::kPlain && y.kind == Kind::kPlain && x.primary != y.primary) {
        return x.primary < y.primary ? -1 : 1;
      }
    }
  }

  ElementReader ra(driver, a);
  ElementReader rb(driver, b);
  Element x{};
  Element y{};
  int secondary = 0;
  int tertiary = 0;
  int expansion = 0;
  while (true) {
    const bool has_x = ra.Next(&x);
    const bool has_y = rb.Next(&y);
    // Primaries decide at once; the value with more elements sorts after,
    // whatever the lower levels say.
    if (!has_x || !has_y) {
      if (has_x != has_y) return has_x ? 1 : -1;
      break;
    }
    if (x.weights.primary != y.weights.primary) {
      return x.weights.primary < y.weights.primary ? -1 : 1;
    }
    if (x.weights.secondary != y.weights.secondary) {
      if (secondary == 0 || driver.reverse_secondary) {
        secondary = x.weights.secondary - y.weights.secondary;
      }
    } else if (x.weights.tertiary != y.weights.tertiary) {
      if (tertiary == 0) tertiary = x.weights.tertiary - y.weights.tertiary;
    } else if (x.starts_expansion != y.starts_expansion && expansion == 0) {
      // An expanding character sorts after its spelled-out form.
      expansion = x.starts_expansion ? 1 : -1;
    }
  }
  if (secondary != 0) return Sign(secondary);
  if (tertiary != 0) return Sign(tertiary);
  if (expansion != 0) return expansion;
  return CompareIgnorables(driver, a, b);
}

}  // namespace px
