// The routine frame with a procedure of the tests' own built from the
// frame's parts (FRAMETEST, registered as IMSLTEST_FRAME) and a scripted
// export that calls its vector thunk back:
//   IMSLTEST_FRAME, precision, status, fname, x, n, result [, opt [, companion]]
// passes (x, n, result) and, when opt is given, option 777 with opt as a
// double and the companion as an integer.
#include "imsl_frame.hpp"

#include <functional>

#include "imsl_fixture.hpp"

namespace {

using imsl::Arg;
using imsl::ArgSpec;
using imsltest::Session;

const jixnum_export kScripted = imsl_20441;
imsl::FunctionSlot g_slot;
int g_released = 0;
int g_abort_seen = 0;

void frame_test_proc(int argc, JIX_VPTR argv[], char *) {
  static const ArgSpec specs[] = {imsl::opt(Arg::Name),    imsl::req(Arg::Address), imsl::req(Arg::Value),
                                  imsl::req(Arg::Address), imsl::opt(Arg::Real),    imsl::companion(Arg::Value, 6)};
  imsl::Frame f("FRAMETEST", argc, argv, specs, 6);
  imsl::ContextScope scope;
  scope.context().function[0] = g_slot.resolve(argv[2]);
  const int p = f.precision();
  if (p == 4 || p == 5) {
    imsl::CallList list;
    list.add(f.pointer(3)).integer(f.value(4)).add(f.pointer(5)).options();
    if (f.given(6)) list.option(777).add(jixnum_dbl(f.real(6))).integer(f.value(7));
    list.abort_flag(&scope.context().abort);
    imsl::guarded_call(
        f, scope.context(), [&] { JIX_ImslCall(kScripted, list.list()); }, [] { ++g_released; });
  }
  f.check(JIX_IMSL_LIB_MATH);
}

JIX_SYSFUN_DEF2 g_test_routines[] = {
    {reinterpret_cast<JIX_SYSRTN_GENERIC>(frame_test_proc), const_cast<char *>("IMSLTEST_FRAME"), 6, 8, 0, nullptr},
};

const char *const kUserFunctions =
    "function ft_twice, x\n"
    "  return, 2 * x\n"
    "end\n"
    "function ft_long, x\n"
    "  return, [x, 0]\n"
    "end\n"
    "function ft_fail, x\n"
    "  t = x + 1\n"
    "  message, 'the user function failed'\n"
    "end\n"
    "function ft_plus100, x\n"
    "  return, x + 100\n"
    "end\n"
    "function ft_nest, x\n"
    "  y = dblarr(n_elements(x)) & s = 0LL\n"
    "  IMSLTEST_FRAME, 5L, s, 'ft_plus100', x, n_elements(x), y\n"
    "  return, 2 * x\n"
    "end\n"
    "function ft_sum2, a, v\n"
    "  return, a + v[0] + v[1] + v[2]\n"
    "end\n"
    "pro ft_proc, x, twice, sum\n"
    "  twice = 2 * x\n"
    "  sum = x[0] + x[1] + x[2]\n"
    "end\n"
    "pro ft_proc_short, x, twice, sum\n"
    "  twice = x\n"
    "end\n"
    "pro ft_catch, fname, s, x, y\n"
    "  catch, e\n"
    "  if e ne 0 then begin\n"
    "    catch, /cancel\n"
    "    print, 'caught: ' + !error_state.msg\n"
    "    return\n"
    "  endif\n"
    "  IMSLTEST_FRAME, 5L, s, fname, x, 3LL, y\n"
    "end\n";

class Frame : public Session {
 protected:
  static void SetUpTestSuite() {
    Session::SetUpTestSuite();
    static bool done = false;
    if (done) return;
    done = true;
    ASSERT_TRUE(JIX_SysRtnAdd(g_test_routines, 0, 1));
    compile("ft_functions", kUserFunctions);
  }
  void SetUp() override {
    Session::SetUp();
    g_released = 0;
    g_abort_seen = 0;
    // Every call of the scripted export evaluates the user function twice
    // over the library's vector, the second time into the result again.
    imslrec::Script s;
    s.times = -1;
    s.action = [](const jixnum_list *l) {
      for (int pass = 0; pass < 2; ++pass) {
        imsl::vector_thunk(0, l->w[0].v.p, l->w[1].v.i, l->w[2].v.p, l->w[0].type);
        if (jixnum_abort_pending(l)) {
          g_abort_seen = 1;
          return;
        }
      }
    };
    imslrec::script("imsl_20441", s);
    run("x = [1d, 2d, 3d] & y = dblarr(3) & s = 7LL");
  }
  static int free_temporaries() { return JIX_TmpvarControl(JIX_TMPVAR_CTL_NFREE); }
};

TEST_F(Frame, PassesAddressesAndEvaluatesTheUserFunction) {
  run("IMSLTEST_FRAME, 5L, s, 'ft_twice', x, 3LL, y");
  EXPECT_EQ(run("print, y"), run("print, [2d, 4d, 6d]"));
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
  auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 1u);
  const auto &w = calls[0].words;
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(calls[0].nfixed, 3);
  EXPECT_EQ(w[0].kind, JIXNUM_PTR);
  EXPECT_EQ(w[0].v.p, data_of("x"));
  EXPECT_EQ(w[0].type, JIX_TYP_DOUBLE);
  EXPECT_EQ(w[0].count, 3);
  EXPECT_EQ(w[1].v.i, 3);
  EXPECT_EQ(w[2].v.p, data_of("y"));
  EXPECT_EQ(w[3].kind, JIXNUM_INT);
  EXPECT_EQ(w[3].v.i, 0);
  EXPECT_TRUE(calls[0].has_abort_flag);
}

TEST_F(Frame, OptionalArgumentsAndCompanions) {
  // Undefined optional argument: its option is left out.
  run("IMSLTEST_FRAME, 5L, s, 'ft_twice', x, 3LL, y, u");
  auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].words.size(), 4u);
  // Given with its companion: code, the value as a double, the companion.
  imslrec::calls().clear();
  run("IMSLTEST_FRAME, 5L, s, 'ft_twice', x, 3LL, y, 2.5, 9");
  calls = computing_calls();
  ASSERT_EQ(calls.size(), 1u);
  const auto &w = calls[0].words;
  ASSERT_EQ(w.size(), 7u);
  EXPECT_EQ(w[3].v.i, 777);
  EXPECT_EQ(w[4].kind, JIXNUM_DBL);
  EXPECT_EQ(w[4].v.d, 2.5);
  EXPECT_EQ(w[5].kind, JIXNUM_INT);
  EXPECT_EQ(w[5].v.i, 9);
  EXPECT_EQ(w[6].v.i, 0);
}

struct RefusalCase {
  const char *statement;
  const char *message;
};

TEST_F(Frame, UndefinedRequiredArgumentsAreRefusedBeforeTheCall) {
  const RefusalCase cases[] = {
      {"IMSLTEST_FRAME, 5L, s, 'ft_twice', u, 3LL, y", "IMSL Error: FRAMETEST: argument 3 must be defined."},
      {"IMSLTEST_FRAME, 5L, s, 'ft_twice', x, u, y", "IMSL Error: FRAMETEST: argument 4 must be defined."},
      {"IMSLTEST_FRAME, 5L, s, 'ft_twice', x, 3LL, y, 2.5", "IMSL Error: FRAMETEST: argument 7 must be defined."},
      {"IMSLTEST_FRAME, 5L, s, 'ft_twice', x, 3LL, y, 2.5, u", "IMSL Error: FRAMETEST: argument 7 must be defined."},
  };
  for (const RefusalCase &c : cases) {
    imslrec::calls().clear();
    const int64_t ring = imsl::ring_index();
    const std::string out = run(c.statement);
    EXPECT_NE(out.find(c.message), std::string::npos) << c.statement << "\n" << out;
    EXPECT_TRUE(computing_calls().empty()) << c.statement;
    EXPECT_EQ(imsl::ring_index(), ring) << c.statement;
    EXPECT_EQ(run("print, s"), run("print, 7LL")) << c.statement;
  }
}

TEST_F(Frame, UnknownPrecisionCallsNothingAndStillWritesStatus) {
  run("IMSLTEST_FRAME, 7L, s, 'ft_twice', x, 3LL, y");
  EXPECT_TRUE(computing_calls().empty());
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
  // The check still asked the library for its error type.
  EXPECT_EQ(imslrec::calls_of("imsl_n1rty").size(), 1u);
  // A status variable smaller than the 64-bit zero gets zeros in its own
  // bytes only.
  run("sb = [7b, 7b] & IMSLTEST_FRAME, 7L, sb, 'ft_twice', x, 3LL, y");
  EXPECT_EQ(run("print, sb"), run("print, [0b, 0b]"));
  run("si = 7 & IMSLTEST_FRAME, 7L, si, 'ft_twice', x, 3LL, y");
  EXPECT_EQ(run("print, si"), run("print, 0"));
  EXPECT_EQ(JIX_GetVarAddr("si")->type, JIX_TYP_INT);
}

// A user function that fails inside the guarded call: the procedure ends with
// that error, the status keeps its value, the ring is back, the library was
// told to stop, the family's release ran, and every temporary came back.
struct GuardCase {
  const char *function;
  const char *message;
};

TEST_F(Frame, UserFunctionErrorsPassThroughTheGuard) {
  const GuardCase cases[] = {
      {"ft_long", "caught: Incorrect number of elements for user-supplied routine."},
      {"ft_fail", "the user function failed"},
  };
  for (const GuardCase &c : cases) {
    const std::string cmd = std::string("ft_catch, '") + c.function + "', s, x, y";
    run(cmd);  // the pool of temporaries grows to its size once
    g_released = 0;
    g_abort_seen = 0;
    const int free_before = free_temporaries();
    const int64_t ring = imsl::ring_index();
    const std::string out = run(cmd);
    EXPECT_NE(out.find(c.message), std::string::npos) << c.function << "\n" << out;
    EXPECT_EQ(run("print, s"), run("print, 7LL")) << c.function;
    EXPECT_EQ(imsl::ring_index(), ring) << c.function;
    EXPECT_EQ(g_released, 1) << c.function;
    EXPECT_EQ(g_abort_seen, 1) << c.function;
    EXPECT_EQ(free_temporaries(), free_before) << c.function;
  }
}

TEST_F(Frame, NestedCallKeepsItsOwnUserFunction) {
  run("IMSLTEST_FRAME, 5L, s, 'ft_nest', x, 3LL, y");
  // Both evaluations of the outer call ran ft_nest, although the inner call
  // named ft_plus100 in between.
  EXPECT_EQ(run("print, y"), run("print, [2d, 4d, 6d]"));
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
}

TEST_F(Frame, FunctionSlotKeepsTheLastNameGiven) {
  run("IMSLTEST_FRAME, 5L, s, 'ft_plus100', x, 3LL, y");
  run("y = dblarr(3) & IMSLTEST_FRAME, 5L, s, '', x, 3LL, y");
  EXPECT_EQ(run("print, y"), run("print, [101d, 102d, 103d]"));
  run("y = dblarr(3) & IMSLTEST_FRAME, 5L, s, u, x, 3LL, y");
  EXPECT_EQ(run("print, y"), run("print, [101d, 102d, 103d]"));
}

TEST_F(Frame, SinglePrecisionThunkWrapsFloats) {
  run("xf = [1.5, 2.5] & yf = fltarr(2) & IMSLTEST_FRAME, 4L, s, 'ft_twice', xf, 2LL, yf");
  EXPECT_EQ(run("print, yf"), run("print, [3.0, 5.0]"));
  auto calls = computing_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].words[0].type, JIX_TYP_FLOAT);
}

// The other thunk forms, each from its own scripted action.
class Thunks : public Frame {
 protected:
  static void script(std::function<void(const jixnum_list *)> action) {
    imslrec::reset();
    imslrec::Script s;
    s.times = -1;
    s.action = std::move(action);
    imslrec::script("imsl_20441", s);
  }
};

TEST_F(Thunks, SeveralArgumentsWithATemporaryScalarAndAnArray) {
  script([](const jixnum_list *l) {
    const double a = 10;
    const double r = imsl::user_function_scalar(0,
                                                {imsl::UserArg::temp_scalar(&a, JIX_TYP_DOUBLE),
                                                 imsl::UserArg::vector(l->w[0].v.p, l->w[1].v.i, JIX_TYP_DOUBLE)},
                                                JIX_TYP_DOUBLE);
    static_cast<double *>(l->w[2].v.p)[0] = r;
  });
  run("IMSLTEST_FRAME, 5L, s, 'ft_sum2', x, 3LL, y");
  const int free_before = free_temporaries();
  run("IMSLTEST_FRAME, 5L, s, 'ft_sum2', x, 3LL, y");
  EXPECT_EQ(run("print, y[0]"), run("print, 16d"));
  EXPECT_EQ(free_temporaries(), free_before);
}

TEST_F(Thunks, UserProcedureOutputs) {
  static double sum = 0;
  script([](const jixnum_list *l) {
    const int64_t n = l->w[1].v.i;
    imsl::user_procedure(0, {imsl::UserArg::vector(l->w[0].v.p, n, JIX_TYP_DOUBLE)},
                         {{l->w[2].v.p, n, JIX_TYP_DOUBLE}, {&sum, 1, JIX_TYP_DOUBLE}});
    g_abort_seen = jixnum_abort_pending(l);
  });
  run("IMSLTEST_FRAME, 5L, s, 'ft_proc', x, 3LL, y");
  EXPECT_EQ(run("print, y"), run("print, [2d, 4d, 6d]"));
  EXPECT_EQ(sum, 6);
  EXPECT_EQ(g_abort_seen, 0);
  // An output left undefined is the core's undefined-variable error.
  const int64_t ring = imsl::ring_index();
  const std::string out = run("ft_catch, 'ft_proc_short', s, x, y");
  EXPECT_NE(out.find("Variable is undefined"), std::string::npos) << out;
  EXPECT_EQ(g_abort_seen, 1);
  EXPECT_EQ(imsl::ring_index(), ring);
  EXPECT_EQ(run("print, s"), run("print, 0LL"));  // from the first, successful call
}

}  // namespace
