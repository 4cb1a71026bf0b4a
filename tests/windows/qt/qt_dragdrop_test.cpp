// Drops from other programs on Qt's offscreen platform: a draw widget with
// DROP_EVENTS accepts drops, synthesised drag-enter, drag-move and drop
// events carrying MIME data reach the drop callback, WIDGET_INFO reads the
// drag's files and types, and the drop is queued as WIDGET_DROP (on a tree,
// on the node under the point).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>
#include <string>
#include <vector>

#include "windows/qt/qt_backend.hpp"
#include "windows/widget_window_fixture.hpp"
#include "support/own_process.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtDragDrop);

namespace ws = jix::winsys;

class QtDragDrop : public jixtest::QtOffscreenTest {
 protected:
  static QWidget *widget_of(const char *name) {
    auto *qt = static_cast<ws::QtBackend *>(ws::qt_backend());
    WIDGET_REC *w = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number(std::string("print, ") + name)));
    return qt && w ? qt->widget(w->top_window) : nullptr;
  }
  static std::string print(const std::string &expr) {
    std::string out = run(("print, " + expr).c_str());
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out.substr(std::min(out.find_first_not_of(' '), out.size()));
  }
};

TEST_F(QtDragDrop, FilesDroppedOnADrawWidgetAreReadAndQueued) {
  run("b = widget_base(/column) & d = widget_draw(b, xsize=100, ysize=80, drop_events=2) & "
      "n = widget_draw(b, xsize=20, ysize=20, drop_events=1) & widget_control, b, /realize");
  QWidget *w = widget_of("d");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->acceptDrops());
  ASSERT_NE(widget_of("n"), nullptr);
  EXPECT_FALSE(widget_of("n")->acceptDrops());

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/c.dat")});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDragMoveEvent move(QPoint(6, 6), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  EXPECT_TRUE(move.isAccepted());

  EXPECT_NE(print("widget_info(d, /drag_types)").find("CF_HDROP"), std::string::npos);
  EXPECT_EQ(print("n_elements(widget_info(d, drag_data='CF_HDROP'))"), "2");
  EXPECT_EQ(print("(widget_info(d, drag_data='CF_HDROP'))[0]"), "/tmp/a b.txt");
  EXPECT_EQ(print("widget_info(d, drag_data='CF_TEXT')"), "-1");

  QDropEvent drop(QPointF(7, 9), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &drop);
  const std::vector<std::string> events = jixtest::taken_events(run);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], "WIDGET_DROP 0 1 7 70 0");  // y from the bottom
}

// Files dropped on the middle of a tree's row land on that row's node.
TEST_F(QtDragDrop, FilesDroppedOnATreeLandOnTheNodeUnderThePoint) {
  run("b = widget_base(/column) & t = widget_tree(b, drop_events=2, xsize=200, ysize=150) & "
      "a = widget_tree(t, value='a') & f = widget_tree(t, value='f', /folder) & c = widget_tree(t, value='c') & "
      "widget_control, b, /realize");
  QWidget *holder = widget_of("t");
  ASSERT_NE(holder, nullptr);
  auto *tree = holder->findChild<QTreeWidget *>();
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/t.dat")});
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const QRect r = tree->visualItemRect(tree->topLevelItem(row));
    const QPoint at = tree->viewport()->mapTo(holder, r.center());
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(holder, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(holder, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(holder, &drop);
    // The event is the row's node's; the middle of the folder's row is on it.
    run("ev = widget_event(b, /nowait)");
    const char *node = row == 0 ? "a" : row == 1 ? "f" : "c";
    EXPECT_EQ(print(std::string("ev.id eq ") + node), "1");
    EXPECT_EQ(print("ev.drag_id"), "0");
    if (row == 1) {
      EXPECT_EQ(print("ev.position"), "2");
    }
    EXPECT_TRUE(jixtest::taken_events(run).empty());
  }
}

}  // namespace
