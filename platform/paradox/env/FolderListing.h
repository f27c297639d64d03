#pragma once

#include <string>
#include <vector>

namespace px {

// The entries of a folder as listed once, sorted, for those who look for
// several names in it while a table is opened: the companions and the
// journal's name then cost one listing, not one each.
struct FolderListing {
  std::string dir;  // as it was listed
  std::vector<std::string> entries;
  bool listed = false;  // false: the folder could not be listed
};

}  // namespace px
