// Record packing: HDF_PACKDATA interleaves up to eight arrays into the
// packed BYTE records that point levels move, one record per element (or
// group of HDF_ORDER elements) of the arrays; HDF_UNPACKDATA splits such
// records back into one array per field. No file is touched.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "export/jix_unwind.hpp"
#include "hdf_common.hpp"
#include "hdf_routines.hpp"

namespace jix_hdf {

namespace {

// The fixed arrays of a call (types, orders, sizes, arguments) are dimensioned by this; unpacking
// adds one more slot for the packed argument.
constexpr int kMaxFields = 8;

struct PackKeywords {
  // The table below stores byte offsets into this record, so a field can be added or moved as long
  // as its entry uses offsetof.
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR order, type;
  int nrec_given;
  JIX_LONG nrec;
};

KwTable &pack_table() {
  using K = PackKeywords;
  // Built once and shared by both routines. It holds only offsets, and the values of a call live
  // in that call's own record.
  static KwTable table = KwTable()
                             .input("HDF_ORDER", offsetof(K, order))
                             .input("HDF_TYPE", offsetof(K, type))
                             .value("NREC", offsetof(K, nrec_given), offsetof(K, nrec));
  return table;
}

// The field descriptions of a call: every type slot starts as DFNT_FLOAT32
// and every order slot as 0; HDF_ORDER and HDF_TYPE, when given, must hold
// one value per field.
struct Fields {
  int n;
  // HDF number types, not JIX ones; both routines convert them with hdf_type_to_jix.
  int32 types[kMaxFields];
  // Elements per record for a numeric field, but the width in bytes for a STRING field.
  int32 orders[kMaxFields];
  // Tells packing whether to convert to the listed types or keep each array's own type. Unpacking
  // ignores it, so its fields default to FLOAT32.
  bool typed;

  Fields(const PackKeywords &kw, int n_fields) : n(n_fields), typed(kw.type != nullptr) {
    std::fill(std::begin(types), std::end(types), DFNT_FLOAT32);
    std::fill(std::begin(orders), std::end(orders), 0);
    read(kw.order, "HDF_ORDER", orders);
    read(kw.type, "HDF_TYPE", types);
  }

  void read(JIX_VPTR v, const char *name, int32 *slots) const {
    if (!v) return;
    // Checked before the copy loop, which reads n values from the variable.
    if (var_count(v) != n) hdf_raise(JIX_M_HDF_EOS_MISC_BADCOUNT, MSG_LONGJMP, name);
    JIX_VPTR l = v->type == JIX_TYP_LONG ? v : JIX_VarTypeConvert(v, JIX_TYP_LONG);
    const JIX_LONG *p = static_cast<const JIX_LONG *>(hdf_data_address(l));
    for (int i = 0; i < n; i++) slots[i] = p[i];
    free_converted(l, v);
  }

  // The size in bytes of field i of JIX type jix_type; a STRING field needs
  // an order of at least 1, any other order below 1 becomes 1.
  int64_t size(int i, int jix_type) {
    if (jix_type == JIX_TYP_STRING) {
      if (orders[i] < 1) hdf_raise(JIX_M_HDF_EOS_MISC_BADLEN, MSG_LONGJMP);
      return orders[i];
    }
    // The corrected order is written back because both routines test orders[i] again after this
    // call. With order 3 and a 4-byte type the field takes 12 bytes.
    if (orders[i] < 1) orders[i] = 1;
    return static_cast<int64_t>(orders[i]) * JIX_TypeSizeFunc(jix_type);
  }
};

// A value converted to a field's type, released on every path.
struct Converted {
  JIX_VPTR original, value;
  // Without a type difference value is the argument itself, which free_converted must be able to
  // tell from a temporary; hence both pointers are kept.
  Converted(JIX_VPTR v, int type) : original(v), value(v->type == type ? v : JIX_VarTypeConvert(v, type)) {}
  Converted(const Converted &) = delete;
  Converted &operator=(const Converted &) = delete;
  ~Converted() { free_converted(value, original); }
};

const JIX_STRING *strings_of(JIX_VPTR v) {
  return var_is_array(v) ? reinterpret_cast<const JIX_STRING *>(v->value.arr->data) : &v->value.str;
}

}  // namespace

JIX_VPTR hdf_packdata(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<PackKeywords> kw;
  JIX_VPTR data[kMaxFields];
  int n = kw.process(argc, argv, argk, pack_table().items(), 1, data);
  Fields f(kw, n);
  int jix_types[kMaxFields];
  int64_t sizes[kMaxFields];
  int64_t nrec = 0;
  int64_t recsize = 0;
  for (int i = 0; i < n; i++) {
    JIX_MEMINT count;
    char *unused;
    JIX_VarGetData(data[i], &count, &unused, 0);
    // NREC or the first array's count is only the starting limit. Each array can lower it, so the
    // shortest one decides and NREC cannot ask for more than the data hold.
    if (i == 0) nrec = kw.nrec_given ? kw.nrec : count;
    nrec = std::min<int64_t>(nrec, count);
    if (f.typed) {
      jix_types[i] = hdf_type_to_jix(f.types[i]);
    } else {
      jix_types[i] = data[i]->type;
      if (jix_type_to_hdf(jix_types[i]) == 0) hdf_raise(JIX_M_HDF_UNSUPPORTED_HDF_DATATYPE, MSG_LONGJMP, 0);
    }
    sizes[i] = f.size(i, jix_types[i]);
    // A group of several elements feeds one record: 10 elements of order 3 give 3 records, and the
    // tenth is left out. STRING is exempt because its order is a width and each record takes one
    // string.
    if (jix_types[i] != JIX_TYP_STRING && f.orders[i] > 1) nrec = std::min<int64_t>(nrec, count / f.orders[i]);
    recsize += sizes[i];
  }
  if (nrec < 1) hdf_raise(JIX_M_HDF_EOS_MISC_BADNREC, MSG_LONGJMP);
  // The fastest dimension comes first, so the bytes of one record are contiguous.
  JIX_MEMINT dims[2] = {static_cast<JIX_MEMINT>(recsize), static_cast<JIX_MEMINT>(nrec)};
  JIX_VPTR result;
  // No fill is needed: the fields together cover all recsize bytes of each record, and the STRING
  // branch zeroes its own part.
  char *out = JIX_MakeTempArray(JIX_TYP_BYTE, 2, dims, JIX_ARR_FILL_NONE, &result);
  try {
    size_t offset = 0;
    for (int i = 0; i < n; i++) {
      Converted c(data[i], jix_types[i]);
      const size_t size = static_cast<size_t>(sizes[i]);
      if (jix_types[i] == JIX_TYP_STRING) {
        const JIX_STRING *s = strings_of(c.value);
        for (int64_t j = 0; j < nrec; j++) {
          char *dst = out + static_cast<size_t>(j) * static_cast<size_t>(recsize) + offset;
          // Pads short strings with zeros; longer ones are cut without a terminator. At width 4,
          // "ab" becomes a, b, 0, 0 and "abcdef" becomes "abcd".
          std::memset(dst, 0, size);
          if (s[j].slen > 0 && s[j].s) std::memcpy(dst, s[j].s, std::min(size, static_cast<size_t>(s[j].slen)));
        }
      } else {
        const char *src = static_cast<const char *>(hdf_data_address(c.value));
        for (int64_t j = 0; j < nrec; j++)
          std::memcpy(out + static_cast<size_t>(j) * static_cast<size_t>(recsize) + offset,
                      src + static_cast<size_t>(j) * size, size);
      }
      offset += size;
    }
  } catch (const jix::MessageUnwind &) {
    // A conversion can unwind after the result was made, and the temporary has no other owner yet.
    JIX_Deltmp(result);
    throw;
  }
  return result;
}

void hdf_unpackdata(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<PackKeywords> kw;
  JIX_VPTR plain[kMaxFields + 1];
  // The count includes the packed array in plain[0], so field i goes to plain[i + 1].
  int n = kw.process(argc, argv, argk, pack_table().items(), 1, plain) - 1;
  JIX_VPTR packed = plain[0];
  if (!var_is_array(packed)) raise_notarray(packed);
  Fields f(kw, n);
  int jix_types[kMaxFields];
  int64_t sizes[kMaxFields];
  int64_t recsize = 0;
  for (int i = 0; i < n; i++) {
    jix_types[i] = hdf_type_to_jix(f.types[i]);
    sizes[i] = f.size(i, jix_types[i]);
    recsize += sizes[i];
  }
  // Whole records only: 20 bytes with 8-byte records give 2, and the last 4 bytes are ignored.
  int64_t nrec = recsize > 0 ? static_cast<int64_t>(packed->value.arr->arr_len) / recsize : 0;
  if (kw.nrec_given && kw.nrec < nrec) nrec = kw.nrec;
  const char *bytes = reinterpret_cast<const char *>(packed->value.arr->data);
  size_t offset = 0;
  for (int i = 0; i < n; i++) {
    const size_t size = static_cast<size_t>(sizes[i]);
    // Checked before this field's temporary is made, so a refusal here leaves none behind. Outputs
    // of earlier fields have already been stored.
    require_named(plain[i + 1]);
    JIX_VPTR v;
    if (jix_types[i] == JIX_TYP_STRING) {
      JIX_STRING *s = reinterpret_cast<JIX_STRING *>(
          JIX_MakeTempVector(JIX_TYP_STRING, static_cast<JIX_MEMINT>(nrec), JIX_ARR_FILL_ZERO, &v));
      for (int64_t j = 0; j < nrec; j++) {
        // The field's bytes up to the first zero byte.
        const char *src = bytes + static_cast<size_t>(j) * static_cast<size_t>(recsize) + offset;
        // The bound matters because a string that fills its field has no zero byte, and the scan
        // would run on into the next field.
        std::string text(src, strnlen(src, size));
        JIX_StrStore(&s[j], text.c_str());
      }
    } else {
      char *d;
      // One element per record gives a plain vector; a higher order gives an [order, nrec] array,
      // the layout that packing reads back as groups.
      if (f.orders[i] < 2) {
        d = JIX_MakeTempVector(jix_types[i], static_cast<JIX_MEMINT>(nrec), JIX_ARR_FILL_NONE, &v);
      } else {
        JIX_MEMINT dims[2] = {f.orders[i], static_cast<JIX_MEMINT>(nrec)};
        d = JIX_MakeTempArray(jix_types[i], 2, dims, JIX_ARR_FILL_NONE, &v);
      }
      for (int64_t j = 0; j < nrec; j++)
        std::memcpy(d + static_cast<size_t>(j) * size,
                    bytes + static_cast<size_t>(j) * static_cast<size_t>(recsize) + offset, size);
    }
    store_value(plain[i + 1], v);
    offset += size;
  }
}

}  // namespace jix_hdf
