/*
 * jix_ipcclient.h — the shared-memory client library libjix_ipcclient.so:
 * named memory shared between processes, on the system's shared-memory
 * objects (shm_open and mmap). libjix_gmem.so loads it by name.
 *
 * A segment name becomes the object "/jixgmem." followed by the name as the
 * caller spelled it when that fits one file name (NAME_MAX), else followed
 * by a fixed-length hash of the whole name, so two long names never meet in
 * one object. Names with a '/' cannot be objects and are refused.
 *
 * The process that made an object removes it when the process ends or
 * unloads the library, unless it destroyed it before; processes that only
 * opened it leave it to its maker. Behind the bytes asked for, a new object
 * carries its maker's mark (64 bytes: the process id and its start time),
 * so that an object whose maker was killed can be told apart: the first
 * segment a process maps removes every object of its user whose maker has
 * ended (also objects without a mark whose name _GMEM$<pid>$<n> carries the
 * id of a process that is gone).
 */
#ifndef JIX_IPCCLIENT_H
#define JIX_IPCCLIENT_H

#include <stdint.h>

#ifdef __cplusplus
#define JIX_IPC_API extern "C" __attribute__((visibility("default")))
#else
#define JIX_IPC_API extern __attribute__((visibility("default")))
#endif

/* Error codes of the error record. */
#define JIX_IPC_ERR_UNMAP 1   /* the mapping could not be released */
#define JIX_IPC_ERR_DESTROY 2 /* the object could not be removed */
#define JIX_IPC_ERR_CREATE 3  /* the object could not be created or opened */
#define JIX_IPC_ERR_MAP 4     /* the object could not be mapped (or is smaller than asked) */
#define JIX_IPC_ERR_LENGTH 5  /* the new object's length could not be set */
#define JIX_IPC_ERR_CLOSE 6   /* the object's descriptor could not be closed */
/* Error kinds: 2 means sys_errno holds the system's error number. */
#define JIX_IPC_KIND_NONE 0
#define JIX_IPC_KIND_SYSTEM 2

typedef struct {
  int32_t code;
  int32_t kind;
  int32_t sys_errno;
} JIX_IPC_ERROR;

/* What the library keeps of one mapping; the caller only reads base. */
#define JIX_IPC_DESCRIPTOR_SIZE 1064
typedef struct {
  void *base;
  uint64_t size;
  char object_name[1048];
} JIX_IPC_DESCRIPTOR;

/* attempt 0 creates the object, or opens it when it exists; attempt 1 only
   opens it. A new object gets size bytes, its memory reserved (a system
   that cannot supply them refuses the mapping); an existing one must be at
   least that long. Nonzero on success (descriptor->base holds at least size
   bytes shared under the name), zero with the error record filled. */
JIX_IPC_API int JIX_IPCClientShmGetSegment(const char *name, uint64_t size, int attempt,
                                           JIX_IPC_DESCRIPTOR *descriptor, JIX_IPC_ERROR *error);
/* Unmaps; with destroy also removes the object (one that another process
   already removed counts as removed). Nonzero on success. */
JIX_IPC_API int JIX_IPCClientShmFreeSegment(JIX_IPC_DESCRIPTOR *descriptor, int destroy, JIX_IPC_ERROR *error);
/* Removes now the names of the objects this process made and has not
   destroyed (their mappings stay), for a process about to end without its
   exit handlers (_exit). */
JIX_IPC_API void JIX_IPCClientRemoveMadeObjects(void);
/* Removes now every object of this user whose maker has ended without
   removing it (a server calls it when its client has gone). */
JIX_IPC_API void JIX_IPCClientRemoveOrphanedObjects(void);
/* The text of an error code, and of a system error number. */
JIX_IPC_API const char *JIX_IPCClientGetErrorString(int code);
JIX_IPC_API const char *JIX_IPCClientGetSyserrorString(int sys_errno);

#ifdef __cplusplus
static_assert(sizeof(JIX_IPC_DESCRIPTOR) == JIX_IPC_DESCRIPTOR_SIZE, "the descriptor is 1064 bytes");
static_assert(sizeof(JIX_IPC_ERROR) == 12, "the error record is 12 bytes");
#endif

#endif /* JIX_IPCCLIENT_H */
