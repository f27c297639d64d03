#include "platform/registry/posix/WineProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace reg {
namespace {

constexpr auto kPatience = std::chrono::seconds(60);

// The environment of this process with WINEPREFIX set and Wine's debug
// output off.
std::vector<std::string> WineEnvironment(const std::string& prefix_dir) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // Old entries are left out rather than followed by new ones, since a lookup may stop at the
    // first of two equal names. The compared lengths include the "=", so longer names with the
    // same beginning are kept.
    if (std::strncmp(*entry, "WINEPREFIX=", 11) != 0 &&
        std::strncmp(*entry, "WINEDEBUG=", 10) != 0) {
      variables.emplace_back(*entry);
    }
  }
  variables.push_back("WINEPREFIX=" + prefix_dir);
  variables.push_back("WINEDEBUG=-all");
  return variables;
}

// The pointers lead into the strings of texts, which must outlive them and stay unchanged; the
// null at the end is what marks the end of argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

bool WineIsInstalled() {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The <= lets an empty last entry count: for "/a:" the second round starts at 3, the size, and
  // tries "./wine", as an empty PATH entry means the current folder.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate =
        (end > start ? folders.substr(start, end - start) : std::string(".")) + "/wine";
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

int RunWineProgram(px::Env& env, const std::string& prefix_dir,
                   const std::vector<std::string>& arguments) {
  std::vector<std::string> argv_texts{"wine"};
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_texts = WineEnvironment(prefix_dir);
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<char*> envp = Pointers(env_texts);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, "wine", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;

  // Wine's programs end within a second while a server runs; one that hangs
  // must not keep the window from appearing for ever.
  const auto deadline = env.MonotonicNow() + kPatience;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (env.MonotonicNow() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    env.SleepFor(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace reg
