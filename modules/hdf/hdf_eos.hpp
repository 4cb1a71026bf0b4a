// What the HDF-EOS routines share: the argument conventions and the
// reversal of dimension lists between the language's order and HDF-EOS's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "hdf_common.hpp"

namespace jix_hdf {

constexpr int kEosMaxRank = 8;
constexpr size_t kEosMaxDimName = 63;
constexpr size_t kEosMaxDimList = 511;
constexpr int kEosMaxLevelFields = 256;

// An id argument: a scalar that is not a STRING, as a LONG.
int32 eos_id(JIX_VPTR v);
// The id argument of a structure's routine: as eos_id, and FAIL (which the
// library refuses) for a structure whose file's metadata does not hold
// together.
int32 eos_structure_id(JIX_VPTR v);
// A name argument: a scalar STRING.
std::string eos_name(JIX_VPTR v);
// An output argument: must be named; receives a zero scalar of type.
void eos_preset(JIX_VPTR v, int type);
// The LENGTH keyword of the list and count routines, processed into the
// caller's kw: the positional arguments go to plain; the caller's LENGTH
// variable (null when absent), which stays valid while kw lives.
struct LengthKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR length;
};
JIX_VPTR eos_length_keyword(int argc, JIX_VPTR argv[], char *argk, JIX_VPTR plain[],
                            jixmod::Keywords<LengthKeywords> &kw);
// The JIX type of field or attribute data of an HDF number type; character
// types are BYTE. An unknown type raises JIX_M_HDF_UNSUPPORTED_HDF_DATATYPE.
int eos_data_type(int32 nt);

// The structural metadata of a file the library has open (file: its
// HDF-EOS file id): whether the text holds together as the library writes
// it (pieces within its room, nothing after a NUL, groups and objects
// closed in order under their names, the three roots, every structure of
// the kind with its name and the groups the library looks for, lists
// within the library's arrays) and names the structure (any, when name is
// null). kind is kOpenSwath, kOpenGrid or kOpenPoint. An id that is no
// open file of the library counts as sound: the library refuses it.
bool eos_metadata_sound(int32 file, int kind, const std::string *name);
bool eos_metadata_text_sound(std::string_view text, int kind, const std::string *name);
// Notes the name of a structure the library attached or created; the name
// noted for id (empty when none is).
void eos_note_structure(int32 id, const std::string &name);
std::string eos_structure_name(int32 id);
// id itself, or FAIL for an attached structure whose metadata does not
// hold together.
int32 eos_sound_id(int32 id);

// The region and period ids the library handed out, per interface (kind as
// above): the library takes any id below its table's size as an entry of
// that table and follows it, though it never made it or freed it at the
// detach of its structure. A noted id (FAIL is not) belongs to the
// structure; a detach forgets its structure's ids.
int32 eos_note_selection(int kind, int32 structure, int32 id);
bool eos_selection_made(int kind, int32 id);
int32 eos_selection_structure(int kind, int32 id);
void eos_forget_selections(int kind, int32 structure);

// Files opened for update (see df_hdf_eos_update.cpp): an existing file
// opened with RDWR is updated in a copy beside it that its last close puts
// in its place, or removes when a write into it failed. The open: the
// library's open of name or of its copy; FAIL with a message when no copy
// can be made.
int32 eos_open_file(const std::string &name, intn access, int32 (*open_file)(char *, intn));
// The close: the library's close, then the copy put in place (FAIL with a
// message when a write failed or the copy cannot replace the file).
intn eos_close_file(int32 fid, intn (*close_file)(int32));
// The file id of a structure id (id itself for a file id).
int32 eos_file_of(int32 id);
// Notes a failed write of the library into the file of id (a file or
// structure id) while it lives.
class EosWriteWatch {
 public:
  explicit EosWriteWatch(int32 id);
  ~EosWriteWatch();
  EosWriteWatch(const EosWriteWatch &) = delete;
  EosWriteWatch &operator=(const EosWriteWatch &) = delete;

 private:
  int32 file_;
};
// The library's call of a routine that writes into the file of id, watched.
template <class Call> auto eos_watched(int32 id, Call &&call) {
  EosWriteWatch watch(id);
  return call();
}
// False, with a message naming what (a structure, or nothing) and the
// file, when a write into the update of file has failed.
bool eos_update_sound(int32 file, const std::string &what);

// dst[i] = src[n-1-i].
void eos_reverse_ints(int n, const int32 *src, int32 *dst);
// An input list of names (separated by commas and blanks) reversed and
// joined by commas; a list beyond the limits raises JIX_M_HDF_EOS_BADDIMLIST.
std::string eos_reverse_dimlist(const std::string &list);
// The names of a comma separated list, empty ones kept (at least one).
std::vector<std::string> eos_split_commas(const std::string &list);
// A list of n names from the library, reversed.
std::string eos_reverse_dimlist_out(const std::string &list, int n);

// Whether a hyperslab of rank n (HDF order) is sound: starts inside the
// dimensions, strides not negative, edges at least 1, and no more elements
// asked for than counts (the data's dimensions) hold.
bool eos_check_subset(int n, const int32 *dims, const int32 *start, const int32 *stride, const int32 *edge,
                      const JIX_MEMINT *counts);
bool eos_check_subset32(int n, const int32 *dims, const int32 *start, const int32 *stride, const int32 *edge,
                        const int32 *counts);

// The bytes of one point record over n fields of the given HDF types and
// orders; a character field needs an order of at least 1.
int32 eos_pt_record_size(int n, const int32 *types, const int32 *orders);
// The types and orders of a level's fields (level_list, comma separated)
// in the order of the requested names; a name the level lacks gets type -1.
// The number of requested names; more than 256 raise.
int eos_pt_match_fields(const std::string &request, const std::string &level_list, const int32 *level_types,
                        const int32 *level_orders, int32 *types, int32 *orders);

// Refuses (JIX_M_HDF_DFGD_BADCOMP) a compression code other than none,
// run-length, n-bit and skipping Huffman, and deflate outside levels 1-9;
// parms holds 5 values.
void eos_check_compression(int32 code, const intn *parms);

}  // namespace jix_hdf
