// Shader programs on EGL: what a built program records of its uniforms and
// attributes, uniform values and their size check, failed builds and their
// diagnostics, chains of shaders, sampler units, and the per-vertex values
// of named vertex attributes (drawn as points and read back).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opengl/gl_mesh_fixture.hpp"
#include "ograph/scene/graphic.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/own_process.hpp"

namespace {

using jix::gl::gl;

// All four elements of k and v.x feed the result, because a linker may drop a uniform that has no
// effect and the lookups of k and v would then fail. ftransform() brings in built-in names as
// well, which the driver is expected to leave out of its records.
const char *const kVertex = R"(#version 120
attribute float a;
varying float va;
uniform float k[4];
uniform vec3 v;
void main() { va = a + k[0] + k[1] + k[2] + k[3] + v.x; gl_Position = ftransform(); })";
const char *const kFragment = R"(#version 120
varying float va;
void main() { gl_FragColor = vec4(va, 0.0, 0.0, 1.0); })";
// This source is compiled twice in one test, once through the driver and once directly with GL
// calls, so that the two logs can be compared.
const char *const kBroken = R"(#version 120
void main() { gl_FragColor = undeclared; })";

// Shaders made through build() are owned by the fixture and destroyed in TearDown, so a test must
// not destroy them itself. Textures are not tracked: a test that creates one destroys it.
class GlShader : public jixtest::GlMeshTest {
 protected:
  void SetUp() override {
    GlMeshTest::SetUp();
    // e_ is still null if this fails, which is why TearDown tests it before deactivating.
    if (!make_or_skip()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
    e_ = jix::gl::extensions_of(ctx_);
    if (!e_->has_shaders) JIX_SKIP_FOR_MACHINE() << "no shading language";
  }
  void TearDown() override {
    // Deactivation comes first because GL only marks a program for deletion while it is in use.
    // The base TearDown runs last, after the shaders have been destroyed.
    if (e_) table_->DeactivateShader(ctx_, nullptr);
    for (void *s : shaders_) table_->DestroyShader(ctx_, s, MSG_RET, nullptr);
    // Only text with a nonzero stype is freed here. A test that frees the log itself must also
    // empty diag_, or it would be freed twice.
    if (diag_.stype && diag_.s) JIX_MemFree(diag_.s, "error log", MSG_RET);
    GlMeshTest::TearDown();
  }
  // A failed compile still returns a non-null object, with program 0 and the reason in diag_.
  // Callers therefore check both the pointer and the program.
  JIX_GL_SHADER *build(const char *vertex, const char *fragment) {
    auto *s = static_cast<JIX_GL_SHADER *>(
        table_->CreateShader(ctx_, vertex, fragment, 0, 0, 0, &diag_, MSG_RET, nullptr));
    if (s) shaders_.push_back(s);
    return s;
  }
  std::string diagnostics() const { return diag_.s ? std::string(diag_.s, static_cast<size_t>(diag_.slen)) : ""; }
  GLint current_program() {
    // Starting at -1 keeps a query that wrote nothing from looking like 0, which means no program
    // in use.
    GLint p = -1;
    gl().GetIntegerv(GL_CURRENT_PROGRAM, &p);
    return p;
  }
  // The heap identifier of a pointer to value.
  JIX_HVID heap_value(const std::string &value) {
    // The text is spliced into an interpreter statement, so value may be any expression. hv_ holds
    // only the latest pointer, so pass the identifier on before calling this again.
    run(("hv_ = PTR_NEW(" + value + ")").c_str());
    return static_cast<JIX_HVID>(number("print, ptr_valid(hv_, /GET_HEAP_IDENTIFIER)"));
  }
  JIX_STRING name(const char *text) {
    JIX_STRING s{};
    JIX_StrStoreStatic(&s, 0, text, -1);
    return s;
  }

  JIX_GL_EXTENSIONS *e_ = nullptr;
  JIX_STRING diag_{};
  std::vector<void *> shaders_;
};

TEST_F(GlShader, AProgramRecordsItsOwnUniformsAndAttributes) {
  JIX_GL_SHADER *s = build(kVertex, kFragment);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->program, 0u) << diagnostics();
  JIX_GL_SHADER_VAR *k = JIX_GLShaderFindVar(s, "k");
  ASSERT_NE(k, nullptr);
  // size counts array elements, not components. GL itself reports such an array as "k[0]", but the
  // driver's record goes by the bare name, so the lookup of "k[0]" below must find nothing.
  EXPECT_EQ(k->size, 4);
  EXPECT_EQ(k->type, static_cast<GLenum>(GL_FLOAT));
  ASSERT_NE(JIX_GLShaderFindVar(s, "v"), nullptr);
  EXPECT_EQ(JIX_GLShaderFindVar(s, "k[0]"), nullptr);
  // rfind with position 0 can match only at the start, so a result of 0 would mean a built-in name
  // was recorded.
  for (int i = 0; i < s->n_uniforms; ++i) EXPECT_NE(std::string(s->uniforms[i].name).rfind("gl_", 0), 0u);
  ASSERT_EQ(s->n_attributes, 1);  // gl_Vertex is not recorded
  EXPECT_STREQ(s->attributes[0].name, "a");
}

TEST_F(GlShader, UniformValuesMustMatchTheDeclaredSize) {
  JIX_GL_SHADER *s = build(kVertex, kFragment);
  ASSERT_TRUE(s && s->program);
  ASSERT_EQ(table_->ActivateShader(ctx_, s, 0, 0, 0, MSG_RET, nullptr), 1);
  EXPECT_EQ(current_program(), static_cast<GLint>(s->program));
  auto k_at = [&](int i) {
    GLfloat out[4] = {};
    // Each element's location is asked of the library by name, for instance "k[2]", so the check
    // does not depend on the driver's own records.
    e_->glGetUniformfv(s->program, e_->glGetUniformLocation(s->program, ("k[" + std::to_string(i) + "]").c_str()),
                       out);
    return out[0];
  };
  JIX_STRING k = name("k"), v = name("v");
  table_->SetShaderUniform(ctx_, s, &k, heap_value("[1.0, 2, 3, 4]"));
  EXPECT_EQ(k_at(2), 3.0f);
  JIX_MessageResetSysvErrorState();
  // A refused value must leave the old array whole: k[2] stays 3, where a partial upload would
  // have made it 9.
  table_->SetShaderUniform(ctx_, s, &k, heap_value("[9.0, 9, 9]"));  // three of four
  EXPECT_EQ(jix::error_state_code(), JIX_M_GR2_SHADERUNIFORMDIMS);
  EXPECT_EQ(k_at(2), 3.0f);
  JIX_MessageResetSysvErrorState();
  // Emptied so that the "declaration: v" found below can only come from this call.
  jixtest::captured().clear();
  table_->SetShaderUniform(ctx_, s, &v, heap_value("[1.0, 2, 3, 4]"));  // a vec3 from four
  EXPECT_EQ(jix::error_state_code(), JIX_M_GR2_SHADERUNIFORMDIMS);
  EXPECT_NE(jixtest::captured().find("declaration: v"), std::string::npos) << jixtest::captured();
}

// A program that did not build keeps no names, with or without its log.
TEST_F(GlShader, AFailedBuildKeepsNoProgram) {
  // The fragment shader's own log, from the library directly.
  const GLuint probe = e_->glCreateShader(GL_FRAGMENT_SHADER);
  e_->glShaderSource(probe, 1, &kBroken, nullptr);
  e_->glCompileShader(probe);
  char log[4096] = {};
  e_->glGetShaderInfoLog(probe, sizeof log, nullptr, log);
  e_->glDeleteShader(probe);
  for (bool log_fails : {false, true}) {
    // The failure applies to the next log allocation, so it is armed just before the build that
    // should meet it.
    if (log_fails) jix::gl::fail_next_log_allocation();
    diag_ = JIX_STRING{};
    JIX_GL_SHADER *s = build(kVertex, kBroken);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->program, 0u);
    EXPECT_EQ(s->vertex_shader, 0u);
    EXPECT_EQ(s->fragment_shader, 0u);
    EXPECT_EQ(s->n_uniforms, 0);
    if (log_fails) {
      EXPECT_EQ(diagnostics(), "Shader compiler diagnostics unavailable.");
    } else {
      EXPECT_EQ(diagnostics(), std::string(log));
      JIX_MemFree(diag_.s, "error log", MSG_RET);
    }
    // Clears the pointer freed above, so that TearDown does not free it again.
    diag_ = JIX_STRING{};
    // Activating a shader without a program reports 0 and leaves no program in use.
    EXPECT_EQ(table_->ActivateShader(ctx_, s, 0, 0, 0, MSG_RET, nullptr), 0);
    EXPECT_EQ(current_program(), 0);
  }
}

TEST_F(GlShader, LongDiagnosticsAreCut) {
  std::string fragment = "#version 120\nvoid main() {\n";
  // Two hundred undeclared names give the compiler enough errors to push its log past the 1948
  // characters that are kept.
  for (int i = 0; i < 200; ++i) fragment += "  gl_FragColor = missing_" + std::to_string(i) + ";\n";
  fragment += "}\n";
  JIX_GL_SHADER *s = build(kVertex, fragment.c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->program, 0u);
  EXPECT_EQ(diag_.slen, 1948);
  EXPECT_EQ(diagnostics().size(), 1948u);
}

TEST_F(GlShader, AChainKeepsHandlesUntilASingleActivation) {
  JIX_GL_SHADER *s[3] = {build(kVertex, kFragment), build(kVertex, kFragment), build(kVertex, kFragment)};
  // The last numbers are the position in the chain and its length. With a length of 3 the driver
  // stores each handle and leaves current_shader null.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(table_->ActivateShader(ctx_, s[i], 0, i, 3, MSG_RET, nullptr), 1);
  EXPECT_EQ(e_->current_shader, nullptr);
  ASSERT_EQ(e_->n_shader_handles, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(e_->shader_handles[i], s[i]);
  // A length of 0 is a single activation: it makes s[1] current and drops the whole chain, both
  // the array and its count.
  table_->ActivateShader(ctx_, s[1], 0, 0, 0, MSG_RET, nullptr);
  EXPECT_EQ(e_->current_shader, s[1]);
  EXPECT_EQ(e_->shader_handles, nullptr);
  EXPECT_EQ(e_->n_shader_handles, 0);
  table_->DeactivateShader(ctx_, nullptr);
  EXPECT_EQ(e_->current_shader, nullptr);
  EXPECT_EQ(current_program(), 0);
}

TEST_F(GlShader, SamplersTakeTheUnitsAfterTheImage) {
  // Both samplers contribute to the colour, so the linker has to keep them and each has a location
  // to query.
  const char *fragment = R"(#version 120
uniform sampler2D first;
uniform sampler2D second;
void main() { gl_FragColor = texture2D(first, vec2(0.5)) + texture2D(second, vec2(0.5)); })";
  JIX_GL_SHADER *s = build(kVertex, fragment);
  ASSERT_TRUE(s && s->program) << diagnostics();
  UCHAR texel[3] = {10, 20, 30};
  JIX_GR_TEXTURE image{};
  image.texels = texel;
  image.width = image.height = 1;
  image.channels = 3;
  image.row_length = 3;
  image.type = JIX_TYP_BYTE;
  int owned = 0;
  void *texture = table_->CreateTexture(ctx_, &image, &owned, 0, 0, 0xFFFFFF, 2, MSG_RET, nullptr);
  ASSERT_NE(texture, nullptr);
  table_->ActivateShader(ctx_, s, 0, 0, 0, MSG_RET, nullptr);
  JIX_STRING first = name("first"), second = name("second");
  // Units are given out in order of assignment, even when the same texture is passed twice. Unit 0
  // stays with the image, so first gets 1, second gets 2 and the next free unit is 3.
  table_->SetShaderTexture(ctx_, s, &first, texture, 0);
  table_->SetShaderTexture(ctx_, s, &second, texture, 0);
  GLint unit = -1;
  e_->glGetUniformiv(s->program, JIX_GLShaderFindVar(s, "first")->location, &unit);
  EXPECT_EQ(unit, 1);
  e_->glGetUniformiv(s->program, JIX_GLShaderFindVar(s, "second")->location, &unit);
  EXPECT_EQ(unit, 2);
  EXPECT_EQ(s->next_texture_unit, 3);
  table_->DestroyTexture(ctx_, texture, MSG_RET, nullptr);
}

// Four points at x = 5, 15, 25, 35 on row 5, drawn with the shader's
// attributes from the atom's list; the red, green and blue bytes there.
class GlShaderAttributes : public GlShader {
 protected:
  std::vector<std::vector<int>> draw_points(JIX_GL_SHADER *s, JIX_HVID list) {
    // The half-pixel offsets put each point at the centre of a pixel, so a one-pixel point fills
    // exactly the pixel read back.
    std::vector<float> v = {5.5f, 5.5f, 15.5f, 5.5f, 25.5f, 5.5f, 35.5f, 5.5f};
    JIX_DS_POLYGON_DESC d = mesh(v, 2, nullptr);
    d.vertex_attributes = static_cast<JIX_LONG>(list);
    JIX_GL_POLYGON_CACHE *p = create(d);
    ctx_->style = 0;
    gl().Clear(GL_COLOR_BUFFER_BIT);
    table_->ActivateShader(ctx_, s, 0, 0, 0, MSG_RET, nullptr);
    draw(p);
    table_->DeactivateShader(ctx_, nullptr);
    const std::vector<UCHAR> px = pixels();
    std::vector<std::vector<int>> out;
    for (int x : {5, 15, 25, 35}) {
      // The image is 40 pixels wide with 4 bytes a pixel: the point at x = 15 starts at byte 4 *
      // (5 * 40 + 15) = 860.
      const UCHAR *at = &px[4 * (5 * 40 + x)];
      out.push_back({at[0], at[1], at[2]});
    }
    return out;
  }
};

TEST_F(GlShaderAttributes, ArraysFeedEachVertex) {
  // 4294967295 becomes 4294967296 as a float, inside the tested window. Read as a signed integer
  // it would be -1 and the blue channel would be 0.
  const char *vertex = R"(#version 120
attribute float a;
attribute mat4 m;
attribute float u;
varying vec3 c;
void main() { c = vec3(a, m[1][0], u > 4.29e9 && u < 4.3e9 ? 1.0 : 0.0); gl_Position = ftransform(); })";
  const char *fragment = R"(#version 120
varying vec3 c;
void main() { gl_FragColor = vec4(c, 1.0); })";
  JIX_GL_SHADER *s = build(vertex, fragment);
  ASSERT_TRUE(s && s->program) << diagnostics();
  // This polygon only carries the attribute list; the points drawn come from draw_points. It has
  // to live until the drawing is done.
  run("p = OBJ_NEW('JIXgrPolygon', [0, 1, 0], [0, 0, 1])");
  run("p->SetVertexAttributeData, 'a', [0.25, 0.75]");  // shorter than the mesh
  // The first index runs fastest, so mm[0, 1, *] is element 4 of each matrix, which a column-major
  // mat4 sees as m[1][0].
  run("mm = FLTARR(4, 4, 2) & mm[0, 1, *] = 0.5 & p->SetVertexAttributeData, 'm', mm");
  run("p->SetVertexAttributeData, 'u', [4294967295UL]");
  const JIX_HVID list = jix::gr_graphic_part(hv_of("p"))->hvidvertattrlist;
  ASSERT_NE(list, 0u);
  const auto px = draw_points(s, list);
  // Short data starts over: a runs 0.25, 0.75, 0.25, 0.75, giving red 64, 191, 64, 191. The 0.5
  // gives 127.5, hence the tolerance of 1.
  const std::vector<std::vector<int>> expected = {{64, 128, 255}, {191, 128, 255}, {64, 128, 255}, {191, 128, 255}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(px[i][k], expected[i][k], 1) << "point " << i << " channel " << k;
  run("OBJ_DESTROY, p");
}

TEST_F(GlShaderAttributes, MissingOrMisshapedDataGivesTheNeutralValue) {
  const char *vertex = R"(#version 120
attribute float b;
attribute mat4 m;
varying vec3 c;
void main() { c = vec3(b, m[1][1], m[1][0]); gl_Position = ftransform(); })";
  const char *fragment = R"(#version 120
varying vec3 c;
void main() { gl_FragColor = vec4(c, 1.0); })";
  JIX_GL_SHADER *s = build(vertex, fragment);
  ASSERT_TRUE(s && s->program) << diagnostics();
  run("p = OBJ_NEW('JIXgrPolygon', [0, 1, 0], [0, 0, 1])");
  run("mm = FLTARR(3, 3, 4) + 0.5 & p->SetVertexAttributeData, 'm', mm");  // 3 x 3 for a mat4
  const JIX_HVID list = jix::gr_graphic_part(hv_of("p"))->hvidvertattrlist;
  const auto px = draw_points(s, list);
  // b has no data and reads 0, and the misshaped m falls back to the identity, so m[1][1] is 1 and
  // m[1][0] is 0. Had the 0.5 values been used, green would be about 128.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(px[i], (std::vector<int>{0, 255, 0})) << "point " << i;
  run("OBJ_DESTROY, p");
}

}  // namespace
