#pragma once

#include <cstdint>
#include <string>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/create/TableCreator.h"
#include "platform/paradox/env/Env.h"

namespace bench {

// Generated label-type tables as the program keeps them: twelve fields, the
// name as key, level 7, DBWINUS0, 2 KiB blocks. Record i is named
// NameOf(i), so the names are in key order as they are generated.
class LabelTypeTable {
 public:
  static px::TableSpec Definition();
  static std::string NameOf(uint64_t i);

  // The path of the .db of a table of `records` records in `dir`, creating
  // it (and `dir`) when it is missing or holds another number of records.
  static px::StatusOr<std::string> Ensure(px::Env& env, const std::string& dir, uint64_t records);
};

}  // namespace bench
