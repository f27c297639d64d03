#pragma once

#include <QIcon>
#include <QSize>

#include "ui_MainWindow.h"

class QWidget;

// The main window's client area at 96 dpi.
inline constexpr QSize kMainWindowClientSize(491, 404);

// Builds the main window's controls on `form` from MainWindow.ui and adds what
// a .ui file cannot hold: the form font in pixels and the single border that
// still maximises. The form's own icon stays empty, so the window shows the
// application icon (see MainIcon()).
void SetUpMainWindowForm(Ui::TForm1& ui, QWidget* form);

// The application icon "MAINICON" in its three sizes, 16, 32 and 48 pixels.
QIcon MainIcon();
