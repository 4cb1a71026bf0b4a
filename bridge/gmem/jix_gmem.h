/*
 * jix_gmem.h — named shared-memory segments that carry one value of the
 * language (a scalar, a string, or an array of a simple type, strings
 * included) from one process to another (libjix_gmem.so).
 *
 * A process maps a segment by name and size, writes a JIX_VARIABLE into it
 * and another process that maps the same name reads it back. The library
 * keeps one registry of segments per process, shared by every user of the
 * library in that process (the bridge layer, which loads it as
 * libjix_gmem.so, and the core, which loads it as the extension module
 * jix_gmem.so beside jix_gmem.dlm: one file under two names). The memory
 * itself is mapped by the client library libjix_ipcclient.so.
 *
 * Every call sets the last error code and text (JIX_GMEM_GetLastError) for
 * itself alone: code 0 after success, -1 or a segment status after a
 * failure. Calls come from one thread at a time.
 *
 * A segment begins with JIX_GMEM_SEGMENT_HEADER (little-endian); the value's
 * data follows at offset 176. Between processes nothing is locked: a reader
 * that runs while another process writes sees status -1, also when the write
 * began after the read had started (the header's write sequence changed
 * during the read). A read in place hands out the segment's memory itself,
 * which a later write changes under the caller.
 */
#ifndef JIX_GMEM_H
#define JIX_GMEM_H

#include <stdint.h>

#include "jix_export.h"

#define JIX_GMEM_API JIX_EXTERN_C __attribute__((visibility("default")))

/* Header statuses (also JIX_GMEM_STATUS.status). */
#define JIX_GMEM_STATUS_OK 0
#define JIX_GMEM_STATUS_WRITING (-1)     /* set at the start of every write */
#define JIX_GMEM_STATUS_UNSUPPORTED (-2) /* the type field holds the refused type */
#define JIX_GMEM_STATUS_TOO_BIG (-4)     /* the value field holds the needed data size */
#define JIX_GMEM_STATUS_INVALID (-8)     /* the header does not describe a value the segment holds */
#define JIX_GMEM_STATUS_NOT_SCALAR (-16) /* an array where only scalars were allowed */

/* Flags word: the marker, the byte-order field (informational) and two bits. */
#define JIX_GMEM_MARKER 0xCABu
#define JIX_GMEM_MARKER_MASK 0xFFFu
#define JIX_GMEM_BYTE_ORDER_SHIFT 12
#define JIX_GMEM_BYTE_ORDER_MASK 0xF000u
#define JIX_GMEM_FLAG_HIDDEN 0x10000u
#define JIX_GMEM_FLAG_LOCK_PROTECT 0x20000u

#define JIX_GMEM_HEADER_SIZE 176
/* Bytes a segment has beyond its data capacity (the header and 16 unused). */
#define JIX_GMEM_SEGMENT_OVERHEAD 192
#define JIX_GMEM_MAX_NAME 1000

typedef struct {
  int64_t status;
  uint32_t flags;
  uint32_t reserved0;
  char lock_name[32];      /* "GMEMLOCK_<pid>" when lock-protected */
  int64_t sequence;        /* reserved in the layout, 0 where no write was
                               counted: this library adds 1 when a write begins
                               and 1 when it ends (odd while one is under way),
                               so that a reader can tell that a write overtook
                               its copy */
  int64_t type;            /* JIX_TYP_*; for status -2 the refused type */
  unsigned char value[16]; /* a numeric scalar's value bytes; a scalar string's
                               length; for status -4 the needed data size */
  int64_t n_dim;           /* 0 for a scalar */
  int64_t n_elts;
  int64_t elt_size;    /* 16 for strings */
  int64_t data_length; /* bytes of the data area in use */
  int64_t dim[8];
} JIX_GMEM_SEGMENT_HEADER;

/* One element of a string array's data area; the texts follow the records,
   each ending in a NUL. distance counts from the start of this record. */
typedef struct {
  int32_t length;
  int32_t pad;
  int64_t distance;
} JIX_GMEM_STRING_RECORD;

/* The optional result record of writes and reads. */
typedef struct {
  int32_t status;
  int32_t type;  /* status -2: the refused type */
  uint64_t size; /* status -4: the needed data size */
} JIX_GMEM_STATUS;

/* The optional argument of JIX_GMEM_Initialize: bit 0 of flags says that
   directory names the folder of libjix_ipcclient.so. */
#define JIX_GMEM_INIT_DIRECTORY 0x1u
typedef struct {
  uint32_t flags;
  const char *directory;
} JIX_GMEM_INIT_OPTIONS;

/* Byte orders of JIX_GMEM_WriteVar (recorded, never applied). */
#define JIX_GMEM_BYTE_ORDER_NONE 0
#define JIX_GMEM_BYTE_ORDER_LITTLE 1
#define JIX_GMEM_BYTE_ORDER_BIG 2

JIX_GMEM_API int JIX_GMEM_Initialize(JIX_GMEM_INIT_OPTIONS *options);
JIX_GMEM_API void JIX_GMEM_Release(void);
JIX_GMEM_API int JIX_GMEM_MapSegment(const char *name, uint64_t size, int lock_protect, int hidden);
JIX_GMEM_API int JIX_GMEM_UnmapSegment(const char *name, int destroy);
JIX_GMEM_API int JIX_GMEM_WriteVar(const char *name, JIX_VARIABLE *value, int scalar_only, int byte_order,
                                   JIX_GMEM_STATUS *status);
/* The variable belongs to the segment: valid until the segment's next read
   or its unmapping; in place, array data is the segment's own memory. */
JIX_GMEM_API JIX_VARIABLE *JIX_GMEM_ReadVar(const char *name, int in_place, JIX_GMEM_STATUS *status);
/* A copy of the value that stays valid until JIX_GMEM_CleanupTempVars or the
   segment's unmapping. */
JIX_GMEM_API JIX_VARIABLE *JIX_GMEM_GetTempVar(const char *name, JIX_GMEM_STATUS *status);
JIX_GMEM_API void JIX_GMEM_CleanupTempVars(const char *name);
JIX_GMEM_API const char *JIX_GMEM_GetLastError(void);

#ifdef __cplusplus
static_assert(sizeof(JIX_GMEM_SEGMENT_HEADER) == JIX_GMEM_HEADER_SIZE, "the segment header is 176 bytes");
static_assert(offsetof(JIX_GMEM_SEGMENT_HEADER, type) == 56, "type at 56");
static_assert(offsetof(JIX_GMEM_SEGMENT_HEADER, dim) == 112, "dimensions at 112");
static_assert(sizeof(JIX_GMEM_STRING_RECORD) == 16, "a string record is 16 bytes");
static_assert(sizeof(JIX_GMEM_STATUS) == 16, "the status record is 16 bytes");
static_assert(sizeof(JIX_GMEM_INIT_OPTIONS) == 16, "the options record is 16 bytes");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "segments are written in the machine's order, little-endian");
#endif

#endif /* JIX_GMEM_H */
