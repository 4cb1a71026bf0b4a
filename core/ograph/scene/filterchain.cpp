// JIXgrFilterChain: INIT, SETPROPERTY, GETPROPERTY, ADD (shaders only) and
// CLEANUP, and the C entry points that make a chain without INIT.
#include "ograph/scene/filterchain.hpp"
#include "runtime/heap/heap.hpp"

#include <cstring>
#include <vector>

#include "ograph/scene/graphic_internal.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

constexpr JIX_INT kChainVersion = 851;
constexpr int kMaskInit = 1;
constexpr int kMaskSet = 2;
constexpr int kMaskGet = 4;
constexpr JIX_MEMINT kLimit32 = 2147483647;

using SetKw = JIX_GR_FILTERCHAIN_KW;

struct GetKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR all, force_filter;
};

const JIX_KW_ITEM *set_table() {
  static const JIX_KW_ITEM t[] = {
      {"FORCE_FILTER", JIX_TYP_LONG, kMaskInit | kMaskSet, 0, JIX_KW_OFFSET(SetKw, force_filter_given),
       JIX_KW_OFFSET(SetKw, force_filter)},
      {nullptr, 0, 0, 0, nullptr, nullptr},
  };
  return t;
}

const JIX_KW_ITEM *get_table() {
  constexpr int kOut = JIX_KW_OUT | JIX_KW_ZERO;
  static const JIX_KW_ITEM t[] = {
      {"ALL", 0, kMaskGet, kOut, nullptr, JIX_KW_OFFSET(GetKw, all)},
      {"FORCE_FILTER", 0, kMaskGet, kOut, nullptr, JIX_KW_OFFSET(GetKw, force_filter)},
      {nullptr, 0, 0, 0, nullptr, nullptr},
  };
  return t;
}

// A chain needs no fix-up after RESTORE beyond losing the mark.
JIX_HEAPVAR *fresh(JIX_HEAPVAR *chain) {
  chain->flags &= ~JIX_HV_STALE;
  return chain;
}

void set_properties(JIX_HEAPVAR *chain, const SetKw &kw) {
  fresh(chain);
  if (kw.force_filter_given) gr_filterchain_part(chain)->force_filter = kw.force_filter;
}

// The positional arguments of a call (argk names each argument, empty for
// a positional one).
std::vector<JIX_VPTR> positional(int argc, JIX_VPTR argv[], const char *argk) {
  std::vector<JIX_VPTR> plain;
  const char *entry = argk;
  for (int i = 0; i < argc; i++) {
    if (!entry || *entry == '\0') plain.push_back(argv[i]);
    if (entry) entry += std::strlen(entry) + 1;
  }
  return plain;
}

}  // namespace

GrFilterChainView *gr_filterchain_part(JIX_HEAPVAR *obj) {
  const JIX_MEMINT off =
      JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXGRFILTERCHAIN_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<GrFilterChainView *>(obj->var.value.s.arr->data + off);
}

JIX_VPTR gr_filterchain_init(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n] = KwArgs<SetKw>(argc, argv, argk, set_table(), kMaskInit);
  return JIX_GettmpLong(igFilterChainInit(self_of(argv[0]), n, plain.data(), &kw));
}

void gr_filterchain_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<SetKw>(argc, argv, argk, set_table(), kMaskSet);
  set_properties(self_of(argv[0]), kw);
}

void gr_filterchain_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table(), kMaskGet);
  JIX_LONG force = gr_filterchain_part(fresh(self_of(argv[0])))->force_filter;
  if (kw.force_filter) JIX_StoreScalar(kw.force_filter, JIX_TYP_LONG, &force);
  if (!kw.all) return;
  JIX_STRUCT_TAG_DEF tags[] = {{const_cast<char *>("FORCE_FILTER"), nullptr,
                                reinterpret_cast<void *>(static_cast<uintptr_t>(JIX_TYP_LONG)), 0},
                               {nullptr, nullptr, nullptr, 0}};
  JIX_MEMINT one = 1;
  JIX_VPTR all = nullptr;
  JIX_STRUCT_DEF *sdef = nullptr;
  UCHAR *data = make_anonymous_temp(tags, 1, &one, &all, &sdef);
  std::memcpy(data + JIX_StructTagInfoByIndex(sdef, 0, MSG_LONGJMP, nullptr), &force, sizeof force);
  JIX_VarCopy(all, kw.all);
}

void gr_filterchain_add(int argc, JIX_VPTR argv[], char *argk) {
  const std::vector<JIX_VPTR> plain = positional(argc, argv, argk);
  if (plain.size() < 2) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  fresh(self_of(plain[0]));
  JIX_VPTR items = plain[1];
  if (items->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(items, MSG_LONGJMP);
  if (elements(items) > kLimit32) JIX_MessageVE_NOMEMINT64(items, MSG_LONGJMP);
  // Every element is checked before anything is added.
  const JIX_HVID *ids = (items->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_HVID *>(items->value.arr->data)
                                                       : &items->value.hvid;
  bool all_shaders = true;
  for (JIX_MEMINT i = 0; i < elements(items); i++) {
    JIX_HEAPVAR *hv = JIX_ObjValidate(ids[i], MSG_RET);
    if (!gr_has_class(hv, kPredef_JIXGRSHADER)) all_shaders = false;
  }
  if (!all_shaders) JIX_Message(JIX_M_GR2_FILTERCHAINADD, MSG_LONGJMP);
  JIX_ContainerAdd(argc, argv, argk);
}

void gr_filterchain_cleanup(int, JIX_VPTR argv[], char *) {
  JIX_jixContainerCleanup(fresh(self_of(argv[0])), MSG_LONGJMP, nullptr);
}

}  // namespace jix

using namespace jix;

extern "C" {

int igFilterChainInit(JIX_HEAPVAR *chain, int, JIX_VPTR *, JIX_GR_FILTERCHAIN_KW *kw) {
  JIX_ERRSTATE es{};
  if (!JIX_jixContainerInit(chain, MSG_SUPPRESS, &es)) {
    JIX_jixContainerCleanup(chain, MSG_INFO, nullptr);
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
    return 0;
  }
  GrFilterChainView *c = gr_filterchain_part(chain);
  c->version = kChainVersion;
  c->serialnum = 1;
  c->force_filter = 0;
  set_properties(chain, *kw);
  return 1;
}

JIX_HEAPVAR *igFilterChainCreate(void) {
  JIX_STRUCT_DEF *sdef = JIX_ObjRuntimeDefine(ident_predef(kPredef_JIXGRFILTERCHAIN));
  JIX_VPTR tmp = nullptr;
  JIX_MakeTempStructVector(sdef, 1, &tmp, 1);
  JIX_HEAPVAR *hv = jix::heap_hold_temp(JIX_TYP_OBJREF, tmp);
  return hv;
}

}  // extern "C"
