#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/paradox/create/TableSpec.h"
#include "platform/paradox/format/KeyOrder.h"
#include "platform/paradox/format/RecordCodec.h"
#include "platform/paradox/format/TableHeader.h"
#include "platform/paradox/table/IndexBuilder.h"

namespace px {

class CodePage;

// What the header says about a table's contents once they are written.
struct TableCounts {
  uint32_t records = 0;
  uint16_t blocks = 0;          // data blocks, all in one chain 1..blocks
  uint32_t auto_increment = 0;  // highest value of the Autoincrement field
};

// A table definition checked against what the format and BDE allow, and laid
// out as the files will hold it: field descriptors, companion file names, the
// static part of the header. CreateTable writes from it; a caller that has to
// sort records first (pxtool) encodes and compares them with its codec and
// key order.
class TableLayout {
 public:
  // kInvalidValue or kUnsupported, naming `db_path`, for anything the table
  // cannot hold: a type the level lacks, a size, a duplicate or unstorable
  // name, a key made of BLOB fields, a record larger than a block ...
  static StatusOr<TableLayout> Plan(const std::string& db_path, const TableSpec& definition);

  const std::string& db_path() const { return db_path_; }
  const std::string& index_path() const { return index_path_; }    // "" unless keyed
  const std::string& checks_path() const { return checks_path_; }  // "" unless needed
  const std::string& blobs_path() const { return blobs_path_; }    // "" unless BLOB fields
  const TableSpec& definition() const { return definition_; }

  const std::vector<FieldDescriptor>& fields() const { return fields_; }
  const RecordCodec& codec() const { return *codec_; }
  const KeyOrder& key_order() const { return *key_order_; }
  bool keyed() const { return definition_.key_field_count > 0; }
  std::optional<size_t> auto_increment_field() const { return auto_increment_field_; }

  uint16_t record_size() const { return record_size_; }
  uint16_t header_size() const { return header_size_; }
  uint32_t block_size() const { return definition_.block_size_kib * 1024; }
  uint32_t records_per_block() const { return (block_size() - 6) / record_size_; }
  uint32_t encryption_key() const { return encryption_key_; }
  uint32_t update_time() const { return update_time_; }

  // Header block numbers are 16 bits wide.
  static constexpr uint32_t kMaxBlocks = 0xFFFF;

  // The .DB header for a table holding `counts`.
  std::vector<uint8_t> EncodeHeader(const TableCounts& counts) const;
  // How the .PX of the table is built (keyed tables).
  IndexLayout index_layout() const;
  // The .VAL file (when checks_path() is not empty).
  std::vector<uint8_t> EncodeValidityChecks() const;

 private:
  TableLayout() = default;

  Status Refuse(StatusCode code, const std::string& why) const;
  // The level's version byte; the block size.
  Status PlanFormat();
  // The language driver, its sort-order byte and the code page.
  Status PlanLanguage();
  // The key of a password-protected table.
  Status PlanEncryption();
  // The companions' names and the name areas.
  Status PlanNames();
  // The field descriptors, the record codec and key order, the .PX block size.
  Status PlanFields();
  // "Feld N 'NAME'", as the refusals name a field.
  std::string FieldLabel(size_t i) const;
  // Field i from its definition, at *offset in a record (moved past it).
  Status PlanField(size_t i, uint32_t* offset);
  StatusOr<std::string> PlanFieldName(size_t i) const;  // in the table's code page
  StatusOr<uint8_t> PlanFieldSize(size_t i) const;      // the header's size byte
  Status CheckFieldRole(size_t i);
  Status EncodeDefaults();
  Status PlanIndexBlocks();
  Status PlanHeader();

  std::string db_path_;
  std::string index_path_;
  std::string checks_path_;
  std::string blobs_path_;
  TableSpec definition_;

  uint8_t version_id_ = 0;
  uint8_t sort_order_id_ = 0;
  std::string driver_name_;
  const CodePage* code_page_ = nullptr;
  uint32_t encryption_key_ = 0;
  uint32_t update_time_ = 0;
  uint32_t index_block_size_ = 0;
  std::string raw_table_name_;
  std::string raw_index_name_;

  std::vector<FieldDescriptor> fields_;
  std::vector<std::string> field_names_;  // UTF-8
  std::optional<size_t> auto_increment_field_;
  std::vector<std::optional<std::vector<uint8_t>>> default_bytes_;  // per field, as stored
  uint16_t record_size_ = 0;
  uint16_t header_size_ = 0;
  TableHeader header_;  // everything but the counts
  std::unique_ptr<RecordCodec> codec_;
  std::unique_ptr<KeyOrder> key_order_;
};

}  // namespace px
