// The methods INIT, SETPROPERTY and CLEANUP of an atom class, written once
// over the class's own steps: its SET keyword table, its init, set-property,
// restore and cleanup functions. A class names them in one line,
//
//   using PolygonMethods = AtomMethods<GrPolygonSetKw, gr_polygon_set_table, JIX_igPolygonInit,
//                                      JIX_igPolygonSetProperty, JIX_igPolygonRestore, JIX_igPolygonCleanup>;
//
// and its routine table names PolygonMethods::init, ::setproperty and
// ::cleanup; its other methods take their object from ::self.
//
//   INIT         the SET keywords (mask 1), self validated, the init step
//                with MSG_LONGJMP, 1 returned;
//   SETPROPERTY  the SET keywords (mask 2; REGISTER_PROPERTIES is INIT's
//                alone), self brought up to date, the set-property step
//                with MSG_LONGJMP;
//   CLEANUP      self validated, the cleanup step with MSG_LONGJMP.
#pragma once

#include "jix_export.h"
#include "ograph/atoms/gatom_frame.hpp"
#include "ograph/roi/itprop.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {

// Whether a class's init step is handed the method's plain arguments with
// self first (as INIT has them) or only those after it.
enum class AtomInitArgs { WithSelf, AfterSelf };

template <class Kw>
using AtomInitFn = int (*)(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, Kw *kw, int action, JIX_ERRSTATE *errstate);
template <class Kw>
using AtomSetFn = void (*)(JIX_HEAPVAR *obj, Kw *kw, int init, int *error_flag, int action, JIX_ERRSTATE *errstate);
using AtomCleanupFn = int (*)(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);

template <class Kw, const JIX_KW_ITEM *(*SetTable)(), AtomInitFn<Kw> Init, AtomSetFn<Kw> Set, AtomRestoreFn Restore,
          AtomCleanupFn Cleanup, AtomInitArgs Args = AtomInitArgs::WithSelf>
struct AtomMethods {
  // The object of a method's self argument, validated; one recreated by
  // RESTORE is brought up to date by the class's restore step first.
  static JIX_HEAPVAR *self(JIX_VPTR v) {
    JIX_HEAPVAR *obj = self_of(v);
    if (!atom_restored(obj)) return obj;
    const JIX_HVID id = obj->hvid;
    Restore(obj, 0, MSG_LONGJMP, nullptr);
    return JIX_ObjValidate(id, MSG_LONGJMP);
  }

  static JIX_VPTR init(int argc, JIX_VPTR argv[], char *argk) {
    auto &&[kw, plain, n] = KwArgs<Kw>(argc, argv, argk, SetTable(), kItMaskInit);
    JIX_HEAPVAR *obj = self_of(argv[0]);
    if constexpr (Args == AtomInitArgs::WithSelf)
      Init(obj, n, plain.data(), &kw, MSG_LONGJMP, nullptr);
    else
      Init(obj, n - 1, plain.data() + 1, &kw, MSG_LONGJMP, nullptr);
    return JIX_GettmpLong(1);
  }

  static void setproperty(int argc, JIX_VPTR argv[], char *argk) {
    auto &&[kw, plain, nplain] = KwArgs<Kw>(argc, argv, argk, SetTable(), kItMaskSet);
    kw.g.gr.it.register_properties = 0;
    kw.g.gr.it.register_given = 0;
    Set(self(argv[0]), &kw, 0, nullptr, MSG_LONGJMP, nullptr);
  }

  static void cleanup(int, JIX_VPTR argv[], char *) { Cleanup(self_of(argv[0]), MSG_LONGJMP, nullptr); }
};

}  // namespace jix
