// The DDE client routines (w_dde.hpp).
#include "windows/devenv/w_dde.hpp"

#include "jix_export.h"

namespace jix {
namespace {

// The client's instance: 0, there being no service to register with.
unsigned g_instance = 0;

// Every argument a scalar, non-empty string.
void check_names(int argc, JIX_VPTR argv[]) {
  // The order of the tests matters: the length is read from value.str, which is the live member
  // only once the value is known to be a string and not an array. The first argument that fails is
  // the one reported.
  for (int i = 0; i < argc; ++i) {
    JIX_VPTR v = argv[i];
    if (v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
    if (v->flags & JIX_VAR_ARRAY) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
    if (v->value.str.slen == 0) JIX_Message(JIX_M_NULLSTR, MSG_LONGJMP, JIX_VarName(v));
  }
}

// The instance check every routine makes after its arguments.
void need_instance() {
  // JIX_WinDdeInit and JIX_WinDdeEnd are the only code that assigns g_instance, and both store 0,
  // so each call goes on to JIX_WinDdeCheck, here with the longjmp form of the report.
  if (!g_instance) JIX_WinDdeCheck(kDdeNotInitialized, 1);
}

// Shared body of the three routines that take names. Arguments are checked first, so a bad
// argument is reported ahead of the missing instance.
JIX_VPTR request(int argc, JIX_VPTR argv[]) {
  check_names(argc, argv);
  need_instance();
  return JIX_StrToSTRING("");
}

}  // namespace

// Null is how JIX_WinDdeCheck recognises "no error", so a non-zero code must have a text; one
// without its own, such as 0x4004, gets the default.
const char *dde_error_text(unsigned error) {
  switch (error) {
    case 0: return nullptr;
    case kDdeNotInitialized: return "initialization failed";
    case kDdeBusy: return "server busy";
    case kDdeLowMemory:
    case kDdeMemoryError: return "DDEML memory low";
    case kDdeNotProcessed: return "request not processed";
    case kDdeNoConversation: return "unable to establish conversation";
    case kDdeServerDied: return "server died";
    case kDdeDataTimeout:
    case kDdeExecTimeout: return "transaction timed out";
    default: return "unknown system error";
  }
}

JIX_VPTR fn_dde_getservers(int, JIX_VPTR[]) {
  need_instance();
  return JIX_StrToSTRING("");
}
JIX_VPTR fn_dde_gettopics(int argc, JIX_VPTR argv[]) { return request(argc, argv); }
JIX_VPTR fn_dde_getitems(int argc, JIX_VPTR argv[]) { return request(argc, argv); }
JIX_VPTR fn_dde_request(int argc, JIX_VPTR argv[]) { return request(argc, argv); }
void pro_dde_execute(int argc, JIX_VPTR argv[]) {
  check_names(argc, argv);
  need_instance();
}

}  // namespace jix

extern "C" {

void JIX_WinDdeInit(void) { jix::g_instance = 0; }

JIX_PTRINT JIX_WinDdeCallback(unsigned, unsigned, void *, void *, void *, void *, JIX_PTRINT, JIX_PTRINT) {
  return 0;
}

void JIX_WinDdeEnd(void) { jix::g_instance = 0; }

// For example, 0x4002 with longjmp 0 reports "transaction timed out" with MSG_RET and returns 1.
int JIX_WinDdeCheck(unsigned error, int longjmp) {
  const char *text = jix::dde_error_text(error);
  if (!text) return 0;
  JIX_Message(JIX_M_DDE_FAIL, longjmp ? MSG_LONGJMP : MSG_RET, text);
  return 1;
}

}  // extern "C"
