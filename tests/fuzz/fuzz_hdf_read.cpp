// Damaged HDF files read through the module: the input is a whole file (the
// seeds are SD, GR, annotation and Vset files the module wrote). It is asked
// whether it is HDF, opened through the SD interface with every data set's
// description, attributes and values read, and through the H interface with
// its images and palettes (GR), its annotations (AN) and its lone Vdatas
// and Vgroups. A damaged file must end in a message, never anything else.
#include <string>

#include "fuzz_common.hpp"
#include "fuzz_values.hpp"

extern "C" int JIX_Load(void);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  jixfuzz::init(false);
  static const bool loaded = JIX_Load() != 0;
  if (!loaded) __builtin_trap();
  static const std::string file = jixfuzz::scratch_path("_read.hdf");
  jixfuzz::write_file(file, data, size);
  jixfuzz::set_string("FUZZ_FILE", file);
  jixfuzz::run("fuzz_v = hdf_ishdf(fuzz_file)");

  // ---- SD: the file's attributes, then each data set (a few of each).
  using jixfuzz::run;
  using jixfuzz::run_bounded;
  const auto n = [](const char *name, JIX_LONG most) {
    const JIX_LONG v = jixfuzz::long_of(name, 0);
    return v < 0 ? 0 : v < most ? v : most;
  };
  run("fuzz_sd = -1 & fuzz_sd = hdf_sd_start(fuzz_file, /read)");
  run("fuzz_n = 0 & fuzz_na = 0 & if fuzz_sd ge 0 then hdf_sd_fileinfo, fuzz_sd, fuzz_n, fuzz_na");
  for (JIX_LONG i = 0, m = n("FUZZ_NA", 8); i < m; ++i)
    run_bounded("hdf_sd_attrinfo, fuzz_sd, " + std::to_string(i) + ", name=fuzz_v, data=fuzz_y", 3000);
  for (JIX_LONG i = 0, m = n("FUZZ_N", 8); i < m; ++i) {
    run("fuzz_s = -1 & fuzz_s = hdf_sd_select(fuzz_sd, " + std::to_string(i) + ")");
    run("fuzz_k = 0 & hdf_sd_getinfo, fuzz_s, name=fuzz_v, dims=fuzz_d, natts=fuzz_k, type=fuzz_t");
    for (JIX_LONG j = 0, k = n("FUZZ_K", 4); j < k; ++j)
      run_bounded("hdf_sd_attrinfo, fuzz_s, " + std::to_string(j) + ", data=fuzz_y", 3000);
    run_bounded("if exp(total(alog(double(fuzz_d > 1)))) le 1e6 then hdf_sd_getdata, fuzz_s, fuzz_y", 3000);
    run("hdf_sd_endaccess, fuzz_s");
  }
  run("if fuzz_sd ge 0 then hdf_sd_end, fuzz_sd");

  // ---- The H interface: images, annotations, Vdatas and Vgroups.
  run("fuzz_h = -1 & fuzz_h = hdf_open(fuzz_file, /read)");
  run("fuzz_gr = -1 & if fuzz_h ge 0 then fuzz_gr = hdf_gr_start(fuzz_h)");
  run("fuzz_n = 0 & if fuzz_gr ge 0 then fuzz_v = hdf_gr_fileinfo(fuzz_gr, fuzz_n, fuzz_na)");
  for (JIX_LONG i = 0, m = n("FUZZ_N", 4); i < m; ++i) {
    run("fuzz_ri = -1 & fuzz_ri = hdf_gr_select(fuzz_gr, " + std::to_string(i) + ")");
    run("fuzz_k = 0 & fuzz_v = hdf_gr_getiminfo(fuzz_ri, fuzz_nm, fuzz_c, fuzz_t, fuzz_il, fuzz_d, fuzz_k)");
    run_bounded("if exp(total(alog(double(fuzz_d > 1)))) le 1e6 then fuzz_v = hdf_gr_readimage(fuzz_ri, fuzz_y)",
                3000);
    run_bounded("fuzz_l = hdf_gr_getlutid(fuzz_ri, 0) & fuzz_v = hdf_gr_readlut(fuzz_l, fuzz_y)", 3000);
    for (JIX_LONG j = 0, k = n("FUZZ_K", 4); j < k; ++j)
      run_bounded("fuzz_v = hdf_gr_getattr(fuzz_ri, " + std::to_string(j) + ", fuzz_y)", 3000);
    run("hdf_gr_endaccess, fuzz_ri");
  }
  run("if fuzz_gr ge 0 then hdf_gr_end, fuzz_gr");
  run("fuzz_an = -1 & if fuzz_h ge 0 then fuzz_an = hdf_an_start(fuzz_h)");
  run("fuzz_n0 = 0 & fuzz_n1 = 0 & fuzz_n2 = 0 & fuzz_n3 = 0 & if fuzz_an ge 0 then "
      "fuzz_v = hdf_an_fileinfo(fuzz_an, fuzz_n0, fuzz_n1, fuzz_n2, fuzz_n3)");
  // Annotation types: data labels and descriptions, file labels and
  // descriptions; fileinfo counts file labels, file descriptions, data
  // labels, data descriptions.
  const char *counts[4] = {"FUZZ_N2", "FUZZ_N3", "FUZZ_N0", "FUZZ_N1"};
  for (int type = 0; type < 4; ++type)
    for (JIX_LONG i = 0, m = n(counts[type], 4); i < m; ++i) {
      run("fuzz_id = -1 & fuzz_id = hdf_an_select(fuzz_an, " + std::to_string(i) + ", " + std::to_string(type) +
          ")");
      run_bounded("fuzz_v = hdf_an_readann(fuzz_id, fuzz_y)", 3000);
      run("hdf_an_endaccess, fuzz_id");
    }
  run("if fuzz_an ge 0 then hdf_an_end, fuzz_an");
  run("fuzz_ids = -1 & if fuzz_h ge 0 then fuzz_ids = hdf_vd_lone(fuzz_h) & fuzz_n = n_elements(fuzz_ids)");
  for (JIX_LONG i = 0, m = n("FUZZ_N", 8); i < m; ++i) {
    const std::string at = "fuzz_ids[" + std::to_string(i) + "]";
    run("fuzz_vd = -1 & if " + at + " gt 0 then fuzz_vd = hdf_vd_attach(fuzz_h, " + at + ")");
    run("fuzz_c = 0 & hdf_vd_get, fuzz_vd, count=fuzz_c, fields=fuzz_f");
    run_bounded("if fuzz_c le 1e5 then fuzz_v = hdf_vd_read(fuzz_vd, fuzz_y)", 3000);
    run("if fuzz_vd ge 0 then hdf_vd_detach, fuzz_vd");
  }
  run("fuzz_ids = -1 & if fuzz_h ge 0 then fuzz_ids = hdf_vg_lone(fuzz_h, maxsize=8) & fuzz_n = "
      "n_elements(fuzz_ids)");
  for (JIX_LONG i = 0, m = n("FUZZ_N", 8); i < m; ++i) {
    const std::string at = "fuzz_ids[" + std::to_string(i) + "]";
    run("fuzz_vg = -1 & if " + at + " gt 0 then fuzz_vg = hdf_vg_attach(fuzz_h, " + at + ")");
    run("hdf_vg_getinfo, fuzz_vg, name=fuzz_v, class=fuzz_w, nentries=fuzz_c");
    run_bounded("hdf_vg_gettrs, fuzz_vg, fuzz_t, fuzz_r", 3000);
    run("if fuzz_vg ge 0 then hdf_vg_detach, fuzz_vg");
  }
  run("if fuzz_h ge 0 then hdf_close, fuzz_h");
  jixfuzz::run("delvar, fuzz_sd, fuzz_s, fuzz_h, fuzz_gr, fuzz_ri, fuzz_an, fuzz_id, fuzz_vd, fuzz_vg, fuzz_y");
  return 0;
}
