/*
 * Draws one grid cell in layers: background, clipped text, then the lines on its right and bottom
 * edges. Interior sets aside the pixels for those lines, so the fill and text never cover them.
 * SetLines chooses which lines exist, and the highlight callback is asked afresh on each paint.
 */
#include "platform/vcl/qt/GridCellPainter.h"

#include <QPainter>
#include <QStyle>
#include <QWidget>

GridCellPainter::GridCellPainter(QObject* parent) : QStyledItemDelegate(parent) {}

void GridCellPainter::SetLines(bool column_lines, bool row_lines) {
  column_lines_ = column_lines;
  row_lines_ = row_lines;
}

QRect GridCellPainter::Interior(const QRect& cell) const {
  // An 80 by 18 cell with both lines on leaves 79 by 17 for fill and text.
  return cell.adjusted(0, 0, column_lines_ ? -1 : 0, row_lines_ ? -1 : 0);
}

void GridCellPainter::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  const QRect cell = option.rect;
  const QRect inner = Interior(cell);
  // Without a callback no cell is highlighted; the test also avoids calling an empty
  // std::function, which would throw.
  const bool highlighted = highlighted_ && highlighted_(index.row());
  const QPalette& palette = option.palette;

  painter->save();
  // The highlight keeps the active colours while the window or the grid is
  // not focused: that is what "always show the selection" means.
  painter->fillRect(inner, highlighted ? palette.color(QPalette::Active, QPalette::Highlight)
                                       : palette.color(QPalette::Base));
  painter->setPen(highlighted ? palette.color(QPalette::Active, QPalette::HighlightedText)
                              : palette.color(QPalette::Text));
  painter->setFont(option.font);
  painter->setClipRect(inner);
  painter->drawText(inner.adjusted(2, 0, -2, 0),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());
  // The lines lie just outside the inner rectangle, so the text's clip would hide them.
  painter->setClipping(false);

  if (column_lines_ || row_lines_) {
    const QWidget* widget = option.widget;
    const QStyle* style = widget != nullptr ? widget->style() : nullptr;
    // The style hint delivers the colour as an int, hence the cast to QRgb. Without a widget there
    // is no style to ask, and the palette's Mid colour serves instead.
    const QColor line = style != nullptr ? QColor(static_cast<QRgb>(style->styleHint(
                                               QStyle::SH_Table_GridLineColor, &option, widget)))
                                         : palette.color(QPalette::Mid);
    painter->setPen(line);
    // QRect::right() is left + width - 1, so the line falls on the cell's own last pixel column,
    // the one Interior leaves out.
    if (column_lines_) painter->drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
    if (row_lines_) painter->drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
  }
  painter->restore();
}
