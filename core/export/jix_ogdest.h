/*
 * Destinations of object graphics: the cache of device objects that every
 * destination keeps for the graphics drawn into it.
 *
 * The device objects that atoms make through the slots of a destination's
 * Device Services table (lights, polygons, polylines, images, textures, text,
 * shaders) live in the destination's JIX_GR_CACHE, keyed by the heap
 * identifier of the graphic that owns them, each with the function that
 * destroys it. One graphic may own several entries in one destination; they
 * are adjacent in their chain, in the order they were inserted.
 */
#ifndef JIX_EXPORT_OGDEST_H
#define JIX_EXPORT_OGDEST_H

JIX_BEGIN_DECLS

typedef struct _jix_gr_cache_entry JIX_GR_CACHE_ENTRY;

/* Called before an entry is destroyed; 0 vetoes the destruction. */
typedef int (*JIX_GR_CACHE_PREDESTROY_FN)(JIX_GR_CACHE_ENTRY *entry, int action, JIX_ERRSTATE *errstate);
/* Lets an entry refresh itself from its graphic. */
typedef void (*JIX_GR_CACHE_UPDATE_FN)(JIX_GR_SRCDEST_DATA *dest, JIX_GR_CACHE_ENTRY *entry, JIX_HEAPVAR *graphic,
                                       JIX_LONG value, JIX_ERRSTATE *errstate);

struct _jix_gr_cache_entry {
  JIX_GR_CACHE_ENTRY *next;              /* next entry of the bucket chain */
  JIX_ULONG key;                         /* heap identifier of the owning graphic */
  void *object;                          /* the device object */
  JIX_DS_DESTROY_FN destroy;             /* frees object, called with the destination's context */
  uintptr_t owner_word;                  /* the owner's; the cache never reads it */
  JIX_GR_CACHE_PREDESTROY_FN predestroy; /* or null */
  JIX_GR_CACHE_UPDATE_FN update;         /* or null */
  void *owner_link;                      /* the owner's (atoms chain their entries) */
  JIX_LONG owner_tag;                    /* the owner's (which part of the graphic) */
};

/* One block: these fields, then the size bucket heads that buckets points at.
   An entry lies in bucket key % size; each chain is in ascending key order. */
typedef struct {
  JIX_GR_CACHE_ENTRY **buckets;
  JIX_LONG64 count;   /* linked entries */
  JIX_LONG size;      /* buckets: 1051 for a new table */
  JIX_LONG threshold; /* the table grows when count exceeds it */
} JIX_GR_CACHE;

/* Links device object under key in the cache of the destination object (made
   on first use), reusing entry when given (it must be linked nowhere).
   Returns the entry, or null when an allocation failed (reported through
   action and errstate; the caller then destroys object itself). */
JIX_EXPORT JIX_GR_CACHE_ENTRY *JIX_igSrcDestCacheInsert(JIX_HEAPVAR *dest, JIX_ULONG key, void *object,
                                                        JIX_DS_DESTROY_FN destroy, JIX_GR_CACHE_ENTRY *entry,
                                                        int action, JIX_ERRSTATE *errstate);
/* The first entry of key, or null; *previous (when given) its predecessor in
   the chain, null when it heads the chain or nothing was found. sd, when
   given, is dest's instance part. */
JIX_EXPORT JIX_GR_CACHE_ENTRY *JIX_igSrcDestCacheSeek(JIX_HEAPVAR *dest, JIX_ULONG key, JIX_GR_SRCDEST_DATA *sd,
                                                      JIX_GR_CACHE_ENTRY **previous);
/* Unlinks entry (previous as Seek gave it, or null to search for it) without
   destroying it; the entry is the caller's again. */
JIX_EXPORT void igSrcDestCacheRemove(JIX_HEAPVAR *dest, JIX_GR_CACHE_ENTRY *entry, JIX_GR_CACHE_ENTRY *previous);
/* Destroys and removes every entry of key in every live destination, newest
   destination first. 1, or 0 when a pre-destroy callback vetoed (the walk
   stops there). */
JIX_EXPORT int JIX_igSrcDestDestroyAll(JIX_ULONG key, int action, JIX_ERRSTATE *errstate);
/* Calls the update callback of every entry of graphic (those that have one)
   in every live destination, newest destination first, with the
   destination's instance part, the entry, graphic, value and errstate. */
JIX_EXPORT void JIX_igSrcDestUpdateAll(JIX_HEAPVAR *graphic, JIX_LONG value, JIX_ERRSTATE *errstate);

JIX_END_DECLS

#endif
