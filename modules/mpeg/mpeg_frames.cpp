// The frame store of jix_mpeg: PUT turns an image array or a JIXgrImage
// object into an 8-bit RGB frame of the movie's size and keeps it in a
// gzip-compressed PPM file; the per-movie records find every movie's files
// again at CLEANUP, at a session reset and at the end of the process.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include "mpeg_module.hpp"

namespace jixmpeg {

namespace {

// One record per movie that has put a frame; one 1040-byte block.
struct TempRecord {
  // Records form a singly linked list from g_head, in the order they were made.
  TempRecord *next;
  int32_t movie;
  int32_t count;  // the movie's LASTFRAME at its latest PUT
  // A copy of at most 1023 characters plus the terminator. mpeg_remove_temp_frames builds the file
  // names from the record alone, without reading the movie object.
  char dir[1024];
};
static_assert(sizeof(TempRecord) == 1040, "a temporary-frame record is one 1040-byte block");

TempRecord *g_head = nullptr;
// Keeps the handler from being registered twice; unregister_exit_handler clears it so that the
// next new record registers it again.
bool g_exit_registered = false;

// A block of core memory, freed on every way out.
class Block {
 public:
  // p_ may be null after construction, so users test get() first and report through no_memory.
  explicit Block(size_t n) : p_(static_cast<unsigned char *>(JIX_MemAllocQuiet(n))) {}
  ~Block() { reset(); }
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  unsigned char *get() const { return p_; }
  void reset() {
    // The pointer is cleared as it is handed over, so an early reset() followed by the destructor
    // frees the block once.
    if (p_) JIX_MemFree(std::exchange(p_, nullptr), "MPEG", MSG_RET);
  }

 private:
  unsigned char *p_;
};

void no_memory() { g_block.raise(kCntGetMem, MSG_RET, "MPEG->Put"); }

// The instance tags of another class's object, by name.
template <class T> T *tag_of(JIX_HEAPVAR *hv, const char *name) {
  // The lookup by name makes this module depend on the tag's name and on T matching its type, not
  // on the other class's layout. An unknown name leaves through MSG_LONGJMP.
  JIX_MEMINT off = JIX_StructTagInfoByName(hv->var.value.s.sdef, name, MSG_LONGJMP, nullptr);
  return reinterpret_cast<T *>(hv->var.value.s.arr->data + off);
}

JIX_HEAPVAR *heap_or_fail(JIX_HVID id) {
  // Id 0 skips the lookup. The message below does not return, so callers use the result without a
  // test.
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  if (!hv) JIX_Message(JIX_M_OBJREF_BAD, MSG_LONGJMP, JIX_HeapVarName(id, 0, 1));
  return hv;
}

// Describes the caller's memory and copies nothing, so data must outlive the descriptor. row is
// the length of a row in bytes: 1920 for 640 RGB pixels, 640 for one plane.
JIX_DS_IMAGE byte_image(unsigned char *data, long w, long h, long c, long row, long interleave) {
  return JIX_DS_IMAGE{data,
                      static_cast<JIX_LONG>(w),
                      static_cast<JIX_LONG>(h),
                      static_cast<JIX_LONG>(c),
                      static_cast<JIX_LONG>(row),
                      static_cast<JIX_LONG>(interleave),
                      JIX_TYP_BYTE};
}

// How a PUT ended: refused (FIRSTFRAME is given back), or the frame writer
// was reached (the record step follows), or neither (memory).
enum class Outcome { Refused, Written, Stopped };

bool dims_equal(const Movie &m, long w, long h) {
  return m.dimensions()[0] == static_cast<float>(w) && m.dimensions()[1] == static_cast<float>(h);
}

void fix_dimensions_on_first(const Movie &m, bool first, long w, long h) {
  // apply_dimensions may pad an odd size to an even one, so the movie's size can differ from w x h
  // afterwards; callers use dims_equal after this call, not before.
  if (first && m.dimensions()[0] == 0.0f && m.dimensions()[1] == 0.0f) apply_dimensions(m, w, h);
}

// Nearest-neighbour resampling of an array picture (RGB or grey) to W x H.
Outcome write_sampled(const Movie &m, const unsigned char *src, long w, long h, bool grey, long n) {
  // These values stay for a grey picture that already fits: it comes here just to be widened to
  // three bytes per pixel.
  long W = w, H = h;
  float sx = 1.0f, sy = 1.0f;
  if (!dims_equal(m, w, h)) {
    W = static_cast<long>(m.dimensions()[0]);
    H = static_cast<long>(m.dimensions()[1]);
    // Source pixels per frame pixel: 640 columns shown in 320 give 2, so frame column 10 reads
    // source column 20.
    sx = static_cast<float>(w) / static_cast<float>(W);
    sy = static_cast<float>(h) / static_cast<float>(H);
  }
  if (W <= 0 || H <= 0) {
    g_block.raise(kStretchBlitFail, MSG_RET);
    return Outcome::Stopped;
  }
  Block out(static_cast<size_t>(W) * H * 3);
  if (!out.get()) {
    no_memory();
    return Outcome::Stopped;
  }
  unsigned char *o = out.get();
  for (long y = 0; y < H; ++y) {
    // The min with h - 1 keeps float rounding from reading a row past the picture. With h = 100
    // and H = 352 the last row, 351, gives 99.7 and so source row 99.
    long ys = std::min(h - 1, static_cast<long>(static_cast<float>(y) * sy));
    for (long x = 0; x < W; ++x, o += 3) {
      long xs = std::min(w - 1, static_cast<long>(static_cast<float>(x) * sx));
      if (grey) {
        o[0] = o[1] = o[2] = src[ys * w + xs];
      } else {
        const unsigned char *p = src + (ys * w + xs) * 3;
        o[0] = p[0];
        o[1] = p[1];
        o[2] = p[2];
      }
    }
  }
  mpeg_write_temp_frame(m, out.get(), W, H, n);
  // Written says that the writer was reached, not that it succeeded: a partly written file also
  // needs the record by which it is removed later.
  return Outcome::Written;
}

Outcome array_path(const Movie &m, JIX_VPTR image, bool first, long n) {
  // conv owns the converted copy, if one was made, and frees it on return. a->data may point into
  // it, so the frame has to be written before this function ends.
  jixmod::Temp conv = jixmod::Temp::if_temp(JIX_VarTypeConvert(image, JIX_TYP_BYTE), image);
  JIX_VPTR b = conv.get() ? conv.get() : image;
  JIX_ARRAY *a = (b->flags & JIX_VAR_ARRAY) ? b->value.arr : nullptr;
  long w = 0, h = 0;
  bool grey = true;
  if (a && a->n_dim == 2) {
    w = static_cast<long>(a->dim[0]);
    h = static_cast<long>(a->dim[1]);
  } else if (a && a->n_dim == 3 && (a->dim[0] == 1 || a->dim[0] == 3)) {
    // [1, w, h] is a grey picture of w x h; [3, w, h] an RGB one.
    grey = a->dim[0] == 1;
    w = static_cast<long>(a->dim[1]);
    h = static_cast<long>(a->dim[2]);
  } else {
    // A [4, w, h] or a one-dimensional array ends here; Refused makes put_method take back a
    // FIRSTFRAME it has just set.
    g_block.raise(kBadArrayDims, MSG_RET);
    return Outcome::Refused;
  }
  fix_dimensions_on_first(m, first, w, h);
  // An RGB array of the movie's size already has the file's layout and is written without a copy.
  if (!grey && dims_equal(m, w, h)) {
    mpeg_write_temp_frame(m, a->data, w, h, n);
    return Outcome::Written;
  }
  return write_sampled(m, a->data, w, h, grey, n);
}

// The palette colours of a one-channel image, when it has them: three
// planes of n entries.
bool palette_colours(JIX_HEAPVAR *image, const unsigned char **lut, long *n) {
  if (*tag_of<JIX_LONG>(image, "IMAGEFLAGS") & 0x8) return false;  // GREYSCALE
  JIX_HVID pid = *tag_of<JIX_HVID>(image, "PALETTE");
  if (!pid) return false;
  // An unknown palette id ends the PUT with an error, whereas a missing or unsuitable lookup table
  // below just makes the image grey.
  JIX_HEAPVAR *pal = heap_or_fail(pid);
  long entries = *tag_of<JIX_LONG>(pal, "NENTRIES");
  JIX_HVID lid = *tag_of<JIX_HVID>(pal, "CURRLUT");
  JIX_HEAPVAR *lhv = lid ? JIX_HeapVarHashFind(lid) : nullptr;
  if (!lhv || entries < 1 || !(lhv->var.flags & JIX_VAR_ARRAY) || lhv->var.type != JIX_TYP_BYTE) return false;
  // object_path reads up to lut[3 * entries - 1], so 256 entries need 768 bytes.
  if (lhv->var.value.arr->n_elts < 3 * entries) return false;
  *lut = lhv->var.value.arr->data;
  *n = entries;
  return true;
}

Outcome object_path(const Movie &m, JIX_VPTR image, bool first, long n) {
  JIX_HEAPVAR *hv = heap_or_fail(image->value.hvid);
  JIX_STRUCT_DEF *sdef = hv->var.value.s.sdef;
  if (!(hv->flags & JIX_HV_OBJ) || !sdef || !sdef->object ||
      !JIX_ObjContainsClassByStr(sdef->object, "JIXGRIMAGE", 10, 0, MSG_RET)) {
    JIX_Message(JIX_M_NOTCLASS, MSG_RET, "Image", "JIXgrImage");
    return Outcome::Refused;
  }
  JIX_HEAPVAR *data = heap_or_fail(*tag_of<JIX_HVID>(hv, "DATA"));
  long interleave = *tag_of<JIX_LONG>(hv, "INTERLEAVE");
  bool order = (*tag_of<JIX_LONG>(hv, "IMAGEFLAGS") & 0x1) != 0;
  // Image data wider than a byte is converted, not read byte by byte.
  jixmod::Temp conv = jixmod::Temp::if_temp(JIX_VarTypeConvert(&data->var, JIX_TYP_BYTE), &data->var);
  JIX_VPTR b = conv.get() ? conv.get() : &data->var;
  JIX_ARRAY *a = (b->flags & JIX_VAR_ARRAY) ? b->value.arr : nullptr;
  long w = 0, h = 0, c = 1;
  if (a && a->n_dim == 2) {
    w = static_cast<long>(a->dim[0]);
    h = static_cast<long>(a->dim[1]);
    // With two dimensions there is one channel, so the INTERLEAVE tag is overridden.
    interleave = 0;
  } else if (a && a->n_dim == 3) {
    // INTERLEAVE tells which dimension holds the channels: 0 is [c, w, h], 1 is [w, c, h], 2 is
    // [w, h, c]. Dimensions 640, 3, 480 with INTERLEAVE 1 give c = 3, w = 640, h = 480.
    const JIX_MEMINT *d = a->dim;
    if (interleave == 1)
      c = d[1], w = d[0], h = d[2];
    else if (interleave == 2)
      c = d[2], w = d[0], h = d[1];
    else
      c = d[0], w = d[1], h = d[2];
  } else {
    g_block.raise(kBadArrayDims, MSG_RET);
    return Outcome::Refused;
  }
  if (c < 1 || c > 4) {
    JIX_Message(JIX_M_GR2_IMAGECHANNELS, MSG_RET);
    return Outcome::Refused;
  }
  // Room for the larger of two layouts held in turn: c bytes per pixel as unpacked, then three as
  // RGB. The conversions from two and four channels work in place.
  Block buf(static_cast<size_t>(h) * w * std::max(3L, c));
  if (!buf.get()) {
    no_memory();
    return Outcome::Stopped;
  }
  unsigned char *p = buf.get();
  const size_t px = static_cast<size_t>(w) * h;
  if (c == 1) {
    const unsigned char *lut = nullptr;
    long entries = 0;
    bool colours = palette_colours(hv, &lut, &entries);
    for (size_t i = 0; i < px; ++i) {
      unsigned v = a->data[i];
      if (colours) {
        // A value beyond the palette takes its last colour: with 16 entries, 200 becomes 15.
        long k = std::min<long>(v, entries - 1);
        p[3 * i] = lut[k];
        p[3 * i + 1] = lut[entries + k];
        p[3 * i + 2] = lut[2 * entries + k];
      } else {
        p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = static_cast<unsigned char>(v);
      }
    }
  } else {
    // A row of pixel-interleaved data has c * w bytes; in the other two layouts one channel's row
    // has w. The destination is pixel-interleaved whatever the source was.
    JIX_DS_IMAGE src = byte_image(a->data, w, h, c, interleave == 0 ? c * w : w, interleave);
    JIX_DS_IMAGE dst = byte_image(p, w, h, c, c * w, 0);
    if (!JIX_DSPrepImage(&src, &dst, static_cast<int>(interleave), 0, 0, nullptr)) {
      g_block.raise(kInterleaveErr, MSG_RET);
      return Outcome::Refused;
    }
    // Going forward would overwrite unread input: pixel 1 fills bytes 3 to 5, while the pair of
    // pixel 2 starts at byte 4.
    if (c == 2) {
      // (luminance, alpha) pairs become grey triples, back to front in place.
      for (size_t i = px; i-- > 0;) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = p[2 * i];
    } else if (c == 4) {
      // Here the output is shorter than the input, so front to back works. Source and target
      // overlap (bytes 4 to 6 go to 3 to 5), hence memmove. The fourth channel is dropped.
      for (size_t i = 0; i < px; ++i) std::memmove(p + 3 * i, p + 4 * i, 3);
    }
  }
  // An image's first row is its bottom, a frame's first row its top.
  if (!order) {
    const size_t row = static_cast<size_t>(w) * 3;
    // With h = 5, rows 0 and 4 and rows 1 and 3 change places and row 2 stays.
    for (long i = 0; i < h / 2; ++i) std::swap_ranges(p + i * row, p + (i + 1) * row, p + (h - 1 - i) * row);
  }
  fix_dimensions_on_first(m, first, w, h);
  if (dims_equal(m, w, h)) {
    mpeg_write_temp_frame(m, p, w, h, n);
    return Outcome::Written;
  }
  long W = static_cast<long>(m.dimensions()[0]), H = static_cast<long>(m.dimensions()[1]);
  Block out(static_cast<size_t>(std::max(W, 0L)) * std::max(H, 0L) * 3);
  if (!out.get()) {
    no_memory();
    return Outcome::Stopped;
  }
  JIX_DS_IMAGE from = byte_image(p, w, h, 3, 3 * w, 0);
  JIX_DS_IMAGE to = byte_image(out.get(), W, H, 3, 3 * W, 0);
  JIX_LONG rect[4] = {0, 0, static_cast<JIX_LONG>(w), static_cast<JIX_LONG>(h)};
  if (!JIX_DSScaleImage(&from, &to, rect)) {
    g_block.raise(kStretchBlitFail, MSG_RET);
    return Outcome::Stopped;
  }
  // The scaled copy no longer needs its source, so that memory is released before the file is
  // compressed, not after.
  buf.reset();
  mpeg_write_temp_frame(m, out.get(), W, H, n);
  return Outcome::Written;
}

void record_step(const Movie &m) {
  // TEMPNODE holds the record's address as an integer. Non-zero means the movie has its record,
  // and just the count has to follow LASTFRAME.
  if (auto *r = reinterpret_cast<TempRecord *>(m.tempnode())) {
    r->count = m.lastframe();
    return;
  }
  auto *r = static_cast<TempRecord *>(JIX_MemAllocMSG_RET(sizeof(TempRecord), "MPEG temp node"));
  // TEMPNODE is still 0 here, so the movie's next written frame tries again.
  if (!r) return;
  r->next = nullptr;
  r->movie = m.mpegid();
  r->count = m.lastframe();
  JIX_StrBase_strlcpy(r->dir, string_text(m.temp_directory()).c_str(), sizeof r->dir);
  // Walking by the address of the link makes an empty list no special case.
  TempRecord **tail = &g_head;
  while (*tail) tail = &(*tail)->next;
  *tail = r;
  m.tempnode() = reinterpret_cast<JIX_LONG64>(r);
  // A session reset unregistered the exit handler: files of movies made
  // after it are still removed when the process ends.
  register_exit_handler();
}

}  // namespace

// Directory "/tmp/", process 4711, movie 2 and frame 0 give "/tmp/p4711m2f0.ppm". No separator is
// added, so dir must end in one. Writing and removal both take their names from here and so agree.
std::string frame_file_name(const std::string &dir, long pid, long movie, long frame) {
  char tail[96];
  std::snprintf(tail, sizeof tail, "p%ldm%ldf%ld.ppm", pid, movie, frame);
  std::string name = dir + tail;
  if (name.size() > 1023) name.resize(1023);
  return name;
}

int mpeg_write_temp_frame(const Movie &m, const unsigned char *rgb, long width, long height, long frame) {
  std::string name = frame_file_name(string_text(m.temp_directory()), getpid(), m.mpegid(), frame);
  // Cleared so that a failure that sets no errno gets the plain text below and not the reason of
  // an older error.
  errno = 0;
  // The names are predictable and the directory may be shared: never follow
  // a link planted under a frame name, and keep the file to its owner.
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  gzFile gz = fd >= 0 ? gzdopen(fd, "wb") : nullptr;
  // On success gzdopen takes over fd and gzclose closes it; on failure the descriptor still
  // belongs to this function.
  if (fd >= 0 && !gz) close(fd);
  if (gz) {
    char header[160];
    int len = std::snprintf(header, sizeof header, "P6\n# JIX MPEG temporary frame %d\n%ld\n%ld\n%d\n",
                            static_cast<int>(frame), width, height, 255);
    size_t bytes = static_cast<size_t>(width) * height * 3;
    bool ok = gzwrite(gz, header, static_cast<unsigned>(len)) == len;
    // gzwrite takes an unsigned length and returns an int, so a piece has at most 2^30 bytes:
    // 1200000000 bytes go out as 1073741824 and 126258176.
    for (size_t done = 0; ok && done < bytes;) {
      unsigned chunk = static_cast<unsigned>(std::min<size_t>(bytes - done, 1u << 30));
      ok = gzwrite(gz, rgb + done, chunk) == static_cast<int>(chunk);
      done += chunk;
    }
    // Called after a failed write too, to release the stream. Its result counts, because the last
    // compressed bytes are flushed here and a full disk may show up only now.
    int closed = gzclose(gz);
    if (ok && closed == Z_OK) return 1;
  }
  int err = errno;
  char reason[64];
  const char *what = err == EPERM    ? "JIX MPEG temporary frame %d: Permission Error\n"
                     : err == EACCES ? "JIX MPEG temporary frame %d: Permission Denied\n"
                     : err == EMFILE ? "JIX MPEG temporary frame %d: Too many files open\n"
                     : err == ENOSPC ? "JIX MPEG temporary frame %d: Disk is Full\n"
                                     : "JIX MPEG temporary frame %d\n";
  std::snprintf(reason, sizeof reason, what, static_cast<int>(frame));
  g_block.raise(kFrameCreate, MSG_RET, reason);
  return 0;
}

void put_method(int argc, JIX_VPTR argv[], char *) {
  Movie m = find_self(argv[0]);
  JIX_VPTR image = argv[1];
  bool is_object = image->type == JIX_TYP_OBJREF && !(image->flags & JIX_VAR_NOSCALAR_MASK);
  if (!is_object && !(image->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(image, MSG_LONGJMP);
  long n;
  if (argc < 3) {
    // LASTFRAME is one past the highest frame number: at 5, the new frame is 5 and LASTFRAME
    // becomes 6.
    n = m.lastframe()++;
  } else {
    if (argv[2]->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(argv[2], MSG_LONGJMP);
    n = JIX_LongScalar(argv[2]);
    // Tested before the movie is changed; a negative FIRSTFRAME is the mark of a movie without
    // frames.
    if (n < 0) {
      g_block.raise(kBadFrameNum, MSG_RET, static_cast<int>(n));
      return;
    }
    // Without frames FIRSTFRAME is negative, so the second branch decides: frame 7 with LASTFRAME
    // 0 gives 8.
    if (n < m.firstframe())
      m.firstframe() = static_cast<JIX_LONG>(n);
    else if (n >= m.lastframe())
      m.lastframe() = static_cast<JIX_LONG>(n + 1);
  }
  bool first = m.firstframe() < 0;
  if (first) m.firstframe() = static_cast<JIX_LONG>(n);
  Outcome o = is_object ? object_path(m, image, first, n) : array_path(m, image, first, n);
  if (o == Outcome::Refused && first) m.firstframe() = -1;
  if (o == Outcome::Written) record_step(m);
}

void mpeg_drop_temp_record(const Movie &m) {
  TempRecord **link = &g_head;
  while (*link && (*link)->movie != m.mpegid()) link = &(*link)->next;
  TempRecord *r = *link;
  if (!r) return;
  // The record is freed only if TEMPNODE names this very block; otherwise the list stays as it is.
  if (reinterpret_cast<JIX_LONG64>(r) == m.tempnode()) {
    *link = r->next;
    JIX_MemFreeMSG_RET(r, "MPEG: node memory");
  } else {
    g_block.raise(kTempListBad, MSG_RET);
  }
  // With 0 here, a later PUT makes a new record.
  m.tempnode() = 0;
}

void mpeg_remove_temp_frames() {
  long pid = getpid();
  while (TempRecord *r = g_head) {
    // count is one past the last frame, and counting starts at 0 because the record holds no first
    // frame. For numbers that were never put, unlink merely fails.
    for (int32_t f = 0; f < r->count; ++f) unlink(frame_file_name(r->dir, pid, r->movie, f).c_str());
    g_head = r->next;
    JIX_MemFreeMSG_RET(r, "MPEG: node memory");
  }
}

void register_exit_handler() {
  if (g_exit_registered) return;
  // A failed registration leaves the flag false, so the next call tries again.
  g_exit_registered = JIX_ExitRegister(mpeg_remove_temp_frames) != nullptr;
}

void unregister_exit_handler() {
  JIX_ExitUnregister(mpeg_remove_temp_frames);
  g_exit_registered = false;
}

}  // namespace jixmpeg
