// Built-in method rows of JIXgrWindow and the procedure REGISTER_CURSOR: one
// row per routine, functions and procedures apart.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}; the
// counts of methods include the object.
#include "ograph/dest/window/gwindow.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(fn, name, lo, hi, flags) \
  { rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(window_init, "JIXGRWINDOW::INIT", 1, 1, kRtnKeywords),
    ROW(window_restore, "JIXGRWINDOW::RESTORE", 1, 1, 0),
    ROW(window_getdimensions, "JIXGRWINDOW::GETDIMENSIONS", 1, 1, kRtnKeywords),
};

// The ON methods take the event's values after the object (ONEXPOSE 4,
// ONKEYBOARD 8, ONMOUSEDOWN 5, ONMOUSEMOTION 3, ONMOUSEUP 3, ONRESIZE 2,
// ONSCROLL 2, ONENTER and ONEXIT none).
JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(window_cleanup, "JIXGRWINDOW::CLEANUP", 1, 1, 0),
    ROW(window_setproperty, "JIXGRWINDOW::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(window_getproperty, "JIXGRWINDOW::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(window_setcurrentzoom, "JIXGRWINDOW::SETCURRENTZOOM", 1, 2, kRtnKeywords),
    ROW(window_zoomin, "JIXGRWINDOW::ZOOMIN", 1, 1, 0),
    ROW(window_zoomout, "JIXGRWINDOW::ZOOMOUT", 1, 1, 0),
    ROW(window_iconify, "JIXGRWINDOW::ICONIFY", 2, 2, 0),
    ROW(window_show, "JIXGRWINDOW::SHOW", 2, 2, 0),
    ROW(window_setcurrentcursor, "JIXGRWINDOW::SETCURRENTCURSOR", 1, 2, kRtnKeywords),
    ROW(window_onexpose, "JIXGRWINDOW::ONEXPOSE", 5, 5, 0),
    ROW(window_on_nothing, "JIXGRWINDOW::ONKEYBOARD", 9, 9, 0),
    ROW(window_on_nothing, "JIXGRWINDOW::ONMOUSEDOWN", 6, 6, 0),
    ROW(window_on_nothing, "JIXGRWINDOW::ONMOUSEMOTION", 4, 4, 0),
    ROW(window_on_nothing, "JIXGRWINDOW::ONMOUSEUP", 4, 4, 0),
    ROW(window_onresize, "JIXGRWINDOW::ONRESIZE", 3, 3, 0),
    ROW(window_on_nothing, "JIXGRWINDOW::ONSCROLL", 3, 3, 0),
    ROW(window_on_nothing, "JIXGRWINDOW::ONENTER", 1, 1, 0),
    ROW(window_on_nothing, "JIXGRWINDOW::ONEXIT", 1, 1, 0),
    ROW(register_cursor, "REGISTER_CURSOR", 2, 2, kRtnKeywords),
};

#undef ROW

}  // namespace

RoutineTable window_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
