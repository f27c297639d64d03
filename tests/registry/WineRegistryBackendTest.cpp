/*
 * Runs the Wine back end on real files, with a temporary folder as the prefix. A test usually
 * writes user.reg, opens or creates a key, and then compares the file's bytes, mode, links and
 * neighbours with what they were. The file is read when OpenKey is called, not when the back end
 * is built, so the fixture can hold a ready back end while each test still chooses the file. Three
 * tests leave the fixture: one for the environment variables, one for two writers at once and one
 * for a registry held in memory.
 */
#include "platform/registry/posix/WineRegistryBackend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/registry/TRegistry.h"
#include "tests/registry/SampleUserReg.h"
#include "tests/support/FakeClockEnv.h"
#include "tests/support/MemoryEnv.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using px::StatusCode;
using reg::KeyHandle;
using reg::RootKey;
using reg::WineRegistryBackend;

// The sample file lacks this key: opening it without create fails, and with create it makes the
// back end rewrite the file.
constexpr const char* kKey = "Software\\Tandrel-Software\\PELORA";

// A file that is missing or can't be opened reads as empty text, without an error of its own.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces what the file held. The stream is a temporary, so the file is written and closed before
// the function returns.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class WineRegistryBackendTest : public testing::Test {
 protected:
  fs::path UserReg() const { return prefix_ / "user.reg"; }
  // A handle that is opened goes to key_ and takes the place of the one before, which is not
  // closed. Queries through key_ therefore use the latest key that was opened.
  StatusCode Open(const std::string& path, bool create) {
    return backend_.OpenKey(RootKey::kCurrentUser, path, create, &key_).code();
  }
  std::vector<std::string> DirectoryEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(prefix_)) {
      names.push_back(entry.path().filename());
    }
    // A directory lists its entries in no particular order, so they are sorted before being
    // compared.
    std::sort(names.begin(), names.end());
    return names;
  }

  // The order of these members matters: each is initialised from the one before, so backend_ must
  // come after prefix_ and prefix_ after temp_. The folder is also removed last, once the back end
  // is gone.
  testsupport::TempDir temp_;
  fs::path prefix_ = temp_.path();
  WineRegistryBackend backend_{*px::Env::Default(), prefix_.string()};
  KeyHandle key_ = 0;
};

TEST_F(WineRegistryBackendTest, CreatingAKeyKeepsTheFileItsModeAndLeavesNoTemporary) {
  const std::string original(regtest::kSampleUserReg);
  WriteText(UserReg(), original);
  // Mode 0640 is set explicitly because the rewrite puts a new file in place of the old one. The
  // mode has to be carried over, or the group could lose or others gain access.
  fs::permissions(UserReg(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  ASSERT_EQ(Open(kKey, true), px::StatusCode::kOk);

  const std::string text = ReadText(UserReg());
  EXPECT_EQ(text.compare(0, original.size(), original), 0);
  // The search starts behind the old text, so the section counts only if it was appended.
  EXPECT_NE(text.find("\n[Software\\\\Tandrel-Software\\\\PELORA] ", original.size()),
            std::string::npos);
  EXPECT_EQ(fs::status(UserReg()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The name list would also show a temporary or lock file left in the prefix.
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"user.reg"});

  // The new key is there for the next program, empty.
  WineRegistryBackend again(*px::Env::Default(), prefix_.string());
  KeyHandle key;
  ASSERT_TRUE(again.OpenKey(RootKey::kCurrentUser, kKey, false, &key).ok());
  uint32_t type, size;
  // Opening succeeded, so "not found" here speaks of the value: the key exists and has no
  // ProfileDir.
  EXPECT_EQ(again.QueryValue(key, "ProfileDir", &type, nullptr, &size).code(),
            px::StatusCode::kFileNotFound);
}

TEST_F(WineRegistryBackendTest, OpeningAndReadingLeaveTheFileUntouched) {
  const std::string original(regtest::kSampleUserReg);
  WriteText(UserReg(), original);
  // Equal bytes would not reveal a rewrite with the same content, but a changed time would.
  const auto modified = fs::last_write_time(UserReg());

  // An existing key (in another case than written), an implied parent, and
  // a missing key opened without create.
  EXPECT_EQ(Open("software\\wine\\fonts\\REPLACEMENTS", true), px::StatusCode::kOk);
  EXPECT_EQ(Open("Software\\Wine", true), px::StatusCode::kOk);
  EXPECT_EQ(Open(kKey, false), px::StatusCode::kFileNotFound);
  ASSERT_EQ(Open("Software\\Wine\\Fonts\\Replacements", false), px::StatusCode::kOk);
  uint32_t type, size = 0;
  ASSERT_TRUE(backend_.QueryValue(key_, "Pfad", &type, nullptr, &size).ok());

  EXPECT_EQ(ReadText(UserReg()), original);
  EXPECT_EQ(fs::last_write_time(UserReg()), modified);
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"user.reg"});
}

struct QueryCase {
  const char* name;
  // Also the size of the buffer that the test allocates and the size it passes in.
  std::optional<uint32_t> capacity;  // none: size query without a buffer
  StatusCode code;
  uint32_t type;
  std::string data;  // for a buffer too small and size queries only its size counts
};

TEST_F(WineRegistryBackendTest, QueriesFollowTheWindowsRules) {
  WriteText(UserReg(), std::string(regtest::kSampleUserReg));
  ASSERT_EQ(Open("Software\\Wine\\Fonts\\Replacements", false), px::StatusCode::kOk);

  // The text takes 13 bytes: three two-byte letters, one three-byte euro sign and four plain
  // characters. The literal is split because the 'e' would otherwise be read as part of the hex
  // escape before it.
  const std::string umlauts(
      "Gr\xC3\xB6\xC3\x9F"
      "e \xC3\xA4\xE2\x82\xAC",
      13);
  // With its NUL the text needs 14 bytes, so a buffer of 14 is filled and one of 13 is refused
  // while the size still reports 14. "Mehrfach" has a NUL after each string and one more for the
  // list, 11 bytes in all. "Zahl" is 10 in little-endian order, and "Leer" shows that a DWORD may
  // hold no bytes at all.
  const QueryCase cases[] = {
      // Narrow text: UTF-8 with the terminating NUL, sized in bytes.
      {"Umlaute", std::nullopt, px::StatusCode::kOk, reg::kRegSz, umlauts + '\0'},
      {"umlaute", 64, px::StatusCode::kOk, reg::kRegSz, umlauts + '\0'},
      {"Umlaute", 14, px::StatusCode::kOk, reg::kRegSz, umlauts + '\0'},
      {"Umlaute", 13, px::StatusCode::kInvalidValue, reg::kRegSz, umlauts + '\0'},
      {"Mehrfach", 64, px::StatusCode::kOk, reg::kRegMultiSz, std::string("eins\0zwei\0\0", 11)},
      {"Erweitert", 64, px::StatusCode::kOk, reg::kRegExpandSz,
       std::string("%USERPROFILE%\\Etiketten\0", 24)},
      {"Zahl", 4, px::StatusCode::kOk, reg::kRegDword, std::string("\x0a\0\0\0", 4)},
      {"Leer", std::nullopt, px::StatusCode::kOk, reg::kRegDword, ""},
      {"Text2", 64, px::StatusCode::kOk, reg::kRegExpandSz, std::string("%TEMP%\0", 7)},
      {"Fehlt", std::nullopt, px::StatusCode::kFileNotFound, 0, ""},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t type = 0;
    // The filler is neither text nor NUL, so bytes the back end failed to write stand out.
    std::string buffer(c.capacity.value_or(0), '\x7f');
    uint32_t size = c.capacity.value_or(0);
    const px::Status result = backend_.QueryValue(
        key_, c.name, &type, c.capacity ? reinterpret_cast<uint8_t*>(buffer.data()) : nullptr,
        &size);
    ASSERT_EQ(result.code(), c.code) << result.message();
    // For a missing value nothing is promised about type and size, so they are not compared.
    if (c.code == px::StatusCode::kFileNotFound) continue;
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.data.size());
    // After a size query or a refusal the buffer's content does not count, just the size checked
    // above.
    if (c.capacity && c.code == px::StatusCode::kOk) {
      EXPECT_EQ(buffer.substr(0, size), c.data);
    }
  }
}

TEST_F(WineRegistryBackendTest, ClosedOrUnknownHandlesAreRefused) {
  WriteText(UserReg(), std::string(regtest::kSampleUserReg));
  ASSERT_EQ(Open("Control Panel\\Desktop", false), px::StatusCode::kOk);
  uint32_t type, size;
  ASSERT_TRUE(backend_.QueryValue(key_, "WheelScrollLines", &type, nullptr, &size).ok());
  backend_.CloseKey(key_);
  // The number was valid a moment ago, so closing must make the back end forget it and not merely
  // free something.
  EXPECT_EQ(backend_.QueryValue(key_, "WheelScrollLines", &type, nullptr, &size).code(),
            px::StatusCode::kInvalidValue);
  EXPECT_EQ(backend_.QueryValue(12345, "WheelScrollLines", &type, nullptr, &size).code(),
            px::StatusCode::kInvalidValue);
}

TEST_F(WineRegistryBackendTest, AReadOnlyFileDeniesFullAccessEvenToRoot) {
  const std::string original(regtest::kSampleUserReg);
  WriteText(UserReg(), original);
  // Nobody has write permission now. Root could write all the same, so when the test runs as root
  // the refusal has to come from the mode bits and not from a failed open.
  fs::permissions(UserReg(),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  // The key exists and nothing would be written, yet opening is refused: a key is opened for
  // reading and writing together, as on Windows.
  const px::Status result =
      backend_.OpenKey(RootKey::kCurrentUser, "Control Panel\\Desktop", false, &key_);
  EXPECT_EQ(result.code(), px::StatusCode::kReadOnly);
  EXPECT_NE(result.message().find("schreibgeschützt"), std::string::npos) << result.message();
  EXPECT_EQ(Open(kKey, true), px::StatusCode::kReadOnly);
  EXPECT_EQ(ReadText(UserReg()), original);
}

TEST_F(WineRegistryBackendTest, NoPrefixDirectoryMeansNoKey) {
  // One prefix does not exist and the other is a file where a folder should be. Both count as "not
  // found", even with create, and the back end must not make the folder itself.
  for (const fs::path& prefix : {prefix_ / "missing", prefix_ / "a-file"}) {
    WriteText(prefix_ / "a-file", "");
    WineRegistryBackend backend(*px::Env::Default(), prefix.string());
    KeyHandle key;
    EXPECT_EQ(backend.OpenKey(RootKey::kCurrentUser, kKey, true, &key).code(),
              px::StatusCode::kFileNotFound)
        << prefix;
    // For the prefix that is a file this path runs through a non-folder, which exists() reports as
    // false and not as an error.
    EXPECT_FALSE(fs::exists(prefix / "user.reg"));
  }
  WineRegistryBackend unset(*px::Env::Default(), "");
  KeyHandle key;
  EXPECT_FALSE(unset.OpenKey(RootKey::kCurrentUser, kKey, true, &key).ok());
}

TEST_F(WineRegistryBackendTest, AMissingFileIsStartedWithWinesHeader) {
  struct Case {
    const char* system_reg;  // null: the prefix has none
    const char* expected_start;
  };
  // A new user.reg takes its "#arch" line from system.reg, so both files name the same
  // architecture. Without a system.reg the line is left out. Each expected text ends in "[", which
  // shows that the first section follows the header directly.
  const Case cases[] = {
      {nullptr,
       "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n["},
      {"WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n[A] 1\n",
       "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
       "#arch=win32\n\n["},
  };
  for (const Case& c : cases) {
    // A new prefix for each case, so the first case's user.reg and the missing system.reg don't
    // reach the second.
    testsupport::TempDir prefix;
    if (c.system_reg) WriteText(prefix / "system.reg", c.system_reg);
    WineRegistryBackend backend(*px::Env::Default(), prefix.path().string());
    KeyHandle key;
    // Opening without create, or the root, writes nothing.
    EXPECT_EQ(backend.OpenKey(RootKey::kCurrentUser, kKey, false, &key).code(),
              px::StatusCode::kFileNotFound);
    EXPECT_TRUE(backend.OpenKey(RootKey::kCurrentUser, "", true, &key).ok());
    EXPECT_FALSE(fs::exists(prefix / "user.reg"));

    ASSERT_TRUE(backend.OpenKey(RootKey::kCurrentUser, kKey, true, &key).ok());
    const std::string text = ReadText(prefix / "user.reg");
    // Searching backwards from position 0 can match at the start alone, so this means "starts
    // with".
    EXPECT_EQ(text.rfind(c.expected_start, 0), 0u) << text;
    reg::WineRegFile file;
    ASSERT_TRUE(reg::WineRegFile::Parse(text, "user.reg", &file).ok());
    EXPECT_TRUE(file.HasKey(kKey));
  }
}

// Another of our programs that keeps the writers' lock (one that hangs, say)
// ends the wait after ten seconds, which the test's clock lets pass at once.
TEST_F(WineRegistryBackendTest, AWriterThatKeepsTheLockEndsTheWaitAfterTenSeconds) {
  const std::string original(regtest::kSampleUserReg);
  WriteText(UserReg(), original);
  // The lock lies on the prefix folder, not on user.reg, because a rewrite replaces that file and
  // a lock on it would stay with the old one. flock ties a lock to the opened descriptor, so this
  // second open conflicts with the back end's even within one process.
  const int other_writer = ::open(prefix_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(other_writer, 0);
  ASSERT_EQ(::flock(other_writer, LOCK_EX), 0);
  testsupport::FakeClockEnv env(*px::Env::Default());
  WineRegistryBackend backend(env, prefix_.string());
  const px::Status result = backend.OpenKey(RootKey::kCurrentUser, kKey, true, &key_);
  ::close(other_writer);
  EXPECT_EQ(result.code(), StatusCode::kLocked);
  EXPECT_NE(result.message().find("seit Sekunden"), std::string::npos) << result.message();
  // The lower bound shows that the full time was waited, the upper one that the last pause did not
  // overrun it by a second.
  EXPECT_GE(env.clock().Elapsed(), std::chrono::seconds(10));
  EXPECT_LT(env.clock().Elapsed(), std::chrono::seconds(11));
  EXPECT_EQ(ReadText(UserReg()), original);
}

TEST_F(WineRegistryBackendTest, ADamagedFileIsReportedAndLeftAlone) {
  // The damage lies in another key than the one asked for. The file is refused even so, since
  // appending to it would carry the damage on into a new file.
  const std::string damaged = "WINE REGISTRY Version 2\n[Software\\\\A] 1\n\"x\"=hex:zz\n";
  WriteText(UserReg(), damaged);
  const px::Status result = backend_.OpenKey(RootKey::kCurrentUser, kKey, true, &key_);
  EXPECT_EQ(result.code(), px::StatusCode::kCorrupt);
  EXPECT_NE(result.message().find(UserReg().string()), std::string::npos) << result.message();
  EXPECT_EQ(ReadText(UserReg()), damaged);
}

TEST_F(WineRegistryBackendTest, RefusesKeyPathsWindowsCannotHold) {
  WriteText(UserReg(), std::string(regtest::kSampleUserReg));
  // The first three have an empty component: in the middle, at the end and at the start. The last
  // has a name of 256 characters. TRegistry accepts a leading backslash, but at this level it is
  // an error.
  for (const std::string& path :
       {std::string("Software\\\\A"), std::string("Software\\"), std::string("\\Software"),
        "Software\\" + std::string(256, 'x')}) {
    EXPECT_EQ(Open(path, true), px::StatusCode::kInvalidValue) << path;
  }
  EXPECT_EQ(ReadText(UserReg()), std::string(regtest::kSampleUserReg));
  // 255 characters is the longest name accepted, one less than the case refused above.
  EXPECT_EQ(Open("Software\\" + std::string(255, 'x'), true), px::StatusCode::kOk);
}

TEST_F(WineRegistryBackendTest, ALinkedFileStaysLinked) {
  // Some users keep user.reg elsewhere and link it into the prefix.
  testsupport::TempDir elsewhere;
  const std::string original(regtest::kSampleUserReg);
  WriteText(elsewhere / "user.reg", original);
  // A rename onto the link itself would replace it with a plain file and leave the real one out of
  // date. The back end has to follow the link and replace the file it points to.
  fs::create_symlink(elsewhere / "user.reg", UserReg());

  ASSERT_EQ(Open(kKey, true), px::StatusCode::kOk);
  EXPECT_TRUE(fs::is_symlink(UserReg()));
  // The file has grown at its real place, so the new section was written through the link.
  EXPECT_GT(ReadText(elsewhere / "user.reg").size(), original.size());
}

// A FIFO would block a plain open until a writer came; a device or a folder
// is no registry either. Each is refused at once and left as it is.
TEST_F(WineRegistryBackendTest, OnlyARegularFileIsReadAsTheRegistry) {
  struct Case {
    const char* what;
    // Creates the odd entry at the path of user.reg.
    std::function<void(const fs::path&)> make;
    const char* says;
  } cases[] = {
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "FIFO"},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }, "Verzeichnis"},
      {"device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, "Gerätedatei"},
  };
  for (const Case& c : cases) {
    testsupport::TempDir prefix;
    c.make(prefix / "user.reg");
    // status() follows links, so for the device this is the type of /dev/null, not of the link.
    const fs::file_type type = fs::status(prefix / "user.reg").type();
    WineRegistryBackend backend(*px::Env::Default(), prefix.path().string());
    KeyHandle key;
    // Without create nothing would be written, but the entry must be refused before it is read as
    // well.
    for (bool create : {false, true}) {
      const px::Status result = backend.OpenKey(RootKey::kCurrentUser, kKey, create, &key);
      EXPECT_FALSE(result.ok()) << c.what;
      EXPECT_NE(result.message().find(c.says), std::string::npos) << result.message();
    }
    EXPECT_EQ(fs::status(prefix / "user.reg").type(), type) << c.what;
    // A single entry means that no temporary file was started beside the refused one.
    EXPECT_EQ(std::distance(fs::directory_iterator(prefix.path()), fs::directory_iterator()), 1)
        << c.what;
  }
}

// A new file in place of a link that points nowhere, or of a file with more
// than one name, would part the names: the registry is refused and kept.
TEST_F(WineRegistryBackendTest, ADanglingOrHardLinkedFileIsKeptAsItIs) {
  // The link exists but the folder it points into does not. Taking this for a missing user.reg
  // would start a new file in place of the link.
  fs::create_symlink(prefix_ / "gone" / "user.reg", UserReg());
  const px::Status dangling = backend_.OpenKey(RootKey::kCurrentUser, kKey, true, &key_);
  EXPECT_FALSE(dangling.ok());
  EXPECT_NE(dangling.message().find("Verweis"), std::string::npos) << dangling.message();
  EXPECT_TRUE(fs::is_symlink(UserReg()));
  EXPECT_FALSE(fs::exists(prefix_ / "gone"));
  // Removes the link itself, so the name is free for the hard link below.
  fs::remove(UserReg());

  const std::string original(regtest::kSampleUserReg);
  testsupport::TempDir elsewhere;
  WriteText(elsewhere / "user.reg", original);
  // Both names now belong to one file. Replacing it under this name would leave the other with the
  // old content.
  fs::create_hard_link(elsewhere / "user.reg", UserReg());
  // Reading needs no new file ...
  EXPECT_EQ(Open("Control Panel\\Desktop", true), px::StatusCode::kOk);
  // ... adding a key would.
  const px::Status linked = backend_.OpenKey(RootKey::kCurrentUser, kKey, true, &key_);
  EXPECT_EQ(linked.code(), px::StatusCode::kReadOnly);
  EXPECT_NE(linked.message().find("harte Links"), std::string::npos) << linked.message();
  // Still two names on one file, so it was not replaced.
  EXPECT_EQ(fs::hard_link_count(UserReg()), 2u);
  EXPECT_EQ(ReadText(UserReg()), original);
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"user.reg"});
}

// Only the lines of the one key are kept, so the registry's size does not
// matter; a line that never ends is refused instead of filling memory.
TEST_F(WineRegistryBackendTest, ReadsAndCopiesALargeFileLineByLine) {
  std::string text(regtest::kSampleUserReg);
  // Each round adds about 190 bytes, nearly 4 MB in all. The values continued over two lines also
  // lie in the way of a reader that goes line by line.
  for (int i = 0; i < 20000; ++i) {
    text += "\n[Software\\\\Gross\\\\Schluessel" + std::to_string(i) + "] 1700000000\n";
    text += "\"Wert\"=\"" + std::string(100, 'a' + i % 26) + "\"\n";
    text += "\"Daten\"=hex:00,01,02,03,\\\n  04,05\n";
  }
  // This subkey comes first and its path begins with the whole path of the key wanted. A search
  // that compared just the beginning would stop here and miss ProfileDir.
  text += "\n[Software\\\\Tandrel-Software\\\\PELORA\\\\Unten] 1\n";
  text += "\n[Software\\\\Tandrel-Software\\\\PELORA] 1\n\"ProfileDir\"=\"C:\\\\Profil\\\\\"\n";
  WriteText(UserReg(), text);
  ASSERT_EQ(Open(kKey, false), px::StatusCode::kOk);
  uint32_t type, size = 64;
  char data[64];
  ASSERT_TRUE(
      backend_.QueryValue(key_, "profiledir", &type, reinterpret_cast<uint8_t*>(data), &size).ok());
  // Ten characters and the NUL. The doubled backslashes of the file have become single ones.
  EXPECT_EQ(std::string(data, size), std::string("C:\\Profil\\\0", 11));

  ASSERT_EQ(Open("Software\\Neu", true), px::StatusCode::kOk);
  const std::string written = ReadText(UserReg());
  // The large text has to arrive complete and in order, with the new section behind it.
  EXPECT_EQ(written.compare(0, text.size(), text), 0);
  EXPECT_NE(written.find("[Software\\\\Neu] ", text.size()), std::string::npos);

  // The second line is 17 MiB of comment with no line end. A reader that waited for the end would
  // have to keep all of it, so the back end gives up at a limit below that.
  WriteText(UserReg(), "WINE REGISTRY Version 2\n;; " + std::string(17 << 20, 'x'));
  const px::Status endless = backend_.OpenKey(RootKey::kCurrentUser, kKey, true, &key_);
  EXPECT_EQ(endless.code(), px::StatusCode::kCorrupt);
  EXPECT_NE(endless.message().find("länger"), std::string::npos) << endless.message();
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
      // The variable has to be removed and not just left alone, because an earlier case has set
      // it.
      unsetenv("WINEPREFIX");
    }
    setenv("HOME", c.home, 1);
    EXPECT_EQ(WineRegistryBackend::DefaultPrefixDir(), c.expected);
    // Built without a prefix, the back end takes the default one, so both ways must agree.
    EXPECT_EQ(WineRegistryBackend(*px::Env::Default()).UserRegPath(),
              std::string(c.expected) + "/user.reg");
  }
}

}  // namespace

TEST(WineRegistryBackendWritersTest, TwoWritersAtOnceLoseNoKey) {
  // Each round two of our programs add a key each to the same file at the
  // same moment; without a lock between them the later rename drops the
  // earlier key now and then.
  testsupport::TempDir prefix;
  const fs::path user_reg = prefix / "user.reg";
  for (int round = 0; round < 100; ++round) {
    // Both writers start from the sample in each round, so neither finds its key from the round
    // before.
    WriteText(user_reg, std::string(regtest::kSampleUserReg));
    // Each thread reports here and then waits for the other, so that both open their keys at
    // nearly the same moment.
    std::atomic<int> ready{0};
    const auto add = [&](const std::string& key_path) {
      // Each thread has a back end of its own, as two programs would. A mutex inside the object
      // could not keep them apart; the lock has to be on the file system.
      WineRegistryBackend backend(*px::Env::Default(), prefix.path().string());
      KeyHandle key;
      ++ready;
      while (ready < 2) std::this_thread::yield();
      return backend.OpenKey(RootKey::kCurrentUser, key_path, true, &key).code();
    };
    // The async policy is needed: a deferred call would run alone inside first.get() and wait
    // forever for the second to report.
    std::future<StatusCode> first = std::async(std::launch::async, add, "Software\\Erster");
    std::future<StatusCode> second = std::async(std::launch::async, add, "Software\\Zweiter");
    ASSERT_EQ(first.get(), px::StatusCode::kOk) << round;
    ASSERT_EQ(second.get(), px::StatusCode::kOk) << round;
    const std::string text = ReadText(user_reg);
    // Whoever came second must have read the file after the first had replaced it, or the first
    // key would be gone.
    ASSERT_NE(text.find("[Software\\\\Erster]"), std::string::npos) << round;
    ASSERT_NE(text.find("[Software\\\\Zweiter]"), std::string::npos) << round;
  }
}

// TRegistry reaches its files through the Env it is given, as the engine's
// callers do: here one in memory, which no other program shares.
TEST(TRegistryEnvTest, ReadsAndWritesTheRegistryThroughItsEnv) {
  const char* previous = std::getenv("WINEPREFIX");
  // Copied before setenv, which may invalidate the string that getenv returned. The old pointer is
  // used afterwards just to tell whether the variable was set.
  const std::string saved = previous != nullptr ? previous : "";
  setenv("WINEPREFIX", "/im-speicher/prefix", 1);
  const std::string user_reg = "/im-speicher/prefix/user.reg";
  const std::string text =
      std::string(regtest::kSampleUserReg) +
      "\n[Software\\\\Tandrel-Software\\\\PELORA] 1\n\"ProfileDir\"=\"C:\\\\Profil\\\\\"\n";
  testsupport::MemoryEnv memory;
  memory.SetFile(user_reg, std::vector<uint8_t>(text.begin(), text.end()));
  {
    // The registry lives in this block, so it is closed before the environment is put back and the
    // file is examined.
    TRegistry registry(HKEY_CURRENT_USER, memory);
    ASSERT_TRUE(registry.OpenKey(kKey, true)) << registry.LastError();
    EXPECT_EQ(registry.ReadString("ProfileDir"), "C:\\Profil\\");
    // TRegistry takes the leading backslash that the back end itself refuses, so it must remove it
    // on the way.
    ASSERT_TRUE(registry.OpenKey("\\Software\\Neu", true)) << registry.LastError();
  }
  if (previous != nullptr) {
    setenv("WINEPREFIX", saved.c_str(), 1);
  } else {
    unsetenv("WINEPREFIX");
  }
  const std::vector<uint8_t> written = memory.FileBytes(user_reg).value();
  const std::string after(written.begin(), written.end());
  // The old text is kept in front, and below the new section is looked for behind it.
  EXPECT_EQ(after.compare(0, text.size(), text), 0);
  EXPECT_NE(after.find("[Software\\\\Neu] ", text.size()), std::string::npos);
  // Had any part gone past the Env to the real disk, the prefix folder would have been needed
  // there.
  EXPECT_FALSE(fs::exists("/im-speicher"));
}
