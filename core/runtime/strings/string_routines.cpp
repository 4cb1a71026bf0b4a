// String functions over scalars and arrays of strings.
#include "runtime/strings/string_routines.hpp"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <span>
#include <cstring>
#include <strings.h>
#include <vector>

#include "runtime/memory/memory.hpp"
#include "runtime/values/convert.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/strings/regex_cache.hpp"
#include "runtime/strings/string_text.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Temporaries made while preparing arguments, deleted when the routine ends
// (also when a message unwinds it) unless one became the result.
class Converted {
 public:
  Converted() = default;
  // The destructor also runs when a message unwinds the routine, so whatever is still on the list
  // at that moment is deleted and the rest belongs to someone else.
  ~Converted() {
    for (JIX_VPTR v : owned_) JIX_Deltmp(v);
  }
  // Copying is ruled out because two lists holding the same temporary would both delete it.
  Converted(const Converted &) = delete;
  Converted &operator=(const Converted &) = delete;
  // Pass in from the variable that v was made from. When a conversion hands back the argument
  // itself, v equals from and stays the caller's. Pass nullptr for a temporary made here. Null and
  // non-temporary variables are ignored, so callers need not test first.
  void keep(JIX_VPTR v, JIX_VPTR from) {
    if (v && v != from && (v->flags & JIX_VAR_TEMP)) owned_.push_back(v);
  }
  // Releasing a variable that was never kept does nothing, so callers can release a result without
  // knowing whether it was converted or came in as an argument.
  void release(JIX_VPTR v) { owned_.erase(std::remove(owned_.begin(), owned_.end(), v), owned_.end()); }

 private:
  std::vector<JIX_VPTR> owned_;
};

// Reads a routine's keywords into kw and its positional arguments into
// plain; returns their count. Every keyword of these routines is a LONG
// flag, which keeps nothing once it is read, so anything kept is released
// at once.
template <class R>
int read_keywords(int argc, JIX_VPTR argv[], char *argk, const JIX_KW_ITEM *table, JIX_VPTR *plain, int mask,
                  R &kw) {
  // The count returned covers positional arguments only. Callers assign it back to argc, so that
  // later tests such as argc > 2 are not misled by keywords.
  int n = JIX_KWProcessByOffset(argc, argv, argk, table, plain, mask, &kw);
  if (kw._jix_kw_free) JIX_KWFree();
  return n;
}

// A string argument: simple, converted to STRING when it is not one.
JIX_VPTR string_arg(JIX_VPTR v, Converted &c) {
  JIX_VarEnsureSimple(v);
  // A STRING argument comes back as itself and not as a copy, so a caller must check for
  // JIX_VAR_TEMP before it writes into the result.
  if (v->type == JIX_TYP_STRING) return v;
  JIX_VPTR t = JIX_CvtString(1, &v, nullptr);
  c.keep(t, v);
  return t;
}

// A scalar string argument: one string, converted when needed.
JIX_STRING *scalar_string_arg(JIX_VPTR v, Converted &c) {
  JIX_VPTR tmp = nullptr;
  JIX_STRING *s = JIX_VarGet1EltStringDesc(v, &tmp, 1);
  // The descriptor returned may lie in tmp, so it is usable only while c lives. Callers that copy
  // the descriptor still share its text and are bound by the same rule.
  c.keep(tmp, v);
  return s;
}

// A character position argument: a LONG scalar, negative values taken as 0,
// 0 when absent.
JIX_LONG position_arg(int argc, JIX_VPTR argv[], int index) {
  return argc > index ? std::max<JIX_LONG>(JIX_LongScalar(argv[index]), 0) : 0;
}

// A borrowed view of the descriptors in a variable. It owns nothing and must not outlive that
// variable.
struct Strings {
  JIX_STRING *s;
  JIX_MEMINT n;
};

// A scalar comes out as one element, so the loops of the routines treat scalars and arrays alike.
Strings strings_of(JIX_VPTR v) {
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(v, &n, &data, 1);
  return {reinterpret_cast<JIX_STRING *>(data), n};
}

// Only the space and the tab count as blank. Line ends and other control characters are kept by
// STRTRIM and STRCOMPRESS.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Gives a string that does not own its text a copy of its own.
void make_owned(JIX_STRING &s) {
  // A zero stype marks text that the descriptor only borrows. Code that edits characters in place
  // must call this first, or the change would show up in whatever else uses that text. Empty
  // strings have nothing to copy.
  if (s.slen && !s.stype) {
    s.stype = 1;
    JIX_StrDupErrstate(&s, 1, "to duplicate string", MSG_LONGJMP, nullptr);
  }
}

// A result of n_dim dimensions, STRING elements all empty, LONG or BYTE
// elements zero.
template <class T> T *make_result(JIX_VPTR result, int type, int n_dim, JIX_MEMINT *dim) {
  // T must be the C type that belongs to type, since its size is what the array is allocated with.
  // Zeroed STRING descriptors are valid empty strings, so callers may skip elements, and the
  // result can be deleted while it is half filled.
  result->type = static_cast<UCHAR>(type);
  JIX_ARRAY *arr = JIX_MakeArray(n_dim, dim, result, sizeof(T));
  std::memset(arr->data, 0, static_cast<size_t>(arr->arr_len));
  return reinterpret_cast<T *>(arr->data);
}

// A result of the template's shape.
template <class T> T *result_like(JIX_VPTR templ, int type, JIX_VPTR *out) {
  return reinterpret_cast<T *>(JIX_VarMakeTempFromTemplate(templ, type, nullptr, out, 1));
}

// The result dimensions [n, the argument's dimensions ...].
int leading_dims(JIX_VPTR v, JIX_MEMINT n, JIX_MEMINT *dim) {
  int n_dim = 0;
  // The new dimension comes first and so varies fastest: n = 2 with an argument of [3, 4] gives
  // [2, 3, 4], and with a scalar gives [2]. Element j of source element i is then at i * n + j.
  dim[n_dim++] = n;
  if (v->flags & JIX_VAR_ARRAY) {
    const JIX_ARRAY *a = v->value.arr;
    // One more dimension must still fit the limit, so an argument that already has the maximum
    // number is refused before anything is written past the first entry.
    if (a->n_dim >= JIX_MAX_ARRAY_DIM) JIX_Message(JIX_M_RESTOOMANYDIMS, MSG_LONGJMP);
    for (int i = 0; i < a->n_dim; i++) dim[n_dim++] = a->dim[i];
  }
  return n_dim;
}

// LONG values of an argument: a scalar is one value, an array all of them.
std::vector<JIX_LONG> long_values(JIX_VPTR v, Converted &c) {
  // The braces build a vector holding this one value, not a vector of that length.
  if (!(v->flags & JIX_VAR_ARRAY)) return {JIX_LongScalar(v)};
  JIX_VPTR lv = v->type == JIX_TYP_LONG ? v : JIX_VarTypeConvert(v, JIX_TYP_LONG);
  c.keep(lv, v);
  const JIX_ARRAY *a = lv->value.arr;
  const auto *p = reinterpret_cast<const JIX_LONG *>(a->data);
  // The values are copied out, so the vector does not depend on the converted temporary.
  return std::vector<JIX_LONG>(p, p + a->n_elts);
}

// ---- Per-element workers ----

int change_case(JIX_STRING *s, int direction, int) {
  // A worker for JIX_StrApplyPerElement: it edits the text in place and returns the new length,
  // which the caller stores. Changing case leaves the length as it was.
  if (direction == 0) {
    JIX_StrUpCase(s->s, s->s);
  } else if (direction == 1) {
    JIX_StrDownCase(s->s, s->s);
  } else {
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Bad direction argument to string_change_case()");
  }
  return s->slen;
}

// These values are also what the user passes as the second argument of STRTRIM, so they cannot be
// renumbered.
constexpr int kTrimTrailing = 0;
constexpr int kTrimLeading = 1;
constexpr int kTrimBoth = 2;

// Returns the new length without storing it in s. For "  ab " with kTrimBoth, the leading step
// moves three characters down and leaves length 3, then the trailing step cuts it to 2.
int trim_string(JIX_STRING *s, int mode, int) {
  int len = s->slen;
  char *t = s->s;
  if (mode == kTrimLeading || mode == kTrimBoth) {
    int i = 0;
    while (i < len && is_blank(t[i])) i++;
    // A text of blanks only is left unedited; the returned 0 makes the caller delete the string.
    if (i == len) return 0;
    if (i) {
      // Source and destination overlap, which memcpy does not allow.
      std::memmove(t, t + i, static_cast<size_t>(len - i));
      len -= i;
      t[len] = '\0';
    }
  }
  // Works on the length already reduced by the leading step, so the two steps must stay in this
  // order.
  if (mode == kTrimTrailing || mode == kTrimBoth) {
    while (len > 0 && is_blank(t[len - 1])) len--;
    t[len] = '\0';
  }
  return len;
}

// Compacts in place. Each pass reads at least one character and writes at most one, so out never
// overtakes i. "a", space, tab, "b" becomes "a b" with remove_all 0 (returns 3) and "ab" with 1
// (returns 2).
int compress_string(JIX_STRING *s, int remove_all, int) {
  // Only 0 and 1 are accepted, which is why the REMOVE_ALL table entry stores exactly 1 instead of
  // whatever value the user gave.
  if (remove_all != 0 && remove_all != 1)
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Unknown option detected in compress_string");
  char *t = s->s;
  int out = 0;
  for (int i = 0; i < s->slen;) {
    if (is_blank(t[i])) {
      while (i < s->slen && is_blank(t[i])) i++;
      if (!remove_all) t[out++] = ' ';
    } else {
      t[out++] = t[i++];
    }
  }
  // out is at most slen, so the terminator never lands beyond the old one.
  t[out] = '\0';
  return out;
}

// ---- Keywords ----

// The record of a routine whose only keyword is one flag.
struct FlagKeyword {
  // This macro supplies the _jix_kw_free member that read_keywords tests, so any record passed to
  // that template needs it.
  JIX_KW_RESULT_FIRST_FIELD;
  int on;
};
// Expands to a whole table of two rows: the keyword, whose value goes to FlagKeyword::on, and the
// null row that ends the table.
#define FLAG_ENTRY(name, flags) \
  { \
    {name, JIX_TYP_LONG, 1, JIX_KW_ZERO | (flags), nullptr, JIX_KW_OFFSET(FlagKeyword, on)}, { \
      nullptr, 0, 0, 0, nullptr, nullptr \
    } \
  }
// REMOVE_ALL is stored as exactly 1 when set.
const JIX_KW_ITEM kCompressKeywords[] = FLAG_ENTRY("REMOVE_ALL", JIX_KW_VALUE | 1);
// Shared by STRCMP and STRMATCH.
const JIX_KW_ITEM kFoldKeywords[] = FLAG_ENTRY("FOLD_CASE", 0);
const JIX_KW_ITEM kJoinKeywords[] = FLAG_ENTRY("SINGLE", 0);
#undef FLAG_ENTRY

// Shared by STRMID and STRPOS. STRMID never reads reverse_search, which stays 0 there because the
// record is zero-initialized.
struct OffsetKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int reverse_offset;
  int reverse_search;
};
// STRMID reads the first entry only (mask 1), STRPOS both (mask 2).
const JIX_KW_ITEM kOffsetKeywords[] = {
    {"REVERSE_OFFSET", JIX_TYP_LONG, 3, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(OffsetKeywords, reverse_offset)},
    {"REVERSE_SEARCH", JIX_TYP_LONG, 2, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(OffsetKeywords, reverse_search)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// ---- STRPOS ----

JIX_LONG find_forward(const JIX_STRING &s, const JIX_STRING &key, JIX_LONG position, bool reverse_offset) {
  const JIX_LONG len = s.slen;
  // An empty text contains nothing, not even an empty key.
  if (!len) return -1;
  // A reversed position counts back from the last character: in a text of 5 characters, position 0
  // starts at index 4 and position 1 at index 3.
  JIX_LONG start = reverse_offset ? len - position - 1 : position;
  // An empty key is found where the search starts, but no later than the last character: "abc"
  // with position 7 gives 2.
  if (!key.slen) return std::min(start, len - 1);
  // A start before the text searches from its beginning.
  start = std::max<JIX_LONG>(start, 0);
  // A position beyond the text is rejected before key.slen is added to it in the loop.
  if (start > len) return -1;
  for (JIX_LONG i = start; i + key.slen <= len; i++) {
    // The first character is compared before memcmp is called, to pass over most positions
    // cheaply. The key has at least one character here because the empty key returned above.
    if (s.s[i] == key.s[0] && std::memcmp(s.s + i, key.s, static_cast<size_t>(key.slen)) == 0) return i;
  }
  return -1;
}

// Finds the match that begins nearest to start, at or before it. For "ababa" and the key "ab"
// searched from the end, start is 4; indexes 4 and 3 fail and 2 is returned.
JIX_LONG find_backward(const JIX_STRING &s, const JIX_STRING &key, JIX_LONG position, bool from_end) {
  const JIX_LONG len = s.slen;
  if (!len) return -1;
  JIX_LONG start = from_end ? len - position - 1 : position;
  if (!key.slen) return start >= len ? len - 1 : std::max<JIX_LONG>(start, 0);
  // A start before the text leaves nothing to search backwards, whereas find_forward would begin
  // at index 0.
  if (start < 0) return -1;
  for (JIX_LONG i = std::min(start, len - 1); i >= 0; i--) {
    // Only the beginning of a match is limited by start. The match may run past start as long as
    // it ends inside the text.
    if (i + key.slen <= len && std::memcmp(s.s + i, key.s, static_cast<size_t>(key.slen)) == 0) return i;
  }
  return -1;
}

// ---- STRJOIN ----

void join_run(JIX_STRING &out, const JIX_STRING *e, JIX_MEMINT m, const JIX_STRING &delim) {
  JIX_MEMINT total = m ? e[0].slen : 0;
  for (JIX_MEMINT k = 1; k < m; k++) {
    total += delim.slen + e[k].slen;
    // A string length is a 32-bit signed int. The running total is checked at each element, before
    // the cast below could cut it short.
    if (total > 2147483647) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "the joined string");
  }
  if (!total) return;
  JIX_StrEnsureLength(&out, static_cast<int>(total));
  char *p = out.s;
  auto put = [&p](const JIX_STRING &t) {
    // An empty string may have a null text pointer, which memcpy must not be given even for zero
    // bytes.
    if (t.slen) std::memcpy(p, t.s, static_cast<size_t>(t.slen));
    p += t.slen;
  };
  put(e[0]);
  // Empty elements still get their delimiter: "a", "" and "b" joined with "," give "a,,b", a total
  // of 4.
  for (JIX_MEMINT k = 1; k < m; k++) {
    put(delim);
    put(e[k]);
  }
  *p = '\0';
}

}  // namespace

// Conversion, copying and empty elements are all handled by JIX_StrApplyPerElement, so change_case
// sees only non-empty text that it may overwrite.
JIX_VPTR fn_strupcase(int, JIX_VPTR argv[], char *) { return JIX_StrApplyPerElement(argv[0], change_case, 0, 0); }

JIX_VPTR fn_strlowcase(int, JIX_VPTR argv[], char *) { return JIX_StrApplyPerElement(argv[0], change_case, 1, 0); }

JIX_VPTR fn_strtrim(int argc, JIX_VPTR argv[], char *) {
  JIX_LONG flag = argc > 1 ? JIX_LongScalar(argv[1]) : kTrimTrailing;
  // The default lies inside the range, so this message can come up only when argv[1] was given and
  // can be named.
  if (flag < kTrimTrailing || flag > kTrimBoth) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, JIX_VarName(argv[1]));
  return JIX_StrApplyPerElement(argv[0], trim_string, static_cast<int>(flag), 0);
}

JIX_VPTR fn_strcompress(int argc, JIX_VPTR argv[], char *argk) {
  FlagKeyword kw{};
  JIX_VPTR plain[1] = {nullptr};
  read_keywords(argc, argv, argk, kCompressKeywords, plain, 1, kw);
  return JIX_StrApplyPerElement(plain[0], compress_string, kw.on, 0);
}

JIX_VPTR fn_strlen(int, JIX_VPTR argv[], char *) {
  Converted c;
  JIX_VPTR v = string_arg(argv[0], c);
  Strings in = strings_of(v);
  JIX_VPTR result = nullptr;
  // Nothing after this line can raise a message, so the result does not need to be kept in c.
  JIX_LONG *out = result_like<JIX_LONG>(v, JIX_TYP_LONG, &result);
  for (JIX_MEMINT i = 0; i < in.n; i++) out[i] = in.s[i].slen;
  return result;
}

JIX_VPTR fn_strmid(int argc, JIX_VPTR argv[], char *argk) {
  OffsetKeywords kw{};
  JIX_VPTR plain[3] = {nullptr, nullptr, nullptr};
  argc = read_keywords(argc, argv, argk, kOffsetKeywords, plain, 1, kw);
  Converted c;
  std::vector<JIX_LONG> first = long_values(plain[1], c);
  // n is the number of substrings taken from each element of the text. With scalar positions and
  // lengths it is 1.
  JIX_MEMINT n = (plain[1]->flags & JIX_VAR_ARRAY) ? static_cast<JIX_MEMINT>(first.size()) : 1;
  const bool has_length = argc > 2;
  std::vector<JIX_LONG> length;
  if (has_length) {
    length = long_values(plain[2], c);
    if (plain[2]->flags & JIX_VAR_ARRAY) {
      auto ln = static_cast<JIX_MEMINT>(length.size());
      // An array of lengths sets the count when the positions give fewer than two. Otherwise both
      // arrays must agree: three positions accept a scalar length or three lengths, not two.
      if (n < 2) {
        n = ln;
      } else if (ln != n) {
        JIX_Message(JIX_M_STRMID_BADSTRIDE, MSG_LONGJMP);
      }
    }
  }
  JIX_VPTR v = string_arg(plain[0], c);
  Strings in = strings_of(v);
  JIX_VPTR result = nullptr;
  JIX_STRING *out;
  // A single substring per element keeps the shape of the text argument. Several add a leading
  // dimension of n.
  if (n == 1) {
    out = result_like<JIX_STRING>(v, JIX_TYP_STRING, &result);
  } else {
    JIX_MEMINT dim[JIX_MAX_ARRAY_DIM + 1];
    // This can raise a message, so it comes before the result temporary exists.
    int n_dim = leading_dims(v, n, dim);
    result = JIX_Gettmp();
    c.keep(result, nullptr);
    out = make_result<JIX_STRING>(result, JIX_TYP_STRING, n_dim, dim);
    c.release(result);
  }
  for (JIX_MEMINT i = 0; i < in.n; i++) {
    const JIX_STRING &s = in.s[i];
    for (JIX_MEMINT j = 0; j < n; j++) {
      // The modulo reuses a lone position for every j; when there are n of them it changes
      // nothing. The lengths below work the same way.
      JIX_LONG f = first[static_cast<size_t>(j) % first.size()];
      // The reversed position depends on each element's own length. For "hello" and position 1 it
      // becomes 5 - 1 - 1 = 3, which selects "lo".
      if (kw.reverse_offset) f = s.slen - f - 1;
      f = std::max<JIX_LONG>(f, 0);
      // Skipping leaves the result element as the empty string. A position equal to the length
      // passes here and is dropped below, because avail is then 0.
      if (!s.slen || f > s.slen) continue;
      JIX_LONG avail = s.slen - f;
      JIX_LONG count = avail;
      // A negative length counts as 0, and one that runs past the end is cut to what remains.
      if (has_length) count = std::min(std::max<JIX_LONG>(length[static_cast<size_t>(j) % length.size()], 0), avail);
      if (count <= 0) continue;
      JIX_STRING &o = out[i * n + j];
      JIX_StrEnsureLength(&o, count);
      // The size counts the terminator, hence the added 1: strbcopy copies at most size - 1
      // characters.
      JIX_StrBase_strbcopy(o.s, s.s + f, static_cast<size_t>(count) + 1);
    }
  }
  result->flags |= JIX_VAR_DYNAMIC;
  return result;
}

JIX_VPTR fn_strpos(int argc, JIX_VPTR argv[], char *argk) {
  OffsetKeywords kw{};
  JIX_VPTR plain[3] = {nullptr, nullptr, nullptr};
  argc = read_keywords(argc, argv, argk, kOffsetKeywords, plain, 2, kw);
  Converted c;
  JIX_VPTR v = string_arg(plain[0], c);
  // Only the descriptor is copied. The key's text still belongs to the argument or to a temporary
  // held by c.
  JIX_STRING key = *scalar_string_arg(plain[1], c);
  const bool has_position = argc > 2;
  JIX_LONG position = position_arg(argc, plain, 2);
  Strings in = strings_of(v);
  JIX_VPTR result = nullptr;
  JIX_LONG *out = result_like<JIX_LONG>(v, JIX_TYP_LONG, &result);
  for (JIX_MEMINT i = 0; i < in.n; i++) {
    // Without a position, a reverse search begins at the last character: position_arg gives 0, and
    // from_end makes that 0 count from the end.
    out[i] = kw.reverse_search ? find_backward(in.s[i], key, position, kw.reverse_offset || !has_position)
                               : find_forward(in.s[i], key, position, kw.reverse_offset != 0);
  }
  return result;
}

JIX_VPTR fn_strcmp(int argc, JIX_VPTR argv[], char *argk) {
  FlagKeyword kw{};
  JIX_VPTR plain[3] = {nullptr, nullptr, nullptr};
  argc = read_keywords(argc, argv, argk, kFoldKeywords, plain, 1, kw);
  Converted c;
  JIX_VPTR a = string_arg(plain[0], c);
  JIX_VPTR b = string_arg(plain[1], c);
  // The count is read at its full width: a count beyond 16 bits compares
  // that many characters rather than a wrapped, possibly negative, number.
  const bool has_count = argc > 2;
  const JIX_LONG64 count = has_count ? JIX_Long64Scalar(plain[2]) : 0;
  // The shape of the array with the fewest elements; with none, a's.
  JIX_VPTR shape = a;
  // Only arrays compete for the shape, so a scalar never shrinks the result. Arrays of 3 and 5
  // elements give 3 results. The strict comparison lets the first argument win a tie.
  JIX_MEMINT best = -1;
  for (JIX_VPTR v : {a, b}) {
    if (!(v->flags & JIX_VAR_ARRAY)) continue;
    if (best < 0 || v->value.arr->n_elts < best) {
      best = v->value.arr->n_elts;
      shape = v;
    }
  }
  Strings sa = strings_of(a);
  Strings sb = strings_of(b);
  JIX_VPTR result = nullptr;
  UCHAR *out = result_like<UCHAR>(shape, JIX_TYP_BYTE, &result);
  const JIX_MEMINT n = strings_of(shape).n;
  for (JIX_MEMINT i = 0; i < n; i++) {
    // A single element is compared with each element of the other side. In all other cases i stays
    // in range, because n is the smallest element count among the arrays.
    const JIX_STRING &x = sa.s[sa.n == 1 ? 0 : i];
    const JIX_STRING &y = sb.s[sb.n == 1 ? 0 : i];
    // An empty string may have no text pointer, while the comparison functions need a terminated
    // text.
    const char *tx = x.slen ? x.s : "";
    const char *ty = y.slen ? y.s : "";
    bool equal;
    if (!has_count) {
      // The exact comparison uses the stored lengths and so sees past an embedded NUL. The
      // case-insensitive one stops at the first NUL.
      equal = kw.on ? strcasecmp(tx, ty) == 0 : (x.slen == y.slen && std::memcmp(tx, ty, x.slen) == 0);
    } else if (count < 1) {
      // Comparing no characters finds no difference, so a count of 0 or less makes any two texts
      // equal.
      equal = true;
    } else {
      auto k = static_cast<size_t>(count);
      // The terminator takes part when a text is shorter than the count: "ab" and "abc" are equal
      // for a count of 2 and differ for 3.
      equal = kw.on ? strncasecmp(tx, ty, k) == 0 : std::strncmp(tx, ty, k) == 0;
    }
    out[i] = equal ? 1 : 0;
  }
  return result;
}

JIX_VPTR fn_strjoin(int argc, JIX_VPTR argv[], char *argk) {
  FlagKeyword kw{};
  JIX_VPTR plain[2] = {nullptr, nullptr};
  argc = read_keywords(argc, argv, argk, kJoinKeywords, plain, 1, kw);
  Converted c;
  JIX_STRING delim{};
  if (argc > 1) delim = *scalar_string_arg(plain[1], c);
  JIX_VPTR v = string_arg(plain[0], c);
  if (!(v->flags & JIX_VAR_ARRAY)) {
    // A temporary is returned as it is. It must leave c first, or the destructor would delete the
    // value being returned.
    if (v->flags & JIX_VAR_TEMP) {
      c.release(v);
      return v;
    }
    // A named scalar is returned as a copy of itself.
    JIX_VPTR t = JIX_Gettmp();
    JIX_VarCopy(v, t);
    return t;
  }
  const JIX_ARRAY *arr = v->value.arr;
  Strings in = strings_of(v);
  JIX_VPTR result = JIX_Gettmp();
  // join_run raises a message when the text gets too long, so the result stays in c until all runs
  // are joined.
  c.keep(result, nullptr);
  result->type = JIX_TYP_STRING;
  if (kw.on || arr->n_dim == 1) {
    // The descriptor has to be a valid empty string before join_run, which may leave it untouched
    // or raise a message.
    result->value.str = JIX_STRING{};
    join_run(result->value.str, in.s, in.n, delim);
  } else {
    JIX_MEMINT dim[JIX_MAX_ARRAY_DIM];
    // The first dimension is the one joined away: an array of [3, 2] gives two strings, each made
    // of three neighbouring elements.
    for (int i = 1; i < arr->n_dim; i++) dim[i - 1] = arr->dim[i];
    JIX_STRING *out = make_result<JIX_STRING>(result, JIX_TYP_STRING, arr->n_dim - 1, dim);
    const JIX_MEMINT m = arr->dim[0];
    for (JIX_MEMINT r = 0; r < in.n / m; r++) join_run(out[r], in.s + r * m, m, delim);
  }
  c.release(result);
  result->flags |= JIX_VAR_DYNAMIC;
  return result;
}

void pro_strput(int argc, JIX_VPTR argv[], char *) {
  Converted c;
  JIX_VPTR dst = argv[0];
  // Temporaries and constants are not named variables; writing into a
  // constant would change the program's own text.
  if (dst->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) JIX_Message(JIX_M_STRPUT_BADDST, MSG_LONGJMP);
  if (dst->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(dst, MSG_LONGJMP);
  JIX_STRING src = *scalar_string_arg(argv[1], c);
  JIX_LONG position = position_arg(argc, argv, 2);
  // Set before the loop, so that the flag already holds if make_owned raises a message after some
  // elements have received their own text.
  dst->flags |= JIX_VAR_DYNAMIC;
  Strings d = strings_of(dst);
  if (!src.slen) return;
  for (JIX_MEMINT i = 0; i < d.n; i++) {
    JIX_STRING &s = d.s[i];
    // Elements that are empty or end before the position are left alone.
    if (!s.slen || s.slen < position) continue;
    make_owned(s);
    // The target never grows; whatever does not fit is dropped. Putting "abcd" at position 3 of
    // "hello" writes k = min(4, 2) = 2 characters and gives "helab".
    const JIX_LONG k = std::min<JIX_LONG>(src.slen, s.slen - position);
    if (k > 0) std::memcpy(s.s + position, src.s, static_cast<size_t>(k));
  }
}

}  // namespace jix

// Runs worker over each non-empty element and returns the edited variable. A temporary is edited
// and returned itself, while a named variable is copied first and keeps its value. A worker may
// overwrite the text it is given but must not lengthen it, and returns the new length.
extern "C" JIX_EXPORT JIX_VPTR JIX_StrApplyPerElement(JIX_VPTR value, JIX_STR_WORKER worker, int a, int b) {
  using namespace jix;
  Converted c;
  JIX_VPTR v = string_arg(value, c);
  if (!(v->flags & JIX_VAR_TEMP)) {
    JIX_VPTR t = JIX_Gettmp();
    // The worker may raise a message, so the copy is held by c until the loop is done.
    c.keep(t, nullptr);
    JIX_VarCopy(v, t);
    v = t;
  }
  Strings in = strings_of(v);
  for (JIX_MEMINT i = 0; i < in.n; i++) {
    JIX_STRING &s = in.s[i];
    if (!s.slen) continue;
    make_owned(s);
    if (!s.slen) continue;
    int len = worker(&s, a, b);
    if (len == 0) {
      // An element reduced to nothing gives up its text, instead of staying an allocation with
      // length 0.
      JIX_StrDelete(&s, 1);
    } else {
      s.slen = len;
    }
  }
  c.release(v);
  v->flags |= JIX_VAR_DYNAMIC;
  return v;
}

// ---- Wildcards and regular expressions ----

namespace jix {
namespace {

// count characters of s from start (at least 0, at most what remains) into
// the empty string o.
void store_substring(JIX_STRING &o, const JIX_STRING &s, JIX_LONG start, JIX_LONG count) {
  // The record of a failed match arrives as start -1 and count -1. The start becomes 0 and the
  // count becomes 0, so o stays empty.
  start = std::max<JIX_LONG>(start, 0);
  if (!s.slen || start > s.slen) return;
  count = std::min<JIX_LONG>(std::max<JIX_LONG>(count, 0), s.slen - start);
  if (count <= 0) return;
  JIX_StrEnsureLength(&o, count);
  JIX_StrBase_strbcopy(o.s, s.s + start, static_cast<size_t>(count) + 1);
}

// A LONG vector (or STRING vector) temporary of n elements.
template <class T> T *make_vector(int type, JIX_MEMINT n, JIX_VPTR *out, Converted &c) {
  *out = JIX_Gettmp();
  // Kept only while the array is allocated. The caller receives the vector unprotected and must
  // keep it again if it does anything that can raise a message.
  c.keep(*out, nullptr);
  T *data = make_result<T>(*out, type, 1, &n);
  c.release(*out);
  return data;
}

// length is the user's variable that receives the match lengths, null when the keyword is absent.
// The other fields are flags.
struct RegexKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int boolean;
  int extract;
  int fold_case;
  JIX_VPTR length;
  int subexpr;
};
const JIX_KW_ITEM kRegexKeywords[] = {
    {"BOOLEAN", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(RegexKeywords, boolean)},
    {"EXTRACT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(RegexKeywords, extract)},
    {"FOLD_CASE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(RegexKeywords, fold_case)},
    {"LENGTH", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(RegexKeywords, length)},
    {"SUBEXPR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(RegexKeywords, subexpr)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// Runs the expression on one element: false when it did not match (every
// record then (-1, -1)).
bool regex_run(const Regex &re, const JIX_STRING &s, const char *expression, std::span<RegMatch> m) {
  // BOOLEAN passes an empty span, so no match positions are requested then.
  int rc = re.exec(string_cstr(s), static_cast<size_t>(s.slen), m.size(), m.data());
  if (rc == kRegOk) return true;
  if (rc != kRegNoMatch) regex_raise(expression, rc);
  // The same records are reused from element to element. Without this reset a miss would report
  // the positions of an earlier match.
  for (RegMatch &r : m) r = {-1, -1};
  return false;
}

// {start, length} of a record; (-1, -1) stays as it is.
JIX_LONG record_length(const RegMatch &r) { return (r.start < 0 || r.end < 0) ? -1 : r.end - r.start; }

// count and length are variables to be written. escape holds text that belongs to the keyword
// processing and is valid only until that is freed.
struct TokenKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR count;
  JIX_STRING escape;
  int extract;
  int fold_case;
  JIX_VPTR length;
  int preserve_null;
  int regex;
};
const JIX_KW_ITEM kTokenKeywords[] = {
    {"COUNT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TokenKeywords, count)},
    {"ESCAPE", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TokenKeywords, escape)},
    {"EXTRACT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TokenKeywords, extract)},
    {"FOLD_CASE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TokenKeywords, fold_case)},
    {"LENGTH", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TokenKeywords, length)},
    {"PRESERVE_NULL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TokenKeywords, preserve_null)},
    {"REGEX", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TokenKeywords, regex)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// A stretch of the source text, with the delimiter left out. It holds positions only, so the text
// must stay unchanged until the tokens are extracted.
struct Token {
  JIX_LONG offset;
  JIX_LONG length;
};

bool in_set(const JIX_STRING &set, char c) {
  return std::memchr(set.s, c, static_cast<size_t>(set.slen)) != nullptr;
}

// The characters of a set as a table: one look-up a character; a set of up
// to four characters is also searched for sixteen characters at a time.
struct CharSet {
  bool in[256] = {};
  char few[4] = {};
  int n_few = 0;  // 0: more than four
  explicit CharSet(const JIX_STRING &set) {
    for (JIX_LONG i = 0; i < set.slen; i++) {
      // The unsigned cast matters: where char is signed, characters above 127 would give a
      // negative index.
      const auto c = static_cast<UCHAR>(set.s[i]);
      // Repeated characters count once, so "aabbc" fills three places. A fifth distinct character
      // turns n_few to -1, which stops the counting until it is reset to 0 below.
      if (!in[c] && n_few >= 0) {
        if (n_few < 4)
          few[n_few++] = static_cast<char>(c);
        else
          n_few = -1;
      }
      in[c] = true;
    }
    if (n_few < 0) n_few = 0;
  }
  bool has(char c) const { return in[static_cast<UCHAR>(c)]; }
  // The first position from k on (below n) of a character of the set, or n.
  JIX_LONG find(const char *t, JIX_LONG k, JIX_LONG n) const {
#if defined(__SSE2__)
    if (n_few > 0) {
      __m128i c[4];
      // Unused places repeat the first character. Their zero filling would otherwise report each
      // NUL in the text as a member of the set.
      for (int j = 0; j < 4; j++) c[j] = _mm_set1_epi8(few[j < n_few ? j : 0]);
      // Only whole blocks of sixteen that end at or before n are loaded, so nothing beyond the
      // text is read.
      for (; k + 16 <= n; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + k));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, c[0]), _mm_cmpeq_epi8(v, c[1])),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, c[2]), _mm_cmpeq_epi8(v, c[3])));
        // Bit j of the mask stands for byte j of the block, so the lowest set bit is the first
        // hit: a mask of 0x28 gives k + 3.
        if (const int mask = _mm_movemask_epi8(hit)) return k + __builtin_ctz(static_cast<unsigned>(mask));
      }
    }
#endif
    while (k < n && !has(t[k])) k++;
    // The loop above handles the last characters after the blocks, or the whole text when the set
    // has no short form. k equals n when nothing was found.
    return k;
  }
};

// Tokens between the characters of the set; an escape character makes the
// set character after it part of the token. Every step moves forward and
// stays within the text.
std::vector<Token> tokens_by_set(const JIX_STRING &s, const JIX_STRING &pattern, const JIX_STRING &escape_chars,
                                 bool preserve_null) {
  const CharSet set(pattern), escape(escape_chars);
  std::vector<Token> out;
  const JIX_LONG n = s.slen;
  // A first guess of one token per eight characters; the vector still grows when there are more.
  out.reserve(static_cast<size_t>(n / 8 + 16));
  const char *t = s.s;
  auto span_to_set = [&](JIX_LONG from) { return set.find(t, from, n) - from; };
  JIX_LONG p = 0;
  while (p < n) {
    JIX_LONG len = span_to_set(p);
    if (escape_chars.slen) {
      while (len > 0 && p + len < n) {
        // Counts the escape characters directly before the delimiter, not going back past the
        // token's start. An even number pair off and escape each other, so the delimiter counts.
        // An odd number leaves one that escapes it: a\,b is one token, while a\\,b splits at the
        // comma.
        JIX_LONG escapes = 0;
        for (JIX_LONG k = p + len - 1; k >= p && escape.has(t[k]); k--) escapes++;
        if (escapes % 2 == 0) break;
        JIX_LONG more = span_to_set(p + len + 1);
        len += 1 + more;
        // The next character is a delimiter too, or the text has ended. It follows a set
        // character, and fn_strtok refuses escape characters that are in the set, so it cannot be
        // escaped.
        if (more == 0) break;
      }
    }
    if (p + len >= n) break;
    if (preserve_null || len > 0) out.push_back({p, len});
    p += len + 1;
  }
  // The last token has no delimiter after it. For "a,b," p ends at 4, the length of the text, so a
  // final empty token {4, 0} is added only with preserve_null.
  if (preserve_null || n - p > 0) out.push_back({p, std::max<JIX_LONG>(n - p, 0)});
  return out;
}

// Tokens between the matches of the expression. An empty match delimits
// nothing: the search goes on from the next character.
std::vector<Token> tokens_by_regex(const JIX_STRING &s, const Regex &re, bool preserve_null) {
  std::vector<Token> out;
  const JIX_LONG n = s.slen;
  // p is where the current token begins and from is where the next search begins. They part only
  // after an empty match, when the search moves on but the token keeps growing.
  JIX_LONG p = 0;
  JIX_LONG from = 0;
  while (p < n && from < n) {
    RegMatch m{-1, -1};
    int rc = re.exec(s.s + from, static_cast<size_t>(n - from), 1, &m);
    if (rc == kRegNoMatch) break;
    if (rc != kRegOk) regex_raise("", rc);
    // The match positions are relative to the shifted start of the search and are turned back into
    // positions in the whole text.
    const JIX_LONG start = from + m.start;
    const JIX_LONG end = from + m.end;
    if (end == start) {
      // Moving one character on ensures progress; searching again from the same place would find
      // the same empty match forever.
      from = start + 1;
      continue;
    }
    if (preserve_null || start > p) out.push_back({p, start - p});
    p = from = end;
  }
  if (preserve_null || n - p > 0) out.push_back({p, std::max<JIX_LONG>(n - p, 0)});
  return out;
}

// Removes each escape character and keeps the character after it (also an
// escape character).
void remove_escapes(JIX_STRING &o, const CharSet &escape) {
  if (!o.slen) return;
  char *t = o.s;
  int out = 0;
  for (int i = 0; i < o.slen; i++) {
    if (escape.has(t[i])) {
      // The character after an escape is copied without being tested, so a doubled escape leaves
      // one behind. An escape at the very end has nothing to protect and is dropped.
      if (++i == o.slen) break;
    }
    t[out++] = t[i];
  }
  t[out] = '\0';
  if (out == 0) {
    JIX_StrDelete(&o, 1);
  } else {
    o.slen = out;
  }
}

constexpr char kBlankSetText[] = " \t";
// The plus sign makes a run of blanks one delimiter. With the plain set each blank delimits, and
// the empty tokens in between disappear unless PRESERVE_NULL is set.
constexpr char kBlankRegexText[] = "[ \t]+";
// sizeof includes the terminator, hence the minus 1. The zero stype marks the text as borrowed,
// and the cast only fits the member's type: the text is constant and must not be written.
const JIX_STRING kBlankSet = {sizeof kBlankSetText - 1, 0, const_cast<char *>(kBlankSetText)};
const JIX_STRING kBlankRegex = {sizeof kBlankRegexText - 1, 0, const_cast<char *>(kBlankRegexText)};

}  // namespace

JIX_VPTR fn_strmatch(int argc, JIX_VPTR argv[], char *argk) {
  FlagKeyword kw{};
  JIX_VPTR plain[2] = {nullptr, nullptr};
  read_keywords(argc, argv, argk, kFoldKeywords, plain, 1, kw);
  Converted c;
  JIX_VPTR v = string_arg(plain[0], c);
  const JIX_STRING pattern = *scalar_string_arg(plain[1], c);
  Strings in = strings_of(v);
  JIX_VPTR result = nullptr;
  UCHAR *out = result_like<UCHAR>(v, JIX_TYP_BYTE, &result);
  const int options = kw.on ? JIX_STR_MATCH_FOLDCASE : 0;
  for (JIX_MEMINT i = 0; i < in.n; i++)
    out[i] = static_cast<UCHAR>(JIX_StrMatchWildcard(string_cstr(pattern), string_cstr(in.s[i]), options));
  return result;
}

JIX_VPTR fn_strtok(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<TokenKeywords> scope;  // keeps the ESCAPE text until the routine leaves
  TokenKeywords &kw = scope.kw;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  // Does not go through read_keywords, which would free the ESCAPE text at once while it is still
  // needed below.
  argc = JIX_KWProcessByOffset(argc, argv, argk, kTokenKeywords, plain, 1, &kw);
  // ESCAPE applies only to splitting by a set, and FOLD_CASE only to splitting by an expression.
  if ((kw.regex && kw.escape.slen) || (kw.fold_case && !kw.regex)) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  Converted c;
  const JIX_STRING s = *scalar_string_arg(plain[0], c);
  const JIX_STRING pattern = argc > 1 ? *scalar_string_arg(plain[1], c) : (kw.regex ? kBlankRegex : kBlankSet);
  // A character in both sets would end a token and escape at the same time, and tokens_by_set
  // relies on the two being disjoint.
  if (kw.escape.slen && pattern.slen) {
    for (int i = 0; i < kw.escape.slen; i++)
      if (in_set(pattern, kw.escape.s[i])) JIX_Message(JIX_M_STRSPLIT_ESCPATCONF, MSG_LONGJMP);
  }
  // Both output variables get a value before the splitting, so they hold 0 when no token is found.
  if (kw.length) JIX_StoreScalarZero(kw.length, JIX_TYP_LONG);
  if (kw.count) JIX_StoreScalarZero(kw.count, JIX_TYP_LONG);
  std::vector<Token> tokens;
  if (s.slen && pattern.slen) {
    if (kw.regex) {
      tokens = tokens_by_regex(s, JIX_StrRegexCompile(&pattern, kw.fold_case ? kRegIcase : 0), kw.preserve_null);
    } else {
      tokens = tokens_by_set(s, pattern, kw.escape, kw.preserve_null);
    }
  }
  const auto n = static_cast<JIX_MEMINT>(tokens.size());
  JIX_VPTR result = nullptr;
  if (n == 0) {
    // No tokens, including the case of an empty text or pattern, gives a scalar: '' with EXTRACT,
    // otherwise 0.
    result = kw.extract ? JIX_StrToSTRING("") : JIX_GettmpLong(0);
  } else if (kw.extract) {
    JIX_STRING *out = make_vector<JIX_STRING>(JIX_TYP_STRING, n, &result, c);
    // make_vector has already released the result, but what follows can still raise a message, so
    // it is kept again.
    c.keep(result, nullptr);
    // The texts of the tokens are carved from one allocation. A token's
    // text ends at a NUL within it, as its copy always ended.
    size_t room = 0;
    for (const Token &t : tokens) room += static_cast<size_t>(t.length) + 1;
    // One scan of the whole text decides whether the tokens need their own search for a NUL; most
    // texts have none.
    const bool has_nul = strnlen(s.s, static_cast<size_t>(s.slen)) < static_cast<size_t>(s.slen);
    {
      // The enclosing braces end the life of texts before remove_escapes starts to shorten or
      // delete the strings.
      TextBlock texts(room, tokens.size(), "to store string");
      for (JIX_MEMINT i = 0; i < n; i++) {
        const Token &t = tokens[static_cast<size_t>(i)];
        if (t.length <= 0) continue;
        const auto length = static_cast<size_t>(t.length);
        char *text = texts.take(length);
        const char *from = s.s + t.offset;
        const size_t copied = has_nul ? strnlen(from, length) : length;
        std::memcpy(text, from, copied);
        // The token keeps its full length, and the part after the NUL is filled with zeros instead
        // of the source characters.
        if (copied < length) std::memset(text + copied, 0, length - copied);
        text[length] = '\0';
        out[i] = JIX_STRING{t.length, 1, text};
      }
    }
    if (kw.escape.slen && !kw.regex) {
      const CharSet escape(kw.escape);
      for (JIX_MEMINT i = 0; i < n; i++) remove_escapes(out[i], escape);
    }
    c.release(result);
    result->flags |= JIX_VAR_DYNAMIC;
  } else {
    JIX_LONG *out = make_vector<JIX_LONG>(JIX_TYP_LONG, n, &result, c);
    for (JIX_MEMINT i = 0; i < n; i++) out[i] = tokens[static_cast<size_t>(i)].offset;
  }
  if (kw.length && n > 0) {
    JIX_VPTR lengths = nullptr;
    JIX_LONG *out = make_vector<JIX_LONG>(JIX_TYP_LONG, n, &lengths, c);
    // These are lengths in the source text, escape characters included: the token a\,b reports 4
    // although EXTRACT returns the three characters "a,b".
    for (JIX_MEMINT i = 0; i < n; i++) out[i] = tokens[static_cast<size_t>(i)].length;
    JIX_VarCopy(lengths, kw.length);
  }
  if (kw.count) JIX_StoreScalarMEMINT(kw.count, n);
  return result;
}

void pro_stregex_reset_cache(int, JIX_VPTR[], char *) { regex_cache_reset(); }

}  // namespace jix

// Handles three cases: BOOLEAN gives a byte per element, a plain EXTRACT from a temporary reuses
// that temporary, and everything else fills a new array of positions or substrings, with the
// lengths beside it on request.
extern "C" JIX_EXPORT JIX_VPTR JIX_stregex(int argc, JIX_VPTR argv[], char *argk) {
  using namespace jix;
  RegexKeywords kw{};
  JIX_VPTR plain[2] = {nullptr, nullptr};
  read_keywords(argc, argv, argk, kRegexKeywords, plain, 1, kw);
  // BOOLEAN computes no positions, so it excludes each keyword that reports them. LENGTH belongs
  // to the numeric positions and cannot go with EXTRACT.
  if ((kw.boolean && (kw.length || kw.subexpr || kw.extract)) || (kw.length && kw.extract))
    JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  Converted c;
  if (plain[0]->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(plain[0], MSG_LONGJMP);
  JIX_VPTR v = string_arg(plain[0], c);
  const JIX_STRING expr = *scalar_string_arg(plain[1], c);
  const char *expr_text = string_cstr(expr);
  if (kw.length) JIX_StoreScalarZero(kw.length, JIX_TYP_LONG);
  int flags = (kw.fold_case ? kRegIcase : 0) | (kw.boolean ? kRegNosub : 0);
  const Regex &re = JIX_StrRegexCompile(&expr, flags);
  Strings in = strings_of(v);
  JIX_VPTR result = nullptr;
  if (kw.boolean) {
    UCHAR *out = result_like<UCHAR>(v, JIX_TYP_BYTE, &result);
    for (JIX_MEMINT i = 0; i < in.n; i++) out[i] = regex_run(re, in.s[i], expr_text, {}) ? 1 : 0;
    return result;
  }
  // Record 0 is the whole match and the others are the parenthesized groups, so "(a)(b)" with
  // SUBEXPR needs 3 records.
  const JIX_MEMINT k = kw.subexpr ? static_cast<JIX_MEMINT>(re.nsub()) + 1 : 1;
  RegMatch local[5];
  RegMatch *records = local;
  // Up to five records fit on the stack. A larger set goes into a scratch temporary, which c
  // deletes on every way out.
  if (k > 5) {
    JIX_VPTR scratch = nullptr;
    records = reinterpret_cast<RegMatch *>(JIX_GetScratch(&scratch, k, sizeof(RegMatch)));
    c.keep(scratch, nullptr);
  }
  const std::span<RegMatch> m(records, static_cast<size_t>(k));
  const int type = kw.extract ? JIX_TYP_STRING : JIX_TYP_LONG;
  JIX_VPTR lengths = nullptr;
  JIX_LONG *len_out = nullptr;
  // LENGTH cannot be wanted here, since it was refused together with EXTRACT, so overwriting the
  // source loses nothing that is still needed.
  if (k == 1 && kw.extract && (v->flags & JIX_VAR_TEMP)) {
    // The substrings are cut in place in the temporary.
    for (JIX_MEMINT i = 0; i < in.n; i++) {
      JIX_STRING &s = in.s[i];
      // The return value is not needed: a miss sets the record to (-1, -1), which leads to a count
      // of 0 below and so to an empty string.
      regex_run(re, s, expr_text, m);
      if (!s.slen) continue;
      const JIX_LONG start = std::max<JIX_LONG>(m[0].start, 0);
      const JIX_LONG length = record_length(m[0]);
      make_owned(s);
      if (start > s.slen) {
        JIX_StrDelete(&s, 1);
        continue;
      }
      const JIX_LONG count = length <= 0 ? 0 : std::min<JIX_LONG>(length, s.slen - start);
      if (count == 0) {
        JIX_StrDelete(&s, 1);
        continue;
      }
      // The ranges may overlap because the match moves to the front of its own text. "xxabc"
      // matched by "abc" has start 2 and count 3.
      std::memmove(s.s, s.s + start, static_cast<size_t>(count));
      s.s[count] = '\0';
      s.slen = static_cast<int>(count);
    }
    c.release(v);
    v->flags |= JIX_VAR_DYNAMIC;
    return v;
  }
  char *data;
  if (k == 1) {
    data = result_like<char>(v, type, &result);
    if (kw.length) len_out = result_like<JIX_LONG>(v, JIX_TYP_LONG, &lengths);
  } else {
    JIX_MEMINT dim[JIX_MAX_ARRAY_DIM + 1];
    // With groups, each element's k records lie side by side in a new leading dimension, and the
    // lengths array takes the same shape.
    int n_dim = leading_dims(v, k, dim);
    result = JIX_Gettmp();
    c.keep(result, nullptr);
    data = type == JIX_TYP_STRING ? reinterpret_cast<char *>(make_result<JIX_STRING>(result, type, n_dim, dim))
                                  : reinterpret_cast<char *>(make_result<JIX_LONG>(result, type, n_dim, dim));
    if (kw.length) {
      lengths = JIX_Gettmp();
      c.keep(lengths, nullptr);
      len_out = make_result<JIX_LONG>(lengths, JIX_TYP_LONG, n_dim, dim);
    }
  }
  if (lengths && k == 1) c.keep(lengths, nullptr);
  for (JIX_MEMINT i = 0; i < in.n; i++) {
    const JIX_STRING &s = in.s[i];
    regex_run(re, s, expr_text, m);
    for (JIX_MEMINT j = 0; j < k; j++) {
      const RegMatch &r = m[static_cast<size_t>(j)];
      const JIX_MEMINT at = i * k + j;
      if (kw.extract) {
        // A group that took no part in the match has the length -1 and leaves its string empty. In
        // the numeric form the -1 is stored as it is.
        store_substring(reinterpret_cast<JIX_STRING *>(data)[at], s, r.start, record_length(r));
      } else {
        reinterpret_cast<JIX_LONG *>(data)[at] = r.start;
        if (len_out) len_out[at] = record_length(r);
      }
    }
  }
  if (lengths) {
    // Released before the hand-over, so that c does not delete the lengths as well.
    c.release(lengths);
    JIX_VarCopy(lengths, kw.length);
  }
  // Has an effect only when there are several records, because only then was the result kept in c.
  c.release(result);
  if (type == JIX_TYP_STRING) result->flags |= JIX_VAR_DYNAMIC;
  return result;
}
