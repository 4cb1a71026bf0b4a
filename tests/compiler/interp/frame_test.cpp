// Call frames: levels, the alternate local store and the growth of the
// main-level frame.
#include <gtest/gtest.h>

#include "compiler/interp/frame.hpp"
#include "compiler/interp/problk.hpp"
#include "jix_export.h"

using namespace jix;

namespace {

TEST(Frame, LevelsCountFromTheMainLevel) {
  main_program_init();
  frames_init();
  PROBLK *r = JIX_ProgramDefNew(0, MSG_LONGJMP, nullptr);
  r->n_vars = 2;
  JIX_FRAME *a = frame_push(r, main_frame()->stack_base);
  JIX_FRAME *b = frame_push(r, main_frame()->stack_base);
  struct Case {
    int level;
    JIX_FRAME *want;
  } cases[] = {{0, b}, {1, main_frame()}, {2, a}, {3, b}, {9, b}, {-1, a}, {-2, main_frame()}, {-7, main_frame()}};
  for (const Case &c : cases) EXPECT_EQ(JIX_InterpFrameAtLevel(c.level), c.want) << c.level;
  frame_pop(nullptr);
  frame_pop(nullptr);
  EXPECT_EQ(current_frame(), main_frame());
  program_def_free(r);
}

// Slots beyond the frame live in the alternate store until the main frame
// grows; their values move with it.
TEST(Frame, MainFrameGrowsOverItsAlternateStore) {
  main_program_init();
  frames_init();
  JIX_VPTR v = JIX_FrameAltLocal(3 * 24, main_frame());
  EXPECT_EQ(v->type, JIX_TYP_UNDEF);
  v->type = JIX_TYP_LONG;
  v->value.l = 77;
  EXPECT_EQ(JIX_FrameAltLocal(3 * 24, main_frame()), v);
  JIX_MainProgram()->n_vars = 4;
  JIX_MainFrameAddPendingVars();
  EXPECT_GE(main_frame()->n_vars, 256);
  EXPECT_EQ(frame_slot(main_frame(), 3 * 24)->value.l, 77);
  EXPECT_EQ(main_frame()->n_alt, 0);
}

}  // namespace
