// JIXgrBuffer: INIT, CLEANUP, RESTORE, SETPROPERTY and GETPROPERTY and their
// workers. The size is held in UNITS (0 pixels, 1 inches, 2 centimetres, 3
// normalised to the largest frame buffer) and turned into pixels with the
// destination's RESOLUTION; CLIENTDIMENSIONS is always the frame buffer's
// size in pixels.
#include "ograph/dest/buffer/gbuffer.hpp"

#include <cstring>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/dest/dest_size.hpp"
#include "ograph/scene/classes.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/sysvars/sysvar.hpp"
#include "ograph/scene/struct_access.hpp"

namespace jix {
namespace {

constexpr JIX_INT kBufferVersion = 851;
// 2540 to the inch divided by 72 pixels gives about 35.28 per pixel. INIT stores it for both axes
// before the keywords are applied.
constexpr double kDefaultResolution = 2540.0 / 72.0;  // 72 pixels per inch
constexpr const char *kDriver = "BUFFER";

// The same n is given as lower and upper bound, so the keyword takes exactly that many elements.
// The count lands in the matching _n field, and the setter reads a nonzero count as "keyword was
// given".
#define ARR(field, n) \
  const JIX_KW_ARR_DESC k_##field = {JIX_KW_OFFSET(BufferSetKw, field), n, n, JIX_KW_OFFSET(BufferSetKw, field##_n)}
ARR(dimensions, 2);
ARR(resolution, 2);
#undef ARR

// One table serves INIT and SETPROPERTY; the mask passed with it picks the entries. It is joined
// to the base destination's entries on the first call and kept, so the pointer handed to KwArgs
// stays valid. UNITS carries a separate given flag because 0 (pixels) is a real value and cannot
// mean "absent".
const std::vector<JIX_KW_ITEM> &set_table() {
  const int both = kItMaskInit | kItMaskSet;
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      srcdest_set_entries(),
      {{"DIMENSIONS", JIX_TYP_FLOAT, both, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&k_dimensions)},
       {"RESOLUTION", JIX_TYP_DOUBLE, both, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&k_resolution)},
       {"UNITS", JIX_TYP_LONG, both, 0, JIX_KW_OFFSET(BufferSetKw, units_given),
        JIX_KW_OFFSET(BufferSetKw, units)}});
  return t;
}

// The outputs are zeroed when not asked for, which is what lets buffer_part_getproperty test each
// field against null before storing.
const std::vector<JIX_KW_ITEM> &get_table() {
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(BufferGetKw, field) }
  static const std::vector<JIX_KW_ITEM> t =
      it_keyword_table(srcdest_get_entries(),
                       {O("DIMENSIONS", dimensions), O("SCREEN_DIMENSIONS", screen_dimensions), O("UNITS", units)});
#undef O
  return t;
}

// dist leads to the driver's function table and dev to the context it works on. Either may be
// missing, so the workers test them before calling the driver.
JIX_DS_TABLE *table_of(JIX_GR_SRCDEST_DATA *sd) { return pointer_of<JIX_DS_TABLE>(sd->dist); }
JIX_DS_CONTEXT *context_of(JIX_GR_SRCDEST_DATA *sd) { return pointer_of<JIX_DS_CONTEXT>(sd->dev); }

JIX_LONG to_pixels(float value, double factor) { return static_cast<JIX_LONG>(value * factor + 0.5); }

// The buffer's DIMENSIONS in device pixels, with the device's largest
// rectangle in max.
void pixel_size(JIX_GR_SRCDEST_DATA *sd, const GrBufferData *b, JIX_LONG max[4], JIX_LONG *w, JIX_LONG *h) {
  // The maximum has to be known before the factors are asked for, since UNITS 3 is a fraction of
  // that largest frame buffer.
  dest_max_rect(sd, max);
  double fx = 1, fy = 1;
  dest_unit_factors(sd, static_cast<int>(b->units), JIX_UNIT_DEVICE, max, &fx, &fy);
  *w = to_pixels(b->dimensions[0], fx);
  *h = to_pixels(b->dimensions[1], fy);
}

// Reports a size above the maximum (index 0 width, 1 height) and clamps it.
void clamp_axis(const BufferKind &kind, JIX_LONG *size, JIX_LONG max, int index, int action, JIX_ERRSTATE *es) {
  // The size is clamped after the message, so the action passed in must be one that returns, such
  // as MSG_RET or MSG_SUPPRESS; with an unwinding action the assignment would not be reached.
  if (*size <= max) return;
  JIX_MessageSyscode2(JIX_M_GR2_BADDESTDIM, 0, 0, action, es, kind.name, index, static_cast<int>(max));
  *size = max;
}

// Takes the frame buffer's size from the device into CLIENTDIMENSIONS and
// DIMENSIONS (converted back to UNITS).
void take_size(const BufferKind &kind, JIX_HEAPVAR *obj, const JIX_LONG max[4]) {
  GrBufferData *b = gr_buffer_data(obj, kind);
  dest_take_size(gr_srcdest_data(obj), b->units, b->dimensions, max);
}

// Runs RESTORE when the object came from a SAVE file: false when that failed.
bool restored(const BufferKind &kind, JIX_HEAPVAR *obj) {
  // With MSG_LONGJMP a raised error leaves through the message system. The false result covers the
  // quiet failures, where the object has gone or has no driver table or context.
  if (!(obj->flags & JIX_HV_STALE)) return true;
  return buffer_part_restore(kind, obj, 0, MSG_LONGJMP, nullptr) != 0;
}

}  // namespace

// The two kinds are opposites in both switches: the buffer leaves its frame buffer alone when just
// UNITS or RESOLUTION changes but records itself in !MAGIC, and the clipboard does the reverse.
const BufferKind kBufferKind = {"Buffer", "JIXGRBUFFER_TOP", false, true};
const BufferKind kClipboardKind = {"Clipboard", "JIXGRCLIPBOARD_TOP", true, false};

// The offset is looked up by tag name in the object's own structure definition, so the same code
// works wherever the class's part begins. The result points into the object's data; after a call
// that may destroy the object, look it up by id and fetch this pointer again.
GrBufferData *gr_buffer_data(JIX_HEAPVAR *obj, const BufferKind &kind) {
  const JIX_MEMINT offset = JIX_StructTagInfoByName(obj->var.value.s.sdef, kind.top_tag, MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrBufferData *>(obj->var.value.s.arr->data + offset);
}

GrBufferData *gr_buffer_data(JIX_HEAPVAR *obj) { return gr_buffer_data(obj, kBufferKind); }

// The worker's result is not looked at here: an error it raises with MSG_LONGJMP unwinds past the
// return.
JIX_VPTR buffer_kind_init(const BufferKind &kind, int argc, JIX_VPTR argv[], char *argk) {
  JIX_VPTR result = JIX_GettmpLong(1);
  auto &&[kw, plain, nplain] = KwArgs<BufferSetKw>(argc, argv, argk, set_table().data(), kItMaskInit);
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_ObjValidate(self->hvid, MSG_LONGJMP);
  buffer_part_init(kind, self, argc, argv, &kw, MSG_LONGJMP, nullptr);
  return result;
}

void buffer_kind_cleanup(const BufferKind &kind, JIX_VPTR argv[]) {
  buffer_part_cleanup(kind, self_of(argv[0]), MSG_LONGJMP, nullptr);
}

JIX_VPTR buffer_kind_restore(const BufferKind &kind, JIX_VPTR argv[]) {
  return JIX_GettmpLong(buffer_part_restore(kind, self_of(argv[0]), 0, MSG_LONGJMP, nullptr));
}

// An object fresh from a SAVE file has no usable device yet, so it is restored before the setter
// tries to re-size anything.
void buffer_kind_setproperty(const BufferKind &kind, int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<BufferSetKw>(argc, argv, argk, set_table().data(), kItMaskSet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  if (!restored(kind, self)) return;
  buffer_part_setproperty(kind, self, &kw, 0, nullptr, MSG_LONGJMP, nullptr);
}

void buffer_kind_getproperty(const BufferKind &kind, int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<BufferGetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  if (!restored(kind, self)) return;
  JIX_VPTR all = nullptr;
  if (kw.sd.it.all) {
    // The tag definition's type member is a pointer, so the plain type code is packed into one.
    auto type = [](int code) { return reinterpret_cast<void *>(static_cast<uintptr_t>(code)); };
    // Three records of {number of dimensions, length}: entries 0 and 1 for RESOLUTION, 2 and 3 for
    // DIMENSIONS, 4 and 5 for SCREEN_DIMENSIONS. The tags below point into this array, so it must
    // be filled before the structure is made from them.
    JIX_MEMINT dims[6] = {0, 0, 0, 0, 0, 0};
    // The order of these rows is tied to kBufferAllTags: its entry 10 is 2 and finds DIMENSIONS,
    // entry 11 is 11 and finds SCREEN_DIMENSIONS, and entry 12 is 12 and finds UNITS. Adding or
    // moving a row means changing that map too.
    JIX_STRUCT_TAG_DEF tags[] = {{const_cast<char *>("COLOR_MODEL"), nullptr, type(JIX_TYP_LONG), 0},
                                 {const_cast<char *>("COMPONENT_VERSION"), nullptr, type(JIX_TYP_INT), 0},
                                 {const_cast<char *>("DIMENSIONS"), &dims[2], type(JIX_TYP_FLOAT), 0},
                                 {const_cast<char *>("FONT_SCALE"), nullptr, type(JIX_TYP_DOUBLE), 0},
                                 {const_cast<char *>("GRAPHICS_TREE"), nullptr, type(JIX_TYP_OBJREF), 0},
                                 {const_cast<char *>("LINE_QUALITY"), nullptr, type(JIX_TYP_LONG), 0},
                                 {const_cast<char *>("NAME"), nullptr, type(JIX_TYP_STRING), 0},
                                 {const_cast<char *>("N_COLORS"), nullptr, type(JIX_TYP_LONG), 0},
                                 {const_cast<char *>("PALETTE"), nullptr, type(JIX_TYP_OBJREF), 0},
                                 {const_cast<char *>("QUALITY"), nullptr, type(JIX_TYP_LONG), 0},
                                 {const_cast<char *>("RESOLUTION"), &dims[0], type(JIX_TYP_DOUBLE), 0},
                                 {const_cast<char *>("SCREEN_DIMENSIONS"), &dims[4], type(JIX_TYP_FLOAT), 0},
                                 {const_cast<char *>("UNITS"), nullptr, type(JIX_TYP_LONG), 0},
                                 {nullptr, nullptr, nullptr, 0}};
    // A writable copy is needed because the dimension worker takes its tag map as a plain int
    // pointer.
    int map[13];
    std::memcpy(map, kBufferAllTags, sizeof map);
    buffer_part_all_struct_dims(self, dims, map, tags);
    all = srcdest_all_struct(tags);
  }
  // The init-capture gives the lambda its own reference to kw, since a structured binding cannot
  // be captured by a plain [&] before C++20. Without ALL the tag map is passed as null and the
  // worker fills just the keyword outputs.
  atom_get_all(all, kw.sd.it.all, [&, &kw = kw] {
    buffer_part_getproperty(kind, self, &kw, all, all ? kBufferAllTags : nullptr, MSG_LONGJMP, nullptr);
  });
}

// The method entry points bind the shared bodies to the buffer kind; the clipboard's counterparts
// in gclipboard.cpp do the same with theirs.
JIX_VPTR buffer_init(int argc, JIX_VPTR argv[], char *argk) {
  return buffer_kind_init(kBufferKind, argc, argv, argk);
}
void buffer_cleanup(int, JIX_VPTR argv[], char *) { buffer_kind_cleanup(kBufferKind, argv); }
JIX_VPTR buffer_restore(int, JIX_VPTR argv[], char *) { return buffer_kind_restore(kBufferKind, argv); }
void buffer_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  buffer_kind_setproperty(kBufferKind, argc, argv, argk);
}
void buffer_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  buffer_kind_getproperty(kBufferKind, argc, argv, argk);
}

// Works in stages: base part, defaults, keywords, then buffer_part_restore with initialising set,
// which makes the frame buffer. Errors of the first stages are held back with MSG_SUPPRESS so that
// cleanup can run before the error is raised, as an unwinding action would not come back here.
int buffer_part_init(const BufferKind &kind, JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, BufferSetKw *kw, int action,
                     JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  // The id outlives the pointer: calls below may destroy the object, so it is found again by id
  // after them.
  const JIX_HVID id = obj->hvid;
  gr_buffer_data(obj, kind)->version = kBufferVersion;
  int failed = 0;
  if (JIX_igSrcDestInit(obj, argc, argv, &kw->sd, kDriver, MSG_SUPPRESS, es)) {
    obj = JIX_HeapVarHashFind(id);
    if (!obj) return 0;
    GrBufferData *b = gr_buffer_data(obj, kind);
    JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
    // The defaults go in before the keywords, because the setter changes just what was given. With
    // UNITS 0 the 640 x 480 are pixels already, so CLIENTDIMENSIONS can take the same numbers.
    b->units = 0;
    sd->resolution[0] = sd->resolution[1] = kDefaultResolution;
    b->dimensions[0] = 640.0f;
    b->dimensions[1] = 480.0f;
    sd->clientdimensions[0] = b->dimensions[0];
    sd->clientdimensions[1] = b->dimensions[1];
    buffer_part_setproperty(kind, obj, kw, 1, &failed, MSG_SUPPRESS, es);
    // The setter leaves this flag at 1 under MSG_SUPPRESS, with the error itself in es.
    if (!failed) {
      obj = JIX_HeapVarHashFind(id);
      if (!obj) return 0;
      b = gr_buffer_data(obj, kind);
      SysvMagic &magic = sysv_magic();
      if (kind.record_magic && magic.embed) {
        magic.window = static_cast<JIX_LONG>(id);
        magic.type = 2;
        magic.xsize = static_cast<JIX_LONG>(b->dimensions[0]);
        magic.ysize = static_cast<JIX_LONG>(b->dimensions[1]);
      }
      return buffer_part_restore(kind, obj, 1, action, errstate);
    }
  } else {
    // The base part has cleaned up the object already.
    JIX_MessageThrowErrstate(action, es);
    return 0;
  }
  // Cleanup's own messages are merely informational here, so they cannot unwind before the error
  // that caused the failure is raised on the next line.
  if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) buffer_part_cleanup(kind, hv, MSG_INFO, nullptr);
  JIX_MessageThrowErrstate(action, es);
  return 0;
}

// The frame buffer goes first, while the base part and its device still exist. Its failure does
// not stop the cleanup, and the base part is skipped if the object has vanished in the meantime.
int buffer_part_cleanup(const BufferKind &, JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  srcdest_destroy_target(obj, MSG_RET, errstate);
  if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) JIX_igSrcDestCleanup(hv, action, errstate);
  return 1;
}

int buffer_part_restore(const BufferKind &kind, JIX_HEAPVAR *obj, int initialising, int action,
                        JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  // During INIT the base part has just made the device, so it is made anew just for a restored
  // object.
  if (!initialising) {
    if (!igSrcDestRestore(obj, kDriver, 0, action, errstate)) return 0;
    obj = JIX_HeapVarHashFind(id);
    if (!obj) return 0;
  }
  // From here on restored() lets the object through without running this function again.
  obj->flags &= ~JIX_HV_STALE;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  GrBufferData *b = gr_buffer_data(obj, kind);
  JIX_DS_TABLE *table = table_of(sd);
  JIX_DS_CONTEXT *ctx = context_of(sd);
  if (!table || !ctx) return 0;
  JIX_LONG max[4], w = 0, h = 0;
  pixel_size(sd, b, max, &w, &h);
  // MSG_RET reports an oversized axis and carries on with the clamped value, so both axes may be
  // reported and the frame buffer is still made.
  clamp_axis(kind, &w, max[2], 0, MSG_RET, nullptr);
  clamp_axis(kind, &h, max[3], 1, MSG_RET, nullptr);
  const JIX_LONG rect[4] = {0, 0, w, h};
  if (!table->CreateTarget(ctx, rect, 0, nullptr, nullptr, action, errstate)) return 0;
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return 0;
  // DIMENSIONS must follow the frame buffer really made: after a clamp it reports the reduced size
  // in its unit, not the one asked for.
  take_size(kind, obj, max);
  sd = gr_srcdest_data(obj);
  table->SetResolution(ctx, sd->resolution[0], sd->resolution[1]);
  // A count outside 0 to 256 becomes 256, so -1 and 300 both do, while 0 is kept. The context gets
  // its copy before the default palette is set up.
  if (sd->ncolors < 0 || sd->ncolors > 256) sd->ncolors = 256;
  ctx->n_colors = sd->ncolors;
  JIX_igSrcDestDefaultPalette(obj);
  return 1;
}

// RESOLUTION is applied first, then UNITS, then DIMENSIONS, because each later step is computed
// from the earlier ones. A bad value is recorded and its property left unchanged, while the other
// keywords still take effect.
void buffer_part_setproperty(const BufferKind &kind, JIX_HEAPVAR *obj, BufferSetKw *kw, int initialising,
                             int *error_flag, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  ItErrors errors{errstate ? errstate : &local};
  // An error already flagged by the caller counts as pending, so it is shown or raised along with
  // those found here.
  if (error_flag && *error_flag) errors.any = true;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  GrBufferData *b = gr_buffer_data(obj, kind);
  if (kw->resolution_n) {
    if (!dest_set_resolution(&obj, kw->resolution, initialising)) errors.record(JIX_M_GR2_ZEROSCENE, "RESOLUTION");
    // Setting the resolution may end the object's life; the helper then clears obj, and the part
    // pointers have to be fetched again in any case.
    if (!obj) return;
    sd = gr_srcdest_data(obj);
    b = gr_buffer_data(obj, kind);
  }
  if (kw->units_given) {
    if (kw->units < 0 || kw->units > 3) {
      errors.record(JIX_M_KEYWORD_BADVAL, "UNITS");
    } else if (kw->units != b->units) {
      // Keeps the physical size when just the unit changes: 2 x 1 inches become 5.08 x 2.54
      // centimetres. If DIMENSIONS is given too, its numbers are already meant in the new unit.
      // During INIT nothing is converted, so default dimensions are read in the new unit.
      if (!initialising && !kw->dimensions_n)
        dest_convert_dimensions(sd, static_cast<int>(b->units), static_cast<int>(kw->units), b->dimensions);
      b->units = kw->units;
    }
  }
  bool dims_ok = false;
  if (kw->dimensions_n) {
    // Both values must be positive; 100 by 0 is refused as a whole and neither axis is stored.
    if (kw->dimensions[0] <= 0 || kw->dimensions[1] <= 0) {
      errors.record(JIX_M_GR2_ZEROSCENE, "DIMENSIONS");
    } else {
      b->dimensions[0] = kw->dimensions[0];
      b->dimensions[1] = kw->dimensions[1];
      dims_ok = true;
    }
  }
  // The clipboard re-sizes for a new unit or resolution too (its size
  // stays in its unit); the clamping is reported for DIMENSIONS only.
  const bool resize = dims_ok || (kind.resize_on_units_or_resolution && (kw->units_given || kw->resolution_n));
  // INIT skips this since buffer_part_restore makes the frame buffer afterwards from the same
  // fields.
  if (!initialising && resize && sd->dist && sd->dev) {
    JIX_LONG max[4], w = 0, h = 0;
    pixel_size(sd, b, max, &w, &h);
    for (int axis = 0; axis < 2; ++axis) {
      JIX_LONG *size = axis ? &h : &w;
      if (*size <= max[2 + axis]) continue;
      // The size grew over the limit through a new unit or resolution, not through DIMENSIONS, so
      // it is cut without a message.
      if (!dims_ok) {
        *size = max[2 + axis];
        continue;
      }
      // There is room for one error. The pending one is shown as information before the new one
      // takes its place, leaving the last to be raised at the end.
      if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
      clamp_axis(kind, size, max[2 + axis], axis, MSG_SUPPRESS, errors.es);
      errors.any = true;
    }
    const JIX_LONG rect[4] = {0, 0, w, h};
    JIX_LONG now[4] = {0, 0, 0, 0};
    table_of(sd)->GetDimensions(context_of(sd), now);
    // The cache is dropped just when the size really changes; setting the current size again keeps
    // the device objects.
    if (now[2] != w || now[3] != h) {
      // The device objects go before the size changes: the renderer's
      // context they were made in is replaced by one for the new size.
      const JIX_HVID id = obj->hvid;
      JIX_igSrcDestCacheClear(obj);
      if (!(obj = JIX_HeapVarHashFind(id))) return;
      sd = gr_srcdest_data(obj);
    }
    JIX_DS_TABLE *table = table_of(sd);
    JIX_DS_CONTEXT *ctx = context_of(sd);
    // A separate error state keeps the pending error intact until it has been shown.
    JIX_ERRSTATE resize{};
    if (!table->SetDimensions(ctx, rect, MSG_SUPPRESS, &resize)) {
      if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
      *errors.es = resize;
      errors.any = true;
    }
    // Runs after a failed re-size as well, so that DIMENSIONS goes back to what the device really
    // has.
    take_size(kind, obj, max);
  }
  // During INIT the base part has already received these keywords through JIX_igSrcDestInit.
  if (!initialising) srcdest_set_base_collecting(obj, &kw->sd, errors);
  if (!errors.any) return;
  // With MSG_SUPPRESS the caller sees the flag at 1 and raises the error itself. Otherwise it is
  // raised here, and the flag is reset first because the throw may not return.
  if (error_flag) *error_flag = 1;
  if (action != MSG_SUPPRESS) {
    if (error_flag) *error_flag = 0;
    JIX_MessageThrowErrstate(action, errors.es);
  }
}

void buffer_part_getproperty(const BufferKind &kind, JIX_HEAPVAR *obj, BufferGetKw *kw, JIX_VPTR all,
                             const int *tags, int action, JIX_ERRSTATE *errstate) {
  GrBufferData *b = gr_buffer_data(obj, kind);
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  if (kw->dimensions) dest_store_floats(kw->dimensions, b->dimensions);
  if (all && tags) std::memcpy(all_field<float>(all, tags[10]), b->dimensions, 2 * sizeof(float));
  // The device is asked for its largest size just when somebody wants it.
  if (kw->screen_dimensions || all) {
    JIX_LONG max[4];
    dest_max_rect(sd, max);
    const float screen[2] = {static_cast<float>(max[2]), static_cast<float>(max[3])};
    if (kw->screen_dimensions) dest_store_floats(kw->screen_dimensions, screen);
    if (all && tags) std::memcpy(all_field<float>(all, tags[11]), screen, sizeof screen);
  }
  if (kw->units) {
    JIX_LONG units = b->units;
    JIX_StoreScalar(kw->units, JIX_TYP_LONG, &units);
  }
  if (all && tags) *all_field<JIX_LONG>(all, tags[12]) = b->units;
  // The base part reads the same tag map, whose first ten entries are its own.
  JIX_igSrcDestGetProperty(obj, &kw->sd, all, tags, action, errstate);
}

// Fills the two records this class adds, each one dimension of length 2; RESOLUTION's record at
// the start is left to the base part.
void buffer_part_all_struct_dims(JIX_HEAPVAR *obj, JIX_MEMINT *dims, int *tags, JIX_STRUCT_TAG_DEF *taglist) {
  dims[2] = dims[4] = 1;
  dims[3] = dims[5] = 2;
  JIX_igSrcDestAllStructDims(obj, dims, tags, taglist);
}

}  // namespace jix

using namespace jix;

extern "C" {

// The C entry points run the shared workers with the buffer kind fixed.
int JIX_igBufferInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, jix::BufferSetKw *kw, int action,
                     JIX_ERRSTATE *errstate) {
  return buffer_part_init(kBufferKind, obj, argc, argv, kw, action, errstate);
}
int JIX_igBufferCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  return buffer_part_cleanup(kBufferKind, obj, action, errstate);
}
int JIX_igBufferRestore(JIX_HEAPVAR *obj, int initialising, int action, JIX_ERRSTATE *errstate) {
  return buffer_part_restore(kBufferKind, obj, initialising, action, errstate);
}
void JIX_igBufferSetProperty(JIX_HEAPVAR *obj, jix::BufferSetKw *kw, int initialising, int *error_flag, int action,
                             JIX_ERRSTATE *errstate) {
  buffer_part_setproperty(kBufferKind, obj, kw, initialising, error_flag, action, errstate);
}
void JIX_igBufferGetProperty(JIX_HEAPVAR *obj, jix::BufferGetKw *kw, JIX_VPTR all, const int *tags, int action,
                             JIX_ERRSTATE *errstate) {
  buffer_part_getproperty(kBufferKind, obj, kw, all, tags, action, errstate);
}
// No kind is needed, as buffer and clipboard have the same ALL layout.
void JIX_igBufferAllStructDims(JIX_HEAPVAR *obj, JIX_MEMINT *dims, int *tags, JIX_STRUCT_TAG_DEF *taglist) {
  buffer_part_all_struct_dims(obj, dims, tags, taglist);
}

}  // extern "C"
