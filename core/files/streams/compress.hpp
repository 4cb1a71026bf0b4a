// Compressed streams: two stream kinds layered over a stream's base kind
// (file, pipe or socket), both built on zlib:
//   the gzip kind (attribute Compress): the whole stream is one gzip file
//     (RFC 1952); any number of members are read, data without the gzip
//     magic is read unchanged;
//   the zlib-record kind (Compress with Save/Restore): a SAVE file whose
//     record headers are plain and whose record bodies are each one zlib
//     stream (RFC 1950) of their own.
// The stream layer reserves the kind's state in the stream's block, installs
// the kind's method table over the base kind and calls the kind's open.
#pragma once

#include "files/streams/sfile.hpp"
#include "jix_export.h"

extern "C" {

extern const JIX_SFILE_METHODS jix_sfile_gzip_methods;
extern const JIX_SFILE_METHODS jix_sfile_zlib_methods;

size_t JIX_SFileGzipStateSize(void);
/* The end-of-input flag of a gzip stream in read mode, else 0. */
int JIX_SFileGzipEOF(JIX_SFILE *s);
size_t JIX_SFileZlibStateSize(void);
// Leave compress_state null after a failure.
void JIX_SFileGzipOpen(JIX_SFILE *s, int action, JIX_ERRSTATE *es);
void JIX_SFileZlibOpen(JIX_SFILE *s, int action, JIX_ERRSTATE *es);

// The zlib-record kind's transfers: inflate/deflate within the current
// record, and bytes stored plain between records.
JIX_MEMINT JIX_SFileZlibRead(void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action,
                             JIX_ERRSTATE *es);
JIX_MEMINT JIX_SFileZlibWrite(const void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action,
                              JIX_ERRSTATE *es);
JIX_MEMINT JIX_SFileZlibReadRaw(void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action,
                                JIX_ERRSTATE *es);
JIX_MEMINT JIX_SFileZlibWriteRaw(const void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action,
                                 JIX_ERRSTATE *es);
// mode 2: the record's compressed bytes are scrambled. Reading: length is
// the number of compressed bytes of the body.
int JIX_SFileZlibRecordStart(JIX_SFILE *s, int mode, JIX_FILEINT length, int action, JIX_ERRSTATE *es);
// Writing: finishes the record's zlib stream. Reading: with drain, inflates
// what is left of it.
int JIX_SFileZlibRecordEnd(JIX_SFILE *s, int drain, int action, JIX_ERRSTATE *es);
int JIX_SFileZlibFlushOut(JIX_SFILE *s, int action, JIX_ERRSTATE *es);

// Reports a zlib result (code -290 or -291) for the stream.
void JIX_SFileZlibError(JIX_SFILE *s, int msg_code, int zlib_code, int action, JIX_ERRSTATE *es);

// ZLIB_COMPRESS and ZLIB_UNCOMPRESS.
JIX_VPTR JIX_ZlibCompress(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_ZlibUncompress(int argc, JIX_VPTR argv[], char *argk);

}  // extern "C"

namespace jix {

// Reading a record whose compressed bytes fit in the stream's buffer:
// inflates them once to the end of the record's zlib stream, keeping
// nothing, so that damage zlib finds (its check value above all) is known
// before any of the record is used; the record is then read from its start
// as before. False, with the failure reported, for a damaged record; true
// for a whole one and for one too long to check here (its end is checked
// when it is read to it).
bool zlib_record_check(JIX_SFILE *s, int action, JIX_ERRSTATE *es);

// The text of a zlib result code.
const char *zlib_result_text(int code);

// zlib's allocation pair over the memory services.
void *JIX_SFileZlibAlloc(void *opaque, unsigned items, unsigned size);
void JIX_SFileZlibFree(void *opaque, void *block);

}  // namespace jix
