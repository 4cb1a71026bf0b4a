// The one-argument elementwise routines of the language (ABS, ACOS, ALOG,
// ALOG10, ALOG2, ASIN, ATAN, COS, COSH, EXP, LOGICAL_TRUE, SIGNUM, SIN, SINH,
// SQRT, TAN, TANH): each runs the unary engine over its operation's kernel
// table and type maps, with the thread-pool keywords of the call.
#include "runtime/routines/sysrtn.hpp"
#include "viz/array_routines.hpp"

namespace jix {

namespace {

template <int Op> JIX_VPTR fn_unary(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_OperUnaryDispatch(argc, argv, argk, nullptr, JIX_OperUnaryTypeMaps(Op), JIX_OperUnaryTable(Op));
}

// ATAN(x [, /PHASE]): with PHASE a complex argument gives its phase angle.
JIX_VPTR fn_atan(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int phase;
    JIX_TPOOL_KW tp;
  };
  static const JIX_KW_ITEM table[] = {{"PHASE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, phase)},
                                      JIX_TPOOL_KW_ENTRIES(Kw, tp, 1),
                                      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> k;
  JIX_VPTR plain[1] = {};
  JIX_KWProcessByOffset(argc, argv, argk, table, plain, 1, &k.kw);
  const bool complex = plain[0]->type == JIX_TYP_COMPLEX || plain[0]->type == JIX_TYP_DCOMPLEX;
  const int op = k.kw.phase && complex ? JIX_UOP_ATAN_PHASE : JIX_UOP_ATAN;
  return JIX_OperUnaryDispatch(1, plain, nullptr, &k.kw.tp, JIX_OperUnaryTypeMaps(op), JIX_OperUnaryTable(op));
}

constexpr uint32_t kKw = kRtnKeywords;

JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(fn_unary<JIX_UOP_ABS>), const_cast<char *>("ABS"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_ACOS>), const_cast<char *>("ACOS"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_ALOG>), const_cast<char *>("ALOG"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_ALOG10>), const_cast<char *>("ALOG10"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_ALOG2>), const_cast<char *>("ALOG2"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_ASIN>), const_cast<char *>("ASIN"), 1, 1, kKw, nullptr},
    {rtn_code(fn_atan), const_cast<char *>("ATAN"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_COS>), const_cast<char *>("COS"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_COSH>), const_cast<char *>("COSH"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_EXP>), const_cast<char *>("EXP"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_ISTRUE>), const_cast<char *>("LOGICAL_TRUE"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_SIGNUM>), const_cast<char *>("SIGNUM"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_SIN>), const_cast<char *>("SIN"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_SINH>), const_cast<char *>("SINH"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_SQRT>), const_cast<char *>("SQRT"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_TAN>), const_cast<char *>("TAN"), 1, 1, kKw, nullptr},
    {rtn_code(fn_unary<JIX_UOP_TANH>), const_cast<char *>("TANH"), 1, 1, kKw, nullptr},
};

}  // namespace

RoutineTable unary_routine_table() { return {g_functions, {}}; }

}  // namespace jix
