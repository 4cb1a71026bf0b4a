// SD interface: files, data sets and identifiers (HDF_SD_START ...
// HDF_SD_SETEXTFILE), and the hyperslab data path (HDF_SD_GETDATA,
// HDF_SD_ADDDATA).
#include <algorithm>
#include <cstring>

#include "hdf_common.hpp"
#include "hdf_routines.hpp"

namespace jix_hdf {

namespace {

// Sizes the fixed index arrays in this file, so a rank or an entry count has to be compared with
// it before such an array is filled.
constexpr int kMaxRank = JIX_MAX_ARRAY_DIM;

// Ends the access of the identifier given through end; a refusal raises code
// naming the identifier.
void end_identifier(JIX_VPTR arg, intn (*end)(int32), int code) {
  int32 id = JIX_LongScalar(arg);
  // The refusal is raised from here, so a caller's lines after end_identifier run only once the
  // library has released the identifier.
  if (end(id) < 0) hdf_raise(code, MSG_IO_LONGJMP, id);
}

}  // namespace

// ---- Files and data sets ---------------------------------------------------

JIX_VPTR hdf_sd_start(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    int create, rdwr, read;
  };
  jixmod::Keywords<K> kw;
  static KwTable table =
      KwTable().flag("CREATE", offsetof(K, create)).flag("RDWR", offsetof(K, rdwr)).flag("READ", offsetof(K, read));
  JIX_VPTR plain[1];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  int32 mode = DFACC_READ;
  bool check = false;
  // The three tests overwrite mode in turn, so CREATE wins over RDWR and RDWR over READ. With RDWR
  // and CREATE both set, the mode is DFACC_CREATE and check is false again. With no keyword the
  // mode stays DFACC_READ and the probe below is skipped.
  if (kw.read) {
    mode = DFACC_READ;
    check = true;
  }
  if (kw.rdwr) {
    mode = DFACC_RDWR;
    check = true;
  }
  if (kw.create) {
    mode = DFACC_CREATE;
    check = false;
  }
  std::string name = hdf_get_filename(plain[0], 0);
  // Opening the file as an ordinary unit first lets a bad name be reported with the name in the
  // message. CREATE skips this because the file need not exist yet. The unit is closed again
  // before SDstart opens the file.
  if (check) {
    JIX_ERRSTATE err{};
    int unit = JIX_FileOpenUnitBasic(-100, name.c_str(), 1, 0, MSG_SUPPRESS, &err);
    if (unit == -100) hdf_raise(JIX_M_HDF_FILENAME_INVALID, MSG_IO_LONGJMP, name.c_str());
    JIX_FileCloseUnit(unit, JIX_FILE_CLOSE_RELEASE, nullptr, MSG_SUPPRESS, &err);
  }
  if (mode != DFACC_CREATE && hdf_file_damaged(name.c_str())) hdf_raise(JIX_M_HDF_SD_START, MSG_IO_LONGJMP);
  int32 id = SDstart(name.c_str(), mode);
  if (id < 0) hdf_raise(JIX_M_HDF_SD_START, MSG_IO_LONGJMP);
  // hdf_sd_end removes this record under the same identifier and kind, so the two calls have to
  // stay in step.
  hdf_note_open(id, id, kOpenSdFile);
  return JIX_GettmpLong(id);
}

void hdf_sd_end(int, JIX_VPTR argv[], char *) {
  // The record is removed only after SDend succeeds; when the library refuses, the identifier
  // stays on record as open.
  end_identifier(argv[0], SDend, JIX_M_HDF_SD_END);
  hdf_attach_remove(JIX_LongScalar(argv[0]), kOpenSdFile);
}

void hdf_sd_fileinfo(int, JIX_VPTR argv[], char *) {
  if (var_is_array(argv[0])) raise_notscalar(argv[0]);
  if (argv[0]->type == JIX_TYP_STRING) raise_nostring(argv[0]);
  // Both outputs are checked before the library is asked, so an unusable second one cannot leave
  // the first already overwritten.
  require_named(argv[1]);
  require_named(argv[2]);
  int32 n_sets = 0, n_attrs = 0;
  if (SDfileinfo(JIX_LongScalar(argv[0]), &n_sets, &n_attrs) < 0) hdf_raise(JIX_M_HDF_SD_FILEINFO, MSG_IO_LONGJMP);
  store_long(argv[1], n_sets);
  store_long(argv[2], n_attrs);
}

JIX_VPTR hdf_sd_select(int, JIX_VPTR argv[], char *) {
  int32 id = SDselect(JIX_LongScalar(argv[0]), JIX_LongScalar(argv[1]));
  if (id < 0) hdf_raise(JIX_M_HDF_SD_SELECT, MSG_IO_LONGJMP, JIX_VarName(argv[0]));
  return JIX_GettmpLong(id);
}

JIX_VPTR hdf_sd_create(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    TypeFlags types;
    int hdf_type_given;
    JIX_LONG hdf_type;
  };
  jixmod::Keywords<K> kw;
  // The lambda fills the table once, on the first call. It holds offsets into K rather than
  // addresses, so later calls can share it with their own kw.
  static KwTable table = [] {
    KwTable t;
    add_type_keywords(t, kSdTypeKeywords, kSdTypeKeywordCount, offsetof(K, types));
    t.value("HDF_TYPE", offsetof(K, hdf_type_given), offsetof(K, hdf_type));
    return t;
  }();
  JIX_VPTR plain[3];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  JIX_VarEnsureSimple(plain[0]);
  if (var_is_array(plain[1])) raise_notscalar(plain[1]);
  if (plain[1]->type != JIX_TYP_STRING) raise_reqstr(plain[1]);
  if (!var_is_array(plain[2])) raise_notarray(plain[2]);
  std::string name = hdf_get_string(plain[1], "Supplied variable name must be a STRING");
  // A nonzero HDF_TYPE takes precedence over the type flags. HDF_TYPE=0 counts as not given, and
  // the fallback is then DFNT_FLOAT32.
  int32 type = kw.hdf_type_given && kw.hdf_type
                   ? kw.hdf_type
                   : hdf_type_from_keywords(kw.types, kSdTypeKeywords, kSdTypeKeywordCount, DFNT_FLOAT32);
  JIX_VPTR dims = JIX_VarTypeConvert(plain[2], JIX_TYP_LONG);
  JIX_MEMINT rank = dims->value.arr->n_elts;
  // The dimension list holds at most 8 entries: refuse more before any HDF call.
  if (rank > kMaxRank) {
    free_converted(dims, plain[2]);
    raise_badarrdnum();
  }
  const auto *given = reinterpret_cast<const JIX_LONG *>(dims->value.arr->data);
  int32 hdims[kMaxRank];
  // JIX lists the fastest varying dimension first and HDF lists it last, so [10,20,30] becomes
  // {30,20,10}. The copy has to come before dims is released, because given points into it.
  for (JIX_MEMINT i = 0; i < rank; i++) hdims[i] = given[rank - 1 - i];
  free_converted(dims, plain[2]);
  // Only hdims[0], the last dimension the program gave, may be unlimited. [100,0] becomes {0,100}
  // and passes, its 0 then turning into SD_UNLIMITED; [0,100] becomes {100,0} and is refused.
  for (JIX_MEMINT i = 1; i < rank; i++)
    if (hdims[i] < 1) hdf_raise(JIX_M_HDF_SD_UNLIMITED, MSG_LONGJMP);
  if (hdims[0] < 1) hdims[0] = SD_UNLIMITED;
  int32 id = SDcreate(JIX_LongScalar(plain[0]), name.c_str(), type, static_cast<int32>(rank), hdims);
  if (id < 0) hdf_raise(JIX_M_HDF_SD_CREATE, MSG_IO_LONGJMP);
  return JIX_GettmpLong(id);
}

void hdf_sd_endaccess(int, JIX_VPTR argv[], char *) { end_identifier(argv[0], SDendaccess, JIX_M_HDF_SD_ENDACCESS); }

JIX_VPTR hdf_sd_nametoindex(int, JIX_VPTR argv[], char *) {
  if (var_is_array(argv[0])) raise_notscalar(argv[0]);
  std::string name = hdf_get_string(argv[1], "SDS NAME must be a STRING");
  // An unknown name raises nothing: the library's -1 goes back to the program as the index.
  return JIX_GettmpLong(SDnametoindex(JIX_LongScalar(argv[0]), name.c_str()));
}

JIX_VPTR hdf_sd_reftoindex(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpLong(SDreftoindex(JIX_LongScalar(argv[0]), JIX_LongScalar(argv[1])));
}

JIX_VPTR hdf_sd_idtoref(int, JIX_VPTR argv[], char *) {
  if (var_is_array(argv[0])) raise_notscalar(argv[0]);
  return JIX_GettmpLong(SDidtoref(JIX_LongScalar(argv[0])));
}

JIX_VPTR hdf_sd_iscoordvar(int, JIX_VPTR argv[], char *) {
  // The library's failure value is negative, so a rejected identifier gives 0, the same answer as
  // for a set that is not a coordinate variable.
  return JIX_GettmpLong(SDiscoordvar(JIX_LongScalar(argv[0])) > 0 ? 1 : 0);
}

void hdf_sd_setcompress(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR effort;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable().input("EFFORT", offsetof(K, effort));
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  int32 id = JIX_LongScalar(plain[0]);
  comp_info info;
  // comp_info is a union with members for particular coders; clearing it gives defined contents to
  // the cases below that set no member, such as RLE.
  std::memset(&info, 0, sizeof(info));
  comp_coder_t type = COMP_CODE_NONE;
  switch (JIX_LongScalar(plain[1])) {
    case 1: type = COMP_CODE_RLE; break;
    case 3: {
      type = COMP_CODE_SKPHUFF;
      // Skipping Huffman works on whole elements and needs their size in bytes, for instance 2 for
      // DFNT_INT16, so only this case looks up the data set's type.
      info.skphuff.skp_size = DFKNTsize(sd_info(id).type);
      break;
    }
    case 4: {
      type = COMP_CODE_DEFLATE;
      int level = 5;
      // EFFORT is read for this coder only. Without it the level is 5; 0 and 10 are both refused
      // before the library is called.
      if (kw.effort) {
        if (var_is_array(kw.effort)) raise_notscalar(kw.effort);
        level = JIX_LongScalar(kw.effort);
        if (level < 1 || level > 9) hdf_raise(JIX_M_HDF_SD_GZIP_EFFORT, MSG_LONGJMP);
      }
      info.deflate.level = level;
      break;
    }
    default: break;
  }
  if (SDsetcompress(id, type, &info) < 0) hdf_raise(JIX_M_HDF_SD_COMP_FAIL, MSG_IO_LONGJMP);
}

void hdf_sd_setextfile(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    int offset_given;
    JIX_LONG offset;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable().value("OFFSET", offsetof(K, offset_given), offsetof(K, offset));
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  std::string name = hdf_get_filename(plain[1], 0);
  // The offset is the byte position in the external file at which the data begin.
  int32 offset = kw.offset_given ? kw.offset : 0;
  if (SDsetexternalfile(JIX_LongScalar(plain[0]), name.c_str(), offset) < 0)
    hdf_raise(JIX_M_HDF_SD_SETEXT, MSG_IO_LONGJMP, JIX_VarName(plain[1]));
}

// ---- Hyperslabs ---------------------------------------------------------------

namespace {

// The values index the insufficient and negative tables in hdf_read_index_vector, so a change of
// order here has to be made in both.
enum IndexKind { kStride, kStart, kCount };

// Reads START, COUNT or STRIDE into out in HDF order (see the header).
void hdf_read_index_vector(JIX_VPTR v, int rank, bool noreverse, IndexKind kind, int32 out[kMaxRank]) {
  JIX_VPTR c = JIX_VarTypeConvert(v, JIX_TYP_LONG);
  JIX_MEMINT n = var_count(c);
  if (n > kMaxRank) {
    free_converted(c, v);
    raise_badarrdnum();
  }
  // A scalar is read in place from the value union as a vector of one, so START=5 works for a data
  // set of rank 1.
  const JIX_LONG *vals = var_is_array(c) ? reinterpret_cast<const JIX_LONG *>(c->value.arr->data) : &c->value.l;
  for (JIX_MEMINT i = 0; i < n; i++) out[i] = vals[n - 1 - i];
  free_converted(c, v);
  // With NOREVERSE the program already gave HDF order, so the reversal above is undone:
  // START=[5,2] was stored as {2,5} and becomes {5,2} again. Too few entries are detected only
  // further down, so min keeps this within the n entries just written.
  if (noreverse) std::reverse(out, out + std::min<JIX_MEMINT>(rank, n));
  static const int insufficient[] = {JIX_M_HDF_SD_STRIDE_INSUF, JIX_M_HDF_SD_START_INSUF, JIX_M_HDF_SD_COUNT_INSUF};
  static const int negative[] = {JIX_M_HDF_SD_STRIDE_NONEG, JIX_M_HDF_SD_START_NONEG, JIX_M_HDF_SD_COUNT_NONEG};
  if (n < rank) hdf_raise(insufficient[kind], MSG_LONGJMP, JIX_VarName(v));
  // Zero passes, even for a stride, so code that divides by a stride has to test it first.
  for (int i = 0; i < rank; i++)
    if (out[i] < 0) hdf_raise(negative[kind], MSG_LONGJMP, JIX_VarName(v));
}

// A stride of 0 counts as 1 here. On true the callers pass a null stride, which the library takes
// as neighbouring elements.
bool contiguous(const int32 *stride, int rank) {
  for (int i = 0; i < rank; i++)
    if (stride[i] != 0 && stride[i] != 1) return false;
  return true;
}

// Shared by the read and the write routine so that one set of offsets fits both tables; unlimited
// is filled only through the table that lists it.
struct SlabKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR count, start, stride, noreverse, unlimited;
};

KwTable &slab_table(bool with_unlimited) {
  using K = SlabKeywords;
  static KwTable get = KwTable()
                           .input("COUNT", offsetof(K, count))
                           .input("NOREVERSE", offsetof(K, noreverse))
                           .input("START", offsetof(K, start))
                           .input("STRIDE", offsetof(K, stride));
  static KwTable add = KwTable()
                           .input("COUNT", offsetof(K, count))
                           .input("NOREVERSE", offsetof(K, noreverse))
                           .input("START", offsetof(K, start))
                           .input("STRIDE", offsetof(K, stride))
                           .input("UNLIMITED", offsetof(K, unlimited));
  return with_unlimited ? add : get;
}

// A hyperslab in HDF order: START and STRIDE as given, or zeros and ones;
// the count is ones, for the caller to fill.
struct Slab {
  int32 start[kMaxRank], stride[kMaxRank], count[kMaxRank];
};

// The rank has to pass checked_rank first. With rank 2 and only START=[5,2] given, the slab starts
// at {2,5} with strides {1,1}.
Slab slab_from_keywords(const SlabKeywords &kw, int rank, bool noreverse) {
  Slab slab;
  std::fill(slab.start, slab.start + kMaxRank, 0);
  std::fill(slab.stride, slab.stride + kMaxRank, 1);
  std::fill(slab.count, slab.count + kMaxRank, 1);
  if (kw.stride) hdf_read_index_vector(kw.stride, rank, noreverse, kStride, slab.stride);
  if (kw.start) hdf_read_index_vector(kw.start, rank, noreverse, kStart, slab.start);
  return slab;
}

// Refusing a larger rank here keeps the callers' loops over rank inside the fixed arrays.
int checked_rank(const SdInfo &info) {
  if (info.rank > kMaxRank) raise_badarrdnum();
  return info.rank;
}

}  // namespace

// Indices stay in HDF order until jdims, which holds the JIX order for the result. The data are
// read into the output variable itself when it fits, otherwise into a temporary that is converted
// or transposed as needed and then copied.
void hdf_sd_getdata(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<SlabKeywords> kw;
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, slab_table(false).items(), 1, plain);
  int32 id = JIX_LongScalar(plain[0]);
  JIX_VPTR out = plain[1];
  require_named(out);
  SdInfo info = sd_info(id);
  const int rank = checked_rank(info);
  const int type = hdf_type_to_jix(info.type);
  const bool noreverse = kw.noreverse != nullptr;
  Slab slab = slab_from_keywords(kw, rank, noreverse);
  int32 *start = slab.start, *stride = slab.stride, *count = slab.count;
  // The default count reaches the end of the dimension. With size 10, start 1 and stride 3 it is
  // (10 - 1 - 1) / 3 + 1 = 3, for the indices 1, 4 and 7. The test for a positive stride also
  // prevents a division by zero.
  for (int i = 0; i < rank; i++)
    count[i] = kw.stride && stride[i] > 0 ? (info.dims[i] - start[i] - 1) / stride[i] + 1 : info.dims[i] - start[i];
  if (kw.count) hdf_read_index_vector(kw.count, rank, noreverse, kCount, count);
  for (int i = 1; i < rank; i++) {
    // This is one past the highest index touched: start 1, count 3 and stride 3 give 8, which fits
    // a size of 10.
    int32 last = start[i] + (count[i] - 1) * stride[i] + 1;
    if (info.dims[i] < last) hdf_raise(JIX_M_HDF_SD_RTOOMUCH, MSG_LONGJMP, last, info.dims[i]);
    // A stride of 0 makes last equal to start + 1 whatever the count, so the count needs this
    // bound of its own.
    if (info.dims[i] < count[i]) hdf_raise(JIX_M_HDF_SD_RTOOMUCH, MSG_LONGJMP, count[i], info.dims[i]);
  }
  int32 jdims[kMaxRank];
  for (int i = 0; i < rank; i++) jdims[i] = count[rank - 1 - i];

  JIX_VPTR result = nullptr;
  void *data = nullptr;
  if (type == JIX_TYP_STRING) {
    data = hdf_make_temp_array(JIX_TYP_BYTE, rank, jdims, JIX_ARR_FILL_NONE, &result);
  } else if (var_is_array(out) && out->type == type && out->value.arr->n_dim == rank &&
             !hdf_dims_differ(rank, out->value.arr->dim, jdims)) {
    // Type, rank and dimensions already match, so the library writes into the caller's array and
    // the final copy is skipped.
    result = out;
    data = out->value.arr->data;
  } else {
    // Stored before the read, so the variable holds -1 if the read then fails.
    store_long(out, -1);
    data = hdf_make_temp_array(type, rank, jdims, JIX_ARR_FILL_NONE, &result);
  }
  if (SDreaddata(id, start, contiguous(stride, rank) ? nullptr : stride, count, data) < 0)
    hdf_raise(JIX_M_HDF_SD_READDATA, MSG_IO_LONGJMP);
  if (type == JIX_TYP_STRING) {
    JIX_VPTR bytes = result;
    // The characters were read as a BYTE array, since the library delivers raw characters and not
    // string variables. The conversion yields a separate variable, so the bytes are released
    // afterwards.
    result = JIX_CvtString(1, &bytes, nullptr);
    JIX_Deltmp(bytes);
  }
  // A slab of HDF counts {4,3} was read as a [3,4] array; the transposition gives the program
  // [4,3].
  if (noreverse) JIX_EzReplaceWithTranspose(&result, out);
  if (result != out) JIX_VarCopy(result, out);
}

void hdf_sd_adddata(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<SlabKeywords> kw;
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, slab_table(true).items(), 1, plain);
  int32 id = JIX_LongScalar(plain[0]);
  JIX_VPTR value = plain[1];
  SdInfo info = sd_info(id);
  const int rank = checked_rank(info);
  const int type = hdf_type_to_jix(info.type);
  const bool noreverse = kw.noreverse != nullptr;
  JIX_VPTR data;
  if (type == JIX_TYP_STRING) {
    // Going through text first and then to bytes gives the library the characters of the value,
    // even when the value is a number.
    JIX_VPTR text = JIX_CvtString(1, &value, nullptr);
    data = JIX_CvtByte(1, &text);
    if (text != data) free_converted(text, value);
  } else {
    data = JIX_VarTypeConvert(value, type);
  }
  // This has to happen before the dimensions are taken below, since they must describe the array
  // that is actually written.
  if (noreverse) JIX_EzReplaceWithTranspose(&data, value);
  int32 jdims[kMaxRank], ddim[kMaxRank];
  // Missing trailing dimensions count as 1. A [5] vector for a set of rank 2 gives jdims [5,1] and
  // ddim {1,5}; a scalar gives ones throughout.
  for (int i = 0; i < rank; i++)
    jdims[i] = var_is_array(data) && i < data->value.arr->n_dim ? static_cast<int32>(data->value.arr->dim[i]) : 1;
  for (int i = 0; i < rank; i++) ddim[i] = jdims[rank - 1 - i];
  Slab slab = slab_from_keywords(kw, rank, noreverse);
  int32 *start = slab.start, *stride = slab.stride, *count = slab.count;
  if (kw.count)
    hdf_read_index_vector(kw.count, rank, noreverse, kCount, count);
  else
    for (int i = 0; i < rank; i++) count[i] = ddim[i];
  // Remembers an overrun of the first dimension. The write is still tried, because the library can
  // extend a set created with an unlimited dimension; needed only selects the message if it fails.
  int32 needed = 0;
  for (int i = 0; i < rank; i++) {
    // With start 8, count 3 and stride 1 this is 11. Against a size of 10 that raises at once for
    // i > 0, but is only noted in needed for i = 0.
    int32 last = start[i] + (count[i] - 1) * stride[i] + 1;
    // Along an unlimited first dimension the set may grow.
    bool grows = i == 0 && kw.unlimited;
    if (!grows && info.dims[i] < last) {
      if (i > 0) hdf_raise(JIX_M_HDF_SD_TOOMUCH, MSG_LONGJMP, last);
      needed = last;
    }
    // The data given must hold the count in every dimension, the unlimited
    // one included: the library reads count elements from it.
    if (ddim[i] < count[i]) hdf_raise(JIX_M_HDF_SD_TOOMUCH, MSG_LONGJMP, count[i]);
  }
  int status = SDwritedata(id, start, contiguous(stride, rank) ? nullptr : stride, count, hdf_data_address(data));
  // data may be the caller's own variable, when nothing had to be converted, and that one must not
  // be deleted.
  if (data != value && (data->flags & JIX_VAR_TEMP)) JIX_Deltmp(data);
  if (status < 0) {
    if (needed >= 1) hdf_raise(JIX_M_HDF_SD_TOOMUCH, MSG_LONGJMP, needed);
    hdf_raise(JIX_M_HDF_SD_WRITEDATA, MSG_IO_LONGJMP);
  }
}

}  // namespace jix_hdf
