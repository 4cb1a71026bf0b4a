// Functions that ask how a routine was called: KEYWORD_SET and ARG_PRESENT.
#include "compiler/interp/frame.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {

namespace {

// KEYWORD_SET: 1 when the value is defined and true; an array of more than
// one element, a structure or a file variable counts as set.
JIX_VPTR fn_keyword_set(int, JIX_VPTR argv[], char *) {
  JIX_VPTR v = argv[0];
  if (v->type == JIX_TYP_UNDEF) return JIX_GettmpInt(0);
  return JIX_GettmpInt(JIX_VarIsTrue(v, JIX_VAR_ISTRUE_ARR_1ELT_ELSE_TRUE | JIX_VAR_ISTRUE_INT) ? 1 : 0);
}

// ARG_PRESENT: 1 when the argument is a parameter of the calling routine
// that is bound to a variable of its caller, so that what the routine stores
// in it reaches the caller.
JIX_VPTR fn_arg_present(int, JIX_VPTR argv[], char *) {
  JIX_FRAME *f = current_frame();
  if (!f || !f->args) return JIX_GettmpInt(0);
  for (int i = 0; i < f->n_args; ++i)
    if (f->args[i] == argv[0] && argv[0] != &f->vars[i]) return JIX_GettmpInt(1);
  return JIX_GettmpInt(0);
}

constexpr uint32_t kNoProfile = JIX_SYSFUN_DEF_F_NOPROFILE;

JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(fn_keyword_set), const_cast<char *>("KEYWORD_SET"), 1, 1, kNoProfile, nullptr},
    {rtn_code(fn_arg_present), const_cast<char *>("ARG_PRESENT"), 1, 1, kNoProfile, nullptr},
};

}  // namespace

RoutineTable argument_routine_table() { return {g_functions, {}}; }

}  // namespace jix
