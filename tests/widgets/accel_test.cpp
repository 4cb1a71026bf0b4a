// ACCELERATOR strings: the tokens, the key names, the accepted forms and
// each way a string is malformed or lacks its modifier; and the blending of
// a four-plane image over a background.
#include <gtest/gtest.h>

#include <string>

#include "runtime/messages/error_state.hpp"
#include "support/call.hpp"
#include "support/statements.hpp"
#include "widgets/widgets_accel.hpp"

namespace {

class Accelerators : public jixtest::StatementTest {};

}  // namespace

// The cursor is passed by address and moves past each token, so repeated calls walk the string
// until one returns null. Blanks and the tab separate tokens and are dropped, a plus sign is a
// token even next to another one, and a hyphen belongs to its run, which keeps Shift-F1 in one
// piece.
TEST_F(Accelerators, TokensArePlusSignsAndRunsUpToSpaceOrPlus) {
  const char *cursor = "  Ctrl +s\t++Shift-F1 ";
  char buffer[32];
  std::string seen;
  while (JIX_WidgetAccelNextToken(&cursor, buffer, sizeof buffer)) seen += std::string("[") + buffer + "]";
  EXPECT_EQ(seen, "[Ctrl][+][s][+][+][Shift-F1]");
  // A buffer of 4 holds three characters and the terminator. The rest of a longer token is
  // consumed with it: the next call finds the end of the string, not "PadMultiply".
  cursor = "NumPadMultiply";
  ASSERT_NE(JIX_WidgetAccelNextToken(&cursor, buffer, 4), nullptr);
  EXPECT_STREQ(buffer, "Num");
  EXPECT_EQ(JIX_WidgetAccelNextToken(&cursor, buffer, 4), nullptr);
}

TEST_F(Accelerators, AcceptedStringsGiveTheirModifiersAndKeyCodes) {
  struct Case {
    const char *text;
    unsigned modifiers;
    int key;
  };
  // Modifiers may come in any order and any case, a letter is stored in upper case, and function
  // keys count up from F1 at 0x70, so F12 is 0x70 + 11 = 0x7B. PageUp and Prior are two names for
  // one code. F5, F12, Prior and Escape are accepted with no modifier, unlike the plain letters
  // refused in the next test.
  const Case cases[] = {
      {"Ctrl+S", kAccelCtrl, 'S'},
      {"ctrl + s", kAccelCtrl, 'S'},
      {"CTRL+SHIFT+F1", kAccelCtrl | kAccelShift, 0x70},
      {"F5", 0, 0x74},
      {"f12", 0, 0x7B},
      {"Alt+Shift+Ctrl+Return", kAccelAlt | kAccelCtrl | kAccelShift, 0x0D},
      {"Shift+NumPad5", kAccelShift, 0x65},
      {"alt+pageup", kAccelAlt, 0x21},
      {"Prior", 0, 0x21},
      {"Ctrl+Space", kAccelCtrl, 0x20},
      {"Ctrl+Del", kAccelCtrl, 0x2E},
      {"Escape", 0, 0x1B},
      {"Alt+1", kAccelAlt, '1'},
  };
  for (const Case &c : cases) {
    // The outputs start with values that no row expects, so a parse that leaves one of them
    // unwritten fails. F5, for instance, must store 0 over the 99.
    unsigned modifiers = 99;
    char key[2] = {'#', '#'};
    JIX_WidgetParseAccelerator(c.text, &modifiers, key, sizeof key);
    EXPECT_EQ(modifiers, c.modifiers) << c.text;
    // The cast keeps a code of 0x80 or more from comparing as negative where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(key[0]), c.key) << c.text;
    EXPECT_EQ(key[1], '\0') << c.text;
  }
  // With a key size of 1 only the code is stored.
  unsigned modifiers = 0;
  // The array has two bytes although the parser is told of one; the second is a guard that shows a
  // write past the given size.
  char one[2] = {'#', '#'};
  JIX_WidgetParseAccelerator("Ctrl+Q", &modifiers, one, 1);
  EXPECT_EQ(one[0], 'Q');
  EXPECT_EQ(one[1], '#');
}

TEST_F(Accelerators, MalformedStringsAndKeysWithoutTheirModifierAreRefused) {
  struct Case {
    const char *text;
    int code;
  };
  // BADACCEL is for text that does not parse: missing, doubled or trailing parts, or unknown
  // names. BADACCELMOD is for a known key that needs a modifier and has none. The last row is
  // accepted and gives 0, which shows that the check can also report no error.
  const Case cases[] = {
      {"Ctrl S", JIX_M_WIDGET_BADACCEL},       {"Ctrl+", JIX_M_WIDGET_BADACCEL},
      {"S+Ctrl", JIX_M_WIDGET_BADACCEL},       {"Ctrl+Ctrl+S", JIX_M_WIDGET_BADACCEL},
      {"Ctrl++S", JIX_M_WIDGET_BADACCEL},      {"Ctrl+S+X", JIX_M_WIDGET_BADACCEL},
      {"Ctrl+S X", JIX_M_WIDGET_BADACCEL},     {"Ctrl+Banana", JIX_M_WIDGET_BADACCEL},
      {"+S", JIX_M_WIDGET_BADACCEL},           {"", JIX_M_WIDGET_BADACCEL},
      {"   ", JIX_M_WIDGET_BADACCEL},          {"Meta+S", JIX_M_WIDGET_BADACCEL},
      {"S", JIX_M_WIDGET_BADACCELMOD},         {"s", JIX_M_WIDGET_BADACCELMOD},
      {"Space", JIX_M_WIDGET_BADACCELMOD},     {"NumPadAdd", JIX_M_WIDGET_BADACCELMOD},
      {"BackSpace", JIX_M_WIDGET_BADACCELMOD}, {"Ctrl+S", 0},
  };
  for (const Case &c : cases) {
    unsigned modifiers = 0;
    char key[2];
    // The row before has usually raised an error, so the state is reset for each one.
    JIX_MessageResetSysvErrorState();
    EXPECT_EQ(jixtest::raised_code([&] { JIX_WidgetParseAccelerator(c.text, &modifiers, key, sizeof key); }), c.code)
        << "'" << c.text << "'";
  }
}

TEST_F(Accelerators, BlendingKeepsOpaquePixelsAndShowsTheBackgroundThroughClearOnes) {
  // Three pixels: alpha 255, 0 and 128; red, green, blue planes, then alpha.
  JIX_MEMINT dims[3] = {3, 1, 4};
  JIX_VPTR image = nullptr;
  auto *p = reinterpret_cast<UCHAR *>(JIX_MakeTempArray(JIX_TYP_BYTE, 3, dims, JIX_ARR_FILL_ZERO, &image));
  // The planes follow one another, so pixel i has its red at i, green at 3 + i, blue at 6 + i and
  // alpha at 9 + i.
  const UCHAR planes[12] = {200, 200, 200, 100, 100, 100, 50, 50, 50, 255, 0, 128};
  std::memcpy(p, planes, sizeof planes);
  JIX_VPTR out = JIX_WidgetBlendImageAlpha(image, 0, 10, 255);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->value.arr->n_dim, 3);
  EXPECT_EQ(out->value.arr->dim[0], 3);
  EXPECT_EQ(out->value.arr->dim[2], 3);
  const UCHAR *q = out->value.arr->data;
  // Each product is divided by 255 and truncated before the sum. Green of the third pixel is 4 +
  // 50 = 54, whereas dividing the sum, 14070 / 255, would give 55. The expected values must keep
  // this order of operations.
  const int want[9] = {200, 0,   200 * 128 / 255,                    // red over 0
                       100, 10,  10 * 127 / 255 + 100 * 128 / 255,   // green over 10
                       50,  255, 255 * 127 / 255 + 50 * 128 / 255};  // blue over 255
  for (int i = 0; i < 9; ++i) EXPECT_EQ(q[i], want[i]) << i;
  JIX_Deltmp(out);
  // Only [w, h, 4] byte images are blended.
  JIX_MEMINT flat[2] = {3, 4};
  JIX_VPTR two = nullptr;
  JIX_MakeTempArray(JIX_TYP_BYTE, 2, flat, JIX_ARR_FILL_ZERO, &two);
  JIX_MEMINT rgb[3] = {3, 1, 3};
  JIX_VPTR three = nullptr;
  JIX_MakeTempArray(JIX_TYP_BYTE, 3, rgb, JIX_ARR_FILL_ZERO, &three);
  JIX_VPTR ints = nullptr;
  JIX_MakeTempArray(JIX_TYP_INT, 3, dims, JIX_ARR_FILL_ZERO, &ints);
  EXPECT_EQ(JIX_WidgetBlendImageAlpha(two, 0, 0, 0), nullptr);
  EXPECT_EQ(JIX_WidgetBlendImageAlpha(three, 0, 0, 0), nullptr);
  EXPECT_EQ(JIX_WidgetBlendImageAlpha(ints, 0, 0, 0), nullptr);
  EXPECT_EQ(JIX_WidgetBlendImageAlpha(nullptr, 0, 0, 0), nullptr);
  // Neither blending nor a refusal releases its input, so the test still owns all four temporaries
  // here.
  for (JIX_VPTR v : {image, two, three, ints}) JIX_Deltmp(v);
}
