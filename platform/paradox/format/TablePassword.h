#pragma once

#include <string>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/format/TableHeader.h"

namespace px {

// Whether `password` (UTF-8) opens the table at `path` whose header is
// `header`: a table without a password needs none; an encrypted one needs the
// password whose key, in the table's code page, is the header's. Opening a
// table and checking it refuse with the same words.
Status CheckTablePassword(const TableHeader& header, const std::string& path,
                          const std::string& password);

}  // namespace px
