// The language's view of the allocator: the MEMORY function and HELP's
// MEMORY listing. Both report the peak since the previous report and then set
// the high-water mark back to the current use.
#include "jix_export.h"
#include "runtime/memory/memory.hpp"

namespace jix {
namespace {

// Selector values of the MEMORY keywords, combined by OR.
constexpr int kSelCurrent = 1;
constexpr int kSelNumAlloc = 2;
constexpr int kSelNumFree = 4;
constexpr int kSelHighwater = 8;
constexpr int kSelStructure = 16;

struct MemoryKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int select;
  int l64;
};

// Sorted by name for the fast scan.
const JIX_KW_ITEM kMemoryKeywords[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"CURRENT", JIX_TYP_LONG, 1, JIX_KW_VALUE | JIX_KW_ZERO | kSelCurrent, nullptr,
     JIX_KW_OFFSET(MemoryKeywords, select)},
    {"HIGHWATER", JIX_TYP_LONG, 1, JIX_KW_VALUE | kSelHighwater, nullptr, JIX_KW_OFFSET(MemoryKeywords, select)},
    {"L64", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MemoryKeywords, l64)},
    {"NUM_ALLOC", JIX_TYP_LONG, 1, JIX_KW_VALUE | kSelNumAlloc, nullptr, JIX_KW_OFFSET(MemoryKeywords, select)},
    {"NUM_FREE", JIX_TYP_LONG, 1, JIX_KW_VALUE | kSelNumFree, nullptr, JIX_KW_OFFSET(MemoryKeywords, select)},
    {"STRUCTURE", JIX_TYP_LONG, 1, JIX_KW_VALUE | kSelStructure, nullptr, JIX_KW_OFFSET(MemoryKeywords, select)},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

bool needs_64_bits(JIX_MEMINT value) { return (static_cast<JIX_ULONG64>(value) >> 31) != 0; }

}  // namespace

JIX_VPTR fn_memory(int argc, JIX_VPTR argv[], char *argk) {
  MemoryKeywords kw;
  JIX_KWProcessByOffset(argc, argv, argk, kMemoryKeywords, nullptr, 1, &kw);
  if (kw._jix_kw_free) JIX_KWFree();

  int sel = kw.select;
  if (sel & (sel - 1)) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);

  MemStats stats = mem_stats();
  const JIX_MEMINT values[4] = {stats.current, stats.num_alloc, stats.num_free, stats.highwater};
  JIX_VPTR result = nullptr;

  switch (sel) {
    case kSelCurrent:
    case kSelNumAlloc:
    case kSelNumFree:
    case kSelHighwater: {
      JIX_MEMINT value = values[sel == kSelCurrent ? 0 : sel == kSelNumAlloc ? 1 : sel == kSelNumFree ? 2 : 3];
      result = (kw.l64 || needs_64_bits(value)) ? JIX_GettmpLong64(value)
                                                : JIX_GettmpLong(static_cast<JIX_LONG>(value));
      break;
    }
    default: {
      // The vector and the structure hold the four counts, as LONG64 when
      // asked or when the byte counts need more than 31 bits.
      bool wide = kw.l64 || needs_64_bits(stats.current) || needs_64_bits(stats.highwater);
      char *data;
      if (sel == kSelStructure) {
        data = JIX_MakeTempStruct(wide ? JIX_StructDefJIX_MEMORY64() : JIX_StructDefJIX_MEMORY(), 1, nullptr,
                                  &result, 1);
      } else {
        result = JIX_Gettmp();
        result->type = wide ? JIX_TYP_LONG64 : JIX_TYP_LONG;
        JIX_MEMINT dim = 4;
        data = reinterpret_cast<char *>(JIX_MakeArray(1, &dim, result, wide ? 8 : 4)->data);
      }
      for (int i = 0; i < 4; i++) {
        if (wide)
          reinterpret_cast<JIX_LONG64 *>(data)[i] = values[i];
        else
          reinterpret_cast<JIX_LONG *>(data)[i] = static_cast<JIX_LONG>(values[i]);
      }
      break;
    }
  }
  mem_reset_highwater();
  return result;
}

}  // namespace jix

extern "C" void JIX_MemHelp(void) {
  jix::MemStats stats = jix::mem_stats();
  const int flags = JIX_TOUT_F_MORE;
  JIX_ToutPrintf(flags, "heap memory used: %10I64u", static_cast<JIX_ULONG64>(stats.current));
  JIX_ToutPrintf(flags, ", max: %10I64u", static_cast<JIX_ULONG64>(stats.highwater));
  JIX_ToutPrintf(flags, ", gets: %8I64u", static_cast<JIX_ULONG64>(stats.num_alloc));
  JIX_ToutPrintf(flags | JIX_TOUT_F_NLPOST, ", frees: %8I64u", static_cast<JIX_ULONG64>(stats.num_free));
  jix::mem_reset_highwater();
}
