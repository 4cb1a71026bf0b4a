/*
 * Implements the language's unit routines: opening and closing files and sockets, positioning,
 * status, copying, truncating and polling. Each routine first sorts its arguments with a keyword
 * table into a local structure, then checks the unit against a set of requirements, and only then
 * works on the unit's stream. OPENR, OPENW and OPENU share JIX_FileOpen and differ in the access
 * bits they pass. Failures normally raise an error; with the ERROR keyword the open routines and
 * SOCKET store a code in the caller's variable instead. The session's VAX_FLOAT default is the one
 * piece of state kept here, and it feeds later opens.
 */
#include "files/streams/unit_routines.hpp"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/interp/keywords.hpp"
#include "files/fileop.hpp"
#include "files/streams/lun.hpp"
#include "files/streams/stdunits.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {

// Read by JIX_FileOpen as the preset of the VAX_FLOAT keyword, so a change affects later opens and
// not units already open.
bool g_vax_float_default = false;

// Unit checks of the routines.
constexpr int kReqSeekable = JIX_FILE_REQ_OPEN | JIX_FILE_REQ_NOTTY | JIX_FILE_REQ_NOGUI | JIX_FILE_REQ_NOPIPE |
                             JIX_FILE_REQ_NORAWIO | JIX_FILE_REQ_NOSOCKET;
// Everything positioning needs plus write access; also used for the destination of COPY_LUN.
constexpr int kReqTruncatable = kReqSeekable | JIX_FILE_REQ_WRITE;
constexpr int kReqEof = JIX_FILE_REQ_OPEN | JIX_FILE_REQ_NORAWIO;
constexpr int kReqListener = JIX_FILE_REQ_USER | JIX_FILE_REQ_OPEN | JIX_FILE_REQ_LISTEN;
// A unit number from the user range with nothing open on it.
constexpr int kReqFreeUserUnit = JIX_FILE_REQ_USER | JIX_FILE_REQ_CLOSED;
constexpr int kReqInput = JIX_FILE_REQ_OPEN | JIX_FILE_REQ_READ;
constexpr int kReqCopySource = kReqSeekable | JIX_FILE_REQ_READ;

// 2^31: FSTAT's counts from here on need the 64-bit structure.
constexpr JIX_LONG64 kLongLimit = JIX_LONG64{1} << 31;

// Buffer sizes below this are taken as "the kind's default".
constexpr JIX_LONG kMinBufsize = 512;


void store_long(JIX_VPTR v, JIX_LONG value) { JIX_StoreScalar(v, JIX_TYP_LONG, &value); }
void store_long64(JIX_VPTR v, JIX_LONG64 value) { JIX_StoreScalar(v, JIX_TYP_LONG64, &value); }

// The action of an open routine: with ERROR failures are recorded, neither
// printed nor raised.
int open_action(JIX_VPTR error, int io_error) {
  if (error) {
    // The code is stored into this variable later, so an expression is refused before anything is
    // opened.
    need_named(error);
    return MSG_RET | MSG_ATTR_NOPRINT;
  }
  // Without io_error a failure is returned to the caller rather than raised.
  return io_error ? MSG_IO_LONGJMP : MSG_RET;
}

// The first string of a scalar or array argument ("" when empty).
std::string first_string(JIX_VPTR v) {
  // The value is taken as a string without a check, so the callers test the type first. Of an
  // array only element 0 counts.
  const JIX_STRING *s = (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<JIX_STRING *>(v->value.arr->data)
                                                   : &v->value.str;
  return s->slen ? std::string(s->s, static_cast<size_t>(s->slen)) : std::string();
}

// A file name whose extension is ".jpg" or ".jpeg" is opened as a C stream.
bool wants_stdio(const std::string &name) {
  // Only the last dot matters: "a.tar.JPG" matches, while "pics.jpg/raw" gives ".jpg/raw" and does
  // not.
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const char *ext = name.c_str() + dot;
  return strcasecmp(ext, ".jpg") == 0 || strcasecmp(ext, ".jpeg") == 0;
}

// Runs a routine's keyword processing and releases what it kept on return.
template <class Kw> struct Keywords {
  // Declared before free, so the values still exist when free is destroyed.
  Kw kw{};
  KwFree free{kw._jix_kw_free};
  std::vector<JIX_VPTR> plain;
  int n = 0;
  // One slot more than argc keeps the vector from being empty; n is the number of plain arguments
  // left once the keywords are taken out.
  Keywords(int argc, JIX_VPTR argv[], char *argk, const JIX_KW_ITEM *table) : plain(static_cast<size_t>(argc) + 1) {
    n = JIX_KWProcessByOffset(argc, argv, argk, table, plain.data(), 1, &kw);
  }
  // For tables with rows that lack JIX_KW_ZERO: such a field keeps its preset value when the
  // keyword is not given.
  Keywords(int argc, JIX_VPTR argv[], char *argk, const JIX_KW_ITEM *table, const Kw &preset)
      : kw(preset), plain(static_cast<size_t>(argc) + 1) {
    n = JIX_KWProcessByOffset(argc, argv, argk, table, plain.data(), 1, &kw);
  }
};

// The LONG unit numbers of an argument (scalar or array).
std::vector<JIX_LONG> unit_numbers(JIX_VPTR v) {
  if (!(v->flags & JIX_VAR_ARRAY)) return {JIX_LongScalar(v)};
  // A type other than LONG is converted into a temporary, which is released below once its values
  // are copied; the caller's own variable is left alone.
  JIX_VPTR longs = v->type == JIX_TYP_LONG ? v : JIX_VarTypeConvert(v, JIX_TYP_LONG);
  const auto *data = reinterpret_cast<const JIX_LONG *>(longs->value.arr->data);
  std::vector<JIX_LONG> out(data, data + longs->value.arr->n_elts);
  if (longs != v) JIX_Deltmp(longs);
  return out;
}

// ---- OPENR, OPENW, OPENU -------------------------------------------------

struct OpenKw {
  // The table rows address the fields of this structure by offset, and this macro has to stay the
  // first member.
  JIX_KW_RESULT_FIRST_FIELD;
  int flags;   // attribute bits of the flag keywords
  int access;  // APPEND
  // Common target of keywords that are accepted but have no effect; nothing reads it.
  int ignored;
  JIX_LONG ignored_long;
  JIX_STRING ignored_string;
  // Tells BUFSIZE=0, which asks for no buffering, from no BUFSIZE at all.
  int bufsize_given;
  JIX_LONG bufsize;
  JIX_VPTR error;
  int get_lun;
  int noexpand;
  // Needed apart from the value because STDIO=0 also switches off the choice by file extension.
  int stdio_given;
  int stdio;
  int swap_little;
  int vax_float;
  JIX_LONG64 width;
};

// All flag keywords share the one field, each with its own bit, so a new flag needs a row but no
// new member.
#define OPEN_FLAG(name, bit) \
  { name, JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | (bit), nullptr, JIX_KW_OFFSET(OpenKw, flags) }
#define OPEN_IGNORED(name) \
  { name, JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(OpenKw, ignored) }
#define OPEN_FIELD(name, type, field) \
  { name, type, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(OpenKw, field) }

// The rows stand in alphabetical order and end with a null name. SWAP_IF_LITTLE_ENDIAN acts and
// SWAP_IF_BIG_ENDIAN is ignored, so the host is taken to be little-endian.
const JIX_KW_ITEM kOpenKeywords[] = {
    {"APPEND", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | JIX_FILE_ACCESS_APPEND, nullptr,
     JIX_KW_OFFSET(OpenKw, access)},
    OPEN_IGNORED("BINARY"),
    OPEN_IGNORED("BLOCK"),
    {"BUFSIZE", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(OpenKw, bufsize_given), JIX_KW_OFFSET(OpenKw, bufsize)},
    OPEN_FLAG("COMPRESS", JIX_FILE_F_COMPRESS),
    OPEN_FLAG("DELETE", JIX_FILE_F_DELETE),
    {"ERROR", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(OpenKw, error)},
    OPEN_FIELD("EXTENDSIZE", JIX_TYP_LONG, ignored_long),
    OPEN_FLAG("F77_UNFORMATTED", JIX_FILE_F_UNIX_F77),
    OPEN_IGNORED("FIXED"),
    OPEN_IGNORED("FORTRAN"),
    OPEN_FIELD("GET_LUN", JIX_TYP_LONG, get_lun),
    OPEN_FIELD("INITIALSIZE", JIX_TYP_LONG, ignored_long),
    OPEN_IGNORED("LIST"),
    OPEN_FIELD("MACCREATOR", JIX_TYP_STRING, ignored_string),
    OPEN_FIELD("MACTYPE", JIX_TYP_STRING, ignored_string),
    OPEN_FLAG("MORE", JIX_FILE_F_MORE),
    OPEN_IGNORED("NOAUTOMODE"),
    OPEN_FIELD("NOEXPAND_PATH", JIX_TYP_LONG, noexpand),
    OPEN_IGNORED("NONE"),
    OPEN_IGNORED("SEGMENTED"),
    {"STDIO", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(OpenKw, stdio_given), JIX_KW_OFFSET(OpenKw, stdio)},
    OPEN_IGNORED("STREAM"),
    OPEN_IGNORED("SUPERSEDE"),
    OPEN_FLAG("SWAP_ENDIAN", JIX_FILE_F_SWAP_ENDIAN),
    OPEN_IGNORED("SWAP_IF_BIG_ENDIAN"),
    OPEN_FIELD("SWAP_IF_LITTLE_ENDIAN", JIX_TYP_LONG, swap_little),
    OPEN_IGNORED("VARIABLE"),
    // Not zeroed: preset to the session's VAX_FLOAT default.
    {"VAX_FLOAT", JIX_TYP_LONG, 1, 0, nullptr, JIX_KW_OFFSET(OpenKw, vax_float)},
    OPEN_FIELD("WIDTH", JIX_TYP_LONG64, width),
    OPEN_FLAG("XDR", JIX_FILE_F_XDR),
    {nullptr, 0, 0, 0, nullptr, nullptr}};

#undef OPEN_FLAG
#undef OPEN_IGNORED
#undef OPEN_FIELD

// No BUFSIZE gives the default, 0 or less gives unbuffered, 100 is under 512 and gives the default
// again, and 4096 is used as it is.
JIX_FILEINT mapped_bufsize(const OpenKw &kw) {
  if (!kw.bufsize_given) return JIX_SFILE_BUF_DEFAULT;
  if (kw.bufsize <= 0) return JIX_SFILE_BUF_UNBUFFERED;
  return kw.bufsize < kMinBufsize ? JIX_SFILE_BUF_DEFAULT : kw.bufsize;
}

// ---- SOCKET --------------------------------------------------------------

struct SocketKw {
  JIX_KW_RESULT_FIRST_FIELD;
  // ACCEPT names a unit, so its presence is recorded apart from its number.
  int accept_given;
  JIX_LONG accept;
  int connect_given, read_given, write_given;
  double connect_timeout, read_timeout, write_timeout;
  JIX_VPTR error;
  int get_lun;
  int listen;
  // Output only: receives the port of the opened socket. The port to use is a plain argument.
  JIX_VPTR port;
  int rawio;
  int stdio;
  int swap;  // SWAP_ENDIAN or SWAP_IF_LITTLE_ENDIAN
  int ignored;
  JIX_LONG64 width;
};

// SWAP_ENDIAN and SWAP_IF_LITTLE_ENDIAN both write 1 into the same field, so either one turns
// swapping on.
const JIX_KW_ITEM kSocketKeywords[] = {
    {"ACCEPT", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(SocketKw, accept_given), JIX_KW_OFFSET(SocketKw, accept)},
    {"CONNECT_TIMEOUT", JIX_TYP_DOUBLE, 1, JIX_KW_ZERO, JIX_KW_OFFSET(SocketKw, connect_given),
     JIX_KW_OFFSET(SocketKw, connect_timeout)},
    {"ERROR", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SocketKw, error)},
    {"GET_LUN", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SocketKw, get_lun)},
    {"LISTEN", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SocketKw, listen)},
    {"PORT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SocketKw, port)},
    {"RAWIO", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SocketKw, rawio)},
    {"READ_TIMEOUT", JIX_TYP_DOUBLE, 1, JIX_KW_ZERO, JIX_KW_OFFSET(SocketKw, read_given),
     JIX_KW_OFFSET(SocketKw, read_timeout)},
    {"STDIO", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SocketKw, stdio)},
    {"SWAP_ENDIAN", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | 1, nullptr, JIX_KW_OFFSET(SocketKw, swap)},
    {"SWAP_IF_BIG_ENDIAN", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SocketKw, ignored)},
    {"SWAP_IF_LITTLE_ENDIAN", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | 1, nullptr,
     JIX_KW_OFFSET(SocketKw, swap)},
    {"WIDTH", JIX_TYP_LONG64, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SocketKw, width)},
    {"WRITE_TIMEOUT", JIX_TYP_DOUBLE, 1, JIX_KW_ZERO, JIX_KW_OFFSET(SocketKw, write_given),
     JIX_KW_OFFSET(SocketKw, write_timeout)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// 2.5 seconds become 2500; zero, negative values and anything under a millisecond become 0.
int32_t timeout_ms(double seconds) { return seconds > 0 ? static_cast<int32_t>(seconds * 1000) : 0; }

// The port argument into the options; false after reporting an empty name.
bool socket_port(JIX_VPTR v, JIX_SFILE_OPEN_OPTS &opts, std::string &name_store, int action, JIX_ERRSTATE *es) {
  // No port argument leaves the choice of port open.
  if (!v) {
    opts.any_port = 1;
    return true;
  }
  if (v->type == JIX_TYP_STRING) {
    name_store = first_string(v);
    if (name_store.empty()) {
      JIX_MessageSyscode2(JIX_M_FILE_SOCKET_NULLPORTNAME, JIX_MSG_SYSCODE_NONE, 0, action, es);
      return false;
    }
    // Points into name_store, which therefore has to live until the socket is opened; socket_open
    // keeps it in a local of its own.
    opts.port_name = name_store.c_str();
    return true;
  }
  opts.port = JIX_LongScalar(v);
  return true;
}

// The body of SOCKET; returns the error code (0 on success).
int socket_open(Keywords<SocketKw> &k, int action, JIX_ERRSTATE *es) {
  // Works in one of three ways: ACCEPT takes a connection from a listening unit, LISTEN creates
  // such a unit, and otherwise it connects to a host and port. Each way fills opts, and the common
  // part then picks the unit, opens the stream and registers it. Wrong argument counts and
  // conflicting keywords are raised even when ERROR is given; other failures follow action.
  SocketKw &kw = k.kw;
  int n = k.n;
  JIX_VPTR *plain = k.plain.data();
  int flags = JIX_FILE_F_SOCKET | (kw.stdio ? JIX_FILE_F_STDIO : 0) | (kw.rawio ? JIX_FILE_F_RAWIO : 0) |
              (kw.listen ? JIX_FILE_F_SOCKET_LISTEN : 0) | (kw.swap ? JIX_FILE_F_SWAP_ENDIAN : 0);
  JIX_SFILE_OPEN_OPTS opts{};
  opts.options = JIX_SFILE_OPT_SOCKET;
  if (kw.accept_given && kw.listen) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  std::string host, port_name;
  if (kw.accept_given) {
    // The host and port belong to the listener, so only the new unit may be named.
    if (n != 1) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    if (!JIX_FileCheckUnit(kw.accept, kReqListener, action, es)) return es->global_code;
    // The check before guarantees an open listening unit, so the record can be used without a
    // test.
    opts.listener = unit_record(kw.accept)->stream;
  } else if (kw.listen) {
    // The port is optional here; without it any port will do.
    if (!socket_port(n > 1 ? plain[1] : nullptr, opts, port_name, action, es)) return es->global_code;
  } else {
    if (n < 3) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    JIX_VPTR h = plain[1];
    if (h->type != JIX_TYP_STRING) {
      JIX_MessageSyscode2(JIX_M_FILE_BADNAME, JIX_MSG_SYSCODE_NONE, 0, action, es, JIX_VarName(h));
      return es->global_code;
    }
    // An array of one element still passes as a single name.
    if ((h->flags & JIX_VAR_ARRAY) && h->value.arr->n_elts > 1) JIX_MessageVE_NOTSCALAR(h, MSG_LONGJMP);
    host = first_string(h);
    // The local machine when no host is named.
    if (host.empty()) host = "localhost";
    if (!socket_port(plain[2], opts, port_name, action, es)) return es->global_code;
  }
  // One timeout given fills in all three; those not given were zeroed by the table and become 0.
  if (kw.connect_given || kw.read_given || kw.write_given) {
    opts.connect_timeout = timeout_ms(kw.connect_timeout);
    opts.read_timeout = timeout_ms(kw.read_timeout);
    opts.write_timeout = timeout_ms(kw.write_timeout);
  }
  int unit;
  if (kw.get_lun) {
    // The number found is stored in this argument, so it must be a variable and not an expression.
    need_named(plain[0]);
    unit = JIX_FileNextUnit(0, JIX_FILE_UNIT_NONE, action, es);
    if (unit == JIX_FILE_UNIT_NONE) return es->global_code;
  } else {
    unit = JIX_LongScalar(plain[0]);
  }
  // Also run on a number that GET_LUN has just found, so both paths reach the open with a free
  // user unit.
  if (!JIX_FileCheckUnit(unit, kReqFreeUserUnit, action, es)) return es->global_code;
  // The host is an empty string with ACCEPT and LISTEN; a socket is opened for both reading and
  // writing.
  JIX_SFILE *s = JIX_SFileOpen(unit, host.c_str(), JIX_FILE_ACCESS_R | JIX_FILE_ACCESS_W, flags,
                               JIX_SFILE_BUF_DEFAULT, 2, &opts, action, es);
  if (!s) return es->global_code;
  int port = JIX_SFileGetPort(s);
  JIX_FileUnitRegister(unit, s, static_cast<JIX_MEMINT>(kw.width), kw.get_lun, MSG_IO_LONGJMP, nullptr);
  // Stored after the unit is registered, so a failed call leaves the caller's variable unchanged.
  if (kw.get_lun) store_long(plain[0], unit);
  // This is how the caller learns the port when none was named.
  if (kw.port) store_long(kw.port, port);
  return 0;
}


// Writes one tag of a structure element by name.
template <class T> void put_tag(char *record, JIX_STRUCT_DEF *sdef, const char *tag, T value) {
  // The bytes are copied as they are, so T must have exactly the tag's type: a LONG put into a
  // 64-bit tag would fill only half of it. An unknown tag name raises an error.
  JIX_MEMINT offset = JIX_StructTagInfoByName(sdef, tag, MSG_LONGJMP, nullptr);
  std::memcpy(record + offset, &value, sizeof value);
}

// COPY_LUN and SKIP_LUN: the source unit, the destination (COPY_LUN only)
// and an optional count of bytes or, with LINES, of lines.
void JIX_FileCopySkipLun(int argc, JIX_VPTR argv[], char *argk, bool copy) {
  // Both routines run the same code: for SKIP_LUN the destination stays null and the bytes or
  // lines are only read past.
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int eof;
    int lines;
    JIX_VPTR transfer_count;
  };
  static const JIX_KW_ITEM kTable[] = {
      {"EOF", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, eof)},
      {"LINES", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, lines)},
      {"TRANSFER_COUNT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, transfer_count)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Keywords<Kw> k(argc, argv, argk, kTable);
  // The count follows the units, so it is the third plain argument for COPY_LUN and the second for
  // SKIP_LUN.
  int units = copy ? 2 : 1;
  if (k.n < units) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  JIX_FILEINT count = -1;  // to the end of the file
  if (k.n > units) {
    count = JIX_FILEINTScalar(k.plain[units]);
    // Keeps a caller's -5 from being read as the -1 that means "to the end".
    if (count < 0) count = 0;
  }
  // EOF wins over a count given as well.
  if (k.kw.eof) count = -1;
  JIX_LONG from = JIX_LongScalar(k.plain[0]);
  JIX_FileCheckUnit(from, kReqCopySource, MSG_IO_LONGJMP, nullptr);
  JIX_SFILE *dst = nullptr;
  if (copy) {
    JIX_LONG to = JIX_LongScalar(k.plain[1]);
    JIX_FileCheckUnit(to, kReqTruncatable, MSG_IO_LONGJMP, nullptr);
    dst = unit_record(to)->stream;
  }
  JIX_SFILE *src = unit_record(from)->stream;
  JIX_FILEINT moved = 0;
  // Set to 0 up front, before anything has been moved.
  if (k.kw.transfer_count) store_long64(k.kw.transfer_count, 0);
  // The count is stored before an error unwinds, so that a handler sees
  // how much was moved.
  struct StoreCount {
    // moved is held by reference, so the destructor stores the value the copy has reached and not
    // the 0 it started with.
    JIX_VPTR var;
    const JIX_FILEINT &moved;
    ~StoreCount() {
      if (var) store_long64(var, moved);
    }
  } store{k.kw.transfer_count, moved};
  if (k.kw.lines)
    JIX_FileOpCopyLines(src, dst, count, &moved, MSG_IO_LONGJMP, nullptr);
  else
    JIX_FileOpCopyBytes(src, dst, count, &moved, MSG_IO_LONGJMP, nullptr);
}

}  // namespace

JIX_VPTR ur_fstat(int, JIX_VPTR argv[], char *) {
  JIX_VPTR arg = argv[0];
  // A variable tied to a file stands for its unit.
  JIX_LONG unit = (arg->flags & JIX_VAR_FILE) ? arg->value.arr->file_unit : JIX_LongScalar(arg);
  // No requirement beyond a valid number, because a closed unit is also a legal question here.
  JIX_FileCheckUnit(unit, 0, MSG_IO_LONGJMP, nullptr);
  JIX_FILE_UNIT *rec = unit_record(unit);
  JIX_LONG64 transfers = 0, position = 0;
  JIX_SFILE_STAT st{};
  if (rec) {
    transfers = rec->transfer_count;
    position = JIX_FilePos(unit);
    // A GUI unit is not asked for a status, so its size and times stay 0.
    if (!(rec->flags & JIX_FILE_F_GUI)) JIX_SFileStat(rec->stream, &st, MSG_IO_LONGJMP, nullptr);
  }
  // One large count is enough to switch all three: a file of 3000000000 bytes is over 2147483648
  // and gets the 64-bit structure even at position 0.
  bool wide = transfers >= kLongLimit || position >= kLongLimit || st.size >= kLongLimit;
  JIX_STRUCT_DEF *sdef = wide ? JIX_StructDefFSTAT64() : JIX_StructDefFSTAT();
  JIX_VPTR result = nullptr;
  char *record = JIX_MakeTempStruct(sdef, 1, nullptr, &result, 1);
  put_tag<JIX_LONG>(record, sdef, "UNIT", unit);
  // A closed unit returns with UNIT as the only tag written here.
  if (!rec) return result;
  JIX_MEMINT name_at = JIX_StructTagInfoByName(sdef, "NAME", MSG_LONGJMP, nullptr);
  // NAME is a string descriptor and not raw bytes, so it is stored through the string routine
  // instead of put_tag.
  JIX_StrStore(reinterpret_cast<JIX_STRING *>(record + name_at), rec->name ? rec->name : "");
  int f = rec->flags;
  put_tag<UCHAR>(record, sdef, "OPEN", 1);
  put_tag<UCHAR>(record, sdef, "ISATTY", (f & JIX_FILE_F_TTY) ? 1 : 0);
  put_tag<UCHAR>(record, sdef, "ISAGUI", (f & JIX_FILE_F_GUI) ? 1 : 0);
  put_tag<UCHAR>(record, sdef, "INTERACTIVE", (f & (JIX_FILE_F_TTY | JIX_FILE_F_GUI)) ? 1 : 0);
  put_tag<UCHAR>(record, sdef, "XDR", (f & JIX_FILE_F_XDR) ? 1 : 0);
  put_tag<UCHAR>(record, sdef, "COMPRESS", (f & JIX_FILE_F_COMPRESS) ? 1 : 0);
  put_tag<UCHAR>(record, sdef, "READ", (rec->access & JIX_FILE_ACCESS_R) ? 1 : 0);
  put_tag<UCHAR>(record, sdef, "WRITE", (rec->access & JIX_FILE_ACCESS_W) ? 1 : 0);
  put_tag<JIX_LONG64>(record, sdef, "ATIME", st.atime);
  put_tag<JIX_LONG64>(record, sdef, "CTIME", st.ctime);
  put_tag<JIX_LONG64>(record, sdef, "MTIME", st.mtime);
  if (wide) {
    put_tag<JIX_LONG64>(record, sdef, "TRANSFER_COUNT", transfers);
    put_tag<JIX_LONG64>(record, sdef, "CUR_PTR", position);
    put_tag<JIX_LONG64>(record, sdef, "SIZE", st.size);
  } else {
    // Nothing is cut off by these casts, as all three values are below 2^31 in this branch.
    put_tag<JIX_LONG>(record, sdef, "TRANSFER_COUNT", static_cast<JIX_LONG>(transfers));
    put_tag<JIX_LONG>(record, sdef, "CUR_PTR", static_cast<JIX_LONG>(position));
    put_tag<JIX_LONG>(record, sdef, "SIZE", static_cast<JIX_LONG>(st.size));
  }
  return result;
}

void ur_copy_lun(int argc, JIX_VPTR argv[], char *argk) { JIX_FileCopySkipLun(argc, argv, argk, true); }
void ur_skip_lun(int argc, JIX_VPTR argv[], char *argk) { JIX_FileCopySkipLun(argc, argv, argk, false); }

bool vax_float_default() { return g_vax_float_default; }
void set_vax_float_default(bool on) { g_vax_float_default = on; }

void ur_openr(int argc, JIX_VPTR argv[], char *argk) { JIX_FileOpen(argc, argv, argk, JIX_FILE_ACCESS_R, 0, 1, 0); }
// A new file is opened for reading as well, so a program can read back what it wrote.
void ur_openw(int argc, JIX_VPTR argv[], char *argk) {
  JIX_FileOpen(argc, argv, argk, JIX_FILE_ACCESS_R | JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW, 0, 1, 0);
}
// Same access as OPENW without the new-file bit, as the existing file is to be updated.
void ur_openu(int argc, JIX_VPTR argv[], char *argk) {
  JIX_FileOpen(argc, argv, argk, JIX_FILE_ACCESS_R | JIX_FILE_ACCESS_W, 0, 1, 0);
}

void ur_socket(int argc, JIX_VPTR argv[], char *argk) {
  Keywords<SocketKw> k(argc, argv, argk, kSocketKeywords);
  int action = open_action(k.kw.error, 1);
  LocalErrstate local(nullptr);
  int code = socket_open(k, action, local.get());
  // Stored on success too, where it is 0, so the caller can test the variable either way.
  if (k.kw.error) store_long(k.kw.error, code);
}

void ur_close(int argc, JIX_VPTR argv[], char *argk) { JIX_FileClose(argc, argv, argk); }

void ur_flush(int argc, JIX_VPTR argv[], char *) {
  for (int i = 0; i < argc; i++) {
    JIX_LONG unit = JIX_LongScalar(argv[i]);
    // Only the range is tested here, not whether the unit is open.
    if (unit < JIX_FILE_UNIT_MIN || unit > JIX_FILE_UNIT_MAX) JIX_Message(JIX_M_FILE_BADUNIT, MSG_IO_LONGJMP, unit);
    JIX_FileFlushUnit(unit);
  }
}

void ur_point_lun(int, JIX_VPTR argv[], char *) {
  JIX_LONG unit = JIX_LongScalar(argv[0]);
  // A negative number asks for the position instead of setting it: -5 stores the position of unit
  // 5 in the second argument. For the same reason -1 and -2 mean units 1 and 2 here, not the
  // standard output units.
  JIX_LONG target = unit < 0 ? -unit : unit;
  JIX_FileCheckUnit(target, kReqSeekable, MSG_IO_LONGJMP, nullptr);
  if (unit >= 0) {
    JIX_FileSetPtr(unit, JIX_FILEINTScalar(argv[1]), 0, MSG_IO_LONGJMP);
    return;
  }
  // The position is written into this argument, so it has to be a variable.
  need_named(argv[1]);
  JIX_StoreScalarFILEINT(argv[1], JIX_FilePos(target));
}

JIX_VPTR ur_eof(int, JIX_VPTR argv[], char *) {
  JIX_LONG unit = JIX_LongScalar(argv[0]);
  JIX_FileCheckUnit(unit, kReqEof, MSG_IO_LONGJMP, nullptr);
  return JIX_GettmpInt(static_cast<JIX_INT>(JIX_FileEOF(unit)));
}

void ur_truncate_lun(int argc, JIX_VPTR argv[], char *) {
  for (int i = 0; i < argc; i++)
    for (JIX_LONG unit : unit_numbers(argv[i])) {
      // Units are checked and truncated one after the other; when one of them raises an error,
      // those before it are already cut.
      JIX_FileCheckUnit(unit, kReqTruncatable, MSG_IO_LONGJMP, nullptr);
      JIX_SFileTruncate(unit_record(unit)->stream, MSG_LONGJMP, nullptr);
    }
}

JIX_VPTR ur_vax_float(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int unit_given;
    JIX_LONG unit;
  };
  static const JIX_KW_ITEM kTable[] = {
      {"FILE_UNIT", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(Kw, unit_given), JIX_KW_OFFSET(Kw, unit)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Keywords<Kw> k(argc, argv, argk, kTable);
  // FILE_UNIT asks about one open unit and changes nothing, so it cannot be combined with a new
  // default.
  if (k.kw.unit_given) {
    if (k.n > 0) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    JIX_FileCheckUnit(k.kw.unit, JIX_FILE_REQ_OPEN, MSG_LONGJMP, nullptr);
    return JIX_GettmpLong((unit_record(k.kw.unit)->flags & JIX_FILE_F_VAX_FLOAT) ? 1 : 0);
  }
  // Saved before the change, because the routine returns the old setting: with the default off, an
  // argument of 1 returns 0 and leaves it on.
  JIX_LONG previous = g_vax_float_default ? 1 : 0;
  if (k.n > 0) g_vax_float_default = JIX_LongScalar(k.plain[0]) != 0;
  return JIX_GettmpLong(previous);
}

JIX_VPTR ur_file_poll_input(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR count;
    double timeout;
  };
  static const JIX_KW_ITEM kTable[] = {{"COUNT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, count)},
                                       {"TIMEOUT", JIX_TYP_DOUBLE, 1, 0, nullptr, JIX_KW_OFFSET(Kw, timeout)},
                                       {nullptr, 0, 0, 0, nullptr, nullptr}};
  Kw preset{};
  // The TIMEOUT row has no JIX_KW_ZERO, so this value stays when the keyword is not given; zeroing
  // it would lose the difference from TIMEOUT=0.
  preset.timeout = -1;  // wait without limit
  Keywords<Kw> k(argc, argv, argk, kTable, preset);
  JIX_VPTR units_arg = k.plain[0];
  std::vector<JIX_LONG> units = unit_numbers(units_arg);
  std::vector<JIX_SFILE *> streams;
  // Every unit is checked before the wait begins. The streams keep the order of the units, so byte
  // i of the result belongs to unit i.
  for (JIX_LONG u : units) {
    JIX_FileCheckUnit(u, kReqInput, MSG_LONGJMP, nullptr);
    streams.push_back(unit_record(u)->stream);
  }
  JIX_VPTR result = nullptr;
  // Modelled on the unit argument, so the answer has the same shape, with one byte for each unit.
  auto *ready = reinterpret_cast<UCHAR *>(JIX_VarMakeTempFromTemplate(units_arg, JIX_TYP_BYTE, nullptr, &result, 1));
  int n_ready = JIX_SFilePollInput(static_cast<int>(streams.size()), streams.data(), ready, k.kw.timeout,
                                   MSG_LONGJMP, nullptr);
  if (k.kw.count) JIX_StoreScalarMEMINT(k.kw.count, n_ready < 0 ? 0 : n_ready);
  return result;
}

JIX_VPTR ur_terminal_size(int argc, JIX_VPTR argv[], char *) {
  constexpr int kMinColumns = 20, kMinLines = 10;
  // The present size is the starting point, so an argument left out, or one of 0 or less, keeps
  // its value.
  int columns = term_columns(), lines = term_lines();
  if (argc > 0) {
    JIX_LONG c = JIX_LongScalar(argv[0]);
    if (c > 0) columns = c < kMinColumns ? kMinColumns : c;
  }
  if (argc > 1) {
    JIX_LONG l = JIX_LongScalar(argv[1]);
    if (l > 0) lines = l < kMinLines ? kMinLines : l;
  }
  // Stored even when the call had no arguments; from then on these numbers are used and the window
  // is no longer asked.
  term_set_size(lines, columns);
  JIX_VPTR result = nullptr;
  auto *data = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, 2, JIX_ARR_FILL_ZERO, &result));
  // Read back after storing, so the result shows the limits applied: an argument of 5 columns
  // returns 20.
  data[0] = term_columns();
  data[1] = term_lines();
  return result;
}

}  // namespace jix

using namespace jix;

extern "C" {

// Common body of the open routines. It gathers keywords, flags and access into one argument block,
// lets JIX_FileOpenUnit do the work, and returns 1 or 0. With ERROR the outcome also goes into
// that variable.
int JIX_FileOpen(int argc, JIX_VPTR *argv, char *argk, int access, int extra_flags, int io_error, int extra_action) {
  OpenKw preset{};
  // Has to be set before the keywords are processed, so that an explicit VAX_FLOAT=0 can still
  // override the session's default.
  preset.vax_float = g_vax_float_default ? 1 : 0;
  Keywords<OpenKw> k(argc, argv, argk, kOpenKeywords, preset);
  const OpenKw &kw = k.kw;
  JIX_VPTR unit_arg = k.plain[0];
  JIX_VPTR file_arg = k.plain[1];
  int flags = kw.flags | (kw.stdio_given && kw.stdio ? JIX_FILE_F_STDIO : 0) |
              (kw.vax_float ? JIX_FILE_F_VAX_FLOAT : 0) | (kw.swap_little ? JIX_FILE_F_SWAP_ENDIAN : 0) |
              extra_flags;
  // Raised whether or not ERROR was given, unlike a bad file name.
  if (unit_arg->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(unit_arg, MSG_LONGJMP);
  int action = open_action(kw.error, io_error) + extra_action;
  LocalErrstate local(nullptr);
  int unit = JIX_FILE_UNIT_NONE;
  if (file_arg->type != JIX_TYP_STRING) {
    // Leaves unit at JIX_FILE_UNIT_NONE, so the common ending below reports failure and fills
    // ERROR.
    JIX_MessageSyscode2(JIX_M_FILE_BADNAME, JIX_MSG_SYSCODE_NONE, 0, action, local.get(), JIX_VarName(file_arg));
  } else {
    std::string name = first_string(file_arg);
    // An explicit STDIO keyword settles the matter, even with the value 0; the extension counts
    // only without it.
    if (!kw.stdio_given && wants_stdio(name)) flags |= JIX_FILE_F_STDIO;
    if (kw.get_lun) need_named(unit_arg);
    JIX_FILE_OPEN_ARGS args{};
    // With GET_LUN the argument is an output and may hold anything, so it is not read as a number.
    args.unit = kw.get_lun ? 0 : JIX_LongScalar(unit_arg);
    args.access = access | kw.access;
    args.flags = flags;
    args.expand_type = kw.noexpand ? 0 : 2;
    args.get_lun = kw.get_lun ? 1 : 0;
    args.width = static_cast<JIX_MEMINT>(kw.width);
    args.bufsize = mapped_bufsize(kw);
    unit = JIX_FileOpenUnit(name.c_str(), &args, action, local.get());
    // Written only after a successful open, so a failure leaves the caller's variable as it was.
    if (unit != JIX_FILE_UNIT_NONE && kw.get_lun) store_long(unit_arg, unit);
  }
  bool ok = unit != JIX_FILE_UNIT_NONE;
  if (kw.error) store_long(kw.error, ok ? 0 : local.get()->global_code);
  return ok ? 1 : 0;
}

void JIX_FileClose(int argc, JIX_VPTR *argv, char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int all;
    JIX_VPTR exit_status;
    int files;
    int force;
  };
  static const JIX_KW_ITEM kTable[] = {
      {"ALL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, all)},
      {"EXIT_STATUS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, exit_status)},
      {"FILES", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, files)},
      {"FORCE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, force)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Keywords<Kw> k(argc, argv, argk, kTable);
  const Kw &kw = k.kw;
  // The statuses belong to units listed by number; ALL and FILES close units that have no place in
  // that list.
  if (kw.exit_status && (kw.all || kw.files)) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  JIX_LONG *statuses = nullptr;
  if (kw.exit_status) {
    if (k.n > 1) {
      JIX_VPTR vec = nullptr;
      JIX_MakeTempVector(JIX_TYP_LONG, k.n, JIX_ARR_FILL_ZERO, &vec);
      // The zeroed vector becomes the caller's variable first, and the loop then writes each
      // status straight into its data.
      JIX_VarCopy(vec, kw.exit_status);
      statuses = reinterpret_cast<JIX_LONG *>(kw.exit_status->value.arr->data);
    } else {
      // With one unit, or none, the variable becomes a plain LONG that starts at 0.
      store_long(kw.exit_status, 0);
      statuses = &kw.exit_status->value.l;
    }
  }
  int close_flags = kw.force ? JIX_FILE_CLOSE_FORCE : 0;
  // With FORCE a failing close returns instead of raising, so the units after it are still closed.
  int action = kw.force ? MSG_RET : MSG_LONGJMP;
  for (int i = 0; i < k.n; i++) {
    int status = 0;
    JIX_FileCloseUnit(JIX_LongScalar(k.plain[i]), close_flags, &status, action, nullptr);
    if (statuses) statuses[i] = status;
  }
  // Runs after the listed units are closed; when both keywords are given, ALL decides.
  if (kw.all)
    JIX_FileCloseAllUnits(1, 0);
  else if (kw.files)
    JIX_FileCloseAllUnits(0, 0);
}

}  // extern "C"
