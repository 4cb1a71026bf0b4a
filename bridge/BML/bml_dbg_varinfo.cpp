// The debugger's variable views: the requests that refill them from the
// client library's cache, and their dumps.
#include "bml_dbg_varinfo.hpp"

#include <cinttypes>
#include <cstdio>
#include <new>
#include <string>

#include "bml.hpp"
#include "bml_viz_interactive.hpp"

namespace bml {

namespace {

// The dump's buffers: a line and the whole output, with terminator.
constexpr size_t kDumpLineSize = 512;
constexpr size_t kDumpOutputSize = 1024;
constexpr const char *kDumpNoMemory = "Dump() mem alloc error";

constexpr const char *kListBad =
    "Invalid or NULL parameters while processing debug heap/system variable information.";
constexpr const char *kVarBad = "Invalid or NULL parameters while processing debug variable information.";
constexpr const char *kStackBad = "Invalid or NULL parameters while processing debug stack information.";
constexpr const char *kFrameBad = "Invalid or NULL parameters while processing debug frame information.";
constexpr const char *kNoRecords = "Pointer to debug variable information is NULL.";

const char *dump_type_name(uint32_t type) {
  static const char *const names[] = {"JIX_TYP_UNDEF",  "JIX_TYP_BYTE",     "JIX_TYP_INT",     "JIX_TYP_LONG",
                                      "JIX_TYP_FLOAT",  "JIX_TYP_DOUBLE",   "JIX_TYP_COMPLEX", "JIX_TYP_STRING",
                                      "JIX_TYP_STRUCT", "JIX_TYP_DCOMPLEX", "JIX_TYP_PTR",     "JIX_TYP_OBJREF",
                                      "JIX_TYP_UINT",   "JIX_TYP_ULONG",    "JIX_TYP_LONG64",  "JIX_TYP_ULONG64"};
  return type < sizeof names / sizeof names[0] ? names[type] : names[0];
}

// Appends text, keeping the whole below size characters.
void append_cut(std::string &to, const char *text, size_t size) {
  if (!text || to.size() + 1 >= size) return;
  const size_t room = size - 1 - to.size();
  to.append(text, strnlen(text, room));
}

void pad(std::string &line, size_t below, size_t to) {
  if (line.size() < below)
    line.resize(to, ' ');
  else
    append_cut(line, "  ", kDumpLineSize);
}

// Writes a dump's text through the bridge's debug trace, without prefix.
void dump_write(const char *prefix, const std::string &text) { TraceText(prefix, "", text.c_str()); }

}  // namespace

std::string DbgDumpLine(int32_t depth, const char *name, const char *qualifier, uint32_t changes,
                        uint32_t attributes, uint32_t type) {
  std::string line;
  line.reserve(kDumpLineSize);
  line.assign(static_cast<size_t>(depth > 0 ? std::min<int32_t>(depth, kDumpLineSize - 1) : 0), '>');
  append_cut(line, name, kDumpLineSize);
  if (attributes & 4) {
    append_cut(line, " {", kDumpLineSize);
    append_cut(line, qualifier, kDumpLineSize);
    append_cut(line, "}", kDumpLineSize);
  }
  pad(line, 34, 35);
  if (changes & 1) append_cut(line, "s", kDumpLineSize);
  if (changes & 2) append_cut(line, "c", kDumpLineSize);
  if (changes & 4) append_cut(line, "RC", kDumpLineSize);
  if (changes == 0) append_cut(line, "NC", kDumpLineSize);
  append_cut(line, ":", kDumpLineSize);
  if (attributes & 1) append_cut(line, "p", kDumpLineSize);
  if (attributes & 2) append_cut(line, "RO", kDumpLineSize);
  if (attributes & 4) append_cut(line, "m", kDumpLineSize);
  if (attributes & 16) append_cut(line, "i", kDumpLineSize);
  pad(line, 49, 50);
  append_cut(line, dump_type_name(type), kDumpLineSize);
  pad(line, 69, 70);
  return line;
}

void CBmlDbgVarInfo::Dump(int32_t depth) {
  try {
    const std::string line = DbgDumpLine(depth, name_, qualifier_, changes_, attributes_, type_);
    std::string out;
    out.reserve(kDumpOutputSize);
    append_cut(out, line.c_str(), kDumpOutputSize);
    append_cut(out, " ", kDumpOutputSize);
    append_cut(out, value_ ? value_ : "", kDumpOutputSize);
    if (n_dims_ != 0 && type_ != JIX_TYP_STRUCT) {
      char dims[32];
      std::snprintf(dims, sizeof dims, "    { nDims:%d value[", static_cast<int>(n_dims_));
      append_cut(out, dims, kDumpOutputSize);
      append_cut(out, display_position_, kDumpOutputSize);
      append_cut(out, "]:", kDumpOutputSize);
      append_cut(out, display_value_ ? display_value_ : "", kDumpOutputSize);
      append_cut(out, " }", kDumpOutputSize);
    }
    // The line end survives the cut.
    if (out.size() >= kDumpOutputSize - 1) out.resize(kDumpOutputSize - 2);
    out.push_back('\n');
    dump_write("", out);
  } catch (const std::bad_alloc &) {
    dump_write("", kDumpNoMemory);
    return;
  }
  for (const auto &child : children_.Items()) child->Dump(depth + 1);
}

void CBmlDbgHeapSysvars::Dump() {
  char out[kDumpOutputSize];
  std::snprintf(out, sizeof out, "\n%s: nVars: %d bChanged: %d\n", heap_ ? "HEAP Variables" : "System Variables",
                vars_.Count(), static_cast<int>(changed_));
  dump_write("", out);
  for (const auto &v : vars_.Items()) v->Dump(0);
}

void CBmlDbgFrame::Dump() {
  std::string letters;
  if (flags_ & 1) letters += 'r';
  if (flags_ & 2) letters += 'l';
  if (flags_ & 4) letters += 'f';
  if (flags_ & 8) letters += 'v';
  char out[kDumpOutputSize];
  std::snprintf(out, sizeof out, "%d <%d> %s %s %d '%s'\n", level_, (flags_ & 2) ? line_ : 0,
                routine_ ? routine_ : "", letters.c_str(), (flags_ & 8) ? vars_.Count() : 0,
                (flags_ & 4) && file_ ? file_ : "");
  dump_write("\n", out);
  for (const auto &v : vars_.Items()) v->Dump(0);
}

void CBmlDbgStack::Dump() {
  char out[kDumpOutputSize];
  std::snprintf(out, sizeof out, "\nSTACK: bClipped: %d nFrames: %d nTotalFrames: %d bChanged: %d\n",
                static_cast<int>(clipped_), frames_.Count(), total_frames_, static_cast<int>(changed_));
  dump_write("", out);
  for (const auto &f : frames_.Items()) f->Dump();
}

// ---- Requests and fills ---------------------------------------------------

uint32_t CJixVizInteractive::FillVarInfo(CBmlDbgVarInfo *info, const JIX_VIZ_VARINFO *record, uint32_t all) {
  if (!info || !record || (record->n_child > 0 && !record->child)) {
    fail_text(kVarBad);
    return 0;
  }
  info->changes_ = record->flags & 7u;
  info->attributes_ = record->attr & (1u | 2u | 4u | 16u);
  std::memset(info->display_position_, 0, sizeof info->display_position_);
  if (record->n_dim != 0) {
    // Eight dimensions of 19-digit numbers do not fit: the text is cut.
    std::string text;
    for (unsigned d = 0; d < record->n_dim && d < JIX_VIZ_MAX_DIMS; ++d) {
      char number[24];
      std::snprintf(number, sizeof number, "%" PRId64, record->disp_pos ? record->disp_pos[d] : int64_t{0});
      if (d) text += ',';
      text += number;
    }
    CopyCut(info->display_position_, sizeof info->display_position_, text.c_str());
  }
  info->name_ = record->name;
  info->value_ = record->value ? record->value : "";
  info->type_ = record->type;
  info->qualifier_ = record->qualifier;
  info->n_dims_ = record->n_dim;
  info->record_ = const_cast<JIX_VIZ_VARINFO *>(record);
  info->display_value_ = record->disp_idx;
  return fill_siblings(info->children_, record->child, record->n_child, all);
}

// Builds an object for each of the first count records of a sibling list
// that passes the all flag's test, in order.
uint32_t CJixVizInteractive::fill_siblings(DbgChildren<IBmlDbgVarInfo, CBmlDbgVarInfo> &to,
                                           const JIX_VIZ_VARINFO *first, int32_t count, uint32_t all) {
  int32_t seen = 0;
  for (const JIX_VIZ_VARINFO *v = first; v && seen < count; v = v->next, ++seen) {
    if (!all && v->flags == 0) continue;
    auto info = std::make_unique<CBmlDbgVarInfo>();
    if (!FillVarInfo(info.get(), v, all)) return 0;
    to.Append(std::move(info));
  }
  return 1;
}

uint32_t CJixVizInteractive::FillHeapSysvars(CBmlDbgHeapSysvars *list, const JIX_VIZ_VARINFO_LIST *body,
                                             uint32_t all) {
  if (!list || !body) {
    fail_text(kListBad);
    return 0;
  }
  if (!all && body->changed == 0) return 1;
  if (body->reset) {
    fail_text("Internal VIZ memory error while gathering heap/system variable information.");
    return 0;
  }
  if (body->count > 0 && !body->list) {
    fail_text(kListBad);
    return 0;
  }
  list->changed_ = body->changed;
  return fill_siblings(list->vars_, body->list, body->count, all);
}

int32_t CJixVizInteractive::DbgGetVarInfoHeapSysvars(CBmlDbgHeapSysvars *list, JIX_VIZ_RESPONSE_BODY *body,
                                                     uint32_t all) {
  if (!list || !body) {
    fail_text(kListBad);
    return -1;
  }
  if (!session_ || !session_->Alive()) {
    fail(-1, "VIZ server is gone.  Cannot execute command.");
    return -1;
  }
  const VizInteractiveRoutines &r = viz_interactive_routines();
  BeginCommand(1);
  const int sent = list->heap_ ? r.CmdGetVarInfoHeap(session_->handle, &session_->viz_error)
                               : r.CmdGetVarInfoSysv(session_->handle, &session_->viz_error);
  if (!sent || WaitForVizCmdComplete("DbgGetVarInfoHeapSysvars") != 0) {
    const int32_t code = ReportVizError("DbgGetVarInfoHeapSysvars");
    EndCommand();
    return code;
  }
  int32_t result = 0;
  const JIX_VIZ_VARINFO_LIST &v = body->varlist;
  if ((all || v.changed != 0) && v.count != 0) {
    if (v.count > 0 && !v.list) {
      fail_text(kNoRecords);
      result = -1;
    } else if (v.reset) {
      fail_text("Internal VIZ memory error while gathering heap/system variable information.");
      result = -1;
    } else {
      try {
        if (!FillHeapSysvars(list, &v, all)) {
          list->Clear();
          result = -1;
        }
      } catch (...) {
        fail_text("Internal error while processing debug heap/system variable information.");
        list->Clear();
        result = -1;
      }
    }
  }
  EndCommand();
  return result;
}

int32_t CJixVizInteractive::DbgGetVarInfoSysv(void **list, int32_t all) { return HandOutList(sysvars_, list, all); }

int32_t CJixVizInteractive::DbgGetVarInfoHeap(void **list, int32_t all) { return HandOutList(heap_, list, all); }

int32_t CJixVizInteractive::HandOutList(CBmlDbgHeapSysvars &target, void **list, int32_t all) {
  if (!list) {
    fail_text(kListBad);
    return -1;
  }
  target.Clear();
  *list = static_cast<IBmlDbgHeapSysvars *>(&target);
  return DbgGetVarInfoHeapSysvars(&target, session_ ? session_->body.get() : nullptr, static_cast<uint32_t>(all));
}

uint32_t CJixVizInteractive::FillFrame(CBmlDbgFrame *frame, const JIX_VIZ_STACK_LEVEL *level, uint32_t all) {
  if (!frame || !level) {
    fail_text(kFrameBad);
    return 0;
  }
  frame->level_ = level->level;
  frame->routine_ = level->routine;
  if (level->flags & JIX_VIZ_LV_ROUTINE) frame->flags_ |= 1;
  if (level->flags & JIX_VIZ_LV_POSITION) {
    if (level->pos_flags & JIX_VIZ_POS_FILE) {
      frame->file_ = level->file;
      frame->flags_ |= 4;
    }
    if (level->pos_flags & JIX_VIZ_POS_LINE) {
      frame->line_ = level->line;
      frame->flags_ |= 2;
    }
  }
  if ((level->flags & JIX_VIZ_LV_VARS) && level->n_vars > 0) {
    if (!level->vars) {
      fail_text(kNoRecords);
      return 0;
    }
    if (!fill_siblings(frame->vars_, level->vars, level->n_vars, all)) return 0;
    frame->flags_ |= 8;
  }
  return 1;
}

uint32_t CJixVizInteractive::FillStack(CBmlDbgStack *stack, const JIX_VIZ_STACK_INFO *body, uint32_t all) {
  if (!stack || !body) {
    fail_text(kFrameBad);
    return 0;
  }
  stack->clipped_ = body->levels != body->depth ? 1 : 0;
  stack->changed_ = body->changed;
  stack->total_frames_ = body->depth;
  for (int32_t i = 0; i < body->levels; ++i) {
    const JIX_VIZ_STACK_LEVEL &level = body->level[i];
    if (!stack->clipped_ && !all && level.flags == 0) continue;
    auto frame = std::make_unique<CBmlDbgFrame>();
    if (!FillFrame(frame.get(), &level, all)) return 0;
    stack->frames_.Append(std::move(frame));
  }
  return 1;
}

int32_t CJixVizInteractive::DbgGetStackInfo(void **stack, int32_t max_levels, int32_t all) {
  if (!stack) {
    fail_text(kStackBad);
    return -1;
  }
  if (max_levels < -1 || max_levels == 0 || max_levels == 1) {
    fail_text("Invalid value for max frames.  Must be the value -1, or a positive value >= 2.");
    return -1;
  }
  stack_.Clear();
  *stack = static_cast<IBmlDbgStack *>(&stack_);
  if (!session_ || !session_->Alive()) {
    fail(-1, "VIZ server is gone.  Cannot execute command.");
    return -1;
  }
  BeginCommand(1);
  if (!viz_interactive_routines().CmdGetVarInfoStack(session_->handle, max_levels, &session_->viz_error) ||
      WaitForVizCmdComplete("DbgGetStackInfo") != 0) {
    const int32_t code = ReportVizError("DbgGetStackInfo");
    EndCommand();
    return code;
  }
  int32_t result = 0;
  const JIX_VIZ_STACK_INFO &s = session_->body->stack;
  if ((all || s.changed != 0) && s.levels != 0) {
    if (s.levels > 0 && !s.level) {
      fail_text("Internal pointer to frames data is NULL.");
      result = -1;
    } else if (s.reset) {
      stack_.memory_error_ = 1;
      stack_.total_frames_ = s.depth;
      fail_text("Internal VIZ memory error while collecting stack frame information.");
      result = -1;
    } else {
      try {
        if (!FillStack(&stack_, &s, static_cast<uint32_t>(all))) {
          stack_.Clear();
          result = -1;
        }
      } catch (...) {
        fail_text("Internal error while processing debug stack information.");
        stack_.Clear();
        result = -1;
      }
    }
  }
  EndCommand();
  return result;
}

}  // namespace bml
