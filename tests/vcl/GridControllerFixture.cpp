/*
 * Drives a grid controller without a toolkit: simulated keys go in, and tests check what the
 * controller told a fake view and what reached a real table file. Press and Type send a key to the
 * controller or, while the editor is open, to a small line edit kept in the view's fields. The
 * table must be open before records are read, and Press needs the grid focused.
 */
#include "tests/vcl/GridControllerFixture.h"

#include <algorithm>
#include <cstdio>

#include "platform/db/TField.h"
#include "platform/paradox/check/TableChecker.h"
#include "platform/paradox/env/Env.h"
#include "platform/vcl/TApplication.h"
#include "tests/support/LabelTableFixture.h"

namespace gridcore {

std::vector<std::string> Labels(int count) {
  return testsupport::NumberedLabels(count);
}

// Empties the queue before running it, so a task that posts another leaves that one for the next
// call and the vector being walked never grows.
void ManualScheduler::RunPosted() {
  std::vector<std::function<void()>> now;
  now.swap(posted);
  for (auto& task : now) task();
}

void FakeGridView::OpenEditor(const std::string& text, int max_length) {
  editor_open = true;
  editor_max_length = max_length;
  LoadEditor(text);
}

void FakeGridView::LoadEditor(const std::string& text) {
  // The limit counts bytes, and a negative one acts as 0, which leaves the text empty. With a
  // limit of 7, "Etikett 01" loads as "Etikett".
  editor_text = text.substr(0, static_cast<size_t>(std::max(editor_max_length, 0)));
  editor_modified = false;
  editor_all_selected = true;
}

bool FakeGridView::TakeFocusForClick() {
  if (!focus_held_elsewhere) focus_in_grid = true;
  return focus_in_grid;
}

GridControllerTest::GridControllerTest() {
  Application->SetMessageBoxService(&boxes_);
  path_ = (dir_ / "userlabels2.db").string();
  source_.SetDataSet(&table_);
  table_.BeforeEdit = [this](TDataSet*) { before_edit_texts_.push_back(view_.editor_text); };
  grid_.SetOptions(kWindowGridOptions);
  grid_.SetColumn("Name", "Name", 439);
  grid_.SetDataSource(&source_);
}

GridControllerTest::~GridControllerTest() {
  grid_.SetDataSource(nullptr);
  // Application outlives this test and boxes_ does not, so the pointer must not stay behind.
  Application->SetMessageBoxService(nullptr);
}

void GridControllerTest::OpenTable(const std::vector<std::string>& names) {
  std::vector<testsupport::LabelType> labels;
  for (const std::string& name : names) labels.push_back({name});
  testsupport::CreateLabelTable(path_, testsupport::TargetLabelTableSpec(), labels);
  table_.SetTableName(path_);
  table_.Open();
}

void GridControllerTest::Press(GridKeyCode code, bool ctrl, bool shift) {
  GridKey key;
  key.code = code;
  key.ctrl = ctrl;
  key.shift = shift;
  Deliver(key);
}

void GridControllerTest::Type(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    // One character of UTF-8: its lead byte and the bytes that continue it.
    size_t length = 1;
    // Continuation bytes start with the bits 10: "ä" is C3 A4, and A4 & C0 gives 80, so both bytes
    // go out as one key.
    while (at + length < text.size() &&
           (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80) {
      ++length;
    }
    const std::string typed = text.substr(at, length);
    at += length;
    GridKey key;
    key.types_text = true;
    // Checked for each character, because the first may open the editor and the rest then go
    // straight into it.
    if (view_.editor_open) {
      EditorKey(key, typed);
    } else if (grid_.Key(key) == GridKeyOutcome::kIntoEditor) {
      EditorKey(key, typed);
    }
  }
}

void GridControllerTest::Deliver(const GridKey& key) {
  ASSERT_TRUE(view_.focus_in_grid) << "the grid does not have the focus";
  if (view_.editor_open) {
    EditorKey(key, "");
    return;
  }
  if (grid_.Key(key) == GridKeyOutcome::kIntoEditor) EditorKey(key, "");
}

void GridControllerTest::EditorKey(const GridKey& key, const std::string& typed) {
  if (KeyBelongsToGrid(key)) {
    grid_.Key(key);
    return;
  }
  if (key.code == GridKeyCode::kBackspace) {
    // The controller is asked while the old text still stands; if it refuses, text and flags stay
    // as they were.
    if (view_.editor_text.empty() || !grid_.BeforeEditorChange("")) return;
    if (view_.editor_all_selected) {
      view_.editor_text.clear();
    } else {
      view_.editor_text.pop_back();
    }
  } else if (!typed.empty()) {
    if (!grid_.BeforeEditorChange(typed)) return;
    view_.editor_text = view_.editor_all_selected ? typed : view_.editor_text + typed;
  } else {
    return;
  }
  view_.editor_all_selected = false;
  view_.editor_modified = true;
}

std::string GridControllerTest::CurrentName() const {
  return table_.FieldByName("Name")->AsString();
}

bool GridControllerTest::OnScreen(int64_t row) const {
  // With first_row 3 and 6 visible rows this accepts rows 3 to 8; a row_count of 7 ends it at 6.
  return row >= view_.first_row && row < view_.first_row + view_.visible_rows &&
         row < view_.row_count;
}

std::string GridControllerTest::ShownText(int row) const {
  if (!OnScreen(row)) {
    ADD_FAILURE() << "row " << row << " is not shown";
    return "";
  }
  return grid_.Rows().CellText(static_cast<int>(row - grid_.Rows().FirstRow()));
}

void GridControllerTest::ExpectFile(const std::vector<std::string>& names) {
  EXPECT_EQ(testsupport::NamesInFile(path_), names);
  auto findings = px::CheckTable(*px::Env::Default(), path_, {});
  ASSERT_TRUE(findings.ok()) << findings.status().message();
  for (const px::Finding& finding : *findings) ADD_FAILURE() << finding.message;
}

}  // namespace gridcore
