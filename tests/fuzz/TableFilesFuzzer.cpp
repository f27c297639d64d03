// A whole table: the input is a .DB, .PX, .VAL and .MB (an empty part is a
// missing file) and one byte of options (see PartedInput). The table is
// opened as the program opens it, every field of every record is decoded,
// and the structural checker runs over the same files. Every error must name
// one of the table's files.
//
// Option bit 0 encrypts a plain table with a known password before it is
// opened, as the engine's tests do, so that mutations of plain seeds reach
// the decrypting paths too.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/check/TableChecker.h"
#include "platform/paradox/format/Cipher.h"
#include "platform/paradox/table/Table.h"
#include "tests/fuzz/FuzzAssert.h"
#include "tests/fuzz/PartedInput.h"
#include "tests/support/MemoryEnv.h"

FUZZ_PARTED_INPUT(5)

namespace {

const std::string kStem = "fuzz/T";
const std::string kPassword = "fuzz";

void RequireNamesFile(const std::string& message) {
  FUZZ_ASSERT(message.find(kStem + ".") != std::string::npos, message);
}

void Encrypt(std::vector<uint8_t>* db, std::vector<uint8_t>* mb) {
  auto header = px::TableHeader::Parse(*db, db->size(), kStem + ".DB");
  if (!header.ok() || header->encrypted()) return;
  const uint32_t key = px::cipher::PasswordKey(kPassword);
  px::StoreLe32(db->data() + (header->level >= px::TableLevel::k4 ? 0x5C : 0x25), key);
  for (uint32_t n = 1; n <= header->file_blocks; ++n) {
    const size_t at = header->BlockOffset(n);
    if (at >= db->size()) break;
    const size_t length = std::min<size_t>(header->block_size, db->size() - at);
    px::cipher::EncryptBlock(std::span<uint8_t>(db->data() + at, length), key, n);
  }
  px::cipher::EncryptBlob(*mb, key);
}

void ReadEverything(px::Table& table) {
  px::Record record;
  for (uint64_t r = 0; r < table.RecordCount(); ++r) {
    const px::Status read = table.ReadRecord(r, &record);
    if (!read.ok()) {
      RequireNamesFile(read.message());
      return;
    }
    FUZZ_ASSERT(record.bytes.size() == table.header().record_size, "record size");
    for (size_t f = 0; f < table.fields().size(); ++f) {
      auto value = table.Value(record, f);
      if (!value.ok()) RequireNamesFile(value.status().message());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::PartedInput input(data, size, 5);
  std::vector<uint8_t> db = input.copy(0);
  std::vector<uint8_t> mb = input.copy(3);
  const uint8_t options = input.part(4).empty() ? 0 : input.part(4)[0];
  if (options & 1) Encrypt(&db, &mb);

  testsupport::MemoryEnv env;
  env.SetFile(kStem + ".DB", db);
  const char* extensions[] = {".PX", ".VAL", ".MB"};
  for (size_t i = 0; i < 3; ++i) {
    if (!input.part(i + 1).empty()) {
      env.SetFile(kStem + extensions[i], i == 2 ? mb : input.copy(i + 1));
    }
  }

  px::OpenOptions open_options;
  open_options.password = kPassword;
  px::Status opened;
  {
    auto table = px::Table::Open(env, kStem + ".DB", open_options);
    if (table.ok()) {
      ReadEverything(*table.value());
    } else {
      opened = table.status();
      RequireNamesFile(opened.message());
    }
  }

  px::CheckOptions check_options;
  check_options.password = kPassword;
  auto findings = px::CheckTable(env, kStem + ".DB", check_options);
  if (!findings.ok()) {
    RequireNamesFile(findings.status().message());
    return 0;
  }
  FUZZ_ASSERT(findings->size() <= check_options.max_findings + 1, "findings beyond the cap");
  for (const px::Finding& finding : findings.value()) RequireNamesFile(finding.message);
  // The checker looks at everything Open looks at except the .MB, so a table
  // it finds sound must open, or `pxtool check` would pass a table the
  // program refuses.
  if (findings->empty() && opened.code() == px::StatusCode::kCorrupt &&
      opened.message().find(kStem + ".MB") == std::string::npos) {
    FUZZ_ASSERT(false, "the checker finds nothing, but: " + opened.message());
  }
  return 0;
}
