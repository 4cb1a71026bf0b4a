// The gzip stream kind (see files/streams/compress.hpp): one gzip member written per
// stream, any number of members read, transparent reading of data that is
// not gzip. Raw bytes move through the stream's base kind.
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/streams/compress.hpp"
#include "host/os.hpp"

namespace jix {
namespace {

constexpr unsigned kBufSize = 16384;
constexpr int kOsCode = 11;
constexpr UCHAR kMagic[2] = {0x1F, 0x8B};

struct JIX_SFILE_GZIP_STATE {
  // Besides feeding inflate, next_in and avail_in are the cursor of the byte reader that takes
  // headers and trailers, so both draw on one run of raw bytes.
  z_stream z;
  // The zlib code that reads and writes check before working: anything but Z_OK stops them, and
  // Z_STREAM_END is the normal end of a read. A rewind sets it back.
  int err;
  int eof_in;
  JIX_SFILE *s;
  Bytef in_buf[kBufSize];
  Bytef out_buf[kBufSize];
  uLong crc;
  int transparent;
  char mode;
  // start is the raw offset a rewind seeks to; in and out count uncompressed bytes written and
  // delivered, and serve as the stream's position.
  JIX_FILEINT start, in, out;
};

JIX_SFILE_GZIP_STATE *gz(JIX_SFILE *s) { return static_cast<JIX_SFILE_GZIP_STATE *>(s->compress_state); }

void report(JIX_SFILE *s, int zcode, int action, JIX_ERRSTATE *es) {
  JIX_SFileZlibError(s, JIX_M_FILE_GZIP_ERR, zcode, action, es);
}

// One base read of up to n bytes; 0 at the end (or a failure, kept as Z_ERRNO).
JIX_MEMINT raw_read(JIX_SFILE_GZIP_STATE *g, void *buf, JIX_MEMINT n) {
  JIX_ERRSTATE local{};
  // A short read is normal here, and an error goes to the local state, so the caller's error state
  // and action are not used until a gzip method reports.
  JIX_MEMINT got = g->s->base_methods->read(buf, 1, n, g->s, 1, MSG_SUPPRESS, &local);
  if (got <= 0 && local.global_code != 0 && local.global_code != JIX_M_FILE_EOF) g->err = Z_ERRNO;
  return got < 0 ? 0 : got;
}

bool raw_write(JIX_SFILE_GZIP_STATE *g, const void *buf, JIX_MEMINT n) {
  JIX_ERRSTATE local{};
  if (g->s->base_methods->write(buf, 1, n, g->s, MSG_SUPPRESS, &local) == n) return true;
  g->err = Z_ERRNO;
  return false;
}

int JIX_SFileGzipGetByte(JIX_SFILE_GZIP_STATE *g) {
  if (g->eof_in) return EOF;
  if (g->z.avail_in == 0) {
    JIX_MEMINT n = raw_read(g, g->in_buf, kBufSize);
    if (n == 0) {
      g->eof_in = 1;
      return EOF;
    }
    g->z.next_in = g->in_buf;
    g->z.avail_in = static_cast<uInt>(n);
  }
  g->z.avail_in--;
  return *g->z.next_in++;
}

// Reads four bytes, lowest first: 78 56 34 12 (hex) gives 0x12345678. A missing byte sets err to a
// data error, whatever value comes back.
uLong JIX_SFileGzipGetLong(JIX_SFILE_GZIP_STATE *g) {
  uLong x = 0;
  for (int i = 0; i < 4; ++i) {
    int c = JIX_SFileGzipGetByte(g);
    if (c == EOF) g->err = Z_DATA_ERROR;
    x |= static_cast<uLong>(c & 0xFF) << (8 * i);
  }
  return x;
}

// Reads a member header. first: the first member (else data that is not a
// member ends the stream).
void JIX_SFileGzipCheckHeader(JIX_SFILE_GZIP_STATE *g, bool first) {
  for (int i = 0; i < 2; ++i) {
    int c = JIX_SFileGzipGetByte(g);
    if (c == kMagic[i]) continue;
    // A mismatch hands bytes back by stepping the cursor: the second turn returns the first magic
    // byte as well as its own, and EOF, which took no byte, is not returned.
    if (i != 0) {
      g->z.avail_in++;
      g->z.next_in--;
    }
    if (c != EOF) {
      g->z.avail_in++;
      g->z.next_in--;
    }
    // The first bytes are not gzip (or there are none): read them unchanged.
    if (first) {
      g->transparent = 1;
      g->eof_in = 0;
      g->err = Z_OK;
    } else {
      // After a complete member, other bytes or none are the normal end, so padding behind the
      // last member is not an error.
      g->err = Z_STREAM_END;
    }
    return;
  }
  int method = JIX_SFileGzipGetByte(g), flags = JIX_SFileGzipGetByte(g);
  if (method != Z_DEFLATED || flags == EOF || (flags & 0xE0)) {
    g->err = Z_DATA_ERROR;
    return;
  }
  // Time, extra flags and system byte are passed over. The optional fields follow in a fixed order
  // that the tests below must keep: extra field, name, comment, header CRC.
  for (int i = 0; i < 6; ++i) JIX_SFileGzipGetByte(g);
  if (flags & 0x04) {
    unsigned len = static_cast<unsigned>(JIX_SFileGzipGetByte(g) & 0xFF);
    len |= static_cast<unsigned>(JIX_SFileGzipGetByte(g) & 0xFF) << 8;
    while (len-- != 0 && JIX_SFileGzipGetByte(g) != EOF) {
    }
  }
  for (int bit : {0x08, 0x10})
    if (flags & bit) {
      int c;
      while ((c = JIX_SFileGzipGetByte(g)) != 0 && c != EOF) {
      }
    }
  if (flags & 0x02) {
    JIX_SFileGzipGetByte(g);
    JIX_SFileGzipGetByte(g);
  }
  g->err = g->eof_in ? Z_DATA_ERROR : Z_OK;
}

void put_long(Bytef *p, uLong x) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<Bytef>((x >> (8 * i)) & 0xFF);
}

// Deflates with the flush mode, writing the output buffer out when full and,
// for a flushing mode, once all its output is produced.
int JIX_SFileGzipDoFlush(JIX_SFILE_GZIP_STATE *g, int flush) {
  for (;;) {
    int r = deflate(&g->z, flush);
    if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
      g->err = r;
      return r;
    }
    // When the work is done depends on the mode: finishing waits for the end of the stream, plain
    // writing for all input taken, and a sync flush for room left in the output, which shows that
    // nothing more is pending.
    const bool done = flush == Z_FINISH     ? r == Z_STREAM_END
                      : flush == Z_NO_FLUSH ? g->z.avail_in == 0
                                            : g->z.avail_out != 0;
    // Plain writing leaves a partly filled buffer for later calls. n is 0 when a flush ends just
    // after a full buffer went out.
    if (g->z.avail_out == 0 || (flush != Z_NO_FLUSH && done)) {
      JIX_MEMINT n = kBufSize - g->z.avail_out;
      if (n > 0 && !raw_write(g, g->out_buf, n)) return Z_ERRNO;
      g->z.next_out = g->out_buf;
      g->z.avail_out = kBufSize;
    }
    if (done) return Z_OK;
  }
}

// A read that brings fewer bytes than asked says why, as the base kinds do
// (the end of the data, or the library's error), unless partial: a fill of
// the stream's buffer takes what comes.
JIX_MEMINT JIX_SFileGzipRead(void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int partial, int action,
                             JIX_ERRSTATE *es) {
  JIX_SFILE_GZIP_STATE *g = gz(s);
  JIX_MEMINT total = n * elt_size;
  if (total <= 0) return 0;
  auto *out = static_cast<Bytef *>(buf);
  JIX_MEMINT produced = 0;
  if (g->err == Z_OK && g->transparent) {
    // Bytes the header check had already buffered go out first; the rest is read straight into the
    // caller's memory.
    JIX_MEMINT k = std::min<JIX_MEMINT>(g->z.avail_in, total);
    std::memcpy(out, g->z.next_in, static_cast<size_t>(k));
    g->z.next_in += k;
    g->z.avail_in -= static_cast<uInt>(k);
    produced = k;
    while (produced < total) {
      JIX_MEMINT got = raw_read(g, out + produced, total - produced);
      if (got == 0) break;
      produced += got;
    }
  } else {
    while (g->err == Z_OK && produced < total) {
      // zlib counts in uInt, so a large request goes in slices of at most 1 GiB: 2.5 GiB takes
      // three turns.
      JIX_MEMINT slice = std::min<JIX_MEMINT>(total - produced, 1 << 30);
      Bytef *from = out + produced;
      g->z.next_out = from;
      g->z.avail_out = static_cast<uInt>(slice);
      while (g->z.avail_out != 0) {
        if (g->z.avail_in == 0 && !g->eof_in) {
          JIX_MEMINT got = raw_read(g, g->in_buf, kBufSize);
          if (got == 0) g->eof_in = 1;
          g->z.next_in = g->in_buf;
          g->z.avail_in = static_cast<uInt>(got);
        }
        int r = inflate(&g->z, Z_NO_FLUSH);
        if (r == Z_STREAM_END) {
          // The CRC must be brought up to date before the trailer is compared, and from moved on
          // so that the update after the loop does not count these bytes again.
          g->crc = crc32(g->crc, from, static_cast<uInt>(g->z.next_out - from));
          from = g->z.next_out;
          // The trailer holds the CRC, then the length modulo 2^32. total_out covers this member
          // alone, since inflateReset clears it before a further one.
          if (JIX_SFileGzipGetLong(g) != g->crc || JIX_SFileGzipGetLong(g) != (g->z.total_out & 0xFFFFFFFFu)) {
            g->err = Z_DATA_ERROR;
            break;
          }
          JIX_SFileGzipCheckHeader(g, false);
          if (g->err != Z_OK) break;
          inflateReset(&g->z);
          g->crc = crc32(0L, Z_NULL, 0);
          continue;
        }
        // Raw data that ends inside a member is damaged, not merely short of a buffer.
        if (r == Z_BUF_ERROR && g->eof_in) r = Z_DATA_ERROR;
        if (r != Z_OK) {
          g->err = r == Z_NEED_DICT ? Z_DATA_ERROR : r;
          break;
        }
      }
      g->crc = crc32(g->crc, from, static_cast<uInt>(g->z.next_out - from));
      produced += slice - g->z.avail_out;
      if (g->z.avail_out != 0) break;
    }
  }
  g->out += produced;
  // Z_OK would report nothing, so a short read without an error becomes the end-of-file message. A
  // partial read reports only when it brought nothing.
  if (produced == 0 || (!partial && produced < total)) report(s, g->err == Z_OK ? Z_STREAM_END : g->err, action, es);
  // Whole elements only: 10 bytes read for elements of 4 give 2, while out has moved by all 10.
  return produced / elt_size;
}

JIX_MEMINT JIX_SFileGzipWrite(const void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action,
                              JIX_ERRSTATE *es) {
  JIX_SFILE_GZIP_STATE *g = gz(s);
  JIX_MEMINT total = n * elt_size, done = 0;
  const auto *in = static_cast<const Bytef *>(buf);
  while (done < total && g->err == Z_OK) {
    JIX_MEMINT slice = std::min<JIX_MEMINT>(total - done, 1 << 30);
    g->z.next_in = const_cast<Bytef *>(in + done);
    g->z.avail_in = static_cast<uInt>(slice);
    if (JIX_SFileGzipDoFlush(g, Z_NO_FLUSH) != Z_OK) break;
    g->crc = crc32(g->crc, in + done, static_cast<uInt>(slice));
    done += slice;
  }
  g->in += done;
  // Success means the bytes were taken in; compressed output may still wait in out_buf. Once err
  // is set, later calls take nothing and report it again.
  if (done < total) report(s, g->err, action, es);
  return done / elt_size;
}

// Finishes the member with its trailer, frees zlib's memory and closes the base kind. After a
// failed open there is no state, and only the base is closed.
int JIX_SFileGzipClose(JIX_SFILE *s, int *exit_status, int action, JIX_ERRSTATE *es) {
  JIX_SFILE_GZIP_STATE *g = gz(s);
  int result = 1;
  if (g) {
    if (g->mode == 'w') {
      if (g->err == Z_OK) {
        g->z.avail_in = 0;
        if (JIX_SFileGzipDoFlush(g, Z_FINISH) == Z_OK) {
          Bytef trailer[8];
          put_long(trailer, g->crc);
          put_long(trailer + 4, static_cast<uLong>(g->in & 0xFFFFFFFF));
          raw_write(g, trailer, 8);
        }
      }
      deflateEnd(&g->z);
    } else {
      inflateEnd(&g->z);
    }
    int err = g->err;
    s->compress_state = nullptr;
    // Bad data met while reading does not fail the close. Other errors are recorded under
    // MSG_SUPPRESS, so that control comes back and the base stream is still closed.
    if (err != Z_OK && err != Z_STREAM_END && !(g->mode == 'r' && err == Z_DATA_ERROR)) {
      report(s, err, MSG_SUPPRESS, es);
      result = 0;
    }
  }
  int base = s->base_methods->close(s, exit_status, action, es);
  return result && base;
}

// Restarts reading at the first member.
bool JIX_SFileGzipRewind(JIX_SFILE_GZIP_STATE *g, int action, JIX_ERRSTATE *es) {
  // start lies behind the first header, so inflate can resume at once without parsing it again.
  // Buffered input belongs to the old position and is dropped.
  if (g->s->base_methods->seek(g->s, g->start, 0, action, es) < 0) return false;
  g->err = Z_OK;
  g->eof_in = 0;
  g->z.avail_in = 0;
  g->z.next_in = g->in_buf;
  inflateReset(&g->z);
  g->crc = crc32(0L, Z_NULL, 0);
  g->out = 0;
  return true;
}

JIX_FILEINT JIX_SFileGzipSeek(JIX_SFILE *s, JIX_FILEINT offset, int whence, int action, JIX_ERRSTATE *es) {
  JIX_SFILE_GZIP_STATE *g = gz(s);
  if (whence == 2) {
    sfile_report(JIX_M_FILE_CMP_NOENDSEEK, 0, 0, action, es, s);
    return -1;
  }
  JIX_FILEINT now = g->mode == 'w' ? g->in : g->out;
  JIX_FILEINT target = whence == 1 ? now + offset : offset;
  if (target < 0) return -1;
  Bytef scratch[4096];
  if (g->mode == 'w') {
    // Output already compressed cannot be taken back, so a writer only moves forward, by writing
    // zeros: from 100 to 5000 it writes 4096 and then 804.
    if (target < now) return -1;
    std::memset(scratch, 0, sizeof scratch);
    while (g->in < target) {
      JIX_MEMINT k = std::min<JIX_MEMINT>(target - g->in, sizeof scratch);
      if (JIX_SFileGzipWrite(scratch, 1, k, s, action, es) != k) return -1;
    }
    return g->in;
  }
  if (g->transparent) {
    // Unchanged data has the same offsets as the raw stream, so the base kind seeks directly. The
    // buffered bytes must go, or the next read would deliver them first.
    JIX_FILEINT pos = s->base_methods->seek(s, target, 0, action, es);
    if (pos < 0) return -1;
    g->z.avail_in = 0;
    g->eof_in = 0;
    g->out = pos;
    return pos;
  }
  // Going back means starting over and decompressing up to the target: from 9000 to 5000, a
  // rewind, then 4096 and 904 bytes thrown away. A target beyond the end of the data gives -1.
  if (target < g->out && !JIX_SFileGzipRewind(g, action, es)) return -1;
  while (g->out < target) {
    JIX_MEMINT k = std::min<JIX_MEMINT>(target - g->out, sizeof scratch);
    if (JIX_SFileGzipRead(scratch, 1, k, s, 1, action, es) <= 0) return -1;
  }
  return g->out;
}

JIX_FILEINT JIX_SFileGzipTell(JIX_SFILE *s, int, JIX_ERRSTATE *) {
  JIX_SFILE_GZIP_STATE *g = gz(s);
  return g->mode == 'w' ? g->in : g->out;
}

// A sync flush of the compressed output, then the base stream's flush.
int JIX_SFileGzipFlush(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  JIX_SFILE_GZIP_STATE *g = gz(s);
  bool ok = true;
  if (g && g->mode == 'w' && g->err == Z_OK) {
    g->z.avail_in = 0;
    ok = JIX_SFileGzipDoFlush(g, Z_SYNC_FLUSH) == Z_OK;
  }
  // The base is flushed even when the compressor failed, hence its place on the left.
  ok = s->base_methods->flush(s, action, es) && ok;
  return ok && (!g || g->err == Z_OK || g->err == Z_STREAM_END) ? 1 : 0;
}

int gz_stat(JIX_SFILE *s, JIX_SFILE_STAT *st, int action, JIX_ERRSTATE *es) {
  return s->base_methods->stat(s, st, action, es);
}

int gz_truncate(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  sfile_report(JIX_M_FILE_TRUNCATE_BADTYPE, 0, 0, action, es, s);
  return 0;
}

void gz_attach(JIX_SFILE *s, JIX_SFILE_CHILD *child) {
  if (s->base_methods->attach_child) s->base_methods->attach_child(s, child);
}

int gz_running(JIX_SFILE *s) { return s->base_methods->child_running ? s->base_methods->child_running(s) : 0; }

}  // namespace

const char *zlib_result_text(int code) {
  switch (code) {
    case Z_OK: return "stream OK";
    case Z_STREAM_END: return "stream end";
    case Z_NEED_DICT: return "need dictionary";
    case Z_STREAM_ERROR: return "stream error";
    case Z_ERRNO: return "system error";
    case Z_DATA_ERROR: return "data error";
    case Z_MEM_ERROR: return "memory error";
    case Z_BUF_ERROR: return "buffer error";
    case Z_VERSION_ERROR: return "version error";
    default: return "<unknown>";
  }
}

void *JIX_SFileZlibAlloc(void *, unsigned items, unsigned size) {
  // Widened before the multiplication, which could otherwise wrap in unsigned.
  return JIX_MemAllocMSG_INFO(static_cast<size_t>(items) * size, "zlib startup");
}

void JIX_SFileZlibFree(void *, void *block) { JIX_MemFreeMSG_INFO(block, "zlib shutdown"); }

}  // namespace jix

using namespace jix;

extern "C" {

// The entries are positional and must follow the order in JIX_SFILE_METHODS. The open slot is
// null; JIX_SFileGzipOpen does the set-up and needs base_methods in place.
const JIX_SFILE_METHODS jix_sfile_gzip_methods = {
    nullptr,           JIX_SFileGzipClose, JIX_SFileGzipRead, JIX_SFileGzipWrite, JIX_SFileGzipFlush, gz_stat,
    JIX_SFileGzipSeek, JIX_SFileGzipTell,  gz_truncate,       gz_attach,          gz_running};

int JIX_SFileGzipEOF(JIX_SFILE *s) {
  const JIX_SFILE_GZIP_STATE *g = gz(s);
  return g && g->mode == 'r' ? g->eof_in : 0;
}

// The state type is private to this file, so this tells how much room compress_state must point to
// before JIX_SFileGzipOpen.
size_t JIX_SFileGzipStateSize(void) { return sizeof(JIX_SFILE_GZIP_STATE); }

void JIX_SFileZlibError(JIX_SFILE *s, int msg_code, int zlib_code, int action, JIX_ERRSTATE *es) {
  if (zlib_code == Z_OK) return;
  if (zlib_code == Z_STREAM_END) {
    sfile_report(JIX_M_FILE_EOF, 0, 0, action, es, s);
  } else if (zlib_code == Z_ERRNO) {
    sfile_report(msg_code, JIX_MSG_SYSCODE_ERRNO, errno, action, es, s, "system error");
  } else {
    sfile_report(msg_code, JIX_MSG_SYSCODE_NONE, 0, action, es, s, zlib_result_text(zlib_code));
  }
}

void JIX_SFileGzipOpen(JIX_SFILE *s, int action, JIX_ERRSTATE *es) {
  void *block = s->compress_state;
  s->compress_state = nullptr;
  // Value-initialised in the caller's block: err starts as Z_OK and the counters as 0. A failed
  // open leaves compress_state null.
  auto *g = new (block) JIX_SFILE_GZIP_STATE{};
  g->s = s;
  g->mode = (s->mode & JIX_FILE_ACCESS_W) ? 'w' : 'r';
  g->z.zalloc = JIX_SFileZlibAlloc;
  g->z.zfree = JIX_SFileZlibFree;
  g->crc = crc32(0L, Z_NULL, 0);
  s->compress_state = g;
  if (g->mode == 'w') {
    // Negative window bits select raw deflate data without zlib's own wrapper, so the header, CRC
    // and trailer are made by hand here. The reader uses the same setting.
    int r = deflateInit2(&g->z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (r != Z_OK) {
      s->compress_state = nullptr;
      sfile_report(JIX_M_FILE_GZIP_ERR, 0, 0, action, es, s, "initializing gzip descriptor");
      return;
    }
    g->z.next_out = g->out_buf;
    g->z.avail_out = kBufSize;
    auto now = static_cast<uLong>(static_cast<JIX_LONG64>(JIX_OSGetDtime(0)) & 0xFFFFFFFF);
    Bytef header[10] = {0x1F, 0x8B, Z_DEFLATED, 0, 0, 0, 0, 0, 0, kOsCode};
    put_long(header + 4, now);
    if (!raw_write(g, header, 10)) {
      // zlib's memory must be freed here, since close will find no state to free it from.
      deflateEnd(&g->z);
      s->compress_state = nullptr;
      sfile_report(JIX_M_FILE_GZIP_ERR, 0, 0, action, es, s, "writing gzip header");
      return;
    }
    g->start = 10;
    return;
  }
  int r = inflateInit2(&g->z, -MAX_WBITS);
  if (r != Z_OK) {
    s->compress_state = nullptr;
    sfile_report(JIX_M_FILE_GZIP_ERR, 0, 0, action, es, s, "initializing gzip descriptor");
    return;
  }
  g->z.next_in = g->in_buf;
  // A damaged header is not reported here: it stays in err, and the first read reports it.
  JIX_SFileGzipCheckHeader(g, true);
  if (!g->transparent) {
    JIX_ERRSTATE local{};
    JIX_FILEINT pos = s->base_methods->tell(s, MSG_SUPPRESS, &local);
    // The base has read ahead by avail_in bytes: with 500 raw bytes read and 490 unused, start is
    // 10.
    g->start = pos < 0 ? 0 : pos - g->z.avail_in;
  }
}

}  // extern "C"
