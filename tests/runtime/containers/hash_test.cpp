/*
 * Checks the hash table behind the language's HASH objects at two levels: the C++ helpers that
 * hash, compare, search and rebuild are called directly, and the object's methods go through Call,
 * which carries their arguments and result. The fixture makes the objects, remembers their heap
 * identifiers for release, and reads the table's tags and slots from raw memory, so a test can
 * hold what a method reports against what the table contains. Some tests run statements of the
 * language instead and compare the printed text. Errors are expected as message codes, obtained
 * through raised_code.
 */
#include "runtime/containers/hash.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "export/jix_heap.h"
#include "export/jix_struct.h"
#include "support/call.hpp"
#include "support/process_usage.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::Call;
using jixtest::raised_code;
using jixtest::scalar;
using jixtest::string_scalar;

// Keys and values are heap variables of their own, named by identifier in each slot. A test that
// takes an entry out of a table by hand must therefore drop both references itself, or the count
// in TearDown fails.
class Hash : public jixtest::StatementTest {
 protected:
  // A new HASH object; the test holds one reference, dropped at the end.
  JIX_HEAPVAR *make(bool fold = false) {
    Call call("HASH");
    if (fold) call.kw("FOLD_CASE", call.own(JIX_GettmpLong(1)));
    JIX_VPTR r = call.fun(JIX_HashNew);
    JIX_HVID id = r->value.hvid;
    // The reference is taken while call still exists, so the object does not depend on the call's
    // result once make returns.
    JIX_HeapIncrRefCount(&id, 1);
    made_.push_back(id);
    return JIX_HeapVarHashFind(id);
  }
  void TearDown() override {
    for (JIX_HVID id : made_) JIX_HeapDecrRefCount(&id, 1);
    // The count spans all heap variables, so it also catches a table, key or value that outlived
    // its object.
    EXPECT_EQ(JIX_HeapVarNum(), 0) << "heap variables left behind";
  }
  static JIX_VARIABLE ref(JIX_HEAPVAR *obj) { return scalar<JIX_HVID>(JIX_TYP_OBJREF, obj->hvid); }
  // The object reference goes ahead of the method's own arguments, here key and value.
  static void set(JIX_HEAPVAR *obj, JIX_VPTR key, JIX_VPTR value) {
    JIX_VARIABLE self = ref(obj);
    Call call("HASH::SET");
    call.arg(&self).arg(key).arg(value);
    call.pro(JIX_HashSet);
  }
  // The tag must hold a JIX_LONG, as that many bytes are copied whatever its type. The result is a
  // snapshot: ask again after the table changes.
  static JIX_LONG tag(JIX_HEAPVAR *obj, const char *name) {
    JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, name, MSG_LONGJMP, nullptr);
    JIX_LONG v;
    std::memcpy(&v, obj->var.value.s.arr->data + off, sizeof v);
    return v;
  }
  // TABLE_DATA holds the identifier of a separate heap variable whose data is the slot array.
  // Fetch the pointer anew after a call that can resize the table rather than keeping it.
  static jix::HashEntry *slots(JIX_HEAPVAR *obj) {
    JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, "TABLE_DATA", MSG_LONGJMP, nullptr);
    JIX_HVID table;
    std::memcpy(&table, obj->var.value.s.arr->data + off, sizeof table);
    return reinterpret_cast<jix::HashEntry *>(JIX_HeapVarHashFind(table)->var.value.s.arr->data);
  }
  std::vector<JIX_HVID> made_;
};

// The byte hash reads bytes as signed; values from an independent
// implementation of the one-at-a-time hash.
TEST_F(Hash, ByteHashMatchesTheOneAtATimeHash) {
  EXPECT_EQ(jix::hash_bytes(0, "a", 1), 0xca2e9442u);
  // 0xe9 is 233 as an unsigned byte but -23 as a signed one, and the sums differ, so this value
  // tells which reading is in use.
  const unsigned char high[] = {0xe9, 0x41};
  EXPECT_EQ(jix::hash_bytes(0, high, 2), 0x2669e7cfu);
  // With no bytes to add, a seed of 0 passes through the final shifts and additions as 0.
  EXPECT_EQ(jix::hash_bytes(0, "", 0), 0u);
  double five = 5.0;
  EXPECT_EQ(jix::hash_bytes(0, &five, 8), 0x8b28ff90u);
}

TEST_F(Hash, EqualNumbersOfAnyRealTypeHashAlike) {
  JIX_VARIABLE i = scalar<JIX_INT>(JIX_TYP_INT, 5), d = scalar<double>(JIX_TYP_DOUBLE, 5.0),
               l = scalar<JIX_LONG64>(JIX_TYP_LONG64, 5), b = scalar<UCHAR>(JIX_TYP_BYTE, 5),
               f = scalar<float>(JIX_TYP_FLOAT, 5.0f), u = scalar<JIX_ULONG64>(JIX_TYP_ULONG64, 5);
  // The double is the yardstick: other real types give the hash of their value's eight double
  // bytes, which lets a key stored as INT be found by a DOUBLE.
  const uint32_t h = jix::hash_value(&d);
  EXPECT_EQ(h, 0x8b28ff90u);
  for (JIX_VPTR v : {&i, &l, &b, &f, &u}) EXPECT_EQ(jix::hash_value(v), h);
  JIX_INT one[] = {5};
  jixtest::ArrayValue a(JIX_TYP_INT, one, 1, sizeof one[0]);
  EXPECT_EQ(jix::hash_value(a.var()), h) << "one element hashes like its scalar";
  // Beyond 2^53 a 64-bit integer hashes by its own bytes.
  JIX_LONG64 big = JIX_LONG64{1} << 53;
  // Both variables stand for 2^53. From there on a double cannot tell neighbouring integers apart
  // (2^53 + 1 rounds to 2^53), so hashing through double would run such keys together.
  JIX_VARIABLE lb = scalar<JIX_LONG64>(JIX_TYP_LONG64, big), db = scalar<double>(JIX_TYP_DOUBLE, 9007199254740992.0);
  EXPECT_NE(jix::hash_value(&lb), jix::hash_value(&db));
  EXPECT_EQ(jix::hash_value(&lb), jix::hash_bytes(0, &big, 8));
}

TEST_F(Hash, ComplexStringAndArrayHashes) {
  JIX_COMPLEX c{1.0f, 2.0f};
  JIX_VARIABLE cv = scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, c);
  EXPECT_EQ(jix::hash_value(&cv), 0x3ae115b8u);
  JIX_COMPLEX real{1.0f, 0.0f};
  JIX_VARIABLE rv = scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, real), one = scalar<JIX_INT>(JIX_TYP_INT, 1);
  // Equal hashes do not make equal keys: KeyComparison expects COMPLEX (1, 0) and DOUBLE 1.0 to
  // differ. The hash only picks where the search starts.
  EXPECT_EQ(jix::hash_value(&rv), jix::hash_value(&one)) << "a zero imaginary part adds nothing";
  JIX_INT pair[] = {1, 2};
  jixtest::ArrayValue a(JIX_TYP_INT, pair, 2, sizeof pair[0]);
  EXPECT_EQ(jix::hash_value(a.var()), 0xc51eea47u) << "each element's hash seeds the next";
  JIX_VARIABLE s = string_scalar("a"), upper = string_scalar("A");
  EXPECT_EQ(jix::hash_value(&s), 0xca2e9442u);
  EXPECT_NE(jix::hash_value(&s), jix::hash_value(&upper)) << "JIX_HASHVAR never folds case";
  // Folding goes to upper case: "a" hashed with the fold argument true gives the hash of "A".
  EXPECT_EQ(jix::hash_scalar(JIX_TYP_STRING, &s.value, 0, true, &s), jix::hash_value(&upper));
}

TEST_F(Hash, HashvarRefusals) {
  JIX_VARIABLE undef{};
  EXPECT_EQ(raised_code([&] { jix::hash_value(&undef); }), JIX_M_UNDEFVAR);
  JIX_ExecuteStr("jix_hash_test_s = {a: 1}");
  // run returns what the statement printed, error messages included, so the refusal is looked for
  // in the text.
  EXPECT_NE(run("x = JIX_HASHVAR(jix_hash_test_s)").find("Struct expression not allowed"), std::string::npos);
  // The second number is the type code of the result, so the line fixes the type as well as the
  // value.
  EXPECT_EQ(run("print, JIX_HASHVAR(5) eq JIX_HASHVAR(5.0), size(JIX_HASHVAR(1), /TYPE)"), "   1          13\n");
}

struct KeyCase {
  const char *label;
  JIX_VARIABLE a, b;
  bool fold;
  bool equal;
};

// Equality here is not that of the == operator. 0.0 and -0.0 are two keys while a NaN equals
// itself, as a comparison of bytes would have it, and a 64-bit integer can differ from another
// type holding the same number: 7 matches between LONG64 and ULONG64, 2^60 does not.
TEST_F(Hash, KeyComparison) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const KeyCase cases[] = {
      {"INT and DOUBLE", scalar<JIX_INT>(JIX_TYP_INT, 5), scalar<double>(JIX_TYP_DOUBLE, 5.0), false, true},
      {"BYTE and ULONG", scalar<UCHAR>(JIX_TYP_BYTE, 7), scalar<JIX_ULONG>(JIX_TYP_ULONG, 7), false, true},
      {"LONG64 -5 and INT -5", scalar<JIX_LONG64>(JIX_TYP_LONG64, -5), scalar<JIX_INT>(JIX_TYP_INT, -5), false,
       false},
      {"LONG64 and ULONG64 alike", scalar<JIX_LONG64>(JIX_TYP_LONG64, 7), scalar<JIX_ULONG64>(JIX_TYP_ULONG64, 7),
       false, true},
      {"LONG64 and ULONG64 with bit 60", scalar<JIX_LONG64>(JIX_TYP_LONG64, JIX_LONG64{1} << 60),
       scalar<JIX_ULONG64>(JIX_TYP_ULONG64, JIX_ULONG64{1} << 60), false, false},
      {"LONG64 2^53 and DOUBLE 2^53", scalar<JIX_LONG64>(JIX_TYP_LONG64, JIX_LONG64{1} << 53),
       scalar<double>(JIX_TYP_DOUBLE, 9007199254740992.0), false, false},
      {"0.0 and -0.0", scalar<double>(JIX_TYP_DOUBLE, 0.0), scalar<double>(JIX_TYP_DOUBLE, -0.0), false, false},
      {"NaN and the same NaN", scalar<double>(JIX_TYP_DOUBLE, nan), scalar<double>(JIX_TYP_DOUBLE, nan), false,
       true},
      {"strings folded", string_scalar("Abc"), string_scalar("ABC"), true, true},
      {"strings unfolded", string_scalar("Abc"), string_scalar("ABC"), false, false},
      {"prefix", string_scalar("ab"), string_scalar("abc"), true, false},
      {"string and number", string_scalar("5"), scalar<JIX_INT>(JIX_TYP_INT, 5), false, false},
      {"COMPLEX and DCOMPLEX", scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, JIX_COMPLEX{1, 2}),
       scalar<JIX_DCOMPLEX>(JIX_TYP_DCOMPLEX, JIX_DCOMPLEX{1, 2}), false, true},
      {"COMPLEX and DOUBLE", scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, JIX_COMPLEX{1, 0}),
       scalar<double>(JIX_TYP_DOUBLE, 1.0), false, false},
      {"pointers", scalar<JIX_HVID>(JIX_TYP_PTR, 3), scalar<JIX_HVID>(JIX_TYP_PTR, 3), false, true},
  };
  for (const KeyCase &c : cases) {
    // The comparison takes pointers to variables that are not const, so each row is copied first.
    JIX_VARIABLE a = c.a, b = c.b;
    EXPECT_EQ(jix::hash_keys_equal(&a, &b, c.fold), c.equal) << c.label;
  }
  JIX_INT two[] = {1, 2};
  jixtest::ArrayValue arr(JIX_TYP_INT, two, 2, sizeof two[0]);
  JIX_VARIABLE one = scalar<JIX_INT>(JIX_TYP_INT, 1), undef{};
  // Operands without a single defined value raise an error instead of comparing as unequal.
  EXPECT_EQ(raised_code([&] { jix::hash_keys_equal(arr.var(), &one, false); }), JIX_M_NOTSCALAR);
  EXPECT_EQ(raised_code([&] { jix::hash_keys_equal(&one, &undef, false); }), JIX_M_UNDEFVAR);
}

TEST_F(Hash, RehashTakesTheLowByteOfBits) {
  JIX_HEAPVAR *h = make();
  JIX_VARIABLE self = ref(h);
  // The size is 2 to the power of bits. 260 is 0x104, whose low byte 4 gives 16 slots; 5.9 is cut
  // to 5 and gives 32. 35 fits in the byte and is stored as it is, but the size comes out as 8,
  // which is 2^3, the shift count taken modulo 32.
  struct {
    JIX_VARIABLE bits;
    JIX_LONG size, stored;
  } cases[] = {{scalar<JIX_INT>(JIX_TYP_INT, 4), 16, 4},
               {scalar<JIX_LONG>(JIX_TYP_LONG, 260), 16, 4},
               {scalar<double>(JIX_TYP_DOUBLE, 5.9), 32, 5},
               {scalar<JIX_INT>(JIX_TYP_INT, 35), 8, 35}};
  // The cases share one empty object, so each starts from the size the case before left, and the
  // last one shrinks the table from 32 slots to 8.
  for (auto &c : cases) {
    Call call("HASH::REHASH");
    call.arg(&self).arg(&c.bits);
    call.pro(JIX_HashRehash);
    EXPECT_EQ(tag(h, "TABLE_SIZE"), c.size);
    EXPECT_EQ(tag(h, "TABLE_BITS"), c.stored);
  }
  JIX_VARIABLE complex = scalar<JIX_COMPLEX>(JIX_TYP_COMPLEX, JIX_COMPLEX{1, 0}), text = string_scalar("4");
  EXPECT_EQ(raised_code([&] {
              Call call("HASH::REHASH");
              call.arg(&self).arg(&complex).pro(JIX_HashRehash);
            }),
            JIX_M_NOCOMPLEX);
  // A string is refused with the code used for undefined variables; "4" is not converted to a
  // number.
  EXPECT_EQ(raised_code([&] {
              Call call("HASH::REHASH");
              call.arg(&self).arg(&text).pro(JIX_HashRehash);
            }),
            JIX_M_UNDEFVAR);
}

TEST_F(Hash, RebuildKeepsEveryEntry) {
  JIX_HEAPVAR *h = make();
  for (JIX_LONG k = 0; k < 40; k++) {
    JIX_VARIABLE key = scalar<JIX_LONG>(JIX_TYP_LONG, k), value = scalar<JIX_LONG>(JIX_TYP_LONG, 100 + k);
    set(h, &key, &value);
  }
  EXPECT_EQ(tag(h, "TABLE_COUNT"), 40);
  // Forty entries in a table at most half full need 80 slots, and as sizes are powers of two that
  // means at least 128.
  EXPECT_GE(tag(h, "TABLE_SIZE"), 80) << "the table grows past half full";
  jix::hash_rebuild(h, 7);
  EXPECT_EQ(tag(h, "TABLE_SIZE"), 128);
  EXPECT_EQ(tag(h, "TABLE_COUNT"), 40);
  // The keys went in as LONG and are looked up as DOUBLE, so the rebuilt table must still place
  // them by numeric value.
  for (double k = 0; k < 40; k++) {
    JIX_VARIABLE key = scalar<double>(JIX_TYP_DOUBLE, k);
    jix::HashProbe p = jix::hash_search(h, &key);
    ASSERT_TRUE(p.found) << k;
    // The slot holds only the value's identifier; the number itself is in the heap variable it
    // names.
    EXPECT_EQ(JIX_HeapVarHashFind(slots(h)[p.slot].value)->var.value.l, 100 + static_cast<JIX_LONG>(k));
  }
}

TEST_F(Hash, SearchFoldsCaseOnlyWhenAsked) {
  JIX_HEAPVAR *plain = make(), *folded = make(true);
  JIX_VARIABLE key = string_scalar("Abc"), value = scalar<JIX_INT>(JIX_TYP_INT, 1), probe = string_scalar("ABC");
  set(plain, &key, &value);
  set(folded, &key, &value);
  EXPECT_FALSE(jix::hash_search(plain, &probe).found);
  jix::HashProbe p = jix::hash_search(folded, &probe), q = jix::hash_search(folded, &key);
  EXPECT_TRUE(p.found);
  // Folding has to cover the hash as well as the comparison; otherwise "ABC" would start at
  // another home slot and could miss the entry.
  EXPECT_EQ(p.slot, q.slot);
}

// Keys 0, 1, ... whose home slot in a table of 16 is the given one.
std::vector<JIX_LONG> colliding(JIX_ULONG home, int n) {
  std::vector<JIX_LONG> out;
  for (JIX_LONG k = 0; static_cast<int>(out.size()) < n; k++) {
    JIX_VARIABLE v = scalar<JIX_LONG>(JIX_TYP_LONG, k);
    // The mask 15 stands for the remainder by 16, so the keys collide as intended only while the
    // table has 16 slots.
    if ((jix::hash_value(&v) & 15) == home) out.push_back(k);
  }
  return out;
}

TEST_F(Hash, ReconcileKeepsTheClusterReachable) {
  JIX_HEAPVAR *h = make();
  std::vector<JIX_LONG> keys = colliding(15, 3);  // the cluster wraps to slots 0 and 1
  for (JIX_LONG k : keys) {
    JIX_VARIABLE key = scalar<JIX_LONG>(JIX_TYP_LONG, k), value = scalar<JIX_LONG>(JIX_TYP_LONG, k);
    set(h, &key, &value);
  }
  // colliding assumed this size; after a growth the three keys would no longer share a home slot.
  ASSERT_EQ(tag(h, "TABLE_SIZE"), 16);
  // Empty the first key's slot as the removal code does, then repair it.
  JIX_VARIABLE first = scalar<JIX_LONG>(JIX_TYP_LONG, keys[0]);
  jix::HashProbe p = jix::hash_search(h, &first);
  ASSERT_TRUE(p.found);
  EXPECT_EQ(p.slot, 15u);
  jix::HashEntry gone = slots(h)[p.slot];
  // A key identifier of 0 marks a slot as empty. The entry was copied first because its two
  // references still have to be dropped below.
  slots(h)[p.slot] = jix::HashEntry{0, 0};
  JIX_HeapDecrRefCount(&gone.key, 1);
  JIX_HeapDecrRefCount(&gone.value, 1);
  JIX_VARIABLE self = ref(h), hole = scalar<JIX_ULONG>(JIX_TYP_ULONG, p.slot);
  Call call("HASH::RECONCILE");
  call.arg(&self).arg(&hole).pro(JIX_HashReconcile);
  // The other two keys sat in slots 0 and 1 with home slot 15. Without the repair a search for
  // them would stop at the empty slot 15 and report them missing.
  for (size_t i = 1; i < keys.size(); i++) {
    JIX_VARIABLE key = scalar<JIX_LONG>(JIX_TYP_LONG, keys[i]);
    EXPECT_TRUE(jix::hash_search(h, &key).found) << keys[i];
  }
  EXPECT_NE(slots(h)[15].key, 0u) << "the next key moved into the hole";
  // The entries each moved back one step, from 0 to 15 and from 1 to 0, which leaves slot 1 free.
  EXPECT_EQ(slots(h)[1].key, 0u) << "the cluster's last slot was emptied";
}

TEST_F(Hash, ReconcileRefusesASlotOutsideTheTable) {
  JIX_HEAPVAR *h = make();
  // A new table has slots 0 to 15, so 16 is the first index outside it.
  JIX_VARIABLE self = ref(h), hole = scalar<JIX_ULONG>(JIX_TYP_ULONG, 16);
  EXPECT_EQ(raised_code([&] {
              Call call("HASH::RECONCILE");
              call.arg(&self).arg(&hole).pro(JIX_HashReconcile);
            }),
            JIX_M_USER_ERR);
}

TEST_F(Hash, SearchMethodArgumentsAndResult) {
  JIX_HEAPVAR *h = make();
  JIX_VARIABLE key = string_scalar("k"), value = scalar<JIX_INT>(JIX_TYP_INT, 9), self = ref(h), extra{};
  set(h, &key, &value);
  JIX_VARIABLE slot{};
  {
    Call call("HASH::SEARCH");
    call.arg(&self).arg(&extra).arg(&key).arg(&slot);  // the extra argument is ignored
    JIX_VPTR r = call.fun(JIX_HashSearch);
    EXPECT_EQ(r->type, JIX_TYP_LONG);
    EXPECT_EQ(r->value.l, 1);
    EXPECT_EQ(slot.type, JIX_TYP_ULONG);
    EXPECT_EQ(slot.value.ul, jix::hash_search(h, &key).slot);
  }
  JIX_VARIABLE missing = string_scalar("zz");
  {
    Call call("HASH::SEARCH");
    call.arg(&self).arg(&missing).arg(&slot);
    EXPECT_EQ(call.fun(JIX_HashSearch)->value.l, 0);
    // The slot handed back for a missing key is the empty one where the probing stopped.
    EXPECT_EQ(slots(h)[slot.value.ul].key, 0u) << "not found ends at an empty slot";
  }
  JIX_Delvar(&slot);
  JIX_STRING one_text[] = {{1, 0, const_cast<char *>("k")}};
  // Even one element is refused as a key here, although hash_value takes such an array like its
  // scalar.
  jixtest::ArrayValue one(JIX_TYP_STRING, one_text, 1, sizeof one_text[0]);
  JIX_VARIABLE constant = scalar<JIX_ULONG>(JIX_TYP_ULONG, 0), undef{};
  // The flag makes the variable unfit for output, and as the key in that row is valid, the error
  // can only come from the slot argument.
  constant.flags = JIX_VAR_READONLY;
  struct {
    const char *label;
    JIX_VPTR key, slot;
    int code;
  } errors[] = {{"array key", one.var(), &slot, JIX_M_NOT1ELT},
                {"undefined key", &undef, &slot, JIX_M_UNDEFVAR},
                {"constant slot", &key, &constant, JIX_M_NOCONST}};
  for (auto &e : errors) {
    EXPECT_EQ(raised_code([&] {
                Call call("HASH::SEARCH");
                call.arg(&self).arg(e.key).arg(e.slot).fun(JIX_HashSearch);
              }),
              e.code)
        << e.label;
  }
  // No live object has this identifier, so the reference must be refused before any table is read.
  JIX_VARIABLE dead = scalar<JIX_HVID>(JIX_TYP_OBJREF, 999999);
  EXPECT_EQ(raised_code([&] {
              Call call("HASH::SEARCH");
              call.arg(&dead).arg(&key).arg(&slot).fun(JIX_HashSearch);
            }),
            JIX_M_OBJREF_BAD);
}

TEST_F(Hash, ProbeSequenceExhausted) {
  JIX_HEAPVAR *h = make();
  JIX_VARIABLE key = scalar<JIX_INT>(JIX_TYP_INT, 1), value = scalar<JIX_INT>(JIX_TYP_INT, 1),
               other = scalar<JIX_INT>(JIX_TYP_INT, 2);
  set(h, &key, &value);
  // Zero bits give 2^0 = 1 slot. Setting keys grows the table past half full, so the full table is
  // made by an explicit rebuild.
  jix::hash_rebuild(h, 0);  // one slot, taken
  EXPECT_EQ(tag(h, "TABLE_COUNT"), 1);
  EXPECT_TRUE(jix::hash_search(h, &key).found);
  // A search normally ends at the key or at an empty slot. Here there is neither, and it must
  // raise an error rather than go round for ever.
  EXPECT_EQ(raised_code([&] { jix::hash_search(h, &other); }), JIX_M_GENERIC);
}

TEST_F(Hash, ValidateRebuildsOnlyAStaleTable) {
  JIX_HEAPVAR *h = make();
  JIX_VARIABLE key = string_scalar("k"), value = scalar<JIX_INT>(JIX_TYP_INT, 3), self = ref(h),
               bits = scalar<JIX_INT>(JIX_TYP_INT, 6);
  set(h, &key, &value);
  auto validate = [&] {
    Call call("HASH::VALIDATE");
    call.arg(&self).arg(&bits).pro(JIX_HashValidate);
  };
  validate();
  // The flag was not set, so the requested 6 bits had no effect.
  EXPECT_EQ(tag(h, "TABLE_SIZE"), 16);
  h->flags |= JIX_HV_STALE;
  validate();
  // Now the 6 bits count: 2^6 = 64 slots. The flag is cleared with the rebuild, so a further call
  // would leave the table alone.
  EXPECT_EQ(tag(h, "TABLE_SIZE"), 64);
  EXPECT_FALSE(h->flags & JIX_HV_STALE);
  EXPECT_TRUE(jix::hash_search(h, &key).found);
}


// The search keeps each slot's key hash beside the table: slots a program
// writes itself, a session reset that gives the same identifiers to other
// keys, and hashes made and dropped again and again leave it right and
// small.
TEST_F(Hash, SlotsWrittenDirectlyAreSearchedByWhatTheyHold) {
  JIX_HEAPVAR *h = make();
  // Three keys with home slot 3 fill slots 3, 4 and 5 in the order they are set.
  std::vector<JIX_LONG> keys = colliding(3, 3);
  for (JIX_LONG k : keys) {
    JIX_VARIABLE key = scalar<JIX_LONG>(JIX_TYP_LONG, k), value = scalar<JIX_LONG>(JIX_TYP_LONG, 10 * k);
    set(h, &key, &value);
  }
  // The first two entries of the cluster change places: a search of each
  // still ends at its own slot, or at the empty one after the cluster.
  JIX_VARIABLE first = scalar<JIX_LONG>(JIX_TYP_LONG, keys[0]), second = scalar<JIX_LONG>(JIX_TYP_LONG, keys[1]);
  // Searching before the swap gives the search a chance to keep hashes for these slots, which the
  // swap then makes wrong.
  ASSERT_TRUE(jix::hash_search(h, &first).found);
  ASSERT_TRUE(jix::hash_search(h, &second).found);
  std::swap(slots(h)[3], slots(h)[4]);
  EXPECT_EQ(jix::hash_search(h, &first).slot, 4u);
  EXPECT_EQ(jix::hash_search(h, &second).slot, 3u);
  // A slot emptied by hand ends the search there.
  jix::HashEntry gone = slots(h)[4];
  slots(h)[4] = jix::HashEntry{0, 0};
  jix::HashProbe p = jix::hash_search(h, &first);
  EXPECT_FALSE(p.found);
  // The probe starts at slot 3, passes the second key there and stops at the hole, never reaching
  // slot 5.
  EXPECT_EQ(p.slot, 4u);
  JIX_HeapDecrRefCount(&gone.key, 1);
  JIX_HeapDecrRefCount(&gone.value, 1);
  // Writing a slot by hand does not touch the counter; the rebuild below counts the entries it
  // finds, 2.
  EXPECT_EQ(tag(h, "TABLE_COUNT"), 3);
  jix::hash_rebuild(h, 4);
  EXPECT_EQ(tag(h, "TABLE_COUNT"), 2);
  EXPECT_TRUE(jix::hash_search(h, &second).found);
}

TEST_F(Hash, ASessionResetLeavesNoStaleHashes) {
  for (const char *reset : {".reset_session", ".full_reset_session"}) {
    run("h = hash() & for i = 0, 299 do h[i] = i");
    run(reset);
    // The same identifiers again, for other keys.
    run("h = hash() & for i = 0, 299 do h[strtrim(i, 2)] = -i");
    // Key 17 was an integer before the reset and is now the string '17', so the integer must be
    // absent. A hash remembered for a reused identifier would send these lookups to the wrong
    // slot.
    EXPECT_EQ(run("print, h['17'], h.haskey(17), h.haskey('299'), h.count()"), "     -17   0   1         300\n")
        << reset;
    run(reset);
  }
}

TEST_F(Hash, HashesMadeAgainAndAgainKeepMemoryFlat) {
  auto rounds = [&](int n) {
    for (int r = 0; r < n; r++) run("h = hash(lindgen(2000), 0) & h.remove, 5 & h = 0");
  };
  // The first rounds bring the allocator to its steady size, so that the difference measured below
  // is growth and not warming up.
  rounds(50);
  const long before = jixtest::resident_kb(::getpid());
  rounds(300);
  const long after = jixtest::resident_kb(::getpid());
  if (jixtest::kResidentMemoryTells) {
    // 2000 entries need 4096 slots to stay at most half full. One 32-bit hash per slot is 16 KB,
    // so leaving those behind each round would add about 4800 KB, well over the limit.
    EXPECT_LT(after - before, 2048) << "kilobytes kept by 300 rounds";
  }
}

}  // namespace
