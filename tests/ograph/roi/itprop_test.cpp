// Property descriptors and values from native code: the conversion and
// identifier services they rest on, the built-in class definitions and
// their instance views, registration through JIX_itCreatePropertyDescriptor,
// the attribute readers' buffer convention and results, and the typed value
// readers and writers.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "ograph/scene/class_table.hpp"
#include "ograph/roi/itcomponent.hpp"
#include "support/call.hpp"
#include "support/objects.hpp"
#include "support/statements.hpp"

namespace {

// Objects made for one test, destroyed at its end.
class ItProp : public jixtest::ObjectTest {
 protected:
  // Built without arguments, so INIT registers its default properties, NAME and DESCRIPTION, ahead
  // of anything a test adds.
  JIX_HVID component() { return make({JIX_StrToSTRING("JIXITCOMPONENT")}); }
  // A value object named name: it answers GETPROPERTY and SETPROPERTY for
  // that one keyword, which makes it a component for the value routines.
  JIX_HVID value_object(const char *name) {
    return make({JIX_StrToSTRING("JIXITPROPERTYVALUE"), JIX_StrToSTRING(name)});
  }
  // Makes a descriptor that stands alone: it is registered with no component, so tests can work on
  // its data or pass it to the readers directly.
  JIX_HVID descriptor(const char *identifier, int type) {
    return make({JIX_StrToSTRING("JIXITPROPERTYDESCRIPTOR"), JIX_StrToSTRING(identifier), JIX_GettmpLong(type)});
  }
  static JIX_HEAPVAR *hv(JIX_HVID id) { return JIX_HeapVarHashFind(id); }
  // Returns a temporary LONG vector that the caller must release. set() does so itself; a test
  // that passes the vector elsewhere calls JIX_Deltmp.
  static JIX_VPTR longs(std::vector<JIX_LONG> values) {
    JIX_VPTR v = nullptr;
    auto *d = reinterpret_cast<JIX_LONG *>(
        JIX_MakeTempVector(JIX_TYP_LONG, static_cast<JIX_MEMINT>(values.size()), 1, &v));
    for (size_t i = 0; i < values.size(); ++i) d[i] = values[i];
    return v;
  }
  // Takes over value: the temporary is released once the property has been set, so the caller must
  // not use it again. The result of the set is not checked here; the reads that follow show
  // whether it worked.
  static void set(JIX_HVID obj, const char *id, JIX_VPTR value) {
    JIX_itSetPropertyByIdentifier(obj, id, value);
    JIX_Deltmp(value);
  }
  // Joins the identifiers of a component's descriptors with single spaces, in the order the
  // component returns them, so that one string comparison checks both membership and order.
  static std::string identifiers(JIX_HVID comp) {
    JIX_MEMINT n = 0;
    JIX_VPTR holder = nullptr;
    JIX_HVID *ids = JIX_itComponentGetAllPropertyDescriptors(comp, &n, &holder);
    std::string out;
    for (JIX_MEMINT i = 0; i < n; ++i) {
      char buf[64];
      JIX_itPropDescGetIdentifier(ids[i], buf, sizeof buf);
      if (i) out.push_back(' ');
      out.append(buf);
    }
    // The release waits until the loop has finished with ids, because holder is the temporary that
    // came back with that array. It may be null, in which case there is nothing to release.
    if (holder) JIX_Deltmp(holder);
    return out;
  }
};

TEST_F(ItProp, ConversionTableFollowsTheKernels) {
  struct Case {
    int from, to, ok;
  } cases[] = {
      {JIX_TYP_BYTE, JIX_TYP_DOUBLE, 1},
      {JIX_TYP_DOUBLE, JIX_TYP_LONG64, 1},
      {JIX_TYP_STRING, JIX_TYP_LONG, 1},
      {JIX_TYP_LONG, JIX_TYP_STRING, 1},
      {JIX_TYP_STRING, JIX_TYP_STRING, 1},
      {JIX_TYP_PTR, JIX_TYP_PTR, 1},
      {JIX_TYP_OBJREF, JIX_TYP_OBJREF, 1},
      {JIX_TYP_PTR, JIX_TYP_OBJREF, 0},
      {JIX_TYP_OBJREF, JIX_TYP_LONG, 0},
      {JIX_TYP_LONG, JIX_TYP_PTR, 0},
      {JIX_TYP_STRUCT, JIX_TYP_LONG, 0},
      {JIX_TYP_LONG, JIX_TYP_STRUCT, 0},
      {JIX_TYP_UNDEF, JIX_TYP_LONG, 0},
      {JIX_TYP_LONG, JIX_TYP_UNDEF, 0},
      {-1, JIX_TYP_LONG, 0},
      {JIX_TYP_LONG, 16, 0},
  };
  // Numbers and strings convert both ways, while pointers and object references convert to their
  // own type alone. Structures and undefined values are refused on either side, and the codes -1
  // and 16 must yield 0 as well.
  for (const Case &c : cases) EXPECT_EQ(JIX_ConvertMatrixEntry(c.from, c.to), c.ok) << c.from << " -> " << c.to;
}

TEST_F(ItProp, IdentifierRule) {
  struct Case {
    const char *text;
    int ok;
  } cases[] = {{"a", 1},   {"_x$1", 1}, {"line_color", 1}, {"1a", 0}, {"", 0},
               {"a b", 0}, {"a/b", 0},  {"if", 0},         {"$a", 0}};
  // Both sides are reduced to true or false, so any nonzero answer counts as valid. A dollar sign
  // may appear inside a name but not begin it, and the reserved word "if" is refused although its
  // characters are fine.
  for (const Case &c : cases) EXPECT_EQ(JIX_GettokIsValidIdent(c.text) != 0, c.ok != 0) << c.text;
  EXPECT_EQ(JIX_GettokIsValidIdent(nullptr), 0);
  // A length of 1001 characters is refused even though each character is allowed.
  EXPECT_EQ(JIX_GettokIsValidIdent(std::string(1001, 'a').c_str()), 0);
}

// The instance views mirror the tags of the start-up definitions.
TEST_F(ItProp, ClassRowsAndInstanceViews) {
  for (const jix::BuiltinClassRow &row : jix::builtin_class_rows()) {
    JIX_STRUCT_DEF *sdef = JIX_StructGetNamedDefByStr(row.name);
    ASSERT_NE(sdef, nullptr) << row.name;
    // A row marked as a class must have class data behind its definition, and a plain structure
    // row must have none.
    EXPECT_EQ(sdef->object != nullptr, row.is_class) << row.name;
  }
  // Gives a tag's offset from the class's own _TOP tag, not from the start of the instance.
  // Superclass parts come earlier in the instance, so an offset from its start would not match
  // offsetof in a view that covers one class's part.
  auto off = [](const char *cls, const char *tag) {
    JIX_STRUCT_DEF *sdef = JIX_StructGetNamedDefByStr(cls);
    std::string top = std::string(cls) + "_TOP";
    return JIX_StructTagInfoByName(sdef, tag, MSG_LONGJMP, nullptr) -
           JIX_StructTagInfoByName(sdef, top.c_str(), MSG_LONGJMP, nullptr);
  };
  // Native code reads instance data through these structs, so a tag added, moved or resized in a
  // definition needs the same change in its view. The checks sample tags along each class,
  // including the closing _BOTTOM of the component.
  EXPECT_EQ(off("JIXITCOMPONENT", "NAME"), offsetof(JIX_IT_COMPONENT_DATA, name));
  EXPECT_EQ(off("JIXITCOMPONENT", "_FLAGS"), offsetof(JIX_IT_COMPONENT_DATA, flags));
  EXPECT_EQ(off("JIXITCOMPONENT", "JIXITCOMPONENT_BOTTOM"), offsetof(JIX_IT_COMPONENT_DATA, bottom));
  EXPECT_EQ(off("JIXITPROPERTYDESCRIPTOR", "ENUMLIST"), offsetof(JIX_IT_PROPDESC_DATA, enumlist));
  EXPECT_EQ(off("JIXITPROPERTYDESCRIPTOR", "INT_VALID_RANGE"), offsetof(JIX_IT_PROPDESC_DATA, int_valid_range));
  EXPECT_EQ(off("JIXITPARAMETERDESCRIPTOR", "TYPES"), offsetof(JIX_IT_PARAMDESC_DATA, types));
  EXPECT_EQ(off("JIXITPROPERTYVALUE", "_PVALUE"), offsetof(JIX_IT_PROPVALUE_DATA, pvalue));
  // Superclasses come first: the parameter descriptor holds a component part.
  JIX_STRUCT_DEF *par = JIX_StructGetNamedDefByStr("JIXITPARAMETERDESCRIPTOR");
  EXPECT_TRUE(JIX_ObjContainsClassByStr(par->object, "JIXITCOMPONENT", 0, 0, 0));
  EXPECT_TRUE(
      JIX_ObjContainsClassByStr(JIX_StructGetNamedDefByStr("JIXANROIGROUP")->object, "JIX_CONTAINER", 0, 0, 0));
  // Changing the tags of JIXANROI means changing this count too.
  EXPECT_EQ(JIX_StructNumTags(JIX_StructGetNamedDefByStr("JIXANROI")), 14);
}

TEST_F(ItProp, RegistrationFromNativeCode) {
  JIX_HVID c = component();
  // Empty pieces of the list are dropped: ",a,,b," leaves the two choices a and b, numbered 0 and
  // 1.
  JIX_itCreatePropertyDescriptor(hv(c), "style", "Style", JIX_IT_PROP_ENUMLIST, 0, 1, 0, "", ",a,,b,", 0, 0, 0);
  JIX_itCreatePropertyDescriptor(hv(c), "count", "Count", JIX_IT_PROP_INTEGER, 1, 0, 1, "How many", "", 1, 10, 1);
  JIX_itCreatePropertyDescriptor(hv(c), "width", "Width", JIX_IT_PROP_FLOAT, 0, 1, 0, "", "", 0.5, 9.7, 0.3);
  JIX_itCreatePropertyDescriptor(hv(c), "none", "None", JIX_IT_PROP_FLOAT, 0, 1, 0, "", "", 0, 0, 5);
  JIX_itCreatePropertyDescriptor(hv(c), "long", "Long", JIX_IT_PROP_ENUMLIST, 0, 1, 0, "",
                                 std::string(300, 'x').c_str(), 0, 0, 0);
  // Identifiers come back in upper case and in order of registration. The two defaults and the
  // five registered here make the count of 7 below.
  EXPECT_EQ(identifiers(c), "NAME DESCRIPTION STYLE COUNT WIDTH NONE LONG");
  EXPECT_EQ(JIX_itComponentGetPropertyCount(c), 7);

  // The lookup ignores case: "Style", "COUNT" and "width" all find their descriptors.
  const JIX_HVID style = JIX_itComponentFindPropertyDescriptor(c, "Style");
  ASSERT_NE(style, 0u);
  EXPECT_EQ(JIX_itPropDescGetEnumCount(style), 2);
  char buf[300];
  EXPECT_EQ(JIX_itPropDescGetEnumName(style, 0, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "a");
  EXPECT_EQ(JIX_itPropDescGetEnumName(style, 1, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "b");
  // The failures have separate codes: -3 for an index past the last choice, -2 for a property that
  // has no list, and -1 for a null descriptor.
  EXPECT_EQ(JIX_itPropDescGetEnumName(style, 2, buf, sizeof buf), -3);
  EXPECT_EQ(JIX_itPropDescGetEnumName(JIX_itComponentFindPropertyDescriptor(c, "NAME"), 0, buf, sizeof buf), -2);
  EXPECT_EQ(JIX_itPropDescGetEnumName(0, 0, buf, sizeof buf), -1);
  EXPECT_EQ(JIX_itPropDescGetEnumName(JIX_itComponentFindPropertyDescriptor(c, "long"), 0, buf, sizeof buf), 0);
  // The buffer has room for 299 characters, so the cut from 300 to 255 is not caused by its size,
  // and the reader still returns 0.
  EXPECT_EQ(std::strlen(buf), 255u);

  // An INTEGER range lands in INT_VALID_RANGE; flags follow the arguments.
  const JIX_HVID count = JIX_itComponentFindPropertyDescriptor(c, "COUNT");
  // The comparison is exact: the arguments 1, 0, 1 and the range 1 to 10 give these three bits and
  // no others.
  EXPECT_EQ(JIX_itPropDescGetFlags(count),
            JIX_IT_PROPFLAG_HIDE | JIX_IT_PROPFLAG_ADVANCED_ONLY | JIX_IT_PROPFLAG_RANGE);
  // Starting from -1, a value no check expects, exposes a reader that reports success without
  // filling its outputs.
  JIX_LONG64 lo = -1, hi = -1, inc = -1;
  EXPECT_EQ(JIX_itPropDescGetIntValidRange(count, &lo, &hi, &inc, MSG_SUPPRESS, nullptr), 1);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 10);
  EXPECT_EQ(inc, 1);
  // The floating-point range of an INTEGER property stays at zero.
  EXPECT_EQ(jix::it_propdesc_of(count)->valid_range[1], 0.0);
  // A FLOAT range read as integers is truncated.
  const JIX_HVID width = JIX_itComponentFindPropertyDescriptor(c, "width");
  EXPECT_EQ(JIX_itPropDescGetIntValidRange(width, &lo, &hi, &inc, MSG_SUPPRESS, nullptr), 1);
  // The values are cut, not rounded: 9.7 gives 9, while 0.5 and 0.3 both give 0. A fractional step
  // can therefore read as an increment of 0.
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 9);
  EXPECT_EQ(inc, 0);
  double dlo, dhi, dinc;
  EXPECT_EQ(JIX_itPropDescGetValidRange(width, &dlo, &dhi, &dinc, MSG_SUPPRESS, nullptr), 1);
  EXPECT_DOUBLE_EQ(dhi, 9.7);
  // Minimum and maximum 0: no range, whatever the increment.
  JIX_ERRSTATE es{};
  const JIX_HVID none = JIX_itComponentFindPropertyDescriptor(c, "none");
  EXPECT_EQ(JIX_itPropDescGetFlags(none) & JIX_IT_PROPFLAG_RANGE, 0);
  // With MSG_SUPPRESS the reader returns 0 instead of throwing, and the text of the error is left
  // in es.
  EXPECT_EQ(JIX_itPropDescGetValidRange(none, &dlo, &dhi, &dinc, MSG_SUPPRESS, &es), 0);
  EXPECT_NE(std::string(es.msg).find("Range"), std::string::npos) << es.msg;
}

TEST_F(ItProp, DefaultsSuppressedAndRefusals) {
  // REGISTER_PROPERTIES = 0: only the registered property.
  JIX_HVID c =
      make({JIX_StrToSTRING("JIXITCOMPONENT"), JIX_GettmpLong(0)}, std::string("\0REGISTER_PROPERTIES\0", 21));
  JIX_itCreatePropertyDescriptor(hv(c), "only", "Only", JIX_IT_PROP_BOOLEAN, 0, 1, 0, "", "", 0, 0, 0);
  EXPECT_EQ(identifiers(c), "ONLY");
  // An enumerated list without a choice is refused and changes nothing.
  EXPECT_ANY_THROW(
      JIX_itCreatePropertyDescriptor(hv(c), "empty", "E", JIX_IT_PROP_ENUMLIST, 0, 1, 0, "", ",,", 0, 0, 0));
  EXPECT_EQ(identifiers(c), "ONLY");
  // A component whose INIT never ran: the descriptor is refused and destroyed.
  JIX_VARIABLE name = jixtest::string_scalar("JIXITCOMPONENT");
  JIX_HEAPVAR *raw = JIX_ObjNewCreateBaseVar(&name);
  ASSERT_NE(raw, nullptr);
  // Counted after raw exists, so an equal count afterwards means that the refused descriptor left
  // no heap variable behind.
  const JIX_MEMINT before = JIX_HeapVarNum();
  EXPECT_ANY_THROW(JIX_itCreatePropertyDescriptor(raw, "p", "P", JIX_IT_PROP_BOOLEAN, 0, 1, 0, "", "", 0, 0, 0));
  EXPECT_EQ(JIX_HeapVarNum(), before);
  // raw was not created through make(), so a reference is added to held_ by hand to have it
  // destroyed with the fixture's other objects.
  JIX_VPTR ref = JIX_GettmpObjRef(raw->hvid);
  held_.push_back(ref);
}

TEST_F(ItProp, StringReaderConvention) {
  JIX_HVID c = component();
  JIX_itCreatePropertyDescriptor(hv(c), "abcde", "abcde", JIX_IT_PROP_STRING, 0, 1, 0, "", "", 0, 0, 0);
  const JIX_HVID d = JIX_itComponentFindPropertyDescriptor(c, "ABCDE");
  char buf[8];
  // The filler makes a missing terminator show: without one, the comparison would run on into the
  // # characters.
  std::memset(buf, '#', sizeof buf);
  // When the text does not fit, the result is the size needed with the terminator, here 5 + 1 = 6,
  // and the buffer gets what fits: three characters and a null. A result of 0 means the whole text
  // was copied.
  EXPECT_EQ(JIX_itPropDescGetName(d, buf, 4), 6);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(JIX_itPropDescGetName(d, buf, 8), 0);
  EXPECT_STREQ(buf, "abcde");
  // A null buffer or a size of 0 copies nothing and still returns the needed size, so a caller can
  // ask first and allocate afterwards.
  EXPECT_EQ(JIX_itPropDescGetName(d, nullptr, 8), 6);
  EXPECT_EQ(JIX_itPropDescGetName(d, buf, 0), 6);
  EXPECT_EQ(JIX_itPropDescGetDescription(d, buf, 8), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(JIX_itPropDescGetName(0, buf, 8), -1);
  EXPECT_EQ(JIX_itPropDescGetType(d), JIX_IT_PROP_STRING);
  EXPECT_EQ(JIX_itPropDescGetType(0), -1);
  EXPECT_EQ(JIX_itComponentFindPropertyDescriptor(c, nullptr), 0u);
}

// More than three VALID_RANGE values: three are kept and nothing past the
// range is written.
TEST_F(ItProp, LongRangeKeepsThreeValues) {
  const JIX_HVID d = descriptor("size", JIX_IT_PROP_FLOAT);
  JIX_IT_PROPDESC_DATA *p = jix::it_propdesc_of(d);
  JIX_VPTR v = longs({1, 2, 3, 4, 5, 6, 7, 8});
  // The descriptor's type decides which array is filled: valid_range for this FLOAT one,
  // int_valid_range for the INTEGER one below. The vector still belongs to the test, which
  // releases it after the call.
  jix::it_propdesc_set_range(p, v);
  JIX_Deltmp(v);
  EXPECT_EQ(p->valid_range[0], 1.0);
  EXPECT_EQ(p->valid_range[2], 3.0);
  // The values 4 to 8 must not spill into other fields, so both the integer range and the closing
  // bottom field have to stay zero.
  for (JIX_LONG64 x : p->int_valid_range) EXPECT_EQ(x, 0);
  EXPECT_EQ(p->bottom, 0);
  const JIX_HVID i = descriptor("count", JIX_IT_PROP_INTEGER);
  JIX_IT_PROPDESC_DATA *q = jix::it_propdesc_of(i);
  v = longs({1, 2, 3, 4, 5});
  jix::it_propdesc_set_range(q, v);
  JIX_Deltmp(v);
  EXPECT_EQ(q->int_valid_range[2], 3);
  EXPECT_EQ(q->bottom, 0);
}

TEST_F(ItProp, TypedReaders) {
  const JIX_HVID obj = value_object("VALUE");
  // This one descriptor serves every reader below although its type is COLOR: the function called
  // decides how the value is read, and the descriptor supplies the identifier to ask obj for.
  const JIX_HVID d = descriptor("value", JIX_IT_PROP_COLOR);
  UCHAR r = 0, g = 0, b = 0;
  // Two elements read as white, four give their first three as red, green and blue, and five are
  // refused.
  struct ColorCase {
    std::vector<JIX_LONG> value;
    int ok;
    UCHAR r, g, b;
  } colors[] = {{{10, 20}, 1, 255, 255, 255}, {{10, 20, 30, 40}, 1, 10, 20, 30}, {{1, 2, 3, 4, 5}, 0, 0, 0, 0}};
  for (const ColorCase &c : colors) {
    set(obj, "value", longs(c.value));
    // Cleared for each case, or the refused one would still show 10, 20, 30 from the case before
    // it.
    r = g = b = 0;
    JIX_ERRSTATE es{};
    EXPECT_EQ(JIX_itGetPropertyColor(obj, d, &r, &g, &b, MSG_SUPPRESS, &es), c.ok);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
    if (!c.ok) {
      EXPECT_NE(std::string(es.msg).find("Color"), std::string::npos) << es.msg;
    }
  }
  JIX_LONG style = 0;
  set(obj, "value", longs({3, 0xFF00}));
  EXPECT_EQ(JIX_itGetPropertyLinestyle(obj, d, &style, MSG_SUPPRESS, nullptr), 1);
  // An array value reads as -1, whereas the scalar 2 below comes back unchanged.
  EXPECT_EQ(style, -1);
  set(obj, "value", JIX_GettmpLong(2));
  EXPECT_EQ(JIX_itGetPropertyLinestyle(obj, d, &style, MSG_SUPPRESS, nullptr), 1);
  EXPECT_EQ(style, 2);
  // Writers and readers of the other kinds.
  JIX_LONG64 i64 = 0;
  // 1LL << 40 does not fit in 32 bits, so it would be lost if the writer or the reader passed it
  // through a JIX_LONG.
  EXPECT_EQ(JIX_itSetPropertyInteger(obj, "value", 1LL << 40), 1);
  EXPECT_EQ(JIX_itGetPropertyInteger(obj, d, &i64, "Integer", MSG_SUPPRESS, nullptr), 1);
  EXPECT_EQ(i64, 1LL << 40);
  double f = 0;
  EXPECT_EQ(JIX_itSetPropertyFloat(obj, "value", 2.5), 1);
  EXPECT_EQ(JIX_itGetPropertyFloat(obj, d, &f, MSG_SUPPRESS, nullptr), 1);
  EXPECT_EQ(f, 2.5);
  char text[4];
  EXPECT_EQ(JIX_itSetPropertyString(obj, "value", "hello"), 1);
  // Same convention as the attribute readers: "hello" needs 6 bytes, and the 4-byte buffer
  // receives "hel" and a null.
  EXPECT_EQ(JIX_itGetPropertyString(obj, d, text, sizeof text, MSG_SUPPRESS, nullptr), 6);
  EXPECT_STREQ(text, "hel");
  JIX_LONG l = 0;
  EXPECT_EQ(JIX_itSetPropertyBoolean(obj, "value", 1), 1);
  EXPECT_EQ(JIX_itGetPropertyBoolean(obj, d, &l, MSG_SUPPRESS, nullptr), 1);
  EXPECT_EQ(l, 1);
  EXPECT_EQ(JIX_itSetPropertyColor(obj, "value", 1, 2, 3), 1);
  // A caller may pass null for a colour part it does not want; the other two are still filled.
  EXPECT_EQ(JIX_itGetPropertyColor(obj, d, &r, nullptr, &b, MSG_SUPPRESS, nullptr), 1);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(b, 3);
  // No value yet: the reader reports the missing value.
  const JIX_HVID empty = value_object("VALUE");
  JIX_ERRSTATE none{};
  EXPECT_EQ(JIX_itGetPropertyFloat(empty, d, &f, MSG_SUPPRESS, &none), 0);
  EXPECT_NE(std::string(none.msg).find("Unable to retrieve value for property VALUE"), std::string::npos)
      << none.msg;
  EXPECT_EQ(JIX_itPropValueToVar(11, &l), nullptr);
}

}  // namespace
