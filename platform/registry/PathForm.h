#pragma once

#include <string>

// Whether `path` is written the Windows way, with '\' and '/' both as
// separators: every path on Windows; elsewhere one with a drive letter or a
// UNC share, which a Windows program wrote.
bool InWindowsForm(const std::string& path);
