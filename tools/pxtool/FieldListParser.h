#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/paradox/create/TableCreator.h"

namespace pxtool {

// Reads the field list of `pxtool create --fields`:
//
//   NAME:TYPE[!][=VALUE],NAME:TYPE...
//
// TYPE is a type letter with its size where the type has several: A<n>
// (characters), Y<n> (bytes), M<n>, B<n>, F<n>, O<n>, G<n> (bytes in the
// record: leader + 10), #<n> (decimals), and S I N $ L D T @ + alone or with
// their one size (S2, as `pxtool info` shows them). "!"
// makes the field required, "=VALUE" gives its default, written as pxtool
// prints values; a VALUE with commas goes in double quotes ("" for a quote).
// False, with a German reason in *why, for anything else.
bool ParseFieldList(std::string_view text, std::vector<px::FieldDefinition>* fields,
                    std::string* why);

}  // namespace pxtool
