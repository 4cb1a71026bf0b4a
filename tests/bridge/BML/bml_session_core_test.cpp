// Sessions against the built core: statements, errors, variables of every
// scalar type bit-exact, strings, arrays, cookies, names and transactions.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "bml.hpp"
#include "bml_inproc_session.hpp"
#include "jix_bml.h"
#include "support/own_process.hpp"

namespace {

// Value-initialisation sets flags to zero, which marks the record as no array; the caller then
// fills the one value member that belongs to the type.
JIX_VARIABLE scalar(int type) {
  JIX_VARIABLE v{};
  v.type = static_cast<UCHAR>(type);
  return v;
}

// The record borrows the text of s, so s must outlive it. slen counts the characters without the
// terminator, which lets a text of length 0 or one with newlines through unchanged.
JIX_VARIABLE string_value(const std::string &s) {
  JIX_VARIABLE v = scalar(JIX_TYP_STRING);
  v.value.str.slen = static_cast<int32_t>(s.size());
  v.value.str.s = const_cast<char *>(s.c_str());
  return v;
}

// One in-process session for the length of a test.
class BmlSession : public InProcessSession {
 protected:
  // The value of an expression, printed by the language into a variable.
  std::string text_of(const std::string &expr) {
    // The value comes back as text: STRING prints it, STRTRIM with 2 takes the blanks off both
    // ends, and the result replaces BML_T_ in the session, so 40 + 2 reads as "42". A failing
    // expression is recorded as a test failure but does not stop here, so the text returned then
    // need not belong to expr.
    EXPECT_EQ(exec("BML_T_ = STRTRIM(STRING(" + expr + ", /PRINT), 2)"), 0) << JIX_BML_GetLastError(nullptr);
    JIX_VARIABLE *v = JIX_BML_GetJIXVariable(cookie_, "BML_T_");
    if (!v || v->type != JIX_TYP_STRING) return "<none>";
    // The length comes from slen and not from a terminator. An empty string may have a null
    // pointer, and std::string must not be built from null, hence the "" in its place.
    return std::string(v->value.str.s ? v->value.str.s : "", static_cast<size_t>(v->value.str.slen));
  }
};

// Here the layer's objects are linked into the test program, whose folder
// holds no core: with the variable naming a folder without it either, the
// failure names every place looked in.
TEST(BmlLayer, CoreNotFoundNamesEveryPlaceTried) {
  // The environment and the layer's initialisation belong to the whole process, so this test must
  // not share them with others.
  JIX_TEST_IN_OWN_PROCESS();
  ::setenv("JIX_BML_JIXDIR", "/nonexistent/bml", 1);
  ::unsetenv("JIX_DIR");
  // A created session gives a cookie above 0, so -1 cannot be mistaken for one.
  EXPECT_EQ(JIX_BML_CreateJIXProcess(nullptr, nullptr), -1);
  int32_t code = 0;
  // The copy keeps the text independent of the pointer returned, whatever the calls after it do.
  const std::string err = JIX_BML_GetLastError(&code);
  EXPECT_EQ(code, -1);
  // rfind with position 0 can match at the very start and nowhere else, so this is a test for a
  // prefix.
  EXPECT_EQ(err.rfind("libjix.so was not found in: /nonexistent/bml (JIX_BML_JIXDIR), ", 0), 0u) << err;
  // These places are checked by their labels alone, because the folders in front of them depend on
  // where the test program was built.
  for (const char *place : {" (the bridge library's folder), ", " (the program's folder), ",
                            "JIX_DIR/bin/bin.x86_64 (JIX_DIR not set)\n"})
    EXPECT_NE(err.find(place), std::string::npos) << place << " in " << err;
}

// The order matters: the last error is read before any other call, and the first RegisterWrapper
// then initialises the layer. Anything called earlier in the same process would change both the
// initial text and the first cookie numbers.
TEST(BmlLayer, LastErrorBeforeAnythingAndFirstCookies) {
  JIX_TEST_IN_OWN_PROCESS();
  // A start value other than 0 shows that the call really writes the code.
  int32_t code = 99;
  EXPECT_STREQ(JIX_BML_GetLastError(&code), "BML in initialized state.");
  EXPECT_EQ(code, 0);
  // Cookies are handed out in rising order from 14848, so the second registration gets 14849
  // although both use the same class name.
  const int32_t a = JIX_BML_RegisterWrapper("JIX_CONTAINER", 0, nullptr);
  const int32_t b = JIX_BML_RegisterWrapper("JIX_CONTAINER", 0, nullptr);
  EXPECT_EQ(a, 14848);
  EXPECT_EQ(b, 14849);
  JIX_BML_OPTIONS o{};
  o.flags = JIX_BML_OPT_CONTROL;
  o.control = 4;
  // The same options make the first initialisation hand out an interface in the next test; here
  // they come too late, as RegisterWrapper has already initialised the layer without them.
  EXPECT_EQ(JIX_BML_Initialize(&o), 0) << "already initialised: the options are ignored";
  EXPECT_EQ(o.interface_out, nullptr) << "and the interface field is not written";
  EXPECT_EQ(JIX_BML_ReleaseWrapper(a), 0);
  // Releasing the same cookie twice is no error, so a client may release without tracking whether
  // it already did.
  EXPECT_EQ(JIX_BML_ReleaseWrapper(a), 0) << "unknown cookie: 0";
  EXPECT_EQ(JIX_BML_ReleaseWrapper(b), 0);
}

TEST(BmlLayer, InteractiveInitialisationHandsOutTheInterface) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_BML_OPTIONS o{};
  o.flags = JIX_BML_OPT_CONTROL;
  // Control value 4 is what makes Initialize fill interface_out. It has to be given in the first
  // initialisation of the process.
  o.control = 4;
  ASSERT_EQ(JIX_BML_Initialize(&o), 0);
  ASSERT_NE(o.interface_out, nullptr);
  auto *i = static_cast<IJIXInteractive *>(o.interface_out);
  int32_t code = 0;
  // The interface and the plain C functions report from the same last error, so a client may mix
  // the two.
  EXPECT_EQ(i->GetLastError(&code), std::string(JIX_BML_GetLastError(nullptr)));
  // An in-process session has no interactive side.
  const int32_t c = i->CreateJIXProcess(nullptr, nullptr);
  // Cookies made through the interface are the layer's ordinary ones; the calls below would
  // otherwise fail for the wrong reason.
  ASSERT_GT(c, 0) << i->GetLastError(nullptr);
  // The cookie is valid here, so the refusal comes from the kind of session. ClearRecallHistory
  // below gets an unknown cookie instead and so meets the other message.
  EXPECT_EQ(i->SetTTYDims(c, 24, 80), -1);
  EXPECT_STREQ(i->GetLastError(&code), "JIX Interactive mode only available with VIZ processes.");
  EXPECT_EQ(i->GetRecallBuffer(c, 1, 0), nullptr);
  EXPECT_EQ(i->ClearRecallHistory(4242), -1);
  EXPECT_STREQ(i->GetLastError(nullptr), "Cookie does not map to any known wrapper objects.");
  // The session is destroyed before the layer is released; the test further down does it the other
  // way round and finds the wrapper still there.
  EXPECT_EQ(i->DestroyJIXProcess(c), 0);
  JIX_BML_Release();
  // A later operation initialises the layer anew.
  const int32_t again = JIX_BML_RegisterWrapper("X", 0, nullptr);
  EXPECT_GT(again, 0) << JIX_BML_GetLastError(nullptr);
  JIX_BML_ReleaseWrapper(again);
}

// The level must be in the environment before CreateJIXProcess, the first call into the layer
// here; setting it later would leave the trace off.
TEST(BmlLayer, StatementTraceAtLevelTwo) {
  JIX_TEST_IN_OWN_PROCESS();
  ::setenv("JIX_BRIDGE_DEBUG", "2", 1);  // read by the first initialisation
  const int32_t c = JIX_BML_CreateJIXProcess(nullptr, nullptr);
  ASSERT_GT(c, 0);
  // Capturing starts after the session exists, so the output searched below comes from the two
  // statements and not from the start of the core.
  testing::internal::CaptureStdout();
  EXPECT_EQ(JIX_BML_ExecuteString(c, "bml_traced = 1"), 0);
  // The routine does not exist, so the statement fails and gives the trace its error line after
  // the echo of the statement.
  EXPECT_NE(JIX_BML_ExecuteString(c, "bml_not_a_routine_t, 1"), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  ::unsetenv("JIX_BRIDGE_DEBUG");
  EXPECT_NE(out.find("[-] ExecuteString: bml_traced = 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[-] Error: "), std::string::npos) << out;
  JIX_BML_ReleaseWrapper(c);
}

TEST(BmlLayer, ConfigurationErrorOfTheFirstInitialisation) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_BML_OPTIONS o{};
  o.flags = JIX_BML_OPT_CONTROL;
  // Control value 3 is refused where 4 is accepted. The error must come from the first
  // initialisation, since an initialised layer ignores its options, as the test of the first
  // cookies shows.
  o.control = 3;
  int32_t code = 0;
  EXPECT_EQ(JIX_BML_Initialize(&o), -1);
  EXPECT_STREQ(JIX_BML_GetLastError(&code), "Unsupported control context.");
  EXPECT_EQ(code, -1);
}

TEST_F(BmlSession, StatementsAndTheirErrors) {
  EXPECT_EQ(exec("bml_a = 40 + 2"), 0);
  EXPECT_EQ(text_of("bml_a"), "42");
  // An empty statement is accepted and does nothing, while a null pointer is an invalid argument;
  // the two must not be folded into one check.
  EXPECT_EQ(JIX_BML_ExecuteString(cookie_, ""), 0);
  EXPECT_EQ(JIX_BML_ExecuteString(cookie_, nullptr), -1);
  EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "Arguments are invalid for this call.");
  EXPECT_EQ(JIX_BML_ExecuteString(4242, "x=1"), -1);
  EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "Cookie does not map to any known wrapper objects.");
  // A failing statement reports the core's own code and message, and the
  // session is back at the main level afterwards.
  int32_t code = 0;
  // exec passes on the core's own negative number, and the last error holds the same number as its
  // code. The layer's own refusals in this test give a plain -1 instead.
  const int32_t r = exec("bml_undefined_routine_xyz, 1");
  EXPECT_LT(r, 0);
  // A copy is kept, because the same text is compared again after further statements.
  const std::string msg = JIX_BML_GetLastError(&code);
  EXPECT_EQ(code, r);
  // The core reports the routine in upper case, whatever the spelling in the statement.
  EXPECT_NE(msg.find("BML_UNDEFINED_ROUTINE_XYZ"), std::string::npos) << msg;
  EXPECT_EQ(exec("bml_b = 1"), 0) << "the session goes on";
  // An empty statement leaves the last error alone.
  EXPECT_EQ(JIX_BML_ExecuteString(cookie_, ""), 0);
  // The message has by now survived the successful bml_b statement as well as the empty one.
  // Success does not clear the last error, so a client must look at the return value first.
  EXPECT_EQ(std::string(JIX_BML_GetLastError(nullptr)), msg);
  // The length is checked before the content counts: 32768 blanks would do nothing, yet the
  // statement is refused with -1.
  const std::string huge(32768, ' ');
  EXPECT_EQ(exec(huge), -1);
  EXPECT_EQ(std::string(JIX_BML_GetLastError(nullptr)).rfind("Command exceeds the maximum", 0), 0u);
}

TEST_F(BmlSession, ScalarsArriveBitExact) {
  // A case holds the record to send, and an expression that the core evaluates on what it
  // received. The value is thus judged once inside the core and once again after it was read back.
  struct Case {
    const char *name;
    JIX_VARIABLE v;
    const char *check;  // an expression that must print 1
  };
  JIX_VARIABLE b = scalar(JIX_TYP_BYTE), i = scalar(JIX_TYP_INT), l = scalar(JIX_TYP_LONG);
  JIX_VARIABLE f = scalar(JIX_TYP_FLOAT), d = scalar(JIX_TYP_DOUBLE), nz = scalar(JIX_TYP_DOUBLE);
  JIX_VARIABLE den = scalar(JIX_TYP_DOUBLE), nan = scalar(JIX_TYP_DOUBLE), fnan = scalar(JIX_TYP_FLOAT);
  JIX_VARIABLE ui = scalar(JIX_TYP_UINT), ul = scalar(JIX_TYP_ULONG), l64 = scalar(JIX_TYP_LONG64);
  JIX_VARIABLE u64 = scalar(JIX_TYP_ULONG64), c = scalar(JIX_TYP_COMPLEX), dc = scalar(JIX_TYP_DCOMPLEX);
  // From here on the values sit at the edges of their types: the largest byte, the smallest signed
  // integers, the largest unsigned ones. A detour through a narrower or a signed type would change
  // them.
  b.value.c = 255;
  i.value.i = -32768;
  l.value.l = std::numeric_limits<int32_t>::min();
  f.value.f = 1.5f;
  // 0.1 has no exact binary form, so a detour through decimal text with too few digits would alter
  // its last bits. The check therefore compares the eight bytes as one 64-bit integer.
  d.value.d = 0.1;
  // Minus zero compares equal to zero, so eq cannot tell them apart. Its bits can: just the sign
  // bit is set, which read as a signed 64-bit integer is the smallest one.
  nz.value.d = -0.0;
  // The smallest denormal has the bit pattern 1; flushing denormals to zero would turn it into 0.
  den.value.d = std::numeric_limits<double>::denorm_min();
  // A NaN is not equal even to itself, so its payload is what can be compared. 0x7FF8000000ABCDEF
  // is 9221120237052349935 as an integer, the number in the check below. The bytes are copied in
  // with memcpy, as no arithmetic would produce this payload.
  uint64_t payload = 0x7FF8000000ABCDEFULL;
  std::memcpy(&nan.value.d, &payload, 8);
  // The same for 32 bits: 0x7FC01234 is 2143294004.
  uint32_t fpayload = 0x7FC01234u;
  std::memcpy(&fnan.value.f, &fpayload, 4);
  ui.value.ui = 65535;
  ul.value.ul = 4294967295u;
  l64.value.l64 = std::numeric_limits<int64_t>::min();
  u64.value.ul64 = std::numeric_limits<uint64_t>::max();
  // Both parts are checked by their bits at byte offsets 0 and 4: 1.25 is 0x3FA00000, or
  // 1067450368, and -2.5 is 0xC0200000, or -1071644672 when read as signed.
  c.value.cmp = {1.25f, -2.5f};
  // The imaginary part is the smallest denormal with a minus sign: sign bit plus 1, which read as
  // a signed integer is -9223372036854775807.
  dc.value.dcmp = {1e300, -4.9e-324};
  // The smallest integers are written as the negated largest value minus 1, because their positive
  // counterpart does not fit the type: 2147483648 is one more than a 32-bit integer holds. Where
  // eq would be too lenient, LONG64(BML_V,0) and LONG(BML_V,0) read the raw bytes at the offset
  // given.
  const Case cases[] = {
      {"BML_V", b, "size(BML_V,/TYPE) eq 1 && BML_V eq 255b"},
      {"BML_V", i, "size(BML_V,/TYPE) eq 2 && BML_V eq -32768"},
      {"BML_V", l, "size(BML_V,/TYPE) eq 3 && BML_V eq (-2147483647L - 1)"},
      {"BML_V", f, "size(BML_V,/TYPE) eq 4 && BML_V eq 1.5"},
      {"BML_V", d, "size(BML_V,/TYPE) eq 5 && LONG64(BML_V,0) eq 4591870180066957722LL"},
      {"BML_V", nz, "LONG64(BML_V,0) eq (-9223372036854775807LL - 1)"},
      {"BML_V", den, "LONG64(BML_V,0) eq 1LL"},
      {"BML_V", nan, "LONG64(BML_V,0) eq 9221120237052349935LL"},
      {"BML_V", fnan, "LONG(BML_V,0) eq 2143294004L"},
      {"BML_V", ui, "size(BML_V,/TYPE) eq 12 && BML_V eq 65535US"},
      {"BML_V", ul, "size(BML_V,/TYPE) eq 13 && BML_V eq 4294967295UL"},
      {"BML_V", l64, "size(BML_V,/TYPE) eq 14 && BML_V eq (-9223372036854775807LL - 1)"},
      {"BML_V", u64, "size(BML_V,/TYPE) eq 15 && BML_V eq 18446744073709551615ULL"},
      {"BML_V", c, "size(BML_V,/TYPE) eq 6 && LONG(BML_V,0) eq 1067450368L && LONG(BML_V,4) eq -1071644672L"},
      {"BML_V", dc,
       "size(BML_V,/TYPE) eq 9 && LONG64(BML_V,0) eq 9094988921128908188LL && LONG64(BML_V,8) eq "
       "-9223372036854775807LL"},
  };
  for (const Case &k : cases) {
    // The cases are const and the call takes a pointer to a changeable record, so a copy is passed
    // and k.v stays as the reference for the comparison below.
    JIX_VARIABLE v = k.v;
    ASSERT_EQ(JIX_BML_SetJIXVariable(cookie_, k.name, &v), 0) << k.check << ": " << JIX_BML_GetLastError(nullptr);
    // All cases use the same variable, so a stale value or type from the case before would show up
    // here.
    EXPECT_EQ(text_of(k.check), "1") << k.check;
    JIX_VARIABLE *back = JIX_BML_GetJIXVariable(cookie_, k.name);
    ASSERT_NE(back, nullptr) << k.check;
    EXPECT_EQ(back->type, k.v.type) << k.check;
    // Eight bytes are compared even for a one-byte value, so the bytes behind it have to match as
    // well; a double complex needs its full 16. memcmp also accepts equal NaNs and tells the two
    // zeros apart, which == would not.
    EXPECT_EQ(std::memcmp(&back->value, &k.v.value, k.v.type == JIX_TYP_DCOMPLEX ? 16 : 8), 0)
        << k.check << ": the value read back has the same bits";
  }
}

TEST_F(BmlSession, FloatStatementAndStrings) {
  JIX_VARIABLE f = scalar(JIX_TYP_FLOAT);
  f.value.f = 1.5f;
  ASSERT_EQ(JIX_BML_SetJIXVariable(cookie_, "X", &f), 0);
  // 1069547520 is 0x3FC00000, the bits of 1.5 as a 32-bit float. BML_Y is thus built from bits
  // inside the core and compared with the value that came in from outside.
  EXPECT_EQ(exec("BML_Y = FLOAT(1069547520L,0)"), 0);
  EXPECT_EQ(text_of("X eq BML_Y && X eq 1.5"), "1");
  struct Case {
    std::string text;
  };
  // The texts matter because a string travels inside a statement with its quotes doubled: It's has
  // to leave as It''s and arrive as It's again. The empty text, the newline and the text of
  // nothing but quotes are the edges of that.
  const Case cases[] = {{"It's"}, {""}, {"a\nb"}, {"''''"}, {"plain"}};
  for (const Case &c : cases) {
    // The record points into c.text, which lives in cases for the whole loop.
    JIX_VARIABLE s = string_value(c.text);
    ASSERT_EQ(JIX_BML_SetJIXVariable(cookie_, "BML_S", &s), 0) << c.text << JIX_BML_GetLastError(nullptr);
    JIX_VARIABLE *back = JIX_BML_GetJIXVariable(cookie_, "BML_S");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->type, JIX_TYP_STRING);
    EXPECT_EQ(std::string(back->value.str.s ? back->value.str.s : "", static_cast<size_t>(back->value.str.slen)),
              c.text);
  }
}

// The client gives the text and array blocks of a record it was handed back
// and clears the record, as the contract asks: the session's variables keep
// their values (and their storage, which nothing would free otherwise).
TEST_F(BmlSession, ARecordClearedByTheClientLeavesTheVariable) {
  // Both values are results of expressions: the text two, and the floats 1, 2, 3.
  ASSERT_EQ(exec("bml_c = 'tw' + 'o' & bml_a = FINDGEN(3) + 1"), 0) << JIX_BML_GetLastError(nullptr);
  for (const char *name : {"bml_c", "bml_a"}) {
    JIX_VARIABLE *v = JIX_BML_GetJIXVariable(cookie_, name);
    ASSERT_NE(v, nullptr) << name;
    // The flags decide which member of the union is valid: with JIX_VAR_ARRAY it is the array
    // descriptor, otherwise for these two variables the string.
    if (v->flags & JIX_VAR_ARRAY) {
      // The data block goes first, because its address is read from the descriptor that the next
      // call gives away.
      JIX_BML_ReleaseMemory(cookie_, v->value.arr->data);
      JIX_BML_ReleaseMemory(cookie_, v->value.arr);
    } else {
      JIX_BML_ReleaseMemory(cookie_, v->value.str.s);
    }
    std::memset(static_cast<void *>(v), 0, sizeof *v);
  }
  EXPECT_EQ(text_of("bml_c"), "two");
  // Element 2 is the last of 1, 2, 3, so the array's data is checked and not just its element
  // count.
  EXPECT_EQ(text_of("(N_ELEMENTS(bml_a) EQ 3) AND (bml_a[2] EQ 3)"), "1");
  // This test begins no transaction of its own, and ending one still gives 0.
  EXPECT_EQ(JIX_BML_EndTransaction(cookie_), 0);
  EXPECT_EQ(text_of("bml_c"), "two") << "the end of the transaction leaves the session's variables";
}

TEST_F(BmlSession, StatementLengthBoundaryOfAString) {
  // name + text + doubled quotes must stay below 32763 characters.
  const std::string name = "BML_L";
  // With a name of 5 characters this is 32757 letters. Together they make 32762, the largest sum
  // below 32763.
  const std::string fits(32763 - name.size() - 1, 'a');
  JIX_VARIABLE s = string_value(fits);
  EXPECT_EQ(JIX_BML_SetJIXVariable(cookie_, name.c_str(), &s), 0) << JIX_BML_GetLastError(nullptr);
  EXPECT_EQ(text_of("strlen(BML_L)"), std::to_string(fits.size()));
  // One letter more brings the sum to 32763, which is refused already: the limit itself is not
  // allowed.
  const std::string too_long = fits + "a";
  s = string_value(too_long);
  EXPECT_EQ(JIX_BML_SetJIXVariable(cookie_, name.c_str(), &s), -1);
  EXPECT_EQ(std::string(JIX_BML_GetLastError(nullptr)).rfind("Command exceeds the maximum bridge command length", 0),
            0u);
  // The text is as long as the one that fitted, but its one quote is counted twice: 5 + 32757 + 1
  // gives 32763 again. Checking the plain length alone would let this statement through.
  std::string quoted = fits;
  quoted[0] = '\'';
  s = string_value(quoted);  // one quote more counts one character more
  EXPECT_EQ(JIX_BML_SetJIXVariable(cookie_, name.c_str(), &s), -1);
}

TEST_F(BmlSession, UndefinedAndSystemVariables) {
  EXPECT_EQ(JIX_BML_GetJIXVariable(cookie_, "bml_never_set"), nullptr);
  // The message repeats the name in the client's spelling and not in the core's upper case.
  EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "Undefined variable: 'bml_never_set'");
  // Leading blanks and tabs are skipped before the name is checked for the exclamation mark, so
  // they cannot hide a system variable.
  EXPECT_EQ(JIX_BML_GetJIXVariable(cookie_, " \t!PI"), nullptr);
  EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "System variables are not allowed to be retrieved.");
  // Cookie 0 is refused as an invalid argument, unlike 4242 above, which is looked up and not
  // found.
  EXPECT_EQ(JIX_BML_GetJIXVariable(0, "x"), nullptr);
  EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "Arguments are invalid for this call.");
}

TEST_F(BmlSession, ArraysCopiedAndImported) {
  // Copied: the core has its own data.
  JIX_ARRAY arr{};
  double data[6] = {1, 2, 3, 4, 5, 6};
  // The descriptor has to agree with itself: 6 elements of 8 bytes make 48 bytes, and the
  // dimensions 3 and 2 make 6 elements.
  arr.elt_len = 8;
  arr.arr_len = sizeof data;
  arr.n_elts = 6;
  arr.n_dim = 2;
  arr.dim[0] = 3;
  arr.dim[1] = 2;
  // The dimensions beyond n_dim are set to 1, so that a product over the whole array of dimensions
  // still gives 6.
  for (int k = 2; k < JIX_MAX_ARRAY_DIM; ++k) arr.dim[k] = 1;
  arr.data = reinterpret_cast<UCHAR *>(data);
  JIX_VARIABLE v = scalar(JIX_TYP_DOUBLE);
  // The type names the elements; this flag says that value.arr is the valid member.
  v.flags = JIX_VAR_ARRAY;
  v.value.arr = &arr;
  ASSERT_EQ(JIX_BML_SetJIXVariable(cookie_, "BML_A", &v), 0) << JIX_BML_GetLastError(nullptr);
  // Changing the client's array after the call must not reach the core; the next line still finds
  // 1 there. The check on dimension 1 being 2 also shows that the dimensions kept their order.
  data[0] = 100;
  EXPECT_EQ(text_of("BML_A[0] eq 1 && BML_A[5] eq 6 && (size(BML_A,/DIM))[1] eq 2"), "1");

  // Imported: the core uses the client's block in place; when the core frees
  // the array, the block is marked as released by the core.
  bml::CJixBml &b = bml::CJixBmlInstance();
  // Blocks allocated for a cookie are tracked in its transaction, so one is opened before the
  // block is allocated.
  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  auto *block = static_cast<double *>(JIX_BML_AllocateMemory(cookie_, 6 * sizeof(double)));
  ASSERT_NE(block, nullptr);
  for (int k = 0; k < 6; ++k) block[k] = k;
  // v still points to arr, so changing the data pointer here makes the same record describe the
  // new block.
  arr.data = reinterpret_cast<UCHAR *>(block);
  // The methods of the core class used in these tests report success with 1, the exported JIX_BML
  // functions with 0.
  ASSERT_EQ(b.AssignArray(cookie_, "BML_IMP", &v, JIX_BML_ARG_INPUT), 1) << JIX_BML_GetLastError(nullptr);
  EXPECT_EQ(text_of("BML_IMP[3] eq 3 && n_elements(BML_IMP) eq 6"), "1");
  EXPECT_EQ(exec("BML_IMP[0] = 42"), 0);
  EXPECT_EQ(block[0], 42.0) << "the core writes into the client's block";
  EXPECT_EQ(b.IsReleasedByCore(cookie_, block), 0);
  // Assigning a scalar makes the core drop the array, and with it its use of the client's block.
  // The query before this line gives 0 and the one after it 1, which ties the mark to this
  // statement.
  EXPECT_EQ(exec("BML_IMP = 0"), 0);
  EXPECT_EQ(b.IsReleasedByCore(cookie_, block), 1) << "released by the core";
  EXPECT_EQ(JIX_BML_EndTransaction(cookie_), 0);
}

TEST_F(BmlSession, GeneratedNamesAndTransactions) {
  bml::CJixBml &b = bml::CJixBmlInstance();
  // The reference is held for the whole test, as the checks on the transaction's blocks below go
  // through it.
  bml::WrapperRef w = b.Find(cookie_);
  ASSERT_NE(w, nullptr);
  char name[64];
  // The third argument chooses between a variable and an object name, and the wrapper decides the
  // prefix: an in-process session gives BML$, no wrapper at all gives TMP$ARG$.
  ASSERT_EQ(b.GenerateVariableName(name, sizeof name, 0, w.get()), 1);
  EXPECT_STREQ(name, "BML$VAR$1");
  ASSERT_EQ(b.GenerateVariableName(name, sizeof name, 1, w.get()), 1);
  EXPECT_STREQ(name, "BML$OBJ$1");
  // The variable name took number 1, so this one gets 2, while the object name in between did not
  // move that counter.
  ASSERT_EQ(b.GenerateVariableName(name, sizeof name, 0, nullptr), 1);
  EXPECT_STREQ(name, "TMP$ARG$2") << "temporaries and results share one counter";
  const int32_t named = JIX_BML_RegisterWrapper("CLS", 1, "mysession");
  ASSERT_GT(named, 0) << JIX_BML_GetLastError(nullptr);
  // The object counter runs on across wrappers, so the second object name gets 2 although it
  // belongs to another session. The session name appears in upper case.
  ASSERT_EQ(b.GenerateVariableName(name, sizeof name, 1, b.Find(named).get()), 1);
  EXPECT_STREQ(name, "VIZ$MYSESSION$OBJ$2");
  JIX_BML_ReleaseWrapper(named);

  EXPECT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  // A transaction does not nest: a second begin on the same cookie is refused with its own code,
  // -2001, and the first one stays open.
  EXPECT_EQ(JIX_BML_BeginTransaction(cookie_), -2001);
  int32_t code = 0;
  EXPECT_STREQ(JIX_BML_GetLastError(&code), "The object's associated JIX process is currently busy.");
  EXPECT_EQ(code, -2001);
  EXPECT_EQ(JIX_BML_BeginTransaction(0), 0) << "cookie 0 does nothing";
  EXPECT_EQ(JIX_BML_GetLastError(&code), std::string()) << "but clears the last error";
  // Tracked variables are deleted inside the core, tracked blocks freed.
  EXPECT_EQ(exec("BML$VAR$1 = 5 & TMP$ARG$2 = 6"), 0);
  EXPECT_EQ(b.TrackVariable(cookie_, nullptr, "BML$VAR$1", 0, 0, 0, 3, 0), 1);
  EXPECT_EQ(b.TrackVariable(cookie_, nullptr, "TMP$ARG$2", 0, 0, 0, 3, 0), 1);
  void *blk = JIX_BML_AllocateMemory(cookie_, 64);
  ASSERT_NE(blk, nullptr);
  EXPECT_EQ(static_cast<unsigned char *>(blk)[63], 0) << "zeroed";
  // The vector holds the client block alone; the two variables tracked before it are not counted
  // among the blocks.
  EXPECT_EQ(w->transaction->blocks.size(), 1u);
  EXPECT_EQ(JIX_BML_EndTransaction(cookie_), 0);
  EXPECT_EQ(w->transaction->blocks.size(), 0u);
  // N_ELEMENTS of an undefined variable is 0, so the sum is 0 just when both are gone.
  EXPECT_EQ(text_of("n_elements(BML$VAR$1) + n_elements(TMP$ARG$2)"), "0") << "both deleted in the core";
  EXPECT_EQ(JIX_BML_BeginTransaction(cookie_), 0) << "free again";
  EXPECT_EQ(JIX_BML_EndTransaction(cookie_), 0);
  // An untracked block is freed only with a negative cookie.
  void *loose = JIX_BML_AllocateMemory(-1, 16);
  ASSERT_NE(loose, nullptr);
  // Were the block freed here, the call after it would free it a second time.
  JIX_BML_ReleaseMemory(cookie_, loose);  // not tracked: stays allocated
  JIX_BML_ReleaseMemory(-1, loose);
  // A request for 0 bytes gives null, so null alone does not prove that memory ran out.
  EXPECT_EQ(JIX_BML_AllocateMemory(cookie_, 0), nullptr);
}

TEST(BmlLayer, ObjRefCookieAcrossSessions) {
  JIX_TEST_IN_OWN_PROCESS();
  // The second argument separates the sessions: 0 registers an in-process wrapper, 1 one in a
  // session with the name given. Two wrappers count as being in the same process when both are
  // in-process or their names are equal.
  const int32_t in1 = JIX_BML_RegisterWrapper("C", 0, nullptr);
  const int32_t in2 = JIX_BML_RegisterWrapper("C", 0, nullptr);
  const int32_t upper = JIX_BML_RegisterWrapper("C", 1, "A");
  const int32_t lower = JIX_BML_RegisterWrapper("C", 1, "a");
  const int32_t other = JIX_BML_RegisterWrapper("C", 1, "B");
  ASSERT_TRUE(in1 > 0 && in2 > 0 && upper > 0 && lower > 0 && other > 0) << JIX_BML_GetLastError(nullptr);
  bml::CJixBml &b = bml::CJixBmlInstance();
  // The object numbers are written straight into the wrappers, as no object is created here. 7 and
  // 9 differ so that a mixed-up lookup shows.
  b.Find(in2)->hvid = 7;
  b.Find(lower)->hvid = 9;
  EXPECT_EQ(JIX_BML_ObjRefCookie2Hvid(in1, in2), 7);
  EXPECT_EQ(JIX_BML_ObjRefCookie2Hvid(upper, lower), 9) << "session names are kept upper-cased";
  EXPECT_EQ(JIX_BML_ObjRefCookie2Hvid(other, lower), -1);
  EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "Referenced object is not in the same process as client object.");
  // An in-process client and an object in a named session never share a process.
  EXPECT_EQ(JIX_BML_ObjRefCookie2Hvid(in1, lower), -1);
  // Cookie 1 was never handed out. As client and as object it gives two different messages, so the
  // text tells which of the two arguments was wrong.
  EXPECT_EQ(JIX_BML_ObjRefCookie2Hvid(1, in2), -1);
  EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "Client cookie does not map to any known wrapper objects.");
  EXPECT_EQ(JIX_BML_ObjRefCookie2Hvid(in1, 1), -1);
  EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "Object referenced cookie does not map to any known wrapper objects.");
  // A named session starts its server (the client library lies one folder
  // above the core).
  EXPECT_EQ(JIX_BML_StartJIXInstance(upper), 0) << JIX_BML_GetLastError(nullptr);
  for (int32_t c : {in1, in2, upper, lower, other}) JIX_BML_ReleaseWrapper(c);
}

TEST(BmlLayer, SessionsShareOneCoreUntilTheLastIsReleased) {
  JIX_TEST_IN_OWN_PROCESS();
  const int32_t a = JIX_BML_CreateJIXProcess(nullptr, nullptr);
  const int32_t b = JIX_BML_CreateJIXProcess(nullptr, nullptr);
  ASSERT_TRUE(a > 0 && b > 0) << JIX_BML_GetLastError(nullptr);
  // The variable is set through one cookie and read through the other, which works because
  // in-process sessions have no variables of their own.
  ASSERT_EQ(JIX_BML_ExecuteString(a, "bml_shared = 11"), 0);
  JIX_VARIABLE *v = JIX_BML_GetJIXVariable(b, "bml_shared");
  ASSERT_NE(v, nullptr) << "one core for both";
  // An integer literal without a suffix has the 16-bit type, hence value.i.
  EXPECT_EQ(v->value.i, 11);
  JIX_BML_ReleaseWrapper(a);
  // The variable is fetched anew after the release and the old pointer is not used again.
  v = JIX_BML_GetJIXVariable(b, "bml_shared");
  ASSERT_NE(v, nullptr) << "the release of one session does not reset the core";
  JIX_BML_ReleaseWrapper(b);
  // The last release reset the session; a new one starts afresh.
  const int32_t c = JIX_BML_CreateJIXProcess(nullptr, nullptr);
  ASSERT_GT(c, 0) << JIX_BML_GetLastError(nullptr);
  // The missing variable shows that the reset took place; a leftover core would still answer 11.
  EXPECT_EQ(JIX_BML_GetJIXVariable(c, "bml_shared"), nullptr);
  EXPECT_EQ(JIX_BML_ExecuteString(c, "bml_again = 1"), 0) << JIX_BML_GetLastError(nullptr);
  JIX_BML_ReleaseWrapper(c);
}

TEST(BmlLayer, WrappersOutliveAReleaseOfTheLayerWithoutSessions) {
  JIX_TEST_IN_OWN_PROCESS();
  const int32_t c = JIX_BML_CreateJIXProcess(nullptr, nullptr);
  ASSERT_GT(c, 0) << JIX_BML_GetLastError(nullptr);
  // The layer is released while the wrapper c is still registered. What follows shows which parts
  // of it survive that.
  JIX_BML_Release();
  // Starting at 0 makes it visible that the failed call sets the command number to -1.
  int32_t command = 0;
  // This call needs the session record behind the cookie, and that record went with the layer. The
  // message therefore differs from the one for an unknown cookie.
  EXPECT_EQ(JIX_BML_ACM_ExecuteString(c, "x = 1", &command), -1);
  EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "Could not map cookie to JIX session.");
  EXPECT_EQ(command, -1);
  EXPECT_EQ(JIX_BML_BeginTransaction(c), 0) << "no session record: nothing to hold";
  EXPECT_EQ(JIX_BML_EndTransaction(c), 0);
  // The wrapper itself can still be released in the normal way.
  EXPECT_EQ(JIX_BML_ReleaseWrapper(c), 0);
  const int32_t d = JIX_BML_CreateJIXProcess(nullptr, nullptr);
  ASSERT_GT(d, 0) << JIX_BML_GetLastError(nullptr);
  EXPECT_EQ(JIX_BML_ACM_ExecuteString(d, "x = 1", &command), 0) << "a new wrapper gets a session record again";
  JIX_BML_ReleaseWrapper(d);
}

// EXIT in an in-process statement ends the session, not its host: that
// statement and every later one give -1 without running, the session's
// wrappers are told, and once the session has gone a new one starts.
TEST(BmlLayer, ExitInAStatementEndsTheSessionNotTheHost) {
  const int32_t c = JIX_BML_CreateJIXProcess(nullptr, nullptr);
  ASSERT_GT(c, 0) << JIX_BML_GetLastError(nullptr);
  // The callback is a plain function pointer, so its lambda cannot capture anything; a static
  // variable is how it reaches the counter.
  static int ended = 0;
  // Adding the comparison counts events with code 1 and ignores others, so exactly one such event
  // gives 1.
  JIX_BML_RegisterIMSCallback(
      c, [](int32_t, int32_t event, int32_t, JIX_VARIABLE **) { ended += event == 1; }, JIX_BML_IMS_SESSION_ENDED);
  ASSERT_EQ(JIX_BML_ExecuteString(c, "before = 1"), 0) << JIX_BML_GetLastError(nullptr);
  // The exit status 37 is not passed on: the call gives the same -1 as the later statements.
  EXPECT_EQ(JIX_BML_ExecuteString(c, "exit, status=37"), -1);
  EXPECT_EQ(ended, 1) << "the wrapper is told that its session ended";
  EXPECT_EQ(JIX_BML_ExecuteString(c, "after = 1"), -1) << "the session has ended";
  // The second attempt shows that the refusal lasts and is not spent on the first statement after
  // the exit.
  EXPECT_EQ(JIX_BML_ExecuteString(c, "after = 1"), -1);
  // The ended session still has to be given up by its cookie before a new one can start.
  EXPECT_EQ(JIX_BML_DestroyJIXProcess(c), 0);
  const int32_t again = JIX_BML_CreateJIXProcess(nullptr, nullptr);
  ASSERT_GT(again, 0) << JIX_BML_GetLastError(nullptr);
  ASSERT_EQ(JIX_BML_ExecuteString(again, "anew = 6 * 7"), 0) << JIX_BML_GetLastError(nullptr);
  const JIX_VARIABLE *v = JIX_BML_GetJIXVariable(again, "anew");
  ASSERT_NE(v, nullptr) << JIX_BML_GetLastError(nullptr);
  // Running a statement and reading back its result shows that the new session really works; a
  // valid cookie alone would not.
  EXPECT_EQ(v->value.i, 42);
  EXPECT_EQ(JIX_BML_DestroyJIXProcess(again), 0);
}

}  // namespace
