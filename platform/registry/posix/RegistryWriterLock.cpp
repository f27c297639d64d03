#include "platform/registry/posix/RegistryWriterLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace reg {
namespace {

constexpr auto kPatience = std::chrono::seconds(10);

}  // namespace

RegistryWriterLock::RegistryWriterLock(px::Env& env, const std::string& prefix_dir)
    : env_(env), prefix_dir_(prefix_dir) {}

RegistryWriterLock::~RegistryWriterLock() {
  if (fd_ >= 0) ::close(fd_);  // drops the lock
}

px::Status RegistryWriterLock::Acquire() {
  fd_ = ::open(prefix_dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened fails at the file itself, with its own words.
  if (fd_ < 0) return px::Status::Ok();
  const auto deadline = env_.MonotonicNow() + kPatience;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return px::Status::Ok();  // no locks here: as before
    if (env_.MonotonicNow() > deadline) {
      return px::Status(px::StatusCode::kLocked,
                        "Ein anderes Programm ändert seit Sekunden die Registrierung im "
                        "Wine-Präfix '" +
                            prefix_dir_ + "'; sie bleibt, wie sie ist.");
    }
    env_.SleepFor(std::chrono::milliseconds(2));
  }
  return px::Status::Ok();
}

}  // namespace reg
