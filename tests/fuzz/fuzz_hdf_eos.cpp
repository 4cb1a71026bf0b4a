// Damaged HDF-EOS files read through the module: the input is a whole file
// (the seeds are grid, swath and point files the module wrote). It is
// opened as a grid, a swath and a point file; the structures it lists are
// attached and asked for their dimensions, fields, maps, levels, links,
// projection and attributes, and their fields and records read. A damaged
// file must end in a message or the library's -1, never anything else.
#include <string>

#include "fuzz_common.hpp"
#include "fuzz_values.hpp"

extern "C" int JIX_Load(void);

namespace {

using jixfuzz::run;
using jixfuzz::run_bounded;

// The first names of the comma separated list in the variable FUZZ_LIST.
void each_structure(const char *attach, const char *calls[], int n_calls) {
  run("fuzz_names = strsplit(fuzz_list, ',', /extract) & fuzz_k = n_elements(fuzz_names) < 3");
  for (JIX_LONG i = 0, m = jixfuzz::long_of("FUZZ_K", 0); i < m; ++i) {
    run(std::string("fuzz_id = -1 & fuzz_id = ") + attach + "(fuzz_fid, fuzz_names[" + std::to_string(i) + "])");
    for (int c = 0; c < n_calls; ++c) run_bounded(calls[c], 3000);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  jixfuzz::init(false);
  static const bool loaded = JIX_Load() != 0;
  if (!loaded) __builtin_trap();
  static const std::string file = jixfuzz::scratch_path("_eos.hdf");
  jixfuzz::write_file(file, data, size);
  jixfuzz::set_string("FUZZ_FILE", file);

  // ---- Grids: extent, projection, origin, dimensions, fields and their
  // data, tiles, attributes.
  static const char *grid_calls[] = {
      "fuzz_v = eos_gd_gridinfo(fuzz_id, fuzz_x, fuzz_y, fuzz_ul, fuzz_lr)",
      "fuzz_v = eos_gd_projinfo(fuzz_id, fuzz_p, fuzz_z, fuzz_s, fuzz_pp)",
      "fuzz_v = eos_gd_origininfo(fuzz_id, fuzz_c) & fuzz_v = eos_gd_pixreginfo(fuzz_id, fuzz_c)",
      "fuzz_v = eos_gd_nentries(fuzz_id, 4) & fuzz_v = eos_gd_inqdims(fuzz_id, fuzz_l, fuzz_d)",
      "fuzz_l = '' & fuzz_v = eos_gd_inqfields(fuzz_id, fuzz_l, fuzz_r, fuzz_t)",
      "fuzz_f = (strsplit(fuzz_l, ',', /extract))[0] & fuzz_v = eos_gd_fieldinfo(fuzz_id, fuzz_f, fuzz_r, fuzz_d, "
      "fuzz_t, fuzz_dl)",
      "if product(fuzz_d > 1) le 1e6 then fuzz_v = eos_gd_readfield(fuzz_id, fuzz_f, fuzz_y)",
      "fuzz_v = eos_gd_compinfo(fuzz_id, fuzz_f, fuzz_c, fuzz_cp) & fuzz_v = eos_gd_tileinfo(fuzz_id, fuzz_f, "
      "fuzz_c, fuzz_r, fuzz_td)",
      "fuzz_v = eos_gd_getfillvalue(fuzz_id, fuzz_f, fuzz_y)",
      "fuzz_v = eos_gd_diminfo(fuzz_id, 'XDim') & fuzz_v = eos_gd_getpixels(fuzz_id, 2, [1d, 2d], [1d, 2d], fuzz_r, "
      "fuzz_c)",
      "fuzz_v = eos_gd_inqattrs(fuzz_id, fuzz_l) & fuzz_a = (strsplit(fuzz_l, ',', /extract))[0] & fuzz_v = "
      "eos_gd_readattr(fuzz_id, fuzz_a, fuzz_y)",
      "fuzz_r = eos_gd_defboxregion(fuzz_id, [0d, 10d], [0d, 10d]) & fuzz_v = eos_gd_regioninfo(fuzz_id, fuzz_r, "
      "fuzz_f, fuzz_t, fuzz_k, fuzz_d, fuzz_s, fuzz_ul, fuzz_lr)",
      "fuzz_v = eos_gd_detach(fuzz_id)",
  };
  run("fuzz_fid = -1 & fuzz_list = '' & fuzz_v = eos_gd_inqgrid(fuzz_file, fuzz_list)");
  run("fuzz_fid = eos_gd_open(fuzz_file)");
  each_structure("eos_gd_attach", grid_calls, sizeof grid_calls / sizeof *grid_calls);
  run("fuzz_v = eos_gd_close(fuzz_fid)");

  // ---- Swaths: dimensions, maps, geolocation and data fields, attributes.
  static const char *swath_calls[] = {
      "fuzz_v = eos_sw_nentries(fuzz_id, 0) & fuzz_v = eos_sw_inqdims(fuzz_id, fuzz_l, fuzz_d)",
      "fuzz_v = eos_sw_inqmaps(fuzz_id, fuzz_l, fuzz_o, fuzz_i) & fuzz_v = eos_sw_inqidxmaps(fuzz_id, fuzz_l, "
      "fuzz_s)",
      "fuzz_l = '' & fuzz_v = eos_sw_inqgeofields(fuzz_id, fuzz_l, fuzz_r, fuzz_t)",
      "fuzz_l = '' & fuzz_v = eos_sw_inqdatafields(fuzz_id, fuzz_l, fuzz_r, fuzz_t)",
      "fuzz_f = (strsplit(fuzz_l, ',', /extract))[0] & fuzz_v = eos_sw_fieldinfo(fuzz_id, fuzz_f, fuzz_r, fuzz_d, "
      "fuzz_t, fuzz_dl)",
      "if product(fuzz_d > 1) le 1e6 then fuzz_v = eos_sw_readfield(fuzz_id, fuzz_f, fuzz_y)",
      "fuzz_v = eos_sw_compinfo(fuzz_id, fuzz_f, fuzz_c, fuzz_cp) & fuzz_v = eos_sw_getfillvalue(fuzz_id, fuzz_f, "
      "fuzz_y)",
      "fuzz_m = (strsplit(fuzz_l, ',', /extract)) & fuzz_v = eos_sw_diminfo(fuzz_id, 'Track') & fuzz_v = "
      "eos_sw_mapinfo(fuzz_id, 'Track', 'Xtrack', fuzz_o, fuzz_i)",
      "fuzz_v = eos_sw_inqattrs(fuzz_id, fuzz_l) & fuzz_a = (strsplit(fuzz_l, ',', /extract))[0] & fuzz_v = "
      "eos_sw_readattr(fuzz_id, fuzz_a, fuzz_y)",
      "fuzz_r = eos_sw_defboxregion(fuzz_id, [0d, 10d], [0d, 10d], 0) & fuzz_v = eos_sw_regioninfo(fuzz_id, fuzz_r, "
      "fuzz_f, fuzz_t, fuzz_k, fuzz_d, fuzz_s)",
      "fuzz_v = eos_sw_detach(fuzz_id)",
  };
  run("fuzz_fid = -1 & fuzz_list = '' & fuzz_v = eos_sw_inqswath(fuzz_file, fuzz_list)");
  run("fuzz_fid = eos_sw_open(fuzz_file)");
  each_structure("eos_sw_attach", swath_calls, sizeof swath_calls / sizeof *swath_calls);
  run("fuzz_v = eos_sw_close(fuzz_fid)");

  // ---- Points: levels, their fields, links and records.
  static const char *point_calls[] = {
      "fuzz_n = 0 & fuzz_n = eos_pt_nlevels(fuzz_id)",
      "fuzz_v = eos_pt_getlevelname(fuzz_id, 0, fuzz_l) & fuzz_v = eos_pt_levelindx(fuzz_id, fuzz_l)",
      "fuzz_v = eos_pt_nfields(fuzz_id, 0) & fuzz_v = eos_pt_levelinfo(fuzz_id, 0, fuzz_l, fuzz_t, fuzz_o)",
      "fuzz_v = eos_pt_fwdlinkinfo(fuzz_id, 0, fuzz_k) & fuzz_v = eos_pt_bcklinkinfo(fuzz_id, 1, fuzz_k)",
      "fuzz_r = eos_pt_nrecs(fuzz_id, 0) & if fuzz_r gt 0 and fuzz_r le 1e4 then fuzz_v = eos_pt_readlevel(fuzz_id, "
      "0, fuzz_l, 1, [0], fuzz_y)",
      "fuzz_v = eos_pt_sizeof(fuzz_id, fuzz_l, fuzz_s)",
      "fuzz_v = eos_pt_getrecnums(fuzz_id, 0, 1, 1, [0], fuzz_k, fuzz_s)",
      "fuzz_v = eos_pt_inqattrs(fuzz_id, fuzz_l) & fuzz_a = (strsplit(fuzz_l, ',', /extract))[0] & fuzz_v = "
      "eos_pt_readattr(fuzz_id, fuzz_a, fuzz_y)",
      "fuzz_v = eos_pt_detach(fuzz_id)",
  };
  run("fuzz_fid = -1 & fuzz_list = '' & fuzz_v = eos_pt_inqpoint(fuzz_file, fuzz_list)");
  run("fuzz_fid = eos_pt_open(fuzz_file)");
  each_structure("eos_pt_attach", point_calls, sizeof point_calls / sizeof *point_calls);
  run("fuzz_v = eos_pt_close(fuzz_fid)");
  run("delvar, fuzz_fid, fuzz_id, fuzz_y, fuzz_list, fuzz_names");
  return 0;
}
