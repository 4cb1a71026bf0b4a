// Vector output of the software renderer: the feedback capture of
// BeginFeedback and EndFeedback and the primitive keys cut from the feedback stream, one per
// point, joined polyline, triangle, text, image, view boundary and erase,
// sorted by depth within each view when asked. The EPS writer and the
// metafile writer read the keys and the stream through the helpers below.
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "jix_export.h"

JIX_BEGIN_DECLS

/* One primitive of the feedback stream. */
typedef struct {
  const float *entry;      /* the primitive's token in the feedback buffer */
  int32_t sequence;        /* index of the key in drawing order, from 0 */
  float depth;             /* sort depth */
  float width;             /* the last 700 marker's width before it; 0 when none came */
  const float *line_style; /* the last 701 marker entry before it (lines); null when none */
  int32_t depth_function;  /* the last 707 marker's value before it; 0 when none came */
  int32_t segments;        /* lines: the segments joined into this key */
} JIX_FEEDBACK_KEY;

/* BeginFeedback: feedback mode on; 1, or 0 with the failure reported. */
int JIX_MesaBeginFeedback(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
/* EndFeedback: rect is four JIX_LONGs x, y, width, height in pixels. 0 when the
   buffer overflowed and the scene must be drawn again (feedback is on again
   with a larger buffer), else 1 with the output written. */
int JIX_MesaEndFeedback(JIX_DS_CONTEXT *ctx, void *rect, int action, JIX_ERRSTATE *errstate);

/* The depth-sort comparison: negative puts a first. */
int compareFeedbackKeys(const JIX_FEEDBACK_KEY *a, const JIX_FEEDBACK_KEY *b);

JIX_END_DECLS

static_assert(sizeof(JIX_FEEDBACK_KEY) == 40, "JIX_FEEDBACK_KEY layout");

namespace jix {

// The keys of one feedback stream ("Feedback keys"), and the triangles a
// polygon of more than three vertices was cut into ("Feedback triangles"),
// which keys of such a polygon point into.
struct FeedbackKeysFree {
  const char *what = nullptr;  // the block's purpose text
  void operator()(void *p) const;
};
struct FeedbackKeys {
  std::unique_ptr<JIX_FEEDBACK_KEY[], FeedbackKeysFree> keys;
  std::unique_ptr<float[], FeedbackKeysFree> triangles;
  int32_t count = 0;
};

}  // namespace jix

// The keys of the first n floats of buffer (vertex size from the context's
// colour model); null without keys or on failure (reported through the
// action and error record). Sorted by depth when JIX_DS_VECTOR_F_SORT is set.
std::unique_ptr<jix::FeedbackKeys> makeFeedbackKeys(JIX_DS_CONTEXT *ctx, const float *buffer, JIX_LONG n, int action,
                                                    JIX_ERRSTATE *errstate);

namespace jix {

// Floats per vertex of the feedback type GL_3D_COLOR: x, y, z and one
// colour index (indexed) or R, G, B, A.
inline int feedback_vertex_size(const JIX_DS_CONTEXT *ctx) { return ctx->color_model == 1 ? 4 : 7; }

// A feedback colour: red, green, blue and alpha from 0 to 1.
struct FeedbackColor {
  float r = 0, g = 0, b = 0, a = 1;
  bool operator==(const FeedbackColor &) const = default;
};

// The colour of a vertex: RGB destinations its own, indexed ones the entry of
// the colour table (three planes of n bytes) at its index, cut to n - 1.
inline FeedbackColor feedback_color(const float *vertex, bool indexed, const UCHAR *lut, JIX_LONG n) {
  if (!indexed) return {vertex[3], vertex[4], vertex[5], vertex[6]};
  if (!lut || n <= 0) return {};
  const float fi = vertex[3];
  JIX_LONG i = fi > 0 ? static_cast<JIX_LONG>(fi) : 0;
  if (i > n - 1) i = n - 1;
  return {lut[i] / 255.0f, lut[n + i] / 255.0f, lut[2 * n + i] / 255.0f, 1.0f};
}

// The handle-table record a text (bitmap) or image (draw-pixel) key stands
// for, or null when its marker is missing or its index names no record.
inline void *feedback_record(const JIX_DS_CONTEXT *ctx, const JIX_FEEDBACK_KEY &key) {
  const int v = feedback_vertex_size(ctx);
  const float index = key.entry[v + 4];
  if (!(index >= 0) || index >= static_cast<float>(ctx->vector.n_texts) || !ctx->vector.texts) return nullptr;
  return ctx->vector.texts[static_cast<JIX_LONG>(index)];
}

// The lengths of the runs of equal bits of a 16-bit line pattern from bit
// `from` up to bit 15 (on, off, on, ... when bit `from` is on).
inline std::vector<int> pattern_runs(unsigned pattern, int from) {
  std::vector<int> runs;
  for (int bit = from; bit < 16;) {
    const unsigned value = pattern >> bit & 1u;
    int length = 0;
    while (bit < 16 && (pattern >> bit & 1u) == value) {
      ++length;
      ++bit;
    }
    runs.push_back(length);
  }
  return runs;
}

// The value j of the pass-through marker at e.
inline float marker_value(const float *e, int j) { return e[3 + 2 * j]; }

}  // namespace jix
