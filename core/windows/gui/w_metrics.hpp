// The system metrics the GUI layer's arithmetic uses, by their numbers:
// borders 1, edges the style's frame width, scroll bars the style's
// scroll-bar extent, the primary screen's size, cursors 32 x 32, the menu
// bar the height of a one-row bar, the menu check mark the style's check-box
// indicator width, icons the style's large and small icon sizes. The
// headless back ends answer fixed values (2 for edges, 16 for scroll bars,
// a 1280 x 1024 screen, a 20-pixel menu bar, a 13-pixel check mark, icons
// 32 and 16), so that layouts are checked exactly.
#pragma once

enum : int {
  SM_CXSCREEN = 0,
  SM_CYSCREEN = 1,
  SM_CXVSCROLL = 2,
  SM_CYHSCROLL = 3,
  SM_CXBORDER = 5,
  SM_CYBORDER = 6,
  SM_CXICON = 11,
  SM_CYICON = 12,
  SM_CXCURSOR = 13,
  SM_CYCURSOR = 14,
  SM_CYMENU = 15,
  SM_CYVSCROLL = 20,
  SM_CXHSCROLL = 21,
  SM_CXEDGE = 45,
  SM_CYEDGE = 46,
  SM_CXSMICON = 49,
  SM_CYSMICON = 50,
  SM_CXMENUCHECK = 71,
  SM_CYMENUCHECK = 72,
};

// The metric, or 0 for a number not listed above (and for the screen and
// style metrics without a display).
int JIX_WinGetSystemMetrics(int index);

// The width a check indicator adds to a button beside its text: the radio
// button's (exclusive) or the check box's (SM_CXMENUCHECK); headless 12 and
// 13.
int JIX_WinCheckIndicatorWidth(bool exclusive);
