// Damaged HDF files read through the single-file routines: the input is a
// whole file (the seeds are files of scientific data sets, 8- and 24-bit
// images, palettes and annotations the module wrote). Its data sets are
// read with their settings, dimensions and slices (DFSD), its images and
// palettes (DFR8, DFP, DF24) and its labels and descriptions (DFAN). A
// damaged file must end in a message, never anything else.
#include <algorithm>
#include <string>

#include "fuzz_common.hpp"
#include "fuzz_values.hpp"

extern "C" int JIX_Load(void);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  jixfuzz::init(false);
  static const bool loaded = JIX_Load() != 0;
  if (!loaded) __builtin_trap();
  static const std::string file = jixfuzz::scratch_path("_df.hdf");
  jixfuzz::write_file(file, data, size);
  jixfuzz::set_string("FUZZ_FILE", file);
  using jixfuzz::run;
  using jixfuzz::run_bounded;

  // ---- DFSD: the first data sets with their texts, scales and data.
  run("dfsd_setinfo, /clear & dfsd_setinfo, /restart");
  run("fuzz_n = 0 & dfsd_getinfo, fuzz_file, nsds=fuzz_n");
  for (JIX_LONG i = 0, m = std::min<JIX_LONG>(jixfuzz::long_of("FUZZ_N", 0), 3); i < m; ++i) {
    run("fuzz_d = 0 & dfsd_getinfo, fuzz_file, dims=fuzz_d, type=fuzz_t, hdf_type=fuzz_h, range=fuzz_r");
    run("dfsd_getinfo, label=fuzz_l, unit=fuzz_u, format=fuzz_f, coordsys=fuzz_c, lastref=fuzz_k");
    run("dfsd_getinfo, caldata=fuzz_c");
    run("dfsd_dimget, 0, label=fuzz_l, unit=fuzz_u, format=fuzz_f, scale=fuzz_s");
    run_bounded("if product(fuzz_d > 1) le 1e6 then dfsd_getdata, fuzz_file, fuzz_y", 3000);
    run_bounded("if product(fuzz_d > 1) le 1e6 then dfsd_getslice, fuzz_file, fuzz_y", 3000);
  }
  run("dfsd_readref, fuzz_file, 2");

  // ---- DFR8 and DFP: images and palettes.
  run("dfr8_restart & fuzz_n = 0 & fuzz_n = dfr8_nimages(fuzz_file)");
  for (JIX_LONG i = 0, m = std::min<JIX_LONG>(jixfuzz::long_of("FUZZ_N", 0), 3); i < m; ++i) {
    run("fuzz_w = 0 & fuzz_h = 0 & hdf_dfr8_getinfo, fuzz_file, fuzz_w, fuzz_h, fuzz_p");
    run_bounded("if fuzz_w * fuzz_h le 1e6 then dfr8_getimage, fuzz_file, fuzz_y, fuzz_p", 3000);
  }
  run("dfr8_readref, fuzz_file, 2 & fuzz_v = dfr8_lastref()");
  run("dfp_restart & fuzz_n = dfp_npals(fuzz_file) & dfp_getpal, fuzz_file, fuzz_p & dfp_readref, fuzz_file, 2");
  run("dfp_getpal, fuzz_file, fuzz_p & fuzz_v = dfp_lastref()");

  // ---- DF24: 24-bit images in each interlace.
  run("df24_restart & fuzz_n = 0 & fuzz_n = df24_nimages(fuzz_file)");
  for (JIX_LONG i = 0, m = std::min<JIX_LONG>(jixfuzz::long_of("FUZZ_N", 0), 3); i < m; ++i) {
    run("fuzz_w = 0 & fuzz_h = 0 & hdf_df24_getinfo, fuzz_file, fuzz_w, fuzz_h, fuzz_il");
    run_bounded("if fuzz_w * fuzz_h le 1e6 then df24_getimage, fuzz_file, fuzz_y" + std::string(i == 1   ? ", /line"
                                                                                                : i == 2 ? ", /plane"
                                                                                                         : ""),
                3000);
  }
  run("df24_readref, fuzz_file, 2");

  // ---- DFAN: labels and descriptions of the images and data sets, label
  // lists, and the file's own.
  for (const char *tag : {"306", "702", "720"}) {
    const std::string t = tag;
    run("dfan_getlabel, fuzz_file, " + t + ", 2, fuzz_l");
    run_bounded("dfan_getdesc, fuzz_file, " + t + ", 2, fuzz_d", 3000);
    run("fuzz_v = dfan_lablist(fuzz_file, " + t + ", fuzz_r, fuzz_l, listsize=8)");
  }
  run("dfan_getfid, fuzz_file, fuzz_l, /first & dfan_getfid, fuzz_file, fuzz_l");
  run_bounded("dfan_getfds, fuzz_file, fuzz_d, /first", 3000);
  run("fuzz_v = dfan_lastref()");
  run("delvar, fuzz_y, fuzz_p, fuzz_d, fuzz_l");
  return 0;
}
