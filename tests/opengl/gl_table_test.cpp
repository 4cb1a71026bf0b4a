// The driver's device table: which slots are the driver's and which stay
// the caller's, the extension area, the saved default slots, FinishFrame
// by mode, the rendering-context operations, and the module-wide state a
// new table resets.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "gl_device.hpp"
#include "gl_image.hpp"
#include "support/statements.hpp"

namespace {

// The slots the driver fills (FinishFrame, 8, unless mode is 1).
const std::set<int> kDriverSlots = [] {
  // Nine single slots and six inclusive ranges of 28, 4, 5, 14, 23 and 6 add up to 89. The first
  // test asserts that size, so a slot added or dropped here changes the number there too.
  std::set<int> s = {3, 7, 8, 9, 15, 17, 18, 50, 114};
  for (int i = 21; i <= 48; ++i) s.insert(i);
  for (int i = 54; i <= 57; ++i) s.insert(i);
  for (int i = 60; i <= 64; ++i) s.insert(i);
  for (int i = 71; i <= 84; ++i) s.insert(i);
  for (int i = 89; i <= 111; ++i) s.insert(i);
  for (int i = 119; i <= 124; ++i) s.insert(i);
  return s;
}();

using Slot = void (*)();
// Reads the table as an array of function pointers that begins at GetDeviceID, so slot 0 is
// GetDeviceID and slot 8 is FinishFrame. This holds only while the members from there on are
// contiguous and pointer-sized.
Slot *slots(JIX_DS_TABLE *t) { return reinterpret_cast<Slot *>(&t->GetDeviceID); }

// Distinct markers for the caller's slots; never called.
char g_markers[JIX_DS_SLOT_COUNT + 16];
// Each index gives the address of a different byte, so a slot's value tells which slot it came
// from. The 16 spare bytes leave room for a marker that belongs to no slot.
Slot marker(int i) { return reinterpret_cast<Slot>(&g_markers[i]); }

// A caller's table as the window destination hands it over: every slot
// marked, the given flags, and a foreign extension pointer.
JIX_DS_TABLE *caller_table(JIX_ULONG flags) {
  // No test keeps a pointer to this block. It goes straight into JIX_WGL_Init, and just the table
  // that call returns is used and freed.
  auto *t = static_cast<JIX_DS_TABLE *>(JIX_MemAlloc(sizeof(JIX_DS_TABLE), "device table", MSG_EXIT));
  std::memset(static_cast<void *>(t), 0, sizeof *t);
  t->name = "WINDOW";
  t->flags = flags;
  for (int i = 0; i < JIX_DS_SLOT_COUNT; ++i) slots(t)[i] = marker(i);
  // This address is neither null nor equal to a slot marker, so a table that carried the caller's
  // extension over would be noticed.
  t->extension = &g_markers[JIX_DS_SLOT_COUNT];
  return t;
}

// Meant for tables that JIX_WGL_Init returned. A block from caller_table has just
// sizeof(JIX_DS_TABLE) bytes and has no saved slots or rendering-context operations behind it.
JIX_GL_DEVICE_TABLE *gl_table(JIX_DS_TABLE *t) { return reinterpret_cast<JIX_GL_DEVICE_TABLE *>(t); }

// One release is enough for table and extension, because the extension lies inside the table's own
// allocation.
void free_table(JIX_DS_TABLE *t) { JIX_MemFree(t, "GL Device Table", MSG_RET); }

class GlTable : public jixtest::StatementTest {};

TEST_F(GlTable, TheDriversSlotsAreItsOwnAndEveryOtherSlotTheCallers) {
  JIX_DS_TABLE *t = JIX_WGL_Init(caller_table(JIX_DS_TABLE_F_WIN), 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(kDriverSlots.size(), 89u);
  for (int i = 0; i < JIX_DS_SLOT_COUNT; ++i) {
    if (kDriverSlots.count(i)) {
      // Differing from the marker is not enough, since a slot that had merely been cleared would
      // pass; hence the null check as well.
      EXPECT_NE(slots(t)[i], marker(i)) << "slot " << i;
      EXPECT_NE(slots(t)[i], nullptr) << "slot " << i;
    } else {
      EXPECT_EQ(slots(t)[i], marker(i)) << "slot " << i;
    }
  }
  EXPECT_STREQ(t->name, "WINDOW");
  EXPECT_EQ(t->DestroyContext, JIX_GLDestroyContext);
  EXPECT_EQ(t->FinishFrame, JIX_GLFinishFrame);
  // The defaults the driver forwards to are the caller's, not its own.
  EXPECT_EQ(reinterpret_cast<Slot>(gl_table(t)->saved_CreateTexture), marker(102));
  // Slots 102 and 46 both lie in the driver's ranges, so the caller's functions have been replaced
  // in the table itself and are found in the saved fields.
  EXPECT_EQ(reinterpret_cast<Slot>(gl_table(t)->saved_SetViewport), marker(46));
  free_table(t);
}

TEST_F(GlTable, FinishFrameByMode) {
  struct Case {
    int mode;
    bool drivers;
  };
  // Slot 8 is the one whose owner depends on the mode: with mode 1 it must still hold the caller's
  // marker.
  for (const Case c : {Case{0, true}, Case{1, false}, Case{2, true}}) {
    JIX_DS_TABLE *t = JIX_WGL_Init(caller_table(JIX_DS_TABLE_F_WIN), c.mode);
    ASSERT_NE(t, nullptr);
    if (c.drivers)
      EXPECT_EQ(t->FinishFrame, JIX_GLFinishFrame) << "mode " << c.mode;
    else
      EXPECT_EQ(reinterpret_cast<Slot>(t->FinishFrame), marker(8)) << "mode " << c.mode;
    free_table(t);
  }
}

TEST_F(GlTable, TheExtensionAreaFollowsTheFlags) {
  struct Case {
    JIX_ULONG flags;
    std::size_t bytes;  // 0: no extension
  };
  // With both flags set the area is the size of the window table, so the window flag wins. The
  // branch below tests that flag first for the same reason.
  for (const Case c : {Case{JIX_DS_TABLE_F_WIN | JIX_DS_TABLE_F_PRINT, sizeof(JIX_DS_WIN_TABLE)},
                       Case{JIX_DS_TABLE_F_WIN, sizeof(JIX_DS_WIN_TABLE)},
                       Case{JIX_DS_TABLE_F_PRINT, sizeof(JIX_DS_PRINT_TABLE)}, Case{0, 0}}) {
    JIX_DS_TABLE *t = JIX_WGL_Init(caller_table(c.flags), 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->flags, c.flags);
    if (!c.bytes) {
      EXPECT_EQ(t->extension, nullptr) << "flags " << c.flags;
    } else {
      // In the table's own allocation, right after the sixteen operations,
      // with the core's defaults (never the caller's extension).
      EXPECT_EQ(t->extension, reinterpret_cast<char *>(t) + sizeof(JIX_GL_DEVICE_TABLE)) << "flags " << c.flags;
      if (c.flags & JIX_DS_TABLE_F_WIN) {
        JIX_DS_WIN_TABLE defaults;
        JIX_DS_WinInit(&defaults);
        EXPECT_EQ(std::memcmp(t->extension, &defaults, sizeof defaults), 0);
      } else {
        JIX_DS_PRINT_TABLE defaults;
        JIX_DS_PrintInit(&defaults);
        EXPECT_EQ(std::memcmp(t->extension, &defaults, sizeof defaults), 0);
      }
    }
    free_table(t);
  }
}

TEST_F(GlTable, TheRenderingContextOperationsAreWhereTheWindowDestinationLooks) {
  JIX_DS_TABLE *t = JIX_WGL_Init(caller_table(JIX_DS_TABLE_F_WIN), 0);
  ASSERT_NE(t, nullptr);
  // The lookup gets the plain table pointer and must arrive at the wgl member. Any other address
  // would have the window destination read and fill the wrong memory.
  JIX_DS_RC_SLOTS *rc = JIX_WindowDSRcSlots(t);
  ASSERT_EQ(rc, &gl_table(t)->wgl);
  EXPECT_EQ(rc->Create, JIX_WGLCreateGLContext);
  EXPECT_EQ(rc->ResizeBuffer, JIX_WGLSetDIBSize);
  EXPECT_EQ(rc->CopyToDC, JIX_WGLBlitToDC);
  EXPECT_EQ(rc->PrepareDC, JIX_WGLSetPixelFormat);
  EXPECT_EQ(rc->UpdatePalette, JIX_WGLSetDIBColorTable);
  EXPECT_EQ(rc->SetSwapInterval, JIX_WGLSetSwapInterval);
  for (void *p : {reinterpret_cast<void *>(rc->MakeCurrent), reinterpret_cast<void *>(rc->GetCurrent),
                  reinterpret_cast<void *>(rc->GetCurrentDC), reinterpret_cast<void *>(rc->Delete),
                  reinterpret_cast<void *>(rc->DrawBuffer), reinterpret_cast<void *>(rc->WriteRows)})
    EXPECT_NE(p, nullptr);
  // The four the window destination fills are left to it.
  EXPECT_EQ(rc->BaseDestroyContext, nullptr);
  EXPECT_EQ(rc->CheckResize, nullptr);
  EXPECT_EQ(rc->Attach, nullptr);
  EXPECT_EQ(rc->CreatePalette, nullptr);
  free_table(t);
}

TEST_F(GlTable, ANewTableEmptiesTheResidentTilesAndForgetsTheRenderer) {
  JIX_DS_TABLE *first = JIX_WGL_Init(caller_table(JIX_DS_TABLE_F_WIN), 0);
  ASSERT_NE(first, nullptr);
  // Just the address of tile is used. It is no real tile, so the list has to be reset without
  // following the pointer.
  static int tile;
  JIX_GLResidentTiles = {&tile, 3};
  JIX_GLResidentBytes = 4096;
  JIX_GLRendererInfo.read = 1;
  JIX_DS_TABLE *second = JIX_WGL_Init(caller_table(JIX_DS_TABLE_F_WIN), 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(JIX_GLResidentTiles.first, nullptr);
  EXPECT_EQ(JIX_GLResidentTiles.count, 0);
  EXPECT_EQ(JIX_GLResidentBytes, 0);
  EXPECT_EQ(JIX_GLRendererInfo.read, 0);
  free_table(first);
  free_table(second);
}

TEST_F(GlTable, TheFilteredReadSlotIsTheDriversAndQuietWithoutARecord) {
  JIX_DS_TABLE *t = JIX_WGL_Init(caller_table(JIX_DS_TABLE_F_WIN), 0);
  ASSERT_NE(t, nullptr);
  // Cleared after the table is made, so the empty text expected below speaks for the
  // ReadFilteredData call alone.
  jixtest::captured().clear();
  EXPECT_EQ(t->ReadFilteredData, &JIX_GLReadFilteredData);
  EXPECT_EQ(t->ReadFilteredData(nullptr, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(jixtest::captured(), "");
  free_table(t);
}

}  // namespace
