#include "platform/vcl/qt/TLabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "platform/vcl/qt/TextMetrics.h"

namespace {

// The caption broken into lines the way the label draws it: at line breaks, and
// with a wrap width also between words. Lines stand TextHeight() apart, each
// with its baseline TextAscent() below its top, as on the original platform.
class CaptionLayout {
 public:
  CaptionLayout(const QString& caption, const QFont& font, int wrap_width)
      : layout_(LineSeparated(caption), font) {
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(wrap_width >= 0 ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout_.setTextOption(option);
    const int line_height = TextHeight(font);
    const int ascent = TextAscent(font);
    // Without wrapping a line is as long as its text; the limit is never reached.
    const qreal line_width = wrap_width >= 0 ? wrap_width : 1e6;
    layout_.beginLayout();
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
      line.setLineWidth(line_width);
      line.setPosition(QPointF(0, line_count_ * line_height + ascent - line.ascent()));
      width_ = std::max(width_, static_cast<int>(std::ceil(line.naturalTextWidth() - 1e-3)));
      ++line_count_;
    }
    layout_.endLayout();
  }

  int LineCount() const { return line_count_; }
  int Width() const { return width_; }
  void Draw(QPainter* painter, QPointF offset) const { layout_.draw(painter, offset); }

 private:
  // Captions break lines with CR LF, LF or CR; the text layout knows only its
  // own separator.
  static QString LineSeparated(QString text) {
    text.replace(QStringLiteral("\r\n"), QChar(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar(QChar::LineSeparator));
    return text;
  }

  QTextLayout layout_;
  int line_count_ = 0;
  int width_ = 0;
};

}  // namespace

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
  QLabel::setTextFormat(Qt::PlainText);
  setFocusPolicy(Qt::NoFocus);
  AdjustBounds();
}

std::string TLabel::Caption() const {
  return text().toStdString();
}

void TLabel::SetCaption(const std::string& caption) {
  setText(QString::fromStdString(caption));
}

void TLabel::setText(const QString& text) {
  QLabel::setText(text);
  AdjustBounds();
}

void TLabel::setWordWrap(bool on) {
  QLabel::setWordWrap(on);
  AdjustBounds();
}

void TLabel::SetHint(const std::string& hint) {
  hint_ = hint;
  UpdateToolTip();
}

void TLabel::SetShowHint(bool show) {
  show_hint_ = show;
  UpdateToolTip();
}

void TLabel::SetAutoSize(bool on) {
  auto_size_ = on;
  AdjustBounds();
}

QSize TLabel::AutoSizeFor(const QString& text) const {
  // An empty caption still measures as one blank, so the label keeps a line's
  // height and stays reachable instead of collapsing to nothing.
  const QString measured = text.isEmpty() ? QStringLiteral(" ") : text;
  const CaptionLayout layout(measured, font(), wordWrap() ? width() : -1);
  const int height = layout.LineCount() * TextHeight(font());
  return QSize(wordWrap() ? width() : layout.Width(), height);
}

void TLabel::paintEvent(QPaintEvent*) {
  if (text().isEmpty()) return;
  QPainter painter(this);
  const CaptionLayout layout(text(), font(), wordWrap() ? width() : -1);
  const QPalette& colours = palette();
  if (isEnabled()) {
    painter.setPen(colours.color(QPalette::Active, foregroundRole()));
    layout.Draw(&painter, QPointF(0, 0));
  } else {
    // Disabled text is etched: a highlight one pixel down and right under the
    // text in the shadow colour.
    painter.setPen(colours.color(QPalette::Light));
    layout.Draw(&painter, QPointF(1, 1));
    painter.setPen(colours.color(QPalette::Dark));
    layout.Draw(&painter, QPointF(0, 0));
  }
}

void TLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) AdjustBounds();
}

void TLabel::AdjustBounds() {
  if (!auto_size_) return;
  // The top-left corner stays where the form put it; only the size follows.
  resize(AutoSizeFor(text()));
}

void TLabel::UpdateToolTip() {
  setToolTip(show_hint_ && !hint_.empty() ? QString::fromStdString(hint_) : QString());
}
