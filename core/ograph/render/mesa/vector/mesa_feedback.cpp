// Feedback capture of vector output (BeginFeedback and EndFeedback) and the
// primitive keys. The stream's pass-through markers are walked whole (code and
// values), so a value that happens to equal a marker code is never taken
// for one; a text or image entry counts only when its marker follows it.
#include "ograph/render/mesa/vector/mesa_feedback.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "jix_export.h"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"
#include "ograph/render/mesa/vector/mesa_vector_ps.hpp"
#include "ograph/dest/window/win_vector.hpp"

namespace {

// Counted in floats. The first overflow takes the buffer from 65536 to 196608.
constexpr JIX_LONG kInitialFloats = 65536;
constexpr JIX_LONG kGrowthFloats = 131072;
constexpr int kInlineRegions = 10;
const char *const kFeedbackBuffer = "Feedback Buffer";
const char *const kKeysText = "Feedback keys";
const char *const kTrianglesText = "Feedback triangles";
const char *const kFontListText = "PostScript Font List";

constexpr float kPassThrough = static_cast<float>(GL_PASS_THROUGH_TOKEN);

void internal_error(const char *what, int action, JIX_ERRSTATE *errstate) {
  JIX_MessageSyscode2(JIX_M_INTERR, JIX_MSG_SYSCODE_NONE, 0, action, errstate, what);
}

// The feedback buffer: one float more than the library is given, so that a
// zero (no token) always follows the entries written.
float *alloc_buffer(JIX_LONG floats, int action, JIX_ERRSTATE *errstate) {
  return static_cast<float *>(
      JIX_MemAllocErrstate(static_cast<size_t>(floats + 1) * sizeof(float), kFeedbackBuffer, action, errstate));
}

void free_buffer(JIX_DS_CONTEXT *ctx) {
  if (ctx->feedback_buffer) JIX_MemFree(ctx->feedback_buffer, kFeedbackBuffer, MSG_RET);
  ctx->feedback_buffer = nullptr;
}

void release_handles(JIX_DS_VECTOR_STATE &vs, const char *what, int action, JIX_ERRSTATE *errstate) {
  if (vs.texts) JIX_MemFreeErrstate(vs.texts, what, action, errstate);
  vs.texts = nullptr;
  vs.n_texts = vs.texts_capacity = 0;
}

void release_font_list(JIX_DS_VECTOR_STATE &vs) {
  if (vs.font_list) JIX_MemFree(vs.font_list, kFontListText, MSG_RET);
  vs.font_list = nullptr;
  vs.font_list_capacity = 0;
}

// A vertex starts with x, y and z; the colour values behind them are not tested.
bool finite_vertex(const float *x) { return std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2]); }

// Only a whole number within the range of int is converted. 1.5 or NaN gives -1, which matches no
// token, so damaged data ends in the default branches.
int code_of(float token) {
  const float r = std::nearbyint(token);
  return r == token && r >= -1e9f && r <= 1e9f ? static_cast<int>(r) : -1;
}

// Walks the feedback stream entry by entry.
class Walker {
 public:
  Walker(const float *begin, JIX_LONG n, int v) : p_(begin), end_(begin + (n > 0 ? n : 0)), v_(v) {}

  bool done() const { return p_ >= end_; }
  const float *at() const { return p_; }
  // Reads the current float, so done() must be false.
  int token() const { return code_of(*p_); }
  // Floats of the entry at e, 0 when it does not fit in the stream or is no
  // feedback entry. A pass-through marker counts with its values.
  JIX_LONG size_at(const float *e) const {
    const JIX_LONG left = end_ - e;
    if (left <= 0) return 0;
    JIX_LONG size = 0;
    switch (code_of(*e)) {
      case GL_PASS_THROUGH_TOKEN: {
        if (left < 2) return 0;
        const int values = marker_values(e);
        // A marker is a run of pass-through entries: the code first, then one entry per value. The
        // loop below checks that the token stands at e[2], e[4] and so on, which tells a whole
        // marker from one followed by other output.
        size = values > 0 ? JIX_DS_MARK_FLOATS(values) : 2;
        if (values > 0 && size <= left)
          for (int j = 0; j < values; ++j)
            if (e[2 + 2 * j] != kPassThrough) return 2;  // a marker cut short stands alone
        if (size > left) size = 2;
        break;
      }
      case GL_POINT_TOKEN:
      case GL_BITMAP_TOKEN:
      case GL_DRAW_PIXEL_TOKEN:
      case GL_COPY_PIXEL_TOKEN: size = 1 + v_; break;
      // With 7 floats to a vertex (position and RGBA), a line entry takes 15.
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN: size = 1 + 2 * v_; break;
      case GL_POLYGON_TOKEN: {
        if (left < 2) return 0;
        const float count = e[1];
        // Tested while still a float: NaN fails the first comparison, and a huge count is refused
        // before the conversion to an integer could overflow.
        if (!(count >= 0) || count > static_cast<float>(left)) return 0;
        size = 2 + static_cast<JIX_LONG>(count) * v_;
        break;
      }
      default: return 0;
    }
    // An entry reaching past the end counts as 0. The loops of makeFeedbackKeys stop there, and
    // joins takes it as no continuation.
    return size <= left ? size : 0;
  }
  JIX_LONG size() const { return size_at(p_); }
  void next(JIX_LONG size) { p_ += size; }
  // The marker code of a pass-through entry (0 for a plain value).
  static int marker(const float *e) {
    const int code = code_of(e[1]);
    return JIX_DS_MARK_VALUES(code) >= 0 ? code : 0;
  }
  static int marker_values(const float *e) {
    const int code = marker(e);
    return code ? JIX_DS_MARK_VALUES(code) : 0;
  }
  // True when the position of every vertex of the point, text, image or
  // line entry at e is finite (a polygon's are taken a triangle at a time).
  // The renderer draws no primitive with a vertex at a non-finite position,
  // and no vector file must get one: such an entry makes no key.
  bool finite_at(const float *e) const {
    switch (code_of(*e)) {
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN: return finite_vertex(e + 1) && finite_vertex(e + 1 + v_);
      case GL_POINT_TOKEN:
      case GL_BITMAP_TOKEN:
      case GL_DRAW_PIXEL_TOKEN:
      case GL_COPY_PIXEL_TOKEN: return finite_vertex(e + 1);
      default: return true;
    }
  }
  // True when the line entry after e continues it: a GL_LINE_TOKEN whose
  // first vertex is e's second.
  bool joins(const float *e) const {
    const float *next = e + 1 + 2 * v_;
    // e must be a line entry. A GL_LINE_RESET_TOKEN starts a new strip and so never joins, and a
    // non-finite line ends the run and is left for the main loop to skip.
    if (next >= end_ || code_of(*next) != GL_LINE_TOKEN || size_at(next) == 0 || !finite_at(next)) return false;
    const float *second = e + 1 + v_;
    // Compares x and y exactly; depth and colour may differ across the joint.
    return next[1] == second[0] && next[2] == second[1];
  }
  // True when the text or image entry at e is followed by its marker.
  bool marked(const float *e, int code) const {
    const float *m = e + 1 + v_;
    return m < end_ && code_of(*m) == GL_PASS_THROUGH_TOKEN && size_at(m) == JIX_DS_MARK_FLOATS(1) &&
           marker(m) == code;
  }

 private:
  const float *p_;
  const float *end_;
  int v_;
};

// Triangle t (0, t + 1, t + 2) of the fan over the vertices of a polygon
// entry has its three vertices at finite positions.
bool finite_triangle(const float *e, JIX_LONG t, int v) {
  const float *vx = e + 2;
  return finite_vertex(vx) && finite_vertex(vx + (t + 1) * v) && finite_vertex(vx + (t + 2) * v);
}

// Triangles of a polygon entry that make keys: of the fan over its count
// vertices, those whose vertices are all at finite positions.
JIX_LONG fan_triangles(const float *e, int v) {
  // A polygon of 5 vertices has 3 fan triangles. If vertex 3 is not finite, the triangles using it
  // (t = 1 and t = 2) drop out and 1 remains.
  const JIX_LONG count = static_cast<JIX_LONG>(e[1]);
  JIX_LONG n = 0;
  for (JIX_LONG t = 0; t + 2 < count; ++t) n += finite_triangle(e, t, v);
  return n;
}

// An image whose record has its depth test off must keep its place among its neighbours, so
// sorting does not cross it. An entry without a record is no barrier.
bool is_barrier(const JIX_DS_CONTEXT *ctx, const JIX_FEEDBACK_KEY &key) {
  if (code_of(*key.entry) != GL_DRAW_PIXEL_TOKEN) return false;
  const auto *img = static_cast<const JIX_GR_IMAGE_CACHE *>(jix::feedback_record(ctx, key));
  return img && img->vector_depth_test == 0;
}

// open and close are the indices of the view's begin and end keys, which stay where they are. Runs
// between barriers are sorted separately: with open = 0, a barrier at 3 and close = 6, the sorted
// ranges are 1 to 2 and 4 to 5.
void sort_region(const JIX_DS_CONTEXT *ctx, JIX_FEEDBACK_KEY *keys, int32_t open, int32_t close) {
  int32_t l = open + 1;
  const int32_t e = close;
  while (l < e) {
    while (l < e && is_barrier(ctx, keys[l])) ++l;
    if (l >= e) break;
    int32_t h = l + 1;
    while (h < e && !is_barrier(ctx, keys[h])) ++h;
    if (h - l >= 2)
      std::stable_sort(keys + l, keys + h, [](const JIX_FEEDBACK_KEY &a, const JIX_FEEDBACK_KEY &b) {
        return compareFeedbackKeys(&a, &b) < 0;
      });
    l = h;
  }
}

// Finite vertices can still add up to infinity in float. Such a depth becomes 0 so that the
// comparison works on finite numbers.
float sane_depth(float z) { return std::isfinite(z) ? z : 0.0f; }

}  // namespace

namespace jix {
void FeedbackKeysFree::operator()(void *p) const { JIX_MemFree(p, what, MSG_RET); }
}  // namespace jix

// Counts the keys, allocates once, then walks the stream again to fill them. Both passes must make
// the same choices about skipping, joining and cutting, or the counts disagree. Returns null when
// there is nothing to key or memory runs out. The keys point into buffer and into the triangles
// array, so buffer must outlive them.
std::unique_ptr<jix::FeedbackKeys> makeFeedbackKeys(JIX_DS_CONTEXT *ctx, const float *buffer, JIX_LONG n, int action,
                                                    JIX_ERRSTATE *errstate) {
  const int v = jix::feedback_vertex_size(ctx);
  // First pass: count.
  int32_t counted = 0;
  JIX_LONG triangle_floats = 0;
  int regions = 0;
  for (Walker w(buffer, n, v); !w.done();) {
    const JIX_LONG size = w.size();
    const int token = w.token();
    if (token < GL_PASS_THROUGH_TOKEN || token > GL_LINE_RESET_TOKEN || size == 0) {
      internal_error("Unexpected feedback token in makeFeedbackKeys", MSG_RET, errstate);
      break;
    }
    const float *e = w.at();
    if (!w.finite_at(e)) {
      w.next(size);
      continue;
    }
    switch (token) {
      case GL_POINT_TOKEN: ++counted; break;
      case GL_BITMAP_TOKEN:
        if (w.marked(e, JIX_DS_MARK_TEXT)) ++counted;
        break;
      case GL_DRAW_PIXEL_TOKEN:
        if (w.marked(e, JIX_DS_MARK_IMAGE)) ++counted;
        break;
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN: {
        ++counted;
        JIX_LONG step = size;
        // Joined lines make a single key: three segments end to end count once. The walker moves
        // here through the whole run, so the branch leaves by continue; the common step at the
        // bottom would advance a second time.
        while (w.joins(e)) {
          w.next(step);
          e = w.at();
          step = w.size();
        }
        w.next(step);
        continue;
      }
      case GL_POLYGON_TOKEN: {
        const JIX_LONG t = fan_triangles(e, v);
        if (static_cast<JIX_LONG>(e[1]) != 3) {
          // Not a triangle: cut into a fan, each triangle a key of its own.
          internal_error("Unexpected vertex count in makeFeedbackKeys", MSG_INFO, nullptr);
          // Room for rebuilt entries: token, count and three vertices apiece. A finite 5-vertex
          // polygon with v = 7 needs 3 * 23 = 69 floats.
          triangle_floats += t * (2 + 3 * v);
        }
        counted += static_cast<int32_t>(t);
        break;
      }
      case GL_PASS_THROUGH_TOKEN: {
        const int m = Walker::marker(e);
        if (m == JIX_DS_MARK_BEGIN_VIEW) ++regions;
        // The view marks and the erase become keys because the writers have to meet them in order;
        // the other markers only set state for later keys.
        if (m == JIX_DS_MARK_BEGIN_VIEW || m == JIX_DS_MARK_END_VIEW || m == JIX_DS_MARK_ERASE) ++counted;
        break;
      }
      default: break;
    }
    w.next(size);
  }
  // EndFeedback takes null as a count of 0.
  if (counted == 0) return nullptr;

  auto out = std::make_unique<jix::FeedbackKeys>();
  out->keys = {static_cast<JIX_FEEDBACK_KEY *>(JIX_MemAllocErrstate(
                   static_cast<size_t>(counted) * sizeof(JIX_FEEDBACK_KEY), kKeysText, action, errstate)),
               jix::FeedbackKeysFree{kKeysText}};
  if (!out->keys) return nullptr;
  if (triangle_floats > 0) {
    out->triangles = {static_cast<float *>(JIX_MemAllocErrstate(static_cast<size_t>(triangle_floats) * sizeof(float),
                                                                kTrianglesText, action, errstate)),
                      jix::FeedbackKeysFree{kTrianglesText}};
    if (!out->triangles) return nullptr;
  }
  struct Region {
    int32_t open, close;
  };
  std::vector<Region> pairs;
  if (regions > kInlineRegions) pairs.reserve(static_cast<size_t>(regions));

  // Second pass: fill.
  JIX_FEEDBACK_KEY *keys = out->keys.get();
  float *tri = out->triangles.get();
  int32_t filled = 0;
  // State carried along the stream: a marker changes these, and keys added afterwards take the
  // values in force at that point.
  float width = 0.0f;
  const float *line_style = nullptr;
  int32_t depth_function = 0;
  int32_t open = -1;
  auto add = [&](const float *entry, float depth) -> JIX_FEEDBACK_KEY * {
    if (filled >= counted) {
      // Counting goes on past the end of the array without writing, so that the comparison after
      // the loop notices the mismatch.
      ++filled;
      return nullptr;
    }
    JIX_FEEDBACK_KEY &k = keys[filled];
    // The position in the stream is stored as the sequence number, which later settles equal
    // depths.
    k = {entry, filled, sane_depth(depth), 0.0f, nullptr, depth_function, 0};
    ++filled;
    return &k;
  };
  for (Walker w(buffer, n, v); !w.done();) {
    const JIX_LONG size = w.size();
    const int token = w.token();
    if (token < GL_PASS_THROUGH_TOKEN || token > GL_LINE_RESET_TOKEN || size == 0) {
      internal_error("Unexpected feedback token in makeFeedbackKeys(2)", MSG_RET, errstate);
      break;
    }
    const float *e = w.at();
    if (!w.finite_at(e)) {
      w.next(size);
      continue;
    }
    switch (token) {
      case GL_POINT_TOKEN:
        if (JIX_FEEDBACK_KEY *k = add(e, e[3])) k->width = width;
        break;
      case GL_BITMAP_TOKEN:
        if (w.marked(e, JIX_DS_MARK_TEXT)) add(e, e[3]);
        break;
      case GL_DRAW_PIXEL_TOKEN:
        if (w.marked(e, JIX_DS_MARK_IMAGE)) add(e, e[3]);
        break;
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN: {
        const float *first = e;
        // Sums the depth of each point once: both ends of the first segment, then only the far end
        // of those that follow. Depths 0.2, 0.4 and 0.6 over two segments give 1.2 / 3 = 0.4.
        double z = e[3] + e[3 + v];
        int32_t segments = 1;
        JIX_LONG step = size;
        while (w.joins(e)) {
          w.next(step);
          e = w.at();
          step = w.size();
          z += e[3 + v];
          ++segments;
        }
        w.next(step);
        // The key points at the first entry of the run, and segments says how many line entries in
        // a row belong to it.
        if (JIX_FEEDBACK_KEY *k = add(first, static_cast<float>(z / (segments + 1)))) {
          k->width = width;
          k->line_style = line_style;
          k->segments = segments;
        }
        continue;
      }
      case GL_POLYGON_TOKEN: {
        const JIX_LONG count = static_cast<JIX_LONG>(e[1]);
        const float *vx = e + 2;
        if (count == 3) {
          if (finite_triangle(e, 0, v)) add(e, (vx[2] + vx[2 + v] + vx[2 + 2 * v]) / 3.0f);
          break;
        }
        for (JIX_LONG t = 0; t + 2 < count; ++t) {
          if (!finite_triangle(e, t, v)) continue;
          // Triangle (0, t + 1, t + 2) of the fan, as an entry of its own.
          tri[0] = static_cast<float>(GL_POLYGON_TOKEN);
          tri[1] = 3.0f;
          std::memcpy(tri + 2, vx, sizeof(float) * static_cast<size_t>(v));
          // Vertices t + 1 and t + 2 lie next to each other, so one copy takes both.
          std::memcpy(tri + 2 + v, vx + (t + 1) * v, sizeof(float) * static_cast<size_t>(2 * v));
          // Index 4 is the first z, behind the token, the count, x and y.
          add(tri, (tri[4] + tri[4 + v] + tri[4 + 2 * v]) / 3.0f);
          tri += 2 + 3 * v;
        }
        break;
      }
      case GL_PASS_THROUGH_TOKEN:
        switch (Walker::marker(e)) {
          case JIX_DS_MARK_THICK:
            // A size of 2 means the marker came without its value; the earlier width then stays in
            // force.
            if (size > 2) width = jix::marker_value(e, 0);
            break;
          case JIX_DS_MARK_LINESTYLE:
            // Keeps the address of the marker itself, so its values are read from the feedback
            // buffer later.
            if (size > 2) line_style = e;
            break;
          case JIX_DS_MARK_DEPTH_FUNC:
            if (size > 2) depth_function = static_cast<int32_t>(jix::marker_value(e, 0));
            break;
          case JIX_DS_MARK_BEGIN_VIEW:
            // add has already advanced filled, so the new key is at filled - 1.
            if (add(e, 0.0f)) open = filled - 1;
            break;
          case JIX_DS_MARK_END_VIEW:
            // An end mark without an open view still gets a key but forms no pair, so nothing is
            // sorted for it.
            if (add(e, 0.0f) && open >= 0) {
              pairs.push_back({open, filled - 1});
              open = -1;
            }
            break;
          // Window depths lie in 0 to 1, so 2 puts the erase ahead of the other primitives in its
          // sorted run.
          case JIX_DS_MARK_ERASE: add(e, 2.0f); break;
          default: break;
        }
        break;
      default: break;
    }
    w.next(size);
  }
  if (filled != counted) internal_error("Logic error in makeFeedbackKeys", MSG_RET, errstate);
  // Keeps the count within the array even when the passes disagreed.
  out->count = std::min(filled, counted);

  if ((ctx->vector.flags & JIX_DS_VECTOR_F_SORT) && !pairs.empty())
    for (const Region &r : pairs)
      if (r.close < out->count) sort_region(ctx, keys, r.open, r.close);
  return out;
}

extern "C" {

// Orders from far to near, so that nearer primitives are painted over farther ones: depth 0.8 goes
// before 0.3. Negative means a goes first.
int compareFeedbackKeys(const JIX_FEEDBACK_KEY *a, const JIX_FEEDBACK_KEY *b) {
  if (a->depth > b->depth) return -1;
  if (a->depth < b->depth) return 1;
  if (a->sequence == b->sequence) return 0;
  const bool a_later = a->sequence > b->sequence;
  const JIX_FEEDBACK_KEY *later = a_later ? a : b;
  const int f = later->depth_function;
  // At equal depth the function of the later key decides. Under GL_LEQUAL, key 9 follows key 4 and
  // covers it; under GL_LESS, key 9 goes first and key 4 covers it. A function still at 0, with no
  // marker seen, acts like GL_LESS.
  const bool passes = f == GL_EQUAL || f == GL_LEQUAL || f == GL_GEQUAL || f == GL_ALWAYS;
  // The later key passes the depth test over the other: it goes after it.
  const int later_first = passes ? 1 : -1;
  return a_later ? later_first : -later_first;
}

// Returns 1 once capture is running and 0 when it could not start. Everything drawn until
// EndFeedback goes into the buffer instead of the window.
int JIX_MesaBeginFeedback(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  GLint mode = 0;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  if (mode == GL_FEEDBACK) {
    internal_error("OpenGL already in feedback mode", action, errstate);
    return 0;
  }
  JIX_DS_VECTOR_STATE &vs = ctx->vector;
  free_buffer(ctx);  // one left by a drawing that did not reach EndFeedback
  vs.feedback_size = kInitialFloats;
  auto *buffer = alloc_buffer(vs.feedback_size, action, errstate);
  if (!buffer) return 0;
  release_font_list(vs);
  if (vs.flags & JIX_DS_VECTOR_F_EPS) {
    JIX_ERRSTATE local{};
    JIX_ERRSTATE *es = errstate ? errstate : &local;
    vs.font_list = static_cast<char *>(JIX_MemAllocErrstate(1024, kFontListText, MSG_SUPPRESS, es));
    if (!vs.font_list) {
      // The context does not hold the new buffer yet, so it is freed here by hand. The allocation
      // was kept quiet so that the error is raised only after this.
      JIX_MemFree(buffer, kFeedbackBuffer, MSG_RET);
      JIX_MessageThrowErrstate(action, es);
      return 0;
    }
    vs.font_list_capacity = 1024;
    vs.font_list[0] = '\0';
  }
  ctx->feedback_buffer = buffer;
  // The buffer must be named before the mode changes: OpenGL refuses to enter feedback mode
  // without one, and refuses a new one while in it.
  glFeedbackBuffer(static_cast<GLsizei>(vs.feedback_size), GL_3D_COLOR, buffer);
  glRenderMode(GL_FEEDBACK);
  vs.flags &= ~static_cast<JIX_ULONG>(JIX_DS_VECTOR_F_SHADED_POLY | JIX_DS_VECTOR_F_TEXT_MARKS);
  release_handles(vs, "Cache Handles", MSG_RET, nullptr);
  vs.x_resolution = ctx->x_resolution;
  vs.y_resolution = ctx->y_resolution;
  return 1;
}

// Returns 1 when the capture is finished, even if an error left nothing written, and 0 when the
// buffer overflowed. After 0 feedback is running again with a larger buffer, and the caller has to
// draw the scene once more and call again.
int JIX_MesaEndFeedback(JIX_DS_CONTEXT *ctx, void *rect, int action, JIX_ERRSTATE *errstate) {
  JIX_DS_VECTOR_STATE &vs = ctx->vector;
  auto *buffer = static_cast<float *>(ctx->feedback_buffer);
  if (!buffer) return 1;  // no feedback was begun
  // Leaving feedback mode yields the number of floats written, or a negative number on overflow.
  const GLint n = glRenderMode(GL_RENDER);
  if (n < 0) {
    // The cut-off stream is of no use, so the old buffer goes before the larger one is requested.
    free_buffer(ctx);
    vs.feedback_size += kGrowthFloats;
    buffer = alloc_buffer(vs.feedback_size, MSG_SUPPRESS, errstate);
    if (!buffer) {
      release_handles(vs, "cacheHandles1", MSG_RET, nullptr);
      release_font_list(vs);
      return 1;
    }
    ctx->feedback_buffer = buffer;
    glFeedbackBuffer(static_cast<GLsizei>(vs.feedback_size), GL_3D_COLOR, buffer);
    glRenderMode(GL_FEEDBACK);
    // The repeated drawing records its texts afresh; the array itself is kept.
    vs.n_texts = 0;
    return 0;
  }
  // n can equal the size given to OpenGL, and this then lands in the one extra float that
  // alloc_buffer adds.
  buffer[n] = 0.0f;
  std::unique_ptr<jix::FeedbackKeys> keys;
  if (n >= 1) {
    // Cleared so that the test below sees only what makeFeedbackKeys reports. With an error, no
    // output is written.
    if (errstate) errstate->global_code = 0;
    keys = makeFeedbackKeys(ctx, buffer, n, action, errstate);
    if (errstate && errstate->global_code) {
      free_buffer(ctx);
      release_handles(vs, "cacheHandles2", MSG_RET, nullptr);
      release_font_list(vs);
      return 1;
    }
  }
  const JIX_FEEDBACK_KEY *k = keys ? keys->keys.get() : nullptr;
  const int32_t count = keys ? keys->count : 0;
  // An EPS document is written even without any keys; the other two outputs are left out when
  // there are none.
  if (vs.flags & JIX_DS_VECTOR_F_EPS)
    JIX_MesaWriteEPSDocument(ctx, static_cast<const JIX_LONG *>(rect), k, count, action, errstate);
  else if ((vs.flags & JIX_DS_VECTOR_F_PDF) && count > 0)
    JIX_MesaWriteFeedbackPrimitives(ctx, k, count, action, errstate);
  else if (count > 0)
    JIX_WinFeedbackToEMF(ctx, k, count);
  // The keys point into the feedback buffer, so they go first.
  keys.reset();
  free_buffer(ctx);
  release_handles(vs, "cacheHandles3", action, errstate);
  release_font_list(vs);
  return 1;
}

}  // extern "C"
