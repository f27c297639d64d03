#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// What a program run printed and how it ended.
struct ProgramRun {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs `program` with `args` (each passed as one argument, no shell
// expansion) and collects its output.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args);

// The pxtool built beside the tests.
std::string PxtoolPath();
ProgramRun RunPxtool(const std::vector<std::string>& args);

// A whole file's bytes ("" when it cannot be read).
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace testsupport
