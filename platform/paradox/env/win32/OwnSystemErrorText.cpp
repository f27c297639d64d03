#include "platform/paradox/env/OwnSystemErrorText.h"

namespace px {

// Windows' C library has no number beyond those every system has; its own
// errors come from GetLastError (WindowsErrorText).
const char* OwnSystemErrorText(int /*error_number*/) { return nullptr; }

}  // namespace px
