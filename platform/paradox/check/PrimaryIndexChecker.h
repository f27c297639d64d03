#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/check/CheckFindings.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/format/IndexHeader.h"
#include "platform/paradox/format/TableHeader.h"
#include "platform/paradox/table/PrimaryIndex.h"

namespace px {

// The .PX part of CheckTable: the index header against the table, the tree
// from its root, and the lowest level against the table's chain. Findings go
// to `findings`; a Status comes back only when a read fails.
class PrimaryIndexChecker {
 public:
  // `chain` is the table's whole chain with first keys, and `records` the
  // records in it; null when the chain could not be walked to its end, and
  // then the lowest level is not compared with it.
  PrimaryIndexChecker(const TableHeader& db, const BlockChain* chain,
                      std::optional<uint64_t> records, CheckFindings& findings)
      : db_(db), chain_(chain), records_(records), findings_(findings) {}

  Status Check(Env& env, const std::string& path);

  // The .PX header's sync counter, once Check has read a primary index header.
  std::optional<uint8_t> sync_counter() const { return sync_counter_; }

 private:
  struct BlockResult {
    bool ok = false;  // the subtree could be walked
    uint64_t records = 0;
    std::vector<uint8_t> first_key;
  };

  // Reports what is wrong with the header; false when the tree cannot be
  // walked with it.
  bool CheckHeader();
  Status ReadBlock(uint16_t block, std::vector<uint8_t>* bytes, uint64_t* present);
  Status WalkChain();
  Status Walk(uint16_t block, uint8_t level, BlockResult* result);
  // The parts of Walk. False, with the finding, when the walk cannot enter
  // `block`: outside the file, or met before.
  bool MayEnter(uint16_t block);
  // `entry_count` stays empty, with the finding, for a damaged block.
  Status ReadTreeBlock(uint16_t block, std::vector<uint8_t>* bytes,
                       std::optional<uint32_t>* entry_count);
  Status CheckEntry(uint16_t block, uint8_t level, std::span<const uint8_t> bytes, uint32_t index,
                    BlockResult* result);
  // An upper entry against the subtree of its child; `which` names the entry.
  Status CheckBelowEntry(const std::string& which, std::span<const uint8_t> key, uint16_t child,
                         uint16_t count, uint8_t level, BlockResult* result);
  void VisitLeaf(std::span<const uint8_t> key, uint16_t data_block, uint32_t count);
  void FinishLeaves();
  void Header(const std::string& why);
  void Tree(const std::string& why);
  void Leaves(const std::string& why);
  void Chain(const std::string& why);

  const TableHeader& db_;
  const BlockChain* chain_;
  std::optional<uint64_t> records_;
  CheckFindings& findings_;

  std::string path_;
  std::unique_ptr<File> file_;
  std::optional<uint8_t> sync_counter_;
  IndexHeader header_;
  uint64_t file_size_ = 0;
  uint32_t key_length_ = 0;
  std::vector<bool> visited_;   // blocks of the tree
  std::vector<bool> in_chain_;  // blocks of the chain, when it could be walked whole
  uint64_t entries_ = 0;        // entries met on every level

  // Leaf entries are compared with the chain as the walk meets them, so the
  // check needs no copy of the lowest level.
  size_t next_chain_ = 0;
  bool leaves_aligned_ = true;
};

}  // namespace px
