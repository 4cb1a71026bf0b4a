// Floating-point exceptions: the hardware status read and cleared through
// <cfenv>, the sticky status word, its report according to !EXCEPT,
// CHECK_MATH, and the per-type attribute tables.
#include "runtime/messages/except.hpp"

#include <atomic>
#include <cfenv>

#include "host/prefs.hpp"
#include "runtime/values/types.hpp"

namespace jix {
namespace {

// One exception bit and its text, in reporting order.
struct ExceptText {
  uint32_t bit;
  const char *text;
};
constexpr ExceptText kExceptTexts[] = {
    {JIX_EXCEPT_INT_DIVIDE, "Integer divide by 0"},          {JIX_EXCEPT_FLT_DIVIDE, "Floating divide by 0"},
    {JIX_EXCEPT_FLT_UNDERFLOW, "Floating underflow"},        {JIX_EXCEPT_FLT_OVERFLOW, "Floating overflow"},
    {JIX_EXCEPT_FLT_INVALID, "Floating illegal operand"},    {JIX_EXCEPT_INT_OVERFLOW, "Integer overflow"},
    {JIX_EXCEPT_SIGNALING_NAN, "Signaling Not a Number"},    {JIX_EXCEPT_INF_MINUS_INF, "Infinity - Infinity"},
    {JIX_EXCEPT_INF_DIV_INF, "Infinity / Infinity"},         {JIX_EXCEPT_ZERO_DIV_ZERO, "Zero / Zero"},
    {JIX_EXCEPT_INF_TIMES_ZERO, "Infinity times 0"},         {JIX_EXCEPT_UNORDERED_CMP, "Unordered compare"},
    {JIX_EXCEPT_SQRT_NEGATIVE, "Square root of a negative"}, {JIX_EXCEPT_CVT_TO_INT, "Conversion to integer error"},
};

// The hardware flags and the bits they set; inexact sets nothing.
struct HardwareBit {
  int flag;
  uint32_t bit;
};
// Only these four bits can come from the hardware; the others in kExceptTexts reach the sticky
// word through JIX_ExceptMergeStatus.
constexpr HardwareBit kHardwareBits[] = {
    {FE_INVALID, JIX_EXCEPT_FLT_INVALID},
    {FE_DIVBYZERO, JIX_EXCEPT_FLT_DIVIDE},
    {FE_OVERFLOW, JIX_EXCEPT_FLT_OVERFLOW},
    {FE_UNDERFLOW, JIX_EXCEPT_FLT_UNDERFLOW},
};

// The mask when the caller names none: bits above the low 16 are then neither reported nor
// returned by JIX_ExceptCheckFPE, and stay in the sticky word.
constexpr uint32_t kFullMask = 0xFFFF;

// Merged from pool threads by the operators, hence atomic.
std::atomic<uint32_t> g_sticky{0};
// Only remembered for except_control_word to return; install_control_word does not read it.
uint32_t g_control_word = JIX_EXCEPT_CW_MASK_ALL;

// Installs the control word: a reset of the unit with every exception
// masked. A control word that asks for traps is remembered but the
// exceptions stay masked: nothing here turns a hardware trap into a message,
// so an unmasked exception would end the process.
void install_control_word() { std::fesetenv(FE_DFL_ENV); }

JIX_SYSVAR *except_sysvar() {
  JIX_IDENT *name = JIX_IdentHash("!EXCEPT", 0, JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
  return name ? JIX_SysvarLookup(name) : nullptr;
}

// Type attributes.
struct TypeAttr {
  int width;
  bool editable;
};
// Indexed by type code, so the order must follow the codes. A new type without a row here would
// compile and silently get width 0, not editable.
constexpr TypeAttr kTypeAttrs[JIX_NUM_TYPES] = {
    {11, false}, {4, true},  {8, true},   {12, true},  {13, true}, {16, true}, {29, true}, {0, true},
    {0, false},  {35, true}, {12, false}, {12, false}, {8, true},  {12, true}, {22, true}, {22, true},
};

// Codes that type_code_valid rejects share entry 0, which keeps the table lookups below in bounds:
// such a code gets width 11, not editable.
int attr_index(int type) { return type_code_valid(type) ? type : 0; }

}  // namespace

// The variable wins once it has storage; until then the preference supplies the level.
int except_level() {
  JIX_SYSVAR *sv = except_sysvar();
  if (sv && sv->data) return *static_cast<const JIX_INT *>(sv->data);
  return static_cast<int>(JIX_PrefValueJIX_EXCEPT());
}

uint32_t except_sticky() { return g_sticky.load(std::memory_order_relaxed); }
uint32_t except_control_word() { return g_control_word; }

}  // namespace jix

using namespace jix;

extern "C" {

// Loading the default environment also drops hardware flags not yet read; the sticky word is
// untouched.
void JIX_ExceptResetFPU(int trap) {
  g_control_word = trap ? JIX_EXCEPT_CW_TRAP : JIX_EXCEPT_CW_MASK_ALL;
  install_control_word();
}

// The floating-point environment belongs to the calling thread, so a pool thread has to read its
// own status and hand the bits to JIX_ExceptMergeStatus. Inexact alone returns 0.
uint32_t JIX_ExceptClearStatus(void) {
  int raised = std::fetestexcept(FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);
  uint32_t bits = 0;
  for (const HardwareBit &h : kHardwareBits)
    if (raised & h.flag) bits |= h.bit;
  if (raised) install_control_word();
  return bits;
}

// Hardware bits are moved into the sticky word first, because reading them clears them: whatever
// the mask leaves out, or a call without clear, is still there for a later check.
uint32_t JIX_ExceptCheckFPE(int report, int traceback, int clear, uint32_t mask) {
  uint32_t c = JIX_ExceptClearStatus() | except_sticky();
  g_sticky.fetch_or(c, std::memory_order_relaxed);
  // Only masked bits go: with c = 6 and mask = 2 the call returns 2 and leaves 4 sticky.
  if (clear) g_sticky.fetch_and(~mask, std::memory_order_relaxed);
  if (report && (c & mask)) {
    for (const ExceptText &e : kExceptTexts)
      if (c & mask & e.bit) JIX_Message(JIX_M_MATHERROR_DETECTED, MSG_RET, e.text);
    if (traceback) JIX_Traceback("Detected at", 0);
  }
  return c & mask;
}

// The check empties the low 16 sticky bits, so the word is stored again afterwards. With 2 sticky
// and 8 newly raised, merge keeps and returns 10; without it the new bit is discarded and 2 stays.
uint32_t JIX_ExceptClearFPE(int merge) {
  uint32_t old = except_sticky();
  uint32_t found = JIX_ExceptCheckFPE(0, 0, 1, kFullMask) | old;
  uint32_t now = merge ? found : old;
  g_sticky.store(now, std::memory_order_relaxed);
  return now;
}

void JIX_ExceptMergeStatus(uint32_t bits) { g_sticky.fetch_or(bits, std::memory_order_relaxed); }

int JIX_ExceptSet(int value) {
  JIX_SYSVAR *sv = except_sysvar();
  // The store below relies on this message not returning, as sv or its data may be null.
  if (!sv || !sv->data) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "!EXCEPT is not defined");
  *static_cast<JIX_INT *>(sv->data) = static_cast<JIX_INT>(value);
  return value == 2;
}

const char *JIX_TypeNameFunc(int type) { return type_info(attr_index(type)).padded_name; }
int JIX_TypeSizeFunc(int type) { return static_cast<int>(type_info(attr_index(type)).size); }
const char *JIX_OutputFormatFunc(int type) { return type_info(attr_index(type)).format; }
int JIX_OutputFormatLenFunc(int type) { return kTypeAttrs[attr_index(type)].width; }
int JIX_TypeIDEUserEditFunc(int type) { return kTypeAttrs[attr_index(type)].editable; }

JIX_VPTR JIX_CheckMath(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    int print, trap_given, abort_given, trap, abort, mask_given, mask, noclear;
  } kw;
  using K = decltype(kw);
  // ABORT, MASK and TRAP record whether they were given because zero is a meaningful value: TRAP=0
  // sets !EXCEPT to 1, while leaving it out changes nothing.
  static const JIX_KW_ITEM kw_pars[] = {
      {"ABORT", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(K, abort_given), JIX_KW_OFFSET(K, abort)},
      {"MASK", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(K, mask_given), JIX_KW_OFFSET(K, mask)},
      {"NOCLEAR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, noclear)},
      {"PRINT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, print)},
      {"TRAP", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(K, trap_given), JIX_KW_OFFSET(K, trap)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[2] = {nullptr, nullptr};
  int n = JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  if (kw.abort_given) JIX_ExceptResetFPU(kw.abort);
  // A second positional argument takes precedence over TRAP: zero sets !EXCEPT to 1, nonzero to 0.
  if (n >= 2)
    JIX_ExceptSet(JIX_LongScalar(plain[1]) == 0 ? 1 : 0);
  else if (kw.trap_given)
    JIX_ExceptSet(kw.trap ? 2 : 1);
  // An explicit MASK=0 is honoured: the result is 0 and no sticky bit is cleared.
  uint32_t mask = kw.mask_given ? static_cast<uint32_t>(kw.mask) : kFullMask;
  bool print = (n >= 1 && JIX_LongScalar(plain[0]) != 0) || kw.print;
  // With NOCLEAR the bits stay sticky, so the next call returns them again although the hardware
  // flags are gone.
  uint32_t status = JIX_ExceptCheckFPE(print, 0, !kw.noclear, mask);
  if (kw._jix_kw_free) JIX_KWFree();
  return JIX_GettmpLong(static_cast<JIX_LONG>(status));
}

}  // extern "C"
