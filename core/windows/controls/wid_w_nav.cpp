// Keyboard navigation between widgets (wid_w_nav.hpp).
#include "windows/controls/wid_w_nav.hpp"

#include <initializer_list>
#include <utility>

#include "widgets/widgets.hpp"
#include "windows/controls/w_containers.hpp"
#include "windows/controls/wid_w_view.hpp"
#include "windows/gui/win_services.hpp"

namespace ws = jix::winsys;

namespace {

bool top_level(const WIDGET_REC *w) { return w->parent == &JIX_WidgetRootRec; }

// All conditions must hold at the moment of the walk: a hidden or insensitive widget is passed
// over even though its tab mode lets the focus in.
bool focusable(const WIDGET_REC *w) {
  return (w->tab_mode & kTabIn) && w->client_window && !(w->xflags & WA_INSENSITIVE) &&
         ws::is_visible(w->client_window) && NavIsFocusableKind(w);
}

void give_focus(WIDGET_REC *w, ws::WindowId window) {
  ws::set_focus(window);
  NavScrollIntoView(w);
}

// The tab control of a tab widget takes the focus in its own window.
ws::WindowId tab_control_window(const WIDGET_REC *w) {
  const ws::WindowId control = JIX_WinTabControl(w);
  return control ? control : w->top_window;
}

}  // namespace

int32_t JIX_WinTabModeBits(int mode) {
  switch (mode) {
    case 1: return kTabIn | kTabOut;
    case 2: return kTabIn;
    case 3: return kTabOut;
    default: return 0;
  }
}

int JIX_WinTabModeValue(int32_t bits) {
  // The mask drops kTabVisiting, so a widget marked during a walk still reports its mode: bits 0x5
  // give 2.
  switch (bits & (kTabIn | kTabOut)) {
    case kTabIn | kTabOut: return 1;
    case kTabIn: return 2;
    case kTabOut: return 3;
    default: return 0;
  }
}

bool NavIsFocusableKind(const WIDGET_REC *w) {
  return !(w->type == WIDGET_T_BASE && (w->options & (WOPT_MENUBAR | WOPT_TOOLBAR)));
}

WIDGET_REC *NavSibling(WIDGET_REC *w, bool forward) {
  WIDGET_REC *p = w->parent;
  // Without siblings for pages, a walk that leaves a page climbs to the tab widget and does not
  // enter a hidden page.
  if (!p || p->type == WIDGET_T_TAB) return nullptr;
  if (forward) return w->sibling;
  WIDGET_REC *prev = nullptr;
  // Siblings are linked forward only, so the previous one is found from the first child; for the
  // first child itself it stays null.
  for (WIDGET_REC *c = p->child; c && c != w; c = c->sibling) prev = c;
  return prev;
}

WIDGET_REC *NavFirstChild(WIDGET_REC *w, bool forward) {
  if (!w->child) return nullptr;
  if (w->type == WIDGET_T_TAB) {
    int i = 0;
    for (WIDGET_REC *c = w->child; c; c = c->sibling, ++i)
      if (i == w->native.tab.current_tab) return c;
    return nullptr;
  }
  if (forward) return w->child;
  WIDGET_REC *last = w->child;
  while (last->sibling) last = last->sibling;
  return last;
}

// Each step either gives w the focus and ends, or picks the next widget and recurses. f tells
// whether w can take the focus, o whether its mode lets it out, and v whether this walk has
// already gone inside it.
void NavWidget(WIDGET_REC *w, int arrival, bool forward, bool wrapped) {
  if (!w) {
    JIX_Message(JIX_M_INTERR, MSG_INFO, "NavWidget(): attempt to navigate to NULL node.");
    return;
  }
  const bool f = focusable(w), o = (w->tab_mode & kTabOut) != 0, v = (w->tab_mode & kTabVisiting) != 0;
  const bool side = arrival == 1 || arrival == 3;
  WIDGET_REC *next = nullptr;
  int next_arrival = 3;
  bool visit = false;
  if (w->type == WIDGET_T_BASE && top_level(w)) {
    // The first arrival here starts again from the first (last) child; a second one means that the
    // walk found no taker, and the focus stays where it was.
    if (wrapped) return;
    next = NavFirstChild(w, forward);
    next_arrival = 1;
    wrapped = true;
  } else if (w->type == WIDGET_T_BASE) {
    // A base with neither f nor o is entered only on the way back from a child: a walk that began
    // inside it comes round to its first child, while one arriving from outside passes it by. Once
    // marked as visited, it is left for its sibling.
    if (!v && ((!f && !o && arrival == 2) || (f && !o) || (f && o && side))) {
      next = NavFirstChild(w, forward);
      next_arrival = 1;
      visit = true;
    } else {
      next = NavSibling(w, forward);
    }
  } else if (w->type == WIDGET_T_TAB) {
    // With both f and o, the control comes before its page. Forward from a sibling stops at the
    // control, and Tab there enters the page. Backward from a sibling tries the page first, and a
    // backward walk that began in the page stops at the control.
    const bool descend = !v &&
                         ((!f && !o && arrival == 2) || (f && !o && arrival == 0) || (f && !o && side && !forward) ||
                          (f && o && side && !forward) || (f && o && arrival == 0 && forward));
    if (descend) {
      next = NavFirstChild(w, forward);
      if (!next && !o && arrival == 2) return;
      next_arrival = 1;
      visit = true;
    } else if ((!f && !o && side) || (!f && o) || (f && o && arrival == 0 && !forward) ||
               (f && o && arrival == 2 && forward) || v) {
      next = NavSibling(w, forward);
    } else {
      give_focus(w, tab_control_window(w));
      return;
    }
  } else {
    // A widget with both f and o passes the walk on when it starts there (arrival 0), and takes
    // the focus on any other arrival.
    if ((!f && !o && side) || (!f && o) || (f && o && arrival == 0)) {
      next = NavSibling(w, forward);
    } else {
      give_focus(w, w->client_window);
      return;
    }
  }
  // There was no child to enter, so the walk goes on as if w had been passed over.
  if (!next && next_arrival == 1) {
    next = NavSibling(w, forward);
    next_arrival = 3;
  }
  // Past the last sibling the walk climbs; arrival 2 tells the parent that its children are done.
  if (!next) {
    next = w->parent;
    next_arrival = 2;
  }
  // Set before the recursion, which may climb back to w and must then not enter it again. The mark
  // is cleared once the recursion returns, so it does not last into the next walk.
  if (visit) w->tab_mode |= kTabVisiting;
  // The walk never climbs above the top-level base, which ends it the
  // second time.
  if (next != &JIX_WidgetRootRec) NavWidget(next, next_arrival, forward, wrapped);
  w->tab_mode &= ~kTabVisiting;
}

int NavigateFromWidget(WIDGET_REC *w, ws::WindowId window) {
  if (!w) w = JIX_WinWidgetFromWindow(window);
  if (!w || !(w->tab_mode & kTabOut)) return 0;
  // Either source reporting Shift is enough to go backward.
  const bool backward = ws::key_down(ws::kVkShift) || (ws::buttons_and_keys_held() & ws::kStateShift);
  NavWidget(w, 0, !backward, false);
  return 1;
}

// Positive right or bottom and negative left or top are the pixels hidden beyond that edge. A
// child from 90 to 130 in a view 100 wide gives left 90 and right 30.
void NavChildOffsets(ws::WindowId scrolling, ws::WindowId child, int *left, int *top, int *right, int *bottom) {
  int vx = 0, vy = 0, vw = 0, vh = 0, cx = 0, cy = 0, cw = 0, ch = 0;
  ws::client_origin(scrolling, &vx, &vy);
  ws::client_size(scrolling, &vw, &vh);
  ws::client_origin(child, &cx, &cy);
  ws::client_size(child, &cw, &ch);
  // The client area is the view: the bars and the border lie outside it.
  *left = cx - vx;
  *top = cy - vy;
  *right = (cx + cw) - (vx + vw);
  *bottom = (cy + ch) - (vy + vh);
}

// The search starts at w itself, so a base showing its own scroll bars ends it at once and nothing
// moves.
void NavScrollIntoView(WIDGET_REC *w) {
  WIDGET_REC *base = w;
  while (base && base != &JIX_WidgetRootRec && !(base->type == WIDGET_T_BASE && JIX_WinScrollbarsOn(base)))
    base = base->parent;
  if (!base || base == &JIX_WidgetRootRec || !base->top_window || !w->top_window || base == w) return;
  int l = 0, t = 0, r = 0, b = 0;
  NavChildOffsets(base->top_window, w->top_window, &l, &t, &r, &b);
  int dx = 0, dy = 0;
  if (r > 0) {
    dx = -r;
    l -= r;
  }
  // Tested after the shift for the right edge, so the left edge wins. A child 150 wide at 20 in a
  // view of 100 has r = 70: dx is -70 and l -50, then dx becomes -20, which puts its left edge at
  // 0.
  if (l < 0) dx -= l;
  if (b > 0) {
    dy = -b;
    t -= b;
  }
  if (t < 0) dy -= t;
  if (dx == 0 && dy == 0) return;
  ws::scroll_window(base->top_window, dx, dy);
  for (const auto &[bar, d] : {std::pair{ws::ScrollBar::kHorizontal, dx}, std::pair{ws::ScrollBar::kVertical, dy}}) {
    if (d == 0) continue;
    ws::ScrollInfo s;
    ws::scroll_info(base->top_window, bar, &s);
    // The bar moves against the contents: dx = -30 raises the position by 30. The other values
    // read from the bar are written back unchanged.
    s.pos -= d;
    ws::set_scroll_info(base->top_window, bar, s);
  }
}

// At the end of the row it wraps to the other end, so a lone button yields itself.
WIDGET_REC *NextButtonInBase(WIDGET_REC *button, bool forward) {
  if (WIDGET_REC *next = NavSibling(button, forward)) return next;
  return NavFirstChild(button->parent, forward);
}
