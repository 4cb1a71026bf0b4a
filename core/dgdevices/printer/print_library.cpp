// The printer's calls in the core library: each loads the printer's library
// (libjix_print.so) at the first call that needs it and forwards to it.
// Without the library there is no printer: no printer context (the PRINTER
// device reports that it cannot open one), no default printer for raw
// printing and printed windows (JIX_M_WIN_NOPRINTER), and settings hold no
// options.
#include "dgdevices/printer/print_library.hpp"

#include "host/backend_library.hpp"

namespace jix {
namespace {

const PrintLibrary *library() {
  static const PrintLibrary *const table = backend_table<PrintLibrary>(kPrintLibraryFile, kPrintLibraryEntry);
  return table;
}

}  // namespace

JIX_PRINTER_CONTEXT_PTR printer_default_context(std::unique_ptr<JIX_PRINTER_SETTINGS> *settings,
                                                std::unique_ptr<JIX_PRINTER_NAMES> *names) {
  const PrintLibrary *p = library();
  return p ? p->printer_default_context(settings, names) : nullptr;
}

JIX_PRINTER_CONTEXT_PTR printer_destination_context(const std::string &name, const JIX_PRINTER_SETTINGS *settings) {
  const PrintLibrary *p = library();
  return p ? p->printer_destination_context(name, settings) : nullptr;
}

JIX_PRINTER_CONTEXT_PTR printer_file_context(const JIX_PRINTER_SETTINGS *settings) {
  const PrintLibrary *p = library();
  return p ? p->printer_file_context(settings) : nullptr;
}

bool win_print_picture(const std::uint32_t *rgb, int width, int height, bool (*go_on)()) {
  const PrintLibrary *p = library();
  return p && p->win_print_picture(rgb, width, height, go_on);
}

bool win_picture_pdf(const std::uint32_t *rgb, int width, int height, double page_width, double page_height,
                     double left, double top, double area_width, double area_height, std::string *pdf) {
  const PrintLibrary *p = library();
  if (!p) {
    pdf->clear();
    return false;
  }
  return p->win_picture_pdf(rgb, width, height, page_width, page_height, left, top, area_width, area_height, pdf);
}

}  // namespace jix

// Settings with options exist only once the library is loaded: a settings
// record made before holds none, and freeing it needs no library.
JIX_PRINTER_SETTINGS::~JIX_PRINTER_SETTINGS() {
  if (!options) return;
  if (const jix::PrintLibrary *p = jix::library()) p->settings_free(this);
}

const char *JIX_PRINTER_SETTINGS::get(const char *name) const {
  const jix::PrintLibrary *p = jix::library();
  return p ? p->settings_get(this, name) : nullptr;
}

void JIX_PRINTER_SETTINGS::set(const char *name, const char *value) {
  if (const jix::PrintLibrary *p = jix::library()) p->settings_set(this, name, value);
}

bool JIX_PRINTER_SETTINGS::landscape() const {
  const jix::PrintLibrary *p = jix::library();
  return p && p->settings_landscape(this);
}

std::unique_ptr<JIX_WIN_PRINTER_DC> JIX_WinGetDefaultPrinterDC() {
  const jix::PrintLibrary *p = jix::library();
  return p ? p->default_printer_dc() : nullptr;
}

int JIX_WinPrintFileRaw(const char *file) {
  const jix::PrintLibrary *p = jix::library();
  if (!p) JIX_Message(JIX_M_WIN_NOPRINTER, MSG_LONGJMP);
  return p->print_file_raw(file);
}
