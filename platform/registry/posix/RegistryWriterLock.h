#pragma once

#include <string>

#include "platform/paradox/env/Env.h"

namespace reg {

// Keeps our other programs from rewriting the prefix's user.reg while this
// one does: two that read the same file and each rename their copy with a
// key added over it would lose the first key. The re-read before the rename
// cannot close that gap; a lock can, between programs that take it. Wine
// takes none, so the re-read stays for Wine.
//
// The lock is an flock on the prefix folder itself, so that nothing is left
// in the user's prefix; the system drops it when its holder dies. Where the
// file system has no such locks, writers go on without it, as before.
class RegistryWriterLock {
 public:
  // Waits on the clock of `env`.
  RegistryWriterLock(px::Env& env, const std::string& prefix_dir);
  ~RegistryWriterLock();
  RegistryWriterLock(const RegistryWriterLock&) = delete;
  RegistryWriterLock& operator=(const RegistryWriterLock&) = delete;

  // Waits while another of our programs holds the lock; kLocked when it
  // keeps it for seconds, which no rewrite of ours takes.
  px::Status Acquire();

 private:
  px::Env& env_;
  std::string prefix_dir_;
  int fd_ = -1;
};

}  // namespace reg
