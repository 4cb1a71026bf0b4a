// The file-system routines of the language: tests and status of files
// (FILE_TEST, FILE_INFO, FILE_SAME, FILE_LINES, FILE_MODTIME), path
// expansion (FILE_EXPAND_PATH), changes (FILE_DELETE, FILE_CHMOD,
// FILE_MKDIR, FILE_COPY, FILE_MOVE), the working directory (CD), the drive
// list and FILE_READLINK. Each works element by element on string arrays of
// any shape and returns a result of its argument's shape; every name is
// expanded (absolute and normalised) unless NOEXPAND_PATH.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/strings/string_text.hpp"
#include "files/file_routines.hpp"
#include "files/paths/path.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {

// A routine's keywords with the positional arguments that remain.
template <class Kw> struct Args : KwScope<Kw> {
  // Filled by JIX_KWProcessByOffset with what is left once the keywords are taken out. One slot
  // more than argc keeps the buffer non-empty when there are no arguments. Slots from n on start
  // null, so a routine with optional arguments has to look at n before it reads one.
  std::vector<JIX_VPTR> plain;
  int n = 0;
  Args(int argc, JIX_VPTR argv[], char *argk, const JIX_KW_ITEM *table) : plain(static_cast<size_t>(argc) + 1) {
    // Keyword values are written into kw at the offsets given in the table, so each table must go
    // with the Kw struct its Args is made with.
    n = JIX_KWProcessByOffset(argc, argv, argk, table, plain.data(), 1, &this->kw);
  }
};

// Raises an error and does not come back for any other type, so callers go on without a test. It
// has to run before elements(), which takes the variable's storage for string descriptors without
// looking at the type.
void need_string(JIX_VPTR v) {
  if (v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
}

// Gives scalars and arrays one form: a scalar yields the address of its own descriptor, an array
// its data. The pointer leads into the variable itself, so valid indexes run from 0 to
// var_count(v) - 1, and a scalar has index 0 only.
JIX_STRING *elements(JIX_VPTR v) {
  return (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<JIX_STRING *>(v->value.arr->data) : &v->value.str;
}

// The element prepared as a path: copied and, unless noexpand, expanded.
// A name longer than a path buffer holds is refused (with the action; ""
// when that returns), never cut to a name that may be another file's.
std::string prepared(const JIX_STRING &s, bool noexpand, int action) {
  // Exactly kPathMax characters is still accepted; one more is refused. With MSG_LONGJMP the
  // message ends the routine, and only with a returning action such as MSG_SUPPRESS does the
  // caller get the empty string.
  if (s.slen > kPathMax) {
    JIX_Message(JIX_M_FILE_NAMETOOLONG, action, string_text(s).c_str());
    return "";
  }
  // Sized for the longest accepted name and its terminator. The expansion rewrites this same
  // buffer, and the caller gets a std::string, so nothing points into it after the return.
  char buf[kPathMax + 2];
  path_copy(buf, string_text(s));
  if (!noexpand) JIX_FilePathExpand(buf, action);
  return buf;
}

// A result of the argument's shape and the given type; its data.
template <class T> T *shaped(JIX_VPTR arg, int type, JIX_VPTR *result) {
  // Element i of the result answers element i of the argument, which is why the loops in the
  // routines use one index for both. A scalar argument gives a scalar result, reached as index 0.
  return reinterpret_cast<T *>(JIX_VarMakeTempFromTemplate(arg, type, nullptr, result, 1));
}

// The number of bytes written is the size of T, so T must match the tag's type exactly: UCHAR for
// the flags, JIX_LONG for MODE, JIX_LONG64 for SIZE and the times. A plain int written to a flag
// would run over the tags after it. The offset is looked up by name, and an unknown tag raises an
// error.
template <class T> void put_tag(char *record, JIX_STRUCT_DEF *sdef, const char *tag, T value) {
  JIX_MEMINT offset = JIX_StructTagInfoByName(sdef, tag, MSG_LONGJMP, nullptr);
  std::memcpy(record + offset, &value, sizeof value);
}

struct NoexpandKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int noexpand;
};
const JIX_KW_ITEM kNoexpandOnly[] = {
    {"NOEXPAND_PATH", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(NoexpandKw, noexpand)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// FILE_COPY and FILE_MOVE share one driver and one keyword record.
struct CopyKw {
  JIX_KW_RESULT_FIRST_FIELD;
  // One word gathers the JIX_FILEOP_CP_ bits of all the option keywords. OVERWRITE and VERBOSE
  // together leave both bits set here, and the word goes on to JIX_FileOpCopyMove as it stands.
  int options;
  int noexpand;
};
// Entries made with this macro all point at the same options field and differ in the bit they
// carry, so a new option needs a table line but no new field.
#define COPY_KW(name, bit) \
  { name, JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | (bit), nullptr, JIX_KW_OFFSET(CopyKw, options) }
const JIX_KW_ITEM kCopyKeywords[] = {
    COPY_KW("ALLOW_SAME", JIX_FILEOP_CP_ALLOW_SAME),
    COPY_KW("COPY_NAMED_PIPE", JIX_FILEOP_CP_COPY_NAMED_PIPE),
    COPY_KW("COPY_SYMLINK", JIX_FILEOP_CP_COPY_SYMLINK),
    COPY_KW("FORCE", JIX_FILEOP_CP_FORCE),
    {"NOEXPAND_PATH", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(CopyKw, noexpand)},
    COPY_KW("NOMMAP", JIX_FILEOP_CP_NOMMAP),
    COPY_KW("OVERWRITE", JIX_FILEOP_CP_OVERWRITE),
    COPY_KW("RECURSIVE", JIX_FILEOP_CP_RECURSIVE),
    COPY_KW("REQUIRE_DIRECTORY", JIX_FILEOP_CP_REQUIRE_DIRECTORY),
    COPY_KW("VERBOSE", JIX_FILEOP_CP_VERBOSE),
    {nullptr, 0, 0, 0, nullptr, nullptr}};
// Shares CopyKw with the copy table but offers fewer options, so a bit such as RECURSIVE cannot
// reach options through FILE_MOVE.
const JIX_KW_ITEM kMoveKeywords[] = {
    COPY_KW("ALLOW_SAME", JIX_FILEOP_CP_ALLOW_SAME),
    {"NOEXPAND_PATH", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(CopyKw, noexpand)},
    COPY_KW("OVERWRITE", JIX_FILEOP_CP_OVERWRITE),
    COPY_KW("REQUIRE_DIRECTORY", JIX_FILEOP_CP_REQUIRE_DIRECTORY),
    COPY_KW("VERBOSE", JIX_FILEOP_CP_VERBOSE),
    {nullptr, 0, 0, 0, nullptr, nullptr}};
#undef COPY_KW

// Pairs sources with targets. An array destination is matched element by element and must have as
// many elements as the source; a scalar destination serves every source. Errors raise at once, so
// names handled before a failing one stay copied or moved.
void copy_move(int argc, JIX_VPTR argv[], char *argk, int move) {
  Args<CopyKw> a(argc, argv, argk, move ? kMoveKeywords : kCopyKeywords);
  JIX_VPTR src = a.plain[0], dst = a.plain[1];
  need_string(src);
  need_string(dst);
  bool dst_array = dst->flags & JIX_VAR_ARRAY;
  if (dst_array && var_count(dst) != var_count(src)) JIX_Message(JIX_M_REQSAMENUMELTS, MSG_LONGJMP);
  bool noexpand = a.kw.noexpand;
  int options = a.kw.options;
  // Several sources going to one name only make sense if that name is a directory; otherwise each
  // would land on the one before. An array of one element counts as an array here, so it too needs
  // a directory, while a scalar source may name a plain file.
  if ((src->flags & JIX_VAR_ARRAY) && !dst_array) options |= JIX_FILEOP_CP_REQUIRE_DIRECTORY;
  JIX_STRING *sources = elements(src), *targets = elements(dst);
  // Prepared once before the loop, since a scalar destination stays the same for every source.
  // With an array, the loop prepares targets[i] from the second element on.
  std::string target = prepared(targets[0], noexpand, MSG_LONGJMP);
  for (JIX_MEMINT i = 0; i < var_count(src); i++) {
    if (dst_array && i > 0) target = prepared(targets[i], noexpand, MSG_LONGJMP);
    std::string text = string_text(sources[i]);
    // With NOEXPAND_PATH, wildcard characters are ordinary characters of the name: "a*" then means
    // the one file called "a*" and no search is made.
    if (noexpand || !JIX_FilePathHasGlobChars(text.c_str())) {
      std::string name = prepared(sources[i], noexpand, MSG_LONGJMP);
      JIX_FileOpCopyMove(move, options, name.c_str(), target.c_str(), MSG_LONGJMP, nullptr);
      continue;
    }
    JIX_MEMINT n = 0;
    JIX_VPTR matches = JIX_FileSearchSimple(text.c_str(), &n);
    // The search result is a temporary variable owned by this pass of the loop. The destructor
    // gives it back when the pass ends, after the last use of found.
    struct Drop {
      JIX_VPTR v;
      ~Drop() { JIX_Deltmp(v); }
    } drop{matches};
    if (n == 0) JIX_Message(JIX_M_FILE_CNTEXPPATH, MSG_LONGJMP, text.c_str());
    // The directory demand is made per pattern and is kept out of options, so it does not carry
    // over to the next source. A scalar "*.dat" that matches one file may be copied to a new file
    // name; if it matches two, the target must be a directory.
    int each = options | (n > 1 ? JIX_FILEOP_CP_REQUIRE_DIRECTORY : 0);
    JIX_STRING *found = elements(matches);
    for (JIX_MEMINT k = 0; k < n; k++)
      JIX_FileOpCopyMove(move, each, string_text(found[k]).c_str(), target.c_str(), MSG_LONGJMP, nullptr);
  }
}

}  // namespace

// FILE_TEST(name, /DIRECTORY, /EXECUTABLE, GET_MODE=m, /NOEXPAND_PATH,
// /READ, /REGULAR, /WRITE, /ZERO_LENGTH)
JIX_VPTR fr_file_test(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    // The kind keywords gather in one word and the access keywords in another, so /READ, /WRITE
    // sets two bits of access. Both are 0 when no such keyword is given.
    int kind, access;
    JIX_VPTR get_mode;
    int noexpand;
    int zero;
  };
#define FT(name, field, bit) \
  { name, JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | (bit), nullptr, JIX_KW_OFFSET(Kw, field) }
  static const JIX_KW_ITEM kTable[] = {
      FT("DIRECTORY", kind, JIX_FILEOP_KIND_DIR),
      FT("EXECUTABLE", access, JIX_FILEOP_ACCESS_EXECUTE),
      {"GET_MODE", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, get_mode)},
      {"NOEXPAND_PATH", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, noexpand)},
      FT("READ", access, JIX_FILEOP_ACCESS_READ),
      FT("REGULAR", kind, JIX_FILEOP_KIND_REGULAR),
      FT("WRITE", access, JIX_FILEOP_ACCESS_WRITE),
      FT("ZERO_LENGTH", zero, 1),
      {nullptr, 0, 0, 0, nullptr, nullptr}};
#undef FT
  Args<Kw> a(argc, argv, argk, kTable);
  JIX_VPTR arg = a.plain[0];
  need_string(arg);
  JIX_VPTR result = nullptr;
  JIX_LONG *out = shaped<JIX_LONG>(arg, JIX_TYP_LONG, &result);
  JIX_LONG *modes = nullptr;
  if (a.kw.get_mode) {
    // The caller's variable is first reset to a scalar zero and then given a result of the
    // argument's shape, whatever it held before.
    JIX_StoreScalarZero(a.kw.get_mode, JIX_TYP_LONG);
    JIX_VPTR m = nullptr;
    modes = shaped<JIX_LONG>(arg, JIX_TYP_LONG, &m);
    JIX_VarCopy(m, a.kw.get_mode);
    // The data pointer is taken again from the caller's variable, because after JIX_VarCopy the
    // temporary m can no longer be counted on to hold the storage. A scalar keeps its value inside
    // the variable, an array in its data block.
    modes = (a.kw.get_mode->flags & JIX_VAR_ARRAY) ? reinterpret_cast<JIX_LONG *>(a.kw.get_mode->value.arr->data)
                                                   : &a.kw.get_mode->value.l;
  }
  JIX_STRING *names = elements(arg);
  for (JIX_MEMINT i = 0; i < var_count(arg); i++) {
    out[i] = 0;
    // An empty or overlong name is simply a failed test: the answer stays 0 and no message is
    // given. Its GET_MODE entry is not written in this loop.
    if (names[i].slen == 0 || names[i].slen > kPathMax) continue;
    std::string name = prepared(names[i], a.kw.noexpand, MSG_SUPPRESS);
    int mode = 0;
    // MSG_SUPPRESS makes a missing file an answer and not an error, so one bad name does not stop
    // the rest of the array.
    out[i] = JIX_FileOpTest(name.c_str(), a.kw.kind, 0, a.kw.access, a.kw.zero, 0, 0, &mode, MSG_SUPPRESS);
    if (modes) modes[i] = mode;
  }
  return result;
}

// FILE_INFO(name, /NOEXPAND_PATH). The tags of special files, links and
// mode bits (SYMLINK, SETUID ...) describe the file as this platform's
// status gives it; a link whose target is missing has SYMLINK and
// DANGLING_SYMLINK set and EXISTS 0.
JIX_VPTR fr_file_info(int argc, JIX_VPTR argv[], char *argk) {
  Args<NoexpandKw> a(argc, argv, argk, kNoexpandOnly);
  JIX_VPTR arg = a.plain[0];
  need_string(arg);
  JIX_STRUCT_DEF *sdef = JIX_StructDefFILE_INFO();
  JIX_VPTR result = nullptr;
  bool array = arg->flags & JIX_VAR_ARRAY;
  char *data =
      JIX_MakeTempStruct(sdef, array ? arg->value.arr->n_dim : 1, array ? arg->value.arr->dim : nullptr, &result, 1);
  // The records lie one after another, elt_len bytes apart, so record i starts at i * size. The
  // offset of NAME is the same in each of them and is looked up once.
  JIX_MEMINT size = result->value.s.arr->elt_len;
  JIX_MEMINT name_at = JIX_StructTagInfoByName(sdef, "NAME", MSG_LONGJMP, nullptr);
  JIX_STRING *names = elements(arg);
  for (JIX_MEMINT i = 0; i < var_count(arg); i++) {
    char *rec = data + i * size;
    auto *name_tag = reinterpret_cast<JIX_STRING *>(rec + name_at);
    // The record still carries the name as it was given, though no status is asked for. The other
    // tags keep the values the new structure started with.
    if (names[i].slen > kPathMax) {
      JIX_StrStore(name_tag, string_text(names[i]).c_str());
      continue;
    }
    std::string name = prepared(names[i], a.kw.noexpand, MSG_SUPPRESS);
    JIX_StrStore(name_tag, name.c_str());
    JIX_FILEOP_STAT st{};
    JIX_ERRSTATE es{};
    struct stat link {};
    // lstat looks at the link itself, where the status call below follows it to its target. It has
    // to come first, because the branch for a failed status needs to know whether the name is a
    // link.
    bool is_link = !name.empty() && lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    // A missing file is a normal answer here: the record keeps its NAME, EXISTS is not set, and
    // the loop goes on to the next name.
    if (name.empty() || !JIX_FileOpStat(name.c_str(), &st, 0, 0, MSG_SUPPRESS, &es)) {
      if (is_link) {
        put_tag<UCHAR>(rec, sdef, "SYMLINK", 1);
        put_tag<UCHAR>(rec, sdef, "DANGLING_SYMLINK", 1);
      }
      continue;
    }
    // A second status in the system's own form, for the device, pipe, socket, set-id and sticky
    // tests, which use the system's macros on st_mode. It follows links as well, so for a link
    // these tags describe the target and only SYMLINK speaks of the link.
    struct stat sb {};
    stat(name.c_str(), &sb);
    put_tag<UCHAR>(rec, sdef, "EXISTS", 1);
    put_tag<UCHAR>(rec, sdef, "READ", (st.access & JIX_FILEOP_ACCESS_READ) ? 1 : 0);
    put_tag<UCHAR>(rec, sdef, "WRITE", (st.access & JIX_FILEOP_ACCESS_WRITE) ? 1 : 0);
    put_tag<UCHAR>(rec, sdef, "EXECUTE", (st.access & JIX_FILEOP_ACCESS_EXECUTE) ? 1 : 0);
    put_tag<UCHAR>(rec, sdef, "REGULAR", (st.kind & JIX_FILEOP_KIND_REGULAR) ? 1 : 0);
    put_tag<UCHAR>(rec, sdef, "DIRECTORY", (st.kind & JIX_FILEOP_KIND_DIR) ? 1 : 0);
    put_tag<UCHAR>(rec, sdef, "BLOCK_SPECIAL", S_ISBLK(sb.st_mode) ? 1 : 0);
    put_tag<UCHAR>(rec, sdef, "CHARACTER_SPECIAL", S_ISCHR(sb.st_mode) ? 1 : 0);
    put_tag<UCHAR>(rec, sdef, "NAMED_PIPE", S_ISFIFO(sb.st_mode) ? 1 : 0);
    put_tag<UCHAR>(rec, sdef, "SETUID", (sb.st_mode & S_ISUID) ? 1 : 0);
    put_tag<UCHAR>(rec, sdef, "SETGID", (sb.st_mode & S_ISGID) ? 1 : 0);
    put_tag<UCHAR>(rec, sdef, "SOCKET", S_ISSOCK(sb.st_mode) ? 1 : 0);
    put_tag<UCHAR>(rec, sdef, "STICKY_BIT", (sb.st_mode & S_ISVTX) ? 1 : 0);
    put_tag<UCHAR>(rec, sdef, "SYMLINK", is_link ? 1 : 0);
    put_tag<JIX_LONG>(rec, sdef, "MODE", static_cast<JIX_LONG>(st.mode));
    put_tag<JIX_LONG64>(rec, sdef, "ATIME", st.atime);
    put_tag<JIX_LONG64>(rec, sdef, "CTIME", st.ctime);
    put_tag<JIX_LONG64>(rec, sdef, "MTIME", st.mtime);
    put_tag<JIX_LONG64>(rec, sdef, "SIZE", st.size);
  }
  return result;
}

// FILE_SAME(name1, name2, /NOEXPAND_PATH)
JIX_VPTR fr_file_same(int argc, JIX_VPTR argv[], char *argk) {
  Args<NoexpandKw> a(argc, argv, argk, kNoexpandOnly);
  JIX_VPTR x = a.plain[0], y = a.plain[1];
  need_string(x);
  need_string(y);
  bool xa = x->flags & JIX_VAR_ARRAY, ya = y->flags & JIX_VAR_ARRAY;
  // The result takes the shape of the array when the other argument is scalar, and of the smaller
  // one when both are arrays, with name1 winning a tie. Arrays of 5 and 3 names give 3 answers; a
  // scalar with an array of 4 gives 4. Two scalars give a scalar.
  JIX_VPTR shape = !xa ? y : (ya && var_count(y) < var_count(x)) ? y : x;
  JIX_VPTR result = nullptr;
  UCHAR *out = shaped<UCHAR>(shape, JIX_TYP_BYTE, &result);
  JIX_STRING *xs = elements(x), *ys = elements(y);
  for (JIX_MEMINT i = 0; i < var_count(shape); i++) {
    // A scalar has a single descriptor, so its index stays 0 and the one name is compared with
    // every element of the other argument.
    const JIX_STRING &s1 = xa ? xs[i] : xs[0];
    const JIX_STRING &s2 = ya ? ys[i] : ys[0];
    if (s1.slen == 0 || s2.slen == 0) JIX_Message(JIX_M_FILE_NULLNAME, MSG_LONGJMP);
    std::string n1 = prepared(s1, a.kw.noexpand, MSG_LONGJMP), n2 = prepared(s2, a.kw.noexpand, MSG_LONGJMP);
    out[i] = static_cast<UCHAR>(JIX_FileOpSameName(n1.c_str(), n2.c_str(), 0, nullptr, nullptr, MSG_LONGJMP));
  }
  return result;
}

// FILE_LINES(name, /COMPRESS, /NOEXPAND_PATH)
JIX_VPTR fr_file_lines(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int compress;
    int noexpand;
  };
  static const JIX_KW_ITEM kTable[] = {
      {"COMPRESS", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, compress)},
      {"NOEXPAND_PATH", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, noexpand)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Args<Kw> a(argc, argv, argk, kTable);
  JIX_VPTR arg = a.plain[0];
  need_string(arg);
  JIX_VPTR result = nullptr;
  JIX_LONG64 *out = shaped<JIX_LONG64>(arg, JIX_TYP_LONG64, &result);
  JIX_STRING *names = elements(arg);
  for (JIX_MEMINT i = 0; i < var_count(arg); i++) {
    std::string name = prepared(names[i], a.kw.noexpand, MSG_LONGJMP);
    // The count goes straight into the 64-bit result element. A file that cannot be read raises an
    // I/O error, so no result is returned for the other names either.
    JIX_FileOpCountLines(name.c_str(), a.kw.compress, &out[i], MSG_IO_LONGJMP, nullptr);
  }
  return result;
}

// FILE_MODTIME(name): the status of the name as given; 0 when there is none.
JIX_VPTR fr_file_modtime(int, JIX_VPTR argv[], char *) {
  // There are no keywords to take out, so the argument is read directly from argv, and the name
  // skips prepared() and its length limit.
  JIX_VPTR arg = argv[0];
  need_string(arg);
  JIX_VPTR result = nullptr;
  JIX_LONG64 *out = shaped<JIX_LONG64>(arg, JIX_TYP_LONG64, &result);
  JIX_STRING *names = elements(arg);
  for (JIX_MEMINT i = 0; i < var_count(arg); i++) out[i] = JIX_FileModTime(string_text(names[i]).c_str());
  return result;
}

JIX_VPTR fr_file_readlink(int, JIX_VPTR *, char *) {
  // The routine always ends in this error; the return below only satisfies the function's type.
  JIX_Message(JIX_M_RTN_NOTAVAIL, MSG_LONGJMP);
  return nullptr;
}

// GET_DRIVE_LIST(COUNT=n, /CDROM, /FIXED, /REMOTE, /REMOVABLE): this
// platform has no drive letters, so the list is always empty (the type
// keywords are accepted and have no effect).
JIX_VPTR fr_get_drive_list(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int types;
    JIX_VPTR count;
  };
  static const JIX_KW_ITEM kTable[] = {
      {"CDROM", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | 8, nullptr, JIX_KW_OFFSET(Kw, types)},
      {"COUNT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, count)},
      {"FIXED", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | 2, nullptr, JIX_KW_OFFSET(Kw, types)},
      {"REMOTE", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | 4, nullptr, JIX_KW_OFFSET(Kw, types)},
      {"REMOVABLE", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | 1, nullptr, JIX_KW_OFFSET(Kw, types)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Args<Kw> a(argc, argv, argk, kTable);
  // COUNT is set to 0 to agree with the empty list. The result itself is a scalar empty string, so
  // callers should go by COUNT and not by the number of elements.
  if (a.kw.count) JIX_StoreScalarZero(a.kw.count, JIX_TYP_LONG);
  return JIX_StrToSTRING("");
}

// CD [, dir], CURRENT=old
void fr_cd(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR current;
  };
  static const JIX_KW_ITEM kTable[] = {
      {"CURRENT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, current)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Args<Kw> a(argc, argv, argk, kTable);
  if (a.kw.current) {
    // The old directory needs a real variable to go into. A temporary or read-only one is refused
    // before anything is changed.
    if (a.kw.current->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) JIX_MessageVE_NOEXPR(a.kw.current, MSG_LONGJMP);
    char wd[kPathMax + 1];
    // Read before the change below, so CD, dir, CURRENT=old puts the directory being left into
    // old. Without a dir argument the routine only reports.
    JIX_FileOpGetWorkingDir(wd, MSG_LONGJMP);
    JIX_VarCopy(JIX_StrToSTRING(wd), a.kw.current);
  }
  if (a.n > 0) {
    char buf[kPathMax + 1];
    JIX_FileOpChangeDir(JIX_VarGetString(a.plain[0]), buf, MSG_LONGJMP, nullptr);
  }
}

// FILE_CHMOD, name [, mode], /A_READ ... /O_EXECUTE, /NOEXPAND_PATH
void fr_file_chmod(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    // given[i] records that keyword i was present and value[i] what it was set to. Both are
    // needed: U_WRITE=0 takes the bit away, while leaving U_WRITE out keeps it as it is.
    int given[12];
    int value[12];
    int noexpand;
  };
  // In name order, as keyword tables are: NOEXPAND_PATH stands between the
  // group and the other bits.
  static const char *const kNames[12] = {"A_EXECUTE", "A_READ", "A_WRITE", "G_EXECUTE", "G_READ", "G_WRITE",
                                         "O_EXECUTE", "O_READ", "O_WRITE", "U_EXECUTE", "U_READ", "U_WRITE"};
  // Runs parallel to kNames: entry i is the octal permission mask of keyword i, and given and
  // value use the same index. A change of order has to be made in both arrays.
  static const int kBits[12] = {0111, 0444, 0222, 0010, 0040, 0020, 0001, 0004, 0002, 0100, 0400, 0200};
  // Built once, on the first call, and kept for later ones. The 14 entries are the 12 permission
  // keywords, NOEXPAND_PATH and the null entry that ends the table.
  static const JIX_KW_ITEM *table = [] {
    static JIX_KW_ITEM items[14];
    int k = 0;
    for (int i = 0; i < 12; i++) {
      if (i == 6)
        items[k++] = JIX_KW_ITEM{const_cast<char *>("NOEXPAND_PATH"), JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr,
                                 JIX_KW_OFFSET(Kw, noexpand)};
      items[k++] =
          JIX_KW_ITEM{const_cast<char *>(kNames[i]), JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(Kw, given[i]),
                      JIX_KW_OFFSET(Kw, value[i])};
    }
    items[k] = JIX_KW_ITEM{nullptr, 0, 0, 0, nullptr, nullptr};
    return items;
  }();
  Args<Kw> a(argc, argv, argk, table);
  // Keywords set to nonzero collect their bits in set, those set to 0 in clear; absent ones touch
  // neither.
  int set = 0, clear = 0;
  bool any = false;
  for (int i = 0; i < 12; i++) {
    if (!a.kw.given[i]) continue;
    any = true;
    (a.kw.value[i] ? set : clear) |= kBits[i];
  }
  JIX_VPTR arg = a.plain[0];
  need_string(arg);
  bool with_mode = a.n > 1;
  // With neither a mode nor a permission keyword there is nothing to change, so the files are not
  // looked at.
  if (!with_mode && !any) return;
  int mode = with_mode ? JIX_LongScalar(a.plain[1]) : 0;
  JIX_STRING *names = elements(arg);
  for (JIX_MEMINT i = 0; i < var_count(arg); i++) {
    std::string name = prepared(names[i], a.kw.noexpand, MSG_LONGJMP);
    int bits = mode;
    // Without a mode argument the changes start from each file's own present mode, so files in one
    // array can end up with different modes. With a mode argument no status is read and every file
    // starts from that value.
    if (!with_mode) {
      JIX_FILEOP_STAT st{};
      JIX_FileOpStat(name.c_str(), &st, 0, 0, MSG_LONGJMP, nullptr);
      bits = static_cast<int>(st.mode);
    }
    // Bits are added first and removed last, so a cleared bit wins over a set one. From 0644 with
    // U_EXECUTE=1 and O_READ=0: 0644 | 0100 is 0744, and without 0004 it is 0740. A_READ=1 with
    // O_READ=0 gives read to owner and group only.
    JIX_FileOpChmod(name.c_str(), (bits | set) & ~clear, MSG_LONGJMP, nullptr);
  }
}

void fr_file_move(int argc, JIX_VPTR argv[], char *argk) { copy_move(argc, argv, argk, 1); }

// FILE_DELETE, name, ..., /ALLOW_NONEXISTENT, /NOEXPAND_PATH, /QUIET,
// /RECURSIVE, /RECYCLE, /VERBOSE. A directory is emptied only with
// RECURSIVE, and a symbolic link in it is removed, never followed. RECYCLE
// is accepted; this platform has no recycle bin to move names to, so they
// are deleted.
void fr_file_delete(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int options;
    int noexpand;
    int quiet;
  };
#define RM(name, bit) \
  { name, JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | (bit), nullptr, JIX_KW_OFFSET(Kw, options) }
  static const JIX_KW_ITEM kTable[] = {
      RM("ALLOW_NONEXISTENT", JIX_FILEOP_RM_ALLOW_NONEXISTENT),
      {"NOEXPAND_PATH", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, noexpand)},
      {"QUIET", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, quiet)},
      RM("RECURSIVE", JIX_FILEOP_RM_RECURSIVE),
      RM("RECYCLE", JIX_FILEOP_RM_RECYCLE),
      RM("VERBOSE", JIX_FILEOP_RM_VERBOSE),
      {nullptr, 0, 0, 0, nullptr, nullptr}};
#undef RM
  Args<Kw> a(argc, argv, argk, kTable);
  // QUIET is kept apart from options because it changes how errors are reported and not what is
  // deleted.
  int action = a.kw.quiet ? MSG_SUPPRESS : MSG_LONGJMP;
  for (int k = 0; k < a.n; k++) {
    JIX_VPTR arg = a.plain[k];
    need_string(arg);
    JIX_STRING *names = elements(arg);
    for (JIX_MEMINT i = 0; i < var_count(arg); i++) {
      // An empty name raises an error even with QUIET, as the action here is fixed.
      if (names[i].slen == 0) JIX_Message(JIX_M_FILE_NULLNAME, MSG_LONGJMP);
      std::string name = prepared(names[i], a.kw.noexpand, action);
      JIX_ERRSTATE es{};
      // The outcome is not examined: with QUIET the loop goes on to the next name after a failure,
      // and without it the error ends the routine, leaving earlier names already deleted.
      JIX_FileOpDelete(a.kw.options, name.c_str(), action, a.kw.quiet ? &es : nullptr);
    }
  }
}

// FILE_MKDIR, name, ..., /NOEXPAND_PATH: parents are made as needed.
void fr_file_mkdir(int argc, JIX_VPTR argv[], char *argk) {
  Args<NoexpandKw> a(argc, argv, argk, kNoexpandOnly);
  // Each positional argument may be a scalar or an array of names, and they are made strictly in
  // order. An error stops the routine, and directories made up to then remain.
  for (int k = 0; k < a.n; k++) {
    JIX_VPTR arg = a.plain[k];
    need_string(arg);
    JIX_STRING *names = elements(arg);
    for (JIX_MEMINT i = 0; i < var_count(arg); i++) {
      std::string name = prepared(names[i], a.kw.noexpand, MSG_LONGJMP);
      JIX_FileOpMkdir(name.c_str(), 0777, MSG_LONGJMP, nullptr);
    }
  }
}

}  // namespace jix

using namespace jix;

extern "C" {

// FILE_EXPAND_PATH(name)
JIX_VPTR JIX_FileUserExpandPath(int, JIX_VPTR *argv, char *) {
  JIX_VPTR arg = argv[0];
  need_string(arg);
  JIX_VPTR result = nullptr;
  JIX_STRING *out = shaped<JIX_STRING>(arg, JIX_TYP_STRING, &result);
  JIX_STRING *names = elements(arg);
  for (JIX_MEMINT i = 0; i < var_count(arg); i++) {
    // The noexpand argument is fixed at false, since expansion is the whole purpose here. A name
    // that is too long raises an error and is not returned shortened.
    std::string name = prepared(names[i], false, MSG_LONGJMP);
    JIX_StrStore(&out[i], name.c_str());
  }
  return result;
}

// FILE_COPY, source, destination, with the keywords of the routine. FORCE,
// NOMMAP, COPY_SYMLINK and COPY_NAMED_PIPE are accepted and have no effect:
// a link or pipe is copied as the file it names.
void JIX_FileCopy(int argc, JIX_VPTR *argv, char *argk) { copy_move(argc, argv, argk, 0); }

}  // extern "C"
