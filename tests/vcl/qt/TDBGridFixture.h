#pragma once

#include <gtest/gtest.h>

#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/TDataSource.h"
#include "platform/db/TTable.h"
#include "platform/paradox/create/TableCreator.h"
#include "platform/vcl/Form1Definition.h"
#include "platform/vcl/qt/TDBGrid.h"
#include "tests/support/TestPaths.h"
#include "tests/support/workflow/ScriptedMessageBoxes.h"

namespace gridtest {

// The options of the window's lower grid (the upper one adds
// dgAlwaysShowSelection).
inline const TDBGridOptions kWindowGridOptions = Form1Definition().Find("DBGrid2")->column.options;

// "Etikett 01" ... "Etikett nn", numbered with as many digits as `count`
// has (at least two): names whose order is plain to see.
std::vector<std::string> Labels(int count);

// A form as the window has it: a grid of the window's size over a label
// table in a temporary folder, showing "Name", and a button that can take
// the focus. Message boxes are scripted.
class GridTest : public ::testing::Test {
 public:
  GridTest();
  ~GridTest() override;

  // Creates the label table at path_ (the 6.5 record unless told) with
  // these names, and opens it.
  void CreateTable(const std::vector<std::string>& names);
  void CreateTable(const std::vector<std::string>& names, const px::TableSpec& spec);
  void OpenTable(const std::vector<std::string>& names);
  void OpenTable(const std::vector<std::string>& names, const px::TableSpec& spec);
  // Shows the form, makes it the active window and gives the grid the focus.
  void ShowForm();

  // Keys go where the keyboard sends them: to the focus widget.
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Each character as a key that types it.
  void Type(const QString& text);
  void ClickRow(int row);
  void ClickIndicator(int row);
  void ClickTitle();

  std::string CurrentName() const;
  int CurrentRow() const { return static_cast<int>(table_.CurrentDisplayRow()); }
  // The texts of all rows as the grid's model gives them.
  // The row the view marks as current, as a row of the table (-1: none).
  int ViewRow() const;
  // The text the grid shows in `row`; the row must be on screen.
  std::string ShownText(int row) const;
  // Every row's text, gathered by scrolling through the grid.
  std::vector<std::string> RowTexts() const;
  QString EditorText() const;
  bool FocusInGrid() const;

  // The names in the table file, read with the engine; the file is also
  // checked by the engine's structural checker and read back with pxlib.
  void ExpectFile(const std::vector<std::string>& names);

  testsupport::TempDir dir_;
  std::string path_;
  testsupport::ScriptedMessageBoxes boxes_;
  TTable table_{"Table2"};
  TDataSource source_;
  QWidget form_;
  TDBGrid* grid_;
  QPushButton* button_;
  // Every BeforeEdit, with the editor's text at that moment.
  std::vector<QString> before_edit_texts_;
  // Set to make BeforeEdit refuse.
  std::function<void()> before_edit_answer_;
  int beeps_ = 0;
};

}  // namespace gridtest
