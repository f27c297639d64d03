#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "platform/paradox/env/Env.h"

namespace px::win32 {

// One open file through the Win32 handle calls. Reads and writes name their
// offset, so the handle's own file pointer never matters.
class Win32File : public File {
 public:
  Win32File(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~Win32File() override;
  Win32File(const Win32File&) = delete;
  Win32File& operator=(const Win32File&) = delete;

  Status ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* bytes_read) override;
  Status WriteAt(uint64_t offset, std::span<const uint8_t> data) override;
  StatusOr<uint64_t> Size() override;
  Status Truncate(uint64_t size) override;
  Status Sync() override;

  // LockFileEx locks belong to the handle, as the interface wants, but unlike
  // POSIX locks they neither convert between shared and exclusive in place
  // nor forgive unlocking a range that is not locked, and a second shared
  // lock on a range stacks. The handle therefore remembers the mode of each
  // range it holds and gives POSIX's behaviour on top of that: taking a held
  // range again in the same mode is a no-op, in the other mode a release
  // and a fresh lock (after a refusal it takes the old mode back if it can).
  Status Lock(uint64_t offset, uint64_t length, LockKind kind) override;
  Status Unlock(uint64_t offset, uint64_t length) override;

 private:
  Status LockRange(uint64_t offset, uint64_t length, LockKind kind);
  void UnlockRange(uint64_t offset, uint64_t length);

  HANDLE handle_;
  std::string path_;
  std::map<std::pair<uint64_t, uint64_t>, LockKind> held_;  // (offset, length) -> mode
};

}  // namespace px::win32
