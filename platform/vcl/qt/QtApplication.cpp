/*
 * Holds the program's windows and its default message box in one function-local state, built on
 * first use. AdoptForm fills the list; RunApplication shows the first form, runs Qt's loop and
 * then empties the list.
 */
#include "platform/vcl/qt/QtApplication.h"

#include <QApplication>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/vcl/qt/QtMessageBoxService.h"
#include "platform/vcl/qt/TForm.h"

namespace {

struct QtApplicationState {
  QtMessageBoxService message_boxes;
  std::vector<std::unique_ptr<TForm>> forms;
  TForm* main_form = nullptr;
};

QtApplicationState& State() {
  static QtApplicationState state;
  return state;
}

}  // namespace

void InstallQtApplication() {
  Application->SetDefaultMessageBoxService(&State().message_boxes);
  Application->BeforeExceptionDisplay = [] {
    // Without a QApplication there are no widgets, so no capture to release.
    if (qApp == nullptr) return;
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  };
}

void AdoptForm(TForm* form) {
  QtApplicationState& state = State();
  if (state.main_form == nullptr) state.main_form = form;
  state.forms.emplace_back(form);
}

TForm* MainForm() {
  return State().main_form;
}

int RunApplication(ShowCommand show_command) {
  QtApplicationState& state = State();
  int result = 0;
  if (state.main_form != nullptr) {
    state.main_form->ShowWithCommand(show_command);
    result = QApplication::exec();
  }
  // The windows and their components go while Qt is still there.
  state.main_form = nullptr;
  // main_form only points into this list, so it is cleared first: a form's destructor that calls
  // MainForm() gets null.
  state.forms.clear();
  return result;
}
