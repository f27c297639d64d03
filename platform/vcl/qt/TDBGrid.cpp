#include "platform/vcl/qt/TDBGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <climits>

#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/vcl/qt/DataSetModel.h"
#include "platform/vcl/qt/GridCellPainter.h"
#include "platform/vcl/qt/PendingClickBlocker.h"
#include "platform/vcl/TApplication.h"

namespace {

constexpr char kDeleteQuestion[] = "Datensatz löschen?";
constexpr char kDeleteCaption[] = "Bestätigung";

}  // namespace

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent),
      model_(new DataSetModel(this)),
      indicator_(new IndicatorColumn(this)),
      painter_(new GridCellPainter(this)),
      editor_(nullptr),
      click_blocker_(new PendingClickBlocker(this)),
      scroll_bar_(new QScrollBar(Qt::Vertical, this)),
      follow_timer_(new QTimer(this)) {
  connect(follow_timer_, &QTimer::timeout, this, &TDBGrid::FollowOtherPrograms);
  follow_timer_->start(kFollowIntervalMs);
  setVerticalHeader(indicator_);
  setModel(model_);
  setItemDelegate(painter_);
  model_->SetFollower(this);
  indicator_->SetDataSet([this] { return DataSet(); });
  indicator_->SetFirstRow([this] { return model_->FirstRow(); });
  indicator_->SetOnRowPressed([this](int row) { ClickRow(row, /*on_cell=*/false); });
  painter_->SetHighlighted(
      [this](int row) { return IsHighlighted(static_cast<int>(model_->FirstRow() + row)); });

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
  connect(scroll_bar_, &QScrollBar::valueChanged, this, [this](int value) {
    Application->Guard([&] { ShowRowsFrom(value); });
  });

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
  editor_->hide();

  focus_connection_ = connect(qApp, &QApplication::focusChanged, this, &TDBGrid::OnFocusChanged);
  ApplyLayout();
}

TDBGrid::~TDBGrid() {
  // Destroying widgets moves the focus; nothing of this grid may run then.
  disconnect(focus_connection_);
  model_->SetFollower(nullptr);
  model_->SetDataSource(nullptr);
  indicator_->SetDataSet(nullptr);
  indicator_->SetOnRowPressed(nullptr);
  painter_->SetHighlighted(nullptr);
  delete editor_;
  editor_ = nullptr;
}

// ------------------------------------------------------------ properties

TDataSource* TDBGrid::DataSource() const {
  return model_->DataSource();
}

void TDBGrid::SetDataSource(TDataSource* source) {
  HideEditor();
  model_->SetDataSource(source);
  FollowCurrent(/*centre=*/false);
}

TDataSet* TDBGrid::DataSet() const {
  return model_->DataSet();
}

bool TDBGrid::Active() const {
  return model_->Active();
}

void TDBGrid::SetOptions(TDBGridOptions options) {
  options_ = options;
  if (!CanShowEditor()) HideEditor();
  ApplyLayout();
  if ((options_ & dgAlwaysShowEditor) && HasFocusWithin()) {
    Application->Guard([&] { ShowEditor(); });
  }
}

void TDBGrid::SetColumn(const std::string& field_name, const std::string& title, int width) {
  HideEditor();
  column_width_ = width;
  model_->SetFieldName(field_name);
  model_->SetTitle(QString::fromStdString(title));
  ApplyLayout();
  FollowCurrent(/*centre=*/false);
}

const std::string& TDBGrid::FieldName() const {
  return model_->FieldName();
}

TField* TDBGrid::SelectedField() const {
  return model_->Field();
}

void TDBGrid::ApplyLayout() {
  const int column_line = (options_ & dgColLines) ? 1 : 0;
  const int row_line = (options_ & dgRowLines) ? 1 : 0;
  painter_->SetLines(column_line != 0, row_line != 0);
  // A text line and a little air, as the form's font gives them; the lines
  // come on top of the cells' sizes.
  const int row_height = fontMetrics().height() + 3 + row_line;
  indicator_->setDefaultSectionSize(row_height);
  indicator_->setFixedWidth(kIndicatorWidth + column_line);
  indicator_->setVisible((options_ & dgIndicator) != 0);

  QHeaderView* titles = horizontalHeader();
  titles->setFixedHeight(row_height);
  titles->setVisible((options_ & dgTitles) != 0);
  titles->setSectionResizeMode((options_ & dgColumnResize) ? QHeaderView::Interactive
                                                           : QHeaderView::Fixed);
  setColumnWidth(0, column_width_ + column_line);
  PlaceEditor();
  viewport()->update();
}

// ------------------------------------------------------------ rows shown

int TDBGrid::RowCount() const {
  return static_cast<int>(std::min<int64_t>(model_->TotalRows(), INT_MAX));
}

int TDBGrid::TopRow() const {
  return static_cast<int>(model_->FirstRow());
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

IndicatorMark TDBGrid::IndicatorMarkOf(int row) const {
  return indicator_->MarkOf(row);
}

bool TDBGrid::IsHighlighted(int row) const {
  if (!Active() || editor_mode_) return false;
  if (row != DataSet()->CurrentDisplayRow()) return false;
  return HasFocusWithin() || (options_ & dgAlwaysShowSelection) != 0;
}

bool TDBGrid::HasFocusWithin() const {
  QWidget* focus = QApplication::focusWidget();
  return focus != nullptr && (focus == this || isAncestorOf(focus));
}

void TDBGrid::FollowCurrent(bool centre) {
  // The window stays where it was as long as the current record is in it,
  // so that after a change of the rows (a new record, a post that moved
  // one) the user sees the same rows where they were.
  executeDelayedItemsLayout();
  int64_t first = model_->FirstRow();
  const int64_t total = model_->TotalRows();
  const int page = VisibleRowCount();
  if (Active() && total > 0) {
    const int64_t current = std::clamp<int64_t>(DataSet()->CurrentDisplayRow(), 0, total - 1);
    if (centre) {
      first = current - (page - 1) / 2;
    } else if (current < first) {
      first = current;
    } else if (current >= first + page) {
      first = current - page + 1;
    }
  }
  ShowRowsFrom(first);
}

void TDBGrid::ShowRowsFrom(int64_t first_row) {
  const int page = VisibleRowCount();
  const int64_t last_top = std::max<int64_t>(model_->TotalRows() - page, 0);
  first_row = std::clamp<int64_t>(first_row, 0, last_top);
  // The row below the last whole one is shown as far as it fits.
  model_->SetWindow(first_row, page + 1);
  {
    const QSignalBlocker quiet(scroll_bar_);
    scroll_bar_->setRange(0, static_cast<int>(std::min<int64_t>(last_top, INT_MAX)));
    scroll_bar_->setPageStep(page);
    scroll_bar_->setSingleStep(1);
    scroll_bar_->setValue(static_cast<int>(first_row));
  }
  // The view's current index marks the current record while it is in the
  // window, and nothing while it is scrolled away.
  const int64_t row = Active() ? ModelRowOf(DataSet()->CurrentDisplayRow()) : -1;
  const bool shown = row >= 0 && row < model_->rowCount();
  selectionModel()->setCurrentIndex(
      shown ? model_->index(static_cast<int>(row), 0) : QModelIndex(),
      QItemSelectionModel::NoUpdate);
  PlaceEditor();
  viewport()->update();
  indicator_->viewport()->update();
}

// ------------------------------------------------------------ cell editor

bool TDBGrid::CanShowEditor() const {
  return Active() && (options_ & dgEditing) && !(options_ & dgRowSelect) &&
         SelectedField() != nullptr;
}

bool TDBGrid::CanInsert() const {
  return Active() && (options_ & dgEditing) && DataSet()->CanModify();
}

bool TDBGrid::EditorChanged() const {
  return editor_mode_ && editor_->isModified();
}

bool TDBGrid::IsUnchangedNewRecord() const {
  TDataSet* data_set = DataSet();
  return data_set->State() == dsInsert && !data_set->Modified() && !EditorChanged();
}

QString TDBGrid::FieldText() const {
  TField* field = SelectedField();
  return field != nullptr ? QString::fromStdString(field->AsString()) : QString();
}

void TDBGrid::ShowEditor() {
  if (editor_mode_ || !CanShowEditor()) return;
  TField* field = SelectedField();
  // The field's size counts characters of the table's code page, which has
  // one character per byte, as Qt counts characters of the text.
  editor_->setMaxLength(field->DataType() == ftString && field->Size() > 0 ? field->Size() : 32767);
  editor_->setFont(font());
  editor_->Load(FieldText());
  editor_mode_ = true;
  PlaceEditor();
  editor_->show();
  if (HasFocusWithin()) editor_->setFocus(Qt::OtherFocusReason);
  viewport()->update();
}

void TDBGrid::HideEditor() {
  if (!editor_mode_) return;
  editor_mode_ = false;
  // Hiding a focused widget would send the focus on along the tab chain,
  // out of the grid.
  if (editor_->hasFocus()) setFocus(Qt::OtherFocusReason);
  editor_->hide();
  viewport()->update();
}

void TDBGrid::PlaceEditor() {
  if (!editor_mode_ || !Active() || model_->TotalRows() == 0) return;
  // Scrolled away from the current record, the editor goes out of sight
  // with its row and keeps its text.
  const int row = static_cast<int>(
      std::clamp<int64_t>(DataSet()->CurrentDisplayRow(), 0, model_->TotalRows() - 1));
  editor_->setGeometry(painter_->Interior(RowRect(row)));
}

void TDBGrid::ReloadEditor(bool new_record) {
  if (!editor_mode_ || storing_) return;
  if (!CanShowEditor()) {
    HideEditor();
    return;
  }
  // The user's typing stays while the record is still being edited; once
  // the record is browsed again it has no place to go.
  const bool browsing = DataSet()->State() == dsBrowse;
  if (editor_->isModified() && !new_record && !browsing) return;
  const QString text = FieldText();
  if (new_record || editor_->isModified() || text != editor_->text()) editor_->Load(text);
  PlaceEditor();
}

void TDBGrid::UpdateData() {
  if (!EditorChanged()) return;
  TField* field = SelectedField();
  if (field == nullptr) return;
  // Writing the field reports a field change, which must not reload the
  // editor with what it is writing.
  storing_ = true;
  try {
    field->SetAsString(editor_->text().toStdString());
  } catch (...) {
    storing_ = false;
    throw;
  }
  storing_ = false;
  editor_->setModified(false);
}

void TDBGrid::paintEvent(QPaintEvent* event) {
  // The rows of one paint come from one state of the table: another
  // program's post waits until they are read.
  TDataSet* data_set = Active() ? DataSet() : nullptr;
  const bool held = data_set != nullptr && data_set->BeginRows();
  QTableView::paintEvent(event);
  if (held) data_set->EndRows();
  if (data_set != nullptr && data_set->ChangedSinceShown()) {
    QTimer::singleShot(0, this, &TDBGrid::FollowOtherPrograms);
  }
}

void TDBGrid::FollowOtherPrograms() {
  TDataSet* data_set = Active() ? DataSet() : nullptr;
  if (data_set == nullptr || !isVisible() || data_set->State() != dsBrowse) return;
  try {
    data_set->RefreshIfChanged();
  } catch (...) {
    model_->ReportReadError(std::current_exception());
  }
}

bool TDBGrid::BeginChange() {
  TField* field = SelectedField();
  if (field == nullptr || !field->CanModify()) return false;
  if (field->DataSet()->State() == dsBrowse) {
    try {
      DataSource()->Edit();
    } catch (...) {
      // A refused edit (a confirmation answered "Abbrechen", a locked
      // record) drops the change that asked for it.
      Application->HandleException(std::current_exception());
      return false;
    }
  }
  return ChangesAllowed();
}

bool TDBGrid::ChangesAllowed() const {
  TField* field = SelectedField();
  if (field == nullptr || !field->CanModify()) return false;
  const TDataSetState state = field->DataSet()->State();
  return state == dsEdit || state == dsInsert;
}

bool TDBGrid::CanHold(const QString& text) const {
  TField* field = SelectedField();
  if (field == nullptr) return false;
  // Other types are checked when the text is stored, as a whole.
  if (field->DataType() != ftString) return true;
  return field->CanStoreText(text.toStdString());
}

void TDBGrid::GridKey(QKeyEvent* event) {
  HandleKey(event);
}

// ------------------------------------------------------------ data events

void TDBGrid::DataEvent(TDataEvent event, intptr_t info) {
  switch (event) {
    case TDataEvent::deUpdateRecord:
      UpdateData();
      return;
    case TDataEvent::deLayoutChange:
      HideEditor();
      FollowCurrent(/*centre=*/false);
      return;
    case TDataEvent::deUpdateState:
      if (!Active()) HideEditor();
      FollowCurrent(/*centre=*/false);
      ReloadEditor(/*new_record=*/false);
      return;
    case TDataEvent::deDataSetChange:
      FollowCurrent(/*centre=*/info == 1);
      ReloadEditor(/*new_record=*/false);
      return;
    case TDataEvent::deDataSetScroll:
      FollowCurrent(/*centre=*/false);
      ReloadEditor(/*new_record=*/true);
      return;
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
      ReloadEditor(/*new_record=*/false);
      indicator_->viewport()->update();
      return;
  }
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

void TDBGrid::HandleKey(QKeyEvent* event) {
  event->accept();
  const int key = event->key();
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
  const bool tab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
  const bool backwards =
      key == Qt::Key_Backtab || (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier));
  if (tab && !(options_ & dgTabs)) {
    focusNextPrevChild(!backwards);
    return;
  }
  // A grid over a closed table shows nothing and does nothing.
  if (!Active()) return;
  TDataSet* data_set = DataSet();
  switch (key) {
    case Qt::Key_Up:
      PriorRow();
      return;
    case Qt::Key_Down:
      NextRow();
      return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      backwards ? PriorRow() : NextRow();
      return;
    case Qt::Key_PageUp:
      if (ctrl) {
        data_set->MoveToDisplayRow(TopRow());
      } else {
        data_set->MoveBy(-VisibleRowCount());
      }
      return;
    case Qt::Key_PageDown:
      if (ctrl) {
        const int64_t bottom =
            std::min<int64_t>(TopRow() + VisibleRowCount(), model_->TotalRows()) - 1;
        data_set->MoveToDisplayRow(std::max<int64_t>(bottom, 0));
      } else {
        data_set->MoveBy(VisibleRowCount());
      }
      return;
    // With a single column, Home and End go to the first and last record,
    // with Ctrl or without.
    case Qt::Key_Home:
      data_set->First();
      return;
    case Qt::Key_End:
      data_set->Last();
      return;
    case Qt::Key_Insert:
      if (modifiers == Qt::NoModifier && CanInsert()) data_set->Insert();
      return;
    case Qt::Key_Delete:
      if (ctrl && !editor_mode_) DeleteRecord();
      return;
    case Qt::Key_F2:
      ShowEditor();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      EnterKey();
      return;
    case Qt::Key_Escape:
      EscapeKey();
      return;
    default:
      break;
  }
  if (!editor_mode_ && (key == Qt::Key_Backspace || GridCellEditor::TypesText(event))) {
    // The editor opens with the text selected and gets the key, so that a
    // typed character replaces the text.
    ShowEditor();
    if (editor_mode_) {
      QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(),
                     event->isAutoRepeat(), event->count());
      QCoreApplication::sendEvent(editor_, &copy);
    }
    return;
  }
  event->ignore();
}

void TDBGrid::PriorRow() {
  TDataSet* data_set = DataSet();
  if (IsUnchangedNewRecord()) {
    // Discarded; the record above it becomes current. Cancel goes back to
    // the record the new one was inserted before, which is the one below,
    // unless the new record was appended at the end.
    const bool at_end = data_set->CurrentDisplayRow() == data_set->DisplayRowCount() - 1;
    data_set->Cancel();
    if (!at_end) data_set->MoveBy(-1);
    return;
  }
  data_set->MoveBy(-1);
}

void TDBGrid::NextRow() {
  TDataSet* data_set = DataSet();
  if (IsUnchangedNewRecord()) {
    // Nothing below an empty new record at the end; elsewhere it is
    // discarded and the record below it becomes current.
    if (data_set->CurrentDisplayRow() == data_set->DisplayRowCount() - 1) return;
    data_set->Cancel();
    return;
  }
  // Moving first posts a pending record, which may take it elsewhere; only
  // a move that found no record below appends.
  if (data_set->MoveBy(1) == 0 && CanInsert()) data_set->Append();
}

void TDBGrid::EnterKey() {
  if (!editor_mode_) {
    ShowEditor();
    return;
  }
  UpdateData();
  if (options_ & dgAlwaysShowEditor) {
    editor_->selectAll();
  } else {
    HideEditor();
  }
}

void TDBGrid::EscapeKey() {
  if (EditorChanged()) {
    editor_->Load(FieldText());
  } else {
    DataSet()->Cancel();
  }
  if (!(options_ & dgAlwaysShowEditor)) HideEditor();
}

void TDBGrid::DeleteRecord() {
  TDataSet* data_set = DataSet();
  // A pending new record in an otherwise empty table counts as a row.
  if (!(options_ & dgEditing) || !data_set->CanModify() || data_set->DisplayRowCount() == 0) {
    return;
  }
  if ((options_ & dgConfirmDelete) &&
      Application->MessageBox(kDeleteQuestion, kDeleteCaption, MB_OKCANCEL | MB_ICONQUESTION) !=
          IDOK) {
    return;
  }
  data_set->Delete();
}

// ------------------------------------------------------------ mouse

void TDBGrid::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  const int section = rowAt(at.y());
  const int row = section < 0 ? -1 : static_cast<int>(model_->FirstRow() + section);
  Application->Guard([&] { ClickRow(row, /*on_cell=*/columnAt(at.x()) == 0); });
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

void TDBGrid::ClickRow(int row, bool on_cell) {
  if (!HasFocusWithin()) {
    setFocus(Qt::MouseFocusReason);
    // Another control that could not be left kept the focus: the click is
    // not ours. (Without any focus widget the window is just being
    // activated, and the click counts.)
    if (QApplication::focusWidget() != nullptr && !HasFocusWithin()) return;
  }
  if (!Active() || row < 0) return;
  TDataSet* data_set = DataSet();
  const bool current = row == data_set->CurrentDisplayRow();
  if (current && on_cell) {
    ShowEditor();
    return;
  }
  UpdateData();
  HideEditor();
  // The record is current already: nothing to move, nothing to post.
  if (!current) data_set->MoveToDisplayRow(row);
}

void TDBGrid::ClickTitle() {
  UpdateData();
  HideEditor();
}

bool TDBGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    Application->Guard([&] { ClickTitle(); });
  }
  return QTableView::eventFilter(watched, event);
}

// ------------------------------------------------------------ focus

void TDBGrid::focusInEvent(QFocusEvent* event) {
  // QAbstractItemView would pick a current index of its own here.
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
  Application->Guard([&] {
    if (editor_mode_) {
      editor_->setFocus(Qt::OtherFocusReason);
    } else if (options_ & dgAlwaysShowEditor) {
      ShowEditor();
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
    ExitGrid();
  });
}

void TDBGrid::ExitGrid() {
  try {
    if (Active()) {
      if ((options_ & dgCancelOnExit) && IsUnchangedNewRecord()) {
        DataSet()->Cancel();
      } else {
        UpdateData();
      }
    }
  } catch (...) {
    // The grid is not left: the focus comes back to the text that could not
    // be stored, and the click that moved it away (it is still on its way
    // to the other control) is swallowed. The failure is shown once that
    // click is over.
    std::exception_ptr error = std::current_exception();
    click_blocker_->Block();
    if (editor_mode_) {
      editor_->setFocus(Qt::OtherFocusReason);
    } else {
      setFocus(Qt::OtherFocusReason);
    }
    QMetaObject::invokeMethod(
        this,
        [this, error] {
          click_blocker_->EndOfPress();
          Application->Guard([&] { std::rethrow_exception(error); });
        },
        Qt::QueuedConnection);
    return;
  }
  HideEditor();
}

// ------------------------------------------------------------ layout

void TDBGrid::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange) ApplyLayout();
}

void TDBGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  FollowCurrent(/*centre=*/false);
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
