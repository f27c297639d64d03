#pragma once

#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"
#include "tests/support/TestPaths.h"

namespace testsupport {

// One started program: the system's process handle and the directory that
// catches its standard output ("out") and error ("err"). Each system has its
// own Start and WaitForExit.
struct RunningProgram::Process {
  ~Process();
  void Start(const std::string& program, const std::vector<std::string>& args);
  int WaitForExit();  // the exit code, -1 when it did not exit normally

  TempDir output_dir_owner;
  const std::filesystem::path& output_dir = output_dir_owner.path();
  long long id = -1;  // POSIX: the pid; Windows: the process HANDLE
};

}  // namespace testsupport
