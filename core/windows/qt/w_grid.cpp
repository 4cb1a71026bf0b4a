// The grid component on Qt (see w_grid.hpp).
#include "windows/qt/w_grid.hpp"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QMimeData>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QPointer>
#include <QTableView>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "windows/qt/qt_backend.hpp"
#include "windows/qt/qt_controls.hpp"
#include "windows/qt/qt_font.hpp"
#include "windows/layer/winsys_backend.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {

class QtGridImpl;

// The editor's window is made and kept through the back end itself (this
// code lives in the back end's library).
ws::Backend &backend() { return *ws::qt_backend(); }

// The record being delivered through the catch point.
struct Delivery {
  QtGridImpl *grid = nullptr;
  GridPart part = GridPart::kGrid;
  GridNotification *record = nullptr;
};
thread_local Delivery *g_delivery = nullptr;

class GridModel final : public QAbstractTableModel {
 public:
  explicit GridModel(QtGridImpl *grid) : grid_(grid) {}
  int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : static_cast<int>(rows); }
  int columnCount(const QModelIndex &parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(columns);
  }
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void resize(int64_t c, int64_t r) {
    beginResetModel();
    columns = c;
    rows = r;
    endResetModel();
  }
  void changed(int64_t c, int64_t r) {
    const QModelIndex i = index(static_cast<int>(r), static_cast<int>(c));
    Q_EMIT dataChanged(i, i);
  }
  int64_t columns = 0, rows = 0;

 private:
  QtGridImpl *grid_;
};

QColor colour(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

uint32_t modifiers_of(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? 0x1u : 0u) | (m & Qt::ControlModifier ? 0x2u : 0u);
}

// The grid's view tells its grid that it is going before its widget parts
// are destroyed: those still send events (the focus leaving it) that the
// grid's filter must leave alone.
class GridView final : public QTableView {
 public:
  GridView(bool *going, QWidget *parent) : QTableView(parent), going_(going) {}
  ~GridView() override { *going_ = true; }
  GridView(const GridView &) = delete;
  GridView &operator=(const GridView &) = delete;

 private:
  bool *going_;
};

// The labels: a label with a background of its own (its colour, or the
// selection's) is drawn flat on that background here, its text by the
// style. The style keeps the shaded faces it draws in its pixmap cache
// under a key of the palette, and such a label's palette is a new one at
// every paint, so that every repaint of a coloured label left a new face
// in the cache: memory grew with each table and each repaint.
class GridHeader final : public QHeaderView {
 public:
  using QHeaderView::QHeaderView;

 protected:
  void paintSection(QPainter *painter, const QRect &rect, int section) const override {
    QAbstractItemModel *const m = model();
    const QVariant background = m ? m->headerData(section, orientation(), Qt::BackgroundRole) : QVariant();
    if (!rect.isValid() || !background.canConvert<QBrush>()) {
      QHeaderView::paintSection(painter, rect, section);
      return;
    }
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = section;
    option.text = m->headerData(section, orientation(), Qt::DisplayRole).toString();
    option.textAlignment = defaultAlignment();
    const QVariant ink = m->headerData(section, orientation(), Qt::ForegroundRole);
    if (ink.canConvert<QBrush>()) option.palette.setBrush(QPalette::ButtonText, qvariant_cast<QBrush>(ink));
    painter->save();
    painter->fillRect(rect, qvariant_cast<QBrush>(background));
    // Lines at its right and bottom edges part it from the next labels.
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    const QVariant font = m->headerData(section, orientation(), Qt::FontRole);
    if (font.canConvert<QFont>()) painter->setFont(qvariant_cast<QFont>(font));
    style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);
    painter->restore();
  }
};

class QtGridImpl final : public QtGrid, public QObject {
 public:
  QtGridImpl(ws::WindowId window, int64_t columns, int64_t rows, bool column_labels, bool row_labels)
      : window_(window), model_(this) {
    QWidget *parent = ws::qt_widget(window);
    view_ = new GridView(&dying_, parent);
    view_->setHorizontalHeader(new GridHeader(Qt::Horizontal, view_));
    view_->setVerticalHeader(new GridHeader(Qt::Vertical, view_));
    place_view();
    view_->show();
    parent->installEventFilter(this);
    model_.resize(columns, rows);
    view_->setModel(&model_);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setStyleSheet(QStringLiteral("QTableView { gridline-color: rgb(192, 192, 192); }"));
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Label presses are the table's (no selection of the view's own).
    view_->horizontalHeader()->setSectionsClickable(false);
    view_->verticalHeader()->setSectionsClickable(false);
    view_->horizontalHeader()->setVisible(column_labels);
    view_->verticalHeader()->setVisible(row_labels);
    follow_font();
    // The current cell starts at (0, 0), as the table's selection does.
    if (columns > 0 && rows > 0) view_->setCurrentIndex(model_.index(0, 0));
    view_->viewport()->installEventFilter(this);
    view_->installEventFilter(this);
    view_->horizontalHeader()->viewport()->installEventFilter(this);
    view_->verticalHeader()->viewport()->installEventFilter(this);
    QObject::connect(view_->selectionModel(), &QItemSelectionModel::currentChanged,
                     [this](const QModelIndex &now, const QModelIndex &before) {
                       // Only the user's moves are reported: the program's own
                       // (set_current) would be taken for a click.
                       if (!now.isValid() || now == before || moving_) return;
                       GridNotification r;
                       r.code = GridCode::kCurrentChanged;
                       r.column = now.column();
                       r.row = now.row();
                       r.modifiers = modifiers_of(QApplication::keyboardModifiers());
                       notify(GridPart::kGrid, r);
                     });
    // Widths read back as set, however narrow.
    view_->horizontalHeader()->setMinimumSectionSize(0);
    // Only the user's sizing is reported: the program's widths, the model's
    // size and the font also resize the sections. The widths each column
    // had before the drag are kept until its release reports the change.
    QObject::connect(view_->horizontalHeader(), &QHeaderView::sectionResized,
                     [this](int section, int old_width, int) {
                       if (sizing_) sized_.try_emplace(section, old_width);
                     });
  }
  ~QtGridImpl() override {
    end_edit();
    dying_ = true;  // the view's last events are not the grid's
    if (QWidget *parent = ws::qt_widget(window_)) {
      parent->removeEventFilter(this);
      delete view_;
    }
  }

  // ---- Grid -------------------------------------------------------------------
  void set_current_row(int64_t row) override { set_current(current_column(), row); }
  void set_current_column(int64_t column) override { set_current(column, current_row()); }
  int64_t current_row() const override { return std::max(0, view_->currentIndex().row()); }
  int64_t current_column() const override { return std::max(0, view_->currentIndex().column()); }
  bool cell(GridCell *c) const override {
    if (c->column < -1 || c->row < -1 || c->column >= model_.columns || c->row >= model_.rows) return false;
    const QPoint origin = view_->viewport()->mapTo(view_->parentWidget(), QPoint(0, 0));
    QRect r;
    if (c->column >= 0 && c->row >= 0) {
      r = view_->visualRect(model_.index(static_cast<int>(c->row), static_cast<int>(c->column)));
      r.translate(origin);
    } else {
      const int lw = view_->verticalHeader()->isHidden() ? 0 : view_->verticalHeader()->width();
      const int lh = view_->horizontalHeader()->isHidden() ? 0 : view_->horizontalHeader()->height();
      const int x = c->column < 0 ? origin.x() - lw
                                  : origin.x() + view_->columnViewportPosition(static_cast<int>(c->column));
      const int y = c->row < 0 ? origin.y() - lh : origin.y() + view_->rowViewportPosition(static_cast<int>(c->row));
      const int w = c->column < 0 ? lw : view_->columnWidth(static_cast<int>(c->column));
      const int h = c->row < 0 ? lh : view_->rowHeight(static_cast<int>(c->row));
      r = QRect(x, y, w, h);
    }
    c->left = r.left();
    c->top = r.top();
    c->right = r.left() + r.width();
    c->bottom = r.top() + r.height();
    // A cell shows in the viewport, a label in the grid's window.
    const QRect area = c->column >= 0 && c->row >= 0 ? view_->viewport()->rect().translated(origin)
                                                     : view_->parentWidget()->rect();
    c->visible = r.isValid() && area.intersects(r);
    return true;
  }
  int64_t rows() const override { return model_.rows; }
  int64_t columns() const override { return model_.columns; }
  void set_size(int64_t columns, int64_t rows) override {
    columns = std::max<int64_t>(0, columns);
    rows = std::max<int64_t>(0, rows);
    if (columns == model_.columns && rows == model_.rows) return;
    // The current cell stays where it was (or at the last line left), with
    // no notification: the table moved no cell.
    const int64_t c = current_column(), r = current_row();
    model_.resize(columns, rows);
    const QSignalBlocker quiet(view_->selectionModel());
    if (columns > 0 && rows > 0)
      view_->setCurrentIndex(
          model_.index(static_cast<int>(std::min(r, rows - 1)), static_cast<int>(std::min(c, columns - 1))));
  }
  ws::WindowId label_window(bool rows) const override {
    return (rows ? view_->verticalHeader() : view_->horizontalHeader())->isHidden() ? ws::kNoWindow : window_;
  }
  int64_t visible_rows() const override {
    const int h = std::max(1, view_->verticalHeader()->defaultSectionSize());
    return view_->viewport()->height() / h;
  }
  void hold_redraw(bool hold) override {
    view_->setUpdatesEnabled(!hold);
    if (!hold) view_->viewport()->update();
  }
  void set_top_row(int64_t row) override { view_->verticalScrollBar()->setValue(static_cast<int>(row)); }
  int64_t top_row() const override { return std::max(0, view_->rowAt(0)); }
  int64_t first_visible_column() const override { return std::max(0, view_->columnAt(0)); }
  void set_frame_shown(bool on) override {
    frame_shown_ = on;
    view_->setFrameShape(on ? QFrame::StyledPanel : QFrame::NoFrame);
    place_view();
    // The corner between the labels: its button does not paint while off.
    if (QAbstractButton *corner = corner_button()) {
      corner->removeEventFilter(this);
      if (!on) corner->installEventFilter(this);
      corner->update();
    }
  }
  bool frame_shown() const override { return frame_shown_; }
  // The labels and cells fill the window, as the table's size counts them:
  // the view's own frame lies just outside it (else it would take the room
  // of the last column and row, and bring in scroll bars the cells do not
  // need).
  void place_view() {
    const int fw = view_->frameWidth();
    view_->setGeometry(view_->parentWidget()->rect().adjusted(-fw, -fw, fw, fw));
  }
  void set_cells_shown(bool on) override {
    view_->setVisible(on);
    clip_all();
  }
  bool cells_shown() const override { return !view_->isHidden(); }
  // The view scrolls by columns: the bar's value is the first one shown.
  void set_first_visible_column(int64_t column) override {
    view_->horizontalScrollBar()->setValue(static_cast<int>(column));
  }
  void show_current_cell(bool on) override { shown_ = on; }
  bool current_cell_shown() const override { return shown_; }
  void redraw_cell(int64_t column, int64_t row) override { model_.changed(column, row); }
  void start_edit(int64_t key, int64_t column, int64_t row) override {
    if (editor_) return;
    ws::CreateParams p;
    p.class_name = "JIXCellEditor";
    p.parent = window_;
    p.proc = editor_proc_ ? editor_proc_ : [](ws::WindowId, const ws::Message &m) -> long {
      return m.kind == ws::MsgKind::kClose ? 0 : 1;
    };
    editor_ = backend().create_window(p);
    QWidget *holder = ws::qt_widget(editor_);
    if (!holder) return;
    auto *line = new QLineEdit(holder);
    line_ = line;
    line->setMaxLength(255);
    // The editor shows no menu of its own: its cut and paste would not be
    // the table's text events. A right click is the table's.
    line_->setContextMenuPolicy(Qt::PreventContextMenu);
    line_->installEventFilter(this);
    line->setFrame(false);
    const QRect r = view_->visualRect(model_.index(static_cast<int>(row), static_cast<int>(column)));
    const QPoint at = view_->viewport()->mapTo(view_->parentWidget(), r.topLeft());
    backend().move_window(editor_, at.x(), at.y());
    backend().resize_client(editor_, std::max(1, r.width()), std::max(1, r.height()));
    line_->resize(std::max(1, r.width()), std::max(1, r.height()));
    if (key > 0 && key < 0x110000) line->setText(QString(QChar(static_cast<char32_t>(key))));
    backend().show_window(editor_);
    line_->show();
    line_->setFocus();
  }
  void end_edit() override {
    // The editor may be ending inside one of its own events: it goes once
    // that is over.
    if (line_) {
      line_->removeEventFilter(this);
      line_->hide();
      line_->setParent(nullptr);
      line_->deleteLater();
    }
    if (editor_) backend().destroy_window(editor_);
    editor_ = ws::kNoWindow;
    line_.clear();
  }
  void edit_finished() override { view_->setFocus(); }
  ws::WindowId editor_window() const override { return editor_; }
  std::string editor_text() const override { return editor_ ? backend().control_text(editor_) : std::string(); }
  void notify(GridPart part, GridNotification &record) override {
    if (!notify_) return;
    Delivery d{this, part, &record};
    Delivery *outer = g_delivery;
    g_delivery = &d;
    ws::deliver(
        [](ws::WindowId, const ws::Message &) -> long {
          Delivery *e = g_delivery;
          e->grid->notify_(e->grid->owner_, e->part, *e->record);
          return 0;
        },
        window_, ws::Message{});
    g_delivery = outer;
  }
  void set_notify(Notify notify, void *owner) override {
    notify_ = notify;
    owner_ = owner;
  }

  // ---- Line sizes and the view ----------------------------------------------
  void set_column_width(int64_t column, int width) override {
    view_->setColumnWidth(static_cast<int>(column), std::max(0, width));
  }
  int column_width(int64_t column) const override { return view_->columnWidth(static_cast<int>(column)); }
  void set_default_row_height(int height) override {
    view_->verticalHeader()->setMinimumSectionSize(1);
    view_->verticalHeader()->setDefaultSectionSize(std::max(1, height));
  }
  int default_row_height() const override { return view_->verticalHeader()->defaultSectionSize(); }
  void set_label_sizes(int row_label_width, int column_label_height) override {
    view_->verticalHeader()->setFixedWidth(std::max(0, row_label_width));
    view_->horizontalHeader()->setFixedHeight(std::max(0, column_label_height));
  }
  int row_label_width() const override {
    return view_->verticalHeader()->isHidden() ? 0 : view_->verticalHeader()->width();
  }
  int column_label_height() const override {
    return view_->horizontalHeader()->isHidden() ? 0 : view_->horizontalHeader()->height();
  }
  void set_columns_resizable(bool on) override {
    resizable_ = on;
    view_->horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
  }
  bool columns_resizable() const override { return resizable_; }
  void redraw_labels(bool rows) override {
    (rows ? view_->verticalHeader() : view_->horizontalHeader())->viewport()->update();
  }
  bool clipboard_text(std::string *text) const override {
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->mimeData() || !clipboard->mimeData()->hasText()) return false;
    *text = clipboard->text().toStdString();
    return true;
  }
  QTableView *view() const override { return view_; }

  // The paint data of a cell or label.
  GridNotification paint(GridPart part, int column, int row, std::string *text) {
    GridNotification r;
    r.code = GridCode::kPaint;
    r.column = column;
    r.row = row;
    r.text = text;
    // Cells are black on white unless told otherwise; labels keep the
    // header's own colours.
    const bool label = part != GridPart::kGrid;
    r.text_colour = label ? kGridNoColour : 0x000000;
    r.background = label ? kGridNoColour : 0xFFFFFF;
    notify(part, r);
    return r;
  }

 private:
  // The view's button in the corner between its labels.
  QAbstractButton *corner_button() const {
    return view_->findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
  }

 protected:
  // The window's font for the labels and cells: a view with a style sheet
  // of its own does not take its parent's font by itself, nor do its headers.
  void follow_font() {
    const QFont f = view_->parentWidget()->font();
    for (QWidget *w : {static_cast<QWidget *>(view_), static_cast<QWidget *>(view_->horizontalHeader()),
                       static_cast<QWidget *>(view_->verticalHeader())})
      w->setFont(f);
  }
  bool eventFilter(QObject *object, QEvent *event) override {
    if (dying_) return false;
    if (!frame_shown_ && event->type() == QEvent::Paint && object == corner_button()) return true;
    if (line_ && object == line_) return editor_event(event);
    QHeaderView *const columns = view_->horizontalHeader(), *const rows = view_->verticalHeader();
    if (object == columns->viewport() || object == rows->viewport())
      return label_event(object == rows->viewport() ? rows : columns, event);
    if (object == view_->parentWidget()) {
      if (event->type() == QEvent::Resize) place_view();
      if (event->type() == QEvent::FontChange) follow_font();
      if (event->type() == QEvent::ChildAdded) {
        auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child());
        if (child && child != view_) {
          child->installEventFilter(this);
          clip(child);
        }
      }
      return false;
    }
    // The windows on the cells (the editors) move or size: clipped again.
    if (object->parent() == view_->parentWidget() && object != view_) {
      if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
        clip(static_cast<QWidget *>(object));
      return false;
    }
    const bool on_viewport = object == view_->viewport();
    // The cells' area moves or sizes (labels, scroll bars): every window on
    // the cells is clipped again.
    if (on_viewport && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) clip_all();
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        if (!on_viewport) break;
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() != Qt::LeftButton) break;
        const QModelIndex i = view_->indexAt(m->position().toPoint());
        GridNotification r;
        r.code = event->type() == QEvent::MouseButtonDblClick ? GridCode::kDoubleClick : GridCode::kMouse;
        r.button = event->type() == QEvent::MouseButtonRelease ? 0 : 1;
        r.column = i.isValid() ? i.column() : -1;
        r.row = i.isValid() ? i.row() : -1;
        r.modifiers = modifiers_of(m->modifiers());
        notify(GridPart::kGrid, r);
        break;
      }
      case QEvent::KeyPress: {
        if (on_viewport) break;
        auto *k = static_cast<QKeyEvent *>(event);
        GridNotification r;
        const QString text = k->text();
        const bool printable = !text.isEmpty() && text.at(0).isPrint();
        r.code = printable ? GridCode::kChar : GridCode::kKey;
        r.key = printable ? static_cast<int64_t>(text.at(0).unicode()) : -ws::qt_virtual_key(k->key());
        r.modifiers = modifiers_of(k->modifiers());
        r.column = static_cast<int32_t>(current_column());
        r.row = static_cast<int32_t>(current_row());
        notify(GridPart::kGrid, r);
        // Tab is the table's; the arrows and paging keys move the current cell.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || printable) return true;
        break;
      }
      case QEvent::FocusIn:
      case QEvent::FocusOut: {
        if (on_viewport) break;
        GridNotification r;
        r.code = event->type() == QEvent::FocusIn ? GridCode::kFocusIn : GridCode::kFocusOut;
        notify(GridPart::kGrid, r);
        break;
      }
      default: break;
    }
    return false;
  }

  // A window of the grid's window other than the view lies on the cells (a
  // cell editor): what shows of it, and takes the pointer, is what lies in
  // the cells' area, so that it leaves the labels and the scroll bars free.
  void clip(QWidget *child) {
    QWidget *parent = view_->parentWidget();
    if (!parent || child->parentWidget() != parent || child == view_ || child->isWindow()) return;
    const QRect cells(view_->viewport()->mapTo(parent, QPoint(0, 0)), view_->viewport()->size());
    const QRect on = child->geometry();
    if (!view_->isVisible() || cells.contains(on)) {
      if (!child->mask().isEmpty()) child->clearMask();
      return;
    }
    const QRect shown = cells.intersected(on);
    // Nothing of it in the cells: a mask outside it (an empty one is none).
    child->setMask(shown.isEmpty() ? QRegion(-1, -1, 1, 1) : QRegion(shown.translated(-on.topLeft())));
  }
  void clip_all() {
    QWidget *parent = view_->parentWidget();
    if (!parent) return;
    for (QWidget *child : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
      if (child != view_) clip(child);
  }

  // The divider under a point along the labels, as the header finds it: the
  // line whose end lies within the header's grip margin of the point (the
  // line left of it when the point is at the start of the next one); -1
  // when none is, or when that line cannot be sized.
  static int divider_at(QHeaderView *header, int along) {
    const int visual = header->visualIndexAt(along);
    if (visual < 0) return -1;
    const int line = header->logicalIndex(visual);
    const int from = header->sectionViewportPosition(line);
    const int grip = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
    bool at_start = along<from + grip, at_end = along> from + header->sectionSize(line) - grip;
    if (header->orientation() == Qt::Horizontal && header->isRightToLeft()) std::swap(at_start, at_end);
    int sized = -1;
    if (at_end) {
      sized = line;
    } else if (at_start) {
      for (int v = visual - 1; v >= 0 && sized < 0; --v)
        if (!header->isSectionHidden(header->logicalIndex(v))) sized = header->logicalIndex(v);
    }
    return sized >= 0 && header->sectionResizeMode(sized) == QHeaderView::Interactive ? sized : -1;
  }

  // The user's sizing ends: each column whose width changed is reported
  // once, with its new width.
  void sizing_ended(QHeaderView *header) {
    sizing_ = false;
    std::map<int, int> sized;
    sized.swap(sized_);
    for (const auto &[section, old_width] : sized) {
      const int width = header->sectionSize(section);
      if (width == old_width) continue;
      GridNotification r;
      r.code = GridCode::kColumnWidth;
      r.column = section;
      r.key = width;
      notify(GridPart::kColumnLabels, r);
    }
  }

  // A press on a label, and its release with the pointer's place in the
  // table's window; the header goes on with its own handling. A press on a
  // divider between column labels (a double click on one sizes too) is the
  // header's sizing alone, until its release.
  bool label_event(QHeaderView *header, QEvent *event) {
    const bool rows = header->orientation() == Qt::Vertical;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease)
      return false;
    auto *m = static_cast<QMouseEvent *>(event);
    if (m->button() != Qt::LeftButton) return false;
    const QPoint at = m->position().toPoint();
    if (type == QEvent::MouseButtonRelease && sizing_) {
      sizing_ended(header);
      return false;
    }
    if (type != QEvent::MouseButtonRelease && !rows && divider_at(header, at.x()) >= 0) {
      sizing_ = true;
      return false;
    }
    if (type == QEvent::MouseButtonDblClick) return false;
    const int line = header->logicalIndexAt(at);
    if (line < 0 && type == QEvent::MouseButtonPress) return false;
    const QPoint in_window = header->viewport()->mapTo(view_->parentWidget(), at);
    GridNotification r;
    r.code = GridCode::kMouse;
    r.button = type == QEvent::MouseButtonPress ? 1 : 0;
    // Released before the first line or past the last: that line.
    int index = line;
    if (index < 0) {
      const int along = rows ? at.y() : at.x();
      index = header->logicalIndexAt(std::clamp(along, 0, std::max(0, header->length() - 1)));
    }
    r.column = rows ? -1 : std::max(0, index);
    r.row = rows ? std::max(0, index) : -1;
    r.at_point = true;
    r.x = in_window.x();
    r.y = in_window.y();
    r.modifiers = modifiers_of(m->modifiers());
    notify(rows ? GridPart::kRowLabels : GridPart::kColumnLabels, r);
    return false;
  }

  // The editor's keys and characters go to the editor's procedure first;
  // true when it ended the message. Its focus changes and button releases
  // reach the procedure too.
  bool editor_event(QEvent *event) {
    if (!editor_proc_) return false;
    const ws::WindowId editor = editor_;
    switch (event->type()) {
      case QEvent::FocusIn:
      case QEvent::FocusOut: {
        ws::Message f;
        f.window = editor;
        f.kind = event->type() == QEvent::FocusIn ? ws::MsgKind::kFocusIn : ws::MsgKind::kFocusOut;
        ws::deliver(editor_proc_, editor, f);
        return false;
      }
      case QEvent::MouseButtonRelease: {
        auto *b = static_cast<QMouseEvent *>(event);
        ws::Message u;
        u.window = editor;
        u.kind = ws::MsgKind::kButtonUp;
        u.button = b->button() == Qt::RightButton  ? ws::kButtonRight
                   : b->button() == Qt::LeftButton ? ws::kButtonLeft
                                                   : 0;
        if (!u.button) return false;
        const QPoint at = line_->mapTo(ws::qt_widget(editor), b->position().toPoint());
        u.x = at.x();
        u.y = at.y();
        u.key_state = ws::qt_key_state(QGuiApplication::mouseButtons(), b->modifiers());
        ws::deliver(editor_proc_, editor, u);
        return false;
      }
      default: break;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto *k = static_cast<QKeyEvent *>(event);
    ws::Message m;
    m.window = editor;
    m.kind = event->type() == QEvent::KeyPress ? ws::MsgKind::kKeyDown : ws::MsgKind::kKeyUp;
    m.vkey = ws::qt_virtual_key(k->key());
    m.key_data = 1u | (k->isAutoRepeat() ? 1u << 30 : 0u);
    m.key_state = ws::qt_key_state(QGuiApplication::mouseButtons(), k->modifiers());
    if (!ws::deliver(editor_proc_, editor, m) && m.kind == ws::MsgKind::kKeyDown) return true;
    if (m.kind != ws::MsgKind::kKeyDown || editor_ != editor) return editor_ != editor;
    const QString text = k->text();
    if (text.isEmpty()) return false;
    ws::Message c = m;
    c.kind = ws::MsgKind::kChar;
    c.ch = text.at(0).unicode();
    return ws::deliver(editor_proc_, editor, c) == 0 || editor_ != editor;
  }

 private:
  void set_current(int64_t column, int64_t row) {
    column = std::clamp<int64_t>(column, 0, std::max<int64_t>(0, model_.columns - 1));
    row = std::clamp<int64_t>(row, 0, std::max<int64_t>(0, model_.rows - 1));
    const bool was = moving_;
    moving_ = true;
    view_->setCurrentIndex(model_.index(static_cast<int>(row), static_cast<int>(column)));
    moving_ = was;
  }

  ws::WindowId window_;
  GridModel model_;
  QPointer<QTableView> view_;  // gone with its parent window first, at times
  bool dying_ = false;         // the grid or its view is being destroyed
  bool moving_ = false;        // the program moves the current cell
  bool sizing_ = false;        // the user sizes columns from a divider
  std::map<int, int> sized_;   // the columns sized so far, with their widths before
  ws::WindowId editor_ = ws::kNoWindow;
  // The editor goes with its window when the table's window is destroyed
  // while a cell is edited, before the grid hears of it.
  // (A QWidget: the filter still sees the line's last events while it is
  // being destroyed, when it is no QLineEdit any more.)
  QPointer<QWidget> line_;
  bool shown_ = false;
  bool frame_shown_ = true;
  bool resizable_ = true;  // the header's own default
  Notify notify_ = nullptr;
  void *owner_ = nullptr;
};

QVariant GridModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid()) return {};
  if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::BackgroundRole &&
      role != Qt::TextAlignmentRole && role != Qt::FontRole)
    return {};
  std::string text;
  const GridNotification r = grid_->paint(GridPart::kGrid, index.column(), index.row(), &text);
  switch (role) {
    case Qt::DisplayRole: return r.editing ? QVariant() : QVariant(QString::fromStdString(text));
    case Qt::ForegroundRole: return colour(r.text_colour);
    case Qt::BackgroundRole: return colour(r.background);
    case Qt::FontRole: return r.font ? QVariant(ws::qt_font(*r.font)) : QVariant();
    default: {
      const Qt::Alignment h = r.alignment == 6   ? Qt::AlignHCenter
                              : r.alignment == 2 ? Qt::AlignRight
                                                 : Qt::AlignLeft;
      return QVariant::fromValue(h | Qt::AlignVCenter);
    }
  }
}

// A label's text, colours and font; the selected look (2) is drawn in the
// selection's colours.
QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::BackgroundRole && role != Qt::FontRole)
    return {};
  std::string text;
  const GridNotification r = orientation == Qt::Horizontal
                                 ? grid_->paint(GridPart::kColumnLabels, section, -1, &text)
                                 : grid_->paint(GridPart::kRowLabels, -1, section, &text);
  const bool selected = r.label_look == 2;
  const QPalette &palette = grid_->view()->palette();
  switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(text);
    case Qt::ForegroundRole:
      if (selected) return QBrush(palette.color(QPalette::HighlightedText));
      return r.text_colour == kGridNoColour ? QVariant() : QVariant(QBrush(colour(r.text_colour)));
    case Qt::BackgroundRole:
      if (selected) return QBrush(palette.color(QPalette::Highlight));
      return r.background == kGridNoColour ? QVariant() : QVariant(QBrush(colour(r.background)));
    default: return r.font ? QVariant(ws::qt_font(*r.font)) : QVariant();
  }
}

}  // namespace

std::unique_ptr<QtGrid> make_qt_grid(ws::WindowId window, int64_t columns, int64_t rows, bool column_labels,
                                     bool row_labels) {
  if (!ws::qt_widget(window)) return nullptr;
  return std::make_unique<QtGridImpl>(window, columns, rows, column_labels, row_labels);
}

}  // namespace jix

std::unique_ptr<jix::Grid> jix::winsys::QtBackend::make_grid(WindowId window, bool column_labels, bool row_labels) {
  return make_qt_grid(window, 0, 0, column_labels, row_labels);
}
