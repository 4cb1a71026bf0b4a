// CALL_EXTERNAL(Image, Entry [, P1, ..., Pn]): calls a function of a
// shareable library with the portable convention
//
//     result entry(int argc, void *argv[])
//
// argv[i] is the address of the value of argument Pi+1 (its data for an
// array, its JIX_STRING for a scalar string), so the function may change
// what it is given; with VALUE[i] set, argv[i] holds the scalar's value
// itself instead. The result is a LONG unless a return-type keyword asks for
// a 64-bit integer, a FLOAT or a DOUBLE.
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/dlink.hpp"
#include "jix_export.h"

namespace jix {
namespace {

using EntryLong = JIX_LONG (*)(int, void **);
using EntryLong64 = JIX_LONG64 (*)(int, void **);
using EntryFloat = float (*)(int, void **);
using EntryDouble = double (*)(int, void **);

constexpr JIX_MEMINT kMaxArgs = 1024;

struct CallExternalKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int d_value;
  int f_value;
  int l64_value;
  UCHAR value[kMaxArgs];
  JIX_MEMINT n_value;
};

JIX_KW_ARR_DESC g_value_desc = {JIX_KW_OFFSET(CallExternalKeywords, value), 1, kMaxArgs,
                                JIX_KW_OFFSET(CallExternalKeywords, n_value)};

const JIX_KW_ITEM kCallExternalKeywords[] = {
    {"D_VALUE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(CallExternalKeywords, d_value)},
    {"F_VALUE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(CallExternalKeywords, f_value)},
    {"L64_VALUE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(CallExternalKeywords, l64_value)},
    {"VALUE", JIX_TYP_BYTE, 1, JIX_KW_ARRAY, nullptr, &g_value_desc},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

// The address handed to the function for one argument.
void *argument_address(JIX_VPTR v, bool by_value, int position) {
  if (v->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(v, MSG_LONGJMP);
  if (by_value) {
    // A value is passed in the pointer's place: it must be a scalar that fits.
    if (v->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
    if (v->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(v, MSG_LONGJMP);
    // Integers are widened by their own signedness; a FLOAT travels as its
    // bits in the low half, a DOUBLE as its 64 bits.
    intptr_t word = 0;
    const JIX_ALLTYPES &x = v->value;
    switch (v->type) {
      case JIX_TYP_BYTE: word = x.c; break;
      case JIX_TYP_INT: word = x.i; break;
      case JIX_TYP_UINT: word = x.ui; break;
      case JIX_TYP_LONG: word = x.l; break;
      case JIX_TYP_ULONG: word = x.ul; break;
      case JIX_TYP_LONG64: word = static_cast<intptr_t>(x.l64); break;
      case JIX_TYP_ULONG64: word = static_cast<intptr_t>(x.ul64); break;
      case JIX_TYP_PTR:
      case JIX_TYP_OBJREF: word = x.hvid; break;
      case JIX_TYP_FLOAT: {
        uint32_t bits;
        std::memcpy(&bits, &x.f, sizeof bits);
        word = bits;
        break;
      }
      case JIX_TYP_DOUBLE: std::memcpy(&word, &x.d, sizeof word); break;
      default:  // complex values, strings and structures do not fit in a pointer
        JIX_Message(JIX_M_CALLEXT_ARGTOOBIG, MSG_LONGJMP, position);
    }
    return reinterpret_cast<void *>(word);
  }
  if (v->flags & JIX_VAR_ARRAY) return v->value.arr->data;
  if (v->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(v, MSG_LONGJMP);
  return &v->value;
}

}  // namespace

JIX_VPTR fn_call_external(int argc, JIX_VPTR argv[], char *argk) {
  CallExternalKeywords kw;
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc));
  int n = JIX_KWProcessByOffset(argc, argv, argk, kCallExternalKeywords, plain.data(), 1, &kw);
  if (kw._jix_kw_free) JIX_KWFree();
  if ((kw.d_value != 0) + (kw.f_value != 0) + (kw.l64_value != 0) > 1)
    JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);

  const char *image = JIX_VarGetString(plain[0]);
  const char *entry_name = JIX_VarGetString(plain[1]);
  void *entry = JIX_DLinkGetSymbol(JIX_DLINK_USAGE_CALLEXT, 0, image, entry_name, MSG_LONGJMP, nullptr);

  int n_args = n - 2;
  std::vector<void *> args(static_cast<size_t>(n_args) + 1, nullptr);
  for (int i = 0; i < n_args; i++) {
    bool by_value = i < kw.n_value && kw.value[i];
    args[static_cast<size_t>(i)] = argument_address(plain[static_cast<size_t>(i) + 2], by_value, i + 1);
  }

  if (kw.d_value) return JIX_GettmpDouble(reinterpret_cast<EntryDouble>(entry)(n_args, args.data()));
  if (kw.f_value) return JIX_GettmpFloat(reinterpret_cast<EntryFloat>(entry)(n_args, args.data()));
  if (kw.l64_value) return JIX_GettmpLong64(reinterpret_cast<EntryLong64>(entry)(n_args, args.data()));
  return JIX_GettmpLong(reinterpret_cast<EntryLong>(entry)(n_args, args.data()));
}

}  // namespace jix
