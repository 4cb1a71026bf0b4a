// The HELP procedure: its keywords, the dispatch to the listings, and the
// capture of everything it prints into a STRING array (OUTPUT=).
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/devtools/debug.hpp"
#include "compiler/devtools/help.hpp"
#include "dgraphics/graphics.hpp"
#include "host/dlm.hpp"
#include "host/uicb.hpp"
#include "host/objbridge.hpp"
#include "host/prefs.hpp"
#include "host/shm.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/messages/message.hpp"
#include "runtime/messages/message_routines.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/strings/string_routines.hpp"
#include "windows/testing/test_routines.hpp"
#include "windows/testing/watchdog.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/strings/string.hpp"
#include "widgets/widgets.hpp"

namespace jix {
namespace {

// Listing codes of the listing keywords.
enum Listing : int {
  kVariables = 0,
  kDevice = 1,
  kFiles = 2,
  kKeys = 3,
  kMemory = 4,
  kRecall = 5,
  kStructures = 6,
  kSysvars = 7,
  kTraceback = 8,
  kRoutines = 9,
  kBreakpoints = 10,
  kAllKeys = 11,
  kWidgets = 12,
  kHandles = 13,
  kRBtrees = 14,
  kSignal = 15,
  kSourceFiles = 16,
  kPtr = 17,
  kHeap = 18,
  kObjects = 19,
  kTempvars = 20,
  kDlm = 21,
  kMessages = 22,
  kLastMessage = 23,
  kUIdent = 24,
  kUStrconst = 25,
  kThread = 26,
  kEnableTest = 27,
  kSharedMemory = 28,
  kBridge = 29,
  kPathCache = 30,
  kSavefile = 31,
  kPreferences = 32,
  kLambda = 34,
};

constexpr int kListingCount = 35;

struct HelpKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG listing[kListingCount];  // the value given to each listing keyword
  int brief;
  JIX_VPTR calls;
  int full;
  int functions, functions_given;
  int procedures, procedures_given;
  JIX_LONG level;
  JIX_STRING names;
  int names_given;
  JIX_VPTR output;
  int structures_given;
  int timestamp;
  int undocumented;
};

#define HK(field) JIX_KW_OFFSET(HelpKeywords, field)
#define LISTING(name, value) \
  { name, JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, HK(listing[value]) }
const JIX_KW_ITEM kHelpTable[] = {
    LISTING("ALL_KEYS", kAllKeys),
    LISTING("BREAKPOINTS", kBreakpoints),
    LISTING("BRIDGE", kBridge),
    {"BRIEF", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, HK(brief)},
    {"CALLS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, HK(calls)},
    LISTING("DEVICE", kDevice),
    LISTING("DLM", kDlm),
    LISTING("ENABLE_TEST_SYSRTNS", kEnableTest),
    LISTING("FILES", kFiles),
    {"FULL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, HK(full)},
    {"FUNCTIONS", JIX_TYP_LONG, 1, JIX_KW_ZERO, HK(functions_given), HK(functions)},
    LISTING("HANDLES", kHandles),
    LISTING("HEAP_VARIABLES", kHeap),
    LISTING("KEYS", kKeys),
    LISTING("LAMBDA", kLambda),
    LISTING("LAST_MESSAGE", kLastMessage),
    {"LEVEL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, HK(level)},
    LISTING("MEMORY", kMemory),
    LISTING("MESSAGES", kMessages),
    {"NAMES", JIX_TYP_STRING, 1, 0, HK(names_given), HK(names)},
    LISTING("OBJECTS", kObjects),
    {"OUTPUT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, HK(output)},
    LISTING("PATH_CACHE", kPathCache),
    LISTING("PREFERENCES", kPreferences),
    {"PROCEDURES", JIX_TYP_LONG, 1, JIX_KW_ZERO, HK(procedures_given), HK(procedures)},
    LISTING("PTR", kPtr),
    LISTING("RBTREES", kRBtrees),
    LISTING("RECALL_COMMANDS", kRecall),
    LISTING("ROUTINES", kRoutines),
    LISTING("SAVEFILE", kSavefile),
    LISTING("SHARED_MEMORY", kSharedMemory),
    LISTING("SIGNAL", kSignal),
    LISTING("SOURCE_FILES", kSourceFiles),
    {"STRUCTURES", JIX_TYP_LONG, 1, JIX_KW_ZERO, HK(structures_given), HK(listing[kStructures])},
    LISTING("SYSTEM_VARIABLES", kSysvars),
    LISTING("TEMPVARS", kTempvars),
    LISTING("THREAD", kThread),
    {"TIMESTAMP", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, HK(timestamp)},
    LISTING("TRACEBACK", kTraceback),
    LISTING("U_IDENT", kUIdent),
    LISTING("U_STRCONST", kUStrconst),
    {"UNDOCUMENTED", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, HK(undocumented)},
    LISTING("WIDGETS", kWidgets),
    {nullptr, 0, 0, 0, nullptr, nullptr}};
#undef LISTING
#undef HK

// The keyword name of a listing code: the entry that stores into its slot.
const char *listing_keyword(int code) {
  const size_t at = offsetof(HelpKeywords, listing) + static_cast<size_t>(code) * sizeof(JIX_LONG);
  for (const JIX_KW_ITEM *k = kHelpTable; k->keyword; ++k)
    if (reinterpret_cast<size_t>(k->value) == at) return k->keyword;
  return "";
}

// The listing chosen: 0 when none, -1 when more than one was asked for.
int chosen_listing(const HelpKeywords &kw) {
  int code = 0;
  for (int i = 1; i < kListingCount; ++i)
    if (kw.listing[i]) {
      if (code) return -1;
      code = i;
    }
  return code;
}

// The keyword as the call wrote it: the entry of the keyword block that
// abbreviates `keyword`.
std::string written_keyword(int argc, const char *argk, const char *keyword) {
  if (argk) {
    const char *p = argk;
    for (int i = 0; i < argc; ++i) {
      if (!*p) {
        ++p;
        continue;
      }
      size_t n = std::strlen(p);
      if (n <= std::strlen(keyword) && strncasecmp(p, keyword, n) == 0) return p;
      p += n + 1;
    }
  }
  return keyword;
}

bool undocumented_listing(int code) {
  switch (code) {
    case kWidgets:
    case kHandles:
    case kRBtrees:
    case kSignal:
    case kPtr:
    case kTempvars:
    case kUIdent:
    case kUStrconst:
    case kThread:
    case kEnableTest:
    case kBridge:
    case kSavefile: return true;
    default: return false;
  }
}

// HELP, /DLM: the names given are the string arguments, each element of a
// string array one name.
void help_dlm(int argc, JIX_VPTR *argv, bool brief) {
  std::vector<JIX_STRING> names;
  for (int i = 0; i < argc; ++i) {
    JIX_VPTR v = argv[i];
    if (v->type != JIX_TYP_STRING) JIX_Message(JIX_M_REQSTR, MSG_LONGJMP, JIX_VarName(v));
    if (v->flags & JIX_VAR_ARRAY) {
      auto *s = reinterpret_cast<JIX_STRING *>(v->value.arr->data);
      names.insert(names.end(), s, s + v->value.arr->n_elts);
    } else {
      names.push_back(v->value.str);
    }
  }
  JIX_DlmHelp(static_cast<int>(names.size()), names.data(), brief ? 1 : 0, nullptr);
}

// HELP, /ENABLE_TEST_SYSRTNS: the test procedures this library carries are
// registered, once per process.
void enable_test_routines() {
  static bool registered = false;
  if (registered) return;
  static JIX_SYSFUN_DEF2 procedures[] = {
      {rtn_code(JIX_RBtreeEnsureFull), const_cast<char *>("RBTREE_ENSURE_FULL"), 0, 0, 0, nullptr},
      {rtn_code(pro_stregex_reset_cache), const_cast<char *>("STREGEX_RESET_CACHE"), 0, 0, 0, nullptr},
      {rtn_code(pro_win_test_event), const_cast<char *>("WIN_TEST_EVENT"), 4, 7, 0, nullptr},
      {rtn_code(pro_widget_test_inject), const_cast<char *>("WIDGET_TEST_INJECT"), 2, 5, 0, nullptr},
      {rtn_code(pro_widget_test_dialog), const_cast<char *>("WIDGET_TEST_DIALOG"), 1, 3, 0, nullptr},
      {rtn_code(pro_watchdog), const_cast<char *>("WATCHDOG"), 1, 1, 0, nullptr},
  };
  static JIX_SYSFUN_DEF2 functions[] = {
      {rtn_code(fn_widget_test_native), const_cast<char *>("WIDGET_TEST_NATIVE"), 1, 1, 0, nullptr},
  };
  if (!JIX_SysRtnAdd(procedures, 0, static_cast<int>(std::size(procedures))) ||
      !JIX_SysRtnAdd(functions, 1, static_cast<int>(std::size(functions))))
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "unable to register test system procedures");
  registered = true;
}

// HELP, /MESSAGES: the message blocks in name order, those whose names match
// the pattern; names only in columns, else each with its count and its range
// of global codes.
// A listing of routines this system does not have: said plainly ("HELP:
// LAMBDA routines not available.") rather than printing nothing as if the
// listing were empty.
void not_available(int code) {
  std::string what = std::string(listing_keyword(code)) + " routines";
  JIX_Message(JIX_M_LANGFEATURE_DISABLED, MSG_LONGJMP, what.c_str());
}

// ---- Output capture --------------------------------------------------------

struct Capture {
  JIX_VPTR value = nullptr;  // the STRING temporary, or null
  JIX_MEMINT room = 0;
  JIX_MEMINT lines = 0;
  std::string partial;  // text of a line whose end has not been written yet
  bool active = false;
};
Capture g_capture;

void set_room(JIX_MEMINT room) {
  Capture &c = g_capture;
  JIX_VPTR fresh = nullptr;
  if (room > 0) {
    auto *to = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, room, JIX_ARR_FILL_ZERO, &fresh));
    if (c.value) {
      auto *from = reinterpret_cast<JIX_STRING *>(c.value->value.arr->data);
      for (JIX_MEMINT i = 0; i < c.lines; ++i) {
        to[i] = from[i];
        from[i] = JIX_STRING{};
      }
    }
  }
  if (c.value) JIX_Deltmp(c.value);
  c.value = fresh;
  c.room = room;
}

void add_line(const char *text, int length) {
  Capture &c = g_capture;
  if (c.lines == c.room) JIX_HelpOutputCapture(1);
  auto *s = reinterpret_cast<JIX_STRING *>(c.value->value.arr->data) + c.lines++;
  std::string line(text, static_cast<size_t>(length));
  JIX_StrStore(s, line.c_str());
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

JIX_VPTR JIX_HelpOutputCapture(int operation) {
  Capture &c = g_capture;
  switch (operation) {
    case 0:
      if (c.value) JIX_Deltmp(c.value);
      c = Capture{};
      c.active = true;
      set_room(64);
      return nullptr;
    case 1: set_room(c.room * 2); return nullptr;
    default: {
      if (!c.partial.empty()) {
        std::string rest;
        rest.swap(c.partial);
        add_line(rest.data(), static_cast<int>(rest.size()));
      }
      JIX_VPTR out;
      if (c.lines == 0) {
        if (c.value) JIX_Deltmp(c.value);
        c.value = nullptr;
        out = JIX_StrToSTRING("");
      } else {
        set_room(c.lines);
        out = c.value;
      }
      c = Capture{};
      return out;
    }
  }
}

void JIX_HelpOutputFunction(int flags, char *text, int length) {
  Capture &c = g_capture;
  if (!c.active) return;
  c.partial.append(text, static_cast<size_t>(std::max(length, 0)));
  if (flags & JIX_TOUT_F_NLPOST) {
    std::string line;
    line.swap(c.partial);
    add_line(line.data(), static_cast<int>(line.size()));
  }
}

void JIX_MessageBlockHelp(void *listing_options) {
  HelpOptions &options = *static_cast<HelpOptions *>(listing_options);
  // The pool's line is internal detail: shown with /UNDOCUMENTED.
  if (options.undocumented) {
    JIX_MEMINT unused = 0, total = 0;
    message_block_pool_counts(&unused, &total);
    JIX_ToutPrintf(kHelpLine, "Unused Message Block Structs:  %d/%d", static_cast<int>(unused),
                   static_cast<int>(total));
    JIX_Tout(kHelpLine, "", 0);
  }
  for (JIX_MBLK *b : message_blocks_by_name()) {
    if (JIX_ToutMoreQuit()) return;
    // The core block has no identifier of its own until a second block is
    // defined: its name comes from the block layer.
    const char *name = message_block_name(b);
    if (options.pattern && !JIX_StrMatchWildcard(options.pattern, name, JIX_STR_MATCH_FOLDCASE)) continue;
    if (options.names_only) {
      if (b->name) JIX_HelpPrintNameColumn(b->name, b, &options.column);
      continue;
    }
    const int count = static_cast<int>(b->n_entries);
    JIX_ToutPrintf(kHelpLine, "%s, %d messages (%d - %d)", name, count, -b->base, -(b->base + count - 1));
  }
}

}  // extern "C"

namespace jix {

void help_routine(int argc, JIX_VPTR argv[], char *argk) {
  HelpKeywords kw{};
  std::vector<JIX_VPTR> args(static_cast<size_t>(argc) + 1);
  int n = JIX_KWProcessByOffset(argc, argv, argk, kHelpTable, args.data(), 1, &kw);
  KwFree release{kw._jix_kw_free};
  HelpOptions options;
  std::string pattern;
  if (kw.names_given) {
    pattern.assign(kw.names.slen ? kw.names.s : "", static_cast<size_t>(kw.names.slen));
    options.pattern = pattern.c_str();
  }
  options.names_only = kw.brief && n == 0;
  options.full = kw.full != 0;
  options.undocumented = kw.undocumented != 0;
  int code = chosen_listing(kw);
  if (code < 0) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  bool functions = true, procedures = true;
  if (kw.functions_given || kw.procedures_given) {
    functions = kw.functions != 0;
    procedures = kw.procedures != 0;
    if (code == 0) code = kRoutines;
    if (code != kRoutines && code != kSourceFiles) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  }
  if (kw.calls) {
    JIX_VPTR stack = JIX_CallStackDescribe(0, 0, 0);
    JIX_VarCopy(stack, kw.calls);
    if (kw.output) JIX_VarCopy(JIX_StrToSTRING(""), kw.output);
    return;
  }
  JIX_ToutMoreReset();
  if (kw.output) {
    JIX_ToutPushEx(JIX_HelpOutputFunction, 1, 1);
    JIX_HelpOutputCapture(0);
  } else {
    JIX_UicbRlineInterruptWarn();
  }
  auto finish_capture = [&] {
    if (!kw.output) return;
    JIX_VPTR lines = JIX_HelpOutputCapture(2);
    JIX_ToutPop();
    JIX_VarCopy(lines, kw.output);
  };
  try {
    if (n == 1 && code == 0 && !kw.structures_given && (args[0]->flags & JIX_VAR_STRUCT) &&
        args[0]->value.s.arr->n_elts == 1)
      code = kStructures;
    if (undocumented_listing(code) && !options.undocumented) {
      std::string written = written_keyword(argc, argk, listing_keyword(code));
      JIX_Message(JIX_M_KEYWORD_BAD, MSG_LONGJMP, written.c_str(), "HELP");
    }
    switch (code) {
      case kVariables: JIX_HelpVariables(n, args.data(), static_cast<int>(kw.level), options); break;
      case kDevice: JIX_GrHelpDevice(n, args.data()); break;
      case kFiles: JIX_FileHelpUnits(n, args.data()); break;
      case kKeys:
      case kAllKeys:
        JIX_RlineSetStdinOptions(2);
        JIX_KeyDefsList(nullptr, 0, code == kAllKeys || options.full);
        break;
      case kMemory: JIX_MemHelp(); break;
      case kRecall: JIX_RbufList(kw.timestamp); break;
      case kStructures: JIX_HelpStructures(n, args.data(), options); break;
      case kSysvars: JIX_HelpSystemVariables(options); break;
      case kTraceback: JIX_Traceback("At", 1); break;
      case kRoutines: JIX_HelpRoutines(functions, procedures, false, options); break;
      case kSourceFiles: JIX_HelpRoutines(functions, procedures, true, options); break;
      case kBreakpoints: JIX_DebugHelpBreakpoints(n, args.data()); break;
      case kRBtrees: JIX_RBtreeHelp(n, args.data(), options.pattern, kw.brief); break;
      case kPtr: JIX_HeapVarStatus(); break;
      case kHeap: JIX_HeapVarHelp(kw.brief, n); break;
      case kTempvars: JIX_TmpvarHelp(); break;
      case kSharedMemory: JIX_ShmHelp(&options); break;
      case kBridge: JIX_ObjBridgeHelp(); break;
      case kObjects: JIX_ObjHelp(n, args.data(), options.full, kw.brief, options.pattern); break;
      case kPathCache: JIX_PathCacheHelp(); break;
      case kSavefile: JIX_SRHelpLinkNodeCaches(); break;
      case kDlm: help_dlm(n, args.data(), kw.brief != 0); break;
      case kEnableTest: enable_test_routines(); break;
      case kMessages: JIX_MessageBlockHelp(&options); break;
      case kLastMessage: JIX_HelpLastMessage(); break;
      case kHandles: JIX_HandleHelpHashTable(); break;
      case kPreferences: JIX_PrefHelp(n, args.data(), &options); break;
      case kThread: JIX_ThreadHelp(); break;
      case kSignal: JIX_SignalHelp(); break;
      case kUIdent: JIX_IdentHashHelp(); break;
      case kUStrconst: JIX_StrConstHelp(); break;
      case kWidgets: JIX_WidgetHelpStats(); break;
      case kLambda: not_available(code); break;
      default: JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP); break;
    }
    if (options.column > 0) JIX_Tout(JIX_TOUT_F_NLPRE | JIX_TOUT_F_MORE, "", 0);
  } catch (...) {
    if (kw.output) {
      JIX_VPTR lines = JIX_HelpOutputCapture(2);
      if (lines) JIX_Deltmp(lines);
    }
    throw;
  }
  finish_capture();
}

}  // namespace jix
