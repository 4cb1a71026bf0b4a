// A tiny extension module for the loader's tests: its JIX_Load registers the
// routines that testmod.dlm describes, except TESTMOD_MISSING, which the
// description names but the module never defines. With TESTMOD_FAIL set in
// the environment its JIX_Load fails. Its load defines the structure
// TESTMOD_POINT; the description also names TESTMOD_NEVER, which it does not
// define.
#include <cstdlib>

#include "jix_export.h"
#include "runtime/values/copy.hpp"

namespace {

int g_loads = 0;
int g_resets = 0;

JIX_VPTR twice(int, JIX_VPTR argv[], char *) { return JIX_GettmpLong(2 * JIX_LongScalar(argv[0])); }
JIX_VPTR loads(int, JIX_VPTR[], char *) { return JIX_GettmpLong(g_loads); }
JIX_VPTR resets(int, JIX_VPTR[], char *) { return JIX_GettmpLong(g_resets); }
void note(int, JIX_VPTR[], char *) {}

template <class R> JIX_SYSRTN_GENERIC code(R r) { return reinterpret_cast<JIX_SYSRTN_GENERIC>(r); }

JIX_SYSFUN_DEF2 g_functions[] = {
    {code(twice), const_cast<char *>("TESTMOD_TWICE"), 1, 1, 0, nullptr},
    {code(loads), const_cast<char *>("TESTMOD_LOADS"), 0, 0, 0, nullptr},
    {code(resets), const_cast<char *>("TESTMOD_RESETS"), 0, 0, 0, nullptr},
};
JIX_SYSFUN_DEF2 g_procedures[] = {
    {code(note), const_cast<char *>("TESTMOD_NOTE"), 0, 8, JIX_SYSFUN_DEF_F_KEYWORDS, nullptr},
};

}  // namespace

extern "C" JIX_EXPORT int JIX_Load(void) {
  g_loads++;
  if (std::getenv("TESTMOD_FAIL")) return 0;
  static JIX_STRUCT_TAG_DEF point[] = {
      {const_cast<char *>("X"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0},
      {const_cast<char *>("Y"), nullptr, reinterpret_cast<void *>(JIX_TYP_DOUBLE), 0},
      {nullptr, nullptr, nullptr, 0},
  };
  if (!JIX_MakeStructInternal("TESTMOD_POINT", 0, point, MSG_RET)) return 0;
  return JIX_SysRtnAdd(g_functions, 1, 3) && JIX_SysRtnAdd(g_procedures, 0, 1);
}

extern "C" JIX_EXPORT void JIX_ResetSession(void) { g_resets++; }

// Functions for CALL_EXTERNAL's tests, in its (argc, argv) convention.

// The sum of the LONGs that the arguments point at.
extern "C" JIX_EXPORT JIX_LONG ce_sum(int argc, void *argv[]) {
  JIX_LONG sum = 0;
  for (int i = 0; i < argc; i++) sum += *static_cast<JIX_LONG *>(argv[i]);
  return sum;
}

// Fills the FLOAT array of the first argument with 0, 1, 2 ...; the second
// argument is its element count, passed by value. Returns the count.
extern "C" JIX_EXPORT JIX_LONG ce_fill(int, void *argv[]) {
  auto *data = static_cast<float *>(argv[0]);
  auto n = reinterpret_cast<intptr_t>(argv[1]);
  for (intptr_t i = 0; i < n; i++) data[i] = static_cast<float>(i);
  return static_cast<JIX_LONG>(n);
}

// Half of the DOUBLE the first argument points at.
extern "C" JIX_EXPORT double ce_half(int, void *argv[]) { return *static_cast<double *>(argv[0]) / 2; }

// Routines for LINKIMAGE's tests, in the built-in routines' convention.

extern "C" JIX_EXPORT JIX_VPTR li_twice(int argc, JIX_VPTR argv[], char *argk) { return twice(argc, argv, argk); }

// LI_COUNT, p1, ..., N=n: n receives the number of positional arguments.
extern "C" JIX_EXPORT void li_count(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR n;
  } kw;
  static const JIX_KW_ITEM table[] = {{"N", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), n)},
                                      {nullptr, 0, 0, 0, nullptr, nullptr}};
  int plain = JIX_KWProcessByOffset(argc, argv, argk, table, nullptr, 1, &kw);
  JIX_LONG n = plain;
  if (kw.n) JIX_StoreScalar(kw.n, JIX_TYP_LONG, &n);
}
