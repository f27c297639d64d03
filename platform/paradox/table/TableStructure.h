#pragma once

#include <cstdint>
#include <vector>

#include "platform/paradox/format/TableHeader.h"
#include "platform/paradox/table/BlockChain.h"

namespace px {

// A table's structure as its handle knows it: what opening the table reads,
// a re-read reads again and a post changes. Table reads it; its writer is
// handed it to change with each post, and no one else changes it.
struct TableStructure {
  uint64_t file_size = 0;
  TableHeader header;
  BlockChain chain;
  std::vector<uint64_t> records_before;  // prefix sums over chain
  std::vector<uint16_t> free_blocks;
};

}  // namespace px
