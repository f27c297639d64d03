#include "platform/paradox/env/posix/PathMapping.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/paradox/env/posix/WindowsPathSyntax.h"
#include "platform/paradox/env/posix/WinePrefix.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

// A Wine prefix as Wine lays it out: drive C: a link to drive_c, D: a link to
// a folder elsewhere, a UNC share, and a user's profile with an umlaut in it.
class PathMappingTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(prefix_ / "dosdevices/unc/server");
    fs::create_directories(profile_);
    fs::create_directories(prefix_ / "drive_c/Program Files/Pelora");
    fs::create_directories(elsewhere_ / "Daten");
    fs::create_directories(share_ / "Etiketten");
    fs::create_directory_symlink("../drive_c", prefix_ / "dosdevices/c:");
    fs::create_directory_symlink(elsewhere_, prefix_ / "dosdevices/d:");
    fs::create_directory_symlink(temp_ / "gone", prefix_ / "dosdevices/e:");
    fs::create_directory_symlink(share_, prefix_ / "dosdevices/unc/server/labels");
    std::ofstream(profile_ / "Userlabels2.DB") << "x";
    std::ofstream(prefix_ / "drive_c/Program Files/Pelora/USERLABELS.DB") << "x";
    std::ofstream(prefix_ / "drive_c/a-file") << "x";
  }

  std::optional<std::string> Resolve(const std::string& path) {
    return px::MapPath(path, prefix_.string());
  }

  testsupport::TempDir temp_;
  fs::path prefix_ = temp_ / "wine";
  fs::path elsewhere_ = temp_ / "elsewhere";
  fs::path share_ = temp_ / "share";
  fs::path profile_ = prefix_ / "drive_c/users/Jürgen/AppData/Roaming/Tandrel-Software/Pelora";
};

TEST_F(PathMappingTest, WindowsPathsThroughThePrefix) {
  const std::string c = (prefix_ / "dosdevices/c:").string();
  const std::string d = (prefix_ / "dosdevices/d:").string();
  const std::string profile = c + "/users/Jürgen/AppData/Roaming/Tandrel-Software/Pelora";
  struct Case {
    std::string path;
    std::optional<std::string> resolved;  // nullopt: leads nowhere
  } cases[] = {
      // drive letters, both separators, any case, with and without the trailing one
      {"C:\\users\\Jürgen\\AppData\\Roaming\\Tandrel-Software\\Pelora\\", profile + "/"},
      {"c:\\USERS\\jürgen\\appdata\\roaming\\TANDREL-SOFTWARE\\pelora", profile},
      {"C:/users/JÜRGEN/AppData/Roaming/Tandrel-Software/PELORA/", profile + "/"},
      {"C:\\users/Jürgen\\.\\AppData\\..\\AppData\\\\Roaming\\Tandrel-Software\\Pelora",
       profile},
      {"C:\\users\\Jürgen\\AppData\\Roaming\\Tandrel-Software\\Pelora\\userlabels2.db",
       profile + "/Userlabels2.DB"},
      {"C:\\Program Files\\Pelora\\userlabels.db", c + "/Program Files/Pelora/USERLABELS.DB"},
      // blanks and dots at the end go, unless a separator follows them
      {"C:\\Program Files\\Pelora. . ", c + "/Program Files/Pelora"},
      {"C:\\Program Files\\Pelora\\   ", c + "/Program Files/Pelora/"},
      {"C:\\Program Files\\Pelora\\   \\userlabels.db", c + "/Program Files/Pelora/   /userlabels.db"},
      {"C:", c},
      {"C:\\..\\..", c},  // ".." stops at the drive's root
      {"\\\\?\\C:\\PROGRAM FILES", c + "/Program Files"},
      // a missing component: the rest is kept as written
      {"C:\\users\\Anna\\AppData\\", c + "/users/Anna/AppData/"},
      {"C:\\Program Files\\Pelora\\new.db", c + "/Program Files/Pelora/new.db"},
      // a file where a folder is expected
      {"C:\\A-FILE\\x", c + "/a-file/x"},
      // a drive whose link points elsewhere
      {"D:\\daten\\", d + "/Daten/"},
      // UNC shares
      {"\\\\server\\labels\\ETIKETTEN", (prefix_ / "dosdevices/unc/server/labels").string() +
                                            "/Etiketten"},
      {"\\\\SERVER/Labels", (prefix_ / "dosdevices/unc/server/labels").string()},
      {"\\\\?\\UNC\\server\\labels", (prefix_ / "dosdevices/unc/server/labels").string()},
      {"\\\\server", std::nullopt},  // no share
      // drives that lead nowhere
      {"F:\\", std::nullopt},   // no entry
      {"E:\\", std::nullopt},   // an entry pointing nowhere
      {"\\\\.\\PIPE\\x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.path), c.resolved) << c.path;

  // Without dosdevices, or without a prefix, no Windows path leads anywhere.
  fs::remove_all(prefix_ / "dosdevices/unc");
  EXPECT_EQ(Resolve("\\\\server\\labels"), std::nullopt);
  fs::remove_all(prefix_ / "dosdevices");
  EXPECT_EQ(Resolve("C:\\users\\"), std::nullopt);
  EXPECT_EQ(px::MapPath("C:\\users\\", ""), std::nullopt);
}

TEST_F(PathMappingTest, PosixPathsStayAsGivenWhereTheyExist) {
  const fs::path program = prefix_ / "drive_c/Program Files/Pelora";
  const std::string dir = program.string();
  struct Case {
    std::string path;
    std::string resolved;
  } cases[] = {
      {dir + "/", dir + "/"},
      {dir + "//./", dir + "//./"},
      {dir + "/../Pelora", dir + "/../Pelora"},
      {dir + "/userlabels.db", dir + "/USERLABELS.DB"},
      {dir + "/missing/x.db", dir + "/missing/x.db"},
      {(prefix_ / "DRIVE_C/program files").string(), (prefix_ / "drive_c/Program Files").string()},
      // a backslash is part of a POSIX name, not a separator
      {dir + "\\userlabels.db", dir + "\\userlabels.db"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.path), c.resolved) << c.path;

  // Relative names stay relative to the working directory.
  const fs::path previous = fs::current_path();
  fs::current_path(program);
  EXPECT_EQ(Resolve("userlabels.db"), "USERLABELS.DB");
  EXPECT_EQ(Resolve("USERLABELS.DB"), "USERLABELS.DB");
  EXPECT_EQ(Resolve("./Userlabels.db"), "./USERLABELS.DB");
  EXPECT_EQ(Resolve("userlabels.px"), "userlabels.px");
  fs::current_path(previous);
}

TEST_F(PathMappingTest, RelativeWindowsPathsCountFromTheWorkingFolderAsWindowsCountsThem) {
  const std::string c = (prefix_ / "dosdevices/c:").string();
  fs::create_directories(prefix_ / "drive_c/Program Files/Profil");
  fs::create_directories(elsewhere_ / "Profil");
  struct Case {
    fs::path working_folder;
    std::string path;
    std::optional<std::string> resolved;
  } cases[] = {
      {prefix_ / "drive_c/Program Files/Pelora", "..\\PROFIL\\", c + "/Program Files/Profil/"},
      {prefix_ / "drive_c/Program Files", "profil\\", c + "/Program Files/Profil/"},
      {prefix_ / "drive_c/Program Files", ".\\Profil\\  ", c + "/Program Files/Profil/"},
      // ".." stops at the drive's root
      {prefix_ / "drive_c/Program Files", "..\\..\\..\\Program Files\\Profil",
       c + "/Program Files/Profil"},
      // a folder on another drive counts from that drive
      {elsewhere_ / "Daten", "..\\profil\\", (prefix_ / "dosdevices/d:/Profil/").string()},
      // off the prefix's drives: from the folder itself, by the same rules
      {share_ / "Etiketten", "..\\..\\elsewhere\\PROFIL\\",
       fs::canonical(elsewhere_ / "Profil").string() + "/"},
  };
  const fs::path previous = fs::current_path();
  for (const Case& c : cases) {
    fs::current_path(c.working_folder);
    EXPECT_EQ(Resolve(c.path), c.resolved) << c.working_folder << " " << c.path;
  }
  // A POSIX name with a backslash in it that exists is that name.
  std::ofstream(share_ / "a\\b") << "x";
  fs::current_path(share_);
  EXPECT_EQ(Resolve("a\\b"), "a\\b");
  fs::current_path(previous);
}

TEST_F(PathMappingTest, WindowsPathOfAFileIsThroughTheNearestDriveRoot) {
  const std::string prefix = prefix_.string();
  struct Case {
    fs::path posix_path;
    std::optional<std::string> windows;
  } cases[] = {
      {profile_ / "Userlabels2.DB",
       "C:\\users\\Jürgen\\AppData\\Roaming\\Tandrel-Software\\Pelora\\Userlabels2.DB"},
      {prefix_ / "dosdevices/c:/Program Files/Pelora", "C:\\Program Files\\Pelora"},
      {prefix_ / "drive_c", "C:\\"},
      {elsewhere_ / "Daten", "D:\\Daten"},
      {share_, std::nullopt},                    // on no drive
      {prefix_ / "drive_c/missing", std::nullopt},  // nothing there
  };
  for (const Case& c : cases) EXPECT_EQ(px::WindowsPathOf(c.posix_path, prefix), c.windows) << c.posix_path;
  // A Z: drive for the whole file system names everything else.
  fs::create_directory_symlink("/", prefix_ / "dosdevices/z:");
  std::string windows = "Z:" + fs::canonical(share_).string();
  std::replace(windows.begin(), windows.end(), '/', '\\');
  EXPECT_EQ(px::WindowsPathOf(share_, prefix), windows);
}

TEST_F(PathMappingTest, ThePrefixFollowsTheWorkingFolder) {
  const fs::path other = temp_ / "other";
  fs::create_directories(other / "dosdevices");
  fs::create_directories(other / "drive_c/Pelora");
  fs::create_directory_symlink("../drive_c", other / "dosdevices/c:");
  const fs::path previous = fs::current_path();
  const char* previous_pwd = std::getenv("PWD");
  const std::string saved_pwd = previous_pwd ? previous_pwd : "";
  const char* previous_prefix = std::getenv("WINEPREFIX");
  const std::optional<std::string> saved_prefix =
      previous_prefix ? std::optional<std::string>(previous_prefix) : std::nullopt;
  setenv("WINEPREFIX", prefix_.c_str(), 1);
  struct Case {
    fs::path working_folder;
    std::string pwd;  // as the shell names the folder; "" leaves PWD stale
    fs::path prefix;
  } cases[] = {
      {other / "drive_c/Pelora", "", other},
      {other / "drive_c", "", other},
      // reached through a drive of the prefix, as the shell keeps it in $PWD
      {other / "dosdevices/c:/Pelora", (other / "dosdevices/c:/Pelora").string(), other},
      {share_, share_.string(), prefix_},  // in no prefix: $WINEPREFIX
      {other, "", prefix_},                // the prefix folder itself is not inside it
  };
  for (const Case& c : cases) {
    fs::current_path(c.working_folder);
    setenv("PWD", c.pwd.empty() ? "/" : c.pwd.c_str(), 1);
    EXPECT_EQ(px::WinePrefixDir(), c.prefix.string()) << c.working_folder;
  }
  fs::current_path(previous);
  setenv("PWD", saved_pwd.c_str(), 1);
  if (saved_prefix) {
    setenv("WINEPREFIX", saved_prefix->c_str(), 1);
  } else {
    unsetenv("WINEPREFIX");
  }
}

TEST_F(PathMappingTest, ExactNameFirstThenTheFirstCaseVariantInByteOrder) {
  const fs::path dir = prefix_ / "drive_c/variants";
  fs::create_directories(dir);
  for (const char* name : {"userlabels.DB", "UserLabels.db", "USERLABELS.db"}) {
    std::ofstream(dir / name) << "x";
  }
  const std::string c = (prefix_ / "dosdevices/c:/variants/").string();
  EXPECT_EQ(Resolve("C:\\variants\\UserLabels.db"), c + "UserLabels.db");
  EXPECT_EQ(Resolve("C:\\variants\\userlabels.db"), c + "USERLABELS.db");
}

TEST(WindowsPathSyntaxTest, WhichPathsAreInWindowsForm) {
  for (const char* path : {"C:\\x", "c:/x", "Z:", "\\\\server\\share", "\\/server/share",
                           "\\\\?\\C:\\x"}) {
    EXPECT_TRUE(px::IsWindowsPath(path)) << path;
  }
  for (const char* path : {"/home/anna/", "//server/share", "userlabels.db", "\\x", "1:\\x",
                           "", "C"}) {
    EXPECT_FALSE(px::IsWindowsPath(path)) << path;
  }
}

}  // namespace
