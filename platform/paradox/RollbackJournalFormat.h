#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/Status.h"

namespace px::journal {

// The bytes of a rollback journal (docs/commit-protocol.md). Little-endian:
//   "PXJRNL02" | u32 file count
//   per file:  u16 name length | base name | u64 size before the post
//              (all ones: the post creates it) | u64 size after the post
//   images:    u8 1 | u8 file index | u64 offset | u32 length | the old bytes |
//              u32 CRC-32 of each piece of the new bytes | u32 CRC-32 of the entry
//   seal:      u8 2 | "SEAL" | u32 image count | u32 CRC-32 of everything before it

constexpr uint64_t kAbsent = std::numeric_limits<uint64_t>::max();
// The new bytes are checked in pieces that end where the file's 512-byte
// sectors end: a disk writes a sector whole, so after a power cut each piece
// holds its old or its new bytes even where a region holds a mixture.
constexpr uint64_t kPieceSize = 512;

struct FileEntry {
  std::string name;  // base name
  uint64_t size_before = kAbsent;
  uint64_t size_after = 0;
};

// A region of the file the post overwrites, as far as the file reached
// before the post (the rest is cut off when the post is rolled back).
struct ImageEntry {
  uint8_t file_index = 0;
  uint64_t offset = 0;
  std::vector<uint8_t> old_bytes;
  std::vector<uint32_t> new_piece_crcs;  // one per piece of the same range
};

struct Contents {
  std::vector<FileEntry> files;
  std::vector<ImageEntry> images;
};

// Where the pieces of [offset, offset + length) of a file begin, counted
// from `offset`; the last piece ends at `length`.
std::vector<uint64_t> PieceStarts(uint64_t offset, uint64_t length);

std::vector<uint8_t> EncodeBody(const Contents& contents);
// The seal that follows `body`, written only once the body is durable.
std::vector<uint8_t> EncodeSeal(std::span<const uint8_t> body, uint32_t image_count);

// The largest journal we read: one post changes a few blocks.
constexpr uint64_t kMaxSize = uint64_t{512} << 20;

enum class Sealing {
  kSealed,
  kCutShort  // its writer died before the seal: no table file was touched
};

// Decodes a whole journal. A damaged one (a seal whose checksum fails, an
// entry that does not parse) is kCorrupt naming `journal_path`.
Status Decode(std::span<const uint8_t> bytes, const std::string& journal_path, Sealing* sealing,
              Contents* contents);

}  // namespace px::journal
