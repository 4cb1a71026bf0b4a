// The runtime's own built-in routines: one row per routine, functions and
// procedures apart, in any order (the trees sort them by name). The other
// areas of the library keep their rows in tables of their own, listed in
// core_routine_tables() below; a core routine is made known to the language
// only through one of these tables.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
// JIX_SYSFUN_DEF_F_CORE is added to every row when the table is registered.
#include "runtime/values/array_create.hpp"
#include "runtime/values/convert.hpp"
#include "runtime/memory/memory.hpp"
#include "runtime/messages/message_routines.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/strings/string_routines.hpp"
#include "runtime/structs/struct_routines.hpp"
#include "runtime/sysvars/sysvar.hpp"

namespace jix {

// Start-up and command line (runtime/startup/cmdline.cpp).
JIX_VPTR command_line_args(int argc, JIX_VPTR argv[], char *argk);
// Variables and arrays (runtime/values/variable.cpp, runtime/values/array.cpp).
JIX_VPTR fn_temporary(int argc, JIX_VPTR argv[], char *argk);
// Declared by hand, with no header to keep it in step, so the parameter list must match the
// definition exactly. In C++ a differing list would declare another overload: this file would
// still compile, and the table row for ASSOC would then fail at link time. The same holds for the
// other two declarations above.
JIX_VPTR fn_assoc(int argc, JIX_VPTR argv[], char *argk);

namespace {

// Lets one column of the table hold routines of different signatures: functions return a JIX_VPTR,
// while a procedure such as enable_sysrtn returns nothing. R is deduced from the argument, so a
// function template has to be named with its type code, as in fn_typed_arr<JIX_TYP_BYTE>; the bare
// template name would give nothing to deduce from.
template <class R> constexpr JIX_SYSRTN_GENERIC code(R routine) {
  // The cast keeps the address but drops the signature, so the compiler no longer checks a row
  // against its routine. A routine with the wrong parameters compiles here without complaint.
  // Whoever calls through the stored pointer must first cast it back to the routine's real type,
  // since a call through another function type is undefined.
  return reinterpret_cast<JIX_SYSRTN_GENERIC>(routine);
}

// Short form for the flags column. A row carries it when its routine takes keywords, and other
// flags are combined with it by OR, as SIZE does with JIX_SYSFUN_DEF_F_NOPROFILE. A row with 0
// there, such as STRLEN or STRARR, describes a routine without keywords, so giving a routine its
// first keyword means changing its row as well.
constexpr uint32_t kKw = JIX_SYSFUN_DEF_F_KEYWORDS;

// The two limits count plain arguments only. COMMAND_LINE_ARGS has 0 and 0 yet carries kKw, so it
// takes no plain argument but still accepts COUNT; that is why its code can pass a null
// plain-argument array to the keyword processing. Equal limits demand an exact number, as with
// OBJ_ISA and its 2. Names are in upper case because sysrtn_lookup expects them so. The array is
// not const, since registration adds a flag to the rows, but the names are string literals behind
// a const_cast and must never be written to.
JIX_SYSFUN_DEF2 g_functions[] = {
    // Array creation (runtime/values/array_create_routines.cpp, runtime/values/array_create_size.cpp).
    {code(fn_typed_arr<JIX_TYP_BYTE>), const_cast<char *>("BYTARR"), 1, 8, kKw, nullptr},
    {code(fn_typed_arr<JIX_TYP_INT>), const_cast<char *>("INTARR"), 1, 8, kKw, nullptr},
    {code(fn_typed_arr<JIX_TYP_LONG>), const_cast<char *>("LONARR"), 1, 8, kKw, nullptr},
    {code(fn_typed_arr<JIX_TYP_FLOAT>), const_cast<char *>("FLTARR"), 1, 8, kKw, nullptr},
    {code(fn_typed_arr<JIX_TYP_DOUBLE>), const_cast<char *>("DBLARR"), 1, 8, kKw, nullptr},
    {code(fn_typed_arr<JIX_TYP_COMPLEX>), const_cast<char *>("COMPLEXARR"), 1, 8, kKw, nullptr},
    {code(fn_typed_arr<JIX_TYP_DCOMPLEX>), const_cast<char *>("DCOMPLEXARR"), 1, 8, kKw, nullptr},
    {code(fn_typed_arr<JIX_TYP_UINT>), const_cast<char *>("UINTARR"), 1, 8, kKw, nullptr},
    {code(fn_typed_arr<JIX_TYP_ULONG>), const_cast<char *>("ULONARR"), 1, 8, kKw, nullptr},
    {code(fn_typed_arr<JIX_TYP_LONG64>), const_cast<char *>("LON64ARR"), 1, 8, kKw, nullptr},
    {code(fn_typed_arr<JIX_TYP_ULONG64>), const_cast<char *>("ULON64ARR"), 1, 8, kKw, nullptr},
    {code(fn_strarr), const_cast<char *>("STRARR"), 1, 8, 0, nullptr},
    {code(fn_boolarr), const_cast<char *>("BOOLARR"), 1, 8, 0, nullptr},
    {code(fn_ptrarr), const_cast<char *>("PTRARR"), 1, 8, kKw, nullptr},
    {code(fn_objarr), const_cast<char *>("OBJARR"), 1, 8, kKw, nullptr},
    {code(fn_typed_indgen<JIX_TYP_BYTE>), const_cast<char *>("BINDGEN"), 1, 8, kKw, nullptr},
    {code(fn_indgen), const_cast<char *>("INDGEN"), 1, 8, kKw, nullptr},
    {code(fn_typed_indgen<JIX_TYP_LONG>), const_cast<char *>("LINDGEN"), 1, 8, kKw, nullptr},
    {code(fn_typed_indgen<JIX_TYP_FLOAT>), const_cast<char *>("FINDGEN"), 1, 8, kKw, nullptr},
    {code(fn_typed_indgen<JIX_TYP_DOUBLE>), const_cast<char *>("DINDGEN"), 1, 8, kKw, nullptr},
    {code(fn_typed_indgen<JIX_TYP_COMPLEX>), const_cast<char *>("CINDGEN"), 1, 8, kKw, nullptr},
    {code(fn_typed_indgen<JIX_TYP_DCOMPLEX>), const_cast<char *>("DCINDGEN"), 1, 8, kKw, nullptr},
    {code(fn_typed_indgen<JIX_TYP_UINT>), const_cast<char *>("UINDGEN"), 1, 8, kKw, nullptr},
    {code(fn_typed_indgen<JIX_TYP_ULONG>), const_cast<char *>("ULINDGEN"), 1, 8, kKw, nullptr},
    {code(fn_typed_indgen<JIX_TYP_LONG64>), const_cast<char *>("L64INDGEN"), 1, 8, kKw, nullptr},
    {code(fn_typed_indgen<JIX_TYP_ULONG64>), const_cast<char *>("UL64INDGEN"), 1, 8, kKw, nullptr},
    {code(fn_sindgen), const_cast<char *>("SINDGEN"), 1, 8, kKw, nullptr},
    {code(fn_make_array), const_cast<char *>("MAKE_ARRAY"), 0, 8, kKw, nullptr},
    {code(fn_replicate), const_cast<char *>("REPLICATE"), 2, 10, kKw, nullptr},
    {code(fn_size), const_cast<char *>("SIZE"), 1, 1, kKw | JIX_SYSFUN_DEF_F_NOPROFILE, nullptr},
    // Message routines (runtime/messages/message_routines.cpp).
    {code(fn_strmessage), const_cast<char *>("STRMESSAGE"), 1, 1, kKw, nullptr},
    // The command line, variables, memory and BOOLEAN (runtime/startup/cmdline.cpp, runtime/values/,
    // runtime/memory/memory_routines.cpp, viz/unary.cpp).
    {code(command_line_args), const_cast<char *>("COMMAND_LINE_ARGS"), 0, 0, kKw, nullptr},
    {code(fn_temporary), const_cast<char *>("TEMPORARY"), 1, 1, 0, nullptr},
    {code(fn_assoc), const_cast<char *>("ASSOC"), 2, 3, kKw, nullptr},
    {code(fn_memory), const_cast<char *>("MEMORY"), 0, 0, kKw, nullptr},
    {code(JIX_boolean), const_cast<char *>("BOOLEAN"), 1, 1, 0, nullptr},
    // Type conversion (runtime/values/convert.cpp).
    {code(fn_byte), const_cast<char *>("BYTE"), 1, 10, kKw, nullptr},
    {code(fn_fix), const_cast<char *>("FIX"), 1, 10, kKw, nullptr},
    {code(fn_long), const_cast<char *>("LONG"), 1, 10, kKw, nullptr},
    {code(fn_float), const_cast<char *>("FLOAT"), 1, 10, kKw, nullptr},
    {code(fn_double), const_cast<char *>("DOUBLE"), 1, 10, kKw, nullptr},
    {code(fn_uint), const_cast<char *>("UINT"), 1, 10, kKw, nullptr},
    {code(fn_ulong), const_cast<char *>("ULONG"), 1, 10, kKw, nullptr},
    {code(fn_long64), const_cast<char *>("LONG64"), 1, 10, kKw, nullptr},
    {code(fn_ulong64), const_cast<char *>("ULONG64"), 1, 10, kKw, nullptr},
    {code(JIX_CvtComplex), const_cast<char *>("COMPLEX"), 1, 10, kKw, nullptr},
    {code(fn_dcomplex), const_cast<char *>("DCOMPLEX"), 1, 10, kKw, nullptr},
    {code(JIX_CvtString), const_cast<char *>("STRING"), 1, 65535, kKw, nullptr},
    // Heap variables and objects (runtime/heap/heap.cpp, runtime/heap/obj.cpp).
    {code(JIX_PtrNew), const_cast<char *>("PTR_NEW"), 0, 1, kKw, nullptr},
    {code(JIX_PtrValid), const_cast<char *>("PTR_VALID"), 0, 1, kKw, nullptr},
    {code(JIX_HeapSave), const_cast<char *>("HEAP_SAVE"), 1, 2, 0, nullptr},
    {code(JIX_HeapRefcount), const_cast<char *>("HEAP_REFCOUNT"), 0, 1, kKw, nullptr},
    {code(JIX_ObjNew), const_cast<char *>("OBJ_NEW"), 0, JIX_SYSFUN_UNLIMITED, kKw, nullptr},
    {code(JIX_ObjValid), const_cast<char *>("OBJ_VALID"), 0, 1, kKw, nullptr},
    {code(JIX_ObjIsA), const_cast<char *>("OBJ_ISA"), 2, 2, 0, nullptr},
    // Structure routines (runtime/structs/struct_routines.cpp).
    {code(fn_create_struct), const_cast<char *>("CREATE_STRUCT"), 0, JIX_SYSFUN_UNLIMITED, kKw, nullptr},
    {code(fn_n_tags), const_cast<char *>("N_TAGS"), 1, 1, kKw, nullptr},
    {code(fn_tag_names), const_cast<char *>("TAG_NAMES"), 1, 1, kKw, nullptr},
    // Floating-point exceptions (runtime/messages/except.cpp).
    {code(JIX_CheckMath), const_cast<char *>("CHECK_MATH"), 0, 2, kKw, nullptr},
    // String functions (runtime/strings/string_routines.cpp).
    {code(fn_strupcase), const_cast<char *>("STRUPCASE"), 1, 1, 0, nullptr},
    {code(fn_strlowcase), const_cast<char *>("STRLOWCASE"), 1, 1, 0, nullptr},
    {code(fn_strtrim), const_cast<char *>("STRTRIM"), 1, 2, 0, nullptr},
    {code(fn_strcompress), const_cast<char *>("STRCOMPRESS"), 1, 1, kKw, nullptr},
    {code(fn_strmid), const_cast<char *>("STRMID"), 2, 3, kKw, nullptr},
    {code(fn_strlen), const_cast<char *>("STRLEN"), 1, 1, 0, nullptr},
    {code(fn_strpos), const_cast<char *>("STRPOS"), 2, 3, kKw, nullptr},
    {code(fn_strcmp), const_cast<char *>("STRCMP"), 2, 3, kKw, nullptr},
    {code(fn_strjoin), const_cast<char *>("STRJOIN"), 1, 2, kKw, nullptr},
};

// Procedures have a tree of their own, so a name here does not collide with the same name among
// the functions. The row's place in this array is what makes a routine a procedure: no flag says
// so, and a function listed here by mistake would still compile. A minimum of 0 permits a bare
// call, as with PTR_FREE, whereas STRUCT_HIDE needs at least one argument and has no upper limit.
// DEFINE_MSGBLK takes exactly 3.
JIX_SYSFUN_DEF2 g_procedures[] = {
    {code(pro_replicate_inplace), const_cast<char *>("REPLICATE_INPLACE"), 2, 6, kKw, nullptr},
    // Message routines (runtime/messages/message_routines*.cpp).
    {code(pro_message), const_cast<char *>("MESSAGE"), 0, JIX_SYSFUN_UNLIMITED, kKw, nullptr},
    {code(pro_define_msgblk), const_cast<char *>("DEFINE_MSGBLK"), 3, 3, kKw, nullptr},
    // System variables (runtime/sysvars/sysvar.cpp).
    {code(pro_defsysv), const_cast<char *>("DEFSYSV"), 1, 3, kKw, nullptr},
    // Built-in routine switches (runtime/routines/sysrtn.cpp).
    {code(enable_sysrtn), const_cast<char *>("ENABLE_SYSRTN"), 0, 1, kKw, nullptr},
    // Heap variables and objects (runtime/heap/heap.cpp, runtime/heap/obj.cpp).
    {code(JIX_PtrFree), const_cast<char *>("PTR_FREE"), 0, JIX_SYSFUN_UNLIMITED, 0, nullptr},
    {code(JIX_HeapGC), const_cast<char *>("HEAP_GC"), 0, 0, kKw, nullptr},
    {code(JIX_HeapFree), const_cast<char *>("HEAP_FREE"), 1, 1, kKw, nullptr},
    {code(JIX_HeapNoSave), const_cast<char *>("HEAP_NOSAVE"), 1, 1, 0, nullptr},
    {code(JIX_HeapDebug), const_cast<char *>("HEAP_DEBUG"), 0, 1, 0, nullptr},
    {code(JIX_ObjDestroy), const_cast<char *>("OBJ_DESTROY"), 0, JIX_SYSFUN_UNLIMITED, kKw, nullptr},
    // Structure routines (runtime/structs/struct_routines.cpp).
    {code(pro_struct_assign), const_cast<char *>("STRUCT_ASSIGN"), 2, 2, kKw, nullptr},
    {code(pro_struct_hide), const_cast<char *>("STRUCT_HIDE"), 1, JIX_SYSFUN_UNLIMITED, 0, nullptr},
    // String procedures (runtime/strings/string_routines.cpp).
    {code(pro_strput), const_cast<char *>("STRPUT"), 2, 3, 0, nullptr},
};

}  // namespace

// Each array turns into a span whose length comes from the array type, so a new row needs no count
// changed anywhere. The spans refer to the arrays themselves, which last as long as the program; a
// change made through them, such as an added flag, lands in the rows and is seen by every later
// caller.
RoutineTable runtime_routine_table() { return {g_functions, g_procedures}; }

// A new area needs three things: its table function, the declaration in sysrtn.hpp and an entry in
// this list. If the entry is forgotten the program still builds, but registration does not come
// across the area's routines through this list.
std::span<const RoutineTable> core_routine_tables() {
  // Built on the first call and kept from then on, so each table function is called once from
  // here, and the language makes that first construction safe between threads. It has to be
  // static: the returned span only points at this array, and an automatic one would be gone on
  // return. An entry is just a pair of spans, so no rows are copied.
  static const RoutineTable tables[] = {
      runtime_routine_table(),  host_routine_table(),          interp_routine_table(),   files_routine_table(),
      binary_routine_table(),   mathfun_routine_table(),       numeric_routine_table(),  linalg_routine_table(),
      library_routine_table(),  container_routine_table(),     debug_routine_table(),    array_routine_table(),
      argument_routine_table(), unary_routine_table(),         userfn_routine_table(),   fitting_routine_table(),
      optim_routine_table(),    gridding_routine_table(),      static_routine_table(),   image_routine_table(),
      map_routine_table(),      triangulation_routine_table(), trigrid_routine_table(),  mesh_routine_table(),
      graphics_routine_table(), raster_routine_table(),        plots_routine_table(),    text_routine_table(),
      tv_routine_table(),       color_tb_routine_table(),      polyshad_routine_table(), plt_rtn_routine_table(),
      it_routine_table(),       scene_routine_table(),         axis_routine_table(),     ograph_text_routine_table(),
      polyline_routine_table(), ograph_image_routine_table(),  volume_routine_table(),   polygon_routine_table(),
      contour_routine_table(),  dest_routine_table(),          buffer_routine_table(),   clipboard_routine_table(),
      printer_routine_table(),  vrml_routine_table(),          pdf_routine_table(),      widget_routine_table(),
      window_routine_table(),   gui_layer_routine_table(),
  };
  // The length again follows from the initializer. The const covers the entries alone: a caller
  // cannot replace a table in the list, yet the rows reached through it stay writable, which
  // registration relies on to add its flag.
  return tables;
}

}  // namespace jix
