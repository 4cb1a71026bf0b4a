// The default printer and raw printing (win_services.hpp), through the print
// server's client library: in the printer's own library beside the core.
#include <cups/cups.h>

#include <memory>

#include "windows/gui/win_services.hpp"

namespace {

// Looks up the default print destination and sends files to it as raw jobs. The deleter carries
// the count because cupsFreeDests needs it with the array.
struct DestsFree {
  int count;
  void operator()(cups_dest_t *d) const { cupsFreeDests(count, d); }
};

}  // namespace

std::unique_ptr<JIX_WIN_PRINTER_DC> JIX_WinGetDefaultPrinterDC() {
  cups_dest_t *dests = nullptr;
  const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  std::unique_ptr<cups_dest_t, DestsFree> all(dests, DestsFree{n});
  // Null name and instance ask for the default. The result points into the array, so its strings
  // are copied before the array is freed.
  cups_dest_t *d = cupsGetDest(nullptr, nullptr, n, dests);
  if (!d) return nullptr;
  auto dc = std::make_unique<JIX_WIN_PRINTER_DC>();
  dc->name = d->name ? d->name : "";
  dc->instance = d->instance ? d->instance : "";
  return dc;
}

int JIX_WinPrintFileRaw(const char *file) {
  std::unique_ptr<JIX_WIN_PRINTER_DC> printer = JIX_WinGetDefaultPrinterDC();
  if (!printer) JIX_Message(JIX_M_WIN_NOPRINTER, MSG_LONGJMP);
  cups_option_t *options = nullptr;
  int n = cupsAddOption("raw", "true", 0, &options);
  const int job = cupsPrintFile(printer->name.c_str(), file, "JIX raw output", n, options);
  cupsFreeOptions(n, options);
  // Job number 0 means the request failed, reported with the same message as having no printer.
  if (job == 0) JIX_Message(JIX_M_WIN_NOPRINTER, MSG_LONGJMP);
  return 1;
}
