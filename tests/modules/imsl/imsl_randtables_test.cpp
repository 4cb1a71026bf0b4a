// The table-driven draws and the binomial functions against the recording
// stand-in: their lists, the precision choices (BINOMIALPDF calls nothing
// outside codes 4 and 5), the values stored, MATHSTAT_303's recorded name,
// the user function of one argument (a FLOAT or DOUBLE temporary for the
// real thunks, a LONG64 one for DISCR_TABLE's, the result narrowed in
// single precision, a new function on every call, an error passing through
// the guard, a name that is not a string) and DISCR_TABLE's table: copied
// out of the library's block when it has more than one element, the block
// freed on every path.
#include <cstring>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

// Builds the interpreter variable names a2 to a9 from their number, so that SetUp, which creates
// them, and render, which looks them up by address, agree on the spelling.
std::string aname(int k) {
  std::string name(1, 'a');
  name += std::to_string(k);
  return name;
}

// Fixture for the table draws. It gives each test eight distinct DOUBLE arrays, so an address
// found in a recorded list identifies the argument it came from, and a status s that starts at 7,
// so that a 0 afterwards shows the check wrote it.
class RandTables : public Session {
 protected:
  void SetUp() override {
    Session::SetUp();
    std::string make;
    // The assignments are joined with " & " into one statement line; the separator is left out
    // before a2 so the line does not begin with one.
    for (int k = 2; k <= 9; ++k) {
      if (k > 2) make += " & ";
      make += aname(k);
      make += " = dblarr(6)";
    }
    run(make);
    run("s = 7LL");
    // lr60_third divides by a double and so returns DOUBLE even for a FLOAT argument, which the
    // single precision thunk has to narrow. lr60_type encodes what it received as type + 10 *
    // dimensions: a scalar FLOAT gives 4, a scalar DOUBLE 5, a scalar LONG64 14, while a
    // one-element vector would add 10.
    compile("lr60_fns",
            "function lr60_half, x\n  return, x / 2\nend\n"
            "function lr60_third, x\n  return, x / 3d\nend\n"
            "function lr60_type, x\n  return, size(x, /type) + 10 * size(x, /n_dimensions)\nend\n"
            "function lr60_fails, x\n  message, 'the function refused'\n  return, 0\nend\n");
  }
  // Turns a recorded call into text by comparing each address with the current data of a2 to a9.
  // An address that belongs to none of them, such as that of a temporary fltarr(9) passed
  // directly, comes out as "?". Function words are written as FUN.
  static std::string render(const imslrec::Call &c) {
    return render_list(
        c,
        [](const jixnum_word &w) {
          std::string name = "?";
          for (int k = 2; k <= 9; ++k)
            if (w.v.p == data_of(aname(k))) name = aname(k);
          return name;
        },
        "FUN");
  }
};

TEST_F(RandTables, ListsOfThePlainCalls) {
  const struct {
    // In the expected lists the fixed words stand before the bar and the options with their
    // closing 0 after it. A real word carries its precision: 0.25d appears as d0.25 with code 5
    // and as f0.25 with code 4, although the statement passes a double both times. In the
    // MATHSTAT_311 cases an undefined seventh argument adds nothing, while a 0 there still adds
    // 14950.
    const char *statement, *export_name, *list;
  } cases[] = {
      {"MATHSTAT_308, 5L, s, 100LL, 33LL, a4, a5", "imsls_20408", "100 33 a4 | 14280 a5 0"},
      {"MATHSTAT_308, 4L, s, 100, 33L, a4, a5", "imsls_20407", "100 33 a4 | 14280 a5 0"},
      {"MATHSTAT_311, 5L, s, 10LL, 3LL, 5LL, a5, u, a7", "imsls_20402", "10 3 5 a5 | 14280 a7 0"},
      {"MATHSTAT_311, 3L, s, 10LL, -3LL, 5LL, a5, 0, a7", "imsls_20401", "10 -3 5 a5 | 14280 a7 14950 0"},
      {"MATHSTAT_310, 5L, s, 3LL, 10LL, 0.25d, a5", "imsls_20448", "3 10 d0.25 | 0"},
      {"MATHSTAT_310, 4L, s, 3LL, 10LL, 0.25d, a5", "imsls_20447", "3 10 f0.25 | 0"},
      {"MATHSTAT_250, 5L, s, 10LL, 3LL, a4", "imsls_20258", "10 3 | 0"},
      {"MATHSTAT_250, 4L, s, 10LL, 3LL, a4", "imsls_20257", "10 3 | 0"},
      {"MATHSTAT_250, 2L, s, 10LL, 3LL, a4", "imsls_20257", "10 3 | 0"},
  };
  for (const auto &c : cases) {
    const imslrec::Call call = only_call(c.statement);
    EXPECT_EQ(call.name, c.export_name) << c.statement;
    EXPECT_EQ(render(call), c.list) << c.statement;
    // None of these calls passes a user function, and none carries the abort flag; the calls with
    // a FUN word further down do.
    EXPECT_FALSE(call.has_abort_flag) << c.statement;
    EXPECT_EQ(run("print, s"), run("print, 0LL")) << c.statement;
  }
}

TEST_F(RandTables, BinomialFunctionsStoreTheirValue) {
  // The value comes back as the call's result, not through an address in the list, so the script
  // supplies a result and the test looks for it in the last argument.
  imslrec::Script d;
  d.has_result = true;
  d.result = jixnum_dbl(0.1875);
  imslrec::script("imsls_20448", d);
  run("r = 0d");
  run("MATHSTAT_310, 5L, s, 3LL, 10LL, 0.25d, r");
  EXPECT_EQ(run("print, r, format='(f8.5)'"), run("print, 0.1875d, format='(f8.5)'"));
  imslrec::Script f;
  f.has_result = true;
  f.result = jixnum_flt(120.0f);
  imslrec::script("imsls_20257", f);
  run("c = 0.0");
  run("MATHSTAT_250, 4L, s, 10LL, 3LL, c");
  EXPECT_EQ(run("print, c"), run("print, 120.0"));
  // BINOMIALPDF with another precision code: no call, the value untouched,
  // the check still run
  imslrec::reset();
  // Both start values differ from what a run could leave by accident: r must still be -1 because
  // no export is called, and s must go from 7 to 0 because the check runs all the same.
  run("s = 7LL & r = -1d");
  run("MATHSTAT_310, 3L, s, 3LL, 10LL, 0.25d, r");
  EXPECT_TRUE(computing_calls().empty());
  EXPECT_EQ(run("print, r"), run("print, -1d"));
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
}

TEST_F(RandTables, RealThunksOfCdfDrawsAndContinuousTable) {
  // Holds what the user function returned through the thunk. It is shared by the four scripts
  // below and overwritten by each call, so it has to be compared before the next statement runs.
  double seen = 0;
  // calls the function word (word 2 of MATHSTAT_303, 0 of CONT_TABLE) at
  // 0.75 in the export's precision
  auto caller = [&seen](bool single, int at) {
    imslrec::Script s;
    // The script has to serve repeated calls: imsls_20406 is called twice below with different
    // functions.
    s.times = -1;
    // single and at are copied, since the action runs long after caller has returned; seen is a
    // reference to the test's own variable.
    s.action = [&seen, single, at](const jixnum_list *l) {
      // The word holds an untyped function pointer, so the cast must match the thunk's real
      // signature: float to float for the single exports, double to double for the others. The
      // wrong one would pass and read the value in the wrong format.
      if (single)
        seen = static_cast<double>(reinterpret_cast<float (*)(float)>(l->w[at].v.fn)(0.75f));
      else
        seen = reinterpret_cast<double (*)(double)>(l->w[at].v.fn)(0.75);
    };
    return s;
  };
  imslrec::script("imsls_20415", caller(true, 2));
  imslrec::script("imsls_20416", caller(false, 2));
  imslrec::script("imsls_20405", caller(true, 0));
  imslrec::script("imsls_20406", caller(false, 0));
  run("MATHSTAT_303, 5L, s, 0d, 10d, 'lr60_half', 0.5d, 3d, 201LL, a8, a9");
  auto calls = imslrec::calls_of("imsls_20416");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(render(calls[0]), "d0 d10 FUN d0.5 d3 201 a8 | 14280 a9 0");
  EXPECT_TRUE(calls[0].has_abort_flag);
  // 0.75 / 2 is 0.375 exactly in binary, so comparing without a tolerance is sound; the same holds
  // for 0.75 / 3 = 0.25 further down.
  EXPECT_EQ(seen, 0.375);
  run("MATHSTAT_303, 4L, s, 0d, 10d, 'lr60_type', 0.5d, 3d, 201LL, fltarr(1), fltarr(9)");
  EXPECT_EQ(render(imslrec::calls_of("imsls_20415")[0]), "f0 f10 FUN f0.5 f3 201 ? | 14280 ? 0");
  EXPECT_EQ(seen, 4.0);  // a FLOAT scalar
  // CONT_TABLE shares the thunks; each call names its own function
  run("MATHSTAT_307, 5L, s, 'lr60_third', 0LL, 33LL, a5");
  calls = imslrec::calls_of("imsls_20406");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(render(calls[0]), "FUN 0 33 a5 | 0");
  EXPECT_TRUE(calls[0].has_abort_flag);
  EXPECT_EQ(seen, 0.25);
  // Same export as the call before but another function name: 5 instead of 0.25 shows that the
  // thunk uses the name of the current call and not one kept from the last.
  run("MATHSTAT_307, 5L, s, 'lr60_type', 1LL, 33LL, a5");
  EXPECT_EQ(seen, 5.0);  // a DOUBLE scalar
  run("MATHSTAT_307, 4L, s, 'lr60_third', 0LL, 2LL, fltarr(10)");
  EXPECT_EQ(seen, static_cast<double>(0.25f));  // narrowed
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
}

TEST_F(RandTables, CdfDrawsRecordTheSharedRoutineName) {
  imslrec::Script s;
  // Type 4 is reported as a fatal error, and the code 11092 is turned into the name
  // STAT_INCORRECT_CDF_1. The routine name in front is the one MATHSTAT_303 records, which is what
  // this test pins down.
  s.type = 4;
  s.code = 11092;
  s.text = "bad cdf";
  imslrec::script("imsls_20416", s);
  const std::string out = flat("MATHSTAT_303, 5L, s, 0d, 10d, 'lr60_half', 0.5d, 3d, 201LL, a8, a9");
  EXPECT_NE(out.find("IMSL_RAND_TABLE_2WAY: Fatal error: STAT_INCORRECT_CDF_1: bad cdf"), std::string::npos) << out;
}

TEST_F(RandTables, UserFunctionErrorsPassThroughTheGuard) {
  imslrec::Script s;
  s.times = -1;
  s.action = [](const jixnum_list *l) {
    // One action serves all three exports and tells them apart by the shape of the list. With the
    // function in word 0, four fixed words mean CONT_TABLE (double argument) and five mean
    // DISCR_TABLE (int64_t argument); otherwise it is MATHSTAT_303, whose function is word 2.
    if (l->w[0].kind == JIXNUM_FUN) {
      if (l->nfixed == 4)
        reinterpret_cast<double (*)(double)>(l->w[0].v.fn)(1.0);
      else
        reinterpret_cast<double (*)(int64_t)>(l->w[0].v.fn)(1);
    } else {
      reinterpret_cast<double (*)(double)>(l->w[2].v.fn)(1.0);
    }
  };
  for (const char *e : {"imsls_20416", "imsls_20406", "imsls_20404"}) imslrec::script(e, s);
  const char *statements[] = {
      "MATHSTAT_303, 5L, s, 0d, 10d, 'lr60_fails', 0.5d, 3d, 201LL, a8, a9",
      "MATHSTAT_307, 5L, s, 'lr60_fails', 0LL, 33LL, a5",
      "MATHSTAT_309, 5L, s, 'lr60_fails', 0d, 3LL, a5, a6, u, a8, u",
  };
  for (const char *st : statements) {
    run("s = 7LL");
    // The ring index is taken before the failing call, because an error that leaves through the
    // guard must put the name ring back where it was. Otherwise later errors could name the wrong
    // routine.
    const int64_t ring = imsl::ring_index();
    const std::string out = flat(st);
    EXPECT_NE(out.find("the function refused"), std::string::npos) << st << "\n" << out;
    // The error leaves before the status is written, so s keeps its 7 here, unlike after a
    // completed call.
    EXPECT_EQ(run("print, s"), run("print, 7LL")) << st;
    EXPECT_EQ(imsl::ring_index(), ring) << st;
  }
  // The recorder is not reset inside the loop, so this covers all three statements. No table was
  // handed out before the function failed, hence there is nothing to free.
  EXPECT_TRUE(imslrec::calls_of("imsls_free_allocated_memory").empty());
}

TEST_F(RandTables, FunctionNameMustBeAString) {
  const struct {
    const char *statement, *message;
  } cases[] = {
      {"MATHSTAT_307, 5L, s, 3, 0LL, 33LL, a5",
       "% MATHSTAT_307: String expression required in this context: <INT      (       3)>."},
      {"MATHSTAT_309, 5L, s, u, 0d, 3LL, a5, a6, u, a8, u",
       "% MATHSTAT_309: String expression required in this context: U."},
      {"MATHSTAT_303, 5L, s, 0d, 10d, [1, 2], 0.5d, 3d, 201LL, a8, a9",
       "% MATHSTAT_303: Expression must be a scalar or 1 element array in this context: <INT       Array[2]>."},
  };
  // The three cases are a number, an undefined variable and an array. The array [1, 2] is not a
  // string either, yet the message is about its size, so that test comes first. Only the first
  // output line is compared.
  for (const auto &c : cases) {
    imslrec::reset();
    run("s = 7LL");
    const int64_t ring = imsl::ring_index();
    const std::string out = flat(c.statement);
    EXPECT_TRUE(computing_calls().empty()) << c.statement;
    EXPECT_EQ(out.substr(0, out.find('\n')), c.message) << c.statement;
    EXPECT_EQ(run("print, s"), run("print, 7LL")) << c.statement;
    EXPECT_EQ(imsl::ring_index(), ring) << c.statement;
  }
}

// DISCR_TABLE's library: the table in `table`, nmass set to `nmass`
// through the list's fifth word; the integer thunk called at 7.
struct DiscreteLibrary {
  // The library's block. Its address and size are taken when script() is called, so fill it first,
  // and do not resize it before the statement has run.
  std::vector<double> table;
  int64_t nmass = 0;
  double seen = 0;
  jixnum_word returned{};
  void script(bool single) {
    imslrec::Script s;
    // Captures this, so the object must stay alive and in place until the call; nmass is read only
    // then, and seen is filled then.
    s.action = [this, single](const jixnum_list *l) {
      // Word 4 is the address of the caller's count variable. Writing it during the call matters
      // because the length of the copy is worked out from it afterwards.
      std::memcpy(l->w[4].v.p, &nmass, sizeof nmass);
      if (single)
        seen = static_cast<double>(reinterpret_cast<float (*)(int64_t)>(l->w[0].v.fn)(7));
      else
        seen = reinterpret_cast<double (*)(int64_t)>(l->w[0].v.fn)(7);
    };
    s.has_result = true;
    returned =
        jixnum_ptr(table.data(), single ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE, static_cast<int64_t>(table.size()));
    s.result = returned;
    imslrec::script(single ? "imsls_20403" : "imsls_20404", s);
  }
};

TEST_F(RandTables, DiscreteTableCopiesTheLibrarysTableAndFreesIt) {
  DiscreteLibrary lib;
  lib.table = {0.25, 0.75, 1.0, 0, 1, 2};
  lib.nmass = 3;
  lib.script(false);
  // lo and nm are LONG64 because the library writes 8-byte values straight into them; t starts as
  // an INT scalar, so its type and length both show whether it was replaced.
  run("lo = 0LL & nm = 0LL & t = 0");
  run("MATHSTAT_309, 5L, s, 'lr60_type', 0.001d, 3LL, lo, nm, u, t, u");
  auto calls = imslrec::calls_of("imsls_20404");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].has_abort_flag);
  EXPECT_EQ(calls[0].words[1].kind, JIXNUM_DBL);
  EXPECT_EQ(calls[0].words[1].v.d, 0.001);
  EXPECT_EQ(calls[0].words[2].v.i, 3);
  EXPECT_EQ(calls[0].words[3].v.p, data_of("lo"));
  EXPECT_EQ(calls[0].words[4].v.p, data_of("nm"));
  EXPECT_EQ(calls[0].words.size(), 6u);  // the five fixed words and the 0
  EXPECT_EQ(lib.seen, 14.0);             // a LONG64 scalar
  // nmass (3, as the library left it) + nndx (3) elements, in double
  EXPECT_EQ(run("print, t, format='(6f6.2)'"), run("print, [0.25d, 0.75, 1, 0, 1, 2], format='(6f6.2)'"));
  EXPECT_EQ(run("print, size(t, /type), n_elements(t)"), run("print, 5L, 6L"));
  // the statistics library made the block and frees it (the mathematics
  // library's routine does not know it)
  auto frees = imslrec::calls_of("imsls_free_allocated_memory");
  ASSERT_EQ(frees.size(), 1u);
  // The address freed must be the very one the library returned, not that of the copy now in t.
  EXPECT_EQ(frees[0].words[0].v.p, lib.table.data());
  EXPECT_TRUE(imslrec::calls_of("imsl_free_allocated_memory").empty());
  EXPECT_EQ(run("print, s"), run("print, 0LL"));

  // single precision: a FLOAT vector; the thunk narrows
  imslrec::reset();
  // The block holds 4-byte floats here. Its length follows the same sum: nmass 2 + nndx 1 gives 3
  // elements.
  std::vector<float> ft = {0.5f, 1.0f, 0.0f};
  const int64_t two = 2;
  double seen = 0;
  imslrec::Script s;
  s.action = [&](const jixnum_list *l) {
    std::memcpy(l->w[4].v.p, &two, sizeof two);
    seen = static_cast<double>(reinterpret_cast<float (*)(int64_t)>(l->w[0].v.fn)(9));
  };
  s.has_result = true;
  s.result = jixnum_ptr(ft.data(), JIXNUM_T_FLOAT, 3);
  imslrec::script("imsls_20403", s);
  run("t = 0");
  run("MATHSTAT_309, 4L, s, 'lr60_third', 0.001d, 1LL, lo, nm, u, t, u");
  EXPECT_EQ(imslrec::calls_of("imsls_20403")[0].words[1].kind, JIXNUM_FLT);
  // The integer thunk passes 9, the function returns 9 / 3d = 3 as DOUBLE, and the thunk hands it
  // back as a float.
  EXPECT_EQ(seen, static_cast<double>(3.0f));
  EXPECT_EQ(run("print, size(t, /type), n_elements(t)"), run("print, 4L, 3L"));
  EXPECT_EQ(run("print, t"), run("print, [0.5, 1.0, 0.0]"));
  EXPECT_EQ(imslrec::calls_of("imsls_free_allocated_memory").size(), 1u);
}

TEST_F(RandTables, DiscreteTableOfOneElementIsNotCopiedButFreed) {
  DiscreteLibrary lib;
  lib.table = {1.0};
  lib.nmass = 0;  // 0 + nndx 1: one element
  lib.script(false);
  // A string in t makes any store visible, since a copied table would change the type as well as
  // the value.
  run("lo = 0LL & nm = 0LL & t = 'unchanged'");
  run("MATHSTAT_309, 5L, s, 'lr60_half', 0d, 1LL, lo, nm, u, t, u");
  EXPECT_EQ(run("print, t"), "unchanged\n");
  EXPECT_EQ(imslrec::calls_of("imsls_free_allocated_memory").size(), 1u);
  // a library error: no copy, the table still freed, the error raised
  imslrec::reset();
  // With nmass 2 and nndx 1 the table has 3 elements and would be copied on success, so only the
  // error can account for t staying unchanged.
  std::vector<double> table = {0.5, 1.0, 0};
  const int64_t nmass = 2;
  imslrec::Script both;
  both.action = [&](const jixnum_list *l) { std::memcpy(l->w[4].v.p, &nmass, sizeof nmass); };
  both.has_result = true;
  both.result = jixnum_ptr(table.data(), JIXNUM_T_DOUBLE, 3);
  both.type = 4;
  both.code = 20662;
  both.text = "the sum";
  imslrec::script("imsls_20404", both);
  const std::string out = flat("MATHSTAT_309, 5L, s, 'lr60_half', 0d, 1LL, lo, nm, u, t, u");
  EXPECT_NE(out.find("IMSL_DISCR_TABLE: Fatal error: STAT_BAD_PROBABILITY: the sum"), std::string::npos) << out;
  EXPECT_EQ(run("print, t"), "unchanged\n");
  auto frees = imslrec::calls_of("imsls_free_allocated_memory");
  // The reset above cleared the earlier record, so this one free belongs to the failed call.
  ASSERT_EQ(frees.size(), 1u);
  EXPECT_EQ(frees[0].words[0].v.p, table.data());
}

TEST_F(RandTables, DiscreteTableIntoTheCallersArray) {
  const imslrec::Call call = only_call("MATHSTAT_309, 5L, s, 'lr60_half', 0.01d, 3LL, a5, a6, 1, a8, 6LL");
  EXPECT_EQ(call.name, "imsls_20404");
  // With argument 7 given, the caller's array and its size go in as options after 40004. The table
  // is then the caller's memory, and so nothing may be freed.
  EXPECT_EQ(render(call), "FUN d0.01 3 a5 a6 | 40004 14280 a8 6 0");
  EXPECT_TRUE(imslrec::calls_of("imsls_free_allocated_memory").empty());
  // the switch needs its table and size
  imslrec::reset();
  // Arguments count from the precision code as 0, so the undefined last one is number 9, the size
  // of the table in argument 8. It is refused before the library is called.
  const std::string out = flat("MATHSTAT_309, 5L, s, 'lr60_half', 0.01d, 3LL, a5, a6, 1, a8, u");
  EXPECT_TRUE(computing_calls().empty());
  EXPECT_NE(out.find("DISCR_TABLE: argument 9 must be defined."), std::string::npos) << out;
}

}  // namespace
