// Shapefiles written by the module's JIXffShape class from drawn values and
// read back: the input draws an entity type, the fields of the attribute
// table (names, types, widths, precisions, refused ones included), entities
// (vertices of any double value, measures, parts and part types) and the
// attribute values, written by field and by whole records. The file is
// closed, opened again and everything the module accepted must read back as
// written: the entities bit for bit, their bounds, the fields as defined,
// each attribute value as the field can hold it (numbers to the field's
// width and decimals, texts cut to the width). The bytes of the three files
// are also checked by a reader of the format's own here: the lengths in the
// headers, the index against the records, the table's record count and
// sizes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_common.hpp"
#include "fuzz_values.hpp"
#include "runtime/strings/string_text.hpp"

// The module's own load routine. A nonzero result counts as success, and the entry point below
// calls it a single time per process.
extern "C" int JIX_Load(void);

namespace {

using jixfuzz::Draw;
using jixfuzz::mismatch;

const int kTypes[] = {1, 3, 5, 8, 11, 13, 15, 18, 21, 23, 25, 28, 31};
// Points keep their coordinates in the entity's bounds and have no vertex array, so writing and
// checking both branch on this.
bool is_point(int t) { return t == 1 || t == 11 || t == 21; }
bool is_z(int t) { return t == 11 || t == 13 || t == 15 || t == 18 || t == 31; }
bool has_parts(int t) { return t == 3 || t == 5 || t == 13 || t == 15 || t == 23 || t == 25 || t == 31; }
// The types whose measures the module writes and reads apart from points.
bool is_m(int t) { return t == 23 || t == 25 || t == 28 || t == 31; }

// x, y, z and m all hold nv values; z and m are filled with 0.0 where the type has none, so the
// checks can index them for any type. parts and part_types have equal lengths and stay empty when
// no part list was handed over.
struct Entity {
  int nv = 0;
  std::vector<double> x, y, z, m;
  std::vector<JIX_LONG> parts, part_types;
};

// Filled from what the module reports, not from what was asked for, because a requested field may
// have been refused.
struct Field {
  int type = 0;  // 3, 5, 7 as the table reports it
  int width = 0, decimals = 0;
};

// A cell of the table: what was written, if anything.
struct Cell {
  // False marks a cell whose record exists but whose value never went in; it must read back as 0
  // or as an empty text.
  bool written = false;
  JIX_LONG l = 0;
  double d = 0;
  std::string s;
};

// Removes spaces at both ends and no other characters. For "  AB " the first kept position is 2
// and the last is 3, giving "AB"; a text of spaces alone gives "".
std::string strip(std::string s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// The digits of a number's whole part, with its sign: what a numeric field
// must have room for.
size_t whole_digits(double v) {
  // The cut to a whole number comes before printing because "%.0f" rounds: 9.7 would print as
  // "10", two characters, instead of "9". The sign counts too, so -100 needs 4. The largest double
  // has 309 digits, which fits the buffer.
  char buf[512];
  return static_cast<size_t>(std::snprintf(buf, sizeof buf, "%.0f", std::trunc(v)));
}

// The number a numeric field of that width and decimals reads back.
double as_stored(double v, int width, int decimals) {
  // Prints with the decimals first and then cuts to the width, so decimals that find no room are
  // lost without rounding again. With width 5 and 2 decimals, 123.456 prints as "123.46", is cut
  // to "123.4" and gives 123.4.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
  buf[std::min<size_t>(static_cast<size_t>(width), sizeof buf - 1)] = '\0';
  return std::atof(buf);
}

// NaN matches NaN here, and 0.0 matches -0.0. This is looser than the bit comparison used for
// entities, since a number kept as text cannot keep a NaN's bits.
bool stored_equal(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// ---- The format's own reader ------------------------------------------------------

std::string slurp(const std::string &path) {
  // A file that does not open gives an empty string, which the size checks in check_files then
  // report.
  std::string out;
  if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}
// The caller must make sure that four bytes exist at that position. The casts to uint8_t keep
// bytes above 127 from being sign-extended where char is signed.
uint32_t be32(const std::string &b, size_t at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
         (uint32_t(uint8_t(b[at + 2])) << 8) | uint8_t(b[at + 3]);
}
uint32_t le32(const std::string &b, size_t at) {
  return uint8_t(b[at]) | (uint32_t(uint8_t(b[at + 1])) << 8) | (uint32_t(uint8_t(b[at + 2])) << 16) |
         (uint32_t(uint8_t(b[at + 3])) << 24);
}
uint16_t le16(const std::string &b, size_t at) { return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8)); }

// The object must be destroyed before this runs, so that the files are complete on disk. mismatch
// does not return, so each check also guards the reads after it: the size tests come before any
// header field is read.
void check_files(const std::string &base, int type, size_t n_entities, size_t n_records, size_t n_fields) {
  std::string shp = slurp(base + ".shp"), shx = slurp(base + ".shx"), dbf = slurp(base + ".dbf");
  if (shp.size() < 100 || shx.size() < 100) mismatch("a main file or index shorter than its header");
  // The format counts these lengths in 16-bit words, so a file of only the 100-byte header stores
  // 50. Multiplying by 2ull keeps the product from wrapping at 32 bits.
  if (be32(shp, 24) * 2ull != shp.size()) mismatch("the main file's length field is not its size");
  if (be32(shx, 24) * 2ull != shx.size()) mismatch("the index's length field is not its size");
  if (static_cast<int>(le32(shp, 32)) != type || static_cast<int>(le32(shx, 32)) != type)
    mismatch("the headers' shape type");
  // Each index entry takes 8 bytes after the header: three entities make 124 bytes. The remainder
  // is tested as well, since 127 bytes would also divide to 3. Passing this keeps the index reads
  // in the loop inside the file.
  if ((shx.size() - 100) / 8 != n_entities || (shx.size() - 100) % 8) mismatch("the index's record count");
  for (size_t i = 0; i < n_entities; ++i) {
    // Entry i lies at 100 + 8 * i, the offset first and the length four bytes later; for i = 2
    // these are at 116 and 120. Both count 16-bit words.
    size_t offset = be32(shx, 100 + 8 * i) * 2ull, length = be32(shx, 104 + 8 * i) * 2ull;
    // The length leaves out the record's own 8-byte header, hence the added 8. This check must
    // come first because the next two lines read at that offset.
    if (offset + 8 + length > shp.size() || offset < 100) mismatch("an index entry outside the main file");
    // Record numbers in the file start at 1 while i starts at 0.
    if (be32(shp, offset) != i + 1 || be32(shp, offset + 4) * 2ull != length) mismatch("a record header");
    if (length < 4 || static_cast<int>(le32(shp, offset + 8)) != type) mismatch("a record's shape type");
  }
  if (dbf.size() < 32) mismatch("a table shorter than its header");
  size_t records = le32(dbf, 4), header = le16(dbf, 8), record_len = le16(dbf, 10);
  if (records != n_records) mismatch("the table's record count");
  // The table header has 32 bytes, then 32 for each field and one closing byte. Two fields make
  // 97, and (97 - 33) / 32 gives 2.
  if ((header - 33) / 32 != n_fields) mismatch("the table's field count");
  // One byte beyond the records is accepted for the end-of-file mark that may close a table.
  if (dbf.size() != header + records * record_len && dbf.size() != header + records * record_len + 1)
    mismatch("the table's size against its header");
}

}  // namespace

// Two models grow beside the module's calls: written for the entities and table for the attribute
// values. They take in only what the module is expected to have kept, and the reopened file is
// compared with them. A step that changes what the module stores must change its model in the same
// way.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  jixfuzz::init(false);
  static const bool loaded = JIX_Load() != 0;
  if (!loaded) __builtin_trap();
  static const std::string base = jixfuzz::scratch_path("_shape_write");
  // The base name is the same on each run in a process, so files left by the previous input must
  // go before the object is made.
  for (const char *ext : {".shp", ".shx", ".dbf"}) std::remove((base + ext).c_str());
  Draw in(data, size);
  const int type = kTypes[in.range(0, sizeof kTypes / sizeof kTypes[0] - 1)];
  // The path goes in as a variable, so its characters need no quoting inside the statement.
  jixfuzz::set_string("FUZZ_BASE", base);
  jixfuzz::traced("fuzz_o = obj_new('JIXffShape', fuzz_base, entity_type=" + std::to_string(type) +
                  ") & fuzz_ok = obj_valid(fuzz_o)");
  if (!jixfuzz::long_of("FUZZ_OK", 0)) mismatch("a new shapefile of type " + std::to_string(type));

  // The fields, some refused.
  const int n_fields_asked = static_cast<int>(in.range(0, 4));
  for (int f = 0; f < n_fields_asked; ++f) {
    static const int kFieldTypes[] = {3, 5, 7, 4};
    std::string name;
    // One to twelve characters from a set of seven, so repeated names and names starting with a
    // digit or an underscore can come up.
    for (int i = in.range(1, 12); i > 0; --i) name += "ABXY_09"[in.range(0, 6)];
    std::string statement = "fuzz_o->addattribute, '" + name + "', " +
                            std::to_string(kFieldTypes[in.chance(16) ? 3 : in.range(0, 2)]) + ", " +
                            std::to_string(in.range(-1, 24));
    if (in.chance(2)) statement += ", precision=" + std::to_string(in.range(-1, 41));
    jixfuzz::traced(statement);
  }
  jixfuzz::traced("fuzz_nf = 0 & fuzz_o->getproperty, n_attributes=fuzz_nf");
  // The module is asked for the count because a refused field leaves no trace on this side. Field
  // numbers used from here on are the module's own.
  const int n_fields = static_cast<int>(jixfuzz::long_of("FUZZ_NF", 0));
  std::vector<Field> fields(static_cast<size_t>(n_fields));
  if (n_fields > 0) {
    jixfuzz::traced("fuzz_info = 0 & fuzz_o->getproperty, attribute_info=fuzz_info");
    JIX_VPTR info = jixfuzz::var("FUZZ_INFO");
    if (!info || !(info->flags & JIX_VAR_STRUCT)) mismatch("no attribute information for the fields");
    for (int f = 0; f < n_fields; ++f) {
      fields[f].type = *reinterpret_cast<JIX_LONG *>(jixfuzz::tag_of(info, f, "TYPE"));
      fields[f].width = *reinterpret_cast<JIX_LONG *>(jixfuzz::tag_of(info, f, "WIDTH"));
      fields[f].decimals = *reinterpret_cast<JIX_LONG *>(jixfuzz::tag_of(info, f, "PRECISION"));
    }
  }

  // The entities, one PUTENTITY each.
  std::vector<Entity> written;
  const int n_entities = static_cast<int>(in.range(0, 6));
  for (int k = 0; k < n_entities; ++k) {
    Entity e;
    // Types other than points may draw zero vertices. Such an entity is still handed over, but it
    // is not expected in the file.
    e.nv = is_point(type) ? 1 : static_cast<int>(in.range(0, 12));
    for (int v = 0; v < e.nv; ++v) {
      e.x.push_back(in.real());
      e.y.push_back(in.real());
      e.z.push_back(is_z(type) ? in.real() : 0.0);
      e.m.push_back((is_point(type) && type != 1) || is_m(type) ? in.real() : 0.0);
    }
    jixfuzz::traced("fuzz_e = {jix_shape_entity} & fuzz_e.shape_type = " + std::to_string(type) +
                    " & fuzz_e.n_vertices = " + std::to_string(e.nv));
    if (is_point(type)) {
      // The four values are x, y, z and measure, in the order the lower half of the bounds holds
      // them.
      double b[4] = {e.x[0], e.y[0], e.z[0], e.m[0]};
      jixfuzz::set_array("FUZZ_B", JIX_TYP_DOUBLE, {4}, b);
      jixfuzz::traced("fuzz_e.bounds[0:3] = fuzz_b");
    } else if (e.nv > 0) {
      // The coordinates are interleaved vertex by vertex, with dim as the array's first dimension;
      // two vertices of a z type are passed as x0 y0 z0 x1 y1 z1.
      const int dim = is_z(type) ? 3 : 2;
      std::vector<double> xyz;
      for (int v = 0; v < e.nv; ++v) {
        xyz.push_back(e.x[v]);
        xyz.push_back(e.y[v]);
        if (dim == 3) xyz.push_back(e.z[v]);
      }
      jixfuzz::set_array("FUZZ_V", JIX_TYP_DOUBLE, {dim, e.nv}, xyz.data());
      jixfuzz::traced("fuzz_e.vertices = ptr_new(fuzz_v)");
      if (is_m(type)) {
        jixfuzz::set_array("FUZZ_M", JIX_TYP_DOUBLE, {e.nv}, e.m.data());
        jixfuzz::traced("fuzz_e.measure = ptr_new(fuzz_m)");
      }
      if (has_parts(type)) {
        const int np = static_cast<int>(in.range(0, 3));
        for (int p = 0; p < np; ++p) {
          // One branch may start a part up to three places outside the vertices, the other stays
          // within 0 to e.nv - 1. If the module accepts an odd list, that list must still read
          // back unchanged.
          e.parts.push_back(in.chance(8) ? static_cast<JIX_LONG>(in.range(-3, e.nv + 3))
                                         : static_cast<JIX_LONG>(in.range(0, e.nv - 1)));
          e.part_types.push_back(static_cast<JIX_LONG>(in.range(0, 6)));
        }
        // A regular list ascends from 0; the two draws here let an unsorted list or a nonzero
        // first start through. Sorting the starts alone does no harm, as the part types were drawn
        // independently of them.
        if (!in.chance(8)) std::sort(e.parts.begin(), e.parts.end());
        if (np > 0 && !in.chance(8)) e.parts[0] = 0;
        if (np > 0) {
          jixfuzz::set_array("FUZZ_P", JIX_TYP_LONG, {np}, e.parts.data());
          jixfuzz::set_array("FUZZ_PT", JIX_TYP_LONG, {np}, e.part_types.data());
          jixfuzz::traced("fuzz_e.n_parts = " + std::to_string(np) +
                          " & fuzz_e.parts = ptr_new(fuzz_p) & fuzz_e.part_types = ptr_new(fuzz_pt)");
        }
      }
    }
    // The flag is cleared first and set after PUTENTITY on the same line, so an error in the call
    // leaves it at 0 and the entity is not expected back.
    jixfuzz::traced("fuzz_ok = 0 & fuzz_o->putentity, fuzz_e & fuzz_ok = 1");
    if (jixfuzz::long_of("FUZZ_OK", 0) && e.nv > 0) written.push_back(e);
    // Releases the arrays the entity points to, whether or not it was accepted, before the next
    // pass makes new ones.
    jixfuzz::traced("fuzz_o->destroyentity, fuzz_e");
  }

  // The attribute values: by field, or by whole records.
  std::vector<std::vector<Cell>> table;
  // Gives the cell at record r, adding records up to r when needed with all their cells unwritten.
  // The reference holds only until the next call that grows the table, so it is assigned to at
  // once.
  auto cell = [&](size_t r, size_t f) -> Cell & {
    if (table.size() <= r) table.resize(r + 1, std::vector<Cell>(static_cast<size_t>(n_fields)));
    return table[r][f];
  };
  const int rounds = n_fields > 0 ? static_cast<int>(in.range(0, 3)) : 0;
  for (int round = 0; round < rounds; ++round) {
    const int count = static_cast<int>(in.range(1, 5));
    // The start may equal the current record count but not exceed it, so a write overwrites,
    // appends or does both, and never leaves a gap. With 3 records, a start of 2 and a count of 4
    // end at 6 records.
    const int start = static_cast<int>(in.range(0, static_cast<int64_t>(table.size())));
    // The values, drawn for every field of every record written.
    std::vector<std::vector<Cell>> values(static_cast<size_t>(count),
                                          std::vector<Cell>(static_cast<size_t>(n_fields)));
    for (auto &row : values)
      for (int f = 0; f < n_fields; ++f) {
        Cell &c = row[f];
        c.written = true;
        if (fields[f].type == 3)
          c.l = static_cast<JIX_LONG>(in.chance(4) ? in.bits(4) : in.range(-99999, 99999));
        else if (fields[f].type == 5)
          c.d = in.real();
        else
          c.s = in.text(30);
      }
    // Whether value (i, f) goes in: a number needs room for its whole part.
    auto fits = [&](const Cell &c, int f) {
      const Field &d = fields[f];
      if (d.type == 3) return whole_digits(static_cast<double>(c.l)) <= static_cast<size_t>(d.width);
      if (d.type == 5) return whole_digits(c.d) <= static_cast<size_t>(d.width);
      return true;
    };
    if (in.chance(2)) {
      const int f = static_cast<int>(in.range(0, n_fields - 1));
      if (fields[f].type == 3) {
        std::vector<JIX_LONG> v;
        for (auto &row : values) v.push_back(row[f].l);
        jixfuzz::set_array("FUZZ_A", JIX_TYP_LONG, {count}, v.data());
      } else if (fields[f].type == 5) {
        std::vector<double> v;
        for (auto &row : values) v.push_back(row[f].d);
        jixfuzz::set_array("FUZZ_A", JIX_TYP_DOUBLE, {count}, v.data());
      } else if (fields[f].type == 7) {
        std::vector<std::string> v;
        for (auto &row : values) v.push_back(row[f].s);
        jixfuzz::set_strings("FUZZ_A", v);
      } else {
        continue;
      }
      jixfuzz::traced("fuzz_o->setattributes, " + std::to_string(start) + ", " + std::to_string(f) + ", fuzz_a");
      for (int i = 0; i < count; ++i) {
        // The module is expected to keep the values before the first one that does not fit and to
        // drop that one and the rest. With a start of 2 and the third value too wide, records 2
        // and 3 are written and no record 4 is made by this call.
        if (!fits(values[i][f], f)) break;
        cell(static_cast<size_t>(start + i), static_cast<size_t>(f)) = values[i][f];
      }
    } else {
      jixfuzz::traced("fuzz_r = 0 & fuzz_r = replicate(fuzz_o->getattributes(/attribute_structure), " +
                      std::to_string(count) + ")");
      JIX_VPTR r = jixfuzz::var("FUZZ_R");
      // FUZZ_R was set to 0 just before, so if the record structure could not be obtained it is no
      // structure now and the round is skipped.
      if (!r || !(r->flags & JIX_VAR_STRUCT)) continue;
      // The structure was made at the first need: fields added later are not in it.
      const int tags = JIX_StructNumTags(r->value.s.sdef);
      for (int i = 0; i < count; ++i)
        for (int f = 0; f < tags; ++f) {
          char tag[32];
          std::snprintf(tag, sizeof tag, "ATTRIBUTE_%d", f);
          // The pointer leads into FUZZ_R itself, so storing through it fills the records that
          // SETATTRIBUTES is given next. Texts go through JIX_StrStore because the tag holds a
          // string descriptor, not characters.
          char *p = jixfuzz::tag_of(r, i, tag);
          if (fields[f].type == 3)
            *reinterpret_cast<JIX_LONG *>(p) = values[i][f].l;
          else if (fields[f].type == 5)
            *reinterpret_cast<double *>(p) = values[i][f].d;
          else
            JIX_StrStore(reinterpret_cast<JIX_STRING *>(p), values[i][f].s.c_str());
        }
      jixfuzz::traced("fuzz_o->setattributes, " + std::to_string(start) + ", fuzz_r");
      bool stop = false;
      for (int i = 0; i < count && !stop; ++i)
        for (int f = 0; f < tags && !stop; ++f) {
          // Values go in record by record and field by field, and the first misfit ends both
          // loops. If field 1 of a new record does not fit, that record still exists, with field 0
          // written and the others unwritten.
          if (!fits(values[i][f], f))
            stop = true;
          else
            cell(static_cast<size_t>(start + i), static_cast<size_t>(f)) = values[i][f];
        }
    }
  }
  // Destroying the object closes the files, which has to happen before they are opened again
  // below.
  jixfuzz::traced("obj_destroy, fuzz_o");

  // Read back by the module.
  jixfuzz::traced(
      "fuzz_o = obj_new('JIXffShape', fuzz_base) & fuzz_t = -1 & fuzz_n = -1 & fuzz_nr = -1 & "
      "fuzz_o->getproperty, entity_type=fuzz_t, n_entities=fuzz_n, n_records=fuzz_nr");
  // The variables were preset to -1, which no type or count can equal, so a failed open shows up
  // here as well.
  if (jixfuzz::long_of("FUZZ_T", -1) != type) mismatch("the entity type");
  if (jixfuzz::long_of("FUZZ_N", -1) != static_cast<JIX_LONG>(written.size()))
    mismatch("the entity count: " + std::to_string(jixfuzz::long_of("FUZZ_N", -1)) + " for " +
             std::to_string(written.size()));
  if (jixfuzz::long_of("FUZZ_NR", -1) != static_cast<JIX_LONG>(table.size()))
    mismatch("the record count: " + std::to_string(jixfuzz::long_of("FUZZ_NR", -1)) + " for " +
             std::to_string(table.size()));
  if (!written.empty()) {
    jixfuzz::traced("fuzz_g = 0 & fuzz_g = fuzz_o->getentity(/all)");
    JIX_VPTR g = jixfuzz::var("FUZZ_G");
    if (!g || !(g->flags & JIX_VAR_STRUCT)) mismatch("the entities do not read back");
    for (size_t k = 0; k < written.size(); ++k) {
      const Entity &e = written[k];
      const std::string at = "entity " + std::to_string(k) + ": ";
      auto L = [&](const char *t) { return *reinterpret_cast<JIX_LONG *>(jixfuzz::tag_of(g, k, t)); };
      // Follows the heap pointer in a tag. A null pointer gives null, for which data_of reports a
      // count of 0, so the count must be checked before the data is touched.
      auto H = [&](const char *t) {
        return jixfuzz::deref(*reinterpret_cast<JIX_HVID *>(jixfuzz::tag_of(g, k, t)));
      };
      const double *b = reinterpret_cast<const double *>(jixfuzz::tag_of(g, k, "BOUNDS"));
      // The index must be k because entities are numbered in the order in which they were
      // accepted.
      if (L("SHAPE_TYPE") != type || L("ISHAPE") != static_cast<JIX_LONG>(k) || L("N_VERTICES") != e.nv)
        mismatch(at + "type, index or vertex count");
      if (is_point(type)) {
        const double want[4] = {e.x[0], e.y[0], is_z(type) ? e.z[0] : 0.0, type != 1 ? e.m[0] : 0.0};
        // A point's lower and upper bounds are both the point itself, so b[i] and b[i + 4] must
        // hold the same value.
        for (int i = 0; i < 4; ++i)
          if (!jixfuzz::same_bits(b[i], want[i]) || !jixfuzz::same_bits(b[i + 4], want[i]))
            mismatch(at + "point coordinate " + std::to_string(i));
        continue;
      }
      JIX_MEMINT n = 0;
      const double *xyz = reinterpret_cast<const double *>(jixfuzz::data_of(H("VERTICES"), &n));
      const int dim = is_z(type) ? 3 : 2;
      if (n != dim * e.nv) mismatch(at + "vertex array size");
      bool finite = true;
      for (int v = 0; v < e.nv; ++v) {
        if (!jixfuzz::same_bits(xyz[v * dim], e.x[v]) || !jixfuzz::same_bits(xyz[v * dim + 1], e.y[v]) ||
            (dim == 3 && !jixfuzz::same_bits(xyz[v * dim + 2], e.z[v])))
          mismatch(at + "vertex " + std::to_string(v));
        finite = finite && std::isfinite(e.x[v]) && std::isfinite(e.y[v]) && std::isfinite(e.z[v]);
      }
      // Bounds are compared only if all coordinates are finite: NaN compares false with
      // everything, which would make the smallest and largest value depend on their order.
      if (finite) {
        auto lo = [](const std::vector<double> &a) { return *std::min_element(a.begin(), a.end()); };
        auto hi = [](const std::vector<double> &a) { return *std::max_element(a.begin(), a.end()); };
        // Compared by value, not by bits, because 0.0 and -0.0 are equal and either may be taken
        // as the extreme.
        if (b[0] != lo(e.x) || b[1] != lo(e.y) || b[4] != hi(e.x) || b[5] != hi(e.y)) mismatch(at + "x/y bounds");
        if (is_z(type) && (b[2] != lo(e.z) || b[6] != hi(e.z))) mismatch(at + "z bounds");
      }
      if (is_m(type) && type != 31) {
        const double *m = reinterpret_cast<const double *>(jixfuzz::data_of(H("MEASURE"), &n));
        if (n != e.nv) mismatch(at + "measure count");
        for (int v = 0; v < e.nv; ++v)
          if (!jixfuzz::same_bits(m[v], e.m[v])) mismatch(at + "measure " + std::to_string(v));
      }
      if (has_parts(type)) {
        const JIX_LONG np = L("N_PARTS");
        // An entity written without a part list must come back as one part starting at vertex 0.
        const std::vector<JIX_LONG> want_parts = e.parts.empty() ? std::vector<JIX_LONG>{0} : e.parts;
        if (np != static_cast<JIX_LONG>(want_parts.size())) mismatch(at + "part count");
        const JIX_LONG *p = reinterpret_cast<const JIX_LONG *>(jixfuzz::data_of(H("PARTS"), &n));
        // The count is tested first, so std::equal never reads past the array that came back.
        if (n != np || !std::equal(want_parts.begin(), want_parts.end(), p)) {
          std::string got, want;
          for (JIX_MEMINT i = 0; i < n; ++i) got += " " + std::to_string(p[i]);
          for (JIX_LONG v : want_parts) want += " " + std::to_string(v);
          mismatch(at + "part starts" + got + " for" + want);
        }
        // Part types are compared only where a list was handed over; those of the single part
        // supplied by the module are not checked.
        if (type == 31 && !e.parts.empty()) {
          const JIX_LONG *t = reinterpret_cast<const JIX_LONG *>(jixfuzz::data_of(H("PART_TYPES"), &n));
          if (n != np || !std::equal(e.part_types.begin(), e.part_types.end(), t)) mismatch(at + "part types");
        }
      }
    }
    jixfuzz::traced("fuzz_o->destroyentity, fuzz_g");
  }
  if (!table.empty()) {
    jixfuzz::traced("fuzz_a = 0 & fuzz_a = fuzz_o->getattributes(/all)");
    JIX_VPTR a = jixfuzz::var("FUZZ_A");
    if (!a || !(a->flags & JIX_VAR_STRUCT)) mismatch("the attributes do not read back");
    for (size_t r = 0; r < table.size(); ++r)
      for (int f = 0; f < n_fields; ++f) {
        char tag[32];
        std::snprintf(tag, sizeof tag, "ATTRIBUTE_%d", f);
        const char *p = jixfuzz::tag_of(a, static_cast<JIX_MEMINT>(r), tag);
        const Cell &c = table[r][f];
        const Field &d = fields[f];
        const std::string at = "record " + std::to_string(r) + " field " + std::to_string(f) + ": ";
        if (d.type == 3) {
          JIX_LONG got = *reinterpret_cast<const JIX_LONG *>(p);
          if (got != (c.written ? c.l : 0)) mismatch(at + std::to_string(got) + " for " + std::to_string(c.l));
        } else if (d.type == 5) {
          double got = *reinterpret_cast<const double *>(p);
          // The drawn value itself may not survive the table's text form, so it is put through the
          // same print and cut before comparing.
          double want = c.written ? as_stored(c.d, d.width, d.decimals) : 0.0;
          if (!stored_equal(got, want)) mismatch(at + std::to_string(got) + " for " + std::to_string(want));
        } else {
          std::string got = jix::string_text(*reinterpret_cast<const JIX_STRING *>(p));
          // The cut comes before the strip because leading spaces take up room in the field: "
          // ABCD" in a width of 4 is kept as "  AB" and reads back as "AB", where stripping first
          // would give "ABCD".
          std::string want = c.written ? strip(c.s.substr(0, static_cast<size_t>(d.width))) : "";
          if (got != want) mismatch(at + "'" + got + "' for '" + want + "'");
        }
      }
  }
  jixfuzz::traced("obj_destroy, fuzz_o");
  check_files(base, type, written.size(), table.size(), static_cast<size_t>(n_fields));
  // Collects heap variables that nothing refers to any more, so that they do not pile up from one
  // input to the next.
  jixfuzz::traced("heap_gc");
  jixfuzz::traced(
      "delvar, fuzz_o, fuzz_e, fuzz_g, fuzz_a, fuzz_r, fuzz_b, fuzz_v, fuzz_m, fuzz_p, fuzz_pt, fuzz_info");
  return 0;
}
