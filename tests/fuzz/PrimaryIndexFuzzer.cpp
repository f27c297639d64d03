// The .PX reader over an in-memory file, read against a .DB header. Input:
// the .DB header, then the .PX (see PartedInput). An index that reads
// without error must agree with a block chain made of its own leaves.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/paradox/table/PrimaryIndex.h"
#include "tests/fuzz/FuzzAssert.h"
#include "tests/fuzz/PartedInput.h"
#include "tests/fuzz/TableHeaderInput.h"
#include "tests/support/MemoryEnv.h"

FUZZ_PARTED_INPUT(2)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::PartedInput input(data, size, 2);
  auto header = fuzz::ParseHeaderOnly(input.part(0));
  if (!header || !header->keyed()) return 0;

  const std::string path = "fuzz/T.PX";
  testsupport::MemoryEnv env;
  env.SetFile(path, input.copy(1));
  auto file = env.Open(path, px::OpenMode::kRead);
  FUZZ_ASSERT(file.ok(), file.status().message());
  auto index = px::PrimaryIndex::Read(*file.value(), path, *header);
  if (!index.ok()) {
    FUZZ_ASSERT(index.status().message().find(path) != std::string::npos, index.status().message());
    return 0;
  }

  px::BlockChain chain(index->leaf_entries().key_length());
  uint64_t records = 0;
  for (const px::IndexLeafEntry& leaf : index->leaf_entries()) {
    chain.Append(leaf.data_block, leaf.record_count, leaf.key);
    records += leaf.record_count;
  }
  if (records > UINT32_MAX) return 0;
  header->num_records = static_cast<uint32_t>(records);
  const px::Status agreed = index->CheckAgainst(*header, chain);
  FUZZ_ASSERT(agreed.ok(), agreed.message());
  return 0;
}
