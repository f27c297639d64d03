#include "platform/vcl/qt/IndicatorColumn.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/vcl/TApplication.h"

IndicatorColumn::IndicatorColumn(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
  setSectionResizeMode(QHeaderView::Fixed);
  setSectionsClickable(false);
  setSectionsMovable(false);
  setHighlightSections(false);
}

IndicatorMark IndicatorColumn::MarkOf(int64_t row) const {
  return mark_of_ ? mark_of_(row) : IndicatorMark::kNone;
}

QSize IndicatorColumn::sizeHint() const {
  // The width is fixed by the grid; measuring every section for it would
  // touch all rows of a large table.
  return QSize(minimumWidth(), length());
}

void IndicatorColumn::paintSection(QPainter* painter, const QRect& rect, int logical_index) const {
  // The style's header drawing leaves a clip behind that would hide the mark.
  painter->save();
  QHeaderView::paintSection(painter, rect, logical_index);
  painter->restore();
  const IndicatorMark mark = MarkOf(FirstRow() + logical_index);
  if (mark == IndicatorMark::kNone) return;

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  const QColor ink = palette().color(QPalette::WindowText);
  painter->setPen(ink);
  painter->setBrush(ink);
  // Marks are drawn pixel by pixel around the middle of the cell, so that
  // they look the same at every row height.
  const int cx = rect.left() + (rect.width() - 1) / 2;
  const int cy = rect.top() + (rect.height() - 1) / 2;
  switch (mark) {
    case IndicatorMark::kBrowse: {
      const QPoint triangle[] = {{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}};
      painter->drawPolygon(triangle, 3);
      break;
    }
    case IndicatorMark::kEdit:
      painter->drawLine(cx - 2, cy - 5, cx + 2, cy - 5);
      painter->drawLine(cx, cy - 4, cx, cy + 4);
      painter->drawLine(cx - 2, cy + 5, cx + 2, cy + 5);
      break;
    case IndicatorMark::kInsert:
      painter->drawLine(cx, cy - 3, cx, cy + 3);
      painter->drawLine(cx - 3, cy - 2, cx + 3, cy + 2);
      painter->drawLine(cx - 3, cy + 2, cx + 3, cy - 2);
      break;
    case IndicatorMark::kNone:
      break;
  }
  painter->restore();
}

void IndicatorColumn::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton || !on_row_pressed_) return;
  const int section = logicalIndexAt(event->position().toPoint());
  const int64_t row = section < 0 ? -1 : FirstRow() + section;
  Application->Guard([&] { on_row_pressed_(static_cast<int>(row)); });
}

void IndicatorColumn::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
}

// Dragging over the column neither selects rows nor resizes them.
void IndicatorColumn::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
}

void IndicatorColumn::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
}
