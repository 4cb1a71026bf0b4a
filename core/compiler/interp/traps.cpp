#include "compiler/interp/traps.hpp"

#include <cstring>

#include "compiler/interp/frame.hpp"
#include "compiler/devtools/help.hpp"
#include "compiler/interp/interp.hpp"
#include "runtime/messages/error_state.hpp"
#include "runtime/messages/message.hpp"

namespace jix {
namespace {

// The message layer's view of the frames, current first.
int frames_hook(MessageFrame *out, int max) {
  int n = 0;
  for (JIX_FRAME *f = current_frame(); f && n < max; f = f->caller, ++n) {
    MessageFrame &m = out[n];
    m = MessageFrame{};
    m.on_ioerror = f->ioerror_target != 0;
    m.nested_first = f->nested_first != 0;
    m.catch_active = f->catch_var != nullptr;
    m.routine = f->routine ? f->routine->name : nullptr;
    const char *file = "";
    int line = 0;
    frame_source_position(f, &file, &line);
    m.line = line;
    m.file.s = const_cast<char *>(file);  // the permanent path of the routine's source record
    m.file.slen = static_cast<int32_t>(std::strlen(file));
    bool quiet = false;
    m.in_execute = interp_execute_state(f, &quiet);
    m.execute_quiet = quiet;
  }
  return n;
}

// Pops frames above target, releasing their temporaries.
void pop_to(JIX_FRAME *target) {
  while (current_frame() != target && current_frame()->caller) frame_pop(nullptr);
}

// After an error resumes in frame f: its temporaries are gone (their values
// freed), and back at the main level the pool is reset as well.
void clean_after(JIX_FRAME *f) {
  JIX_TmpvarControl(JIX_TMPVAR_CTL_RELEASE);
  if (f == main_frame()) JIX_TmpvarPoolReset();
}

}  // namespace

void traps_install_hooks() { message_hooks().frames = frames_hook; }

bool trap_resolve(const MessageUnwind &u, JIX_FRAME *first, TrapResume &out) {
  JIX_FRAME *cur = current_frame();
  int action = u.action & MSG_ACTION_MASK;
  if (action == MSG_IO_LONGJMP && cur->ioerror_target) {
    clean_after(cur);
    out = {cur, reinterpret_cast<UCHAR *>(cur->ioerror_target), 0};
    return true;
  }
  // The innermost CATCH within the activation. A CATCH whose code is gone
  // (it was established by a statement typed at the prompt that has ended)
  // takes the error and ends what is running: back at the prompt.
  for (JIX_FRAME *f = cur;; f = f->caller) {
    if (f->catch_var) {
      pop_to(f);
      clean_after(f);
      JIX_VPTR v = f->catch_var;
      JIX_Delvar(v);
      v->type = JIX_TYP_LONG;
      v->value.l = error_state_code();
      out = {f, f->catch_resume, f->catch_resume ? f->catch_depth : 0};
      return true;
    }
    if (f == first || !f->caller) break;
  }
  if (first->nested_first) {
    pop_to(first);
    return false;
  }
  // ON_ERROR: the innermost frame that set it decides.
  JIX_FRAME *setter = nullptr;
  for (JIX_FRAME *f = cur; f; f = f->caller)
    if (f->on_error_set) {
      setter = f;
      break;
    }
  JIX_FRAME *stop = cur;
  if (setter) {
    switch (setter->on_error) {
      case 1: stop = main_frame(); break;
      case 2: stop = setter->caller ? setter->caller : setter; break;
      case 3: stop = setter; break;
      default: break;
    }
  }
  pop_to(stop);
  clean_after(stop);
  stop->resume = stop->stmt_start;
  JIX_MessagePrintTraceback("Execution halted at:", 1);
  out = {stop, nullptr, 0};
  return true;
}

void traps_drop_in_code(const UCHAR *begin, const UCHAR *end) {
  for (JIX_FRAME *f = current_frame(); f; f = f->caller) {
    if (f->catch_resume >= begin && f->catch_resume < end) f->catch_resume = nullptr;
    auto *target = reinterpret_cast<const UCHAR *>(f->ioerror_target);
    if (target >= begin && target < end) f->ioerror_target = 0;
  }
}

void traps_variables_moved(const JIX_VARIABLE *begin, const JIX_VARIABLE *end, JIX_VARIABLE *to) {
  for (JIX_FRAME *f = current_frame(); f; f = f->caller)
    if (f->catch_var >= begin && f->catch_var < end) f->catch_var = to + (f->catch_var - begin);
}

void traps_variable_gone(JIX_VPTR v) {
  for (JIX_FRAME *f = current_frame(); f; f = f->caller)
    if (f->catch_var == v) f->catch_var = nullptr;
}

void traps_statement_ended() { clean_after(current_frame()); }

UCHAR *traps_builtin_interrupted() {
  JIX_FRAME *f = current_frame();
  clean_after(f);
  f->resume = f->stmt_start;
  return f->resume;
}

void catch_routine(int argc, JIX_VPTR argv[], char *argk) {
  struct KwResult {
    JIX_KW_RESULT_FIRST_FIELD;
    int cancel;
  };
  static const JIX_KW_ITEM table[] = {
      {"CANCEL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(KwResult, cancel)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwResult kw{};
  JIX_VPTR plain[1] = {nullptr};
  int n = JIX_KWProcessByOffset(argc, argv, argk, table, plain, 1, &kw);
  if (kw._jix_kw_free) JIX_KWFree();
  JIX_FRAME *f = current_frame();
  if (kw.cancel) {
    f->catch_var = nullptr;
    return;
  }
  if (n != 1) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  JIX_VPTR v = plain[0];
  if (v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) JIX_MessageVarError(JIX_M_NOEXPR, v, MSG_LONGJMP);
  JIX_Delvar(v);
  v->type = JIX_TYP_LONG;
  v->value.l = 0;
  f->catch_var = v;
  f->catch_resume = interp_call_next_pc();
  f->catch_depth = interp_call_depth();
}

void on_error_routine(int, JIX_VPTR argv[], char *) {
  JIX_VPTR v = JIX_VarTypeConvert(argv[0], JIX_TYP_LONG);
  JIX_LONG n = v->value.l;
  if (v != argv[0] && (v->flags & JIX_VAR_TEMP)) JIX_Deltmp(v);
  if (n < 0 || n > 3) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "ON_ERROR setting must be 0 to 3");
  JIX_FRAME *f = current_frame();
  f->on_error = static_cast<UCHAR>(n);
  f->on_error_set = 1;
}

}  // namespace jix
