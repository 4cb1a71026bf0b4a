// The METAFILE device: direct graphics recorded into an enhanced metafile
// whose coordinate space is the pixel grid of the 96-dpi reference screen.
// Vectors are buffered into polylines (software dashes for the line
// styles), polygons are filled with solid or pattern brushes, images become
// device-independent bitmaps and text is drawn in a font of the system. The
// file is written when the metafile is closed. Main thread only; the
// working state is one process-wide record beside the device record.
#ifndef JIX_DGDEVICES_GR_WMF_HPP
#define JIX_DGDEVICES_GR_WMF_HPP

#include <string>
#include <vector>

#include "dgdevices/metafile/gr_wmf_emf.hpp"
#include "dgdevices/fonts/win_fonts.hpp"
#include "jix_export.h"

// The dash state of one line style: the pattern element being drawn and
// the length left in it.
struct JIX_METAFILE_DASH {
  int element;
  double left;
};

// The working state of the device.
struct JIX_METAFILE_STATE {
  JIX_LONG true_color = 0;
  jix::emf::Metafile dc;                       // open while is_open()
  jix::emf::Object pen = jix::emf::kBlackPen;  // the current pen
  JIX_WIN_FONT_HANDLE font;                    // the current font, or null
  jix::emf::Object font_object = 0;            // its drawing object
  std::string file_name = "jix.emf";
  std::string face_name;
  std::string tt_font_name;
  void *tt_context = nullptr;
  jix::emf::Color color = 0;  // the pen's colour
  JIX_LONG pen_width = 1;
  JIX_LONG linestyle = 0;
  std::vector<jix::emf::Point> pending;   // the polyline being collected
  float x_size = 17.78f, y_size = 12.7f;  // centimetres
  // The 40-byte bitmap header's room, then 256 entries of blue, green, red
  // and 0: the palette of 8-bit images.
  UCHAR colors[40 + 256 * 4] = {};
  JIX_METAFILE_DASH dash[6] = {};
};

extern "C" {

void JIX_METAFILEInit(void);
void JIX_METAFILEDraw(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr);
int JIX_METAFILEText(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, char *text);
void JIX_METAFILEErase(JIX_GR_ATTR *attr);
void JIX_METAFILEPolyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly);
void JIX_METAFILEEmpty(void);
void JIX_METAFILELoadColors(int first, int count);
void JIX_METAFILEPixels(UCHAR *data, int x, int y, int nx, int ny, int write, JIX_GR_TV_ATTR *tv);
void JIX_METAFILEDevice(int argc, JIX_VPTR *argv, char *argk);
void JIX_METAFILEHelp(int argc, JIX_VPTR *argv);

}  // extern "C"

namespace jix {

JIX_METAFILE_STATE &metafile_state();
JIX_DEVICE &metafile_device();
// The state as init leaves it; the open metafile is closed first and the
// objects the state held are deleted. Init itself leaves the font to be
// measured when the device first becomes current (measure_font false).
void metafile_reset(bool measure_font = true);
// The stock font made current and measured, when there is none yet.
void metafile_measure_font();
// Closes the open metafile, drawing what is pending; nothing when none.
void metafile_close();
// The dash pattern of a line style 1 .. 5 (drawn and skipped lengths).
const std::vector<int> &metafile_dash_pattern(int linestyle);

}  // namespace jix

#endif  // JIX_DGDEVICES_GR_WMF_HPP
