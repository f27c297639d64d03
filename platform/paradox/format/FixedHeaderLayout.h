#pragma once

#include <cstddef>

// Offsets in the fixed part that starts every Paradox file, tables and
// indexes alike, so that the codecs of both cannot drift apart. Offsets whose
// meaning depends on the file's kind stay with its codec.
namespace px::fixed_header {

constexpr size_t kRecordSize = 0x00;
constexpr size_t kHeaderSize = 0x02;
constexpr size_t kFileType = 0x04;
constexpr size_t kBlockSizeKib = 0x05;
constexpr size_t kRecordCount = 0x06;  // a .PX counts its entries here
constexpr size_t kUsedBlocks = 0x0A;
constexpr size_t kFileBlocks = 0x0C;
constexpr size_t kFirstBlock = 0x0E;
constexpr size_t kLastBlock = 0x10;
constexpr size_t kUnknown12 = 0x12;
constexpr size_t kModifiedFlags1 = 0x14;
constexpr size_t kSortOrderId = 0x29;
constexpr size_t kModifiedFlags2 = 0x2A;
constexpr size_t kVersionId = 0x39;
constexpr size_t kMaxBlocks = 0x3A;
constexpr size_t kFirstFreeBlock = 0x4D;
constexpr size_t kUsedHeaderBytes = 0x51;
constexpr size_t kSize = 0x58;

}  // namespace px::fixed_header
