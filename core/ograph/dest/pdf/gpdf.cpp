// JIXgrPDF: INIT, CLEANUP, RESTORE, SETPROPERTY, GETPROPERTY, ADDPAGE,
// DRAW, SAVE and CLEAR and their workers. The device is a BUFFER frame
// buffer whose pixel is one point; LOCATION and DIMENSIONS are held in
// UNITS and turned into points on the page. Every call into the library
// goes through pdf_call, which raises the error the document's handler
// recorded once the call has returned.
#include "ograph/dest/pdf/gpdf.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "files/replace_file.hpp"
#include "ograph/dest/dest_size.hpp"
#include "ograph/dest/gdest_read.hpp"
#include "ograph/dest/pdf/gpdf_support.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/struct_access.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/strings/string_text.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

// In the library, not in its headers.
extern "C" HPDF_STATUS HPDF_BasicEncoder_OverrideMap(HPDF_Encoder encoder, const HPDF_UNICODE *map);

namespace jix {
namespace {

// Keeps a libHaru document next to an off-screen drawing target inside one object. INIT sets
// defaults, lets JIX_igPDFRestore create the target and the document, and then applies the
// keywords; ADDPAGE, DRAW and SAVE work on that document, and DRAW needs a page to have been
// added. A picture reaches the page as vector commands through draw_vector or as pixels read back
// through draw_image. Methods that use the object restore it first when it is marked stale.
// Pointers into the object's data are fetched again after steps that may replace or destroy it,
// and the document's address lives in hpdfdoc, where 0 means none.
constexpr JIX_INT kPdfVersion = 851;
constexpr double kDefaultResolution = 2540.0 / 72.0;  // one point a pixel
constexpr const char *kDriver = "BUFFER";
constexpr const char *kClass = "JIXgrPDF";
// Counts the terminating zero, so the longest name SAVE accepts has 1024 bytes.
constexpr size_t kFileNameBytes = 1025;
// In points, 72 to the inch: 8.5 x 11 inches.
constexpr HPDF_REAL kPageWidth = 612, kPageHeight = 792;

// Builds k_dimensions and its like from the field name, and relies on PdfSetKw having a matching
// count field, such as dimensions_n.
#define ARR(field, n) \
  const JIX_KW_ARR_DESC k_##field = {JIX_KW_OFFSET(PdfSetKw, field), n, n, JIX_KW_OFFSET(PdfSetKw, field##_n)}
ARR(dimensions, 2);
ARR(location, 2);
ARR(resolution, 2);
#undef ARR

const std::vector<JIX_KW_ITEM> &set_table() {
  // One table serves INIT and SETPROPERTY; each passes its own mask to KwArgs to choose the
  // entries that apply.
  const int both = kItMaskInit | kItMaskSet;
#define P(name, type, field) \
  JIX_KW_ITEM { name, type, both, 0, JIX_KW_OFFSET(PdfSetKw, field##_given), JIX_KW_OFFSET(PdfSetKw, field) }
  // Joined with the entries of the base class at the first call and kept for the life of the
  // process, so the pointer from data() stays valid for later callers.
  static const std::vector<JIX_KW_ITEM> t = it_keyword_table(
      srcdest_set_entries(),
      {P("AUTHOR", JIX_TYP_STRING, author),
       P("CREATOR", JIX_TYP_STRING, creator),
       {"DIMENSIONS", JIX_TYP_FLOAT, both, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&k_dimensions)},
       P("KEYWORDS", JIX_TYP_STRING, keywords),
       {"LOCATION", JIX_TYP_FLOAT, both, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&k_location)},
       {"RESOLUTION", JIX_TYP_DOUBLE, both, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&k_resolution)},
       P("SUBJECT", JIX_TYP_STRING, subject),
       P("TITLE", JIX_TYP_STRING, title),
       P("UNITS", JIX_TYP_LONG, units)});
#undef P
  return t;
}

const std::vector<JIX_KW_ITEM> &get_table() {
// A keyword that was not asked for leaves a null pointer, which JIX_igPDFGetProperty tests before
// it stores a value.
#define O(k, field) \
  { k, 0, kItMaskGet, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PdfGetKw, field) }
  static const std::vector<JIX_KW_ITEM> t =
      it_keyword_table(srcdest_get_entries(),
                       {O("AUTHOR", author), O("CREATOR", creator), O("DIMENSIONS", dimensions),
                        O("KEYWORDS", keywords), O("LOCATION", location), O("SCREEN_DIMENSIONS", screen_dimensions),
                        O("SUBJECT", subject), O("TITLE", title), O("UNITS", units)});
#undef O
  return t;
}

struct AddPageKw {
  JIX_KW_RESULT_FIRST_FIELD;
  float dimensions[2];
  JIX_MEMINT dimensions_n;
  JIX_LONG landscape;
};
const JIX_KW_ARR_DESC kPageDims = {JIX_KW_OFFSET(AddPageKw, dimensions), 2, 2,
                                   JIX_KW_OFFSET(AddPageKw, dimensions_n)};
const JIX_KW_ITEM kAddPageKeywords[] = {
    {"DIMENSIONS", JIX_TYP_FLOAT, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kPageDims)},
    {"LANDSCAPE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(AddPageKw, landscape)},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

// Each option has a given flag because leaving it out means on: pdf_draw must tell an omitted
// keyword from an explicit 0.
struct DrawKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG vector;
  int vector_given;
  JIX_LONG shading;
  int shading_given;
  JIX_LONG sorting;
  int sorting_given;
};
const JIX_KW_ITEM kDrawKeywords[] = {
    {"VECTOR", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(DrawKw, vector_given), JIX_KW_OFFSET(DrawKw, vector)},
    {"VECT_SHADING", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(DrawKw, shading_given), JIX_KW_OFFSET(DrawKw, shading)},
    {"VECT_SORTING", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(DrawKw, sorting_given), JIX_KW_OFFSET(DrawKw, sorting)},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

JIX_DS_TABLE *table_of(JIX_GR_SRCDEST_DATA *sd) { return pointer_of<JIX_DS_TABLE>(sd->dist); }
JIX_DS_CONTEXT *context_of(JIX_GR_SRCDEST_DATA *sd) { return pointer_of<JIX_DS_CONTEXT>(sd->dev); }

// Raises the error for a method this class does not support. The return statements after its calls
// are there for the signature.
void refuse(const char *method) { JIX_Message(JIX_M_GR2_PRT_INSTERR, MSG_LONGJMP, method, kClass); }

// Points on the page per unit of UNITS.
void points_per_unit(JIX_GR_SRCDEST_DATA *sd, JIX_LONG units, double *px, double *py) {
  // The conversion goes through inches, at 72 points each: with UNITS in inches both factors are
  // 72, and the default location of 0.25, 2.5 lies at 18, 180 points.
  JIX_LONG max[4];
  dest_max_rect(sd, max);
  double fx = 1, fy = 1;
  dest_unit_factors(sd, static_cast<int>(units), JIX_UNIT_INCHES, max, &fx, &fy);
  *px = fx * 72;
  *py = fy * 72;
}

// DIMENSIONS in pixels (rounded), with the largest target in max.
void pixel_size(JIX_GR_SRCDEST_DATA *sd, const GrPdfData *p, JIX_LONG max[4], JIX_LONG *w, JIX_LONG *h) {
  // The 0.5 makes the cast round to the nearest pixel. At the default resolution 8 x 6 inches come
  // out as 576 x 432 pixels.
  dest_max_rect(sd, max);
  double fx = 1, fy = 1;
  dest_unit_factors(sd, static_cast<int>(p->units), JIX_UNIT_DEVICE, max, &fx, &fy);
  *w = static_cast<JIX_LONG>(p->dimensions[0] * fx + 0.5);
  *h = static_cast<JIX_LONG>(p->dimensions[1] * fy + 0.5);
}

// Cuts a size to the largest the target allows and returns true when it did. A size equal to the
// limit passes without a message; index tells the message which axis was cut, 0 for the width.
bool clamp_axis(JIX_LONG *size, JIX_LONG max, int index, int action, JIX_ERRSTATE *es) {
  if (*size <= max) return false;
  JIX_MessageSyscode2(JIX_M_GR2_BADDESTDIM, 0, 0, action, es, "PDF", index, static_cast<int>(max));
  *size = max;
  return true;
}

// A stale object is rebuilt on its first use. Callers simply return when this yields false.
bool restored(JIX_HEAPVAR *obj) {
  if (!(obj->flags & JIX_HV_STALE)) return true;
  return JIX_igPDFRestore(obj, 0, 0, MSG_LONGJMP, nullptr) != 0;
}

// The Unicode values of the WinAnsi codes 32 to 255: the Windows-1252 code
// page, its five undefined codes 0, and 173 the upwards arrow.
std::vector<HPDF_UNICODE> winansi_map() {
  static const HPDF_UNICODE k128[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::vector<HPDF_UNICODE> map;
  // The map starts at code 32, so code c stands at index c - 32 and there are 224 entries.
  for (int code = 32; code <= 255; ++code)
    map.push_back(code >= 128 && code < 160 ? k128[code - 128]
                                            : static_cast<HPDF_UNICODE>(code == 173 ? 0x2191 : code));
  return map;
}

// Compression (unless JIX_DISABLE_PDF_COMPRESSION is set) and the WinAnsi
// encoder of a new or emptied document.
void setup_document(HPDF_Doc doc) {
  // The mere presence of the variable counts: even an empty value switches compression off.
  if (!std::getenv("JIX_DISABLE_PDF_COMPRESSION"))
    pdf_call([&] { return HPDF_SetCompressionMode(doc, HPDF_COMP_ALL); });
  // The encoder has to be current before its map can be replaced, as the replacement below acts on
  // whatever encoder the document reports as current.
  pdf_call([&] { return HPDF_SetCurrentEncoder(doc, "WinAnsiEncoding"); });
  static const std::vector<HPDF_UNICODE> map = winansi_map();
  if (HPDF_Encoder e = HPDF_GetCurrentEncoder(doc))
    pdf_call([&] { return HPDF_BasicEncoder_OverrideMap(e, map.data()); });
}

// The document, or -604 when there is none (only a failed restore leaves
// none).
HPDF_Doc document_of(JIX_HEAPVAR *obj) {
  HPDF_Doc doc = pdf_document(obj);
  if (!doc) JIX_Message(JIX_M_PDF_NEWFAIL, MSG_LONGJMP);
  return doc;
}


// The current page; -604 when the document has none (none was added, or
// CLEAR dropped them). No page is no error of the library's: its handler
// is off for the look.
HPDF_Page current_page(HPDF_Doc doc) {
  // The order matters: the status is cleared while the handler is still off, so that the look
  // leaves no error behind for the next library call to trip over.
  HPDF_SetErrorHandler(doc, nullptr);
  HPDF_Page page = HPDF_GetCurrentPage(doc);
  HPDF_ResetError(doc);
  HPDF_SetErrorHandler(doc, JIX_PdfErrorHandler);
  if (!page) JIX_Message(JIX_M_PDF_NOPAGES, MSG_LONGJMP);
  return page;
}
// The vector mode and the document go on every way out of a vector DRAW.
class VectorPass {
 public:
  explicit VectorPass(JIX_HVID id) : id_(id) {}
  // Finds the context by identifier, because the draw may have destroyed the destination. The
  // shading and sorting flags are left as they are, which is why draw_vector sets or clears both
  // each time.
  ~VectorPass() {
    JIX_DS_CONTEXT *ctx = srcdest_context(id_);
    if (!ctx) return;
    ctx->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_VECTOR);
    ctx->vector.flags &= ~static_cast<JIX_ULONG>(JIX_DS_VECTOR_F_PDF);
    ctx->vector.pdf = nullptr;
  }
  VectorPass(const VectorPass &) = delete;
  VectorPass &operator=(const VectorPass &) = delete;

 private:
  JIX_HVID id_;
};

// Sends the drawing commands straight into the page. The page's coordinate system is moved to
// LOCATION first, so that the drawing code can work from the origin; the saved graphics state
// brings the old system back afterwards.
void draw_vector(JIX_HVID id, HPDF_Doc doc, HPDF_Page page, const DrawKw &kw, bool rotated, double px, double py,
                 int argc, JIX_VPTR *args) {
  JIX_DS_CONTEXT *ctx = srcdest_context(id);
  if (!ctx) JIX_Message(JIX_M_GR2_BADACQUIRE, MSG_LONGJMP);
  const GrPdfData *p = gr_pdf_data(JIX_HeapVarHashFind(id));
  const float lx = static_cast<float>(p->location[0] * px), ly = static_cast<float>(p->location[1] * py);
  {
    VectorPass pass(id);
    ctx->flags |= JIX_DS_CTX_F_VECTOR;
    JIX_ULONG &flags = ctx->vector.flags;
    flags |= JIX_DS_VECTOR_F_PDF;
    if (kw.shading)
      flags |= JIX_DS_VECTOR_F_SHADING;
    else
      flags &= ~static_cast<JIX_ULONG>(JIX_DS_VECTOR_F_SHADING);
    // A DRAW without sorting after a sorted one draws in drawing order.
    if (kw.sorting)
      flags |= JIX_DS_VECTOR_F_SORT;
    else
      flags &= ~static_cast<JIX_ULONG>(JIX_DS_VECTOR_F_SORT);
    pdf_call([&] { return HPDF_Page_GSave(page); });
    const HPDF_REAL w = HPDF_Page_GetWidth(page);
    // On a turned page a point (x, y) lands at (w - ly - y, lx + x). With a width of 612 and the
    // default location of 18, 180 points, the origin goes to (432, 18) and a point 100 to the
    // right of it to (432, 118).
    if (rotated)
      pdf_call([&] { return HPDF_Page_Concat(page, 0, 1, -1, 0, w - ly, lx); });
    else
      pdf_call([&] { return HPDF_Page_Concat(page, 1, 0, 0, 1, lx, ly); });
    // The document is handed over last, once the page's transformation is in place; VectorPass
    // takes it away again, so that a later image DRAW does not write into it.
    ctx->vector.pdf = doc;
    srcdest_draw(argc, args, nullptr);
  }
  // Errors the library recorded while the picture was drawn are raised here, after VectorPass has
  // already switched the vector mode off.
  pdf_raise_pending();
  pdf_call([&] { return HPDF_Page_GRestore(page); });
}

// Draws into the off-screen target, reads the pixels back and places them as an image. When the
// draw has destroyed the destination there is nothing left to place, and the function returns.
void draw_image(JIX_HVID id, HPDF_Doc doc, HPDF_Page page, bool rotated, double px, double py, int argc,
                JIX_VPTR *args) {
  srcdest_draw(argc, args, nullptr);
  JIX_HEAPVAR *dest = JIX_HeapVarHashFind(id);
  if (!dest) return;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  if (JIX_igSrcDestAcquire(sd, 1, MSG_RET, nullptr) != 1) JIX_Message(JIX_M_GR2_BADACQUIRE, MSG_LONGJMP);
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, sd);
  const JIX_LONG w = static_cast<JIX_LONG>(sd->clientdimensions[0]);
  const JIX_LONG h = static_cast<JIX_LONG>(sd->clientdimensions[1]);
  // Reading covers the whole frame, so the viewport is set to it in place of whatever view was
  // drawn last.
  const float viewport[4] = {0, 0, sd->clientdimensions[0], sd->clientdimensions[1]};
  JIX_DSSetViewport(ctx, viewport);
  JIX_ERRSTATE es{};
  int allocated = 0;
  auto *pixels = static_cast<UCHAR *>(read_pixels(ctx, w, h, false, 4, nullptr, &allocated, MSG_SUPPRESS, &es));
  // Clears the pointer after freeing, so that a second call does nothing. Memory the read slot did
  // not allocate is left alone.
  auto free_pixels = [&](int action) {
    if (pixels && allocated) JIX_MemFree(pixels, "image data", action);
    pixels = nullptr;
  };
  // The read above ran with its message suppressed, so that the context is released here even when
  // reading failed; the error is raised afterwards.
  if (!JIX_igSrcDestAcquire(sd, 0, MSG_SUPPRESS, &es)) {
    free_pixels(MSG_INFO);
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  }
  // The error of the read slot comes first when there is one, otherwise a general read failure is
  // raised.
  if (!pixels) {
    if (es.global_code) JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
    JIX_Message(JIX_M_TV_CNTREAD, MSG_LONGJMP, "");
  }
  try {
    const GrPdfData *p = gr_pdf_data(dest);
    HPDF_Image image = JIX_PdfLoadReadImage(doc, pixels, 5, static_cast<int>(w), static_cast<int>(h));
    if (rotated) {
      pdf_call([&] { return HPDF_Page_GSave(page); });
      const HPDF_REAL pw = HPDF_Page_GetWidth(page);
      // Turns the page without the location, which is passed to the image call below instead. The
      // turn maps (18, 180) on a page 612 wide to (432, 18), the same corner draw_vector reaches.
      pdf_call([&] { return HPDF_Page_Concat(page, 0, 1, -1, 0, pw, 0); });
    }
    if (image)
      pdf_call([&] {
        // The size on the page comes from DIMENSIONS and not from the pixel count: 8 x 6 inches
        // cover 576 x 432 points at any resolution.
        return HPDF_Page_DrawImage(
            page, image, static_cast<HPDF_REAL>(p->location[0] * px), static_cast<HPDF_REAL>(p->location[1] * py),
            static_cast<HPDF_REAL>(p->dimensions[0] * px), static_cast<HPDF_REAL>(p->dimensions[1] * py));
      });
    if (rotated) pdf_call([&] { return HPDF_Page_GRestore(page); });
  } catch (...) {
    free_pixels(MSG_INFO);
    throw;
  }
  free_pixels(MSG_LONGJMP);
}

}  // namespace

GrPdfData *gr_pdf_data(JIX_HEAPVAR *obj) {
  // The offset is taken by name from the object's own structure definition, so it also fits an
  // object whose class puts other tags in front.
  const JIX_MEMINT offset = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRPDF_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrPdfData *>(obj->var.value.s.arr->data + offset);
}

HPDF_Doc pdf_document(JIX_HEAPVAR *obj) { return pointer_of<_HPDF_Doc_Rec>(gr_pdf_data(obj)->hpdfdoc); }

JIX_VPTR pdf_init(int argc, JIX_VPTR argv[], char *argk) {
  JIX_VPTR result = JIX_GettmpLong(1);
  auto &&[kw, plain, nplain] = KwArgs<PdfSetKw>(argc, argv, argk, set_table().data(), kItMaskInit);
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_ObjValidate(self->hvid, MSG_LONGJMP);
  JIX_igPDFInit(self, argc, argv, &kw, MSG_LONGJMP, nullptr);
  return result;
}

void pdf_cleanup(int, JIX_VPTR argv[], char *) { JIX_igPDFCleanup(self_of(argv[0]), MSG_LONGJMP, nullptr); }

// Run on an object that is not stale, this also puts a new, empty document in place of the current
// one, so pages added before are lost.
JIX_VPTR pdf_restore(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpLong(JIX_igPDFRestore(self_of(argv[0]), 0, 0, MSG_LONGJMP, nullptr));
}

void pdf_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<PdfSetKw>(argc, argv, argk, set_table().data(), kItMaskSet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  if (!restored(self)) return;
  JIX_igPDFSetProperty(self, &kw, 0, nullptr, MSG_LONGJMP, nullptr);
}

void pdf_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<PdfGetKw>(argc, argv, argk, get_table().data(), kItMaskGet);
  JIX_HEAPVAR *self = self_of(argv[0]);
  if (!restored(self)) return;
  // The structure for ALL is built first, filled along with the single keywords, and copied to the
  // caller's variable at the end. Until then it is a temporary that has to be freed when an error
  // is raised.
  JIX_VPTR all = kw.sd.it.all ? srcdest_base_all(self) : nullptr;
  try {
    JIX_igPDFGetProperty(self, &kw, all, all ? kSrcDestAllTags : nullptr, MSG_LONGJMP, nullptr);
  } catch (...) {
    if (all) JIX_Deltmp(all);
    throw;
  }
  if (all) JIX_VarCopy(all, kw.sd.it.all);
}

void pdf_addpage(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = KwArgs<AddPageKw>(argc, argv, argk, kAddPageKeywords, 1, 1);
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_ObjValidate(self->hvid, MSG_LONGJMP);
  if (!restored(self)) return;
  HPDF_Doc doc = document_of(self);
  HPDF_REAL w = kPageWidth, h = kPageHeight;
  if (kw.dimensions_n) {
    // Bad dimensions are reported, and the page is still added at the default size.
    if (kw.dimensions[0] <= 0 || kw.dimensions[1] <= 0) {
      JIX_Message(JIX_M_GR2_ZEROSCENE, MSG_RET);
    } else {
      double px = 1, py = 1;
      points_per_unit(gr_srcdest_data(self), gr_pdf_data(self)->units, &px, &py);
      w = static_cast<HPDF_REAL>(kw.dimensions[0] * px);
      h = static_cast<HPDF_REAL>(kw.dimensions[1] * py);
    }
  }
  HPDF_Page page = pdf_call([&] { return HPDF_AddPage(doc); });
  if (!page) JIX_Message(JIX_M_PDF_NEWFAIL, MSG_LONGJMP);
  pdf_call([&] { return HPDF_Page_SetWidth(page, w); });
  pdf_call([&] { return HPDF_Page_SetHeight(page, h); });
  // LANDSCAPE leaves width and height as they are and marks the page as turned; DRAW reads that
  // mark and turns the picture to match.
  if (kw.landscape) pdf_call([&] { return HPDF_Page_SetRotate(page, 90); });
  pdf_call([&] { return HPDF_Page_SetMiterLimit(page, 2.613f); });
  pdf_call([&] { return HPDF_Page_SetLineJoin(page, HPDF_MITER_JOIN); });
  pdf_call([&] { return HPDF_Page_SetLineCap(page, HPDF_BUTT_END); });
}

void pdf_draw(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = KwArgs<DrawKw>(argc, argv, argk, kDrawKeywords, 1, 2);
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_ObjValidate(self->hvid, MSG_LONGJMP);
  const JIX_HVID id = self->hvid;
  if (!restored(self)) return;
  HPDF_Doc doc = document_of(self);
  HPDF_Page page = current_page(doc);
  SrcDestDrawArgs draw(id, n > 1 ? plain[1] : nullptr);
  // An omitted option becomes 1 and a given one is reduced to 0 or 1, so the workers can read the
  // fields without the given flags.
  kw.vector = !kw.vector_given || kw.vector != 0;
  kw.shading = !kw.shading_given || kw.shading != 0;
  kw.sorting = !kw.sorting_given || kw.sorting != 0;
  // A page without the entry is no error: the handler is off for the look.
  HPDF_SetErrorHandler(doc, nullptr);
  // The entry may stand on the page itself or come from a parent in the page tree. Any value other
  // than 0 is handled as the quarter turn ADDPAGE sets.
  auto rotate = static_cast<HPDF_Number>(HPDF_Page_GetInheritableItem(page, "Rotate", HPDF_OCLASS_NUMBER));
  const bool rotated = rotate && rotate->value != 0;
  HPDF_ResetError(doc);
  HPDF_SetErrorHandler(doc, JIX_PdfErrorHandler);
  double px = 1, py = 1;
  points_per_unit(gr_srcdest_data(self), gr_pdf_data(self)->units, &px, &py);
  if (kw.vector)
    draw_vector(id, doc, page, kw, rotated, px, py, draw.count, draw.args);
  else
    draw_image(id, doc, page, rotated, px, py, draw.count, draw.args);
}

// The saved document is written beside the file it replaces and put in its
// place only once all of it is written: a failed write (a full disk) leaves
// the old file, and is reported. The document's serialised copy is dropped
// after.
void write_pdf_file(HPDF_Doc doc, const char *path) {
  // Set up before the document is serialised, so that the copy is released on an exception as
  // well. The cleared pointer keeps the document from using the freed stream later.
  struct DropCopy {
    HPDF_Doc doc;
    ~DropCopy() {
      if (doc->stream) HPDF_Stream_Free(doc->stream);
      doc->stream = nullptr;
    }
  } drop{doc};
  pdf_call([&] { return HPDF_SaveToStream(doc); });
  // Moves the read position back to the start of the serialised copy.
  pdf_call([&] { return HPDF_ResetStream(doc); });
  ReplacingFile out;
  // Failures of the file raise as the library's own file errors do, with
  // the file and the system's reason.
  auto fail = [&](HPDF_STATUS error) {
    // errno is taken before anything else, since the calls that build the text may change it.
    const int err = errno;
    char text[JIX_MSG_FILENAME_LEN + 64];
    std::snprintf(text, sizeof text, "%s.%s", JIX_PdfErrorName(error),
                  JIX_MessageFileName(JIX_M_PDF_GENERIC, JIX_MSG_FILE_NOUNIT, path, nullptr));
    JIX_MessageSyscode2(JIX_M_PDF_GENERIC, JIX_MSG_SYSCODE_ERRNO, err, MSG_LONGJMP, nullptr, text);
  };
  if (out.open(path) < 0) fail(HPDF_FILE_OPEN_ERROR);
  // The copy goes out in pieces of 65536 bytes: a document of 150000 bytes takes two full pieces
  // and one of 18928.
  std::vector<HPDF_BYTE> piece(size_t{1} << 16);
  for (HPDF_UINT32 left = pdf_call([&] { return HPDF_GetStreamSize(doc); }); left > 0;) {
    // n goes in as the number of bytes wanted and comes back as the number read, so the write and
    // the count below use the returned value.
    HPDF_UINT32 n = std::min(left, static_cast<HPDF_UINT32>(piece.size()));
    pdf_call([&] { return HPDF_ReadFromStream(doc, piece.data(), &n); });
    if (n == 0) break;
    if (!out.write(piece.data(), n)) fail(HPDF_FILE_IO_ERROR);
    left -= n;
  }
  if (!out.commit()) fail(HPDF_FILE_IO_ERROR);
}

void pdf_save(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_ObjValidate(self->hvid, MSG_LONGJMP);
  if (!restored(self)) return;
  HPDF_Doc doc = document_of(self);
  // A document of no page is no PDF a reader takes: nothing is written.
  current_page(doc);
  const char *name = JIX_VarGetString(argv[1]);
  // A name that does not fit is refused, never cut: a cut one would name
  // another file.
  if (std::strlen(name) >= kFileNameBytes) JIX_Message(JIX_M_FILE_NAMETOOLONG, MSG_LONGJMP, name);
  char path[kFileNameBytes];
  // The name is copied because the expansion below works in place on the buffer.
  JIX_StrBase_strlcpy(path, name, sizeof path);
  JIX_FilePathExpand(path, MSG_LONGJMP);
  write_pdf_file(doc, path);
}

// Empties the document but keeps its handle, so hpdfdoc stays valid. Compression and the encoder
// are then set up again for the emptied document; DRAW and SAVE fail until a page is added.
void pdf_clear(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_ObjValidate(self->hvid, MSG_LONGJMP);
  if (!restored(self)) return;
  HPDF_Doc doc = document_of(self);
  pdf_call([&] { return HPDF_NewDoc(doc); });
  setup_document(doc);
}

JIX_VPTR pdf_read(int, JIX_VPTR[], char *) {
  refuse("Read");
  return nullptr;
}
JIX_VPTR pdf_pickdata(int, JIX_VPTR[], char *) {
  refuse("PickData");
  return nullptr;
}
JIX_VPTR pdf_select(int, JIX_VPTR[], char *) {
  refuse("Select");
  return nullptr;
}
void pdf_erase(int, JIX_VPTR[], char *) { refuse("Erase"); }

}  // namespace jix

using namespace jix;

extern "C" {

// Returns 1 on success. The error state falls back to a local one, so that errors can be collected
// with suppressed messages and raised with action at the end.
int JIX_igPDFInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, PdfSetKw *kw, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  const JIX_HVID id = obj->hvid;
  gr_pdf_data(obj)->version = kPdfVersion;
  if (!JIX_igSrcDestInit(obj, argc, argv, &kw->sd, kDriver, MSG_SUPPRESS, es)) {
    JIX_MessageThrowErrstate(action, es);
    return 0;
  }
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return 0;
  GrPdfData *p = gr_pdf_data(obj);
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  // The defaults must stand before the restore below, which computes the size of the target from
  // units, dimensions and resolution.
  p->units = JIX_UNIT_INCHES;
  sd->resolution[0] = sd->resolution[1] = kDefaultResolution;
  p->location[0] = 0.25f;
  p->location[1] = 2.5f;
  p->dimensions[0] = 8;
  p->dimensions[1] = 6;
  sd->clientdimensions[0] = 8;
  sd->clientdimensions[1] = 6;
  // The device already exists, made by the base class's init, so the restore skips that part and
  // creates the target and the document.
  if (!JIX_igPDFRestore(obj, 1, 0, MSG_LONGJMP, nullptr)) return 0;
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return 0;
  int failed = 0;
  JIX_igPDFSetProperty(obj, kw, 1, &failed, MSG_SUPPRESS, es);
  // The half-built object is cleaned up before the error is raised; once raised, control may not
  // come back here.
  if (failed) {
    if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) JIX_igPDFCleanup(hv, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(action, es);
    return 0;
  }
  return 1;
}

int JIX_igPDFCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  // Read before the target is destroyed, because it decides below whether the stored address may
  // be freed.
  const bool stale = (obj->flags & JIX_HV_STALE) != 0;
  srcdest_destroy_target(obj, MSG_RET, errstate);
  if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) {
    GrPdfData *p = gr_pdf_data(hv);
    // After a SAVE file the stored address is that of another process.
    if (!stale && p->hpdfdoc) HPDF_Free(pointer_of<_HPDF_Doc_Rec>(p->hpdfdoc));
    // Cleared for a stale object too, so that the old address is not taken for a document later.
    p->hpdfdoc = 0;
    JIX_igSrcDestCleanup(hv, action, errstate);
  }
  return 1;
}

// Builds what an object needs to draw and save: the base device unless device_exists, the target
// unless skip_target, and a new document in either case. Returns 0 when a step fails.
int JIX_igPDFRestore(JIX_HEAPVAR *obj, int device_exists, int skip_target, int action, JIX_ERRSTATE *errstate) {
  const JIX_HVID id = obj->hvid;
  // The document of a SAVE file's object is no document of this process.
  const bool from_file = (obj->flags & JIX_HV_STALE) != 0;
  if (!device_exists) {
    if (!igSrcDestRestore(obj, kDriver, 0, action, errstate)) return 0;
    obj = JIX_HeapVarHashFind(id);
    if (!obj) return 0;
  }
  // from_file has to be read before this line, since it depends on the flag cleared here.
  obj->flags &= ~JIX_HV_STALE;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  GrPdfData *p = gr_pdf_data(obj);
  JIX_DS_TABLE *table = table_of(sd);
  JIX_DS_CONTEXT *ctx = context_of(sd);
  if (!table || !ctx) return 0;
  JIX_LONG max[4], w = 0, h = 0;
  pixel_size(sd, p, max, &w, &h);
  // A size beyond the limit is reported and cut, and the restore goes on with the smaller target.
  clamp_axis(&w, max[2], 0, MSG_RET, nullptr);
  clamp_axis(&h, max[3], 1, MSG_RET, nullptr);
  if (!skip_target) {
    const JIX_LONG rect[4] = {0, 0, w, h};
    if (!table->CreateTarget(ctx, rect, 0, nullptr, nullptr, action, errstate)) return 0;
  }
  obj = JIX_HeapVarHashFind(id);
  if (!obj) return 0;
  p = gr_pdf_data(obj);
  dest_take_size(gr_srcdest_data(obj), p->units, p->dimensions, max);
  sd = gr_srcdest_data(obj);
  table->SetResolution(ctx, sd->resolution[0], sd->resolution[1]);
  // Created without a handler, because the handler finds its document through user_data, and that
  // can be set only once the document exists.
  HPDF_Doc doc = HPDF_New(nullptr, nullptr);
  if (!doc) {
    JIX_MessageSyscode2(JIX_M_PDF_NEWFAIL, 0, 0, MSG_LONGJMP, nullptr);
    return 0;
  }
  // The old document is freed after the new one has been made, so a failure above leaves the
  // object with the document it had.
  if (!from_file && p->hpdfdoc) HPDF_Free(pointer_of<_HPDF_Doc_Rec>(p->hpdfdoc));
  p->hpdfdoc = reinterpret_cast<JIX_LONG64>(doc);
  doc->error.user_data = doc;
  HPDF_SetErrorHandler(doc, JIX_PdfErrorHandler);
  setup_document(doc);
  return 1;
}

// Applies the keywords and collects errors instead of stopping at the first, so valid settings in
// the same call still take effect. While initialising, the base class's keywords are left out, as
// its init has already received them.
void JIX_igPDFSetProperty(JIX_HEAPVAR *obj, PdfSetKw *kw, int initialising, int *error_flag, int action,
                          JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  ItErrors errors{errstate ? errstate : &local};
  if (error_flag && *error_flag) errors.any = true;
  // The error state holds one error: an earlier one is printed as information before the new one
  // is recorded.
  auto record = [&](int code, const char *what) {
    if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
    errors.record(code, what);
  };
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  GrPdfData *p = gr_pdf_data(obj);
  if (kw->resolution_n) {
    if (!dest_set_resolution(&obj, kw->resolution, initialising)) record(JIX_M_GR2_ZEROSCENE, "RESOLUTION");
    // Setting the resolution can leave no object behind. Otherwise obj may have been replaced, and
    // both data pointers are fetched again.
    if (!obj) return;
    sd = gr_srcdest_data(obj);
    p = gr_pdf_data(obj);
  }
  if (kw->units_given) {
    if (kw->units < 0 || kw->units > 2) {
      record(JIX_M_KEYWORD_BADVAL, "UNITS");
    } else {
      // The stored values are converted so that the picture keeps its place on the page: with a
      // factor of 2.54 a location of 0.25, 2.5 becomes 0.635, 6.35. While initialising, the
      // numbers stay and are read in the new units.
      if (kw->units != p->units && !initialising) {
        JIX_LONG max[4];
        dest_max_rect(sd, max);
        double fx = 1, fy = 1;
        dest_unit_factors(sd, static_cast<int>(p->units), static_cast<int>(kw->units), max, &fx, &fy);
        p->location[0] = static_cast<float>(p->location[0] * fx);
        p->location[1] = static_cast<float>(p->location[1] * fy);
        p->dimensions[0] = static_cast<float>(p->dimensions[0] * fx);
        p->dimensions[1] = static_cast<float>(p->dimensions[1] * fy);
      }
      p->units = kw->units;
    }
  }
  // Handled after UNITS, so values given in the same call count in the new units and are not
  // scaled by the conversion above. The same holds for DIMENSIONS.
  if (kw->location_n) {
    p->location[0] = kw->location[0];
    p->location[1] = kw->location[1];
  }
  if (kw->dimensions_n) {
    // One bad value refuses the pair, and the old dimensions stay.
    if (kw->dimensions[0] <= 0 || kw->dimensions[1] <= 0) {
      record(JIX_M_GR2_ZEROSCENE, "DIMENSIONS");
    } else {
      p->dimensions[0] = kw->dimensions[0];
      p->dimensions[1] = kw->dimensions[1];
    }
  }
  if (!initialising && (kw->dimensions_n || kw->units_given || kw->resolution_n) && sd->dist && sd->dev) {
    JIX_LONG max[4], w = 0, h = 0;
    pixel_size(sd, p, max, &w, &h);
    for (int axis = 0; axis < 2 && kw->dimensions_n; ++axis) {
      JIX_LONG *size = axis ? &h : &w;
      if (*size <= max[2 + axis]) continue;
      if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
      clamp_axis(size, max[2 + axis], axis, MSG_SUPPRESS, errors.es);
      errors.any = true;
    }
    const JIX_LONG rect[4] = {0, 0, w, h};
    // The resize reports into its own state, so that an error collected earlier can be printed
    // before this one takes its place.
    JIX_ERRSTATE resize{};
    if (!table_of(sd)->SetDimensions(context_of(sd), rect, MSG_SUPPRESS, &resize)) {
      if (errors.any) JIX_MessageThrowErrstate(MSG_INFO, errors.es);
      *errors.es = resize;
      errors.any = true;
    }
    dest_take_size(sd, p->units, p->dimensions, max);
  }
  if (HPDF_Doc doc = pdf_document(obj)) {
    auto info = [&](int given, HPDF_InfoType type, const JIX_STRING &s) {
      if (!given) return;
      // The keyword's string is copied into a std::string, whose c_str() gives the library a
      // zero-terminated text.
      const std::string text = string_text(s);
      pdf_call([&] { return HPDF_SetInfoAttr(doc, type, text.c_str()); });
    };
    info(kw->author_given, HPDF_INFO_AUTHOR, kw->author);
    info(kw->creator_given, HPDF_INFO_CREATOR, kw->creator);
    info(kw->title_given, HPDF_INFO_TITLE, kw->title);
    info(kw->subject_given, HPDF_INFO_SUBJECT, kw->subject);
    info(kw->keywords_given, HPDF_INFO_KEYWORDS, kw->keywords);
  }
  if (!initialising) srcdest_set_base_collecting(obj, &kw->sd, errors);
  // A caller that suppresses messages learns of the error through the flag, as JIX_igPDFInit does.
  // For other actions the flag is reset before the error is raised, because the raise itself
  // delivers it and may not return.
  if (!errors.any) return;
  if (error_flag) *error_flag = 1;
  if (action != MSG_SUPPRESS) {
    if (error_flag) *error_flag = 0;
    JIX_MessageThrowErrstate(action, errors.es);
  }
}

void JIX_igPDFGetProperty(JIX_HEAPVAR *obj, PdfGetKw *kw, JIX_VPTR all, const int *tags, int action,
                          JIX_ERRSTATE *errstate) {
  GrPdfData *p = gr_pdf_data(obj);
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
  if (kw->location) dest_store_floats(kw->location, p->location);
  if (kw->dimensions) dest_store_floats(kw->dimensions, p->dimensions);
  if (kw->screen_dimensions) {
    JIX_LONG max[4];
    dest_max_rect(sd, max);
    const float screen[2] = {static_cast<float>(max[2]), static_cast<float>(max[3])};
    dest_store_floats(kw->screen_dimensions, screen);
  }
  if (kw->units) {
    JIX_LONG units = p->units;
    JIX_StoreScalar(kw->units, JIX_TYP_LONG, &units);
  }
  HPDF_Doc doc = pdf_document(obj);
  auto info = [&](JIX_VPTR out, HPDF_InfoType type) {
    if (!out) return;
    // An attribute that was not set, or an object without a document, gives an empty string and
    // not an undefined variable.
    const char *text = doc ? HPDF_GetInfoAttr(doc, type) : nullptr;
    JIX_VarCopy(JIX_StrToSTRING(text ? text : ""), out);
  };
  info(kw->author, HPDF_INFO_AUTHOR);
  info(kw->creator, HPDF_INFO_CREATOR);
  info(kw->title, HPDF_INFO_TITLE);
  info(kw->subject, HPDF_INFO_SUBJECT);
  info(kw->keywords, HPDF_INFO_KEYWORDS);
  // The base class fills its own keywords last, and the ALL structure with them when the caller
  // passed one.
  JIX_igSrcDestGetProperty(obj, &kw->sd, all, tags, action, errstate);
}

}  // extern "C"
