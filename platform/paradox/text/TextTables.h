#pragma once

// The data that tools/gen_codepages.py generates into CodePageTables.cpp and
// CaseFoldTables.cpp, and tools/gen_sort_orders.py into SortOrderTables.cpp.
// Only CodePage, SortOrder and CaseFold read it.

#include <cstddef>
#include <cstdint>

namespace px::tables {

struct CodePageData {
  int number;
  char32_t decode[256];
  struct Reverse {
    char32_t ch;
    uint8_t byte;
  } reverse[256];         // the inverse of decode, ascending by ch
  uint8_t undefined[32];  // bit (b & 7) of undefined[b >> 3]: byte b is not part of the code page
};
extern const CodePageData kCodePages[];
extern const size_t kCodePageCount;

// The order table of one language driver over the bytes of its code page.
struct DriverWeights {
  enum class Kind : uint8_t {
    kPlain,     // one element
    kExpand,    // two elements: its own weights, then those of `second[byte]`
    kCompress,  // with the next byte one element, when they form a pair
    kIgnore,    // left out; looked at only when all else is equal
  };
  struct Entry {
    uint8_t primary;
    uint8_t secondary;  // 0: none
    uint8_t tertiary;   // 0: none
    Kind kind;
  };
  struct Weights {
    uint8_t primary;
    uint8_t secondary;
    uint8_t tertiary;
  };
  struct Pair {
    uint8_t first;
    uint8_t second;
    Weights weights;
  };

  const char* name;        // the driver's name as its data spells it
  int code_page;           // whose bytes the table weighs
  bool reverse_secondary;  // the last secondary difference decides, not the first
  Entry entries[256];
  uint8_t second[256];  // of an expanding byte: the byte whose weights follow
  const Pair* pairs;
  size_t pair_count;
};
extern const DriverWeights kDriverWeights[];  // ascending by name, without regard to case
extern const size_t kDriverWeightCount;

struct CaseFoldPair {
  char32_t from;
  char32_t to;
};
extern const CaseFoldPair kCaseFold[];  // ascending by from
extern const size_t kCaseFoldCount;

}  // namespace px::tables
