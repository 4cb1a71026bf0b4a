// The constrained optimisers against the recording stand-in: the
// positional words, the solution after 10260, and the optional arguments in
// their order (none given: only the positional words, 10260 and the
// solution); for CONSTRAINED_NLP and MINCONGEN also the gradient word only
// with a gradient name, precision codes whose export and thunks disagree
// refused, and the thunks reaching the user routines: procedures whose
// outputs start undefined, an objective that leaves f undefined, a
// gradient of the wrong length.
#include <algorithm>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

// In the ct_nlp routines k selects the function: 0 asks for the objective, any other value for the
// constraint, which ct_nlp returns as a one-element array. The rest provoke particular outcomes:
// ct_nlp_domain sets flag to 3 whatever the point, ct_nlp_nof sets flag but never f, and
// ct_mc_long returns three values for a two-element x.
const char *const kUserRoutines =
    "pro ct_nlp, x, k, f, flag\n"
    "  flag = 0\n"
    "  if k eq 0 then f = x[0]^2 + x[1]^2 else f = [x[0] + x[1] - 1]\n"
    "end\n"
    "pro ct_nlp_grad, x, k, g\n"
    "  if k eq 0 then g = 2 * x else g = [1, 1]\n"
    "end\n"
    "pro ct_nlp_domain, x, k, f, flag\n"
    "  f = -1d\n"
    "  flag = 3\n"
    "end\n"
    "pro ct_nlp_nof, x, k, f, flag\n"
    "  flag = 0\n"
    "end\n"
    "function ct_mc, x\n"
    "  return, (x[0] - 1)^2 + (x[1] - 1)^2\n"
    "end\n"
    "function ct_mc_g, x\n"
    "  return, 2 * (x - 1)\n"
    "end\n"
    "function ct_mc_long, x\n"
    "  return, [2 * (x - 1), 0d]\n"
    "end\n";

class ConstrainedProcedures : public Session {
 protected:
  // This hides the base class's static function of the same name, so the base version has to be
  // called explicitly. The static flag keeps the routines from being compiled again if the suite
  // is set up more than once in one process, as when the tests are repeated.
  static void SetUpTestSuite() {
    Session::SetUpTestSuite();
    static bool done = false;
    if (done) return;
    done = true;
    compile("ct_routines", kUserRoutines);
  }
};

// The word after the first option code `code` of a recorded list.
jixnum_word word_after(const jixnum_list *l, int64_t code) {
  // Options are read as code and value pairs from nfixed on, so this works only for lists whose
  // options each carry exactly one value word. The bound i + 1 < n keeps the value read inside the
  // list and stops before the closing 0, which has no partner.
  for (int64_t i = l->nfixed; i + 1 < l->n; i += 2)
    if (l->w[i].kind == JIXNUM_INT && l->w[i].v.i == code) return l->w[i + 1];
  // ADD_FAILURE records the failure but does not leave the function, so a placeholder word still
  // has to be returned.
  ADD_FAILURE() << "no option " << code;
  return jixnum_int(0);
}

TEST_F(ConstrainedProcedures, QuadprogPassesItsList) {
  // The status starts at 7 so that a later 0 shows the procedure wrote it. The name u is not
  // assigned here: in the statements it marks an optional argument left out.
  run("s = 7LL & a = dblarr(2, 3) & b = dblarr(3) & g = dblarr(2) & h = dblarr(2, 2) & x = dblarr(2) & "
      "na = 0LL & mu = dblarr(3) & obj = 0d");
  // The fixed words do not follow the argument order: the 1LL just before x becomes the third
  // word, ahead of the arrays. The optional outputs come out in reverse, so na, mu, obj are sent
  // as 10131 obj, 10126 mu, 10125 na. Leaving out na and obj drops their code and value together
  // and leaves 10126 mu alone.
  const struct {
    const char *statement, *list, *export_name;
  } cases[] = {
      {"MATHSTAT_178, 5L, s, a, b, g, h, 3LL, 2LL, u, u, u, 1LL, x", "3 2 1 a b g h | 10260 x 0", "imsl_20155"},
      {"MATHSTAT_178, 5L, s, a, b, g, h, 3LL, 2LL, na, mu, obj, 1LL, x",
       "3 2 1 a b g h | 10260 x 10131 obj 10126 mu 10125 na 0", "imsl_20155"},
      {"MATHSTAT_178, 5L, s, a, b, g, h, 3LL, 2LL, u, mu, u, 0LL, x", "3 2 0 a b g h | 10260 x 10126 mu 0",
       "imsl_20155"},
      {"MATHSTAT_178, 4L, s, a, b, g, h, 3LL, 2LL, na, u, u, 1LL, x", "3 2 1 a b g h | 10260 x 10125 na 0",
       "imsl_20154"},
  };
  for (const auto &c : cases) {
    const imslrec::Call call = only_call(c.statement);
    EXPECT_EQ(call.name, c.export_name) << c.statement;
    EXPECT_EQ(render_words(call, {"a", "b", "g", "h", "x", "na", "mu", "obj"}, "?"), c.list) << c.statement;
    EXPECT_EQ(number("print, s"), 0) << c.statement;
  }
  // a missing required argument is refused before any call
  const std::string out = run("MATHSTAT_178, 5L, s, a, b, g, u, 3LL, 2LL, u, u, u, 1LL, x");
  // Arguments are counted from 0, starting with the precision code: 5L is 0, s is 1, a is 2, b is
  // 3, g is 4, and the undefined u in the place of h is 5.
  EXPECT_NE(out.find("QUADPROG: argument 5 must be defined"), std::string::npos) << out;
}

TEST_F(ConstrainedProcedures, QuadprogRaisesTheLibrarysFatalError) {
  run("s = 7LL & a = dblarr(2, 3) & b = dblarr(3) & g = dblarr(2) & h = dblarr(2, 2) & x = dblarr(2)");
  imslrec::Script s;
  s.type = JIXNUM_ERR_FATAL;
  s.code = 1055;
  imslrec::script("imsl_20155", s);
  // Taken before the failing call, so the last check shows that the error path leaves the ring
  // index where it was.
  const int64_t ring = imsl::ring_index();
  const std::string out = run("MATHSTAT_178, 5L, s, a, b, g, h, 3LL, 2LL, u, u, u, 1LL, x");
  EXPECT_NE(out.find("QUADPROG"), std::string::npos) << out;
  EXPECT_NE(out.find("MATH_NOT_POSITIVE_DEFINITE_A"), std::string::npos) << out;
  EXPECT_EQ(imsl::ring_index(), ring);
}

TEST_F(ConstrainedProcedures, LinprogPassesItsList) {
  run("s = 7LL & a = dblarr(2, 3) & b = dblarr(3) & c = dblarr(2) & x = dblarr(2) & bu = dblarr(3) & du = dblarr(3) "
      "& "
      "ty = lonarr(3) & obj = 0d & xl = dblarr(2) & xu = dblarr(2)");
  // Here too the options keep an order of their own: du directly follows bu in the statement, but
  // its 10126 is sent after the bounds xl and xu and just before 10125 obj. The 50LL travels as a
  // value, while the arrays and obj travel as addresses and are rendered by variable name.
  const struct {
    const char *statement, *list, *export_name;
  } cases[] = {
      {"MATHSTAT_154, 5L, s, a, b, c, 3LL, 2LL, u, u, u, u, u, u, u, x", "3 2 a b c | 10260 x 0", "imsl_20153"},
      {"MATHSTAT_154, 5L, s, a, b, c, 3LL, 2LL, bu, du, ty, 50LL, obj, xl, xu, x",
       "3 2 a b c | 10260 x 10113 50 10121 bu 10122 ty 10123 xl 10124 xu 10126 du 10125 obj 0", "imsl_20153"},
      {"MATHSTAT_154, 4L, s, a, b, c, 3LL, 2LL, u, du, u, u, u, u, xu, x", "3 2 a b c | 10260 x 10124 xu 10126 du 0",
       "imsl_20152"},
  };
  for (const auto &c : cases) {
    const imslrec::Call call = only_call(c.statement);
    EXPECT_EQ(call.name, c.export_name) << c.statement;
    EXPECT_EQ(render_words(call, {"a", "b", "c", "x", "bu", "du", "ty", "obj", "xl", "xu"}, "?"), c.list)
        << c.statement;
    EXPECT_EQ(number("print, s"), 0) << c.statement;
  }
}

TEST_F(ConstrainedProcedures, AnUndefinedStatusStepsTheRingBack) {
  // the core's undefined-variable error while the frame reads its
  // arguments: the routine's name does not stay on the ring
  run("a = dblarr(2, 3) & b = dblarr(3) & g = dblarr(2) & h = dblarr(2, 2) & x = dblarr(2) & nos = 0");
  // temporary() takes the value away and leaves nos existing but undefined, which is why the error
  // can name it as NOS.
  run("tmp = temporary(nos)");
  const int64_t ring = imsl::ring_index();
  const std::string out = run("MATHSTAT_178, 5L, nos, a, b, g, h, 3LL, 2LL, u, u, u, 1LL, x");
  EXPECT_NE(out.find("Variable is undefined: NOS"), std::string::npos) << out;
  EXPECT_TRUE(computing_calls().empty());
  EXPECT_EQ(imsl::ring_index(), ring);
}

// Variable names used to turn recorded addresses back into text. One table serves both procedures;
// an address that matches no entry shows up as "?" and fails the comparison.
const char *const kNlpNames[] = {"LB", "UB", "X",  "XG", "XS", "T0", "D0", "SW", "DM", "SC",
                                 "ED", "EF", "TB", "MU", "A",  "B",  "AC", "FV", "IA", "NA"};

TEST_F(ConstrainedProcedures, NlpAndMinconListsFollowTheArguments) {
  run("LB = dblarr(2) & UB = dblarr(2) & X = dblarr(2) & XG = dblarr(2) & XS = dblarr(2) & T0 = 1d & D0 = 1d");
  run("SW = 1d & DM = 1d & SC = 1d & ED = 1d & EF = 1d & TB = 1d & MU = dblarr(1) & A = dblarr(2) & B = dblarr(1)");
  run("AC = 1d & FV = 0d & IA = lon64arr(1) & NA = 0LL");
  // In the second CONSTRAINED_NLP case argument 19 (1LL) becomes the third word and argument 18
  // (0LL) the fifth, giving "fun 1 1 2 0". Argument 5 (2LL) is held back until after 13017 and
  // sent as 10016 2. The gradient comes last, as 10250 with a function word.
  const struct {
    const char *statement, *export_name, *list;
  } cases[] = {
      // CONSTRAINED_NLP: m, meq (19), n, the bound kind (18), the bounds
      {"MATHSTAT_501, 5L, s, 'ct_nlp', 1LL, 2LL, u, u, u, u, u, u, u, u, u, u, u, u, '', 3LL, 0LL, u, LB, UB, X",
       "imsl_20708", "fun 1 0 2 3 LB UB | 10260 X 0"},
      {"MATHSTAT_501, 4L, s, 'ct_nlp', 1LL, 2LL, 2LL, XG, XS, 50LL, T0, D0, SW, DM, SC, ED, EF, TB, 'ct_nlp_grad', "
       "0LL, 1LL, MU, LB, UB, X",
       "imsl_20707",
       "fun 1 1 2 0 LB UB | 10260 X 10100 XG 10106 XS 13009 50 13010 T0 13011 D0 13012 SW 13013 DM 13014 SC "
       "13015 ED 13016 EF 13017 TB 10016 2 10125 MU 10250 fun 0"},
      // a gradient name that is not a string of non-zero length: no 10250
      {"MATHSTAT_501, 5L, s, 'ct_nlp', 1LL, 2LL, u, u, u, 7LL, u, u, u, u, u, u, u, u, 5, 1LL, 1LL, u, LB, UB, X",
       "imsl_20708", "fun 1 1 2 1 LB UB | 10260 X 13009 7 0"},
      // MINCONGEN: n, m, meq (12), A, b and the bounds
      {"MATHSTAT_218, 5L, s, 'ct_mc', 2LL, 1LL, A, B, LB, UB, u, u, '', 0LL, u, u, u, u, u, X", "imsl_20478",
       "fun 2 1 0 A B LB UB | 10260 X 0"},
      {"MATHSTAT_218, 4L, s, 'ct_mc', 2LL, 1LL, A, B, LB, UB, XG, AC, 'ct_mc_g', 1LL, FV, IA, NA, MU, 30LL, X",
       "imsl_20477",
       "fun 2 1 1 A B LB UB | 10260 X 10100 XG 10103 30 11003 AC 11142 IA 11141 NA 11144 MU 10125 FV "
       "10250 fun 0"},
      // values of other integer types are converted, not read as 8 raw bytes
      {"MATHSTAT_218, 5L, s, 'ct_mc', 2, 1L, A, B, LB, UB, u, u, '', 0b, u, u, u, u, 30, X", "imsl_20478",
       "fun 2 1 0 A B LB UB | 10260 X 10103 30 0"},
      {"MATHSTAT_501, 5L, s, 'ct_nlp', 1b, 2, u, u, u, 9L, u, u, u, u, u, u, u, u, '', 3, 1b, u, LB, UB, X",
       "imsl_20708", "fun 1 1 2 3 LB UB | 10260 X 13009 9 0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.statement);
    const imslrec::Call call = only_call(c.statement);
    EXPECT_EQ(call.name, c.export_name);
    EXPECT_EQ(render_words(call, kNlpNames, "?"), c.list);
    // The thunk tests below poll this flag through jixnum_abort_pending to learn that a user
    // routine failed, so the list has to carry it.
    EXPECT_TRUE(call.has_abort_flag);
    EXPECT_EQ(number("print, s"), 0);
  }
}

TEST_F(ConstrainedProcedures, PrecisionCodesThatDisagreeAreRefused) {
  run("s = 7LL & LB = dblarr(2) & UB = dblarr(2) & X = dblarr(2) & A = dblarr(2) & B = dblarr(1)");
  // The thunks take float pointers in single precision and double pointers in double precision, so
  // an export paired with the wrong kind would exchange values of the wrong size. One code below
  // the accepted pair and one above it are tried.
  for (const char *st :
       {"MATHSTAT_501, 3L, s, 'ct_nlp', 1LL, 2LL, u, u, u, u, u, u, u, u, u, u, u, u, '', 0LL, 0LL, "
        "u, LB, UB, X",
        "MATHSTAT_218, 6L, s, 'ct_mc', 2LL, 1LL, A, B, LB, UB, u, u, '', 0LL, u, u, u, u, u, X"}) {
    SCOPED_TRACE(st);
    imslrec::reset();
    const std::string out = flat(st);
    EXPECT_TRUE(computing_calls().empty()) << out;
    EXPECT_NE(out.find(": the precision code must be 4 or 5"), std::string::npos) << out;
    EXPECT_EQ(imsl::ring_index(), 0);
  }
}

TEST_F(ConstrainedProcedures, NlpThunksCallTheProcedures) {
  run("s = 7LL & LB = dblarr(2) & UB = dblarr(2) & X = dblarr(4)");
  // the library asks for each function and gradient and writes what it
  // got into the solution array
  imslrec::Script sc;
  // With x = [3, 4] the objective is 9 + 16 = 25 and the constraint 3 + 4 - 1 = 6. The objective's
  // gradient is [6, 8], of which element 1 is kept, and the constraint's is [1, 1], of which
  // element 0 is kept. Hence X must read 25, 6, 8, 1. The -1 fillers would expose a value that was
  // not written.
  sc.action = [](const jixnum_list *l) {
    auto f = reinterpret_cast<void (*)(int64_t, double *, int64_t, double *, int64_t *)>(l->w[0].v.fn);
    auto g = reinterpret_cast<void (*)(int64_t, double *, int64_t, double *)>(word_after(l, 10250).v.fn);
    double x[2] = {3, 4}, out[4] = {-1, -1, -1, -1}, grad[2] = {0, 0};
    int64_t flag = -1;
    f(2, x, 0, &out[0], &flag);
    EXPECT_EQ(flag, 0);
    f(2, x, 1, &out[1], &flag);
    g(2, x, 0, grad);
    out[2] = grad[1];
    g(2, x, 1, grad);
    out[3] = grad[0];
    // Word 8 is the solution address: seven fixed words (0 to 6), then the code 10260 at 7 and its
    // value at 8. X has four elements, more than the two unknowns, to hold all four results.
    std::copy(out, out + 4, static_cast<double *>(l->w[8].v.p));
  };
  imslrec::script("imsl_20708", sc);
  run("MATHSTAT_501, 5L, s, 'ct_nlp', 1LL, 2LL, u, u, u, u, u, u, u, u, u, u, u, u, 'ct_nlp_grad', 0LL, 0LL, u, LB, "
      "UB, X");
  EXPECT_EQ(flat("print, X"), flat("print, [25d, 6d, 8d, 1d]"));
  EXPECT_EQ(number("print, s"), 0);
  // a point outside the domain: the flag and the value come back as set
  imslrec::Script fl;
  // The single-precision export gets a thunk with float pointers, so the double -1d set by the
  // procedure must arrive as a float. Both variables start at 0, so finding 3 and -1 proves the
  // thunk stored them.
  fl.action = [](const jixnum_list *l) {
    auto f = reinterpret_cast<void (*)(int64_t, float *, int64_t, float *, int64_t *)>(l->w[0].v.fn);
    float x[2] = {1, 1}, v = 0;
    int64_t flag = 0;
    f(2, x, 0, &v, &flag);
    EXPECT_EQ(flag, 3);
    EXPECT_EQ(v, -1.0f);
  };
  imslrec::script("imsl_20707", fl);
  run("MATHSTAT_501, 4L, s, 'ct_nlp_domain', 1LL, 2LL, u, u, u, u, u, u, u, u, u, u, u, u, '', 0LL, 0LL, u, LB, UB, "
      "X");
  EXPECT_EQ(imslrec::calls_of("imsl_20707").size(), 1u);
}

TEST_F(ConstrainedProcedures, AnObjectiveThatLeavesFUndefinedPassesTheCoresError) {
  run("LB = dblarr(2) & UB = dblarr(2) & X = dblarr(2) & s = 3LL");
  imslrec::Script sc;
  sc.action = [](const jixnum_list *l) {
    auto f = reinterpret_cast<void (*)(int64_t, double *, int64_t, double *, int64_t *)>(l->w[0].v.fn);
    double x[2] = {1, 2}, v = 0;
    int64_t flag = 0;
    f(2, x, 0, &v, &flag);
    EXPECT_TRUE(jixnum_abort_pending(l));
    // Writes a visible 9 only if the abort was not signalled. X staying at zero therefore confirms
    // that the failure was seen before a result was stored.
    if (!jixnum_abort_pending(l)) static_cast<double *>(l->w[8].v.p)[0] = 9;
  };
  imslrec::script("imsl_20708", sc);
  const int64_t ring = imsl::ring_index();
  const std::string out = flat(
      "MATHSTAT_501, 5L, s, 'ct_nlp_nof', 1LL, 2LL, u, u, u, u, u, u, u, u, u, u, u, u, '', 0LL, 0LL, u, LB, UB, X");
  EXPECT_NE(out.find("Variable is undefined"), std::string::npos) << out;
  EXPECT_EQ(imsl::ring_index(), ring);
  // The error leaves the status at its earlier 3 rather than the 0 of a successful call.
  EXPECT_EQ(number("print, s"), 3);
  EXPECT_EQ(flat("print, X"), flat("print, [0d, 0d]"));
}

TEST_F(ConstrainedProcedures, MinconThunksCallTheFunctions) {
  run("s = 7LL & A = dblarr(2) & B = dblarr(1) & LB = dblarr(2) & UB = dblarr(2) & X = dblarr(3)");
  // Used for both the good and the overlong gradient. With x = [3, 0] the objective is 4 + 1 = 5
  // and the gradient [4, -2], filling out as 5, 4, -2. These functions take neither k nor a flag,
  // so the signatures are shorter than those of CONSTRAINED_NLP.
  auto both = [](const jixnum_list *l) {
    auto f = reinterpret_cast<void (*)(int64_t, double *, double *)>(l->w[0].v.fn);
    auto g = reinterpret_cast<void (*)(int64_t, double *, double *)>(word_after(l, 10250).v.fn);
    double x[2] = {3, 0}, out[3] = {-1, -1, -1};
    f(2, x, &out[0]);
    g(2, x, &out[1]);
    // Leaves before the copy when either thunk failed, so even the valid objective value 5 does
    // not reach X.
    if (jixnum_abort_pending(l)) return;
    // The solution is word 9 here, not 8, because MINCONGEN has eight fixed words before 10260.
    std::copy(out, out + 3, static_cast<double *>(l->w[9].v.p));
  };
  imslrec::Script sc;
  sc.action = both;
  imslrec::script("imsl_20478", sc);
  run("MATHSTAT_218, 5L, s, 'ct_mc', 2LL, 1LL, A, B, LB, UB, u, u, 'ct_mc_g', 0LL, u, u, u, u, u, X");
  EXPECT_EQ(flat("print, X"), flat("print, [5d, 4d, -2d]"));
  // a gradient of n + 1 elements: the module's message, the ring back,
  // the status and the solution untouched
  imslrec::script("imsl_20478", sc);
  // X still holds 5, 4, -2 from the first call and has to be cleared, or the untouched-solution
  // check below would have nothing to compare with.
  run("X = dblarr(3) & s = 3LL");
  const int64_t ring = imsl::ring_index();
  const std::string out =
      flat("MATHSTAT_218, 5L, s, 'ct_mc', 2LL, 1LL, A, B, LB, UB, u, u, 'ct_mc_long', 0LL, u, u, u, u, u, X");
  EXPECT_NE(out.find("Incorrect number of elements for user-supplied routine."), std::string::npos) << out;
  EXPECT_EQ(imsl::ring_index(), ring);
  EXPECT_EQ(number("print, s"), 3);
  EXPECT_EQ(flat("print, X"), flat("print, [0d, 0d, 0d]"));
}

}  // namespace
