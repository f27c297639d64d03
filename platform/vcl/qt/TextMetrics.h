#pragma once

#include <QFont>
#include <QString>

// Text measured as the original platform measures it. Windows rounds a font's
// ascent and descent up to whole pixels and puts lines that far apart, so
// "MS Sans Serif" 8 pt is 13 pixels high; Qt rounds them to the nearest pixel
// and spaces lines by the fractional sum. Labels and buttons sized from Qt's
// figures would come out a pixel short per line and clip their last pixels.

// Height of one line of text, and the distance from one line to the next.
int TextHeight(const QFont& font);

// Distance from a line's top to its baseline.
int TextAscent(const QFont& font);

// Width of one line of text, rounded up so that no pixel of it is cut off.
int TextWidth(const QFont& font, const QString& line);
