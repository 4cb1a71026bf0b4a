// Built-in method rows of JIXgrPDF: one row per method, functions and
// procedures apart.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}; the
// counts include the object.
#include "ograph/dest/pdf/gpdf.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(fn, name, lo, hi, flags) \
  { rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(pdf_init, "JIXGRPDF::INIT", 1, 1, kRtnKeywords),
    ROW(pdf_restore, "JIXGRPDF::RESTORE", 1, 1, 0),
    ROW(pdf_read, "JIXGRPDF::READ", 1, 1, 0),
    ROW(pdf_pickdata, "JIXGRPDF::PICKDATA", 5, 5, kRtnKeywords),
    ROW(pdf_select, "JIXGRPDF::SELECT", 3, 3, kRtnKeywords),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(pdf_cleanup, "JIXGRPDF::CLEANUP", 1, 1, 0),
    ROW(pdf_setproperty, "JIXGRPDF::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(pdf_getproperty, "JIXGRPDF::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(pdf_addpage, "JIXGRPDF::ADDPAGE", 1, 1, kRtnKeywords),
    ROW(pdf_draw, "JIXGRPDF::DRAW", 1, 2, kRtnKeywords),
    ROW(pdf_save, "JIXGRPDF::SAVE", 2, 2, 0),
    ROW(pdf_clear, "JIXGRPDF::CLEAR", 1, 1, 0),
    ROW(pdf_erase, "JIXGRPDF::ERASE", 1, 1, kRtnKeywords),
};

#undef ROW

}  // namespace

RoutineTable pdf_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
