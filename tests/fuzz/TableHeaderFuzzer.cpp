// The .DB file as it comes: the header parser (an accepted header must
// encode back to its bytes), then every data block the header claims, then
// every field of every record in those blocks. A decoded value that the
// codec accepts back must decode to itself, or a table we read could not be
// written back unchanged.

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/format/DataBlock.h"
#include "platform/paradox/format/RecordCodec.h"
#include "platform/paradox/format/TableHeader.h"
#include "platform/paradox/text/CodePage.h"
#include "tests/fuzz/FuzzAssert.h"

namespace {

const std::string kPath = "fuzz/T.DB";

void RequireNamesFile(const px::Status& status) {
  FUZZ_ASSERT(status.message().find(kPath) != std::string::npos, status.message());
}

void DecodeRecord(const px::RecordCodec& codec, std::span<const uint8_t> record) {
  std::vector<uint8_t> rewritten(record.begin(), record.end());
  for (size_t i = 0; i < codec.field_count(); ++i) {
    auto value = codec.Decode(i, record);
    if (!value.ok()) {
      RequireNamesFile(value.status());
      continue;
    }
    // BLOB values beyond the leader live in the .MB, which this target lacks.
    if (px::IsBlobType(codec.field(i).type)) continue;
    if (!codec.Encode(i, value.value(), rewritten).ok()) continue;
    auto again = codec.Decode(i, rewritten);
    FUZZ_ASSERT(again.ok(), again.status().message());
    FUZZ_ASSERT(again.value() == value.value(), "field " + std::to_string(i + 1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  auto parsed = px::TableHeader::Parse(file, size, kPath);
  if (!parsed.ok()) {
    RequireNamesFile(parsed.status());
    return 0;
  }
  const px::TableHeader& header = parsed.value();
  FUZZ_ASSERT(header.raw.size() == header.header_size, "raw header size");
  FUZZ_ASSERT(header.Encode() == header.raw, "header does not encode back to its bytes");
  FUZZ_ASSERT(header.record_size > 0 && header.record_size <= header.block_size - 6, "record size");

  const px::CodePage& code_page = px::CodePage::ForNumberOrFallback(header.code_page);
  std::vector<std::string> names;
  for (const auto& field : header.fields) names.push_back(code_page.ToUtf8(field.raw_name));
  const px::RecordCodec codec(header.fields, names, code_page, kPath, nullptr);

  for (uint32_t number = 1; number <= header.file_blocks; ++number) {
    const uint64_t offset = header.BlockOffset(number);
    const uint64_t present =
        offset < size ? std::min<uint64_t>(header.block_size, size - offset) : 0;
    const auto block_bytes = file.subspan(std::min<uint64_t>(offset, size), present);
    auto block = px::DataBlock::Parse(block_bytes, header.record_size, header.block_size, present,
                                      number, kPath);
    if (!block.ok()) {
      RequireNamesFile(block.status());
      continue;
    }
    uint8_t encoded[px::DataBlock::kHeaderSize];
    px::DataBlock::EncodeHeader(block->next, block->prev, block->record_count, header.record_size,
                                encoded);
    FUZZ_ASSERT(std::equal(encoded, encoded + sizeof encoded, block_bytes.begin()),
                "block header does not encode back to its bytes");
    for (uint32_t slot = 0; slot < block->record_count; ++slot) {
      const size_t start = px::DataBlock::kHeaderSize + size_t{slot} * header.record_size;
      FUZZ_ASSERT(start + header.record_size <= block_bytes.size(), "record outside the block");
      DecodeRecord(codec, block_bytes.subspan(start, header.record_size));
    }
  }
  return 0;
}
