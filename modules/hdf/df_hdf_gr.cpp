// The general raster interface (HDF_GR_*): images of several components in
// pixel, line or component interlace, with subsets, attributes, chunking,
// compression, external storage and look-up tables.
//
// A JIX image array is three-dimensional and laid out by interlace (the
// first dimension fastest): pixel [ncomp, X, Y], line [X, ncomp, Y],
// component [X, Y, ncomp]. Image sizes are [X, Y] as the library has them.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hdf_common.hpp"
#include "hdf_routines.hpp"

namespace jix_hdf {

namespace {

// The array with its dimensions permuted: dimension i of the result is
// dimension perm[i] of a. A new temporary.
JIX_VPTR hdf_gr_transpose(JIX_VPTR a, int n, const int *perm) {
  // JIX_transpose takes the permutation as a LONG vector, so perm is copied into one. That vector
  // is freed here; a is left alone and stays the caller's to free.
  JIX_VPTR p;
  JIX_LONG *d = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, n, JIX_ARR_FILL_ZERO, &p));
  for (int i = 0; i < n; i++) d[i] = perm[i];
  JIX_VPTR args[2] = {a, p};
  JIX_VPTR result = JIX_transpose(2, args, nullptr);
  JIX_Deltmp(p);
  return result;
}

// The library copies image and attribute names whole, of whatever length it
// holds, and stores them with a 16-bit length: a name buffer holds 65535
// characters, and longer names are refused before they reach the library.
constexpr size_t kNameBytes = 65535;

// The text is zeroed and one byte longer than the longest name, so 65535 characters still leave
// room for the terminator.
struct NameBuffer {
  std::vector<char> text = std::vector<char>(kNameBytes + 1, '\0');
  char *data() { return text.data(); }
  // The last byte is cleared again because the library may have written over it; the scan for the
  // end then stops inside the buffer. After a failed call (ok false) the text is ignored and an
  // empty name is returned.
  std::string str(bool ok) {
    text[kNameBytes] = '\0';
    return ok ? std::string(text.data()) : std::string();
  }
};

int32 gr_id(JIX_VPTR v) { return JIX_LongScalar(v); }

// The array test comes first, so an array of strings is reported as not scalar rather than as a
// wrong type. The length is not tested here: hdf_gr_create and hdf_gr_setattr compare it with
// kNameBytes themselves.
std::string gr_name(JIX_VPTR v) {
  if (var_is_array(v)) raise_notscalar(v);
  if (v->type != JIX_TYP_STRING) raise_reqstr(v);
  return hdf_get_string(v, "Supplied variable name must be a STRING");
}

// Output arguments get a zero of their type before the library is called, and the real value is
// stored once the call is back.
void preset_long(JIX_VPTR v) { JIX_StoreScalarZero(v, JIX_TYP_LONG); }
void preset_name(JIX_VPTR v) { JIX_StoreScalarZero(v, JIX_TYP_BYTE); }

// Data converted to the JIX type of an HDF type: the bytes for a character
// type. The argument itself when it already has that type.
JIX_VPTR convert_to(JIX_VPTR data, int32 nt) {
  // Since the result can be the argument itself, callers keep the original pointer and release the
  // result with free_converted(data, original), not with JIX_Deltmp.
  int type = hdf_type_to_jix(nt);
  if (type == JIX_TYP_STRING) return data->type == JIX_TYP_BYTE ? data : JIX_CvtByte(1, &data);
  return JIX_VarTypeConvert(data, type);
}

// Replaces *a by its transposition, freeing the previous one when it was a
// temporary made here (not the caller's argument).
void transpose_in_place(JIX_VPTR *a, JIX_VPTR original, int n, const int *perm) {
  // The transposition is made before the old array is freed, since it reads from it. Afterwards *a
  // is a temporary in every case, so the caller's closing free_converted releases it.
  JIX_VPTR t = hdf_gr_transpose(*a, n, perm);
  free_converted(*a, original);
  *a = t;
}

// The first n LONG values of an array argument.
int64_t long_values(JIX_VPTR v, int n, int32 *out) {
  // The return value is the number of elements the argument has, not the number copied. With n =
  // 2, five elements fill out[0] and out[1] and return 5; one element fills out[0] only and
  // returns 1. Entries not filled keep what the caller put there, so callers preset them.
  JIX_VPTR l = JIX_VarTypeConvert(v, JIX_TYP_LONG);
  int64_t count = var_count(l);
  const JIX_LONG *p = var_is_array(l) ? reinterpret_cast<const JIX_LONG *>(l->value.arr->data) : &l->value.l;
  for (int i = 0; i < n && i < count; i++) out[i] = p[i];
  free_converted(l, v);
  return count;
}

// The first value of a compression parameter argument, when it has one.
bool first_parameter(JIX_VPTR prm, int32 *value) {
  // *value is written only when there is a parameter, so on false the caller's default stands.
  int32 v[1] = {0};
  if (long_values(prm, 1, v) < 1) return false;
  *value = v[0];
  return true;
}

// ---- Image geometry and subsets --------------------------------------------

struct ImageInfo {
  // The zeros matter to hdf_gr_getiminfo, which stores these fields in the caller's variables even
  // when the library call fails.
  int32 ncomp = 0, nt = 0, il = 0, n_attrs = 0;
  int32 dims[2] = {0, 0};
};

// A failure raises, so the callers can use the sizes, type and component count without a test. The
// name is discarded, but it needs a full-length buffer all the same, as the library copies it
// whole.
ImageInfo image_info(int32 ri) {
  ImageInfo info;
  NameBuffer name;
  if (GRgetiminfo(ri, name.data(), &info.ncomp, &info.nt, &info.il, info.dims, &info.n_attrs) < 0)
    hdf_raise(JIX_M_HDF_DFGR_BADINFO, MSG_LONGJMP, "image");
  return info;
}

// START, STRIDE and EDGE of an image call ([x, y] each), and INTERLACE.
struct ImageKeywords {
  // The keyword table addresses the fields by their offsets in this struct. Each *_given flag
  // tells whether the keyword was passed; without it the matching array must not be read.
  JIX_KW_RESULT_FIRST_FIELD;
  int edge_given;
  JIX_LONG edge[2];
  JIX_MEMINT edge_n;
  // There is no flag for INTERLACE: when it is absent the field is zero, which means pixel
  // interlace.
  int interlace;
  int start_given;
  JIX_LONG start[2];
  JIX_MEMINT start_n;
  int stride_given;
  JIX_LONG stride[2];
  JIX_MEMINT stride_n;
};

// The descriptors are static because the static table keeps pointers to them after this function
// returns. The 2s match the two-element fields they fill and must change with them.
const JIX_KW_ITEM *image_table() {
  using K = ImageKeywords;
  static JIX_KW_ARR_DESC edge = {JIX_KW_OFFSET(K, edge), 2, 2, JIX_KW_OFFSET(K, edge_n)};
  static JIX_KW_ARR_DESC start = {JIX_KW_OFFSET(K, start), 2, 2, JIX_KW_OFFSET(K, start_n)};
  static JIX_KW_ARR_DESC stride = {JIX_KW_OFFSET(K, stride), 2, 2, JIX_KW_OFFSET(K, stride_n)};
  static const JIX_KW_ITEM table[] = {
      {"EDGE", JIX_TYP_LONG, 1, JIX_KW_ARRAY | JIX_KW_ZERO, JIX_KW_OFFSET(K, edge_given), &edge},
      {"INTERLACE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, interlace)},
      {"START", JIX_TYP_LONG, 1, JIX_KW_ARRAY | JIX_KW_ZERO, JIX_KW_OFFSET(K, start_given), &start},
      {"STRIDE", JIX_TYP_LONG, 1, JIX_KW_ARRAY | JIX_KW_ZERO, JIX_KW_OFFSET(K, stride_given), &stride},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  return table;
}

// The start of a subset, refused outside the image.
void subset_start(const ImageKeywords &kw, const int32 *dims, int32 *start) {
  // Without START the subset begins at [0, 0]. Positions count from zero: in a 100 by 50 image
  // [99, 49] is the last one accepted, and [100, 0] raises.
  start[0] = start[1] = 0;
  if (!kw.start_given) return;
  start[0] = kw.start[0];
  start[1] = kw.start[1];
  if (start[0] >= dims[0] || start[1] >= dims[1] || start[0] < 0 || start[1] < 0)
    hdf_raise(JIX_M_HDF_DFGR_BADSTART, MSG_LONGJMP);
}

// The stride of a subset (null without STRIDE), refused when the strided
// edges reach past the image. The products are formed in 64 bits.
int32 *subset_stride(const ImageKeywords &kw, const int32 *dims, const int32 *start, const int32 *edge,
                     int32 *stride) {
  // The null is handed on to the library as the stride, which it takes as every pixel.
  if (!kw.stride_given) return nullptr;
  stride[0] = kw.stride[0];
  stride[1] = kw.stride[1];
  // The test counts whole strides. With size 10 and start 0, stride 3 and edge 3 pass as 9, while
  // edge 4 is refused as 12.
  for (int i = 0; i < 2; i++)
    if (static_cast<int64_t>(dims[i]) - start[i] < static_cast<int64_t>(stride[i]) * edge[i])
      hdf_raise(JIX_M_HDF_DFGR_BADSTRIDE, MSG_LONGJMP);
  // A stride of zero or less gives a zero or negative product for a positive edge and passes the
  // test above, so it is caught here.
  if (stride[0] < 1 || stride[1] < 1) hdf_raise(JIX_M_HDF_DFGR_BADSTRIDE, MSG_LONGJMP);
  return stride;
}

// The permutation that takes data given in interlace k to interlace il.
const int *interlace_permutation(int k, int il) {
  // Entry i names the source dimension that becomes dimension i. From pixel to component, {1, 2,
  // 0} turns [3, 100, 50] into [100, 50, 3], and {2, 0, 1} turns it back. The two swaps are their
  // own inverses and serve both directions.
  static const int swap01[3] = {1, 0, 2}, swap12[3] = {0, 2, 1}, comp_to_pixel[3] = {2, 0, 1},
                   pixel_to_comp[3] = {1, 2, 0};
  // Codes other than 1 and 2 count as pixel interlace on both sides. Null means the data already
  // lie as wanted, and the caller skips the transposition.
  if (k != 1 && k != 2) k = 0;
  if (il != 1 && il != 2) il = 0;
  if (k == il) return nullptr;
  if (k == 1) return il == 2 ? swap12 : swap01;
  if (k == 2) return il == 1 ? swap12 : comp_to_pixel;
  return il == 1 ? swap01 : pixel_to_comp;
}

// The image array dimensions of an interlace.
void interlace_dims(int il, int32 ncomp, const int32 *edge, int32 *dims) {
  // For 3 components and an edge of [100, 50], line interlace gives [100, 3, 50], component [100,
  // 50, 3] and pixel [3, 100, 50].
  if (il == 1) {
    dims[0] = edge[0], dims[1] = ncomp, dims[2] = edge[1];
  } else if (il == 2) {
    dims[0] = edge[0], dims[1] = edge[1], dims[2] = ncomp;
  } else {
    // An unknown code ends up here as pixel interlace, the same choice as in interlace_permutation
    // and hdf_gr_readimage; the three must agree or the array shape and the data order part.
    dims[0] = ncomp, dims[1] = edge[0], dims[2] = edge[1];
  }
}

// ---- Look-up tables --------------------------------------------------------

struct LutKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int datatype_given;
  int datatype;
  // Only the value 2 has an effect, in reading and writing: it exchanges the two dimensions of the
  // table.
  int interlace;
  int nentries_given;
  int nentries;
};

const JIX_KW_ITEM *lut_table() {
  using K = LutKeywords;
  static const JIX_KW_ITEM table[] = {
      {"DATATYPE", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(K, datatype_given), JIX_KW_OFFSET(K, datatype)},
      {"INTERLACE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, interlace)},
      {"NENTRIES", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(K, nentries_given), JIX_KW_OFFSET(K, nentries)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  return table;
}

// This exchange undoes itself, so reading and writing share it.
const int kSwap2[2] = {1, 0};

}  // namespace

// ---- Interface and images --------------------------------------------------

JIX_VPTR hdf_gr_start(int, JIX_VPTR argv[], char *) {
  if (var_is_array(argv[0])) raise_notscalar(argv[0]);
  if (argv[0]->type == JIX_TYP_STRING) raise_nostring(argv[0]);
  int32 file = JIX_LongScalar(argv[0]);
  int32 id = GRstart(file);
  // The interface is recorded with its file, so that gr_image can find the file again from the
  // interface id alone.
  hdf_note_open(id, file, kOpenGrInterface);
  return JIX_GettmpLong(id);
}

void hdf_gr_end(int, JIX_VPTR argv[], char *) {
  int32 id = gr_id(argv[0]);
  // A failed GRend raises before the record is removed, so the interface stays listed as open.
  if (GRend(id) < 0) hdf_raise(JIX_M_HDF_GR_END, MSG_IO_LONGJMP, static_cast<int>(id));
  hdf_attach_remove(id, kOpenGrInterface);
}

namespace {

// An image the interface gr gave, registered under the interface's file.
JIX_VPTR gr_image(int32 gr, int32 image) {
  // Created and selected images both pass through here, which files them under the file itself
  // rather than under the interface. hdf_gr_endaccess removes the record.
  hdf_note_open(image, hdf_open_file_of(gr, kOpenGrInterface), kOpenGrImage);
  return JIX_GettmpLong(image);
}

}  // namespace

JIX_VPTR hdf_gr_fileinfo(int, JIX_VPTR argv[], char *) {
  int32 id = gr_id(argv[0]);
  preset_long(argv[1]);
  preset_long(argv[2]);
  int32 n_images = 0, n_attrs = 0;
  // A failure is not raised but returned as the status; the counts stored then are the zeros set
  // above unless the library changed them.
  intn status = GRfileinfo(id, &n_images, &n_attrs);
  store_long(argv[1], n_images);
  store_long(argv[2], n_attrs);
  return JIX_GettmpLong(status);
}

JIX_VPTR hdf_gr_create(int, JIX_VPTR argv[], char *) {
  int32 id = gr_id(argv[0]);
  std::string name = gr_name(argv[1]);
  int32 ncomp = JIX_LongScalar(argv[2]);
  int32 nt = JIX_LongScalar(argv[3]);
  int32 il = JIX_LongScalar(argv[4]);
  JIX_VPTR sizes = argv[5];
  // A scalar raises, whereas an array of the wrong form returns -2, which a caller can tell from
  // the library's FAIL (-1).
  if (!var_is_array(sizes)) raise_notarray(sizes);
  // Two sizes are read: a two-dimensional array or a shorter one is refused.
  if (sizes->value.arr->n_dim == 2 || sizes->value.arr->n_elts < 2) return JIX_GettmpLong(-2);
  if (name.size() > kNameBytes) return JIX_GettmpLong(FAIL);
  int32 dims[2] = {0, 0};
  // Only the first two elements count as X and Y; further ones are ignored.
  long_values(sizes, 2, dims);
  return gr_image(id, GRcreate(id, name.c_str(), ncomp, nt, il, dims));
}

JIX_VPTR hdf_gr_select(int, JIX_VPTR argv[], char *) {
  int32 gr = gr_id(argv[0]);
  return gr_image(gr, GRselect(gr, JIX_LongScalar(argv[1])));
}

void hdf_gr_endaccess(int, JIX_VPTR argv[], char *) {
  int32 id = gr_id(argv[0]);
  // As in hdf_gr_end, the record goes only after the library has let go of the image.
  if (GRendaccess(id) < 0) hdf_raise(JIX_M_HDF_GR_ENDACCESS, MSG_IO_LONGJMP, static_cast<int>(id));
  hdf_attach_remove(id, kOpenGrImage);
}

JIX_VPTR hdf_gr_nametoindex(int, JIX_VPTR argv[], char *) {
  int32 id = gr_id(argv[0]);
  std::string name = gr_name(argv[1]);
  return JIX_GettmpLong(GRnametoindex(id, name.c_str()));
}

JIX_VPTR hdf_gr_reftoindex(int, JIX_VPTR argv[], char *) {
  int32 id = gr_id(argv[0]);
  if (var_is_array(argv[1])) raise_notscalar(argv[1]);
  // References are unsigned 16-bit numbers, hence UINT and not a signed type. The value is taken
  // out before the converted temporary is freed.
  JIX_VPTR ref = JIX_VarTypeConvert(argv[1], JIX_TYP_UINT);
  uint16 r = ref->value.ui;
  free_converted(ref, argv[1]);
  return JIX_GettmpLong(GRreftoindex(id, r));
}

JIX_VPTR hdf_gr_idtoref(int, JIX_VPTR argv[], char *) {
  JIX_VPTR v = JIX_Gettmp();
  // The result is UINT because a reference above 32767 would turn negative in a signed 16-bit
  // integer.
  v->type = JIX_TYP_UINT;
  v->value.ui = GRidtoref(gr_id(argv[0]));
  return v;
}

JIX_VPTR hdf_gr_getiminfo(int, JIX_VPTR argv[], char *) {
  int32 id = gr_id(argv[0]);
  preset_name(argv[1]);
  for (int i = 2; i < 7; i++) preset_long(argv[i]);
  NameBuffer name;
  ImageInfo info;
  // Unlike image_info, this returns a failure as the status. The name is then stored empty, and
  // the numbers are zero where the library set none.
  intn status = GRgetiminfo(id, name.data(), &info.ncomp, &info.nt, &info.il, info.dims, &info.n_attrs);
  hdf_store_string(name.str(status >= 0), argv[1]);
  store_long(argv[2], info.ncomp);
  store_long(argv[3], info.nt);
  store_long(argv[4], info.il);
  store_longs(argv[5], 2, info.dims);
  store_long(argv[6], info.n_attrs);
  return JIX_GettmpLong(status);
}

JIX_VPTR hdf_gr_readimage(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<ImageKeywords> kw;
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, image_table(), 1, plain);
  int32 ri = gr_id(plain[0]);
  require_named(plain[1]);
  ImageInfo info = image_info(ri);
  // Without EDGE the whole image size is asked for, whatever START says. A START of 10 on a size
  // of 100 then ends at 109, which lies outside, so a start other than [0, 0] needs an EDGE.
  int32 edge[2] = {info.dims[0], info.dims[1]};
  if (kw.edge_given) edge[0] = kw.edge[0], edge[1] = kw.edge[1];
  int32 start[2], stride_buf[2];
  subset_start(kw, info.dims, start);
  int32 *stride = subset_stride(kw, info.dims, start, edge, stride_buf);
  // A subset that reaches past the image is the library's failure; it is
  // answered here, as the library leaks its buffer when it refuses one.
  if (edge[0] < 1 || edge[1] < 1) {
    // The output variable is left untouched here, since no array can be made with a dimension
    // below 1. A subset that is merely too large does store an array of zeros.
    return JIX_GettmpLong(FAIL);
  }
  // The last pixel read is start + (edge - 1) * stride. For size 10, start 4, edge 3 and stride 2
  // that is 8, inside. The product is formed in 64 bits so that a huge edge cannot wrap round into
  // the image.
  bool inside = true;
  for (int i = 0; i < 2; i++)
    inside = inside && start[i] + static_cast<int64_t>(edge[i] - 1) * (stride ? stride[i] : 1) < info.dims[i];
  int32 dims[3];
  interlace_dims(kw.interlace, info.ncomp, edge, dims);
  // Cleared, so that a read the library refuses hands out zeros rather than
  // whatever the memory held.
  JIX_VPTR image;
  char *data = hdf_make_temp_array(hdf_type_to_jix_bytes(info.nt), 3, dims, JIX_ARR_FILL_ZERO, &image);
  // The code given to the library is reduced the same way interlace_dims chose the shape, so that
  // the data arrive in the order of the array.
  int il = kw.interlace == 1 || kw.interlace == 2 ? kw.interlace : 0;
  // The interlace applies to the read that follows and must be requested before it. The image is
  // freed first on failure, because hdf_raise does not come back.
  if (GRreqimageil(ri, il) < 0) {
    JIX_Deltmp(image);
    hdf_raise(JIX_M_HDF_DFGR_BADINFO, MSG_LONGJMP, "image");
  }
  // Outside the image the library is not called at all; the variable receives the cleared array
  // together with FAIL.
  intn status = inside ? GRreadimage(ri, start, stride, edge, data) : FAIL;
  store_value(plain[1], image);
  return JIX_GettmpLong(status);
}

// The data are converted to the image's type, brought to three dimensions and then to the
// interlace the image was created with, which is the order GRwriteimage expects. Only after that
// can the sizes be read from the dimensions. From the conversion on, every way out must release
// data through free_converted.
JIX_VPTR hdf_gr_writeimage(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<ImageKeywords> kw;
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, image_table(), 1, plain);
  int32 ri = gr_id(plain[0]);
  JIX_VPTR original = plain[1];
  require_data_array(original);
  ImageInfo info = image_info(ri);
  JIX_VPTR data = convert_to(original, info.nt);
  int n_dim = data->value.arr->n_dim;
  if (n_dim == 2) {
    // One component in front, without touching the caller's array.
    JIX_MEMINT d[3] = {1, data->value.arr->dim[0], data->value.arr->dim[1]};
    JIX_VPTR flat;
    char *p = JIX_MakeTempArray(data->type, 3, d, JIX_ARR_FILL_NONE, &flat);
    // A leading dimension of 1 leaves the order of the elements as it was, so [100, 50] becomes
    // [1, 100, 50] by a plain copy of the bytes.
    std::memcpy(p, data->value.arr->data, static_cast<size_t>(data->value.arr->arr_len));
    // The conversion is freed before data moves on to the new array. From then on data differs
    // from original, and the later free_converted releases it.
    free_converted(data, original);
    data = flat;
  } else if (n_dim != 3) {
    free_converted(data, original);
    hdf_raise(JIX_M_HDF_DFGR_BADDIM, MSG_LONGJMP, "Image", n_dim, 3);
  }
  int il = info.il == 1 || info.il == 2 ? info.il : 0;
  // INTERLACE describes the caller's array and il the image. Given in pixel order for a line
  // image, [3, 100, 50] becomes [100, 3, 50].
  if (const int *perm = interlace_permutation(kw.interlace, il)) transpose_in_place(&data, original, 3, perm);
  const JIX_MEMINT *d = data->value.arr->dim;
  // The dimensions are now in the image's interlace, so il and not the keyword tells which one is
  // which. For [100, 3, 50] with il 1, x is 100, ncomp 3 and y 50.
  JIX_MEMINT x = il == 0 ? d[1] : d[0];
  JIX_MEMINT y = il == 2 ? d[1] : d[2];
  JIX_MEMINT ncomp = il == 0 ? d[0] : il == 1 ? d[1] : d[2];
  // The library takes the component count from the image, not from the array; with fewer
  // components here it would read past the end of the data.
  if (ncomp != info.ncomp) {
    free_converted(data, original);
    hdf_raise(JIX_M_HDF_DFGR_BADCOMP, MSG_LONGJMP, static_cast<int>(ncomp), static_cast<int>(info.ncomp));
  }
  // Array dimensions can be wider than the library's 32-bit sizes, so they are capped instead of
  // being cut to their low bits.
  int32 edge[2] = {static_cast<int32>(std::min<JIX_MEMINT>(x, INT32_MAX)),
                   static_cast<int32>(std::min<JIX_MEMINT>(y, INT32_MAX))};
  if (kw.edge_given)
    for (int i = 0; i < 2; i++) {
      // EDGE can only lower the extent, never raise it above what the array holds.
      edge[i] = std::min<int32>(edge[i], kw.edge[i]);
      // A negative edge goes on as 0, which keeps it out of the stride product and the library
      // call.
      if (edge[i] < 1) edge[i] = 0;
    }
  int32 start[2], stride_buf[2];
  int32 *stride;
  // Both checks raise, and the converted array would be lost with them; it is freed here and the
  // error passed on unchanged.
  try {
    subset_start(kw, info.dims, start);
    stride = subset_stride(kw, info.dims, start, edge, stride_buf);
  } catch (...) {
    free_converted(data, original);
    throw;
  }
  intn status = GRwriteimage(ri, start, stride, edge, data->value.arr->data);
  free_converted(data, original);
  return JIX_GettmpLong(status);
}

// ---- Compression, chunks and external storage ------------------------------

JIX_VPTR hdf_gr_setcompress(int, JIX_VPTR argv[], char *) {
  int32 ri = gr_id(argv[0]);
  int32 type = JIX_LongScalar(argv[1]);
  comp_info cinfo;
  // Cleared, so that a type without a parameter, or one whose argument is empty, hands the library
  // zeros rather than stack contents.
  std::memset(&cinfo, 0, sizeof cinfo);
  int32 prm = 0;
  // The third argument is read for these two types only. comp_info is a union, so just the member
  // of the chosen type is set.
  if ((type == COMP_CODE_SKPHUFF || type == COMP_CODE_DEFLATE) && first_parameter(argv[2], &prm)) {
    if (type == COMP_CODE_SKPHUFF)
      cinfo.skphuff.skp_size = prm;
    else
      cinfo.deflate.level = prm;
  }
  return JIX_GettmpLong(GRsetcompress(ri, static_cast<comp_coder_t>(type), &cinfo));
}

JIX_VPTR hdf_gr_setchunk(int, JIX_VPTR argv[], char *) {
  int32 ri = gr_id(argv[0]);
  if (!var_is_array(argv[1])) raise_notarray(argv[1]);
  int32 lengths[2] = {0, 0};
  // Fewer than two lengths raise, as the zero left in the second would otherwise pass for a chunk
  // size. Elements after the second are ignored.
  if (long_values(argv[1], 2, lengths) < 2) hdf_raise(JIX_M_HDF_DFGR_BADCHUNKSIZE, MSG_LONGJMP);
  int32 type = JIX_LongScalar(argv[2]);
  HDF_CHUNK_DEF def;
  std::memset(&def, 0, sizeof def);
  // HDF_CHUNK_DEF is a union whose plain and compressed forms both begin with the chunk lengths,
  // so filling comp serves both flag values below.
  def.comp.chunk_lengths[0] = lengths[0];
  def.comp.chunk_lengths[1] = lengths[1];
  def.comp.comp_type = type;
  int32 prm = 0;
  if ((type == COMP_CODE_SKPHUFF || type == COMP_CODE_DEFLATE) && first_parameter(argv[3], &prm)) {
    if (type == COMP_CODE_SKPHUFF)
      def.comp.cinfo.skphuff.skp_size = prm;
    else
      def.comp.cinfo.deflate.level = prm;
  }
  // Type 0 is no compression; any other type adds HDF_COMP, which makes the library read comp_type
  // and cinfo as well.
  return JIX_GettmpLong(GRsetchunk(ri, def, type == 0 ? HDF_CHUNK : (HDF_CHUNK | HDF_COMP)));
}

JIX_VPTR hdf_gr_getchunkinfo(int, JIX_VPTR argv[], char *) {
  int32 ri = gr_id(argv[0]);
  preset_long(argv[2]);
  HDF_CHUNK_DEF def;
  std::memset(&def, 0, sizeof def);
  int32 flags = 0;
  intn status = GRgetchunkinfo(ri, &def, &flags);
  // The lengths lie at the same place in each form of the union, so they can be read without
  // looking at flags. If the library filled nothing in, they are the zeros set above.
  store_longs(argv[1], 2, def.chunk_lengths);
  store_long(argv[2], flags);
  return JIX_GettmpLong(status);
}

JIX_VPTR hdf_gr_setchunkcache(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpLong(GRsetchunkcache(gr_id(argv[0]), JIX_LongScalar(argv[1]), JIX_LongScalar(argv[2])));
}

JIX_VPTR hdf_gr_setexternalfile(int, JIX_VPTR argv[], char *) {
  int32 ri = gr_id(argv[0]);
  std::string file = gr_name(argv[1]);
  return JIX_GettmpLong(GRsetexternalfile(ri, file.c_str(), JIX_LongScalar(argv[2])));
}

// ---- Attributes ------------------------------------------------------------

JIX_VPTR hdf_gr_setattr(int, JIX_VPTR argv[], char *) {
  int32 id = gr_id(argv[0]);
  std::string name = gr_name(argv[1]);
  int32 nt = JIX_LongScalar(argv[2]);
  int32 count = JIX_LongScalar(argv[3]);
  JIX_VPTR values = argv[4];
  if (name.size() > kNameBytes) return JIX_GettmpLong(FAIL);
  JIX_VPTR data = convert_to(values, nt);
  // The library reads count values from the address, so a shorter array raises. Surplus values are
  // allowed and not written: 8 values with a count of 5 store the first 5.
  if (var_count(data) < count || hdf_data_address(data) == nullptr) {
    free_converted(data, values);
    hdf_raise(JIX_M_HDF_DFGR_BADCOUNT, MSG_LONGJMP);
  }
  intn status = GRsetattr(id, name.c_str(), nt, count, hdf_data_address(data));
  free_converted(data, values);
  return JIX_GettmpLong(status);
}

JIX_VPTR hdf_gr_findattr(int, JIX_VPTR argv[], char *) {
  int32 id = gr_id(argv[0]);
  std::string name = gr_name(argv[1]);
  return JIX_GettmpLong(GRfindattr(id, name.c_str()));
}

JIX_VPTR hdf_gr_attrinfo(int, JIX_VPTR argv[], char *) {
  int32 id = gr_id(argv[0]);
  int32 index = JIX_LongScalar(argv[1]);
  preset_name(argv[2]);
  preset_long(argv[3]);
  preset_long(argv[4]);
  NameBuffer name;
  int32 nt = 0, count = 0;
  // A bad index comes back as the status, with an empty name; hdf_gr_getattr raises for it
  // instead.
  intn status = GRattrinfo(id, index, name.data(), &nt, &count);
  hdf_store_string(name.str(status >= 0), argv[2]);
  store_long(argv[3], nt);
  store_long(argv[4], count);
  return JIX_GettmpLong(status);
}

JIX_VPTR hdf_gr_getattr(int, JIX_VPTR argv[], char *) {
  int32 id = gr_id(argv[0]);
  int32 index = JIX_LongScalar(argv[1]);
  NameBuffer name;
  int32 nt = 0, count = 0;
  // The type and count have to be known before the values are read, as they size the vector below;
  // a count under 1 could not make one.
  if (GRattrinfo(id, index, name.data(), &nt, &count) < 0 || count < 1)
    hdf_raise(JIX_M_HDF_DFGR_BADINFO, MSG_LONGJMP, "attribute");
  int type = hdf_type_to_jix(nt);
  JIX_VPTR values;
  // Character attributes are read into bytes, since the library writes raw characters and cannot
  // fill a string variable.
  char *d = JIX_MakeTempVector(type == JIX_TYP_STRING ? JIX_TYP_BYTE : type, count, JIX_ARR_FILL_ZERO, &values);
  intn status = GRgetattr(id, index, d);
  // The bytes become a string only after the read, and the byte vector is freed once converted. A
  // failed read still stores its zero-filled result along with the status.
  if (type == JIX_TYP_STRING) {
    JIX_VPTR text = JIX_CvtString(1, &values, nullptr);
    JIX_Deltmp(values);
    values = text;
  }
  store_value(argv[2], values);
  return JIX_GettmpLong(status);
}

// ---- Look-up tables --------------------------------------------------------

JIX_VPTR hdf_gr_getlutid(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpLong(GRgetlutid(gr_id(argv[0]), JIX_LongScalar(argv[1])));
}

JIX_VPTR hdf_gr_luttoref(int, JIX_VPTR argv[], char *) {
  JIX_VPTR v = JIX_Gettmp();
  // UINT for the same reason as in hdf_gr_idtoref.
  v->type = JIX_TYP_UINT;
  v->value.ui = GRluttoref(gr_id(argv[0]));
  return v;
}

JIX_VPTR hdf_gr_getlutinfo(int, JIX_VPTR argv[], char *) {
  int32 id = gr_id(argv[0]);
  for (int i = 1; i < 5; i++) preset_long(argv[i]);
  int32 ncomp = 0, nt = 0, il = 0, n = 0;
  // Failure is reported by the status alone, so an image can be asked about its table without an
  // error being raised.
  intn status = GRgetlutinfo(id, &ncomp, &nt, &il, &n);
  store_long(argv[1], ncomp);
  store_long(argv[2], nt);
  store_long(argv[3], il);
  store_long(argv[4], n);
  return JIX_GettmpLong(status);
}

JIX_VPTR hdf_gr_readlut(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<LutKeywords> kw;
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, lut_table(), 1, plain);
  int32 id = gr_id(plain[0]);
  int32 ncomp = 0, nt = 0, il = 0, n = 0;
  // A table without entries (an image without a palette) has nothing to read.
  if (GRgetlutinfo(id, &ncomp, &nt, &il, &n) < 0 || ncomp < 1 || n < 1)
    hdf_raise(JIX_M_HDF_DFGR_BADINFO, MSG_LONGJMP, "lut");
  int32 dims[2] = {ncomp, n};
  JIX_VPTR lut;
  char *d = hdf_make_temp_array(hdf_type_to_jix_bytes(nt), 2, dims, JIX_ARR_FILL_ZERO, &lut);
  intn status = GRreadlut(id, d);
  // The table is read as [ncomp, entries]. INTERLACE 2 turns [3, 256] into [256, 3]; other values
  // leave it as read.
  if (kw.interlace == 2) {
    JIX_VPTR t = hdf_gr_transpose(lut, 2, kSwap2);
    JIX_Deltmp(lut);
    lut = t;
  }
  store_value(plain[1], lut);
  return JIX_GettmpLong(status);
}

JIX_VPTR hdf_gr_writelut(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<LutKeywords> kw;
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, lut_table(), 1, plain);
  int32 id = gr_id(plain[0]);
  int32 nt = kw.datatype_given ? kw.datatype : DFNT_UINT8;
  JIX_VPTR original = plain[1];
  require_data_array(original);
  // Tested before the conversion, so there is no temporary to free when it raises.
  if (original->value.arr->n_dim != 2) hdf_raise(JIX_M_HDF_DFGR_BADPALSIZE, MSG_LONGJMP);
  JIX_VPTR data = convert_to(original, nt);
  // This has to come before the dimensions are read: [256, 3] becomes [3, 256], giving 3
  // components and 256 entries.
  if (kw.interlace == 2) transpose_in_place(&data, original, 2, kSwap2);
  int32 ncomp = static_cast<int32>(data->value.arr->dim[0]);
  int32 n = static_cast<int32>(data->value.arr->dim[1]);
  // NENTRIES can shorten the table but not lengthen it past the array, as the library reads n
  // entries from the data.
  if (kw.nentries_given) n = std::min<int32>(n, kw.nentries);
  // Pixel interlace is right whatever the keyword said, because the data have been brought to
  // [ncomp, entries] by now.
  intn status = GRwritelut(id, ncomp, nt, MFGR_INTERLACE_PIXEL, n, data->value.arr->data);
  free_converted(data, original);
  return JIX_GettmpLong(status);
}

}  // namespace jix_hdf
