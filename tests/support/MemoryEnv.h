#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/paradox/env/Env.h"
#include "tests/support/FakeClock.h"

namespace testsupport {

// An Env whose files are byte vectors in memory, for tests and fuzzing.
// Paths are plain strings; a "directory" is any prefix ending before a '/'.
// Locks follow the POSIX open-file-description rules: they belong to one
// handle, a handle's new lock replaces its own overlapping ranges, and they
// go away when the handle is closed. A file removed while open stays readable
// through the handles that have it open. Every file has a number of its own,
// and every write or truncation moves its times on by one nanosecond. No
// other program shares its files, so its time is a FakeClock: a wait for a
// lock passes without waiting.
class MemoryEnv : public px::Env {
 public:
  MemoryEnv();
  ~MemoryEnv() override;

  // Test helpers.
  void SetFile(const std::string& path, std::vector<uint8_t> bytes);
  std::optional<std::vector<uint8_t>> FileBytes(const std::string& path) const;
  // A file without write permission (as chmod a-w): IsWritable says false and
  // opening it for writing fails with kReadOnly.
  void SetWritable(const std::string& path, bool writable);
  // Copies a real file into memory; false when it cannot be read.
  bool CopyFromDisk(const std::filesystem::path& from, const std::string& to);
  // ReadAt calls made on `path` so far, through every handle.
  uint64_t ReadCalls(const std::string& path) const;
  // As if a live process of another program had `path` open.
  void SetHeldByAnotherProcess(const std::string& path, bool held);
  FakeClock& clock() { return clock_; }

  px::StatusOr<std::unique_ptr<px::File>> Open(const std::string& path, px::OpenMode mode) override;
  bool Exists(const std::string& path) override;
  bool IsWritable(const std::string& path) override;
  px::StatusOr<px::FileInfo> Stat(const std::string& path) override;
  px::Status CopyPermissions(const std::string& from, const std::string& to) override;
  px::Status Remove(const std::string& path) override;
  px::Status Rename(const std::string& from, const std::string& to) override;
  px::Status SyncDir(const std::string& dir) override;
  px::StatusOr<std::vector<std::string>> ListDir(const std::string& dir) override;
  bool HeldByAnotherProcess(const std::string& path) override;
  std::chrono::steady_clock::time_point MonotonicNow() override { return clock_.Now(); }
  void SleepFor(std::chrono::steady_clock::duration duration) override { clock_.Sleep(duration); }

  struct Node;
  struct State;

 private:
  std::shared_ptr<State> state_;
  FakeClock clock_;
};

}  // namespace testsupport
