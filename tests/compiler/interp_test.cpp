// The interpreter loop over routines assembled with the emit API: values,
// stores, loops, calls of built-in and user routines with frames, and error
// traps; each run must leave no temporary checked out.
#include <gtest/gtest.h>

#include <cstring>

#include "compiler/code.hpp"
#include "compiler/frame.hpp"
#include "compiler/problk.hpp"
#include "jix_export.h"
#include "runtime/error_state.hpp"
#include "runtime/sysrtn.hpp"
#include "runtime/unwind.hpp"

using namespace jix;

namespace {

JIX_IDENT *ident(const char *name) { return JIX_IdentHash(name, 0, 0, MSG_LONGJMP, nullptr); }

JIX_VARIABLE long_const(JIX_LONG v) {
  JIX_VARIABLE c{};
  c.type = JIX_TYP_LONG;
  c.value.l = v;
  return c;
}

// A routine under assembly; n_vars slots, n_params of them parameters.
struct Asm {
  PROBLK *r;
  explicit Asm(int n_vars, int n_params = 0, bool function = false)
      : r(JIX_ProgramDefNew(n_params, MSG_LONGJMP, nullptr)) {
    main_program_init();
    codegen_begin(r);
    r->n_vars = n_vars;
    r->n_params = n_params;
    if (function) r->flags |= JIX_PROBLK_F_FUNCTION;
  }
  ~Asm() { program_def_free(r); }
  void cnst(JIX_LONG v) { emit_const(r, long_const(v)); }
  void var(int slot) { emit_op_u16(r, OP_LVARX16, 0, static_cast<uint16_t>(slot * 24)); }
  void store(int slot) { var(slot); emit_op(r, OP_STORE); }
  UCHAR *finish() {
    emit_op(r, OP_END);
    codegen_end();
    if (r->stack_depth < 16) r->stack_depth = 16;
    return r->code;
  }
};

JIX_VPTR main_var(int slot) { return frame_slot(main_frame(), static_cast<uint32_t>(slot * 24)); }

int temps() { return JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP); }

// s = 0L & for i = 0L, 9 do s = s + i
TEST(Interp, ForLoopSumsIntoALocal) {
  Asm a(0);
  a.cnst(0);
  a.store(0);
  a.cnst(0);
  a.var(1);
  a.cnst(9);
  int32_t head = Insn(OP_FOR).emit(a.r);
  a.var(0);
  a.var(1);
  emit_op_byte(a.r, OP_ADD, 0);
  a.store(0);
  int32_t next = emit_jump(a.r, OP_FORNEXT);
  code_patch_rel(a.r, next, head);
  code_patch_rel(a.r, head, next);
  interpreter(a.finish(), 0, nullptr);
  EXPECT_EQ(main_var(0)->type, JIX_TYP_LONG);
  EXPECT_EQ(main_var(0)->value.l, 45);
  EXPECT_EQ(main_var(1)->value.l, 10);  // stepped past the limit
  EXPECT_EQ(temps(), 0);
}

// A loop whose start already exceeds its limit runs no time.
TEST(Interp, ForLoopPastItsLimitIsSkipped) {
  Asm a(0);
  a.cnst(7);
  a.store(0);
  a.cnst(5);
  a.var(1);
  a.cnst(1);
  int32_t head = Insn(OP_FOR).emit(a.r);
  a.cnst(99);
  a.store(0);
  int32_t next = emit_jump(a.r, OP_FORNEXT);
  code_patch_rel(a.r, next, head);
  code_patch_rel(a.r, head, next);
  interpreter(a.finish(), 0, nullptr);
  EXPECT_EQ(main_var(0)->value.l, 7);
  EXPECT_EQ(temps(), 0);
}

// if 3 gt 2 then x = 1 else x = 2, by JUMPF and JUMP.
TEST(Interp, ConditionalJumps) {
  struct Case { JIX_LONG a, b, want; } cases[] = {{3, 2, 1}, {2, 3, 2}};
  for (const Case &c : cases) {
    Asm a(0);
    a.cnst(c.a);
    a.cnst(c.b);
    emit_op_byte(a.r, OP_GT, 0);
    int32_t jf = emit_jump(a.r, OP_JUMPF);
    a.cnst(1);
    a.store(0);
    int32_t j = emit_jump(a.r, OP_JUMP);
    code_patch_rel(a.r, jf, a.r->code_len);
    a.cnst(2);
    a.store(0);
    code_patch_rel(a.r, j, a.r->code_len);
    interpreter(a.finish(), 0, nullptr);
    EXPECT_EQ(main_var(0)->value.l, c.want) << c.a << " gt " << c.b;
    EXPECT_EQ(temps(), 0);
  }
}

// x = LONG(2.0) * 3: a built-in function call in an expression.
TEST(Interp, BuiltinFunctionCall) {
  JIX_SYSFUN_DEF2 *rec = sysrtn_lookup(true, "LONG");
  ASSERT_NE(rec, nullptr);
  Asm a(0);
  JIX_VARIABLE two{};
  two.type = JIX_TYP_DOUBLE;
  two.value.d = 2.0;
  emit_const(a.r, two);
  emit_call(a.r, kCallResolved | kCallFunction | kCallBuiltin, 1, rec, {});
  a.cnst(3);
  emit_op_byte(a.r, OP_MUL, 0);
  a.store(0);
  interpreter(a.finish(), 0, nullptr);
  EXPECT_EQ(main_var(0)->type, JIX_TYP_LONG);
  EXPECT_EQ(main_var(0)->value.l, 6);
  EXPECT_EQ(temps(), 0);
}

// FUNCTION TWICE, v: return, v + v. The caller passes an expression and a
// named variable; the callee's frame goes away with its temporaries.
TEST(Interp, UserFunctionReturnsItsValue) {
  Asm f(1, 1, true);
  f.r->name = ident("TWICE");
  emit_op_u16(f.r, OP_PARAM, 0, 0);
  emit_op_u16(f.r, OP_PARAM, 0, 0);
  emit_op_byte(f.r, OP_ADD, 0);
  emit_op(f.r, OP_RETURN);
  f.finish();

  Asm a(0);
  a.cnst(20);
  a.store(0);
  a.var(0);
  emit_call(a.r, kCallResolved | kCallFunction, 1, f.r, {});
  a.cnst(1);
  emit_call(a.r, kCallResolved | kCallFunction, 1, f.r, {});
  emit_op_byte(a.r, OP_ADD, 0);
  a.store(1);
  interpreter(a.finish(), 0, nullptr);
  EXPECT_EQ(main_var(1)->value.l, 42);
  EXPECT_EQ(main_var(0)->value.l, 20);
  EXPECT_EQ(current_frame(), main_frame());
  EXPECT_EQ(temps(), 0);
}

// PRO SETIT, x, VALUE=v: x = v. The named argument is passed by reference,
// the keyword by abbreviation.
TEST(Interp, ProcedureWritesThroughByReferenceAndKeyword) {
  Asm p(2, 2);
  p.r->name = ident("SETIT");
  auto **table = reinterpret_cast<JIX_IDENT **>(p.r->data_end - 16);
  table[0] = nullptr;
  table[1] = ident("VALUE");
  emit_op_u16(p.r, OP_PARAM, 0, 1);
  emit_op_u16(p.r, OP_PARAM, 0, 0);
  emit_op(p.r, OP_STORE);
  emit_op(p.r, OP_RETEND);
  p.finish();

  Asm a(0);
  a.var(0);
  a.cnst(17);
  emit_call(a.r, kCallResolved, 2, p.r, {{1, "VAL"}});
  interpreter(a.finish(), 0, nullptr);
  EXPECT_EQ(main_var(0)->value.l, 17);
  EXPECT_EQ(temps(), 0);
}

// Calling a routine that has no code is an error of the call.
TEST(Interp, UndefinedRoutineUnwinds) {
  PROBLK *empty = JIX_RoutineGetOrCreate(ident("NOSUCHPRO"), user_procedures());
  Asm a(0);
  emit_call(a.r, kCallResolved, 0, empty, {});
  interpreter(a.finish(), 0, nullptr);
  EXPECT_EQ(error_state_code(), JIX_M_UPRO_UNDEF);
  EXPECT_EQ(current_frame(), main_frame());
}

// PRO INNER: a CASE without a match (an error).
// FUNCTION OUTER: catch, err & if err ne 0 then return, err & inner & return, 0
// The error inside the called routine unwinds to OUTER's CATCH, which
// resumes after the CATCH statement with err set to the error code.
TEST(Interp, ErrorInCalledRoutineUnwindsToCatch) {
  Asm inner(0);
  inner.r->name = ident("INNER");
  inner.cnst(5);
  inner.cnst(6);
  emit_jump(inner.r, OP_CASETEST, 8);  // no match: on to NOCASE
  emit_op(inner.r, OP_NOCASE);
  emit_op(inner.r, OP_RETEND);
  inner.finish();

  JIX_SYSFUN_DEF2 *catch_rec = sysrtn_lookup(false, "CATCH");
  ASSERT_NE(catch_rec, nullptr);
  Asm outer(1, 0, true);
  outer.r->name = ident("OUTER");
  emit_op_u16(outer.r, OP_LVAR16, 0, 0);
  emit_call(outer.r, kCallResolved | kCallBuiltin, 1, catch_rec, {});
  emit_op_u16(outer.r, OP_LVAR16, 0, 0);
  outer.cnst(0);
  emit_op_byte(outer.r, OP_NE, 0);
  int32_t jf = emit_jump(outer.r, OP_JUMPF);
  emit_op_u16(outer.r, OP_LVAR16, 0, 0);
  emit_op(outer.r, OP_RETURN);
  code_patch_rel(outer.r, jf, outer.r->code_len);
  emit_call(outer.r, kCallResolved, 0, inner.r, {});
  outer.cnst(0);
  emit_op(outer.r, OP_RETURN);
  outer.finish();

  JIX_SYSPROC_CALL call{};
  call.is_function = 1;
  call.routine = outer.r;
  JIX_InterpCallFromSysproc(&call);
  ASSERT_NE(call.result, nullptr);
  EXPECT_EQ(call.result->value.l, JIX_M_NOCASEMATCH);
  JIX_Deltmp(call.result);
  EXPECT_EQ(error_state_code(), JIX_M_NOCASEMATCH);
  EXPECT_EQ(current_frame(), main_frame());
  EXPECT_EQ(temps(), 0);
}

// A procedure that fails as input/output fails.
void io_fails(int, JIX_VPTR *, char *) { JIX_Message(JIX_M_NOCASEMATCH, MSG_IO_LONGJMP); }
void plain_fails(int, JIX_VPTR *, char *) { JIX_Message(JIX_M_NOCASEMATCH, MSG_LONGJMP); }

// on_ioerror, bad & x = 1 & FAIL & y = 3 & bad: y = 2
// An I/O error resumes at the target; another error ignores it and stops.
TEST(Interp, OnIoErrorResumesOnlyForIoErrors) {
  struct Case { JIX_SYSRTN_PRO fail; JIX_LONG y; } cases[] = {{io_fails, 2}, {plain_fails, 0}};
  for (const Case &c : cases) {
    JIX_SYSFUN_DEF2 rec{reinterpret_cast<JIX_SYSRTN_GENERIC>(c.fail), const_cast<char *>("FAIL"), 0, 0, 0, nullptr};
    Asm a(0);
    a.cnst(0);
    a.store(1);
    int32_t on = emit_jump(a.r, OP_ONIOERROR);
    a.cnst(1);
    a.store(0);
    emit_call(a.r, kCallResolved | kCallBuiltin, 0, &rec, {});
    a.cnst(3);
    a.store(1);
    int32_t j = emit_jump(a.r, OP_JUMP);
    code_patch_rel(a.r, on, a.r->code_len);
    a.cnst(2);
    a.store(1);
    code_patch_rel(a.r, j, a.r->code_len);
    interpreter(a.finish(), 0, nullptr);
    EXPECT_EQ(main_var(0)->value.l, 1);
    EXPECT_EQ(main_var(1)->value.l, c.y);
    EXPECT_EQ(temps(), 0);
    main_frame()->ioerror_target = 0;
  }
}

}  // namespace
