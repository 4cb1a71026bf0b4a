// JIXgrPDF, the destination that writes pictures into a PDF document: pages
// of any size and orientation, each picture drawn onto the current page as
// vectors or as one image at LOCATION with the size DIMENSIONS (both in
// UNITS), the document's information entries, and the file. Reading back,
// picking, selecting and erasing are refused.
#pragma once

#include <hpdf.h>

#include "ograph/dest/gdest.hpp"

namespace jix {

// The setting record of INIT and SETPROPERTY.
struct PdfSetKw {
  SrcDestSetKw sd;
  JIX_STRING author;
  int author_given;
  JIX_STRING creator;
  int creator_given;
  float dimensions[2];
  JIX_MEMINT dimensions_n;
  JIX_STRING keywords;
  int keywords_given;
  float location[2];
  JIX_MEMINT location_n;
  double resolution[2];
  JIX_MEMINT resolution_n;
  JIX_STRING subject;
  int subject_given;
  JIX_STRING title;
  int title_given;
  JIX_LONG units;
  int units_given;
};

// The getting record of GETPROPERTY.
struct PdfGetKw {
  SrcDestGetKw sd;
  JIX_VPTR author, creator, dimensions, keywords, location, screen_dimensions, subject, title, units;
};

// The class's own part of the object (from JIXGRPDF_TOP).
struct GrPdfData {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_LONG64 hpdfdoc;
  JIX_LONG units;
  float dimensions[2];
  float location[4];
  JIX_LONG64 bottom;
};
GrPdfData *gr_pdf_data(JIX_HEAPVAR *obj);
// The object's document (null without one).
HPDF_Doc pdf_document(JIX_HEAPVAR *obj);

JIX_VPTR pdf_init(int argc, JIX_VPTR argv[], char *argk);
void pdf_cleanup(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR pdf_restore(int argc, JIX_VPTR argv[], char *argk);
void pdf_setproperty(int argc, JIX_VPTR argv[], char *argk);
void pdf_getproperty(int argc, JIX_VPTR argv[], char *argk);
// ADDPAGE: DIMENSIONS (in UNITS), LANDSCAPE.
void pdf_addpage(int argc, JIX_VPTR argv[], char *argk);
// DRAW [, picture]: VECTOR, VECT_SHADING, VECT_SORTING.
void pdf_draw(int argc, JIX_VPTR argv[], char *argk);
void pdf_save(int argc, JIX_VPTR argv[], char *argk);
void pdf_clear(int argc, JIX_VPTR argv[], char *argk);
// Refused with -906.
JIX_VPTR pdf_read(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR pdf_pickdata(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR pdf_select(int argc, JIX_VPTR argv[], char *argk);
void pdf_erase(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

int JIX_igPDFInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, jix::PdfSetKw *kw, int action, JIX_ERRSTATE *errstate);
int JIX_igPDFCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
// Makes the device again (unless it exists), sizes the target (unless
// skipped) and starts a new empty document.
int JIX_igPDFRestore(JIX_HEAPVAR *obj, int device_exists, int skip_target, int action, JIX_ERRSTATE *errstate);
void JIX_igPDFSetProperty(JIX_HEAPVAR *obj, jix::PdfSetKw *kw, int initialising, int *error_flag, int action,
                          JIX_ERRSTATE *errstate);
void JIX_igPDFGetProperty(JIX_HEAPVAR *obj, jix::PdfGetKw *kw, JIX_VPTR all, const int *tags, int action,
                          JIX_ERRSTATE *errstate);

}  // extern "C"
