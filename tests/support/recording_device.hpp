// A recording fake graphics device: it keeps every vector and every text
// the drawing code hands to its slots, in integer device units. Its square
// visible area is 1000000 units wide, so a device coordinate is exactly a
// normal coordinate times 1000000. Its text slot (device font, any angle)
// reports a text's width as its character count times the character width
// times the size.
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "dgraphics/graphics.hpp"
#include "jix_export.h"
#include "support/device.hpp"

namespace jixtest {

struct RecordedLine {
  JIX_LONG x0, y0, x1, y1;
  JIX_LONG color;
  float thick;
  JIX_LONG linestyle;
};

struct RecordedText {
  JIX_LONG x, y;
  JIX_LONG color;
  float thick;
  float size, orientation, alignment;
  std::string text;
};

// What the recording devices of this process have received, in order.
struct Recording {
  std::vector<RecordedLine> lines;
  std::vector<RecordedText> texts;
  void clear() {
    lines.clear();
    texts.clear();
  }
};

inline Recording &recording() {
  static Recording r;
  return r;
}

constexpr JIX_LONG kRecorderSize = 1000000;
constexpr JIX_LONG kRecorderCharWidth = 8000, kRecorderCharHeight = 12000;

// A recording device named name (a string that outlives the device).
inline JIX_DEVICE make_recording_device(char *name) {
  JIX_DEVICE d{};
  d.name = JIX_STRING{static_cast<int32_t>(std::strlen(name)), 0, name};
  d.x_size = d.x_vsize = kRecorderSize;
  d.y_size = d.y_vsize = kRecorderSize;
  d.x_ch_size = kRecorderCharWidth;
  d.y_ch_size = kRecorderCharHeight;
  d.x_px_cm = d.y_px_cm = 40000;
  d.n_colors = d.table_size = 256;
  d.fill_dist = 1;
  d.window = -1;
  d.flags = JIX_D_ANGLE_TEXT;
  d.draw = [](JIX_GR_POINT *a, JIX_GR_POINT *b, JIX_GR_ATTR *attr) {
    recording().lines.push_back({a->i.x, a->i.y, b->i.x, b->i.y, attr->color, attr->thick, attr->linestyle});
  };
  d.text = [](JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *ta, char *text) {
    recording().texts.push_back(
        {at->i.x, at->i.y, attr->color, attr->thick, ta->size, ta->orientation, ta->alignment, text});
    return static_cast<int>(static_cast<double>(std::strlen(text)) * kRecorderCharWidth * ta->size);
  };
  d.erase = [](JIX_GR_ATTR *) {};
  d.leave_graphics = [](int) {};
  return d;
}

// Registers the recording device named name once per process and makes it
// the current device; false when it cannot be.
inline bool select_recording_device(char *name) {
  // The device table keeps the records' addresses: a deque does not move them.
  static std::deque<std::pair<std::string, JIX_DEVICE>> devices;
  JIX_DEVICE *dev = nullptr;
  for (auto &d : devices)
    if (d.first == name) dev = &d.second;
  if (!dev) {
    devices.emplace_back(name, make_recording_device(name));
    dev = &devices.back().second;
  }
  return add_device_once(*dev) && JIX_SetPlotSelect(name, MSG_RET);
}

}  // namespace jixtest
