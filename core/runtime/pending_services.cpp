#include "runtime/pending_services.hpp"

namespace jix {

void help_var_line(JIX_VPTR) {
  JIX_Message(JIX_M_INTERR, MSG_RET, "the HELP line of a variable (JIX_HelpVar) is not available");
}

}  // namespace jix
