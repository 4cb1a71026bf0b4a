// The interpreter's fast paths give exactly what the general path gives:
// each case runs twice in one session, with the fast paths on and off, and
// must print the same text (values, types, messages, tracebacks), and what
// it names in want must appear in that text. The cases cover the operators
// between scalars of every numeric type, conditions, FOR counters, one
// scalar subscript read and written, the call path, and what the debugger,
// the profiler and the error traps see.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "compiler/interp/interp.hpp"
#include "compiler/interp/loop_plan.hpp"
#include "jix_export.h"
#include "support/statements.hpp"

namespace {

using jixtest::captured;
using jixtest::StatementTest;

// The routines every case may call.
const char *const kRoutines = R"(
; A sample value of each numeric type: k = 0..3.
function fp_val, t, k
  case t of
    1: return, ([0B, 1B, 7B, 255B])[k]
    2: return, ([-32768, -1, 0, 7])[k]
    12: return, ([0U, 1U, 2U, 65535U])[k]
    3: return, ([-2147483647L - 1L, -1L, 0L, 2147483647L])[k]
    13: return, ([0UL, 5UL, 7UL, 4294967295UL])[k]
    14: return, ([-9223372036854775807LL - 1LL, -1LL, 3LL, 9223372036854775807LL])[k]
    15: return, ([0ULL, 2ULL, 3ULL, 18446744073709551615ULL])[k]
    4: return, ([-2.5, 0.0, 1e30, !values.f_nan])[k]
    5: return, ([-1d300, 0d, 0.1d, !values.d_nan])[k]
  endcase
end

; The value with its type, exactly enough to tell any two values apart.
function fp_show, v
  t = size(v, /type)
  if t eq 4 or t eq 5 then return, size(v, /tname) + string(v, format='(E25.17)')
  if t eq 1 then return, size(v, /tname) + string(fix(v))
  return, size(v, /tname) + string(v)
end

; Every operator of the fast path on a and b: the result stored into a
; local, left as a temporary, and tested by a conditional jump.
pro fp_ops, a, b
  r = a + b & print, fp_show(r), fp_show(a - b), fp_show(a * b)
  if b ne 0 then begin
    r = a / b & print, fp_show(r), fp_show(a mod b)
  endif
  r = a < b & print, fp_show(r), fp_show(a > b)
  r = a eq b & print, fp_show(r), fp_show(a ne b), fp_show(a le b), fp_show(a lt b), fp_show(a ge b), fp_show(a gt b)
  if a lt b then print, 'lt' else print, 'not lt'
  if a ge b then print, 'ge' else print, 'not ge'
  if a eq b then print, 'eq'
end

function fp_fib, n
  if n lt 2 then return, n
  return, fp_fib(n - 1) + fp_fib(n - 2)
end

function fp_id, x
  return, x
end

function fp_local, x
  y = x * 2
  return, y
end

function fp_const
  return, 42LL
end

pro fp_bump, x
  x = x + 1
end

function fp_twice, x
  x = x * 2
  return, x
end
)";

// A row's program is compiled first if it has text, then run is executed twice in one session, so
// the second pass sees whatever the first left behind. A program must therefore set or restore the
// state it prints. The "system variables" row ends by setting !x.range to [0, 0]; without that,
// its second pass would print 6 for (!x.range)[1] + 1LL after the first had stored 5 there.
struct Case {
  // Used in failure messages only, where it is what tells one row from another, since many rows
  // run the same fp_case.
  const char *name;
  // An empty text skips the compile step, for rows whose statement needs nothing beyond the shared
  // routines. The texts are raw strings that end at the first parenthesis followed by a double
  // quote, so the programs write their own strings with single quotes.
  const char *program;  // routines of the case (compiled once)
  // Variables set here live at main level and survive into the second pass, which is why the "main
  // level" row assigns a and s again before its loop.
  const char *run;      // the statement that runs it
  // Matched as a plain substring, so leading blanks matter: "      30" cannot be met by the tail
  // of 130. Several values can be worked out by hand. In "FOREACH in a called function" the last
  // turn has i = 99, where fp_each gives (99 + 2) * 10 = 1010 and fp_each_deep(4) gives 4, hence
  // 1014. In "a recursive routine with loops" the results follow 2^n - 1, and n = 7 gives 127.
  const char *want;     // text the output must hold ("" for none)
};

// Rows run in this order, and each program is compiled just before its own run, which lets them
// reuse the name fp_case. The "operators" row makes 9 * 9 * 4 = 324 calls and pairs sample k with
// sample 3 - k, so that opposite ends meet: for types 14 and 15, k = 0 sets -9223372036854775808
// against 18446744073709551615. The planned row over the same pairs repeats each operator in loops
// of 20 iterations, so that the loop plans are exercised too.
const Case kCases[] = {
    // ---- Scalar operators of every pair of numeric types -------------------
    {"operators", R"(
pro fp_case
  types = [1, 2, 12, 3, 13, 14, 15, 4, 5]
  for ia = 0, 8 do for ib = 0, 8 do for k = 0, 3 do $
    fp_ops, fp_val(types[ia], k), fp_val(types[ib], 3 - k)
end)",
     "fp_case", "ULONG64"},
    {"wrap-around", R"(
pro fp_case
  a = 9223372036854775807LL & b = 1LL & print, a + b, a * 2LL, -a - 2LL
  a = 18446744073709551615ULL & b = 1ULL & print, a + b, 0ULL - b, a * a
  a = 4294967295UL & print, a + 1UL, 0UL - 1UL
  a = -9223372036854775807LL - 1LL & print, a / (-1LL), a mod (-1LL)
  a = 2147483647L & print, a + 1L, a * a
  x = 1d308 & print, x * 10d, -x * 10d, x / 1d-300
end)",
     "fp_case", "-9223372036854775808"},
    {"NaN", R"(
pro fp_case
  n = !values.d_nan & f = !values.f_nan
  print, n eq n, n ne n, n lt 1d, n gt 1d, n le n, n ge n, f eq f, f ne 1.0
  print, n < 1d, 1d < n, n > 2d, 2d > n, f < 3.0, 3.0 > f
  if n then print, 'NaN is true'
  if n eq n then print, 'equal' else print, 'unequal'
  print, 1d + n, n * 0d, f - f
end)",
     "fp_case", "NaN is true"},
    {"division by zero", R"(
pro fp_case
  print, 7LL / 0LL, 7ULL mod 0ULL, 5L / 0L, 3B / 0B
  print, 1d / 0d, -1d / 0d, 0d / 0d, 1.0 / 0.0
end)",
     "fp_case", "Integer divide by 0"},
    {"undefined operand", R"(
pro fp_case
  a = 1LL
  b = a + never_set
end)",
     "fp_case", "NEVER_SET"},
    // ---- FOR counters and conditions ------------------------------------------
    {"counters", R"(
pro fp_case
  s = 0LL & for i = 0LL, 9 do s = s + i & print, s, i
  s = 0ULL & for i = 0ULL, 9ULL do s = s + i & print, s, i
  s = 0d & for i = 0d, 2.5d, 0.5d do s = s + i & print, s, i
  for i = 9LL, 0LL, -4LL do print, i
  for i = 9223372036854775805LL, 9223372036854775807LL do print, i
  for i = 18446744073709551613ULL, 18446744073709551615ULL do print, i
  for i = 250B, 255B do print, i
  for i = 5L, 3L do print, 'never'
  help, i
  for i = 0LL, 3 do i = i + 1.5 & help, i
end)",
     "fp_case", "9223372036854775807"},
    {"truth", R"(
pro fp_case
  foreach v, list(2, 3, 2L, 3L, 2LL, 3ULL, 0.5, 0.0, 1d, 0d, 'abc', '', [1], [0]) do $
    if v then print, 'true' else print, 'false'
  n = 0 & while n lt 3LL do n = n + 1 & print, n
  repeat n = n - 1ULL until n le 0
  print, n, 2LL ? 'two' : 'not two', 3LL ? 'three' : 'not three'
  if 1LL && 2 then print, 'and'
  if 0d || 2.5d then print, 'or'
  if [1, 2] then print, 'never'
end)",
     "fp_case", "Expression must be a scalar"},
    {"logical predicate", R"(
pro fp_case
  compile_opt logical_predicate
  foreach v, list(2, 3, 2LL, 0LL, 0.5, 0d, 4ULL) do if v then print, 'true' else print, 'false'
  n = 4LL & while n do n = n - 1 & print, n
end)",
     "fp_case", "true"},
    // ---- One scalar subscript read ---------------------------------------------
    {"read every array type", R"(
pro fp_case
  foreach a, list(bindgen(4), indgen(4), uindgen(4) + 65530U, lindgen(4) - 2L, ulindgen(4), $
                  l64indgen(4) * 3000000000LL, ul64indgen(4) - 1ULL, findgen(4) / 3, $
                  dindgen(4) / 7) do begin
    x = a[2] & help, x & print, a[1], a[3] + a[0], a[0] lt a[1]
    y = 1LL + a[3] & help, y
    z = a[1] * 2d & help, z
  endforeach
  foreach a, list(complex(findgen(4), 1), dcomplex(dindgen(4), -1)) do begin
    x = a[2] & help, x & print, a[1], a[3] + a[0], a[0] eq a[1]
    y = 1LL + a[3] & help, y
  endforeach
end)",
     "fp_case", "DCOMPLEX"},
    {"subscript types", R"(
pro fp_case
  a = lindgen(10) * 10
  foreach s, list(3B, 4, 5U, 6L, 7UL, 8LL, 9ULL, 2.9, -0.5, 3.99d, -1LL, -10, '4', complex(2.5, 9)) do $
    print, a[s], fp_show(s)
  s = 18446744073709551615ULL & print, a[s]
  i = 2 & print, a[i + 1], a[i * 2LL], (a * 2)[i]
  b = 7 & print, b[0], (5LL)[0]
  one = [9d] & print, one[0], one[-1]
end)",
     "fp_case", "      30"},
    {"subscript out of range, read", R"(
pro fp_case
  a = lindgen(10)
  i = 10 & print, a[i]
end)",
     "fp_case", "out of range"},
    {"negative subscript out of range, read", R"(
pro fp_case
  a = findgen(10)
  i = -11LL & print, a[i]
end)",
     "fp_case", "out of range"},
    {"huge subscript, read", R"(
pro fp_case
  a = findgen(10)
  print, a[1d300]
end)",
     "fp_case", "out of range"},
    {"NaN subscript, read", R"(
pro fp_case
  a = findgen(10)
  print, a[!values.f_nan]
end)",
     "fp_case", "out of range"},
    {"huge range bounds", R"(
pro fp_case
  a = findgen(10)
  print, a[-1d300:2]
end)",
     "fp_case", "Illegal subscript range"},
    {"array subscript of a scalar", R"(
pro fp_case
  b = 7LL
  print, b[1]
end)",
     "fp_case", "out of range"},
    {"undefined array", R"(
pro fp_case
  print, never_set[2]
end)",
     "fp_case", "NEVER_SET"},
    {"element operands", R"(
pro fp_case
  a = lindgen(5) & d = dindgen(5) & c = complexarr(3) + 2
  s = 0d & for i = 0, 4 do s = s + a[i] & print, s
  s = 1LL & for i = 0, 4 do s = s * d[i] + a[i] & print, s
  print, 7 / a[0], 7 mod a[0], 2.5 + c[1], 'text' + string(a[2])
  print, a[1] + a[2], a[a[1]] - d[a[2]], 3 lt a[4], d[2] ge a[2]
  i = 2 & print, a[i] + a[i], a[-1] * a[i]
  if 3LL lt a[4] then print, 'taken'
end)",
     "fp_case", "Integer divide by 0"},
    {"element of a string", R"(
pro fp_case
  a = lindgen(5)
  print, 'x' + a[1]
end)",
     "fp_case", ""},
    {"element of a pointer", R"(
pro fp_case
  a = lindgen(5)
  p = ptr_new(1)
  q = p + a[1]
end)",
     "fp_case", "pointer"},
    {"arrays of other kinds", R"(
pro fp_case
  s = replicate({tag: 1L, t: 'x'}, 3) & s[1].tag = 5 & i = 1
  print, s[i].tag, s[i].t
  t = ['a', 'bb', 'ccc'] & print, t[i], t[-1] + t[0] & t[i] = 'zz' & print, t
  p = ptrarr(3) & p[i] = ptr_new(7LL) & print, *p[i], ptr_valid(p[0])
  o = objarr(2) & print, obj_valid(o[i])
  l = list(1, 2.5, 'x') & print, l[i] + 1 & l[i] = 9LL & help, l[i]
  h = hash('k', 3) & print, h['k']
  b = boolean([0, 1, 1]) & x = b[2] & help, x & print, b[0] + 1
  b[0] = 5 & print, b
  ptr_free, p
end)",
     "fp_case", "BOOLEAN"},
    {"pop-free subscripts", R"(
pro fp_case
  a = [1LL, 5LL, 9LL] & i = 1
  y = a[i]++ & print, y, a
  a[i] += 10 & print, a
  a[2] *= 2.5 & print, a
  a[-1]-- & print, a
end)",
     "fp_case", "  16"},
    // ---- One scalar subscript written ---------------------------------------
    {"store conversions", R"(
pro fp_case
  foreach t, [1, 2, 12, 3, 13, 14, 15, 4, 5, 6, 9] do begin
    a = make_array(4, type=t)
    a[0] = 300 & a[1] = -1LL & a[2] = 2.75d & a[3] = 3e9
    print, fp_show(a[0]), fp_show(a[1]), fp_show(a[2]), fp_show(a[3])
    a[-1] = !values.d_nan & a[1] = 18446744073709551615ULL & a[2] = -2.5
    print, size(a, /tname), a
  endforeach
end)",
     "fp_case", "COMPLEX"},
    {"store subscript types", R"(
pro fp_case
  a = lonarr(10)
  foreach s, list(3B, 4, 5U, 6L, 7UL, 8LL, 9ULL, 2.9, -0.5, 1.99d, -1LL, -10) do a[s] = a[s] + 100
  print, a
  i = 2 & a[i * 2] = -7 & a[i - 1LL] = 9.9 & print, a
  f = fltarr(3) & for i = 0L, 2 do f[i] = i / 2.0 & print, f
end)",
     "fp_case", "    -7"},
    {"store out of range", R"(
pro fp_case
  a = fltarr(10)
  i = 10 & a[i] = 1
end)",
     "fp_case", "out of range"},
    {"store negative out of range", R"(
pro fp_case
  a = fltarr(10)
  a[-11LL] = 1
end)",
     "fp_case", "Attempt to subscript A"},
    {"store into an expression", R"(
pro fp_case
  a = fltarr(10)
  (a + 1)[2] = 5
end)",
     "fp_case", "store into an expression"},
    {"store a value that does not convert", R"(
pro fp_case
  a = lonarr(3)
  a[1] = 'seven'
end)",
     "fp_case", "Type conversion error"},
    {"store into other kinds", R"(
pro fp_case
  a = 5 & a[0] = 2.5 & help, a
  s = replicate({v: 0.0}, 2) & s[1] = {v: 4.5} & print, s.v
  t = strarr(2) & t[1] = 3 & help, t[1]
  b = [1, 2, 3] & b[1] = [7, 8] & print, b
  v = [1d, 2d] & v[0] = complex(3, 4) & print, v
  x = 3 & x = 2.5d & help, x & x = 'now text' & help, x & x = 7LL & help, x
end)",
     "fp_case", "now text"},
    {"system variables", R"(
pro fp_case
  print, !values.f_nan eq !values.f_nan, !dtor * 2d, (!x.range)[1] + 1LL
  v = !values.d_infinity & print, v > 1d, -v lt 0d
  !x.range[1] = 5 & print, !x.range
  !x.range = [0, 0]
end)",
     "fp_case", "5.0000"},
    {"read-only system variable", R"(
pro fp_case
  !pi = 3
end)",
     "fp_case", "!PI"},
    {"COMMON variables", R"(
pro fp_set
  common fp_block, cv, cs
  cv = lindgen(4) & cs = 1LL
end
pro fp_case
  common fp_block, cv, cs
  fp_set
  for i = 0, 3 do cs = cs + cv[i]
  cv[2] = cs & cv[-1] = 2.5
  print, cv, cs
end)",
     "fp_case", "       7"},
    // ---- Loops run by their plans (compiler/interp/loop_plan.hpp) --------------------
    {"planned loops over every counter type", R"(
pro fp_case
  s = 0LL & for i = 0B, 255B do s = s + i & print, s, i
  s = 0B & for i = 200B, 255B, 3B do s = s + i & print, s, i
  s = 0 & for i = -32768, 32767, 999 do s = s + i & print, s, i
  s = 0U & for i = 65500U, 65535U do s = s - i & print, s, i
  s = 0L & for i = 2147483600L, 2147483647L do s = s + i & print, s, i
  s = 0UL & for i = 4294967200UL, 4294967295UL, 7UL do s = s * 3UL + i & print, s, i
  s = 0LL & for i = 9223372036854775780LL, 9223372036854775807LL do s = s + i & print, s, i
  s = 0LL & for i = 100LL, -100LL, -3LL do s = s - i & print, s, i
  s = 0ULL & for i = 18446744073709551590ULL, 18446744073709551615ULL do s = s + i & print, s, i
  s = 0ULL & for i = 0ULL, 18446744073709551615ULL, 461168601842738790ULL do s = s + i & print, s, i
end)",
     "fp_case", "18446744073709551615"},
    {"planned bodies of several statements", R"(
pro fp_case
  t = 0L & s = 0d & u = 0.0 & m = 0LL & b = 0B
  for i = 0L, 999 do begin
    t = t + (i mod 7)
    s = s + i * 0.5d
    u = u - i / 3.0 + t
    m = m > (i * 1000003LL mod 65536LL) < 60000LL
    b = i gt 500
  endfor
  print, t, s, u, m, b, i
  x = 1d & y = 0d & z = 0L
  for k = 1L, 60 do begin
    x = x * 1.5d
    y = y + x / k - (k ge 30)
    z = z + (k eq 17) + (k ne 3) * 2 + (k le 9) - (k lt 40) * (k mod 4)
  endfor
  print, x, y, z, k
end)",
     "fp_case", "      1000"},
    {"planned operators on every pair of types", R"(
pro fp_plan_ops, a, b
  x = a & y = b & z = x * 0B
  for k = 0L, 19 do begin
    r1 = x + y & r2 = x - y & r3 = x * y & r4 = x < y & r5 = x > y
    r6 = x eq y & r7 = x ne y & r8 = x le y & r9 = x lt y & r10 = x ge y & r11 = x gt y
    z = z + x * y - k
  endfor
  print, fp_show(r1), fp_show(r2), fp_show(r3), fp_show(r4), fp_show(r5), fp_show(z)
  print, r6, r7, r8, r9, r10, r11
  if y ne 0 then begin
    for k = 0L, 19 do begin
      q = x / y & m = x mod y
    endfor
    print, fp_show(q), fp_show(m)
  endif
end
pro fp_case
  types = [1, 2, 12, 3, 13, 14, 15, 4, 5]
  for ia = 0, 8 do for ib = 0, 8 do for k = 0, 3 do $
    fp_plan_ops, fp_val(types[ia], k), fp_val(types[ib], 3 - k)
end)",
     "fp_case", "DOUBLE"},
    {"planned loop meets an integer division by zero", R"(
pro fp_case
  s = 0L & d = 5L
  for i = 0L, 40 do begin
    d = d - 1L
    s = s + 100L / d
    t = i mod 3
  endfor
  print, s, d, t, i
  z = 0L & s = 0L
  for i = 0L, 40 do s = s + i / z
  print, s, i
  for i = 0ULL, 40 do s = s + i mod z
  print, s, i
end)",
     "fp_case", "Integer divide by 0"},
    {"planned loops on parameters", R"(
pro fp_plan_params, a, b, n
  for i = 0L, n do begin
    a = a + i
    b = b * 2 + 1
  endfor
end
pro fp_case
  x = 0LL & y = 0L & fp_plan_params, x, y, 40 & print, x, y
  x = 0LL & fp_plan_params, x, x, 40 & print, x
  z = 5d & fp_plan_params, z, 7, 40 & print, z
  w = [0LL, 0LL] & fp_plan_params, w[1], y, 40 & print, w, y
end)",
     "fp_case", "        820"},
    {"loops a plan leaves to the interpreter", R"(
pro fp_case
  a = dindgen(50) & s = 0d
  for i = 0L, 49 do s = s + a[i]
  t = '' & for i = 0L, 19 do t = t + 'x'
  c = complex(1, 1) & for i = 0L, 19 do c = c * 2
  f = 0.0 & for x = 0.0, 10.0, 0.25 do f = f + x
  v = 0L
  for i = 0L, 30 do begin
    v = v + i
    i = i + 1
  endfor
  w = 0LL & for i = 0L, 30 do w = w + fp_id(i)
  n = 0L & for i = 0L, 30 do n = -n + i
  print, s, t, c, f, v, i, w, n
  b = boolean(1) & for i = 0L, 20 do b = b + 1B
  help, b
end)",
     "fp_case", "xxxxxxxxxxxxxxxxxxxx"},
    {"planned loops whose operand types change", R"(
pro fp_case
  for pass = 0, 3 do begin
    case pass of
      0: s = 0
      1: s = 0d
      2: s = 0ULL
      3: s = 2.5
    endcase
    for i = 0L, 99 do s = s + i * 3
    print, fp_show(s)
  endfor
  s = 0 & for i = 0LL, 40 do s = s + 1
  help, s
  k = 0L & for i = 0L, 40 do k = 7
  help, k
end)",
     "fp_case", "LONG64"},
    // ---- Calls -------------------------------------------------------------
    {"main level", "", "a = lindgen(5) & s = 0LL & for i = 0, 4 do s = s + a[i] * 2 & a[1] = s & print, s, a",
     "    20"},
    {"recursion", "", "print, fp_fib(20L), fp_fib(15LL), fp_fib(10ULL), fp_fib(12d)", "6765"},
    {"returned values", R"(
pro fp_case
  a = [3, 4, 5] & s = {t: 1} & p = ptr_new(2) & u = 9B
  help, fp_id(5LL), fp_id(2.5d), fp_id(a), fp_id(s), fp_id('abc'), fp_id(u), fp_local(21LL), fp_const()
  v = fp_id(a[1]) & help, v & v = fp_local(2ULL) & help, v & w = fp_id(u) & help, w, u
  q = fp_id(p) & print, *q, fp_id(a[2]) + fp_id(1d)
  x = fp_id(!values.f_nan) & print, x
  ptr_free, p
end)",
     "fp_case", "ULONG64"},
    {"arguments", R"(
pro fp_case
  x = 5LL & fp_bump, x & print, x
  a = [1d, 2d] & fp_bump, a[1] & print, a
  fp_bump, 7 & print, fp_twice(3LL), fp_twice(a[0]), fp_twice(2.5 + 1)
  y = 4ULL & z = fp_twice(y) & print, y, z
end)",
     "fp_case", "       6"},
    {"returned undefined", R"(
function fp_undef
  return, never_set
end
pro fp_case
  v = fp_undef()
end)",
     "fp_case", "NEVER_SET"},
    {"too many arguments", "", "print, fp_id(1, 2)", "arguments"},
    {"a call's value for the operator after it", R"(
pro fp_case
  print, fp_id(2) + fp_id(3), fp_id(2LL) * fp_id(0.5), fp_id(7) - fp_id(9ULL), fp_fib(fp_id(5) + fp_id(1))
  print, fp_id(7) / fp_id(0), fp_id(7LL) mod fp_id(0LL), fp_id(3) > fp_id(!values.f_nan)
  print, [1, 2] + fp_id(3), fp_id([1.5, 2]) * fp_id(2), fp_id(1 eq 1) + fp_id(2 eq 2)
  if fp_id(1) lt fp_id(2) then print, 'less'
  x = fp_id(1) + fp_id(2) & print, x
  print, fp_id('a') + fp_id('b'), fp_id(1) + fp_id('2')
  help, fp_id(1b eq 1b) and fp_id(1b)
end)",
     "fp_case", "less"},
    {"FOREACH in a called function", R"(
function fp_each, n
  foreach v, [1LL, 2LL, 3LL] + n do if v eq n + 2 then return, v * 10LL
  return, -1LL
end
function fp_each_deep, n
  if n lt 1 then return, 0LL
  foreach v, lindgen(2) do if v eq 1 then return, fp_each_deep(n - 1) + v
  return, -1LL
end
pro fp_case
  m = memory(/current)
  for i = 0, 99 do s = fp_each(i) + fp_each_deep(4)
  print, s, memory(/current) - m
  foreach w, [5, 6] do print, fp_fib(w), fp_each(w)
end)",
     "fp_case", "1014"},
    {"a recursive routine with loops", R"(
function fp_loops, n
  s = 0LL
  for i = 0LL, n - 1 do s = s + fp_loops(i) + 1LL
  return, s
end)",
     "print, fp_loops(7)", "127"},
    {"a variable made in a called function", R"(
function fp_made, x
  (scope_varfetch('made', /enter)) = x * 3LL
  return, scope_varfetch('made')
end
function fp_made_by_text, x
  ok = execute('made_by_text = x * 3LL')
  return, scope_varfetch('made_by_text')
end
pro fp_case
  m = memory(/current)
  for i = 0LL, 49 do s = fp_made(i) + fp_made_by_text(1LL)
  print, s, memory(/current) - m
end)",
     "fp_case", "150"},
    // ---- What the traps and the debugger's services see ----------------------
    {"CATCH in a called function", R"(
function fp_catch, i
  catch, err
  if err ne 0 then begin
    catch, /cancel
    print, 'caught: ', !error_state.msg
    return, -1LL
  endif
  a = lindgen(3)
  return, a[i] + 1LL
end)",
     "print, fp_catch(1), fp_catch(5), fp_catch(-4LL)", "caught:"},
    {"ON_ERROR in a called function", R"(
function fp_onerr, i
  on_error, 2
  a = dindgen(3)
  return, a[i]
end
pro fp_case
  print, fp_onerr(2)
  print, fp_onerr(3)
end)",
     "fp_case", "out of range"},
    {"traceback from a called function", R"(
function fp_inner, n
  if n lt 1LL then begin
    help, /traceback
    return, 0
  endif
  return, fp_inner(n - 1) + 1
end)",
     "print, fp_inner(3LL)", "FP_INNER"},
    {"profiler and coverage", R"(
pro fp_leaf, n
  x = n + 1LL
end
pro fp_case
  profiler, /reset & profiler, 'fp_leaf' & profiler
  for i = 0LL, 4 do fp_leaf, i
  for i = 0LL, 2 do j = fp_fib(i)
  profiler, /report, data=d
  print, d.name, d.count
  profiler, /clear
  missed = code_coverage('fp_fib', executed=ran) & print, missed, ran
end)",
     "fp_case", "FP_LEAF"},
};

// Fixture for comparing two runs of the same statements. The switch set by interp_set_fast_paths
// and the interpreter session outlive a single call, so the helpers and TearDown share the job of
// putting them back: run_with returns to main level after its statements, debug_session also
// removes breakpoints and its folder, and TearDown turns the fast paths on again.
class FastPaths : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    // Done for each test rather than in one of them, because a test may be the first or the only
    // one in its process. The debugger test depends on it too: fp_stepped calls fp_fib on its last
    // line.
    jixtest::compile_text_once(kRoutines);
  }
  // Runs after a failed ASSERT as well, so a test that returns early still leaves the session in
  // order for the next one.
  void TearDown() override {
    // run_with leaves the switch as its last call set it, which is off in the comparing tests.
    // PlansRunForStraightLineScalarBodies never sets the switch itself and needs it on to see its
    // plans counted.
    jix::interp_set_fast_paths(true);
    run("retall");
  }
  // What the statements print with the fast paths on or off.
  static std::string run_with(bool fast, const std::vector<const char *> &statements) {
    // Set before the first statement, so the whole list runs in one mode. It is not put back here:
    // callers choose the mode anew with each call, and TearDown has the last word.
    jix::interp_set_fast_paths(fast);
    std::string out;
    // The texts are joined in order, error messages included, so the comparison covers what a
    // statement printed before it stopped as well as the message it stopped with.
    for (const char *s : statements) out += run(s);
    // A statement that ends in an error or at a breakpoint leaves the session inside the routine
    // where it stopped. Without this return to main level, the next run would start one or more
    // calls deeper, and a traceback would show the extra frames. What retall itself prints is not
    // added to the result.
    run("retall");
    return out;
  }
  // What a debugging session prints with the fast paths on and off, the
  // routine compiled from file (its line numbers matter) in a folder of the
  // test's own (the tests run as parallel processes). The breakpoints are
  // cleared afterwards.
  static std::pair<std::string, std::string> debug_session(const char *file, const char *source,
                                                           const std::vector<const char *> &session) {
    // A writable array, not a pointer to a literal, because mkdtemp replaces the six X characters
    // in place. From then on tmpl holds the name of the new folder.
    char tmpl[] = "/tmp/jix_fast_paths_XXXXXX";
    // The two halves of this pair differ on purpose, so a failure to make the folder fails the
    // caller's comparison instead of passing as two equal empty sessions.
    if (!mkdtemp(tmpl)) return {"no folder", ""};
    // The old working directory has to be read before the change below, since it is needed to go
    // back at the end.
    const std::filesystem::path dir = tmpl, home = std::filesystem::current_path();
    // The sessions name the source without a folder, as in 'fp_stepped.pro', and .compile gets the
    // bare name too, so the folder holding the file is made the current one.
    std::filesystem::current_path(dir);
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before .compile reads it.
    std::ofstream(std::string(file) + ".pro") << source;
    run((std::string(".compile ") + file).c_str());
    // Braces evaluate their items from left to right, so the fast run comes first in every
    // session; function call parentheses would leave the order open. Both runs use the routine
    // compiled above, and a breakpoint that the session does not clear would still be set when the
    // second one starts.
    std::pair<std::string, std::string> out{run_with(true, session), run_with(false, session)};
    // Breakpoints belong to the interpreter session rather than to this call, so one left over
    // could stop a later test in the same process.
    JIX_DebugClearAllBreakpoints();
    // Has to come before the folder is removed; otherwise the process would be left with a working
    // directory that no longer exists, and later relative paths would fail.
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
    return out;
  }
};

// The first line where the two texts differ, for the failure message.
std::string first_difference(const std::string &a, const std::string &b) {
  std::istringstream x(a), y(b);
  std::string p, q;
  for (int line = 1;; ++line) {
    // Both reads happen on every turn, whatever the first one returns. Joining them in one &&
    // condition would skip the second read once the first text had ended.
    bool more_x = static_cast<bool>(std::getline(x, p)), more_y = static_cast<bool>(std::getline(y, q));
    if (!more_x && !more_y) return "";
    if (p != q || more_x != more_y)
      return "line " + std::to_string(line) + ":\n  fast:    " + p + "\n  general: " + q;
  }
}

// One test walks the whole table, so the rows share a session. The EXPECT checks let it go on to
// the next row after a mismatch, while the ASSERT on compiling ends it.
TEST_F(FastPaths, EveryCasePrintsWhatTheGeneralPathPrints) {
  for (const Case &c : kCases) {
    if (*c.program) {
      // Limits the search below to the messages of this compile. Text from earlier rows may
      // contain the word on purpose, such as "Type conversion error".
      captured().clear();
      jixtest::compile_text(c.program);
      // Going on after a failed compile could run the fp_case of an earlier row, and that would
      // agree with itself in both modes. Stopping here keeps such a row from passing for the wrong
      // reason.
      ASSERT_EQ(captured().find("error"), std::string::npos) << c.name << "\n" << captured();
    }
    const std::string fast = run_with(true, {c.run});
    const std::string general = run_with(false, {c.run});
    // Two rows also print memory(/current) - m, so a difference in the memory kept by the two
    // paths shows up here as a difference in text.
    EXPECT_EQ(fast, general) << c.name << "\n" << first_difference(fast, general);
    // Equal texts do not show that the row reached what it was written for, since both runs could
    // stop early with the same message. Looking in the fast text is enough, because the check
    // above already ties the general text to it.
    EXPECT_NE(fast.find(c.want), std::string::npos) << c.name << " printed:\n" << fast;
    // Checked after both runs and for each row, so that temporaries left behind are reported under
    // the row that left them. This includes rows that an error stops in the middle of an
    // expression, such as p + a[1] with a pointer.
    EXPECT_EQ(JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP), 0) << c.name;
  }
}

// Line numbers matter: the debugger case names them.
const char *const kStepped = R"(pro fp_stepped, n
  a = dindgen(n) & s = 0d
  for i = 0LL, n - 1 do begin
    s = s + a[i]
    a[i] = s
  endfor
  print, 'sum', s, fp_fib(3LL)
end
)";

// Breakpoints, .step and .continue stop at the same places and show the
// same values.
TEST_F(FastPaths, TheDebuggerSeesTheSameStops) {
  const auto [fast, general] = debug_session("fp_stepped", kStepped,
                                             {
                                                 "breakpoint, 'fp_stepped.pro', 4",
                                                 "fp_stepped, 3",
                                                 "print, i, s, a",
                                                 ".continue",
                                                 "print, i, s, a",
                                                 "breakpoint, /clear, 'fp_stepped.pro', 4",
                                                 ".step",
                                                 ".step",
                                                 "print, i, s, a",
                                                 ".continue",
                                                 "help, /traceback",
                                             });
  EXPECT_EQ(fast, general) << first_difference(fast, general);
  // These three texts show that the session did stop, step and run to its end. Two sessions in
  // which the breakpoint never took effect would also compare equal.
  EXPECT_NE(fast.find("Breakpoint at:"), std::string::npos) << fast;
  EXPECT_NE(fast.find("Stepped to:"), std::string::npos) << fast;
  EXPECT_NE(fast.find("sum"), std::string::npos) << fast;
}

// Statements typed one after another are compiled into the same buffer: a
// loop's plan is never taken for the next statement's loop in its place.
TEST_F(FastPaths, TypedLoopsInTurnGetTheirOwnPlans) {
  // The loops are alike in form and differ in one thing at a time: the operator, the type of s,
  // the step or the direction. A plan carried over from the statement before would therefore print
  // a wrong number. They run 50 or 100 iterations, because short loops are not planned.
  const std::vector<const char *> typed = {
      "s = 0L & for i = 0L, 99 do s = s + i & print, s",    "s = 0L & for i = 0L, 99 do s = s - i & print, s",
      "s = 0d & for i = 0L, 99 do s = s - i & print, s",    "s = 0L & for i = 0L, 99 do s = s * 2 + i & print, s",
      "s = 0L & for i = 0L, 99, 2 do s = s + i & print, s", "s = 0L & for i = 99L, 0L, -1 do s = s + i & print, s",
  };
  // The counter is a running total that earlier tests in the process may have raised, so only its
  // growth means anything.
  const uint64_t before = jix::loop_plan_runs();
  const std::string fast = run_with(true, typed);
  // Read before the general run below, so that the growth belongs to the fast run alone. One plan
  // run per typed statement is the least that is accepted.
  EXPECT_GE(jix::loop_plan_runs() - before, typed.size());
  const std::string general = run_with(false, typed);
  EXPECT_EQ(fast, general) << first_difference(fast, general);
  // The sum of 0 to 99 is 4950 and that of the even numbers 0 to 98 is 2450. The fourth value
  // comes from 32-bit wrap-around: after the turn with counter i, s * 2 + i has built up 2^(i+1) -
  // i - 2, which at i = 99 is 2^100 - 101, and the low 32 bits of that read as -101.
  EXPECT_EQ(fast, "        4950\n       -4950\n      -4950.0000\n        -101\n        2450\n        4950\n");
}

// Loops a plan takes, and loops it leaves: the plans run where they should.
TEST_F(FastPaths, PlansRunForStraightLineScalarBodies) {
  // Decides by the counter of plan runs, not by printed text, because a loop left to the
  // interpreter gives the same result and would go unnoticed in a comparison. The test relies on
  // the fast paths being on when it starts.
  struct Loop {
    const char *statement;
    bool planned;
  };
  // The rows marked false each depart in one respect from a loop that is taken. Besides the two
  // noted beside them, these are an array element in the body, a condition in the body and a
  // string operand.
  const Loop loops[] = {
      {"s = 0LL & for i = 0L, 99 do s = s + i", true},
      {"t = 0L & s = 0d & for i = 0L, 99 do begin & t = t + (i mod 7) & s = s + i * 0.5d & endfor", true},
      {"s = 0LL & for i = 0L, 9 do s = s + i", false},   // too few iterations
      {"s = 0d & for x = 0d, 99d do s = s + x", false},  // a floating counter
      {"a = findgen(100) & s = 0.0 & for i = 0L, 99 do s = s + a[i]", false},
      {"s = 0L & for i = 0L, 99 do if i gt 3 then s = s + i", false},
      {"s = 'a' & for i = 0L, 99 do s = s + 'b'", false},
  };
  for (const Loop &l : loops) {
    // Taken anew for each statement, so a plan run by one row cannot count for the next.
    const uint64_t before = jix::loop_plan_runs();
    run(l.statement);
    // Comparing the two truth values checks both directions: a loop that should be planned and is
    // not fails, and so does one that is planned although it should be left alone.
    EXPECT_EQ(jix::loop_plan_runs() > before, l.planned) << l.statement;
  }
}

// Line numbers matter: the debugger case names them.
const char *const kPlanned = R"(pro fp_planned, n
  s = 0LL & t = 0d
  for i = 0LL, n - 1 do begin
    s = s + i
    t = t + i * 0.5d
  endfor
  print, 'planned', s, t
end
)";

// A breakpoint in a planned loop's body stops it at every iteration; once
// the breakpoint is cleared the loop runs on (by its plan) to the result an
// uninterrupted loop has. Stepping and the traceback see what they see in
// the interpreter's own loop.
TEST_F(FastPaths, TheDebuggerStopsInAPlannedLoop) {
  const auto [fast, general] = debug_session("fp_planned", kPlanned,
                                             {
                                                 "fp_planned, 100",
                                                 "breakpoint, 'fp_planned.pro', 5",
                                                 "fp_planned, 100",
                                                 "print, i, s, t",
                                                 ".continue",
                                                 "print, i, s, t",
                                                 "help, /traceback",
                                                 "breakpoint, /clear, 'fp_planned.pro', 5",
                                                 ".step",
                                                 "print, i, s, t",
                                                 ".step",
                                                 ".step",
                                                 "print, i, s, t",
                                                 ".continue",
                                                 "print, i, s, t",
                                                 "help, /traceback",
                                             });
  EXPECT_EQ(fast, general) << first_difference(fast, general);
  EXPECT_NE(fast.find("Breakpoint at:"), std::string::npos) << fast;
  EXPECT_NE(fast.find("Stepped to:"), std::string::npos) << fast;
  // Both runs end with the uninterrupted loop's values.
  const std::string result = "planned                  4950       2475.0000\n";
  // The numbers are the sum of 0 to 99, which is 4950, and half of it, 2475. The match includes
  // the column spacing and the newline.
  size_t first = fast.find(result);
  // Must end the test when nothing is found: npos + 1 wraps to 0, so the next search would start
  // over from the beginning and its outcome would say nothing about a second result.
  ASSERT_NE(first, std::string::npos) << fast;
  // Starting one past the first match finds the line printed by the interrupted call. A single
  // match would mean that only one of the two calls finished with these values.
  EXPECT_NE(fast.find(result, first + 1), std::string::npos) << fast;
}

}  // namespace
