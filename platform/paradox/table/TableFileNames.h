#pragma once

#include <string>
#include <vector>

#include "platform/paradox/env/Env.h"
#include "platform/paradox/env/FolderListing.h"
#include "platform/paradox/table/CompanionFiles.h"

namespace px {

// The names of the files the write side touches: the .db as the table was
// named, its .px and .val ("" when there is none) and its journal.
class TableFileNames {
 public:
  // `companions` were found in `listing`, which names the journal too when
  // it lists the real .db's folder.
  TableFileNames(Env& env, const std::string& db_path, const CompanionFiles& companions,
                 const FolderListing& listing);

  const std::string db;
  const std::string primary_index;
  const std::string validity_checks;
  const std::string journal;

  // The .db, and the .px and .val when they exist, with every symbolic link
  // followed: the names the journal gives them. Worked out when first
  // needed, which a read-only open never does.
  const std::vector<std::string>& Resolved();

 private:
  Env& env_;
  std::vector<std::string> resolved_;
};

}  // namespace px
