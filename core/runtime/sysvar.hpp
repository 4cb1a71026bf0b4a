// System variables inside the core: the native records behind the built-in
// structure variables (laid out as their structures: each field at the next
// multiple of its natural alignment), the storage of the scalar ones, and
// DEFSYSV.
#pragma once

#include "jix_export.h"

namespace jix {

// !D: the head of a direct-graphics device record (!DEVICE).
struct SysvDevice {
  JIX_STRING name;
  JIX_LONG x_size, y_size, x_vsize, y_vsize, x_ch_size, y_ch_size;
  float x_px_cm, y_px_cm;
  JIX_LONG n_colors, table_size, fill_dist, window, unit, flags;
  JIX_LONG origin[2];
  JIX_LONG zoom[2];
};

// !P (!PLT).
struct SysvPlot {
  JIX_LONG background;
  float charsize, charthick;
  JIX_LONG clip[6];
  JIX_LONG color, font, linestyle;
  JIX_LONG multi[5];
  JIX_LONG noclip, noerase, nsum;
  float position[4];
  JIX_LONG psym;
  float region[4];
  JIX_STRING subtitle;
  float symsize;
  double t[16];
  JIX_LONG t3d;
  float thick;
  JIX_STRING title;
  float ticklen;
  JIX_LONG channel;
};

// !X, !Y and !Z (!AXIS).
struct SysvAxis {
  JIX_STRING title;
  JIX_LONG type, style, ticks;
  float ticklen, thick;
  double range[2], crange[2], s[2];
  float margin[2], omargin[2], window[2], region[2];
  float charsize;
  JIX_LONG minor;
  double tickv[60];
  JIX_STRING tickname[60];
  JIX_LONG gridstyle;
  JIX_STRING tickformat[10];
  double tickinterval;
  JIX_LONG ticklayout;
  JIX_STRING tickunits[10];
};

struct SysvMouse {
  JIX_LONG x, y, button, time;
};

struct SysvMagic {
  JIX_LONG embed, window, type, xsize, ysize;
};

struct SysvMakeDll {
  JIX_STRING compile_directory, compiler_name, cc, ld;
};

struct SysvWarn {
  UCHAR obs_routines, obs_sysvars, parens;
};

struct SysvValues {
  float f_infinity, f_nan;
  double d_infinity, d_nan;
};

struct SysvVersion {
  JIX_STRING arch, os, os_family, os_name, release, build_date;
  JIX_INT memory_bits, file_offset_bits;
};

struct SysvColor {
  UCHAR rgb[147][3];
};

// !CONST: 35 DOUBLE tags with the DCOMPLEX I after HBAR.
struct SysvConst {
  double alpha, au, c, dtor, e, eps0, euler, f, g, gn, h, hbar;
  JIX_DCOMPLEX i;
  double k, ly, m_earth, m_sun, me, mn, mp, mu0, n0, na, p0, parsec, phi, pi, r, r_earth, rtod, re, rydberg,
      sigma, t0, u, vm;
};

// The records the graphics variables view.
SysvPlot &sysv_plot();
SysvAxis &sysv_axis(int which);  // 0 !X, 1 !Y, 2 !Z
SysvDevice &sysv_device();
SysvMagic &sysv_magic();
const SysvConst &sysv_const();
const SysvColor &sysv_color();
const SysvMakeDll &sysv_make_dll();
// !C: the subscript of the element MAX and MIN found last.
JIX_LONG &sysv_c();

// The built-in table: 74 records in table order, for the tests and the reset.
JIX_SYSVAR *sysvar_builtin_table();
int sysvar_builtin_count();
// Enters the built-in records (start-up and reset): inserted, counted, and
// their initialisation callbacks run.
void sysvar_enter_builtins(bool first);
// Inserts a record in the registry and counts it unless hidden.
void sysvar_insert(JIX_SYSVAR *sysvar, int action);
// DEFSYSV, Name, Value [, Read_Only], EXISTS=, /TEST.
void pro_defsysv(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
