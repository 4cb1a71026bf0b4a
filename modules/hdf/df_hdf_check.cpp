// The structure check of an existing HDF file before the HDF library opens
// it: the library takes the offsets and lengths of the file's descriptors,
// and the counts and lengths inside the elements it reads first, as they
// stand, and a damaged value overruns its buffers.
#include "hdf_common.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace jix_hdf {
namespace {

// Tags whose elements the library reads with lengths it takes from the
// element or from its descriptor.
constexpr uint16_t kTagNull = 1, kTagLinked = 20, kTagVersion = 30, kTagNumberType = 106, kTagImageDims8 = 200,
                   kTagPalette8 = 201, kTagImage8 = 202, kTagRle8 = 203, kTagImageDims = 300, kTagPalette = 301,
                   kTagImage = 302, kTagCompressedImage = 303, kTagImageGroup = 306, kTagPaletteDims = 307,
                   kTagMatteDims = 308, kTagDataGroup = 700, kTagDims = 701, kTagData = 702, kTagLabels = 704,
                   kTagUnits = 705, kTagFormats = 706, kTagMaxMin = 707, kTagCoordSys = 708, kTagNumericGroup = 720,
                   kTagCalibration = 731, kTagFill = 732, kTagVgroup = 1965, kTagVdataHeader = 1962;
// The fixed room the library reads a data set's range (two numbers of its
// type), its calibration (four doubles and a number type) and its fill
// value into.
constexpr int64_t kMaxMinLength = 16, kCalibrationLength = 36, kFillLength = 8;
// The version element: three 32-bit numbers and 80 characters.
constexpr int64_t kVersionLength = 92;
// Limits of the Vset interface (the library's own).
constexpr uint32_t kVsetNameMax = 64, kVdataFieldsMax = 256, kMaxRank = 32;
constexpr uint16_t kSpecialLinked = 1, kSpecialExternal = 2, kSpecialCompressed = 3, kSpecialChunked = 5;
// The compression tag of run-length images; the last of the raster tags,
// which run from 300 (dimensions) to 311 (colour format); the last of the
// scientific data tags, which run from 700 (a data group).
constexpr uint16_t kRunLength = 11, kTagLastRaster = 311, kTagLastData = 799;

struct Descriptor {
  uint16_t tag, ref;
  int64_t offset, length;
};

uint16_t be16(const uint8_t *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t be32(const uint8_t *p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// The file's bytes read by position.
class File {
 public:
  explicit File(int fd) : fd_(fd) {}
  bool read(int64_t at, int64_t n, std::vector<uint8_t> &out) const {
    out.resize(static_cast<size_t>(n));
    size_t done = 0;
    while (done < out.size()) {
      ssize_t got =
          pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(at + static_cast<int64_t>(done)));
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
};

// A cursor over an element's bytes that refuses to step past their end.
class Reader {
 public:
  Reader(const std::vector<uint8_t> &b, size_t end) : b_(b), end_(end) {}
  bool u16(uint32_t &v) {
    if (!room(2)) return false;
    v = be16(&b_[at_]);
    at_ += 2;
    return true;
  }
  bool u32(uint32_t &v) {
    if (!room(4)) return false;
    v = be32(&b_[at_]);
    at_ += 4;
    return true;
  }
  bool skip(size_t n) {
    if (!room(n)) return false;
    at_ += n;
    return true;
  }
  // A text of a 16-bit length; false when its length passes max or it
  // holds a NUL (the library takes names up to it, and an empty name is
  // one it does not look for).
  bool text(uint32_t max) {
    uint32_t n = 0;
    if (!u16(n) || n > max || !room(n)) return false;
    for (uint32_t i = 0; i < n; i++)
      if (b_[at_ + i] == 0) return false;
    at_ += n;
    return true;
  }

 private:
  bool room(size_t n) const { return n <= end_ && at_ <= end_ - n; }
  const std::vector<uint8_t> &b_;
  size_t end_;
  size_t at_ = 0;
};

// The Vset elements end with their version and a continuation word (and a
// byte): the library reads the version there before the rest.
bool vset_version(const std::vector<uint8_t> &b, uint32_t &version) {
  if (b.size() < 5) return false;
  version = be16(&b[b.size() - 5]);
  return true;
}

// The members are n tags and then n references.
bool vgroup_whole(const std::vector<uint8_t> &b, std::vector<std::pair<uint16_t, uint16_t>> &members) {
  uint32_t version = 0;
  if (!vset_version(b, version)) return false;
  Reader r(b, b.size() - 5);
  uint32_t n = 0, skip = 0;
  if (!r.u16(n) || b.size() < 2 + 4 * static_cast<size_t>(n) + 5 || !r.skip(4 * static_cast<size_t>(n)))
    return false;
  members.clear();
  for (uint32_t i = 0; i < n; ++i) members.emplace_back(be16(&b[2 + 2 * i]), be16(&b[2 + 2 * (n + i)]));
  if (!r.text(0xFFFF) || !r.text(0xFFFF) || !r.u16(skip) || !r.u16(skip)) return false;
  if (version == 4) {
    uint32_t flags = 0, n_attrs = 0;
    if (!r.u32(flags)) return false;
    if (flags & 1) return r.u32(n_attrs) && n_attrs <= 0xFFFF && r.skip(4 * static_cast<size_t>(n_attrs));
  }
  return true;
}

bool vdata_header_whole(const std::vector<uint8_t> &b) {
  uint32_t version = 0;
  if (!vset_version(b, version)) return false;
  Reader r(b, b.size() - 5);
  uint32_t interlace = 0, records = 0, record_size = 0, n = 0, skip = 0;
  if (!r.u16(interlace) || !r.u32(records) || !r.u16(record_size) || !r.u16(n) || n > kVdataFieldsMax) return false;
  std::vector<uint32_t> sizes(n), offsets(n), orders(n);
  std::vector<uint32_t> types(n);
  for (uint32_t i = 0; i < n; ++i)
    if (!r.u16(types[i])) return false;
  for (uint32_t i = 0; i < n; ++i)
    if (!r.u16(sizes[i])) return false;
  for (uint32_t i = 0; i < n; ++i)
    if (!r.u16(offsets[i])) return false;
  for (uint32_t i = 0; i < n; ++i)
    if (!r.u16(orders[i])) return false;
  // The fields lie one after the other in the record, each of its order's
  // values (the types of the oldest files have other codes).
  uint32_t at = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (offsets[i] != at) return false;
    if (version >= 3) {
      const int32 size = DFKNTsize(static_cast<int32>(types[i]));
      if (size <= 0 || sizes[i] != orders[i] * static_cast<uint32_t>(size)) return false;
    }
    at += sizes[i];
  }
  if (at != record_size) return false;
  for (uint32_t i = 0; i < n; ++i)
    if (!r.text(0xFFFF)) return false;
  if (!r.text(kVsetNameMax) || !r.text(kVsetNameMax) || !r.u16(skip) || !r.u16(skip)) return false;
  if (version == 4) {
    uint32_t flags = 0, n_attrs = 0;
    if (!r.u32(flags)) return false;
    if (flags & 1) return r.u32(n_attrs) && n_attrs <= 0xFFFF && r.skip(8 * static_cast<size_t>(n_attrs));
  }
  return true;
}

// Whether run-length data (a count byte: with its high bit a run of the
// next byte, else that many bytes as they stand) give at least n bytes
// within its end: the library decodes the image it is told of and reads on
// past data that end too soon.
bool run_length_yields(const std::vector<uint8_t> &b, uint64_t n) {
  uint64_t out = 0;
  size_t at = 0;
  while (out < n) {
    if (at >= b.size()) return false;
    const uint8_t c = b[at++];
    const uint64_t count = c & 0x7F;
    if (c & 0x80) {
      if (at >= b.size()) return false;
      at++;
    } else {
      if (count > b.size() - at) return false;
      at += count;
    }
    out += count;
  }
  return true;
}

// Positive sizes, at least one component and one of the three interlaces
// (by pixel, by line, by plane).
bool image_dims_whole(const std::vector<uint8_t> &r) {
  const int32_t x = static_cast<int32_t>(be32(&r[0])), y = static_cast<int32_t>(be32(&r[4]));
  return x > 0 && y > 0 && be16(&r[12]) >= 1 && be16(&r[14]) <= 2;
}

bool dims_whole(const std::vector<uint8_t> &b) {
  if (b.size() < 2) return false;
  uint32_t rank = be16(b.data());
  return rank >= 1 && rank <= kMaxRank && b.size() == 6 + 8 * static_cast<size_t>(rank);
}

class Check {
 public:
  Check(int fd, int64_t size) : file_(fd), size_(size) {}

  bool run() {
    if (!directory()) return false;
    std::vector<uint8_t> b;
    std::vector<std::pair<uint16_t, uint16_t>> members;
    for (const Descriptor &d : dds_) {
      // An empty element of a tag checked below is damaged too: the
      // library reads its counts from whatever its buffers held.
      const bool special = (d.tag & 0xC000) == 0x4000;
      if (special) {
        if (!file_.read(d.offset, d.length, b) || !special_whole(b)) return false;
        continue;
      }
      switch (d.tag) {
        case kTagVersion:
          if (d.length > kVersionLength) return false;
          break;
        case kTagNumberType:
          // A version, a type, its width in bits and a class: the SD
          // interface's start fails on a type it does not know and keeps
          // what it freed, to free it again at the next file.
          if (d.length != 4 || !file_.read(d.offset, 4, b) || DFKNTsize(b[1]) <= 0 || b[2] != 8 * DFKNTsize(b[1]))
            return false;
          break;
        case kTagImageDims8:
          if (d.length != 4) return false;
          break;
        // An image's or a palette's dimension record: two sizes, a number
        // type, the components, the interlace and a compression. The
        // library takes the sizes and the components as they stand, and
        // looks for the next image of the components it wants from one it
        // cannot use: each is checked, the record of every image of the
        // file, whichever the library reads first.
        case kTagImageDims:
        case kTagPaletteDims:
        case kTagMatteDims:
          if (d.length != 20 || !file_.read(d.offset, 20, b) || !image_dims_whole(b)) return false;
          break;
        case kTagMaxMin:
          if (d.length > kMaxMinLength) return false;
          break;
        case kTagCalibration:
          if (d.length > kCalibrationLength) return false;
          break;
        case kTagFill:
          if (d.length > kFillLength) return false;
          break;
        case kTagDataGroup:
        case kTagNumericGroup:
          if (!file_.read(d.offset, d.length, b) || !data_group_whole(b)) return false;
          break;
        case kTagPalette8:
          if (d.length > 768) return false;
          break;
        case kTagDims:
          if (!file_.read(d.offset, d.length, b) || !dims_whole(b) || !dims_types_whole(b)) return false;
          break;
        case kTagImageGroup:
          if (!file_.read(d.offset, d.length, b) || !image_group_whole(b)) return false;
          break;
        case kTagRle8:
          if (!rle8_whole(d)) return false;
          break;
        case kTagImage8:
          if (!within_dims8(d)) return false;
          break;
        case kTagVgroup: {
          // The library follows every member, a special element by its
          // plain tag; it steps from a member to the one after it found
          // by its tag and reference, so that a member named twice sends
          // it round for ever.
          if (!file_.read(d.offset, d.length, b) || !vgroup_whole(b, members)) return false;
          std::set<std::pair<uint16_t, uint16_t>> named;
          for (const auto &[tag, ref] : members)
            if ((!refs_.count({tag, ref}) && !refs_.count({static_cast<uint16_t>(tag | 0x4000), ref})) ||
                !named.insert({tag, ref}).second)
              return false;
          break;
        }
        case kTagVdataHeader:
          if (!file_.read(d.offset, d.length, b) || !vdata_header_whole(b)) return false;
          break;
        default: break;
      }
    }
    return true;
  }

 private:
  // The chain of descriptor blocks after the magic number: each holds its
  // count, the offset of the next block and its descriptors.
  bool directory() {
    std::set<int64_t> seen;
    std::vector<uint8_t> b;
    for (int64_t at = 4; at != 0;) {
      if (at < 4 || at > size_ - 6 || !seen.insert(at).second) return false;
      if (!file_.read(at, 6, b)) return false;
      const int32_t n = static_cast<int16_t>(be16(b.data()));
      const int64_t next = static_cast<int32_t>(be32(b.data() + 2));
      if (n <= 0 || at + 6 + 12 * static_cast<int64_t>(n) > size_) return false;
      if (!file_.read(at + 6, 12 * static_cast<int64_t>(n), b)) return false;
      for (int32_t i = 0; i < n; ++i) {
        const uint8_t *p = b.data() + 12 * i;
        Descriptor d{be16(p), be16(p + 2), static_cast<int32_t>(be32(p + 4)), static_cast<int32_t>(be32(p + 8))};
        if (d.tag == kTagNull) continue;
        // An element not yet written has neither offset nor length.
        if (d.offset == -1 && d.length == -1) {
          refs_[{d.tag, d.ref}] = d;
          continue;
        }
        if (d.offset < 0 || d.length < 0 || d.offset > size_ || d.length > size_ - d.offset) return false;
        dds_.push_back(d);
        refs_[{d.tag, d.ref}] = d;
      }
      at = next;
    }
    return true;
  }

  // A scientific data group: its members' tags and references. The library
  // takes one text of the labels, units and formats for the data and each
  // dimension of the group's dimension record, each up to its NUL, and the
  // coordinate system up to its NUL.
  bool data_group_whole(const std::vector<uint8_t> &b) {
    if (b.size() % 4 != 0) return false;
    // Members of the scientific data tags and number types only: the SD
    // interface's start frees twice what it made of a group of others.
    for (size_t at = 0; at < b.size(); at += 4) {
      const uint16_t tag = be16(&b[at]);
      if (tag != kTagNumberType && (tag < kTagDataGroup || tag > kTagLastData)) return false;
    }
    uint32_t rank = 0;
    std::vector<uint8_t> e;
    const Descriptor *data = nullptr;
    for (size_t at = 0; at < b.size(); at += 4)
      if (be16(&b[at]) == kTagData) data = member(&b[at]);
    for (size_t at = 0; at < b.size(); at += 4) {
      auto it = refs_.find({be16(&b[at]), be16(&b[at + 2])});
      if (it != refs_.end() && it->first.first == kTagDims && it->second.length >= 2) {
        if (!file_.read(it->second.offset, it->second.length, e) || !dims_whole(e) || !dims_fit(e, data))
          return false;
        rank = be16(e.data());
      }
    }
    for (size_t at = 0; at < b.size(); at += 4) {
      const uint16_t tag = be16(&b[at]);
      const bool texts = tag == kTagLabels || tag == kTagUnits || tag == kTagFormats;
      if (!texts && tag != kTagCoordSys) continue;
      auto it = refs_.find({tag, be16(&b[at + 2])});
      if (it == refs_.end() || it->second.length <= 0) continue;  // the library reports a missing one itself
      if (!file_.read(it->second.offset, it->second.length, e)) return false;
      size_t nuls = 0;
      for (uint8_t c : e) nuls += c == 0;
      if (e.back() != 0 || (texts && nuls < rank + 1)) return false;
    }
    return true;
  }

  // A data set's dimension record against its data (of the same group,
  // null when it has none): the library sizes its buffers by the
  // dimensions, so each must be positive and the elements they count, of
  // the record's number type, must lie within a plain data element.
  bool dims_fit(const std::vector<uint8_t> &dims, const Descriptor *data) const {
    const size_t rank = be16(dims.data());
    int64_t bytes = value_size(&dims[2 + 4 * rank]);
    for (size_t k = 0; k < rank; k++) {
      const int64_t n = static_cast<int32_t>(be32(&dims[2 + 4 * k]));
      if (n <= 0) return false;
      if (__builtin_mul_overflow(bytes, n, &bytes)) bytes = INT64_MAX;
    }
    return !data || (data->tag & 0xC000) == 0x4000 || bytes <= data->length;
  }

  // The element of a group's member, plain or special; null when the file
  // has none.
  const Descriptor *member(const uint8_t *p) const {
    const uint16_t tag = be16(p), ref = be16(p + 2);
    auto it = refs_.find({tag, ref});
    if (it == refs_.end()) it = refs_.find({static_cast<uint16_t>(tag | 0x4000), ref});
    return it == refs_.end() ? nullptr : &it->second;
  }

  // The number types a dimension record names, for the data and for each
  // dimension's scale, which the library reads into room of their size.
  bool dims_types_whole(const std::vector<uint8_t> &b) const {
    const size_t rank = be16(b.data());
    for (size_t k = 0; k <= rank; k++) {
      const size_t at = 2 + 4 * rank + 4 * k;
      auto it = refs_.find({be16(&b[at]), be16(&b[at + 2])});
      if (it == refs_.end() || it->first.first != kTagNumberType || it->second.length != 4) return false;
    }
    return true;
  }

  // The bytes of one value of the number type an element (tag 106) names;
  // 0 when there is none.
  int64_t value_size(const uint8_t *tag_ref) const {
    auto it = refs_.find({be16(tag_ref), be16(tag_ref + 2)});
    std::vector<uint8_t> t;
    if (it == refs_.end() || it->first.first != kTagNumberType || it->second.length != 4 ||
        !file_.read(it->second.offset, 4, t))
      return 0;
    const int32 size = DFKNTsize(t[1]);
    return size > 0 ? size : 0;
  }

  // The bytes a dimension record (an image's or a palette's) says its data
  // fill: two sizes, components and values of its number type.
  bool record_bytes(const Descriptor &dims, int64_t &bytes, uint16_t &compression) const {
    std::vector<uint8_t> r;
    if (!file_.read(dims.offset, 20, r)) return false;
    // (saturated: a damaged record's sizes multiply past 64 bits)
    bytes = 1;
    for (int64_t f : {static_cast<int64_t>(be32(&r[0])), static_cast<int64_t>(be32(&r[4])),
                      static_cast<int64_t>(be16(&r[12])), value_size(&r[8])})
      if (__builtin_mul_overflow(bytes, f, &bytes)) bytes = INT64_MAX;
    compression = be16(&r[16]);
    return true;
  }

  // A raster image group: members of the raster tags only, one
  // dimension record and one image (or the reference 0 of one not written
  // yet), and at most one palette, all in the file (the library reads them by what it found of the group). The
  // library reads a plain image or palette whole into room for what its
  // record says, and decodes as much of a run-length image.
  bool image_group_whole(const std::vector<uint8_t> &b) {
    if (b.size() % 4 != 0) return false;
    const Descriptor *dims = nullptr, *image = nullptr, *palette = nullptr, *palette_dims = nullptr;
    bool image_named = false;
    for (size_t at = 0; at < b.size(); at += 4) {
      const uint16_t tag = be16(&b[at]);
      const Descriptor *e = member(&b[at]);
      if (tag < kTagImageDims || tag > kTagLastRaster) return false;
      image_named = image_named || tag == kTagImage || tag == kTagCompressedImage;
      // (reference 0: an image not written yet)
      const Descriptor **slot = tag == kTagImageDims                                                   ? &dims
                                : (tag == kTagImage || tag == kTagCompressedImage) && be16(&b[at + 2]) ? &image
                                : tag == kTagPalette                                                   ? &palette
                                : tag == kTagPaletteDims ? &palette_dims
                                                         : nullptr;
      if (!slot) continue;
      if (*slot || !e) return false;
      *slot = e;
    }
    if (!dims || !image_named) return false;
    int64_t bytes = 0;
    uint16_t compression = 0;
    // A palette without a record is the 8-bit interfaces' 256 colours.
    if (palette && (palette->tag & 0xC000) != 0x4000) {
      if (!palette_dims)
        bytes = 768;
      else if (!record_bytes(*palette_dims, bytes, compression))
        return false;
      if (palette->length > bytes) return false;
    }
    if (!image || (image->tag & 0xC000) == 0x4000) return true;
    if (!record_bytes(*dims, bytes, compression)) return false;
    if (compression == 0) return image->length <= bytes;
    if (compression != kRunLength) return true;
    // The library codes an image of several components as one plane's
    // worth of bytes.
    std::vector<uint8_t> r, data;
    if (!file_.read(dims->offset, 20, r)) return false;
    const uint64_t n = static_cast<uint64_t>(be32(&r[0])) * be32(&r[4]);
    return file_.read(image->offset, image->length, data) && run_length_yields(data, n);
  }

  // An 8-bit image fits what its dimensions (tag 200 of the same
  // reference) say: the library reads it whole into room for them.
  bool within_dims8(const Descriptor &d) {
    auto it = refs_.find({kTagImageDims8, d.ref});
    std::vector<uint8_t> r;
    if (it == refs_.end() || it->second.length != 4) return true;  // the library finds no image to read
    if (!file_.read(it->second.offset, 4, r)) return false;
    return d.length <= static_cast<int64_t>(be16(&r[0])) * be16(&r[2]);
  }

  // An 8-bit run-length image holds what its dimensions (tag 200 of the
  // same reference) say.
  bool rle8_whole(const Descriptor &d) {
    auto it = refs_.find({kTagImageDims8, d.ref});
    if (it == refs_.end() || it->second.length != 4) return true;  // the library finds no image to decode
    std::vector<uint8_t> r, data;
    if (!file_.read(it->second.offset, 4, r) || !file_.read(d.offset, d.length, data)) return false;
    return run_length_yields(data, static_cast<uint64_t>(be16(&r[0])) * be16(&r[2]));
  }

  // The header of a special element; of linked blocks also the link
  // tables, which the library reads into room for the header's count.
  bool special_whole(const std::vector<uint8_t> &b) {
    if (b.size() < 2) return false;
    // The kinds a file holds, each with the header the library reads: an
    // external file's name within it, a chunked element's dimensions.
    switch (be16(b.data())) {
      case kSpecialLinked: break;
      case kSpecialExternal: return b.size() >= 14 && be32(&b[10]) <= b.size() - 14;
      case kSpecialCompressed: return b.size() >= 14;
      case kSpecialChunked: {
        constexpr size_t kHead = 35;  // up to and with the dimension count
        if (b.size() < kHead) return false;
        const uint32_t n = be32(&b[31]);
        return n >= 1 && n <= kMaxRank && b.size() >= kHead + 12 * static_cast<size_t>(n);
      }
      default: return false;
    }
    if (b.size() < 16) return false;
    const int64_t length = static_cast<int32_t>(be32(&b[2]));
    const int64_t block = static_cast<int32_t>(be32(&b[6]));
    const int64_t n_blocks = static_cast<int32_t>(be32(&b[10]));
    if (length < 0 || block <= 0 || n_blocks <= 0 || n_blocks > 0xFFFF) return false;
    uint16_t ref = be16(&b[14]);
    std::vector<uint8_t> t;
    for (size_t steps = 0; ref != 0; ++steps) {
      auto it = refs_.find({kTagLinked, ref});
      if (it == refs_.end()) return true;  // the library reports a missing table itself
      if (steps > refs_.size() || it->second.length != 2 + 2 * n_blocks) return false;
      if (!file_.read(it->second.offset, 2, t)) return false;
      ref = be16(t.data());
    }
    return true;
  }

  File file_;
  int64_t size_;
  std::vector<Descriptor> dds_;
  std::map<std::pair<uint16_t, uint16_t>, Descriptor> refs_;
};

}  // namespace

bool hdf_file_damaged(const char *name) {
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // the library reports what it cannot open
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  uint8_t magic[4] = {};
  if (pread(fd, magic, 4, 0) != 4 || be32(magic) != 0x0E031301u) return false;
  return !Check(fd, static_cast<int64_t>(st.st_size)).run();
}

}  // namespace jix_hdf
