// Font contexts, the current context of direct-graphics text, the font
// commands of formatted strings and the engine's start-up (see tt_cache.hpp).
#include "dgdevices/fonts/tt_cache.hpp"

#include "dgdevices/fonts/tt_file.hpp"
#include "host/prefs.hpp"

namespace jix {
namespace {

// Ties a font to whatever key a caller uses, such as a device, and remembers which context
// direct-graphics text draws with. Contexts hold only a pointer to a font; loading and sizing are
// left to the glyph cache code. Font commands inside a string change the font of the context for
// the pass, going through a process-wide table that remembers the outcome of each first load.
constexpr JIX_MEMINT kContextsPerBlock = 6;

JIX_LINKNODE_POOL g_context_pool{};
JIX_TT_FONT_CONTEXT *g_contexts = nullptr;  // newest first
JIX_TT_FONT_CONTEXT *g_current = nullptr;

// The fonts of the font commands 3 to 20. A font is loaded on the first
// command that asks for it; a font that could not be loaded is not tried
// again (the entry keeps the font that was used in its place).
struct EmbeddedFont {
  const char *name;
  // Set after the first attempt, whether or not it succeeded; font is meaningful only from then
  // on.
  bool loaded;
  JIX_TT_FONT *font;
};
EmbeddedFont g_embedded[18] = {
    {"Helvetica", false, nullptr},
    {"Helvetica Bold", false, nullptr},
    {"Helvetica Italic", false, nullptr},
    {"Helvetica Bold Italic", false, nullptr},
    {"Times", false, nullptr},
    {"Times Italic", false, nullptr},
    {"Symbol", false, nullptr},
    {"DejaVuSans", false, nullptr},
    {"Courier", false, nullptr},
    {"Courier Italic", false, nullptr},
    {"Courier Bold", false, nullptr},
    {"Courier Bold Italic", false, nullptr},
    {"Times Bold", false, nullptr},
    {"Times Bold Italic", false, nullptr},
    {"Helvetica", false, nullptr},
    {"Helvetica", false, nullptr},
    {"Helvetica", false, nullptr},
    {"Helvetica", false, nullptr},
};

JIX_TT_FONT_CONTEXT *find_context(const void *key) {
  for (JIX_TT_FONT_CONTEXT *c = g_contexts; c; c = c->next)
    if (c->key == key) return c;
  return nullptr;
}

}  // namespace

JIX_TT_FONT_CONTEXT *tt_current_context() { return g_current; }

const char *tt_embedded_font_name(int command) {
  // The table starts at command 3, so command 9 reads entry 6, "Symbol", and command 20 reads the
  // last entry, 17.
  return command >= 3 && command <= 20 ? g_embedded[command - 3].name : nullptr;
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_ttInit(void) {
  JIX_tt_SetCodePage(nullptr, 0);
  JIX_PrefRegCommitCBJIX_GR_TTCACHESIZE(JIX_ttCacheSizeCommit);
  // Applies the preference's present value at start-up; the registered callback handles later
  // commits.
  JIX_ttCacheSizeCommit();
}

JIX_TT_FONT_CONTEXT *JIX_ttFontContextGet(const void *key) {
  if (!key) return nullptr;
  JIX_ttSetPreferredPlatform(3);
  if (JIX_TT_FONT_CONTEXT *c = find_context(key)) return c;
  auto *c = static_cast<JIX_TT_FONT_CONTEXT *>(JIX_LinkNodeAlloc(
      &g_context_pool, kContextsPerBlock, sizeof(JIX_TT_FONT_CONTEXT), "TrueType Font context", MSG_RET, nullptr));
  if (!c) return nullptr;
  // A new context has no font until JIX_ttSetFont gives it one; JIX_tt_SetFontSize falls back to
  // "Helvetica" if that has not happened.
  c->font = nullptr;
  c->key = key;
  c->next = g_contexts;
  g_contexts = c;
  return c;
}

// The font is left alone because other contexts may use it. A context that is not in the list is
// ignored.
void JIX_ttFontContextFree(JIX_TT_FONT_CONTEXT *context) {
  if (!context) return;
  for (JIX_TT_FONT_CONTEXT **link = &g_contexts; *link; link = &(*link)->next)
    if (*link == context) {
      *link = context->next;
      // Keeps tt_current_context() from returning a freed node.
      if (g_current == context) g_current = nullptr;
      JIX_LinkNodeFree(&g_context_pool, context, sizeof(JIX_TT_FONT_CONTEXT));
      return;
    }
}

void JIX_ttSelectDeviceFont(JIX_DEVICE *device, int create) {
  if (!device) return;
  // When the device is already current, its size is not set again.
  if (g_current && g_current->key == device) return;
  JIX_TT_FONT_CONTEXT *c = find_context(device);
  if (!c) {
    if (!create) return;
    c = JIX_ttFontContextGet(device);
    if (!c) return;
    if (!JIX_ttSetFont(c, "Helvetica")) {
      // Removes the context just made, so a later call with create 0 does not find one without a
      // font. The current context is unchanged.
      JIX_ttFontContextFree(c);
      return;
    }
  }
  JIX_tt_SetFontSize(c, static_cast<float>(device->x_ch_size));
  g_current = c;
}

void JIX_ttFormatFontCallback(void *data, uint16_t command) {
  auto *state = static_cast<JIX_TT_FONT_STATE *>(data);
  JIX_TT_FONT_CONTEXT *context = state->context;
  if (!context) return;
  if (command == 0) {
    // The initial font is put back directly, without a search by name.
    context->font = state->initial;
    state->command = 0;
  } else if (command >= 3 && command <= 20) {
    state->command = command;
    EmbeddedFont &e = g_embedded[command - 3];
    if (e.loaded) {
      context->font = e.font;
    } else {
      // If the load fails, the string's initial font stands in and is stored in the table below,
      // so later uses of this command take that same font.
      if (!JIX_ttSetFont(context, e.name ? e.name : "")) context->font = state->initial;
      e.loaded = true;
      e.font = context->font;
    }
  }
  // Runs for ignored commands too, so the caller can read the font in force after any command.
  state->current = context->font;
}

}  // extern "C"
