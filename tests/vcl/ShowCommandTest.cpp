/*
 * Checks the arithmetic that centres a window and the numeric values of the show commands.
 */
#include "platform/vcl/ShowCommand.h"

#include <gtest/gtest.h>

namespace {

TEST(ShowCommandTest, CentredPositionTruncatesAndNeverGoesNegative) {
  // Half of 1024 - 501 is 261.5, cut to 261; 400 - 501 is negative, so 0.
  EXPECT_EQ(CentredPosition(1024, 768, 501, 431), (ScreenPoint{261, 168}));
  EXPECT_EQ(CentredPosition(400, 300, 501, 431), (ScreenPoint{0, 0}));
}

TEST(ShowCommandTest, NumbersAreThoseOfWindowsShowCommands) {
  // A Windows program entry passes its nCmdShow straight through.
  EXPECT_EQ(static_cast<int>(ShowCommand::kNormal), 1);
  EXPECT_EQ(static_cast<int>(ShowCommand::kMaximized), 3);
  EXPECT_EQ(static_cast<int>(ShowCommand::kMinNoActive), 7);
}

}  // namespace
