// JIXgrPalette: INIT, CLEANUP, SETPROPERTY, GETPROPERTY, GETRGB, SETRGB,
// NEARESTCOLOR and LOADCT, the computation of the current table, the
// inverse table and the services that destinations and device caches use.
#include "ograph/scene/attributes/palette.hpp"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dgdevices/fonts/hershey.hpp"
#include "files/streams/lun.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/roi/itprop.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {

// Keeps a colour table as two planar BYTE arrays held in private heap variables: a base table with
// the colours as given, and a current table derived from it by stretch and gamma. Setting
// properties, SETRGB and LOADCT write the base table and then run JIX_igPaletteCompute, which
// refills the current table, drops the cached inverse table, raises the serial number and notifies
// destinations. GETRGB, NEARESTCOLOR and the colour properties read the base table, while the
// inverse table is built from the current one on demand. Device caches compare serial numbers
// through palette references to see whether their copy is out of date. Code that changes the base
// table must therefore call the compute step afterwards.
constexpr JIX_INT kPaletteVersion = 851;
constexpr int kMaskSet = 1;
constexpr int kMaskGet = 2;
// Entry counts are kept in a JIX_LONG, so arrays of 2^31 elements or more are refused before their
// length is narrowed.
constexpr JIX_MEMINT kLimit32 = JIX_MEMINT{1} << 31;
// Three planes of 256 bytes each, the size of one table in a LOADCT file.
constexpr int kTableBytes = 768;

// Each value needs a companion named with the suffix _given, because the E macro in set_table
// builds both offsets from the one field name.
struct SetKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR blue;
  int blue_given;
  JIX_LONG bottom;
  int bottom_given;
  float gamma;
  int gamma_given;
  JIX_VPTR green;
  int green_given;
  JIX_STRING name;
  int name_given;
  JIX_VPTR red;
  int red_given;
  JIX_LONG top;
  int top_given;
  JIX_VPTR uvalue;
  int uvalue_given;
};

// A field is non-null only when the caller passed that keyword, which is what get_properties tests
// before it computes a value.
struct GetKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR all, blue, bottom, gamma, green, name, n_colors, red, top, uvalue;
};

struct LoadKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_STRING filename;
  int filename_given;
};

const JIX_KW_ITEM *set_table() {
#define E(k, t, f, field) \
  { k, t, kMaskSet, f, JIX_KW_OFFSET(SetKw, field##_given), JIX_KW_OFFSET(SetKw, field) }
  static const JIX_KW_ITEM t[] = {
      E("BLUE_VALUES", 0, JIX_KW_VIN, blue),  E("BOTTOM_STRETCH", JIX_TYP_LONG, 0, bottom),
      E("GAMMA", JIX_TYP_FLOAT, 0, gamma),    E("GREEN_VALUES", 0, JIX_KW_VIN, green),
      E("NAME", JIX_TYP_STRING, 0, name),     E("RED_VALUES", 0, JIX_KW_VIN, red),
      E("TOP_STRETCH", JIX_TYP_LONG, 0, top), E("UVALUE", 0, JIX_KW_VIN, uvalue),
      {nullptr, 0, 0, 0, nullptr, nullptr},
  };
#undef E
  return t;
}

const JIX_KW_ITEM *get_table() {
#define O(k, field) \
  { k, 0, kMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
  static const JIX_KW_ITEM t[] = {
      O("ALL", all),
      O("BLUE_VALUES", blue),
      O("BOTTOM_STRETCH", bottom),
      O("GAMMA", gamma),
      O("GREEN_VALUES", green),
      O("NAME", name),
      O("N_COLORS", n_colors),
      O("RED_VALUES", red),
      O("TOP_STRETCH", top),
      O("UVALUE", uvalue),
      {nullptr, 0, 0, 0, nullptr, nullptr},
  };
#undef O
  return t;
}

const JIX_KW_ITEM *load_table() {
  static const JIX_KW_ITEM t[] = {
      {"FILENAME", JIX_TYP_STRING, kMaskSet, 0, JIX_KW_OFFSET(LoadKw, filename_given),
       JIX_KW_OFFSET(LoadKw, filename)},
      {nullptr, 0, 0, 0, nullptr, nullptr},
  };
  return t;
}

// The data of a live pointer heap variable, or null.
UCHAR *data_of(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  if (!hv || !var_is_array(&hv->var)) return nullptr;
  return hv->var.value.arr->data;
}

// Deletes the heap variable if it still exists and zeroes the caller's identifier through the
// reference, so a second call on the same field does nothing.
void drop(JIX_HVID &id) {
  if (id && JIX_HeapVarHashFind(id)) JIX_HeapVarDelete(id, nullptr, 0);
  id = 0;
}

// A private pointer heap variable taking over the temporary t.
JIX_HVID hold(JIX_VPTR t, int action) {
  // STEAL moves the data out of the temporary instead of copying it, and the temporary itself is
  // then released. Callers must not touch t afterwards; a result of 0 means that no heap variable
  // was made.
  JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, t, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_NOAUTO, action);
  JIX_Deltmp(t);
  return hv ? hv->hvid : 0;
}

// Copies n elements of value, converted to BYTE, into plane.
void copy_plane(UCHAR *plane, JIX_VPTR value, JIX_MEMINT n) {
  JIX_VPTR b = JIX_VarTypeConvert(value, JIX_TYP_BYTE);
  JIX_MEMINT have = 0;
  char *data = nullptr;
  JIX_VarGetData(b, &have, &data, 0);
  // The smaller of the two lengths bounds the copy, so neither the plane nor the source is
  // overrun.
  std::memcpy(plane, data, static_cast<size_t>(have < n ? have : n));
  // The conversion can hand back its own argument, and that one still belongs to the caller; only
  // a new temporary is released here.
  if (b != value) JIX_Deltmp(b);
}

bool too_long(JIX_VPTR v) { return var_is_array(v) && v->value.arr->n_elts >= kLimit32; }

// ---- Setting -----------------------------------------------------------------

// The property step; compute is 0 during INIT. Errors report with MSG_RET;
// false when one was reported.
bool set_properties(JIX_HEAPVAR *self, SetKw &kw, bool compute) {
  bool ok = true;
  GrPaletteView *p = gr_palette_part(self);
  struct Plane {
    JIX_VPTR v;
    int given;
    const char *name;
    int index;
  } planes[3] = {{kw.blue, kw.blue_given, "BLUE_VALUES", 2},
                 {kw.green, kw.green_given, "GREEN_VALUES", 1},
                 {kw.red, kw.red_given, "RED_VALUES", 0}};
  JIX_MEMINT n = -1;  // the length of the first array
  bool any_scalar = false;
  bool accepted[3] = {false, false, false};
  for (int k = 0; k < 3; ++k) {
    Plane &pl = planes[k];
    if (!pl.given) continue;
    if (!var_is_array(pl.v)) {
      // Arrays and scalars cannot be mixed in one call: a scalar after an array is refused here,
      // and an array after a scalar by the any_scalar test below. Scalars alone are a request to
      // remove the table.
      if (n >= 0) {
        JIX_Message(JIX_M_GR2_PALETTERGBLEN, MSG_RET);
        return false;
      }
      any_scalar = true;
      continue;
    }
    if (too_long(pl.v)) {
      JIX_Message(JIX_M_NOMEMINT64, MSG_RET, pl.name);
      ok = false;
      continue;
    }
    const JIX_MEMINT len = pl.v->value.arr->n_elts;
    if (any_scalar || (n >= 0 && len != n)) {
      JIX_Message(JIX_M_GR2_PALETTERGBLEN, MSG_RET);
      return false;
    }
    n = len;
    accepted[k] = true;
  }
  if (n >= 0) {
    // A new length replaces the whole table, and since the base table starts zero-filled, planes
    // that were not given become 0. With an unchanged length they keep their old values. For
    // example, giving only RED_VALUES with 16 elements to a 256-entry palette leaves 16 entries
    // whose green and blue are 0.
    if (n != p->nentries) {
      JIX_igPaletteFreeLUT(self);
      if (!JIX_igPaletteAllocLUT(self, static_cast<JIX_LONG>(n), MSG_RET)) return false;
      p = gr_palette_part(self);
    }
    UCHAR *orig = data_of(p->origlut);
    for (int k = 0; k < 3; ++k)
      if (accepted[k]) copy_plane(orig + planes[k].index * n, planes[k].v, n);
  } else if (any_scalar) {
    // Only scalars were given, and even a single one removes all three planes.
    JIX_igPaletteFreeLUT(self);
  }
  p = gr_palette_part(self);
  if (kw.bottom_given) {
    if (kw.bottom < 0 || kw.bottom > 100) {
      JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, "BOTTOM_STRETCH");
      ok = false;
    } else {
      p->bottomstretch = kw.bottom;
    }
  }
  if (kw.gamma_given) {
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // refused too.
    if (!(kw.gamma >= 0.1f && kw.gamma <= 10.0f)) {
      JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, "GAMMA");
      ok = false;
    } else {
      p->gamma = kw.gamma;
    }
  }
  if (kw.top_given) {
    if (kw.top < 0 || kw.top > 100) {
      JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, "TOP_STRETCH");
      ok = false;
    } else {
      p->topstretch = kw.top;
    }
  }
  if (kw.name_given) it_set_text(p->name, it_text(kw.name));
  if (kw.uvalue_given) {
    // The old value goes first, so passing an undefined variable clears UVALUE.
    drop(p->uvalue);
    if (kw.uvalue->type != JIX_TYP_UNDEF) {
      const JIX_HVID id = JIX_HeapVarNew(JIX_TYP_PTR, kw.uvalue, JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP)->hvid;
      gr_palette_part(self)->uvalue = id;
    }
  }
  // INIT passes false because palette_init runs the compute step itself once every value has been
  // accepted.
  if (compute) JIX_igPaletteCompute(self);
  return ok;
}

// The initialisation with argc positional arguments (self included) in args.
bool palette_init(JIX_HEAPVAR *self, int argc, JIX_VPTR *args, SetKw &kw) {
  // The defaults are written before any check, so that the failure path below finds zero
  // identifiers rather than leftovers. Keywords are applied after the positional arrays and can
  // overwrite single planes or, with another length, the whole table.
  GrPaletteView *p = gr_palette_part(self);
  p->version = kPaletteVersion;
  p->gamma = 1.0f;
  p->bottomstretch = 0;
  p->topstretch = 100;
  p->nentries = 0;
  p->origlut = p->currlut = p->invtable = p->uvalue = 0;
  p->serialnum = 0;
  // The count includes the object itself, so 2 or 3 means that only one or two of the three colour
  // arrays were passed.
  if (argc == 2 || argc == 3) {
    JIX_Message(JIX_M_WRGNUMARGS, MSG_RET);
    return false;
  }
  if (argc >= 4) {
    JIX_VPTR rgb[3] = {args[1], args[2], args[3]};
    for (JIX_VPTR v : rgb)
      if (!var_is_array(v)) {
        JIX_Message(JIX_M_NOTARRAY, MSG_RET, JIX_VarName(v));
        return false;
      }
    for (JIX_VPTR v : rgb)
      if (too_long(v)) {
        JIX_Message(JIX_M_NOMEMINT64, MSG_RET, JIX_VarName(v));
        return false;
      }
    const JIX_MEMINT n = rgb[0]->value.arr->n_elts;
    if (rgb[1]->value.arr->n_elts != n || rgb[2]->value.arr->n_elts != n) {
      JIX_Message(JIX_M_GR2_PALETTERGBLEN, MSG_RET);
      return false;
    }
    if (!JIX_igPaletteAllocLUT(self, static_cast<JIX_LONG>(n), MSG_RET)) return false;
    UCHAR *orig = data_of(gr_palette_part(self)->origlut);
    // The arguments come as red, green, blue, which is also the plane order of the table: plane k
    // starts at byte k * n.
    for (int k = 0; k < 3; ++k) copy_plane(orig + k * n, rgb[k], n);
  }
  if (!set_properties(self, kw, false)) {
    // A refused value: the object is not made.
    JIX_igPaletteFreeLUT(self);
    drop(gr_palette_part(self)->uvalue);
    return false;
  }
  JIX_igPaletteCompute(self);
  return true;
}

// ---- Getting -----------------------------------------------------------------

// A BYTE vector of plane k (LONG -1 without a table).
JIX_VPTR plane_value(GrPaletteView *p, int k) {
  UCHAR *orig = data_of(p->origlut);
  // The result is a scalar LONG, not a BYTE vector, when there is no table, so the type tells a
  // caller whether colours exist.
  if (!orig || p->nentries <= 0) return JIX_GettmpLong(-1);
  JIX_VPTR t = nullptr;
  auto *d = reinterpret_cast<UCHAR *>(JIX_MakeTempVector(JIX_TYP_BYTE, p->nentries, JIX_ARR_FILL_NONE, &t));
  std::memcpy(d, orig + static_cast<JIX_MEMINT>(k) * p->nentries, static_cast<size_t>(p->nentries));
  return t;
}

// Fixes the type and length of the three plane tags of ALL.
void set_tag_dims(GrPaletteView *p, JIX_STRUCT_TAG_DEF *tags, JIX_MEMINT *dims) {
  // The type field of a tag is a pointer that also accepts a small type code, hence the cast from
  // integer to pointer.
  auto type = [](int code) { return reinterpret_cast<void *>(static_cast<uintptr_t>(code)); };
  const bool have = p->nentries > 0 && data_of(p->origlut);
  // dims holds the number of dimensions and then the length. The tags keep a pointer to it, so the
  // caller's array has to live until the structure has been made. Without a table the dims pointer
  // is null and the tag is a scalar LONG.
  dims[0] = 1;
  dims[1] = have ? p->nentries : 0;
  for (int k : {0, 3, 6}) {
    tags[k].type = type(have ? JIX_TYP_BYTE : JIX_TYP_LONG);
    tags[k].dims = have ? dims : nullptr;
  }
}

void get_properties(JIX_HEAPVAR *self, GetKw &kw) {
  GrPaletteView *p = gr_palette_part(self);
  if (kw.blue) JIX_VarCopy(plane_value(p, 2), kw.blue);
  if (kw.green) JIX_VarCopy(plane_value(p, 1), kw.green);
  if (kw.red) JIX_VarCopy(plane_value(p, 0), kw.red);
  if (kw.bottom) JIX_StoreScalar(kw.bottom, JIX_TYP_LONG, &p->bottomstretch);
  if (kw.top) JIX_StoreScalar(kw.top, JIX_TYP_LONG, &p->topstretch);
  if (kw.n_colors) JIX_StoreScalar(kw.n_colors, JIX_TYP_LONG, &p->nentries);
  if (kw.gamma) JIX_StoreScalar(kw.gamma, JIX_TYP_FLOAT, &p->gamma);
  if (kw.name) JIX_VarCopy(JIX_StrToSTRING(it_text(p->name)), kw.name);
  if (kw.uvalue) {
    // An expression cannot receive an output value. The variable is emptied next, so it comes back
    // undefined when the palette has no user value.
    if (kw.uvalue->flags & JIX_VAR_TEMP) JIX_MessageVE_NOEXPR(kw.uvalue, MSG_LONGJMP);
    JIX_Delvar(kw.uvalue);
    JIX_HEAPVAR *hv = p->uvalue ? JIX_HeapVarHashFind(p->uvalue) : nullptr;
    if (hv) JIX_VarCopy(&hv->var, kw.uvalue);
  }
  if (kw.all) {
    auto type = [](int code) { return reinterpret_cast<void *>(static_cast<uintptr_t>(code)); };
    // The tag positions are used as plain numbers below and in set_tag_dims (0, 3 and 6 are the
    // colour planes), so adding or moving a tag means changing both places.
    JIX_STRUCT_TAG_DEF tags[] = {{const_cast<char *>("BLUE_VALUES"), nullptr, nullptr, 0},
                                 {const_cast<char *>("BOTTOM_STRETCH"), nullptr, type(JIX_TYP_LONG), 0},
                                 {const_cast<char *>("GAMMA"), nullptr, type(JIX_TYP_FLOAT), 0},
                                 {const_cast<char *>("GREEN_VALUES"), nullptr, nullptr, 0},
                                 {const_cast<char *>("NAME"), nullptr, type(JIX_TYP_STRING), 0},
                                 {const_cast<char *>("N_COLORS"), nullptr, type(JIX_TYP_LONG), 0},
                                 {const_cast<char *>("RED_VALUES"), nullptr, nullptr, 0},
                                 {const_cast<char *>("TOP_STRETCH"), nullptr, type(JIX_TYP_LONG), 0},
                                 {nullptr, nullptr, nullptr, 0}};
    JIX_MEMINT dims[2];
    set_tag_dims(p, tags, dims);
    JIX_MEMINT one = 1;
    JIX_VPTR all = nullptr;
    JIX_STRUCT_DEF *sdef = nullptr;
    UCHAR *data = make_anonymous_temp(tags, 1, &one, &all, &sdef);
    auto at = [&](int index) { return data + JIX_StructTagInfoByIndex(sdef, index, MSG_LONGJMP, nullptr); };
    const UCHAR *orig = data_of(p->origlut);
    const bool have = p->nentries > 0 && orig;
    // Pairs a tag position with a table plane: the tags run blue, green, red, while the table
    // stores red, green, blue.
    for (auto [index, plane] : {std::pair{0, 2}, std::pair{3, 1}, std::pair{6, 0}}) {
      if (have) {
        std::memcpy(at(index), orig + static_cast<JIX_MEMINT>(plane) * p->nentries,
                    static_cast<size_t>(p->nentries));
      } else {
        *reinterpret_cast<JIX_LONG *>(at(index)) = -1;
      }
    }
    *reinterpret_cast<JIX_LONG *>(at(1)) = p->bottomstretch;
    *reinterpret_cast<float *>(at(2)) = p->gamma;
    // The string tag goes through it_set_text because it holds a string descriptor, not the
    // characters themselves.
    it_set_text(*reinterpret_cast<JIX_STRING *>(at(4)), it_text(p->name));
    *reinterpret_cast<JIX_LONG *>(at(5)) = p->nentries;
    *reinterpret_cast<JIX_LONG *>(at(7)) = p->topstretch;
    JIX_VarCopy(all, kw.all);
  }
}

// ---- Searching ---------------------------------------------------------------

// The index of the base-table entry nearest to (r, g, b): least squared
// distance, the lowest index on ties, stopping at an exact match.
JIX_LONG nearest(const UCHAR *lut, JIX_LONG n, int r, int g, int b) {
  // Greater than the largest possible distance, 3 * 255 * 255 = 195075 against 196609, so the
  // first entry is always taken and index ends up referring to a real entry.
  int best = 0x30001;
  JIX_LONG index = 0;
  for (JIX_LONG i = 0; i < n; ++i) {
    const int dr = r - lut[i], dg = g - lut[n + i], db = b - lut[2 * n + i];
    const int d = dr * dr + dg * dg + db * db;
    if (d < best) {
      best = d;
      index = i;
      if (d == 0) break;
    }
  }
  return index;
}

JIX_LONG clamp_byte(JIX_LONG v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// With no table nentries is 0 and every index is refused, so callers can use the base table after
// this check without testing it again.
void check_index(GrPaletteView *p, JIX_LONG index) {
  if (index < 0 || index >= p->nentries) JIX_Message(JIX_M_CLR_OUTOFRANGE, MSG_LONGJMP);
}

// A value of SETRGB's colour: a scalar or one-element array.
UCHAR colour_byte(JIX_VPTR v) {
  if (var_count(v) != 1) JIX_Message(JIX_M_NOT1ELT, MSG_LONGJMP, JIX_VarName(v));
  JIX_VPTR b = JIX_VarTypeConvert(v, JIX_TYP_BYTE);
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(b, &n, &data, 0);
  const UCHAR out = static_cast<UCHAR>(data[0]);
  if (b != v) JIX_Deltmp(b);
  return out;
}

// ---- LOADCT ------------------------------------------------------------------

// Closes the unit when the scope ends.
struct UnitScope {
  int unit;
  ~UnitScope() {
    if (unit >= 0) JIX_FileCloseUnit(unit, 0, nullptr, MSG_RET, nullptr);
  }
};

// A short read counts as failure, just like a missing stream. The error is suppressed here so that
// the caller can issue one message naming the file.
bool read_bytes(int unit, void *buf, JIX_MEMINT n) {
  JIX_FILE_UNIT *rec = unit_record(unit);
  if (!rec || !rec->stream) return false;
  JIX_ERRSTATE es{};
  return JIX_SFileRead(buf, 1, n, rec->stream, MSG_SUPPRESS, &es) == n;
}

// The file begins with one byte giving the number of tables, followed by the tables of 768 bytes
// each. The new table is read completely before the old one is freed, so a bad number or a failed
// read leaves the palette as it was.
void load_table(JIX_HEAPVAR *self, JIX_LONG number, const std::string &path) {
  const JIX_HVID id = self->hvid;
  UnitScope scope{JIX_FileOpenUnitBasic(-100, path.c_str(), 1, 0, MSG_IO_LONGJMP, nullptr)};
  // The message names the unit's file; the scope closes the unit after it.
  auto fail = [&]() { JIX_MessageFileError(JIX_M_FILE_READERR, scope.unit, path.c_str(), MSG_LONGJMP); };
  UCHAR count = 0;
  if (!read_bytes(scope.unit, &count, 1)) fail();
  if (number < 0 || number >= count) {
    JIX_Message(JIX_M_GR2_PALETTEBADTABLE, MSG_RET, static_cast<int>(number), static_cast<int>(count) - 1);
    return;
  }
  // Skips the count byte and the preceding tables; table 2, for example, starts at byte 1 + 768 *
  // 2 = 1537.
  if (!JIX_FileSetPtr(scope.unit, 1 + JIX_FILEINT{kTableBytes} * number, 0, MSG_RET)) fail();
  UCHAR table[kTableBytes];
  if (!read_bytes(scope.unit, table, kTableBytes)) fail();
  // The object is looked up again by its identifier after the file work instead of reusing the
  // pointer passed in.
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id);
  JIX_igPaletteFreeLUT(hv);
  JIX_igPaletteAllocLUT(hv, 256, MSG_LONGJMP);
  // The file stores 256 reds, then 256 greens, then 256 blues, the same layout as a 256-entry base
  // table, so a single copy is enough.
  std::memcpy(data_of(gr_palette_part(hv)->origlut), table, kTableBytes);
  JIX_igPaletteCompute(hv);
}

// Entry point for methods that may meet a palette restored from a file; the restore step has to
// run before its heap variables are used.
JIX_HEAPVAR *palette_self(JIX_VPTR v) {
  JIX_HEAPVAR *self = self_of(v);
  JIX_igPaletteRestore(self);
  return self;
}

}  // namespace

// The offset is looked up by tag name on each call, so the same code works for subclasses that
// place the palette part elsewhere in their structure.
GrPaletteView *gr_palette_part(JIX_HEAPVAR *obj) {
  JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRPALETTE_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrPaletteView *>(obj->var.value.s.arr->data + off);
}

GrPaletteView *gr_palette_of(JIX_HVID palette) {
  JIX_HEAPVAR *hv = palette ? JIX_HeapVarHashFind(palette) : nullptr;
  // Unlike gr_palette_part, which raises an error when the tag is missing, this accepts any
  // identifier and answers null unless it names a live object of the palette class or a subclass.
  if (!hv || !(hv->flags & JIX_HV_OBJ) || hv->var.type != JIX_TYP_STRUCT || !hv->var.value.s.sdef->object)
    return nullptr;
  if (!JIX_ObjContainsClassByStr(hv->var.value.s.sdef->object, "JIXGRPALETTE", 0, 0, 0)) return nullptr;
  return gr_palette_part(hv);
}

JIX_VPTR gr_palette_init(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = KwArgs<SetKw>(argc, argv, argk, set_table(), kMaskSet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  return JIX_GettmpLong(palette_init(self, n, plain.data(), kw) ? 1 : 0);
}

void gr_palette_cleanup(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_igPaletteFreeLUT(self);
  GrPaletteView *p = gr_palette_part(self);
  drop(p->uvalue);
  it_set_text(p->name, "");
}

void gr_palette_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<SetKw>(argc, argv, argk, set_table(), kMaskSet);
  // The result can be ignored because refused values have already been reported and the accepted
  // ones are in place.
  set_properties(palette_self(argv[0]), kw, true);
}

void gr_palette_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table(), kMaskGet);
  get_properties(palette_self(argv[0]), kw);
}

JIX_VPTR gr_palette_getrgb(int, JIX_VPTR argv[], char *) {
  GrPaletteView *p = gr_palette_part(palette_self(argv[0]));
  const JIX_LONG index = JIX_LongScalar(argv[1]);
  check_index(p, index);
  const UCHAR *orig = data_of(p->origlut);
  JIX_VPTR t = nullptr;
  auto *d = reinterpret_cast<UCHAR *>(JIX_MakeTempVector(JIX_TYP_BYTE, 3, JIX_ARR_FILL_ZERO, &t));
  // Reads one byte from each plane; entry 10 of 256 comes from offsets 10, 266 and 522. These are
  // the base colours, before stretch and gamma.
  for (int k = 0; k < 3; ++k) d[k] = orig[k * p->nentries + index];
  return t;
}

void gr_palette_setrgb(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = palette_self(argv[0]);
  GrPaletteView *p = gr_palette_part(self);
  const JIX_LONG index = JIX_LongScalar(argv[1]);
  check_index(p, index);
  // All three colours are checked and converted before the first write, so a bad argument cannot
  // leave an entry half changed.
  const UCHAR rgb[3] = {colour_byte(argv[2]), colour_byte(argv[3]), colour_byte(argv[4])};
  UCHAR *orig = data_of(p->origlut);
  for (int k = 0; k < 3; ++k) orig[k * p->nentries + index] = rgb[k];
  JIX_igPaletteCompute(self);
}

JIX_VPTR gr_palette_nearestcolor(int, JIX_VPTR argv[], char *) {
  GrPaletteView *p = gr_palette_part(palette_self(argv[0]));
  const UCHAR *lut = data_of(p->origlut);
  const JIX_LONG n = p->nentries;
  if (!lut || n <= 0) return JIX_GettmpLong(-1);
  JIX_VPTR r = argv[1], g = argv[2], b = argv[3];
  // Palettes of more than 256 entries answer the whole index.
  const bool wide = n > 256;
  // Single values are clamped to 0..255, so 300 searches as 255. Anything longer takes the branch
  // below, where the BYTE conversion decides what happens to values out of range.
  if (var_count(r) == 1 && var_count(g) == 1 && var_count(b) == 1) {
    const JIX_LONG index = nearest(lut, n, static_cast<int>(clamp_byte(JIX_LongScalar(r))),
                                   static_cast<int>(clamp_byte(JIX_LongScalar(g))),
                                   static_cast<int>(clamp_byte(JIX_LongScalar(b))));
    return JIX_GettmpLong(wide ? index : static_cast<UCHAR>(index));
  }
  JIX_VPTR conv[3] = {JIX_VarTypeConvert(r, JIX_TYP_BYTE), JIX_VarTypeConvert(g, JIX_TYP_BYTE),
                      JIX_VarTypeConvert(b, JIX_TYP_BYTE)};
  const UCHAR *data[3];
  JIX_MEMINT count = -1;
  for (int k = 0; k < 3; ++k) {
    JIX_MEMINT m = 0;
    char *d = nullptr;
    JIX_VarGetData(conv[k], &m, &d, 0);
    data[k] = reinterpret_cast<const UCHAR *>(d);
    // The shortest argument sets the length of the result, so a one-element colour next to two
    // vectors gives one index and is not repeated.
    if (count < 0 || m < count) count = m;
  }
  JIX_VPTR out = nullptr;
  char *o = JIX_MakeTempVector(wide ? JIX_TYP_INT : JIX_TYP_BYTE, count, JIX_ARR_FILL_NONE, &out);
  for (JIX_MEMINT i = 0; i < count; ++i) {
    const JIX_LONG index = nearest(lut, n, data[0][i], data[1][i], data[2][i]);
    if (wide)
      reinterpret_cast<JIX_INT *>(o)[i] = static_cast<JIX_INT>(index);
    else
      reinterpret_cast<UCHAR *>(o)[i] = static_cast<UCHAR>(index);
  }
  JIX_VPTR given[3] = {r, g, b};
  // The converted arrays are released only now, because data points into them throughout the
  // search.
  for (int k = 0; k < 3; ++k)
    if (conv[k] != given[k]) JIX_Deltmp(conv[k]);
  return out;
}

void gr_palette_loadct(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<LoadKw>(argc, argv, argk, load_table(), kMaskSet);
  JIX_HEAPVAR *self = palette_self(argv[0]);
  JIX_VPTR number_var = plain[1];
  if (var_is_array(number_var)) JIX_MessageVE_NOTSCALAR(number_var, MSG_LONGJMP);
  const JIX_LONG number = JIX_LongScalar(number_var);
  std::string path;
  if (kw.filename_given) {
    path = it_text(kw.filename);
  } else {
    // Below the distribution folder (JIX_FilePathFromDist), or beside the
    // programs' folders when none is set.
    static const char *const kSubdirs[] = {"resource", "colors"};
    path = resource_file_path("colors1", "tbl", 2, kSubdirs);
  }
  load_table(self, number, path);
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_igPaletteRestore(JIX_HEAPVAR *palette) {
  // Only objects with the stale flag need work. It is cleared at the end, so the repeated calls
  // from the methods and services cost one test.
  if (!palette || !(palette->flags & JIX_HV_STALE)) return;
  GrPaletteView *p = gr_palette_part(palette);
  for (JIX_HVID id : {p->origlut, p->currlut, p->invtable, p->uvalue})
    if (JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr) hv->flags |= JIX_HV_NOAUTO;
  palette->flags &= ~JIX_HV_STALE;
}

// Does not release an existing table, so callers run JIX_igPaletteFreeLUT first. A count of 0 or
// less succeeds without changing anything. The base table starts as zeros, but the current table
// is uninitialised until JIX_igPaletteCompute fills it.
int JIX_igPaletteAllocLUT(JIX_HEAPVAR *palette, JIX_LONG n, int action) {
  GrPaletteView *p = gr_palette_part(palette);
  if (n <= 0) return 1;
  JIX_VPTR orig = nullptr, curr = nullptr;
  // The count is widened before the multiplication, since three times a large JIX_LONG would not
  // fit in 32 bits.
  if (!JIX_MakeTempVectorErrstate(JIX_TYP_BYTE, 3 * JIX_MEMINT{n}, JIX_ARR_FILL_ZERO, &orig, action, nullptr))
    return 0;
  if (!JIX_MakeTempVectorErrstate(JIX_TYP_BYTE, 3 * JIX_MEMINT{n}, JIX_ARR_FILL_NONE, &curr, action, nullptr)) {
    JIX_Deltmp(orig);
    return 0;
  }
  const JIX_HVID o = hold(orig, action);
  const JIX_HVID c = hold(curr, action);
  p = gr_palette_part(palette);
  // Either both tables are made or neither: a lone survivor is deleted and the palette's fields
  // stay untouched.
  if (!o || !c) {
    JIX_HVID a = o, b = c;
    drop(a);
    drop(b);
    return 0;
  }
  p->origlut = o;
  p->currlut = c;
  p->nentries = n;
  return 1;
}

void JIX_igPaletteFreeLUT(JIX_HEAPVAR *palette) {
  GrPaletteView *p = gr_palette_part(palette);
  JIX_HVID ids[3] = {p->origlut, p->currlut, p->invtable};
  // The fields are cleared before the heap variables are deleted, so the palette never holds an
  // identifier that is already gone.
  p->origlut = p->currlut = p->invtable = 0;
  p->nentries = 0;
  for (JIX_HVID &id : ids) drop(id);
}

// Entries below lo repeat the first colour, entries from hi on repeat the last, and the range
// between runs through the whole base table. Without a table it returns early and the serial
// number does not change.
void JIX_igPaletteCompute(JIX_HEAPVAR *palette) {
  GrPaletteView *p = gr_palette_part(palette);
  const UCHAR *o = data_of(p->origlut);
  UCHAR *c = data_of(p->currlut);
  if (!o || !c) return;
  // The inverse table was built from the old current colours; JIX_igPaletteGetInvTable makes a new
  // one when it is next needed.
  drop(p->invtable);
  p = gr_palette_part(palette);
  const JIX_LONG n = p->nentries;
  const JIX_LONG m = n - 1;
  // Turns a percentage into an entry number, rounded to nearest. With 256 entries, 50 percent
  // gives 127.5 + 0.5 = 128.
  auto bound = [m](JIX_LONG percent) {
    const float product = static_cast<float>(m) * static_cast<float>(percent);
    return static_cast<JIX_LONG>(static_cast<double>(product) / 100.0 + 0.5);
  };
  JIX_LONG lo = bound(p->bottomstretch), hi = bound(p->topstretch);
  // A bottom above the top is treated as the same range with its ends exchanged; it does not
  // reverse the colours.
  if (hi < lo) std::swap(lo, hi);
  if (lo < 0) lo = 0;
  if (hi > m) hi = m;
  if (lo > m) lo = m;
  if (hi < 0) hi = 0;
  // The source index is clamped because the accumulated steps below can drift slightly through
  // rounding.
  auto put = [&](JIX_LONG dst, JIX_LONG src) {
    if (src < 0) src = 0;
    if (src > m) src = m;
    c[dst] = o[src];
    c[n + dst] = o[n + src];
    c[2 * n + dst] = o[2 * n + src];
  };
  for (JIX_LONG i = 0; i < lo; ++i) put(i, 0);
  if (p->gamma == 1.0f) {
    // With 256 entries, bottom 20 and top 60, lo is 51, hi is 153 and step is 255 / 102 = 2.5, so
    // entries 51, 52 and 53 take base entries 0, 2 and 5. An empty range gets a dummy step to
    // avoid dividing by zero.
    const float step = lo == hi ? 1.0f : static_cast<float>(m) / static_cast<float>(hi - lo);
    double acc = 0;
    for (JIX_LONG i = lo; i < hi; ++i) {
      put(i, static_cast<JIX_LONG>(acc));
      acc += step;
    }
  } else {
    const float step = lo == hi ? 1.0f : 1.0f / static_cast<float>(hi - lo);
    const double gamma = p->gamma;
    float x = 0;
    for (JIX_LONG i = lo; i < hi; ++i) {
      // x runs from 0 towards 1 over the stretched range. With 257 entries, full stretch and gamma
      // 2, entry 128 has x = 0.5 and takes base entry 0.25 * 256 = 64, so a gamma above 1 favours
      // the low end of the table.
      const float power = static_cast<float>(std::pow(static_cast<double>(x), gamma));
      put(i, static_cast<JIX_LONG>(power * static_cast<float>(m)));
      x += step;
    }
  }
  for (JIX_LONG i = hi; i < n; ++i) put(i, m);
  // The number changes with each recomputation, even when the colours come out equal, and starts
  // again from 0 after a thousand million.
  p->serialnum += 1;
  if (p->serialnum > 1.0e9) p->serialnum = 0;
  // Destinations showing this palette load the new table.
  srcdest_reload_palette(palette->hvid);
}

// Records the palette and its serial number at this moment, for a later JIX_igComparePaletteRef.
// The serial stays 0 when the identifier is 0 or names no palette. The memory is handed over to
// the caller.
JIX_GR_PALETTE_REF *JIX_igCreatePaletteRef(JIX_HVID palette) {
  auto *ref = static_cast<JIX_GR_PALETTE_REF *>(
      JIX_MemAlloc(sizeof(JIX_GR_PALETTE_REF), "Palette reference struct", MSG_LONGJMP));
  ref->palette = palette;
  ref->serial = 0;
  if (palette && JIX_HeapVarHashFind(palette))
    if (GrPaletteView *p = gr_palette_of(palette)) ref->serial = p->serialnum;
  return ref;
}

int JIX_igComparePaletteRef(JIX_HVID palette, const JIX_GR_PALETTE_REF *ref) {
  if (palette != ref->palette) return 0;
  // Two references to no palette match. An identifier that no longer leads to a palette also
  // counts as matching, since there is no serial number to compare.
  if (palette == 0) return 1;
  GrPaletteView *p = gr_palette_of(palette);
  if (!p) return 1;
  return p->serialnum == ref->serial ? 1 : 0;
}

UCHAR *igPaletteGetLUT(JIX_HEAPVAR *palette, JIX_LONG *n_entries, int which) {
  JIX_igPaletteRestore(palette);
  GrPaletteView *p = gr_palette_part(palette);
  // A non-zero which selects the base table, zero the stretched one. The pointer leads into the
  // palette's own heap variable and must not be kept across a call that replaces or frees the
  // table.
  UCHAR *lut = data_of(which ? p->origlut : p->currlut);
  if (n_entries) *n_entries = lut ? p->nentries : 0;
  return lut;
}

UCHAR *JIX_igPaletteGetInvTable(JIX_HEAPVAR *palette) {
  JIX_igPaletteRestore(palette);
  GrPaletteView *p = gr_palette_part(palette);
  // Built once and then reused until the compute step or JIX_igPaletteFreeLUT drops it. The result
  // belongs to the palette, so callers must not free it.
  if (p->invtable) return data_of(p->invtable);
  JIX_LONG n = 0;
  const UCHAR *lut = igPaletteGetLUT(palette, &n, 0);
  if (!lut || n <= 0) return nullptr;
  JIX_MEMINT size = 0;
  JIX_VPTR t = JIX_DSBuildDitherTable(lut, n, &size, MSG_LONGJMP, nullptr);
  if (!t) return nullptr;
  const JIX_HVID id = hold(t, MSG_LONGJMP);
  gr_palette_part(palette)->invtable = id;
  return data_of(id);
}

void JIX_igPaletteLUTColor(const UCHAR *lut, JIX_LONG n, JIX_LONG index, UCHAR *rgba) {
  // Only the low byte of the index counts, so 300 becomes 44. When that is beyond the table, rgba
  // is left unchanged, and the caller should fill it with a default beforehand.
  const JIX_LONG i = static_cast<UCHAR>(index);
  if (i >= n) return;
  rgba[0] = lut[i];
  rgba[1] = lut[n + i];
  rgba[2] = lut[2 * n + i];
  rgba[3] = 255;
}

// Makes a palette object with a grey ramp from black to white; a count below 1 is raised to 1,
// which gives a single black entry. The caller owns the new object, or gets null on failure.
JIX_HEAPVAR *JIX_igPaletteNew(JIX_LONG n) {
  if (n < 1) n = 1;
  JIX_VPTR cname = JIX_StrToSTRING("JIXGRPALETTE");
  JIX_HEAPVAR *hv = JIX_ObjNewCreateBaseVar(cname);
  JIX_Deltmp(cname);
  if (!hv) return nullptr;
  const JIX_HVID id = hv->hvid;
  JIX_VPTR ramp[3] = {nullptr, nullptr, nullptr};
  UCHAR *planes[3];
  for (int k = 0; k < 3; ++k)
    planes[k] = reinterpret_cast<UCHAR *>(JIX_MakeTempVector(JIX_TYP_BYTE, n, JIX_ARR_FILL_ZERO, &ramp[k]));
  if (n > 1) {
    // Five entries give a step of 63.75 and, after truncation, the greys 0, 63, 127, 191 and 255.
    const float step = static_cast<float>(255.0 / static_cast<double>(n - 1));
    float sum = 0;
    for (JIX_LONG i = 0; i < n; ++i) {
      const UCHAR v = static_cast<UCHAR>(sum);
      planes[0][i] = planes[1][i] = planes[2][i] = v;
      sum += step;
    }
  }
  SetKw kw{};
  // The first slot stands for the object itself, which palette_init receives separately and never
  // reads from here. The zeroed kw means that no keyword was given.
  JIX_VPTR args[4] = {nullptr, ramp[0], ramp[1], ramp[2]};
  bool ok = false;
  try {
    ok = palette_init(hv, 4, args, kw);
  } catch (...) {
    ok = false;
  }
  for (JIX_VPTR v : ramp) JIX_Deltmp(v);
  if (!ok) {
    if (JIX_HeapVarHashFind(id)) JIX_HeapVarDelete(id, nullptr, 0);
    return nullptr;
  }
  return JIX_HeapVarHashFind(id);
}

}  // extern "C"
