/*
 * Memory: the allocator family (every block carries a header with its size;
 * process-wide statistics), permanent memory carved from large chunks, and
 * link-node pools of fixed-size records.
 */
#ifndef JIX_EXPORT_MEMORY_H
#define JIX_EXPORT_MEMORY_H

JIX_BEGIN_DECLS

JIX_EXPORT void *JIX_MemAlloc(size_t n, const char *description, int action);
JIX_EXPORT void *JIX_MemAllocErrstate(size_t n, const char *description, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT void *JIX_MemAllocMSG_RET(size_t n, const char *description);
JIX_EXPORT void *JIX_MemAllocMSG_LONGJMP(size_t n, const char *description);
JIX_EXPORT void *JIX_MemAllocMSG_INFO(size_t n, const char *description);
JIX_EXPORT void *JIX_MemAllocQuiet(size_t n);

JIX_EXPORT void *JIX_MemReallocErrstate(void *ptr, size_t n, const char *description, int action,
                                        JIX_ERRSTATE *errstate);
JIX_EXPORT void *JIX_MemRealloc(void *ptr, size_t n, const char *description, int action);

JIX_EXPORT void JIX_MemFree(void *m, const char *description, int action);
JIX_EXPORT int JIX_MemFreeErrstate(void *m, const char *description, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT void JIX_MemFreeMSG_RET(void *m, const char *description);
JIX_EXPORT void JIX_MemFreeMSG_LONGJMP(void *m, const char *description);
JIX_EXPORT void JIX_MemFreeMSG_INFO(void *m, const char *description);
JIX_EXPORT void JIX_MemFreeQuiet(void *m);
/* Gives the large blocks the allocator keeps for reuse back to the system:
   a host calls it when the work that freed them is done. */
JIX_EXPORT void JIX_MemReleaseCache(void);

JIX_EXPORT void *JIX_MemAllocPermErrstate(size_t n, const char *description, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT void *JIX_MemAllocPerm(size_t n, const char *description, int action);

JIX_EXPORT void *JIX_LinkNodeAlloc(JIX_LINKNODE_POOL *pool, JIX_MEMINT n, size_t node_size, const char *description,
                                   int action, JIX_ERRSTATE *errstate);
JIX_EXPORT void JIX_LinkNodeFree(JIX_LINKNODE_POOL *pool, void *node, size_t node_size);
JIX_EXPORT JIX_MEMINT JIX_LinkNodeFreeLength(JIX_LINKNODE_POOL *pool);
JIX_EXPORT int JIX_LinkNodePoolAdd(JIX_LINKNODE_POOL *pool, JIX_MEMINT n, size_t node_size, const char *description,
                                   int action, JIX_ERRSTATE *errstate);

/* HELP's MEMORY listing. */
JIX_EXPORT void JIX_MemHelp(void);

JIX_END_DECLS

#endif /* JIX_EXPORT_MEMORY_H */
