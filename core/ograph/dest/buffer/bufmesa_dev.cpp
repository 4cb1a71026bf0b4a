// The BUFFER driver's table, device context, frame buffer and instances.
// Main thread only: OSMesa's current context, the destination context stack
// and the current software window context are process-wide.
#include "ograph/dest/buffer/bufmesa_dev.hpp"

// Draws off-screen pictures with OSMesa into a block of RGBA pixels that each device context owns.
// JIX_BufferDSInit fills the driver's slots in the table; a context starts without a target, and
// JIX_BufferDSCreateTarget gives it a frame buffer and an OSMesa context. Acquiring binds the two
// and pushes the context on the destination stack, and releasing pops it. Resizing replaces the
// pixels and, where the bound size differs, the OSMesa context. An instance is a saved copy of
// depth and colour, usable only while the context is current and its sizes agree.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <cstring>

#include "ograph/dest/gdest.hpp"
#include "ograph/dest/window/wmesa_dev.hpp"
#include "ograph/render/mesa/mesa_contexts.hpp"
#include "export/jix_ogmesa_dev.h"

namespace {

constexpr int kBytesPerPixel = 4;  // RGBA, also under the indexed model

JIX_BUFFER_DS_CONTEXT *buffer_of(JIX_DS_CONTEXT *ctx) { return reinterpret_cast<JIX_BUFFER_DS_CONTEXT *>(ctx); }

// Widens both factors to size_t before multiplying, so a large picture does not overflow JIX_LONG.
// 640 x 480 gives 1,228,800 bytes. Sizes must not be negative; the target functions clamp them to
// 0 first.
size_t frame_bytes(JIX_LONG width, JIX_LONG height) {
  return static_cast<size_t>(width) * static_cast<size_t>(height) * kBytesPerPixel;
}

OSMesaContext osmesa_of(JIX_BUFFER_DS_CONTEXT *b) { return static_cast<OSMesaContext>(b->osmesa); }

// Binds the context to its frame buffer at the target size: 1, or 0 when
// OSMesa refuses.
int bind(JIX_BUFFER_DS_CONTEXT *b) {
  // Both pointers are null while there is no target, so binding fails here instead of handing
  // OSMesa a null buffer.
  if (!b->osmesa || !b->frame_buffer) return 0;
  const GLsizei w = static_cast<GLsizei>(b->ds.target[2]);
  const GLsizei h = static_cast<GLsizei>(b->ds.target[3]);
  if (!jix::mesa_context_bind(osmesa_of(b), b->frame_buffer, w, h)) return 0;
  // OSMesaPixelStore acts on the current context, so it has to follow the bind. The row length
  // counts pixels, not bytes, and equals the width: rows lie in frame_buffer without gaps.
  OSMesaPixelStore(OSMESA_ROW_LENGTH, w);
  return 1;
}

// Gives back the OSMesa context of b, unbound, so that no later call
// renders through it.
void destroy_osmesa(JIX_BUFFER_DS_CONTEXT *b) {
  // The format matches the one passed to mesa_context_take when the context was made.
  jix::mesa_context_give_back(osmesa_of(b), OSMESA_RGBA);
  b->osmesa = nullptr;
}


// Tightly packed pixel transfers while it lives.
class PixelPacking {
 public:
  // Saves the client pixel-store state of the current context and sets rows without padding, so a
  // context must be current. With an alignment of 8, for instance, an RGBA row 3 pixels wide would
  // take 16 bytes instead of 12 and run past the size computed for the record.
  PixelPacking() {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
  ~PixelPacking() { glPopClientAttrib(); }
  // A copy would pop the attribute stack a second time.
  PixelPacking(const PixelPacking &) = delete;
  PixelPacking &operator=(const PixelPacking &) = delete;
};

}  // namespace

namespace jix {

// The integer queries answer for whichever context is current, hence the identity test first. When
// it fails, width and height are left untouched; a size of 0 also gives false, but after they were
// written.
bool mesa_bound_size(void *osmesa, int *width, int *height) {
  if (!osmesa || OSMesaGetCurrentContext() != static_cast<OSMesaContext>(osmesa)) return false;
  glFinish();
  GLint w = 0, h = 0;
  OSMesaGetIntegerv(OSMESA_WIDTH, &w);
  OSMesaGetIntegerv(OSMESA_HEIGHT, &h);
  *width = w;
  *height = h;
  return w > 0 && h > 0;
}

// Returns one block laid out as header, depth floats, colour pixels. For 4 x 2 pixels the depth
// takes 32 bytes, colour starts 32 bytes after the header and row_length is 16. Only the header is
// zeroed, so the pixels mean nothing until mesa_instance_save fills them.
JIX_BUFFER_INSTANCE *mesa_instance_record(JIX_DS_CONTEXT *ctx, int width, int height, int action,
                                          JIX_ERRSTATE *errstate) {
  const size_t depth_size = static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(float);
  const size_t colour_size = frame_bytes(width, height);
  auto *rec = static_cast<JIX_BUFFER_INSTANCE *>(ctx->instance_buffer);
  if (rec && (rec->depth_width != width || rec->depth_height != height)) {
    JIX_MemFree(rec, "instance buffer", MSG_RET);
    rec = nullptr;
    // Cleared before the allocation below, which may fail; the context then has no record instead
    // of a freed one.
    ctx->instance_buffer = nullptr;
  }
  if (!rec) {
    rec = static_cast<JIX_BUFFER_INSTANCE *>(JIX_MemAllocErrstate(
        sizeof(JIX_BUFFER_INSTANCE) + colour_size + depth_size, "instance cache", action, errstate));
    if (!rec) return nullptr;
    std::memset(rec, 0, sizeof *rec);
    ctx->instance_buffer = rec;
  }
  rec->depth_width = width;
  rec->depth_height = height;
  rec->row_length = static_cast<JIX_LONG>(width * kBytesPerPixel);
  rec->colour = reinterpret_cast<UCHAR *>(rec + 1) + depth_size;
  return rec;
}

void mesa_instance_save(JIX_BUFFER_INSTANCE *rec) {
  PixelPacking packing;
  glReadPixels(0, 0, rec->depth_width, rec->depth_height, GL_DEPTH_COMPONENT, GL_FLOAT, rec + 1);
  glReadPixels(0, 0, rec->depth_width, rec->depth_height, GL_RGBA, GL_UNSIGNED_BYTE, rec->colour);
}

// glDrawPixels sends its pixels through the fragment stages, so tests, blending, fog, texture and
// masks left over from drawing would alter the picture. They are switched off here and brought
// back by glPopAttrib.
void mesa_instance_restore(const JIX_BUFFER_INSTANCE *rec, int restore_depth) {
  const GLsizei dw = rec->depth_width, dh = rec->depth_height;
  PixelPacking packing;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_FOG);
  glPixelZoom(1.0f, 1.0f);
  // Sets the raster position directly in window coordinates, untouched by the current matrices and
  // clipping, so the picture starts at the lower left pixel.
  glWindowPos2i(0, 0);
  // With the depth test off the depth buffer is not written either, so the colour pass leaves it
  // as it is.
  glDisable(GL_DEPTH_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDrawPixels(dw, dh, GL_RGBA, GL_UNSIGNED_BYTE, rec->colour);
  if (restore_depth) {
    // Depth is written only while the depth test is enabled, so it is turned on with GL_ALWAYS to
    // let every value through. The colour mask keeps these fragments, which carry the raster
    // colour, from painting over the pixels just restored.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDrawPixels(dw, dh, GL_DEPTH_COMPONENT, GL_FLOAT, rec + 1);
  }
  glPopAttrib();
  glFinish();
}

}  // namespace jix

extern "C" {

JIX_DS_TABLE *JIX_BufferDSInit(JIX_DS_TABLE *base, const JIX_DS_DRIVER *) {
  if (!base) return nullptr;
  // Done on base before the next call, because that call consumes it.
  base->flags &= ~static_cast<JIX_ULONG>(JIX_DS_TABLE_F_WIN | JIX_DS_TABLE_F_PRINT);
  JIX_DS_TABLE *table = JIX_MesaCreateTable(base);
  if (!table) return nullptr;
  // Slots not set below keep what JIX_MesaCreateTable put there.
  table->GetDeviceID = JIX_BufferDSGetDeviceID;
  table->AcquireContext = JIX_BufferDSAcquireContext;
  table->CreateContext = JIX_BufferDSCreateContext;
  table->DestroyContext = JIX_BufferDSDestroyContext;
  table->ReleaseContext = JIX_BufferDSReleaseContext;
  table->CreateTarget = JIX_BufferDSCreateTarget;
  table->DestroyTarget = JIX_BufferDSDestroyTarget;
  table->GetMaxDimensions = JIX_BufferDSGetMaxDimensions;
  table->GetDimensions = JIX_BufferDSGetDimensions;
  table->SetDimensions = JIX_BufferDSSetDimensions;
  table->BeginInstance = JIX_BufferDSBeginInstance;
  table->CreateInstance = JIX_BufferDSCreateInstance;
  table->DrawInstance = JIX_BufferDSDrawInstance;
  return table;
}

const char *JIX_BufferDSGetDeviceID(void) { return "[Buffer Mesa Device][1.0][Talwen, Inc.][]"; }

JIX_DS_CONTEXT *JIX_BufferDSCreateContext(int color_model, int action, JIX_ERRSTATE *errstate) {
  auto *b = static_cast<JIX_BUFFER_DS_CONTEXT *>(
      JIX_MemAllocErrstate(sizeof(JIX_BUFFER_DS_CONTEXT), "device context", action, errstate));
  if (!b) return nullptr;
  std::memset(b, 0, sizeof *b);
  b->ds.front_buffer = 1;
  b->ds.color_model = color_model;
  b->ds.x_resolution = b->ds.y_resolution = 1.0;
  JIX_ERRSTATE local{};
  // Stands in when the caller passes no error state, so the failure caught quietly by JIX_MMCreate
  // can still be thrown below.
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  b->ds.mm = JIX_MMCreate(MSG_SUPPRESS, es);
  if (!b->ds.mm) {
    // Freed before the message is thrown, so the block is gone even if the action does not return
    // here.
    JIX_MemFree(b, "device context", MSG_INFO);
    JIX_MessageThrowErrstate(action, es);
    return nullptr;
  }
  return &b->ds;
}

int JIX_BufferDSDestroyContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  if (!ctx) return 1;
  JIX_BUFFER_DS_CONTEXT *b = buffer_of(ctx);
  // The OSMesa context goes first: unbinding it copies the last frame into
  // the frame buffer, which must still be there.
  if (b->osmesa) {
    JIX_WMesaMakeCurrent(nullptr);
    destroy_osmesa(b);
  }
  if (b->frame_buffer) {
    JIX_MemFreeErrstate(b->frame_buffer, "buffer", action, errstate);
    b->frame_buffer = nullptr;
  }
  if (ctx->instance_buffer) {
    JIX_MemFreeErrstate(ctx->instance_buffer, "instance", action, errstate);
    ctx->instance_buffer = nullptr;
  }
  return JIX_DSDestroyContext(ctx, action, errstate);
}

int JIX_BufferDSCreateTarget(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, int, const char *, void *, int action,
                             JIX_ERRSTATE *errstate) {
  JIX_BUFFER_DS_CONTEXT *b = buffer_of(ctx);
  const JIX_LONG w = rect[2] > 0 ? rect[2] : 0;
  const JIX_LONG h = rect[3] > 0 ? rect[3] : 0;
  // The target takes its new size before anything is allocated, and keeps it when a later step
  // fails; frame_buffer is then null, which is what the other functions test.
  ctx->target[0] = ctx->target[1] = 0;
  ctx->target[2] = w;
  ctx->target[3] = h;
  // A target made again replaces the old one.
  destroy_osmesa(b);
  // The old pixels go before the new ones are allocated, so the two blocks are never held
  // together.
  if (b->frame_buffer) {
    JIX_MemFree(b->frame_buffer, "Mesa Frame Buffer", MSG_RET);
    b->frame_buffer = nullptr;
  }
  b->frame_buffer =
      static_cast<UCHAR *>(JIX_MemAllocErrstate(frame_bytes(w, h), "Mesa Frame Buffer", action, errstate));
  if (!b->frame_buffer) return 0;
  if (!jix::mesa_room_for(static_cast<int>(w), static_cast<int>(h), action, errstate) ||
      !jix::mesa_room_to_start(action, errstate)) {
    JIX_MemFree(b->frame_buffer, "Mesa Frame Buffer", MSG_RET);
    b->frame_buffer = nullptr;
    return 0;
  }
  // The context is only taken here; it is bound to the frame buffer at the next acquisition.
  b->osmesa = jix::mesa_context_take(OSMESA_RGBA, static_cast<int>(w), static_cast<int>(h));
  if (!b->osmesa) {
    JIX_MemFree(b->frame_buffer, "Mesa Frame Buffer", MSG_RET);
    b->frame_buffer = nullptr;
    return 0;
  }
  return 1;
}

void JIX_BufferDSDestroyTarget(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  JIX_BUFFER_DS_CONTEXT *b = buffer_of(ctx);
  JIX_WMesaMakeCurrent(nullptr);
  // Unbinding the OSMesa context writes the frame buffer a last time, so the
  // context goes before the buffer.
  destroy_osmesa(b);
  if (b->frame_buffer) {
    JIX_MemFreeErrstate(b->frame_buffer, "Mesa Frame Buffer", action, errstate);
    b->frame_buffer = nullptr;
  }
}

int JIX_BufferDSAcquireContext(JIX_DS_CONTEXT *ctx, int, JIX_ERRSTATE *) {
  JIX_BUFFER_DS_CONTEXT *b = buffer_of(ctx);
  if (!b->osmesa || !b->frame_buffer) return 0;
  JIX_WMesaMakeCurrent(nullptr);
  if (!bind(b)) return 0;
  // Pushed only after a successful bind, so an earlier failure leaves the stack unchanged and must
  // not be paired with a release. The callback binds this context again when one pushed above it
  // is popped.
  return JIX_igSrcDestPushContext(ctx, JIX_BufferDSMakeCurrentAgain);
}

// ds is the first member of the buffer context, so the pointer that was pushed can be cast
// straight back.
int JIX_BufferDSMakeCurrentAgain(void *ctx) { return bind(static_cast<JIX_BUFFER_DS_CONTEXT *>(ctx)); }

// Pops whatever is on top without looking at the context passed in, so acquisitions and releases
// must nest.
void JIX_BufferDSReleaseContext(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) {
  // A context below on the stack was made current again; otherwise no
  // window context is current any more.
  if (JIX_igSrcDestPopContext()) return;
  JIX_WMesaMakeCurrent(nullptr);
}

void JIX_BufferDSGetMaxDimensions(JIX_DS_CONTEXT *ctx, JIX_LONG *rect) {
  rect[0] = rect[1] = 0;
  // Valid only for a table made by JIX_MesaCreateTable, which has the size limits; without a table
  // the limits are 0 x 0.
  const auto *mesa = reinterpret_cast<const JIX_MESA_DS_TABLE *>(ctx->table);
  rect[2] = mesa ? mesa->max_width : 0;
  rect[3] = mesa ? mesa->max_height : 0;
}

void JIX_BufferDSGetDimensions(JIX_DS_CONTEXT *ctx, JIX_LONG *rect) {
  std::memcpy(rect, ctx->target, 4 * sizeof(JIX_LONG));
}

int JIX_BufferDSSetDimensions(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, int action, JIX_ERRSTATE *errstate) {
  JIX_BUFFER_DS_CONTEXT *b = buffer_of(ctx);
  const JIX_LONG w = rect[2] > 0 ? rect[2] : 0;
  const JIX_LONG h = rect[3] > 0 ? rect[3] : 0;
  // The size alone is not enough: after a failed allocation target already holds the wanted size,
  // and a second call must try again.
  if (w == ctx->target[2] && h == ctx->target[3] && b->frame_buffer) return 1;
  ctx->target[0] = ctx->target[1] = 0;
  ctx->target[2] = w;
  ctx->target[3] = h;
  if (b->frame_buffer) {
    // OSMesa must not keep rendering into the block about to be freed.
    if (b->osmesa && OSMesaGetCurrentContext() == osmesa_of(b))
      OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
    JIX_MemFreeErrstate(b->frame_buffer, "Mesa Buffer", action, errstate);
    b->frame_buffer = nullptr;
  }
  // The new pixels are not a copy of the old picture. Going from 640 x 480 to 800 x 600 replaces
  // 1,228,800 bytes by 1,920,000.
  b->frame_buffer = static_cast<UCHAR *>(JIX_MemAllocErrstate(frame_bytes(w, h), "Mesa Buffer", action, errstate));
  if (b->frame_buffer && !jix::mesa_room_for(static_cast<int>(w), static_cast<int>(h), action, errstate)) {
    JIX_MemFree(b->frame_buffer, "Mesa Buffer", MSG_RET);
    b->frame_buffer = nullptr;
  }
  if (!b->frame_buffer) return 0;
  // The renderer keeps a frame buffer for every size its context is bound
  // at: the context of the old size goes (the destination freed the device
  // objects made in it first) and one for the new size comes.
  int bound_w = 0, bound_h = 0;
  if (b->osmesa && jix::mesa_context_bound_size(osmesa_of(b), &bound_w, &bound_h) &&
      (bound_w != w || bound_h != h)) {
    JIX_WMesaMakeCurrent(nullptr);
    destroy_osmesa(b);
    b->osmesa = jix::mesa_context_take(OSMESA_RGBA, static_cast<int>(w), static_cast<int>(h));
  }
  return 1;
}

int JIX_BufferDSBeginInstance(JIX_DS_CONTEXT *) { return 1; }

// Works only while this context is current, since mesa_bound_size fails otherwise; it belongs
// between acquiring and releasing.
int JIX_BufferDSCreateInstance(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  JIX_BUFFER_DS_CONTEXT *b = buffer_of(ctx);
  if (!b->osmesa || !b->frame_buffer) return 0;
  int dw = 0, dh = 0;
  if (!jix::mesa_bound_size(b->osmesa, &dw, &dh)) return 0;
  // The depth buffer takes the target's size at the next acquisition; until
  // then the two do not describe one picture.
  if (dw != ctx->target[2] || dh != ctx->target[3]) return 0;
  JIX_BUFFER_INSTANCE *rec = jix::mesa_instance_record(ctx, dw, dh, action, errstate);
  if (!rec) return 0;
  jix::mesa_instance_save(rec);
  return 1;
}

int JIX_BufferDSDrawInstance(JIX_DS_CONTEXT *ctx, int restore_depth, int, JIX_ERRSTATE *) {
  JIX_BUFFER_DS_CONTEXT *b = buffer_of(ctx);
  auto *rec = static_cast<JIX_BUFFER_INSTANCE *>(ctx->instance_buffer);
  if (!rec || !b->osmesa || !b->frame_buffer) return 0;
  int dw = 0, dh = 0;
  if (!jix::mesa_bound_size(b->osmesa, &dw, &dh)) return 0;
  // A resize does not touch the record, so one saved at 640 x 480 is refused once the context is
  // bound at 800 x 600, until JIX_BufferDSCreateInstance replaces it.
  if (dw != rec->depth_width || dh != rec->depth_height) return 0;
  if (dw != ctx->target[2] || dh != ctx->target[3]) return 0;
  jix::mesa_instance_restore(rec, restore_depth);
  return 1;
}

}  // extern "C"
