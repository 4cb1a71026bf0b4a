// The interactive side of the stand-in: IJIXInteractive, its sessions and
// their asynchronous commands. A statement is recorded; when it begins with
// "fake:" it is a list of directives, separated by ";;", that the session
// carries out on a thread of its own, as a server's responses arrive:
//   out TEXT      text output with a line end     raw TEXT    text output as given
//   exit N        exit done with status N        read TEXT   READ with the prompt
//   readprog      a program line                 prompt TEXT the prompt changes
//   key N         a keyboard character (wait N)  die         the death hint
//   reset         confirm a session reset        modal TEXT  a modal message
//   open PATH     open a file                    compiled PATH  the compiler opened a file
//   help TOPIC    a help topic                   notify NAME TEXT  a notification
//   broken        the connection is broken       code N TEXT any other code with a text
//   sleep MS      run that long (an abort ends it)
//   waitfile PATH run until the file exists (at most a minute; an abort ends it)
//   waitlog TEXT  run until a line of the log begins with TEXT (the same)
// "\n" and "\r" in a text stand for line feed and carriage return.
// Environment: FAKE_BML_HISTORY (recall history, entries separated by |),
// FAKE_BML_INIT_FAIL=1, FAKE_BML_NO_INTERFACE=1, FAKE_BML_START_FAIL=N (the
// session whose name ends in $N does not start), FAKE_BML_ABORT=N (what
// Abort answers), FAKE_BML_TTY_FAIL=1.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_bml.hpp"
#include "jix_bml_interactive.hpp"

namespace fakebml {

namespace {

struct Session {
  std::string name;
  JIX_BML_INTERACTIVE_CB callback = nullptr;
  void *callback_user = nullptr;
  JIX_BML_CMDDONE_CB done = nullptr;
  void *done_user = nullptr;
  bool busy = false;
  bool aborted = false;
  int32_t commands = 0;
  std::thread worker;
  // A command still running when the test's process ends is left to it.
  ~Session() {
    if (worker.joinable()) worker.detach();
  }
};

std::mutex g_lock;
std::condition_variable g_wake;
std::map<int32_t, std::unique_ptr<Session>> g_sessions;
int32_t g_next_cookie = 1;
std::vector<std::string> g_history;
std::vector<char *> g_history_pointers;

std::string unescape(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == 'r')) {
      out += s[++i] == 'n' ? '\n' : '\r';
    } else {
      out += s[i];
    }
  }
  return out;
}

Session *session(int32_t cookie) {
  auto it = g_sessions.find(cookie);
  return it == g_sessions.end() ? nullptr : it->second.get();
}

void send(int32_t cookie, int32_t code, const void *data) {
  JIX_BML_INTERACTIVE_CB cb = nullptr;
  void *user = nullptr;
  {
    std::lock_guard<std::mutex> g(g_lock);
    if (Session *s = session(cookie)) cb = s->callback, user = s->callback_user;
  }
  if (cb) cb(cookie, code, data, user);
}

// Waits until done() holds, at most a minute; an abort, or the session's
// end, ends the wait.
template <class Done> void wait_for(int32_t cookie, Done done) {
  for (int i = 0; i < 6000 && !done(); i++) {
    std::unique_lock<std::mutex> g(g_lock);
    if (g_wake.wait_for(g, std::chrono::milliseconds(10), [&] {
          Session *ses = session(cookie);
          return !ses || ses->aborted;
        }))
      break;
  }
}

// Carries out the directives of one statement.
void run_directives(int32_t cookie, const std::string &statement) {
  std::string rest = statement.substr(5);
  std::vector<std::string> steps;
  for (size_t at; (at = rest.find(";;")) != std::string::npos; rest = rest.substr(at + 2))
    steps.push_back(rest.substr(0, at));
  steps.push_back(rest);
  for (std::string step : steps) {
    while (!step.empty() && step[0] == ' ') step.erase(0, 1);
    const size_t space = step.find(' ');
    const std::string verb = step.substr(0, space);
    const std::string arg = space == std::string::npos ? std::string() : unescape(step.substr(space + 1));
    JIX_VIZ_RESPONSE_BODY body;
    std::memset(&body, 0, sizeof body);
    auto text_body = [&](char *field, size_t size) { std::snprintf(field, size, "%s", arg.c_str()); };
    if (verb == "out") {
      const std::string text = arg + "\n";
      send(cookie, 0xA0000, text.c_str());
    } else if (verb == "raw") {
      send(cookie, 0xA0000, arg.c_str());
    } else if (verb == "exit") {
      body.exit_done.status = std::atoi(arg.c_str());
      send(cookie, JIX_VIZ_RESP_EXIT_DONE, &body);
    } else if (verb == "read" || verb == "prompt") {
      text_body(body.prompt.prompt, sizeof body.prompt.prompt);
      send(cookie, verb == "read" ? JIX_VIZ_RESP_READ_IO_LINE : JIX_VIZ_RESP_PROMPT_CHANGE, &body);
    } else if (verb == "readprog") {
      send(cookie, JIX_VIZ_RESP_READ_PROG_LINE, &body);
    } else if (verb == "key") {
      body.get_kbrd.wait = static_cast<UCHAR>(std::atoi(arg.c_str()));
      send(cookie, JIX_VIZ_RESP_GET_KBRD, &body);
    } else if (verb == "die") {
      send(cookie, JIX_VIZ_RESP_DEATH_HINT, &body);
    } else if (verb == "reset") {
      send(cookie, JIX_VIZ_RESP_RESET_CONFIRM, &body);
    } else if (verb == "modal") {
      text_body(body.modal_msg.text, sizeof body.modal_msg.text);
      send(cookie, JIX_VIZ_RESP_MODAL_MSG, &body);
    } else if (verb == "open" || verb == "compiled" || verb == "help") {
      text_body(body.text.text, sizeof body.text.text);
      send(cookie,
           verb == "open"       ? JIX_VIZ_RESP_OPEN_FILE
           : verb == "compiled" ? JIX_VIZ_RESP_COMPILER_OPEN_FILE
                                : JIX_VIZ_RESP_HELP_TOPIC,
           &body);
    } else if (verb == "notify") {
      const size_t cut = arg.find(' ');
      const std::string name = arg.substr(0, cut), value = cut == std::string::npos ? "" : arg.substr(cut + 1);
      body.notify.name = name.c_str();
      body.notify.value1.type = JIX_TYP_STRING;
      body.notify.value1.value.str =
          JIX_STRING{static_cast<int32_t>(value.size()), 0, const_cast<char *>(value.c_str())};
      send(cookie, JIX_VIZ_RESP_NOTIFY, &body);
    } else if (verb == "broken") {
      send(cookie, 0xADEAD, "Pipe broken");
    } else if (verb == "code") {
      const size_t cut = arg.find(' ');
      const std::string text = cut == std::string::npos ? "" : arg.substr(cut + 1);
      send(cookie, std::atoi(arg.c_str()), text.c_str());
    } else if (verb == "waitfile") {
      // Waits for the test to make the file, or for what the front end asked
      // of the bridge layer: an event, where a sleep would race a loaded
      // machine.
      wait_for(cookie, [&] { return access(arg.c_str(), F_OK) == 0; });
    } else if (verb == "waitlog") {
      wait_for(cookie, [&] { return Logged(arg); });
    } else if (verb == "sleep") {
      std::unique_lock<std::mutex> g(g_lock);
      g_wake.wait_for(g, std::chrono::milliseconds(std::atoi(arg.c_str())), [&] {
        Session *s = session(cookie);
        return !s || s->aborted;
      });
    }
  }
}

// Runs a statement as a server would: on a thread of its own, while the
// caller waits.
void run(int32_t cookie, const std::string &statement) {
  if (statement.rfind("fake:", 0) != 0) return;
  std::thread t(run_directives, cookie, statement);
  t.join();
}

class FakeInteractive final : public IJIXInteractive {
 public:
  int32_t CreateJIXProcess(const char *name, JIX_BML_OPTIONS *options) override {
    return CreateJIXInstance(name, options);
  }
  int32_t DestroyJIXProcess(int32_t cookie) override {
    Log("DestroyJIXProcess %d", cookie);
    std::unique_ptr<Session> gone;
    {
      std::lock_guard<std::mutex> g(g_lock);
      auto it = g_sessions.find(cookie);
      if (it == g_sessions.end()) return -1;
      gone = std::move(it->second);
      g_sessions.erase(it);
      gone->aborted = true;
    }
    g_wake.notify_all();
    // A running worker finds its session by cookie, so it never sees this
    // record again; the record's destructor lets the worker go on.
    return 0;
  }
  int32_t CreateJIXInstance(const char *name, JIX_BML_OPTIONS *o) override {
    std::string args;
    for (int i = 0; o && (o->flags & JIX_BML_OPT_ARGS) && i < o->argc; i++) args += std::string(" ") + o->argv[i];
    Log("CreateJIXInstance %s flags=0x%x arch=%s client=%s server=%s args=%s", name ? name : "(null)",
        o ? o->flags : 0, o && o->arch ? o->arch : "", o && o->client_dir ? o->client_dir : "",
        o && o->server_dir ? o->server_dir : "", args.c_str());
    std::lock_guard<std::mutex> g(g_lock);
    const int32_t cookie = g_next_cookie++;
    auto s = std::make_unique<Session>();
    s->name = name ? name : "";
    g_sessions[cookie] = std::move(s);
    return cookie;
  }
  int32_t StartJIXInstance(int32_t cookie) override {
    Log("StartJIXInstance %d", cookie);
    const std::string fail = Env("FAKE_BML_START_FAIL");
    std::lock_guard<std::mutex> g(g_lock);
    Session *s = session(cookie);
    if (!s) return -1;
    if (!fail.empty()) {
      const std::string tail = "$" + fail;
      if (s->name.size() >= tail.size() && s->name.compare(s->name.size() - tail.size(), tail.size(), tail) == 0) {
        SetLastError(-1, "The session's server did not start.");
        return -1;
      }
    }
    return 0;
  }
  int32_t DestroyJIXInstance(int32_t cookie) override { return DestroyJIXProcess(cookie); }
  int32_t BeginTransaction(int32_t cookie) override { return JIX_BML_BeginTransaction(cookie); }
  int32_t EndTransaction(int32_t cookie) override { return JIX_BML_EndTransaction(cookie); }
  int32_t SetJIXVariable(int32_t cookie, const char *name, JIX_VARIABLE *value) override {
    return JIX_BML_SetJIXVariable(cookie, name, value);
  }
  JIX_VARIABLE *GetJIXVariable(int32_t cookie, const char *name) override {
    return JIX_BML_GetJIXVariable(cookie, name);
  }
  int32_t ExecuteString(int32_t cookie, const char *statement, void *) override {
    Log("ExecuteString %d %s", cookie, statement);
    run(cookie, statement);
    return 0;
  }
  int32_t SilentExecuteString(int32_t cookie, const char *statement, void *) override {
    Log("SilentExecuteString %d %s", cookie, statement);
    return 0;
  }
  int32_t Abort(int32_t cookie) override {
    Log("Abort %d", cookie);
    {
      std::lock_guard<std::mutex> g(g_lock);
      if (Session *s = session(cookie)) s->aborted = true;
    }
    g_wake.notify_all();
    return std::atoi(Env("FAKE_BML_ABORT", "0").c_str());
  }
  const char *GetLastError(int32_t *code) override {
    Log("GetLastError");
    return JIX_BML_GetLastError(code);
  }
  void RegisterOutputCallback(JIX_BML_OUTPUT_CB callback) override { JIX_BML_RegisterOutputCallback(callback); }
  void UnregisterOutputCallback(JIX_BML_OUTPUT_CB callback) override { JIX_BML_UnregisterOutputCallback(callback); }
  void RegisterInteractiveCallback(int32_t cookie, JIX_BML_INTERACTIVE_CB callback, void *user) override {
    Log("RegisterInteractiveCallback %d", cookie);
    std::lock_guard<std::mutex> g(g_lock);
    if (Session *s = session(cookie); s && callback) s->callback = callback, s->callback_user = user;
  }
  void UnregisterInteractiveCallback(int32_t cookie) override {
    Log("UnregisterInteractiveCallback %d", cookie);
    std::lock_guard<std::mutex> g(g_lock);
    if (Session *s = session(cookie)) s->callback = nullptr;
  }
  int32_t SetTTYDims(int32_t cookie, int32_t lines, int32_t columns) override {
    Log("SetTTYDims %d %d %d", cookie, lines, columns);
    return Env("FAKE_BML_TTY_FAIL") == "1" ? -1 : 0;
  }
  char **GetChromoIDs(int32_t, int32_t, int32_t *count) override {
    if (count) *count = 0;
    return nullptr;
  }
  char **GetRecallHistory(int32_t cookie, int32_t, int32_t *count) override {
    Log("GetRecallHistory %d", cookie);
    std::lock_guard<std::mutex> g(g_lock);
    g_history.clear();
    g_history_pointers.clear();
    std::string h = Env("FAKE_BML_HISTORY");
    if (h.empty()) {
      if (count) *count = -1;
      return nullptr;
    }
    for (size_t at; (at = h.find('|')) != std::string::npos; h = h.substr(at + 1))
      g_history.push_back(h.substr(0, at));
    g_history.push_back(h);
    for (std::string &e : g_history) g_history_pointers.push_back(e.data());
    if (count) *count = static_cast<int32_t>(g_history.size());
    return g_history_pointers.data();
  }
  const char *GetRecallBuffer(int32_t, int32_t, int32_t) override { return nullptr; }
  int32_t ClearRecallHistory(int32_t cookie) override {
    Log("ClearRecallHistory %d", cookie);
    return 0;
  }
  int32_t AnswerResetSessionConfirm(int32_t cookie, int32_t confirm) override {
    Log("AnswerResetSessionConfirm %d %d", cookie, confirm);
    return 0;
  }
  int32_t AnswerMoreQuery(int32_t, int32_t) override { return 0; }
  int32_t AnswerGetKeyboard(int32_t cookie, const char *key) override {
    Log("AnswerGetKeyboard %d [%s]", cookie, key ? key : "(null)");
    return 0;
  }
  int32_t AnswerReadIOLine(int32_t cookie, const char *line) override {
    Log("AnswerReadIOLine %d [%s]", cookie, line ? line : "(null)");
    return 0;
  }
  int32_t AnswerReadProgramLine(int32_t cookie, const char *line) override {
    Log("AnswerReadProgramLine %d [%s]", cookie, line ? line : "(null)");
    return 0;
  }
  int32_t AnswerModalMessage(int32_t cookie) override {
    Log("AnswerModalMessage %d", cookie);
    return 0;
  }
  int32_t DbgUpdateBreakpoints(int32_t, const char *, const BmlDbgBreakpoint *, int32_t, int32_t) override {
    return -1;
  }
  int32_t DbgGetStackInfo(int32_t, void **, int32_t, int32_t) override { return -1; }
  int32_t DbgGetVarInfoSysv(int32_t, void **, int32_t) override { return -1; }
  int32_t DbgGetVarInfoHeap(int32_t, void **, int32_t) override { return -1; }
  int32_t DbgSetDisplayIndex(int32_t, void *, const char *) override { return -1; }
  int32_t DbgSetValue(int32_t, void *, const char *) override { return -1; }
};

FakeInteractive g_interface;

}  // namespace

bool SessionBusy(int32_t cookie) {
  std::lock_guard<std::mutex> g(g_lock);
  Session *s = session(cookie);
  return s && s->busy;
}

}  // namespace fakebml

using namespace fakebml;

extern "C" {

int32_t JIX_BML_Initialize(JIX_BML_OPTIONS *o) {
  std::string args;
  for (int i = 0; o && (o->flags & JIX_BML_OPT_ARGS) && i < o->argc; i++) args += std::string(" ") + o->argv[i];
  Log("Initialize flags=0x%x control=%d arch=%s client=%s server=%s args=%s", o ? o->flags : 0, o ? o->control : 0,
      o && o->arch ? o->arch : "", o && o->client_dir ? o->client_dir : "", o && o->server_dir ? o->server_dir : "",
      args.c_str());
  if (Env("FAKE_BML_INIT_FAIL") == "1") {
    SetLastError(-1, "Scripted initialisation failure.");
    return -1;
  }
  if (o && (o->flags & JIX_BML_OPT_CONTROL) && o->control == 4 && Env("FAKE_BML_NO_INTERFACE") != "1")
    o->interface_out = static_cast<IJIXInteractive *>(&g_interface);
  return 0;
}

void JIX_BML_Release(void) { Log("Release"); }

int32_t JIX_BML_ACM_ExecuteString(int32_t cookie, const char *statement, int32_t *command) {
  Log("ACM_ExecuteString %d %s", cookie, statement);
  std::lock_guard<std::mutex> g(g_lock);
  Session *s = session(cookie);
  if (!s) return -1;
  if (s->busy) return -2001;
  s->busy = true;
  s->aborted = false;
  const int32_t id = ++s->commands;
  if (command) *command = id;
  if (s->worker.joinable()) s->worker.detach();
  const std::string text = statement;
  s->worker = std::thread([cookie, text, id] {
    if (text.rfind("fake:", 0) == 0) run_directives(cookie, text);
    JIX_BML_CMDDONE_CB done = nullptr;
    void *user = nullptr;
    bool aborted = false;
    {
      std::lock_guard<std::mutex> g2(g_lock);
      Session *s2 = session(cookie);
      if (!s2) return;
      s2->busy = false;
      done = s2->done;
      user = s2->done_user;
      aborted = s2->aborted;
    }
    Log("CommandDone %d %d", cookie, id);
    if (done) done(cookie, id, aborted ? 4 : 2, 0, aborted ? "Command aborted." : "", user);
  });
  return 0;
}

void JIX_BML_ACM_RegisterCmdDoneCallback(int32_t cookie, JIX_BML_CMDDONE_CB callback, void *user) {
  Log("ACM_RegisterCmdDoneCallback %d", cookie);
  std::lock_guard<std::mutex> g(g_lock);
  if (Session *s = session(cookie); s && callback) s->done = callback, s->done_user = user;
}

void JIX_BML_ACM_UnregisterCmdDoneCallback(int32_t cookie) {
  Log("ACM_UnregisterCmdDoneCallback %d", cookie);
  std::lock_guard<std::mutex> g(g_lock);
  if (Session *s = session(cookie)) s->done = nullptr;
}

}  // extern "C"
