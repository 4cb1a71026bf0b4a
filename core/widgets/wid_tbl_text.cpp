// Conversion between a table's cells and text (see wid_tbl.hpp): the display
// text of a cell with its FORMAT or its type's default output format, the
// edit text, and the parse of edited text back into the cell's type.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/formats/freeformat.hpp"
#include "runtime/messages/unwind.hpp"
#include "widgets/wid_tbl.hpp"
#include "widgets/widgets.hpp"

namespace {

// The text goes in as an argument, not as the format, so a percent sign in it is printed as it
// stands. Text too long for the buffer is cut.
void put(char *text, size_t size, const char *s) {
  if (!size) return;
  std::snprintf(text, size, "%s", s);
}

template <class T> void print(char *text, size_t size, const char *format, T v) {
  if (size) std::snprintf(text, size, format, v);
}

// The texts of non-finite values, by sign and NaN.
const char *non_finite(double v, bool single) {
  // signbit also sees the sign of a NaN, which a comparison with zero would not. The texts are 13
  // characters wide for single and 16 for double precision, like the finite formats in
  // default_text.
  const bool neg = std::signbit(v);
  if (std::isnan(v))
    return single ? (neg ? "         -NaN" : "          NaN") : (neg ? "            -NaN" : "             NaN");
  return single ? (neg ? "         -Inf" : "          Inf") : (neg ? "       -Infinity" : "        Infinity");
}

// The display text of a value with its type's default output format.
bool default_text(int type, const void *data, char *text, size_t size) {
  // Numbers come out right-aligned in a fixed width; JIX_WidgetTableConvertCell strips the padding
  // afterwards. The # flag keeps trailing zeros, so a float of 1.5 reads 1.50000. Types without a
  // case return false and the cell has no text.
  switch (type) {
    case JIX_TYP_BYTE: print(text, size, "%4d", static_cast<int>(*static_cast<const UCHAR *>(data))); break;
    case JIX_TYP_INT: print(text, size, "%8d", static_cast<int>(*static_cast<const int16_t *>(data))); break;
    case JIX_TYP_LONG: print(text, size, "%12ld", static_cast<long>(*static_cast<const int32_t *>(data))); break;
    case JIX_TYP_UINT: print(text, size, "%8u", static_cast<unsigned>(*static_cast<const uint16_t *>(data))); break;
    case JIX_TYP_ULONG:
      print(text, size, "%12lu", static_cast<unsigned long>(*static_cast<const uint32_t *>(data)));
      break;
    case JIX_TYP_LONG64: print(text, size, "%22" PRId64, *static_cast<const int64_t *>(data)); break;
    case JIX_TYP_ULONG64: print(text, size, "%22" PRIu64, *static_cast<const uint64_t *>(data)); break;
    case JIX_TYP_FLOAT: {
      const double v = *static_cast<const float *>(data);
      if (std::isfinite(v))
        print(text, size, "%#13.6g", v);
      else
        put(text, size, non_finite(v, true));
      break;
    }
    case JIX_TYP_DOUBLE: {
      const double v = *static_cast<const double *>(data);
      if (std::isfinite(v))
        print(text, size, "%#16.8g", v);
      else
        put(text, size, non_finite(v, false));
      break;
    }
    case JIX_TYP_COMPLEX:
      jix::JIX_FormatComplex(*static_cast<const JIX_COMPLEX *>(data), text, size, false, false);
      break;
    case JIX_TYP_DCOMPLEX:
      jix::JIX_FormatDComplex(*static_cast<const JIX_DCOMPLEX *>(data), text, size, false, false);
      break;
    case JIX_TYP_STRING: {
      const JIX_STRING &s = *static_cast<const JIX_STRING *>(data);
      // The length comes from slen, and an empty string passes "" so that its pointer is not used.
      if (size) std::snprintf(text, size, "%.*s", s.slen > 0 ? s.slen : 0, s.slen > 0 ? s.s : "");
      break;
    }
    default: return false;
  }
  return true;
}

// The value formatted by the formatted-output engine with the table's
// calendar names; false when it made nothing.
bool formatted_text(int type, const void *data, const JIX_STRING *format, const TABLE_INFO *names, char *text,
                    size_t size) {
  JIX_VPTR v = jix::table_scalar(type, data);
  // A copy of the descriptor, since the engine takes a non-const pointer; the characters are still
  // shared with the caller's format.
  JIX_STRING fmt = *format;
  JIX_STRING *name_sets[3] = {names ? names->months : nullptr, names ? names->days : nullptr,
                              names ? names->ampm : nullptr};
  JIX_VPTR out = nullptr;
  // A format error leaves by exception; the scalar is freed before it goes on to the caller.
  try {
    out = JIX_IOFormatToString(1, &v, &fmt, 0, name_sets, 0);
  } catch (const jix::MessageUnwind &) {
    JIX_Deltmp(v);
    throw;
  }
  JIX_Deltmp(v);
  if (!out) return false;
  const JIX_STRING *line = nullptr;
  if (out->type == JIX_TYP_STRING)
    line = (out->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_STRING *>(out->value.arr->data)
                                        : &out->value.str;
  // Copied out before the temporary that holds the characters is freed. Of an array result, just
  // the first string is used.
  std::string s = line && line->slen > 0 ? std::string(line->s, static_cast<size_t>(line->slen)) : std::string();
  JIX_Deltmp(out);
  // Drops one closing newline, but not when it is the whole text.
  if (s.size() > 1 && s.back() == '\n') s.pop_back();
  put(text, size, s.c_str());
  return true;
}

// Tells two failures apart. Text that is not a number gives 0 and leaves data alone. Text that
// ends before anything is read makes sscanf return EOF, so a zero is stored and the negative count
// returned, which JIX_WidgetTableSetCellText takes as success: emptying a numeric cell sets it to
// 0.
template <class T> int scan(const char *text, const char *format, void *data, int bits) {
  T v{};
  const int count = std::sscanf(text, format, &v);
  if (count == 0) return 0;
  if (count < 1) v = T{};
  if constexpr (std::is_integral_v<T>) {
    const uint64_t u = static_cast<uint64_t>(v);
    // Keeps the low bits and does not clamp: 300 in a byte cell becomes 44, and -1 becomes 255.
    switch (bits) {
      case 8: *static_cast<UCHAR *>(data) = static_cast<UCHAR>(u & 0xff); break;
      case 16: *static_cast<uint16_t *>(data) = static_cast<uint16_t>(u & 0xffff); break;
      case 32: *static_cast<uint32_t *>(data) = static_cast<uint32_t>(u); break;
      default: *static_cast<uint64_t *>(data) = u; break;
    }
  } else {
    *static_cast<T *>(data) = v;
  }
  return count;
}

// Parses text into data of type; the scan's count (0: nothing read).
int parse(int type, const char *text, void *data) {
  // Leading tabs, spaces and commas are skipped, so ",5" reads as 5. A string keeps them as part
  // of its value.
  if (type != JIX_TYP_STRING) text += std::strspn(text, "\t ,");
  switch (type) {
    case JIX_TYP_BYTE: return scan<long long>(text, "%lld", data, 8);
    case JIX_TYP_INT: return scan<long long>(text, "%lld", data, 16);
    case JIX_TYP_UINT: return scan<unsigned long long>(text, "%llu", data, 16);
    case JIX_TYP_LONG: return scan<long long>(text, "%lld", data, 32);
    case JIX_TYP_ULONG: return scan<unsigned long long>(text, "%llu", data, 32);
    case JIX_TYP_LONG64: return scan<uint64_t>(text, "%" SCNu64, data, 64);  // read as unsigned, kept as the bits
    case JIX_TYP_ULONG64: return scan<uint64_t>(text, "%" SCNu64, data, 64);
    case JIX_TYP_FLOAT:
    case JIX_TYP_DOUBLE: {
      const bool single = type == JIX_TYP_FLOAT;
      // Tried before sscanf; a nonzero result means data has been filled.
      if (int r = JIX_ParseNaNInf(text, data, single ? 1 : 0)) return r;
      // The exponent conversion writes into the text, so it gets a copy. JIX_FltD2ERestore is
      // paired with it and runs ahead of the returns below.
      std::string copy(text);
      JIX_FltD2E(copy.data(), 0);
      double v = 0;
      const int count = std::sscanf(copy.c_str(), "%lf", &v);
      JIX_FltD2ERestore();
      if (count == 0) return 0;
      if (count < 1) v = 0;
      if (single)
        *static_cast<float *>(data) = static_cast<float>(v);
      else
        *static_cast<double *>(data) = v;
      return count;
    }
    case JIX_TYP_COMPLEX:
    // Success here is a result of zero or more, which is mapped to this function's own rule that 0
    // means nothing was read.
    case JIX_TYP_DCOMPLEX: return JIX_ParseComplex(text, data, type == JIX_TYP_COMPLEX, 1) >= 0 ? 1 : 0;
    default: return 0;
  }
}

}  // namespace

// Mode 1 parses text into data; other modes write data's text, with format if there is one.
// Returns 0 on failure. A parse may return a negative count that still means a stored value, so
// test for zero, not for a positive result.
int JIX_WidgetTableConvertCell(int mode, int type, void *data, const JIX_STRING *format, char *text, size_t size,
                               const TABLE_INFO *names, WIDGET_REC *w, int64_t column, int64_t row) {
  if (type == JIX_TYP_UNDEF) return 0;
  auto blank = [&] {
    // Uses the lookup that does not create a record; some_blank spares the cell lookup when no
    // cell is blank.
    TableModel *m = w ? JIX_WidgetTableFind(w) : nullptr;
    return m && m->some_blank && JIX_WidgetTableIsBlankCell(w, column, row);
  };
  int result;
  if (mode == 1) {
    if (type == JIX_TYP_STRING) {
      JIX_StrStore(static_cast<JIX_STRING *>(data), text);
      return 1;
    }
    return parse(type, text, data);
  }
  if (size) text[0] = 0;
  // A blank cell succeeds with empty text, which sets it apart from a failed conversion.
  if (blank()) return 1;
  if (mode != 1 && format && format->slen > 0) {
    if (!formatted_text(type, data, format, names, text, size)) return 0;
    result = 1;
  } else {
    if (!default_text(type, data, text, size)) return 0;
    result = 1;
  }
  // Removes the padding from "%12ld" and the like. Strings are left alone, as their leading spaces
  // belong to the value. memmove is needed because the ranges overlap, and the + 1 moves the
  // terminator too. Text that was all padding counts as a failure.
  if (type != JIX_TYP_STRING && size) {
    const size_t skip = std::strspn(text, "\t ");
    std::memmove(text, text + skip, std::strlen(text + skip) + 1);
    if (!text[0]) result = 0;
  }
  return result;
}

int JIX_WidgetTableGetCellText(WIDGET_REC *w, TABLE_INFO *info, int64_t column, int64_t row, char *buffer,
                               size_t size) {
  if (size) buffer[0] = 0;
  int type;
  void *data = JIX_WidgetTableCellAddress(info, column, row, &type);
  if (!data) return 0;
  return JIX_WidgetTableConvertCell(0, type, data, JIX_WidgetTableFormatCell(info, column, row), buffer, size, info,
                                    w, column, row);
}

// Passes no format, so the user edits the plain default text rather than output that a FORMAT has
// decorated and parse might not read back.
int JIX_WidgetTableGetCellEditText(WIDGET_REC *w, TABLE_INFO *info, int64_t column, int64_t row, char *buffer,
                                   size_t size) {
  if (size) buffer[0] = 0;
  int type;
  void *data = JIX_WidgetTableCellAddress(info, column, row, &type);
  if (!data) return 0;
  return JIX_WidgetTableConvertCell(2, type, data, nullptr, buffer, size, info, w, column, row);
}

// Parses into scratch first, so text that cannot be read leaves the cell as it was. Structure,
// pointer and object cells are refused.
int JIX_WidgetTableSetCellText(WIDGET_REC *w, TABLE_INFO *info, int64_t column, int64_t row, const char *text) {
  int type;
  void *data = JIX_WidgetTableCellAddress(info, column, row, &type);
  if (!data || type == JIX_TYP_STRUCT || type == JIX_TYP_PTR || type == JIX_TYP_OBJREF) return 0;
  // Zeroed, so that for a string cell JIX_StrStore starts from an empty descriptor.
  JIX_ALLTYPES scratch{};
  const int result = JIX_WidgetTableConvertCell(1, type, &scratch, nullptr, const_cast<char *>(text),
                                                std::strlen(text), info, w, column, row);
  if (!result) {
    if (type == JIX_TYP_STRING) JIX_StrDelete(&scratch.str, 1);
    return 0;
  }
  if (type == JIX_TYP_STRING) {
    // The cell's old string is freed and the new descriptor moved in. The cell then owns the
    // characters, so scratch must not be deleted on this path.
    JIX_StrDelete(static_cast<JIX_STRING *>(data), 1);
    *static_cast<JIX_STRING *>(data) = scratch.str;
  } else {
    std::memcpy(data, &scratch, JIX_TypeSizeFunc(type));
  }
  return result;
}
