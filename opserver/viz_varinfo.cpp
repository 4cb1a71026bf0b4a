// The client's copy of the server's variable trees: fixed-size record pools,
// the readers of variable and level records, and the merge of each answer
// (responses 10, 11 and 12) into the cached trees, so that the caller always
// sees the complete current trees with the change flags of the last answer.

#include <inttypes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "viz_core.hpp"
#include "viz_handle.hpp"
#include "viz_varinfo.hpp"

namespace {

// ---- Pools ------------------------------------------------------------------

// A chunk: this header, then the records.
struct PoolChunk {
  PoolChunk *next;
  size_t n_records;
};
constexpr size_t kChunkHeader = (sizeof(PoolChunk) + 15) & ~size_t{15};

constexpr size_t kNodesPerChunk = 128;
constexpr size_t kDispPosPerChunk = 16;
constexpr size_t kDispIdxPerChunk = 128;
constexpr size_t kQualifierPerChunk = 16;

// Nesting deeper than this in one answer is refused: no server tree nests so
// deep (pointers are followed three levels), and the readers recurse.
constexpr int kMaxNesting = 256;

// The stack cache's level array starts with this many entries.
constexpr int32_t kInitialLevels = 64;

bool fatal(const JIX_VIZ_ERROR &e) { return JIX_VIZCoreFatalError(&e) != 0; }

void bad_protocol(JIX_VIZ_ERROR *err) { JIX_VIZCoreErrorBadprotocol(err); }

// Hands the local error record to the caller's.
void report(JIX_VIZ_ERROR *out, const JIX_VIZ_ERROR &e) {
  if (out) *out = e;
}

}  // namespace

void JIX_VIZPoolInit(JIX_VIZ_POOL *pool, size_t rec_size, size_t per_chunk) {
  if (!pool) return;
  // Every record holds at least the link word and keeps its alignment.
  size_t size = rec_size < sizeof(void *) ? sizeof(void *) : rec_size;
  size = (size + alignof(max_align_t) - 1) & ~(alignof(max_align_t) - 1);
  pool->rec_size = size;
  pool->per_chunk = per_chunk ? per_chunk : 1;
  pool->n_free = 0;
  pool->chunks = nullptr;
  pool->free_list = nullptr;
}

void *JIX_VIZPoolAlloc(JIX_VIZ_POOL *pool, JIX_VIZ_ERROR *err) {
  if (!pool || pool->rec_size == 0) {
    JIX_VIZCoreErrorNosyscode(JIX_VIZ_ERR_NOMEM, err);
    return nullptr;
  }
  if (!pool->free_list) {
    size_t n = pool->per_chunk;
    void *block = std::malloc(kChunkHeader + n * pool->rec_size);
    if (!block && n != 1) {
      n = 1;
      block = std::malloc(kChunkHeader + pool->rec_size);
    }
    if (!block) {
      JIX_VIZCoreErrorErrno(JIX_VIZ_ERR_NOMEM, err);
      return nullptr;
    }
    auto *chunk = static_cast<PoolChunk *>(block);
    chunk->next = static_cast<PoolChunk *>(pool->chunks);
    chunk->n_records = n;
    pool->chunks = chunk;
    auto *first = static_cast<unsigned char *>(block) + kChunkHeader;
    for (size_t i = n; i-- > 0;) {
      void *rec = first + i * pool->rec_size;
      *static_cast<void **>(rec) = pool->free_list;
      pool->free_list = rec;
    }
    pool->n_free += n;
  }
  void *rec = pool->free_list;
  pool->free_list = *static_cast<void **>(rec);
  pool->n_free--;
  std::memset(rec, 0, pool->rec_size);
  return rec;
}

void JIX_VIZPoolFree(JIX_VIZ_POOL *pool, void *rec) {
  if (!pool || !rec) return;
  *static_cast<void **>(rec) = pool->free_list;
  pool->free_list = rec;
  pool->n_free++;
}

void JIX_VIZPoolFreeAll(JIX_VIZ_POOL *pool) {
  if (!pool) return;
  auto *chunk = static_cast<PoolChunk *>(pool->chunks);
  while (chunk) {
    PoolChunk *next = chunk->next;
    std::free(chunk);
    chunk = next;
  }
  pool->chunks = nullptr;
  pool->free_list = nullptr;
  pool->n_free = 0;
}

namespace {

// ---- Nodes ----------------------------------------------------------------

// Returns the node's own records (value text and pool records) and clears
// their pointers; the node itself and its children stay.
void release_parts(JIX_VIZ_CACHES *c, JIX_VIZ_VARINFO *n) {
  std::free(n->value);
  n->value = nullptr;
  JIX_VIZPoolFree(&c->pool_disppos, n->disp_pos);
  n->disp_pos = nullptr;
  JIX_VIZPoolFree(&c->pool_dispidx, n->disp_idx);
  n->disp_idx = nullptr;
  JIX_VIZPoolFree(&c->pool_qualifier, n->qualifier);
  n->qualifier = nullptr;
}

void free_list(JIX_VIZ_CACHES *c, JIX_VIZ_VARINFO *first);

void free_node(JIX_VIZ_CACHES *c, JIX_VIZ_VARINFO *n) {
  if (!n) return;
  free_list(c, n->child);
  n->child = nullptr;
  release_parts(c, n);
  JIX_VIZPoolFree(&c->pool_varinfo, n);
}

void free_list(JIX_VIZ_CACHES *c, JIX_VIZ_VARINFO *first) {
  while (first) {
    JIX_VIZ_VARINFO *next = first->next;
    free_node(c, first);
    first = next;
  }
}

// Value texts are the only parts outside the pools; at shutdown the pools go
// wholesale, so only these are walked.
void free_value_texts(JIX_VIZ_VARINFO *first) {
  for (JIX_VIZ_VARINFO *n = first; n; n = n->next) {
    std::free(n->value);
    n->value = nullptr;
    free_value_texts(n->child);
  }
}

void clear_flags(JIX_VIZ_VARINFO *first) {
  for (JIX_VIZ_VARINFO *n = first; n; n = n->next) {
    n->flags = 0;
    clear_flags(n->child);
  }
}

// ---- Reading records --------------------------------------------------------

// Reads a string field of any length: into a new malloc'ed text when keep is
// set (left null with *nomem set when it cannot be allocated; the text is
// then consumed all the same), else read and dropped.
int read_text(JIX_VIZ_PIPE fd, char **dst, bool keep, bool *nomem, JIX_VIZ_ERROR *err) {
  uint64_t n = 0;
  if (!viz_read_u64(fd, &n, err)) return 0;
  if (n >= static_cast<uint64_t>(PTRDIFF_MAX)) {
    bad_protocol(err);
    return 0;
  }
  // The text grows with what actually arrives, doubling from 64 KiB, so a
  // damaged length cannot ask for memory that the answer does not hold.
  char *text = nullptr;
  uint64_t cap = n < 65536 ? n : 65536, got = 0;
  if (keep) {
    text = static_cast<char *>(std::malloc(static_cast<size_t>(cap) + 1));
    if (!text) *nomem = true;
  }
  while (text && got < n) {
    if (got == cap) {
      cap = n - cap < cap ? n : 2 * cap;
      char *grown = static_cast<char *>(std::realloc(text, static_cast<size_t>(cap) + 1));
      if (!grown) {
        std::free(text);
        text = nullptr;
        *nomem = true;
        break;
      }
      text = grown;
    }
    if (!JIX_VIZCoreRead(fd, text + got, cap - got, err)) {
      std::free(text);
      return 0;
    }
    got = cap;
  }
  if (!text) {
    char scratch[4096];
    n -= got;
    while (n > 0) {
      const uint64_t chunk = n < sizeof scratch ? n : sizeof scratch;
      if (!JIX_VIZCoreRead(fd, scratch, chunk, err)) return 0;
      n -= chunk;
    }
    return 1;
  }
  text[n] = '\0';
  *dst = text;
  return 1;
}

// Takes a record from a pool when keep is set; null (with *nomem) when the
// pool is exhausted.
void *take(JIX_VIZ_POOL *pool, bool keep, bool *nomem) {
  if (!keep) return nullptr;
  JIX_VIZ_ERROR ignored{};
  void *rec = JIX_VIZPoolAlloc(pool, &ignored);
  if (!rec) *nomem = true;
  return rec;
}

// Reads one variable record (without its children) into the cleared node n.
// With keep unset nothing is allocated and the record is only consumed. A
// record whose parts could not all be allocated is consumed whole, returns
// its parts and fails with error 14; the child records that follow it are
// then the caller's to drop.
int read_record(JIX_VIZ_PIPE fd, JIX_VIZ_CACHES *c, JIX_VIZ_VARINFO *n, bool keep, JIX_VIZ_ERROR *err) {
  bool nomem = false;
  if (!JIX_VIZCoreReadString(fd, n->name, sizeof n->name, err)) return 0;
  if (!viz_read_u8(fd, &n->flags, err)) return 0;
  if (n->flags & JIX_VIZ_VI_VALUE) {
    UCHAR dims = 0;
    if (!viz_read_u8(fd, &dims, err)) return 0;
    const bool has_pos = (dims & JIX_VIZ_VI_DISPPOS) != 0;
    dims &= static_cast<UCHAR>(~JIX_VIZ_VI_DISPPOS);
    // A display position holds JIX_VIZ_MAX_DIMS subscripts; the byte could
    // say up to 127.
    if (dims > JIX_VIZ_MAX_DIMS) {
      bad_protocol(err);
      release_parts(c, n);
      return 0;
    }
    n->n_dim = dims;
    if (has_pos) {
      int64_t scratch[JIX_VIZ_MAX_DIMS];
      auto *pos = static_cast<int64_t *>(take(&c->pool_disppos, keep, &nomem));
      int64_t *into = pos ? pos : scratch;
      for (int i = 0; i < dims; ++i) {
        if (!viz_read_i64(fd, &into[i], err)) {
          JIX_VIZPoolFree(&c->pool_disppos, pos);
          release_parts(c, n);
          return 0;
        }
      }
      n->disp_pos = pos;
    }
    if (!viz_read_u64(fd, &n->ref, err) || !viz_read_u8(fd, &n->type, err) || !viz_read_u8(fd, &n->attr, err)) {
      release_parts(c, n);
      return 0;
    }
    if (n->attr & JIX_VIZ_VA_QUALIFIER) {
      char scratch[JIX_VIZ_QUALIFIER_SIZE];
      auto *q = static_cast<char *>(take(&c->pool_qualifier, keep, &nomem));
      n->qualifier = q;
      if (!JIX_VIZCoreReadString(fd, q ? q : scratch, JIX_VIZ_QUALIFIER_SIZE, err)) {
        release_parts(c, n);
        return 0;
      }
    }
    if (!read_text(fd, &n->value, keep, &nomem, err)) {
      release_parts(c, n);
      return 0;
    }
    if (n->n_dim != 0 && n->type != JIX_TYP_STRUCT) {
      char scratch[JIX_VIZ_DISPIDX_SIZE];
      auto *t = static_cast<char *>(take(&c->pool_dispidx, keep, &nomem));
      n->disp_idx = t;
      if (!JIX_VIZCoreReadString(fd, t ? t : scratch, JIX_VIZ_DISPIDX_SIZE, err)) {
        release_parts(c, n);
        return 0;
      }
    }
  }
  n->n_child = 0;
  if (n->flags & JIX_VIZ_VI_CHILDREN) {
    if (!viz_read_i32(fd, &n->n_child, err)) {
      release_parts(c, n);
      return 0;
    }
    // Child counts are signed on the wire; a negative one is no count.
    if (n->n_child < 0) {
      n->n_child = 0;
      bad_protocol(err);
      release_parts(c, n);
      return 0;
    }
  }
  if (nomem) {
    release_parts(c, n);
    JIX_VIZCoreErrorNosyscode(JIX_VIZ_ERR_NOMEM, err);
    return 0;
  }
  return 1;
}

// Reads and drops count records with all their children.
int drop_records(JIX_VIZ_PIPE fd, JIX_VIZ_CACHES *c, uint64_t count, JIX_VIZ_ERROR *err) {
  while (count > 0) {
    JIX_VIZ_VARINFO scratch{};
    if (!read_record(fd, c, &scratch, false, err)) return 0;
    --count;
    if (scratch.flags & JIX_VIZ_VI_CHILDREN) count += static_cast<uint64_t>(scratch.n_child);
  }
  return 1;
}

int read_list(JIX_VIZ_PIPE fd, JIX_VIZ_CACHES *c, int32_t count, int depth, JIX_VIZ_VARINFO **out,
              JIX_VIZ_ERROR *err);

// Reads one record with its children into a new node (*out). On a failure
// that is not fatal the record and its children have been consumed and
// *out is null.
int read_tree(JIX_VIZ_PIPE fd, JIX_VIZ_CACHES *c, int depth, JIX_VIZ_VARINFO **out, JIX_VIZ_ERROR *err) {
  *out = nullptr;
  if (depth > kMaxNesting) {
    bad_protocol(err);
    return 0;
  }
  JIX_VIZ_ERROR pool_err{};
  auto *n = static_cast<JIX_VIZ_VARINFO *>(JIX_VIZPoolAlloc(&c->pool_varinfo, &pool_err));
  if (!n) {
    // Consume the record and its children, then report the exhausted pool.
    if (!drop_records(fd, c, 1, err)) return 0;
    *err = pool_err;
    return 0;
  }
  if (!read_record(fd, c, n, true, err)) {
    const bool consumed = !fatal(*err);
    const bool kids = (n->flags & JIX_VIZ_VI_CHILDREN) != 0;
    const int32_t n_child = n->n_child;
    JIX_VIZPoolFree(&c->pool_varinfo, n);
    if (consumed && kids && n_child > 0) {
      JIX_VIZ_ERROR saved = *err;
      if (!drop_records(fd, c, static_cast<uint64_t>(n_child), err)) return 0;
      *err = saved;
    }
    return 0;
  }
  if ((n->flags & JIX_VIZ_VI_CHILDREN) && n->n_child > 0) {
    JIX_VIZ_VARINFO *kids = nullptr;
    if (!read_list(fd, c, n->n_child, depth + 1, &kids, err)) {
      if (fatal(*err)) {
        free_node(c, n);
        return 0;
      }
      // The children were consumed; the node stands without them.
      n->n_child = 0;
      n->flags &= JIX_VIZ_VI_VALUE;
      *err = JIX_VIZ_ERROR{};
    }
    n->child = kids;
  }
  *out = n;
  return 1;
}

// Reads count records as a new list. A failure that is not fatal consumes
// the rest of the count and leaves *out null.
int read_list(JIX_VIZ_PIPE fd, JIX_VIZ_CACHES *c, int32_t count, int depth, JIX_VIZ_VARINFO **out,
              JIX_VIZ_ERROR *err) {
  *out = nullptr;
  JIX_VIZ_VARINFO *first = nullptr, *last = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    JIX_VIZ_VARINFO *n = nullptr;
    if (!read_tree(fd, c, depth, &n, err)) {
      free_list(c, first);
      if (fatal(*err)) return 0;
      const JIX_VIZ_ERROR saved = *err;
      if (!drop_records(fd, c, static_cast<uint64_t>(count - i - 1), err)) return 0;
      *err = saved;
      return 0;
    }
    if (last)
      last->next = n;
    else
      first = n;
    last = n;
  }
  *out = first;
  return 1;
}

// ---- Merging ----------------------------------------------------------------

// Applies the incoming record r (a node read with read_tree) to the cached
// node n and frees r.
void apply(JIX_VIZ_CACHES *c, JIX_VIZ_VARINFO *n, JIX_VIZ_VARINFO *r) {
  n->flags = r->flags;
  if (r->flags & JIX_VIZ_VI_VALUE) {
    release_parts(c, n);
    n->disp_pos = r->disp_pos;
    n->disp_idx = r->disp_idx;
    n->qualifier = r->qualifier;
    n->value = r->value;
    r->disp_pos = nullptr;
    r->disp_idx = nullptr;
    r->qualifier = nullptr;
    r->value = nullptr;
    std::memcpy(n->name, r->name, sizeof n->name);
    n->type = r->type;
    n->n_dim = r->n_dim;
    n->attr = r->attr;
    n->ref = r->ref;
  }
  if ((r->flags & JIX_VIZ_VI_CHILDREN) && (r->flags & JIX_VIZ_VI_NEWKIDS)) {
    free_list(c, n->child);
    n->child = r->child;
    n->n_child = r->n_child;
    r->child = nullptr;
  } else if (r->flags & JIX_VIZ_VI_CHILDREN) {
    // One record per existing child, in order. A sender that sends fewer
    // leaves the rest unchanged; extra records are dropped.
    JIX_VIZ_VARINFO *kid = n->child;
    JIX_VIZ_VARINFO *rk = r->child;
    r->child = nullptr;
    while (kid && rk) {
      JIX_VIZ_VARINFO *rnext = rk->next;
      rk->next = nullptr;
      apply(c, kid, rk);
      kid = kid->next;
      rk = rnext;
    }
    for (; kid; kid = kid->next) {
      kid->flags = 0;
      clear_flags(kid->child);
    }
    free_list(c, rk);
  } else {
    clear_flags(n->child);
  }
  free_node(c, r);
}

// The heap identifier in a heap variable's name, or -1.
int64_t heap_id(const char *name) {
  static const char *const prefixes[] = {"<PtrHeapVar", "<ObjHeapVar"};
  for (const char *p : prefixes) {
    const size_t len = std::strlen(p);
    if (std::strncmp(name, p, len) != 0) continue;
    const char *d = name + len;
    if (*d < '0' || *d > '9') return -1;
    int64_t id = 0;
    for (; *d >= '0' && *d <= '9'; ++d) {
      id = id * 10 + (*d - '0');
      if (id > UINT32_MAX) return -1;
    }
    return id;
  }
  return -1;
}

// The sender's order: heap variables by identifier, others by name in byte
// order.
int compare(bool heap, const char *a, const char *b) {
  if (heap) {
    const int64_t ia = heap_id(a), ib = heap_id(b);
    if (ia >= 0 && ib >= 0) return ia < ib ? -1 : ia > ib ? 1 : 0;
  }
  return std::strcmp(a, b);
}

// Merges n incoming top-level records into the cached list *first. A
// failure that is not fatal consumes the remaining records and fails.
int merge(JIX_VIZ_PIPE fd, JIX_VIZ_CACHES *c, bool heap, int32_t count, JIX_VIZ_VARINFO **first, bool *changed,
          JIX_VIZ_ERROR *err) {
  JIX_VIZ_VARINFO **link = first;  // the link that points at the cursor
  for (int32_t i = 0; i < count; ++i) {
    JIX_VIZ_VARINFO *r = nullptr;
    if (!read_tree(fd, c, 0, &r, err)) {
      if (fatal(*err)) return 0;
      const JIX_VIZ_ERROR saved = *err;
      if (!drop_records(fd, c, static_cast<uint64_t>(count - i - 1), err)) return 0;
      *err = saved;
      return 0;
    }
    for (;;) {
      JIX_VIZ_VARINFO *cur = *link;
      const int cmp = cur ? compare(heap, r->name, cur->name) : -1;
      if (cmp == 0) {
        apply(c, cur, r);
        if (cur->flags & (JIX_VIZ_VI_VALUE | JIX_VIZ_VI_CHILDREN)) *changed = true;
        link = &cur->next;
        break;
      }
      if (cmp < 0) {
        r->next = cur;
        *link = r;
        link = &r->next;
        *changed = true;
        break;
      }
      *link = cur->next;
      cur->next = nullptr;
      free_node(c, cur);
      *changed = true;
    }
  }
  if (*link) {
    free_list(c, *link);
    *link = nullptr;
    *changed = true;
  }
  return 1;
}

int32_t list_length(const JIX_VIZ_VARINFO *n) {
  int32_t k = 0;
  for (; n; n = n->next) ++k;
  return k;
}

// ---- Levels -----------------------------------------------------------------

int read_level_record(JIX_VIZ_PIPE fd, JIX_VIZ_STACK_LEVEL *lv, JIX_VIZ_ERROR *err) {
  if (!viz_read_i32(fd, &lv->level, err) || !viz_read_u8(fd, &lv->flags, err)) return 0;
  if ((lv->flags & JIX_VIZ_LV_ROUTINE) && !JIX_VIZCoreReadString(fd, lv->routine, sizeof lv->routine, err)) return 0;
  if (lv->flags & JIX_VIZ_LV_POSITION) {
    if (!viz_read_u8(fd, &lv->pos_flags, err)) return 0;
    if ((lv->pos_flags & JIX_VIZ_POS_FILE) && !JIX_VIZCoreReadString(fd, lv->file, sizeof lv->file, err)) return 0;
    if ((lv->pos_flags & JIX_VIZ_POS_LINE) && !viz_read_i32(fd, &lv->line, err)) return 0;
  }
  lv->n_vars = 0;
  if ((lv->flags & JIX_VIZ_LV_VARS) && !viz_read_i32(fd, &lv->n_vars, err)) return 0;
  if (lv->n_vars < 0) {
    lv->n_vars = 0;
    bad_protocol(err);
    return 0;
  }
  return 1;
}

// Frees the variables of the levels from index `from` on and clears them.
void drop_levels(JIX_VIZ_CACHES *c, int32_t from) {
  JIX_VIZ_STACK_CACHE &s = c->stack;
  for (int32_t k = from; k < s.n_levels; ++k) {
    free_list(c, s.levels[k].vars);
    std::memset(&s.levels[k], 0, sizeof s.levels[k]);
  }
  if (from < s.n_levels) s.n_levels = from;
}

bool grow_levels(JIX_VIZ_STACK_CACHE &s, int32_t n) {
  if (s.capacity >= n) return true;
  int64_t cap = s.capacity < kInitialLevels ? kInitialLevels : s.capacity;
  while (cap < n) cap *= 2;
  auto *a = static_cast<JIX_VIZ_STACK_LEVEL *>(std::calloc(static_cast<size_t>(cap), sizeof(JIX_VIZ_STACK_LEVEL)));
  if (!a) return false;
  if (s.levels && s.n_levels > 0) std::memcpy(a, s.levels, static_cast<size_t>(s.n_levels) * sizeof *a);
  std::free(s.levels);
  s.levels = a;
  s.capacity = static_cast<int32_t>(cap);
  return true;
}

// Keeps each frame's entry from index 2 up in step with the sender when the
// stack grew or shrank below a fixed number of listed levels: index 2 must
// hold level number depth - n + 3.
void anchor_levels(JIX_VIZ_CACHES *c, int32_t n, int32_t depth) {
  JIX_VIZ_STACK_CACHE &s = c->stack;
  int32_t cnt = s.n_levels;
  if (cnt <= 2 || n <= 2) return;
  s.changed = 1;
  const int64_t want = static_cast<int64_t>(depth) - n + 3;
  const int64_t have = s.levels[2].level;
  if (have > want) {
    const int64_t sh = have - want;
    if (sh > n - 2) {
      drop_levels(c, 2);
      return;
    }
    if (sh > n - cnt) {
      drop_levels(c, static_cast<int32_t>(cnt - (sh - (n - cnt))));
      cnt = s.n_levels;
    }
    const auto shift = static_cast<int32_t>(sh);
    std::memmove(&s.levels[2 + shift], &s.levels[2], static_cast<size_t>(cnt - 2) * sizeof s.levels[0]);
    std::memset(&s.levels[2], 0, static_cast<size_t>(shift) * sizeof s.levels[0]);
    s.n_levels = cnt + shift;
  } else if (want > have) {
    const int64_t sh = want - have;
    if (sh >= cnt - 2) {
      drop_levels(c, 2);
      return;
    }
    const auto shift = static_cast<int32_t>(sh);
    for (int32_t k = 2; k < 2 + shift; ++k) free_list(c, s.levels[k].vars);
    std::memmove(&s.levels[2], &s.levels[2 + shift], static_cast<size_t>(cnt - 2 - shift) * sizeof s.levels[0]);
    std::memset(&s.levels[cnt - shift], 0, static_cast<size_t>(shift) * sizeof s.levels[0]);
    s.n_levels = cnt - shift;
  }
}

// Reads and drops r level records with their variables.
int drop_level_records(JIX_VIZ_PIPE fd, JIX_VIZ_CACHES *c, int64_t r, JIX_VIZ_ERROR *err) {
  for (; r > 0; --r) {
    JIX_VIZ_STACK_LEVEL scratch{};
    if (!read_level_record(fd, &scratch, err)) return 0;
    if (!drop_records(fd, c, static_cast<uint64_t>(scratch.n_vars), err)) return 0;
  }
  return 1;
}

// Drops the stack cache after a reset by the sender (e is clear) or a
// failure that is not fatal (the r level records still due are consumed
// first), and asks for a full refresh.
int stack_reset(JIX_VIZ_PIPE fd, JIX_VIZ_CACHES *c, int64_t r, JIX_VIZ_STACK_INFO *info, JIX_VIZ_ERROR &e) {
  if (fatal(e)) return 0;
  if (!drop_level_records(fd, c, r, &e)) return 0;
  drop_levels(c, 0);
  c->stack.changed = 1;
  c->stack.full_refresh = 1;
  info->levels = 0;
  info->depth = 0;
  info->reset = 1;
  info->changed = 1;
  info->level = nullptr;
  e = JIX_VIZ_ERROR{};
  return 1;
}

}  // namespace

// ---- Caches -------------------------------------------------------------------

void viz_caches_init(JIX_VIZ_CACHES *c) {
  JIX_VIZPoolInit(&c->pool_varinfo, sizeof(JIX_VIZ_VARINFO), kNodesPerChunk);
  JIX_VIZPoolInit(&c->pool_disppos, JIX_VIZ_MAX_DIMS * sizeof(int64_t), kDispPosPerChunk);
  JIX_VIZPoolInit(&c->pool_dispidx, JIX_VIZ_DISPIDX_SIZE, kDispIdxPerChunk);
  JIX_VIZPoolInit(&c->pool_qualifier, JIX_VIZ_QUALIFIER_RECORD, kQualifierPerChunk);
  c->sysv = JIX_VIZ_VARINFO_CACHE{};
  c->heap = JIX_VIZ_VARINFO_CACHE{};
  c->stack = JIX_VIZ_STACK_CACHE{};
}

void viz_caches_free(JIX_VIZ_CACHES *c) {
  free_value_texts(c->sysv.first);
  free_value_texts(c->heap.first);
  for (int32_t k = 0; k < c->stack.n_levels; ++k) free_value_texts(c->stack.levels[k].vars);
  JIX_VIZPoolFreeAll(&c->pool_varinfo);
  JIX_VIZPoolFreeAll(&c->pool_disppos);
  JIX_VIZPoolFreeAll(&c->pool_dispidx);
  JIX_VIZPoolFreeAll(&c->pool_qualifier);
  std::free(c->stack.levels);
  c->sysv = JIX_VIZ_VARINFO_CACHE{};
  c->heap = JIX_VIZ_VARINFO_CACHE{};
  c->stack = JIX_VIZ_STACK_CACHE{};
}

int viz_read_varinfo_global(JIX_VIZ_PIPE fd, JIX_VIZ_CACHES *c, int code, JIX_VIZ_VARINFO_LIST *list,
                            JIX_VIZ_ERROR *err) {
  JIX_VIZ_ERROR e{};
  JIX_VIZ_VARINFO_LIST scratch{};
  if (!list) list = &scratch;
  if (code != JIX_VIZ_RESP_VARINFO_SYSV && code != JIX_VIZ_RESP_VARINFO_HEAP) {
    bad_protocol(&e);
    report(err, e);
    return 0;
  }
  JIX_VIZ_VARINFO_CACHE &cache = code == JIX_VIZ_RESP_VARINFO_HEAP ? c->heap : c->sysv;
  UCHAR changed = 0;
  if (!viz_read_u8(fd, &changed, &e)) {
    report(err, e);
    return 0;
  }
  if (!changed) {
    clear_flags(cache.first);
    cache.changed = 0;
    list->count = cache.count;
    list->reset = 0;
    list->changed = 0;
    list->list = cache.first;
    return 1;
  }
  int32_t count = 0;
  UCHAR reset = 0;
  if (!viz_read_i32(fd, &count, &e) || !viz_read_u8(fd, &reset, &e)) {
    report(err, e);
    return 0;
  }
  if (count < 0) {
    bad_protocol(&e);
    report(err, e);
    return 0;
  }
  if (!reset) {
    cache.changed = 0;
    bool merged_changed = false;
    if (merge(fd, c, code == JIX_VIZ_RESP_VARINFO_HEAP, count, &cache.first, &merged_changed, &e)) {
      cache.count = list_length(cache.first);
      cache.changed = merged_changed ? 1 : 0;
      list->count = cache.count;
      list->reset = 0;
      list->changed = cache.changed;
      list->list = cache.first;
      return 1;
    }
    if (fatal(e)) {
      report(err, e);
      return 0;
    }
    // The rest of the answer was consumed; start over with a full refresh.
  }
  free_list(c, cache.first);
  cache.first = nullptr;
  cache.count = 0;
  cache.changed = 1;
  cache.full_refresh = 1;
  list->count = 0;
  list->reset = 1;
  list->changed = 1;
  list->list = nullptr;
  return 1;
}

int viz_read_stack_info(JIX_VIZ_PIPE fd, JIX_VIZ_CACHES *c, JIX_VIZ_STACK_INFO *info, JIX_VIZ_ERROR *err) {
  JIX_VIZ_ERROR e{};
  JIX_VIZ_STACK_INFO scratch{};
  if (!info) info = &scratch;
  JIX_VIZ_STACK_CACHE &s = c->stack;
  UCHAR changed = 0;
  if (!viz_read_u8(fd, &changed, &e)) {
    report(err, e);
    return 0;
  }
  if (!changed) {
    for (int32_t k = 0; k < s.n_levels; ++k) {
      s.levels[k].flags = 0;
      clear_flags(s.levels[k].vars);
    }
    s.changed = 0;
    info->levels = s.n_levels;
    info->depth = s.n_levels > 0 ? s.levels[s.n_levels - 1].level : 0;
    info->reset = 0;
    info->changed = 0;
    info->level = s.levels;
    return 1;
  }
  int32_t n = 0, depth = 0;
  UCHAR reset = 0;
  if (!viz_read_i32(fd, &n, &e) || !viz_read_i32(fd, &depth, &e) || !viz_read_u8(fd, &reset, &e)) {
    report(err, e);
    return 0;
  }
  if (n < 0) {
    bad_protocol(&e);
    report(err, e);
    return 0;
  }
  if (reset) {
    const int ok = stack_reset(fd, c, 0, info, e);
    report(err, e);
    return ok;
  }
  s.changed = 0;
  if (!grow_levels(s, n)) {
    JIX_VIZCoreErrorErrno(JIX_VIZ_ERR_NOMEM, &e);
    const int ok = stack_reset(fd, c, n, info, e);
    report(err, e);
    return ok;
  }
  anchor_levels(c, n, depth);
  if (s.n_levels > n) {
    drop_levels(c, n);
    s.changed = 1;
  } else {
    for (int32_t k = s.n_levels; k < n; ++k) std::memset(&s.levels[k], 0, sizeof s.levels[k]);
  }
  const int32_t old = s.n_levels;
  s.n_levels = n;

  // New levels, from the top down to the old count.
  for (int32_t k = n - 1; k >= old; --k) {
    JIX_VIZ_STACK_LEVEL &lv = s.levels[k];
    std::memset(&lv, 0, sizeof lv);
    // On a failure the levels read above k go with their variables; k
    // itself holds none.
    if (!read_level_record(fd, &lv, &e)) {
      drop_levels(c, k);
      report(err, e);
      return 0;
    }
    s.changed = 1;
    if ((lv.flags & JIX_VIZ_LV_VARS) && lv.n_vars > 0 && !read_list(fd, c, lv.n_vars, 0, &lv.vars, &e)) {
      drop_levels(c, k);
      if (fatal(e)) {
        report(err, e);
        return 0;
      }
      const int ok = stack_reset(fd, c, k, info, e);
      report(err, e);
      return ok;
    }
  }
  // Levels the cache held, from old - 1 down to the main program.
  for (int32_t k = old - 1; k >= 0; --k) {
    JIX_VIZ_STACK_LEVEL &lv = s.levels[k];
    JIX_VIZ_STACK_LEVEL in{};
    if (!read_level_record(fd, &in, &e)) {
      report(err, e);
      return 0;
    }
    lv.level = in.level;
    lv.flags = in.flags;
    if (in.flags & JIX_VIZ_LV_ROUTINE) {
      free_list(c, lv.vars);
      lv = in;
      lv.vars = nullptr;
      s.changed = 1;
      if ((in.flags & JIX_VIZ_LV_VARS) && in.n_vars > 0 && !read_list(fd, c, in.n_vars, 0, &lv.vars, &e)) {
        lv.n_vars = 0;
        if (fatal(e)) {
          report(err, e);
          return 0;
        }
        const int ok = stack_reset(fd, c, k, info, e);
        report(err, e);
        return ok;
      }
      continue;
    }
    if (in.flags & JIX_VIZ_LV_POSITION) {
      s.changed = 1;
      lv.pos_flags = in.pos_flags;
      if (in.pos_flags & JIX_VIZ_POS_FILE) std::memcpy(lv.file, in.file, sizeof lv.file);
      if (in.pos_flags & JIX_VIZ_POS_LINE) lv.line = in.line;
    }
    if (in.flags & JIX_VIZ_LV_VARS) {
      lv.flags &= static_cast<UCHAR>(~JIX_VIZ_LV_VARS);
      bool merged_changed = false;
      if (!merge(fd, c, false, in.n_vars, &lv.vars, &merged_changed, &e)) {
        if (fatal(e)) {
          report(err, e);
          return 0;
        }
        const int ok = stack_reset(fd, c, k, info, e);
        report(err, e);
        return ok;
      }
      lv.n_vars = list_length(lv.vars);
      if (merged_changed) {
        lv.flags |= JIX_VIZ_LV_VARS;
        s.changed = 1;
      }
    } else {
      clear_flags(lv.vars);
    }
  }
  info->levels = n;
  info->depth = depth;
  info->reset = 0;
  info->changed = s.changed;
  info->level = s.levels;
  return 1;
}

int JIX_VIZReadVarInfoGlobal(int code, JIX_VIZ_HANDLE *h, JIX_VIZ_VARINFO_LIST *list, JIX_VIZ_ERROR *err) {
  if (!h) {
    JIX_VIZCoreErrorNosyscode(JIX_VIZ_ERR_NOT_INIT, err);
    return 0;
  }
  return viz_read_varinfo_global(h->response, &h->caches, code, list, err);
}

int JIX_VIZReadStackInfo(JIX_VIZ_HANDLE *h, JIX_VIZ_STACK_INFO *info, JIX_VIZ_ERROR *err) {
  if (!h) {
    JIX_VIZCoreErrorNosyscode(JIX_VIZ_ERR_NOT_INIT, err);
    return 0;
  }
  return viz_read_stack_info(h->response, &h->caches, info, err);
}

void JIX_VIZFormatDisplayIndex(const JIX_VIZ_VARINFO *node, char *buf) {
  if (!buf) return;
  buf[0] = '\0';
  if (!node || node->n_dim == 0) return;
  const int dims = node->n_dim > JIX_VIZ_MAX_DIMS ? JIX_VIZ_MAX_DIMS : node->n_dim;
  size_t at = 0;
  for (int i = 0; i < dims; ++i) {
    const int64_t sub = node->disp_pos ? node->disp_pos[i] : 0;
    at += static_cast<size_t>(
        std::snprintf(buf + at, JIX_VIZ_DISPIDX_FMT_SIZE - at, i == 0 ? "[ %" PRId64 : ", %" PRId64, sub));
  }
  std::snprintf(buf + at, JIX_VIZ_DISPIDX_FMT_SIZE - at, " ]");
}
