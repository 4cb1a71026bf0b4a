// The zlib-record stream kind of compressed SAVE files (see files/streams/compress.hpp):
// record headers stored plain, each record body one zlib stream of its own,
// optionally scrambled after compression. The kind takes over the stream's
// own buffer, so the stream layer buffers nothing itself.
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "files/streams/compress.hpp"
#include "files/formats/xdr.hpp"

namespace jix {
namespace {

// State of one stream, which either reads or writes for its whole life. When reading, buf_start to
// buf_end holds file bytes, z.next_in is the cursor, the next z.avail_in bytes belong to the
// inflater and the rest up to buf_end wait their turn. When writing, buf_start to z.next_out holds
// output not yet passed to the base stream, and z.avail_out is the room behind it.
struct JIX_SFILE_ZLIB_STATE {
  z_stream z;
  // Set once inflate meets the end of the record's stream; reads then deliver nothing until the
  // next record start clears it.
  int32_t end_of_record;
  int32_t scramble;
  // Record bytes not yet handed to the inflater; those counted in z.avail_in are already taken
  // off.
  JIX_FILEINT left;
  Bytef *buf_start;
  // One past the last byte read from the file; stays at buf_start when writing.
  Bytef *buf_end;
  JIX_MEMINT buf_size;
  bool writing;
};

JIX_SFILE_ZLIB_STATE *zl(JIX_SFILE *s) { return static_cast<JIX_SFILE_ZLIB_STATE *>(s->compress_state); }

void report(JIX_SFILE *s, int zcode, int action, JIX_ERRSTATE *es) {
  JIX_SFileZlibError(s, JIX_M_FILE_ZLIB_ERR, zcode, action, es);
}

// A record's zlib stream that needs more input than there is: the file
// ends inside the record, or the record's bytes end inside its stream.
void ended_early(JIX_SFILE *s, const JIX_SFILE_ZLIB_STATE *z, int action, JIX_ERRSTATE *es) {
  if (z->left > 0)
    sfile_report(JIX_M_FILE_EOF, 0, 0, action, es, s);
  else
    report(s, Z_DATA_ERROR, action, es);
}

// Makes input available to the inflater from the buffer (refilled with one
// base read when empty), at most the bytes left in the record.
bool JIX_SFileZlibFill(JIX_SFILE *s, JIX_SFILE_ZLIB_STATE *z, int action, JIX_ERRSTATE *es) {
  if (z->z.avail_in != 0) return true;
  // False comes back without a report, so the caller decides whether running out of input is an
  // error.
  if (z->left <= 0) return false;
  if (z->z.next_in >= z->buf_end) {
    JIX_ERRSTATE local{};
    JIX_MEMINT got = s->base_methods->read(z->buf_start, 1, z->buf_size, s, 1, MSG_SUPPRESS, &local);
    if (got <= 0) {
      // Only a real read error is raised here; a plain end of file just yields false.
      if (local.global_code != 0 && local.global_code != JIX_M_FILE_EOF) JIX_MessageThrowErrstate(action, &local);
      z->z.next_in = z->buf_end = z->buf_start;
      return false;
    }
    z->z.next_in = z->buf_start;
    z->buf_end = z->buf_start + got;
  }
  // With 8192 bytes buffered and 300 left in the record, 300 are handed over and 7892 stay behind
  // for the next header.
  JIX_FILEINT hand = std::min<JIX_FILEINT>(z->buf_end - z->z.next_in, z->left);
  z->z.avail_in = static_cast<uInt>(hand);
  z->left -= hand;
  // Unscrambles in place, and only the bytes just handed over: later ones may be a plain header.
  if (z->scramble) JIX_SFileScramble(s, z->z.next_in, hand);
  (void)es;
  return true;
}

JIX_MEMINT zl_read_method(void *buf, JIX_MEMINT elt, JIX_MEMINT n, JIX_SFILE *s, int, int action, JIX_ERRSTATE *es) {
  return JIX_SFileZlibRead(buf, elt, n, s, action, es);
}

int JIX_SFileZlibClose(JIX_SFILE *s, int *exit_status, int action, JIX_ERRSTATE *es) {
  JIX_SFILE_ZLIB_STATE *z = zl(s);
  int result = 1;
  if (z) {
    int code;
    if (z->writing) {
      if (!JIX_SFileZlibFlushOut(s, MSG_SUPPRESS, es)) result = 0;
      // deflateEnd returns Z_DATA_ERROR when a record was begun but not finished, so closing in
      // the middle of a record yields 0.
      code = deflateEnd(&z->z);
    } else {
      code = inflateEnd(&z->z);
    }
    s->compress_state = nullptr;
    if (code < 0) {
      report(s, code, MSG_SUPPRESS, es);
      result = 0;
    }
  }
  // The base stream is closed even when the steps before failed; the result is 1 only if both
  // parts succeeded.
  int base = s->base_methods->close(s, exit_status, action, es);
  return result && base;
}

int zl_flush(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  JIX_SFILE_ZLIB_STATE *z = zl(s);
  // Pushes out what deflate has already produced; input it still holds internally comes out at the
  // record's end at the latest.
  if (z && z->writing && !JIX_SFileZlibFlushOut(s, action, es)) return 0;
  return s->base_methods->flush(s, action, es);
}

int zl_stat(JIX_SFILE *s, JIX_SFILE_STAT *st, int action, JIX_ERRSTATE *es) {
  JIX_SFILE_ZLIB_STATE *z = zl(s);
  // Without this the base stream's size would leave out the bytes waiting in the buffer.
  if (z && z->writing && !JIX_SFileZlibFlushOut(s, action, es)) return 0;
  return s->base_methods->stat(s, st, action, es);
}

JIX_FILEINT JIX_SFileZlibTell(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  JIX_SFILE_ZLIB_STATE *z = zl(s);
  JIX_FILEINT pos = s->base_methods->tell(s, action, es);
  if (pos < 0) return -1;
  // The base position is off by what the buffer holds. Reading with the base at 4096 and 1000
  // bytes unused gives 3096; writing with the base at 4096 and 1000 bytes pending gives 5096.
  return z->writing ? pos + (z->z.next_out - z->buf_start) : pos - (z->buf_end - z->z.next_in);
}

JIX_FILEINT zl_seek(JIX_SFILE *s, JIX_FILEINT offset, int whence, int action, JIX_ERRSTATE *es) {
  JIX_SFILE_ZLIB_STATE *z = zl(s);
  // A relative move must start from the corrected position, not from the base stream's own, so it
  // is turned into an absolute one first.
  if (whence == 1) {
    JIX_FILEINT now = JIX_SFileZlibTell(s, action, es);
    if (now < 0) return -1;
    offset += now;
    whence = 0;
  }
  // Pending output has to be written at the old place before the base stream moves; when reading,
  // this drops the read-ahead, which would be stale after the move.
  if (!JIX_SFileZlibFlushOut(s, action, es)) return -1;
  if (!z->writing) z->z.avail_in = 0;
  return s->base_methods->seek(s, offset, whence, action, es);
}

int zl_truncate(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  sfile_report(JIX_M_FILE_TRUNCATE_BADTYPE, 0, 0, action, es, s);
  return 0;
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

// The entries are positional. Reads go through zl_read_method, which drops the two int arguments
// that JIX_SFileZlibRead does not take.
const JIX_SFILE_METHODS jix_sfile_zlib_methods = {nullptr,        JIX_SFileZlibClose,
                                                  zl_read_method, JIX_SFileZlibWrite,
                                                  zl_flush,       zl_stat,
                                                  zl_seek,        JIX_SFileZlibTell,
                                                  zl_truncate,    nullptr,
                                                  nullptr};

// Size of the block that must already stand in compress_state when JIX_SFileZlibOpen runs, as the
// state is constructed in place there.
size_t JIX_SFileZlibStateSize(void) { return sizeof(JIX_SFILE_ZLIB_STATE); }

void JIX_SFileZlibOpen(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  void *block = s->compress_state;
  // Cleared first and set again only at the very end, so after any failure compress_state is null;
  // close, flush and stat test for that.
  s->compress_state = nullptr;
  if (s->bufsize < 64) {
    sfile_report(JIX_M_FILE_ZLIB_ERR, 0, 0, action, es, s, zlib_result_text(Z_BUF_ERROR));
    return;
  }
  auto *z = new (block) JIX_SFILE_ZLIB_STATE{};
  z->z.zalloc = JIX_SFileZlibAlloc;
  z->z.zfree = JIX_SFileZlibFree;
  z->buf_start = z->buf_end = reinterpret_cast<Bytef *>(s->base);
  z->buf_size = s->bufsize;
  // Write access decides the direction, so a stream opened for both reading and writing only
  // deflates.
  z->writing = (s->mode & JIX_FILE_ACCESS_W) != 0;
  s->base = s->limit = s->cursor = s->fill = nullptr;
  s->write_buffered = 0;
  s->dirty = 0;
  int r;
  if (z->writing) {
    r = deflateInit(&z->z, Z_DEFAULT_COMPRESSION);
    z->z.next_out = z->buf_start;
    z->z.avail_out = static_cast<uInt>(z->buf_size);
  } else {
    z->z.next_in = z->buf_start;
    // An empty input makes the first fill read from the base stream.
    z->z.avail_in = 0;
    r = inflateInit(&z->z);
  }
  if (r != Z_OK) {
    report(s, r, action, es);
    return;
  }
  s->compress_state = z;
}

// Empties the buffer in either direction. Writing sends the pending bytes to the base stream;
// reading throws away the read-ahead and does not move the base stream back, so a seek has to
// follow.
int JIX_SFileZlibFlushOut(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  JIX_SFILE_ZLIB_STATE *z = zl(s);
  if (!z->writing) {
    z->z.next_in = z->buf_end = z->buf_start;
    z->z.avail_in = 0;
    return 1;
  }
  JIX_MEMINT n = z->z.next_out - z->buf_start;
  if (n > 0) {
    // Works on the whole buffer, which is why plain header bytes must not share it with a
    // scrambled body.
    if (z->scramble) JIX_SFileScramble(s, z->buf_start, n);
    if (s->base_methods->write(z->buf_start, 1, n, s, action, es) != n) return 0;
  }
  z->z.next_out = z->buf_start;
  z->z.avail_out = static_cast<uInt>(z->buf_size);
  return 1;
}

JIX_MEMINT JIX_SFileZlibRead(void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action,
                             JIX_ERRSTATE *es) {
  JIX_SFILE_ZLIB_STATE *z = zl(s);
  JIX_MEMINT total = n * elt_size, produced = 0;
  if (total <= 0) return 0;
  auto *out = static_cast<Bytef *>(buf);
  bool failed = false;
  while (produced < total && !z->end_of_record && !failed) {
    // zlib counts in 32 bits, so larger requests go in slices: 5368709120 bytes become 4294967295
    // and then 1073741825.
    JIX_MEMINT slice = std::min<JIX_MEMINT>(total - produced, 0xFFFFFFFFu);
    z->z.next_out = out + produced;
    z->z.avail_out = static_cast<uInt>(slice);
    while (z->z.avail_out != 0) {
      if (z->z.avail_in == 0 && !JIX_SFileZlibFill(s, z, action, es)) break;
      int r = inflate(&z->z, Z_NO_FLUSH);
      if (r == Z_STREAM_END) {
        z->end_of_record = 1;
        break;
      }
      if (r != Z_OK) {
        // Z_NEED_DICT is a positive code, not an error to zlib; records are written without a
        // preset dictionary, so here it means bad data.
        report(s, r == Z_NEED_DICT ? Z_DATA_ERROR : r, action, es);
        failed = true;
        break;
      }
    }
    JIX_MEMINT got = slice - z->z.avail_out;
    produced += got;
    if (got < slice) break;
  }
  // A short read is the end of the data (of the record or of a cut file),
  // also when part of what was asked for came.
  if (produced < total && !failed) sfile_report(JIX_M_FILE_EOF, 0, 0, action, es, s);
  // Counts whole elements: 10 bytes of 4-byte elements give 2.
  return produced / elt_size;
}

JIX_MEMINT JIX_SFileZlibWrite(const void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action,
                              JIX_ERRSTATE *es) {
  JIX_SFILE_ZLIB_STATE *z = zl(s);
  JIX_MEMINT total = n * elt_size, done = 0;
  const auto *in = static_cast<const Bytef *>(buf);
  while (done < total) {
    JIX_MEMINT slice = std::min<JIX_MEMINT>(total - done, 0xFFFFFFFFu);
    // The cast only satisfies zlib's non-const pointer; deflate does not change its input.
    z->z.next_in = const_cast<Bytef *>(in + done);
    z->z.avail_in = static_cast<uInt>(slice);
    while (z->z.avail_in != 0) {
      // deflate needs room to make progress, so a full buffer is written out before each call.
      if (z->z.avail_out == 0 && !JIX_SFileZlibFlushOut(s, action, es)) return done / elt_size;
      int r = deflate(&z->z, Z_NO_FLUSH);
      if (r != Z_OK && r != Z_BUF_ERROR) {
        report(s, r, action, es);
        return done / elt_size;
      }
    }
    done += slice;
  }
  return done / elt_size;
}

// Reads plain bytes, such as a record header, through the same buffer as the record bodies, so
// both share one file position.
JIX_MEMINT JIX_SFileZlibReadRaw(void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action,
                                JIX_ERRSTATE *es) {
  JIX_SFILE_ZLIB_STATE *z = zl(s);
  JIX_MEMINT total = n * elt_size, done = 0;
  auto *out = static_cast<Bytef *>(buf);
  // Input handed to the inflater but not used by its stream belongs to the
  // record before.
  z->z.next_in += z->z.avail_in;
  z->z.avail_in = 0;
  while (done < total) {
    if (z->z.next_in >= z->buf_end) {
      JIX_ERRSTATE local{};
      JIX_MEMINT got = s->base_methods->read(z->buf_start, 1, z->buf_size, s, 1, MSG_SUPPRESS, &local);
      z->z.next_in = z->buf_end = z->buf_start;
      if (got <= 0) break;
      z->buf_end = z->buf_start + got;
    }
    JIX_MEMINT k = std::min<JIX_MEMINT>(z->buf_end - z->z.next_in, total - done);
    std::memcpy(out + done, z->z.next_in, static_cast<size_t>(k));
    z->z.next_in += k;
    done += k;
  }
  if (done < total) sfile_report(JIX_M_FILE_EOF, 0, 0, action, es, s);
  return done / elt_size;
}

// Appends plain bytes behind the compressed ones in the same buffer, which keeps the file order.
// Between record start and record end they would land inside the record's zlib stream.
JIX_MEMINT JIX_SFileZlibWriteRaw(const void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action,
                                 JIX_ERRSTATE *es) {
  JIX_SFILE_ZLIB_STATE *z = zl(s);
  JIX_MEMINT total = n * elt_size, done = 0;
  const auto *in = static_cast<const Bytef *>(buf);
  while (done < total) {
    if (z->z.avail_out == 0 && !JIX_SFileZlibFlushOut(s, action, es)) break;
    JIX_MEMINT k = std::min<JIX_MEMINT>(z->z.avail_out, total - done);
    std::memcpy(z->z.next_out, in + done, static_cast<size_t>(k));
    z->z.next_out += k;
    z->z.avail_out -= static_cast<uInt>(k);
    done += k;
  }
  return done / elt_size;
}

int JIX_SFileZlibRecordStart(JIX_SFILE *s, int mode, JIX_FILEINT length, int action, JIX_ERRSTATE *es) {
  JIX_SFILE_ZLIB_STATE *z = zl(s);
  if (z->writing) {
    // The header written just before is still in the buffer and would be scrambled along with the
    // body. Other modes skip this flush, and header and body may share a buffer.
    if (mode == 2 && z->z.next_out != z->buf_start && !JIX_SFileZlibFlushOut(s, action, es)) return 0;
    z->scramble = mode == 2;
    deflateReset(&z->z);
    return 1;
  }
  // Skips what the last stream was handed but did not use, so the cursor stands at the new
  // record's first byte.
  z->z.next_in += z->z.avail_in;
  z->z.avail_in = 0;
  inflateReset(&z->z);
  z->end_of_record = 0;
  z->scramble = mode == 2;
  z->left = length;
  // Yields 0 when no first byte can be had, as with a length of 0 or at the end of the file.
  return JIX_SFileZlibFill(s, z, action, es) ? 1 : 0;
}

int JIX_SFileZlibRecordEnd(JIX_SFILE *s, int drain, int action, JIX_ERRSTATE *es) {
  JIX_SFILE_ZLIB_STATE *z = zl(s);
  int ok = 1;
  if (z->writing) {
    z->z.next_in = nullptr;
    z->z.avail_in = 0;
    for (;;) {
      if (z->z.avail_out == 0 && !JIX_SFileZlibFlushOut(s, action, es)) {
        ok = 0;
        break;
      }
      // Z_FINISH may need several rounds, each with an emptied buffer, until Z_STREAM_END says
      // that the trailer is out.
      int r = deflate(&z->z, Z_FINISH);
      if (r == Z_STREAM_END) break;
      if (r != Z_OK && r != Z_BUF_ERROR) {
        report(s, r, action, es);
        ok = 0;
        break;
      }
    }
    // Must come before scramble is cleared below, or the tail of a scrambled body would be written
    // plain.
    if (ok && !JIX_SFileZlibFlushOut(s, action, es)) ok = 0;
  } else if (drain && !z->end_of_record) {
    // The unread rest is inflated one byte at a time and discarded; going on to the stream's end
    // makes zlib compare its check value.
    Bytef scratch;
    for (;;) {
      if (z->z.avail_in == 0 && !JIX_SFileZlibFill(s, z, action, es)) {
        // The record's stream goes on past its bytes, or past the file's.
        ended_early(s, z, action, es);
        ok = 0;
        break;
      }
      z->z.next_out = &scratch;
      z->z.avail_out = 1;
      int r = inflate(&z->z, Z_NO_FLUSH);
      if (r == Z_STREAM_END) break;
      if (r != Z_OK) {
        report(s, r, action, es);
        ok = 0;
        break;
      }
    }
    z->end_of_record = 1;
  }
  z->scramble = 0;
  return ok;
}

}  // extern "C"

namespace jix {

// Test-inflates a whole record before its values are used, then rewinds so that normal reads start
// over. It has to run before any data of the record is read, because the inflater is reset to the
// stream's beginning. True also covers records that were not tested.
bool zlib_record_check(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  JIX_SFILE_ZLIB_STATE *z = zl(s);
  if (z->writing || z->end_of_record) return true;
  const JIX_FILEINT total = z->z.avail_in + z->left;
  // A record larger than the buffer cannot be rewound, so it goes untested.
  if (total > z->buf_size) return true;
  // The record's bytes to the front of the buffer, and the rest of them
  // after them.
  JIX_MEMINT have = z->buf_end - z->z.next_in;
  if (have < total) {
    // With an 8192-byte buffer and a 6000-byte record of which 1000 bytes are present, those move
    // to the front and up to 7192 more are read behind them; any surplus belongs to what follows
    // the record.
    std::memmove(z->buf_start, z->z.next_in, static_cast<size_t>(have));
    z->z.next_in = z->buf_start;
    z->buf_end = z->buf_start + have;
    while (have < total) {
      JIX_ERRSTATE local{};
      JIX_MEMINT got = s->base_methods->read(z->buf_end, 1, z->buf_size - have, s, 1, MSG_SUPPRESS, &local);
      if (got <= 0) {
        if (local.global_code != 0 && local.global_code != JIX_M_FILE_EOF) JIX_MessageThrowErrstate(action, &local);
        // The file ends inside the record: reading it reports that.
        return true;
      }
      z->buf_end += got;
      have += got;
    }
  }
  // All of them handed to the inflater, plain.
  if (z->scramble && z->left > 0) JIX_SFileScramble(s, z->z.next_in + z->z.avail_in, z->left);
  z->scramble = 0;
  z->z.avail_in = static_cast<uInt>(total);
  z->left = 0;
  Bytef *const from = z->z.next_in;
  Bytef scratch[4096];
  int r;
  // The output is thrown away; the loop ends because inflate returns Z_BUF_ERROR once it has no
  // input left.
  do {
    z->z.next_out = scratch;
    z->z.avail_out = sizeof scratch;
    r = inflate(&z->z, Z_NO_FLUSH);
  } while (r == Z_OK);
  // inflateReset leaves the input pointers alone, so they are set back by hand to the record's
  // first byte.
  inflateReset(&z->z);
  z->z.next_in = from;
  z->z.avail_in = static_cast<uInt>(total);
  if (r == Z_STREAM_END) return true;
  // Out of input before the stream's end (zlib can make no progress), or
  // zlib's own finding (a bad check value, a bad block).
  if (r == Z_BUF_ERROR)
    ended_early(s, z, action, es);
  else
    report(s, r == Z_NEED_DICT ? Z_DATA_ERROR : r, action, es);
  return false;
}

}  // namespace jix
