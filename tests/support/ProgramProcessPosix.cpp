/*
 * Starts a program with posix_spawn, its standard output and error redirected to two files, and
 * collects its exit code with waitpid. Start stores the pid in id and WaitForExit clears it, so a
 * child is waited for once.
 */
#ifndef _WIN32

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>

#include "tests/support/ProgramProcess.h"

extern char** environ;

namespace testsupport {

RunningProgram::Process::~Process() {
  // A child nobody waited for would stay behind as a zombie.
  if (id > 0) (void)WaitForExit();
}

void RunningProgram::Process::Start(const std::string& program,
                                    const std::vector<std::string>& args) {
  const std::string out = (output_dir / "out").string();
  const std::string err = (output_dir / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  // The pointers borrow from program and args, which outlive the spawn call; the null pointer ends
  // the list.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + program);
  id = pid;
}

int RunningProgram::Process::WaitForExit() {
  int status = 0;
  pid_t pid = static_cast<pid_t>(id);
  id = -1;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A program ended by a signal has no exit code and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport

#endif  // !_WIN32
