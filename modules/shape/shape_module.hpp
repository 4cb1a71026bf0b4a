// Shared state of the shapefile module: its message block, the layouts of
// the instance structure and of the entity structure, the entity-type rules,
// and the attribute-table routines the entity methods use.
#pragma once

#include <shapefil.h>

#include <cstdint>
#include <vector>

#include "jix_modframe.hpp"

namespace jixshape {

extern jixmod::MessageBlock g_block;

// Codes of the messages of JIX_MBLK_SHAPE (entry i is raised with -i).
enum Msg : int {
  M_FATAL = 0,
  M_NOTOPEN = -1,
  M_NOATTROPEN = -2,
  M_NOATTRIBS = -3,
  M_NOENTITIES = -4,
  M_HASRECS = -5,
  M_BADATTRTYPE = -6,
  M_BADWIDTH = -7,
  M_BADPREC = -8,
  M_BADATTRADD = -9,
  M_BADINDXMATCH = -10,
  M_BADFIELDDEX = -11,
  M_BADDATATYPE = -12,
  M_BADINDEX = -13,
  M_ATTRSETERR = -14,
  M_BADATTRREC = -15,
  M_FILEOPEN = -16,
  M_INDEXALLOC = -17,
  M_ATTRREADERR = -18,
  M_BADENTSTRUCT = -19,
  M_ENTREADERR = -20,
  M_BADENTPOINTER = -21,
  M_NOARGENTITIES = -22,
  M_CREATEERR = -23,
};

// ISOPEN values.
constexpr int kClosed = 0, kReadOnly = 1, kUpdate = 3;

// Byte offsets of the instance tags from JIXFFSHAPE_TOP, found at load.
struct InstanceLayout {
  JIX_MEMINT version = 0, filename = 0, isopen = 0, shptype = 0, pattribute = 0, shape = 0, dbf = 0;
};
extern InstanceLayout g_inst;

// One object's state, over the instance data.
struct Instance {
  UCHAR *base;
  JIX_STRING &filename() const { return *reinterpret_cast<JIX_STRING *>(base + g_inst.filename); }
  JIX_INT &isopen() const { return *reinterpret_cast<JIX_INT *>(base + g_inst.isopen); }
  JIX_INT &shptype() const { return *reinterpret_cast<JIX_INT *>(base + g_inst.shptype); }
  JIX_HVID &pattribute() const { return *reinterpret_cast<JIX_HVID *>(base + g_inst.pattribute); }
  JIX_LONG64 &shape_word() const { return *reinterpret_cast<JIX_LONG64 *>(base + g_inst.shape); }
  JIX_LONG64 &dbf_word() const { return *reinterpret_cast<JIX_LONG64 *>(base + g_inst.dbf); }
  SHPHandle shp() const { return reinterpret_cast<SHPHandle>(static_cast<intptr_t>(shape_word())); }
  DBFHandle dbf() const { return reinterpret_cast<DBFHandle>(static_cast<intptr_t>(dbf_word())); }
};

// The instance of SELF (checked to be a JIXffShape object).
Instance self_of(JIX_VPTR self);

// Byte offsets of the tags of JIX_SHAPE_ENTITY, found at load.
struct EntityLayout {
  JIX_STRUCT_DEF *sdef = nullptr;
  JIX_MEMINT shape_type = 0, ishape = 0, bounds = 0, n_vertices = 0, vertices = 0, measure = 0, n_parts = 0,
             parts = 0, part_types = 0, attributes = 0;
};
extern EntityLayout g_entity;

// The definition of JIX_SHAPE_ATTRIBUTE and its tag offsets.
struct AttributeInfoLayout {
  JIX_STRUCT_DEF *sdef = nullptr;
  JIX_MEMINT name = 0, type = 0, width = 0, precision = 0;
};
extern AttributeInfoLayout g_attr_info;

// Entity types.
bool is_valid_type(int t);
inline bool is_point_type(int t) { return t == SHPT_POINT || t == SHPT_POINTZ || t == SHPT_POINTM; }
inline bool is_z_type(int t) {
  return t == SHPT_POINTZ || t == SHPT_ARCZ || t == SHPT_POLYGONZ || t == SHPT_MULTIPOINTZ || t == SHPT_MULTIPATCH;
}
// The types whose records carry measures apart from points.
inline bool is_m_type(int t) {
  return t == SHPT_ARCM || t == SHPT_POLYGONM || t == SHPT_MULTIPOINTM || t == SHPT_MULTIPATCH;
}

// The language's type code of a table field: 7 character, 3 integer,
// 5 double, 0 any other.
int field_type_code(DBFFieldType t);

// The attribute structure of the open file, made on first need: the
// heap variable holding its one zeroed element, or null when it cannot be
// made (no table, no fields, a field of another type) or was lost.
JIX_HEAPVAR *attribute_structure(const Instance &in);

// Reads the attribute records of the indices into a temporary vector of the
// file's attribute structure; null when there is nothing to read.
JIX_VPTR read_records(const Instance &in, const JIX_LONG *index, JIX_MEMINT n);

// Writes element i of records (the file's attribute structure) as record
// index[i], i < n; failures raise -15 or -14.
void write_records(const Instance &in, JIX_VPTR records, const JIX_LONG *index, JIX_MEMINT n);

// A new pointer heap variable holding the value (a temporary, whose
// contents are taken); its identifier.
JIX_HVID new_heap_pointer(JIX_VPTR value);
// Deletes the heap variable when it still exists.
void delete_heap(JIX_HVID id);

// The index list of GETATTRIBUTES and GETENTITY: every index with all,
// the single index 0 without an argument, else the argument converted to
// LONG with each element in 0 ... count - 1 (else -13).
std::vector<JIX_LONG> index_list(bool all, JIX_VPTR arg, JIX_MEMINT count);

// The file and error hooks every file of the module is opened with. A new
// file is written beside its name, as SAVE writes (through the core's
// JIX_FileReplace*), until settle_new_files puts it in place.
SAHooks *shape_hooks();

// A routine's writes through the library: while one lives, the library's
// complaints and the failing writes are kept for finish() (else the
// complaints go to standard error, as the library's own hook sends them).
// creator: the owner the files a creation makes are noted for.
class Writing {
 public:
  explicit Writing(const void *creator = nullptr);
  Writing(const Writing &) = delete;
  Writing &operator=(const Writing &) = delete;
  ~Writing();
  bool failed() const;
  // Raises what failed as JIX_M_SHAPE_FATAL, the library's message with
  // the file and the system's reason.
  void finish() const;

 private:
  bool creating_;
};

// Puts the owner's new files in place when keep and each was written whole
// (a failing rename is kept for Writing::finish), else removes them all;
// whether they were put in place.
bool settle_new_files(const void *owner, bool keep);

void add_attribute_routines(std::vector<JIX_SYSFUN_DEF2> &functions, std::vector<JIX_SYSFUN_DEF2> &procedures);
void add_entity_routines(std::vector<JIX_SYSFUN_DEF2> &functions, std::vector<JIX_SYSFUN_DEF2> &procedures);

}  // namespace jixshape
