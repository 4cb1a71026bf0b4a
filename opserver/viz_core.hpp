// Field helpers of the VIZ framing for the library's own modules and the
// server: fixed-width integers in little-endian order and the error state
// that ends a response. They write and read through JIX_VIZCoreWrite and
// JIX_VIZCoreRead, so failures are recorded the same way.
#pragma once

#include <endian.h>

#include <cstdint>
#include <cstring>

#include "jix_viz.h"

inline int viz_write_u8(JIX_VIZ_PIPE fd, unsigned v, JIX_VIZ_ERROR *err) {
  const UCHAR b = static_cast<UCHAR>(v);
  return JIX_VIZCoreWrite(fd, &b, 1, err);
}
inline int viz_write_u32(JIX_VIZ_PIPE fd, uint32_t v, JIX_VIZ_ERROR *err) {
  const uint32_t le = htole32(v);
  return JIX_VIZCoreWrite(fd, &le, 4, err);
}
inline int viz_write_i32(JIX_VIZ_PIPE fd, int32_t v, JIX_VIZ_ERROR *err) {
  return viz_write_u32(fd, static_cast<uint32_t>(v), err);
}
inline int viz_write_u64(JIX_VIZ_PIPE fd, uint64_t v, JIX_VIZ_ERROR *err) {
  const uint64_t le = htole64(v);
  return JIX_VIZCoreWrite(fd, &le, 8, err);
}
inline int viz_write_i64(JIX_VIZ_PIPE fd, int64_t v, JIX_VIZ_ERROR *err) {
  return viz_write_u64(fd, static_cast<uint64_t>(v), err);
}
// A terminated C string as a string field; null is the empty string.
inline int viz_write_cstr(JIX_VIZ_PIPE fd, const char *text, JIX_VIZ_ERROR *err) {
  return JIX_VIZCoreWriteString(fd, text, text ? std::strlen(text) : 0, err);
}

inline int viz_read_u8(JIX_VIZ_PIPE fd, UCHAR *v, JIX_VIZ_ERROR *err) { return JIX_VIZCoreRead(fd, v, 1, err); }
inline int viz_read_u32(JIX_VIZ_PIPE fd, uint32_t *v, JIX_VIZ_ERROR *err) {
  uint32_t le = 0;
  if (!JIX_VIZCoreRead(fd, &le, 4, err)) return 0;
  *v = le32toh(le);
  return 1;
}
inline int viz_read_i32(JIX_VIZ_PIPE fd, int32_t *v, JIX_VIZ_ERROR *err) {
  uint32_t u = 0;
  if (!viz_read_u32(fd, &u, err)) return 0;
  *v = static_cast<int32_t>(u);
  return 1;
}
inline int viz_read_u64(JIX_VIZ_PIPE fd, uint64_t *v, JIX_VIZ_ERROR *err) {
  uint64_t le = 0;
  if (!JIX_VIZCoreRead(fd, &le, 8, err)) return 0;
  *v = le64toh(le);
  return 1;
}
inline int viz_read_i64(JIX_VIZ_PIPE fd, int64_t *v, JIX_VIZ_ERROR *err) {
  uint64_t u = 0;
  if (!viz_read_u64(fd, &u, err)) return 0;
  *v = static_cast<int64_t>(u);
  return 1;
}

// Whether an error state with this code carries the kind byte and the int32
// value after it (every code but 0 and 1).
inline bool viz_errstate_has_syscode(int code) { return code != 0 && code != 1; }

// Reads one error state (the end of a response) into *state: code, and kind
// and value when viz_errstate_has_syscode. A failed read is recorded in *err
// (which may be the same record as *state) and returns 0.
inline int viz_read_errstate(JIX_VIZ_PIPE fd, JIX_VIZ_ERROR *state, JIX_VIZ_ERROR *err) {
  UCHAR code = 0, kind = 0;
  int32_t value = 0;
  if (!viz_read_u8(fd, &code, err)) return 0;
  if (viz_errstate_has_syscode(code) && (!viz_read_u8(fd, &kind, err) || !viz_read_i32(fd, &value, err))) return 0;
  state->code = code;
  state->kind = kind;
  state->value = value;
  return 1;
}
