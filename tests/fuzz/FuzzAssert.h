#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// A broken promise of the code under test: libFuzzer records the input as a
// crash. Plain assert would vanish in release builds.
#define FUZZ_ASSERT(condition, detail)                                                            \
  do {                                                                                            \
    if (!(condition)) {                                                                           \
      std::fprintf(stderr, "%s:%d: FUZZ_ASSERT(%s) failed: %s\n", __FILE__, __LINE__, #condition, \
                   std::string(detail).c_str());                                                  \
      std::abort();                                                                               \
    }                                                                                             \
  } while (0)
