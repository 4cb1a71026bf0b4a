// A binding and a dispatch table that stand for a renderer: its version,
// shading-language and extension strings are the test's, and every entry
// point is found except the ones the test takes away.
#pragma once

#include <set>
#include <string>

#include "wingl_binding.hpp"

namespace jixtest {

// Installs itself as the driver's binding and dispatch table for its lifetime and puts the
// previous ones back on destruction. Strings are read from the public members at each query, so a
// test can change them between loads. Only one instance may live at a time, since the GetString
// callback finds it through a single static pointer.
class FakeRenderer final : public jix::gl::Binding {
 public:
  std::string version = "2.1";
  std::string glsl = "1.20";
  std::string extensions;
  std::string platform;
  std::set<std::string> missing;  // entry points not found
  std::set<std::string> asked;    // every name looked up

  FakeRenderer() {
    self() = this;
    // A plain function pointer cannot capture this, hence the detour through self().
    table_.GetString = [](GLenum name) -> const GLubyte * {
      const FakeRenderer *r = self();
      // Binds to a member without copying, so the returned pointer lasts until that string is
      // changed; empty_ is a member for the same reason.
      const std::string &s = name == GL_VERSION                    ? r->version
                             : name == GL_SHADING_LANGUAGE_VERSION ? r->glsl
                             : name == GL_EXTENSIONS               ? r->extensions
                                                                   : r->empty_;
      return reinterpret_cast<const GLubyte *>(s.c_str());
    };
    previous_binding_ = jix::gl::set_binding(this);
    previous_table_ = jix::gl::set_dispatch(&table_);
  }
  ~FakeRenderer() override {
    jix::gl::set_dispatch(previous_table_);
    jix::gl::set_binding(previous_binding_);
    self() = nullptr;
  }

  bool set_format(void *, const jix::gl::SurfaceRequest &) override { return true; }
  void *create(void *) override { return nullptr; }
  bool make_current(void *, void *) override { return false; }
  void done_current() override {}
  void destroy(void *) override {}
  void *proc_address(const char *name) override {
    // Recorded before the missing check, so failed lookups count as asked too.
    asked.insert(name);
    // Every found name gets the same dummy address, good for null checks but not for calls.
    return missing.count(name) ? nullptr : reinterpret_cast<void *>(&entry_);
  }
  GLuint default_framebuffer(void *) override { return 0; }
  void swap(void *, void *) override {}
  const char *platform_extensions() override { return platform.c_str(); }
  void set_swap_interval(void *, void *, int) override {}
  int probe_samples() override { return 0; }
  bool surface_size(void *, int *, int *) override { return false; }
  void pump() override {}

 private:
  static FakeRenderer *&self() {
    static FakeRenderer *r = nullptr;
    return r;
  }
  static void entry_() {}
  const std::string empty_;
  JIX_GL_DISPATCH table_{};
  jix::gl::Binding *previous_binding_ = nullptr;
  JIX_GL_DISPATCH *previous_table_ = nullptr;
};

}  // namespace jixtest
