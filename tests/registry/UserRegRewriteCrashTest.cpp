// Adding a key rewrites user.reg, which Wine, the label application and the
// user all depend on. Like a post to a table, the rewrite must leave the old
// file or the new one whatever happens at any of its file operations: a
// crash (what was not synced is lost, or any part of it reached the disk, in
// any order) or a failed write. Never a mixture, never no file.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/RegularFile.h"
#include "platform/registry/ReplaceFileAtomically.h"
#include "tests/registry/SampleUserReg.h"
#include "tests/support/FaultInjectingEnv.h"
#include "tests/support/MemoryEnv.h"

namespace {

using testsupport::FaultInjectingEnv;
using testsupport::MemoryEnv;

const std::string kDir = "/prefix";
const std::string kUserReg = kDir + "/user.reg";
const std::string kSection = "\n[Software\\\\Tandrel-Software\\\\PELORA] 1700000000\n";

struct RewriteCase {
  const char* name;
  std::optional<std::string> old_text;  // none: the prefix has no user.reg yet
};

void PrintTo(const RewriteCase& c, std::ostream* os) {
  *os << c.name;
}

std::optional<std::string> TextOf(const MemoryEnv& memory, const std::string& path) {
  const auto bytes = memory.FileBytes(path);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

class UserRegRewriteCrashTest : public testing::TestWithParam<RewriteCase> {
 protected:
  std::optional<std::string> OldText() const { return GetParam().old_text; }
  std::string NewText() const { return OldText().value_or("") + kSection; }

  // A prefix as the test starts it: user.reg (if any) durable, and a file
  // beside it so that the folder exists without it.
  void Prepare(MemoryEnv& memory) const {
    memory.SetFile(kDir + "/system.reg", {'x'});
    if (const std::optional<std::string> old_text = OldText()) {
      memory.SetFile(kUserReg, std::vector<uint8_t>(old_text->begin(), old_text->end()));
    }
  }

  // Reads the file as the back end does and adds the section.
  static px::StatusOr<reg::Replacement> Rewrite(px::Env& env) {
    std::unique_ptr<px::File> file;
    reg::FileIdentity identity;
    PX_RETURN_IF_ERROR(reg::OpenRegularFile(env, kUserReg, &file, &identity));
    return reg::ReplaceFileAtomically(env, kUserReg, identity, file.get(), kSection);
  }

  void ExpectOldOrNew(const MemoryEnv& memory, const std::string& when) const {
    const std::optional<std::string> text = TextOf(memory, kUserReg);
    EXPECT_TRUE(text == OldText() || text == NewText())
        << when << ": " << text.value_or("(keine Datei)");
  }

  // Temporary files the rewrite left beside user.reg.
  static std::vector<std::string> Leftovers(MemoryEnv& memory) {
    std::vector<std::string> left;
    const px::StatusOr<std::vector<std::string>> names = memory.ListDir(kDir);
    for (const std::string& name : names.value()) {
      if (name != "user.reg" && name != "system.reg") left.push_back(name);
    }
    return left;
  }
};

TEST_P(UserRegRewriteCrashTest, ACrashAtAnyOperationLeavesTheOldOrTheNewFile) {
  std::vector<std::optional<uint32_t>> seeds{std::nullopt};
  seeds.insert(seeds.end(), std::begin(FaultInjectingEnv::kSeeds),
               std::end(FaultInjectingEnv::kSeeds));
  for (const std::optional<uint32_t> seed : seeds) {
    int crash_points = 0;
    for (int n = 1;; ++n) {
      MemoryEnv memory;
      Prepare(memory);
      FaultInjectingEnv faulty(memory);
      if (seed) faulty.KeepRandomUnsyncedWrites(*seed);
      faulty.CrashAt(n);
      const px::StatusOr<reg::Replacement> result = Rewrite(faulty);
      const bool crashed = faulty.crashed();
      faulty.Restart();
      const std::string when =
          "crash at operation " + std::to_string(n) + ", seed " + std::to_string(seed.value_or(0));
      if (!crashed) {
        // Every operation of the rewrite has had its crash: this run is the whole rewrite.
        ASSERT_TRUE(result.ok()) << result.status().message();
        EXPECT_EQ(result.value(), reg::Replacement::kDone);
        EXPECT_EQ(TextOf(memory, kUserReg), NewText());
        EXPECT_TRUE(Leftovers(memory).empty());
        break;
      }
      ++crash_points;
      EXPECT_FALSE(result.ok()) << when;
      ExpectOldOrNew(memory, when);
    }
    // Create, permissions (for an existing file), copy, append, sync, rename, directory sync.
    EXPECT_GE(crash_points, OldText() ? 7 : 5);
  }
}

TEST_P(UserRegRewriteCrashTest, AFailedOperationLeavesTheOldFileAndNoTemporary) {
  for (int n = 1;; ++n) {
    MemoryEnv memory;
    Prepare(memory);
    FaultInjectingEnv faulty(memory);
    faulty.FailAt(n, px::StatusCode::kDiskFull);
    const px::StatusOr<reg::Replacement> result = Rewrite(faulty);
    if (result.ok()) {
      EXPECT_EQ(TextOf(memory, kUserReg), NewText());
      EXPECT_GT(n, 5) << "the rewrite has more operations than that";
      break;
    }
    const std::string when = "failure at operation " + std::to_string(n);
    EXPECT_EQ(result.status().code(), px::StatusCode::kDiskFull) << when;
    EXPECT_TRUE(Leftovers(memory).empty()) << when;
    // Only the directory's sync comes after the rename: a failure there
    // leaves the new text, and the caller hears of it all the same.
    ExpectOldOrNew(memory, when);
  }
}

const RewriteCase kCases[] = {
    {"AnExistingFileGetsAKey", std::string(regtest::kSampleUserReg)},
    // Large enough to be copied in several blocks.
    {"ALargeFileGetsAKey", std::string(regtest::kSampleUserReg) + std::string(200000, ';') + "\n"},
    {"TheFirstFileOfAPrefix", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, UserRegRewriteCrashTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
