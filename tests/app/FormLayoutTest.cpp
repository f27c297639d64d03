#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/MainWindowForm.h"
#include "platform/vcl/Form1Definition.h"
#include "platform/vcl/qt/FormFont.h"
#include "platform/vcl/qt/TBitBtn.h"
#include "platform/vcl/qt/TLabel.h"
#include "platform/vcl/qt/TextMetrics.h"
#include "tests/support/qt/QtTestApplication.h"

namespace {

const bool kQtApplication = testsupport::RegisterQtApplication();

const QRgb kOlive = qRgb(128, 128, 0);

int CountPixels(const QImage& image, QRgb colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if ((image.pixel(x, y) | 0xFF000000u) == colour) ++count;
    }
  }
  return count;
}

// Width of a caption in the form font, every pixel of it.
int CaptionWidth(const QString& caption) {
  return static_cast<int>(std::ceil(QFontMetricsF(FormFont()).horizontalAdvance(caption)));
}

void TypeKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(widget, &release);
}

class FormLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpMainWindowForm(ui_, &form_); }

  // The rectangles of all controls, to compare before and after a change of
  // the window's state.
  std::map<std::string, QRect> ControlGeometries() const {
    std::map<std::string, QRect> geometries;
    for (const QWidget* control : form_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      geometries[control->objectName().toStdString()] = control->geometry();
    }
    return geometries;
  }

  QWidget form_;
  Ui::TForm1 ui_;
};

constexpr int kFollowsCaption = -1;

TEST_F(FormLayoutTest, ControlsStandWhereTheFormPutsThem) {
  struct Case {
    const char* name;
    int x, y, width, height;
    const char* text;
    bool enabled;
    bool takes_focus;
  } cases[] = {
      {"Label3", 8, 8, 445, 39,
       "Mit diesem Tool können Sie benutzerdefinierte Etikettenformate, die Sie in Pelora 6.0 "
       "angelegt haben, nach Pelora 6.5 importieren. Wählen Sie in der oberen Tabelle einen zu "
       "importierenden Etikettentyp aus und kopieren Sie ihn mit dem Knopf darunter.",
       true, false},
      {"Label1", 16, 72, kFollowsCaption, 13,
       "Benutzerdefinierte Etikettentypen von Pelora 6.0:", true, false},
      {"DBGrid1", 8, 88, 473, 120, "", true, true},
      {"BitBtn1", 201, 216, 89, 25, "Importieren", false, true},
      {"Label2", 16, 248, kFollowsCaption, 13,
       "Benutzerdefinierte Etikettentypen von Pelora 6.5:", true, false},
      {"DBGrid2", 8, 264, 473, 120, "", true, true},
      {"LabelUDB2Name", 8, 385, kFollowsCaption, 13, "Noch keine Ziel-DB geöffnet", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* control = form_.findChild<QWidget*>(QString::fromLatin1(c.name));
    ASSERT_NE(control, nullptr);
    QString text;
    if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) text = button->text();
    EXPECT_EQ(text.toStdString(), c.text);
    const int width =
        c.width == kFollowsCaption ? CaptionWidth(QString::fromUtf8(c.text)) : c.width;
    EXPECT_EQ(control->geometry(), QRect(c.x, c.y, width, c.height));
    EXPECT_EQ(control->isEnabled(), c.enabled);
    EXPECT_EQ((control->focusPolicy() & Qt::TabFocus) != 0, c.takes_focus);
    // Every control has the form's font, Liberation Sans standing in.
    EXPECT_EQ(QFontInfo(control->font()).family().toStdString(), kFormFontSubstitute);
    EXPECT_EQ(control->font().pixelSize(), kFormFontPixelSize);
  }
  EXPECT_EQ(ControlGeometries().size(), std::size(cases)) << "a control the table does not know";
}

// MainWindow.ui builds the Qt form; the window core's form definition is
// what the Windows window is built from. The two must not drift apart.
TEST_F(FormLayoutTest, TheQtFormIsTheSharedFormDefinition) {
  const FormDefinition& definition = Form1Definition();
  EXPECT_EQ(form_.windowTitle().toStdString(), definition.caption);
  EXPECT_EQ(kMainWindowClientSize, QSize(definition.client_width, definition.client_height));
  EXPECT_EQ(ControlGeometries().size(), definition.controls.size());
  std::vector<std::string> tab_chain;
  for (const ControlDefinition& c : definition.controls) {
    SCOPED_TRACE(std::string(c.name));
    auto* control = form_.findChild<QWidget*>(QString::fromStdString(std::string(c.name)));
    ASSERT_NE(control, nullptr);
    QString caption;
    if (auto* label = qobject_cast<TLabel*>(control)) {
      caption = label->text();
      EXPECT_EQ(c.kind, ControlKind::kLabel);
      EXPECT_EQ(label->AutoSize(), c.auto_size);
      EXPECT_EQ(label->WordWrap(), c.word_wrap);
      EXPECT_EQ(label->ShowHint(), c.show_hint);
      EXPECT_EQ(label->Hint(), c.hint);
    } else if (auto* button = qobject_cast<TBitBtn*>(control)) {
      caption = button->text();
      EXPECT_EQ(c.kind, ControlKind::kBitBtn);
    } else {
      EXPECT_EQ(c.kind, ControlKind::kDBGrid);
    }
    EXPECT_EQ(caption.toStdString(), c.caption);
    // A label that sizes itself to its caption keeps only its corner.
    const bool follows_caption = c.auto_size && !c.word_wrap;
    EXPECT_EQ(control->pos(), QPoint(c.left, c.top));
    if (!follows_caption) {
      EXPECT_EQ(control->size(), QSize(c.width, c.height));
    }
    EXPECT_EQ(control->isEnabled(), c.enabled);
    EXPECT_EQ((control->focusPolicy() & Qt::TabFocus) != 0, c.tab_order >= 0);
    if (c.tab_order >= 0) {
      if (tab_chain.size() <= static_cast<size_t>(c.tab_order)) tab_chain.resize(c.tab_order + 1);
      tab_chain[c.tab_order] = std::string(c.name);
    }
  }
  // The focus chain visits the controls that take the focus in tab order.
  std::vector<std::string> chain;
  QWidget* start = form_.findChild<QWidget*>(QString::fromStdString(tab_chain.front()));
  QWidget* widget = start;
  do {
    const std::string name = widget->objectName().toStdString();
    if (std::find(tab_chain.begin(), tab_chain.end(), name) != tab_chain.end()) {
      chain.push_back(name);
    }
    widget = widget->nextInFocusChain();
  } while (widget != start && chain.size() < tab_chain.size());
  EXPECT_EQ(chain, tab_chain);
}

TEST_F(FormLayoutTest, WindowHasItsTitleSizeAndNoIconOfItsOwn) {
  EXPECT_EQ(form_.windowTitle().toStdString(), "Etikettenformat-Import Pelora 6.5");
  EXPECT_EQ(form_.size(), QSize(491, 404));
  EXPECT_EQ(form_.size(), kMainWindowClientSize);
  // Without an icon of its own the window shows the application's.
  EXPECT_FALSE(form_.testAttribute(Qt::WA_SetWindowIcon));
  const QIcon before = QApplication::windowIcon();
  QApplication::setWindowIcon(MainIcon());
  EXPECT_EQ(form_.windowIcon().availableSizes().size(), 3);
  QApplication::setWindowIcon(before);
  // The button sits in the middle of the client area.
  EXPECT_EQ(2 * ui_.BitBtn1->x() + ui_.BitBtn1->width(), form_.width());
}

TEST_F(FormLayoutTest, Label3WrapsIntoThreeLinesOfTheOriginalTextHeight) {
  // 13 pixels: the text height of "MS Sans Serif" 8 pt, and of its stand-in.
  EXPECT_EQ(TextHeight(FormFont()), 13);
  EXPECT_EQ(ui_.Label3->width(), 445);
  EXPECT_EQ(ui_.Label3->height(), 3 * 13);
}

TEST_F(FormLayoutTest, OnlyTheTargetNameLabelShowsItsHintAndOnlyWhileItHasOne) {
  EXPECT_EQ(ui_.LabelUDB2Name->Hint(), "");
  EXPECT_TRUE(ui_.LabelUDB2Name->toolTip().isEmpty());

  ui_.LabelUDB2Name->SetHint("/home/anna/.wine/drive_c/Pelora/userlabels2.db");
  EXPECT_EQ(ui_.LabelUDB2Name->toolTip().toStdString(),
            "/home/anna/.wine/drive_c/Pelora/userlabels2.db");
  ui_.LabelUDB2Name->SetHint("");
  EXPECT_TRUE(ui_.LabelUDB2Name->toolTip().isEmpty());

  for (TLabel* label : {ui_.Label1, ui_.Label2, ui_.Label3}) {
    label->SetHint("Hinweis");
    EXPECT_TRUE(label->toolTip().isEmpty()) << label->objectName().toStdString();
  }
}

TEST_F(FormLayoutTest, ALongTargetNameWidensItsLabelPastTheClientArea) {
  const std::string name =
      "/home/anna/.wine/drive_c/Programme/Pelora 6.5/Daten/Benutzerdefinierte Etiketten/"
      "Etiketten für den Versand/userlabels2.db";
  ui_.LabelUDB2Name->SetCaption(name);
  EXPECT_EQ(ui_.LabelUDB2Name->pos(), QPoint(8, 385));
  EXPECT_EQ(ui_.LabelUDB2Name->width(), CaptionWidth(QString::fromStdString(name)));
  EXPECT_GT(ui_.LabelUDB2Name->geometry().right(), form_.width());
  // The window does not grow with it: the rest is cut off at the edge.
  EXPECT_EQ(form_.size(), QSize(491, 404));
}

TEST_F(FormLayoutTest, TabOrderIsGridsThenButtonAndTabStaysInsideAGrid) {
  form_.show();
  QApplication::setActiveWindow(&form_);
  // The declared chain: DBGrid1 (0), DBGrid2 (1), BitBtn1 (2).
  auto next_tab_stop = [&](QWidget* w) {
    do {
      w = w->nextInFocusChain();
    } while (w != &form_ && (!(w->focusPolicy() & Qt::TabFocus) || w->parentWidget() != &form_));
    return w;
  };
  EXPECT_EQ(next_tab_stop(ui_.DBGrid1), ui_.DBGrid2);
  EXPECT_EQ(next_tab_stop(ui_.DBGrid2), ui_.BitBtn1);

  // The grids keep Tab and Shift+Tab for themselves.
  ui_.DBGrid1->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), ui_.DBGrid1);
  TypeKey(ui_.DBGrid1, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), ui_.DBGrid1);

  // From the button, Tab goes to the upper grid and Shift+Tab to the lower one.
  ui_.BitBtn1->setEnabled(true);
  ui_.BitBtn1->setFocus();
  TypeKey(ui_.BitBtn1, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), ui_.DBGrid1);
  ui_.BitBtn1->setFocus();
  TypeKey(ui_.BitBtn1, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), ui_.DBGrid2);
}

TEST_F(FormLayoutTest, BorderKeepsTheSizeButMaximisingFillsTheScreen) {
  form_.show();
  const std::map<std::string, QRect> controls = ControlGeometries();

  // Whatever size is asked for in the normal state, the window returns to its own.
  for (QSize asked : {QSize(600, 500), QSize(300, 200), QSize(491, 800)}) {
    form_.resize(asked);
    QApplication::processEvents();
    EXPECT_EQ(form_.size(), QSize(491, 404)) << asked.width() << "x" << asked.height();
  }

  form_.showMaximized();
  QApplication::processEvents();
  // The frame (title bar and border) fills the screen; the client area lies within.
  EXPECT_EQ(form_.frameGeometry(), form_.screen()->availableGeometry());
  EXPECT_EQ(ControlGeometries(), controls);

  form_.showNormal();
  QApplication::processEvents();
  EXPECT_EQ(form_.size(), QSize(491, 404));
  EXPECT_EQ(ControlGeometries(), controls);
}

TEST_F(FormLayoutTest, ButtonGlyphIsOurArrowOnATransparentGround) {
  TBitBtn* button = ui_.BitBtn1;
  ASSERT_EQ(button->NumGlyphs(), 2);
  EXPECT_EQ(button->GlyphPixmap().size(), QSize(32, 16));
  const QImage bitmap = button->GlyphPixmap().toImage();
  EXPECT_EQ(bitmap.pixel(0, 15) | 0xFF000000u, kOlive);

  const QRect glyph = button->GlyphRect();
  struct State {
    bool enabled;
    int red_pixels_at_least;
    int red_pixels_at_most;
  } states[] = {{true, 20, 16 * 16}, {false, 0, 0}};
  for (const State& state : states) {
    button->setEnabled(state.enabled);
    const QImage shot = button->grab().toImage();
    const QImage face = shot.copy(glyph);
    EXPECT_EQ(CountPixels(shot, kOlive), 0) << state.enabled;
    const int red = CountPixels(face, qRgb(255, 0, 0));
    EXPECT_GE(red, state.red_pixels_at_least) << state.enabled;
    EXPECT_LE(red, state.red_pixels_at_most) << state.enabled;
    // The arrow's tip at the bottom centre is black when enabled, grey when not.
    const QRgb tip = face.pixel(7, 15) | 0xFF000000u;
    EXPECT_EQ(tip, state.enabled ? qRgb(0, 0, 0) : qRgb(128, 128, 128)) << state.enabled;
  }
}

TEST_F(FormLayoutTest, MainIconHasItsThreeSizes) {
  const QIcon icon = MainIcon();
  ASSERT_FALSE(icon.isNull());
  for (int side : {16, 32, 48}) {
    EXPECT_EQ(icon.pixmap(side, side).size(), QSize(side, side)) << side;
    const QImage image = icon.pixmap(side, side).toImage();
    EXPECT_TRUE(image.hasAlphaChannel()) << side;
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << side;
    // The two larger images lie on a blue band across the full width; the
    // small one has only the square, on a transparent ground.
    const QRgb left_middle = image.pixel(0, side / 2);
    if (side == 16) {
      EXPECT_EQ(qAlpha(left_middle), 0);
    } else {
      EXPECT_EQ(qAlpha(left_middle), 255) << side;
      EXPECT_GT(qBlue(left_middle), qRed(left_middle)) << side;
    }
  }
  EXPECT_EQ(icon.availableSizes().size(), 3);
}

}  // namespace
