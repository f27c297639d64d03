#pragma once

#include <string>
#include <vector>

#include "platform/paradox/env/Env.h"

namespace reg {

// Runs a Windows program of Wine's own ("reg") in the prefix `prefix_dir`
// and waits for it, on the clock of `env`: `wine <arguments…>` with
// WINEPREFIX set, its output discarded. The exit code, or -1 when Wine could
// not be started or did not finish within a minute (it is then killed).
int RunWineProgram(px::Env& env, const std::string& prefix_dir,
                   const std::vector<std::string>& arguments);

// Whether `wine` can be found on PATH.
bool WineIsInstalled();

}  // namespace reg
