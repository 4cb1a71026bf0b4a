// The PostScript device: plain PostScript documents of pages, or one
// encapsulated page with an optional preview (hex lines in the file, and a
// TIFF image behind a binary header). Main thread only; the working state is
// one process-wide record beside the device record.
#ifndef JIX_DGDEVICES_GR_PS_HPP
#define JIX_DGDEVICES_GR_PS_HPP

#include <string>

#include "jix_export.h"

// One entry of the font table: the PostScript name, the base name of its
// metrics file (from the font map) and its flags.
struct JIX_PS_FONT {
  std::string name;
  std::string metrics;
  UCHAR mapped;     // the font map has been read for it
  UCHAR doc_used;   // used in the document
  UCHAR page_used;  // used on the open page
  UCHAR encodable;  // can be re-encoded (ISO Latin-1)
};

constexpr int JIX_PS_N_FONTS = 54;
constexpr int JIX_PS_FIRST_USER_FONT = 35;
constexpr int JIX_PS_FONT_MAP_SIZE = 18;  // text commands !3 .. !20

// One piece of text as JIX_PSParseTextCommand finds it: the characters of
// its command, then a run of plain characters.
struct JIX_PS_TEXT_CMD {
  int16_t consumed;  // characters of the command
  int16_t run;       // plain characters after them
  UCHAR kind;        // JIX_PS_KIND_*
  UCHAR command;     // JIX_PS_CMD_*
  int16_t arg;       // level row, index row (0 or 1) or font index
};
constexpr UCHAR JIX_PS_KIND_NONE = 0;
constexpr UCHAR JIX_PS_KIND_ESCAPED = 1;  // ( ) or \, written with a backslash
constexpr UCHAR JIX_PS_KIND_BULLET = 2;
constexpr UCHAR JIX_PS_CMD_NONE = 0;
constexpr UCHAR JIX_PS_CMD_LEVEL = 1;
constexpr UCHAR JIX_PS_CMD_INDEX = 2;
constexpr UCHAR JIX_PS_CMD_FONT = 3;
constexpr UCHAR JIX_PS_CMD_SAVE = 4;
constexpr UCHAR JIX_PS_CMD_RESTORE = 5;
constexpr UCHAR JIX_PS_CMD_ENTRY_FONT = 6;

// The working state of the device.
struct JIX_PS_STATE {
  UCHAR file_open;
  UCHAR header_written;
  UCHAR vertex_warned;     // the many-vertices warning was given for this file
  UCHAR encapsulated_now;  // ENCAPSULATED as latched at the last page start
  JIX_LONG encapsulated;
  JIX_LONG language_level;
  JIX_LONG cmyk;
  JIX_LONG unit;
  UCHAR page_open;
  UCHAR page_marked;
  JIX_LONG landscape;
  JIX_LONG x_offset, y_offset;  // points
  JIX_LONG x_size, y_size;      // device units
  float scale_factor;
  JIX_LONG pages;
  JIX_LONG segments;  // of the open path; -1 no path open
  JIX_LONG cur_x, cur_y;
  float cur_width;
  JIX_LONG cur_linestyle;
  JIX_LONG cur_color;
  JIX_LONG bits_per_pixel;
  JIX_LONG color;
  JIX_LONG decomposed;
  JIX_LONG preview;  // 0 none, 2 hex lines and TIFF, other: hex lines only
  JIX_FILEINT preview_pos;
  UCHAR preview_depth;
  JIX_LONG preview_resolution;
  JIX_FILEINT binary_header_pos;  // behind the magic; 0 when none was written
  JIX_RASTER preview_raster;
  JIX_LONG isolatin1;
  float font_size;  // points
  int16_t font;
  int16_t font_map[JIX_PS_FONT_MAP_SIZE];
  int16_t metrics_font;
  int16_t digit_height;
  int16_t widths[256];
  JIX_STRING tt_font;
  void *tt_context;
  JIX_POUT_CNTL out;
};

extern "C" {

int JIX_PSFontFromFamily(int family, int style);
void JIX_PSInit(void);
void JIX_PSResetSession(void);
void JIX_PSDevice(int argc, JIX_VPTR *argv, char *argk);
void JIX_PSHelp(int argc, JIX_VPTR *argv);
void JIX_PSEmpty(void);
void JIX_PSLoadColors(int first, int count);
// Selects the font (index into the font table) on the open page, or only
// makes it current when no page is open.
void JIX_PSSelectFont(int font);
// Forgets the loaded font metrics.
void JIX_PSResetMetrics(void);
// Reads the font map into the font table (metrics names, encoding flags).
void JIX_PSReadFontMap(void);
// Loads the widths and the digit height of a font (index into the font
// table) unless they are the loaded ones; -594 when the font has no metrics.
void JIX_PSLoadMetrics(int font);
// An integer at the cursor (blanks, an optional "-", digits); the cursor is
// moved past it.
int JIX_PSParseInt(const char **cursor);
// The piece of text at `text`. one_char is the caller's state of the
// one-character font command, 0 at the start of a text; with report an
// invalid command is reported (-596).
void JIX_PSParseTextCommand(const char *text, JIX_PS_TEXT_CMD *cmd, int report, UCHAR *one_char);
// The width of a text in the current font, device units at size 1.
double JIX_PSTextWidth(const char *text);
int JIX_PSText(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, char *text);
void JIX_PSPixels(UCHAR *data, int x, int y, int nx, int ny, int write, JIX_GR_TV_ATTR *tv);
// The tiling pattern JIXPattern of a pattern fill (nx x ny bytes).
void JIX_PSDefinePattern(const UCHAR *pattern, int nx, int ny, const JIX_GR_TV_ATTR *tv);

void JIX_PSDraw(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr);
void JIX_PSPolyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly);
void JIX_PSErase(JIX_GR_ATTR *attr);
void JIX_PSBeginPage(void);
void JIX_PSOpenFile(const char *name);
void JIX_PSCloseFile(int final);
void JIX_PSExitHandler(void);
void JIX_PSEndPath(void);
void JIX_PSSetColor(JIX_LONG color);
void JIX_PSCopyProlog(void);
// The distribution file resource/fonts/ps/<base>.<ext> opened for reading.
JIX_SFILE *JIX_PSOpenResourceFile(const char *base, const char *ext);
void JIX_PSPreviewVector(JIX_GR_POINT *from, JIX_GR_POINT *to);
void JIX_PSPatchBinaryHeader(void);
void JIX_PSWriteTiffPreview(void);

}  // extern "C"

namespace jix {

JIX_PS_STATE &ps_state();
JIX_DEVICE &ps_device();
// The 54 entries of the font table.
JIX_PS_FONT *ps_fonts();
// The state's defaults (what init and session reset copy in).
JIX_PS_STATE ps_default_state();
// The pixel data of the preview raster: allocated once per file header,
// freed by ps_free_preview.
UCHAR *ps_alloc_preview();
void ps_free_preview();
// A distribution file of resource/fonts/ps open for reading while it lives.
struct PsResourceFile {
  PsResourceFile(const char *base, const char *ext);
  ~PsResourceFile();
  PsResourceFile(const PsResourceFile &) = delete;
  PsResourceFile &operator=(const PsResourceFile &) = delete;
  JIX_SFILE *stream;
};
// Starts the page when no file, header or page is open.
void ps_need_page();

// Output modes of the file's text (JIX_Pout flags).
constexpr int kPsToken = 0;
constexpr int kPsLine = JIX_POUT_F_SL | JIX_POUT_F_EL;
constexpr int kPsOpenLine = JIX_POUT_F_SL;
constexpr int kPsClosingToken = JIX_POUT_F_EL;
constexpr int kPsGlued = JIX_POUT_F_NOSP | JIX_POUT_F_NOBREAK;
constexpr int kPsRawLine = JIX_POUT_F_SL | JIX_POUT_F_EL | JIX_POUT_F_NOBREAK;

// Points per device unit (72 / 2540).
constexpr double kPsPointsPerUnit = 0.028346456692913385;

}  // namespace jix

#endif  // JIX_DGDEVICES_GR_PS_HPP
