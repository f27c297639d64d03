/*
 * Runs the real Qt grid on a form over a label table file and feeds it keyboard and mouse events
 * as a user would. Keys go to whichever widget has the focus, so a test opens the table and shows
 * the form before it types. Rows are numbered as in the table, while the grid's model and headers
 * count from the top visible row, and the helpers convert between the two with TopRow().
 * ExpectFile finally compares the file itself, through two separate readers.
 */
#include "tests/vcl/qt/TDBGridFixture.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "platform/db/TField.h"
#include "platform/paradox/check/TableChecker.h"
#include "platform/paradox/env/Env.h"
#include "platform/vcl/TApplication.h"
#include "tests/support/LabelTableFixture.h"
#include "tests/support/PxlibReader.h"
#include "tests/support/qt/QtTestApplication.h"

namespace gridtest {
namespace {

// The initialiser does the registration while the program's statics are set up, so no test has to
// ask for it.
const bool kQtApplication = testsupport::RegisterQtApplication();

}  // namespace

std::vector<std::string> Labels(int count) {
  return testsupport::NumberedLabels(count);
}

GridTest::GridTest() {
  Application->Title = "Etikettenformat-Import Pelora 6.5";
  Application->SetMessageBoxService(&boxes_);
  path_ = (dir_ / "userlabels2.db").string();
  source_.SetDataSet(&table_);
  table_.BeforeEdit = [this](TDataSet*) {
    // The text is recorded before the answer runs, so a refused edit still leaves an entry. grid_
    // is read when the event fires, not here, so the table must not enter edit state before the
    // grid is created below.
    before_edit_texts_.push_back(grid_->InplaceEditor()->text());
    if (before_edit_answer_) before_edit_answer_();
  };

  // The window's grid: 473 x 120 pixels, the form's font.
  QFont font("Liberation Sans");
  font.setPixelSize(11);
  form_.setFont(font);
  form_.resize(489, 200);
  // The form is the parent and deletes the grid and the button; form_ is declared after table_ and
  // source_, so it goes before them.
  grid_ = new TDBGrid(&form_);
  grid_->setGeometry(8, 8, 473, 120);
  grid_->SetOptions(kWindowGridOptions);
  grid_->SetColumn("Name", "Name", 439);
  grid_->SetDataSource(&source_);
  grid_->InplaceEditor()->Beep = [this] { ++beeps_; };
  button_ = new QPushButton("Importieren", &form_);
  button_->setGeometry(201, 136, 89, 25);
}

GridTest::~GridTest() {
  Application->SetMessageBoxService(nullptr);
}

void GridTest::CreateTable(const std::vector<std::string>& names) {
  CreateTable(names, testsupport::TargetLabelTableSpec());
}

void GridTest::CreateTable(const std::vector<std::string>& names, const px::TableSpec& spec) {
  std::vector<testsupport::LabelType> labels;
  for (const std::string& name : names) {
    testsupport::LabelType label;
    label.name = name;
    labels.push_back(label);
  }
  testsupport::CreateLabelTable(path_, spec, labels);
}

void GridTest::OpenTable(const std::vector<std::string>& names) {
  OpenTable(names, testsupport::TargetLabelTableSpec());
}

void GridTest::OpenTable(const std::vector<std::string>& names, const px::TableSpec& spec) {
  CreateTable(names, spec);
  table_.SetTableName(path_);
  table_.Open();
}

void GridTest::ShowForm() {
  form_.show();
  // Without an active window Qt reports no focus widget, and the key helpers would then fail.
  QApplication::setActiveWindow(&form_);
  grid_->setFocus();
  ASSERT_TRUE(FocusInGrid());
}

void GridTest::Press(int key, Qt::KeyboardModifiers modifiers) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr) << "no widget has the focus";
  QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

void GridTest::Type(const QString& text) {
  for (QChar c : text) {
    // Looked up again for each character, because a key that opens the editor can move the focus
    // there.
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "no widget has the focus";
    // Qt's codes for digits and Latin letters equal the upper-case character: "a" gives 0x41,
    // Qt::Key_A. A space or a hyphen goes out as Key_unknown, and only the event's text says what
    // was typed.
    const int key = c.isLetterOrNumber() ? static_cast<int>(c.toUpper().unicode())
                                         : static_cast<int>(Qt::Key_unknown);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &release);
  }
}

void GridTest::ClickRow(int row) {
  const QRect cell = grid_->RowRect(row);
  ASSERT_TRUE(grid_->viewport()->rect().contains(cell.center())) << "row " << row << " off screen";
  QTest::mouseClick(grid_->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

void GridTest::ClickIndicator(int row) {
  QHeaderView* indicator = grid_->verticalHeader();
  // Header sections count from the top visible row: row 5 with TopRow 3 is section 2.
  const int section = row - grid_->TopRow();
  const QPoint at(indicator->width() / 2, indicator->sectionViewportPosition(section) +
                                              indicator->sectionSize(section) / 2);
  QTest::mouseClick(indicator->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void GridTest::ClickTitle() {
  QHeaderView* titles = grid_->horizontalHeader();
  QTest::mouseClick(titles->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(titles->sectionSize(0) / 2, titles->height() / 2));
}

std::string GridTest::CurrentName() const {
  return table_.FieldByName("Name")->AsString();
}

int GridTest::ViewRow() const {
  const QModelIndex current = grid_->currentIndex();
  return current.isValid() ? grid_->TopRow() + current.row() : -1;
}

std::string GridTest::ShownText(int row) const {
  const int in_window = row - grid_->TopRow();
  const QAbstractItemModel* model = grid_->model();
  if (in_window < 0 || in_window >= model->rowCount()) {
    ADD_FAILURE() << "row " << row << " is not shown";
    return "";
  }
  return model->index(in_window, 0).data().toString().toStdString();
}

std::vector<std::string> GridTest::RowTexts() const {
  std::vector<std::string> texts;
  QScrollBar* scroll_bar = grid_->RecordScrollBar();
  const int top = scroll_bar->value();
  for (int row = 0; row < grid_->RowCount(); ++row) {
    // Scrolls only when the row is outside the window. The bar limits the value to its maximum, so
    // near the end the row may land below the top; ShownText therefore works from the actual
    // TopRow(). The old position is put back afterwards, since callers may still look at what was
    // on screen.
    if (row < grid_->TopRow() || row >= grid_->TopRow() + grid_->VisibleRowCount()) {
      scroll_bar->setValue(row);
    }
    texts.push_back(ShownText(row));
  }
  scroll_bar->setValue(top);
  return texts;
}

QString GridTest::EditorText() const {
  return grid_->InplaceEditor()->text();
}

bool GridTest::FocusInGrid() const {
  QWidget* focus = QApplication::focusWidget();
  return focus != nullptr && (focus == grid_ || grid_->isAncestorOf(focus));
}

void GridTest::ExpectFile(const std::vector<std::string>& names) {
  EXPECT_EQ(testsupport::NamesInFile(path_), names);

  auto findings = px::CheckTable(*px::Env::Default(), path_, {});
  ASSERT_TRUE(findings.ok()) << findings.status().message();
  for (const px::Finding& finding : *findings) ADD_FAILURE() << finding.message;

  std::string error;
  auto read = testsupport::ReadWithPxlib(path_, &error);
  ASSERT_TRUE(read.has_value()) << error;
  std::vector<std::string> pxlib_names;
  for (const auto& record : read->records) {
    // A null name counts as empty, and bytes that cannot be converted become "?", so the
    // comparison below reports them instead of stopping here.
    pxlib_names.push_back(
        record.at(0).is_null
            ? ""
            : testsupport::IconvToUtf8(record.at(0).bytes, "CP1252").value_or("?"));
  }
  EXPECT_EQ(pxlib_names, names) << "as pxlib reads the file";
}

}  // namespace gridtest
