// The printer's library of its own (libjix_print.so, beside the core
// library): the PRINTER device's printer context (dgdevices/printer/gr_wp_cups.cpp),
// the printing of a graphics window's picture and raw printing
// (windows/print/win_services_print.cpp, win_services_cups.cpp), over the print
// server's client library and cairo's PDF surfaces. The core calls these by
// name (gr_wp.hpp, win_services.hpp); in the core library they are defined
// in print_library.cpp, which loads the library at the first call, and in a
// program that links the printer's code with the core's objects (the unit
// tests) they are the printer's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dgdevices/printer/gr_wp.hpp"
#include "windows/gui/win_services.hpp"

namespace jix {

// What the core reaches in the library.
struct PrintLibrary {
  JIX_PRINTER_CONTEXT_PTR(*printer_default_context)
  (std::unique_ptr<JIX_PRINTER_SETTINGS> *settings, std::unique_ptr<JIX_PRINTER_NAMES> *names);
  void (*settings_free)(JIX_PRINTER_SETTINGS *settings);
  const char *(*settings_get)(const JIX_PRINTER_SETTINGS *settings, const char *name);
  void (*settings_set)(JIX_PRINTER_SETTINGS *settings, const char *name, const char *value);
  bool (*settings_landscape)(const JIX_PRINTER_SETTINGS *settings);
  bool (*win_print_picture)(const std::uint32_t *rgb, int width, int height, bool (*go_on)());
  bool (*win_picture_pdf)(const std::uint32_t *rgb, int width, int height, double page_width, double page_height,
                          double left, double top, double area_width, double area_height, std::string *pdf);
  std::unique_ptr<JIX_WIN_PRINTER_DC> (*default_printer_dc)();
  int (*print_file_raw)(const char *file);
  JIX_PRINTER_CONTEXT_PTR(*printer_destination_context)
  (const std::string &name, const JIX_PRINTER_SETTINGS *settings);
  JIX_PRINTER_CONTEXT_PTR (*printer_file_context)(const JIX_PRINTER_SETTINGS *settings);
};

constexpr const char *kPrintLibraryFile = "libjix_print.so";
// extern "C" const PrintLibrary *jix_print_library(void)
constexpr const char *kPrintLibraryEntry = "jix_print_library";

}  // namespace jix
