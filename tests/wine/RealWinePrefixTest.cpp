// The profile lookup in a prefix made by Wine itself, with values written by
// Wine's own reg: once from user.reg, once while a Wine server holds the
// live registry. The prefix is made once per run (make_wine_prefix.sh) and
// named by WINE_TEST_PREFIX.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/db/Exceptions.h"
#include "platform/db/TTable.h"
#include "platform/paradox/env/posix/PathMapping.h"
#include "platform/registry/RegistryBackend.h"
#include "platform/registry/posix/LiveWineRegistryBackend.h"
#include "platform/registry/posix/WineServerProbe.h"
#include "tests/support/TestPaths.h"
#include "workflow/Handlers.h"
#include "workflow/ProfileDir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kKey = "HKCU\\Software\\Tandrel-Software\\PELORA";
// Upper case where the folders on disk are mixed, down to the Ü for a name stored with ü, so the
// lookup has to match folder names without regard to case, beyond ASCII too.
constexpr const char* kValue = "C:\\users\\JÜRGEN\\AppData\\Roaming\\TANDREL-SOFTWARE\\PELORA\\";

// Makes one shell word of the text. Inside single quotes sh takes backslashes and blanks
// literally, so only the quote itself needs care: it closes the word, adds an escaped quote and
// opens it again, a'b becoming 'a'\''b'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Runs a test with the shared prefix's program folder as working directory. The prefix outlives
// the test, so whatever a test moves, creates or changes in its files or registry has to be put
// back.
class RealWinePrefixTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* prefix = std::getenv("WINE_TEST_PREFIX");
    if (prefix == nullptr || !fs::is_directory(fs::path(prefix) / "drive_c")) {
      GTEST_SKIP() << "no Wine prefix made for the tests";
    }
    // Set only once the prefix is known to exist. TearDown also runs after a skip and takes an
    // empty prefix_ to mean that the working directory was never changed.
    prefix_ = prefix;
    previous_cwd_ = fs::current_path();
    // Another prefix in WINEPREFIX: the program folder's must win.
    setenv("WINEPREFIX", (temp_ / "anderes-praefix").c_str(), 1);
    fs::create_directories(temp_ / "anderes-praefix/drive_c");
    fs::current_path(program_folder());
    setenv("PWD", program_folder().c_str(), 1);
  }

  void TearDown() override {
    if (server_started_) Shell("wineserver -k");
    if (!prefix_.empty()) fs::current_path(previous_cwd_);
    unsetenv("WINEPREFIX");
  }

  fs::path program_folder() const {
    return prefix_ / "drive_c/Program Files/Tandrel-Software/Pelora";
  }
  fs::path profile_folder() const {
    return prefix_ / "drive_c/users/Jürgen/AppData/Roaming/Tandrel-Software/Pelora";
  }

  // A command of Wine's in the test prefix; its exit code.
  int Shell(const std::string& command) const {
    // The assignments in front of the command hold for it alone and replace the WINEPREFIX that
    // SetUp points at another prefix. The command must be a single simple one: after a && or ;
    // they would no longer apply.
    const std::string line =
        "WINEPREFIX=" + Quoted(prefix_.string()) +
        " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d' " + command +
        " >/dev/null 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void StartServer() {
    // With -p and no delay the server stays after its last client has gone, so it still holds the
    // registry between the separate wine commands.
    ASSERT_EQ(Shell("wineserver -p"), 0);
    server_started_ = true;
    // Up to 300 waits of 100 ms, 30 seconds in all. server_started_ is already set, so TearDown
    // ends the server even if the wait fails.
    for (int i = 0; i < 300 && !reg::WineServerRunning(*px::Env::Default(), prefix_.string());
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(reg::WineServerRunning(*px::Env::Default(), prefix_.string()));
  }

  testsupport::TempDir temp_;
  fs::path prefix_;
  fs::path previous_cwd_;
  bool server_started_ = false;
};

TEST_F(RealWinePrefixTest, InTheProgramFolderThatPrefixsRegistryAndDrivesAreUsed) {
  ASSERT_FALSE(reg::WineServerRunning(*px::Env::Default(), prefix_.string()));
  EXPECT_EQ(CheckProfileDir(), psValid);
  EXPECT_EQ(ProfileDir, kValue);
  const std::optional<std::string> target =
      px::MapPath(JoinProfilePath(ProfileDir, "userlabels2.db"));
  ASSERT_TRUE(target);
  // The table is asked for in lower case but stored in upper case. equivalent() compares the files
  // themselves, so it proves that the mapping found the existing one; the next check shows that
  // the way back gives the spelling on disk, not the registry's.
  EXPECT_TRUE(fs::equivalent(*target, profile_folder() / "USERLABELS2.DB")) << *target;
  EXPECT_EQ(px::WindowsPathOf(*target, prefix_.string()),
            "C:\\users\\Jürgen\\AppData\\Roaming\\Tandrel-Software\\Pelora\\USERLABELS2.DB");
}

TEST_F(RealWinePrefixTest, AServerOurWineCannotTalkToLeavesTheSavedRegistryReadOnly) {
  StartServer();
  // Another Wine's server: ours answers with Wine's own complaint and fails.
  const fs::path bin = temp_ / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "wine") << "#!/bin/sh\necho 'wine client error:0: version mismatch' >&2\n"
                                 "exit 1\n";
  fs::permissions(bin / "wine", fs::perms::owner_all);
  // Copied, because the setenv below may invalidate what getenv returned. PATH is put back before
  // the results are checked, so a failed check cannot leave the false wine in place.
  const std::string path = std::getenv("PATH");
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  const std::string saved = ReadBytes(prefix_ / "user.reg");

  const TProfileDirStatus status = CheckProfileDir();
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(status, psValid);
  EXPECT_EQ(ProfileDir, kValue);
  EXPECT_EQ(ReadBytes(prefix_ / "user.reg"), saved);
}

TEST_F(RealWinePrefixTest, MessagesNameTheTablesFilesByTheWindowsPathTheyWereReachedBy) {
  ASSERT_EQ(CheckProfileDir(), psValid);
  const std::string table_name = JoinProfilePath(ProfileDir, "userlabels2.db");
  // The table lives only inside this call, so it is gone before restore() touches its files.
  // Without an error the result is a text no case looks for, which makes the case fail.
  const auto message_of = [&](const std::function<void(TTable&)>& act) {
    TTable table("Table2");
    table.SetTableName(table_name);
    try {
      act(table);
    } catch (const EDBEngineError& e) {
      return e.Message();
    }
    return std::string("<nichts>");
  };
  const fs::path index = profile_folder() / "USERLABELS2.PX";
  const fs::path index_aside = temp_ / "USERLABELS2.PX";
  const fs::path journal = profile_folder() / "USERLABELS2.DB-journal";
  struct Case {
    std::string what;
    std::function<void()> prepare;
    std::function<void(TTable&)> act;
    std::string named;
    std::function<void()> restore;
  } cases[] = {
      {"a key another record holds", [] {},
       [](TTable& t) {
         t.Open();
         t.Edit();
         t.FieldByName("Name")->SetAsVariant("HERMA 4226");
         t.Post();
       },
       "'" + table_name + "'", [] {}},
      // Messages of the file system itself, of a companion and of the journal,
      // which is named by the folder with the drive's link followed.
      {"a folder in place of the index",
       [&] {
         fs::rename(index, index_aside);
         fs::create_directory(index);
       },
       [](TTable& t) { t.Open(); }, "'" + std::string(kValue) + "USERLABELS2.PX'",
       [&] {
         // The folder has to go first: a file cannot be renamed onto a directory.
         fs::remove(index);
         fs::rename(index_aside, index);
       }},
      {"a journal a read-only open cannot roll back",
       [&] { std::ofstream(journal) << "kein Journal"; },
       [](TTable& t) {
         t.ReadOnly = true;
         t.Open();
       },
       "'" + std::string(kValue) + "USERLABELS2.DB-journal'", [&] { fs::remove(journal); }},
  };
  for (const Case& c : cases) {
    c.prepare();
    const std::string message = message_of(c.act);
    c.restore();
    EXPECT_NE(message.find(c.named), std::string::npos) << c.what << ": " << message;
    EXPECT_EQ(message.find(prefix_.string()), std::string::npos) << c.what << ": " << message;
  }
}

TEST_F(RealWinePrefixTest, WhileTheServerRunsTheLiveRegistryIsReadAndTheCreatedKeyLasts) {
  StartServer();
  EXPECT_NE(dynamic_cast<reg::LiveWineRegistryBackend*>(
                reg::CreateDefaultRegistryBackend(*px::Env::Default()).get()),
            nullptr);
  // Each value is read at once, long before the server saves user.reg.
  struct Case {
    std::string value;
    TProfileDirStatus status;
  } cases[] = {
      {"..\\..\\..\\users\\jürgen\\AppData\\Roaming\\Tandrel-Software\\Pelora\\", psValid},
      {"C:\\users\\Jürgen\\AppData\\Roaming\\Tandrel-Software\\Pelora\\   ", psValid},
      {"C:\\users\\Jürgen\\Fehlt\\", psNotConfigured},
      {kValue, psValid},
  };
  // The first value climbs three levels, from the program folder up to drive_c, so it is valid
  // only because SetUp changed the working directory. Trailing blanks do not spoil the lookup, yet
  // ProfileDir keeps them, as it keeps the path of a folder that does not exist.
  for (const Case& c : cases) {
    ASSERT_EQ(Shell("wine reg add " + Quoted(kKey) + " /v ProfileDir /t REG_SZ /d " +
                    Quoted(c.value) + " /f"),
              0);
    EXPECT_EQ(CheckProfileDir(), c.status) << c.value;
    EXPECT_EQ(ProfileDir, c.value);
  }

  // The key the lookup creates is in the live registry, empty.
  ASSERT_EQ(Shell("wine reg delete " + Quoted(kKey) + " /f"), 0);
  // Makes sure the key is gone, so that the successful query further down can only be due to
  // CheckProfileDir.
  ASSERT_NE(Shell("wine reg query " + Quoted(kKey)), 0);
  EXPECT_EQ(CheckProfileDir(), psNotConfigured);
  EXPECT_EQ(ProfileDir, "");
  EXPECT_EQ(Shell("wine reg query " + Quoted(kKey)), 0);
  EXPECT_NE(Shell("wine reg query " + Quoted(kKey) + " /v ProfileDir"), 0);
  // No value at all, not even an empty default one (as `reg add` would leave).
  const fs::path exported = temp_ / "key.reg";
  std::string windows_name = "\\\\?\\unix" + exported.string();
  std::replace(windows_name.begin(), windows_name.end(), '/', '\\');
  ASSERT_EQ(Shell("wine reg export " + Quoted(kKey) + " " + Quoted(windows_name) + " /y"), 0);
  const std::string bytes = ReadBytes(exported);
  // An exported value is written as name=data, so a file without an equals sign holds the key
  // alone.
  EXPECT_EQ(bytes.find('='), std::string::npos) << bytes;

  // The other tests expect kValue in this shared prefix, whichever runs next.
  ASSERT_EQ(Shell("wine reg add " + Quoted(kKey) + " /v ProfileDir /t REG_SZ /d " + Quoted(kValue) +
                  " /f"),
            0);
}

}  // namespace
