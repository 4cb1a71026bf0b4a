// MESSAGE and STRMESSAGE: issuing a text or a named message of a block in the
// name of a chosen call level, throwing the last error again, and turning
// global codes into names, block names and formats (and names into codes).
#include "runtime/messages/message_routines.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/interp/keywords.hpp"
#include "files/streams/lun.hpp"
#include "files/formats/printf_translate.hpp"
#include "runtime/messages/message.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/strings/string.hpp"

namespace jix {
namespace {

constexpr int kTextMax = 1948;   // a MESSAGE text is cut to this length
constexpr int kNameMax = 64;     // longest message name STRMESSAGE searches
constexpr int kFileArgsMax = 8;  // "%Fs" conversions looked at in values mode
constexpr int kValuesTextMax = JIX_MSG_TEXT_LEN - 1;

// A temporary made while reading an argument, deleted when done.
class TmpHolder {
 public:
  TmpHolder() = default;
  ~TmpHolder() {
    for (JIX_VPTR v : owned_) JIX_Deltmp(v);
  }
  TmpHolder(const TmpHolder &) = delete;
  TmpHolder &operator=(const TmpHolder &) = delete;
  // Keeps v when it is a temporary other than the argument it came from.
  void keep(JIX_VPTR v, JIX_VPTR from) {
    if (v && v != from && (v->flags & JIX_VAR_TEMP)) owned_.push_back(v);
  }

 private:
  std::vector<JIX_VPTR> owned_;
};

// The argument as one string.
std::string one_string(JIX_VPTR v, TmpHolder &tmps) {
  JIX_VPTR tmp = nullptr;
  JIX_STRING *s = JIX_VarGet1EltStringDesc(v, &tmp, 1);
  tmps.keep(tmp, v);
  return s->slen ? std::string(s->s, static_cast<size_t>(s->slen)) : std::string();
}

// ---- MESSAGE ----

// Selector values, combined by OR.
constexpr int kSelInformational = 1;
constexpr int kSelIoError = 2;
constexpr int kSelContinue = 3;
// The action of each selector combination.
constexpr int kSelectorAction[4] = {MSG_LONGJMP, MSG_INFO | MSG_ATTR_QUIET, MSG_IO_LONGJMP, MSG_RET};

struct MessageKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int select;
  int select_given[3];  // CONTINUE, INFORMATIONAL, IOERROR
  JIX_STRING block;
  int block_given;
  JIX_LONG level;
  int level_given;
  JIX_STRING name;
  int name_given;
  int noname, noname_given;
  int noprefix, noprefix_given;
  int noprint, noprint_given;
  int reissue;
  int reset, reset_given;
  int traceback;
};

#define MSG_KW(field) JIX_KW_OFFSET(MessageKeywords, field)
// Sorted by name for the fast scan.
const JIX_KW_ITEM kMessageKeywords[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"BLOCK", JIX_TYP_STRING, 1, JIX_KW_ZERO, MSG_KW(block_given), MSG_KW(block)},
    {"CONTINUE", JIX_TYP_LONG, 1, JIX_KW_VALUE | JIX_KW_ZERO | kSelContinue, MSG_KW(select_given[0]),
     MSG_KW(select)},
    {"INFORMATIONAL", JIX_TYP_LONG, 1, JIX_KW_VALUE | kSelInformational, MSG_KW(select_given[1]), MSG_KW(select)},
    {"IOERROR", JIX_TYP_LONG, 1, JIX_KW_VALUE | kSelIoError, MSG_KW(select_given[2]), MSG_KW(select)},
    {"LEVEL", JIX_TYP_LONG, 1, JIX_KW_ZERO, MSG_KW(level_given), MSG_KW(level)},
    {"NAME", JIX_TYP_STRING, 1, JIX_KW_ZERO, MSG_KW(name_given), MSG_KW(name)},
    {"NONAME", JIX_TYP_LONG, 1, JIX_KW_ZERO, MSG_KW(noname_given), MSG_KW(noname)},
    {"NOPREFIX", JIX_TYP_LONG, 1, JIX_KW_ZERO, MSG_KW(noprefix_given), MSG_KW(noprefix)},
    {"NOPRINT", JIX_TYP_LONG, 1, JIX_KW_ZERO, MSG_KW(noprint_given), MSG_KW(noprint)},
    {"REISSUE_LAST", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, MSG_KW(reissue)},
    {"RESET_ERROR_STATE", JIX_TYP_LONG, 1, JIX_KW_ZERO, MSG_KW(reset_given), MSG_KW(reset)},
    {"TRACEBACK", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, MSG_KW(traceback)},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};
#undef MSG_KW

bool conflicts_with_reissue(const MessageKeywords &kw, int n_plain) {
  return n_plain > 0 || kw.block_given || kw.select_given[0] || kw.select_given[1] || kw.select_given[2] ||
         kw.level_given || kw.name_given || kw.noname_given || kw.noprefix_given || kw.noprint_given ||
         kw.reset_given;
}

// The frame at a call level (0 the current one, negative counts back toward
// the main level, positive counts from it), or null when there is none.
JIX_FRAME *frame_at(int level) {
  if (!JIX_CurrentFrame()) return nullptr;
  return JIX_InterpFrameAtLevel(level);
}

const char *routine_name(const JIX_FRAME *f) {
  return f && f->routine && f->routine->name ? f->routine->name->name : nullptr;
}

// Replaces the "%Fs" arguments among the first conversions by their units'
// file texts.
void file_texts_for_units(std::vector<JIX_VPTR> &values, uint32_t file_args, JIX_MBLK *block, int code,
                          TmpHolder &tmps) {
  int n = std::min(static_cast<int>(values.size()), kFileArgsMax);
  for (int i = 0; i < n; ++i) {
    if (!(file_args & (1u << i))) continue;
    int unit = static_cast<int>(JIX_LongScalar(values[i]));
    const JIX_FILE_UNIT *u = unit_record(unit);
    char buf[JIX_MSG_FILENAME_LEN];
    const char *text = u ? message_file_text(block, code, unit, u->name ? u->name : "", buf) : "<closed>";
    JIX_VPTR s = JIX_StrToSTRING(text);
    tmps.keep(s, nullptr);
    values[i] = s;
  }
}

// The values-mode text of a named message: its format applied to the
// language values as a quoted printf-style format, every output record
// appended without its line end.
std::string values_text(JIX_MBLK *block, int code, const char *routine, std::vector<JIX_VPTR> values,
                        bool *name_prefix) {
  char work[JIX_MSG_TEXT_LEN];
  FormatXlateInfo info;
  if (!translate_message_format(block->entries[-code].format, work, sizeof(work), kXlateQuoted, routine, &info,
                                MSG_LONGJMP))
    return std::string();
  *name_prefix = info.name_prefix;
  TmpHolder tmps;
  file_texts_for_units(values, info.file_args, block, code, tmps);
  JIX_STRING fmt{static_cast<int32_t>(std::strlen(work)), 0, work};
  JIX_VPTR out = JIX_IOFormatToString(static_cast<int>(values.size()), values.data(), &fmt, 0, nullptr, 0);
  tmps.keep(out, nullptr);
  std::string text;
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(out, &n, &data, 0);
  const auto *records = reinterpret_cast<const JIX_STRING *>(data);
  for (JIX_MEMINT i = 0; i < n && static_cast<int>(text.size()) < kValuesTextMax; ++i) {
    std::string rec = records[i].slen ? std::string(records[i].s, static_cast<size_t>(records[i].slen)) : "";
    if (!rec.empty() && rec.back() == '\n') rec.pop_back();
    text += rec;
  }
  if (static_cast<int>(text.size()) > kValuesTextMax) text.resize(kValuesTextMax);
  return text;
}

// Issues the named message in values mode. The text is laid out (wrapped,
// indented) as every message is, through the core's plain rows, and then
// carries the named entry's block and codes.
void issue_named(JIX_MBLK *block, int code, int level, int action, const std::vector<JIX_VPTR> &values) {
  JIX_FRAME *f = frame_at(level);
  const char *routine = f && f->caller ? routine_name(f) : nullptr;
  bool name_prefix = false;
  std::string text = values_text(block, code, routine, values, &name_prefix);
  JIX_ERRSTATE es{};
  int attrs = (action & ~MSG_ACTION_MASK) | kMsgAttrNoName;
  JIX_MessageSyscode2(name_prefix ? JIX_M_NAMED_GENERIC : JIX_M_GENERIC, JIX_MSG_SYSCODE_NONE, 0,
                      MSG_SUPPRESS | attrs, &es, text.c_str());
  es.action = static_cast<uint32_t>(action);
  es.block = block;
  es.code = code;
  es.global_code = code - block->base;
  throw_errstate(action, &es);
}

// Issues a text in the name of the routine at a call level.
void issue_text(const std::string &text, int level, bool noname, int action) {
  const char *routine = noname ? nullptr : routine_name(frame_at(level));
  if (routine)
    JIX_Message(JIX_M_USER_ERR, action | kMsgAttrNameFromArg, routine, text.c_str());
  else
    JIX_Message(JIX_M_USER_ERR, action | kMsgAttrNoName, text.c_str());
}

void reissue_last() {
  ErrorState &st = error_state();
  if (st.last.global_code == 0) return;
  throw_errstate(static_cast<int>(st.last_action) | kMsgAttrRethrow, &st.last);
}

// ---- STRMESSAGE ----

constexpr int kStrSelName = 1;
constexpr int kStrSelBlock = 2;
constexpr int kStrSelCode = 3;

struct StrMessageKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int select;
};

const JIX_KW_ITEM kStrMessageKeywords[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"BLOCK", JIX_TYP_LONG, 1, JIX_KW_VALUE | JIX_KW_ZERO | kStrSelBlock, nullptr,
     JIX_KW_OFFSET(StrMessageKeywords, select)},
    {"CODE", JIX_TYP_LONG, 1, JIX_KW_VALUE | kStrSelCode, nullptr, JIX_KW_OFFSET(StrMessageKeywords, select)},
    {"NAME", JIX_TYP_LONG, 1, JIX_KW_VALUE | kStrSelName, nullptr, JIX_KW_OFFSET(StrMessageKeywords, select)},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

[[noreturn]] void invalid_code() {
  JIX_Message(JIX_M_INVALIDMSG, MSG_LONGJMP);
  std::abort();  // MSG_LONGJMP does not return
}

JIX_VPTR code_of_name(const std::string &name) {
  if (name.empty() || static_cast<int>(name.size()) > kNameMax) invalid_code();
  std::string key = upper_text(name);
  for (JIX_MBLK *b : message_blocks_by_name())
    for (JIX_MEMINT i = 0; i < b->n_entries; ++i)
      if (b->entries[i].name && key == b->entries[i].name)
        return JIX_GettmpLong(-static_cast<JIX_LONG>(b->base + i));
  invalid_code();
}

JIX_VPTR text_of_code(JIX_LONG64 code, int select) {
  for (JIX_MBLK *b : message_blocks_by_name()) {
    if (code < b->base || code >= b->base + b->n_entries) continue;
    const JIX_MSG_ENTRY &e = b->entries[code - b->base];
    const char *text = select == kStrSelName ? e.name : select == kStrSelBlock ? message_block_name(b) : e.format;
    return JIX_StrToSTRING(text ? text : "");
  }
  invalid_code();
}

}  // namespace


std::vector<JIX_MBLK *> message_blocks_by_name() {
  JIX_MBLK *core = message_core_block();
  std::vector<JIX_MBLK *> blocks;
  struct Visit {
    static int cb(JIX_IDENT *, void *value, void *data) {
      if (value) static_cast<std::vector<JIX_MBLK *> *>(data)->push_back(static_cast<JIX_MBLK *>(value));
      return 1;
    }
  };
  if (JIX_RBTREE *tree = builtin_tree(BuiltinTree::MessageBlocks)) JIX_RBtreeTraverse_ID(tree, &blocks, Visit::cb);
  // The core block enters the tree only when the first other block is
  // defined; before that it is listed in its place all the same.
  if (std::find(blocks.begin(), blocks.end(), core) == blocks.end()) {
    const char *core_name = message_block_name(core);
    auto at = std::find_if(blocks.begin(), blocks.end(),
                           [&](JIX_MBLK *b) { return std::strcmp(message_block_name(b), core_name) > 0; });
    blocks.insert(at, core);
  }
  return blocks;
}

JIX_MBLK *message_block_find(const char *name, int length) {
  std::string key(name, static_cast<size_t>(length));
  for (JIX_MBLK *b : message_blocks_by_name())
    if (key == message_block_name(b)) return b;
  return nullptr;
}

void pro_message(int argc, JIX_VPTR argv[], char *argk) {
  MessageKeywords kw;
  std::vector<JIX_VPTR> plain(static_cast<size_t>(std::max(argc, 0)) + 1);
  int n = JIX_KWProcessByOffset(argc, argv, argk, kMessageKeywords, plain.data(), 1, &kw);
  KwFree release(kw._jix_kw_free);
  plain.resize(static_cast<size_t>(n));

  if (kw.reissue) {
    if (conflicts_with_reissue(kw, n)) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
    reissue_last();
    return;
  }
  if (kw.reset) JIX_MessageResetSysvErrorState();
  int action = kSelectorAction[kw.select & 3];
  if (kw.noprint) action |= MSG_ATTR_NOPRINT;
  if (kw.noprefix) action |= MSG_ATTR_NOPREFIX;

  if (kw.name_given) {
    JIX_MBLK *block = message_core_block();
    if (kw.block_given) {
      const char *text = kw.block.slen ? kw.block.s : "";
      block = message_block_find(text, kw.block.slen);
      if (!block) JIX_Message(JIX_M_MSGBLK_NOSUCHBLOCK, MSG_LONGJMP, std::string(text, kw.block.slen).c_str());
    }
    int code = 0;
    if (kw.name.slen > 0)
      code = message_name_to_code(block, upper_text(std::string(kw.name.s, kw.name.slen)).c_str(), MSG_LONGJMP);
    issue_named(block, code, kw.level, action, plain);
    return;
  }
  if (n == 0) return;
  if (n > 1) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  TmpHolder tmps;
  std::string text = one_string(plain[0], tmps);
  if (static_cast<int>(text.size()) > kTextMax) text.resize(kTextMax);
  issue_text(text, kw.level, kw.noname != 0, action);
}

JIX_VPTR fn_strmessage(int argc, JIX_VPTR argv[], char *argk) {
  StrMessageKeywords kw;
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kStrMessageKeywords, plain, 1, &kw);
  KwFree release(kw._jix_kw_free);
  if (kw.select == kStrSelCode) {
    TmpHolder tmps;
    return code_of_name(one_string(plain[0], tmps));
  }
  JIX_LONG64 code = std::llabs(static_cast<JIX_LONG64>(JIX_LongScalar(plain[0])));
  return text_of_code(code, kw.select);
}

void JIX_HelpLastMessage() {
  const ErrorStateFields &f = error_state().fields;
  const int flags = JIX_TOUT_F_STDERR | JIX_TOUT_F_NLPOST;
  const char *prefix = f.msg_prefix.slen ? f.msg_prefix.s : "";
  int width = f.msg_prefix.slen;
  JIX_ToutPrintf(flags, "%*s%s", width, prefix, f.msg.slen ? f.msg.s : "");
  if (f.sys_msg.slen) JIX_ToutPrintf(flags, "%*s%s", width, "", f.sys_msg.s);
  JIX_MessagePrintTraceback("Execution halted at: ", 1);
}

}  // namespace jix
