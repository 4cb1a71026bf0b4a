// A Device Services table for tests: a copy of the default table whose 130
// slots log each call (slot number, name and the arguments of interest) and
// then do what the default does. It comes with a context made by the default
// slot 2 whose table is the recording table.
//
//   jixtest::DsRecording rec;
//   JIX_DS_CONTEXT *ctx = rec.context();
//   ctx->table->PushName(ctx, 17);
//   EXPECT_EQ(rec.names(), (std::vector<std::string>{"PushName"}));
//   EXPECT_EQ(rec.calls()[0].args[0], 17);
//
// One recording is active at a time: the wrappers log into the recording
// made last that is still alive.
#pragma once

#include <string>
#include <vector>

#include "jix_export.h"

namespace jixtest {

struct DsCall {
  int slot;                        // 0..129
  const char *name;                // "PushName"
  std::vector<double> args;        // the integer and floating arguments, in order (the context is left out)
  std::vector<const void *> ptrs;  // the pointer arguments, in order (the context and error state are left out)
  std::string text;                // the last text argument, if any
};

class DsRecording {
 public:
  DsRecording();
  ~DsRecording();
  DsRecording(const DsRecording &) = delete;
  DsRecording &operator=(const DsRecording &) = delete;

  JIX_DS_TABLE *table() { return &table_; }
  JIX_DS_CONTEXT *context() { return ctx_; }

  const std::vector<DsCall> &calls() const { return calls_; }
  // The slot names of the calls in order, optionally only those in keep.
  std::vector<std::string> names() const;
  std::vector<std::string> names(const std::vector<std::string> &keep) const;
  // How often slot name was called.
  int count(const char *name) const;
  // The calls as one line: "PushName(17) SetThick(2.5) DrawPolygon(*) PopName()".
  std::string log() const;
  void clear() { calls_.clear(); }

  // Used by the wrappers.
  static DsRecording *current();
  void add(DsCall call) { calls_.push_back(std::move(call)); }

 private:
  JIX_DS_TABLE table_{};
  JIX_DS_CONTEXT *ctx_ = nullptr;
  std::vector<DsCall> calls_;
  DsRecording *previous_ = nullptr;
};

// A context made and destroyed by the default slots.
class DsContext {
 public:
  DsContext() : ctx_(JIX_DSCreateContext(0, MSG_RET, nullptr)) {}
  ~DsContext() {
    if (ctx_) JIX_DSDestroyContext(ctx_, MSG_RET, nullptr);
  }
  DsContext(const DsContext &) = delete;
  DsContext &operator=(const DsContext &) = delete;
  JIX_DS_CONTEXT *operator->() { return ctx_; }
  JIX_DS_CONTEXT *get() { return ctx_; }

 private:
  JIX_DS_CONTEXT *ctx_;
};

}  // namespace jixtest
