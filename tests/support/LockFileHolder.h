#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

// A child process that holds a file as another database engine holds its
// lock files: open for reading and writing (created if missing), with a
// POSIX lock on the whole file, or open for reading only, as asked. It holds it until Stop() or destruction, which kill it.
class LockFileHolder {
 public:
  enum class Mode { kOpen, kPosixLock, kOpenForReading };

  LockFileHolder(const std::string& path, Mode mode);
  ~LockFileHolder();
  LockFileHolder(const LockFileHolder&) = delete;
  LockFileHolder& operator=(const LockFileHolder&) = delete;

  // False when the child could not open or lock the file.
  bool holding() const { return holding_; }
  void Stop();

 private:
  pid_t pid_ = -1;
  bool holding_ = false;
};

}  // namespace testsupport
