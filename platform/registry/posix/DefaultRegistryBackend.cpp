#include "platform/paradox/env/posix/WinePrefix.h"
#include "platform/registry/posix/LiveWineRegistryBackend.h"
#include "platform/registry/posix/WineProgram.h"
#include "platform/registry/posix/WineRegistryBackend.h"
#include "platform/registry/posix/WineServerProbe.h"

namespace reg {

std::unique_ptr<RegistryBackend> CreateDefaultRegistryBackend(px::Env& env) {
  std::string prefix = px::WinePrefixDir();
  // Only a running server holds a newer registry than user.reg; asking Wine
  // otherwise would cost a server's start (seconds) for the same answer.
  if (WineServerRunning(env, prefix) && WineIsInstalled()) {
    return std::make_unique<LiveWineRegistryBackend>(env, std::move(prefix));
  }
  return std::make_unique<WineRegistryBackend>(env, std::move(prefix));
}

}  // namespace reg
