#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/base/Status.h"
#include "platform/paradox/format/Finding.h"
#include "platform/paradox/format/KeyOrder.h"
#include "platform/paradox/format/TableHeader.h"

namespace px {

class RecordCodec;

// One rule for damage: what the checker reports as damage the write side
// refuses, in the same words, and what the write side accepts the checker
// does not call damaged. The rules that both sides test themselves are
// here; the rest they share through the decoders (TableHeader, DataBlock,
// ValidityChecks, BlobFile).
namespace damage {

// "Die Tabelle 'PATH' ist beschädigt: WHY."
std::string TableDamaged(const std::string& path, const std::string& why);
// "Der Primärindex 'PATH' ist beschädigt: WHY."
std::string IndexDamaged(const std::string& path, const std::string& why);
// "Der Kopf des Primärindex 'PATH' passt nicht: WHY."
std::string IndexHeaderWrong(const std::string& path, const std::string& why);
// "Die Tabelle 'PATH' muss neu aufgebaut werden: …", nullopt when the
// header's rebuild flags (modifiedFlags1, modifiedFlags2) are clear.
std::optional<std::string> RebuildRequired(const std::string& path, uint8_t flag_14,
                                           uint8_t flag_2a);
// Why a header's maxBlocks differs from its block count; nullopt when they
// agree, as in every table BDE wrote that we have seen. The message names
// the bytes, which sit at the same place in a .db and a .px header.
std::optional<std::string> MaxBlocksMismatch(uint16_t blocks, uint16_t max_blocks);
// Why an index entry's third number (always 0 in BDE's files) is not 0.
std::string IndexThirdField(uint32_t entry, uint16_t block);
// "Zur Tabelle 'PATH' mit Schlüssel fehlt der Primärindex (.PX)."
std::string IndexMissing(const std::string& path);
// Why blocks are neither in the chain nor free ("" when none is).
std::string LostBlocks(const std::vector<uint16_t>& lost, size_t listed);

// Keys along the chain of a keyed table: each above the one before it.
class KeySequence {
 public:
  struct Problem {
    FindingKind kind;  // kKeyOrder or kDuplicateKey
    std::string why;
  };
  KeySequence(const KeyOrder& order, std::string sort_order_name)
      : order_(order), sort_order_name_(std::move(sort_order_name)) {}
  // The next record's key (at `slot` of data block `block`, both from 0/1 as
  // stored); the problem with it, if any.
  std::optional<Problem> Next(uint16_t block, uint32_t slot, std::span<const uint8_t> record);

 private:
  const KeyOrder& order_;
  std::string sort_order_name_;
  std::vector<uint8_t> previous_;
  uint16_t previous_block_ = 0;
  uint32_t previous_slot_ = 0;
};

// Every value of `record` outside BLOB fields must decode as a dump decodes
// it: the codec's own error otherwise.
Status CheckValues(const RecordCodec& codec, const std::vector<FieldDescriptor>& fields,
                   std::span<const uint8_t> record);

// Every value of `record` kept in the .MB must be readable from it: the
// codec's own error otherwise, the one a dump of the record would meet.
Status CheckBlobValues(const RecordCodec& codec, const std::vector<FieldDescriptor>& fields,
                       std::span<const uint8_t> record);

}  // namespace damage
}  // namespace px
