#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/env/ForwardingEnv.h"

namespace testsupport {

// Wraps an Env and injects the faults a table must survive: the N-th changing
// operation (write, truncate, sync, create, permission copy, remove, rename,
// directory sync) fails with a given status, or the machine "crashes" there,
// after which every operation fails until Restart(), which undoes everything
// that had not been made durable (unsynced writes and truncations; creations,
// removals and renames whose directory was not synced, a file renamed over
// another bringing that one back), as a power cut would. A disk
// may also have written back part of what was not synced, in its own order:
// KeepRandomUnsyncedWrites() makes the crash keep a random part of it.
class FaultInjectingEnv : public px::ForwardingEnv {
 public:
  explicit FaultInjectingEnv(px::Env& base);
  ~FaultInjectingEnv() override;

  // The n-th operation from now (1-based) fails with `code`; later ones work.
  void FailAt(int n, px::StatusCode code = px::StatusCode::kIoError);
  // The n-th operation from now (1-based) does not happen, nor any later one.
  void CrashAt(int n);
  // From now on a crash keeps a random subset of each file's unsynced writes
  // and truncations, chosen with `seed`: the writes that survive land in any
  // order among themselves, a truncation keeps its place between them. Each
  // creation, removal and rename whose directory was not synced survives or
  // not at random too. Without this call a crash loses all of them.
  void KeepRandomUnsyncedWrites(uint32_t seed);
  // The seeds a crash test runs through, beside the crash that loses
  // everything unsynced.
  static constexpr uint32_t kSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Loses whatever was not durable and clears the fault and the counter.
  void Restart();

  // Operations counted since construction or the last Restart().
  int operations() const { return operations_; }
  bool crashed() const { return crashed_; }

  px::StatusOr<std::unique_ptr<px::File>> Open(const std::string& path, px::OpenMode mode) override;
  px::Status CopyPermissions(const std::string& from, const std::string& to) override;
  px::Status Remove(const std::string& path) override;
  px::Status Rename(const std::string& from, const std::string& to) override;
  px::Status SyncDir(const std::string& dir) override;

 private:
  friend class FaultInjectingFile;

  struct Undo {
    enum Kind { kWrite, kCreate, kRemove, kRename } kind;
    std::string path;                 // file written/created/removed; rename target
    std::string other;                // rename source
    uint64_t offset = 0;              // kWrite: where the old bytes go back
    std::vector<uint8_t> old_bytes;   // kWrite: old bytes; kRemove, kRename: old content
    uint64_t old_size = 0;            // kWrite: size before the write or truncation
    std::vector<uint8_t> new_bytes;   // kWrite: what was written
    std::optional<uint64_t> truncated_to;  // kWrite: a truncation, not a write
    bool replaced = false;                 // kRename: the target existed; old_bytes brings it back
  };

  // Counts one operation and says whether it may go ahead.
  px::Status Admit();
  void RecordWrite(const std::string& path, uint64_t offset, std::span<const uint8_t> data);
  void RecordTruncation(const std::string& path, uint64_t size);
  Undo Unwritten(const std::string& path, uint64_t offset, uint64_t length);
  void ReplaySomeOf(const std::vector<Undo>& unsynced);
  void ForgetWrites(const std::string& path);
  px::Status ReadWhole(const std::string& path, std::vector<uint8_t>* out);

  int operations_ = 0;
  int fail_at_ = 0;
  int crash_at_ = 0;
  px::StatusCode fail_code_ = px::StatusCode::kIoError;
  bool crashed_ = false;
  std::vector<Undo> undo_;
  std::optional<std::mt19937> survivors_;  // set: a crash keeps some unsynced writes
};

}  // namespace testsupport
