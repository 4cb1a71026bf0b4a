// The client's variable-information cache: the record pools and the three
// caches (system variables, heap variables, call stack) that a handle keeps,
// and the readers that merge each answer of the server into them.
#pragma once

#include "jix_viz.h"

// One cached variable list (responses 11 and 12).
struct JIX_VIZ_VARINFO_CACHE {
  UCHAR full_refresh = 0;  // sent with the next command 11 or 12
  UCHAR changed = 0;
  int32_t count = 0;
  JIX_VIZ_VARINFO *first = nullptr;
};

// The cached call stack (response 10).
struct JIX_VIZ_STACK_CACHE {
  UCHAR full_refresh = 0;  // sent with the next command 10
  UCHAR changed = 0;
  int32_t n_levels = 0;
  int32_t capacity = 0;
  JIX_VIZ_STACK_LEVEL *levels = nullptr;  // malloc'ed array
};

// Everything of the cache that lives in a handle.
struct JIX_VIZ_CACHES {
  JIX_VIZ_POOL pool_varinfo;    // JIX_VIZ_VARINFO, 128 per chunk
  JIX_VIZ_POOL pool_disppos;    // eight int64, 16 per chunk
  JIX_VIZ_POOL pool_dispidx;    // 80 octets, 128 per chunk
  JIX_VIZ_POOL pool_qualifier;  // 1004 octets, 16 per chunk
  JIX_VIZ_VARINFO_CACHE sysv;
  JIX_VIZ_VARINFO_CACHE heap;
  JIX_VIZ_STACK_CACHE stack;
};

// Prepares the four pools; the caches start empty.
void viz_caches_init(JIX_VIZ_CACHES *c);
// Frees the value texts of every cached node, every pool chunk and the level
// array; the caches are empty afterwards.
void viz_caches_free(JIX_VIZ_CACHES *c);

// The readers behind JIX_VIZReadVarInfoGlobal and JIX_VIZReadStackInfo, on a
// pipe and a set of caches (the handle's response pipe and caches).
int viz_read_varinfo_global(JIX_VIZ_PIPE fd, JIX_VIZ_CACHES *c, int code, JIX_VIZ_VARINFO_LIST *list,
                            JIX_VIZ_ERROR *err);
int viz_read_stack_info(JIX_VIZ_PIPE fd, JIX_VIZ_CACHES *c, JIX_VIZ_STACK_INFO *info, JIX_VIZ_ERROR *err);
