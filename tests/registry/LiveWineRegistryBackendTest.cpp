#include "platform/registry/posix/LiveWineRegistryBackend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/registry/posix/WineProgram.h"
#include "tests/support/FakeClockEnv.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using px::StatusCode;
using reg::KeyHandle;
using reg::RootKey;

constexpr const char* kKey = "Software\\Tandrel-Software\\PELORA";
// Backslashes are escaped twice, for C++ and for the registry file: the file holds C:\\Profil\\,
// and the value read back is C:\Profil\.
constexpr const char* kWithKey =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
    "\n"
    "[Software\\\\Tandrel-Software\\\\PELORA] 1700000000\n"
    "\"ProfileDir\"=\"C:\\\\Profil\\\\\"\n";
constexpr const char* kWithoutKey =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
    "\n"
    "[Software\\\\Wine] 1700000000\n";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A server started by another Wine than ours: every `wine` call fails, as
// Wine's client does when the server speaks another protocol version.
class ForeignWineServerTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(bin_);
    const fs::path wine = bin_ / "wine";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is made executable and run.
    std::ofstream(wine) << "#!/bin/sh\necho \"$@\" >> '" << (temp_ / "calls").string()
                        << "'\necho 'wine client error:0: version mismatch' >&2\nexit 1\n";
    fs::permissions(wine, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    previous_path_ = path != nullptr ? path : "";
    // The fake's directory comes first, so it wins over an installed Wine; the rest of PATH stays,
    // as the script itself needs a shell.
    setenv("PATH", (bin_.string() + ":" + previous_path_).c_str(), 1);
    fs::create_directories(prefix_);
  }
  void TearDown() override { setenv("PATH", previous_path_.c_str(), 1); }

  // Must stay declared before bin_ and prefix_, whose initialisers use it.
  testsupport::TempDir temp_;
  fs::path bin_ = temp_ / "bin";
  fs::path prefix_ = temp_ / "prefix";
  std::string previous_path_;
};

TEST_F(ForeignWineServerTest, TheSavedRegistryIsReadAndNeverWritten) {
  struct Case {
    const char* what;
    const char* user_reg;  // nullptr: none
    StatusCode code;
  } cases[] = {
      {"key saved", kWithKey, px::StatusCode::kOk},
      {"key not saved", kWithoutKey, px::StatusCode::kFileNotFound},
      {"nothing saved yet", nullptr, px::StatusCode::kFileNotFound},
  };
  for (const Case& c : cases) {
    const fs::path user_reg = prefix_ / "user.reg";
    fs::remove(user_reg);
    fs::remove(temp_ / "calls");
    if (c.user_reg != nullptr) std::ofstream(user_reg, std::ios::binary) << c.user_reg;

    reg::LiveWineRegistryBackend backend(*px::Env::Default(), prefix_.string());
    KeyHandle key = 0;
    EXPECT_EQ(backend.OpenKey(RootKey::kCurrentUser, kKey, true, &key).code(), c.code) << c.what;
    if (c.code == px::StatusCode::kOk) {
      char data[32] = {};
      uint32_t type = 0, size = sizeof data;
      ASSERT_TRUE(
          backend.QueryValue(key, "ProfileDir", &type, reinterpret_cast<uint8_t*>(data), &size)
              .ok());
      EXPECT_STREQ(data, "C:\\Profil\\") << c.what;
      backend.CloseKey(key);
    }
    // Wine was asked, and its silence changed nothing in the prefix.
    EXPECT_NE(ReadText(temp_ / "calls").find("reg export"), std::string::npos) << c.what;
    if (c.user_reg != nullptr) {
      EXPECT_EQ(ReadText(user_reg), c.user_reg) << c.what;
    } else {
      EXPECT_FALSE(fs::exists(user_reg)) << c.what;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(prefix_), fs::directory_iterator()),
              c.user_reg != nullptr ? 1 : 0)
        << c.what;
  }
}

// A Wine that never answers (a server stuck on another desktop, say) must not
// keep the window from appearing: after a minute, which the test's clock lets
// pass at once, it is killed and counts as not started.
TEST_F(ForeignWineServerTest, AWineThatNeverEndsIsKilledAfterAMinute) {
  std::ofstream(bin_ / "wine") << "#!/bin/sh\nexec sleep 600\n";
  testsupport::FakeClockEnv env(*px::Env::Default());
  // The call waits for the killed program, so returning at all means it is gone.
  EXPECT_EQ(reg::RunWineProgram(env, prefix_.string(), {"reg", "export", kKey}), -1);
  EXPECT_GE(env.clock().Elapsed(), std::chrono::seconds(60));
  EXPECT_LT(env.clock().Elapsed(), std::chrono::seconds(61));
}

}  // namespace
