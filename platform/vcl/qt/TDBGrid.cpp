#include "platform/vcl/qt/TDBGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>
#include <climits>

#include "platform/db/TDataSet.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/qt/DataSetModel.h"
#include "platform/vcl/qt/GridCellPainter.h"
#include "platform/vcl/qt/IndicatorColumn.h"
#include "platform/vcl/qt/PendingClickBlocker.h"
#include "platform/vcl/qt/QtGridKey.h"

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent),
      model_(new DataSetModel(&controller_, this)),
      indicator_(new IndicatorColumn(this)),
      painter_(new GridCellPainter(this)),
      editor_(nullptr),
      click_blocker_(new PendingClickBlocker(this)),
      scroll_bar_(new QScrollBar(Qt::Vertical, this)),
      controller_(*this, scheduler_) {
  setVerticalHeader(indicator_);
  setModel(model_);
  setItemDelegate(painter_);
  indicator_->SetMarkOf([this](int64_t row) { return controller_.IndicatorMarkOf(row); });
  indicator_->SetFirstRow([this] { return model_->FirstRow(); });
  indicator_->SetOnRowPressed([this](int row) { controller_.ClickRow(row, /*on_cell=*/false); });
  painter_->SetHighlighted(
      [this](int row) { return controller_.IsHighlighted(model_->FirstRow() + row); });

  // Selection, editing and scrolling to the current index are the grid's
  // own business: Qt's versions of them would move the view behind the
  // data set's back.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);
  setAutoScroll(false);
  setShowGrid(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  // The view's own scroll bar would scroll within the model's window; the
  // grid's takes its place, beside it in the scroll area's frame, and scrolls
  // the window over the table.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  verticalScrollBar()->hide();
  addScrollBarWidget(scroll_bar_, Qt::AlignTop);
  scroll_bar_->setFocusPolicy(Qt::NoFocus);
  scroll_bar_->setRange(0, 0);
  connect(scroll_bar_, &QScrollBar::valueChanged, this,
          [this](int value) { Application->Guard([&] { controller_.ScrollTo(value); }); });

  QHeaderView* titles = horizontalHeader();
  titles->setSectionsClickable(false);
  titles->setSectionsMovable(false);
  titles->setHighlightSections(false);
  titles->setStretchLastSection(false);
  titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  titles->setMinimumSectionSize(1);
  titles->viewport()->installEventFilter(this);
  indicator_->setMinimumSectionSize(1);

  editor_ = new GridCellEditor(this, viewport());
  editor_->Beep = [] { QApplication::beep(); };
  editor_->hide();

  focus_connection_ = connect(qApp, &QApplication::focusChanged, this, &TDBGrid::OnFocusChanged);
  ApplyLayout();
}

TDBGrid::~TDBGrid() {
  // Destroying widgets moves the focus; nothing of this grid may run then.
  disconnect(focus_connection_);
  controller_.SetDataSource(nullptr);
  indicator_->SetMarkOf(nullptr);
  indicator_->SetOnRowPressed(nullptr);
  painter_->SetHighlighted(nullptr);
  model_->Detach();
  delete editor_;
  editor_ = nullptr;
}

// ------------------------------------------------------------ properties

void TDBGrid::SetDataSource(TDataSource* source) {
  controller_.SetDataSource(source);
}

void TDBGrid::SetOptions(TDBGridOptions options) {
  controller_.SetOptions(options);
  ApplyLayout();
}

void TDBGrid::SetColumn(const std::string& field_name, const std::string& title, int width) {
  controller_.SetColumn(field_name, title, width);
  model_->TitleChanged();
  ApplyLayout();
}

void TDBGrid::ApplyLayout() {
  const TDBGridOptions options = controller_.Options();
  const int column_line = (options & dgColLines) ? 1 : 0;
  const int row_line = (options & dgRowLines) ? 1 : 0;
  painter_->SetLines(column_line != 0, row_line != 0);
  // A text line and a little air, as the form's font gives them; the lines
  // come on top of the cells' sizes.
  const int row_height = fontMetrics().height() + 3 + row_line;
  indicator_->setDefaultSectionSize(row_height);
  indicator_->setFixedWidth(kIndicatorWidth + column_line);
  indicator_->setVisible((options & dgIndicator) != 0);

  QHeaderView* titles = horizontalHeader();
  titles->setFixedHeight(row_height);
  titles->setVisible((options & dgTitles) != 0);
  titles->setSectionResizeMode((options & dgColumnResize) ? QHeaderView::Interactive
                                                          : QHeaderView::Fixed);
  setColumnWidth(0, controller_.ColumnWidth() + column_line);
  PlaceEditor();
  viewport()->update();
}

// ------------------------------------------------------------ rows shown

int TDBGrid::RowCount() const {
  return static_cast<int>(std::min<int64_t>(controller_.Rows().TotalRows(), INT_MAX));
}

int TDBGrid::TopRow() const {
  return static_cast<int>(controller_.Rows().FirstRow());
}

int TDBGrid::VisibleRowCount() const {
  const int row_height = std::max(1, indicator_->defaultSectionSize());
  return std::max(1, viewport()->height() / row_height);
}

QRect TDBGrid::RowRect(int row) const {
  // Every row has the same height, so a row outside the window lies where
  // it would if the view held all of them.
  const int height = indicator_->defaultSectionSize();
  const int top = static_cast<int>(ModelRowOf(row)) * height;
  return QRect(columnViewportPosition(0), top, columnWidth(0), height);
}

int64_t TDBGrid::ModelRowOf(int64_t row) const {
  return row - model_->FirstRow();
}

void TDBGrid::ShowRows(int64_t first_row, int64_t row_count) {
  executeDelayedItemsLayout();
  model_->Sync();
  const int64_t last_top = std::max<int64_t>(row_count - VisibleRowCount(), 0);
  {
    const QSignalBlocker quiet(scroll_bar_);
    scroll_bar_->setRange(0, static_cast<int>(std::min<int64_t>(last_top, INT_MAX)));
    scroll_bar_->setPageStep(VisibleRowCount());
    scroll_bar_->setSingleStep(1);
    scroll_bar_->setValue(static_cast<int>(std::min<int64_t>(first_row, INT_MAX)));
  }
  // The view's current index marks the current record while it is in the
  // window, and nothing while it is scrolled away.
  const int64_t current = controller_.Active() ? controller_.DataSet()->CurrentDisplayRow() : -1;
  const int64_t row = current >= 0 ? ModelRowOf(current) : -1;
  const bool shown = row >= 0 && row < model_->rowCount();
  selectionModel()->setCurrentIndex(shown ? model_->index(static_cast<int>(row), 0) : QModelIndex(),
                                    QItemSelectionModel::NoUpdate);
  PlaceEditor();
  viewport()->update();
  indicator_->viewport()->update();
}

void TDBGrid::RedrawRow(int64_t row) {
  model_->RowChanged(row);
}

void TDBGrid::RedrawIndicator() {
  indicator_->viewport()->update();
}

// ------------------------------------------------------------ cell editor

void TDBGrid::OpenEditor(const std::string& text, int max_length) {
  editor_->setMaxLength(max_length);
  editor_->setFont(font());
  editor_->Load(QString::fromStdString(text));
  PlaceEditor();
  editor_->show();
  if (HasFocusWithin()) editor_->setFocus(Qt::OtherFocusReason);
  viewport()->update();
}

void TDBGrid::CloseEditor() {
  // Hiding a focused widget would send the focus on along the tab chain,
  // out of the grid.
  if (editor_->hasFocus()) setFocus(Qt::OtherFocusReason);
  editor_->hide();
  viewport()->update();
}

void TDBGrid::LoadEditor(const std::string& text) {
  editor_->Load(QString::fromStdString(text));
  PlaceEditor();
}

std::string TDBGrid::EditorText() const {
  return editor_->text().toStdString();
}

bool TDBGrid::EditorModified() const {
  return editor_->isModified();
}

void TDBGrid::SetEditorUnmodified() {
  editor_->setModified(false);
}

void TDBGrid::SelectAllInEditor() {
  editor_->selectAll();
}

void TDBGrid::PlaceEditor() {
  if (!controller_.EditorMode()) return;
  const int64_t row = controller_.CurrentRow();
  if (row < 0) return;
  // Scrolled away from the current record, the editor goes out of sight
  // with its row and keeps its text.
  editor_->setGeometry(painter_->Interior(RowRect(static_cast<int>(row))));
}

bool TDBGrid::BeforeChange(const QString& inserted) {
  return controller_.BeforeEditorChange(inserted.toStdString());
}

bool TDBGrid::CanHold(const QString& text) const {
  return controller_.CanHold(text.toStdString());
}

void TDBGrid::Beep() {
  if (editor_->Beep) editor_->Beep();
}

void TDBGrid::paintEvent(QPaintEvent* event) {
  const bool held = controller_.BeginPaint();
  QTableView::paintEvent(event);
  controller_.EndPaint(held);
}

// ------------------------------------------------------------ keys

bool TDBGrid::event(QEvent* event) {
  // Tab and Shift+Tab are keys of the grid; left to QWidget they would move
  // the focus before keyPressEvent saw them.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      Application->Guard([&] { HandleKey(key); });
      return true;
    }
  }
  return QTableView::event(event);
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
  Application->Guard([&] { HandleKey(event); });
}

void TDBGrid::KeyForGrid(QKeyEvent* event) {
  HandleKey(event);
}

void TDBGrid::HandleKey(QKeyEvent* event) {
  event->accept();
  switch (controller_.Key(ToGridKey(event))) {
    case GridKeyOutcome::kHandled:
      return;
    case GridKeyOutcome::kIgnored:
      event->ignore();
      return;
    case GridKeyOutcome::kIntoEditor: {
      QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(),
                     event->isAutoRepeat(), event->count());
      QCoreApplication::sendEvent(editor_, &copy);
      return;
    }
  }
}

void TDBGrid::FocusNextControl(bool forward) {
  focusNextPrevChild(forward);
}

// ------------------------------------------------------------ mouse

void TDBGrid::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  const int section = rowAt(at.y());
  const int64_t row = section < 0 ? -1 : model_->FirstRow() + section;
  Application->Guard([&] { controller_.ClickRow(row, /*on_cell=*/columnAt(at.x()) == 0); });
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
}

// Dragging neither selects nor moves anything.
void TDBGrid::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
}

void TDBGrid::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
}

bool TDBGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    Application->Guard([&] { controller_.ClickTitle(); });
  }
  return QTableView::eventFilter(watched, event);
}

// ------------------------------------------------------------ focus

bool TDBGrid::HasFocusWithin() const {
  QWidget* focus = QApplication::focusWidget();
  return focus != nullptr && (focus == this || isAncestorOf(focus));
}

bool TDBGrid::TakeFocusForClick() {
  setFocus(Qt::MouseFocusReason);
  // Without any focus widget the window is just being activated, and the
  // click counts.
  return QApplication::focusWidget() == nullptr || HasFocusWithin();
}

void TDBGrid::HoldFocusAgainstClick() {
  click_blocker_->Block();
  if (controller_.EditorMode()) {
    editor_->setFocus(Qt::OtherFocusReason);
  } else {
    setFocus(Qt::OtherFocusReason);
  }
}

void TDBGrid::ReleaseHeldClick() {
  click_blocker_->EndOfPress();
}

void TDBGrid::focusInEvent(QFocusEvent* event) {
  // QAbstractItemView would pick a current index of its own here.
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
  Application->Guard([&] {
    if (controller_.EditorMode()) {
      editor_->setFocus(Qt::OtherFocusReason);
    } else {
      controller_.FocusEntered();
    }
  });
}

void TDBGrid::OnFocusChanged(QWidget* old_focus, QWidget* new_focus) {
  Application->Guard([&] {
    const bool was_inside = old_focus != nullptr && (old_focus == this || isAncestorOf(old_focus));
    const bool is_inside = new_focus != nullptr && (new_focus == this || isAncestorOf(new_focus));
    if (was_inside != is_inside) viewport()->update();
    // Only a move to another control of the same window leaves the grid; a
    // message box or another program taking the focus does not.
    if (!was_inside || is_inside || new_focus == nullptr || new_focus->window() != window()) {
      return;
    }
    controller_.FocusLeft();
  });
}

// ------------------------------------------------------------ layout

void TDBGrid::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange) ApplyLayout();
}

void TDBGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  controller_.Resized();
}

void TDBGrid::wheelEvent(QWheelEvent* event) {
  // Rows scroll with the grid's scroll bar; the view's own would only move
  // within the window.
  if (event->angleDelta().y() != 0 && !(event->modifiers() & Qt::AltModifier)) {
    QCoreApplication::sendEvent(scroll_bar_, event);
    return;
  }
  QTableView::wheelEvent(event);
}

void TDBGrid::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  PlaceEditor();
}
