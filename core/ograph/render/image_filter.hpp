// What both renderers' processor image filters share: the samples of a
// tile or an untiled image as a floating-point RGBA array [4, columns,
// rows], the filters of a SHADER (one shader, or the members of a filter
// chain), the call of a FILTER method and the check of its answer, and the
// conversion of filter values into the read-back types and bytes, and the
// placing of a tile's result into the result of several tiles.
#pragma once

#include <cstring>
#include <vector>

#include "jix_export.h"
#include "export/jix_grimage.h"
#include "ograph/render/texture_split.hpp"

namespace jix::image_filter {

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

inline int sample_size(JIX_LONG type) { return static_cast<int>(jix::texture::element_bytes(type)); }

inline float sample_value(const UCHAR *p, JIX_LONG type) {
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
    default: return static_cast<float>(*p) / 255.0f;
  }
}

// The array type of a read-back type (0 byte, 1 int, 2 float, 3 unsigned
// int; any other counts as 0).
inline int out_array_type(int out) {
  static const int kTypes[4] = {JIX_TYP_BYTE, JIX_TYP_INT, JIX_TYP_FLOAT, JIX_TYP_UINT};
  return kTypes[out < 0 || out > 3 ? 0 : out];
}

inline int out_size(int out) { return sample_size(out_array_type(out)); }

inline float clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// A filter value as a byte: truncated, or to the nearest integer.
inline UCHAR to_byte(float v, bool nearest) {
  return static_cast<UCHAR>(clamp01(v) * 255.0f + (nearest ? 0.5f : 0.0f));
}

// Converts one filter value into the read-back type at p; nearest rounds
// the byte and unsigned forms to the nearest integer instead of down.
inline void store_value(UCHAR *p, float v, int out, bool nearest) {
  switch (out) {
    case 1: {
      const auto s = static_cast<int16_t>((clamp01(v) * 65535.0f - 1.0f) * 0.5f);
      std::memcpy(p, &s, 2);
      break;
    }
    case 2: std::memcpy(p, &v, 4); break;
    case 3: {
      const auto s = static_cast<uint16_t>(clamp01(v) * 65535.0f + (nearest ? 0.5f : 0.0f));
      std::memcpy(p, &s, 2);
      break;
    }
    default: *p = to_byte(v, nearest); break;
  }
}

inline UCHAR *array_data(JIX_VPTR v) {
  return (v->flags & JIX_VAR_ARRAY) ? v->value.arr->data : reinterpret_cast<UCHAR *>(&v->value);
}

// A temporary [4, w, h] of the read-back type, zero filled; null after
// reporting.
inline JIX_VPTR make_rgba(int out, int w, int h, int action, JIX_ERRSTATE *errstate) {
  JIX_MEMINT dims[3] = {4, w, h};
  JIX_VPTR v = nullptr;
  JIX_MakeTempArrayErrstate(out_array_type(out), 3, dims, JIX_ARR_FILL_ZERO, &v, action, errstate);
  return v;
}

// True when v is a float array of the dimensions [4, w, h]: three of them,
// or fewer when the trailing ones are 1 (as temporaries drop them).
inline bool is_filter_image(JIX_VPTR v, int w, int h) {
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
      case 1: return data + (static_cast<size_t>(y) * nc + c) * row_length + static_cast<size_t>(x) * ss;
      case 2: return data + (static_cast<size_t>(c) * rows + y) * row_length + static_cast<size_t>(x) * ss;
      default: return data + static_cast<size_t>(y) * row_length + (static_cast<size_t>(x) * nc + c) * ss;
    }
  }
};

// The samples at data in the type and interleave of descriptor d, cols x
// rows of them: a tile copy (rows packed, borders included) or the whole
// image (rows at the descriptor's stride).
inline Source source_of(const JIX_GR_IMAGE_DESC &d, const UCHAR *data, int cols, int rows, bool packed) {
  Source s;
  s.data = data;
  s.cols = cols;
  s.rows = rows;
  s.nc = static_cast<int>(d.channels < 1 ? 1 : d.channels > 4 ? 4 : d.channels);
  s.type = d.data_type == 0 ? JIX_TYP_BYTE : d.data_type;
  s.interleave = d.interleave;
  const size_t ss = static_cast<size_t>(sample_size(s.type));
  s.row_length = packed ? static_cast<size_t>(cols) * ss * (s.interleave == 0 ? static_cast<size_t>(s.nc) : 1)
                        : static_cast<size_t>(d.row_length);
  return s;
}

// The samples as RGBA floats: one channel (v, v, v, 1), two (v, v, v, a),
// three (r, g, b, 1), four as they are.
inline void fill_filter_image(const Source &s, float *out) {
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
        case 3: o[0] = v[0], o[1] = v[1], o[2] = v[2], o[3] = 1.0f; break;
        default: o[0] = v[0], o[1] = v[1], o[2] = v[2], o[3] = v[3]; break;
      }
    }
  }
}

// The filters to run: the chain's members (through its Get method with
// ALL set) or the one shader. False when the chain gave no object list.
inline bool filter_list(JIX_HVID shader, int chain, std::vector<JIX_HVID> *out) {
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
inline void call_filter(JIX_HVID filter, JIX_VPTR image, JIX_VPTR out) {
  image->flags = static_cast<UCHAR>(image->flags & ~JIX_VAR_TEMP);
  try {
    JIX_ObjCallMethodByString("FILTER", filter, out, 1, &image, nullptr);
  } catch (...) {
    image->flags |= JIX_VAR_TEMP;
    throw;
  }
  image->flags |= JIX_VAR_TEMP;
}

// Runs the filters of shader over image (a [4, cols, rows] float temporary
// that each answer replaces): all of them, or in read mode the first
// read_position (none for 0). False when the chain gave no object list or
// a FILTER answered another shape (reported into errstate). A FILTER's
// error unwinds through here.
inline bool run_filters(JIX_HVID shader, int chain, bool read, int read_position, Temp &image, int cols, int rows,
                        JIX_ERRSTATE *errstate) {
  std::vector<JIX_HVID> filters;
  if (!filter_list(shader, chain, &filters)) return false;
  size_t n = filters.size();
  if (read && read_position == 0) n = 0;
  if (read && read_position > 0 && static_cast<size_t>(read_position) < n) n = static_cast<size_t>(read_position);
  for (size_t i = 0; i < n; ++i) {
    Temp out(JIX_Gettmp());
    call_filter(filters[i], image.v, out.v);
    if (!is_filter_image(out.v, cols, rows)) {
      JIX_MessageSyscode2(JIX_M_GR2_SHADERFILTERBADRETURN, 0, 0, MSG_SUPPRESS, errstate);
      return false;
    }
    image.reset(out.release());
  }
  return true;
}

// The part (x0, y0, w, h) of the [4, cols, rows] float filter image in the
// read-back type out: the image itself when that is all of it in float,
// else a new array; null after reporting.
inline JIX_VPTR read_region(Temp &image, int cols, int rows, int x0, int y0, int w, int h, int out, bool nearest,
                            JIX_ERRSTATE *errstate) {
  if (out == 2 && w == cols && h == rows) return image.release();
  JIX_VPTR part = make_rgba(out, w, h, MSG_SUPPRESS, errstate);
  if (!part) return nullptr;
  const auto *values = reinterpret_cast<const float *>(array_data(image.v));
  UCHAR *o = array_data(part);
  const size_t es = static_cast<size_t>(out_size(out));
  for (int y = 0; y < h; ++y) {
    const float *row = values + (static_cast<size_t>(y + y0) * cols + x0) * 4;
    for (int k = 0; k < 4 * w; ++k, o += es) store_value(o, row[k], out, nearest);
  }
  return part;
}

// The filter image's count values as bytes, written over its floats.
inline UCHAR *bytes_in_place(JIX_VPTR image, size_t count, bool nearest) {
  const auto *values = reinterpret_cast<const float *>(array_data(image));
  auto *bytes = array_data(image);
  for (size_t k = 0; k < count; ++k) bytes[k] = to_byte(values[k], nearest);
  return bytes;
}

// The descriptor of filtered bytes (4 x cols x rows, pixel interleaved)
// with the tile sizes and border of the image's descriptor like.
inline JIX_GR_IMAGE_DESC filtered_desc(const JIX_GR_IMAGE_DESC &like, UCHAR *bytes, int cols, int rows) {
  JIX_GR_IMAGE_DESC d{};
  d.data = bytes;
  d.width = cols;
  d.height = rows;
  d.channels = 4;
  d.row_length = 4 * static_cast<JIX_LONG>(cols);
  d.interleave = 0;
  d.format = 5;
  d.tile_width = like.tile_width;
  d.tile_height = like.tile_height;
  d.border = like.border;
  d.data_type = JIX_TYP_BYTE;
  d.internal_type = 0;
  return d;
}

// Copies a [4, w, h] result into the output [4, ow, oh] at (ox, oy),
// clipped; es is the bytes of a sample.
inline void place(JIX_VPTR out, JIX_VPTR part, int ox, int oy, int es) {
  const JIX_ARRAY *o = out->value.arr;
  const int ow = static_cast<int>(o->dim[1]), oh = o->n_dim > 2 ? static_cast<int>(o->dim[2]) : 1;
  const bool array = (part->flags & JIX_VAR_ARRAY) != 0;
  const int w = array && part->value.arr->n_dim > 1 ? static_cast<int>(part->value.arr->dim[1]) : 1;
  const int h = array && part->value.arr->n_dim > 2 ? static_cast<int>(part->value.arr->dim[2]) : 1;
  const size_t px = 4 * static_cast<size_t>(es);
  const int x0 = ox > 0 ? ox : 0, x1 = ox + w < ow ? ox + w : ow;
  const int y0 = oy > 0 ? oy : 0, y1 = oy + h < oh ? oy + h : oh;
  if (x1 <= x0) return;
  for (int y = y0; y < y1; ++y)
    std::memcpy(array_data(out) + (static_cast<size_t>(y) * ow + x0) * px,
                array_data(part) + (static_cast<size_t>(y - oy) * w + (x0 - ox)) * px,
                static_cast<size_t>(x1 - x0) * px);
}

}  // namespace jix::image_filter
