// Shared memory: named segments mapped into the process and used as the data
// of array variables.
//
//   SHMMAP [, name] , d1 [, ..., d8] [, /BYTE | /INTEGER | /LONG | /FLOAT |
//          /DOUBLE | /COMPLEX | /DCOMPLEX | /UINT | /ULONG | /L64 | /UL64 |
//          TYPE=code] [, OFFSET=bytes] [, DESTROY_SEGMENT=flag] [, GET_NAME=v]
//     maps a segment big enough for an array of the given dimensions and type
//     (FLOAT when none is given). The segment is an operating-system shared
//     memory object named "/name" (a leading '/' may be given; the name is
//     one path component, at most 255 characters). It is created when it does
//     not exist yet (and then removed again by SHMUNMAP), otherwise the
//     existing one is mapped, which must be long enough (and is left in place
//     by SHMUNMAP). DESTROY_SEGMENT overrides that choice. OFFSET, a multiple
//     of the page size, maps the segment from that byte on. Without a name a
//     unique one is made; GET_NAME receives the name used.
//
//   v = SHMVAR(name [, d1, ..., d8] [, type keywords as SHMMAP])
//     an array over the segment's data, with the segment's dimensions and
//     type unless others are given (a type alone: as many elements as fit).
//     The array's descriptor carries JIX_ARR_SHM; the segment counts its
//     variables until they are freed. A segment whose object another process
//     has shortened below what the array covers is refused (the array's
//     pages past the object's end could not be touched). A variable made
//     before the object was shortened reads zeros past the object's end
//     once touched there (host/mapping_guard.hpp), and the statement that
//     touched it ends with an error naming the segment; so does each later
//     statement that touches those pages again. What was written there is
//     not seen by other processes.
//
//   SHMUNMAP, name
//     unmaps the segment (and removes it, see above). Refused while variables
//     made by SHMVAR still use it, because their data would vanish.
//
// Segments are registered under their names in the built-in tree "Shared
// Memory Segments". At process exit the segments still mapped are removed
// when they would have been removed by SHMUNMAP.
#pragma once

#include <string>
#include <string_view>

#include "jix_export.h"

extern "C" {

// HELP, /SHARED_MEMORY: one line per mapped segment, by name (options: the
// HELP options record, unused here).
void JIX_ShmHelp(void *options);

}  // extern "C"

namespace jix {

// The operating-system name of a segment: "/" + given (unless given starts
// with '/'), accepted when it is one non-empty path component other than "."
// and "..", without '/' or NUL, of at most 255 characters. False otherwise.
bool shm_posix_name(std::string_view given, std::string &os_name);

// The built-in routines.
void shm_map(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR shm_var(int argc, JIX_VPTR argv[], char *argk);
void shm_unmap(int argc, JIX_VPTR argv[], char *argk);

// Raises the error naming a segment whose object was found cut short since
// the last call (JIX_M_SHM_SEGTOOSHORT), for the interpreter to call at the
// end of a statement or of a built-in routine when mapping_guard_news_pending().
void shm_raise_if_cut();

// Raises the same error when data lies in a segment whose object is now
// shorter than its mapping: a transfer of such data by the system (a read
// or write of a file) fails with "Bad address" where the lost pages begin,
// and its caller names the segment instead.
void shm_raise_if_cut_under(const void *data);

}  // namespace jix
