// The HDF module's shared pieces: the message block and its codes, the
// keyword-table builder, the type correspondences between HDF number types
// and JIX types, and the small helpers through which every routine reads its
// arguments and fills its outputs.
//
// Conventions of the module:
// - Argument errors are raised with MSG_LONGJMP, failing HDF calls with
//   MSG_IO_LONGJMP, optional reads with MSG_INFO and the quiet attribute.
// - Identifiers are the HDF library's 32-bit values, handed out as LONG.
// - Dimension lists are reversed between the language's order (fastest
//   first) and HDF's (slowest first).
// - Everything runs on the interpreter's main thread; the HDF library's state
//   and the attachment registry are process-wide and unguarded.
// - Keywords are processed into a record of the call held by
//   jixmod::Keywords (its table made by KwTable, or a static list), so
//   nothing is left set between calls and what the processing kept goes
//   when the record does, on every way out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "jix_export.h"
#include "jix_modframe.hpp"
#include "mfhdf.h"
#include "runtime/values/variable.hpp"

namespace jix_hdf {

// ---- Messages ----------------------------------------------------------

enum HdfMessageIndex : int {
#define HDF_MESSAGE(name, format) name##_INDEX,
#include "hdf_messages.inc"
#undef HDF_MESSAGE
  HDF_MESSAGE_COUNT
};
// The block code of each message: minus its position in the table.
enum HdfMessageCode : int {
#define HDF_MESSAGE(name, format) name = -name##_INDEX,
#include "hdf_messages.inc"
#undef HDF_MESSAGE
};

extern JIX_MSG_BLOCK hdf_msg_block;
extern JIX_MSG_ENTRY hdf_messages[HDF_MESSAGE_COUNT];

// An unwinding message of the block (MSG_LONGJMP or MSG_IO_LONGJMP).
[[noreturn]] void hdf_raise(int code, int action, ...);
// A message of the block that returns (MSG_INFO, possibly quiet).
void hdf_report(int code, int action, ...);
constexpr int kQuietInfo = MSG_INFO | MSG_ATTR_QUIET;

// The core's messages naming a variable, as unwinding calls.
[[noreturn]] void raise_noexpr(JIX_VPTR v);
[[noreturn]] void raise_notarray(JIX_VPTR v);
[[noreturn]] void raise_notscalar(JIX_VPTR v);
[[noreturn]] void raise_nostring(JIX_VPTR v);
// Refuses (with the messages above) a scalar or a STRING array.
void require_data_array(JIX_VPTR v);
[[noreturn]] void raise_reqstr(JIX_VPTR v);
[[noreturn]] void raise_struc_req(JIX_VPTR v);
[[noreturn]] void raise_badarrdnum();
[[noreturn]] void raise_wrong_arg_count();

// ---- Keywords ----------------------------------------------------------

// Builds a keyword table for a per-call record: each entry's value (and
// "specified" word) is a byte offset into the record.
class KwTable {
 public:
  // A flag: the int at offset holds the keyword's value (0 when absent).
  KwTable &flag(const char *name, size_t offset, int mask = 1);
  // A LONG value with its "specified" int.
  KwTable &value(const char *name, size_t specified, size_t offset, int mask = 1);
  // The caller's variable, unconverted (null when absent).
  KwTable &input(const char *name, size_t offset, int mask = 1);
  // The caller's variable, to receive a result (null when absent).
  KwTable &output(const char *name, size_t offset, int mask = 1);
  const JIX_KW_ITEM *items();

 private:
  std::vector<JIX_KW_ITEM> items_;
  bool ended_ = false;
};

// ---- Types -------------------------------------------------------------

int hdf_type_to_jix(int32 hdf_type);
int hdf_type_to_jix_bytes(int32 hdf_type);
int32 jix_type_to_hdf(int jix_type);
std::string hdf_type_name(int32 hdf_type);
const char *jix_type_name(int jix_type);
void hdf_store_jix_type_name(JIX_VPTR out, int jix_type);

// A type keyword: its name and the HDF type it chooses.
struct TypeKeyword {
  const char *name;
  int32 type;
};
// The SD routines' type keywords and those of the Vdata and Vgroup
// attribute writers.
constexpr int kSdTypeKeywordCount = 23;
constexpr int kVTypeKeywordCount = 24;
extern const TypeKeyword kSdTypeKeywords[kSdTypeKeywordCount];
extern const TypeKeyword kVTypeKeywords[kVTypeKeywordCount];
// The flags of a call, one int per keyword of its list.
struct TypeFlags {
  int set[kVTypeKeywordCount];
};
void add_type_keywords(KwTable &table, const TypeKeyword *list, int n, size_t flags_offset, int mask = 1);
// None set: the default; one: its type; more: JIX_M_HDF_SD_TOOMANY_TYPES.
int32 hdf_type_from_keywords(const TypeFlags &flags, const TypeKeyword *list, int n, int32 default_type);

// ---- Arguments and outputs ---------------------------------------------

std::string hdf_get_string(JIX_VPTR v, const char *text);
std::string hdf_get_filename(JIX_VPTR v, int check);
// True for an HDF file whose descriptors or first-read elements do not hold
// together (their offsets and lengths past its end, lengths the library
// would copy into fixed room); false for a whole file, a file of another
// kind and a file that cannot be read. Every routine that has the library
// open an existing file asks first.
bool hdf_file_damaged(const char *name);
// Raises JIX_M_HDF_FILENAME_INVALID with the name for a damaged file.
void hdf_refuse_damaged(const std::string &name);
void hdf_store_string(const std::string &text, JIX_VPTR out);
char *hdf_make_string_buffer(int length, JIX_VPTR *out);
char *hdf_make_temp_array(int type, int n_dim, const int32 *dims, int init, JIX_VPTR *out);
void *hdf_data_address(JIX_VPTR v);
int hdf_var_byte_size(JIX_VPTR v);
bool hdf_dims_differ(int n, const JIX_MEMINT *dims64, const int32 *dims32);
void hdf_dims_to_int32(int n, const JIX_MEMINT *dims64, int32 *dims32);

// The output variable must be a named variable.
void require_named(JIX_VPTR v);
// Stores a LONG scalar into a named variable.
void store_long(JIX_VPTR out, JIX_LONG value);
// Moves a temporary into a named variable.
void store_value(JIX_VPTR out, JIX_VPTR value);
// A LONG vector of n elements from an int32 list, into out.
void store_longs(JIX_VPTR out, int32 n, const int32 *values);
// Frees a temporary made from an argument (not the argument itself).
void free_converted(JIX_VPTR converted, JIX_VPTR original);
// The text of a STRING (its first element for an array); empty for others.
std::string string_text(JIX_VPTR v);
using jix::var_count;
using jix::var_is_array;

// ---- SD data sets and attributes ---------------------------------------

// What SDgetinfo says of a data set.
struct SdInfo {
  char name[H4_MAX_NC_NAME + 1] = {};
  int32 rank = 0;
  int32 dims[H4_MAX_VAR_DIMS] = {};
  int32 type = 0;
  int32 n_attrs = 0;
};
// Raises JIX_M_HDF_SD_GETDATASTRS when the library cannot tell.
SdInfo sd_info(int32 id);

// The outputs of an attribute-information call (null when not asked for).
struct AttrInfoOutputs {
  JIX_VPTR name, count, type, hdf_type;
};
// The keywords of HDF_SD_ATTRINFO and HDF_VD_ATTRINFO.
struct AttrInfoKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR count, data, hdf_type, name, type;
};
KwTable &attr_info_table();
// Fills the outputs asked for, in the order NAME, COUNT, TYPE, HDF_TYPE.
void store_attr_info(const AttrInfoOutputs &out, const char *name, int32 nt, int32 count);
// Makes the vector (of at least min_count elements) or string that holds
// count values of an attribute of HDF type nt.
void *attribute_buffer(int32 nt, int32 count, int32 min_count, JIX_VPTR *out);
// Reads an attribute's values into a new temporary: read(buffer) is the
// library call (negative on failure), fail() raises the caller's message.
template <class Read, class Fail>
JIX_VPTR read_attribute(int32 nt, int32 count, int32 min_count, Read read, Fail fail) {
  JIX_VPTR v;
  void *d = attribute_buffer(nt, count, min_count, &v);
  if (read(d) < 0) {
    JIX_Deltmp(v);
    fail();
  }
  if (hdf_type_to_jix(nt) == JIX_TYP_STRING) JIX_StrEnsureLength(&v->value.str, count);
  return v;
}

// The calibration record {CAL, CAL_ERR, OFFSET, OFFSET_ERR, NUM_TYPE}: a new
// one (zeroed unless filled), and the values of one given by the program
// (a record of another form raises bad_message with its name).
JIX_VPTR calibration_value(const float64 *values, int32 num_type, bool filled);
void calibration_values(JIX_VPTR c, int bad_message, float64 *values, int32 *num_type);

// ---- Files and the attachment registry ---------------------------------

int32 hdf_check_file_id(JIX_VPTR v);

// The registry of open identifiers: attached Vgroups and Vdatas, and what
// else the program opened and has not closed yet (file is the identifier of
// the file each lies in). Its entries are closed, newest first, when the
// module's library is unloaded (a full session reset, the end of the
// process), so that what was written reaches the files.
constexpr int kAttachEither = 0;
constexpr int kAttachVgroup = 1;
constexpr int kAttachVdata = 2;
constexpr int kOpenHFile = 3;        // HDF_OPEN
constexpr int kOpenGrImage = 4;      // HDF_GR_CREATE, HDF_GR_SELECT
constexpr int kOpenGrInterface = 5;  // HDF_GR_START
constexpr int kOpenAnInterface = 6;  // HDF_AN_START
constexpr int kOpenSdFile = 7;       // HDF_SD_START
constexpr int kOpenDfsdSlice = 8;    // HDF_DFSD_STARTSLICE (one at a time)
constexpr int32 kDfsdSliceId = 1;    // its entry's identifier
constexpr int kOpenSwFile = 9;       // EOS_SW_OPEN
constexpr int kOpenGdFile = 10;      // EOS_GD_OPEN
constexpr int kOpenPtFile = 11;      // EOS_PT_OPEN
constexpr int kOpenSwath = 12;       // EOS_SW_CREATE, EOS_SW_ATTACH
constexpr int kOpenGrid = 13;        // EOS_GD_CREATE, EOS_GD_ATTACH
constexpr int kOpenPoint = 14;       // EOS_PT_CREATE, EOS_PT_ATTACH
void hdf_attach_register(int32 id, int32 file, int kind);
// Registers what an opening call gave unless it failed.
void hdf_note_open(int32 id, int32 file, int kind);
// The file of a registered identifier, or FAIL.
int32 hdf_open_file_of(int32 id, int kind);
int32 hdf_check_attached(JIX_VPTR v, int kind);
void hdf_attach_remove(int32 id, int kind);
// Everything registered in the HDF file (HDF_CLOSE), or in the HDF-EOS file
// (the EOS close routines).
void hdf_attach_remove_file(int32 file);
void hdf_eos_remove_file(int32 file);
// Closes everything registered, newest first, and empties the registry.
void hdf_close_all_open();
// The closing of an HDF-EOS file or object of the registry.
void hdf_eos_close_entry(int32 id, int kind);

// The lone-list routine shared by Vgroups and Vdatas.
using LoneCall = int32 (*)(int32 file, int32 *refs, int32 size);
JIX_VPTR hdf_lone_list(JIX_VPTR file_arg, JIX_LONG maxsize, LoneCall call);
// Attaches a Vgroup or Vdata (kind) for HDF_VG_ATTACH and HDF_VD_ATTACH and
// registers the identifier.
int32 attach_common(int argc, JIX_VPTR argv[], char *argk, int kind);

}  // namespace jix_hdf
