// SAVE files as bytes: the element coders over a SAVE file's stream (every
// item XDR, big-endian), record headers chained by absolute offsets, plain or
// with each record body one zlib stream, and the engine JIX_SRExec that
// SAVE and RESTORE run.
#pragma once

#include <cstdint>

#include "jix_export.h"

// Signatures.
constexpr uint32_t kSaveSignature = 0x53520004u;
constexpr uint32_t kSaveSignatureCompressed = 0x53520006u;

// Record types.
enum SaveRecordType : int32_t {
  kRecCommon = 1,
  kRecVariable = 2,
  kRecSysvar = 3,
  kRecReserved = 4,
  kRecUnfinished = 5,
  kRecEnd = 6,
  kRecTimestamp = 10,
  kRecOldRoutine = 11,
  kRecRoutine = 12,
  kRecVersion = 14,
  kRecHeapHeader = 15,
  kRecHeapData = 16,
  kRecPromote64 = 17,
  kRecNotice = 19,
  kRecDescription = 20,
};

// The tags that open a variable's parts: an array descriptor with 32-bit
// sizes, one with 64-bit sizes (an array of 2^31 bytes or more), and the
// value's data.
constexpr int32_t kTagArrayDesc = 8;
constexpr int32_t kTagArrayDesc64 = 18;
constexpr int32_t kTagVarData = 7;

// The what-to-save bits.
constexpr int kSaveCommon = 1, kSaveVariables = 2, kSaveSysvars = 4, kSaveRoutines = 8;

// The operations of a request.
enum JIX_SR_OPERATION : int32_t {
  JIX_SR_SAVE = 0,
  JIX_SR_RESTORE = 1,
  JIX_SR_INDEX_FILE = 2,      // index a file for a JIX_SAVEFILE object
  JIX_SR_RESTORE_RECORD = 3,  // restore one record for such an object
};

// The request of one operation.
typedef struct {
  int32_t operation;      // a JIX_SR_OPERATION
  const char *file_name;  // null: "jixsave.dat"
  int32_t long_jump;      // errors are passed on to the caller's handler
  int32_t verbose;
  int32_t relaxed;
  int32_t no_compile;
  int32_t what;               // save: the what-to-save bits
  JIX_VPTR restored_objects;  // restore: output variable or null
  JIX_STRING description;     // save: the DESCRIPTION text
  JIX_VPTR description_out;   // restore: output variable or null
  int32_t compress;
  int32_t ignore_nosave;
  int32_t argc;
  JIX_VPTR *argv;
  JIX_HVID object;            // JIX_SR_INDEX_FILE and JIX_SR_RESTORE_RECORD: the JIX_SAVEFILE object
  JIX_FILEINT record_offset;  // JIX_SR_RESTORE_RECORD: the record to restore
  JIX_IDENT *struct_only;     // JIX_SR_RESTORE_RECORD: restore only this structure definition of the record
} JIX_SR_REQUEST;

extern "C" void JIX_SRExec(JIX_SR_REQUEST *request);

namespace jix {

// SAVE and RESTORE as built-in procedures.
void sr_save(int argc, JIX_VPTR argv[], char *argk);
void sr_restore(int argc, JIX_VPTR argv[], char *argk);

// The two seed words of the routine-record scramble from the timestamp texts.
void sr_seeds(const char *date, const char *user, const char *host, int32_t *seed1, int32_t *seed2);

}  // namespace jix
