// The client's commands (codes 3 to 18), the order rules they pass, the
// interrupt and the access exports.
#include <cstring>
#include <new>

#include "viz_client.hpp"
#include "viz_core.hpp"

int viz_client_send(JIX_VIZ_HANDLE *h, const VizCommand &cmd, JIX_VIZ_ERROR *err) {
  if (!h) return viz_client_fail(JIX_VIZ_ERR_NOT_INIT, err);
  if (viz_client_ended(h, err)) return 0;
  const int code = cmd.code();
  if (!h->abort_mode) {
    if (h->pending_cmd) return viz_client_fail(JIX_VIZ_ERR_PENDING, err);
    if (code == JIX_VIZ_CMD_INIT && h->cmd1_sent) return viz_client_fail(JIX_VIZ_ERR_INIT_TWICE, err);
    if (code != JIX_VIZ_CMD_INIT && !h->cmd1_sent) return viz_client_fail(JIX_VIZ_ERR_NOT_INIT, err);
    h->pending_cmd = code;
    if (code == JIX_VIZ_CMD_INIT) h->cmd1_sent = 1;
  }
  return JIX_VIZCoreWrite(h->cmd, cmd.bytes().data(), cmd.bytes().size(), err);
}

namespace {

// Builds a command and sends it; a failed allocation is error 14.
template <typename Fill> int send(JIX_VIZ_HANDLE *h, int code, JIX_VIZ_ERROR *err, Fill fill) {
  try {
    VizCommand c(code);
    fill(c);
    return viz_client_send(h, c, err);
  } catch (const std::bad_alloc &) {
    return viz_client_fail(JIX_VIZ_ERR_NOMEM, err);
  }
}

int send_plain(JIX_VIZ_HANDLE *h, int code, JIX_VIZ_ERROR *err) {
  return send(h, code, err, [](VizCommand &) {});
}

// Commands 10 to 12 send the cache's full-refresh byte and clear it once the
// command is out.
int send_varinfo(JIX_VIZ_HANDLE *h, int code, UCHAR *full_refresh, int32_t levels, JIX_VIZ_ERROR *err) {
  const int ok = send(h, code, err, [&](VizCommand &c) {
    c.u8(*full_refresh ? 1 : 0);
    if (code == JIX_VIZ_CMD_VARINFO_STACK) c.i32(levels);
  });
  if (ok) *full_refresh = 0;
  return ok;
}

}  // namespace

int JIX_VIZCmdJIXStmt(JIX_VIZ_HANDLE *h, const char *statement, JIX_VIZ_ERROR *err) {
  return send(h, JIX_VIZ_CMD_STMT, err, [&](VizCommand &c) { c.cstr(statement); });
}

int JIX_VIZCmdJIXStmtNoSave(JIX_VIZ_HANDLE *h, const char *statement, JIX_VIZ_ERROR *err) {
  return send(h, JIX_VIZ_CMD_STMT_NOSAVE, err, [&](VizCommand &c) { c.cstr(statement); });
}

int JIX_VIZCmdGetErrorCode(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err) {
  return send_plain(h, JIX_VIZ_CMD_GET_ERROR_CODE, err);
}

int JIX_VIZCmdGetErrorState(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err) {
  return send_plain(h, JIX_VIZ_CMD_GET_ERROR_STATE, err);
}

int JIX_VIZCmdClearErrorState(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err) {
  return send_plain(h, JIX_VIZ_CMD_CLEAR_ERROR, err);
}

int JIX_VIZCmdGetids(JIX_VIZ_HANDLE *h, uint32_t category, JIX_VIZ_ERROR *err) {
  return send(h, JIX_VIZ_CMD_GETIDS, err, [&](VizCommand &c) { c.u32(category); });
}

int JIX_VIZCmdSetTTYDims(JIX_VIZ_HANDLE *h, uint32_t lines, uint32_t columns, JIX_VIZ_ERROR *err) {
  return send(h, JIX_VIZ_CMD_SET_TTY_DIMS, err, [&](VizCommand &c) {
    c.u32(lines);
    c.u32(columns);
  });
}

int JIX_VIZCmdGetVarInfoStack(JIX_VIZ_HANDLE *h, int32_t levels, JIX_VIZ_ERROR *err) {
  if (!h) return viz_client_fail(JIX_VIZ_ERR_NOT_INIT, err);
  if (levels != -1 && levels < 2) return viz_client_fail(JIX_VIZ_ERR_RANGE, err);
  return send_varinfo(h, JIX_VIZ_CMD_VARINFO_STACK, &h->caches.stack.full_refresh, levels, err);
}

int JIX_VIZCmdGetVarInfoSysv(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err) {
  if (!h) return viz_client_fail(JIX_VIZ_ERR_NOT_INIT, err);
  return send_varinfo(h, JIX_VIZ_CMD_VARINFO_SYSV, &h->caches.sysv.full_refresh, 0, err);
}

int JIX_VIZCmdGetVarInfoHeap(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err) {
  if (!h) return viz_client_fail(JIX_VIZ_ERR_NOT_INIT, err);
  return send_varinfo(h, JIX_VIZ_CMD_VARINFO_HEAP, &h->caches.heap.full_refresh, 0, err);
}

int JIX_VIZCmdVarSetValue(JIX_VIZ_HANDLE *h, JIX_VIZ_VARREF ref, const char *text, JIX_VIZ_ERROR *err) {
  return send(h, JIX_VIZ_CMD_VAR_SET_VALUE, err, [&](VizCommand &c) {
    c.u64(ref);
    c.cstr(text);
  });
}

int JIX_VIZCmdVarSetDispIdx(JIX_VIZ_HANDLE *h, JIX_VIZ_VARREF ref, const char *text, JIX_VIZ_ERROR *err) {
  return send(h, JIX_VIZ_CMD_VAR_SET_DISPIDX, err, [&](VizCommand &c) {
    c.u64(ref);
    c.cstr(text);
  });
}

int JIX_VIZCmdRbuf(JIX_VIZ_HANDLE *h, int older, int with_timestamp, JIX_VIZ_ERROR *err) {
  return send(h, JIX_VIZ_CMD_RBUF, err, [&](VizCommand &c) {
    c.u8(older ? 1 : 0);
    c.u8(with_timestamp ? 1 : 0);
  });
}

int JIX_VIZCmdRbufHistory(JIX_VIZ_HANDLE *h, int with_timestamps, JIX_VIZ_ERROR *err) {
  return send(h, JIX_VIZ_CMD_RBUF_HISTORY, err, [&](VizCommand &c) { c.u8(with_timestamps ? 1 : 0); });
}

int JIX_VIZCmdRbufClear(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err) { return send_plain(h, JIX_VIZ_CMD_RBUF_CLEAR, err); }

int JIX_VIZCmdUpdateBreakpoints(JIX_VIZ_HANDLE *h, const char *file, const JIX_VIZ_BREAKPOINT *bps, int32_t count,
                                int replace, JIX_VIZ_ERROR *err) {
  if (!h) return viz_client_fail(JIX_VIZ_ERR_NOT_INIT, err);
  if (count < 0 || (count > 0 && !bps)) return viz_client_fail(JIX_VIZ_ERR_RANGE, err);
  return send(h, JIX_VIZ_CMD_UPDATE_BREAKPOINTS, err, [&](VizCommand &c) {
    c.cstr(file);
    c.u8(replace ? 1 : 0);
    c.i32(count);
    for (int32_t i = 0; i < count; ++i) {
      const JIX_VIZ_BREAKPOINT &b = bps[i];
      c.field(b.file, JIX_VIZ_MAX_BP_TEXT);
      c.i32(b.line);
      c.i32(b.kind);
      c.u8(b.once);
      c.i32(b.after);
      c.u8(b.track);
      c.field(b.condition, JIX_VIZ_MAX_BP_TEXT);
    }
  });
}

int JIX_VIZSendInterrupt(JIX_VIZ_HANDLE *h) {
  if (!h || h->abort_mode || h->intr < 0) return 0;
  return viz_write_u8(h->intr, JIX_VIZ_INTR_BREAK, nullptr);
}

JIX_VIZ_PIPE JIX_VIZAccessPipeResponse(JIX_VIZ_HANDLE *h) { return h ? h->response : -1; }
JIX_VIZ_PIPE JIX_VIZAccessPipeStdout(JIX_VIZ_HANDLE *h) { return h ? h->out : -1; }
JIX_VIZ_PIPE JIX_VIZAccessPipeStderr(JIX_VIZ_HANDLE *h) { return h ? h->errout : -1; }
int64_t JIX_VIZAccessPID(JIX_VIZ_HANDLE *h) { return h ? static_cast<int64_t>(h->server_pid) : 0; }
int JIX_VIZAccessModeAbort(JIX_VIZ_HANDLE *h) { return h ? h->abort_mode : 0; }
int JIX_VIZAccessModeCurrentCommand(JIX_VIZ_HANDLE *h) { return h ? h->pending_cmd : 0; }
