// System metrics (w_metrics.hpp), from the native-window layer.
#include "windows/gui/w_metrics.hpp"

#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

// Width and height members of a pair share one answer, so an icon, a check mark or an edge is
// square here; only the screen is answered per axis.
int JIX_WinGetSystemMetrics(int index) {
  switch (index) {
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXEDGE:
    case SM_CYEDGE: return ws::style_metric(ws::StyleMetric::kFrameWidth);
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return ws::style_metric(ws::StyleMetric::kScrollBarExtent);
    case SM_CYMENU: return ws::style_metric(ws::StyleMetric::kMenuBarHeight);
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return ws::style_metric(ws::StyleMetric::kIndicatorWidth);
    case SM_CXICON:
    case SM_CYICON: return ws::style_metric(ws::StyleMetric::kLargeIconSize);
    case SM_CXSMICON:
    case SM_CYSMICON: return ws::style_metric(ws::StyleMetric::kSmallIconSize);
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      ws::ScreenFacts f;
      // Without screen facts the answer is 0, so a caller that divides by a screen size must check
      // it first.
      if (!ws::screen_facts(&f, false)) return 0;
      return index == SM_CXSCREEN ? f.width : f.height;
    }
    default: return 0;
  }
}

int JIX_WinCheckIndicatorWidth(bool exclusive) {
  // The radio button's width has no SM_ number, so it is asked from the style directly; the check
  // box goes through the metric, which keeps both answers equal.
  return exclusive ? ws::style_metric(ws::StyleMetric::kExclusiveIndicatorWidth)
                   : JIX_WinGetSystemMetrics(SM_CXMENUCHECK);
}
