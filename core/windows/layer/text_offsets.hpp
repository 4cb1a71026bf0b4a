// Positions in the texts of edit controls. The toolkit counts a control's
// text in UTF-16 units; the core keeps its texts as UTF-8 bytes with "\r\n"
// line breaks, which the toolkit shows as one line break. These convert
// exactly between the two counts: a position between the two bytes of a
// "\r\n", or inside a character's bytes, counts as the position before it.
// Bytes that are not UTF-8 count one unit each. Header only: the toolkit's
// back end, a library of its own, uses it too.
#pragma once

#include <cstddef>
#include <string_view>

namespace jix {

namespace text_offsets_detail {

// The character (or line break) at byte i: its length in bytes and in
// UTF-16 units.
inline void step(std::string_view t, std::size_t i, std::size_t *bytes, long *units) {
  const auto c = static_cast<unsigned char>(t[i]);
  *bytes = 1;
  *units = 1;
  if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') {
    *bytes = 2;
    return;
  }
  std::size_t n = 0;
  if (c >= 0xF0 && c <= 0xF4)
    n = 4;
  else if (c >= 0xE0 && c <= 0xEF)
    n = 3;
  else if (c >= 0xC2 && c <= 0xDF)
    n = 2;
  if (n == 0 || i + n > t.size()) return;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(t[i + k]) & 0xC0) != 0x80) return;
  *bytes = n;
  *units = n == 4 ? 2 : 1;
}

// Walks the whole characters of text from its start while fits(bytes,
// units) accepts the position after the next one: the byte offset and the
// UTF-16 position reached.
template <class Fits> inline void walk(std::string_view text, Fits fits, std::size_t *byte_offset, long *position) {
  std::size_t i = 0;
  long at = 0;
  while (i < text.size()) {
    std::size_t bytes;
    long units;
    step(text, i, &bytes, &units);
    if (!fits(i + bytes, at + units)) break;
    at += units;
    i += bytes;
  }
  *byte_offset = i;
  *position = at;
}

}  // namespace text_offsets_detail

inline std::size_t utf16_to_byte_offset(std::string_view text, long pos16) {
  std::size_t i;
  long at;
  text_offsets_detail::walk(
      text, [pos16](std::size_t, long units) { return units <= pos16; }, &i, &at);
  return i;
}

inline long byte_to_utf16_offset(std::string_view text, std::size_t bytes_wanted) {
  std::size_t i;
  long at;
  text_offsets_detail::walk(
      text, [bytes_wanted](std::size_t bytes, long) { return bytes <= bytes_wanted; }, &i, &at);
  return at;
}

// The text's length in UTF-16 units.
inline long utf16_length(std::string_view text) { return byte_to_utf16_offset(text, text.size()); }

// The offsets the widgets give a program: bytes of the text with a "\r\n"
// counted once (as one line break). A byte offset of the text as such an
// offset (inside a "\r\n": before it), and back (the byte offset where
// that many counted bytes lie before; past the end: the end).
inline long byte_to_text_offset(std::string_view text, std::size_t bytes) {
  bytes = bytes < text.size() ? bytes : text.size();
  long breaks = 0;
  for (std::size_t i = 0; i < bytes && i + 1 < text.size(); ++i)
    if (text[i] == '\r' && text[i + 1] == '\n') ++breaks;
  return static_cast<long>(bytes) - breaks;
}

inline std::size_t text_offset_to_byte(std::string_view text, long offset) {
  std::size_t i = 0;
  for (long counted = 0; i < text.size() && counted < offset; ++counted)
    i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
  return i;
}

// The same offsets from and to the toolkit's UTF-16 positions.
inline long utf16_to_text_offset(std::string_view text, long pos16) {
  return byte_to_text_offset(text, utf16_to_byte_offset(text, pos16));
}
inline long text_offset_to_utf16(std::string_view text, long offset) {
  return byte_to_utf16_offset(text, text_offset_to_byte(text, offset));
}
// The text's length in those offsets.
inline long text_offset_length(std::string_view text) { return byte_to_text_offset(text, text.size()); }

}  // namespace jix
