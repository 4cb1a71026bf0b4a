// The interpreter loop over routines assembled with the emit API: values,
// stores, loops, calls of built-in and user routines with frames, and error
// traps; each run must leave no temporary checked out.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "compiler/codegen/code.hpp"
#include "compiler/compile_harness.hpp"
#include "compiler/interp/frame.hpp"
#include "compiler/interp/interp.hpp"
#include "compiler/interp/problk.hpp"
#include "jix_export.h"
#include "runtime/messages/error_state.hpp"
#include "runtime/structs/structref.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/messages/unwind.hpp"
#include "support/own_process.hpp"

using namespace jix;

namespace {

// The compilations put a standard error unit of their own behind unit -2
// (compile_harness.hpp): the suites run in processes of their own when the
// program runs whole, and the others keep the unit start-up made.
JIX_TEST_SUITE_IN_OWN_PROCESS(Interp);
JIX_TEST_SUITE_IN_OWN_PROCESS(InterpDeref);
JIX_TEST_SUITE_IN_OWN_PROCESS(InterpIndexRef);
JIX_TEST_SUITE_IN_OWN_PROCESS(InterpRange);
JIX_TEST_SUITE_IN_OWN_PROCESS(InterpSource);
JIX_TEST_SUITE_IN_OWN_PROCESS(InterpStruct);
JIX_TEST_SUITE_IN_OWN_PROCESS(InterpSysvar);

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
  void store(int slot) {
    var(slot);
    emit_op(r, OP_STORE);
  }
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
  struct Case {
    JIX_LONG a, b, want;
  } cases[] = {{3, 2, 1}, {2, 3, 2}};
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
  struct Case {
    JIX_SYSRTN_PRO fail;
    JIX_LONG y;
  } cases[] = {{io_fails, 2}, {plain_fails, 0}};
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

// Routines whose own containers find no memory, or are asked for more than
// they can hold.
void runs_out_of_memory(int, JIX_VPTR *, char *) { throw std::bad_alloc(); }
void asks_too_much(int, JIX_VPTR *, char *) {
  std::vector<double> v;
  v.reserve(v.max_size() + 1);  // std::length_error
}

// x = 1 & GREEDY & x = 2: the routine fails with the memory message, which
// halts the statement as any error does, instead of ending the process.
TEST(Interp, ARoutineOutOfMemoryFailsWithTheMemoryMessage) {
  for (JIX_SYSRTN_PRO greedy : {runs_out_of_memory, asks_too_much}) {
    JIX_SYSFUN_DEF2 rec{
        reinterpret_cast<JIX_SYSRTN_GENERIC>(greedy), const_cast<char *>("GREEDY"), 0, 0, 0, nullptr};
    Asm a(0);
    a.cnst(1);
    a.store(0);
    emit_call(a.r, kCallResolved | kCallBuiltin, 0, &rec, {});
    a.cnst(2);
    a.store(0);
    interpreter(a.finish(), 0, nullptr);
    EXPECT_EQ(main_var(0)->value.l, 1);
    EXPECT_EQ(error_state_code(), JIX_M_CNTGETMEM);
    EXPECT_STREQ(error_state().msg_text, "Unable to allocate memory: working storage of GREEDY.");
    EXPECT_EQ(temps(), 0);
  }
}

}  // namespace

// ---- System variables, structures, pointers, ranges ---------------------------

namespace {

JIX_VARIABLE double_const(double v) {
  JIX_VARIABLE c{};
  c.type = JIX_TYP_DOUBLE;
  c.value.d = v;
  return c;
}

JIX_SYSVAR *define_sysvar(const char *name, JIX_LONG value, int readonly) {
  JIX_SysvarInitAll();
  JIX_VARIABLE v = long_const(value);
  return JIX_SysvarDefine(name, &v, readonly, nullptr);
}

// A name the compiler could not resolve is looked up on first execution and
// replaced in the instruction by the record.
TEST(InterpSysvar, NameIsResolvedOnceInPlace) {
  JIX_SysvarInitAll();
  Asm a(0);
  int32_t at = emit_sysv(a.r, OP_SYSV, ident("!PI"), true);
  a.store(0);
  UCHAR *code = a.finish();
  interpreter(code, 0, nullptr);
  EXPECT_EQ(main_var(0)->type, JIX_TYP_FLOAT);
  EXPECT_NEAR(main_var(0)->value.f, 3.14159f, 1e-5);
  EXPECT_EQ(code[at + 1], 0);
  EXPECT_EQ(op_ptr(code + at, 8), JIX_SysvarLookup(ident("!PI")));
  EXPECT_EQ(temps(), 0);
}

TEST(InterpSysvar, StoreConvertsToTheVariablesType) {
  JIX_SYSVAR *sv = define_sysvar("!INTERP_T_LONG", 1, 0);
  ASSERT_NE(sv, nullptr);
  Asm a(0);
  emit_const(a.r, double_const(7.5));
  emit_sysv(a.r, OP_SYSVSTORE, sv, false);
  emit_sysv(a.r, OP_SYSV, sv, false);
  a.store(0);
  interpreter(a.finish(), 0, nullptr);
  EXPECT_EQ(main_var(0)->type, JIX_TYP_LONG);
  EXPECT_EQ(main_var(0)->value.l, 7);
  EXPECT_EQ(temps(), 0);
}

// Errors of system-variable instructions: each halts the main level with
// its code and leaves no temporary behind.
TEST(InterpSysvar, Errors) {
  JIX_SYSVAR *ro = define_sysvar("!INTERP_T_RO", 1, 1);
  ASSERT_NE(ro, nullptr);
  struct Case {
    const char *what;
    void (*emit)(PROBLK *, JIX_SYSVAR *);
    int code;
  } cases[] = {
      {"unknown name", [](PROBLK *r, JIX_SYSVAR *) { emit_sysv(r, OP_SYSV, ident("!NO_SUCH_SYSVAR"), true); },
       JIX_M_NOTSYSVAR},
      {"read-only store",
       [](PROBLK *r, JIX_SYSVAR *sv) {
         emit_const(r, double_const(2));
         emit_op_u16(r, OP_POSTCOPY, 1, 0);  // a temporary value must be freed too
         emit_op(r, OP_POP);
         emit_sysv(r, OP_SYSVSTORE, sv, false);
       },
       JIX_M_SYSV_NOWRT},
      {"subscripted store into a scalar",
       [](PROBLK *r, JIX_SYSVAR *sv) {
         emit_const(r, long_const(5));
         emit_const(r, long_const(0));
         emit_sysv_index(r, OP_SYSVINDEXSTORE, true, sv, false, 1, 0);
       },
       JIX_M_NOTARRAY},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Asm a(0);
    c.emit(a.r, ro);
    interpreter(a.finish(), 0, nullptr);
    EXPECT_EQ(error_state_code(), c.code);
    EXPECT_EQ(JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP), 0);
  }
}

// s = {p: {q: 5L}, b: 2L}; then s.b and s.p.q, where the second OP_REFBASE
// continues the open reference instead of popping a base.
TEST(InterpStruct, BuildAndFetchNestedTags) {
  Asm a(0);
  a.cnst(5);
  emit_struct(a.r, false, nullptr, {ident("Q")}, 1);
  a.cnst(2);
  emit_struct(a.r, false, nullptr, {ident("P"), ident("B")}, 2);
  a.store(0);
  a.var(0);
  emit_op(a.r, OP_REFBASE);
  emit_tag(a.r, ident("B"));
  emit_op_byte(a.r, OP_REFFETCH, 1);
  a.store(1);
  a.var(0);
  emit_op(a.r, OP_REFBASE);
  emit_tag(a.r, ident("P"));
  emit_op(a.r, OP_REFBASE);
  emit_tag(a.r, ident("Q"));
  emit_op_byte(a.r, OP_REFFETCH, 1);
  a.store(2);
  interpreter(a.finish(), 0, nullptr);
  EXPECT_EQ(main_var(0)->type, JIX_TYP_STRUCT);
  EXPECT_EQ(main_var(1)->value.l, 2);
  EXPECT_EQ(main_var(2)->value.l, 5);
  EXPECT_EQ(struct_ref_level_count(), 0);
  EXPECT_EQ(temps(), 0);
}

// s.b = 7.5 converts to the tag's type; s.b++ increments in place.
TEST(InterpStruct, StoreAndIncrementThroughTag) {
  Asm a(0);
  a.cnst(1);
  emit_struct(a.r, false, nullptr, {ident("B")}, 1);
  a.store(0);
  emit_const(a.r, double_const(7.5));
  a.var(0);
  emit_op(a.r, OP_REFBASE);
  emit_tag(a.r, ident("B"));
  emit_op_byte(a.r, OP_REFSTORE, 1);
  a.var(0);
  emit_op(a.r, OP_REFBASE);
  emit_tag(a.r, ident("B"));
  emit_op_byte(a.r, OP_REFINC, 1);
  a.var(0);
  emit_op(a.r, OP_REFBASE);
  emit_tag(a.r, ident("B"));
  emit_op_byte(a.r, OP_REFFETCH, 1);
  a.store(1);
  interpreter(a.finish(), 0, nullptr);
  EXPECT_EQ(main_var(1)->type, JIX_TYP_LONG);
  EXPECT_EQ(main_var(1)->value.l, 8);
  EXPECT_EQ(temps(), 0);
}

// An error in the middle of a reference abandons its level.
TEST(InterpStruct, ErrorInTagStepClosesTheReference) {
  Asm a(0);
  a.cnst(1);
  emit_struct(a.r, false, nullptr, {ident("B")}, 1);
  a.store(0);
  a.var(0);
  emit_op(a.r, OP_REFBASE);
  emit_tag(a.r, ident("NOSUCH"));
  emit_op_byte(a.r, OP_REFFETCH, 1);
  a.store(1);
  interpreter(a.finish(), 0, nullptr);
  EXPECT_EQ(error_state_code(), JIX_M_TAG_UNDEF);
  EXPECT_EQ(struct_ref_level_count(), 0);
}

JIX_VARIABLE ptr_const(JIX_HVID id) {
  JIX_VARIABLE c{};
  c.type = JIX_TYP_PTR;
  c.value.hvid = id;
  return c;
}

// *p reads and stores the heap variable itself.
TEST(InterpDeref, ReadAndStoreThroughPointer) {
  main_program_init();
  JIX_VARIABLE v = long_const(5);
  JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, &v, 0, MSG_LONGJMP);
  ASSERT_NE(hv, nullptr);
  Asm a(0);
  emit_const(a.r, ptr_const(hv->hvid));
  emit_op(a.r, OP_DEREF);
  a.store(0);
  a.cnst(9);
  emit_const(a.r, ptr_const(hv->hvid));
  emit_op(a.r, OP_DEREF);
  emit_op(a.r, OP_STORE);
  interpreter(a.finish(), 0, nullptr);
  EXPECT_EQ(main_var(0)->value.l, 5);
  EXPECT_EQ(hv->var.type, JIX_TYP_LONG);
  EXPECT_EQ(hv->var.value.l, 9);
  EXPECT_EQ(temps(), 0);
}

TEST(InterpDeref, Errors) {
  struct Case {
    const char *what;
    JIX_VARIABLE operand;
    int code;
  } cases[] = {
      {"null pointer", ptr_const(0), JIX_M_PTR_NULL},
      {"no such heap variable", ptr_const(987654321), JIX_M_PTR_BAD},
      {"not a pointer", long_const(3), JIX_M_REQPTR},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Asm a(0);
    emit_const(a.r, c.operand);
    emit_op(a.r, OP_DEREF);
    a.store(0);
    interpreter(a.finish(), 0, nullptr);
    EXPECT_EQ(error_state_code(), c.code);
  }
}

// [2:6] and [10:0:-3]; the operands and the result leave no temporary.
TEST(InterpRange, MakesTheIndexArray) {
  struct Case {
    std::vector<JIX_LONG> operands;
    std::vector<JIX_LONG> expect;
  } cases[] = {
      {{2, 6}, {2, 3, 4, 5, 6}},
      {{10, 0, -3}, {10, 7, 4, 1}},
  };
  for (const Case &c : cases) {
    Asm a(0);
    for (JIX_LONG v : c.operands) {
      a.cnst(v);
      emit_op_u16(a.r, OP_POSTCOPY, 1, 0);  // temporaries, as computed operands are
      emit_op(a.r, OP_POP);
    }
    emit_op_u16(a.r, OP_RANGE, 0, static_cast<uint16_t>(c.operands.size()));
    a.store(0);
    interpreter(a.finish(), 0, nullptr);
    JIX_VPTR r = main_var(0);
    ASSERT_TRUE(r->flags & JIX_VAR_ARRAY);
    ASSERT_EQ(r->value.arr->n_elts, static_cast<JIX_MEMINT>(c.expect.size()));
    auto *d = reinterpret_cast<JIX_LONG *>(r->value.arr->data);
    for (size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ(d[i], c.expect[i]);
    EXPECT_EQ(temps(), 0);
  }
}

// The left operand of a compound assignment with its subscripts popped:
// the right-hand value above them stays on top, the element comes next.
TEST(InterpIndexRef, PoppedSubscriptsLeaveTheRightHandValueOnTop) {
  Asm a(0);
  a.cnst(10);
  a.cnst(12);
  emit_op_u16(a.r, OP_RANGE, 0, 2);
  a.store(0);
  a.cnst(1);    // the subscript
  a.cnst(100);  // the right-hand value
  a.var(0);
  emit_index(a.r, OP_INDEXREF, true, 1, 0);
  emit_op_byte(a.r, OP_SUBTRACT, 0);
  a.store(1);
  interpreter(a.finish(), 0, nullptr);
  JIX_VPTR r = main_var(1);
  EXPECT_EQ(r->type, JIX_TYP_LONG);
  if (r->flags & JIX_VAR_ARRAY) {
    ASSERT_EQ(r->value.arr->n_elts, 1);
    EXPECT_EQ(*reinterpret_cast<JIX_LONG *>(r->value.arr->data), 89);
  } else {
    EXPECT_EQ(r->value.l, 89);
  }
  EXPECT_EQ(temps(), 0);
}

// ---- Statements run from source text ------------------------------------------

class InterpSource : public ::testing::Test {
 protected:
  void SetUp() override {
    JIX_HOST_INIT init{JIX_INIT_QUIET, 0, nullptr, nullptr};
    ASSERT_TRUE(JIX_Initialize(&init));
    JIX_ToutPush(jixtest::capture_output);
  }
  void TearDown() override { JIX_ToutPop(); }
  // Runs the statements one after the other; the text printed.
  static std::string run(std::initializer_list<const char *> statements) {
    jixtest::compile_output().clear();
    for (const char *s : statements) JIX_ExecuteStr(s);
    return jixtest::compile_output();
  }
};

// The loop variable takes each element as a scalar of the element type.
TEST_F(InterpSource, ForeachVisitsEachElement) {
  struct Case {
    const char *loop;
    const char *want;
  } cases[] = {
      {"foreach e, [3, 4, 5] do s = s + e", "      12\n"},
      {"foreach e, [[1, 2], [3, 4]] do s = s + e", "      10\n"},
      {"foreach e, 7 do s = s + e", "       7\n"},
      {"foreach e, [2.5, 0.5] do s = s + e", "      3.00000\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(run({"s = 0", c.loop, "print, s"}), c.want) << c.loop;
    EXPECT_EQ(run({"help, e"}).find("Array"), std::string::npos) << c.loop;
  }
  EXPECT_EQ(run({"t = ''", "foreach w, ['ab', 'c', 'de'] do t = t + w + '.'", "print, t"}), "ab.c.de.\n");
}

// The key variable gets the element index; BREAK and CONTINUE work.
TEST_F(InterpSource, ForeachKeyBreakAndContinue) {
  EXPECT_EQ(run({"s = 0", "foreach e, [10, 20, 30], k do s = s + k * e", "print, s, k"}),
            "                    80                     2\n");
  EXPECT_EQ(
      run({"s = 0", "foreach e, [1, 2, 3, 4] do begin & if e eq 3 then break & s = s + e & endforeach", "print, s"}),
      "       3\n");
  EXPECT_EQ(run({"s = 0", "foreach e, [1, 2, 3, 4] do begin & if e eq 2 then continue & s = s + e & endforeach",
                 "print, s"}),
            "       8\n");
}

// Iterating the loop variable itself, or a variable the body shortens, and
// empty values that skip the body.
TEST_F(InterpSource, ForeachEdges) {
  EXPECT_EQ(run({"x = [1, 2, 3]", "s = 0", "foreach x, x do s = s + x", "print, s"}), "       6\n");
  EXPECT_EQ(
      run({"a = [1, 2, 3, 4]", "n = 0", "foreach e, a do begin & n = n + 1 & a = [0] & endforeach", "print, n"}),
      "       1\n");
  EXPECT_EQ(run({"n = 0", "foreach e, !null do n = n + 1", "print, n"}), "       0\n");
  EXPECT_EQ(run({"n = 0", "p = ptr_new()", "foreach e, p do n = n + 1", "print, n"}), "       0\n");
  EXPECT_EQ(JIX_ExecuteStr("foreach e, never_defined do n = 1"), JIX_M_UNDEFVAR);
  EXPECT_EQ(JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP), 0);
}

// a[s]++ and a[s]-- step the selected elements in place.
TEST_F(InterpSource, SubscriptedIncrementAndDecrement) {
  struct Case {
    const char *step;
    const char *want;
  } cases[] = {
      {"a[1]++", "       1       3       3       4\n"},         {"a[0:2]--", "       0       1       2       4\n"},
      {"a[[3, 0, 3]]++", "       2       2       3       6\n"}, {"a[1, 0]++", "       1       3       3       4\n"},
      {"++a[3]", "       1       2       3       5\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(run({"a = [1, 2, 3, 4]", c.step, "print, a"}), c.want) << c.step;
  }
  EXPECT_EQ(run({"b = [1.5, 2.5]", "b[1]++", "print, b"}), "      1.50000      3.50000\n");
  EXPECT_NE(JIX_ExecuteStr("a[9]++"), 0);
  EXPECT_EQ(run({"print, a"}), "       1       2       3       5\n");
  EXPECT_EQ(JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP), 0);
}

// STOP with values prints them, as PRINT would, before it stops.
TEST_F(InterpSource, StopPrintsItsValues) {
  std::string out = run({"x = 5", "stop, 'at', x * 2", "y = 1"});
  EXPECT_EQ(out.rfind("at      10\n", 0), 0u) << out;
  EXPECT_EQ(run({"print, y"}), "       1\n");  // the level goes on after the stop
  EXPECT_EQ(JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP), 0);
}

// EXECUTE runs its string in the caller's frame and returns 1, or 0 when the
// statement does not compile or fails while running.
TEST_F(InterpSource, ExecuteRunsInTheCallersFrame) {
  struct Case {
    const char *call;
    const char *want;
  } cases[] = {
      {"r = execute('q = 6 * 7')", "       1      42\n"},
      {"r = execute('q = 1 +')", "       0      42\n"},
      {"r = execute('q = no_such_var + 1')", "       0      42\n"},
      {"r = execute('q = 5', 1)", "       1       5\n"},
      {"r = execute('q = 9', 1, 1)", "       1       9\n"},
  };
  JIX_ExecuteStr("q = 42");
  for (const Case &c : cases) {
    run({c.call});
    EXPECT_EQ(run({"print, r, q"}), c.want) << c.call;
  }
  EXPECT_EQ(JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP), 0);
}

}  // namespace
