#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// What a program run printed and how it ended.
struct ProgramRun {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// A program started by StartProgram, running beside the test until Wait().
class RunningProgram {
 public:
  RunningProgram();
  ~RunningProgram();  // waits when Wait() was not called
  RunningProgram(RunningProgram&&) noexcept;
  RunningProgram& operator=(RunningProgram&&) = delete;
  ProgramRun Wait();

 private:
  friend RunningProgram StartProgram(const std::string&, const std::vector<std::string>&);
  struct Process;
  std::unique_ptr<Process> process_;
};

// Starts `program` with `args` (each passed as one argument, no shell
// expansion), its output going to temporary files.
RunningProgram StartProgram(const std::string& program, const std::vector<std::string>& args);

// Runs `program` to its end and collects its output.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args);

// The pxtool built beside the tests.
std::string PxtoolPath();
ProgramRun RunPxtool(const std::vector<std::string>& args);

// A whole file's bytes ("" when it cannot be read).
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace testsupport
