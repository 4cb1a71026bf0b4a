// The listing of the segments this process has mapped, one line each: a
// mark for the hidden and lock-protect bits, the name and sizes, and what
// the segment's header says of its value.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "bml_text.hpp"
#include "gmem_segment.hpp"

namespace gmem {

namespace {

using bml::FormatText;

template <class T> T value_as(const unsigned char (&bytes)[16]) {
  T v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// A scalar's value as the listing writes it. A string's text is read from
// the data area, no further than the segment holds.
std::string scalar_text(const JIX_GMEM_SEGMENT_HEADER &h, const unsigned char *data, uint64_t capacity) {
  switch (h.type) {
    case JIX_TYP_BYTE: return FormatText("%d ", value_as<UCHAR>(h.value));
    case JIX_TYP_INT: return FormatText("%d ", value_as<JIX_INT>(h.value));
    case JIX_TYP_UINT: return FormatText("%d ", value_as<JIX_UINT>(h.value));
    case JIX_TYP_LONG:
    case JIX_TYP_OBJREF:
    case JIX_TYP_ULONG: return FormatText("%d ", value_as<int32_t>(h.value));
    case JIX_TYP_FLOAT: return FormatText("%f ", static_cast<double>(value_as<float>(h.value)));
    case JIX_TYP_DOUBLE: return FormatText("%f ", value_as<double>(h.value));
    case JIX_TYP_COMPLEX: {
      const auto c = value_as<JIX_COMPLEX>(h.value);
      return FormatText("COMPLEX(%f, %f)", static_cast<double>(c.r), static_cast<double>(c.i));
    }
    case JIX_TYP_DCOMPLEX: {
      const auto c = value_as<JIX_DCOMPLEX>(h.value);
      return FormatText("DCOMPLEX(%f, %f)", c.r, c.i);
    }
    case JIX_TYP_LONG64: return FormatText("%" PRId64 " ", value_as<int64_t>(h.value));
    case JIX_TYP_ULONG64: return FormatText("%" PRIu64 " ", value_as<uint64_t>(h.value));
    case JIX_TYP_STRING: {
      int64_t length = value_as<int64_t>(h.value);
      if (length <= 0) return "''";
      if (static_cast<uint64_t>(length) > capacity) length = static_cast<int64_t>(capacity);
      const std::string text(reinterpret_cast<const char *>(data), static_cast<size_t>(length));
      std::string out = ("'" + text).substr(0, 122);
      if (text.size() > 124) out += "...";
      return out + "'";
    }
    default: return "";
  }
}

std::string value_description(const JIX_GMEM_SEGMENT_HEADER &h, const unsigned char *data, uint64_t capacity,
                              bool verbose) {
  std::string out;
  if (verbose) {
    const int status = static_cast<int>(h.status);
    if (h.status == JIX_GMEM_STATUS_TOO_BIG)
      out = FormatText("<%d: %s : %" PRId64 "> ", status, StatusText(h.status), value_as<int64_t>(h.value));
    else if (h.status == JIX_GMEM_STATUS_UNSUPPORTED)
      out = FormatText("<%d: %s : %d> ", status, StatusText(h.status), static_cast<int>(h.type));
    else
      out = FormatText("<%d: %s> ", status, StatusText(h.status));
  }
  if (h.type == JIX_TYP_UNDEF) return out + "<Undefined>";
  if (h.n_dim != 0) {
    const int64_t n_dim = h.n_dim < 0 ? 0 : h.n_dim > JIX_MAX_ARRAY_DIM ? JIX_MAX_ARRAY_DIM : h.n_dim;
    out += FormatText("%" PRId64 " ", h.n_dim);
    for (int64_t i = 0; i < n_dim; i++) out += FormatText("%" PRId64 " ", h.dim[i]);
    return out + FormatText("%" PRId64 " %" PRId64 " ", h.type, h.n_elts);
  }
  return out + FormatText("%d  ", static_cast<int>(h.type)) + scalar_text(h, data, capacity);
}

}  // namespace

const std::vector<std::string> &GmemState::BuildListing(bool verbose) {
  FreeListing();
  int j = -1;
  for (const auto &s : registry_) {
    j++;  // every registered segment counts, listed or not
    if (!s->Mapped() || (s->Hidden() && !verbose)) continue;
    std::string mark;
    if (verbose)
      mark = !s->Hidden() && !s->LockProtected()
                 ? "[  ]"
                 : FormatText("[%c%c]", s->Hidden() ? '-' : ' ', s->LockProtected() ? 'x' : ' ');
    else
      mark = FormatText("[%c]", s->LockProtected() ? 'x' : ' ');
    std::string line =
        verbose ? FormatText("%d ", j) + mark + " " + s->Name() +
                      FormatText("   %" PRId64 "   %" PRId64 "  ", static_cast<int64_t>(s->RequestedSize()),
                                 static_cast<int64_t>(s->TotalSize()))
                : mark + " " + s->Name() + FormatText("   %" PRId64 "   ", static_cast<int64_t>(s->RequestedSize()));
    // One copy of the header as another process may be rewriting it.
    JIX_GMEM_SEGMENT_HEADER h;
    std::memcpy(&h, s->View().Header(), sizeof h);
    const auto *data = reinterpret_cast<const unsigned char *>(s->View().Header()) + JIX_GMEM_HEADER_SIZE;
    line += value_description(h, data, s->View().Capacity(), verbose);
    listing_.push_back(std::move(line));
  }
  return listing_;
}

}  // namespace gmem
