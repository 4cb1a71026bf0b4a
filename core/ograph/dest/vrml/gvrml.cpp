// JIXgrVRML: INIT, CLEANUP, RESTORE, SETPROPERTY, GETPROPERTY and DRAW and
// their workers. The size is held in UNITS (0 pixels, 1 inches, 2
// centimetres, 3 normalised to the driver's largest target) and turned into
// pixels with the destination's RESOLUTION; CLIENTDIMENSIONS is the target's
// size in pixels.
#include "ograph/dest/vrml/gvrml.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "files/streams/lun.hpp"
#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/dest/dest_size.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/struct_access.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/strings/string_text.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Writes a scene as a VRML file through the VRML device driver. The vrml_ functions unpack
// arguments and keywords and hand over to the JIX_igVRML workers, which add this class's part to
// that of the destination base. Init stores defaults, applies the keywords and makes the target
// through Restore; property access and drawing later pass through restored(), which rebuilds a
// stale device first. A requested size goes from UNITS to pixels, is clamped to the driver's
// maximum and is written back. Pointers into an object are fetched again by id after calls that
// may move or free it.
constexpr JIX_INT kVrmlVersion = 851;
constexpr double kDefaultResolution = 2540.0 / 72.0;  // 72 pixels per inch
constexpr const char *kDriver = "VRML";
constexpr const char *kClass = "JIXgrVRML";

// Both limits are n, so the keyword takes exactly n elements. The number received goes to field_n,
// which SetProperty tests to learn whether the keyword was given.
#define ARR(field, n) \
  const JIX_KW_ARR_DESC k_##field = {JIX_KW_OFFSET(VrmlSetKw, field), n, n, JIX_KW_OFFSET(VrmlSetKw, field##_n)}
ARR(dimensions, 2);
ARR(resolution, 2);
#undef ARR

// One table serves INIT and SETPROPERTY, told apart by mask. It joins the base's entries with this
// class's and is built on the first call, then kept.
const std::vector<JIX_KW_ITEM> &set_table() {
  const int both = kItMaskInit | kItMaskSet;
#define P(name, type, field) \
  JIX_KW_ITEM { name, type, both, 0, JIX_KW_OFFSET(VrmlSetKw, field##_given), JIX_KW_OFFSET(VrmlSetKw, field) }
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      srcdest_set_entries(),
      {{"DIMENSIONS", JIX_TYP_FLOAT, both, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&k_dimensions)},
       P("FILENAME", JIX_TYP_STRING, filename),
       {"RESOLUTION", JIX_TYP_DOUBLE, both, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&k_resolution)},
       P("UNITS", JIX_TYP_LONG, units),
       P("WORLDINFO", JIX_TYP_STRING, worldinfo),
       P("WORLDTITLE", JIX_TYP_STRING, worldtitle)});
#undef P
  return t;
}

// A field stays null when its keyword is not asked for, which is what GetProperty tests before
// storing.
const std::vector<JIX_KW_ITEM> &get_table() {
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(VrmlGetKw, field) }
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      srcdest_get_entries(),
      {O("DIMENSIONS", dimensions), O("FILENAME", filename), O("SCREEN_DIMENSIONS", screen_dimensions),
       O("UNITS", units), O("WORLDINFO", worldinfo), O("WORLDTITLE", worldtitle)});
#undef O
  return t;
}

// Neither helper looks at JIX_HV_STALE, so the device must have been restored, or the flag tested,
// before the result is followed.
JIX_DS_TABLE *table_of(JIX_GR_SRCDEST_DATA *sd) { return pointer_of<JIX_DS_TABLE>(sd->dist); }
JIX_DS_CONTEXT *context_of(JIX_GR_SRCDEST_DATA *sd) { return pointer_of<JIX_DS_CONTEXT>(sd->dev); }

// DIMENSIONS in pixels (truncated), with the largest target in max.
void pixel_size(JIX_GR_SRCDEST_DATA *sd, const GrVrmlData *v, JIX_LONG max[4], JIX_LONG *w, JIX_LONG *h) {
  // The maximum comes first because the factors for normalised units depend on it. Truncation then
  // drops part pixels: 101 units at a factor of 1.5 give 151 pixels, not 152.
  dest_max_rect(sd, max);
  double fx = 1, fy = 1;
  dest_unit_factors(sd, static_cast<int>(v->units), JIX_UNIT_DEVICE, max, &fx, &fy);
  *w = static_cast<JIX_LONG>(v->dimensions[0] * fx);
  *h = static_cast<JIX_LONG>(v->dimensions[1] * fy);
}

// Reports a size above the maximum (index 0 width, 1 height) and clamps it.
bool clamp_axis(JIX_LONG *size, JIX_LONG max, int index, int action, JIX_ERRSTATE *es) {
  // A size equal to the maximum passes. The action decides how a larger one is reported, not
  // whether it is clamped.
  if (*size <= max) return false;
  JIX_MessageSyscode2(JIX_M_GR2_BADDESTDIM, 0, 0, action, es, "VRML", index, static_cast<int>(max));
  *size = max;
  return true;
}

// The target's size into CLIENTDIMENSIONS and DIMENSIONS (back in UNITS).
void take_size(JIX_HEAPVAR *obj, const JIX_LONG max[4]) {
  GrVrmlData *v = gr_vrml_data(obj);
  dest_take_size(gr_srcdest_data(obj), v->units, v->dimensions, max);
}

// Both skip arguments are 0, so a stale destination gets a new context and a new target. One that
// is not stale costs just the flag test.
bool restored(JIX_HEAPVAR *obj) {
  if (!(obj->flags & JIX_HV_STALE)) return true;
  return JIX_igVRMLRestore(obj, 0, 0, MSG_LONGJMP, nullptr) != 0;
}

// DRAW's keywords, which the destination base's DRAW reads.
struct DrawKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG create_instance, draw_instance, noerase, noflush;
};
const JIX_KW_ITEM kDrawKeywords[] = {
    {"CREATE_INSTANCE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DrawKw, create_instance)},
    {"DRAW_INSTANCE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DrawKw, draw_instance)},
    {"NOERASE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DrawKw, noerase)},
    {"NOFLUSH", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DrawKw, noflush)},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

// The message jumps out, so the return statements after refuse are there for the signatures.
void refuse(const char *method) { JIX_Message(JIX_M_GR2_PRT_INSTERR, MSG_LONGJMP, method, kClass); }

// The unit DRAW writes to: closed and freed on every way out, so that a
// draw that fails leaves no unit behind.
// The file is written beside the one it replaces and takes its place when
// the whole scene is written; a draw that fails leaves the old file.
class DrawUnit {
 public:
  explicit DrawUnit(const std::string &name) : unit_(open(name)) {}
  // A destructor is noexcept unless told otherwise, and closing may throw here when the last data
  // cannot be written. While another exception is in flight a second one would end the program, so
  // the close then merely reports.
  ~DrawUnit() noexcept(false) {
    if (unit_ < 0) return;
    const int unit = unit_;
    unit_ = -1;
    const bool unwinding = std::uncaught_exceptions() > 0;
    // Abandoned before the close, since an ordinary close would put the half-written file in place
    // of the old one.
    if (JIX_FILE_UNIT *rec = unwinding ? unit_record(unit) : nullptr; rec && rec->stream) sfile_abandon(rec->stream);
    JIX_FileCloseUnit(unit, JIX_FILE_CLOSE_RELEASE, nullptr, unwinding ? MSG_INFO : MSG_IO_LONGJMP, nullptr);
  }
  // A copy would close the same unit a second time.
  DrawUnit(const DrawUnit &) = delete;
  DrawUnit &operator=(const DrawUnit &) = delete;
  static int open(const std::string &name) {
    JIX_FILE_OPEN_ARGS args{};
    // No unit number is chosen here; get_lun asks for a free one. The stdio flag is needed because
    // stream() hands out a FILE pointer.
    args.unit = JIX_FILE_UNIT_NONE;
    args.access = JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW;
    args.flags = JIX_FILE_F_STDIO;
    args.expand_type = 2;
    args.get_lun = 1;
    return unit_open(name.c_str(), &args, kSFileOptReplace, MSG_IO_LONGJMP, nullptr);
  }
  // Null when the unit has no record, no stream or no stdio handle. The FILE belongs to the unit,
  // so callers must not close it.
  FILE *stream() const {
    JIX_FILE_UNIT *rec = unit_record(unit_);
    JIX_PTRINT fp = 0;
    if (!rec || !rec->stream || !JIX_SFileGetHandle(rec->stream, 0, &fp, nullptr)) return nullptr;
    return reinterpret_cast<FILE *>(fp);
  }

 private:
  int unit_;
};

}  // namespace

// The class part is found by tag name, so its offset follows the structure's definition. The
// pointer goes into the object's data block and must be fetched again whenever that block may have
// changed.
GrVrmlData *gr_vrml_data(JIX_HEAPVAR *obj) {
  const JIX_MEMINT offset = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRVRML_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrVrmlData *>(obj->var.value.s.arr->data + offset);
}

// Escapes quotes and backslashes so that a title cannot end its VRML string early: say "hi"
// becomes say \"hi\", and one backslash becomes two.
std::string vrml_quoted(const JIX_STRING &s) {
  std::string out;
  for (char c : string_text(s)) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

JIX_VPTR vrml_init(int argc, JIX_VPTR argv[], char *argk) {
  JIX_VPTR result = JIX_GettmpLong(1);
  auto &&[kw, plain, nplain] = KwArgs<VrmlSetKw>(argc, argv, argk, set_table().data(), kItMaskInit);
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_ObjValidate(self->hvid, MSG_LONGJMP);
  JIX_igVRMLInit(self, argc, argv, &kw, MSG_LONGJMP, nullptr);
  return result;
}

void vrml_cleanup(int, JIX_VPTR argv[], char *) { JIX_igVRMLCleanup(self_of(argv[0]), MSG_LONGJMP, nullptr); }

JIX_VPTR vrml_restore(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpLong(JIX_igVRMLRestore(self_of(argv[0]), 0, 0, MSG_LONGJMP, nullptr));
}

void vrml_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<VrmlSetKw>(argc, argv, argk, set_table().data(), kItMaskSet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  // When the device cannot be rebuilt, the keywords are dropped and the properties stay as they
  // were.
  if (!restored(self)) return;
  JIX_igVRMLSetProperty(self, &kw, 0, nullptr, MSG_LONGJMP, nullptr);
}

void vrml_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<VrmlGetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  if (!restored(self)) return;
  JIX_VPTR all = nullptr;
  if (kw.sd.it.all) {
    auto type = [](int code) { return reinterpret_cast<void *>(static_cast<uintptr_t>(code)); };
    // Three pairs: RESOLUTION uses the first, DIMENSIONS the second and SCREEN_DIMENSIONS the
    // third. The tags below point into this array, so the values JIX_igVRMLAllTags fills in are
    // seen when the structure is made.
    JIX_MEMINT dims[6] = {0, 0, 0, 0, 0, 0};
    auto tag = [&](const char *name, JIX_MEMINT *d, int code) {
      return JIX_STRUCT_TAG_DEF{const_cast<char *>(name), d, type(code), 0};
    };
    // These sixteen tags go with the sixteen numbers of kVrmlAllTags. A new tag means changing
    // this list, the size of map and that table together.
    JIX_STRUCT_TAG_DEF tags[] = {tag("COLOR_MODEL", nullptr, JIX_TYP_LONG),
                                 tag("COMPONENT_VERSION", nullptr, JIX_TYP_INT),
                                 tag("DIMENSIONS", &dims[2], JIX_TYP_FLOAT),
                                 tag("FILENAME", nullptr, JIX_TYP_STRING),
                                 tag("FONT_SCALE", nullptr, JIX_TYP_DOUBLE),
                                 tag("GRAPHICS_TREE", nullptr, JIX_TYP_OBJREF),
                                 tag("LINE_QUALITY", nullptr, JIX_TYP_LONG),
                                 tag("NAME", nullptr, JIX_TYP_STRING),
                                 tag("N_COLORS", nullptr, JIX_TYP_LONG),
                                 tag("PALETTE", nullptr, JIX_TYP_OBJREF),
                                 tag("QUALITY", nullptr, JIX_TYP_LONG),
                                 tag("RESOLUTION", &dims[0], JIX_TYP_DOUBLE),
                                 tag("SCREEN_DIMENSIONS", &dims[4], JIX_TYP_FLOAT),
                                 tag("UNITS", nullptr, JIX_TYP_LONG),
                                 tag("WORLDINFO", nullptr, JIX_TYP_STRING),
                                 tag("WORLDTITLE", nullptr, JIX_TYP_STRING),
                                 {nullptr, nullptr, nullptr, 0}};
    // A copy, because JIX_igVRMLAllTags takes a writable map and the shared table must stay as it
    // is.
    int map[16];
    std::memcpy(map, kVrmlAllTags, sizeof map);
    JIX_igVRMLAllTags(self, dims, map, tags);
    all = srcdest_all_struct(tags);
  }
  // kw is a structured binding, which a C++17 lambda cannot capture by default, hence the named
  // reference. Without ALL, all stays null and the worker gets no tag map.
  atom_get_all(all, kw.sd.it.all, [&, &kw = kw] {
    JIX_igVRMLGetProperty(self, &kw, all, all ? kVrmlAllTags : nullptr, MSG_LONGJMP, nullptr);
  });
}

void vrml_draw(int argc, JIX_VPTR argv[], char *argk) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_ObjValidate(self->hvid, MSG_LONGJMP);
  const JIX_HVID id = self->hvid;
  if (!restored(self)) return;
  // The plain arguments, keywords aside, for the picture.
  JIX_VPTR picture_arg = nullptr;
  {
    // The object is the first plain argument and the picture an optional second. The inner block
    // gives up the keyword data before srcdest_draw reads the same arguments again.
    auto &&[kw, plain, n] = KwArgs<DrawKw>(argc, argv, argk, kDrawKeywords, 1, 2);
    if (n > 1) picture_arg = plain[1];
  }
  JIX_HVID picture = 0;
  if (picture_arg) {
    if (picture_arg->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(picture_arg, MSG_LONGJMP);
    if (picture_arg->flags & JIX_VAR_ARRAY)
      JIX_Message(JIX_M_OBJREF_NOTSCALAR, MSG_LONGJMP, JIX_VarName(picture_arg));
    picture = picture_arg->value.hvid;
  } else {
    picture = gr_srcdest_data(self)->graphics_tree;
    if (!picture) JIX_Message(JIX_M_GR2_NULLGRAPHTREE, MSG_LONGJMP);
  }
  // The picture is checked before the file is opened, so a wrong argument leaves the disk
  // untouched. It must be a view, whether passed in or taken from GRAPHICS_TREE.
  JIX_HEAPVAR *pic = JIX_HeapVarHashFind(picture);
  if (!pic || !gr_has_class(pic, kPredef_JIXGRVIEW))
    JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, picture_arg ? JIX_VarName(picture_arg) : "GRAPHICS_TREE", "JIXgrView");
  GrVrmlData *v = gr_vrml_data(self);
  const std::string name = string_text(v->filename);
  // Lives to the end of the function, so the file is closed after srcdest_draw has written the
  // scene, or abandoned if that throws.
  DrawUnit unit(name);
  FILE *out = unit.stream();
  // Opening the file may have changed the object, so it is found again and v fetched afresh.
  self = JIX_HeapVarHashFind(id);
  if (!self || !out) return;
  v = gr_vrml_data(self);
  // Written ahead of any geometry, because a VRML 2.0 file must begin with this signature line.
  std::fprintf(out, "#VRML V2.0 utf8\nWorldInfo {\n\ttitle \"%s\"\n\tinfo [ \"%s\" ]\n}\n",
               vrml_quoted(v->worldtitle).c_str(), vrml_quoted(v->worldinfo).c_str());
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(self);
  // The driver gets the same stream before drawing starts, so what it writes follows the header
  // just printed.
  if (JIX_DS_TABLE *table = table_of(sd)) table->SetDeviceInfo(context_of(sd), 256, out);
  // The base reads the original arguments itself, including the DRAW keywords that were merely
  // skipped over here.
  srcdest_draw(argc, argv, argk);
}

JIX_VPTR vrml_read(int, JIX_VPTR[], char *) {
  refuse("Read");
  return nullptr;
}
JIX_VPTR vrml_pickdata(int, JIX_VPTR[], char *) {
  refuse("PickData");
  return nullptr;
}
JIX_VPTR vrml_select(int, JIX_VPTR[], char *) {
  refuse("Select");
  return nullptr;
}
void vrml_erase(int, JIX_VPTR[], char *) { refuse("Erase"); }
JIX_VPTR vrml_queryrequiredtiles(int, JIX_VPTR[], char *) {
  refuse("QueryRequiredTiles");
  return nullptr;
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_igVRMLInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, VrmlSetKw *kw, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  const JIX_HVID id = obj->hvid;
  gr_vrml_data(obj)->version = kVrmlVersion;
  // Errors are suppressed and then thrown by hand, so that they leave after the base's cleanup has
  // finished.
  if (!JIX_igSrcDestInit(obj, argc, argv, &kw->sd, kDriver, MSG_SUPPRESS, es)) {
    // The base part has cleaned up the object already.
    JIX_MessageThrowErrstate(action, es);
    return 0;
  }
  // For failures once the base part exists: the whole object is cleaned up first and the error
  // thrown afterwards, since throwing would skip the cleanup.
  auto fail = [&]() {
    if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) JIX_igVRMLCleanup(hv, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  };
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return 0;
  GrVrmlData *v = gr_vrml_data(obj);
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  // Defaults go in before the keywords are applied, so a given keyword replaces its default. Units
  // of 0 make the 640 by 480 below a size in pixels.
  v->units = 0;
  sd->resolution[0] = sd->resolution[1] = kDefaultResolution;
  if (!JIX_StrStoreErrstate(&v->filename, 0, "jix.wrl", "Filename", MSG_SUPPRESS, es) ||
      !JIX_StrStoreErrstate(&v->worldinfo, 0, "", "World Info", MSG_SUPPRESS, es) ||
      !JIX_StrStoreErrstate(&v->worldtitle, 0, "JIX VRML file", "World Title", MSG_SUPPRESS, es))
    return fail();
  v->dimensions[0] = 640.0f;
  v->dimensions[1] = 480.0f;
  sd->clientdimensions[0] = v->dimensions[0];
  sd->clientdimensions[1] = v->dimensions[1];
  int failed = 0;
  // Initialising mode leaves out the base's properties and the resizing of a target, which does
  // not exist yet. The failure comes back in failed, so that fail() can clean up before it throws.
  JIX_igVRMLSetProperty(obj, kw, 1, &failed, MSG_SUPPRESS, es);
  if (failed) return fail();
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return 0;
  // The base is skipped because JIX_igSrcDestInit has already been given the driver. The target is
  // still to be made.
  return JIX_igVRMLRestore(obj, 1, 0, action, errstate);
}

int JIX_igVRMLCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  // The target goes first, while the context it belongs to still exists. A stale destination's
  // pointers are not followed.
  if (!(obj->flags & JIX_HV_STALE) && sd->dist && sd->dev)
    table_of(sd)->DestroyTarget(context_of(sd), MSG_RET, errstate);
  if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) {
    GrVrmlData *v = gr_vrml_data(hv);
    // The strings are freed before the base cleanup, after which hv is no longer used.
    JIX_StrDeleteErrstate(&v->filename, 1, MSG_RET, nullptr);
    JIX_StrDeleteErrstate(&v->worldinfo, 1, MSG_RET, nullptr);
    JIX_StrDeleteErrstate(&v->worldtitle, 1, MSG_RET, nullptr);
    JIX_igSrcDestCleanup(hv, action, errstate);
  }
  return 1;
}

// Brings the device to the state the properties describe: context, target, resolution, colour
// count and palette. skip_base keeps the present context and skip_target the present target.
// Returns 1 on success; 0 can also mean that the object has gone.
int JIX_igVRMLRestore(JIX_HEAPVAR *obj, int skip_base, int skip_target, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  if (!skip_base) {
    if (!igSrcDestRestore(obj, kDriver, 0, action, errstate)) return 0;
    obj = JIX_HeapVarHashFind(id);
    if (!obj) return 0;
  }
  obj->flags &= ~JIX_HV_STALE;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  GrVrmlData *v = gr_vrml_data(obj);
  JIX_DS_TABLE *table = table_of(sd);
  JIX_DS_CONTEXT *ctx = context_of(sd);
  if (!table || !ctx) return 0;
  JIX_LONG max[4], w = 0, h = 0;
  pixel_size(sd, v, max, &w, &h);
  // A size that is too large is reported but does not stop the restore: 5000 against a maximum of
  // 4096 goes on as 4096.
  clamp_axis(&w, max[2], 0, MSG_RET, nullptr);
  clamp_axis(&h, max[3], 1, MSG_RET, nullptr);
  if (!skip_target) {
    const JIX_LONG rect[4] = {0, 0, w, h};
    if (!table->CreateTarget(ctx, rect, 0, nullptr, nullptr, action, errstate)) return 0;
  }
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return 0;
  // Writes the size back, so that DIMENSIONS tells what the target has rather than what was asked
  // for.
  take_size(obj, max);
  sd = gr_srcdest_data(obj);
  table->SetResolution(ctx, sd->resolution[0], sd->resolution[1]);
  // Values from 0 to 256 stand, and others such as -1 or 300 become 256. The context gets the
  // corrected number.
  if (sd->ncolors < 0 || sd->ncolors > 256) sd->ncolors = 256;
  ctx->n_colors = sd->ncolors;
  if (!skip_target) JIX_igSrcDestDefaultPalette(obj);
  return 1;
}

// Applies what it can and collects errors instead of stopping at the first. The order matters:
// RESOLUTION comes before UNITS, whose conversion depends on it, and UNITS before DIMENSIONS,
// which are read in the new units.
void JIX_igVRMLSetProperty(JIX_HEAPVAR *obj, VrmlSetKw *kw, int initialising, int *error_flag, int action,
                           JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  ItErrors errors{errstate ? errstate : &local};
  if (error_flag && *error_flag) errors.any = true;
  // The error state holds one error, so a pending one is shown as information before the next
  // takes its place. The last error is the one finally thrown.
  auto record = [&](int code, const char *what) {
    if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
    errors.record(code, what);
  };
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  GrVrmlData *v = gr_vrml_data(obj);
  if (kw->resolution_n) {
    // A resolution of 0 would make every unit factor infinite.
    if (!dest_set_resolution(&obj, kw->resolution, initialising)) record(JIX_M_GR2_ZEROSCENE, "RESOLUTION");
    // The call gets the address of obj because it can change it; null means that the object has
    // gone. The other two pointers are then fetched again.
    if (!obj) return;
    sd = gr_srcdest_data(obj);
    v = gr_vrml_data(obj);
  }
  if (kw->units_given) {
    if (kw->units < 0 || kw->units > 3) {
      record(JIX_M_KEYWORD_BADVAL, "UNITS");
    } else if (kw->units != v->units) {
      // Changing UNITS alone converts the held size, so that the extent stays the same: at 72
      // pixels per inch, 144 pixels become 2 inches. DIMENSIONS given in the same call are already
      // in the new units.
      if (!initialising && !kw->dimensions_n)
        dest_convert_dimensions(sd, static_cast<int>(v->units), static_cast<int>(kw->units), v->dimensions);
      v->units = kw->units;
    }
  }
  bool dims_given = false;
  if (kw->dimensions_n) {
    // One negative value refuses the pair and the held size stays; zero is let through.
    if (kw->dimensions[0] < 0 || kw->dimensions[1] < 0) {
      record(JIX_M_GR2_ZEROSCENE, "DIMENSIONS");
    } else {
      v->dimensions[0] = kw->dimensions[0];
      v->dimensions[1] = kw->dimensions[1];
      dims_given = true;
    }
  }
  auto store = [&](int given, JIX_STRING *to, const JIX_STRING &from) {
    if (!given) return;
    JIX_StrDeleteErrstate(to, 1, MSG_RET, nullptr);
    const std::string text = string_text(from);
    // The failed store has put its own error in the state, so only the flag is set and record is
    // not called.
    if (!JIX_StrStoreErrstate(to, 0, text.c_str(), "Filename", MSG_SUPPRESS, errors.es)) errors.any = true;
  };
  store(kw->filename_given, &v->filename, kw->filename);
  store(kw->worldinfo_given, &v->worldinfo, kw->worldinfo);
  store(kw->worldtitle_given, &v->worldtitle, kw->worldtitle);
  // While initialising there is no target to resize; JIX_igVRMLRestore makes it later with these
  // dimensions.
  if (!initialising && dims_given && sd->dist && sd->dev) {
    JIX_LONG max[4], w = 0, h = 0;
    pixel_size(sd, v, max, &w, &h);
    for (int axis = 0; axis < 2; ++axis) {
      JIX_LONG *size = axis ? &h : &w;
      if (*size <= max[2 + axis]) continue;
      if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
      clamp_axis(size, max[2 + axis], axis, MSG_SUPPRESS, errors.es);
      // Counts as an error, yet the resize goes on with the clamped size. If both axes are too
      // large, the width's message is shown before the height's replaces it.
      errors.any = true;
    }
    const JIX_LONG rect[4] = {0, 0, w, h};
    // A state of its own, so that a failed resize does not overwrite a pending error before that
    // one has been shown.
    JIX_ERRSTATE resize{};
    if (!table_of(sd)->SetDimensions(context_of(sd), rect, MSG_SUPPRESS, &resize)) {
      if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
      *errors.es = resize;
      errors.any = true;
    }
    take_size(obj, max);
  }
  // The base's errors join the same collection. In INIT the base has had its keywords from
  // JIX_igSrcDestInit.
  if (!initialising) srcdest_set_base_collecting(obj, &kw->sd, errors);
  if (!errors.any) return;
  if (error_flag) *error_flag = 1;
  // With MSG_SUPPRESS the caller learns of the failure from error_flag and throws later. Otherwise
  // the error is thrown here and the flag cleared, so that it is not reported twice.
  if (action != MSG_SUPPRESS) {
    if (error_flag) *error_flag = 0;
    JIX_MessageThrowErrstate(action, errors.es);
  }
}

void JIX_igVRMLGetProperty(JIX_HEAPVAR *obj, VrmlGetKw *kw, JIX_VPTR all, const int *tags, int action,
                           JIX_ERRSTATE *errstate) {
  GrVrmlData *v = gr_vrml_data(obj);
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  if (kw->dimensions) dest_store_floats(kw->dimensions, v->dimensions);
  if (kw->filename) JIX_VarCopy(JIX_StrToSTRING(string_text(v->filename).c_str()), kw->filename);
  if (kw->worldinfo) JIX_VarCopy(JIX_StrToSTRING(string_text(v->worldinfo).c_str()), kw->worldinfo);
  if (kw->worldtitle) JIX_VarCopy(JIX_StrToSTRING(string_text(v->worldtitle).c_str()), kw->worldtitle);
  JIX_LONG max[4];
  // SCREEN_DIMENSIONS is the largest target the driver offers, in pixels, not the present size,
  // and is worked out on each call.
  dest_max_rect(sd, max);
  const float screen[2] = {static_cast<float>(max[2]), static_cast<float>(max[3])};
  if (kw->screen_dimensions) dest_store_floats(kw->screen_dimensions, screen);
  if (kw->units) {
    JIX_LONG units = v->units;
    JIX_StoreScalar(kw->units, JIX_TYP_LONG, &units);
  }
  // Places 10 to 15 of the map are this class's own tags. The same structure and map then go to
  // the base.
  if (all && tags) {
    std::memcpy(all_field<float>(all, tags[10]), v->dimensions, sizeof v->dimensions);
    JIX_StrStoreErrstate(all_field<JIX_STRING>(all, tags[11]), 0, string_text(v->filename).c_str(), "Filename",
                         MSG_LONGJMP, nullptr);
    std::memcpy(all_field<float>(all, tags[12]), screen, sizeof screen);
    *all_field<JIX_LONG>(all, tags[13]) = v->units;
    JIX_StrStoreErrstate(all_field<JIX_STRING>(all, tags[14]), 0, string_text(v->worldinfo).c_str(), "World Info",
                         MSG_LONGJMP, nullptr);
    JIX_StrStoreErrstate(all_field<JIX_STRING>(all, tags[15]), 0, string_text(v->worldtitle).c_str(), "World Title",
                         MSG_LONGJMP, nullptr);
  }
  JIX_igSrcDestGetProperty(obj, &kw->sd, all, tags, action, errstate);
}

void JIX_igVRMLAllTags(JIX_HEAPVAR *obj, JIX_MEMINT *dims, int *tags, JIX_STRUCT_TAG_DEF *taglist) {
  // A pair is the number of dimensions and then the extent, so DIMENSIONS and SCREEN_DIMENSIONS
  // are vectors of two. The first pair, for RESOLUTION, is not set here; the array goes on to the
  // base.
  dims[2] = dims[4] = 1;
  dims[3] = dims[5] = 2;
  JIX_igSrcDestAllStructDims(obj, dims, tags, taglist);
}

}  // extern "C"
