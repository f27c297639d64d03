#include "platform/paradox/format/Cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TestPaths.h"

extern "C" {
#include <paradox.h>

// pxlib keeps its cipher out of the installed headers but exports it (Debian's
// 0.6.8 does); declared here so that ours is checked against an independent
// implementation, byte for byte.
long px_passwd_checksum(const char* password);
void px_encrypt_db_block(unsigned char* src, unsigned char* dest, unsigned long key,
                         unsigned long size, unsigned long block_number);
void px_encrypt_mb_block(unsigned char* src, unsigned char* dest, unsigned long key,
                         unsigned long size);
}

namespace {

using Bytes = std::vector<uint8_t>;
namespace cipher = px::cipher;

// All three encrypted tables of the corpus were made with this password.
constexpr uint32_t kCorpusKey = 0x0A25E09A;

Bytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

uint16_t Le16(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
uint32_t Le32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(Le16(b, at)) | static_cast<uint32_t>(Le16(b, at + 2)) << 16;
}

bool Contains(const Bytes& haystack, const std::string& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

// pxlib as an independent reader of the same file.
class PxlibTable {
 public:
  explicit PxlibTable(const std::filesystem::path& path) {
    static const bool booted = (PX_boot(), true);
    (void)booted;
    doc_ = PX_new();
    if (PX_open_file(doc_, path.c_str()) < 0) {
      PX_delete(doc_);
      doc_ = nullptr;
    }
  }
  ~PxlibTable() {
    if (doc_ != nullptr) {
      PX_close(doc_);
      PX_delete(doc_);
    }
  }
  PxlibTable(const PxlibTable&) = delete;
  PxlibTable& operator=(const PxlibTable&) = delete;

  pxdoc_t* doc() const { return doc_; }

  Bytes Record(int index, size_t record_size) const {
    Bytes record(record_size);
    if (PX_get_record(doc_, index, reinterpret_cast<char*>(record.data())) == nullptr) return {};
    return record;
  }

 private:
  pxdoc_t* doc_ = nullptr;
};

// -- Password key ----------------------------------------------------------

TEST(CipherTest, PasswordKeyOfTheCorpusTables) {
  EXPECT_EQ(cipher::PasswordKey("123"), kCorpusKey);
  for (const char* near_miss : {"12", "1234", "124", "132", " 123", "123 ", "0123"}) {
    EXPECT_NE(cipher::PasswordKey(near_miss), kCorpusKey) << near_miss;
  }
}

TEST(CipherTest, PasswordKeyAgreesWithPxlib) {
  const std::string passwords[] = {
      "a",
      "123",
      "Test",
      "test",
      "Kennwort mit Leerzeichen",
      "\xC4rger \xFC"
      "ber \xF6l",            // Windows-1252 bytes above 0x7F
      "sixteen chars!!!",     // a length that divides the 256-byte buffer
      "pw45539",              // its high half folds to 0 and is stored as 1
      std::string(255, 'x'),  // the recurrence extends by one byte only
      std::string(256, 'y'),  // fills the buffer, no recurrence at all
  };
  std::set<uint32_t> keys;
  for (const std::string& password : passwords) {
    SCOPED_TRACE(password.size() > 30 ? std::to_string(password.size()) + " bytes" : password);
    const uint32_t key = cipher::PasswordKey(password);
    EXPECT_EQ(key, static_cast<uint32_t>(px_passwd_checksum(password.c_str())));
    EXPECT_NE(key, 0u);
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), std::size(passwords));
  EXPECT_EQ(cipher::PasswordKey("pw45539") >> 16, 1u);
}

TEST(CipherTest, PasswordKeyOfEmptyAndOverlongPasswords) {
  EXPECT_EQ(cipher::PasswordKey(""), 0u);  // 0 means "not encrypted"
  // Only the 256-byte work buffer counts; pxlib overruns it here, so no oracle.
  const Bytes random = RandomBytes(256, 7);
  const std::string first_256(random.begin(), random.end());
  EXPECT_EQ(cipher::PasswordKey(first_256 + "ignored tail"), cipher::PasswordKey(first_256));
}

// -- Data blocks -----------------------------------------------------------

TEST(CipherTest, BlocksMatchPxlibAndRoundTrip) {
  // 1000 ends in a partial chunk, which both implementations leave as it is.
  const size_t sizes[] = {256, 1000, 1024, 2048, 4096, 16384, 32768};
  const uint32_t keys[] = {kCorpusKey, 0x00000001, 0x0000FFFF, 0xFFFFFFFF};
  const uint32_t block_numbers[] = {1, 2, 255, 256, 257, 65535, 70000};
  uint32_t seed = 0;
  for (size_t size : sizes) {
    for (uint32_t key : keys) {
      const uint32_t block_number = block_numbers[seed % std::size(block_numbers)];
      SCOPED_TRACE(testing::Message() << "size " << size << " key " << std::hex << key << " block "
                                      << std::dec << block_number);
      const Bytes plain = RandomBytes(size, ++seed);

      Bytes ours = plain;
      cipher::EncryptBlock(ours, key, block_number);
      Bytes theirs = plain;
      px_encrypt_db_block(theirs.data(), theirs.data(), key, size, block_number);
      EXPECT_EQ(ours, theirs);
      const size_t whole = size / 256 * 256;
      EXPECT_FALSE(std::equal(ours.begin(), ours.begin() + whole, plain.begin()));
      EXPECT_TRUE(std::equal(ours.begin() + whole, ours.end(), plain.begin() + whole));

      cipher::DecryptBlock(ours, key, block_number);
      EXPECT_EQ(ours, plain);
    }
  }
}

TEST(CipherTest, BlockNumberCountsModulo256AndChunksDiffer) {
  const Bytes chunk = RandomBytes(256, 42);
  Bytes plain;
  for (int i = 0; i < 8; ++i) plain.insert(plain.end(), chunk.begin(), chunk.end());
  const auto encrypted = [&](uint32_t block_number) {
    Bytes b = plain;
    cipher::EncryptBlock(b, kCorpusKey, block_number);
    return b;
  };
  for (uint32_t n : {1u, 255u}) {
    EXPECT_EQ(encrypted(n), encrypted(n + 256)) << n;
    EXPECT_NE(encrypted(n), encrypted(n + 1)) << n;
  }
  // Equal plain chunks at different places in a block must not look alike.
  const Bytes b = encrypted(1);
  EXPECT_FALSE(std::equal(b.begin(), b.begin() + 256, b.begin() + 256));
}

// -- BLOB (.mb) blocks -----------------------------------------------------

TEST(CipherTest, BlobsMatchPxlibRoundTripAndIgnorePosition) {
  const size_t sizes[] = {256, 4096, 57344};
  // 0x0000FFFF makes both derived parameters wrap around to 0.
  const uint32_t keys[] = {kCorpusKey, 0x0000FFFF, 0x12345678};
  uint32_t seed = 100;
  for (size_t size : sizes) {
    for (uint32_t key : keys) {
      SCOPED_TRACE(testing::Message() << "size " << size << " key " << std::hex << key);
      const Bytes plain = RandomBytes(size, ++seed);

      Bytes ours = plain;
      cipher::EncryptBlob(ours, key);
      Bytes theirs = plain;
      px_encrypt_mb_block(theirs.data(), theirs.data(), key, size);
      EXPECT_EQ(ours, theirs);
      EXPECT_NE(ours, plain);

      // Readers decrypt just the chunks they need, so the last chunk alone must agree.
      Bytes last(plain.end() - 256, plain.end());
      cipher::EncryptBlob(last, key);
      EXPECT_TRUE(std::equal(last.begin(), last.end(), ours.end() - 256));

      cipher::DecryptBlob(ours, key);
      EXPECT_EQ(ours, plain);
    }
  }
}

// -- Real encrypted tables -------------------------------------------------

struct CorpusTable {
  const char* path;
  std::vector<std::string> texts;  // a text that record i must contain
};

// The texts of the first two come from paradoxdriver's own tests for them.
const CorpusTable kEncryptedTables[] = {
    {"paradoxdriver/src/test/resources/encrypt/encrypted35.db", {"Test 1", "Test2"}},
    {"paradoxdriver/src/test/resources/db/encrypted.db",
     {"Value 1", "Value 2", "Value 3", "Last one"}},
    {"paradoxdriver/src/test/resources/encrypt/encryptedmemo.db",
     {"The PARADOX File Structure", "This is stale"}},
};

struct Header {
  size_t record_size;
  size_t header_size;
  size_t block_size;
  uint32_t num_records;
  uint16_t file_blocks;
  uint16_t first_block;
  uint32_t key;
};

Header ParseHeader(const Bytes& file) {
  const bool level4_or_later = file[0x39] >= 0x05;
  return {Le16(file, 0x00),
          Le16(file, 0x02),
          file[0x05] * 1024u,
          Le32(file, 0x06),
          Le16(file, 0x0C),
          Le16(file, 0x0E),
          Le32(file, level4_or_later ? 0x5C : 0x25)};
}

Bytes DecryptedBlock(const Bytes& file, const Header& h, uint16_t block, uint32_t number) {
  const size_t start = h.header_size + (block - 1) * h.block_size;
  Bytes b(file.begin() + start, file.begin() + start + h.block_size);
  cipher::DecryptBlock(b, h.key, number);
  return b;
}

TEST(CipherTest, CorpusTablesDecryptToConsistentBlocksAndPxlibRecords) {
  SKIP_WITHOUT_CORPUS();
  for (const CorpusTable& table : kEncryptedTables) {
    SCOPED_TRACE(table.path);
    const auto path = testsupport::CorpusDir() / table.path;
    const Bytes file = testsupport::ReadDiskFile(path);
    ASSERT_GE(file.size(), 0x78u);
    const Header h = ParseHeader(file);
    ASSERT_EQ(h.key, kCorpusKey);
    ASSERT_GT(h.record_size, 0u);
    ASSERT_EQ(file.size(), h.header_size + h.file_blocks * h.block_size);

    // Walk the chain as a reader would; every block header must make sense.
    std::vector<Bytes> records;
    std::set<uint16_t> seen;
    uint16_t previous = 0;
    for (uint16_t block = h.first_block; block != 0;) {
      ASSERT_LE(block, h.file_blocks);
      ASSERT_TRUE(seen.insert(block).second) << "chain loops at block " << block;
      const Bytes b = DecryptedBlock(file, h, block, block);
      EXPECT_EQ(Le16(b, 2), previous) << "block " << block;
      const int last = static_cast<int16_t>(Le16(b, 4));
      ASSERT_GE(last, -static_cast<int>(h.record_size)) << "block " << block;
      ASSERT_EQ(last % static_cast<int>(h.record_size), 0) << "block " << block;
      ASSERT_LE(6 + last + h.record_size, h.block_size) << "block " << block;
      for (int at = 6; at <= 6 + last; at += static_cast<int>(h.record_size)) {
        records.emplace_back(b.begin() + at, b.begin() + at + h.record_size);
      }
      // A 0-based count would scramble differently: block numbers start at 1.
      EXPECT_NE(DecryptedBlock(file, h, block, block - 1), b);
      previous = block;
      block = Le16(b, 0);
    }
    ASSERT_EQ(records.size(), h.num_records);
    ASSERT_EQ(records.size(), table.texts.size());

    PxlibTable pxlib(path);
    ASSERT_NE(pxlib.doc(), nullptr);
    ASSERT_EQ(pxlib.doc()->px_head->px_numrecords, static_cast<int>(h.num_records));
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i], pxlib.Record(static_cast<int>(i), h.record_size)) << "record " << i;
      EXPECT_TRUE(Contains(records[i], table.texts[i])) << "record " << i;
    }
  }
}

// pxlib cannot serve here: Debian's 0.6.8 overruns its stack opening this .mb.
// The decrypted file must instead agree with the records (which pxlib does
// confirm) and with itself.
TEST(CipherTest, CorpusBlobFileDecryptsConsistently) {
  SKIP_WITHOUT_CORPUS();
  const auto db_path =
      testsupport::CorpusDir() / "paradoxdriver/src/test/resources/encrypt/encryptedmemo.db";
  const Bytes db = testsupport::ReadDiskFile(db_path);
  const Bytes mb = testsupport::ReadDiskFile(std::filesystem::path(db_path).replace_extension(".mb"));
  const Header h = ParseHeader(db);
  ASSERT_EQ(h.key, kCorpusKey);

  // Every block starts with its type and its size in 4 KiB; read that way the
  // blocks, the header block at 0 included, must tile the file exactly.
  constexpr size_t kMbUnit = 4096;
  std::map<size_t, size_t> single_blob_blocks;  // offset -> size
  size_t offset = 0;
  while (offset + 256 <= mb.size()) {
    Bytes head(mb.begin() + offset, mb.begin() + offset + 256);
    cipher::DecryptBlob(head, h.key);
    const uint8_t type = head[0];
    const size_t units = Le16(head, 1);
    SCOPED_TRACE(testing::Message() << "block at " << offset << " type " << int{type});
    ASSERT_TRUE(type <= 4 && type != 1);
    ASSERT_EQ(type == 0, offset == 0);
    ASSERT_GE(units, 1u);
    if (type == 2) single_blob_blocks[offset] = units * kMbUnit;
    offset += units * kMbUnit;
  }
  EXPECT_EQ(offset, mb.size());

  // The only field is a memo of 250 bytes: leader 240, then offset, length, mod number.
  constexpr size_t kField = 250;
  constexpr size_t kLeader = kField - 10;
  ASSERT_EQ(h.record_size, kField);
  const Bytes block = DecryptedBlock(db, h, 1, 1);
  for (uint32_t r = 0; r < h.num_records; ++r) {
    SCOPED_TRACE(testing::Message() << "record " << r);
    const Bytes record(block.begin() + 6 + r * kField, block.begin() + 6 + (r + 1) * kField);
    const uint32_t pointer = Le32(record, kLeader);
    const uint32_t length = Le32(record, kLeader + 4);
    ASSERT_EQ(pointer & 0xFF, 0xFFu) << "expects a blob with a block of its own";
    const size_t at = pointer & ~0xFFu;
    ASSERT_TRUE(single_blob_blocks.contains(at));

    Bytes blob_block(mb.begin() + at, mb.begin() + at + single_blob_blocks[at]);
    cipher::DecryptBlob(blob_block, h.key);
    EXPECT_EQ(Le32(blob_block, 3), length);
    EXPECT_EQ(Le16(blob_block, 7), Le16(record, kLeader + 8)) << "modification number";
    ASSERT_LE(9 + length, blob_block.size());
    const Bytes data(blob_block.begin() + 9, blob_block.begin() + 9 + length);
    EXPECT_TRUE(std::equal(record.begin(), record.begin() + kLeader, data.begin()))
        << "the leader repeats the start of the blob";
    // Both memos are plain text; a wrong key turns most bytes into control codes.
    const auto not_text = std::find_if(data.begin(), data.end(), [](uint8_t c) {
      return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c >= 0x7F;
    });
    EXPECT_EQ(not_text, data.end()) << "at byte " << (not_text - data.begin());
  }
}

}  // namespace
