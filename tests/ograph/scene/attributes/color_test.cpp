// Colour values: reading stored colours (single, vectors, per-vertex arrays
// with wrap-around) into the colour record and writing them back, the
// single-colour and colour-array property setters with their refusals and
// defaults, vertex-colour arrays laid out like a colour, and interpolation.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "ograph/scene/attributes/color.hpp"
#include "support/call.hpp"
#include "support/statements.hpp"

namespace {

// A BYTE temporary of the given dimensions ({} for a scalar) holding values.
JIX_VPTR bytes(std::initializer_list<JIX_MEMINT> dims, std::vector<int> values) {
  // An empty dims list means a scalar, which takes values[0]; at() throws if the list is empty
  // too.
  if (dims.size() == 0) return JIX_GettmpByte(static_cast<UCHAR>(values.at(0)));
  JIX_VPTR t = JIX_Gettmp();
  t->type = JIX_TYP_BYTE;
  std::vector<JIX_MEMINT> d(dims);
  JIX_ARRAY *a = JIX_MakeArrayErrstate(static_cast<int>(d.size()), d.data(), t, 1, 0, MSG_LONGJMP, nullptr);
  // Values repeat to fill the array, so {1} over 7 elements gives seven ones, and an empty list
  // gives zeros.
  for (JIX_MEMINT k = 0; k < a->n_elts; ++k)
    a->data[k] = static_cast<UCHAR>(values.empty() ? 0 : values[static_cast<size_t>(k) % values.size()]);
  return t;
}

// Column j of a [c, n] array holding 10 j + channel.
JIX_VPTR columns(JIX_MEMINT c, JIX_MEMINT n) {
  // The cast to UCHAR in bytes() keeps these numbers distinct only up to 255; the largest used
  // here is column 9, channel 3: 93.
  std::vector<int> v;
  for (JIX_MEMINT j = 0; j < n; ++j)
    for (JIX_MEMINT k = 0; k < c; ++k) v.push_back(static_cast<int>(10 * j + k));
  return bytes({c, n}, v);
}

// A scalar yields an empty vector, which is why the case tables below write {} for the dimensions
// of a scalar.
std::vector<JIX_MEMINT> dims_of(JIX_VPTR v) {
  if (!(v->flags & JIX_VAR_ARRAY)) return {};
  return std::vector<JIX_MEMINT>(v->value.arr->dim, v->value.arr->dim + v->value.arr->n_dim);
}

// Elements are read as bytes. For a wider type this gives only the low-level bytes at the start of
// the storage (three bytes of a three-element FLOAT array), enough to notice a change there but
// not the values.
std::vector<int> data_of(JIX_VPTR v) {
  if (!(v->flags & JIX_VAR_ARRAY)) return {v->value.c};
  return std::vector<int>(v->value.arr->data, v->value.arr->data + v->value.arr->n_elts);
}

constexpr JIX_ULONG kIndex = JIX_GR_COLOR_F_INDEX, kAlpha = JIX_GR_COLOR_F_ALPHA,
                    kTransient = JIX_GR_COLOR_F_TRANSIENT;
// A bit outside the index, alpha and transient flags. The tests expect it to survive each call
// that fills a colour record, so those calls must change single bits and not assign the whole
// flags word.
constexpr JIX_ULONG kCallerBit = 0x100;

// A record with all three form flags set and an impossible count. A routine that forgets to clear
// a flag or to set the count leaves a visible trace, where a zeroed record would hide it.
JIX_GR_COLOR fresh() {
  JIX_GR_COLOR c{};
  c.flags = kIndex | kAlpha | kTransient | kCallerBit;
  c.count = 99;
  return c;
}

class Color : public jixtest::StatementTest {
 protected:
  std::vector<JIX_VPTR> temps_;
  // Runs after an ASSERT has left the test body early as well, so the temporaries are released on
  // that path too.
  void TearDown() override {
    for (JIX_VPTR t : temps_) JIX_Deltmp(t);
  }
  // Returns its argument so that a case table can create and register a temporary in one
  // expression. The fixture owns it from then on, and a test must not delete it itself.
  JIX_VPTR keep(JIX_VPTR t) {
    temps_.push_back(t);
    return t;
  }
  static JIX_HEAPVAR *hv(JIX_HVID id) { return JIX_HeapVarHashFind(id); }
};

// ---- Reading stored colours ----

TEST_F(Color, InitFromStoredValue) {
  // For a 1-D array, single decides between one colour and a list of indices: 3 bytes are rgb with
  // alpha 255 when it is 1, and three indices when it is 0. A 2-D array goes by its first
  // dimension, and its second becomes the count.
  struct Case {
    const char *what;
    JIX_VPTR var;
    int single;
    JIX_ULONG form;         // index and alpha bits
    JIX_LONG count;         // 0: a single colour
    std::vector<int> rgba;  // the single colour's bytes (index first)
  } cases[] = {
      {"scalar", keep(bytes({}, {7})), 1, kIndex, 0, {7, 0, 0, 0}},
      {"rgb", keep(bytes({3}, {1, 2, 3})), 1, 0, 0, {1, 2, 3, 255}},
      {"rgba", keep(bytes({4}, {1, 2, 3, 4})), 1, kAlpha, 0, {1, 2, 3, 4}},
      {"5 as single: first index", keep(bytes({5}, {9, 8, 7, 6, 5})), 1, kIndex, 0, {9, 0, 0, 0}},
      {"5 indices", keep(bytes({5}, {9, 8, 7, 6, 5})), 0, kIndex, 5, {}},
      {"3 indices", keep(bytes({3}, {1, 2, 3})), 0, kIndex, 3, {}},
      {"[3, 10]", keep(columns(3, 10)), 1, 0, 10, {}},
      {"[4, 2]", keep(columns(4, 2)), 0, kAlpha, 2, {}},
      {"[1, 6]", keep(columns(1, 6)), 1, kIndex, 6, {}},
  };
  for (const Case &c : cases) {
    JIX_GR_COLOR color = fresh();
    JIX_igInitColorFromVPTR(&color, c.var, c.single);
    // Comparing the whole word checks three things at once: the form bits are right, the transient
    // bit is cleared and the caller's bit is kept.
    EXPECT_EQ(c.form | kCallerBit, color.flags) << c.what;
    EXPECT_EQ(c.count, color.count) << c.what;
    if (c.count) {
      // Equal pointers mean that the record borrows the array's data. The variable must therefore
      // outlive the record.
      EXPECT_EQ(c.var->value.arr->data, color.c.vector) << c.what;
    } else {
      // An index shares its storage with the rgba bytes and is read here through byte 0; the other
      // three must be zero, as in {7, 0, 0, 0}.
      for (size_t k = 0; k < c.rgba.size(); ++k) EXPECT_EQ(c.rgba[k], color.c.rgba[k]) << c.what << " byte " << k;
    }
  }
}

TEST_F(Color, InitRefusesWhatIsNoStoredColour) {
  // The value 3 would fit a BYTE, so this refusal is about the type of the variable and not its
  // range.
  JIX_VPTR not_byte = keep(JIX_GettmpInt(3));
  JIX_VPTR two_channels = keep(columns(2, 10));
  JIX_VPTR three_dims = keep(bytes({3, 4, 2}, {0}));
  for (JIX_VPTR v : {not_byte, two_channels, three_dims}) {
    JIX_GR_COLOR color = fresh();
    EXPECT_EQ(JIX_M_INVALCOLOR, jixtest::raised_code([&] { JIX_igInitColorFromVPTR(&color, v, 1); }));
  }
}

TEST_F(Color, ElementOfAColourArrayWrapsAround) {
  JIX_VPTR rgb = keep(columns(3, 10));
  JIX_VPTR rgba = keep(columns(4, 3));
  JIX_VPTR one = keep(columns(1, 4));
  JIX_VPTR indices = keep(bytes({5}, {50, 51, 52, 53, 54}));
  JIX_VPTR triple = keep(bytes({3}, {1, 2, 3}));
  JIX_VPTR quad = keep(bytes({4}, {1, 2, 3, 4}));
  JIX_VPTR scalar = keep(bytes({}, {42}));
  struct Case {
    const char *what;
    JIX_VPTR var;
    JIX_LONG i;
    // Matters for 1-D arrays only: non-zero takes the array as one colour and ignores i, zero
    // takes it as indices and picks one by i. The [3, 10] rows give columns with either setting.
    int vector;
    JIX_ULONG form;
    std::vector<int> bytes;  // index, or red, green, blue (, alpha)
  } cases[] = {
      {"[3, 10] vertex 12: column 2", rgb, 12, 1, 0, {20, 21, 22, 77}},  // alpha byte untouched
      {"[3, 10] vertex 9", rgb, 9, 0, 0, {90, 91, 92, 77}},
      {"[3, 10] vertex -1: the last", rgb, -1, 1, 0, {90, 91, 92, 77}},
      {"[4, 3] vertex 4", rgba, 4, 1, kAlpha, {10, 11, 12, 13}},
      {"[1, 4] vertex 6", one, 6, 1, kIndex, {20}},
      {"5 indices, vertex 7: position 2", indices, 7, 0, kIndex, {52}},
      {"5 indices, vertex -6", indices, -6, 0, kIndex, {54}},
      {"5 as a vector: position 0", indices, 7, 1, kIndex, {50}},
      {"3 as a vector: rgb", triple, 5, 1, 0, {1, 2, 3, 255}},
      {"4 as a vector: rgba", quad, 5, 1, kAlpha, {1, 2, 3, 4}},
      {"3 indices, vertex 4", triple, 4, 0, kIndex, {2}},
      {"scalar", scalar, 8, 1, kIndex, {42}},
  };
  for (const Case &c : cases) {
    JIX_GR_COLOR color = fresh();
    // A marker in the alpha byte. A column of a [3, n] array leaves it at 77, while a 3-byte
    // vector overwrites it with 255.
    color.c.rgba[3] = 77;
    JIX_igColorFromArray(&color, c.var, c.i, c.vector);
    EXPECT_EQ(c.form | kCallerBit, color.flags) << c.what;
    EXPECT_EQ(0, color.count) << c.what;
    for (size_t k = 0; k < c.bytes.size(); ++k) EXPECT_EQ(c.bytes[k], color.c.rgba[k]) << c.what << " byte " << k;
  }
}

TEST_F(Color, WritingAnElementBack) {
  // The flags stay zero, yet the [4, 2] row receives the alpha byte 203: the layout of the target,
  // not the flags of the colour, sets how many bytes are written.
  JIX_GR_COLOR color{};
  color.c.rgba[0] = 200;
  color.c.rgba[1] = 201;
  color.c.rgba[2] = 202;
  color.c.rgba[3] = 203;
  struct Case {
    const char *what;
    JIX_VPTR var;
    JIX_LONG i;
    int vector;
    std::vector<int> after;
  } cases[] = {
      {"[3, 3] vertex 4", keep(bytes({3, 3}, {0})), 4, 1, {0, 0, 0, 200, 201, 202, 0, 0, 0}},
      {"[4, 2] vertex -2", keep(bytes({4, 2}, {0})), -2, 0, {200, 201, 202, 203, 0, 0, 0, 0}},
      {"[1, 3] vertex 5", keep(bytes({1, 3}, {0})), 5, 1, {0, 0, 200}},
      {"4 indices, vertex 6", keep(bytes({4}, {0})), 6, 0, {0, 0, 200, 0}},
      {"3 as a vector", keep(bytes({3}, {0})), 6, 1, {200, 201, 202}},
      {"5 as a vector", keep(bytes({5}, {0})), 6, 1, {200, 0, 0, 0, 0}},
      {"scalar", keep(bytes({}, {0})), 3, 1, {200}},
  };
  for (const Case &c : cases) {
    JIX_igColorToArray(&color, c.var, c.i, c.vector);
    // The whole array is compared, so a write that spills into a neighbouring column fails. Vertex
    // 4 of three columns lands in column 1, bytes 3 to 5.
    EXPECT_EQ(c.after, data_of(c.var)) << c.what;
    // And read back as the same colour.
    JIX_GR_COLOR back{};
    JIX_igColorFromArray(&back, c.var, c.i, c.vector);
    // Only byte 0 is compared because it is the one byte that each layout stores; a scalar or an
    // index keeps nothing of the other three.
    EXPECT_EQ(200, back.c.rgba[0]) << c.what;
  }
}

// ---- Interpolation ----

TEST_F(Color, Interpolation) {
  JIX_GR_COLOR black{}, white{}, out{};
  white.c.rgba[0] = white.c.rgba[1] = white.c.rgba[2] = 255;
  black.c.rgba[3] = 0;
  white.c.rgba[3] = 255;
  struct Case {
    float f;
    int rgb;
  } cases[] = {{0.5f, 128}, {0.0f, 0}, {1.0f, 255}, {0.25f, 64}, {-1.0f, 0}, {2.0f, 255}, {0.001f, 0}};
  for (const Case &c : cases) {
    out = fresh();
    // Starts without the alpha flag and with 9 in the alpha byte, so that setting the flag or
    // mixing the byte would show.
    out.flags &= ~kAlpha;
    out.c.rgba[3] = 9;
    JIX_igColorInterpolate(&black, &white, c.f, &out);
    EXPECT_EQ(kCallerBit, out.flags) << c.f;  // index and transient cleared, alpha left
    for (int k = 0; k < 3; ++k) EXPECT_EQ(c.rgb, out.c.rgba[k]) << c.f << " channel " << k;
    EXPECT_EQ(9, out.c.rgba[3]) << c.f;  // a has no alpha: untouched
  }
  // With alpha on a, alpha is mixed too; the result's alpha flag stays.
  black.flags = kAlpha;
  // The record is zeroed, so the 128 below can only come from mixing. Whether alpha is mixed
  // depends on the flag of the first input, not on that of the result.
  out = JIX_GR_COLOR{};
  JIX_igColorInterpolate(&black, &white, 0.5f, &out);
  EXPECT_EQ(128, out.c.rgba[3]);
  EXPECT_EQ(0u, out.flags);
  // Into one of the inputs.
  JIX_GR_COLOR a = white;
  // The output is the first input as well, so a channel must be read before it is overwritten.
  JIX_igColorInterpolate(&a, &black, 0.5f, &a);
  EXPECT_EQ(128, a.c.rgba[0]);

  // Index colours: a's index up to and including one half, b's after.
  JIX_GR_COLOR ia{}, ib{};
  // Only the first input is flagged as an index; that alone selects index mode, and the second
  // input's index is used without its flag.
  ia.flags = kIndex;
  ia.c.index = 3;
  ib.c.index = 8;
  for (float f : {0.0f, 0.5f}) {
    out = fresh();
    JIX_igColorInterpolate(&ia, &ib, f, &out);
    EXPECT_EQ(kIndex | kCallerBit, out.flags);
    EXPECT_EQ(3, out.c.index) << f;
  }
  // The record still holds index 3 from the loop, so reading 8 proves that this call wrote it.
  JIX_igColorInterpolate(&ia, &ib, 0.5001f, &out);
  EXPECT_EQ(8, out.c.index);
}

// ---- Property values ----

TEST_F(Color, SingleColourValues) {
  struct Case {
    const char *what;
    JIX_VPTR value;
    // Used when there is no value or when the value is -1: non-zero gives black, zero gives white,
    // both stored as three bytes.
    int black_default;
    std::vector<JIX_MEMINT> dims;
    std::vector<int> stored;
  } cases[] = {
      {"none, black default", nullptr, 1, {3}, {0, 0, 0}},
      {"none, white default", nullptr, 0, {3}, {255, 255, 255}},
      {"-1 gives black (a light's SETPROPERTY too)", keep(JIX_GettmpInt(-1)), 1, {3}, {0, 0, 0}},
      {"-1 with the white default", keep(JIX_GettmpLong(-1)), 0, {3}, {255, 255, 255}},
      {"-0.5 is 0 as a LONG: index 0", keep(JIX_GettmpFloat(-0.5f)), 1, {}, {0}},
      {"an index", keep(JIX_GettmpLong(5)), 1, {}, {5}},
      {"a float rgb", nullptr, 1, {3}, {1, 2, 250}},
      {"a byte rgba", keep(bytes({4}, {9, 8, 7, 6})), 1, {4}, {9, 8, 7, 6}},
      {"[3, 2]", keep(columns(3, 2)), 1, {3, 2}, {0, 1, 2, 10, 11, 12}},
  };
  JIX_VPTR frgb = nullptr;
  auto *f = reinterpret_cast<float *>(JIX_MakeTempVector(JIX_TYP_FLOAT, 3, JIX_ARR_FILL_ZERO, &frgb));
  // The conversion to BYTE truncates: 1.7 is stored as 1, not 2.
  f[0] = 1.7f;
  f[1] = 2;
  f[2] = 250;
  // The number is the position of the "a float rgb" row, so a row added or removed above it must
  // change this number too.
  cases[6].value = keep(frgb);
  for (const Case &c : cases) {
    // Taken before the call, to show afterwards that the conversion did not write into the
    // caller's value.
    const std::vector<int> before = c.value ? data_of(c.value) : std::vector<int>{};
    JIX_HVID id = JIX_igMakeSingleColorPtr(c.value, c.black_default, MSG_LONGJMP, nullptr);
    ASSERT_NE(0u, id) << c.what;
    JIX_HEAPVAR *h = hv(id);
    ASSERT_NE(nullptr, h);
    EXPECT_TRUE(h->flags & JIX_HV_PTR) << c.what;
    EXPECT_TRUE(h->flags & JIX_HV_NOAUTO) << c.what;  // private
    EXPECT_EQ(JIX_TYP_BYTE, h->var.type) << c.what;
    EXPECT_EQ(c.dims, dims_of(&h->var)) << c.what;
    EXPECT_EQ(c.stored, data_of(&h->var)) << c.what;
    if (c.value) {
      EXPECT_EQ(before, data_of(c.value)) << c.what << ": the value is copied";
      if (c.value->flags & JIX_VAR_ARRAY) {
        // Different storage means that the new heap variable does not share the caller's array,
        // which the fixture frees separately in TearDown.
        EXPECT_NE(c.value->value.arr->data, h->var.value.arr->data);
      }
    }
    JIX_HeapVarDelete(id, nullptr, 0);
  }
}

TEST_F(Color, SingleColourRefusals) {
  JIX_VPTR two = keep(bytes({2}, {1, 2}));
  JIX_VPTR five_by_two = keep(bytes({5, 2}, {0}));
  for (JIX_VPTR v : {two, five_by_two}) {
    EXPECT_EQ(JIX_M_INVALCOLOR, jixtest::raised_code([&] { JIX_igMakeSingleColorPtr(v, 1, MSG_LONGJMP, nullptr); }));
    // The same value is refused a second way. With MSG_SUPPRESS the call returns 0 and puts the
    // code into es, instead of raising it.
    JIX_ERRSTATE es{};
    // The refusal just above was raised as an error; resetting first makes the zero checked below
    // speak for the suppressed call alone.
    JIX_MessageResetSysvErrorState();
    EXPECT_EQ(0u, JIX_igMakeSingleColorPtr(v, 1, MSG_SUPPRESS, &es));
    EXPECT_EQ(JIX_M_INVALCOLOR, es.code);
    EXPECT_EQ(0, jixtest::last_message_code());
  }
}

TEST_F(Color, ColourArrayValues) {
  // Accepted: any scalar, any 1-D array, [1 | 3 | 4, n]; stored as BYTE copies.
  JIX_VPTR ints = nullptr;
  JIX_MEMINT d[2] = {3, 2};
  auto *iv = reinterpret_cast<JIX_INT *>(JIX_MakeTempArray(JIX_TYP_INT, 2, d, JIX_ARR_FILL_INDEX, &ints));
  // 300 - 256 = 44, the last byte expected in the first row.
  iv[5] = 300;  // wraps as a BYTE conversion does
  keep(ints);
  struct Case {
    const char *what;
    JIX_VPTR value;
    std::vector<JIX_MEMINT> dims;
    std::vector<int> stored;
  } cases[] = {
      {"int [3, 2]", ints, {3, 2}, {0, 1, 2, 3, 4, 44}},
      {"byte [1, 3]", keep(bytes({1, 3}, {4, 5, 6})), {1, 3}, {4, 5, 6}},
      {"byte [4, 1]", keep(bytes({4, 1}, {4, 5, 6, 7})), {4, 1}, {4, 5, 6, 7}},
      {"7 indices", keep(bytes({7}, {1})), {7}, {1, 1, 1, 1, 1, 1, 1}},
      {"scalar", keep(JIX_GettmpLong(9)), {}, {9}},
  };
  for (const Case &c : cases) {
    int flag = 0;
    JIX_ERRSTATE es{};
    JIX_HVID id = igMakeColorArrayPtr(c.value, &flag, &es);
    ASSERT_NE(0u, id) << c.what;
    EXPECT_EQ(0, flag);
    JIX_HEAPVAR *h = hv(id);
    EXPECT_TRUE(h->flags & JIX_HV_NOAUTO);
    EXPECT_EQ(JIX_TYP_BYTE, h->var.type) << c.what;
    EXPECT_EQ(c.dims, dims_of(&h->var)) << c.what;
    EXPECT_EQ(c.stored, data_of(&h->var)) << c.what;
    // A BYTE array needs no conversion, so this is the case where sharing the caller's storage
    // would be possible and has to be ruled out.
    if (c.value->type == JIX_TYP_BYTE && (c.value->flags & JIX_VAR_ARRAY)) {
      EXPECT_NE(c.value->value.arr->data, h->var.value.arr->data) << c.what;
    }
    JIX_HeapVarDelete(id, nullptr, 0);
  }
}

TEST_F(Color, ColourArrayRefusalsFollowThePropertyRule) {
  JIX_VPTR three_dims = keep(bytes({3, 4, 2}, {0}));
  JIX_VPTR two_channels = keep(bytes({2, 10}, {0}));
  // Both flag and es are carried from the first call to the second on purpose: the flag left at 1
  // tells the second refusal that an earlier one is still waiting in es.
  int flag = 0;
  JIX_ERRSTATE es{};
  jixtest::captured().clear();
  JIX_MessageResetSysvErrorState();
  EXPECT_EQ(0u, igMakeColorArrayPtr(three_dims, &flag, &es));
  EXPECT_EQ(1, flag);
  EXPECT_EQ(JIX_M_ARRAY_ONLY1OR2DIM, es.code);
  EXPECT_NE(nullptr, std::strstr(es.msg, "Only 1 or 2 dimensions allowed: COLOR"));
  EXPECT_EQ(0, jixtest::last_message_code());  // recorded, nothing issued yet

  // A second refusal prints the first as information and records itself.
  EXPECT_EQ(0u, igMakeColorArrayPtr(two_channels, &flag, &es));
  EXPECT_EQ(JIX_M_INVALCOLOR, es.code);
  EXPECT_NE(std::string::npos, jixtest::captured().find("Only 1 or 2 dimensions allowed: COLOR"))
      << jixtest::captured();
  // The second refusal must only be recorded: its text in the output would mean that it had been
  // issued at once.
  EXPECT_EQ(std::string::npos, jixtest::captured().find("Invalid internal color")) << jixtest::captured();
}

TEST_F(Color, ChangingAColourArrayKeepsTheOldOnRefusal) {
  int flag = 0;
  JIX_ERRSTATE es{};
  JIX_HVID old = igMakeColorArrayPtr(keep(columns(3, 4)), &flag, &es);
  ASSERT_NE(0u, old);
  // A refusal returns 0 and leaves the old id alive, so the caller must keep its id until it gets
  // a non-zero one back.
  EXPECT_EQ(0u, igChangeColorArrayPtr(old, keep(bytes({2, 10}, {0})), &flag, &es));
  EXPECT_NE(nullptr, hv(old));
  JIX_HVID made = igChangeColorArrayPtr(old, keep(columns(4, 2)), &flag, &es);
  ASSERT_NE(0u, made);
  // On success the old variable is already deleted by the call. Only the new id is left to free;
  // deleting the old one here would be a second delete.
  EXPECT_EQ(nullptr, hv(old));
  EXPECT_EQ((std::vector<JIX_MEMINT>{4, 2}), dims_of(&hv(made)->var));
  JIX_HeapVarDelete(made, nullptr, 0);
}

TEST_F(Color, VertexColourArraysFollowTheColoursLayout) {
  struct Case {
    const char *what;
    JIX_VPTR color;
    // Has two effects: it reads a 1-D colour as one rgb or rgba colour rather than as indices, and
    // for a single vertex of a [4, n] colour it gives {4} in place of {4, 1}.
    int vector;
    JIX_LONG n;
    std::vector<JIX_MEMINT> dims;  // {} for a scalar
  } cases[] = {
      {"scalar, 4 vertices", keep(JIX_GettmpByte(3)), 1, 4, {1, 4}},
      {"scalar, 1 vertex", keep(JIX_GettmpByte(3)), 1, 1, {}},
      {"rgb vector, 1 vertex", keep(bytes({3}, {1})), 1, 1, {3}},
      {"rgb, not a vector: indices, 1 vertex", keep(bytes({3}, {1})), 0, 1, {}},
      {"rgb, not a vector: indices, 5 vertices", keep(bytes({3}, {1})), 0, 5, {1, 5}},
      {"rgba vector, 6 vertices", keep(bytes({4}, {1})), 1, 6, {4, 6}},
      {"[4, 10], 1 vertex, vector", keep(columns(4, 10)), 1, 1, {4}},
      {"[4, 10], 1 vertex", keep(columns(4, 10)), 0, 1, {4, 1}},
      {"[3, 10], 6 vertices", keep(columns(3, 10)), 0, 6, {3, 6}},
      {"[1, 2], 3 vertices", keep(columns(1, 2)), 1, 3, {1, 3}},
  };
  for (const Case &c : cases) {
    // The routine takes the id of a heap variable and not a value, so each colour is first put
    // into one; both variables are deleted at the end of the pass.
    JIX_HEAPVAR *held = JIX_HeapVarNew(JIX_TYP_PTR, c.color, 0, MSG_LONGJMP);
    JIX_HVID id = JIX_igNewColorArrayVar(held->hvid, c.vector, c.n);
    ASSERT_NE(0u, id) << c.what;
    JIX_HEAPVAR *h = hv(id);
    EXPECT_TRUE(h->flags & JIX_HV_NOAUTO);
    EXPECT_EQ(JIX_TYP_BYTE, h->var.type) << c.what;
    EXPECT_EQ(c.dims, dims_of(&h->var)) << c.what;
    // Only the layout comes from the colour. The new elements are zero, even for sources such as
    // columns() that hold other values.
    for (int b : data_of(&h->var)) EXPECT_EQ(0, b) << c.what;
    JIX_HeapVarDelete(id, nullptr, 0);
    JIX_HeapVarDelete(held->hvid, nullptr, 0);
  }
  // A null id gives 0 back, with no variable made.
  EXPECT_EQ(0u, JIX_igNewColorArrayVar(0, 1, 3));
}

}  // namespace
