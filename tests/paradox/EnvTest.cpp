// The POSIX Env and the in-memory Env of the tests must behave alike, locks
// included: the engine is tested on one and runs on the other.

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/paradox/env/Env.h"
#ifdef _WIN32
#include "platform/paradox/env/win32/DeviceNames.h"
#endif
#include "tests/support/MemoryEnv.h"
#include "tests/support/TestPaths.h"

namespace px {
namespace {

class EnvTest : public ::testing::TestWithParam<bool> {
 protected:
  bool posix() const { return GetParam(); }
  Env& env() { return posix() ? *Env::Default() : memory_; }
  std::string Path(const std::string& name) {
    return posix() ? (dir_ / name).string() : "mem/" + name;
  }
  std::string Dir() { return posix() ? dir_.path().string() : "mem"; }
  void MakeReadOnly(const std::string& path) {
    if (posix()) {
      ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    } else {
      memory_.SetWritable(path, false);
    }
  }
  std::unique_ptr<File> OpenOrDie(const std::string& path, OpenMode mode) {
    auto file = env().Open(path, mode);
    EXPECT_TRUE(file.ok()) << file.status().message();
    return file.ok() ? std::move(file.value()) : nullptr;
  }

  testsupport::TempDir dir_;
  testsupport::MemoryEnv memory_;
};

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) {
  return b;
}

TEST_P(EnvTest, FilesAreCreatedReadWrittenRenamedAndRemoved) {
  const std::string path = Path("a.db");
  auto missing = env().Open(path, OpenMode::kRead);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().code(), StatusCode::kFileNotFound);
  EXPECT_NE(missing.status().message().find(path), std::string::npos);

  auto file = OpenOrDie(path, OpenMode::kCreateExclusive);
  ASSERT_TRUE(file);
  EXPECT_FALSE(env().Open(path, OpenMode::kCreateExclusive).ok());
  ASSERT_TRUE(file->WriteAt(4, Bytes({7, 8})).ok());
  ASSERT_TRUE(file->WriteAt(0, Bytes({1})).ok());
  ASSERT_TRUE(file->Sync().ok());
  EXPECT_EQ(file->Size().value(), 6u);

  std::vector<uint8_t> out(10, 0xEE);
  size_t got = 0;
  ASSERT_TRUE(file->ReadAt(0, out, &got).ok());
  EXPECT_EQ(got, 6u);  // short only at the end of the file
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 6), Bytes({1, 0, 0, 0, 7, 8}));
  ASSERT_TRUE(file->ReadAt(100, out, &got).ok());
  EXPECT_EQ(got, 0u);
  ASSERT_TRUE(file->Truncate(2).ok());
  EXPECT_EQ(file->Size().value(), 2u);
  file.reset();

  EXPECT_TRUE(env().Exists(path));
  EXPECT_TRUE(env().IsWritable(path));
  ASSERT_TRUE(env().Rename(path, Path("b.DB")).ok());
  EXPECT_FALSE(env().Exists(path));
  auto names = env().ListDir(Dir());
  ASSERT_TRUE(names.ok());
  EXPECT_EQ(names.value(), std::vector<std::string>{"b.DB"});
  ASSERT_TRUE(env().SyncDir(Dir()).ok());
  ASSERT_TRUE(env().Remove(Path("b.DB")).ok());
  EXPECT_FALSE(env().Exists(Path("b.DB")));
  EXPECT_EQ(env().Remove(Path("b.DB")).code(), StatusCode::kFileNotFound);
}

TEST_P(EnvTest, LocksBelongToOneHandleAndNeverWait) {
  const std::string path = Path("t.db");
  OpenOrDie(path, OpenMode::kCreateExclusive);
  auto one = OpenOrDie(path, OpenMode::kReadWrite);
  auto two = OpenOrDie(path, OpenMode::kReadWrite);
  ASSERT_TRUE(one && two);

  ASSERT_TRUE(one->Lock(0, 10, LockKind::kExclusive).ok());
  EXPECT_EQ(two->Lock(5, 1, LockKind::kShared).code(), StatusCode::kLocked);
  EXPECT_TRUE(two->Lock(10, 10, LockKind::kExclusive).ok());  // adjacent, not overlapping
  EXPECT_TRUE(one->Lock(0, 10, LockKind::kShared).ok());      // a handle converts its own lock
  EXPECT_TRUE(two->Lock(5, 1, LockKind::kShared).ok());
  EXPECT_EQ(two->Lock(0, 1, LockKind::kExclusive).code(), StatusCode::kLocked);
  ASSERT_TRUE(one->Unlock(0, 10).ok());
  EXPECT_TRUE(two->Lock(0, 1, LockKind::kExclusive).ok());

  ASSERT_TRUE(one->Lock(100, 1, LockKind::kExclusive).ok());
  EXPECT_EQ(two->Lock(100, 1, LockKind::kShared).code(), StatusCode::kLocked);
  one.reset();  // closing drops the handle's locks, as a dying program's
  EXPECT_TRUE(two->Lock(100, 1, LockKind::kExclusive).ok());
}

TEST_P(EnvTest, AFileWithoutWritePermissionIsNotWritable) {
  const std::string path = Path("r.db");
  OpenOrDie(path, OpenMode::kCreateExclusive);
  MakeReadOnly(path);
  EXPECT_FALSE(env().IsWritable(path));  // also for root, whom chmod does not stop
  EXPECT_TRUE(env().Open(path, OpenMode::kRead).ok());
  EXPECT_FALSE(env().IsWritable(Path("missing.db")));
}

// What Stat tells is what a rewrite needs: which file a name stands for now,
// and whether it changed since it was looked at.
TEST_P(EnvTest, StatTellsWhichFileANameIsAndWhenItChanged) {
  const std::string path = Path("s.db");
  auto file = OpenOrDie(path, OpenMode::kCreateExclusive);
  ASSERT_TRUE(file && file->WriteAt(0, Bytes({1, 2, 3})).ok());
  const auto first = env().Stat(path);
  ASSERT_TRUE(first.ok()) << first.status().message();
  EXPECT_EQ(first->kind, FileKind::kRegular);
  EXPECT_EQ(first->size, 3u);
  EXPECT_EQ(first->links, 1u);

  const auto same = env().Stat(path);
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(same->file_id, first->file_id);
  EXPECT_EQ(same->modified, first->modified);

  // Times need not move within one clock tick on disk; the size does.
  ASSERT_TRUE(file->WriteAt(3, Bytes({4})).ok());
  const auto written = env().Stat(path);
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(written->size, 4u);
  file.reset();

  OpenOrDie(Path("other.db"), OpenMode::kCreateExclusive);
  ASSERT_TRUE(env().Rename(Path("other.db"), path).ok());
  const auto replaced = env().Stat(path);
  ASSERT_TRUE(replaced.ok());
  EXPECT_NE(std::make_pair(replaced->volume, replaced->file_id),
            std::make_pair(first->volume, first->file_id));

  const auto folder = env().Stat(Dir());
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(folder->kind, FileKind::kDirectory);
  EXPECT_EQ(env().Stat(Path("missing.db")).status().code(), StatusCode::kFileNotFound);
}

TEST_P(EnvTest, CopyPermissionsCarriesTheReadOnlyMark) {
  const std::string original = Path("original.db");
  const std::string copy = Path("copy.db");
  OpenOrDie(original, OpenMode::kCreateExclusive);
  OpenOrDie(copy, OpenMode::kCreateExclusive);
  MakeReadOnly(original);
  ASSERT_TRUE(env().CopyPermissions(original, copy).ok());
  EXPECT_FALSE(env().IsWritable(copy));
  EXPECT_EQ(env().CopyPermissions(Path("missing.db"), copy).code(), StatusCode::kFileNotFound);
}

// Reading and writing refuse alike, at once, in the same words.
void ExpectNoTableInEitherMode(const std::string& path, const char* words) {
  for (const OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite}) {
    SCOPED_TRACE(path);
    auto opened = Env::Default()->Open(path, mode);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.status().code(), StatusCode::kNotATable);
    EXPECT_NE(opened.status().message().find(words), std::string::npos)
        << opened.status().message();
  }
}

#ifndef _WIN32  // FIFOs, /dev/null and mkdir are POSIX
// A FIFO would block the open (and every read) until a writer came; a
// device never ends. Neither is a table file, and both are refused at once.
TEST(PosixEnvTest, OnlyRegularFilesAreOpened) {
  testsupport::TempDir dir;
  const std::string fifo = (dir / "t.px").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const std::string folder = (dir / "d.db").string();
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  struct Case {
    std::string path;
    const char* words;
  };
  for (const Case& c : {Case{fifo, "benannte Pipe (FIFO)"}, Case{"/dev/null", "ein Gerät"},
                        Case{folder, "ist ein Verzeichnis"}}) {
    ASSERT_NO_FATAL_FAILURE(ExpectNoTableInEitherMode(c.path, c.words));
  }
  // A regular file opens as before, and reads do not return early.
  const std::string file = (dir / "t.db").string();
  {
    auto created = Env::Default()->Open(file, OpenMode::kCreateExclusive);
    ASSERT_TRUE(created.ok());
    ASSERT_TRUE(created.value()->WriteAt(0, std::vector<uint8_t>(100000, 7)).ok());
  }
  auto opened = Env::Default()->Open(file, OpenMode::kRead);
  ASSERT_TRUE(opened.ok());
  std::vector<uint8_t> bytes(100000);
  size_t got = 0;
  ASSERT_TRUE(opened.value()->ReadAt(0, bytes, &got).ok());
  EXPECT_EQ(got, bytes.size());
}

// Stat names every kind a registry or table file must not be, and a link
// to nothing apart from nothing at all; the mode bits travel with a copy.
TEST(PosixEnvTest, StatNamesTheKindAndPermissionsAreCopied) {
  testsupport::TempDir dir;
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const std::string dangling = (dir / "dangling").string();
  ASSERT_EQ(symlink((dir / "gone").string().c_str(), dangling.c_str()), 0);
  struct Case {
    std::string path;
    FileKind kind;
  };
  for (const Case& c : {Case{fifo, FileKind::kFifo}, Case{"/dev/null", FileKind::kDevice},
                        Case{dangling, FileKind::kBrokenLink}}) {
    const auto info = Env::Default()->Stat(c.path);
    ASSERT_TRUE(info.ok()) << c.path;
    EXPECT_EQ(info->kind, c.kind) << c.path;
  }
  const std::string loop = (dir / "loop").string();
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
  EXPECT_EQ(Env::Default()->Stat(loop).status().code(), StatusCode::kIoError);

  const std::string from = (dir / "from").string();
  const std::string to = (dir / "to").string();
  for (const std::string& path : {from, to}) {
    ASSERT_TRUE(Env::Default()->Open(path, OpenMode::kCreateExclusive).ok());
  }
  ASSERT_EQ(::chmod(from.c_str(), 0640), 0);
  ASSERT_TRUE(Env::Default()->CopyPermissions(from, to).ok());
  struct stat copied;
  ASSERT_EQ(::stat(to.c_str(), &copied), 0);
  EXPECT_EQ(copied.st_mode & 07777, 0640u);
}
#else
// A folder holds no table, and a device name (CON, NUL, also with an
// extension or a folder before it, as Windows reads such names) opens the
// device: reading the console would wait for a typist. Both are refused at
// once, in the words the POSIX Env uses.
TEST(Win32EnvTest, FoldersAndDevicesAreRefusedAtOnce) {
  testsupport::TempDir dir;
  const std::string folder = (dir / "d.db").string();
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  struct Case {
    std::string path;
    const char* words;
  };
  for (const Case& c : {Case{folder, "ist ein Verzeichnis"}, Case{"NUL", "ein Gerät"},
                        Case{"CON", "ein Gerät"}, Case{"con.db", "ein Gerät"},
                        Case{(dir / "NUL.px").string(), "ein Gerät"}}) {
    ASSERT_NO_FATAL_FAILURE(ExpectNoTableInEitherMode(c.path, c.words));
  }
}

// Only the name decides, as Windows reads it; a name that merely begins
// like a device is a file.
TEST(Win32EnvTest, DeviceNamesAreKnownWithAnyExtensionAndFolder) {
  for (const char* device : {"CON", "nul", "Aux.db", "C:\\Etiketten\\prn.px", "com1", "LPT9.val",
                             "con .db", "D:/x/CONOUT$", "nul:"}) {
    EXPECT_TRUE(win32::IsDeviceName(device)) << device;
  }
  for (const char* file : {"CONSOLE.db", "com0", "com10", "LPT", "xcon.db", "con\\labels.db",
                           "userlabels.db", "CONIN$.db"}) {
    EXPECT_FALSE(win32::IsDeviceName(file)) << file;
  }
}
#endif  // _WIN32

INSTANTIATE_TEST_SUITE_P(PosixAndMemory, EnvTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Posix" : "Memory"; });

}  // namespace
}  // namespace px
