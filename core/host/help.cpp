#include "host/help.hpp"

#include "host/uicb.hpp"

namespace jix {

void online_help(int argc, JIX_VPTR argv[], char *) {
  // The registry has no query for this slot: take the callback out and put
  // it straight back to learn whether there is one.
  JIX_UICB_HELPTOPIC host = JIX_UicbRegHelpTopic(nullptr);
  JIX_UicbRegHelpTopic(host);
  if (!host) JIX_Message(JIX_M_FACILITY_UNAVAILABLE, MSG_LONGJMP);
  if (argc > 0 && argv[0]->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(argv[0], MSG_LONGJMP);
  JIX_UicbHelpTopic(argc > 0 ? JIX_VarGetString(argv[0]) : "");
}

}  // namespace jix
