// Reading a .DB's data blocks: once blocks are asked for in file order, the
// ones that follow come along in the same read, as many as the caller says
// follow and kMaxBytes fit; a jump elsewhere reads one block. The file's
// start, header included, is one read whose whole blocks are then at hand.
// Every block comes back as the file holds it, decrypted with its own number.

#include "platform/paradox/table/BlockCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/format/Cipher.h"
#include "tests/support/MemoryEnv.h"

namespace px {
namespace {

constexpr uint32_t kBlockSize = BlockCache::kMaxBytes / 64;  // 64 blocks to a read at most
constexpr uint16_t kFileBlocks = 80;
constexpr uint16_t kHeaderSize = 0x800;

// Block n holds n in its first two bytes, then bytes that differ from block
// to block.
std::vector<uint8_t> PlainBlock(uint16_t number) {
  std::vector<uint8_t> block(kBlockSize);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(number * 7 + i);
  StoreLe16(block.data(), number);
  return block;
}

// The .db of kFileBlocks blocks after a header of kHeaderSize bytes, each
// block encrypted with `key` unless it is 0.
std::vector<uint8_t> TableFile(uint32_t key, uint16_t blocks = kFileBlocks) {
  std::vector<uint8_t> file(kHeaderSize, 0x48);
  for (uint16_t n = 1; n <= blocks; ++n) {
    std::vector<uint8_t> block = PlainBlock(n);
    if (key != 0) cipher::EncryptBlock(block, key, n);
    file.insert(file.end(), block.begin(), block.end());
  }
  return file;
}

TableHeader HeaderOf(uint32_t key, uint16_t blocks = kFileBlocks) {
  TableHeader header;
  header.header_size = kHeaderSize;
  header.block_size = kBlockSize;
  header.encryption_key = key;
  header.file_blocks = blocks;
  return header;
}

TEST(BlockCacheTest, TheFilesStartIsOneReadWhoseWholeBlocksAreAtHand) {
  struct Case {
    uint16_t blocks;     // in the file
    size_t cut;          // bytes cut off its end
    uint16_t at_hand;    // blocks at hand after the start
  };
  // kMaxBytes hold the header and 63 whole blocks.
  const Case kCases[] = {
      {0, 0, 0}, {1, 0, 1}, {3, 1, 2}, {63, 0, 63}, {64, 0, 63}, {kFileBlocks, 0, 63},
  };
  for (const uint32_t key : {0u, 0x0A25E09Au}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE("key " + std::to_string(key) + ", " + std::to_string(c.blocks) + " blocks");
      std::vector<uint8_t> file = TableFile(key, c.blocks);
      file.resize(file.size() - c.cut);
      testsupport::MemoryEnv env;
      env.SetFile("t.db", file);
      auto opened = env.Open("t.db", OpenMode::kRead);
      ASSERT_TRUE(opened.ok());
      BlockCache cache;
      ASSERT_TRUE(cache.LoadStart(*opened.value(), file.size()).ok());
      EXPECT_EQ(env.ReadCalls("t.db"), file.empty() ? 0u : 1u);
      const size_t start = std::min(file.size(), BlockCache::kMaxBytes);
      ASSERT_EQ(cache.start().size(), start);
      EXPECT_TRUE(std::equal(file.begin(), file.begin() + start, cache.start().begin()));
      cache.AdoptStart(HeaderOf(key, c.blocks));
      EXPECT_FALSE(cache.Has(0));
      EXPECT_FALSE(cache.Has(c.at_hand + 1));
      for (uint16_t n = 1; n <= c.at_hand; ++n) {
        ASSERT_TRUE(cache.Has(n)) << n;
        const std::vector<uint8_t> expected = PlainBlock(n);
        const std::span<const uint8_t> got = cache.Block(n);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin(), expected.end())) << n;
      }
      // The next block in file order comes with those after it.
      if (c.blocks > c.at_hand && c.cut == 0) {
        const uint16_t next = c.at_hand + 1;
        const uint16_t last = std::min<uint16_t>(c.blocks, next + 2);
        ASSERT_TRUE(cache.Load(*opened.value(), HeaderOf(key, c.blocks), next, last - next).ok());
        EXPECT_EQ(env.ReadCalls("t.db"), 2u);
        for (uint16_t n = next; n <= last; ++n) {
          ASSERT_TRUE(cache.Has(n)) << n;
          const std::vector<uint8_t> expected = PlainBlock(n);
          const std::span<const uint8_t> got = cache.Block(n);
          EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin(), expected.end())) << n;
        }
      }
    }
  }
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
    const TableHeader header = HeaderOf(key);
    const std::vector<uint8_t> file = TableFile(key);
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
