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
                   kTagPalette8 = 201, kTagImageDims = 300, kTagPaletteDims = 307, kTagDims = 701, kTagVgroup = 1965,
                   kTagVdataHeader = 1962;
// The version element: three 32-bit numbers and 80 characters.
constexpr int64_t kVersionLength = 92;
// Limits of the Vset interface (the library's own).
constexpr uint32_t kVsetNameMax = 64, kVdataFieldsMax = 256, kMaxRank = 32;
constexpr uint16_t kSpecialLinked = 1;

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
  // A text of a 16-bit length; false when its length passes max.
  bool text(uint32_t max) {
    uint32_t n = 0;
    return u16(n) && n <= max && skip(n);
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
        case kTagImageDims8:
          if (d.length != 4) return false;
          break;
        // An image's or a palette's dimension record: two sizes, a number
        // type, the components, the interlace and a compression.
        case kTagImageDims:
        case kTagPaletteDims:
          if (d.length != 20) return false;
          break;
        case kTagPalette8:
          if (d.length > 768) return false;
          break;
        case kTagDims:
          if (!file_.read(d.offset, d.length, b) || !dims_whole(b)) return false;
          break;
        case kTagVgroup:
          // The library follows every member, a special element by its
          // plain tag.
          if (!file_.read(d.offset, d.length, b) || !vgroup_whole(b, members)) return false;
          for (const auto &[tag, ref] : members)
            if (!refs_.count({tag, ref}) && !refs_.count({static_cast<uint16_t>(tag | 0x4000), ref})) return false;
          break;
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

  // The header of a special element; of linked blocks also the link
  // tables, which the library reads into room for the header's count.
  bool special_whole(const std::vector<uint8_t> &b) {
    if (b.size() < 2) return false;
    if (be16(b.data()) != kSpecialLinked) return true;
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
