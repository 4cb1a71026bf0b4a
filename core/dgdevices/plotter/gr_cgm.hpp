// The CGM device: Computer Graphics Metafiles in the binary encoding, the
// clear-text encoding, or the binary encoding cut into fixed 1440-byte NCAR
// records. One element writer serves the three encodings through a table of
// eight operations. Main thread only; the working state is one process-wide
// record beside the device record.
#ifndef JIX_DGDEVICES_GR_CGM_HPP
#define JIX_DGDEVICES_GR_CGM_HPP

#include "jix_export.h"

// The operations of one encoding.
struct JIX_CGM_ENCODING {
  // Starts element (class, id) of n parameter bytes.
  void (*header)(int cls, int id, int n);
  // Ends the element (the pad byte, or the closing token).
  void (*end)(void);
  void (*byte)(int value);
  void (*word)(int value);
  // A non-negative real.
  void (*real)(double value);
  // A string of n characters; in clear text the prepared copy is written.
  void (*string)(const char *text, int n);
  // Writes what is buffered.
  void (*flush)(void);
  // Makes the text ready to be written and returns the length it counts as.
  int (*prepare)(const char *text, int n);
};

constexpr int JIX_CGM_BINARY = 1;
constexpr int JIX_CGM_TEXT = 2;
constexpr int JIX_CGM_NCAR = 3;

constexpr int JIX_CGM_BUFFER_SIZE = 4096;
constexpr int JIX_CGM_RECORD_SIZE = 1440;
constexpr int JIX_CGM_RECORD_FLAGS = 0x3000;
constexpr int JIX_CGM_MAX_POINTS = 256;

// The working state of the device.
struct JIX_CGM_STATE {
  JIX_LONG encoding;  // JIX_CGM_BINARY, JIX_CGM_TEXT or JIX_CGM_NCAR
  JIX_LONG unit;
  JIX_POUT_CNTL out;  // the clear-text output
  const JIX_CGM_ENCODING *ops;
  UCHAR file_open, picture_open;
  int colors_loaded;  // -1 never loaded and not warned, 0 warned, 1 loaded
  UCHAR *buffer;
  int buffer_len;
  JIX_LONG background;
  JIX_LONG line_color, linestyle, text_color, fill_color;
  int partitions_left, last_partition, bytes_left;
  float line_width, char_height, orientation, alignment;
  int record_flags;
  int n_points;
  int32_t points[2 * JIX_CGM_MAX_POINTS];
  UCHAR exit_registered;
};

extern "C" {

void JIX_CGMDraw(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr);
int JIX_CGMText(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, char *text);
void JIX_CGMErase(JIX_GR_ATTR *attr);
void JIX_CGMPolyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly);
void JIX_CGMEmpty(void);
void JIX_CGMLoadColors(int first, int count);
void JIX_CGMPixels(UCHAR *data, int x, int y, int nx, int ny, int write, JIX_GR_TV_ATTR *tv);
void JIX_CGMDevice(int argc, JIX_VPTR *argv, char *argk);
void JIX_CGMHelp(int argc, JIX_VPTR *argv);

// Opens the file, closing an open one first, and writes the metafile head.
void JIX_CGMOpenFile(const char *name);
// Ends the metafile and closes the file; final also releases the unit.
void JIX_CGMCloseFile(int final);
void JIX_CGMExitHandler(void);

}  // extern "C"

namespace jix {

JIX_CGM_STATE &cgm_state();
JIX_DEVICE &cgm_device();
// The state as the device starts with it.
JIX_CGM_STATE cgm_default_state();
// The operation table of an encoding (JIX_CGM_*).
const JIX_CGM_ENCODING *cgm_encoding(int encoding);
// A bare token of the clear-text encoding (keywords such as SOLID).
void cgm_text_token(const char *token);
// The record buffer is empty again (binary: no bytes, NCAR: the header).
void cgm_reset_buffer();

}  // namespace jix

#endif  // JIX_DGDEVICES_GR_CGM_HPP
