// The single-file 8-bit raster (DFR8) and palette (DFP) routines. They name
// the file in every call; the library opens and closes it each time.
#include <cstring>
#include <string>

#include "hdf_common.hpp"
#include "hdf_raster.hpp"
#include "hdf_routines.hpp"

namespace jix_hdf {

namespace {

// Three colour bytes for each of 256 entries, 3 * 256 = 768. This is the size the DFR8 and DFP
// calls read or write through the bare pointer they get, so each palette is checked against it or
// allocated with it.
constexpr int kPaletteBytes = 768;

// A palette argument as BYTE: a vector of 768 or an array [3, 256]. With
// allow_zero the BYTE scalar 0 means no palette (null result).
struct PaletteArg {
  // original is the caller's variable and bytes the BYTE form of it; the two are equal when no
  // conversion was needed. Both are kept because free_converted needs the pair to tell a temporary
  // from the caller's own variable.
  JIX_VPTR original = nullptr;
  JIX_VPTR bytes = nullptr;
  ~PaletteArg() { free_converted(bytes, original); }
  // Null after a scalar 0 was accepted; set_palette turns that into a library call with a null
  // palette.
  uint8 *data() const { return bytes ? reinterpret_cast<uint8 *>(bytes->value.arr->data) : nullptr; }
};

void hdf_palette_arg(JIX_VPTR v, bool allow_zero, PaletteArg &out) {
  out.original = v;
  // A variable of another type is converted first, so the shape and zero tests below both look at
  // the BYTE result. out.bytes is set before the tests, so the holder already knows the temporary
  // when one of them raises.
  out.bytes = v->type == JIX_TYP_BYTE ? v : JIX_CvtByte(1, &v);
  JIX_VPTR b = out.bytes;
  // Scalars end here: with allow_zero a 0 leaves bytes null and returns, any other scalar is
  // refused as not being an array. The DFP writers pass false, so for them 0 is refused too.
  if (!var_is_array(b)) {
    if (allow_zero && b->value.c == 0) {
      free_converted(out.bytes, out.original);
      out.bytes = nullptr;
      return;
    }
    raise_notarray(v);
  }
  const JIX_ARRAY *a = b->value.arr;
  // The element count alone is not enough. An array [256, 3] also has 768 elements, but its bytes
  // would lie colour plane by colour plane instead of as 256 triples, so it is refused.
  bool ok = (a->n_dim == 1 && a->dim[0] == kPaletteBytes) || (a->n_dim == 2 && a->dim[0] == 3 && a->dim[1] == 256);
  if (!ok) hdf_raise(JIX_M_HDF_DFR8_BADPAL, MSG_LONGJMP, JIX_VarName(v));
}

void set_palette(JIX_VPTR v) {
  PaletteArg pal;
  hdf_palette_arg(v, true, pal);
  if (pal.data()) {
    if (DFR8setpalette(pal.data()) < 0) hdf_raise(JIX_M_HDF_DFR8_SETPAL, MSG_IO_LONGJMP);
  } else if (DFR8setpalette(nullptr) < 0) {
    hdf_raise(JIX_M_HDF_DFR8_SETPAL_NULL, MSG_IO_LONGJMP);
  }
}

// A BYTE [3, 256] temporary for a palette read.
JIX_VPTR palette_buffer(uint8 **data) {
  JIX_MEMINT d[2] = {3, 256};
  JIX_VPTR v;
  *data = reinterpret_cast<uint8 *>(JIX_MakeTempArray(JIX_TYP_BYTE, 2, d, JIX_ARR_FILL_NONE, &v));
  return v;
}

}  // namespace

// ---- Reference and count routines of the single-file image interfaces -------

void ref_routine(JIX_VPTR argv[], RefCall call, int message) {
  std::string file = hdf_get_filename(argv[0], 1);
  int32 ref = JIX_LongScalar(argv[1]);
  if (call(file.c_str(), static_cast<uint16>(ref)) < 0)
    hdf_raise(message, MSG_IO_LONGJMP, static_cast<int>(ref), JIX_VarName(argv[1]), file.c_str());
}

JIX_VPTR file_count(JIX_VPTR argv[], intn (*call)(const char *)) {
  std::string file = hdf_get_filename(argv[0], 1);
  // The library's result is returned as a LONG without a test, so a negative status reaches the
  // caller as the function value and no message is raised.
  return JIX_GettmpLong(call(file.c_str()));
}

// References are unsigned 16-bit numbers. As an INT, 40000 would show up as -25536, hence the UINT
// result.
JIX_VPTR raster_uint(uint16 value) {
  JIX_VPTR v = JIX_Gettmp();
  v->type = JIX_TYP_UINT;
  v->value.ui = value;
  return v;
}

// ---- Compression keywords of the image writers -----------------------------

const JIX_KW_ITEM *raster_keyword_table() {
  using K = RasterKeywords;
  // FORCE_BASELINE is the one entry with a separate "given" field, because an explicit 0 means
  // something different from leaving it out. For the others a zero value or null pointer is the
  // same as absent. The entry with a null name ends the table.
  static const JIX_KW_ITEM table[] = {
      {"FORCE_BASELINE", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(K, force_given),
       JIX_KW_OFFSET(K, force_baseline)},
      {"IMCOMP", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, imcomp)},
      {"JPEG", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, jpeg)},
      {"PALETTE", 0, 2, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, palette)},
      {"QUALITY", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, quality)},
      {"RLE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, rle)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  return table;
}

int32 raster_compression(const RasterKeywords &kw, bool imcomp_allowed, comp_info *cinfo, bool *chosen) {
  // Cleared first because just the JPEG branch fills in fields; for the other schemes the library
  // gets a zeroed structure.
  std::memset(cinfo, 0, sizeof *cinfo);
  int32 type = COMP_NONE;
  int count = 0;
  if (kw.imcomp) {
    // IMCOMP is accepted only when the caller of this function allows it. The DFR8 writers allow
    // it when PALETTE is given in the same call.
    if (!imcomp_allowed) hdf_raise(JIX_M_HDF_DFR8_PUTIMAGE_IMCOMP, MSG_IO_LONGJMP);
    type = COMP_IMCOMP;
    count++;
  }
  if (kw.rle) {
    type = COMP_RLE;
    count++;
  }
  // Any of the three keywords selects JPEG. FORCE_BASELINE=0 alone therefore gives JPEG with
  // quality 75 and force_baseline 0, while QUALITY=50 alone gives quality 50 and force_baseline 1.
  if (kw.jpeg || kw.force_given || kw.quality) {
    int quality = 75;
    if (kw.quality) {
      if (var_is_array(kw.quality)) raise_notscalar(kw.quality);
      quality = JIX_LongScalar(kw.quality);
      if (quality < 0 || quality > 100) hdf_raise(JIX_M_HDF_RIG_JPEG_QUALITY, MSG_LONGJMP);
    }
    cinfo->jpeg.quality = quality;
    cinfo->jpeg.force_baseline = kw.force_given ? (kw.force_baseline != 0) : 1;
    type = COMP_JPEG;
    count++;
  }
  // Each scheme adds one to count, so RLE together with QUALITY makes 2 and is refused, whereas
  // JPEG with QUALITY is one scheme and makes 1. With no keyword the type stays COMP_NONE and
  // *chosen is false.
  if (count > 1) hdf_raise(JIX_M_HDF_RIG_SETCOMPRESS_CONFLICT, MSG_LONGJMP);
  *chosen = count > 0;
  return type;
}

namespace {

void hdf_dfr8_write(int argc, JIX_VPTR argv[], char *argk, bool add) {
  jixmod::Keywords<RasterKeywords> kw;
  JIX_VPTR plain[3];
  kw.process(argc, argv, argk, raster_keyword_table(), 3, plain);
  // Palette and compression are settings that the library keeps and applies when an image is
  // written, so both must be made before the put or add call below.
  if (kw.palette) set_palette(kw.palette);
  comp_info cinfo;
  bool chosen = false;
  int32 type = raster_compression(kw, kw.palette != nullptr, &cinfo, &chosen);
  if (DFR8setcompress(type, &cinfo) < 0) hdf_raise(JIX_M_HDF_RIG_SETCOMPRESS, MSG_IO_LONGJMP);
  std::string file = hdf_get_filename(plain[0], 0);
  if (add) hdf_refuse_damaged(file);  // the image is added to a file that exists
  JIX_VPTR image = plain[1];
  if (!var_is_array(image)) raise_notarray(image);
  JIX_VPTR bytes = image->type == JIX_TYP_BYTE ? image : JIX_CvtByte(1, &image);
  // Copied out because bytes may be a temporary that is freed before the message is raised.
  int n_dim = bytes->value.arr->n_dim;
  if (n_dim != 2) {
    free_converted(bytes, image);
    hdf_raise(JIX_M_HDF_DIM_MISMATCH, MSG_LONGJMP, n_dim, 2);
  }
  // The first JIX dimension varies fastest and is the image width: a BYTE array [640, 480] is
  // written as 640 columns by 480 rows without moving any data.
  int32 x = static_cast<int32>(bytes->value.arr->dim[0]), y = static_cast<int32>(bytes->value.arr->dim[1]);
  intn status = add ? DFR8addimage(file.c_str(), bytes->value.arr->data, x, y, static_cast<uint16>(type))
                    : DFR8putimage(file.c_str(), bytes->value.arr->data, x, y, static_cast<uint16>(type));
  // Freed before the status is tested, so the temporary is also gone when the raise leaves the
  // function.
  free_converted(bytes, image);
  if (status < 0) hdf_raise(JIX_M_HDF_RIG_PUTIMAGE, MSG_IO_LONGJMP, file.c_str());
}

}  // namespace

// ---- DFR8 ------------------------------------------------------------------

void hdf_dfr8_setpalette(int, JIX_VPTR argv[], char *) { set_palette(argv[0]); }

void hdf_dfr8_putimage(int argc, JIX_VPTR argv[], char *argk) { hdf_dfr8_write(argc, argv, argk, false); }

void hdf_dfr8_addimage(int argc, JIX_VPTR argv[], char *argk) { hdf_dfr8_write(argc, argv, argk, true); }

void hdf_dfr8_getinfo(int, JIX_VPTR argv[], char *) {
  std::string file = hdf_get_filename(argv[0], 1);
  // The outputs are checked before DFR8getdims, which moves the library on to the next image. A
  // bad argument would otherwise cost the caller that image.
  for (int i = 1; i < 4; i++) require_named(argv[i]);
  int32 x = 0, y = 0;
  int ispal = 0;
  if (DFR8getdims(file.c_str(), &x, &y, &ispal) < 0) hdf_raise(JIX_M_HDF_RIG_DIMFAILED, MSG_IO_LONGJMP);
  store_long(argv[1], x);
  store_long(argv[2], y);
  store_long(argv[3], ispal);
}

void hdf_dfr8_getimage(int argc, JIX_VPTR argv[], char *) {
  std::string file = hdf_get_filename(argv[0], 1);
  JIX_VPTR out = argv[1];
  JIX_VPTR pal_out = argc > 2 ? argv[2] : nullptr;
  require_named(out);
  if (pal_out) require_named(pal_out);
  int32 x = 0, y = 0;
  int ispal = 0;
  // DFR8getdims selects the image and gives its size; the DFR8getimage call below then reads that
  // same image, so the order of the two matters.
  if (DFR8getdims(file.c_str(), &x, &y, &ispal) < 0) hdf_raise(JIX_M_HDF_RIG_DIMFAILED, MSG_IO_LONGJMP);
  // Read in place when the output already has the image's shape.
  JIX_VPTR image = nullptr;
  uint8 *data;
  if (out->type == JIX_TYP_BYTE && var_is_array(out) && out->value.arr->n_dim == 2 && out->value.arr->dim[0] == x &&
      out->value.arr->dim[1] == y) {
    data = reinterpret_cast<uint8 *>(out->value.arr->data);
  } else {
    // The output is set to the scalar -1 before the new array is made, so after a failed read the
    // caller finds -1 and not an array of earlier data.
    store_long(out, -1);
    int32 dims[2] = {x, y};
    data = reinterpret_cast<uint8 *>(hdf_make_temp_array(JIX_TYP_BYTE, 2, dims, JIX_ARR_FILL_NONE, &image));
  }
  JIX_VPTR pal = nullptr;
  uint8 *pal_data = nullptr;
  // pal_data stays null when the palette was not asked for or the image has none; the library then
  // reads the pixels alone.
  if (pal_out && ispal) pal = palette_buffer(&pal_data);
  if (DFR8getimage(file.c_str(), data, x, y, pal_data) < 0) {
    if (image) JIX_Deltmp(image);
    if (pal) JIX_Deltmp(pal);
    hdf_raise(JIX_M_HDF_RIG_GETIMAGE, MSG_IO_LONGJMP, file.c_str());
  }
  // image is null when the pixels went straight into the caller's array, and then nothing is left
  // to store.
  if (image) store_value(out, image);
  if (pal_out) {
    if (pal) {
      store_value(pal_out, pal);
    } else {
      // The palette was asked for but the image has none: the output becomes the INT scalar 0, the
      // value PALETTE and DFR8_SETPALETTE take as "no palette".
      JIX_VPTR zero = JIX_Gettmp();
      zero->type = JIX_TYP_INT;
      zero->value.i = 0;
      store_value(pal_out, zero);
    }
  }
}

void hdf_dfr8_readref(int, JIX_VPTR argv[], char *) {
  ref_routine(argv, DFR8readref, JIX_M_HDF_RIG_REFNO_NOT_FOUND);
}

void hdf_dfr8_restart(int, JIX_VPTR[], char *) {
  // Sends the library back to the first image, so the next read starts over from there.
  if (DFR8restart() < 0) hdf_raise(JIX_M_HDF_DFR8_RESTART, MSG_IO_LONGJMP);
}

JIX_VPTR hdf_dfr8_nimages(int, JIX_VPTR argv[], char *) { return file_count(argv, DFR8nimages); }

JIX_VPTR hdf_dfr8_lastref(int, JIX_VPTR[], char *) { return raster_uint(DFR8lastref()); }

// ---- DFP -------------------------------------------------------------------

void hdf_dfp_addpal(int, JIX_VPTR argv[], char *) {
  std::string file = hdf_get_filename(argv[0], 1);
  PaletteArg pal;
  hdf_palette_arg(argv[1], false, pal);
  if (DFPaddpal(file.c_str(), pal.data()) < 0) hdf_raise(JIX_M_HDF_DFP_ADDPAL, MSG_IO_LONGJMP, file.c_str());
}

struct PutPalKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int append_given;
  int append;
  int delete_given;
  int delete_value;
  int overwrite;
};

void hdf_dfp_putpal(int argc, JIX_VPTR argv[], char *argk) {
  using K = PutPalKeywords;
  static const JIX_KW_ITEM table[] = {
      {"APPEND", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(K, append_given), JIX_KW_OFFSET(K, append)},
      {"DELETE", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(K, delete_given), JIX_KW_OFFSET(K, delete_value)},
      {"OVERWRITE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, overwrite)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  jixmod::Keywords<K> kw;
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, table, 1, plain);
  std::string file = hdf_get_filename(plain[0], 1);
  PaletteArg pal;
  hdf_palette_arg(plain[1], false, pal);
  // The later tests win. The default "a" keeps an existing file and "w" starts a new one. APPEND
  // decides over DELETE, so APPEND=0 gives "w", and OVERWRITE decides over both: APPEND=0 with
  // OVERWRITE=1 ends as "a", since the palette to replace is in the existing file.
  const char *mode = "a";
  if (kw.delete_given) mode = "w";
  if (kw.append_given) mode = kw.append ? "a" : "w";
  if (kw.overwrite) mode = "a";
  if (DFPputpal(file.c_str(), pal.data(), kw.overwrite, mode) < 0)
    hdf_raise(JIX_M_HDF_DFP_PUTPAL, MSG_IO_LONGJMP, file.c_str());
}

void hdf_dfp_getpal(int, JIX_VPTR argv[], char *) {
  std::string file = hdf_get_filename(argv[0], 1);
  require_named(argv[1]);
  uint8 *data;
  // The palette is read into a temporary and stored only after success, so a failed read leaves
  // the caller's variable as it was.
  JIX_VPTR pal = palette_buffer(&data);
  if (DFPgetpal(file.c_str(), data) < 0) {
    JIX_Deltmp(pal);
    hdf_raise(JIX_M_HDF_DFP_GETPAL, MSG_IO_LONGJMP, file.c_str());
  }
  store_value(argv[1], pal);
}

void hdf_dfp_readref(int, JIX_VPTR argv[], char *) { ref_routine(argv, DFPreadref, JIX_M_HDF_RIG_REFNO_NOT_FOUND); }

void hdf_dfp_writeref(int, JIX_VPTR argv[], char *) { ref_routine(argv, DFPwriteref, JIX_M_HDF_DFP_WRITEREF); }

void hdf_dfp_restart(int, JIX_VPTR[], char *) {
  if (DFPrestart() < 0) hdf_raise(JIX_M_HDF_DFP_RESTART, MSG_IO_LONGJMP);
}

JIX_VPTR hdf_dfp_npals(int, JIX_VPTR argv[], char *) { return file_count(argv, DFPnpals); }

JIX_VPTR hdf_dfp_lastref(int, JIX_VPTR[], char *) { return raster_uint(DFPlastref()); }

}  // namespace jix_hdf
