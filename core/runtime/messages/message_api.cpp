// The exported issuing routines, variable and file messages, system-error
// texts, compile errors and the traceback listing.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/formats/printf_translate.hpp"
#include "runtime/messages/message.hpp"

namespace jix {
namespace {

// Stands in for an errno value without a text and for every Windows system code.
constexpr const char kUnknownSystem[] = "<unknown system error>";
constexpr const char kUnknownWinsock[] = "<unknown Winsock error>";

// The codes are not in ascending order: 10071 stands after 10093. The lookup therefore walks the
// rows one by one, and a binary search would need them sorted first.
struct WinsockRow {
  int code;
  const char *text;
};
// Searched in this order.
constexpr WinsockRow kWinsock[] = {
    {10000, "No Error"},
    {10004, "Interupted system call"},
    {10009, "Bad file number"},
    {10013, "Permission denied"},
    {10014, "Bad Address"},
    {10022, "Invalid Argument"},
    {10024, "Too many open files"},
    {10035, "Operation would block"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Bad protocol option"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported on socket"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"},
    {10048, "Address already in use"},
    {10049, "Cannot assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Net dropped connection"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Cannot send after socket shutdown"},
    {10059, "Too many references, cannot splice"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"},
    {10063, "File name too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory nnot empty"},
    {10067, "Too many processes"},
    {10068, "Too many users"},
    {10069, "Disk quota exceeded"},
    {10070, "Stale NFS handle"},
    {10091, "Network subsystem unavailable"},
    {10092, "WINSOCK DLL version out of range"},
    {10093, "Successful WSASTARTUP not yet performed"},
    {10071, "Too many levels of remote in path"},
    {11001, "Host not found"},
    {11002, "Nonauthoritative host not found"},
    {11003, "Nonrecoverable errors: FORMERR, REFUSED, NOTIMP"},
    {11004, "Valid name, no data record of requested type"},
};
// Stops the build when a row is lost or added without the count being changed too.
static_assert(sizeof(kWinsock) / sizeof(kWinsock[0]) == 51, "51 Winsock rows");

// Cuts the text to size - 1 characters and always terminates it, so with size 5 "Bad Address"
// becomes "Bad ". A size of 0 leaves buf untouched; text must not be null.
void copy_text(char *buf, size_t size, const char *text) {
  if (!size) return;
  size_t n = std::min(std::strlen(text), size - 1);
  std::memcpy(buf, text, n);
  buf[n] = '\0';
}

// The variable's name, for the variable messages.
const char *var_name(JIX_VPTR v) { return JIX_VarName(v); }

// Turns plain arguments into the va_list that issue() takes, for callers that have no variable
// arguments of their own.
void issue_args(JIX_MBLK *block, int code, int kind, int value, int action, JIX_ERRSTATE *es, ...) {
  va_list args;
  va_start(args, es);
  issue(block, code, kind, value, action, es, args);
  va_end(args);
}

}  // namespace

// format_message calls this only for a kind other than JIX_MSG_SYSCODE_NONE with a nonzero value,
// and the result becomes the second line of the report.
void message_system_text(int kind, int value, char *buf, size_t size) {
  switch (kind) {
    case JIX_MSG_SYSCODE_ERRNO: {
      char tmp[JIX_MSG_SYSTEXT_LEN];
      // The GNU strerror_r returns the text, which may not be tmp.
      const char *text = strerror_r(value, tmp, sizeof(tmp));
      // The copy has to happen inside this block, since text may point into tmp.
      copy_text(buf, size, text && *text ? text : kUnknownSystem);
      return;
    }
    case JIX_MSG_SYSCODE_WINSOCK:
      for (const WinsockRow &row : kWinsock)
        if (row.code == value) return copy_text(buf, size, row.text);
      return copy_text(buf, size, kUnknownWinsock);
    case JIX_MSG_SYSCODE_WIN:
      // No Windows message table on this platform.
      return copy_text(buf, size, kUnknownSystem);
    // A kind not known here gives an empty text instead of leaving buf unset.
    default: return copy_text(buf, size, "");
  }
}

// Builds the unit and file part that the file messages pass as their string argument, for example
// " Unit: 5, File: a.dat". A given buf must hold JIX_MSG_FILENAME_LEN characters. With a null buf
// the result lies in one static buffer, which the next such call overwrites.
char *message_file_text(JIX_MBLK *block, int code, int unit, const char *file, char *buf) {
  static char static_buf[JIX_MSG_FILENAME_LEN];
  if (!buf) buf = static_buf;
  if (!block) block = message_core_block();
  // Codes are zero or negative and index the rows as -code: a block of 10 entries accepts 0 to -9.
  // Otherwise block and code change together, as in format_message, so that the length below is
  // measured on the message that will be printed.
  if (code > 0 || code <= -block->n_entries) {
    block = message_core_block();
    code = JIX_M_INVALIDMSG;
  }
  if (!file) file = "";
  const char *fmt = block->entries[-code].format;
  // Estimates the message length from the unexpanded format, with fixed allowances of 20 and, with
  // a unit, 10 characters. A format of 30 and a file name of 25 give 75 without a unit and 85 with
  // one; at a line width of 80 (w is 77) only the second moves the file to its own line.
  size_t n = (fmt ? std::strlen(fmt) : 0) + 20 + std::strlen(file) + (unit != JIX_MSG_FILE_NOUNIT ? 10 : 0);
  // The same margin of 3 that wrap_text uses. The lower bound of 0 keeps a narrow width from
  // turning into a huge unsigned number, which would never ask for a new line.
  size_t w = static_cast<size_t>(std::max(message_line_width() - 3, 0));
  bool own_line = n > w;
  if (unit == JIX_MSG_FILE_NOUNIT)
    format(buf, JIX_MSG_FILENAME_LEN, "%sFile: %s", own_line ? "\n" : " ", file);
  else
    format(buf, JIX_MSG_FILENAME_LEN, " Unit: %d%sFile: %s", unit, own_line ? "\n" : ", ", file);
  return buf;
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_MessageVa(int code, int action, va_list args) { JIX_MessageFromBlockVa(nullptr, code, action, args); }

// errno is read before anything else because issuing a message can change it, and throw_errstate
// sets it to 0 after reporting. An errno of 0 adds no system line even with MSG_ATTR_SYS.
void JIX_MessageFromBlockVa(JIX_MSG_BLOCK block, int code, int action, va_list args) {
  int err = errno;
  if (action & MSG_ATTR_SYS)
    issue(block, code, JIX_MSG_SYSCODE_ERRNO, err, action, nullptr, args);
  else
    issue(block, code, JIX_MSG_SYSCODE_NONE, 0, action, nullptr, args);
}

// On the main thread an action of MSG_LONGJMP or MSG_IO_LONGJMP leaves by a thrown MessageUnwind,
// so statements after the call do not run. On other threads the same action is reported and the
// call returns.
void JIX_Message(int code, int action, ...) {
  va_list args;
  va_start(args, action);
  JIX_MessageFromBlockVa(nullptr, code, action, args);
  va_end(args);
}

void JIX_MessageFromBlock(JIX_MSG_BLOCK block, int code, int action, ...) {
  va_list args;
  va_start(args, action);
  JIX_MessageFromBlockVa(block, code, action, args);
  va_end(args);
}

// The system code comes from the caller, so neither errno nor MSG_ATTR_SYS is consulted for it.
void JIX_MessageSyscode(int code, int syscode_type, int syscode, int action, ...) {
  va_list args;
  va_start(args, action);
  issue(nullptr, code, syscode_type, syscode, action, nullptr, args);
  va_end(args);
}

// The record is filled before the action is looked at, so even MSG_SUPPRESS leaves a complete
// errstate that can be thrown later with JIX_MessageThrowErrstate. A null errstate uses a
// temporary record.
void JIX_MessageSyscode2(int code, int syscode_type, int syscode, int action, JIX_ERRSTATE *errstate, ...) {
  va_list args;
  va_start(args, errstate);
  issue(nullptr, code, syscode_type, syscode, action, errstate, args);
  va_end(args);
}

void JIX_MessageSyscodeFromBlock(JIX_MSG_BLOCK block, int code, int syscode_type, int syscode, int action, ...) {
  va_list args;
  va_start(args, action);
  issue(block, code, syscode_type, syscode, action, nullptr, args);
  va_end(args);
}

void JIX_MessageSyscode2FromBlock(JIX_MSG_BLOCK block, int code, int syscode_type, int syscode, int action,
                                  JIX_ERRSTATE *errstate, ...) {
  va_list args;
  va_start(args, errstate);
  issue(block, code, syscode_type, syscode, action, errstate, args);
  va_end(args);
}

// Takes the errno value as an argument, so a caller can save it before clean-up calls that might
// change it.
void JIX_MessageErrno(int code, int errno_value, int action, ...) {
  va_list args;
  va_start(args, action);
  issue(nullptr, code, JIX_MSG_SYSCODE_ERRNO, errno_value, action, nullptr, args);
  va_end(args);
}

void JIX_MessageErrnoFromBlock(JIX_MSG_BLOCK block, int code, int errno_value, int action, ...) {
  va_list args;
  va_start(args, action);
  issue(block, code, JIX_MSG_SYSCODE_ERRNO, errno_value, action, nullptr, args);
  va_end(args);
}

// A null record, or one whose global code is 0, does nothing. The attributes stored in the record
// are added to action. Passing the saved last error itself counts as a rethrow, which leaves that
// record and its traceback as they are.
void JIX_MessageThrowErrstate(int action, JIX_ERRSTATE *errstate) { throw_errstate(action, errstate); }

// The variable's name is the only argument supplied, so the message's format must not ask for
// more.
void JIX_MessageVarErrorFromBlock(JIX_MSG_BLOCK block, int code, JIX_VPTR var, int action) {
  issue_args(block, code, JIX_MSG_SYSCODE_NONE, 0, action, nullptr, var_name(var));
}

void JIX_MessageVarError(int code, JIX_VPTR var, int action) {
  JIX_MessageVarErrorFromBlock(nullptr, code, var, action);
}

// Pastes X into both the routine's name and the message code: UNDEFVAR defines
// JIX_MessageVE_UNDEFVAR, which issues JIX_M_UNDEFVAR. A text search for the full routine name
// will not find its definition here.
#define JIX_MESSAGE_VE(X) \
  void JIX_MessageVE_##X(JIX_VPTR var, int action) { JIX_MessageVarError(JIX_M_##X, var, action); }
JIX_MESSAGE_VE(UNDEFVAR)
JIX_MESSAGE_VE(NOTARRAY)
JIX_MESSAGE_VE(NOTSCALAR)
JIX_MESSAGE_VE(NOEXPR)
JIX_MESSAGE_VE(NOCONST)
JIX_MESSAGE_VE(NOFILE)
JIX_MESSAGE_VE(NOCOMPLEX)
JIX_MESSAGE_VE(NOSTRING)
JIX_MESSAGE_VE(NOSTRUCT)
JIX_MESSAGE_VE(REQSTR)
JIX_MESSAGE_VE(NOSCALAR)
JIX_MESSAGE_VE(NOMEMINT64)
JIX_MESSAGE_VE(STRUC_REQ)
JIX_MESSAGE_VE(REQPTR)
JIX_MESSAGE_VE(REQOBJREF)
#undef JIX_MESSAGE_VE

void JIX_Message_BADARRDNUM(int action) { JIX_Message(JIX_M_BADARRDNUM, action, JIX_MAX_ARRAY_DIM); }

// Code comes before block here, the reverse of message_file_text.
char *JIX_MessageFileNameFromBlock(int code, JIX_MSG_BLOCK block, int unit, const char *file, char *buffer) {
  return message_file_text(block, code, unit, file, buffer);
}

char *JIX_MessageFileName(int code, int unit, const char *file, char *buffer) {
  return message_file_text(nullptr, code, unit, file, buffer);
}

// The text lives in this frame, not in the shared static buffer. That suffices because the message
// is fully formatted into its record before any unwinding starts.
void JIX_MessageFileError(int code, int unit, const char *file, int action) {
  char text[JIX_MSG_FILENAME_LEN];
  JIX_Message(code, action, message_file_text(nullptr, code, unit, file, text));
}

void JIX_MessageSyscodeFileName(int code, int unit, const char *file, int syscode_type, int syscode, int action) {
  char text[JIX_MSG_FILENAME_LEN];
  JIX_MessageSyscode(code, syscode_type, syscode, action, message_file_text(nullptr, code, unit, file, text));
}

void JIX_MessageSyscode2FileName(int code, int unit, const char *file, int syscode_type, int syscode, int action,
                                 JIX_ERRSTATE *errstate) {
  char text[JIX_MSG_FILENAME_LEN];
  JIX_MessageSyscode2(code, syscode_type, syscode, action, errstate,
                      message_file_text(nullptr, code, unit, file, text));
}

// Lists the frames that save_traceback kept for the last recorded error; the count is 0 when that
// error did not unwind, and nothing is printed. With all equal to 0 only the innermost frame
// appears.
void JIX_MessagePrintTraceback(const char *text, int all) {
  ErrorState &st = error_state();
  JIX_MBLK *core = message_core_block();
  if (st.traceback_count == 0 || core->n_entries <= -JIX_M_TRCBCK_FULL) return;
  const char *prefix = st.fields.msg_prefix.slen ? st.fields.msg_prefix.s : "";
  if (!text) text = "";
  // The width of text is passed for every line, while later lines have a single space as their
  // lead, so that they can be padded to line up under the first.
  int width = static_cast<int>(std::strlen(text));
  int n = all ? st.traceback_count : 1;
  constexpr int flags = JIX_TOUT_F_STDERR | JIX_TOUT_F_NLPOST;
  char line[JIX_MSG_TEXT_LEN];
  for (int i = 0; i < n; ++i) {
    const TracebackEntry &e = st.traceback[i];
    const char *lead = i == 0 ? text : " ";
    const char *routine = e.routine ? e.routine->name : "";
    // A frame without a line number uses the short format, which gets neither line nor file. The
    // arguments must keep the order and types that the two core rows expect.
    if (e.line < 1) {
      format(line, sizeof(line), core->entries[-JIX_M_TRCBCK].format, width, lead, routine);
    } else {
      const char *file = e.file.slen ? e.file.s : "";
      format(line, sizeof(line), core->entries[-JIX_M_TRCBCK_FULL].format, width, lead, routine,
             static_cast<int>(e.line), file);
    }
    // Written without JIX_TOUT_F_NLPOST, so the traceback text follows on the same line.
    if (*prefix) JIX_Tout(JIX_TOUT_F_STDERR, prefix, static_cast<int>(std::strlen(prefix)));
    // The finished line goes through "%s" so that a percent sign in a file name is not read as a
    // format.
    JIX_ToutPrintf(flags, "%s", line);
  }
}

}  // extern "C"
