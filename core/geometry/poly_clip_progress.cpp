// Progress reporting of long mesh operations: the PROGRESS_* keywords, the
// reports at every percent step and the final report of 100.
#include <cmath>
#include <string>

#include "compiler/codegen/compile_driver.hpp"
#include "compiler/interp/problk.hpp"
#include "geometry/poly_clip.hpp"

namespace jix {
namespace {

// A reporter's result, deleted however the report ends when it is a temporary.
struct ReportResult {
  JIX_VPTR var = nullptr;
  ~ReportResult() {
    if (var && (var->flags & JIX_VAR_TEMP)) JIX_Deltmp(var);
  }
};

void require_scalar(JIX_VPTR v) {
  if (v->flags & JIX_VAR_ARRAY) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
}

void require_string(JIX_VPTR v) {
  require_scalar(v);
  if (v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
}

std::string text_of(JIX_VPTR v) {
  const JIX_STRING &s = v->value.str;
  return s.slen > 0 ? std::string(s.s, static_cast<size_t>(s.slen)) : std::string();
}

// The function is found at its first report; one not compiled yet is
// compiled from its program file on the path, as a call from the language
// would do. One that cannot be found is left to the call to report.
void resolve(JIX_MESH_PROGRESS *p) {
  if (p->routine) return;
  JIX_RBTREE *tree = user_functions();
  auto *r = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(tree, p->function));
  if (!r || r->code_len == 0) {
    r = JIX_RoutineGetOrCreate(p->function, tree);
    if (!JIX_CompileLibraryRoutine(r, true)) return;
  }
  if (r->code_len > 0) p->routine = r;
}

// Calls the function (method false) or the method with the percentage
// `percent` and returns what it returned, as a LONG when wanted.
JIX_LONG report(JIX_MESH_PROGRESS *p, bool method, JIX_LONG percent, bool want_value) {
  p->reported = percent;
  JIX_StoreScalar(&p->argument, JIX_TYP_LONG, &percent);
  JIX_VPTR args[2] = {&p->argument, p->userdata};
  const int argc = p->userdata ? 2 : 1;
  // One entry per argument, the object of a method call counted first.
  static char kFunctionKw[] = "\0USERDATA";
  static char kMethodKw[] = "\0\0USERDATA";
  ReportResult result;
  if (method) {
    result.var = JIX_Gettmp();
    JIX_ObjCallMethodByString(p->method.c_str(), p->object, result.var, argc, args,
                              p->userdata ? kMethodKw : nullptr);
  } else {
    resolve(p);
    JIX_SYSPROC_CALL call{};
    call.is_function = 1;
    call.argc = argc;
    call.name = p->function;
    call.routine = p->routine;
    call.argv = args;
    call.argk = p->userdata ? kFunctionKw : nullptr;
    JIX_InterpCallFromSysproc(&call);
    p->routine = call.routine;
    result.var = call.result;
  }
  if (!want_value || !result.var) return 1;
  return JIX_LongScalar(result.var);
}

bool has_method(const JIX_MESH_PROGRESS *p) { return p->method_given && p->object != 0; }

}  // namespace

JIX_MESH_PROGRESS::JIX_MESH_PROGRESS() { argument.type = JIX_TYP_LONG; }

JIX_MESH_PROGRESS::~JIX_MESH_PROGRESS() { JIX_Delvar(&argument); }

void JIX_MeshProgressInit(JIX_MESH_PROGRESS *p, const JIX_MESH_PROGRESS_KW *kw) {
  if (kw->callback_given) {
    JIX_VPTR name = kw->callback;
    require_string(name);
    const std::string text = text_of(name);
    p->function =
        JIX_IdentHash(text.c_str(), static_cast<int32_t>(text.size()), JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
  }
  if (kw->userdata_given) p->userdata = kw->userdata;

  if (kw->percent_given) {
    JIX_VPTR v = kw->percent;
    require_scalar(v);
    JIX_VPTR as_long = JIX_VarTypeConvert(v, JIX_TYP_LONG);
    const JIX_LONG percent = as_long->value.l;
    if (as_long != v) JIX_Deltmp(as_long);
    if (percent < 1 || percent > 100) JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, "PROGRESS_PERCENT");
    p->percent_step = percent;
  }

  if (kw->object_given != kw->method_given) {
    if (kw->object_given) JIX_Message(JIX_M_CLIP_REQKEYWORD, MSG_LONGJMP, "PROGRESS_METHOD", "PROGRESS_OBJECT");
    JIX_Message(JIX_M_CLIP_REQKEYWORD, MSG_LONGJMP, "PROGRESS_OBJECT", "PROGRESS_METHOD");
  }
  if (kw->object_given) {
    require_scalar(kw->object);
    if (kw->object->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(kw->object, MSG_LONGJMP);
    require_string(kw->method);
    p->method_given = true;
    p->object = kw->object->value.hvid;
    p->method = text_of(kw->method);
  }
}

void JIX_MeshProgressSetTotal(JIX_MESH_PROGRESS *p, double total) {
  p->step = static_cast<float>(p->percent_step) * static_cast<float>(total) / 100.0f;
}

int JIX_MeshProgressStep(JIX_MESH_PROGRESS *p, double done) {
  const float d = static_cast<float>(done);
  // The percentage of the report due: reports are counted, not measured.
  auto due = [p] {
    const float ratio = p->step > 0.0f ? p->threshold / p->step : 0.0f;
    return static_cast<JIX_LONG>(std::floor(ratio * static_cast<float>(p->percent_step) + 0.5f));
  };
  if (p->function && d >= p->threshold) {
    const JIX_LONG go_on = report(p, false, due(), true);
    p->threshold += p->step;
    if (go_on == 0) return 0;
  }
  if (has_method(p) && d >= p->threshold) {
    const JIX_LONG go_on = report(p, true, due(), true);
    p->threshold += p->step;
    if (go_on == 0) return 0;
  }
  return 1;
}

int JIX_MeshProgressFalling(JIX_MESH_PROGRESS *p, float *threshold, float counter, float step, JIX_LONG percent) {
  if (p->function && *threshold >= counter) {
    const JIX_LONG go_on = report(p, false, percent, true);
    *threshold -= step;
    if (go_on == 0) return 0;
  }
  if (has_method(p) && *threshold >= counter) {
    const JIX_LONG go_on = report(p, true, percent, true);
    *threshold -= step;
    if (go_on == 0) return 0;
  }
  return 1;
}

void JIX_MeshProgressFinish(JIX_MESH_PROGRESS *p) {
  if (p->function && p->reported != 100) report(p, false, 100, false);
  if (has_method(p) && p->reported != 100) report(p, true, 100, false);
}

}  // namespace jix
