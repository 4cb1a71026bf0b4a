// What the console line editor asks of a core, answered by jixcl, which has
// none: the key definitions (jixcl's own fixed bindings, there is no
// DEFINE_KEY), the window system's wait (there are no windows to keep
// alive) and the core's command recall buffer (jixcl keeps its own history
// and never gives the editor the core's).
#include <cstring>

#include "jix_export.h"

namespace {

JIX_KEYDEF key(int32_t action, const char *text = "") {
  JIX_KEYDEF k{};
  k.action = action;
  k.text.slen = static_cast<int32_t>(std::strlen(text));
  k.text.s = const_cast<char *>(text);
  return k;
}

// The control keys by their code: Ctrl+A and Ctrl+E to the line's start and
// end, Backspace, Tab (history completion), Enter and line feed, Ctrl+K and
// Ctrl+U deleting to the end and to the start. Every other control key
// does nothing; Esc and Ctrl+C are the editor's own. A line feed ends the
// line at a terminal too: what is typed ahead while a statement runs
// reaches the editor in the terminal's line mode, Enter as a line feed.
JIX_KEYDEF *control_keys() {
  static JIX_KEYDEF table[32] = {};
  static const bool filled = [] {
    for (JIX_KEYDEF &k : table) k = key(-1);
    table[1] = key(-9);
    table[5] = key(-10);
    table[8] = key(-4);
    table[9] = key(-17, "\t");
    table[10] = key(-14);
    table[11] = key(-22);
    table[13] = key(-14);
    table[21] = key(-5);
    return true;
  }();
  (void)filled;
  return table;
}

JIX_RBUF_STATE g_no_recall{};

}  // namespace

extern "C" {

JIX_KEYDEF *JIX_KeyDefByIndex(int index) { return index >= 0 && index < 32 ? &control_keys()[index] : nullptr; }

// The editing keys have their usual meaning without a definition.
JIX_KEYDEF *JIX_KeyDefByName(const char *) { return nullptr; }
JIX_KEYDEF *JIX_KeyDefByEscape(const char *) { return nullptr; }

int JIX_WinIdleWait(const int *, int, int) { return -2; }

JIX_RBUF_STATE *JIX_RbufGetState(void) { return &g_no_recall; }
JIX_VPTR JIX_RbufGetCommands(int) { return nullptr; }
void JIX_Deltmp(JIX_VPTR) {}
int JIX_RbufReset(void) { return 0; }
JIX_STRING *JIX_RbufRecall(int) { return nullptr; }
JIX_STRING *JIX_RbufFind(int, const char *) { return nullptr; }
}
