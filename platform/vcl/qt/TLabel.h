#pragma once

#include <QLabel>
#include <QString>
#include <string>

// A static text with the platform's label behaviour. With AutoSize (the default)
// the label fits its caption: without word wrap it takes the caption's width and
// height at its top-left corner; with word wrap it keeps its width and takes the
// height of the wrapped text. The hint (tooltip) shows only when ShowHint is on
// and the hint is not empty. Captions are plain text, never rich text: they may
// hold file names. Lines are spaced and sized as the original platform does it
// (platform/vcl/TextMetrics.h), so the label draws its text itself.
class TLabel : public QLabel {
  Q_OBJECT
  // Redeclared so that setProperty() and the form's generated code reach the
  // sizing setters below rather than QLabel's.
  Q_PROPERTY(QString text READ text WRITE setText)
  Q_PROPERTY(bool wordWrap READ wordWrap WRITE setWordWrap)
  Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
  Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)

 public:
  explicit TLabel(QWidget* parent = nullptr);

  std::string Caption() const;
  void SetCaption(const std::string& caption);

  std::string Hint() const { return hint_; }
  void SetHint(const std::string& hint);

  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool show);

  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool on);

  bool WordWrap() const { return wordWrap(); }
  void SetWordWrap(bool on) { setWordWrap(on); }

  // QLabel's setters are not virtual. These hide them so that a caption set
  // through a TLabel (the form's generated code does that) resizes the label.
  void setText(const QString& text);
  void setWordWrap(bool on);

  // The size AutoSize gives the label for its caption and font.
  QSize AutoSizeFor(const QString& text) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void AdjustBounds();
  void UpdateToolTip();

  std::string hint_;
  bool show_hint_ = false;
  bool auto_size_ = true;
};
