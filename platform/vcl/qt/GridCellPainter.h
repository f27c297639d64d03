#pragma once

#include <QStyledItemDelegate>
#include <functional>

// Paints the grid's cells: the current cell in the system's highlight
// colours when the grid says so, the text one line high and clipped, and the
// grid lines the grid's options ask for. Qt's own grid drawing knows only
// "all lines or none", and its selection colours follow the focus, where the
// grid's options decide.
class GridCellPainter : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit GridCellPainter(QObject* parent = nullptr);

  // Whether the cell of `row` is drawn highlighted.
  void SetHighlighted(std::function<bool(int row)> highlighted) {
    highlighted_ = std::move(highlighted);
  }
  // Lines at the right and the bottom edge of each cell; each takes one
  // pixel of the cell.
  void SetLines(bool column_lines, bool row_lines);
  bool ColumnLines() const { return column_lines_; }
  bool RowLines() const { return row_lines_; }

  // The part of a cell inside its lines.
  QRect Interior(const QRect& cell) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  std::function<bool(int)> highlighted_;
  bool column_lines_ = true;
  bool row_lines_ = true;
};
