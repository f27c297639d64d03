#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <string>

class QImage;

// A push button with a glyph. The glyph bitmap holds its images side by side,
// each as wide as the bitmap is high: the first for the enabled button, the
// second (when present) for the disabled one. The colour of the bitmap's
// bottom-left pixel is transparent. The glyph stands left of the caption, 4
// pixels apart, and the two are centred together on the button. Space, Enter and
// Return press a focused button.
class TBitBtn : public QPushButton {
  Q_OBJECT
  // The form sets the glyph as a pixmap resource.
  Q_PROPERTY(QPixmap Glyph READ GlyphPixmap WRITE SetGlyph)

 public:
  static constexpr int kSpacing = 4;

  explicit TBitBtn(QWidget* parent = nullptr);

  std::string Caption() const;
  void SetCaption(const std::string& caption);

  void SetGlyph(const QImage& bitmap);
  void SetGlyph(const QPixmap& bitmap);
  QPixmap GlyphPixmap() const { return glyph_; }

  // How many images the glyph holds (0 without a glyph).
  int NumGlyphs() const { return num_glyphs_; }

  // The image drawn for the button's current state, transparency applied.
  QPixmap CurrentGlyph() const;

  // Where the glyph and the caption go on the button (not pressed).
  QRect GlyphRect() const;
  QRect CaptionRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Layout(QRect* glyph, QRect* caption) const;

  QPixmap glyph_;
  QPixmap enabled_image_;
  QPixmap disabled_image_;
  int num_glyphs_ = 0;
};
