// The window core's headers after <windows.h>, whose macros MessageBox,
// MB_* and SW_* would otherwise rewrite our names.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/messagebox/MessageBoxService.h"
#include "platform/vcl/Form1Definition.h"
#include "platform/vcl/FormDefinition.h"
#include "platform/vcl/GridKey.h"
#include "platform/vcl/GridOptions.h"
#include "platform/vcl/GridView.h"
#include "platform/vcl/MainWindowView.h"
#include "platform/vcl/Scheduler.h"
#include "platform/vcl/ShowCommand.h"
#include "platform/vcl/TApplication.h"

namespace {

// Stands in for the user: it answers Yes to every box and keeps the flags of the last one. The -1
// remains if no box was shown.
class Answer : public MessageBoxService {
 public:
  int Show(const std::string&, const std::string&, int flags) override {
    flags_ = flags;
    return IDYES;
  }
  int flags_ = -1;
};

TEST(WindowsHeadersTest, OurNumbersAreWindowsOwn) {
  // Checked while compiling, so a differing number stops the build instead of failing a test.
  static_assert(MB_YESNO == 0x04 && MB_ICONQUESTION == 0x20 && IDYES == 6 && IDNO == 7);
  EXPECT_EQ(static_cast<int>(ShowCommand::kNormal), SW_SHOWNORMAL);
  EXPECT_EQ(static_cast<int>(ShowCommand::kMaximized), SW_SHOWMAXIMIZED);
  EXPECT_EQ(static_cast<int>(ShowCommand::kMinNoActive), SW_SHOWMINNOACTIVE);
}

TEST(WindowsHeadersTest, TheApplicationsBoxIsReachedWhereMessageBoxIsAMacro) {
  Answer answer;
  Application->SetMessageBoxService(&answer);
#pragma push_macro("MessageBox")
#undef MessageBox
  // With the macro in force, the preprocessor would turn this name into MessageBoxA or
  // MessageBoxW. It is lifted for this one call and then restored.
  const int result = Application->MessageBox("Sicher?", "Bestätigung", MB_YESNO);
#pragma pop_macro("MessageBox")
  // `answer` is a local, so Application must let go of it before the test returns.
  Application->SetMessageBoxService(nullptr);
  EXPECT_EQ(result, IDYES);
  EXPECT_EQ(answer.flags_, MB_YESNO);
}

}  // namespace
