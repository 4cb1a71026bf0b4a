// The tree control on Qt (qt_tree.hpp).
#include "windows/qt/qt_tree.hpp"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "windows/qt/qt_backend.hpp"
#include "windows/qt/qt_controls.hpp"
#include "windows/qt/qt_window.hpp"

namespace jix::winsys {
namespace {

// The record's 64-bit ID, kept on the item itself so that id_of can go from an item back to its
// record.
constexpr int kIdRole = Qt::UserRole;

// The item's height in plain rows, written by apply and read by TreeDelegate::sizeHint; 0 and 1
// both mean the usual height.
constexpr int kRowsRole = Qt::UserRole + 1;

// The style options of an item as the view draws it; an item of several
// rows (a taller image) is that many plain rows high.
class TreeDelegate : public QStyledItemDelegate {
 public:
  // The base height comes through a callback, not as a number, so each size hint uses the style
  // and font in force at that moment.
  TreeDelegate(QObject *parent, std::function<int()> base) : QStyledItemDelegate(parent), base_(std::move(base)) {}
  using QStyledItemDelegate::initStyleOption;
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int rows = index.data(kRowsRole).toInt();
    // A tall item gets an exact multiple of the plain row: 3 rows with a base of 20 give 60,
    // whatever height the style itself asked for.
    if (rows > 1) size.setHeight(rows * base_());
    return size;
  }

 private:
  std::function<int()> base_;
};

// Mirrors the records in a QTreeWidget. State comes in through insert, update and set_current,
// while input goes out through eventFilter and send; the view changes no record by itself. The
// rule to keep is that items_ holds exactly the items in the tree: insert adds to both, and remove
// takes a whole subtree out of both.
class QtTreeControl : public QTreeWidget, public TreeControl {
 public:
  QtTreeControl(QWidget *parent, WindowId window) : QTreeWidget(parent), window_(window) {
    setObjectName(QStringLiteral("JIXTreeControl"));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setFocusPolicy(Qt::StrongFocus);
    // The delegate is a child of this control, so the captured this stays good for as long as the
    // view asks for size hints.
    delegate_ = new TreeDelegate(this, [this] { return base_row_height(); });
    setItemDelegate(delegate_);
    header()->setStretchLastSection(true);
    // Two filters are needed: mouse events and the pointer's leaving arrive at the viewport, keys
    // at the control itself. eventFilter tells them apart by the watched object.
    viewport()->installEventFilter(this);
    installEventFilter(this);
  }
  // The filters come off before the members and the base are torn down, so no late event reaches a
  // control that is half gone.
  ~QtTreeControl() override {
    viewport()->removeEventFilter(this);
    removeEventFilter(this);
  }

  // ---- TreeControl ----------------------------------------------------------

  void insert(std::int64_t parent, int index, const TreeItem &spec) override {
    // A known ID is refreshed where it stands; parent and index then count for nothing, so moving
    // an item takes a remove and a new insert.
    if (items_.count(spec.id)) {
      update(spec);
      return;
    }
    QTreeWidgetItem *under = parent ? find(parent) : nullptr;
    // Parent 0 means the top level. A parent that is named but unknown inserts nothing, rather
    // than putting the item in the wrong place.
    if (parent && !under) return;
    auto *item = new QTreeWidgetItem();
    item->setData(0, kIdRole, QVariant::fromValue<qlonglong>(spec.id));
    items_[spec.id] = item;
    // This silences the widget's own signals, not the model's, through which the view still learns
    // of the new row.
    const QSignalBlocker quiet(this);
    const int count = under ? under->childCount() : topLevelItemCount();
    // A negative index or one past the end appends: among 3 children, -1 and 7 both become 3.
    const int at = index < 0 || index > count ? count : index;
    if (under)
      under->insertChild(at, item);
    else
      insertTopLevelItem(at, item);
    // This must follow the insertion: selection and expansion belong to the view, and an item
    // outside a tree has none to set them on.
    apply(item, spec);
  }

  void update(const TreeItem &spec) override {
    if (QTreeWidgetItem *item = find(spec.id)) {
      const QSignalBlocker quiet(this);
      apply(item, spec);
    }
  }

  void remove(std::int64_t id) override {
    QTreeWidgetItem *item = find(id);
    if (!item) return;
    // A drop mark on a descendant keeps its ID here, but find no longer knows it once forget has
    // run, so paintEvent draws nothing for it.
    if (drop_id_ == id) drop_id_ = 0;
    // Must come before the delete, because it reads the IDs and children from the items that the
    // delete destroys.
    forget(item);
    const QSignalBlocker quiet(this);
    delete item;
  }

  void set_current(std::int64_t id) override {
    const QSignalBlocker quiet(this);
    // The current-item change starts in the selection model and is relayed by the widget, so both
    // are silenced. NoUpdate leaves the selection alone, as apply sets that from the records. ID 0
    // or an unknown ID leaves no current item.
    const QSignalBlocker quiet_model(selectionModel());
    QTreeWidgetItem *item = id ? find(id) : nullptr;
    if (item)
      setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    else
      selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }

  std::int64_t current() override { return id_of(currentItem()); }

  // Takes a point in viewport coordinates. The parts are tried from the left: indentation, check
  // box, icon, label, and whatever lies beyond the text is kRight. With no item at the point the
  // result is 0 and kNowhere.
  std::int64_t hit_test(int x, int y, TreePart *part) override {
    *part = TreePart::kNowhere;
    // The view puts off its layout after changes; without this, itemAt and visualRect could answer
    // with places from before the last insert or update.
    executeDelayedItemsLayout();
    QTreeWidgetItem *item = itemAt(QPoint(x, y));
    if (!item) return 0;
    const QModelIndex index = indexFromItem(item);
    const QRect r = visualRect(index);
    // An item's rectangle starts after its indentation. With a step of 20 and a left edge at 40, x
    // from 20 to 39 is the expand button if the item has one, and 0 to 19 is plain indentation.
    if (x < r.left()) {
      // The indentation; its last step holds the item's expand button.
      const bool button = item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
      *part = button && x >= r.left() - indentation() ? TreePart::kButton : TreePart::kIndent;
      return id_of(item);
    }
    // The option is filled as for painting, first by the view and then by the delegate, so that
    // the style's rectangles below match what is on the screen.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = r;
    delegate_->initStyleOption(&option, index);
    QStyle *s = style();
    const QRect check = s->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
    const QRect icon = s->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
    const QRect text = label_of(option, item);
    // Only x is compared, so each part reaches over the full height of the row. The feature flags
    // tell whether the row has the part at all. A gap between the check box, the icon and the text
    // counts as label.
    if ((option.features & QStyleOptionViewItem::HasCheckIndicator) && x >= check.left() && x <= check.right())
      *part = TreePart::kCheck;
    else if ((option.features & QStyleOptionViewItem::HasDecoration) && x >= icon.left() && x <= icon.right())
      *part = TreePart::kIcon;
    else if (x <= text.right())
      *part = TreePart::kLabel;
    else
      *part = TreePart::kRight;
    return id_of(item);
  }

  // Gives the text's left edge and width with the row's top and height. It returns false for an
  // unknown ID and for a row the view does not lay out, such as one under a collapsed parent.
  bool label_rect(std::int64_t id, Rect *rect) override {
    QTreeWidgetItem *item = find(id);
    if (!item) return false;
    executeDelayedItemsLayout();
    const QModelIndex index = indexFromItem(item);
    const QRect r = visualRect(index);
    if (!r.isValid()) return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = r;
    delegate_->initStyleOption(&option, index);
    const QRect text = label_of(option, item);
    *rect = Rect{text.left(), r.top(), text.width(), r.height()};
    return true;
  }

  void scroll_to_top(std::int64_t id) override {
    QTreeWidgetItem *item = find(id);
    if (!item) return;
    // scrollToItem may also scroll sideways to bring a deeply indented item into view, so the
    // horizontal position is saved and put back.
    const int h = horizontalScrollBar()->value();
    scrollToItem(item, QAbstractItemView::PositionAtTop);
    horizontalScrollBar()->setValue(h);
  }

  int base_row_height() override {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // No real item is measured, so the height is known for an empty tree too. The fixed icon size
    // keeps the view's own icon size, which grows with the largest image, from raising the base
    // that taller items are multiplied from.
    option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.text = QStringLiteral("Xg");
    option.decorationSize = QSize(16, 16);
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
  }

  // Gives 0 for an unknown ID and for a row hidden under a collapsed parent.
  int row_height(std::int64_t id) override {
    executeDelayedItemsLayout();
    QTreeWidgetItem *item = find(id);
    return item ? visualItemRect(item).height() : 0;
  }

  std::vector<std::int64_t> items() override {
    std::vector<std::int64_t> out;
    // The iterator walks depth first, so a parent's ID comes before those of its children, and
    // collapsed items are included.
    for (QTreeWidgetItemIterator it(this); *it; ++it) out.push_back(id_of(*it));
    return out;
  }

  // A zero in either argument clears the mark. An unchanged mark returns early, so a drag that
  // stays on the same place causes no repaint.
  void show_drop(std::int64_t id, int where) override {
    const std::int64_t item = where ? id : 0;
    if (item == drop_id_ && where == drop_where_) return;
    drop_id_ = item;
    drop_where_ = item ? where : 0;
    viewport()->update();
  }

  ScrollInfo vertical_bar() override {
    const QScrollBar *bar = verticalScrollBar();
    ScrollInfo info;
    info.min = bar->minimum();
    // Qt's maximum is the last position the bar can take, while the range reported here includes
    // the page. A maximum of 90 with a page of 10 becomes 99, and 99 - 10 + 1 gives 90 back.
    info.max = bar->maximum() + bar->pageStep() - 1;
    info.page = bar->pageStep();
    info.pos = info.track = bar->value();
    return info;
  }

  void scroll_rows(int rows) override {
    // The step starts from the item at the viewport's top; when it has no neighbour in that
    // direction, nothing moves.
    QTreeWidgetItem *top = itemAt(QPoint(0, 0));
    if (!top) return;
    QTreeWidgetItem *next = rows > 0 ? itemBelow(top) : itemAbove(top);
    if (next) scrollToItem(next, QAbstractItemView::PositionAtTop);
  }

 protected:
  // Buttons and keys go to the window's procedure only; the records' looks
  // come back through the items.
  // The drag's insertion mark and drop highlight over the items.
  void paintEvent(QPaintEvent *event) override {
    // The rows are painted first so that the mark lies on top of them.
    QTreeWidget::paintEvent(event);
    QTreeWidgetItem *item = drop_id_ ? find(drop_id_) : nullptr;
    if (!item) return;
    const QRect r = visualItemRect(item);
    if (!r.isValid()) return;
    QPainter p(viewport());
    const QColor colour = palette().color(QPalette::Highlight);
    // Place 2 frames the whole row, drawn one pixel inside so the thick pen is not cut off. Place
    // 4 is a line at the row's bottom, and other places draw it at the top.
    if (drop_where_ == 2) {
      p.setPen(QPen(colour, 2));
      p.drawRect(r.adjusted(1, 1, -1, -1));
    } else {
      const int y = drop_where_ == 4 ? r.bottom() : r.top();
      p.setPen(QPen(colour, 2));
      p.drawLine(r.left(), y, viewport()->width() - 1, y);
    }
  }

  // Returning true keeps the event from the view, returning false lets the view handle it as well.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched != viewport() && watched != this) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: {
        if (watched != viewport()) return false;
        auto *e = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress && (e->flags() & Qt::MouseEventCreatedDoubleClick))
          return true;
        Message m;
        m.kind = event->type() == QEvent::MouseButtonPress     ? MsgKind::kButtonDown
                 : event->type() == QEvent::MouseButtonRelease ? MsgKind::kButtonUp
                 : event->type() == QEvent::MouseMove          ? MsgKind::kMouseMove
                                                               : MsgKind::kDoubleClick;
        const QPoint at = e->position().toPoint();
        m.x = at.x();
        m.y = at.y();
        m.button = qt_button(e->button());
        m.key_state = qt_key_state(e->buttons(), e->modifiers());
        // Focus is taken before the press is sent, so a procedure that moves the focus elsewhere
        // has the last word.
        if (event->type() == QEvent::MouseButtonPress) setFocus(Qt::MouseFocusReason);
        send(m);
        // The view sees the pointer pass over its rows, but never a move
        // with a button held: it would select the rows it passed over (or
        // drag them) on its own, past the records' selection.
        return event->type() != QEvent::MouseMove || e->buttons() != Qt::NoButton;
      }
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto *e = static_cast<QKeyEvent *>(event);
        // Tab moves the focus as usual.
        if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) return false;
        Message m = qt_key_message(e);
        send(m);
        // Keys are held back from the view, whose own arrow keys and keyboard search would
        // otherwise change the current item and the selection.
        return true;
      }
      case QEvent::Leave: {
        if (watched != viewport()) return false;
        Message m;
        m.kind = MsgKind::kMouseLeave;
        send(m);
        // The view needs this event too, to end its hover highlight.
        return false;
      }
      default: return false;
    }
  }

 private:
  void send(Message &m) {
    m.window = window_;
    if (m.time == 0) m.time = tick_count();
    // The window's procedure as it is now (none once the window goes).
    JIXL1GraphicWindow *w = qt_widget(window_);
    if (w && w->proc()) deliver(w->proc(), window_, m);
  }

  QTreeWidgetItem *find(std::int64_t id) {
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second;
  }
  static std::int64_t id_of(const QTreeWidgetItem *item) {
    return item ? static_cast<std::int64_t>(item->data(0, kIdRole).toLongLong()) : 0;
  }
  // Deleting an item deletes its children, so the entries of all descendants must go with it, or
  // find would return pointers to destroyed items.
  void forget(QTreeWidgetItem *item) {
    items_.erase(id_of(item));
    for (int i = 0; i < item->childCount(); ++i) forget(item->child(i));
  }

  // The label: from the text's start over the text's width.
  QRect label_of(const QStyleOptionViewItem &option, QTreeWidgetItem *item) {
    QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // The style's text rectangle may run on to the row's end, so it is cut to the text plus a
    // margin on both sides. A text of 50 with a margin of 3 gives 56, while a text wider than the
    // rectangle keeps the rectangle's width.
    text.setWidth(std::min(text.width(), fontMetrics().horizontalAdvance(item->text(0)) + 2 * margin));
    return text;
  }

  // Shared by insert and update. It rewrites the item's whole look, so spec has to be complete: an
  // empty image, for example, removes the icon. Callers block the widget's signals around it.
  void apply(QTreeWidgetItem *item, const TreeItem &spec) {
    item->setText(0, QString::fromStdString(spec.text));
    item->setToolTip(0, QString::fromStdString(spec.tooltip));
    if (!spec.image.empty() && spec.image_width > 0 && spec.image_height > 0) {
      // This image only wraps the record's bytes, four to a pixel with no padding between lines,
      // so 16 by 16 needs 1024 bytes. The copy below gives the icon pixels of its own that do not
      // depend on spec.
      QImage image(reinterpret_cast<const uchar *>(spec.image.data()), spec.image_width, spec.image_height,
                   spec.image_width * 4, QImage::Format_ARGB32);
      item->setIcon(0, QIcon(QPixmap::fromImage(image.copy())));
      // The view draws each image at its own size: the icon size is the
      // largest one's.
      const QSize now = iconSize();
      // The size only grows, each side by itself: after a 16 by 16 image, one of 32 by 8 makes it
      // 32 by 16.
      if (spec.image_width > now.width() || spec.image_height > now.height())
        setIconSize(QSize(std::max(now.width(), spec.image_width), std::max(now.height(), spec.image_height)));
    } else {
      item->setIcon(0, QIcon());
    }
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (spec.check) flags |= Qt::ItemIsUserCheckable | (spec.folder ? Qt::ItemIsUserTristate : Qt::ItemFlags());
    if (!spec.enabled) flags &= ~Qt::ItemIsEnabled;
    item->setFlags(flags);
    // 0 means no box, 2 checked, 3 partly checked, and other values unchecked. A box is shown for
    // as long as the role holds a value, so clearing the flags alone would not remove it.
    if (spec.check)
      item->setCheckState(0, spec.check == 2 ? Qt::Checked : spec.check == 3 ? Qt::PartiallyChecked : Qt::Unchecked);
    else
      item->setData(0, Qt::CheckStateRole, QVariant());
    // A folder shows its expand button even while it has no children, which hit_test also takes
    // into account.
    item->setChildIndicatorPolicy(spec.folder ? QTreeWidgetItem::ShowIndicator
                                              : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    item->setData(0, kRowsRole, spec.rows);
    if (item->isSelected() != spec.selected) {
      {
        const QSignalBlocker quiet_model(selectionModel());
        item->setSelected(spec.selected);
      }
      // The view learns of no change the model did not announce: the row
      // is drawn again here, the branches at its left with it.
      const QRect r = visualItemRect(item);
      viewport()->update(QRect(0, r.top(), viewport()->width(), r.height()));
    }
    if (item->isExpanded() != spec.expanded) item->setExpanded(spec.expanded);
  }

  WindowId window_;
  // The item carrying the drop mark; 0 means no mark, whatever drop_where_ holds.
  std::int64_t drop_id_ = 0;
  int drop_where_ = 0;
  TreeDelegate *delegate_ = nullptr;
  // Pointers for lookup only: the tree owns the items.
  std::unordered_map<std::int64_t, QTreeWidgetItem *> items_;
};

// The name must match the one set in the constructor. Only direct children are searched, so a tree
// in a nested child window is not taken for this window's own.
QtTreeControl *control_in(QWidget *w) {
  return w ? w->findChild<QtTreeControl *>(QStringLiteral("JIXTreeControl"), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

TreeControl *QtBackend::tree_control(WindowId window, bool make) {
  JIXL1GraphicWindow *w = widget(window);
  if (!w) return nullptr;
  if (QtTreeControl *c = control_in(w)) return c;
  if (!make) return nullptr;
  auto *control = new QtTreeControl(w, window);  // owned by the window's widget
  // With the size hints ignored, the window's size alone decides the control's, and the layout
  // makes it follow each resize.
  control->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  auto *layout = new QHBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(control);
  control->show();
  return control;
}

QTreeWidget *qt_tree_view(WindowId window) { return control_in(qt_widget(window)); }

}  // namespace jix::winsys
