/*
 * Turns a journal's Contents into bytes and back. EncodeBody writes the head, the file list and
 * one checksummed entry per image; EncodeSeal makes the closing record from that finished body, so
 * it has to run second. Decode goes the other way: it checks the seal and the checksum over the
 * whole body first, then DecodeBody walks the entries through a Cursor and tests each field before
 * using it. PieceStarts and PieceCount define how a region is split for checksums, and writer and
 * reader must split alike.
 */
#include "platform/paradox/commit/RollbackJournalFormat.h"

#include <cstring>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/base/Crc32.h"

namespace px::journal {
namespace {

constexpr char kMagic[8] = {'P', 'X', 'J', 'R', 'N', 'L', '0', '3'};
constexpr uint8_t kImageKind = 1;
constexpr uint8_t kSealKind = 2;
constexpr uint8_t kAppendedKind = 3;
// Kind (1 byte), "SEAL" (4), image count (4), body checksum (4). Decode finds the seal by counting
// this many bytes back from the end, so it must match what EncodeSeal writes.
constexpr size_t kSealSize = 13;
constexpr uint32_t kMaxFiles = 16;

// GCC 12 at -O2 and above takes the first insert into an empty vector for
// a copy past its storage (its bugs 106199 and 107852).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
void Put(std::vector<uint8_t>& out, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
void Put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  uint8_t b[2];
  StoreLe16(b, v);
  Put(out, b, 2);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  StoreLe32(b, v);
  Put(out, b, 4);
}
// The low half goes first, as Cursor::U64 expects: 0x0000000100000002 is stored as 02 00 00 00 01
// 00 00 00.
void Put64(std::vector<uint8_t>& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

// A bounds-checked reader over the journal's bytes.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  // Compares with what is left instead of adding n to pos_, which could wrap; pos_ never exceeds
  // the size, so the subtraction cannot. A failed Take moves nothing. The pointer handed out leads
  // into the journal's bytes and is valid only as long as they are.
  bool Take(size_t n, const uint8_t** out) {
    if (bytes_.size() - pos_ < n) return false;
    *out = bytes_.data() + pos_;
    pos_ += n;
    return true;
  }
  bool U8(uint8_t* v) {
    const uint8_t* p;
    if (!Take(1, &p)) return false;
    *v = *p;
    return true;
  }
  bool U16(uint16_t* v) {
    const uint8_t* p;
    if (!Take(2, &p)) return false;
    *v = LoadLe16(p);
    return true;
  }
  bool U32(uint32_t* v) {
    const uint8_t* p;
    if (!Take(4, &p)) return false;
    *v = LoadLe32(p);
    return true;
  }
  // Can fail with the low half already consumed, so a caller has to give up on false, not try
  // again.
  bool U64(uint64_t* v) {
    uint32_t lo, hi;
    if (!U32(&lo) || !U32(&hi)) return false;
    *v = (uint64_t{hi} << 32) | lo;
    return true;
  }
  size_t pos() const { return pos_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

Status Damaged(const std::string& journal_path, const std::string& why) {
  return Refused("Das Journal '" + journal_path + "' ist beschädigt (" + why + ").");
}

// Appends to `contents`, which must come in empty: the entries' file indexes count from its first
// file.
Status DecodeFiles(Cursor& in, const std::string& journal_path, Contents* contents) {
  const uint8_t* magic;
  uint32_t file_count;
  if (!in.Take(sizeof kMagic, &magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0 ||
      !in.U32(&file_count) || file_count == 0 || file_count > kMaxFiles) {
    return Damaged(journal_path, "Kopf");
  }
  for (uint32_t i = 0; i < file_count; ++i) {
    uint16_t name_length;
    const uint8_t* name;
    FileEntry file;
    // A post never creates nor shrinks a file.
    if (!in.U16(&name_length) || !in.Take(name_length, &name) || !in.U64(&file.size_before) ||
        !in.U64(&file.size_after) || file.size_after < file.size_before) {
      return Damaged(journal_path, "Dateiliste");
    }
    file.name.assign(reinterpret_cast<const char*>(name), name_length);
    contents->files.push_back(std::move(file));
  }
  return Status::Ok();
}

Status DecodeBody(std::span<const uint8_t> body, const std::string& journal_path,
                  Contents* contents) {
  Cursor in(body);
  PX_RETURN_IF_ERROR(DecodeFiles(in, journal_path, contents));
  while (in.pos() < body.size()) {
    // Remembered because the entry's checksum covers everything from its kind byte on.
    const size_t start = in.pos();
    ImageEntry image;
    uint8_t kind;
    uint32_t length, crc;
    if (!in.U8(&kind) || (kind != kImageKind && kind != kAppendedKind) ||
        !in.U8(&image.file_index) || !in.U64(&image.offset) || !in.U32(&length) ||
        image.file_index >= contents->files.size() || length == 0) {
      return Damaged(journal_path, "Eintrag");
    }
    image.length = length;
    image.appended = kind == kAppendedKind;
    // Old bytes lie within the file's size before the post, appended ones
    // beyond it and within its size after.
    const FileEntry& file = contents->files[image.file_index];
    const uint64_t from = image.appended ? file.size_before : 0;
    const uint64_t to = image.appended ? file.size_after : file.size_before;
    // The offset is tested first so that to - image.offset cannot wrap. For a file that grows from
    // 4096 to 6144 bytes, an appended entry at 4096 may be 2048 long but not 2049, and one at 4095
    // is refused.
    if (image.offset < from || image.offset > to || length > to - image.offset) {
      return Damaged(journal_path, "Eintrag");
    }
    if (!image.appended) {
      const uint8_t* bytes;
      if (!in.Take(length, &bytes)) return Damaged(journal_path, "Eintrag");
      image.old_bytes.assign(bytes, bytes + length);
    }
    // Each piece's checksum must be there before room is made for them all.
    const uint64_t pieces = PieceCount(image.offset, length);
    const uint8_t* crcs;
    if (!in.Take(pieces * 4, &crcs)) {
      return Damaged(journal_path, "Eintrag");
    }
    image.new_piece_crcs.reserve(pieces);
    for (uint64_t piece = 0; piece < pieces; ++piece) {
      image.new_piece_crcs.push_back(LoadLe32(crcs + 4 * piece));
    }
    // U32 has already moved past the stored checksum, hence the 4 taken off: the sum runs up to
    // the last piece checksum and leaves itself out.
    if (!in.U32(&crc) || Crc32(body.subspan(start, in.pos() - 4 - start)) != crc) {
      return Damaged(journal_path, "Eintrag");
    }
    contents->images.push_back(std::move(image));
  }
  return Status::Ok();
}

}  // namespace

// Pieces end at multiples of kPieceSize in the file, not in the region, and the starts are
// relative to `offset`. Were kPieceSize 100, offset 90 and length 20 would give 0 and 10: ten
// bytes up to the boundary, ten after it.
std::vector<uint64_t> PieceStarts(uint64_t offset, uint64_t length) {
  std::vector<uint64_t> starts;
  for (uint64_t at = 0; at < length; at += kPieceSize - (offset + at) % kPieceSize) {
    starts.push_back(at);
  }
  return starts;
}

// Equals PieceStarts(...).size() without building the list: with the same numbers, 109 / 100 - 90
// / 100 + 1 = 2. Length 0 is handled apart because the formula would subtract 1 from it.
uint64_t PieceCount(uint64_t offset, uint64_t length) {
  if (length == 0) return 0;
  return (offset + length - 1) / kPieceSize - offset / kPieceSize + 1;
}

std::vector<uint8_t> EncodeBody(const Contents& contents) {
  std::vector<uint8_t> out;
  Put(out, kMagic, sizeof kMagic);
  Put32(out, static_cast<uint32_t>(contents.files.size()));
  for (const FileEntry& file : contents.files) {
    Put16(out, static_cast<uint16_t>(file.name.size()));
    Put(out, file.name.data(), file.name.size());
    Put64(out, file.size_before);
    Put64(out, file.size_after);
  }
  for (const ImageEntry& image : contents.images) {
    const size_t start = out.size();
    Put8(out, image.appended ? kAppendedKind : kImageKind);
    Put8(out, image.file_index);
    Put64(out, image.offset);
    Put32(out, static_cast<uint32_t>(image.length));
    // An appended entry has no old bytes; its kind tells DecodeBody to go straight on to the
    // checksums.
    if (!image.appended) Put(out, image.old_bytes.data(), image.old_bytes.size());
    for (uint32_t crc : image.new_piece_crcs) Put32(out, crc);
    Put32(out, Crc32(std::span<const uint8_t>(out.data() + start, out.size() - start)));
  }
  return out;
}

// `body` must be exactly the bytes that precede the seal in the journal, since Decode recomputes
// the checksum over them.
std::vector<uint8_t> EncodeSeal(std::span<const uint8_t> body, uint32_t image_count) {
  std::vector<uint8_t> seal;
  Put8(seal, kSealKind);
  Put(seal, "SEAL", 4);
  Put32(seal, image_count);
  Put32(seal, Crc32(body));
  return seal;
}

// `what` has to be a full sentence, as more sentences follow it. The text says table and journal
// are unchanged, so return this only before the first write to a table file.
Status Refused(const std::string& what) {
  return Status(StatusCode::kCorrupt,
                what +
                    " Die Tabelle und das Journal bleiben unverändert; die Tabelle kann eine "
                    "halb geschriebene Änderung enthalten. Bitte bewahren Sie die Tabellendateien "
                    "und das Journal auf. Lässt sich die Ursache beheben, nimmt 'pxtool recover' "
                    "die Änderung zurück; sonst spielen Sie eine Sicherungskopie der Tabelle ein.");
}

Status Decode(std::span<const uint8_t> bytes, const std::string& journal_path, Contents* contents) {
  // The size test comes first, or the subtractions after it would wrap on a short journal. A
  // journal cut off before its seal was complete ends here.
  if (bytes.size() < kSealSize || bytes[bytes.size() - kSealSize] != kSealKind ||
      std::memcmp(&bytes[bytes.size() - kSealSize + 1], "SEAL", 4) != 0) {
    return Damaged(journal_path, "es endet nicht mit seinem Siegel");
  }
  const std::span<const uint8_t> body = bytes.first(bytes.size() - kSealSize);
  const uint8_t* seal = bytes.data() + body.size();
  if (Crc32(body) != LoadLe32(seal + 9)) return Damaged(journal_path, "Prüfsumme");
  PX_RETURN_IF_ERROR(DecodeBody(body, journal_path, contents));
  // The body checksum does not cover the seal's own fields, so the count is compared separately.
  // `contents` is already filled by now; callers must drop it on failure.
  if (contents->images.size() != LoadLe32(seal + 5)) {
    return Damaged(journal_path, "Anzahl der Einträge");
  }
  return Status::Ok();
}

}  // namespace px::journal
