// The engine's debug snapshot: variable-information records from pools,
// refreshed in place on the interpreter's thread, with change flags that mark
// only what differs, and the store of a value typed in the environment.
//
// A record is named on the link by a 32-bit reference taken from a table of
// the snapshot's live records; a freed record's reference names nothing.
#pragma once

#include <cstdint>

#include "jix_qax_pipe.h"

// The process's own snapshot.
QAX_DEBUG_SNAPSHOT *qaxEngineSnapshot();
// The report hook of the run loop: refreshes frames and system variables.
void qaxVarInfoRefreshReport(const char *routine, int line, const char *file);
// The execute hook of a value update.
void qaxVarInfoUpdateValue(uint32_t reference, const char *text);
// The reference of a live record of the snapshot (0 for any other record),
// and the record a reference names (null when it names none).
uint32_t QAX_VarInfoReference(const QAX_VARINFO *record);
QAX_VARINFO *QAX_VarInfoFromReference(uint32_t reference);
// Records of the snapshot that are alive now.
size_t qaxVarInfoLiveCount();

// The value text of a descriptor (or of a scalar of type at data) into dest.
void QAX_VarInfoValueText(JIX_VPTR v, int type, void *data, char dest[256]);
// A record for a named variable (hv null) or a heap variable; null on failure.
QAX_VARINFO *QAX_VarInfoCreate(int scope, JIX_VPTR v, JIX_HEAPVAR *hv, void *data, int bits, JIX_IDENT *name,
                               JIX_IDENT *cls, int depth);
int QAX_VarInfoBuildChildren(QAX_VARINFO *record, JIX_VPTR v, void *data, int bits, int depth);
int QAX_VarInfoRefresh(QAX_VARINFO *record, JIX_VPTR v, JIX_HEAPVAR *hv, void *data, int bits, JIX_IDENT *name,
                       JIX_IDENT *cls, int depth);
// Merges the system variables into the snapshot's set; 0 on failure.
int QAX_VarInfoMerge(QAX_VARINFO_SET *set, int *changed);
int QAX_VarInfoGrowFrames(QAX_DEBUG_SNAPSHOT *snap, int wanted);
void QAX_VarInfoFreeFrames(QAX_DEBUG_SNAPSHOT *snap, int from);
int QAX_VarInfoResizeFrames(QAX_DEBUG_SNAPSHOT *snap, int depth);
int QAX_VarInfoRefreshFrames(int full, int deep);
int QAX_VarInfoRefreshSysvars(int full);
int QAX_VarInfoSetValue(uint32_t reference, const char *text);
QAX_VARINFO_SET *QAX_VarInfoFindSet(int scope);
QAX_VARINFO *QAX_VarInfoTopLevel(QAX_VARINFO_SET *set, const QAX_VARINFO *record);
// The top-level variable of a record: its descriptor and the address of its
// value (array data, or the value itself); 0 when not found, 2 when it is
// read-only.
int QAX_VarInfoLocate(const QAX_VARINFO *top, JIX_VPTR *v, void **data);
int QAX_VarInfoLocateMember(const QAX_VARINFO *at, const QAX_VARINFO *target, JIX_VPTR v, void *data,
                            JIX_VPTR *found_v, void **found_data);
int QAX_VarInfoCheckIndex(const QAX_VARINFO *record, JIX_VPTR v);
JIX_MEMINT QAX_VarInfoElementOffset(const QAX_VARINFO *record, JIX_VPTR v);
void QAX_VarInfoFree(QAX_VARINFO *record);
