// The JIXgrMPEG class: the module's load and session reset, the message
// block, INIT, SETPROPERTY, GETPROPERTY and CLEANUP with the property rules.
#include <cmath>
#include <cstring>
#include <string>

#include <unistd.h>

#include "mpeg_module.hpp"

namespace jixmpeg {

jixmod::MessageBlock g_block;
// Tag offsets counted from JIXGRMPEG_TOP, not from the start of the structure. load() fills them
// in once and find_movie() supplies the matching base for each object.
Layout g_layout;

namespace {

// Bit in a heap variable's flags. While it is set, the first find_self() on the object replaces
// its tags with the defaults; INIT clears it as well.
constexpr uint32_t kRestoredMark = 0x10;
// Source of the mpegid tag. It is raised each time set_defaults() runs, so a restored movie also
// gets a new number. The number goes into the frame file names, which keeps movies of one process
// apart.
int32_t g_movie_counter = 0;

#define E(name, text) \
  { const_cast<char *>(name), const_cast<char *>(text) }
JIX_MSG_ENTRY g_entries[] = {
#include "mpeg_messages.inc"
};
#undef E
constexpr int kEntryCount = static_cast<int>(sizeof g_entries / sizeof g_entries[0]);
// The count is taken from the included list, so adding or removing a message there stops the build
// until this number is changed too.
static_assert(kEntryCount == 90, "the movie module's block has 90 entries");

void store_text(JIX_STRING &s, const std::string &text) {
  // The old string is deleted before the new one is stored. The text is a std::string of its own,
  // so deleting the tag's string cannot destroy what is about to be stored, even if it was read
  // from the same tag.
  JIX_StrDelete(&s, 1);
  JIX_StrStore(&s, text.c_str());
}

std::string tmp_dir() {
  // Zeroed first, so the result is an empty string if the call writes nothing.
  char buf[1024 + 8] = {0};
  JIX_FilePathGetTmpDir(buf);
  return buf;
}

// Every tag as INIT sets it without keywords.
void set_defaults(const Movie &m, const std::string &temp_dir) {
  m.version() = 4;
  m.dimensions()[0] = m.dimensions()[1] = 0.0f;
  store_text(m.filename(), "jix.mpg");
  m.format() = 0;
  m.framerate() = 5;
  m.interlaced() = 0;
  m.quality() = 50;
  m.scale()[0] = m.scale()[1] = 1.0f;
  m.statistics() = 0;
  m.displaydims()[0] = m.displaydims()[1] = 0;
  // A negative first frame means that no frame has been put. apply_properties() accepts new
  // dimensions only in that state, and CLEANUP then has no files to delete.
  m.firstframe() = -1;
  m.lastframe() = 0;
  m.mpegid() = g_movie_counter++;
  m.tempnode() = 0;
  store_text(m.temp_directory(), temp_dir);
  m.bitrate() = 0.0;
  m.iframe_gap() = 0;
  m.motion_length() = 0;
  // With no flag set, the bit rate, the I-frame gap and the motion length count as not chosen by
  // the user, and GETPROPERTY reports derived values in place of the zeros stored above.
  m.flags() = 0;
}

// Resolves an object reference to a Movie, which only points into the heap variable's data: writes
// through it change the object itself, and it must not outlive that variable. INIT passes false
// for reset_restored because it sets the defaults itself; a second pass would use up another movie
// number.
Movie find_movie(JIX_VPTR self, bool reset_restored) {
  // Anything but a scalar object reference gives id 0, which skips the lookup and ends in the same
  // error as a reference to an object that no longer exists.
  JIX_HVID id = self->type == JIX_TYP_OBJREF && !(self->flags & JIX_VAR_NOSCALAR_MASK) ? self->value.hvid : 0;
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  // MSG_LONGJMP does not return, so hv is not null in the lines below.
  if (!hv) JIX_Message(JIX_M_OBJREF_BAD, MSG_LONGJMP, JIX_HeapVarName(id, 0, 1));
  // The base is looked up in the object's own structure definition, since a subclass may place
  // these tags at another offset than JIXGRMPEG itself does.
  JIX_MEMINT top = JIX_StructTagInfoByName(hv->var.value.s.sdef, "JIXGRMPEG_TOP", MSG_LONGJMP, nullptr);
  Movie m{reinterpret_cast<char *>(hv->var.value.s.arr->data) + top};
  if (reset_restored && (hv->flags & kRestoredMark)) {
    // Old frame range, movie number and temporary directory belong to another session, so the
    // whole set of tags goes back to the defaults, user settings included. Clearing the mark
    // afterwards makes this happen once; otherwise each later call would wipe what SETPROPERTY had
    // stored.
    set_defaults(m, tmp_dir());
    hv->flags &= ~kRestoredMark;
  }
  return m;
}

void update_displaydims(const Movie &m) {
  // Must run after each change of scale or dimensions, as the display size is stored and not
  // worked out on reading. The product is cut, not rounded: a dimension of 102 at scale 0.75 gives
  // 76.5 and is stored as 76.
  for (int i = 0; i < 2; ++i) {
    float p = m.scale()[i] * m.dimensions()[i];
    m.displaydims()[i] = static_cast<JIX_LONG>(std::trunc(p));
  }
}

// ---- Keywords -----------------------------------------------------------------

constexpr int kInitMask = 1, kSetMask = 2, kGetMask = 4;

// Receives the keywords of both INIT and SETPROPERTY. The separate given fields are needed because
// 0 is a meaningful value for several keywords: BITRATE=0 withdraws a setting, while leaving
// BITRATE out changes nothing.
struct PropKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int bitrate_given, filename_given, format_given, frame_rate_given, iframe_gap_given, interlaced_given,
      motion_given, quality_given, statistics_given, tempdir_given;
  double bitrate;
  JIX_STRING filename, tempdir;
  JIX_LONG format, frame_rate, iframe_gap, interlaced, motion, quality, statistics;
  float dimensions[2], scale[2];
  JIX_MEMINT n_dimensions, n_scale;
};
// Least and greatest element count are both 2, so a non-zero n_dimensions means that both elements
// can be read. The scale descriptor below follows the same rule.
const JIX_KW_ARR_DESC kDimsDesc = {JIX_KW_OFFSET(PropKw, dimensions), 2, 2, JIX_KW_OFFSET(PropKw, n_dimensions)};
const JIX_KW_ARR_DESC kScaleDesc = {JIX_KW_OFFSET(PropKw, scale), 2, 2, JIX_KW_OFFSET(PropKw, n_scale)};
#define PK(name, type, mask, given, value) \
  { name, type, mask, 0, JIX_KW_OFFSET(PropKw, given), JIX_KW_OFFSET(PropKw, value) }
// The mask 3 is kInitMask and kSetMask together. TEMP_DIRECTORY has only the INIT bit, so the
// directory cannot be changed once the object is set up.
const JIX_KW_ITEM kPropKw[] = {
    PK("BITRATE", JIX_TYP_DOUBLE, 3, bitrate_given, bitrate),
    {"DIMENSIONS", JIX_TYP_FLOAT, 3, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kDimsDesc)},
    PK("FILENAME", JIX_TYP_STRING, 3, filename_given, filename),
    PK("FORMAT", JIX_TYP_LONG, 3, format_given, format),
    PK("FRAME_RATE", JIX_TYP_LONG, 3, frame_rate_given, frame_rate),
    PK("IFRAME_GAP", JIX_TYP_LONG, 3, iframe_gap_given, iframe_gap),
    PK("INTERLACED", JIX_TYP_LONG, 3, interlaced_given, interlaced),
    PK("MOTION_VEC_LENGTH", JIX_TYP_LONG, 3, motion_given, motion),
    PK("QUALITY", JIX_TYP_LONG, 3, quality_given, quality),
    {"SCALE", JIX_TYP_FLOAT, 3, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kScaleDesc)},
    PK("STATISTICS", JIX_TYP_LONG, 3, statistics_given, statistics),
    PK("TEMP_DIRECTORY", JIX_TYP_STRING, 1, tempdir_given, tempdir),
    {nullptr, 0, 0, 0, nullptr, nullptr}};
#undef PK

// MSG_RET reports the problem and comes back, so one refused keyword does not stop the others in
// the same call from being applied.
void bad_value(const char *keyword) { JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, keyword); }

// The property rules, in their order; refusals keep the old value.
void apply_properties(const Movie &m, const PropKw &kw) {
  // The order matters in two places. FORMAT is stored before BITRATE is checked, because the
  // format decides the upper limit. DIMENSIONS comes before SCALE, and each refreshes the display
  // size: [200, 100] with SCALE=[0.5, 0.5] on a new movie gives 200 by 100 first and ends as 100
  // by 50.
  if (kw.n_dimensions) {
    // Once a frame exists the size is fixed: the request is reported and dropped, and the old
    // dimensions stay.
    if (m.firstframe() < 0)
      apply_dimensions(m, kw.dimensions[0], kw.dimensions[1]);
    else
      g_block.raise(kLateDimsChange, MSG_RET);
  }
  if (kw.filename_given) store_text(m.filename(), string_text(kw.filename));
  if (kw.format_given) {
    if (kw.format == 0 || kw.format == 1)
      m.format() = kw.format;
    else
      bad_value("FORMAT");
  }
  if (kw.frame_rate_given) {
    if (kw.frame_rate >= 1 && kw.frame_rate <= 8)
      m.framerate() = kw.frame_rate;
    else
      g_block.raise(kBadFrameRate, MSG_RET);
  }
  if (kw.interlaced_given) m.interlaced() = kw.interlaced;
  if (kw.quality_given) {
    if (kw.quality >= 0 && kw.quality <= 100)
      m.quality() = kw.quality;
    else
      bad_value("QUALITY");
  }
  if (kw.n_scale) {
    m.scale()[0] = kw.scale[0];
    m.scale()[1] = kw.scale[1];
    update_displaydims(m);
  }
  if (kw.statistics_given) m.statistics() = kw.statistics;
  if (kw.bitrate_given) {
    double x = kw.bitrate;
    // Zero clears only the flag. The old number stays in the tag, but reported() ignores it while
    // the flag is clear. Negative values fall into the next branch and are refused.
    if (x == 0.0) {
      m.flags() &= ~kFlagBitrate;
    } else if (x < 0.1) {
      // The limits themselves are accepted. A rate of 200000000 is refused while the format is 0
      // but taken when it is 1, including when FORMAT=1 comes in the same call.
      g_block.raise(kBadBitRate, MSG_RET);
    } else if (m.format() == 0 && x > 104857200.0) {
      g_block.raise(kBigBitRateMpeg1, MSG_RET);
    } else if (m.format() != 0 && x > 429496729200.0) {
      g_block.raise(kBigBitRate, MSG_RET);
    } else {
      m.bitrate() = x;
      m.flags() |= kFlagBitrate;
    }
  }
  if (kw.iframe_gap_given) {
    // Same scheme as the bit rate: zero hands the choice back to the derived value, a positive gap
    // is stored and flagged, and a negative one leaves both tag and flag alone.
    if (kw.iframe_gap < 0) {
      bad_value("IFRAME_GAP");
    } else if (kw.iframe_gap == 0) {
      m.flags() &= ~kFlagGap;
    } else {
      m.iframe_gap() = kw.iframe_gap;
      m.flags() |= kFlagGap;
    }
  }
  if (kw.motion_given) {
    if (kw.motion == 0) {
      m.flags() &= ~kFlagMotion;
    } else if (kw.motion >= 1 && kw.motion <= 3) {
      m.motion_length() = kw.motion;
      m.flags() |= kFlagMotion;
    } else {
      bad_value("MOTION_VEC_LENGTH");
    }
  }
}

// ---- Methods ----------------------------------------------------------------------

JIX_VPTR mpeg_init(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<PropKw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, kPropKw, kInitMask, plain);
  Movie m = find_movie(plain[0], false);
  // The defaults go in before the keywords, since apply_properties() touches only what was given
  // and reads tags such as scale, format and firstframe while doing so.
  set_defaults(m, kw.tempdir_given ? string_text(kw.tempdir) : tmp_dir());
  // Without this, the next find_self() on a marked object would overwrite the properties set just
  // below.
  if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(plain[0]->value.hvid)) hv->flags &= ~kRestoredMark;
  apply_properties(m, kw);
  return JIX_GettmpLong(1);
}

void mpeg_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<PropKw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, kPropKw, kSetMask, plain);
  // find_self() runs first, so on a restored object the keywords are laid over fresh defaults and
  // are not lost to a later reset.
  apply_properties(find_self(plain[0]), kw);
}

// Each field is the caller's output variable, or null when the keyword was not given, which is
// what the tests in mpeg_getproperty() rely on.
struct GetKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR all, bitrate, dimensions, filename, format, frame_rate, iframe_gap, interlaced, motion, quality, scale,
      statistics;
};
#define GK(name, field) \
  { name, 0, kGetMask, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GetKw, field) }
const JIX_KW_ITEM kGetKw[] = {GK("ALL", all),
                              GK("BITRATE", bitrate),
                              GK("DIMENSIONS", dimensions),
                              GK("FILENAME", filename),
                              GK("FORMAT", format),
                              GK("FRAME_RATE", frame_rate),
                              GK("IFRAME_GAP", iframe_gap),
                              GK("INTERLACED", interlaced),
                              GK("MOTION_VEC_LENGTH", motion),
                              GK("QUALITY", quality),
                              GK("SCALE", scale),
                              GK("STATISTICS", statistics),
                              {nullptr, 0, 0, 0, nullptr, nullptr}};
#undef GK

// The values GETPROPERTY reports, derived ones included.
struct Reported {
  double bitrate;
  JIX_LONG iframe_gap, motion;
};

Reported reported(const Movie &m) {
  Reported r{m.bitrate(), m.iframe_gap(), m.motion_length()};
  // The derivation is skipped when both values were set by the user. If only one was, the derived
  // result fills in just the other.
  if ((m.flags() & (kFlagBitrate | kFlagGap)) != (kFlagBitrate | kFlagGap)) {
    Derived d = mpeg_derive_params(m, 0);
    if (!(m.flags() & kFlagBitrate)) r.bitrate = d.bit_rate;
    if (!(m.flags() & kFlagGap)) r.iframe_gap = d.M;
  }
  // Lower quality gives a longer motion vector: 33 and below report 3, 34 to 66 report 2, and 67
  // and above report 1. The default quality of 50 therefore reports 2.
  if (!(m.flags() & kFlagMotion)) r.motion = m.quality() <= 33 ? 3 : m.quality() <= 66 ? 2 : 1;
  return r;
}

void deliver_pair(JIX_VPTR dest, const float *v) {
  JIX_VPTR t = nullptr;
  auto *data = reinterpret_cast<float *>(JIX_MakeTempVector(JIX_TYP_FLOAT, 2, JIX_ARR_FILL_ZERO, &t));
  data[0] = v[0];
  data[1] = v[1];
  JIX_VarCopy(t, dest);
}

void deliver_long(JIX_VPTR dest, JIX_LONG v) { JIX_StoreScalar(dest, JIX_TYP_LONG, &v); }

void mpeg_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<GetKw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, kGetKw, kGetMask, plain);
  Movie m = find_self(plain[0]);
  // Worked out once, so that single keywords and the ALL structure agree within a call. The
  // derived values are not written back to the object, and a later change of quality still shows
  // in the next report.
  Reported r = reported(m);
  if (kw.bitrate) JIX_StoreScalar(kw.bitrate, JIX_TYP_DOUBLE, &r.bitrate);
  if (kw.dimensions) deliver_pair(kw.dimensions, m.dimensions());
  if (kw.filename) JIX_VarCopy(JIX_StrToSTRING(string_text(m.filename()).c_str()), kw.filename);
  if (kw.format) deliver_long(kw.format, m.format());
  if (kw.frame_rate) deliver_long(kw.frame_rate, m.framerate());
  if (kw.iframe_gap) deliver_long(kw.iframe_gap, r.iframe_gap);
  if (kw.interlaced) deliver_long(kw.interlaced, m.interlaced());
  if (kw.motion) deliver_long(kw.motion, r.motion);
  if (kw.quality) deliver_long(kw.quality, m.quality());
  if (kw.scale) deliver_pair(kw.scale, m.scale());
  if (kw.statistics) deliver_long(kw.statistics, m.statistics());
  if (!kw.all) return;
  // One dimension of two elements. The indices 1 and 9 below must stay those of DIMENSIONS and
  // SCALE if tags are added or moved.
  static JIX_MEMINT pair_dims[] = {1, 2};
  JIX_STRUCT_TAG_DEF tags[] = {
      jixmod::tag("BITRATE", JIX_TYP_DOUBLE),  jixmod::tag("DIMENSIONS", JIX_TYP_FLOAT),
      jixmod::tag("FILENAME", JIX_TYP_STRING), jixmod::tag("FORMAT", JIX_TYP_LONG),
      jixmod::tag("FRAME_RATE", JIX_TYP_LONG), jixmod::tag("IFRAME_GAP", JIX_TYP_LONG),
      jixmod::tag("INTERLACED", JIX_TYP_LONG), jixmod::tag("MOTION_VEC_LENGTH", JIX_TYP_LONG),
      jixmod::tag("QUALITY", JIX_TYP_LONG),    jixmod::tag("SCALE", JIX_TYP_FLOAT),
      jixmod::tag("STATISTICS", JIX_TYP_LONG), jixmod::end_of_tags()};
  tags[1].dims = pair_dims;
  tags[9].dims = pair_dims;
  JIX_STRUCT_DEF *sdef = JIX_MakeStruct(nullptr, tags);
  JIX_VPTR all = nullptr;
  char *rec = nullptr;
  try {
    rec = JIX_MakeTempStructVector(sdef, 1, &all, 1);
  } catch (...) {
    // The definition is not yet owned by any value here, so it has to be released by hand.
    // Messages are suppressed so that the error already under way is the one that reaches the
    // caller.
    JIX_StructDefRelease(sdef, MSG_SUPPRESS, nullptr);
    throw;
  }
  // Owns the temporary while the tags are filled, as the lookups and string stores below can leave
  // by an error. release() gives it up only when it is handed to the caller's variable.
  jixmod::Temp hold(all);
  JIX_StructDefRelease(sdef, MSG_LONGJMP, nullptr);  // the value holds its own reference
  // Offsets are looked up by name, so the filling below does not depend on the order of the tags.
  auto off = [&](const char *name) { return rec + JIX_StructTagInfoByName(sdef, name, MSG_LONGJMP, nullptr); };
  auto put_long = [&](const char *name, JIX_LONG v) { *reinterpret_cast<JIX_LONG *>(off(name)) = v; };
  *reinterpret_cast<double *>(off("BITRATE")) = r.bitrate;
  std::memcpy(off("DIMENSIONS"), m.dimensions(), 2 * sizeof(float));
  JIX_StrStore(reinterpret_cast<JIX_STRING *>(off("FILENAME")), string_text(m.filename()).c_str());
  put_long("FORMAT", m.format());
  put_long("FRAME_RATE", m.framerate());
  put_long("IFRAME_GAP", r.iframe_gap);
  put_long("INTERLACED", m.interlaced());
  put_long("MOTION_VEC_LENGTH", r.motion);
  put_long("QUALITY", m.quality());
  std::memcpy(off("SCALE"), m.scale(), 2 * sizeof(float));
  put_long("STATISTICS", m.statistics());
  JIX_VarCopy(hold.release(), kw.all);
}

void mpeg_cleanup(int, JIX_VPTR argv[], char *) {
  // A restored object is reset here first, which leaves it with no frame range, so frame numbers
  // saved in another session never lead to files being deleted.
  Movie m = find_self(argv[0]);
  if (m.firstframe() >= 0) {
    std::string dir = string_text(m.temp_directory());
    // File names combine directory, process id, movie number and frame number, so only names of
    // this movie in this process are tried. The result of unlink is ignored; a file already gone
    // does no harm.
    for (JIX_LONG f = m.firstframe(); f < m.lastframe(); ++f)
      unlink(frame_file_name(dir, getpid(), m.mpegid(), f).c_str());
  }
  // Done whether or not any frame was put.
  mpeg_drop_temp_record(m);
}

// ---- Tables and load ----------------------------------------------------------------

constexpr uint32_t kObsolete = JIX_SYSFUN_DEF_F_OBSOLETE;
JIX_SYSFUN_DEF2 g_functions[] = {
    jixmod::routine(mpeg_init, "JIXGRMPEG::INIT", 1, 1, jixmod::kKeywords | kObsolete),
};
JIX_SYSFUN_DEF2 g_procedures[] = {
    jixmod::routine(mpeg_cleanup, "JIXGRMPEG::CLEANUP", 1, 1, kObsolete),
    jixmod::routine(mpeg_getproperty, "JIXGRMPEG::GETPROPERTY", 1, 1, jixmod::kKeywords | kObsolete),
    jixmod::routine(put_method, "JIXGRMPEG::PUT", 2, 3, kObsolete),
    jixmod::routine(save_method, "JIXGRMPEG::SAVE", 1, 1, jixmod::kKeywords | kObsolete),
    jixmod::routine(mpeg_setproperty, "JIXGRMPEG::SETPROPERTY", 1, 1, jixmod::kKeywords | kObsolete),
};

int load() {
  using jixmod::tag;
  static JIX_MEMINT pair_dims[] = {1, 2};
  JIX_STRUCT_TAG_DEF tags[] = {tag("JIXGRMPEG_TOP", JIX_TYP_LONG64),
                               tag("JIXGRMPEGVERSION", JIX_TYP_INT),
                               tag("DIMENSIONS", JIX_TYP_FLOAT),
                               tag("FILENAME", JIX_TYP_STRING),
                               tag("FORMAT", JIX_TYP_LONG),
                               tag("FRAMERATE", JIX_TYP_LONG),
                               tag("INTERLACED", JIX_TYP_LONG),
                               tag("QUALITY", JIX_TYP_LONG),
                               tag("SCALE", JIX_TYP_FLOAT),
                               tag("STATISTICS", JIX_TYP_LONG),
                               tag("DISPLAYDIMS", JIX_TYP_LONG),
                               tag("FIRSTFRAME", JIX_TYP_LONG),
                               tag("LASTFRAME", JIX_TYP_LONG),
                               tag("MPEGID", JIX_TYP_LONG),
                               tag("TEMPNODE", JIX_TYP_LONG64),
                               tag("TEMP_DIRECTORY", JIX_TYP_STRING),
                               tag("BITRATE", JIX_TYP_DOUBLE),
                               tag("IFRAME_GAP", JIX_TYP_LONG),
                               tag("MOTION_LENGTH", JIX_TYP_LONG),
                               tag("FLAGS", JIX_TYP_LONG),
                               tag("JIXGRMPEG_BOTTOM", JIX_TYP_LONG64),
                               jixmod::end_of_tags()};
  // These indices are the positions of DIMENSIONS, SCALE and DISPLAYDIMS in the list above and
  // must move with them. The accessors treat each as a pair, so a scalar tag here would let writes
  // run into the next one.
  tags[2].dims = pair_dims;
  tags[8].dims = pair_dims;
  tags[10].dims = pair_dims;
  JIX_STRUCT_DEF *sdef = jixmod::define_class("JIXGRMPEG", tags);
  JIX_MEMINT top = JIX_StructTagInfoByName(sdef, "JIXGRMPEG_TOP", MSG_LONGJMP, nullptr);
  auto off = [&](const char *name) { return JIX_StructTagInfoByName(sdef, name, MSG_LONGJMP, nullptr) - top; };
  // Filled by position: the order has to match the members of Layout, and a swapped pair of the
  // same type would compile without complaint.
  g_layout = {off("JIXGRMPEGVERSION"), off("DIMENSIONS"),    off("FILENAME"),       off("FORMAT"),
              off("FRAMERATE"),        off("INTERLACED"),    off("QUALITY"),        off("SCALE"),
              off("STATISTICS"),       off("DISPLAYDIMS"),   off("FIRSTFRAME"),     off("LASTFRAME"),
              off("MPEGID"),           off("TEMPNODE"),      off("TEMP_DIRECTORY"), off("BITRATE"),
              off("IFRAME_GAP"),       off("MOTION_LENGTH"), off("FLAGS")};
  register_exit_handler();
  if (!g_block.define("JIX_MBLK_MPEG", g_entries, kEntryCount)) return 0;
  // The counts 1 and 5 are the lengths of the two tables above and must be changed along with
  // them.
  return jixmod::register_routines(g_functions, 1, g_procedures, 5);
}

}  // namespace

// The lookup for all methods except INIT, with the reset of restored objects switched on.
Movie find_self(JIX_VPTR self) { return find_movie(self, true); }

bool apply_dimensions(const Movie &m, double w, double h) {
  // Both sizes are checked before anything is written, so a refusal leaves the old pair whole.
  if (w <= 0 || h <= 0) {
    bad_value("DIMENSIONS");
    return false;
  }
  float *d = m.dimensions();
  d[0] = static_cast<float>(w);
  // Sizes are kept even by adding one, with a warning for each padded side. A width of 101 is
  // stored as 102; 101.7 is cut to 101 for the test and stored as 102.7. Padding still counts as
  // success, so the function returns true.
  if (static_cast<long long>(std::trunc(d[0])) % 2 != 0) {
    d[0] = static_cast<float>(w + 1);
    g_block.raise(kWarnHorizPad, MSG_RET);
  }
  d[1] = static_cast<float>(h);
  if (static_cast<long long>(std::trunc(d[1])) % 2 != 0) {
    d[1] = static_cast<float>(h + 1);
    g_block.raise(kWarnVertPad, MSG_RET);
  }
  // Comes last so that the display size is based on the padded values.
  update_displaydims(m);
  return true;
}

}  // namespace jixmpeg

extern "C" JIX_EXPORT int JIX_Load(void) {
  jixmod::note_load();
  try {
    return jixmpeg::load();
  } catch (const jix::MessageUnwind &) {
    // An error raised with MSG_LONGJMP during loading arrives as this exception. It is turned into
    // the failure value 0 so that it does not pass through the C entry point.
    return 0;
  }
}

extern "C" JIX_EXPORT int JIX_ResetSession(void) {
  // The exit handler is taken off before the temporary frames are removed directly.
  jixmpeg::unregister_exit_handler();
  jixmpeg::mpeg_remove_temp_frames();
  return 0;
}
