/*
 * Carries out the PRINT, READ and string-formatting statements. A front end parses keywords and
 * values into a request, and JIX_IOTransfer checks the unit, counts the work and walks the values.
 * JIX_IOTransferValue splits structures into leaf tags and passes each leaf to the element routine
 * of the transfer mode. Those routines fill or consume one shared line buffer, and the request's
 * line callbacks move whole lines between it and a unit or a set of strings. State, buffer and
 * format transfer are shared by all statements and set up afresh for each, so transfers must not
 * nest.
 */
#include "files/formats/iostmt.hpp"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "compiler/interp/keywords.hpp"
#include "dgraphics/graphics.hpp"
#include "files/formats/format.hpp"
#include "files/formats/freeformat.hpp"
#include "files/formats/iostmt_state.hpp"
#include "files/streams/lun.hpp"
#include "files/formats/unformatted.hpp"
#include "host/uicb.hpp"
#include "runtime/values/convert.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/values/types.hpp"
#include "runtime/messages/unwind.hpp"
#include "runtime/values/variable.hpp"
#include "viz/oper_overload.hpp"

namespace jix {
namespace {

// The state of the running transfer. JIX_IOTransfer clears it on entry, so a transfer started
// before another has finished would wipe the outer one's state.
IOState g_state;

// One bit per type code, the form in which JIX_VarEnsureAllowed takes the types to refuse.
constexpr int kHeapTypesMask = (1 << JIX_TYP_PTR) | (1 << JIX_TYP_OBJREF);

// Only a variable that is neither temporary nor read-only can keep what is read into it, so the
// input paths test this before they store.
bool is_named(JIX_VPTR v) { return !(v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)); }

// For a scalar this is the address of the value field inside the variable itself, so a scalar
// string yields its descriptor and not its characters.
UCHAR *data_of(JIX_VPTR v) {
  if (v->flags & JIX_VAR_STRUCT) return v->value.s.arr->data;
  return var_is_array(v) ? v->value.arr->data : reinterpret_cast<UCHAR *>(&v->value);
}

JIX_MEMINT count_of(JIX_VPTR v) {
  if (v->flags & JIX_VAR_STRUCT) return v->value.s.arr->n_elts;
  return var_is_array(v) ? v->value.arr->n_elts : 1;
}

// ---- Explicit formats ---------------------------------------------------------

// STRING name arrays of a request as array values for the format compiler
// (null where the request has none).
struct NameArray : BorrowedVector {
  // The vector borrows the names and copies nothing, so the array behind names must stay alive as
  // long as the vector is used.
  JIX_VPTR make(JIX_STRING *names, JIX_MEMINT n) {
    return names ? BorrowedVector::make(JIX_TYP_STRING, sizeof(JIX_STRING), names, n) : nullptr;
  }
};

FormatTransfer g_fmt;

void fmt_put_record(void *, const char *text, JIX_MEMINT length) {
  JIX_IO_BUFFER &b = io_buffer();
  // When text is the buffer's own start the record is already in place and only its length has to
  // be set. Otherwise the length goes to 0 first, so that io_reserve asks for length + 1 bytes and
  // not for that much on top of the old line.
  if (text != b.base) {
    b.length = 0;
    b.cursor = b.base;
    io_reserve(length, "to resize output buffer");
    std::memmove(b.base, text, static_cast<size_t>(length));
  }
  b.length = length;
  b.base[length] = '\0';
  b.cursor = b.base + length;
  g_state.req->output(&b, g_state.req->output_data);
  // JIX_IOTransfer reads this flag at the end, so that it does not add an empty line after a
  // record that has already gone out.
  g_state.line_handed_on = true;
}

void fmt_get_record(void *, JIX_IO_BUFFER *, JIX_MEMINT filled) { io_next_line(filled); }

void explicit_format_begin(JIX_IO_REQUEST *req, JIX_MEMINT n_elements, bool input) {
  NameArray months, days, am_pm;
  format_compile(req->format, static_cast<JIX_MEMINT>(std::strlen(req->format)), input, months.make(req->months, 12),
                 days.make(req->days, 7), am_pm.make(req->am_pm, 2));
  format_check_loop(n_elements);
  // Starts from an empty transfer, since g_fmt still holds the pointers and position of the
  // statement before. The format has to be compiled by now, because the first machine call follows
  // without further setup.
  g_fmt = FormatTransfer{};
  g_fmt.unit = g_state.unit;
  g_fmt.line = &io_buffer();
  g_fmt.newline = g_state.newline_chars;
  g_fmt.stdio_nonfinite = g_state.stdio_nonfinite;
  g_fmt.terminal_like = g_state.terminal;
  g_fmt.transfer_count = g_state.unit_rec ? &g_state.unit_rec->transfer_count : nullptr;
  g_fmt.put_record = fmt_put_record;
  g_fmt.get_record = fmt_get_record;
}

// The one call into the format machines (value null: the start call). The
// elements are at data, which for a structure's tag lies in the structure.
void run_format_machine(bool input, JIX_VPTR value, UCHAR *data) {
  // JIX_IOTransferValue lowers the count before it comes here, so the flag tells whether items
  // follow the current one. With two scalars it is true at the start call (2 left), true for the
  // first value (1 left) and false for the last (0 left).
  g_fmt.items_left = g_state.items_left > 0;
  if (input)
    format_input(g_fmt, value, data);
  else
    format_output(g_fmt, value, data);
}

void fmt_write_value() { run_format_machine(false, g_state.value, g_state.data); }
void fmt_read_value() { run_format_machine(true, g_state.value, g_state.data); }

// The element routines by transfer mode.
using ElementRoutine = void (*)();
// Indexed by the transfer mode, so the order is fixed by the mode numbers: even entries read and
// odd ones write. Free format is 4 and 5, explicit formats are 6 and 7.
constexpr ElementRoutine kElementRoutines[8] = {io_read_unf,    io_write_unf,     JIX_IOXdrRead,
                                                JIX_IOXdrWrite, io_read_def_form, io_write_def_form,
                                                fmt_read_value, fmt_write_value};

// ---- Structures ---------------------------------------------------------------------

// The work of a value: items are the element-routine calls it takes (one
// per leaf tag of each structure element), elements what they move.
struct Work {
  JIX_MEMINT items = 0, elements = 0;
};
// Recurses through nested structures and multiplies by the element count at each level. A
// structure array of 3 elements with a scalar tag and a 4-element array tag has 2 items and 5
// elements per structure, so it returns {6, 15}. The items must match the calls
// JIX_IOTransferValue makes, as it counts them down one by one.
Work JIX_IOCountItems(JIX_VPTR v) {
  if (!(v->flags & JIX_VAR_STRUCT)) return {1, count_of(v)};
  JIX_STRUCT_DEF *sdef = v->value.s.sdef;
  Work per_element;
  int n_tags = JIX_StructNumTags(sdef);
  for (int t = 0; t < n_tags; ++t) {
    JIX_VPTR tag = nullptr;
    JIX_StructTagInfoByIndex(sdef, t, MSG_LONGJMP, &tag);
    Work w = JIX_IOCountItems(tag);
    per_element.items += w.items;
    per_element.elements += w.elements;
  }
  const JIX_MEMINT n = count_of(v);
  return {per_element.items * n, per_element.elements * n};
}

// Appends text, first ending a non-empty line that it would push past the
// line width.
void append_wrapped(const char *text) {
  JIX_IO_BUFFER &b = io_buffer();
  auto n = static_cast<JIX_MEMINT>(std::strlen(text));
  // A text that exactly fills the line stays on it: at width 80, "}" still fits after 79
  // characters but goes to a new line after 80. An empty line is never ended here, so a text wider
  // than the line cannot cause a blank one.
  if (b.length > 0 && b.length + n > g_state.line_width) io_end_line();
  io_append(text, n);
}

// The implied-print layout of a structure: each element a block of tags,
// one tag per line as "NAME": value, indented four blanks per level.
void write_struct_implied(JIX_VPTR v, UCHAR *data, int depth) {
  JIX_STRUCT_DEF *sdef = v->value.s.sdef;
  const JIX_MEMINT n = count_of(v);
  const JIX_MEMINT elt_len = v->value.s.arr->elt_len;
  const int n_tags = JIX_StructNumTags(sdef);
  const bool several = n > 1;
  // At depth 0 a single structure has its tags at 4 blanks and its braces at 0. An array has its
  // tags at 8, its braces at 4 and its brackets at 0, which is why the closing bracket below takes
  // 8 off the indent. With several elements the indent is at least 8, so that subtraction cannot
  // go below zero.
  const std::string indent(static_cast<size_t>(4 * (depth + 1) + (several ? 4 : 0)), ' ');
  const std::string outer_indent(indent.size() - 4, ' ');
  auto append = [](const std::string &text) { io_append(text.data(), static_cast<JIX_MEMINT>(text.size())); };
  if (several) {
    io_append("[", 1);
    io_end_line();
  }
  for (JIX_MEMINT e = 0; e < n; ++e) {
    if (several) append(outer_indent);
    io_append("{", 1);
    io_end_line();
    for (int t = 0; t < n_tags; ++t) {
      JIX_VPTR tag = nullptr;
      JIX_MEMINT offset = JIX_StructTagInfoByIndex(sdef, t, MSG_LONGJMP, &tag);
      append(indent + "\"" + JIX_StructTagNameByIndex(sdef, t, MSG_LONGJMP, nullptr) + "\": ");
      // A tag that is itself a structure comes back to this function through transfer_struct, one
      // level deeper. The name is already on the line, so the nested opening brace follows it
      // directly.
      JIX_IOTransferValue(tag, data + e * elt_len + offset, depth + 1);
      if (t + 1 < n_tags) io_append(",", 1);
      io_end_line();
    }
    append(outer_indent);
    // The line of the last closing brace is left open. The caller ends it, or the code below does
    // when a bracket still has to follow.
    io_append("}", 1);
    if (several && e + 1 < n) {
      io_append(",", 1);
      io_end_line();
    }
  }
  if (several) {
    io_end_line();
    append(std::string(indent.size() - 8, ' '));
    io_append("]", 1);
  }
}

void transfer_struct(JIX_VPTR v, UCHAR *data, int depth) {
  IOState &st = g_state;
  JIX_STRUCT_DEF *sdef = v->value.s.sdef;
  const bool decorate = st.mode == JIX_IO_MODE_FREE_WRITE;
  // The flag is saved and put back because nested structures pass through here too: leaving an
  // inner one must not mark the outer one as finished.
  const bool outer = st.in_struct;
  st.in_struct = true;
  if (decorate && st.implied_print) {
    write_struct_implied(v, data, depth);
    st.in_struct = outer;
    return;
  }
  const JIX_MEMINT n = count_of(v);
  const JIX_MEMINT elt_len = v->value.s.arr->elt_len;
  const int n_tags = JIX_StructNumTags(sdef);
  for (JIX_MEMINT e = 0; e < n; ++e) {
    if (decorate) append_wrapped("{");
    for (int t = 0; t < n_tags; ++t) {
      JIX_VPTR tag = nullptr;
      JIX_MEMINT offset = JIX_StructTagInfoByIndex(sdef, t, MSG_LONGJMP, &tag);
      // The tag variable only describes type and shape, while the bytes lie in the structure. With
      // elements of 24 bytes and a tag at offset 8, the tag of element 2 starts at 2 * 24 + 8 =
      // 56.
      UCHAR *tag_data = data + e * elt_len + offset;
      JIX_IOTransferValue(tag, tag_data, depth + 1);
    }
    if (decorate) append_wrapped("}");
  }
  st.in_struct = outer;
}

// ---- The prompt of READ ----------------------------------------------------------------

// Writes a prompt value to standard output without a line end. What is left
// of the current input line is dropped, so that no later value reads it.
void write_prompt(JIX_VPTR v) {
  IOState &st = g_state;
  JIX_IO_BUFFER &b = io_buffer();
  b.length = 0;
  b.cursor = b.base;
  b.base[0] = '\0';
  // The prompt goes through the normal value path, so the state is switched to free-format writing
  // on standard output and put back afterwards. Without the restore, the next value would be
  // written instead of read.
  const int mode = st.mode, unit = st.unit;
  JIX_FILE_UNIT *rec = st.unit_rec;
  JIX_SFILE *stream = st.stream;
  const bool newline = st.newline_chars;
  st.mode = JIX_IO_MODE_FREE_WRITE;
  st.unit = JIX_FILE_UNIT_STDOUT;
  st.unit_rec = unit_record(JIX_FILE_UNIT_STDOUT);
  st.stream = st.unit_rec ? st.unit_rec->stream : nullptr;
  st.newline_chars = false;
  JIX_IOTransferValue(v, data_of(v), 0);
  // Tells terminal_line to show no prompt of its own after this one.
  st.prompt_printed = true;
  // Calls the line callback directly and not through io_end_line, which would also mark a line as
  // handed on.
  st.req->output(&b, st.req->output_data);
  st.mode = mode;
  st.unit = unit;
  st.unit_rec = rec;
  st.stream = stream;
  st.newline_chars = newline;
}

// ---- Keywords of the statements -------------------------------------------------------

struct IOKw {
  // The keyword processor fills this structure by byte offset, so a field may move only together
  // with its entry in kIOKw or its array descriptor.
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_STRING am_pm[2];
  JIX_STRING days[7];
  JIX_STRING months[12];
  JIX_MEMINT n_am_pm, n_days, n_months;
  int format_given;
  JIX_STRING format;
  JIX_LONG implied_print;
  int prompt_given;
  JIX_STRING prompt;
  JIX_LONG stdio_nonfinite;
};
// The lengths 2, 7 and 12 here and below must agree with the array fields of IOKw and with the
// counts explicit_format_begin passes to the format compiler.
const JIX_KW_ARR_DESC kAmPm = {JIX_KW_OFFSET(IOKw, am_pm), 2, 2, JIX_KW_OFFSET(IOKw, n_am_pm)};
const JIX_KW_ARR_DESC kDays = {JIX_KW_OFFSET(IOKw, days), 7, 7, JIX_KW_OFFSET(IOKw, n_days)};
const JIX_KW_ARR_DESC kMonths = {JIX_KW_OFFSET(IOKw, months), 12, 12, JIX_KW_OFFSET(IOKw, n_months)};
// Input and output statements share one keyword table, and these bits choose the entries each
// accepts: PROMPT belongs to input only, IMPLIED_PRINT and STDIO_NON_FINITE to output only.
constexpr int kKwIn = 1, kKwOut = 2;
const JIX_KW_ITEM kIOKw[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"AM_PM", JIX_TYP_STRING, kKwIn | kKwOut, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kAmPm)},
    {"DAYS_OF_WEEK", JIX_TYP_STRING, kKwIn | kKwOut, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kDays)},
    {"FORMAT", JIX_TYP_STRING, kKwIn | kKwOut, JIX_KW_ZERO, JIX_KW_OFFSET(IOKw, format_given),
     JIX_KW_OFFSET(IOKw, format)},
    {"IMPLIED_PRINT", JIX_TYP_LONG, kKwOut, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(IOKw, implied_print)},
    {"MONTHS", JIX_TYP_STRING, kKwIn | kKwOut, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kMonths)},
    {"PROMPT", JIX_TYP_STRING, kKwIn, JIX_KW_ZERO, JIX_KW_OFFSET(IOKw, prompt_given), JIX_KW_OFFSET(IOKw, prompt)},
    {"STDIO_NON_FINITE", JIX_TYP_LONG, kKwOut, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(IOKw, stdio_nonfinite)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// The keyword results of one statement, released when it leaves.
struct IOKwScope {
  // Requests point into this structure and into format, so the scope has to outlive the
  // JIX_IOTransfer call that uses them.
  IOKw kw{};
  KwFree free{kw._jix_kw_free};
  std::vector<JIX_VPTR> values;
  std::string format;
  void process(int argc, JIX_VPTR argv[], char *argk, int mask) {
    // The processor writes the plain arguments through values.data(), so there must be room for
    // argc of them before the call. Afterwards the vector shrinks to the number it returned, which
    // leaves the keyword values out.
    values.resize(static_cast<size_t>(argc));
    int n = JIX_KWProcessByOffset(argc, argv, argk, kIOKw, values.data(), mask, &kw);
    values.resize(static_cast<size_t>(n));
    // An empty FORMAT string counts as no format, and the statement falls back to free format. The
    // copy gives the engine a terminated text of its own.
    if (kw.format_given && kw.format.slen > 0) format.assign(kw.format.s, static_cast<size_t>(kw.format.slen));
  }
  void fill_names(JIX_IO_REQUEST &req) {
    // The count decides and not the array, which exists in kw whether or not the keyword was
    // given. Null tells the format compiler that there are no names for that group.
    req.months = kw.n_months ? kw.months : nullptr;
    req.days = kw.n_days ? kw.days : nullptr;
    req.am_pm = kw.n_am_pm ? kw.am_pm : nullptr;
  }
};

// A scalar string of more than two characters starting with prefix.
bool is_format_value(JIX_VPTR v, const char *prefix) {
  // The length test means that "()" is not taken as a format while "(A)" is. It also keeps strncmp
  // away from the text of an empty string.
  if (v->type != JIX_TYP_STRING || (v->flags & JIX_VAR_NOSCALAR_MASK) || v->value.str.slen <= 2) return false;
  return std::strncmp(v->value.str.s, prefix, std::strlen(prefix)) == 0;
}

// Object references with print overloads are replaced, for one statement, by
// what their overload method returns; the values are put back afterwards. An
// object whose class chain does not define the method prints as an object
// reference.
class OverloadSubstitution {
 public:
  // The methods run here, before JIX_IOTransfer starts, so a method that prints does not disturb
  // the shared state of this statement. The slots are addresses inside the caller's vector, which
  // must therefore neither grow nor shrink while this object lives.
  OverloadSubstitution(std::vector<JIX_VPTR> &values, bool implied) : values_(values) {
    const char *method = implied ? "_OVERLOADIMPLIEDPRINT" : "_OVERLOADPRINT";
    for (JIX_VPTR &v : values_) {
      if (v->type != JIX_TYP_OBJREF || (v->flags & JIX_VAR_NOSCALAR_MASK) || !overload_defines(v, method)) continue;
      JIX_VPTR result = JIX_Gettmp();
      replaced_.push_back({&v, v, result});
      // An implied print also passes the method the name to show: the variable's own name, or
      // "<Expression>" for a value that has none.
      if (implied) {
        JIX_VPTR name = JIX_StrToSTRING(is_named(v) ? JIX_VarName(v) : "<Expression>");
        JIX_OperCallOverloadMethod(method, v, result, 1, &name);
        JIX_Deltmp(name);
      } else {
        JIX_OperCallOverloadMethod(method, v, result, 0, nullptr);
      }
      v = result;
    }
  }
  ~OverloadSubstitution() {
    for (const Replaced &r : replaced_) {
      *r.slot = r.original;
      JIX_Deltmp(r.result);
    }
  }
  OverloadSubstitution(const OverloadSubstitution &) = delete;
  OverloadSubstitution &operator=(const OverloadSubstitution &) = delete;

 private:
  struct Replaced {
    JIX_VPTR *slot;
    JIX_VPTR original;
    JIX_VPTR result;
  };
  std::vector<JIX_VPTR> &values_;
  std::vector<Replaced> replaced_;
};

// ---- READS --------------------------------------------------------------------------------

struct StringSource {
  // The lines are borrowed from the source variable. next is the index of the line to hand out,
  // and first_arg serves only to name the source in the end-of-input message.
  const JIX_STRING *lines;
  JIX_MEMINT n;
  JIX_MEMINT next;
  JIX_VPTR first_arg;
};

// ---- Formatting into strings ------------------------------------------------------------

// The lines of a string formatting: a temporary string vector that doubles
// when full.
class LineCollector {
 public:
  ~LineCollector() {
    if (vector_) JIX_Deltmp(vector_);
  }
  void add(const char *text, JIX_MEMINT n) {
    // The limit is the largest 32-bit signed value, so a line of exactly 2147483647 characters is
    // still accepted.
    if (n > 2147483647) JIX_Message(JIX_M_STRING_TOO_LONG, MSG_LONGJMP, "STRING");
    if (count_ == capacity_) grow();
    auto *lines = reinterpret_cast<JIX_STRING *>(vector_->value.arr->data);
    JIX_StrStore(&lines[count_], text);
    ++count_;
  }
  // The result: a string array for several lines, a scalar string for one,
  // an empty scalar string for none.
  JIX_VPTR result() {
    JIX_VPTR r;
    // A call with lines collected gives the collecting vector away, so the result can be taken
    // only once.
    if (count_ > 1) {
      auto *out = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, count_, JIX_ARR_FILL_ZERO, &r));
      move_lines(out);
    } else {
      r = JIX_Gettmp();
      r->type = JIX_TYP_STRING;
      // The temporary owns the line's text, so freeing it frees the text.
      r->flags |= JIX_VAR_DYNAMIC;
      if (count_ == 1) move_lines(&r->value.str);
    }
    return r;
  }

 private:
  void grow() {
    JIX_MEMINT capacity = capacity_ ? capacity_ * 2 : kStart;
    JIX_VPTR bigger;
    auto *lines =
        reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, capacity, JIX_ARR_FILL_ZERO, &bigger));
    if (vector_) move_lines(lines);
    vector_ = bigger;
    capacity_ = capacity;
  }
  // Moves the collected descriptors to out and frees the collecting vector.
  void move_lines(JIX_STRING *out) {
    auto *lines = reinterpret_cast<JIX_STRING *>(vector_->value.arr->data);
    std::memcpy(out, lines, sizeof(JIX_STRING) * static_cast<size_t>(count_));
    // The old vector must be cleared before it is deleted: its descriptors still point to the
    // texts that out has just taken over, and deleting it would free them.
    std::memset(lines, 0, sizeof(JIX_STRING) * static_cast<size_t>(count_));
    JIX_Deltmp(vector_);
    vector_ = nullptr;
  }
  static constexpr JIX_MEMINT kStart = 1024;
  JIX_VPTR vector_ = nullptr;
  JIX_MEMINT count_ = 0;
  JIX_MEMINT capacity_ = 0;
};

}  // namespace

IOState &io_state() { return g_state; }

void io_reserve(JIX_MEMINT n, const char *purpose) {
  JIX_IO_BUFFER &b = io_buffer();
  // The extra byte is for the terminating null that every append writes.
  JIX_MEMINT need = b.length + n + 1;
  if (need > b.size) JIX_IOBufGrow(&b, need, 1, nullptr, purpose, MSG_LONGJMP, nullptr);
}

void io_append(const char *text, JIX_MEMINT n) {
  JIX_IO_BUFFER &b = io_buffer();
  io_reserve(n, "to resize output buffer");
  // The text is copied after the buffer may have been moved by growing, so it must not itself
  // point into the buffer.
  std::memcpy(b.base + b.length, text, static_cast<size_t>(n));
  b.length += n;
  b.base[b.length] = '\0';
  b.cursor = b.base + b.length;
}

void io_end_line() {
  JIX_IO_BUFFER &b = io_buffer();
  if (g_state.newline_chars) io_append("\n", 1);
  // The callback has to leave the buffer empty, as both JIX_IOLineToUnit and JIX_IOLineToStrings
  // do. Otherwise the next line would be appended to this one.
  g_state.req->output(&b, g_state.req->output_data);
  g_state.line_handed_on = true;
}

void io_next_line(JIX_MEMINT filled) {
  JIX_IO_BUFFER &b = io_buffer();
  // filled is the number of elements of the current value already read. The callback needs it when
  // no line is left, to clear the remaining ones before it raises the error.
  g_state.req->input(&b, g_state.req->input_data, filled);
  g_state.line_read = true;
}

// ---- The statements ------------------------------------------------------------------------

void io_print(int argc, JIX_VPTR argv[], char *argk) { JIX_IOPrintRead(0, 1, argc, argv, argk); }
// The first flag says that the first argument is the unit, the second that the statement writes.
void io_printf(int argc, JIX_VPTR argv[], char *argk) { JIX_IOPrintRead(1, 1, argc, argv, argk); }
void io_read(int argc, JIX_VPTR argv[], char *argk) { JIX_IOPrintRead(0, 0, argc, argv, argk); }
void io_readf(int argc, JIX_VPTR argv[], char *argk) { JIX_IOPrintRead(1, 0, argc, argv, argk); }

void io_reads(int argc, JIX_VPTR argv[], char *argk) {
  IOKwScope k;
  k.process(argc, argv, argk, kKwIn);
  std::vector<JIX_VPTR> &values = k.values;
  // Every target is checked before a line is taken, so a bad argument later in the list leaves the
  // earlier variables unchanged.
  for (size_t i = 1; i < values.size(); ++i)
    if (!is_named(values[i])) JIX_MessageVE_NOEXPR(values[i], MSG_LONGJMP);
  JIX_VPTR first = values[0];
  JIX_VPTR text = JIX_VarTypeConvert(first, JIX_TYP_STRING);
  // A guard and not a plain call at the end, because the transfer may leave by an exception. When
  // the source already was a string, no new variable exists and nothing is freed.
  struct FreeConverted {
    JIX_VPTR v, original;
    ~FreeConverted() {
      if (v != original) JIX_Deltmp(v);
    }
  } converted{text, first};
  // An array source gives one line per element, a scalar a single line. The structure lives on
  // this stack frame, which outlasts the transfer that reads from it.
  StringSource source{reinterpret_cast<const JIX_STRING *>(data_of(text)), count_of(text), 0, first};
  JIX_IO_REQUEST req{};
  req.count = static_cast<int32_t>(values.size() - 1);
  req.values = values.data() + 1;
  // The engine asks for an open unit record in every case, although the lines come from the
  // callback here.
  req.unit = JIX_FILE_UNIT_STDIN;
  req.flags = k.format.empty() ? JIX_IO_REQ_READS : JIX_IO_REQ_READS_FORMAT;
  req.format = k.format.empty() ? nullptr : k.format.c_str();
  req.input = JIX_IOLineFromStrings;
  req.input_data = reinterpret_cast<JIX_ULONG64>(&source);
  req.output = JIX_IOLineToUnit;
  req.reraise = 1;
  k.fill_names(req);
  JIX_IOTransfer(&req);
}

}  // namespace jix

using namespace jix;

extern "C" {

// ---- Line callbacks ----------------------------------------------------------------------------

// The terminal's line comes through the executive's line reader, with the
// prompt shown without a line end. -1 at the end of input.
static JIX_MEMINT terminal_line(JIX_IO_BUFFER *buf) {
  const IOState &st = g_state;
  // The default prompt gives way to a prompt already printed by the statement, which leaves it
  // empty, or else to the PROMPT keyword, which may be an empty string.
  std::string prompt = ": ";
  if (st.prompt_printed)
    prompt.clear();
  else if (st.req->prompt)
    prompt.assign(st.req->prompt->s ? st.req->prompt->s : "", static_cast<size_t>(st.req->prompt->slen));
  JIX_STRING line{};
  if (!JIX_RlineInternal(nullptr, JIX_RLINE_MAX + 1, &line, prompt.c_str(), 0)) return -1;
  const JIX_MEMINT n = line.slen;
  if (n + 1 > buf->size) JIX_IOBufGrow(buf, n + 1, 0, nullptr, "to read a line", MSG_LONGJMP, nullptr);
  if (n > 0) std::memcpy(buf->base, line.s, static_cast<size_t>(n));
  JIX_StrDelete(&line, 1);
  buf->base[n] = '\0';
  buf->length = n;
  buf->cursor = buf->base;
  return n;
}

void JIX_IOLineFromUnit(JIX_IO_BUFFER *buf, JIX_ULONG64, JIX_MEMINT filled) {
  const IOState &st = g_state;
  LocalErrstate es(nullptr);
  JIX_MEMINT got = st.unit == JIX_FILE_UNIT_STDIN
                       ? terminal_line(buf)
                       : JIX_SFileGets(nullptr, 0, buf, 0, st.stream, MSG_SUPPRESS, es.get());
  // A length of 0 is an empty line and a valid result; only a negative one means that no line was
  // read.
  if (got >= 0) return;
  // Saved at once, since clearing the value and looking up the file state below may change errno
  // before the message is built.
  int saved_errno = errno;
  // Has to come before the messages, because each of them leaves the function. The elements that
  // received no input are then zero or empty and hold no old values.
  JIX_IOClearRest(filled);
  if (es.has_error()) JIX_MessageThrowErrstate(MSG_IO_LONGJMP, es.get());
  const char *name = st.unit_rec ? st.unit_rec->name : "";
  // The line reader gives no line only at the end of the terminal's input.
  if (st.unit == JIX_FILE_UNIT_STDIN || JIX_FileEOF(st.unit))
    JIX_MessageSyscodeFileName(JIX_M_FILE_EOF, st.unit, name, JIX_MSG_SYSCODE_NONE, 0, MSG_IO_LONGJMP);
  JIX_MessageSyscodeFileName(JIX_M_FILE_READERR, st.unit, name, JIX_MSG_SYSCODE_ERRNO, saved_errno, MSG_IO_LONGJMP);
}

void JIX_IOLineToUnit(JIX_IO_BUFFER *buf, JIX_ULONG64) {
  const IOState &st = g_state;
  char *text = buf->base;
  JIX_MEMINT len = buf->length;
  text[len] = '\0';
  bool newline = len > 0 && text[len - 1] == '\n';
  // The line end is taken off because the two outputs treat it differently: the terminal gets it
  // as a flag, a file gets kTextLineEnd. "ab" with a line feed has length 3 and goes on as 2.
  if (newline) --len;
  const int flags = st.unit_rec ? st.unit_rec->flags : 0;
  const bool more = (flags & JIX_FILE_F_MORE) != 0;
  if (st.unit == JIX_FILE_UNIT_STDOUT || st.unit == JIX_FILE_UNIT_STDERR || ((flags & JIX_FILE_F_TTY) && more)) {
    int tflags = 0x30 + (more ? JIX_TOUT_F_MORE : 0) + (st.unit == JIX_FILE_UNIT_STDERR ? JIX_TOUT_F_STDERR : 0) +
                 (newline ? JIX_TOUT_F_NLPOST : 0);
    JIX_Tout(tflags, text, static_cast<int>(len));
  } else {
    if (newline) {  // the block has room for terminators beyond its size
      std::memcpy(text + len, kTextLineEnd, kTextLineEndLen);
      len += kTextLineEndLen;
    }
    LocalErrstate es(nullptr);
    // A failed write to a terminal is ignored. For other files the buffer is emptied before the
    // error leaves, just as after a successful write.
    if (JIX_SFileWrite(text, 1, len, st.stream, MSG_SUPPRESS, es.get()) != len && !st.terminal && es.has_error()) {
      buf->length = 0;
      buf->cursor = buf->base;
      JIX_MessageThrowErrstate(MSG_IO_LONGJMP, es.get());
    }
  }
  buf->length = 0;
  buf->cursor = buf->base;
  buf->base[0] = '\0';
}

void JIX_IOLineFromStrings(JIX_IO_BUFFER *buf, JIX_ULONG64 data, JIX_MEMINT filled) {
  auto *source = reinterpret_cast<StringSource *>(data);
  // Each call uses up one string, so a statement that needs more lines than the source has ends
  // here, with the rest of its current value cleared.
  if (source->next >= source->n) {
    JIX_IOClearRest(filled);
    JIX_Message(JIX_M_READS_EOF, MSG_IO_LONGJMP, JIX_VarName(source->first_arg));
  }
  const JIX_STRING &line = source->lines[source->next++];
  const JIX_MEMINT need = JIX_MEMINT{line.slen} + 1;
  if (need > buf->size) JIX_IOBufGrow(buf, need, 0, nullptr, "to resize input buffer", MSG_LONGJMP, nullptr);
  if (line.slen > 0) std::memcpy(buf->base, line.s, static_cast<size_t>(line.slen));
  buf->base[line.slen] = '\0';
  buf->length = line.slen;
  buf->cursor = buf->base;
}

void JIX_IOLineToStrings(JIX_IO_BUFFER *buf, JIX_ULONG64 data) {
  buf->base[buf->length] = '\0';
  reinterpret_cast<LineCollector *>(data)->add(buf->base, buf->length);
  buf->length = 0;
  buf->cursor = buf->base;
  buf->base[0] = '\0';
}

// ---- Values ------------------------------------------------------------------------------------

void JIX_IOClearRest(JIX_MEMINT filled) {
  IOState &st = g_state;
  // Nothing is cleared before the first value has been set or when the current one is already
  // complete.
  if (!st.value || filled >= st.elts) return;
  // With 10 elements of 8 bytes and 4 filled, this points to byte 32, and the 48 bytes from there
  // on are cleared.
  UCHAR *from = st.data + filled * st.elt_size;
  JIX_MEMINT n = st.elts - filled;
  // Strings are freed when they own their text, and emptied either way.
  if (st.value->type == JIX_TYP_STRING) JIX_StrDelete(reinterpret_cast<JIX_STRING *>(from), n);
  std::memset(from, 0, static_cast<size_t>(n * st.elt_size));
  // Lowering the count makes a second call with the same filled value do nothing.
  st.elts = filled;
}

void JIX_IOTransferValue(JIX_VPTR v, UCHAR *data, int depth) {
  IOState &st = g_state;
  if (v->flags & JIX_VAR_STRUCT) {
    transfer_struct(v, data, depth);
    return;
  }
  st.value = v;
  st.data = data;
  st.elts = count_of(v);
  st.elt_size = var_is_array(v) ? v->value.arr->elt_len : type_size(v->type);
  st.byte_len = st.elts * st.elt_size;
  // Lowered before the routine runs, so that the routine sees how many items follow its own.
  --st.items_left;
  kElementRoutines[st.mode & 7]();
  // A scalar string that has received a text of its own is marked dynamic, so that the text is
  // freed together with the variable.
  if (v->type == JIX_TYP_STRING && !(v->flags & JIX_VAR_NOSCALAR_MASK) && v->value.str.stype)
    v->flags |= JIX_VAR_DYNAMIC;
}

// ---- The engine ------------------------------------------------------------------------------

JIX_EXPORT int JIX_IOTransfer(JIX_IO_REQUEST *req) {
  IOState &st = g_state;
  // Clears what the last statement left behind, flags such as prompt_printed and line_handed_on
  // included.
  st = IOState{};
  st.req = req;
  st.flags = req->flags;
  st.mode = req->flags & JIX_IO_MODE_MASK;
  st.unit = req->unit;
  const bool detached = (req->flags & JIX_IO_F_DETACHED) != 0;
  const bool input = (req->flags & JIX_IO_F_INPUT) != 0;
  const bool formatted = (req->flags & JIX_IO_F_FORMAT) != 0;
  const bool free_format = (req->flags & JIX_IO_F_FREE) != 0;

  // 1. The unit.
  if (!detached) {
    JIX_FileEnsureStatus(MSG_IO_LONGJMP, st.unit,
                         JIX_FILE_REQ_OPEN | (input ? JIX_FILE_REQ_READ : JIX_FILE_REQ_WRITE));
    // Text for a terminal or a graphical console needs the display out of graphics mode first.
    if (unit_record(st.unit)->flags & (JIX_FILE_F_TTY | JIX_FILE_F_GUI)) JIX_GrLeaveGraphics(0);
  }
  // Asked for detached transfers as well, since the code below uses the unit's record in every
  // case.
  JIX_FileEnsureStatus(MSG_IO_LONGJMP, st.unit, JIX_FILE_REQ_OPEN);
  JIX_FILE_UNIT *rec = unit_record(st.unit);
  st.unit_rec = rec;
  st.stream = rec->stream;

  // 2. The work: items and elements.
  JIX_MEMINT n_elements = 0;
  // Counted before anything moves: the format check takes the number of elements, and the element
  // routines rely on items_left from the first call on.
  for (int i = 0; i < req->count; ++i) {
    Work w = JIX_IOCountItems(req->values[i]);
    st.items_left += w.items;
    n_elements += w.elements;
  }

  // 3. The state.
  st.terminal = !detached && (rec->flags & (JIX_FILE_F_TTY | JIX_FILE_F_GUI));
  st.gui = !detached && (rec->flags & JIX_FILE_F_GUI);
  st.line_width = st.terminal ? JIX_FileTermColumns() : rec->width;
  // A unit without a usable width wraps at 80 columns.
  if (st.line_width <= 0) st.line_width = 80;
  st.newline_chars = !(req->flags & JIX_IO_F_NO_NEWLINE);
  st.implied_print = req->implied_print != 0;
  st.stdio_nonfinite = req->stdio_nonfinite != 0;
  JIX_IO_BUFFER &b = io_buffer();
  if (b.size < st.line_width + 1)
    JIX_IOBufGrow(&b, st.line_width + 1, 0, nullptr, "to resize Input/Output buffer", MSG_LONGJMP, nullptr);
  b.length = 0;
  b.cursor = b.base;
  b.base[0] = '\0';
  if (st.terminal) JIX_UicbRlineInterruptWarn();

  // 4. Refusals.
  char file_text[JIX_MSG_FILENAME_LEN];
  // Only the refusal of formatted I/O is raised as an I/O error; the other one is an ordinary
  // error. The file text is built first because the second message prints it.
  auto refuse = [&](int code, const char *kind) {
    JIX_MessageFileName(code, st.unit, rec->name, file_text);
    JIX_Message(code, code == JIX_M_FILE_CNTFORMIO ? MSG_IO_LONGJMP : MSG_LONGJMP, kind, file_text);
  };
  if (st.gui && (req->flags & JIX_IO_F_UNFORMATTED)) refuse(JIX_M_FILE_CNTUNFORMIO, "Graphical User Interface");
  if (free_format || formatted) {
    if (rec->flags & JIX_FILE_F_XDR) refuse(JIX_M_FILE_CNTFORMIO, "XDR");
    if (rec->flags & JIX_FILE_F_UNIX_F77) refuse(JIX_M_FILE_CNTFORMIO, "FORTRAN Unix f77 unformatted");
  }
  // Pointers and object references are refused except in free-format output, or when the unit
  // carries JIX_FILE_F_SR.
  if (!(rec->flags & JIX_FILE_F_SR) && st.mode != JIX_IO_MODE_FREE_WRITE)
    for (int i = 0; i < req->count; ++i) JIX_VarEnsureAllowed(req->values[i], kHeapTypesMask, 1, 0, 0);

  // 5. Explicit formats.
  if (formatted) {
    // All targets are checked before the format is compiled and before any input is used up.
    if (input)
      for (int i = 0; i < req->count; ++i)
        if (!is_named(req->values[i])) JIX_MessageVarError(JIX_M_WRITE_TO_TEMP, req->values[i], MSG_LONGJMP);
    explicit_format_begin(req, n_elements, input);
  }

  // 6.
  rec->transfer_count = 0;
  if (st.gui) JIX_UicbUpdateLog(0);

  // 7, 8. The values, under the engine's own catch point.
  bool failed = false;
  MessageUnwind caught{};
  // Only unformatted transfers on such a unit have a begin and an end step around their values.
  // Errors raised before the try block leave at once, whatever reraise says.
  const bool f77 = (req->flags & JIX_IO_F_UNFORMATTED) && (rec->flags & JIX_FILE_F_UNIX_F77);
  try {
    if (f77) io_f77_begin(st, input);
    if (formatted) {
      // The start call is made even for an empty value list, so a format without values is still
      // run.
      run_format_machine(input, nullptr, nullptr);
    }
    for (int i = 0; i < req->count; ++i) {
      // An interrupt stops between two values and is not an error: an output line that was begun
      // is still ended below, and the function returns 1.
      if (JIX_BailOut(0)) break;
      JIX_VPTR v = req->values[i];
      if (v->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(v, MSG_LONGJMP);
      // In a free-format READ an expression is a prompt: READ, 'Value: ', x shows the text and
      // reads only x. It is skipped silently when the unit is no terminal. With the PROMPT keyword
      // given this does not apply, and the expression is refused by the next test.
      if (!(req->flags & JIX_IO_F_EXPR_OK) && !req->prompt && st.mode == JIX_IO_MODE_FREE_READ && !is_named(v)) {
        if (st.terminal) write_prompt(v);
        continue;
      }
      if (input && !(req->flags & JIX_IO_F_EXPR_OK) && !is_named(v)) JIX_MessageVE_NOEXPR(v, MSG_LONGJMP);
      JIX_IOTransferValue(v, data_of(v), 0);
      // Under implied print a scalar that is not the last value gets a line of its own. The last
      // line is ended after the loop, as for other output.
      if (st.implied_print && !var_is_array(v) && i + 1 < req->count) io_end_line();
    }
    // Ends the last line unless it is empty and lines have already gone out. A PRINT without
    // values has handed on nothing, so it still writes its empty line.
    if (!input && (free_format || formatted) && !(b.length == 0 && st.line_handed_on)) io_end_line();
  } catch (const MessageUnwind &e) {
    failed = true;
    caught = e;
  }

  // 9. Cleanup.
  if (f77) {
    try {
      // Runs after a failure too, so that the begin step always gets its counterpart. An error
      // raised here is reported only if there was none before, because the first one names the
      // cause.
      io_f77_end(st, input);
    } catch (const MessageUnwind &e) {
      if (!failed) caught = e;
      failed = true;
    }
  }
  // The reader at the other end may be waiting for this output, so it is not left in the stream's
  // buffer.
  if (!input && (rec->flags & (JIX_FILE_F_PIPE | JIX_FILE_F_SOCKET)))
    JIX_SFileFlush(st.stream, MSG_SUPPRESS, nullptr);
  if (!input && formatted) JIX_GraphicsNoop();
  if (st.gui) JIX_UicbUpdateLog(1);
  // The request and the values belong to the caller and may be gone after the return, so the
  // shared state must not keep pointing to them.
  st.req = nullptr;
  st.value = nullptr;
  if (!failed) return 1;
  // Thrown only now, after the cleanup above has run. A caller without reraise gets 0 instead.
  if (req->reraise) throw caught;
  return 0;
}

// ---- Front ends -------------------------------------------------------------------------------

int JIX_IOPrintRead(int unit_given, int write, int argc, JIX_VPTR *argv, char *argk) {
  IOKwScope k;
  k.process(argc, argv, argk, write ? kKwOut : kKwIn);
  // Works on a copy, from which the unit and a format value are removed without touching the
  // parsed arguments.
  std::vector<JIX_VPTR> values = k.values;
  int unit = write ? JIX_FILE_UNIT_STDOUT : JIX_FILE_UNIT_STDIN;
  if (unit_given) {
    unit = JIX_LongScalar(values.front());
    values.erase(values.begin());
  }
  // Without a FORMAT keyword, a leading string that starts with "$(" is the format, provided
  // another value follows it. A single such string is an ordinary value and is printed as it
  // stands.
  if (k.format.empty() && values.size() >= 2 && is_format_value(values.front(), "$(")) {
    k.format.assign(values.front()->value.str.s, static_cast<size_t>(values.front()->value.str.slen));
    values.erase(values.begin());
  }
  bool implied = write && k.kw.implied_print;
  // Declared after values and so destroyed before it, which the restoring destructor needs. It
  // must also come after the erasures above, since these would shift the slots it remembers.
  std::optional<OverloadSubstitution> overloads;
  if (write) overloads.emplace(values, implied);
  JIX_IO_REQUEST req{};
  req.count = static_cast<int32_t>(values.size());
  req.values = values.data();
  req.unit = unit;
  if (write)
    req.flags = k.format.empty() ? JIX_IO_REQ_PRINT : JIX_IO_REQ_PRINT_FORMAT;
  else
    req.flags = k.format.empty() ? JIX_IO_REQ_READ : JIX_IO_REQ_READ_FORMAT;
  req.format = k.format.empty() ? nullptr : k.format.c_str();
  req.input = JIX_IOLineFromUnit;
  req.output = JIX_IOLineToUnit;
  req.reraise = 1;
  k.fill_names(req);
  req.implied_print = implied ? 1 : 0;
  req.stdio_nonfinite = write && k.kw.stdio_nonfinite ? 1 : 0;
  if (!write && k.kw.prompt_given) req.prompt = &k.kw.prompt;
  return JIX_IOTransfer(&req);
}

JIX_EXPORT void JIX_Print(int argc, JIX_VPTR *argv, char *argk) { JIX_IOPrintRead(0, 1, argc, argv, argk); }
JIX_EXPORT void JIX_PrintF(int argc, JIX_VPTR *argv, char *argk) { JIX_IOPrintRead(1, 1, argc, argv, argk); }

JIX_EXPORT JIX_VPTR JIX_IOFormatToString(int n, JIX_VPTR *values, JIX_STRING *format, int overload_mode,
                                         JIX_STRING **names, int stdio_nonfinite) {
  // A copy, because a format may be taken off its end and objects may be replaced in it, while the
  // caller's array has to stay as it is.
  std::vector<JIX_VPTR> list(values, values + n);
  std::string fmt;
  if (format && format->slen > 0) fmt.assign(format->s, static_cast<size_t>(format->slen));
  // Without a format and without overloads a single value needs no transfer; a type conversion
  // gives the result directly, with bytes handled by a conversion of their own.
  if (fmt.empty() && overload_mode == 0) {
    if (n == 1) {
      JIX_VPTR v = list.front();
      return v->type == JIX_TYP_BYTE ? JIX_CvtByteToString(v) : JIX_VarTypeConvert(v, JIX_TYP_STRING);
    }
    JIX_VPTR last = list.back();
    // Here the format is the last value and a plain "(" is enough, whereas PRINT and READ look at
    // the first value and want "$(".
    if (is_format_value(last, "(") || is_format_value(last, "$(")) {
      fmt.assign(last->value.str.s, static_cast<size_t>(last->value.str.slen));
      // Only the descriptor is copied, so the caller's format then shares its text with the value
      // and must not outlive it.
      if (format) *format = last->value.str;
      list.pop_back();
    }
  }
  std::optional<OverloadSubstitution> overloads;
  // Mode 0 leaves objects as they are, mode 2 calls the implied-print method and other modes the
  // print method.
  if (overload_mode) overloads.emplace(list, overload_mode == 2);
  LineCollector lines;
  JIX_IO_REQUEST req{};
  req.count = static_cast<int32_t>(list.size());
  req.values = list.data();
  req.unit = JIX_FILE_UNIT_STDOUT;
  // Without line feeds, each line handed to the collector is exactly the text of one result
  // string.
  req.flags = (fmt.empty() ? JIX_IO_REQ_STRING : JIX_IO_REQ_STRING_FORMAT) | JIX_IO_F_NO_NEWLINE;
  req.format = fmt.empty() ? nullptr : fmt.c_str();
  req.output = JIX_IOLineToStrings;
  req.output_data = reinterpret_cast<JIX_ULONG64>(&lines);
  req.reraise = 1;
  req.implied_print = overload_mode == 2 ? 1 : 0;
  req.stdio_nonfinite = stdio_nonfinite ? 1 : 0;
  if (names) {
    // The order months, days, am_pm is fixed. An entry may be null, and one that is not must hold
    // 12, 7 or 2 names.
    req.months = names[0];
    req.days = names[1];
    req.am_pm = names[2];
  }
  JIX_IOTransfer(&req);
  // Taken after the transfer has ended its last line. If the transfer throws instead, the
  // collector's destructor frees the lines gathered so far.
  return lines.result();
}

}  // extern "C"
