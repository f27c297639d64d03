#pragma once

#include "platform/vcl/ShowCommand.h"
#include "platform/vcl/TApplication.h"

class TForm;

// The Qt back end of the application object: the Qt message box as its
// default box, the windows it owns, and Qt's message loop.

// Makes the Qt box the application's box and releases a mouse capture
// before the default exception display. Needs the QApplication.
void InstallQtApplication();

// Takes ownership of a window; the first one is the main window.
void AdoptForm(TForm* form);
TForm* MainForm();

// Creates a window owned by the application and stores it in `*reference`;
// the first one created is the main window.
template <typename Form>
void CreateForm(Form** reference) {
  auto* form = new Form();
  *reference = form;
  AdoptForm(form);
}

// Shows the main window as `show_command` asks and runs the message loop
// until it closes; then frees the windows. Returns the loop's exit code.
int RunApplication(ShowCommand show_command = ShowCommand::kNormal);
