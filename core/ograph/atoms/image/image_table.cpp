// Built-in method rows of the object-graphics image class: one row per
// method, functions and procedures apart.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}; the
// counts include the object.
#include "ograph/atoms/image/gimage.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(fn, name, lo, hi, flags) \
  { rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(ImageMethods::init, "JIXGRIMAGE::INIT", 1, 2, kRtnKeywords),
    ROW(gr_image_tiledataloaded, "JIXGRIMAGE::TILEDATALOADED", 2, 2, 0),
    ROW(gr_image_readfiltereddata, "JIXGRIMAGE::READFILTEREDDATA", 2, 2, kRtnKeywords),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(ImageMethods::cleanup, "JIXGRIMAGE::CLEANUP", 1, 1, 0),
    ROW(ImageMethods::setproperty, "JIXGRIMAGE::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_image_getproperty, "JIXGRIMAGE::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(gr_image_drawself, "JIXGRIMAGE::DRAWSELF", 3, 3, 0),
    ROW(gr_image_settiledata, "JIXGRIMAGE::SETTILEDATA", 3, 3, kRtnKeywords),
    ROW(gr_image_deletetiledata, "JIXGRIMAGE::DELETETILEDATA", 2, 2, kRtnKeywords),
};

#undef ROW

}  // namespace

RoutineTable ograph_image_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
