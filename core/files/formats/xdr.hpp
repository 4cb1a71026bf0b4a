// XDR element coders over streams: single elements of every type, counted
// byte strings and strings move between memory and a stream opened with the
// XDR attribute (RFC 4506, big-endian, every item a multiple of 4 bytes),
// through the memory XDR stream that each such stream carries over an 8-byte
// scratch. Also the record scramble that SAVE files switch on for the bytes
// of their compiled-routine records.
#pragma once

#include "files/streams/sfile.hpp"
#include "jix_export.h"

extern "C" {

// A read/write pair: how the coders move the bytes of one element.
typedef JIX_MEMINT (*JIX_SFILE_READER)(void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action,
                                       JIX_ERRSTATE *es);
typedef JIX_MEMINT (*JIX_SFILE_WRITER)(const void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action,
                                       JIX_ERRSTATE *es);
typedef struct {
  JIX_SFILE_READER read;
  JIX_SFILE_WRITER write;
} JIX_SFILE_PAIR;

// The plain pair (buffered stream I/O; on a compressed SAVE stream this is the
// record body), the zlib-record pair and the raw-record pair (bytes stored
// uncompressed between compressed record bodies).
extern const JIX_SFILE_PAIR jix_sfile_plain_pair;
extern const JIX_SFILE_PAIR jix_sfile_zlib_pair;
extern const JIX_SFILE_PAIR jix_sfile_raw_pair;

// One element coder: (stream, value, action, errstate) -> 1 or 0.
typedef int (*JIX_SFILE_XDR_CODER)(JIX_SFILE *s, void *value, int action, JIX_ERRSTATE *es);

// Coders by type code 0..15: code 0 holds the FLOAT coder, code 8 (STRUCT)
// is null, code 7 is JIX_SFileXdrString.
extern const JIX_SFILE_XDR_CODER jix_sfile_xdr_plain[16];
extern const JIX_SFILE_XDR_CODER jix_sfile_xdr_zlib[16];
// n 4-byte words of the plain pair at once, into host order (as n LONG
// elements are read).
int JIX_SFileXdrWords(JIX_SFILE *s, uint32_t *words, JIX_MEMINT n, int action, JIX_ERRSTATE *es);
// A LONG over the raw-record pair (SAVE record headers).
int JIX_SFileXdrLongRaw(JIX_SFILE *s, void *value, int action, JIX_ERRSTATE *es);

// Bytes of the block an XDR stream keeps for its coder, and its set-up
// (the direction follows the open mode: decoding when it has read access).
size_t JIX_SFileXdrStateSize(void);
void JIX_SFileXdrInit(JIX_SFILE *s, void *state);

int JIX_SFileXdrOpaque(JIX_SFILE *s, UCHAR **data, uint32_t *length, uint32_t maximum, int action, JIX_ERRSTATE *es);
int JIX_SFileXdrBytes(JIX_SFILE *s, UCHAR **data, JIX_LONG64 length, JIX_LONG64 maximum, int action,
                      JIX_ERRSTATE *es);
// A NUL-terminated text in a buffer of maximum + 1 bytes.
int JIX_SFileXdrCString(JIX_SFILE *s, char **text, uint32_t maximum, int action, JIX_ERRSTATE *es);
int JIX_SFileXdrString(JIX_SFILE *s, JIX_STRING *str, int action, JIX_ERRSTATE *es);

void JIX_SFileSetScramble(JIX_SFILE *s, int on, int32_t seed1, int32_t seed2);
void JIX_SFileScramble(JIX_SFILE *s, UCHAR *bytes, JIX_MEMINT count);
int JIX_SFileWriteScrambled(JIX_SFILE *s, const UCHAR *bytes, JIX_MEMINT count, int action, JIX_ERRSTATE *es);

}  // extern "C"

namespace jix {

// Whether the stream decodes (read access).
inline bool xdr_decoding(const JIX_SFILE *s) { return (s->mode & JIX_FILE_ACCESS_R) != 0; }

// The element width of a type on an XDR stream (0 for STRING and STRUCT).
int xdr_width(int type);

// Writes or reads (as the stream codes) a counted byte string of length
// bytes as JIX_SFileXdrBytes does, in pieces of at most piece bytes with
// stop() asked between them: 1 when all was moved, 0 when a transfer
// failed, -1 when stop() ended it part way (a value written then stands
// incomplete in the stream; one read holds only its first pieces).
int xdr_bytes_in_pieces(JIX_SFILE *s, UCHAR *data, JIX_LONG64 length, JIX_MEMINT piece, bool (*stop)(), int action,
                        JIX_ERRSTATE *es);

}  // namespace jix
