#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/format/KeyOrder.h"
#include "platform/paradox/format/TableHeader.h"
#include "platform/paradox/table/BlockChain.h"
#include "platform/paradox/table/BlockEditor.h"
#include "platform/paradox/table/IndexTree.h"
#include "platform/paradox/table/TableStructure.h"
#include "platform/paradox/table/WriterHost.h"

namespace px {

// The states of a table that the write side will not change, each an error
// naming the table before anything is written (docs/write-side.md, "What we
// refuse"). What the checker also calls damage it says in the checker's
// words (DamageRules); the rest only a writer has to know.
namespace write_refusal {

// "Die Tabelle 'PATH' kann nicht sicher geändert werden: WHY."
Status Refuse(const std::string& path, const std::string& why);

// What the header, the chain and the folder say before any record is read:
// rebuild flags, an index marked to be rebuilt, a secondary index beside the
// table, blocks neither in the chain nor free, and for a keyed table a
// missing .PX, an Alpha key in a sort order we do not know, an empty block
// beside others. `has_primary_index`: a .PX lies beside the table.
Status CheckStructure(Env& env, const std::string& path, const TableStructure& structure,
                      bool has_primary_index);

// The .PX as loaded must name the chain's blocks exactly as the table holds them.
Status CheckIndexMatchesChain(const IndexTree& tree, const std::string& index_path,
                              const std::string& path, const BlockChain& chain);

// Every record of the table, read through `table`, by the checker's rules:
// keys strictly ascending in `order` (null: the table has no key), values in
// the .MB readable. A post touches one block but finds it through all of
// them, so a key out of order anywhere could send it astray.
Status CheckRecords(WriterHost& table, const TableHeader& header, const KeyOrder* order);

// The records of the block at `chain_index` strictly ascending in `order`,
// and between its neighbours' first keys: where a post inserts or searches,
// the stored order must be the driver's.
Status CheckBlockOrder(const std::string& path, const TableHeader& header, const KeyOrder& order,
                       const BlockChain& chain, size_t chain_index, const BlockEditor& block);

// A record of the header's record size.
Status CheckRecordSize(const std::string& path, const TableHeader& header,
                       std::span<const uint8_t> record);

// No BLOB value of `record` that would need the .MB, unless it is the one
// `old_record` (empty for a new record) keeps there already.
Status CheckBlobs(const WriterHost& table, const TableHeader& header,
                  std::span<const uint8_t> record, std::span<const uint8_t> old_record);

}  // namespace write_refusal
}  // namespace px
