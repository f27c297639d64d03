#pragma once

// The data that tools/gen_codepages.py generates into CodePageTables.cpp,
// SortOrderTables.cpp and CaseFoldTables.cpp. Only CodePage, SortOrder and
// CaseFold read it.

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

struct CollationElement {
  uint16_t primary;  // 0: no element
  uint8_t secondary;
  uint8_t tertiary;
};
struct CollationData {
  const char* name;  // the order, which several drivers may share
  int code_page;
  CollationElement elements[256][2];
};
extern const CollationData kCollations[];
extern const size_t kCollationCount;

struct CaseFoldPair {
  char32_t from;
  char32_t to;
};
extern const CaseFoldPair kCaseFold[];  // ascending by from
extern const size_t kCaseFoldCount;

}  // namespace px::tables
