#pragma once

#include <string>

#include "platform/paradox/base/Status.h"

namespace px::win32 {

// A Status for a failed Win32 file call: `error` is GetLastError()'s value,
// `action` the German past participle of what failed ("gelesen").
Status SystemErrorStatus(unsigned long error, const std::string& path, const std::string& action);

// The status for a name that is not valid UTF-8.
Status InvalidNameStatus(const std::string& path);

}  // namespace px::win32
