// WIN_TEST_EVENT, the test procedure of the headless window system (HELP,
// /ENABLE_TEST_SYSRTNS registers it): queues a message for a graphics window
// as if the user had acted on it.
//
//   WIN_TEST_EVENT, kind, index, x, y [, detail [, state [, delay]]]
//
// kind: "PRESS", "RELEASE", "DBLCLICK", "MOTION", "WHEEL", "KEYDOWN",
// "KEYUP", "CHAR", "IME", "FOCUSIN", "FOCUSOUT", "CLOSE" or "RESIZE" (any
// case); index: the WIN window's number (its window data word 0); x, y: the
// position in window coordinates, y down (RESIZE: the new client size);
// detail: the button (1 left, 2 middle, 4 right), the virtual key, the
// character code, the wheel amount, or for IME the text; state: the buttons
// and keys held (winsys kState* bits: 1 left, 2 right, 4 Shift, 8 Control,
// 16 middle, 32 Alt); delay: milliseconds before the message arrives. The
// pointer moves to the position of mouse messages.
#include "windows/headless/headless_test_rtn.hpp"

#include <strings.h>

#include <string>

#include "jix_export.h"
#include "windows/headless/headless.hpp"

namespace jix {

void pro_win_test_event(int argc, JIX_VPTR argv[], char *) {
  using winsys::MsgKind;
  const winsys::System system = winsys::active_system();
  if (system != winsys::System::kHeadless && system != winsys::System::kHeadless8)
    JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "WIN_TEST_EVENT needs the headless window system");
  const std::string kind = JIX_VarGetString(argv[0]);
  struct Name {
    const char *name;
    MsgKind kind;
  };
  static const Name names[] = {{"PRESS", MsgKind::kButtonDown}, {"RELEASE", MsgKind::kButtonUp},
                               {"DBLCLICK", MsgKind::kDoubleClick}, {"MOTION", MsgKind::kMouseMove},
                               {"WHEEL", MsgKind::kWheel},         {"KEYDOWN", MsgKind::kKeyDown},
                               {"KEYUP", MsgKind::kKeyUp},         {"CHAR", MsgKind::kChar},
                               {"IME", MsgKind::kImeCommit},       {"FOCUSIN", MsgKind::kFocusIn},
                               {"FOCUSOUT", MsgKind::kFocusOut},   {"CLOSE", MsgKind::kClose},
                               {"RESIZE", MsgKind::kSize}};
  const Name *found = nullptr;
  for (const Name &n : names)
    if (strcasecmp(n.name, kind.c_str()) == 0) found = &n;
  if (!found) JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, ("WIN_TEST_EVENT: unknown kind " + kind).c_str());
  const JIX_LONG index = JIX_LongScalar(argv[1]);
  const winsys::WindowId window = winsys::headless::find_by_word("JIXL1GraphicWindow", index);
  if (window == winsys::kNoWindow)
    JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, ("WIN_TEST_EVENT: no window " + std::to_string(index)).c_str());
  const int x = static_cast<int>(JIX_LongScalar(argv[2]));
  const int y = static_cast<int>(JIX_LongScalar(argv[3]));
  if (found->kind == MsgKind::kSize) {
    winsys::headless::user_resize(window, x, y);
    return;
  }
  winsys::Message m;
  m.kind = found->kind;
  m.x = x;
  m.y = y;
  if (argc > 5) m.key_state = static_cast<unsigned>(JIX_LongScalar(argv[5]));
  if (argc > 4) {
    switch (found->kind) {
      case MsgKind::kButtonDown:
      case MsgKind::kButtonUp:
      case MsgKind::kDoubleClick: m.button = static_cast<int>(JIX_LongScalar(argv[4])); break;
      case MsgKind::kWheel: m.wheel = static_cast<int>(JIX_LongScalar(argv[4])); break;
      case MsgKind::kKeyDown:
      case MsgKind::kKeyUp: m.vkey = static_cast<int>(JIX_LongScalar(argv[4])); break;
      case MsgKind::kChar: m.ch = static_cast<std::uint32_t>(JIX_LongScalar(argv[4])); break;
      case MsgKind::kImeCommit: {
        const std::string text = JIX_VarGetString(argv[4]);
        m.text16.assign(text.begin(), text.end());
        break;
      }
      default: break;
    }
  }
  if (found->kind == MsgKind::kKeyDown || found->kind == MsgKind::kKeyUp) {
    m.key_data = found->kind == MsgKind::kKeyUp ? (1u | 1u << 30 | 1u << 31) : 1u;
    if (m.vkey >= '0' && m.vkey <= 'Z' && !(m.key_state & winsys::kStateControl)) {
      const char c = static_cast<char>((m.key_state & winsys::kStateShift) || m.vkey <= '9' ? m.vkey : m.vkey + 32);
      m.text.assign(1, c);
    }
  }
  const int delay = argc > 6 ? static_cast<int>(JIX_LongScalar(argv[6])) : 0;
  winsys::headless::post(window, m, delay);
}

}  // namespace jix
