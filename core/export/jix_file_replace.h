/*
 * Whole files written beside the file they replace, as SAVE writes them,
 * for the extension modules' own writers.
 */
#ifndef JIX_EXPORT_FILE_REPLACE_H
#define JIX_EXPORT_FILE_REPLACE_H

JIX_BEGIN_DECLS

/* JIX_FileReplaceOpen: makes the new file for path in its folder, copies
 * its name and the target's into temp and target (room bytes each), and
 * returns its descriptor; JIX_FILE_REPLACE_IN_PLACE when the file is to be
 * written where it is; -1 with errno on failure. JIX_FileReplaceCommit puts
 * the complete new file in place (0 with errno when that fails, the new
 * file then removed); JIX_FileReplaceAbandon removes it. */
#define JIX_FILE_REPLACE_IN_PLACE (-2)
JIX_EXPORT int JIX_FileReplaceOpen(const char *path, char *temp, char *target, size_t room);
JIX_EXPORT int JIX_FileReplaceCommit(const char *temp, const char *target);
JIX_EXPORT void JIX_FileReplaceAbandon(const char *temp);

JIX_END_DECLS

#endif
