// The JIXffShape class: opening, creating, closing and describing a
// shapefile (the geometry file with its index, and its attribute table), the
// session reset, and the module's load.
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/strings/string_text.hpp"
#include "shape_module.hpp"

namespace jixshape {

// Opens, creates, closes and describes the shapefile held by one object, and at load defines the
// class, its structures, its messages and its routines. INIT and OPEN share one path, which fills
// the handle words, file name, type and open state once the files are open. CLOSE, CLEANUP and the
// session reset share another, which closes the handles, settles new files and sets those fields
// back. Routines reach their instance through self_of, which first turns a restored object into a
// closed one. The tag offsets that all of this relies on are filled by load before it registers
// the routines.
jixmod::MessageBlock g_block;
// Offsets of the instance tags, taken with JIXFFSHAPE_TOP as the base tag. The session reset
// therefore adds that tag's own offset to the data before it builds an Instance.
InstanceLayout g_inst;
// Besides the offsets, the definition pointer serves as an identity check: PUTENTITY and
// DESTROYENTITY accept only structures that carry this very definition.
EntityLayout g_entity;
AttributeInfoLayout g_attr_info;

namespace {

// The entry fields are plain char pointers, so the literals need the cast; nothing may write
// through them.
#define ENTRY(name, text) \
  { const_cast<char *>(name), const_cast<char *>(text) }
// Position matters: BADENTPOINTER stands at index 21, counted from 0, which matches the -21 given
// for it at heap_value. An entry inserted in the middle would shift those after it. The arguments
// given to fail must also suit the text: FATAL needs one string, BADATTRTYPE three integers.
JIX_MSG_ENTRY g_entries[] = {
    ENTRY("JIX_M_SHAPE_FATAL", "%NShape fatal error: %s"),
    ENTRY("JIX_M_SHAPE_NOTOPEN", "%NA shapefile is not currently open."),
    ENTRY("JIX_M_SHAPE_NOATTROPEN", "%NAttribute file not open."),
    ENTRY("JIX_M_SHAPE_NOATTRIBS", "%NNo attributes exist for this shapefile."),
    ENTRY("JIX_M_SHAPE_NOENTITIES", "%NThe shapefile contains no entities."),
    ENTRY("JIX_M_SHAPE_HASRECS", "%NAttributes can only be added to files that contain no records."),
    ENTRY("JIX_M_SHAPE_BADATTRTYPE",
          "%NInvalid type specified. Only Long(%d), Double(%d) or String(%d) types are valid."),
    ENTRY("JIX_M_SHAPE_BADWIDTH", "%NWidth must be greater than 0."),
    ENTRY("JIX_M_SHAPE_BADPREC", "%NPrecision must be greater than 0 and less than 40."),
    ENTRY("JIX_M_SHAPE_BADATTRADD", "%NUnknown error while adding attribute."),
    ENTRY("JIX_M_SHAPE_BADINDXMATCH",
          "%NLength of record index array must be equal to the length of the data values array."),
    ENTRY("JIX_M_SHAPE_BADFIELDDEX", "%NInvalid field number."),
    ENTRY("JIX_M_SHAPE_BADDATATYPE", "%NData type doesn't match attribute type."),
    ENTRY("JIX_M_SHAPE_BADINDEX", "%NIndex value out of range."),
    ENTRY("JIX_M_SHAPE_ATTRSETERR", "%NUnknown error while setting attribute."),
    ENTRY("JIX_M_SHAPE_BADATTRREC", "%NInvalid Attribute record structure. The structure type must match the type."),
    ENTRY("JIX_M_SHAPE_FILEOPEN", "%NShapefile already open."),
    ENTRY("JIX_M_SHAPE_INDEXALLOC", "%NInternal error constructing entity index."),
    ENTRY("JIX_M_SHAPE_ATTRREADERR", "%NError reading attributes."),
    ENTRY("JIX_M_SHAPE_BADENTSTRUCT", "%NIncorrect structure type. Only entity structures types are acceptable."),
    ENTRY("JIX_M_SHAPE_ENTREADERR", "%NError reading entity."),
    ENTRY("JIX_M_SHAPE_BADENTPOINTER", "%NError retrieving entity. Bad JIX pointer."),
    ENTRY("JIX_M_SHAPE_NOARGENTITIES", "%NNo entities contained in the entity argument."),
    ENTRY("JIX_M_SHAPE_CREATEERR", "%NError creating entity. Unable to write entity."),
};
#undef ENTRY

using jix::string_text;

// ---- Opening and closing -------------------------------------------------

struct OpenKw {
  // The _given flags tell an absent keyword from one passed as 0, so a value is read only after
  // its flag.
  JIX_KW_RESULT_FIRST_FIELD;
  int dbf_only_given, entity_type_given, update_given;
  JIX_LONG dbf_only, entity_type, update;
};
// The entries stand in alphabetical order and end with a null name, as in the other keyword
// tables; keep both when adding one.
const JIX_KW_ITEM kOpenKw[] = {
    {"DBF_ONLY", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(OpenKw, dbf_only_given), JIX_KW_OFFSET(OpenKw, dbf_only)},
    {"ENTITY_TYPE", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(OpenKw, entity_type_given),
     JIX_KW_OFFSET(OpenKw, entity_type)},
    {"UPDATE", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(OpenKw, update_given), JIX_KW_OFFSET(OpenKw, update)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// The file name argument as one string ("" when empty). Names pass to
// shapelib as they are (UTF-8 on this platform).
std::string name_of(JIX_VPTR v) {
  JIX_VPTR tmp = nullptr;
  JIX_STRING *s = JIX_VarGet1EltStringDesc(v, &tmp, 0);
  jixmod::Temp hold = jixmod::Temp::if_temp(tmp, v);
  // The text is copied into the result before hold goes out of scope, so the result does not
  // depend on the temporary.
  return s ? string_text(*s) : std::string();
}

// A table whose header claims more records than its file holds is taken
// for the records it holds: the count sizes what GETATTRIBUTES makes, and
// records past the file's end could not be read anyway.
void hold_to_file(DBFHandle dbf) {
  // A table that failed to open arrives here as null, and a record length of 0 would divide by
  // zero below. In these cases, and when the seek fails, the count stays as it is.
  if (!dbf || dbf->nRecordLength <= 0 || dbf->sHooks.FSeek(dbf->fp, 0, SEEK_END) != 0) return;
  SAOffset size = dbf->sHooks.FTell(dbf->fp);
  // Whole records after the header, rounded down: a file of 150 bytes with a 97-byte header and
  // 20-byte records holds (150 - 97) / 20 = 2. The comparison comes first so that the subtraction
  // cannot go below zero.
  SAOffset held = size > static_cast<SAOffset>(dbf->nHeaderLength)
                      ? (size - static_cast<SAOffset>(dbf->nHeaderLength)) /
                            static_cast<SAOffset>(dbf->nRecordLength)
                      : 0;
  // The count is only ever lowered: with 2 records held, a claim of 5 becomes 2 and a claim of 1
  // stays 1. DBFGetRecordCount then reports the lowered number.
  if (static_cast<SAOffset>(dbf->nRecords) > held) dbf->nRecords = static_cast<int>(held);
}

// Opens or creates the files; nothing is stored in the instance unless the
// whole operation succeeded. New files are written beside their names until
// CLOSE; a creation whose files cannot be written removes what it made and
// raises the failure.
bool open_files(const Instance &in, const std::string &name, const OpenKw &kw) {
  int dbf_only = kw.dbf_only_given ? kw.dbf_only : 0;
  // -1 means that no type was asked for. Opening a geometry file replaces it with the file's own
  // type, while a table opened alone keeps it.
  int type = kw.entity_type_given && kw.entity_type > 0 ? kw.entity_type : -1;
  bool update = kw.update_given && kw.update;
  SHPHandle shp = nullptr;
  DBFHandle dbf = nullptr;
  int isopen = kClosed;
  // A positive ENTITY_TYPE or a DBF_ONLY above 1 asks for a creation. DBF_ONLY=1 alone opens an
  // existing table, DBF_ONLY=2 creates one, and DBF_ONLY=1 with a positive ENTITY_TYPE also
  // creates just the table.
  if (type > 0 || dbf_only > 1) {
    // Refused before any file is made. A table-only creation skips the test because no geometry
    // file gets the type.
    if (!dbf_only && !is_valid_type(type)) return false;
    // Must exist before the first create call: it names this object as the owner, and without an
    // owner hook_open would write straight to the final names.
    Writing w(in.base);
    if (!dbf_only) shp = SHPCreateLL(name.c_str(), type, shape_hooks());
    // A table-only object without its table would be open on nothing: the
    // creation fails then (the geometry file alone may lack its table).
    if (shp || dbf_only) dbf = DBFCreateLL(name.c_str(), "LDID/87", shape_hooks());
    // With DBF_ONLY the table decides; otherwise the geometry file does, and dbf may be null.
    const bool made = (shp || dbf_only) && (dbf || !dbf_only);
    if (!made || w.failed()) {
      // The handles are closed before the temporary files are abandoned, because closing still
      // writes to them. finish comes last since it raises any failure noted; the plain return of
      // false is reached only when none was.
      if (shp) SHPClose(shp);
      if (dbf) DBFClose(dbf);
      settle_new_files(in.base, false);
      w.finish();
      return false;
    }
    // New files are open for writing whatever UPDATE says.
    isopen = kUpdate;
  } else {
    const char *mode = update ? "rb+" : "rb";
    if (!dbf_only) {
      shp = SHPOpenLL(name.c_str(), mode, shape_hooks());
      // The geometry file is required here, but its table is not: dbf may be null below, and
      // GETPROPERTY then reports no attributes and no records.
      if (!shp) return false;
      SHPGetInfo(shp, nullptr, &type, nullptr, nullptr);
    }
    dbf = DBFOpenLL(name.c_str(), mode, shape_hooks());
    hold_to_file(dbf);
    isopen = update ? kUpdate : kReadOnly;
  }
  // Handles are kept as 64-bit integers, with 0 for a null handle, the same value close_files
  // writes back.
  in.shape_word() = static_cast<JIX_LONG64>(reinterpret_cast<intptr_t>(shp));
  in.dbf_word() = static_cast<JIX_LONG64>(reinterpret_cast<intptr_t>(dbf));
  JIX_StrStore(&in.filename(), name.c_str());
  in.shptype() = static_cast<JIX_INT>(type);
  in.isopen() = static_cast<JIX_INT>(isopen);
  return true;
}

// Closes the files; new files take their names only when all of them were
// written whole. With report, what failed is raised.
void close_files(const Instance &in, bool report) {
  // The outermost scope starts with a cleared failure state, so failed() speaks of the closes
  // below and not of an earlier call. Without a creator, a failure is worded as one of writing.
  Writing w;
  if (SHPHandle shp = in.shp()) SHPClose(shp);
  if (DBFHandle dbf = in.dbf()) DBFClose(dbf);
  // Must follow both closes, since buffered data may reach the disk only then and its failure be
  // noted. One failure abandons the geometry, index and table files of a creation together.
  settle_new_files(in.base, !w.failed());
  in.shape_word() = 0;
  in.dbf_word() = 0;
  // delete_heap passes over 0 and ids that no longer exist, so no test is needed here.
  delete_heap(in.pattribute());
  in.pattribute() = 0;
  in.isopen() = kClosed;
  in.shptype() = 0;
  JIX_StrDelete(&in.filename(), 1);
  // Last, because it raises the error and does not come back: the instance is already reset, so an
  // object whose close failed still counts as closed.
  if (report) w.finish();
}

// Answers 1 on success and 0 when the open is refused; a write failure during a creation is raised
// as an error instead.
JIX_VPTR shape_open(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<OpenKw> kw;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  // n counts the object itself, so a call with a file name gives 2.
  int n = kw.process(argc, argv, argk, kOpenKw, 1, plain);
  // The file name is needed although the argument is optional: a call
  // without it is refused before anything else is read.
  if (n < 2) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  Instance in = self_of(plain[0]);
  // A second open would overwrite the stored handles, and nothing could close the first files any
  // more.
  if (in.isopen() != kClosed) g_block.fail(M_FILEOPEN);
  return JIX_GettmpInt(open_files(in, name_of(plain[1]), kw) ? 1 : 0);
}

// Without a file name the object simply starts closed and INIT answers 1; OPEN can follow later.
// With a name, a refused open makes INIT answer 0.
JIX_VPTR shape_init(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<OpenKw> kw;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  int n = kw.process(argc, argv, argk, kOpenKw, 1, plain);
  Instance in = self_of(plain[0]);
  if (n > 1 && !open_files(in, name_of(plain[1]), kw)) return JIX_GettmpInt(0);
  return JIX_GettmpInt(1);
}

// Serves both CLOSE and CLEANUP. On an object already closed it finds no handles and only resets
// the fields again.
void shape_close(int, JIX_VPTR argv[], char *) { close_files(self_of(argv[0]), true); }

// The class's session reset: the object's files are closed as CLEANUP
// closes them.
void shape_session_reset(JIX_HEAPVAR *hv) {
  // The tag lookup may raise, and the handler keeps such an error from leaving the reset.
  try {
    if (!hv || !(hv->var.flags & JIX_VAR_STRUCT)) return;
    JIX_MEMINT top = JIX_StructTagInfoByName(hv->var.value.s.sdef, "JIXFFSHAPE_TOP", MSG_LONGJMP, nullptr);
    // The instance is built from the heap variable directly, as there is no object reference to
    // give self_of. With false a write failure is not raised, but the new files it touches are
    // still abandoned.
    close_files(Instance{hv->var.value.s.arr->data + top}, false);
    jixmod::count_event("session_reset");
  } catch (const jix::MessageUnwind &) {
  }
}

// ---- GETPROPERTY ---------------------------------------------------------------

struct PropKw {
  // Each value is the caller's variable to write into, and is used only when its flag is set.
  JIX_KW_RESULT_FIRST_FIELD;
  int entity_type_given, filename_given, is_open_given, dbf_only_given, n_entities_given, n_attributes_given,
      attribute_names_given, attribute_info_given, n_records_given;
  JIX_VPTR entity_type, filename, is_open, dbf_only, n_entities, n_attributes, attribute_names, attribute_info,
      n_records;
};
// Flag and value offsets come from one field name, so the two cannot be paired wrongly.
#define OUT_KW(NAME, field) \
  { NAME, 0, 1, JIX_KW_OUT | JIX_KW_ZERO, JIX_KW_OFFSET(PropKw, field##_given), JIX_KW_OFFSET(PropKw, field) }
const JIX_KW_ITEM kPropKw[] = {OUT_KW("ATTRIBUTE_INFO", attribute_info),
                               OUT_KW("ATTRIBUTE_NAMES", attribute_names),
                               OUT_KW("DBF_ONLY", dbf_only),
                               OUT_KW("ENTITY_TYPE", entity_type),
                               OUT_KW("FILENAME", filename),
                               OUT_KW("IS_OPEN", is_open),
                               OUT_KW("N_ATTRIBUTES", n_attributes),
                               OUT_KW("N_ENTITIES", n_entities),
                               OUT_KW("N_RECORDS", n_records),
                               {nullptr, 0, 0, 0, nullptr, nullptr}};
#undef OUT_KW

// The pointer carries no type, so the variable behind it must match the code: JIX_INT for
// JIX_TYP_INT, JIX_LONG for JIX_TYP_LONG. Counts held as int are therefore copied to a JIX_LONG
// first.
void store(JIX_VPTR dst, int type, void *value) { JIX_StoreScalar(dst, type, value); }

// Properties are answered one after the other. When names or info raise an error, the caller's
// variables handled before that point are already written and the later ones are not.
void shape_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<PropKw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, kPropKw, 1, plain);
  Instance in = self_of(plain[0]);
  DBFHandle dbf = in.dbf();
  SHPHandle shp = in.shp();
  if (kw.entity_type_given) {
    // A closed object has 0 stored, which is also shapelib's code for a null shape, so -1 is
    // answered instead.
    JIX_INT v = in.isopen() != kClosed ? in.shptype() : -1;
    store(kw.entity_type, JIX_TYP_INT, &v);
  }
  if (kw.filename_given) {
    JIX_VarCopy(JIX_StrToSTRING(string_text(in.filename()).c_str()), kw.filename);
  }
  if (kw.is_open_given) store(kw.is_open, JIX_TYP_INT, &in.isopen());
  if (kw.dbf_only_given) {
    // A closed object answers 0 too, since it has no table handle.
    JIX_INT v = dbf && !shp ? 1 : 0;
    store(kw.dbf_only, JIX_TYP_INT, &v);
  }
  if (kw.n_entities_given) {
    // Without a geometry file the answer is 0, where GETENTITY would raise an error.
    int n = 0;
    if (shp) SHPGetInfo(shp, &n, nullptr, nullptr, nullptr);
    JIX_LONG v = n;
    store(kw.n_entities, JIX_TYP_LONG, &v);
  }
  // Worked out even when not asked for, because the count, names and info all need it. No table
  // gives 0 fields, which makes names and info raise NOATTRIBS.
  int n_fields = dbf ? DBFGetFieldCount(dbf) : 0;
  if (kw.n_attributes_given) {
    JIX_LONG v = n_fields;
    store(kw.n_attributes, JIX_TYP_LONG, &v);
  }
  if (kw.attribute_names_given) {
    if (n_fields < 1) g_block.fail(M_NOATTRIBS);
    JIX_VPTR out = nullptr;
    auto *names =
        reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, n_fields, JIX_ARR_FILL_ZERO, &out));
    // Owns the array until release hands it to JIX_VarCopy, so an error in the loop does not leave
    // it behind.
    jixmod::Temp hold(out);
    for (int i = 0; i < n_fields; ++i) {
      // One byte more than the longest name shapelib returns, for the terminating zero.
      char name[XBASE_FLDNAME_LEN_READ + 1] = {};
      DBFGetFieldInfo(dbf, i, name, nullptr, nullptr);
      JIX_StrStore(names + i, name);
    }
    JIX_VarCopy(hold.release(), kw.attribute_names);
  }
  if (kw.attribute_info_given) {
    if (n_fields < 1) g_block.fail(M_NOATTRIBS);
    JIX_VPTR out = nullptr;
    UCHAR *data = reinterpret_cast<UCHAR *>(JIX_MakeTempStructVector(g_attr_info.sdef, n_fields, &out, 1));
    jixmod::Temp hold(out);
    const AttributeInfoLayout &L = g_attr_info;
    for (int i = 0; i < n_fields; ++i) {
      char name[XBASE_FLDNAME_LEN_READ + 1] = {};
      int width = 0, decimals = 0;
      DBFFieldType t = DBFGetFieldInfo(dbf, i, name, &width, &decimals);
      // The step is the definition's length, which may include padding: with a length of 40, field
      // 2 starts at byte 80.
      UCHAR *e = data + i * L.sdef->length;
      JIX_StrStore(reinterpret_cast<JIX_STRING *>(e + L.name), name);
      *reinterpret_cast<JIX_LONG *>(e + L.type) = field_type_code(t);
      *reinterpret_cast<JIX_LONG *>(e + L.width) = width;
      *reinterpret_cast<JIX_LONG *>(e + L.precision) = decimals;
    }
    JIX_VarCopy(hold.release(), kw.attribute_info);
  }
  if (kw.n_records_given) {
    // For a table that was opened rather than created, this is the count after hold_to_file.
    JIX_LONG v = dbf ? DBFGetRecordCount(dbf) : 0;
    store(kw.n_records, JIX_TYP_LONG, &v);
  }
}

// ---- Tables and load -------------------------------------------------------------

int load() {
  using jixmod::end_of_tags;
  using jixmod::tag;
  // 1. The instance structure and its class.
  JIX_STRUCT_TAG_DEF inst_tags[] = {tag("JIXFFSHAPE_TOP", JIX_TYP_LONG64),
                                    tag("JIXFFSHAPEVERSION", JIX_TYP_INT),
                                    tag("FILENAME", JIX_TYP_STRING),
                                    tag("ISOPEN", JIX_TYP_INT),
                                    tag("SHPTYPE", JIX_TYP_INT),
                                    tag("PATTRIBUTE", JIX_TYP_PTR),
                                    tag("SHAPEHANDLE", JIX_TYP_LONG64),
                                    tag("DBFHANDLE", JIX_TYP_LONG64),
                                    tag("JIXFFSHAPE_BOTTOM", JIX_TYP_LONG64),
                                    end_of_tags()};
  JIX_STRUCT_DEF *inst = jixmod::define_class("JIXFFSHAPE", inst_tags);
  const char *top = "JIXFFSHAPE_TOP";
  // Offsets are looked up by tag name, so the tags may change order but a renamed tag must be
  // renamed here too.
  g_inst.version = jixmod::tag_offset(inst, top, "JIXFFSHAPEVERSION");
  g_inst.filename = jixmod::tag_offset(inst, top, "FILENAME");
  g_inst.isopen = jixmod::tag_offset(inst, top, "ISOPEN");
  g_inst.shptype = jixmod::tag_offset(inst, top, "SHPTYPE");
  g_inst.pattribute = jixmod::tag_offset(inst, top, "PATTRIBUTE");
  g_inst.shape = jixmod::tag_offset(inst, top, "SHAPEHANDLE");
  g_inst.dbf = jixmod::tag_offset(inst, top, "DBFHANDLE");
  // 2. The entity and attribute-description structures.
  static JIX_MEMINT bounds_dims[] = {1, 8};
  JIX_STRUCT_TAG_DEF ent_tags[] = {tag("SHAPE_TYPE", JIX_TYP_LONG),
                                   tag("ISHAPE", JIX_TYP_LONG),
                                   tag("BOUNDS", JIX_TYP_DOUBLE),
                                   tag("N_VERTICES", JIX_TYP_LONG),
                                   tag("VERTICES", JIX_TYP_PTR),
                                   tag("MEASURE", JIX_TYP_PTR),
                                   tag("N_PARTS", JIX_TYP_LONG),
                                   tag("PARTS", JIX_TYP_PTR),
                                   tag("PART_TYPES", JIX_TYP_PTR),
                                   tag("ATTRIBUTES", JIX_TYP_PTR),
                                   end_of_tags()};
  // Index 2 is the BOUNDS tag, so moving that tag means changing this index. The dimensions {1, 8}
  // make one dimension of eight values: the X, Y, Z and M minima at 0 to 3 and the maxima at 4 to
  // 7.
  ent_tags[2].dims = bounds_dims;
  JIX_STRUCT_DEF *ent = JIX_MakeStructInternal("JIX_SHAPE_ENTITY", 0, ent_tags, MSG_LONGJMP);
  EntityLayout &E = g_entity;
  E.sdef = ent;
  E.shape_type = jixmod::tag_offset(ent, nullptr, "SHAPE_TYPE");
  E.ishape = jixmod::tag_offset(ent, nullptr, "ISHAPE");
  E.bounds = jixmod::tag_offset(ent, nullptr, "BOUNDS");
  E.n_vertices = jixmod::tag_offset(ent, nullptr, "N_VERTICES");
  E.vertices = jixmod::tag_offset(ent, nullptr, "VERTICES");
  E.measure = jixmod::tag_offset(ent, nullptr, "MEASURE");
  E.n_parts = jixmod::tag_offset(ent, nullptr, "N_PARTS");
  E.parts = jixmod::tag_offset(ent, nullptr, "PARTS");
  E.part_types = jixmod::tag_offset(ent, nullptr, "PART_TYPES");
  E.attributes = jixmod::tag_offset(ent, nullptr, "ATTRIBUTES");
  JIX_STRUCT_TAG_DEF info_tags[] = {tag("NAME", JIX_TYP_STRING), tag("TYPE", JIX_TYP_LONG),
                                    tag("WIDTH", JIX_TYP_LONG), tag("PRECISION", JIX_TYP_LONG), end_of_tags()};
  JIX_STRUCT_DEF *info = JIX_MakeStructInternal("JIX_SHAPE_ATTRIBUTE", 0, info_tags, MSG_LONGJMP);
  // The values fill the layout by position; apart from the first they are all offsets, so a
  // swapped pair would still compile and mix up the tags.
  g_attr_info = {info, jixmod::tag_offset(info, nullptr, "NAME"), jixmod::tag_offset(info, nullptr, "TYPE"),
                 jixmod::tag_offset(info, nullptr, "WIDTH"), jixmod::tag_offset(info, nullptr, "PRECISION")};
  // 3. The session reset.
  JIX_ObjSetSessionResetFunc(inst, shape_session_reset);
  // 4. The message block.
  if (!g_block.define("JIX_MBLK_SHAPE", g_entries, static_cast<int>(sizeof g_entries / sizeof g_entries[0])))
    return 0;
  // 5. The routines, in the order of their tables.
  static std::vector<JIX_SYSFUN_DEF2> functions, procedures;
  // The vectors are static and keep what an earlier call put in, so without this a second load
  // would list the routines twice.
  functions.clear();
  procedures.clear();
  std::vector<JIX_SYSFUN_DEF2> attr_f, attr_p, ent_f, ent_p;
  add_attribute_routines(attr_f, attr_p);
  add_entity_routines(ent_f, ent_p);
  using jixmod::kKeywords;
  using jixmod::routine;
  // The tables are in alphabetical order, with attribute and entity routines mixed among the
  // class's own. The positions follow the order in which the two add functions push their
  // routines.
  functions.push_back(attr_f.at(0));  // GETATTRIBUTES
  functions.push_back(ent_f.at(0));   // GETENTITY
  // The argument limits count the object, so 1 to 2 means an optional file name.
  functions.push_back(routine(shape_init, "JIXFFSHAPE::INIT", 1, 2, kKeywords));
  functions.push_back(routine(shape_open, "JIXFFSHAPE::OPEN", 1, 2, kKeywords));
  procedures.push_back(attr_p.at(0));  // ADDATTRIBUTE
  procedures.push_back(routine(shape_close, "JIXFFSHAPE::CLEANUP", 1, 1));
  procedures.push_back(routine(shape_close, "JIXFFSHAPE::CLOSE", 1, 1));
  procedures.push_back(ent_p.at(0));  // DESTROYENTITY
  procedures.push_back(routine(shape_getproperty, "JIXFFSHAPE::GETPROPERTY", 1, 1, kKeywords));
  procedures.push_back(ent_p.at(1));   // PUTENTITY
  procedures.push_back(attr_p.at(1));  // SETATTRIBUTES
  return jixmod::register_routines(functions.data(), static_cast<int>(functions.size()), procedures.data(),
                                   static_cast<int>(procedures.size()));
}

}  // namespace

Instance self_of(JIX_VPTR self) {
  Instance in{JIX_ObjGetInstanceData(self, 0, "JIXFFSHAPE", 1)};
  // An object that RESTORE brought back holds handles of another process:
  // it is a closed object.
  constexpr uint32_t kRestoredMark = 0x10;
  // The mark sits on the object's heap variable, which only a scalar object reference leads to;
  // for other arguments hv stays null and the check is skipped.
  JIX_HEAPVAR *hv = self->type == JIX_TYP_OBJREF && !(self->flags & JIX_VAR_NOSCALAR_MASK)
                        ? JIX_HeapVarHashFind(self->value.hvid)
                        : nullptr;
  if (hv && (hv->flags & kRestoredMark)) {
    // Removed so that this happens once; otherwise a file opened after the restore would be closed
    // at the object's next call.
    hv->flags &= ~kRestoredMark;
    // Zeroed before close_files, so that it hands no foreign handle to shapelib and only resets
    // the remaining fields.
    in.shape_word() = 0;
    in.dbf_word() = 0;
    close_files(in, false);
  }
  return in;
}

// The codes have gaps (1, 3, 5, 8 and so on), so a range test would let 2 through. The null type
// is not accepted, so no file can be created for it.
bool is_valid_type(int t) {
  switch (t) {
    case SHPT_POINT:
    case SHPT_ARC:
    case SHPT_POLYGON:
    case SHPT_MULTIPOINT:
    case SHPT_POINTZ:
    case SHPT_ARCZ:
    case SHPT_POLYGONZ:
    case SHPT_MULTIPOINTZ:
    case SHPT_POINTM:
    case SHPT_ARCM:
    case SHPT_POLYGONM:
    case SHPT_MULTIPOINTM:
    case SHPT_MULTIPATCH: return true;
    default: return false;
  }
}

// Field kinds without a counterpart here, such as FTLogical, give 0.
int field_type_code(DBFFieldType t) {
  switch (t) {
    case FTString: return JIX_TYP_STRING;
    case FTInteger: return JIX_TYP_LONG;
    case FTDouble: return JIX_TYP_DOUBLE;
    default: return 0;
  }
}

// The caller gives value up on both paths: it is released after success and also before an error
// goes on, so it must not be used or freed afterwards.
JIX_HVID new_heap_pointer(JIX_VPTR value) {
  JIX_HEAPVAR *hv = nullptr;
  try {
    hv = JIX_HeapVarNew(JIX_TYP_PTR, value, JIX_HEAPVAR_NEW_STEAL, MSG_LONGJMP);
  } catch (...) {
    JIX_Deltmp(value);
    throw;
  }
  JIX_Deltmp(value);
  return hv ? hv->hvid : 0;
}

void delete_heap(JIX_HVID id) {
  // The lookup lets an id be passed twice, for instance when two entities share an array: the
  // second call finds nothing and does nothing.
  if (id && JIX_HeapVarHashFind(id)) JIX_HeapVarDelete(id, nullptr, 0);
}

// With a count of 3, all gives 0, 1, 2; no argument gives record 0 alone; an argument of [2, 2]
// gives 2, 2, keeping order and duplicates; and [3] raises BADINDEX.
std::vector<JIX_LONG> index_list(bool all, JIX_VPTR arg, JIX_MEMINT count) {
  std::vector<JIX_LONG> list;
  if (all) {
    list.resize(static_cast<size_t>(count));
    for (JIX_MEMINT i = 0; i < count; ++i) list[static_cast<size_t>(i)] = static_cast<JIX_LONG>(i);
  } else if (!arg) {
    // This default is not compared with count, so a caller must rule out an empty file first.
    list.push_back(0);
  } else {
    // conv stays empty when arg already is a LONG; arg is then read directly and is not freed
    // here.
    jixmod::Temp conv = jixmod::Temp::if_temp(JIX_VarTypeConvert(arg, JIX_TYP_LONG), arg);
    JIX_VPTR l = conv.get() ? conv.get() : arg;
    JIX_MEMINT n = 0;
    char *data = nullptr;
    JIX_VarGetData(l, &n, &data, 0);
    const auto *p = reinterpret_cast<const JIX_LONG *>(data);
    for (JIX_MEMINT i = 0; i < n; ++i)
      if (p[i] < 0 || p[i] >= count) g_block.fail(M_BADINDEX);
    // Copied only after every value has passed, and before conv releases the data p points into.
    list.assign(p, p + n);
  }
  // Reached when all is asked of a count of 0.
  if (list.empty()) g_block.fail(M_INDEXALLOC);
  return list;
}

}  // namespace jixshape

// An error raised while loading, such as a failed structure definition, becomes the result 0
// instead of passing out through a C entry point.
extern "C" JIX_EXPORT int JIX_Load(void) {
  jixmod::note_load();
  try {
    return jixshape::load();
  } catch (const jix::MessageUnwind &) {
    return 0;
  }
}
