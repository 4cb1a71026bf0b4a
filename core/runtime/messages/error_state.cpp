#include "runtime/messages/error_state.hpp"

#include <cstring>
#include <string>

namespace jix {
namespace {

ErrorState g_state;

// A field assigned in the language (!ERROR_STATE is writable) holds a text
// of its own: it is freed before the field points elsewhere.
void release(JIX_STRING &field) { JIX_StrDelete(&field, 1); }

// Points a field at a text the state does not own.
void set_text(JIX_STRING &field, const char *text) {
  release(field);
  size_t n = text ? std::strlen(text) : 0;
  field.slen = static_cast<int32_t>(n);
  field.stype = 0;
  field.s = n ? const_cast<char *>(text) : nullptr;
}

// Copies text into buf (cut to size - 1) and points the field at it.
void set_buffer(JIX_STRING &field, char *buf, size_t size, const char *text) {
  // The text may be the field's own, which release frees: it is kept aside
  // first (only a text assigned in the language is owned).
  std::string keep;
  if (text && field.slen && field.stype) {
    keep = text;
    text = keep.c_str();
  }
  release(field);
  size_t n = text ? std::strlen(text) : 0;
  if (n > size - 1) n = size - 1;
  if (n) std::memcpy(buf, text, n);
  buf[n] = '\0';
  field.slen = static_cast<int32_t>(n);
  field.stype = 0;
  field.s = n ? buf : nullptr;
}

}  // namespace

ErrorState &error_state() { return g_state; }

void error_state_set_prefix(const char *text) {
  set_buffer(g_state.fields.msg_prefix, g_state.prefix_text, sizeof(g_state.prefix_text), text);
}

void error_state_reset(const char *core_name, const char *core_block_name) {
  ErrorStateFields &f = g_state.fields;
  for (JIX_STRING *field : {&f.name, &f.block, &f.sys_code_type, &f.msg, &f.sys_msg}) release(*field);
  JIX_STRING prefix = f.msg_prefix;
  f = ErrorStateFields{};
  f.msg_prefix = prefix;
  set_text(f.name, core_name);
  set_text(f.block, core_block_name);
  g_state.msg_text[0] = '\0';
  g_state.sys_msg_text[0] = '\0';
  g_state.last_action = 0;
  g_state.last.global_code = 0;
  g_state.traceback_count = 0;
}

void error_state_record(JIX_LONG code, const char *name, const char *block_name, const char *text) {
  ErrorStateFields &f = g_state.fields;
  g_state.err = code;
  f.code = code;
  set_text(f.name, name);
  set_text(f.block, block_name);
  set_buffer(f.msg, g_state.msg_text, sizeof(g_state.msg_text), text);
  f.sys_code[0] = f.sys_code[1] = 0;
  set_text(f.sys_code_type, nullptr);
  set_buffer(f.sys_msg, g_state.sys_msg_text, sizeof(g_state.sys_msg_text), nullptr);
}

void error_state_record_sys(JIX_LONG value, const char *kind_name, const char *text) {
  ErrorStateFields &f = g_state.fields;
  f.sys_code[0] = value;
  set_text(f.sys_code_type, kind_name);
  char *buf = g_state.sys_msg_text;
  size_t cap = sizeof(g_state.sys_msg_text) - 1;
  // A text assigned in the language is appended to as the buffer's own.
  if (f.sys_msg.s != buf) set_buffer(f.sys_msg, buf, cap + 1, f.sys_msg.slen ? f.sys_msg.s : nullptr);
  size_t n = static_cast<size_t>(f.sys_msg.slen);
  if (n && n < cap) buf[n++] = '\n';
  size_t add = text ? std::strlen(text) : 0;
  if (add > cap - n) add = cap - n;
  if (add) std::memcpy(buf + n, text, add);
  n += add;
  buf[n] = '\0';
  f.sys_msg.slen = static_cast<int32_t>(n);
  f.sys_msg.stype = 0;
  f.sys_msg.s = n ? buf : nullptr;
}

}  // namespace jix
