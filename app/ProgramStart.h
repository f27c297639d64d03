#pragma once

// What the program does before it creates its window, shared with the
// benchmarks that must start the window exactly as the program does.

// The look and the platform hooks: Fusion style (a desktop theme would
// replace the button-face look), the application icon, the form font's
// mapping and the password dialog. Needs the QApplication.
void PrepareQtApplication();

// The application object's start: Initialize and the title (which is also
// the taskbar text and the caption of the default exception display).
void InitializeApplication();
