// The text a numerical routine raised, for tests of the kernels.
#pragma once

#include <string>

#include "runtime/messages/error_state.hpp"
#include "support/call.hpp"

namespace jixtest {

// The routine's own text of the message raised by f ("%N%s.": without the
// routine name and the final period); "no error" when f returns, and the
// code of any other message.
inline std::string nr_raised_text(auto &&f) {
  const int code = raised_code(f);
  if (code == 0) return "no error";
  if (code != JIX_M_EZ_MSG) return "code " + std::to_string(code);
  std::string text = jix::error_state().fields.msg.s ? jix::error_state().fields.msg.s : "";
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace jixtest
