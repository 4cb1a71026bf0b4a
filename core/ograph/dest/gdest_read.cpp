// Read-back and device queries of a destination (gdest_read.hpp).
#include "ograph/dest/gdest_read.hpp"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/prefs.hpp"
#include "host/tpool.hpp"
#include "dgdevices/fonts/tt_lookup.hpp"
#include "ograph/atoms/axis/axis_data.hpp"
#include "ograph/atoms/axis/gaxis_object.hpp"
#include "ograph/atoms/image/gimage.hpp"
#include "ograph/atoms/text/gtext.hpp"
#include "ograph/dest/buffer/gbuffer.hpp"
#include "ograph/dest/gdest.hpp"
#include "ograph/dest/window/gr_win_og.hpp"
#include "ograph/render/ds/ds_texture.hpp"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/container.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/struct_access.hpp"
#include "ograph/scene/view.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/messages/unwind.hpp"

namespace jix {
namespace {

// Upper limit on the font names that one GETFONTNAMES call gathers from both sources together.
constexpr int kMaxFontNames = 2048;
// Longest family name, in characters, that font_pattern takes over; what follows is cut off.
constexpr std::size_t kMaxFamily = 1024;

// Gives null both for the null id 0 and for a variable that is gone, so one test covers both. Code
// here keeps ids and looks the pointer up again after calls that can run other code.
JIX_HEAPVAR *live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

// The destination of a method with its device: a restored object rebuilds
// it first, -931 when that fails.
JIX_HEAPVAR *restored_destination(JIX_VPTR self) {
  JIX_HEAPVAR *dest = self_of(self);
  // The id is taken before the restore, because the restore may replace or remove the variable and
  // leave dest pointing at nothing. The pointer that is returned comes from a fresh lookup.
  const JIX_HVID id = dest->hvid;
  if (!gr_restore_pending(dest)) JIX_Message(JIX_M_GR2_BADRESTORE, MSG_LONGJMP);
  dest = live(id);
  if (!dest) JIX_Message(JIX_M_GR2_BADRESTORE, MSG_LONGJMP);
  return dest;
}

// Gives the client size in whole pixels. A negative size becomes 0, so the callers can use both
// values as array dimensions and in byte counts.
void client_size(const JIX_GR_SRCDEST_DATA *sd, JIX_LONG *w, JIX_LONG *h) {
  *w = std::max<JIX_LONG>(0, static_cast<JIX_LONG>(sd->clientdimensions[0]));
  *h = std::max<JIX_LONG>(0, static_cast<JIX_LONG>(sd->clientdimensions[1]));
}

// Holds the destination's context while it lives; released with the
// action given to release, or quietly when an error unwinds.
class Acquisition {
 public:
  // A destination that is gone, or an acquire that answers anything but 1, leaves held_ false.
  // With an action that returns, such as MSG_RET, the caller therefore has to test held() before
  // it touches the context.
  Acquisition(JIX_HVID dest, int action, JIX_ERRSTATE *errstate) : dest_(dest) {
    JIX_HEAPVAR *d = live(dest);
    held_ = d && JIX_igSrcDestAcquire(gr_srcdest_data(d), 1, action, errstate) == 1;
  }
  // The destructor may raise, hence noexcept(false). While another exception is unwinding, a
  // second one leaving it would end the program, so that branch suppresses the message and
  // swallows whatever is thrown.
  ~Acquisition() noexcept(false) {
    if (!held_) return;
    if (std::uncaught_exceptions() > 0) {
      try {
        release(MSG_SUPPRESS, nullptr);
      } catch (...) {
      }
      return;
    }
    release(MSG_RET, nullptr);
  }
  // A copy would release the same context a second time.
  Acquisition(const Acquisition &) = delete;
  Acquisition &operator=(const Acquisition &) = delete;
  bool held() const { return held_; }
  // Gives 1 when there is nothing to release and 0 when the destination has gone in the meantime;
  // otherwise the answer of the driver side is passed on.
  int release(int action, JIX_ERRSTATE *errstate) {
    if (!held_) return 1;
    // Cleared before the call, so that a release that raises is not tried again by the destructor.
    held_ = false;
    JIX_HEAPVAR *d = live(dest_);
    return d ? JIX_igSrcDestAcquire(gr_srcdest_data(d), 0, action, errstate) : 0;
  }

 private:
  // An id and not a pointer: the destination may be destroyed while the context is held, and
  // release then finds nothing to do.
  JIX_HVID dest_;
  bool held_ = false;
};

// The picture of the destination's context as a request of ReadImage asks
// it: the caller's pixels (or the driver's), null on failure.
// ---- GETDEVICEINFO ------------------------------------------------------------

struct DeviceInfoKw {
  // Has to stay the first field, as the keyword processing expects its own data at the start of
  // the structure.
  JIX_KW_RESULT_FIRST_FIELD;
  // Output variables of the caller. A field left null means that the keyword was not given, and
  // the query loop relies on that.
  JIX_VPTR all, framebuffer, max_fragment_uniform, max_clip_planes, max_texture, max_texture_units, max_tile,
      max_vertex_attributes, max_vertex_texture_units, max_vertex_uniform, max_viewport, name, num_cpus, glsl,
      vendor, version, vsync;
};

// One output keyword: the variable itself is handed over, of whatever type, and its field is
// zeroed when the keyword is absent.
#define O(k, field) \
  { k, 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DeviceInfoKw, field) }
// The rows run in alphabetical order and end with a null name. A new keyword needs a field in
// DeviceInfoKw as well and, when the driver is to answer it, a row in kQueries.
const JIX_KW_ITEM kDeviceInfoTable[] = {O("ALL", all),
                                        O("FRAMEBUFFER_OBJECT_EXTENSION", framebuffer),
                                        O("MAX_FRAGMENT_UNIFORM_COMPONENTS", max_fragment_uniform),
                                        O("MAX_NUM_CLIP_PLANES", max_clip_planes),
                                        O("MAX_TEXTURE_DIMENSIONS", max_texture),
                                        O("MAX_TEXTURE_IMAGE_UNITS", max_texture_units),
                                        O("MAX_TILE_DIMENSIONS", max_tile),
                                        O("MAX_VERTEX_ATTRIBUTES", max_vertex_attributes),
                                        O("MAX_VERTEX_TEXTURE_IMAGE_UNITS", max_vertex_texture_units),
                                        O("MAX_VERTEX_UNIFORM_COMPONENTS", max_vertex_uniform),
                                        O("MAX_VIEWPORT_DIMENSIONS", max_viewport),
                                        O("NAME", name),
                                        O("NUM_CPUS", num_cpus),
                                        O("SHADING_LANGUAGE_VERSION", glsl),
                                        O("VENDOR", vendor),
                                        O("VERSION", version),
                                        O("VSYNC_CONTROL", vsync),
                                        {nullptr, 0, 0, 0, nullptr, nullptr}};
#undef O

// One query: its keyword's variable, the key, and the answer's kind.
enum class Answer { kString, kOne, kTwo };
struct Query {
  // A pointer to member, so that one loop can reach the output variable of each row without a
  // branch per keyword.
  JIX_VPTR DeviceInfoKw::*keyword;
  int key;
  Answer kind;
  const char *all_tag;  // its field of ALL, or null
};
// NAME has to stay the first row: srcdest_getdeviceinfo tests row 0 by its index when it fills in
// the processor count. The other rows are asked in this order until one fails. A row with a null
// tag, as VSYNC_CONTROL has, is not part of ALL and is asked just when its keyword is given.
const Query kQueries[] = {
    {&DeviceInfoKw::name, 0, Answer::kString, "NAME"},
    {&DeviceInfoKw::max_clip_planes, 5, Answer::kOne, "MAX_NUM_CLIP_PLANES"},
    {&DeviceInfoKw::vendor, 2, Answer::kString, "VENDOR"},
    {&DeviceInfoKw::version, 1, Answer::kString, "VERSION"},
    {&DeviceInfoKw::max_viewport, 4, Answer::kTwo, "MAX_VIEWPORT_DIMENSIONS"},
    {&DeviceInfoKw::max_texture, 3, Answer::kTwo, "MAX_TEXTURE_DIMENSIONS"},
    {&DeviceInfoKw::max_tile, 7, Answer::kTwo, "MAX_TILE_DIMENSIONS"},
    {&DeviceInfoKw::max_fragment_uniform, 8, Answer::kOne, "MAX_FRAGMENT_UNIFORM_COMPONENTS"},
    {&DeviceInfoKw::max_texture_units, 9, Answer::kOne, "MAX_TEXTURE_IMAGE_UNITS"},
    {&DeviceInfoKw::max_vertex_texture_units, 13, Answer::kOne, "MAX_VERTEX_TEXTURE_IMAGE_UNITS"},
    {&DeviceInfoKw::max_vertex_uniform, 10, Answer::kOne, "MAX_VERTEX_UNIFORM_COMPONENTS"},
    {&DeviceInfoKw::glsl, 11, Answer::kString, "SHADING_LANGUAGE_VERSION"},
    {&DeviceInfoKw::max_vertex_attributes, 12, Answer::kOne, "MAX_VERTEX_ATTRIBUTES"},
    {&DeviceInfoKw::framebuffer, 14, Answer::kOne, "FRAMEBUFFER_OBJECT_EXTENSION"},
    {&DeviceInfoKw::vsync, 15, Answer::kOne, nullptr},
};

// The answer to one row of kQueries, at the same index. Answers are kept here first, so that the
// caller's variables are written after the context has been released.
struct Answered {
  bool asked = false;
  char text[256] = {};
  JIX_LONG values[2] = {0, 0};
};

// The ALL structure of GETDEVICEINFO, its tags in their order.
JIX_VPTR device_info_all() {
  // A tag definition has a pointer field for its type; a plain type is given by its code in that
  // field.
  auto type = [](int code) { return reinterpret_cast<void *>(static_cast<uintptr_t>(code)); };
  // Dimensions of a two-element vector tag: one dimension, of length 2.
  static JIX_MEMINT two[2] = {1, 2};
  // These names have to match the tags in kQueries, and the types their answer kinds: a string tag
  // for kString, a single JIX_LONG for kOne, two for kTwo. The answers are copied in by name
  // without a further check of type or length.
  JIX_STRUCT_TAG_DEF tags[] = {
      {const_cast<char *>("FRAMEBUFFER_OBJECT_EXTENSION"), nullptr, type(JIX_TYP_LONG), 0},
      {const_cast<char *>("MAX_FRAGMENT_UNIFORM_COMPONENTS"), nullptr, type(JIX_TYP_LONG), 0},
      {const_cast<char *>("MAX_NUM_CLIP_PLANES"), nullptr, type(JIX_TYP_LONG), 0},
      {const_cast<char *>("MAX_TEXTURE_DIMENSIONS"), two, type(JIX_TYP_LONG), 0},
      {const_cast<char *>("MAX_TEXTURE_IMAGE_UNITS"), nullptr, type(JIX_TYP_LONG), 0},
      {const_cast<char *>("MAX_TILE_DIMENSIONS"), two, type(JIX_TYP_LONG), 0},
      {const_cast<char *>("MAX_VERTEX_ATTRIBUTES"), nullptr, type(JIX_TYP_LONG), 0},
      {const_cast<char *>("MAX_VERTEX_TEXTURE_IMAGE_UNITS"), nullptr, type(JIX_TYP_LONG), 0},
      {const_cast<char *>("MAX_VERTEX_UNIFORM_COMPONENTS"), nullptr, type(JIX_TYP_LONG), 0},
      {const_cast<char *>("MAX_VIEWPORT_DIMENSIONS"), two, type(JIX_TYP_LONG), 0},
      {const_cast<char *>("NAME"), nullptr, type(JIX_TYP_STRING), 0},
      {const_cast<char *>("NUM_CPUS"), nullptr, type(JIX_TYP_LONG), 0},
      {const_cast<char *>("SHADING_LANGUAGE_VERSION"), nullptr, type(JIX_TYP_STRING), 0},
      {const_cast<char *>("VENDOR"), nullptr, type(JIX_TYP_STRING), 0},
      {const_cast<char *>("VERSION"), nullptr, type(JIX_TYP_STRING), 0},
      {nullptr, nullptr, nullptr, 0}};
  // Serves as the dimension of the structure array: a single element.
  JIX_MEMINT one = 1;
  JIX_VPTR all = nullptr;
  JIX_STRUCT_DEF *sdef = nullptr;
  make_anonymous_temp(tags, 1, &one, &all, &sdef);
  return all;
}

// Address of a tag's data within the first element of the structure. A name that is not in the
// structure raises an error; T is not checked against the type of the tag, so the caller has to
// name the right one.
template <class T> T *all_tag(JIX_VPTR all, const char *name) {
  return reinterpret_cast<T *>(all->value.s.arr->data +
                               JIX_StructTagInfoByName(all->value.s.sdef, name, MSG_LONGJMP, nullptr));
}


// ---- GETFONTNAMES -------------------------------------------------------------

struct FontNamesKw {
  JIX_KW_RESULT_FIRST_FIELD;
  // Selects the sources: 0 asks both, 1 the font map, 2 the registry. It is 0 when the keyword is
  // absent.
  JIX_LONG jix_fonts;
  // Holds a value just when styles_given is set, since its row does not ask for zeroing.
  JIX_STRING styles;
  int styles_given;
};
const JIX_KW_ITEM kFontNamesTable[] = {
    {"JIX_FONTS", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(FontNamesKw, jix_fonts)},
    {"STYLES", JIX_TYP_STRING, 1, 0, JIX_KW_OFFSET(FontNamesKw, styles_given), JIX_KW_OFFSET(FontNamesKw, styles)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// ---- GETTEXTDIMENSIONS and QUERYREQUIREDTILES -----------------------------------

struct TextDimsKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR descent;
  // Told apart from the variable itself because DESCENT changes which objects are accepted and
  // what is measured.
  int descent_given;
  JIX_VPTR path;
  // An absent PATH and an empty one differ in GETTEXTDIMENSIONS: without the keyword, the path of
  // a draw in progress is used.
  int path_given;
};
const JIX_KW_ITEM kTextDimsTable[] = {
    {"DESCENT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, JIX_KW_OFFSET(TextDimsKw, descent_given),
     JIX_KW_OFFSET(TextDimsKw, descent)},
    {"PATH", 0, 1, JIX_KW_VIN, JIX_KW_OFFSET(TextDimsKw, path_given), JIX_KW_OFFSET(TextDimsKw, path)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

struct TilesKw {
  // As in the other keyword structures, this field comes first.
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG all_visible;
  JIX_VPTR count;
  JIX_VPTR path;
  int path_given;
};
const JIX_KW_ITEM kTilesTable[] = {
    {"ALL_VISIBLE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TilesKw, all_visible)},
    {"COUNT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TilesKw, count)},
    {"PATH", 0, 1, JIX_KW_VIN, JIX_KW_OFFSET(TilesKw, path_given), JIX_KW_OFFSET(TilesKw, path)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// The containers of a PATH value; none for an undefined value or a single
// null reference.
std::vector<JIX_HVID> path_of(JIX_VPTR path) {
  // The order of the tests matters: value.arr is read after the variable is known to be an array
  // of object references.
  if (!path || path->type == JIX_TYP_UNDEF) return {};
  if (!(path->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(path, MSG_LONGJMP);
  if (path->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(path, MSG_LONGJMP);
  const auto *ids = reinterpret_cast<const JIX_HVID *>(path->value.arr->data);
  const JIX_MEMINT n = path->value.arr->n_elts;
  // A longer array may still hold null references. They stay in the path, and view_above passes
  // over them because live gives null for 0.
  if (n == 1 && ids[0] == 0) return {};
  return std::vector<JIX_HVID>(ids, ids + n);
}

// The view above obj: each step up takes the last container of path that
// holds the object, else its PARENT (a text with neither its SUBPARENT's);
// 0 when no view is met.
JIX_HVID view_above(JIX_HEAPVAR *obj, const std::vector<JIX_HVID> &path) {
  JIX_HEAPVAR *at = obj;
  // The limit of 4096 steps ends the walk when the parents form a ring; the answer is then 0, as
  // for an object without a view.
  for (int guard = 0; at && guard < 4096; ++guard) {
    // Tested before the first step up, so an object that is itself a view is its own answer.
    if (gr_has_class(at, kPredef_JIXGRVIEW)) return at->hvid;
    JIX_HVID up = 0;
    // The path is searched from its end and the search stops at the first hit. With path {A, B}
    // and an object held by both, the walk goes on at B, even if the object's PARENT is A.
    for (auto it = path.rbegin(); it != path.rend() && !up; ++it)
      if (live(*it) && JIX_igContainerContains(*it, at)) up = *it;
    if (!up) up = gr_component_data(at)->parent;
    // The step goes to the parent of the subparent, not to the subparent itself.
    if (!up && gr_has_class(at, kPredef_JIXGRTEXT))
      if (JIX_HEAPVAR *sub = live(gr_text_part(at)->subparent)) up = gr_component_data(sub)->parent;
    // With no way up, up is 0, live gives null and the loop ends.
    at = live(up);
  }
  return 0;
}

// While it lives, the context's alias stack is the given path.
class AliasPath {
 public:
  // The context borrows the storage of path and makes no copy: the vector has to outlive this
  // object and must not change its size meanwhile. With use false the stack is left as it is.
  AliasPath(JIX_DS_CONTEXT *ctx, std::vector<JIX_HVID> &path, bool use) : ctx_(ctx), saved_(ctx->alias), use_(use) {
    if (!use_) return;
    static_assert(sizeof(JIX_LONG) == sizeof(JIX_HVID));
    // The ids are read through a pointer to JIX_LONG, which works because both types have the same
    // size, as asserted above.
    ctx_->alias.ids = reinterpret_cast<JIX_LONG *>(path.data());
    ctx_->alias.count = static_cast<JIX_LONG64>(path.size());
    ctx_->alias.capacity = static_cast<JIX_LONG64>(path.size());
  }
  ~AliasPath() {
    if (use_) ctx_->alias = saved_;
  }
  AliasPath(const AliasPath &) = delete;
  AliasPath &operator=(const AliasPath &) = delete;

 private:
  JIX_DS_CONTEXT *ctx_;
  // The whole stack record, ids, count and capacity, as it was before; the destructor puts it back
  // even when an error unwinds.
  JIX_DS_ALIAS_STACK saved_;
  bool use_;
};

// The objects a pointer heap variable holds (object references).
std::vector<JIX_HVID> objects_in(JIX_HVID pointer) {
  JIX_HEAPVAR *hv = live(pointer);
  // A variable that is gone or holds no object references gives an empty list, which lets the axis
  // code pass unset fields without a test.
  if (!hv || hv->var.type != JIX_TYP_OBJREF) return {};
  // A scalar reference gives a list of one. Null references are not filtered out here, neither
  // from a scalar nor from an array; the caller drops them with live.
  if (!(hv->var.flags & JIX_VAR_ARRAY)) return {hv->var.value.hvid};
  const auto *ids = reinterpret_cast<const JIX_HVID *>(hv->var.value.arr->data);
  return std::vector<JIX_HVID>(ids, ids + hv->var.value.arr->n_elts);
}

// The extent of a text after its layout.
void text_extent(JIX_HVID text, double out[3]) {
  // The object has to exist and its layout must have run before, as the ranges read here are the
  // ones the layout left in the object.
  const JIX_GR_GRAPHIC_DATA *g = gr_graphic_data(live(text));
  out[0] = g->xrange[1] - g->xrange[0];
  out[1] = g->yrange[1] - g->yrange[0];
  out[2] = g->zrange[1] - g->zrange[0];
}

// OBJ_DESTROY of an object, when it still exists.
void destroy_object(JIX_HVID id) {
  // This test allows repeated calls for one id. The window functions below rely on it: a failing
  // branch destroys the buffer and then throws into a handler that destroys it again.
  JIX_HEAPVAR *obj = live(id);
  if (!obj) return;
  // OBJ_DESTROY takes its object as an argument variable, so a temporary reference is made for the
  // call and given back on both ways out.
  JIX_VPTR ref = JIX_GettmpObjRef(obj->hvid);
  try {
    JIX_ObjDestroy(1, &ref, nullptr);
  } catch (...) {
    JIX_Deltmp(ref);
    throw;
  }
  JIX_Deltmp(ref);
}

// Initialises a new buffer object at the size of rect {x, y, width,
// height}; on failure the record goes and the error is raised.
void init_buffer(JIX_HVID buffer, const JIX_LONG *rect) {
  // Width and height come from rect[2] and rect[3]; the position in rect[0] and rect[1] plays no
  // part in the size.
  BufferSetKw kw{};
  kw.dimensions[0] = static_cast<float>(rect[2]);
  kw.dimensions[1] = static_cast<float>(rect[3]);
  kw.dimensions_n = 2;
  JIX_ERRSTATE es{};
  // The error is caught in es instead of being raised at once, so that the half-made record can be
  // removed first.
  if (!JIX_igBufferInit(live(buffer), 1, nullptr, &kw, MSG_SUPPRESS, &es)) {
    // The initialisation may have removed the record itself, hence the second lookup.
    if (live(buffer)) JIX_HeapVarDelete(buffer, nullptr, 0);
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  }
}

}  // namespace

// ---- Shared helpers ------------------------------------------------------------

void contiguous_runs(const JIX_ULONG *table, int n, JIX_LONG *out) {
  // A stretch of table indices: its first index and the number of entries.
  struct Run {
    int start, length;
  };
  std::vector<Run> runs;
  for (int i = 0; i < n; ++i) {
    // Neighbours join when they differ by one in either direction. For the table 9, 4, 5, 6, 12,
    // 11 the runs are {9}, {4, 5, 6} and {12, 11}.
    const bool joins = i > 0 && (table[i] == table[i - 1] + 1 || table[i] + 1 == table[i - 1]);
    if (joins)
      ++runs.back().length;
    else
      runs.push_back({i, 1});
  }
  // The longest run gets number 0. The sort is stable, so runs of equal length keep the order of
  // the table. In the example the lengths 1, 3, 2 are ranked 2, 0, 1 and out becomes 2, 0, 0, 0,
  // 1, 1.
  std::stable_sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.length > b.length; });
  for (std::size_t k = 0; k < runs.size(); ++k)
    for (int i = runs[k].start; i < runs[k].start + runs[k].length; ++i) out[i] = static_cast<JIX_LONG>(k);
}

// Builds the search pattern family:style. A null styles means any style, so "Courier  " gives
// "Courier:*"; an empty but given styles leaves nothing behind the colon. Trailing blanks are
// dropped down to the last character, which stays even if it is a blank.
std::string font_pattern(const std::string &family, const char *styles) {
  std::string name = family.substr(0, kMaxFamily);
  while (name.size() > 1 && name.back() == ' ') name.pop_back();
  return name + ":" + (styles ? styles : "*");
}

// Reads the lower left w by h pixels of the current context, which the caller must have acquired.
// With into null the driver supplies the memory. The result may differ from into in either case,
// and the caller has to free it when allocated comes back set.
void *read_pixels(JIX_DS_CONTEXT *ctx, JIX_LONG w, JIX_LONG h, bool indexed, int channels, void *into,
                  int *allocated, int action, JIX_ERRSTATE *errstate) {
  const float viewport[4] = {0, 0, static_cast<float>(w), static_cast<float>(h)};
  // The viewport is set to the full area first, as a draw may have left a smaller one behind.
  ctx->table->SetViewport(ctx, viewport);
  JIX_GR_TEXTURE request{};
  request.texels = into;
  request.width = w;
  request.height = h;
  // An indexed destination gives one byte per pixel, whatever channels says.
  request.channels = indexed ? 1 : channels;
  // Rows follow each other without padding: 100 pixels of 3 channels take 300 bytes. The copy in
  // srcdest_read and the export calls count on this.
  request.row_length = request.channels * w;
  request.format = indexed ? 1 : (channels == 4 ? 5 : 4);
  request.type = JIX_TYP_BYTE;
  *allocated = 0;
  return ctx->table->ReadImage(ctx, &request, allocated, action, errstate);
}

// Spreads three colour planes of count entries each over three planes of 256. With count 2 the
// input r0 r1 g0 g1 b0 b1 puts red at 0 and 1, green at 256 and 257, blue at 512 and 513, and the
// rest is 0.
const UCHAR *export_colour_planes(const UCHAR *planes, JIX_LONG count) {
  // One table shared by all calls: the result holds until the next call, and the caller neither
  // frees it nor keeps it.
  static UCHAR table[3 * 256];
  if (!planes) return nullptr;
  std::memset(table, 0, sizeof table);
  // At most 256 entries of a plane are copied, while the step between the source planes remains
  // the full count.
  const JIX_LONG n = std::min<JIX_LONG>(std::max<JIX_LONG>(count, 0), 256);
  for (int c = 0; c < 3; ++c) std::memcpy(table + 256 * c, planes + c * count, static_cast<std::size_t>(n));
  return table;
}

// ---- Methods -------------------------------------------------------------------

JIX_VPTR srcdest_read(int, JIX_VPTR argv[], char *) {
  // 1. The image, made from its class structure (no INIT runs).
  JIX_VPTR cname = JIX_StrToSTRING("JIXGRIMAGE");
  JIX_HEAPVAR *image = JIX_ObjNewCreateBaseVar(cname);
  JIX_Deltmp(cname);
  // Taken at once, since reading the destination can run other code and the image pointer is
  // looked up again afterwards.
  const JIX_HVID image_id = image->hvid;
  JIX_VPTR result = JIX_GettmpObjRef(image_id);
  image->refcount--;  // the creation count; the result holds the image
  JIX_VPTR pixels = nullptr;
  // Undoes the work so far when an error passes through: the pixel array, the image if it still
  // exists, then the temporary reference to it.
  auto drop = [&] {
    if (pixels) JIX_Deltmp(pixels);
    if (live(image_id)) JIX_HeapVarDelete(image_id, nullptr, 0);
    JIX_Deltmp(result);
  };
  try {
    // 2.
    JIX_HEAPVAR *dest = restored_destination(argv[0]);
    const JIX_HVID id = dest->hvid;
    JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
    // 3.
    JIX_LONG w = 0, h = 0;
    client_size(sd, &w, &h);
    // Decides the shape of the result: w by h for indexed colour, 3 by w by h with the channels
    // first for RGB.
    const bool indexed = sd->colormodel == 1;
    JIX_MEMINT dims3[3] = {3, w, h}, dims2[2] = {w, h};
    JIX_ERRSTATE es{};
    auto *data = reinterpret_cast<UCHAR *>(
        indexed ? JIX_MakeTempArrayErrstate(JIX_TYP_BYTE, 2, dims2, JIX_ARR_FILL_NONE, &pixels, MSG_SUPPRESS, &es)
                : JIX_MakeTempArrayErrstate(JIX_TYP_BYTE, 3, dims3, JIX_ARR_FILL_NONE, &pixels, MSG_SUPPRESS, &es));
    // The array was asked for with errors suppressed; the error is raised here, inside the try, so
    // that drop runs.
    if (!data) JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
    // 4.
    {
      Acquisition acquired(id, MSG_RET, nullptr);
      if (acquired.held()) {
        // Acquiring may have changed the destination's data, so both pointers are fetched anew
        // from the id.
        sd = gr_srcdest_data(live(id));
        JIX_DS_CONTEXT *ctx = srcdest_context(live(id), sd);
        int allocated = 0;
        JIX_ERRSTATE read{};
        void *got = read_pixels(ctx, w, h, indexed, 3, data, &allocated, MSG_RET, &read);
        // The driver may answer with memory of its own instead of filling the array; its pixels
        // are then copied over, and the memory is freed if it was allocated for this call.
        if (got && got != data) {
          std::memcpy(data, got, static_cast<std::size_t>((indexed ? 1 : 3) * w * h));
          if (allocated) JIX_MemFree(got, "image data", MSG_RET);
        }
        // Released by hand before the image is filled in; the destructor then finds nothing left
        // to do.
        acquired.release(MSG_RET, nullptr);
      }
    }
    // 5.
    image = live(image_id);
    GrImageView *m = gr_image_part(image);
    m->channel = 0xFFFFFF;
    m->dimensions[0] = static_cast<double>(w);
    m->dimensions[1] = static_cast<double>(h);
    m->interleave = 0;
    m->imageflags = 0;
    JIX_GR_GRAPHIC_DATA *g = gr_graphic_data(image);
    // The ranges normally follow from setting the image's data, but they are written directly
    // here: 0 to w and 0 to h, in pixels.
    g->xrange[0] = g->yrange[0] = 0;
    g->xrange[1] = static_cast<double>(w);
    g->yrange[1] = static_cast<double>(h);
    const JIX_HVID pdata = JIX_igGraphicNewDataObject(image, pixels, 1);
    // Looked up once more, because making the data object may have moved or removed the image.
    if (JIX_HEAPVAR *im = live(image_id)) gr_image_part(im)->data = pdata;
    JIX_Deltmp(pixels);
    // Cleared so that drop cannot give the same temporary back twice.
    pixels = nullptr;
  } catch (...) {
    drop();
    throw;
  }
  return result;
}

void srcdest_getdeviceinfo(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<DeviceInfoKw>(argc, argv, argk, kDeviceInfoTable, 1);
  JIX_HEAPVAR *dest = restored_destination(argv[0]);
  const JIX_HVID id = dest->hvid;
  // Runs parallel to kQueries: answers[q] belongs to kQueries[q].
  Answered answers[std::size(kQueries)];
  bool failed = false;
  JIX_LONG cpus = 0;
  bool cpus_known = false;
  {
    Acquisition acquired(id, MSG_RET, nullptr);
    if (!acquired.held()) JIX_Message(JIX_M_GR2_BADACQUIRE, MSG_LONGJMP);
    JIX_DS_CONTEXT *ctx = srcdest_context(live(id), gr_srcdest_data(live(id)));
    // Asks the driver while the context is held and stops at the first failure. A row is asked
    // when its own keyword is present, or when ALL is and the row has a tag in it, so a row wanted
    // by both is asked once.
    for (std::size_t q = 0; q < std::size(kQueries) && !failed; ++q) {
      const Query &query = kQueries[q];
      const bool named = kw.*(query.keyword) != nullptr;
      if (!named && !(kw.all && query.all_tag)) continue;
      Answered &a = answers[q];
      a.asked = true;
      // The last argument is the room in bytes: 256 for text, 8 for two JIX_LONGs, 4 for one.
      const int ok = query.kind == Answer::kString
                         ? ctx->table->GetDeviceInfo(ctx, query.key, a.text, sizeof a.text)
                         : ctx->table->GetDeviceInfo(ctx, query.key, a.values, query.kind == Answer::kTwo ? 8 : 4);
      if (!ok) failed = true;
      // The processor count does not come from the driver. It is filled in after row 0, NAME, was
      // answered, or below when NAME was not asked at all.
      if (q == 0 && !failed) {
        cpus = cpu_state().hw_ncpu;
        cpus_known = true;
      }
    }
    if (!answers[0].asked) {
      cpus = cpu_state().hw_ncpu;
      cpus_known = true;
    }
    acquired.release(MSG_LONGJMP, nullptr);
  }
  // Raised after the context is released and before any answer is stored, so a failed query writes
  // none of the answers to the caller's variables.
  if (failed) JIX_Message(JIX_M_GR2_BADACQUIRE, MSG_LONGJMP);
  for (std::size_t q = 0; q < std::size(kQueries); ++q) {
    const Query &query = kQueries[q];
    JIX_VPTR out = kw.*(query.keyword);
    // Rows that were asked for ALL alone have no variable of their own and are skipped here.
    if (!out || !answers[q].asked) continue;
    if (query.kind == Answer::kString)
      JIX_VarCopy(JIX_StrToSTRING(answers[q].text), out);
    else if (query.kind == Answer::kOne)
      store_long(out, answers[q].values[0]);
    else
      store_vector(out, JIX_TYP_LONG, answers[q].values, 2);
  }
  if (kw.num_cpus && cpus_known) store_long(kw.num_cpus, cpus);
  // Built from the same answers, without a second round of queries. The temporary structure is
  // given back if filling it raises.
  if (kw.all) {
    JIX_VPTR all = device_info_all();
    try {
      for (std::size_t q = 0; q < std::size(kQueries); ++q) {
        const Query &query = kQueries[q];
        if (!query.all_tag || !answers[q].asked) continue;
        if (query.kind == Answer::kString)
          JIX_StrStore(all_tag<JIX_STRING>(all, query.all_tag), answers[q].text);
        else
          std::memcpy(all_tag<JIX_LONG>(all, query.all_tag), answers[q].values,
                      sizeof(JIX_LONG) * (query.kind == Answer::kTwo ? 2 : 1));
      }
      *all_tag<JIX_LONG>(all, "NUM_CPUS") = cpus;
    } catch (...) {
      JIX_Deltmp(all);
      throw;
    }
    JIX_VarCopy(all, kw.all);
  }
}

JIX_VPTR srcdest_getfontnames(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<FontNamesKw>(argc, argv, argk, kFontNamesTable, 1, 2);
  JIX_VPTR family = plain[1];
  if (!family || family->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(family, MSG_LONGJMP);
  const std::string text = JIX_VarGetString(family);
  std::string styles;
  // The characters are read when the length is not 0, so an empty STYLES gives an empty string,
  // not a null one. That keeps it apart from an absent STYLES, which stands for any style.
  if (kw.styles_given && kw.styles.slen) styles.assign(kw.styles.s, static_cast<std::size_t>(kw.styles.slen));
  const std::string pattern = font_pattern(text, kw.styles_given ? styles.c_str() : nullptr);
  std::vector<char *> names;
  // Takes over the names of a list and frees just the array that held them. Each name is owned by
  // this function from here on and is freed either as a duplicate or by free_all.
  auto take = [&names](char **list, int count) {
    if (!list) return;
    for (int i = 0; i < count; ++i) names.push_back(list[i]);
    JIX_MemFree(list, "Fontname list", MSG_RET);
  };
  int count = 0;
  // Values below 2 ask the font map, 0 and 2 the registry. A value above 2 asks neither, and the
  // answer is then the empty string.
  if (kw.jix_fonts < 2) {
    char **list = JIX_ttFontMapLookup(pattern.c_str(), kMaxFontNames, &count);
    take(list, count);
  }
  if (kw.jix_fonts == 0 || kw.jix_fonts == 2) {
    // The registry gets the room that the font map left: after 2000 names, 48 remain.
    const int room = kMaxFontNames - static_cast<int>(names.size());
    if (room > 0) {
      char **list = JIX_ttRegistryFontLookup(pattern.c_str(), room, &count);
      take(list, count);
    }
  }
  // The comparison has the form used by qsort and takes the addresses of the two pointers, hence
  // &a and &b.
  std::sort(names.begin(), names.end(), [](char *a, char *b) { return JIX_igFontNameCompare(&a, &b) < 0; });
  std::vector<char *> kept;
  // Equal names are neighbours after the sort, so a comparison with the last one kept finds every
  // duplicate, including a font known to both sources.
  for (char *name : names) {
    if (!kept.empty() && std::strcmp(kept.back(), name) == 0)
      JIX_MemFree(name, "Fontname", MSG_RET);
    else
      kept.push_back(name);
  }
  auto free_all = [&kept] {
    for (char *name : kept) JIX_MemFree(name, "Fontname", MSG_RET);
    kept.clear();
  };
  // Without a match the answer is a scalar empty string and not an array.
  if (kept.empty()) return JIX_StrToSTRING("");
  JIX_VPTR result = nullptr;
  JIX_ERRSTATE es{};
  auto *strings = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVectorErrstate(
      JIX_TYP_STRING, static_cast<JIX_MEMINT>(kept.size()), JIX_ARR_FILL_ZERO, &result, MSG_SUPPRESS, &es));
  if (!strings) {
    // The error raised next would leave this function without freeing the names.
    free_all();
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  }
  for (std::size_t i = 0; i < kept.size(); ++i) JIX_StrStore(&strings[i], kept[i]);
  free_all();
  return result;
}

JIX_VPTR srcdest_gettextdimensions(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<TextDimsKw>(argc, argv, argk, kTextDimsTable, 1, 2);
  double extent[3] = {0, 0, 0};
  JIX_HEAPVAR *dest = restored_destination(argv[0]);
  const JIX_HVID id = dest->hvid;
  JIX_VPTR what = plain[1];
  // Anything but a scalar object reference counts as the null object and is turned away by the
  // class test below.
  const JIX_HVID obj_id = what && what->type == JIX_TYP_OBJREF && !(what->flags & JIX_VAR_ARRAY) ? what->value.hvid
                                                                                                 : 0;
  JIX_HEAPVAR *obj = live(obj_id);
  const bool text = obj && gr_has_class(obj, kPredef_JIXGRTEXT);
  const bool axis = obj && gr_has_class(obj, kPredef_JIXGRAXIS);
  if (!text && !axis) JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, JIX_VarName(what), "JIXgrText or JIXgrAxis.");
  if (kw.descent_given && !text)
    JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, JIX_VarName(what), "JIXgrText when DESCENT keyword is present.");
  std::vector<JIX_HVID> path = kw.path_given ? path_of(kw.path) : std::vector<JIX_HVID>{};
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, gr_srcdest_data(dest));
  // Without PATH, a call made while the destination is drawing uses the containers through which
  // the draw has come. They serve to find the view and are not pushed again, since they are
  // already on the context's stack.
  if (!kw.path_given && ctx && (ctx->flags & JIX_DS_CTX_F_DRAWING) && ctx->alias.ids)
    for (JIX_LONG64 i = 0; i < ctx->alias.count; ++i) path.push_back(static_cast<JIX_HVID>(ctx->alias.ids[i]));
  const JIX_HVID view_id = view_above(obj, path);
  if (!view_id) JIX_Message(JIX_M_GR2_OBJ_NOVIEW, MSG_LONGJMP, "JIXgrView parent", JIX_VarName(what));
  Acquisition acquired(id, MSG_RET, nullptr);
  if (!acquired.held()) JIX_Message(JIX_M_GR2_BADACQUIRE, MSG_LONGJMP);
  ctx = srcdest_context(live(id), gr_srcdest_data(live(id)));
  // Stays empty without PATH, and AliasPath then leaves the stack alone. It is declared outside
  // the block so that it outlives the AliasPath that points into it.
  std::vector<JIX_HVID> given = kw.path_given ? path : std::vector<JIX_HVID>{};
  {
    // The block ends before the context is released, so the old stack is back in place by then.
    AliasPath alias(ctx, given, kw.path_given && !given.empty());
    if (text) {
      double dims[2] = {1, 1};
      JIX_GR_CACHE_ENTRY *entry =
          JIX_igTextLayout(live(obj_id), live(id), live(view_id), dims, -1, nullptr, MSG_LONGJMP, nullptr);
      const auto *rec = entry ? static_cast<const TextCacheRecord *>(entry->object) : nullptr;
      if (kw.descent_given) {
        if (rec && rec->count > 0) {
          // One value per item of the layout. An item without an object keeps an extent of zeros
          // and gives 0.
          std::vector<double> descents(static_cast<std::size_t>(rec->count), 0.0);
          for (int i = 0; i < rec->count; ++i) {
            float e[8] = {};
            if (rec->items[i]) ctx->table->GetTextDimensions(ctx, rec->items[i], e);
            // Just a part below the baseline counts, scaled by dims[1]: with e[1] = -0.25 and
            // dims[1] = 12 the descent is -3, and with e[1] = 0.1 it is 0.
            descents[static_cast<std::size_t>(i)] = e[1] < 0 ? e[1] * dims[1] : 0.0;
          }
          store_vector(kw.descent, JIX_TYP_DOUBLE, descents.data(), static_cast<JIX_MEMINT>(descents.size()));
        }
      } else {
        text_extent(obj_id, extent);
      }
    } else {
      JIX_GR_CACHE_ENTRY *major = nullptr, *minor = nullptr;
      // Building the axis comes first, since the texts and their ranges are read from the axis
      // afterwards.
      JIX_igAxisBuild(live(obj_id), live(id), live(view_id), &major, &minor, MSG_LONGJMP, nullptr);
      JIX_GR_AXIS_DATA *a = axis_part(live(obj_id));
      std::vector<JIX_HVID> texts = objects_in(a->ticktext);
      JIX_MEMINT nlevels = 0;
      const JIX_GR_AXIS_LEVEL *levels = axis_levels(a, &nlevels);
      for (JIX_MEMINT l = 0; l < nlevels; ++l)
        for (JIX_HVID t : objects_in(levels[l].ticktext)) texts.push_back(t);
      // The title may be a null reference; the loop below drops it together with other ids that
      // are not live texts.
      texts.push_back(a->title);
      // The box starts inside out, so that the first text sets both ends. Texts with x ranges 2 to
      // 5 and -1 to 3 give a box from -1 to 5 and an extent of 6.
      double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
      // Without a single text the box is still inside out, and the extent stays 0 0 0.
      bool any = false;
      for (JIX_HVID t : texts) {
        JIX_HEAPVAR *hv = live(t);
        if (!hv || !gr_has_class(hv, kPredef_JIXGRTEXT)) continue;
        const JIX_GR_GRAPHIC_DATA *g = gr_graphic_data(hv);
        lo[0] = std::min(lo[0], g->xrange[0]);
        lo[1] = std::min(lo[1], g->yrange[0]);
        lo[2] = std::min(lo[2], g->zrange[0]);
        hi[0] = std::max(hi[0], g->xrange[1]);
        hi[1] = std::max(hi[1], g->yrange[1]);
        hi[2] = std::max(hi[2], g->zrange[1]);
        any = true;
      }
      if (any)
        for (int k = 0; k < 3; ++k) extent[k] = hi[k] - lo[k];
    }
  }
  // A failed release raises here, before the result is made.
  acquired.release(MSG_LONGJMP, nullptr);
  JIX_VPTR result = nullptr;
  std::memcpy(JIX_MakeTempVector(JIX_TYP_DOUBLE, 3, JIX_ARR_FILL_NONE, &result), extent, sizeof extent);
  return result;
}

JIX_VPTR srcdest_queryrequiredtiles(int argc, JIX_VPTR argv[], char *argk) {
  JIX_HEAPVAR *dest = restored_destination(argv[0]);
  const JIX_HVID id = dest->hvid;
  // 1. Before any argument is looked at.
  if (gr_srcdest_data(dest)->colormodel == 1) JIX_Message(JIX_M_GR2_IMAGETILECIDEST, MSG_LONGJMP);
  auto &&[kw, plain, nplain] = KwArgs<TilesKw>(argc, argv, argk, kTilesTable, 1, 3);
  // 2.
  JIX_VPTR view_arg = plain[1], image_arg = plain[2];
  // A scalar reference to a live object, or null for everything else, including a missing
  // argument.
  auto object = [](JIX_VPTR v) -> JIX_HEAPVAR * {
    return v && v->type == JIX_TYP_OBJREF && !(v->flags & JIX_VAR_ARRAY) ? live(v->value.hvid) : nullptr;
  };
  JIX_HEAPVAR *view = object(view_arg);
  if (!view || !gr_has_class(view, kPredef_JIXGRVIEW))
    JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, JIX_VarName(view_arg), "JIXgrView.");
  JIX_HEAPVAR *image = object(image_arg);
  if (!image || !gr_has_class(image, kPredef_JIXGRIMAGE))
    JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, JIX_VarName(image_arg), "JIXgrImage.");
  std::vector<JIX_HVID> path = kw.path_given ? path_of(kw.path) : std::vector<JIX_HVID>{};
  const JIX_HVID view_id = view->hvid, image_id = image->hvid;
  // 3.
  const GrImageView m = *gr_image_part(image);
  // The settings in m are a copy taken from the image, so they stay the same through the calls
  // below even if those calls change the image.
  if (!m.tiling) JIX_Message(JIX_M_GR2_IMAGENOTTILED, MSG_LONGJMP);
  if (m.render_method == 1) JIX_Message(JIX_M_GR2_IMAGETILERM, MSG_LONGJMP);
  // 4.
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(live(id));
  const JIX_HVID own_palette = gr_graphic_data(image)->palette;
  JIX_DS_CONTEXT *ctx = srcdest_context(live(id), sd);
  if (!ctx) JIX_Message(JIX_M_GR2_BADACQUIRE, MSG_LONGJMP);
  // Puts the destination's own palette back into the context on every way out, errors included. It
  // acts only when the image brought a palette of its own.
  struct PaletteBack {
    JIX_DS_CONTEXT *ctx;
    JIX_LONG palette;
    bool own;
    ~PaletteBack() {
      if (own) ctx->palette = palette;
    }
  } back{ctx, static_cast<JIX_LONG>(sd->palette), own_palette != 0};
  // The image's palette goes before the destination's. It has to be in place before the cache is
  // built, which is given this palette.
  ctx->palette = static_cast<JIX_LONG>(own_palette ? own_palette : sd->palette);
  JIX_GR_CACHE_ENTRY *entry =
      igImageEnsureCache(live(image_id), live(id), live(view_id), ctx->palette, 0, MSG_LONGJMP, nullptr);
  // 5.
  double world[6] = {0, 0, 0, 0, 0, 0};
  {
    // PATH has two uses, by transform mode: with mode 0 it becomes the alias stack for the world
    // coordinates, with mode 1 it is passed to the matrix computation below.
    AliasPath alias(ctx, path, !path.empty() && m.transform_mode == 0);
    gImage_GetWorldCoords(live(image_id), live(id), live(view_id), world, nullptr);
  }
  // 6.
  const bool automatic = m.tile_level_mode == 1;
  // In automatic mode -1 is passed, and the level that was used is read back from the tiles.
  // Otherwise the level set in the image is used.
  JIX_LONG level = automatic ? -1 : m.tile_current_level;
  // Stays the identity unless the transform mode is 1.
  double modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  if (m.transform_mode == 1)
    JIX_igGraphicGetCTM(live(image_id), live(view_id), 0, modelview, path.empty() ? nullptr : path.data(),
                        static_cast<JIX_MEMINT>(path.size()));
  double projection[16];
  float viewport[4];
  sd = gr_srcdest_data(live(id));
  JIX_igViewGetProjMat(gr_view_part(live(view_id)), sd, projection, 1);
  JIX_igViewGetViewport(gr_view_part(live(view_id)), sd, viewport, 1);
  // 7, 9.
  JIX_LONG count = 0;
  // One query at a given level; it replaces count, and the caller frees the list. kw is named in
  // the capture because it is a structured binding, which the default capture does not cover
  // before C++20.
  auto query = [&, &kw = kw](JIX_LONG at_level) {
    JIX_GR_TILE_VIEW_ARGS v{};
    v.modelview = modelview;
    v.projection = projection;
    v.viewport = viewport;
    v.world = world;
    v.level = at_level;
    v.level_cap = m.tile_num_levels;
    v.all_visible = kw.all_visible;
    v.mark = 0;
    v.count = &count;
    count = 0;
    return static_cast<JIX_GR_REQUIRED_TILE *>(
        ctx->table->QueryRequiredTiles(ctx, entry ? entry->object : nullptr, &v, MSG_LONGJMP, nullptr));
  };
  JIX_GR_REQUIRED_TILE *tiles = query(level);
  if (automatic && gr_has_class(live(id), kPredef_JIXGRPRINTER)) {
    // The budget is counted in units of 1048576 bytes; 0 or less switches the limit off.
    const JIX_LONG budget = JIX_PrefValueJIX_GR_TILECACHESIZE();
    const JIX_LONG spp = m.tilespp > 0 ? m.tilespp : 3;
    // Goes to the next level until the tiles fit. With tiles of 256 by 256, 3 samples and 400
    // tiles the need is 78643200 bytes; a budget of 64 allows 67108864, so the next level is
    // asked. The product is formed in double because it can exceed the range of JIX_LONG. The last
    // level, tile_num_levels - 1, is taken even if it does not fit.
    while (budget > 0 && tiles && count > 0 &&
           static_cast<double>(m.tile_dimensions[0]) * m.tile_dimensions[1] * spp * count > budget * 1048576.0 &&
           tiles[0].level + 1 < m.tile_num_levels) {
      // The level is read before the list is freed.
      const JIX_LONG next = tiles[0].level + 1;
      JIX_MemFree(tiles, "Required Tiles", MSG_RET);
      tiles = query(next);
    }
  }
  // 10.
  JIX_VPTR result = nullptr;
  // Nothing to load gives the scalar 0 instead of a structure array, and COUNT then receives 0
  // too.
  if (count <= 0 || !tiles) {
    if (tiles) JIX_MemFree(tiles, "Required Tiles", MSG_RET);
    result = JIX_GettmpLong(0);
  } else {
    // Overlays the elements of the JIXIMAGETILE structure: five JIX_LONGs and an object reference.
    // Its fields have to follow that definition in order and size; the assertion checks the size
    // alone.
    struct ImageTile {
      JIX_LONG x, y, width, height, level;
      JIX_HVID dest;
    };
    static_assert(sizeof(ImageTile) == 24);
    JIX_VPTR cname = JIX_StrToSTRING("JIXIMAGETILE");
    JIX_IDENT *name = JIX_IdentHash("JIXIMAGETILE", 0, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
    JIX_Deltmp(cname);
    JIX_STRUCT_DEF *sdef = JIX_ObjRuntimeDefine(name);
    JIX_MEMINT n = count;
    auto *out = reinterpret_cast<ImageTile *>(JIX_MakeTempStruct(sdef, 1, &n, &result, 1));
    // The level of the first tile stands for the whole list, as one query asks for a single level.
    const int shift = static_cast<int>(tiles[0].level);
    // The corner of the sub-rectangle is given at full resolution and is halved per level: 1000
    // becomes 250 at level 2. A negative corner counts as 0. The tile positions are relative to
    // this corner, so it is added to each.
    const JIX_LONG sx = std::max<JIX_LONG>(0, static_cast<JIX_LONG>(m.sub_rect[0])) >> shift;
    const JIX_LONG sy = std::max<JIX_LONG>(0, static_cast<JIX_LONG>(m.sub_rect[1])) >> shift;
    for (JIX_LONG i = 0; i < count; ++i) {
      out[i] = {sx + tiles[i].x, sy + tiles[i].y, tiles[i].width, tiles[i].height, tiles[i].level, id};
      // The reference was written straight into the structure, so the count of the destination has
      // to be raised by hand, once per element.
      JIX_HeapIncrRefCount(&out[i].dest, 1);
    }
    JIX_MemFree(tiles, "Required Tiles", MSG_RET);
  }
  // 11.
  if (kw.count) store_long(kw.count, count);
  return result;
}

JIX_VPTR srcdest_getcontiguouspixels(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *dest = restored_destination(argv[0]);
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, gr_srcdest_data(dest));
  // A destination without a context or without colours gives n = 0; the result is then a vector
  // with the single element 0.
  const int n = ctx ? static_cast<int>(std::clamp<JIX_LONG>(ctx->n_colors, 0, 256)) : 0;
  JIX_VPTR result = nullptr;
  auto *out =
      reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, std::max(n, 1), JIX_ARR_FILL_ZERO, &result));
  if (ctx && ctx->index_table && n > 0) contiguous_runs(ctx->index_table, n, out);
  return result;
}

}  // namespace jix

using namespace jix;

// ---- The window's picture -------------------------------------------------------

extern "C" {

void JIX_igWindowReadImage(JIX_HEAPVAR *window, int) {
  if (!window || !gr_has_class(window, kPredef_JIXGRWINDOW)) return;
  // The id is kept because the window is looked up again after the context has been acquired.
  const JIX_HVID id = window->hvid;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(window);
  JIX_LONG w = 0, h = 0;
  client_size(sd, &w, &h);
  const bool indexed = sd->colormodel == 1;
  const double resolution[2] = {sd->resolution[0], sd->resolution[1]};
  Acquisition acquired(id, MSG_LONGJMP, nullptr);
  JIX_DS_CONTEXT *ctx = srcdest_context(live(id), gr_srcdest_data(live(id)));
  int allocated = 0;
  JIX_ERRSTATE es{};
  // No memory is handed in, so the driver supplies it. Four channels are asked for, which matters
  // for RGB destinations; indexed ones give one.
  auto *pixels = static_cast<UCHAR *>(read_pixels(ctx, w, h, indexed, 4, nullptr, &allocated, MSG_SUPPRESS, &es));
  if (!pixels) {
    // The context is released before the error is raised.
    acquired.release(MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  }
  // Frees the pixels on every way out from here on, the raise for a missing colour table included,
  // provided they were allocated for this call.
  struct Pixels {
    UCHAR *p;
    int allocated;
    ~Pixels() {
      if (allocated) JIX_MemFree(p, "Image Data", MSG_RET);
    }
  } held{pixels, allocated};
  UCHAR *lut = nullptr;
  JIX_LONG entries = 0;
  int lut_allocated = 0;
  JIX_DSGetCurrentLUT(ctx, 0, &lut, &entries, &lut_allocated, MSG_SUPPRESS, &es);
  if (!lut) {
    acquired.release(MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  }
  acquired.release(MSG_RET, nullptr);
  // The table is a copy in static storage, so the lookup table can be freed before the export uses
  // it.
  const UCHAR *planes = export_colour_planes(lut, entries);
  if (lut_allocated) JIX_MemFree(lut, "LUT", MSG_RET);
  JIX_WinExportImage(pixels, static_cast<int>(w), static_cast<int>(h), indexed ? 1 : 0, planes, 256, resolution,
                     nullptr, 0, 0);
}

void JIX_igWindowDrawToBuffer(JIX_HEAPVAR *window, void *dc, const JIX_LONG *rect) {
  if (!window || !gr_has_class(window, kPredef_JIXGRWINDOW)) return;
  JIX_GR_SRCDEST_DATA *wsd = gr_srcdest_data(window);
  // The id is read before the buffer is made and looked up again afterwards.
  const JIX_HVID tree = wsd->graphics_tree;
  // 1.
  JIX_VPTR cname = JIX_StrToSTRING("JIXGRBUFFER");
  JIX_HEAPVAR *buffer = JIX_ObjNewCreateBaseVar(cname);
  JIX_Deltmp(cname);
  // The buffer keeps its creation count until it is destroyed here: an
  // object without references goes as soon as a draw's user code lets go
  // of it as an argument.
  const JIX_HVID bid = buffer->hvid;
  auto destroy = [bid] { destroy_object(bid); };
  init_buffer(bid, rect);
  JIX_ERRSTATE es{};
  // 2.
  JIX_HEAPVAR *picture = live(tree);
  if (!picture ||
      !(gr_has_class(picture, kPredef_JIXGRVIEW) || gr_has_class(picture, kPredef_JIXGRSCENE) ||
        gr_has_class(picture, kPredef_JIXGRVIEWGROUP)) ||
      gr_component_data(picture)->hide) {
    // With no picture, one of another class, or a hidden one, nothing is drawn and no error is
    // raised.
    destroy();
    return;
  }
  try {
    JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(live(bid));
    JIX_DS_CONTEXT *ctx = srcdest_context(live(bid), sd);
    // 3, 4.
    ctx->vector.metafile_dc = dc;
    // The target and its rectangle are set before the draw begins, together with the vector flag
    // below.
    std::memcpy(ctx->vector.rect, rect, sizeof ctx->vector.rect);
    ctx->flags = (ctx->flags & ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_SELECT)) | JIX_DS_CTX_F_VECTOR;
    // 5.
    if (!JIX_igSrcDestBeginDraw(sd, picture, MSG_SUPPRESS, &es)) {
      destroy();
      JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
    }
    JIX_igSrcDestLoadPalette(gr_srcdest_data(live(bid)));
    // The argument for the picture's Draw is a read-only variable on the stack that refers to the
    // buffer; it adds nothing to the buffer's reference count.
    JIX_VARIABLE self{};
    self.type = JIX_TYP_OBJREF;
    self.flags = JIX_VAR_READONLY;
    self.value.hvid = bid;
    JIX_VPTR args[1] = {&self};
    JIX_igSrcDestCallDraw(ctx, 2, ident_predef(kPredef_DRAW), picture, nullptr, 1, args, nullptr, nullptr, 0);
    const int done = JIX_igSrcDestNextBand(gr_srcdest_data(live(bid)), MSG_SUPPRESS, &es);
    // 6.
    ctx->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_VECTOR | JIX_DS_CTX_F_DRAWING);
    // The context is released before the results are tested, so that a failed draw lets go of it
    // too.
    const int released = JIX_igSrcDestAcquire(gr_srcdest_data(live(bid)), 0, MSG_SUPPRESS, &es);
    if (!done || !released) {
      destroy();
      JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
    }
    // 7.
    if (ctx->flags & JIX_DS_CTX_F_ERROR_PENDING) {
      ctx->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_ERROR_PENDING);
      // The status is copied out first, because the context goes away with the buffer.
      const JIX_LONG status = ctx->status;
      destroy();
      throw MessageUnwind{status};
    }
  } catch (...) {
    // The branches above have already destroyed the buffer when they throw; the second call finds
    // no object and does nothing.
    destroy();
    throw;
  }
  // 8.
  destroy();
}

// Has the form of a qsort comparison: a and b are the addresses of two string pointers. The order
// is by bytes, so upper case comes before lower case, and the result is exactly -1, 0 or 1.
int JIX_igFontNameCompare(const void *a, const void *b) {
  const auto *x = *static_cast<const unsigned char *const *>(a);
  const auto *y = *static_cast<const unsigned char *const *>(b);
  const int c = std::strcmp(reinterpret_cast<const char *>(x), reinterpret_cast<const char *>(y));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // extern "C"

// Draws the window's picture into a buffer and gives it back as the bytes of a device-independent
// bitmap. The string is empty when the window has no picture to draw. A buffer handed in by the
// caller is kept on success, while one made here is destroyed on every way out.
std::string JIX_igWindowCopyToBuffer(JIX_HEAPVAR *window, JIX_HEAPVAR *buffer, const JIX_LONG *rect) {
  // 1.
  bool temporary = false;
  if (!buffer) {
    JIX_VPTR cname = JIX_StrToSTRING("JIXGRBUFFER");
    buffer = JIX_ObjNewCreateBaseVar(cname);
    JIX_Deltmp(cname);
    // It keeps its creation count until it is destroyed below: an object
    // without references would go (and take the window's tree with it) as
    // soon as a draw's user code let go of it as an argument.
    temporary = true;
  }
  const JIX_HVID bid = buffer->hvid;
  auto destroy_temporary = [bid, temporary] {
    if (temporary) destroy_object(bid);
  };
  // 2.
  JIX_HEAPVAR *picture =
      window && gr_has_class(window, kPredef_JIXGRWINDOW) ? live(gr_srcdest_data(window)->graphics_tree) : nullptr;
  if (!picture || !(gr_has_class(picture, kPredef_JIXGRVIEW) || gr_has_class(picture, kPredef_JIXGRSCENE) ||
                    gr_has_class(picture, kPredef_JIXGRVIEWGROUP))) {
    // A temporary buffer that was never initialised is only a record.
    if (temporary && live(bid)) JIX_HeapVarDelete(bid, nullptr, 0);
    return std::string();
  }
  // The last use of the window is the next line. The draw can run user code, so what is needed
  // later is taken out of it here.
  const JIX_HVID tree = picture->hvid;
  const bool indexed = gr_srcdest_data(window)->colormodel == 1;
  // 3.
  init_buffer(bid, rect);
  JIX_ERRSTATE es{};
  // 4. The buffer draws the window's tree without a reference of its own:
  // the tree leaves the buffer on every way out, so that the buffer's
  // clean-up never takes the window's picture with it.
  struct TreeLoan {
    JIX_HVID buffer;
    ~TreeLoan() {
      if (JIX_HEAPVAR *b = live(buffer)) gr_srcdest_data(b)->graphics_tree = 0;
    }
  };
  std::string dib;
  try {
    // Declared inside the try, so the loan ends before either call of destroy_temporary that
    // follows, and the buffer no longer names the tree when it goes.
    TreeLoan loan{bid};
    gr_srcdest_data(live(bid))->graphics_tree = tree;
    JIX_VARIABLE self{};
    self.type = JIX_TYP_OBJREF;
    self.flags = JIX_VAR_READONLY;
    self.value.hvid = bid;
    JIX_VPTR args[1] = {&self};
    srcdest_draw(1, args, nullptr);
    // 5.
    const JIX_LONG w = rect[2], h = rect[3];
    JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(live(bid));
    const double resolution[2] = {sd->resolution[0], sd->resolution[1]};
    Acquisition acquired(bid, MSG_LONGJMP, nullptr);
    JIX_DS_CONTEXT *ctx = srcdest_context(live(bid), sd);
    int allocated = 0;
    auto *pixels = static_cast<UCHAR *>(read_pixels(ctx, w, h, indexed, 4, nullptr, &allocated, MSG_SUPPRESS, &es));
    UCHAR *lut = nullptr;
    JIX_LONG entries = 0;
    int lut_allocated = 0;
    // Skipped after a failed read, so that es still holds the error of the read.
    if (pixels) JIX_DSGetCurrentLUT(ctx, 0, &lut, &entries, &lut_allocated, MSG_SUPPRESS, &es);
    // The flag and status of an error left by the draw are taken and cleared while the context is
    // held; the error itself is raised further down, after the memory has been freed.
    const bool pending = (ctx->flags & JIX_DS_CTX_F_ERROR_PENDING) != 0;
    const JIX_LONG status = ctx->status;
    ctx->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_ERROR_PENDING);
    acquired.release(MSG_SUPPRESS, nullptr);
    // 6.
    if (!pixels || !lut || pending) {
      if (pixels && allocated) JIX_MemFree(pixels, "Image Data", MSG_RET);
      if (lut && lut_allocated) JIX_MemFree(lut, "LUT", MSG_RET);
      // An error left pending by the draw goes before one from reading the pixels or the colour
      // table.
      if (pending) throw MessageUnwind{status};
      JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
    }
    // 8.
    dib = JIX_WinMakeDIB(pixels, static_cast<int>(w), static_cast<int>(h), indexed ? 1 : 0,
                         export_colour_planes(lut, entries), 256, resolution);
    if (allocated) JIX_MemFree(pixels, "Image Data", MSG_RET);
    if (lut_allocated) JIX_MemFree(lut, "LUT", MSG_RET);
  } catch (...) {
    // The handler frees a temporary buffer alone; the caller's own buffer is left to the caller.
    destroy_temporary();
    throw;
  }
  // 7.
  destroy_temporary();
  return dib;
}
