// A file read through a window: every read gives the bytes the file holds,
// a read outside the window costs one call of the file beneath, and a write
// through it is never hidden by bytes read before.

#include "platform/paradox/env/ReadAheadFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/MemoryEnv.h"

namespace px {
namespace {

constexpr size_t kWindow = ReadAheadFile::kWindow;

std::vector<uint8_t> Numbered(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + i / 251);
  return bytes;
}

class ReadAheadFileTest : public ::testing::Test {
 protected:
  // `bytes` as t.px, opened through a window.
  ReadAheadFile& Open(std::vector<uint8_t> bytes, OpenMode mode) {
    env_.SetFile("t.px", std::move(bytes));
    auto opened = env_.Open("t.px", mode);
    EXPECT_TRUE(opened.ok()) << opened.status().message();
    file_ = std::make_unique<ReadAheadFile>(std::move(opened).value());
    return *file_;
  }
  uint64_t ReadCalls() const { return env_.ReadCalls("t.px"); }

 private:
  testsupport::MemoryEnv env_;
  std::unique_ptr<ReadAheadFile> file_;
};

TEST_F(ReadAheadFileTest, ReadsTheFilesBytesWithOneCallPerWindow) {
  const size_t file_size = 2 * kWindow + 100;
  const std::vector<uint8_t> file = Numbered(file_size);
  struct Step {
    uint64_t offset;
    size_t length;
    uint64_t calls_after;  // ReadAt calls of the file beneath so far
  };
  const Step steps[] = {
      {0, 88, 1},                         // the first read fills the window
      {0, 2048, 1},                       // inside it
      {2048, 2048, 1},                    //
      {kWindow - 10, 10, 1},              // its last bytes
      {kWindow - 10, 20, 2},              // across its end: a window from there
      {kWindow + 5, 3000, 2},             //
      {2 * kWindow + 50, 100, 3},         // across the end of the file
      {2 * kWindow + 60, 4000, 3},        // the window ends where the file does
      {file_size, 10, 3},                 // at the end: nothing
      {file_size + 10, 10, 4},            // past the window: the file may have grown
      {0, 16, 5},                         // back to the start
      {100, 3 * kWindow, 6},              // more than a window: read at once
  };
  ReadAheadFile& read_ahead = Open(file, OpenMode::kRead);
  for (const Step& step : steps) {
    std::vector<uint8_t> out(step.length, 0xEE);
    size_t got = 0;
    ASSERT_TRUE(read_ahead.ReadAt(step.offset, out, &got).ok());
    const size_t expected = step.offset >= file_size
                                ? 0
                                : std::min<size_t>(step.length, file_size - step.offset);
    ASSERT_EQ(got, expected) << step.offset << "+" << step.length;
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<ptrdiff_t>(got),
                           file.begin() + static_cast<ptrdiff_t>(step.offset)))
        << step.offset << "+" << step.length;
    EXPECT_EQ(ReadCalls(), step.calls_after) << step.offset << "+" << step.length;
  }
}

// The open asks for the size first; the window then ends there, so that
// the file beneath is not asked once more only to find its end.
TEST_F(ReadAheadFileTest, AWindowEndsAtTheSizeLastAskedFor) {
  ReadAheadFile& read_ahead = Open(Numbered(4096), OpenMode::kRead);
  auto size = read_ahead.Size();
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(size.value(), 4096u);
  std::vector<uint8_t> out(2048);
  size_t got = 0;
  for (uint64_t offset : {uint64_t{0}, uint64_t{2048}, uint64_t{3000}, uint64_t{4096}}) {
    ASSERT_TRUE(read_ahead.ReadAt(offset, out, &got).ok());
    EXPECT_EQ(got, std::min<size_t>(2048, 4096 - offset)) << offset;
  }
  EXPECT_EQ(ReadCalls(), 1u);
}

TEST_F(ReadAheadFileTest, ItsOwnWritesAndTruncationAreReadBack) {
  ReadAheadFile& read_ahead = Open(Numbered(4096), OpenMode::kReadWrite);
  std::vector<uint8_t> out(4);
  size_t got = 0;
  ASSERT_TRUE(read_ahead.ReadAt(100, out, &got).ok());

  const std::vector<uint8_t> written = {1, 2, 3, 4};
  ASSERT_TRUE(read_ahead.WriteAt(100, written).ok());
  ASSERT_TRUE(read_ahead.ReadAt(100, out, &got).ok());
  EXPECT_EQ(out, written);

  ASSERT_TRUE(read_ahead.Truncate(102).ok());
  ASSERT_TRUE(read_ahead.ReadAt(100, out, &got).ok());
  EXPECT_EQ(got, 2u);
}

}  // namespace
}  // namespace px
