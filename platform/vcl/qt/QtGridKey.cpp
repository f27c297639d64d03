/*
 * Translates a Qt key event into the grid's own key record: CodeOf maps the key, and the modifiers
 * become three flags.
 */
#include "platform/vcl/qt/QtGridKey.h"

#include <QKeyEvent>

#include "platform/vcl/qt/GridCellEditor.h"

namespace {

GridKeyCode CodeOf(int key) {
  switch (key) {
    case Qt::Key_Up:
      return GridKeyCode::kUp;
    case Qt::Key_Down:
      return GridKeyCode::kDown;
    case Qt::Key_Tab:
      return GridKeyCode::kTab;
    // Qt reports Shift+Tab as a key of its own, not as Key_Tab with Shift.
    case Qt::Key_Backtab:
      return GridKeyCode::kBacktab;
    case Qt::Key_PageUp:
      return GridKeyCode::kPageUp;
    case Qt::Key_PageDown:
      return GridKeyCode::kPageDown;
    case Qt::Key_Home:
      return GridKeyCode::kHome;
    case Qt::Key_End:
      return GridKeyCode::kEnd;
    case Qt::Key_Insert:
      return GridKeyCode::kInsert;
    case Qt::Key_Delete:
      return GridKeyCode::kDelete;
    case Qt::Key_F2:
      return GridKeyCode::kF2;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return GridKeyCode::kEnter;
    case Qt::Key_Escape:
      return GridKeyCode::kEscape;
    case Qt::Key_Backspace:
      return GridKeyCode::kBackspace;
    default:
      // Letters, digits and other unlisted keys end here; types_text still tells the grid whether
      // they enter text.
      return GridKeyCode::kOther;
  }
}

}  // namespace

GridKey ToGridKey(const QKeyEvent* event) {
  // The keypad's keys are the keys they name.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  GridKey key;
  key.code = CodeOf(event->key());
  key.ctrl = (modifiers & Qt::ControlModifier) != 0;
  key.shift = (modifiers & Qt::ShiftModifier) != 0;
  // Whatever is left besides Ctrl and Shift counts as alt, the Meta key included. Ctrl with the
  // keypad's Enter gives kEnter with ctrl set and alt clear, since the keypad bit is already
  // masked out.
  key.alt = (modifiers & ~(Qt::ControlModifier | Qt::ShiftModifier)) != 0;
  key.types_text = GridCellEditor::TypesText(event);
  return key;
}
