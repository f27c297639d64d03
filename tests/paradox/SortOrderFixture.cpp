/*
 * Reads the expected sort orders from a text file and hands them out as one shared map. A driver
 * or random line chooses the list that the following lines of hex words are added to, so the
 * file's line order matters.
 */
#include "tests/paradox/SortOrderFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace sortfixture {
namespace {

std::string FromHex(const std::string& hex) {
  std::string bytes;
  // Two digits make one byte, so 4142 gives "AB"; an odd last digit is dropped, and std::stoi
  // throws if a pair does not start with a hex digit.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::map<std::string, DriverOrders> Load() {
  std::map<std::string, DriverOrders> drivers;
  const std::string path = std::string(IMPORTER_SOURCE_DIR) + "/tests/data/sort-orders.txt";
  std::ifstream in(path);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return drivers;
  }
  // Stays valid while more drivers are added, since std::map never moves its elements.
  Keys* keys = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "driver" || first == "random") {
      std::string name;
      words >> name;
      keys = first == "driver" ? &drivers[name].names : &drivers[name].random;
      continue;
    }
    if (keys == nullptr) {
      ADD_FAILURE() << path << ": a key before the first driver";
      return {};
    }
    std::vector<std::string> equal{FromHex(first)};
    for (std::string hex; words >> hex;) equal.push_back(FromHex(hex));
    keys->push_back(std::move(equal));
  }
  return drivers;
}

}  // namespace

const std::map<std::string, DriverOrders>& Expected() {
  static const std::map<std::string, DriverOrders> drivers = Load();
  return drivers;
}

}  // namespace sortfixture
