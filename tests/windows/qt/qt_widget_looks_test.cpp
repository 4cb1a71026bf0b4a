// Realized widget trees as Qt's offscreen platform shows them, judged by
// where their Qt widgets lie and by the colours of grabbed pixels: the
// menu bar of a top-level base stays visible above sub-bases, a resize by
// the user counts the bar once, menu entries made after realization show,
// FONT= draws and sizes a widget in its own font, and frames (of a drawing
// too) and sunken labels are drawn without cutting the text.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>

#include <string>
#include <vector>

#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/widget_window_fixture.hpp"
#include "widgets/widgets.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtWidgetLooks);
JIX_TEST_SUITE_IN_OWN_PROCESS(QtFramedBase);

class QtWidgetLooks : public jixtest::QtOffscreenTest {
 protected:
  static WIDGET_REC *var(const char *name) {
    return JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number(std::string("print, ") + name)));
  }
  static QWidget *window_of(const char *name) { return ws::qt_widget(var(name)->top_window); }
  static QMenuBar *bar_of(const char *name) {
    QWidget *w = window_of(name);
    return w ? w->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) ws::pump_messages();
  }
  static QImage grab(const char *name) {
    settle();
    return window_of(name)->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // The rows of the image in which some pixel of the column range is dark
  // (text), as first and last row; -1, -1 for none.
  static std::pair<int, int> dark_rows(const QImage &image, int x0, int x1) {
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x)
        if (qGray(image.pixel(x, y)) < 80) {
          if (first < 0) first = y;
          last = y;
          break;
        }
    return {first, last};
  }
};

TEST_F(QtWidgetLooks, SubBasesLieBelowTheMenuBarWhichStaysInView) {
  ASSERT_EQ(code_of("tlb = widget_base(/column, title='Q4 test', mbar=mb) & "
                    "fm = widget_button(mb, value='File', /menu) & q = widget_button(fm, value='Quit') & "
                    "r1 = widget_base(tlb, /row) & b1 = widget_button(r1, value='In row') & "
                    "r2 = widget_base(tlb, /row) & b2 = widget_button(r2, value='Second') & "
                    "widget_control, tlb, /realize"),
            0);
  settle();
  QMenuBar *bar = bar_of("tlb");
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->isVisible());
  const int bar_height = bar->height();
  ASSERT_GT(bar_height, 0);
  QWidget *r1 = window_of("r1"), *r2 = window_of("r2");
  ASSERT_TRUE(r1 && r2);
  // Each sub-base lies its laid-out place below the bar, the second below
  // the first: neither covers the bar or the other.
  EXPECT_EQ(r1->y(), var("r1")->y + bar_height);
  EXPECT_EQ(r2->y(), var("r2")->y + bar_height);
  EXPECT_FALSE(r1->geometry().intersects(bar->geometry()));
  EXPECT_GE(r2->y(), r1->geometry().bottom());
  EXPECT_EQ(window_of("tlb")->height(), var("tlb")->height + bar_height);
  // The bar's text "File" is drawn (dark pixels) in the bar's rows of the
  // window's picture.
  const QImage shot = grab("tlb");
  const auto rows = dark_rows(shot, 0, 40);
  ASSERT_GE(rows.first, 0);
  EXPECT_LT(rows.first, bar_height);
}

TEST_F(QtWidgetLooks, AUsersResizeCountsTheMenuBarOnce) {
  ASSERT_EQ(code_of("tlb = widget_base(/column, title='F7', mbar=mb, /tlb_size_events) & "
                    "fm = widget_button(mb, value='File', /menu) & q = widget_button(fm, value='Quit') & "
                    "b = widget_button(tlb, value='Plain') & widget_control, tlb, /realize"),
            0);
  settle();
  const int bar_height = bar_of("tlb")->height();
  JIX_WinNotifyEnabled = 1;
  window_of("tlb")->resize(420, 320);
  settle();
  EXPECT_EQ(run("ev = widget_event(tlb, /nowait) & print, ev.x, ev.y"),
            run(("print, 420L, " + std::to_string(320 - bar_height) + "L").c_str()));
  EXPECT_EQ(number("print, (widget_info(tlb, /geometry)).scr_ysize"), 320);
  // Sizing the base by the event leaves the window as the user made it;
  // a height of its own leaves the user's width.
  ASSERT_EQ(code_of(("widget_control, tlb, ysize=" + std::to_string(320 - bar_height)).c_str()), 0);
  settle();
  EXPECT_EQ(window_of("tlb")->height(), 320);
  ASSERT_EQ(code_of("widget_control, tlb, ysize=250"), 0);
  settle();
  EXPECT_EQ(window_of("tlb")->width(), 420);
  EXPECT_EQ(window_of("tlb")->height(), 250 + bar_height);
}

TEST_F(QtWidgetLooks, MenuEntriesMadeAfterRealizationShow) {
  ASSERT_EQ(code_of("tlb = widget_base(/column, mbar=mb) & fm = widget_button(mb, value='File', /menu) & "
                    "q = widget_button(fm, value='Quit') & b = widget_button(tlb, value='Plain') & "
                    "widget_control, tlb, /realize & late = widget_button(fm, value='Late item') & "
                    "hm = widget_button(mb, value='Help', /menu) & a = widget_button(hm, value='About')"),
            0);
  settle();
  QMenuBar *bar = bar_of("tlb");
  ASSERT_NE(bar, nullptr);
  const QList<QAction *> top = bar->actions();
  ASSERT_EQ(top.size(), 2);
  EXPECT_EQ(top[1]->text().toStdString(), "Help");
  ASSERT_NE(top[0]->menu(), nullptr);
  std::vector<std::string> items;
  for (QAction *a : top[0]->menu()->actions()) items.push_back(a->text().toStdString());
  EXPECT_EQ(items, (std::vector<std::string>{"Quit", "Late item"}));
}

TEST_F(QtWidgetLooks, AWidgetIsDrawnAndSizedInItsOwnFont) {
  ASSERT_EQ(code_of("tlb = widget_base(/row) & big = widget_label(tlb, value='Big', font='DejaVu Serif*BOLD*24') & "
                    "plain = widget_label(tlb, value='Big') & "
                    "bt = widget_button(tlb, value='Sans', font='DejaVu Sans*BOLD*18') & "
                    "widget_control, tlb, /realize"),
            0);
  WIDGET_REC *big = var("big"), *plain = var("plain");
  // Sized in its font: the 24-pixel label is taller and wider.
  EXPECT_GT(big->height, plain->height + 5);
  EXPECT_GT(big->width, plain->width);
  EXPECT_EQ(run("print, widget_info(big, /fontname)"), "DEJAVU SERIF*24*BOLD\n");
  auto *label = window_of("big")->findChild<QLabel *>();
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->font().bold());
  auto *button = window_of("bt")->findChild<QPushButton *>();
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->font().bold());
  // Drawn in it: the dark rows of the big text span far more than those of
  // the plain one.
  const QImage shot = grab("tlb");
  const auto big_rows = dark_rows(shot, big->x, big->x + big->width);
  const auto plain_rows = dark_rows(shot, plain->x, plain->x + plain->width);
  ASSERT_GE(big_rows.first, 0);
  ASSERT_GE(plain_rows.first, 0);
  EXPECT_GT(big_rows.second - big_rows.first, plain_rows.second - plain_rows.first + 5);
}

TEST_F(QtWidgetLooks, FramesAreDrawnAndASunkenLabelKeepsItsText) {
  ASSERT_EQ(code_of("tlb = widget_base(/column) & fb = widget_base(tlb, frame=3, /column) & "
                    "in = widget_label(fb, value='in') & fl = widget_label(tlb, value='Framed', /frame) & "
                    "sl = widget_label(tlb, value='Sunken label', /sunken_frame) & "
                    "nf = widget_label(tlb, value='none') & widget_control, tlb, /realize"),
            0);
  const QImage shot = grab("tlb");
  const QColor face = window_of("tlb")->palette().color(QPalette::Window);
  // The framed base's and the framed label's edges are drawn, darker than
  // the face; the unframed label's edge is face.
  const auto edge_dark = [&](const char *name) {
    const WIDGET_REC *w = var(name);
    const QColor c = shot.pixelColor(w->x + w->width / 2, w->y);
    return qGray(c.rgb()) + 30 < qGray(face.rgb());
  };
  EXPECT_TRUE(edge_dark("fb"));
  EXPECT_TRUE(edge_dark("fl"));
  EXPECT_TRUE(edge_dark("sl"));
  EXPECT_FALSE(edge_dark("nf"));
  // FRAME=3 draws three lines: the base's window is dark three pixels in.
  const WIDGET_REC *fb = var("fb");
  EXPECT_LT(qGray(shot.pixel(fb->x + 2, fb->y + fb->height / 2)) + 30, qGray(face.rgb()));
  // The label inside begins inside the frame.
  EXPECT_GE(window_of("in")->x(), 3);
  // The sunken label's whole text fits its label.
  auto *label = window_of("sl")->findChild<QLabel *>();
  ASSERT_NE(label, nullptr);
  EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance("Sunken label"));
}

TEST_F(QtWidgetLooks, AFramedDrawingIsDrawnInsideItsBorder) {
  ASSERT_EQ(code_of("tlb = widget_base(/column) & d = widget_draw(tlb, xsize=60, ysize=40, /frame) & "
                    "widget_control, tlb, /realize & widget_control, d, get_value=win & wset, win & "
                    "erase, 'FFFFFF'x"),
            0);
  const QImage shot = grab("tlb");
  const WIDGET_REC *d = var("d");
  const QColor face = window_of("tlb")->palette().color(QPalette::Window);
  // The line around the place, the white drawing just inside it.
  EXPECT_LT(qGray(shot.pixel(d->x + 30, d->y)) + 30, qGray(face.rgb()));
  EXPECT_LT(qGray(shot.pixel(d->x, d->y + 20)) + 30, qGray(face.rgb()));
  EXPECT_EQ(shot.pixelColor(d->x + 1, d->y + 1), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(d->x + 60, d->y + 40), QColor(Qt::white));
  EXPECT_LT(qGray(shot.pixel(d->x + 61, d->y + 41)) + 30, qGray(face.rgb()));
}

}  // namespace

namespace {

class QtFramedBase : public QtWidgetLooks {};

// A framed sub-base answers as an unframed one of its client: its size
// without the frame (the screen size with it), and the pointer's place
// counted from inside the frame, where its children's places start.
TEST_F(QtFramedBase, ItsClientLiesInsideTheFrame) {
  ASSERT_EQ(code_of("tlb = widget_base(/column) & fb = widget_base(tlb, frame=4, /column, /context_events) & "
                    "b = widget_button(fb, value='Inside') & widget_control, tlb, /realize"),
            0);
  settle();
  EXPECT_EQ(run("g = widget_info(fb, /geometry) & print, g.scr_xsize - g.xsize, g.scr_ysize - g.ysize, "
                "g.scr_xsize eq (widget_info(fb, /geometry)).scr_xsize"),
            "      8.00000      8.00000   1\n");
  QWidget *base = window_of("fb");
  ASSERT_NE(base, nullptr);
  const WIDGET_REC *b = var("b");
  EXPECT_EQ(ws::qt_widget(b->top_window)->pos(), QPoint(b->x + 4, b->y + 4));
  const QPointF at(4 + 1, 4 + 2), global = base->mapToGlobal(at);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(base, &release);
  EXPECT_EQ(run("ev = widget_event(fb, /nowait) & print, tag_names(ev, /structure_name), ev.x, ev.y"),
            "WIDGET_CONTEXT           1           2\n");
}

}  // namespace

namespace {

// A menu entry with FONT= is drawn in that font; the bar and the entries
// without one in the menu font, whatever font the widgets use.
TEST_F(QtWidgetLooks, MenuEntriesTakeTheirOwnFontElseTheMenuFont) {
  ASSERT_EQ(code_of("tlb = widget_base(/column, mbar=mb) & fm = widget_button(mb, value='File', /menu) & "
                    "big = widget_button(fm, value='Big', font='DejaVu Sans*BOLD*24') & "
                    "q = widget_button(fm, value='Quit') & l = widget_label(tlb, value='Label') & "
                    "widget_control, tlb, /realize"),
            0);
  settle();
  QMenuBar *bar = bar_of("tlb");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->font(), QApplication::font("QMenuBar"));
  ASSERT_EQ(bar->actions().size(), 1);
  QMenu *file = bar->actions()[0]->menu();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->actions().size(), 2);
  const QFont big = file->actions()[0]->font();
  EXPECT_TRUE(big.bold());
  EXPECT_GT(QFontMetrics(big).height(), QFontMetrics(QApplication::font("QMenu")).height() + 6);
  EXPECT_EQ(file->actions()[1]->font(), QApplication::font("QMenu"));
  // The entry's menu is taller for the big entry than two plain ones.
  EXPECT_GT(file->sizeHint().height(), 2 * QFontMetrics(QApplication::font("QMenu")).height() + 10);
}

}  // namespace
