/*
 * Checks how Application->Guard reports an exception that escapes the function it runs: one error
 * box with the application's title as caption and the message as text, closed with a full stop
 * where needed. Scripted boxes record what would have been shown.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/db/Exceptions.h"
#include "platform/vcl/TApplication.h"
#include "tests/support/workflow/ScriptedMessageBoxes.h"

namespace {

class DefaultExceptionDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // Application is shared by all tests, so the title is set anew each time; one test below
    // changes it.
    Application->Title = "Etikettenformat-Import Pelora 6.5";
    Application->SetMessageBoxService(&boxes_);
  }
  void TearDown() override { Application->SetMessageBoxService(nullptr); }

  testsupport::ScriptedMessageBoxes boxes_;
};

// The last character decides, by its code: '2', ':' and '?' lie above '.' and get a full stop,
// while '-', ',', ')' and the space lie below it and get none.
TEST_F(DefaultExceptionDisplay, AppendsFullStopOnlyAfterCharactersAboveIt) {
  struct Case {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Feld fehlt", "Feld fehlt."},
      {"Fehler 42", "Fehler 42."},
      {"Table2: Das Feld 'X' wurde nicht gefunden:", "Table2: Das Feld 'X' wurde nicht gefunden:."},
      {"Wirklich?", "Wirklich?."},
      {"Ende.", "Ende."},
      {"Achtung!", "Achtung!"},
      {"(Klammer)", "(Klammer)"},
      {"\"Zitat\"", "\"Zitat\""},
      {"Leerzeichen ", "Leerzeichen "},
      {"Komma,", "Komma,"},
      {"Strich-", "Strich-"},
      {"Umlaut ä", "Umlaut ä."},
      {"", ""},
  };
  for (const Case& c : cases) {
    // Emptied for each message, so that the count of one and index 0 refer to this message.
    boxes_.Clear();
    Application->Guard([&] { throw EDatabaseError(c.message); });
    ASSERT_EQ(boxes_.shown().size(), 1u) << c.message;
    EXPECT_EQ(boxes_.shown()[0].text, c.shown);
    EXPECT_EQ(boxes_.shown()[0].caption, "Etikettenformat-Import Pelora 6.5");
    EXPECT_EQ(boxes_.shown()[0].flags, MB_OK | MB_ICONERROR);
  }
}

TEST_F(DefaultExceptionDisplay, SilentAbortShowsNothingAndOtherExceptionsAreShown) {
  bool after_abort = false;
  Application->Guard([] { Abort(); });
  // The abort must end only its own Guard call; a later one still runs its function.
  Application->Guard([&] { after_abort = true; });
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_TRUE(after_abort);

  Application->Guard([] { throw std::runtime_error("kein Speicher"); });
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text, "kein Speicher.");
}

TEST_F(DefaultExceptionDisplay, CaptionFollowsTheCurrentTitle) {
  // Changed after SetUp, so the caption has to be read when the box is shown.
  Application->Title = "Anderer Titel";
  Application->Guard([] { throw EDBEngineError("Schlüsselverletzung.", 1); });
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].caption, "Anderer Titel");
  EXPECT_EQ(boxes_.shown()[0].text, "Schlüsselverletzung.");
}

}  // namespace
