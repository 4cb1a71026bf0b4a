// Image filters in software: the samples of a tile or of an untiled image
// become a floating-point RGBA array, go through the FILTER method of each
// shader of the image's SHADER (one shader or a filter chain), and are then
// loaded into the texture for drawing or handed back to the program.
//
// The filters always start from the unfiltered samples: a tile's own copy
// of its data, or the record's private copy of an untiled image's data.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "jix_export.h"
#include "ograph/render/mesa_dev_image.hpp"

namespace {

// A temporary variable freed when it goes out of scope, unless released.
struct Temp {
  JIX_VPTR v = nullptr;
  Temp() = default;
  explicit Temp(JIX_VPTR p) : v(p) {}
  Temp(const Temp &) = delete;
  Temp &operator=(const Temp &) = delete;
  ~Temp() { reset(); }
  void reset(JIX_VPTR p = nullptr) {
    if (v && v != p) JIX_Deltmp(v);
    v = p;
  }
  JIX_VPTR release() {
    JIX_VPTR p = v;
    v = nullptr;
    return p;
  }
};

int sample_size(JIX_LONG type) {
  switch (type) {
    case JIX_TYP_INT:
    case JIX_TYP_UINT:
      return 2;
    case JIX_TYP_FLOAT:
      return 4;
    default:
      return 1;
  }
}

float sample_value(const UCHAR *p, JIX_LONG type) {
  switch (type) {
    case JIX_TYP_INT: {
      int16_t s;
      std::memcpy(&s, p, 2);
      return (2.0f * static_cast<float>(s) + 1.0f) / 65535.0f;
    }
    case JIX_TYP_UINT: {
      uint16_t s;
      std::memcpy(&s, p, 2);
      return static_cast<float>(s) / 65535.0f;
    }
    case JIX_TYP_FLOAT: {
      float s;
      std::memcpy(&s, p, 4);
      return s;
    }
    default:
      return static_cast<float>(*p) / 255.0f;
  }
}

// The array type and GL type of an output type index (0 byte, 1 int,
// 2 float, 3 unsigned int).
int out_array_type(int out) {
  static const int kTypes[4] = {JIX_TYP_BYTE, JIX_TYP_INT, JIX_TYP_FLOAT, JIX_TYP_UINT};
  return kTypes[out < 0 || out > 3 ? 0 : out];
}

GLenum out_gl_type(int out) {
  static const GLenum kTypes[4] = {GL_UNSIGNED_BYTE, GL_SHORT, GL_FLOAT, GL_UNSIGNED_SHORT};
  return kTypes[out < 0 || out > 3 ? 0 : out];
}

int out_size(int out) { return sample_size(out_array_type(out)); }

float clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// Converts one filter value into the output type at p.
void store_value(UCHAR *p, float v, int out) {
  switch (out) {
    case 1: {
      const auto s = static_cast<int16_t>((clamp01(v) * 65535.0f - 1.0f) * 0.5f);
      std::memcpy(p, &s, 2);
      break;
    }
    case 2:
      std::memcpy(p, &v, 4);
      break;
    case 3: {
      const auto s = static_cast<uint16_t>(clamp01(v) * 65535.0f);
      std::memcpy(p, &s, 2);
      break;
    }
    default:
      *p = static_cast<UCHAR>(clamp01(v) * 255.0f);
      break;
  }
}

UCHAR *array_data(JIX_VPTR v) {
  return (v->flags & JIX_VAR_ARRAY) ? v->value.arr->data : reinterpret_cast<UCHAR *>(&v->value);
}

// A temporary [4, w, h] of the output type, zero filled; null after
// reporting.
JIX_VPTR make_rgba(int out, int w, int h, int action, JIX_ERRSTATE *errstate) {
  JIX_MEMINT dims[3] = {4, w, h};
  JIX_VPTR v = nullptr;
  JIX_MakeTempArrayErrstate(out_array_type(out), 3, dims, JIX_ARR_FILL_ZERO, &v, action, errstate);
  return v;
}

// True when v is a float array of the dimensions [4, w, h]: three of them,
// or fewer when the trailing ones are 1 (as temporaries drop them).
bool is_filter_image(JIX_VPTR v, int w, int h) {
  if (!v || v->type != JIX_TYP_FLOAT || !(v->flags & JIX_VAR_ARRAY)) return false;
  const JIX_ARRAY *a = v->value.arr;
  if (a->n_dim > 3 || a->dim[0] != 4 || a->dim[1] != w || a->dim[2] != h) return false;
  if (a->n_dim == 3) return true;
  return (a->n_dim == 2 && h == 1) || (a->n_dim == 1 && w == 1 && h == 1);
}

// Source samples of a filter: cols x rows, channels nc of type, laid out
// by interleave with rows of row_length bytes.
struct Source {
  const UCHAR *data = nullptr;
  int cols = 0, rows = 0, nc = 0;
  JIX_LONG type = JIX_TYP_BYTE;
  JIX_LONG interleave = 0;
  size_t row_length = 0;
  const UCHAR *at(int x, int y, int c) const {
    const size_t ss = static_cast<size_t>(sample_size(type));
    switch (interleave) {
      case 1:
        return data + (static_cast<size_t>(y) * nc + c) * row_length + static_cast<size_t>(x) * ss;
      case 2:
        return data + (static_cast<size_t>(c) * rows + y) * row_length + static_cast<size_t>(x) * ss;
      default:
        return data + static_cast<size_t>(y) * row_length + (static_cast<size_t>(x) * nc + c) * ss;
    }
  }
};

bool find_source(const JIX_GR_IMAGE_CACHE *img, const JIX_GR_TILE *tile, Source *s) {
  const JIX_GR_IMAGE_DESC &d = img->desc;
  s->nc = static_cast<int>(d.channels < 1 ? 1 : d.channels > 4 ? 4 : d.channels);
  s->type = d.data_type == 0 ? JIX_TYP_BYTE : d.data_type;
  s->interleave = d.interleave;
  const size_t ss = static_cast<size_t>(sample_size(s->type));
  if (img->layout == 1) {
    if (!tile || !tile->tile_copy) return false;
    s->data = tile->tile_copy;
    s->cols = tile->left + tile->w + tile->right;
    s->rows = tile->bottom + tile->h + tile->top;
    s->row_length = static_cast<size_t>(s->cols) * ss * (s->interleave == 0 ? static_cast<size_t>(s->nc) : 1);
    return true;
  }
  s->data = img->filter_source ? img->filter_source : d.data;
  if (!s->data) return false;
  s->cols = img->width;
  s->rows = img->height;
  s->row_length = static_cast<size_t>(d.row_length);
  return true;
}

void fill_filter_image(const Source &s, float *out) {
  for (int y = 0; y < s.rows; ++y) {
    float *o = out + static_cast<size_t>(y) * s.cols * 4;
    for (int x = 0; x < s.cols; ++x, o += 4) {
      float v[4] = {0, 0, 0, 1};
      for (int c = 0; c < s.nc; ++c) v[c] = sample_value(s.at(x, y, c), s.type);
      switch (s.nc) {
        case 1:
          o[0] = o[1] = o[2] = v[0];
          o[3] = 1.0f;
          break;
        case 2:
          o[0] = o[1] = o[2] = v[0];
          o[3] = v[1];
          break;
        case 3:
          o[0] = v[0], o[1] = v[1], o[2] = v[2], o[3] = 1.0f;
          break;
        default:
          o[0] = v[0], o[1] = v[1], o[2] = v[2], o[3] = v[3];
          break;
      }
    }
  }
}

// The filters to run: the chain's members (through its Get method with
// ALL set) or the one shader. False when the chain gave no object list.
bool filter_list(JIX_HVID shader, int chain, std::vector<JIX_HVID> *out) {
  if (!chain) {
    out->push_back(shader);
    return true;
  }
  Temp one(JIX_GettmpLong(1));
  Temp members(JIX_Gettmp());
  static char get_all[] = "\0ALL";  // the object's marker, then ALL
  JIX_ObjCallMethodByString("GET", shader, members.v, 1, &one.v, get_all);
  if (members.v->type != JIX_TYP_OBJREF) return false;
  if (members.v->flags & JIX_VAR_ARRAY) {
    const auto *ids = reinterpret_cast<const JIX_HVID *>(members.v->value.arr->data);
    out->assign(ids, ids + members.v->value.arr->n_elts);
  } else {
    out->push_back(members.v->value.hvid);
  }
  return true;
}

// Calls FILTER with the image as a variable the call cannot take over: a
// temporary argument could be handed back as the result and moved into it,
// which would free the image under its holder.
void call_filter(JIX_HVID filter, JIX_VPTR image, JIX_VPTR out) {
  image->flags = static_cast<UCHAR>(image->flags & ~JIX_VAR_TEMP);
  try {
    JIX_ObjCallMethodByString("FILTER", filter, out, 1, &image, nullptr);
  } catch (...) {
    image->flags |= JIX_VAR_TEMP;
    throw;
  }
  image->flags |= JIX_VAR_TEMP;
}

// Uploads the filtered bytes (4 x cols x rows, pixel interleaved) into the
// tile's texture, or into every piece of an untiled texture image.
void upload_filtered(JIX_DS_CONTEXT *ctx, JIX_GR_IMAGE_CACHE *img, JIX_GR_TILE *tile, UCHAR *bytes, int cols,
                     int rows, int interpolate, int budget_mb, JIX_ERRSTATE *errstate) {
  JIX_GR_IMAGE_CACHE work = *img;
  work.gl_format = 0;
  work.channels = 4;
  work.palette_ref = nullptr;
  JIX_GR_IMAGE_DESC d{};
  d.data = bytes;
  d.width = cols;
  d.height = rows;
  d.channels = 4;
  d.row_length = 4 * static_cast<JIX_LONG>(cols);
  d.interleave = 0;
  d.format = 5;
  d.tile_width = img->desc.tile_width;
  d.tile_height = img->desc.tile_height;
  d.border = img->desc.border;
  d.data_type = JIX_TYP_BYTE;
  d.internal_type = 0;
  work.desc.data_type = JIX_TYP_BYTE;
  work.desc.channels = 4;
  if (img->layout == 1) {
    JIX_MesaUploadTile(ctx, tile, &work, &d, tile->pinned, 0, 0, budget_mb, interpolate, 0, MSG_SUPPRESS, errstate);
    img->filter_mode = work.filter_mode;
    return;
  }
  if (!ctx || ctx->color_model == 1 || (ctx->flags & JIX_DS_CTX_F_VECTOR) || img->kind != 0 ||
      img->width != cols || img->height != rows || !img->levels)
    return;
  JIX_GR_TILE_LEVEL &lv = img->levels[0];
  JIX_GR_TILE *t = lv.ring;
  for (int i = 0; i < lv.columns * lv.rows; ++i, t = t ? t->next : nullptr) {
    if (!t) {
      JIX_MessageSyscode2(JIX_M_INTERR, 0, 0, MSG_SUPPRESS, errstate, "NULL tile pointer in SetImageData");
      return;
    }
    if (!JIX_MesaUploadTile(ctx, t, &work, &d, 0, t->x - t->left, t->y - t->bottom, 0, 0, 0, MSG_SUPPRESS,
                            errstate))
      return;
  }
  img->filter_mode = 0;
}

}  // namespace

void JIX_MesaApplyImageFilters(JIX_DS_CONTEXT *ctx, JIX_GR_IMAGE_CACHE *img, JIX_GR_TILE *tile, JIX_HVID shader,
                               int chain, int stamp, int interpolate, int budget_mb, int read_position, int out_type,
                               JIX_VPTR *result, int action, JIX_ERRSTATE *errstate) {
  (void)action;
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  const bool read = result != nullptr;
  if (read) *result = nullptr;
  if (!img) return;
  const bool tiled = img->layout == 1;
  if (tiled && !tile) return;
  int *kept_stamp = tiled ? &tile->filter_stamp : &img->filter_stamp;
  int *kept_valid = tiled ? &tile->filter_valid : &img->filter_valid;
  if (!read && *kept_valid && *kept_stamp == stamp) return;
  if (!JIX_ObjValidate(shader, MSG_RET)) return;
  Source src;
  if (!find_source(img, tile, &src) || src.cols <= 0 || src.rows <= 0) return;

  // The stamp is recorded however the filters end, so that a failing
  // filter is not run again at every draw.
  struct Record {
    bool on;
    int *stamp_out, *valid_out, stamp;
    ~Record() {
      if (on) {
        *stamp_out = stamp;
        *valid_out = 1;
      }
    }
  } record{!read, kept_stamp, kept_valid, stamp};

  Temp image(make_rgba(2, src.cols, src.rows, MSG_SUPPRESS, errstate));
  if (!image.v) return;
  fill_filter_image(src, reinterpret_cast<float *>(array_data(image.v)));

  std::vector<JIX_HVID> filters;
  if (!filter_list(shader, chain, &filters)) return;
  size_t n = filters.size();
  if (read && read_position == 0) n = 0;
  if (read && read_position > 0 && static_cast<size_t>(read_position) < n) n = static_cast<size_t>(read_position);
  for (size_t i = 0; i < n; ++i) {
    Temp out(JIX_Gettmp());
    call_filter(filters[i], image.v, out.v);
    if (!is_filter_image(out.v, src.cols, src.rows)) {
      JIX_MessageSyscode2(JIX_M_GR2_SHADERFILTERBADRETURN, 0, 0, MSG_SUPPRESS, errstate);
      return;
    }
    image.reset(out.release());
  }
  const auto *values = reinterpret_cast<const float *>(array_data(image.v));

  if (read) {
    int x0 = 0, y0 = 0, w = src.cols, h = src.rows;
    if (tiled) {
      x0 = tile->left;
      y0 = tile->bottom;
      w = tile->w;
      h = tile->h;
    }
    if (out_type == 2 && w == src.cols && h == src.rows) {
      *result = image.release();
      return;
    }
    JIX_VPTR part = make_rgba(out_type, w, h, MSG_SUPPRESS, errstate);
    if (!part) return;
    UCHAR *o = array_data(part);
    const size_t es = static_cast<size_t>(out_size(out_type));
    for (int y = 0; y < h; ++y) {
      const float *row = values + (static_cast<size_t>(y + y0) * src.cols + x0) * 4;
      for (int k = 0; k < 4 * w; ++k, o += es) store_value(o, row[k], out_type);
    }
    *result = part;
    return;
  }

  // Draw: bytes in place of the floats, then into the texture.
  const size_t count = static_cast<size_t>(src.cols) * src.rows * 4;
  auto *bytes = reinterpret_cast<UCHAR *>(array_data(image.v));
  for (size_t k = 0; k < count; ++k) bytes[k] = static_cast<UCHAR>(clamp01(values[k]) * 255.0f);
  upload_filtered(ctx, img, tile, bytes, src.cols, src.rows, interpolate, budget_mb, errstate);
}

JIX_VPTR JIX_MesaReadTileTexels(JIX_GR_TILE *tile, int out_type, int action, JIX_ERRSTATE *errstate) {
  if (!tile || !tile->texture) return nullptr;
  const int tw = tile->texture_width, th = tile->texture_height;
  Temp all(make_rgba(out_type, tw, th, action, errstate));
  if (!all.v) return nullptr;
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(tile->texture));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, out_gl_type(out_type), array_data(all.v));
  if (tile->w == tw && tile->h == th) return all.release();
  JIX_VPTR own = make_rgba(out_type, tile->w, tile->h, action, errstate);
  if (!own) return nullptr;
  const size_t px = 4 * static_cast<size_t>(out_size(out_type));
  const UCHAR *in = array_data(all.v);
  UCHAR *o = array_data(own);
  for (int y = 0; y < tile->h; ++y)
    std::memcpy(o + static_cast<size_t>(y) * tile->w * px,
                in + (static_cast<size_t>(y + tile->bottom) * tw + tile->left) * px,
                static_cast<size_t>(tile->w) * px);
  return own;
}

void JIX_MesaFilterAndBindTile(JIX_DS_CONTEXT *ctx, JIX_GR_IMAGE_CACHE *img, JIX_GR_TILE *tile, JIX_HVID shader,
                               int chain, int stamp, int interpolate, int budget_mb, int action,
                               JIX_ERRSTATE *errstate) {
  if (!tile) return;
  if (shader)
    JIX_MesaApplyImageFilters(ctx, img, tile, shader, chain, stamp, interpolate, budget_mb, -1, 0, nullptr, action,
                              errstate);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(tile->texture));
}

namespace {

// Reads one tile (or, for an untiled image with a SHADER, the whole image)
// filtered or as its texels.
JIX_VPTR read_one(JIX_DS_CONTEXT *ctx, JIX_GR_IMAGE_CACHE *img, JIX_GR_TILE *t, const JIX_GR_READ_FILTERED_ARGS &a,
                  JIX_ERRSTATE *errstate) {
  const int out = static_cast<int>(a.data_type);
  if (!a.shader) return JIX_MesaReadTileTexels(t, out, MSG_SUPPRESS, errstate);
  JIX_VPTR r = nullptr;
  JIX_MesaApplyImageFilters(ctx, img, t, a.shader, static_cast<int>(a.filter_chain), 0, 0,
                            static_cast<int>(a.budget_mb), static_cast<int>(a.read_position), out, &r, MSG_SUPPRESS,
                            errstate);
  return r;
}

// Copies a [4, w, h] result into the output [4, ow, oh] at (ox, oy), clipped.
void place(JIX_VPTR out, JIX_VPTR part, int ox, int oy, int es) {
  const JIX_ARRAY *o = out->value.arr;
  const int ow = static_cast<int>(o->dim[1]), oh = static_cast<int>(o->dim[2]);
  const int w = static_cast<int>((part->flags & JIX_VAR_ARRAY) ? part->value.arr->dim[1] : 1);
  const int h = static_cast<int>((part->flags & JIX_VAR_ARRAY) ? part->value.arr->dim[2] : 1);
  const size_t px = 4 * static_cast<size_t>(es);
  const int x0 = std::max(ox, 0), x1 = std::min(ox + w, ow);
  const int y0 = std::max(oy, 0), y1 = std::min(oy + h, oh);
  if (x1 <= x0) return;
  for (int y = y0; y < y1; ++y)
    std::memcpy(array_data(out) + (static_cast<size_t>(y) * ow + x0) * px,
                array_data(part) + (static_cast<size_t>(y - oy) * w + (x0 - ox)) * px,
                static_cast<size_t>(x1 - x0) * px);
}

}  // namespace

void *JIX_MesaReadFilteredData(JIX_DS_CONTEXT *ctx, void *image, const void *args, int action,
                               JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GR_IMAGE_CACHE *>(image);
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  if (!img || !args || img->kind == 1 || !img->levels) return nullptr;
  if (ctx && (ctx->color_model == 1 || (ctx->flags & JIX_DS_CTX_F_VECTOR))) return nullptr;
  const auto &a = *static_cast<const JIX_GR_READ_FILTERED_ARGS *>(args);
  const int out_type = a.data_type < 0 || a.data_type > 3 ? 0 : static_cast<int>(a.data_type);
  JIX_GR_READ_FILTERED_ARGS rd = a;
  rd.data_type = out_type;
  const int es = out_size(out_type);

  if (img->layout != 1) {
    // Untiled: filters run over the whole image at once.
    if (a.shader) return read_one(ctx, img, nullptr, rd, errstate);
    const JIX_GR_TILE_LEVEL &lv = img->levels[0];
    const int n = lv.columns * lv.rows;
    if (n == 1) {
      if (!lv.ring) {
        JIX_MessageSyscode2(JIX_M_INTERR, 0, 0, MSG_SUPPRESS, errstate, "NULL tile pointer in ReadFilteredData");
        return nullptr;
      }
      return read_one(ctx, img, lv.ring, rd, errstate);
    }
    Temp out(make_rgba(out_type, img->width, img->height, MSG_SUPPRESS, errstate));
    if (!out.v) return nullptr;
    JIX_GR_TILE *t = lv.ring;
    for (int i = 0; i < n; ++i, t = t ? t->next : nullptr) {
      if (!t) {
        JIX_MessageSyscode2(JIX_M_INTERR, 0, 0, MSG_SUPPRESS, errstate, "NULL tile pointer in ReadFilteredData");
        return nullptr;
      }
      Temp part(read_one(ctx, img, t, rd, errstate));
      if (!part.v) return nullptr;
      place(out.v, part.v, t->x, t->y, es);
    }
    return out.release();
  }

  const int x = static_cast<int>(a.x), y = static_cast<int>(a.y), w = static_cast<int>(a.width),
            h = static_cast<int>(a.height), n = static_cast<int>(a.level);
  if (!JIX_MesaCheckTileRect(img, x, y, w, h, n, action, errstate)) return nullptr;
  int c0, c1, r0, r1;
  JIX_MesaTileRange(img, x, y, w, h, n, &c0, &c1, &r0, &r1);
  const int b = img->border, lw = img->width >> n, lh = img->height >> n;
  const int sx = img->tile_width - 2 * b, sy = img->tile_height - 2 * b;
  const int ow = w - (x > 0 ? b : 0) - (x + w < lw ? b : 0);
  const int oh = h - (y > 0 ? b : 0) - (y + h < lh ? b : 0);
  const bool several = c1 - c0 > 1 || r1 - r0 > 1;
  Temp out;
  if (several) {
    // Zero filled: tiles without data leave their part zero.
    out.reset(make_rgba(out_type, ow > 0 ? ow : 1, oh > 0 ? oh : 1, MSG_SUPPRESS, errstate));
    if (!out.v) return nullptr;
  }
  for (int r = r0; r < r1; ++r) {
    for (int c = c0; c < c1; ++c) {
      JIX_GR_TILE *t = JIX_MesaFindTile(img, n, c * sx, r * sy);
      if (!t || !t->texture) continue;
      Temp part(read_one(ctx, img, t, rd, errstate));
      if (!part.v) return nullptr;
      JIX_MesaTileRingInsert(t);
      if (!several) return part.release();
      place(out.v, part.v, t->x - c0 * sx, t->y - r0 * sy, es);
    }
  }
  return out.release();
}
