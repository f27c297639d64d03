/*
 * Runs a program and gathers its exit code and output. StartProgram hands a Process to a
 * RunningProgram, whose Wait blocks until the end, reads the two output files and drops the
 * Process. A second Wait, or one on an empty object, returns the default result with exit code -1.
 */
#include "tests/support/ProgramRun.h"

#include <fstream>
#include <iterator>

#include "tests/support/ProgramProcess.h"

namespace testsupport {

// Defaulted here because the unique_ptr needs the complete Process type to destroy it.
RunningProgram::RunningProgram() = default;
RunningProgram::RunningProgram(RunningProgram&&) noexcept = default;

RunningProgram::~RunningProgram() {
  if (process_) (void)Wait();
}

ProgramRun RunningProgram::Wait() {
  ProgramRun run;
  if (!process_) return run;
  run.exit_code = process_->WaitForExit();
  run.out = ReadFileBytes(process_->output_dir / "out");
  run.err = ReadFileBytes(process_->output_dir / "err");
  // Must follow the reads above, since the Process owns the directory that holds both files.
  process_.reset();
  return run;
}

RunningProgram StartProgram(const std::string& program, const std::vector<std::string>& args) {
  RunningProgram running;
  running.process_ = std::make_unique<RunningProgram::Process>();
  running.process_->Start(program, args);
  return running;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
  return StartProgram(program, args).Wait();
}

std::string PxtoolPath() {
#ifdef _WIN32
  return std::string(IMPORTER_BINARY_DIR) + "/tools/pxtool.exe";
#else
  return std::string(IMPORTER_BINARY_DIR) + "/tools/pxtool";
#endif
}

ProgramRun RunPxtool(const std::vector<std::string>& args) {
  return RunProgram(PxtoolPath(), args);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
