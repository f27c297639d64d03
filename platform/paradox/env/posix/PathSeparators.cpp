/*
 * Sets the separators between path components on POSIX systems: only '/'.
 */
#include "platform/paradox/env/PathNames.h"

namespace px {

constinit const std::string_view kPathSeparators = "/";

}  // namespace px
