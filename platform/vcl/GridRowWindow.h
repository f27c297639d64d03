#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

class TDataSet;
class TField;

// The rows of a data set a grid shows, free of any toolkit. It keeps no
// values: every cell is read through the table layer when it is drawn.
//
// The data set's rows are its display rows (the records in order plus a
// pending new record at its place); an open table without records still has
// one blank row, so that the user can start typing into it. Only the rows
// from FirstRow() on that fit the window are shown: a toolkit's view would
// keep bookkeeping for every row of its model, which for a table of a
// million records would cost megabytes for rows nobody sees. So window row
// r is display row FirstRow() + r, and a grid scrolls by moving the window.
class GridRowWindow {
 public:
  // The data set (null without one) and the column's field name. Fields are
  // made anew on every open, so the window holds on to the field's position,
  // looked up again by Bind whenever the layout changes.
  void Bind(TDataSet* data_set, const std::string& field_name);
  TDataSet* DataSet() const { return data_set_; }
  bool Active() const;
  // The column's field in the open data set; null while it is closed or
  // when its table has no field of that name.
  TField* Field() const;

  // Counts the rows again and keeps the window within them. True when the
  // number of rows changed.
  bool Recount();
  // All display rows, shown or not, as last counted.
  int64_t TotalRows() const { return total_rows_; }

  // Moves the window: the first display row shown and how many rows fit.
  // True when it moved or changed its size.
  bool SetWindow(int64_t first_row, int capacity);
  int64_t FirstRow() const { return first_row_; }
  // Back to the first row (another table came).
  void Rewind() { first_row_ = 0; }
  // The rows in the window now (none past the last row).
  int Rows() const;

  // The text of window row `row`. Cells are read while the grid draws, where
  // nothing may be thrown and no box may come up: a failed read shows an
  // empty cell and goes to `report_error` once per opening of the table.
  std::string CellText(int row) const;
  std::function<void(std::exception_ptr)> report_error;
  // The next failed read is reported again (the table was opened anew).
  void ResetErrorReport() { error_reported_ = false; }
  void ReportError(std::exception_ptr error) const;

 private:
  TDataSet* data_set_ = nullptr;
  int field_index_ = -1;
  int64_t total_rows_ = 0;
  int64_t first_row_ = 0;
  int capacity_ = 1;
  mutable bool error_reported_ = false;
};
