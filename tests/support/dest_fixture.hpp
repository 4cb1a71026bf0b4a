// A destination for tests of drawing: a JIXgrBuffer instance made from its
// class structure alone (no INIT runs, so no real device is made), whose DIST
// is a recording Device Services table and whose DEV is that table's default
// context, registered on the list of live destinations. The object is held
// in a language variable so that statements can draw on it:
//
//   jixtest::RecordingDestination dest("dest", 640, 512);
//   run("view->draw, dest");
//   EXPECT_EQ(dest.rec().names()[0], "SetQuality");
//
// Use it inside a StatementTest (the core must be initialised). The
// destructor detaches the device, takes the object off the list and
// destroys it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "jix_export.h"
#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/classes.hpp"
#include "support/ds_recording.hpp"
#include "ograph/dest/gdest.hpp"
#include "support/statements.hpp"

namespace jixtest {

// Gives a destination made by OBJ_NEW the device context ctx (a test's own)
// in place of the device its driver made, which is destroyed first so that
// nothing leaks; the destination keeps no driver table and is off the live
// list.
inline void use_test_context(JIX_HEAPVAR *dest, JIX_DS_CONTEXT *ctx) {
  JIX_igSrcDestDestroyDevice(dest);
  jix::gr_srcdest_data(dest)->dev = static_cast<JIX_LONG64>(reinterpret_cast<uintptr_t>(ctx));
}

class RecordingDestination {
 public:
  explicit RecordingDestination(std::string var = "dest", float width = 640.0f, float height = 512.0f,
                                const char *class_name = "JIXgrBuffer")
      : var_(std::move(var)), rec_(std::make_unique<DsRecording>()) {
    JIX_VARIABLE name{};
    name.type = JIX_TYP_STRING;
    name.value.str.s = const_cast<char *>(class_name);
    name.value.str.slen = static_cast<decltype(name.value.str.slen)>(std::char_traits<char>::length(class_name));
    JIX_HEAPVAR *hv = JIX_ObjNewCreateBaseVar(&name);
    id_ = hv->hvid;
    StatementTest::run_statement((var_ + " = obj_valid(" + std::to_string(id_) + ", /CAST)").c_str());
    hv = JIX_HeapVarHashFind(id_);
    hv->refcount--;  // the creation count; the variable holds the object now
    JIX_GR_SRCDEST_DATA *sd = data();
    sd->clientdimensions[0] = width;
    sd->clientdimensions[1] = height;
    sd->resolution[0] = sd->resolution[1] = 35.27777777777778;
    sd->colormodel = 0;
    sd->dist = static_cast<JIX_LONG64>(reinterpret_cast<uintptr_t>(rec_->table()));
    sd->dev = static_cast<JIX_LONG64>(reinterpret_cast<uintptr_t>(rec_->context()));
    rec_->context()->owner = static_cast<JIX_LONG>(id_);
    jix::srcdest_list_push(id_, MSG_LONGJMP, nullptr);
  }
  ~RecordingDestination() {
    if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id_)) {
      // Device objects the atoms cached go with the recording's context.
      JIX_igSrcDestCacheClear(hv);
      hv = JIX_HeapVarHashFind(id_);
      JIX_GR_SRCDEST_DATA *sd = jix::gr_srcdest_data(hv);
      sd->dist = sd->dev = 0;
    }
    jix::srcdest_list_unlink(id_);
    StatementTest::run_statement(("obj_destroy, " + var_).c_str());
  }
  RecordingDestination(const RecordingDestination &) = delete;
  RecordingDestination &operator=(const RecordingDestination &) = delete;

  DsRecording &rec() { return *rec_; }
  JIX_DS_CONTEXT *context() { return rec_->context(); }
  JIX_HVID id() const { return id_; }
  JIX_HEAPVAR *object() const { return JIX_HeapVarHashFind(id_); }
  JIX_GR_SRCDEST_DATA *data() const { return jix::gr_srcdest_data(object()); }
  const std::string &var() const { return var_; }

 private:
  std::string var_;
  std::unique_ptr<DsRecording> rec_;
  JIX_HVID id_ = 0;
};

}  // namespace jixtest
