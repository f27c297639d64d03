#pragma once

#include <string_view>

namespace px {

namespace tables {
struct DriverWeights;
}

// Compares two Alpha values by a language driver's weight tables (the rules
// are in docs/sort-orders.md). The values are taken as they are: the caller
// cuts them at their first NUL. Trailing blanks are dropped here. Returns <0,
// 0 or >0; allocates nothing.
int CompareByWeights(const tables::DriverWeights& driver, std::string_view a, std::string_view b);

}  // namespace px
