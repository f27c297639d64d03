/*
 * Checks the grid's in-place editor: what text it accepts, and how the first change to a record
 * puts the table into edit state. A change has to pass the character check and then the data
 * source, which runs BeforeEdit while the old text still stands; a refusal at either point leaves
 * text and table as they were. The fixture records those calls in before_edit_texts_, and a test
 * makes them fail through before_edit_answer_. Focus decides where keys go, so a test shows the
 * form before it types.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Exceptions.h"
#include "platform/db/TField.h"
#include "platform/messagebox/MessageBoxService.h"
#include "platform/vcl/TApplication.h"
#include "tests/support/LabelTableFixture.h"
#include "tests/vcl/qt/TDBGridFixture.h"

namespace gridtest {
namespace {

// Triggers the editor's context menu entry `text`.
void Menu(GridTest& t, const QString& text) {
  // The caller owns the new menu. It is not popped up; the action is triggered directly.
  std::unique_ptr<QMenu> menu(t.grid_->InplaceEditor()->CreateContextMenu());
  for (QAction* action : menu->actions()) {
    if (action->text() == text) {
      // Triggering a disabled action does nothing, which would look like a refused change, so it
      // fails here. The assertion leaves this helper only, and the calling test goes on.
      ASSERT_TRUE(action->isEnabled()) << text.toStdString();
      action->trigger();
      return;
    }
  }
  ADD_FAILURE() << "no menu entry " << text.toStdString();
}

void SetClipboard(const QString& text) {
  QGuiApplication::clipboard()->setText(text);
}

class GridEditor : public GridTest {
 public:
  // Row 3, "Etikett 04", with the editor open and its text selected.
  void OpenEditorOnRow3() {
    OpenTable(Labels(6));
    ShowForm();
    table_.MoveToDisplayRow(3);
    Press(Qt::Key_F2);
    // A failure here returns to the test without stopping it, so the checks that follow may fail
    // too.
    ASSERT_TRUE(grid_->EditorMode());
  }
};

TEST_F(GridEditor, OpensWithItsTextSelectedAndHoldsAtMostTheFieldSize) {
  for (int size : {30, 10}) {
    table_.Close();
    path_ = (dir_ / ("size" + std::to_string(size) + ".db")).string();
    px::TableSpec spec = testsupport::TargetLabelTableSpec();
    // Changes the first field, Name, whose size the editor must take over as its limit.
    spec.fields[0].size = static_cast<uint8_t>(size);
    OpenTable({"Etikett"}, spec);
    ShowForm();
    Press(Qt::Key_F2);
    GridCellEditor* editor = grid_->InplaceEditor();
    EXPECT_EQ(editor->selectedText(), "Etikett") << size;
    EXPECT_EQ(editor->maxLength(), size);
    // 40 characters exceed both sizes. The first replaces the selected "Etikett", and those beyond
    // 30 or 10 are dropped.
    Type(QString(40, QChar('x')));
    EXPECT_EQ(EditorText(), QString(size, QChar('x')));
    Press(Qt::Key_Return);
    EXPECT_EQ(CurrentName(), std::string(static_cast<size_t>(size), 'x'));
    Press(Qt::Key_Escape);
  }
}

TEST_F(GridEditor, RefusesACharacterTheTableCannotHoldWithABeepAndStartsNoEdit) {
  struct Case {
    const char* driver;
    QString refused;   // not in the table's code page
    QString accepted;  // in it
  } cases[] = {
      {"DBWINUS0", QString::fromUtf8("ő"), QString::fromUtf8("€")},  // Windows-1252
      {"ascii", QString::fromUtf8("€"), QString::fromUtf8("ä")},     // code page 437
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    table_.Close();
    path_ = (dir_ / (std::string(c.driver) + ".db")).string();
    OpenTable({"Etikett"}, testsupport::TargetLabelTableSpec(c.driver));
    ShowForm();
    // Counters start afresh for each driver, so the expected numbers of beeps below are totals
    // within one case.
    beeps_ = 0;
    before_edit_texts_.clear();

    Type(c.refused);  // opens the editor, which refuses the character
    EXPECT_TRUE(grid_->EditorMode());
    EXPECT_EQ(beeps_, 1);
    EXPECT_EQ(EditorText(), "Etikett");
    EXPECT_EQ(table_.State(), dsBrowse);
    // The character is refused before the data source is asked, so BeforeEdit does not run.
    EXPECT_TRUE(before_edit_texts_.empty());

    // One character the table cannot hold refuses the whole paste; the "A" is not inserted on its
    // own.
    SetClipboard("A" + c.refused);
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(beeps_, 2);
    EXPECT_EQ(EditorText(), "Etikett");
    EXPECT_TRUE(before_edit_texts_.empty());

    // The refusals left the whole text selected, so this character replaces all of it.
    Type(c.accepted);
    EXPECT_EQ(beeps_, 2);
    EXPECT_EQ(EditorText(), c.accepted);
    EXPECT_EQ(table_.State(), dsEdit);
    // The first Esc restores the text, the second leaves edit state.
    Press(Qt::Key_Escape);
    Press(Qt::Key_Escape);
    EXPECT_EQ(table_.State(), dsBrowse);
  }
}

// Every kind of first change asks the data source to start the edit while
// the text is still unchanged, and is dropped when that is refused.
TEST_F(GridEditor, EveryKindOfFirstChangeStartsTheEditBeforeItTakesEffect) {
  // The cases start from "Etikett 04" with all of it selected, so a typed or pasted text replaces
  // it and a deletion empties it.
  struct Change {
    const char* what;
    std::function<void(GridTest&)> act;
    QString after;  // the text once the change is taken
  } changes[] = {
      {"typed character", [](GridTest& t) { t.Type("x"); }, "x"},
      {"Backspace", [](GridTest& t) { t.Press(Qt::Key_Backspace); }, ""},
      {"Delete", [](GridTest& t) { t.Press(Qt::Key_Delete); }, ""},
      {"Ctrl+Backspace at the end",
       [](GridTest& t) {
         // Drops the selection and moves the caret to the end, so Ctrl+Backspace removes just the
         // word "04" and the space before it remains.
         t.Press(Qt::Key_End);
         t.Press(Qt::Key_Backspace, Qt::ControlModifier);
       },
       "Etikett "},
      {"Ctrl+X", [](GridTest& t) { t.Press(Qt::Key_X, Qt::ControlModifier); }, ""},
      {"Shift+Delete", [](GridTest& t) { t.Press(Qt::Key_Delete, Qt::ShiftModifier); }, ""},
      {"Ctrl+V", [](GridTest& t) { t.Press(Qt::Key_V, Qt::ControlModifier); }, "Neu"},
      {"Shift+Insert", [](GridTest& t) { t.Press(Qt::Key_Insert, Qt::ShiftModifier); }, "Neu"},
      {"menu: cut", [](GridTest& t) { Menu(t, "&Ausschneiden"); }, ""},
      {"menu: paste", [](GridTest& t) { Menu(t, "&Einfügen"); }, "Neu"},
      {"menu: clear", [](GridTest& t) { Menu(t, "&Löschen"); }, ""},
  };
  for (bool refuse : {true, false}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.what) + (refuse ? ", refused" : ", allowed"));
      table_.Close();
      path_ = (dir_ / "edit.db").string();
      // The 22 runs share one file name, so the folder is emptied for a fresh table. The table is
      // closed first because its file is deleted here.
      std::filesystem::remove_all(dir_.path());
      std::filesystem::create_directory(dir_.path());
      OpenEditorOnRow3();
      // Set again in each run, since a successful cut leaves "Etikett 04" on the clipboard and a
      // later paste would insert that.
      SetClipboard("Neu");
      before_edit_texts_.clear();
      // Abort() thrown from BeforeEdit is a refusal without a message. An empty function lets the
      // edit go ahead.
      before_edit_answer_ = refuse ? std::function<void()>([] { Abort(); }) : nullptr;

      change.act(*this);

      ASSERT_EQ(before_edit_texts_.size(), 1u);
      EXPECT_EQ(before_edit_texts_[0], "Etikett 04") << "asked before the change took effect";
      EXPECT_TRUE(boxes_.shown().empty()) << "a silent abort shows nothing";
      if (refuse) {
        EXPECT_EQ(EditorText(), "Etikett 04");
        EXPECT_FALSE(grid_->InplaceEditor()->isModified());
        EXPECT_EQ(table_.State(), dsBrowse);
      } else {
        EXPECT_EQ(EditorText(), change.after);
        EXPECT_TRUE(grid_->InplaceEditor()->isModified());
        EXPECT_EQ(table_.State(), dsEdit);
      }
      EXPECT_TRUE(grid_->EditorMode());
      before_edit_answer_ = nullptr;
    }
  }
}

TEST_F(GridEditor, OpeningTheEditorAndMovingInItAskNothing) {
  OpenTable(Labels(6));
  ShowForm();
  // With an empty clipboard, Ctrl+V below has nothing to insert.
  SetClipboard("");
  Press(Qt::Key_Return);  // opens
  // The order matters. Delete follows End and Backspace follows Home, where neither has anything
  // to remove. Ctrl+V comes before Ctrl+C fills the clipboard, and the last Home drops the
  // selection of Ctrl+A so that Ctrl+X has nothing to cut.
  struct Key {
    int key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {
      {Qt::Key_Left, Qt::NoModifier},     {Qt::Key_Right, Qt::NoModifier},
      {Qt::Key_End, Qt::NoModifier},      {Qt::Key_Delete, Qt::NoModifier},     // at the end
      {Qt::Key_Home, Qt::NoModifier},     {Qt::Key_Backspace, Qt::NoModifier},  // at the start
      {Qt::Key_V, Qt::ControlModifier},                                         // nothing to paste
      {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_C, Qt::ControlModifier},
      {Qt::Key_A, Qt::ControlModifier},   {Qt::Key_Home, Qt::NoModifier},
      {Qt::Key_X, Qt::ControlModifier},  // nothing selected
  };
  for (const Key& k : keys) Press(k.key, k.modifiers);
  // Selects the text again, because Menu() requires the copy entry to be enabled.
  Press(Qt::Key_A, Qt::ControlModifier);
  Menu(*this, "&Kopieren");
  Menu(*this, "Alles &markieren");
  EXPECT_TRUE(before_edit_texts_.empty());
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_EQ(EditorText(), "Etikett 01");
  EXPECT_TRUE(grid_->EditorMode());
}

TEST_F(GridEditor, OnlyTheFirstChangeOfARecordAsks) {
  OpenEditorOnRow3();
  Type("Neuer Name");
  Press(Qt::Key_Backspace);
  // Ten characters and a Backspace are eleven changes, but the table is in edit state after the
  // first, so BeforeEdit runs once.
  EXPECT_EQ(before_edit_texts_.size(), 1u);
  EXPECT_EQ(EditorText(), "Neuer Nam");
  EXPECT_EQ(table_.State(), dsEdit);
}

TEST_F(GridEditor, AnEditRefusedAfterEnteringEditStateDropsOnlyThatChange) {
  // What the lower grid's question does on "Abbrechen": the record stays in
  // edit state and takes the following changes without asking again.
  int after_edit_calls = 0;
  // AfterEdit runs when the table is already in edit state, so aborting here loses the typed
  // character but not the state.
  table_.AfterEdit = [&](TDataSet*) {
    ++after_edit_calls;
    Abort();
  };
  OpenEditorOnRow3();
  Type("x");
  EXPECT_EQ(EditorText(), "Etikett 04");
  EXPECT_EQ(table_.State(), dsEdit);
  EXPECT_EQ(grid_->IndicatorMarkOf(3), IndicatorMark::kEdit);
  // Esc right away leaves edit state: nothing was typed.
  Press(Qt::Key_Escape);
  // One Esc is enough here because the editor's text is unchanged. After the "y" below it takes
  // two.
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_FALSE(grid_->EditorMode());

  Type("x");  // asks again, is refused again
  EXPECT_EQ(after_edit_calls, 2);
  Type("y");
  EXPECT_EQ(EditorText(), "y");
  EXPECT_EQ(after_edit_calls, 2);
  Press(Qt::Key_Escape);  // restores the text
  EXPECT_EQ(table_.State(), dsEdit);
  Press(Qt::Key_Escape);  // leaves edit state
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(GridEditor, AFailedEditIsShownAndDropsTheChange) {
  OpenEditorOnRow3();
  before_edit_answer_ = [] { throw EDatabaseError("Datensatz gesperrt"); };
  Type("x");
  ASSERT_EQ(boxes_.shown().size(), 1u);
  // The message is shown with a full stop added to the exception's text. Unlike Abort(), a
  // database error is reported to the user.
  EXPECT_EQ(boxes_.shown()[0].text, "Datensatz gesperrt.");
  EXPECT_EQ(boxes_.shown()[0].caption, Application->Title);
  EXPECT_EQ(boxes_.shown()[0].flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(EditorText(), "Etikett 04");
  EXPECT_EQ(table_.State(), dsBrowse);
}

TEST_F(GridEditor, TableThatCannotBeModifiedTakesNoChangeAndNoNewRecord) {
  const std::vector<std::string> names = Labels(3);
  CreateTable(names);
  // The file has to be made read-only between creating and opening it, which is why OpenTable() is
  // not used.
  testsupport::MakeReadOnly(path_);
  table_.SetTableName(path_);
  table_.Open();
  ASSERT_FALSE(table_.CanModify());
  ShowForm();

  Type("x");  // opens the editor, changes nothing
  // Closes the editor, so that the following keys act on the grid and not on the text.
  Press(Qt::Key_Escape);
  Press(Qt::Key_Insert);
  // Goes to the last record, row 2, from where Down would otherwise begin a new one.
  Press(Qt::Key_End);
  Press(Qt::Key_Down);  // no append
  Press(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_TRUE(before_edit_texts_.empty());
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_EQ(RowTexts(), names);
  EXPECT_EQ(CurrentRow(), 2);
}

TEST_F(GridEditor, WithoutAutoEditTheCellTakesNoChange) {
  // Without AutoEdit the data source does not start an edit for a keystroke, so the change is
  // dropped before BeforeEdit is reached.
  source_.AutoEdit = false;
  OpenEditorOnRow3();
  Type("x");
  EXPECT_EQ(EditorText(), "Etikett 04");
  EXPECT_TRUE(before_edit_texts_.empty());
  EXPECT_EQ(table_.State(), dsBrowse);
}

TEST_F(GridEditor, TypingIntoAnEmptyTableStartsANewRecordWithoutAsking) {
  OpenTable({});
  ShowForm();
  ASSERT_EQ(grid_->RowCount(), 1) << "one blank row to type into";
  EXPECT_EQ(grid_->IndicatorMarkOf(0), IndicatorMark::kBrowse);
  Type("Neu");
  EXPECT_EQ(table_.State(), dsInsert);
  EXPECT_EQ(grid_->IndicatorMarkOf(0), IndicatorMark::kInsert);
  EXPECT_EQ(EditorText(), "Neu");
  // With no record to edit, the typing inserts one, and an insert does not run BeforeEdit.
  EXPECT_TRUE(before_edit_texts_.empty());
  Press(Qt::Key_Up);  // posts
  EXPECT_EQ(table_.State(), dsBrowse);
  ExpectFile({"Neu"});
}

TEST_F(GridEditor, ContextMenuSpeaksGerman) {
  OpenEditorOnRow3();
  std::unique_ptr<QMenu> menu(grid_->InplaceEditor()->CreateContextMenu());
  std::vector<QString> texts;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) texts.push_back(action->text());
  }
  // Compares the order as well as the words; the & marks the shortcut letter and is part of the
  // text.
  EXPECT_EQ(texts, (std::vector<QString>{"&Rückgängig", "&Ausschneiden", "&Kopieren", "&Einfügen",
                                         "&Löschen", "Alles &markieren"}));
}

}  // namespace
}  // namespace gridtest
