// A rollback journal as it may lie beside a table: damaged, or written by
// someone else. The decoder, then the roll back over a table's files in
// memory. Option byte first: bit 0 seals what follows anew (count and
// checksum), so that mutated bodies get past the seal to the entries and the
// checks of the files.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/commit/RollbackJournal.h"
#include "platform/paradox/commit/RollbackJournalFormat.h"
#include "tests/fuzz/FuzzAssert.h"
#include "tests/support/MemoryEnv.h"

namespace {

const std::string kDb = "/t/labels.db";
const std::string kJournal = kDb + "-journal";
// The table's files and two that are not the table's, with the contents
// the seeds (scripts/fuzz-smoke.sh) take for the files' old bytes.
const struct {
  const char* path;
  size_t size;
  uint8_t seed;
} kFiles[] = {{"/t/labels.db", 4096, 10}, {"/t/labels.px", 2048, 20}, {"/t/labels.val", 512, 30},
              {"/t/labels.mb", 600, 40},  {"/victim.txt", 600, 50}};

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
  return v;
}

void Reseal(std::vector<uint8_t>& journal) {
  if (journal.size() < 13) return;
  const size_t body = journal.size() - 13;
  const uint32_t count = journal[body + 5] | journal[body + 6] << 8 | journal[body + 7] << 16 |
                         uint32_t{journal[body + 8]} << 24;
  const auto seal = px::journal::EncodeSeal(std::span(journal).first(body), count);
  std::copy(seal.begin(), seal.end(), journal.begin() + static_cast<ptrdiff_t>(body));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<uint8_t> journal(data + 1, data + size);
  if (data[0] & 1) Reseal(journal);

  px::journal::Contents contents;
  const px::Status decoded = px::journal::Decode(journal, kJournal, &contents);
  if (decoded.ok()) {
    std::vector<uint8_t> again = px::journal::EncodeBody(contents);
    const auto seal =
        px::journal::EncodeSeal(again, static_cast<uint32_t>(contents.images.size()));
    again.insert(again.end(), seal.begin(), seal.end());
    FUZZ_ASSERT(again == journal, "a decoded journal encodes back to its bytes");
  } else {
    FUZZ_ASSERT(decoded.code() == px::StatusCode::kCorrupt, decoded.message());
    FUZZ_ASSERT(decoded.message().find(kJournal) != std::string::npos, decoded.message());
  }

  testsupport::MemoryEnv env;
  for (const auto& file : kFiles) env.SetFile(file.path, Pattern(file.size, file.seed));
  env.SetFile(kJournal, journal);
  const std::vector<std::string> table = {kFiles[0].path, kFiles[1].path, kFiles[2].path};
  const px::Status rolled_back = px::RollbackJournal::RollBack(env, kJournal, table);
  // Applied or not, no file but the table's is ever touched, and none is
  // removed but the journal.
  for (size_t i = 0; i < std::size(kFiles); ++i) {
    const auto now = env.FileBytes(kFiles[i].path);
    FUZZ_ASSERT(now.has_value(), kFiles[i].path);
    if (i >= 3 || !rolled_back.ok()) {
      FUZZ_ASSERT(*now == Pattern(kFiles[i].size, kFiles[i].seed), kFiles[i].path);
    }
  }
  if (rolled_back.ok()) {
    FUZZ_ASSERT(decoded.ok(), "a journal that does not decode was applied");
    FUZZ_ASSERT(!env.Exists(kJournal), "an applied journal stays");
    for (size_t i = 0; i < contents.files.size(); ++i) {
      const std::string path = "/t/" + contents.files[i].name;
      FUZZ_ASSERT(env.FileBytes(path)->size() == contents.files[i].size_before, path);
    }
  } else {
    FUZZ_ASSERT(env.FileBytes(kJournal) == journal, "a refused journal was changed");
  }
  return 0;
}
