// On Windows a file counts as held while any handle has it open: the test
// opens it without sharing, which every other handle makes fail. The
// handle that holds it here is this process's own, which the check cannot
// tell from another program's.

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>

#include "platform/paradox/env/Env.h"
#include "tests/support/TestPaths.h"

namespace {

TEST(Win32FileHoldersTest, AFileIsHeldExactlyWhileAHandleHasItOpen) {
  testsupport::TempDir dir;
  const std::string path = (dir / "PDOXUSRS.LCK").string();
  std::ofstream(path, std::ios::binary) << "lock";
  px::Env& env = *px::Env::Default();
  EXPECT_FALSE(env.HeldByAnotherProcess(path));

  // The other engine keeps its lock file open, sharing reads and writes.
  const HANDLE holder =
      CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(env.HeldByAnotherProcess(path));
  // Our own table handles are such handles too.
  auto table_file = env.Open(path, px::OpenMode::kRead);
  ASSERT_TRUE(table_file.ok()) << table_file.status().message();
  CloseHandle(holder);
  EXPECT_TRUE(env.HeldByAnotherProcess(path));
  table_file->reset();
  EXPECT_FALSE(env.HeldByAnotherProcess(path));
  EXPECT_FALSE(env.HeldByAnotherProcess((dir / "missing.lck").string()));
}

}  // namespace
