// System variables inside the core: the native records behind the built-in
// structure variables (laid out as their structures: each field at the next
// multiple of its natural alignment), the storage of the scalar ones, and
// DEFSYSV.
#pragma once

#include "jix_export.h"

namespace jix {

// The graphics records (dgraphics/graphics.cpp): !D views the current
// device's record, !P, !X, !Y, !Z and !MOUSE the graphics state.
using SysvDevice = JIX_DEVICE;
using SysvPlot = JIX_PLOT_COM;
using SysvAxis = JIX_AXIS;
using SysvMouse = JIX_MOUSE;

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
SysvDevice &sysv_device();  // the record !D views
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
// Points the built-in structure variable of that name at another record of
// its structure (!D at the current device).
void sysvar_view_record(const char *name, void *record);
// Inserts a record in the registry and counts it unless hidden.
void sysvar_insert(JIX_SYSVAR *sysvar, int action);
// DEFSYSV, Name, Value [, Read_Only], EXISTS=, /TEST.
void pro_defsysv(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
