// Values in segments (see gmem_view.hpp).
#include "gmem_view.hpp"

#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace gmem {

// Carries one value at a time through a segment's header and data area, guarded by a write
// sequence that is odd during a write and even between writes. Bind must succeed before Write,
// Read or ReadStillCurrent touches the header. Write clears the header, stores the value and sets
// the status last, so a refused write leaves its reason there for later readers. Read takes the
// sequence, decodes from a private copy of the header and discards the result if the sequence has
// moved. Decoded values live in the view's own variable, array and buffer until the next read or
// HandOver.
void TextBuffer::set(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
}

const char *StatusText(int64_t status) {
  switch (status) {
    case JIX_GMEM_STATUS_OK: return "Success";
    case JIX_GMEM_STATUS_NOT_SCALAR: return "Data not scalar";
    case JIX_GMEM_STATUS_INVALID: return "Invalid data";
    case JIX_GMEM_STATUS_TOO_BIG: return "Data too big to fit in global memory";
    case JIX_GMEM_STATUS_UNSUPPORTED: return "Unsupported type";
    default: return "Unknown error";
  }
}

namespace {

struct TypeRow {
  const char *name;
  int64_t size;  // 0: never written
};
// The type code is the index, so a row's place matters as much as its contents. A size of 0 makes
// both Write and read_now refuse the type.
constexpr TypeRow kTypes[JIX_NUM_TYPES] = {
    {"JIX_TYP_UNDEF", 0},  {"JIX_TYP_BYTE", 1},      {"JIX_TYP_INT", 2},     {"JIX_TYP_LONG", 4},
    {"JIX_TYP_FLOAT", 4},  {"JIX_TYP_DOUBLE", 8},    {"JIX_TYP_COMPLEX", 8}, {"JIX_TYP_STRING", 16},
    {"JIX_TYP_STRUCT", 0}, {"JIX_TYP_DCOMPLEX", 16}, {"JIX_TYP_PTR", 0},     {"JIX_TYP_OBJREF", 4},
    {"JIX_TYP_UINT", 2},   {"JIX_TYP_ULONG", 4},     {"JIX_TYP_LONG64", 8},  {"JIX_TYP_ULONG64", 8},
};

// The flag bits that survive a write. Write sets the byte order bit again after the reset, not
// before, because the reset keeps nothing outside this mask.
constexpr uint32_t kKeptFlags = JIX_GMEM_MARKER_MASK | JIX_GMEM_FLAG_HIDDEN | JIX_GMEM_FLAG_LOCK_PROTECT;
constexpr int64_t kRecordSize = sizeof(JIX_GMEM_STRING_RECORD);

// Narrows the header's 64-bit status to the view's 32-bit code. A plain cast would turn 4294967296
// into 0, which reads as no error, so values out of range become JIX_GMEM_STATUS_WRITING.
int32_t status_word(int64_t status) {
  return status >= INT32_MIN && status <= INT32_MAX ? static_cast<int32_t>(status) : JIX_GMEM_STATUS_WRITING;
}

}  // namespace

const char *TypeName(int64_t type) { return type >= 0 && type < JIX_NUM_TYPES ? kTypes[type].name : ""; }

// Accepts any 64-bit code, since read_now passes in what it found in the header; the range is
// checked before the table is indexed.
int64_t ElementSize(int64_t type) { return type >= 0 && type < JIX_NUM_TYPES ? kTypes[type].size : 0; }

bool CGlobalMemoryVariable::Bind(void *base, uint64_t total) {
  code_ = 0;
  error_.clear();
  if (!base) {
    code_ = -1;
    error_.set("Pointer to global shared memory is NULL.");
    return false;
  }
  // Capacity() subtracts the overhead from the total without a check of its own, so a smaller
  // total would wrap to a huge capacity.
  if (total < JIX_GMEM_SEGMENT_OVERHEAD) {
    code_ = -1;
    error_.set("Minimum size for global shared memory must be %d bytes.", JIX_GMEM_SEGMENT_OVERHEAD);
    return false;
  }
  header_ = static_cast<JIX_GMEM_SEGMENT_HEADER *>(base);
  total_ = total;
  // Must be taken before the marker is set on the next line, or no header would ever count as new.
  // A failed Bind returns earlier and leaves the previous binding in place.
  new_header_ = (header_->flags & JIX_GMEM_MARKER_MASK) != JIX_GMEM_MARKER;
  if (new_header_) header_->flags = (header_->flags & ~JIX_GMEM_MARKER_MASK) | JIX_GMEM_MARKER;
  return true;
}

void CGlobalMemoryVariable::reset_header() {
  JIX_GMEM_SEGMENT_HEADER &h = *header_;
  // The status leaves OK first and returns to it only when a value is complete. The zeroed n_dim
  // matters too: Write leaves it alone for scalars, and read_now takes 0 to mean a scalar.
  h.status = JIX_GMEM_STATUS_WRITING;
  h.flags &= kKeptFlags;
  h.reserved0 = 0;
  h.type = 0;
  std::memset(h.value, 0, sizeof h.value);
  h.n_dim = h.n_elts = h.elt_size = h.data_length = 0;
  std::memset(h.dim, 0, sizeof h.dim);
  std::memset(data(), 0, 16);
}

// The former value is already lost when this runs. The needed size goes into the header's value
// field, where read_now finds it, so a reader in another process learns it as well. With a
// capacity of 100, a scalar string of 100 characters is refused with a needed size of 101 because
// of its NUL.
int CGlobalMemoryVariable::refuse_too_big(uint64_t needed, JIX_GMEM_STATUS *status) {
  reset_header();
  std::memcpy(header_->value, &needed, sizeof needed);
  header_->status = JIX_GMEM_STATUS_TOO_BIG;
  if (status) {
    status->status = JIX_GMEM_STATUS_TOO_BIG;
    status->size = needed;
  }
  code_ = JIX_GMEM_STATUS_TOO_BIG;
  error_.set("Global memory size too small: Current size :%" PRIu64 " Needed size: %" PRIu64, Capacity(), needed);
  return -1;
}

int CGlobalMemoryVariable::Write(const JIX_VARIABLE *value, bool scalar_only, int byte_order,
                                 JIX_GMEM_STATUS *status) {
  if (status) *status = JIX_GMEM_STATUS{};
  code_ = 0;
  error_.clear();
  // The write sequence is odd from before the first change of the header
  // until after the last: a reader that saw another number at its start
  // knows that what it copied may mix two values. (After a writer that
  // died halfway it is odd already: the next write makes it odd anew.)
  struct Counted {
    std::atomic_ref<int64_t> word;
    int64_t odd;
    // An even 4 gives 5, and the destructor then stores 6. A 5 left by a dead writer gives (5 + 1)
    // | 1 = 7, then 8, so the number always changes and ends even.
    explicit Counted(std::atomic_ref<int64_t> w) : word(w), odd((w.load(std::memory_order_relaxed) + 1) | 1) {
      word.store(odd, std::memory_order_relaxed);
      // Keeps the header and data changes that follow from becoming visible ahead of the odd
      // number.
      std::atomic_thread_fence(std::memory_order_release);
    }
    // Runs on every return from Write, refusals included. The release order publishes all header
    // and data changes before the even number.
    ~Counted() { word.store(odd + 1, std::memory_order_release); }
  } counted(sequence());
  JIX_GMEM_SEGMENT_HEADER &h = *header_;
  reset_header();
  // Informational only: nothing reads it.
  if (byte_order == JIX_GMEM_BYTE_ORDER_NONE) h.flags |= 1u << JIX_GMEM_BYTE_ORDER_SHIFT;
  const int type = value->type;
  if (type == JIX_TYP_UNDEF) {
    h.status = JIX_GMEM_STATUS_OK;
    return 0;
  }
  // A file variable's "data" is a file offset: there is nothing in memory
  // to write.
  if (ElementSize(type) == 0 || (value->flags & JIX_VAR_FILE)) {
    h.type = type;
    h.status = JIX_GMEM_STATUS_UNSUPPORTED;
    if (status) {
      status->status = JIX_GMEM_STATUS_UNSUPPORTED;
      status->type = type;
    }
    code_ = JIX_GMEM_STATUS_UNSUPPORTED;
    error_.set("Unsupported JIX data type: %s.", TypeName(type));
    return -1;
  }
  const int64_t elt = ElementSize(type);
  if ((value->flags & JIX_VAR_ARRAY) && value->value.arr && value->value.arr->n_dim >= 1) {
    if (scalar_only) {
      h.status = JIX_GMEM_STATUS_NOT_SCALAR;
      if (status) status->status = JIX_GMEM_STATUS_NOT_SCALAR;
      code_ = JIX_GMEM_STATUS_NOT_SCALAR;
      error_.set("Cannot write array variable when requested to only write scalar values.");
      return -1;
    }
    const JIX_ARRAY &a = *value->value.arr;
    const int n_dim = a.n_dim > JIX_MAX_ARRAY_DIM ? JIX_MAX_ARRAY_DIM : a.n_dim;
    uint64_t count = 1;
    for (int i = 0; i < n_dim; i++) count *= static_cast<uint64_t>(a.dim[i]);
    // Strings need a record each, plus their text and a NUL. For "ab" and "c" with 16-byte records
    // that is 2 * 16 + 3 + 2 = 37 bytes.
    uint64_t length = count * static_cast<uint64_t>(elt);
    const auto *strings = reinterpret_cast<const JIX_STRING *>(a.data);
    if (type == JIX_TYP_STRING)
      for (uint64_t i = 0; i < count; i++) length += static_cast<uint64_t>(strings[i].slen) + 1;
    // Checked before the dimensions or any data are stored, so a refused array leaves no partial
    // description in the header.
    if (length > Capacity()) return refuse_too_big(length, status);
    h.n_dim = n_dim;
    for (int i = 0; i < n_dim; i++) h.dim[i] = a.dim[i];
    h.n_elts = static_cast<int64_t>(count);
    h.elt_size = elt;
    h.type = type;
    h.data_length = static_cast<int64_t>(length);
    if (type != JIX_TYP_STRING) {
      std::memcpy(data(), a.data, length);
    } else {
      unsigned char *area = data();
      // Supplies the NUL after each text, which read_strings insists on, and leaves no bytes of an
      // earlier value in the area.
      std::memset(area, 0, length);
      uint64_t text = count * kRecordSize;
      for (uint64_t i = 0; i < count; i++) {
        const JIX_STRING &s = strings[i];
        // The distance counts from the record itself, not from the area, and holds at whatever
        // address a process maps the segment. For "ab" and "c" the texts start at 32 and 35,
        // giving distances of 32 and 35 - 16 = 19.
        const JIX_GMEM_STRING_RECORD r{s.slen, 0, static_cast<int64_t>(text - i * kRecordSize)};
        std::memcpy(area + i * kRecordSize, &r, sizeof r);
        if (s.slen > 0 && s.s) std::memcpy(area + text, s.s, static_cast<size_t>(s.slen));
        text += static_cast<uint64_t>(s.slen) + 1;
      }
    }
    h.status = JIX_GMEM_STATUS_OK;
    return 0;
  }
  if (type == JIX_TYP_STRING) {
    const JIX_STRING &s = value->value.str;
    const uint64_t n = s.slen > 0 ? static_cast<uint64_t>(s.slen) : 0;
    if (n + 1 > Capacity()) return refuse_too_big(n + 1, status);
    std::memset(data(), 0, n + 1);
    if (n > 0 && s.s) std::memcpy(data(), s.s, n);
    // A scalar string keeps its length in the header's value field and its text in the data area;
    // data_length stays 0. read_scalar relies on the same split.
    const int64_t length = static_cast<int64_t>(n);
    std::memcpy(h.value, &length, sizeof length);
  } else {
    std::memcpy(h.value, &value->value, sizeof h.value);
  }
  h.type = type;
  h.status = JIX_GMEM_STATUS_OK;
  return 0;
}

// The copied variable still points at the view's own array descriptor, so it is pointed at the
// caller's. The array's data pointer needs no change: moving the buffer's ownership does not move
// its memory. After an in-place read of a non-string array that pointer leads into the segment,
// and the caller must keep the mapping alive.
void CGlobalMemoryVariable::HandOver(JIX_VARIABLE &var, JIX_ARRAY &arr, std::unique_ptr<unsigned char[]> &data) {
  var = var_;
  arr = arr_;
  if (var.flags & JIX_VAR_ARRAY) var.value.arr = &arr;
  data = std::move(buffer_);
  capacity_ = 0;
}

// Growing replaces the memory without carrying the old contents over, and reuse overwrites it, so
// pointers from an earlier read do not outlast the next one. A request for 0 bytes still yields a
// real pointer, which keeps null free to mean failure.
unsigned char *CGlobalMemoryVariable::buffer(uint64_t n) {
  if (n <= capacity_ && buffer_) return buffer_.get();
  const uint64_t size = n < 1 ? 1 : n;
  try {
    buffer_ = std::make_unique<unsigned char[]>(static_cast<size_t>(size));
  } catch (const std::bad_alloc &) {
    buffer_.reset();
    capacity_ = 0;
    return nullptr;
  }
  capacity_ = size;
  return buffer_.get();
}

// Drops whatever was decoded so far and returns null, so that a check can fail in one return
// statement.
JIX_VARIABLE *CGlobalMemoryVariable::invalid(JIX_GMEM_STATUS *status, const char *why) {
  if (status) status->status = JIX_GMEM_STATUS_INVALID;
  code_ = JIX_GMEM_STATUS_INVALID;
  error_.set("%s: %s", StatusText(JIX_GMEM_STATUS_INVALID), why);
  var_ = JIX_VARIABLE{};
  return nullptr;
}

JIX_VARIABLE *CGlobalMemoryVariable::Read(bool in_place, JIX_GMEM_STATUS *status) {
  read_sequence_ = sequence().load(std::memory_order_acquire);
  // An odd number means a write is under way or its writer died; either way reads fail until a
  // later write completes.
  if (read_sequence_ & 1) {
    Overtaken(status);
    return nullptr;
  }
  JIX_VARIABLE *v = read_now(in_place, status);
  // Applies to failures too: a header copied in the middle of a write may look invalid, and that
  // verdict is replaced by the writing status.
  if (ReadStillCurrent()) return v;
  Overtaken(status);
  return nullptr;
}

bool CGlobalMemoryVariable::ReadStillCurrent() const {
  // Keeps the copying done before this call from being ordered after the second load of the
  // sequence; otherwise a changed value could pass as current.
  std::atomic_thread_fence(std::memory_order_acquire);
  return sequence().load(std::memory_order_relaxed) == read_sequence_;
}

void CGlobalMemoryVariable::Overtaken(JIX_GMEM_STATUS *status) {
  var_ = JIX_VARIABLE{};
  arr_ = JIX_ARRAY{};
  code_ = JIX_GMEM_STATUS_WRITING;
  // Replaces the whole record, because read_now may already have filled in a size or type from a
  // header that no longer counts.
  if (status) *status = JIX_GMEM_STATUS{JIX_GMEM_STATUS_WRITING, 0, 0};
  error_.set("Last global memory write generated an error: %s", StatusText(JIX_GMEM_STATUS_WRITING));
}

JIX_VARIABLE *CGlobalMemoryVariable::read_now(bool in_place, JIX_GMEM_STATUS *status) {
  if (status) *status = JIX_GMEM_STATUS{};
  code_ = 0;
  error_.clear();
  var_ = JIX_VARIABLE{};
  arr_ = JIX_ARRAY{};
  // One copy of what the writer left: every later decision uses it, so a
  // header that another process changes meanwhile cannot move a bound.
  JIX_GMEM_SEGMENT_HEADER h;
  std::memcpy(&h, header_, sizeof h);
  if (h.status != JIX_GMEM_STATUS_OK) {
    error_.set("Last global memory write generated an error: %s", StatusText(h.status));
    code_ = status_word(h.status);
    if (status) status->status = code_;
    // This case and the unsupported type below return a variable although the read failed, so
    // callers must look at the error code and not only for null. Here the variable carries the
    // needed size.
    if (h.status == JIX_GMEM_STATUS_TOO_BIG) {
      uint64_t needed = 0;
      std::memcpy(&needed, h.value, sizeof needed);
      if (status) status->size = needed;
      var_.type = JIX_TYP_ULONG64;
      var_.value.ul64 = needed;
      return &var_;
    }
    if (h.status == JIX_GMEM_STATUS_UNSUPPORTED) {
      if (status) status->type = static_cast<int32_t>(h.type);
      // Without the range test a code of 258 would be cut to 2 and pass for another type.
      var_.type = h.type >= 0 && h.type <= 255 ? static_cast<UCHAR>(h.type) : JIX_TYP_UNDEF;
      return &var_;
    }
    return nullptr;
  }
  if (h.type == JIX_TYP_UNDEF) return &var_;
  if (ElementSize(h.type) == 0) {
    if (status) {
      status->status = JIX_GMEM_STATUS_UNSUPPORTED;
      status->type = static_cast<int32_t>(h.type);
    }
    code_ = JIX_GMEM_STATUS_UNSUPPORTED;
    error_.set("Unsupported JIX data type: %s.", TypeName(h.type));
    return nullptr;
  }
  return h.n_dim == 0 ? read_scalar(h, status) : read_array(h, in_place, status);
}

JIX_VARIABLE *CGlobalMemoryVariable::read_scalar(const JIX_GMEM_SEGMENT_HEADER &h, JIX_GMEM_STATUS *status) {
  var_.type = static_cast<UCHAR>(h.type);
  std::memcpy(&var_.value, h.value, sizeof h.value);
  if (h.type != JIX_TYP_STRING) return &var_;
  int64_t length = 0;
  std::memcpy(&length, h.value, sizeof length);
  // The length is bounded before 1 is added for the NUL, so the sum cannot overflow. A string that
  // fills the capacity to the last byte must count its NUL within it.
  if (length < 0 || length > INT32_MAX || static_cast<uint64_t>(length) + 1 > Capacity())
    return invalid(status, "the string's length does not fit the segment");
  // Scalar strings are copied even when the caller asked for an in-place read. The NUL is set here
  // and not taken from the segment.
  unsigned char *text = buffer(static_cast<uint64_t>(length) + 1);
  if (!text) {
    error_.set("Failed to create internal buffer.");
    var_ = JIX_VARIABLE{};
    return nullptr;
  }
  std::memcpy(text, data(), static_cast<size_t>(length));
  text[length] = 0;
  var_.value.str = JIX_STRING{static_cast<int32_t>(length), 0, reinterpret_cast<char *>(text)};
  return &var_;
}

JIX_VARIABLE *CGlobalMemoryVariable::read_array(const JIX_GMEM_SEGMENT_HEADER &h, bool in_place,
                                                JIX_GMEM_STATUS *status) {
  if (h.n_dim < 1 || h.n_dim > JIX_MAX_ARRAY_DIM) return invalid(status, "the number of dimensions is not 1 to 8");
  uint64_t count = 1;
  for (int64_t i = 0; i < h.n_dim; i++) {
    if (h.dim[i] < 1) return invalid(status, "a dimension is not positive");
    // Two dimensions of 4294967296 would multiply to 2^64 and wrap to 0, matching a header that
    // claims 0 elements; the overflow check stops that.
    if (__builtin_mul_overflow(count, static_cast<uint64_t>(h.dim[i]), &count) || count > INT64_MAX)
      return invalid(status, "the element count does not match the dimensions");
  }
  if (static_cast<int64_t>(count) != h.n_elts)
    return invalid(status, "the element count does not match the dimensions");
  if (h.elt_size != ElementSize(h.type)) return invalid(status, "the element size does not match the type");
  if (h.data_length < 0 || static_cast<uint64_t>(h.data_length) > Capacity())
    return invalid(status, "the data length exceeds the segment");
  arr_.elt_len = h.elt_size;
  arr_.n_elts = h.n_elts;
  arr_.n_dim = static_cast<UCHAR>(h.n_dim);
  for (int i = 0; i < JIX_MAX_ARRAY_DIM; i++) arr_.dim[i] = i < h.n_dim ? h.dim[i] : 1;
  arr_.guard = JIX_ARRAY_GUARD;
  // Strings leave before the length comparison below, since their data length also covers the
  // texts and is not count times element size.
  if (h.type == JIX_TYP_STRING) return read_strings(h, in_place, status);
  uint64_t length = 0;
  if (__builtin_mul_overflow(count, static_cast<uint64_t>(h.elt_size), &length) ||
      length != static_cast<uint64_t>(h.data_length))
    return invalid(status, "the data length does not match the elements");
  arr_.arr_len = h.data_length;
  if (in_place) {
    // The caller gets the segment's own memory, which a later write changes. ReadStillCurrent
    // tells whether what was taken from it is whole.
    arr_.data = data();
  } else {
    unsigned char *copy = buffer(length);
    if (!copy) {
      error_.set("Failed to create internal buffer.");
      return nullptr;
    }
    std::memcpy(copy, data(), length);
    arr_.data = copy;
  }
  var_.type = static_cast<UCHAR>(h.type);
  var_.flags = JIX_VAR_ARRAY | JIX_VAR_DYNAMIC;
  var_.value.arr = &arr_;
  return &var_;
}

JIX_VARIABLE *CGlobalMemoryVariable::read_strings(const JIX_GMEM_SEGMENT_HEADER &h, bool in_place,
                                                  JIX_GMEM_STATUS *status) {
  const uint64_t count = static_cast<uint64_t>(h.n_elts);
  const uint64_t area = static_cast<uint64_t>(h.data_length);
  uint64_t records = 0;
  if (__builtin_mul_overflow(count, static_cast<uint64_t>(kRecordSize), &records) || records > area)
    return invalid(status, "the string records exceed the data length");
  const unsigned char *segment = data();
  // Where record i's text lies, checked against the data area: its text and
  // the NUL after it inside, and all texts together no longer than the area
  // after the records (as a writer lays them out), so a copy never needs
  // more memory than the segment holds.
  uint64_t texts = 0;
  auto place = [&](uint64_t i, int64_t &offset, int32_t &length) {
    JIX_GMEM_STRING_RECORD r;
    std::memcpy(&r, segment + i * kRecordSize, sizeof r);
    const int64_t start = static_cast<int64_t>(i * kRecordSize);
    // Bounding the distance on both sides keeps the offset from going negative and the additions
    // from overflowing. For the record at 16 with distance 19 the offset is 35; a length of 1 plus
    // the NUL ends at 37, just inside a 37-byte area.
    if (r.length < 0 || r.distance < -start || r.distance > static_cast<int64_t>(area)) return false;
    offset = start + r.distance;
    length = r.length;
    if (static_cast<uint64_t>(offset) + static_cast<uint64_t>(length) + 1 > area) return false;
    if (segment[offset + length] != 0) return false;
    texts += static_cast<uint64_t>(length) + 1;
    return records + texts <= area;
  };
  // The first pass only checks and adds up the text sizes, so the buffer can be allocated once at
  // its final size.
  for (uint64_t i = 0; i < count; i++) {
    int64_t offset;
    int32_t length;
    if (!place(i, offset, length)) return invalid(status, "a string lies outside the data area");
  }
  // In place, only the string descriptors need memory, as their pointers lead into the segment.
  // For "ab" and "c" that is 32 bytes, against 37 for a full copy.
  const uint64_t needed = in_place ? records : records + texts;
  unsigned char *out = buffer(needed);
  if (!out) {
    error_.set("Failed to create internal buffer.");
    return nullptr;
  }
  auto *strings = reinterpret_cast<JIX_STRING *>(out);
  char *copies = reinterpret_cast<char *>(out + records);
  const uint64_t checked = texts;
  // The second pass counts again from zero and may not exceed the first pass's total, which is
  // what the buffer was sized for. Texts that grew in between would otherwise be copied past its
  // end.
  texts = 0;
  for (uint64_t i = 0; i < count; i++) {
    int64_t offset;
    int32_t length;
    // Read once more: another process may have changed a record since.
    if (!place(i, offset, length) || texts > checked) return invalid(status, "a string lies outside the data area");
    JIX_STRING &s = strings[i];
    s.slen = length;
    s.stype = 1;
    if (length == 0) {
      // An empty string gets a null pointer in both modes, so users of the array must go by the
      // length. Its NUL is still counted in the total.
      s.s = nullptr;
    } else if (in_place) {
      s.s = reinterpret_cast<char *>(const_cast<unsigned char *>(segment)) + offset;
    } else {
      std::memcpy(copies, segment + offset, static_cast<size_t>(length));
      copies[length] = 0;
      s.s = copies;
      copies += length + 1;
    }
  }
  arr_.elt_len = kRecordSize;
  // Covers the descriptors only; copied texts lie behind them in the same buffer and are not part
  // of the array's length.
  arr_.arr_len = static_cast<JIX_MEMINT>(records);
  arr_.data = out;
  var_.type = JIX_TYP_STRING;
  var_.flags = JIX_VAR_ARRAY | JIX_VAR_DYNAMIC;
  var_.value.arr = &arr_;
  return &var_;
}

}  // namespace gmem
