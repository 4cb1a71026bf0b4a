/*
 * Gridding of scattered values through a triangulation of their points.
 */
#ifndef JIX_EXPORT_GRID_H
#define JIX_EXPORT_GRID_H

JIX_BEGIN_DECLS

/* TRIGRID with the built-in function signature: the argument count, the
   argument vector and the keyword block of the call (see jix_keyword.h).
   Returns the gridded values as a new temporary, or, with INPUT, the INPUT
   variable itself updated in place. Errors are raised with MSG_LONGJMP.
   Not re-entrant: a call made while one is running is refused. */
JIX_EXPORT JIX_VPTR JIX_grid(int argc, JIX_VPTR *argv, char *argk);

JIX_END_DECLS

#endif /* JIX_EXPORT_GRID_H */
