// Compressed SAVE files carry zlib's check value for every record: a file
// with any one byte changed restores each variable either as it was saved
// or not at all, and a variable not restored comes with a message, both
// through RESTORE and through a JIX_SAVEFILE object.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/save/save_fixture.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// Whether two values are the same: type, shape and elements, structures tag
// by tag, pointers by what they point at.
const char *kSame = R"(
function flip_same, a, b
  if size(a, /type) ne size(b, /type) || n_elements(a) ne n_elements(b) then return, 0
  if size(a, /n_dimensions) ne size(b, /n_dimensions) then return, 0
  if total(size(a, /dimensions) ne size(b, /dimensions)) ne 0 then return, 0
  if size(a, /type) eq 8 then begin
    if n_tags(a) ne n_tags(b) then return, 0
    if tag_names(a, /structure_name) ne tag_names(b, /structure_name) then return, 0
    if total(tag_names(a) ne tag_names(b)) ne 0 then return, 0
    for i = 0, n_tags(a) - 1 do if ~flip_same(a.(i), b.(i)) then return, 0
    return, 1
  endif
  if size(a, /type) eq 10 then begin
    for i = 0, n_elements(a) - 1 do begin
      if ptr_valid(a[i]) ne ptr_valid(b[i]) then return, 0
      if ptr_valid(a[i]) then if ~flip_same(*a[i], *b[i]) then return, 0
    endfor
    return, 1
  endif
  return, total(a ne b) eq 0
end
)";

class SaveDamageTest : public jixtest::SaveFolderTest {
 protected:
  void SetUp() override {
    SaveFolderTest::SetUp();
    jixtest::compile_text_once(kSame);
    file_ = dir_ + "/f.sav";
    // Nothing of an earlier test of this process.
    std::istringstream listed(run("print, strjoin(scope_varname(), ' ')"));
    for (std::string w; listed >> w;) run(("delvar, " + w).c_str());
  }
  Bytes read_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void write_bytes(const Bytes &b) {
    std::ofstream(file_, std::ios::binary)
        .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  // The variables the whole file gives, kept as ORIG_name.
  std::vector<std::string> keep_originals(const Bytes &good) {
    write_bytes(good);
    const std::string out =
        run(("flip_o = obj_new('JIX_SAVEFILE', '" + file_ +
             "') & print, strjoin(flip_o->names(), ' ') & obj_destroy, flip_o & delvar, flip_o & "
             "restore, '" +
             file_ + "'")
                .c_str());
    std::istringstream words(out);
    std::vector<std::string> names;
    for (std::string w; words >> w;) names.push_back(w);
    for (const std::string &n : names) run(("orig_" + n + " = " + n).c_str());
    return names;
  }
  // Each damaged copy restored by the statement given: a variable that does
  // not hold what was saved comes with a message, and no variable of another
  // name appears. Fails with the first few copies that break this, and how
  // many did.
  void check_each(const std::vector<Bytes> &copies, const std::vector<std::string> &names,
                  const std::string &restore) {
    std::set<std::string> known;
    for (const std::string &n : names) known.insert({n, "ORIG_" + n});
    int faults = 0;
    std::string shown;
    for (size_t k = 0; k < copies.size(); ++k) {
      write_bytes(copies[k]);
      for (const std::string &n : names) run((n + " = 'not restored'").c_str());
      const std::string out = run(restore.c_str());
      const bool reported = out.find('%') != std::string::npos;
      std::string wrong;
      for (const std::string &n : names) {
        const std::string state = run(("print, flip_same(" + n + ", orig_" + n + ") ? 'same' : (size(" + n +
                                       ", /type) eq 7 && " + n + " eq 'not restored') ? 'kept' : 'other'")
                                          .c_str());
        if (state != "same\n" && !reported)
          wrong += " " + n + (state == "kept\n" ? " not restored" : " restored wrong") + " without a message;";
      }
      std::istringstream listed(run("print, strjoin(scope_varname(), ' ')"));
      for (std::string w; listed >> w;)
        if (!known.count(w) && w.rfind("FLIP_", 0) != 0) {
          wrong += " " + w + " appeared;";
          run(("delvar, " + w).c_str());
        }
      if (wrong.empty()) continue;
      if (++faults <= 5) shown += "copy " + std::to_string(k) + ":" + wrong + " [" + out + "]\n";
    }
    EXPECT_EQ(faults, 0) << "of " << copies.size() << " copies\n" << shown;
  }
  // Each byte of good changed: one bit of it, and with all_bits also all its
  // bits (copies 2k and 2k + 1 change byte k).
  void flip_each_byte(const Bytes &good, const std::vector<std::string> &names, const std::string &restore,
                      bool all_bits = true) {
    std::vector<Bytes> copies;
    for (size_t at = 0; at < good.size(); ++at)
      for (const unsigned mask : {1u << (at % 8), 0xFFu}) {
        if (mask == 0xFF && !all_bits) continue;
        copies.push_back(good);
        copies.back()[at] ^= static_cast<unsigned char>(mask);
      }
    check_each(copies, names, restore);
  }
  // Each variable restored by name through a JIX_SAVEFILE object (the names
  // of variables kept by this fixture begin with FLIP_).
  std::string savefile_restore() const {
    return "flip_o = obj_new('JIX_SAVEFILE', '" + file_ +
           "') & flip_n = flip_o->names() & for flip_i = 0, n_elements(flip_n) - 1 do flip_o->restore, "
           "flip_n[flip_i]";
  }
  std::string file_;
};

// The offsets of the record headers of a file (their type words).
std::vector<size_t> record_headers(const Bytes &b) {
  std::vector<size_t> at;
  size_t o = 4;
  while (o + 16 <= b.size()) {
    at.push_back(o);
    const auto word = [&](size_t k) {
      return uint32_t{b[k]} << 24 | uint32_t{b[k + 1]} << 16 | uint32_t{b[k + 2]} << 8 | b[k + 3];
    };
    const size_t next = word(o + 4) | size_t{word(o + 8)} << 32;
    if (word(o) == 6 || next <= o) break;
    o = next;
  }
  return at;
}

// Values of a few kinds: an array, scalars, a named structure and a
// pointer (a heap variable's record of its own).
const char *kValues = "a = findgen(1000) & b = 7b & s = 'text' & st = {flip_pt, x: 1, y: 'q'} & p = ptr_new(5L)";

TEST_F(SaveDamageTest, EveryByteOfACompressedFileChanged) {
  in_child(std::string(kValues) + " & save, a, b, s, st, p, filename='" + file_ + "', /compress");
  const Bytes good = read_bytes(file_);
  ASSERT_GT(good.size(), 100u);
  const std::vector<std::string> names = keep_originals(good);
  ASSERT_EQ(names.size(), 5u);
  flip_each_byte(good, names, "restore, '" + file_ + "'");
}

TEST_F(SaveDamageTest, EveryByteOfACompressedFileChangedThroughASavefileObject) {
  in_child(std::string(kValues) + " & save, a, b, s, st, p, filename='" + file_ + "', /compress");
  const Bytes good = read_bytes(file_);
  const std::vector<std::string> names = keep_originals(good);
  ASSERT_EQ(names.size(), 5u);
  flip_each_byte(good, names, savefile_restore(), false);
}

// The compressed seed of the RESTORE fuzz target: scalars of every type,
// strings and a small array.
TEST_F(SaveDamageTest, EveryByteOfTheCompressedFuzzSeedChanged) {
  const Bytes good = read_bytes(JIX_TEST_SOURCE_DIR "/fuzz/corpus/restore/scalars_z.sav");
  ASSERT_GT(good.size(), 500u);
  const std::vector<std::string> names = keep_originals(good);
  ASSERT_EQ(names.size(), 12u);
  flip_each_byte(good, names, "restore, '" + file_ + "'");
}

// A record too long to be checked before it is read is checked at its end,
// before its value is stored: a change anywhere in its bytes leaves the
// variable as it was, with a message, and the records around it restored.
TEST_F(SaveDamageTest, ALongRecordChangedAnywhereIsNotStored) {
  in_child("aa = 1 & big = randomu(3L, 300000) & zz = 2 & save, aa, big, zz, filename='" + file_ + "', /compress");
  const Bytes good = read_bytes(file_);
  const std::vector<size_t> headers = record_headers(good);
  // The record of BIG: the longest.
  size_t start = 0, length = 0;
  for (size_t k = 0; k + 1 < headers.size(); ++k)
    if (headers[k + 1] - headers[k] > length) {
      start = headers[k];
      length = headers[k + 1] - headers[k];
    }
  ASSERT_GT(length, size_t{256} << 10) << "longer than the stream's buffer";
  for (const size_t at : {start + 16 + 40, start + length / 2, start + length - 3}) {
    Bytes damaged = good;
    damaged[at] ^= 0x10;
    write_bytes(damaged);
    SCOPED_TRACE("byte " + std::to_string(at - start) + " of " + std::to_string(length));
    run("aa = 'before' & big = 'before' & zz = 'before'");
    const std::string out = run(("restore, '" + file_ + "'").c_str());
    EXPECT_NE(out.find("% RESTORE: "), std::string::npos) << out;
    EXPECT_EQ(run("print, aa, ' ', size(big, /type) eq 7 ? big : 'restored', ' ', zz"),
              "       1 before        2\n");
  }
}

// A record header is not compressed: the type of each record changed to
// every other type.
TEST_F(SaveDamageTest, EveryRecordTypeChanged) {
  in_child(std::string(kValues) + " & save, a, b, s, st, p, filename='" + file_ +
           "', description='about', /compress");
  const Bytes good = read_bytes(file_);
  const std::vector<std::string> names = keep_originals(good);
  ASSERT_EQ(names.size(), 5u);
  std::vector<Bytes> changed;
  for (size_t at : record_headers(good))
    for (unsigned char type = 0; type <= 21; ++type)
      if (type != good[at + 3]) {
        changed.push_back(good);
        changed.back()[at + 3] = type;
      }
  check_each(changed, names, "restore, '" + file_ + "'");
}

}  // namespace
