// The debugger's variable views: trees of small objects built from the
// client library's variable-information cache (the texts point into it),
// walked through the IBmlDbg* interfaces.
#ifndef JIX_BML_DBG_VARINFO_HPP
#define JIX_BML_DBG_VARINFO_HPP

#include <memory>
#include <vector>

#include "jix_bml_interactive.hpp"

namespace bml {

// Holds the debugger's data as a tree that is handed out through abstract interfaces: a stack owns
// frames, and frames and the heap or system-variable view own variables, which own further
// variables. CJixVizInteractive, a friend of the four view classes, fills their private fields;
// the interfaces themselves offer no setters. Every level keeps its children in DbgChildren, so
// the First, Next and At calls share one cursor per parent, and two walks over the same parent
// disturb each other. Destroying or clearing a parent destroys everything below it, which ends the
// life of the pointers handed out earlier.
class CJixVizInteractive;

// A growable array of owned children with one cursor, as the four views
// iterate them: at(i) leaves the cursor on the element, so the next call to
// next gives it again.
template <class I, class C> class DbgChildren {
 public:
  // The interfaces count in int32_t, so the size is narrowed here once for all views.
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  I *First() {
    cursor_ = 0;
    return Next();
  }
  I *Next() {
    // Past the end the cursor stays put, so further calls keep returning null until First or a
    // valid At moves it.
    if (cursor_ >= items_.size()) return nullptr;
    return items_[cursor_++].get();
  }
  // With three children, At(1) returns the second, Next returns the second again, then the third,
  // then null. An index of -1 or 3 returns null and leaves the cursor where it was.
  I *At(int32_t index) {
    if (index < 0 || index >= Count()) return nullptr;
    cursor_ = static_cast<size_t>(index);
    return items_[cursor_].get();
  }
  // Takes ownership and does not touch the cursor, so a walk that had reached the end finds the
  // new child on its next call.
  void Append(std::unique_ptr<C> child) { items_.push_back(std::move(child)); }
  void Clear() {
    items_.clear();
    cursor_ = 0;
  }
  const std::vector<std::unique_ptr<C>> &Items() const { return items_; }

 private:
  std::vector<std::unique_ptr<C>> items_;
  size_t cursor_ = 0;
};

class CBmlDbgVarInfo final : public IBmlDbgVarInfo {
 public:
  static constexpr size_t kDisplayPositionSize = 96;

  const char *GetName() override { return name_; }
  const char *GetValue() override { return value_; }
  const char *GetQualifier() override { return qualifier_; }
  const char *GetDisplayPosition() override { return display_position_; }
  const char *GetDisplayValue() override { return display_value_; }
  void *GetRecord() override { return record_; }
  int32_t GetNumDims() override { return static_cast<int32_t>(n_dims_); }
  uint32_t GetType() override { return type_; }
  int32_t GetNumChildren() override { return children_.Count(); }
  IBmlDbgVarInfo *GetFirstChild() override { return children_.First(); }
  IBmlDbgVarInfo *GetNextChild() override { return children_.Next(); }
  IBmlDbgVarInfo *GetChildAt(int32_t index) override { return children_.At(index); }
  // Each bit of changes_ is tested on its own: a value of 5 (1 + 4) reports a changed value and
  // replaced children, but not changed children.
  int32_t IsValueChanged() override { return (changes_ & 1) ? 1 : 0; }
  int32_t AreChildrenChanged() override { return (changes_ & 2) ? 1 : 0; }
  int32_t AreChildrenReplaced() override { return (changes_ & 4) ? 1 : 0; }
  // The attribute bits are independent too: 18 (2 + 16) means read-only and shown as an array.
  int32_t IsParameter() override { return (attributes_ & 1) ? 1 : 0; }
  int32_t IsReadOnly() override { return (attributes_ & 2) ? 1 : 0; }
  int32_t HasQualifier() override { return (attributes_ & 4) ? 1 : 0; }
  int32_t IsShownAsArray() override { return (attributes_ & 16) ? 1 : 0; }
  void Dump(int32_t depth) override;
  ~CBmlDbgVarInfo() override = default;

  // Drops the children only; the node's own texts, type and flags stay until they are overwritten.
  void Clear() { children_.Clear(); }

 private:
  friend class CJixVizInteractive;
  DbgChildren<IBmlDbgVarInfo, CBmlDbgVarInfo> children_;
  uint32_t changes_ = 0;
  // This and the other const char pointers are borrowed, as the defaulted destructor frees none of
  // them. They are null until filled, so the getters can return null.
  const char *name_ = nullptr;
  const char *value_ = nullptr;
  uint32_t type_ = 0;
  uint32_t attributes_ = 0;
  uint32_t n_dims_ = 0;
  // Stored in the object itself, unlike the other texts: its getter returns an empty string, not
  // null, while nothing is set, and the text must fit 96 bytes with its terminator.
  char display_position_[kDisplayPositionSize] = {};
  const char *display_value_ = nullptr;
  const char *qualifier_ = nullptr;
  void *record_ = nullptr;
};

class CBmlDbgHeapSysvars final : public IBmlDbgHeapSysvars {
 public:
  explicit CBmlDbgHeapSysvars(uint32_t heap) : heap_(heap) {}
  int32_t GetNumVars() override { return vars_.Count(); }
  IBmlDbgVarInfo *GetFirstVar() override { return vars_.First(); }
  IBmlDbgVarInfo *GetNextVar() override { return vars_.Next(); }
  IBmlDbgVarInfo *GetVarAt(int32_t index) override { return vars_.At(index); }
  int32_t IsChanged() override { return changed_ ? 1 : 0; }
  int32_t IsHeap() override { return heap_ ? 1 : 0; }
  void Dump() override;
  ~CBmlDbgHeapSysvars() override = default;

  // Leaves heap_ alone, since that is fixed by the constructor and tells which kind of view this
  // is; the object can be refilled as the same kind.
  void Clear() {
    vars_.Clear();
    changed_ = 0;
  }

 private:
  friend class CJixVizInteractive;
  DbgChildren<IBmlDbgVarInfo, CBmlDbgVarInfo> vars_;
  uint32_t changed_ = 0;
  uint32_t heap_ = 0;
};

class CBmlDbgFrame final : public IBmlDbgFrame {
 public:
  int32_t GetNumVars() override { return vars_.Count(); }
  int32_t GetLevel() override { return level_; }
  const char *GetRoutine() override { return routine_; }
  const char *GetFile() override { return file_; }
  int32_t GetLine() override { return line_; }
  IBmlDbgVarInfo *GetFirstVar() override { return vars_.First(); }
  IBmlDbgVarInfo *GetNextVar() override { return vars_.Next(); }
  IBmlDbgVarInfo *GetVarAt(int32_t index) override { return vars_.At(index); }
  int32_t IsRoutineChanged() override { return (flags_ & 1) ? 1 : 0; }
  // The file has bit 4 and the line bit 2, the reverse of the getters' order. With flags_ at 6
  // both are present; at 2 there is a line but no file.
  int32_t HasFile() override { return (flags_ & 4) ? 1 : 0; }
  int32_t HasLine() override { return (flags_ & 2) ? 1 : 0; }
  int32_t HasVars() override { return (flags_ & 8) ? 1 : 0; }
  void Dump() override;
  ~CBmlDbgFrame() override = default;

  // Resets every field, so a reused frame cannot show the routine or file pointers of an earlier
  // stop.
  void Clear() {
    vars_.Clear();
    level_ = 0;
    flags_ = 0;
    routine_ = nullptr;
    file_ = nullptr;
    line_ = 0;
  }

 private:
  friend class CJixVizInteractive;
  DbgChildren<IBmlDbgVarInfo, CBmlDbgVarInfo> vars_;
  int32_t level_ = 0;
  uint32_t flags_ = 0;
  const char *routine_ = nullptr;
  const char *file_ = nullptr;
  int32_t line_ = 0;
};

class CBmlDbgStack final : public IBmlDbgStack {
 public:
  int32_t GetNumFrames() override { return frames_.Count(); }
  int32_t GetNumTotalFrames() override { return total_frames_; }
  IBmlDbgFrame *GetFirstFrame() override { return frames_.First(); }
  IBmlDbgFrame *GetNextFrame() override { return frames_.Next(); }
  IBmlDbgFrame *GetFrameAt(int32_t index) override { return frames_.At(index); }
  int32_t IsChanged() override { return changed_ ? 1 : 0; }
  int32_t IsClipped() override { return clipped_ ? 1 : 0; }
  int32_t HasMemoryError() override { return memory_error_ ? 1 : 0; }
  void Dump() override;
  ~CBmlDbgStack() override = default;

  void Clear() {
    frames_.Clear();
    changed_ = clipped_ = memory_error_ = 0;
    total_frames_ = 0;
  }

 private:
  friend class CJixVizInteractive;
  DbgChildren<IBmlDbgFrame, CBmlDbgFrame> frames_;
  uint32_t changed_ = 0;
  uint32_t clipped_ = 0;
  uint32_t memory_error_ = 0;
  // Kept apart from the number of children in frames_, so the total reported may differ from the
  // frames that can be walked.
  int32_t total_frames_ = 0;
};

// The dump's line of one variable (without its line end and value part),
// cut to the dump's 512-character line: depth '>' characters, the name, the
// qualifier, then the change and attribute letters at column 36 and the
// type's name at column 51.
std::string DbgDumpLine(int32_t depth, const char *name, const char *qualifier, uint32_t changes,
                        uint32_t attributes, uint32_t type);

}  // namespace bml

#endif
