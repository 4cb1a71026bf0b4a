// The file-system operations: comparing names and files, creating,
// deleting, copying, moving and changing the mode of files and directories,
// the working directory, temporary files for child processes, reading back
// a child's output, and copies and line counts over streams.
//
// Nothing here runs a shell or another program: every change is made with
// the system's own calls on names built with the path routines. A recursive
// delete never follows a symbolic link: a link inside the tree is removed
// as the link it is, so nothing outside the tree is touched.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/fileop.hpp"
#include "files/streams/io_buf.hpp"
#include "files/paths/path.hpp"
#include "files/replace_file.hpp"
#include "files/streams/sfile.hpp"
#include "host/uicb.hpp"
#include "runtime/values/copy.hpp"

namespace jix {
namespace {

// Bytes moved by one read in copy_file_bytes. The stream copies and line counts further down work
// through the shared io_buffer() instead and take their block size from it.
constexpr int kCopyBlock = 65536;
// Blocks handled between two interrupt checks in the byte loops. With kContentBlock,
// JIX_FileOpSameContent looks once every 34 * 8192 = 278528 bytes.
constexpr int kBytePoll = 34;
// The same interval for the line routines, in different units: JIX_FileOpCopyLines counts lines
// against it, JIX_FileOpCountLines counts buffer reads.
constexpr int kLinePoll = 252;
constexpr int kContentBlock = 8192;

// The file part of a message ("File: name") in a buffer of its own.
struct FilePart {
  char text[JIX_MSG_FILENAME_LEN];
  // The text lives in the object, so a FilePart must stay in scope until the message call that
  // uses it has been made.
  FilePart(int code, const char *name) { JIX_MessageFileName(code, JIX_MSG_FILE_NOUNIT, name, text); }
};

// An err of 0 gives the message without a system error text. Callers pass errno as a value, so
// building the file part here cannot disturb it.
void report_file(int code, const char *name, int err, int action, JIX_ERRSTATE *es) {
  FilePart part(code, name);
  JIX_MessageSyscode2(code, err ? JIX_MSG_SYSCODE_ERRNO : JIX_MSG_SYSCODE_NONE, err, action, es, part.text);
}

void report_none(int code, int action, JIX_ERRSTATE *es) {
  JIX_MessageSyscode2(code, JIX_MSG_SYSCODE_NONE, 0, action, es);
}

bool interrupted() { return JIX_BailOut(0) != 0; }

// A real directory, not a symbolic link to one.
bool is_real_dir(const char *name) {
  // lstat describes a link itself, where stat would describe its target. A name that cannot be
  // examined also gives false, so JIX_FileOpDelete passes it to unlink, which then supplies the
  // error.
  struct stat sb {};
  return lstat(name, &sb) == 0 && S_ISDIR(sb.st_mode);
}

std::string expanded(const char *name, int action) {
  char buf[kPathMax + 1];
  path_copy(buf, name);
  JIX_FilePathExpand(buf, action);
  return buf;
}

// Copies the bytes of one regular file; the destination is made with the
// source's permission bits (and must not exist unless overwrite). An
// existing destination is replaced by a copy written beside it, put in its
// place once whole: a copy that fails (a full disk) leaves it as it was.
bool copy_file_bytes(const char *src, const char *dst, bool overwrite, mode_t mode, int &err) {
  int in = open(src, O_RDONLY);
  if (in < 0) {
    err = errno;
    return false;
  }
  ReplacingFile replacing;
  struct stat existing {};
  // lstat also finds a link whose target is missing, so such a name counts as existing and takes
  // the replacing path.
  const bool replace = overwrite && lstat(dst, &existing) == 0;
  // Without overwrite, O_EXCL makes the existence test and the creation one step: a file that
  // appeared after the caller's own check makes the open fail instead of being written over.
  int out = replace ? replacing.open(dst)
                    : open(dst, O_WRONLY | O_CREAT | (overwrite ? O_TRUNC : O_EXCL), mode & 0777);
  if (out < 0) {
    err = errno;
    close(in);
    return false;
  }
  std::vector<char> block(kCopyBlock);
  bool ok = true;
  for (;;) {
    ssize_t got = read(in, block.data(), block.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      err = errno;
      ok = false;
      break;
    }
    // write may take less than it was offered. If 40000 of 65536 bytes go out, the next round
    // offers the remaining 25536 from offset 40000.
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(out, block.data() + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        err = errno;
        ok = false;
        break;
      }
      done += put;
    }
    // The break inside the write loop leaves only that loop, so a failed write needs this second
    // one to stop reading.
    if (!ok) break;
  }
  close(in);
  // Here the output descriptor came from replacing and is left to it, which is why this branch
  // returns before the close below.
  if (replace) {
    if (ok && !replacing.commit()) {
      err = errno;
      ok = false;
    }
    return ok;  // a copy not put in place is removed with replacing
  }
  // Some write errors are reported only by close, so its result counts as well. An error met
  // earlier is kept in preference to this one.
  if (close(out) != 0 && ok) {
    err = errno;
    ok = false;
  }
  return ok;
}

void report_pair(int code, const char *src, const char *dst, int err, int action, JIX_ERRSTATE *es) {
  // Each name has its own buffer, since both texts have to exist at once for the single message
  // call.
  FilePart a(code, src), b(code, dst);
  JIX_MessageSyscode2(code, err ? JIX_MSG_SYSCODE_ERRNO : JIX_MSG_SYSCODE_NONE, err, action, es, a.text, b.text);
}

// Names are held in buffers of kPathMax characters: a longer one is refused
// rather than cut, since a cut name may name another file.
bool name_fits(const std::string &name, int action, JIX_ERRSTATE *es) {
  // The length excludes the terminating null, so a name of exactly kPathMax characters fits the
  // kPathMax + 1 buffers used here.
  if (name.size() <= static_cast<size_t>(kPathMax)) return true;
  JIX_MessageSyscode2(JIX_M_FILE_NAMETOOLONG, JIX_MSG_SYSCODE_NONE, 0, action, es, name.c_str());
  return false;
}

// The absolute name with symbolic links, "." and ".." resolved. A name that
// does not exist yet has its nearest existing ancestor resolved and the rest
// applied to that.
std::string resolved_name(const std::string &name) {
  // Components move from the end of head to rest until realpath accepts head. If /a/b is a link to
  // /c and /a/b/new/x does not exist, "x" and then "new" are set aside, /a/b resolves to /c, and
  // the result is /c/new/x.
  std::string head = name;
  std::vector<std::string> rest;  // the missing components, last first
  for (;;) {
    while (path_ends_in_sep(head) && head.size() > 1) head.pop_back();
    // An empty head means that all components of a relative name were set aside, so the rest
    // applies to the working directory. realpath allocates its result here, hence the free.
    if (char *real = realpath(head.empty() ? "." : head.c_str(), nullptr)) {
      std::string out = real;
      std::free(real);
      for (auto part = rest.rbegin(); part != rest.rend(); ++part) {
        // The lower bound of 1 keeps the root: ".." after /c/new gives /c, and after /c it gives /
        // and not an empty name.
        if (*part == "..")
          out.erase(std::max<size_t>(out.find_last_of(kPathSep), 1));
        else if (!part->empty() && *part != ".")
          out = path_join(out, *part);
      }
      return out;
    }
    if (head.empty() || head == "/") return name;  // nothing to resolve against
    size_t cut = head.find_last_of("/\\");
    rest.push_back(cut == std::string::npos ? head : head.substr(cut + 1));
    // A separator at position 0 is kept, so /new shrinks to / and not to an empty head, which
    // would stand for the working directory.
    head.erase(cut == std::string::npos ? 0 : std::max<size_t>(cut, 1));
  }
}

// Whether inner is outer or lies below it (both resolved).
bool within(const std::string &inner, const std::string &outer) {
  // A common prefix is not enough: /a/bc begins with /a/b but lies beside it, so the character
  // after the prefix must be a separator. An outer name that ends in one, such as /, has already
  // matched it.
  if (inner.compare(0, outer.size(), outer) != 0) return false;
  return inner.size() == outer.size() || is_path_sep(inner[outer.size()]) || path_ends_in_sep(outer);
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

// Equal text counts as the same name even when no such file exists. Names that differ in text are
// the same only if both can be examined and agree in device and inode, which also holds for two
// hard links to one file.
int JIX_FileOpSameName(const char *a, const char *b, int expand, JIX_FILEOP_STAT *, JIX_FILEOP_STAT *, int action) {
  std::string x = a, y = b;
  if (expand) {
    x = expanded(a, action);
    y = expanded(b, action);
  }
  if (x == y) return 1;
  // Two spellings of one file (links, "..", another path to it).
  struct stat sx {
  }, sy{};
  return stat(x.c_str(), &sx) == 0 && stat(y.c_str(), &sy) == 0 && sx.st_dev == sy.st_dev && sx.st_ino == sy.st_ino
             ? 1
             : 0;
}

// The caller may hand in status records it already has; a null one is filled in here. Files that
// cannot be examined or opened, and an interrupted comparison, all give 0, so 0 does not prove
// that the contents differ.
int JIX_FileOpSameContent(const char *a, const char *b, int expand, JIX_FILEOP_STAT *sa, JIX_FILEOP_STAT *sb,
                          int action) {
  std::string x = expand ? expanded(a, action) : std::string(a);
  std::string y = expand ? expanded(b, action) : std::string(b);
  JIX_FILEOP_STAT ta{}, tb{};
  JIX_ERRSTATE es{};
  if (!sa && !JIX_FileOpStat(x.c_str(), sa = &ta, 0, 0, MSG_SUPPRESS, &es)) return 0;
  if (!sb && !JIX_FileOpStat(y.c_str(), sb = &tb, 0, 0, MSG_SUPPRESS, &es)) return 0;
  // Different sizes settle the answer without opening either file.
  if (sa->size != sb->size) return 0;
  // Tested only after the status calls, so that a missing file given under both names is not
  // reported as equal when its status is read here.
  if (x == y) return 1;
  std::FILE *fa = std::fopen(x.c_str(), "rb");
  std::FILE *fb = fa ? std::fopen(y.c_str(), "rb") : nullptr;
  int same = fa && fb;
  std::vector<char> ba(kContentBlock), bb(kContentBlock);
  for (int block = 1; same; block++) {
    size_t na = std::fread(ba.data(), 1, ba.size(), fa);
    size_t nb = std::fread(bb.data(), 1, bb.size(), fb);
    if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) same = 0;
    // A short block ends the comparison. Two files of exactly 8192 bytes need a second round, in
    // which both reads return 0 bytes and compare equal.
    if (na < ba.size()) break;
    if (block % kBytePoll == 0 && interrupted()) same = 0;
  }
  if (fa) std::fclose(fa);
  if (fb) std::fclose(fb);
  return same;
}

// Creates missing parents too, with the same mode, and succeeds if the directory is already there.
// A mode of 0 or less selects 0777, which the process's umask then reduces.
int JIX_FileOpMkdir(const char *name, int mode, int action, JIX_ERRSTATE *es) {
  mode_t m = mode > 0 ? static_cast<mode_t>(mode) : 0777;
  if (mkdir(name, m) == 0) return 1;
  int err = errno;
  if (err == ENOENT) {
    // Make the missing parents first, from the longest prefix down.
    std::string work = name;
    // Each round cuts one component off work: trailing separators, the component, then the
    // separators before it. For /a/b/c with only /a present, work becomes /a/b, the recursive call
    // creates it, and the mkdir below can then succeed.
    for (;;) {
      while (!work.empty() && is_path_sep(work.back())) work.pop_back();
      while (!work.empty() && !is_path_sep(work.back())) work.pop_back();
      while (!work.empty() && is_path_sep(work.back())) work.pop_back();
      // No parent is left to make, as with a name of a single component.
      if (work.empty()) break;
      JIX_ERRSTATE quiet{};
      if (JIX_FileOpMkdir(work.c_str(), mode, MSG_SUPPRESS, &quiet)) break;
    }
    if (mkdir(name, m) == 0) return 1;
    err = errno;
  }
  // Tested last, so it also covers a directory that another process made in the meantime. An
  // ordinary file of that name remains an error.
  if (err == EEXIST && JIX_FileOpIsDir(name, 0)) return 1;
  JIX_MessageSyscode2(JIX_M_FILE_CNTMKDIR, JIX_MSG_SYSCODE_ERRNO, err, action, es, name);
  return 0;
}

// RECYCLE: this platform has no recycle bin the core can reach, so the name
// is deleted as without it.
int JIX_FileOpDeleteOne(const char *name, int is_dir, int, int allow_nonexistent, int verbose, int action,
                        JIX_ERRSTATE *es) {
  // The caller decides which call is right: rmdir refuses a file, and also a directory that still
  // has entries.
  int rc = is_dir ? rmdir(name) : unlink(name);
  if (rc != 0) {
    int err = errno;
    if (allow_nonexistent && err == ENOENT) return 1;
    // The standard lets rmdir report a directory with entries as either code; mapping one to the
    // other gives the same message in both cases.
    if (is_dir && err == EEXIST) err = ENOTEMPTY;
    report_file(JIX_M_FILE_CNTDELETE, name, err, action, es);
    return 0;
  }
  if (verbose) JIX_Message(is_dir ? JIX_M_FILE_RM_VERBOSEDIR : JIX_M_FILE_RM_VERBOSEFILE, MSG_INFO, name);
  return 1;
}

// Removes what is in the directory but not the directory itself, which the caller deletes
// afterwards. The first failure ends the work, and entries already deleted stay deleted.
int JIX_FileOpEmptyDir(const char *dir, int recycle, int verbose, int action, JIX_ERRSTATE *es) {
  // One pass per subdirectory found, plus a final pass that meets none. Files are deleted while
  // the listing runs; a removed subtree makes the listing start afresh.
  for (;;) {
    DirListing listing(dir);
    if (!listing.ok()) {
      report_file(JIX_M_FILE_CNTOPNDIR, dir, 0, action, es);
      return 0;
    }
    bool restart = false;
    while (const char *entry = listing.next()) {
      if (is_dot_or_dotdot(entry)) continue;
      const std::string full = path_join(dir, entry);
      if (!name_fits(full, action, es)) return 0;
      const char *path = full.c_str();
      if (is_real_dir(path)) {
        // The listing is opened again from its start after the subtree goes.
        if (!JIX_FileOpEmptyDir(path, recycle, verbose, action, es)) return 0;
        if (!JIX_FileOpDeleteOne(path, 1, recycle, 0, verbose, action, es)) return 0;
        restart = true;
        break;
      }
      if (!JIX_FileOpDeleteOne(path, 0, recycle, 0, verbose, action, es)) return 0;
    }
    if (!restart) return 1;
  }
}

int JIX_FileOpDelete(int options, const char *name, int action, JIX_ERRSTATE *es) {
  // With the directory test switched off, the name goes to unlink whatever it is.
  bool is_dir = !(options & JIX_FILEOP_RM_NO_DIR_TEST) && is_real_dir(name);
  int recycle = (options & JIX_FILEOP_RM_RECYCLE) ? 1 : 0;
  int verbose = (options & JIX_FILEOP_RM_VERBOSE) ? 1 : 0;
  // rmdir needs an empty directory, so the contents go first. Without the recursive option a
  // directory with entries is left to fail in JIX_FileOpDeleteOne.
  if (is_dir && (options & JIX_FILEOP_RM_RECURSIVE) && !JIX_FileOpEmptyDir(name, recycle, verbose, action, es))
    return 0;
  return JIX_FileOpDeleteOne(name, is_dir, recycle, (options & JIX_FILEOP_RM_ALLOW_NONEXISTENT) ? 1 : 0, verbose,
                             action, es);
}

// The mode is applied as given: group and other bits stay apart from the
// owner's, as this platform's users expect.
int JIX_FileOpChmod(const char *name, int mode, int action, JIX_ERRSTATE *es) {
  // The mask keeps the nine permission bits together with the set-user, set-group and sticky bits.
  if (chmod(name, static_cast<mode_t>(mode & 07777)) == 0) return 1;
  // errno is saved before the file part is built, since that call may change it.
  int err = errno;
  FilePart part(JIX_M_FILE_CNTSETMODE, name);
  JIX_MessageSyscode2(JIX_M_FILE_CNTSETMODE, JIX_MSG_SYSCODE_ERRNO, err, action, es, mode, part.text);
  return 0;
}

// Copies the entries of src into dst, calling JIX_FileOpCopyMove for each, which calls back here
// for subdirectories. With create of 0, dst must be an existing directory: it is filled as it
// stands and its mode is left alone. The caller has already excluded a dst inside src.
int JIX_FileOpCopyDir(int options, const char *src, const char *dst_in, JIX_FILEOP_STAT *src_stat, int create,
                      int dst_exists, JIX_FILEOP_STAT *dst_stat, int action, JIX_ERRSTATE *es) {
  std::string dst = dst_in;
  if (create) {
    if (dst_exists) {
      if (dst_stat->kind != JIX_FILEOP_KIND_DIR) {
        report_file(JIX_M_FILE_CP_REQDIRDST, dst.c_str(), 0, action, es);
        return 0;
      }
      dst = path_join(dst, JIX_FilePathBasenameStart(src, 1));
    }
    if (!JIX_FileOpMkdir(dst.c_str(), 0777, action, es)) return 0;
    LocalErrstate local(es);
    // The owner needs full rights while the directory is being filled. A source of mode 0555 gives
    // 0755 here, and the last step sets 0555 once the entries are in.
    if (!JIX_FileOpChmod(dst.c_str(), static_cast<int>(src_stat->mode | 0700), MSG_SUPPRESS, local.get())) {
      JIX_ERRSTATE quiet{};
      JIX_FileOpDeleteOne(dst.c_str(), 1, 0, 1, 0, MSG_SUPPRESS, &quiet);
      // The chmod error was collected quietly, so the clean-up runs first; raising it under the
      // caller's action may not return.
      JIX_MessageThrowErrstate(action, local.get());
      return 0;
    }
    if (options & JIX_FILEOP_CP_VERBOSE) JIX_Message(JIX_M_FILE_CP_VERBOSEDIR, MSG_INFO, src, dst.c_str());
  }
  {
    // The braces close the listing before the final mode is set. During recursion each level keeps
    // its own listing open.
    DirListing listing(src);
    if (!listing.ok()) {
      report_file(JIX_M_FILE_CNTOPNDIR, src, 0, action, es);
      return 0;
    }
    while (const char *entry = listing.next()) {
      if (is_dot_or_dotdot(entry)) continue;
      std::string from = path_join(src, entry);
      // dst exists as a directory by now, so JIX_FileOpCopyMove appends the entry's name itself:
      // src/x given with dst becomes dst/x. A failure stops here and leaves the entries copied so
      // far.
      if (!JIX_FileOpCopyMove(0, options, from.c_str(), dst.c_str(), action, es)) return 0;
    }
  }
  if (create) {
    LocalErrstate local(es);
    if (!JIX_FileOpChmod(dst.c_str(), static_cast<int>(src_stat->mode), MSG_SUPPRESS, local.get())) {
      JIX_ERRSTATE quiet{};
      // When the final mode cannot be set, the filled directory is removed with its contents, in
      // contrast to a failed entry above.
      JIX_FileOpDelete(JIX_FILEOP_RM_RECURSIVE, dst.c_str(), MSG_SUPPRESS, &quiet);
      JIX_MessageThrowErrstate(action, local.get());
      return 0;
    }
  }
  return 1;
}

// Settles the real destination name first, then makes the checks, and only after that changes
// anything. A directory copy goes on to JIX_FileOpCopyDir; files and moves are finished here.
int JIX_FileOpCopyMove(int move, int options, const char *src, const char *dst_in, int action, JIX_ERRSTATE *es_in) {
  LocalErrstate local(es_in);
  JIX_ERRSTATE *es = local.get();
  if (move) options &= ~0x1F0;
  if (!src || !*src || !dst_in || !*dst_in) {
    report_none(JIX_M_FILE_NULLNAME, action, es);
    return 0;
  }
  if (!name_fits(src, action, es) || !name_fits(dst_in, action, es)) return 0;
  JIX_FILEOP_STAT sst{};
  if (!JIX_FileOpStat(src, &sst, 0, 0, MSG_SUPPRESS, es)) {
    JIX_MessageThrowErrstate(action, es);
    return 0;
  }
  bool require_dir = options & JIX_FILEOP_CP_REQUIRE_DIRECTORY;
  options &= ~JIX_FILEOP_CP_REQUIRE_DIRECTORY;
  bool appended = false, create = true;
  std::string dst = dst_in;
  JIX_FILEOP_STAT dstat{};
  bool dst_exists;
  // Runs at most twice. For a/f.txt copied to an existing directory d, the first round changes dst
  // to d/f.txt and the second examines that name.
  for (;;) {
    JIX_ERRSTATE quiet{};
    dst_exists = JIX_FileOpStat(dst.c_str(), &dstat, 0, 0, MSG_SUPPRESS, &quiet) != 0;
    if (!dst_exists) {
      if (require_dir) {
        report_file(JIX_M_FILE_CP_REQDIRDST, dst.c_str(), 0, action, es);
        return 0;
      }
      break;
    }
    // Must come before any writing. Comparing device and inode also catches a destination that is
    // a link to the source.
    if (JIX_FileOpSameName(src, dst.c_str(), 0, nullptr, nullptr, action)) {
      if (options & JIX_FILEOP_CP_ALLOW_SAME) return 1;
      report_file(JIX_M_FILE_CP_SAMEFILE, src, 0, action, es);
      return 0;
    }
    if (dstat.kind == JIX_FILEOP_KIND_DIR) {
      if (!appended) {
        dst = path_join(dst, JIX_FilePathBasenameStart(src, 1));
        while (path_ends_in_sep(dst) && dst.size() > 1) dst.pop_back();
        if (!name_fits(dst, action, es)) return 0;
        appended = true;
        // The directory given by the caller has met the requirement. Left set, it would refuse
        // d/f.txt for not being a directory.
        require_dir = false;
        continue;
      }
      // The name with the basename appended is a directory too. Only a recursive copy of a
      // directory may go on, merging into it.
      if (move || !(options & JIX_FILEOP_CP_RECURSIVE) || sst.kind != JIX_FILEOP_KIND_DIR) {
        report_file(JIX_M_FILE_CP_CNTCREDIR, dst.c_str(), 0, action, es);
        return 0;
      }
      create = false;
      break;
    }
    if (require_dir) {
      report_file(JIX_M_FILE_CP_REQDIRDST, dst.c_str(), 0, action, es);
      return 0;
    }
    if (!(options & JIX_FILEOP_CP_OVERWRITE)) {
      report_file(JIX_M_FILE_CP_DSTEXISTS, dst.c_str(), 0, action, es);
      return 0;
    }
    break;
  }
  // A directory copied or moved into itself would never end: refused, as
  // a copy onto itself is, before anything is made.
  if (sst.kind == JIX_FILEOP_KIND_DIR && within(resolved_name(dst), resolved_name(src))) {
    report_file(JIX_M_FILE_CP_SAMEFILE, src, 0, action, es);
    return 0;
  }
  if (!move && sst.kind == JIX_FILEOP_KIND_DIR) {
    if (!(options & JIX_FILEOP_CP_RECURSIVE)) {
      report_file(JIX_M_FILE_CP_SRCDIR, src, 0, action, es);
      return 0;
    }
    // Nested levels only record their error in es. The outermost call, which still has the
    // caller's action, raises it once.
    int quiet_action = (action & ~MSG_ACTION_MASK) | MSG_SUPPRESS;
    int ok = JIX_FileOpCopyDir(options, src, dst.c_str(), &sst, create, dst_exists, &dstat, quiet_action, es);
    if (!ok && (action & MSG_ACTION_MASK) != MSG_SUPPRESS) JIX_MessageThrowErrstate(action, es);
    return ok;
  }
  int err = 0;
  bool ok;
  if (move) {
    // rename replaces an existing destination file, so the overwrite option has to be enforced in
    // the loop above.
    ok = rename(src, dst.c_str()) == 0;
    if (!ok) err = errno;
    // Across file systems a regular file is copied and the source removed;
    // a directory moves only within its file system.
    if (!ok && err == EXDEV && sst.kind == JIX_FILEOP_KIND_REGULAR) {
      // Overwriting is allowed here because the loop has already refused an existing file without
      // that option. The source is unlinked only after the copy has succeeded.
      ok = copy_file_bytes(src, dst.c_str(), true, sst.mode, err) && unlink(src) == 0;
      if (!ok && !err) err = errno;
    }
  } else {
    ok = copy_file_bytes(src, dst.c_str(), (options & JIX_FILEOP_CP_OVERWRITE) != 0, sst.mode, err);
  }
  if (!ok) {
    report_pair(move ? JIX_M_FILE_CNTMOVE : JIX_M_FILE_CNTCPY, src, dst.c_str(), err, action, es);
    return 0;
  }
  if (options & JIX_FILEOP_CP_VERBOSE) {
    if (move)
      JIX_Message(JIX_M_FILE_CP_VERBOSEMOVE, MSG_INFO, src, dst.c_str());
    else
      JIX_Message(JIX_M_FILE_CP_VERBOSEFILE, MSG_INFO, src, dst.c_str(), static_cast<JIX_FILEINT>(sst.size));
  }
  return 1;
}

// A negative count copies to the end of the stream; otherwise exactly count bytes are required.
// With a null dst the bytes are read and dropped, which moves src forward.
int JIX_FileOpCopyBytes(JIX_SFILE *src, JIX_SFILE *dst, JIX_FILEINT count, JIX_FILEINT *moved, int action,
                        JIX_ERRSTATE *es_in) {
  LocalErrstate local(es_in);
  JIX_ERRSTATE *es = local.get();
  JIX_IO_BUFFER &buf = io_buffer();
  JIX_FILEINT done = 0;
  if (moved) *moved = 0;
  int result = 1;
  for (int part = 1;; part++) {
    if (count >= 0 && done >= count) break;
    if (part % kBytePoll == 0 && interrupted()) {
      report_none(JIX_M_FILE_USROPABORT, action, es);
      result = 0;
      break;
    }
    JIX_MEMINT want = buf.size;
    // The last block is cut to what remains: with a buffer of 4096 bytes and a count of 10000, the
    // reads are 4096, 4096 and 1808.
    if (count >= 0 && count - done < want) want = static_cast<JIX_MEMINT>(count - done);
    // Cleared before each read, so that a code left by an earlier call is not taken for a failure
    // of this one.
    es->global_code = 0;
    JIX_MEMINT got = JIX_SFileRead(buf.base, 1, want, src, MSG_SUPPRESS, es);
    bool short_read = got < want;
    if (short_read && es->global_code != 0 && es->global_code != JIX_M_FILE_EOF) {
      JIX_MessageThrowErrstate(action, es);
      result = 0;
      break;
    }
    if (got > 0 && dst && JIX_SFileWrite(buf.base, 1, got, dst, action, es) < got) {
      result = 0;
      break;
    }
    done += got;
    if (moved) *moved = done;  // also when an error unwinds below
    if (short_read) {
      // The end of the data is an error only when a count was asked for.
      if (count >= 0) {
        // Fewer bytes than asked for: the end of the file is an error.
        if (es->global_code == 0) JIX_SFileMessage(JIX_M_FILE_EOF, MSG_SUPPRESS, es, src);
        JIX_MessageThrowErrstate(action, es);
        result = 0;
      }
      break;
    }
  }
  if (moved) *moved = done;
  return result;
}

// Follows the same rules for count, dst and moved as JIX_FileOpCopyBytes, with lines as the unit.
int JIX_FileOpCopyLines(JIX_SFILE *src, JIX_SFILE *dst, JIX_FILEINT count, JIX_FILEINT *moved, int action,
                        JIX_ERRSTATE *es_in) {
  LocalErrstate local(es_in);
  JIX_ERRSTATE *es = local.get();
  JIX_IO_BUFFER &buf = io_buffer();
  JIX_FILEINT done = 0;
  if (moved) *moved = 0;
  int result = 1;
  for (;;) {
    if (count >= 0 && done >= count) break;
    if ((done + 1) % kLinePoll == 0 && interrupted()) {
      report_none(JIX_M_FILE_USROPABORT, action, es);
      result = 0;
      break;
    }
    es->global_code = 0;
    JIX_MEMINT len = JIX_SFileGets(nullptr, 0, &buf, 0, src, MSG_SUPPRESS, es);
    if (len < 0) {
      bool at_end = es->global_code == 0 || es->global_code == JIX_M_FILE_EOF;
      // Running out of lines is the normal end without a count. With one, or after a real read
      // error, the call fails.
      if (!at_end || count >= 0) {
        if (es->global_code == 0) JIX_SFileMessage(JIX_M_FILE_EOF, MSG_SUPPRESS, es, src);
        JIX_MessageThrowErrstate(action, es);
        result = 0;
      }
      break;
    }
    if (dst) {
      const JIX_MEMINT n = len + kTextLineEndLen;
      // The line end is added behind the line in the same buffer, so room for both is secured
      // before the copy.
      if (n > buf.size && !JIX_IOBufGrow(&buf, n, 1, nullptr, "resize input buffer", action, es)) {
        result = 0;
        break;
      }
      // Lines written end with the platform's line end, as every text line does.
      std::memcpy(buf.base + len, kTextLineEnd, kTextLineEndLen);
      if (JIX_SFileWrite(buf.base, 1, n, dst, action, es) < n) {
        result = 0;
        break;
      }
    }
    done++;
    if (moved) *moved = done;
  }
  return result;
}

int JIX_FileOpCountLines(const char *name, int gzip, JIX_LONG64 *count, int action, JIX_ERRSTATE *es_in) {
  LocalErrstate local(es_in);
  JIX_ERRSTATE *es = local.get();
  JIX_SFILE *s = JIX_SFileOpen(JIX_FILE_UNIT_NONE, name, JIX_FILE_ACCESS_R, gzip ? JIX_FILE_F_COMPRESS : 0, 0, 2,
                               nullptr, action, es);
  if (!s) return 0;
  JIX_IO_BUFFER &buf = io_buffer();
  JIX_LONG64 lines = 0;
  // Both flags outlive a single read, so a \r at the end of one buffer and the \n at the start of
  // the next still count as one line end.
  bool cr_pending = false, line_open = false;
  for (int part = 1;; part++) {
    if (part % kLinePoll == 0 && interrupted()) {
      JIX_ERRSTATE quiet{};
      // The stream is closed before the report, which may leave this function for good, depending
      // on action.
      JIX_SFileClose(s, 1, nullptr, MSG_SUPPRESS, &quiet);
      report_none(JIX_M_FILE_USROPABORT, action, es);
      return 0;
    }
    es->global_code = 0;
    JIX_MEMINT got = JIX_SFileRead(buf.base, 1, buf.size, s, MSG_SUPPRESS, es);
    if (got < buf.size && es->global_code != 0 && es->global_code != JIX_M_FILE_EOF) {
      JIX_ERRSTATE quiet{};
      JIX_SFileClose(s, 1, nullptr, MSG_SUPPRESS, &quiet);
      JIX_MessageThrowErrstate(action, es);
      return 0;
    }
    const char *p = buf.base;
    for (JIX_MEMINT i = 0; i < got; i++) {
      char c = p[i];
      if (c == '\n') {
        lines++;
        cr_pending = line_open = false;
      } else if (c == '\r') {
        // A second \r proves that the first stood alone, so that one is counted and the new one
        // becomes the pending one.
        if (cr_pending) {
          lines++;
          line_open = false;
        }
        cr_pending = true;
      } else {
        if (cr_pending) {
          lines++;
          cr_pending = false;
        }
        line_open = true;
      }
    }
    if (got < buf.size) break;
  }
  // Adds one for a last line without a line end or for a final \r that nothing followed. When both
  // flags are set it is still a single line.
  if (line_open || cr_pending) lines++;
  es->global_code = 0;
  if (!JIX_SFileClose(s, 0, nullptr, action, es)) return 0;
  *count = lines;
  return 1;
}

JIX_SFILE *JIX_FileOpTempFile(const char *prefix) {
  char dir[kPathMax + 1];
  JIX_FilePathGetTmpDir(dir);
  std::string name = std::string(dir) + (prefix ? prefix : "jix_tmp_") + "XXXXXX";
  if (name.size() > static_cast<size_t>(kPathMax)) return nullptr;
  // The unique name is made by creating the file, so no other process can
  // take it between the choice and the open.
  int fd = mkstemp(name.data());
  // Only the descriptor is closed; the file stays, and the stream below opens it by name.
  if (fd >= 0) close(fd);
  JIX_SFILE_OPEN_OPTS opts{};
  opts.options = JIX_SFILE_OPT_INHERIT;
  return JIX_SFileOpen(JIX_FILE_UNIT_NONE, name.c_str(), JIX_FILE_ACCESS_R | JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW,
                       JIX_FILE_F_DELETE, 0, 2, &opts, MSG_RET, nullptr);
}

// Reads from the start wherever the stream stands, and closes it on the way out, so the caller
// must not use s again. Returns the number of lines.
int JIX_FileReadLinesToStrArray(JIX_SFILE *s, JIX_VPTR result) {
  JIX_IO_BUFFER &buf = io_buffer();
  std::vector<std::string> lines;
  JIX_SFileSeek(s, 0, 0, MSG_RET, nullptr);
  JIX_ERRSTATE es{};
  JIX_MEMINT len;
  while ((len = JIX_SFileGets(nullptr, 0, &buf, 0, s, MSG_SUPPRESS, &es)) >= 0) lines.emplace_back(buf.base, len);
  JIX_VPTR value = nullptr;
  // No lines give a scalar empty string in place of an array, so the return value of 0 tells this
  // apart from one empty line.
  if (lines.empty()) {
    value = JIX_StrToSTRING("");
  } else {
    auto *out = reinterpret_cast<JIX_STRING *>(
        JIX_MakeTempVector(JIX_TYP_STRING, static_cast<JIX_MEMINT>(lines.size()), JIX_ARR_FILL_ZERO, &value));
    for (size_t i = 0; i < lines.size(); i++) JIX_StrStore(&out[i], lines[i].c_str());
  }
  JIX_VarCopy(value, result);
  JIX_ERRSTATE quiet{};
  JIX_SFileClose(s, 1, nullptr, MSG_SUPPRESS, &quiet);
  return static_cast<int>(lines.size());
}

// Also rewinds first and closes the stream at the end, but passes the text on as it is read and
// keeps none of it.
int JIX_FileEchoLines(JIX_SFILE *s) {
  char line[kPathMax + 1];
  int n = 0;
  JIX_SFileSeek(s, 0, 0, MSG_RET, nullptr);
  while (JIX_SFileFgets(line, sizeof line, s)) {
    JIX_Tout(JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST, line, static_cast<int>(std::strlen(line)));
    n++;
  }
  JIX_ERRSTATE quiet{};
  JIX_SFileClose(s, 1, nullptr, MSG_SUPPRESS, &quiet);
  return n;
}

// buffer needs room for kPathMax + 1 characters. On success it holds the expanded name, or with
// notify the directory as the system reports it.
int JIX_FileOpSetWorkingDirNotify(const char *dir, char *buffer, int action, JIX_ERRSTATE *es, int notify) {
  if (!dir) {
    report_none(JIX_M_FILE_NULLNAME, action, es);
    return 0;
  }
  // An empty name selects the directory given by the JIX_DIR preference.
  if (!*dir) {
    const char *dist = JIX_PrefValueJIX_DIR();
    dir = dist ? dist : "";
  }
  // Checked before the copy into buffer, for the reason given at name_fits.
  if (std::strlen(dir) > static_cast<size_t>(kPathMax)) {
    JIX_MessageSyscode2(JIX_M_CNTCNGDIR, JIX_MSG_SYSCODE_ERRNO, ENAMETOOLONG, action, es, dir);
    return 0;
  }
  path_copy(buffer, dir);
  // Expansion reports nothing itself; a name that cannot be used shows up in chdir, which gives
  // the error.
  JIX_FilePathExpand(buffer, MSG_SUPPRESS);
  if (chdir(buffer) != 0) {
    JIX_MessageSyscode2(JIX_M_CNTCNGDIR, JIX_MSG_SYSCODE_ERRNO, errno, action, es, buffer);
    return 0;
  }
  if (notify) {
    // Read back after the change, so that the listener gets the system's absolute name and not the
    // caller's spelling.
    JIX_FileOpGetWorkingDir(buffer, MSG_LONGJMP);
    JIX_UicbWorkingDirChange(buffer);
  }
  return 1;
}

int JIX_FileOpChangeDir(const char *dir, char *buffer, int action, JIX_ERRSTATE *es) {
  return JIX_FileOpSetWorkingDirNotify(dir, buffer, action, es, 1);
}

}  // extern "C"
