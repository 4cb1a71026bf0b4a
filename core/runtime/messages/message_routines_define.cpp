// DEFINE_MSGBLK: a message block defined by a program. The entries and their
// texts live in one block of memory that belongs to the message block.
#include <algorithm>
#include <cstring>
#include <string>

#include "files/streams/sfile_printf.hpp"
#include "runtime/messages/message.hpp"
#include "runtime/messages/message_routines.hpp"
#include "runtime/strings/string.hpp"
#include "runtime/strings/string_text.hpp"

namespace jix {
namespace {

// Counted in characters of the prefix alone, before it is joined to a name: 1000 characters pass
// and 1001 raise the error.
constexpr int kPrefixMax = 1000;
// The same text as the purpose that free_user_entries in message_blocks.cpp passes to JIX_MemFree.
// The memory is allocated here under this purpose and released there, so the two strings should
// change together.
constexpr const char kUserBlockPurpose[] = "user level message block";

// Filled through the offsets in kDefineKeywords. Neither keyword has a "given" flag, so the code
// can't tell an absent PREFIX from an empty one: both leave the names as they are.
struct DefineKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int ignore_duplicate;
  JIX_STRING prefix;
};

// Rows stay sorted by name, as in the keyword tables of message_routines.cpp, and the null row
// ends the table.
const JIX_KW_ITEM kDefineKeywords[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"IGNORE_DUPLICATE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DefineKeywords, ignore_duplicate)},
    {"PREFIX", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DefineKeywords, prefix)},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

// The string elements of an argument that must be of type STRING.
const JIX_STRING *strings_of(JIX_VPTR v, JIX_MEMINT *n) {
  // The type is checked before the data is fetched because the cast below is valid for STRING data
  // only. MSG_LONGJMP does not return, so no other type gets past this line.
  if (v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
  char *data = nullptr;
  JIX_VarGetData(v, n, &data, 0);
  return reinterpret_cast<const JIX_STRING *>(data);
}

// A format with its backslash escapes translated; percent signs stay.
std::string unescaped(const JIX_STRING &s) {
  // The translation runs from the copy src into the separate buffer out, so the program's own
  // variable is left as it was.
  std::string src = string_text(s);
  // One byte more than the source, which is enough as long as a translated escape is no longer
  // than its written form: the four characters a, backslash, n, b become three.
  std::string out(src.size() + 1, '\0');
  const char *src_end = nullptr;
  char *dst_end = nullptr;
  JIX_SFileUnescapeFormat(src.c_str(), out.data(), 0, static_cast<JIX_MEMINT>(src.size()), &src_end, &dst_end);
  // dst_end marks where the translation stopped writing. Cutting the string there drops the unused
  // rest of the buffer, which would otherwise end up as extra null bytes in the packed texts.
  out.resize(static_cast<size_t>(dst_end - out.data()));
  return out;
}

}  // namespace

// Reads the keywords and the block name, packs all names and formats into one string, copies that
// behind an array of entries in a single allocation, and hands the allocation to
// message_define_block. The arguments are checked before anything is allocated, so an error raised
// by a check has no entry memory to give back.
void pro_define_msgblk(int argc, JIX_VPTR argv[], char *argk) {
  DefineKeywords kw;
  JIX_VPTR plain[3] = {nullptr, nullptr, nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kDefineKeywords, plain, 1, &kw);
  // Both keyword values are copied out before JIX_KWFree, since the prefix descriptor may point
  // into what that call releases. From here on only the copies are used, and a later error leaves
  // no keyword memory held.
  std::string prefix = string_text(kw.prefix);
  bool ignore_duplicate = kw.ignore_duplicate != 0;
  if (kw._jix_kw_free) JIX_KWFree();
  if (static_cast<int>(prefix.size()) > kPrefixMax)
    JIX_Message(JIX_M_STRING_TOO_LONG, MSG_LONGJMP, "prefix keyword");
  // MESSAGE and STRMESSAGE upper-case the name they are asked for and then compare it exactly, so
  // a stored name has to be upper case to be found. The prefix "my_" with the name "bad" is stored
  // as MY_BAD.
  prefix = upper_text(prefix);

  JIX_VPTR tmp = nullptr;
  JIX_STRING *block_desc = JIX_VarGet1EltStringDesc(plain[0], &tmp, 1);
  // The name is copied before the temporary is deleted, as the descriptor may belong to that
  // temporary.
  std::string block_name = string_text(*block_desc);
  // Only a temporary made by the conversion is deleted here. When tmp is the argument itself it is
  // left alone, and plain[0] is still needed for the error below.
  if (tmp && tmp != plain[0] && (tmp->flags & JIX_VAR_TEMP)) JIX_Deltmp(tmp);
  if (block_name.empty()) JIX_MessageVarError(JIX_M_NULLSTR, plain[0], MSG_LONGJMP);
  // With IGNORE_DUPLICATE an existing block stays as it is, with its codes and texts, and the call
  // ends quietly before the names and formats are even looked at. Without it, message_define_block
  // finds the duplicate, frees the new entries and issues JIX_M_MSGBLK_DUP.
  if (ignore_duplicate && message_block_find(block_name.c_str(), static_cast<int>(block_name.size()))) return;

  JIX_MEMINT n_names = 0, n_formats = 0;
  const JIX_STRING *names = strings_of(plain[1], &n_names);
  const JIX_STRING *formats = strings_of(plain[2], &n_formats);
  // The shorter array decides: three names with two formats define two messages, and the third
  // name is neither stored nor checked. If either array has no elements, n is 0.
  JIX_MEMINT n = std::min(n_names, n_formats);

  // The texts: for each entry the prefixed, upper-cased name, then the format.
  std::string texts;
  // Offsets and not pointers, because texts may move in memory each time it grows. Entry i has its
  // name at offsets[2 * i] and its format at offsets[2 * i + 1].
  std::vector<size_t> offsets;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    // The element itself is tested, not the prefixed result, so an empty name is refused even when
    // PREFIX would make it non-empty. An empty format is allowed and is stored as a lone null
    // byte.
    if (names[i].slen == 0) JIX_MessageVarError(JIX_M_NULLSTR, plain[1], MSG_LONGJMP);
    offsets.push_back(texts.size());
    texts += prefix + upper_text(string_text(names[i]));
    // The null byte ends the C string that the entry will point to; lookups compare these names
    // with strcmp.
    texts += '\0';
    offsets.push_back(texts.size());
    // The escapes are translated once, here, so the stored format holds the real characters. Its
    // percent conversions are left for the time the message is issued.
    texts += unescaped(formats[i]);
    texts += '\0';
  }
  // The entry array comes first and the texts follow it. With the prefix "m_", the name "bad" and
  // the format "%s", texts holds M_BAD, a null byte, %s and a null byte: 9 bytes, with offsets 0
  // and 6. The allocation is then one entry record plus 9 bytes.
  size_t entries_len = static_cast<size_t>(n) * sizeof(JIX_MSG_ENTRY);
  // At least one byte is asked for, so that n = 0 does not become a request of size zero. The
  // entries sit at the start of the allocation, where they get its alignment; the texts behind
  // them are bytes and need none.
  auto *entries = static_cast<JIX_MSG_ENTRY *>(
      JIX_MemAllocMSG_LONGJMP(std::max<size_t>(entries_len + texts.size(), 1), kUserBlockPurpose));
  char *store = reinterpret_cast<char *>(entries) + entries_len;
  if (!texts.empty()) std::memcpy(store, texts.data(), texts.size());
  // The offsets become final addresses only now that the texts have reached their lasting place.
  // Both pointers of an entry lead into the same allocation as the entry, so a single JIX_MemFree
  // of entries releases everything and no text may be freed by itself.
  for (JIX_MEMINT i = 0; i < n; ++i) entries[i] = JIX_MSG_ENTRY{store + offsets[2 * i], store + offsets[2 * i + 1]};
  // Passing true for user hands over the memory: message_define_block frees it on each of its
  // failure paths, and JIX_MessageResetSession frees it when the block goes. Nothing here may
  // touch or free entries after this call. The new block's base is the running total of all
  // entries so far, so the first block defined after the core one starts at 1005 and its entry i
  // has the global code -(1005 + i).
  message_define_block(block_name.c_str(), n, entries, true, MSG_LONGJMP);
}

}  // namespace jix
