#pragma once

#include <QLineEdit>
#include <QString>
#include <functional>

class QMenu;

// The grid's in-place editor of the current cell.
//
// Its text belongs to a record of a table, so a change may only take effect
// once the record is being edited: before the first change of any kind
// (a typed character, Backspace, Delete, cut, paste, undo, from the keyboard
// or the context menu) the editor asks its host, which starts the edit; if
// the host refuses, the change is dropped and the text stays as it was.
// A character that the cell's field cannot hold is refused with a beep
// before anything is asked. A validator catches any change that comes by
// another road, so none slips through while the record is not being edited.
//
// Keys that move between records or end the edit belong to the grid (see
// KeyBelongsToGrid) and go to the host.
class GridCellEditor : public QLineEdit {
  Q_OBJECT

 public:
  class Host {
   public:
    virtual ~Host() = default;
    // Called before a change that inserts `inserted` (may be empty) takes
    // effect; false drops the change.
    virtual bool BeforeChange(const QString& inserted) = 0;
    // Whether a change may take effect now (the record is being edited).
    virtual bool ChangesAllowed() const = 0;
    // Whether the cell's field can hold `text` (its table's characters).
    virtual bool CanHold(const QString& text) const = 0;
    // A key of the grid (record moves, Enter, Esc, Tab ...).
    virtual void KeyForGrid(QKeyEvent* event) = 0;
  };

  GridCellEditor(Host* host, QWidget* parent);
  ~GridCellEditor() override;

  // Shows the field's value: all of it selected, nothing modified.
  void Load(const QString& text);

  // The context menu in German; contextMenuEvent shows it. The caller owns it.
  QMenu* CreateContextMenu();

  // How a refused character is answered; a beep unless replaced.
  std::function<void()> Beep;

  // Whether a key types text, as a line edit decides it.
  static bool TypesText(const QKeyEvent* event);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  class ChangeGate;

  // Whether the key would change the text; `inserted` gets what it inserts.
  bool ChangesText(const QKeyEvent* event, QString* inserted) const;
  // What inserting `text` would really insert, given the maximum length.
  QString Insertable(const QString& text) const;
  // The checks before a change that inserts `inserted` (may be empty).
  bool BeforeChange(const QString& inserted);

  Host* host_;
  ChangeGate* gate_;
};
