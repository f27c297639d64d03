// Records put in order in bounded memory: whatever the number of runs they
// fill, they come out as a stable sort would give them, and the temporary
// files of the runs are gone afterwards.

#include "tools/pxtool/SortedRecords.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "tests/support/TestPaths.h"

namespace {

struct Entry {
  std::vector<uint8_t> record;
  size_t line;
  bool operator==(const Entry&) const = default;
};

// Records of 5 bytes ordered by their first two, so that many compare equal.
int ByFirstTwo(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return (a[0] * 256 + a[1]) - (b[0] * 256 + b[1]);
}

TEST(SortedRecordsTest, ComeOutAsAStableSortWhateverTheRuns) {
  struct Case {
    const char* what;
    size_t records;
    size_t run_bytes;
  };
  const Case kCases[] = {
      {"none", 0, 64},
      {"one run in memory", 10, 1024},
      {"exactly one full run", 12, 60},
      {"several runs in files", 1000, 64},
      {"a run per record", 50, 5},
  };
  testsupport::TempDir temp;
  const char* const before = getenv("TMPDIR");
  const std::string tmpdir_before = before != nullptr ? before : "";
  ASSERT_EQ(setenv("TMPDIR", temp.path().c_str(), 1), 0);
  struct Restore {
    std::string value;
    bool was_set;
    ~Restore() { was_set ? setenv("TMPDIR", value.c_str(), 1) : unsetenv("TMPDIR"); }
  } restore{tmpdir_before, before != nullptr};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(static_cast<unsigned>(c.records));
    std::vector<Entry> added;
    auto sorted_records = std::make_unique<pxtool::SortedRecords>(5, ByFirstTwo, c.run_bytes);
    pxtool::SortedRecords& sorted = *sorted_records;
    std::string why;
    for (size_t i = 0; i < c.records; ++i) {
      std::vector<uint8_t> record(5);
      for (uint8_t& b : record) b = static_cast<uint8_t>(random() % 4);
      added.push_back({record, i + 2});
      ASSERT_TRUE(sorted.Add(record, i + 2, &why)) << why;
    }
    ASSERT_TRUE(sorted.Finish(&why)) << why;
    EXPECT_EQ(sorted.size(), c.records);

    std::vector<Entry> got;
    std::span<const uint8_t> record;
    size_t line = 0;
    while (sorted.Next(&record, &line, &why)) got.push_back({{record.begin(), record.end()}, line});
    EXPECT_EQ(why, "");
    std::stable_sort(added.begin(), added.end(), [](const Entry& a, const Entry& b) {
      return ByFirstTwo(a.record, b.record) < 0;
    });
    EXPECT_EQ(got, added);
    // Only runs beyond the one in memory went to files.
    EXPECT_EQ(std::filesystem::is_empty(temp.path()), c.records * 5 <= c.run_bytes);
    sorted_records.reset();
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
  }
}

}  // namespace
