/*
 * Checks what TBitBtn paints, where it lays out glyph and caption, and which keys click it. The
 * fixture puts one 89 x 25 button on a form, and the drawing tests compare rendered pixels with
 * the rectangles the button reports. The glyph comes from a generated two-image strip whose
 * colours tell which image was used. The key test is the one that shows the form, because it needs
 * keyboard focus.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>
#include <cstdlib>

#include "platform/vcl/qt/FormFont.h"
#include "platform/vcl/qt/TBitBtn.h"
#include "tests/support/qt/QtTestApplication.h"

namespace {

// Called for its side effect while the globals are set up, before the tests run.
const bool kQtApplication = testsupport::RegisterQtApplication();

const QRgb kOlive = qRgb(128, 128, 0);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGrey = qRgb(128, 128, 128);

// Where the test glyphs paint, inside each 16 x 16 image.
const QRect kMark(4, 2, 8, 8);

// Two images side by side on the transparent colour: red marks the enabled
// one, grey the disabled one. The transparent colour is whatever the
// bottom-left pixel holds.
QImage TwoImageGlyph(QRgb background) {
  // RGB32 has no alpha, so transparency can come from the key colour alone. The mark covers x 4 to
  // 11 and y 2 to 9, which leaves the bottom-left pixel (0, 15) as background.
  QImage strip(32, 16, QImage::Format_RGB32);
  strip.fill(background);
  for (int y = kMark.top(); y <= kMark.bottom(); ++y) {
    for (int x = kMark.left(); x <= kMark.right(); ++x) {
      strip.setPixel(x, y, kRed);
      strip.setPixel(16 + x, y, kGrey);
    }
  }
  return strip;
}

// Press and release, as the keyboard delivers them.
void TypeKey(QWidget* widget, Qt::Key key) {
  // Qt reports Key_Enter for the keypad and Key_Return for the main key, hence the modifier.
  const Qt::KeyboardModifiers modifiers =
      key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(widget, &release);
}

int CountPixels(const QImage& image, QRgb colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Forces the alpha byte to opaque, as qRgb() does; otherwise 0x00FF0000 would not equal
      // kRed, 0xFFFF0000.
      if ((image.pixel(x, y) | 0xFF000000u) == colour) ++count;
    }
  }
  return count;
}

class TBitBtnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.setFont(FormFont());
    form_.resize(491, 404);
    button_ = new TBitBtn(&form_);
    button_->setGeometry(201, 216, 89, 25);
    button_->SetCaption("Importieren");
  }

  // grab() renders the widget itself, so the form need not be on screen.
  QImage Grab() { return button_->grab().toImage(); }

  QWidget form_;
  TBitBtn* button_ = nullptr;
};

TEST_F(TBitBtnTest, TransparentColourIsTheBottomLeftPixelsAndEachStateShowsItsImage) {
  // Olive as in the form's glyph, and a colour a style never paints.
  for (QRgb background : {kOlive, qRgb(1, 254, 3)}) {
    button_->SetGlyph(TwoImageGlyph(background));
    ASSERT_EQ(button_->NumGlyphs(), 2);
    const QPoint at = button_->GlyphRect().topLeft();

    button_->setEnabled(true);
    QImage shot = Grab();
    EXPECT_EQ(CountPixels(shot, background), 0);
    // All 8 x 8 = 64 mark pixels must arrive unscaled and unblended.
    EXPECT_EQ(CountPixels(shot, kRed), kMark.width() * kMark.height());
    EXPECT_EQ(shot.pixel(at + kMark.topLeft()) | 0xFF000000u, kRed);
    // Where the glyph is transparent the button face shows, as it does beside
    // the glyph in the same row.
    EXPECT_EQ(shot.pixel(at + QPoint(0, 15)), shot.pixel(at + QPoint(-1, 15)));

    button_->setEnabled(false);
    shot = Grab();
    EXPECT_EQ(CountPixels(shot, background), 0);
    EXPECT_EQ(CountPixels(shot, kRed), 0);
    EXPECT_EQ(shot.pixel(at + kMark.topLeft()) | 0xFF000000u, kGrey);
  }
}

TEST_F(TBitBtnTest, GlyphAndCaptionAreCentredTogetherFourPixelsApart) {
  button_->SetGlyph(TwoImageGlyph(kOlive));
  const QRect glyph = button_->GlyphRect();
  const QRect caption = button_->CaptionRect();
  EXPECT_EQ(glyph.size(), QSize(16, 16));
  // QRect::right() is the last pixel inside, hence the - 1: a glyph at x 10 to 25 and a caption
  // from 30 leave 30 - 25 - 1 = 4 pixels.
  EXPECT_EQ(caption.left() - glyph.right() - 1, TBitBtn::kSpacing);
  const int left_margin = glyph.left();
  const int right_margin = button_->width() - caption.right() - 1;
  // An odd remainder cannot be split evenly, so the margins may differ by one pixel.
  EXPECT_GE(right_margin, left_margin - 1);
  EXPECT_LE(right_margin, left_margin + 1);
  EXPECT_LE(std::abs(glyph.center().y() - button_->height() / 2), 1);
  EXPECT_LE(std::abs(caption.center().y() - button_->height() / 2), 1);

  // The caption is drawn where the layout puts it, and greyed when disabled.
  auto ink = [&](const QImage& shot) {
    const QRgb face = shot.pixel(caption.left() - 1, caption.top());
    int count = 0;
    for (int y = caption.top(); y <= caption.bottom(); ++y) {
      for (int x = caption.left(); x <= caption.right(); ++x) {
        // Counts clearly darker pixels: on a face of grey 240 only those below 140 are ink, so
        // greyed text can stay out of the count.
        if (qGray(shot.pixel(x, y)) < qGray(face) - 100) ++count;
      }
    }
    return count;
  };
  EXPECT_GT(ink(Grab()), 20);
  button_->setEnabled(false);
  EXPECT_EQ(ink(Grab()), 0);
}

TEST_F(TBitBtnTest, WithoutGlyphTheCaptionIsCentredAlone) {
  EXPECT_EQ(button_->NumGlyphs(), 0);
  EXPECT_TRUE(button_->GlyphRect().isEmpty());
  const QRect caption = button_->CaptionRect();
  EXPECT_LE(std::abs(caption.left() - (button_->width() - caption.right() - 1)), 1);
}

TEST_F(TBitBtnTest, SpaceEnterAndReturnPressAnEnabledButton) {
  struct Case {
    Qt::Key key;
    bool enabled;
    int clicks;
  } cases[] = {
      {Qt::Key_Space, true, 1}, {Qt::Key_Return, true, 1}, {Qt::Key_Enter, true, 1},
      {Qt::Key_A, true, 0},     {Qt::Key_Space, false, 0}, {Qt::Key_Return, false, 0},
  };
  form_.show();
  // Qt gives a widget keyboard focus only in the active window.
  QApplication::setActiveWindow(&form_);
  for (const Case& c : cases) {
    button_->setEnabled(c.enabled);
    // A disabled button cannot take the focus, but TypeKey sends to the button directly, so those
    // cases reach it too.
    if (c.enabled) button_->setFocus();
    int clicks = 0;
    const auto connection =
        QObject::connect(button_, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    TypeKey(button_, c.key);
    // The lambda refers to this round's clicks, so the connection must go before that variable
    // does.
    QObject::disconnect(connection);
    EXPECT_EQ(clicks, c.clicks) << c.key << " enabled=" << c.enabled;
  }
}

}  // namespace
