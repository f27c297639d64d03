#include "platform/vcl/qt/TextMetrics.h"

#include <QFontMetricsF>
#include <cmath>

namespace {

// Font files give their metrics in design units; the scaled value of a metric
// that is meant to be whole can land a hair above it.
int RoundUp(qreal value) {
  return static_cast<int>(std::ceil(value - 1e-3));
}

}  // namespace

int TextHeight(const QFont& font) {
  const QFontMetricsF metrics(font);
  return RoundUp(metrics.ascent()) + RoundUp(metrics.descent());
}

int TextAscent(const QFont& font) {
  return RoundUp(QFontMetricsF(font).ascent());
}

int TextWidth(const QFont& font, const QString& line) {
  return RoundUp(QFontMetricsF(font).horizontalAdvance(line));
}
