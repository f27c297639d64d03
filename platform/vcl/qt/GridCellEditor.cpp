#include "platform/vcl/qt/GridCellEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QValidator>

#include "platform/vcl/TApplication.h"
#include "platform/vcl/qt/QtGridKey.h"

// The last line of defence: Qt runs the validator on every change of the
// text before it is shown, whichever road the change took. A change while
// the record is not being edited, or to a text the field cannot hold, is
// undone on the spot.
class GridCellEditor::ChangeGate : public QValidator {
 public:
  ChangeGate(GridCellEditor* editor, Host* host)
      : QValidator(editor), editor_(editor), host_(host) {}

  // The text as it stands; validating it again changes nothing.
  void Accept(const QString& text) { accepted_ = text; }

  State validate(QString& input, int&) const override {
    if (input == accepted_) return Acceptable;
    bool allowed = false;
    Application->Guard([&] {
      if (!host_->ChangesAllowed()) return;
      if (!host_->CanHold(input)) {
        if (editor_->Beep) editor_->Beep();
        return;
      }
      allowed = true;
    });
    if (!allowed) return Invalid;
    accepted_ = input;
    return Acceptable;
  }

 private:
  GridCellEditor* editor_;
  Host* host_;
  mutable QString accepted_;
};

namespace {

QString ClipboardText(QClipboard::Mode mode = QClipboard::Clipboard) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard != nullptr ? clipboard->text(mode) : QString();
}

}  // namespace

// Printable and format characters type, Ctrl and Ctrl+Shift chords do not
// (AltGr, which is Ctrl+Alt on some keyboards, still types).
bool GridCellEditor::TypesText(const QKeyEvent* event) {
  const QString text = event->text();
  if (text.isEmpty()) return false;
  const QChar c = text.at(0);
  if (c.category() == QChar::Other_Format) return true;
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) {
    return false;
  }
  return c.isPrint() || c.category() == QChar::Other_PrivateUse ||
         (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

GridCellEditor::GridCellEditor(Host* host, QWidget* parent)
    : QLineEdit(parent), host_(host), gate_(new ChangeGate(this, host)) {
  Beep = [] { QApplication::beep(); };
  setValidator(gate_);
  setFrame(false);
  // Text dropped onto the cell would be one more road for a change.
  setAcceptDrops(false);
  // The grid takes the focus and hands it on; Tab never lands here.
  setFocusPolicy(Qt::ClickFocus);
}

GridCellEditor::~GridCellEditor() = default;

void GridCellEditor::Load(const QString& text) {
  const QString shown = maxLength() > 0 ? text.left(maxLength()) : text;
  gate_->Accept(shown);
  setText(shown);
  setModified(false);
  selectAll();
}

QString GridCellEditor::Insertable(const QString& text) const {
  const int kept = static_cast<int>(this->text().size() - selectedText().size());
  return text.left(std::max(0, maxLength() - kept));
}

bool GridCellEditor::ChangesText(const QKeyEvent* event, QString* inserted) const {
  const auto length = text().size();
  const int cursor = cursorPosition();
  const bool selection = hasSelectedText();
  // Each test asks whether the key would really change something: moving
  // the caret or deleting past the end asks nothing.
  if (event->matches(QKeySequence::Undo)) return isUndoAvailable();
  if (event->matches(QKeySequence::Redo)) return isRedoAvailable();
  if (event->matches(QKeySequence::Cut)) return selection;
  if (event->matches(QKeySequence::Paste)) {
    *inserted = Insertable(ClipboardText());
    return selection || !inserted->isEmpty();
  }
  if (event->matches(QKeySequence::Delete) || event->matches(QKeySequence::DeleteEndOfWord) ||
      event->matches(QKeySequence::DeleteEndOfLine)) {
    return selection || cursor < length;
  }
  if (event->key() == Qt::Key_Backspace || event->matches(QKeySequence::DeleteStartOfWord)) {
    return selection || cursor > 0;
  }
  if (event->matches(QKeySequence::DeleteCompleteLine)) return length > 0;
  if (TypesText(event)) {
    *inserted = Insertable(event->text());
    return selection || !inserted->isEmpty();
  }
  return false;
}

bool GridCellEditor::BeforeChange(const QString& inserted) {
  return host_->BeforeChange(inserted);
}

bool GridCellEditor::event(QEvent* event) {
  // Tab and Shift+Tab move between records; left to QWidget they would move
  // the focus out of the grid.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      key->accept();
      Application->Guard([&] { host_->KeyForGrid(key); });
      return true;
    }
  }
  return QLineEdit::event(event);
}

void GridCellEditor::keyPressEvent(QKeyEvent* event) {
  Application->Guard([&] {
    if (KeyBelongsToGrid(ToGridKey(event))) {
      event->accept();
      host_->KeyForGrid(event);
      return;
    }
    QString inserted;
    if (ChangesText(event, &inserted) && !BeforeChange(inserted)) {
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
  });
}

void GridCellEditor::inputMethodEvent(QInputMethodEvent* event) {
  Application->Guard([&] {
    const bool commits = !event->commitString().isEmpty() || event->replacementLength() > 0;
    if (commits && !BeforeChange(Insertable(event->commitString()))) {
      event->accept();
      return;
    }
    QLineEdit::inputMethodEvent(event);
  });
}

void GridCellEditor::mouseReleaseEvent(QMouseEvent* event) {
  Application->Guard([&] {
    // The middle button pastes the X11 selection.
    if (event->button() == Qt::MiddleButton) {
      const QString pasted = Insertable(ClipboardText(QClipboard::Selection));
      if (!pasted.isEmpty() && !BeforeChange(pasted)) {
        event->accept();
        return;
      }
    }
    QLineEdit::mouseReleaseEvent(event);
  });
}

QMenu* GridCellEditor::CreateContextMenu() {
  auto* menu = new QMenu(this);
  // Each action that changes the text asks first, exactly as its key does.
  auto change = [this](auto action, QString inserted = QString()) {
    return [this, action, inserted] {
      Application->Guard([&] {
        if (BeforeChange(inserted)) action();
      });
    };
  };
  const bool selection = hasSelectedText();
  const QString clipboard = Insertable(ClipboardText());

  QAction* undo_action = menu->addAction(QStringLiteral("&Rückgängig"));
  undo_action->setEnabled(isUndoAvailable());
  connect(undo_action, &QAction::triggered, this, change([this] { undo(); }));
  menu->addSeparator();
  QAction* cut_action = menu->addAction(QStringLiteral("&Ausschneiden"));
  cut_action->setEnabled(selection);
  connect(cut_action, &QAction::triggered, this, change([this] { cut(); }));
  QAction* copy_action = menu->addAction(QStringLiteral("&Kopieren"));
  copy_action->setEnabled(selection);
  connect(copy_action, &QAction::triggered, this, [this] { copy(); });
  QAction* paste_action = menu->addAction(QStringLiteral("&Einfügen"));
  paste_action->setEnabled(!clipboard.isEmpty());
  connect(paste_action, &QAction::triggered, this, change([this] { paste(); }, clipboard));
  QAction* clear_action = menu->addAction(QStringLiteral("&Löschen"));
  clear_action->setEnabled(selection);
  connect(clear_action, &QAction::triggered, this, change([this] { del(); }));
  menu->addSeparator();
  QAction* select_action = menu->addAction(QStringLiteral("Alles &markieren"));
  select_action->setEnabled(!text().isEmpty());
  connect(select_action, &QAction::triggered, this, [this] { selectAll(); });
  return menu;
}

void GridCellEditor::contextMenuEvent(QContextMenuEvent* event) {
  Application->Guard([&] {
    QMenu* menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
  });
}
