#pragma once

#include <QHeaderView>
#include <cstdint>
#include <functional>

#include "platform/vcl/IndicatorMark.h"

// The narrow column at the grid's left edge that marks the current record.
// It is the view's vertical header: one section per row of the grid's
// window, no text, fixed width. A press on a section is handed to the grid
// (it selects the record); the header itself neither selects nor resizes
// anything. Rows outside are display rows of the data set; section s shows
// display row FirstRow() + s.
class IndicatorColumn : public QHeaderView {
  Q_OBJECT

 public:
  explicit IndicatorColumn(QWidget* parent = nullptr);

  // Where the marks come from; null shows none.
  void SetMarkOf(std::function<IndicatorMark(int64_t row)> mark_of) {
    mark_of_ = std::move(mark_of);
  }
  // The display row of the first section; 0 without one.
  void SetFirstRow(std::function<int64_t()> first_row) { first_row_ = std::move(first_row); }
  // Called with the display row pressed (-1 below the last row).
  void SetOnRowPressed(std::function<void(int)> handler) { on_row_pressed_ = std::move(handler); }

  IndicatorMark MarkOf(int64_t row) const;

  QSize sizeHint() const override;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int64_t FirstRow() const { return first_row_ ? first_row_() : 0; }

  std::function<IndicatorMark(int64_t row)> mark_of_;
  std::function<int64_t()> first_row_;
  std::function<void(int)> on_row_pressed_;
};
