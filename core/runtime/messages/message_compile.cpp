// The compiler's error report: the source line with a caret under the error,
// the message, the file and line, and the stop after too many errors.
#include <cstring>
#include <string>

#include "runtime/messages/message.hpp"

namespace jix {
namespace {

constexpr int kCompileQuiet = 0x10000;

// The source line without its final newline, and under it a caret at the
// error position; tabs are kept so that the caret lines up.
void echo_source(const char *line, int position, int flags) {
  size_t len = std::strlen(line);
  if (len && line[len - 1] == '\n') --len;
  if (len && line[len - 1] == '\r') --len;
  JIX_Tout(flags | JIX_TOUT_F_NLPOST, line, static_cast<int>(len));
  std::string caret;
  for (size_t i = 0; i < len && static_cast<int>(i) < position; ++i) caret += line[i] == '\t' ? '\t' : ' ';
  caret += '^';
  JIX_Tout(flags | JIX_TOUT_F_NLPOST, caret.c_str(), static_cast<int>(caret.size()));
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" void JIX_CompileError(int code, int action, ...) {
  CompileErrorContext *ctx = message_hooks().compile;
  int attributes = ctx ? ctx->attributes : 0;
  action |= attributes;
  if ((action & MSG_ACTION_MASK) == MSG_SUPPRESS) return;
  bool printing = !(attributes & kCompileQuiet);
  bool output = !(action & MSG_ATTR_NOMUTEX);
  bool listing = ctx && ctx->listing_to_terminal;
  if (ctx && (action & MSG_ACTION_MASK) != MSG_INFO) ++ctx->error_count;
  int flags = JIX_TOUT_F_STDERR | (listing ? JIX_TOUT_F_MORE : 0);
  if (printing && output && JIX_ToutPendingLength() > 0) JIX_Tout(flags | JIX_TOUT_F_NLPOST, "", 0);

  bool eof = code == JIX_M_PROGEOF;
  const char *file = ctx ? (eof ? ctx->eof_file : ctx->file) : nullptr;
  int line = ctx ? (eof ? ctx->eof_line : ctx->line) : 0;
  const char *source = ctx ? ctx->source_line : nullptr;
  int position = ctx ? ctx->position : 0;
  if (source && printing) {
    if (!eof && output) echo_source(source, position, flags);
  }

  va_list args;
  va_start(args, action);
  try {
    issue(nullptr, code, JIX_MSG_SYSCODE_NONE, 0, action | (listing ? MSG_ATTR_MORE : 0), nullptr, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);

  if (printing && file && output) JIX_ToutPrintf(flags | JIX_TOUT_F_NLPOST, "  At: %s, Line %d", file, line);
  if (ctx && ctx->error_count >= JIX_COMPILE_MAX_ERRORS) JIX_Message(JIX_M_COMP_TOOMANY, MSG_LONGJMP | attributes);
}
