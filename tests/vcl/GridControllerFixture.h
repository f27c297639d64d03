#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/db/TDataSource.h"
#include "platform/db/TTable.h"
#include "platform/vcl/Form1Definition.h"
#include "platform/vcl/GridController.h"
#include "platform/vcl/GridView.h"
#include "platform/vcl/Scheduler.h"
#include "tests/support/TestPaths.h"
#include "tests/support/workflow/ScriptedMessageBoxes.h"

namespace gridcore {

// The options of the window's lower grid (the upper one adds
// dgAlwaysShowSelection).
inline const TDBGridOptions kWindowGridOptions = Form1Definition().Find("DBGrid2")->column.options;

// "Etikett 01" ... "Etikett nn".
std::vector<std::string> Labels(int count);

// Work posted or repeated, run when the test says.
class ManualScheduler : public Scheduler {
 public:
  void Post(std::function<void()> task) override { posted.push_back(std::move(task)); }
  void Repeat(int, std::function<void()> tick) override { ticks.push_back(std::move(tick)); }
  void RunPosted();

  std::vector<std::function<void()>> posted;
  std::vector<std::function<void()>> ticks;
};

// A grid on a screen without a toolkit: it keeps what the controller told
// it, and its editor behaves as a line edit does for the keys the tests
// type (text all selected after a load; a typed character replaces it).
class FakeGridView : public GridView {
 public:
  int VisibleRowCount() const override { return visible_rows; }
  bool IsShowing() const override { return showing; }
  void ShowRows(int64_t first, int64_t count) override {
    first_row = first;
    row_count = count;
  }
  void RedrawRow(int64_t) override {}
  void RedrawIndicator() override {}
  void OpenEditor(const std::string& text, int max_length) override;
  void CloseEditor() override { editor_open = false; }
  void LoadEditor(const std::string& text) override;
  std::string EditorText() const override { return editor_text; }
  bool EditorModified() const override { return editor_modified; }
  void SetEditorUnmodified() override { editor_modified = false; }
  void SelectAllInEditor() override { editor_all_selected = true; }
  bool HasFocusWithin() const override { return focus_in_grid; }
  bool TakeFocusForClick() override;
  void FocusNextControl(bool) override { focus_in_grid = false; }
  void HoldFocusAgainstClick() override {
    focus_in_grid = true;
    click_held = true;
  }
  void ReleaseHeldClick() override { click_held = false; }
  void Beep() override { ++beeps; }

  int visible_rows = 6;
  bool showing = true;
  int64_t first_row = 0;
  int64_t row_count = 0;
  bool editor_open = false;
  std::string editor_text;
  int editor_max_length = 0;
  bool editor_modified = false;
  bool editor_all_selected = false;
  bool focus_in_grid = false;
  // Another control refuses to give up the focus.
  bool focus_held_elsewhere = false;
  bool click_held = false;
  int beeps = 0;
};

// The window's grid over a label table in a temporary folder, showing
// "Name". Message boxes are scripted.
class GridControllerTest : public ::testing::Test {
 public:
  GridControllerTest();
  ~GridControllerTest() override;

  // Creates the label table (the 6.5 record) with these names and opens it.
  void OpenTable(const std::vector<std::string>& names);
  // The window is shown and the grid has the focus.
  void ShowForm() { view_.focus_in_grid = true; }

  // A key goes to the editor while it is open and has the focus, else to
  // the grid, as the keyboard sends it.
  void Press(GridKeyCode code, bool ctrl = false, bool shift = false);
  // Each character as a key that types it.
  void Type(const std::string& text);

  std::string CurrentName() const;
  int CurrentRow() const { return static_cast<int>(table_.CurrentDisplayRow()); }
  // Whether display row `row` lies in the rows on screen.
  bool OnScreen(int64_t row) const;
  // The text the grid shows in `row`; the row must be on screen.
  std::string ShownText(int row) const;

  // The names in the table file, read with the engine, whose checker also
  // finds nothing wrong with it.
  void ExpectFile(const std::vector<std::string>& names);

  testsupport::TempDir dir_;
  std::string path_;
  testsupport::ScriptedMessageBoxes boxes_;
  TTable table_{"Table2"};
  TDataSource source_;
  FakeGridView view_;
  ManualScheduler scheduler_;
  GridController grid_{view_, scheduler_};
  // Every BeforeEdit, with the editor's text at that moment.
  std::vector<std::string> before_edit_texts_;

 private:
  void Deliver(const GridKey& key);
  void EditorKey(const GridKey& key, const std::string& typed);
};

}  // namespace gridcore
