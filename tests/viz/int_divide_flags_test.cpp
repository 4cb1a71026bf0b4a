// Integer division and MOD report "Integer divide by 0" only for a zero
// divisor, also when the quotient goes into the divisor's own storage (a
// temporary of the operation's type and shape, some quotients 0): every
// integer type, a scalar or an array dividend, the compound assignments,
// an array long enough to be split over the pool, typed at the prompt and
// in a compiled procedure. The values are checked against a direct
// computation of the language's rules (truncation toward zero, the sign of
// the dividend, a divisor of -1 wrapping the most negative value).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/statements.hpp"

namespace {

using jixtest::StatementTest;

struct IntType {
  const char *name;
  const char *suffix;
  int code;
  __int128 min, max;
};

const IntType kTypes[] = {
    {"BYTE", "b", 1, 0, 255},
    {"INT", "s", 2, INT16_MIN, INT16_MAX},
    {"UINT", "us", 12, 0, UINT16_MAX},
    {"LONG", "L", 3, INT32_MIN, INT32_MAX},
    {"ULONG", "ul", 13, 0, UINT32_MAX},
    {"LONG64", "ll", 14, INT64_MIN, INT64_MAX},
    {"ULONG64", "ull", 15, 0, UINT64_MAX},
};

std::string to_text(__int128 v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  unsigned __int128 u = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
  std::string s;
  for (; u; u /= 10) s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
  return negative ? "-" + s : s;
}

// A literal of the type: the most negative value as an expression, since
// its magnitude has no literal of the type.
std::string literal(const IntType &t, __int128 v) {
  if (v < 0 && v == t.min) return "(" + to_text(v + 1) + t.suffix + " - 1" + t.suffix + ")";
  return to_text(v) + t.suffix;
}

std::string array_literal(const IntType &t, const std::vector<__int128> &v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + literal(t, v[i]);
  return s + "]";
}

__int128 wrap(const IntType &t, __int128 v) {
  const __int128 span = t.max - t.min + 1;
  v = (v - t.min) % span;
  if (v < 0) v += span;
  return v + t.min;
}

__int128 quotient(const IntType &t, __int128 x, __int128 y) { return wrap(t, x / y); }
__int128 remainder(__int128 x, __int128 y) { return x % y; }  // the sign of the dividend

// Dividends and nonzero divisors of the type, most quotients 0.
struct Operands {
  std::vector<__int128> x, y;
};
Operands operands(const IntType &t) {
  const bool is_signed = t.min < 0;
  Operands o;
  o.x = {5, 7, 100, t.max, is_signed ? t.min : 0, is_signed ? -9 : 3, t.max - 1};
  o.y = {7, 8, 3, t.max, is_signed ? -1 : 1, is_signed ? 10 : 200, t.max};
  return o;
}

class IntDivideFlags : public StatementTest {
 protected:
  // What the statements (assigning r) make at the prompt, or in a compiled
  // procedure: CHECK_MATH() after them, then whether r is of the type and
  // equal to expected.
  std::string outcome(const std::string &statements, const IntType &t, const std::string &expected, bool compiled) {
    const std::string report = "print, check_math(), size(r, /type) eq " + std::to_string(t.code) + ", total(r ne " +
                               expected + ") eq 0, format='(3i2)'";
    run("r = 0 & dummy = check_math()");
    // Typed as one line: the prompt reports a math error at the line's end
    // and clears it.
    if (!compiled) return run((statements + " & " + report).c_str());
    jixtest::compile_text("pro idf_case\n  dummy = check_math()\n  " + statements + "\n  " + report + "\nend\n");
    return run("idf_case");
  }
};

TEST_F(IntDivideFlags, QuotientsIntoTheDivisorsStorageRaiseNothing) {
  for (const IntType &t : kTypes) {
    const Operands o = operands(t);
    const size_t n = o.x.size();
    std::vector<__int128> q(n), m(n), sq(n), sm(n);
    for (size_t i = 0; i < n; ++i) {
      q[i] = quotient(t, o.x[i], o.y[i]);
      m[i] = remainder(o.x[i], o.y[i]);
      sq[i] = quotient(t, 5, o.y[i]);
      sm[i] = remainder(5, o.y[i]);
    }
    const std::string xs = array_literal(t, o.x), ys = array_literal(t, o.y), zero = "0" + std::string(t.suffix);
    const std::string five = literal(t, 5);
    struct Form {
      std::string statements, expected;
    };
    const std::vector<Form> forms = {
        {"r = " + five + " / " + ys, array_literal(t, sq)},
        {"r = " + five + " mod " + ys, array_literal(t, sm)},
        {"r = " + xs + " / (" + ys + " + " + zero + ")", array_literal(t, q)},
        {"r = " + xs + " mod (" + ys + " + " + zero + ")", array_literal(t, m)},
        {"r = " + xs + " & r /= " + ys, array_literal(t, q)},
        {"r = " + xs + " & r mod= " + ys, array_literal(t, m)},
        // Long enough to be split over the pool, every slice's quotient 0
        // or 1.
        {"r = replicate(" + five + ", 300000) / (replicate(" + literal(t, 7) + ", 300000) + " + zero + ")",
         literal(t, 0)},
        {"r = replicate(" + literal(t, 7) + ", 300000) mod (replicate(" + literal(t, 7) + ", 300000) + " + zero +
             ")",
         literal(t, 0)},
    };
    for (bool compiled : {false, true})
      for (const Form &f : forms) {
        SCOPED_TRACE(std::string(t.name) + (compiled ? ", compiled: " : ", typed: ") + f.statements);
        EXPECT_EQ(outcome(f.statements, t, f.expected, compiled), " 0 1 1\n");
      }
  }
}

// A zero divisor is still reported, wherever the quotient goes.
TEST_F(IntDivideFlags, AZeroDivisorIsReported) {
  for (const IntType &t : kTypes) {
    const std::string zero = "0" + std::string(t.suffix), five = literal(t, 5), eight = literal(t, 8);
    const std::string divisors = "[" + zero + ", " + eight + "]";
    const std::string quotients = "[" + zero + ", " + zero + "]", remainders = "[" + zero + ", " + five + "]";
    const std::pair<std::string, std::string> cases[] = {
        {"r = " + five + " / " + divisors, quotients},
        {"r = " + five + " mod " + divisors, remainders},
        {"r = [" + five + ", " + five + "] & r /= " + divisors, quotients},
        {"y = " + divisors + " & r = " + five + " / y", quotients},
    };
    for (bool compiled : {false, true})
      for (const auto &[s, expected] : cases) {
        SCOPED_TRACE(std::string(t.name) + (compiled ? ", compiled: " : ", typed: ") + s);
        EXPECT_EQ(outcome(s, t, expected, compiled), " 1 1 1\n");
      }
  }
}

}  // namespace
