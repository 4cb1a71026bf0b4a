// The commands and answers of the interactive session: identifier lists,
// the command history and recall line, answers to the interpreter's
// questions, breakpoints, and changes of a variable's value or display
// index.
#include <cstdlib>
#include <cstring>

#include "bml_viz_interactive.hpp"

namespace bml {

namespace {

// The wire category of each identifier category the caller names.
constexpr uint32_t kChromoCategories[] = {0, 1, 2, 4, 3, 5};
// Texts that follow responses 8 and 16 are read into buffers of this size.
constexpr uint64_t kTextBufferSize = 1024;

constexpr const char *kChromoNoMemory = "Failed to allocate memory needed for chromo IDs.";
constexpr const char *kHistoryNoMemory =
    "Failed to allocate memory for recalled command when getting recall history.";
constexpr const char *kBreakpointsBad = "Failed to allocate memory needed to process breakpoint request.";

// Frees a list that was filled from index 0 upwards in an array from calloc. The first null ends
// the walk, so a half-filled list can be passed too: with n = 5 and two texts stored, slots 0 and
// 1 are freed, then the array.
void free_texts(char **array, int32_t n) {
  for (int32_t i = 0; i < n && array[i]; ++i) std::free(array[i]);
  std::free(array);
}

}  // namespace

// Reads the n texts that follow a response, one read call each, into a malloc'ed array of
// malloc'ed strings that the caller then owns. The result is either all n texts or null. n must be
// at least 1, since the last slot is looked at. Both list commands share this method and differ in
// the read routine and the messages they pass in.
char **CJixVizInteractive::read_texts(int32_t n, decltype(&JIX_VIZGetXDataCmdGetids) read, const char *read_failed,
                                      const char *no_memory, const char *label) {
  char buffer[kTextBufferSize];
  auto **array = static_cast<char **>(std::calloc(static_cast<size_t>(n), sizeof(char *)));
  int32_t i = 0;
  if (!array) {
    fail_text(no_memory);
  } else {
    for (; i < n; ++i) {
      std::memset(buffer, 0, sizeof buffer);
      if (!read(session_->handle, buffer, sizeof buffer, &session_->viz_error)) {
        // The pipe is out of step or broken: nothing more can be read.
        fail_text(read_failed);
        ReportVizError(label);
        free_texts(array, n);
        return nullptr;
      }
      const size_t length = std::strlen(buffer);
      array[i] = static_cast<char *>(std::malloc(length + 1));
      // Text i has already been read here, so i moves past it before the loop ends. With n = 5 and
      // a failure at i = 2, i becomes 3 and texts 3 and 4 remain to be dropped.
      if (!array[i]) {
        fail_text(no_memory);
        ++i;
        break;
      }
      std::memcpy(array[i], buffer, length + 1);
    }
    // i == n alone does not prove success: when the allocation for the last text fails, i is
    // raised to n as well, and only the empty last slot shows it.
    if (i == n && array[n - 1]) return array;
    free_texts(array, n);
  }
  // The texts not read yet are read and dropped, so that the next response
  // is read in step.
  JIX_VIZ_ERROR ignored{};
  // A separate error record is used so that the session's own keeps what it held. After a failed
  // calloc i is still 0, and all n texts are dropped.
  for (; i < n; ++i)
    if (!read(session_->handle, buffer, sizeof buffer, &ignored)) break;
  return nullptr;
}

// The count tells the null results apart: -1 for a failure, 0 for an empty list. A returned array
// holds exactly that many texts, and the caller owns both the array and the texts.
char **CJixVizInteractive::GetChromoIDs(int32_t category, int32_t *count) {
  int32_t dummy = 0;
  if (!count) count = &dummy;
  *count = 0;
  // The range is checked first because the category indexes a table of six entries. Categories 3
  // and 4 trade places there: 3 goes out as 4, and 4 as 3.
  if (category < 0 || category > 5) {
    fail_text("Unknown requested chromo ID type.");
    *count = -1;
    return nullptr;
  }
  if (!session_ || !session_->Alive()) {
    fail(-1, "VIZ server is gone.  Cannot execute command.");
    *count = -1;
    return nullptr;
  }
  const VizInteractiveRoutines &r = viz_interactive_routines();
  BeginCommand(1);
  if (!r.CmdGetids(session_->handle, kChromoCategories[category], &session_->viz_error)) {
    ReportVizError("GetChromoIDs");
    *count = -1;
    EndCommand();
    return nullptr;
  }
  if (WaitForVizCmdComplete("GetChromoIDs") != 0) {
    *count = -1;
    EndCommand();
    return nullptr;
  }
  const int32_t n = static_cast<int32_t>(session_->body->getids.count);
  *count = n;
  if (n <= 0) {
    EndCommand();
    return nullptr;
  }
  char **array = read_texts(n, r.GetXDataCmdGetids, "Call to JIX_VIZGetXDataCmdGetids failed.", kChromoNoMemory,
                            "GetChromoIDs");
  if (!array) *count = -1;
  EndCommand();
  return array;
}

// Here the count is -1 unless a list is returned, so an empty history gives null and -1, where
// GetChromoIDs gives null and 0.
char **CJixVizInteractive::GetRecallHistory(int32_t with_time_stamps, int32_t *count) {
  int32_t dummy = 0;
  if (!count) count = &dummy;
  *count = -1;
  if (!session_ || !session_->Alive()) {
    fail(-1, "VIZ server is gone.  Cannot execute command.");
    return nullptr;
  }
  const VizInteractiveRoutines &r = viz_interactive_routines();
  BeginCommand(1);
  char **array = nullptr;
  if (!r.CmdRbufHistory(session_->handle, with_time_stamps & 0xff, &session_->viz_error)) {
    ReportVizError("GetRecallHistory");
  } else if (WaitForVizCmdComplete("GetRecallHistory") == 0) {
    const int32_t n = session_->body->history.count;
    if (n > 0) {
      array = read_texts(n, r.GetXDataCmdRbufHistory, "Call to JIX_VIZGetXDataCmdRbufHistory failed.",
                         kHistoryNoMemory, "GetRecallHistory");
      if (array) *count = n;
    }
  }
  EndCommand();
  return array;
}

// The result points to recall_line_ inside this object, so the caller must not free it, and the
// next successful call overwrites it. Both arguments are cut to their low byte: an older of 256
// would be sent as 0.
const char *CJixVizInteractive::GetRecallBuffer(int32_t older, int32_t with_time_stamp) {
  if (!session_ || !session_->Alive()) {
    fail(-1, "VIZ server is gone.  Cannot execute command.");
    return nullptr;
  }
  BeginCommand(1);
  const char *result = nullptr;
  if (!viz_interactive_routines().CmdRbuf(session_->handle, older & 0xff, with_time_stamp & 0xff,
                                          &session_->viz_error)) {
    ReportVizError("GetRecallBuffer");
  } else if (WaitForVizCmdComplete("GetRecallBuffer") == 0) {
    std::memset(recall_line_, 0, sizeof recall_line_);
    CopyCut(recall_line_, sizeof recall_line_, session_->body->rbuf.text);
    result = recall_line_;
  }
  EndCommand();
  return result;
}

int32_t CJixVizInteractive::ClearRecallHistory() {
  if (!session_ || !session_->Alive()) {
    fail(-1, "VIZ server is gone.  Cannot execute command.");
    return -1;
  }
  BeginCommand(1);
  int32_t result = -1;
  if (!viz_interactive_routines().CmdRbufClear(session_->handle, &session_->viz_error))
    ReportVizError("ClearRecallHistory");
  else if (WaitForVizCmdComplete("ClearRecallHistory") == 0)
    result = 0;
  EndCommand();
  return result;
}

// ---- Answers ----------------------------------------------------------------

// An answer's failure is read from its own error record: the session's
// is the response reader's while it reads, under the response lock.
int32_t CJixVizInteractive::answer_result(int sent, const JIX_VIZ_ERROR &error, const char *label) {
  // A non-zero sent means the answer went out. Otherwise the record is copied to the session under
  // its state lock, then reported from the caller's own copy once the lock is released.
  if (sent) return 0;
  if (session_) {
    session_->LockState();
    session_->viz_error = error;
    session_->UnlockState();
  }
  return report_error_record(error, label);
}

// Unlike the commands above, the answers open no command and wait for no response: they return as
// soon as the send has succeeded or failed.
int32_t CJixVizInteractive::AnswerResetSessionConfirm(int32_t confirm) {
  if (!session_) return -1;
  JIX_VIZ_ERROR e{};
  // answer_result takes e by reference, so it sees what the call wrote, whichever argument is
  // evaluated first.
  return answer_result(viz_interactive_routines().AnswerResetSessionConfirm(session_->handle, confirm & 0xff, &e), e,
                       "AnswerResetSessionConfirm");
}

int32_t CJixVizInteractive::AnswerMoreQuery(int32_t choice) {
  if (!session_) return -1;
  JIX_VIZ_ERROR e{};
  return answer_result(viz_interactive_routines().AnswerMoreQuery(session_->handle, choice & 0xff, &e), e,
                       "AnswerMoreQuery");
}

int32_t CJixVizInteractive::AnswerGetKeyboard(const char *key) {
  if (!session_) return -1;
  JIX_VIZ_ERROR e{};
  // Just the first byte of key counts, as a signed value: "A" gives 65 and the byte 0xE9 gives
  // -23. A null or an empty key gives 0.
  const int32_t code = key ? static_cast<int32_t>(static_cast<signed char>(key[0])) : 0;
  return answer_result(viz_interactive_routines().AnswerGetKbrd(session_->handle, code, &e), e, "AnswerGetKeyboard");
}

int32_t CJixVizInteractive::AnswerReadIOLine(const char *line) {
  if (!session_) return -1;
  JIX_VIZ_ERROR e{};
  return answer_result(viz_interactive_routines().AnswerReadIOLine(session_->handle, line ? line : "", &e), e,
                       "AnswerReadIOLine");
}

int32_t CJixVizInteractive::AnswerReadProgramLine(const char *line) {
  if (!session_) return -1;
  JIX_VIZ_ERROR e{};
  return answer_result(viz_interactive_routines().AnswerReadProgLine(session_->handle, line ? line : "", &e), e,
                       "AnswerReadProgramLine");
}

int32_t CJixVizInteractive::AnswerModalMessage() {
  if (!session_) return -1;
  JIX_VIZ_ERROR e{};
  return answer_result(viz_interactive_routines().AnswerModalMsg(session_->handle, &e), e, "AnswerModalMessage");
}

// ---- Breakpoints and variables --------------------------------------------

int32_t CJixVizInteractive::DbgUpdateBreakpoints(const char *file, const BmlDbgBreakpoint *breakpoints,
                                                 int32_t count, int32_t replace) {
  // The whole list is checked and copied before the session is touched, so one bad entry rejects
  // the request and nothing is sent. With a count of 0 the checks are skipped and a null list goes
  // out.
  std::vector<JIX_VIZ_BREAKPOINT> records;
  if (count > 0) {
    if (!breakpoints) {
      fail_text(kBreakpointsBad);
      return -1;
    }
    try {
      // resize value-initialises the records, so a file or condition that is not copied below
      // stays empty.
      records.resize(static_cast<size_t>(count));
    } catch (...) {
      fail_text(kBreakpointsBad);
      return -1;
    }
    try {
      for (int32_t i = 0; i < count; ++i) {
        const BmlDbgBreakpoint &from = breakpoints[i];
        JIX_VIZ_BREAKPOINT &to = records[static_cast<size_t>(i)];
        const bool kind_ok = from.kind == JIX_VIZ_BP_ENABLED || from.kind == JIX_VIZ_BP_DISABLED ||
                             from.kind == JIX_VIZ_BP_REMOVED;
        bool file_ok;
        if (!from.file) {
          file_ok = file != nullptr;
        } else {
          // strnlen never looks past the size of the target field. For a field of N bytes, names
          // of 1 to N - 2 characters are accepted; an empty name is refused rather than replaced
          // by the call's file.
          const size_t n = strnlen(from.file, sizeof to.file);
          file_ok = n >= 1 && n < sizeof to.file - 1;
        }
        const bool condition_ok = !from.condition || strnlen(from.condition, 1024) < 1024;
        if (!kind_ok || !file_ok || !condition_ok) {
          fail_text(kBreakpointsBad);
          return -1;
        }
        to.kind = from.kind;
        if (from.file) CopyCut(to.file, sizeof to.file, from.file);
        if (from.condition) CopyCut(to.condition, sizeof to.condition, from.condition);
        to.line = from.line;
        to.once = from.once;
        to.after = from.after;
        to.track = from.track;
      }
    } catch (...) {
      fail_text("Internal error while processing breakpoint request.");
      return -1;
    }
  }
  if (!session_ || !session_->Alive()) {
    fail(-1, "VIZ server is gone.  Cannot execute command.");
    return -1;
  }
  BeginCommand(0);
  const int sent = viz_interactive_routines().CmdUpdateBreakpoints(session_->handle, file ? file : "",
                                                                   records.empty() ? nullptr : records.data(), count,
                                                                   replace & 0xff, &session_->viz_error);
  records.clear();
  if (sent) return WaitForVizCmdComplete("DbgUpdateBreakpoints");
  EndCommand();
  return ReportVizError("DbgUpdateBreakpoints");
}

int32_t CJixVizInteractive::set_variable_text(void *variable, const char *text, bool dispidx) {
  const char *label = dispidx ? "DbgSetDisplayIndex" : "DbgSetValue";
  if (!session_ || !session_->Alive()) {
    fail(-1, "VIZ server is gone.  Cannot execute command.");
    return -1;
  }
  const VizInteractiveRoutines &r = viz_interactive_routines();
  // DbgSetValue lets a null variable through, and it is sent as reference 0; DbgSetDisplayIndex
  // has already refused it.
  const JIX_VIZ_VARREF ref = variable ? static_cast<const JIX_VIZ_VARINFO *>(variable)->ref : 0;
  BeginCommand(1);
  const int sent = dispidx ? r.CmdVarSetDispIdx(session_->handle, ref, text, &session_->viz_error)
                           : r.CmdVarSetValue(session_->handle, ref, text, &session_->viz_error);
  int32_t result;
  // There are two ways to fail: the command did not go through, which is reported from the VIZ
  // error, or it completed but its response carries no success, which needs a text of its own.
  if (!sent || WaitForVizCmdComplete(label) != 0) {
    result = ReportVizError(label);
  } else if (session_->body->setvar.success == 0) {
    fail_text(dispidx ? "Error setting the display index." : "Error setting data value.");
    result = -1;
  } else {
    result = 0;
  }
  EndCommand();
  return result;
}

int32_t CJixVizInteractive::DbgSetDisplayIndex(void *variable, const char *subscript) {
  if (!variable || !subscript || !*subscript) {
    fail_text("Invalid parameters for setting the display index.");
    return -1;
  }
  return set_variable_text(variable, subscript, true);
}

int32_t CJixVizInteractive::DbgSetValue(void *variable, const char *value) {
  // The client library measures the text: a missing one is the empty text.
  return set_variable_text(variable, value ? value : "", false);
}

}  // namespace bml
