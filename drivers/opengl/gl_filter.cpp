// Image shaders and filters: a tile's texture drawn through a shader or a
// filter chain, the filter passes that render a tile's texture into its
// filtered texture with framebuffer objects, the processor filter through
// the shader objects' FILTER methods, and the read-back of filtered tiles
// as arrays (READFILTEREDDATA).
//
// A pass or read-back binds the record's framebuffer and puts back the
// framebuffer that was bound before (a retained window draws into one of
// its own), with the attributes and matrices it changed.
#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "gl_image.hpp"
#include "ograph/render/image_filter.hpp"
#include "ograph/render/image_tiles.hpp"

namespace {

using jix::gl::gl;
namespace filter = jix::image_filter;
using filter::Temp;

constexpr const char *kFramebufferFailed = "Failed to create framebuffer object.";

struct OutputFormat {
  GLenum internal;
  int texel_bytes;
};

// The filter output format by the shader's output data type; without a
// shader the float format, without float textures RGBA8.
OutputFormat output_format(const JIX_GL_SHADER *s, const JIX_GL_EXTENSIONS *e) {
  if (!e || !e->has_texture_float) return {GL_RGBA8, 4};
  if (!s) return {GL_RGBA32F_ARB, 16};
  switch (s->output_type) {
    case 1: return {GL_RGBA8, 4};
    case 2: return {GL_RGBA16F_ARB, 8};
    default: return {GL_RGBA32F_ARB, 16};
  }
}

GLenum read_type(int out) {
  // The index is the data type number that make_rgba also gets, so type 2, floats, is read as
  // GL_FLOAT; numbers outside 0 to 3 are read as bytes.
  static const GLenum kTypes[4] = {GL_UNSIGNED_BYTE, GL_SHORT, GL_FLOAT, GL_UNSIGNED_SHORT};
  return kTypes[out < 0 || out > 3 ? 0 : out];
}

// Rendering into a framebuffer object of the record: attributes, both
// matrices and the framebuffer bound before are saved; the pass draws a
// unit square over a viewport of width x height with nothing but the
// texture (and the program) deciding the colours.
class FilterFrame {
 public:
  // The attributes are pushed before the new framebuffer is bound, because the draw buffer saved
  // with the colour attributes belongs to the framebuffer bound at that moment.
  FilterFrame(const JIX_GL_EXTENSIONS *e, GLuint framebuffer) : e_(e) {
    gl().GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous_);
    gl().PushAttrib(GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_SCISSOR_BIT |
                    GL_TRANSFORM_BIT | GL_POLYGON_BIT);
    e_->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  }
  ~FilterFrame() {
    // Without begin no matrix was pushed, as when the framebuffer turns out incomplete, and a pop
    // would take the caller's matrix. The matrix mode itself comes back with GL_TRANSFORM_BIT in
    // PopAttrib.
    if (drawing_) {
      gl().MatrixMode(GL_PROJECTION);
      gl().PopMatrix();
      gl().MatrixMode(GL_MODELVIEW);
      gl().PopMatrix();
    }
    // The framebuffer first: the saved draw buffer belongs to it.
    e_->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(previous_));
    gl().PopAttrib();
  }
  FilterFrame(const FilterFrame &) = delete;
  FilterFrame &operator=(const FilterFrame &) = delete;

  // Called once per frame, after the target is attached and found complete; the clear at the end
  // already writes to it.
  void begin(int width, int height) {
    gl().Viewport(0, 0, width, height);
    for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_SCISSOR_TEST, GL_CULL_FACE, GL_ALPHA_TEST, GL_STENCIL_TEST,
                       GL_LIGHTING, GL_FOG, GL_POLYGON_OFFSET_FILL})
      gl().Disable(cap);
    for (int i = 0; i < 6; ++i) gl().Disable(GL_CLIP_PLANE0 + i);
    gl().Enable(GL_TEXTURE_2D);
    gl().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl().PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl().MatrixMode(GL_PROJECTION);
    gl().PushMatrix();
    gl().LoadIdentity();
    gl().Ortho(0, 1, 0, 1, 0, 2);
    gl().MatrixMode(GL_MODELVIEW);
    gl().PushMatrix();
    gl().LoadIdentity();
    drawing_ = true;
    // Scissoring and the colour mask also limit a clear, so this has to follow their reset above.
    gl().Clear(GL_COLOR_BUFFER_BIT);
  }

  // The unit square with the texture coordinates s0, t0 to s1, t1.
  static void square(float s0, float t0, float s1, float t1) {
    gl().Begin(GL_QUADS);
    gl().TexCoord2f(s0, t0);
    gl().Vertex3f(0, 0, -1);
    gl().TexCoord2f(s1, t0);
    gl().Vertex3f(1, 0, -1);
    gl().TexCoord2f(s1, t1);
    gl().Vertex3f(1, 1, -1);
    gl().TexCoord2f(s0, t1);
    gl().Vertex3f(0, 1, -1);
    gl().End();
  }

 private:
  const JIX_GL_EXTENSIONS *e_;
  GLint previous_ = 0;
  bool drawing_ = false;
};

// Judges the framebuffer bound at the moment, so the callers ask inside a FilterFrame and after
// attaching the target.
bool complete(const JIX_GL_EXTENSIONS *e) {
  return e->glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
}

void use_program(const JIX_GL_EXTENSIONS *e, GLuint program) {
  if (e && e->has_shaders && e->glUseProgram) e->glUseProgram(program);
}

// The shaders of the chain that the core activated, in order.
std::vector<JIX_GL_SHADER *> bound_shaders(const JIX_GL_EXTENSIONS *e) {
  std::vector<JIX_GL_SHADER *> out;
  if (e && e->shader_handles)
    for (int i = 0; i < e->n_shader_handles; ++i)
      if (e->shader_handles[i]) out.push_back(e->shader_handles[i]);
  return out;
}

// Runs the first n of the bound shaders over the tile's texture: the first
// from the tile's own texture, the others from its filtered texture; the
// pass of the last bound shader is the last pass. False when one fails.
bool run_passes(const std::vector<JIX_GL_SHADER *> &shaders, size_t n, JIX_ERRSTATE *errstate, JIX_GL_IMAGE *img,
                JIX_DS_CONTEXT *ctx, JIX_GL_TILE *t, int budget) {
  for (size_t i = 0; i < n; ++i) {
    // Read anew for every pass, because JIX_GLFilterPass swaps the tile's filtered texture with
    // the spare from the second pass on.
    const GLuint source = i == 0 ? t->texture : t->filtered_texture;
    // Last is measured against the whole chain, not against n: with three shaders and n at 2
    // neither pass is the last, so a partial run for a read-back leaves the resident byte count
    // alone.
    if (!JIX_GLFilterPass(errstate, img, ctx, t, source, shaders[i], budget, i + 1 == shaders.size() ? 1 : 0,
                          MSG_SUPPRESS))
      return false;
  }
  return true;
}

// The source samples of the processor filter: a tiled image's tile copy
// with its borders, else the image's data as the record's descriptor
// copy has it.
bool find_source(const JIX_GL_IMAGE *img, const JIX_GL_TILE *t, filter::Source *s) {
  if (img->layout == 1) {
    if (!t || !t->copy) return false;
    *s = filter::source_of(img->desc, t->copy, t->left + t->width + t->right, t->bottom + t->height + t->top, true);
    return true;
  }
  if (!img->desc.data) return false;
  *s = filter::source_of(img->desc, img->desc.data, img->width, img->height, false);
  return true;
}

// Loads the filtered bytes (4 x cols x rows) into the tile, or into every
// tile of an untiled record, as RGBA8 texels; the record's own format and
// data stay as they are.
bool upload_filtered(JIX_DS_CONTEXT *ctx, JIX_GL_IMAGE *img, JIX_GL_TILE *t, UCHAR *bytes, int cols, int rows,
                     int interpolate, int budget, JIX_ERRSTATE *errstate) {
  // The loader gets a shallow copy, so what it changes in the record's own fields stays in work.
  // Format and palette are taken out because the filtered bytes no longer follow them.
  JIX_GL_IMAGE work = *img;
  work.pixel_format = 0;
  work.palette_ref = nullptr;
  JIX_GR_IMAGE_DESC d = filter::filtered_desc(img->desc, bytes, cols, rows);
  bool ok = true;
  if (img->layout == 1) {
    ok = JIX_GLTileLoad(t, 0, ctx, &work, &d, t->no_free, 0, budget, interpolate, 0, MSG_SUPPRESS, errstate) != 0;
  } else {
    JIX_GL_TILE_LEVEL &lv = img->levels[0];
    JIX_GL_TILE *walk = lv.ring;
    for (int i = 0; ok && i < lv.across * lv.down; ++i, walk = walk->next) {
      // The ring is circular, so coming back to its head before across x down tiles were visited
      // means that tiles are missing; a 2 x 2 level needs four distinct ones.
      if (!walk || (i > 0 && walk == lv.ring)) {
        JIX_MessageSyscode2(JIX_M_INTERR, 0, 0, MSG_SUPPRESS, errstate, "NULL tile pointer in SetImageData");
        ok = false;
        break;
      }
      ok = JIX_GLTileLoad(walk, walk->y - walk->bottom, ctx, &work, &d, 0, walk->x - walk->left, 0, 0, 0,
                          MSG_SUPPRESS, errstate) != 0;
    }
  }
  img->interpolate = work.interpolate;
  return ok;
}

}  // namespace

extern "C" {

// glUniform2fv writes to the program in use, so the caller makes the shader's program current
// first. The step is one texel in texture coordinates: 256 x 128 gives 1/256 and 1/128. A shader
// in which the variable is not found is left alone.
void JIX_GLSetImageStep(JIX_GL_SHADER *shader, const JIX_GL_TILE *t, JIX_DS_CONTEXT *ctx) {
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  if (!shader || !t || !e || !e->glUniform2fv || t->texture_width <= 0 || t->texture_height <= 0) return;
  const JIX_GL_SHADER_VAR *step = JIX_GLShaderFindVar(shader, "_JIX_ImageStep");
  if (!step) return;
  const GLfloat v[2] = {1.0f / static_cast<float>(t->texture_width), 1.0f / static_cast<float>(t->texture_height)};
  e->glUniform2fv(step->location, 1, v);
}

// Draws source through shader into a texture of the tile's size and returns 1 with the result in
// t->filtered_texture. The shader's program stays in use, so whoever draws next has to choose the
// program. Missing arguments or framebuffer support return 0 without a message.
int JIX_GLFilterPass(JIX_ERRSTATE *errstate, JIX_GL_IMAGE *img, JIX_DS_CONTEXT *ctx, JIX_GL_TILE *t, GLuint source,
                     JIX_GL_SHADER *shader, int budget, int last, int action) {
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  if (!source || !shader || !shader->program || !img || !t || !e || !e->has_framebuffer_object) return 0;
  const OutputFormat f = output_format(shader, e);
  const int tw = t->texture_width, th = t->texture_height;
  // The target: the spare when a later pass reads the filtered texture.
  const bool spare = t->filtered_texture != 0 && source == t->filtered_texture;
  // A texture cannot be read and rendered to at once. With filtered texture A as source and spare
  // B, the pass writes B, and the swap below makes B the filtered texture and A the next spare.
  // The reference lets GenTextures store a new name straight into the tile or the record.
  GLuint &target = spare ? img->filter_texture : t->filtered_texture;
  // The spare belongs to the record and not to this tile, so its size and format may be another
  // tile's and it is allocated afresh for each pass that uses it.
  const bool allocate = spare || target == 0 || t->filtered_format != f.internal;
  // Widened before multiplying: 16384 x 16384 texels of 16 bytes are 4294967296 bytes, too many
  // for 32 bits.
  const int64_t bytes = static_cast<int64_t>(tw) * th * f.texel_bytes;
  const bool count = allocate && last && img->layout == 1;
  if (count && !JIX_GLResidencyMakeRoom(budget, bytes, ctx, t, MSG_SUPPRESS, errstate)) {
    JIX_MessageThrowErrstate(action, errstate);
    return 0;
  }
  if (!img->filter_framebuffer) e->glGenFramebuffersEXT(1, &img->filter_framebuffer);
  {
    // The block ends the frame before the message below is issued, so that an error leaves with
    // the caller's framebuffer and attributes in place.
    FilterFrame frame(e, img->filter_framebuffer);
    if (!target) gl().GenTextures(1, &target);
    if (allocate) {
      gl().BindTexture(GL_TEXTURE_2D, target);
      // No texels go up: the record's format only names them (indices as RGBA).
      const bool named = img->pixel_format != 0 && img->pixel_format != GL_COLOR_INDEX;
      gl().TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f.internal), tw, th, 0,
                      named ? img->pixel_format : GL_RGBA,
                      named && img->data_type ? img->data_type : GL_UNSIGNED_BYTE, nullptr);
      // The default minifying filter expects mipmaps, without which the texture would be
      // incomplete; clamping keeps a filter that samples past the edge from fetching the opposite
      // side.
      gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      t->filtered_format = f.internal;
    }
    e->glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target, 0);
    if (!complete(e)) {
      e->glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
      JIX_MessageSyscode2(JIX_M_INTERR, 0, 0, MSG_SUPPRESS, errstate, kFramebufferFailed);
    } else {
      // The program goes first because JIX_GLSetImageStep writes into the one in use, and source
      // is bound only now because the allocation above bound target.
      e->glUseProgram(shader->program);
      JIX_GLSetImageStep(shader, t, ctx);
      gl().BindTexture(GL_TEXTURE_2D, source);
      frame.begin(tw, th);
      FilterFrame::square(0, 0, 1, 1);
      // Detached so that the next pass can read this texture while the same framebuffer is bound.
      e->glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
      if (spare) std::swap(t->filtered_texture, img->filter_texture);
      if (count) {
        // Only the difference is added: a 256 x 256 tile going from RGBA8 to 32-bit floats
        // replaces 262144 bytes by 1048576 and adds 786432.
        JIX_GLResidentBytes += bytes - t->filtered_bytes;
        t->filtered_bytes = bytes;
      }
      return 1;
    }
  }
  JIX_MessageThrowErrstate(action, errstate);
  return 0;
}

// Returns a new array of the tile's own width x height in the given data type, or null. The
// texture is drawn into a temporary renderbuffer, through shader if there is one, so the last step
// of a filter needs no texture of its own; with a null shader the texels are drawn unfiltered.
void *JIX_GLFilterReadback(int type, JIX_ERRSTATE *errstate, JIX_DS_CONTEXT *ctx, JIX_GL_IMAGE *img, JIX_GL_TILE *t,
                           GLuint texture, JIX_GL_SHADER *shader, int action) {
  if (!texture || !img || !t) return nullptr;
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  if (!e || !e->has_framebuffer_object) {
    JIX_MessageSyscode2(JIX_M_GR2_READBACKNOFBO, 0, 0, action, errstate);
    return nullptr;
  }
  const OutputFormat f = output_format(shader, e);
  const int w = t->width, h = t->height;
  if (!img->filter_framebuffer) e->glGenFramebuffersEXT(1, &img->filter_framebuffer);
  JIX_VPTR result = nullptr;
  GLuint rb = 0;
  {
    FilterFrame frame(e, img->filter_framebuffer);
    e->glGenRenderbuffersEXT(1, &rb);
    e->glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rb);
    e->glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, f.internal, w, h);
    e->glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, rb);
    if (!complete(e)) {
      JIX_MessageSyscode2(JIX_M_INTERR, 0, 0, MSG_SUPPRESS, errstate, kFramebufferFailed);
    } else {
      use_program(e, shader && shader->program ? shader->program : 0);
      if (shader && shader->program) JIX_GLSetImageStep(shader, t, ctx);
      gl().BindTexture(GL_TEXTURE_2D, texture);
      frame.begin(w, h);
      FilterFrame::square(t->texcoords[0][0], t->texcoords[0][1], t->texcoords[2][0], t->texcoords[2][1]);
      result = filter::make_rgba(type, w, h, MSG_SUPPRESS, errstate);
      if (result) {
        GLint alignment = 4;
        gl().GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
        gl().ReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
        // Pack alignment is client state, which PushAttrib does not cover, so it is put back by
        // hand. At 1 the rows are packed tightly; three RGBA byte texels take 12 bytes, which an
        // alignment of 8 would pad to 16 and so overrun the array.
        gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl().ReadPixels(0, 0, w, h, GL_RGBA, read_type(type), filter::array_data(result));
        gl().PixelStorei(GL_PACK_ALIGNMENT, alignment);
      }
    }
    e->glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, 0);
    e->glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    e->glDeleteRenderbuffersEXT(1, &rb);
  }
  if (!result) JIX_MessageThrowErrstate(action, errstate);
  return result;
}

// Two modes, told apart by result. With it null the filtered samples replace those in the tile's
// texture, and stamp is remembered so that the next draw skips the work; otherwise an array is
// returned through result and the stamp stays as it was.
void JIX_GLSoftwareFilter(JIX_HVID shader, JIX_DS_CONTEXT *ctx, JIX_GL_IMAGE *img, JIX_GL_TILE *t, int chain,
                          int stamp, int interpolate, int budget, int read_position, int type, JIX_VPTR *result,
                          int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  const bool read = result != nullptr;
  if (read) *result = nullptr;
  if (!img) return;
  const bool tiled = img->layout == 1;
  if (tiled && !t) return;
  // An untiled image is filtered as a whole and loaded into all its tiles at once, so one stamp in
  // the record serves them all; the first tile drawn does the work for the rest.
  int32_t &kept = tiled ? t->filter_stamp : img->filter_stamp;
  // 1.
  if (!read && kept == stamp) return;
  // 2.
  if (!JIX_ObjValidate(shader, MSG_RET)) return;
  filter::Source src;
  if (!find_source(img, t, &src) || src.cols <= 0 || src.rows <= 0) return;
  // 3.
  Temp image(filter::make_rgba(2, src.cols, src.rows, MSG_SUPPRESS, errstate));
  if (!image.v) {
    // Kept on failure too, so that later draws with the same stamp do not repeat the failing
    // filter and its message.
    if (!read) kept = stamp;
    JIX_MessageThrowErrstate(action, errstate);
    return;
  }
  filter::fill_filter_image(src, reinterpret_cast<float *>(filter::array_data(image.v)));
  // 4, 5. A FILTER method's error unwinds through here: the arrays go, the
  // stamp is kept so that the filter is not run again until the shader
  // changes, and the message goes on to the caller.
  bool done = false;
  try {
    done = filter::run_filters(shader, chain, read, read_position, image, src.cols, src.rows, errstate);
  } catch (...) {
    image.reset();
    if (!read) kept = stamp;
    throw;
  }
  if (!done) {
    if (!read) kept = stamp;
    JIX_MessageThrowErrstate(action, errstate);
    return;
  }
  // 7. The tile's own data, or the whole image.
  if (read) {
    *result = tiled ? filter::read_region(image, src.cols, src.rows, t->left, t->bottom, t->width, t->height, type,
                                          true, errstate)
                    : filter::read_region(image, src.cols, src.rows, 0, 0, src.cols, src.rows, type, true, errstate);
    if (!*result) JIX_MessageThrowErrstate(action, errstate);
    return;
  }
  // 6. Bytes in place of the floats, then into the texture.
  UCHAR *bytes = filter::bytes_in_place(image.v, static_cast<size_t>(src.cols) * src.rows * 4, true);
  // bytes lies in the storage of image, so image must live until the load has finished.
  const bool ok = upload_filtered(ctx, img, t, bytes, src.cols, src.rows, interpolate, budget, errstate);
  kept = stamp;
  if (!ok) JIX_MessageThrowErrstate(action, errstate);
}

// Serves both a draw and a read-back by the card. With result null it brings t->filtered_texture
// up to date for stamp; with result set it returns the output at read_position. 0 means that
// nothing usable came out, whether or not a message was issued.
int JIX_GLFilteredRead(int read_position, JIX_DS_CONTEXT *ctx, JIX_GL_TILE *t, JIX_GL_IMAGE *img, int chain,
                       int stamp, int budget, int type, JIX_VPTR *result, int action, JIX_ERRSTATE *errstate) {
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  const bool read = result != nullptr;
  if (read) *result = nullptr;
  if (!t || !img) return 0;
  // 1.
  if (read && read_position == 0) {
    *result = static_cast<JIX_VPTR>(JIX_GLFilterReadback(type, errstate, ctx, img, t, t->texture, nullptr, action));
    return *result ? 1 : 0;
  }
  // 2.
  if (!read && t->filter_stamp == stamp) return 1;
  if (chain) {
    // 3.
    const std::vector<JIX_GL_SHADER *> shaders = bound_shaders(e);
    const size_t n = shaders.size();
    if (n == 0) return 0;
    size_t passes = n;
    // The read-back itself runs the last wanted shader, so passes is one less than the position.
    // With three shaders, position 2 runs one pass and reads through shaders[1]; -1 or 7 means the
    // end of the chain, two passes and shaders[2]. Position 0 was answered above, so the
    // subtraction cannot wrap.
    if (read)
      passes = read_position < 0 || static_cast<size_t>(read_position) > n ? n - 1
                                                                           : static_cast<size_t>(read_position) - 1;
    if (!run_passes(shaders, passes, errstate, img, ctx, t, budget)) {
      JIX_MessageThrowErrstate(action, errstate);
      return 0;
    }
    if (!read) {
      t->filter_stamp = stamp;
      return 1;
    }
    // The filtered texture now holds only the first passes: the next draw
    // runs the whole chain again.
    if (passes > 0) t->filter_stamp = 0;
    const GLuint current = passes == 0 ? t->texture : t->filtered_texture;
    *result =
        static_cast<JIX_VPTR>(JIX_GLFilterReadback(type, errstate, ctx, img, t, current, shaders[passes], action));
    return *result ? 1 : 0;
  }
  // 4.
  JIX_GL_SHADER *s = e ? e->current_shader : nullptr;
  if (!s) return 0;
  if (read) {
    *result = static_cast<JIX_VPTR>(JIX_GLFilterReadback(type, errstate, ctx, img, t, t->texture, s, action));
    return *result ? 1 : 0;
  }
  if (!JIX_GLFilterPass(errstate, img, ctx, t, t->texture, s, budget, 1, action)) return 0;
  t->filter_stamp = stamp;
  return 1;
}

// Leaves bound the texture and program that the tile is to be drawn with. The processor setting
// wins, then a filter chain, then the current shader, then the bare texture. On the card path the
// stamp decides whether the filtered texture of an earlier draw can be used again.
void JIX_GLTileBindShaded(int chain, int interpolate, JIX_HVID shader, JIX_DS_CONTEXT *ctx, JIX_GL_IMAGE *img,
                          JIX_GL_TILE *t, int stamp, int processor, int budget, int action, JIX_ERRSTATE *errstate) {
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  auto plain = [&] {
    use_program(e, 0);
    gl().BindTexture(GL_TEXTURE_2D, t->texture);
  };
  auto filtered = [&] {
    use_program(e, 0);
    gl().BindTexture(GL_TEXTURE_2D, t->filtered_texture ? t->filtered_texture : t->texture);
  };
  // Failures of the card path draw the unfiltered texture and are
  // reported once the tile is bound.
  auto fall_back = [&] {
    plain();
    JIX_MessageThrowErrstate(action, errstate);
  };
  // 1.
  if (processor) {
    // The processor filter loads its result into t->texture itself, so that is the texture to bind
    // on both ways out; an error then travels on to the caller.
    try {
      JIX_GLSoftwareFilter(shader, ctx, img, t, chain, stamp, interpolate, budget, -1, 0, nullptr, action, errstate);
    } catch (...) {
      gl().BindTexture(GL_TEXTURE_2D, t->texture);
      throw;
    }
    gl().BindTexture(GL_TEXTURE_2D, t->texture);
    return;
  }
  const bool fbo = e && e->has_framebuffer_object;
  // 2.
  if (chain) {
    if (!fbo) {
      JIX_GLSoftwareFilter(shader, ctx, img, t, chain, stamp, interpolate, budget, -1, 0, nullptr, action, errstate);
      plain();
      return;
    }
    if (t->filter_stamp != stamp) {
      const std::vector<JIX_GL_SHADER *> shaders = bound_shaders(e);
      if (shaders.empty()) {
        plain();
        return;
      }
      // The stamp stays as it was on failure, so the next draw tries the card again.
      if (!run_passes(shaders, shaders.size(), errstate, img, ctx, t, budget)) {
        fall_back();
        return;
      }
      t->filter_stamp = stamp;
    }
    filtered();
    return;
  }
  // 3.
  JIX_GL_SHADER *s = e ? e->current_shader : nullptr;
  if (s && s->program) {
    // A filter shader is rendered into the tile's filtered texture first; any other shader stays
    // in use and works while the tile itself is drawn.
    if (s->filter && fbo) {
      if (t->filter_stamp != stamp) {
        if (!JIX_GLFilterPass(errstate, img, ctx, t, t->texture, s, budget, 1, MSG_SUPPRESS)) {
          fall_back();
          return;
        }
        t->filter_stamp = stamp;
      }
      filtered();
      return;
    }
    use_program(e, s->program);
    JIX_GLSetImageStep(s, t, ctx);
    gl().BindTexture(GL_TEXTURE_2D, t->texture);
    return;
  }
  // 4.
  plain();
}

// Reads the filtered image, or the requested part of a tiled one. An untiled image under the
// processor filter is read in one go, the others tile by tile with the parts joined in one array.
// The result passes to the caller, and null means no data.
void *JIX_GLReadFilteredData(JIX_DS_CONTEXT *ctx, void *image, const void *args, int action,
                             JIX_ERRSTATE *errstate) {
  auto *img = static_cast<JIX_GL_IMAGE *>(image);
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  // 1.
  if (!img || !args || img->kind == 1 || !img->levels) return nullptr;
  if (!ctx || ctx->color_model == 1 || (ctx->flags & JIX_DS_CTX_F_VECTOR)) return nullptr;
  const auto &a = *static_cast<const JIX_GR_READ_FILTERED_ARGS *>(args);
  const int type = a.data_type < 0 || a.data_type > 3 ? 0 : static_cast<int>(a.data_type);
  const int x = static_cast<int>(a.x), y = static_cast<int>(a.y), w = static_cast<int>(a.width),
            h = static_cast<int>(a.height), level = static_cast<int>(a.level);
  const bool tiled = img->layout == 1;
  if (tiled && !JIX_GLCheckTileRequest(img, level, x, y, w, h, action, errstate)) return nullptr;
  // 2.
  const JIX_GL_EXTENSIONS *e = jix::gl::extensions_of(ctx);
  const bool processor = a.shader_flag || !e || !e->has_shaders;
  const int position = static_cast<int>(a.read_position), chain = static_cast<int>(a.filter_chain);
  const int budget = static_cast<int>(a.budget_mb);
  // 3.
  int c0 = 0, c1 = img->levels[0].across, r0 = 0, r1 = img->levels[0].down, ow = img->width, oh = img->height;
  int dw = 0, dh = 0, tiled_level = 0;
  if (tiled) {
    const jix::image_tiles::Range g = jix::image_tiles::request_range(img, level, x, y, w, h);
    c0 = g.c0, c1 = g.c1, r0 = g.r0, r1 = g.r1;
    const int b = img->border, lw = img->width >> level, lh = img->height >> level;
    // The request's border is dropped only where the image goes on. With a border of 1 and a level
    // 400 wide, x 0 and w 100 give 99 columns, and x 50 and w 100 give 98.
    ow = w - (x > 0 ? b : 0) - (x + w < lw ? b : 0);
    oh = h - (y > 0 ? b : 0) - (y + h < lh ? b : 0);
    // Neighbouring tiles overlap by their borders, so tiles 256 wide with a border of 1 start 254
    // samples apart.
    dw = img->tile_width - 2 * b;
    dh = img->tile_height - 2 * b;
    tiled_level = level;
  }
  const int n = (c1 - c0) * (r1 - r0);
  // 4.
  const int es = filter::out_size(type);
  Temp out;
  if (n > 1) {
    out.reset(filter::make_rgba(type, std::max(ow, 1), std::max(oh, 1), MSG_SUPPRESS, errstate));
    if (!out.v) {
      JIX_MessageThrowErrstate(action, errstate);
      return nullptr;
    }
  }
  // 5.
  gl().Disable(GL_LIGHTING);
  gl().Enable(GL_TEXTURE_2D);
  gl().TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  Temp single;
  bool failed = false;
  // The processor filter of an untiled image reads the whole image at once.
  if (!tiled && a.shader && processor) {
    JIX_VPTR whole = nullptr;
    JIX_GLSoftwareFilter(a.shader, ctx, img, img->levels[0].ring, chain, 0, 0, budget, position, type, &whole,
                         MSG_SUPPRESS, errstate);
    gl().Disable(GL_TEXTURE_2D);
    if (!whole) JIX_MessageThrowErrstate(action, errstate);
    return whole;
  }
  // 6. Untiled images read the tiles of the ring from its head.
  JIX_GL_TILE *walk = tiled ? nullptr : img->levels[0].ring;
  int first_x = 0, first_y = 0;
  for (int r = r0; r < r1 && !failed; ++r)
    for (int c = c0; c < c1 && !failed; ++c) {
      JIX_GL_TILE *t = nullptr;
      if (tiled) {
        t = JIX_GLFindTile(img, tiled_level, c * dw, r * dh);
        first_x = c0 * dw;
        first_y = r0 * dh;
        if (!t) continue;
      } else {
        t = walk && !(walk == img->levels[0].ring && (r != r0 || c != c0)) ? walk : nullptr;
        walk = walk ? walk->next : nullptr;
        if (!t) {
          JIX_MessageSyscode2(JIX_M_INTERR, 0, 0, MSG_SUPPRESS, errstate, "NULL tile pointer in ReadFilteredData");
          failed = true;
          break;
        }
      }
      if (!t->texture) continue;
      gl().BindTexture(GL_TEXTURE_2D, t->texture);
      // Nearest sampling reads texels without blending neighbours; the record's interpolate is
      // cleared along with it so that it matches the texture's state.
      gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      img->interpolate = 0;
      JIX_VPTR part = nullptr;
      if (a.shader && processor) {
        JIX_GLSoftwareFilter(a.shader, ctx, img, t, chain, 0, 0, budget, position, type, &part, MSG_SUPPRESS,
                             errstate);
      } else if (a.shader) {
        JIX_GLFilteredRead(position, ctx, t, img, chain, 0, budget, type, &part, MSG_SUPPRESS, errstate);
      } else {
        part = static_cast<JIX_VPTR>(
            JIX_GLFilterReadback(type, errstate, ctx, img, t, t->texture, nullptr, MSG_SUPPRESS));
      }
      if (!part) {
        failed = true;
        break;
      }
      if (tiled) jix::gl::resident_touch(t);
      if (n > 1) {
        // held owns the part and lets it go at the end of this block, once it has been placed. A
        // tile at x 508 with first_x 254 goes to column 254 of out.
        Temp held(part);
        filter::place(out.v, held.v, t->x - first_x, t->y - first_y, es);
      } else {
        single.reset(part);
      }
    }
  // 7.
  gl().Disable(GL_TEXTURE_2D);
  if (failed) {
    JIX_MessageThrowErrstate(action, errstate);
    return nullptr;
  }
  // release gives up ownership, so the array outlives the two Temp holders.
  return n > 1 ? out.release() : single.release();
}

}  // extern "C"
