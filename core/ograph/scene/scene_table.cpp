// Built-in method rows of the graphics component and container classes:
// one row per method, functions and procedures apart, in any order (the
// trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}; the
// counts include the object.
#include "ograph/scene/component.hpp"
#include "ograph/scene/container.hpp"
#include "ograph/scene/graphic.hpp"
#include "ograph/scene/palette.hpp"
#include "runtime/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(fn, name, lo, hi, flags) {rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr}

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(gr_component_init, "JIXGRCOMPONENT::INIT", 1, 1, kRtnKeywords),
    ROW(gr_container_init, "JIXGRCONTAINER::INIT", 1, 1, kRtnKeywords),
    ROW(gr_container_getbyname, "JIXGRCONTAINER::GETBYNAME", 2, 2, 0),
    // Graphic atom base.
    ROW(gr_graphic_init, "JIXGRGRAPHIC::INIT", 1, 1, kRtnKeywords),
    ROW(gr_graphic_getctm, "JIXGRGRAPHIC::GETCTM", 1, 1, kRtnKeywords),
    ROW(gr_graphic_getdataxyzrange, "JIXGRGRAPHIC::GETDATAXYZRANGE", 4, 4, 0),
    // End of graphic atom base.
    // Palette.
    ROW(gr_palette_init, "JIXGRPALETTE::INIT", 1, 4, kRtnKeywords),
    ROW(gr_palette_getrgb, "JIXGRPALETTE::GETRGB", 2, 2, 0),
    ROW(gr_palette_nearestcolor, "JIXGRPALETTE::NEARESTCOLOR", 4, 4, 0),
    // End of palette.
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(gr_component_setproperty, "JIXGRCOMPONENT::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_component_getproperty, "JIXGRCOMPONENT::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_component_cleanup, "JIXGRCOMPONENT::CLEANUP", 1, 1, 0),
    ROW(gr_container_cleanup, "JIXGRCONTAINER::CLEANUP", 1, 1, 0),
    ROW(gr_container_add, "JIXGRCONTAINER::ADD", 2, 2, kRtnKeywords),
    ROW(gr_container_remove, "JIXGRCONTAINER::REMOVE", 1, 2, kRtnKeywords),
    ROW(JIX_grContainerDraw, "JIXGRCONTAINER::DRAW", 2, 3, 0),
    // Graphic atom base.
    ROW(gr_graphic_setproperty, "JIXGRGRAPHIC::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_graphic_getproperty, "JIXGRGRAPHIC::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(JIX_GrGraphicCleanup, "JIXGRGRAPHIC::CLEANUP", 1, 1, 0),
    ROW(JIX_GrGraphicDraw, "JIXGRGRAPHIC::DRAW", 3, 3, 0),
    ROW(gr_graphic_setvertexattributedata, "JIXGRGRAPHIC::SETVERTEXATTRIBUTEDATA", 3, 3, 0),
    ROW(gr_graphic_getvertexattributedata, "JIXGRGRAPHIC::GETVERTEXATTRIBUTEDATA", 3, 3, 0),
    ROW(gr_graphic_setmultitexturecoord, "JIXGRGRAPHIC::SETMULTITEXTURECOORD", 3, 3, 0),
    ROW(gr_graphic_getmultitexturecoord, "JIXGRGRAPHIC::GETMULTITEXTURECOORD", 3, 3, 0),
    // End of graphic atom base.
    // Palette.
    ROW(gr_palette_cleanup, "JIXGRPALETTE::CLEANUP", 1, 1, 0),
    ROW(gr_palette_setproperty, "JIXGRPALETTE::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_palette_getproperty, "JIXGRPALETTE::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_palette_setrgb, "JIXGRPALETTE::SETRGB", 5, 5, 0),
    ROW(gr_palette_loadct, "JIXGRPALETTE::LOADCT", 2, 2, kRtnKeywords),
    // End of palette.
};

#undef ROW

}  // namespace

RoutineTable scene_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
