// Drops from other programs (see w_dragdrop.hpp).
#include "windows/tree/w_dragdrop.hpp"

#include <cctype>
#include <cstring>

#include "runtime/strings/string.hpp"
#include "widgets/widgets.hpp"
#include "windows/native/wid_w_i.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/tree/wid_w_tree_dnd.hpp"
#include "windows/gui/win_services.hpp"

namespace ws = jix::winsys;

namespace {

constexpr const char *kUriList = "text/uri-list";
constexpr const char *kPlainText = "text/plain";

const ws::ClipboardItem *find_item(const std::vector<ws::ClipboardItem> &offer, const std::string &mime) {
  for (const ws::ClipboardItem &item : offer)
    if (item.mime == mime) return &item;
  return nullptr;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const int hi = s[i] == '%' && i + 2 < s.size() ? hex_digit(s[i + 1]) : -1;
    const int lo = hi >= 0 ? hex_digit(s[i + 2]) : -1;
    if (lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool starts_with_nocase(const std::string &s, const char *prefix) {
  const size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// The widget the drops of a registered window go to: a draw widget, or the
// tree widget at the root of a tree.
WIDGET_REC *drop_widget(WIDGET_REC *w) {
  if (!w) return nullptr;
  if (w->type == WIDGET_T_TREE)
    while (w->parent && w->parent->type == WIDGET_T_TREE) w = w->parent;
  return w->type == WIDGET_T_DRAW || w->type == WIDGET_T_TREE ? w : nullptr;
}

bool takes_other_drops(WIDGET_REC *w) {
  if (w->type == WIDGET_T_TREE) return (JIX_WidgetTreeDropEvents(w, 1) & 0x2) != 0;
  return (w->area.draw.dnd_flags & WIDGET_DND_DROP_OTHER) != 0;
}

// A step of the drag over the point of the screen, through the drag of
// trees: the node under the point (or the tree's empty area, or the draw
// widget) becomes the target with the position the tree shows; the keys
// held are the event's. True when the data may be dropped there.
bool drag_over(ws::WindowId window, WIDGET_REC *w, const ws::DragEvent &event) {
  const int64_t point = static_cast<int64_t>(static_cast<uint32_t>(event.x)) | static_cast<int64_t>(event.y) << 32;
  const int r = TreeDropTargetCallback(window, 3, point);
  WIDGET_DRAG_STATE &drag = JIX_WinDragState();
  if (!drag.target) return false;
  drag.modifiers = JIX_WinEventModifiers(event.key_state);
  return !(r & 0x10) && (w->type == WIDGET_T_DRAW ? (r & 1) : (r & 7)) != 0;
}

}  // namespace

int JIX_WinLoadOleDragDrop() { return ws::active_system() != ws::System::kNone ? 1 : 0; }

std::vector<std::string> JIX_WinDragTypeNames(const std::vector<ws::ClipboardItem> &offer) {
  std::vector<std::string> names;
  if (find_item(offer, kUriList)) names.push_back("CF_HDROP");
  if (find_item(offer, kPlainText)) names.push_back("CF_TEXT");
  for (const ws::ClipboardItem &item : offer)
    if (item.mime != kUriList && item.mime != kPlainText) names.push_back(item.mime);
  return names;
}

std::vector<std::string> JIX_WinUriListPaths(const std::string &uri_list) {
  std::vector<std::string> paths;
  size_t from = 0;
  while (from < uri_list.size()) {
    size_t end = uri_list.find('\n', from);
    if (end == std::string::npos) end = uri_list.size();
    std::string line = uri_list.substr(from, end - from);
    from = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#' || !starts_with_nocase(line, "file:")) continue;
    std::string rest = line.substr(5);
    // file:///path and file://localhost/path; file:/path as some programs write it.
    if (rest.rfind("//", 0) == 0) {
      const size_t slash = rest.find('/', 2);
      if (slash == std::string::npos) continue;
      const std::string host = rest.substr(2, slash - 2);
      if (!host.empty() && host != "localhost") continue;  // not a local file
      rest = rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/') continue;
    paths.push_back(percent_decoded(rest));
  }
  return paths;
}

ws::WindowId JIX_WinWidgetDragWindow(WIDGET_REC *widget) {
  WIDGET_REC *w = widget ? drop_widget(widget) : nullptr;
  if (!w || widget->type != w->type) return ws::kNoWindow;
  return w->top_window;
}

void JIX_WinWidgetRegisterDropTarget(WIDGET_REC *widget) {
  if (!JIX_WinLoadOleDragDrop()) JIX_Message(JIX_M_SYSERR, MSG_LONGJMP, "Unable to load OLE drag and drop library.");
  const ws::WindowId window = JIX_WinWidgetDragWindow(widget);
  // A widget not made yet gets its window registered when it is made.
  if (window && !ws::set_drop_target(window, WidgetDropCallback))
    JIX_Message(JIX_M_SYSERR, MSG_LONGJMP, "Unable to register widget as external drop target.");
  widget->state |= WSTATE_DROP_TARGET;
}

void JIX_WinWidgetAttachDropTarget(WIDGET_REC *widget) {
  if (!widget || !(widget->state & WSTATE_DROP_TARGET)) return;
  if (const ws::WindowId window = JIX_WinWidgetDragWindow(widget)) ws::set_drop_target(window, WidgetDropCallback);
}

void JIX_WinWidgetRevokeDropTarget(WIDGET_REC *widget) {
  if (!widget || !(widget->state & WSTATE_DROP_TARGET)) return;
  if (const ws::WindowId window = JIX_WinWidgetDragWindow(widget)) ws::set_drop_target(window, nullptr);
  widget->state &= ~WSTATE_DROP_TARGET;
}

JIX_VPTR JIX_WinWidgetGetDragTypes(WIDGET_REC *widget) {
  const ws::WindowId window = JIX_WinWidgetDragWindow(widget);
  const std::vector<std::string> names =
      window && JIX_WinLoadOleDragDrop() ? JIX_WinDragTypeNames(ws::drag_offer(window)) : std::vector<std::string>{};
  return jix::string_list_tmp(names);
}

JIX_VPTR JIX_WinWidgetGetDragData(WIDGET_REC *widget, const char *format) {
  const ws::WindowId window = JIX_WinWidgetDragWindow(widget);
  if (!window || !format || !JIX_WinLoadOleDragDrop()) return JIX_GettmpLong(-1);
  const std::vector<ws::ClipboardItem> offer = ws::drag_offer(window);
  const std::string name = format;
  if (name == "CF_HDROP") {
    const ws::ClipboardItem *list = find_item(offer, kUriList);
    const std::vector<std::string> paths = list ? JIX_WinUriListPaths(list->bytes) : std::vector<std::string>{};
    return paths.empty() ? JIX_GettmpLong(-1) : jix::string_list_tmp(paths);
  }
  if (name == "CF_TEXT") {
    const ws::ClipboardItem *text = find_item(offer, kPlainText);
    return text ? JIX_StrToSTRING(text->bytes.c_str()) : JIX_GettmpLong(-1);
  }
  // Any other type offered under exactly that name, as its bytes.
  const ws::ClipboardItem *item = name == kUriList || name == kPlainText ? nullptr : find_item(offer, name);
  if (!item || item->bytes.empty()) return JIX_GettmpLong(-1);
  JIX_VPTR out = nullptr;
  auto *d = reinterpret_cast<UCHAR *>(
      JIX_MakeTempVector(JIX_TYP_BYTE, static_cast<JIX_MEMINT>(item->bytes.size()), JIX_ARR_FILL_NONE, &out));
  std::memcpy(d, item->bytes.data(), item->bytes.size());
  return out;
}

long WidgetDropCallback(ws::WindowId window, const ws::DragEvent &event) {
  WIDGET_REC *w = drop_widget(JIX_WinWidgetFromWindow(window));
  if (!w) return 0;
  if (!takes_other_drops(w)) return 0;
  const ws::WindowId target = w->top_window;
  switch (event.step) {
    case ws::DragStep::kEnter:
      // Welcomed as a whole, so that the moves over it come.
      TreeDropTargetCallback(target, 2, 0);
      drag_over(target, w, event);
      return 1;
    case ws::DragStep::kOver: return drag_over(target, w, event) ? 1 : 0;
    case ws::DragStep::kDrop: {
      // The drop lands where it was let go, with the keys then held.
      const bool welcome = drag_over(target, w, event);
      TreeDropTargetCallback(target, 5, 0);
      return welcome ? 1 : 0;
    }
    case ws::DragStep::kLeave: TreeDropTargetCallback(target, 4, 0); return 0;
    default: return 0;
  }
}
