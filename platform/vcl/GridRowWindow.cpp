/*
 * Maps a grid's window rows onto a data set's display rows and reads their texts on demand. Bind
 * looks up the column; Recount caches the row total. SetWindow and Rows work from that cached
 * total, so Recount must run first when the number of records changes.
 */
#include "platform/vcl/GridRowWindow.h"

#include <algorithm>

#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"

void GridRowWindow::Bind(TDataSet* data_set, const std::string& field_name) {
  data_set_ = data_set;
  field_index_ = -1;
  if (!Active()) return;
  if (TField* field = data_set_->FindField(field_name)) field_index_ = field->Index();
}

bool GridRowWindow::Active() const {
  return data_set_ != nullptr && data_set_->Active();
}

TField* GridRowWindow::Field() const {
  // The kept position can outlast the layout it was looked up in, hence the upper bound.
  if (!Active() || field_index_ < 0 || field_index_ >= data_set_->FieldCount()) return nullptr;
  return data_set_->Fields(field_index_);
}

bool GridRowWindow::Recount() {
  const int64_t total = Active() ? std::max<int64_t>(data_set_->DisplayRowCount(), 1) : 0;
  const bool changed = total != total_rows_;
  total_rows_ = total;
  // When 10 rows shrink to 4, a first row of 8 becomes 3.
  first_row_ = std::clamp<int64_t>(first_row_, 0, std::max<int64_t>(total_rows_ - 1, 0));
  return changed;
}

bool GridRowWindow::SetWindow(int64_t first_row, int capacity) {
  capacity = std::max(capacity, 1);
  first_row = std::clamp<int64_t>(first_row, 0, std::max<int64_t>(total_rows_ - 1, 0));
  if (first_row == first_row_ && capacity == capacity_) return false;
  first_row_ = first_row;
  capacity_ = capacity;
  return true;
}

int GridRowWindow::Rows() const {
  // With 10 rows in total, first row 8 and capacity 5, this gives 2.
  return static_cast<int>(std::clamp<int64_t>(total_rows_ - first_row_, 0, capacity_));
}

std::string GridRowWindow::CellText(int row) const {
  if (row < 0 || row >= Rows() || field_index_ < 0 || !Active()) return std::string();
  try {
    return data_set_->DisplayText(first_row_ + row, field_index_);
  } catch (...) {
    ReportError(std::current_exception());
    return std::string();
  }
}

void GridRowWindow::ReportError(std::exception_ptr error) const {
  // One box per opening of the table: a damaged record would otherwise
  // bring up a box at every repaint.
  if (error_reported_) return;
  // Set before the callback runs, so a read failing during it is not reported again.
  error_reported_ = true;
  if (report_error) report_error(error);
}
