#pragma once

// The expected orders in tests/data/sort-orders.txt, made by an implementation
// of the drivers' rules independent of ours (tools/gen_sort_order_fixture.py).

#include <map>
#include <string>
#include <vector>

namespace sortfixture {

// Ascending keys; the values of one key compare equal (they differ in
// trailing blanks).
using Keys = std::vector<std::vector<std::string>>;

struct DriverOrders {
  Keys names;   // the test names the driver's code page can hold
  Keys random;  // random values dense in the driver's special bytes
};

// By driver name as the data spells it; empty (and a test failure) when the
// file cannot be read.
const std::map<std::string, DriverOrders>& Expected();

}  // namespace sortfixture
