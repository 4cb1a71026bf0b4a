// Shared state of the movie module jix_mpeg: the message block, the layout
// of a JIXGRMPEG instance, the frame store and the encoder's entry points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jix_modframe.hpp"
#include "runtime/strings/string_text.hpp"

namespace jixmpeg {

extern jixmod::MessageBlock g_block;

// Message codes of JIX_MBLK_MPEG (entry i is raised with code -i).
enum Msg : int {
  kBadFrameNum = 0,
  kInterleaveErr = -1,
  kBadArrayDims = -2,
  kOutputFileCre = -3,
  kProgressive = -5,
  kQscaleTable = -8,
  kProgressiveFr = -12,
  kTopField1st = -16,
  kFrwdHorizSearch = -17,
  kFrwdVertSearch = -18,
  kBackHorizSearch = -19,
  kBackVertSearch = -20,
  kBadFrameRate = -34,
  kBadBitRate = -35,
  kBigBitRate = -36,
  kBigBitRateMpeg1 = -37,
  kFrameCreate = -76,
  kTempListBad = -77,
  kStretchBlitFail = -78,
  kLateDimsChange = -85,
  kWarnHorizPad = -86,
  kWarnVertPad = -87,
  kCntGetMem = -88,
  kInternal = -89,
};

// FLAGS bits: a value given explicitly instead of derived from QUALITY.
constexpr JIX_LONG kFlagBitrate = 0x1, kFlagGap = 0x2, kFlagMotion = 0x4;

// Byte offsets of the instance tags from JIXGRMPEG_TOP, found at load.
struct Layout {
  JIX_MEMINT version, dimensions, filename, format, framerate, interlaced, quality, scale, statistics, displaydims,
      firstframe, lastframe, mpegid, tempnode, temp_directory, bitrate, iframe_gap, motion_length, flags;
};
extern Layout g_layout;

// One movie's instance data, addressed through the layout.
struct Movie {
  char *base;
  template <class T> T &at(JIX_MEMINT off) const { return *reinterpret_cast<T *>(base + off); }
  JIX_INT &version() const { return at<JIX_INT>(g_layout.version); }
  float *dimensions() const { return &at<float>(g_layout.dimensions); }
  JIX_STRING &filename() const { return at<JIX_STRING>(g_layout.filename); }
  JIX_LONG &format() const { return at<JIX_LONG>(g_layout.format); }
  JIX_LONG &framerate() const { return at<JIX_LONG>(g_layout.framerate); }
  JIX_LONG &interlaced() const { return at<JIX_LONG>(g_layout.interlaced); }
  JIX_LONG &quality() const { return at<JIX_LONG>(g_layout.quality); }
  float *scale() const { return &at<float>(g_layout.scale); }
  JIX_LONG &statistics() const { return at<JIX_LONG>(g_layout.statistics); }
  JIX_LONG *displaydims() const { return &at<JIX_LONG>(g_layout.displaydims); }
  JIX_LONG &firstframe() const { return at<JIX_LONG>(g_layout.firstframe); }
  JIX_LONG &lastframe() const { return at<JIX_LONG>(g_layout.lastframe); }
  JIX_LONG &mpegid() const { return at<JIX_LONG>(g_layout.mpegid); }
  JIX_LONG64 &tempnode() const { return at<JIX_LONG64>(g_layout.tempnode); }
  JIX_STRING &temp_directory() const { return at<JIX_STRING>(g_layout.temp_directory); }
  double &bitrate() const { return at<double>(g_layout.bitrate); }
  JIX_LONG &iframe_gap() const { return at<JIX_LONG>(g_layout.iframe_gap); }
  JIX_LONG &motion_length() const { return at<JIX_LONG>(g_layout.motion_length); }
  JIX_LONG &flags() const { return at<JIX_LONG>(g_layout.flags); }
};

using jix::string_text;

// SELF's instance: -780 (MSG_LONGJMP) when the object no longer exists; an
// object restored from a SAVE file becomes a fresh movie first.
Movie find_self(JIX_VPTR self);

// The dimension rule for a pair [w, h]: refusal -124, padding to even sizes
// (-86, -87) and DISPLAYDIMS. False when refused.
bool apply_dimensions(const Movie &m, double w, double h);

// ---- Frame store (mpeg_frames.cpp) ----------------------------------------

// The name of a frame file of a movie: directory, process, movie, frame.
std::string frame_file_name(const std::string &dir, long pid, long movie, long frame);
// Writes one frame file (RGB rows top first); 1 when every byte was
// written, else 0 after -76.
int mpeg_write_temp_frame(const Movie &m, const unsigned char *rgb, long width, long height, long frame);
// CLEANUP's step: takes the movie's record out of the list.
void mpeg_drop_temp_record(const Movie &m);
// Removes the frame files of every record and empties the list.
void mpeg_remove_temp_frames();
// Registers mpeg_remove_temp_frames as exit handler (again after a reset).
void register_exit_handler();
// JIX_ResetSession's step: the handler is unregistered until the next PUT
// that makes a record.
void unregister_exit_handler();
void put_method(int argc, JIX_VPTR argv[], char *argk);

// ---- Encoding (mpeg_encode.cpp) ---------------------------------------------

// The coding parameters QUALITY, FRAMERATE, DIMENSIONS and FORMAT give.
struct MotionEntry {
  int f_code[2][2];  // [forward, backward][horizontal, vertical]
  int search_window[2][2];
};
struct Derived {
  int N = 0, M = 0;
  double bit_rate = 0;
  std::vector<MotionEntry> motion;  // entries 0 .. M - 1
};
// Fills the derivation for the movie and an anchor gap (0: none).
Derived mpeg_derive_params(const Movie &m, int gap);
void save_method(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jixmpeg
