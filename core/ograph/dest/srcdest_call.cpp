// The guarded method call of the draw traversal: an error inside one
// member's DRAW or DRAWSELF abandons that member only and is recorded in the
// device context instead of unwinding the whole draw.
#include <vector>

#include "ograph/dest/srcdest.hpp"
#include "runtime/messages/error_state.hpp"
#include "runtime/messages/message.hpp"
#include "runtime/messages/unwind.hpp"

namespace {

struct Count {
  JIX_HVID id;
  int32_t refcount;
};

void note(std::vector<Count> &counts, JIX_HVID id) {
  if (JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr) counts.push_back({id, hv->refcount});
}

}  // namespace

extern "C" int JIX_igSrcDestCallDraw(JIX_DS_CONTEXT *ctx, int kind, JIX_IDENT *method, JIX_HEAPVAR *obj,
                                     JIX_VPTR result, int argc, JIX_VPTR *argv, char *argk, JIX_HEAPVAR **link,
                                     int verbose) {
  if (!ctx) {
    JIX_ObjCallMethod(kind, method, obj, result, argc, argv, argk, link, verbose);
    return 0;
  }
  // The counts that an abandoned call may leave wrong.
  std::vector<Count> counts;
  note(counts, obj->hvid);
  for (int i = 0; i < argc; i++) {
    JIX_VPTR a = argv[i];
    if (!a || a->type != JIX_TYP_OBJREF) continue;
    if (a->flags & JIX_VAR_ARRAY) {
      const auto *ids = reinterpret_cast<const JIX_HVID *>(a->value.arr->data);
      for (JIX_MEMINT k = 0; k < a->value.arr->n_elts; k++) note(counts, ids[k]);
    } else {
      note(counts, a->value.hvid);
    }
  }
  try {
    jix::ErrorTrap trap;
    JIX_ObjCallMethod(kind, method, obj, result, argc, argv, argk, link, verbose);
    return 0;
  } catch (const jix::MessageUnwind &unwind) {
    for (const Count &c : counts)
      if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(c.id)) hv->refcount = c.refcount;
    ctx->flags |= JIX_DS_CTX_F_ABORTED | JIX_DS_CTX_F_ERROR_PENDING;
    // The action word, with which the draw resumes the unwinding later.
    ctx->status = unwind.action;
    return 1;
  }
}
