// Graphics components and containers: refused ADDs that leave the tree as it
// was, node flags and parents, REMOVE, name paths, the DRAW walk (passes,
// hidden members, aliases, errors inside a member, members destroyed while
// the walk runs), dying containers, aliases that outlive the aliasing model,
// the node-flag refresh after RESTORE, and the destination services the walk
// uses (the guarded call and the alias stack).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/container.hpp"
#include "runtime/messages/error_state.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/messages/unwind.hpp"
#include "support/ds_recording.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

using jix::ContainerNode;

// Test classes: atoms and lights whose DRAW is the native routine below, and
// a model subclass; all take the component INIT of their base classes.
const char *kClasses = R"(
pro tatom__define
  s = {tatom, inherits JIXgrPolygon}
end
pro tlight__define
  s = {tlight, inherits JIXgrLight}
end
pro tmodel__define
  s = {tmodel, inherits JIXgrModel}
end
pro tmodel::draw, dest, view
  print, 'tmodel draws'
  self->JIXgrContainer::draw, dest
end
function names, c
  all = c->get(/ALL)
  out = ''
  for i = 0, n_elements(all) - 1 do begin
    all[i]->getproperty, NAME=n
    out = out + (i gt 0 ? ' ' : '') + n
  endfor
  return, out
end
)";

// What the native DRAW saw: the member's NAME, the light-pass flag and the
// alias stack of the destination's context.
struct Drawn {
  std::string name;
  bool light_pass;
  std::vector<JIX_LONG> aliases;
};
// Grows across statements until cleared, so a test that draws twice clears it in between to see
// the second walk alone.
std::vector<Drawn> g_drawn;
JIX_HVID g_victim = 0;  // destroyed by the member named "kill" when it draws

// The destination object keeps its device context as an integer in dev, so the address goes
// through uintptr_t on its way back to a pointer. The result is the context that make_destination
// installed.
JIX_DS_CONTEXT *context_of(JIX_VPTR dest) {
  JIX_HEAPVAR *hv = JIX_ObjValidate(dest->value.hvid, MSG_LONGJMP);
  return reinterpret_cast<JIX_DS_CONTEXT *>(static_cast<uintptr_t>(jix::gr_srcdest_data(hv)->dev));
}

// One routine serves both TATOM::DRAW and TLIGHT::DRAW. argv[0] is the object being drawn and
// argv[1] the destination. Members named "fail" and "kill" get special behaviour after they have
// been recorded.
void test_draw(int argc, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *self = jix::self_of(argv[0]);
  JIX_GR_COMPONENT_DATA *c = jix::gr_component_part(self);
  // A zero slen stands for an unset name, and the pointer is not read in that case.
  const std::string name = c->it.name.slen ? std::string(c->it.name.s, static_cast<size_t>(c->it.name.slen)) : "";
  // A failed ASSERT returns from this void function, so argv[1] is not read when the argument is
  // absent.
  ASSERT_GE(argc, 2);
  JIX_DS_CONTEXT *ctx = context_of(argv[1]);
  // The recording table logs the member through a slot, as atoms draw.
  ctx->table->PushName(ctx, static_cast<JIX_LONG>(self->hvid));
  Drawn d{name, (ctx->flags & JIX_DS_CTX_F_LIGHT_PASS) != 0, {}};
  // The ids are copied because the walk pops the stack again; by the time a test looks, the
  // context's own stack is empty.
  for (JIX_LONG64 i = 0; i < ctx->alias.count; i++) d.aliases.push_back(ctx->alias.ids[i]);
  // Recording comes before the two special cases below, so a member that raises an error still
  // shows up in g_drawn.
  g_drawn.push_back(d);
  if (name == "fail") JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "draw failed");
  // The victim is destroyed from inside the walk, while the container is still standing on the
  // "kill" member. With g_victim at 0 the same member draws like any other.
  if (name == "kill" && g_victim) {
    JIX_VARIABLE ref{};
    ref.type = JIX_TYP_OBJREF;
    ref.value.hvid = g_victim;
    JIX_VPTR args[1] = {&ref};
    JIX_ObjDestroy(1, args, nullptr);
  }
}

// The number of rows must agree with the count of 2 given to JIX_SysRtnAdd in SetUp.
JIX_SYSFUN_DEF2 g_draw_rows[] = {
    {reinterpret_cast<JIX_SYSRTN_GENERIC>(test_draw), const_cast<char *>("TATOM::DRAW"), 2, 3, 0, nullptr},
    {reinterpret_cast<JIX_SYSRTN_GENERIC>(test_draw), const_cast<char *>("TLIGHT::DRAW"), 2, 3, 0, nullptr},
};

class GrContainer : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    jixtest::compile_text_once(kClasses);
    // The static flag outlives the fixture, so the rows are registered once per process, not once
    // per test. After a failed registration it stays false and the next test tries again.
    static bool added = false;
    if (!added) added = JIX_SysRtnAdd(g_draw_rows, 0, 2) != 0;
    ASSERT_TRUE(added);
    // Both globals survive from test to test. A leftover victim id would make a later "kill"
    // member destroy something unrelated.
    g_drawn.clear();
    g_victim = 0;
  }
  static std::string out(const std::string &statement) { return run(statement.c_str()); }

  // The node flags of a container's members, in order.
  static std::vector<JIX_LONG> node_flags(const char *var) {
    // Follows the list from head through each node's next id until it meets 0. Every id on the way
    // must name a live heap variable, since the lookup result is used directly.
    std::vector<JIX_LONG> flags;
    jix::ContainerPart *c = &jix::gr_container_part(hv_of(var))->list;
    for (JIX_HVID at = c->head; at;) {
      JIX_HEAPVAR *hv = JIX_HeapVarHashFind(at);
      // A node is a heap variable holding a structure; its ContainerNode fields lie in the data of
      // that structure's array.
      auto *node = reinterpret_cast<ContainerNode *>(hv->var.value.s.arr->data);
      flags.push_back(node->flags);
      at = node->next;
    }
    return flags;
  }

  // A destination whose device context is the recording table's.
  void make_destination() {
    // The recording has to exist before its context is handed to the destination, and it must live
    // as long as anything draws to dest. That is why the fixture owns it.
    rec_ = std::make_unique<jixtest::DsRecording>();
    run("dest = obj_new('JIXgrBuffer')");
    jixtest::use_test_context(hv_of("dest"), rec_->context());
  }
  std::vector<std::string> drawn_names() const {
    std::vector<std::string> names;
    for (const Drawn &d : g_drawn) names.push_back(d.name);
    return names;
  }

  // Null until make_destination runs, so a test that uses rec_ has to call that first.
  std::unique_ptr<jixtest::DsRecording> rec_;
};

// ---- The container view --------------------------------------------------------

// The view's fields sit where the structure definer puts their tags, for the
// container and every class built on it.
TEST_F(GrContainer, ViewMatchesTheTagLayout) {
  struct Field {
    const char *tag;
    size_t offset;
  } fields[] = {
      {"JIX_CONTAINER_TOP", offsetof(jix::GrContainerView, list)},
      {"PHEAD", offsetof(jix::GrContainerView, list.head)},
      {"NLIST", offsetof(jix::GrContainerView, list.count)},
      {"JIX_CONTAINER_BOTTOM", offsetof(jix::GrContainerView, list.cursor_node)},
      {"JIXITCOMPONENT_TOP", offsetof(jix::GrContainerView, component)},
      {"HIDE", offsetof(jix::GrContainerView, component.hide)},
      {"JIXGRCOMPONENT_BOTTOM", offsetof(jix::GrContainerView, component.bottom)},
      {"JIXGRCONTAINER_TOP", offsetof(jix::GrContainerView, top)},
      {"JIXGRCONTAINERVERSION", offsetof(jix::GrContainerView, version)},
      {"ISDYING", offsetof(jix::GrContainerView, isdying)},
      {"JIXGRCONTAINER_BOTTOM", offsetof(jix::GrContainerView, bottom)},
  };
  // The same offsets are checked in the base container and in four classes built on it, because
  // code reaches all of them through the one view.
  for (const char *cls : {"JIXGRCONTAINER", "JIXGRMODEL", "JIXGRVIEW", "JIXGRVIEWGROUP", "JIXGRSCENE"}) {
    SCOPED_TRACE(cls);
    JIX_STRUCT_DEF *sdef = JIX_StructDefFind(JIX_IdentHash(cls, 0, 0, MSG_LONGJMP, nullptr));
    ASSERT_NE(sdef, nullptr);
    // Offsets are taken relative to JIX_CONTAINER_TOP, so a class may place other tags before its
    // container part. The first row then compares 0 with the offset of list, which pins list to
    // the start of the view.
    const JIX_MEMINT base = JIX_StructTagInfoByName(sdef, "JIX_CONTAINER_TOP", MSG_LONGJMP, nullptr);
    for (const Field &f : fields)
      EXPECT_EQ(JIX_StructTagInfoByName(sdef, f.tag, MSG_LONGJMP, nullptr) - base, static_cast<JIX_MEMINT>(f.offset))
          << f.tag;
  }
}

// ---- ADD ---------------------------------------------------------------------

TEST_F(GrContainer, RefusedAddInsertsNothing) {
  // The tree is top, then a, then b, each the parent of the next. free1 and free2 have no parent
  // and are valid to add.
  run("top = obj_new('JIXgrModel', NAME='top') & a = obj_new('JIXgrModel', NAME='a') & top->add, a");
  run("b = obj_new('JIXgrModel', NAME='b') & a->add, b & free1 = obj_new('JIXgrModel') & free2 = obj_new('tatom')");
  run("c = obj_new('JIXgrContainer') & plain = obj_new('JIX_Container')");
  // Most rows put the valid free1 ahead of the offending object, so an ADD that inserted while
  // still checking would leave free1 behind. For the ranges, top holds one member and two arrive,
  // giving final positions 0 to 2: 3 is just past the end, and one position for two objects is
  // refused as well.
  struct Case {
    const char *statement;
    int code;
  } cases[] = {
      {"top->add, [free1, b]", JIX_M_GR2_ADDTWOPARENTS},  // b has a parent; free1 is valid
      {"top->add, [free1, free1]", JIX_M_GR2_ADDTWOPARENTS},
      {"b->add, [free1, top]", JIX_M_GR2_ADDLOOP},  // top is above b
      {"a->add, [free1, a]", JIX_M_GR2_ADDLOOP},
      {"c->add, free1, /ALIAS", JIX_M_GR2_BADKEYWORDCLASS},  // only models alias
      {"top->add, [free1, plain], /ALIAS", JIX_M_GR2_COMPALIASONLY},
      {"top->add, [free1, free2], POSITION=[0]", JIX_M_CONT_BADPOSOBJ},
      {"top->add, [free1, free2], POSITION=[0, 3]", JIX_M_CONT_BADRANGE},
      {"top->add, [free1, free2], POSITION=[-1, 0]", JIX_M_CONT_BADRANGE},
      {"top->add, 5", JIX_M_REQOBJREF},
      {"top->add, [free1, obj_new()]", JIX_M_OBJREF_BAD},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.statement);
    EXPECT_EQ(code_of(c.statement), c.code);
    // The cases share one tree, so these checks also guarantee that the next case starts from the
    // same state. The last one confirms that free1 was not left with a parent.
    EXPECT_EQ(number("print, top->count()"), 1);
    EXPECT_EQ(number("print, a->count()"), 1);
    EXPECT_EQ(number("print, free1->getbyname('x') eq obj_new()"), 1);
    EXPECT_EQ(number("free1->getproperty, PARENT=p & print, obj_valid(p)"), 0);
  }
  // With the same objects an accepted ADD inserts both at the positions.
  EXPECT_EQ(code_of("top->add, [free1, free2], POSITION=[0, 2]"), 0);
  // Positions count in the finished list, not in the old one: free1 takes 0, free2 takes 2, and a
  // ends up in the gap at 1.
  EXPECT_EQ(out("print, (top->get(/ALL) eq [free1, a, free2])"), "   1   1   1\n");
}

TEST_F(GrContainer, AddSetsParentsAndNodeFlags) {
  run("m = obj_new('JIXgrModel') & l = obj_new('tlight') & t = obj_new('tatom') & s = obj_new('JIXgrModel')");
  run("plain = obj_new('JIX_Container') & m->add, [l, t, s, plain]");
  // As the values show, 0x1 marks a graphics component, 0x2 a light and 0x4 a model. The light is
  // therefore 0x1 + 0x2 = 0x3, the model 0x1 + 0x4 = 0x5, and the plain container has no bits.
  EXPECT_EQ(node_flags("m"), (std::vector<JIX_LONG>{0x3, 0x1, 0x5, 0x0}));
  EXPECT_EQ(number("l->getproperty, PARENT=p & print, p eq m"), 1);
  EXPECT_EQ(number("s->getproperty, PARENT=p & print, p eq m"), 1);
  // An alias keeps its real parent; it may stand beside its real place.
  run("m2 = obj_new('JIXgrModel') & m2->add, [t, s], /ALIAS & m->add, m2");
  // An alias adds 0x8 to the class bits: the atom's 0x1 becomes 0x9 and the model's 0x5 becomes
  // 0xD.
  EXPECT_EQ(node_flags("m2"), (std::vector<JIX_LONG>{0x9, 0xD}));
  // Since t still names m, the aliases give m2 no parent references. Its count of 2 below is the
  // variable m2 plus its node in m.
  EXPECT_EQ(number("t->getproperty, PARENT=p & print, p eq m"), 1);
  // The parent reference is counted: one per real member.
  EXPECT_EQ(number("print, heap_refcount(m2)"), 2);
}

// ---- REMOVE ------------------------------------------------------------------

TEST_F(GrContainer, RemoveDropsParentsOfWhatLeaves) {
  run("m = obj_new('JIXgrModel') & x = obj_new('tatom', NAME='x') & y = obj_new('tatom', NAME='y')");
  EXPECT_EQ(code_of("m->remove"), 0);  // empty: silent, no argument checked
  // The same argument is refused with JIX_M_REQOBJREF further down, once the container has
  // members.
  EXPECT_EQ(code_of("m->remove, 5"), 0);
  run("z = obj_new('tatom', NAME='z') & m->add, [x, y, z]");
  // With three members the last valid position is 2, so 3 is the nearest one out of range.
  // 3000000000 is above the 32-bit limit of 2147483647 and fails with a code of its own, before
  // any comparison with the member count could report a bad range.
  struct Case {
    const char *statement;
    int code;
  } refused[] = {
      {"m->remove, /ALL, POSITION=0", JIX_M_KEYWORD_EXCLUSIVE},
      {"m->remove, POSITION=3", JIX_M_CONT_BADRANGE},
      {"m->remove, POSITION=-1", JIX_M_CONT_BADRANGE},
      {"m->remove, POSITION=3000000000LL", JIX_M_NOMEMINT64},
      {"m->remove, 5", JIX_M_REQOBJREF},
  };
  for (const Case &c : refused) {
    SCOPED_TRACE(c.statement);
    EXPECT_EQ(code_of(c.statement), c.code);
    EXPECT_EQ(number("print, m->count()"), 3);
  }
  run("m->remove");  // the first member
  EXPECT_EQ(out("print, names(m)"), "y z\n");
  EXPECT_EQ(number("x->getproperty, PARENT=p & print, obj_valid(p)"), 0);
  // Positions are counted afresh after x has left: the list is y, z, so 1 means z.
  run("m->remove, POSITION=1");
  EXPECT_EQ(number("z->getproperty, PARENT=p & print, obj_valid(p)"), 0);
  // The list is y, x, z after the ADD, and naming z takes it out by identity, leaving y and x.
  run("m->add, [x, z] & m->remove, z");
  EXPECT_EQ(number("z->getproperty, PARENT=p & print, obj_valid(p)"), 0);
  // The variable p was last filled from z, which has no parent, so p does not add to this count.
  EXPECT_EQ(number("print, heap_refcount(m)"), 3);  // m, and the parents of y and x
  run("m->remove, /ALL");
  EXPECT_EQ(number("print, m->count()"), 0);
  // Only the variable m is left, which shows that y and x both gave up their parent references.
  EXPECT_EQ(number("print, heap_refcount(m)"), 1);
  EXPECT_EQ(number("y->getproperty, PARENT=p & print, obj_valid(p)"), 0);
  // The removed members are free to go elsewhere.
  EXPECT_EQ(code_of("m2 = obj_new('JIXgrModel') & m2->add, [x, y, z]"), 0);
}

// ---- GETBYNAME ---------------------------------------------------------------

TEST_F(GrContainer, NamePaths) {
  // The finished tree: top holds a, d1, d2 and the unnamed anon; a holds b, b holds c, and d2
  // holds e. Both d1 and d2 are named "d".
  run("top = obj_new('JIXgrModel', NAME='top') & a = obj_new('JIXgrModel', NAME='a') & top->add, a");
  run("b = obj_new('JIXgrModel', NAME='b') & a->add, b & c = obj_new('tatom', NAME='c') & b->add, c");
  run("d1 = obj_new('JIXgrModel', NAME='d') & d2 = obj_new('JIXgrModel', NAME='d') & top->add, [d1, d2]");
  run("e = obj_new('tatom', NAME='e') & d2->add, e & anon = obj_new('tatom') & top->add, anon");
  // A leading slash starts at the root and names what lies below it, so "/a" is found from b and
  // "/top" is not. Repeated and trailing slashes are ignored, ".." above the root stays there, and
  // a path ending in ".." finds nothing. Matching is case sensitive and looks one level down per
  // step. "d" gives the first match, d1, and "d/e" fails because the search does not go back to
  // try d2.
  struct Case {
    const char *from, *path, *found;  // found: variable name, or "" for nothing
  } cases[] = {
      {"top", "a", "a"},    {"top", "a/b", "b"},  {"top", "a//b/", "b"}, {"top", "a/b/c", "c"},  {"b", "/top", ""},
      {"b", "/a", "a"},     {"b", "/a/b/c", "c"}, {"top", "/", ""},      {"top", "a/..", ""},    {"b", "../b", "b"},
      {"top", "../a", "a"}, {"top", "A", ""},     {"top", "b", ""},      {"top", "a/b/c/x", ""}, {"top", "d", "d1"},
      {"top", "d/e", ""},   {"top", "x", ""},     {"top", "a/c", ""},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.from) + " " + k.path);
    std::string s = std::string("r = ") + k.from + "->getbyname('" + k.path + "') & print, ";
    // An empty found string expects a null result, so the statement prints obj_valid(r), which
    // must be 0, where other rows compare r with the named variable.
    s += *k.found ? std::string("r eq ") + k.found : std::string("obj_valid(r)");
    EXPECT_EQ(out(s), *k.found ? "   1\n" : "   0\n");
  }
  // The result holds a reference of its own (beside b, a's node and c's PARENT).
  EXPECT_EQ(number("r = 0 & print, heap_refcount(b)"), 3);
  EXPECT_EQ(number("r = top->getbyname('a/b') & print, heap_refcount(b)"), 4);
  // An empty path, a non-string and a string array raise errors, unlike a name that is merely not
  // found, which returns a null object.
  EXPECT_EQ(code_of("r = top->getbyname('')"), JIX_M_NULLSTR);
  EXPECT_EQ(code_of("r = top->getbyname(5)"), JIX_M_REQSTR);
  EXPECT_EQ(code_of("r = top->getbyname(['a', 'b'])"), JIX_M_REQSTR);
}

// ---- DRAW --------------------------------------------------------------------

TEST_F(GrContainer, PassesAndHiddenMembers) {
  make_destination();
  run("m = obj_new('JIXgrModel') & l1 = obj_new('tlight', NAME='l1') & t1 = obj_new('tatom', NAME='t1')");
  run("t2 = obj_new('tatom', NAME='t2', /HIDE) & s = obj_new('JIXgrModel') & t3 = obj_new('tatom', NAME='t3')");
  run("l2 = obj_new('tlight', NAME='l2') & l3 = obj_new('tlight', NAME='l3', HIDE=1) & s->add, [t3, l2, l3]");
  // t4 itself is visible and only its container is hidden, which tests that hiding a model hides
  // its whole subtree.
  run("hs = obj_new('JIXgrModel', /HIDE) & t4 = obj_new('tatom', NAME='t4') & hs->add, t4");
  run("m->add, [l1, t1, t2, s, hs]");
  EXPECT_EQ(code_of("m->draw, dest"), 0);
  // In the ordinary pass the lights l1 and l2 are skipped, t2 is hidden, and hs is not entered.
  EXPECT_EQ(drawn_names(), (std::vector<std::string>{"t1", "t3"}));
  g_drawn.clear();
  rec_->context()->flags |= JIX_DS_CTX_F_LIGHT_PASS;
  EXPECT_EQ(code_of("m->draw, dest"), 0);
  // Models are walked in the light pass too, otherwise l2 inside s would not be reached. l3 stays
  // out because it is hidden.
  EXPECT_EQ(drawn_names(), (std::vector<std::string>{"l1", "l2"}));
  EXPECT_EQ(rec_->count("PushName"), 4);
  // Unhidden, the member draws again.
  g_drawn.clear();
  rec_->context()->flags &= ~JIX_DS_CTX_F_LIGHT_PASS;
  run("t2->setproperty, HIDE=0 & m->draw, dest");
  // These three draws bring the PushName calls to 4 + 3 = 7, the number expected below.
  EXPECT_EQ(drawn_names(), (std::vector<std::string>{"t1", "t2", "t3"}));
  // Apart from the models' own state (matrix, lighting), nothing in the
  // walk itself goes through the table.
  EXPECT_EQ(rec_->names({"PushName", "SetColor", "SetAlphaChannel"}), (std::vector<std::string>(7, "PushName")));
}

TEST_F(GrContainer, AliasesDrawOncePerPlaceWithTheAliasStack) {
  make_destination();
  run("m = obj_new('JIXgrModel') & t = obj_new('tatom', NAME='t') & m->add, t");
  // m2 holds two aliases, t itself and the model m that really owns t, so a single walk reaches t
  // by two routes.
  run("m2 = obj_new('JIXgrModel') & m3 = obj_new('JIXgrModel') & m3->add, m2 & m2->add, [t, m], /ALIAS");
  run("m3->draw, dest");
  // The stack records the model that holds the alias, not the member being aliased, so both routes
  // should show the id of m2.
  const JIX_LONG id2 = static_cast<JIX_LONG>(id_of("m2"));
  ASSERT_EQ(g_drawn.size(), 2u);
  EXPECT_EQ(g_drawn[0].aliases, (std::vector<JIX_LONG>{id2}));  // t through its alias in m2
  EXPECT_EQ(g_drawn[1].aliases, (std::vector<JIX_LONG>{id2}));  // t in m, m aliased in m2
  // Every push was matched by a pop, so nothing leaks into the next draw.
  EXPECT_EQ(rec_->context()->alias.count, 0);
  g_drawn.clear();
  run("m->draw, dest");
  ASSERT_EQ(g_drawn.size(), 1u);
  // Drawn from its real parent, the same atom sees an empty stack.
  EXPECT_TRUE(g_drawn[0].aliases.empty());
}

TEST_F(GrContainer, LanguageOverrideOfDrawIsCalled) {
  make_destination();
  run("m = obj_new('JIXgrModel') & u = obj_new('tmodel') & t = obj_new('tatom', NAME='inner') & u->add, t");
  run("m->add, [u, obj_new('tatom', NAME='after')]");
  EXPECT_EQ(out("m->draw, dest"), "tmodel draws\n");
  // The override passes on to the container's own DRAW, which finishes inner before the outer walk
  // moves on to after.
  EXPECT_EQ(drawn_names(), (std::vector<std::string>{"inner", "after"}));
}

TEST_F(GrContainer, ErrorInOneMemberAbandonsThatMemberOnly) {
  make_destination();
  run("m = obj_new('JIXgrModel') & m->add, [obj_new('tatom', NAME='fail'), obj_new('tatom', NAME='next')]");
  // Taken before the draw so that the last check can tell whether the walk gave back its
  // references when the error cut a member short.
  run("before = heap_refcount(m)");
  // The walk goes on and so does the statement.
  EXPECT_NE(out("m->draw, dest & ok = 1").find("draw failed"), std::string::npos);
  // The assignment stands after the draw in the same statement line, so ok exists only if the
  // error did not abandon that line.
  EXPECT_EQ(number("print, ok"), 1);
  EXPECT_EQ(drawn_names(), (std::vector<std::string>{"fail", "next"}));
  JIX_DS_CONTEXT *ctx = rec_->context();
  // Both flags are still set after the walk, although a later member drew normally.
  EXPECT_EQ(ctx->flags & (JIX_DS_CTX_F_ABORTED | JIX_DS_CTX_F_ERROR_PENDING),
            JIX_DS_CTX_F_ABORTED | JIX_DS_CTX_F_ERROR_PENDING);
  EXPECT_EQ(ctx->status, MSG_LONGJMP);  // the action word the draw resumes with
  EXPECT_EQ(number("print, heap_refcount(m) eq before"), 1);
}

TEST_F(GrContainer, MemberDestroyedDuringTheWalkWarnsOnce) {
  make_destination();
  run("m = obj_new('JIXgrModel') & k = obj_new('tatom', NAME='kill') & v1 = obj_new('tatom', NAME='v1')");
  run("v2 = obj_new('tatom', NAME='v2') & m->add, [k, v1, v2]");
  // v1 is the member right after "kill", so the walk loses the very node it would visit next.
  g_victim = id_of("v1");
  std::string printed = out("m->draw, dest");
  // After the change the walk stops: v2 is still a member but is not drawn this time.
  EXPECT_EQ(drawn_names(), (std::vector<std::string>{"kill"}));
  size_t first = printed.find("adding or removing objects during a draw");
  ASSERT_NE(first, std::string::npos) << printed;
  // Searching again from just past the first hit shows that the warning is printed once for the
  // walk.
  EXPECT_EQ(printed.find("adding or removing objects", first + 1), std::string::npos);
  EXPECT_EQ(number("print, m->count()"), 2);
  g_drawn.clear();
  // The victim is gone, so its id must not be used again when "kill" draws a second time.
  g_victim = 0;
  run("m->draw, dest");
  // The interrupted walk did the list no lasting harm, and the next draw visits both remaining
  // members.
  EXPECT_EQ(drawn_names(), (std::vector<std::string>{"kill", "v2"}));
}

TEST_F(GrContainer, DeadMembersAreSkippedAndPurged) {
  make_destination();
  run("m = obj_new('JIXgrModel') & t = obj_new('tatom', NAME='t') & u = obj_new('tatom', NAME='u') & m->add, t");
  run("m2 = obj_new('JIXgrModel') & m2->add, [t, u], /ALIAS & obj_destroy, t");
  EXPECT_EQ(number("print, m->count()"), 0);  // the real member left its container
  // Destroying t takes it out of the container its PARENT names, which is m. The alias node in m2
  // stays behind with a dead reference and is still counted.
  EXPECT_EQ(number("print, m2->count()"), 2);
  run("m2->draw, dest");
  EXPECT_EQ(drawn_names(), (std::vector<std::string>{"u"}));
  // The draw skipped the dead alias and removed its node, so the count drops from 2 to 1.
  EXPECT_EQ(number("print, m2->count()"), 1);
}

// ---- Lifetimes ---------------------------------------------------------------

TEST_F(GrContainer, DestroyingAnAliasingModelLeavesTheAliasedAlive) {
  run("owner = obj_new('JIXgrModel') & t = obj_new('tatom') & s = obj_new('JIXgrModel') & owner->add, [t, s]");
  run("viewer = obj_new('JIXgrModel') & viewer->add, [t, s], /ALIAS & own = obj_new('tatom') & viewer->add, own");
  run("obj_destroy, viewer");
  // A container destroys its real members only: own goes with viewer, while the two aliased
  // objects still belong to owner.
  EXPECT_EQ(out("print, obj_valid(t), obj_valid(s), obj_valid(own)"), "   1   1   0\n");
  EXPECT_EQ(number("print, owner->count()"), 2);
  EXPECT_EQ(number("t->getproperty, PARENT=p & print, p eq owner"), 1);
  run("obj_destroy, owner");
  EXPECT_EQ(out("print, obj_valid(t), obj_valid(s)"), "   0   0\n");
}

TEST_F(GrContainer, DyingContainerIsNotEditedByItsMembers) {
  run("m = obj_new('JIXgrModel') & t = obj_new('tatom') & u = obj_new('tatom') & m->add, [t, u]");
  JIX_HEAPVAR *m = hv_of("m");
  JIX_HEAPVAR *t = hv_of("t");
  const int32_t refs = m->refcount;
  // Set by hand to put m in the state of a container in the middle of its own cleanup, when
  // members must not edit its list or its count.
  jix::gr_container_part(m)->isdying = 1;
  JIX_igComponentCleanup(t, MSG_LONGJMP, nullptr);
  // With the flag set, cleaning up t neither releases its reference to m nor takes its node out of
  // the list.
  EXPECT_EQ(m->refcount, refs);
  EXPECT_EQ(jix::gr_container_part(m)->list.count, 2);
  // The flag has to be cleared again so that the destroy below starts from an ordinary container.
  jix::gr_container_part(m)->isdying = 0;
  // Destroyed whole, the members go with it and no count goes negative.
  EXPECT_EQ(code_of("obj_destroy, m"), 0);
  EXPECT_EQ(out("print, obj_valid(t), obj_valid(u)"), "   0   0\n");
}

// ---- SAVE and RESTORE ----------------------------------------------------------

TEST_F(GrContainer, RestoredTreeRefreshesItsNodeFlags) {
  make_destination();
  // The process id keeps test processes that run at the same time from sharing a file.
  const std::string file =
      (std::filesystem::temp_directory_path() / ("jix_grtree_" + std::to_string(::getpid()) + ".sav")).string();
  run("top = obj_new('JIXgrModel', NAME='top') & a = obj_new('JIXgrModel', NAME='a') & top->add, a");
  // t is in the tree twice, as a real member of a and as an alias directly under top, so the file
  // must keep both the shared object and the alias mark.
  run("t = obj_new('tatom', NAME='t') & l = obj_new('tlight', NAME='l') & a->add, [t, l] & top->add, t, /ALIAS");
  // Destroying top takes a, t and l with it, so whatever is found after the restore came from the
  // file.
  EXPECT_EQ(code_of(("save, top, FILENAME='" + file + "' & obj_destroy, top & top = 0").c_str()), 0);
  EXPECT_EQ(out("print, obj_valid(t)"), "   0\n");
  EXPECT_EQ(code_of(("restore, '" + file + "'").c_str()), 0);
  std::filesystem::remove(file);
  // The old variables a, t and l refer to destroyed objects and have to be fetched again from the
  // restored tree.
  run("a = top->get() & t = a->get() & l = a->get(POSITION=1)");
  EXPECT_EQ(out("print, names(top), '|', names(a)"), "a t|t l\n");
  EXPECT_EQ(number("a->getproperty, PARENT=p & print, p eq top"), 1);
  EXPECT_EQ(number("t->getproperty, PARENT=p & print, p eq a"), 1);
  JIX_HEAPVAR *top = hv_of("top");
  JIX_HEAPVAR *a = hv_of("a");
  // names(top) asks top's members for their names but not top itself, so top is still waiting for
  // its fix-up here. The next part relies on that.
  ASSERT_TRUE(top->flags & JIX_HV_STALE);
  // A model is fixed up by its first GETPROPERTY (names and PARENT above).
  EXPECT_FALSE(a->flags & JIX_HV_STALE);
  EXPECT_EQ(node_flags("top"), (std::vector<JIX_LONG>{0x5, 0x9}));
  // Wrong class bits are recomputed by the first GETBYNAME; the alias bit stays.
  jix::ContainerPart *c = &jix::gr_container_part(top)->list;
  for (JIX_HVID at = c->head; at;) {
    auto *node = reinterpret_cast<ContainerNode *>(JIX_HeapVarHashFind(at)->var.value.s.arr->data);
    // Keeps the alias bit and clears the rest, so 0x5 becomes 0x0 and 0x9 becomes 0x8. The alias
    // bit belongs to the membership, not to the member's class.
    node->flags &= jix::kNodeAlias;
    at = node->next;
  }
  EXPECT_EQ(node_flags("top"), (std::vector<JIX_LONG>{0x0, 0x8}));
  EXPECT_EQ(number("r = top->getbyname('t') & print, r eq t"), 1);
  EXPECT_EQ(node_flags("top"), (std::vector<JIX_LONG>{0x5, 0x9}));
  EXPECT_FALSE(top->flags & JIX_HV_STALE);
  run("a->draw, dest");
  EXPECT_FALSE(a->flags & JIX_HV_STALE);
  EXPECT_EQ(drawn_names(), (std::vector<std::string>{"t"}));
  EXPECT_EQ(node_flags("a"), (std::vector<JIX_LONG>{0x1, 0x3}));
}

// ---- Destination services ----------------------------------------------------

TEST_F(GrContainer, AliasStackGrowsByTenAndFrees) {
  make_destination();
  JIX_DS_CONTEXT *ctx = rec_->context();
  // A nonzero id is pushed. With room added ten at a time, 25 pushes take the capacity through 10
  // and 20 to 30.
  for (JIX_HVID id = 1; id <= 25; id++) ASSERT_EQ(JIX_igDrawAliasState(ctx, id, 0, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(ctx->alias.count, 25);
  EXPECT_EQ(ctx->alias.capacity, 30);
  EXPECT_EQ(ctx->alias.ids[24], 25);
  // On a stack that is not empty, id 0 with a last flag of 0 pops one entry.
  JIX_igDrawAliasState(ctx, 0, 0, MSG_LONGJMP, nullptr);
  EXPECT_EQ(ctx->alias.count, 24);
  // The flag of 1 drops all remaining entries at once and releases the array, whatever the id.
  JIX_igDrawAliasState(ctx, 0, 1, MSG_LONGJMP, nullptr);
  EXPECT_EQ(ctx->alias.count, 0);
  EXPECT_EQ(ctx->alias.capacity, 0);
  EXPECT_EQ(ctx->alias.ids, nullptr);
  // 0 on an empty stack is pushed like any other identifier.
  JIX_igDrawAliasState(ctx, 0, 0, MSG_LONGJMP, nullptr);
  EXPECT_EQ(ctx->alias.count, 1);
  EXPECT_EQ(ctx->alias.ids[0], 0);
  // Releases the array that the push above allocated.
  JIX_igDrawAliasState(ctx, 0, 1, MSG_LONGJMP, nullptr);
}

TEST_F(GrContainer, GuardedCallRecordsTheErrorInTheContext) {
  make_destination();
  JIX_DS_CONTEXT *ctx = rec_->context();
  run("good = obj_new('tatom', NAME='good') & bad = obj_new('tatom', NAME='fail')");
  JIX_VARIABLE dest{};
  dest.type = JIX_TYP_OBJREF;
  // The call supplies one argument besides the object, so test_draw receives argc 2 with the
  // destination in argv[1].
  dest.value.hvid = id_of("dest");
  JIX_VPTR args[1] = {&dest};
  JIX_IDENT *draw = jix::ident_predef(jix::kPredef_DRAW);
  // The result is 0 when the method returns normally and 1 when an error was caught and noted in
  // the context.
  EXPECT_EQ(
      JIX_igSrcDestCallDraw(ctx, JIX_OBJ_CALL_ORDINARY, draw, hv_of("good"), nullptr, 1, args, nullptr, nullptr, 0),
      0);
  EXPECT_EQ(ctx->flags & (JIX_DS_CTX_F_ABORTED | JIX_DS_CTX_F_ERROR_PENDING), 0u);
  JIX_HEAPVAR *bad = hv_of("bad");
  const int32_t refs = bad->refcount;
  EXPECT_EQ(JIX_igSrcDestCallDraw(ctx, JIX_OBJ_CALL_ORDINARY, draw, bad, nullptr, 1, args, nullptr, nullptr, 0), 1);
  // The guarded call gives back any reference it held on the object even when the method is cut
  // short.
  EXPECT_EQ(bad->refcount, refs);
  EXPECT_EQ(ctx->flags & (JIX_DS_CTX_F_ABORTED | JIX_DS_CTX_F_ERROR_PENDING),
            JIX_DS_CTX_F_ABORTED | JIX_DS_CTX_F_ERROR_PENDING);
  EXPECT_EQ(ctx->status, MSG_LONGJMP);  // the action word the draw resumes with
  // Without a context nothing is contained.
  EXPECT_THROW(
      JIX_igSrcDestCallDraw(nullptr, JIX_OBJ_CALL_ORDINARY, draw, bad, nullptr, 1, args, nullptr, nullptr, 0),
      jix::MessageUnwind);
}

TEST_F(GrContainer, ContainsAnswersForMembersOnly) {
  run("m = obj_new('JIXgrModel') & t = obj_new('tatom') & u = obj_new('tatom') & e = obj_new('JIXgrModel')");
  run("m->add, t");
  EXPECT_EQ(JIX_igContainerContains(id_of("m"), hv_of("t")), 1);
  EXPECT_EQ(JIX_igContainerContains(id_of("m"), hv_of("u")), 0);
  EXPECT_EQ(JIX_igContainerContains(id_of("e"), hv_of("t")), 0);
  // The id is saved while m is alive, because the last check needs the identifier of a container
  // that no longer exists.
  const JIX_HVID gone = id_of("m");
  // t is removed first, or it would be destroyed along with m and could not be used in the check.
  run("m->remove, t & obj_destroy, m");
  // An id with no live object behind it answers 0 and raises no error.
  EXPECT_EQ(JIX_igContainerContains(gone, hv_of("t")), 0);
}

}  // namespace
