// Shaders: the instance layout, ACTIVATE and DEACTIVATE on a recording
// Device Services table (default slots that make no program, a driver that
// compiles with a log, missing program files, the programs kept per
// destination and rebuilt when they change, the uniforms sent when the
// device asks), the restore step, and the heap variables a shader makes and
// releases.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/graphic.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "ograph/scene/attributes/shader.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/ds_recording.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

// ---- A driver that compiles ---------------------------------------------------
//
// The shader slots of the recording table replaced by ones that make a
// program record (when g_make is set), fill the log with g_log, and ask for
// the uniforms when g_send is set. Each call is logged like the others.

struct Driver {
  bool make = true;
  std::string log;
  int send = 1;
  int records = 0;                    // records made
  int destroyed = 0;                  // records destroyed
  std::vector<std::string> uniforms;  // names sent, in order
};
Driver g_driver;
int g_record_storage[64];

void note(int slot, const char *name, std::vector<double> args, std::vector<const void *> ptrs, std::string text) {
  if (jixtest::DsRecording *rec = jixtest::DsRecording::current())
    rec->add({slot, name, std::move(args), std::move(ptrs), std::move(text)});
}

void *create_shader(JIX_DS_CONTEXT *, const char *vertex, const char *fragment, int type, int cache, int force,
                    JIX_STRING *log, int, JIX_ERRSTATE *) {
  note(119, "CreateShader", {double(type), double(cache), double(force)}, {}, std::string(vertex) + "|" + fragment);
  if (!g_driver.log.empty()) JIX_StrStore(log, g_driver.log.c_str());
  if (!g_driver.make) return nullptr;
  return &g_record_storage[g_driver.records++ % 64];
}
int destroy_shader(JIX_DS_CONTEXT *, void *record, int, JIX_ERRSTATE *) {
  note(120, "DestroyShader", {}, {record}, "");
  g_driver.destroyed++;
  return 1;
}
int activate_shader(JIX_DS_CONTEXT *, void *record, JIX_HVID list, int position, int count, int, JIX_ERRSTATE *) {
  note(121, "ActivateShader", {double(list), double(position), double(count)}, {record}, "");
  return g_driver.send;
}
void deactivate_shader(JIX_DS_CONTEXT *, void *record) { note(122, "DeactivateShader", {}, {record}, ""); }
void set_uniform(JIX_DS_CONTEXT *, void *record, JIX_STRING *name, JIX_HVID value) {
  const std::string text = name->slen > 0 ? std::string(name->s, static_cast<size_t>(name->slen)) : "";
  g_driver.uniforms.push_back(text);
  note(123, "SetShaderUniform", {double(value)}, {record}, text);
}

class GrShader : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    g_driver = Driver{};
  }
  void TearDown() override {
    run("obj_destroy, s");
    if (rec_) {
      for (const char *name : {"dest", "dest2"}) {
        const JIX_HVID id = id_of(name);
        if (JIX_HEAPVAR *d = JIX_HeapVarHashFind(id)) {
          JIX_igSrcDestCacheClear(d);
          jix::gr_srcdest_data(JIX_HeapVarHashFind(id))->dev = 0;
          jix::srcdest_list_unlink(id);
        }
        run((std::string("obj_destroy, ") + name).c_str());
      }
    }
    rec_.reset();
    for (const auto &f : files_) std::filesystem::remove(f);
    StatementTest::TearDown();
  }

  static JIX_GR_SHADER_DATA *s_of(const char *var) { return jix::gr_shader_part(hv_of(var)); }

  // A destination drawing on a recording table; with compiling set, its
  // shader slots make programs.
  void make_destination(bool compiling) {
    rec_ = std::make_unique<jixtest::DsRecording>();
    if (compiling) {
      JIX_DS_TABLE *t = rec_->table();
      t->CreateShader = create_shader;
      t->DestroyShader = destroy_shader;
      t->ActivateShader = activate_shader;
      t->DeactivateShader = deactivate_shader;
      t->SetShaderUniform = set_uniform;
    }
    add_destination("dest", rec_->context());
  }
  // Another destination object drawing with ctx, on the list of live
  // destinations.
  void add_destination(const char *name, JIX_DS_CONTEXT *ctx) {
    run((std::string(name) + " = obj_new('JIXgrBuffer')").c_str());
    jixtest::use_test_context(hv_of(name), ctx);
    ASSERT_EQ(jix::srcdest_list_push(id_of(name), MSG_RET, nullptr), 1);
  }
  std::vector<std::string> shader_slots() const {
    return rec_->names({"CreateShader", "DestroyShader", "ActivateShader", "DeactivateShader", "SetShaderUniform",
                        "SetShaderTexture"});
  }
  // ACTIVATE's result; args are the arguments after the destination.
  long activate(const std::string &args = "", const char *dest = "dest") {
    rec_->clear();
    return number(std::string("print, s->activate(") + dest + args + ")");
  }
  std::string write_file(const std::string &name, const std::string &text) {
    const std::filesystem::path p = std::filesystem::temp_directory_path() /
                                    ("jix_shader_" + std::to_string(::getpid()) + "_" + name);
    std::ofstream(p, std::ios::binary) << text;
    files_.push_back(p);
    return p.string();
  }

  std::unique_ptr<jixtest::DsRecording> rec_;
  std::vector<std::filesystem::path> files_;
};

// ---- Layout -----------------------------------------------------------------

TEST_F(GrShader, InstanceViewMatchesTheClassTags) {
  run("s = obj_new('JIXgrShader')");
  JIX_HEAPVAR *hv = hv_of("s");
  ASSERT_NE(hv, nullptr);
  JIX_STRUCT_DEF *sdef = hv->var.value.s.sdef;
  const JIX_MEMINT top = JIX_StructTagInfoByName(sdef, "JIXGRSHADER_TOP", MSG_LONGJMP, nullptr);
  const struct {
    const char *tag;
    size_t offset;
  } fields[] = {{"JIXGRSHADERVERSION", offsetof(JIX_GR_SHADER_DATA, version)},
                {"FRAGMENT_PROGRAM_STRING", offsetof(JIX_GR_SHADER_DATA, fragment_program_string)},
                {"FRAGMENT_PROGRAM_FILENAME", offsetof(JIX_GR_SHADER_DATA, fragment_program_filename)},
                {"OUTPUT_DATA_TYPE", offsetof(JIX_GR_SHADER_DATA, output_data_type)},
                {"VERTEX_PROGRAM_STRING", offsetof(JIX_GR_SHADER_DATA, vertex_program_string)},
                {"VERTEX_PROGRAM_FILENAME", offsetof(JIX_GR_SHADER_DATA, vertex_program_filename)},
                {"HVIDUNIFORMLIST", offsetof(JIX_GR_SHADER_DATA, hviduniformlist)},
                {"FLAGS", offsetof(JIX_GR_SHADER_DATA, flags)},
                {"_SERIALNUM", offsetof(JIX_GR_SHADER_DATA, serialnum)},
                {"JIXGRSHADER_BOTTOM", offsetof(JIX_GR_SHADER_DATA, bottom)}};
  for (const auto &f : fields)
    EXPECT_EQ(JIX_StructTagInfoByName(sdef, f.tag, MSG_LONGJMP, nullptr) - top, static_cast<JIX_MEMINT>(f.offset))
        << f.tag;
  const JIX_GR_SHADER_DATA *s = s_of("s");
  EXPECT_EQ(s->version, 851);
  EXPECT_EQ(s->serialnum, 1u);
  EXPECT_EQ(s->output_data_type, 3);
  EXPECT_EQ(s->flags, 0);
  EXPECT_EQ(s->hviduniformlist, 0u);
}

TEST_F(GrShader, PropertiesMarkTheProgramsChangedAndUniformsCountChanges) {
  run("s = obj_new('JIXgrShader')");
  JIX_GR_SHADER_DATA *s = s_of("s");
  run("s->setproperty, OUTPUT_DATA_TYPE=9");  // refused: nothing changes
  EXPECT_EQ(s->flags, 0);
  run("s->setproperty, OUTPUT_DATA_TYPE=2");
  EXPECT_EQ(s->flags, JIX_GR_SHADER_F_PROGRAMS_CHANGED);
  s->flags = 0;
  run("s->setuniformvariable, 'u', 1");
  run("s->setuniformvariable, 'u', 2");
  EXPECT_EQ(s->serialnum, 3u);
  EXPECT_EQ(s->flags, JIX_GR_SHADER_F_SERIAL_MOVED);
  // A refused uniform changes nothing.
  s->flags = 0;
  run("s->setuniformvariable, 'u', {a: 1}");
  EXPECT_EQ(s->serialnum, 3u);
  EXPECT_EQ(s->flags, 0);
}

// ---- ACTIVATE on the default slots ---------------------------------------------

TEST_F(GrShader, WithoutProgramSupportActivateAnswersOneAndCachesNothing) {
  make_destination(false);
  run("s = obj_new('JIXgrShader', VERTEX_PROGRAM_STRING='vs', FRAGMENT_PROGRAM_STRING='fs')");
  run("s->setuniformvariable, 'u', 1");
  for (int pass = 0; pass < 2; pass++) {
    EXPECT_EQ(activate(), 1) << pass;
    // The default CreateShader makes no record: nothing is activated.
    EXPECT_EQ(shader_slots(), (std::vector<std::string>{"CreateShader"})) << pass;
  }
  rec_->clear();
  run("s->deactivate, dest");
  EXPECT_TRUE(shader_slots().empty());
}

// ---- Sources --------------------------------------------------------------------

TEST_F(GrShader, ProgramSourcesComeFromFilesWhenNamed) {
  make_destination(true);
  g_driver.make = false;
  const std::string vfile = write_file("v.glsl", "void main() { gl_Position = ftransform(); }\n");
  const std::string ffile = write_file("f.glsl", "");
  const std::string missing = (std::filesystem::temp_directory_path() / "jix_shader_missing.glsl").string();
  struct Case {
    std::string keywords;
    long result;
    std::string sources;  // what CreateShader got; "" when it was not called
  } cases[] = {
      {"VERTEX_PROGRAM_STRING='vs', FRAGMENT_PROGRAM_STRING='fs'", 1, "vs|fs"},
      {"VERTEX_PROGRAM_FILENAME='" + vfile + "', VERTEX_PROGRAM_STRING='vs', FRAGMENT_PROGRAM_STRING='fs'", 1,
       "void main() { gl_Position = ftransform(); }\n|fs"},
      // A file that does not exist makes no source, even with a string set.
      {"VERTEX_PROGRAM_FILENAME='" + missing + "', VERTEX_PROGRAM_STRING='vs', FRAGMENT_PROGRAM_STRING='fs'", 0, ""},
      {"FRAGMENT_PROGRAM_FILENAME='" + missing + "', VERTEX_PROGRAM_STRING='vs', FRAGMENT_PROGRAM_STRING='fs'", 0,
       ""},
      // A folder cannot be read as a program.
      {"VERTEX_PROGRAM_FILENAME='" + std::filesystem::temp_directory_path().string() +
           "', VERTEX_PROGRAM_STRING='vs', FRAGMENT_PROGRAM_STRING='fs'",
       0, ""},
      // Empty sources: from a string, from an empty file.
      {"FRAGMENT_PROGRAM_STRING='fs'", 0, ""},
      {"VERTEX_PROGRAM_STRING='vs'", 0, ""},
      {"VERTEX_PROGRAM_STRING='vs', FRAGMENT_PROGRAM_FILENAME='" + ffile + "', FRAGMENT_PROGRAM_STRING='fs'", 0, ""},
  };
  for (const Case &c : cases) {
    run(("s = obj_new('JIXgrShader', " + c.keywords + ")").c_str());
    JIX_MessageResetSysvErrorState();
    EXPECT_EQ(activate(), c.result) << c.keywords;
    EXPECT_EQ(jix::error_state_code(), 0) << c.keywords;  // no message
    if (c.sources.empty()) {
      EXPECT_EQ(rec_->count("CreateShader"), 0) << c.keywords;
    } else {
      ASSERT_EQ(rec_->count("CreateShader"), 1) << c.keywords;
      EXPECT_EQ(rec_->calls()[0].text, c.sources);
    }
    run("obj_destroy, s");
  }
}

TEST_F(GrShader, CreateShaderGetsTheTypeAndTheFlags) {
  make_destination(true);
  g_driver.make = false;
  const struct {
    const char *keywords;
    std::vector<double> args;  // output type, cache-result bit, force-filter flag
  } cases[] = {
      {"", {3, 0, 0}},
      {", OUTPUT_DATA_TYPE=1, /CACHE_RESULT", {1, 2, 0}},
      {", OUTPUT_DATA_TYPE=2, /FORCE_FILTER", {2, 0, 1}},
      {", /CACHE_RESULT, /FORCE_FILTER", {3, 2, 1}},
  };
  for (const auto &c : cases) {
    run((std::string("s = obj_new('JIXgrShader', VERTEX_PROGRAM_STRING='v', FRAGMENT_PROGRAM_STRING='f'") +
         c.keywords + ")")
            .c_str());
    EXPECT_EQ(activate(), 1);
    ASSERT_EQ(rec_->count("CreateShader"), 1) << c.keywords;
    EXPECT_EQ(rec_->calls()[0].args, c.args) << c.keywords;
    run("obj_destroy, s");
  }
}

// ---- Compile logs -----------------------------------------------------------------

TEST_F(GrShader, ALogIsReportedWithThePositionInAChain) {
  make_destination(true);
  g_driver.make = false;
  g_driver.log = "0:1: error: x undeclared";
  run("s = obj_new('JIXgrShader', VERTEX_PROGRAM_STRING='v', FRAGMENT_PROGRAM_STRING='f')");
  // The message as !ERROR_STATE keeps it: the log on a line of its own.
  const struct {
    const char *args;
    int code;
    const char *text;
  } cases[] = {
      {"", JIX_M_GR2_SHADERCOMPILEFAILURE,
       "Shader Program Compilation/Linkage Error. Log: 0:1: error: x undeclared"},
      {", 2, 3", JIX_M_GR2_CHAINCOMPILEFAILURE,
       "Shader Program Compilation/Linkage Error at position 2 in FilterChain. Log: 0:1: error: x undeclared"},
      // Position and count are read only when both are given.
      {", 2", JIX_M_GR2_SHADERCOMPILEFAILURE,
       "Shader Program Compilation/Linkage Error. Log: 0:1: error: x undeclared"},
  };
  for (const auto &c : cases) {
    JIX_MessageResetSysvErrorState();
    run((std::string("r = s->activate(dest") + c.args + ")").c_str());
    EXPECT_EQ(jix::error_state_code(), c.code) << c.args;
    const JIX_STRING &m = jix::error_state().fields.msg;
    const std::string msg = m.slen > 0 ? std::string(m.s, static_cast<size_t>(m.slen)) : "";
    // Long messages are wrapped: compare with every run of blanks and line
    // breaks as one blank, and find the log's own line break.
    std::string flat;
    for (char ch : msg) {
      const bool blank = ch == ' ' || ch == '\n';
      if (!blank || flat.empty() || flat.back() != ' ') flat += blank ? ' ' : ch;
    }
    EXPECT_NE(flat.find(c.text), std::string::npos) << msg;
    EXPECT_NE(msg.find("Log:\n"), std::string::npos) << msg;
    EXPECT_EQ(number("print, r"), 1);
  }
}

// ---- Programs kept per destination ------------------------------------------------

TEST_F(GrShader, AProgramIsBuiltOncePerDestinationAndRebuiltWhenItsProgramsChange) {
  make_destination(true);
  jixtest::DsContext other;
  other->table = rec_->table();
  add_destination("dest2", other.get());
  run("s = obj_new('JIXgrShader', VERTEX_PROGRAM_STRING='vs', FRAGMENT_PROGRAM_STRING='fs')");
  const JIX_HVID id = id_of("s");
  EXPECT_EQ(activate(), 1);
  EXPECT_EQ(shader_slots(), (std::vector<std::string>{"CreateShader", "ActivateShader"}));
  const void *first = rec_->calls()[1].ptrs[0];
  EXPECT_EQ(rec_->calls()[1].args, (std::vector<double>{0, 0, 0}));  // no uniforms, alone
  ASSERT_NE(JIX_igSrcDestCacheSeek(hv_of("dest"), id, nullptr, nullptr), nullptr);
  EXPECT_EQ(JIX_igSrcDestCacheSeek(hv_of("dest"), id, nullptr, nullptr)->object, first);
  // Again: the cached program; a uniform does not rebuild it.
  run("s->setuniformvariable, 'u', 1");
  EXPECT_EQ(activate(), 1);
  EXPECT_EQ(shader_slots(), (std::vector<std::string>{"ActivateShader", "SetShaderUniform"}));
  EXPECT_EQ(rec_->calls()[0].ptrs[0], first);
  // Another destination builds its own.
  EXPECT_EQ(activate("", "dest2"), 1);
  EXPECT_EQ(shader_slots(), (std::vector<std::string>{"CreateShader", "ActivateShader", "SetShaderUniform"}));
  // DEACTIVATE stops the destination's program.
  rec_->clear();
  run("s->deactivate, dest");
  ASSERT_EQ(shader_slots(), (std::vector<std::string>{"DeactivateShader"}));
  EXPECT_EQ(rec_->calls()[0].ptrs[0], first);
  // A program change drops the programs of both destinations at the next
  // ACTIVATE, which builds anew; the other rebuilds at its own next one.
  run("s->setproperty, FRAGMENT_PROGRAM_STRING='fs2'");
  const JIX_ULONG serial = s_of("s")->serialnum;
  s_of("s")->flags &= ~JIX_GR_SHADER_F_SERIAL_MOVED;
  EXPECT_EQ(activate(), 1);
  EXPECT_EQ(shader_slots(), (std::vector<std::string>{"DestroyShader", "DestroyShader", "CreateShader",
                                                      "ActivateShader", "SetShaderUniform"}));
  EXPECT_EQ(rec_->calls()[2].text, "vs|fs2");
  EXPECT_EQ(s_of("s")->serialnum, serial + 1);
  EXPECT_TRUE(s_of("s")->flags & JIX_GR_SHADER_F_SERIAL_MOVED);
  EXPECT_FALSE(s_of("s")->flags & JIX_GR_SHADER_F_PROGRAMS_CHANGED);
  EXPECT_EQ(JIX_igSrcDestCacheSeek(hv_of("dest2"), id, nullptr, nullptr), nullptr);
  EXPECT_EQ(activate("", "dest2"), 1);
  EXPECT_EQ(rec_->count("CreateShader"), 1);
  // Destroying the shader destroys its programs everywhere.
  rec_->clear();
  run("obj_destroy, s");
  EXPECT_EQ(rec_->count("DestroyShader"), 2);
  EXPECT_EQ(g_driver.destroyed, 4);
  EXPECT_EQ(JIX_igSrcDestCacheSeek(hv_of("dest"), id, nullptr, nullptr), nullptr);
  EXPECT_EQ(JIX_igSrcDestCacheSeek(hv_of("dest2"), id, nullptr, nullptr), nullptr);
}

TEST_F(GrShader, UniformsAreSentOnlyWhenTheDeviceAsks) {
  make_destination(true);
  run("s = obj_new('JIXgrShader', VERTEX_PROGRAM_STRING='vs', FRAGMENT_PROGRAM_STRING='fs')");
  run("s->setuniformvariable, 'first', 1");
  run("s->setuniformvariable, 'second', [1.0, 2.0]");
  run("s->setuniformvariable, 'first', 3");  // keeps its place
  EXPECT_EQ(activate(), 1);
  // From the head: the newest entry first.
  EXPECT_EQ(g_driver.uniforms, (std::vector<std::string>{"second", "first"}));
  // The list head and the value variables go to the device.
  const JIX_HVID head = s_of("s")->hviduniformlist;
  EXPECT_EQ(rec_->calls()[1].args[0], static_cast<double>(head));
  ASSERT_EQ(rec_->calls().size(), 4u);
  EXPECT_EQ(rec_->calls()[3].text, "first");
  const JIX_HEAPVAR *sent = JIX_HeapVarHashFind(static_cast<JIX_HVID>(rec_->calls()[3].args[0]));
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->var.type, JIX_TYP_INT);
  EXPECT_EQ(sent->var.value.i, 3);
  g_driver.send = 0;
  g_driver.uniforms.clear();
  EXPECT_EQ(activate(), 1);
  EXPECT_EQ(shader_slots(), (std::vector<std::string>{"ActivateShader"}));
  EXPECT_TRUE(g_driver.uniforms.empty());
}

TEST_F(GrShader, AProgramBuiltWithALogIsStillUsedAndAFailedOneNotCached) {
  make_destination(true);
  g_driver.log = "warning: unused";
  run("s = obj_new('JIXgrShader', VERTEX_PROGRAM_STRING='vs', FRAGMENT_PROGRAM_STRING='fs')");
  EXPECT_EQ(code_of("r = s->activate(dest)"), JIX_M_GR2_SHADERCOMPILEFAILURE);
  EXPECT_EQ(shader_slots(), (std::vector<std::string>{"CreateShader", "ActivateShader"}));
  EXPECT_NE(JIX_igSrcDestCacheSeek(hv_of("dest"), id_of("s"), nullptr, nullptr), nullptr);
  // The cached program is not compiled again, so the log is not repeated.
  JIX_MessageResetSysvErrorState();
  EXPECT_EQ(activate(), 1);
  EXPECT_EQ(jix::error_state_code(), 0);
  // A device that fails to make the program: nothing cached, nothing
  // activated, the log reported at every attempt.
  run("s->setproperty, VERTEX_PROGRAM_STRING='bad'");
  g_driver.make = false;
  g_driver.log = "error: syntax";
  for (int pass = 0; pass < 2; pass++) {
    rec_->clear();
    EXPECT_EQ(code_of("r = s->activate(dest)"), JIX_M_GR2_SHADERCOMPILEFAILURE);
    EXPECT_EQ(number("print, r"), 1);
    EXPECT_EQ(shader_slots(), (pass == 0 ? std::vector<std::string>{"DestroyShader", "CreateShader"}
                                         : std::vector<std::string>{"CreateShader"}));
  }
  EXPECT_EQ(JIX_igSrcDestCacheSeek(hv_of("dest"), id_of("s"), nullptr, nullptr), nullptr);
}

// ---- Images as uniforms ----------------------------------------------------------

TEST_F(GrShader, ImageUniformsCountTheirChangesAndRefuseTiledImages) {
  make_destination(true);
  run("s = obj_new('JIXgrShader', VERTEX_PROGRAM_STRING='vs', FRAGMENT_PROGRAM_STRING='fs')");
  run("im = obj_new('JIXgrImage') & tiled = obj_new('JIXgrImage')");
  *jix::gr_tag_field<JIX_LONG>(hv_of("tiled"), "TILING") = 1;
  EXPECT_EQ(code_of("s->setuniformvariable, 'tex', tiled"), JIX_M_GR2_NOMULTITEXTILE);
  EXPECT_EQ(code_of("s->setuniformvariable, 'tex', [im, im]"), JIX_M_GR2_SHADERUNIFORMOBJ);
  EXPECT_EQ(s_of("s")->hviduniformlist, 0u);
  run("s->setuniformvariable, 'tex', im");
  run("s->setuniformvariable, 'n', 1");
  JIX_igGraphicSetDirty(hv_of("im"), 1);
  // The device does not ask: the dirty image counts as a change and is
  // clean after.
  g_driver.send = 0;
  s_of("s")->flags &= ~JIX_GR_SHADER_F_PROGRAMS_CHANGED;
  EXPECT_EQ(activate(), 1);
  s_of("s")->flags &= ~JIX_GR_SHADER_F_SERIAL_MOVED;
  const JIX_ULONG serial = s_of("s")->serialnum;
  JIX_igGraphicSetDirty(hv_of("im"), 1);
  EXPECT_EQ(activate(), 1);
  EXPECT_EQ(s_of("s")->serialnum, serial + 1);
  EXPECT_TRUE(s_of("s")->flags & JIX_GR_SHADER_F_SERIAL_MOVED);
  EXPECT_EQ(JIX_igGraphicGetDirty(hv_of("im")), 0);
  EXPECT_EQ(activate(), 1);
  EXPECT_EQ(s_of("s")->serialnum, serial + 1);
  // The device asks: the uniform before the image is sent; without a
  // texture of the image the walk stops there.
  g_driver.send = 1;
  EXPECT_EQ(activate(), 1);
  EXPECT_EQ(g_driver.uniforms, (std::vector<std::string>{"n"}));
  EXPECT_EQ(rec_->count("SetShaderTexture"), 0);
  run("obj_destroy, s");
  run("obj_destroy, [im, tiled]");
}

// ---- Filter chains -----------------------------------------------------------------

TEST_F(GrShader, AFilterChainActivatesEachShaderWithItsPositionAndItsOwnFlagAfter) {
  make_destination(true);
  g_driver.log = "note";
  run("s = obj_new('JIXgrShader', VERTEX_PROGRAM_STRING='v0', FRAGMENT_PROGRAM_STRING='f0')");
  run("s1 = obj_new('JIXgrShader', VERTEX_PROGRAM_STRING='v1', FRAGMENT_PROGRAM_STRING='f1', /FORCE_FILTER)");
  run("c = obj_new('JIXgrFilterChain', /FORCE_FILTER)");
  run("c->add, [s, s1]");
  JIX_VARIABLE dest{};
  dest.type = JIX_TYP_OBJREF;
  dest.value.hvid = id_of("dest");
  for (int force : {1, 0}) {
    run((std::string("c->setproperty, FORCE_FILTER=") + std::to_string(force)).c_str());
    run("s->setproperty, FRAGMENT_PROGRAM_STRING='f0'");  // rebuild both
    run("s1->setproperty, FRAGMENT_PROGRAM_STRING='f1'");
    rec_->clear();
    JIX_MessageResetSysvErrorState();
    int activated = 0;
    EXPECT_NE(JIX_igGraphicActivateShader(id_of("c"), &dest, &activated), nullptr);
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(jix::error_state_code(), JIX_M_GR2_CHAINCOMPILEFAILURE);
    std::vector<std::vector<double>> creates, activates;
    for (const auto &c : rec_->calls()) {
      if (std::strcmp(c.name, "CreateShader") == 0) creates.push_back(c.args);
      if (std::strcmp(c.name, "ActivateShader") == 0) activates.push_back({c.args[1], c.args[2]});
    }
    // Each shader built with the chain's setting, activated at its place.
    EXPECT_EQ(creates, (std::vector<std::vector<double>>{{3, 0, double(force)}, {3, 0, double(force)}}));
    EXPECT_EQ(activates, (std::vector<std::vector<double>>{{0, 2}, {1, 2}}));
    EXPECT_EQ(s_of("s")->flags & JIX_GR_SHADER_F_FORCE_FILTER, 0);
    EXPECT_EQ(s_of("s1")->flags & JIX_GR_SHADER_F_FORCE_FILTER, JIX_GR_SHADER_F_FORCE_FILTER);
  }
  rec_->clear();
  JIX_igGraphicDeactivateShader(hv_of("c"), &dest);
  EXPECT_EQ(shader_slots(), (std::vector<std::string>{"DeactivateShader", "DeactivateShader"}));
  run("obj_destroy, [c, s1]");
}

// ---- Restore and heap variables -------------------------------------------------------

TEST_F(GrShader, TheRestoreStepMarksTheListPrivateOnce) {
  run("s = obj_new('JIXgrShader')");
  run("s->setuniformvariable, 'u', 5");
  JIX_HEAPVAR *self = hv_of("s");
  JIX_HEAPVAR *head = JIX_HeapVarHashFind(s_of("s")->hviduniformlist);
  ASSERT_NE(head, nullptr);
  EXPECT_TRUE(head->flags & JIX_HV_NOAUTO);
  // Without the restored mark nothing is touched.
  head->flags &= ~JIX_HV_NOAUTO;
  JIX_igShaderRestore(self);
  EXPECT_FALSE(head->flags & JIX_HV_NOAUTO);
  // Any method runs the step first.
  self->flags |= JIX_HV_STALE;
  EXPECT_EQ(number("s->getuniformvariable, 'u', v & print, v"), 5);
  EXPECT_TRUE(head->flags & JIX_HV_NOAUTO);
  EXPECT_FALSE(hv_of("s")->flags & JIX_HV_STALE);
  // A shader without uniforms only loses the mark.
  run("obj_destroy, s");
  run("s = obj_new('JIXgrShader')");
  hv_of("s")->flags |= JIX_HV_STALE;
  JIX_igShaderRestore(hv_of("s"));
  EXPECT_FALSE(hv_of("s")->flags & JIX_HV_STALE);
}

TEST_F(GrShader, DestroyLeavesNoHeapVariableTheShaderMade) {
  run("s = obj_new('JIXgrShader', VERTEX_PROGRAM_STRING='v', FRAGMENT_PROGRAM_STRING='f')");
  run("im = obj_new('JIXgrImage')");
  const long im0 = number("print, heap_refcount(im)");
  run("s->setuniformvariable, 'a', findgen(10)");
  run("s->setuniformvariable, 'b', 'text'");
  run("s->setuniformvariable, 'a', 2");  // replaces a value variable
  run("s->setuniformvariable, 'tex', im");
  EXPECT_EQ(number("print, heap_refcount(im)"), im0 + 1);
  // Every entry, its value and what the entries hold.
  std::vector<JIX_HVID> made;
  for (JIX_HVID at = s_of("s")->hviduniformlist; at;) {
    JIX_HEAPVAR *node = JIX_HeapVarHashFind(at);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->flags & JIX_HV_NOAUTO);
    made.push_back(at);
    JIX_STRUCT_DEF *sdef = node->var.value.s.sdef;
    UCHAR *data = node->var.value.s.arr->data;
    const JIX_HVID value =
        *reinterpret_cast<JIX_HVID *>(data + JIX_StructTagInfoByName(sdef, "VALUE", MSG_LONGJMP, nullptr));
    ASSERT_NE(JIX_HeapVarHashFind(value), nullptr);
    EXPECT_TRUE(JIX_HeapVarHashFind(value)->flags & JIX_HV_NOAUTO);
    made.push_back(value);
    at = *reinterpret_cast<JIX_HVID *>(data + JIX_StructTagInfoByName(sdef, "HVIDNEXT", MSG_LONGJMP, nullptr));
  }
  EXPECT_EQ(made.size(), 6u);
  run("obj_destroy, s");
  for (JIX_HVID id : made) EXPECT_EQ(JIX_HeapVarHashFind(id), nullptr) << id;
  EXPECT_EQ(number("print, heap_refcount(im)"), im0);
  run("obj_destroy, im");
}

}  // namespace
