// Value records a client gets wrong, given to JIX_BML_SetJIXVariable in and
// out of process: each is refused with -1 and a text that says what is
// wrong, the same in both kinds of session, before anything reads past what
// the record holds (the data lie just before a page no one may read, so a
// read past them would end the test). Nothing is assigned, and the session
// goes on; the records a client gets right still pass.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "bml_client_array.hpp"
#include "bml_client_session.hpp"
#include "jix_bml.h"

namespace {

// Bytes that end where a page no one may read begins.
class Guarded {
 public:
  explicit Guarded(size_t bytes) {
    page_ = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    span_ = (bytes + page_ - 1) / page_ * page_ + page_;
    base_ = static_cast<unsigned char *>(
        ::mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ::mprotect(base_ + span_ - page_, page_, PROT_NONE);
    data_ = base_ + span_ - page_ - bytes;
    std::memset(data_, 0, bytes);
  }
  ~Guarded() { ::munmap(base_, span_); }
  Guarded(const Guarded &) = delete;
  Guarded &operator=(const Guarded &) = delete;
  unsigned char *data() const { return data_; }
  // A text at the end, with its terminator the last byte.
  char *text(const char *t) const {
    const size_t n = std::strlen(t) + 1;
    char *at = reinterpret_cast<char *>(base_ + span_ - page_ - n);
    std::memcpy(at, t, n);
    return at;
  }

 private:
  size_t page_ = 0, span_ = 0;
  unsigned char *base_ = nullptr, *data_ = nullptr;
};

struct BadCase {
  const char *what;
  const char *text;  // the start of the refusal's text
  std::function<void(ClientArray &numbers, ClientArray &texts, JIX_VARIABLE &scalar)> spoil;
  bool strings;  // the string array, else the numbers (or the scalar text below)
  bool scalar;
};

using SpoiltRecords = EachSession;

TEST_P(SpoiltRecords, AreRefusedWithTheLayersErrorAndNothingIsRead) {
  constexpr JIX_MEMINT kN = 4;
  const BadCase cases[] = {
      {"numbers without data", "Array error.  Data pointer is NULL",
       [](ClientArray &r, ClientArray &, JIX_VARIABLE &) { r.arr.data = nullptr; }, false, false},
      {"texts without data", "Array error.  Data pointer is NULL",
       [](ClientArray &, ClientArray &r, JIX_VARIABLE &) { r.arr.data = nullptr; }, true, false},
      {"dimensions larger than the data", "Array error.  Data is shorter than its dimensions",
       [](ClientArray &r, ClientArray &, JIX_VARIABLE &) { r.arr.dim[0] = 100000; }, false, false},
      {"two dimensions larger than the data", "Array error.  Data is shorter than its dimensions",
       [](ClientArray &r, ClientArray &, JIX_VARIABLE &) {
         r.arr.n_dim = 2;
         r.arr.dim[0] = 2;
         r.arr.dim[1] = 3;
       },
       false, false},
      {"texts of dimensions larger than the data", "Array error.  Data is shorter than its dimensions",
       [](ClientArray &, ClientArray &r, JIX_VARIABLE &) { r.arr.dim[0] = 5000; }, true, false},
      {"a byte length that does not match the element length", "Array error.  Data is shorter than its dimensions",
       [](ClientArray &r, ClientArray &, JIX_VARIABLE &) { r.arr.elt_len = 16; }, false, false},
      {"a negative byte length", "Array error.  Data is shorter than its dimensions",
       [](ClientArray &r, ClientArray &, JIX_VARIABLE &) { r.arr.arr_len = -8; }, false, false},
      {"no dimension", "Array error.  Dimensions are invalid",
       [](ClientArray &r, ClientArray &, JIX_VARIABLE &) { r.arr.n_dim = 0; }, false, false},
      {"twenty dimensions", "Array error.  Dimensions are invalid",
       [](ClientArray &r, ClientArray &, JIX_VARIABLE &) { r.arr.n_dim = 20; }, false, false},
      {"a dimension of 0", "Array error.  Dimensions are invalid",
       [](ClientArray &r, ClientArray &, JIX_VARIABLE &) { r.arr.dim[0] = 0; }, false, false},
      {"a negative dimension", "Array error.  Dimensions are invalid",
       [](ClientArray &r, ClientArray &, JIX_VARIABLE &) { r.arr.dim[0] = -4; }, false, false},
      {"an element text shorter than its length", "String error.  Text is shorter than its length",
       [](ClientArray &, ClientArray &r, JIX_VARIABLE &) {
         reinterpret_cast<JIX_STRING *>(r.arr.data)[2].slen = 100000;
       },
       true, false},
      {"a text shorter than its length", "String error.  Text is shorter than its length",
       [](ClientArray &, ClientArray &, JIX_VARIABLE &s) { s.value.str.slen = 100000; }, false, true},
      {"an element with a length and no text", "String error.  Internal JIX string pointer is NULL",
       [](ClientArray &, ClientArray &r, JIX_VARIABLE &) {
         reinterpret_cast<JIX_STRING *>(r.arr.data)[1].s = nullptr;
       },
       true, false},
      {"a text with a length and none", "String error.  Internal JIX string pointer is NULL",
       [](ClientArray &, ClientArray &, JIX_VARIABLE &s) { s.value.str.s = nullptr; }, false, true},
      {"an element of a negative length", "String error.  Length is negative",
       [](ClientArray &, ClientArray &r, JIX_VARIABLE &) {
         reinterpret_cast<JIX_STRING *>(r.arr.data)[3].slen = -2;
       },
       true, false},
      {"a text of a negative length", "String error.  Length is negative",
       [](ClientArray &, ClientArray &, JIX_VARIABLE &s) { s.value.str.slen = -1; }, false, true},
      {"numbers of type code 0", "Type error.  Type code 0 (undefined) holds no value",
       [](ClientArray &r, ClientArray &, JIX_VARIABLE &) { r.v.type = 0; }, false, false},
      {"numbers of type code 16", "Type error.  Type code 16 is not a JIX data type",
       [](ClientArray &r, ClientArray &, JIX_VARIABLE &) { r.v.type = 16; }, false, false},
      {"numbers of type code 200", "Type error.  Type code 200 is not a JIX data type",
       [](ClientArray &r, ClientArray &, JIX_VARIABLE &) { r.v.type = 200; }, false, false},
      {"a scalar of type code 200", "Type error.  Type code 200 is not a JIX data type",
       [](ClientArray &, ClientArray &, JIX_VARIABLE &s) { s.type = 200; }, false, true},
      {"an array of structures without a definition", "Unsupported parameter type: JIX_TYP_STRUCT",
       [](ClientArray &r, ClientArray &, JIX_VARIABLE &) {
         r.v.type = JIX_TYP_STRUCT;
         r.v.flags |= JIX_VAR_STRUCT;
       },
       false, false},
      {"an array of pointers", "Unsupported parameter type: JIX_TYP_PTR",
       [](ClientArray &r, ClientArray &, JIX_VARIABLE &) { r.v.type = JIX_TYP_PTR; }, false, false},
  };
  Guarded numbers(kN * 8), table(kN * sizeof(JIX_STRING)), text(64);
  for (const BadCase &c : cases) {
    SCOPED_TRACE(c.what);
    auto *d = reinterpret_cast<double *>(numbers.data());
    for (JIX_MEMINT k = 0; k < kN; ++k) d[k] = static_cast<double>(k);
    auto *s = reinterpret_cast<JIX_STRING *>(table.data());
    for (JIX_MEMINT k = 0; k < kN; ++k) s[k] = JIX_STRING{3, 0, text.text("abc")};
    ClientArray n(JIX_TYP_DOUBLE, kN, 8, d), t(JIX_TYP_STRING, kN, sizeof(JIX_STRING), s);
    JIX_VARIABLE scalar{};
    scalar.type = JIX_TYP_STRING;
    scalar.value.str = JIX_STRING{3, 0, text.text("abc")};
    c.spoil(n, t, scalar);
    JIX_VARIABLE *value = c.scalar ? &scalar : c.strings ? &t.v : &n.v;
    EXPECT_EQ(JIX_BML_SetJIXVariable(cookie_, "spoilt", value), -1);
    int32_t code = 0;
    const std::string error = JIX_BML_GetLastError(&code);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(error.rfind(c.text, 0), 0u) << error;
    if (std::strncmp(c.text, "Unsupported", 11) != 0) {
      EXPECT_NE(error.find("'spoilt'"), std::string::npos) << error;
    }
    EXPECT_EQ(JIX_BML_GetJIXVariable(cookie_, "spoilt"), nullptr) << "nothing was assigned";
  }
  // Records made right pass, in the same guarded memory: the data end where
  // they say, and a length shorter than the text takes its start.
  auto *d = reinterpret_cast<double *>(numbers.data());
  ClientArray n(JIX_TYP_DOUBLE, kN, 8, d);
  ASSERT_EQ(JIX_BML_SetJIXVariable(cookie_, "good", &n.v), 0) << JIX_BML_GetLastError(nullptr);
  auto *s = reinterpret_cast<JIX_STRING *>(table.data());
  for (JIX_MEMINT k = 0; k < kN; ++k) s[k] = JIX_STRING{k == 1 ? 0 : 3, 0, k == 1 ? nullptr : text.text("abc")};
  ClientArray t(JIX_TYP_STRING, kN, sizeof(JIX_STRING), s);
  ASSERT_EQ(JIX_BML_SetJIXVariable(cookie_, "texts", &t.v), 0) << JIX_BML_GetLastError(nullptr);
  JIX_VARIABLE scalar{};
  scalar.type = JIX_TYP_STRING;
  scalar.value.str = JIX_STRING{2, 0, text.text("abc")};
  ASSERT_EQ(JIX_BML_SetJIXVariable(cookie_, "prefix", &scalar), 0) << JIX_BML_GetLastError(nullptr);
  ASSERT_EQ(JIX_BML_ExecuteString(cookie_, "sum = long(total(good)) & joined = strjoin(texts, '|') + prefix"), 0)
      << JIX_BML_GetLastError(nullptr);
  const JIX_VARIABLE *sum = JIX_BML_GetJIXVariable(cookie_, "sum");
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->value.l, 6);
  const JIX_VARIABLE *joined = JIX_BML_GetJIXVariable(cookie_, "joined");
  ASSERT_TRUE(joined && joined->type == JIX_TYP_STRING);
  EXPECT_EQ(std::string(joined->value.str.s, static_cast<size_t>(joined->value.str.slen)), "abc||abc|abcab");
}

// A structure array the session handed out cannot be given back to it as a
// value: setting it is refused as a structure scalar is, and no variable is
// made (a broken one crashed the host at its first use).
TEST_P(SpoiltRecords, AStructureArrayHandedOutIsRefusedWhenSetBack) {
  ASSERT_EQ(JIX_BML_ExecuteString(cookie_, "st = REPLICATE({a: 1L, b: 'text'}, 3) & one = {c: 2.5}"), 0)
      << JIX_BML_GetLastError(nullptr);
  for (const char *name : {"st", "one"}) {
    SCOPED_TRACE(name);
    JIX_VARIABLE *handed = JIX_BML_GetJIXVariable(cookie_, name);
    if (*GetParam()) {
      // Out of process no structure is handed out to begin with.
      EXPECT_EQ(handed, nullptr);
      EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "Unsupported data type: JIX_TYP_STRUCT");
      continue;
    }
    ASSERT_NE(handed, nullptr) << JIX_BML_GetLastError(nullptr);
    JIX_VARIABLE given = *handed;
    EXPECT_EQ(JIX_BML_SetJIXVariable(cookie_, "st2", &given), -1);
    EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "Unsupported parameter type: JIX_TYP_STRUCT");
    EXPECT_EQ(JIX_BML_GetJIXVariable(cookie_, "st2"), nullptr) << "nothing was assigned";
  }
  ASSERT_EQ(JIX_BML_ExecuteString(cookie_, "n = N_ELEMENTS(st2) + N_ELEMENTS(st)"), 0)
      << JIX_BML_GetLastError(nullptr);
  const JIX_VARIABLE *n = JIX_BML_GetJIXVariable(cookie_, "n");
  ASSERT_TRUE(n && n->value.l == 3);
}

// A method's argument and a property's value are records of the client as
// well: one of an unknown type code is refused with the same text, and
// the host goes on (it ended, in process).
TEST_P(SpoiltRecords, AnArgumentOfAnUnknownTypeCodeIsRefusedForMethodsAndProperties) {
  const std::string name = session_name_of(GetParam());
  const int32_t k = JIX_BML_RegisterWrapper("LIST", name.empty() ? 0 : 1, name.c_str());
  ASSERT_GT(k, 0) << JIX_BML_GetLastError(nullptr);
  ASSERT_EQ(JIX_BML_CreateObject(k, 0, nullptr, nullptr, 0, 0, nullptr), 0) << JIX_BML_GetLastError(nullptr);
  double data[3] = {1, 2, 3};
  for (int type : {0, 16, 200}) {
    SCOPED_TRACE(type);
    ClientArray bad(JIX_TYP_DOUBLE, 3, 8, data);
    bad.v.type = static_cast<UCHAR>(type);
    JIX_VARIABLE *argv[] = {&bad.v};
    int32_t argf[] = {1};
    EXPECT_EQ(JIX_BML_CallMethod(k, "Add", 1, argv, argf, nullptr), -1);
    const std::string called = JIX_BML_GetLastError(nullptr);
    EXPECT_EQ(JIX_BML_SetProperty(k, "unknown", 1, argv, argf), -1);
    const std::string set = JIX_BML_GetLastError(nullptr);
    if (type != 0) {
      EXPECT_EQ(called, "Failed to create JIX method parameter.") << called;
      EXPECT_EQ(set.rfind("Type error.  Type code " + std::to_string(type) + " is not a JIX data type", 0), 0u)
          << set;
    }
  }
  JIX_VARIABLE *count = nullptr;
  ASSERT_EQ(JIX_BML_CallMethod(k, "Count", 0, nullptr, nullptr, &count), 0) << JIX_BML_GetLastError(nullptr);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->value.l, 0) << "nothing was added";
  JIX_BML_DestroyObject(k);
  JIX_BML_ReleaseWrapper(k);
}

INSTANTIATE_TEST_SUITE_P(Sessions, SpoiltRecords, ::testing::Values("", "spoilt"), session_kind);

}  // namespace
