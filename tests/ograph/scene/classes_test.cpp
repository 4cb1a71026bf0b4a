// The built-in graphics, interactive-tools and region classes as start-up
// leaves them: class records and superclasses, the expanded tag lists with
// their naming rules, types and fixed dimensions, the instance views against
// the definer's tag offsets, and the restored mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ograph/scene/class_table.hpp"
#include "ograph/scene/classes.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/heap/obj.hpp"
#include "runtime/messages/unwind.hpp"
#include "support/statements.hpp"

namespace {

// Every built-in definition in start-up order: its kind, the number of tags
// it declares itself, and its superclasses in order.
struct Row {
  // Upper case, because the table test compares it by string with the name the start-up table
  // keeps.
  const char *name;
  // False for plain structures. Their definition has a null class record, and their tags carry no
  // _TOP or _BOTTOM marker.
  bool is_class;
  bool hidden;  // definition flag 0x10
  // Counts the closing and opening markers and the version tag too, but nothing inherited.
  // JIXGRVIEWGROUP, with 3, declares just its _TOP, its version and its _BOTTOM.
  int own;
  // The order matters: the expanded tag list joins the superclasses' lists in this order, so
  // swapping two names describes a different instance layout.
  std::vector<const char *> supers;
};

// Row i must describe the definition numbered i + 1, since the first test compares the two tables
// by index. Superclasses stand before the classes that inherit from them. The vector is built on
// the first call and lives to the end of the program, so pointers into it, as row_of returns, stay
// valid.
const std::vector<Row> &rows() {
  static const std::vector<Row> r = {
      {"JIXITCOMPONENT", true, true, 14, {}},
      {"JIXGRCOMPONENT", true, true, 5, {"JIXITCOMPONENT"}},
      {"JIXITPARAMETERDESCRIPTOR", true, true, 5, {"JIXITCOMPONENT"}},
      {"JIXITPROPERTYDESCRIPTOR", true, true, 12, {}},
      {"JIXITPROPERTYVALUE", true, true, 5, {}},
      {"JIX_CONTAINER", true, false, 6, {}},
      {"JIX_CONTAINER_NODE", false, true, 3, {}},
      {"JIXGRCONTAINER", true, true, 4, {"JIX_CONTAINER", "JIXGRCOMPONENT"}},
      {"JIXGRDATA", true, true, 4, {"JIX_CONTAINER"}},
      {"JIXGRMODEL", true, false, 10, {"JIXGRCONTAINER"}},
      {"JIXGRSCENE", true, false, 5, {"JIXGRCONTAINER"}},
      {"JIXGRVIEW", true, false, 16, {"JIXGRCONTAINER"}},
      {"JIXGRVIEWGROUP", true, false, 3, {"JIXGRCONTAINER"}},
      {"JIXGRSRCDEST", true, true, 16, {"JIXITCOMPONENT"}},
      {"JIXGRBUFFER", true, false, 5, {"JIXGRSRCDEST"}},
      {"JIXGRCLIPBOARD", true, false, 5, {"JIXGRSRCDEST"}},
      {"JIXGRPDF", true, false, 7, {"JIXGRSRCDEST"}},
      {"JIXGRPRINTER", true, false, 7, {"JIXGRSRCDEST"}},
      {"JIXGRVRML", true, false, 8, {"JIXGRSRCDEST"}},
      {"JIXGRWINDOW", true, false, 24, {"JIXGRSRCDEST"}},
      {"JIXITWINDOW", true, false, 7, {"JIXGRWINDOW"}},
      {"JIXGRGRAPHIC", true, true, 21, {"JIXGRCOMPONENT"}},
      {"JIXGRAXIS", true, false, 39, {"JIXGRGRAPHIC"}},
      {"JIXGRAXISLEVELDATA", false, true, 7, {}},
      {"JIXGRCONTOUR", true, false, 45, {"JIXGRGRAPHIC"}},
      {"JIXGRIMAGE", true, false, 27, {"JIXGRGRAPHIC"}},
      {"JIXIMAGETILE", false, false, 6, {}},
      {"JIXGRLIGHT", true, false, 11, {"JIXGRGRAPHIC"}},
      {"JIXGRPLOT", true, false, 17, {"JIXGRGRAPHIC"}},
      {"JIXGRPOLYGON", true, false, 28, {"JIXGRGRAPHIC"}},
      {"JIXGRPOLYLINE", true, false, 23, {"JIXGRGRAPHIC"}},
      {"JIXANROI", true, false, 14, {}},
      {"JIXGRROI", true, false, 8, {"JIXANROI", "JIXGRGRAPHIC"}},
      {"JIXANROIGROUP", true, false, 7, {"JIX_CONTAINER"}},
      {"JIXGRROIGROUP", true, false, 3, {"JIXANROIGROUP", "JIXGRGRAPHIC"}},
      {"JIXGRSURFACE", true, false, 27, {"JIXGRGRAPHIC"}},
      {"JIXGRTEXT", true, false, 19, {"JIXGRGRAPHIC"}},
      {"JIXGRVOLUME", true, false, 17, {"JIXGRGRAPHIC"}},
      {"JIXGRFONT", true, false, 11, {}},
      {"JIXGRPALETTE", true, false, 13, {}},
      {"JIXGRPATTERN", true, false, 10, {}},
      {"JIXGRSHADER", true, false, 11, {}},
      {"JIXGRFILTERCHAIN", true, false, 5, {"JIX_CONTAINER"}},
      {"JIXGRSHADER_VARIABLE", false, true, 3, {}},
      {"JIXGRSYMBOL", true, false, 13, {}},
      {"JIXGRTESSELLATOR", true, false, 8, {}},
      {"JIXGRTESSELLATOR_NODE", false, true, 7, {}},
  };
  return r;
}

JIX_STRUCT_DEF *def(const char *name) { return JIX_StructGetNamedDefByStr(name); }

// Reads the definition's expanded list, so inherited tags come out too, in instance order.
std::vector<std::string> tag_names(JIX_STRUCT_DEF *sdef) {
  std::vector<std::string> out;
  for (int i = 0; i < sdef->ntags; ++i) out.emplace_back(sdef->tags[i].id->name);
  return out;
}

// Gives null for a name that has no row. expanded_count dereferences the result unchecked, so a
// superclass named in a row needs a row of its own.
const Row *row_of(const std::string &name) {
  for (const Row &r : rows())
    if (name == r.name) return &r;
  return nullptr;
}

// The expanded count: the superclasses' expanded lists, then the own tags.
int expanded_count(const Row &r) {
  // Recurses through the superclasses. For JIXGRMODEL: 10 own tags, plus 4 of JIXGRCONTAINER, 6 of
  // JIX_CONTAINER, 5 of JIXGRCOMPONENT and 14 of JIXITCOMPONENT, 39 in all. A superclass reached
  // by two routes would be counted twice; in this table none is.
  int n = r.own;
  for (const char *s : r.supers) n += expanded_count(*row_of(s));
  return n;
}

// The version tag a class's INIT writes, second among its own tags.
std::string version_tag(const std::string &name) {
  // The names tested here break the naming rule, and their tag is spelled out. For JIXITWINDOW the
  // second own tag is a flags word and not a version at all.
  if (name == "JIXGRPDF") return "JIXGRCLIPBOARDVERSION";
  if (name == "JIXITPROPERTYVALUE") return "JIXITPROPVALUEVERSION";
  if (name == "JIX_CONTAINER") return "JIXCONTAINERVERSION";
  if (name == "JIXITWINDOW") return "JIXITWINDOWFLAGS";
  if (name == "JIXGRPALETTE") return "JIXGRPALETTE_SERIALNUM";
  // The regular case: JIXGRMODEL gives JIXGRMODELVERSION. The caller asks for classes alone, as
  // plain structures have no such tag.
  return name + "VERSION";
}

// Offset from the start of the whole instance, not from a marker. A missing tag raises here,
// whereas MSG_RET would give -1, which could slip into the subtractions below as if it were a real
// offset.
JIX_MEMINT offset(JIX_STRUCT_DEF *sdef, const char *tag) {
  return JIX_StructTagInfoByName(sdef, tag, MSG_LONGJMP, nullptr);
}

class Classes : public jixtest::StatementTest {};

TEST_F(Classes, DefinitionsInOrderWithTheirFlags) {
  std::span<const jix::BuiltinClassRow> table = jix::builtin_class_rows();
  // Fatal on a mismatch, because the loop indexes both tables with the same i.
  ASSERT_EQ(table.size(), rows().size());
  for (size_t i = 0; i < rows().size(); ++i) {
    const Row &r = rows()[i];
    SCOPED_TRACE(r.name);
    EXPECT_STREQ(table[i].name, r.name);
    // Numbers start at 1, so row 0, JIXITCOMPONENT, is definition 1 and the last row,
    // JIXGRTESSELLATOR_NODE, is 47.
    EXPECT_EQ(table[i].number, static_cast<int>(i) + 1);
    // Bit 0x20 is expected on every row and a hidden definition adds 0x10, which makes 0x30.
    EXPECT_EQ(table[i].flags, r.hidden ? 0x30 : 0x20);
    JIX_STRUCT_DEF *sdef = def(r.name);
    ASSERT_NE(sdef, nullptr);
    // Compares pointers: the lookup by number and the lookup by name must reach one and the same
    // definition, not two equal ones.
    EXPECT_EQ(jix::builtin_class_def(table[i].number), sdef);
    // The two container definitions come from the core's own start-up
    // structures, made first; the node's is hidden all the same.
    EXPECT_EQ(sdef->flags & 0x30, r.hidden ? 0x30 : 0x20);
  }
  // The 47 rows take the numbers 1 to 47, so 0 and 48 are the nearest numbers outside either end.
  // A row added to the table makes 48 valid, and the check below has to move with it.
  EXPECT_EQ(jix::builtin_class_def(0), nullptr);
  EXPECT_EQ(jix::builtin_class_def(48), nullptr);
}

TEST_F(Classes, ClassRecordsWithTheirSuperclassesInOrder) {
  for (const Row &r : rows()) {
    SCOPED_TRACE(r.name);
    JIX_STRUCT_DEF *sdef = def(r.name);
    ASSERT_NE(sdef, nullptr);
    if (!r.is_class) {
      // The null record is what tells a plain structure from a class; the view test further down
      // skips definitions by the same sign.
      EXPECT_EQ(sdef->object, nullptr);
      continue;
    }
    JIX_OBJ_DEF *cls = sdef->object;
    ASSERT_NE(cls, nullptr);
    // Inserting a class name that already exists must hand back the existing record, so the record
    // found by name and the one hanging from the structure definition are the same.
    EXPECT_EQ(JIX_ObjInsertDef(sdef->id, 0, nullptr, 0, MSG_RET), cls);
    std::vector<JIX_IDENT *> supers = jix::obj_superclass_names(sdef->id);
    // Fatal on a mismatch, since the next loop reads supers[k] up to the length of the row's list.
    ASSERT_EQ(supers.size(), r.supers.size());
    for (size_t k = 0; k < r.supers.size(); ++k) EXPECT_STREQ(supers[k]->name, r.supers[k]);
  }
  // Inheritance reaches through every level.
  EXPECT_TRUE(JIX_ObjContainsClassByStr(def("JIXGRMODEL")->object, "JIXITCOMPONENT", 0, 0, 0));
  // Both routes out of JIXGRCONTAINER count: JIX_CONTAINER is its first superclass, and
  // JIXITCOMPONENT lies behind its second, JIXGRCOMPONENT.
  EXPECT_TRUE(JIX_ObjContainsClassByStr(def("JIXGRMODEL")->object, "JIX_CONTAINER", 0, 0, 0));
  EXPECT_TRUE(JIX_ObjContainsClassByStr(def("JIXITWINDOW")->object, "JIXGRSRCDEST", 0, 0, 0));
  // A window gets JIXITCOMPONENT through JIXGRSRCDEST, which bypasses JIXGRCOMPONENT, so graphics
  // component accessors do not apply to it.
  EXPECT_FALSE(JIX_ObjContainsClassByStr(def("JIXGRWINDOW")->object, "JIXGRCOMPONENT", 0, 0, 0));
  // A region group has both a container part and a graphics component part, but through separate
  // superclasses, so it is not a JIXGRCONTAINER.
  EXPECT_FALSE(JIX_ObjContainsClassByStr(def("JIXGRROIGROUP")->object, "JIXGRCONTAINER", 0, 0, 0));
}

// Each expanded list is its superclasses' lists in order followed by its own
// tags, which for a class run from <NAME>_TOP, its version tag, to
// <NAME>_BOTTOM.
TEST_F(Classes, ExpandedTagListsConcatenateTheSuperclasses) {
  for (const Row &r : rows()) {
    SCOPED_TRACE(r.name);
    std::vector<std::string> tags = tag_names(def(r.name));
    // Must hold before the list is cut below: the iterators run expected.size() places in, and
    // front(), back() and own[1] need the own tags to be there.
    ASSERT_EQ(static_cast<int>(tags.size()), expanded_count(r));
    std::vector<std::string> expected;
    for (const char *s : r.supers) {
      // One level is enough, because the superclass's own definition already holds its expanded
      // list.
      std::vector<std::string> part = tag_names(def(s));
      expected.insert(expected.end(), part.begin(), part.end());
    }
    ASSERT_EQ(std::vector<std::string>(tags.begin(), tags.begin() + static_cast<long>(expected.size())), expected);
    std::vector<std::string> own(tags.begin() + static_cast<long>(expected.size()), tags.end());
    ASSERT_EQ(static_cast<int>(own.size()), r.own);
    const std::string name = r.name;
    if (r.is_class) {
      EXPECT_EQ(own.front(), name + "_TOP");
      EXPECT_EQ(own[1], version_tag(name));
      EXPECT_EQ(own.back(), name + "_BOTTOM");
      // Besides standing in the right place, the markers must be found by name, since that is how
      // a part is located inside an instance.
      for (const char *marker : {"_TOP", "_BOTTOM"})
        EXPECT_EQ(JIX_StructTagInfoByName(def(r.name), (name + marker).c_str(), MSG_RET, nullptr) >= 0, true);
    } else {
      for (const std::string &t : own)
        EXPECT_EQ(t.find("_TOP") == std::string::npos && t.find("_BOTTOM") == std::string::npos, true) << t;
    }
  }
  // 21 own tags plus 5 of JIXGRCOMPONENT and 14 of JIXITCOMPONENT.
  EXPECT_EQ(JIX_StructNumTags(def("JIXGRGRAPHIC")), 40);
  // 4 own tags plus 6 of JIX_CONTAINER, 5 of JIXGRCOMPONENT and 14 of JIXITCOMPONENT.
  EXPECT_EQ(JIX_StructNumTags(def("JIXGRCONTAINER")), 29);
  // The palette's serial number lies before its version tag; the PDF
  // destination carries the clipboard's version name and no name of its own.
  EXPECT_EQ(JIX_StructTagInfoByName(def("JIXGRPDF"), "JIXGRPDFVERSION", MSG_RET, nullptr), -1);
  // The version tag of the parent class JIXGRWINDOW is inherited, while JIXITWINDOW adds none
  // under its own name.
  EXPECT_GE(JIX_StructTagInfoByName(def("JIXITWINDOW"), "JIXGRWINDOWVERSION", MSG_RET, nullptr), 0);
  EXPECT_EQ(JIX_StructTagInfoByName(def("JIXITWINDOW"), "JIXITWINDOWVERSION", MSG_RET, nullptr), -1);
  // A model lists the container's tags first, so its component part is not
  // at the start of the instance.
  std::vector<std::string> model = tag_names(def("JIXGRMODEL"));
  // The positions are running sums of the parts before them: 6 container tags, then 14 more to
  // reach 20, 5 more to 25 and 4 more to 29, where the model's own ten begin.
  EXPECT_EQ(model.front(), "JIX_CONTAINER_TOP");
  EXPECT_EQ(model[6], "JIXITCOMPONENT_TOP");
  EXPECT_EQ(model[20], "JIXGRCOMPONENT_TOP");
  EXPECT_EQ(model[25], "JIXGRCONTAINER_TOP");
  EXPECT_EQ(model[29], "JIXGRMODEL_TOP");
}

// Types and fixed dimensions that SAVE files match on.
TEST_F(Classes, TagTypesAndFixedDimensions) {
  struct Case {
    const char *sdef, *tag;
    int type;
    JIX_MEMINT count;  // 0: scalar
  } cases[] = {
      {"JIXGRVOLUME", "COLORTABLE", JIX_TYP_BYTE, 1536},
      {"JIXGRVOLUME", "OPACITYTABLE", JIX_TYP_BYTE, 512},
      {"JIXGRVOLUME", "CUTPLANES", JIX_TYP_FLOAT, 48},
      {"JIXGRVOLUME", "DATA", JIX_TYP_PTR, 4},
      {"JIXGRVOLUME", "BOUNDS", JIX_TYP_LONG, 6},
      {"JIXGRMODEL", "TRANSFORM", JIX_TYP_DOUBLE, 16},
      {"JIXGRTEXT", "RECOMP_CTM", JIX_TYP_DOUBLE, 16},
      {"JIXGRAXIS", "MONTHS", JIX_TYP_STRING, 12},
      {"JIXGRAXIS", "DAYS_OF_WEEK", JIX_TYP_STRING, 7},
      {"JIXGRCONTOUR", "LABEL_UNIT_CODE", JIX_TYP_BYTE, 0},
      {"JIXGRCONTOUR", "LEVELINFO", JIX_TYP_LONG64, 0},
      {"JIXGRSHADER", "_SERIALNUM", JIX_TYP_ULONG, 0},
      {"JIXGRPALETTE", "JIXGRPALETTE_SERIALNUM", JIX_TYP_DOUBLE, 0},
      {"JIXGRWINDOW", "PARENT", JIX_TYP_LONG64, 0},
      {"JIXGRWINDOW", "ZOOM_NSTEP", JIX_TYP_INT, 0},
      {"JIXGRMODEL", "PARENT", JIX_TYP_OBJREF, 0},
      {"JIXGRCONTAINER", "ISDYING", JIX_TYP_INT, 0},
      {"JIXITPROPERTYDESCRIPTOR", "INT_VALID_RANGE", JIX_TYP_LONG64, 3},
      {"JIXGRSRCDEST", "RESOLUTION", JIX_TYP_DOUBLE, 2},
      {"JIXGRPDF", "LOCATION", JIX_TYP_FLOAT, 4},
      {"JIXGRIMAGE", "SUB_RECT", JIX_TYP_FLOAT, 4},
      {"JIXGRSYMBOL", "DATA", JIX_TYP_OBJREF, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.sdef) + "." + c.tag);
    // Receives the variable that describes the tag; its type and array block are what the checks
    // below read.
    JIX_VPTR t = nullptr;
    ASSERT_GE(JIX_StructTagInfoByName(def(c.sdef), c.tag, MSG_RET, &t), 0);
    EXPECT_EQ(t->type, c.type);
    // The array block is read only when the array flag is set. A scalar yields 0, which keeps it
    // distinct from an array of one element.
    EXPECT_EQ((t->flags & JIX_VAR_ARRAY) ? t->value.arr->n_elts : 0, c.count);
    if (c.count) {
      // Tables are flat even where they hold rows: CUTPLANES is one dimension of 48 elements.
      EXPECT_EQ(t->value.arr->n_dim, 1);
    }
  }
  // COLORTABLE takes exactly its 1536 bytes before the next tag.
  JIX_STRUCT_DEF *vol = def("JIXGRVOLUME");
  EXPECT_EQ(offset(vol, "COMPOSITEFUNC") - offset(vol, "COLORTABLE"), 1536);
  // Only the listed kinds occur; no tag nests a structure.
  const int allowed[] = {JIX_TYP_LONG64, JIX_TYP_INT, JIX_TYP_LONG,   JIX_TYP_FLOAT, JIX_TYP_DOUBLE,
                         JIX_TYP_STRING, JIX_TYP_PTR, JIX_TYP_OBJREF, JIX_TYP_BYTE,  JIX_TYP_ULONG};
  // Walks the expanded lists, so an inherited tag is checked again in each class that has it.
  for (const Row &r : rows()) {
    JIX_STRUCT_DEF *sdef = def(r.name);
    for (int i = 0; i < sdef->ntags; ++i) {
      int type = sdef->tags[i].var.type;
      EXPECT_NE(std::find(std::begin(allowed), std::end(allowed), type), std::end(allowed))
          << r.name << "." << sdef->tags[i].id->name;
    }
  }
}

// One field of a view: its tag and its offset in the view.
struct Field {
  const char *tag;
  // Comes from offsetof at compile time, while the tag's offset is looked up at run time;
  // comparing the two catches a view that has drifted from its definition.
  size_t offset;
};

// path is a member prefix with its trailing dot, such as it. or comp., so that one list serves a
// view that is the component data and views that embed it. With path comp.it. the first entry
// becomes offsetof(view, comp.it.top). The last entry has no comma after it, so the user of the
// macro writes the separator.
#define IT_FIELDS(view, path) \
  {"JIXITCOMPONENT_TOP", offsetof(view, path top)}, {"JIXITCOMPONENTVERSION", offsetof(view, path version)}, \
      {"DESCRIPTION", offsetof(view, path description)}, {"NAME", offsetof(view, path name)}, \
      {"ICON", offsetof(view, path icon)}, {"IDENTIFIER", offsetof(view, path identifier)}, \
      {"HELP", offsetof(view, path help)}, {"TOOL", offsetof(view, path tool)}, \
      {"UVALUE", offsetof(view, path uvalue)}, {"_PARENT", offsetof(view, path parent)}, \
      {"_PROXY", offsetof(view, path proxy)}, {"PROPERTYDESCRIPTORS", offsetof(view, path propertydescriptors)}, \
      {"_FLAGS", offsetof(view, path flags)}, { \
    "JIXITCOMPONENT_BOTTOM", offsetof(view, path bottom) \
  }

// Extends the prefix with it., because the component data holds the JIXITCOMPONENT part as its
// first member. The entries stay in tag order: 14 inherited, then 5 own.
#define GRCOMP_FIELDS(view, path) \
  IT_FIELDS(view, path it.), {"JIXGRCOMPONENT_TOP", offsetof(view, path top)}, \
      {"JIXGRCOMPONENTVERSION", offsetof(view, path version)}, {"HIDE", offsetof(view, path hide)}, \
      {"PARENT", offsetof(view, path parent)}, { \
    "JIXGRCOMPONENT_BOTTOM", offsetof(view, path bottom) \
  }

// The empty second argument means no prefix: the members belong to the view itself.
const std::vector<Field> kItFields = {IT_FIELDS(JIX_IT_COMPONENT_DATA, )};
const std::vector<Field> kGrComponentFields = {GRCOMP_FIELDS(JIX_GR_COMPONENT_DATA, )};
// One entry for each of the 40 expanded tags, in their order. The closing marker has to stay last,
// because the size check takes the final entry as the end of the view.
const std::vector<Field> kGraphicFields = {
    GRCOMP_FIELDS(JIX_GR_GRAPHIC_DATA, comp.),
    {"JIXGRGRAPHIC_TOP", offsetof(JIX_GR_GRAPHIC_DATA, top)},
    {"JIXGRGRAPHICVERSION", offsetof(JIX_GR_GRAPHIC_DATA, version)},
    {"ALPHACHANNEL", offsetof(JIX_GR_GRAPHIC_DATA, alphachannel)},
    {"CLIP_PLANES", offsetof(JIX_GR_GRAPHIC_DATA, clip_planes)},
    {"COLOR", offsetof(JIX_GR_GRAPHIC_DATA, color)},
    {"DEPTH_TEST_DISABLE", offsetof(JIX_GR_GRAPHIC_DATA, depth_test_disable)},
    {"DEPTH_TEST_FUNCTION", offsetof(JIX_GR_GRAPHIC_DATA, depth_test_function)},
    {"DEPTH_WRITE_DISABLE", offsetof(JIX_GR_GRAPHIC_DATA, depth_write_disable)},
    {"GRAPHICFLAGS", offsetof(JIX_GR_GRAPHIC_DATA, graphicflags)},
    {"PALETTE", offsetof(JIX_GR_GRAPHIC_DATA, palette)},
    {"XCOORD_CONV", offsetof(JIX_GR_GRAPHIC_DATA, xcoord_conv)},
    {"YCOORD_CONV", offsetof(JIX_GR_GRAPHIC_DATA, ycoord_conv)},
    {"ZCOORD_CONV", offsetof(JIX_GR_GRAPHIC_DATA, zcoord_conv)},
    {"XRANGE", offsetof(JIX_GR_GRAPHIC_DATA, xrange)},
    {"YRANGE", offsetof(JIX_GR_GRAPHIC_DATA, yrange)},
    {"ZRANGE", offsetof(JIX_GR_GRAPHIC_DATA, zrange)},
    {"GRAPHIC_DATA_OBJECT", offsetof(JIX_GR_GRAPHIC_DATA, graphic_data_object)},
    {"SHADER", offsetof(JIX_GR_GRAPHIC_DATA, shader)},
    {"HVIDVERTATTRLIST", offsetof(JIX_GR_GRAPHIC_DATA, hvidvertattrlist)},
    {"HVIDMULTITEXTURELIST", offsetof(JIX_GR_GRAPHIC_DATA, hvidmultitexturelist)},
    {"JIXGRGRAPHIC_BOTTOM", offsetof(JIX_GR_GRAPHIC_DATA, bottom)},
};
// Embeds JIXITCOMPONENT directly, without the JIXGRCOMPONENT layer, which is why IT_FIELDS is used
// here and not GRCOMP_FIELDS.
const std::vector<Field> kSrcDestFields = {
    IT_FIELDS(JIX_GR_SRCDEST_DATA, it.),
    {"JIXGRSRCDEST_TOP", offsetof(JIX_GR_SRCDEST_DATA, top)},
    {"JIXGRSRCDESTVERSION", offsetof(JIX_GR_SRCDEST_DATA, version)},
    {"CLIENTDIMENSIONS", offsetof(JIX_GR_SRCDEST_DATA, clientdimensions)},
    {"COLORMODEL", offsetof(JIX_GR_SRCDEST_DATA, colormodel)},
    {"SRCDESTFLAGS", offsetof(JIX_GR_SRCDEST_DATA, srcdestflags)},
    {"GRAPHICS_TREE", offsetof(JIX_GR_SRCDEST_DATA, graphics_tree)},
    {"NCOLORS", offsetof(JIX_GR_SRCDEST_DATA, ncolors)},
    {"PALETTE", offsetof(JIX_GR_SRCDEST_DATA, palette)},
    {"QUALITY", offsetof(JIX_GR_SRCDEST_DATA, quality)},
    {"LINE_QUALITY", offsetof(JIX_GR_SRCDEST_DATA, line_quality)},
    {"FONT_SCALE", offsetof(JIX_GR_SRCDEST_DATA, font_scale)},
    {"RESOLUTION", offsetof(JIX_GR_SRCDEST_DATA, resolution)},
    {"DIST", offsetof(JIX_GR_SRCDEST_DATA, dist)},
    {"DEV", offsetof(JIX_GR_SRCDEST_DATA, dev)},
    {"CACHES", offsetof(JIX_GR_SRCDEST_DATA, caches)},
    {"JIXGRSRCDEST_BOTTOM", offsetof(JIX_GR_SRCDEST_DATA, bottom)},
};
// The version tag lacks the underscore that the two markers have.
const std::vector<Field> kContainerFields = {
    {"JIX_CONTAINER_TOP", offsetof(JIX_CONTAINER_DATA, top)},
    {"JIXCONTAINERVERSION", offsetof(JIX_CONTAINER_DATA, version)},
    {"PHEAD", offsetof(JIX_CONTAINER_DATA, phead)},
    {"PTAIL", offsetof(JIX_CONTAINER_DATA, ptail)},
    {"NLIST", offsetof(JIX_CONTAINER_DATA, nlist)},
    {"JIX_CONTAINER_BOTTOM", offsetof(JIX_CONTAINER_DATA, bottom)},
};

#undef IT_FIELDS
#undef GRCOMP_FIELDS

// Every field's offset in the view equals its tag's offset minus the
// marker's, in every class that has the view's class: a view found by its
// marker reads the right tags whatever comes before the marker.
TEST_F(Classes, InstanceViewsMatchTheTagOffsets) {
  struct View {
    const char *cls;  // classes that have the view
    // The first tag the view mirrors, which sits at offset 0 of the view. Views that embed the
    // component data therefore start at JIXITCOMPONENT_TOP and not at their own class's _TOP.
    const char *marker;
    const std::vector<Field> *fields;
    // Checked against the closing marker's offset plus its 8 bytes, so a field added to the view
    // but not to the definition, or the reverse, shows up even if the listed fields still agree.
    size_t size;
  } views[] = {
      {"JIXITCOMPONENT", "JIXITCOMPONENT_TOP", &kItFields, sizeof(JIX_IT_COMPONENT_DATA)},
      {"JIXGRCOMPONENT", "JIXITCOMPONENT_TOP", &kGrComponentFields, sizeof(JIX_GR_COMPONENT_DATA)},
      {"JIXGRGRAPHIC", "JIXITCOMPONENT_TOP", &kGraphicFields, sizeof(JIX_GR_GRAPHIC_DATA)},
      {"JIXGRSRCDEST", "JIXITCOMPONENT_TOP", &kSrcDestFields, sizeof(JIX_GR_SRCDEST_DATA)},
      {"JIX_CONTAINER", "JIX_CONTAINER_TOP", &kContainerFields, sizeof(JIX_CONTAINER_DATA)},
  };
  for (const View &view : views) {
    std::vector<std::string> users;
    for (const Row &r : rows()) {
      JIX_STRUCT_DEF *sdef = def(r.name);
      // The null test has to come first, as plain structures have no class record to ask about.
      if (!sdef->object || !JIX_ObjContainsClassByStr(sdef->object, view.cls, 0, 0, 0)) continue;
      users.push_back(r.name);
      // In JIXGRMODEL the container's tags come first, so this is above zero; in JIXGRPOLYGON it
      // is zero. Subtracting it gives the same view offsets for both.
      JIX_MEMINT base = offset(sdef, view.marker);
      for (const Field &f : *view.fields)
        EXPECT_EQ(offset(sdef, f.tag) - base, static_cast<JIX_MEMINT>(f.offset)) << r.name << "." << f.tag;
      // The view's last field is the last tag it mirrors.
      EXPECT_EQ(static_cast<size_t>(offset(sdef, view.fields->back().tag) - base) + 8, view.size) << r.name;
    }
    // Guards against a loop that passes by checking too little: the two region classes get
    // JIXGRGRAPHIC through their second superclass, and a search that followed the first alone
    // would skip them unnoticed.
    if (std::strcmp(view.cls, "JIXGRGRAPHIC") == 0) {
      EXPECT_NE(std::find(users.begin(), users.end(), "JIXGRROI"), users.end());
      EXPECT_NE(std::find(users.begin(), users.end(), "JIXGRROIGROUP"), users.end());
    }
    // JIXGRCONTAINER too has its component part behind its second superclass.
    if (std::strcmp(view.cls, "JIXGRCOMPONENT") == 0) {
      EXPECT_NE(std::find(users.begin(), users.end(), "JIXGRCONTAINER"), users.end());
    }
  }
  // In these the component part lies after another class's tags.
  for (const char *cls : {"JIXGRCONTAINER", "JIXGRROI", "JIXGRROIGROUP", "JIXGRVIEW"})
    EXPECT_GT(offset(def(cls), "JIXITCOMPONENT_TOP"), 0) << cls;
}

// An object made straight from a class's definition: the views found by
// their markers write the tags they mirror.
class ClassObjects : public Classes {
 protected:
  // Identifiers of the objects raw_object made. No interpreter variable names them, so this list
  // is what lets the fixture find them again.
  std::vector<JIX_HVID> made_;
  // Deletes the heap variables directly and not through OBJ_DESTROY, in keeping with objects that
  // never went through OBJ_NEW. Tests here may leave made-up identifiers in the tags.
  void TearDown() override {
    for (JIX_HVID id : made_) JIX_HeapVarDelete(id, nullptr, 0);
  }
  // Builds an instance without calling INIT, so the tests can use classes such as JIXGRROIGROUP
  // whatever their methods do, and know that no method has written to the tags.
  JIX_HVID raw_object(const char *cls) {
    JIX_VPTR v = nullptr;
    JIX_MakeTempStructVector(def(cls), 1, &v, 1);
    JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_OBJREF, v, JIX_HEAPVAR_NEW_STEAL, MSG_LONGJMP);
    JIX_Deltmp(v);
    // Recorded at once, so the object is cleaned up even if an assertion ends the test early.
    made_.push_back(hv->hvid);
    return hv->hvid;
  }
  // Reaches the tag by name from the start of the instance, without using a marker or a view. That
  // makes it an independent check on the accessors. The caller casts the pointer to the tag's own
  // type.
  static UCHAR *tag_at(JIX_HVID id, const char *tag) {
    JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id);
    return hv->var.value.s.arr->data + offset(hv->var.value.s.sdef, tag);
  }
};

TEST_F(ClassObjects, ViewsReachTheirTags) {
  // In the first three classes the component part follows another class's tags; in JIXGRPOLYGON it
  // opens the instance. An accessor that assumed offset 0 would pass for the polygon alone.
  for (const char *cls : {"JIXGRMODEL", "JIXGRROI", "JIXGRROIGROUP", "JIXGRPOLYGON"}) {
    SCOPED_TRACE(cls);
    JIX_HVID o = raw_object(cls);
    jix::gr_component_data(o)->hide = 7;
    jix::gr_component_data(o)->parent = 1234;
    jix::it_component_data(o)->flags = 0x55;
    EXPECT_EQ(*reinterpret_cast<JIX_LONG *>(tag_at(o, "HIDE")), 7);
    EXPECT_EQ(*reinterpret_cast<JIX_HVID *>(tag_at(o, "PARENT")), 1234u);
    EXPECT_EQ(*reinterpret_cast<JIX_LONG *>(tag_at(o, "_FLAGS")), 0x55);
  }
  JIX_HVID poly = raw_object("JIXGRPOLYGON");
  // Writes the second element, so the element size has to agree as well as the start of the array.
  jix::gr_graphic_data(poly)->zrange[1] = 2.5;
  jix::gr_graphic_data(poly)->hvidmultitexturelist = 99;
  EXPECT_EQ(reinterpret_cast<double *>(tag_at(poly, "ZRANGE"))[1], 2.5);
  EXPECT_EQ(*reinterpret_cast<JIX_HVID *>(tag_at(poly, "HVIDMULTITEXTURELIST")), 99u);
  // The same instance that served the component view above must serve the container view:
  // JIXANROIGROUP brings the container part, and JIXGRGRAPHIC brings the component part after it.
  JIX_HVID group = raw_object("JIXGRROIGROUP");
  jix::container_data(group)->nlist = 3;
  EXPECT_EQ(*reinterpret_cast<JIX_LONG *>(tag_at(group, "NLIST")), 3);
  JIX_HVID win = raw_object("JIXITWINDOW");
  // The value needs more than 32 bits: a field only four bytes wide would lose the leading 0x11.
  // JIXITWINDOW has this part two levels up, through JIXGRWINDOW.
  jix::gr_srcdest_data(win)->caches = 0x1122334455LL;
  jix::gr_srcdest_data(win)->resolution[1] = 0.5;
  EXPECT_EQ(*reinterpret_cast<JIX_LONG64 *>(tag_at(win, "CACHES")), 0x1122334455LL);
  EXPECT_EQ(reinterpret_cast<double *>(tag_at(win, "RESOLUTION"))[1], 0.5);
}

// OBJ_NEW of classes whose methods have not all landed: the object's value
// is one element of the class's own definition, zeroed apart from what an
// inherited INIT writes.
TEST_F(ClassObjects, NewObjectsHaveTheClassLayout) {
  for (const char *cls : {"JIXGRVOLUME", "JIXGRTESSELLATOR", "JIXGRSHADER", "JIXGRPATTERN"}) {
    SCOPED_TRACE(cls);
    JIX_VPTR name = JIX_StrToSTRING(cls);
    // The class name is the only argument, so INIT, where there is one, gets no parameters.
    JIX_VPTR o = JIX_ObjNew(1, &name, nullptr);
    JIX_Deltmp(name);
    // Identifier 0 is the null object, which would mean that creation failed.
    ASSERT_NE(o->value.hvid, 0u);
    JIX_HEAPVAR *hv = JIX_HeapVarHashFind(o->value.hvid);
    ASSERT_NE(hv, nullptr);
    EXPECT_TRUE(hv->flags & JIX_HV_OBJ);
    EXPECT_EQ(hv->var.value.s.sdef, def(cls));
    EXPECT_EQ(hv->var.value.s.arr->n_elts, 1);
    // The element is as long as the expanded definition, inherited parts included.
    EXPECT_EQ(hv->var.value.s.arr->elt_len, def(cls)->length);
    // These objects are not in made_, so they are destroyed here. The temporary that holds the
    // reference is separate from the object and is released after it.
    JIX_ObjDestroy(1, &o, nullptr);
    JIX_Deltmp(o);
  }
}

TEST_F(ClassObjects, ViewOfAClassWithoutThePartRaises) {
  // JIXGRFONT has no superclasses, so neither the component marker nor the container marker is
  // among its tags.
  JIX_HVID font = raw_object("JIXGRFONT");
  EXPECT_THROW(jix::gr_component_data(font), jix::MessageUnwind);
  // An object without the wanted part gives -230, an identifier without an object gives -780; the
  // two codes keep these failures apart.
  EXPECT_EQ(jix::error_state_code(), -230);
  EXPECT_THROW(jix::container_data(font), jix::MessageUnwind);
  // An identifier that names no object.
  EXPECT_THROW(jix::it_component_data(JIX_HVID{987654}), jix::MessageUnwind);
  EXPECT_EQ(jix::error_state_code(), -780);
}

TEST_F(Classes, AccessorsReturnTheKeptDefinitions) {
  struct Case {
    JIX_STRUCT_DEF *(*fn)();
    const char *name;
  } cases[] = {
      {JIX_StructDefJIXGRSHADER_VARIABLE, "JIXGRSHADER_VARIABLE"},
      {JIX_StructDefJIXGRTESSELLATOR_NODE, "JIXGRTESSELLATOR_NODE"},
      {JIX_StructDefJIXGRCONTOUR, "JIXGRCONTOUR"},
      {JIX_StructDefJIXGRFONT, "JIXGRFONT"},
      {JIX_StructDefJIXGRPLOT, "JIXGRPLOT"},
      {JIX_StructDefJIXGRPOLYLINE, "JIXGRPOLYLINE"},
      {JIX_StructDefJIXGRSRCDEST, "JIXGRSRCDEST"},
      {JIX_StructDefJIXGRTEXT, "JIXGRTEXT"},
      {JIX_StructDefJIXITWINDOW, "JIXITWINDOW"},
      {JIX_StructDefJIX_CONTAINER_NODE, "JIX_CONTAINER_NODE"},
  };
  for (const Case &c : cases) {
    // Checked first because two null pointers would satisfy the equality below and hide a
    // definition that was never made.
    ASSERT_NE(c.fn(), nullptr) << c.name;
    EXPECT_EQ(c.fn(), def(c.name)) << c.name;
  }
}

// Defining again changes nothing: the kept definitions and class records
// stay those of start-up.
TEST_F(Classes, DefiningAgainKeepsTheDefinitions) {
  // Both pointers are kept from before the second call. Instances hold a pointer to their
  // definition, so a replaced one would leave existing objects on a definition that lookups by
  // name no longer return.
  JIX_STRUCT_DEF *model = def("JIXGRMODEL");
  JIX_OBJ_DEF *cls = model->object;
  JIX_ObjDefineBuiltinClasses();
  EXPECT_EQ(def("JIXGRMODEL"), model);
  EXPECT_EQ(def("JIXGRMODEL")->object, cls);
}

// A session reset keeps the start-up classes and frees the cursors.
TEST_F(Classes, SessionResetKeepsTheClasses) {
  // Has two superclasses, so the count after the reset also shows that the list of superclasses
  // survived and not just the record.
  JIX_STRUCT_DEF *roi = def("JIXGRROI");
  JIX_OBJ_DEF *cls = roi->object;
  run(".reset_session");
  EXPECT_EQ(def("JIXGRROI"), roi);
  EXPECT_EQ(def("JIXGRROI")->object, cls);
  EXPECT_EQ(jix::obj_superclass_names(roi->id).size(), 2u);
  JIX_igSessionFreeCursors();
  // Runs with the cursors already freed: a second call in a row must be harmless.
  JIX_igSessionFreeCursors();
}

// The restored mark: RESTORE leaves heap flag 0x10 on every heap variable it
// makes. The plain container clears it on first use; a graphics container
// keeps it for its own fix-up.
TEST_F(Classes, RestoreSetsTheRestoredMark) {
  // The process number in the name keeps test processes that run at the same time from overwriting
  // each other's file.
  const std::string file =
      (std::filesystem::temp_directory_path() / ("jix_classes_" + std::to_string(::getpid()) + ".sav")).string();
  run(("p = ptr_new(5) & c = obj_new('JIX_Container') & save, p, c, filename='" + file + "'").c_str());
  // The saved heap variables are freed and both names cleared, so whatever P and C name afterwards
  // must have come from the file.
  run("heap_free, p, c & p = 0 & c = 0");
  ASSERT_EQ(code_of(("restore, '" + file + "'").c_str()), 0) << jixtest::captured();
  std::filesystem::remove(file);
  JIX_VPTR p = nullptr, c = nullptr;
  // Pairs each name with the address of the local pointer to fill, so one loop body looks up and
  // checks both variables.
  for (auto [name, place] : {std::pair{"P", &p}, std::pair{"C", &c}}) {
    JIX_VPTR v = JIX_GetVarAddr(name);
    ASSERT_NE(v, nullptr) << name;
    *place = v;
  }
  // P and C hold only identifiers; the mark sits on the heap variables they name.
  JIX_HEAPVAR *ph = JIX_HeapVarHashFind(p->value.hvid);
  JIX_HEAPVAR *ch = JIX_HeapVarHashFind(c->value.hvid);
  ASSERT_NE(ph, nullptr);
  ASSERT_NE(ch, nullptr);
  EXPECT_TRUE(ph->flags & JIX_HV_STALE);
  EXPECT_TRUE(ch->flags & JIX_HV_STALE);
  // REMOVE on the empty container serves as its first use. The expected text is the count 0
  // right-aligned in 12 columns.
  EXPECT_EQ(run("c->remove & print, c->count()"), "           0\n");
  EXPECT_FALSE(ch->flags & JIX_HV_STALE);
}

TEST_F(ClassObjects, GraphicsContainerKeepsTheMarkOnFirstUse) {
  // The model contains JIXGRCONTAINER, while JIXANROIGROUP contains JIX_CONTAINER alone; that
  // difference decides whether the mark stays.
  JIX_HVID model = raw_object("JIXGRMODEL");
  JIX_HVID plain = raw_object("JIXANROIGROUP");
  // Sets the mark by hand, which spares the test a SAVE and RESTORE of objects that never had an
  // INIT.
  for (JIX_HVID id : {model, plain}) JIX_HeapVarHashFind(id)->flags |= JIX_HV_STALE;
  // Both calls are the same; the different outcome below comes from the object's class alone.
  jix::container_fresh_part(JIX_HeapVarHashFind(model));
  jix::container_fresh_part(JIX_HeapVarHashFind(plain));
  EXPECT_TRUE(JIX_HeapVarHashFind(model)->flags & JIX_HV_STALE);
  EXPECT_FALSE(JIX_HeapVarHashFind(plain)->flags & JIX_HV_STALE);
}

}  // namespace
