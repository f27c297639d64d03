// The chain's packed storage: whatever the write side does to the chain
// (blocks put in, taken out, renumbered, refilled), every block keeps its
// own first key, compared here with a plain list of blocks doing the same.

#include "platform/paradox/table/BlockChain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace px {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

struct Block {
  uint16_t number = 0;
  uint32_t record_count = 0;
  std::vector<uint8_t> first_key;  // empty without records
};

std::vector<uint8_t> KeyFor(size_t length, uint32_t seed) {
  std::vector<uint8_t> key(length);
  for (size_t i = 0; i < length; ++i) key[i] = static_cast<uint8_t>(seed * 31 + i * 7 + 1);
  return key;
}

void ExpectSame(const BlockChain& chain, const std::vector<Block>& expected) {
  ASSERT_EQ(chain.size(), expected.size());
  size_t i = 0;
  for (const ChainBlock& b : chain) {
    SCOPED_TRACE("block " + std::to_string(i));
    EXPECT_EQ(b.number, expected[i].number);
    EXPECT_EQ(b.record_count, expected[i].record_count);
    EXPECT_THAT(b.first_key, ElementsAreArray(expected[i].first_key));
    ++i;
  }
}

TEST(BlockChainTest, EditsKeepEveryKeyWithItsBlock) {
  for (const size_t key_length : {size_t{0}, size_t{1}, size_t{30}}) {
    SCOPED_TRACE("key length " + std::to_string(key_length));
    BlockChain chain(key_length);
    std::vector<Block> expected;
    std::mt19937 random(7);
    uint16_t next_number = 1;
    const auto key_if = [&](uint32_t count, uint32_t seed) {
      return count > 0 ? KeyFor(key_length, seed) : std::vector<uint8_t>();
    };
    for (uint32_t step = 0; step < 400; ++step) {
      const uint32_t count = random() % 3;  // empty blocks now and then
      const size_t at = expected.empty() ? 0 : random() % expected.size();
      switch (expected.empty() ? 0 : random() % 5) {
        case 0: {
          const std::vector<uint8_t> key = key_if(count, step);
          chain.Append(next_number, count, KeyFor(key_length, step));
          expected.push_back({next_number++, count, key});
          break;
        }
        case 1:
          chain.InsertEmpty(at, next_number);
          expected.insert(expected.begin() + static_cast<ptrdiff_t>(at), {next_number++, 0, {}});
          break;
        case 2:
          chain.Erase(at);
          expected.erase(expected.begin() + static_cast<ptrdiff_t>(at));
          break;
        case 3:
          chain.SetNumber(at, next_number);
          expected[at].number = next_number++;
          break;
        default: {
          chain.SetRecords(at, count, KeyFor(key_length, step));
          expected[at].record_count = count;
          expected[at].first_key = key_if(count, step);
          break;
        }
      }
    }
    ASSERT_GT(expected.size(), 50u);
    ExpectSame(chain, expected);
    ExpectSame(BlockChain(chain), expected);
  }
}

// The write side finds a key's block by a binary search over the chain.
TEST(BlockChainTest, SearchesByFirstKey) {
  BlockChain chain(1);
  for (const uint8_t first : {10, 20, 30}) chain.Append(first, 5, std::vector<uint8_t>{first});
  const auto below = [](std::span<const uint8_t> a, std::span<const uint8_t> b) {
    return a[0] < b[0];
  };
  const struct {
    uint8_t key;
    size_t after;  // blocks whose first key is not above it
  } kCases[] = {{5, 0}, {10, 1}, {25, 2}, {30, 3}, {99, 3}};
  for (const auto& c : kCases) {
    const std::vector<uint8_t> key = {c.key};
    const auto after = std::ranges::upper_bound(chain, std::span<const uint8_t>(key), below,
                                                &ChainBlock::first_key);
    EXPECT_EQ(static_cast<size_t>(after - chain.begin()), c.after) << int{c.key};
  }
  EXPECT_EQ(chain.back().number, 30);
  chain.SetRecords(2, 0, {});
  EXPECT_THAT(chain.back().first_key, IsEmpty());
}

}  // namespace
}  // namespace px
