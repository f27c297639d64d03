#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/paradox/env/Env.h"
#include "platform/paradox/format/RecordCodec.h"

namespace px {

// A table's .MB file: BLOB values too long for their record's leader. Values
// live either in a block of their own (type 2) or in one of 64 slots of a
// shared 4 KiB block (type 3). Every offset and length is checked against the
// file before anything is allocated or read.
class BlobFile : public BlobSource {
 public:
  static constexpr uint32_t kUnit = 4096;  // .MB blocks are multiples of this

  // `key` is the table's encryption key (0: not encrypted).
  static StatusOr<std::unique_ptr<BlobFile>> Open(Env& env, const std::string& path, OpenMode mode,
                                                  uint32_t key);

  StatusOr<std::vector<uint8_t>> ReadBlob(const BlobReference& ref, FieldType type) override;

  const std::string& path() const { return path_; }
  uint16_t modification_count() const { return modification_count_; }

 private:
  BlobFile(std::unique_ptr<File> file, std::string path, uint64_t size, uint32_t key)
      : file_(std::move(file)), path_(std::move(path)), size_(size), key_(key) {}

  Status Corrupt(const std::string& why) const;
  // Reads [offset, offset + length) decrypted; the range must lie in the file.
  Status ReadDecrypted(uint64_t offset, size_t length, std::vector<uint8_t>* out);

  std::unique_ptr<File> file_;
  std::string path_;
  uint64_t size_;
  uint32_t key_;
  uint16_t modification_count_ = 0;
};

}  // namespace px
