// The online-help window's parts on Qt: a QMenuBar of Quit, Topics and Help
// over the client area, a QListWidget of the subtopics and a read-only
// QPlainTextEdit, placed where the core's procedure says. Menu commands and
// the rows the user picks are posted to the window as kMenuCommand and
// kSelChange.
#include <QAction>
#include <QActionGroup>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>

#include "windows/qt/qt_backend.hpp"

namespace jix::winsys {

namespace {

// Finds a direct child by type and object name. A null parent gives null, so lookups can be
// nested, as help_window_check does, with one test at the end. The names must match those set in
// help_window_build.
template <class T> T *part(QWidget *w, const char *name) {
  return w ? w->findChild<T *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly) : nullptr;
}

QString from_utf8(const std::string &s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// Refuses an unknown window, a child window and one that already has its menu bar, so a second
// call can't add the parts twice.
bool QtBackend::help_window_build(WindowId id, const std::vector<std::string> &topics, int checked) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w || w->parentWidget() || part<QMenuBar>(w, "JIXOLHMenu")) return false;
  w->setObjectName(QStringLiteral("JIXOLHWindow"));
  // A menu command, or the row picked in the list.
  auto post = [this, id](MsgKind kind, int value) {
    Message m;
    m.kind = kind;
    // The one value goes into both fields; the message's kind tells the receiver which of them to
    // read.
    m.command = m.index = value;
    post_message(id, m);
  };
  auto post_command = [post](int command) { post(MsgKind::kMenuCommand, command); };
  auto *bar = new QMenuBar(w);
  bar->setObjectName(QStringLiteral("JIXOLHMenu"));
  // Keeps the bar inside the window on every platform; its height is what the top inset below is
  // made of.
  bar->setNativeMenuBar(false);
  QObject::connect(bar->addAction(QStringLiteral("&Quit")), &QAction::triggered, bar,
                   [post_command] { post_command(kHelpQuit); });
  QMenu *menu = bar->addMenu(QStringLiteral("&Topics"));
  menu->setObjectName(QStringLiteral("JIXOLHTopics"));
  for (size_t i = 0; i < topics.size(); ++i) {
    QAction *a = menu->addAction(from_utf8(topics[i]));
    a->setCheckable(true);
    // An index outside the list, such as -1, leaves every topic unmarked.
    a->setChecked(static_cast<int>(i) == checked);
    // The topic's position is coded in the command: the third topic posts kHelpTopicBase + 2.
    const int command = kHelpTopicBase + static_cast<int>(i);
    QObject::connect(a, &QAction::triggered, bar, [post_command, command] { post_command(command); });
  }
  QObject::connect(bar->addAction(QStringLiteral("&Help")), &QAction::triggered, bar,
                   [post_command] { post_command(kHelpIntro); });
  auto *list = new QListWidget(w);
  list->setObjectName(QStringLiteral("JIXOLHList"));
  // Qt reports row -1 when the list loses its current row; that is no choice of the user's and
  // isn't posted.
  QObject::connect(list, &QListWidget::currentRowChanged, list, [post](int row) {
    if (row >= 0) post(MsgKind::kSelChange, row);
  });
  auto *text = new QPlainTextEdit(w);
  text->setObjectName(QStringLiteral("JIXOLHText"));
  text->setReadOnly(true);
  const int rows = bar->sizeHint().height();
  bar->setGeometry(0, 0, w->width(), rows);
  // Stored on the window because help_window_place reads it back to shift the list and the text
  // below the bar.
  w->set_top_inset(rows);
  bar->show();
  list->show();
  text->show();
  return true;
}

// A click toggles only the clicked entry, so this sets every mark anew. setChecked doesn't emit
// triggered, hence no command is posted in return.
void QtBackend::help_window_check(WindowId id, int topic) {
  QMenu *menu = part<QMenu>(part<QMenuBar>(widget(id), "JIXOLHMenu"), "JIXOLHTopics");
  if (!menu) return;
  const QList<QAction *> actions = menu->actions();
  for (int i = 0; i < actions.size(); ++i) actions[i]->setChecked(i == topic);
}

void QtBackend::help_window_set_list(WindowId id, const std::vector<std::string> &rows) {
  auto *list = part<QListWidget>(widget(id), "JIXOLHList");
  if (!list) return;
  // Clearing and refilling can change the current row; with signals blocked until the return, this
  // isn't posted as a kSelChange.
  const QSignalBlocker quiet(list);
  list->clear();
  for (const std::string &r : rows) list->addItem(from_utf8(r));
}

void QtBackend::help_window_set_text(WindowId id, const std::string &text, bool append) {
  auto *edit = part<QPlainTextEdit>(widget(id), "JIXOLHText");
  if (!edit) return;
  if (!append) edit->clear();
  // textCursor() returns a copy, so the insertion point can be moved to the end without moving the
  // reader's cursor. Read-only stops the user's typing, not this insertion.
  QTextCursor end = edit->textCursor();
  end.movePosition(QTextCursor::End);
  end.insertText(from_utf8(text));
  // New text is shown from its top; appended text leaves the scroll position alone.
  if (!append) edit->verticalScrollBar()->setValue(0);
}

// The rectangles count from below the menu bar: with an inset of 25, a list at y 0 is placed at y
// 25. The bar is stretched to the current width here, as no layout does it.
void QtBackend::help_window_place(WindowId id, Rect list, Rect text) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w) return;
  const int top = w->top_inset();
  if (auto *bar = part<QMenuBar>(w, "JIXOLHMenu")) bar->setGeometry(0, 0, w->width(), top);
  if (auto *l = part<QListWidget>(w, "JIXOLHList")) l->setGeometry(list.x, list.y + top, list.width, list.height);
  if (auto *t = part<QPlainTextEdit>(w, "JIXOLHText")) t->setGeometry(text.x, text.y + top, text.width, text.height);
}

}  // namespace jix::winsys
