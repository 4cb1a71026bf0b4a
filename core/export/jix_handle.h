/*
 * Handles: trees of numbered handles, each holding one value.
 */
#ifndef JIX_EXPORT_HANDLE_H
#define JIX_EXPORT_HANDLE_H

#include "export/jix_types.h"
#include "export/jix_heap.h"

JIX_BEGIN_DECLS

/* The handle record of id, or null; with report set a missing handle is
   reported with MSG_LONGJMP. */
JIX_EXPORT void *JIX_HandleLookup(uint32_t id, int report);
/* The reachability search over every handle value (a root of HEAP_GC). */
JIX_EXPORT void JIX_HandleHeapVarSearch(int kinds, JIX_HEAPVAR_SEARCH_CB callback);
/* HELP's statistics listing of the handle table. */
JIX_EXPORT void JIX_HandleHelpHashTable(void);
/* Frees every handle and starts the identifiers again at 1. */
JIX_EXPORT void JIX_HandleFreeAll(void);

JIX_END_DECLS

#endif /* JIX_EXPORT_HANDLE_H */
