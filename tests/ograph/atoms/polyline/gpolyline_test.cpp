// The polyline class from the language and from C: the instance view
// against the class layout, the set-property table (errors collected,
// LINESTYLE pairs and clamps, THICK clamps, the label settings, POLYLINES
// removed, DOUBLE, shared data, label objects and their owner), GETPROPERTY
// and its ALL structure, DRAWSELF's calls on a recording table (order, the
// borrowed arrays of the descriptor, the solid style restored, PART_COLORS
// without POLYLINES, symbols cycling, the palette check, QUALITY 0), the
// precision kept with the array held, the connectivity checked again after
// shared data changed, labels placed after a rebuild, label objects gone,
// the upgrade of restored objects and the session reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ograph/atoms/polyline/glabel_geom.hpp"
#include "ograph/atoms/polyline/gpolyline.hpp"
#include "ograph/atoms/text/gtext.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/struct_access.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

using jix::GrPolylineView;

// What CreatePolyline was handed, copied while the descriptor is alive.
struct DescCopy {
  // This is a shallow copy: its numbers stay good, but its pointers still name the caller's
  // arrays. The tests therefore only compare those pointers, with null or with the heap array's
  // address, and read the list itself from conn.
  JIX_GR_POLYLINE_DESC desc{};
  std::vector<JIX_LONG> conn;
  std::vector<JIX_LONG> part_index;
  // Starts at -1 so that a recorded 0, which means the arrays are borrowed, cannot be confused
  // with a value that was never set.
  int ownership = -1;
};
// One entry per CreatePolyline call since the last drawself(). An empty list after a draw means
// the device object was reused, or the draw was refused before one was made.
std::vector<DescCopy> g_created;
// The slot that record_create replaces. It is a global because the table holds plain function
// pointers, which cannot carry the fixture with them.
JIX_DS_CreatePolyline_FN g_create_default = nullptr;

// Copies the descriptor before passing the call on, because the arrays it points to are only sure
// to be there during the call. A null connectivity leaves conn empty, which the tests can tell
// from a list.
void *record_create(JIX_DS_CONTEXT *ctx, void *d, int own, int action, JIX_ERRSTATE *es) {
  DescCopy c;
  c.desc = *static_cast<JIX_GR_POLYLINE_DESC *>(d);
  if (c.desc.connectivity) c.conn.assign(c.desc.connectivity, c.desc.connectivity + c.desc.conn_length);
  c.ownership = own;
  g_created.push_back(std::move(c));
  // The call still reaches the slot that was there before, so whatever that slot records or makes
  // is kept.
  void *object = g_create_default ? g_create_default(ctx, d, own, action, es) : nullptr;
  // A device object the tests can draw: the default slots make none.
  return object ? object : reinterpret_cast<void *>(uintptr_t{0x10});
}

// Printed text with each line's fields separated by one blank; with
// join_lines the lines become one (messages wrap long lines).
std::string squeeze(const std::string &text, bool join_lines = false) {
  // For example "  2   255 \n" becomes "2 255\n": leading and trailing blanks vanish and each
  // inner run shrinks to one.
  std::string out, word;
  bool line_has = false;
  // Writes the blank in front of a word, and only when the line already has one, so no line can
  // end in a blank. An empty word is ignored, which is what collapses runs of blanks.
  auto flush = [&] {
    if (word.empty()) return;
    if (line_has) out += ' ';
    out += word;
    word.clear();
    line_has = true;
  };
  for (char ch : text) {
    // With join_lines a newline falls through to the blank case, so the words on either side of a
    // wrap end up one blank apart. Without it, the newline is kept and the next word starts a
    // fresh line.
    if (ch == '\n' && !join_lines) {
      flush();
      out += '\n';
      line_has = false;
    } else if (ch == ' ' || ch == '\t' || ch == '\n') {
      flush();
    } else {
      word += ch;
    }
  }
  // Text that does not end in a blank or newline still has its last word pending here.
  flush();
  return out;
}

// Runs language statements and looks at the result from C. Tests that draw call make_destination()
// first, which puts recording slots behind the variable dest; the others leave rec_ null, and
// TearDown then skips the device part.
class GrPolyline : public jixtest::StatementTest {
 protected:
  // What the statement printed, squeezed.
  static std::string run(const char *statement) { return squeeze(StatementTest::run(statement)); }
  // The order matters: the cache is cleared while the context still exists, then dest lets go of
  // the context and the table, then dest is destroyed, and only then is the recording that owns
  // both freed.
  void TearDown() override {
    if (rec_) {
      if (JIX_HEAPVAR *d = hv_of("dest")) {
        // The device objects (polylines, text layouts) go while the
        // context they were made on is still there.
        JIX_igSrcDestCacheClear(d);
        // Both fields refer to things that belong to the recording, not to dest, so they are
        // zeroed before OBJ_DESTROY can reach them.
        jix::gr_srcdest_data(d)->dev = 0;
        jix::gr_srcdest_data(d)->dist = 0;
      }
      run("obj_destroy, dest");
    }
    rec_.reset();
    g_created.clear();
    StatementTest::TearDown();
  }
  // The result points into the live object. Writing through it bypasses SETPROPERTY, which is how
  // some tests clear a flag bit or plant a value a restored file would leave.
  static GrPolylineView *line_of(const char *var) { return jix::gr_polyline_part(hv_of(var)); }

  // Builds dest and view, the two variables drawself() names in its statement, so a test has to
  // call this before its first draw.
  void make_destination() {
    rec_ = std::make_unique<jixtest::DsRecording>();
    // Saved before the slot is overwritten on the next line; the other way round, record_create
    // would call itself without end.
    g_create_default = rec_->table()->CreatePolyline;
    rec_->table()->CreatePolyline = record_create;
    // Reports success without looking at the object, which may be the made-up 0x10 address that
    // record_create returns.
    rec_->table()->DestroyPolyline = [](JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *) { return 1; };
    // A lambda without captures converts to the plain function pointer the slot needs, so it finds
    // the recording through current(). The call is logged without arguments: tests can count it
    // and check its place, but not read values from it.
    rec_->table()->DrawPolyline = [](JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *) {
      jixtest::DsRecording::current()->add({108, "DrawPolyline", {}, {}, {}});
    };
    run("dest = obj_new('JIXgrBuffer') & view = obj_new('JIXgrView')");
    jixtest::use_test_context(hv_of("dest"), rec_->context());
    // The text labels draw through the destination's own table.
    jix::gr_srcdest_data(hv_of("dest"))->dist = static_cast<JIX_LONG64>(reinterpret_cast<uintptr_t>(rec_->table()));
  }
  // The recorded slots of one DRAWSELF.
  std::vector<std::string> drawself(const char *line) {
    // Both logs are emptied first, so the names returned and the contents of g_created belong to
    // this one DRAWSELF. Pointers obtained earlier from first() no longer hold after this.
    rec_->clear();
    g_created.clear();
    run((std::string(line) + "->drawself, dest, view").c_str());
    return rec_->names();
  }
  // Gives the earliest call of that name, or null if there was none. The pointer goes into the
  // recording's own list and is good only until that list is cleared or grows.
  const jixtest::DsCall *first(const char *name) {
    for (const auto &c : rec_->calls())
      if (std::string(c.name) == name) return &c;
    return nullptr;
  }

  std::unique_ptr<jixtest::DsRecording> rec_;
};

// ---- The instance ---------------------------------------------------------------

TEST_F(GrPolyline, InstanceViewMatchesTheClassLayout) {
  run("p = obj_new('JIXgrPolyline')");
  JIX_HEAPVAR *hv = hv_of("p");
  ASSERT_NE(hv, nullptr);
  JIX_STRUCT_DEF *sdef = hv->var.value.s.sdef;
  // Tag offsets count from the start of the whole instance, while the view begins at this class's
  // own first tag. Subtracting this one makes the two comparable.
  const JIX_MEMINT top = JIX_StructTagInfoByName(sdef, "JIXGRPOLYLINE_TOP", MSG_RET, nullptr);
  // A field added to the class or moved in the view has to be changed in both places; the failing
  // line then names the tag that no longer agrees.
  const struct {
    const char *tag;
    size_t offset;
  } tags[] = {{"JIXGRPOLYLINEVERSION", offsetof(GrPolylineView, version)},
              {"POLYLINEFLAGS", offsetof(GrPolylineView, polylineflags)},
              {"ANTIALIAS", offsetof(GrPolylineView, antialias)},
              {"DATA", offsetof(GrPolylineView, data)},
              {"PRECISION", offsetof(GrPolylineView, precision)},
              {"LABEL_NOGAPS", offsetof(GrPolylineView, label_nogaps)},
              {"LABEL_OBJECTS", offsetof(GrPolylineView, label_objects)},
              {"LABEL_OFFSETS", offsetof(GrPolylineView, label_offsets)},
              {"LABEL_POLYLINES", offsetof(GrPolylineView, label_polylines)},
              {"LINESTYLE", offsetof(GrPolylineView, linestyle)},
              {"PARTCOLORS", offsetof(GrPolylineView, partcolors)},
              {"PARTHIDE", offsetof(GrPolylineView, parthide)},
              {"POLYLINES", offsetof(GrPolylineView, polylines)},
              {"SYMBOL", offsetof(GrPolylineView, symbol)},
              {"PSYMBOL", offsetof(GrPolylineView, psymbol)},
              {"THICK", offsetof(GrPolylineView, thick)},
              {"SHADING", offsetof(GrPolylineView, shading)},
              {"USE_LABEL_COLOR", offsetof(GrPolylineView, use_label_color)},
              {"USE_LABEL_ORIENTATION", offsetof(GrPolylineView, use_label_orientation)},
              {"VERTCOLORS", offsetof(GrPolylineView, vertcolors)},
              {"LABEL_INFO", offsetof(GrPolylineView, label_info)},
              {"JIXGRPOLYLINE_BOTTOM", offsetof(GrPolylineView, bottom)}};
  for (const auto &t : tags)
    EXPECT_EQ(JIX_StructTagInfoByName(sdef, t.tag, MSG_RET, nullptr) - top, static_cast<JIX_MEMINT>(t.offset))
        << t.tag;
  const GrPolylineView *p = line_of("p");
  EXPECT_EQ(p->version, 851);
  EXPECT_EQ(p->thick, 1.0f);
  // Zero is the null heap identifier: an object made without arguments holds no vertex array.
  EXPECT_EQ(p->data, 0u);
}

TEST_F(GrPolyline, InitDataAndPrecision) {
  // Separate X, Y and Z vectors are stored as one array of [2, n] or [3, n]. One DOUBLE argument
  // is enough to make the object DOUBLE, as [1d, 3, 2] shows, unless the DOUBLE keyword says
  // otherwise. XRANGE prints in double precision either way.
  const struct {
    const char *make;
    const char *want;  // DOUBLE, dimensions, XRANGE
  } cases[] = {
      {"p = obj_new('JIXgrPolyline', [1., 3, 2], [0., 1, 5])", "0\n2 3\n1.0000000 3.0000000\n"},
      {"p = obj_new('JIXgrPolyline', [1d, 3, 2], [0., 1, 5])", "1\n2 3\n1.0000000 3.0000000\n"},
      {"p = obj_new('JIXgrPolyline', [1d, 3, 2], [0., 1, 5], DOUBLE=0)", "0\n2 3\n1.0000000 3.0000000\n"},
      {"p = obj_new('JIXgrPolyline', [[0., 0, 1], [4, 5, 6]])", "0\n3 2\n0.0000000 4.0000000\n"},
      {"p = obj_new('JIXgrPolyline', [1, 3], [0, 1], [7, 8], /DOUBLE)", "1\n3 2\n1.0000000 3.0000000\n"},
  };
  for (const auto &c : cases) {
    run(c.make);
    EXPECT_EQ(run("p->getproperty, DOUBLE=d, DATA=v, XRANGE=xr & print, d & print, size(v, /DIMENSIONS) & "
                  "print, xr"),
              c.want)
        << c.make;
    run("obj_destroy, p");
  }
  // Refused data: no object is left behind.
  EXPECT_NE(code_of("q = obj_new('JIXgrPolyline', findgen(4, 5))"), 0);
  // FINDGEN(4, 5) would mean four coordinates per vertex, where two or three are accepted.
  EXPECT_EQ(run("print, obj_valid(q)"), "0\n");
}

// ---- The set-property table ------------------------------------------------------

TEST_F(GrPolyline, SeveralRefusalsArePrintedAndTheLastRaised) {
  run("p = obj_new('JIXgrPolyline', [0., 1], [0., 1])");
  // THICK=3 is valid and goes along with two refused values, so the stored thickness shows later
  // that one refusal does not stop the rest.
  const std::string out = run("p->setproperty, ANTIALIAS=9, SHADING=5, THICK=3");
  const size_t a = out.find("ANTIALIAS"), s = out.find("SHADING");
  EXPECT_NE(a, std::string::npos) << out;
  EXPECT_NE(s, std::string::npos) << out;
  EXPECT_LT(a, s) << "the earlier refusal is printed first";
  // The text above shows that both refusals are printed; this second call looks at the one code
  // left to be raised.
  EXPECT_EQ(code_of("p->setproperty, ANTIALIAS=9, SHADING=5"), JIX_M_KEYWORD_BADVAL);
  EXPECT_EQ(line_of("p")->thick, 3.0f) << "processing went on";
  EXPECT_EQ(line_of("p")->antialias, 0);
}

TEST_F(GrPolyline, ScalarAndStyleValues) {
  run("p = obj_new('JIXgrPolyline', [0., 1], [0., 1])");
  // The rows build on each other: a refused value must leave what the row before stored. A pair is
  // packed as repeat * 65536 + pattern with the repeat clamped to 1 through 255, so [0, 43690]
  // gives 65536 + 43690 and [300, 255] gives 255 * 65536 + 255. A single style is accepted up to
  // 6, and THICK is clamped to 0 through 10 without a message.
  const struct {
    const char *set;
    int code;        // message raised, 0 for none
    JIX_LONG style;  // LINESTYLE stored afterwards
    float thick;
  } cases[] = {
      {"LINESTYLE=[0, 43690]", 0, 65536 + 43690, 1.0f},
      {"LINESTYLE=[300, 255]", 0, 255 * 65536 + 255, 1.0f},
      {"LINESTYLE=7", JIX_M_KEYWORD_BADVALUE, 255 * 65536 + 255, 1.0f},
      {"LINESTYLE=[1, 2, 3]", JIX_M_KEYWORD_NBAD, 255 * 65536 + 255, 1.0f},
      {"LINESTYLE=6", 0, 6, 1.0f},
      {"LINESTYLE=-1", JIX_M_KEYWORD_BADVALUE, 6, 1.0f},
      {"THICK=12", 0, 6, 10.0f},
      {"THICK=-1", 0, 6, 0.0f},
      {"THICK=2.5", 0, 6, 2.5f},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(code_of(("p->setproperty, " + std::string(c.set)).c_str()), c.code) << c.set;
    EXPECT_EQ(line_of("p")->linestyle, c.style) << c.set;
    EXPECT_EQ(line_of("p")->thick, c.thick) << c.set;
  }
  // The pair is stored as 2 * 65536 + 255 and has to come apart again into 2 and 255, while a
  // plain style comes back as a scalar.
  EXPECT_EQ(run("p->setproperty, LINESTYLE=[2, 255] & p->getproperty, LINESTYLE=l & print, l"), "2 255\n");
  EXPECT_EQ(run("p->setproperty, LINESTYLE=3 & p->getproperty, LINESTYLE=l & help, l"), "L LONG = 3\n");
  // LINESTYLE, LABEL_USE_VERTEX_COLOR and USE_TEXT_ALIGNMENTS leave the
  // device objects alone.
  JIX_igGraphicSetDirty(hv_of("p"), 0);
  // The dirty mark is cleared by hand just before, so a set mark afterwards could only come from
  // this statement.
  run("p->setproperty, LINESTYLE=1, LABEL_USE_VERTEX_COLOR=1, USE_TEXT_ALIGNMENTS=1");
  EXPECT_FALSE(JIX_igGraphicGetDirty(hv_of("p")));
  // The mask looks at the five low bits. The sum is 0x17, so the one bit that must be clear is
  // 0x8, the request for new gaps that LABEL_NOGAPS makes.
  EXPECT_EQ(line_of("p")->polylineflags & 0x1F, 0x1 | 0x2 | 0x4 | 0x10);
}

TEST_F(GrPolyline, LabelSettings) {
  // The list reads as a count followed by that many vertex numbers: three vertices 0, 1, 2, then
  // two vertices 3, 4. That makes two polylines, so the valid numbers for LABEL_POLYLINES are 0
  // and 1.
  run("p = obj_new('JIXgrPolyline', [0., 1, 2, 3, 4], fltarr(5), POLYLINES=[3, 0, 1, 2, 2, 3, 4])");
  // Offsets: a negative value removes them; one out of [0, 1] is refused
  // with its index and the old ones kept.
  run("p->setproperty, LABEL_OFFSETS=[0.3, 0.6]");
  const std::string refused = run("p->setproperty, LABEL_OFFSETS=[0.2, 1.5]");
  EXPECT_NE(refused.find("LABEL_OFFSETS[1]"), std::string::npos) << refused;
  EXPECT_EQ(run("p->getproperty, LABEL_OFFSETS=o & print, o"), "0.300000 0.600000\n");
  run("p->setproperty, LABEL_OFFSETS=[0, 1]");
  // Both ends of the range are accepted, and the integers given are stored as FLOAT.
  EXPECT_EQ(run("p->getproperty, LABEL_OFFSETS=o & print, size(o, /TNAME), o"), "FLOAT 0.00000 1.00000\n");
  run("p->setproperty, LABEL_OFFSETS=-1");
  // The heap variable is gone, and GETPROPERTY answers with a scalar -1 in its place.
  EXPECT_EQ(line_of("p")->label_offsets, 0u);
  EXPECT_EQ(run("p->getproperty, LABEL_OFFSETS=o & help, o"), "O FLOAT = -1.00000\n");
  // Polyline numbers out of range are repaired, each repair reported, and
  // the call is not an error.
  JIX_MessageResetSysvErrorState();
  const std::string repaired = run("p->setproperty, LABEL_POLYLINES=[0, 5, -2]");
  EXPECT_NE(repaired.find("LABEL_POLYLINES[1]"), std::string::npos) << repaired;
  EXPECT_NE(repaired.find("LABEL_POLYLINES[2]"), std::string::npos) << repaired;
  // The number 5 is brought down to the last polyline, 1, and -2 is brought up to 0.
  EXPECT_EQ(run("p->getproperty, LABEL_POLYLINES=l & print, l"), "0 1 0\n");
  // A scalar removes the connectivity; the polyline numbers follow.
  run("p->setproperty, POLYLINES=0");
  // Without a connectivity list all vertices form one polyline, so the only valid number is 0 and
  // the stored 0 1 0 turns into 0 0 0.
  EXPECT_EQ(line_of("p")->polylines, 0u);
  EXPECT_EQ(run("p->getproperty, POLYLINES=c, LABEL_POLYLINES=l & print, c & print, l"), "-1\n0 0 0\n");
  // Scalars are kept as given.
  run("p->setproperty, LABEL_NOGAPS=1, USE_LABEL_COLOR=[0, 1], USE_LABEL_ORIENTATION=1");
  EXPECT_EQ(run("p->getproperty, LABEL_NOGAPS=g, USE_LABEL_COLOR=c, USE_LABEL_ORIENTATION=o & help, g, c, o"),
            "G BYTE = 1\nC BYTE = Array[2]\nO BYTE = 1\n");
  EXPECT_TRUE(line_of("p")->polylineflags & 0x8) << "LABEL_NOGAPS asks for the gaps again";
  EXPECT_EQ(code_of("p->setproperty, PART_HIDE={a:1}"), JIX_M_NOTARRAY);
}

TEST_F(GrPolyline, DoubleConvertsTheStoredVertices) {
  run("p = obj_new('JIXgrPolyline', [1., 5, 3], [0., 1, 2])");
  // The X range goes from 1 through 5 to 0 through 7 here, so the range printed below shows that
  // it follows the new vertices and is not left over from INIT.
  run("p->setproperty, DATA=[[0., 0], [7, 1]]");
  run("p->setproperty, /DOUBLE");
  // Changing DOUBLE converts the array already stored, so precision and array type stay in step
  // without the data being given again.
  EXPECT_EQ(line_of("p")->precision, 1);
  EXPECT_EQ(run("p->getproperty, DATA=v, XRANGE=xr & print, size(v, /TNAME) & print, xr"),
            "DOUBLE\n0.0000000 7.0000000\n");
  run("p->setproperty, DOUBLE=0");
  EXPECT_EQ(run("p->getproperty, DATA=v, DOUBLE=d & print, size(v, /TNAME), d"), "FLOAT 0\n");
}

TEST_F(GrPolyline, SharedData) {
  run("pl = obj_new('JIXgrPlot', [1., 2, 3])");
  run("p = obj_new('JIXgrPolyline', [0., 1], [0., 1])");
  // A plot is not an accepted source of shared vertices.
  EXPECT_EQ(code_of("p->setproperty, SHARE_DATA=pl"), JIX_M_GR2_BADSHAREOBJTYP);
  EXPECT_EQ(run("p->getproperty, DATA=v & print, size(v, /DIMENSIONS)"), "2 2\n") << "its own data are kept";
  // An object with no data to share is refused before the polyline leaves
  // its own (DATA would otherwise name a deleted array).
  run("e = obj_new('JIXgrPolygon')");
  EXPECT_EQ(code_of("p->setproperty, SHARE_DATA=e"), JIX_M_GR2_NOSHAREAVAIL);
  EXPECT_EQ(run("p->getproperty, DATA=v & print, v[1, 1]"), "1.00000\n");
  run("g = obj_new('JIXgrPolygon', [0., 2, 2], [0., 0, 3])");
  run("p->setproperty, SHARE_DATA=g");
  // The element v[1, 2] is the Y value of the polygon's third vertex; the polyline's own second
  // vertex had Y equal to 1.
  EXPECT_EQ(run("p->getproperty, DATA=v, YRANGE=yr & print, v[1, 2] & print, yr"), "3.00000\n0.0000000 3.0000000\n");
  run("g->setproperty, DATA=[[0., 0], [1, 9], [2, 0], [3, 1]]");
  // Only the polygon was given new data. The polyline sees its four vertices, and the Y range is
  // worked out afresh: 0 through 9 where it was 0 through 3.
  EXPECT_EQ(run("p->getproperty, DATA=v, YRANGE=yr & print, size(v, /DIMENSIONS) & print, yr"),
            "2 4\n0.0000000 9.0000000\n");
  // RESET_DATA gives the polyline a copy of its own.
  run("p->setproperty, /RESET_DATA & g->setproperty, DATA=[[5., 5], [6, 6], [7, 7]]");
  // The polygon now has three vertices. The polyline still has four, which proves its copy was
  // made before the change and is no longer tied to the polygon.
  EXPECT_EQ(run("p->getproperty, DATA=v & print, size(v, /DIMENSIONS)"), "2 4\n");
}

TEST_F(GrPolyline, LabelObjectsHaveOneOwner) {
  run("p = obj_new('JIXgrPolyline', [0., 1], [0., 1]) & q = obj_new('JIXgrPolyline', [0., 1], [0., 1])");
  run("t = obj_new('JIXgrText', ['a', 'b']) & m = obj_new('JIXgrModel') & m->add, t");
  // A text that sits in a model already has a parent, so it cannot become a label as well; the
  // list must stay empty after the refusal.
  EXPECT_EQ(code_of("p->setproperty, LABEL_OBJECTS=t"), JIX_M_GR2_ADDTWOPARENTS);
  EXPECT_EQ(line_of("p")->label_objects, 0u);
  run("m->remove, t");
  EXPECT_EQ(code_of("p->setproperty, LABEL_OBJECTS=t"), 0);
  const JIX_HVID stored = line_of("p")->label_objects;
  EXPECT_NE(stored, 0u);
  // The text records the polyline it labels in subparent. This is the mark that makes the attempt
  // through q fail below, and it has to be cleared when the text is let go.
  EXPECT_EQ(jix::gr_text_part(hv_of("t"))->subparent, id_of("p"));
  EXPECT_EQ(code_of("q->setproperty, LABEL_OBJECTS=t"), JIX_M_GR2_ADDTWOPARENTS) << "already labels p";
  // The same list again stores nothing new but rebuilds the labels.
  line_of("p")->polylineflags &= ~0x2;
  run("p->setproperty, LABEL_OBJECTS=t");
  // The same heap identifier shows that the list was not replaced. Bit 0x2 was cleared by hand
  // before the statement, so finding it set means SETPROPERTY asked for the labels to be built
  // again.
  EXPECT_EQ(line_of("p")->label_objects, stored);
  EXPECT_TRUE(line_of("p")->polylineflags & 0x2);
  // A null reference detaches the text.
  run("p->setproperty, LABEL_OBJECTS=obj_new()");
  EXPECT_EQ(line_of("p")->label_objects, 0u);
  EXPECT_EQ(jix::gr_text_part(hv_of("t"))->subparent, 0u);
  EXPECT_EQ(code_of("p->setproperty, LABEL_OBJECTS=5"), JIX_M_REQOBJREF);
  // This works only because the null reference given to p released the text.
  EXPECT_EQ(code_of("q->setproperty, LABEL_OBJECTS=t"), 0);
}

TEST_F(GrPolyline, Symbols) {
  run("s = obj_new('JIXgrSymbol', 1) & t = obj_new('JIXgrText', 'x')");
  // The same symbol may appear twice in one list, since symbols are shared and have no single
  // owner as label texts do.
  run("p = obj_new('JIXgrPolyline', [0., 1], [0., 1], SYMBOL=[s, s])");
  EXPECT_EQ(run("p->getproperty, SYMBOL=sy & print, n_elements(sy), sy[1] eq s"), "2 1\n");
  const std::string out = run("p->setproperty, SYMBOL=t");
  EXPECT_NE(out.find("SYMBOL"), std::string::npos) << out;
  EXPECT_EQ(line_of("p")->psymbol, 0u) << "a refused list still drops the stored one";
  run("p->setproperty, SYMBOL=s & p->setproperty, SYMBOL=0");
  // A value that is not an object reference, here 0, removes the list.
  EXPECT_EQ(line_of("p")->psymbol, 0u);
}

TEST_F(GrPolyline, PropertyDescriptors) {
  run("p = obj_new('JIXgrPolyline', /REGISTER_PROPERTIES)");
  // PRINT wraps the long list of names, so the lines are joined before a run of names is searched
  // for.
  const std::string ids = squeeze(StatementTest::run("print, p->queryproperty()"), true);
  EXPECT_NE(ids.find("ANTIALIAS LINESTYLE THICK SHADING PART_COLORS PART_HIDE VERT_COLORS"), std::string::npos)
      << ids;
  // The visible name has nine characters and the tab is the tenth, so the length is 10 and the
  // byte at position 9 is 9, the code of a tab.
  EXPECT_EQ(run("p->getpropertyattribute, 'PART_HIDE', NAME=n & print, strlen(n), byte(strmid(n, 9, 1))"), "10 9\n")
      << "\"Part Hide\" keeps its trailing tab";
}

// ---- GETPROPERTY and ALL ---------------------------------------------------------

TEST_F(GrPolyline, AllStructureHas36TagsInOrderWithTheirShapes) {
  run("s = obj_new('JIXgrSymbol', 1)");
  run("p = obj_new('JIXgrPolyline', [0., 1, 2], [0., 1, 0], POLYLINES=[3, 0, 1, 2], LINESTYLE=[2, 255], "
      "PART_COLORS=[[255, 0, 0], [0, 255, 0]], SYMBOL=[s, s, s], LABEL_OFFSETS=[0.5, 0.25])");
  run("p->getproperty, ALL=a");
  EXPECT_EQ(run("print, n_tags(a)"), "36\n");
  // Tags stand in the order of the structure, and the same index is used for both below.
  // Properties that were not set still take one element, while PART_COLORS counts 3 * 2 = 6 bytes.
  const struct {
    const char *tag;
    const char *type;
    int n;  // elements
  } want[] = {{"ALPHA_CHANNEL", "FLOAT", 1},
              {"ANTIALIAS", "LONG", 1},
              {"CLIP_PLANES", "LONG", 1},
              {"COLOR", "BYTE", 3},
              {"COMPONENT_VERSION", "INT", 1},
              {"DEPTH_TEST_DISABLE", "LONG", 1},
              {"DEPTH_TEST_FUNCTION", "LONG", 1},
              {"DEPTH_WRITE_DISABLE", "LONG", 1},
              {"DOUBLE", "LONG", 1},
              {"HIDE", "LONG", 1},
              {"LABEL_NOGAPS", "BYTE", 1},
              {"LABEL_OBJECTS", "OBJREF", 1},
              {"LABEL_OFFSETS", "FLOAT", 2},
              {"LABEL_POLYLINES", "LONG", 1},
              {"LABEL_USE_VERTEX_COLOR", "BYTE", 1},
              {"LINESTYLE", "LONG", 2},
              {"NAME", "STRING", 1},
              {"PALETTE", "OBJREF", 1},
              {"PARENT", "OBJREF", 1},
              {"PART_COLORS", "BYTE", 6},
              {"PART_HIDE", "LONG", 1},
              {"POLYLINES", "LONG", 4},
              {"SHADER", "OBJREF", 1},
              {"SHADING", "LONG", 1},
              {"SYMBOL", "OBJREF", 3},
              {"THICK", "FLOAT", 1},
              {"USE_LABEL_COLOR", "BYTE", 1},
              {"USE_LABEL_ORIENTATION", "BYTE", 1},
              {"USE_TEXT_ALIGNMENTS", "BYTE", 1},
              {"VERT_COLORS", "LONG", 1},
              {"XCOORD_CONV", "DOUBLE", 2},
              {"XRANGE", "DOUBLE", 2},
              {"YCOORD_CONV", "DOUBLE", 2},
              {"YRANGE", "DOUBLE", 2},
              {"ZCOORD_CONV", "DOUBLE", 2},
              {"ZRANGE", "DOUBLE", 2}};
  // Ties the table to the loop bound below, which is written as 36 and indexes this array.
  static_assert(sizeof want / sizeof want[0] == 36);
  // The colon in the format ends the output when the names run out, so no separator follows the
  // last one and all 36 names fit on one line.
  const std::string names = run("print, tag_names(a), FORMAT='(36(A, :, \" \"))'");
  std::string expect;
  for (const auto &w : want) expect += std::string(expect.empty() ? "" : " ") + w.tag;
  EXPECT_EQ(names, expect + "\n");
  for (int i = 0; i < 36; ++i) {
    const std::string got = run(
        ("print, size(a.(" + std::to_string(i) + "), /TNAME), n_elements(a.(" + std::to_string(i) + "))").c_str());
    EXPECT_EQ(got, std::string(want[i].type) + " " + std::to_string(want[i].n) + "\n") << want[i].tag;
  }
  EXPECT_EQ(run("print, a.linestyle, a.polylines, a.label_offsets"), "2 255\n3 0 1 2\n0.500000 0.250000\n");
  // A property without a value holds -1, so the structure keeps the same tags whatever is set.
  EXPECT_EQ(run("print, a.part_hide, a.vert_colors, a.label_polylines"), "-1 -1 -1\n");
  EXPECT_EQ(run("print, a.symbol[2] eq s, size(a.part_colors, /DIMENSIONS)"), "1 3 2\n");
  // The references in ALL are counted: the symbol outlives the polyline.
  run("obj_destroy, p & p = 0");
  EXPECT_EQ(run("print, obj_valid(a.symbol[0])"), "1\n");
}

// ---- DRAWSELF ---------------------------------------------------------------------------

TEST_F(GrPolyline, DrawCallsInOrder) {
  make_destination();
  run("p = obj_new('JIXgrPolyline', [0., 1, 2], [0., 1, 0], POLYLINES=[3, 0, 1, 2], THICK=2.5, ANTIALIAS=2, "
      "SHADING=1, LINESTYLE=2)");
  // The graphic's COLOR comes back before the alpha channel.
  const std::vector<std::string> want = {"CreatePolyline",  "PushName",     "SetLighting",    "SetStyle",
                                         "SetThick",        "SetShading",   "SetAntialias",   "SetLineStyle",
                                         "DrawPolyline",    "SetLineStyle", "SetThick",       "SetColor",
                                         "SetAlphaChannel", "PopName",      "SetAlphaChannel"};
  // The whole sequence is compared, not just the presence of the calls: the device object is made
  // first, the state is set before DrawPolyline, and style, thickness, colour and alpha are put
  // back afterwards.
  EXPECT_EQ(drawself("p"), want);
  ASSERT_EQ(g_created.size(), 1u);
  const DescCopy &c = g_created[0];
  EXPECT_EQ(c.ownership, 0) << "the device polyline borrows the arrays";
  EXPECT_EQ(c.desc.renderer_flag, 1);
  EXPECT_EQ(c.desc.n_vertices, 3);
  EXPECT_EQ(c.desc.n_coords, 2);
  EXPECT_EQ(c.desc.precision, 0);
  EXPECT_EQ(c.conn, (std::vector<JIX_LONG>{3, 0, 1, 2}));
  EXPECT_EQ(c.desc.data_id, line_of("p")->data);
  // The same address, not just equal contents: the vertices are handed over from the heap variable
  // without a copy.
  EXPECT_EQ(c.desc.vertices, JIX_HeapVarHashFind(line_of("p")->data)->var.value.arr->data);
  EXPECT_EQ(first("PushName")->args[0], id_of("p"));
  EXPECT_EQ(first("SetStyle")->args[0], 1);
  EXPECT_EQ(first("SetThick")->args[0], 2.5);
  EXPECT_EQ(first("SetShading")->args[0], 1);
  EXPECT_EQ(first("SetAntialias")->args[0], 2);
  // LINESTYLE 2 reaches the device in the packed form that pairs use: repeat 2 in the high half
  // and the pattern 0x0F0F in the low half.
  EXPECT_EQ(first("SetLineStyle")->args[0], 0x20F0F);
  const auto &calls = rec_->calls();
  ASSERT_EQ(calls.size(), want.size());
  // 131071 is 65536 + 65535, a repeat of 1 with all sixteen pattern bits on, which is an unbroken
  // line.
  EXPECT_EQ(calls[9].args.at(0), 131071) << "the solid style comes back after the line";
  EXPECT_EQ(calls[10].args.at(0), 1.0);
  EXPECT_EQ(calls.back().args[0], 1.0);
  // The device object is reused while nothing changes and rebuilt after a
  // change; LINESTYLE 6 draws no line.
  EXPECT_EQ(drawself("p").front(), "PushName");
  // The draw starts with PushName where the first one started with CreatePolyline, because the
  // object made before is still valid.
  EXPECT_TRUE(g_created.empty());
  run("p->setproperty, LINESTYLE=6");
  drawself("p");
  EXPECT_TRUE(g_created.empty()) << "LINESTYLE does not mark the polyline dirty";
  EXPECT_EQ(rec_->count("DrawPolyline"), 0);
  run("p->setproperty, THICK=3");
  drawself("p");
  // THICK does mark the polyline dirty, unlike LINESTYLE, so the same draw now makes a new device
  // object.
  EXPECT_EQ(g_created.size(), 1u);
}

TEST_F(GrPolyline, PartColorsAndPartHideNeedPolylines) {
  make_destination();
  run("p = obj_new('JIXgrPolyline', [0., 1, 2], [0., 1, 0], PART_COLORS=[[255, 0, 0]])");
  std::vector<std::string> names = drawself("p");
  // The refusal comes before the device object is made, so neither a create nor a draw may be
  // recorded.
  EXPECT_TRUE(g_created.empty());
  EXPECT_EQ(rec_->count("DrawPolyline"), 0);
  EXPECT_NE(squeeze(jixtest::captured(), true).find("PART_COLORS property cannot be set without POLYLINES"),
            std::string::npos)
      << jixtest::captured();
  // With VERT_COLORS, PART_COLORS is not used and the draw succeeds.
  run("p->setproperty, VERT_COLORS=[[0, 0, 255], [0, 255, 0], [255, 0, 0]]");
  drawself("p");
  ASSERT_EQ(g_created.size(), 1u);
  EXPECT_NE(g_created[0].desc.vertex_colors, nullptr);
  // With colours per vertex the part colours are left out of the descriptor altogether, so the
  // missing POLYLINES no longer matters.
  EXPECT_EQ(g_created[0].desc.part_colors, nullptr);
  run("q = obj_new('JIXgrPolyline', [0., 1], [0., 1], PART_HIDE=[1])");
  drawself("q");
  EXPECT_EQ(rec_->count("DrawPolyline"), 0);
  run("q->setproperty, POLYLINES=[2, 0, 1]");
  drawself("q");
  ASSERT_EQ(g_created.size(), 1u);
  // One flag for one polyline. The same PART_HIDE stopped the draw above; only the connectivity
  // list was added.
  EXPECT_EQ(g_created[0].desc.n_part_hide, 1);
}

TEST_F(GrPolyline, AChangedPaletteRebuildsAColouredPolyline) {
  make_destination();
  run("pal = obj_new('JIXgrPalette') & pal->loadct, 0");
  JIX_DS_CONTEXT *ctx = rec_->context();
  ctx->palette = static_cast<JIX_LONG>(id_of("pal"));
  run("p = obj_new('JIXgrPolyline', [0., 1], [0., 1], VERT_COLORS=[10, 20])");
  run("q = obj_new('JIXgrPolyline', [0., 1], [0., 1])");
  // Both lines are drawn once so that each has a device object before the palette changes. The
  // third draw shows that p is reused as long as the palette stays as it was.
  drawself("p");
  drawself("q");
  drawself("p");
  EXPECT_TRUE(g_created.empty());
  run("pal->setrgb, 10, 1, 2, 3");
  drawself("p");
  EXPECT_EQ(g_created.size(), 1u) << "the colours depend on the palette";
  drawself("q");
  EXPECT_TRUE(g_created.empty()) << "no colours: the palette does not matter";
  // The context is a test object that would go on naming the palette by its identifier, so it is
  // reset before the palette is destroyed.
  ctx->palette = 0;
  run("obj_destroy, pal");
}

TEST_F(GrPolyline, SymbolsCycleThroughTheVisitOrder) {
  make_destination();
  run("s1 = obj_new('JIXgrSymbol', 1) & s2 = obj_new('JIXgrSymbol', 2) & s3 = obj_new('JIXgrSymbol', 3)");
  // Seven vertices, three symbols and two colours are used on purpose: with lists of different
  // lengths the colours must cycle by themselves, with a period of two.
  run("p = obj_new('JIXgrPolyline', findgen(7), findgen(7), SYMBOL=[s1, s2, s3], LINESTYLE=6, "
      "VERT_COLORS=[[255, 0, 0], [0, 0, 255]])");
  drawself("p");
  // LINESTYLE 6 draws no line but the symbols (which draw their own
  // shapes after their colour is set).
  const std::vector<std::string> names = rec_->names();
  const auto draw = std::find(names.begin(), names.end(), "DrawPolyline");
  const auto colour = std::find(names.begin(), names.end(), "SetColor");
  EXPECT_LT(colour - names.begin(), draw - names.begin());
  std::vector<double> colours;
  for (const auto &c : rec_->calls())
    if (std::string(c.name) == "SetColor") colours.push_back(c.args[0]);
  // A colour is packed with red in the lowest byte, blue times 65536 and the alpha value in the
  // top byte, so an opaque red is 255 + 255 * 16777216.
  const double red = 255, blue = 255.0 * 65536;
  const double opaque = 255.0 * 16777216;
  // One colour per vertex, then the graphic's own colour comes back.
  ASSERT_EQ(colours.size(), 8u);
  // The last entry is the graphic's own colour put back after the symbols, not the colour of a
  // vertex.
  colours.pop_back();
  EXPECT_EQ(colours, (std::vector<double>{red + opaque, blue + opaque, red + opaque, blue + opaque, red + opaque,
                                          blue + opaque, red + opaque}));
  // A connectivity list sets the order: vertex 3 twice.
  run("p->setproperty, POLYLINES=[2, 3, 0, 1, 3]");
  drawself("p");
  colours.clear();
  for (const auto &c : rec_->calls())
    if (std::string(c.name) == "SetColor") colours.push_back(c.args[0]);
  // The list holds the groups 3, 0 and 3, so three symbols are drawn, one per visit and not one
  // per vertex; the extra call restores the graphic's colour.
  EXPECT_EQ(colours.size(), 3u + 1u);
}

TEST_F(GrPolyline, OneTextWithSeveralStringsIsDrawnOnce) {
  make_destination();
  // Labels are not drawn at quality 0, so the count below would be zero without this.
  rec_->context()->quality = 2;
  run("t = obj_new('JIXgrText', ['a', 'b', 'c']) & u = obj_new('JIXgrText', ['a', 'b', 'c'])");
  run("p = obj_new('JIXgrPolyline', [0., 10], [0., 0], LABEL_OBJECTS=t)");
  drawself("p");
  const int with_labels = rec_->count("PushMatrix");
  ASSERT_NE(line_of("p")->label_info, 0);
  EXPECT_GT(with_labels, 0) << rec_->log();
  // The text u has the same strings as t but sits in a model, which gives a count for a plain text
  // draw to compare with.
  run("q = obj_new('JIXgrPolyline', [0., 10], [0., 0]) & m = obj_new('JIXgrModel') & m->add, u");
  run("u->draw, dest, view");
  rec_->clear();
  run("u->drawself, dest, view");
  // If the label code drew the whole text for each of its three strings, the count for t would be
  // three times that for u.
  EXPECT_EQ(with_labels, rec_->count("PushMatrix")) << "the text's own draw, not once per string";
}

TEST_F(GrPolyline, LowQualityDrawsNoLabels) {
  make_destination();
  run("t = obj_new('JIXgrText', 'abc') & p = obj_new('JIXgrPolyline', [0., 10], [0., 0], LABEL_OBJECTS=t)");
  rec_->context()->quality = 0;
  // The line itself must still be drawn at this quality; only the labels drop out.
  drawself("p");
  EXPECT_EQ(rec_->count("DrawPolyline"), 1);
  EXPECT_EQ(rec_->count("PushMatrix"), 0) << "no text drawn";
  rec_->context()->quality = 2;
}

// ---- Faults mended ----------------------------------------------------------------------

TEST_F(GrPolyline, ARefusedDataLeavesThePrecisionOfTheArrayHeld) {
  make_destination();
  run("p = obj_new('JIXgrPolyline', [0., 1, 2], [0., 1, 0])");
  // The array is DOUBLE but has a shape that is refused. Precision must not change ahead of the
  // refusal, since the FLOAT array is still the one held.
  EXPECT_NE(code_of("p->setproperty, DATA=dindgen(4, 5)"), 0);
  EXPECT_EQ(run("p->getproperty, DOUBLE=d, DATA=v & print, d, size(v, /TNAME)"), "0FLOAT\n");
  drawself("p");
  ASSERT_EQ(g_created.size(), 1u);
  // Were the descriptor to say DOUBLE over FLOAT data, a reader would take two values as one and
  // run past the end of the array.
  EXPECT_EQ(g_created[0].desc.precision, 0) << "FLOAT vertices are described as FLOAT";
  // A DOUBLE array accepted makes the polyline DOUBLE.
  run("p->setproperty, DATA=[[0d, 0], [1, 1]]");
  EXPECT_EQ(run("p->getproperty, DOUBLE=d, DATA=v & print, d, size(v, /TNAME)"), "1DOUBLE\n");
  drawself("p");
  ASSERT_EQ(g_created.size(), 1u);
  EXPECT_EQ(g_created[0].desc.precision, 1);
}

TEST_F(GrPolyline, ConnectivityIsCheckedAgainAfterSharedDataShrank) {
  make_destination();
  run("g = obj_new('JIXgrPolygon', findgen(5), findgen(5))");
  run("p = obj_new('JIXgrPolyline', SHARE_DATA=g, POLYLINES=[3, 0, 1, 2, 2, 3, 4])");
  // The line q has the same list but is not drawn, so its list is still unchecked when GETPROPERTY
  // asks for it at the end.
  run("q = obj_new('JIXgrPolyline', SHARE_DATA=g, POLYLINES=[3, 0, 1, 2, 2, 3, 4])");
  drawself("p");
  ASSERT_EQ(g_created.size(), 1u);
  EXPECT_EQ(g_created[0].conn, (std::vector<JIX_LONG>{3, 0, 1, 2, 2, 3, 4}));
  // The polygon shrinks from five vertices to three, which leaves the numbers 3 and 4 in both
  // lists pointing past the data, although nothing was set on the polylines themselves.
  run("g->setproperty, DATA=[[0., 0], [1, 1], [2, 0]]");
  drawself("p");
  ASSERT_EQ(g_created.size(), 1u);
  EXPECT_EQ(g_created[0].desc.n_vertices, 3);
  // Walks the list group by group: a count, then that many vertex numbers. A negative count ends
  // the list.
  for (size_t i = 0; i < g_created[0].conn.size();) {
    const JIX_LONG n = g_created[0].conn[i];
    if (n < 0) break;
    for (JIX_LONG k = 1; k <= n; ++k) EXPECT_LT(g_created[0].conn[i + k], 3) << "index past the vertices";
    i += static_cast<size_t>(n) + 1;
  }
  // GETPROPERTY checks the list again too, with its report.
  EXPECT_EQ(run("q->getproperty, POLYLINES=c & print, c"),
            "% JIXGRPOLYLINE::GETPROPERTY: Error, invalid connectivity list detected\n"
            "(invalid vertex reference).\n3 0 1 2 0 0 0\n");
}

TEST_F(GrPolyline, SymbolLabelsKeepTheTwoPolylinesApart) {
  make_destination();
  run("s = obj_new('JIXgrSymbol', 1, SIZE=0.05)");
  // Two separate lines, vertices 0 and 1 at Y = 0 and vertices 2 and 3 at Y = 5, with one symbol
  // label on each.
  run("p = obj_new('JIXgrPolyline', [0., 10, 0, 10], [0., 0, 5, 5], POLYLINES=[2, 0, 1, 2, 2, 3], "
      "LABEL_OBJECTS=[s, s], LABEL_POLYLINES=[0, 1])");
  drawself("p");
  ASSERT_EQ(g_created.size(), 1u);
  const DescCopy &c = g_created[0];
  ASSERT_FALSE(c.conn.empty()) << "the labels were placed: a gapped list, not one strip of all vertices";
  // No group joins a vertex of the first polyline to one of the second.
  for (size_t i = 0; i < c.conn.size();) {
    const JIX_LONG n = c.conn[i];
    // A count of zero ends the walk as well as a negative one.
    if (n <= 0) break;
    bool first_line = false, second_line = false;
    // Only vertices 0 through 3 are sorted into the two lines; other numbers in the gapped list
    // are passed over.
    for (JIX_LONG k = 1; k <= n; ++k) {
      const JIX_LONG v = c.conn[i + k];
      if (v == 0 || v == 1) first_line = true;
      if (v == 2 || v == 3) second_line = true;
    }
    EXPECT_FALSE(first_line && second_line);
    i += static_cast<size_t>(n) + 1;
  }
}

TEST_F(GrPolyline, LabelObjectsThatAreGoneAreSkipped) {
  make_destination();
  run("t = obj_new('JIXgrText', 'abc') & u = obj_new('JIXgrText', 'def')");
  run("p = obj_new('JIXgrPolyline', [0., 10], [0., 0], LABEL_OBJECTS=[t, u])");
  drawself("p");
  run("obj_destroy, t");
  // The error state is cleared after the text is destroyed, so the code checked below can only
  // come from the second draw.
  JIX_MessageResetSysvErrorState();
  drawself("p");
  EXPECT_EQ(jix::error_state_code(), 0) << jixtest::captured();
  // One PopName shows that the draw got through to its closing calls and did not stop at the
  // missing label.
  EXPECT_EQ(rec_->count("PopName"), 1);
}

// ---- Restored objects and the session reset ------------------------------------------------

TEST_F(GrPolyline, ARestoredOlderLayoutIsUpgradedAtItsFirstMethodCall) {
  run("s = obj_new('JIXgrSymbol', 2) & t = obj_new('JIXgrText', 'x')");
  run("p = obj_new('JIXgrPolyline', [0., 1], [0., 1], POLYLINES=[2, 0, 1], LABEL_OBJECTS=t)");
  JIX_HEAPVAR *hv = hv_of("p");
  GrPolylineView *p = jix::gr_polyline_part(hv);
  // As RESTORE leaves an object of an older file: SYMBOL names the symbol,
  // LABEL_INFO is an address of another session, the private heap
  // variables have lost their mark.
  JIX_HVID s = id_of("s");
  // The field set next holds a reference of its own, so the count is raised first. Without that,
  // letting go of the reference later would take one that belongs to the variable s.
  JIX_HeapIncrRefCount(&s, 1);
  p->symbol = s;
  // Any use or freeing of this address would fail, so the upgrade has to drop it unread.
  p->label_info = 0x1234560;
  JIX_HeapVarHashFind(p->polylines)->flags &= ~JIX_HV_NOAUTO;
  // Cleared so that finding the bit set later shows that the upgrade asked for the labels to be
  // built again.
  p->polylineflags &= ~0x2;
  // This mark is what tells the next method call that the object came from a file and needs the
  // upgrade.
  hv->flags |= JIX_HV_STALE;
  EXPECT_EQ(run("p->getproperty, SYMBOL=sy & print, n_elements(sy), obj_valid(sy[0]), sy[0] eq s"), "1 1 1\n");
  p = line_of("p");
  EXPECT_EQ(p->symbol, 0u);
  EXPECT_EQ(p->label_info, 0);
  EXPECT_TRUE(p->polylineflags & 0x2);
  // The single reference from SYMBOL has moved to PSYMBOL as an array of one element, the form the
  // rest of the code works with.
  JIX_HEAPVAR *ps = JIX_HeapVarHashFind(p->psymbol);
  ASSERT_NE(ps, nullptr);
  EXPECT_TRUE(ps->flags & JIX_HV_NOAUTO);
  EXPECT_EQ(ps->var.type, JIX_TYP_OBJREF);
  EXPECT_TRUE(ps->var.flags & JIX_VAR_ARRAY);
  EXPECT_TRUE(JIX_HeapVarHashFind(p->polylines)->flags & JIX_HV_NOAUTO);
  // The mark is cleared, so the upgrade happens once and later calls do not throw away good
  // addresses.
  EXPECT_FALSE(hv_of("p")->flags & JIX_HV_STALE);
  run("obj_destroy, p");
  EXPECT_EQ(run("print, obj_valid(s)"), "1\n") << "the symbol itself stays";
}

TEST_F(GrPolyline, ARestoredPolylineDestroyedAtOnceFreesNoStaleAddress) {
  run("s = obj_new('JIXgrSymbol', 2) & p = obj_new('JIXgrPolyline', [0., 1], [0., 1])");
  JIX_HEAPVAR *hv = hv_of("p");
  GrPolylineView *p = jix::gr_polyline_part(hv);
  JIX_HVID s = id_of("s");
  JIX_HeapIncrRefCount(&s, 1);
  p->symbol = s;
  p->label_info = 0x1234560;
  // No method runs between this mark and OBJ_DESTROY, so the cleanup itself has to see it before
  // it deals with label_info.
  hv->flags |= JIX_HV_STALE;
  run("obj_destroy, p");
  EXPECT_EQ(run("print, obj_valid(p), obj_valid(s)"), "0 1\n");
}

TEST_F(GrPolyline, SessionResetFreesTheLabelRecord) {
  run("t = obj_new('JIXgrText', 'x') & p = obj_new('JIXgrPolyline', [0., 1], [0., 1], LABEL_OBJECTS=t)");
  JIX_HEAPVAR *hv = hv_of("p");
  // Builds the label record directly, so the test needs no destination and no draw.
  JIX_igPolylineLabelInfoBuild(hv);
  GrPolylineView *p = jix::gr_polyline_part(hv);
  ASSERT_NE(p->label_info, 0);
  auto *info = jix::pointer_of<JIX_GR_LABEL_INFO>(p->label_info);
  // Read now, since the record is freed by the reset below.
  const JIX_HVID conn = info->gapped_conn;
  // The heap may already have lost the record's heap variables.
  if (conn && JIX_HeapVarHashFind(conn)) JIX_HeapVarDelete(conn, nullptr, 0);
  // The reset has to cope with a record whose connectivity variable may already have been deleted.
  JIX_igPolylineSessionReset(hv);
  EXPECT_EQ(p->label_info, 0) << "freed (the sanitizer sees a leak otherwise)";
  // A restored object's address is never freed.
  p->label_info = 0x7777770;
  hv->flags |= JIX_HV_STALE;
  JIX_igPolylineSessionReset(hv);
  // The address is set to zero without being freed because the object was marked as restored, and
  // the mark goes with it.
  EXPECT_EQ(p->label_info, 0);
  EXPECT_FALSE(hv->flags & JIX_HV_STALE);
}

TEST_F(GrPolyline, SaveAndRestore) {
  const std::string file = testing::TempDir() + "gpolyline_save.sav";
  run(("p = obj_new('JIXgrPolyline', [0., 1, 2], [2., 4, 3], POLYLINES=[3, 0, 1, 2], LINESTYLE=[3, 255], "
       "LABEL_OFFSETS=[0.5]) & save, p, FILENAME='" +
       file + "'")
          .c_str());
  // The variable is overwritten too, so what the later statements find in p can only have come
  // from the file.
  run("obj_destroy, p & p = 0");
  run(("restore, '" + file + "'").c_str());
  // RESTORE sets the mark; the GETPROPERTY that follows is the first method call, and after it the
  // mark must be gone.
  EXPECT_TRUE(hv_of("p")->flags & JIX_HV_STALE);
  EXPECT_EQ(run("p->getproperty, LINESTYLE=l, POLYLINES=c, YRANGE=yr & print, l, c & print, yr"),
            "3 255\n3 0 1 2\n2.0000000 4.0000000\n");
  EXPECT_FALSE(hv_of("p")->flags & JIX_HV_STALE);
  // The private heap variables have their mark again, which the upgrade puts back.
  EXPECT_TRUE(JIX_HeapVarHashFind(line_of("p")->label_offsets)->flags & JIX_HV_NOAUTO);
  run("obj_destroy, p");
  std::remove(file.c_str());
}

}  // namespace
