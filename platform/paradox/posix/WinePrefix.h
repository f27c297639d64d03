#pragma once

#include <string>

namespace px {

// The Wine prefix of the user's Windows programs: $WINEPREFIX, else
// ~/.wine, as Wine itself chooses it. Its registry (user.reg) and its drives
// (dosdevices/) are the ones a Windows program of the user sees. Empty when
// neither the variable nor a home directory can be found.
std::string WinePrefixDir();

}  // namespace px
