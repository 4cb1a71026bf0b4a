// Shared memory segments on the operating system's shared memory objects
// (shm_open / mmap), registered by name in the tree "Shared Memory Segments".
#include "host/shm.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/interp/keywords.hpp"
#include "host/mapping_guard.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/values/types.hpp"
#include "viz/convert.hpp"

namespace jix {
namespace {

// The longest name of one path component that shm_open accepts.
constexpr size_t kMaxNameLength = 255;

// ---- The operating system's side, each step behind one small function -----

long posix_page_size() { return sysconf(_SC_PAGESIZE); }

// Opens os_name read-write, creating it exclusively when create is set.
int posix_segment_open(const std::string &os_name, bool create) {
  return shm_open(os_name.c_str(), create ? O_RDWR | O_CREAT | O_EXCL : O_RDWR, 0600);
}

int posix_segment_resize(int fd, JIX_FILEINT length) { return ftruncate(fd, static_cast<off_t>(length)); }

// The object's length, or -1.
JIX_FILEINT posix_segment_length(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return -1;
  return static_cast<JIX_FILEINT>(st.st_size);
}

UCHAR *posix_segment_map(int fd, JIX_MEMINT length, JIX_FILEINT offset) {
  void *p =
      mmap(nullptr, static_cast<size_t>(length), PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(offset));
  return p == MAP_FAILED ? nullptr : static_cast<UCHAR *>(p);
}

int posix_segment_unmap(UCHAR *base, JIX_MEMINT length) { return munmap(base, static_cast<size_t>(length)); }

int posix_segment_remove(const std::string &os_name) { return shm_unlink(os_name.c_str()); }

// An open descriptor, closed when it goes; the object is removed too when it
// was created here and the mapping did not complete.
struct OpenObject {
  int fd = -1;
  bool created = false;
  const std::string &os_name;
  bool keep = false;
  explicit OpenObject(const std::string &name) : os_name(name) {}
  OpenObject(const OpenObject &) = delete;
  OpenObject &operator=(const OpenObject &) = delete;
  ~OpenObject() {
    if (fd >= 0) close(fd);
    if (created && !keep) posix_segment_remove(os_name);
  }
};

// ---- Segments -----------------------------------------------------------------

struct Segment {
  JIX_IDENT *name = nullptr;
  std::string os_name;
  UCHAR *base = nullptr;
  JIX_MEMINT length = 0;  // bytes mapped
  JIX_FILEINT offset = 0;
  int type = JIX_TYP_FLOAT;
  int n_dim = 1;
  JIX_MEMINT dim[JIX_MAX_ARRAY_DIM] = {};
  bool destroy = false;  // remove the object when unmapped
  JIX_MEMINT users = 0;  // variables made by SHMVAR still alive
  // The object, open while it is mapped: another process may shorten it,
  // and a page of the mapping beyond its end cannot be touched.
  int fd = -1;
  // The mapping's slot in the guard against that (-1: not guarded).
  int guard = -1;
};

std::vector<std::unique_ptr<Segment>> &segments() {
  static std::vector<std::unique_ptr<Segment>> all;
  return all;
}

JIX_RBTREE *registry() { return builtin_tree(BuiltinTree::SharedMemorySegments); }

JIX_IDENT *ident_of(const std::string &name) {
  return JIX_IdentHash(name.data(), static_cast<int32_t>(name.size()), 0, MSG_LONGJMP, nullptr);
}

Segment *find_segment_named(const std::string &name, bool must_exist) {
  JIX_IDENT *id = name.empty() ? nullptr
                               : JIX_IdentHash(name.data(), static_cast<int32_t>(name.size()), JIX_IDENT_F_LOOKUP,
                                               MSG_RET, nullptr);
  auto *s = id ? static_cast<Segment *>(JIX_RBtreeSearch_ID(registry(), id)) : nullptr;
  if (!s && must_exist) JIX_Message(JIX_M_SHM_NOSUCHSEG, MSG_LONGJMP, name.c_str());
  return s;
}

// The segment whose mapping holds the address, or null.
Segment *segment_holding(const void *address) {
  auto *p = static_cast<const UCHAR *>(address);
  for (auto &s : segments())
    if (p >= s->base && p < s->base + s->length) return s.get();
  return nullptr;
}

// Unmaps a segment and forgets it; removes its object when it should. The
// record is dropped even when a step fails, since the mapping cannot be used
// any more; the failure is then reported with action.
void release_segment(Segment *s, int action) {
  mapping_guard_remove(s->guard);
  int unmap_errno = posix_segment_unmap(s->base, s->length) == 0 ? 0 : errno;
  if (s->fd >= 0) close(s->fd);
  int remove_errno = 0;
  if (s->destroy && posix_segment_remove(s->os_name) != 0 && errno != ENOENT) remove_errno = errno;
  std::string name = s->name->name;
  JIX_RBtreeInsert_ID(registry(), s->name, nullptr, nullptr, MSG_RET, nullptr);
  auto &all = segments();
  all.erase(std::remove_if(all.begin(), all.end(), [s](const auto &p) { return p.get() == s; }), all.end());
  if (unmap_errno) JIX_MessageErrno(JIX_M_SHM_CNTUNMAP, unmap_errno, action, name.c_str());
  if (remove_errno) JIX_MessageErrno(JIX_M_SHM_CNTDESTROY, remove_errno, action, name.c_str());
}

// At process exit: every segment that SHMUNMAP would remove is removed; the
// mappings without variables are released.
void shm_at_exit() {
  std::vector<Segment *> all;
  for (auto &s : segments()) all.push_back(s.get());
  for (Segment *s : all) {
    if (s->users == 0) {
      release_segment(s, MSG_RET | MSG_ATTR_QUIET);
    } else if (s->destroy) {
      posix_segment_remove(s->os_name);
      s->destroy = false;
    }
  }
}

// The free callback of SHMVAR arrays: one variable fewer uses the segment.
void shm_var_released(UCHAR *data, int *ok, int action, JIX_ERRSTATE *errstate) {
  Segment *s = segment_holding(data);
  if (!s || s->users <= 0) {
    *ok = 0;
    JIX_MessageSyscode2(JIX_M_SHM_VARRELEASE, JIX_MSG_SYSCODE_NONE, 0, action, errstate);
    return;
  }
  s->users--;
}

// A name for a segment made without one: unique in this process and, by the
// process id, among processes.
std::string generated_name() {
  static unsigned counter = 0;
  for (;;) {
    std::string name = "JIX_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    if (!find_segment_named(name, false)) return name;
  }
}

// ---- Keywords -------------------------------------------------------------------

constexpr int kMapOnly = 1, kVarOnly = 2, kBoth = 3;

struct ShmKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int type_flag[11];
  int type_given;
  int type_code;
  int offset_given;
  JIX_LONG64 offset;
  int destroy_given;
  int destroy;
  JIX_VPTR get_name;
};

// The type keywords in the order of their type codes below.
constexpr int kTypeCodes[11] = {JIX_TYP_BYTE,  JIX_TYP_COMPLEX, JIX_TYP_DCOMPLEX, JIX_TYP_DOUBLE,
                                JIX_TYP_FLOAT, JIX_TYP_INT,     JIX_TYP_LONG64,   JIX_TYP_LONG,
                                JIX_TYP_UINT,  JIX_TYP_ULONG64, JIX_TYP_ULONG};

#define JIX_SHM_TYPE_KW(name, i) \
  { name, JIX_TYP_LONG, kBoth, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ShmKeywords, type_flag[i]) }
const JIX_KW_ITEM kKeywords[] = {
    JIX_SHM_TYPE_KW("BYTE", 0),
    JIX_SHM_TYPE_KW("COMPLEX", 1),
    JIX_SHM_TYPE_KW("DCOMPLEX", 2),
    {"DESTROY_SEGMENT", JIX_TYP_LONG, kMapOnly, 0, JIX_KW_OFFSET(ShmKeywords, destroy_given),
     JIX_KW_OFFSET(ShmKeywords, destroy)},
    JIX_SHM_TYPE_KW("DOUBLE", 3),
    JIX_SHM_TYPE_KW("FLOAT", 4),
    {"GET_NAME", 0, kMapOnly, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ShmKeywords, get_name)},
    JIX_SHM_TYPE_KW("INTEGER", 5),
    JIX_SHM_TYPE_KW("L64", 6),
    JIX_SHM_TYPE_KW("LONG", 7),
    {"OFFSET", JIX_TYP_LONG64, kMapOnly, 0, JIX_KW_OFFSET(ShmKeywords, offset_given),
     JIX_KW_OFFSET(ShmKeywords, offset)},
    {"TYPE", JIX_TYP_LONG, kBoth, 0, JIX_KW_OFFSET(ShmKeywords, type_given), JIX_KW_OFFSET(ShmKeywords, type_code)},
    JIX_SHM_TYPE_KW("UINT", 8),
    JIX_SHM_TYPE_KW("UL64", 9),
    JIX_SHM_TYPE_KW("ULONG", 10),
    {nullptr, 0, 0, 0, nullptr, nullptr}};
#undef JIX_SHM_TYPE_KW

// Keyword processing for one call; JIX_KWFree when the call ends, however.
struct KeywordScope {
  ShmKeywords kw{};
  KwFree free{kw._jix_kw_free};  // made first: it frees also when the processing raises
  int argc;
  KeywordScope(int n, JIX_VPTR argv[], char *argk, int mask)
      : argc(JIX_KWProcessByOffset(n, argv, argk, kKeywords, argv, mask, &kw)) {}

  // The type the keywords ask for, or 0 when none; two of them conflict.
  // Only numeric types can live in a segment.
  int type() const {
    int type = 0;
    for (int i = 0; i < 11; ++i) {
      if (!kw.type_flag[i]) continue;
      if (type) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
      type = kTypeCodes[i];
    }
    if (kw.type_given) {
      if (type && type != kw.type_code) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
      type = kw.type_code;
      if (!type_code_valid(type) || !is_numeric_type(type)) JIX_Message(JIX_M_SHM_BADSEGTYPE, MSG_LONGJMP, type);
    }
    return type;
  }
};

// The name argument as text (the descriptor's length counts, so an embedded
// zero stays visible to the name check).
std::string name_argument(JIX_VPTR v) {
  JIX_VarGetString(v);  // one string element, or the message that says so
  JIX_VPTR holder = v;
  JIX_STRING *s = JIX_VarGet1EltStringDesc(v, &holder, 0);
  return s->slen ? std::string(s->s, static_cast<size_t>(s->slen)) : std::string();
}

// Dimensions from the positional arguments, checked for elt_len: the
// element count and byte length come back.
void dims_from(int argc, JIX_VPTR argv[], int elt_len, int *n_dim, JIX_MEMINT *dim, JIX_MEMINT *n_elts,
               JIX_MEMINT *length) {
  JIX_GetDimsFromArgs(argc, argv, n_dim, dim);
  JIX_ArrayCheckDims(*n_dim, dim, elt_len, n_elts, length);
}

}  // namespace

bool shm_posix_name(std::string_view given, std::string &os_name) {
  std::string_view component = given.substr(!given.empty() && given[0] == '/' ? 1 : 0);
  if (component.empty() || component.size() > kMaxNameLength || component == "." || component == ".." ||
      component.find('/') != std::string_view::npos || component.find('\0') != std::string_view::npos)
    return false;
  os_name.assign(1, '/').append(component);  // g++ 12 at -O3 reports a false -Wrestrict for assign("/")
  return true;
}

void shm_map(int argc, JIX_VPTR argv[], char *argk) {
  KeywordScope k(argc, argv, argk, kMapOnly);
  int n = k.argc;
  JIX_VPTR *rest = argv;
  std::string name;
  if (n > 0 && argv[0]->type == JIX_TYP_STRING) {
    name = name_argument(argv[0]);
    rest++;
    n--;
  } else {
    name = generated_name();
  }
  std::string os_name;
  if (!shm_posix_name(name, os_name)) JIX_Message(JIX_M_SHM_BADPOSIXSEGNAM, MSG_LONGJMP, name.c_str());
  if (find_segment_named(name, false)) JIX_Message(JIX_M_SHM_REDEFSEG, MSG_LONGJMP, name.c_str());

  auto s = std::make_unique<Segment>();
  s->type = k.type();
  if (!s->type) s->type = JIX_TYP_FLOAT;
  if (n == 0) JIX_Message(JIX_M_SHM_SEGBADLEN, MSG_LONGJMP, name.c_str());
  JIX_MEMINT n_elts = 0;
  dims_from(n, rest, static_cast<int>(type_size(s->type)), &s->n_dim, s->dim, &n_elts, &s->length);

  if (k.kw.offset_given) {
    if (k.kw.offset < 0) JIX_Message(JIX_M_SHM_NEGOFFSET, MSG_LONGJMP, k.kw.offset);
    long page = posix_page_size();
    if (page <= 0) JIX_MessageErrno(JIX_M_SHM_CNTGETPAGESIZE, errno, MSG_LONGJMP);
    if (k.kw.offset % page)
      JIX_Message(JIX_M_SHM_BADOFFSETALIGN, MSG_LONGJMP, k.kw.offset, static_cast<JIX_LONG64>(page));
    s->offset = k.kw.offset;
  }
  const JIX_FILEINT need = s->offset + s->length;

  // Create the object, or map the one that exists already.
  OpenObject object(os_name);
  object.fd = posix_segment_open(os_name, true);
  if (object.fd >= 0) {
    object.created = true;
    if (posix_segment_resize(object.fd, need) != 0)
      JIX_MessageErrno(JIX_M_SHM_CNTCREATE, errno, MSG_LONGJMP, name.c_str());
  } else if (errno == EEXIST) {
    object.fd = posix_segment_open(os_name, false);
    if (object.fd < 0) JIX_MessageErrno(JIX_M_SHM_CNTCREATE, errno, MSG_LONGJMP, name.c_str());
    JIX_FILEINT have = posix_segment_length(object.fd);
    if (have < 0) JIX_MessageErrno(JIX_M_SHM_CNTSTATSEG, errno, MSG_LONGJMP, name.c_str());
    if (have < need) JIX_Message(JIX_M_SHM_SEGTOOSHORT, MSG_LONGJMP, name.c_str(), have, need);
  } else {
    JIX_MessageErrno(JIX_M_SHM_CNTCREATE, errno, MSG_LONGJMP, name.c_str());
  }
  s->destroy = k.kw.destroy_given ? k.kw.destroy != 0 : object.created;
  s->name = ident_of(name);
  s->os_name = os_name;
  // The output name is stored before the mapping, so that nothing can fail
  // between mapping and registering.
  if (k.kw.get_name) JIX_VarCopy(JIX_StrToSTRING(name.c_str()), k.kw.get_name);

  s->base = posix_segment_map(object.fd, s->length, s->offset);
  if (!s->base) JIX_MessageErrno(JIX_M_SHM_CNTMAP, errno, MSG_LONGJMP, name.c_str());
  object.keep = true;

  JIX_ExitRegister(shm_at_exit);  // registers once; again after the handlers have run
  if (!JIX_RBtreeInsert_ID(registry(), s->name, s.get(), nullptr, MSG_RET, nullptr)) {
    posix_segment_unmap(s->base, s->length);
    object.keep = false;
    JIX_Message(JIX_M_SHM_CNTCREATE, MSG_LONGJMP, name.c_str());
  }
  s->fd = std::exchange(object.fd, -1);
  s->guard = mapping_guard_add(s->base, static_cast<size_t>(s->length));
  segments().push_back(std::move(s));
}

JIX_VPTR shm_var(int argc, JIX_VPTR argv[], char *argk) {
  KeywordScope k(argc, argv, argk, kVarOnly);
  if (k.argc < 1) JIX_Message(JIX_M_SHM_NOSUCHSEG, MSG_LONGJMP, "");
  std::string name = name_argument(argv[0]);
  Segment *s = find_segment_named(name, true);

  int type = k.type();
  int n_dim = s->n_dim;
  JIX_MEMINT dim[JIX_MAX_ARRAY_DIM];
  std::copy(s->dim, s->dim + JIX_MAX_ARRAY_DIM, dim);
  JIX_MEMINT n_elts = 0, length = 0;
  if (k.argc > 1) {
    if (!type) type = s->type;
    dims_from(k.argc - 1, argv + 1, static_cast<int>(type_size(type)), &n_dim, dim, &n_elts, &length);
  } else if (type && type != s->type) {
    // A type alone: as many elements as the segment holds.
    n_dim = 1;
    dim[0] = s->length / type_size(type);
    if (dim[0] == 0) JIX_Message(JIX_M_SHM_VARTOOLONG, MSG_LONGJMP, name.c_str(), type_size(type), s->length);
    length = dim[0] * type_size(type);
  } else {
    type = s->type;
    length = s->length;
  }
  if (length > s->length) JIX_Message(JIX_M_SHM_VARTOOLONG, MSG_LONGJMP, name.c_str(), length, s->length);
  // The object as it is now: a part of the mapping that another process cut
  // off would end the session at the first touch.
  const JIX_FILEINT have = posix_segment_length(s->fd);
  if (have < 0) JIX_MessageErrno(JIX_M_SHM_CNTSTATSEG, errno, MSG_LONGJMP, name.c_str());
  if (have < s->offset + length)
    JIX_Message(JIX_M_SHM_SEGTOOSHORT, MSG_LONGJMP, name.c_str(), static_cast<JIX_LONG64>(have),
                static_cast<JIX_LONG64>(s->offset + length));

  JIX_VPTR v = JIX_ImportArray(n_dim, dim, type, s->base, shm_var_released, nullptr);
  v->value.arr->flags |= JIX_ARR_SHM;
  s->users++;
  return v;
}

void shm_raise_if_cut() {
  if (!mapping_guard_take_news()) return;
  const Segment *cut = nullptr;
  for (auto &s : segments())
    if (mapping_guard_take_cut(s->guard) && !cut) cut = s.get();
  if (!cut) return;
  const JIX_FILEINT have = posix_segment_length(cut->fd);
  JIX_Message(JIX_M_SHM_SEGTOOSHORT, MSG_LONGJMP, cut->name->name, static_cast<JIX_LONG64>(have < 0 ? 0 : have),
              static_cast<JIX_LONG64>(cut->offset + cut->length));
}

void shm_raise_if_cut_under(const void *data) {
  const Segment *s = segment_holding(data);
  if (!s) return;
  const JIX_FILEINT have = posix_segment_length(s->fd);
  const JIX_FILEINT need = s->offset + s->length;
  if (have < 0 || have >= need) return;
  // The guard's own note of the cut, if a touch made one, is this report.
  mapping_guard_take_cut(s->guard);
  JIX_Message(JIX_M_SHM_SEGTOOSHORT, MSG_LONGJMP, s->name->name, static_cast<JIX_LONG64>(have),
              static_cast<JIX_LONG64>(need));
}

void shm_unmap(int, JIX_VPTR argv[], char *) {
  std::string name = name_argument(argv[0]);
  Segment *s = find_segment_named(name, true);
  if (s->users > 0)
    JIX_Message(JIX_M_SHM_UNMAPPENDING, MSG_LONGJMP, name.c_str(), static_cast<JIX_LONG64>(s->users));
  release_segment(s, MSG_LONGJMP);
}

}  // namespace jix

using namespace jix;

extern "C" {

const char *JIX_ShmSegmentNameOfData(const void *data) {
  Segment *s = data ? segment_holding(data) : nullptr;
  return s ? s->name->name : "<unknown>";
}

void JIX_ShmHelp(void *) {
  JIX_RBtreeTraverse_ID(registry(), nullptr, [](JIX_IDENT *key, void *value, void *) -> int {
    auto *s = static_cast<Segment *>(value);
    if (!s) return 1;
    std::string dims;
    for (int i = 0; i < s->n_dim; ++i) dims += (i ? ", " : "") + std::to_string(s->dim[i]);
    JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "%s  %s  %s[%s]  Bytes: %I64d  Offset: %I64d  Variables: %I64d%s", key->name,
                   s->os_name.c_str(), type_info(s->type).name, dims.c_str(), static_cast<JIX_LONG64>(s->length),
                   static_cast<JIX_LONG64>(s->offset), static_cast<JIX_LONG64>(s->users),
                   s->destroy ? "  (removed when unmapped)" : "");
    return 1;
  });
}

}  // extern "C"
