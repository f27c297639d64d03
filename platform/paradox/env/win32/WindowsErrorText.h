#pragma once

#include <string>

namespace px {

// SystemErrorText for the codes of GetLastError and of the registry
// functions.
std::string WindowsErrorText(unsigned long error_code);

}  // namespace px
