// Layout of bases: the natural size of every widget comes from its type's
// compute-size slot; a row or column base places its children in groups
// along its major axis and aligns or stretches them across, a bulletin-board
// base (and a tab) leaves them at their own offsets. Results go into the
// records' 16-bit x, y, width and height.
#include <algorithm>

#include "widgets/widgets.hpp"

namespace jix {
namespace {

// These double as subscripts of the two-element arrays in JIX_WidgetLayoutBase, where 1 - a gives
// the other axis; they must stay 0 and 1.
constexpr int kX = 0, kY = 1;

// Keeps an oversized layout from wrapping in the 16-bit fields: 40000 becomes 32767 where a plain
// cast would give -25536.
int16_t saturate(long v) { return static_cast<int16_t>(std::clamp<long>(v, -32767, 32767)); }

// Returns a reference, so one layout routine can read and write either axis.
int16_t &position(WIDGET_REC *w, int axis) { return axis == kX ? w->x : w->y; }
int16_t &extent(WIDGET_REC *w, int axis) { return axis == kX ? w->width : w->height; }

void compute_size(WIDGET_REC *w) {
  // A type without a slot keeps the width and height it already has.
  if (auto slot = wsi().ComputeSize[w->type]) slot(w);
}

bool is_context_menu(const WIDGET_REC *w) { return w->type == WIDGET_T_BASE && (w->options & WOPT_CONTEXT_MENU); }

// The children a base places: all of them but a top-level base's menu bar
// when it comes first.
WIDGET_REC *first_placed(WIDGET_REC *base) {
  WIDGET_REC *c = base->child;
  if (c && base->parent == &JIX_WidgetRootRec && (c->options & WOPT_MENUBAR)) c = c->sibling;
  return c;
}

WIDGET_REC *next_placed(WIDGET_REC *c) {
  do c = c->sibling;
  while (c && (c->state & WSTATE_DESTROYING));
  return c;
}

}  // namespace
}  // namespace jix

using namespace jix;

void JIX_WidgetLayout(WIDGET_REC *w) {
  WidgetLock lock;
  if (w->parent == &JIX_WidgetRootRec || is_context_menu(w)) {
    JIX_WidgetLayoutTree(w);
  } else {
    // A changed size can alter each enclosing base, so the walk goes outwards, innermost first,
    // because a parent reads the sizes its children have just been given.
    for (WIDGET_REC *b = w; b && b != &JIX_WidgetRootRec; b = b->parent)
      if (b->type == WIDGET_T_BASE || b->type == WIDGET_T_TAB) JIX_WidgetLayoutBase(b);
  }
  compute_size(w->top);
}

// Lays out nested bases and tabs before the base itself, whose size depends on theirs. Context
// menus are passed over here and get their own tree from JIX_WidgetLayout.
void JIX_WidgetLayoutTree(WIDGET_REC *base) {
  WidgetLock lock;
  for (WIDGET_REC *c = base->child; c; c = c->sibling) {
    if (c->state & WSTATE_DESTROYING) continue;
    if ((c->type == WIDGET_T_BASE && !is_context_menu(c)) || c->type == WIDGET_T_TAB) JIX_WidgetLayoutTree(c);
  }
  JIX_WidgetLayoutBase(base);
}

// Both outputs only grow, so the caller must set them first. Children at x 10 and 40 with widths
// 50 and 30 give a width of 70.
void JIX_WidgetChildrenExtent(WIDGET_REC *base, int *width, int *height) {
  for (WIDGET_REC *c = base->child; c; c = c->sibling) {
    if (c->state & WSTATE_DESTROYING) continue;
    compute_size(c);
    c->x = saturate(c->xoffset);
    c->y = saturate(c->yoffset);
    *width = std::max(*width, c->x + c->width);
    *height = std::max(*height, c->y + c->height);
  }
}

// The child's position must already be the start of its slot, since the offsets are added to it; t
// is the room across the group.
void JIX_WidgetAlignChild(WIDGET_REC *base, WIDGET_REC *child, int axis, int t) {
  uint64_t align = (base->options & (WOPT_BASE_ALIGN_LEFT | WOPT_BASE_ALIGN_CENTER | WOPT_BASE_ALIGN_RIGHT)) |
                   (child->options & (WOPT_ALIGN_LEFT | WOPT_ALIGN_CENTER | WOPT_ALIGN_RIGHT));
  int16_t &pos = position(child, axis);
  int16_t &size = extent(child, axis);
  WIDGET_BASE_LAYOUT lp{};
  if (base->type != WIDGET_T_TAB) wsi().GetBaseLayout(base, &lp);
  // A label across a row is centred whatever its own alignment.
  if (child->type == WIDGET_T_LABEL && axis == kY && (lp.flags & 0x1)) {
    pos = saturate(pos + (t - size) / 2);
    return;
  }
  // With no alignment on either side the child is stretched to t, except a draw widget or a base
  // without children, which keep their size.
  if (!align) {
    const bool keeps = child->type == WIDGET_T_DRAW || (child->type == WIDGET_T_BASE && !child->child);
    if (!keeps) size = saturate(t);
    return;
  }
  // The child's own alignment is tested before the base's and so wins. With position 5, t 100 and
  // size 40, right gives 65 and centre 35; a base's left alignment matches no branch and leaves
  // the child at the start, unstretched.
  if (align & WOPT_ALIGN_RIGHT)
    pos = saturate(pos + t - size);
  else if (align & WOPT_ALIGN_CENTER)
    pos = saturate(pos + (t - size) / 2);
  else if (align & WOPT_ALIGN_LEFT)
    return;
  else if (align & WOPT_BASE_ALIGN_RIGHT)
    pos = saturate(pos + t - size);
  else if (align & WOPT_BASE_ALIGN_CENTER)
    pos = saturate(pos + (t - size) / 2);
}

void JIX_WidgetLayoutBase(WIDGET_REC *base) {
  WidgetLock lock;
  WIDGET_BASE_LAYOUT lp{};
  const bool tab = base->type == WIDGET_T_TAB;
  if (!tab) wsi().GetBaseLayout(base, &lp);
  if (tab || !(lp.flags & 0x3)) {
    int w = 0, h = 0;
    JIX_WidgetChildrenExtent(base, &w, &h);
    base->width = saturate(w);
    base->height = saturate(h);
    base->state |= WSTATE_LAID_OUT;
    return;
  }
  // The a axis runs along a group and b across the groups.
  const int a = (lp.flags & 0x1) ? kX : kY, b = 1 - a;
  const int pad[2] = {lp.xpad, lp.ypad};
  const bool grid = base->options & WOPT_GRID_LAYOUT;
  int largest[2];
  largest[a] = 0;
  largest[b] = lp.fixed_extent;
  WIDGET_REC *first = first_placed(base);
  while (first && (first->state & WSTATE_DESTROYING)) first = first->sibling;
  int n = 0;
  for (WIDGET_REC *c = first; c; c = next_placed(c)) {
    compute_size(c);
    ++n;
    largest[a] = std::max<int>(largest[a], extent(c, a));
    largest[b] = std::max<int>(largest[b], extent(c, b));
  }
  // With nothing to place, the base keeps its size and is not marked as laid out.
  if (n == 0) return;
  const int g = std::max(1, std::min(lp.count, n));
  // The first groups take the remainder: 7 children in 3 groups make 3, 2 and 2.
  const int per = n / g, extra = n % g;
  int pb = pad[b];
  const int initial_cross = std::max(lp.fixed_extent, largest[b]);
  int extent_a = 0;
  WIDGET_REC *c = first;
  for (int group = 0; group < g; ++group) {
    const int members = per + (group < extra ? 1 : 0);
    int t = 0;
    if (!grid) {
      WIDGET_REC *m = c;
      for (int i = 0; i < members && m; ++i, m = next_placed(m)) t = std::max<int>(t, extent(m, b));
    } else {
      t = lp.fixed_extent ? lp.fixed_extent / g : largest[b];
    }
    // A single group fills the whole cross extent; the next line then holds it to a fixed extent
    // if there is one.
    if (g == 1) t = std::max(t, initial_cross);
    if (lp.fixed_extent) t = std::min(t, lp.fixed_extent);
    int pa = pad[a];
    for (int i = 0; i < members && c; ++i, c = next_placed(c)) {
      // Must precede the alignment call, which shifts the child from this position.
      position(c, b) = saturate(pb);
      position(c, a) = saturate(pa);
      JIX_WidgetAlignChild(base, c, b, t);
      if (grid && c->type != WIDGET_T_DRAW) extent(c, a) = saturate(largest[a]);
      // In a grid each child advances by the largest extent, even a draw widget that keeps its own
      // size.
      pa += (grid ? largest[a] : extent(c, a)) + lp.space;
      c->state |= WSTATE_LAID_OUT;
    }
    // Takes off the gap added after the last child: pad 5, space 3 and children of 50 and 30 give
    // 91 + 5 - 3 = 93.
    extent_a = std::max(extent_a, pa + pad[a] - lp.space);
    pb += t + lp.space;
  }
  extent(base, a) = saturate(extent_a);
  extent(base, b) = saturate(pb - lp.space + pad[b]);
  base->state |= WSTATE_LAID_OUT;
}
