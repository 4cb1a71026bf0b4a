// A dispatch table that records every GL call as "Name(arg, ...)" (enums
// and integers in decimal, floats as printed by the stream, pointers as
// "p") and answers zero (GenTextures gives fresh names); installed for the
// object's life.
#pragma once

#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "gl_device.hpp"

namespace jixtest {

class GlRecording {
 public:
  GlRecording() {
    log() = &calls;
#define JIX_GL_RECORD_(result, name, params, args) table_.name = &record_##name;
    JIX_GL_CORE_FUNCTIONS(JIX_GL_RECORD_)
#undef JIX_GL_RECORD_
    previous_ = jix::gl::set_dispatch(&table_);
  }
  ~GlRecording() {
    jix::gl::set_dispatch(previous_);
    log() = nullptr;
  }
  // The calls whose name starts with prefix.
  std::vector<std::string> named(const std::string &prefix) const {
    std::vector<std::string> out;
    for (const std::string &c : calls)
      if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
  }

  std::vector<std::string> calls;

 private:
  static std::vector<std::string> *&log() {
    static std::vector<std::string> *l = nullptr;
    return l;
  }
  template <typename T> static std::string show(T v) {
    if constexpr (std::is_pointer_v<T>) {
      return "p";
    } else if constexpr (std::is_floating_point_v<T>) {
      std::ostringstream s;
      s << v;
      return s.str();
    } else {
      return std::to_string(+v);
    }
  }
  // GenTextures hands out the names 1, 2, ... so that the driver sees them.
  template <typename... A> static void name_objects(const char *, A...) {}
  static void name_objects(const char *name, GLsizei n, GLuint *names) {
    static GLuint next = 0;
    if (std::string(name) == "GenTextures")
      for (GLsizei i = 0; i < n; ++i) names[i] = ++next;
  }
  template <typename R> static R answer() { return R{}; }
  template <typename... A> static void add(const char *name, A... a) {
    if (!log()) return;
    std::string text = std::string(name) + "(";
    bool first = true;
    ((text += (first ? "" : ", ") + show(a), first = false), ...);
    log()->push_back(text + ")");
  }
#define JIX_GL_RECORDER_(result, name, params, args) \
  static result record_##name params { \
    add(#name JIX_GL_RECORD_ARGS_ args); \
    name_objects(#name JIX_GL_RECORD_ARGS_ args); \
    if constexpr (!std::is_void_v<result>) return answer<result>(); \
  }
#define JIX_GL_RECORD_ARGS_(...) __VA_OPT__(, ) __VA_ARGS__
  JIX_GL_CORE_FUNCTIONS(JIX_GL_RECORDER_)
#undef JIX_GL_RECORDER_
#undef JIX_GL_RECORD_ARGS_

  JIX_GL_DISPATCH table_{};
  JIX_GL_DISPATCH *previous_ = nullptr;
};

}  // namespace jixtest
