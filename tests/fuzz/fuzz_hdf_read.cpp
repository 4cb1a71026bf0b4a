// Damaged HDF files read through the module: the input is a whole file (the
// seeds are SD, GR, annotation and Vset files the module wrote). It is asked
// whether it is HDF, opened through the SD interface with every data set's
// description, attributes and values read, and through the H interface with
// its images and palettes (GR), its annotations (AN) and its lone Vdatas
// and Vgroups. A damaged file must end in a message, never anything else.
#include <string>

#include "fuzz_common.hpp"

extern "C" int JIX_Load(void);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  jixfuzz::init(false);
  static const bool loaded = JIX_Load() != 0;
  if (!loaded) __builtin_trap();
  static const std::string file = jixfuzz::scratch_path("_read.hdf");
  jixfuzz::write_file(file, data, size);
  jixfuzz::set_string("FUZZ_FILE", file);
  jixfuzz::run("fuzz_v = hdf_ishdf(fuzz_file)");

  // ---- SD: the file's attributes, then each data set.
  jixfuzz::run("fuzz_sd = -1 & fuzz_sd = hdf_sd_start(fuzz_file, /read)");
  jixfuzz::run("fuzz_n = 0 & fuzz_na = 0 & if fuzz_sd ge 0 then hdf_sd_fileinfo, fuzz_sd, fuzz_n, fuzz_na");
  jixfuzz::run_bounded(
      "for fuzz_i = 0, (fuzz_na < 8) - 1 do begin hdf_sd_attrinfo, fuzz_sd, fuzz_i, name=fuzz_v, data=fuzz_y & end",
      3000);
  jixfuzz::run_bounded(
      "for fuzz_i = 0, (fuzz_n < 8) - 1 do begin fuzz_s = hdf_sd_select(fuzz_sd, fuzz_i) & "
      "hdf_sd_getinfo, fuzz_s, name=fuzz_v, dims=fuzz_d, natts=fuzz_k, type=fuzz_t & "
      "for fuzz_j = 0, (fuzz_k < 4) - 1 do hdf_sd_attrinfo, fuzz_s, fuzz_j, data=fuzz_y & "
      "if product(fuzz_d > 1, /integer) le 1e6 then hdf_sd_getdata, fuzz_s, fuzz_y & "
      "hdf_sd_endaccess, fuzz_s & end",
      3000);
  jixfuzz::run("if fuzz_sd ge 0 then hdf_sd_end, fuzz_sd");

  // ---- The H interface: images, annotations, Vdatas and Vgroups.
  jixfuzz::run("fuzz_h = -1 & fuzz_h = hdf_open(fuzz_file, /read)");
  jixfuzz::run("fuzz_gr = -1 & if fuzz_h ge 0 then fuzz_gr = hdf_gr_start(fuzz_h)");
  jixfuzz::run("fuzz_n = 0 & if fuzz_gr ge 0 then fuzz_v = hdf_gr_fileinfo(fuzz_gr, fuzz_n, fuzz_na)");
  jixfuzz::run_bounded(
      "for fuzz_i = 0, (fuzz_n < 4) - 1 do begin fuzz_ri = hdf_gr_select(fuzz_gr, fuzz_i) & "
      "fuzz_v = hdf_gr_getiminfo(fuzz_ri, fuzz_nm, fuzz_c, fuzz_t, fuzz_il, fuzz_d, fuzz_k) & "
      "if product(fuzz_d > 1, /integer) le 1e6 then fuzz_v = hdf_gr_readimage(fuzz_ri, fuzz_y) & "
      "fuzz_l = hdf_gr_getlutid(fuzz_ri, 0) & fuzz_v = hdf_gr_readlut(fuzz_l, fuzz_y) & "
      "for fuzz_j = 0, (fuzz_k < 4) - 1 do fuzz_v = hdf_gr_getattr(fuzz_ri, fuzz_j, fuzz_y) & "
      "hdf_gr_endaccess, fuzz_ri & end",
      3000);
  jixfuzz::run("if fuzz_gr ge 0 then hdf_gr_end, fuzz_gr");
  jixfuzz::run("fuzz_an = -1 & if fuzz_h ge 0 then fuzz_an = hdf_an_start(fuzz_h)");
  jixfuzz::run(
      "fuzz_n = [0, 0, 0, 0] & if fuzz_an ge 0 then "
      "fuzz_v = hdf_an_fileinfo(fuzz_an, fuzz_n0, fuzz_n1, fuzz_n2, fuzz_n3) & "
      "fuzz_n = [fuzz_n2, fuzz_n3, fuzz_n0, fuzz_n1]");
  jixfuzz::run_bounded(
      "for fuzz_a = 0, 3 do for fuzz_i = 0, (fuzz_n[fuzz_a] < 4) - 1 do begin "
      "fuzz_id = hdf_an_select(fuzz_an, fuzz_i, fuzz_a) & fuzz_v = hdf_an_readann(fuzz_id, fuzz_y) & "
      "hdf_an_endaccess, fuzz_id & end",
      3000);
  jixfuzz::run("if fuzz_an ge 0 then hdf_an_end, fuzz_an");
  jixfuzz::run_bounded(
      "fuzz_ids = hdf_vd_lone(fuzz_h, maxsize=8) & for fuzz_i = 0, n_elements(fuzz_ids) - 1 do begin "
      "if fuzz_ids[fuzz_i] lt 0 then break & fuzz_vd = hdf_vd_attach(fuzz_h, fuzz_ids[fuzz_i]) & "
      "hdf_vd_get, fuzz_vd, count=fuzz_c, fields=fuzz_f & "
      "if fuzz_c le 1e5 then fuzz_v = hdf_vd_read(fuzz_vd, fuzz_y) & hdf_vd_detach, fuzz_vd & end",
      3000);
  jixfuzz::run_bounded(
      "fuzz_ids = hdf_vg_lone(fuzz_h, maxsize=8) & for fuzz_i = 0, n_elements(fuzz_ids) - 1 do begin "
      "if fuzz_ids[fuzz_i] lt 0 then break & fuzz_vg = hdf_vg_attach(fuzz_h, fuzz_ids[fuzz_i]) & "
      "hdf_vg_getinfo, fuzz_vg, name=fuzz_v, class=fuzz_v, nentries=fuzz_c & "
      "hdf_vg_gettrs, fuzz_vg, fuzz_t, fuzz_r & hdf_vg_detach, fuzz_vg & end",
      3000);
  jixfuzz::run("if fuzz_h ge 0 then hdf_close, fuzz_h");
  jixfuzz::run("delvar, fuzz_sd, fuzz_s, fuzz_h, fuzz_gr, fuzz_ri, fuzz_an, fuzz_id, fuzz_vd, fuzz_vg, fuzz_y");
  return 0;
}
