// The console front end's reading of text from outside: lines typed at it
// (pseudo commands and statements, through the history and the pseudo-
// command parser) and what the sessions send back through the interactive
// callback (text output, prompts, messages, notifications, file and help
// requests). The bridge layer is a stand-in that accepts everything; no
// request that would end the process or wait for a key is sent.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "console.hpp"
#include "jix_viz.h"
#include "jixcl.hpp"

namespace {

class Bridge final : public IJIXInteractive {
 public:
  int32_t CreateJIXProcess(const char *, JIX_BML_OPTIONS *) override { return next++; }
  int32_t DestroyJIXProcess(int32_t) override { return 0; }
  int32_t CreateJIXInstance(const char *, JIX_BML_OPTIONS *) override { return next++; }
  int32_t StartJIXInstance(int32_t) override { return 0; }
  int32_t DestroyJIXInstance(int32_t) override { return 0; }
  int32_t BeginTransaction(int32_t) override { return 0; }
  int32_t EndTransaction(int32_t) override { return 0; }
  int32_t SetJIXVariable(int32_t, const char *, JIX_VARIABLE *) override { return 0; }
  JIX_VARIABLE *GetJIXVariable(int32_t, const char *) override { return nullptr; }
  int32_t ExecuteString(int32_t, const char *, void *) override { return 0; }
  int32_t SilentExecuteString(int32_t, const char *, void *) override { return 0; }
  int32_t Abort(int32_t) override { return 0; }
  const char *GetLastError(int32_t *code) override {
    if (code) *code = -1;
    return "stand-in";
  }
  void RegisterOutputCallback(JIX_BML_OUTPUT_CB) override {}
  void UnregisterOutputCallback(JIX_BML_OUTPUT_CB) override {}
  void RegisterInteractiveCallback(int32_t, JIX_BML_INTERACTIVE_CB, void *) override {}
  void UnregisterInteractiveCallback(int32_t) override {}
  int32_t SetTTYDims(int32_t, int32_t, int32_t) override { return 0; }
  char **GetChromoIDs(int32_t, int32_t, int32_t *) override { return nullptr; }
  char **GetRecallHistory(int32_t, int32_t, int32_t *) override { return nullptr; }
  const char *GetRecallBuffer(int32_t, int32_t, int32_t) override { return nullptr; }
  int32_t ClearRecallHistory(int32_t) override { return 0; }
  int32_t AnswerResetSessionConfirm(int32_t, int32_t) override { return 0; }
  int32_t AnswerMoreQuery(int32_t, int32_t) override { return 0; }
  int32_t AnswerGetKeyboard(int32_t, const char *) override { return 0; }
  int32_t AnswerReadIOLine(int32_t, const char *) override { return 0; }
  int32_t AnswerReadProgramLine(int32_t, const char *) override { return 0; }
  int32_t AnswerModalMessage(int32_t) override { return 0; }
  int32_t DbgUpdateBreakpoints(int32_t, const char *, const BmlDbgBreakpoint *, int32_t, int32_t) override {
    return 0;
  }
  int32_t DbgGetStackInfo(int32_t, void **, int32_t, int32_t) override { return 0; }
  int32_t DbgGetVarInfoSysv(int32_t, void **, int32_t) override { return 0; }
  int32_t DbgGetVarInfoHeap(int32_t, void **, int32_t) override { return 0; }
  int32_t DbgSetDisplayIndex(int32_t, void *, const char *) override { return 0; }
  int32_t DbgSetValue(int32_t, void *, const char *) override { return 0; }
  int32_t next = 2;
};

Bridge g_bridge;

int32_t begin(int32_t) { return 0; }
int32_t end(int32_t) { return 0; }
int32_t execute(int32_t, const char *, int32_t *command) {
  if (command) *command = 1;
  return 0;
}
void register_done(int32_t, JIX_BML_CMDDONE_CB, void *) {}
void unregister_done(int32_t) {}

void set_up() {
  static bool done = false;
  if (done) return;
  done = true;
  // Nothing the fuzzer sends finds a help viewer or a desktop program.
  unsetenv("JIX_BML_JIXDIR64");
  unsetenv("JIX_BML_JIXDIR32");
  unsetenv("JIX_BML_JIXDIR");
  unsetenv("JIX_DIR");
  const int in = open("/dev/null", O_RDONLY), out = open("/dev/null", O_WRONLY);
  jix::console::SetUpConsole(in, out);
  jixcl::Bridge &b = jixcl::state().bridge;
  b.ix = &g_bridge;
  b.BeginTransaction = begin;
  b.EndTransaction = end;
  b.AcmExecuteString = execute;
  b.AcmRegisterCmdDone = register_done;
  b.AcmUnregisterCmdDone = unregister_done;
  jixcl::ConsoleSession &zero = jixcl::MakeRecord(0, 64);
  zero.cookie = 1;
  jixcl::MakeCurrent(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  set_up();
  if (size < 1) return 0;
  // The first byte picks what the rest is: typed lines, or the data of one
  // of the requests a session sends.
  const uint8_t selector = data[0];
  std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  const int32_t cookie = 1 + (selector >> 7);  // session 0, or another one
  if (cookie == 2 && !jixcl::FindSession(2)) {
    jixcl::ConsoleSession &s = jixcl::MakeRecord(2, 64);
    s.cookie = 2;
  }
  switch (selector & 0x7F) {
    case 0:
    default: {
      size_t at = 0;
      while (at <= text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(at, std::min<size_t>(nl - at, jix::console::kLineCapacity));
        jixcl::AddToHistory(line);
        jixcl::HandlePseudoCommand(line);
        at = nl + 1;
      }
      jixcl::RemoveEndedSessions();
      jixcl::MakeCurrent(0);
      break;
    }
    case 1: jixcl::InteractiveCallback(cookie, 0xA0000, text.c_str(), nullptr); break;
    case 2: jixcl::InteractiveCallback(cookie, JIX_VIZ_RESP_PROMPT_CHANGE, text.c_str(), nullptr); break;
    case 3: {
      JIX_VIZ_RESPONSE_BODY body;
      std::memset(&body, 0, sizeof body);
      std::memcpy(body.modal_msg.text, text.data(), std::min(text.size(), sizeof body.modal_msg.text - 1));
      jixcl::InteractiveCallback(cookie, JIX_VIZ_RESP_MODAL_MSG, &body, nullptr);
      break;
    }
    case 4: {
      // A notification: its name and a string value, split at the first NUL.
      const size_t cut = text.find('\0');
      const std::string name = text.substr(0, cut), value = cut == std::string::npos ? "" : text.substr(cut + 1);
      JIX_VIZ_RESPONSE_BODY body;
      std::memset(&body, 0, sizeof body);
      body.notify.name = name.c_str();
      body.notify.value1.type = JIX_TYP_STRING;
      body.notify.value1.value.str =
          JIX_STRING{static_cast<int32_t>(value.size()), 0, const_cast<char *>(value.c_str())};
      jixcl::InteractiveCallback(cookie, JIX_VIZ_RESP_NOTIFY, &body, nullptr);
      break;
    }
    case 5: jixcl::InteractiveCallback(cookie, JIX_VIZ_RESP_HELP_TOPIC, text.c_str(), nullptr); break;
    case 6: jixcl::InteractiveCallback(cookie, JIX_VIZ_RESP_OPEN_FILE, text.c_str(), nullptr); break;
    case 7: {
      // Any other request, its data the bytes of a response record (not a
      // notification, whose record holds an address; not session 0's exit
      // or death, which end the process).
      const int32_t code = 20 + static_cast<int32_t>(text.size() % 30);
      if (code == JIX_VIZ_RESP_NOTIFY ||
          (cookie == 1 && (code == JIX_VIZ_RESP_EXIT_DONE || code == JIX_VIZ_RESP_DEATH_HINT)))
        break;
      JIX_VIZ_RESPONSE_BODY body;
      std::memset(&body, 0, sizeof body);
      std::memcpy(&body, text.data(), std::min(text.size(), sizeof body - 1));
      jixcl::InteractiveCallback(cookie, code, &body, nullptr);
      break;
    }
  }
  return 0;
}
