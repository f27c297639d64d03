#include "platform/registry/posix/WineServerProbe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace reg {
namespace {

// The name of the server's folder that Debian's Wine writes into the prefix.
std::string DebianServerFolderName(px::Env& env, const std::string& prefix_dir) {
  // The Env opens a regular file only, so nothing in its place makes us wait.
  px::StatusOr<std::unique_ptr<px::File>> file =
      env.Open(prefix_dir + "/wineserver", px::OpenMode::kRead);
  if (!file.ok()) return "";
  uint8_t buffer[256];
  size_t size = 0;
  if (!(*file)->ReadAt(0, buffer, &size).ok() || size == 0 || size == sizeof buffer) return "";
  std::string name(reinterpret_cast<const char*>(buffer), size);
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return "";
  return name;
}

// Whether a lock is held is no file access the Env offers: the server's lock
// is asked for directly, on a file that only the user's own Wine writes.
bool LockedByAServer(px::Env& env, const std::string& server_dir) {
  const px::StatusOr<px::FileInfo> socket = env.Stat(server_dir + "/socket");
  if (!socket.ok() || socket->kind != px::FileKind::kSocket) return false;
  const int fd = ::open((server_dir + "/lock").c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

}  // namespace

bool WineServerRunning(px::Env& env, const std::string& prefix_dir) {
  if (prefix_dir.empty()) return false;
  const px::StatusOr<px::FileInfo> prefix = env.Stat(prefix_dir);
  if (!prefix.ok()) return false;
  // Wine names the server's folder after the prefix folder's device and inode.
  char server[64];
  std::snprintf(server, sizeof server, "server-%llx-%llx",
                static_cast<unsigned long long>(prefix->volume),
                static_cast<unsigned long long>(prefix->file_id));

  std::vector<std::string> folders;
  if (const std::string debian = DebianServerFolderName(env, prefix_dir); !debian.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && *tmp == '/') folders.push_back(std::string(tmp) + "/" + debian);
    folders.push_back("/tmp/" + debian);
  }
  folders.push_back("/tmp/.wine-" + std::to_string(::getuid()));
  for (const std::string& folder : folders) {
    if (LockedByAServer(env, folder + "/" + server)) return true;
  }
  return false;
}

}  // namespace reg
