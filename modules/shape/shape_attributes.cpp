// The attribute table of a shapefile: the file's attribute structure (one tag
// per field), reading records into it, adding fields to an empty table and
// writing values by record and field or as whole records.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/strings/string_text.hpp"
#include "shape_module.hpp"

namespace jixshape {

namespace {

using jix::string_text;

JIX_MEMINT element_count(JIX_VPTR v) {
  return (v->flags & (JIX_VAR_ARRAY | JIX_VAR_STRUCT)) ? v->value.arr->n_elts : 1;
}

// Writes one value (LONG, DOUBLE or STRING at value) into record r, field j.
// Fails when r is outside the table or past its end; r equal to the record
// count appends a record. What shapelib returns is not looked at: a text
// longer than its field is written cut (shapelib reports that as a failure,
// the record is written all the same), and a number too wide for its field
// is written as shapelib writes it.
// Whether a number has room in field j: the digits of its whole part, with
// its sign, must fit the field's width. The table would keep only the first
// digits of a longer one, a different number; decimals past the width are
// cut, as the format's fixed-width text does.
bool fits(DBFHandle dbf, int j, double v) {
  int width = 0;
  DBFGetFieldInfo(dbf, j, nullptr, &width, nullptr);
  char text[400];
  return std::snprintf(text, sizeof text, "%.0f", std::trunc(v)) <= width;
}

// A failing write of the table raises its failure.
bool write_value(DBFHandle dbf, JIX_LONG r, int j, int type, const void *value) {
  if (r < 0 || r > DBFGetRecordCount(dbf)) return false;
  Writing w;
  switch (type) {
    case JIX_TYP_LONG: {
      JIX_LONG v = *static_cast<const JIX_LONG *>(value);
      if (!fits(dbf, j, v)) return false;
      DBFWriteIntegerAttribute(dbf, r, j, v);
      break;
    }
    case JIX_TYP_DOUBLE: {
      double v = *static_cast<const double *>(value);
      if (!fits(dbf, j, v)) return false;
      DBFWriteDoubleAttribute(dbf, r, j, v);
      break;
    }
    case JIX_TYP_STRING: {
      std::string text = string_text(*static_cast<const JIX_STRING *>(value));
      DBFWriteStringAttribute(dbf, r, j, text.c_str());
      break;
    }
    default: return false;
  }
  w.finish();
  return true;
}

// Makes the attribute structure of the table: null when a field has a type
// the structure cannot hold.
JIX_HVID make_attribute_structure(DBFHandle dbf, int n_fields) {
  JIX_VPTR scratch = nullptr;
  auto *tags = reinterpret_cast<JIX_STRUCT_TAG_DEF *>(
      JIX_GetScratch(&scratch, n_fields + 1, static_cast<JIX_MEMINT>(sizeof(JIX_STRUCT_TAG_DEF))));
  jixmod::Temp hold(scratch);
  std::memset(tags, 0, sizeof(JIX_STRUCT_TAG_DEF) * static_cast<size_t>(n_fields + 1));
  for (int i = 0; i < n_fields; ++i) {
    int type = field_type_code(DBFGetFieldInfo(dbf, i, nullptr, nullptr, nullptr));
    if (!type) return 0;
    char name[32];
    std::snprintf(name, sizeof name, "ATTRIBUTE_%d", i);
    tags[i].name = JIX_StructTagIdentHash(name)->name;
    tags[i].type = reinterpret_cast<void *>(static_cast<intptr_t>(type));
  }
  JIX_STRUCT_DEF *sdef = JIX_MakeStruct(nullptr, tags);
  if (!sdef) return 0;
  // The definition is born with one reference, ours; the heap variable's
  // value holds its own, so ours goes on every way out.
  struct Release {
    JIX_STRUCT_DEF *sdef;
    ~Release() { JIX_StructDefRelease(sdef, MSG_SUPPRESS, nullptr); }
  } release{sdef};
  JIX_VPTR out = nullptr;
  JIX_MakeTempStructVector(sdef, 1, &out, 1);
  return new_heap_pointer(out);
}

// ---- GETATTRIBUTES -------------------------------------------------------------

struct GetKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int all_given, structure_given;
  JIX_LONG all, structure;
};
const JIX_KW_ITEM kGetKw[] = {
    {"ALL", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(GetKw, all_given), JIX_KW_OFFSET(GetKw, all)},
    {"ATTRIBUTE_STRUCTURE", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(GetKw, structure_given),
     JIX_KW_OFFSET(GetKw, structure)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

JIX_VPTR shape_getattributes(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<GetKw> kw;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  int n_plain = kw.process(argc, argv, argk, kGetKw, 1, plain);
  Instance in = self_of(plain[0]);
  DBFHandle dbf = in.dbf();
  if (!dbf || DBFGetFieldCount(dbf) < 1) g_block.fail(M_NOATTRIBS);
  if (kw.structure_given && kw.structure) {
    JIX_HEAPVAR *hv = attribute_structure(in);
    if (!hv) g_block.fail(M_NOATTRIBS);
    JIX_VPTR out = nullptr;
    JIX_MakeTempStructVector(hv->var.value.s.sdef, 1, &out, 1);
    return out;
  }
  JIX_MEMINT n = DBFGetRecordCount(dbf);
  if (n < 1) g_block.fail(M_NOENTITIES);
  std::vector<JIX_LONG> index = index_list(kw.all_given && kw.all, n_plain > 1 ? plain[1] : nullptr, n);
  JIX_VPTR out = read_records(in, index.data(), static_cast<JIX_MEMINT>(index.size()));
  if (!out) g_block.fail(M_ATTRREADERR);
  return out;
}

// ---- ADDATTRIBUTE ----------------------------------------------------------------

struct AddKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int precision_given;
  JIX_LONG precision;
};
const JIX_KW_ITEM kAddKw[] = {
    {"PRECISION", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(AddKw, precision_given), JIX_KW_OFFSET(AddKw, precision)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

void shape_addattribute(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<AddKw> kw;
  JIX_VPTR plain[4] = {nullptr, nullptr, nullptr, nullptr};
  kw.process(argc, argv, argk, kAddKw, 1, plain);
  Instance in = self_of(plain[0]);
  DBFHandle dbf = in.dbf();
  if (!dbf) g_block.fail(M_NOATTROPEN);
  // A table opened read-only takes no field: nothing would reach the file.
  if (in.isopen() == kReadOnly) g_block.fail(M_BADATTRADD);
  if (DBFGetRecordCount(dbf) != 0) g_block.fail(M_HASRECS);
  JIX_VPTR tmp = nullptr;
  JIX_STRING *s = JIX_VarGet1EltStringDesc(plain[1], &tmp, 0);
  jixmod::Temp hold = jixmod::Temp::if_temp(tmp, plain[1]);
  std::string name = s ? string_text(*s) : std::string();
  JIX_LONG type = JIX_LongScalar(plain[2]);
  JIX_LONG width = JIX_LongScalar(plain[3]);
  JIX_LONG decimals = kw.precision_given ? kw.precision : 0;
  // A negative count of decimals reaches the table's header as 255 and the
  // records as the text of a broken format, whatever the field's type.
  if (decimals < 0) g_block.fail(M_BADPREC);
  DBFFieldType field;
  switch (type) {
    case JIX_TYP_LONG: field = FTInteger; break;
    case JIX_TYP_DOUBLE:
      field = FTDouble;
      if (!kw.precision_given)
        decimals = 8;
      else if (kw.precision < 1 || kw.precision > 39)
        g_block.fail(M_BADPREC);
      break;
    case JIX_TYP_STRING: field = FTString; break;
    default: g_block.fail(M_BADATTRTYPE, JIX_TYP_LONG, JIX_TYP_DOUBLE, JIX_TYP_STRING);
  }
  if (width < 1) g_block.fail(M_BADWIDTH);
  Writing w;
  const int added = DBFAddField(dbf, name.c_str(), field, width, decimals);
  w.finish();
  if (added == -1) g_block.fail(M_BADATTRADD);
}

// ---- SETATTRIBUTES -----------------------------------------------------------------

void shape_setattributes(int argc, JIX_VPTR argv[], char *) {
  Instance in = self_of(argv[0]);
  DBFHandle dbf = in.dbf();
  if (!dbf) g_block.fail(M_NOATTROPEN);
  // A table opened read-only is not written: nothing would reach the file.
  if (in.isopen() == kReadOnly) g_block.fail(M_ATTRSETERR);
  JIX_VPTR values = argv[argc - 1];
  JIX_MEMINT m = element_count(values);
  JIX_MEMINT k = element_count(argv[1]);
  JIX_MEMINT n = DBFGetRecordCount(dbf);
  std::vector<JIX_LONG> index;
  if (k == m) {
    jixmod::Temp conv = jixmod::Temp::if_temp(JIX_VarTypeConvert(argv[1], JIX_TYP_LONG), argv[1]);
    JIX_VPTR l = conv.get() ? conv.get() : argv[1];
    JIX_MEMINT count = 0;
    char *data = nullptr;
    JIX_VarGetData(l, &count, &data, 0);
    const auto *p = reinterpret_cast<const JIX_LONG *>(data);
    for (JIX_MEMINT i = 0; i < count; ++i) {
      if (p[i] < 0 || p[i] > n) g_block.fail(M_BADINDEX);
      if (p[i] == n) ++n;
    }
    index.assign(p, p + count);
  } else {
    if (k != 1 || m < 1) g_block.fail(M_BADINDXMATCH);
    JIX_LONG start = JIX_LongScalar(argv[1]);
    if (start < 0 || start > n) g_block.fail(M_BADINDEX);
    index.resize(static_cast<size_t>(m));
    for (JIX_MEMINT i = 0; i < m; ++i) index[static_cast<size_t>(i)] = static_cast<JIX_LONG>(start + i);
  }
  if (argc == 4) {
    JIX_LONG field = JIX_LongScalar(argv[2]);
    if (field < 0 || field >= DBFGetFieldCount(dbf)) g_block.fail(M_BADFIELDDEX);
    int type = 0;
    switch (DBFGetFieldInfo(dbf, field, nullptr, nullptr, nullptr)) {
      case FTString:
        if (values->type != JIX_TYP_STRING || (values->flags & JIX_VAR_STRUCT)) g_block.fail(M_BADDATATYPE);
        type = JIX_TYP_STRING;
        break;
      case FTInteger: type = JIX_TYP_LONG; break;
      case FTDouble: type = JIX_TYP_DOUBLE; break;
      default: g_block.fail(M_BADDATATYPE);
    }
    jixmod::Temp conv = jixmod::Temp::if_temp(JIX_VarTypeConvert(values, type), values);
    JIX_VPTR v = conv.get() ? conv.get() : values;
    JIX_MEMINT count = 0;
    char *data = nullptr;
    JIX_VarGetData(v, &count, &data, 0);
    JIX_MEMINT size = type == JIX_TYP_STRING ? sizeof(JIX_STRING)
                      : type == JIX_TYP_LONG ? sizeof(JIX_LONG)
                                             : sizeof(double);
    for (size_t i = 0; i < index.size() && static_cast<JIX_MEMINT>(i) < count; ++i)
      if (!write_value(dbf, index[i], field, type, data + static_cast<JIX_MEMINT>(i) * size))
        g_block.fail(M_ATTRSETERR);
    return;
  }
  if (!(values->flags & JIX_VAR_STRUCT)) JIX_MessageVE_STRUC_REQ(values, MSG_LONGJMP);
  write_records(in, values, index.data(), static_cast<JIX_MEMINT>(index.size()));
}

}  // namespace

JIX_HEAPVAR *attribute_structure(const Instance &in) {
  DBFHandle dbf = in.dbf();
  int n_fields = dbf ? DBFGetFieldCount(dbf) : 0;
  if (n_fields < 1) return nullptr;
  if (!in.pattribute()) {
    in.pattribute() = make_attribute_structure(dbf, n_fields);
    if (!in.pattribute()) return nullptr;
  }
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(in.pattribute());
  if (!hv) return nullptr;
  if (!(hv->var.flags & JIX_VAR_STRUCT)) {
    delete_heap(in.pattribute());
    in.pattribute() = 0;
    return nullptr;
  }
  return hv;
}

JIX_VPTR read_records(const Instance &in, const JIX_LONG *index, JIX_MEMINT n) {
  DBFHandle dbf = in.dbf();
  if (!dbf || DBFGetFieldCount(dbf) < 1) return nullptr;
  JIX_HEAPVAR *hv = attribute_structure(in);
  if (!hv) return nullptr;
  JIX_STRUCT_DEF *sdef = hv->var.value.s.sdef;
  JIX_VPTR out = nullptr;
  UCHAR *data = reinterpret_cast<UCHAR *>(JIX_MakeTempStructVector(sdef, n, &out, 1));
  jixmod::Temp hold(out);
  for (JIX_MEMINT i = 0; i < n; ++i) {
    UCHAR *e = data + i * sdef->length;
    for (int j = 0; j < sdef->ntags; ++j) {
      const JIX_STRUCT_TAG &t = sdef->tags[j];
      switch (t.var.type) {
        case JIX_TYP_LONG:
          *reinterpret_cast<JIX_LONG *>(e + t.offset) = DBFReadIntegerAttribute(dbf, index[i], j);
          break;
        case JIX_TYP_DOUBLE:
          *reinterpret_cast<double *>(e + t.offset) = DBFReadDoubleAttribute(dbf, index[i], j);
          break;
        case JIX_TYP_STRING: {
          const char *text = DBFReadStringAttribute(dbf, index[i], j);
          JIX_StrStore(reinterpret_cast<JIX_STRING *>(e + t.offset), text ? text : "");
          break;
        }
        default: break;
      }
    }
  }
  return hold.release();
}

void write_records(const Instance &in, JIX_VPTR records, const JIX_LONG *index, JIX_MEMINT n) {
  JIX_HEAPVAR *hv = in.pattribute() ? JIX_HeapVarHashFind(in.pattribute()) : nullptr;
  if (!hv || !(hv->var.flags & JIX_VAR_STRUCT) || !(records->flags & JIX_VAR_STRUCT) ||
      records->value.s.sdef != hv->var.value.s.sdef)
    g_block.fail(M_BADATTRREC);
  DBFHandle dbf = in.dbf();
  JIX_STRUCT_DEF *sdef = records->value.s.sdef;
  JIX_MEMINT count = records->value.s.arr->n_elts;
  const UCHAR *data = records->value.s.arr->data;
  for (JIX_MEMINT i = 0; i < n && i < count; ++i) {
    const UCHAR *e = data + i * sdef->length;
    for (int j = 0; j < sdef->ntags; ++j)
      if (!write_value(dbf, index[i], j, sdef->tags[j].var.type, e + sdef->tags[j].offset))
        g_block.fail(M_ATTRSETERR);
  }
}

void add_attribute_routines(std::vector<JIX_SYSFUN_DEF2> &functions, std::vector<JIX_SYSFUN_DEF2> &procedures) {
  using jixmod::kKeywords;
  using jixmod::routine;
  functions.push_back(routine(shape_getattributes, "JIXFFSHAPE::GETATTRIBUTES", 1, 2, kKeywords));
  procedures.push_back(routine(shape_addattribute, "JIXFFSHAPE::ADDATTRIBUTE", 4, 4, kKeywords));
  procedures.push_back(routine(shape_setattributes, "JIXFFSHAPE::SETATTRIBUTES", 3, 4));
}

}  // namespace jixshape
