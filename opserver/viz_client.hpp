// What the client library's modules share: the order rules that every
// command passes, a builder that assembles one command so that it goes out
// in one write, and the response-body reader behind JIX_VIZGetResponseBody.
#pragma once

#include <cstdint>
#include <string>

#include "jix_viz.h"
#include "viz_handle.hpp"

// One command: the code byte and its arguments, little-endian, assembled
// before anything is written.
class VizCommand {
 public:
  explicit VizCommand(int code) { u8(static_cast<unsigned>(code)); }
  void u8(unsigned v) { buf_.push_back(static_cast<char>(v & 0xFFu)); }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) buf_.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
  }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) buf_.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
  }
  void str(const char *text, uint64_t len) {
    u64(len);
    if (len) buf_.append(text, len);
  }
  // A terminated text (null is empty).
  void cstr(const char *text);
  // A text of a fixed-size record field: at most max characters.
  void field(const char *text, size_t max);
  int code() const { return static_cast<unsigned char>(buf_[0]); }
  const std::string &bytes() const { return buf_; }

 private:
  std::string buf_;
};

// Applies the order rules to the command's code and, when they allow it,
// writes the whole command on the command pipe. A null handle is error 22.
int viz_client_send(JIX_VIZ_HANDLE *h, const VizCommand &cmd, JIX_VIZ_ERROR *err);

// Reads the body of response code into *body; *err gets a failed read or, for
// the codes whose body ends with one, the error state (which also clears the
// pending command). Returns whether every read succeeded; the caller decides
// whether a nonzero error state makes the call fail.
int viz_client_read_body(JIX_VIZ_HANDLE *h, int code, JIX_VIZ_RESPONSE_BODY *body, JIX_VIZ_ERROR *err);

// The session has ended with a response that could not be read whole: the
// failure goes into *err and the result is 1.
int viz_client_ended(const JIX_VIZ_HANDLE *h, JIX_VIZ_ERROR *err);
// After a read of a response: a failure that leaves the rest of the response
// unread (a response the client cannot read, a value of no type of the
// wire, or any failure with out_of_step) ends the session. Returns ok.
int viz_client_note_read(JIX_VIZ_HANDLE *h, int ok, JIX_VIZ_ERROR *err, bool out_of_step = false);

// Records an error without system value; a null record is allowed.
inline int viz_client_fail(int code, JIX_VIZ_ERROR *err) {
  JIX_VIZCoreErrorNosyscode(code, err);
  return 0;
}
