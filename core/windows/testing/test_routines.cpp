// WIN_TEST_EVENT, the test procedure of the headless window system (HELP,
// /ENABLE_TEST_SYSRTNS registers it): queues a message for a graphics window
// as if the user had acted on it.
//
//   WIN_TEST_EVENT, kind, index, x, y [, detail [, state [, delay]]]
//
// kind: "PRESS", "RELEASE", "DBLCLICK", "MOTION", "WHEEL", "KEYDOWN",
// "KEYUP", "CHAR", "IME", "FOCUSIN", "FOCUSOUT", "CLOSE" or "RESIZE" (any
// case); index: the WIN window's number (its window data word 0); x, y: the
// position in window coordinates, y down (RESIZE: the new client size);
// detail: the button (1 left, 2 middle, 4 right), the virtual key, the
// character code, the wheel amount, or for IME the text; state: the buttons
// and keys held (winsys kState* bits: 1 left, 2 right, 4 Shift, 8 Control,
// 16 middle, 32 Alt); delay: milliseconds before the message arrives. The
// pointer moves to the position of mouse messages.
//
// The widget test routines address widgets by ID:
//
//   WIDGET_TEST_INJECT, id, kind [, a [, b [, c]]]
//
// kind (any case): "REALIZE" realizes the widget's tree (slot 2);
// "MANAGE" sets (a omitted or nonzero) or clears the managed mark of its
// top-level base; "DESTROY" destroys it (slot 3); "CLOSE" asks its
// top-level window to close, a milliseconds later when given (headless
// window system); "EVENT" queues an event of kind a (0-9, 0x100 added for
// the global queue) holding the structure b (at most 48 bytes; ID, TOP and
// HANDLER are filled when it is taken), or for kind 1 the user value b;
// "INTERRUPT" requests an interrupt a seconds later, as the interrupt key
// would, and "SELECT" marks a tree node selected (a nonzero) or not.
//
//   WIDGET_TEST_NATIVE(id)
//
// gives {STATE, OPTIONS, XFLAGS (the record's words), X, Y, WIDTH, HEIGHT
// (its layout), XSIZE, YSIZE, SCR_XSIZE, SCR_YSIZE, XOFFSET, YOFFSET,
// FRAME_STYLE, WINDOW (its native window, 0 when not realized), CLASS,
// VISIBLE, WIN_X, WIN_Y, WIN_WIDTH, WIN_HEIGHT (the headless window's
// facts), CHILD_WINDOWS (its windows' direct children), FONT (the font the
// window was given: "face*height", then "*BOLD" for a weight of 700 or more
// and "*ITALIC"; '' for none of its own), BORDER, SUNKEN (the border drawn
// inside its edge: pixels, and 1 for a sunken panel), MENU_HEIGHT (the
// height of its menu bar)}.
//
//   WIDGET_TEST_DIALOG, kind [, a [, b]]
//
// kind (any case): "ANSWER" queues the button a for the next message box;
// "FILES" queues the choice of the paths a (with the filter index b when
// given) for the next file dialog; "PRINTER" the confirmation of the next
// printer set-up dialog with the destination a and b copies (each when
// given); "COPIES" the texts a typed in turn into the next "New Print Job"
// dialog's copies field, each confirmed with OK; "CANCEL" queues the
// cancellation of the next dialog;
// "LAST" stores in a what the last dialog showed, one "name=value" string
// a line (text lines joined with "|"), and "COUNT" the number of dialogs
// shown so far.
#include "windows/testing/test_routines.hpp"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "host/timers.hpp"
#include "jix_export.h"
#include "widgets/widgets.hpp"
#include "windows/headless/headless.hpp"
#include "windows/tree/wid_w_cb_tree.hpp"

namespace jix {

void pro_win_test_event(int argc, JIX_VPTR argv[], char *) {
  using winsys::MsgKind;
  const winsys::System system = winsys::active_system();
  if (system != winsys::System::kHeadless && system != winsys::System::kHeadless8)
    JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "WIN_TEST_EVENT needs the headless window system");
  const std::string kind = JIX_VarGetString(argv[0]);
  struct Name {
    const char *name;
    MsgKind kind;
  };
  static const Name names[] = {
      {"PRESS", MsgKind::kButtonDown}, {"RELEASE", MsgKind::kButtonUp},  {"DBLCLICK", MsgKind::kDoubleClick},
      {"MOTION", MsgKind::kMouseMove}, {"WHEEL", MsgKind::kWheel},       {"KEYDOWN", MsgKind::kKeyDown},
      {"KEYUP", MsgKind::kKeyUp},      {"CHAR", MsgKind::kChar},         {"IME", MsgKind::kImeCommit},
      {"FOCUSIN", MsgKind::kFocusIn},  {"FOCUSOUT", MsgKind::kFocusOut}, {"CLOSE", MsgKind::kClose},
      {"RESIZE", MsgKind::kSize}};
  const Name *found = nullptr;
  for (const Name &n : names)
    if (strcasecmp(n.name, kind.c_str()) == 0) found = &n;
  if (!found) JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, ("WIN_TEST_EVENT: unknown kind " + kind).c_str());
  const JIX_LONG index = JIX_LongScalar(argv[1]);
  const winsys::WindowId window = winsys::headless::find_by_word("JIXL1GraphicWindow", index);
  if (window == winsys::kNoWindow)
    JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, ("WIN_TEST_EVENT: no window " + std::to_string(index)).c_str());
  const int x = static_cast<int>(JIX_LongScalar(argv[2]));
  const int y = static_cast<int>(JIX_LongScalar(argv[3]));
  if (found->kind == MsgKind::kSize) {
    winsys::headless::user_resize(window, x, y);
    return;
  }
  winsys::Message m;
  m.kind = found->kind;
  m.x = x;
  m.y = y;
  if (argc > 5) m.key_state = static_cast<unsigned>(JIX_LongScalar(argv[5]));
  if (argc > 4) {
    switch (found->kind) {
      case MsgKind::kButtonDown:
      case MsgKind::kButtonUp:
      case MsgKind::kDoubleClick: m.button = static_cast<int>(JIX_LongScalar(argv[4])); break;
      case MsgKind::kWheel: m.wheel = static_cast<int>(JIX_LongScalar(argv[4])); break;
      case MsgKind::kKeyDown:
      case MsgKind::kKeyUp: m.vkey = static_cast<int>(JIX_LongScalar(argv[4])); break;
      case MsgKind::kChar: m.ch = static_cast<std::uint32_t>(JIX_LongScalar(argv[4])); break;
      case MsgKind::kImeCommit: {
        const std::string text = JIX_VarGetString(argv[4]);
        m.text16.assign(text.begin(), text.end());
        break;
      }
      default: break;
    }
  }
  if (found->kind == MsgKind::kKeyDown || found->kind == MsgKind::kKeyUp) {
    m.key_data = found->kind == MsgKind::kKeyUp ? (1u | 1u << 30 | 1u << 31) : 1u;
    if (m.vkey >= '0' && m.vkey <= 'Z' && !(m.key_state & winsys::kStateControl)) {
      const char c = static_cast<char>((m.key_state & winsys::kStateShift) || m.vkey <= '9' ? m.vkey : m.vkey + 32);
      m.text.assign(1, c);
    }
  }
  const int delay = argc > 6 ? static_cast<int>(JIX_LongScalar(argv[6])) : 0;
  winsys::headless::post(window, m, delay);
}

}  // namespace jix

namespace jix {
namespace {

bool headless_running() {
  const winsys::System system = winsys::active_system();
  return system == winsys::System::kHeadless || system == winsys::System::kHeadless8;
}

WIDGET_REC *widget_of(JIX_VPTR v) {
  const auto id = static_cast<JIX_ULONG>(JIX_LongScalar(v));
  WIDGET_REC *w = nullptr;
  JIX_WidgetLookupIds(&id, &w, 1, JIX_M_WIDGET_BADID, nullptr);
  return w;
}

void queue_event(WIDGET_REC *w, int kind, JIX_VPTR value) {
  if ((kind & 0xFF) == WIDGET_EV_USER) {
    JIX_WidgetPostUserEvent(w, value, 0);
    return;
  }
  if (value->type != JIX_TYP_STRUCT) JIX_MessageVE_STRUC_REQ(value, MSG_LONGJMP);
  JIX_STRUCT_DEF *sdef = value->value.s.sdef;
  if (sdef->length > WIDGET_EVENT_DATA_LENGTH)
    JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "WIDGET_TEST_INJECT: the event structure is too long");
  WIDGET_EVENT_NODE *node = (kind & WIDGET_EV_GLOBAL) ? JIX_WidgetEventPostGlobal(w) : JIX_WidgetEventPost(w);
  node->kind = kind & 0xFF;
  std::memcpy(node->data.bytes, value->value.s.arr->data, static_cast<size_t>(sdef->length));
  JIX_StructDupStrings(sdef, node->data.bytes, 1);
}

void interrupt_now(int, void *) { JIX_BailOut(1); }

}  // namespace

void pro_widget_test_inject(int argc, JIX_VPTR argv[], char *) {
  WIDGET_REC *w = widget_of(argv[0]);
  std::string kind = JIX_VarGetString(argv[1]);
  std::transform(kind.begin(), kind.end(), kind.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const auto arg = [&](int i) { return argc > i ? JIX_LongScalar(argv[i]) : 0; };
  JIX_WidgetInstallWSI();
  if (kind == "REALIZE") {
    wsi().Realize(w);
  } else if (kind == "MANAGE") {
    if (argc < 3 || arg(2))
      w->top->state |= WSTATE_MANAGED;
    else
      w->top->state &= ~WSTATE_MANAGED;
  } else if (kind == "DESTROY") {
    wsi().Destroy(w);
  } else if (kind == "CLOSE") {
    if (!headless_running())
      JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "WIDGET_TEST_INJECT needs the headless window system");
    if (!w->top->top_window) JIX_Message(JIX_M_WIDGET_MUSTBEREAL, MSG_LONGJMP);
    winsys::Message m;
    m.kind = winsys::MsgKind::kClose;
    winsys::headless::post(w->top->top_window, m, static_cast<int>(arg(2)));
  } else if (kind == "EVENT") {
    if (argc < 4) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    queue_event(w, static_cast<int>(arg(2)), argv[3]);
  } else if (kind == "INTERRUPT") {
    JIX_AsyncTimerSet(argc > 2 ? JIX_DoubleScalar(argv[2]) : 0, interrupt_now, nullptr, MSG_LONGJMP);
  } else if (kind == "SELECT") {
    if (w->type != WIDGET_T_TREE) JIX_Message(JIX_M_WIDGET_INVALIDTYPFORKEYWORD, MSG_LONGJMP, "SELECT");
    if (argc < 3 || arg(2))
      JIX_WinTreeSelectNode(w->native.tree.root, w);
    else
      JIX_WinTreeDeselectNode(w);
  } else {
    JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, ("WIDGET_TEST_INJECT: unknown kind " + kind).c_str());
  }
}

JIX_VPTR fn_widget_test_native(int, JIX_VPTR argv[], char *) {
  WIDGET_REC *w = widget_of(argv[0]);
  winsys::headless::WindowFacts facts;
  const bool has_window = w->top_window && headless_running() &&
                          winsys::headless::window_facts(w->top_window, &facts);
  int children = 0;
  if (has_window)
    for (winsys::WindowId id : winsys::headless::windows()) {
      winsys::headless::WindowFacts f;
      if (winsys::headless::window_facts(id, &f) && f.parent == w->top_window) ++children;
    }
  struct Field {
    const char *name;
    int type;
  };
  static const Field kFields[] = {{"STATE", JIX_TYP_ULONG64},   {"OPTIONS", JIX_TYP_ULONG64},
                                  {"XFLAGS", JIX_TYP_ULONG},    {"X", JIX_TYP_LONG},
                                  {"Y", JIX_TYP_LONG},          {"WIDTH", JIX_TYP_LONG},
                                  {"HEIGHT", JIX_TYP_LONG},     {"XSIZE", JIX_TYP_LONG},
                                  {"YSIZE", JIX_TYP_LONG},      {"SCR_XSIZE", JIX_TYP_LONG},
                                  {"SCR_YSIZE", JIX_TYP_LONG},  {"XOFFSET", JIX_TYP_LONG},
                                  {"YOFFSET", JIX_TYP_LONG},    {"FRAME_STYLE", JIX_TYP_LONG},
                                  {"WINDOW", JIX_TYP_ULONG64},  {"CLASS", JIX_TYP_STRING},
                                  {"VISIBLE", JIX_TYP_LONG},    {"WIN_X", JIX_TYP_LONG},
                                  {"WIN_Y", JIX_TYP_LONG},      {"WIN_WIDTH", JIX_TYP_LONG},
                                  {"WIN_HEIGHT", JIX_TYP_LONG}, {"CHILD_WINDOWS", JIX_TYP_LONG},
                                  {"FONT", JIX_TYP_STRING},     {"BORDER", JIX_TYP_LONG},
                                  {"SUNKEN", JIX_TYP_LONG},     {"MENU_HEIGHT", JIX_TYP_LONG}};
  std::vector<JIX_STRUCT_TAG_DEF> tags;
  for (const Field &f : kFields)
    tags.push_back(
        {const_cast<char *>(f.name), nullptr, reinterpret_cast<void *>(static_cast<uintptr_t>(f.type)), 0});
  tags.push_back({nullptr, nullptr, nullptr, 0});
  JIX_STRUCT_DEF *sdef = JIX_MakeStruct(nullptr, tags.data());
  JIX_VPTR v = nullptr;
  UCHAR *data = reinterpret_cast<UCHAR *>(JIX_MakeTempStructVector(sdef, 1, &v, 1));
  JIX_StructDefRelease(sdef, MSG_SUPPRESS, nullptr);  // the value holds its own reference
  const auto put = [&](int i, auto value) { std::memcpy(data + sdef->tags[i].offset, &value, sizeof value); };
  put(0, static_cast<JIX_ULONG64>(w->state));
  put(1, static_cast<JIX_ULONG64>(w->options));
  put(2, static_cast<JIX_ULONG>(w->xflags));
  const JIX_LONG numbers[] = {w->x,         w->y,         w->width,   w->height,  w->xsize,      w->ysize,
                              w->scr_xsize, w->scr_ysize, w->xoffset, w->yoffset, w->frame_style};
  for (int i = 0; i < 11; ++i) put(3 + i, numbers[i]);
  put(14, static_cast<JIX_ULONG64>(w->top_window));
  JIX_STRING cls{};
  if (has_window) JIX_StrStore(&cls, winsys::window_class(w->top_window).c_str());
  put(15, cls);
  const JIX_LONG window_numbers[] = {
      has_window && facts.visible ? 1 : 0, facts.x, facts.y, facts.width, facts.height, children};
  for (int i = 0; i < 6; ++i) put(16 + i, window_numbers[i]);
  JIX_STRING font{};
  if (has_window && facts.has_font) {
    std::string name = facts.font.face + "*" + std::to_string(facts.font.height);
    if (facts.font.weight >= 700) name += "*BOLD";
    if (facts.font.italic) name += "*ITALIC";
    JIX_StrStore(&font, name.c_str());
  }
  put(22, font);
  const JIX_LONG border_numbers[] = {facts.border, facts.sunken_border ? 1 : 0, facts.menu_bar_height};
  for (int i = 0; i < 3; ++i) put(23 + i, border_numbers[i]);
  return v;
}


namespace {

std::string joined(const std::vector<std::string> &parts, const char *separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(separator);
    out.append(parts[i]);
  }
  return out;
}

// The elements of a string scalar or array.
std::vector<std::string> string_elements(JIX_VPTR v) {
  if (v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
  const JIX_MEMINT n = (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_elts : 1;
  const auto *s = (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_STRING *>(v->value.arr->data)
                                             : &v->value.str;
  std::vector<std::string> out;
  for (JIX_MEMINT i = 0; i < n; ++i)
    out.emplace_back(s[i].slen > 0 ? std::string(s[i].s, static_cast<size_t>(s[i].slen)) : std::string());
  return out;
}

std::vector<std::string> describe(const winsys::headless::DialogRecord &r) {
  std::vector<std::string> out;
  using winsys::headless::DialogType;
  if (r.type == DialogType::kPrinterSetup) {
    const winsys::PrintSettings &p = r.printer.settings;
    return {"printersetup",
            "title=" + r.printer.title,
            "printer=" + p.printer,
            "copies=" + std::to_string(p.copies),
            std::string("landscape=").append(p.landscape ? "1" : "0"),
            "color=" + std::to_string(p.color),
            "media=" + p.media,
            "file=" + p.output_file};
  }
  if (r.type == DialogType::kPrintJob)
    return {"printjob", "printer=" + r.job_printer, "warnings=" + joined(r.warnings, "|")};
  if (r.type == DialogType::kMessage) {
    const winsys::MessageDialog &m = r.message;
    static const char *const kKinds[] = {"warning", "error", "question", "information"};
    std::string text = m.text;
    std::replace(text.begin(), text.end(), '\n', '|');
    const auto button = [&](int i) {
      return i >= 0 && i < static_cast<int>(m.buttons.size()) ? m.buttons[static_cast<size_t>(i)] : std::string();
    };
    out = {"message",
           std::string("kind=").append(kKinds[static_cast<int>(m.kind)]),
           "title=" + m.title,
           "text=" + text,
           "buttons=" + joined(m.buttons, ","),
           "default=" + button(m.default_button),
           "escape=" + button(m.escape_button)};
    return out;
  }
  const winsys::FileDialog &f = r.file;
  static const char *const kModes[] = {"open", "save", "directory"};
  std::vector<std::string> filters;
  for (const winsys::FileFilter &x : f.filters) filters.push_back(x.name + ":" + x.pattern);
  out = {"file",
         std::string("mode=").append(kModes[static_cast<int>(f.mode)]),
         "title=" + f.title,
         "filters=" + joined(filters, "|"),
         "index=" + std::to_string(f.filter_index),
         "directory=" + f.directory,
         "file=" + f.file,
         std::string("multiple=").append(f.multiple ? "1" : "0"),
         std::string("overwrite_prompt=").append(f.overwrite_prompt ? "1" : "0")};
  return out;
}

}  // namespace

void pro_widget_test_dialog(int argc, JIX_VPTR argv[], char *) {
  if (!headless_running())
    JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "WIDGET_TEST_DIALOG needs the headless window system");
  std::string kind = JIX_VarGetString(argv[0]);
  std::transform(kind.begin(), kind.end(), kind.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  winsys::headless::DialogAnswer a;
  if (kind == "ANSWER") {
    if (argc < 2) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    a.button = JIX_VarGetString(argv[1]);
    winsys::headless::answer_dialog(a);
  } else if (kind == "FILES") {
    if (argc < 2) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    a.paths = string_elements(argv[1]);
    if (argc > 2) a.filter_index = static_cast<int>(JIX_LongScalar(argv[2]));
    winsys::headless::answer_dialog(a);
  } else if (kind == "PRINTER") {
    if (argc > 1) a.printer = JIX_VarGetString(argv[1]);
    if (argc > 2) a.copies = static_cast<int>(JIX_LongScalar(argv[2]));
    winsys::headless::answer_dialog(a);
  } else if (kind == "COPIES") {
    if (argc < 2) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    a.typed = string_elements(argv[1]);
    winsys::headless::answer_dialog(a);
  } else if (kind == "CANCEL") {
    a.cancel = true;
    winsys::headless::answer_dialog(a);
  } else if (kind == "LAST" || kind == "COUNT") {
    if (argc < 2) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    const auto &all = winsys::headless::dialogs();
    if (kind == "COUNT") {
      JIX_VarCopy(JIX_GettmpLong(static_cast<JIX_LONG>(all.size())), argv[1]);
      return;
    }
    if (all.empty()) JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "WIDGET_TEST_DIALOG: no dialog was shown");
    const std::vector<std::string> lines = describe(all.back());
    JIX_VPTR out = nullptr;
    auto *d = reinterpret_cast<JIX_STRING *>(
        JIX_MakeTempVector(JIX_TYP_STRING, static_cast<JIX_MEMINT>(lines.size()), JIX_ARR_FILL_ZERO, &out));
    for (size_t i = 0; i < lines.size(); ++i) JIX_StrStore(&d[i], lines[i].c_str());
    JIX_VarCopy(out, argv[1]);
  } else {
    JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, ("WIDGET_TEST_DIALOG: unknown kind " + kind).c_str());
  }
}

}  // namespace jix
