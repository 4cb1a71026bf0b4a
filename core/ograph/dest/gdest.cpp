// JIXgrSrcDest: INIT, CLEANUP, SETPROPERTY and GETPROPERTY with the workers
// that every destination class calls, the destination's own palette, the
// search of a destination by its device, the session-reset destruction of a
// device, and the read-back of the client area (IMAGE_DATA, ZBUFFER_DATA).
#include "ograph/dest/gdest.hpp"

#include <array>
#include <cstring>
#include <vector>

#include "ograph/render/mesa/mesa_select.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/attributes/palette.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "ograph/scene/struct_access.hpp"

namespace jix {
namespace {

// Stored in the version field of a destination by JIX_igSrcDestInit.
constexpr JIX_INT kSrcDestVersion = 851;
constexpr JIX_LONG kOwnPalette = 0x1;  // SRCDESTFLAGS: PALETTE was made by the destination

// The table is built on the first call and kept for the rest of the process, so the pointer handed
// to the keyword parser stays valid.
const std::vector<JIX_KW_ITEM> &set_table() {
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(srcdest_set_entries(), {});
  return t;
}
const std::vector<JIX_KW_ITEM> &get_table() {
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(srcdest_get_entries(), {});
  return t;
}

void put_long(JIX_VPTR out, JIX_LONG v) { JIX_StoreScalar(out, JIX_TYP_LONG, &v); }
void put_double(JIX_VPTR out, double v) { JIX_StoreScalar(out, JIX_TYP_DOUBLE, &v); }
void put_objref(JIX_VPTR out, JIX_HVID id) { JIX_VarCopy(JIX_GettmpObjRef(id), out); }

void store_floats(JIX_VPTR out, const float *v, JIX_MEMINT n) {
  JIX_VPTR t = nullptr;
  auto *data = reinterpret_cast<float *>(JIX_MakeTempVector(JIX_TYP_FLOAT, n, JIX_ARR_FILL_NONE, &t));
  std::memcpy(data, v, static_cast<size_t>(n) * sizeof(float));
  JIX_VarCopy(t, out);
}

// Undoes the factor of 1000 with which the resolution is held: the 1.0 that JIX_igSrcDestInit
// stores reads back as 0.001.
void store_resolution(JIX_VPTR out, const double resolution[2]) {
  JIX_VPTR t = nullptr;
  auto *data = reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, 2, JIX_ARR_FILL_NONE, &t));
  data[0] = resolution[0] / 1000.0;
  data[1] = resolution[1] / 1000.0;
  JIX_VarCopy(t, out);
}

// Both flags are needed, so a tiled context that is not drawing at the moment counts as not
// banding.
bool banding(const JIX_DS_CONTEXT *ctx) {
  return ctx && (ctx->flags & JIX_DS_CTX_F_TILED) && (ctx->flags & JIX_DS_CTX_F_DRAWING);
}

// The client area {0, 0, w, h} in whole pixels.
void client_size(const JIX_GR_SRCDEST_DATA *sd, JIX_LONG *w, JIX_LONG *h) {
  *w = static_cast<JIX_LONG>(sd->clientdimensions[0]);
  *h = static_cast<JIX_LONG>(sd->clientdimensions[1]);
  // The casts above drop fractions, so 639.9 gives 639. Negative sizes become 0 here, which keeps
  // the array dimensions and the byte counts of the copies from going negative.
  if (*w < 0) *w = 0;
  if (*h < 0) *h = 0;
}

// Releases the context acquired for a read-back, keeping an error of the
// read-back itself first.
void read_release(JIX_GR_SRCDEST_DATA *sd, int action, JIX_ERRSTATE *errstate) {
  // The second argument of JIX_igSrcDestAcquire gives the direction: 1 takes the context, 0 gives
  // it back.
  JIX_igSrcDestAcquire(sd, 0, action, errstate);
}

// Reads the client area into a byte array, {w, h} of palette indices for the indexed model and {3,
// w, h} otherwise. An area of 640 x 480 takes 307200 bytes in the first case and 921600 in the
// second.
void read_image(JIX_HEAPVAR *obj, JIX_VPTR out, int action, JIX_ERRSTATE *errstate) {
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  JIX_LONG w = 0, h = 0;
  client_size(sd, &w, &h);
  const bool indexed = sd->colormodel == 1;
  JIX_VPTR t = nullptr;
  JIX_MEMINT dims[2] = {w, h};
  JIX_MEMINT dims3[3] = {3, w, h};
  UCHAR *data = indexed
                    ? reinterpret_cast<UCHAR *>(JIX_MakeTempArray(JIX_TYP_BYTE, 2, dims, JIX_ARR_FILL_NONE, &t))
                    : reinterpret_cast<UCHAR *>(JIX_MakeTempArray(JIX_TYP_BYTE, 3, dims3, JIX_ARR_FILL_NONE, &t));
  try {
    if (!JIX_igSrcDestAcquire(sd, 1, action, errstate)) {
      JIX_VarCopy(t, out);
      return;
    }
    // The acquisition runs code outside this function, so the instance data is fetched again
    // instead of being kept across it.
    sd = gr_srcdest_data(obj);
    JIX_DS_CONTEXT *ctx = srcdest_context(obj, sd);
    const float rect[4] = {0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
    ctx->table->SetViewport(ctx, rect);
    JIX_MESA_IMAGE_DESC d{};
    d.data = data;
    d.width = w;
    d.height = h;
    d.channels = indexed ? 1 : 3;
    // Rows are packed without padding: 640 RGB pixels make a row of 1920 bytes, which matches the
    // layout of the result array.
    d.row_length = d.channels * w;
    d.format = indexed ? 1 : 4;
    d.type = 1;
    JIX_ERRSTATE local{};
    int allocated = 0;
    // The driver may fill the block offered in d.data or return one of its own. Its error is
    // collected in local, so that the context can be given back before the error is reported.
    void *pixels = ctx->table->ReadImage(ctx, &d, &allocated, MSG_SUPPRESS, &local);
    if (!pixels) {
      // The release has to come first, since reporting the error under a jumping action does not
      // come back here.
      read_release(sd, MSG_RET, nullptr);
      JIX_MessageThrowErrstate(action, &local);
      JIX_VarCopy(t, out);
      return;
    }
    if (pixels != data) {
      // The driver gave a block of its own: copy it and give it back.
      std::memcpy(data, pixels, static_cast<size_t>(d.channels * w * h));
      if (allocated) JIX_MemFree(pixels, "ReadImage", MSG_RET);
    }
    read_release(sd, action, errstate);
  } catch (...) {
    // An exception skips the hand-over of the array to out, so the temporary is freed here before
    // the exception travels on.
    JIX_Deltmp(t);
    throw;
  }
  JIX_VarCopy(t, out);
}

// Unlike read_image, this makes its result array only after the driver has delivered the depth
// values, and it leaves out untouched on each failure.
void read_depth(JIX_HEAPVAR *obj, JIX_VPTR out, int action, JIX_ERRSTATE *errstate) {
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  JIX_LONG w = 0, h = 0;
  client_size(sd, &w, &h);
  if (!JIX_igSrcDestAcquire(sd, 1, action, errstate)) return;
  sd = gr_srcdest_data(obj);
  JIX_DS_CONTEXT *ctx = srcdest_context(obj, sd);
  const float rect[4] = {0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
  ctx->table->SetViewport(ctx, rect);
  JIX_ERRSTATE local{};
  int must_free = 0;
  auto *z = static_cast<float *>(ctx->table->ReadDepthBuffer(ctx, rect, &must_free, MSG_SUPPRESS, &local));
  if (!z) {
    read_release(sd, MSG_RET, nullptr);
    JIX_MessageThrowErrstate(action, &local);
    return;
  }
  // With the context given back before the array is made, a failed allocation has only the
  // driver's buffer left to free.
  read_release(sd, MSG_RET, nullptr);
  JIX_VPTR t = nullptr;
  JIX_MEMINT dims[2] = {w, h};
  JIX_ERRSTATE es{};
  // The allocation error is held in es instead of being raised at once, because z may have to be
  // freed first.
  auto *data = reinterpret_cast<float *>(
      JIX_MakeTempArrayErrstate(JIX_TYP_FLOAT, 2, dims, JIX_ARR_FILL_NONE, &t, MSG_SUPPRESS, &es));
  if (!data) {
    if (must_free) JIX_MemFree(z, "Z Buffer", MSG_RET);
    JIX_MessageThrowErrstate(action, &es);
    return;
  }
  std::memcpy(data, z, static_cast<size_t>(w) * static_cast<size_t>(h) * sizeof(float));
  if (must_free) JIX_MemFree(z, "Z Buffer", MSG_RET);
  JIX_VarCopy(t, out);
}

}  // namespace

// Makes the structure for the ALL keyword with its ten tags but without their values.
// JIX_igSrcDestGetProperty fills it in, and the caller then has to copy or delete the temporary.
JIX_VPTR srcdest_base_all(JIX_HEAPVAR *obj) {
  auto type = [](int code) { return reinterpret_cast<void *>(static_cast<uintptr_t>(code)); };
  JIX_MEMINT resolution_dims[2] = {0, 0};
  JIX_STRUCT_TAG_DEF tags[] = {{const_cast<char *>("COLOR_MODEL"), nullptr, type(JIX_TYP_LONG), 0},
                               {const_cast<char *>("COMPONENT_VERSION"), nullptr, type(JIX_TYP_INT), 0},
                               {const_cast<char *>("FONT_SCALE"), nullptr, type(JIX_TYP_DOUBLE), 0},
                               {const_cast<char *>("GRAPHICS_TREE"), nullptr, type(JIX_TYP_OBJREF), 0},
                               {const_cast<char *>("LINE_QUALITY"), nullptr, type(JIX_TYP_LONG), 0},
                               {const_cast<char *>("NAME"), nullptr, type(JIX_TYP_STRING), 0},
                               {const_cast<char *>("N_COLORS"), nullptr, type(JIX_TYP_LONG), 0},
                               {const_cast<char *>("PALETTE"), nullptr, type(JIX_TYP_OBJREF), 0},
                               {const_cast<char *>("QUALITY"), nullptr, type(JIX_TYP_LONG), 0},
                               {const_cast<char *>("RESOLUTION"), resolution_dims, type(JIX_TYP_DOUBLE), 0},
                               {nullptr, nullptr, nullptr, 0}};
  int map[10];
  // The worker takes a tag map it may write to, so it gets a local copy and the shared
  // kSrcDestAllTags stays unchanged.
  std::memcpy(map, kSrcDestAllTags, sizeof map);
  // Has to run before the structure is made: it turns resolution_dims from {0, 0} into {1, 2}, and
  // the RESOLUTION tag points to that array.
  JIX_igSrcDestAllStructDims(obj, resolution_dims, map, tags);
  JIX_MEMINT one = 1;
  JIX_VPTR all = nullptr;
  JIX_STRUCT_DEF *sdef = nullptr;
  make_anonymous_temp(tags, 1, &one, &all, &sdef);
  return all;
}

namespace {

// Acquires, loads the palette, releases; a failed acquisition sets the
// error flag.
void load_palette_now(JIX_HEAPVAR *obj, int *error_flag, int action, JIX_ERRSTATE *errstate) {
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  // A destination without a context has nowhere to load the palette, and that does not count as an
  // error.
  if (!srcdest_context(obj, sd)) return;
  // The failure is only noted in errstate and the flag; the caller decides when to report it.
  if (!JIX_igSrcDestAcquire(sd, 1, MSG_SUPPRESS, errstate)) {
    if (error_flag) *error_flag = 1;
    return;
  }
  JIX_igSrcDestLoadPalette(gr_srcdest_data(obj));
  JIX_igSrcDestAcquire(gr_srcdest_data(obj), 0, action == MSG_SUPPRESS ? MSG_RET : action, errstate);
}

}  // namespace

std::vector<JIX_KW_ITEM> srcdest_set_entries() {
  // Starts with the component's keywords and returns a vector of its own, to which a caller can
  // add further keywords before the table is built.
  std::vector<JIX_KW_ITEM> e = it_component_set_entries();
  const int both = kItMaskInit | kItMaskSet;
#define E(k, t, m, f, field) \
  e.push_back({k, t, m, f, JIX_KW_OFFSET(SrcDestSetKw, field##_given), JIX_KW_OFFSET(SrcDestSetKw, field)})
  // COLOR_MODEL and N_COLORS carry only the INIT mask, so SETPROPERTY does not take them through
  // this table.
  E("COLOR_MODEL", JIX_TYP_LONG, kItMaskInit, 0, color_model);
  E("FONT_SCALE", JIX_TYP_DOUBLE, both, 0, font_scale);
  // The object keywords have no type to convert to. The variable itself arrives, and
  // JIX_igSrcDestSetProperty takes the reference out of it.
  E("GRAPHICS_TREE", 0, both, JIX_KW_VIN, graphics_tree);
  E("LINE_QUALITY", JIX_TYP_LONG, both, 0, line_quality);
  E("N_COLORS", JIX_TYP_LONG, kItMaskInit, 0, n_colors);
  E("PALETTE", 0, both, JIX_KW_VIN, palette);
  E("QUALITY", JIX_TYP_LONG, both, 0, quality);
#undef E
  return e;
}

std::vector<JIX_KW_ITEM> srcdest_get_entries() {
  std::vector<JIX_KW_ITEM> e = it_component_get_entries();
// These fields receive the caller's output variables. JIX_igSrcDestGetProperty writes only those
// that are not null, so costly ones such as IMAGE_DATA are read only on request.
#define O(k, field) \
  e.push_back({k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SrcDestGetKw, field)})
  O("BANDING_RECT", banding_rect);
  O("COLOR_MODEL", color_model);
  O("CURRENT_BAND", current_band);
  O("FONT_SCALE", font_scale);
  O("GET_VER_STR", get_ver_str);
  O("GRAPHICS_TREE", graphics_tree);
  O("IMAGE_DATA", image_data);
  O("IS_BANDING", is_banding);
  O("IS_LIGHTING", is_lighting);
  O("IS_SELECTING", is_selecting);
  O("LINE_QUALITY", line_quality);
  O("N_BANDS", n_bands);
  O("N_COLORS", n_colors);
  O("PALETTE", palette);
  O("QUALITY", quality);
  O("RESOLUTION", resolution);
  O("ZBUFFER_DATA", zbuffer_data);
#undef O
  return e;
}

// ---- Methods ------------------------------------------------------------------------

JIX_VPTR srcdest_init(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<SrcDestSetKw>(argc, argv, argk, set_table().data(), kItMaskInit);
  JIX_igSrcDestInit(self_of(argv[0]), argc, argv, &kw, "NULL", MSG_LONGJMP, nullptr);
  return JIX_GettmpLong(1);
}

void srcdest_cleanup(int, JIX_VPTR argv[], char *) { JIX_igSrcDestCleanup(self_of(argv[0]), MSG_LONGJMP, nullptr); }

void srcdest_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<SrcDestSetKw>(argc, argv, argk, set_table().data(), kItMaskSet);
  JIX_igSrcDestSetProperty(self_of(argv[0]), &kw, 0, nullptr, MSG_LONGJMP, nullptr);
}

void srcdest_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<SrcDestGetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  // The ALL structure is made first, filled by the worker and copied to the caller's variable
  // last, so an exception in between leaves that variable unchanged.
  JIX_VPTR all = kw.it.all ? srcdest_base_all(self) : nullptr;
  try {
    JIX_igSrcDestGetProperty(self, &kw, all, all ? kSrcDestAllTags : nullptr, MSG_LONGJMP, nullptr);
  } catch (...) {
    if (all) JIX_Deltmp(all);
    throw;
  }
  if (all) JIX_VarCopy(all, kw.it.all);
}

// Destroys the drawing target but keeps the context, whereas JIX_igSrcDestDestroyDevice gives up
// both.
void srcdest_destroy_target(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  // The device values of a stale variable do not belong to a live device, so there is nothing to
  // destroy.
  if (obj->flags & JIX_HV_STALE) return;
  const JIX_HVID id = obj->hvid;
  JIX_igSrcDestCacheClear(obj);
  // Clearing the caches can release the destination, so it is looked up by id before its data is
  // used again.
  if (!(obj = JIX_HeapVarHashFind(id))) return;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  JIX_DS_TABLE *table = pointer_of<JIX_DS_TABLE>(sd->dist);
  JIX_DS_CONTEXT *ctx = pointer_of<JIX_DS_CONTEXT>(sd->dev);
  if (table && ctx) table->DestroyTarget(ctx, action, errstate);
}

// Runs the base's SETPROPERTY quietly and merges its error into the caller's collection, so that
// the calling class can go on with its own keywords and report at the end.
void srcdest_set_base_collecting(JIX_HEAPVAR *obj, SrcDestSetKw *kw, ItErrors &errors) {
  JIX_ERRSTATE base{};
  int base_failed = 0;
  JIX_igSrcDestSetProperty(obj, kw, 0, &base_failed, MSG_SUPPRESS, &base);
  if (!base_failed) return;
  // Only one error state is kept. The earlier error is printed as information, and the newer one
  // takes its place.
  if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
  *errors.es = base;
  errors.any = true;
}

}  // namespace jix

using namespace jix;

extern "C" {

// Builds a destination in four steps: the component part, the defaults, the keywords, and last the
// driver. A failure in the component or the keywords runs the cleanup before the error is
// reported; the result of the driver step is returned as it is.
int JIX_igSrcDestInit(JIX_HEAPVAR *obj, int, JIX_VPTR *, SrcDestSetKw *kw, const char *driver, int action,
                      JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  const JIX_HVID id = obj->hvid;
  // An absent REGISTER_PROPERTIES is turned into an explicit 0, so the component receives the
  // keyword as given in either case.
  if (!kw->it.register_given || kw->it.register_properties == 0) {
    kw->it.register_given = 1;
    kw->it.register_properties = 0;
  }
  // The user value field is cleared before the component takes UVALUE, so
  // that a UVALUE given at creation is kept (and freed once, by CLEANUP).
  it_component_part(obj)->uvalue = 0;
  if (!JIX_itComponentInit(obj, &kw->it, MSG_SUPPRESS, es)) {
    // The object is found by id because the failed step may have released it. The cleanup reports
    // as information only, which leaves the error in es to be raised afterwards.
    if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) JIX_igSrcDestCleanup(hv, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  }
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  // The defaults must stand before the keywords are applied, because JIX_igSrcDestSetProperty
  // reads old values: it drops a reference to the old graphics_tree and compares and releases the
  // old palette.
  sd->version = kSrcDestVersion;
  sd->colormodel = 0;
  sd->srcdestflags = 0;
  sd->ncolors = 256;
  sd->palette = 0;
  sd->quality = 2;
  sd->line_quality = 1;
  sd->graphics_tree = 0;
  sd->font_scale = 1.0;
  sd->resolution[0] = sd->resolution[1] = 1.0;
  sd->clientdimensions[0] = sd->clientdimensions[1] = 0.0f;
  sd->dist = sd->dev = sd->caches = 0;
  if (kw->it.register_properties) JIX_igSrcDestRegisterProperties(obj);
  int failed = 0;
  // With init set to 1 the worker leaves out the component's keywords, which JIX_itComponentInit
  // has already taken, and loads no palette, as no device exists yet.
  JIX_igSrcDestSetProperty(obj, kw, 1, &failed, MSG_SUPPRESS, es);
  if (failed) {
    if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) JIX_igSrcDestCleanup(hv, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  }
  return igSrcDestRestore(obj, driver, 0, action, errstate);
}

// Takes the destination apart in a fixed order: caches, device context, list entry, user value,
// palette, graphics tree and finally the component part. Several steps run code that may release
// the object, so it is looked up again between them, and 0 is returned if it has gone.
int JIX_igSrcDestCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  if (obj->flags & JIX_HV_STALE) {
    // Zeroing these first keeps the steps below from following device values that no longer point
    // to anything.
    sd->dist = sd->dev = sd->caches = 0;
  }
  JIX_igSrcDestCacheClear(obj);
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return 0;
  sd = gr_srcdest_data(obj);
  if (JIX_DS_TABLE *table = pointer_of<JIX_DS_TABLE>(sd->dist)) {
    // The context goes after the caches, whose device objects were made for it.
    if (JIX_DS_CONTEXT *ctx = pointer_of<JIX_DS_CONTEXT>(sd->dev)) table->DestroyContext(ctx, MSG_LONGJMP, nullptr);
    sd = gr_srcdest_data(obj);
    sd->dist = sd->dev = sd->caches = 0;
  }
  // From here on JIX_igSrcDestFindByDevice no longer meets this destination.
  srcdest_list_unlink(id);
  JIX_IT_COMPONENT_DATA *c = it_component_part(obj);
  if (c->uvalue && JIX_HeapVarHashFind(c->uvalue)) {
    const JIX_HVID uv = c->uvalue;
    // The field is cleared before the variable is deleted, so the destination does not hold the id
    // of a deleted variable meanwhile.
    c->uvalue = 0;
    JIX_HeapVarDelete(uv, nullptr, 0);
  } else {
    c->uvalue = 0;
  }
  sd = gr_srcdest_data(obj);
  if (sd->palette) JIX_igSrcDestReleasePalette(sd);
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return 0;
  sd = gr_srcdest_data(obj);
  // The tree is handled in two stages: the destination drops its own reference, and a tree that
  // still exists after that is destroyed outright, even when other references to it remain.
  if (JIX_HVID tree = sd->graphics_tree) {
    sd->graphics_tree = 0;
    if (JIX_HeapVarHashFind(tree)) {
      JIX_HeapDecrRefCount(&tree, 1);
      if (JIX_HeapVarHashFind(tree)) {
        JIX_VPTR ref = JIX_GettmpObjRef(tree);
        JIX_ObjDestroy(1, &ref, nullptr);
        JIX_Deltmp(ref);
      }
    }
  }
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return 0;
  return JIX_itComponentCleanup(obj, action, errstate) ? 1 : 0;
}

// Applies each valid keyword and reports a bad one only at the end. QUALITY=5 with FONT_SCALE=2
// therefore sets the font scale, keeps the old quality and ends with an error.
void JIX_igSrcDestSetProperty(JIX_HEAPVAR *obj, SrcDestSetKw *kw, int init, int *error_flag, int action,
                              JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  ItErrors errors{errstate ? errstate : &local};
  const JIX_HVID id = obj->hvid;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  if (kw->color_model_given) {
    // The unsigned comparison refuses negative values too, since -1 turns into a very large
    // number.
    if (static_cast<JIX_ULONG>(kw->color_model) > 1)
      errors.record(JIX_M_KEYWORD_BADVAL, "COLOR_MODEL");
    else
      sd->colormodel = kw->color_model;
  }
  // Tested after COLOR_MODEL has been stored, so INIT can take both at once. With the RGB model
  // the value is ignored and ncolors stays as it was.
  if (kw->n_colors_given && sd->colormodel == 1) sd->ncolors = kw->n_colors;
  if (kw->graphics_tree_given) {
    JIX_HVID fresh = JIX_HeapVarScalar(JIX_TYP_OBJREF, kw->graphics_tree);
    JIX_HVID old = sd->graphics_tree;
    // The new tree is counted before the old one is released. When the same tree is set again its
    // count goes from 1 to 2 and back to 1, and never touches 0.
    JIX_HeapIncrRefCount(&fresh, 1);
    JIX_HeapDecrRefCount(&old, 1);
    // Dropping the last reference to the old tree can run its cleanup, so this destination is
    // looked up again before the new tree is stored.
    obj = JIX_HeapVarHashFind(id);
    if (!obj) return;
    sd = gr_srcdest_data(obj);
    sd->graphics_tree = fresh;
  }
  if (kw->palette_given) {
    const JIX_HVID fresh = JIX_HeapVarScalar(JIX_TYP_OBJREF, kw->palette);
    // Setting the palette already in use changes nothing and does not load it again.
    if (fresh != sd->palette) {
      JIX_HEAPVAR *hv = fresh ? JIX_HeapVarHashFind(fresh) : nullptr;
      // There are three cases: a live JIXgrPalette replaces the old palette, a live object of
      // another class is refused with the old palette kept, and a null or dead reference removes
      // the palette.
      if (hv && gr_has_class(hv, kPredef_JIXGRPALETTE)) {
        JIX_igSrcDestReleasePalette(sd);
        sd = gr_srcdest_data(JIX_HeapVarHashFind(id));
        // A palette handed in by the caller is not the destination's own, so
        // JIX_igSrcDestReleasePalette will later let go of it without destroying it.
        sd->srcdestflags &= ~kOwnPalette;
        sd->palette = fresh;
        // Only the indexed model loads the palette into the device, and during INIT there is no
        // device to load it into.
        if (!init && sd->colormodel == 1) {
          int failed = 0;
          load_palette_now(JIX_HeapVarHashFind(id), &failed, action, errors.es);
          if (failed) errors.any = true;
        }
      } else if (hv) {
        errors.record(JIX_M_NOTCLASS, "PALETTE", "JIXgrPalette");
      } else {
        JIX_igSrcDestReleasePalette(sd);
        sd = gr_srcdest_data(JIX_HeapVarHashFind(id));
        sd->srcdestflags &= ~kOwnPalette;
        sd->palette = 0;
        if (!init && sd->colormodel == 1) {
          // An indexed destination does not stay without a palette here: a default one of ncolors
          // entries is made and loaded in its place.
          JIX_igSrcDestDefaultPalette(JIX_HeapVarHashFind(id));
          int failed = 0;
          load_palette_now(JIX_HeapVarHashFind(id), &failed, action, errors.es);
          if (failed) errors.any = true;
        }
      }
      obj = JIX_HeapVarHashFind(id);
      if (!obj) return;
      sd = gr_srcdest_data(obj);
    }
  }
  if (kw->quality_given) {
    if (static_cast<JIX_ULONG>(kw->quality) > 2)
      errors.record(JIX_M_KEYWORD_BADVAL, "QUALITY");
    else
      sd->quality = kw->quality;
  }
  if (kw->line_quality_given) {
    if (static_cast<JIX_ULONG>(kw->line_quality) > 1)
      errors.record(JIX_M_KEYWORD_BADVAL, "LINE_QUALITY");
    else
      sd->line_quality = kw->line_quality;
  }
  if (kw->font_scale_given) sd->font_scale = kw->font_scale;
  // During INIT the component has already handled its own keywords, so they are passed on only for
  // a later SETPROPERTY.
  if (!init) {
    JIX_ERRSTATE comp{};
    int comp_failed = 0;
    JIX_itComponentSetProperty(obj, &kw->it, &comp_failed, MSG_SUPPRESS, &comp);
    if (comp_failed) {
      if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
      *errors.es = comp;
      errors.any = true;
    }
  }
  if (!errors.any) return;
  if (error_flag) *error_flag = 1;
  // Under MSG_SUPPRESS the error stays in errstate and the caller learns of it through error_flag.
  if (action != MSG_SUPPRESS) JIX_MessageThrowErrstate(action, errors.es);
}

void JIX_igSrcDestGetProperty(JIX_HEAPVAR *obj, SrcDestGetKw *kw, JIX_VPTR all, const int *tags, int action,
                              JIX_ERRSTATE *errstate) {
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  JIX_DS_CONTEXT *ctx = srcdest_context(obj, sd);
  JIX_DS_TABLE *table = srcdest_table(obj, sd);
  if (kw->color_model) put_long(kw->color_model, sd->colormodel);
  if (kw->n_colors) put_long(kw->n_colors, sd->ncolors);
  if (kw->quality) put_long(kw->quality, sd->quality);
  if (kw->line_quality) put_long(kw->line_quality, sd->line_quality);
  if (kw->graphics_tree) put_objref(kw->graphics_tree, sd->graphics_tree);
  if (kw->palette) put_objref(kw->palette, sd->palette);
  if (kw->font_scale) put_double(kw->font_scale, sd->font_scale);
  if (kw->resolution) store_resolution(kw->resolution, sd->resolution);
  // Without a driver, or with one that returns no text, the result is an empty string instead of
  // an undefined variable.
  if (kw->get_ver_str) {
    const char *text = table ? table->GetDeviceID() : nullptr;
    JIX_VarCopy(JIX_StrToSTRING(text ? text : ""), kw->get_ver_str);
  }
  const bool banded = banding(ctx);
  if (kw->banding_rect) {
    const float zero[4] = {0, 0, 0, 0};
    store_floats(kw->banding_rect, banded ? ctx->tile_rect : zero, 4);
  }
  if (kw->current_band) put_long(kw->current_band, banded ? ctx->tile_index : 0);
  if (kw->is_banding) put_long(kw->is_banding, banded ? 1 : 0);
  // Counts the tiles of the whole grid, so 2 across and 3 down give 6; outside banding it is 0.
  if (kw->n_bands) put_long(kw->n_bands, banded ? ctx->tiles_across * ctx->tiles_down : 0);
  if (kw->is_lighting) put_long(kw->is_lighting, ctx && (ctx->flags & JIX_DS_CTX_F_LIGHT_PASS) ? 1 : 0);
  if (kw->is_selecting) put_long(kw->is_selecting, ctx && (ctx->flags & JIX_DS_CTX_F_SELECT) ? 1 : 0);
  // The read-backs acquire the context and may run code that releases the destination, so the id
  // is kept to find it again after each of them.
  const JIX_HVID id = obj->hvid;
  if (kw->image_data) read_image(obj, kw->image_data, action, errstate);
  if (kw->zbuffer_data) read_depth(JIX_HeapVarHashFind(id), kw->zbuffer_data, action, errstate);
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return;
  sd = gr_srcdest_data(obj);
  // Entries 2 to 9 of the tag map belong to this class. The same map then goes on to the component
  // for the remaining tags.
  if (all && tags) {
    *all_field<JIX_LONG>(all, tags[2]) = sd->colormodel;
    *all_field<double>(all, tags[3]) = sd->font_scale;
    JIX_HVID *tree = all_field<JIX_HVID>(all, tags[4]);
    *tree = sd->graphics_tree;
    // The structure now holds a reference of its own, and raising the count balances the drop when
    // the structure is released. The palette below is treated alike.
    JIX_HeapIncrRefCount(tree, 1);
    *all_field<JIX_LONG>(all, tags[5]) = sd->line_quality;
    *all_field<JIX_LONG>(all, tags[6]) = sd->ncolors;
    JIX_HVID *palette = all_field<JIX_HVID>(all, tags[7]);
    *palette = sd->palette;
    JIX_HeapIncrRefCount(palette, 1);
    *all_field<JIX_LONG>(all, tags[8]) = sd->quality;
    double *res = all_field<double>(all, tags[9]);
    res[0] = sd->resolution[0] / 1000.0;
    res[1] = sd->resolution[1] / 1000.0;
  }
  JIX_itComponentGetProperty(obj, &kw->it, all, tags, action, errstate);
}

// Gives RESOLUTION the dimension block {1, 2}, one dimension of two elements, then leaves the tag
// map to the component.
void JIX_igSrcDestAllStructDims(JIX_HEAPVAR *obj, JIX_MEMINT *dims, int *tags, JIX_STRUCT_TAG_DEF *taglist) {
  dims[0] = 1;
  dims[1] = 2;
  JIX_itComponentNoop(obj, "", tags, taglist);
}

// The texts of an enumerated list stand in the order of the values, so COLOR_MODEL 1 shows as
// Indexed and QUALITY 2 as High. Their order must follow the ranges checked in
// JIX_igSrcDestSetProperty.
void JIX_igSrcDestRegisterProperties(JIX_HEAPVAR *obj) {
  JIX_itCreatePropertyDescriptor(obj, "COLOR_MODEL", "Color model", JIX_IT_PROP_ENUMLIST, 0, 1, 0, "Color model",
                                 "RGB,Indexed", 0, 0, 0);
  JIX_itCreatePropertyDescriptor(obj, "FONT_SCALE", "Font scale", JIX_IT_PROP_FLOAT, 1, 0, 0, "Font scale", "", 0, 0,
                                 0);
  JIX_itCreatePropertyDescriptor(obj, "LINE_QUALITY", "Line quality", JIX_IT_PROP_ENUMLIST, 0, 1, 0, "Line quality",
                                 "Low,High", 0, 0, 0);
  JIX_itCreatePropertyDescriptor(obj, "N_COLORS", "Number of colors", JIX_IT_PROP_INTEGER, 0, 1, 0,
                                 "Number of colors", "", 0, 0, 0);
  JIX_itCreatePropertyDescriptor(obj, "PALETTE", "Color palette", JIX_IT_PROP_USERDEF, 1, 0, 0,
                                 "Indexed color palette", "", 0, 0, 0);
  JIX_itCreatePropertyDescriptor(obj, "QUALITY", "Draw quality", JIX_IT_PROP_ENUMLIST, 0, 1, 0, "Quality",
                                 "Low,Medium,High", 0, 0, 0);
  JIX_itCreatePropertyDescriptor(obj, "RESOLUTION", "Resolution", JIX_IT_PROP_USERDEF, 1, 0, 0, "Resolution", "", 0,
                                 0, 0);
}

// Frees the device of a destination while leaving the object itself in place, and tolerates a null
// pointer or a variable that is no destination.
void JIX_igSrcDestDestroyDevice(JIX_HEAPVAR *obj) {
  if (!obj || obj->var.type != JIX_TYP_STRUCT || !obj->var.value.s.sdef) return;
  // The instance data is looked for only in a structure with this tag; other structures are left
  // alone.
  if (JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXITCOMPONENT_TOP", 0, nullptr) < 0) return;
  const JIX_HVID id = obj->hvid;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  if (!sd) return;
  if (obj->flags & JIX_HV_STALE) sd->dist = sd->dev = sd->caches = 0;
  JIX_igSrcDestCacheClear(obj);
  obj = JIX_HeapVarHashFind(id);
  if (!obj) {
    // The id is taken off the list even when the object has gone, so no dead entry stays behind.
    srcdest_list_unlink(id);
    return;
  }
  sd = gr_srcdest_data(obj);
  sd->caches = 0;
  JIX_DS_TABLE *table = pointer_of<JIX_DS_TABLE>(sd->dist);
  JIX_DS_CONTEXT *ctx = pointer_of<JIX_DS_CONTEXT>(sd->dev);
  if (table && ctx) {
    // The target is destroyed through the context, so it has to go before the context does.
    table->DestroyTarget(ctx, 0, nullptr);
    table->DestroyContext(ctx, 0, nullptr);
  }
  if ((obj = JIX_HeapVarHashFind(id))) {
    sd = gr_srcdest_data(obj);
    // With both fields zero, a later CLEANUP finds no driver and does not destroy the context a
    // second time.
    sd->dev = sd->dist = 0;
  }
  srcdest_list_unlink(id);
}

// Walks the list of destinations and returns the first one that uses the context, or null when
// none does. Ids whose object no longer exists are skipped.
JIX_HEAPVAR *JIX_igSrcDestFindByDevice(JIX_DS_CONTEXT *ctx) {
  if (!ctx) return nullptr;
  for (JIX_HVID id : srcdest_list_ids()) {
    JIX_HEAPVAR *dest = JIX_HeapVarHashFind(id);
    if (!dest) continue;
    if (srcdest_context(dest, gr_srcdest_data(dest)) == ctx) return dest;
  }
  return nullptr;
}

// Does nothing for the RGB model or while a live palette is set, so it can be called repeatedly. A
// palette id whose object has died counts as no palette and is replaced.
void JIX_igSrcDestDefaultPalette(JIX_HEAPVAR *obj) {
  const JIX_HVID id = obj->hvid;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  if (sd->colormodel != 1) return;
  if (sd->palette && JIX_HeapVarHashFind(sd->palette)) return;
  JIX_HEAPVAR *palette = JIX_igPaletteNew(sd->ncolors);
  if (!palette) return;
  const JIX_HVID pid = palette->hvid;
  // Making a palette creates another heap object, so the destination is looked up again before it
  // is written to.
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return;
  sd = gr_srcdest_data(obj);
  // Marks the palette as the destination's own, which is what makes JIX_igSrcDestReleasePalette
  // destroy it later.
  sd->srcdestflags |= kOwnPalette;
  sd->palette = pid;
}

// Empties the palette field and destroys the object only if the destination made it. The ownership
// flag stays set, so code that stores a caller's palette afterwards must clear it, as
// JIX_igSrcDestSetProperty does.
void JIX_igSrcDestReleasePalette(JIX_GR_SRCDEST_DATA *sd) {
  const JIX_HVID palette = sd->palette;
  const bool own = (sd->srcdestflags & kOwnPalette) != 0;
  // The id and the flag are read and the field is cleared before the destruction, which may run
  // other code; sd is not used after it.
  sd->palette = 0;
  if (own && palette && JIX_HeapVarHashFind(palette)) {
    JIX_VPTR ref = JIX_GettmpObjRef(palette);
    JIX_ObjDestroy(1, &ref, nullptr);
    JIX_Deltmp(ref);
  }
}

}  // extern "C"
