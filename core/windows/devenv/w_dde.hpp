// The DDE client routines. This system has no exchange service between
// applications to connect to, so the client never gets an instance: every
// routine checks its arguments and then reports that the client could not
// be initialised (-638 "DDE failure: initialization failed.").
#pragma once

#include "jix_export.h"

extern "C" {

// Starts the client; here there is none to start, and nothing is reported.
void JIX_WinDdeInit(void);
// The client's transaction callback: 0 for every transaction.
JIX_PTRINT JIX_WinDdeCallback(unsigned type, unsigned format, void *conversation, void *string1, void *string2,
                              void *data, JIX_PTRINT data1, JIX_PTRINT data2);
// Ends the client (nothing to end here).
void JIX_WinDdeEnd(void);
// 0 for no error, else 1 after reporting -638 with the error's text, with
// MSG_LONGJMP when longjmp is set, else MSG_RET.
int JIX_WinDdeCheck(unsigned error, int longjmp);

}  // extern "C"

namespace jix {

// The client's error codes that have texts of their own.
inline constexpr unsigned kDdeBusy = 0x4001, kDdeDataTimeout = 0x4002, kDdeNotInitialized = 0x4003,
                          kDdeExecTimeout = 0x4005, kDdeLowMemory = 0x4007, kDdeMemoryError = 0x4008,
                          kDdeNotProcessed = 0x4009, kDdeNoConversation = 0x400A, kDdeServerDied = 0x400E;
// The text -638 carries for error (null for 0).
const char *dde_error_text(unsigned error);

JIX_VPTR fn_dde_getservers(int argc, JIX_VPTR argv[]);
JIX_VPTR fn_dde_gettopics(int argc, JIX_VPTR argv[]);
JIX_VPTR fn_dde_getitems(int argc, JIX_VPTR argv[]);
JIX_VPTR fn_dde_request(int argc, JIX_VPTR argv[]);
void pro_dde_execute(int argc, JIX_VPTR argv[]);

}  // namespace jix
