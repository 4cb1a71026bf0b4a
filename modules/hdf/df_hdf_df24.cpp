// The single-file 24-bit raster routines (DF24): images of three components
// per pixel, [3, width, height] pixel-, [width, 3, height] line- and
// [width, height, 3] plane-interlaced.
#include <string>

#include "hdf_common.hpp"
#include "hdf_raster.hpp"
#include "hdf_routines.hpp"

namespace jix_hdf {

namespace {

// The image dimensions of an interlace.
void interlace_dims(int il, int32 x, int32 y, int32 *dims) {
  // The codes are 0 for pixel, 1 for line and 2 for plane interlace; a code other than 1 or 2
  // takes the pixel layout. With x = 640 and y = 480, code 1 gives [640, 3, 480].
  if (il == 1) {
    dims[0] = x, dims[1] = 3, dims[2] = y;
  } else if (il == 2) {
    dims[0] = x, dims[1] = y, dims[2] = 3;
  } else {
    dims[0] = 3, dims[1] = x, dims[2] = y;
  }
}

}  // namespace

void hdf_df24_addimage(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<RasterKeywords> kw;
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, raster_keyword_table(), 1, plain);
  if (kw.imcomp) hdf_raise(JIX_M_HDF_DF24_IMCOMP, MSG_IO_LONGJMP);
  std::string file = hdf_get_filename(plain[0], 0);
  hdf_refuse_damaged(file);  // the image is added to a file that exists
  JIX_VPTR image = plain[1];
  if (!var_is_array(image)) raise_notarray(image);
  // Either the caller's own variable or a converted temporary, so every exit from here on passes
  // both pointers to free_converted.
  JIX_VPTR bytes = image->type == JIX_TYP_BYTE ? image : JIX_CvtByte(1, &image);
  const JIX_ARRAY *a = bytes->value.arr;
  if (a->n_dim != 3) {
    free_converted(bytes, image);
    hdf_raise(JIX_M_HDF_DF24_DATA_NOT3D, MSG_LONGJMP, JIX_VarName(image));
  }
  // The first dimension of 3 tells the interlace; the others are the sizes.
  int il = a->dim[0] == 3 ? 0 : a->dim[1] == 3 ? 1 : a->dim[2] == 3 ? 2 : -1;
  // The test runs from the first dimension, so a [3, 3, 100] array counts as pixel-interlaced; -1
  // means that no dimension is 3.
  if (il < 0) {
    free_converted(bytes, image);
    hdf_raise(JIX_M_HDF_RIG_INTERLACE_UNSURE, MSG_LONGJMP, JIX_VarName(image));
  }
  int32 sizes[2];
  // Keeps the two remaining dimensions in order: [640, 3, 480] has il = 1 and leaves sizes = {640,
  // 480}, width before height.
  for (int i = 0, k = 0; i < 3; i++)
    if (i != il) sizes[k++] = static_cast<int32>(a->dim[i]);
  // Interlace and compression are settings of the DF24 interface that apply to the write below, so
  // they come first. An exception here must still release the converted bytes.
  try {
    if (DF24setil(il) < 0) hdf_raise(JIX_M_HDF_RIG_INTERLACE, MSG_IO_LONGJMP, JIX_VarName(image));
    comp_info cinfo;
    bool chosen = false;
    int32 type = raster_compression(kw, false, &cinfo, &chosen);
    if (chosen && DF24setcompress(type, &cinfo) < 0) hdf_raise(JIX_M_HDF_RIG_SETCOMPRESS, MSG_IO_LONGJMP);
  } catch (...) {
    free_converted(bytes, image);
    throw;
  }
  // The status is held so that the temporary is released before a failure is raised.
  intn status = DF24addimage(file.c_str(), a->data, sizes[0], sizes[1]);
  free_converted(bytes, image);
  if (status < 0) hdf_raise(JIX_M_HDF_RIG_PUTIMAGE, MSG_IO_LONGJMP, file.c_str());
}

// Each field is nonzero when its keyword was set to a nonzero value; the table in
// hdf_df24_getimage fills them by offset.
struct Df24GetKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int line;
  int pixel;
  int plane;
};

void hdf_df24_getimage(int argc, JIX_VPTR argv[], char *argk) {
  using K = Df24GetKeywords;
  static const JIX_KW_ITEM table[] = {{"LINE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, line)},
                                      {"PIXEL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, pixel)},
                                      {"PLANE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, plane)},
                                      {nullptr, 0, 0, 0, nullptr, nullptr}};
  jixmod::Keywords<K> kw;
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, table, 1, plain);
  std::string file = hdf_get_filename(plain[0], 1);
  JIX_VPTR out = plain[1];
  require_named(out);
  int32 x = 0, y = 0;
  intn stored = 0;
  // DF24getdims moves to the next image of the file, and the DF24getimage call below reads that
  // same image, so repeated calls step through the file.
  if (DF24getdims(file.c_str(), &x, &y, &stored) < 0) hdf_raise(JIX_M_HDF_RIG_DIMFAILED, MSG_IO_LONGJMP);
  int set = (kw.line != 0) + (kw.pixel != 0) + (kw.plane != 0);
  if (set > 1) hdf_raise(JIX_M_HDF_RIG_INTERLACE_ONLYONE, MSG_LONGJMP, file.c_str());
  // Without a keyword the image is delivered in the interlace it is stored with.
  int il = kw.line ? 1 : kw.pixel ? 0 : kw.plane ? 2 : static_cast<int>(stored);
  int32 dims[3];
  interlace_dims(il, x, y, dims);
  // Read in place when the output already has the image's shape.
  JIX_VPTR image = nullptr;
  void *data;
  const JIX_ARRAY *a = var_is_array(out) ? out->value.arr : nullptr;
  if (out->type == JIX_TYP_BYTE && a && a->n_dim == 3 && a->dim[0] == dims[0] && a->dim[1] == dims[1] &&
      a->dim[2] == dims[2]) {
    data = a->data;
  } else {
    // The output holds -1 until the read succeeds, so a failure below leaves -1 there; the
    // in-place branch has no such marker.
    store_long(out, -1);
    data = hdf_make_temp_array(JIX_TYP_BYTE, 3, dims, JIX_ARR_FILL_NONE, &image);
  }
  // The requested interlace has to be set before the read, as it decides how the library lays out
  // data, and must match dims. On failure image is null if reading in place, and there is nothing
  // to delete.
  if (DF24reqil(il) < 0) {
    if (image) JIX_Deltmp(image);
    hdf_raise(JIX_M_HDF_RIG_INTERLACE, MSG_IO_LONGJMP, file.c_str());
  }
  if (DF24getimage(file.c_str(), data, x, y) < 0) {
    if (image) JIX_Deltmp(image);
    hdf_raise(JIX_M_HDF_RIG_GETIMAGE, MSG_IO_LONGJMP, file.c_str());
  }
  if (image) store_value(out, image);
}

void hdf_df24_getinfo(int, JIX_VPTR argv[], char *) {
  std::string file = hdf_get_filename(argv[0], 1);
  for (int i = 1; i < 4; i++) require_named(argv[i]);
  int32 x = 0, y = 0;
  intn il = 0;
  // Outputs are stored only after this succeeds, so a failure leaves them as they were. The call
  // also advances the interface to the next image.
  if (DF24getdims(file.c_str(), &x, &y, &il) < 0) hdf_raise(JIX_M_HDF_RIG_DIMFAILED, MSG_IO_LONGJMP);
  store_long(argv[1], x);
  store_long(argv[2], y);
  store_long(argv[3], il);
}

void hdf_df24_readref(int, JIX_VPTR argv[], char *) {
  ref_routine(argv, DF24readref, JIX_M_HDF_RIG_REFNO_NOT_FOUND);
}

// Makes the next dimension query or read start again at the first image of the file.
void hdf_df24_restart(int, JIX_VPTR[], char *) {
  if (DF24restart() < 0) hdf_raise(JIX_M_HDF_DF24_RESTART, MSG_IO_LONGJMP);
}

JIX_VPTR hdf_df24_nimages(int, JIX_VPTR argv[], char *) { return file_count(argv, DF24nimages); }

JIX_VPTR hdf_df24_lastref(int, JIX_VPTR[], char *) { return raster_uint(DF24lastref()); }

}  // namespace jix_hdf
