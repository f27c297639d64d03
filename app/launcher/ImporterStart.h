#pragma once

#include <string>

// Replaces this process with the importer, which lies beside the launcher,
// started in `folder` as the menu would start it there, with WINEPREFIX set
// to `prefix` when that is not empty. Returns only when that fails, with
// the reason in German.
std::string StartImporter(const std::string& folder, const std::string& prefix);

// The importer's path: beside this program.
std::string ImporterPath();
