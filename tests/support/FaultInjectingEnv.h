#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/paradox/ForwardingEnv.h"

namespace testsupport {

// Wraps an Env and injects the faults a table must survive: the N-th changing
// operation (write, truncate, sync, create, remove, rename, directory sync)
// fails with a given status, or the machine "crashes" there, after which
// every operation fails until Restart(), which undoes everything that had
// not been made durable (unsynced writes and truncations; creations, removals
// and renames whose directory was not synced), as a power cut would.
class FaultInjectingEnv : public px::ForwardingEnv {
 public:
  explicit FaultInjectingEnv(px::Env& base);
  ~FaultInjectingEnv() override;

  // The n-th operation from now (1-based) fails with `code`; later ones work.
  void FailAt(int n, px::StatusCode code = px::StatusCode::kIoError);
  // The n-th operation from now (1-based) does not happen, nor any later one.
  void CrashAt(int n);
  // Loses whatever was not durable and clears the fault and the counter.
  void Restart();

  // Operations counted since construction or the last Restart().
  int operations() const { return operations_; }
  bool crashed() const { return crashed_; }

  px::StatusOr<std::unique_ptr<px::File>> Open(const std::string& path, px::OpenMode mode) override;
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
    std::vector<uint8_t> old_bytes;   // kWrite: old bytes; kRemove: old content
    uint64_t old_size = 0;            // kWrite: size before the write or truncation
  };

  // Counts one operation and says whether it may go ahead.
  px::Status Admit();
  void RecordWrite(const std::string& path, uint64_t offset, uint64_t length);
  void ForgetWrites(const std::string& path);
  px::Status ReadWhole(const std::string& path, std::vector<uint8_t>* out);

  int operations_ = 0;
  int fail_at_ = 0;
  int crash_at_ = 0;
  px::StatusCode fail_code_ = px::StatusCode::kIoError;
  bool crashed_ = false;
  std::vector<Undo> undo_;
};

}  // namespace testsupport
