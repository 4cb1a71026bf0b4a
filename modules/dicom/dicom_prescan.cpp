// The pre-read check of the element stream (see dicom_prescan.hpp). The
// file is mapped read-only and walked element by element: a tag, a VR when
// the file carries one, a length, then the value skipped or, for sequences
// and encapsulated pixel data, walked as items. Every step is bounded by
// the end of its enclosing item or sequence and of the file.
#include "dicom_prescan.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

extern "C" {
#include "dicom.h"
#include "condition.h"
#include "lst.h"
#include "dicom_objects.h"
}

namespace jixdicom {

namespace {

constexpr uint32_t kUndefined = 0xFFFFFFFFu;
constexpr uint16_t kItemGroup = 0xFFFE;
constexpr uint16_t kItem = 0xE000, kItemEnd = 0xE00D, kSequenceEnd = 0xE0DD;
constexpr int kMaxDepth = 400;  // nested sequences; far beyond any real file

// The file's bytes, mapped read-only for the duration of the check.
class Mapped {
 public:
  explicit Mapped(const char *path) {
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return;
    void *p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd_, 0);
    if (p == MAP_FAILED) return;
    data_ = static_cast<const uint8_t *>(p);
    size_ = static_cast<uint64_t>(st.st_size);
  }
  ~Mapped() {
    if (data_) ::munmap(const_cast<uint8_t *>(data_), size_);
    if (fd_ >= 0) ::close(fd_);
  }
  Mapped(const Mapped &) = delete;
  Mapped &operator=(const Mapped &) = delete;
  const uint8_t *data() const { return data_; }
  uint64_t size() const { return size_; }
  bool opened() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  const uint8_t *data_ = nullptr;
  uint64_t size_ = 0;
};

// VRs the library knows, and which of them carry a four-byte length.
bool known_vr(const uint8_t *v) {
  static const char kVrs[][3] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO", "LT", "OB", "OF",
                                 "OW", "PN", "SH", "SL", "SQ", "SS", "ST", "TM", "UI", "UL", "UN", "US", "UT"};
  for (const char *k : kVrs)
    if (v[0] == static_cast<uint8_t>(k[0]) && v[1] == static_cast<uint8_t>(k[1])) return true;
  return false;
}
bool long_form(const uint8_t *v) {
  return (v[0] == 'O' && (v[1] == 'B' || v[1] == 'W' || v[1] == 'F')) || (v[0] == 'S' && v[1] == 'Q') ||
         (v[0] == 'U' && (v[1] == 'T' || v[1] == 'N'));
}

// The VR the library's dictionary gives tag (implicit VR); DCM_UN for a
// tag it does not hold.
DCM_VALUEREPRESENTATION dictionary_vr(uint16_t group, uint16_t element) {
  DCM_ELEMENT e{};
  e.tag = DCM_MAKETAG(group, element);
  DCM_VALUEREPRESENTATION vr = DCM_LookupElement(&e) == DCM_NORMAL ? e.representation : DCM_UN;
  COND_PopCondition(TRUE);
  return vr;
}

DCM_VALUEREPRESENTATION file_vr(const uint8_t *v) {
  static const struct {
    char name[3];
    DCM_VALUEREPRESENTATION vr;
  } kBinary[] = {{"AT", DCM_AT}, {"FD", DCM_FD}, {"FL", DCM_FL}, {"OF", DCM_OF}, {"OW", DCM_OW},
                 {"SL", DCM_SL}, {"SQ", DCM_SQ}, {"SS", DCM_SS}, {"UL", DCM_UL}, {"US", DCM_US}};
  for (const auto &k : kBinary)
    if (v[0] == static_cast<uint8_t>(k.name[0]) && v[1] == static_cast<uint8_t>(k.name[1])) return k.vr;
  return DCM_UN;  // a text or byte VR: nothing to swap
}

// The size of the numbers a value of the VR holds, which the library swaps
// in place when the file's byte order is not the machine's: it steps
// through the value in such units and runs past the end of one whose
// length is not a multiple. 1 for values it leaves alone. A context VR
// is one of the 16-bit kinds.
uint32_t swap_unit(DCM_VALUEREPRESENTATION vr) {
  switch (vr) {
    case DCM_US:
    case DCM_SS:
    case DCM_OW:
    case DCM_CTX: return 2;
    case DCM_AT:
    case DCM_UL:
    case DCM_SL:
    case DCM_FL:
    case DCM_OF: return 4;
    case DCM_FD: return 8;
    default: return 1;
  }
}

struct Scanner {
  const uint8_t *p;
  uint64_t size;
  bool big;            // byte order of the part being walked
  bool implicit_only;  // no VR in the file

  uint16_t u16(uint64_t at) const {
    return big ? static_cast<uint16_t>(p[at] << 8 | p[at + 1]) : static_cast<uint16_t>(p[at + 1] << 8 | p[at]);
  }
  uint32_t u32(uint64_t at) const {
    return big ? (uint32_t{p[at]} << 24 | uint32_t{p[at + 1]} << 16 | uint32_t{p[at + 2]} << 8 | p[at + 3])
               : (uint32_t{p[at + 3]} << 24 | uint32_t{p[at + 2]} << 16 | uint32_t{p[at + 1]} << 8 | p[at]);
  }

  // An item or delimiter header at off within end: its element number and
  // length.
  bool item_header(uint64_t off, uint64_t end, uint16_t *element, uint32_t *length) const {
    if (end < off || end - off < 8) return false;
    if (u16(off) != kItemGroup) return false;
    *element = u16(off + 2);
    *length = u32(off + 4);
    return true;
  }

  // The items of a sequence from off: up to end when the length is defined,
  // else up to its sequence delimiter (off is left behind it).
  bool sequence(uint64_t &off, uint64_t end, bool undefined, int depth) const {
    if (depth > kMaxDepth) return false;
    for (;;) {
      if (!undefined && off == end) return true;
      uint16_t el;
      uint32_t len;
      if (!item_header(off, end, &el, &len)) return false;
      off += 8;
      if (el == kSequenceEnd) return undefined && len == 0;
      if (el != kItem) return false;
      if (len == kUndefined) {
        if (!data_set(off, end, true, depth + 1)) return false;
      } else {
        if (len > end - off) return false;
        uint64_t item_end = off + len;
        if (!data_set(off, item_end, false, depth + 1)) return false;
        off = item_end;
      }
    }
  }

  // Encapsulated pixel data from off: items of defined length (the offset
  // table first) up to the sequence delimiter.
  bool fragments(uint64_t &off, uint64_t end) const {
    int items = 0;
    for (;;) {
      uint16_t el;
      uint32_t len;
      if (!item_header(off, end, &el, &len)) return false;
      off += 8;
      if (el == kSequenceEnd) return items > 0 && len == 0;
      if (el != kItem || len == kUndefined || len > end - off) return false;
      off += len;
      ++items;
    }
  }

  // The elements of a data set from off up to end, or, inside an item of
  // undefined length, up to its item delimiter (off is left behind it).
  bool data_set(uint64_t &off, uint64_t end, bool until_delimiter, int depth) const {
    if (depth > kMaxDepth) return false;
    while (off < end) {
      if (end - off < 8) return false;
      uint16_t group = u16(off), element = u16(off + 2);
      if (group == kItemGroup) {
        if (until_delimiter && element == kItemEnd && u32(off + 4) == 0) {
          off += 8;
          return true;
        }
        return false;
      }
      if (!element_at(off, end, group, element, depth)) return false;
    }
    return !until_delimiter;
  }

  bool element_at(uint64_t &off, uint64_t end, uint16_t group, uint16_t element, int depth) const {
    const uint8_t *vr = p + off + 4;
    bool explicit_vr = !implicit_only && known_vr(vr);
    uint32_t len;
    DCM_VALUEREPRESENTATION kind;
    if (explicit_vr && long_form(vr)) {
      if (end - off < 12) return false;
      len = u32(off + 8);
      off += 12;
      kind = file_vr(vr);
    } else if (explicit_vr) {
      len = u16(off + 6);
      off += 8;
      kind = file_vr(vr);
    } else {
      len = u32(off + 4);
      off += 8;
      kind = dictionary_vr(group, element);
    }
    const bool sq = kind == DCM_SQ;
    // A group length is the library's own four-byte value whatever VR the
    // file gives it: it stores four bytes into room for the value's length
    // (and one called SQ is freed as a list of items when the object is
    // closed).
    if (element == 0x0000 && (sq || len != 4)) return false;
    if (big && len != kUndefined) {
      // The file's VR or, where the library holds the tag, the
      // dictionary's may decide how the value is swapped.
      uint32_t unit = swap_unit(element == 0x0000 ? DCM_UL : kind);
      if (explicit_vr) unit = std::max(unit, swap_unit(dictionary_vr(group, element)));
      if (len % unit != 0) return false;
    }
    bool pixels = group == 0x7FE0 && element == 0x0010;
    if (len == kUndefined) {
      if (pixels && !sq) return fragments(off, end);
      if (!sq) return false;
      return sequence(off, end, true, depth + 1);
    }
    if (len > end - off) return false;
    uint64_t value_end = off + len;
    if (sq && !sequence(off, value_end, false, depth + 1)) return false;
    off = value_end;
    return true;
  }
};

}  // namespace

bool FFDicomStreamIsSound(const char *path, const ScanMode &mode) {
  Mapped file(path);
  if (!file.opened()) return true;  // the library reports the failed open itself
  const uint8_t *p = file.data();
  uint64_t size = file.size();
  uint64_t off = 0;
  if (mode.with_meta) {
    if (!p || size < 132 || std::memcmp(p + 128, "DICM", 4) != 0) return true;
    off = 132;
    Scanner meta{p, size, false, false};
    while (off + 8 <= size && meta.u16(off) == 0x0002)
      if (!meta.element_at(off, size, 0x0002, meta.u16(off + 2), 0)) return false;
  }
  if (!p) return true;  // an empty file: nothing for the library to misread
  Scanner body{p, size, mode.big_endian, mode.implicit_only};
  return body.data_set(off, size, false, 0);
}

}  // namespace jixdicom
