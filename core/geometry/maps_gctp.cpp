// The GCTP projections: the forward and inverse transform tables that GCTP's
// set-up fills, the last code set up in each direction, GCTP's error reports,
// and the language routines MAP_PROJ_GCTP_FORINIT, MAP_PROJ_GCTP_REVINIT and
// VORN_GCTP_{FOR,REV}_{INIT,TRANS}.
//
// GCTP reports its errors by calling p_error(what, where). The Debian build
// of the library has no way to install a callback in its place, but it calls
// p_error through its procedure linkage table; the definition below, exported
// from this library with default visibility, comes first in the dynamic
// linker's search and so receives every call, whether the core library is
// linked or loaded with dlopen (RTLD_LOCAL included). It prints nothing: it
// records the text and the routine's name for the set-up to report. The
// library must therefore be linked with the shared libgctp, never with the
// static one, whose own p_error would clash with this one.
#include "geometry/maps_gctp.hpp"

#include <cmath>
#include <mutex>
#include <string>

#include "runtime/routines/sysrtn.hpp"

// GCTP's declarations, after everything else: its header defines short macro
// names (GEO, TM, DEGREE, ...).
extern "C" {
#include <gctp/proj.h>
}

namespace jix {
namespace {

constexpr int kMaxCode = 100;
constexpr double kHalfPi = 1.5707963267948966;

using GctpTransform = long (*)(double, double, double *, double *);
using GctpEntry = long (*)();

struct GctpState {
  GctpEntry table[2][kMaxCode + 1]{};  // [0] forward, [1] inverse
  int last[2]{};
  // Set by p_error, which a transform may call on a worker thread.
  std::mutex error_lock;
  bool error_seen = false;
  std::string error_text, error_where;
};

GctpState &gctp() {
  static GctpState state;
  return state;
}

// Releases a converted copy of an argument when the routine leaves.
struct Converted {
  JIX_VPTR arg, value;
  Converted(JIX_VPTR v, int type) : arg(v), value(JIX_VarTypeConvert(v, type)) {}
  Converted(const Converted &) = delete;
  Converted &operator=(const Converted &) = delete;
  ~Converted() {
    if (value != arg) JIX_Deltmp(value);
  }
  JIX_MEMINT data(double **out) const {
    JIX_MEMINT n = 0;
    char *d = nullptr;
    JIX_VarGetData(value, &n, &d, 1);
    *out = reinterpret_cast<double *>(d);
    return n;
  }
};

// The transform of code in a direction: null for code 0 (the point is copied).
// Code 0 stands for the direction's last code.
GctpTransform resolve(int code, bool inverse) {
  if (code == 0) code = gctp().last[inverse];
  if (code < 0 || code > kMaxCode) JIX_Message(JIX_M_GCTP_BADPROJ, MSG_LONGJMP, code);
  if (code == 0) return nullptr;
  GctpEntry entry = gctp().table[inverse][code];
  if (!entry) JIX_Message(JIX_M_GCTP_BADINIT, MSG_LONGJMP, code);
  // GCTP's tables hold the transforms under an empty parameter list.
  return reinterpret_cast<GctpTransform>(reinterpret_cast<void (*)()>(entry));
}

// One point through a resolved transform; a forward transform takes latitudes
// beyond the poles as the poles. True on success.
bool apply(GctpTransform fn, bool inverse, double x, double y, double *out_x, double *out_y) {
  if (!fn) {
    *out_x = x;
    *out_y = y;
    return true;
  }
  if (!inverse) y = std::fmin(std::fmax(y, -kHalfPi), kHalfPi);
  return fn(x, y, out_x, out_y) == 0;
}

JIX_VPTR gctp_trans_routine(int argc, JIX_VPTR argv[], char *argk, bool inverse) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int system;
  };
  static const JIX_KW_ITEM kKw[] = {{"SYSTEM", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, system)},
                                    {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> k;
  JIX_VPTR plain[4];
  JIX_KWProcessByOffset(argc, argv, argk, kKw, plain, 1, &k.kw);
  for (int i = 2; i < 4; ++i)
    if (plain[i]->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) JIX_MessageVE_NOEXPR(plain[i], MSG_LONGJMP);

  const Converted cx(plain[0], JIX_TYP_DOUBLE), cy(plain[1], JIX_TYP_DOUBLE);
  double *x = nullptr, *y = nullptr;
  const JIX_MEMINT nx = cx.data(&x), ny = cy.data(&y), n = nx < ny ? nx : ny;
  const GctpTransform fn = resolve(k.kw.system, inverse);

  JIX_VPTR vx = nullptr, vy = nullptr;
  auto *ox = reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, n, JIX_ARR_FILL_NONE, &vx));
  auto *oy = reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, n, JIX_ARR_FILL_NONE, &vy));
  const double nan = JIX_SysvValuesGetDouble(1);
  JIX_LONG failed = 0;
  for (JIX_MEMINT i = 0; i < n; ++i)
    if (!apply(fn, inverse, x[i], y[i], &ox[i], &oy[i])) {
      ox[i] = oy[i] = nan;
      ++failed;
    }
  JIX_VarCopy(vx, plain[2]);
  JIX_VarCopy(vy, plain[3]);
  return JIX_GettmpLong(failed);
}

}  // namespace

int map_gctp_init(JIX_VPTR argv[], bool forward, bool report) {
  const long code = JIX_LongScalar(argv[0]);
  const long zone = JIX_LongScalar(argv[1]);
  const long spheroid = JIX_LongScalar(argv[3]);
  double parm[16] = {};
  {
    const Converted cp(argv[2], JIX_TYP_DOUBLE);
    double *p = nullptr;
    const JIX_MEMINT n = cp.data(&p);
    for (JIX_MEMINT i = 0; i < n && i < 16; ++i) parm[i] = p[i];
  }

  GctpState &g = gctp();
  {
    std::lock_guard hold(g.error_lock);
    g.error_seen = false;
  }
  if (code < 0 || code > kMaxCode) {
    if (report) JIX_Message(JIX_M_GCTP_BADPROJ, MSG_LONGJMP, static_cast<int>(code));
    return -1;
  }
  long status = 0;
  if (code != 0) {
    if (forward)
      for_init(code, zone, parm, spheroid, nullptr, nullptr, &status, g.table[0]);
    else
      inv_init(code, zone, parm, spheroid, nullptr, nullptr, &status, g.table[1]);
    // A refused set-up may have filled the entry all the same, over
    // parameters left half set: the code counts as not set up.
    if (status != 0) g.table[forward ? 0 : 1][code] = nullptr;
  }
  if (report) {
    std::string text, where;
    bool seen = false;
    {
      std::lock_guard hold(g.error_lock);
      seen = g.error_seen;
      text = g.error_text;
      where = g.error_where;
    }
    if (seen) JIX_Message(JIX_M_GCTP_ERROR, MSG_LONGJMP, text.c_str(), where.c_str());
  }
  if (status == 0) g.last[forward ? 0 : 1] = static_cast<int>(code);
  return static_cast<int>(status);
}

int map_gctp_trans(double x, double y, double *out_x, double *out_y, int code, bool inverse) {
  return apply(resolve(code, inverse), inverse, x, y, out_x, out_y) ? 1 : 0;
}

void pro_map_proj_gctp_forinit(int, JIX_VPTR argv[], char *) { map_gctp_init(argv, true, true); }
void pro_map_proj_gctp_revinit(int, JIX_VPTR argv[], char *) { map_gctp_init(argv, false, true); }
JIX_VPTR fn_vorn_gctp_for_init(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpLong(map_gctp_init(argv, true, false));
}
JIX_VPTR fn_vorn_gctp_rev_init(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpLong(map_gctp_init(argv, false, false));
}
JIX_VPTR fn_vorn_gctp_for_trans(int argc, JIX_VPTR argv[], char *argk) {
  return gctp_trans_routine(argc, argv, argk, false);
}
JIX_VPTR fn_vorn_gctp_rev_trans(int argc, JIX_VPTR argv[], char *argk) {
  return gctp_trans_routine(argc, argv, argk, true);
}

}  // namespace jix

// GCTP's error report (see the head of this file).
extern "C" JIX_EXPORT void p_error(char *what, char *where) {
  jix::GctpState &g = jix::gctp();
  std::lock_guard hold(g.error_lock);
  g.error_seen = true;
  g.error_text = what ? what : "";
  g.error_where = where ? where : "";
}
