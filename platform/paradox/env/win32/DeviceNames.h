#pragma once

#include <string>

namespace px::win32 {

// Whether Windows reads `path` (UTF-8) as one of its reserved device names
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$), as it does also
// with an extension ("con.db") or a folder before it. Opening such a name
// opens the device, or fails in the device's own words: the console of a
// program without one is "an invalid handle".
bool IsDeviceName(const std::string& path);

}  // namespace px::win32
