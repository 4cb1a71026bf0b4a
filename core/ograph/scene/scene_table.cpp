// Built-in method rows of the graphics component and container classes:
// one row per method, functions and procedures apart, in any order (the
// trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}; the
// counts include the object.
#include "ograph/scene/component.hpp"
#include "ograph/scene/container.hpp"
#include "ograph/scene/data.hpp"
#include "ograph/scene/filterchain.hpp"
#include "ograph/scene/graphic.hpp"
#include "ograph/scene/attributes/light.hpp"
#include "ograph/scene/model.hpp"
#include "ograph/scene/monitor.hpp"
#include "ograph/scene/attributes/palette.hpp"
#include "ograph/scene/attributes/pattern.hpp"
#include "ograph/scene/attributes/shader.hpp"
#include "ograph/scene/attributes/symbol.hpp"
#include "ograph/scene/attributes/tessellator.hpp"
#include "ograph/scene/gscene.hpp"
#include "ograph/scene/view.hpp"
#include "ograph/scene/viewgroup.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(fn, name, lo, hi, flags) \
  { rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(gr_component_init, "JIXGRCOMPONENT::INIT", 1, 1, kRtnKeywords),
    ROW(gr_container_init, "JIXGRCONTAINER::INIT", 1, 1, kRtnKeywords),
    ROW(gr_container_getbyname, "JIXGRCONTAINER::GETBYNAME", 2, 2, 0),
    // Graphic atom base.
    ROW(gr_graphic_init, "JIXGRGRAPHIC::INIT", 1, 1, kRtnKeywords),
    ROW(gr_graphic_getctm, "JIXGRGRAPHIC::GETCTM", 1, 1, kRtnKeywords),
    ROW(gr_graphic_getdataxyzrange, "JIXGRGRAPHIC::GETDATAXYZRANGE", 4, 4, 0),
    // End of graphic atom base.
    // Data objects, filter chains and patterns.
    ROW(gr_filterchain_init, "JIXGRFILTERCHAIN::INIT", 1, 1, kRtnKeywords),
    ROW(gr_pattern_init, "JIXGRPATTERN::INIT", 1, 2, kRtnKeywords),
    // End of data objects, filter chains and patterns.
    // Palette.
    ROW(gr_palette_init, "JIXGRPALETTE::INIT", 1, 4, kRtnKeywords),
    ROW(gr_palette_getrgb, "JIXGRPALETTE::GETRGB", 2, 2, 0),
    ROW(gr_palette_nearestcolor, "JIXGRPALETTE::NEARESTCOLOR", 4, 4, 0),
    // End of palette.
    // Shader.
    ROW(gr_shader_init, "JIXGRSHADER::INIT", 1, 1, kRtnKeywords),
    ROW(gr_shader_activate, "JIXGRSHADER::ACTIVATE", 2, 4, 0), ROW(gr_shader_filter, "JIXGRSHADER::FILTER", 2, 2, 0),
    // End of shader.
    // Model.
    ROW(gr_model_init, "JIXGRMODEL::INIT", 1, 1, kRtnKeywords),
    ROW(gr_model_getctm, "JIXGRMODEL::GETCTM", 1, 1, kRtnKeywords),
    ROW(gr_model_getxyzrange, "JIXGRMODEL::GETXYZRANGE", 4, 4, kRtnKeywords),
    // End of model.
    // Views, view groups and scenes.
    ROW(gr_view_init, "JIXGRVIEW::INIT", 1, 1, kRtnKeywords),
    ROW(gr_viewgroup_init, "JIXGRVIEWGROUP::INIT", 1, 1, kRtnKeywords),
    ROW(gr_scene_init, "JIXGRSCENE::INIT", 1, 1, kRtnKeywords),
    // End of views, view groups and scenes.
    // Light.
    ROW(gr_light_init, "JIXGRLIGHT::INIT", 1, 1, kRtnKeywords),
    // End of light.
    // Tessellator.
    ROW(gr_tess_init, "JIXGRTESSELLATOR::INIT", 1, 1, 0),
    ROW(gr_tess_tessellate, "JIXGRTESSELLATOR::TESSELLATE", 3, 3, kRtnKeywords),
    // End of tessellator.
    // Symbol.
    ROW(gr_symbol_init, "JIXGRSYMBOL::INIT", 1, 2, kRtnKeywords),
    // End of symbol.
    // Monitor information.
    ROW(sys_monitorinfo_init, "JIXSYSMONITORINFO::INIT", 1, 1, kRtnKeywords),
    ROW(sys_monitorinfo_getnumberofmonitors, "JIXSYSMONITORINFO::GETNUMBEROFMONITORS", 1, 1, 0),
    ROW(sys_monitorinfo_getprimarymonitorindex, "JIXSYSMONITORINFO::GETPRIMARYMONITORINDEX", 1, 1, 0),
    ROW(sys_monitorinfo_isextendeddesktop, "JIXSYSMONITORINFO::ISEXTENDEDDESKTOP", 1, 1, 0),
    ROW(sys_monitorinfo_getmonitornames, "JIXSYSMONITORINFO::GETMONITORNAMES", 1, 1, 0),
    ROW(sys_monitorinfo_getrectangles, "JIXSYSMONITORINFO::GETRECTANGLES", 1, 1, kRtnKeywords),
    ROW(sys_monitorinfo_getresolutions, "JIXSYSMONITORINFO::GETRESOLUTIONS", 1, 1, 0),
    // End of monitor information.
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
    // Data objects, filter chains and patterns.
    ROW(gr_data_cleanup, "JIXGRDATA::CLEANUP", 1, 1, 0),
    ROW(gr_filterchain_setproperty, "JIXGRFILTERCHAIN::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_filterchain_getproperty, "JIXGRFILTERCHAIN::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_filterchain_add, "JIXGRFILTERCHAIN::ADD", 2, 2, kRtnKeywords),
    ROW(gr_filterchain_cleanup, "JIXGRFILTERCHAIN::CLEANUP", 1, 1, 0),
    ROW(gr_pattern_setproperty, "JIXGRPATTERN::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_pattern_getproperty, "JIXGRPATTERN::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_pattern_cleanup, "JIXGRPATTERN::CLEANUP", 1, 1, 0),
    // End of data objects, filter chains and patterns.
    // Palette.
    ROW(gr_palette_cleanup, "JIXGRPALETTE::CLEANUP", 1, 1, 0),
    ROW(gr_palette_setproperty, "JIXGRPALETTE::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_palette_getproperty, "JIXGRPALETTE::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_palette_setrgb, "JIXGRPALETTE::SETRGB", 5, 5, 0),
    ROW(gr_palette_loadct, "JIXGRPALETTE::LOADCT", 2, 2, kRtnKeywords),
    // End of palette.
    // Shader.
    ROW(gr_shader_setproperty, "JIXGRSHADER::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_shader_getproperty, "JIXGRSHADER::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_shader_cleanup, "JIXGRSHADER::CLEANUP", 1, 1, 0),
    ROW(gr_shader_setuniformvariable, "JIXGRSHADER::SETUNIFORMVARIABLE", 3, 3, kRtnKeywords),
    ROW(gr_shader_getuniformvariable, "JIXGRSHADER::GETUNIFORMVARIABLE", 3, 3, 0),
    ROW(gr_shader_deactivate, "JIXGRSHADER::DEACTIVATE", 2, 2, 0),
    // End of shader.
    // Model.
    ROW(gr_model_cleanup, "JIXGRMODEL::CLEANUP", 1, 1, 0),
    ROW(gr_model_setproperty, "JIXGRMODEL::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_model_getproperty, "JIXGRMODEL::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_model_reset, "JIXGRMODEL::RESET", 1, 1, 0),
    ROW(gr_model_rotate, "JIXGRMODEL::ROTATE", 3, 3, kRtnKeywords),
    ROW(gr_model_scale, "JIXGRMODEL::SCALE", 4, 4, kRtnKeywords),
    ROW(gr_model_translate, "JIXGRMODEL::TRANSLATE", 4, 4, kRtnKeywords),
    ROW(gr_model_add, "JIXGRMODEL::ADD", 2, 2, kRtnKeywords), ROW(gr_model_draw, "JIXGRMODEL::DRAW", 2, 3, 0),
    ROW(gr_model_drawself, "JIXGRMODEL::DRAWSELF", 2, 3, 0),
    // End of model.
    // Views, view groups and scenes.
    ROW(gr_view_cleanup, "JIXGRVIEW::CLEANUP", 1, 1, 0),
    ROW(gr_view_setproperty, "JIXGRVIEW::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_view_getproperty, "JIXGRVIEW::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_view_add, "JIXGRVIEW::ADD", 2, 2, kRtnKeywords), ROW(gr_view_draw, "JIXGRVIEW::DRAW", 2, 2, 0),
    ROW(gr_viewgroup_cleanup, "JIXGRVIEWGROUP::CLEANUP", 1, 1, 0),
    ROW(gr_viewgroup_add, "JIXGRVIEWGROUP::ADD", 2, 2, kRtnKeywords),
    ROW(gr_viewgroup_draw, "JIXGRVIEWGROUP::DRAW", 2, 2, kRtnKeywords),
    ROW(gr_scene_cleanup, "JIXGRSCENE::CLEANUP", 1, 1, 0),
    ROW(gr_scene_setproperty, "JIXGRSCENE::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_scene_getproperty, "JIXGRSCENE::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_scene_add, "JIXGRSCENE::ADD", 2, 2, kRtnKeywords), ROW(gr_scene_draw, "JIXGRSCENE::DRAW", 2, 2, 0),
    // End of views, view groups and scenes.
    // Light.
    ROW(gr_light_setproperty, "JIXGRLIGHT::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_light_getproperty, "JIXGRLIGHT::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_light_cleanup, "JIXGRLIGHT::CLEANUP", 1, 1, 0), ROW(gr_light_drawself, "JIXGRLIGHT::DRAWSELF", 3, 3, 0),
    // End of light.
    // Tessellator.
    ROW(gr_tess_addpolygon, "JIXGRTESSELLATOR::ADDPOLYGON", 2, 4, kRtnKeywords),
    ROW(gr_tess_reset, "JIXGRTESSELLATOR::RESET", 1, 1, 0),
    ROW(gr_tess_cleanup, "JIXGRTESSELLATOR::CLEANUP", 1, 1, 0),
    // End of tessellator.
    // Symbol.
    ROW(gr_symbol_setproperty, "JIXGRSYMBOL::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_symbol_getproperty, "JIXGRSYMBOL::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_symbol_cleanup, "JIXGRSYMBOL::CLEANUP", 1, 1, 0),
    // End of symbol.
    // Monitor information.
    ROW(sys_monitorinfo_setproperty, "JIXSYSMONITORINFO::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(sys_monitorinfo_getproperty, "JIXSYSMONITORINFO::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(sys_monitorinfo_cleanup, "JIXSYSMONITORINFO::CLEANUP", 1, 1, 0),
    // End of monitor information.
};

#undef ROW

}  // namespace

RoutineTable scene_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
