// Tick labels of the direct-graphics axes (mode 0: into an axis's TICKNAME)
// and of the object-graphics axis (mode 1: into its text objects): a
// FORMAT code or a tick function given by the program, the calendar
// formats of date axes, and the default numbers in fixed or exponent
// notation with as many decimals as neighbouring labels need.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "compiler/interp/problk.hpp"
#include "dgraphics/contour/contour.hpp"
#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "dgraphics/plots/plt_rtn.hpp"
#include "ograph/atoms/axis/gaxis.hpp"
#include "runtime/strings/string_text.hpp"

namespace jix {
namespace {

const JIX_AXIS_TEXT_SERVICES *g_text_services = nullptr;

const JIX_AXIS_TEXT_SERVICES &text_services() {
  if (!g_text_services) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "no text services for axis labels");
  return *g_text_services;
}

std::string without_leading_blanks(const std::string &s) {
  const size_t b = s.find_first_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b);
}

// The default formats of the date/time units, by unit code.
constexpr const char *kCalendarFormats[8] = {nullptr,    "(C())",    "(C(CSF))",  "(C(CMI))",
                                             "(C(CHI))", "(C(CDI))", "(C(CMoA))", "(C(CYI))"};
constexpr const char *kEarlyYearFormat = "(C(CYI5))";
constexpr int kEarliestFourDigitYear = -999;

// ---- Where the labels go ----

// The text objects of mode 1: one that takes label i as its string i, or
// one object per label.
struct TextTargets {
  std::vector<JIX_HEAPVAR *> objects;
  bool per_label = false;
};

TextTargets text_targets(JIX_VPTR texts) {
  TextTargets t;
  if (!texts) return t;
  JIX_MEMINT n = 1;
  const JIX_HVID *ids = &texts->value.hvid;
  if (texts->flags & JIX_VAR_ARRAY) {
    n = texts->value.arr->n_elts;
    ids = reinterpret_cast<const JIX_HVID *>(texts->value.arr->data);
    t.per_label = true;
  }
  for (JIX_MEMINT i = 0; i < n; ++i) t.objects.push_back(ids[i] ? JIX_HeapVarHashFind(ids[i]) : nullptr);
  return t;
}

// The label of value i: its slot and TICKNAME entry (mode 0), or its text
// object (mode 1). An empty label leaves an empty name and string.
void store_label(short mode, JIX_AXIS_LABEL_CTX *ctx, const TextTargets &targets, JIX_LONG64 i,
                 const std::string &label) {
  if (mode == 0) {
    JIX_STRING &slot = ctx->dg.slots[i];
    JIX_StrDelete(&slot, 1);
    if (label.empty()) {
      ctx->dg.names[i] = JIX_STRING{};
      return;
    }
    JIX_StrStore(&slot, label.c_str());
    JIX_AxisLabelView(slot.s, &ctx->dg.names[i]);
    return;
  }
  if (targets.objects.empty()) return;
  JIX_STRING text{};
  JIX_StrStoreStatic(&text, 0, label.c_str(), static_cast<int>(label.size()));
  if (targets.per_label) {
    if (i < static_cast<JIX_LONG64>(targets.objects.size()) && targets.objects[static_cast<size_t>(i)])
      text_services().set_string(targets.objects[static_cast<size_t>(i)], &text, 0);
  } else if (targets.objects[0]) {
    text_services().set_string(targets.objects[0], &text, static_cast<int>(i));
  }
}

// ---- Tick functions ----

// The working states of the plotting routines, which a tick function that
// plots would overwrite: each routine with a state of its own keeps it
// here, saved around every call into the language and put back after it.
struct RoutineStates {
  JIX_PLOT_STATE plot;
  JIX_CONTOUR_STATE contour;
};

class SavedRoutineStates {
 public:
  SavedRoutineStates() : saved_(std::make_unique<RoutineStates>()) {
    JIX_PLOT_STATE &live = plot_state();
    saved_->plot = live;
    saved_->contour = contour_state();
    // The label texts stay with the saved state; the inner routine starts
    // with empty slots and its own texts are freed on the way back.
    for (auto &axis : live.labels)
      for (JIX_STRING &slot : axis) slot = JIX_STRING{};
  }
  ~SavedRoutineStates() {
    JIX_PLOT_STATE &live = plot_state();
    for (auto &axis : live.labels) JIX_StrDelete(axis, 60);
    live = saved_->plot;
    contour_state() = saved_->contour;
  }
  SavedRoutineStates(const SavedRoutineStates &) = delete;
  SavedRoutineStates &operator=(const SavedRoutineStates &) = delete;

 private:
  std::unique_ptr<RoutineStates> saved_;
};

// The arguments of one call: plain variables the function may reassign,
// whatever they hold at the end freed.
struct TickArguments {
  JIX_VARIABLE axis{}, index{}, value{}, level{}, data{};
  TickArguments() = default;
  TickArguments(const TickArguments &) = delete;
  TickArguments &operator=(const TickArguments &) = delete;
  ~TickArguments() {
    for (JIX_VARIABLE *v : {&axis, &index, &value, &level, &data}) JIX_Delvar(v);
  }
};

// A function result, freed when it is a temporary.
struct TickResult {
  JIX_VPTR v = nullptr;
  TickResult() = default;
  TickResult(const TickResult &) = delete;
  TickResult &operator=(const TickResult &) = delete;
  ~TickResult() {
    if (v && (v->flags & JIX_VAR_TEMP)) JIX_Deltmp(v);
  }
};

// Calls the tick function once per value and stores its labels.
void labels_from_function(const std::string &name, JIX_LONG64 n, const double *values, short mode, short level,
                          int has_units, JIX_AXIS_LABEL_CTX *ctx, const TextTargets &targets) {
  JIX_IDENT *id =
      JIX_IdentHash(name.c_str(), static_cast<int32_t>(name.size()), JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
  PROBLK *routine = JIX_RoutineGetOrCreate(id, user_functions());
  if (routine->code_len == 0) resolve_undefined_routine(routine, true);
  const JIX_HEAPVAR *data = mode == 1 && ctx->og.data != 0 ? JIX_HeapVarHashFind(ctx->og.data) : nullptr;
  const auto axis_number = static_cast<JIX_INT>(mode == 0 ? ctx->dg.axis : ctx->og.axis);
  // One zero byte for each of up to four positional arguments, then the
  // keyword.
  static char kDataKeyword[] = "\0\0\0\0DATA";
  for (JIX_LONG64 i = 0; i < n; ++i) {
    TickArguments args;
    JIX_INT axis = axis_number, index = static_cast<JIX_INT>(i), lvl = level;
    double value = values[i];
    JIX_StoreScalar(&args.axis, JIX_TYP_INT, &axis);
    JIX_StoreScalar(&args.index, JIX_TYP_INT, &index);
    JIX_StoreScalar(&args.value, JIX_TYP_DOUBLE, &value);
    JIX_StoreScalar(&args.level, JIX_TYP_INT, &lvl);
    JIX_VPTR argv[5] = {&args.axis, &args.index, &args.value, &args.level, nullptr};
    int argc = has_units ? 4 : 3;
    char *argk = nullptr;
    if (data) {
      JIX_VarCopy(const_cast<JIX_VPTR>(&data->var), &args.data);
      argv[argc] = &args.data;
      argk = kDataKeyword + (4 - argc);
      ++argc;
    }
    JIX_SYSPROC_CALL call{};
    call.is_function = 1;
    call.argc = argc;
    call.name = id;
    call.routine = routine;
    call.argv = argv;
    call.argk = argk;
    TickResult result;
    {
      SavedRoutineStates saved;
      JIX_InterpCallFromSysproc(&call);
      result.v = call.result;
    }
    if (mode == 0) JIX_GrArmLeaveGraphics();
    if (!result.v) JIX_Message(JIX_M_REQSTR, MSG_LONGJMP, id->name);
    if (result.v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(result.v, MSG_LONGJMP);
    if (result.v->flags & JIX_VAR_ARRAY) JIX_MessageVE_NOTSCALAR(result.v, MSG_LONGJMP);
    store_label(mode, ctx, targets, i, without_leading_blanks(string_text(&result.v->value.str)));
  }
}

// Formats each value on its own with the FORMAT code; the default year
// format gives years before -999 five digits.
void labels_from_format(const std::string &format, bool default_years, JIX_LONG64 n, const double *values,
                        short mode, JIX_AXIS_LABEL_CTX *ctx, const TextTargets &targets) {
  JIX_STRING *names[3] = {nullptr, nullptr, nullptr};
  if (mode == 0) {
    JIX_PLOT_STATE &s = plot_state();
    if (s.months_given) names[0] = s.months;
    if (s.days_of_week_given) names[1] = s.days_of_week;
    if (s.am_pm_given) names[2] = s.am_pm;
  } else {
    names[0] = ctx->og.months;
    names[1] = ctx->og.days;
    names[2] = ctx->og.ampm;
  }
  for (JIX_LONG64 i = 0; i < n; ++i) {
    const std::string &used =
        default_years && calendar_of(values[i]).year < kEarliestFourDigitYear ? kEarlyYearFormat : format;
    JIX_STRING fmt{};
    JIX_StrStoreStatic(&fmt, 0, used.c_str(), static_cast<int>(used.size()));
    JIX_VARIABLE value{};
    double v = values[i];
    JIX_StoreScalar(&value, JIX_TYP_DOUBLE, &v);
    JIX_VPTR argv[1] = {&value};
    TickResult text;
    text.v = JIX_IOFormatToString(1, argv, &fmt, 0, names, 0);
    store_label(mode, ctx, targets, i, without_leading_blanks(string_text(&text.v->value.str)));
  }
}

// ---- Default numbers ----

// How a label may be written: with embedded formatting commands, and then
// in the TrueType or the vector-font form.
struct LabelStyle {
  bool commands = false;
  bool truetype = false;
  bool vector = false;
};

LabelStyle style_of_plot() {
  const JIX_LONG font = plot_state().plot.font;
  LabelStyle s;
  s.commands = font < 0 || font == 1 || (gr_device_view().flags & JIX_D_EMBEDDED_FORMAT) != 0;
  s.truetype = font == 1;
  s.vector = font < 0;
  return s;
}

LabelStyle style_of_text(JIX_HEAPVAR *text) {
  LabelStyle s;
  if (!text) return s;
  const JIX_AXIS_TEXT_SERVICES &t = text_services();
  s.commands = t.formatting_enabled(&text->var) != 0;
  if (s.commands) {
    JIX_HEAPVAR *font = t.get_font(&text->var);
    s.truetype = font && t.font_hershey(font) < 1;
  }
  return s;
}

// The exponent suffix of a mantissa format.
const char *exponent_suffix(short mode, bool per_label, const LabelStyle &s) {
  if (!s.commands) return mode == 0 ? "E%d" : "x10^%d";
  if (s.truetype) return "!Z(d7)10!U%d";
  if (mode == 0)
    return s.vector ? "!MX10!U%d"
                    : "!M\xB4"
                      "10!U%d";
  return per_label ? "!MX-10!U%d" : "!MX10!U%d";
}

// What one pass over the values (or their mantissas) finds.
struct Pass {
  bool negative = false;
  double d = 0;  // the smallest spacing of successive values
  int nint = 0, decimals = 0, width = 0;
};

Pass measure(const std::vector<double> &x, const std::vector<bool> &finite, bool first_pass, int max_decimals) {
  Pass p;
  double amin = DBL_MAX, amax = 0;
  bool have_previous = false, have_spacing = false;
  double previous = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    if (!finite[i]) continue;
    const double v = x[i];
    if (v < 0) p.negative = true;
    if (v != 0) {
      amin = std::min(amin, std::fabs(v));
      amax = std::max(amax, std::fabs(v));
    }
    if (have_previous) {
      const double step = std::fabs(v - previous);
      p.d = have_spacing ? std::min(p.d, step) : step;
      have_spacing = true;
    }
    previous = v;
    have_previous = true;
  }
  p.nint = amax >= 1 ? gr_int_held(std::ceil(std::log10(amax))) : 0;
  if (amax != 0 && amin / amax > 1e-6 && amin < 1000) {
    double v = amin;
    while (std::fabs(v - std::trunc(v + 0.5)) / v > 0.01 && p.decimals < max_decimals) {
      v *= 10;
      ++p.decimals;
    }
  }
  if (p.d != 0 && p.d + 1e-6 < 1) {
    p.decimals = std::max(p.decimals, gr_int_held(std::ceil(-std::log10(p.d + 5e-7))));
    if (first_pass) p.decimals = std::max(p.decimals, gr_int_held(std::ceil(-std::log10(1 / p.d - 1))));
  }
  p.decimals = std::min(p.decimals, max_decimals);
  p.width = p.decimals + p.nint + (p.negative ? 1 : 0);
  return p;
}

bool wants_exponent(UCHAR unit, const Pass &p) {
  if (unit == JIX_AXIS_UNIT_SCIENTIFIC) return true;
  if (p.nint == 1) return false;
  if (unit == JIX_AXIS_UNIT_NUMERIC) return !((p.nint != 0 || p.decimals <= 10) && p.nint <= 10 && p.width <= 12);
  return !((p.nint != 0 || p.decimals <= 4) && p.nint <= 4 && p.width <= 6);
}

// More decimals while the spacing is not a whole number of the last
// decimal place, within 5 %.
void fit_spacing(Pass &p, JIX_LONG64 n, int max_decimals) {
  if (n <= 1) return;
  while (p.decimals < max_decimals) {
    const double place = JIX_igAxisIntPower(10, -p.decimals);
    const double k = std::nearbyint(p.d / place);
    if (std::fabs(p.d - place * k) <= 0.05 * p.d) break;
    ++p.decimals;
  }
}

// printf-style text, at most 29 characters.
template <class... A> std::string printed(const std::string &format, A... args) {
  char buf[30];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(buf, sizeof buf, format.c_str(), args...);
#pragma GCC diagnostic pop
  return buf;
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

void JIX_AxisSetTextServices(const JIX_AXIS_TEXT_SERVICES *services) { g_text_services = services; }

void JIX_AxisLabelView(const char *text, JIX_STRING *view) {
  while (*text == ' ' || *text == '\t') ++text;
  *view = JIX_STRING{};
  view->slen = static_cast<int32_t>(std::strlen(text));
  view->s = view->slen ? const_cast<char *>(text) : nullptr;
}

JIX_LONG64 JIX_AxisFormatTickLabel(JIX_LONG64 n, double *values, short mode, short level, int has_units, UCHAR unit,
                                   JIX_AXIS_LABEL_CTX *ctx) {
  std::string format = string_text(mode == 0 ? &ctx->dg.formats[level] : ctx->og.format);
  const bool calendar = unit >= JIX_AXIS_UNIT_TIME && unit <= JIX_AXIS_UNIT_YEARS;
  const bool default_years = format.empty() && unit == JIX_AXIS_UNIT_YEARS;
  if (format.empty() && calendar) format = kCalendarFormats[unit];
  if (format.empty()) {
    JIX_AxisFormatNumber(n, values, mode, ctx, unit, nullptr);
    return 0;
  }
  TextTargets targets;
  if (mode == 1) {
    if (!ctx->og.texts) return 0;
    targets = text_targets(ctx->og.texts);
  }
  if (format[0] == '(')
    labels_from_format(format, default_years, n, values, mode, ctx, targets);
  else
    labels_from_function(format, n, values, mode, level, has_units, ctx, targets);
  return n;
}

void JIX_AxisFormatNumber(JIX_LONG64 n, double *values, short mode, JIX_AXIS_LABEL_CTX *ctx, UCHAR unit,
                          JIX_VPTR *out) {
  const auto count = static_cast<size_t>(n > 0 ? n : 0);
  TextTargets targets;
  if (mode == 1 && ctx) targets = text_targets(ctx->og.texts);
  const bool log = ctx && (mode == 0 ? ctx->dg.log : ctx->og.log);

  std::vector<bool> finite(count);
  for (size_t i = 0; i < count; ++i) finite[i] = std::isfinite(values[i]);
  // Values negligible beside the spacing are zeros that rounding missed.
  if (!log) {
    double dmin = 0;
    bool have = false;
    for (size_t i = 0, prev = count; i < count; ++i) {
      if (!finite[i]) continue;
      if (prev != count) {
        const double step = std::fabs(values[i] - values[prev]);
        dmin = have ? std::min(dmin, step) : step;
        have = true;
      }
      prev = i;
    }
    if (have)
      for (size_t i = 0; i < count; ++i)
        if (finite[i] && std::fabs(values[i]) < dmin * 1e-7) values[i] = 0;
  }

  const int max_decimals = unit == JIX_AXIS_UNIT_NUMERIC ? 12 : 6;
  std::vector<double> x(values, values + count);
  Pass pass = measure(x, finite, true, max_decimals);
  const bool exponent = wants_exponent(unit, pass);
  std::vector<int> exponents(count, 0);
  bool all_ones = true;
  if (exponent) {
    for (size_t i = 0; i < count; ++i) {
      if (!finite[i] || values[i] == 0) {
        x[i] = 0;
        continue;
      }
      const double lg = std::log10(std::fabs(values[i]));
      double e = std::floor(lg);
      double m = std::pow(10.0, lg - e);
      if (std::fabs(m - 10) < 5e-6) {
        m = 1;
        e += 1;
      }
      x[i] = std::copysign(m, values[i]);
      exponents[i] = static_cast<int>(e);
      if (std::fabs(x[i] - 1) >= 5e-6) all_ones = false;
    }
    pass = measure(x, finite, false, max_decimals);
  }
  fit_spacing(pass, n, max_decimals);

  std::string number = pass.decimals > 0 ? printed("%%#%d.%df", pass.width + 1, pass.decimals)
                                         : printed("%%%d.%df", pass.width, pass.decimals);

  JIX_STRING *out_strings = nullptr;
  if (out)
    out_strings = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, n, JIX_ARR_FILL_ZERO, out));
  const LabelStyle plot_style = mode == 0 ? style_of_plot() : LabelStyle{};
  const LabelStyle single_style =
      mode == 1 && !targets.per_label && !targets.objects.empty() ? style_of_text(targets.objects[0]) : LabelStyle{};

  for (size_t i = 0; i < count; ++i) {
    if (mode == 0 && ctx && ctx->dg.names[i].slen > 0) {
      if (out_strings) JIX_StrStore(&out_strings[i], string_text(&ctx->dg.names[i]).c_str());
      continue;
    }
    const LabelStyle style = mode == 0 ? plot_style
                             : targets.per_label
                                 ? style_of_text(i < targets.objects.size() ? targets.objects[i] : nullptr)
                                 : single_style;
    std::string label;
    if (!finite[i]) {
      label = "Infinity";
    } else if (!exponent) {
      label = printed(number, x[i]);
    } else if (x[i] == 0) {
      label = "0";
    } else if (!all_ones) {
      label = printed(number + exponent_suffix(mode, targets.per_label, style), x[i], exponents[i]);
    } else {
      label = printed(style.commands ? "10!U%d" : mode == 0 ? "1.0E%d" : "10^%d", exponents[i]);
    }
    label = without_leading_blanks(label);
    if (ctx) store_label(mode, ctx, targets, static_cast<JIX_LONG64>(i), label);
    if (out_strings && !label.empty()) JIX_StrStore(&out_strings[i], label.c_str());
  }
}

}  // extern "C"
