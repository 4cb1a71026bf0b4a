// JIXgrPrinter, the destination that prints a scene through the PRINTER
// driver (wp_dev.hpp): raster bands or a vector picture on the pages of
// the print server's default destination, with landscape, copies, print
// quality, units of its dimensions and a gamma palette; NEWPAGE and
// NEWDOCUMENT end pages and documents. READ, PICKDATA, SELECT, ERASE and
// GETDEVICEINFO are refused.
#pragma once

#include "ograph/dest/gdest.hpp"

namespace jix {

// The setting record of INIT and SETPROPERTY.
struct PrinterSetKw {
  SrcDestSetKw sd;
  JIX_VPTR gamma;
  int gamma_given;
  JIX_LONG landscape;
  int landscape_given;
  JIX_LONG n_copies;
  int n_copies_given;
  JIX_LONG print_quality;
  int print_quality_given;
  JIX_LONG units;
  int units_given;
};

// The getting record of GETPROPERTY.
struct PrinterGetKw {
  SrcDestGetKw sd;
  JIX_VPTR dimensions, offsets, landscape, printer_name, n_copies, print_quality, units, gamma;
};

// The tag positions of the ALL structure: the base class's ten in
// kSrcDestAllTags' order, then DIMENSIONS, GAMMA, LANDSCAPE, N_COPIES,
// PRINTER_NAME, PRINT_QUALITY and UNITS.
inline constexpr int kPrinterAllTags[17] = {1, 8, 0, 3, 5, 7, 9, 11, 14, 15, 2, 4, 6, 10, 12, 13, 16};

// The printer's own part of the object (from JIXGRPRINTER_TOP).
struct GrPrinterData {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_LONG printerflags;  // 0x2 landscape
  JIX_LONG ncopies;
  JIX_LONG units;
  JIX_HVID gamma;
  JIX_LONG64 bottom;
};
GrPrinterData *gr_printer_data(JIX_HEAPVAR *obj);

JIX_VPTR printer_init(int argc, JIX_VPTR argv[], char *argk);
void printer_cleanup(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR printer_restore(int argc, JIX_VPTR argv[], char *argk);
void printer_setproperty(int argc, JIX_VPTR argv[], char *argk);
void printer_getproperty(int argc, JIX_VPTR argv[], char *argk);
void printer_newpage(int argc, JIX_VPTR argv[], char *argk);
void printer_newdocument(int argc, JIX_VPTR argv[], char *argk);
// DRAW [, picture]: VECTOR, VECT_SORTING, VECT_TEXT_RENDER_METHOD.
void printer_draw(int argc, JIX_VPTR argv[], char *argk);
// Refused with -906.
JIX_VPTR printer_read(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR printer_pickdata(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR printer_select(int argc, JIX_VPTR argv[], char *argk);
void printer_erase(int argc, JIX_VPTR argv[], char *argk);
void printer_getdeviceinfo(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

// INIT's work: the base part with the PRINTER driver, the defaults, the
// keywords, then the default printer. 1, or 0 after the object was cleaned
// up and the error raised with action.
int JIX_igPrinterInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, jix::PrinterSetKw *kw, int action,
                      JIX_ERRSTATE *errstate);
int JIX_igPrinterCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
// Makes the device again, passes orientation and copies to it and (unless
// skip_target) takes the default printer. 1, or 0.
int JIX_igPrinterRestore(JIX_HEAPVAR *obj, int skip_target, int action, JIX_ERRSTATE *errstate);
int JIX_igPrinterCreateTarget(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
void JIX_igPrinterSetProperty(JIX_HEAPVAR *obj, jix::PrinterSetKw *kw, int initialising, int *error_flag, int action,
                              JIX_ERRSTATE *errstate);
void JIX_igPrinterGetProperty(JIX_HEAPVAR *obj, jix::PrinterGetKw *kw, JIX_VPTR all, const int *tags, int action,
                              JIX_ERRSTATE *errstate);
// dims holds two dimension records of two entries: RESOLUTION, DIMENSIONS.
void JIX_igPrinterPrepareAll(JIX_HEAPVAR *obj, JIX_MEMINT *dims, int *tags, JIX_STRUCT_TAG_DEF *taglist);
// CLIENTDIMENSIONS and RESOLUTION from the device.
void JIX_igPrinterUpdateDimensions(JIX_GR_SRCDEST_DATA *sd);

}  // extern "C"
