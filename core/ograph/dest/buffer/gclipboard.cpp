// JIXgrClipboard: a buffer-like destination whose DRAW turns the scene into
// a bitmap, an EPS picture of the bitmap, a metafile or vector EPS, on the
// clipboard or in a file. Its properties and their workers are the buffer's
// (gbuffer.cpp) under the clipboard's name; READ, PICKDATA, SELECT and
// ERASE are refused.
#include <cstring>
#include <exception>
#include <string>

#include "files/streams/sfile.hpp"
#include "jix_export.h"
#include "ograph/dest/buffer/gclipboard.hpp"
#include "ograph/dest/gdest.hpp"
#include "ograph/dest/gdest_read.hpp"
#include "ograph/dest/window/gr_win_og.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/dest/window/win_vector.hpp"
#include "ograph/scene/classes.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Counts the terminating zero, so a name of 1024 characters still fits and one of 1025 is refused.
constexpr size_t kFileNameBytes = 1025;

// VECT_SHADING and VECT_SORTING have given flags because their defaults are not zero (shading on,
// sorting 1). The other switches are simply zero when absent.
struct DrawKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG cmyk;
  JIX_VPTR filename;
  int filename_given;
  JIX_LONG isolatin1;
  JIX_LONG postscript;
  JIX_LONG vector;
  JIX_LONG shading;
  int shading_given;
  JIX_LONG sorting;
  int sorting_given;
  JIX_LONG text_geometry;
};

// The rows are in ASCII order of their names, which puts VECTOR before the VECT_ names, and a null
// row ends the list. The mask 1 in each row matches the one clipboard_draw passes.
const JIX_KW_ITEM kDrawKeywords[] = {
    {"CMYK", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DrawKw, cmyk)},
    {"FILENAME", 0, 1, JIX_KW_VIN, JIX_KW_OFFSET(DrawKw, filename_given), JIX_KW_OFFSET(DrawKw, filename)},
    {"ISOLATIN1", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DrawKw, isolatin1)},
    {"POSTSCRIPT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DrawKw, postscript)},
    {"VECTOR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DrawKw, vector)},
    {"VECT_SHADING", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(DrawKw, shading_given), JIX_KW_OFFSET(DrawKw, shading)},
    {"VECT_SORTING", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(DrawKw, sorting_given), JIX_KW_OFFSET(DrawKw, sorting)},
    {"VECT_TEXT_RENDER_METHOD", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(DrawKw, text_geometry)},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

// The refused methods (the message unwinds).
void refuse(const char *method) { JIX_Message(JIX_M_GR2_PRT_INSTERR, MSG_LONGJMP, method, "JIXgrClipboard"); }

// FILENAME: a string names the file (expanded; a name that does not fit is
// refused, never cut), a nonzero number asks for the default name; empty
// for the clipboard.
std::string file_name(const DrawKw &kw) {
  if (!kw.filename_given || !kw.filename) return std::string();
  JIX_VarEnsureSimple(kw.filename);
  if (kw.filename->type == JIX_TYP_STRING) {
    const char *name = JIX_VarGetString(kw.filename);
    if (!*name) return std::string();
    // The message unwinds, so the copy below is reached just by names that fit whole.
    if (std::strlen(name) >= kFileNameBytes) JIX_Message(JIX_M_FILE_NAMETOOLONG, MSG_LONGJMP, name);
    char path[kFileNameBytes];
    JIX_StrBase_strlcpy(path, name, sizeof path);
    JIX_FilePathExpand(path, MSG_LONGJMP);
    return path;
  }
  // The conversion may hand back the same variable or a new temporary. The value is read first,
  // and then just a new temporary is deleted; the caller's variable must stay.
  JIX_VPTR number = JIX_VarTypeConvertErrstate(kw.filename, JIX_TYP_LONG, MSG_LONGJMP, nullptr);
  const JIX_LONG value = number->value.l;
  if (number != kw.filename && (number->flags & JIX_VAR_TEMP)) JIX_Deltmp(number);
  if (!value) return std::string();
  // POSTSCRIPT decides before VECTOR, so a vector EPS and an EPS of the bitmap both default to
  // jix.eps.
  return kw.postscript ? "jix.eps" : kw.vector ? "jix.emf" : "jix.bmp";
}

// The vector mode and JIX_DS_VECTOR_F_EPS go on every way out of a vector DRAW, so
// that the next DRAW renders pixels again; an output left open by an error
// is discarded.
class VectorPass {
 public:
  // Keeps the id rather than the context, because drawing may destroy the destination; the
  // destructor then finds no context and does nothing.
  explicit VectorPass(JIX_HVID id) : id_(id) {}
  ~VectorPass() {
    JIX_DS_CONTEXT *ctx = srcdest_context(id_);
    if (!ctx) return;
    // Errors travel as C++ exceptions, so a nonzero count here means the drawing is being left
    // through one and its output is not to be kept.
    if (std::uncaught_exceptions() > 0) win_vector_discard(ctx);
    ctx->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_VECTOR);
    ctx->vector.flags &= ~static_cast<JIX_ULONG>(JIX_DS_VECTOR_F_EPS);
  }

 private:
  JIX_HVID id_;
};

// Switches the context to vector mode, opens the output, draws the scene into it and closes it.
// Two guards cover the ways out: VectorPass resets the mode, and GiveUp abandons a half-written
// file. GiveUp is declared later and therefore runs first, while vector mode is still on.
void draw_vector(JIX_HVID id, const DrawKw &kw, const std::string &file, int argc, JIX_VPTR *args) {
  JIX_DS_CONTEXT *ctx = srcdest_context(id);
  if (!ctx) JIX_Message(JIX_M_GR2_BADACQUIRE, MSG_LONGJMP);
  VectorPass pass(id);
  ctx->flags |= JIX_DS_CTX_F_VECTOR;
  JIX_ULONG &flags = ctx->vector.flags;
  // The flags live in the context and outlast one DRAW, so each option is written both ways;
  // setting bits alone would carry an old CMYK or text choice into this drawing.
  auto set = [&flags](JIX_ULONG bit, bool on) {
    if (on)
      flags |= bit;
    else
      flags &= ~bit;
  };
  set(JIX_DS_VECTOR_F_EPS, kw.postscript != 0);
  set(JIX_DS_VECTOR_F_SHADING, !kw.shading_given || kw.shading != 0);
  set(JIX_DS_VECTOR_F_TEXT_GEOM, kw.text_geometry != 0);
  set(JIX_DS_VECTOR_F_CMYK, kw.cmyk != 0);
  set(JIX_DS_VECTOR_F_ISOLATIN1, kw.isolatin1 != 0);
  flags &= ~static_cast<JIX_ULONG>(JIX_DS_VECTOR_F_SORT | JIX_DS_VECTOR_F_SORT2);
  // Absent or out of range means 1: both -1 and 5 give simple sorting by the first bit. 0 is a
  // valid choice and leaves both sort bits clear.
  const JIX_LONG sorting = kw.sorting_given && kw.sorting >= 0 && kw.sorting <= 2 ? kw.sorting : 1;
  if (sorting == 1) flags |= JIX_DS_VECTOR_F_SORT;
  if (sorting == 2) flags |= JIX_DS_VECTOR_F_SORT2;
  const JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(JIX_HeapVarHashFind(id));
  const JIX_LONG rect[4] = {0, 0, static_cast<JIX_LONG>(sd->clientdimensions[0]),
                            static_cast<JIX_LONG>(sd->clientdimensions[1])};
  // A null name sends the output to the clipboard. When opening returns false, the guard above
  // still switches vector mode off.
  if (!ctx->table->BeginVectorFile(ctx, file.empty() ? nullptr : file.c_str(), rect, 0, MSG_IO_LONGJMP, nullptr))
    return;
  // A drawing that fails part way gives its file up: the file it was to
  // replace stays, and nothing is left open.
  struct GiveUp {
    JIX_HVID id;
    bool armed = true;
    ~GiveUp() {
      JIX_DS_CONTEXT *c = armed ? srcdest_context(id) : nullptr;
      // An output without a stream has no file to abandon and is left to VectorPass.
      if (!c || !c->vector.stream) return;
      sfile_abandon(c->vector.stream);
      // Errors of this closing are swallowed: the destructor runs while another error is
      // unwinding, and a second exception leaving it would end the program.
      JIX_ERRSTATE ignored{};
      c->table->EndVectorFile(c, MSG_SUPPRESS, &ignored);
    }
  } give_up{id};
  srcdest_draw(argc, args, nullptr);
  // Disarmed before the normal end, so that a failing EndVectorFile is not followed by a second
  // one from the guard.
  give_up.armed = false;
  // The destination is looked up again because drawing may have destroyed it.
  if (JIX_DS_CONTEXT *after = srcdest_context(id)) after->table->EndVectorFile(after, MSG_IO_LONGJMP, nullptr);
}

// Draws normally, reads the finished frame buffer back and exports it. The context is acquired for
// the reading alone and handed back on the failure paths as well as the normal one, before an
// error is raised, since the raise does not return.
void draw_pixels(JIX_HVID id, const DrawKw &kw, const std::string &file, int argc, JIX_VPTR *args) {
  srcdest_draw(argc, args, nullptr);
  JIX_HEAPVAR *dest = JIX_HeapVarHashFind(id);
  if (!dest) return;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  if (JIX_igSrcDestAcquire(sd, 1, MSG_RET, nullptr) != 1) JIX_Message(JIX_M_GR2_BADACQUIRE, MSG_LONGJMP);
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, sd);
  const JIX_LONG w = static_cast<JIX_LONG>(sd->clientdimensions[0]);
  const JIX_LONG h = static_cast<JIX_LONG>(sd->clientdimensions[1]);
  const bool indexed = sd->colormodel == 1;
  JIX_ERRSTATE es{};
  int allocated = 0;
  auto *pixels = static_cast<UCHAR *>(read_pixels(ctx, w, h, indexed, 4, nullptr, &allocated, MSG_SUPPRESS, &es));
  // Frees the pixels just when read_pixels allocated them. Clearing the pointer makes a second
  // call harmless, so the error paths can use it freely.
  auto free_pixels = [&](int action) {
    if (pixels && allocated) JIX_MemFree(pixels, "image data", action);
    pixels = nullptr;
  };
  if (!pixels) {
    // The context goes back before the read's failure is raised.
    JIX_igSrcDestAcquire(sd, 0, MSG_INFO, nullptr);
    // The stored error is preferred; if the read failed without leaving a code, a general read
    // error is raised instead.
    if (es.global_code) JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
    JIX_Message(JIX_M_TV_CNTREAD, MSG_LONGJMP, "");
  }
  UCHAR *lut = nullptr;
  JIX_LONG entries = 0;
  int lut_allocated = 0;
  // Indexed pixels mean nothing without their colour table, so its absence ends the export. For
  // RGB the table stays null with 0 entries.
  if (indexed) {
    JIX_DSGetCurrentLUT(ctx, 0, &lut, &entries, &lut_allocated, MSG_SUPPRESS, &es);
    if (!lut) {
      free_pixels(MSG_INFO);
      JIX_igSrcDestAcquire(sd, 0, MSG_INFO, nullptr);
      JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
    }
  }
  // The planes are made from the table before it is freed; keep these two lines in this order.
  const UCHAR *planes = JIX_igExportColorPlanes(lut, entries);
  if (lut_allocated) JIX_MemFree(lut, "lut", MSG_RET);
  // The context is given back before the export, which needs just the pixels, the planes and the
  // resolution.
  if (!JIX_igSrcDestAcquire(sd, 0, MSG_SUPPRESS, &es)) {
    free_pixels(MSG_INFO);
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  }
  const double resolution[2] = {sd->resolution[0], sd->resolution[1]};
  try {
    JIX_WinExportImage(pixels, static_cast<int>(w), static_cast<int>(h), indexed ? 1 : 0, planes, 256, resolution,
                       file.empty() ? nullptr : file.c_str(), kw.postscript ? 1 : 0, kw.cmyk ? 1 : 0);
  } catch (...) {
    free_pixels(MSG_INFO);
    throw;
  }
  free_pixels(MSG_LONGJMP);
}

}  // namespace

// The property methods are the buffer's bodies run with the clipboard kind, which sets the class
// tag, the name in messages and the re-size rule.
JIX_VPTR clipboard_init(int argc, JIX_VPTR argv[], char *argk) {
  return buffer_kind_init(kClipboardKind, argc, argv, argk);
}
void clipboard_cleanup(int, JIX_VPTR argv[], char *) { buffer_kind_cleanup(kClipboardKind, argv); }
JIX_VPTR clipboard_restore(int, JIX_VPTR argv[], char *) { return buffer_kind_restore(kClipboardKind, argv); }
void clipboard_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  buffer_kind_setproperty(kClipboardKind, argc, argv, argk);
}
void clipboard_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  buffer_kind_getproperty(kClipboardKind, argc, argv, argk);
}

// Checks the object, the keywords and the file name before drawing, so a refused call renders
// nothing. VECTOR chooses between the two ways of output; POSTSCRIPT is passed to both.
void clipboard_draw(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = KwArgs<DrawKw>(argc, argv, argk, kDrawKeywords, 1);
  JIX_HEAPVAR *self = self_of(argv[0]);
  JIX_ObjValidate(self->hvid, MSG_LONGJMP);
  const JIX_HVID id = self->hvid;
  // The optional second argument is handed on as given, or null when DRAW was called with the
  // object alone.
  SrcDestDrawArgs draw(id, n > 1 ? plain[1] : nullptr);
  // CMYK goes with POSTSCRIPT, in the bitmap and the vector case alike; alone it is an error that
  // unwinds.
  if (kw.cmyk && !kw.postscript) JIX_Message(JIX_M_GRAPHICS_NOOP, MSG_LONGJMP, "CMYK", "Non-PostScript");
  const std::string file = file_name(kw);
  if (kw.vector)
    draw_vector(id, kw, file, draw.count, draw.args);
  else
    draw_pixels(id, kw, file, draw.count, draw.args);
}

// The message in refuse() unwinds, so the return after it merely satisfies the signature; the same
// holds for PICKDATA and SELECT.
JIX_VPTR clipboard_read(int, JIX_VPTR[], char *) {
  refuse("Read");
  return nullptr;
}
JIX_VPTR clipboard_pickdata(int, JIX_VPTR[], char *) {
  refuse("PickData");
  return nullptr;
}
JIX_VPTR clipboard_select(int, JIX_VPTR[], char *) {
  refuse("Select");
  return nullptr;
}
void clipboard_erase(int, JIX_VPTR[], char *) { refuse("Erase"); }

}  // namespace jix

using namespace jix;

extern "C" {

// The C entry points are the buffer's workers with the clipboard kind fixed.
int JIX_igClipboardInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, BufferSetKw *kw, int action,
                        JIX_ERRSTATE *errstate) {
  return buffer_part_init(kClipboardKind, obj, argc, argv, kw, action, errstate);
}
int JIX_igClipboardCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate) {
  return buffer_part_cleanup(kClipboardKind, obj, action, errstate);
}
int JIX_igClipboardRestore(JIX_HEAPVAR *obj, int initialising, int action, JIX_ERRSTATE *errstate) {
  return buffer_part_restore(kClipboardKind, obj, initialising, action, errstate);
}
void JIX_igClipboardSetProperty(JIX_HEAPVAR *obj, BufferSetKw *kw, int initialising, int *error_flag, int action,
                                JIX_ERRSTATE *errstate) {
  buffer_part_setproperty(kClipboardKind, obj, kw, initialising, error_flag, action, errstate);
}
void JIX_igClipboardAllStructDims(JIX_HEAPVAR *obj, JIX_MEMINT *dims, int *tags, JIX_STRUCT_TAG_DEF *taglist) {
  buffer_part_all_struct_dims(obj, dims, tags, taglist);
}
void JIX_igClipboardGetProperty(JIX_HEAPVAR *obj, BufferGetKw *kw, JIX_VPTR all, const int *tags, int action,
                                JIX_ERRSTATE *errstate) {
  buffer_part_getproperty(kClipboardKind, obj, kw, all, tags, action, errstate);
}

const UCHAR *JIX_igExportColorPlanes(const UCHAR *planes, JIX_LONG count) {
  return export_colour_planes(planes, count);
}

}  // extern "C"
