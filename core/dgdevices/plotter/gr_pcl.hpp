// The PCL printer device: pages drawn into a one-bit frame buffer (or three
// colour planes) and written to a file as raster graphics, plain or
// compressed. Main thread only; the working state is one process-wide
// record beside the device record.
#ifndef JIX_DGDEVICES_GR_PCL_HPP
#define JIX_DGDEVICES_GR_PCL_HPP

#include <cstdint>
#include <vector>

#include "jix_export.h"

constexpr int JIX_PCL_LUT_NODES = 17;
constexpr int JIX_PCL_LUT_TABLE = JIX_PCL_LUT_NODES * JIX_PCL_LUT_NODES * JIX_PCL_LUT_NODES;  // 4913
constexpr int JIX_PCL_LUT_SIZE = 3 * JIX_PCL_LUT_TABLE;                                       // 14739
constexpr int JIX_PCL_OUT_BUF = 72;

using JIX_PCL_WRITER = void (*)(void);

// The working state of the device.
struct JIX_PCL_STATE {
  int32_t lun;         // kept from one output file to the next; 0 before the first
  UCHAR page_used;     // something was drawn on the current page
  UCHAR optimize;      // output encoding 0..2
  int16_t resolution;  // dots per inch: 75, 100, 150 or 300
  int32_t landscape;
  int32_t x_offset, y_offset;  // 1/300 inch
  uint32_t page;               // the page being drawn; 0 when no file is open
  JIX_RASTER raster;           // the monochrome frame buffer
  UCHAR *planes[3];            // the colour planes (red, green, blue: a set bit is ink of the complement)
  UCHAR color;
  int32_t out_count;
  UCHAR out_buf[JIX_PCL_OUT_BUF];
  char fmt_buf[64];
  JIX_PCL_WRITER writers[3];  // indexed by optimize
  UCHAR lut[JIX_PCL_LUT_SIZE];
};

extern "C" {

void JIX_PCLDraw(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr);
void JIX_PCLPolyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly);
void JIX_PCLPixels(UCHAR *data, int x, int y, int nx, int ny, int write, JIX_GR_TV_ATTR *tv);
void JIX_PCLErase(JIX_GR_ATTR *attr);
void JIX_PCLEmpty(void);
void JIX_PCLLoadColors(int first, int count);
void JIX_PCLDevice(int argc, JIX_VPTR *argv, char *argk);
void JIX_PCLHelp(int argc, JIX_VPTR *argv);

// Opens "jix.pcl" when no file is open and makes the current mode's buffer.
void JIX_PCLEnsurePage(void);
void JIX_PCLAllocFrame(void);
void JIX_PCLOpenFile(const char *name);
// Ends the page and closes the file; with free_unit the unit is released
// and the next file gets a new one.
void JIX_PCLCloseFile(int free_unit);
void JIX_PCLExitHandler(void);
void JIX_PCLPut(const void *bytes, int count);
void JIX_PCLFlushBuffer(void);
// Writes the page when something was drawn on it and clears the buffers.
void JIX_PCLEndPage(void);
// New page geometry in dots (0 or less keeps a value).
void JIX_PCLSetPageSize(int width, int height);
// The colour (r, g, b) through the colour-correction table.
void JIX_PCLColorCorrect(int red, int green, int blue, UCHAR out[3]);

// The page writers of the three output encodings.
void JIX_PCLWritePageNone(void);
void JIX_PCLWritePageCompressed(void);
void JIX_PCLWritePageSimple(void);
// The rows of the page as the writers send them: the row's bytes (without
// its trailing zero bytes, *count of them) and its letter, V or W; null
// after the last row.
void JIX_PCLRowsBegin(void);
const UCHAR *JIX_PCLNextRow(int *count, char *letter);

}  // extern "C"

namespace jix {

JIX_PCL_STATE &pcl_state();
JIX_DEVICE &pcl_device();
// The built-in colour-correction table.
void pcl_default_lut(UCHAR lut[JIX_PCL_LUT_SIZE]);
// A row in compression method 1 (run-length pairs) or 2 (PackBits): its
// bytes in out; false when the method needs 128 runs or more for it.
bool pcl_pack_row(const UCHAR *row, int n, int method, std::vector<UCHAR> &out);

}  // namespace jix

#endif  // JIX_DGDEVICES_GR_PCL_HPP
