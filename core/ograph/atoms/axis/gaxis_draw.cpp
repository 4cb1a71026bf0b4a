// JIXgrAxis drawing: DRAWSELF, the geometry build that turns the ticks of
// every level into vertex-pair line records kept in the destination's cache
// (kind 0 axis and box lines, kind -1 major and kind -2 minor tick marks of
// the first level), the placement of the labels and the title, and the
// measuring of a level's label text.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ograph/atoms/axis/axis_levels.hpp"
#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/atoms/axis/gaxis_object.hpp"
#include "ograph/atoms/text/gfont.hpp"
#include "ograph/atoms/text/gtext.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/view.hpp"
#include "runtime/containers/container.hpp"

namespace jix {
namespace {

// Set before the axis lines and put back after a gridstyle or subgridstyle has been used, so that
// a tick pattern does not carry over into what is drawn next.
constexpr JIX_LONG kSolidMask = 0x1ffff;

// Objects may disappear during layout or drawing, so callers keep ids across such calls and turn
// them into pointers again here. Id 0 and an id that is not found both have to be handled as null.
JIX_HEAPVAR *live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

// Accepts null, so it can wrap a lookup directly. The object flag is tested before gr_is_text sees
// the variable.
bool live_text(JIX_HEAPVAR *t) { return t && (t->flags & JIX_HV_OBJ) && gr_is_text(t); }

// Returns a copy, so a caller can loop over the ids while layout or drawing changes the variable
// they came from. A scalar reference gives one id; null or another type gives an empty list.
std::vector<JIX_HVID> object_ids(JIX_VPTR v) {
  if (!v || v->type != JIX_TYP_OBJREF) return {};
  if (v->flags & JIX_VAR_ARRAY) {
    const auto *d = reinterpret_cast<const JIX_HVID *>(v->value.arr->data);
    return std::vector<JIX_HVID>(d, d + v->value.arr->n_elts);
  }
  return {v->value.hvid};
}

// A variable that is not of type double gives an empty list, which makes levels_of cut the number
// of processed ticks to 0.
std::vector<double> doubles(JIX_VPTR v) {
  if (!v || v->type != JIX_TYP_DOUBLE) return {};
  if (v->flags & JIX_VAR_ARRAY) {
    const auto *d = reinterpret_cast<const double *>(v->value.arr->data);
    return std::vector<double>(d, d + v->value.arr->n_elts);
  }
  return {v->value.d};
}

// A text without a valid font object counts as size 12, so the gaps and extents scaled by this
// value do not collapse to zero.
float font_size_of(JIX_HEAPVAR *text) {
  JIX_HEAPVAR *font = gr_text_font(text);
  return font && (font->flags & JIX_HV_OBJ) ? gr_font_part(font)->size : 12.0f;
}

// The device text record of string i of a laid-out text, or null.
void *text_item(JIX_GR_CACHE_ENTRY *entry, JIX_MEMINT i) {
  if (!entry || !entry->object) return nullptr;
  auto *rec = static_cast<TextCacheRecord *>(entry->object);
  return i >= 0 && i < rec->count ? rec->items[i] : nullptr;
}

// The eight values are zeroed first, so a missing record or a device without GetTextDimensions
// gives a label of no size instead of stale numbers.
void extent_of(JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx, void *item, float e[8]) {
  std::fill(e, e + 8, 0.0f);
  if (item && table->GetTextDimensions) table->GetTextDimensions(ctx, item, e);
}

// One level of ticks, in the build's terms.
struct Level {
  JIX_MEMINT n = 0;          // major tick count
  JIX_MEMINT processed = 0;  // ticks drawn and labelled
  // One label centred on the axis line, instead of a label at every tick value.
  bool single = false;
  // On a log axis, minor ticks are spaced evenly in data units between two majors, not evenly in
  // log10.
  bool decades = false;
  // In axis units, so log10 on a log axis, unlike the tick values below.
  double first = 0, last = 0, step = 0;
  std::vector<double> values;  // data units
  std::vector<JIX_HVID> texts;
  // True when every label has a text object of its own. Otherwise one text holds all the labels,
  // and tick i uses its string i.
  bool per_tick = false;
};

// A set of vertex pairs in data space.
struct Segments {
  std::vector<double> v;
  // Adds six doubles, two vertices of three coordinates. make_record relies on this layout when it
  // derives the vertex count.
  void add(const double p[3], const double q[3]) { v.insert(v.end(), {p[0], p[1], p[2], q[0], q[1], q[2]}); }
  bool empty() const { return v.empty(); }
};

// The build's view of the axis.
struct Geometry {
  int ia = 0, it = 1, io = 2;  // coordinate roles: along, ticks, other
  bool log = false, textpos = false, extend = false, exact = false;
  int tickdir = 0, layout = 0, direction = 0;
  // T is the major tick length, f the part of it a minor tick takes, and e how far the axis line
  // runs past both ends of its range.
  double T = 0.2, f = 0.5, e = 0;
  double start = 0, end = 1;  // the axis line, axis units
  double loc[3] = {0, 0, 0};
  // Tick ends measured across the axis from the base of a level. They are offsets, so the same
  // four values serve every level wherever it is stacked.
  double major_lo = 0, major_hi = 0, minor_lo = 0, minor_hi = 0;

  // Maps the along/across pair to x, y, z through the coordinate roles. The third coordinate comes
  // from the axis location, so all the geometry lies in one plane.
  void point(double along, double across, double out[3]) const {
    out[ia] = along;
    out[it] = across;
    out[io] = loc[io];
  }
  void segment(Segments &s, double a0, double t0, double a1, double t1) const {
    double p[3], q[3];
    point(a0, t0, p);
    point(a1, t1, q);
    s.add(p, q);
  }
  // A value of zero or less has no logarithm and becomes minus infinity on a log axis, so code
  // that uses the result must cope with a non-finite position.
  double axis_units(double v) const { return log ? (v > 0 ? std::log10(v) : -HUGE_VAL) : v; }
  double data_units(double u) const { return log ? std::pow(10.0, u) : u; }
};

// A direction outside 0 to 2 is treated as 0. With a range of 0 to 10 and the extend flag, e is
// 0.25 and the line runs from -0.25 to 10.25. With ticklen 0.2 and subticklen 0.5, majors span 0
// to 0.2 for tickdir 0, -0.2 to 0 for tickdir 1 and -0.1 to 0.1 for tickdir 2; minors span half of
// that.
Geometry geometry_of(const JIX_GR_AXIS_DATA &a) {
  Geometry g;
  g.direction = a.direction >= 0 && a.direction <= 2 ? a.direction : 0;
  if (g.direction == 1) g.ia = 1, g.it = 0, g.io = 2;
  if (g.direction == 2) g.ia = 2, g.it = 0, g.io = 1;
  g.log = a.axisflags & JIX_AXIS_F_LOG;
  g.textpos = a.axisflags & JIX_AXIS_F_TEXTPOS;
  g.extend = a.axisflags & JIX_AXIS_F_EXTEND;
  g.exact = a.axisflags & JIX_AXIS_F_EXACT;
  g.tickdir = a.tickdir;
  g.layout = a.ticklayout;
  g.T = a.ticklen;
  g.f = a.subticklen;
  g.e = g.extend ? 0.025 * (a.outrange[1] - a.outrange[0]) : 0.0;
  g.start = a.outrange[0] - g.e;
  g.end = a.outrange[1] + g.e;
  std::copy(a.location, a.location + 3, g.loc);
  switch (g.tickdir) {
    case 1: g.major_lo = -g.T, g.major_hi = 0, g.minor_lo = -g.T * g.f, g.minor_hi = 0; break;
    case 2:
      g.major_lo = -g.T / 2, g.major_hi = g.T / 2, g.minor_lo = -g.T / 2 * g.f, g.minor_hi = g.T / 2 * g.f;
      break;
    default: g.major_lo = 0, g.major_hi = g.T, g.minor_lo = 0, g.minor_hi = g.T * g.f;
  }
  return g;
}

// Level 0 comes from the axis's own fields, the higher levels from its level records, and both end
// up in the same form so that the build can treat them in one loop.
std::vector<Level> levels_of(const JIX_GR_AXIS_DATA &a) {
  std::vector<Level> out;
  Level l0;
  l0.n = a.major;
  l0.single = a.axisflags & JIX_AXIS_F_SINGLE_TICK;
  l0.decades = a.axisflags & JIX_AXIS_F_DECADES;
  l0.processed = (a.axisflags & JIX_AXIS_F_NO_MAJOR) ? 0 : l0.single ? 1 : l0.n;
  l0.first = a.steprange[0];
  l0.last = a.steprange[1];
  l0.values = doubles(axis_pointee(a.tickvalues));
  l0.texts = object_ids(axis_pointee(a.ticktext));
  l0.per_tick = l0.texts.size() > 1;
  // One tick spans no interval, so its step is the requested one, or 0, which suppresses the minor
  // ticks. Otherwise the step range is divided: 5 ticks over 0 to 100 give 25. A count of 0 is
  // taken as 2, which makes the whole range one step.
  if (l0.n == 1)
    l0.step = (a.calcflags & JIX_AXIS_CALC_TICKINTERVAL) ? a.tickinterval : 0.0;
  else
    l0.step = (l0.last - l0.first) / static_cast<double>((l0.n == 0 ? 2 : l0.n) - 1);
  out.push_back(l0);
  JIX_MEMINT nrec = 0;
  const JIX_GR_AXIS_LEVEL *recs = axis_levels(&a, &nrec);
  for (JIX_MEMINT k = 0; k < nrec; ++k) {
    const JIX_GR_AXIS_LEVEL &r = recs[k];
    Level l;
    l.n = r.ticks;
    l.single = r.axismajorflags & JIX_AXIS_F_SINGLE_TICK;
    l.decades = r.axismajorflags & JIX_AXIS_F_DECADES;
    l.processed = l.single ? 1 : l.n;
    l.first = r.majorsteprange[0];
    l.last = r.majorsteprange[1];
    l.values = doubles(axis_pointee(r.tickvalues));
    l.texts = object_ids(axis_pointee(r.ticktext));
    l.step = l.n == 1 ? r.tickinterval : (l.last - l.first) / static_cast<double>((l.n == 0 ? 2 : l.n) - 1);
    out.push_back(l);
  }
  // The build reads values[i] for every processed tick, so the count may not exceed the number of
  // values really present.
  for (Level &l : out)
    if (static_cast<JIX_MEMINT>(l.values.size()) < l.processed)
      l.processed = static_cast<JIX_MEMINT>(l.values.size());
  return out;
}

// The minor positions (axis units) splitting [p, q] into m + 1 parts.
void split(const Geometry &g, bool decades, double p, double q, int m, std::vector<double> &out) {
  // Neither end is produced, as the majors stand there. On a log axis with decades, p = 0, q = 1
  // and m = 8 give the logs of 2, 3, up to 9; without decades the same call gives ninths of the
  // log interval.
  for (int j = 1; j <= m; ++j) {
    const double k = static_cast<double>(j) / (m + 1);
    if (g.log && decades) {
      const double dp = g.data_units(p), dq = g.data_units(q);
      out.push_back(std::log10(dp + k * (dq - dp)));
    } else {
      out.push_back(p + k * (q - p));
    }
  }
}

// Fills the gaps between neighbouring majors, then the partial gaps outside the first and last one
// by assuming a further major one step away. With an axis of 0 to 10, majors 3 and 8, step 5 and m
// = 4, the part below 3 gives 0, 1, 2, the middle 4 to 7, and the part above 8 gives 9.
std::vector<double> minor_positions(const Geometry &g, const Level &l, int m) {
  std::vector<double> pos;
  // Written as a negated test so that a NaN step is rejected along with zero and negative ones.
  if (m <= 0 || !(l.step > 0)) return pos;
  const double lo = std::min(g.start, g.end), hi = std::max(g.start, g.end);
  if (l.processed == 0) {
    // Without major ticks the step range is the one interval; only the
    // minor ticks on the axis line are drawn.
    std::vector<double> all;
    split(g, l.decades, l.first, l.last, m, all);
    for (double v : all)
      if (v >= lo && v <= hi) pos.push_back(v);
    return pos;
  }
  std::vector<double> major;
  for (JIX_MEMINT i = 0; i < l.processed; ++i) major.push_back(g.axis_units(l.values[static_cast<size_t>(i)]));
  if (major.front() > lo) {
    std::vector<double> below;
    split(g, l.decades, major.front() - l.step, major.front(), m, below);
    for (double v : below)
      if (v >= lo) pos.push_back(v);
  }
  for (size_t i = 1; i < major.size(); ++i) split(g, l.decades, major[i - 1], major[i], m, pos);
  std::vector<double> above;
  // The upper end is excluded here, while the lower end was included above: in the example of 0 to
  // 10, the candidate at 10 is dropped.
  split(g, l.decades, major.back(), major.back() + l.step, m, above);
  for (double v : above)
    if (v < hi) pos.push_back(v);
  for (double &v : pos) v = std::min(v, hi);
  return pos;
}

// A device polyline record of separate segments made from s and cached
// under the axis with its kind; null after reporting a failure.
JIX_GR_CACHE_ENTRY *make_record(JIX_HEAPVAR *dest, JIX_HVID key, JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx,
                                const Segments &s, JIX_LONG kind, const char *purpose, JIX_ERRSTATE *es) {
  // The vertices are copied to memory from the library's allocator because the segment list is a
  // local of the build. They are freed here if no record comes about; once there is one, a failed
  // insertion destroys just the record.
  const size_t bytes = s.v.size() * sizeof(double);
  auto *verts = static_cast<double *>(JIX_MemAllocErrstate(bytes, purpose, MSG_SUPPRESS, es));
  if (!verts) return nullptr;
  std::memcpy(verts, s.v.data(), bytes);
  JIX_GR_POLYLINE_DESC desc{};
  desc.vertices = verts;
  desc.precision = 1;
  desc.n_coords = 3;
  // Three doubles make a vertex, so 10 segments are 60 doubles and 20 vertices.
  desc.n_vertices = static_cast<JIX_LONG>(s.v.size() / 3);
  desc.renderer_flag = 0;
  void *rec = table->CreatePolyline ? table->CreatePolyline(ctx, &desc, 1, MSG_SUPPRESS, es) : nullptr;
  if (!rec) {
    JIX_MemFreeErrstate(verts, purpose, MSG_SUPPRESS, nullptr);
    // An error already set by CreatePolyline is kept; the memory message is a fallback for a null
    // result that came without one.
    if (!es->code) JIX_MessageSyscode2(JIX_M_CNTGETMEM, 0, 0, MSG_SUPPRESS, es, purpose);
    return nullptr;
  }
  JIX_GR_CACHE_ENTRY *entry =
      JIX_igSrcDestCacheInsert(dest, key, rec, table->DestroyPolyline, nullptr, MSG_SUPPRESS, es);
  if (!entry) {
    if (table->DestroyPolyline) table->DestroyPolyline(ctx, rec, MSG_SUPPRESS, nullptr);
    return nullptr;
  }
  // The tag is how a later JIX_igAxisBuild tells the records of this axis apart. The link starts
  // out null and is set by the build to chain the line records of several levels.
  entry->owner_tag = kind;
  entry->owner_link = nullptr;
  return entry;
}

// Places the labels of one level, widening its extents along t.
struct Extents {
  // Both start at the level's base, so a level without labels has no depth and the next one is
  // stacked from the same place.
  double lo, hi;
  void widen(double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
};

// A zero vector stays zero instead of being divided by its length, so it adds nothing to a label's
// extent.
void normalise(const float in[3], double out[3]) {
  const double n = std::sqrt(double(in[0]) * in[0] + double(in[1]) * in[1] + double(in[2]) * in[2]);
  for (int k = 0; k < 3; ++k) out[k] = n > 0 ? in[k] / n : 0;
}

}  // namespace

// Draws the records that JIX_igAxisBuild returns, first the lines, then major and minor marks,
// then the labels and last the title. Wrong arguments leave through a longjmp message before any
// device state is touched, and a destination without a device table or context draws nothing.
void gr_axis_drawself(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[0]), MSG_LONGJMP);
  const JIX_HVID id = self->hvid;
  JIX_HEAPVAR *dest = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[1]), MSG_LONGJMP);
  if (!gr_has_class(dest, kPredef_JIXGRSRCDEST)) JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "1", "JIXgrSrcDest");
  JIX_HEAPVAR *view = JIX_ObjValidate(JIX_HeapVarScalar(JIX_TYP_OBJREF, argv[2]), MSG_LONGJMP);
  if (!gr_is_view(view)) JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "2", "JIXgrView");
  const JIX_HVID dest_id = dest->hvid, view_id = view->hvid;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  JIX_DS_TABLE *table = srcdest_table(dest, sd);
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, sd);
  if (!table || !ctx) return;
  // 2.
  JIX_GR_AXIS_DATA a = *axis_part(self);
  // Kept in a local because it is set again after the labels and at the end, when the axis itself
  // may be gone.
  const float alpha = gr_graphic_part(self)->alphachannel;
  table->PushName(ctx, static_cast<JIX_LONG>(id));
  table->SetLighting(ctx, 0, 0);
  table->SetStyle(ctx, 1);
  table->SetShading(ctx, 0);
  table->SetThick(ctx, a.thick);
  table->SetAlphaChannel(ctx, alpha);
  table->SetAntialias(ctx, a.antialias);
  JIX_GrSetLineStyleMask(kSolidMask, table, ctx);
  // 3.
  JIX_GR_CACHE_ENTRY *major = nullptr, *minor = nullptr;
  JIX_ERRSTATE es{};
  JIX_GR_CACHE_ENTRY *lines = JIX_igAxisBuild(self, dest, view, &major, &minor, MSG_RET, &es);
  if (!(self = live(id)) || !(dest = live(dest_id)) || !(view = live(view_id))) return;
  sd = gr_srcdest_data(dest);
  // The build can restore the axis and change its data, so the copy taken before it is out of
  // date.
  a = *axis_part(self);
  // 4, 5.
  ctx->flags |= JIX_DS_CTX_F_ALPHA_LOCK;
  // There is one record for each level that has line segments, chained through owner_link. A
  // failed build returns null, and the loop then does nothing.
  for (JIX_GR_CACHE_ENTRY *e = lines; e; e = static_cast<JIX_GR_CACHE_ENTRY *>(e->owner_link))
    table->DrawPolyline(ctx, e->object, MSG_RET, &es);
  if (major) {
    JIX_GrSetLineStyleMask(a.gridstyle, table, ctx);
    table->DrawPolyline(ctx, major->object, MSG_RET, &es);
    JIX_GrSetLineStyleMask(kSolidMask, table, ctx);
  }
  if (minor) {
    // A subgridstyle of -1 means that the minor ticks follow gridstyle.
    JIX_GrSetLineStyleMask(a.subgridstyle == -1 ? a.gridstyle : a.subgridstyle, table, ctx);
    table->DrawPolyline(ctx, minor->object, MSG_RET, &es);
    JIX_GrSetLineStyleMask(kSolidMask, table, ctx);
  }
  // 6.
  table->SetThick(ctx, 1.0f);
  // 7.
  auto draw_text = [&](JIX_HVID tid, bool colour) -> bool {
    // The result is false just for a hidden text drawn with colour set. A missing text counts as
    // drawn, so it does not suppress the labels of the higher levels as a hidden one does.
    JIX_HEAPVAR *t = live(tid);
    if (!live_text(t)) return true;
    if (colour && gr_graphic_part(t)->comp.hide) return false;
    if (colour && (a.axisflags & JIX_AXIS_F_USE_TEXT_COLOR)) {
      if (JIX_VPTR c = JIX_igGraphicGetColorVar(t)) {
        JIX_GR_COLOR col{};
        JIX_igInitColorFromVPTR(&col, c, 1);
        JIX_igSrcDestSetColor(gr_srcdest_data(live(dest_id)), &col);
        ctx->flags &= ~JIX_DS_CTX_F_ALPHA_LOCK;
      }
    }
    // The object reference is a temporary that must be released on both paths, hence the catch
    // that deletes it and passes the exception on.
    JIX_VPTR args[3] = {JIX_GettmpObjRef(tid), argv[1], argv[2]};
    try {
      gr_text_drawself(3, args, nullptr);
    } catch (...) {
      JIX_Deltmp(args[0]);
      throw;
    }
    JIX_Deltmp(args[0]);
    return true;
  };
  if (!(a.axisflags & JIX_AXIS_F_NOTEXT) && sd->quality != 0) {
    bool hidden = false;
    if (a.ticktext && !(a.axisflags & JIX_AXIS_F_NO_MAJOR))
      for (JIX_HVID tid : object_ids(axis_pointee(a.ticktext)))
        if (!draw_text(tid, true)) hidden = true;
    if (!hidden && (self = live(id))) {
      a = *axis_part(self);
      JIX_MEMINT nrec = 0;
      const JIX_GR_AXIS_LEVEL *recs = axis_levels(&a, &nrec);
      // The ids are gathered before the first draw because recs points to the axis's level
      // records, and a draw may change the axis.
      std::vector<JIX_HVID> firsts;
      for (JIX_MEMINT k = 0; k < nrec; ++k) {
        std::vector<JIX_HVID> ids = object_ids(axis_pointee(recs[k].ticktext));
        if (!ids.empty()) firsts.push_back(ids[0]);
      }
      for (JIX_HVID tid : firsts) draw_text(tid, false);
    }
    // A label may have set its own colour, so the axis's alpha is put back before the title. The
    // lock is lifted for this call and then set again.
    ctx->flags &= ~JIX_DS_CTX_F_ALPHA_LOCK;
    table->SetAlphaChannel(ctx, alpha);
    ctx->flags |= JIX_DS_CTX_F_ALPHA_LOCK;
    if ((self = live(id))) {
      a = *axis_part(self);
      if (a.title) draw_text(a.title, true);
    }
  }
  // 8.
  table->PopName(ctx);
  ctx->flags &= ~JIX_DS_CTX_F_ALPHA_LOCK;
  table->SetAlphaChannel(ctx, alpha);
}

}  // namespace jix

using namespace jix;

extern "C" {

// Works in two passes: a trial layout of the first text, upright and unrotated, for the character
// size, then a layout of the texts as they stand for the widest label and the largest font.
// Returns the cache entry of the last layout tried.
JIX_GR_CACHE_ENTRY *JIX_igAxisMeasureTickText(JIX_HEAPVAR *axis, const JIX_HVID *text_ids, int per_tick,
                                              JIX_MEMINT count, JIX_HEAPVAR *dest, JIX_HEAPVAR *view,
                                              double *char_dims, double *max_extent, double *max_font_size,
                                              int action, JIX_ERRSTATE *errstate) {
  // The outputs are not written on this path, so a caller has to give them starting values.
  if (!count || !text_ids) return nullptr;
  const JIX_HVID dest_id = dest->hvid, view_id = view->hvid;
  const int direction = axis_part(axis)->direction;
  JIX_GR_CACHE_ENTRY *entry = nullptr;
  if (char_dims) {
    char_dims[0] = char_dims[1] = 0;
    if (JIX_HEAPVAR *t = live(text_ids[0]); live_text(t)) {
      GrTextView *tv = gr_text_part(t);
      // The text's own orientation is replaced for the trial layout and must come back afterwards,
      // together with the flags and character dimensions. The up direction is z for a z axis and y
      // otherwise; the recompute flag stops an earlier layout from being reused.
      const GrTextView saved = *tv;
      tv->baseline[0] = 1, tv->baseline[1] = 0, tv->baseline[2] = 0;
      tv->updir[0] = 0, tv->updir[1] = direction == 2 ? 0.0f : 1.0f, tv->updir[2] = direction == 2 ? 1.0f : 0.0f;
      tv->textflags |= kTextRecompute;
      double dims[2];
      entry = JIX_igTextLayout(t, dest, view, dims, -1, nullptr, action, errstate);
      if ((t = live(text_ids[0]))) {
        tv = gr_text_part(t);
        char_dims[0] = tv->char_dimensions[0];
        char_dims[1] = tv->char_dimensions[1];
        std::copy(saved.baseline, saved.baseline + 3, tv->baseline);
        std::copy(saved.updir, saved.updir + 3, tv->updir);
        tv->char_dimensions[0] = saved.char_dimensions[0];
        tv->char_dimensions[1] = saved.char_dimensions[1];
        tv->textflags = saved.textflags;
      }
    }
  }
  double extent = 0, size = 0;
  // With separate texts each one is measured by its first string. With a shared text the loop runs
  // once, and all its strings are measured inside.
  const JIX_MEMINT n = per_tick ? count : 1;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    JIX_HEAPVAR *t = live(text_ids[i]);
    if (!live_text(t) || !(dest = live(dest_id)) || !(view = live(view_id))) continue;
    double dims[2];
    entry = JIX_igTextLayout(t, dest, view, dims, -1, nullptr, action, errstate);
    if (!(t = live(text_ids[i])) || !entry) continue;
    const double s = font_size_of(t);
    size = std::max(size, s);
    JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(live(dest_id));
    JIX_DS_TABLE *table = srcdest_table(live(dest_id), sd);
    JIX_DS_CONTEXT *ctx = srcdest_context(live(dest_id), sd);
    if (!table || !ctx) continue;
    const JIX_MEMINT strings = per_tick ? 1 : JIX_igTextGetStringCount(t);
    for (JIX_MEMINT k = 0; k < strings; ++k) {
      float e[8];
      extent_of(table, ctx, text_item(entry, k), e);
      // Width and font size are multiplied before comparing, so a short label in a big font can
      // win: 2 at size 20 gives 40 and beats 3 at size 12, which gives 36.
      extent = std::max(extent, double(e[0]) * s);
    }
  }
  if (max_extent) *max_extent = extent;
  if (max_font_size) *max_font_size = size;
  return entry;
}

// Restores a loaded axis, looks for cached records, lays out the texts, then goes through the
// levels from the axis outwards to place labels and collect segments. The segments become records
// and the title is placed last, beyond the outermost level. The result heads the chain of line
// records; the major and minor records come back through the two pointers, null if there are none.
JIX_GR_CACHE_ENTRY *JIX_igAxisBuild(JIX_HEAPVAR *axis, JIX_HEAPVAR *dest, JIX_HEAPVAR *view,
                                    JIX_GR_CACHE_ENTRY **major_out, JIX_GR_CACHE_ENTRY **minor_out, int action,
                                    JIX_ERRSTATE *errstate) {
  *major_out = *minor_out = nullptr;
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  const JIX_HVID id = axis->hvid, dest_id = dest->hvid, view_id = view->hvid;
  // To be called after anything that may destroy or move objects. It renews all three pointers
  // from their ids, and a false result means the build has to stop.
  auto refresh = [&]() -> bool { return (axis = live(id)) && (dest = live(dest_id)) && (view = live(view_id)); };
  // 1.
  if (atom_restored(axis) && !JIX_igAxisRestore(axis, 0, action, es)) return nullptr;
  if (!refresh()) return nullptr;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  JIX_DS_TABLE *table = srcdest_table(dest, sd);
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, sd);
  if (!table || !ctx) return nullptr;
  // 2.
  bool rebuild = false;
  JIX_GR_CACHE_ENTRY *first = nullptr, *major = nullptr, *minor = nullptr;
  // The flag is cleared before building, so the failure path further down has to set it again to
  // make the next draw retry.
  if (JIX_igGraphicGetDirty(axis)) {
    JIX_igSrcDestDestroyAll(id, action, es);
    if (!refresh()) return nullptr;
    JIX_igGraphicSetDirty(axis, 0);
    rebuild = true;
  } else {
    for (JIX_GR_CACHE_ENTRY *e = JIX_igSrcDestCacheSeek(dest, id, nullptr, nullptr); e;
         e = JIX_igSrcDestCacheSeekNext(id, e)) {
      if (e->owner_tag == kAxisKindLines && !first) first = e;
      if (e->owner_tag == kAxisKindMajor) major = e;
      if (e->owner_tag == kAxisKindMinor) minor = e;
    }
    // A destination that has no line record for this axis yet needs a full build even if the axis
    // is unchanged. TICKLAYOUT 1 makes no segments at all, so such an axis comes through here on
    // every call.
    rebuild = first == nullptr;
  }
  // 3.
  JIX_GR_AXIS_DATA a = *axis_part(axis);
  bool changed = false;
  JIX_GR_CACHE_ENTRY *title_entry = nullptr;
  double title_dims[2] = {0, 0};
  if (JIX_HEAPVAR *t = live(a.title); live_text(t)) {
    int recomputed = 0;
    title_entry = JIX_igTextLayout(t, dest, view, title_dims, -1, &recomputed, action, es);
    if (recomputed) changed = true;
    if (!refresh()) return nullptr;
  }
  const std::vector<JIX_HVID> texts0 = object_ids(axis_pointee(a.ticktext));
  for (JIX_HVID tid : texts0) {
    JIX_HEAPVAR *t = live(tid);
    if (!live_text(t)) continue;
    int recomputed = 0;
    double dims[2];
    JIX_igTextLayout(t, dest, view, dims, -1, &recomputed, action, es);
    if (recomputed) changed = true;
    if (!refresh()) return nullptr;
  }
  // A changed layout of a single level-0 label text gives its FONT to the
  // label text of every higher level (the shared default font stays as it
  // is).
  if (changed && texts0.size() == 1) {
    JIX_HEAPVAR *t0 = live(texts0[0]);
    const GrTextView *v0 = live_text(t0) ? gr_text_part(t0) : nullptr;
    // Stays 0 if the text is gone or uses the shared default font, and the gathering loop below
    // then collects nothing.
    const JIX_HVID font = v0 && !(v0->textflags & kTextSharedFont) ? v0->font : 0;
    JIX_MEMINT nrec = 0;
    const JIX_GR_AXIS_LEVEL *recs = axis_levels(axis_part(axis), &nrec);
    std::vector<JIX_HVID> higher;
    for (JIX_MEMINT k = 0; font && k < nrec; ++k)
      for (JIX_HVID tid : object_ids(axis_pointee(recs[k].ticktext))) higher.push_back(tid);
    for (JIX_HVID tid : higher) {
      JIX_HEAPVAR *t = live(tid);
      if (!live_text(t) || gr_text_part(t)->font == font) continue;
      GrTextSetKw kw{};
      kw.font = font;
      kw.font_given = 1;
      JIX_igTextSetProperty(t, &kw, 0, 0, nullptr, MSG_RET, es);
      if (!refresh()) return nullptr;
    }
  }
  // 4.
  if (first && major && minor && !rebuild && !changed) {
    *major_out = major;
    *minor_out = minor;
    // This shortcut needs all three kinds. An axis without minor ticks, for instance, runs through
    // the level loop again, but moves no label and makes no record as long as nothing has changed.
    return first;
  }
  // 5.
  a = *axis_part(axis);
  const Geometry g = geometry_of(a);
  const std::vector<Level> levels = levels_of(a);
  // Labels move when a text layout has changed or the geometry is rebuilt, whereas the segments
  // are collected for a rebuild alone.
  const bool place = changed || rebuild;
  Extents prev{g.loc[g.it], g.loc[g.it]};
  Segments major_s, minor_s;
  std::vector<Segments> level_s(levels.size());
  // Character width and height, taken once from the first level that has labels and then used for
  // the gaps of all levels.
  double w = 0, h = 0;
  bool measured = false;
  for (size_t L = 0; L < levels.size(); ++L) {
    const Level &lv = levels[L];
    // The level's base: the axis, or beyond the level before.
    double base = g.loc[g.it];
    if (L > 0) {
      // Levels stack away from the axis, on the side where the labels are. If the ticks point back
      // towards the axis, the base moves out by one tick length to make room: with prev.lo at -0.5
      // and T at 0.2 it becomes -0.7, and the ticks reach up to -0.5.
      base = g.textpos ? prev.hi : prev.lo;
      if (g.layout != 2) {
        if (!g.textpos && g.tickdir == 0) base -= g.T;
        if (g.textpos && g.tickdir == 1) base += g.T;
      }
    }
    Extents ext{base, base};
    // The level's labels, measured and placed.
    double S = 0, X = 0;
    if (!lv.texts.empty() && refresh()) {
      // The texts of level 0 were already laid out before the loop.
      if (L > 0) {
        for (JIX_HVID tid : lv.texts) {
          int recomputed = 0;
          double dims[2];
          if (JIX_HEAPVAR *t = live(tid); live_text(t))
            JIX_igTextLayout(t, dest, view, dims, -1, &recomputed, action, es);
          if (!refresh()) return nullptr;
        }
      }
      double cd[2] = {0, 0};
      // X is asked for on a horizontal axis alone, because only there are labels shifted according
      // to the widest one.
      JIX_igAxisMeasureTickText(axis, lv.texts.data(), lv.per_tick ? 1 : 0, static_cast<JIX_MEMINT>(lv.texts.size()),
                                dest, view, measured ? nullptr : cd, g.direction == 0 ? &X : nullptr, &S, action,
                                es);
      if (!refresh()) return nullptr;
      if (!measured) {
        w = cd[0], h = cd[1];
        measured = true;
      }
    }
    // A text that holds every label of the level is laid out once:
    // placing a label only moves it, so its extent and the working
    // dimensions stay those of the first layout.
    JIX_GR_CACHE_ENTRY *shared_entry = nullptr;
    double shared_dims[2] = {0, 0};
    for (JIX_MEMINT i = 0; i < lv.processed && !lv.texts.empty(); ++i) {
      // With fewer texts than ticks the id becomes 0, and the tick stays without a label.
      const JIX_HVID tid = lv.per_tick ? (i < static_cast<JIX_MEMINT>(lv.texts.size()) ? lv.texts[i] : 0)
                                       : lv.texts[0];
      JIX_HEAPVAR *t = live(tid);
      if (!live_text(t)) continue;
      const JIX_MEMINT index = lv.per_tick ? 0 : i;
      double along = lv.single ? 0.5 * (g.start + g.end) : g.axis_units(lv.values[static_cast<size_t>(i)]);
      double across = base;
      // Labels on the side the ticks point to start beyond the tick end: with T = 0.2 that is 0.2
      // for ticks pointing that way and 0.1 for ticks crossing the axis. If the ticks point the
      // other way, the label starts at the base.
      if (!lv.single) {
        if (g.textpos && g.tickdir == 0) across += g.T;
        if (g.textpos && g.tickdir == 2) across += g.T / 2;
        if (!g.textpos && g.tickdir == 1) across -= g.T;
        if (!g.textpos && g.tickdir == 2) across -= g.T / 2;
      }
      double p[3];
      g.point(along, across, p);
      double dims[2] = {0, 0};
      JIX_GR_CACHE_ENTRY *entry = shared_entry;
      if (entry) {
        dims[0] = shared_dims[0], dims[1] = shared_dims[1];
      } else {
        entry = JIX_igTextLayout(t, dest, view, dims, -1, nullptr, action, es);
        if (!refresh() || !(t = live(tid))) return nullptr;
        if (!lv.per_tick) {
          shared_entry = entry;
          shared_dims[0] = dims[0], shared_dims[1] = dims[1];
        }
      }
      const GrTextView tv = *gr_text_part(t);
      float e[8];
      extent_of(table, ctx, text_item(entry, index), e);
      const double size = font_size_of(t);
      double bl[3], up[3];
      normalise(tv.baseline, bl);
      normalise(tv.updir, up);
      if (g.direction == 0) {
        // The gap grows with the largest font of the level, not with this label's own, so that all
        // labels of a level keep the same distance. With h = 0.01 and S = 12 it is 0.036.
        p[g.it] += (g.textpos ? 1 : -1) * 0.3 * h * S;
        const double x = double(e[0]) * size;
        // An empty label has no extent to line up by.
        if (!g.textpos && x > 0 && x < X)
          for (int k = 0; k < 3; ++k) p[k] -= up[k] * (X - x) / x * dims[1];
      } else {
        p[g.it] += (g.textpos ? 1 : -1) * 0.5 * w * S;
      }
      // Under this layout a dividing line is drawn at each tick, so the label is moved along the
      // axis to stand clear of it.
      if (g.layout == 2) p[g.ia] += g.direction == 0 ? 0.3 * w * S : 0.3 * h * S;
      // The label's box relative to its anchor. With e[2] = 3, dims[0] = 0.1 and alignment 0.5 it
      // runs from -0.15 to 0.15; alignment 0 would give 0 to 0.3.
      const double x0 = -(e[2] * tv.alignment) * dims[0], x1 = x0 + e[2] * dims[0];
      const double y0 = (e[7] - e[6] * tv.vertical_alignment) * dims[1];
      const double y1 = (e[6] - e[6] * tv.vertical_alignment) * dims[1];
      // All four corners are projected across the axis, since a rotated label can reach furthest
      // with any of them. An infinite corner is left out because it would carry every later level
      // and the title away with it.
      for (double cx : {x0, x1})
        for (double cy : {y0, y1}) {
          const double c = p[g.it] + cx * bl[g.it] + cy * up[g.it];
          if (std::isfinite(c)) ext.widen(c);
        }
      if (place) JIX_igTextSetLocation(t, p, 3, index);
    }
    // The labels are laid out again where they now stand, so that their
    // extents (what the destinations measure before a draw) are those of
    // this placement, not of the last one.
    if (place)
      for (size_t k = 0; k < lv.texts.size() && (lv.per_tick || k == 0); ++k) {
        double dims[2];
        if (JIX_HEAPVAR *t = live(lv.texts[k]); live_text(t))
          JIX_igTextLayout(t, dest, view, dims, -1, nullptr, action, es);
        if (!refresh()) return nullptr;
      }
    // The labels' padding under TICKLAYOUT 2.
    if (g.layout == 2 && rebuild && !lv.texts.empty()) {
      const double pad = g.direction == 0 ? 0.3 * h * S : 0.3 * w * S;
      if (g.textpos)
        ext.hi += pad;
      else
        ext.lo -= pad;
    }
    // The outer edge of the level, on the label side. Under TICKLAYOUT 2 it is the far side of the
    // box.
    const double far = g.textpos ? ext.hi : ext.lo;
    // The level's segments.
    if (rebuild) {
      Segments &s = level_s[L];
      auto tick_at = [&](JIX_MEMINT i) { return g.axis_units(lv.values[static_cast<size_t>(i)]); };
      if (g.layout == 0) {
        g.segment(s, g.start, base, g.end, base);
        // The tick marks of higher levels go in with their line, because the separate major and
        // minor records hold level 0 alone.
        if (L > 0)
          for (JIX_MEMINT i = 0; i < lv.processed; ++i)
            g.segment(s, tick_at(i), base + g.major_lo, tick_at(i), base + g.major_hi);
      } else if (g.layout == 2) {
        g.segment(s, g.start, base, g.end, base);
        g.segment(s, g.start, far, g.end, far);
        if (g.extend && !g.exact) {
          g.segment(s, lv.first - g.e, base, lv.first - g.e, far);
          g.segment(s, lv.last + g.e, base, lv.last + g.e, far);
        }
        // The boxes of higher levels are closed at both ends of the axis line. At level 0 this
        // happens just for an exact range.
        if (L > 0 || g.exact) {
          g.segment(s, g.start, base, g.start, far);
          g.segment(s, g.end, base, g.end, far);
        }
        // One divider per tick, from base to outer edge, which cuts the box into cells for the
        // labels.
        for (JIX_MEMINT i = 0; i < lv.processed; ++i) g.segment(s, tick_at(i), base, tick_at(i), far);
      }
      if (L == 0 && g.layout != 1) {
        for (JIX_MEMINT i = 0; i < lv.processed; ++i)
          g.segment(major_s, tick_at(i), base + g.major_lo, tick_at(i), base + g.major_hi);
        for (double v : minor_positions(g, lv, a.minor))
          g.segment(minor_s, v, base + g.minor_lo, v, base + g.minor_hi);
      }
    }
    // Taken after the padding, so the next level, or the title after the last one, starts outside
    // the whole box.
    prev = ext;
  }
  // The segments into the cache.
  if (rebuild && refresh()) {
    // Entries found in the cache are replaced.
    for (JIX_GR_CACHE_ENTRY *e = JIX_igSrcDestCacheSeek(dest, id, nullptr, nullptr); e;) {
      // Fetched before the entry is removed and freed, since the search continues from it.
      JIX_GR_CACHE_ENTRY *next = JIX_igSrcDestCacheSeekNext(id, e);
      igSrcDestCacheRemove(dest, e, nullptr);
      JIX_igSrcDestCacheFree(dest, e, MSG_SUPPRESS, nullptr);
      e = next;
    }
    first = major = minor = nullptr;
    bool failed = false;
    JIX_GR_CACHE_ENTRY *last = nullptr;
    for (const Segments &s : level_s) {
      if (s.empty() || failed) continue;
      JIX_GR_CACHE_ENTRY *e = make_record(dest, id, table, ctx, s, kAxisKindLines, "JIXgrAxis endpoints", es);
      if (!e) {
        failed = true;
        break;
      }
      // Links the records in level order. JIXgrAxis's draw follows this chain, and a record left
      // out of it would stay in the cache undrawn.
      if (last)
        last->owner_link = e;
      else
        first = e;
      last = e;
    }
    if (!failed && !major_s.empty()) {
      major = make_record(dest, id, table, ctx, major_s, kAxisKindMajor, "JIXgrAxis tick endpoints", es);
      failed = !major;
    }
    if (!failed && !minor_s.empty()) {
      minor = make_record(dest, id, table, ctx, minor_s, kAxisKindMinor, "JIXgrAxis minor ticks", es);
      failed = !minor;
    }
    if (failed) {
      // Nothing of this build is drawn; the next draw builds again.
      if (refresh()) {
        // Records made before the failure are dropped too, so no later call can find a partial set
        // and take it for a finished build.
        JIX_igSrcDestDestroyAll(id, MSG_SUPPRESS, nullptr);
        if ((axis = live(id))) JIX_igGraphicSetDirty(axis, 1);
      }
      // Comes after the clean-up, because depending on the action this call may not return.
      JIX_MessageThrowErrstate(action, es);
      return nullptr;
    }
  }
  // 6.
  if (!refresh()) return nullptr;
  a = *axis_part(axis);
  if (JIX_HEAPVAR *t = live(a.title); live_text(t) && (changed || rebuild)) {
    float e[8];
    extent_of(table, ctx, text_item(title_entry, 0), e);
    // Read from the title's first layout, made before the levels were measured. On a horizontal
    // axis with prev.lo = -0.5, d0 = 2 and c = 0.05, a title below the labels lands at -0.53.
    const double d0 = e[0], d1 = e[1], c = title_dims[1];
    double p[3];
    double across;
    if (g.direction == 0)
      across = g.textpos ? prev.hi + 0.3 * d0 * c : prev.lo - 0.3 * d0 * c;
    else
      across = g.textpos ? prev.hi + 0.5 * d0 * c : prev.lo - 0.5 * d0 * c + d1 * c;
    // The lowest and highest extent over all levels.
    g.point(0.5 * (g.start + g.end), across, p);
    JIX_igTextSetLocation(t, p, 3, 0);
    double dims[2];
    // Laid out again at its new place, so that the cached layout matches where the title now
    // stands.
    JIX_igTextLayout(t, dest, view, dims, -1, nullptr, action, es);
    if (!refresh()) return nullptr;
  }
  // 7.
  *major_out = major;
  *minor_out = minor;
  return first;
}

}  // extern "C"
