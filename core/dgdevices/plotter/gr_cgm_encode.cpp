// The three encodings of the CGM device: binary elements (headers, byte,
// word, fixed-point real and string parameters, partitioned parameter lists)
// collected in the output buffer, the clear-text encoding written as lines of
// tokens, and the NCAR variant that cuts the binary stream into records.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "dgdevices/plotter/gr_cgm.hpp"

namespace jix {
namespace {

// An even size, so a full partition needs no pad byte. With the top bit set its length word is
// 0xFFFE, the bit telling the reader that another partition follows.
constexpr int kPartitionMax = 32766;
// Limit on the prepared clear text, with doubled quotes counted twice.
constexpr int kMaxPrepared = 3975;

JIX_CGM_STATE &st() { return cgm_state(); }

// ---- Raw bytes into the buffer --------------------------------------------

void write_raw(const UCHAR *data, int n) {
  JIX_PoutRaw(static_cast<int>(st().unit), reinterpret_cast<const char *>(data), n);
}

void flush_binary() {
  JIX_CGM_STATE &s = st();
  if (s.buffer_len > 0) write_raw(s.buffer, s.buffer_len);
  s.buffer_len = 0;
}

void put_be16(UCHAR *p, int v) {
  p[0] = static_cast<UCHAR>((v >> 8) & 0xFF);
  p[1] = static_cast<UCHAR>(v & 0xFF);
}

// Writes the NCAR record: the count word, zeros up to the record size, and
// then a fresh record.
void write_record() {
  JIX_CGM_STATE &s = st();
  if (s.buffer_len > JIX_CGM_RECORD_SIZE)
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Too many bytes in the last NCAR record");
  // The count leaves out the four header bytes: a full record of 1440 counts 1436. It is known
  // only now, so the header is filled in last.
  put_be16(s.buffer, s.buffer_len - 4);
  put_be16(s.buffer + 2, s.record_flags);
  std::memset(s.buffer + s.buffer_len, 0, static_cast<size_t>(JIX_CGM_RECORD_SIZE - s.buffer_len));
  write_raw(s.buffer, JIX_CGM_RECORD_SIZE);
  // The flags go back to their default before the reset, because cgm_reset_buffer copies them into
  // the header of the next record.
  s.record_flags = JIX_CGM_RECORD_FLAGS;
  cgm_reset_buffer();
}

// Room for n more bytes: the buffer (binary) or the record (NCAR) is written
// when they would not fit.
void make_room(int n) {
  // For NCAR only n of 1 or 2 is tested, which is what raw_byte and raw_word ask for; a larger n
  // would get no check there.
  JIX_CGM_STATE &s = st();
  if (s.encoding == JIX_CGM_NCAR) {
    if ((n == 1 && s.buffer_len >= JIX_CGM_RECORD_SIZE) || (n == 2 && s.buffer_len > JIX_CGM_RECORD_SIZE - 2))
      write_record();
  } else if (s.buffer_len + n > JIX_CGM_BUFFER_SIZE) {
    flush_binary();
  }
}

void raw_byte(int v) {
  make_room(1);
  JIX_CGM_STATE &s = st();
  s.buffer[s.buffer_len++] = static_cast<UCHAR>(v & 0xFF);
}

void raw_word(int v) {
  make_room(2);
  JIX_CGM_STATE &s = st();
  put_be16(s.buffer + s.buffer_len, v);
  s.buffer_len += 2;
}

// ---- Binary elements -------------------------------------------------------

int even(int n) { return n + (n & 1); }

// Before a parameter byte: the next partition's word when the current one
// is used up.
void next_partition_if_needed() {
  // partitions_left counts the current partition too, so 1 means the last one. The length word
  // goes out through raw_word and not param_byte, as it is not part of the announced parameter
  // bytes.
  JIX_CGM_STATE &s = st();
  if (s.bytes_left > 0 || s.partitions_left <= 1) return;
  s.partitions_left--;
  if (s.partitions_left > 1) {
    raw_word(0x8000 | kPartitionMax);
    s.bytes_left = kPartitionMax;
  } else {
    raw_word(s.last_partition);
    s.bytes_left = even(s.last_partition);
  }
}

void corrupted() { JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "The CGM stream has been corrupted"); }

void param_byte(int v) {
  next_partition_if_needed();
  JIX_CGM_STATE &s = st();
  // Reached when more parameter bytes are written than the header announced.
  if (s.bytes_left <= 0) corrupted();
  raw_byte(v);
  s.bytes_left--;
}

void bin_header(int cls, int id, int n) {
  JIX_CGM_STATE &s = st();
  // Class from bit 12, id from bit 5, length in the low five bits: class 4, id 1 with 8 bytes
  // gives 0x4028. A length field of 31 means that the real length follows in its own word.
  const int head = (cls << 12) | (id << 5);
  if (n <= 30) {
    raw_word(head | n);
  } else {
    raw_word(head | 31);
    raw_word(n <= 32767 ? n : 0x8000 | kPartitionMax);
  }
  if (n <= 32767) {
    s.partitions_left = 1;
    s.last_partition = n;
    // The pad byte is included here: 5 parameter bytes leave 6 to write, and bin_end supplies the
    // sixth.
    s.bytes_left = even(n);
  } else {
    // Rounded up: n = 70000 gives 3 partitions, two of 32766 and a last one of 4468.
    s.partitions_left = (n + kPartitionMax - 1) / kPartitionMax;
    s.last_partition = n - (s.partitions_left - 1) * kPartitionMax;
    s.bytes_left = kPartitionMax;
  }
}

void bin_end() {
  JIX_CGM_STATE &s = st();
  if (s.bytes_left == 1 && s.partitions_left <= 1) param_byte(0);
  if (s.bytes_left != 0 || s.partitions_left > 1) {
    // The counters are cleared before the error is raised, so that the abandoned element leaves no
    // partition state behind.
    s.bytes_left = 0;
    s.partitions_left = 0;
    corrupted();
  }
  s.partitions_left = 0;
}

void bin_byte(int v) { param_byte(v); }

void bin_word(int v) {
  param_byte(v >> 8);
  param_byte(v);
  JIX_CGM_STATE &s = st();
  if (s.bytes_left == 1 && s.partitions_left > 1) param_byte(0);
}

// A real in 16.16 fixed point: a value past its range (a line width of
// 1e30) is held to the range, one that is not a number is 0.
void bin_real(double v) {
  v = std::isnan(v) ? 0.0 : std::clamp(v, -32768.0, 32767.0);
  // Rounding down keeps the fraction non-negative for negative values too: -1.25 becomes -2 and
  // 0.75, written as the words 0xFFFE and 0xC000.
  const double whole = std::floor(v);
  bin_word(static_cast<int>(whole));
  bin_word(static_cast<int>((v - whole) * 65536.0));
}

void bin_string(const char *text, int n) {
  // The length prefix is part of the element's parameters, so the n given to the header has to
  // include it: 10 characters take 11 bytes, 300 take 303.
  if (n < 255) {
    bin_byte(n);
  } else {
    bin_byte(255);
    bin_word(n);
  }
  for (int i = 0; i < n; i++) param_byte(static_cast<UCHAR>(text[i]));
}

int bin_prepare(const char *, int n) { return n; }

// ---- NCAR records ----------------------------------------------------------

void ncar_header(int cls, int id, int n) {
  JIX_CGM_STATE &s = st();
  // Full size of the element with its header and pad. One that fits in a record is not split over
  // two; a larger one runs on, with make_room writing records as they fill.
  const int total = even(n) + (n <= 30 ? 2 : 4);
  if (total < JIX_CGM_RECORD_SIZE && s.buffer_len + total > JIX_CGM_RECORD_SIZE) write_record();
  if (cls == 0) {
    if (id == 1)
      s.record_flags |= 0x400;
    else if (id == 2)
      s.record_flags |= 0x200;
    else if (id == 3) {
      // The write comes before the flag is set, since write_record resets the flags. A record of 4
      // bytes holds just its header and is used as it is.
      if (s.buffer_len > 4) write_record();
      s.record_flags |= 0x800;
    }
  }
  put_be16(s.buffer, 0);
  put_be16(s.buffer + 2, s.record_flags);
  bin_header(cls, id, n);
}

void ncar_flush() {
  if (st().buffer_len > 4) write_record();
}

// ---- Clear text ------------------------------------------------------------

std::string g_prepared;
bool g_has_prepared = false;

JIX_POUT_CNTL *out() { return &st().out; }

const char *element_name(int cls, int id) {
  struct Name {
    int cls, id;
    const char *name;
  };
  static const Name kNames[] = {
      {0, 1, "BEGMF"},      {0, 2, "ENDMF"},     {0, 3, "BEGPIC"},       {0, 4, "BEGPICBODY"},  {0, 5, "ENDPIC"},
      {1, 1, "MFVERSION"},  {1, 2, "MFDESC"},    {1, 9, "MAXCOLRINDEX"}, {1, 11, "MFELEMLIST"}, {2, 7, "BACKCOLR"},
      {4, 1, "LINE"},       {4, 4, "TEXT"},      {4, 7, "POLYGON"},      {4, 9, "CELLARRAY"},   {5, 2, "LINETYPE"},
      {5, 3, "LINEWIDTH"},  {5, 4, "LINECOLR"},  {5, 14, "TEXTCOLR"},    {5, 15, "CHARHEIGHT"}, {5, 16, "CHARORI"},
      {5, 18, "TEXTALIGN"}, {5, 22, "INTSTYLE"}, {5, 23, "FILLCOLR"},    {5, 34, "COLRTABLE"},
  };
  // The clear-text encoding can write only elements listed above, so a new element needs a row
  // there.
  for (const Name &n : kNames)
    if (n.cls == cls && n.id == id) return n.name;
  corrupted();
  return "";
}

void text_header(int cls, int id, int) { JIX_Pout(out(), JIX_POUT_F_SL, nullptr, element_name(cls, id)); }
void text_end() { JIX_Pout(out(), JIX_POUT_F_EL, nullptr, ";"); }
void text_byte(int v) { JIX_Pout(out(), 0, "%d", v & 0xFF); }
// The low 16 bits are read as signed, so 65535 is written as -1.
void text_word(int v) { JIX_Pout(out(), 0, "%d", static_cast<int>(static_cast<int16_t>(v))); }
void text_real(double v) {
  // Whole numbers are written without decimals. The bound keeps the cast within int; larger
  // values, infinities and NaN take the other branch.
  if (v == std::floor(v) && std::fabs(v) < 2147483648.0)
    JIX_Pout(out(), 0, "%d", static_cast<int>(v));
  else
    JIX_Pout(out(), 0, "%f", v);
}
void text_string(const char *, int) {
  // The arguments are ignored. A prepared empty string still gives a pair of double quotes; the
  // flag tells it from no string at all.
  if (g_has_prepared) {
    std::string quoted(1, '"');
    quoted += g_prepared;
    quoted += '"';
    JIX_Pout(out(), 0, nullptr, quoted.c_str());
  } else {
    JIX_Pout(out(), 0, nullptr, "''");
  }
  g_prepared.clear();
  g_has_prepared = false;
}
void text_flush() {}
int text_prepare(const char *text, int n) {
  g_prepared.clear();
  for (int i = 0; i < n && static_cast<int>(g_prepared.size()) < kMaxPrepared; i++) {
    if (text[i] == '"') {
      // A quote is doubled, so a"b counts as 4 characters. The loop stops when the pair would pass
      // the limit, so a pair is never cut in half.
      if (static_cast<int>(g_prepared.size()) + 2 > kMaxPrepared) break;
      g_prepared += '"';
    }
    g_prepared += text[i];
  }
  g_has_prepared = true;
  return static_cast<int>(g_prepared.size());
}

// The entries are positional and must follow the field order of JIX_CGM_ENCODING.
const JIX_CGM_ENCODING kBinary = {bin_header, bin_end,    bin_byte,     bin_word,
                                  bin_real,   bin_string, flush_binary, bin_prepare};
const JIX_CGM_ENCODING kText = {text_header, text_end,    text_byte,  text_word,
                                text_real,   text_string, text_flush, text_prepare};
const JIX_CGM_ENCODING kNcar = {ncar_header, bin_end,    bin_byte,   bin_word,
                                bin_real,    bin_string, ncar_flush, bin_prepare};

}  // namespace

const JIX_CGM_ENCODING *cgm_encoding(int encoding) {
  if (encoding == JIX_CGM_TEXT) return &kText;
  if (encoding == JIX_CGM_NCAR) return &kNcar;
  // Any other value selects binary.
  return &kBinary;
}

void cgm_text_token(const char *token) { JIX_Pout(out(), 0, nullptr, token); }

void cgm_reset_buffer() {
  JIX_CGM_STATE &s = st();
  s.buffer_len = 0;
  // The encoding, the buffer and the record flags must be set before this call; without a buffer
  // the length stays 0.
  if (s.encoding == JIX_CGM_NCAR && s.buffer) {
    put_be16(s.buffer, 0);
    put_be16(s.buffer + 2, s.record_flags);
    s.buffer_len = 4;
  }
}

}  // namespace jix
