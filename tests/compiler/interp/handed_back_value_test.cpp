// A built-in function that hands back its own argument as it stands (LONG
// of a LONG, STRING of a STRING, ROUND of an integer) gives a value, as any
// other expression does: whatever receives it as an argument (a parameter
// that is assigned, TEMPORARY, an output argument, a call by name) never
// reaches the variable it came from. Every such built-in x every receiver x
// every kind of variable it may come from, typed at the prompt and in a
// compiled procedure: the variable stays unchanged and defined, and the
// receiver does exactly what it does with the same built-in applied to a
// temporary (which it hands back too), refusals included. A value stored
// or returned as it comes from the call needs no copy of its own: x =
// REFORM(x, ..., /OVERWRITE) and c = FFT(c, -1, /OVERWRITE) keep working
// in place.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/statements.hpp"

namespace {

using jixtest::StatementTest;

struct Builtin {
  const char *call;    // with X for the argument
  const char *value;   // a value of the type it hands back as it stands
  bool arrays = true;  // it takes an array
};

// The conversions of a value already of their type, FIX with TYPE= the
// same, the roundings of integers, and the wide text of an empty text.
const Builtin kBuiltins[] = {
    {"byte(X)", "5b"},
    {"fix(X)", "-5s"},
    {"uint(X)", "5u"},
    {"long(X)", "5L"},
    {"ulong(X)", "5ul"},
    {"long64(X)", "-5ll"},
    {"ulong64(X)", "5ull"},
    {"float(X)", "2.5"},
    {"double(X)", "-2.5d"},
    {"complex(X)", "complex(5, 1)"},
    {"dcomplex(X)", "dcomplex(5, -1)"},
    {"string(X)", "'abc'"},
    {"fix(X, type=3)", "5L"},
    {"fix(X, type=7)", "'abc'"},
    {"round(X)", "5L"},
    {"floor(X)", "5b"},
    {"ceil(X)", "-5ll"},
    {"i18n_multibytetowidechar(X)", "''", false},
};

struct Receiver {
  const char *name;
  const char *statement;  // with A for the built-in's value
};

// hb_o, an object, and hb_u, an open file of "77" and more bytes, are in
// the common block hb_shared.
const Receiver kReceivers[] = {
    {"a procedure's parameter", "hb_set, A"},
    {"a function's parameter", "hb_d = hb_fset(A)"},
    {"a method's parameter", "hb_o->set, A"},
    {"a keyword parameter", "hb_inner, k=A"},
    {"_REF_EXTRA", "hb_outer, k=A"},
    {"ARG_PRESENT", "print, hb_present(A)"},
    {"TEMPORARY", "hb_d = temporary(A)"},
    {"PTR_NEW, /NO_COPY", "hb_d = ptr_new(A, /no_copy) & ptr_free, hb_d"},
    {"LIST, /NO_COPY", "hb_d = list(A, /no_copy) & obj_destroy, hb_d"},
    {"READS", "reads, '77', A"},
    {"READF", "point_lun, hb_u, 0 & readf, hb_u, A"},
    {"READU", "point_lun, hb_u, 0 & readu, hb_u, A"},
    {"WHERE's count", "hb_d = where([1, 0, 1], A)"},
    {"WHERE's NCOMPLEMENT=", "hb_d = where([1, 0, 1], ncomplement=A)"},
    {"MAX's subscript", "hb_d = max([3, 9, 1], A)"},
    {"MIN's MAX=", "hb_d = min([3, 9, 1], max=A)"},
    {"HELP's OUTPUT=", "help, 1, output=A"},
    {"STRPUT", "strput, A, 'zz', 0"},
    {"REPLICATE_INPLACE", "replicate_inplace, A, 7"},
    {"CALL_PROCEDURE", "call_procedure, 'hb_set', A"},
    {"CALL_FUNCTION", "hb_d = call_function('hb_fset', A)"},
    {"CALL_METHOD", "call_method, 'set', hb_o, A"},
    {"EXECUTE", "hb_d = execute(\"hb_set, A\")"},
};

struct Source {
  const char *name;
  const char *setup;      // with V for the value
  const char *reference;  // the variable, as the built-in's argument names it
  const char *value;      // what it holds, with V for the value
};

// Where the variable lives. hb_c is in the common block hb_block; the
// parameter is bound to the prompt's hb_x (compiled procedures only).
const Source kSources[] = {
    {"a variable", "hb_x = V", "hb_x", "V"},
    {"an array", "hb_x = [V, V]", "hb_x", "[V, V]"},
    {"a heap variable", "hb_p = ptr_new(V)", "*hb_p", "V"},
    {"a COMMON variable", "hb_c = V", "hb_c", "V"},
    {"a parameter", "", "hb_q", "V"},
};

const char *const kHelpers = R"(
pro hb_set, v
  v = 99b
end
function hb_fset, v
  v = 99b
  return, 1
end
pro hb_obj::set, v
  v = 99b
end
pro hb_obj__define
  s = {hb_obj, a: 0}
end
pro hb_inner, k=k
  k = 99b
end
pro hb_outer, _ref_extra=e
  hb_inner, _extra=e
end
function hb_present, v
  return, arg_present(v)
end
; What became of a variable that should still hold b.
function hb_same, a, b
  if n_elements(a) eq 0 then return, 'undefined'
  if size(a, /type) ne size(b, /type) then return, 'now ' + size(a, /tname)
  if size(a, /n_dimensions) ne size(b, /n_dimensions) || n_elements(a) ne n_elements(b) then $
    return, 'reshaped'
  if total(a ne b) ne 0 then return, 'changed'
  return, 'same'
end
)";

std::string replace_all(std::string s, const std::string &from, const std::string &to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

class HandedBackValue : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    jixtest::compile_text(kHelpers);
    file_ = std::filesystem::temp_directory_path() / ("jix_handed_back_" + std::to_string(::getpid()) + ".txt");
    {
      std::ofstream f(file_);
      f << "77\n" << std::string(64, 'x') << '\n';
    }
    run("common hb_shared, hb_o, hb_u");
    run("common hb_block, hb_c");
    run("hb_o = obj_new('hb_obj')");
    run(("openr, hb_u, '" + file_.string() + "', /get_lun").c_str());
    ASSERT_EQ(run("print, hb_same(hb_u gt 0, 1b)"), "same\n");
  }
  void TearDown() override {
    run("free_lun, hb_u");
    run("obj_destroy, hb_o");
    std::filesystem::remove(file_);
  }

  // The receiver's statement given the built-in's call of what.
  static std::string with_argument(const Receiver &r, const Builtin &b, const std::string &what) {
    return replace_all(r.statement, "A", replace_all(b.call, "X", what));
  }

  std::filesystem::path file_;
};

TEST_F(HandedBackValue, AtThePromptTheVariableStaysTheCallers) {
  int cases = 0;
  for (const Builtin &b : kBuiltins)
    for (const Source &s : kSources) {
      if (!*s.setup) continue;  // a parameter needs a procedure
      if (!b.arrays && s.value[0] == '[') continue;
      const std::string setup = replace_all(s.setup, "V", b.value);
      const std::string value = replace_all(s.value, "V", b.value);
      const std::string check = std::string("print, hb_same(") + s.reference + ", " + value + ")";
      for (const Receiver &r : kReceivers) {
        SCOPED_TRACE(std::string(b.call) + " of " + s.name + " received by " + r.name);
        run(setup.c_str());
        run(("hb_y = " + value).c_str());
        const std::string from_variable = run(with_argument(r, b, s.reference).c_str());
        EXPECT_EQ(run(check.c_str()), "same\n") << with_argument(r, b, s.reference);
        const std::string from_temporary = run(with_argument(r, b, "temporary(hb_y)").c_str());
        EXPECT_EQ(from_variable, from_temporary) << with_argument(r, b, s.reference);
        ++cases;
      }
    }
  EXPECT_EQ(cases, (18 * 4 - 1) * 23);
}

TEST_F(HandedBackValue, InACompiledProcedureTheVariableStaysTheCallers) {
  int cases = 0;
  for (const Builtin &b : kBuiltins)
    for (const Source &s : kSources) {
      if (!b.arrays && s.value[0] == '[') continue;
      // One procedure for each receiver with the built-in's value from the
      // variable (hb_v<i>) and one with it from a temporary (hb_t<i>); what
      // a refusal says is printed, the procedure going on.
      std::string text;
      const std::string setup = replace_all(s.setup, "V", b.value);
      const std::string value = replace_all(s.value, "V", b.value);
      for (size_t i = 0; i < std::size(kReceivers); ++i) {
        const Receiver &r = kReceivers[i];
        for (bool from_variable : {true, false}) {
          text += std::string("pro hb_") + (from_variable ? "v" : "t") + std::to_string(i) + ", hb_q\n";
          text += "  common hb_shared, hb_o, hb_u\n  common hb_block, hb_c\n";
          text += "  " + setup + "\n";
          text += "  hb_y = " + value + "\n";
          text += "  catch, err\n";
          text += "  if err ne 0 then begin\n    catch, /cancel\n    print, 'refused: ', !error_state.msg\n";
          text += "  endif else begin\n";
          text += "    " + with_argument(r, b, from_variable ? s.reference : "temporary(hb_y)") + "\n";
          text += "    catch, /cancel\n  endelse\n";
          if (from_variable) text += std::string("  print, hb_same(") + s.reference + ", " + value + ")\n";
          text += "end\n";
        }
      }
      jixtest::compile_text(text);
      for (size_t i = 0; i < std::size(kReceivers); ++i) {
        const Receiver &r = kReceivers[i];
        SCOPED_TRACE(std::string(b.call) + " of " + s.name + " received by " + r.name);
        run((std::string("hb_x = ") + b.value).c_str());
        const std::string index = std::to_string(i);
        const std::string from_variable = run(("hb_v" + index + ", hb_x").c_str());
        if (!*s.setup) {
          EXPECT_EQ(run((std::string("print, hb_same(hb_x, ") + b.value + ")").c_str()), "same\n");
        }
        const std::string from_temporary = run(("hb_t" + index + ", hb_x").c_str());
        EXPECT_EQ(from_variable, from_temporary + "same\n") << with_argument(r, b, s.reference);
        ++cases;
      }
    }
  EXPECT_EQ(cases, (18 * 5 - 1) * 23);
}

// The memory a statement takes beyond what it leaves: the peak's rise
// during it.
TEST_F(HandedBackValue, AValueStoredOrReturnedIsNotCopied) {
  jixtest::compile_text(R"(
function hb_reshaped, n
  x = findgen(n)
  return, reform(x, n / 2, 2, /overwrite)
end
pro hb_in_place, n, rise
  x = findgen(n) & c = complexarr(n)
  h = memory(/highwater)
  x = reform(x, n / 2, 2, /overwrite)
  c = fft(c, -1, /overwrite)
  rise = memory(/highwater) - h
end
)");
  // (The peak only rises beyond the highest one yet: the largest
  // statement comes first.) The function's own 40 MB array goes out as
  // its value, not a second one.
  EXPECT_EQ(run("h = memory(/highwater) & y = hb_reshaped(10000000) & print, memory(/highwater) - h lt 50000000, "
                "size(y, /dimensions)"),
            "   1     5000000           2\n");
  run("y = 0");
  // 40 and 80 MB arrays: a copy would raise the peak by as much.
  run("x = findgen(10000000) & c = complexarr(10000000)");
  EXPECT_EQ(run("h = memory(/highwater) & x = reform(x, 5000000, 2, /overwrite) & c = fft(c, -1, /overwrite) & "
                "print, memory(/highwater) - h lt 1000000, size(x, /dimensions)"),
            "   1     5000000           2\n");
  EXPECT_EQ(run("hb_in_place, 10000000, rise & print, rise lt 1000000"), "   1\n");
  EXPECT_EQ(run("z = 7L & z = long(z) & w = long(z) & w = w + 1 & print, z, w"), "           7           8\n");
}

}  // namespace
