#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/base/Status.h"

namespace px::journal {

// The bytes of a rollback journal (docs/commit-protocol.md). Little-endian:
//   "PXJRNL03" | u32 file count
//   per file:  u16 name length | base name | u64 size before the post |
//              u64 size after the post
//   entries:   u8 1 | u8 file index | u64 offset | u32 length | the old bytes |
//              u32 CRC-32 of each piece of the new bytes | u32 CRC-32 of the entry
//              (a region the file held before the post), or
//              u8 3 | u8 file index | u64 offset | u32 length |
//              u32 CRC-32 of each piece of the new bytes | u32 CRC-32 of the entry
//              (a region the post appends)
//   seal:      u8 2 | "SEAL" | u32 entry count | u32 CRC-32 of everything before it

// The new bytes are checked in pieces that end where the file's 512-byte
// sectors end: a disk writes a sector whole, so after a power cut each piece
// holds its old or its new bytes even where a region holds a mixture.
constexpr uint64_t kPieceSize = 512;

struct FileEntry {
  std::string name;  // base name
  uint64_t size_before = 0;
  uint64_t size_after = 0;
};

// A region of a file that the post writes. Within the file's size before the
// post it carries the old bytes; beyond it (`appended`) only the checksums,
// which prove that bytes found there are the post's and no one else's.
struct ImageEntry {
  uint8_t file_index = 0;
  uint64_t offset = 0;
  uint64_t length = 0;
  bool appended = false;
  std::vector<uint8_t> old_bytes;        // `length` bytes unless appended
  std::vector<uint32_t> new_piece_crcs;  // one per piece of the same range
};

struct Contents {
  std::vector<FileEntry> files;
  std::vector<ImageEntry> images;
};

// Where the pieces of [offset, offset + length) of a file begin, counted
// from `offset`; the last piece ends at `length`.
std::vector<uint64_t> PieceStarts(uint64_t offset, uint64_t length);
// How many there are, without listing them: a damaged journal may name a
// region of gigabytes.
uint64_t PieceCount(uint64_t offset, uint64_t length);

std::vector<uint8_t> EncodeBody(const Contents& contents);
// The seal that follows `body`, written only once the body is durable.
std::vector<uint8_t> EncodeSeal(std::span<const uint8_t> body, uint32_t image_count);

// The largest journal we read: one post changes a few blocks.
constexpr uint64_t kMaxSize = uint64_t{512} << 20;

// The refusal of a journal that must not be applied: `what` says what
// happened, the rest of the text what the user can do.
Status Refused(const std::string& what);

// Decodes a whole, sealed journal. Anything else (cut short, a seal or an
// entry whose checksum fails, an entry outside its file's sizes) is
// kCorrupt naming `journal_path`: a journal only ever gets its name once it
// is sealed and durable, so a damaged one may be the only copy of a
// half-written post's original bytes.
Status Decode(std::span<const uint8_t> bytes, const std::string& journal_path, Contents* contents);

}  // namespace px::journal
