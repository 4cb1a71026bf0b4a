// The HP device: direct graphics written as HP-GL plotter commands into a
// file. Plotter units are 400 per centimetre (1016 per inch). Main thread
// only; the working state is one process-wide record beside the device
// record.
#ifndef JIX_DGDEVICES_GR_HPGL_HPP
#define JIX_DGDEVICES_GR_HPGL_HPP

#include "jix_export.h"

// The working state of the device.
struct JIX_HP_STATE {
  UCHAR file_open;
  UCHAR page_started;  // the page's initialisation is written
  UCHAR page_marked;   // something was drawn on the page
  JIX_LONG eject;      // 0 none, 1 sheet advance at page end, 2 not-ready before later pages
  JIX_LONG xon_xoff;   // the flow-control escape at each page start
  JIX_LONG on_off;     // output bracketed by the plotter on and off escapes
  UCHAR plotter_on;    // the on escape was written last
  JIX_LONG unit;
  JIX_LONG page;  // from 1
  JIX_LONG landscape;
  JIX_LONG x_offset, y_offset;  // plotter units
  JIX_LONG x_size, y_size;      // plotter units
  JIX_LONG segments;            // of the open pen-down run; -1 none open
  JIX_LONG cur_x, cur_y;
  JIX_LONG cur_linestyle, cur_pen;  // last written; -1 none
  float cur_char_size;              // factor of the last "SI"; -1 none
  float cur_direction;              // degrees of the last "DI"
  JIX_POUT_CNTL out;
};

extern "C" {

void JIX_HPDraw(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr);
int JIX_HPText(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, char *text);
void JIX_HPErase(JIX_GR_ATTR *attr);
void JIX_HPPolyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly);
void JIX_HPLeaveGraphics(int value);
void JIX_HPEmpty(void);
void JIX_HPDevice(int argc, JIX_VPTR *argv, char *argk);
void JIX_HPHelp(int argc, JIX_VPTR *argv);
void JIX_HPOpenFile(const char *name);
void JIX_HPCloseFile(int final);
void JIX_HPExitHandler(void);

}  // extern "C"

namespace jix {

JIX_HP_STATE &hp_state();
JIX_DEVICE &hp_device();
// The state the device starts with.
JIX_HP_STATE hp_default_state();

// Capability bits present while hardware polygon fill is on.
constexpr JIX_LONG kHpFillFlags = 0x820;

}  // namespace jix

#endif  // JIX_DGDEVICES_GR_HPGL_HPP
