// Routing of session output and notifications to the clients' callbacks,
// cursors, window events, the monitor copy of the output and the trace.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <type_traits>
#include <sys/un.h>
#include <unistd.h>

#include "bml.hpp"

namespace bml {

namespace {

struct CursorName {
  const char *name;
  int32_t value;
};
constexpr CursorName kCursors[] = {
    {"CROSSHAIR", 8},   {"ORIGINAL", 4},    {"ARROW", 128},      {"IBEAM", 256},    {"ICON", 2048},
    {"MOVE", 1024},     {"UP_ARROW", 512},  {"SIZE_NW", 4096},   {"SIZE_SE", 8192}, {"SIZE_NE", 16384},
    {"SIZE_SW", 32768}, {"SIZE_EW", 65536}, {"SIZE_NS", 131072}, {"USER", 32},      {"STANDARD", 16},
};

const char *cursor_name_of(int32_t value) {
  for (const CursorName &c : kCursors)
    if (c.value == value) return c.name;
  return nullptr;
}

// The session-ended and cursor events carry one string argument.
void call_ims(JIX_BML_IMS_CB ims, int32_t cookie, int32_t event, const char *text) {
  JIX_VARIABLE arg{};
  arg.type = JIX_TYP_STRING;
  arg.flags = 0;
  arg.value.str.slen = text ? static_cast<int32_t>(std::strlen(text)) : 0;
  arg.value.str.stype = 0;
  arg.value.str.s = const_cast<char *>(text ? text : "");
  JIX_VARIABLE *argv[1] = {&arg};
  ims(cookie, event, 1, argv);
}

// The monitor listener: one datagram per text to the abstract socket
// "@__VIZMonListener__"; a listener that is gone is looked up again on the
// next text.
class MonitorLink {
 public:
  // Closes the socket; the next text opens one again.
  void Close() {
    std::lock_guard<std::mutex> g(lock_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    known_ = false;
  }
  void Send(const char *text) {
    std::lock_guard<std::mutex> g(lock_);
    if (fd_ < 0) {
      fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      if (fd_ < 0) return;
    }
    char message[2176];
    std::snprintf(message, sizeof message, "%d: %s\n", static_cast<int>(::getpid()), text);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    static const char kName[] = "__VIZMonListener__";
    std::memcpy(addr.sun_path + 1, kName, sizeof kName - 1);
    const socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + sizeof kName - 1);
    if (known_) {
      if (::sendto(fd_, message, std::strlen(message), MSG_DONTWAIT | MSG_NOSIGNAL,
                   reinterpret_cast<sockaddr *>(&addr), len) < 0)
        known_ = false;  // gone: this text is skipped, the next one looks again
      return;
    }
    if (::sendto(fd_, message, std::strlen(message), MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<sockaddr *>(&addr), len) >= 0)
      known_ = true;
  }

 private:
  std::mutex lock_;
  int fd_ = -1;
  bool known_ = false;
};

// Nothing to destroy at exit (a reader thread may still send then), and
// nothing on the heap that an unloaded library would lose.
static_assert(std::is_trivially_destructible_v<MonitorLink>);
constinit MonitorLink g_monitor;

MonitorLink &monitor() { return g_monitor; }

std::mutex g_trace_lock;

}  // namespace

int NamesEqual(const char *a, const char *b, int ignore_case) {
  if (!a || !b || !*a || !*b) return 0;
  const size_t n = std::strlen(a);
  if (n != std::strlen(b)) return 0;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (ignore_case) {
      x = static_cast<char>(std::toupper(static_cast<unsigned char>(x)));
      y = static_cast<char>(std::toupper(static_cast<unsigned char>(y)));
    }
    if (x != y) return 0;
  }
  return 1;
}

void CloseMonitor() { monitor().Close(); }

void SendToMonitor(const char *text) {
  if (!text || !*text) return;
  monitor().Send(text);
}

void TraceText(const char *prefix_format, const char *name, const char *text) {
  if (!prefix_format || !name || !text) return;
  char prefix[256];
  std::snprintf(prefix, sizeof prefix, prefix_format, name);
  std::lock_guard<std::mutex> g(g_trace_lock);
  const char *p = text;
  while (*p) {
    while (*p == '\r' || *p == '\n') ++p;
    if (!*p) break;
    const char *end = p;
    while (*end && *end != '\r' && *end != '\n') ++end;
    std::fprintf(stdout, "%s%.*s\n", prefix, static_cast<int>(end - p), p);
    p = end;
  }
  std::fflush(stdout);
}

void CJixBml::RegisterOutputCallback(JIX_BML_OUTPUT_CB callback) {
  if (!EnsureInitialized() || !callback) return;
  std::lock_guard<std::mutex> g(output_lock_);
  for (auto &e : output_callbacks_)
    if (e.first == callback) {
      ++e.second;
      return;
    }
  output_callbacks_.emplace_back(callback, 1);
}

void CJixBml::UnregisterOutputCallback(JIX_BML_OUTPUT_CB callback) {
  std::lock_guard<std::mutex> g(output_lock_);
  for (auto it = output_callbacks_.begin(); it != output_callbacks_.end(); ++it)
    if (it->first == callback) {
      if (--it->second <= 0) output_callbacks_.erase(it);
      return;
    }
}

void CJixBml::RegisterNotifyCallback(int32_t cookie, JIX_BML_NOTIFY_CB callback) {
  WrapperRef w = wrapper_of(cookie);
  if (!w) return;
  if (callback) w->notify = callback;
}

void CJixBml::UnregisterNotifyCallback(int32_t cookie) {
  WrapperRef w = wrapper_of(cookie);
  if (!w) return;
  w->notify = nullptr;
}

void CJixBml::RegisterIMSCallback(int32_t cookie, JIX_BML_IMS_CB callback, int32_t flags) {
  WrapperRef w = wrapper_of(cookie);
  if (!w) return;
  if (callback) {
    w->ims = callback;
    w->ims_flags = flags;
  }
}

void CJixBml::UnregisterIMSCallback(int32_t cookie) {
  WrapperRef w = wrapper_of(cookie);
  if (!w) return;
  w->ims = nullptr;
  w->ims_flags = 0;
}

void CJixBml::RegisterInteractiveCallback(int32_t cookie, JIX_BML_INTERACTIVE_CB callback, void *user) {
  WrapperRef w = wrapper_of(cookie);
  if (!w) return;
  if (callback) {
    w->interactive = callback;
    w->interactive_user = user;
  }
}

void CJixBml::UnregisterInteractiveCallback(int32_t cookie) {
  WrapperRef w = wrapper_of(cookie);
  if (!w) return;
  w->interactive = nullptr;
  w->interactive_user = nullptr;
}

void CJixBml::OnOutput(const char *session, const char *text) {
  if (!text || !*text) return;
  SendToMonitor(text);
  if (TraceLevel() >= 1) TraceText("[%s] ", session && *session ? session : "-", text);
  const int32_t owner = sessions_.OwnerOf(session);
  OnInteractiveNotify(session, 655360, text);
  if (owner == 0) return;
  // The clients' callbacks run on a copy taken under the list's lock, with
  // no lock held, so that registration on another thread is safe.
  std::vector<std::pair<JIX_BML_OUTPUT_CB, int32_t>> callbacks;
  {
    std::lock_guard<std::mutex> g(output_lock_);
    callbacks = output_callbacks_;
  }
  for (auto &e : callbacks) e.first(owner, text);
}

int32_t CJixBml::OnInteractiveNotify(const char *session, int32_t code, const void *data) {
  int32_t w = sessions_.OwnerOf(session);
  if (w == 0) {
    BmlLockHold hold(lock_);
    w = FirstCookieOfSession(table_, session);
  }
  if (w == 0) return 0;
  WrapperRef wrapper = Find(w);
  if (!wrapper) {
    SetLastError(-1, kMsgCookie);
    return 1;
  }
  if (JIX_BML_INTERACTIVE_CB callback = wrapper->interactive) {
    // The client's callback may release the wrapper: nothing of it is held
    // while the callback runs.
    void *user = wrapper->interactive_user;
    wrapper.reset();
    return callback(w, code, data, user);
  }
  if (wrapper->interactive_access) return wrapper->interactive_access->AnswerDefault(code);
  return 1;
}

int32_t CJixBml::OnNotify(const char *session, int32_t hvid, const char *text1, const char *text2) {
  // The client's callbacks get the cookie and may release its wrapper:
  // what they need is copied out under the lock and nothing is held while
  // they run.
  if (hvid != 0) {
    WrapperRef w;
    {
      BmlLockHold hold(lock_);
      if (CBmlWrapper *found = FindWrapperByHeapId(table_, session, static_cast<uint32_t>(hvid)))
        w = table_[found->cookie];
    }
    if (!w) return 0;
    if (NamesEqual(text1, "SetCurrentCursor", 1)) {
      SetWrapperCursor(*w, text2);
      return 0;
    }
    const JIX_BML_NOTIFY_CB notify = w->notify;
    const int32_t cookie = w->cookie;
    w.reset();
    if (notify && cookie > 0) return notify(cookie, text1, text2);
    return 0;
  }
  if (NamesEqual(text1, "VIZ_NOTIFY_EXIT", 1)) {
    std::vector<std::pair<JIX_BML_IMS_CB, int32_t>> ended;
    {
      BmlLockHold hold(lock_);
      for (auto &[cookie, w] : table_) {
        const bool match = (!session && !text2) ? w->in_process == 1
                                                : (w->in_process == 0 && w->session_name && text2 &&
                                                   std::strcmp(w->session_name.get(), text2) == 0);
        if (match && w->ims && (w->ims_flags & JIX_BML_IMS_SESSION_ENDED)) ended.emplace_back(w->ims, cookie);
      }
    }
    for (auto [ims, cookie] : ended) call_ims(ims, cookie, 1, text2);
  }
  return 0;
}

int CJixBml::OnArrayFreed(void *block) {
  const int32_t owner = sessions_.OwnerOf(nullptr);
  if (owner <= 0) return 0;
  BmlLockHold hold(lock_);
  CBmlWrapper *w = FindWrapper(table_, owner);
  if (!w || !w->transaction) return 0;
  return w->transaction->SetTrackedMemoryFlag(block, 1);
}

void CJixBml::SetWrapperCursor(CBmlWrapper &w, const char *name) {
  if (!name || !*name) return;
  if (NamesEqual(name, "USER:", 1)) {
    w.cursor = 32;
    return;
  }
  w.cursor = -1;
  for (const CursorName &c : kCursors)
    if (NamesEqual(name, c.name, 1)) {
      w.cursor = c.value;
      break;
    }
  if (w.cursor != -1) ApplyCursor(w);
}

void CJixBml::ApplyCursor(CBmlWrapper &w) {
  const char *name = cursor_name_of(w.cursor);
  if (!name || !*name) return;
  if (w.ims && (w.ims_flags & JIX_BML_IMS_CURSOR)) {
    call_ims(w.ims, w.cookie, 2, name);
    return;
  }
  // No process-wide cursor exists under X11: nothing is shown.
}

int32_t CJixBml::OnEvent(int32_t cookie, const JIX_BML_EVENT *e) {
  if (!EnsureInitialized()) return -1;
  WrapperRef w = session_wrapper_of(cookie);
  if (!w) return -1;
  if (!e) {
    SetLastError(-1, kMsgArgs);
    return -1;
  }
  SessionCall call(sessions_, w);
  if (call.Busy()) return Busy();
  const char *o = w->object_variable ? w->object_variable.get() : "";
  const int32_t *p = e->p;
  char st[1024];
  switch (e->kind) {
    case 1:
      std::snprintf(st, sizeof st, "%s->OnMouseDown, %dL, %dL, %dUS, %dUS, %dS", o, p[0], p[1], p[2], p[3], p[4]);
      break;
    case 2: std::snprintf(st, sizeof st, "%s->OnMouseUp, %dL, %dL, %dUS", o, p[0], p[1], p[2]); break;
    case 3: std::snprintf(st, sizeof st, "%s->OnMouseMotion, %dL, %dL, %dUS", o, p[0], p[1], p[2]); break;
    case 4:
      std::snprintf(st, sizeof st, "%s->OnKeyboard, %dB, %dB, %dUL, %dL, %dL, %dUS, %dUS, %dUS", o, p[0], p[1], p[2],
                    p[3], p[4], p[5], p[6], p[7]);
      break;
    case 5: std::snprintf(st, sizeof st, "%s->OnExpose, %dL, %dL, %dL, %dL", o, p[0], p[1], p[2], p[3]); break;
    case 6: std::snprintf(st, sizeof st, "%s->OnResize, %dL, %dL", o, p[0], p[1]); break;
    case 7:
      std::snprintf(st, sizeof st, "%s->OnEnter", o);
      w->pointer_inside = 1;
      ApplyCursor(*w);
      break;
    case 8:
      std::snprintf(st, sizeof st, "%s->OnExit", o);
      w->pointer_inside = 0;
      break;
    case 9: std::snprintf(st, sizeof st, "%s->OnScroll, %dL, %dL", o, p[0], p[1]); break;
    case 10: std::snprintf(st, sizeof st, "%s->OnWheel, %dL, %dL, %dL, %dUS", o, p[0], p[1], p[2], p[3]); break;
    default: return 0;
  }
  if (w->access->ExecuteString(st, 1, nullptr) == 0) return 0;
  return FetchSessionError(cookie);
}

}  // namespace bml
