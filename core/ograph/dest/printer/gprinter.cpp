// JIXgrPrinter: INIT, CLEANUP, RESTORE, SETPROPERTY, GETPROPERTY, NEWPAGE,
// NEWDOCUMENT and DRAW, their workers, the gamma table installed around a
// draw, and the refused methods. The device's printer keys (wp_dev.hpp)
// hold landscape, copies, quality and the printer's name; the object keeps
// landscape and copies too, for the device made again after a restore.
#include "ograph/dest/printer/gprinter.hpp"

#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/dest/window/win_vector.hpp"
#include "ograph/dest/printer/wp_dev.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/attributes/palette.hpp"
#include "ograph/scene/struct_access.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

constexpr JIX_INT kPrinterVersion = 851;
constexpr const char *kDriver = "PRINTER";
// Bit of printerflags that holds the orientation in the object, so that JIX_igPrinterRestore can
// set it again on a new device.
constexpr JIX_LONG kLandscapeFlag = 0x2;
constexpr int kNameBytes = 264;

// One table serves INIT and SETPROPERTY, told apart by the mask given to KwArgs. Each V entry also
// fills a _given field, so that LANDSCAPE=0 is told from LANDSCAPE left out. The static is built
// on the first call and then stays put, which keeps the data() pointer valid.
const std::vector<JIX_KW_ITEM> &set_table() {
  const int both = kItMaskInit | kItMaskSet;
#define V(k, f) \
  { k, JIX_TYP_LONG, both, 0, JIX_KW_OFFSET(PrinterSetKw, f##_given), JIX_KW_OFFSET(PrinterSetKw, f) }
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      srcdest_set_entries(),
      {{"GAMMA", 0, both, JIX_KW_VIN, JIX_KW_OFFSET(PrinterSetKw, gamma_given), JIX_KW_OFFSET(PrinterSetKw, gamma)},
       V("LANDSCAPE", landscape),
       V("N_COPIES", n_copies),
       V("PRINT_QUALITY", print_quality),
       V("UNITS", units)});
#undef V
  return t;
}

const std::vector<JIX_KW_ITEM> &get_table() {
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PrinterGetKw, field) }
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      srcdest_get_entries(), {O("DIMENSIONS", dimensions), O("GAMMA", gamma), O("LANDSCAPE", landscape),
                              O("N_COPIES", n_copies), O("OFFSETS", offsets), O("PRINTER_NAME", printer_name),
                              O("PRINT_QUALITY", print_quality), O("UNITS", units)});
#undef O
  return t;
}

struct DrawKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG vector;
  JIX_LONG sorting;
  // Tells VECT_SORTING=0, which turns sorting off, from the keyword left out, which gives mode 1.
  int sorting_given;
  JIX_LONG text_geometry;
};

const JIX_KW_ITEM kDrawKeywords[] = {
    {"VECTOR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DrawKw, vector)},
    {"VECT_SORTING", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(DrawKw, sorting_given), JIX_KW_OFFSET(DrawKw, sorting)},
    {"VECT_TEXT_RENDER_METHOD", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DrawKw, text_geometry)},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

JIX_DS_TABLE *table_of(JIX_GR_SRCDEST_DATA *sd) { return pointer_of<JIX_DS_TABLE>(sd->dist); }
JIX_DS_CONTEXT *context_of(JIX_GR_SRCDEST_DATA *sd) { return pointer_of<JIX_DS_CONTEXT>(sd->dev); }
// Both the table and the context are needed for a device call; the helpers below test this before
// they touch either.
bool has_device(JIX_GR_SRCDEST_DATA *sd) { return sd->dist && sd->dev; }

void refuse(const char *method) { JIX_Message(JIX_M_GR2_PRT_INSTERR, MSG_LONGJMP, method, "JIXgrPrinter"); }

// Without a device the value is dropped here. Callers that must not lose it keep their own copy in
// GrPrinterData, and the restore sends that copy to the new device.
void set_key(JIX_GR_SRCDEST_DATA *sd, int key, JIX_LONG value) {
  if (has_device(sd)) table_of(sd)->SetDeviceInfo(context_of(sd), key, &value);
}

// The device's answer for a number key; false when it gives none.
bool get_key(JIX_GR_SRCDEST_DATA *sd, int key, JIX_LONG *value) {
  return has_device(sd) && table_of(sd)->GetDeviceInfo(context_of(sd), key, value, sizeof *value) == 1;
}

// The printer's name, empty when the device does not answer.
std::string printer_name(JIX_GR_SRCDEST_DATA *sd) {
  char name[kNameBytes] = "";
  if (!has_device(sd) ||
      table_of(sd)->GetDeviceInfo(context_of(sd), JIX_PRINTER_DS_KEY_NAME, name, sizeof name) != 1)
    return std::string();
  return name;
}

// Builds a temporary vector of two floats and copies it into the caller's variable, so v may be a
// local array.
void store_floats(JIX_VPTR out, const float *v) {
  JIX_VPTR t = nullptr;
  std::memcpy(JIX_MakeTempVector(JIX_TYP_FLOAT, 2, JIX_ARR_FILL_NONE, &t), v, 2 * sizeof(float));
  JIX_VarCopy(t, out);
}

// The factors from device pixels to the object's UNITS, normalised to the
// device's printable area.
void unit_factors(JIX_GR_SRCDEST_DATA *sd, const GrPrinterData *p, const JIX_LONG max[4], double *fx, double *fy) {
  *fx = *fy = 1.0;
  // Device units need no conversion, and both factors stay 1. For the other units, max[2] and
  // max[3] give the printable width and height that the conversion normalises to.
  if (p->units == JIX_UNIT_DEVICE) return;
  JIX_GrUnitsConversion(JIX_UNIT_DEVICE, static_cast<int>(p->units), sd->resolution[0], sd->resolution[1],
                        static_cast<float>(max[2]), static_cast<float>(max[3]), fx, fy);
}

// Gate for the methods that need a live device: an object marked stale is restored first, device
// and target included. On false the caller must leave without using the device.
bool restored(JIX_HEAPVAR *obj) {
  if (!(obj->flags & JIX_HV_STALE)) return true;
  return JIX_igPrinterRestore(obj, 0, MSG_LONGJMP, nullptr) != 0;
}

// The gamma table around a draw: the GAMMA palette's 256 entries, or none.
void gamma_hook(JIX_HEAPVAR *printer, int on) {
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(printer);
  if (!has_device(sd)) return;
  auto *ctx = reinterpret_cast<JIX_PRINTER_DS_CONTEXT *>(context_of(sd));
  // Cleared before any test, so that each early return below leaves the context without a table
  // and never with one from an earlier draw.
  ctx->gamma = nullptr;
  if (!on) return;
  const JIX_HVID id = gr_printer_data(printer)->gamma;
  // The palette is looked up by its identifier at each draw, so one destroyed since GAMMA was set
  // simply gives no gamma table.
  JIX_HEAPVAR *palette = id ? JIX_HeapVarHashFind(id) : nullptr;
  if (!palette || !gr_has_class(palette, kPredef_JIXGRPALETTE)) return;
  JIX_LONG n = 0;
  UCHAR *lut = igPaletteGetLUT(palette, &n, 0);
  // A table of any other length is reported with MSG_RET and left out; the draw goes on without
  // gamma.
  if (!lut || n != 256) {
    JIX_Message(JIX_M_GR2_PAT_BADARR, MSG_RET, "GAMMA Palette", "256");
    return;
  }
  // The context holds only the pointer. The next call of this hook clears or replaces it.
  ctx->gamma = lut;
}

// After a vector DRAW, also one that unwinds: vector mode off, rendering
// on, the dimensions of raster drawing again.
class VectorPass {
 public:
  explicit VectorPass(JIX_HVID id) : id_(id) {}
  ~VectorPass() {
    // Looked up again by identifier, because the drawing may have destroyed the object; in that
    // case there is nothing to put back.
    JIX_DS_CONTEXT *ctx = srcdest_context(id_);
    if (!ctx) return;
    // An exception in flight means that the drawing broke off, so the partly recorded vector
    // output is discarded.
    if (std::uncaught_exceptions() > 0) win_vector_discard(ctx);
    // The vector bit must go before the dimensions are updated: while it is set,
    // JIX_igPrinterUpdateDimensions divides the size by the vector scale.
    ctx->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_VECTOR);
    ctx->flags |= JIX_DS_CTX_F_TILED;
    if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id_)) JIX_igPrinterUpdateDimensions(gr_srcdest_data(hv));
  }

 private:
  JIX_HVID id_;
};

// Draws once in vector mode: sets the context's flags, opens the vector output, runs the ordinary
// draw and closes the output. The context must not be null after the first test, which relies on
// MSG_LONGJMP not returning.
void draw_vector(JIX_HVID id, const DrawKw &kw, int argc, JIX_VPTR *args) {
  JIX_DS_CONTEXT *ctx = srcdest_context(id);
  if (!ctx) JIX_Message(JIX_M_GR2_BADACQUIRE, MSG_LONGJMP);
  // Declared before the flags change, so that each way out from here on, the early return
  // included, puts the raster state back.
  VectorPass pass(id);
  ctx->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_TILED);
  ctx->flags |= JIX_DS_CTX_F_VECTOR;
  JIX_ULONG &flags = ctx->vector.flags;
  // The mode bits outlive a draw in the context, so those of the previous one are cleared before
  // this draw's are set.
  flags &= ~static_cast<JIX_ULONG>(JIX_DS_VECTOR_F_SHADING | JIX_DS_VECTOR_F_TEXT_GEOM | JIX_DS_VECTOR_F_SORT |
                                   JIX_DS_VECTOR_F_SORT2);
  if (kw.text_geometry) flags |= JIX_DS_VECTOR_F_TEXT_GEOM;
  // Values outside 0 to 2 count as not given: 5 becomes 1 and sets the SORT bit, 2 sets SORT2, and
  // an explicit 0 sets neither.
  const JIX_LONG sorting = kw.sorting_given && kw.sorting >= 0 && kw.sorting <= 2 ? kw.sorting : 1;
  if (sorting == 1) flags |= JIX_DS_VECTOR_F_SORT;
  if (sorting == 2) flags |= JIX_DS_VECTOR_F_SORT2;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(JIX_HeapVarHashFind(id));
  // Must follow the setting of the vector bit, so that the rectangle below is in scaled vector
  // units and not in device pixels.
  JIX_igPrinterUpdateDimensions(sd);
  const JIX_LONG rect[4] = {0, 0, static_cast<JIX_LONG>(sd->clientdimensions[0]),
                            static_cast<JIX_LONG>(sd->clientdimensions[1])};
  if (!ctx->table->BeginVectorFile(ctx, nullptr, rect, 1, MSG_IO_LONGJMP, nullptr)) return;
  // The drawing is the page's: its acquisition opens the document.
  ctx->tile_index = 0;
  srcdest_draw(argc, args, nullptr);
  // The context is fetched again, since the draw may have destroyed the object. The output is
  // closed here while vector mode is still on; the pass switches it off afterwards.
  if (JIX_DS_CONTEXT *after = srcdest_context(id)) after->table->EndVectorFile(after, MSG_IO_LONGJMP, nullptr);
}

}  // namespace

// Finds the printer's part inside the object's structure by its tag name. The pointer leads into
// the object's own data, so fetch it again after any call that may destroy the object.
GrPrinterData *gr_printer_data(JIX_HEAPVAR *obj) {
  const JIX_MEMINT offset = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRPRINTER_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrPrinterData *>(obj->var.value.s.arr->data + offset);
}

JIX_VPTR printer_init(int argc, JIX_VPTR argv[], char *argk) {
  JIX_VPTR result = JIX_GettmpLong(1);
  auto &&[kw, plain, nplain] = KwArgs<PrinterSetKw>(argc, argv, argk, set_table().data(), kItMaskInit);
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_ObjValidate(self->hvid, MSG_LONGJMP);
  // Installed at each INIT, before this object can be drawn; setting the same function again
  // changes nothing.
  srcdest_set_printer_gamma_hook(gamma_hook);
  // Failure is raised through MSG_LONGJMP, so the return below is reached with the object set up
  // and the result 1 holds.
  JIX_igPrinterInit(self, argc, argv, &kw, MSG_LONGJMP, nullptr);
  return result;
}

void printer_cleanup(int, JIX_VPTR argv[], char *) { JIX_igPrinterCleanup(self_of(argv[0]), MSG_LONGJMP, nullptr); }

JIX_VPTR printer_restore(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpLong(JIX_igPrinterRestore(self_of(argv[0]), 0, MSG_LONGJMP, nullptr));
}

void printer_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<PrinterSetKw>(argc, argv, argk, set_table().data(), kItMaskSet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  if (!restored(self)) return;
  JIX_igPrinterSetProperty(self, &kw, 0, nullptr, MSG_LONGJMP, nullptr);
}

void printer_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<PrinterGetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  if (!restored(self)) return;
  JIX_VPTR all = nullptr;
  // The ALL structure is built only when asked for. Its tag list has 17 entries and an end mark,
  // and kPrinterAllTags maps the fields the getters write to positions in this list, so a tag
  // added or moved here needs the same change there.
  if (kw.sd.it.all) {
    auto type = [](int code) { return reinterpret_cast<void *>(static_cast<uintptr_t>(code)); };
    // Two dimension pairs: the first for RESOLUTION, the second for DIMENSIONS.
    // JIX_igPrinterPrepareAll must fill them before the structure is made.
    JIX_MEMINT dims[4] = {0, 0, 0, 0};
    JIX_STRUCT_TAG_DEF tags[] = {{const_cast<char *>("COLOR_MODEL"), nullptr, type(JIX_TYP_LONG), 0},
                                 {const_cast<char *>("COMPONENT_VERSION"), nullptr, type(JIX_TYP_INT), 0},
                                 {const_cast<char *>("DIMENSIONS"), &dims[2], type(JIX_TYP_FLOAT), 0},
                                 {const_cast<char *>("FONT_SCALE"), nullptr, type(JIX_TYP_DOUBLE), 0},
                                 {const_cast<char *>("GAMMA"), nullptr, type(JIX_TYP_OBJREF), 0},
                                 {const_cast<char *>("GRAPHICS_TREE"), nullptr, type(JIX_TYP_OBJREF), 0},
                                 {const_cast<char *>("LANDSCAPE"), nullptr, type(JIX_TYP_LONG), 0},
                                 {const_cast<char *>("LINE_QUALITY"), nullptr, type(JIX_TYP_LONG), 0},
                                 {const_cast<char *>("NAME"), nullptr, type(JIX_TYP_STRING), 0},
                                 {const_cast<char *>("N_COLORS"), nullptr, type(JIX_TYP_LONG), 0},
                                 {const_cast<char *>("N_COPIES"), nullptr, type(JIX_TYP_LONG), 0},
                                 {const_cast<char *>("PALETTE"), nullptr, type(JIX_TYP_OBJREF), 0},
                                 {const_cast<char *>("PRINTER_NAME"), nullptr, type(JIX_TYP_STRING), 0},
                                 {const_cast<char *>("PRINT_QUALITY"), nullptr, type(JIX_TYP_LONG), 0},
                                 {const_cast<char *>("QUALITY"), nullptr, type(JIX_TYP_LONG), 0},
                                 {const_cast<char *>("RESOLUTION"), &dims[0], type(JIX_TYP_DOUBLE), 0},
                                 {const_cast<char *>("UNITS"), nullptr, type(JIX_TYP_LONG), 0},
                                 {nullptr, nullptr, nullptr, 0}};
    int map[17];
    // The prepare step takes a writable map, so it gets a copy and the shared one reaches
    // JIX_igPrinterGetProperty unchanged.
    std::memcpy(map, kPrinterAllTags, sizeof map);
    JIX_igPrinterPrepareAll(self, dims, map, tags);
    all = srcdest_all_struct(tags);
  }
  // The capture kw = kw is spelled out because kw is a structured binding, which a lambda cannot
  // capture by default before C++20. Without ALL, both the structure and the tag map are passed as
  // null.
  atom_get_all(all, kw.sd.it.all, [&, &kw = kw] {
    JIX_igPrinterGetProperty(self, &kw, all, all ? kPrinterAllTags : nullptr, MSG_LONGJMP, nullptr);
  });
}

void printer_newpage(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  if (!restored(self)) return;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(self);
  if (!has_device(sd)) return;
  const auto *ext = static_cast<const JIX_DS_PRINT_TABLE *>(table_of(sd)->extension);
  // Starting a page is an optional entry of the device's print extension; a device without it
  // ignores the call.
  if (ext && ext->NewPage) ext->NewPage(context_of(sd));
}

void printer_newdocument(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  if (!restored(self)) return;
  // Kept because the device call below may run code that destroys the object; the cache is then
  // cleared only if the object is still there.
  const JIX_HVID id = self->hvid;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(self);
  if (!has_device(sd)) return;
  const auto *ext = static_cast<const JIX_DS_PRINT_TABLE *>(table_of(sd)->extension);
  if (ext && ext->NewDocument) ext->NewDocument(context_of(sd));
  // A new document starts with an empty device cache.
  if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) JIX_igSrcDestCacheClear(hv);
}

// Both kinds of draw start here: the device is restored if stale, the arguments are gathered, and
// then VECTOR chooses between draw_vector and the raster path.
void printer_draw(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = KwArgs<DrawKw>(argc, argv, argk, kDrawKeywords, 1);
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_ObjValidate(self->hvid, MSG_LONGJMP);
  if (!restored(self)) return;
  const JIX_HVID id = self->hvid;
  // The count n includes the object itself, so a picture was passed only when n is above 1;
  // otherwise null is handed on.
  SrcDestDrawArgs draw(id, n > 1 ? plain[1] : nullptr);
  JIX_DS_CONTEXT *ctx = srcdest_context(id);
  if (!ctx) JIX_Message(JIX_M_GR2_BADACQUIRE, MSG_LONGJMP);
  // Cleared ahead of the branch, so that neither kind of draw inherits the EPS bit from earlier
  // use of the context.
  ctx->vector.flags &= ~static_cast<JIX_ULONG>(JIX_DS_VECTOR_F_EPS);
  if (kw.vector) {
    draw_vector(id, kw, draw.count, draw.args);
    return;
  }
  ctx->flags |= JIX_DS_CTX_F_TILED;
  // Refreshes the size and resolution from the device just before drawing, as they may have
  // changed since the last draw.
  JIX_igPrinterUpdateDimensions(gr_srcdest_data(JIX_HeapVarHashFind(id)));
  srcdest_draw(draw.count, draw.args, nullptr);
}

// This and the other refused methods only raise the message; the null return satisfies the
// signature.
JIX_VPTR printer_read(int, JIX_VPTR[], char *) {
  refuse("Read");
  return nullptr;
}
JIX_VPTR printer_pickdata(int, JIX_VPTR[], char *) {
  refuse("PickData");
  return nullptr;
}
JIX_VPTR printer_select(int, JIX_VPTR[], char *) {
  refuse("Select");
  return nullptr;
}
void printer_erase(int, JIX_VPTR[], char *) { refuse("Erase"); }
void printer_getdeviceinfo(int, JIX_VPTR[], char *) { refuse("GetDeviceInfo"); }

}  // namespace jix

using namespace jix;

extern "C" {

// Builds the object in order: base part, defaults, keywords, then the device's target. Each step
// runs with MSG_SUPPRESS and gathers its error in es, which is raised with the caller's action
// only after the cleanup, because raising may unwind past it. Returns 1 on success, else 0.
int JIX_igPrinterInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, PrinterSetKw *kw, int action,
                      JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  const JIX_HVID id = obj->hvid;
  if (!JIX_igSrcDestInit(obj, argc, argv, &kw->sd, kDriver, MSG_SUPPRESS, es)) {
    // The base part has cleaned up the object already.
    JIX_MessageThrowErrstate(action, es);
    return 0;
  }
  // The base initialisation may have run code that destroyed the object, so the old pointer is not
  // used again.
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return 0;
  GrPrinterData *p = gr_printer_data(obj);
  p->version = kPrinterVersion;
  // The defaults must be in place before the keywords are applied: the GAMMA step releases
  // whatever identifier it finds in p->gamma, so that field has to start at 0.
  p->units = 0;
  p->printerflags = 0;
  p->ncopies = 1;
  p->gamma = 0;
  int failed = 0;
  JIX_igPrinterSetProperty(obj, kw, 1, &failed, MSG_SUPPRESS, es);
  if (!failed) {
    obj = JIX_HeapVarHashFind(id);
    if (obj && JIX_igPrinterCreateTarget(obj, MSG_SUPPRESS, es)) return 1;
  }
  // The cleanup gets no error state, which keeps its own messages apart from the error about to be
  // raised from es.
  if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) JIX_igPrinterCleanup(hv, MSG_INFO, nullptr);
  JIX_MessageThrowErrstate(action, es);
  return 0;
}

// Takes the object down from the outside in: the device target, then the reference to the gamma
// palette, then the base part. It returns 1 even when the object vanished on the way.
int JIX_igPrinterCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  srcdest_destroy_target(obj, MSG_RET, errstate);
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return 1;
  GrPrinterData *p = gr_printer_data(obj);
  if (p->gamma) {
    JIX_HVID gamma = p->gamma;
    // The field is emptied before the reference is given up, since releasing the last one may
    // destroy the palette and run code that looks at this object.
    p->gamma = 0;
    JIX_HeapDecrRefCount(&gamma, 1);
  }
  if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) JIX_igSrcDestCleanup(hv, action, errstate);
  return 1;
}

// Brings a stale object back: the base part is restored first, then the kept landscape and copies
// go to the device, and last the target is created unless skip_target is set.
int JIX_igPrinterRestore(JIX_HEAPVAR *obj, int skip_target, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  if (!igSrcDestRestore(obj, kDriver, 0, action, errstate)) return 0;
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return 0;
  // Cleared before the steps that follow, so that code they may call does not take the object for
  // stale and restore it again.
  obj->flags &= ~JIX_HV_STALE;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  const GrPrinterData *p = gr_printer_data(obj);
  // The orientation goes first, because the dimensions read next depend on it.
  set_key(sd, JIX_PRINTER_DS_KEY_LANDSCAPE, (p->printerflags & kLandscapeFlag) ? 1 : 0);
  JIX_igPrinterUpdateDimensions(sd);
  set_key(sd, JIX_PRINTER_DS_KEY_COPIES, p->ncopies);
  if (skip_target) return 1;
  return JIX_igPrinterCreateTarget(obj, action, errstate);
}

// Creates the target at the largest size the device reports, then settles what depends on it:
// dimensions, colour count, default palette and component name. Without a device it returns 0 and
// reports nothing.
int JIX_igPrinterCreateTarget(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  if (!has_device(sd)) return 0;
  JIX_DS_TABLE *table = table_of(sd);
  JIX_DS_CONTEXT *ctx = context_of(sd);
  JIX_LONG max[4] = {0, 0, 0, 0};
  table->GetMaxDimensions(ctx, max);
  if (!table->CreateTarget(ctx, max, 0, "", nullptr, action, errstate)) return 0;
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return 0;
  sd = gr_srcdest_data(obj);
  JIX_igPrinterUpdateDimensions(sd);
  // The count is kept within 0 to 256: -1 and 300 both become 256, while 0 stays. The context gets
  // the same value as the object.
  if (sd->ncolors < 0 || sd->ncolors > 256) sd->ncolors = 256;
  ctx->n_colors = sd->ncolors;
  JIX_igSrcDestDefaultPalette(obj);
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return 0;
  JIX_IT_COMPONENT_DATA *component = it_component_part(obj);
  // The printer's name serves as the object's name only when none is set, so a name given by the
  // user stays.
  if (component->name.slen == 0) {
    const std::string name = printer_name(gr_srcdest_data(obj));
    if (!name.empty() &&
        !JIX_StrStoreErrstate(&component->name, 1, name.c_str(), "Printer name", MSG_SUPPRESS, errstate)) {
      // Failure to store the name undoes the whole object, and the error is raised only after
      // that.
      if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) JIX_igPrinterCleanup(hv, MSG_INFO, nullptr);
      JIX_MessageThrowErrstate(action, errstate);
      return 0;
    }
  }
  return 1;
}

// Copies the device's current size and resolution into the object. Call it after each change of
// orientation or of the vector bit, since both can alter the result.
void JIX_igPrinterUpdateDimensions(JIX_GR_SRCDEST_DATA *sd) {
  if (!has_device(sd)) return;
  JIX_DS_TABLE *table = table_of(sd);
  JIX_DS_CONTEXT *ctx = context_of(sd);
  JIX_LONG rect[4] = {0, 0, 0, 0};
  table->GetDimensions(ctx, rect);
  float w = static_cast<float>(rect[2]), h = static_cast<float>(rect[3]);
  // In vector mode the size is expressed in vector units: 4800 pixels at a scale of 2 give 2400. A
  // scale of 0 or less is not used, which also avoids a division by zero.
  if ((ctx->flags & JIX_DS_CTX_F_VECTOR) && ctx->vector.scale > 0) {
    w /= ctx->vector.scale;
    h /= ctx->vector.scale;
  }
  sd->clientdimensions[0] = w;
  sd->clientdimensions[1] = h;
  table->GetResolution(ctx, &sd->resolution[0], &sd->resolution[1]);
}

// Applies each keyword that was given and gathers the errors, so one bad value does not stop the
// others from taking effect. The errors are dealt with together at the end, through error_flag,
// action or both.
void JIX_igPrinterSetProperty(JIX_HEAPVAR *obj, PrinterSetKw *kw, int initialising, int *error_flag, int action,
                              JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  ItErrors errors{errstate ? errstate : &local};
  // A failure the caller has already noted counts as one of this call's errors.
  if (error_flag && *error_flag) errors.any = true;
  const JIX_HVID id = obj->hvid;
  if (kw->units_given) {
    if (kw->units < 0 || kw->units > 3)
      errors.record(JIX_M_KEYWORD_BADVAL, "UNITS");
    else
      gr_printer_data(obj)->units = kw->units;
  }
  if (kw->landscape_given) {
    JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
    // Any non-zero LANDSCAPE is stored as 1. The device is told before the dimensions are read,
    // and the flag is then kept in the object for a later restore.
    set_key(sd, JIX_PRINTER_DS_KEY_LANDSCAPE, kw->landscape ? 1 : 0);
    JIX_igPrinterUpdateDimensions(sd);
    GrPrinterData *p = gr_printer_data(obj);
    if (kw->landscape)
      p->printerflags |= kLandscapeFlag;
    else
      p->printerflags &= ~kLandscapeFlag;
    if (!initialising) {
      // What is cached on the device is dropped when LANDSCAPE is set after INIT. That may run
      // other code, hence the new lookup of the object.
      JIX_igSrcDestCacheClear(obj);
      obj = JIX_HeapVarHashFind(id);
      if (!obj) return;
    }
  }
  if (kw->n_copies_given) {
    set_key(gr_srcdest_data(obj), JIX_PRINTER_DS_KEY_COPIES, kw->n_copies);
    gr_printer_data(obj)->ncopies = kw->n_copies;
  }
  if (kw->print_quality_given) {
    if (kw->print_quality < 0 || kw->print_quality > 3) errors.record(JIX_M_KEYWORD_BADVAL, "PRINT_QUALITY");
    // Values other than 1 to 3 print in draft.
    set_key(gr_srcdest_data(obj), JIX_PRINTER_DS_KEY_QUALITY, kw->print_quality);
  }
  if (kw->gamma_given) {
    // Only a scalar object reference counts. Anything else, such as an array or a null object,
    // gives 0 and removes the current gamma palette.
    const JIX_HVID fresh = kw->gamma && kw->gamma->type == JIX_TYP_OBJREF && !(kw->gamma->flags & JIX_VAR_ARRAY)
                               ? kw->gamma->value.hvid
                               : 0;
    JIX_HEAPVAR *hv = fresh ? JIX_HeapVarHashFind(fresh) : nullptr;
    GrPrinterData *p = gr_printer_data(obj);
    if (hv && !gr_has_class(hv, kPredef_JIXGRPALETTE)) {
      // Setting the same palette again changes no reference count.
      errors.record(JIX_M_NOTCLASS, "GAMMA", "JIXgrPalette");
    } else if (fresh != p->gamma) {
      JIX_HVID previous = p->gamma;
      // A reference whose object no longer exists is stored as 0, like a null one. With palette 12
      // set and GAMMA given as a null object, fresh and taken are 0 and the reference to 12 is
      // released.
      JIX_HVID taken = hv ? fresh : 0;
      // The new reference is taken and stored before the old one is released, because the release
      // may destroy the old palette and run code that reads p->gamma or destroys this object.
      if (taken) JIX_HeapIncrRefCount(&taken, 1);
      p->gamma = taken;
      if (previous) JIX_HeapDecrRefCount(&previous, 1);
      obj = JIX_HeapVarHashFind(id);
      if (!obj) return;
    }
  }
  // During INIT the base keywords have already gone through JIX_igSrcDestInit, so they are applied
  // here only for SETPROPERTY.
  if (!initialising) srcdest_set_base_collecting(obj, &kw->sd, errors);
  if (!errors.any) return;
  // With MSG_SUPPRESS the caller learns of the failure from the flag. With any other action the
  // flag goes back to 0 and the error is raised here.
  if (error_flag) *error_flag = 1;
  if (action != MSG_SUPPRESS) {
    if (error_flag) *error_flag = 0;
    JIX_MessageThrowErrstate(action, errors.es);
  }
}

void JIX_igPrinterGetProperty(JIX_HEAPVAR *obj, PrinterGetKw *kw, JIX_VPTR all, const int *tags, int action,
                              JIX_ERRSTATE *errstate) {
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  GrPrinterData *p = gr_printer_data(obj);
  // Stays all zero without a device, so OFFSETS then reads 0, 0.
  JIX_LONG max[4] = {0, 0, 0, 0};
  if (has_device(sd)) table_of(sd)->GetMaxDimensions(context_of(sd), max);
  double fx = 1, fy = 1;
  unit_factors(sd, p, max, &fx, &fy);
  const float dims[2] = {static_cast<float>(sd->clientdimensions[0] * fx),
                         static_cast<float>(sd->clientdimensions[1] * fy)};
  // Each value goes to its keyword variable, to the ALL structure, or to both; either target may
  // be missing. Positions 10 to 16 of tags belong to the printer's own fields.
  if (kw->dimensions) store_floats(kw->dimensions, dims);
  if (all) std::memcpy(all_field<float>(all, tags[10]), dims, sizeof dims);
  // OFFSETS has no tag in the ALL structure, so it is returned through its keyword alone.
  if (kw->offsets) {
    const float offsets[2] = {static_cast<float>(max[0] * fx), static_cast<float>(max[1] * fy)};
    store_floats(kw->offsets, offsets);
  }
  JIX_LONG landscape = 0;
  // The device's answer wins and refreshes the object's flag; the flag itself answers only when
  // the device gives none.
  if (get_key(sd, JIX_PRINTER_DS_KEY_LANDSCAPE, &landscape)) {
    if (landscape)
      p->printerflags |= kLandscapeFlag;
    else
      p->printerflags &= ~kLandscapeFlag;
  } else {
    landscape = (p->printerflags & kLandscapeFlag) ? 1 : 0;
  }
  if (kw->landscape) JIX_StoreScalar(kw->landscape, JIX_TYP_LONG, &landscape);
  if (all) *all_field<JIX_LONG>(all, tags[12]) = landscape;
  // The device is asked for its name only when someone wants it.
  if (kw->printer_name || all) {
    const std::string name = printer_name(sd);
    if (kw->printer_name) JIX_VarCopy(JIX_StrToSTRING(name.c_str()), kw->printer_name);
    if (all) JIX_StrStore(all_field<JIX_STRING>(all, tags[14]), name.c_str());
  }
  JIX_LONG copies = 1;
  if (!get_key(sd, JIX_PRINTER_DS_KEY_COPIES, &copies)) copies = 1;
  p->ncopies = copies;
  if (kw->n_copies) JIX_StoreScalar(kw->n_copies, JIX_TYP_LONG, &copies);
  if (all) *all_field<JIX_LONG>(all, tags[13]) = copies;
  JIX_LONG quality = 0;
  if (!get_key(sd, JIX_PRINTER_DS_KEY_QUALITY, &quality)) quality = 0;
  if (kw->print_quality) JIX_StoreScalar(kw->print_quality, JIX_TYP_LONG, &quality);
  if (all) *all_field<JIX_LONG>(all, tags[15]) = quality;
  JIX_LONG units = p->units;
  if (kw->units) JIX_StoreScalar(kw->units, JIX_TYP_LONG, &units);
  if (all) *all_field<JIX_LONG>(all, tags[16]) = units;
  // A palette destroyed since it was set reads as a null object, so no dead identifier is handed
  // out.
  const JIX_HVID gamma = p->gamma && JIX_HeapVarHashFind(p->gamma) ? p->gamma : 0;
  if (kw->gamma) JIX_VarCopy(JIX_GettmpObjRef(gamma), kw->gamma);
  if (all) {
    JIX_HVID *field = all_field<JIX_HVID>(all, tags[11]);
    *field = gamma;
    // The structure field is written directly and holds a reference of its own, so the count must
    // be raised here; otherwise freeing the structure would release a reference that was never
    // taken.
    if (gamma) JIX_HeapIncrRefCount(field, 1);
  }
  // The fields shared with other destinations come last, from the base part, with the same
  // structure and tag map.
  JIX_igSrcDestGetProperty(obj, &kw->sd, all, tags, action, errstate);
}

// Gives DIMENSIONS its shape, one dimension of two elements, to match the two floats copied in by
// JIX_igPrinterGetProperty. The base part does the rest and must run before the structure is
// created from taglist.
void JIX_igPrinterPrepareAll(JIX_HEAPVAR *obj, JIX_MEMINT *dims, int *tags, JIX_STRUCT_TAG_DEF *taglist) {
  dims[2] = 1;
  dims[3] = 2;
  JIX_igSrcDestAllStructDims(obj, dims, tags, taglist);
}

}  // extern "C"
