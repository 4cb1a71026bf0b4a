// The iterative solvers and sparse products against the recording
// stand-in: the lists of SP_CG, SP_GMRES, SP_MVMULBAND and SP_MVMULCOORD
// (option order, the single exports and thunks for every code but 5, the
// flag of argument 9, the transposed form, no call for unknown codes), and
// the thunks reaching the user functions: results converted, a scalar for
// n = 1, a wrong element count stopping the solver with the ring back and
// the status kept, the function slots kept between calls.
#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

const char *const kNames[] = {"B", "IT", "TOL", "D", "X", "A", "V", "Y", "E"};

const char *const kUserFunctions =
    "function si_double, x\n"
    "  return, 2 * x\n"
    "end\n"
    "function si_long, x\n"
    "  return, long(x) + 1L\n"
    "end\n"
    "function si_more, x\n"
    "  return, [x, 0d]\n"
    "end\n"
    "function si_fewer, x\n"
    "  return, x[1:*]\n"
    "end\n"
    "function si_scalar, x\n"
    "  return, 5d\n"
    "end\n"
    "function si_half, x\n"
    "  return, x / 2\n"
    "end\n";

class SparseIter : public Session {
 protected:
  static void SetUpTestSuite() {
    Session::SetUpTestSuite();
    static bool done = false;
    if (done) return;
    done = true;
    compile("si_functions", kUserFunctions);
  }
  void SetUp() override {
    Session::SetUp();
    run("B = dblarr(3) & IT = 10LL & TOL = 1d-8 & D = dblarr(3) & X = dblarr(3) & A = dblarr(12)");
    run("V = dblarr(4) & Y = dblarr(4) & E = dblarr(9) & s = 7LL");
  }
  static std::string render(const imslrec::Call &c) {
    std::string head;
    for (const std::string &t : c.texts) head += "'" + t + "' ";
    std::string words = render_words(c, kNames, "?");
    // the text word itself is shown by its copy
    if (!c.texts.empty() && words.rfind("kind", 0) == 0) words.erase(0, words.find(' ') + 1);
    return head + words;
  }
};

// Calls the product (word 1) or the preconditioner thunk on in[0..n-1].
template <class R>
void call_thunk(const jixnum_list *l, int64_t word, const std::vector<R> &in, std::vector<R> &out) {
  auto f = reinterpret_cast<void (*)(R *, R *)>(l->w[word].v.fn);
  std::vector<R> x = in;
  f(x.data(), out.data());
}

TEST_F(SparseIter, ListsFollowTheArguments) {
  const struct {
    std::string statement;
    const char *export_name, *list;
  } cases[] = {
      {"MATHSTAT_205, 5L, s, 'si_double', B, 3LL, IT, TOL, 'si_half', D, X", "imsl_20480",
       "3 fun B | 10260 X 10307 TOL 10305 IT 10244 D 10306 fun 0"},
      {"MATHSTAT_205, 5L, s, 'si_double', B, 3LL, u, u, '', u, X", "imsl_20480", "3 fun B | 10260 X 0"},
      // every code but 5 is single: 6 and 9 too
      {"MATHSTAT_205, 6L, s, 'si_double', B, 3LL, u, TOL, u, u, X", "imsl_20479", "3 fun B | 10260 X 10307 TOL 0"},
      {"MATHSTAT_206, 5L, s, 'si_double', B, 3LL, IT, TOL, 'si_half', 4LL, 0, X", "imsl_20456",
       "3 fun B | 10260 X 11200 TOL 10305 IT 11121 11120 4 10306 fun 0"},
      {"MATHSTAT_206, 9L, s, 'si_double', B, 3LL, u, u, u, u, u, X", "imsl_20455", "3 fun B | 10260 X 0"},
      // the products: the column count twice
      {"MATHSTAT_209, 5L, s, 4LL, 3LL, 1LL, 2LL, A, X, V", "imsl_20494",
       "'A*x' | 10181 4 3 1 2 A 10183 3 X 11115 V 0"},
      {"MATHSTAT_209, 9L, s, 4LL, 3LL, 1LL, 2LL, A, X, V", "imsl_20514",
       "'A*x' | 10181 4 3 1 2 A 10183 3 X 11115 V 0"},
      {"MATHSTAT_210, 4L, s, 4LL, 3LL, 2LL, E, X, u, V", "imsl_20521", "'A*x' | 10181 4 3 2 E 10183 3 X 11115 V 0"},
      {"MATHSTAT_210, 6L, s, 4LL, 3LL, 2LL, E, Y, 0, X", "imsl_20525",
       "'trans(A)*x' | 10181 4 3 2 E 10183 3 Y 11115 X 0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.statement);
    const imslrec::Call call = only_call(c.statement);
    EXPECT_EQ(call.name, c.export_name);
    EXPECT_EQ(render(call), c.list);
    EXPECT_EQ(call.has_abort_flag, call.name.find("2049") == std::string::npos &&
                                       call.name.find("2051") == std::string::npos &&
                                       call.name.find("2052") == std::string::npos);
    EXPECT_EQ(run("print, s"), run("print, 0LL"));
  }
  // the products with another code call nothing and still end the frame
  for (const char *st :
       {"MATHSTAT_209, 3L, s, 4LL, 3LL, 1LL, 2LL, A, X, V", "MATHSTAT_210, 7L, s, 4LL, 3LL, 2LL, E, X, u, V"}) {
    SCOPED_TRACE(st);
    imslrec::reset();
    run("s = 7LL");
    run(st);
    EXPECT_TRUE(computing_calls().empty());
    EXPECT_EQ(run("print, s"), run("print, 0LL"));
    EXPECT_EQ(imsl::ring_index(), 0);
  }
}

TEST_F(SparseIter, ThunksRunTheUserFunctions) {
  // the product thunk in double, the preconditioner thunk after it
  imslrec::Script cg;
  cg.action = [](const jixnum_list *l) {
    std::vector<double> out(3, -1);
    call_thunk<double>(l, 1, {1, 2, 3}, out);
    std::copy(out.begin(), out.end(), static_cast<double *>(l->w[4].v.p));
    call_thunk<double>(l, 8, {4, 6, 8}, out);
    std::copy(out.begin(), out.end(), static_cast<double *>(l->w[2].v.p));
  };
  imslrec::script("imsl_20480", cg);
  run("MATHSTAT_205, 5L, s, 'si_double', B, 3LL, u, u, 'si_half', D, X");
  EXPECT_EQ(flat("print, X"), flat("print, [2d, 4, 6]"));
  EXPECT_EQ(flat("print, B"), flat("print, [2d, 3, 4]"));
  // a LONG result converted into single precision; the slots kept when the
  // names are empty
  const struct {
    std::string statement;
    const char *want;
  } singles[] = {
      {"MATHSTAT_206, 4L, s, 'si_long', B, 3LL, u, u, u, u, u, X", "[2.0, 3.0, 4.0]"},
      {"MATHSTAT_206, 4L, s, '', B, 3LL, u, u, 5, u, u, X", "[2.0, 3.0, 4.0]"},
  };
  for (const auto &c : singles) {
    SCOPED_TRACE(c.statement);
    imslrec::Script gm;
    gm.action = [](const jixnum_list *l) {
      std::vector<float> out(3, -1);
      call_thunk<float>(l, 1, {1.5f, 2.25f, 3.75f}, out);
      std::copy(out.begin(), out.end(), static_cast<float *>(l->w[4].v.p));
    };
    imslrec::script("imsl_20455", gm);
    run("X = fltarr(3) & B = fltarr(3)");
    run(c.statement);
    EXPECT_EQ(flat("print, X"), flat("print, " + std::string(c.want)));
  }
  // n = 1: a scalar result is one element
  imslrec::Script one;
  one.action = [](const jixnum_list *l) {
    std::vector<double> out(1, -1);
    call_thunk<double>(l, 1, {1}, out);
    static_cast<double *>(l->w[4].v.p)[0] = out[0];
  };
  imslrec::script("imsl_20480", one);
  run("X = dblarr(1) & B = dblarr(1)");
  run("MATHSTAT_205, 5L, s, 'si_scalar', B, 1LL, u, u, u, u, X");
  EXPECT_EQ(run("print, X[0]"), run("print, 5d"));
}

TEST_F(SparseIter, AWrongElementCountStopsTheSolver) {
  for (const char *fn : {"si_more", "si_fewer"})
    for (const char *proc : {"MATHSTAT_205", "MATHSTAT_206"}) {
      const std::string statement = std::string(proc) + ", 5L, s, '" + fn + "', B, 3LL, u, u, u, u, " +
                                    (std::string(proc) == "MATHSTAT_206" ? "u, " : "") + "X";
      SCOPED_TRACE(statement);
      bool returned = false;
      imslrec::Script sc;
      sc.action = [&returned](const jixnum_list *l) {
        std::vector<double> out(3, -1);
        call_thunk<double>(l, 1, {1, 2, 3}, out);
        // the library is told to stop
        EXPECT_TRUE(jixnum_abort_pending(l));
        returned = true;
      };
      imslrec::script(std::string(proc) == "MATHSTAT_205" ? "imsl_20480" : "imsl_20456", sc);
      run("X = dblarr(3) & B = dblarr(3) & s = 3LL");
      const int64_t ring = imsl::ring_index();
      const std::string out = flat(statement);
      EXPECT_TRUE(returned);
      EXPECT_NE(out.find("Incorrect number of elements for user-supplied routine."), std::string::npos) << out;
      EXPECT_EQ(imsl::ring_index(), ring);
      EXPECT_EQ(run("print, s"), run("print, 3LL"));
      EXPECT_EQ(flat("print, X"), flat("print, [0d, 0d, 0d]"));
    }
}

}  // namespace
