// The lines cut around label boxes: for each labelled polyline the part of
// the line inside every label's box is found by walking out from the label
// along the line until a vertex lies outside the box, the gaps are merged,
// and the polyline is written into the gapped list as pieces that end and
// begin at new vertices on the box boundaries.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ograph/atoms/polyline/glabel_geom.hpp"

namespace {

JIX_ARRAY *array_of(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  if (!hv || !(hv->var.flags & JIX_VAR_ARRAY) || (hv->var.flags & JIX_VAR_FILE)) return nullptr;
  return hv->var.value.arr;
}

JIX_VPTR var_of(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return hv ? &hv->var : nullptr;
}

// Bounded writer of the gapped list and its part index.
struct Out {
  JIX_LONG *conn;
  JIX_LONG64 capacity;
  JIX_LONG64 size = 0;
  JIX_LONG *parts;
  JIX_LONG64 parts_capacity;
  JIX_LONG64 n_parts = 0;
  bool put(JIX_LONG v) {
    if (size >= capacity) return false;
    conn[size++] = v;
    return true;
  }
  void part(JIX_LONG q) {
    if (parts && n_parts < parts_capacity) parts[n_parts++] = q;
  }
};

// Copies the uncut groups in [from, to) and gives each non-empty one the next
// uncut polyline number.
void copy_uncut(const JIX_LONG *conn, JIX_LONG64 from, JIX_LONG64 to, JIX_LONG64 length, Out &out, JIX_LONG &q) {
  JIX_LONG64 x = from;
  while (x < to) {
    const JIX_LONG64 c = conn[x];
    if (c < 0 || x + c >= length) {  // the end of the list: the rest as it is
      while (x < to) out.put(conn[x++]);
      return;
    }
    for (JIX_LONG64 k = 0; k <= c; ++k) out.put(conn[x + k]);
    if (c > 0) out.part(q++);
    x += c + 1;
  }
}

struct Line {
  const JIX_GR_POLYLINE_DESC *desc;
  const JIX_LONG *indices;
  JIX_LONG64 m;
  JIX_LONG64 vertex(JIX_LONG64 j) const { return indices ? indices[j] : j; }
  void point(JIX_LONG64 j, double p[3]) const {
    const int nc = desc->n_coords;
    const JIX_LONG64 a = vertex(j) * nc;
    p[2] = 0;
    for (int c = 0; c < nc && c < 3; ++c)
      p[c] = desc->precision == 1 ? static_cast<const double *>(desc->vertices)[a + c]
                                  : static_cast<double>(static_cast<const float *>(desc->vertices)[a + c]);
  }
};

void box_coords(const double matrix[16], const double origin[3], const double p[3], double out[3]) {
  const double d[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
  JIX_MMPointMatMult_d(d, out, 1, matrix, 1);
}

bool inside(const double u[3]) { return u[0] >= 0 && u[0] <= 1 && u[1] >= 0 && u[1] <= 1 && u[2] >= 0 && u[2] <= 1; }

// The gap a label cuts in its polyline, or false.
bool label_gap(const Line &line, const double *L, double offset, const JIX_GR_LABEL_BOX &box, int precision,
               std::pair<double, double> *gap) {
  double matrix[16];
  if (!JIX_igLabelBoxInverse(box.corners, matrix)) return false;
  const JIX_LONG64 m = line.m;
  JIX_LONG64 k = 1;
  while (k < m - 1 && L[k] < offset) ++k;
  const JIX_LONG64 s = k - 1;
  double position[3] = {box.position[0], box.position[1], box.position[2]};
  if (precision != 1)
    for (double &c : position) c = static_cast<double>(static_cast<float>(c));
  double here[3], a[3], b[3], p[3], t = 0;
  box_coords(matrix, box.corners[4], position, here);

  double start = 0;
  bool back_failed = false;
  std::copy(here, here + 3, a);
  JIX_LONG64 j = s;
  for (; j >= 0; --j) {
    line.point(j, p);
    box_coords(matrix, box.corners[4], p, b);
    if (!inside(b)) break;
    std::copy(b, b + 3, a);
  }
  if (j >= 0) {
    if (JIX_igSegmentBoxCrossing(b, a, &t))
      start = j == s ? L[s] + t * (offset - L[s]) : L[j] + t * (L[j + 1] - L[j]);
    else
      back_failed = true;
  }

  double end = 1;
  std::copy(here, here + 3, a);
  j = s + 1;
  for (; j < m; ++j) {
    line.point(j, p);
    box_coords(matrix, box.corners[4], p, b);
    if (!inside(b)) break;
    std::copy(b, b + 3, a);
  }
  if (j < m) {
    if (JIX_igSegmentBoxCrossing(a, b, &t))
      end = j == s + 1 ? offset + t * (L[j] - offset) : L[j - 1] + t * (L[j] - L[j - 1]);
    else if (back_failed)
      return false;
  }
  *gap = {start, end};
  return true;
}

}  // namespace

extern "C" {

void JIX_igPolylineCutLabelGaps(const JIX_GR_POLYLINE_DESC *desc, JIX_GR_LABEL_INFO *info,
                                const JIX_GR_LABEL_BOX *boxes, int is_array, int keep_gaps, JIX_VPTR vertex_colors,
                                const UCHAR *nogaps, JIX_LONG64 n_nogaps, int gouraud) {
  static const UCHAR kNoNoGaps = 0;
  if (!nogaps || n_nogaps <= 0) {
    nogaps = &kNoNoGaps;
    n_nogaps = 1;
  }
  JIX_ARRAY *conn_arr = array_of(info->gapped_conn);
  JIX_ARRAY *vert_arr = array_of(info->gap_vertices);
  if (!conn_arr || !vert_arr) return;
  JIX_ARRAY *part_arr = array_of(info->part_index);
  JIX_VPTR gap_colors = var_of(info->gap_colors);
  Out out{reinterpret_cast<JIX_LONG *>(conn_arr->data), conn_arr->n_elts, 0,
          part_arr ? reinterpret_cast<JIX_LONG *>(part_arr->data) : nullptr, part_arr ? part_arr->n_elts : 0};
  const JIX_LONG64 gap_capacity = vert_arr->dim[1];
  const int nc = info->n_coords;
  const JIX_LONG *conn = desc->connectivity;
  const JIX_LONG64 length = desc->conn_length;
  const JIX_LONG64 nv = desc->n_vertices;

  JIX_LONG64 i = 0, V = 0, label = 0;
  JIX_LONG q = 0;
  std::vector<std::pair<double, double>> found, gaps;
  for (JIX_LONG64 k = 0; k < info->n_labelled; ++k) {
    JIX_GR_LABELED_POLYLINE &r = info->labelled[k];
    const JIX_LONG64 first_label = label;
    label += r.n_labels;
    if (r.group < 0 || (conn && (r.group < i || r.group >= length))) continue;
    // Without connectivity there is one polyline, written once.
    if (!conn && k > 0) continue;
    Line line{desc, conn ? conn + r.group + 1 : nullptr, conn ? conn[r.group] : nv};
    const JIX_LONG64 m = line.m;
    if (m <= 0 || (conn && r.group + m >= length)) continue;
    bool readable = true;  // a list that no longer fits the vertices is left as it is
    for (JIX_LONG64 j = 0; j < m && readable; ++j) readable = line.vertex(j) >= 0 && line.vertex(j) < nv;
    if (!readable) continue;
    const double *L = r.lengths;

    found.clear();
    for (JIX_LONG p = 0; p < r.n_labels; ++p) {
      const JIX_LONG64 o = is_array ? r.object_index[p] : 0;
      if (nogaps[(o % n_nogaps + n_nogaps) % n_nogaps]) continue;
      const JIX_GR_LABEL_BOX &box = boxes[first_label + p];
      // A line of length 0 holds its labels at its first vertex, uncut.
      if (!box.valid || m < 2 || !(r.total_length > 0) || !L) continue;
      std::pair<double, double> gap;
      if (label_gap(line, L, static_cast<double>(r.offset[p]), box, info->precision, &gap)) found.push_back(gap);
    }
    // Labels are in index order, not along the line: merge in order of start.
    std::stable_sort(found.begin(), found.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
    gaps.clear();
    for (const auto &g : found) {
      if (!gaps.empty() && g.first < gaps.back().second)
        gaps.back().second = std::max(gaps.back().second, g.second);
      else
        gaps.push_back(g);
    }

    if (conn) copy_uncut(conn, i, r.group, length, out, q);
    i = conn ? r.group + m + 1 : 0;

    if (gaps.empty() || V + 2 * static_cast<JIX_LONG64>(gaps.size()) > gap_capacity) {
      gaps.clear();
      out.put(static_cast<JIX_LONG>(m));
      for (JIX_LONG64 j = 0; j < m; ++j) out.put(static_cast<JIX_LONG>(line.vertex(j)));
      out.part(q);
    } else {
      JIX_LONG64 count_at = out.size;
      out.put(0);
      out.part(q);
      JIX_LONG64 c = 0;           // segment of the previous gap's end
      JIX_LONG64 next_entry = 0;  // first line entry of the current piece
      for (const auto &g : gaps) {
        double p0[3], p1[3], t0, t1;
        JIX_LONG64 s0, s1;
        JIX_GrPolylinePointAtLength(desc, r.group, L, static_cast<float>(g.first), p0, &t0, &s0);
        JIX_GrPolylinePointAtLength(desc, r.group, L, static_cast<float>(g.second), p1, &t1, &s1);
        s0 = std::max(s0, c);
        s1 = std::max(s1, s0);
        const double *ends[2] = {p0, p1};
        const double fractions[2] = {t0, t1};
        const JIX_LONG64 segments[2] = {s0, s1};
        for (int e = 0; e < 2; ++e) {
          const JIX_LONG64 at = (V + e) * nc;
          for (int d = 0; d < nc && d < 3; ++d) {
            if (info->precision == 1)
              reinterpret_cast<double *>(vert_arr->data)[at + d] = ends[e][d];
            else
              reinterpret_cast<float *>(vert_arr->data)[at + d] = static_cast<float>(ends[e][d]);
          }
          if (vertex_colors && gap_colors) {
            const JIX_LONG64 sg = segments[e];
            const JIX_LONG64 next = sg + 1 < m ? sg + 1 : sg;
            JIX_GR_COLOR ca{}, cb{}, mixed{};
            JIX_igColorFromArray(&ca, vertex_colors, static_cast<JIX_LONG>(line.vertex(sg)), 0);
            JIX_igColorFromArray(&cb, vertex_colors, static_cast<JIX_LONG>(line.vertex(next)), 0);
            JIX_igColorInterpolate(&ca, &cb, gouraud ? static_cast<float>(fractions[e]) : 1.0f, &mixed);
            JIX_igColorToArray(&mixed, gap_colors, static_cast<JIX_LONG>(V + e), 0);
          }
        }
        // Close the current piece at the gap's start ...
        for (JIX_LONG64 j = next_entry; j <= s0; ++j) out.put(static_cast<JIX_LONG>(line.vertex(j)));
        out.put(static_cast<JIX_LONG>(nv + V));
        if (count_at < out.size) out.conn[count_at] = static_cast<JIX_LONG>(out.size - count_at - 1);
        // ... and begin the next one at its end.
        count_at = out.size;
        out.put(0);
        out.put(static_cast<JIX_LONG>(nv + V + 1));
        out.part(q);
        V += 2;
        c = s1;
        next_entry = s1 + 1;
      }
      for (JIX_LONG64 j = next_entry; j < m; ++j) out.put(static_cast<JIX_LONG>(line.vertex(j)));
      if (count_at < out.size) out.conn[count_at] = static_cast<JIX_LONG>(out.size - count_at - 1);
    }
    if (r.gaps) JIX_MemFree(r.gaps, "Polyline gaps", MSG_LONGJMP);
    r.gaps = nullptr;
    r.n_gaps = 0;
    if (keep_gaps && !gaps.empty()) {
      // One pair per label; the pairs that merging left over lie past the
      // end of every line.
      const size_t slots = std::max(gaps.size(), static_cast<size_t>(r.n_labels > 0 ? r.n_labels : 0));
      r.gaps = static_cast<double *>(JIX_MemAlloc(sizeof(double) * 2 * slots, "Polyline gaps", MSG_LONGJMP));
      for (size_t g = 0; g < slots; ++g) {
        r.gaps[2 * g] = g < gaps.size() ? gaps[g].first : HUGE_VAL;
        r.gaps[2 * g + 1] = g < gaps.size() ? gaps[g].second : HUGE_VAL;
      }
      r.n_gaps = static_cast<JIX_LONG>(gaps.size());
    }
    ++q;
  }
  if (conn) copy_uncut(conn, i, length, length, out, q);
  info->gapped_conn_length = static_cast<JIX_LONG>(out.size);
  info->n_gap_vertices = static_cast<JIX_LONG>(V);
}

}  // extern "C"
