// The control contents of the Qt back end: a window whose widget holds a Qt
// control (an edit field, a label, a button, a list or a combo box, as the
// realization of the widgets makes them) reads and changes that control;
// any other window keeps the contents in its entry. Qt's texts break lines
// with "\n" where the core's have "\r\n"; a position counts the line break
// once in both, so positions pass unchanged.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

#include "windows/qt/qt_backend.hpp"

namespace jix::winsys {
namespace {

// The length is passed explicitly, so a zero byte inside the text does not end it. Only the pair
// is replaced; a lone "\r" stays.
QString to_qt(const std::string &text) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

// Takes the string by value because the line breaks are replaced in place. Callers pass multiline
// for plain text edits and labels, the controls whose text may have several lines.
std::string from_qt(QString s, bool multiline) {
  if (multiline) s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  const QByteArray b = s.toUtf8();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Finds the control whether the window's widget is the control itself or merely holds it. Only
// direct children count, so the inner line edit of a combo box held by w is not taken for a
// control of w. A null result sends the callers on to the next kind and finally to the entry's
// contents.
template <class T> T *control(QWidget *w) {
  if (!w) return nullptr;
  if (auto *c = qobject_cast<T *>(w)) return c;
  return w->findChild<T *>(QString(), Qt::FindDirectChildrenOnly);
}

// The rows of a window's font that it shows (a window keeping the contents
// itself).
int shown_rows(QWidget *w) { return w->height() / std::max(1, w->fontMetrics().height()); }

// A list whose geometry follows its window's now, not once Qt comes round
// to laying the window out.
QListWidget *laid_out(QWidget *w, QListWidget *list) {
  // The order matters: the window's layout gives the list its size, and the items are then placed
  // within that size.
  if (QLayout *l = w->layout()) l->activate();
  list->doItemsLayout();
  return list;
}

}  // namespace

// Shows the pattern of the methods below: an unknown window gives a neutral answer, then the
// control kinds are tried in turn, and the entry's contents serve a window that holds none of
// them.
std::string QtBackend::control_text(WindowId window) {
  Entry *e = find(window);
  if (!e) return {};
  QWidget *w = e->widget.get();
  if (auto *c = control<QPlainTextEdit>(w)) return from_qt(c->toPlainText(), true);
  if (auto *c = control<QLineEdit>(w)) return from_qt(c->text(), false);
  if (auto *c = control<QComboBox>(w)) return from_qt(c->currentText(), false);
  if (auto *c = control<QLabel>(w)) return from_qt(c->text(), true);
  if (auto *c = control<QAbstractButton>(w)) return from_qt(c->text(), false);
  return e->contents.text;
}

void QtBackend::set_control_text(WindowId window, const std::string &text) {
  Entry *e = find(window);
  if (!e) return;
  QWidget *w = e->widget.get();
  if (auto *c = control<QPlainTextEdit>(w))
    c->setPlainText(to_qt(text));
  else if (auto *c = control<QLineEdit>(w)) {
    c->setText(to_qt(text));
    // setText leaves the cursor at the end, which would scroll a long text so that its beginning
    // is hidden.
    c->setCursorPosition(0);
  } else if (auto *c = control<QComboBox>(w); c && c->isEditable())
    c->setEditText(to_qt(text));
  else if (auto *c = control<QLabel>(w))
    c->setText(to_qt(text));
  else if (auto *c = control<QAbstractButton>(w))
    c->setText(to_qt(text));
  else
    e->contents.set_text(text);
}

// Returns false only for an unknown window, and then leaves both outputs untouched. A mere caret
// is reported as an empty range, with start equal to end.
bool QtBackend::text_selection(WindowId window, int *start, int *end) {
  Entry *e = find(window);
  if (!e) return false;
  QWidget *w = e->widget.get();
  if (auto *c = control<QPlainTextEdit>(w)) {
    const QTextCursor k = c->textCursor();
    *start = k.selectionStart();
    *end = k.selectionEnd();
  } else if (auto *c = control<QLineEdit>(w)) {
    // Without a selection QLineEdit gives -1 as the selection start, so the caret position is used
    // instead.
    if (c->hasSelectedText()) {
      *start = c->selectionStart();
      *end = c->selectionEnd();
    } else {
      *start = *end = c->cursorPosition();
    }
  } else {
    *start = e->contents.sel_start;
    *end = e->contents.sel_end;
  }
  return true;
}

void QtBackend::set_text_selection(WindowId window, int start, int end) {
  Entry *e = find(window);
  if (!e) return;
  QWidget *w = e->widget.get();
  // A negative position or one past the end means the end of the text. With 5 characters, (0, -1)
  // selects 0 to 5, and (-1, -1) puts the caret at 5.
  auto clamp = [](int p, int length) { return p < 0 || p > length ? length : p; };
  if (auto *c = control<QPlainTextEdit>(w)) {
    // The document counts a final paragraph separator that is not part of the text; an empty
    // document has a count of 1 and so a length of 0.
    const int length = c->document()->characterCount() - 1;
    QTextCursor k(c->document());
    // The first call places the anchor, the second moves only the caret. k is separate from the
    // edit's own cursor, so nothing shows until setTextCursor.
    k.setPosition(clamp(start, length));
    k.setPosition(clamp(end, length), QTextCursor::KeepAnchor);
    c->setTextCursor(k);
  } else if (auto *c = control<QLineEdit>(w)) {
    const auto length = static_cast<int>(c->text().size());
    // setSelection wants a length, not an end. It may be negative: start 4 and end 1 give -3, a
    // selection made backwards with the caret at 1.
    c->setSelection(clamp(start, length), clamp(end, length) - clamp(start, length));
  } else {
    e->contents.select(start, end);
  }
}

// With nothing selected, both Qt controls insert the text at the caret.
void QtBackend::replace_selection(WindowId window, const std::string &text) {
  Entry *e = find(window);
  if (!e) return;
  QWidget *w = e->widget.get();
  if (auto *c = control<QPlainTextEdit>(w))
    c->textCursor().insertText(to_qt(text));
  else if (auto *c = control<QLineEdit>(w))
    c->insert(to_qt(text));
  else
    e->contents.replace(text);
}

std::vector<std::string> QtBackend::control_items(WindowId window) {
  Entry *e = find(window);
  if (!e) return {};
  QWidget *w = e->widget.get();
  std::vector<std::string> out;
  if (auto *c = control<QComboBox>(w)) {
    for (int i = 0; i < c->count(); ++i) out.push_back(from_qt(c->itemText(i), false));
  } else if (auto *c = control<QListWidget>(w)) {
    for (int i = 0; i < c->count(); ++i) out.push_back(from_qt(c->item(i)->text(), false));
  } else {
    out = e->contents.items;
  }
  return out;
}

void QtBackend::set_control_items(WindowId window, const std::vector<std::string> &items) {
  Entry *e = find(window);
  if (!e) return;
  QWidget *w = e->widget.get();
  QStringList list;
  for (const std::string &s : items) list.push_back(to_qt(s));
  if (auto *c = control<QComboBox>(w)) {
    c->clear();
    c->addItems(list);
    // Qt makes the first item current when items enter an empty box; this restores the state with
    // nothing chosen.
    c->setCurrentIndex(-1);
  } else if (auto *c = control<QListWidget>(w)) {
    // Clearing can change the current row, which the control's link would report as kSelChange.
    // The combo box needs no blocker for this, as its link listens to activated, which Qt emits
    // only for a user's choice.
    const QSignalBlocker quiet(c);
    c->clear();
    c->addItems(list);
  } else {
    e->contents.set_items(items);
  }
}

void QtBackend::set_current_item(WindowId window, int index) {
  Entry *e = find(window);
  if (!e) return;
  QWidget *w = e->widget.get();
  if (auto *c = control<QComboBox>(w))
    c->setCurrentIndex(index < c->count() ? index : -1);
  else if (auto *c = control<QListWidget>(w)) {
    // A change the program makes is not the user's: the list reports none.
    const QSignalBlocker quiet(c);
    // An index past the last item means no item: with 3 items, 3 becomes -1.
    const int row = index < c->count() ? index : -1;
    c->setCurrentRow(row);
    // The current row and the selection are separate in a Qt list, so removing the first need not
    // remove the second.
    if (row < 0) c->clearSelection();
  } else {
    e->contents.set_current(index);
  }
}

int QtBackend::current_item(WindowId window) {
  Entry *e = find(window);
  if (!e) return -1;
  QWidget *w = e->widget.get();
  if (auto *c = control<QComboBox>(w)) {
    // Typed text chooses no item, not even one it matches: the box keeps
    // the current index of the item it last showed.
    const int i = c->currentIndex();
    // For example, with item 0 "Blue" current and "Blu" in the field, the index is still 0 but the
    // answer is -1.
    if (c->isEditable() && i >= 0 && c->currentText() != c->itemText(i)) return -1;
    return i;
  }
  if (auto *c = control<QListWidget>(w)) return c->currentRow();
  return e->contents.current;
}

int QtBackend::item_height(WindowId window, int index) {
  Entry *e = find(window);
  if (!e) return 0;
  QWidget *w = e->widget.get();
  if (auto *c = control<QComboBox>(w)) {
    // A negative index asks for the height of the box itself, not of a row in its list.
    if (index < 0) return c->sizeHint().height();
    if (QAbstractItemView *v = c->view()) {
      // Row 0 stands for all rows. An empty list gives no positive hint, and the font height at
      // the end is used.
      const int h = v->sizeHintForRow(0);
      if (h > 0) return h;
    }
  } else if (auto *c = control<QListWidget>(w)) {
    const int h = c->sizeHintForRow(0);
    if (h > 0) return h;
  }
  // With a font 16 pixels high this gives 16 for an item and 20 for a negative index.
  return w->fontMetrics().height() + (index < 0 ? 4 : 0);
}

void QtBackend::set_dropdown_rows(WindowId window, int rows) {
  Entry *e = find(window);
  if (!e) return;
  if (auto *c = control<QComboBox>(e->widget.get()))
    c->setMaxVisibleItems(std::max(1, rows));
  else
    e->contents.dropdown_rows = rows;
}

void QtBackend::set_redraw(WindowId window, bool on) {
  Entry *e = find(window);
  if (!e) return;
  // No control is looked up here: turning updates off for a widget holds for its children as well.
  e->widget->setUpdatesEnabled(on);
  if (on) e->widget->update();
  e->contents.redraw(on);
}

void QtBackend::insert_item(WindowId window, int index, const std::string &text) {
  Entry *e = find(window);
  if (!e) return;
  QWidget *w = e->widget.get();
  if (auto *c = control<QComboBox>(w)) {
    const int n = c->count();
    // Any index outside 0 to n appends. With 3 items, -1 and 7 both become 3, while 3 itself is
    // already the place after the last.
    c->insertItem(index < 0 || index > n ? n : index, to_qt(text));
  } else if (auto *c = control<QListWidget>(w)) {
    const QSignalBlocker quiet(c);
    const int n = c->count();
    c->insertItem(index < 0 || index > n ? n : index, to_qt(text));
  } else {
    e->contents.insert(index, text);
  }
}

void QtBackend::remove_item(WindowId window, int index) {
  Entry *e = find(window);
  if (!e) return;
  QWidget *w = e->widget.get();
  if (auto *c = control<QComboBox>(w)) {
    if (index < 0 || index >= c->count()) return;
    // Qt would make a neighbour current: the removed item leaves none.
    const bool was_current = c->currentIndex() == index;
    // Must be read before the removal, since removing the current item and setting the index to -1
    // both change the text of the field.
    const QString typed = c->isEditable() ? c->currentText() : QString();
    c->removeItem(index);
    if (was_current) {
      c->setCurrentIndex(-1);
      if (c->isEditable()) c->setEditText(typed);
    }
  } else if (auto *c = control<QListWidget>(w)) {
    if (index < 0 || index >= c->count()) return;
    const QSignalBlocker quiet(c);
    // takeItem hands the item over to the caller, so without the delete it would leak. The blocker
    // above keeps the resulting change of current row from being reported.
    delete c->takeItem(index);
  } else {
    e->contents.remove(index);
  }
}

std::vector<int> QtBackend::selected_items(WindowId window) {
  Entry *e = find(window);
  if (!e) return {};
  auto *c = control<QListWidget>(e->widget.get());
  if (!c) return e->contents.selected();
  std::vector<int> rows;
  for (const QListWidgetItem *item : c->selectedItems()) rows.push_back(c->row(item));
  // Qt promises no order for selectedItems, so the rows are sorted to come out ascending.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void QtBackend::set_item_selected(WindowId window, int index, bool on) {
  Entry *e = find(window);
  if (!e) return;
  auto *c = control<QListWidget>(e->widget.get());
  if (!c) {
    e->contents.mark(index, on);
    return;
  }
  const QSignalBlocker quiet(c);
  // Index -1 addresses all rows. Selecting them all is skipped for a single-selection list, which
  // can hold only one.
  if (index == -1) {
    if (!on)
      c->clearSelection();
    else if (c->selectionMode() != QAbstractItemView::SingleSelection)
      c->selectAll();
  } else if (QListWidgetItem *item = c->item(index)) {
    // In a single-selection list, choosing an item also makes it current, so current_item then
    // names the same row. An index out of range finds no item and changes nothing.
    if (on && c->selectionMode() == QAbstractItemView::SingleSelection)
      c->setCurrentItem(item);
    else
      item->setSelected(on);
  }
}

int QtBackend::top_item(WindowId window) {
  Entry *e = find(window);
  if (!e) return 0;
  QWidget *w = e->widget.get();
  auto *c = control<QListWidget>(w);
  if (!c) return e->contents.top;
  if (c->count() == 0) return 0;
  // Looks up the row under a point just inside the viewport's corner, so a row cut off at the top
  // still counts as the top one. The list is laid out first, or the answer could come from an old
  // geometry.
  const QModelIndex at = laid_out(w, c)->indexAt(QPoint(1, 1));
  return at.isValid() ? at.row() : 0;
}

void QtBackend::set_top_item(WindowId window, int index) {
  Entry *e = find(window);
  if (!e) return;
  QWidget *w = e->widget.get();
  auto *c = control<QListWidget>(w);
  if (!c) {
    // The contents have no geometry of their own and are told how many rows fit: a window 100
    // pixels high with a 16-pixel font shows 6.
    e->contents.set_top(index, shown_rows(w));
    return;
  }
  // The scroll bar's range limits this: when the last rows already fit, a late item stays below
  // the top. An index without an item is ignored.
  if (QListWidgetItem *item = c->item(index)) laid_out(w, c)->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

int QtBackend::item_area_height(WindowId window) {
  Entry *e = find(window);
  if (!e) return 0;
  QWidget *w = e->widget.get();
  // The viewport leaves out the list's frame and any visible scroll bar, so this can be less than
  // the window's height.
  if (auto *c = control<QListWidget>(w)) return laid_out(w, c)->viewport()->height();
  return w->height();
}

void QtBackend::set_dropdown_extent(WindowId window, int pixels) {
  Entry *e = find(window);
  if (!e) return;
  if (auto *c = control<QComboBox>(e->widget.get()))
    c->view()->setMinimumWidth(std::max(0, pixels));
  else
    e->contents.dropdown_extent = pixels;
}

void QtBackend::set_read_only(WindowId window, bool on) {
  Entry *e = find(window);
  if (!e) return;
  QWidget *w = e->widget.get();
  if (auto *c = control<QPlainTextEdit>(w))
    c->setReadOnly(on);
  else if (auto *c = control<QLineEdit>(w))
    c->setReadOnly(on);
  else
    e->contents.read_only = on;
}

bool QtBackend::read_only(WindowId window) {
  Entry *e = find(window);
  if (!e) return false;
  QWidget *w = e->widget.get();
  if (auto *c = control<QPlainTextEdit>(w)) return c->isReadOnly();
  if (auto *c = control<QLineEdit>(w)) return c->isReadOnly();
  return e->contents.read_only;
}

// A plain text edit scrolls by lines: its vertical bar counts them.
int QtBackend::first_visible_line(WindowId window) {
  Entry *e = find(window);
  if (!e) return 0;
  QWidget *w = e->widget.get();
  if (auto *c = control<QPlainTextEdit>(w)) return c->verticalScrollBar()->value();
  if (control<QLineEdit>(w)) return 0;
  return e->contents.first_line;
}

void QtBackend::scroll_lines(WindowId window, int lines) {
  Entry *e = find(window);
  if (!e) return;
  QWidget *w = e->widget.get();
  if (auto *c = control<QPlainTextEdit>(w)) {
    // The bar's range depends on the size of the edit, so a pending layout is carried out before
    // the value is set.
    if (QLayout *l = w->layout()) l->activate();
    QScrollBar *bar = c->verticalScrollBar();
    // The bar keeps its value within its range, so a large negative count stops at the first line.
    bar->setValue(bar->value() + lines);
  } else if (!control<QLineEdit>(w)) {
    e->contents.scroll_lines(lines, shown_rows(w));
  }
}

}  // namespace jix::winsys
