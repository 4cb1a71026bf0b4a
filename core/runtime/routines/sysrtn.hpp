// The built-in routine registry inside the core: the current built-in
// routine, the core's own routine table, the special-statement bits of the
// second mode word, and the language routines of the registry.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "compiler/interp/keywords.hpp"
#include "jix_export.h"

namespace jix {

// The record of the built-in routine being called. The interpreter sets it
// around each call of a built-in routine; messages read its name for "%N".
void set_current_sysrtn(const JIX_SYSFUN_DEF2 *record);
JIX_SYSFUN_DEF2 *current_sysrtn();

// Calls the built-in routine d with argc arguments at argv and the keyword
// map argk, as a function (its result) or a procedure (null). A routine whose
// own containers find no memory, or are asked for more than they can hold,
// fails with the memory message, as when the allocator refuses, instead of
// ending the process.
JIX_VPTR sysrtn_invoke(const JIX_SYSFUN_DEF2 *d, bool function, int argc, JIX_VPTR *argv, char *argk);

// The value a built-in function returned, put into result: a temporary of
// its own is moved there; anything else, such as one of its arguments at
// argv handed back (which stay the caller's), is copied.
void sysrtn_result_into(JIX_VPTR value, JIX_VPTR result, int argc, JIX_VPTR *argv);
// Frees the value a built-in function returned when it is a temporary of
// its own (not one of its arguments).
void sysrtn_result_free(JIX_VPTR value, int argc, JIX_VPTR *argv);
// A new temporary holding a copy of argument, which a built-in function
// handed back as its value: the argument itself stays the caller's.
JIX_VPTR sysrtn_argument_value(JIX_VPTR argument);

// One area's built-in routines: its function rows and its procedure rows.
struct RoutineTable {
  std::span<JIX_SYSFUN_DEF2> functions;
  std::span<JIX_SYSFUN_DEF2> procedures;
};

// The core's own routines: the runtime's table (sysrtn_table.cpp) and one
// table per area of the library, each in its own file beside its routines.
// All are registered first, once, when the routine trees are made; they carry
// JIX_SYSFUN_DEF_F_CORE. The list of tables is core_routine_tables().
RoutineTable runtime_routine_table();
RoutineTable host_routine_table();           // host/host_table.cpp
RoutineTable interp_routine_table();         // compiler/interp/interp_table.cpp
RoutineTable files_routine_table();          // files/files_table.cpp
RoutineTable binary_routine_table();         // files/save/binary_table.cpp
RoutineTable mathfun_routine_table();        // math/math_fun_table.cpp
RoutineTable numeric_routine_table();        // math/numeric_table.cpp
RoutineTable linalg_routine_table();         // linalg/linalg_table.cpp
RoutineTable library_routine_table();        // runtime/routines/library_table.cpp
RoutineTable container_routine_table();      // runtime/containers/container_table.cpp
RoutineTable debug_routine_table();          // compiler/devtools/debug_table.cpp
RoutineTable array_routine_table();          // viz/array_routines.cpp
RoutineTable argument_routine_table();       // compiler/interp/arg_routines.cpp
RoutineTable unary_routine_table();          // viz/unary_routines.cpp
RoutineTable userfn_routine_table();         // linalg/routines/nr_user_table.cpp
RoutineTable fitting_routine_table();        // linalg/routines/nr_fit_table.cpp
RoutineTable optim_routine_table();          // linalg/routines/optim_table.cpp
RoutineTable gridding_routine_table();       // geometry/gridding/grid3_table.cpp
RoutineTable static_routine_table();         // viz/static_methods.cpp
RoutineTable image_routine_table();          // image/image_table.cpp
RoutineTable map_routine_table();            // geometry/maps_table.cpp
RoutineTable triangulation_routine_table();  // geometry/gridding/triang_table.cpp
RoutineTable trigrid_routine_table();        // geometry/gridding/grid_table.cpp
RoutineTable mesh_routine_table();           // geometry/mesh_table.cpp
RoutineTable graphics_routine_table();       // dgraphics/graphics_table.cpp
RoutineTable raster_routine_table();         // dgraphics/raster/raster_table.cpp
RoutineTable plots_routine_table();          // dgraphics/plots/plots_table.cpp
RoutineTable text_routine_table();           // dgraphics/plots/text_table.cpp
RoutineTable plt_rtn_routine_table();        // dgraphics/plots/plt_rtn_table.cpp
RoutineTable tv_routine_table();             // dgraphics/raster/tv_table.cpp
RoutineTable color_tb_routine_table();       // dgraphics/color/color_tb_table.cpp
RoutineTable polyshad_routine_table();       // dgraphics/surface/polyshad_table.cpp
RoutineTable it_routine_table();             // ograph/roi/it_table.cpp
RoutineTable scene_routine_table();          // ograph/scene/scene_table.cpp
RoutineTable axis_routine_table();           // ograph/atoms/axis/axis_table.cpp
RoutineTable ograph_text_routine_table();    // ograph/atoms/text/text_table.cpp
RoutineTable polyline_routine_table();       // ograph/atoms/polyline/polyline_table.cpp
RoutineTable ograph_image_routine_table();   // ograph/atoms/image/image_table.cpp
RoutineTable volume_routine_table();         // ograph/atoms/volume/volume_table.cpp
RoutineTable polygon_routine_table();        // ograph/atoms/polygon/polygon_table.cpp
RoutineTable contour_routine_table();        // ograph/atoms/contour/contour_table.cpp
RoutineTable dest_routine_table();           // ograph/dest/dest_table.cpp
RoutineTable buffer_routine_table();         // ograph/dest/buffer/buffer_table.cpp
RoutineTable clipboard_routine_table();      // ograph/dest/buffer/clipboard_table.cpp
RoutineTable printer_routine_table();        // ograph/dest/printer/printer_table.cpp
RoutineTable vrml_routine_table();           // ograph/dest/vrml/vrml_table.cpp
RoutineTable pdf_routine_table();            // ograph/dest/pdf/pdf_table.cpp
RoutineTable widget_routine_table();         // widgets/widgets_table.cpp
RoutineTable window_routine_table();         // ograph/dest/window/gwindow_table.cpp
RoutineTable gui_layer_routine_table();      // windows/devenv/w_commnd.cpp
std::span<const RoutineTable> core_routine_tables();

// The code address of a routine as a table row stores it, and the flag of
// routines that take keywords.
template <class R> inline JIX_SYSRTN_GENERIC rtn_code(R routine) {
  return reinterpret_cast<JIX_SYSRTN_GENERIC>(routine);
}
constexpr uint32_t kRtnKeywords = JIX_SYSFUN_DEF_F_KEYWORDS;

// A method's keywords processed by offset into a record of type Record
// (whose first field is the free word, JIX_KW_RESULT_FIRST_FIELD), with the
// plain arguments (at least min_plain slots) and their count beside it.
// Bind it whole where the method begins:
//   auto &&[kw, plain, nplain] = KwArgs<SetKw>(argc, argv, argk, table, mask);
// The processing's texts are freed when the method leaves, however it leaves,
// and when the processing itself raises.
// (Its three members are all it holds, for the binding: it frees as KwFree
// does, in its destructor and when the processing raises. The record's first
// word is the free word, whatever the record names it.)
template <class Record> struct KwArgs {
  Record kw{};
  std::vector<JIX_VPTR> plain;
  int count = 0;
  KwArgs(int argc, JIX_VPTR argv[], char *argk, const JIX_KW_ITEM *table, int mask, size_t min_plain = 0)
      : plain(argc > 0 && static_cast<size_t>(argc) > min_plain ? static_cast<size_t>(argc) : min_plain, nullptr) {
    try {
      count = JIX_KWProcessByOffset(argc, argv, argk, table, plain.data(), mask, &kw);
    } catch (...) {
      KwFree::release(free_word());
      throw;
    }
  }
  KwArgs(const KwArgs &) = delete;
  KwArgs &operator=(const KwArgs &) = delete;
  ~KwArgs() { KwFree::release(free_word()); }

 private:
  int free_word() const {
    int word;
    std::memcpy(&word, &kw, sizeof word);
    return word;
  }
};

// Makes the routine trees and registers the core tables when that has not
// been done yet (start-up calls it; every registry entry does it first).
void sysrtn_init();

// The tree of one kind (made on first use).
JIX_RBTREE *sysrtn_tree(bool is_function);
// The names registered, in the tree's order.
std::vector<std::string> sysrtn_names(bool is_function);
// The record registered under name (upper case), or null.
JIX_SYSFUN_DEF2 *sysrtn_lookup(bool is_function, const char *name);
// True for the names that are compiled as statements although they look like
// routine calls (CALL_METHOD, CALL_FUNCTION; CALL_PROCEDURE, RETALL, RETURN,
// STOP among procedures).
bool sysrtn_is_fake(bool is_function, const char *name);

// Second mode word: statements disabled by ENABLE_SYSRTN, /SPECIAL.
constexpr uint32_t kSpecialExecute = 0x1;
constexpr uint32_t kSpecialCallFunction = 0x4;
constexpr uint32_t kSpecialCallMethod = 0x8;
constexpr uint32_t kSpecialCallProcedure = 0x10;
uint32_t mode_word2();
void mode_word2_set(uint32_t bits, bool on);

// The standard stub of a disabled function or procedure: raises "Unable to execute
// disabled routine." with unwind.
JIX_SYSRTN_GENERIC sysrtn_disabled_stub(bool is_function);

// ENABLE_SYSRTN [, names] /DISABLE /EXCLUSIVE /FUNCTIONS /SPECIAL
void enable_sysrtn(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
