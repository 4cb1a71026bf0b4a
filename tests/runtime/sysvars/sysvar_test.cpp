// System variables: the built-in table, reading and the typed store with its
// conversions and refusals, DEFSYSV, the error-state views, the computed
// graphics aliases and the session reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "dgraphics/graphics.hpp"
#include "files/paths/path.hpp"
#include "geometry/maps.hpp"
#include "jix_export.h"
#include "export/jix_struct.h"
#include "runtime/structs/builtin_structs.hpp"
#include "runtime/messages/error_state.hpp"
#include "runtime/startup/init.hpp"
#include "runtime/sysvars/sysvar.hpp"
#include "support/call.hpp"
#include "support/own_process.hpp"

namespace {

using jixtest::raised_code;

// The system variables live in process-wide tables, so a value one test stores can be seen by a
// later test in the same process. Tests therefore set the fields they depend on first, and tests
// that count variables run in a process of their own.
class Sysvar : public ::testing::Test {
 protected:
  // The order is preferences, then the built-in structure definitions, then the variables. The
  // variables come last because they draw on both: !PATH is expanded from a preference and many
  // built-ins are structures.
  void SetUp() override {
    JIX_InitInternalThroughPref();
    jix::builtin_structs_init();
    JIX_SysvarInitAll();
  }

  // The lookup folds the name to upper case and reports a miss by returning null, with no message
  // raised. Tests use that null as proof that a variable doesn't exist.
  static JIX_SYSVAR *find(const char *name) {
    JIX_IDENT *id = JIX_IdentHash(name, 0, JIX_IDENT_F_UPCASE | JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
    return id ? JIX_SysvarLookup(id) : nullptr;
  }
  // Assigns value to the variable as the interpreter's store does.
  static void assign(const char *name, JIX_VPTR value) {
    JIX_SYSVAR *sv = find(name);
    // ASSERT_NE returns from this helper only, not from the calling test. Under raised_code a
    // misspelt name therefore ends with no message raised, and the comparison of codes fails as
    // well.
    ASSERT_NE(sv, nullptr) << name;
    // The store gets both the template, which carries type and flags, and the address of the
    // variable's data. The name is passed along with them.
    JIX_SysvarAssign(&sv->template_var, sv->data, value, name, sv, 1);
  }
  // The value read as a LONG (numeric variables).
  static JIX_LONG read_long(const char *name) {
    // JIX_SysvarGet hands out a temporary that the caller must release, so the number is taken out
    // before JIX_Deltmp. The result of find goes in unchecked, which makes an existing name a
    // precondition here and in the two readers below.
    JIX_VPTR v = JIX_SysvarGet(find(name));
    JIX_LONG out = JIX_LongScalar(v);
    JIX_Deltmp(v);
    return out;
  }
  // FLOAT variables come back widened to double. Callers cast them to float again before comparing
  // with a float literal.
  static double read_double(const char *name) {
    JIX_VPTR v = JIX_SysvarGet(find(name));
    double out = JIX_DoubleScalar(v);
    JIX_Deltmp(v);
    return out;
  }
  static std::string read_text(const char *name) {
    JIX_VPTR v = JIX_SysvarGet(find(name));
    // This has to be EXPECT and not ASSERT, because a fatal gtest assertion can only be used in a
    // function that returns void.
    EXPECT_EQ(v->type, JIX_TYP_STRING);
    // The copy goes by the stored length, and an empty string yields "" without the character
    // pointer being used.
    std::string out = v->value.str.slen ? std::string(v->value.str.s, static_cast<size_t>(v->value.str.slen)) : "";
    JIX_Deltmp(v);
    return out;
  }
  // Serves calls with positional arguments only. Tests that pass EXISTS or TEST build their own
  // jixtest::Call. The vector holds pointers, so the values must outlive the call.
  static void defsysv(std::vector<JIX_VPTR> args) {
    jixtest::Call call("DEFSYSV");
    for (JIX_VPTR a : args) call.arg(a);
    call.pro(jix::pro_defsysv);
  }
};

// Returns the variable by value. Tests keep it in a named local because the store and DEFSYSV take
// its address.
JIX_VARIABLE long_value(JIX_LONG v) { return jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, v); }
JIX_VARIABLE double_value(double v) { return jixtest::scalar<double>(JIX_TYP_DOUBLE, v); }

// Pins the whole built-in table: its order, and each entry's type, read-only state and flags.
// Adding, moving or retyping a built-in means changing the rows here, both checks for 74, the loop
// bound and, for a visible one, the counts of 36.
TEST_F(Sysvar, BuiltinTableTypesAndFlags) {
  // The count is that of a process whose other parts define none of theirs.
  JIX_TEST_IN_OWN_PROCESS();
  struct Row {
    const char *name;
    int type;
    bool readonly;
    int flags;  // hidden, obsolete, not saved
  };
  constexpr int H = JIX_SYSV_F_HIDDEN, O = JIX_SYSV_F_OBSOLETE, N = JIX_SYSV_F_NOSAVE;
  const Row rows[] = {
      {"!BREAKPOINT_CONDITION", JIX_TYP_LONG, false, H},
      {"!CPU", JIX_TYP_STRUCT, true, N},
      {"!DEBUG_PROCESS_EVENTS", JIX_TYP_LONG, false, 0},
      {"!DIR", JIX_TYP_STRING, false, 0},
      {"!DLM_PATH", JIX_TYP_STRING, false, 0},
      {"!DPI", JIX_TYP_DOUBLE, true, 0},
      {"!DTOR", JIX_TYP_FLOAT, true, 0},
      {"!EDIT_INPUT", JIX_TYP_INT, false, 0},
      {"!ERROR_STATE", JIX_TYP_STRUCT, false, 0},
      {"!EXCEPT", JIX_TYP_INT, false, 0},
      {"!FALSE", JIX_TYP_BYTE, true, 0},
      {"!HELP_PATH", JIX_TYP_STRING, false, 0},
      {"!JOURNAL", JIX_TYP_LONG, true, 0},
      {"!MAGIC", JIX_TYP_STRUCT, false, 0},
      {"!MAKE_DLL", JIX_TYP_STRUCT, false, N},
      {"!MORE", JIX_TYP_INT, false, 0},
      {"!NULL", JIX_TYP_UNDEF, false, N},
      {"!PATH", JIX_TYP_STRING, false, 0},
      {"!PI", JIX_TYP_FLOAT, true, 0},
      {"!PROMPT", JIX_TYP_STRING, false, 0},
      {"!QUIET", JIX_TYP_LONG, false, 0},
      {"!RADEG", JIX_TYP_FLOAT, true, 0},
      {"!TRUE", JIX_TYP_BYTE, true, 0},
      {"!VALUES", JIX_TYP_STRUCT, true, 0},
      {"!VERSION", JIX_TYP_STRUCT, true, 0},
      {"!WARN", JIX_TYP_STRUCT, false, 0},
      {"!C", JIX_TYP_LONG, false, 0},
      {"!COLOR", JIX_TYP_STRUCT, true, N},
      {"!CONST", JIX_TYP_STRUCT, true, N},
      {"!D", JIX_TYP_STRUCT, true, 0},
      {"!MAP", JIX_TYP_STRUCT, false, 0},
      {"!MOUSE", JIX_TYP_STRUCT, false, 0},
      {"!ORDER", JIX_TYP_LONG, false, 0},
      {"!P", JIX_TYP_STRUCT, false, 0},
      {"!X", JIX_TYP_STRUCT, false, 0},
      {"!Y", JIX_TYP_STRUCT, false, 0},
      {"!Z", JIX_TYP_STRUCT, false, 0},
      {"!ERR", JIX_TYP_LONG, false, H | O},
      {"!ERROR", JIX_TYP_LONG, false, H | O},
      {"!ERROR_NAME", JIX_TYP_STRING, false, H | O},
      {"!ERR_STRING", JIX_TYP_STRING, true, H | O},
      {"!MSG_PREFIX", JIX_TYP_STRING, false, H | O},
      {"!SYSERR_STRING", JIX_TYP_STRING, true, H | O},
      {"!SYSERROR", JIX_TYP_LONG, false, H | O},
      {"!CXMAX", JIX_TYP_DOUBLE, false, H | O | N},
      {"!CXMIN", JIX_TYP_DOUBLE, false, H | O | N},
      {"!CYMAX", JIX_TYP_DOUBLE, false, H | O | N},
      {"!CYMIN", JIX_TYP_DOUBLE, false, H | O | N},
      {"!FANCY", JIX_TYP_INT, false, H | O | N},
      {"!GRID", JIX_TYP_INT, false, H | O | N},
      {"!IGNORE", JIX_TYP_LONG, false, H | O | N},
      {"!LINETYPE", JIX_TYP_LONG, false, H | O | N},
      {"!MTITLE", JIX_TYP_STRING, false, H | O | N},
      {"!NCOLOR", JIX_TYP_INT, true, H | O | N},
      {"!NOERAS", JIX_TYP_LONG, false, H | O | N},
      {"!NSUM", JIX_TYP_LONG, false, H | O | N},
      {"!PSYM", JIX_TYP_LONG, false, H | O | N},
      {"!SC1", JIX_TYP_FLOAT, false, H | O | N},
      {"!SC2", JIX_TYP_FLOAT, false, H | O | N},
      {"!SC3", JIX_TYP_FLOAT, false, H | O | N},
      {"!SC4", JIX_TYP_FLOAT, false, H | O | N},
      {"!STIME", JIX_TYP_STRING, true, H | O | N},
      {"!TYPE", JIX_TYP_INT, false, H | O | N},
      {"!WINDOW", JIX_TYP_INT, true, H | O | N},
      {"!XMAX", JIX_TYP_DOUBLE, false, H | O | N},
      {"!XMIN", JIX_TYP_DOUBLE, false, H | O | N},
      {"!XS", JIX_TYP_DOUBLE, false, H | O | N},
      {"!XTICKS", JIX_TYP_LONG, false, H | O | N},
      {"!XTITLE", JIX_TYP_STRING, false, H | O | N},
      {"!YMAX", JIX_TYP_DOUBLE, false, H | O | N},
      {"!YMIN", JIX_TYP_DOUBLE, false, H | O | N},
      {"!YS", JIX_TYP_DOUBLE, false, H | O | N},
      {"!YTICKS", JIX_TYP_LONG, false, H | O | N},
      {"!YTITLE", JIX_TYP_STRING, false, H | O | N},
  };
  // Both sizes are asserted before the loop because its bound is the literal 74. A shorter table
  // would otherwise be indexed past its end.
  ASSERT_EQ(std::size(rows), 74u);
  ASSERT_EQ(jix::sysvar_builtin_count(), 74);
  for (int i = 0; i < 74; ++i) {
    const Row &r = rows[i];
    JIX_SYSVAR *sv = find(r.name);
    ASSERT_NE(sv, nullptr) << r.name;
    // Comparing addresses checks two things at once: the name leads to the built-in entry itself,
    // and that entry sits at the same index as its row.
    EXPECT_EQ(sv, jix::sysvar_builtin_table() + i) << r.name << " is not in table order";
    EXPECT_STREQ(sv->name->name, r.name);
    EXPECT_EQ(sv->template_var.type, r.type) << r.name;
    EXPECT_EQ((sv->template_var.flags & JIX_VAR_READONLY) != 0, r.readonly) << r.name;
    // The two read-related flags are masked out, and the hook is checked on its own below. All
    // other bits must match exactly, so !ERR must carry hidden, obsolete and built-in and nothing
    // more.
    EXPECT_EQ(sv->flags & ~(JIX_SYSV_F_GET_OWN | jix::kSysvarReadHook), r.flags | JIX_SYSV_F_BUILTIN) << r.name;
    // The graphics records the start-up device fills in at the first need.
    const bool hooked = std::string(r.name) == "!D" || std::string(r.name) == "!P";
    EXPECT_EQ((sv->flags & jix::kSysvarReadHook) != 0, hooked) << r.name;
  }
  // Hidden variables aren't counted. Of the 74 rows 38 carry H, which leaves 36.
  EXPECT_EQ(JIX_SysvarTraverseNum(), 36);
  EXPECT_TRUE(find("!TRUE")->template_var.flags & JIX_VAR_BOOLEAN);
  EXPECT_TRUE(find("!NULL")->template_var.flags & JIX_VAR_NULL);
}

// The callback is a plain function pointer, so the lambdas capture nothing and reach their state
// through the user pointer. The walk returns 1 when it runs to the end and 0 when a callback stops
// it.
TEST_F(Sysvar, TraverseVisitsTheVisibleOnesInNameOrder) {
  std::vector<std::string> seen;
  int r = JIX_SysvarTraverse(
      [](JIX_IDENT *name, JIX_VPTR, void *, void *user) {
        static_cast<std::vector<std::string> *>(user)->push_back(name->name);
        return 1;
      },
      &seen);
  EXPECT_EQ(r, 1);
  ASSERT_EQ(seen.size(), 36u);
  // The order is that of std::string comparison, byte by byte, and not the table order, in which
  // !C comes after !WARN.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "!ERR"), 0);
  // A zero from the callback stops the walk.
  int calls = 0;
  // The callback returns 1 at counts 1 and 2, then 3 < 3 gives 0. A final count of exactly 3 shows
  // that it isn't called again after the zero.
  EXPECT_EQ(JIX_SysvarTraverse(
                [](JIX_IDENT *, JIX_VPTR, void *, void *u) -> int { return ++*static_cast<int *>(u) < 3; }, &calls),
            0);
  EXPECT_EQ(calls, 3);
}

TEST_F(Sysvar, ConstantsAndValues) {
  EXPECT_DOUBLE_EQ(read_double("!DPI"), 3.141592653589793);
  EXPECT_FLOAT_EQ(static_cast<float>(read_double("!PI")), 3.1415927f);
  EXPECT_FLOAT_EQ(static_cast<float>(read_double("!DTOR")), 0.017453292f);
  EXPECT_FLOAT_EQ(static_cast<float>(read_double("!RADEG")), 57.29578f);
  JIX_VPTR t = JIX_SysvarGet(find("!TRUE"));
  EXPECT_EQ(t->type, JIX_TYP_BYTE);
  EXPECT_EQ(t->value.c, 1);
  EXPECT_TRUE(t->flags & JIX_VAR_BOOLEAN);
  // The variable itself is read-only, but its temporary must not inherit that flag. The BOOLEAN
  // flag does carry over to the copy.
  EXPECT_FALSE(t->flags & JIX_VAR_READONLY) << "a read gives a writable temporary";
  JIX_Deltmp(t);
  EXPECT_TRUE(std::isinf(JIX_SysvValuesGetFloat(0)));
  EXPECT_TRUE(std::isnan(JIX_SysvValuesGetDouble(1)));
  uint64_t bits;
  double nan = JIX_SysvValuesGetDouble(1);
  std::memcpy(&bits, &nan, sizeof bits);
  // A NaN compares unequal even to itself, so the bit pattern is compared. This also fixes the
  // sign bit as clear and the payload as zero, which isnan alone would let vary.
  EXPECT_EQ(bits, 0x7FF8000000000000ull);
  // Index 0 is infinity and 1 is NaN. The values 2 and -1 lie just outside on either side and must
  // raise an error instead of reading beyond the two.
  EXPECT_EQ(raised_code([] { JIX_SysvValuesGetFloat(2); }), JIX_M_INTERR);
  EXPECT_EQ(raised_code([] { JIX_SysvValuesGetDouble(-1); }), JIX_M_INTERR);
  EXPECT_EQ(std::string(JIX_SysvVersionOS()->s, static_cast<size_t>(JIX_SysvVersionOS()->slen)), "linux");
  EXPECT_EQ(std::string(JIX_SysvVersionOSFamily()->s, static_cast<size_t>(JIX_SysvVersionOSFamily()->slen)), "unix");
  // The first subscript picks the colour and the second its red, green or blue part, at 0, 1 and
  // 2. One part is checked for each of three colours spread over the table, so a missing or
  // shifted entry shows up.
  EXPECT_EQ(jix::sysv_color().rgb[9][2], 255);    // BLUE
  EXPECT_EQ(jix::sysv_color().rgb[54][1], 127);   // GREEN
  EXPECT_EQ(jix::sysv_color().rgb[146][0], 154);  // YELLOW_GREEN
  EXPECT_DOUBLE_EQ(jix::sysv_const().i.i, 1.0);
  EXPECT_DOUBLE_EQ(jix::sysv_const().vm, 0.022413968);
}

// The structures defined here from their tag lists lay out as the records.
TEST_F(Sysvar, GraphicsStructuresMatchTheirRecords) {
  struct Row {
    const char *var;
    JIX_MEMINT length;
  };
  // The device and axis records carry working fields after their tags.
  const Row rows[] = {{"!D", offsetof(jix::SysvDevice, aspect)},
                      {"!P", sizeof(jix::SysvPlot)},
                      {"!X", offsetof(jix::SysvAxis, tick_get)},
                      {"!MAP", sizeof(JIX_MAP)}};
  for (const Row &r : rows) {
    JIX_STRUCT_DEF *sdef = find(r.var)->template_var.value.s.sdef;
    ASSERT_NE(sdef, nullptr) << r.var;
    // The interpreter reaches fields by the tag offsets of the definition, while C++ code uses the
    // record's members. If the lengths differ, the two no longer describe the same memory.
    EXPECT_EQ(sdef->length, r.length) << r.var;
  }
  // Equal lengths don't prove equal offsets, so one field is followed through: it is written
  // through the C++ record and read back through !X at the offset found for the tag RANGE.
  jix::sysv_axis(0).range[1] = 42.5;
  JIX_VPTR x = JIX_SysvarGet(find("!X"));
  JIX_VPTR tag = nullptr;
  JIX_MEMINT off = JIX_StructTagInfoByName(x->value.s.sdef, "RANGE", MSG_LONGJMP, &tag);
  double range[2];
  // The offset is in bytes from the start of the structure data, and RANGE holds two doubles
  // there. The second one must be the 42.5 written above.
  std::memcpy(range, x->value.s.arr->data + off, sizeof range);
  EXPECT_EQ(range[1], 42.5);
  JIX_Deltmp(x);
}

TEST_F(Sysvar, AssignmentConvertsAndFills) {
  JIX_VARIABLE v = double_value(7.9);
  assign("!C", &v);
  // The conversion drops the fraction and doesn't round, so 7.9 becomes 7 and not 8.
  EXPECT_EQ(read_long("!C"), 7) << "a DOUBLE stored into a LONG variable is converted";
  JIX_VARIABLE n = long_value(42);
  assign("!PATH", &n);
  // The default form of a LONG is 12 characters wide, so 42 arrives with ten leading blanks. The
  // store keeps them.
  EXPECT_EQ(read_text("!PATH"), "          42") << "the number's default STRING form";
  // !SYSERROR: an array of 2 that a scalar fills and a 1-element array starts.
  JIX_VARIABLE three = long_value(3);
  assign("!SYSERROR", &three);
  EXPECT_EQ(JIX_SysvSyserrorCodesAddr()[0], 3);
  EXPECT_EQ(JIX_SysvSyserrorCodesAddr()[1], 3);
  JIX_LONG one[1] = {9};
  jixtest::ArrayValue a1(JIX_TYP_LONG, one, 1, sizeof(JIX_LONG));
  // Only a scalar is spread over all elements. An array with one element writes just the first, so
  // the pair goes from 3, 3 to 9, 3.
  assign("!SYSERROR", a1.var());
  EXPECT_EQ(JIX_SysvSyserrorCodesAddr()[0], 9);
  EXPECT_EQ(JIX_SysvSyserrorCodesAddr()[1], 3);
  JIX_LONG three_elts[3] = {1, 2, 3};
  jixtest::ArrayValue a3(JIX_TYP_LONG, three_elts, 3, sizeof(JIX_LONG));
  // A shorter array is accepted, but three elements don't fit into two and the store is refused.
  EXPECT_EQ(raised_code([&] { assign("!SYSERROR", a3.var()); }), JIX_M_CONF_STRUCT);
}

TEST_F(Sysvar, AssignmentCallbacks) {
  struct Case {
    const char *name;
    JIX_LONG given;
    JIX_LONG stored;
  };
  // The stored number is limited to the variable's range: 0 to 2 for !EXCEPT, 0 to 1 for
  // !DEBUG_PROCESS_EVENTS. So 7 becomes 2 and -1 becomes 0, with no message. The -3 that gives 0
  // shows that the second one is a limit too, not a test for nonzero.
  const Case cases[] = {{"!EXCEPT", 7, 2},
                        {"!EXCEPT", -1, 0},
                        {"!EXCEPT", 1, 1},
                        {"!DEBUG_PROCESS_EVENTS", 5, 1},
                        {"!DEBUG_PROCESS_EVENTS", -3, 0},
                        {"!DEBUG_PROCESS_EVENTS", 0, 0}};
  for (const Case &c : cases) {
    JIX_VARIABLE v = long_value(c.given);
    assign(c.name, &v);
    EXPECT_EQ(read_long(c.name), c.stored) << c.name << " = " << c.given;
  }
  // !NULL takes anything and stays null.
  JIX_VARIABLE v = long_value(5);
  // The store returns normally but has no effect: the value read next is still undefined and still
  // carries the null flag.
  assign("!NULL", &v);
  JIX_VPTR null = JIX_SysvarGet(find("!NULL"));
  EXPECT_EQ(null->type, JIX_TYP_UNDEF);
  EXPECT_TRUE(null->flags & JIX_VAR_NULL);
  JIX_Deltmp(null);
}

TEST_F(Sysvar, AssignmentRefusals) {
  JIX_VARIABLE v = long_value(1);
  JIX_VARIABLE undefined{};
  struct Case {
    const char *name;
    JIX_VPTR value;
    int code;
  };
  // Three reasons to refuse are covered: a read-only target, an undefined value, and a scalar
  // given to a structure variable. The last shows that a scalar fills arrays but not structures.
  const Case cases[] = {{"!PI", &v, JIX_M_SYSV_NOWRT},         {"!TRUE", &v, JIX_M_SYSV_NOWRT},
                        {"!ERR_STRING", &v, JIX_M_SYSV_NOWRT}, {"!NCOLOR", &v, JIX_M_SYSV_NOWRT},
                        {"!C", &undefined, JIX_M_UNDEFVAR},    {"!X", &v, JIX_M_CONF_STRUCT}};
  for (const Case &c : cases) EXPECT_EQ(raised_code([&] { assign(c.name, c.value); }), c.code) << c.name;
  // The refused store to !PI above must have left its value alone.
  EXPECT_FLOAT_EQ(static_cast<float>(read_double("!PI")), 3.1415927f);
}

TEST_F(Sysvar, StructureVariableStoreAndRead) {
  JIX_VPTR mouse = JIX_SysvarGet(find("!MOUSE"));
  ASSERT_EQ(mouse->type, JIX_TYP_STRUCT);
  JIX_LONG rec[4] = {10, 20, 4, 99};
  std::memcpy(mouse->value.s.arr->data, rec, sizeof rec);
  // The store copies the record and leaves the temporary with the caller, who still has to release
  // it. Reading through a second temporary proves that the data reached the variable.
  assign("!MOUSE", mouse);
  JIX_Deltmp(mouse);
  JIX_VPTR again = JIX_SysvarGet(find("!MOUSE"));
  EXPECT_EQ(std::memcmp(again->value.s.arr->data, rec, sizeof rec), 0);
  JIX_Deltmp(again);
  // A structure of another definition is refused.
  JIX_VPTR x = JIX_SysvarGet(find("!X"));
  x->flags &= static_cast<UCHAR>(~JIX_VAR_TEMP);  // named in the message as a variable
  EXPECT_EQ(raised_code([&] { assign("!MOUSE", x); }), JIX_M_CONF_STRUCT);
  // The flag goes back on before the release, so JIX_Deltmp gets the value marked as the temporary
  // it was handed out as.
  x->flags |= JIX_VAR_TEMP;
  JIX_Deltmp(x);
}

TEST_F(Sysvar, ErrorStateShowsARaisedMessage) {
  // With MSG_RET the call records the error and returns here, so the state it leaves can be read
  // through the variables.
  JIX_Message(JIX_M_SYSV_NOWRT, MSG_RET, "!SOMETHING");
  EXPECT_EQ(JIX_SysvErrorCodeValue(), JIX_M_SYSV_NOWRT);
  EXPECT_EQ(read_long("!ERROR"), JIX_M_SYSV_NOWRT);
  EXPECT_EQ(read_long("!ERR"), JIX_M_SYSV_NOWRT);
  EXPECT_EQ(read_text("!ERROR_NAME"), "JIX_M_SYSV_NOWRT");
  // Searches for the text instead of comparing the whole string, so whatever stands around the
  // message doesn't matter.
  EXPECT_NE(read_text("!ERR_STRING").find("Attempt to write to a readonly variable: !SOMETHING."),
            std::string::npos);
  JIX_VPTR es = JIX_SysvarGet(find("!ERROR_STATE"));
  ASSERT_EQ(es->type, JIX_TYP_STRUCT);
  JIX_VPTR tag = nullptr;
  JIX_MEMINT off = JIX_StructTagInfoByName(es->value.s.sdef, "CODE", MSG_LONGJMP, &tag);
  JIX_LONG code;
  std::memcpy(&code, es->value.s.arr->data + off, sizeof code);
  EXPECT_EQ(code, JIX_M_SYSV_NOWRT);
  JIX_Deltmp(es);
  // !MSG_PREFIX assigned goes to the prefix the messages print.
  JIX_VARIABLE p = jixtest::string_scalar("## ");
  assign("!MSG_PREFIX", &p);
  EXPECT_EQ(std::string(jix::error_state().fields.msg_prefix.s, 3), "## ");
  JIX_VARIABLE name = jixtest::string_scalar("MINE");
  // !ERROR_NAME, unlike !ERR_STRING, can be written, and a read then gives the assigned text in
  // place of the name of the last message.
  assign("!ERROR_NAME", &name);
  EXPECT_EQ(read_text("!ERROR_NAME"), "MINE");
}

// These variables have no plain storage behind them: a read works the value out from the plot,
// axis and device records, and a store changes those records. The test therefore sets the fields
// first and checks both directions.
TEST_F(Sysvar, ComputedGraphicsAliases) {
  jix::SysvPlot &p = jix::sysv_plot();
  p.charsize = 0;
  // A character size of 0 reads as 1 here, not as 0. The store of 6 below sets the size to 2.0 and
  // the font to -1.
  EXPECT_EQ(read_long("!FANCY"), 1);
  JIX_VARIABLE six = long_value(6);
  assign("!FANCY", &six);
  EXPECT_FLOAT_EQ(p.charsize, 2.0f);
  EXPECT_EQ(p.font, -1);
  jix::sysv_axis(0).type = 1;
  jix::sysv_axis(0).style = 0;
  // The second axis is cleared as well, because !TYPE combines several fields into one number and
  // a value left there could change the 17 expected below.
  jix::sysv_axis(1) = jix::SysvAxis{};
  p.ticklen = 1.0f;
  EXPECT_EQ(read_long("!TYPE"), 17);
  EXPECT_EQ(read_long("!GRID"), 1);
  JIX_VARIABLE bit7 = long_value(128);
  assign("!TYPE", &bit7);
  // One store to !TYPE rewrites several fields. The tick length goes from 1.0 to -0.02, and since
  // bit 0 of 128 is clear, the type of axis 0 falls from 1 to 0.
  EXPECT_FLOAT_EQ(p.ticklen, -0.02f);
  EXPECT_EQ(jix::sysv_axis(0).type, 0);
  // Aliases share the field they name.
  JIX_VARIABLE d = double_value(3.5);
  assign("!XMAX", &d);
  EXPECT_EQ(jix::sysv_axis(0).range[1], 3.5);
  // The device record !D views is the current device's: put back after.
  const JIX_LONG x_vsize = jix::sysv_device().x_vsize;
  jix::sysv_device().x_vsize = 200;
  p.position[0] = 0.25f;
  p.position[2] = 0.75f;
  // The read multiplies the position by the visible width: 0.25 * 200 = 50. The store to !SC2
  // divides instead: 100 / 200 = 0.5, replacing the 0.75 set above.
  EXPECT_FLOAT_EQ(static_cast<float>(read_double("!SC1")), 50.0f);
  JIX_VARIABLE sc2 = double_value(100.0);
  assign("!SC2", &sc2);
  EXPECT_FLOAT_EQ(p.position[2], 0.5f);
  jix::sysv_device().x_vsize = x_vsize;
  std::string stime = read_text("!STIME");
  // Only the shape of the text is checked: 23 characters, a dash at index 2 and .00 at indices 20
  // to 22.
  EXPECT_EQ(stime.size(), 23u) << stime;
  EXPECT_EQ(stime.substr(2, 1), "-");
  EXPECT_EQ(stime.substr(20), ".00");
}

// DEFSYSV on an existing variable is stricter than an assignment: the type has to be the same, and
// then the value is replaced. The name is folded to upper case, so !my_var and !MY_VAR are one
// variable.
TEST_F(Sysvar, DefsysvNewExistingAndConflicts) {
  JIX_VARIABLE name = jixtest::string_scalar("!my_var");
  JIX_VARIABLE five = long_value(5);
  defsysv({&name, &five});
  JIX_SYSVAR *sv = find("!MY_VAR");
  ASSERT_NE(sv, nullptr);
  EXPECT_EQ(sv->template_var.type, JIX_TYP_LONG);
  EXPECT_EQ(read_long("!MY_VAR"), 5);
  JIX_VARIABLE upper = jixtest::string_scalar("!MY_VAR");
  JIX_VARIABLE nine = long_value(9);
  defsysv({&upper, &nine});
  EXPECT_EQ(read_long("!MY_VAR"), 9);
  JIX_VARIABLE frac = double_value(7.5);
  // A DOUBLE isn't converted for a LONG variable here but refused. The plain assignment of the
  // same 7.5 that follows is accepted and stores 7.
  EXPECT_EQ(raised_code([&] { defsysv({&upper, &frac}); }), JIX_M_SYSV_CONFDEF);
  assign("!MY_VAR", &frac);
  EXPECT_EQ(read_long("!MY_VAR"), 7) << "a plain assignment converts";
  JIX_VARIABLE x = jixtest::string_scalar("!x");
  EXPECT_EQ(raised_code([&] { defsysv({&x, &five}); }), JIX_M_SYSV_CONFDEF);
  JIX_LONG arr[2] = {1, 2};
  jixtest::ArrayValue a(JIX_TYP_LONG, arr, 2, sizeof(JIX_LONG));
  // The type agrees this time but the shape doesn't, so the code is the one for conflicting
  // structure and not the one for a conflicting definition.
  EXPECT_EQ(raised_code([&] { defsysv({&upper, a.var()}); }), JIX_M_CONF_STRUCT);
  // A name alone is too few arguments for a definition. It is accepted only along with a keyword
  // such as EXISTS, as a later test does.
  EXPECT_EQ(raised_code([&] { defsysv({&upper}); }), JIX_M_WRGNUMARGS);
}

TEST_F(Sysvar, DefsysvBadNames) {
  JIX_VARIABLE one = long_value(1);
  // Each name breaks one rule: a hyphen, nothing after the exclamation mark, no exclamation mark,
  // an empty string, and a blank inside. Letters, digits, underscore and dollar sign are accepted,
  // as !Ok_1$ shows below.
  for (const char *bad : {"!A-B", "!", "A", "", "!A B"}) {
    JIX_VARIABLE name = jixtest::string_scalar(bad);
    EXPECT_EQ(raised_code([&] { defsysv({&name, &one}); }), JIX_M_SYSV_BADNAME) << bad;
  }
  JIX_VARIABLE good = jixtest::string_scalar("!Ok_1$");
  defsysv({&good, &one});
  EXPECT_NE(find("!OK_1$"), nullptr);
}

TEST_F(Sysvar, DefsysvReadOnly) {
  JIX_VARIABLE name = jixtest::string_scalar("!RO");
  JIX_VARIABLE one = long_value(1), two = long_value(2);
  // A third argument that is nonzero makes the variable read-only once it has its value.
  defsysv({&name, &one, &one});
  EXPECT_EQ(raised_code([&] { assign("!RO", &two); }), JIX_M_SYSV_NOWRT);
  defsysv({&name, &two, &one});  // read-only again: nothing changes, nothing reported
  EXPECT_EQ(read_long("!RO"), 1);
  // Without the third argument the same call counts as an attempt to write and is refused. The
  // value stays 1 in both cases.
  EXPECT_EQ(raised_code([&] { defsysv({&name, &two}); }), JIX_M_SYSV_NOWRT);
  EXPECT_EQ(read_long("!RO"), 1);
}

TEST_F(Sysvar, DefsysvExistsAndTest) {
  JIX_VARIABLE name = jixtest::string_scalar("!NEW");
  JIX_VARIABLE e{};
  {
    jixtest::Call call("DEFSYSV");
    // EXISTS only answers the question: one argument is enough, and the missing variable isn't
    // created, as the null from find confirms. The answer goes into e, which starts undefined and
    // becomes a LONG.
    call.arg(&name).kw("EXISTS", &e).pro(jix::pro_defsysv);
  }
  EXPECT_EQ(e.type, JIX_TYP_LONG);
  EXPECT_EQ(e.value.l, 0);
  EXPECT_EQ(find("!NEW"), nullptr);
  JIX_VARIABLE path = jixtest::string_scalar("!path");
  {
    jixtest::Call call("DEFSYSV");
    call.arg(&path).kw("EXISTS", &e).pro(jix::pro_defsysv);
  }
  EXPECT_EQ(e.value.l, 1);
  JIX_Delvar(&e);
  // /TEST leaves an existing variable alone, and defines a missing one.
  JIX_VARIABLE c = jixtest::string_scalar("!C"), c_val = long_value(3), other = long_value(8);
  // !C gets a known 3 first, so that an 8 stored by mistake in the TEST call would show.
  assign("!C", &c_val);
  JIX_VARIABLE on = long_value(1);
  {
    jixtest::Call call("DEFSYSV");
    call.arg(&c).arg(&other).kw("TEST", &on).pro(jix::pro_defsysv);
  }
  EXPECT_EQ(read_long("!C"), 3);
  {
    jixtest::Call call("DEFSYSV");
    call.arg(&name).arg(&other).kw("TEST", &on).pro(jix::pro_defsysv);
  }
  // !NEW was missing until now, so the same keyword that left !C alone lets this definition
  // through.
  EXPECT_EQ(read_long("!NEW"), 8);
}

TEST_F(Sysvar, DefinedArraysAndStringsAreOwnCopies) {
  JIX_LONG data[5] = {1, 2, 3, 4, 5};
  jixtest::ArrayValue five(JIX_TYP_LONG, data, 5, sizeof(JIX_LONG));
  ASSERT_NE(JIX_SysvarDefine("!ARR5", five.var(), 0, nullptr), nullptr);
  data[0] = 100;  // the caller's data is not the variable's
  JIX_LONG three_data[3] = {7, 8, 9};
  jixtest::ArrayValue three(JIX_TYP_LONG, three_data, 3, sizeof(JIX_LONG));
  assign("!ARR5", three.var());
  JIX_VPTR v = JIX_SysvarGet(find("!ARR5"));
  // A shorter array overwrites from the start and leaves the rest: 7, 8, 9 replace the first
  // three, and 4, 5 remain from the definition.
  const JIX_LONG expect[5] = {7, 8, 9, 4, 5};
  ASSERT_EQ(v->value.arr->n_elts, 5);
  EXPECT_EQ(std::memcmp(v->value.arr->data, expect, sizeof expect), 0);
  JIX_Deltmp(v);
  JIX_LONG six_data[6] = {};
  jixtest::ArrayValue six(JIX_TYP_LONG, six_data, 6, sizeof(JIX_LONG));
  // Six elements don't fit into five. The size has to be checked before anything is copied, since
  // the contents must still be intact after the refusal.
  EXPECT_EQ(raised_code([&] { assign("!ARR5", six.var()); }), JIX_M_CONF_STRUCT);
  JIX_VPTR kept = JIX_SysvarGet(find("!ARR5"));
  EXPECT_EQ(std::memcmp(kept->value.arr->data, expect, sizeof expect), 0) << "a refused store changes nothing";
  JIX_Deltmp(kept);
  JIX_VARIABLE scalar = long_value(0);
  assign("!ARR5", &scalar);
  JIX_VPTR filled = JIX_SysvarGet(find("!ARR5"));
  const JIX_LONG zeros[5] = {};
  EXPECT_EQ(std::memcmp(filled->value.arr->data, zeros, sizeof zeros), 0) << "a scalar fills every element";
  JIX_Deltmp(filled);
}

TEST_F(Sysvar, SessionReset) {
  // The counts are those of a process whose other parts define none of theirs.
  JIX_TEST_IN_OWN_PROCESS();
  JIX_VARIABLE v = long_value(1);
  JIX_SysvarDefine("!GONE", &v, 0, nullptr);
  JIX_VARIABLE text = jixtest::string_scalar("owned text");
  JIX_SysvarDefine("!GONE_TOO", &text, 1, nullptr);
  // The two definitions above add to the 36 visible built-ins. After the reset the count must be
  // back at 36.
  EXPECT_EQ(JIX_SysvarTraverseNum(), 38);
  jix::sysv_magic().window = 5;
  JIX_VARIABLE path = jixtest::string_scalar("/elsewhere");
  assign("!PATH", &path);
  JIX_VARIABLE c = long_value(12);
  assign("!C", &c);

  // Leaves a nonzero error code behind, so that the 0 expected after the reset proves that it was
  // cleared.
  JIX_Message(JIX_M_SYSV_NOWRT, MSG_RET, "!X");
  // The reset removes the variables defined by the session, including one that holds a string, and
  // runs the built-ins' initialisation again. The built-ins themselves stay defined.
  JIX_SysvarResetSession();
  EXPECT_EQ(JIX_SysvErrorCodeValue(), 0) << "the reset clears !ERROR_STATE";
  EXPECT_EQ(find("!GONE"), nullptr);
  EXPECT_EQ(find("!GONE_TOO"), nullptr);
  EXPECT_EQ(JIX_SysvarTraverseNum(), 36);
  EXPECT_EQ(jix::sysv_magic().window, -1);
  // !PATH is its preference's specification expanded into directories.
  EXPECT_EQ(read_text("!PATH"),
            jix::join_list(jix::fillpath_expand(JIX_FILLPATH_PROGRAM, JIX_PrefValueJIX_PATH(), nullptr)));
  EXPECT_EQ(read_long("!C"), 12) << "a variable without initialisation keeps its value";
  EXPECT_NE(find("!PI"), nullptr);
  // A name can be defined again with another type after the reset.
  JIX_VARIABLE d = double_value(2.5);
  // !GONE was a LONG before. Nothing of the old definition may remain, or the 2.5 would be refused
  // or cut to 2.
  JIX_SysvarDefine("!GONE", &d, 0, nullptr);
  EXPECT_DOUBLE_EQ(read_double("!GONE"), 2.5);
}

}  // namespace
