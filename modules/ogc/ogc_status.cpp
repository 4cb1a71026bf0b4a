// The message block of jix_ogc, the status bridge into the user's callback
// function and the informational notes.
#include "ogc_module.hpp"

namespace jixogc {

// Carries transfer progress to the user's callback function and holds the message block through
// which the module raises its errors and notes. DefineMessageBlock registers the entries in
// g_block; Load calls it before the routines are registered, so a method finds its messages
// defined. OgcStatusCallback packs text and counters into language variables, calls the function
// by name and reduces its answer to 1 or 0.
jixmod::MessageBlock g_block;
JIX_STRUCT_DEF *g_wcsDef = nullptr;
JIX_STRUCT_DEF *g_wmsDef = nullptr;
bool g_xmlPlatformReady = false;

namespace {

// The position is the code: M_OGC_ERRS2 is -1 and picks entry 1. A new entry therefore goes at the
// end.
JIX_MSG_ENTRY g_entries[] = {
    {const_cast<char *>("JIX_M_OGC_ERRS1"), const_cast<char *>("%N %s")},
    {const_cast<char *>("JIX_M_OGC_ERRS2"), const_cast<char *>("%N %s %s")},
    {const_cast<char *>("JIX_M_OGC_ERRS3"), const_cast<char *>("%N %s %s, %s")},
    {const_cast<char *>("JIX_M_OGC_ERRS4"), const_cast<char *>("%N %s %s, %s, %s")},
    {const_cast<char *>("JIX_M_OGC_ERRS5"), const_cast<char *>("%N %s %s, %s, %s, %s")},
    {const_cast<char *>("JIX_M_OGC_ERRS6"), const_cast<char *>("%N %s %s, %s, %s, %s, %s")},
};

}  // namespace

bool DefineMessageBlock() {
  return g_block.define("JIX_MBLK_OGC", g_entries, static_cast<int>(sizeof g_entries / sizeof g_entries[0]));
}

int OgcStatusCallback(const char *callbackName, uint32_t callbackDataId, const char *text,
                      const CurlProgress *progress) {
  // Without a callback name there is nobody to ask, so the transfer goes on.
  if (!callbackName || !*callbackName) return 1;
  jixmod::Temp status(JIX_StrToSTRING(text ? text : ""));
  JIX_VPTR vector = nullptr;
  // The vector starts zero-filled, so a call without progress still hands over five zeros.
  auto *counts = reinterpret_cast<JIX_LONG64 *>(JIX_MakeTempVector(JIX_TYP_LONG64, 5, JIX_ARR_FILL_ZERO, &vector));
  jixmod::Temp progressVector(vector);
  if (progress) {
    counts[0] = progress->flag;
    counts[1] = static_cast<JIX_LONG64>(progress->dltotal);
    counts[2] = static_cast<JIX_LONG64>(progress->dlnow);
    counts[3] = static_cast<JIX_LONG64>(progress->ultotal);
    counts[4] = static_cast<JIX_LONG64>(progress->ulnow);
  }
  JIX_VPTR argv[3] = {status.get(), progressVector.get(), nullptr};
  int argc = 2;
  jixmod::Temp data;
  if (callbackDataId) {
    // When the id no longer finds a heap variable, argc stays 2 and the function is called without
    // the data argument.
    if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(callbackDataId)) {
      data = jixmod::Temp(JIX_Gettmp());
      JIX_VarCopy(&hv->var, data.get());
      argv[argc++] = data.get();
    }
  }
  jixmod::Temp result = jixmod::call_function(callbackName, argc, argv);
  // The result is read as a 64-bit integer (its first element), so any
  // nonzero value, 65536 and 2^32 among them, continues and only 0
  // cancels; a function that returns nothing defined continues.
  JIX_VPTR r = result.get();
  if (!r || r->type == JIX_TYP_UNDEF) return 1;
  jixmod::Temp converted = jixmod::Temp::if_temp(JIX_CvtLng64(1, &r), r);
  JIX_VPTR c = converted.get() ? converted.get() : r;
  JIX_LONG64 answer = (c->flags & JIX_VAR_ARRAY) ? *reinterpret_cast<const JIX_LONG64 *>(c->value.arr->data)
                                                 : c->value.l64;
  return answer != 0 ? 1 : 0;
}

void OgcInfoMessage(const char *text) { g_block.raise(M_OGC_ERRS1, MSG_INFO, text ? text : ""); }

}  // namespace jixogc
