#pragma once

#include <string>

#include "platform/paradox/env/Env.h"

namespace reg {

// Whether a Wine server holds the registry of the prefix `prefix_dir` now.
// While one runs, user.reg is only its last saved copy: the live registry
// is in the server. Cheap (a few file tests, no process started), so it can
// be asked before every registry access.
//
// Wine names the server's folder after the prefix folder's device and inode
// number ("server-<dev>-<ino>", in hex) and keeps it in /tmp/.wine-<uid>/,
// or, in Debian's Wine, in the temporary folder whose name the prefix's file
// "wineserver" holds. The server keeps a socket there and a lock on the file
// "lock" while it runs; a socket left behind by a killed server holds no lock.
// The prefix's file "wineserver" is read through `env`.
bool WineServerRunning(px::Env& env, const std::string& prefix_dir);

}  // namespace reg
