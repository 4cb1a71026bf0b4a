// Every scalar value of every type a client can give is set exactly, bit
// for bit, and read back so, in and out of process: the extremes of each
// integer type, and the floating values whose patterns are the edges of
// their integers' (-0.0, the NaNs with either sign and their payloads, the
// infinities, the smallest subnormals), alone and as the parts of complex
// values.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bml_client_session.hpp"
#include "jix_bml.h"

namespace {

// Copying the bytes keeps the pattern, where a cast would convert the number: 0x3fc00000 gives
// 1.5f, not 1069547520.0f.
float float_of(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
// The same for 64 bits: 0x3ff8000000000000 gives 1.5.
double double_of(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

struct Scalar {
  std::string what;
  JIX_VARIABLE v;
  // Counted from the start of the value union; what lies past it is not compared.
  size_t bytes;  // of the value that must come back
};

std::vector<Scalar> scalars() {
  std::vector<Scalar> out;
  // The empty braces zero the whole record, so flags and the rest of the union are 0 before fill
  // writes its one member. Nothing checks that type, bytes and the member written agree: a new
  // case must keep the three in step.
  auto add = [&](const std::string &what, int type, size_t bytes, auto fill) {
    Scalar s{what, {}, bytes};
    s.v.type = static_cast<UCHAR>(type);
    fill(s.v.value);
    out.push_back(s);
  };
  for (UCHAR c : {UCHAR{0}, UCHAR{1}, UCHAR{127}, UCHAR{128}, UCHAR{255}})
    add("byte " + std::to_string(c), JIX_TYP_BYTE, 1, [c](JIX_ALLTYPES &v) { v.c = c; });
  for (JIX_INT i :
       {JIX_INT{0}, JIX_INT{-1}, std::numeric_limits<JIX_INT>::min(), std::numeric_limits<JIX_INT>::max()})
    add("int " + std::to_string(i), JIX_TYP_INT, 2, [i](JIX_ALLTYPES &v) { v.i = i; });
  // 32768 is 0x8000, the first value whose top bit is set; taken as a signed 16-bit integer it
  // would be -32768.
  for (JIX_UINT u : {JIX_UINT{0}, JIX_UINT{32768}, std::numeric_limits<JIX_UINT>::max()})
    add("uint " + std::to_string(u), JIX_TYP_UINT, 2, [u](JIX_ALLTYPES &v) { v.ui = u; });
  for (JIX_LONG l :
       {JIX_LONG{0}, JIX_LONG{-1}, std::numeric_limits<JIX_LONG>::min(), std::numeric_limits<JIX_LONG>::max()})
    add("long " + std::to_string(l), JIX_TYP_LONG, 4, [l](JIX_ALLTYPES &v) { v.l = l; });
  for (JIX_ULONG u : {JIX_ULONG{0}, JIX_ULONG{0x80000000u}, std::numeric_limits<JIX_ULONG>::max()})
    add("ulong " + std::to_string(u), JIX_TYP_ULONG, 4, [u](JIX_ALLTYPES &v) { v.ul = u; });
  for (JIX_LONG64 l : {JIX_LONG64{0}, JIX_LONG64{-1}, std::numeric_limits<JIX_LONG64>::min(),
                       std::numeric_limits<JIX_LONG64>::max()})
    add("long64 " + std::to_string(l), JIX_TYP_LONG64, 8, [l](JIX_ALLTYPES &v) { v.l64 = l; });
  for (JIX_ULONG64 u : {JIX_ULONG64{0}, JIX_ULONG64{1} << 63, std::numeric_limits<JIX_ULONG64>::max()})
    add("ulong64 " + std::to_string(u), JIX_TYP_ULONG64, 8, [u](JIX_ALLTYPES &v) { v.ul64 = u; });
  // 0x7fc00001 is a quiet NaN with a payload and 0x7f800001 a signalling one, which arithmetic or
  // a conversion may turn quiet. 0x7f7fffff and 0xff7fffff are the largest finite values of either
  // sign.
  const uint32_t float_bits[] = {0x00000000, 0x80000000, 0x3fc00000, 0x7f800000, 0xff800000,
                                 0x7fc00000, 0xffc00000, 0x7fc00001, 0x7f800001, 0x00000001,
                                 0x80000001, 0x7f7fffff, 0xff7fffff, 0xffffffff, 0x7fffffff};
  const uint64_t double_bits[] = {0x0000000000000000, 0x8000000000000000, 0x3ff8000000000000, 0x7ff0000000000000,
                                  0xfff0000000000000, 0x7ff8000000000000, 0xfff8000000000000, 0x7ff8000000000001,
                                  0x7ff0000000000001, 0x0000000000000001, 0x8000000000000001, 0xffffffffffffffff,
                                  0x7fffffffffffffff};
  // Each pattern makes three cases: alone, as a real part and as an imaginary part. The fixed
  // other part, -0.0 or 1.5, shows a lost sign or parts that changed places.
  for (uint32_t b : float_bits) {
    char name[64];
    std::snprintf(name, sizeof name, "float 0x%08x", b);
    add(name, JIX_TYP_FLOAT, 4, [b](JIX_ALLTYPES &v) { v.f = float_of(b); });
    std::snprintf(name, sizeof name, "complex (0x%08x, -0.0)", b);
    add(name, JIX_TYP_COMPLEX, 8, [b](JIX_ALLTYPES &v) {
      v.cmp.r = float_of(b);
      v.cmp.i = float_of(0x80000000);
    });
    std::snprintf(name, sizeof name, "complex (1.5, 0x%08x)", b);
    add(name, JIX_TYP_COMPLEX, 8, [b](JIX_ALLTYPES &v) {
      v.cmp.r = 1.5f;
      v.cmp.i = float_of(b);
    });
  }
  for (uint64_t b : double_bits) {
    char name[64];
    std::snprintf(name, sizeof name, "double 0x%016llx", static_cast<unsigned long long>(b));
    add(name, JIX_TYP_DOUBLE, 8, [b](JIX_ALLTYPES &v) { v.d = double_of(b); });
    std::snprintf(name, sizeof name, "dcomplex (0x%016llx, -0.0)", static_cast<unsigned long long>(b));
    add(name, JIX_TYP_DCOMPLEX, 16, [b](JIX_ALLTYPES &v) {
      v.dcmp.r = double_of(b);
      v.dcmp.i = double_of(0x8000000000000000);
    });
  }
  return out;
}

using Scalars = EachSession;

TEST_P(Scalars, EveryValueOfEveryTypeIsSetAndReadBackBitForBit) {
  for (Scalar &s : scalars()) {
    SCOPED_TRACE(s.what);
    // Removes the value of the round before, so that a set which reports success but assigns
    // nothing cannot pass on an old one.
    ASSERT_EQ(JIX_BML_ExecuteString(cookie_, "delvar, given"), 0) << JIX_BML_GetLastError(nullptr);
    const int32_t r = JIX_BML_SetJIXVariable(cookie_, "given", &s.v);
    EXPECT_EQ(r, 0) << JIX_BML_GetLastError(nullptr);
    // A refused value has nothing to read back; the loop goes on, so one run names every value
    // that is refused.
    if (r != 0) continue;
    const JIX_VARIABLE *back = JIX_BML_GetJIXVariable(cookie_, "given");
    ASSERT_NE(back, nullptr) << JIX_BML_GetLastError(nullptr);
    EXPECT_EQ(back->type, s.v.type);
    EXPECT_EQ(back->flags & JIX_VAR_NOSCALAR_MASK, 0);
    // Bytes are compared because == would fail for a NaN that came back intact, and would pass for
    // a -0.0 that came back as 0.0.
    EXPECT_EQ(std::memcmp(&back->value, &s.v.value, s.bytes), 0);
  }
}

// The empty name runs the cases in process, the other one in a session out of process.
INSTANTIATE_TEST_SUITE_P(Sessions, Scalars, ::testing::Values("", "scalars"), session_kind);

}  // namespace
