// System variables inside the core: the native records behind the built-in
// structure variables (laid out as their structures: each field at the next
// multiple of its natural alignment), the storage of the scalar ones, and
// DEFSYSV.
#pragma once

#include <cstdint>
#include <span>

#include "jix_export.h"

namespace jix {

// The graphics records (dgraphics/): !D views the current device's record,
// !P, !X, !Y, !Z and !MOUSE the graphics state.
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
  double k, ly, m_earth, m_sun, me, mn, mp, mu0, n0, na, p0, parsec, phi, pi, r, r_earth, rtod, re, rydberg, sigma,
      t0, u, vm;
};

SysvMagic &sysv_magic();
const SysvConst &sysv_const();
const SysvColor &sysv_color();
const SysvMakeDll &sysv_make_dll();
// !C: the subscript of the element MAX and MIN found last.
JIX_LONG &sysv_c();

// ---- The built-in table --------------------------------------------------------

// A row of the built-in table: the record's fields and, for a structure
// variable, its structure.
struct SysvarRow {
  const char *name;
  UCHAR type;
  UCHAR var_flags;  // JIX_VAR_READONLY, JIX_VAR_BOOLEAN, JIX_VAR_NULL
  int16_t flags;
  void *data;
  JIX_SYSVAR_INIT_CB init;
  JIX_SYSVAR_GET_CB get;
  JIX_SYSVAR_SET_CB set;
  JIX_SYSV_STRUCT_INIT structure;  // structure variables
  // Run before every read of the value (whole or through its fields), so
  // that what it shows may be made when first wanted; null: none.
  void (*before_read)() = nullptr;
};

template <class T> void *sysvar_addr(T &v) { return const_cast<void *>(static_cast<const void *>(&v)); }

inline SysvarRow sysvar_scalar(const char *name, UCHAR type, UCHAR var_flags, int16_t flags, void *data,
                               JIX_SYSVAR_INIT_CB init, JIX_SYSVAR_GET_CB get, JIX_SYSVAR_SET_CB set) {
  return {name, type, var_flags, flags, data, init, get, set, {}};
}
// A structure variable over record, whose structure (the tag list, or null
// for a start-up definition found by the structure's name) lays out its
// first length bytes: a record may carry working fields after its tags.
template <class R>
SysvarRow sysvar_struct(const char *name, const char *structure, UCHAR var_flags, int16_t flags, R &record,
                        JIX_SYSVAR_INIT_CB init, JIX_STRUCT_TAG_DEF *tags, JIX_MEMINT length = sizeof(R)) {
  return {name,
          JIX_TYP_STRUCT,
          var_flags,
          flags,
          sysvar_addr(record),
          init,
          nullptr,
          nullptr,
          {structure, 0, sysvar_addr(record), length, tags}};
}
// A tag of a structure defined by its tag list (dims: null, or the count of
// dimensions followed by each).
inline JIX_STRUCT_TAG_DEF sysvar_tag(const char *name, int type, JIX_MEMINT *dims = nullptr) {
  return {const_cast<char *>(name), dims, reinterpret_cast<void *>(static_cast<uintptr_t>(type)), 0};
}

// The table is made of blocks, in this order. The runtime holds the session,
// error and !STIME blocks; the area that owns each other one (direct
// graphics: !D, the graphics state and the obsolete aliases of its fields;
// maps: !MAP) registers its rows when the library loads, so that the table
// and its order are the same whatever starts first.
enum class SysvarBlock { Session, Device, Map, Graphics, Errors, GraphicsAliases, Stime, MoreGraphicsAliases };
inline constexpr int kSysvarBlocks = 8;
// The rows of a block, made at the first call (after every registration).
using SysvarRows = std::span<const SysvarRow> (*)();
void sysvar_register_rows(SysvarBlock block, SysvarRows rows);

// The value as a LONG, for the set callbacks.
JIX_LONG sysvar_value_long(JIX_VPTR value);

// The switches of !WARN as the program last set them (the compiler reads
// them as it compiles).
const SysvWarn &sysvar_warn();

// The built-in table: 74 records in table order, for the tests and the reset.
JIX_SYSVAR *sysvar_builtin_table();
int sysvar_builtin_count();
// Enters the built-in records (start-up and reset): inserted, counted, and
// their initialisation callbacks run.
void sysvar_enter_builtins(bool first);
// The flag of a built-in record whose row has a before_read hook.
inline constexpr int16_t kSysvarReadHook = 0x200;
void sysvar_run_read_hook(JIX_SYSVAR *sv);
// What every reader of a value does first: runs its row's before_read hook.
inline void sysvar_before_read(JIX_SYSVAR *sv) {
  if (sv->flags & kSysvarReadHook) [[unlikely]]
    sysvar_run_read_hook(sv);
}
// Points the built-in structure variable of that name at another record of
// its structure (!D at the current device).
void sysvar_view_record(const char *name, void *record);
// Inserts a record in the registry and counts it unless hidden.
void sysvar_insert(JIX_SYSVAR *sysvar, int action);
// DEFSYSV, Name, Value [, Read_Only], EXISTS=, /TEST.
void pro_defsysv(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
