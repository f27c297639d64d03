#include "platform/registry/WineRegistryBackend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/registry/SampleUserReg.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using reg::KeyHandle;
using reg::RegCode;
using reg::RootKey;
using reg::WineRegistryBackend;

constexpr const char* kKey = "Software\\Tandrel-Software\\PELORA";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class WineRegistryBackendTest : public testing::Test {
 protected:
  fs::path UserReg() const { return prefix_ / "user.reg"; }
  RegCode Open(const std::string& path, bool create) {
    return backend_.OpenKey(RootKey::kCurrentUser, path, create, &key_).code();
  }
  std::vector<std::string> DirectoryEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(prefix_)) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testsupport::TempDir temp_;
  fs::path prefix_ = temp_.path();
  WineRegistryBackend backend_{prefix_.string()};
  KeyHandle key_ = 0;
};

TEST_F(WineRegistryBackendTest, CreatingAKeyKeepsTheFileItsModeAndLeavesNoTemporary) {
  const std::string original(regtest::kSampleUserReg);
  WriteText(UserReg(), original);
  fs::permissions(UserReg(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  ASSERT_EQ(Open(kKey, true), RegCode::kOk);

  const std::string text = ReadText(UserReg());
  EXPECT_EQ(text.compare(0, original.size(), original), 0);
  EXPECT_NE(text.find("\n[Software\\\\Tandrel-Software\\\\PELORA] ", original.size()),
            std::string::npos);
  EXPECT_EQ(fs::status(UserReg()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"user.reg"});

  // The new key is there for the next program, empty.
  WineRegistryBackend again(prefix_.string());
  KeyHandle key;
  ASSERT_TRUE(again.OpenKey(RootKey::kCurrentUser, kKey, false, &key).ok());
  uint32_t type, size;
  EXPECT_EQ(again.QueryValue(key, "ProfileDir", &type, nullptr, &size).code(), RegCode::kNotFound);
}

TEST_F(WineRegistryBackendTest, OpeningAndReadingLeaveTheFileUntouched) {
  const std::string original(regtest::kSampleUserReg);
  WriteText(UserReg(), original);
  const auto modified = fs::last_write_time(UserReg());

  // An existing key (in another case than written), an implied parent, and
  // a missing key opened without create.
  EXPECT_EQ(Open("software\\wine\\fonts\\REPLACEMENTS", true), RegCode::kOk);
  EXPECT_EQ(Open("Software\\Wine", true), RegCode::kOk);
  EXPECT_EQ(Open(kKey, false), RegCode::kNotFound);
  ASSERT_EQ(Open("Software\\Wine\\Fonts\\Replacements", false), RegCode::kOk);
  uint32_t type, size = 0;
  ASSERT_TRUE(backend_.QueryValue(key_, "Pfad", &type, nullptr, &size).ok());

  EXPECT_EQ(ReadText(UserReg()), original);
  EXPECT_EQ(fs::last_write_time(UserReg()), modified);
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"user.reg"});
}

struct QueryCase {
  const char* name;
  std::optional<uint32_t> capacity;  // none: size query without a buffer
  RegCode code;
  uint32_t type;
  std::string data;  // for kMoreData and size queries only its size counts
};

TEST_F(WineRegistryBackendTest, QueriesFollowTheWindowsRules) {
  WriteText(UserReg(), std::string(regtest::kSampleUserReg));
  ASSERT_EQ(Open("Software\\Wine\\Fonts\\Replacements", false), RegCode::kOk);

  const std::string umlauts(
      "Gr\xC3\xB6\xC3\x9F"
      "e \xC3\xA4\xE2\x82\xAC",
      13);
  const QueryCase cases[] = {
      // Narrow text: UTF-8 with the terminating NUL, sized in bytes.
      {"Umlaute", std::nullopt, RegCode::kOk, reg::kRegSz, umlauts + '\0'},
      {"umlaute", 64, RegCode::kOk, reg::kRegSz, umlauts + '\0'},
      {"Umlaute", 14, RegCode::kOk, reg::kRegSz, umlauts + '\0'},
      {"Umlaute", 13, RegCode::kMoreData, reg::kRegSz, umlauts + '\0'},
      {"Mehrfach", 64, RegCode::kOk, reg::kRegMultiSz, std::string("eins\0zwei\0\0", 11)},
      {"Erweitert", 64, RegCode::kOk, reg::kRegExpandSz,
       std::string("%USERPROFILE%\\Etiketten\0", 24)},
      {"Zahl", 4, RegCode::kOk, reg::kRegDword, std::string("\x0a\0\0\0", 4)},
      {"Leer", std::nullopt, RegCode::kOk, reg::kRegDword, ""},
      {"Text2", 64, RegCode::kOk, reg::kRegExpandSz, std::string("%TEMP%\0", 7)},
      {"Fehlt", std::nullopt, RegCode::kNotFound, 0, ""},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t type = 0;
    std::string buffer(c.capacity.value_or(0), '\x7f');
    uint32_t size = c.capacity.value_or(0);
    const reg::RegResult result = backend_.QueryValue(
        key_, c.name, &type, c.capacity ? reinterpret_cast<uint8_t*>(buffer.data()) : nullptr,
        &size);
    ASSERT_EQ(result.code(), c.code) << result.message();
    if (c.code == RegCode::kNotFound) continue;
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.data.size());
    if (c.capacity && c.code == RegCode::kOk) {
      EXPECT_EQ(buffer.substr(0, size), c.data);
    }
  }
}

TEST_F(WineRegistryBackendTest, ClosedOrUnknownHandlesAreRefused) {
  WriteText(UserReg(), std::string(regtest::kSampleUserReg));
  ASSERT_EQ(Open("Control Panel\\Desktop", false), RegCode::kOk);
  uint32_t type, size;
  ASSERT_TRUE(backend_.QueryValue(key_, "WheelScrollLines", &type, nullptr, &size).ok());
  backend_.CloseKey(key_);
  EXPECT_EQ(backend_.QueryValue(key_, "WheelScrollLines", &type, nullptr, &size).code(),
            RegCode::kInvalidHandle);
  EXPECT_EQ(backend_.QueryValue(12345, "WheelScrollLines", &type, nullptr, &size).code(),
            RegCode::kInvalidHandle);
}

TEST_F(WineRegistryBackendTest, AReadOnlyFileDeniesFullAccessEvenToRoot) {
  const std::string original(regtest::kSampleUserReg);
  WriteText(UserReg(), original);
  fs::permissions(UserReg(),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  const reg::RegResult result =
      backend_.OpenKey(RootKey::kCurrentUser, "Control Panel\\Desktop", false, &key_);
  EXPECT_EQ(result.code(), RegCode::kAccessDenied);
  EXPECT_NE(result.message().find("schreibgeschützt"), std::string::npos) << result.message();
  EXPECT_EQ(Open(kKey, true), RegCode::kAccessDenied);
  EXPECT_EQ(ReadText(UserReg()), original);
}

TEST_F(WineRegistryBackendTest, NoPrefixDirectoryMeansNoKey) {
  for (const fs::path& prefix : {prefix_ / "missing", prefix_ / "a-file"}) {
    WriteText(prefix_ / "a-file", "");
    WineRegistryBackend backend(prefix.string());
    KeyHandle key;
    EXPECT_EQ(backend.OpenKey(RootKey::kCurrentUser, kKey, true, &key).code(), RegCode::kNotFound)
        << prefix;
    EXPECT_FALSE(fs::exists(prefix / "user.reg"));
  }
  WineRegistryBackend unset("");
  KeyHandle key;
  EXPECT_FALSE(unset.OpenKey(RootKey::kCurrentUser, kKey, true, &key).ok());
}

TEST_F(WineRegistryBackendTest, AMissingFileIsStartedWithWinesHeader) {
  struct Case {
    const char* system_reg;  // null: the prefix has none
    const char* expected_start;
  };
  const Case cases[] = {
      {nullptr,
       "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n["},
      {"WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n[A] 1\n",
       "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
       "#arch=win32\n\n["},
  };
  for (const Case& c : cases) {
    testsupport::TempDir prefix;
    if (c.system_reg) WriteText(prefix / "system.reg", c.system_reg);
    WineRegistryBackend backend(prefix.path().string());
    KeyHandle key;
    // Opening without create, or the root, writes nothing.
    EXPECT_EQ(backend.OpenKey(RootKey::kCurrentUser, kKey, false, &key).code(), RegCode::kNotFound);
    EXPECT_TRUE(backend.OpenKey(RootKey::kCurrentUser, "", true, &key).ok());
    EXPECT_FALSE(fs::exists(prefix / "user.reg"));

    ASSERT_TRUE(backend.OpenKey(RootKey::kCurrentUser, kKey, true, &key).ok());
    const std::string text = ReadText(prefix / "user.reg");
    EXPECT_EQ(text.rfind(c.expected_start, 0), 0u) << text;
    reg::WineRegFile file;
    ASSERT_TRUE(reg::WineRegFile::Parse(text, "user.reg", &file).ok());
    EXPECT_TRUE(file.HasKey(kKey));
  }
}

TEST_F(WineRegistryBackendTest, ADamagedFileIsReportedAndLeftAlone) {
  const std::string damaged = "WINE REGISTRY Version 2\n[Software\\\\A] 1\n\"x\"=hex:zz\n";
  WriteText(UserReg(), damaged);
  const reg::RegResult result = backend_.OpenKey(RootKey::kCurrentUser, kKey, true, &key_);
  EXPECT_EQ(result.code(), RegCode::kDamaged);
  EXPECT_NE(result.message().find(UserReg().string()), std::string::npos) << result.message();
  EXPECT_EQ(ReadText(UserReg()), damaged);
}

TEST_F(WineRegistryBackendTest, RefusesKeyPathsWindowsCannotHold) {
  WriteText(UserReg(), std::string(regtest::kSampleUserReg));
  for (const std::string& path :
       {std::string("Software\\\\A"), std::string("Software\\"), std::string("\\Software"),
        "Software\\" + std::string(256, 'x')}) {
    EXPECT_EQ(Open(path, true), RegCode::kInvalidArgument) << path;
  }
  EXPECT_EQ(ReadText(UserReg()), std::string(regtest::kSampleUserReg));
  EXPECT_EQ(Open("Software\\" + std::string(255, 'x'), true), RegCode::kOk);
}

TEST_F(WineRegistryBackendTest, ALinkedFileStaysLinked) {
  // Some users keep user.reg elsewhere and link it into the prefix.
  testsupport::TempDir elsewhere;
  const std::string original(regtest::kSampleUserReg);
  WriteText(elsewhere / "user.reg", original);
  fs::create_symlink(elsewhere / "user.reg", UserReg());

  ASSERT_EQ(Open(kKey, true), RegCode::kOk);
  EXPECT_TRUE(fs::is_symlink(UserReg()));
  EXPECT_GT(ReadText(elsewhere / "user.reg").size(), original.size());
}

TEST(WineRegistryBackendPrefixTest, ComesFromWinePrefixElseHome) {
  struct Case {
    const char* wineprefix;  // null: unset
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/srv/pfx", "/home/anna", "/srv/pfx"},
      {"", "/home/anna", "/home/anna/.wine"},
      {nullptr, "/home/anna", "/home/anna/.wine"},
  };
  for (const Case& c : cases) {
    if (c.wineprefix) {
      setenv("WINEPREFIX", c.wineprefix, 1);
    } else {
      unsetenv("WINEPREFIX");
    }
    setenv("HOME", c.home, 1);
    EXPECT_EQ(WineRegistryBackend::DefaultPrefixDir(), c.expected);
    EXPECT_EQ(WineRegistryBackend().UserRegPath(), std::string(c.expected) + "/user.reg");
  }
}

}  // namespace
