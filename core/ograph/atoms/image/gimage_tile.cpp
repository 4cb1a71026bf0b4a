// JIXgrImage tile methods (SETTILEDATA, TILEDATALOADED, DELETETILEDATA) and
// the filtered read-back (READFILTEREDDATA). Each works on the device record
// the destination's cache keeps for the image.
#include <cstring>

#include "ograph/atoms/image/gimage.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// The JIXIMAGETILE structure.
struct ImageTile {
  JIX_LONG x, y, width, height, level;
  JIX_HVID dest;
};
// tile_of copies the raw bytes of the user's structure into ImageTile, so the six 4-byte fields
// must lie without padding.
static_assert(sizeof(ImageTile) == 24);

struct SetTileKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG no_free;
};
struct DeleteTileKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG all;
};
// The given fields tell a keyword that was left out from one passed as 0: READ_POSITION=0 is used
// as 0, while its absence becomes -1.
struct ReadKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG data_type;
  int data_type_given;
  JIX_LONG read_position;
  int read_position_given;
  JIX_VPTR tile;
  int tile_given;
};

const JIX_KW_ITEM kSetTileTable[] = {
    {"NO_FREE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SetTileKw, no_free)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};
const JIX_KW_ITEM kDeleteTileTable[] = {
    {"ALL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DeleteTileKw, all)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};
const JIX_KW_ITEM kReadTable[] = {
    {"DATA_TYPE", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(ReadKw, data_type_given),
     JIX_KW_OFFSET(ReadKw, data_type)},
    {"READ_POSITION", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(ReadKw, read_position_given),
     JIX_KW_OFFSET(ReadKw, read_position)},
    {"TILE", 0, 1, JIX_KW_VIN, JIX_KW_OFFSET(ReadKw, tile_given), JIX_KW_OFFSET(ReadKw, tile)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// Holds a destination's device context while it lives.
class Acquired {
 public:
  // The destination must be alive, as its data is read without a test. With MSG_RET a failed
  // acquire shows in held(); with MSG_LONGJMP the error leaves the caller.
  Acquired(JIX_HVID dest, int action) : dest_(dest) {
    held_ = JIX_igSrcDestAcquire(gr_srcdest_data(image_live(dest)), 1, action, nullptr) == 1;
  }
  ~Acquired() { release(MSG_INFO); }
  // A copy would give the same context back twice.
  Acquired(const Acquired &) = delete;
  Acquired &operator=(const Acquired &) = delete;
  bool held() const { return held_; }
  void release(int action) {
    if (!held_) return;
    // Cleared before the call, so an explicit release followed by the destructor gives the context
    // back once.
    held_ = false;
    // The destination is kept by id and looked up here; if it was destroyed meanwhile, there is
    // nothing to release.
    if (JIX_HEAPVAR *d = image_live(dest_)) JIX_igSrcDestAcquire(gr_srcdest_data(d), 0, action, nullptr);
  }

 private:
  JIX_HVID dest_;
  bool held_ = false;
};

// The tile structure of a variable, or false.
bool tile_of(JIX_VPTR v, ImageTile &tile) {
  // Accepts a single structure of exactly ImageTile's size. An array of two has 48 bytes instead
  // of 24 and is refused.
  if (!v || v->type != JIX_TYP_STRUCT || !(v->flags & JIX_VAR_STRUCT) || !v->value.s.arr ||
      v->value.s.arr->arr_len != static_cast<JIX_MEMINT>(sizeof(ImageTile)))
    return false;
  std::memcpy(&tile, v->value.s.arr->data, sizeof tile);
  return true;
}

// The image and destination of a tile method after the checks they share.
struct TileTarget {
  JIX_HVID image;
  JIX_HVID dest;
  ImageTile tile;
  JIX_HVID palette;
};

// Each failed check jumps out with MSG_LONGJMP, so the later lines rely on the earlier ones and
// callers get a target that passed them all. Ids are returned, not pointers, because the objects
// are looked up again after calls that may destroy them.
TileTarget tile_checks(JIX_VPTR self_var, JIX_VPTR tile_var) {
  JIX_HEAPVAR *self = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, self_var), MSG_LONGJMP);
  const GrImageView &m = *gr_image_part(self);
  if (!m.tiling) JIX_Message(JIX_M_GR2_IMAGENOTTILED, MSG_LONGJMP);
  if (m.render_method == 1) JIX_Message(JIX_M_GR2_IMAGETILERM, MSG_LONGJMP);
  if (tile_var->type != JIX_TYP_STRUCT) JIX_MessageVE_STRUC_REQ(tile_var, MSG_LONGJMP);
  TileTarget t{self->hvid, 0, {}, 0};
  if (!tile_of(tile_var, t.tile)) JIX_Message(JIX_M_GR2_IMAGETILESTRUCT, MSG_LONGJMP, JIX_VarName(tile_var));
  JIX_HEAPVAR *dest = image_live(t.tile.dest);
  if (!dest || !(dest->flags & JIX_HV_OBJ) || !gr_has_class(dest, kPredef_JIXGRSRCDEST))
    JIX_Message(JIX_M_GR2_IMAGETILEDEST, MSG_LONGJMP);
  if (gr_srcdest_data(dest)->colormodel == 1) JIX_Message(JIX_M_GR2_IMAGETILECIDEST, MSG_LONGJMP);
  t.dest = dest->hvid;
  self = image_live(t.image);
  // The image's own palette wins; the destination's is the fallback.
  t.palette = gr_graphic_part(self)->palette ? gr_graphic_part(self)->palette : gr_srcdest_data(dest)->palette;
  return t;
}

}  // namespace

// Turns a position in the full image at the given level into one counted from the sub-rectangle.
JIX_LONG image_tile_origin(JIX_LONG position, float origin, JIX_LONG level) {
  // A level outside the shift range leaves the origin out; the device's
  // tile slot reports the level.
  JIX_LONG o = static_cast<JIX_LONG>(origin);
  // Negative origins count as 0, which matches the clipping in JIX_igImageBuildDesc.
  if (o < 0) o = 0;
  if (level < 0 || level >= 32) return position;
  // Each level halves the scale, so the origin is shifted right once per level: position 100,
  // origin 64 and level 2 give 100 - 16 = 84.
  return position - (o >> level);
}

// Works out the shape of the data, converts it if needed, then makes sure of a device record and
// sends the tile. All checks on shape come before the context is taken, so their errors have
// nothing to undo.
void gr_image_settiledata(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = KwArgs<SetTileKw>(argc, argv, argk, kSetTileTable, 1);
  // 1, 2.
  TileTarget t = tile_checks(plain[0], plain[1]);
  JIX_VPTR data = plain[2];
  if (!(data->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(data, MSG_LONGJMP);
  if (t.tile.width <= 0 || t.tile.height <= 0) JIX_Message(JIX_M_GR2_IMAGETILESIZE, MSG_LONGJMP);
  // 3.
  GrImageView m = *gr_image_part(image_live(t.image));
  const JIX_ARRAY *a = data->value.arr;
  // Dimensions the array lacks count as 1.
  JIX_MEMINT d[3] = {a->dim[0], a->n_dim > 1 ? a->dim[1] : 1, a->n_dim > 2 ? a->dim[2] : 1};
  JIX_MEMINT w = 0, h = 0, c = 0;
  // A vector is a single pixel's channels if the tile is 1 by 1, and otherwise one row of a single
  // channel. Three values are thus c = 3 for a 1x1 tile and w = 3 for a 3x1 tile.
  if (a->n_dim == 1) {
    if (t.tile.width == 1 && t.tile.height == 1) {
      w = 1, h = 1, c = d[0];
    } else {
      w = d[0], h = 1, c = 1;
    }
  } else if (a->n_dim == 2) {
    // Two dimensions are ambiguous. A tile more than one row high must be a single-channel one;
    // with one row, the interleave decides which dimension holds the channels.
    if (t.tile.height > 1)
      w = d[0], h = d[1], c = 1;
    else if (m.interleave == 1)
      w = d[0], h = 1, c = d[1];
    else
      w = d[1], h = 1, c = d[0];
  } else if (m.interleave == 0) {
    // The place of the channel dimension follows the interleave: here an array of 3 x 64 x 32
    // means c = 3, w = 64, h = 32.
    w = d[1], h = d[2], c = d[0];
  } else if (m.interleave == 1) {
    w = d[0], h = d[2], c = d[1];
  } else {
    w = d[0], h = d[1], c = d[2];
  }
  if (c > 4) JIX_Message(JIX_M_GR2_IMAGECHANNELS, MSG_LONGJMP);
  // Catches wrong sizes and also data laid out for another interleave, as its dimensions then land
  // in the wrong places.
  if (w != t.tile.width || h != t.tile.height) JIX_Message(JIX_M_GR2_IMAGETILEDATADIMS, MSG_LONGJMP);
  // 4.
  JIX_ERRSTATE es{};
  JIX_VPTR accepted = nullptr;
  int error = 0;
  if (!JIX_igImageCheckData(data, &accepted, m.internal_data_type, 1, m.image_1d, m.render_method, &error, &es))
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  // JIX_igImageCheckData may hand back the given variable or a converted temporary. Only the
  // temporary is deleted, at the end of the scope, because desc points into it until SetTileData
  // returns.
  struct TempGuard {
    JIX_VPTR given, v;
    ~TempGuard() {
      if (v && v != given) JIX_Deltmp(v);
    }
  } temp{data, accepted};
  // 5.
  Acquired ctx_hold(t.dest, MSG_LONGJMP);
  JIX_HEAPVAR *dest = image_live(t.dest);
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  JIX_DS_TABLE *table = srcdest_table(dest, sd);
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, sd);
  if (!table || !ctx) JIX_Message(JIX_M_GR2_IMAGETILEDEST, MSG_LONGJMP);
  // The tile's palette is put into the context while the record is made and the tile is sent. Step
  // 10 puts the destination's palette back if the image has its own; otherwise both are the same
  // already.
  ctx->palette = static_cast<JIX_LONG>(t.palette);
  // 6.
  JIX_GR_CACHE_ENTRY *entry =
      igImageEnsureCache(image_live(t.image), dest, nullptr, t.palette, 1, MSG_SUPPRESS, &es);
  if (!entry) {
    // Given back by hand because the throw on the next line leaves the function.
    ctx_hold.release(MSG_INFO);
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
    return;
  }
  JIX_HEAPVAR *self = image_live(t.image);
  GrImageView *mv = gr_image_part(self);
  // 7.
  if (mv->tilespp == 0) {
    // The first tile fixes the channel count for the image, and later tiles must match it.
    // DELETETILEDATA with ALL sets it back to 0.
    mv->tilespp = static_cast<JIX_LONG>(c);
  } else if (mv->tilespp != c) {
    ctx_hold.release(MSG_INFO);
    JIX_Message(JIX_M_GR2_IMAGETILEFORMAT, MSG_LONGJMP);
  }
  m = *mv;
  // 8.
  const JIX_LONG e = accepted->type ? JIX_TypeSizeFunc(accepted->type) : 1;
  JIX_GR_IMAGE_DESC desc{};
  desc.data = accepted->value.arr->data;
  desc.width = static_cast<JIX_LONG>(w);
  desc.height = static_cast<JIX_LONG>(h);
  desc.channels = static_cast<JIX_LONG>(c);
  desc.interleave = m.interleave;
  // Bytes per row: all channels together for interleave 0, one channel's run for the others.
  desc.row_length = static_cast<JIX_LONG>(m.interleave == 0 ? w * c * e : w * e);
  int grey = 0;
  desc.format = gImage_ChooseImageFormat(static_cast<int>(c), self, dest, t.palette, &grey, MSG_LONGJMP);
  desc.data_type = accepted->type;
  desc.internal_type = m.internal_data_type;
  // A tiled record is created with the grey mark clear. It is set here so that the palette check
  // in igImageEnsureCache does not take a grey one-channel record for a stale one.
  if (grey) entry->owner_tag |= static_cast<JIX_LONG>(kImageEntryGreyscale);
  // 9.
  const ImageFilterParams f = image_filter_params(self, false);
  JIX_GR_TILE_DATA_ARGS args{};
  // The user gives positions in the full image, while the device record covers only the
  // sub-rectangle.
  args.x = image_tile_origin(t.tile.x, m.sub_rect[0], t.tile.level);
  args.y = image_tile_origin(t.tile.y, m.sub_rect[1], t.tile.level);
  args.width = t.tile.width;
  args.height = t.tile.height;
  args.level = t.tile.level;
  args.pinned = kw.no_free;
  args.budget_mb = igImageGetTileCacheSize();
  args.interpolate = m.interpolate;
  args.filter_chain = f.chain;
  args.shader_flag = f.force;
  // The result is kept and thrown at the very end, after the palette and the context have been put
  // back.
  const int ok = table->SetTileData(ctx, entry->object, &desc, f.shader, &args, MSG_SUPPRESS, &es);
  // 10.
  if ((self = image_live(t.image)) && gr_graphic_part(self)->palette && (dest = image_live(t.dest)))
    ctx->palette = static_cast<JIX_LONG>(gr_srcdest_data(dest)->palette);
  ctx_hold.release(MSG_INFO);
  if (!ok) JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
}

// Asks the device whether the tile is present. No context is held here, so igImageEnsureCache gets
// 0 for acquired and takes it itself if it has to build a record.
JIX_VPTR gr_image_tiledataloaded(int, JIX_VPTR argv[], char *) {
  TileTarget t = tile_checks(argv[0], argv[1]);
  JIX_ERRSTATE es{};
  JIX_HEAPVAR *dest = image_live(t.dest);
  JIX_GR_CACHE_ENTRY *entry =
      igImageEnsureCache(image_live(t.image), dest, nullptr, t.palette, 0, MSG_SUPPRESS, &es);
  if (!entry) JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  // Looked up again, since making the record may have replaced the pointer.
  dest = image_live(t.dest);
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  const GrImageView m = *gr_image_part(image_live(t.image));
  JIX_GR_TILE_RECT_ARGS rect{image_tile_origin(t.tile.x, m.sub_rect[0], t.tile.level),
                             image_tile_origin(t.tile.y, m.sub_rect[1], t.tile.level),
                             t.tile.width,
                             t.tile.height,
                             t.tile.level,
                             0};
  const int answer =
      srcdest_table(dest, sd)->TileDataLoaded(srcdest_context(dest, sd), entry->object, &rect, MSG_LONGJMP, &es);
  return JIX_GettmpLong(answer);
}

// Deletes one tile, or with ALL the whole set. A record is made first if there is none, so the
// device call has an object to work on.
void gr_image_deletetiledata(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = KwArgs<DeleteTileKw>(argc, argv, argk, kDeleteTileTable, 1);
  TileTarget t = tile_checks(plain[0], plain[1]);
  JIX_ERRSTATE es{};
  Acquired ctx_hold(t.dest, MSG_LONGJMP);
  JIX_HEAPVAR *dest = image_live(t.dest);
  JIX_GR_CACHE_ENTRY *entry = igImageEnsureCache(image_live(t.image), dest, nullptr, t.palette, 1, MSG_LONGJMP, &es);
  if (!entry) {
    ctx_hold.release(MSG_INFO);
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
    return;
  }
  dest = image_live(t.dest);
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  const GrImageView m = *gr_image_part(image_live(t.image));
  JIX_GR_TILE_RECT_ARGS rect{image_tile_origin(t.tile.x, m.sub_rect[0], t.tile.level),
                             image_tile_origin(t.tile.y, m.sub_rect[1], t.tile.level),
                             t.tile.width,
                             t.tile.height,
                             t.tile.level,
                             kw.all};
  const int ok =
      srcdest_table(dest, sd)->DeleteTileData(srcdest_context(dest, sd), entry->object, &rect, MSG_SUPPRESS, &es);
  // The context goes back before a stored error is thrown.
  ctx_hold.release(MSG_INFO);
  if (!ok) JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  // Reached only if the device reported success. With the count at 0 the next SETTILEDATA may
  // choose a new one, for example 3 channels after 1.
  if (kw.all)
    if (JIX_HEAPVAR *self = image_live(t.image)) gr_image_part(self)->tilespp = 0;
}

JIX_VPTR gr_image_readfiltereddata(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = KwArgs<ReadKw>(argc, argv, argk, kReadTable, 1);
  JIX_HEAPVAR *self = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, plain[0]), MSG_LONGJMP);
  const JIX_HVID id = self->hvid;
  GrImageView m = *gr_image_part(self);
  // 1.
  if (m.render_method == 1) JIX_Message(JIX_M_GR2_IMAGERENDERMETHOD, MSG_LONGJMP, "ReadFilteredData");
  // 2.
  JIX_VPTR dv = plain[1];
  if (dv->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(dv, MSG_LONGJMP);
  // An array of references is treated like a missing destination, even if it has one element.
  JIX_HEAPVAR *dest = (dv->flags & JIX_VAR_ARRAY) ? nullptr : image_live(dv->value.hvid);
  if (!dest || !(dest->flags & JIX_HV_OBJ) || !gr_has_class(dest, kPredef_JIXGRSRCDEST))
    JIX_Message(JIX_M_GR2_READBACKDEST, MSG_LONGJMP, JIX_VarName(dv));
  if (gr_srcdest_data(dest)->colormodel == 1) JIX_Message(JIX_M_GR2_IMAGECIDEST, MSG_LONGJMP, "ReadFilteredData");
  const JIX_HVID dest_id = dest->hvid;
  // 3.
  JIX_GR_READ_FILTERED_ARGS args{};
  args.read_position = kw.read_position_given ? kw.read_position : -1;
  // Values outside 0 to 3 are replaced by 0 without a message.
  args.data_type = kw.data_type_given && kw.data_type >= 0 && kw.data_type <= 3 ? kw.data_type : 0;
  // 4.
  const bool has_tile = kw.tile_given && kw.tile && kw.tile->type != JIX_TYP_UNDEF;
  // For a tiled image the caller has to name the tile to read; for an untiled one TILE is optional
  // and the fields stay 0 without it.
  if (m.tiling && !has_tile) JIX_Message(JIX_M_GR2_IMAGEREADTILEKW, MSG_LONGJMP);
  if (has_tile) {
    ImageTile tile{};
    if (kw.tile->type != JIX_TYP_STRUCT) JIX_MessageVE_STRUC_REQ(kw.tile, MSG_LONGJMP);
    if (!tile_of(kw.tile, tile)) JIX_Message(JIX_M_GR2_IMAGETILESTRUCT, MSG_LONGJMP, JIX_VarName(kw.tile));
    args.x = tile.x;
    args.y = tile.y;
    args.width = tile.width;
    args.height = tile.height;
    args.level = tile.level;
  }
  // 5.
  Acquired ctx_hold(dest_id, MSG_RET);
  // The acquire used MSG_RET, so a failure is reported here with this method's own message.
  if (!ctx_hold.held()) JIX_Message(JIX_M_GR2_BADACQUIRE, MSG_LONGJMP);
  // 6.
  JIX_ERRSTATE es{};
  JIX_GR_CACHE_ENTRY *entry =
      igImageEnsureCache(image_live(id), image_live(dest_id), nullptr, 0, 1, MSG_LONGJMP, &es);
  // 7.
  JIX_VPTR result = nullptr;
  // The record was requested with palette 0, so a one-channel image is read back as grey, and a
  // record made with a colour palette is rebuilt for it. Without a record the result stays null.
  if (entry && entry->object) {
    self = image_live(id);
    dest = image_live(dest_id);
    // The chain is not walked, so shader changes stay marked for the next draw.
    const ImageFilterParams f = image_filter_params(self, false);
    args.budget_mb = igImageGetTileCacheSize();
    args.shader = f.shader;
    args.filter_chain = f.chain;
    args.shader_flag = f.force;
    JIX_HEAPVAR *shader = nullptr;
    int activated = 0;
    JIX_VPTR dest_ref = JIX_GettmpObjRef(dest_id);
    // The shader has to be active during the read. The null test below keeps the deactivation to
    // the case where one was activated.
    if (f.shader) shader = JIX_igGraphicActivateShader(f.shader, dest_ref, &activated);
    JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(image_live(dest_id));
    result = static_cast<JIX_VPTR>(
        srcdest_table(dest, sd)->ReadFilteredData(srcdest_context(dest, sd), entry->object, &args, MSG_RET, &es));
    if (shader) JIX_igGraphicDeactivateShader(shader, dest_ref);
    JIX_Deltmp(dest_ref);
  }
  // 8.
  ctx_hold.release(MSG_LONGJMP);
  // A failed or empty read returns the scalar 0.
  return result ? result : JIX_GettmpLong(0);
}

}  // namespace jix
