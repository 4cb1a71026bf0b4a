// The PostScript device's file: opening and closing it, the document header
// with the prolog, page set-up and page end, the trailer, and the previews
// of encapsulated output (hex lines in the header, a TIFF image behind the
// binary header).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dgdevices/device_file.hpp"
#include "dgdevices/ps/gr_ps.hpp"
#include "dgdevices/fonts/hershey.hpp"
#include "dgraphics/coord/coord.hpp"
#include "files/streams/sfile.hpp"
#include "host/prefs.hpp"

namespace jix {
namespace {

// Writes the framework of the PostScript file around the drawing: header and prolog, page set-up
// and page end, trailer and previews. JIX_PSBeginPage supplies whichever of file, header and page
// is still lacking, JIX_PSErase ends a page, and JIX_PSCloseFile ends the last page before the
// trailer. What is unknown at the start is settled later: page count and fonts go into the
// trailer, while preview lines and the binary header are reserved as placeholders and overwritten
// in place. Those overwrites depend on file positions kept in the shared state and on replacements
// of exactly the same length.
constexpr const char *kDefaultFile = "jix.ps";
constexpr int kPrologVersion = 5;
// Includes the line ending. A longer prolog line would arrive in two reads, and a word lying
// across the cut would be split into two tokens.
constexpr int kPrologLineMax = 1024;
// Has to be even: hex_lines adds two digits per byte and tests for a full line after each byte, so
// an odd length would never be hit.
constexpr int kHexDigitsPerLine = 100;
constexpr UCHAR kBinaryMagic[4] = {0xC5, 0xD0, 0xD3, 0xC6};
// The 4 magic bytes plus the 26 that follow them in JIX_PSBeginPage; the PostScript text starts at
// this offset.
constexpr int kBinaryHeaderBytes = 30;
// 8 bytes of file header, 16 for two resolution fractions, 2 for the entry count, 12 entries of 12
// bytes and 4 for the link to a next directory: 8 + 16 + 2 + 144 + 4 = 174.
constexpr int kTiffHeaderBytes = 174;

JIX_PS_STATE &st() { return ps_state(); }
JIX_POUT_CNTL *out() { return &ps_state().out; }

// The bounding box of the page, in points.
struct Box {
  int llx = 0, lly = 0, urx = 0, ury = 0;
};
// Set in JIX_PSBeginPage before the header or page set-up is written, since both print it.
Box g_box;

// A bounding-box corner, truncated, held within the integers (a page
// scaled past them is drawn, its box then stops at their end).
int box_corner(double v) { return gr_int_held(v); }

Box bounding_box() {
  const JIX_PS_STATE &s = st();
  // Landscape swaps the extents, and on a plain page the width hangs down from y_offset. Sizes
  // 18000 x 12000 at scale 1 are about 510.24 x 340.16 points; with offsets 30, 700 the landscape
  // box is 30 189 370 699. The upper corner is built on the already truncated lower one.
  const double k = kPsPointsPerUnit * s.scale_factor;
  const double w = s.x_size * k, h = s.y_size * k;
  Box b;
  if (!s.encapsulated_now) {
    b.llx = s.x_offset;
    b.lly = s.landscape ? box_corner(s.y_offset - w) : s.y_offset;
  }
  b.urx = box_corner(b.llx + (s.landscape ? h : w));
  b.ury = box_corner(b.lly + (s.landscape ? w : h));
  return b;
}

void raw_bytes(const void *data, size_t n) {
  JIX_PoutRaw(static_cast<int>(st().unit), static_cast<const char *>(data), static_cast<JIX_MEMINT>(n));
}

// The number of hex lines of the preview raster.
int preview_lines() {
  const JIX_RASTER &r = st().preview_raster;
  // Rounded up, so a short last line counts: 16 bytes per row and 16 rows make 512 digits, hence 6
  // lines. The count has to agree with what hex_lines writes, as it is announced in
  // %%BeginPreview.
  const long long digits = 2LL * r.bytes_per_line * r.height;
  return static_cast<int>((digits + kHexDigitsPerLine - 1) / kHexDigitsPerLine);
}

// Writes the preview's hex digits as lines of "%" and 100 digits, the last
// shorter; with data null, zeros as placeholders.
void hex_lines(const JIX_RASTER &r, const UCHAR *data) {
  static const char kHex[] = "0123456789abcdef";
  // The line is kept at its full length and cut back, not assigned anew:
  // g++ at -O3 takes the assignment of a literal for an overlapping copy.
  std::string line(1, '%');
  const auto flush = [&line] {
    JIX_Pout(out(), kPsRawLine, nullptr, line.c_str());
    line.resize(1);
  };
  // Rows go out from the last to the first, as in the TIFF preview. Digits run on across row ends,
  // so line breaks depend on the total size alone, which makes placeholder and real data equally
  // long.
  for (JIX_LONG row = r.height - 1; row >= 0; row--) {
    const UCHAR *p = data ? data + static_cast<size_t>(row) * static_cast<size_t>(r.bytes_per_line) : nullptr;
    for (JIX_LONG i = 0; i < r.bytes_per_line; i++) {
      const UCHAR b = p ? p[i] : 0;
      line += kHex[b >> 4];
      line += kHex[b & 15];
      if (line.size() == kHexDigitsPerLine + 1) flush();
    }
  }
  if (line.size() > 1) flush();
}

// The hex-line preview's placeholder in the header: the raster is made and
// cleared, and zeros stand for the lines its data will replace.
void preview_placeholder() {
  JIX_PS_STATE &s = st();
  // With the raster freed, the drawing code skips the preview, and preview_data and the TIFF
  // writer have nothing to do.
  if (!s.encapsulated_now) {
    JIX_Message(JIX_M_PS_PRENEEDSENCAP, MSG_RET);
    ps_free_preview();
    return;
  }
  JIX_RASTER &r = s.preview_raster;
  std::memset(ps_alloc_preview(), 0, static_cast<size_t>(r.height) * static_cast<size_t>(r.bytes_per_line));
  JIX_Pout(out(), kPsLine, "%%%%BeginPreview: %d %d %d %d", r.width, r.height, s.preview_depth, preview_lines());
  // Taken after the %%BeginPreview line is out and before the first zero line, which is exactly
  // where preview_data starts overwriting.
  s.preview_pos = JIX_PoutFilePos(out());
  hex_lines(r, nullptr);
  JIX_Pout(out(), kPsLine, "%%%%EndPreview");
}

// At page end: the raster's lines over the placeholder.
void preview_data() {
  JIX_PS_STATE &s = st();
  if (!s.preview_raster.data) return;
  // pages counts finished pages, and JIX_PSErase adds the current one after this call, so 0 means
  // the first page.
  if (s.pages != 0) {
    // The preview shows the first page only; later pages are not drawn into it.
    JIX_Message(JIX_M_PS_PRENOMULTPAG, MSG_RET);
    ps_free_preview();
    return;
  }
  // The end position is saved and restored so that the output following the page is appended and
  // does not run over the header.
  const JIX_FILEINT here = JIX_PoutFilePos(out());
  JIX_PoutFileSetPos(out(), s.preview_pos);
  hex_lines(s.preview_raster, s.preview_raster.data);
  JIX_PoutFileSetPos(out(), here);
}

// "%%PageResources:" or "%%DocumentNeededResources:" with the fonts whose
// flag is set, clearing it.
void font_resources(const char *head, UCHAR JIX_PS_FONT::*used) {
  bool first = true;
  JIX_PS_FONT *fonts = ps_fonts();
  for (int i = 0; i < JIX_PS_N_FONTS; i++) {
    if (!(fonts[i].*used)) continue;
    // The first font follows the heading and later ones use the %%+ continuation. The heading is
    // an argument and not a format, so its two percent signs are written as they stand; inside a
    // format they have to be doubled.
    JIX_Pout(out(), kPsLine, "%s font %s", first ? head : "%%+", fonts[i].name.c_str());
    fonts[i].*used = 0;
    first = false;
  }
}

void write_header() {
  JIX_PS_STATE &s = st();
  JIX_DEVICE &d = ps_device();
  s.header_written = 1;
  JIX_Pout(out(), kPsLine, "%%!PS-Adobe-3.0%s", s.encapsulated_now ? " EPSF-3.0" : "");
  JIX_Pout(out(), kPsLine, "%%%%BoundingBox: %d %d %d %d", g_box.llx, g_box.lly, g_box.urx, g_box.ury);
  d.unit = s.unit;
  JIX_Pout(out(), kPsLine, "%%%%Title: Graphics produced by %s", "JIX");
  JIX_USER_INFO info;
  JIX_GetUserInfo(&info);
  if (JIX_PrefValueJIX_DATAFILE_USER_COMMENTS()) {
    // Static because s.out keeps the pointer after this function returns, until JIX_PSCloseFile
    // clears it.
    static char kLeading[] = "%%      ";
    s.out.leading = kLeading;
    s.out.leading_len = static_cast<int32_t>(std::strlen(kLeading));
    JIX_Pout(out(), kPsOpenLine, "%%%%For: %s@%s, ", info.logname, info.host);
    JIX_Pout(out(), kPsGlued | JIX_POUT_F_LEADING, nullptr, info.wd);
  }
  JIX_Pout(out(), kPsLine, "%%%%Creator: %s", JIX_VersionBanner());
  JIX_Pout(out(), kPsLine, "%%%%CreationDate: %s", info.date);
  JIX_Pout(out(), kPsLine, "%%%%DocumentData: Clean7bit");
  if (s.color) JIX_Pout(out(), kPsLine, "%%%%Requirements: color");
  JIX_Pout(out(), kPsLine, "%%%%LanguageLevel: %d", s.language_level);
  JIX_Pout(out(), kPsLine, "%%%%PageOrder: Ascend");
  JIX_Pout(out(), kPsLine, "%%%%Pages: (atend)");
  JIX_Pout(out(), kPsLine, "%%%%DocumentNeededResources: (atend)");
  JIX_Pout(out(), kPsLine, "%%%%EndComments");
  if (s.preview) preview_placeholder();
  JIX_Pout(out(), kPsLine, "%%%%BeginProlog");
  // Matched by the restore after %%Trailer in JIX_PSCloseFile. Both depend on encapsulated_now, as
  // does the inner save and restore pair around each plain page.
  if (!s.encapsulated_now) JIX_Pout(out(), kPsLine, "save");
  JIX_PSCopyProlog();
  JIX_Pout(out(), kPsLine, "%%%%EndProlog");
}

void page_setup() {
  JIX_PS_STATE &s = st();
  // Set before JIX_PSSelectFont below, which writes the font into the file only when a page is
  // open.
  s.page_open = 1;
  s.page_marked = 0;
  s.segments = -1;
  // The label counts from 0 and the ordinal from 1, so the first page reads 0 1.
  JIX_Pout(out(), kPsOpenLine, "%%%%Page: %d %d", s.pages, s.pages + 1);
  if (s.color) JIX_Pout(out(), kPsLine, "%%%%PageRequirements: color");
  JIX_Pout(out(), kPsLine, "%%%%PageResources: (atend)");
  JIX_Pout(out(), kPsLine, "%%%%PageOrientation: %s", s.landscape ? "Landscape" : "Portrait");
  JIX_Pout(out(), kPsOpenLine, "%%%%PageBoundingBox: %d %d %d %d", g_box.llx, g_box.lly, g_box.urx, g_box.ury);
  JIX_Pout(out(), kPsOpenLine, "%%%%BeginPageSetup");
  if (!s.encapsulated_now) JIX_Pout(out(), kPsLine, "save");
  // The dictionary stays open for the whole page; the end written by JIX_PSErase closes it.
  JIX_Pout(out(), kPsOpenLine, "$%s_DICT begin", "JIX");
  if (!s.encapsulated_now)
    JIX_Pout(out(), kPsToken, "%d %d translate", s.x_offset, s.y_offset);
  else if (s.landscape)
    JIX_Pout(out(), kPsToken, "0 %d translate", s.y_offset);
  // Follows the translation because the offsets are in points, while coordinates after it are in
  // device units: at scale factor 1, 2540 units make 72 points.
  JIX_Pout(out(), kPsToken, "%g dup scale", kPsPointsPerUnit * s.scale_factor);
  // Turns the x axis to point down the sheet, which is why bounding_box subtracts the width from
  // y_offset.
  if (s.landscape) JIX_Pout(out(), kPsToken, "270 rotate");
  JIX_Pout(out(), kPsToken, "MITERLIMIT");
  JIX_PSSelectFont(s.font);
  JIX_Pout(out(), kPsLine, "%%%%EndPageSetup");
}

// Stores the low byte first whatever the host's byte order: 174 becomes AE 00 00 00.
void put_le32(UCHAR *p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<UCHAR>(v >> (8 * i));
}
void put_le16(UCHAR *p, uint16_t v) {
  p[0] = static_cast<UCHAR>(v);
  p[1] = static_cast<UCHAR>(v >> 8);
}

}  // namespace

PsResourceFile::PsResourceFile(const char *base, const char *ext) : stream(JIX_PSOpenResourceFile(base, ext)) {}
PsResourceFile::~PsResourceFile() { JIX_SFileClose(stream, 1, nullptr, MSG_RET, nullptr); }

void ps_need_page() {
  const JIX_PS_STATE &s = st();
  if (!s.file_open || !s.header_written || !s.page_open) JIX_PSBeginPage();
}

}  // namespace jix

using jix::out;
using jix::st;

extern "C" {

JIX_SFILE *JIX_PSOpenResourceFile(const char *base, const char *ext) {
  static const char *const kSubdirs[] = {"resource", "fonts", "ps"};
  std::string path = jix::resource_file_path(base, ext, 3, kSubdirs);
  return JIX_SFileOpen(-100, path.c_str(), JIX_FILE_ACCESS_R, 0, 0, 0, nullptr, MSG_LONGJMP, nullptr);
}

void JIX_PSCopyProlog(void) {
  // The whole prolog is read and its version checked before anything is
  // copied, so that a wrong prolog leaves no part of itself in the file.
  struct Piece {
    // Kept comments need a line to themselves, while code words are tokens that may share one.
    int mode;
    std::string text;
  };
  std::vector<Piece> pieces;
  int version = -1;
  {
    // The enclosing block closes the prolog before the version check, whose error message does not
    // return here.
    jix::PsResourceFile prolog("prolog", "ps");
    char buf[jix::kPrologLineMax + 1];
    while (JIX_SFileFgets(buf, sizeof(buf), prolog.stream)) {
      const std::string line(buf, std::strcspn(buf, "\r\n"));
      // Splits the line at blanks, so the prolog's own spacing is not preserved. A % counts as a
      // comment only at the start of a word; the comment is dropped unless + or v follows.
      for (size_t i = line.find_first_not_of(" \t"); i != std::string::npos; i = line.find_first_not_of(" \t", i)) {
        if (line[i] == '%') {
          const char next = i + 1 < line.size() ? line[i + 1] : 0;
          if (next == '+' || next == 'v') pieces.push_back({jix::kPsLine, line.substr(i)});
          if (next == 'v') {
            // %v5 gives version 5. Without digits the version becomes -1, which fails the check
            // below; if several such comments occur, the last one decides.
            const char *digits = line.c_str() + i + 2;
            char *end = nullptr;
            const long v = std::strtol(digits, &end, 10);
            version = end != digits ? static_cast<int>(v) : -1;
          }
          break;
        }
        const size_t end = std::min(line.find_first_of(" \t", i), line.size());
        pieces.push_back({jix::kPsToken, line.substr(i, end - i)});
        i = end;
      }
    }
  }
  if (version != jix::kPrologVersion) JIX_Message(JIX_M_PS_BADPROLOG, MSG_LONGJMP);
  // The text is passed with a null format, so percent signs in the prolog are not taken as
  // conversions.
  for (const Piece &p : pieces) JIX_Pout(out(), p.mode, nullptr, p.text.c_str());
}

void JIX_PSOpenFile(const char *name) {
  JIX_PS_STATE &s = st();
  int unit = -100;
  if (s.file_open) {
    // The unit is read first and reused for the new file; closing with 0 finishes the old document
    // without giving the unit up.
    unit = static_cast<int>(s.unit);
    JIX_PSCloseFile(0);
  } else {
    JIX_ExitRegister(JIX_PSExitHandler);
  }
  // The state is changed after this succeeds. A failed open jumps away and leaves file_open at 0.
  unit = jix::device_file_open(jix::ps_device(), unit, name, MSG_LONGJMP);
  s.unit = unit;
  s.out.unit = unit;
  s.out.curcol = 0;
  s.file_open = 1;
  s.page_marked = 0;
  s.page_open = 0;
  s.header_written = 0;
  s.binary_header_pos = 0;
}

void JIX_PSBeginPage(void) {
  JIX_PS_STATE &s = st();
  if (!s.file_open) JIX_PSOpenFile(jix::kDefaultFile);
  // Latched first, because the box, the header and the page set-up below depend on it. A later
  // change of the setting cannot unbalance the save and restore pairs of an open page.
  s.encapsulated_now = s.encapsulated != 0;
  if (s.preview == 2 && !s.header_written) {
    jix::raw_bytes(jix::kBinaryMagic, sizeof(jix::kBinaryMagic));
    s.binary_header_pos = JIX_PoutFilePos(out());
    UCHAR rest[26] = {};
    // These bytes are the checksum field of the binary header, where FFFF means that no checksum
    // is given. The 24 zero bytes before them are filled in by JIX_PSPatchBinaryHeader.
    rest[24] = rest[25] = 0xFF;
    jix::raw_bytes(rest, sizeof(rest));
  }
  if (!s.header_written || !s.page_open) jix::g_box = jix::bounding_box();
  if (!s.header_written) jix::write_header();
  if (!s.page_open) jix::page_setup();
}

void JIX_PSErase(JIX_GR_ATTR *) {
  JIX_PS_STATE &s = st();
  // The open path has to be finished before the page trailer, or its strokes would be lost with
  // the page.
  JIX_PSEndPath();
  if (s.file_open && s.page_open && s.page_marked) {
    JIX_Pout(out(), jix::kPsLine, "%%%%PageTrailer");
    JIX_Pout(out(), jix::kPsLine, "end");
    if (!s.encapsulated_now) {
      JIX_Pout(out(), jix::kPsLine, "restore");
      JIX_Pout(out(), jix::kPsLine, "showpage");
    }
    jix::preview_data();
    jix::font_resources("%%PageResources:", &JIX_PS_FONT::page_used);
    s.pages++;
  }
  s.page_marked = 0;
  s.page_open = 0;
  // A new page starts from a fresh graphics state, so the remembered pen no longer holds. These
  // values match no normal setting and make the next vector write its width, style and colour
  // again.
  s.cur_linestyle = -1;
  s.cur_color = -1;
  s.cur_width = -1.0f;
}

void JIX_PSCloseFile(int final) {
  JIX_PS_STATE &s = st();
  if (!s.file_open) return;
  if (s.header_written) {
    s.header_written = 0;
    // Ends a page still open, so that its fonts and its count are in before the trailer reports
    // them.
    JIX_PSErase(nullptr);
    JIX_Pout(out(), jix::kPsLine, "%%%%Trailer");
    if (!s.encapsulated_now) JIX_Pout(out(), jix::kPsLine, "restore");
    JIX_Pout(out(), jix::kPsLine, "%%%%Pages: %d", s.pages);
    jix::font_resources("%%DocumentNeededResources:", &JIX_PS_FONT::doc_used);
    JIX_Pout(out(), jix::kPsLine, "%%%%EOF");
    // The position is tested too, because the preview setting may have changed since the header
    // was written.
    if (s.preview == 2 && s.binary_header_pos) JIX_PSPatchBinaryHeader();
  }
  const int unit = static_cast<int>(s.unit);
  s.file_open = 0;
  s.vertex_warned = 0;
  s.pages = 0;
  s.binary_header_pos = 0;
  s.page_open = 0;
  s.out.curcol = 0;
  s.out.leading = nullptr;
  s.out.leading_len = 0;
  // Has to come after the binary header is patched, since the TIFF image is written from this
  // raster.
  jix::ps_free_preview();
  if (final) s.unit = 0;
  // Comes last, with the state already reset, so an error that jumps out of it leaves the device
  // marked as closed.
  jix::device_file_close(jix::ps_device(), unit, final, MSG_LONGJMP);
}

void JIX_PSExitHandler(void) { JIX_PSCloseFile(1); }

void JIX_PSPatchBinaryHeader(void) {
  JIX_PS_STATE &s = st();
  const JIX_FILEINT end_ps = JIX_PoutFilePos(out());
  uint32_t tiff_at = 0, tiff_len = 0;
  JIX_FILEINT end = end_ps;
  if (s.preview_raster.data) {
    JIX_PSWriteTiffPreview();
    end = JIX_PoutFilePos(out());
    tiff_at = static_cast<uint32_t>(end_ps);
    tiff_len = static_cast<uint32_t>(end - end_ps);
  }
  UCHAR h[24];
  // Start and length of the PostScript, of an absent metafile and of the TIFF. If the PostScript
  // ends at 10030 and the TIFF takes 686 bytes, the fields are 30, 10000, 0, 0, 10030, 686.
  // Without a raster the last two stay 0.
  const uint32_t fields[6] = {
      jix::kBinaryHeaderBytes, static_cast<uint32_t>(end_ps - jix::kBinaryHeaderBytes), 0, 0, tiff_at, tiff_len};
  for (int i = 0; i < 6; i++) jix::put_le32(h + 4 * i, fields[i]);
  JIX_PoutFileSetPos(out(), s.binary_header_pos);
  jix::raw_bytes(h, sizeof(h));
  JIX_PoutFileSetPos(out(), end);
}

void JIX_PSWriteTiffPreview(void) {
  JIX_PS_STATE &s = st();
  const JIX_RASTER &r = s.preview_raster;
  UCHAR h[jix::kTiffHeaderBytes] = {};
  h[0] = h[1] = 'I';
  jix::put_le16(h + 2, 42);
  // The directory starts at 24, behind the two resolution fractions stored at 8 and 16, each as
  // the resolution over 1.
  jix::put_le32(h + 4, 24);
  const auto res = static_cast<uint32_t>(s.preview_resolution);
  jix::put_le32(h + 8, res);
  jix::put_le32(h + 12, 1);
  jix::put_le32(h + 16, res);
  jix::put_le32(h + 20, 1);
  jix::put_le16(h + 24, 12);
  constexpr uint16_t kShort = 3, kLong = 4, kRational = 5;
  const auto height = static_cast<uint32_t>(r.height);
  // TIFF wants the entries in ascending tag order. The image is one uncompressed strip directly
  // behind these 174 bytes (273), so rows per strip (278) equals the height. Tags 282 and 283 hold
  // the offsets of the fractions, and 296 declares them per inch.
  const struct {
    uint16_t tag, type;
    uint32_t value;
  } entries[12] = {
      {256, kLong, static_cast<uint32_t>(r.width)},
      {257, kLong, height},
      {258, kShort, s.preview_depth},
      {259, kShort, 1},
      {262, kShort, 0},
      {273, kLong, jix::kTiffHeaderBytes},
      {277, kShort, 1},
      {278, kLong, height},
      {279, kLong, height * static_cast<uint32_t>(r.bytes_per_line)},
      {282, kRational, 8},
      {283, kRational, 16},
      {296, kShort, 2},
  };
  UCHAR *e = h + 26;
  for (const auto &entry : entries) {
    jix::put_le16(e, entry.tag);
    jix::put_le16(e + 2, entry.type);
    jix::put_le32(e + 4, 1);
    // A 16-bit value belongs in the first two bytes of this field; writing it as a little-endian
    // 32-bit number puts it there. After the last entry, four zero bytes remain and say that no
    // further directory follows.
    jix::put_le32(e + 8, entry.value);
    e += 12;
  }
  jix::raw_bytes(h, sizeof(h));
  // TIFF rows run from the top down, so the raster's last row goes first.
  for (JIX_LONG row = r.height - 1; row >= 0; row--)
    jix::raw_bytes(r.data + static_cast<size_t>(row) * static_cast<size_t>(r.bytes_per_line),
                   static_cast<size_t>(r.bytes_per_line));
}

}  // extern "C"
