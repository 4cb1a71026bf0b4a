// The OpenGL block of a window context, filled against a fake renderer:
// version numbers, extension words, the families' flags and entry points.
#include <gtest/gtest.h>

#include <cstring>

#include "gl_device.hpp"
#include "opengl/gl_fake.hpp"
#include "support/statements.hpp"

namespace {

// Runs the extension loader on a zeroed window context whose block belongs to the fixture, with a
// fake renderer supplying the strings and entry points. Each test sets the fake's strings, calls
// load() and checks the block's numbers, flags and pointers. load() returns a reference to the one
// shared block, so a later load() also changes what earlier references show, and expectations on
// them must come first. The fake installs itself when the fixture is constructed, before SetUp
// runs.
class GlExtensions : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    std::memset(static_cast<void *>(&ctx_), 0, sizeof ctx_);
    std::memset(static_cast<void *>(&block_), 0, sizeof block_);
    // Must follow the clearing of ctx_, which would wipe this pointer. The loader is handed only
    // the context and reaches the block through it.
    ctx_.backend.gl_extensions = &block_;
  }
  // Fills a fresh block against the fake renderer.
  const JIX_GL_EXTENSIONS &load() {
    // Clearing also resets the loaded mark; with it set, the loader would keep the values of the
    // previous call.
    std::memset(static_cast<void *>(&block_), 0, sizeof block_);
    JIX_GLLoadExtensions(&ctx_.ds);
    return block_;
  }
  JIX_DS_CONTEXT *ds() { return &ctx_.ds; }

  jixtest::FakeRenderer fake_;
  JIX_WINDOW_CONTEXT ctx_;
  JIX_GL_EXTENSIONS block_;
};

TEST_F(GlExtensions, VersionNumbersAndTheFamiliesTheyOpen) {
  struct Case {
    const char *version;
    float number;
    bool gl12, gl13, buffers, shaders;
  };
  // "1.10" has to read as 1.1 and open nothing: taking the minor number as tenths would give 1 +
  // 10/10 = 2.0 and open the later families. Text after the number is ignored, and a string
  // without a number counts as 0.0.
  for (const Case c :
       {Case{"2.1", 2.1f, true, true, true, true}, Case{"1.10", 1.1f, false, false, false, false},
        Case{"1.20", 1.2f, true, false, false, false}, Case{"1.2.1", 1.2f, true, false, false, false},
        Case{"1.3", 1.3f, true, true, false, false}, Case{"1.5", 1.5f, true, true, true, false},
        Case{"2.1.0 Mesa 22.3.6", 2.1f, true, true, true, true},
        Case{"4.5 (Compatibility Profile) Mesa 22.3.6", 4.5f, true, true, true, true},
        Case{"garbage", 0.0f, false, false, false, false}, Case{"", 0.0f, false, false, false, false}}) {
    fake_.version = c.version;
    const JIX_GL_EXTENSIONS &e = load();
    EXPECT_EQ(e.loaded, 1) << c.version;
    EXPECT_FLOAT_EQ(e.gl_version, c.number) << c.version;
    EXPECT_EQ(e.has_gl12, c.gl12) << c.version;
    EXPECT_EQ(e.has_gl13, c.gl13) << c.version;
    EXPECT_EQ(e.has_buffer_objects, c.buffers) << c.version;
    EXPECT_EQ(e.has_shaders, c.shaders) << c.version;
    // The query functions must agree with the block just filled for the same context.
    EXPECT_FLOAT_EQ(JIX_GLGetVersionNumber(ds()), c.number);
    EXPECT_EQ(JIX_GLHasGL12(ds()), c.gl12);
    EXPECT_EQ(JIX_GLHasGL13(ds()), c.gl13);
    EXPECT_EQ(JIX_GLHasBufferObjects(ds()), c.buffers);
    EXPECT_EQ(JIX_GLHasShaders(ds()), c.shaders);
  }
  // Starting from -1 shows that a failed parse writes zeros and does not leave the arguments
  // alone.
  int major = -1, minor = -1;
  fake_.version = "garbage";
  EXPECT_EQ(JIX_GLGetVersion(&major, &minor), 0);
  EXPECT_EQ(major, 0);
  EXPECT_EQ(minor, 0);
  fake_.version = "3.14 x";
  // The minor number is a whole integer here, 14, and the result 2 goes with both parts being
  // read.
  EXPECT_EQ(JIX_GLGetVersion(&major, &minor), 2);
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 14);
}

TEST_F(GlExtensions, AOneXRendererHasNoShadingLanguage) {
  fake_.glsl = "1.10";
  fake_.version = "1.5";
  // The renderer offers "1.10" throughout, yet at version 1.5 the number stays 0; from 2.0 on the
  // string is used.
  EXPECT_FLOAT_EQ(load().glsl_version, 0.0f);
  fake_.version = "2.0";
  EXPECT_FLOAT_EQ(load().glsl_version, 1.1f);
  fake_.version = "4.5";
  fake_.glsl = "4.50";
  EXPECT_FLOAT_EQ(load().glsl_version, 4.5f);
}

TEST_F(GlExtensions, OnlyWholeWordsOfTheExtensionStringCount) {
  struct Case {
    const char *list;
    const char *name;
    int supported;
  };
  // A plain substring search would fail here. In the fifth case the first hit is only the start of
  // a longer word, so the search has to go on to the second. A name containing a space is refused
  // even when the list holds that very text, and so is an empty name.
  for (const Case c : {Case{"GL_EXT_framebuffer_object", "GL_EXT_framebuffer_object", 1},
                       Case{"GL_A GL_EXT_framebuffer_object GL_B", "GL_EXT_framebuffer_object", 1},
                       Case{"GL_EXT_framebuffer_object_x", "GL_EXT_framebuffer_object", 0},
                       Case{"xGL_EXT_framebuffer_object", "GL_EXT_framebuffer_object", 0},
                       Case{"GL_EXT_framebuffer_object_x GL_EXT_framebuffer_object", "GL_EXT_framebuffer_object", 1},
                       Case{"GL_A GL_B", "GL_A GL_B", 0}, Case{"GL_A", "", 0}, Case{"", "GL_A", 0}}) {
    fake_.extensions = c.list;
    EXPECT_EQ(JIX_GLExtensionSupported(c.name), c.supported) << "'" << c.list << "' '" << c.name << "'";
  }
  fake_.extensions = "GL_EXT_framebuffer_object_x GL_ARB_texture_float_y";
  const JIX_GL_EXTENSIONS &e = load();
  EXPECT_EQ(e.has_framebuffer_object, 0);
  EXPECT_EQ(e.has_texture_float, 0);
  // Without the extension's word its entry points are not even looked up.
  EXPECT_EQ(fake_.asked.count("glBindFramebufferEXT"), 0u);
}

TEST_F(GlExtensions, ExtensionFlagsNeedTheWordAndEveryEntryPoint) {
  fake_.extensions = "GL_EXT_framebuffer_object GL_ARB_texture_float GL_EXT_paletted_texture";
  const JIX_GL_EXTENSIONS &e = load();
  EXPECT_EQ(e.has_framebuffer_object, 1);
  EXPECT_EQ(e.has_texture_float, 1);
  EXPECT_EQ(e.has_paletted_texture, 1);
  EXPECT_NE(e.glGenerateMipmapEXT, nullptr);
  // One of the seventeen missing: the others are stored, the flag is off.
  fake_.missing = {"glFramebufferTexture3DEXT"};
  // Same block as e, refilled. Stored pointers do not prove the family complete, so callers have
  // to test the flag.
  const JIX_GL_EXTENSIONS &f = load();
  EXPECT_EQ(f.has_framebuffer_object, 0);
  EXPECT_EQ(f.glFramebufferTexture3DEXT, nullptr);
  EXPECT_NE(f.glIsRenderbufferEXT, nullptr);
  EXPECT_NE(f.glGenerateMipmapEXT, nullptr);
  // Found without the word is not enough.
  fake_.missing.clear();
  fake_.extensions = "GL_ARB_texture_float";
  const JIX_GL_EXTENSIONS &g = load();
  EXPECT_EQ(g.has_paletted_texture, 0);
  // The fake would have found this entry point; it stays null because the word is absent.
  EXPECT_EQ(g.glColorTableEXT, nullptr);
}

TEST_F(GlExtensions, OneMissingShaderEntryLeavesTheOtherEightySevenFilled) {
  fake_.version = "2.1";
  fake_.missing = {"glUniform3iv"};
  const JIX_GL_EXTENSIONS &e = load();
  EXPECT_EQ(e.has_shaders, 0);
  EXPECT_EQ(e.has_gl13, 1);
  EXPECT_EQ(e.has_buffer_objects, 1);
  int filled = 0, total = 0;
// The comparison binds tighter than +=, so each name adds 1 to filled when its pointer is set and
// 0 otherwise.
#define COUNT_(name) ++total, filled += e.name != nullptr;
  JIX_GL_SHADER_FAMILY(COUNT_)
#undef COUNT_
  EXPECT_EQ(total, 88);
  EXPECT_EQ(filled, 87);
  EXPECT_EQ(e.glUniform3iv, nullptr);
  // The families' sizes are those of the renderer's lists.
  int gl13 = 0, buffers = 0, fbo = 0;
// These macros count names without looking at the block, so a name added to or dropped from a
// family list changes the totals expected below.
#define COUNT13_(name) ++gl13;
#define COUNTBO_(name) ++buffers;
#define COUNTFBO_(name) ++fbo;
  JIX_GL_GL13_FAMILY(COUNT13_)
  JIX_GL_BUFFER_FAMILY(COUNTBO_)
  JIX_GL_FBO_FAMILY(COUNTFBO_)
#undef COUNT13_
#undef COUNTBO_
#undef COUNTFBO_
  EXPECT_EQ(gl13, 46);
  EXPECT_EQ(buffers, 11);
  EXPECT_EQ(fbo, 17);
}

TEST_F(GlExtensions, SwapControlFollowsThePlatformsWords) {
  fake_.platform = "";
  EXPECT_EQ(load().has_swap_control, 0);
  fake_.platform = "GLX_ARB_create_context GLX_MESA_swap_control";
  const JIX_GL_EXTENSIONS &e = load();
  EXPECT_EQ(e.has_swap_control, 1);
  // The platform's word selects which entry point is looked up.
  EXPECT_EQ(fake_.asked.count("glXSwapIntervalMESA"), 1u);
  fake_.platform = "GLX_EXT_swap_control";
  fake_.missing = {"glXSwapIntervalEXT"};
  EXPECT_EQ(load().has_swap_control, 0);
  // The GL extension string does not give it.
  fake_.missing.clear();
  fake_.platform = "";
  fake_.extensions = "GLX_EXT_swap_control";
  EXPECT_EQ(load().has_swap_control, 0);
}

TEST_F(GlExtensions, TheBlockIsFilledOnce) {
  fake_.version = "2.1";
  load();
  fake_.version = "1.1";
  // Called directly because load() would clear the block first. With loaded still set, the new
  // "1.1" is ignored and 2.1 stays.
  JIX_GLLoadExtensions(ds());
  EXPECT_FLOAT_EQ(block_.gl_version, 2.1f);
}

}  // namespace
