// Reading a .DB's data blocks: once blocks are asked for in file order, the
// ones that follow come along in the same read, as many as the caller says
// follow and 64 KiB fit; a jump elsewhere reads one block. Every block comes
// back as the file holds it, decrypted with its own number.

#include "platform/paradox/table/BlockCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/format/Cipher.h"
#include "tests/support/MemoryEnv.h"

namespace px {
namespace {

constexpr uint32_t kBlockSize = 1024;  // 64 blocks to a read at most
constexpr uint16_t kFileBlocks = 80;

// Block n holds n in its first two bytes, then bytes that differ from block
// to block.
std::vector<uint8_t> PlainBlock(uint16_t number) {
  std::vector<uint8_t> block(kBlockSize);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(number * 7 + i);
  StoreLe16(block.data(), number);
  return block;
}

TEST(BlockCacheTest, ReadsNeighboursInOneCallWhenReadInOrder) {
  struct Step {
    uint16_t number;
    size_t ahead;    // blocks after it the caller wants along
    uint16_t last;   // the last block at hand afterwards
    uint64_t reads;  // read calls so far
  };
  const Step kSteps[] = {
      {1, 69, 1, 1},                    // the first block: alone
      {2, 68, 65, 2},                   // in order: as many as fit
      {66, 4, 70, 3},                   // in order: as many as asked for
      {75, 1, 75, 4},                   // a jump
      {76, 0, 76, 5}, {30, 40, 30, 6},  // a jump back
      {31, 1, 32, 7},
  };
  for (const uint32_t key : {0u, 0x0A25E09Au}) {
    SCOPED_TRACE("key " + std::to_string(key));
    TableHeader header;
    header.header_size = 0x800;
    header.block_size = kBlockSize;
    header.encryption_key = key;
    std::vector<uint8_t> file(header.header_size);
    for (uint16_t n = 1; n <= kFileBlocks; ++n) {
      std::vector<uint8_t> block = PlainBlock(n);
      if (key != 0) cipher::EncryptBlock(block, key, n);
      file.insert(file.end(), block.begin(), block.end());
    }
    testsupport::MemoryEnv env;
    env.SetFile("t.db", file);
    auto opened = env.Open("t.db", OpenMode::kRead);
    ASSERT_TRUE(opened.ok());

    BlockCache cache;
    for (const Step& step : kSteps) {
      SCOPED_TRACE("block " + std::to_string(step.number));
      ASSERT_TRUE(cache.Load(*opened.value(), header, step.number, step.ahead).ok());
      EXPECT_EQ(env.ReadCalls("t.db"), step.reads);
      EXPECT_FALSE(cache.Has(step.number - 1));
      EXPECT_FALSE(cache.Has(step.last + 1));
      for (uint16_t n = step.number; n <= step.last; ++n) {
        ASSERT_TRUE(cache.Has(n)) << n;
        const std::vector<uint8_t> expected = PlainBlock(n);
        const std::span<const uint8_t> got = cache.Block(n);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin(), expected.end())) << n;
      }
    }
    cache.Clear();
    EXPECT_FALSE(cache.Has(31));
  }
}

}  // namespace
}  // namespace px
