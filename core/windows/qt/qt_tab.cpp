// Tab bars on Qt: a QTabBar along one edge of a window of the layer, in the
// South, West or East shape for the bottom, left and right bars (Qt draws
// the side labels rotated), kept along that edge when the window resizes.
// The current tab the user chooses is delivered as kSelChange through the
// layer's catch point; the bar's keys, pointer moves and focus reach the
// window's procedure as the other controls' do.
#include <QEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabBar>

#include "windows/qt/qt_backend.hpp"
#include "windows/qt/qt_controls.hpp"
#include "windows/qt/qt_font.hpp"

namespace jix::winsys {
namespace {

// The length is passed along, so a zero byte inside the text does not end it early.
QString from_utf8(const std::string &s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Location 1 is the bottom edge, 2 the left, 3 the right, and any other value the top. vertical()
// and TabBarPlacer::place() read the same numbers, so a change here has to be made there too.
QTabBar::Shape shape_of(int location) {
  switch (location) {
    case 1: return QTabBar::RoundedSouth;
    case 2: return QTabBar::RoundedWest;
    case 3: return QTabBar::RoundedEast;
    default: return QTabBar::RoundedNorth;
  }
}

bool vertical(int location) { return location == 2 || location == 3; }

// The bar's thickness across its edge.
int thickness(const QTabBar *bar, int location) {
  // The hint follows the bar's shape, so the shape must be set before measuring. A side bar
  // hinting 24 x 300 is 24 thick, and so is a top bar hinting 300 x 24.
  const QSize hint = bar->sizeHint();
  return vertical(location) ? hint.width() : hint.height();
}

// Keeps the bar along its edge of the window.
class TabBarPlacer : public QObject {
 public:
  // A child of the window rather than of the bar, since placer_of() looks for it among the
  // window's children.
  TabBarPlacer(QWidget *window, QTabBar *bar, int location)
      : QObject(window), window_(window), bar_(bar), location_(location) {
    window->installEventFilter(this);
  }
  void place() {
    // Window and bar are held by QPointer, which turns null once either widget is destroyed.
    if (!window_ || !bar_) return;
    const int w = window_->width(), h = window_->height();
    const int t = thickness(bar_, location_);
    switch (location_) {
      // In a window of 200 x 100 with a thickness of 24, the bottom bar lies at 0, 76 and is 200 x
      // 24.
      case 1: bar_->setGeometry(0, h - t, w, t); break;
      case 2: bar_->setGeometry(0, 0, t, h); break;
      case 3: bar_->setGeometry(w - t, 0, t, h); break;
      default: bar_->setGeometry(0, 0, w, t); break;
    }
  }
  int location() const { return location_; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    // The window already has its new size when this event comes. Returning false lets it handle
    // the resize as well.
    if (watched == window_ && event->type() == QEvent::Resize) place();
    return false;
  }

 private:
  QPointer<QWidget> window_;
  QPointer<QTabBar> bar_;
  int location_;
};

QTabBar *bar_of(QWidget *w) {
  // Only a direct child counts: a tab bar in a window nested deeper belongs to that window.
  return w ? w->findChild<QTabBar *>(QStringLiteral("JIXTabBar"), Qt::FindDirectChildrenOnly) : nullptr;
}

TabBarPlacer *placer_of(QWidget *w) {
  if (!w) return nullptr;
  // The class declares no Q_OBJECT, so Qt's own casts could not tell it from another QObject;
  // dynamic_cast can.
  for (QObject *o : w->children())
    if (auto *p = dynamic_cast<TabBarPlacer *>(o)) return p;
  return nullptr;
}

}  // namespace

bool QtBackend::tab_bar_build(WindowId id, int location) {
  JIXL1GraphicWindow *w = widget(id);
  // A window without a parent gets no bar, and a second call for the same window changes nothing.
  if (!w || !w->parentWidget() || bar_of(w)) return false;
  auto *bar = new QTabBar(w);
  bar->setObjectName(QStringLiteral("JIXTabBar"));
  bar->setShape(shape_of(location));
  bar->setExpanding(false);
  bar->setUsesScrollButtons(true);
  bar->setDrawBase(true);
  bar->setAutoFillBackground(true);
  bar->setFocusPolicy(Qt::StrongFocus);
  if (WindowProc proc = w->proc()) qt_attach_control(bar, id, proc);
  // The window is looked up by id at each change rather than captured, as it may have gone or lost
  // its procedure. Qt reports index -1 when no tab is left, which is not passed on.
  QObject::connect(bar, &QTabBar::currentChanged, bar, [this, id](int index) {
    JIXL1GraphicWindow *holder = widget(id);
    if (!holder || !holder->proc() || index < 0) return;
    Message m;
    m.kind = MsgKind::kSelChange;
    m.window = id;
    m.index = index;
    m.time = tick_count();
    send(holder->proc(), id, m);
  });
  auto *placer = new TabBarPlacer(w, bar, location);
  placer->place();
  bar->show();
  return true;
}

void QtBackend::tab_insert(WindowId id, int index, const std::string &text) {
  JIXL1GraphicWindow *w = widget(id);
  QTabBar *bar = bar_of(w);
  if (!bar) return;
  {
    // The first tab put into an empty bar becomes current by itself. Blocking the signal keeps
    // that from reaching the procedure as a choice of the user.
    const QSignalBlocker quiet(bar);
    bar->insertTab(index, from_utf8(text));
  }
  // A new tab can change the size hint, and with it the thickness.
  if (TabBarPlacer *p = placer_of(w)) p->place();
}

void QtBackend::tab_remove(WindowId id, int index) {
  JIXL1GraphicWindow *w = widget(id);
  QTabBar *bar = bar_of(w);
  if (!bar || index < 0 || index >= bar->count()) return;
  {
    // Removing the current tab makes Qt pick another, which happens here without a kSelChange.
    const QSignalBlocker quiet(bar);
    bar->removeTab(index);
  }
  if (TabBarPlacer *p = placer_of(w)) p->place();
}

bool QtBackend::tab_set_text(WindowId id, int index, const std::string &text) {
  JIXL1GraphicWindow *w = widget(id);
  QTabBar *bar = bar_of(w);
  if (!bar || index < 0 || index >= bar->count()) return false;
  bar->setTabText(index, from_utf8(text));
  if (TabBarPlacer *p = placer_of(w)) p->place();
  return true;
}

std::vector<std::string> QtBackend::tab_texts(WindowId id) {
  std::vector<std::string> out;
  if (QTabBar *bar = bar_of(widget(id)))
    for (int i = 0; i < bar->count(); ++i) out.push_back(bar->tabText(i).toStdString());
  return out;
}

void QtBackend::tab_set_current(WindowId id, int index) {
  QTabBar *bar = bar_of(widget(id));
  // An index of -1 is refused too, so this cannot clear the selection.
  if (!bar || index < 0 || index >= bar->count()) return;
  bar->setCurrentIndex(index);  // currentChanged delivers kSelChange when it changed
}

int QtBackend::tab_current(WindowId id) {
  QTabBar *bar = bar_of(widget(id));
  // The result is -1 both without a bar and for a bar without tabs.
  return bar ? bar->currentIndex() : -1;
}

Rect QtBackend::tab_page_area(WindowId id) {
  JIXL1GraphicWindow *w = widget(id);
  if (!w) return Rect{};
  QTabBar *bar = bar_of(w);
  TabBarPlacer *p = placer_of(w);
  if (!bar || !p) return Rect{0, 0, w->width(), w->height()};
  // Measured as place() does, so the page begins where the bar ends.
  return tab_page_rect(w->width(), w->height(), p->location(), thickness(bar, p->location()));
}

int QtBackend::tab_bar_extent(int location, const std::vector<std::string> &texts, const FontSpec *font) {
  if (!qt_application()) return 0;
  // A bar that is never shown, given the font, shape and base before it is measured.
  QTabBar bar;
  if (font) bar.setFont(qt_font(*font));
  bar.setShape(shape_of(location));
  bar.setExpanding(false);
  bar.setDrawBase(true);
  for (const std::string &t : texts) bar.addTab(from_utf8(t));
  // A sample tab gives an empty list the thickness of a bar that has one.
  if (texts.empty()) bar.addTab(QStringLiteral("Tab 0"));
  return thickness(&bar, location);
}

}  // namespace jix::winsys
