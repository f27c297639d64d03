#pragma once

#include <string>
#include <vector>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/env/Env.h"

namespace px {

// The lock files with which the Borland Database Engine, the label
// application's engine, marks a folder whose tables it has open:
// PDOXUSRS.LCK, PARADOX.LCK and <table>.LCK. That engine does not see our
// byte-range locks and keeps table blocks cached, so while it has a table
// open we must not write to it. It leaves the files behind when it dies;
// only a file that a live process holds means the folder is in use.
class BdeLockFiles {
 public:
  // The lock files beside the table `db_path`, names matched without regard
  // to case, as paths.
  static std::vector<std::string> Find(Env& env, const std::string& db_path);

  // Ok unless a live process holds one of those files (for a symbolic link:
  // the file it leads to); then kLocked with a
  // text that names the table as `table_name` and asks to close the label
  // application first.
  static Status CheckNotInUse(Env& env, const std::string& db_path, const std::string& table_name);
};

}  // namespace px
