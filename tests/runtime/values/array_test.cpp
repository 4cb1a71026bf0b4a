// Array descriptors: layout and guard words, dimension rules and limits,
// imported arrays with their free callback, dimensions from arguments, and
// the argument checks of ASSOC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "jix_export.h"
#include "runtime/values/array.hpp"
#include "runtime/memory/memory.hpp"
#include "support/call.hpp"

namespace {

using jixtest::raised_code;

TEST(Array, TrailingDimensionsOfOneAreDropped) {
  struct Case {
    std::vector<JIX_MEMINT> dims;
    int n_dim;
  };
  // Only ones at the end are dropped. A leading or inner 1 stays, so {1, 4} keeps two dimensions
  // and {2, 1, 3} three, and {1, 1} stops at one because an array needs at least one dimension.
  for (const Case &c : {Case{{4, 1}, 1}, Case{{1, 4}, 2}, Case{{5, 1, 1}, 1}, Case{{1, 1}, 1}, Case{{2, 1, 3}, 3},
                        Case{{1, 1, 1, 1, 1, 1, 1, 7}, 8}}) {
    JIX_VARIABLE v{};
    v.type = JIX_TYP_BYTE;
    std::vector<JIX_MEMINT> d = c.dims;
    JIX_ARRAY *a = JIX_MakeArray(static_cast<int>(d.size()), d.data(), &v, 1);
    EXPECT_EQ(a->n_dim, c.n_dim) << d.size();
    // All eight dim entries are checked, not just the first n_dim: those past the given dimensions
    // must hold 1, so that a product over the whole array still gives the element count.
    for (int i = 0; i < JIX_MAX_ARRAY_DIM; ++i)
      EXPECT_EQ(a->dim[i], i < static_cast<int>(d.size()) ? d[static_cast<size_t>(i)] : 1) << i;
    JIX_Delvar(&v);
  }
  // The Errstate form drops them only when asked.
  JIX_MEMINT d[2] = {4, 1};
  // The fifth argument, 0 here, turns the dropping off. No variable is passed, so nothing owns the
  // header and it is freed directly.
  JIX_ARRAY *kept = JIX_MakeArrayErrstate(2, d, nullptr, 1, 0, MSG_SUPPRESS, nullptr);
  EXPECT_EQ(kept->n_dim, 2);
  JIX_MemFreeQuiet(kept);
}

TEST(Array, LayoutOfHeaderDataAndGuards) {
  JIX_VPTR v = JIX_Gettmp();
  v->type = JIX_TYP_INT;
  // Set beforehand to show that JIX_MakeArray adds the ARRAY and DYNAMIC flags and keeps those
  // already there, along with the type.
  v->flags |= JIX_VAR_READONLY;
  JIX_MEMINT dims[2] = {3, 5};
  JIX_ARRAY *a = JIX_MakeArray(2, dims, v, 2);
  EXPECT_EQ(v->value.arr, a);
  EXPECT_EQ(v->type, JIX_TYP_INT);
  EXPECT_EQ(v->flags, JIX_VAR_TEMP | JIX_VAR_READONLY | JIX_VAR_ARRAY | JIX_VAR_DYNAMIC);
  EXPECT_EQ(a->elt_len, 2);
  EXPECT_EQ(a->n_elts, 15);
  EXPECT_EQ(a->arr_len, 30);
  EXPECT_EQ(a->flags, 0);
  EXPECT_EQ(a->free_cb, nullptr);
  EXPECT_EQ(a->guard, JIX_ARRAY_GUARD);
  // The guard has to match byte for byte and not just as a number, so that the same eight bytes
  // can be recognised both in the header and behind the data.
  EXPECT_EQ(std::memcmp(&a->guard, "DRRADRRA", 8), 0);
  EXPECT_EQ(a->data, reinterpret_cast<UCHAR *>(a) + JIX_ARRAY_HEADER_LENGTH);
  EXPECT_EQ(std::memcmp(a->data + 32, "DRRADRRA", 8), 0);  // 30 bytes rounded up to 32
  // The block is the 128-byte header, the 30 data bytes rounded up to 32, and 8 bytes for the
  // closing guard, 168 in all.
  EXPECT_EQ(jix::mem_usable_size(a), size_t{128 + 32 + 8});
  JIX_Deltmp(v);

  // Without a variable only the header is made.
  JIX_ARRAY *bare = JIX_MakeArray(2, dims, nullptr, 2);
  EXPECT_EQ(bare->data, nullptr);
  EXPECT_EQ(jix::mem_usable_size(bare), size_t{128});
  JIX_MemFreeQuiet(bare);
}

TEST(Array, HeapAndStringArraysStartEmpty) {
  // Elements of these types are heap ids or text descriptors that later get followed or released,
  // so leftover memory contents must not show through even though no fill was requested. One
  // thousand elements make it unlikely that a clean block turns up by chance.
  for (int type : {JIX_TYP_PTR, JIX_TYP_OBJREF, JIX_TYP_STRING}) {
    JIX_VARIABLE v{};
    v.type = static_cast<UCHAR>(type);
    JIX_MEMINT n = 1000;
    JIX_MEMINT elt = type == JIX_TYP_STRING ? 16 : 4;
    JIX_ARRAY *a = JIX_MakeArray(1, &n, &v, elt);
    std::vector<UCHAR> zeros(static_cast<size_t>(n * elt), 0);
    EXPECT_EQ(std::memcmp(a->data, zeros.data(), zeros.size()), 0) << type;
    if (type == JIX_TYP_STRING)
      JIX_Delvar(&v);  // empty strings free nothing
    else
      JIX_MemFreeQuiet(a);  // heap references are not counted here
  }
}

TEST(Array, DimensionChecks) {
  struct Case {
    std::vector<JIX_MEMINT> dims;
    JIX_MEMINT elt_len;
    int code;  // 0: accepted
    const char *text;
  };
  // 3037000499 squared is 9223372030926249001, just under the signed 64-bit limit of
  // 9223372036854775807, while 3037000500 squared is just over it. The byte length is bound by the
  // same limit: doubling the element size refuses a count that was accepted, and 2^61 elements of
  // 4 bytes make 2^63, one too many.
  const JIX_MEMINT big = 3037000500, fits = 3037000499;
  const Case cases[] = {
      {{0}, 1, JIX_M_BADARRDIM, "Array dimensions must be greater than 0."},
      {{5, -1, 2}, 1, JIX_M_BADARRDIM, "Array dimensions must be greater than 0."},
      {{big, big}, 1, JIX_M_ARRAY_TOOMANYELTS, "Array has too many elements."},
      {{fits, fits}, 1, 0, nullptr},
      {{fits, fits}, 2, JIX_M_ARRAY_TOOMANYELTS, "Array has too many elements."},
      {{2, JIX_MEMINT{1} << 62}, 1, JIX_M_ARRAY_TOOMANYELTS, "Array has too many elements."},
      {{JIX_MEMINT{1} << 60}, 4, 0, nullptr},
      {{JIX_MEMINT{1} << 61}, 4, JIX_M_ARRAY_TOOMANYELTS, "Array has too many elements."},
      {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 1, JIX_M_BADARRDNUM, "Arrays are allowed 1 - 8 dimensions."},
      {{}, 1, JIX_M_BADARRDNUM, "Arrays are allowed 1 - 8 dimensions."},
  };
  for (const Case &c : cases) {
    std::vector<JIX_MEMINT> d = c.dims;
    // Makes the row without dimensions pass a real pointer too, so that it is the count of 0 that
    // gets tested.
    d.reserve(1);
    JIX_MEMINT n = -1, len = -1;
    JIX_ERRSTATE es;
    std::memset(&es, 0, sizeof es);
    int ok =
        JIX_ArrayCheckDimsErrstate(static_cast<int>(d.size()), d.data(), c.elt_len, &n, &len, MSG_SUPPRESS, &es);
    EXPECT_EQ(ok, c.code == 0) << d.size();
    EXPECT_EQ(es.global_code, c.code);
    // Rows with a text are the refused ones. Each runs a second time through the raising form,
    // which has to report the same code as the error state did.
    if (c.text) {
      EXPECT_NE(std::string(es.msg).find(c.text), std::string::npos) << es.msg;
      EXPECT_EQ(raised_code([&] { JIX_ArrayCheckDims(static_cast<int>(d.size()), d.data(), c.elt_len, &n, &len); }),
                c.code);
    } else {
      // This product cannot overflow, because only accepted rows get here.
      JIX_MEMINT product = 1;
      for (JIX_MEMINT x : d) product *= x;
      EXPECT_EQ(n, product);
      EXPECT_EQ(len, product * c.elt_len);
    }
  }
}

TEST(Array, FailureLeavesTheVariableUndefined) {
  JIX_VARIABLE v{};
  v.type = JIX_TYP_LONG;
  // The variable claims to own memory before the call. If that flag outlived the failure, a later
  // cleanup could try to free an array that was never made, so both type and flags must be
  // cleared.
  v.flags = JIX_VAR_DYNAMIC;
  JIX_MEMINT bad[2] = {4, 0};
  EXPECT_EQ(raised_code([&] { JIX_MakeArray(2, bad, &v, 4); }), JIX_M_BADARRDIM);
  EXPECT_EQ(v.type, JIX_TYP_UNDEF);
  EXPECT_EQ(v.flags, 0);
  // Passes the count test but no machine has the memory.
  JIX_MEMINT huge[2] = {3037000499, 3037000499};
  JIX_ERRSTATE es;
  std::memset(&es, 0, sizeof es);
  // The failed call above reset the type, so it is set again; otherwise the UNDEF check at the end
  // would prove nothing.
  v.type = JIX_TYP_BYTE;
  EXPECT_EQ(JIX_MakeArrayErrstate(2, huge, &v, 1, 1, MSG_SUPPRESS, &es), nullptr);
  EXPECT_EQ(es.global_code, JIX_M_CNTGETMEM);
  // The message names what was asked for, and the system's reason.
  std::string msg(es.msg);
  // A long message is broken into lines as wide as the terminal's, the
  // later ones indented: read it as one line.
  std::replace(msg.begin(), msg.end(), '\n', ' ');
  // Collapses runs of blanks, which the line breaks and indents have become, so that the search
  // does not depend on where the message was wrapped.
  msg.erase(std::unique(msg.begin(), msg.end(), [](char a, char b) { return a == ' ' && b == ' '; }), msg.end());
  EXPECT_NE(msg.find("to make array of 3037000499 x 3037000499 elements, 9223372030926249001 bytes"),
            std::string::npos)
      << msg;
  EXPECT_NE(std::string(es.sys_msg).find(std::strerror(ENOMEM)), std::string::npos) << es.sys_msg;
  EXPECT_EQ(v.type, JIX_TYP_UNDEF);
}

// The callbacks are plain functions that receive no pointer to the test, so they leave their
// findings in static members. These outlive each release, which is why calls is set to 0 before
// every one that is checked.
struct FreeLog {
  static inline int calls = 0;
  static inline UCHAR *data = nullptr;
  static inline JIX_FILEINT word = 0;
  static void standard(UCHAR *d, int *ok, int, JIX_ERRSTATE *) {
    calls++;
    data = d;
    *ok = 1;
  }
  static void with_userdata(UCHAR *d, JIX_FILEINT w) {
    calls++;
    data = d;
    word = w;
  }
};

TEST(Array, ImportedArrayCallsItsFreeCallbackOnce) {
  JIX_LONG storage[6] = {1, 2, 3, 4, 5, 6};
  JIX_MEMINT dims[2] = {3, 2};
  // Baseline for the check that releasing the import gives back everything allocated for it.
  const JIX_MEMINT before = jix::mem_stats().current;
  JIX_VPTR v =
      JIX_ImportArray(2, dims, JIX_TYP_LONG, reinterpret_cast<UCHAR *>(storage), FreeLog::standard, nullptr);
  EXPECT_EQ(v->type, JIX_TYP_LONG);
  EXPECT_EQ(v->flags, JIX_VAR_TEMP | JIX_VAR_ARRAY | JIX_VAR_DYNAMIC);
  JIX_ARRAY *a = v->value.arr;
  EXPECT_EQ(a->flags, JIX_ARR_IMPORTED);
  // The header points straight at the caller's storage, which lives on the stack here. The library
  // must never free it; handing it back is the callback's job.
  EXPECT_EQ(a->data, reinterpret_cast<UCHAR *>(storage));
  EXPECT_EQ(a->n_elts, 6);
  EXPECT_EQ(a->elt_len, 4);
  FreeLog::calls = 0;
  JIX_Deltmp(v);
  EXPECT_EQ(FreeLog::calls, 1);
  EXPECT_EQ(FreeLog::data, reinterpret_cast<UCHAR *>(storage));
  EXPECT_EQ(jix::mem_stats().current, before);
  EXPECT_EQ(storage[5], 6);  // the caller's data is never copied or touched

  // The user-word form.
  v = JIX_ImportArray(1, dims, JIX_TYP_LONG, reinterpret_cast<UCHAR *>(storage),
                      reinterpret_cast<JIX_ARRAY_FREE_CB>(reinterpret_cast<void (*)()>(FreeLog::with_userdata)),
                      nullptr);
  // The flag selects the two-argument form of the callback and must be set before the release,
  // since the function was stored under a different signature. The user word travels in the offset
  // field and arrives as w.
  v->value.arr->flags |= JIX_ARR_CB_USERDATA;
  v->value.arr->offset = 4242;
  FreeLog::calls = 0;
  JIX_Deltmp(v);
  EXPECT_EQ(FreeLog::calls, 1);
  EXPECT_EQ(FreeLog::word, 4242);

  // Without a callback nothing is called.
  v = JIX_ImportArray(1, dims, JIX_TYP_LONG, reinterpret_cast<UCHAR *>(storage), nullptr, nullptr);
  FreeLog::calls = 0;
  JIX_Deltmp(v);
  EXPECT_EQ(FreeLog::calls, 0);
}

TEST(Array, DimensionsFromArguments) {
  JIX_MEMINT dims[JIX_MAX_ARRAY_DIM];
  int n_dim = -1;
  // Scalars, one dimension each.
  std::vector<JIX_VARIABLE> values;
  for (JIX_LONG i = 1; i <= 9; ++i) values.push_back(jixtest::scalar(JIX_TYP_LONG, i));
  std::vector<JIX_VPTR> argv;
  // The pointers are taken only once the vector is complete, because growing it could move the
  // variables.
  for (auto &v : values) argv.push_back(&v);
  JIX_GetDimsFromArgs(8, argv.data(), &n_dim, dims);
  EXPECT_EQ(n_dim, 8);
  EXPECT_EQ(dims[7], 8);
  // Nine are refused before anything is stored.
  std::fill(std::begin(dims), std::end(dims), -7);
  // Both outputs get recognisable values, -1 and -7, so a refused call that had stored anything
  // would be noticed.
  n_dim = -1;
  EXPECT_EQ(raised_code([&] { JIX_GetDimsFromArgs(9, argv.data(), &n_dim, dims); }), JIX_M_BADARRDNUM);
  EXPECT_EQ(n_dim, -1);
  EXPECT_EQ(dims[0], -7);

  // One array argument gives its elements.
  JIX_LONG64 three[3] = {4, 5, 6};
  jixtest::ArrayValue arr(JIX_TYP_LONG64, three, 3, 8);
  JIX_VPTR one[1] = {arr.var()};
  // A single array argument is read as the list of dimensions, so {4, 5, 6} gives three
  // dimensions. The limit of eight then applies to its elements and not to the argument count.
  JIX_GetDimsFromArgs(1, one, &n_dim, dims);
  EXPECT_EQ(n_dim, 3);
  EXPECT_EQ((std::vector<JIX_MEMINT>{dims[0], dims[1], dims[2]}), (std::vector<JIX_MEMINT>{4, 5, 6}));
  // An array of nine is refused too.
  JIX_LONG64 nine[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  jixtest::ArrayValue arr9(JIX_TYP_LONG64, nine, 9, 8);
  one[0] = arr9.var();
  n_dim = -1;
  EXPECT_EQ(raised_code([&] { JIX_GetDimsFromArgs(1, one, &n_dim, dims); }), JIX_M_BADARRDNUM);
  EXPECT_EQ(n_dim, -1);
}

TEST(Array, AssocRefusesWhatAFileCannotHold) {
  JIX_LONG unit_value = 1;
  JIX_VARIABLE unit = jixtest::scalar(JIX_TYP_LONG, unit_value);
  JIX_VARIABLE scalar = jixtest::scalar(JIX_TYP_LONG, JIX_LONG{0});
  auto strs = jixtest::strings({"a", "b"});
  jixtest::ArrayValue strings(JIX_TYP_STRING, strs.data(), 2, 16);
  JIX_LONG data[4] = {};
  jixtest::ArrayValue longs(JIX_TYP_LONG, data, 4, 4);
  JIX_VARIABLE negative = jixtest::scalar(JIX_TYP_LONG, JIX_LONG{-1});
  struct Case {
    JIX_VPTR model;
    JIX_VPTR offset;
    int code;
  };
  // The offset is passed only in the last row, with a model that is otherwise acceptable, so that
  // the negative offset is the sole reason for the refusal.
  for (Case c : {Case{&scalar, nullptr, JIX_M_NOSCALAR}, Case{strings.var(), nullptr, JIX_M_NOCON_STRING},
                 Case{longs.var(), &negative, JIX_M_NEGASSOCOFF}}) {
    // Number of free temporaries before the call. The error leaves the routine early, and a
    // temporary it had taken and not returned would make the count smaller afterwards.
    const int free_before = JIX_TmpvarControl(JIX_TMPVAR_CTL_NFREE);
    jixtest::Call call("ASSOC");
    call.arg(&unit).arg(c.model);
    if (c.offset) call.arg(c.offset);
    EXPECT_EQ(raised_code([&] { call.fun(jix::fn_assoc); }), c.code);
    EXPECT_EQ(JIX_TmpvarControl(JIX_TMPVAR_CTL_NFREE), free_before);  // no temporary left behind
  }
}

}  // namespace
