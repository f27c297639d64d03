#include "platform/vcl/qt/TBitBtn.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <cmath>

#include "platform/vcl/qt/TextMetrics.h"

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic;

// The image at [x, x + width) of the strip, the strip's transparent colour cleared.
QPixmap GlyphCell(const QImage& strip, int x, int width, QRgb transparent) {
  QImage cell = strip.copy(x, 0, width, strip.height()).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < cell.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(cell.scanLine(y));
    for (int i = 0; i < cell.width(); ++i) {
      if ((line[i] | 0xFF000000u) == transparent) line[i] = 0;
    }
  }
  return QPixmap::fromImage(cell);
}

}  // namespace

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent) {
  setFocusPolicy(Qt::StrongFocus);
}

std::string TBitBtn::Caption() const {
  return text().toStdString();
}

void TBitBtn::SetCaption(const std::string& caption) {
  setText(QString::fromStdString(caption));
}

void TBitBtn::SetGlyph(const QPixmap& bitmap) {
  SetGlyph(bitmap.toImage());
}

void TBitBtn::SetGlyph(const QImage& bitmap) {
  glyph_ = QPixmap::fromImage(bitmap);
  enabled_image_ = QPixmap();
  disabled_image_ = QPixmap();
  num_glyphs_ = 0;
  if (!bitmap.isNull()) {
    const int side = bitmap.height();
    // Square cells side by side; a bitmap that does not divide into them is one image.
    num_glyphs_ = bitmap.width() % side == 0 ? bitmap.width() / side : 1;
    const int cell_width = num_glyphs_ == 1 ? bitmap.width() : side;
    const QRgb transparent = bitmap.pixel(0, side - 1) | 0xFF000000u;
    enabled_image_ = GlyphCell(bitmap, 0, cell_width, transparent);
    if (num_glyphs_ >= 2) {
      disabled_image_ = GlyphCell(bitmap, cell_width, cell_width, transparent);
    } else {
      QStyleOptionButton option;
      initStyleOption(&option);
      disabled_image_ = style()->generatedIconPixmap(QIcon::Disabled, enabled_image_, &option);
    }
  }
  update();
}

QPixmap TBitBtn::CurrentGlyph() const {
  return isEnabled() ? enabled_image_ : disabled_image_;
}

void TBitBtn::Layout(QRect* glyph, QRect* caption) const {
  const QRect area = rect();
  const QSize glyph_size = enabled_image_.isNull() ? QSize(0, 0) : enabled_image_.size();
  const int text_width = text().isEmpty()
                             ? 0
                             : static_cast<int>(std::ceil(
                                   QFontMetricsF(font()).size(kTextFlags, text()).width() - 1e-3));
  const int spacing = glyph_size.width() > 0 && text_width > 0 ? kSpacing : 0;
  const int total = glyph_size.width() + spacing + text_width;
  // Odd leftovers go to the right and bottom, as on the original buttons.
  const int left = area.left() + (area.width() - total + 1) / 2;
  *glyph =
      QRect(QPoint(left, area.top() + (area.height() - glyph_size.height() + 1) / 2), glyph_size);
  const int text_height = TextHeight(font());
  *caption = QRect(left + glyph_size.width() + spacing,
                   area.top() + (area.height() - text_height + 1) / 2, text_width, text_height);
}

QRect TBitBtn::GlyphRect() const {
  QRect glyph, caption;
  Layout(&glyph, &caption);
  return glyph;
}

QRect TBitBtn::CaptionRect() const {
  QRect glyph, caption;
  Layout(&glyph, &caption);
  return caption;
}

void TBitBtn::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();
  option.icon = QIcon();
  painter.drawControl(QStyle::CE_PushButtonBevel, option);

  QRect glyph, caption;
  Layout(&glyph, &caption);
  if (isDown() || isChecked()) {
    // A pressed button's face moves one pixel down and right.
    glyph.translate(1, 1);
    caption.translate(1, 1);
  }
  const QPixmap image = CurrentGlyph();
  if (!image.isNull()) painter.drawPixmap(glyph.topLeft(), image);

  // The baseline lies TextAscent() below the caption's top, whatever Qt's own
  // rounding of the font's ascent.
  const QRectF text_box =
      QRectF(caption).translated(0, TextAscent(font()) - QFontMetricsF(font()).ascent());
  const QPalette& colours = palette();
  if (isEnabled()) {
    painter.setPen(colours.color(QPalette::Active, QPalette::ButtonText));
    painter.drawText(text_box, kTextFlags, text());
  } else {
    // Disabled captions are etched: a highlight one pixel down and right under
    // the text in the shadow colour.
    painter.setPen(colours.color(QPalette::Light));
    painter.drawText(text_box.translated(1, 1), kTextFlags, text());
    painter.setPen(colours.color(QPalette::Dark));
    painter.drawText(text_box, kTextFlags, text());
  }

  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
    focus.backgroundColor = colours.color(QPalette::Button);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

void TBitBtn::keyPressEvent(QKeyEvent* event) {
  // Outside a dialog QPushButton leaves Enter to its window; a focused button
  // of the platform takes it as a press.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (isEnabled()) click();
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}
