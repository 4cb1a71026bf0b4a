#ifndef JIX_EXPORT_MSGCODES_H
#define JIX_EXPORT_MSGCODES_H
/* Codes of the core message block (generated from the core message table). */
#define JIX_M_SUCCESS 0
#define JIX_M_GENERIC -1
#define JIX_M_INTERR -3
#define JIX_M_INVALIDMSG -6
#define JIX_M_CNTGETMEM -155
#endif
