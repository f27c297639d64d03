#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>
#include <cmath>
#include <string>

#include "platform/vcl/qt/FormFont.h"
#include "platform/vcl/qt/TLabel.h"
#include "tests/support/qt/QtTestApplication.h"

namespace {

const bool kQtApplication = testsupport::RegisterQtApplication();

class TLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.setFont(FormFont());
    form_.resize(491, 404);
  }

  // Wide enough for every pixel of the text, and not one more.
  static int Advance(const QString& text, const QFont& font = FormFont()) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
  }
  // Text height of the form font, as on the original form.
  static int LineHeight() { return 13; }

  QWidget form_;
};

TEST_F(TLabelTest, AutoSizeFitsTheCaptionAndKeepsTheTopLeftCorner) {
  struct Case {
    const char* caption;
    QString measured;  // what the width must fit: the caption as plain text
    int lines;
  } cases[] = {
      {"Noch keine Ziel-DB geöffnet", QStringLiteral("Noch keine Ziel-DB geöffnet"), 1},
      {"/home/anna/Etiketten/userlabels2.db", QStringLiteral("/home/anna/Etiketten/userlabels2.db"),
       1},
      // Markup stays text: a file name may hold angle brackets.
      {"<b>fett</b>", QStringLiteral("<b>fett</b>"), 1},
      // An empty caption keeps the height of a line and the width of a blank.
      {"", QStringLiteral(" "), 1},
      {"erste Zeile\nzweite, längere Zeile", QStringLiteral("zweite, längere Zeile"), 2},
  };
  TLabel label(&form_);
  label.move(8, 385);
  for (const Case& c : cases) {
    label.SetCaption(c.caption);
    EXPECT_EQ(label.Caption(), c.caption);
    EXPECT_EQ(label.pos(), QPoint(8, 385)) << c.caption;
    EXPECT_EQ(label.width(), Advance(c.measured)) << c.caption;
    EXPECT_EQ(label.height(), c.lines * LineHeight()) << c.caption;
  }
}

TEST_F(TLabelTest, EveryWayOfSettingTheCaptionOrFontResizes) {
  TLabel label(&form_);
  label.SetCaption("kurz");
  const int short_width = label.width();

  label.setText(QStringLiteral("ein deutlich längerer Text"));
  EXPECT_EQ(label.width(), Advance(QStringLiteral("ein deutlich längerer Text")));

  label.setProperty("text", QStringLiteral("kurz"));
  EXPECT_EQ(label.width(), short_width);

  // A font that reaches the label later (the form's, set after the controls)
  // sizes it again.
  QFont big = FormFont();
  big.setPixelSize(22);
  form_.setFont(big);
  EXPECT_EQ(label.width(), Advance(QStringLiteral("kurz"), big));
  const QFontMetricsF big_metrics(big);
  EXPECT_EQ(label.height(), std::ceil(big_metrics.ascent()) + std::ceil(big_metrics.descent()));
}

TEST_F(TLabelTest, WordWrapKeepsTheWidthAndTakesTheHeightOfTheWrappedText) {
  TLabel label(&form_);
  label.setGeometry(8, 8, 120, 13);
  label.SetWordWrap(true);
  label.SetCaption("eins");
  EXPECT_EQ(label.geometry(), QRect(8, 8, 120, LineHeight()));

  // Twelve words of about 40 pixels each cannot share fewer than four lines of 120.
  label.SetCaption(
      "Etikett Etikett Etikett Etikett Etikett Etikett Etikett Etikett Etikett "
      "Etikett Etikett Etikett");
  EXPECT_EQ(label.width(), 120);
  EXPECT_EQ(label.height() % LineHeight(), 0);
  EXPECT_GE(label.height() / LineHeight(), 4);

  label.SetWordWrap(false);
  EXPECT_GT(label.width(), 120);
  EXPECT_EQ(label.height(), LineHeight());
}

TEST_F(TLabelTest, WithoutAutoSizeTheLabelKeepsItsBounds) {
  TLabel label(&form_);
  label.SetAutoSize(false);
  label.setGeometry(16, 72, 50, 20);
  label.SetCaption("Benutzerdefinierte Etikettentypen von Pelora 6.0:");
  EXPECT_EQ(label.geometry(), QRect(16, 72, 50, 20));
}

TEST_F(TLabelTest, TheHintShowsOnlyWhenShownAndNotEmpty) {
  struct Case {
    bool show_hint;
    const char* hint;
    bool shows;
  } cases[] = {
      {true, "/home/anna/Etiketten/userlabels2.db", true},
      {true, "", false},
      {false, "/home/anna/Etiketten/userlabels2.db", false},
      {false, "", false},
  };
  TLabel label(&form_);
  label.SetCaption("Noch keine Ziel-DB geöffnet");
  form_.show();
  for (const Case& c : cases) {
    label.SetShowHint(c.show_hint);
    label.SetHint(c.hint);
    EXPECT_EQ(label.Hint(), c.hint);
    // A widget ignores the tooltip request when it has nothing to show.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&label, &help);
    EXPECT_EQ(help.isAccepted(), c.shows) << c.show_hint << " '" << c.hint << "'";
    if (c.shows) {
      EXPECT_EQ(QToolTip::text().toStdString(), c.hint);
    }
  }
  QToolTip::hideText();
}

}  // namespace
