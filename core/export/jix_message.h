/*
 * Messages: issuing messages from blocks with an action, error-state records,
 * message blocks, file texts, compile errors and the saved traceback.
 */
#ifndef JIX_EXPORT_MESSAGE_H
#define JIX_EXPORT_MESSAGE_H

#include "jix_msgcodes.h"

JIX_BEGIN_DECLS

JIX_EXPORT void JIX_Message(int code, int action, ...);
JIX_EXPORT void JIX_MessageVa(int code, int action, va_list args);
JIX_EXPORT void JIX_MessageFromBlock(JIX_MSG_BLOCK block, int code, int action, ...);
JIX_EXPORT void JIX_MessageFromBlockVa(JIX_MSG_BLOCK block, int code, int action, va_list args);
JIX_EXPORT void JIX_MessageSyscode(int code, int syscode_type, int syscode, int action, ...);
JIX_EXPORT void JIX_MessageSyscode2(int code, int syscode_type, int syscode, int action,
                                    JIX_ERRSTATE *errstate, ...);
JIX_EXPORT void JIX_MessageSyscodeFromBlock(JIX_MSG_BLOCK block, int code, int syscode_type,
                                            int syscode, int action, ...);
JIX_EXPORT void JIX_MessageSyscode2FromBlock(JIX_MSG_BLOCK block, int code, int syscode_type,
                                             int syscode, int action, JIX_ERRSTATE *errstate, ...);
JIX_EXPORT void JIX_MessageErrno(int code, int errno_value, int action, ...);
JIX_EXPORT void JIX_MessageErrnoFromBlock(JIX_MSG_BLOCK block, int code, int errno_value, int action, ...);
JIX_EXPORT void JIX_MessageThrowErrstate(int action, JIX_ERRSTATE *errstate);

JIX_EXPORT JIX_MSG_BLOCK JIX_MessageDefineBlock(const char *name, JIX_MEMINT n, JIX_MSG_ENTRY *entries);
JIX_EXPORT int JIX_MessageNameToCode(JIX_MSG_BLOCK block, const char *name);
JIX_EXPORT void JIX_MessageResetSysvErrorState(void);

JIX_END_DECLS

#endif /* JIX_EXPORT_MESSAGE_H */
