// Generated programs: functions that recurse from inside a loop of each
// kind (FOR, FOR with an increment, FOREACH, WHILE, REPEAT), some leaving
// the loop by RETURN or BREAK at an iteration that only the outer calls
// reach, some catching at one depth an error raised at the next, some
// changing the loop's bound or counter inside the body, or the type of a
// variable (BYTE, then the counter's type, DOUBLE, INT) from one iteration
// to the next. The recursive call passes its argument in turn as an
// expression, a named variable, a built-in function's value and a text
// that the callee turns back into a number. Every result is checked against
// the value the generator computes for the shape by a plain recursion that
// models the loop's rules, without running a loop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "compiler/interp/interp.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::StatementTest;

enum class Loop { For, ForStep, Foreach, While, Repeat };
enum class Leave { None, Return, Break, Catch };
enum class Change { None, Bound, Counter, Type };
enum class Arg { Expression, Named, Builtin, Text };

struct Shape {
  Loop loop;
  Leave leave;
  int at;  // the iteration that returns or breaks; the depth that catches
  Change change;
  int call_at;  // the iteration that recurses
  Arg arg;      // how the recursive call passes n - 1
};

constexpr long long kWeight = 3;
constexpr long long kTop = 5;   // the outermost call's argument
constexpr int kChangeAt = 2;    // the iteration that changes the bound or the counter
constexpr int kTruncateAt = 4;  // with Change::Type, the iteration that makes the variable an INT

const char *loop_name(Loop l) {
  switch (l) {
    case Loop::For: return "FOR";
    case Loop::ForStep: return "FOR step 2";
    case Loop::Foreach: return "FOREACH";
    case Loop::While: return "WHILE";
    case Loop::Repeat: return "REPEAT";
  }
  return "";
}

std::string describe(const Shape &s) {
  static const char *const leave[] = {"", "RETURN at ", "BREAK at ", "CATCH at depth "};
  static const char *const change[] = {"", ", bound changed", ", counter changed", ", a variable's type changed"};
  static const char *const arg[] = {"an expression", "a named variable", "a function's value", "a text"};
  std::string d = loop_name(s.loop);
  d += ", recursing at " + std::to_string(s.call_at) + " with " + arg[int(s.arg)];
  if (s.leave != Leave::None) d += std::string(", ") + leave[int(s.leave)] + std::to_string(s.at);
  return d + change[int(s.change)];
}

std::string source(const Shape &s, const std::string &name) {
  std::string t = "function " + name + ", n\n";
  if (s.arg == Arg::Text) t += "  if size(n, /type) eq 7 then n = long64(n)\n";
  t += "  if n lt 0 then return, 0LL\n";
  t += "  s = 0LL\n";
  t += "  lim = n\n";
  if (s.change == Change::Type) t += "  t = 1b\n";
  if (s.leave == Leave::Catch) {
    const std::string m = std::to_string(s.at);
    t += "  if n eq " + m + " then begin\n";
    t += "    catch, e\n";
    t += "    if e ne 0 then begin\n";
    t += "      catch, /cancel\n";
    t += "      return, s - 100\n";
    t += "    endif\n";
    t += "  endif\n";
    t += "  if n eq " + m + " - 1 then message, 'raised below the catch'\n";
  }
  std::string body;
  if (s.change == Change::Type) {
    body += "    t = t + i\n";
    body += "    if i eq " + std::to_string(kChangeAt) + " then t = t / 2d\n";
    body += "    if i eq " + std::to_string(kTruncateAt) + " then t = fix(t)\n";
  }
  body += "    s = s + i * " + std::to_string(kWeight) + "LL\n";
  const std::string call_at = "    if i eq " + std::to_string(s.call_at) + " then ";
  switch (s.arg) {
    case Arg::Expression: body += call_at + "s = s + " + name + "(n - 1)\n"; break;
    case Arg::Named: body += call_at + "begin\n      m = n - 1\n      s = s + " + name + "(m)\n    endif\n"; break;
    case Arg::Builtin: body += call_at + "s = s + " + name + "(long64(n - 1))\n"; break;
    case Arg::Text: body += call_at + "s = s + " + name + "(strtrim(n - 1, 2))\n"; break;
  }
  if (s.leave == Leave::Return) body += "    if i eq " + std::to_string(s.at) + " then return, s + 1000\n";
  if (s.leave == Leave::Break) body += "    if i eq " + std::to_string(s.at) + " then break\n";
  const std::string change_at = std::to_string(kChangeAt);
  if (s.change == Change::Bound) body += "    if i eq " + change_at + " then lim = lim - 2\n";
  if (s.change == Change::Counter) body += "    if i eq " + change_at + " then i = i + 1\n";
  switch (s.loop) {
    case Loop::For: t += "  for i = 0LL, lim do begin\n" + body + "  endfor\n"; break;
    case Loop::ForStep: t += "  for i = 0LL, lim, 2 do begin\n" + body + "  endfor\n"; break;
    case Loop::Foreach: t += "  foreach i, lindgen(lim + 1) do begin\n" + body + "  endforeach\n"; break;
    case Loop::While: t += "  i = 0LL\n  while i le lim do begin\n" + body + "    i = i + 1\n  endwhile\n"; break;
    case Loop::Repeat: t += "  i = 0LL\n  repeat begin\n" + body + "    i = i + 1\n  endrep until i gt lim\n"; break;
  }
  t += s.change == Change::Type ? "  return, s + long64(t * 2)\nend\n" : "  return, s\nend\n";
  return t;
}

// ---- The reference: the same rules, by recursion alone ----------------------

struct Raised {};  // the MESSAGE of a catching shape, on its way up

long long call(const Shape &s, long long n);

struct Pass {
  const Shape &shape;
  long long n;
  long long limit;  // FOR and FOREACH: fixed at the entry
};

// The value the function returns when its loop runs out: the sum, and with
// a changing type the variable t, twice over (t * 2 is whole: t is a whole
// number or, after its halving, one and a half of one).
long long loop_end(const Shape &sh, long long s, double t) {
  return sh.change == Change::Type ? s + static_cast<long long>(t * 2) : s;
}

// The loop from counter i (FOREACH: element k) with the sum so far, the
// bound variable as it is and the variable whose type changes; the
// function's result.
long long iterate(const Pass &p, long long i, long long k, long long s, long long lim, double t) {
  const Shape &sh = p.shape;
  // The test before the body (REPEAT tests after it).
  switch (sh.loop) {
    case Loop::For:
    case Loop::ForStep:
      if (i > p.limit) return loop_end(sh, s, t);
      break;
    case Loop::Foreach:
      if (k > p.limit) return loop_end(sh, s, t);
      i = k;
      break;
    case Loop::While:
      if (i > lim) return loop_end(sh, s, t);
      break;
    case Loop::Repeat: break;
  }
  if (sh.change == Change::Type) {
    t += static_cast<double>(i);
    if (i == kChangeAt) t /= 2;
    if (i == kTruncateAt) t = std::trunc(t);
  }
  s += i * kWeight;
  if (i == sh.call_at) {
    try {
      s += call(sh, p.n - 1);
    } catch (const Raised &) {
      if (sh.leave == Leave::Catch && p.n == sh.at) return s - 100;
      throw;
    }
  }
  if (sh.leave == Leave::Return && i == sh.at) return s + 1000;
  if (sh.leave == Leave::Break && i == sh.at) return loop_end(sh, s, t);
  if (sh.change == Change::Bound && i == kChangeAt) lim -= 2;
  if (sh.change == Change::Counter && i == kChangeAt) i += 1;
  switch (sh.loop) {
    case Loop::For: return iterate(p, i + 1, k, s, lim, t);
    case Loop::ForStep: return iterate(p, i + 2, k, s, lim, t);
    case Loop::Foreach: return iterate(p, i, k + 1, s, lim, t);
    case Loop::While: return iterate(p, i + 1, k, s, lim, t);
    case Loop::Repeat: return i + 1 > lim ? loop_end(sh, s, t) : iterate(p, i + 1, k, s, lim, t);
  }
  return s;
}

long long call(const Shape &s, long long n) {
  if (n < 0) return 0;
  if (s.leave == Leave::Catch && n == s.at - 1) throw Raised{};
  return iterate(Pass{s, n, n}, 0, 0, 0, n, 1);
}

std::vector<Shape> shapes() {
  std::vector<Shape> all;
  const std::vector<std::pair<Leave, int>> leaves = {{Leave::None, 0},  {Leave::Return, 1}, {Leave::Return, 3},
                                                     {Leave::Break, 1}, {Leave::Break, 3},  {Leave::Catch, 1},
                                                     {Leave::Catch, 3}};
  // The kinds of argument take their turns through the shapes.
  int turn = 0;
  for (Loop loop : {Loop::For, Loop::ForStep, Loop::Foreach, Loop::While, Loop::Repeat})
    for (const auto &[leave, at] : leaves)
      for (Change change : {Change::None, Change::Bound, Change::Counter, Change::Type})
        for (int call_at : {0, 1, 2}) all.push_back({loop, leave, at, change, call_at, Arg(turn++ % 4)});
  return all;
}

class GeneratedRecursion : public StatementTest {};

TEST_F(GeneratedRecursion, EveryShapeGivesTheValueOfItsPlainRecursion) {
  const std::vector<Shape> all = shapes();
  std::string text;
  for (size_t k = 0; k < all.size(); ++k) text += source(all[k], "gen_rec" + std::to_string(k));
  ASSERT_EQ(jixtest::compile_text(text), 0) << "the functions compile without a main program";
  // With the interpreter's fast paths and with its general paths alone.
  for (bool fast : {true, false}) {
    jix::interp_set_fast_paths(fast);
    int checked = 0;
    for (size_t k = 0; k < all.size(); ++k) {
      const std::string name = "gen_rec" + std::to_string(k);
      const std::string out = run(("print, " + name + "(" + std::to_string(kTop) + "LL)").c_str());
      long long got = 0;
      try {
        got = std::stoll(out);
      } catch (...) {
        ADD_FAILURE() << describe(all[k]) << " printed: " << out << "\n" << source(all[k], name);
        continue;
      }
      EXPECT_EQ(got, call(all[k], kTop)) << describe(all[k]) << (fast ? "" : ", general paths") << "\n"
                                         << source(all[k], name);
      ++checked;
    }
    EXPECT_EQ(checked, 420);
  }
  jix::interp_set_fast_paths(true);
  // Nothing the calls held is left behind: the session goes on.
  EXPECT_EQ(run("print, 6 * 7"), "      42\n");
}

}  // namespace
