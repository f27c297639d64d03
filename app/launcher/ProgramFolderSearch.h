#pragma once

#include <string>
#include <vector>

// Where a Linux user's copy of the label application may live: the Wine
// prefixes the user has, and in each the program folder that holds the 6.0
// table "userlabels.db" (in any letter case).

struct WinePrefixPlaces {
  std::string wineprefix;  // $WINEPREFIX, "" when unset
  std::string home;
};

// The folders that are looked at, as shown to the user: single prefixes and
// folders whose subfolders are prefixes (written with "/*").
std::vector<std::string> SearchedPlaces(const WinePrefixPlaces& places);

// The prefixes found there (folders with a drive_c), each once, in the order
// of SearchedPlaces and by name within a folder of prefixes.
std::vector<std::string> FindWinePrefixes(const WinePrefixPlaces& places);

struct ProgramFolder {
  std::string prefix;
  std::string folder;  // the POSIX path of the folder holding the table
};

// The folders below the prefix's drive_c that hold "userlabels.db". The
// search is bounded, since a prefix (or a drive_c linked elsewhere) may be
// large: no deeper than a few folders below drive_c, no symbolic links
// followed (Wine links the user's folders to the Linux home), Windows' own
// folder skipped, and at most a fixed number of folders read.
std::vector<ProgramFolder> FindProgramFolders(const std::string& prefix);
