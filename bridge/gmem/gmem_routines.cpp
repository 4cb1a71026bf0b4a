// The routines GMEM_MAP, GMEM_UNMAP, GMEM_WRITE, GMEM_READ and GMEM_INFO:
// the segments of the exported interface, reached from programs.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gmem_core.hpp"
#include "gmem_module.hpp"
#include "gmem_segment.hpp"

namespace gmem {

namespace {

// A keyword record: JIX_KWFree runs on every way out of the routine when
// the processing asked for it.
template <class Record> struct Keywords : Record {
  // The base record and armed_ are constructed before this body runs, and the memset covers only
  // the Record part. A keyword the caller leaves out therefore reads as 0, or null for a pointer
  // field.
  Keywords() { std::memset(static_cast<Record *>(this), 0, sizeof(Record)); }
  Keywords(const Keywords &) = delete;
  Keywords &operator=(const Keywords &) = delete;
  int process(int argc, JIX_VPTR argv[], char *argk, const JIX_KW_ITEM *table, JIX_VPTR *plain) {
    const int n = Core().KWProcessByOffset(argc, argv, argk, table, plain, 1, static_cast<Record *>(this));
    // _jix_kw_free is read only after the processing has filled the record. If the processing does
    // not return, armed_ is still false and the destructor leaves KWFree alone.
    armed_ = this->_jix_kw_free != 0;
    return n;
  }
  ~Keywords() {
    if (armed_) Core().KWFree();
  }

 private:
  bool armed_ = false;
};

// A temporary the routine made (none when it is the argument itself),
// freed on every way out.
struct OwnedTemporary {
  JIX_VPTR made = nullptr;
  // A conversion may hand back the argument itself when the type already fits. That variable
  // belongs to the caller, so only a pointer that differs from the argument is recorded for
  // Deltmp.
  OwnedTemporary(JIX_VPTR converted, JIX_VPTR argument) : made(converted != argument ? converted : nullptr) {}
  OwnedTemporary(const OwnedTemporary &) = delete;
  OwnedTemporary &operator=(const OwnedTemporary &) = delete;
  ~OwnedTemporary() { reset(); }
  void reset() {
    // The exchange clears made before the temporary is freed, so an early reset() followed by the
    // destructor frees it once.
    if (made) Core().Deltmp(std::exchange(made, nullptr));
  }
};

// One entry for a LONG keyword whose value is stored at the field's offset in the record.
// JIX_KW_OFFSET needs the same record type that Keywords is instantiated with, otherwise the value
// lands in the wrong place.
#define GMEM_KW(record, name, field) \
  { #name, JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(record, field) }
#define GMEM_KW_END \
  { nullptr, 0, 0, 0, nullptr, nullptr }

// ---- GMEM_MAP ------------------------------------------------------------

struct MapKeywords {
  // This macro has to stay the first field of each keyword record. Keywords::process reads
  // _jix_kw_free from the record, and no other field here declares it.
  JIX_KW_RESULT_FIRST_FIELD;
  int hidden;
  int lock_protect;
};
const JIX_KW_ITEM kMapKeywords[] = {GMEM_KW(MapKeywords, HIDDEN, hidden),
                                    GMEM_KW(MapKeywords, LOCK_PROTECT, lock_protect), GMEM_KW_END};

constexpr const char *kNegative = "Size array element cannot be negative.";
constexpr const char *kOverflow = "Global memory size overflow.";

// Just below the square root of 2^63: a product of two numbers under it
// cannot overflow, one of larger numbers is tested in double precision.
constexpr int64_t kSqrtLimit = 3037000448;
constexpr double kTwoTo63 = 9223372036854775808.0;

// The byte count of the size argument (already LONG64): a scalar directly,
// or the product of the nonzero elements of a vector of at most 8. The
// temporary goes before any message.
uint64_t requested_size(JIX_VPTR size, OwnedTemporary &converted) {
  // Fail does not return, so the converted temporary is given back here first.
  auto refuse = [&](const char *text) {
    converted.reset();
    Fail(kMsgError, text);
  };
  if (!(size->flags & JIX_VAR_ARRAY) || size->value.arr->n_dim < 1) {
    if (size->value.l64 < 0) refuse(kNegative);
    const uint64_t bytes = static_cast<uint64_t>(size->value.l64);
    if (bytes > UINT64_MAX - JIX_GMEM_SEGMENT_OVERHEAD) refuse(kOverflow);
    return bytes;
  }
  const JIX_ARRAY &a = *size->value.arr;
  if (a.n_dim != 1) refuse("Size array must be a single dimensional array.");
  if (a.n_elts > JIX_MAX_ARRAY_DIM) refuse("Size array has too many elements.");
  const auto *element = reinterpret_cast<const int64_t *>(a.data);
  // The product starts at the first nonzero element found, going from the last to the first. For
  // [4, 0, 256] it becomes 256, the 0 is skipped, and the result is 1024. A vector of zeros gives
  // 0, which GmemState::find then refuses as a size.
  uint64_t product = 0;  // 0: no nonzero element yet
  for (JIX_MEMINT i = a.n_elts - 1; i >= 0; i--) {
    const int64_t e = element[i];
    if (e < 0) refuse(kNegative);
    if (e == 0) continue;
    if (product == 0) {
      product = static_cast<uint64_t>(e);
      continue;
    }
    // Two factors below kSqrtLimit skip the double test: 2^31 * 2^31 is 2^62 and fits. With 2^31
    // and 2^32 the second reaches the limit, the double product is exactly 2^63, and the size is
    // refused before the integer multiplication.
    if ((product >= static_cast<uint64_t>(kSqrtLimit) || e >= kSqrtLimit) &&
        static_cast<double>(product) * static_cast<double>(e) >= kTwoTo63)
      refuse(kOverflow);
    product *= static_cast<uint64_t>(e);
  }
  return product;
}

// Checks the type of the size argument, converts it to LONG64, reduces it to one byte count and
// leaves the mapping to the state. The keywords arrive as plain flags, 0 when not given.
void gmem_map(int argc, JIX_VPTR argv[], char *argk) {
  Keywords<MapKeywords> kw;
  JIX_VPTR plain[2] = {};
  kw.process(argc, argv, argk, kMapKeywords, plain);
  const CoreApi &core = Core();
  const std::string name = core.VarGetString(plain[0]);
  JIX_VPTR size = plain[1];
  // These types are turned away before VarTypeConvert sees them. Strings are refused too, even one
  // that spells a number.
  switch (size->type) {
    case JIX_TYP_UNDEF:
    case JIX_TYP_STRING:
    case JIX_TYP_STRUCT:
    case JIX_TYP_PTR:
    case JIX_TYP_OBJREF:
      Fail(kMsgError,
           "Unsupported type for global memory size argument.  Size must be scalar or an array of scalars.");
    default:
      if (size->flags & JIX_VAR_STRUCT)
        Fail(kMsgError,
             "Unsupported type for global memory size argument.  Size must be scalar or an array of scalars.");
  }
  JIX_VPTR as_long64 = core.VarTypeConvert(size, JIX_TYP_LONG64);
  OwnedTemporary converted(as_long64, size);
  const uint64_t bytes = requested_size(as_long64, converted);
  // The byte count is already a plain integer, so the temporary can go before MapSegment, and the
  // Fail below has nothing of it left to give back.
  converted.reset();
  if (State().MapSegment(name.c_str(), bytes, kw.lock_protect, kw.hidden) != 0)
    Fail(kMsgError, State().LastErrorText());
}

// ---- GMEM_UNMAP ------------------------------------------------------------

struct UnmapKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int destroy;
};
const JIX_KW_ITEM kUnmapKeywords[] = {GMEM_KW(UnmapKeywords, DESTROY, destroy), GMEM_KW_END};

// Without DESTROY the flag is 0 and this process only gives up its mapping. With it the client
// library is asked to remove the memory as well.
void gmem_unmap(int argc, JIX_VPTR argv[], char *argk) {
  Keywords<UnmapKeywords> kw;
  JIX_VPTR plain[1] = {};
  kw.process(argc, argv, argk, kUnmapKeywords, plain);
  const std::string name = Core().VarGetString(plain[0]);
  if (State().UnmapSegment(name.c_str(), kw.destroy) != 0) Fail(kMsgError, State().LastErrorText());
}

// ---- GMEM_WRITE --------------------------------------------------------------

struct WriteKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int big_endian;
  int little_endian;
  int report_no_error;
  int scalar_only;
};
const JIX_KW_ITEM kWriteKeywords[] = {GMEM_KW(WriteKeywords, BIG_ENDIAN, big_endian),
                                      GMEM_KW(WriteKeywords, LITTLE_ENDIAN, little_endian),
                                      GMEM_KW(WriteKeywords, REPORT_NO_ERROR, report_no_error),
                                      GMEM_KW(WriteKeywords, SCALAR_ONLY, scalar_only), GMEM_KW_END};

// plain has five slots to match the maximum of 5 in kProcedures, though only the name and the
// value are used. Raising a maximum in that table means enlarging the array here.
void gmem_write(int argc, JIX_VPTR argv[], char *argk) {
  Keywords<WriteKeywords> kw;
  JIX_VPTR plain[5] = {};
  kw.process(argc, argv, argk, kWriteKeywords, plain);
  const std::string name = Core().VarGetString(plain[0]);
  // BIG_ENDIAN is tested first and wins when both keywords are set. With neither, the view is
  // given the value for no byte order.
  const int order = kw.big_endian      ? JIX_GMEM_BYTE_ORDER_BIG
                    : kw.little_endian ? JIX_GMEM_BYTE_ORDER_LITTLE
                                       : JIX_GMEM_BYTE_ORDER_NONE;
  // A failure stays in the segment's header for any reader.
  if (State().WriteVar(name.c_str(), plain[1], kw.scalar_only, order, nullptr) != 0 && !kw.report_no_error)
    Fail(kMsgWriteVar, State().LastErrorText());
}

// ---- GMEM_READ ---------------------------------------------------------------

struct ReadKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int no_copy;
  int report_no_error;
};
const JIX_KW_ITEM kReadKeywords[] = {GMEM_KW(ReadKeywords, NO_COPY, no_copy),
                                     GMEM_KW(ReadKeywords, REPORT_NO_ERROR, report_no_error), GMEM_KW_END};

// Gives every string its own copy of its text: the result no longer refers
// to the segment.
void own_strings(JIX_VPTR result, JIX_STRING *strings, JIX_MEMINT n) {
  // The elements were copied byte for byte, so their pointers still lead to the source text.
  // StrDup replaces those with copies of its own, which is why it has to run before the result is
  // handed on.
  result->flags |= JIX_VAR_DYNAMIC;
  for (JIX_MEMINT i = 0; i < n; i++) strings[i].stype = 1;
  Core().StrDup(strings, n);
}

// A temporary holding a copy of the value the segment's view hands out in
// place.
JIX_VPTR copy_of(const JIX_VARIABLE &v) {
  const CoreApi &core = Core();
  JIX_VPTR result = nullptr;
  if (v.flags & JIX_VAR_ARRAY) {
    const JIX_ARRAY &a = *v.value.arr;
    JIX_MEMINT dims[JIX_MAX_ARRAY_DIM];
    std::memcpy(dims, a.dim, sizeof dims);
    char *data = core.MakeTempArray(v.type, a.n_dim, dims, JIX_ARR_FILL_ZERO, &result);
    // The length comes from the new array rather than from the segment's header, so the copy
    // cannot run past what MakeTempArray allocated for these dimensions.
    std::memcpy(data, a.data, static_cast<size_t>(result->value.arr->arr_len));
    if (v.type == JIX_TYP_STRING) own_strings(result, reinterpret_cast<JIX_STRING *>(data), a.n_elts);
    return result;
  }
  result = core.Gettmp();
  result->type = v.type;
  // Only as many bytes as the type occupies are copied into the value union.
  std::memcpy(&result->value, &v.value, static_cast<size_t>(core.TypeSizeFunc(v.type)));
  if (v.type == JIX_TYP_STRING) own_strings(result, &result->value.str, 1);
  return result;
}

// Reads in place, copies, and then asks whether the copy can be trusted to hold one value. Each
// failure ends in the same two lines at the bottom: a message, or a fresh temporary when
// REPORT_NO_ERROR is set.
JIX_VPTR gmem_read(int argc, JIX_VPTR argv[], char *argk) {
  Keywords<ReadKeywords> kw;
  JIX_VPTR plain[2] = {};
  kw.process(argc, argv, argk, kReadKeywords, plain);
  const std::string name = Core().VarGetString(plain[0]);
  // In place: the routine copies from the segment's memory once. NO_COPY
  // changes nothing.
  JIX_GMEM_STATUS status{};
  JIX_VARIABLE *v = State().ReadVar(name.c_str(), 1, &status);
  if (status.status == 0 && v) {
    // A write that began in another process during the copy may have
    // mixed two values into it.
    JIX_VPTR result = copy_of(*v);
    // The check has to follow the copy, because it covers writes begun since ReadVar started. When
    // it fails it also sets the last error, which the message below reports, and the mixed copy is
    // freed first.
    if (State().ReadStillCurrent(name.c_str())) return result;
    Core().Deltmp(result);
  }
  if (!kw.report_no_error) Fail(kMsgError, State().LastErrorText());
  return Core().Gettmp();
}

// ---- GMEM_INFO ---------------------------------------------------------------

struct InfoKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  // Set through the table's OUTPUT entry, next to the variable itself. Both are tested before
  // anything is stored.
  int output_given;
  JIX_VPTR output;
  int verbose;
};
const JIX_KW_ITEM kInfoKeywords[] = {
    {"OUTPUT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, JIX_KW_OFFSET(InfoKeywords, output_given),
     JIX_KW_OFFSET(InfoKeywords, output)},
    GMEM_KW(InfoKeywords, VERBOSE, verbose),
    GMEM_KW_END};

void gmem_info(int argc, JIX_VPTR argv[], char *argk) {
  Keywords<InfoKeywords> kw;
  JIX_VPTR plain[2] = {};
  kw.process(argc, argv, argk, kInfoKeywords, plain);
  const CoreApi &core = Core();
  const std::vector<std::string> &lines = State().BuildListing(kw.verbose != 0);
  // With nothing to list, the OUTPUT variable is left as it was and nothing is printed.
  if (lines.empty()) return;
  if (kw.output_given && kw.output) {
    JIX_VPTR vector = nullptr;
    auto *strings = reinterpret_cast<JIX_STRING *>(
        core.MakeTempVector(JIX_TYP_STRING, static_cast<JIX_MEMINT>(lines.size()), JIX_ARR_FILL_ZERO, &vector));
    // The elements borrow the text of the listing's lines only until StrDup gives them their own.
    // Without that call the vector would refer to strings the next BuildListing may replace.
    for (size_t i = 0; i < lines.size(); i++)
      strings[i] = JIX_STRING{static_cast<int32_t>(lines[i].size()), 1, const_cast<char *>(lines[i].c_str())};
    core.StrDup(strings, static_cast<JIX_MEMINT>(lines.size()));
    core.VarCopy(vector, kw.output);
    return;
  }
  for (const std::string &line : lines) core.Tout(JIX_TOUT_F_NLPOST, line.c_str(), static_cast<int>(line.size()));
}

// A template because gmem_read returns a variable while the procedures return nothing. The cast
// brings both kinds to the one generic pointer type of the table.
template <class R> constexpr JIX_SYSFUN_DEF2 routine(R code, const char *name, uint16_t min, uint16_t max) {
  return JIX_SYSFUN_DEF2{reinterpret_cast<JIX_SYSRTN_GENERIC>(code),
                         const_cast<char *>(name),
                         min,
                         max,
                         JIX_SYSFUN_DEF_F_KEYWORDS,
                         nullptr};
}

}  // namespace

// The last two numbers are the least and the most plain arguments. GMEM_WRITE, for one, reads
// plain[1] without a test because its minimum is 2.
JIX_SYSFUN_DEF2 kFunctions[1] = {routine(gmem_read, "GMEM_READ", 1, 2)};
JIX_SYSFUN_DEF2 kProcedures[4] = {
    routine(gmem_map, "GMEM_MAP", 2, 2),
    routine(gmem_unmap, "GMEM_UNMAP", 1, 1),
    routine(gmem_write, "GMEM_WRITE", 2, 5),
    routine(gmem_info, "GMEM_INFO", 0, 2),
};

}  // namespace gmem
