// The create slots (see wid_w_cb.hpp). Every check that can refuse a
// creation comes before the record is made, so that a refused widget
// leaves nothing in the tree.
#include "windows/native/wid_w_cb.hpp"

#include <string>

#include "dgdevices/fonts/win_fonts.hpp"
#include "host/objbridge.hpp"
#include "runtime/strings/string_text.hpp"
#include "widgets/widgets.hpp"
#include "widgets/widgets_accel.hpp"
#include "windows/images/w_bitmap.hpp"
#include "windows/images/w_images.hpp"
#include "windows/controls/w_values.hpp"
#include "windows/native/wid_w_i.hpp"
#include "windows/controls/wid_w_proc.hpp"

namespace jix {
namespace {

using namespace wstyle;

const WIDGET_CREATE_ARGS &args() { return widget_create_args(); }

// An empty source leaves dst untouched, so a new record's string simply stays as it was created.
// The text is handed on as a C string, hence only up to its first NUL.
void store(JIX_STRING &dst, const JIX_STRING &src) {
  if (src.slen > 0) JIX_StrStore(&dst, string_text(src).c_str());
}

// win_style is a signed field. The bit work is done unsigned so that a style in the top bit is
// combined as a plain bit. Creators that assign win_style outright must do so before calling this,
// or the added bits are lost.
void add_style(WIDGET_REC *w, uint32_t bits) {
  w->win_style = static_cast<int32_t>(static_cast<uint32_t>(w->win_style) | bits);
}
void clear_style(WIDGET_REC *w, uint32_t bits) {
  w->win_style = static_cast<int32_t>(static_cast<uint32_t>(w->win_style) & ~bits);
}

WIDGET_REC *record(WIDGET_REC *parent, int type) { return JIX_WidgetRecordNew(parent, 0, 0, type); }

void tracking(WIDGET_REC *w) {
  if (args().flags & WIDGET_CF_TRACKING_EVENTS)
    w->state |= WSTATE_TRACKING;
  else
    w->state &= ~WSTATE_TRACKING;
}

// xflags is assigned, not merged, so this has to run before insensitive(), which adds
// WA_INSENSITIVE to it. The creators of tabs, trees and ActiveX widgets do not call it and copy
// only the offsets and sizes they use.
void common_fields(WIDGET_REC *w) {
  const WIDGET_CREATE_ARGS &a = args();
  w->xflags = a.flags;
  w->frame_style = a.frame_style;
  w->frame = a.frame;
  w->xoffset = a.x_offset;
  w->yoffset = a.y_offset;
  w->xsize = a.x_size;
  w->ysize = a.y_size;
}

// Records the state twice: kDisabled in the window style and WA_INSENSITIVE in xflags. It must
// follow both common_fields() and the plain assignment of win_style, since each of those would
// overwrite its half.
void insensitive(WIDGET_REC *w) {
  if (!(args().flags & WIDGET_CF_INSENSITIVE)) return;
  add_style(w, kDisabled);
  w->xflags |= WA_INSENSITIVE;
}

// Only a scalar string is taken as a font name; an array or another type is ignored without a
// message. Just the name is kept here, and no font is made.
void font(WIDGET_REC *w) {
  JIX_VPTR f = args().font;
  if (f && f->type == JIX_TYP_STRING && !(f->flags & JIX_VAR_ARRAY)) store(w->native.head.font_name, f->value.str);
}

// The value variable, a copy of VALUE allocated with the type's purpose.
void value(WIDGET_REC *w, const char *purpose) {
  JIX_VPTR given = args().value;
  if (!given) return;
  // The purpose must be the string JIX_WinValuePurpose returns for the widget's type, because
  // JIX_WinCreateFreeNative passes that one when it frees this block.
  auto *v = static_cast<JIX_VPTR>(JIX_MemAllocMSG_LONGJMP(sizeof(JIX_VARIABLE), purpose));
  *v = JIX_VARIABLE{};
  // The variable is cleared and attached to the record before the copy, so the record's pointer is
  // either null or a valid variable at every step.
  w->native.head.value_var = v;
  JIX_WinCopyValue(given, v);
}

void tooltip(WIDGET_REC *w) { store(w->tooltip, args().tooltip); }

bool framed(const WIDGET_REC *w) { return w->frame_style == 1; }

void ignored_accels(WIDGET_REC *w) { JIX_WidgetSetIgnoredAccels(w, args().ignore_accelerators); }

}  // namespace
}  // namespace jix

using namespace jix;
using namespace jix::wstyle;

// Besides naming the allocation, the result tells JIX_WinCreateFreeNative whether the type has a
// value variable at all: null means head.value_var is not looked at. A type that starts to use
// value() needs a case here, with the same string.
const char *JIX_WinValuePurpose(int type) {
  switch (type) {
    case WIDGET_T_BUTTON: return "button value";
    case WIDGET_T_TEXT: return "text value";
    case WIDGET_T_LABEL: return "label value";
    case WIDGET_T_LIST: return "list value";
    case WIDGET_T_DROPLIST: return "droplist value";
    case WIDGET_T_COMBOBOX: return "combobox value";
    default: return nullptr;
  }
}

// Copies from a shallow view whose temporary flag is cleared, so that JIX_VarCopy treats the
// source as an ordinary variable and leaves its data with the owner. The flags of src itself do
// not change.
void JIX_WinCopyValue(JIX_VPTR src, JIX_VPTR dst) {
  JIX_VARIABLE view = *src;
  view.flags &= static_cast<UCHAR>(~JIX_VAR_TEMP);
  JIX_VarCopy(&view, dst);
}

// The steps shared by simple widgets, in their required order: common_fields() assigns xflags,
// then insensitive() adds to it. No style is set beyond a possible kDisabled.
WIDGET_REC *JIX_WinCreateRecord(WIDGET_REC *parent, int type) {
  WIDGET_REC *w = record(parent, type);
  tracking(w);
  common_fields(w);
  insensitive(w);
  return w;
}

// The record stays bare: no sizes, tracking or style are taken from the arguments. Its
// WOPT_CONTEXT_MENU bit is what later makes JIX_WSI_CreateButton treat buttons under it as menu
// entries. The parent is marked too, so that it can be seen to own a context menu without a walk
// through its children.
WIDGET_REC *CreateContextMenuBase(WIDGET_REC *parent) {
  WIDGET_REC *w = record(parent, WIDGET_T_BASE);
  parent->options |= WOPT_HAS_CONTEXT_MENU;
  w->options |= WOPT_CONTEXT_MENU | WOPT_CONTEXT_MENU_MARK;
  return w;
}

// Looks at direct children only, which is where JIX_WSI_CreateBase puts a menu bar.
int HasMenuChild(WIDGET_REC *base) {
  for (WIDGET_REC *c = base->child; c; c = c->sibling)
    if (c->options & WOPT_MENUBAR) return 1;
  return 0;
}

WIDGET_REC *JIX_WSI_CreateBase(WIDGET_REC *parent) {
  // Not const, unlike in most creators: the id of a menu bar made below is handed back to the
  // caller through a.u.base.mbar.
  WIDGET_CREATE_ARGS &a = widget_create_args();
  const auto &b = a.u.base;
  // A context-menu base leaves here, before any option, size or style of an ordinary base is
  // applied.
  if (b.context_menu) return CreateContextMenuBase(parent);
  WIDGET_REC *w = record(parent, WIDGET_T_BASE);
  if (b.kind & 0xC) w->options |= WOPT_EXCLUSIVE_BASE;
  if (b.kind & 0x10) w->options |= WOPT_TOOLBAR;
  if (a.flags & WIDGET_CF_TLB_SIZE_EVENTS) w->options |= WOPT_TLB_SIZE_EVENTS;
  if (b.tlb_move_events) w->options |= WOPT_TLB_MOVE_EVENTS;
  if (b.tlb_iconify_events) w->options |= WOPT_TLB_ICONIFY_EVENTS;
  if (b.tlb_resize_nodraw) w->options |= WOPT_TLB_RESIZE_NODRAW;
  tracking(w);
  common_fields(w);
  w->scroll = a.scroll;
  w->x_scroll_size = a.x_scroll_size;
  w->y_scroll_size = a.y_scroll_size;
  auto &n = w->native.base;
  n.offset_given = a.offset_flags;
  // One bit for each nonzero size. With an xsize of 300, no ysize and an x_scroll_size of 200 the
  // field becomes 0x4 | 0x10 = 0x14. The bits from 0x40 up in the same field are the kSize flags
  // of w_size.hpp, so a new bit must not overlap them.
  if (w->xsize) n.size_given |= 0x4;
  if (w->ysize) n.size_given |= 0x8;
  if (w->x_scroll_size) n.size_given |= 0x10;
  if (w->y_scroll_size) n.size_given |= 0x20;
  store(w->title, a.title);
  n.base_kind = b.kind;
  n.line_count = b.count;
  n.xpad = b.xpad;
  n.ypad = b.ypad;
  n.space = b.space;
  n.show_allowed = 1;
  n.group_leader = b.group_leader;
  n.updates_enabled = 1;
  w->area.base.plain = b.plain;
  JIX_WSI_SetKbrdFocusEvents(w, a.flags & WIDGET_CF_KBRD_FOCUS_EVENTS);

  // The window style: the first kind that applies.
  w->win_style = static_cast<int32_t>(kVisible | kClipSiblings | kClipChildren);
  // Kept apart from the chain below because it is used again for the frame attributes. A kind of
  // 0xC0 is styled as modal and gets no WOPT_FLOATING, yet floating is still true and selects
  // kDlgFrame further down.
  const bool floating = b.kind & 0x40;
  if (b.kind & 0x80) {
    add_style(w, kPopup | kCaption | kSysMenu);
    w->options |= WOPT_MODAL;
    n.frame_attr |= 0x4;
  } else if (floating) {
    add_style(w, kPopup | kCaption | kSysMenu | kThickFrame | kMinimizeBox | kMaximizeBox);
    w->options |= WOPT_FLOATING;
  } else if (w->frame_style == 2) {
    add_style(w, kCaption | kSysMenu | kThickFrame | kMinimizeBox | kMaximizeBox);
  } else {
    add_style(w, kChild | (framed(w) ? kBorder : 0));
  }
  const int attr = b.tlb_frame_attr;
  // Takes away what lets the user resize the window and sets the same frame_attr bit as a modal
  // base. This must come after the kind has been chosen, as it removes styles that the choice
  // added.
  if (attr & 1) {
    clear_style(w, kThickFrame | kMinimizeBox | kMaximizeBox);
    n.frame_attr |= 0x4;
    add_style(w, floating ? kDlgFrame : kBorder);
  }
  if (attr & 2) clear_style(w, kSysMenu);
  if (attr & 4) {
    add_style(w, (attr & 1) ? kDlgFrame : kThickFrame);
    clear_style(w, kBorder | kDlgFrame | kSysMenu);
    add_style(w, kPopup);
  }
  // Two attribute bits move to new positions in frame_attr: 8 becomes 0x1 and 16 becomes 0x2, so
  // an attribute of 24 adds 0x3. Bit 0x4 may already be set above, hence the OR.
  if (attr & 8) n.frame_attr |= 0x1;
  if (attr & 16) n.frame_attr |= 0x2;
  // Any nonzero scroll value gives both bars; the x and y scroll sizes have no say here.
  if (w->scroll) add_style(w, kVScroll | kHScroll);
  insensitive(w);

  // The menu bar is a child base of its own. WOPT_MENUBAR is what HasMenuChild looks for, and
  // WSTATE_MENU is passed on to the buttons created under it. A nonzero mbar argument is only a
  // request; it is then replaced with the id of the new bar.
  if (b.mbar) {
    WIDGET_REC *bar = record(w, WIDGET_T_BASE);
    bar->options |= WOPT_MENUBAR;
    bar->state |= WSTATE_MENU | WSTATE_MAPPED;
    bar->native.base.base_kind = 0x1;
    bar->native.base.line_count = 1;
    bar->native.base.xpad = bar->native.base.ypad = bar->native.base.space = -1;
    a.u.base.mbar = bar->id;
  }
  // An icon of its own wins over the group leader's. The leader's list is copied, not shared,
  // because JIX_WinCreateFreeNative frees the list of each base separately. A leader id that is
  // not found leaves the icons as they were.
  if (b.icon) {
    n.icons = JIX_WinLoadIcons(b.icon, b.icon_mask);
  } else if (b.group_leader) {
    if (WIDGET_REC *leader = JIX_WidgetHashFind(nullptr, b.group_leader))
      n.icons = JIX_WinCopyIconList(static_cast<JIX_WIN_ICON_LIST *>(leader->top->native.base.icons));
  }
  return w;
}

WIDGET_REC *JIX_WSI_CreateButton(WIDGET_REC *parent) {
  const WIDGET_CREATE_ARGS &a = args();
  const auto &b = a.u.button;
  // The refusals first: a refused button leaves no entry in its menu.
  if (a.tooltip.slen > 0 && parent->type != WIDGET_T_BASE) JIX_Message(JIX_M_WIDGET_TOOLTIP_NOMENU, MSG_LONGJMP);
  // The parsed accelerator waits in locals, since parsing comes before the record exists. It is
  // stored in the button at the very end.
  unsigned modifiers = 0;
  char key = 0;
  if (b.accelerator.slen > 0) {
    // The button would lie in a context menu when its parent does.
    if (JIX_WidgetIsInMenu(parent)) JIX_Message(JIX_M_WIDGET_NOCONTEXTACCEL, MSG_LONGJMP);
    if (b.menu) JIX_Message(JIX_M_WIDGET_NOMENUACCEL, MSG_LONGJMP);
    JIX_WidgetParseAccelerator(string_text(b.accelerator).c_str(), &modifiers, &key, 1);
  }

  WIDGET_REC *w = record(parent, WIDGET_T_BUTTON);
  if (a.flags & WIDGET_CF_NO_RELEASE) w->options |= WOPT_NO_RELEASE;
  if (a.flags & WIDGET_CF_BUTTON_EVENTS) w->options |= WOPT_PUSHBUTTON_EVENTS;
  if (a.flags & WIDGET_CF_FLAT) w->options |= WOPT_FLAT;
  // Menu state spreads downwards: a button under a menu bar, a menu button or a context-menu base
  // becomes a menu button itself. Kind 2 starts a menu under an ordinary parent.
  if ((parent->state & WSTATE_MENU) || (parent->options & WOPT_CONTEXT_MENU) || b.kind == 2) w->state |= WSTATE_MENU;
  tracking(w);
  common_fields(w);
  value(w, "button value");
  font(w);
  auto &n = w->native.button;
  n.value_kind = b.value_kind;
  n.button_kind = b.kind;
  n.menu = b.menu;
  n.bitmap_width = b.bitmap_width;
  n.bitmap_height = b.bitmap_height;
  n.checked_menu = b.checked_menu;
  // Styles are collected from zero. A plain menu entry can end with no style bits at all, because
  // it takes neither branch that adds kChild and kVisible.
  w->win_style = 0;
  if (b.mask) w->options |= WOPT_MASK;
  // MakeButtonBitmaps receives only the record, so the value, the given bitmap sizes and WOPT_MASK
  // must be in place before this call.
  if (n.value_kind == 2) {
    add_style(w, kBsOwnerDraw);
    w->options |= WOPT_BITMAP;
    MakeButtonBitmaps(w);
  }
  const bool menu = w->state & WSTATE_MENU;
  if (menu && n.value_kind != 2 && b.image) SetButtonBitmap(w, b.image);
  if (menu) {
    // An entry belongs to a menu: its parent is another button, a menu bar or a context-menu base.
    // A menu button elsewhere, such as one of kind 2 in an ordinary base, is a visible child
    // window and gets window styles.
    const bool entry = parent->type == WIDGET_T_BUTTON ||
                       (parent->type == WIDGET_T_BASE && (parent->options & (WOPT_MENUBAR | WOPT_CONTEXT_MENU)));
    if (!entry) add_style(w, kChild | kVisible | kClipSiblings | (framed(w) ? kBorder : 0));
  } else {
    add_style(w, kChild | kVisible | kClipSiblings);
    if (w->options & WOPT_FLAT) add_style(w, kBsFlat);
    if (framed(w)) add_style(w, kBorder);
    // The parent's kind decides the look of a toggle: with bit 0x4 it is a radio button, otherwise
    // a check box. A bitmap button (value kind 2) gets neither, as it is owner-drawn.
    if (n.value_kind != 2 && n.button_kind == 1)
      add_style(w, parent->type == WIDGET_T_BASE && (parent->native.base.base_kind & 0x4) ? kBsRadio : kBsCheckbox);
    clear_style(w, kBsCenter);
    // An alignment other than 1 to 3 adds no bit, though n.alignment still keeps the number given.
    // Menu buttons do not come here, so theirs is not recorded.
    switch (a.alignment) {
      case 1: add_style(w, kBsLeft); break;
      case 2: add_style(w, kBsCenter); break;
      case 3: add_style(w, kBsRight); break;
      default: break;
    }
    n.alignment = a.alignment;
  }
  insensitive(w);
  tooltip(w);
  n.accel_modifiers = static_cast<uint16_t>(modifiers);
  n.accel_key = static_cast<UCHAR>(key);
  return w;
}

WIDGET_REC *JIX_WSI_CreateSlider(WIDGET_REC *parent) {
  WIDGET_CREATE_ARGS &a = widget_create_args();
  WIDGET_REC *w = record(parent, WIDGET_T_SLIDER);
  common_fields(w);
  if (a.u.slider.drag) w->options |= WOPT_SLIDER_DRAG;
  store(w->title, a.title);
  tracking(w);
  font(w);
  auto &n = w->native.slider;
  n.value = a.u.slider.value;
  n.vertical = a.u.slider.vertical;
  n.bar_end = a.u.slider.maximum;
  n.bar_start = a.u.slider.minimum;
  // The step is at least 1: 0 and -5 both become 1, while 10 stays 10. The corrected value also
  // goes back into the shared arguments, where the caller can see it.
  if (a.scroll <= 0) a.scroll = 1;
  n.line_step = a.scroll;
  w->win_style = static_cast<int32_t>(kChild | kVisible | kClipSiblings | kClipChildren | (n.vertical ? 0x7 : 0x6));
  insensitive(w);
  return w;
}

WIDGET_REC *JIX_WSI_CreateText(WIDGET_REC *parent) {
  const WIDGET_CREATE_ARGS &a = args();
  WIDGET_REC *w = record(parent, WIDGET_T_TEXT);
  tracking(w);
  common_fields(w);
  auto &n = w->native.text;
  if (JIX_VPTR v = a.value) {
    // Text with no_newline, and any value that is not a string, is copied as given. Other strings
    // are rebuilt with their line ends as separate elements.
    if (a.u.text.no_newline || v->type != JIX_TYP_STRING) {
      value(w, "text value");
    } else {
      // The lines with a "\r\n" element after each.
      const JIX_MEMINT count = (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_elts : 1;
      const JIX_STRING *lines = (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_STRING *>(v->value.arr->data)
                                                           : &v->value.str;
      JIX_VPTR lines_var = nullptr;
      auto *out = reinterpret_cast<JIX_STRING *>(
          JIX_MakeTempVector(JIX_TYP_STRING, 2 * count, JIX_ARR_FILL_NONE, &lines_var));
      // Line i goes to element 2i and its line end to 2i + 1. The array ["ab", "c"] becomes "ab",
      // "\r\n", "c", "\r\n", four elements; a scalar string counts as one line and gives two.
      for (JIX_MEMINT i = 0; i < count; ++i) {
        if (lines[i].slen > 0) JIX_StrStore(&out[2 * i], string_text(lines[i]).c_str());
        JIX_StrStore(&out[2 * i + 1], "\r\n");
      }
      // Allocated under "text value", as value() would do, so that the common release code can
      // free either form. The temporary vector is deleted only after its contents have been
      // copied.
      auto *held = static_cast<JIX_VPTR>(JIX_MemAllocMSG_LONGJMP(sizeof(JIX_VARIABLE), "text value"));
      *held = JIX_VARIABLE{};
      n.value_var = held;
      JIX_VarCopy_strip(lines_var, held, 1);
      JIX_Deltmp(lines_var);
    }
  }
  if (a.editable) w->options |= WOPT_EDITABLE;
  if (a.all_events) w->options |= WOPT_ALL_EVENTS;
  JIX_WSI_SetKbrdFocusEvents(w, a.flags & WIDGET_CF_KBRD_FOCUS_EVENTS);
  n.scroll_setting = a.scroll;
  n.append_setting = 0;
  n.no_newline = a.u.text.no_newline;
  font(w);
  const bool wrap = a.flags & WIDGET_CF_WRAP;
  w->win_style = static_cast<int32_t>(kChild | kVisible | kClipSiblings | kEsNoHideSel);
  // One line without scroll bars makes a single-line control. A ysize of 5, or a ysize of 1 with
  // scroll set, makes a multi-line one.
  if (w->ysize > 1 || a.scroll) add_style(w, kEsMultiline | kEsAutoVScroll);
  // A multi-line edit control wraps its lines only when it has neither automatic horizontal
  // scrolling nor a horizontal bar, so wrapping leaves out both this style and kHScroll below.
  if (!wrap) add_style(w, kEsAutoHScroll);
  if (a.scroll) add_style(w, kVScroll | (wrap ? 0 : kHScroll));
  insensitive(w);
  ignored_accels(w);
  return w;
}

WIDGET_REC *JIX_WSI_CreateDraw(WIDGET_REC *parent) {
  const WIDGET_CREATE_ARGS &a = args();
  const auto &d = a.u.draw;
  WIDGET_REC *w = record(parent, WIDGET_T_DRAW);
  const uint32_t f = a.flags;
  if (f & WIDGET_CF_MOTION_EVENTS) w->options |= WOPT_MOTION_EVENTS;
  if (f & WIDGET_CF_BUTTON_EVENTS) w->options |= WOPT_BUTTON_EVENTS;
  if (f & WIDGET_CF_WHEEL_EVENTS) w->options |= WOPT_WHEEL_EVENTS;
  // Application scrolling implies viewport events. It implies expose events too, except with
  // direct graphics, where they must be asked for.
  if ((f & WIDGET_CF_VIEWPORT_EVENTS) || d.app_scroll) w->options |= WOPT_VIEWPORT_EVENTS;
  if ((f & WIDGET_CF_EXPOSE_EVENTS) || (d.app_scroll && !d.direct_graphics)) w->options |= WOPT_EXPOSE_EVENTS;
  if (f & WIDGET_CF_KEYBOARD_EVENTS_1) w->options |= WOPT_KEYBOARD_EVENTS;
  if (f & WIDGET_CF_KEYBOARD_EVENTS_2) w->options |= WOPT_KEYBOARD_EVENTS_2;
  tracking(w);
  w->xflags = f;
  w->frame_style = a.frame_style;
  w->frame = a.frame;
  w->scroll = a.scroll;
  w->xoffset = a.x_offset;
  w->yoffset = a.y_offset;
  // A drawing area is never without a size: zero or a negative number becomes 100. This comes
  // before the viewport defaults below, which may copy these sizes.
  w->xsize = a.x_size > 0 ? a.x_size : 100;
  w->ysize = a.y_size > 0 ? a.y_size : 100;
  w->x_scroll_size = a.x_scroll_size;
  w->y_scroll_size = a.y_scroll_size;
  w->scr_xsize = a.scr_x_size;
  w->scr_ysize = a.scr_y_size;
  auto &n = w->native.draw;
  n.app_scroll = d.app_scroll;
  // With scroll bars, a viewport size not given is 100, whatever the size of the drawing area. For
  // an xsize of 400, scroll set gives a viewport of 100 and no scroll gives 400 through the next
  // step. When only a screen size is given and there are no bars, the scroll size stays 0.
  if (w->scroll) {
    if (!w->x_scroll_size) w->x_scroll_size = 100;
    if (!w->y_scroll_size) w->y_scroll_size = 100;
  }
  if (w->x_scroll_size <= 0 && w->scr_xsize <= 0) w->x_scroll_size = w->xsize;
  if (w->y_scroll_size <= 0 && w->scr_ysize <= 0) w->y_scroll_size = w->ysize;
  n.color_model = d.color_model;
  n.renderer = d.renderer;
  n.colors_given = d.colors_given;
  n.colors = d.colors;
  n.direct_graphics = d.direct_graphics;
  if (d.direct_graphics) w->options |= WOPT_DIRECT_GRAPHICS;
  // Direct graphics keeps the retain value as given. Otherwise it is reduced to three values: 2
  // stays 2, a negative number becomes -1, and the rest, 1 included, become 0. Application
  // scrolling then forces 0 in both cases, so its test has to come last.
  if (d.direct_graphics)
    n.retain = d.retain;
  else
    n.retain = d.retain == 2 ? 2 : d.retain < 0 ? -1 : 0;
  if (d.app_scroll) n.retain = 0;
  if (!d.direct_graphics) store(n.classname, d.classname);
  w->win_style = static_cast<int32_t>(kChild | kVisible | kClipSiblings | kClipChildren | (framed(w) ? kBorder : 0));
  insensitive(w);
  tooltip(w);
  ignored_accels(w);
  return w;
}

WIDGET_REC *JIX_WSI_CreateLabel(WIDGET_REC *parent) {
  const WIDGET_CREATE_ARGS &a = args();
  WIDGET_REC *w = record(parent, WIDGET_T_LABEL);
  tracking(w);
  common_fields(w);
  // Labels keep their alignment in the list part of the native record; code that reads it must use
  // the same part.
  w->native.list.alignment = a.alignment;
  value(w, "label value");
  font(w);
  // kSsNoPrefix makes an "&" in the label show as itself instead of underlining the next
  // character.
  w->win_style = static_cast<int32_t>(kChild | kVisible | kClipSiblings | kSsNoPrefix |
                                      ((a.flags & WIDGET_CF_SUNKEN_FRAME) ? kSsSunken : 0));
  insensitive(w);
  // Alignment 2 centers and 3 aligns right; any other value gives left-aligned text that is not
  // wrapped.
  add_style(w, a.alignment == 2 ? kSsCenter : a.alignment == 3 ? kSsRight : kSsLeftNoWordWrap);
  if (framed(w)) add_style(w, kBorder);
  return w;
}

WIDGET_REC *JIX_WSI_CreateList(WIDGET_REC *parent) {
  WIDGET_REC *w = record(parent, WIDGET_T_LIST);
  tracking(w);
  common_fields(w);
  value(w, "list value");
  font(w);
  w->win_style = static_cast<int32_t>(kChild | kVisible | kClipSiblings | kBorder | kVScroll | kHScroll | 0x101);
  insensitive(w);
  if (args().u.list.multiple) add_style(w, kLbsExtendedSel);
  return w;
}

WIDGET_REC *JIX_WSI_CreateDroplist(WIDGET_REC *parent) {
  WIDGET_REC *w = record(parent, WIDGET_T_DROPLIST);
  tracking(w);
  common_fields(w);
  store(w->title, args().title);
  value(w, "droplist value");
  font(w);
  // No style is assigned here, so kDisabled is the one bit this creator can add.
  insensitive(w);
  return w;
}

WIDGET_REC *JIX_WSI_CreateCombobox(WIDGET_REC *parent) {
  const WIDGET_CREATE_ARGS &a = args();
  WIDGET_REC *w = record(parent, WIDGET_T_COMBOBOX);
  tracking(w);
  common_fields(w);
  if (a.editable) w->options |= WOPT_EDITABLE;
  value(w, "combobox value");
  // JIX_WSI_SetListEvents acts on comboboxes only, which holds because the record already has its
  // type.
  JIX_WSI_SetListEvents(w, a.u.combobox.list_events != 0);
  font(w);
  insensitive(w);
  ignored_accels(w);
  return w;
}

WIDGET_REC *JIX_WSI_CreateTab(WIDGET_REC *parent) {
  const WIDGET_CREATE_ARGS &a = args();
  WIDGET_REC *w = record(parent, WIDGET_T_TAB);
  auto &n = w->native.tab;
  n.location = a.u.tab.location;
  n.multiline = a.u.tab.multiline;
  n.current_tab = 0;
  w->xoffset = a.x_offset;
  w->yoffset = a.y_offset;
  w->xsize = a.x_size;
  w->ysize = a.y_size;
  font(w);
  // Only the insensitive bit reaches xflags, and no window style is set, so kDisabled is not
  // recorded for a tab.
  if (a.flags & WIDGET_CF_INSENSITIVE) w->xflags |= WA_INSENSITIVE;
  tracking(w);
  return w;
}

WIDGET_REC *JIX_WSI_CreateTree(WIDGET_REC *parent) {
  const WIDGET_CREATE_ARGS &a = args();
  const auto &t = a.u.tree;
  const bool node = parent->type == WIDGET_T_TREE;
  // Refused before the record exists. A root is not checked, because its value is not used.
  if (node && a.value && a.value->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(a.value, MSG_LONGJMP);
  WIDGET_REC *w = record(parent, WIDGET_T_TREE);
  auto &n = w->native.tree;
  if (!node) {
    w->xoffset = a.x_offset;
    w->yoffset = a.y_offset;
    w->xsize = a.x_size;
    w->ysize = a.y_size;
    font(w);
    tracking(w);
    n.selection_mode = t.multiple ? 4 : 0;
    if (!t.no_bitmaps) n.gallery = JIX_WinTreeNewImageGallery(w);
    w->area.tree.checkbox = t.checkbox_given ? t.checkbox : 0;
    // A root points to itself and a node copies its parent's pointer, so nodes at any depth reach
    // the root in one step. JIX_WinCreateFreeNative tells a root from a node by this same pointer.
    n.root = w;
  } else {
    n.node_flags = t.folder;
    // A node without a checkbox setting of its own inherits its parent's, which may itself be
    // inherited. The check state is applied only when the result is nonzero; otherwise it is set
    // to 0.
    w->area.tree.checkbox = t.checkbox_given ? t.checkbox : parent->area.tree.checkbox;
    JIX_WidgetTreeSetCheckState(w, w->area.tree.checkbox ? t.checked : 0);
    // A negative index leaves the node where the new record was placed among its siblings.
    if (t.index >= 0) JIX_WidgetTreeMoveNode(w, t.index);
    const JIX_VPTR v = a.value;
    // The node's text is the value, or the first element of an array. "Tree" is used only when no
    // value was given; an empty string leaves the text empty.
    const JIX_STRING *first = !v                           ? nullptr
                              : (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_STRING *>(v->value.arr->data)
                                                           : &v->value.str;
    if (first)
      store(n.node_text, *first);
    else
      JIX_StrStore(&n.node_text, "Tree");
    n.root = parent->native.tree.root;
    // Without a gallery in the root, made unless no_bitmaps was set, nodes get no image and a
    // given bitmap is ignored.
    if (n.root && n.root->native.tree.gallery) {
      if (t.bitmap) {
        if (t.mask) w->options |= WOPT_MASK;
        n.node_image = JIX_WinTreeAddBitmap(w, t.bitmap);
      } else {
        w->options |= WOPT_MASK;
        // The standard image follows the folder bits, with 0x2 tested first: a folder value of 0x3
        // gives 2, 0x1 gives 1 and 0 gives 0.
        n.node_image = JIX_WinPackImagePair(0, (t.folder & 0x2) ? 2 : (t.folder & 0x1) ? 1 : 0);
      }
    }
    tooltip(w);
  }
  insensitive(w);
  return w;
}

WIDGET_REC *JIX_WSI_CreateActiveX(WIDGET_REC *parent) {
  const WIDGET_CREATE_ARGS &a = args();
  WIDGET_REC *w = record(parent, WIDGET_T_ACTIVEX);
  auto &n = w->native.activex;
  // The numbering changes on the way in: an argument of 1 is stored as 2, and anything else as 1.
  n.id_kind = a.u.activex.id_kind == 1 ? 2 : 1;
  store(n.class_id, a.u.activex.class_id);
  w->xoffset = a.x_offset;
  w->yoffset = a.y_offset;
  w->xsize = a.x_size;
  w->ysize = a.y_size;
  return w;
}

void JIX_WSI_SetListEvents(WIDGET_REC *w, int on) {
  // Other types are left alone, and the getter answers 0 for them.
  if (w->type == WIDGET_T_COMBOBOX) w->native.list.list_events = on ? 1 : 0;
}

int JIX_WSI_GetListEvents(WIDGET_REC *w) { return w->type == WIDGET_T_COMBOBOX ? w->native.list.list_events : 0; }

void JIX_WinCreateFreeNative(WIDGET_REC *w) {
  // Clearing the descriptor after the delete keeps a second call from freeing the same text again.
  // The pointers and ids below are reset for the same reason.
  auto drop = [](JIX_STRING &s) {
    if (s.slen) JIX_StrDelete(&s, 1);
    s = JIX_STRING{};
  };
  if (const char *purpose = JIX_WinValuePurpose(w->type)) {
    if (JIX_VPTR v = w->native.head.value_var) {
      JIX_Delvar(v);
      JIX_MemFree(v, purpose, MSG_RET);
      w->native.head.value_var = nullptr;
    }
  }
  drop(w->native.head.font_name);
  // The local handle takes ownership of the font and releases it at the end of this block. The
  // type test matters because w->font is to be treated as a JIX_WIN_FONT only for types that have
  // a widget font.
  if (w->font && JIX_WinHasWidgetFont(w->type)) {
    JIX_WIN_FONT_HANDLE released(reinterpret_cast<JIX_WIN_FONT *>(w->font));
    w->font = 0;
  }
  JIX_WinItemStateFree(w);
  switch (w->type) {
    case WIDGET_T_BASE: JIX_WinFreeIconList(w); break;
    case WIDGET_T_BUTTON: {
      auto &n = w->native.button;
      for (WIDGET_BITMAP **b : {&n.bitmap, &n.bitmap_greyed, &n.menu_image}) {
        JIX_WinBitmapFree(*b);
        *b = nullptr;
      }
      break;
    }
    case WIDGET_T_DRAW: drop(w->native.draw.classname); break;
    case WIDGET_T_TREE:
      drop(w->native.tree.node_text);
      // The root owns the image gallery and frees it whole; a node gives back only its own bitmap.
      if (w->native.tree.root == w)
        JIX_WinTreeFreeImageGallery(w);
      else
        JIX_WinTreeReleaseBitmap(w);
      break;
    case WIDGET_T_ACTIVEX:
      // A nonzero id means an object was created for the widget. It is destroyed before the id is
      // cleared, as the id is the only link to it used here.
      if (w->native.activex.object_id) JIX_MSComActiveXDestroy(w->native.activex.object_id, 1);
      w->native.activex.object_id = 0;
      drop(w->native.activex.class_id);
      break;
    default: break;
  }
}
