// Drops from other programs on the native-window layer: a window made a
// drop target hands every step of a drag from another program over it to
// its handler, through the layer's catch point, and the data the drag
// offered stays readable until the next drag enters.
#pragma once

#include <vector>

#include "windows/layer/winsys.hpp"

namespace jix::winsys {

// A step of a drag over a drop target, with the pointer on the screen and
// the kState* bits held.
enum class DragStep { kEnter = 2, kOver = 3, kLeave = 4, kDrop = 5 };
struct DragEvent {
  DragStep step = DragStep::kEnter;
  int x = 0, y = 0;
  unsigned key_state = 0;
};
// The handler's answer to kEnter and kOver is nonzero when the data may be
// dropped there.
using DropHandler = long (*)(WindowId window, const DragEvent &event);

// Makes the window a drop target (a null handler ends it). False when it
// cannot be one (unknown window, no display).
bool set_drop_target(WindowId window, DropHandler handler);
// The data of the last drag that came over the window, in the order the
// dragging program offered it (MIME type and bytes); empty when none came.
std::vector<ClipboardItem> drag_offer(WindowId window);
// The catch point of drop handlers, as deliver is for window procedures: an
// unwind is kept and raised again when the layer call returns.
long deliver_drag(DropHandler handler, WindowId window, const DragEvent &event);

namespace headless {
// Another program drags data over a window of the headless back end: a
// kEnter step makes items the drag's offer. The target's answer, -1 when the
// window is no drop target.
long drag(WindowId window, DragStep step, int x, int y, const std::vector<ClipboardItem> &items = {},
          unsigned key_state = 0);
bool is_drop_target(WindowId window);
}  // namespace headless

}  // namespace jix::winsys
