#pragma once

#include <string>

namespace px {

// The Wine prefix of the user's Windows programs, whose registry (user.reg)
// and drives (dosdevices/) a Windows program of the user sees:
//
// - the prefix the working folder lies in, when it lies in one: below its
//   drive_c, or reached through one of its drives (…/dosdevices/c:/…), so
//   that a program started in the label application's folder uses that
//   application's prefix, whatever $WINEPREFIX says;
// - else $WINEPREFIX, else ~/.wine, as Wine itself chooses it.
//
// Empty when none of these can be found.
std::string WinePrefixDir();

// The prefix that holds `dir` as above, or "" when it lies in none.
std::string PrefixHolding(const std::string& dir);

}  // namespace px
