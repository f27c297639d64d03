#include "platform/paradox/format/DamageRules.h"

#include "platform/paradox/base/MessageNumbers.h"
#include "platform/paradox/format/RecordCodec.h"
#include "platform/paradox/format/TableHeader.h"

namespace px::damage {
std::string TableDamaged(const std::string& path, const std::string& why) {
  return "Die Tabelle '" + path + "' ist beschädigt: " + why + ".";
}

std::string IndexDamaged(const std::string& path, const std::string& why) {
  return "Der Primärindex '" + path + "' ist beschädigt: " + why + ".";
}

std::string IndexHeaderWrong(const std::string& path, const std::string& why) {
  return "Der Kopf des Primärindex '" + path + "' passt nicht: " + why + ".";
}

std::optional<std::string> RebuildRequired(const std::string& path, uint8_t flag_14,
                                           uint8_t flag_2a) {
  for (auto [flag, offset] : {std::pair{flag_14, TableHeader::kModifiedFlags1At},
                              std::pair{flag_2a, TableHeader::kModifiedFlags2At}}) {
    if (flag != 0) {
      return "Die Tabelle '" + path + "' muss neu aufgebaut werden: das Kennzeichen bei " +
             Hex(offset) + " ist " + Hex(flag) + ".";
    }
  }
  return std::nullopt;
}

std::optional<std::string> MaxBlocksMismatch(uint16_t blocks, uint16_t max_blocks) {
  if (max_blocks == blocks) return std::nullopt;
  return "die Blockzahl bei " + Hex(TableHeader::kMaxBlocksAt) + " (" + NumberText(max_blocks) +
         ") weicht von der bei " + Hex(TableHeader::kFileBlocksAt) + " (" + NumberText(blocks) +
         ") ab";
}

std::string IndexThirdField(uint32_t entry, uint16_t block) {
  return "Eintrag " + NumberText(entry + 1) + " in Block " + NumberText(block) +
         " hat im dritten Feld nicht 0";
}

std::string IndexMissing(const std::string& path) {
  return "Zur Tabelle '" + path + "' mit Schlüssel fehlt der Primärindex (.PX).";
}

std::string LostBlocks(const std::vector<uint16_t>& lost, size_t listed) {
  if (lost.empty()) return "";
  std::string numbers;
  for (size_t i = 0; i < lost.size() && i < listed; ++i) {
    numbers += (i ? ", " : "") + NumberText(lost[i]);
  }
  if (lost.size() > listed) numbers += " …";
  return NumberText(lost.size()) + (lost.size() == 1 ? " Block gehört" : " Blöcke gehören") +
         " weder zur Blockkette noch zur Liste freier Blöcke (" + numbers + ")";
}

std::optional<KeySequence::Problem> KeySequence::Next(uint16_t block, uint32_t slot,
                                                      std::span<const uint8_t> record) {
  const std::span<const uint8_t> key = record.first(order_.key_length());
  std::optional<Problem> problem;
  if (!previous_.empty()) {
    // Keys whose order the sort order cannot decide are no finding: the
    // write side refuses such a table before it gets here.
    const KeyOrder::Step step = order_.StepFrom(previous_, key);
    const std::string here = "Datensatz " + NumberText(slot + 1) + " in Block " + NumberText(block);
    const std::string before =
        "Datensatz " + NumberText(previous_slot_ + 1) + " in Block " + NumberText(previous_block_);
    if (step == KeyOrder::Step::kOutOfOrder) {
      problem = Problem{FindingKind::kKeyOrder, "der Schlüssel von " + here +
                                                    " ist kleiner als der von " + before +
                                                    " davor (Sortierfolge '" + sort_order_name_ +
                                                    "')"};
    } else if (step == KeyOrder::Step::kSameKey) {
      problem = Problem{FindingKind::kDuplicateKey, here + " hat denselben Schlüssel wie " + before};
    }
  }
  previous_.assign(key.begin(), key.end());
  previous_block_ = block;
  previous_slot_ = slot;
  return problem;
}

Status CheckValues(const RecordCodec& codec, const std::vector<FieldDescriptor>& fields,
                   std::span<const uint8_t> record) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (IsBlobType(fields[i].type)) continue;
    auto value = codec.Decode(i, record);
    if (!value.ok()) return value.status();
  }
  return Status::Ok();
}

Status CheckBlobValues(const RecordCodec& codec, const std::vector<FieldDescriptor>& fields,
                       std::span<const uint8_t> record) {
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldDescriptor& f = fields[i];
    if (!IsBlobType(f.type)) continue;
    const BlobReference ref = RecordCodec::ReadBlobReference(f, record.subspan(f.offset, f.length));
    if (ref.length <= f.length - BlobReference::kSize) continue;  // all in the leader
    auto value = codec.Decode(i, record);
    if (!value.ok()) return value.status();
  }
  return Status::Ok();
}

}  // namespace px::damage
