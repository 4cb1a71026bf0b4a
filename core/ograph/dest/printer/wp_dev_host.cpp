// The core's side of the PRINTER driver: the printer context of the print
// server's default destination (or the one tests give), the settings'
// options, and the end of the documents still open when the session ends.
#include <algorithm>
#include <memory>
#include <vector>

#include "ograph/dest/printer/wp_dev.hpp"

namespace {

jix::PrinterDSSource g_source = nullptr;
std::vector<JIX_DS_CONTEXT *> g_live;
bool g_exit_registered = false;

}  // namespace

namespace jix {

void printer_ds_set_source(PrinterDSSource source) { g_source = source; }

}  // namespace jix

extern "C" {

JIX_PRINTER_CONTEXT *JIX_PrinterDSOpenDefault(JIX_PRINTER_SETTINGS **settings, JIX_PRINTER_NAMES **names) {
  std::unique_ptr<JIX_PRINTER_SETTINGS> s;
  std::unique_ptr<JIX_PRINTER_NAMES> n;
  JIX_PRINTER_CONTEXT_PTR dc = g_source ? g_source(&s, &n) : jix::printer_default_context(&s, &n);
  if (!dc) return nullptr;
  if (!s) s = std::make_unique<JIX_PRINTER_SETTINGS>();
  if (!n) n = std::make_unique<JIX_PRINTER_NAMES>();
  *settings = s.release();
  *names = n.release();
  return dc.release();
}

void JIX_PrinterDSSettingsFree(JIX_PRINTER_SETTINGS *settings) {
  std::unique_ptr<JIX_PRINTER_SETTINGS> gone(settings);
}

const char *JIX_PrinterDSSettingsGet(const JIX_PRINTER_SETTINGS *settings, const char *name) {
  return settings ? settings->get(name) : nullptr;
}

void JIX_PrinterDSSettingsSet(JIX_PRINTER_SETTINGS *settings, const char *name, const char *value) {
  if (settings) settings->set(name, value);
}

void JIX_PrinterDSContextFree(JIX_PRINTER_CONTEXT *dc) { JIX_PRINTER_CONTEXT_PTR gone(dc); }

void JIX_PrinterDSTrack(JIX_DS_CONTEXT *ctx, int live) {
  auto it = std::find(g_live.begin(), g_live.end(), ctx);
  if (live && it == g_live.end()) g_live.push_back(ctx);
  if (!live && it != g_live.end()) g_live.erase(it);
  if (live && !g_exit_registered) {
    g_exit_registered = true;
    JIX_ExitRegister(JIX_PrinterDSEndAll);
  }
}

void JIX_PrinterDSEndAll(void) {
  // Ending a document can report; the list may not change meanwhile.
  const std::vector<JIX_DS_CONTEXT *> live = g_live;
  for (JIX_DS_CONTEXT *ctx : live) {
    const auto *ext = ctx->table ? static_cast<const JIX_DS_PRINT_TABLE *>(ctx->table->extension) : nullptr;
    if (ext && ext->NewDocument) ext->NewDocument(ctx);
  }
}

}  // extern "C"
