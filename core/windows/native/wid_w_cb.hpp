// The create slots of the window-system table (slots 129-143; TABLE and
// PROPERTYSHEET are made by their own layers): each makes the widget's
// record from the creation arguments, sets the type's option bits, composes
// its window style and fills its native area; no window is made here.
//
// The style word keeps the bit values of the native controls' styles
// below; the realizer reads it.
#pragma once

#include <cstdint>

#include "jix_export.h"

namespace jix::wstyle {

constexpr uint32_t kPopup = 0x80000000, kChild = 0x40000000, kVisible = 0x10000000, kDisabled = 0x08000000,
                   kClipSiblings = 0x04000000, kClipChildren = 0x02000000, kCaption = 0xC00000, kBorder = 0x800000,
                   kDlgFrame = 0x400000, kVScroll = 0x200000, kHScroll = 0x100000, kSysMenu = 0x80000,
                   kThickFrame = 0x40000, kMinimizeBox = 0x20000, kMaximizeBox = 0x10000;
// Buttons.
constexpr uint32_t kBsCheckbox = 0x3, kBsRadio = 0x9, kBsOwnerDraw = 0xB, kBsLeft = 0x100, kBsRight = 0x200,
                   kBsCenter = 0x300, kBsFlat = 0x8000;
// Labels.
constexpr uint32_t kSsCenter = 0x1, kSsRight = 0x2, kSsLeftNoWordWrap = 0xC, kSsNoPrefix = 0x80, kSsSunken = 0x1000;
// Texts and lists.
constexpr uint32_t kEsMultiline = 0x4, kEsAutoVScroll = 0x40, kEsAutoHScroll = 0x80, kEsNoHideSel = 0x100,
                   kLbsExtendedSel = 0x800;

}  // namespace jix::wstyle

WIDGET_REC *JIX_WSI_CreateBase(WIDGET_REC *parent);
WIDGET_REC *JIX_WSI_CreateButton(WIDGET_REC *parent);
WIDGET_REC *JIX_WSI_CreateSlider(WIDGET_REC *parent);
WIDGET_REC *JIX_WSI_CreateText(WIDGET_REC *parent);
WIDGET_REC *JIX_WSI_CreateDraw(WIDGET_REC *parent);
WIDGET_REC *JIX_WSI_CreateLabel(WIDGET_REC *parent);
WIDGET_REC *JIX_WSI_CreateList(WIDGET_REC *parent);
WIDGET_REC *JIX_WSI_CreateDroplist(WIDGET_REC *parent);
WIDGET_REC *JIX_WSI_CreateTab(WIDGET_REC *parent);
WIDGET_REC *JIX_WSI_CreateTree(WIDGET_REC *parent);
WIDGET_REC *JIX_WSI_CreateCombobox(WIDGET_REC *parent);
WIDGET_REC *JIX_WSI_CreateActiveX(WIDGET_REC *parent);
// A record with what every type shares: tracking, the common fields and
// the insensitive mark.
WIDGET_REC *JIX_WinCreateRecord(WIDGET_REC *parent, int type);
// Copies a value into dst, never moving it: a temporary source stays its
// owner's.
void JIX_WinCopyValue(JIX_VPTR src, JIX_VPTR dst);
// A context-menu base under parent (which is marked as having one).
WIDGET_REC *CreateContextMenuBase(WIDGET_REC *parent);
// 1 when a child of the base is a menu bar.
int HasMenuChild(WIDGET_REC *base);

// Slot 127 and 128: a combobox's LIST_EVENTS setting.
void JIX_WSI_SetListEvents(WIDGET_REC *w, int on);
int JIX_WSI_GetListEvents(WIDGET_REC *w);
// Frees what the create slots gave a record (value, font name, texts,
// bitmaps, icon list, gallery); the record's own fields stay to the
// generic layer.
void JIX_WinCreateFreeNative(WIDGET_REC *w);
