// Reading responses (codes and bodies), the strings that follow responses 8
// and 16, and the answers to the responses that wait for the client.
#include <cstring>
#include <memory>
#include <new>

#include "viz_client.hpp"
#include "viz_core.hpp"

namespace {

// Field readers that stop at the first failure: each returns the running
// result so that a body reads as one chain.
struct BodyReader {
  JIX_VIZ_PIPE fd;
  JIX_VIZ_ERROR *err;
  int ok = 1;

  void u8(UCHAR &v) {
    if (ok) ok = viz_read_u8(fd, &v, err);
  }
  void i32(int32_t &v) {
    if (ok) ok = viz_read_i32(fd, &v, err);
  }
  void u32(uint32_t &v) {
    if (ok) ok = viz_read_u32(fd, &v, err);
  }
  template <size_t N> void text(char (&buf)[N]) {
    if (ok) ok = JIX_VIZCoreReadString(fd, buf, N, err);
  }
  // A growable text of the handle; *len gets the length.
  const char *alloc_text(char **slot, uint64_t *len) {
    if (ok) ok = JIX_VIZReadStringAlloc(fd, len, slot, err);
    return ok && *len && *slot ? *slot : "";
  }
  void value(JIX_VARIABLE &v, char **slot) {
    if (ok) ok = JIX_VIZReadVariableValue(fd, &v, slot, err);
  }
  void breakpoint(JIX_VIZ_BREAKPOINT &b) {
    text(b.file);
    i32(b.line);
    i32(b.kind);
    u8(b.once);
    i32(b.after);
    u8(b.track);
    text(b.condition);
  }
  // The error state that ends a command's response; reading it ends the
  // pending command.
  void errstate(JIX_VIZ_HANDLE *h) {
    if (!ok) return;
    ok = viz_read_errstate(fd, err, err);
    if (ok) h->pending_cmd = 0;
  }
};

int body_ok(int reads_ok, const JIX_VIZ_ERROR *err) { return reads_ok && err->code == JIX_VIZ_ERR_NONE; }

// Reads and drops the strings that follow response 8 or 16.
int drop_strings(JIX_VIZ_HANDLE *h, uint64_t n, JIX_VIZ_ERROR *err) {
  char scratch[256];
  for (uint64_t i = 0; i < n; ++i)
    if (!JIX_VIZCoreReadString(h->response, scratch, sizeof scratch, err)) return 0;
  return 1;
}

template <typename Answer> int answer(JIX_VIZ_HANDLE *h, int code, JIX_VIZ_ERROR *err, Answer payload) {
  if (!h) return viz_client_fail(JIX_VIZ_ERR_NOT_INIT, err);
  if (viz_client_ended(h, err)) return 0;
  if (h->pending_resp != code) return viz_client_fail(JIX_VIZ_ERR_BAD_ANSWER, err);
  if (!viz_write_u8(h->answer, static_cast<unsigned>(code), err)) return 0;
  h->pending_resp = 0;
  return payload();
}

}  // namespace

int viz_client_ended(const JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err) {
  if (h->ended.code == JIX_VIZ_ERR_NONE) return 0;
  if (err) *err = h->ended;
  return 1;
}

int viz_client_note_read(JIX_VIZ_HANDLE *h, int ok, JIX_VIZ_ERROR *err, bool out_of_step) {
  // What the reader could not make sense of leaves the rest of the response
  // unread; a pipe that failed or ended says so again by itself.
  if (!ok && err && (out_of_step || err->code == JIX_VIZ_ERR_BADPROTOCOL || err->code == JIX_VIZ_ERR_DATATYPE))
    h->ended = *err;
  return ok;
}

int viz_client_read_body(JIX_VIZ_HANDLE *h, int code, JIX_VIZ_RESPONSE_BODY *b, JIX_VIZ_ERROR *err) {
  BodyReader r{h->response, err};
  switch (code) {
    case JIX_VIZ_RESP_INIT:
      r.u8(b->init.out_written);
      r.u8(b->init.err_written);
      r.u8(b->init.failed);
      r.errstate(h);
      break;
    case JIX_VIZ_RESP_READY:
      r.u8(b->ready.exited);
      r.u8(b->ready.out_written);
      r.u8(b->ready.err_written);
      r.text(b->ready.timestamp);
      r.u8(b->ready.error_reported);
      r.errstate(h);
      break;
    case JIX_VIZ_RESP_ERROR_CODE:
      r.i32(b->error_code.code);
      r.errstate(h);
      break;
    case JIX_VIZ_RESP_ERROR_STATE:
      r.text(b->error_state.name);
      r.text(b->error_state.block);
      r.i32(b->error_state.code);
      r.i32(b->error_state.sys_code);
      r.text(b->error_state.sys_code_type);
      r.text(b->error_state.msg);
      r.text(b->error_state.sys_msg);
      r.errstate(h);
      break;
    case JIX_VIZ_RESP_GETIDS:
      r.u32(b->getids.category);
      r.u32(b->getids.count);
      r.errstate(h);
      break;
    case JIX_VIZ_RESP_VARINFO_STACK:
      if (r.ok) r.ok = JIX_VIZReadStackInfo(h, &b->stack, err);
      r.errstate(h);
      break;
    case JIX_VIZ_RESP_VARINFO_SYSV:
    case JIX_VIZ_RESP_VARINFO_HEAP:
      if (r.ok) r.ok = JIX_VIZReadVarInfoGlobal(code, h, &b->varlist, err);
      r.errstate(h);
      break;
    case JIX_VIZ_RESP_VAR_SET_VALUE:
    case JIX_VIZ_RESP_VAR_SET_DISPIDX:
      r.u8(b->setvar.success);
      r.i32(b->setvar.level);
      r.errstate(h);
      break;
    case JIX_VIZ_RESP_RBUF:
      r.text(b->rbuf.text);
      r.errstate(h);
      break;
    case JIX_VIZ_RESP_RBUF_HISTORY: {
      uint32_t n = 0;
      r.u32(n);
      b->history.count = static_cast<int32_t>(n);
      r.errstate(h);
      break;
    }
    case JIX_VIZ_RESP_SHUTDOWN:
    case JIX_VIZ_RESP_CLEAR_ERROR:
    case JIX_VIZ_RESP_SET_TTY_DIMS:
    case JIX_VIZ_RESP_RBUF_CLEAR:
    case JIX_VIZ_RESP_UPDATE_BREAKPOINTS: r.errstate(h); break;
    case JIX_VIZ_RESP_EXIT_DONE: r.i32(b->exit_done.status); break;
    case JIX_VIZ_RESP_READ_IO_LINE:
    case JIX_VIZ_RESP_READ_PROG_LINE:
    case JIX_VIZ_RESP_PROMPT_CHANGE: r.text(b->prompt.prompt); break;
    case JIX_VIZ_RESP_GET_KBRD: r.u8(b->get_kbrd.wait); break;
    case JIX_VIZ_RESP_NEW_ROUTINE:
      r.u8(b->new_routine.first);
      r.u8(b->new_routine.second);
      r.text(b->new_routine.name);
      break;
    case JIX_VIZ_RESP_DEATH_HINT: r.u8(b->death_hint.flag); break;
    case JIX_VIZ_RESP_MODAL_MSG:
      r.u8(b->modal_msg.first);
      r.u8(b->modal_msg.second);
      r.text(b->modal_msg.title);
      r.text(b->modal_msg.text);
      break;
    case JIX_VIZ_RESP_BML_NOTIFY: {
      uint32_t c = 0;
      r.u32(c);
      b->bml_notify.code = static_cast<int32_t>(c);
      r.text(b->bml_notify.text1);
      r.text(b->bml_notify.text2);
      break;
    }
    case JIX_VIZ_RESP_BREAKPOINT: r.breakpoint(b->breakpoint); break;
    case JIX_VIZ_RESP_BREAKPOINT_MOVED:
      r.text(b->bp_moved.file);
      r.i32(b->bp_moved.old_line);
      r.i32(b->bp_moved.new_line);
      break;
    case JIX_VIZ_RESP_DEBUG_SEND:
      r.text(b->debug_send.file);
      r.i32(b->debug_send.line);
      r.text(b->debug_send.routine);
      r.i32(b->debug_send.error_code);
      break;
    case JIX_VIZ_RESP_COMPILE_ERR:
      r.text(b->compile_err.file);
      r.i32(b->compile_err.line);
      r.i32(b->compile_err.column);
      r.i32(b->compile_err.phase);
      break;
    case JIX_VIZ_RESP_OPEN_FILE:
      r.text(b->open_file.path);
      r.u8(b->open_file.flag);
      break;
    case JIX_VIZ_RESP_COMPILER_OPEN_FILE:
    case JIX_VIZ_RESP_HELP_TOPIC:
    case JIX_VIZ_RESP_WORKING_DIR: r.text(b->text.text); break;
    case JIX_VIZ_RESP_PATH_CHANGE: {
      uint64_t len = 0;
      b->path.text = r.alloc_text(&h->path_buf, &len);
      b->path.length = len > INT32_MAX ? INT32_MAX : static_cast<int32_t>(len);
      break;
    }
    case JIX_VIZ_RESP_DELVAR: r.text(b->delvar.name); break;
    case JIX_VIZ_RESP_NOTIFY: {
      uint64_t len = 0;
      b->notify.name = r.alloc_text(&h->notify_name_buf, &len);
      r.value(b->notify.value1, &h->notify_value1_buf);
      r.value(b->notify.value2, &h->notify_value2_buf);
      break;
    }
    case JIX_VIZ_RESP_RESET_CONFIRM:
    case JIX_VIZ_RESP_RESET_DONE:
    case JIX_VIZ_RESP_MORE_QUERY:
    case JIX_VIZ_RESP_WIDGET_CB_ISSUED:
    case JIX_VIZ_RESP_VARS_CHANGED: break;
    default:  // 1, 19, 20 and codes the protocol does not have
      JIX_VIZCoreErrorBadprotocol(err);
      return 0;
  }
  return r.ok;
}

int JIX_VIZGetResponseCode(JIX_VIZ_HANDLE *h, int expected, int *code, JIX_VIZ_ERROR *err) {
  if (!h) return viz_client_fail(JIX_VIZ_ERR_NOT_INIT, err);
  if (viz_client_ended(h, err)) return 0;
  UCHAR c = 0;
  for (;;) {
    if (!viz_read_u8(h->response, &c, err)) return viz_client_note_read(h, 0, err);
    if (c != JIX_VIZ_RESP_FOREGROUND) break;
    // The server may take the foreground: there is nothing to grant here,
    // so the request is answered at once and never reaches the caller.
    if (h->answer >= 0 && !viz_write_u8(h->answer, JIX_VIZ_RESP_FOREGROUND, err)) return 0;
  }
  h->pending_resp = c;
  if (code) *code = c;
  if (expected != 0 && expected != c) {
    JIX_VIZCoreErrorBadprotocol(err);
    return 0;
  }
  return 1;
}

// A body whose record cannot be had is left unread: the pipe is out of step.
int JIX_VIZGetResponseBody(JIX_VIZ_HANDLE *h, int code, JIX_VIZ_RESPONSE_BODY *body, JIX_VIZ_ERROR *err) {
  JIX_VIZ_ERROR scratch_err{};
  if (!err) err = &scratch_err;
  if (!h) return viz_client_fail(JIX_VIZ_ERR_NOT_INIT, err);
  if (viz_client_ended(h, err)) return 0;
  std::unique_ptr<JIX_VIZ_RESPONSE_BODY> scratch;
  if (!body) {
    try {
      scratch = std::make_unique<JIX_VIZ_RESPONSE_BODY>();
    } catch (const std::bad_alloc &) {
      return viz_client_note_read(h, viz_client_fail(JIX_VIZ_ERR_NOMEM, err), err, true);
    }
    body = scratch.get();
  }
  return body_ok(viz_client_note_read(h, viz_client_read_body(h, code, body, err), err), err);
}

int JIX_VIZCmdJIXStmtResponseErrstate(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err) {
  JIX_VIZ_ERROR scratch_err{};
  if (!err) err = &scratch_err;
  if (!h) return viz_client_fail(JIX_VIZ_ERR_NOT_INIT, err);
  if (viz_client_ended(h, err)) return 0;
  BodyReader r{h->response, err};
  r.errstate(h);
  return body_ok(viz_client_note_read(h, r.ok, err), err);
}

int JIX_VIZProcessResponseUntil(JIX_VIZ_HANDLE *h, int awaited, JIX_VIZ_RESPONSE_BODY *body, JIX_VIZ_ERROR *err) {
  JIX_VIZ_ERROR scratch_err{};
  if (!err) err = &scratch_err;
  if (!h) return viz_client_fail(JIX_VIZ_ERR_NOT_INIT, err);
  if (viz_client_ended(h, err)) return 0;
  std::unique_ptr<JIX_VIZ_RESPONSE_BODY> scratch;
  if (!body) {
    try {
      scratch = std::make_unique<JIX_VIZ_RESPONSE_BODY>();
    } catch (const std::bad_alloc &) {
      return viz_client_fail(JIX_VIZ_ERR_NOMEM, err);
    }
    body = scratch.get();
  }
  for (;;) {
    int code = 0;
    if (!JIX_VIZGetResponseCode(h, 0, &code, err)) return 0;
    const int reads_ok = viz_client_note_read(h, viz_client_read_body(h, code, body, err), err);
    if (code == awaited) return body_ok(reads_ok, err);
    if (!reads_ok) return 0;
    // The strings after the error state of 8 (and 16) would put the pipe
    // out of step if left there.
    if (code == JIX_VIZ_RESP_GETIDS && !viz_client_note_read(h, drop_strings(h, body->getids.count, err), err))
      return 0;
    if (code == JIX_VIZ_RESP_RBUF_HISTORY &&
        !viz_client_note_read(h, drop_strings(h, static_cast<uint32_t>(body->history.count), err), err))
      return 0;
  }
}

int JIX_VIZGetXDataCmdGetids(JIX_VIZ_HANDLE *h, char *buf, uint64_t size, JIX_VIZ_ERROR *err) {
  if (!h) return viz_client_fail(JIX_VIZ_ERR_NOT_INIT, err);
  if (viz_client_ended(h, err)) return 0;
  return viz_client_note_read(h, JIX_VIZCoreReadString(h->response, buf, size, err), err);
}

int JIX_VIZGetXDataCmdRbufHistory(JIX_VIZ_HANDLE *h, char *buf, uint64_t size, JIX_VIZ_ERROR *err) {
  if (!h) return viz_client_fail(JIX_VIZ_ERR_NOT_INIT, err);
  if (viz_client_ended(h, err)) return 0;
  return viz_client_note_read(h, JIX_VIZCoreReadString(h->response, buf, size, err), err);
}

int JIX_VIZAnswerJIXInitFailure(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err) {
  return answer(h, JIX_VIZ_RESP_INIT, err, [] { return 1; });
}

int JIX_VIZAnswerReadIOLine(JIX_VIZ_HANDLE *h, const char *line, JIX_VIZ_ERROR *err) {
  return answer(h, JIX_VIZ_RESP_READ_IO_LINE, err, [&] { return viz_write_cstr(h->answer, line, err); });
}

int JIX_VIZAnswerReadProgLine(JIX_VIZ_HANDLE *h, const char *line, JIX_VIZ_ERROR *err) {
  return answer(h, JIX_VIZ_RESP_READ_PROG_LINE, err, [&] { return viz_write_cstr(h->answer, line, err); });
}

int JIX_VIZAnswerGetKbrd(JIX_VIZ_HANDLE *h, int32_t key, JIX_VIZ_ERROR *err) {
  return answer(h, JIX_VIZ_RESP_GET_KBRD, err, [&] { return viz_write_i32(h->answer, key, err); });
}

int JIX_VIZAnswerResetSessionConfirm(JIX_VIZ_HANDLE *h, int proceed, JIX_VIZ_ERROR *err) {
  return answer(h, JIX_VIZ_RESP_RESET_CONFIRM, err, [&] { return viz_write_u8(h->answer, proceed ? 1 : 0, err); });
}

int JIX_VIZAnswerModalMsg(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err) {
  return answer(h, JIX_VIZ_RESP_MODAL_MSG, err, [] { return 1; });
}

int JIX_VIZAnswerMoreQuery(JIX_VIZ_HANDLE *h, int choice, JIX_VIZ_ERROR *err) {
  return answer(h, JIX_VIZ_RESP_MORE_QUERY, err,
                [&] { return viz_write_u8(h->answer, static_cast<unsigned>(choice), err); });
}

int JIX_VIZAnswerCompileErrConfirm(JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err) {
  return answer(h, JIX_VIZ_RESP_COMPILE_ERR, err, [] { return 1; });
}
