#include "runtime/names/ident.hpp"

#include "jix_export.h"

#include <cctype>
#include <cstring>

JIX_IDENT *JIX_IdentPredef[JIX_IDENT_PREDEF_COUNT];

namespace jix {

namespace {

constexpr int32_t kPrimeSizes[] = {421,    1051,   2137,   4397,    8831,    17729,   35521,   71089,
                                   142183, 284521, 569047, 1138097, 2276201, 4552403, 9104807, 18209621};

constexpr uint32_t kHashTable[128] = {
    0x23F4AD80, 0x14AD0FC0, 0x6DE92B80, 0x67193F80, 0x2AA19E80, 0x58AE0200, 0x0803AFF0, 0x2A127180, 0x20D3BA00,
    0x2C5D4640, 0x1FADE240, 0x50E06480, 0x3BF2CA00, 0x40A84D80, 0x697F9F80, 0x39C5E3C0, 0x6EE54800, 0x0EE8CF10,
    0x56722B00, 0x616A9C00, 0x1E2A44E0, 0x690D4D00, 0x683F0E80, 0x03D91E30, 0x234D2500, 0x1DB41AA0, 0x1B42DFC0,
    0x43721300, 0x76443280, 0x77530380, 0x6B13FF80, 0x6DED7080, 0x7F7E1580, 0x2EC3A100, 0x2D86D080, 0x6DE63200,
    0x23DB8E00, 0x234EA100, 0x7F2C5B00, 0x38FAB7C0, 0x5437C880, 0x1A5907A0, 0x4B05F600, 0x7449BA00, 0x14549EE0,
    0x3F89C980, 0x6F123A80, 0x15CEC8E0, 0x3AE885C0, 0x77AA8100, 0x5B05E800, 0x60CA7A00, 0x0D09A000, 0x72E6A180,
    0x0383F544, 0x4C5B8700, 0x0CEFE8E0, 0x5AA04700, 0x508B3D80, 0x656B5800, 0x6A576E00, 0x11E68EC0, 0x37A8BA80,
    0x267332C0, 0x55030900, 0x3A41BBC0, 0x318C0FC0, 0x6265D100, 0x0A8BAAF0, 0x5784C000, 0x4C688E80, 0x645B6800,
    0x2CFCBC40, 0x04A53ED0, 0x7CBF4F80, 0x73F42600, 0x21E7F1C0, 0x02A99908, 0x4C7D9C00, 0x4A884D80, 0x3A976FC0,
    0x2C2B0C80, 0x3E45D880, 0x5B8EC180, 0x793E1080, 0x59B8CA80, 0x72EF5780, 0x3F6038C0, 0x462E6900, 0x10F37BC0,
    0x61439000, 0x1AADA5A0, 0x7E553C80, 0x0DEDFCD0, 0x0370C2D4, 0x60072F80, 0x77CD8700, 0x5658C480, 0x5DCEE900,
    0x3B2370C0, 0x13C07240, 0x3F88F900, 0x3999B740, 0x1ACD6500, 0x22A12BC0, 0x0341EC88, 0x5D101800, 0x4B9A6880,
    0x0632AA30, 0x6842B500, 0x73855600, 0x36DA0D80, 0x25A7CD00, 0x2B7CA000, 0x02EF8A20, 0x3C55BFC0, 0x219B9900,
    0x6E60CD00, 0x1528F320, 0x3374D880, 0x3C356D00, 0x5788C400, 0x53EE7180, 0x4B51E980, 0x6EBB8980, 0x5A4A6B80,
    0x4BE73200, 0x37806F80};

constexpr const char *kPredefTexts[] = {
#define JIX_IDENT_PREDEF_TEXT(name, text) text,
    JIX_IDENT_PREDEF_LIST(JIX_IDENT_PREDEF_TEXT)
#undef JIX_IDENT_PREDEF_TEXT
};

// ---- Identifiers ----------------------------------------------------------

struct IdentTraits {
  using Record = JIX_IDENT;
  static JIX_IDENT *&next(JIX_IDENT &r) { return r.hash; }
  static const char *text(const JIX_IDENT &r) { return r.name; }
  static int32_t length(const JIX_IDENT &r) { return r.len; }
};

constexpr int32_t kIdentStartSize = 2137;
constexpr int32_t kFoldMax = 1000;

ChainedTable<IdentTraits> g_idents("identifier hash table", "old identifier hash table");
// Folded names are used before the next call; the table belongs to the main thread.
char g_fold[kFoldMax + 1];

JIX_IDENT *ident_intern(const char *name, int32_t len, int flags, int action, JIX_ERRSTATE *errstate);

void ident_table_create() {
  g_idents.create(kIdentStartSize);
  for (int i = 0; i < kPredefCount; i++)
    JIX_IdentPredef[i] = ident_intern(kPredefTexts[i], 0, JIX_IDENT_F_NOCOPY, MSG_EXIT, nullptr);
}

JIX_IDENT *ident_intern(const char *name, int32_t len, int flags, int action, JIX_ERRSTATE *errstate) {
  if (flags & JIX_IDENT_F_UPCASE) {
    size_t n = len > 0 ? static_cast<size_t>(len) : strnlen(name, kFoldMax);
    if (n > static_cast<size_t>(kFoldMax)) n = kFoldMax;
    for (size_t i = 0; i < n; i++) {
      unsigned char c = static_cast<unsigned char>(name[i]);
      g_fold[i] = static_cast<char>(std::islower(c) ? std::toupper(c) : c);
    }
    g_fold[n] = '\0';
    name = g_fold;
    len = static_cast<int32_t>(n);
    // The fold buffer is reused by the next call: a folded name is always
    // copied into its record, whatever the no-copy flag says.
    flags &= ~JIX_IDENT_F_NOCOPY;
  } else if (len <= 0) {
    len = static_cast<int32_t>(std::strlen(name));
  }

  JIX_IDENT **link = g_idents.find_link(name, len);
  if (ChainedTable<IdentTraits>::matches(*link, name, len)) return *link;
  if (flags & JIX_IDENT_F_LOOKUP) return nullptr;

  bool copy = !(flags & JIX_IDENT_F_NOCOPY);
  size_t bytes = sizeof(JIX_IDENT) + (copy ? static_cast<size_t>(len) + 1 : 0);
  auto *rec =
      static_cast<JIX_IDENT *>(JIX_MemAllocPermErrstate(bytes, "adding identifier to hash table", action, errstate));
  if (!rec) return nullptr;
  rec->len = len;
  if (copy) {
    char *text = reinterpret_cast<char *>(rec + 1);
    std::memcpy(text, name, static_cast<size_t>(len));
    text[len] = '\0';
    rec->name = text;
  } else {
    rec->name = const_cast<char *>(name);
  }
  g_idents.insert(link, rec);
  return rec;
}

// ---- String constants -----------------------------------------------------

struct StrConstEntry {
  StrConstEntry *next;
  JIX_STRING str;
};

struct StrConstTraits {
  using Record = StrConstEntry;
  static StrConstEntry *&next(StrConstEntry &r) { return r.next; }
  static const char *text(const StrConstEntry &r) { return r.str.s; }
  static int32_t length(const StrConstEntry &r) { return r.str.slen; }
};

constexpr int32_t kStrConstStartSize = 1051;
constexpr const char *kStrConstPurpose = "adding string to constant table";

ChainedTable<StrConstTraits> g_strconsts("string constant hash table", "old string constant hash table");
JIX_STRING g_empty_string = {0, 0, nullptr};

}  // namespace

int32_t hash_table_next_size(int32_t n) {
  for (int32_t size : kPrimeSizes)
    if (size > n) return size;
  return n;
}

uint32_t ident_text_hash(const char *text, size_t len) {
  uint32_t h = 0;
  for (size_t i = 0; i < len; i++) h = 2 * h + kHashTable[static_cast<unsigned char>(text[i]) & 0x7F];
  return h;
}

JIX_IDENT *ident_predef(PredefIdent which) {
  if (!g_idents.exists()) ident_table_create();
  return JIX_IdentPredef[which];
}

bool ident_is_name(std::string_view text) {
  if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$')) return false;
  return true;
}

HashTableStats ident_table_stats() { return g_idents.stats(); }
HashTableStats strconst_table_stats() { return g_strconsts.stats(); }
JIX_STRING *strconst_empty() { return &g_empty_string; }

}  // namespace jix

using namespace jix;

JIX_IDENT *JIX_IdentHash(const char *name, int32_t length, int flags, int action, JIX_ERRSTATE *errstate) {
  if (!g_idents.exists()) ident_table_create();
  return ident_intern(name, length, flags, action, errstate);
}

JIX_STRING *JIX_StrConstIntern(const char *text, int32_t length, int flags, int action, JIX_ERRSTATE *errstate) {
  if (length <= 0) return &g_empty_string;
  if (!g_strconsts.exists()) g_strconsts.create(kStrConstStartSize);

  StrConstEntry **link = g_strconsts.find_link(text, length);
  if (ChainedTable<StrConstTraits>::matches(*link, text, length)) return &(*link)->str;
  if (flags & JIX_STRCONST_F_LOOKUP) return nullptr;

  bool copy = !(flags & JIX_STRCONST_F_NOCOPY);
  size_t bytes = sizeof(StrConstEntry) + (copy ? static_cast<size_t>(length) + 1 : 0);
  void *mem;
  if (flags & JIX_STRCONST_F_COMPILE) {
    mem = JIX_MemAllocPermErrstate(bytes, kStrConstPurpose, MSG_SUPPRESS, nullptr);
    if (!mem) JIX_CompileError(JIX_M_CNTGETMEM, action, kStrConstPurpose);
  } else {
    mem = JIX_MemAllocPermErrstate(bytes, kStrConstPurpose, action, errstate);
  }
  if (!mem) return nullptr;

  auto *entry = static_cast<StrConstEntry *>(mem);
  entry->str.slen = length;
  entry->str.stype = 0;
  if (copy) {
    char *copy_text = reinterpret_cast<char *>(entry + 1);
    std::memcpy(copy_text, text, static_cast<size_t>(length));
    copy_text[length] = '\0';
    entry->str.s = copy_text;
  } else {
    entry->str.s = const_cast<char *>(text);
  }
  g_strconsts.insert(link, entry);
  return &entry->str;
}

namespace {

constexpr int kHelpLine = JIX_TOUT_F_NLPOST | JIX_TOUT_F_MORE;

void print_table_counts(const char *what, const HashTableStats &st) {
  JIX_ToutPrintf(kHelpLine, "    Maintained # %s: %d", what, static_cast<int>(st.count));
  JIX_ToutPrintf(kHelpLine, "    Resize threshold: %d", static_cast<int>(st.threshold));
}

}  // namespace

void JIX_IdentHashHelp(void) {
  if (!g_idents.exists()) ident_table_create();
  JIX_HashTableHelp(
      reinterpret_cast<void **>(g_idents.buckets()), g_idents.stats().buckets, "Identifier",
      [](int32_t) { print_table_counts("identifiers", g_idents.stats()); },
      [](void *r) -> const char * { return static_cast<JIX_IDENT *>(r)->name; });
}

void JIX_StrConstHelp(void) {
  if (!g_strconsts.exists()) g_strconsts.create(kStrConstStartSize);
  JIX_HashTableHelp(
      reinterpret_cast<void **>(g_strconsts.buckets()), g_strconsts.stats().buckets, "String Constant",
      [](int32_t) { print_table_counts("string constants", g_strconsts.stats()); },
      [](void *r) -> const char * {
        const JIX_STRING &str = static_cast<StrConstEntry *>(r)->str;
        return str.slen ? str.s : "";
      });
}
