// The run loop of a LOCAL session: the interpreter runs on the thread that
// called QAX_Start, and its executive reads its input lines from the command
// queue through the line-input hook.
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "jix_qax_int.hpp"

int (*qaxGuiWakeFd)() = nullptr;

namespace {

// The last reported position.
struct Position {
  bool has_routine = false;
  std::string routine;
  int line = 0;
  bool has_file = false;
  std::string file;
};
Position g_last;

bool differs(bool has, const std::string &kept, const char *text) {
  if (!has || !text) return has != (text != nullptr);
  return kept != text;
}

std::string cut1024(const char *text) { return std::string(text, ::strnlen(text, 1024)); }

const char *opt(const Position &p, bool has, const std::string &s) {
  (void)p;
  return has ? s.c_str() : nullptr;
}

void finish_with_last_position() {
  // Copies: the report replaces the remembered position.
  Position p = g_last;
  QAX_HandleDebugSend(opt(p, p.has_routine, p.routine), p.line, opt(p, p.has_file, p.file));
}

}  // namespace

void QAX_HandleDebugSend(const char *routine, int line, const char *file) {
  QAX_COMMAND *active = qaxCurrentCommand();
  qaxTrace("QAX_HandleDebugSend: %s, %s, %d", routine ? routine : "NULL", file ? file : "NULL", line);
  if (active) {
    qaxTrace("  type == %d", static_cast<int>(active->type));
    qaxTrace("  update == %s", (active->flags & QAX_CF_UPDATE) ? "yes" : "no");
    if (active->type == QAX_CT_EXECUTE) qaxTrace("  String == %s", active->w1.text ? active->w1.text : "");
  }
  const bool changed = differs(g_last.has_routine, g_last.routine, routine) || line != g_last.line ||
                       differs(g_last.has_file, g_last.file, file);
  g_last.has_routine = routine != nullptr;
  g_last.routine = routine ? cut1024(routine) : std::string();
  g_last.line = line;
  g_last.has_file = file != nullptr;
  g_last.file = file ? cut1024(file) : std::string();
  const bool update = active && (active->flags & QAX_CF_UPDATE);
  const bool report = active ? (update || changed) : (routine != nullptr || changed);
  if (update) qaxFanNotify(offsetof(QAX_SLOTS, CommandFinished));
  if (report) {
    if (qaxSnapshotRefreshHook) qaxSnapshotRefreshHook(routine, line, file);
    qaxSnapshotFullRefresh = 0;
    qaxFanDebugSend(routine, line, file);
    qaxFanInterpreterStopped(routine, file, line);
  }
  if (active && active->type != QAX_CT_NONE && active->type != QAX_CT_ATOMIC_LOCK &&
      active->type != QAX_CT_ATOMIC_UNLOCK)
    QAX_CommandFree(active);
  qaxTrace("QAX_HandleDebugSend(): done");
}

bool QAX_FireCommandStarted(char *buffer, int size, int returnOnInput) {
  QAX_QUEUE *q = qaxLocalQueue.load();
  if (!q) return false;
  for (;;) {
    pollfd fds[3];
    nfds_t n = 0;
    fds[n++] = {q->notEmpty.fd, POLLIN, 0};
    const int timer = JIX_AsyncTimerEvent();
    if (timer >= 0) fds[n++] = {timer, POLLIN, 0};
    const int wake = qaxGuiWakeFd ? qaxGuiWakeFd() : -1;
    if (wake >= 0) fds[n++] = {wake, POLLIN, 0};
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[0].revents & POLLIN) {
      QAX_COMMAND *c = QAX_QueueTake(q);
      if (c) {
        qaxSetCurrentCommand(c);
        QAX_CommandTrace(c);
        switch (c->type) {
          case QAX_CT_NONE: QAX_CommandFree(c); break;
          case QAX_CT_EXECUTE: {
            qaxTrace("QAX_FireCommandStarted(): active command: %p", static_cast<void *>(c));
            if (c->flags & QAX_CF_UPDATE) qaxFanNotify(offsetof(QAX_SLOTS, CommandStarted));
            const char *text = c->w1.text ? c->w1.text : "";
            size_t len = size > 0 ? ::strnlen(text, static_cast<size_t>(size) - 1) : 0;
            if (size > 0) {
              std::memcpy(buffer, text, len);
              buffer[len] = '\0';
            }
            return true;
          }
          case QAX_CT_ATOMIC_LOCK:
          case QAX_CT_ATOMIC_UNLOCK:
            if (c->execute) c->execute(c);
            // Freed by its hook, or a lock that stays queued and is the
            // queue's again (a stop may free it at any time): either way no
            // longer the active command.
            qaxSetCurrentCommand(nullptr);
            break;
          default:
            qaxTrace("QAX_FireCommandStarted(): active command: %p", static_cast<void *>(c));
            if (c->flags & QAX_CF_UPDATE) qaxFanNotify(offsetof(QAX_SLOTS, CommandStarted));
            if (c->execute) c->execute(c);
            qaxTrace("QAX_FireCommandFinished(): active command: %p", static_cast<void *>(c));
            finish_with_last_position();
            break;
        }
      }
    }
    if (n > 1 && timer >= 0 && (fds[1].revents & POLLIN)) JIX_AsyncTimerInvokeCallbacks();
    if (wake >= 0 && (fds[n - 1].revents & POLLIN)) {
      if (returnOnInput) return false;
      // The host's event processing, as registered with the core.
      JIX_UICB_YIELD yield = JIX_UicbRegYield(nullptr);
      JIX_UicbRegYield(yield);
      if (yield) yield(1);
    }
  }
}

int qaxRlineHook(int first, int second) {
  JIX_RLINE_HOST *h = JIX_RlineHost();
  int *state = JIX_RlineGetState();
  if (first == 0) JIX_RbufReset();
  qaxNotifyDepth = 0;
  if (!(h->flags & 0x800000)) {
    // A program line, or a line a running program reads.
    qaxFanReadLine((h->flags & 0x1000000) != 0, h->prompt, h->line, h->capacity + 1);
    h->line[h->capacity] = '\0';
    h->len = static_cast<int32_t>(std::strlen(h->line));
    return 1;
  }
  if (QAX_COMMAND *active = qaxCurrentCommand()) {
    qaxTrace("QAX_FireCommandFinished(): active command: %p", static_cast<void *>(active));
    finish_with_last_position();
  }
  if (!QAX_FireCommandStarted(h->line, h->capacity + 1, second)) return 2;
  h->len = static_cast<int32_t>(std::strlen(h->line));
  QAX_COMMAND *active = qaxCurrentCommand();
  if (active && (active->flags & QAX_CF_HIDDEN)) *state |= JIX_RLINE_S_NOSAVE | JIX_RLINE_S_NOJOURNAL;
  return 1;
}

void qaxRunLocal(QAX_SESSION *s) {
  JIX_HOST_INIT init{};
  init.options = 0x2008000;
  // The environment's profiler list: the core takes no list yet, so the
  // chain runs and the option is not raised.
  (void)qaxFanProfiler();
  JIX_UicbRegRlineFromKbrd(qaxRlineHook);

  // Copies: the command-line processing rearranges the vector.
  int argc = s->argc;
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) words.emplace_back(s->argv && s->argv[i] ? s->argv[i] : "");
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const char *statement = nullptr;
  int exec_argc = argc;
  char **exec_argv = argv.data();
  if (argc > 0) {
    for (int i = 0; i < argc; ++i) qaxTrace("argc[%d] == %s", i, argv[static_cast<size_t>(i)]);
    uint32_t options = init.options;
    const char *runtime_file = nullptr;
    int count = argc;
    const char *error = JIX_CmdLineProcess(&count, argv.data(), &options, &runtime_file, &statement);
    if (error) {
      qaxPrint("Command line error: %s", error);
      statement = nullptr;
    } else {
      exec_argc = count > 0 ? count - 1 : 0;
      exec_argv = argv.data() + (count > 0 ? 1 : 0);
      init.argc = exec_argc;
      init.argv = exec_argv;
      init.options = options | JIX_INIT_CLARGS;
    }
  }
  // No main window: the core makes none for this host.
  std::string kept_statement = statement ? statement : "";
  if (!JIX_Initialize(&init)) {
    qaxPrint("QAX Error: JIX initialization failed.");
    qaxRunLoopDone();
    return;
  }
  QAX_QUEUE *q = qaxLocalQueue.load();
  if (statement && q) QAX_QueueClose(q);
  QAX_IssueAsynchronousCallback(qaxFanServerReady);
  if (statement) {
    std::vector<std::string> list = {"WAIT, 10.0", kept_statement};
    if (JIX_SysRtnGetRealPtr(0, "WIDGET_PROCESS_EVENTS")) list.emplace_back("WIDGET_PROCESS_EVENTS, /WHILE_MANAGED");
    list.emplace_back("EXIT");
    std::vector<char *> ptrs;
    for (std::string &l : list) ptrs.push_back(l.data());
    JIX_Executive(JIX_EXEC_STATEMENTS, static_cast<int>(ptrs.size()), ptrs.data());
  } else {
    JIX_Executive(JIX_EXEC_INTERACTIVE, exec_argc, exec_argv);
  }
  JIX_Cleanup(1);
  qaxRunLoopDone();
}
