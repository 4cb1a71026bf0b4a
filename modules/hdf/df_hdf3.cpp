// The attachment registry of Vgroup and Vdata identifiers, and the Vgroup
// routines of the V interface (HDF_VG_* and their older HDF_V* names).
#include <algorithm>
#include <vector>

#include "hdf_common.hpp"
#include "hdf_routines.hpp"

namespace jix_hdf {

// ---- The registry of open identifiers ---------------------------------------
// 199 buckets keyed by the identifier modulo 199 (unsigned); entries come from
// permanent memory and are never returned: removed ones go onto a free list.
// Attached Vgroups and Vdatas are checked against it; with the files,
// interfaces and objects the program has opened it is also what the module
// closes at its end (hdf_close_all_open).

namespace {

// A node belongs either to one bucket chain or to the free list, and next links it in whichever
// holds it. Lookups compare id together with kind, so the same number registered under two kinds
// stays two separate entries.
struct AttachEntry {
  int32 id;
  // Selects the entries to drop when a whole file goes, in hdf_attach_remove_file and
  // hdf_eos_remove_file; each of them compares it only among its own range of kinds.
  int32 file;
  int kind;
  uint64_t order;  // of registration: later entries are closed first
  AttachEntry *next;
};

constexpr unsigned kBuckets = 199;
AttachEntry *g_buckets[kBuckets];
AttachEntry *g_free;
// Only grows, so a later registration has the higher number even when its node comes from the free
// list.
uint64_t g_order;

// The cast keeps the index within 0 to 198 for negative identifiers too: 400 falls in bucket 2,
// and -1, taken as 4294967295, in bucket 45. The result is a reference so that callers can replace
// the chain's head.
AttachEntry *&bucket_of(int32 id) { return g_buckets[static_cast<uint32>(id) % kBuckets]; }

// Unlinks every entry of the chain for which drop holds.
template <class Pred> void remove_from(AttachEntry *&head, Pred drop) {
  // link is the address of the pointer that leads to the current entry, be it the head or a next
  // field, so removing the first entry needs no case of its own.
  AttachEntry **link = &head;
  while (*link) {
    AttachEntry *e = *link;
    if (drop(e)) {
      *link = e->next;
      // The chain must already bypass the entry here, because this overwrites its next. link stays
      // where it is: it now leads to the following entry, and advancing it would leave that one
      // untested.
      e->next = g_free;
      g_free = e;
    } else {
      link = &e->next;
    }
  }
}

// Both range tests rest on the numeric order of the kind constants. Where a new kind is placed in
// that order decides which of the two file removals sweeps it.
bool in_hdf_file(int kind) { return kind <= kOpenAnInterface; }
bool in_eos_file(int kind) { return kind >= kOpenSwFile && kind <= kOpenPoint; }

// Ends what one entry stands for, as the routine that closes it would.
void close_entry(const AttachEntry &e) {
  switch (e.kind) {
    case kAttachVgroup: Vdetach(e.id); break;
    case kAttachVdata: VSdetach(e.id); break;
    case kOpenHFile:
      // The V interface is ended while the file is still open; after Hclose the identifier would
      // no longer be valid for Vend.
      Vend(e.id);
      Hclose(e.id);
      break;
    case kOpenGrInterface: GRend(e.id); break;
    case kOpenGrImage: GRendaccess(e.id); break;
    case kOpenAnInterface: ANend(e.id); break;
    case kOpenSdFile: SDend(e.id); break;
    case kOpenDfsdSlice: DFSDendslice(); break;
    // Every kind without a case above is handed on with its kind, since the identifier alone does
    // not tell which routine closes it.
    default: hdf_eos_close_entry(e.id, e.kind); break;
  }
}

}  // namespace

void hdf_attach_register(int32 id, int32 file, int kind) {
  // Zero makes no entry, so lookups of 0 find nothing and the closing pass has nothing to do for
  // it.
  if (id == 0) return;
  // A recycled node is taken off the free list before its fields are overwritten, as its next
  // field is the rest of that list.
  AttachEntry *e = g_free;
  if (e)
    g_free = e->next;
  else
    e = static_cast<AttachEntry *>(JIX_MemAllocPerm(sizeof(AttachEntry), "VGROUP hash entry", MSG_LONGJMP));
  AttachEntry *&head = bucket_of(id);
  *e = AttachEntry{id, file, kind, ++g_order, head};
  // The new entry goes in front, so lookups meet the latest registration of an identifier first.
  head = e;
}

// For results of open calls that may have failed: FAIL is not registered, and the caller need not
// test for it first.
void hdf_note_open(int32 id, int32 file, int kind) {
  if (id != FAIL) hdf_attach_register(id, file, kind);
}

// Returns the file stored with the newest entry that matches both id and kind, or FAIL when there
// is none.
int32 hdf_open_file_of(int32 id, int kind) {
  for (AttachEntry *e = bucket_of(id); e; e = e->next)
    if (e->id == id && e->kind == kind) return e->file;
  return FAIL;
}

// Gives back the identifier only if it is registered under the wanted kind; kAttachEither accepts
// a Vgroup or a Vdata. Otherwise it raises an error naming the caller's variable and does not
// return, so callers use the result without a test.
int32 hdf_check_attached(JIX_VPTR v, int kind) {
  int32 id = JIX_LongScalar(v);
  for (AttachEntry *e = bucket_of(id); e; e = e->next)
    if (e->id == id &&
        (kind == kAttachEither ? e->kind == kAttachVgroup || e->kind == kAttachVdata : e->kind == kind))
      return id;
  int code = kind == kAttachVgroup  ? JIX_M_HDF_VG_OK_VG
             : kind == kAttachVdata ? JIX_M_HDF_VG_OK_VD
                                    : JIX_M_HDF_VG_OK_VDVG;
  hdf_raise(code, MSG_LONGJMP, JIX_VarName(v));
}

// Every entry with this id and kind goes, so a pair registered twice is gone after one call.
// Nothing is closed in the library; that is left to the caller.
void hdf_attach_remove(int32 id, int kind) {
  remove_from(bucket_of(id), [id, kind](const AttachEntry *e) { return e->id == id && e->kind == kind; });
}

// The buckets are keyed by id and not by file, so all 199 chains have to be walked. HDF-EOS
// entries stay, even if their file field holds the same number.
void hdf_attach_remove_file(int32 file) {
  for (AttachEntry *&head : g_buckets)
    remove_from(head, [file](const AttachEntry *e) { return e->file == file && in_hdf_file(e->kind); });
}

void hdf_eos_remove_file(int32 file) {
  for (AttachEntry *&head : g_buckets)
    remove_from(head, [file](const AttachEntry *e) { return e->file == file && in_eos_file(e->kind); });
}

void hdf_close_all_open() {
  std::vector<AttachEntry> open;
  for (AttachEntry *&head : g_buckets) {
    // Entries are copied by value and the registry emptied before anything is closed, so the
    // closing loop does not depend on nodes that are already on the free list.
    for (AttachEntry *e = head; e; e = e->next) open.push_back(*e);
    remove_from(head, [](const AttachEntry *) { return true; });
  }
  // Newest first: with a file registered as 1 and a Vgroup attached in it as 2, the Vgroup is
  // detached before its file is closed.
  std::sort(open.begin(), open.end(), [](const AttachEntry &a, const AttachEntry &b) { return a.order > b.order; });
  for (const AttachEntry &e : open) close_entry(e);
}

// ---- Lone lists ---------------------------------------------------------------

JIX_VPTR hdf_lone_list(JIX_VPTR file_arg, JIX_LONG maxsize, LoneCall call) {
  int32 file = hdf_check_file_id(file_arg);
  int32 size = maxsize;
  if (size < 1) {
    // With no buffer and size 0 the library only counts, which tells how large the result must be.
    int32 n = call(file, nullptr, 0);
    if (n < 0) hdf_raise(JIX_M_HDF_V_LONE_INTERNAL, MSG_IO_LONGJMP);
    // An empty list is answered with the scalar -1, since there is no vector of zero elements to
    // return.
    if (n == 0) return JIX_GettmpLong(-1);
    size = n;
  }
  JIX_VPTR result;
  int32 *refs;
  // One reference comes back as a scalar, written straight into the temporary's value.
  if (size == 1) {
    result = JIX_GettmpLong(0);
    refs = &result->value.l;
  } else {
    // The zero fill matters when maxsize exceeds what the file has: with maxsize 5 and two lone
    // objects, the last three elements stay 0.
    refs = reinterpret_cast<int32 *>(JIX_MakeTempVector(JIX_TYP_LONG, size, JIX_ARR_FILL_ZERO, &result));
  }
  if (call(file, refs, size) < 0) hdf_raise(JIX_M_HDF_V_LONE_INTERNAL, MSG_IO_LONGJMP);
  return result;
}

// ---- Vgroups --------------------------------------------------------------------

namespace {

struct AttachKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int read, write;
};

}  // namespace

// Shared by the Vdata attach: the access text and the registration.
int32 attach_common(int argc, JIX_VPTR argv[], char *argk, int kind) {
  jixmod::Keywords<AttachKeywords> kw;
  using K = AttachKeywords;
  static KwTable table = KwTable().flag("READ", offsetof(K, read)).flag("WRITE", offsetof(K, write));
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  int32 file = hdf_check_file_id(plain[0]);
  int32 ref = JIX_LongScalar(plain[1]);
  // A reference of -1 asks the library to create a new object, which needs write access, so "w" is
  // used even without the WRITE keyword.
  const char *access = kw.write || ref == -1 ? "w" : "r";
  int32 id = kind == kAttachVgroup ? Vattach(file, ref, access) : VSattach(file, ref, access);
  // From here on hdf_check_attached accepts the identifier for this kind, and hdf_close_all_open
  // will detach it if the program does not.
  hdf_attach_register(id, file, kind);
  return id;
}

JIX_VPTR hdf_vg_attach(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_GettmpLong(attach_common(argc, argv, argk, kAttachVgroup));
}

void hdf_vg_detach(int, JIX_VPTR argv[], char *) {
  int32 vg = hdf_check_attached(argv[0], kAttachVgroup);
  // The entry is dropped first, so once the library call is made the identifier is no longer
  // accepted and is not detached again at the module's end.
  hdf_attach_remove(vg, kAttachVgroup);
  Vdetach(vg);
}

// The library's result is passed on as it is, so the end of the file's Vgroups shows as -1 and
// raises no error.
JIX_VPTR hdf_vg_getid(int, JIX_VPTR argv[], char *) {
  int32 file = hdf_check_file_id(argv[0]);
  return JIX_GettmpLong(Vgetid(file, JIX_LongScalar(argv[1])));
}

JIX_VPTR hdf_vg_getnext(int, JIX_VPTR argv[], char *) {
  int32 vg = hdf_check_attached(argv[0], kAttachVgroup);
  return JIX_GettmpLong(Vgetnext(vg, JIX_LongScalar(argv[1])));
}

namespace {

// Stores a Vgroup's class or name, whose length len_of tells and get reads.
void store_vgroup_text(int32 vg, JIX_VPTR out, int32 (*len_of)(int32, uint16 *), int32 (*get)(int32, char *)) {
  require_named(out);
  // Stays 0 if the length query fails; the buffer below then still has VGNAMELENMAX characters of
  // room.
  uint16 len = 0;
  len_of(vg, &len);
  // The text is read without a length limit, so the buffer takes the reported length plus a full
  // standard name and a terminator. The zero fill leaves an empty string if nothing is read.
  std::vector<char> text(static_cast<size_t>(len) + VGNAMELENMAX + 1, '\0');
  get(vg, text.data());
  hdf_store_string(text.data(), out);
}

}  // namespace

void hdf_vg_getinfo(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR cls, name, nattributes, nentries, ref, tag;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable()
                             .output("CLASS", offsetof(K, cls))
                             .output("NAME", offsetof(K, name))
                             .output("NATTRIBUTES", offsetof(K, nattributes))
                             .output("NENTRIES", offsetof(K, nentries))
                             .output("REF", offsetof(K, ref))
                             .output("TAG", offsetof(K, tag));
  JIX_VPTR plain[1];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  int32 vg = hdf_check_attached(plain[0], kAttachVgroup);
  // The class and the name differ only in the two library functions passed along.
  if (kw.cls) store_vgroup_text(vg, kw.cls, Vgetclassnamelen, Vgetclass);
  if (kw.name) store_vgroup_text(vg, kw.name, Vgetnamelen, Vgetname);
  if (kw.nattributes) store_long(kw.nattributes, Vnattrs(vg));
  if (kw.nentries) {
    // Checked before the library is asked, so an output that cannot be stored to is reported
    // first.
    require_named(kw.nentries);
    int32 n = 0;
    if (Vinquire(vg, &n, nullptr) < 0) hdf_raise(JIX_M_HDF_V_GET, MSG_IO_LONGJMP, JIX_VarName(plain[0]));
    store_long(kw.nentries, n);
  }
  if (kw.tag) store_long(kw.tag, VQuerytag(vg));
  if (kw.ref) store_long(kw.ref, VQueryref(vg));
}

void hdf_vg_insert(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR position;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable().output("POSITION", offsetof(K, position));
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  // The object may be a Vgroup or a Vdata, while the container must be a Vgroup; the object is
  // checked first and so is reported first if both are bad.
  int32 object = hdf_check_attached(plain[1], kAttachEither);
  int32 vg = hdf_check_attached(plain[0], kAttachVgroup);
  // Must precede Vinsert: raising afterwards would leave the group changed although the routine
  // reported an error.
  if (kw.position) require_named(kw.position);
  int32 position = Vinsert(vg, object);
  // With POSITION a failure is told by the negative number stored there; only without the keyword
  // does it raise an error.
  if (kw.position)
    store_long(kw.position, position);
  else if (position < 0)
    hdf_raise(JIX_M_HDF_V_INSERT, MSG_IO_LONGJMP);
}

JIX_VPTR hdf_vg_isvg(int, JIX_VPTR argv[], char *) {
  int32 vg = hdf_check_attached(argv[0], kAttachVgroup);
  // Comparing with TRUE turns a failure result into 0 as well, so the caller sees only 1 or 0.
  return JIX_GettmpLong(Visvg(vg, JIX_LongScalar(argv[1])) == TRUE ? 1 : 0);
}

JIX_VPTR hdf_vg_isvd(int, JIX_VPTR argv[], char *) {
  int32 vg = hdf_check_attached(argv[0], kAttachVgroup);
  return JIX_GettmpLong(Visvs(vg, JIX_LongScalar(argv[1])) == TRUE ? 1 : 0);
}

namespace {

// The MAXSIZE keyword of HDF_VG_LONE and HDF_VG_GETTRS.
struct MaxsizeKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  // Tells an absent keyword from a given value; maxsize is read only when this is set.
  int maxsize_given;
  JIX_LONG maxsize;
};

KwTable &maxsize_table() {
  using K = MaxsizeKeywords;
  static KwTable table = KwTable().value("MAXSIZE", offsetof(K, maxsize_given), offsetof(K, maxsize));
  return table;
}

}  // namespace

JIX_VPTR hdf_vg_lone(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<MaxsizeKeywords> kw;
  JIX_VPTR plain[1];
  kw.process(argc, argv, argk, maxsize_table().items(), 1, plain);
  // 0 stands for no limit and makes hdf_lone_list count first.
  return hdf_lone_list(plain[0], kw.maxsize_given ? kw.maxsize : 0, Vlone);
}

JIX_VPTR hdf_vg_inqtr(int, JIX_VPTR argv[], char *) {
  int32 vg = hdf_check_attached(argv[0], kAttachVgroup);
  return JIX_GettmpLong(Vinqtagref(vg, JIX_LongScalar(argv[1]), JIX_LongScalar(argv[2])) ? 1 : 0);
}

JIX_VPTR hdf_vg_number(int, JIX_VPTR argv[], char *) {
  int32 vg = hdf_check_attached(argv[0], kAttachVgroup);
  return JIX_GettmpLong(Vntagrefs(vg));
}

void hdf_vg_gettrs(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<MaxsizeKeywords> kw;
  JIX_VPTR plain[4];
  kw.process(argc, argv, argk, maxsize_table().items(), 1, plain);
  int32 vg = hdf_check_attached(plain[0], kAttachVgroup);
  require_named(plain[1]);
  require_named(plain[2]);
  int32 size = kw.maxsize_given ? kw.maxsize : 0;
  // Without a usable MAXSIZE the group's own count sets the size, and an empty group is answered
  // with -1 in both outputs.
  if (size < 1) {
    size = Vntagrefs(vg);
    if (size < 0) hdf_raise(JIX_M_HDF_V_GETTRS, MSG_IO_LONGJMP);
    if (size == 0) {
      store_long(plain[1], -1);
      store_long(plain[2], -1);
      return;
    }
  }
  JIX_VPTR tags, refs;
  int32 *t, *r;
  // As in hdf_lone_list, one pair gives two scalars and more give two vectors. Element i of the
  // tags belongs to element i of the references.
  if (size == 1) {
    tags = JIX_GettmpLong(0);
    refs = JIX_GettmpLong(0);
    t = &tags->value.l;
    r = &refs->value.l;
  } else {
    // If MAXSIZE is larger than the group, the elements beyond its last pair keep this zero fill.
    t = reinterpret_cast<int32 *>(JIX_MakeTempVector(JIX_TYP_LONG, size, JIX_ARR_FILL_ZERO, &tags));
    r = reinterpret_cast<int32 *>(JIX_MakeTempVector(JIX_TYP_LONG, size, JIX_ARR_FILL_ZERO, &refs));
  }
  Vgettagrefs(vg, t, r, size);
  // The program's variables change only now, after both temporaries have been filled.
  JIX_VarCopy(tags, plain[1]);
  JIX_VarCopy(refs, plain[2]);
}

void hdf_vg_gettr(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
  };
  jixmod::Keywords<K> kw;
  static KwTable table;
  JIX_VPTR plain[4];
  int n = kw.process(argc, argv, argk, table.items(), 1, plain);
  // The tag and the reference both have an output: three arguments are not
  // enough.
  if (n < 4) raise_wrong_arg_count();
  int32 vg = hdf_check_attached(plain[0], kAttachVgroup);
  // Both outputs are checked before the query, so the tag cannot be stored when the reference has
  // nowhere to go.
  require_named(plain[2]);
  require_named(plain[3]);
  int32 index = JIX_LongScalar(plain[1]);
  int32 tag = 0, ref = 0;
  if (Vgettagref(vg, index, &tag, &ref) < 0)
    hdf_raise(JIX_M_HDF_V_GETTR, MSG_IO_LONGJMP, index, JIX_VarName(plain[1]));
  store_long(plain[2], tag);
  store_long(plain[3], ref);
}

void hdf_vg_addtr(int, JIX_VPTR argv[], char *) {
  int32 vg = hdf_check_attached(argv[0], kAttachVgroup);
  if (Vaddtagref(vg, JIX_LongScalar(argv[1]), JIX_LongScalar(argv[2])) < 0)
    hdf_raise(JIX_M_HDF_V_ADDTR, MSG_IO_LONGJMP, JIX_VarName(argv[0]));
}

void hdf_vg_setinfo(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR cls, name;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable().input("CLASS", offsetof(K, cls)).input("NAME", offsetof(K, name));
  JIX_VPTR plain[1];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  // Refused up front, because both branches below take the identifier as a scalar.
  if (var_is_array(plain[0])) raise_notscalar(plain[0]);
  if (kw.cls) {
    std::string text = hdf_get_string(kw.cls, "Class name must be a STRING");
    // The identifier is looked up only after the text has been read, so a non-string value is
    // reported before an unattached Vgroup. The older hdf_vsetname and hdf_vsetclass check in the
    // opposite order.
    Vsetclass(hdf_check_attached(plain[0], kAttachVgroup), text.c_str());
  }
  if (kw.name) {
    std::string text = hdf_get_string(kw.name, "Name must be a STRING");
    Vsetname(hdf_check_attached(plain[0], kAttachVgroup), text.c_str());
  }
}

void hdf_vsetname(int, JIX_VPTR argv[], char *) {
  int32 vg = hdf_check_attached(argv[0], kAttachVgroup);
  std::string text = hdf_get_string(argv[1], "Name must be a STRING");
  Vsetname(vg, text.c_str());
}

void hdf_vsetclass(int, JIX_VPTR argv[], char *) {
  int32 vg = hdf_check_attached(argv[0], kAttachVgroup);
  std::string text = hdf_get_string(argv[1], "Classname must be a STRING");
  Vsetclass(vg, text.c_str());
}

}  // namespace jix_hdf
