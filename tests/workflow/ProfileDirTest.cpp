#include "workflow/ProfileDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/registry/WineRegFile.h"
#include "platform/registry/posix/WineRegistryBackend.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kKey = "Software\\Tandrel-Software\\PELORA";
constexpr const char* kOtherKeys =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
    "\n#arch=win64\n"
    "\n[Control Panel\\\\Desktop] 1700000000\n"
    "#time=1da1747c66d0000\n"
    "\"WheelScrollLines\"=\"3\"\n";
constexpr const char* kKeySection =
    "\n[Software\\\\Tandrel-Software\\\\PELORA] 1700000000\n"
    "#time=1da1747c66d0000\n";
// What CheckProfileDir must leave alone when it cannot read the value.
constexpr const char* kBefore = "vorher";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A directory whose path is exactly ten bytes ("/tmp/" and five letters), so
// that the same directory can be named with ten and with eleven bytes.
class TenByteDir {
 public:
  TenByteDir() {
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 1000 && path_.empty(); ++attempt) {
      std::string candidate = "/tmp/";
      for (int i = 0; i < 5; ++i) candidate += static_cast<char>('a' + random() % 26);
      if (::mkdir(candidate.c_str(), 0700) == 0) path_ = candidate;
    }
  }
  ~TenByteDir() {
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Answers the size query from user.reg and fails the fetch, as a value
// changed or removed between the two queries would.
class FailingSecondQuery : public reg::WineRegistryBackend {
 public:
  FailingSecondQuery() : WineRegistryBackend(*px::Env::Default()) {}
  px::Status QueryValue(reg::KeyHandle key, const std::string& name, uint32_t* type, uint8_t* data,
                        uint32_t* size) override {
    if (data != nullptr) return px::Status(px::StatusCode::kIoError, "gestört");
    return WineRegistryBackend::QueryValue(key, name, type, data, size);
  }
};

enum class Setup {
  kNoPrefix,         // WINEPREFIX names no directory
  kNoUserReg,        // the prefix exists, user.reg does not yet
  kNoKey,            // user.reg without our key
  kKey,              // our key with `value_line` in it
  kReadOnly,         // as kKey, user.reg mode 0444
  kDamaged,          // as kKey, plus a line Wine never writes
  kSecondQueryFails  // as kKey, the fetch of the data fails
};

struct Case {
  const char* label;
  Setup setup;
  const char* value_line;  // {short}: the ten-byte directory; {tmp}: a folder of fixtures
  TProfileDirStatus status;
  const char* profile_dir;  // same placeholders
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.label;
}

const Case kCases[] = {
    {"KeyMissing", Setup::kNoKey, "", psNotConfigured, ""},
    {"NoUserRegYet", Setup::kNoUserReg, "", psNotConfigured, ""},
    {"ValueMissing", Setup::kKey, "\"Other\"=\"{tmp}/Profil\"", psNotConfigured, ""},
    {"EmptyText", Setup::kKey, "\"ProfileDir\"=\"\"", psNotConfigured, ""},
    {"ZeroLengthData", Setup::kKey, "\"ProfileDir\"=hex(1):", psNotConfigured, ""},
    {"DwordWithData", Setup::kKey, "\"ProfileDir\"=dword:0000000a", psNotConfigured, kBefore},
    {"DwordWithoutData", Setup::kKey, "\"ProfileDir\"=hex(4):", psNotConfigured, ""},
    {"SecondQueryFails", Setup::kSecondQueryFails, "\"ProfileDir\"=\"{tmp}/Profil\"",
     psNotConfigured, kBefore},
    {"TenBytesNamingADirectory", Setup::kKey, "\"ProfileDir\"=\"{short}\"", psNotConfigured,
     "{short}"},
    {"ElevenBytesNamingTheSame", Setup::kKey, "\"ProfileDir\"=\"{short}/\"", psValid, "{short}/"},
    {"LongNamingADirectory", Setup::kKey, "\"profiledir\"=\"{tmp}/Profil\"", psValid,
     "{tmp}/Profil"},
    {"LongNamingAFile", Setup::kKey, "\"ProfileDir\"=\"{tmp}/Datei.txt\"", psNotConfigured,
     "{tmp}/Datei.txt"},
    {"LongNamingNothing", Setup::kKey, "\"ProfileDir\"=\"{tmp}/fehlt\"", psNotConfigured,
     "{tmp}/fehlt"},
    {"NotTrimmed", Setup::kKey, "\"ProfileDir\"=\"{tmp}/Profil \"", psNotConfigured,
     "{tmp}/Profil "},
    {"ExpandSzUsedLiterally", Setup::kKey, "\"ProfileDir\"=str(2):\"{tmp}/%USERPROFILE%\"", psValid,
     "{tmp}/%USERPROFILE%"},
    {"NonAsciiAsUtf8", Setup::kKey, "\"ProfileDir\"=\"{tmp}/Gr\\xf6\\x00dfe\"", psValid,
     "{tmp}/Gr\xC3\xB6\xC3\x9F"
     "e"},
    // Cut at the NUL before the length is tested: ten bytes are too few even
    // though the whole text is longer and its start names a directory.
    {"NulCutsToTenBytes", Setup::kKey, "\"ProfileDir\"=\"{short}\\0/Profil\"", psNotConfigured,
     "{short}"},
    {"NulCutsToElevenBytes", Setup::kKey, "\"ProfileDir\"=\"{short}/\\0junk\"", psValid,
     "{short}/"},
    {"ReadOnlyUserReg", Setup::kReadOnly, "\"ProfileDir\"=\"{tmp}/Profil\"", psRegistryError,
     kBefore},
    {"NoPrefixDirectory", Setup::kNoPrefix, "", psRegistryError, kBefore},
    {"DamagedUserReg", Setup::kDamaged, "\"ProfileDir\"=\"{tmp}/Profil\"", psRegistryError,
     kBefore},
};

class CheckProfileDirTest : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ASSERT_EQ(short_dir_.path().size(), 10u);
    fs::create_directory(fixtures_ / "Profil");
    fs::create_directory(fixtures_ / "%USERPROFILE%");
    fs::create_directory(fixtures_ /
                         "Gr\xC3\xB6\xC3\x9F"
                         "e");
    std::ofstream(fixtures_ / "Datei.txt") << "kein Verzeichnis";
    // Were the text expanded, it would name this, which does not exist.
    setenv("USERPROFILE", "/nirgends", 1);
    ProfileDir = kBefore;
  }
  void TearDown() override { SetRegistryBackendFactory(nullptr); }

  std::string Fill(const std::string& text) const {
    return Replace(Replace(text, "{short}", short_dir_.path()), "{tmp}", fixtures_.path().string());
  }

  TenByteDir short_dir_;
  testsupport::TempDir fixtures_;
  testsupport::TempDir prefix_;
};

TEST_P(CheckProfileDirTest, GivesTheStatusAndTextOfTheValue) {
  const Case& c = GetParam();
  const fs::path user_reg = prefix_ / "user.reg";
  setenv("WINEPREFIX", (c.setup == Setup::kNoPrefix ? prefix_ / "fehlt" : prefix_.path()).c_str(),
         1);
  std::string original;
  if (c.setup != Setup::kNoPrefix && c.setup != Setup::kNoUserReg) {
    original = kOtherKeys;
    if (c.setup != Setup::kNoKey) original += kKeySection + Fill(c.value_line) + "\n";
    if (c.setup == Setup::kDamaged) original += "ProfileDir=C:\\\n";
    std::ofstream(user_reg, std::ios::binary) << original;
  }
  if (c.setup == Setup::kReadOnly) {
    fs::permissions(user_reg,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  if (c.setup == Setup::kSecondQueryFails) {
    SetRegistryBackendFactory([] { return std::make_unique<FailingSecondQuery>(); });
  }

  EXPECT_EQ(CheckProfileDir(), c.status);
  EXPECT_EQ(ProfileDir, Fill(c.profile_dir));

  // The file keeps every byte it had; only a missing key is added to it.
  const std::string after = ReadText(user_reg);
  if (c.setup == Setup::kNoKey || c.setup == Setup::kNoUserReg) {
    ASSERT_EQ(after.compare(0, original.size(), original), 0) << after;
    reg::WineRegFile file;
    ASSERT_TRUE(reg::WineRegFile::Parse(after, user_reg.string(), &file).ok()) << after;
    EXPECT_TRUE(file.HasKey(kKey));
    EXPECT_EQ(file.FindValue(kKey, "ProfileDir"), nullptr);
  } else {
    EXPECT_EQ(after, original);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckProfileDirTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
