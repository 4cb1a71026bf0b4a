// The entry of the printer's library (libjix_print.so): the table of its
// calls. The printer calls nothing of the core but its exported interface,
// which the library takes from libjix.so.
#include "dgdevices/printer/print_library.hpp"

namespace {

const jix::PrintLibrary kLibrary = {
    jix::printer_default_context,
    [](JIX_PRINTER_SETTINGS *s) { cupsFreeOptions(s->num_options, s->options); },
    [](const JIX_PRINTER_SETTINGS *s, const char *name) { return s->get(name); },
    [](JIX_PRINTER_SETTINGS *s, const char *name, const char *value) { s->set(name, value); },
    [](const JIX_PRINTER_SETTINGS *s) { return s->landscape(); },
    jix::win_print_picture,
    jix::win_picture_pdf,
    JIX_WinGetDefaultPrinterDC,
    JIX_WinPrintFileRaw,
    jix::printer_destination_context,
    jix::printer_file_context,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const jix::PrintLibrary *jix_print_library() { return &kLibrary; }
