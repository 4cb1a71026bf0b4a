// Built-in method rows of JIXgrPrinter: one row per method, functions and
// procedures apart.
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}; the
// counts include the object.
#include "ograph/dest/printer/gprinter.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

#define ROW(fn, name, lo, hi, flags) \
  { rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr }

JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(printer_init, "JIXGRPRINTER::INIT", 1, 1, kRtnKeywords),
    ROW(printer_restore, "JIXGRPRINTER::RESTORE", 1, 1, 0),
    ROW(printer_read, "JIXGRPRINTER::READ", 1, 1, 0),
    ROW(printer_pickdata, "JIXGRPRINTER::PICKDATA", 5, 5, kRtnKeywords),
    ROW(printer_select, "JIXGRPRINTER::SELECT", 3, 3, kRtnKeywords),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(printer_cleanup, "JIXGRPRINTER::CLEANUP", 1, 1, 0),
    ROW(printer_setproperty, "JIXGRPRINTER::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(printer_getproperty, "JIXGRPRINTER::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(printer_newpage, "JIXGRPRINTER::NEWPAGE", 1, 1, 0),
    ROW(printer_newdocument, "JIXGRPRINTER::NEWDOCUMENT", 1, 1, 0),
    ROW(printer_draw, "JIXGRPRINTER::DRAW", 1, 2, kRtnKeywords),
    ROW(printer_erase, "JIXGRPRINTER::ERASE", 1, 1, kRtnKeywords),
    ROW(printer_getdeviceinfo, "JIXGRPRINTER::GETDEVICEINFO", 1, 1, kRtnKeywords),
};

#undef ROW

}  // namespace

RoutineTable printer_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
