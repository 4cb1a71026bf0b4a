// Built-in method rows of the graphics component and container classes:
// one row per method, functions and procedures apart, in any order (the
// trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}; the
// counts include the object.
#include "ograph/scene/component.hpp"
#include "ograph/scene/container.hpp"
#include "runtime/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(fn, name, lo, hi, flags) {rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr}

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(gr_component_init, "JIXGRCOMPONENT::INIT", 1, 1, kRtnKeywords),
    ROW(gr_container_init, "JIXGRCONTAINER::INIT", 1, 1, kRtnKeywords),
    ROW(gr_container_getbyname, "JIXGRCONTAINER::GETBYNAME", 2, 2, 0),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(gr_component_setproperty, "JIXGRCOMPONENT::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_component_getproperty, "JIXGRCOMPONENT::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_component_cleanup, "JIXGRCOMPONENT::CLEANUP", 1, 1, 0),
    ROW(gr_container_cleanup, "JIXGRCONTAINER::CLEANUP", 1, 1, 0),
    ROW(gr_container_add, "JIXGRCONTAINER::ADD", 2, 2, kRtnKeywords),
    ROW(gr_container_remove, "JIXGRCONTAINER::REMOVE", 1, 2, kRtnKeywords),
    ROW(JIX_grContainerDraw, "JIXGRCONTAINER::DRAW", 2, 3, 0),
};

#undef ROW

}  // namespace

RoutineTable scene_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
