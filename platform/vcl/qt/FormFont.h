#pragma once

#include <QFont>

class QWidget;

// The forms' font, "MS Sans Serif" 8 pt. Linux has no such font, so the name is
// mapped to Liberation Sans (Debian fonts-liberation2), whose metrics are those of
// the Windows sans-serif faces. The family is named explicitly: what a generic
// "Sans Serif" resolves to depends on which fonts happen to be installed.
inline constexpr char kFormFontFamily[] = "MS Sans Serif";
inline constexpr char kFormFontSubstitute[] = "Liberation Sans";

// Character height of 8 pt at 96 dpi, as Windows rounds it. Every position on the
// form is in pixels at 96 dpi, so the font is fixed in pixels too: a point size
// would grow with the screen's dpi while the controls stayed where they are.
inline constexpr int kFormFontPixelSize = 11;

// Registers the substitution with Qt. Safe to call more than once.
void InstallFormFontSubstitution();

// The font itself; installs the substitution first.
QFont FormFont();

// Gives `form` (and with it every control on it) the form font.
void ApplyFormFont(QWidget* form);
