// The FORMAT language: the kind table, the compiler and its error display.
// The machines that run a compiled format are in format_exec.cpp.
#include "files/formats/format.hpp"

#include <cctype>
#include <cstring>

#include "files/formats/caldat.hpp"
#include "files/formats/format_internal.hpp"
#include "files/formats/printf_translate.hpp"
#include "runtime/messages/unwind.hpp"

namespace jix {
namespace {

// Compiles the text of a FORMAT into an array of code records and reports syntax errors with a
// picture of the text and a marker. format_compile resets the one shared CompiledFormat, copies
// the text into it and runs a Compiler, whose run loop takes tokens from scan_token, checks them
// against this table and pushes the records. Literal records point into that copied text, so it
// must stay unchanged while they are in use; fmt_err reads the same text for its display. This
// table is indexed by kind number, so its rows must keep the order of the kFmt constants.
constexpr FmtKindInfo kKinds[kFmtKindCount] = {
    // name, repeat, outside, inside, keep_last, calendar, decimal
    {"String Constant", false, true, true, false, false, false},
    {"(", true, true, false, false, false, false},
    {")", false, true, true, false, false, false},
    {"/", false, true, false, false, false, false},
    {",", false, true, true, false, false, false},
    {":", false, true, false, false, false, false},
    {"$", false, true, false, false, false, false},
    {"I", true, true, false, false, false, false},
    {"B", true, true, false, false, false, false},
    {"O", true, true, false, false, false, false},
    {"z", true, true, false, false, false, false},
    {"Z", true, true, false, false, false, false},
    {"F", true, true, false, false, false, true},
    {"e", true, true, false, false, false, true},
    {"E", true, true, false, false, false, true},
    {"g", true, true, false, false, false, true},
    {"G", true, true, false, false, false, true},
    {"A", true, true, false, false, false, false},
    {"H", true, true, false, false, false, false},
    {"X", true, true, true, false, false, false},
    {"Q", false, true, false, false, false, false},
    {"T", false, true, false, false, false, false},
    {"TL", false, true, true, false, false, false},
    {"TR", false, true, true, false, false, false},
    {"C(", true, true, false, false, false, false},
    {"Date )", false, false, true, false, false, false},
    {"CMOA", false, false, true, false, true, false},
    {"CMoA", false, false, true, false, true, false},
    {"CmoA", false, false, true, false, true, false},
    {"CMOI", false, false, true, false, true, false},
    {"CDI", false, false, true, false, true, false},
    {"CYI", false, false, true, true, true, false},
    {"CHI", false, false, true, false, true, false},
    {"ChI", false, false, true, false, true, false},
    {"CMI", false, false, true, false, true, false},
    {"CSI", false, false, true, false, true, false},
    {"CSF", false, false, true, false, true, true},
    {"CDWA", false, false, true, false, true, false},
    {"CDwA", false, false, true, false, true, false},
    {"CdwA", false, false, true, false, true, false},
    {"CAPA", false, false, true, false, true, false},
    {"CApA", false, false, true, false, true, false},
    {"CapA", false, false, true, false, true, false},
};

// The first lines of the format syntax messages. The display of the format
// and the marker line follow them.
const char *syntax_text(int code) {
  // The placeholders must agree with the kind that the caller gives fmt_err: one %s for kind 1,
  // one number for kind 2, two for kind 3. A code not listed gives null, which fmt_err replaces by
  // an empty string for kinds 0 and -1 alone.
  switch (code) {
    case JIX_M_FMT_NOOPAR: return "'(' expected.";
    case JIX_M_FMT_UNEXEOF: return "Unexpected end of format.";
    case JIX_M_FMT_EXCOMMA: return "Extra comma(s) in format.";
    case JIX_M_FMT_NOSEP: return "Expected comma or slash.";
    case JIX_M_FMT_NOCOMMA: return "Comma expected.";
    case JIX_M_FMT_BADTEXT: return "Unexpected text in format.";
    case JIX_M_FMT_TEXTLEFT: return "Unexpected text at end of format.";
    case JIX_M_FMT_RNG: return "Value is out of allowed range (%I64d - %I64d).";
    case JIX_M_FMT_RNGMIN: return "Value must be greater or equal to %I64d.";
    case JIX_M_FMT_NOREPALL: return "Repetition count not allowed with \"%s\".";
    case JIX_M_FMT_EXINT: return "Expected integer value.";
    case JIX_M_FMT_SHRTHFLD: return "Not enough characters in Hollerith field.";
    case JIX_M_FMT_TOOCOMP: return "Format has too many elements. Re-write as multiple I/O statements.";
    case JIX_M_FMT_EXFLAG: return "Extra flag character (%s) in format.";
    case JIX_M_FMT_NOTINDATE: return "Format code not allowed within a date specification: \"%s\".";
    case JIX_M_FMT_ONLYINDATE: return "Format code only allowed within a date specification: \"%s\".";
    default: return nullptr;
  }
}

// The upper limit for widths, decimals and exponent digits. The width of A and of the calendar
// name codes is exempt; see field_spec.
constexpr JIX_LONG64 kFieldMax = 255;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// What the scanner knows about the text being compiled.
struct Scanner {
  // Borrowed from the text of the CompiledFormat, not owned.
  const char *s;
  JIX_MEMINT n;
  JIX_MEMINT p = 0;
  char quote = 0;  // the quote of the C string being scanned, 0 outside one

  // Reading past the end gives a null character, so the scanners can look one or two characters
  // ahead without a length test of their own.
  char at(JIX_MEMINT i) const { return i < n ? s[i] : '\0'; }
  char cur() const { return at(p); }
  void skip_blanks() {
    while (p < n && is_blank(s[p])) ++p;
  }
  bool digit() const { return p < n && std::isdigit(static_cast<unsigned char>(s[p])); }
  // Reads unsigned digits; false when there are none. Values saturate far
  // above every limit so that range checks still see them as too large.
  bool number(JIX_LONG64 &v) {
    if (!digit()) return false;
    v = 0;
    while (digit()) {
      // Once v has reached 2^40 further digits are consumed but no longer added, so v stays below
      // about 1.1e13 and cannot overflow.
      if (v < (JIX_LONG64(1) << 40)) v = v * 10 + (s[p] - '0');
      ++p;
    }
    return true;
  }
};

class Compiler {
 public:
  // The format's text must be in place before this runs, since the scanner keeps a pointer to it.
  // The input flag affects nothing but the default date format.
  Compiler(CompiledFormat &cf, bool input) : cf_(cf), input_(input) {
    sc_.s = cf.text.c_str();
    sc_.n = static_cast<JIX_MEMINT>(cf.text.size());
  }
  void run();

 private:
  [[noreturn]] void err(JIX_MEMINT pos, int code) { fmt_err(pos, code, 0, nullptr, 0, 0); }
  [[noreturn]] void err_name(JIX_MEMINT pos, int code, const char *name) { fmt_err(pos, code, 1, name, 0, 0); }

  void scan_token(FmtCode &c);
  void scan_cstring_token(FmtCode &c);
  void scan_letter(FmtCode &c, char ch);
  void scan_calendar(FmtCode &c);
  void field_spec(FmtCode &c, bool cstring);
  JIX_LONG64 required_count();
  FmtCode &push(const FmtCode &c);
  void fill_default_date(JIX_MEMINT pos);
  // Adds the code's elements (its repeat count times the product of the
  // enclosing groups' counts) to the elements per pass; a sum beyond the
  // 64-bit range is refused.
  void count_elements(const FmtCode &c, JIX_MEMINT multiplier) {
    // In 2(3I5) the multiplier is 2 and the count 3, so the code adds 6 elements.
    JIX_MEMINT n = 0;
    if (__builtin_mul_overflow(multiplier, c.rep, &n) || __builtin_add_overflow(cf_.per_pass, n, &cf_.per_pass))
      fmt_err(c.pos, JIX_M_FMT_TOOCOMP, -1, nullptr, 0, 0);
  }

  CompiledFormat &cf_;
  bool input_;
  Scanner sc_;
};

// A run of characters of a C string up to its next code, with escapes
// counted once.
void Compiler::scan_cstring_token(FmtCode &c) {
  Scanner &sc = sc_;
  // Marks a piece of a C string, which run accepts without a comma before it.
  c.cstring = 1;
  c.pos = sc.p;
  char ch = sc.cur();
  // The text ended before the closing quote.
  if (sc.p >= sc.n) err(sc.p, JIX_M_FMT_UNEXEOF);
  if (ch == '\\' && (sc.at(sc.p + 1) == 'n' || sc.at(sc.p + 1) == 'N')) {
    c.kind = kFmtSlash;
    // Counting starts from 0 because the loop counts the first \n too. A run such as \n\n becomes
    // one record with count 2; two slash records in a row would be refused by run.
    c.rep = 0;
    while (sc.cur() == '\\' && (sc.at(sc.p + 1) == 'n' || sc.at(sc.p + 1) == 'N')) {
      sc.p += 2;
      ++c.rep;
    }
    return;
  }
  if (ch == '%' && sc.at(sc.p + 1) != '%') {
    JIX_MEMINT start = ++sc.p;
    // Looks ahead for the conversion letter, because field_spec needs the kind before it reads the
    // flags and width in between. In %5.2f the letter is f, and field_spec then reads 5 and 2.
    JIX_MEMINT q = start;
    while (q < sc.n && (is_blank(sc.s[q]) || sc.s[q] == '+' || sc.s[q] == '-' || sc.s[q] == '.' ||
                        std::isdigit(static_cast<unsigned char>(sc.s[q]))))
      ++q;
    switch (sc.at(q)) {
      case 'B':
      case 'b': c.kind = kFmtB; break;
      case 'D':
      case 'd':
      case 'I':
      case 'i': c.kind = kFmtI; break;
      case 'E': c.kind = kFmtEUpper; break;
      case 'e': c.kind = kFmtELower; break;
      case 'F':
      case 'f': c.kind = kFmtF; break;
      case 'G': c.kind = kFmtGUpper; break;
      case 'g': c.kind = kFmtGLower; break;
      case 'O':
      case 'o': c.kind = kFmtO; break;
      case 'S':
      case 's': c.kind = kFmtA; break;
      case 'X':
      case 'x':
      case 'Z':
      case 'z': c.kind = kFmtHexUpper; break;
      default:
        if (q >= sc.n) err(q, JIX_M_FMT_UNEXEOF);
        err(q, JIX_M_FMT_BADTEXT);
    }
    field_spec(c, true);
    // field_spec must have used up all that the look-ahead passed over; %5 5d stops at the second
    // 5 and is refused.
    if (sc.p != q) err(sc.p, JIX_M_FMT_BADTEXT);
    sc.p = q + 1;
    return;
  }
  // Literal text up to the closing quote, a conversion or an end of record.
  c.kind = kFmtText;
  c.text = sc.s + sc.p;
  while (sc.p < sc.n && sc.s[sc.p] != sc.quote) {
    char t = sc.s[sc.p];
    if (t == '%') {
      if (sc.at(sc.p + 1) != '%') break;
      sc.p += 2;
    } else if (t == '\\') {
      char e = sc.at(sc.p + 1);
      if (e == 'n' || e == 'N') break;
      sc.p += 2;
      // The first octal digit is already passed, so two more make at most three; after \x at most
      // two hexadecimal digits are taken.
      if (e >= '0' && e <= '7') {
        for (int i = 0; i < 2 && sc.cur() >= '0' && sc.cur() <= '7'; ++i) ++sc.p;
      } else if (e == 'x' || e == 'X') {
        for (int i = 0; i < 2 && std::isxdigit(static_cast<unsigned char>(sc.cur())); ++i) ++sc.p;
      }
      // A backslash as the last character of the text moves the position one too far; this brings
      // it back to the end.
      if (sc.p > sc.n) sc.p = sc.n;
    } else {
      ++sc.p;
    }
    ++c.text_chars;
  }
  c.text_bytes = (sc.s + sc.p) - c.text;
}

void Compiler::scan_calendar(FmtCode &c) {
  Scanner &sc = sc_;
  // The C itself is already consumed, so this is the letter after it, and its case takes part in
  // choosing the style.
  char second = sc.cur();
  auto up = [](char ch) { return static_cast<char>(std::toupper(static_cast<unsigned char>(ch))); };
  auto isup = [](char ch) { return std::isupper(static_cast<unsigned char>(ch)) != 0; };
  auto expect = [&](JIX_MEMINT i, char want) { return up(sc.at(i)) == want; };
  JIX_MEMINT q = sc.p;
  // Case style of a name code: upper, mixed (third letter lower), lower.
  auto style = [&](char third) { return !isup(second) ? 2 : (isup(third) ? 0 : 1); };
  switch (up(second)) {
    case '(':
      c.kind = kFmtDate;
      sc.p = q + 1;
      return;
    case 'A':
      if (expect(q + 1, 'P') && expect(q + 2, 'A')) {
        // Adding the style to the upper-case kind needs the three kinds of a name code to be
        // consecutive, in the order upper, mixed, lower. CAPA, CApA and CapA give 0, 1 and 2. The
        // day and month names rely on the same order.
        c.kind = static_cast<uint8_t>(kFmtCAPA + style(sc.at(q + 1)));
        sc.p = q + 3;
        return;
      }
      break;
    case 'D':
      if (expect(q + 1, 'W') && expect(q + 2, 'A')) {
        c.kind = static_cast<uint8_t>(kFmtCDWA + style(sc.at(q + 1)));
        sc.p = q + 3;
        return;
      }
      if (expect(q + 1, 'I')) {
        c.kind = kFmtCDI;
        sc.p = q + 2;
        return;
      }
      break;
    case 'H':
      if (expect(q + 1, 'I')) {
        // The case of the H alone tells the two hour codes apart.
        c.kind = isup(second) ? kFmtCHI : kFmtChI;
        sc.p = q + 2;
        return;
      }
      break;
    case 'M':
      if (expect(q + 1, 'O') && expect(q + 2, 'A')) {
        c.kind = static_cast<uint8_t>(kFmtCMOA + style(sc.at(q + 1)));
        sc.p = q + 3;
        return;
      }
      if (expect(q + 1, 'O') && expect(q + 2, 'I')) {
        c.kind = kFmtCMOI;
        sc.p = q + 3;
        return;
      }
      if (expect(q + 1, 'I')) {
        c.kind = kFmtCMI;
        sc.p = q + 2;
        return;
      }
      break;
    case 'S':
      if (expect(q + 1, 'I') || expect(q + 1, 'F')) {
        c.kind = expect(q + 1, 'I') ? kFmtCSI : kFmtCSF;
        sc.p = q + 2;
        return;
      }
      break;
    case 'Y':
      if (expect(q + 1, 'I')) {
        c.kind = kFmtCYI;
        sc.p = q + 2;
        return;
      }
      break;
    default: break;
  }
  if (q >= sc.n) err(q, JIX_M_FMT_UNEXEOF);
  // Points at the C, one character before the letter that did not fit.
  err(q - 1, JIX_M_FMT_BADTEXT);
}

// Case matters for Z, E and G, whose two cases are different kinds; D is the same as F. The letter
// is already consumed, hence the position one back in the error.
void Compiler::scan_letter(FmtCode &c, char ch) {
  Scanner &sc = sc_;
  switch (ch) {
    case 'I':
    case 'i': c.kind = kFmtI; break;
    case 'B':
    case 'b': c.kind = kFmtB; break;
    case 'O':
    case 'o': c.kind = kFmtO; break;
    case 'z': c.kind = kFmtHexLower; break;
    case 'Z': c.kind = kFmtHexUpper; break;
    case 'F':
    case 'f':
    case 'D':
    case 'd': c.kind = kFmtF; break;
    case 'e': c.kind = kFmtELower; break;
    case 'E': c.kind = kFmtEUpper; break;
    case 'g': c.kind = kFmtGLower; break;
    case 'G': c.kind = kFmtGUpper; break;
    case 'A':
    case 'a': c.kind = kFmtA; break;
    case 'H':
    case 'h': c.kind = kFmtH; break;
    case 'X':
    case 'x': c.kind = kFmtX; break;
    case 'Q':
    case 'q': c.kind = kFmtQ; break;
    case 'T':
    case 't': {
      char next = static_cast<char>(std::toupper(static_cast<unsigned char>(sc.cur())));
      // L or R directly after the T belongs to the code and is consumed; anything else is left for
      // required_count to judge.
      c.kind = next == 'L' ? kFmtTL : next == 'R' ? kFmtTR : kFmtT;
      if (c.kind != kFmtT) ++sc.p;
      break;
    }
    case 'C':
    case 'c': scan_calendar(c); break;
    default: err(sc.p - 1, JIX_M_FMT_BADTEXT);
  }
}

// The number that T, TL and TR require.
JIX_LONG64 Compiler::required_count() {
  sc_.skip_blanks();
  JIX_MEMINT pos = sc_.p;
  JIX_LONG64 v;
  // The number cannot be left out and must be at least 1. scan_token stores it as the repeat count
  // of the record, so for these codes that field holds a column or a distance.
  if (!sc_.number(v)) err(pos, JIX_M_FMT_EXINT);
  if (v < 1) fmt_err(pos, JIX_M_FMT_RNGMIN, 2, nullptr, 1, 0);
  return v;
}

// Flags, width, ".d" or ".m" and "Ee" after a code letter (in a C string:
// after the percent sign).
void Compiler::field_spec(FmtCode &c, bool cstring) {
  Scanner &sc = sc_;
  // The ranges need the name kinds to be consecutive in the kind numbering. These codes have no
  // width limit and take no decimals.
  bool unlimited = c.kind == kFmtA || (c.kind >= kFmtCMOA && c.kind <= kFmtCmoA) ||
                   (c.kind >= kFmtCDWA && c.kind <= kFmtCapA);
  bool width_only = unlimited;
  // The flags may come in either order with blanks between them, but each one once.
  for (;;) {
    sc.skip_blanks();
    char f = sc.cur();
    if (f != '+' && f != '-') break;
    uint8_t &flag = f == '+' ? c.plus : c.minus;
    if (flag) err_name(sc.p, JIX_M_FMT_EXFLAG, f == '+' ? "+, always sign" : "-, left jusify");
    flag = 1;
    ++sc.p;
  }
  sc.skip_blanks();
  JIX_MEMINT wpos = sc.p;
  // The zero is noted but not consumed, so it is also read as part of the width: 05 sets the flag
  // and gives width 5.
  if (sc.cur() == '0') c.zero = 1;
  JIX_LONG64 v;
  if (sc.number(v)) {
    if (!unlimited && v > kFieldMax) fmt_err(wpos, JIX_M_FMT_RNG, 3, nullptr, 0, kFieldMax);
    c.w = v;
  }
  if (width_only) return;
  sc.skip_blanks();
  if (sc.cur() == '.') {
    ++sc.p;
    sc.skip_blanks();
    JIX_MEMINT dpos = sc.p;
    // A point must be followed by digits, so F8. is refused.
    if (!sc.number(v)) err(dpos, JIX_M_FMT_EXINT);
    if (v > kFieldMax) fmt_err(dpos, JIX_M_FMT_RNG, 3, nullptr, 0, kFieldMax);
    c.d = v;
  }
  bool exponent = c.kind >= kFmtELower && c.kind <= kFmtGUpper;
  // In a C string the letter after the width is the conversion itself: the e of %10.3e must not be
  // taken for the start of an exponent width.
  if (!exponent || cstring) return;
  JIX_MEMINT save = sc.p;
  sc.skip_blanks();
  if (sc.cur() == 'E' || sc.cur() == 'e') {
    ++sc.p;
    sc.skip_blanks();
    JIX_MEMINT epos = sc.p;
    if (!sc.number(v)) err(epos, JIX_M_FMT_EXINT);
    if (v > kFieldMax) fmt_err(epos, JIX_M_FMT_RNG, 3, nullptr, 0, kFieldMax);
    c.e = v;
  } else {
    // No exponent width follows, so the blanks just skipped are given back.
    sc.p = save;
  }
}

// One token outside a C string (or the next piece of one).
void Compiler::scan_token(FmtCode &c) {
  Scanner &sc = sc_;
  c = FmtCode{};
  if (sc.quote) {
    // The closing quote makes no token of its own; the scan goes on with whatever follows it in
    // the same call.
    if (sc.cur() == sc.quote) {  // the C string ends
      sc.quote = 0;
      ++sc.p;
    } else {
      scan_cstring_token(c);
      return;
    }
  }
  sc.skip_blanks();
  if (sc.p >= sc.n) err(sc.p, JIX_M_FMT_UNEXEOF);
  c.pos = sc.p;
  // Errors about the count point here, while c.pos moves on to the code letter once a count has
  // been read.
  JIX_MEMINT count_pos = sc.p;
  if (sc.cur() == '+' || sc.cur() == '-' || sc.digit()) {
    JIX_MEMINT q = sc.p;
    bool neg = false;
    if (sc.cur() == '+' || sc.cur() == '-') {
      neg = sc.cur() == '-';
      ++sc.p;
    }
    JIX_LONG64 v;
    if (!sc.number(v)) {
      sc.p = q;  // a lone sign: not a count
      err(q, JIX_M_FMT_BADTEXT);
    }
    // A count of zero or less is kept for now, so that the range checks below can report it at its
    // own position.
    c.rep = neg ? -v : v;
    c.rep_given = 1;
    sc.skip_blanks();
    if (sc.p >= sc.n) err(sc.p, JIX_M_FMT_UNEXEOF);
    c.pos = sc.p;
  }
  char ch = sc.s[sc.p++];
  switch (ch) {
    case '\'':
    case '"': {
      c.kind = kFmtText;
      c.text = sc.s + sc.p;
      while (sc.p < sc.n && sc.s[sc.p] != ch) ++sc.p;
      c.text_bytes = c.text_chars = (sc.s + sc.p) - c.text;
      // If the closing quote is missing the scan stops at the end of the text, and the next call
      // reports the unexpected end.
      if (sc.p < sc.n) ++sc.p;
      break;
    }
    case '(': c.kind = kFmtGroup; break;
    case ')': c.kind = kFmtGroupEnd; break;
    case '/':
      c.kind = kFmtSlash;
      // This test has to come before the loop, which uses the same field to count the slashes.
      if (c.rep_given) err_name(count_pos, JIX_M_FMT_NOREPALL, "/");
      while (sc.cur() == '/') ++sc.p, ++c.rep;  // a run of n slashes: count n
      break;
    case ',': {
      c.kind = kFmtComma;
      JIX_MEMINT q = sc.p;
      while (q < sc.n && is_blank(sc.s[q])) ++q;
      // Two commas with nothing but blanks between them are refused here, with the marker under
      // the second.
      if (sc.at(q) == ',') err(q, JIX_M_FMT_EXCOMMA);
      break;
    }
    case ':': c.kind = kFmtColon; break;
    case '$': c.kind = kFmtDollar; break;
    case '%':
      if (sc.cur() != '"' && sc.cur() != '\'') err(sc.p - 1, JIX_M_FMT_BADTEXT);
      if (c.rep_given) err_name(count_pos, JIX_M_FMT_NOREPALL, kKinds[kFmtText].name);
      sc.quote = sc.s[sc.p++];
      // The call clears the record and fills it anew. For an empty C string it returns the token
      // after the closing quote.
      scan_token(c);  // the C string's first piece (or what follows an empty one)
      return;
    default: scan_letter(c, ch); break;
  }
  const FmtKindInfo &info = kKinds[c.kind];
  if (c.rep_given && !info.repeat) err_name(count_pos, JIX_M_FMT_NOREPALL, info.name);
  // For H the count is the length of the text, not a repetition: 3Habc takes the characters abc,
  // blanks and quotes included if there are any, and the repeat count goes back to 1.
  if (c.kind == kFmtH) {
    if (!c.rep_given) err(sc.p, JIX_M_FMT_EXINT);
    if (c.rep < 1 || c.rep > 255) fmt_err(count_pos, JIX_M_FMT_RNG, 3, nullptr, 1, 255);
    if (sc.n - sc.p < c.rep) err(sc.n, JIX_M_FMT_SHRTHFLD);
    c.text = sc.s + sc.p;
    c.text_bytes = c.text_chars = c.rep;
    sc.p += c.rep;
    c.rep = 1;
  } else if (c.rep_given && c.rep < 1) {
    fmt_err(count_pos, JIX_M_FMT_RNGMIN, 2, nullptr, 1, 0);
  }
  switch (c.kind) {
    // The plain codes and the calendar codes read what follows their letter here, so the whole
    // code is consumed when the token is returned.
    case kFmtT:
    case kFmtTL:
    case kFmtTR: c.rep = required_count(); break;
    case kFmtI:
    case kFmtB:
    case kFmtO:
    case kFmtHexLower:
    case kFmtHexUpper:
    case kFmtF:
    case kFmtELower:
    case kFmtEUpper:
    case kFmtGLower:
    case kFmtGUpper:
    case kFmtA: field_spec(c, false); break;
    default:
      if (c.kind >= kFmtCMOA && c.kind <= kFmtCapA) field_spec(c, false);
      break;
  }
}

FmtCode &Compiler::push(const FmtCode &c) {
  // 199 records at most before the terminator.
  if (cf_.n_codes >= kFmtMaxCodes - 1) fmt_err(c.pos, JIX_M_FMT_TOOCOMP, -1, nullptr, 0, 0);
  // The limit leaves the last slot free for the terminator, which run writes without calling push.
  cf_.codes[cf_.n_codes] = c;
  return cf_.codes[cf_.n_codes++];
}

// The codes of the default date format, placed inside an empty C( ).
void Compiler::fill_default_date(JIX_MEMINT pos) {
  // Tests the room for all twelve records at once, before the first is added.
  if (cf_.n_codes + 12 > kFmtMaxCodes - 1) fmt_err(pos, JIX_M_FMT_TOOCOMP, -1, nullptr, 0, 0);
  auto code = [&](uint8_t kind, JIX_LONG64 w, JIX_LONG64 d) {
    FmtCode c;
    c.kind = kind;
    c.pos = pos;
    c.w = w;
    c.d = d;
    push(c);
  };
  auto sep = [&] {
    // On input the separator is a skipped character, whatever it is; on output it is a colon. The
    // colon's text is a string literal, so the pointer to it stays valid after this function
    // returns.
    if (input_) {
      code(kFmtX, -1, -1);
    } else {
      FmtCode c;
      c.kind = kFmtText;
      c.pos = pos;
      c.text = ":";
      c.text_bytes = c.text_chars = 1;
      push(c);
    }
  };
  code(input_ ? kFmtCDWA : kFmtCDwA, -1, -1);
  code(kFmtX, -1, -1);
  code(kFmtCMoA, -1, -1);
  code(kFmtX, -1, -1);
  code(kFmtCDI, -1, 2);
  code(kFmtX, -1, -1);
  code(kFmtCHI, -1, 2);
  sep();
  code(kFmtCMI, -1, 2);
  sep();
  code(kFmtCSI, -1, 2);
  // No separator is pushed before the year; the width of 5 leaves room for a blank before four
  // digits.
  code(kFmtCYI, 5, -1);
}

void Compiler::run() {
  Scanner &sc = sc_;
  sc.skip_blanks();
  // One dollar sign before the opening parenthesis is accepted and leaves no record.
  if (sc.cur() == '$') {
    ++sc.p;
    sc.skip_blanks();
  }
  {
    JIX_MEMINT q = sc.p;
    JIX_LONG64 v;
    bool counted = sc.number(v);
    sc.skip_blanks();
    if (sc.cur() != '(') err(sc.p, JIX_M_FMT_NOOPAR);
    // A count before the outermost parenthesis is refused, with the marker under the count. A
    // missing parenthesis is reported first.
    if (counted) err_name(q, JIX_M_FMT_NOREPALL, "open (");
    FmtCode open;
    open.kind = kFmtGroup;
    open.pos = sc.p++;
    // Record 0 is the outermost group. Its group field keeps the default of a new record, and the
    // end test of the loop needs that to be negative.
    push(open);
  }
  // The index of the innermost open group. The multiplier beside it is the product of the counts
  // of all open groups.
  int group = 0;
  JIX_MEMINT multiplier = 1;
  bool in_date = false;
  int prev = kFmtGroup;  // the previous token's kind (commas included)
  for (;;) {
    FmtCode c;
    scan_token(c);
    const FmtKindInfo &info = kKinds[c.kind];
    // Neither a group nor another date may open inside a date, so the next closing parenthesis
    // must belong to the date and a single flag is enough to follow it.
    if (c.kind == kFmtGroupEnd && in_date) c.kind = kFmtDateEnd;
    if (in_date && !kKinds[c.kind].inside) err_name(c.pos, JIX_M_FMT_NOTINDATE, info.name);
    if (!in_date && !kKinds[c.kind].outside) err_name(c.pos, JIX_M_FMT_ONLYINDATE, info.name);
    // Parentheses, slashes and commas may follow anything as far as this test goes. Other codes
    // need a separator or an opening before them: (I5 F3) is refused at the F, while I5/F3 passes.
    bool separator_free = c.kind == kFmtGroup || c.kind == kFmtGroupEnd || c.kind == kFmtDateEnd ||
                          c.kind == kFmtSlash || c.kind == kFmtComma;
    if (!separator_free && !c.cstring && prev != kFmtGroup && prev != kFmtSlash && prev != kFmtComma &&
        prev != kFmtDate)
      err(c.pos, JIX_M_FMT_NOSEP);
    switch (c.kind) {
      case kFmtGroup:
      case kFmtDate: {
        // A date counts as one element per repetition, whatever codes it holds. It is counted
        // before its own count enters the multiplier, or that count would be applied twice.
        if (c.kind == kFmtDate) count_elements(c, multiplier);
        // An opening record points to the group around it, which is how the closing parenthesis
        // finds its way back out.
        c.group = group;
        push(c);
        group = cf_.n_codes - 1;
        // The repeat counts of nested groups multiply: a product beyond the
        // 64-bit range is more elements than any transfer can have.
        if (__builtin_mul_overflow(multiplier, c.rep, &multiplier))
          fmt_err(c.pos, JIX_M_FMT_TOOCOMP, -1, nullptr, 0, 0);
        if (c.kind == kFmtDate) in_date = true;
        break;
      }
      case kFmtGroupEnd:
      case kFmtDateEnd: {
        // Refuses a comma just before the closing parenthesis.
        if (prev == kFmtComma) err(c.pos, JIX_M_FMT_EXCOMMA);
        // The last record is the opening of this date itself, so the date is empty and gets the
        // default codes.
        if (c.kind == kFmtDateEnd && cf_.n_codes - 1 == group) fill_default_date(c.pos);
        // The closing record points to its own opening, not to the group around it; the search for
        // the reversion point uses this.
        c.group = group;
        push(c);
        FmtCode &start = cf_.codes[group];
        // The division is exact, since the count was multiplied in at the opening: after 2(3( the
        // multiplier is 6, and the inner parenthesis brings it back to 2.
        multiplier /= start.rep;
        in_date = false;
        group = start.group;
        break;
      }
      case kFmtSlash:
        // Adjacent slashes are one token, so this catches slashes set apart by blanks, or an end
        // of record in a C string next to a slash.
        if (prev == kFmtSlash) err(c.pos, JIX_M_FMT_NOCOMMA);
        push(c);
        break;
      case kFmtComma:
        // Commas are checked but leave no record. One after a slash is allowed.
        if (prev == kFmtGroup || prev == kFmtComma || prev == kFmtDate) err(c.pos, JIX_M_FMT_EXCOMMA);
        break;
      default:
        if (c.kind == kFmtDollar) ++cf_.n_dollar;
        if (is_data_kind(c.kind)) count_elements(c, multiplier);
        push(c);
        break;
    }
    prev = c.kind;
    // The loop ends when the outermost group closes; a text that ends earlier raises an error in
    // the scanner.
    if (c.kind == kFmtGroupEnd && group < 0) break;
  }
  sc.skip_blanks();
  if (sc.p < sc.n) err(sc.p, JIX_M_FMT_TEXTLEFT);
  FmtCode term;
  // The terminator has the kind of a slash and takes the slot that push keeps free.
  term.kind = kFmtSlash;
  term.pos = sc.p;
  cf_.codes[cf_.n_codes] = term;
  cf_.terminator = cf_.n_codes++;
  // Reversion: the last group closed before the final parenthesis, else
  // the outermost one.
  cf_.reversion = 0;
  // Starts two before the terminator to pass over the final parenthesis. In (I5,2(F3)) the records
  // run from 0 to 5 with the terminator at 6; record 4 closes the group opened at 2, so the format
  // is repeated from 2. The end of a date does not count as the end of a group.
  for (int i = cf_.terminator - 2; i > 0; --i) {
    if (cf_.codes[i].kind == kFmtGroupEnd) {
      cf_.reversion = cf_.codes[i].group;
      break;
    }
  }
  // Counts the codes that use up a value in the repeated part; format_check_loop needs to know
  // whether there are any.
  for (int i = cf_.reversion; i < cf_.terminator; ++i)
    if (is_data_kind(cf_.codes[i].kind)) ++cf_.reversion_data;
}

void set_names(std::vector<std::string> (&table)[3], const char *const *(*defaults)(int), int count,
               JIX_VPTR custom) {
  for (int style = 0; style < 3; ++style) {
    table[style].clear();
    if (custom) {
      // A scalar string is treated as an array of one. Custom names are the same in all three case
      // styles, and their number is not checked against count, which applies to the defaults.
      const JIX_STRING *s = (custom->flags & JIX_VAR_ARRAY)
                                ? reinterpret_cast<const JIX_STRING *>(custom->value.arr->data)
                                : &custom->value.str;
      JIX_MEMINT n = (custom->flags & JIX_VAR_ARRAY) ? custom->value.arr->n_elts : 1;
      for (JIX_MEMINT i = 0; i < n; ++i) table[style].emplace_back(s[i].slen ? s[i].s : "", s[i].slen);
    } else {
      const char *const *names = defaults(style);
      for (int i = 0; i < count; ++i) table[style].emplace_back(names[i]);
    }
  }
}

}  // namespace

// The kind is not checked and must be a valid index into the table.
const FmtKindInfo &fmt_kind_info(int kind) { return kKinds[kind]; }

CompiledFormat &compiled_format() {
  // There is one compiled format for the whole program, made at the first call, so compiling
  // another replaces the one before it.
  static CompiledFormat cf;
  return cf;
}

void fmt_err(JIX_MEMINT pos, int code, int kind, const char *arg, JIX_LONG64 a, JIX_LONG64 b) {
  const CompiledFormat &cf = compiled_format();
  const char *first = syntax_text(code);
  char line[256];
  // The kind tells which arguments the message takes: 0 none, 1 the name, 2 one number, 3 both
  // numbers; -1 takes none and also leaves out the display.
  switch (kind) {
    case -1:  // no display
    case 0: format(line, sizeof(line), "%s", first ? first : ""); break;
    case 1: format(line, sizeof(line), first, arg); break;
    case 2: format(line, sizeof(line), first, a); break;
    case 3: format(line, sizeof(line), first, a, b); break;
    default: format_internal_error("unexpected format error type in fmt_err()");
  }
  std::string text = line;
  if (kind != -1) {
    // The display: the text in quotes, from 64 characters before the error
    // when it lies far in; at most 127 characters of it, "..." where cut.
    const std::string &f = cf.text;
    JIX_MEMINT start = 0;
    std::string display;
    if (pos > 128) {
      start = pos - 64;
      display = "...";
    } else {
      display = "\"";
    }
    // The marker's column counts the lead as well as the text: an error at 5 goes to column 6,
    // after the quote; one at 200 starts the display at 136 and goes to column 3 + 64 = 67.
    JIX_MEMINT col = static_cast<JIX_MEMINT>(display.size()) + (pos - start);
    JIX_MEMINT avail = static_cast<JIX_MEMINT>(f.size()) - start;
    if (avail > 127) {
      display.append(f, static_cast<size_t>(start), 127);
      display += "...";
    } else {
      display.append(f, static_cast<size_t>(start), static_cast<size_t>(avail));
      display += "\"";
    }
    text += "\n" + display + "\n" + std::string(static_cast<size_t>(col), ' ') + "^";
  }
  format_raise_text(code, text.c_str());
}

void format_compile(const char *text, JIX_MEMINT length, bool input, JIX_VPTR months, JIX_VPTR days,
                    JIX_VPTR am_pm) {
  CompiledFormat &cf = compiled_format();
  // The copy must be made before the Compiler is built. It also ends the use of literal pointers
  // from the format before.
  cf.text.assign(text, static_cast<size_t>(length));
  cf.n_codes = 0;
  cf.current = 0;
  cf.terminator = 0;
  cf.reversion = 0;
  cf.n_dollar = 0;
  cf.per_pass = 0;
  cf.reversion_data = 0;
  cf.rep_left = 0;
  set_names(cf.months, calendar_default_months, 12, months);
  set_names(cf.days, calendar_default_days, 7, days);
  set_names(cf.am_pm, calendar_default_am_pm, 2, am_pm);
  try {
    Compiler(cf, input).run();
  } catch (const MessageUnwind &) {
    cf.n_codes = 0;  // nothing of a failed compilation survives
    throw;
  }
}

void format_check_loop(JIX_MEMINT n_elements) {
  const CompiledFormat &cf = compiled_format();
  // When the values outnumber those of one pass, the format starts again at the reversion point;
  // without a data code there it would repeat for ever. (I5,2(/)) serves one value but is refused
  // for three.
  if (cf.per_pass < n_elements && cf.reversion_data == 0) JIX_Message(JIX_M_FMT_LOOP, MSG_IO_LONGJMP);
}

void format_raise_text(int code, const char *text) {
  // The record is formatted through the generic message and then given the
  // message's own code, so that the text is ours and the code is the one
  // programs see.
  JIX_ERRSTATE es{};
  JIX_MessageSyscode2(JIX_M_GENERIC, JIX_MSG_SYSCODE_NONE, 0, MSG_SUPPRESS, &es, text);
  // Moves the global code by the same distance as the code, so it must be done before es.code is
  // replaced.
  es.global_code += code - es.code;
  es.code = code;
  JIX_MessageThrowErrstate(MSG_IO_LONGJMP, &es);
  throw MessageUnwind{MSG_IO_LONGJMP};  // not reached: the message unwinds
}

void format_internal_error(const char *what) {
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, what);
  throw MessageUnwind{MSG_LONGJMP};  // not reached
}

}  // namespace jix
