#pragma once

#include <string>

namespace px {

// What a finding is about. Each kind is one check of docs/checker.md, where
// the confidence it rests on is written down.
enum class FindingKind {
  kHeaderDamaged,    // the .DB header cannot be decoded; nothing after it is checked
  kHeaderCounts,     // block counts or block numbers of the header against the file
  kRebuildRequired,  // the header's rebuild flags (modifiedFlags1, modifiedFlags2) set
  kMaxBlocks,        // the header's maxBlocks differs from its block count
  kBlockDamaged,     // a block header that cannot hold what it says, or is cut off
  kChainPointer,     // a chain pointer outside the file
  kChainLoop,        // the chain comes back to a block
  kChainLink,        // a block's "previous" is not the block that links to it
  kChainEnd,         // the chain ends elsewhere than the header's last block
  kUsedBlocks,       // chain length against the header's blocks in use
  kRecordCount,      // records in the chain against the header's record count
  kFreeList,         // free list outside the file, looping, or a free block that is not empty
  kFreeInChain,      // a block both in the chain and on the free list
  kLostBlock,        // a block neither in the chain nor on the free list
  kKeyOrder,         // a key not above the key before it in chain order
  kDuplicateKey,     // two records with the same key
  kIndexMissing,     // keyed table without .PX
  kIndexUnexpected,  // a .PX beside a table without key
  kIndexHeader,      // .PX header does not fit the table or its own file
  kIndexTree,        // the .PX tree: pointers, loops, levels, counts of upper entries
  kIndexChain,       // the chain of the .PX blocks, and tree blocks outside it
  kIndexLeaves,      // leaf entries against the data blocks in chain order
  kIndexCounter,     // .PX sync counter against the .DB change counter, when the caller
                     // knows their relation
  kValidityStale,    // .VAL counter or version does not belong to the table
  kValidityDamaged,  // .VAL entries that do not fit the table's fields
  kInterruptedChange,  // a journal left by a writer that died mid-post; nothing else is checked
  kBlobDamaged,        // a BLOB value of a record that its .MB cannot give
  kValueDamaged,       // a stored value that no reader can decode (a number that is no number)
  kTooManyFindings,    // the last finding when the cap was reached
};

// One problem: the file concerned and one line of German that names the file
// and says what is wrong with it.
struct Finding {
  FindingKind kind = FindingKind::kHeaderDamaged;
  std::string file;  // the .DB, .PX or .VAL concerned
  std::string message;

  // The line to show; the message names the file itself.
  const std::string& Text() const { return message; }
};

// False for the findings that describe a state BDE itself leaves behind and
// that every reader and writer accepts (a stale .VAL, a leftover .PX of a
// table without key): worth knowing, but the table is not damaged. Every
// other finding is damage, and the write side refuses such a table with the
// finding's own words.
bool IsDamage(FindingKind kind);

}  // namespace px
