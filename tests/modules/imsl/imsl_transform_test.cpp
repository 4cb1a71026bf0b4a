// The transform procedures against the recording stand-in: the export each
// kind, dimension count and precision picks and the list built, the copy of
// an initialisation table, and LAPLACE_INV's thunk, per-point status and
// error guard.
#include <complex>
#include <cstring>
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

// Variables whose data addresses are turned back into names when a call's words are rendered. A
// pointer that belongs to none of them shows as "?", as the word after 11136 does in the
// LAPLACE_INV list.
const char *const kNames[] = {"X", "Y", "TB", "T", "R", "E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8"};

// The variables are defined afresh for each test, so a test may retype them, as the single
// precision part of LaplaceListThunkAndStatus does with T and R, without disturbing the next.
class Transforms : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    run("X = dcomplexarr(8) & Y = dcomplexarr(8) & TB = dblarr(18) & T = dindgen(3) + 1 & R = dblarr(3)");
    run("E1 = dblarr(3) & E2 = dblarr(3) & E3 = dblarr(3) & E4 = dblarr(3) & E5 = 0d & E6 = dblarr(3)");
    // ST starts at -9 and s at 7, so that an element or a status left alone can be told from one
    // that was written.
    run("E7 = 0d & E8 = 0d & ST = lon64arr(3) - 9 & s = 7LL");
  }

  static std::string render(const imslrec::Call &c) { return render_words(c, kNames, "?"); }
};

// In list, the words before the bar are the fixed ones; after it come the option codes with their
// values, closed by 0. "10009 TB" is code 10009 followed by the address of TB's data.
struct ListCase {
  const char *statement;
  const char *export_name;  // "" for no call
  const char *list;
};

// After the input come the first size, the second size, the count of dimensions, the table, the
// flag for 10008, the kind and the output; u leaves an optional one out. Only kinds 1 and 2 choose
// a cosine or sine export, so kinds 3, 5 and 7 stand in rows that expect the plain transform.
TEST_F(Transforms, FftExportAndList) {
  const ListCase cases[] = {
      // complex codes: two dimensions only for a count of 2, the second size
      // whenever the count is not 1
      {"MATHSTAT_140, 9L, s, X, 8LL, 3LL, 1LL, u, u, 0LL, Y", "imsl_20127", "8 X | 10260 Y 0"},
      {"MATHSTAT_140, 9L, s, X, 4LL, 2LL, 2LL, u, 1, 0LL, Y", "imsl_20129", "4 2 X | 10260 Y 10008 0"},
      {"MATHSTAT_140, 6L, s, X, 4LL, 2LL, 2LL, TB, u, 3LL, Y", "imsl_20128", "4 2 X | 10260 Y 10009 TB 0"},
      {"MATHSTAT_140, 6L, s, X, 4LL, 2LL, 3LL, u, u, 0LL, Y", "imsl_20126", "4 2 X | 10260 Y 0"},
      {"MATHSTAT_140, 6L, s, X, 4LL, 2LL, 0LL, u, u, 7LL, Y", "imsl_20126", "4 2 X | 10260 Y 0"},
      // real codes and the cosine and sine kinds
      {"MATHSTAT_140, 4L, s, X, 8LL, 0LL, 1LL, TB, 1, 0LL, Y", "imsl_20120", "8 X | 10260 Y 10009 TB 10008 0"},
      {"MATHSTAT_140, 5L, s, X, 8LL, 0LL, 1LL, u, u, 5LL, Y", "imsl_20121", "8 X | 10260 Y 0"},
      {"MATHSTAT_140, 4L, s, X, 8LL, 0LL, 1LL, u, u, 1LL, Y", "imsl_20401", "8 X | 10260 Y 0"},
      {"MATHSTAT_140, 5L, s, X, 8LL, 0LL, 1LL, TB, u, 1LL, Y", "imsl_20402", "8 X | 10260 Y 10009 TB 0"},
      {"MATHSTAT_140, 4L, s, X, 8LL, 0LL, 1LL, u, u, 2LL, Y", "imsl_20403", "8 X | 10260 Y 0"},
      {"MATHSTAT_140, 5L, s, X, 8LL, 0LL, 1LL, u, 1, 2LL, Y", "imsl_20404", "8 X | 10260 Y 10008 0"},
      // nothing for the cosine and sine kinds in complex, nor outside 4, 5, 6, 9
      {"MATHSTAT_140, 6L, s, X, 8LL, 0LL, 1LL, u, u, 1LL, Y", "", ""},
      {"MATHSTAT_140, 9L, s, X, 8LL, 0LL, 1LL, u, u, 2LL, Y", "", ""},
      {"MATHSTAT_140, 7L, s, X, 8LL, 0LL, 1LL, u, u, 0LL, Y", "", ""},
  };
  for (const ListCase &c : cases) {
    imslrec::reset();
    // With 7 in place, the check for 0 below proves that the status is written even in the rows
    // where no export is called.
    run("s = 7LL");
    const std::string out = run(c.statement);
    auto calls = computing_calls();
    if (!*c.export_name) {
      EXPECT_TRUE(calls.empty()) << c.statement;
    } else {
      ASSERT_EQ(calls.size(), 1u) << c.statement << "\n" << out;
      EXPECT_EQ(calls[0].name, c.export_name) << c.statement;
      EXPECT_EQ(render(calls[0]), c.list) << c.statement;
    }
    // Both sides go through print, so the literal must have the variable's type: 0L would print in
    // a narrower field than 0LL.
    EXPECT_EQ(run("print, s"), run("print, 0LL")) << c.statement;
    // The error query is made once per statement, also when nothing was computed.
    // computing_calls() leaves it out, or the size check above would see two calls.
    EXPECT_EQ(imslrec::calls_of("imsl_n1rty").size(), 1u) << c.statement;
  }
}

// The table the library returns: length x the real size of the code copied
// (4 bytes for codes 4 and 6, 8 for 5 and 9), then freed.
TEST_F(Transforms, FftinitCopiesTheTableAndFreesIt) {
  // Static storage gives the table one fixed address for the free check to compare. It is not heap
  // memory, so the scripted free must only record the pointer.
  static double table[10];
  for (int i = 0; i < 10; ++i) table[i] = 0.5 + i;
  const struct {
    int code;
    const char *export_name;
    int64_t kind;
    int bytes;
  } cases[] = {{6, "imsl_20124", 0, 4}, {9, "imsl_20125", 5, 8}, {4, "imsl_20489", 1, 4}, {5, "imsl_20422", 2, 8}};
  for (const auto &c : cases) {
    imslrec::reset();
    imslrec::Script s;
    s.has_result = true;
    s.result = jixnum_ptr(table, JIXNUM_T_DOUBLE, 10);
    imslrec::script(c.export_name, s);
    run("OUT = bytarr(40) + 255b");
    run("MATHSTAT_141, " + std::to_string(c.code) + "L, s, 4LL, 3LL, " + std::to_string(c.kind) + "LL, OUT");
    const unsigned char *got = static_cast<const unsigned char *>(data_of("OUT"));
    // The length 3 counts elements: 12 bytes for codes 4 and 6, 24 for 5 and 9. got[12] or got[24]
    // is then the first byte that must still hold the fill value.
    const int copied = 3 * c.bytes;
    EXPECT_EQ(std::memcmp(got, table, static_cast<size_t>(copied)), 0) << c.export_name;
    EXPECT_EQ(got[copied], 255) << c.export_name << ": nothing past the length";
    const auto frees = imslrec::calls_of("imsl_free_allocated_memory");
    ASSERT_EQ(frees.size(), 1u) << c.export_name;
    EXPECT_EQ(frees[0].words[0].v.p, static_cast<void *>(table));
    const auto made = imslrec::calls_of(c.export_name);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].words.size(), 2u);
    EXPECT_EQ(made[0].words[0].v.i, 4);
  }
  // a fatal error: the table is freed, nothing copied
  imslrec::reset();
  imslrec::Script s;
  s.has_result = true;
  s.result = jixnum_ptr(table, JIXNUM_T_DOUBLE, 10);
  s.type = JIXNUM_ERR_FATAL;
  s.code = 109;
  imslrec::script("imsl_20123", s);
  run("OUT = bytarr(40) + 255b");
  const std::string out = flat("MATHSTAT_141, 5L, s, 4LL, 3LL, 0LL, OUT");
  EXPECT_NE(out.find("FFTINIT"), std::string::npos) << out;
  // One byte is enough: a copy would put a byte of 0.5 here, and none of those is 255.
  EXPECT_EQ(static_cast<const unsigned char *>(data_of("OUT"))[0], 255);
  EXPECT_EQ(imslrec::calls_of("imsl_free_allocated_memory").size(), 1u);
}

struct Refusal {
  const char *statement;
  const char *message;
};

// Each FFTINIT row breaks one limit. Three doubles need 24 bytes and bytarr(8) has 8; with n = 4
// the table holds at most 2*4 + 2 = 10 elements, so 11 is one too many. Three statuses need 24
// bytes, where lonarr(3) has 12 and lon64arr(2) has 16. The message counts arguments from 0 at the
// precision code, which makes S2 number 10.
TEST_F(Transforms, UnsafeArgumentsAreRefusedBeforeAnyCall) {
  const Refusal cases[] = {
      // the copy would run past the output or the table
      {"OUT = bytarr(8) & MATHSTAT_141, 5L, s, 4LL, 3LL, 0LL, OUT", "FFTINIT: output too short for the table"},
      {"OUT = dblarr(40) & MATHSTAT_141, 5L, s, 4LL, 11LL, 0LL, OUT", "FFTINIT: table length outside 0 to 2*n + 2"},
      {"OUT = dblarr(40) & MATHSTAT_141, 5L, s, 4LL, -1LL, 0LL, OUT", "FFTINIT: table length outside 0 to 2*n + 2"},
      // the status is written as n 64-bit integers
      {"S2 = lonarr(3) & MATHSTAT_223, 5L, s, 'lt_f', 0d, 3LL, T, 0d, 0d, 0d, 0LL, S2, E1, E2, E3, E4, E5, E6, E7, "
       "E8, R",
       "LAPLACE_INV: argument 10 must be of type"},
      {"S2 = lon64arr(2) & MATHSTAT_223, 5L, s, 'lt_f', 0d, 3LL, T, 0d, 0d, 0d, 0LL, S2, E1, E2, E3, E4, E5, E6, "
       "E7, "
       "E8, R",
       "LAPLACE_INV: "},
  };
  for (const Refusal &c : cases) {
    imslrec::reset();
    run("s = 7LL");
    // A refusal leaves the procedure early, so the ring index is noted first and must be the same
    // afterwards.
    const int64_t ring = imsl::ring_index();
    const std::string out = flat(c.statement);
    EXPECT_NE(out.find(c.message), std::string::npos) << c.statement << "\n" << out;
    EXPECT_TRUE(computing_calls().empty()) << c.statement;
    EXPECT_EQ(imsl::ring_index(), ring) << c.statement;
  }
  // codes and kinds without an export copy nothing and call nothing
  imslrec::reset();
  run("OUT = bytarr(4) + 7b & MATHSTAT_141, 9L, s, 4LL, 100LL, 1LL, OUT");
  EXPECT_TRUE(computing_calls().empty());
  EXPECT_EQ(run("print, OUT"), run("print, bytarr(4) + 7b"));
}

// The name is pasted in as it stands, so callers include the quotes of the string literal. T and R
// must already have the type that fits the code.
std::string laplace(int code, const std::string &name) {
  return "MATHSTAT_223, " + std::to_string(code) + "L, s, " + name +
         ", 0.5d, 3LL, T, 1.5d, 1d-6, 1d-12, 40LL, ST, E1, E2, E3, E4, E5, E6, E7, E8, R";
}

TEST_F(Transforms, LaplaceListThunkAndStatus) {
  compile("lt_f", "function lt_f, z\n  return, 1d / (z + 2)\nend\n");
  // Static, so that the lambda below can use it without a capture.
  static int32_t status[3] = {0, 4, 5};
  imslrec::Script s;
  // Plays the library. Words 0 to 3 are the thunk, 0.5, 3 and T, word 4 is 10260, and word 5 is
  // therefore R. The word before the closing 0 is the address through which the library hands back
  // its status array.
  s.action = [](const jixnum_list *l) {
    auto f = reinterpret_cast<std::complex<double> (*)(std::complex<double>)>(l->w[0].v.fn);
    const std::complex<double> v = f(std::complex<double>(1.0, 1.0));  // 1/(3 + i)
    double *r = static_cast<double *>(l->w[5].v.p);                    // after 10260
    r[0] = v.real();
    r[1] = v.imag();
    *static_cast<void **>(l->w[l->n - 2].v.p) = status;
  };
  imslrec::script("imsl_20458", s);
  run("s = 7LL");
  run(laplace(5, "'lt_f'"));
  const auto calls = imslrec::calls_of("imsl_20458");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].has_abort_flag);
  // The option order is not the argument order: E4 goes out second, under 11129, ahead of E2 and
  // E3.
  EXPECT_EQ(render(calls[0]),
            "fun d0.5 3 T | 10260 R 11124 d1.5 11125 d1e-06 11126 d1e-12 11127 40 11128 E1 11129 E4 11130 E2 "
            "11131 E3 11132 E5 11133 E6 11134 E7 11135 E8 11136 ? 0");
  // The thunk gets z = 1 + i, so lt_f returns 1/(3 + i) = (3 - i)/10, that is 0.3 and -0.1.
  EXPECT_EQ(run("print, R[0:1]"), run("print, [0.3d, -0.1d]"));
  // library codes 0..4 become 1..5; 5 and above leave the element
  EXPECT_EQ(run("print, ST"), run("print, [1LL, 5LL, -9LL]"));
  const auto frees = imslrec::calls_of("imsl_free_allocated_memory");
  ASSERT_EQ(frees.size(), 1u);
  EXPECT_EQ(frees[0].words[0].v.p, static_cast<void *>(status));
  // single precision: float fixed real, complex float thunk; any other code
  // is double
  imslrec::reset();
  imslrec::Script sf;
  sf.action = [](const jixnum_list *l) {
    auto f = reinterpret_cast<std::complex<float> (*)(std::complex<float>)>(l->w[0].v.fn);
    const std::complex<float> v = f(std::complex<float>(0.0f, 0.0f));
    static_cast<double *>(l->w[5].v.p)[0] = v.real();
  };
  imslrec::script("imsl_20457", sf);
  run("T = findgen(3) + 1 & R = fltarr(3)");
  run(laplace(4, "''"));
  ASSERT_EQ(imslrec::calls_of("imsl_20457").size(), 1u);
  // The statement writes 0.5d, but code 4 narrows the fixed real to float before the call.
  EXPECT_EQ(imslrec::calls_of("imsl_20457")[0].words[1].kind, JIXNUM_FLT);
  run("T = dindgen(3) + 1 & R = dblarr(3)");
  imslrec::reset();
  run(laplace(9, "''"));
  EXPECT_EQ(imslrec::calls_of("imsl_20458").size(), 1u);
}

// A transform function with two elements, or one that fails: the error
// reaches the caller, the status array is freed, the ring is back.
TEST_F(Transforms, LaplaceFunctionErrorsUnwind) {
  compile("lt_two", "function lt_two, z\n  return, [z, z]\nend\n");
  compile("lt_bad", "function lt_bad, z\n  message, 'the transform failed'\nend\n");
  // Zeros would be stored as 1 if the conversion ran, so an ST still at -9 shows that it was
  // skipped.
  static int32_t status[3] = {0, 0, 0};
  for (const char *name : {"'lt_two'", "'lt_bad'"}) {
    imslrec::reset();
    imslrec::Script s;
    // The status array is handed over before the thunk is called, so there is already something to
    // free when the user function fails.
    s.action = [](const jixnum_list *l) {
      *static_cast<void **>(l->w[l->n - 2].v.p) = status;
      auto f = reinterpret_cast<std::complex<double> (*)(std::complex<double>)>(l->w[0].v.fn);
      f(std::complex<double>(1.0, 0.0));
    };
    imslrec::script("imsl_20458", s);
    run("s = 7LL & ST = lon64arr(3) - 9");
    const int64_t ring = imsl::ring_index();
    const std::string out = flat(laplace(5, name));
    const char *want = std::string(name) == "'lt_two'" ? "Incorrect number of elements for user-supplied routine."
                                                       : "the transform failed";
    EXPECT_NE(out.find(want), std::string::npos) << out;
    EXPECT_EQ(imsl::ring_index(), ring) << name;
    EXPECT_EQ(imslrec::calls_of("imsl_free_allocated_memory").size(), 1u) << name;
    EXPECT_EQ(run("print, ST"), run("print, lon64arr(3) - 9")) << name;
    // Unlike a completed call, one that unwinds leaves the status variable as it was.
    EXPECT_EQ(run("print, s"), run("print, 7LL")) << name;
  }
}

}  // namespace
