#pragma once

#include <string>
#include <string_view>

#include "platform/paradox/env/Env.h"
#include "platform/paradox/env/FolderListing.h"

namespace px {

// The files that belong to a table, found beside its .DB by name without
// regard to case (tables copied from Windows spell them .PX, .px, .Px ...).
struct CompanionFiles {
  static CompanionFiles Find(Env& env, const std::string& db_path);
  // The same, handing over the listing of the folder they were found in.
  static CompanionFiles Find(Env& env, const std::string& db_path, FolderListing* listing);

  // Path of the companion with extension `extension` (with the dot), or ""
  // when there is none.
  static std::string FindOne(Env& env, const std::string& db_path, std::string_view extension);

  // The file name (without its folder) of a secondary index of the table
  // (.Xnn, .Ynn, .XGn, .YGn), or "" when it has none.
  static std::string FindSecondaryIndex(Env& env, const std::string& db_path);

  std::string primary_index;    // .PX
  std::string validity_checks;  // .VAL
  std::string blobs;            // .MB
};

}  // namespace px
