// The numerical module's unit-test session: the core's shared library with
// the module's objects and the recording stand-in linked in. The module's
// JIX_Load registers the procedures directly (no description is on the
// module path); statements run through JIX_ExecuteStr and their printed
// output is captured.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstddef>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "imsl_module.hpp"
#include "jix_export.h"
#include "module_fixture.hpp"
#include "recording.hpp"

extern "C" int JIX_Load(void);

namespace imsltest {

using jixmodtest::captured;

inline const std::string &work_dir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/jix_imsltest_XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  return dir;
}

// Routines of the tests: TCDF in double precision under CATCH (caught
// becomes 1 and the message is printed when it raises).
inline const char *const kHelpers =
    "pro tcdf_try, s, r, caught\n"
    "  caught = 0\n"
    "  catch, e\n"
    "  if e ne 0 then begin\n"
    "    catch, /cancel\n"
    "    caught = 1\n"
    "    print, 'caught: ' + !error_state.msg\n"
    "    return\n"
    "  endif\n"
    "  MATHSTAT_263, 5L, s, 1d, 3LL, 0d, u, r\n"
    "end\n"
    "pro imsl_try\n"
    "end\n";

class Session : public jixmodtest::SessionTest {
 protected:
  static void SetUpTestSuite() {
    static bool started = false;
    if (started) return;
    started = true;
    start(work_dir());
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(JIX_Load(), 1);
    compile("imsl_try", kHelpers);
  }
  void SetUp() override {
    imslrec::reset();
    run("!quiet = 0");
  }

  // What the statement printed, with the output's line wrapping undone.
  static std::string flat(const std::string &statement) {
    std::string out = run(statement), joined;
    for (size_t i = 0; i < out.size(); ++i) {
      if (out[i] == '\n' && i + 1 < out.size() && out[i + 1] == ' ') {
        while (i + 1 < out.size() && out[i + 1] == ' ') ++i;
        joined += ' ';
      } else {
        joined += out[i];
      }
    }
    return joined;
  }
  // The code of the error the statement raised, 0 for none.
  static long error_code(const std::string &statement) {
    JIX_MessageResetSysvErrorState();
    run(statement);
    return number("print, !error_state.code");
  }
  // Compiles routines from text.
  static void compile(const std::string &name, const std::string &text) {
    const std::string file = work_dir() + "/" + name + ".pro";
    std::ofstream(file) << text;
    run(".compile " + file);
  }
  // The computing-export calls recorded (frame exports left out).
  static std::vector<imslrec::Call> computing_calls() {
    std::vector<imslrec::Call> out;
    for (const imslrec::Call &c : imslrec::calls())
      if (c.name.find("n1rty") == std::string::npos && c.name.find("e1p") == std::string::npos &&
          c.name != "imsl_20306" && c.name != "imsls_20228")
        out.push_back(c);
    return out;
  }
  // The data address of a variable of the main level.
  static void *data_of(const std::string &name) {
    JIX_VPTR v = JIX_GetVarAddr(name.c_str());
    if (!v) return nullptr;
    JIX_MEMINT n = 0;
    char *data = nullptr;
    JIX_VarGetData(v, &n, &data, 0);
    return data;
  }
  // The one computing call the statement made (a failure when it made
  // none or several).
  static imslrec::Call only_call(const std::string &statement) {
    imslrec::reset();
    run("s = 7LL");
    const std::string out = run(statement);
    auto calls = computing_calls();
    EXPECT_EQ(calls.size(), 1u) << statement << "\n" << out;
    return calls.empty() ? imslrec::Call{} : calls[0];
  }
  // A recorded call's words on one line: integers as they are, reals
  // marked d or f, `fun` for a user function, a "| " before the first
  // optional word, and a pointer by what `pointer(word)` calls it; the
  // words before `from` are left out.
  template <class PointerName>
  static std::string render_list(const imslrec::Call &c, PointerName pointer, const char *fun = "fun",
                                 int64_t from = 0) {
    std::ostringstream out;
    for (size_t i = static_cast<size_t>(from); i < c.words.size(); ++i) {
      if (i > static_cast<size_t>(from)) out << ' ';
      if (static_cast<int64_t>(i) == c.nfixed) out << "| ";
      const jixnum_word &w = c.words[i];
      switch (w.kind) {
        case JIXNUM_INT: out << w.v.i; break;
        case JIXNUM_DBL: out << 'd' << w.v.d; break;
        case JIXNUM_FLT: out << 'f' << w.v.f; break;
        case JIXNUM_FUN: out << fun; break;
        case JIXNUM_PTR: out << pointer(w); break;
        default: out << "kind" << w.kind;
      }
    }
    return out.str();
  }
  // The statement calling procedure `proc` with the precision code, the
  // status s and arguments 2 .. last: the text given for a position, u
  // (undefined) for the others.
  static std::string procedure_call(const std::string &proc, const std::string &precision, int last,
                                    const std::map<int, std::string> &args) {
    std::string st = proc + ", " + precision + ", s";
    for (int k = 2; k <= last; ++k) {
      auto it = args.find(k);
      st += ", ";
      st += it == args.end() ? std::string("u") : it->second;
    }
    return st;
  }
  static std::string procedure_call(const std::string &proc, int precision, int last,
                                    const std::map<int, std::string> &args) {
    return procedure_call(proc, std::to_string(precision) + "L", last, args);
  }
  // The name of variable k of a numbered set (prefix, then k).
  static std::string numbered(char prefix, int k) {
    std::string name(1, prefix);
    name += std::to_string(k);
    return name;
  }
  // Makes the numbered variables first .. last, each set to `value`.
  static void make_numbered(char prefix, int first, int last, const std::string &value) {
    std::string st;
    for (int k = first; k <= last; ++k) {
      if (k > first) st += " & ";
      st += numbered(prefix, k);
      st += " = ";
      st += value;
    }
    run(st);
  }
  // The variable among `names` whose data p addresses, with "+j" for element
  // j (elements of `bytes` bytes, j below `elements`); an address of a
  // variable's start wins over an element of another. Empty for none.
  static std::string element_name(const void *p, const std::vector<std::string> &names, size_t bytes,
                                  size_t elements) {
    std::string name;
    const char *at = static_cast<const char *>(p);
    for (const std::string &n : names) {
      const char *base = static_cast<const char *>(data_of(n));
      if (!base || !at) continue;
      if (at == base) return n;
      if (name.empty() && at > base && at < base + bytes * elements && (at - base) % bytes == 0) {
        name = n;
        name += '+';
        name += std::to_string((at - base) / static_cast<std::ptrdiff_t>(bytes));
      }
    }
    return name;
  }
  // Runs the statement with the status s set to 7 and returns its one
  // computing call shown by `render`, after checking that it went to
  // `export_name` without an abort flag and that s was set to 0.
  template <class Render>
  static std::string list_of(const std::string &statement, const char *export_name, Render render) {
    imslrec::reset();
    run("s = 7LL");
    const std::string out = run(statement);
    auto calls = computing_calls();
    EXPECT_EQ(calls.size(), 1u) << statement << "\n" << out;
    if (calls.size() != 1) return out;
    EXPECT_EQ(calls[0].name, export_name) << statement;
    EXPECT_FALSE(calls[0].has_abort_flag) << statement;
    EXPECT_EQ(run("print, s"), run("print, 0LL")) << statement;
    return render(calls[0]);
  }
  // The statement is refused before any computing call, with a message
  // that contains `message`.
  static void expect_refused(const std::string &statement, const std::string &message) {
    imslrec::reset();
    const std::string out = flat(statement);
    EXPECT_TRUE(computing_calls().empty()) << statement;
    EXPECT_NE(out.find(message), std::string::npos) << statement << "\n" << out;
  }
  // The same with a pointer named by the main-level variable whose data it
  // is ("0" for none, `unknown` for another).
  template <size_t N>
  static std::string render_words(const imslrec::Call &c, const char *const (&names)[N], const char *unknown) {
    return render_list(c, [&](const jixnum_word &w) {
      std::string name = w.v.p ? unknown : "0";
      for (const char *n : names)
        if (w.v.p && w.v.p == data_of(n)) name = n;
      return name;
    });
  }
};

}  // namespace imsltest
