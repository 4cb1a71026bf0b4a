// MORPH_DISTANCE: the entry, the step engine and the weighted engine.
#include "image/morph_distance.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "image/label.hpp"
#include "image/watershed.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Turns an image into distances from seeds, which are its zero elements, or its nonzero ones under
// BACKGROUND. fn_morph_distance sends samplings 0 and 1 to the step engine, which spreads whole
// numbers outward through a queue, and 2 and 3 to the weighted engine, which sweeps the array
// forward and then backward. Both engines start by writing 0 for a seed and kUnreached for the
// rest, and both leave 0 on the border of the result.
constexpr int kUnreached = 32767;

// The weighted passes over result (elements of R, already holding the seeds
// 0 and the unreached 32767) with the neighbour offsets and weights.
template <class R>
void weighted_passes(const JIX_ARRAY *a, R *r, const JIX_MEMINT *off, const R *w, JIX_MEMINT n_nb, int background) {
  const R border = static_cast<R>(background ? kUnreached : 0);
  const JIX_MEMINT d0 = a->dim[0];
  const JIX_MEMINT rows = a->n_elts / d0;
  // Splits the row number into indices along dimensions 1 and up: with 5 x 4 x 3 elements, row 5
  // gives 1 and 1 and is interior, while row 4 gives 0 and is border. A vector's single row counts
  // as interior.
  auto interior = [&](JIX_MEMINT row) {
    for (int i = 1; i < a->n_dim; ++i) {
      const JIX_MEMINT c = row % a->dim[i];
      if (c == 0 || c == a->dim[i] - 1) return false;
      row /= a->dim[i];
    }
    return true;
  };
  auto relax = [&](JIX_MEMINT p) {
    if (!(r[p] > 0)) return;
    R best = r[p + off[0]], weight = w[0];
    for (JIX_MEMINT k = 1; k < n_nb; ++k) {
      const R v = r[p + off[k]];
      // The smallest neighbour value wins and the weight only breaks ties: with a 1 straight
      // beside p and a 1 on the diagonal, p becomes 2, not 2.41.
      if (v < best || (v == best && w[k] < weight)) best = v, weight = w[k];
    }
    r[p] = static_cast<R>(best + weight);
  };
  for (JIX_MEMINT row = 0; row < rows; ++row) {
    R *line = r + row * d0;
    if (!interior(row)) {
      std::fill(line, line + d0, border);
      continue;
    }
    line[0] = line[d0 - 1] = border;
    for (JIX_MEMINT x = 1; x < d0 - 1; ++x) relax(row * d0 + x);
  }
  // Going forward, an element that lies before a seed sees it only when adjacent; the reverse
  // order carries the distance on from there.
  for (JIX_MEMINT row = rows; row-- > 0;) {
    if (!interior(row)) continue;
    R *line = r + row * d0;
    line[0] = line[d0 - 1] = border;
    for (JIX_MEMINT x = d0 - 2; x >= 1; --x) relax(row * d0 + x);
  }
  // The border held kUnreached so that it lent its neighbours no short distance; here it goes back
  // to 0.
  if (background)
    for (JIX_MEMINT i = 0; i < a->n_elts; ++i)
      if (r[i] == static_cast<R>(kUnreached)) r[i] = 0;
}

// The weighted engine from input elements I into result elements R.
template <class I, class R> void weighted(const JIX_ARRAY *a, const I *in, R *r, int sampling, int background) {
  nrdrv::Temps t;
  const JIX_MEMINT candidates = neighbour_candidates(a);
  JIX_MEMINT *off = nrdrv::scratch<JIX_MEMINT>(candidates, t);
  R *w = nrdrv::scratch<R>(candidates, t);
  JIX_MEMINT n_nb = 0;
  for (JIX_MEMINT j = 0; j < candidates; ++j) {
    const NeighbourStep s = neighbour_step(a, j);
    if (s.steps == 0) continue;
    off[n_nb] = s.offset;
    // A diagonal of a plane has two steps, so it weighs 2 for sampling 2 and about 1.414 for
    // sampling 3.
    w[n_nb++] = sampling == 2 ? static_cast<R>(s.steps) : static_cast<R>(std::sqrt(static_cast<double>(s.steps)));
  }
  // Under NO_COPY in and r can be the same buffer: element i is read before it is written, and the
  // sweeps do not use in.
  for (JIX_MEMINT i = 0; i < a->n_elts; ++i)
    r[i] = static_cast<R>(((in[i] != 0) != (background != 0)) ? kUnreached : 0);  // NaN counts as nonzero
  weighted_passes(a, r, off, w, n_nb, background);
}

struct MorphKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int background;
  int sampling;
  int no_copy;
};

const JIX_KW_ITEM kMorphKw[] = {
    {"BACKGROUND", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MorphKw, background)},
    {"NEIGHBOR_SAMPLING", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MorphKw, sampling)},
    {"NO_COPY", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MorphKw, no_copy)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

}  // namespace

void JIX_MorphDistanceSteps(JIX_VPTR src, JIX_VPTR result, int sampling, int background) {
  const JIX_ARRAY *a = result->value.arr;
  nrdrv::Temps t;
  const JIX_MEMINT candidates = neighbour_candidates(a);
  JIX_MEMINT *off = nrdrv::scratch<JIX_MEMINT>(candidates, t);
  JIX_MEMINT n_nb = 0;
  for (JIX_MEMINT j = 0; j < candidates; ++j) {
    const NeighbourStep s = neighbour_step(a, j);
    // On a plane this keeps 4 neighbours for sampling 0 and 8 for sampling 1; the zero vector has
    // no steps and drops out.
    if (s.steps == 1 || (sampling == 1 && s.steps > 1)) off[n_nb++] = s.offset;
  }
  const auto *s = reinterpret_cast<const JIX_INT *>(src->value.arr->data);
  auto *r = reinterpret_cast<JIX_INT *>(a->data);
  for (JIX_MEMINT i = 0; i < a->n_elts; ++i) r[i] = ((s[i] != 0) != (background != 0)) ? kUnreached : 0;
  // Has to precede the search: border elements are then not kUnreached, so none is queued and p +
  // off[k] stays inside the array.
  JIX_zero_edges(result->value.arr, 1);

  PixelQueue queue(t);
  for_each_interior(a, [&](JIX_MEMINT p) {
    if (r[p] != kUnreached) return;
    for (JIX_MEMINT k = 0; k < n_nb; ++k)
      if (r[p + off[k]] == 0) {
        // Writing during the scan does not disturb it, because later elements look for a neighbour
        // of 0, not 1.
        r[p] = 1;
        queue.push(p);
        return;
      }
  });
  while (!queue.empty()) {
    const JIX_MEMINT p = queue.pop();
    for (JIX_MEMINT k = 0; k < n_nb; ++k) {
      const JIX_MEMINT q = p + off[k];
      if (r[q] == kUnreached) {
        // Set when q is queued, not when it is taken out, so another neighbour reaching q does not
        // queue it again.
        r[q] = static_cast<JIX_INT>(r[p] + 1);
        queue.push(q);
      }
    }
  }
  if (background) JIX_zero_edges(result->value.arr, 1);
}

JIX_VPTR JIX_MorphDistanceWeighted(JIX_VPTR image, int sampling, int background, int no_copy) {
  if (!(image->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(image, MSG_LONGJMP);
  nrdrv::Temps temps;
  JIX_VPTR in = image;
  if (image->type != JIX_TYP_UINT && image->type != JIX_TYP_FLOAT)
    in = temps.own(JIX_VarTypeConvert(image, JIX_TYP_UINT));
  // A row needs room for its two end elements.
  const JIX_ARRAY *a = in->value.arr;
  if (a->dim[0] < 2) JIX_MessageVarError(JIX_M_TOOFEWELTS, image, MSG_LONGJMP);

  const int rtype = sampling == 2 ? JIX_TYP_UINT : JIX_TYP_FLOAT;
  JIX_VPTR result = nullptr;
  // Working in place needs matching element types: a BYTE image, converted to UINT above, has that
  // copy reused for sampling 2 but not for sampling 3, whose result is FLOAT.
  if (no_copy && in->type == rtype) {
    result = temps.release(in);
  } else {
    result = temps.own(JIX_Gettmp());
    result->type = static_cast<UCHAR>(rtype);
    JIX_MakeArray(a->n_dim, const_cast<JIX_MEMINT *>(a->dim), result, JIX_TypeSizeFunc(rtype));
  }
  const UCHAR *src = a->data;
  UCHAR *dst = result->value.arr->data;
  auto run = [&](auto input) {
    using I = decltype(input);
    if (rtype == JIX_TYP_UINT)
      weighted(a, reinterpret_cast<const I *>(src), reinterpret_cast<JIX_UINT *>(dst), sampling, background);
    else
      weighted(a, reinterpret_cast<const I *>(src), reinterpret_cast<float *>(dst), sampling, background);
  };
  if (in->type == JIX_TYP_FLOAT)
    run(float{});
  else
    run(JIX_UINT{});
  return temps.release(result);
}

JIX_VPTR fn_morph_distance(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<MorphKw> k;
  MorphKw &kw = k.kw;
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kMorphKw, plain, 1, &kw);
  // The cast lets one test cover both ends of the range, as a negative value becomes a huge
  // unsigned one.
  if (static_cast<unsigned>(kw.sampling) > 3)
    JIX_Message(JIX_M_KEYWORD_BADVALUE, MSG_LONGJMP, "NEIGHBOR_SAMPLING", "Must be 0,1,2, or 3.");
  JIX_VPTR image = plain[0];
  if (kw.sampling >= 2) return JIX_MorphDistanceWeighted(image, kw.sampling, kw.background, kw.no_copy);

  if (!(image->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(image, MSG_LONGJMP);
  nrdrv::Temps temps;
  JIX_VPTR src = JIX_VarTypeConvert(image, JIX_TYP_INT);
  if (src != image) temps.own(src);
  const JIX_ARRAY *a = src->value.arr;
  for (int i = 0; i < a->n_dim; ++i)
    if (a->dim[i] < 3) JIX_MessageVarError(JIX_M_TOOFEWELTS, image, MSG_LONGJMP);
  JIX_VPTR result = src;
  // A named variable is overwritten only under NO_COPY. A temporary src takes the distances in
  // place, which works because the step engine reads each element before replacing it.
  if (!kw.no_copy && !(src->flags & JIX_VAR_TEMP)) {
    JIX_MakeTempArray(JIX_TYP_INT, a->n_dim, const_cast<JIX_MEMINT *>(a->dim), JIX_ARR_FILL_NONE, &result);
    temps.own(result);
  }
  JIX_MorphDistanceSteps(src, result, kw.sampling, kw.background);
  return temps.release(result);
}

}  // namespace jix
