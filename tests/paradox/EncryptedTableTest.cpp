/*
 * Checks that encrypted tables open only with the right password and then give the same values as
 * their plain originals. Corpus tables with unknown passwords cover the refusals. For the success
 * case a plain table is copied into a MemoryEnv, read once for the expected values, encrypted
 * there with the cipher functions and opened again under another folder. The key stored in the
 * header, the blocks and the blob file must all be encrypted from the same password key, or the
 * second reading cannot match the first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/format/Cipher.h"
#include "platform/paradox/table/Table.h"
#include "platform/paradox/text/CodePage.h"
#include "tests/paradox/FieldValuePrinter.h"
#include "tests/support/MemoryEnv.h"
#include "tests/support/TestPaths.h"

namespace px {
namespace {

const std::string kDriver = "paradoxdriver/src/test/resources/";

std::string Corpus(const std::string& relative) {
  return (testsupport::CorpusDir() / relative).string();
}

// A missing and a wrong password give the same code, and the message carries the full path.
TEST(EncryptedTableTest, CorpusTablesNeedTheirPassword) {
  SKIP_WITHOUT_CORPUS();
  // Their passwords are unknown; without one, or with a wrong one, they stay shut.
  for (const char* name :
       {"encrypt/encrypted35.db", "encrypt/encryptedmemo.db", "db/encrypted.db"}) {
    const std::string path = Corpus(kDriver + name);
    for (const char* password : {"", "falsch"}) {
      OpenOptions options;
      options.password = password;
      auto table = Table::Open(*Env::Default(), path, options);
      ASSERT_FALSE(table.ok()) << name;
      EXPECT_EQ(table.status().code(), StatusCode::kPasswordRequired) << name;
      EXPECT_NE(table.status().message().find(path), std::string::npos);
    }
  }
}

// A failed read is recorded but does not stop the loop, so one run reports each unreadable record.
std::vector<std::vector<FieldValue>> AllValues(Table& table) {
  std::vector<std::vector<FieldValue>> rows(table.RecordCount());
  for (uint64_t r = 0; r < table.RecordCount(); ++r) {
    const Status status = table.ReadValues(r, &rows[r]);
    EXPECT_TRUE(status.ok()) << status.message();
  }
  return rows;
}

// Encrypts a copy of a plain corpus table as BDE would (header key, every data
// block and the .MB; the .PX stays plain) and reads it back.
TEST(EncryptedTableTest, ReadsATableEncryptedWithAKnownPassword) {
  SKIP_WITHOUT_CORPUS();
  struct Case {
    std::string base;
    std::vector<std::string> extensions;  // the .DB first
    size_t key_offset;                    // 0x25 before level 4, else 0x5C
  };
  const Case cases[] = {
      {kDriver + "db/CUSTOMER", {"DB", "PX", "MB"}, 0x5C},  // level 7, memos in the .MB
      {kDriver + "mtdemo/STORE", {"DB", "PX"}, 0x25},       // level 3, 1 KiB blocks
  };
  const std::string password = "Schlüssel";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    testsupport::MemoryEnv env;
    for (const auto& ext : c.extensions) {
      ASSERT_TRUE(env.CopyFromDisk(Corpus(c.base) + "." + ext, "plain/t." + ext));
    }
    auto plain = Table::Open(env, "plain/t.DB", {});
    ASSERT_TRUE(plain.ok()) << plain.status().message();
    const auto expected = AllValues(*plain.value());
    const TableHeader& header = plain.value()->header();
    // The key is computed from the password in the table's own code page, not from UTF-8, where
    // the ü takes two bytes. The conversion can fail, hence the check before use.
    auto stored_password = plain.value()->code_page().FromUtf8(password);
    ASSERT_TRUE(stored_password);
    const uint32_t key = cipher::PasswordKey(*stored_password);

    std::vector<uint8_t> db = *env.FileBytes("plain/t.DB");
    StoreLe32(db.data() + c.key_offset, key);
    // The block number goes into the cipher, so counting must start at 1 and match the number the
    // reader uses for that block.
    for (uint32_t n = 1; n <= header.file_blocks; ++n) {
      const size_t at = header.BlockOffset(n);
      // The file may end inside its last block: with 600 bytes left of a 1024-byte block, only
      // those 600 are encrypted.
      const size_t length = std::min<size_t>(header.block_size, db.size() - at);
      cipher::EncryptBlock(std::span<uint8_t>(db.data() + at, length), key, n);
    }
    ASSERT_NE(db, *env.FileBytes("plain/t.DB"));
    env.SetFile("secret/t.DB", db);
    env.SetFile("secret/t.PX", *env.FileBytes("plain/t.PX"));
    // STORE is copied without a .MB, so this step applies to CUSTOMER alone.
    if (auto mb = env.FileBytes("plain/t.MB")) {
      cipher::EncryptBlob(*mb, key);
      env.SetFile("secret/t.MB", *mb);
    }

    OpenOptions options;
    options.password = password;
    auto secret = Table::Open(env, "secret/t.DB", options);
    ASSERT_TRUE(secret.ok()) << secret.status().message();
    EXPECT_TRUE(secret.value()->encrypted());
    EXPECT_EQ(AllValues(*secret.value()), expected);

    // No password, one that differs only in case and one with u for ü: each must be refused.
    for (const char* wrong : {"", "schlüssel", "Schlussel"}) {
      options.password = wrong;
      auto refused = Table::Open(env, "secret/t.DB", options);
      ASSERT_FALSE(refused.ok()) << wrong;
      EXPECT_EQ(refused.status().code(), StatusCode::kPasswordRequired) << wrong;
    }
  }
}

}  // namespace
}  // namespace px
