// The VRML driver's polylines and polygon meshes: line sets, point sets and
// face sets with their colours, normals and texture coordinates.
//
// What every primitive shares: a Shape with an appearance and one geometry
// node; index lists written as "i," entries with a line break after each
// -1; the points 0 to the largest index used; in a software-transformed
// view every vertex moved by the model-view matrix.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ograph/dest/vrml/vrml_dev.hpp"
#include "export/jix_ogds_geom.h"
#include "export/jix_ogmesa_polygon.h"
#include "export/jix_ogmesa_polyline.h"

namespace jix {
namespace {

// The temporary index list of one draw ("VRML temp conn").
class TempList {
 public:
  // The buffer never grows, so the caller must pass a capacity that covers the longest list its
  // draw can push, including the separators and the repeated vertices of flat lines.
  TempList(size_t capacity, int action, JIX_ERRSTATE *errstate)
      : data_(static_cast<JIX_LONG *>(
            JIX_MemAllocErrstate(capacity * sizeof(JIX_LONG), "VRML temp conn", action, errstate))) {}
  // Frees the buffer on every way out of a draw, early returns included. A failed allocation
  // leaves a null pointer, which is skipped here.
  ~TempList() {
    if (data_) JIX_MemFree(data_, "VRML temp conn", MSG_RET);
  }
  // A copy would hold the same pointer and free the buffer a second time, so copying is ruled out.
  TempList(const TempList &) = delete;
  TempList &operator=(const TempList &) = delete;
  // Has to be checked before the first push, because the constructor reports a failed allocation
  // only through this.
  bool ok() const { return data_ != nullptr; }
  void push(JIX_LONG v) { data_[n_++] = v; }
  // Takes back the last k entries, stopping at an empty list so that the unsigned size cannot wrap
  // round.
  void drop(size_t k) { n_ = n_ >= k ? n_ - k : 0; }
  // Cuts the runs (entries up to a -1) of a line list at the vertices that
  // are not usable: what touches such a vertex is left out, and a piece of
  // fewer than two vertices with it. A list of usable vertices only stays
  // as it is.
  template <typename Usable> void cut_runs(Usable usable) {
    // The -1 test comes first because usable answers false for negative entries, and a separator
    // would otherwise count as a bad vertex.
    if (std::all_of(data_, data_ + n_, [&](JIX_LONG e) { return e == -1 || usable(e); })) return;
    // The list is compacted in place: w is the next free slot and start the first slot of the
    // piece being built. Each entry read writes at most one, so w never overtakes the reading
    // position. With 9 unusable, 0 1 9 2 3 -1 becomes 0 1 -1 2 3 -1, while 0 9 1 2 -1 becomes 1 2
    // -1, as the lone 0 makes no line.
    size_t w = 0, start = 0;
    auto end_run = [&] {
      if (w - start >= 2) {
        data_[w++] = -1;
        start = w;
      } else {
        // Rewinds over a piece of one vertex; for an empty piece, such as the one between a bad
        // vertex and a -1 right after it, this changes nothing.
        w = start;
      }
    };
    for (size_t i = 0; i < n_; ++i) {
      const JIX_LONG e = data_[i];
      if (e == -1 || !usable(e)) {
        end_run();
        continue;
      }
      data_[w++] = e;
    }
    // Closes a last piece that has no -1 of its own. This may add one entry to the list, which the
    // spare entries in the callers' capacities leave room for.
    end_run();
    n_ = w;
  }
  size_t size() const { return n_; }
  JIX_LONG operator[](size_t i) const { return data_[i]; }

 private:
  JIX_LONG *data_;
  size_t n_ = 0;
};

// Writes the list (closed by closing) and answers its largest entry (-1
// for none).
JIX_LONG write_index_list(FILE *out, const TempList &list, const char *closing) {
  // Starting at -1 makes an empty list answer -1, and the callers' loops from 0 up to that value
  // then write no points and no colours.
  JIX_LONG m = -1;
  std::fputs("\t\tcoordIndex [\n\t\t\t", out);
  for (size_t i = 0; i < list.size(); ++i) {
    const JIX_LONG e = list[i];
    if (e > m) m = e;
    std::fprintf(out, "%ld,", static_cast<long>(e));
    if (e == -1) std::fputs("\n\t\t\t", out);
  }
  std::fputs(closing, out);
  return m;
}

// The point of vertex index of an array of values of type and dimension
// as it is written (moved by the model-view matrix in a software-transformed
// view); false for a type that is neither float nor double.
bool vertex_point(JIX_DS_CONTEXT *ctx, const void *vertices, JIX_LONG type, JIX_LONG dimension, JIX_LONG index,
                  float p[3]) {
  // Types 0 and 1 are float and double. A null array is refused here as well, so an index into
  // absent extra vertices counts as unusable instead of being read.
  if (!vertices || (type != 0 && type != 1)) return false;
  const bool two = dimension == 2;
  // The transformed 2D point gets its z from the matrix too, which is why write_vertex puts a
  // literal 0.0 only for untransformed 2D points.
  if (vrml_soft_transformed(ctx)) {
    const double *m = vrml_model_view(ctx);
    if (type == 1) {
      const double *v = static_cast<const double *>(vertices) + index * dimension;
      two ? VRMLD_TransformPoint2d(v, p, m) : VRMLD_TransformPoint3d(v, p, m);
    } else {
      const float *v = static_cast<const float *>(vertices) + index * dimension;
      two ? VRMLD_TransformPoint2f(v, p, m) : VRMLD_TransformPoint3f(v, p, m);
    }
    return true;
  }
  p[2] = 0.0f;
  for (int i = 0; i < (two ? 2 : 3); ++i)
    p[i] = type == 1 ? static_cast<float>(static_cast<const double *>(vertices)[index * dimension + i])
                     : static_cast<const float *>(vertices)[index * dimension + i];
  return true;
}

// One vertex; a type that is neither float nor double writes nothing. A
// vertex at a non-finite point is written as the origin: no index list
// refers to it.
void write_vertex(JIX_DS_CONTEXT *ctx, FILE *out, const void *vertices, JIX_LONG type, JIX_LONG dimension,
                  JIX_LONG index) {
  // Exactly one line is written for each vertex of a known type, even a non-finite one: coordIndex
  // counts positions in the point list, so leaving one out would shift every later vertex.
  float p[3];
  if (!vertex_point(ctx, vertices, type, dimension, index, p)) return;
  if (!vrml_finite(p))
    std::fputs("\t\t\t0.0 0.0 0.0,\n", out);
  else if (dimension == 2 && !vrml_soft_transformed(ctx))
    std::fprintf(out, "\t\t\t%f %f 0.0,\n", p[0], p[1]);
  else
    std::fprintf(out, "\t\t\t%f %f %f,\n", p[0], p[1], p[2]);
}

// The vertices an index list may refer to: those at finite points, of the
// vertex array below n and of the extra vertices from n on.
class FiniteVertices {
 public:
  FiniteVertices(JIX_DS_CONTEXT *ctx, const void *vertices, const void *extra, JIX_LONG type, JIX_LONG dimension,
                 JIX_LONG n)
      : ctx_(ctx), vertices_(vertices), extra_(extra), type_(type), dimension_(dimension), n_(n) {}
  bool operator()(JIX_LONG index) const {
    // Separators and negative indices are never usable, so a caller that lets -1 through has to
    // test for it itself.
    if (index < 0) return false;
    // Tests the point as it will be written, after any model-view transform, since a finite vertex
    // can still land on a non-finite point through the division by w.
    float p[3];
    const bool ok = index < n_ ? vertex_point(ctx_, vertices_, type_, dimension_, index, p)
                               : vertex_point(ctx_, extra_, type_, dimension_, index - n_, p);
    return ok && vrml_finite(p);
  }

 private:
  JIX_DS_CONTEXT *ctx_;
  const void *vertices_, *extra_;
  JIX_LONG type_, dimension_, n_;
};

void begin_points(FILE *out) { std::fputs("\t\tcoord Coordinate {\n\t\t\tpoint [\n", out); }
void end_list(FILE *out) { std::fputs("\t\t\t]\n\t\t}\n", out); }

// The points 0 to m: the vertex array, then the extra vertices from n on.
void write_points(JIX_DS_CONTEXT *ctx, FILE *out, const void *vertices, const void *extra, JIX_LONG type,
                  JIX_LONG dimension, JIX_LONG n, JIX_LONG m) {
  begin_points(out);
  // Point i has to be vertex i, because the index lists are written with the original vertex
  // numbers. With n = 4 and m = 5, points 4 and 5 are the extra vertices 0 and 1.
  for (JIX_LONG i = 0; i <= m; ++i) {
    if (i < n)
      write_vertex(ctx, out, vertices, type, dimension, i);
    else
      write_vertex(ctx, out, extra, type, dimension, i - n);
  }
  end_list(out);
}

void write_rgb(FILE *out, float r, float g, float b) { std::fprintf(out, "\t\t\t%.4f %.4f %.4f,\n", r, g, b); }

// Colour i of a crayon sequence; an indexed destination's index goes
// through its lookup table.
void write_crayon(JIX_DS_CONTEXT *ctx, FILE *out, JIX_DS_CRAYONS *seq, JIX_LONG i) {
  UCHAR c[4] = {0, 0, 0, 255};
  JIX_DSGetCrayonAt(seq, c, i, 0);
  // In this colour model only the first byte of the crayon counts: it is an index, not a red
  // component.
  if (ctx->color_model == 1) {
    float rgb[3] = {0, 0, 0};
    vrml_index_colour(ctx, c[0], rgb);
    write_rgb(out, rgb[0], rgb[1], rgb[2]);
    return;
  }
  write_rgb(out, static_cast<float>(c[0] / 255.0), static_cast<float>(c[1] / 255.0),
            static_cast<float>(c[2] / 255.0));
}

void write_current(FILE *out, const JIX_VRML_CONTEXT *v) {
  write_rgb(out, v->colour[0], v->colour[1], v->colour[2]);
}

void begin_colours(FILE *out) { std::fputs("\t\tcolor Color {\n\t\t\tcolor [\n", out); }

void index_line(FILE *out, JIX_LONG value) { std::fprintf(out, "\t\t\t%ld,\n", static_cast<long>(value)); }

// The first entry of every run (entries up to and including a -1).
void write_run_starts(FILE *out, const TempList &list) {
  // Gives one index per run, as colorPerVertex FALSE expects one colour per polyline. For 4 5 -1 7
  // 8 -1 it writes 4 and 7.
  bool start = true;
  for (size_t i = 0; i < list.size(); ++i) {
    if (start) index_line(out, list[i]);
    start = list[i] == -1;
  }
}

// Walks the groups {k, i1 .. ik} of a connectivity list: fn(ordinal, k,
// indices) for every non-empty group that fits in the list.
template <typename Fn> void walk_groups(const JIX_LONG *conn, JIX_LONG length, Fn fn) {
  if (!conn) return;
  // pos stands on a group's count and ordinal numbers the non-empty groups. For {3,0,1,2, 0,
  // 2,4,5} fn is called with ordinal 0, k 3, offset 1 and then with ordinal 1, k 2, offset 6; the
  // empty group uses up its entry but no ordinal.
  JIX_LONG pos = 0, ordinal = 0;
  while (pos < length) {
    const JIX_LONG k = conn[pos];
    // A negative count or a group that runs past the end stops the walk, since the start of the
    // next group can no longer be known. Groups before it have already been handed on.
    if (k < 0 || pos + k >= length) break;
    // The last argument is the offset of the group's first index within the whole list, which lets
    // a caller read arrays that run parallel to the list, such as the polygon hints.
    if (k > 0) fn(ordinal++, k, conn + pos + 1, pos + 1);
    pos += k + 1;
  }
}

template <typename T> void transform_point(const T *v, int dimension, float *out, const double *m) {
  // The matrix is stored by columns, with the translation in elements 12 to 14; a 2D point is
  // taken at z = 0. The sums are formed in double and narrowed to float only at the end.
  const double x = v[0], y = v[1], z = dimension == 3 ? static_cast<double>(v[2]) : 0.0;
  // A w of 0 makes the quotients infinite or NaN; the finite checks then keep such a vertex out of
  // the index lists.
  const double w = x * m[3] + y * m[7] + z * m[11] + m[15];
  out[0] = static_cast<float>((x * m[0] + y * m[4] + z * m[8] + m[12]) / w);
  out[1] = static_cast<float>((x * m[1] + y * m[5] + z * m[9] + m[13]) / w);
  out[2] = static_cast<float>((x * m[2] + y * m[6] + z * m[10] + m[14]) / w);
}

// Prepares a crayon sequence when the colour is there: false when that failed.
bool prepare(JIX_DS_CRAYONS *seq, bool present, JIX_DS_CONTEXT *ctx, JIX_GR_COLOR *colour, bool *ready, int action,
             JIX_ERRSTATE *errstate) {
  *ready = false;
  // An absent colour counts as success with ready left false, so callers can tell no colours from
  // a failed preparation.
  if (!present) return true;
  if (!JIX_DSPrepareCrayons(seq, ctx, colour, action, errstate)) return false;
  *ready = true;
  return true;
}

void shape_end(FILE *out) { std::fputs("\t}\n}\n", out); }

// A whole PointSet shape of the points walk gives (it calls its function
// with the part's ordinal and the vertex), each point coloured by its
// vertex, else by its part, else by the current colour.
template <typename Walk>
void write_point_set(JIX_DS_CONTEXT *ctx, FILE *out, const void *vertices, JIX_LONG type, JIX_LONG dimension,
                     Walk walk, JIX_DS_CRAYONS *vertex_seq, JIX_DS_CRAYONS *part_seq) {
  std::fputs("Shape {\n\tappearance Appearance {}\n\tgeometry PointSet {\n", out);
  begin_points(out);
  // walk runs twice, once for the points and once for the colours. It must give the same vertices
  // in the same order both times, because a PointSet pairs colours and points by position.
  walk([&](JIX_LONG, JIX_LONG vi) { write_vertex(ctx, out, vertices, type, dimension, vi); });
  end_list(out);
  begin_colours(out);
  walk([&](JIX_LONG i, JIX_LONG vi) {
    if (vertex_seq)
      write_crayon(ctx, out, vertex_seq, vi);
    else if (part_seq)
      write_crayon(ctx, out, part_seq, i);
    else
      write_current(out, vrml_of(ctx));
  });
  end_list(out);
  shape_end(out);
}

// The Color node of the colours 0 to last of a sequence.
void write_colours(JIX_DS_CONTEXT *ctx, FILE *out, JIX_DS_CRAYONS *seq, JIX_LONG last) {
  begin_colours(out);
  for (JIX_LONG i = 0; i <= last; ++i) write_crayon(ctx, out, seq, i);
  end_list(out);
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

void VRMLD_TransformPoint3f(const float *v, float *out, const double *m) { transform_point(v, 3, out, m); }
void VRMLD_TransformPoint3d(const double *v, float *out, const double *m) { transform_point(v, 3, out, m); }
void VRMLD_TransformPoint2f(const float *v, float *out, const double *m) { transform_point(v, 2, out, m); }
void VRMLD_TransformPoint2d(const double *v, float *out, const double *m) { transform_point(v, 2, out, m); }

// Given the inverse of the model-view matrix, this multiplies by its transpose, which keeps
// normals perpendicular to the surface under uneven scaling. The translation is ignored and the
// result is not of unit length; VRMLD_DrawPolygon normalizes it.
void VRMLD_TransformNormal(const float *normal, float *out, const double *a) {
  for (int i = 0; i < 3; ++i)
    out[i] = static_cast<float>(normal[0] * a[4 * i] + normal[1] * a[4 * i + 1] + normal[2] * a[4 * i + 2]);
}

// ---- Polylines ----------------------------------------------------------------

void *VRMLD_CreatePolyline(JIX_DS_CONTEXT *, void *desc_in, int owns, int action, JIX_ERRSTATE *errstate) {
  const auto *d = static_cast<const JIX_DS_POLYLINE_DESC *>(desc_in);
  auto *r = static_cast<JIX_VRML_POLYLINE *>(
      JIX_MemAllocErrstate(sizeof(JIX_VRML_POLYLINE), "VRML PolyLine cache", action, errstate));
  if (!r) return nullptr;
  // Zeroing first means that colour flags and structures not set below read as absent.
  std::memset(r, 0, sizeof *r);
  r->n_vertices = d->n_vertices;
  r->dimension = d->dimension;
  // The arrays are taken over by pointer, so they must stay valid as long as the record does. With
  // owns set, the record frees the vertices, extra vertices and connectivity when it is destroyed.
  r->vertices = d->vertices;
  r->extra_vertices = d->extra_vertices;
  r->vertex_type = d->vertex_type;
  r->conn = d->conn;
  r->conn_length = d->conn_length;
  r->part_map = d->polyline_ids;
  r->hide_count = d->hide_count;
  r->hide_flags = d->hide_flags;
  if (d->polyline_colors) {
    r->has_line_colours = 1;
    r->line_colours = *d->polyline_colors;
  }
  if (d->vertex_colors) {
    r->has_vertex_colours = 1;
    r->vertex_colours = *d->vertex_colors;
  }
  if (d->extra_vertex_colors) r->extra_vertex_colours = *d->extra_vertex_colors;
  r->strip = d->strip;
  r->owns_arrays = owns ? 1 : 0;
  return r;
}

int VRMLD_DestroyPolyline(JIX_DS_CONTEXT *, void *record, int action, JIX_ERRSTATE *errstate) {
  auto *r = static_cast<JIX_VRML_POLYLINE *>(record);
  // Destroying a null record counts as success.
  if (!r) return 1;
  // Only these three arrays ever pass to the record; the part map and the hide flags stay with the
  // caller even when owns was set.
  if (r->owns_arrays) {
    if (r->vertices) JIX_MemFree(r->vertices, "vrml line verts", MSG_RET);
    if (r->extra_vertices) JIX_MemFree(r->extra_vertices, "vrml line extra verts", MSG_RET);
    if (r->conn) JIX_MemFree(r->conn, "vrml line connect", MSG_RET);
  }
  return JIX_MemFreeErrstate(r, "vrml line cache", action, errstate);
}

UCHAR VRMLD_PolylineHidden(const JIX_VRML_POLYLINE *r, JIX_LONG part) {
  if (!r->hide_flags || r->hide_count <= 0) return 0;
  // The last flag holds for all parts beyond the list. With flags {0, 1}, part 5 reads flag 1 and
  // is hidden, and a single flag governs every part.
  return r->hide_flags[part < r->hide_count ? part : r->hide_count - 1];
}

void VRMLD_DrawPolyline(JIX_DS_CONTEXT *ctx, void *record, int action, JIX_ERRSTATE *errstate) {
  auto *r = static_cast<JIX_VRML_POLYLINE *>(record);
  JIX_VRML_CONTEXT *v = vrml_of(ctx);
  FILE *out = vrml_out(ctx);
  if (!r || !out) return;
  // All sequences are prepared before anything is written, so a failed preparation leaves no
  // half-finished Shape in the file. Vertex colours take precedence: line colours are not even
  // prepared when they are there.
  JIX_DS_CRAYONS vseq{}, xseq{}, lseq{};
  bool has_v = false, has_x = false, has_l = false;
  if (r->has_vertex_colours) {
    if (!prepare(&vseq, true, ctx, &r->vertex_colours, &has_v, action, errstate)) return;
    if (r->extra_vertices && !prepare(&xseq, true, ctx, &r->extra_vertex_colours, &has_x, action, errstate)) return;
  } else if (!prepare(&lseq, r->has_line_colours != 0, ctx, &r->line_colours, &has_l, action, errstate)) {
    return;
  }
  const JIX_LONG n = r->n_vertices;
  const FiniteVertices usable(ctx, r->vertices, r->extra_vertices, r->vertex_type, r->dimension, n);
  if (ctx->style == 0) {
    auto walk = [&](auto fn) {
      walk_groups(r->conn, r->conn_length, [&](JIX_LONG i, JIX_LONG k, const JIX_LONG *idx, JIX_LONG) {
        if (VRMLD_PolylineHidden(r, i)) return;
        for (JIX_LONG j = 0; j < k; ++j)
          if (usable(idx[j])) fn(i, idx[j]);
      });
    };
    write_point_set(ctx, out, r->vertices, r->vertex_type, r->dimension, walk, has_v ? &vseq : nullptr,
                    has_l ? &lseq : nullptr);
    return;
  }
  const size_t capacity = r->conn ? static_cast<size_t>(std::max<JIX_LONG>(3 * r->conn_length, 3 * n)) + 4
                                  : static_cast<size_t>(3 * n) + (r->strip == 1 && r->conn_length == 1 ? 7 : 4);
  // Allocated before the Shape is opened, so running out of memory writes nothing either.
  TempList list(capacity, action, errstate);
  if (!list.ok()) return;
  std::fputs("Shape {\n", out);
  if (r->has_vertex_colours || r->has_line_colours)
    std::fputs("\tappearance Appearance {}\n", out);
  else
    vrml_unlit_appearance(v);
  std::fputs("\tgeometry IndexedLineSet {\n", out);
  const bool flat = ctx->shading == 0;
  // Colours by vertex would be blended along the line, so a flat strip is split into one run per
  // edge, each of which can carry a single colour. The strip 0 1 2 becomes 0 1 -1 1 2 -1.
  const bool flat_strip = flat && r->strip == 1;
  // One group: its vertices, then the group's end.
  auto add_group = [&](JIX_LONG k, auto vertex_at) {
    for (JIX_LONG pos = 0; pos < k; ++pos) {
      const JIX_LONG vi = vertex_at(pos);
      list.push(vi);
      // Unconnected segments: every second vertex ends a run, so a b c d gives a b -1 c d -1. A
      // leftover vertex from an odd count is closed after the loop.
      if (r->strip == 0 && pos % 2 == 1) list.push(-1);
      if (flat_strip && pos > 0) {
        list.push(-1);
        list.push(vi);
      }
    }
    // Takes back the -1 and the repeated vertex that were pushed for an edge that does not follow;
    // the line below then ends the last edge. For a one-vertex group after another group, the two
    // entries are that vertex and the earlier group's -1, which the next push puts back.
    if (flat_strip) list.drop(2);
    if (r->strip == 1 || (r->strip == 0 && k % 2 == 1)) list.push(-1);
  };
  JIX_LONG drawn = 0, hidden = 0;
  auto part_of = [&](JIX_LONG i) { return r->part_map ? r->part_map[i] : i; };
  if (r->conn) {
    walk_groups(r->conn, r->conn_length, [&](JIX_LONG i, JIX_LONG k, const JIX_LONG *idx, JIX_LONG) {
      if (VRMLD_PolylineHidden(r, part_of(i))) {
        ++hidden;
        return;
      }
      ++drawn;
      add_group(k, [&](JIX_LONG pos) { return idx[pos]; });
    });
  } else if (n > 0) {
    // Without connectivity, conn_length serves as a flag: 1 asks for a closed strip. Vertex 0 is
    // then repeated at the end, so n = 4 gives 0 1 2 3 0.
    const bool closed = r->strip == 1 && r->conn_length == 1;
    add_group(closed ? n + 1 : n, [&](JIX_LONG pos) { return pos < n ? pos : 0; });
  }
  // Must come before the list is written, because m, the points and the run starts are all taken
  // from the cut list.
  list.cut_runs(usable);
  const JIX_LONG m = write_index_list(out, list, "]\n");
  write_points(ctx, out, r->vertices, r->extra_vertices, r->vertex_type, r->dimension, n, m);
  // Each edge of a flat strip is a run of its own here, so it takes the colour of its first
  // vertex: 0 1 -1 1 2 -1 gives the colour indices 0 and 1.
  if (flat && has_v) {
    std::fputs("\t\tcolorPerVertex FALSE\n\t\tcolorIndex [\n", out);
    write_run_starts(out, list);
    std::fputs("]\n", out);
  }
  if (has_v) {
    begin_colours(out);
    // Colours run over the same range as the points, because without a colorIndex the coordinate
    // indices select the colours as well. Extra vertices that have no colours of their own get the
    // current colour.
    for (JIX_LONG i = 0; i <= m; ++i) {
      if (i < n)
        write_crayon(ctx, out, &vseq, i);
      else if (has_x)
        write_crayon(ctx, out, &xseq, i - n);
      else
        write_current(out, v);
    }
    end_list(out);
  } else if (has_l && r->conn) {
    write_colours(ctx, out, &lseq, drawn + hidden - 1);
    std::fputs("\t\tcolorPerVertex FALSE\n\t\tcolorIndex [\n", out);
    walk_groups(r->conn, r->conn_length, [&](JIX_LONG i, JIX_LONG k, const JIX_LONG *idx, JIX_LONG) {
      const JIX_LONG part = part_of(i);
      if (VRMLD_PolylineHidden(r, part)) return;
      // An edge that touches an unusable vertex was cut from the list, so it gets no colour index;
      // in a flat strip an entry for it would shift the colours of all edges after it.
      for (JIX_LONG j = 0; j + 1 < k; ++j)
        if (usable(idx[j]) && usable(idx[j + 1])) index_line(out, part);
    });
    std::fputs("\t\t]\n", out);
  }
  shape_end(out);
}

// ---- Polygon meshes -------------------------------------------------------------

void *VRMLD_CreatePolygon(JIX_DS_CONTEXT *, void *desc_in, JIX_ULONG ownership, int action, JIX_ERRSTATE *errstate) {
  const auto *d = static_cast<const JIX_DS_POLYGON_DESC *>(desc_in);
  // Empty groups are not counted, in line with the ordinals walk_groups hands out when the
  // polygons are drawn.
  JIX_LONG count = 0;
  if (d->conn)
    walk_groups(d->conn, d->conn_length, [&](JIX_LONG, JIX_LONG, const JIX_LONG *, JIX_LONG) { ++count; });
  else
    count = 1;
  auto *r = static_cast<JIX_VRML_POLYGON *>(
      JIX_MemAllocErrstate(sizeof(JIX_VRML_POLYGON), "VRML Polygon cache", action, errstate));
  if (!r) return nullptr;
  std::memset(r, 0, sizeof *r);
  r->n_polygons = count;
  r->n_vertices = d->n_vertices;
  r->dimension = d->dimension;
  r->vertices = d->vertices;
  r->vertex_type = d->vertex_type;
  r->conn = d->conn;
  r->conn_length = d->conn_length;
  r->line_conn = d->line_conn;
  r->line_conn_length = d->line_conn_length;
  r->hide_count = d->hide_count;
  r->hide = d->hide;
  r->ownership = ownership;
  r->hints = d->hints;
  JIX_ERRSTATE local{};
  // The allocations below suppress their messages and only record the error, so there has to be an
  // error state even when the caller gave none; fail raises it later.
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  // Frees what was made here before raising the error with the caller's action, so nothing is left
  // behind whatever that action does. The caller's own arrays are not touched.
  auto fail = [&]() -> void * {
    if (!d->conn && r->conn) JIX_MemFree(r->conn, "VRML Polygon connect", MSG_INFO);
    JIX_MemFree(r, "VRML Polygon Cache", MSG_INFO);
    JIX_MessageThrowErrstate(action, es);
    return nullptr;
  };
  const JIX_LONG n = d->n_vertices;
  // Without connectivity all vertices form one polygon, so the list is made up here: three
  // vertices give {3, 0, 1, 2}. The record owns it through the added bit. This has to precede the
  // normals, which are computed from the list.
  if (!r->conn) {
    auto *conn = static_cast<JIX_LONG *>(JIX_MemAllocErrstate(static_cast<size_t>(n + 1) * sizeof(JIX_LONG),
                                                              "VRML Polygon connect", MSG_SUPPRESS, es));
    if (!conn) return fail();
    conn[0] = n;
    for (JIX_LONG i = 0; i < n; ++i) conn[i + 1] = i;
    r->conn = conn;
    r->conn_length = n + 1;
    r->ownership |= JIX_VRML_OWN_CONN;
  }
  if (d->part_colors) {
    r->has_polygon_colours = 1;
    r->polygon_colours = *d->part_colors;
  }
  if (d->vert_colors) {
    r->has_vertex_colours = 1;
    r->vertex_colours = *d->vert_colors;
  }
  if (d->normals) {
    // Normals supplied by the caller keep whatever ownership bit the caller passed.
    r->normals = d->normals;
  } else if (d->dimension == 3 && n > 0) {
    auto *normals = static_cast<float *>(
        JIX_MemAllocErrstate(static_cast<size_t>(n) * 3 * sizeof(float), "VRML Normals", MSG_SUPPRESS, es));
    if (!normals) return fail();
    if (d->vertex_type == 1)
      JIX_DSComputePolyNormals_d(static_cast<const double *>(d->vertices), n, r->conn, r->conn_length, normals,
                                 nullptr);
    else
      JIX_DSComputePolyNormals(static_cast<const float *>(d->vertices), n, r->conn, r->conn_length, normals,
                               nullptr);
    r->normals = normals;
    r->ownership |= JIX_VRML_OWN_NORMALS;
  } else {
    // No normals are made for 2D vertices, and the draw then writes no Normal node. The bit is
    // cleared so that the record claims nothing it does not hold.
    r->ownership &= ~static_cast<JIX_ULONG>(JIX_VRML_OWN_NORMALS);
  }
  r->tex_coords = d->tex_coords;
  return r;
}

int VRMLD_DestroyPolygon(JIX_DS_CONTEXT *, void *record, int action, JIX_ERRSTATE *errstate) {
  auto *r = static_cast<JIX_VRML_POLYGON *>(record);
  if (!r) return 1;
  // Frees an array only when its own bit is set; each array is owned independently, so the caller
  // can hand over some and keep others.
  auto free_owned = [&](void *p, JIX_ULONG bit, const char *purpose) {
    if (p && (r->ownership & bit)) JIX_MemFree(p, purpose, MSG_RET);
  };
  free_owned(r->conn, JIX_VRML_OWN_CONN, "vrml connect");
  free_owned(r->vertices, JIX_VRML_OWN_VERTICES, "vrml verts");
  free_owned(r->normals, JIX_VRML_OWN_NORMALS, "vrml normals");
  free_owned(r->tex_coords, JIX_VRML_OWN_TEXCOORDS, "vrml texture coords");
  free_owned(r->hints, JIX_VRML_OWN_HINTS, "vrml hints");
  free_owned(r->line_conn, JIX_VRML_OWN_LINE_CONN, "vrml line connect");
  return JIX_MemFreeErrstate(r, "vrml cache", action, errstate);
}

UCHAR VRMLD_PolygonHidden(const JIX_VRML_POLYGON *r, JIX_LONG polygon) {
  if (!r->hide || r->hide_count <= 0) return 0;
  // As with polylines, the last flag stands for all polygons past the end of the list.
  return r->hide[polygon < r->hide_count ? polygon : r->hide_count - 1];
}

void VRMLD_DrawPolygon(JIX_DS_CONTEXT *ctx, void *record, int action, JIX_ERRSTATE *errstate) {
  auto *r = static_cast<JIX_VRML_POLYGON *>(record);
  JIX_VRML_CONTEXT *v = vrml_of(ctx);
  FILE *out = vrml_out(ctx);
  if (!r || !out) return;
  JIX_DS_CRAYONS vseq{}, pseq{};
  bool has_v = false, has_p = false;
  if (r->has_vertex_colours) {
    if (!prepare(&vseq, true, ctx, &r->vertex_colours, &has_v, action, errstate)) return;
  } else if (!prepare(&pseq, r->has_polygon_colours != 0, ctx, &r->polygon_colours, &has_p, action, errstate)) {
    return;
  }
  const bool flat = ctx->shading == 0;
  const JIX_LONG style = ctx->style;
  const FiniteVertices usable(ctx, r->vertices, nullptr, r->vertex_type, r->dimension, r->n_vertices);
  // Hidden polygons are passed on with a flag instead of being skipped, so that callers can count
  // them and the ordinals keep matching the polygon colours.
  auto walk = [&](auto fn) {
    walk_groups(r->conn, r->conn_length, [&](JIX_LONG i, JIX_LONG k, const JIX_LONG *idx, JIX_LONG at) {
      fn(i, k, idx, at, VRMLD_PolygonHidden(r, i) != 0);
    });
  };
  // Style 2 writes filled faces further down, and every other style falls through to the outlines
  // at the end.
  if (style == 0 || style == 16) {
    auto points = [&](auto fn) {
      walk([&](JIX_LONG i, JIX_LONG k, const JIX_LONG *idx, JIX_LONG at, bool hide) {
        if (hide) return;
        // The hints run parallel to the connectivity list, counts included. In {3,0,1,2, 3,2,1,3}
        // the second triangle has at = 5 and reads hints 5 to 7. A vertex whose lowest hint bit is
        // set gives no point.
        for (JIX_LONG j = 0; j < k; ++j)
          if ((!r->hints || !(r->hints[at + j] & 1)) && usable(idx[j])) fn(i, idx[j]);
      });
    };
    write_point_set(ctx, out, r->vertices, r->vertex_type, r->dimension, points, has_v ? &vseq : nullptr,
                    has_p ? &pseq : nullptr);
    return;
  }
  JIX_LONG drawn = 0, hidden = 0;
  if (style == 2) {
    // A face with a vertex at a non-finite point is cut into a fan of
    // triangles from its first vertex: 4 entries for each of fewer than its
    // vertices.
    TempList list(4 * static_cast<size_t>(r->conn_length) + 4, action, errstate);
    if (!list.ok()) return;
    std::fputs("Shape {\n\tappearance Appearance {\n", out);
    if (v->tex_pixels) VRMLD_WritePixelTexture(ctx);
    const float *c = v->colour;
    // Unlit, the current colour is written as emissive too, so that it shows without any light.
    // With vertex colours no Material is written at all and the Color node alone colours the
    // faces.
    if (!v->lighting) {
      if (!has_v)
        std::fprintf(out,
                     "\t\tmaterial Material {\n\t\t\tdiffuseColor %.4f %.4f %.4f\n"
                     "\t\t\temissiveColor %.4f %.4f %.4f\n\t\t}\n",
                     c[0], c[1], c[2], c[0], c[1], c[2]);
    } else {
      // Unpacks a colour word with red in the lowest byte: 0x0000FF gives 1, 0, 0.
      auto bytes = [](JIX_ULONG w, double *rgb) {
        for (int i = 0; i < 3; ++i) rgb[i] = ((w >> (8 * i)) & 0xFF) / 255.0;
      };
      std::fprintf(out, "\t\tmaterial Material {\n\t\t\tdiffuseColor %.4f %.4f %.4f\n", c[0], c[1], c[2]);
      if (has_v) {
        std::fprintf(out, "\t\t\tspecularColor %.4f %.4f %.4f\n", 1.0, 1.0, 1.0);
        std::fprintf(out, "\t\t\temissiveColor %.4f %.4f %.4f\n", 0.0, 0.0, 0.0);
      } else {
        double rgb[3];
        if ((ctx->flags & JIX_DS_CTX_F_DIFFUSE) && (ctx->diffuse & 0xFFFFFF)) {
          bytes(ctx->diffuse, rgb);
          std::fprintf(out, "\t\t\tdiffuseColor %.4f %.4f %.4f\n", rgb[0], rgb[1], rgb[2]);
        }
        if (ctx->flags & JIX_DS_CTX_F_SPECULAR) {
          bytes(ctx->specular, rgb);
        } else {
          rgb[0] = rgb[1] = rgb[2] = 1.0;
        }
        std::fprintf(out, "\t\t\tspecularColor %.4f %.4f %.4f\n", rgb[0], rgb[1], rgb[2]);
        if (ctx->flags & JIX_DS_CTX_F_EMISSION) {
          bytes(ctx->emission, rgb);
          std::fprintf(out, "\t\t\temissiveColor %.4f %.4f %.4f\n", rgb[0], rgb[1], rgb[2]);
        } else {
          std::fprintf(out, "\t\t\temissiveColor %.4f %.4f %.4f\n", c[0], c[1], c[2]);
        }
      }
      // The ambient colour is averaged because VRML takes a single intensity, and the shininess is
      // divided down because VRML expects 0 to 1: 64 becomes 0.5.
      std::fprintf(out, "\t\t\tambientIntensity %.4f\n\t\t\tshininess %.4f\n\t\t\ttransparency %.4f\n\t\t}\n",
                   (v->ambient[0] + v->ambient[1] + v->ambient[2]) / 3.0, ctx->shininess / 128.0, 0.0);
    }
    std::fputs("\t}\n\tgeometry IndexedFaceSet {\n", out);
    // solid TRUE lets the browser leave out back faces, so it is written only when culling is on.
    std::fputs(v->culling == 1 ? "\t\tsolid TRUE\n" : "\t\tsolid FALSE\n", out);
    // The faces written: the polygon of each and its first vertex, which
    // gives a flat face its colour and normal.
    struct Face {
      JIX_LONG polygon, first;
    };
    // Must keep one entry per run of the list, in the same order: the colour and normal indices
    // below are written from it, one per face.
    std::vector<Face> faces;
    walk([&](JIX_LONG i, JIX_LONG k, const JIX_LONG *idx, JIX_LONG, bool hide) {
      if (hide) {
        ++hidden;
        return;
      }
      ++drawn;
      if (std::all_of(idx, idx + k, usable)) {
        for (JIX_LONG j = 0; j < k; ++j) list.push(idx[j]);
        list.push(-1);
        faces.push_back({i, idx[0]});
        return;
      }
      // As the renderer draws the face: the triangles of the fan whose
      // three vertices are at finite points.
      for (JIX_LONG t = 1; t + 1 < k; ++t) {
        if (!usable(idx[0]) || !usable(idx[t]) || !usable(idx[t + 1])) continue;
        for (JIX_LONG e : {idx[0], idx[t], idx[t + 1], JIX_LONG{-1}}) list.push(e);
        faces.push_back({i, idx[0]});
      }
    });
    const JIX_LONG m = write_index_list(out, list, "\t\t\t]\n");
    write_points(ctx, out, r->vertices, nullptr, r->vertex_type, r->dimension, r->n_vertices, m);
    auto face_starts = [&]() {
      for (const Face &f : faces) index_line(out, f.first);
    };
    if (has_v) {
      write_colours(ctx, out, &vseq, m);
      if (flat) {
        std::fputs("\t\tcolorPerVertex FALSE\n\t\tcolorIndex [\n", out);
        face_starts();
        std::fputs("\t\t]\n", out);
      }
    } else if (has_p) {
      // One colour is written for every polygon, hidden ones too, because the face indices are
      // polygon ordinals. With the second of three hidden, colours 0 to 2 are written and the
      // indices are 0 and 2.
      write_colours(ctx, out, &pseq, drawn + hidden - 1);
      std::fputs("\t\tcolorPerVertex FALSE\n\t\tcolorIndex [\n", out);
      for (const Face &f : faces) index_line(out, f.polygon);
      std::fputs("\t\t]\n", out);
    }
    if (r->normals) {
      double inverse[16];
      const bool soft = vrml_soft_transformed(ctx);
      // Normals have to follow the vertices, which are written already transformed in this view;
      // otherwise the two would lie in different coordinate systems.
      if (soft) JIX_MMInvertMat_d(vrml_model_view(ctx), inverse);
      std::fputs("\t\tnormal Normal {\n\t\t\tvector [\n", out);
      for (JIX_LONG i = 0; i <= m && i < r->n_vertices; ++i) {
        // Works on a copy, so the record's normals stay as they are for the next draw.
        float nv[3];
        if (soft)
          VRMLD_TransformNormal(r->normals + 3 * i, nv, inverse);
        else
          std::memcpy(nv, r->normals + 3 * i, sizeof nv);
        const float len2 = nv[0] * nv[0] + nv[1] * nv[1] + nv[2] * nv[2];
        // A zero or NaN normal fails this test and is replaced by 0 0 1, which avoids a division
        // by zero and keeps the normals in step with the points. The normal 3 0 4 has len2 = 25
        // and becomes 0.6 0 0.8.
        if (len2 > 0.0f) {
          const float len = std::sqrt(len2);
          for (float &e : nv) e /= len;
        } else {
          nv[0] = nv[1] = 0.0f;
          nv[2] = 1.0f;
        }
        std::fprintf(out, "\t\t\t%f %f %f,\n", nv[0], nv[1], nv[2]);
      }
      end_list(out);
      // A flat face uses the normal of its first vertex, the same choice as for its colour.
      if (flat) {
        std::fputs("\t\tnormalPerVertex FALSE\n\t\tnormalIndex [\n", out);
        face_starts();
        std::fputs("\t\t\t]\n", out);
      }
    }
    if (r->tex_coords) {
      double fs = 1.0, ft = 1.0;
      if (v->tex_coord_scale == 1 && v->tex_width > 0 && v->tex_height > 0) {
        // Answers the next power of two divided by the size. For 100 the logarithm is about 6.64,
        // p goes from 6 to 7 and the factor is 128 / 100 = 1.28, so a coordinate of 0.5 is written
        // as 0.64.
        auto padded = [](int size) {
          const double l = std::log(static_cast<double>(size)) / 0.6931471805599453;
          int p = static_cast<int>(l);
          if (p != l) ++p;
          return std::ldexp(1.0, p) / size;
        };
        fs = padded(v->tex_width);
        ft = padded(v->tex_height);
      }
      std::fputs("\t\ttexCoord TextureCoordinate {\n\t\t\tpoint [\n", out);
      for (JIX_LONG i = 0; i <= m && i < r->n_vertices; ++i)
        std::fprintf(out, "\t\t\t%f %f,\n", r->tex_coords[2 * i] * fs, r->tex_coords[2 * i + 1] * ft);
      end_list(out);
    }
    shape_end(out);
    return;
  }
  // The line style: the outlines, each edge broken where its flag says.
  TempList list(3 * static_cast<size_t>(r->conn_length) + 4, action, errstate);
  if (!list.ok()) return;
  std::fputs("Shape {\n", out);
  if (has_v || has_p)
    std::fputs("\tappearance Appearance {}\n", out);
  else
    vrml_unlit_appearance(v);
  std::fputs("\tgeometry IndexedLineSet {\n", out);
  walk([&](JIX_LONG, JIX_LONG k, const JIX_LONG *idx, JIX_LONG at, bool hide) {
    if (hide) return;
    // Bit 0 of a vertex's hint hides the edge that leaves it. A vertex is added when the edge
    // before or after it is visible. For 0 1 2 with the edge from 1 to 2 hidden, the result is 0 1
    // -1 2 0 -1.
    int previous_hidden = 1, current = 0;
    // True while a run has been started and not yet ended by a -1.
    bool open = false;
    auto add = [&](JIX_LONG vi) {
      list.push(vi);
      // In flat shading each further vertex ends one edge and starts the next, so the edges become
      // separate runs.
      if (flat && open) {
        list.push(-1);
        list.push(vi);
      }
      open = true;
    };
    for (JIX_LONG j = 0; j < k; ++j) {
      if (r->hints) current = r->hints[at + j] & 1;
      if (previous_hidden == 0 || current == 0) add(idx[j]);
      if (current == 1 && open) {
        list.push(-1);
        open = false;
      }
      previous_hidden = current;
    }
    // Draws the edge from the last vertex back to the first, if it is visible.
    if (previous_hidden == 0) add(idx[0]);
    // Removes the -1 and the vertex that add pushed for a next edge that never comes. A flat
    // triangle thus ends as 0 1 -1 1 2 -1 2 0, and the push below closes it.
    if (flat && open) list.drop(2);
    if (open) list.push(-1);
  });
  list.cut_runs(usable);
  const JIX_LONG m = write_index_list(out, list, "]\n");
  write_points(ctx, out, r->vertices, nullptr, r->vertex_type, r->dimension, r->n_vertices, m);
  if (flat && has_v) {
    std::fputs("\t\tcolorPerVertex FALSE\n\t\tcolorIndex [\n", out);
    write_run_starts(out, list);
    std::fputs("]\n", out);
  }
  if (has_v) {
    write_colours(ctx, out, &vseq, m);
  } else if (has_p) {
    // The outline walk does not count polygons, so they are counted here; the sum again includes
    // the hidden ones because colours go by polygon ordinal.
    walk([&](JIX_LONG, JIX_LONG, const JIX_LONG *, JIX_LONG, bool hide) { hide ? ++hidden : ++drawn; });
    write_colours(ctx, out, &pseq, drawn + hidden - 1);
    std::fputs("\t\tcolorPerVertex FALSE\n\t\tcolorIndex [\n", out);
    walk([&](JIX_LONG i, JIX_LONG k, const JIX_LONG *, JIX_LONG, bool hide) {
      if (!hide)
        for (JIX_LONG j = 0; j < k; ++j) index_line(out, i);
    });
    std::fputs("\t\t]\n", out);
  }
  shape_end(out);
}

}  // extern "C"
