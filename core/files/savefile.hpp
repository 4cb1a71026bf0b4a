// The JIX_SAVEFILE class: a SAVE file opened once and indexed record by
// record, whose items are then listed and restored one at a time. The
// engine (JIX_SRExec, operations 2 and 3) fills and uses the state below;
// the class's methods are in files/savefile.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "jix_export.h"

namespace jix {

// Item kinds: also the categories of NAMES and RESTORE.
enum SaveFileKind : int {
  kSfCommon = 0,
  kSfVariable = 1,
  kSfSysvar = 2,
  kSfProcedure = 3,
  kSfFunction = 4,
  kSfStructdef = 5,
  kSfHeap = 6,
  kSfKinds = 8,
};

// One indexed record.
struct SaveFileItem {
  JIX_FILEINT offset = 0;              // the record's header
  UCHAR type = 0, flags = 0;           // variables and heap variables
  int n_dim = 0;
  JIX_MEMINT dim[JIX_MAX_ARRAY_DIM] = {};
  std::string struct_name;             // a named structure value's definition
  std::vector<std::string> names;      // COMMON: its variables; others: the named structures needed
  JIX_HVID new_id = 0;                 // heap variables: the one made in this session
  bool restored = false;
  bool object = false;
};

struct SaveFileState {
  JIX_HVID object = 0;
  int64_t file_time = 0;
  std::string file_type, file_name, description, user, host, date, arch, os, release;
  // Kinds 0 to 5 keyed by name (in name order), heap variables by stored identifier.
  std::array<std::map<std::string, SaveFileItem>, 6> named;
  std::map<JIX_HVID, SaveFileItem> heap;
  std::array<bool, kSfKinds> made{};   // a tree of that kind was made
  std::vector<JIX_HVID> pending;       // heap items waiting to be restored, newest first
  // Definitions read from the file that conflicted with the session's
  // (relaxed rules): later records read their data with them.
  std::map<JIX_IDENT *, JIX_STRUCT_DEF *> relaxed_defs;
  int64_t pointer_count = 0;
  int unit = 0;
  int32_t version = 0;
  bool relaxed = false, promote64 = false;
  int32_t seed1 = 0, seed2 = 0;
};

// The state of an object, null when it has none.
SaveFileState *savefile_state(JIX_HVID object);
// Makes an empty state for the object (replacing none).
SaveFileState &savefile_state_make(JIX_HVID object);
// Frees the object's state, closing its unit.
void savefile_state_free(JIX_HVID object);

}  // namespace jix

extern "C" {
// The methods: functions INIT, CONTENTS, NAMES and SIZE, procedures CLEANUP and
// RESTORE (the object is the first argument).
JIX_VPTR JIX_SavefileInit(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_SavefileContents(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_SavefileNames(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_SavefileSize(int argc, JIX_VPTR argv[], char *argk);
void JIX_SavefileCleanup(int argc, JIX_VPTR argv[], char *argk);
void JIX_SavefileRestore(int argc, JIX_VPTR argv[], char *argk);
}
