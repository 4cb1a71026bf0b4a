// The fit procedures against the recording stand-in: the export each
// precision picks and the lists they build, the basis and radial thunks
// reaching the language's functions, the structure RADBF stores from the
// returned record (and the record freed), the record RADBE fills from a
// structure, and the refusals and unwinding paths.
#include <cmath>
#include <cstring>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

// Pointers to anything else are shown as "?", such as the record that RADBE builds, and functions
// are shown as "fun".
const char *const kNames[] = {"X",   "F",  "W",   "B",  "SSE",  "C",   "P", "V",
                              "CEN", "DL", "DLF", "PW", "FLAG", "OUT", "R7"};

// Each function gives a result that tells who was called and with what: ft_basis(2, 0.25) is
// 200.25, while ft_radial and ft_other turn 4 into 12 and 20. ft_bad compiles and fails when it
// runs, because the function it calls does not exist.
const char *const kUserFunctions =
    "function ft_basis, k, x\n"
    "  return, k * 100 + x\n"
    "end\n"
    "function ft_radial, r\n"
    "  return, r * 3\n"
    "end\n"
    "function ft_other, r\n"
    "  return, r * 5\n"
    "end\n"
    "function ft_bad, r\n"
    "  return, undefined_ft_function(r)\n"
    "end\n";

class Fit : public Session {
 protected:
  static void SetUpTestSuite() {
    Session::SetUpTestSuite();
    // Survives a second set-up of the suite in the same process, as with --gtest_repeat, so the
    // functions are compiled once.
    static bool done = false;
    if (done) return;
    done = true;
    compile("ft_functions", kUserFunctions);
  }
  // Runs before each test, so OUT, C and the status start afresh even if the test before wrote to
  // them.
  void SetUp() override {
    Session::SetUp();
    run("X = dindgen(5) & F = dindgen(5) & W = dblarr(5) + 1 & B = 0d & SSE = 0d & C = dblarr(3) & R7 = 0L");
    run("P = dblarr(2, 4) & V = dblarr(4) & CEN = dblarr(2, 2) & DL = 0.5d & DLF = 0.5 & PW = dblarr(4)");
    run("FLAG = 1 & OUT = dblarr(4) & s = 7LL");
  }
  static std::string render(const imslrec::Call &c) { return render_words(c, kNames, "?"); }
};

// A fit record as the library would return it: two centres in two
// dimensions, one extra term.
struct FakeFit {
  // Seven 8-byte fields: dimension, number of centres, extra terms, address of the centres,
  // address of the coefficients, radial function, delta. Slot 5, the function, stays 0 here
  // because RADBF's result is not read for it.
  int64_t slots[7] = {};
  // Dimension times centres gives 2 x 2 = 4 values, and centres plus extra terms gives 2 + 1 = 3
  // coefficients.
  double centres[4] = {1, 2, 3, 4};
  double coef[3] = {0.5, -0.5, 2};
  float fcentres[4] = {1, 2, 3, 4};
  float fcoef[3] = {0.5f, -0.5f, 2};
  // Stores addresses of this object's own arrays, so the object must stay in place and alive for
  // as long as the record is in use. A copy would still point into the original.
  void fill(bool single, double delta) {
    slots[0] = 2;
    slots[1] = 2;
    slots[2] = 1;
    slots[3] = reinterpret_cast<int64_t>(single ? static_cast<void *>(fcentres) : static_cast<void *>(centres));
    slots[4] = reinterpret_cast<int64_t>(single ? static_cast<void *>(fcoef) : static_cast<void *>(coef));
    // A float fills just 4 of the slot's 8 bytes. Clearing it first removes what an earlier double
    // delta left in the other half.
    slots[6] = 0;
    if (single) {
      const auto d = static_cast<float>(delta);
      std::memcpy(&slots[6], &d, sizeof d);
    } else {
      std::memcpy(&slots[6], &delta, sizeof delta);
    }
  }
};

// The fixed part follows the library's order and not the statement's: FCNLSQ is given 3LL, X, F,
// 5LL and passes 3 5 X F. RADBF passes 11062 with a function even when none is named, since the
// built-in one then stands in. FLAG adds the bare code 11081 with no value. The 9 given to RADBE
// as argument 4 appears nowhere in the list.
TEST_F(Fit, ProceduresBuildTheirLists) {
  const struct {
    const char *statement, *export_name, *list;
  } cases[] = {
      {"MATHSTAT_139, 5L, s, 'ft_basis', 3LL, X, F, 5LL, u, u, u, C", "imsl_20075", "fun 3 5 X F | 10260 C 0"},
      {"MATHSTAT_139, 4L, s, 'ft_basis', 3LL, X, F, 5LL, W, B, SSE, C", "imsl_20074",
       "fun 3 5 X F | 10260 C 10141 W 10144 B 10145 SSE 0"},
      // any code but 5 is single for FCNLSQ, whose choices agree
      {"MATHSTAT_139, 9L, s, 'ft_basis', 3LL, X, F, 5LL, u, B, u, C", "imsl_20074",
       "fun 3 5 X F | 10260 C 10144 B 0"},
      {"MATHSTAT_180, 5L, s, P, V, 2LL, 2LL, 4LL, u, CEN, 1LL, u, DL, u, u, FIT", "imsl_20081",
       "2 4 P V 2 | 11067 CEN 11064 DL 11068 1 11062 fun 0"},
      {"MATHSTAT_180, 5L, s, P, V, 2LL, 2LL, 4LL, R7, CEN, 3LL, 'ft_radial', DL, PW, FLAG, FIT", "imsl_20081",
       "2 4 P V 2 | 11067 CEN 11064 DL 11068 3 10141 PW 11065 R7 11081 11062 fun 0"},
      {"MATHSTAT_179, 5L, s, P, {dimension: 2LL, num_centers: 2LL, extra_terms: 0LL, centers: dblarr(2, 2), "
       "coefficients: dblarr(2), radial_fcn: '', delta: 1d}, 9, 4LL, u, OUT",
       "imsl_20083", "4 P ? | 10260 OUT 0"},
  };
  for (const auto &c : cases) {
    const imslrec::Call call = only_call(c.statement);
    EXPECT_EQ(call.name, c.export_name) << c.statement;
    EXPECT_EQ(render(call), c.list) << c.statement;
    // The flag is expected in each of these lists, also where no user function is given. Through
    // it a library call can learn that a callback has failed.
    EXPECT_TRUE(call.has_abort_flag) << c.statement;
  }
}

// FCNLSQ's thunk passes k as LONG64 and x in the call's precision.
TEST_F(Fit, BasisThunkReachesTheFunction) {
  imslrec::Script s;
  s.action = [](const jixnum_list *l) {
    // The pointer type must match the call's precision: the thunk for code 5 takes and returns
    // double, the one for code 4 float.
    auto f = reinterpret_cast<double (*)(int64_t, double)>(l->w[0].v.fn);
    // Word 0 is the function, words 1 to 4 are the counts and data, word 5 is 10260 and word 6 the
    // output array C.
    static_cast<double *>(l->w[6].v.p)[0] = f(2, 0.25);
  };
  imslrec::script("imsl_20075", s);
  run("MATHSTAT_139, 5L, s, 'ft_basis', 3LL, X, F, 5LL, u, u, u, C");
  EXPECT_EQ(run("print, C[0]"), run("print, 200.25d"));
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
  imslrec::Script sf;
  sf.action = [](const jixnum_list *l) {
    auto f = reinterpret_cast<float (*)(int64_t, float)>(l->w[0].v.fn);
    static_cast<float *>(l->w[6].v.p)[0] = f(3, 0.5f);
  };
  imslrec::script("imsl_20074", sf);
  // A FLOAT array of its own, because the single action writes floats through word 6 and C is
  // double.
  run("CF = fltarr(3)");
  run("MATHSTAT_139, 4L, s, 'ft_basis', 3LL, float(X), float(F), 5LL, u, u, u, CF");
  // The thunk is called with k = 3 and x = 0.5, so 3 * 100 + 0.5 comes back.
  EXPECT_EQ(run("print, CF[0]"), run("print, 300.5"));
  // An empty name leaves no function: the earlier one is not called.
  imslrec::script("imsl_20075", s);
  const std::string out = flat("MATHSTAT_139, 5L, s, '', 3LL, X, F, 5LL, u, u, u, C");
  EXPECT_NE(out.find("FCNLSQ: no user-supplied routine given"), std::string::npos) << out;
}

// RADBF turns the returned record into the structure, then frees it; the
// built-in function and an empty RADIAL_FCN without a name.
TEST_F(Fit, RadbfStoresTheStructure) {
  // Static, so the action can use it without a capture. The action runs before RADBF reads the
  // returned record, so a value it puts into coef[0] would also reach the structure.
  static FakeFit fit;
  for (const bool single : {false, true}) {
    imslrec::reset();
    fit.fill(single, 0.25);
    imslrec::Script s;
    s.action = [single](const jixnum_list *l) {
      const jixnum_word *w = l->w;
      while (!(w->kind == JIXNUM_INT && w->v.i == 11062)) ++w;
      // the built-in radial function, with the delta of argument 11
      if (single) {
        auto phi = reinterpret_cast<float (*)(float)>(w[1].v.fn);
        // The value is also copied into the double array so that one comparison below serves both
        // precisions.
        fit.coef[0] = fit.fcoef[0] = phi(1.5f);
      } else {
        auto phi = reinterpret_cast<double (*)(double)>(w[1].v.fn);
        fit.coef[0] = phi(1.5);
      }
    };
    s.has_result = true;
    s.result = jixnum_ptr(fit.slots, JIXNUM_T_UNDEF, -1);
    imslrec::script(single ? "imsl_20080" : "imsl_20081", s);
    run("FIT = 0");
    run(single ? "MATHSTAT_180, 4L, s, float(P), float(V), 2LL, 2LL, 4LL, u, float(CEN), 1LL, '', 0.1, u, u, FIT"
               : "MATHSTAT_180, 5L, s, P, V, 2LL, 2LL, 4LL, u, CEN, 1LL, u, 2d, u, u, FIT");
    // The built-in function is sqrt(r * r + delta * delta). With r = 1.5 and delta 2 this is
    // sqrt(2.25 + 4) = 2.5. The single case starts from 0.1f, the value the thunk really has.
    const double want = single ? std::sqrt(double(0.1f) * double(0.1f) + 2.25) : 2.5;
    EXPECT_NEAR(fit.coef[0], want, single ? 1e-6 : 1e-15);
    EXPECT_EQ(flat("print, tag_names(FIT)"),
              flat("print, ['DIMENSION', 'NUM_CENTERS', 'EXTRA_TERMS', 'CENTERS', 'COEFFICIENTS', 'RADIAL_FCN', "
                   "'DELTA']"));
    EXPECT_EQ(flat("print, FIT.DIMENSION, FIT.NUM_CENTERS, FIT.EXTRA_TERMS, size(FIT.DIMENSION, /type)"),
              flat("print, 2LL, 2LL, 1LL, 14L"));
    EXPECT_EQ(flat("print, size(FIT.CENTERS, /dimensions), n_elements(FIT.COEFFICIENTS), strlen(FIT.RADIAL_FCN)"),
              flat("print, [2L, 2L], 3L, 0L"));
    EXPECT_EQ(flat("print, FIT.CENTERS"), flat(single ? "print, [[1., 2], [3, 4]]" : "print, [[1d, 2], [3, 4]]"));
    // Element 0 is left out because the action has overwritten it with the radial function's
    // result.
    EXPECT_EQ(flat("print, FIT.COEFFICIENTS[1:2]"), flat(single ? "print, [-0.5, 2.]" : "print, [-0.5d, 2]"));
    // the delta in use, in the fit's precision (single: FLOAT narrowed)
    EXPECT_EQ(flat("print, size(FIT.DELTA, /type), size(FIT.CENTERS, /type)"),
              flat(single ? "print, 4L, 4L" : "print, 5L, 5L"));
    // The record was filled with a delta of 0.25, so 0.1 and 2 show that the structure takes its
    // delta from argument 11 and not from the record.
    EXPECT_EQ(flat("print, FIT.DELTA"), flat(single ? "print, 0.1" : "print, 2d"));
    const auto frees = imslrec::calls_of("imsl_free_allocated_memory");
    ASSERT_EQ(frees.size(), 1u);
    // The record goes back once, by the address the library returned. By now the structure must
    // hold its own copies of the centres and coefficients.
    EXPECT_EQ(frees[0].words[0].v.p, fit.slots);
  }
  // A user radial function is named in the structure.
  fit.fill(false, 0.25);
  imslrec::Script s;
  s.has_result = true;
  s.result = jixnum_ptr(fit.slots, JIXNUM_T_UNDEF, -1);
  imslrec::script("imsl_20081", s);
  // The fit before used the built-in function and stored an empty name. The name given here is
  // kept as written, and RADBE later finds the function by it.
  run("MATHSTAT_180, 5L, s, P, V, 2LL, 2LL, 4LL, u, CEN, 1LL, 'ft_radial', 2d, u, u, FIT");
  EXPECT_EQ(flat("print, FIT.RADIAL_FCN"), "ft_radial\n");
}

// A library error: nothing is stored and the record is still freed.
TEST_F(Fit, RadbfLibraryErrorStoresNothing) {
  // The script gives a fatal error and a record together, so the error path has something to free.
  static FakeFit fit;
  fit.fill(false, 1);
  imslrec::Script s;
  s.type = JIXNUM_ERR_FATAL;
  s.code = 109;
  s.has_result = true;
  s.result = jixnum_ptr(fit.slots, JIXNUM_T_UNDEF, -1);
  imslrec::script("imsl_20081", s);
  run("FIT = 0");
  const std::string out = flat("MATHSTAT_180, 5L, s, P, V, 2LL, 2LL, 4LL, u, CEN, 1LL, u, 2d, u, u, FIT");
  EXPECT_NE(out.find("IMSL Error"), std::string::npos) << out;
  // FIT still has the 0 it was given before the call, so no half-built structure replaces it.
  EXPECT_EQ(run("print, FIT"), run("print, 0"));
  EXPECT_EQ(imslrec::calls_of("imsl_free_allocated_memory").size(), 1u);
}

// RADBE fills the record from the structure: the arrays in place, the
// delta, and the function: argument 6's, else the structure's user
// function, else the built-in one with the structure's DELTA.
TEST_F(Fit, RadbeFillsTheRecord) {
  // Three extra terms are DIMENSION + 1, and the five coefficients are the 2 centres plus these 3.
  run("FS = {dimension: 2LL, num_centers: 2LL, extra_terms: 3LL, centers: [[1d, 2], [3, 4]], "
      "coefficients: dindgen(5), radial_fcn: '', delta: 3d}");
  const struct {
    const char *radial_fcn, *name;
    double want;  // phi(4)
  } cases[] = {
      {"''", "u", 5.0},                   // the built-in function, delta 3
      {"'ft_radial'", "u", 12.0},         // the structure's function
      {"'ft_radial'", "'ft_other'", 20},  // argument 6 wins
      {"''", "'ft_other'", 5.0},          // an empty RADIAL_FCN: built-in
  };
  // FS is kept between the cases and just its RADIAL_FCN changes. The built-in result is sqrt(4 *
  // 4 + 3 * 3) = 5. In the last case argument 6 has no effect, because an empty name in the
  // structure selects the built-in function first.
  for (const auto &c : cases) {
    imslrec::Script s;
    s.action = [](const jixnum_list *l) {
      // Words 0 and 1 are the point count and P, word 2 is the record, word 3 is 10260 and word 4
      // is OUT.
      const auto *rec = static_cast<const int64_t *>(l->w[2].v.p);
      double d;
      std::memcpy(&d, &rec[6], sizeof d);
      auto phi = reinterpret_cast<double (*)(double)>(rec[5]);
      auto *out = static_cast<double *>(l->w[4].v.p);
      out[0] = phi(4.0);
      out[1] = d;
      // Packs three fields into one number: dimension 2, 2 centres and 3 extra terms give 223.
      out[2] = static_cast<double>(rec[0] * 100 + rec[1] * 10 + rec[2]);
      // Reads the last centre value, 4, and the last coefficient, 4, so the expected 8 shows that
      // both addresses lead to the full arrays.
      out[3] = reinterpret_cast<const double *>(rec[3])[3] + reinterpret_cast<const double *>(rec[4])[4];
    };
    imslrec::script("imsl_20083", s);
    run(std::string("FS.RADIAL_FCN = ") + c.radial_fcn);
    run(std::string("MATHSTAT_179, 5L, s, P, FS, u, 4LL, ") + c.name + ", OUT");
    EXPECT_EQ(flat("print, OUT"), flat("print, [" + std::to_string(c.want) + "d, 3, 223, 8]"))
        << c.radial_fcn << " " << c.name;
  }
  // Single precision: a FLOAT delta in the record.
  run("FF = {dimension: 1LL, num_centers: 1LL, extra_terms: 0LL, centers: [0.], coefficients: [1.], "
      "radial_fcn: '', delta: 0.75}");
  imslrec::Script sf;
  sf.action = [](const jixnum_list *l) {
    const auto *rec = static_cast<const int64_t *>(l->w[2].v.p);
    float d;
    // Just 4 bytes are read, as the single record keeps a float at the start of the delta slot.
    std::memcpy(&d, &rec[6], sizeof d);
    auto phi = reinterpret_cast<float (*)(float)>(rec[5]);
    auto *out = static_cast<float *>(l->w[4].v.p);
    out[0] = d;
    // sqrt(1 + 0.75 * 0.75) is 1.25, which a float holds exactly.
    out[1] = phi(1.0f);
  };
  imslrec::script("imsl_20082", sf);
  run("OFL = fltarr(2)");
  run("MATHSTAT_179, 4L, s, [0.], FF, u, 1LL, u, OFL");
  EXPECT_EQ(flat("print, OFL"), flat("print, [0.75, 1.25]"));
}

// Structures that do not describe a fit, and precision codes without a
// record type, are refused before any library call.
TEST_F(Fit, RefusalsComeBeforeTheLibrary) {
  const std::string good = "dimension: 2LL, num_centers: 2LL, extra_terms: 0LL, ";
  // Each structure breaks one rule and meets the others, so that the message can come from one
  // check alone. With 3 centres the coefficients are raised to 3, and CENTERS with 4 of 6 values
  // is what fails. With 2 extra terms the 4 coefficients fit, and the value 2 is refused because
  // dimension 2 allows 0, 1 or 3. The statement with code 3 and a fit of 5d shows that the
  // precision is checked before the structure.
  const struct {
    std::string statement, message;
  } cases[] = {
      {"MATHSTAT_179, 5L, s, P, {" + good + "coefficients: dblarr(2), radial_fcn: '', delta: 1d}, u, 4LL, u, OUT",
       "Tag name CENTERS is undefined for structure"},
      {"MATHSTAT_179, 5L, s, P, {" + good +
           "centers: fltarr(2, 2), coefficients: dblarr(2), radial_fcn: '', "
           "delta: 1d}, u, 4LL, u, OUT",
       "RADBE: the tag CENTERS must be of type DOUBLE"},
      {"MATHSTAT_179, 5L, s, P, {" + good +
           "centers: dblarr(2, 2), coefficients: dblarr(1), radial_fcn: '', "
           "delta: 1d}, u, 4LL, u, OUT",
       "RADBE: the tag COEFFICIENTS has fewer elements"},
      {"MATHSTAT_179, 5L, s, P, {dimension: 2L, num_centers: 2LL, extra_terms: 0LL, centers: dblarr(2, 2), "
       "coefficients: dblarr(2), radial_fcn: '', delta: 1d}, u, 4LL, u, OUT",
       "RADBE: the tag DIMENSION must be of type LONG64"},
      {"MATHSTAT_179, 5L, s, P, {dimension: 2LL, num_centers: 3LL, extra_terms: 0LL, centers: dblarr(2, 2), "
       "coefficients: dblarr(3), radial_fcn: '', delta: 1d}, u, 4LL, u, OUT",
       "RADBE: the tag CENTERS has fewer elements"},
      {"MATHSTAT_179, 5L, s, P, {" + good +
           "centers: dblarr(2, 2), coefficients: dblarr(2), radial_fcn: 3, "
           "delta: 1d}, u, 4LL, u, OUT",
       "RADBE: the tag RADIAL_FCN must be of type STRING"},
      {"MATHSTAT_179, 5L, s, P, {dimension: 2LL, num_centers: 2LL, extra_terms: 2LL, centers: dblarr(2, 2), "
       "coefficients: dblarr(4), radial_fcn: '', delta: 1d}, u, 4LL, u, OUT",
       "RADBE: EXTRA_TERMS must be 0, 1 or DIMENSION + 1"},
      {"MATHSTAT_179, 5L, s, P, {dimension: -1LL, num_centers: 2LL, extra_terms: 0LL, centers: dblarr(2, 2), "
       "coefficients: dblarr(2), radial_fcn: '', delta: 1d}, u, 4LL, u, OUT",
       "RADBE: DIMENSION and NUM_CENTERS must be positive"},
      {"MATHSTAT_179, 5L, s, P, 5d, u, 4LL, u, OUT", "RADBE: the fit must be a structure"},
      {"MATHSTAT_179, 3L, s, P, 5d, u, 4LL, u, OUT", "RADBE: the precision code must be 4 or 5"},
      {"MATHSTAT_180, 6L, s, P, V, 2LL, 2LL, 4LL, u, CEN, 1LL, u, 2d, u, u, FIT",
       "RADBF: the precision code must be 4 or 5"},
  };
  for (const auto &c : cases) {
    imslrec::reset();
    // A marker value: if OUT[0] is still -1 afterwards, nothing was written there.
    run("OUT[*] = -1");
    const std::string out = flat(c.statement);
    EXPECT_NE(out.find(c.message), std::string::npos) << c.statement << "\n" << out;
    EXPECT_TRUE(computing_calls().empty()) << c.statement;
    EXPECT_EQ(run("print, OUT[0]"), run("print, -1d")) << c.statement;
  }
}

// A failing radial function unwinds: nothing stored, the status and the
// ring as they were.
TEST_F(Fit, FailingRadialFunctionUnwinds) {
  // The action behaves as a library should. The failed function still returns to it, so it must
  // ask whether an abort is pending before it uses the value.
  imslrec::Script s;
  s.action = [](const jixnum_list *l) {
    const auto *rec = static_cast<const int64_t *>(l->w[2].v.p);
    auto phi = reinterpret_cast<double (*)(double)>(rec[5]);
    const double v = phi(1.0);
    // Without this check the value of the failed call would go to OUT, and the -1 expected below
    // would be lost.
    if (!jixnum_abort_pending(l)) static_cast<double *>(l->w[4].v.p)[0] = v;
  };
  imslrec::script("imsl_20083", s);
  run("OUT[*] = -1");
  const int64_t ring = imsl::ring_index();
  const std::string out = flat(
      "MATHSTAT_179, 5L, s, P, {dimension: 2LL, num_centers: 2LL, extra_terms: 0LL, centers: dblarr(2, 2), "
      "coefficients: dblarr(2), radial_fcn: 'ft_bad', delta: 1d}, u, 4LL, u, OUT");
  EXPECT_NE(out.find("UNDEFINED_FT_FUNCTION"), std::string::npos) << out;
  EXPECT_EQ(run("print, OUT[0]"), run("print, -1d"));
  // The status keeps the 7 from SetUp. This differs from an error reported by the library, after
  // which the status reads 0.
  EXPECT_EQ(run("print, s"), run("print, 7LL"));
  EXPECT_EQ(imsl::ring_index(), ring);
}

}  // namespace
