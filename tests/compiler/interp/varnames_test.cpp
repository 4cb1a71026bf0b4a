// Variable names: frame variables, parameters, COMMON variables, system and
// heap variables, descriptions of unnamed values, the rotating buffers,
// lookup by name, ISA and TYPENAME.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "compiler/interp/frame.hpp"
#include "compiler/interp/problk.hpp"
#include "compiler/codegen/symbols.hpp"
#include "compiler/interp/varnames.hpp"
#include "jix_export.h"
#include "runtime/structs/builtin_structs.hpp"
#include "runtime/values/copy.hpp"
#include "support/call.hpp"

using namespace jix;
using jixtest::Call;
using jixtest::raised_code;

namespace {

// The tests that look at the main level's variables or push frames use this fixture; those that
// describe bare values or call a function directly do without it.
class VarNames : public ::testing::Test {
 protected:
  void SetUp() override {
    main_program_init();
    frames_init();
  }
  // Enters the name in the identifier table if it is not there yet. Names are given in upper case,
  // the form in which variables are stored and reported.
  static JIX_IDENT *ident(const char *name) { return JIX_IdentHash(name, 0, 0, MSG_LONGJMP, nullptr); }
};

// The read-only flag marks the value as a constant, which is described by its type and value. A
// variable without such a flag and without a symbol gets "<No name>" instead.
template <class T> JIX_VARIABLE constant(UCHAR type, T value) {
  JIX_VARIABLE v = jixtest::scalar(type, value);
  v.flags = JIX_VAR_READONLY;
  return v;
}

// The type name is padded to nine columns and the number stands in its type's own width: 8 for an
// INT, so 5 has seven blanks before it, and 4 for a BYTE. Infinity is spelled Inf in a FLOAT and
// Infinity in a DOUBLE.
TEST(NoNameVar, DescriptionsOfUnnamedValues) {
  const float inf = std::numeric_limits<float>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    JIX_VARIABLE v;
    const char *want;
  } cases[] = {
      {constant<JIX_INT>(JIX_TYP_INT, 5), "<INT      (       5)>"},
      {constant<UCHAR>(JIX_TYP_BYTE, 200), "<BYTE     ( 200)>"},
      {constant<JIX_LONG>(JIX_TYP_LONG, -7), "<LONG     (          -7)>"},
      {constant<JIX_LONG64>(JIX_TYP_LONG64, -5000000000LL), "<LONG64   (           -5000000000)>"},
      {constant<JIX_ULONG>(JIX_TYP_ULONG, 4000000000u), "<ULONG    (  4000000000)>"},
      {constant<float>(JIX_TYP_FLOAT, 1.5f), "<FLOAT    (      1.50000)>"},
      {constant<float>(JIX_TYP_FLOAT, inf), "<FLOAT    (          Inf)>"},
      {constant<float>(JIX_TYP_FLOAT, -inf), "<FLOAT    (         -Inf)>"},
      {constant<double>(JIX_TYP_DOUBLE, nan), "<DOUBLE   (             NaN)>"},
      {constant<double>(JIX_TYP_DOUBLE, -std::numeric_limits<double>::infinity()), "<DOUBLE   (       -Infinity)>"},
      {constant<JIX_COMPLEX>(JIX_TYP_COMPLEX, JIX_COMPLEX{1.0f, inf}), "<COMPLEX  ((      1.00000,          Inf))>"},
      {constant<JIX_HVID>(JIX_TYP_PTR, 0), "<POINTER  (<NullPointer>)>"},
      {constant<JIX_HVID>(JIX_TYP_OBJREF, 0), "<OBJREF   (<NullObject>)>"},
  };
  for (Case &c : cases) EXPECT_STREQ(JIX_VarName(&c.v), c.want);

  // Text is quoted up to 20 characters: the 26 letters are cut after the t and marked with three
  // dots, while abc is shown whole.
  JIX_VARIABLE shortstr = jixtest::string_scalar("abc"),
               longstr = jixtest::string_scalar("abcdefghijklmnopqrstuvwxyz");
  shortstr.flags = longstr.flags = JIX_VAR_TEMP;
  EXPECT_STREQ(JIX_VarName(&shortstr), "<STRING   ('abc')>");
  EXPECT_STREQ(JIX_VarName(&longstr), "<STRING   ('abcdefghijklmnopqrst...')>");

  JIX_VPTR undefined = JIX_Gettmp();
  EXPECT_STREQ(JIX_VarName(undefined), "<UNDEFINED>");
  JIX_Deltmp(undefined);

  JIX_MEMINT dims[] = {3, 4};
  JIX_VPTR array;
  JIX_MakeTempArray(JIX_TYP_FLOAT, 2, dims, JIX_ARR_FILL_ZERO, &array);
  EXPECT_STREQ(JIX_VarName(array), "<FLOAT     Array[3, 4]>");
  // The file flag wins over the dimensions. It is set by hand on an ordinary array, and taken off
  // again below so that the temporary is freed as what it is.
  array->flags |= JIX_VAR_FILE;
  EXPECT_STREQ(JIX_VarName(array), "<FLOAT     File>");
  array->flags &= ~JIX_VAR_FILE;
  JIX_Deltmp(array);

  JIX_VARIABLE bad = constant<JIX_LONG>(JIX_TYP_LONG, 1);
  // A type code without a description must raise the internal error instead of giving some text.
  bad.type = 20;
  EXPECT_EQ(raised_code([&] { no_name_var(&bad); }), JIX_M_INTERR);
}

TEST_F(VarNames, MainLevelVariablesByNameAndBack) {
  EXPECT_EQ(JIX_GetVarAddr("NEVER_USED_ANYWHERE"), nullptr);
  // The lookup before this one must not have entered the name as a side effect. With the lookup
  // flag a missing identifier gives null, where a plain call would create it.
  EXPECT_EQ(JIX_IdentHash("NEVER_USED_ANYWHERE", 0, JIX_IDENT_F_LOOKUP, MSG_RET, nullptr), nullptr);
  // The 1 allows the variable to be created. The lower-case name is stored in upper case, so the
  // lookups of X and x below reach the same address.
  JIX_VPTR x = JIX_GetVarAddr1("x", 1);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(JIX_GetVarAddr("X"), x);
  EXPECT_EQ(JIX_FindNamedVariable("x", 0), x);  // the main level is the current scope
  EXPECT_STREQ(JIX_VarName(x), "X");
  // Address to symbol and back must end at the same variable; the way back needs the frame,
  // because a symbol by itself says where in a frame the value lies.
  JIX_SYMBOL *s = JIX_VarInfoSymbolFromVptr(x, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(JIX_VarInfoVptrFromSymbol(s, main_frame()), x);
  // A known identifier that names no symbol of $MAIN$ is not created either.
  ident("KNOWN_BUT_NOT_A_VARIABLE");
  EXPECT_EQ(JIX_GetVarAddr("KNOWN_BUT_NOT_A_VARIABLE"), nullptr);
  // A result of 0 means no such symbol.
  EXPECT_EQ(JIX_RoutineLookupVariable(ident("KNOWN_BUT_NOT_A_VARIABLE"), JIX_MainProgram(), 0, 0), 0u);
  JIX_VARIABLE stray{};
  EXPECT_STREQ(JIX_VarName(&stray), "<No name>");
}

TEST_F(VarNames, ParametersAndLocalsOfARoutineFrame) {
  // This variable of the main level is made before the routine's frame is pushed, while the main
  // level is still the current scope.
  JIX_VPTR x = JIX_GetVarAddr1("X", 1);
  PROBLK *r = JIX_ProgramDefNew(1, MSG_LONGJMP, nullptr);
  r->name = ident("SUB");
  uint32_t a = JIX_RoutineLookupVariable(ident("A"), r, 1, 1);
  // Slots are handed out in the order of these calls, so A must come first to be the parameter
  // counted by n_params; B then gets slot 1.
  JIX_RoutineAllocVarSlot(a, r);  // slot 0: the parameter
  uint32_t b = JIX_RoutineLookupVariable(ident("B"), r, 1, 1);
  JIX_RoutineAllocVarSlot(b, r);
  r->n_params = 1;
  JIX_FRAME *f = frame_push(r, main_frame()->stack_base);
  // The same variable now has two names: A seen from the routine's frame, which is the current
  // one, and X when the main frame is asked for.
  f->args[0] = x;  // passed by reference
  EXPECT_STREQ(JIX_VarName(x), "A");
  EXPECT_STREQ(JIX_VarNameInFrame(x, main_frame()), "X");
  EXPECT_STREQ(JIX_VarName(&f->vars[1]), "B");
  // Lookup in the current scope, created beyond the frame's slots.
  EXPECT_EQ(JIX_FindNamedVariable("B", 0), &f->vars[1]);
  EXPECT_EQ(JIX_FindNamedVariable("C", 0), nullptr);
  // The frame was pushed when the routine had two symbols, so C has no slot in it and must get a
  // place elsewhere that later lookups find again.
  JIX_VPTR c = JIX_FindNamedVariable("c", 1);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(JIX_VarName(c), "C");
  EXPECT_EQ(JIX_FindNamedVariable("C", 0), c);
  // The frame refers to the routine's block, so it is popped before the block is freed.
  frame_pop(nullptr);
  program_def_free(r);
}

TEST_F(VarNames, CommonVariablesNameTheirBlock) {
  JIX_COMMON_BLOCK *blk = JIX_CommonBlockGet(ident("BLK"), 2, 1);
  ASSERT_NE(blk, nullptr);
  PROBLK *main = JIX_MainProgram();
  JIX_SYMBOL *y = routine_symbol(main, JIX_RoutineLookupVariable(ident("Y"), main, 1, 1));
  y->common = blk;
  // For a COMMON variable the slot is a byte offset into the block: the size of one variable leads
  // to vars[1]. No symbol points at vars[0], which therefore has no name.
  y->slot = sizeof(JIX_VARIABLE);
  EXPECT_STREQ(JIX_VarName(&blk->vars[1]), "Y (BLK)");
  EXPECT_STREQ(JIX_VarName(&blk->vars[0]), "<No name>");

  // Names too long for the buffer are shortened and marked.
  std::string long_var(1000, 'V'), long_block(900, 'B');
  JIX_COMMON_BLOCK *big = JIX_CommonBlockGet(ident(long_block.c_str()), 1, 1);
  JIX_SYMBOL *z = routine_symbol(main, JIX_RoutineLookupVariable(ident(long_var.c_str()), main, 1, 1));
  z->common = big;
  z->slot = 0;
  std::string name = JIX_VarName(&big->vars[0]);
  EXPECT_LE(name.size(), 1128u);
  EXPECT_EQ(name.substr(0, 3), "VVV");
  EXPECT_NE(name.find("V... (B"), std::string::npos) << name.substr(0, 20);
  EXPECT_EQ(name.substr(name.size() - 5), "B...)");
}

TEST_F(VarNames, SystemAndHeapVariables) {
  JIX_InitInternalThroughPref();
  builtin_structs_init();
  JIX_SysvarInitAll();
  JIX_SYSVAR *sv = JIX_SysvarLookup(ident("!EXCEPT"));
  ASSERT_NE(sv, nullptr);
  EXPECT_STREQ(JIX_VarName(&sv->template_var), "!EXCEPT");
  // The number of a heap variable is not known beforehand, so the expected text is built from it.
  // A pointer's description encloses that of the heap variable it points to.
  JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, JIX_GettmpLong(3), 0, MSG_LONGJMP);
  std::string want = "<PtrHeapVar" + std::to_string(hv->hvid) + ">";
  EXPECT_EQ(JIX_VarName(&hv->var), want);
  JIX_VARIABLE p = constant<JIX_HVID>(JIX_TYP_PTR, hv->hvid);
  EXPECT_EQ(JIX_VarName(&p), "<POINTER  (" + want + ")>");
  // The pointer above is a bare copy of the number and was never counted, so one reference is
  // given back.
  JIX_HeapDecrRefCount(&hv->hvid, 1);
}

// Names are written to three buffers in turn. The fourth call reuses the first buffer and changes
// the text behind the first pointer, while the second name is still whole. Code that needs more
// than three names at once must copy them.
TEST(VarNameBuffers, ThreeNamesStayValid) {
  JIX_VARIABLE v[4] = {constant<JIX_INT>(JIX_TYP_INT, 1), constant<JIX_INT>(JIX_TYP_INT, 2),
                       constant<JIX_INT>(JIX_TYP_INT, 3), constant<JIX_INT>(JIX_TYP_INT, 4)};
  char *first = JIX_VarName(&v[0]);
  char *second = JIX_VarName(&v[1]);
  char *third = JIX_VarName(&v[2]);
  EXPECT_STREQ(first, "<INT      (       1)>");
  EXPECT_STREQ(second, "<INT      (       2)>");
  EXPECT_STREQ(third, "<INT      (       3)>");
  char *fourth = JIX_VarName(&v[3]);
  EXPECT_EQ(fourth, first);
  EXPECT_STREQ(first, "<INT      (       4)>");
  EXPECT_STREQ(second, "<INT      (       2)>");
}

// ---- ISA and TYPENAME ----

struct IsaCase {
  const char *what;
  JIX_VPTR v;
  const char *type_name;  // null: none
  std::vector<const char *> keywords;
  // One field serves both outcomes, since run_isa returns the message code when the call raised
  // one and the function's result otherwise.
  int want;  // 0 or 1, or the message code that is raised
};

int run_isa(const IsaCase &c) {
  Call call("ISA");
  call.arg(c.v);
  // Declared outside the condition because the call is given its address and must still find it
  // when it runs. An empty name is passed as an argument; a null one leaves the argument out.
  JIX_VARIABLE name = jixtest::string_scalar(c.type_name ? c.type_name : "");
  if (c.type_name) call.arg(&name);
  for (const char *k : c.keywords) call.kw(k, call.own(JIX_GettmpInt(1)));
  // A start value of -1 cannot be taken for either answer of the function.
  int result = -1;
  int code = raised_code([&] { result = call.fun(fn_isa)->value.c; });
  return code ? code : result;
}

TEST(Isa, KeywordsAndTypeNames) {
  JIX_VARIABLE five = jixtest::scalar<JIX_INT>(JIX_TYP_INT, 5), text = jixtest::string_scalar("a"),
               f = jixtest::scalar<float>(JIX_TYP_FLOAT, 1),
               cx = jixtest::scalar<JIX_DCOMPLEX>(JIX_TYP_DCOMPLEX, {}), undef{},
               truth = jixtest::scalar<UCHAR>(JIX_TYP_BYTE, 1),
               dangling = jixtest::scalar<JIX_HVID>(JIX_TYP_PTR, 77),
               null_ptr = jixtest::scalar<JIX_HVID>(JIX_TYP_PTR, 0);
  // A boolean is a byte with this flag; without it the value would be a plain number.
  truth.flags = JIX_VAR_BOOLEAN;
  JIX_VARIABLE null_value{};
  null_value.flags = JIX_VAR_NULL;
  JIX_LONG data[3] = {1, 2, 3};
  jixtest::ArrayValue arr(JIX_TYP_LONG, data, 3, sizeof(JIX_LONG));
  JIX_VARIABLE fivek = jixtest::scalar<JIX_INT>(JIX_TYP_INT, 5);
  // A pointer to no heap variable counts as undefined when nothing else is asked, yet is a scalar
  // under SCALAR. ARRAY may be joined with a kind, such as INTEGER or a type name, and both must
  // hold; two kinds, or ARRAY with SCALAR, raise an error. Type names ignore case.
  const IsaCase cases[] = {
      {"defined", &five, nullptr, {}, 1},
      {"undefined", &undef, nullptr, {}, 0},
      {"dangling pointer", &dangling, nullptr, {}, 0},
      {"dangling pointer, SCALAR", &dangling, nullptr, {"SCALAR"}, 1},
      {"null pointer", &null_ptr, nullptr, {}, 0},
      {"NUMBER", &five, nullptr, {"NUMBER"}, 1},
      {"NUMBER of a string", &text, nullptr, {"NUMBER"}, 0},
      {"NUMBER and STRING", &fivek, nullptr, {"NUMBER", "STRING"}, JIX_M_KEYWORD_EXCLUSIVE},
      {"NULL and ARRAY", &null_value, nullptr, {"NULL", "ARRAY"}, JIX_M_KEYWORD_EXCLUSIVE},
      {"NULL", &null_value, nullptr, {"NULL"}, 1},
      {"NULL of a value", &five, nullptr, {"NULL"}, 0},
      {"ARRAY and SCALAR", &five, nullptr, {"ARRAY", "SCALAR"}, JIX_M_KEYWORD_EXCLUSIVE},
      {"ARRAY of array", arr.var(), nullptr, {"ARRAY"}, 1},
      {"SCALAR of array", arr.var(), nullptr, {"SCALAR"}, 0},
      {"ARRAY of scalar", &five, nullptr, {"ARRAY"}, 0},
      {"SCALAR of undefined", &undef, nullptr, {"SCALAR"}, 0},
      {"FILE", arr.var(), nullptr, {"FILE"}, 0},
      {"two kinds", &f, nullptr, {"FLOAT", "INTEGER"}, JIX_M_KEYWORD_EXCLUSIVE},
      {"FLOAT", &f, nullptr, {"FLOAT"}, 1},
      {"INTEGER of float", &f, nullptr, {"INTEGER"}, 0},
      {"INTEGER of array", arr.var(), nullptr, {"INTEGER", "ARRAY"}, 1},
      {"COMPLEX", &cx, nullptr, {"COMPLEX"}, 1},
      {"BOOLEAN", &truth, nullptr, {"BOOLEAN"}, 1},
      {"BOOLEAN of a plain byte", &five, nullptr, {"BOOLEAN"}, 0},
      {"STRING", &text, nullptr, {"STRING"}, 1},
      {"plain name", &five, "int", {}, 1},
      {"other name", &five, "FLOAT", {}, 0},
      {"empty name", &five, "", {}, 0},
      {"JIX_INT", &five, "Jix_Int", {}, 1},
      {"JIX_NUMBER", &five, "JIX_NUMBER", {}, 1},
      {"JIX_INTEGER of float", &f, "JIX_INTEGER", {}, 0},
      {"JIX_VARIABLE", &text, "JIX_VARIABLE", {}, 1},
      {"BOOLEAN name", &truth, "boolean", {}, 1},
      {"name with ARRAY", arr.var(), "LONG", {"ARRAY"}, 1},
  };
  for (const IsaCase &c : cases) EXPECT_EQ(run_isa(c), c.want) << c.what;

  // run_isa builds string names, so the case of a number given as the type name makes its own
  // call.
  Call call("ISA");
  JIX_VARIABLE three = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 3);
  call.arg(&five).arg(&three);
  EXPECT_EQ(raised_code([&] { call.fun(fn_isa); }), JIX_M_REQSTR);
}

TEST(TypeName, StructuresObjectsAndPlainTypes) {
  builtin_structs_init();
  // The list of tags ends at the entry with a null name, and the type code travels in the pointer
  // field.
  JIX_STRUCT_TAG_DEF tags[] = {{const_cast<char *>("A"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0},
                               {nullptr, nullptr, nullptr, 0}};
  JIX_STRUCT_DEF *anon = JIX_MakeStruct(nullptr, tags);
  JIX_VPTR s;
  JIX_MakeTempStructVector(anon, 1, &s, 1);
  // Both references are null, so there is no class to report and the plain type name is expected.
  JIX_HVID ids[2] = {0, 0};
  jixtest::ArrayValue objs(JIX_TYP_OBJREF, ids, 2, sizeof(JIX_HVID));
  JIX_VARIABLE null_obj = jixtest::scalar<JIX_HVID>(JIX_TYP_OBJREF, 0),
               five = jixtest::scalar<JIX_INT>(JIX_TYP_INT, 5), undef{};
  struct Case {
    JIX_VPTR v;
    const char *want;
  } cases[] = {
      {s, "ANONYMOUS"}, {objs.var(), "OBJREF"}, {&null_obj, "OBJREF"}, {&five, "INT"}, {&undef, "UNDEFINED"}};
  for (const Case &c : cases) {
    Call call("TYPENAME");
    call.arg(c.v);
    JIX_VPTR r = call.fun(fn_typename);
    // The text is read through the string member next, so a result of another type must end the
    // test here.
    ASSERT_EQ(r->type, JIX_TYP_STRING);
    EXPECT_STREQ(r->value.str.s, c.want);
  }
  // An anonymous structure answers to both names, in either case, although TYPENAME reports just
  // the first. The last field is not read by run_isa; the expected result stands outside the call.
  EXPECT_EQ(run_isa({"anonymous structure", s, "anonymous", {}, 0}), 1);
  EXPECT_EQ(run_isa({"structure plain name", s, "STRUCT", {}, 0}), 1);
  EXPECT_EQ(run_isa({"structure other name", s, "POINT", {}, 0}), 0);
  JIX_Deltmp(s);
}

}  // namespace
