/*
 * Keeps the table of file units, which maps a unit number to its open stream, and carries out
 * opening, closing, positioning and reporting on units. An open chooses a unit, checks it, opens
 * the stream and then registers a record for it in the table; a close runs the other way. Whether
 * a unit is reserved is recorded separately from whether it is open. JIX_FileCheckUnit is the
 * common gate that turns an unsuitable unit into an error message. The standard units have static
 * records, the others take theirs from a node pool.
 */
#include "files/streams/lun.hpp"

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "files/streams/stdunits.hpp"
#include "host/os.hpp"
#include "host/uicb.hpp"

namespace jix {
namespace {

constexpr int kSlots = JIX_FILE_UNIT_MAX - JIX_FILE_UNIT_MIN + 1;
constexpr int kReservable = JIX_FILE_UNIT_MAX - JIX_FILE_UNIT_GETLUN_MIN + 1;
constexpr int kNoUnit = JIX_FILE_UNIT_NONE;
constexpr int kNodesPerBlock = 16;
constexpr char kPurpose[] = "file descriptor";
constexpr size_t kNameCopy = 1025;

// Bits a caller may not ask for: the stream kinds set them.
constexpr int kNotRequestable = JIX_FILE_F_TTY | JIX_FILE_F_GUI | JIX_FILE_F_PIPE | JIX_FILE_F_RAWIO |
                                JIX_FILE_F_SPECIAL | JIX_FILE_F_SOCKET | JIX_FILE_F_SOCKET_LISTEN;

// Indexed by unit number less JIX_FILE_UNIT_MIN; a null entry is a closed unit.
std::array<JIX_FILE_UNIT *, kSlots> g_table{};
// One flag for each unit that can be handed out automatically. A unit can be reserved while
// closed, and open without being reserved.
std::array<UCHAR, kReservable> g_reserved{};
JIX_LINKNODE_POOL g_pool{};
bool g_initialized = false;

// The standard units' records are static, never allocated or freed.
JIX_FILE_UNIT g_stdin{nullptr, JIX_FILE_ACCESS_R, 80, JIX_FILE_F_GUI | JIX_FILE_F_NOCLOSE, nullptr, 0};
JIX_FILE_UNIT g_stdout{nullptr, JIX_FILE_ACCESS_W, 80, JIX_FILE_F_GUI | JIX_FILE_F_NOCLOSE, nullptr, 0};
JIX_FILE_UNIT g_stderr{nullptr, JIX_FILE_ACCESS_W, 80, JIX_FILE_F_GUI | JIX_FILE_F_NOCLOSE, nullptr, 0};

bool in_range(int unit) { return unit >= JIX_FILE_UNIT_MIN && unit <= JIX_FILE_UNIT_MAX; }
// Does no range check, so callers must have tested the unit with in_range or taken it from a loop
// within the bounds. The result is a reference, and assigning to it opens or clears the entry.
JIX_FILE_UNIT *&slot(int unit) { return g_table[static_cast<size_t>(unit - JIX_FILE_UNIT_MIN)]; }
bool reservable(int unit) { return unit >= JIX_FILE_UNIT_GETLUN_MIN && unit <= JIX_FILE_UNIT_MAX; }
UCHAR &reserved(int unit) { return g_reserved[static_cast<size_t>(unit - JIX_FILE_UNIT_GETLUN_MIN)]; }
bool is_reserved(int unit) { return reservable(unit) && reserved(unit); }

JIX_FILE_UNIT *static_record(int unit) {
  switch (unit) {
    case JIX_FILE_UNIT_STDIN: return &g_stdin;
    case JIX_FILE_UNIT_STDOUT: return &g_stdout;
    case JIX_FILE_UNIT_STDERR: return &g_stderr;
    default: return nullptr;
  }
}

// A check failure that names the unit and its file.
int file_error(int code, int unit, int action, JIX_ERRSTATE *es) {
  JIX_FILE_UNIT *rec = unit_record(unit);
  JIX_MessageSyscode2FileName(code, unit, rec ? rec->name : "<unknown>", JIX_MSG_SYSCODE_NONE, 0, action, es);
  return 0;
}

// The name is the stream's own pointer, so it is good only while that stream is open. The width is
// left to the caller.
void fill_from_stream(JIX_FILE_UNIT *rec, JIX_SFILE *s) {
  rec->stream = s;
  rec->name = s->name;
  rec->access = s->mode;
  rec->flags = s->flags;
  rec->transfer_count = 0;
}

// A unit's open stream, after the open check with MSG_IO_LONGJMP.
JIX_FILE_UNIT *open_unit(int unit, int action) {
  if (!JIX_FileCheckUnit(unit, JIX_FILE_REQ_OPEN, action, nullptr)) return nullptr;
  return unit_record(unit);
}

// Just the low four bits count. Bits 1 and 2 are read and write; a write-only mode is shown as new
// unless it appends.
const char *access_text(int mode) {
  switch (mode & 0xF) {
    case 1:
    case 5: return "Read";
    case 2:
    case 6: return "Write, New";
    case 3: return "Read, Write";
    case 7: return "Read, Write, New";
    case 9:
    case 13: return "Read, Append";
    case 10:
    case 14: return "Write, Append";
    case 11:
    case 15: return "Read, Write, Append";
    default: return "";
  }
}

// The position in this list is the flag's bit number, 0 to 16, so the order must follow the
// JIX_FILE_F_ bits and the loop in help_unit must cover the same range.
constexpr const char *kAttributeNames[] = {
    "Tty",         "GUI",       "No Close", "More",         "XDR",  "Delete On Close", "Save/Restore",
    "Swap Endian", "VAX Float", "Compress", "Unix Fortran", "Pipe", "RawIO",           "Device Special",
    "Stdio",       "Socket",    "Listen"};

constexpr int kHelpNameColumn = 45;

void help_header(bool &printed) {
  if (printed) return;
  printed = true;
  JIX_ToutPrintf(JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST, "Unit   Attributes%*sName", 30, "");
}

void help_unit(int unit) {
  JIX_FILE_UNIT *rec = unit_record(unit);
  bool res = is_reserved(unit);
  if (!rec) {
    JIX_ToutPrintf(JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST, "%-4d   Closed%s", unit, res ? ", Reserved" : "");
    return;
  }
  const char *desc = access_text(rec->access);
  std::string line = desc;
  // The 7 is the unit number's 4 columns and the 3 blanks after it. "Read" alone gives 11, so 34
  // blanks bring the name to column 45.
  int width = static_cast<int>(std::strlen(desc)) + 7;
  for (int bit = 0; bit <= 16; bit++) {
    if (!(rec->flags & (1 << bit))) continue;
    line += ", ";
    line += kAttributeNames[bit];
    width += static_cast<int>(std::strlen(kAttributeNames[bit])) + 2;
  }
  if (res) {
    line += ", Reserved";
    width += 10;
  }
  const char *name = rec->name ? rec->name : "";
  // The name shares the line when the attributes end before its column and it fits in the rest of
  // the terminal's width; otherwise it gets a line of its own.
  if (width < kHelpNameColumn && static_cast<int>(std::strlen(name)) < term_columns() - kHelpNameColumn) {
    JIX_ToutPrintf(JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST, "%-4d   %s%*s%s", unit, line.c_str(),
                   kHelpNameColumn - width, "", name);
  } else {
    JIX_ToutPrintf(JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST, "%-4d   %s", unit, line.c_str());
    JIX_ToutPrintf(JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST, "          %s", name);
  }
}

// Stores a LONG scalar into a routine's output variable.
void store_long(JIX_VPTR v, JIX_LONG value) {
  // The old value is released first, while the variable's type and flags still describe it.
  JIX_Delvar(v);
  v->type = JIX_TYP_LONG;
  v->value.l = value;
}

}  // namespace

JIX_FILE_UNIT *unit_record(int unit) { return in_range(unit) ? slot(unit) : nullptr; }

bool units_initialized() { return g_initialized; }

// Puts a stream behind a unit whatever was there before, closing the earlier stream by force and
// ignoring its errors. The stream passed in belongs to the unit afterwards, and is closed here if
// the unit number is out of range.
void unit_install(int unit, JIX_SFILE *stream, JIX_MEMINT width) {
  if (!in_range(unit)) {
    JIX_ERRSTATE ignored{};
    // Closed before the message, because MSG_LONGJMP does not come back here.
    JIX_SFileClose(stream, 1, nullptr, MSG_SUPPRESS, &ignored);
    JIX_Message(JIX_M_FILE_BADUNIT, MSG_LONGJMP, unit);
    return;
  }
  JIX_FILE_UNIT *rec = slot(unit);
  if (rec && rec->stream) {
    JIX_ERRSTATE ignored{};
    JIX_SFileClose(rec->stream, 1, nullptr, MSG_SUPPRESS, &ignored);
  }
  // An existing record is reused. A standard unit takes its static record, which must not come
  // from the pool, and other units get a new node.
  if (!rec) rec = static_record(unit);
  if (!rec)
    rec = static_cast<JIX_FILE_UNIT *>(
        JIX_LinkNodeAlloc(&g_pool, kNodesPerBlock, sizeof(JIX_FILE_UNIT), kPurpose, MSG_LONGJMP, nullptr));
  fill_from_stream(rec, stream);
  rec->width = width > 0 ? width : kUnitDefaultWidth;
  slot(unit) = rec;
}

void lun_get_lun(int argc, JIX_VPTR argv[], char *) { JIX_FileGetUnit(argc, argv); }

void lun_free_lun(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR exit_status;
    int force;
  };
  static const JIX_KW_ITEM kTable[] = {
      {"EXIT_STATUS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, exit_status)},
      {"FORCE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, force)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Kw kw{};
  // One element more than argc, so the vector has storage even when there are no arguments.
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc) + 1);
  int n = JIX_KWProcessByOffset(argc, argv, argk, kTable, plain.data(), 1, &kw);
  JIX_FileFreeUnits(kw.force, kw.exit_status, n, plain.data());
  if (kw._jix_kw_free) JIX_KWFree();
}

}  // namespace jix

using namespace jix;

extern "C" {

// Opens those standard units that have no stream yet and marks them as not closable. The flag at
// the top makes a second call do nothing, so the exit handler is registered once.
void JIX_FileInitStdUnits(void) {
  if (g_initialized) return;
  os_ignore_write_signals();
  struct Std {
    int unit;
    const char *name;
    int mode;
    JIX_FILEINT bufsize;
  };
  for (const Std &s : {Std{JIX_FILE_UNIT_STDIN, "<stdin>", JIX_FILE_ACCESS_R, JIX_SFILE_BUF_DEFAULT},
                       Std{JIX_FILE_UNIT_STDOUT, "<stdout>", JIX_FILE_ACCESS_W, JIX_SFILE_BUF_UNBUFFERED},
                       Std{JIX_FILE_UNIT_STDERR, "<stderr>", JIX_FILE_ACCESS_W, JIX_SFILE_BUF_UNBUFFERED}}) {
    JIX_FILE_UNIT *rec = static_record(s.unit);
    if (slot(s.unit)) continue;  // a stream was already put behind it
    JIX_SFILE *stream = JIX_SFileOpen(s.unit, s.name, s.mode, 0, s.bufsize, 0, nullptr, MSG_EXIT, nullptr);
    fill_from_stream(rec, stream);
    rec->flags |= JIX_FILE_F_NOCLOSE;
    slot(s.unit) = rec;
  }
  g_initialized = true;
  JIX_ExitRegister(JIX_FileUnitsAtExit);
}

int JIX_FileCheckUnit(int unit, int request, int action, JIX_ERRSTATE *es) {
  if (!in_range(unit)) {
    JIX_MessageSyscode2(JIX_M_FILE_BADUNIT, JIX_MSG_SYSCODE_NONE, 0, action, es, unit);
    return 0;
  }
  JIX_FILE_UNIT *rec = slot(unit);
  // Random access is shorthand for a set of requirements. Compressed streams are ruled out as
  // well, unless the unit is open for reading only.
  if (request & JIX_FILE_REQ_RANDOM) {
    request |= JIX_FILE_REQ_USER | JIX_FILE_REQ_OPEN | JIX_FILE_REQ_NOTTY | JIX_FILE_REQ_NOGUI |
               JIX_FILE_REQ_NOPIPE | JIX_FILE_REQ_NOXDR | JIX_FILE_REQ_NORAWIO | JIX_FILE_REQ_NOSOCKET;
    if (!(rec && (rec->access & 3) == JIX_FILE_ACCESS_R)) request |= JIX_FILE_REQ_NOCOMPRESS;
  }
  // Units below 1 are kept from user requests, which also keeps the close routine away from them.
  if ((request & JIX_FILE_REQ_USER) && unit < 1) return file_error(JIX_M_FILE_RESERVED, unit, action, es);
  if (request & JIX_FILE_REQ_OPEN) {
    if (!rec) {
      JIX_MessageSyscode2(JIX_M_FILE_NOTOPEN, JIX_MSG_SYSCODE_NONE, 0, action, es, unit);
      return 0;
    }
    if ((request & JIX_FILE_REQ_READ) && !(rec->access & JIX_FILE_ACCESS_R))
      return file_error(JIX_M_FILE_NOREAD, unit, action, es);
    if ((request & JIX_FILE_REQ_WRITE) && !(rec->access & JIX_FILE_ACCESS_W))
      return file_error(JIX_M_FILE_NOWRITE, unit, action, es);
    struct Forbid {
      int req, flag, code;
    };
    static constexpr Forbid kForbid[] = {
        {JIX_FILE_REQ_NOTTY, JIX_FILE_F_TTY, JIX_M_FILE_NOTTY},
        {JIX_FILE_REQ_NOGUI, JIX_FILE_F_GUI, JIX_M_FILE_NOGUI},
        {JIX_FILE_REQ_NOPIPE, JIX_FILE_F_PIPE, JIX_M_FILE_NOPIPE},
        {JIX_FILE_REQ_NOXDR, JIX_FILE_F_XDR, JIX_M_FILE_NOXDR},
        {JIX_FILE_REQ_NORAWIO, JIX_FILE_F_RAWIO, JIX_M_FILE_NORAWIO},
        {JIX_FILE_REQ_NOCOMPRESS, JIX_FILE_F_COMPRESS, JIX_M_FILE_NOCOMPRESS},
        {JIX_FILE_REQ_NOSOCKET, JIX_FILE_F_SOCKET, JIX_M_FILE_NOSOCKET},
    };
    // Reports the first conflict in table order, so a unit that breaks several requirements gives
    // one message.
    for (const Forbid &f : kForbid)
      if ((request & f.req) && (rec->flags & f.flag)) return file_error(f.code, unit, action, es);
    if ((request & JIX_FILE_REQ_STDIO) && !(rec->flags & JIX_FILE_F_STDIO))
      return file_error(JIX_M_FILE_REQSTDIO, unit, action, es);
    if ((request & JIX_FILE_REQ_LISTEN) && !(rec->flags & JIX_FILE_F_SOCKET_LISTEN))
      return file_error(JIX_M_FILE_REQSOCKLISTEN, unit, action, es);
    if (request & JIX_FILE_REQ_CLOSED) return file_error(JIX_M_FILE_ALRDYOPN, unit, action, es);
  } else if ((request & JIX_FILE_REQ_CLOSED) && rec) {
    return file_error(JIX_M_FILE_ALRDYOPN, unit, action, es);
  }
  return 1;
}

int JIX_FileEnsureStatus(int action, int unit, int request) {
  return JIX_FileCheckUnit(unit, request, action, nullptr);
}

// Finds the lowest unreserved unit. With expected given, it must be that very unit: this lets a
// caller pick a unit without reserving it, open the stream, and reserve it afterwards, with an
// error if the choice no longer holds.
int JIX_FileNextUnit(int reserve, int expected, int action, JIX_ERRSTATE *es) {
  int unit = kNoUnit;
  for (int u = JIX_FILE_UNIT_GETLUN_MIN; u <= JIX_FILE_UNIT_MAX; u++)
    if (!reserved(u)) {
      unit = u;
      break;
    }
  if (unit == kNoUnit) {
    JIX_MessageSyscode2(JIX_M_FILE_NOLUNLEFT, JIX_MSG_SYSCODE_NONE, 0, action, es);
    return kNoUnit;
  }
  if (expected != kNoUnit && expected != unit) {
    JIX_MessageSyscode2(JIX_M_INTERR, JIX_MSG_SYSCODE_NONE, 0, action, es,
                        "unexpected LUN encountered in JIX_FileNextUnit");
    return kNoUnit;
  }
  if (reserve) reserved(unit) = 1;
  return unit;
}

// Takes ownership of the stream: on failure it is closed here, so callers must not close it again.
// Errors are gathered in a local state and thrown last, after the node and the stream have been
// given up, because the throw may not return.
int JIX_FileUnitRegister(int unit, JIX_SFILE *stream, JIX_MEMINT width, int reserve, int action,
                         JIX_ERRSTATE *errstate) {
  LocalErrstate local(errstate);
  auto *rec = static_cast<JIX_FILE_UNIT *>(
      JIX_LinkNodeAlloc(&g_pool, kNodesPerBlock, sizeof(JIX_FILE_UNIT), kPurpose, MSG_SUPPRESS, local.get()));
  bool ok = rec != nullptr;
  if (ok && reserve && JIX_FileNextUnit(1, unit, MSG_SUPPRESS, local.get()) == kNoUnit) {
    JIX_LinkNodeFree(&g_pool, rec, sizeof(JIX_FILE_UNIT));
    ok = false;
  }
  if (!ok) {
    JIX_ERRSTATE ignored{};
    JIX_SFileClose(stream, 1, nullptr, MSG_SUPPRESS, &ignored);
    JIX_MessageThrowErrstate(action, local.get());
    return 0;
  }
  fill_from_stream(rec, stream);
  rec->width = width > 0 ? width : kUnitDefaultWidth;
  slot(unit) = rec;
  return 1;
}

int JIX_FileOpenUnit(const char *name, JIX_FILE_OPEN_ARGS *args, int action, JIX_ERRSTATE *es) {
  return unit_open(name, args, 0, action, es);
}

}  // extern "C"

namespace jix {

int unit_open(const char *name, JIX_FILE_OPEN_ARGS *args, uint32_t options, int action, JIX_ERRSTATE *es) {
  int flags = args->flags;
  // VAX float takes precedence, so a request for both drops the byte swap.
  if (flags & JIX_FILE_F_VAX_FLOAT) flags &= ~JIX_FILE_F_SWAP_ENDIAN;
  if (!name || !*name) {
    JIX_MessageSyscode2(JIX_M_FILE_NULLNAME, JIX_MSG_SYSCODE_NONE, 0, action, es);
    return kNoUnit;
  }
  flags &= ~kNotRequestable;
  // The unit is chosen but not yet reserved, so an open that fails leaves no reservation behind.
  // JIX_FileUnitRegister reserves it once the stream exists.
  int unit = args->get_lun ? JIX_FileNextUnit(0, kNoUnit, action, es) : args->unit;
  if (unit == kNoUnit) return kNoUnit;
  int mode = args->access;
  // XDR and compressed streams go one way at a time. Read and write on an existing file is
  // refused; read, write and new becomes write and new.
  if (flags & (JIX_FILE_F_XDR | JIX_FILE_F_COMPRESS)) {
    if ((mode & JIX_FILE_ACCESS_R) && (mode & JIX_FILE_ACCESS_W) && !(mode & JIX_FILE_ACCESS_NEW)) {
      int code = (flags & JIX_FILE_F_XDR) ? JIX_M_XDR_CNTRANDW : JIX_M_FILE_CMP_CNTRANDW;
      JIX_MessageSyscode2FileName(code, unit, name, JIX_MSG_SYSCODE_NONE, 0, action, es);
      return kNoUnit;
    }
    if (mode & JIX_FILE_ACCESS_W) mode &= ~JIX_FILE_ACCESS_R;
  }
  // Skipped until the standard units are set up, so that opens made before then are not held to
  // the user range or to a closed unit.
  if (g_initialized && !JIX_FileCheckUnit(unit, JIX_FILE_REQ_USER | JIX_FILE_REQ_CLOSED, action, es)) return kNoUnit;
  if ((mode & JIX_FILE_ACCESS_APPEND) && (flags & JIX_FILE_F_COMPRESS)) {
    JIX_MessageSyscode2(JIX_M_KEYWORD_CONFLICT, JIX_MSG_SYSCODE_NONE, 0, action, es);
    return kNoUnit;
  }
  JIX_SFILE_OPEN_OPTS opts{};
  opts.options = JIX_SFILE_OPT_LONGNAME | options;
  JIX_SFILE *s = JIX_SFileOpen(unit, name, mode, flags, args->bufsize, args->expand_type, &opts, action, es);
  if (!s) return kNoUnit;
  if (!JIX_FileUnitRegister(unit, s, args->width, args->get_lun, action, es)) return kNoUnit;
  if (flags & JIX_FILE_F_MORE) JIX_ToutMoreReset();
  // Appending starts by moving to the end of the file; a GUI stream is positioned at 0 instead.
  if (mode & JIX_FILE_ACCESS_APPEND) {
    LocalErrstate local(es);
    JIX_SFILE_STAT st{};
    bool ok = JIX_SFileStat(s, &st, MSG_SUPPRESS, local.get()) &&
              JIX_FileSeekUnit(unit, (slot(unit)->flags & JIX_FILE_F_GUI) ? 0 : st.size, MSG_SUPPRESS, local.get());
    if (!ok) {
      // The close below refuses a unit with this flag, which the caller may have asked for, so it
      // is cleared to let the half-finished open be undone. The seek's error is what the caller
      // sees, not one from the close.
      slot(unit)->flags &= ~JIX_FILE_F_NOCLOSE;
      JIX_ERRSTATE ignored{};
      int close_flags = JIX_FILE_CLOSE_FORCE | (args->get_lun ? JIX_FILE_CLOSE_RELEASE : 0);
      JIX_FileCloseUnit(unit, close_flags, nullptr, MSG_SUPPRESS, &ignored);
      JIX_MessageThrowErrstate(action, local.get());
      return kNoUnit;
    }
  }
  return unit;
}

int unit_open_basic(int unit, const char *name, int access, int flags, uint32_t options, int action,
                    JIX_ERRSTATE *es) {
  static JIX_FILE_OPEN_ARGS args;
  args = JIX_FILE_OPEN_ARGS{};
  args.unit = unit;
  args.access = access;
  args.flags = flags;
  args.expand_type = 2;
  args.get_lun = unit == kNoUnit;
  return unit_open(name, &args, options, action, es);
}

}  // namespace jix

extern "C" {

int JIX_FileOpenUnitBasic(int unit, const char *name, int access, int flags, int action, JIX_ERRSTATE *es) {
  return jix::unit_open_basic(unit, name, access, flags, 0, action, es);
}

int JIX_FileGetUnit(int, JIX_VPTR *argv) {
  // The variable is made a LONG before a unit is reserved, so if that step does not return, no
  // unit has been taken.
  store_long(argv[0], 0);
  int unit = JIX_FileNextUnit(1, kNoUnit, MSG_IO_LONGJMP, nullptr);
  argv[0]->value.l = unit;
  return unit;
}

int JIX_FileCloseUnit(int unit, int flags, int *exit_status, int action, JIX_ERRSTATE *es) {
  if (exit_status) *exit_status = 0;
  if (!JIX_FileCheckUnit(unit, JIX_FILE_REQ_USER, action, es)) return 0;
  bool release = (flags & JIX_FILE_CLOSE_RELEASE) && reservable(unit);
  JIX_FILE_UNIT *rec = slot(unit);
  if (!rec) {
    // Freeing a unit that is already closed still gives back its reservation and counts as
    // success.
    if (release) reserved(unit) = 0;
    return 1;
  }
  if (rec->flags & JIX_FILE_F_NOCLOSE) {
    if (flags & JIX_FILE_CLOSE_PASS_NOCLOSE) return 1;
    return file_error(JIX_M_CLOSE_NOT_ALLOWED, unit, action, es);
  }
  bool force = flags & JIX_FILE_CLOSE_FORCE;
  LocalErrstate local(es);
  // A zero result leaves the unit open, with its record and reservation in place. A nonzero result
  // can still come with an error; the unit is then cleared first and the error reported
  // afterwards.
  if (!JIX_SFileClose(rec->stream, force, exit_status, MSG_SUPPRESS, local.get())) {
    JIX_MessageThrowErrstate(action, local.get());
    return 0;
  }
  slot(unit) = nullptr;
  JIX_LinkNodeFree(&g_pool, rec, sizeof(JIX_FILE_UNIT));
  if (release) reserved(unit) = 0;
  if (local.has_error()) {
    // A forced close has already cleared the unit, so its error is reported with MSG_RET in place
    // of the caller's action. The result is 0 all the same.
    JIX_MessageThrowErrstate(force ? MSG_RET : action, local.get());
    return 0;
  }
  return 1;
}

// With one unit the status is a scalar, with more an array in argument order. The array is zeroed
// first, so entries for units not reached, if a close unwinds, read as 0.
void JIX_FileFreeUnits(int force, JIX_VPTR status, int argc, JIX_VPTR *argv) {
  JIX_LONG *statuses = nullptr;
  if (status) {
    JIX_Delvar(status);
    status->type = JIX_TYP_LONG;
    if (argc == 1) {
      status->value.l = 0;
      statuses = &status->value.l;
    } else if (argc > 1) {
      JIX_MEMINT n = argc;
      JIX_ARRAY *a = JIX_MakeArray(1, &n, status, sizeof(JIX_LONG));
      statuses = reinterpret_cast<JIX_LONG *>(a->data);
      std::memset(statuses, 0, sizeof(JIX_LONG) * static_cast<size_t>(argc));
    }
  }
  int flags = JIX_FILE_CLOSE_RELEASE | (force ? JIX_FILE_CLOSE_FORCE : 0);
  for (int i = 0; i < argc; i++) {
    int st = 0;
    JIX_FileCloseUnit(JIX_LongScalar(argv[i]), flags, &st, MSG_IO_LONGJMP, nullptr);
    if (statuses) statuses[i] = st;
  }
}

int JIX_FileFreeUnit(int argc, JIX_VPTR *argv) {
  JIX_FileFreeUnits(0, nullptr, argc, argv);
  return argc;
}

void JIX_FileCloseAllUnits(int include_get_lun, int) {
  // No journal exists in this library yet, so there is no unit to spare.
  int last = include_get_lun ? JIX_FILE_UNIT_MAX : JIX_FILE_UNIT_GETLUN_MIN - 1;
  constexpr int kAll = JIX_FILE_CLOSE_FORCE | JIX_FILE_CLOSE_RELEASE | JIX_FILE_CLOSE_PASS_NOCLOSE;
  for (int u = 1; u <= last; u++) JIX_FileCloseUnit(u, kAll, nullptr, MSG_LONGJMP, nullptr);
}

// Closes the units where closing still matters: those open for writing, those to be deleted and
// pipes. Errors use MSG_RET, so one bad unit does not keep the rest from being closed.
void JIX_FileUnitsAtExit(void) {
  constexpr int kAll = JIX_FILE_CLOSE_FORCE | JIX_FILE_CLOSE_RELEASE | JIX_FILE_CLOSE_PASS_NOCLOSE;
  for (int u = 1; u <= JIX_FILE_UNIT_MAX; u++) {
    JIX_FILE_UNIT *rec = slot(u);
    if (!rec || (rec->flags & JIX_FILE_F_NOCLOSE)) continue;
    if ((rec->access & JIX_FILE_ACCESS_W) || (rec->flags & (JIX_FILE_F_DELETE | JIX_FILE_F_PIPE)))
      JIX_FileCloseUnit(u, kAll, nullptr, MSG_RET, nullptr);
  }
}

int JIX_FileFlushUnit(int unit) {
  JIX_FILE_UNIT *rec = unit_record(unit);
  if (!rec) return 0;
  if (rec->flags & JIX_FILE_F_GUI) {
    JIX_UicbUpdateLog(1);
    return 0;
  }
  return JIX_SFileFlush(rec->stream, MSG_IO_LONGJMP, nullptr);
}

int JIX_FileSeekUnit(int unit, JIX_FILEINT pos, int action, JIX_ERRSTATE *es) {
  if (!JIX_FileCheckUnit(unit, JIX_FILE_REQ_OPEN, action, es)) return 0;
  JIX_FILE_UNIT *rec = slot(unit);
  if (pos < 0) {
    char text[JIX_MSG_FILENAME_LEN];
    JIX_MessageFileName(JIX_M_FILE_NEGPOINT, unit, rec->name, text);
    JIX_MessageSyscode2(JIX_M_FILE_NEGPOINT, JIX_MSG_SYSCODE_NONE, 0, action, es, pos, text);
    return 0;
  }
  // Succeeds only if the stream reports exactly the position asked for.
  return JIX_SFileSeek(rec->stream, pos, 0, action, es) == pos ? 1 : 0;
}

int JIX_FileSetPtr(int unit, JIX_FILEINT pos, int, int action) {
  return JIX_FileSeekUnit(unit, pos, action, nullptr);
}

JIX_FILEINT JIX_FilePos(int unit) {
  JIX_FILE_UNIT *rec = open_unit(unit, MSG_IO_LONGJMP);
  if (!rec || (rec->flags & JIX_FILE_F_GUI)) return 0;
  return JIX_SFileTell(rec->stream, MSG_IO_LONGJMP, nullptr);
}

JIX_FILEINT JIX_FileUnitSize(int unit) {
  JIX_FILE_UNIT *rec = open_unit(unit, MSG_IO_LONGJMP);
  if (!rec || (rec->flags & JIX_FILE_F_GUI)) return 0;
  JIX_SFILE_STAT st{};
  if (!JIX_SFileStat(rec->stream, &st, MSG_IO_LONGJMP, nullptr)) return 0;
  return st.size;
}

int JIX_FileEOF(int unit) {
  JIX_FILE_UNIT *rec = open_unit(unit, MSG_LONGJMP);
  return rec ? JIX_SFileEOF(rec->stream, MSG_LONGJMP, nullptr) : -1;
}

// The result is cleared first, so a closed or out-of-range unit gives an all-zero record and no
// error. The name points at the stream's text and must not be used after the unit is closed.
void JIX_FileStat(int unit, JIX_FILE_STAT *st) {
  *st = JIX_FILE_STAT{};
  JIX_FILE_UNIT *rec = unit_record(unit);
  if (!rec) return;
  st->name = rec->name;
  st->access = rec->access;
  st->flags = rec->flags;
  JIX_PTRINT fp = 0;
  if ((rec->flags & JIX_FILE_F_STDIO) && JIX_SFileGetHandle(rec->stream, 0, &fp, nullptr))
    st->fptr = reinterpret_cast<void *>(fp);
}

int JIX_FileSetClose(int unit, int allow) {
  JIX_FILE_UNIT *rec = unit_record(unit);
  if (!rec) return 0;
  if (allow)
    rec->flags &= ~JIX_FILE_F_NOCLOSE;
  else
    rec->flags |= JIX_FILE_F_NOCLOSE;
  return rec->flags;
}

void JIX_FileSetMode(int, int) {}

int JIX_FileTermLines(void) { return term_lines(); }
int JIX_FileTermColumns(void) { return term_columns(); }
void JIX_FileTermSetSize(int lines, int columns) { term_set_size(lines, columns); }

void JIX_FileHelpUnits(int argc, JIX_VPTR *argv) {
  bool header = false;
  if (argc > 0) {
    std::vector<int> units;
    // All the units are checked before anything is printed, so a bad number does not leave a
    // partial listing.
    for (int i = 0; i < argc; i++) {
      int u = JIX_LongScalar(argv[i]);
      JIX_FileCheckUnit(u, 0, MSG_LONGJMP, nullptr);
      units.push_back(u);
    }
    help_header(header);
    for (int u : units) help_unit(u);
    return;
  }
  for (int u = 1; u <= JIX_FILE_UNIT_MAX; u++) {
    if (!slot(u) && !is_reserved(u)) continue;
    help_header(header);
    help_unit(u);
  }
}

// Gives 0 for a null name or a failed stat, so a caller cannot tell those from a file whose time
// is 0.
int JIX_FileModTime(const char *name) {
  struct stat sb {};
  if (!name || stat(name, &sb) != 0) return 0;
  return static_cast<int>(sb.st_mtime);
}

int JIX_FileOpenPipeUnit(const char *command, JIX_PTRINT *child_end, int flags) {
  int unit = JIX_FileNextUnit(0, kNoUnit, MSG_LONGJMP, nullptr);
  JIX_SFILE *s = JIX_SFileOpen(unit, command, JIX_FILE_ACCESS_R | JIX_FILE_ACCESS_W, flags | JIX_FILE_F_PIPE,
                               JIX_SFILE_BUF_DEFAULT, 1, nullptr, MSG_LONGJMP, nullptr);
  // Fetched before registering, since the stream belongs to the unit table from then on and is
  // closed there on failure.
  JIX_SFilePipeChildGetHandle(s, child_end);
  JIX_FileUnitRegister(unit, s, 0, 1, MSG_LONGJMP, nullptr);
  return unit;
}

}  // extern "C"
