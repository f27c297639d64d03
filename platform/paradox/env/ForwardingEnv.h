/*
 * Passes each File and Env call unchanged to a wrapped object, so that a subclass can step in at
 * single operations. The file wrapper owns its target, while the environment wrapper only refers
 * to one. The two are not linked: Open hands out the base's file as it is, so a subclass that
 * wants to watch file operations overrides Open and wraps the result itself.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/paradox/env/Env.h"

namespace px {

// A File that passes every call to another; a subclass overrides only the
// calls it watches or changes (tests that count writes or take locks away).
class ForwardingFile : public File {
 public:
  explicit ForwardingFile(std::unique_ptr<File> base) : base_(std::move(base)) {}

  Status ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* bytes_read) override {
    return base_->ReadAt(offset, out, bytes_read);
  }
  Status WriteAt(uint64_t offset, std::span<const uint8_t> data) override {
    return base_->WriteAt(offset, data);
  }
  StatusOr<uint64_t> Size() override { return base_->Size(); }
  Status Truncate(uint64_t size) override { return base_->Truncate(size); }
  Status Sync() override { return base_->Sync(); }
  Status Lock(uint64_t offset, uint64_t length, LockKind kind) override {
    return base_->Lock(offset, length, kind);
  }
  Status Unlock(uint64_t offset, uint64_t length) override {
    return base_->Unlock(offset, length);
  }

 protected:
  File& base() { return *base_; }

 private:
  // Must not be null: each call dereferences it without a check.
  std::unique_ptr<File> base_;
};

// An Env that passes every call to another, likewise.
class ForwardingEnv : public Env {
 public:
  explicit ForwardingEnv(Env& base) : base_(base) {}

  StatusOr<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override {
    return base_.Open(path, mode);
  }
  bool Exists(const std::string& path) override { return base_.Exists(path); }
  bool IsWritable(const std::string& path) override { return base_.IsWritable(path); }
  StatusOr<FileInfo> Stat(const std::string& path) override { return base_.Stat(path); }
  Status CopyPermissions(const std::string& from, const std::string& to) override {
    return base_.CopyPermissions(from, to);
  }
  Status Remove(const std::string& path) override { return base_.Remove(path); }
  Status Rename(const std::string& from, const std::string& to) override {
    return base_.Rename(from, to);
  }
  Status SyncDir(const std::string& dir) override { return base_.SyncDir(dir); }
  // Env has a body of its own for this call and for ResolvedPath, SameFile, HeldByAnotherProcess
  // and MapPath. Without these overrides the wrapper would still compile but answer with the
  // defaults, here kUnsupported, instead of asking the base.
  StatusOr<std::vector<std::string>> ListDir(const std::string& dir) override {
    return base_.ListDir(dir);
  }
  std::string ResolvedPath(const std::string& path) override { return base_.ResolvedPath(path); }
  // The base compares with its own ResolvedPath, so a subclass that overrides only ResolvedPath
  // does not change this answer.
  bool SameFile(const std::string& a, const std::string& b) override {
    return base_.SameFile(a, b);
  }
  bool HeldByAnotherProcess(const std::string& path) override {
    return base_.HeldByAnotherProcess(path);
  }
  StatusOr<std::string> MapPath(const std::string& path) override {
    return base_.MapPath(path);
  }
  std::chrono::steady_clock::time_point MonotonicNow() override { return base_.MonotonicNow(); }
  void SleepFor(std::chrono::steady_clock::duration duration) override {
    base_.SleepFor(duration);
  }

 protected:
  Env& base() { return base_; }

 private:
  // Not owned: the base must outlive this wrapper.
  Env& base_;
};

}  // namespace px
