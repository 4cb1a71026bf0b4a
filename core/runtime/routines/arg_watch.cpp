// Watches over the variables built-in routines hold while they call back
// (arg_watch.hpp). The watches of nested built-ins share one stack of
// entries; each watch is the run of entries from its mark on.
#include "runtime/routines/arg_watch.hpp"

#include <string>
#include <vector>

namespace jix {
namespace {

// The storage of one variable as the built-in saw it.
struct Held {
  JIX_VPTR var;
  UCHAR type;
  UCHAR shape;  // the array, file and structure flags
  const void *arr;
  const void *data;
  JIX_MEMINT n;
};

std::vector<Held> &held() {
  static std::vector<Held> entries;
  return entries;
}

Held snapshot(JIX_VPTR v) {
  Held h{v, v->type, static_cast<UCHAR>(v->flags & JIX_VAR_NOSCALAR_MASK), nullptr, nullptr, 1};
  if ((v->flags & JIX_VAR_ARRAY) && v->value.arr) {
    h.arr = v->value.arr;
    h.data = v->value.arr->data;
    h.n = v->value.arr->n_elts;
  } else if (v->type == JIX_TYP_STRING) {
    h.data = v->value.str.s;
  }
  return h;
}

bool same(const Held &a, const Held &b) {
  return a.type == b.type && a.shape == b.shape && a.arr == b.arr && a.data == b.data && a.n == b.n;
}

}  // namespace

void arg_watch_check() {
  for (const Held &h : held()) {
    if (same(h, snapshot(h.var))) continue;
    const char *name = JIX_VarName(h.var);
    const std::string text = std::string("Variable in use was changed by the called routine: ") +
                             (name ? name : "") + ".";
    JIX_Message(JIX_M_NAMED_GENERIC, MSG_LONGJMP, text.c_str());
  }
}

}  // namespace jix

size_t JIX_ArgWatchBegin(int n, JIX_VPTR const *vars) {
  const size_t mark = jix::held().size();
  // room first: a failed allocation leaves no part of the watch behind
  jix::held().reserve(mark + static_cast<size_t>(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i)
    if (vars[i]) jix::held().push_back(jix::snapshot(vars[i]));
  return mark;
}

void JIX_ArgWatchEnd(size_t mark) {
  if (mark < jix::held().size()) jix::held().resize(mark);
}
