#include "platform/paradox/format/BlobFile.h"

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/format/Cipher.h"

namespace px {
namespace {

constexpr uint8_t kHeaderBlock = 0;
constexpr uint8_t kSingleBlob = 2;
constexpr uint8_t kSubAllocated = 3;
constexpr uint8_t kOwnBlockSlot = 0xFF;
constexpr size_t kSingleBlobData = 9;  // type, size, length, modification
constexpr size_t kSlotTable = 12;
constexpr size_t kSlotSize = 5;
constexpr size_t kSlots = 64;
constexpr size_t kChunk = 256;  // the cipher works on 256-byte chunks
// Graphic values carry 8 bytes of their own before the picture; the stored
// length counts them, the leader of the record does not hold them.
constexpr size_t kGraphicPrefix = 8;

}  // namespace

StatusOr<std::unique_ptr<BlobFile>> BlobFile::Open(Env& env, const std::string& path, OpenMode mode,
                                                   uint32_t key) {
  auto file = env.Open(path, mode);
  if (!file.ok()) return file.status();
  auto size = file.value()->Size();
  if (!size.ok()) return size.status();
  std::unique_ptr<BlobFile> blobs(new BlobFile(std::move(file.value()), path, size.value(), key));
  if (blobs->size_ < kUnit) return blobs->Corrupt("die Datei ist kürzer als ihr Kopfblock");
  std::vector<uint8_t> head;
  PX_RETURN_IF_ERROR(blobs->ReadDecrypted(0, kChunk, &head));
  if (head[0] != kHeaderBlock) return blobs->Corrupt("der Kopfblock fehlt");
  blobs->modification_count_ = LoadLe16(head.data() + 3);
  return blobs;
}

Status BlobFile::Corrupt(const std::string& why) const {
  return Status(StatusCode::kCorrupt,
                "Die BLOB-Datei '" + path_ + "' ist beschädigt: " + why + ".");
}

Status BlobFile::ReadDecrypted(uint64_t offset, size_t length, std::vector<uint8_t>* out) {
  // Encrypted files are processed in whole chunks from a chunk boundary.
  const uint64_t start = key_ ? offset - offset % kChunk : offset;
  uint64_t end = offset + length;
  if (key_) end = std::min<uint64_t>(size_, (end + kChunk - 1) / kChunk * kChunk);
  if (end > size_ || end < offset + length)
    return Corrupt("ein Verweis zeigt hinter das Dateiende");
  std::vector<uint8_t> buffer(end - start);
  size_t present = 0;
  PX_RETURN_IF_ERROR(file_->ReadAt(start, buffer, &present));
  if (present < buffer.size()) return Corrupt("die Datei endet vorzeitig");
  if (key_) cipher::DecryptBlob(buffer, key_);
  out->assign(buffer.begin() + (offset - start), buffer.begin() + (offset - start) + length);
  return Status::Ok();
}

StatusOr<std::vector<uint8_t>> BlobFile::ReadBlob(const BlobReference& ref, FieldType type) {
  const uint64_t block = ref.block_offset();
  const std::string at = " (Versatz " + std::to_string(block) + ")";
  if (block < kUnit || block % kUnit != 0 || block + kUnit > size_) {
    return Corrupt("ungültiger Blockverweis" + at);
  }
  std::vector<uint8_t> head;
  std::vector<uint8_t> data;
  if (ref.slot() == kOwnBlockSlot) {
    PX_RETURN_IF_ERROR(ReadDecrypted(block, kSingleBlobData, &head));
    if (head[0] != kSingleBlob) return Corrupt("Block ist kein Einzelblock" + at);
    const uint64_t block_bytes = uint64_t{LoadLe16(head.data() + 1)} * kUnit;
    const uint32_t length = LoadLe32(head.data() + 3);
    if (length != ref.length) return Corrupt("Länge weicht vom Datensatz ab" + at);
    if (kSingleBlobData + uint64_t{length} > block_bytes || block + block_bytes > size_) {
      return Corrupt("Daten reichen über den Block hinaus" + at);
    }
    PX_RETURN_IF_ERROR(ReadDecrypted(block + kSingleBlobData, length, &data));
  } else {
    if (ref.slot() >= kSlots) return Corrupt("ungültige Platznummer" + at);
    PX_RETURN_IF_ERROR(ReadDecrypted(block, kUnit, &head));
    if (head[0] != kSubAllocated) return Corrupt("Block ist kein geteilter Block" + at);
    const uint8_t* slot = head.data() + kSlotTable + kSlotSize * ref.slot();
    const size_t start = size_t{slot[0]} * 16;
    const size_t chunks = slot[1];
    const size_t remainder = slot[4];
    if (remainder == 0 || remainder > 16 || chunks == 0) {
      return Corrupt("der Platz " + std::to_string(ref.slot()) + " ist leer" + at);
    }
    const size_t length = (chunks - 1) * 16 + remainder;
    if (length != ref.length) return Corrupt("Länge weicht vom Datensatz ab" + at);
    if (start < kSlotTable + kSlotSize * kSlots || start + length > kUnit) {
      return Corrupt("Daten reichen über den Block hinaus" + at);
    }
    data.assign(head.begin() + start, head.begin() + start + length);
  }
  if (type == FieldType::kGraphic) {
    if (data.size() < kGraphicPrefix) return Corrupt("Grafik ohne Vorspann" + at);
    data.erase(data.begin(), data.begin() + kGraphicPrefix);
  }
  return data;
}

}  // namespace px
