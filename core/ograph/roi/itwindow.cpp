// JIXitWindow's methods, MAKE_EVENT_MASK and QUERY_EVENT_MASK (itwindow.hpp).
#include "ograph/roi/itwindow.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "export/jix_unwind.hpp"
#include "ograph/dest/window/gwindow.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/roi/itevent.hpp"
#include "ograph/roi/itprop.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/containers/container.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {

// Runs an on-screen window that hands its content to a scene object and its input to two notifier
// objects. Requests such as Add are forwarded to the scene, while mouse, keyboard, wheel and timer
// events go out through a notifier to the registered observers. The scene, the notifiers and the
// event mask sit in the ItWindowData part of the instance, which the methods share. A window read
// back by RESTORE must pass through window_of, which rebuilds its device side before the method
// goes on. Calls into language-level methods can destroy the window, so the code keeps its id and
// looks the pointer up again afterwards.
static_assert(sizeof(ItWindowData) == 40, "JIXITWINDOW part: top, flags, mask, three references, bottom");

// Yields null for id 0 as well as for an object that no longer exists. Use it again after a call
// that may run language-level code, because a JIX_HEAPVAR pointer taken before that call may be
// stale.
JIX_HEAPVAR *live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }


// A keyword block for native calls: entries for self and each positional
// argument, then the keywords' names.
class CallKeywords {
 public:
  // The block starts with positional + 1 zero bytes, the extra one being for self. With positional
  // 1 and add("HIDE") it holds two zero bytes, then HIDE and its terminator. The values of the
  // keywords must follow the positional arguments in the argument list, in the order the names
  // were added.
  explicit CallKeywords(int positional) : block_(static_cast<std::size_t>(positional) + 1, '\0') {}
  void add(const char *name) { block_.append(name).push_back('\0'); }
  char *data() { return block_.data(); }

 private:
  std::string block_;
};

// Calls the method of object with argc arguments after self; result null
// for a procedure.
void call(JIX_HVID object, const char *method, JIX_VPTR result, std::vector<JIX_VPTR> args, char *argk = nullptr) {
  JIX_ObjCallMethodByString(method, object, result, static_cast<int>(args.size()),
                            args.empty() ? nullptr : args.data(), argk);
}

// The flag test has to come before the cast, since the extension is taken to be a JIX_DS_WIN_TABLE
// just when JIX_DS_TABLE_F_WIN is set.
JIX_DS_WIN_TABLE *extension_of(JIX_HEAPVAR *obj) {
  JIX_DS_TABLE *t = srcdest_table(obj, gr_srcdest_data(obj));
  return t && (t->flags & JIX_DS_TABLE_F_WIN) ? static_cast<JIX_DS_WIN_TABLE *>(t->extension) : nullptr;
}

// JIX_DSWinSetEventMask of the window's device, when it has one.
void device_mask(JIX_HEAPVAR *obj, JIX_ULONG set, JIX_ULONG clear) {
  JIX_DS_WIN_TABLE *ext = extension_of(obj);
  JIX_DS_CONTEXT *ctx = srcdest_context(obj, gr_srcdest_data(obj));
  if (ext && ctx && ext->SetEventMask) ext->SetEventMask(ctx, set, clear);
}

// The restore fix-up: the device side, its event mask and the queue of a
// window read back by RESTORE. The window, or null on failure.
JIX_HEAPVAR *fix_up(JIX_HVID id, int action, JIX_ERRSTATE *errstate) {
  JIX_HEAPVAR *obj = live(id);
  if (!obj || !JIX_igWindowUpdateGeometry(obj, nullptr, 0, 1, 0, action, errstate)) return nullptr;
  if (!(obj = live(id))) return nullptr;
  // The restored instance still holds its eventmask, but the device knows nothing of it, so the
  // full mask is set and nothing is cleared.
  device_mask(obj, static_cast<JIX_ULONG>(it_window_data(obj)->eventmask), 0);
  // SAVE files keep no queue: without one the window would get no events.
  JIX_itEventRegisterObject(id, 0);
  if (!(obj = live(id))) return nullptr;
  // Cleared last, so that a fix-up that fails earlier leaves the window stale and the next
  // window_of tries again.
  obj->flags &= ~JIX_HV_STALE;
  return obj;
}

// The window of a method, fixed up first when RESTORE read it; null when the
// fix-up failed (only with an action that returns).
JIX_HEAPVAR *window_of(JIX_VPTR self, int action = MSG_LONGJMP, JIX_ERRSTATE *errstate = nullptr) {
  // A window that is not stale costs one flag test. With the default action a failed fix-up raises
  // its error from here, which is why callers that use the default do not test for null.
  JIX_HEAPVAR *obj = self_of(self);
  if (!(obj->flags & JIX_HV_STALE)) return obj;
  return fix_up(obj->hvid, action, errstate);
}

// The scene when it is valid (an invalid one is reported), else 0.
JIX_HVID valid_scene(JIX_HVID window) {
  JIX_HEAPVAR *obj = live(window);
  if (!obj) return 0;
  const JIX_HVID scene = it_window_data(obj)->scene;
  return scene && JIX_ObjValidate(scene, MSG_RET) ? scene : 0;
}

// The scene for a forwarded request, or 0 with the request refused.
JIX_HVID scene_for_request(JIX_HVID window) {
  const JIX_HVID scene = valid_scene(window);
  if (!scene) JIX_Message(JIX_M_OBJREF_BAD, MSG_RET, "JIXitWindow's Scene");
  return scene;
}

// Calls the scene's method with the method's own arguments after self and
// its keywords; the result of a function, or a null reference.
JIX_VPTR forward(const char *method, bool function, int argc, JIX_VPTR argv[], char *argk) {
  // A function must hand back a value even on failure, so it asks for an action that returns and
  // answers with a null reference; a procedure lets the error unwind.
  JIX_HEAPVAR *obj = window_of(argv[0], function ? MSG_RET : MSG_LONGJMP);
  if (!obj) return function ? JIX_GettmpObjRef(0) : nullptr;
  const JIX_HVID scene = scene_for_request(obj->hvid);
  if (!scene) return function ? JIX_GettmpObjRef(0) : nullptr;
  JIX_VPTR result = function ? JIX_Gettmp() : nullptr;
  try {
    // argv[0] is dropped because the scene takes the place of self. The count of positional
    // arguments stays the same, so argk fits the new call unchanged: with argc 2 the scene gets
    // one argument, argv[1].
    JIX_ObjCallMethodByString(method, scene, result, argc - 1, argc > 1 ? argv + 1 : nullptr, argk);
  } catch (...) {
    // The temporary belongs to this function until it is returned, so it has to be freed before
    // the error travels on.
    if (result) JIX_Deltmp(result);
    throw;
  }
  return result;
}

// Refuses an array of references even when it has one element, and a missing argument too. It does
// not check that the object still exists; callers that need that test it themselves.
JIX_HVID object_argument(JIX_VPTR v) {
  if (!v || v->type != JIX_TYP_OBJREF || (v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_REQOBJREF(v, MSG_LONGJMP);
  return JIX_HeapVarScalar(JIX_TYP_OBJREF, v);
}

bool has_method(JIX_HVID object, const char *method) {
  Temps t;
  JIX_VPTR args[2] = {t.add(JIX_GettmpObjRef(object)), t.add(JIX_StrToSTRING(method))};
  JIX_VPTR answer = t.add(JIX_ObjHasMethod(2, args, nullptr));
  return JIX_LongScalar(answer) != 0;
}

// Notify of a notifier with the window and the event's values, and the
// method's name as CALLBACK.
void notify(int argc, JIX_VPTR argv[], bool timer, const char *method) {
  JIX_HEAPVAR *obj = window_of(argv[0]);
  const ItWindowData *d = it_window_data(obj);
  const JIX_HVID notifier = timer ? d->timereventnotifier : d->eventnotifier;
  if (!notifier) return;
  Temps t;
  std::vector<JIX_VPTR> args{t.add(JIX_GettmpObjRef(obj->hvid))};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(t.add(JIX_StrToSTRING(method)));
  // The last value is the keyword's and is not counted as positional. For an event with two
  // values, args holds the window, both values and the method's name, so the size is 4 and the
  // block is built for 3 positional arguments.
  CallKeywords k(static_cast<int>(args.size()) - 1);
  k.add("CALLBACK");
  call(notifier, "NOTIFY", nullptr, args, k.data());
}

// Destroys an object the window owns, when it still exists.
void destroy_owned(JIX_HVID id) {
  if (!live(id)) return;
  Temps t;
  JIX_VPTR ref = t.add(JIX_GettmpObjRef(id));
  JIX_ObjDestroy(1, &ref, nullptr);
}

// CLEANUP's steps with an action.
void cleanup_steps(JIX_HVID id, int action) {
  for (JIX_HVID ItWindowData::*field :
       {&ItWindowData::scene, &ItWindowData::eventnotifier, &ItWindowData::timereventnotifier}) {
    JIX_HEAPVAR *obj = live(id);
    if (!obj) return;
    ItWindowData *d = it_window_data(obj);
    const JIX_HVID owned = d->*field;
    // Zeroed before the object is destroyed, so code that runs during the destruction no longer
    // finds the reference in the window.
    d->*field = 0;
    if (field == &ItWindowData::scene) {
      // The scene is also the destination's tree, which holds a count.
      JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
      // The count is given back just when the tree is still this scene; a different tree is left
      // alone. The field is cleared first, so the destination does not keep an id that is about to
      // go.
      if (sd->graphics_tree == owned) {
        sd->graphics_tree = 0;
        JIX_HVID tree = owned;
        if (live(tree)) JIX_HeapDecrRefCount(&tree, 1);
      }
    }
    destroy_owned(owned);
  }
  JIX_HEAPVAR *obj = live(id);
  if (!obj) return;
  // Timer events are switched off while the device side still exists, then the queue goes, and the
  // window itself is destroyed last.
  device_mask(obj, 0, kItMaskTimer);
  JIX_itEventUnregisterObject(id);
  if ((obj = live(id))) JIX_igWindowDestroy(obj, action, nullptr);
}

// A new object of a class written in the language, counted by its owner
// only; 0 when the class's INIT refused.
JIX_HVID make_owned(const char *cls, std::vector<JIX_VPTR> args, char *argk) {
  Temps t;
  args.insert(args.begin(), t.add(JIX_StrToSTRING(cls)));
  JIX_VPTR made = t.add(JIX_ObjNew(static_cast<int>(args.size()), args.data(), argk));
  const JIX_HVID id = made->value.hvid;
  JIX_HEAPVAR *hv = live(id);
  if (!hv) return 0;
  // Set while the temporary made still refers to the object, so the flag is in place before t lets
  // go of that temporary.
  hv->flags |= JIX_HV_NOAUTO;
  return id;
}

// ---- The mask keywords ----------------------------------------------------------

struct MaskInKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG value[6];
  int given[6];
};
struct MaskOutKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR out[6];
};
// In the order of the tables, with their bits.
constexpr const char *kMaskNames[6] = {"BUTTON_EVENTS", "KEYBOARD_EVENTS", "MOTION_EVENTS",
                                       "TIMER_EVENTS",  "TRACKING_EVENTS", "WHEEL_EVENTS"};
// The bits follow the alphabetical order of the names, not their numeric order: index 1 is
// KEYBOARD_EVENTS with 0x04 and index 2 is MOTION_EVENTS with 0x02. Change both arrays together.
constexpr JIX_ULONG kMaskBits[6] = {kItMaskButton, kItMaskKeyboard, kItMaskMotion,
                                    kItMaskTimer,  kItMaskTracking, kItMaskWheel};

// Built once, on the first call, and kept for the life of the program. The pointer fields carry
// byte offsets into MaskInKw rather than real addresses, and the entry with a null name ends the
// table.
const JIX_KW_ITEM *mask_in_table() {
  static const std::vector<JIX_KW_ITEM> t = [] {
    std::vector<JIX_KW_ITEM> v;
    for (int i = 0; i < 6; ++i)
      v.push_back({kMaskNames[i], JIX_TYP_LONG, 1, 0,
                   reinterpret_cast<int *>(offsetof(MaskInKw, given) + i * sizeof(int)),
                   reinterpret_cast<char *>(offsetof(MaskInKw, value) + i * sizeof(JIX_LONG))});
    v.push_back({nullptr, 0, 0, 0, nullptr, nullptr});
    return v;
  }();
  return t.data();
}

const JIX_KW_ITEM *mask_out_table() {
  static const std::vector<JIX_KW_ITEM> t = [] {
    std::vector<JIX_KW_ITEM> v;
    for (int i = 0; i < 6; ++i)
      v.push_back({kMaskNames[i], 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr,
                   reinterpret_cast<char *>(offsetof(MaskOutKw, out) + i * sizeof(JIX_VPTR))});
    v.push_back({nullptr, 0, 0, 0, nullptr, nullptr});
    return v;
  }();
  return t.data();
}

// A keyword that was not given leaves its bit as it is. Starting from 0x03, BUTTON_EVENTS=0 clears
// 0x01 and KEYBOARD_EVENTS=1 sets 0x04, which gives 0x06.
JIX_ULONG apply_mask_keywords(JIX_ULONG mask, const MaskInKw &kw) {
  for (int i = 0; i < 6; ++i)
    if (kw.given[i]) mask = kw.value[i] ? (mask | kMaskBits[i]) : (mask & ~kMaskBits[i]);
  return mask;
}

// Writes 1 or 0 to the outputs the caller asked for. A mask of 0x12 gives 1 for MOTION_EVENTS and
// TIMER_EVENTS and 0 for the other four.
void store_mask_outputs(JIX_ULONG mask, const MaskOutKw &kw) {
  for (int i = 0; i < 6; ++i)
    if (kw.out[i]) {
      JIX_LONG bit = (mask & kMaskBits[i]) ? 1 : 0;
      JIX_StoreScalar(kw.out[i], JIX_TYP_LONG, &bit);
    }
}

// Null stands for an argument that was left out and counts as an empty mask; a value that is not a
// scalar raises an error.
JIX_ULONG scalar_ulong(JIX_VPTR v) {
  if (!v) return 0;
  if (v->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
  return JIX_ULongScalar(v);
}

// ---- DOHITTEST ---------------------------------------------------------------

struct HitKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR dimensions;
  int dimensions_given;
  JIX_VPTR order;
  int order_given;
  JIX_VPTR sub_hit;
  JIX_VPTR units;
  int units_given;
  JIX_VPTR viewgroup;
};
const JIX_KW_ITEM kHitTable[] = {
    {"DIMENSIONS", 0, 1, JIX_KW_VIN, JIX_KW_OFFSET(HitKw, dimensions_given), JIX_KW_OFFSET(HitKw, dimensions)},
    {"ORDER", 0, 1, JIX_KW_VIN, JIX_KW_OFFSET(HitKw, order_given), JIX_KW_OFFSET(HitKw, order)},
    {"SUB_HIT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(HitKw, sub_hit)},
    {"UNITS", 0, 1, JIX_KW_VIN, JIX_KW_OFFSET(HitKw, units_given), JIX_KW_OFFSET(HitKw, units)},
    {"VIEWGROUP", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(HitKw, viewgroup)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// For a scalar the pointer leads into the variable itself, for an array into its data, so both can
// be read as a run of var_count(v) ids. The pointer is good only as long as v keeps its value,
// hence the copies into vectors made by the callers.
const JIX_HVID *refs_of(JIX_VPTR v) {
  return (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_HVID *>(v->value.arr->data) : &v->value.hvid;
}

void store_null_ref(JIX_VPTR out) { JIX_VarCopy(JIX_GettmpObjRef(0), out); }

// The Select calls of one hit test.
class HitSelect {
 public:
  // Prepares the keywords once, since the same set goes with every Select of the hit test. SUB_HIT
  // is passed on under the name SUB_SELECTION.
  HitSelect(JIX_HVID window, JIX_VPTR position, const HitKw &kw, Temps &temps)
      : window_(window), position_(position) {
    if (kw.dimensions_given && kw.dimensions) {
      JIX_VPTR conv = JIX_BasicTypeConversion(1, const_cast<JIX_VPTR *>(&kw.dimensions), JIX_TYP_FLOAT);
      // The conversion may hand back its own argument, which belongs to the caller and must not be
      // freed here.
      if (conv != kw.dimensions) temps.add(conv);
      float d[2] = {0, 0};
      const float *src = (conv->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const float *>(conv->value.arr->data)
                                                       : &conv->value.f;
      // Brings DIMENSIONS to exactly two values: a single 5 becomes 5, 0, and of three values the
      // third is ignored.
      for (JIX_MEMINT i = 0; i < std::min<JIX_MEMINT>(2, var_count(conv)); ++i) d[i] = src[i];
      JIX_VPTR v = nullptr;
      std::memcpy(JIX_MakeTempVector(JIX_TYP_FLOAT, 2, JIX_ARR_FILL_NONE, &v), d, sizeof d);
      keywords_.push_back({"DIMENSIONS", temps.add(v)});
    }
    if (kw.order_given) keywords_.push_back({"ORDER", kw.order});
    // The null value marks the place where select puts its sub argument, as each call needs its
    // own output variable.
    if (kw.sub_hit) keywords_.push_back({"SUB_SELECTION", nullptr});
    if (kw.units_given) keywords_.push_back({"UNITS", kw.units});
  }
  // Select(item, position); the result (the caller frees it) and, with
  // SUB_HIT, the sub-selection it made into sub.
  JIX_VPTR select(JIX_HVID item, JIX_VPTR sub) {
    Temps t;
    std::vector<JIX_VPTR> args{t.add(JIX_GettmpObjRef(item)), position_};
    CallKeywords k(2);
    for (const auto &[name, value] : keywords_) {
      // Value and name are added in the same pass, which keeps the two lists in step.
      args.push_back(value ? value : sub);
      k.add(name);
    }
    JIX_VPTR result = JIX_Gettmp();
    try {
      call(window_, "SELECT", result, args, k.data());
    } catch (...) {
      JIX_Deltmp(result);
      throw;
    }
    return result;
  }

 private:
  JIX_HVID window_;
  JIX_VPTR position_;
  std::vector<std::pair<const char *, JIX_VPTR>> keywords_;
};

// Select and Get may answer with something other than references; that, like a null variable, is
// treated as nothing found.
bool holds_references(JIX_VPTR v) { return v->type == JIX_TYP_OBJREF && !(v->flags & JIX_VAR_NULL); }

}  // namespace

// The offset is found by tag name on each call, so the part may lie anywhere in the instance
// structure; a structure without the tag raises an error. The part is 8 + 4 + 4 + 3 * 4 = 28
// bytes, 4 bytes of padding and the closing 8, which makes the asserted 40. The pointer leads into
// the instance's data and must not outlive it.
ItWindowData *it_window_data(JIX_HEAPVAR *obj) {
  const JIX_MEMINT offset = JIX_StructTagInfoByName(obj->var.value.s.sdef, "JIXITWINDOW_TOP", MSG_LONGJMP, nullptr);
  return reinterpret_cast<ItWindowData *>(obj->var.value.s.arr->data + offset);
}

// ---- Life ----------------------------------------------------------------------

JIX_VPTR itwin_init(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<WindowSetKw>(argc, argv, argk, window_set_keywords(), kItMaskInit);
  const JIX_HVID id = self_of(argv[0])->hvid;
  ItSetKw &it = kw.sd.it;
  static char kDescription[] = "Visualization Window";
  static char kName[] = "JIXitWindow";
  // The defaults point at static arrays because JIX_STRING holds a pointer to the characters. The
  // length leaves out the terminator: 11 for JIXitWindow.
  if (!it.description_given) {
    it.description = JIX_STRING{static_cast<int32_t>(sizeof kDescription - 1), 0, kDescription};
    it.description_given = 1;
  }
  if (!it.name_given) {
    it.name = JIX_STRING{static_cast<int32_t>(sizeof kName - 1), 0, kName};
    it.name_given = 1;
  }
  it.register_properties = 1;
  it.register_given = 1;
  JIX_ERRSTATE es{};
  // The error is held in es rather than raised, so that the cleanup can run first and the message
  // is thrown after it.
  if (!JIX_igWindowCreate(live(id), &kw, argc, argv, MSG_SUPPRESS, &es)) {
    cleanup_steps(id, MSG_INFO);
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  }
  try {
    ItWindowData *d = it_window_data(live(id));
    d->flags = 0;
    // The starting mask is 0x700. No input event is enabled until SetEventMask turns one on.
    d->eventmask = static_cast<JIX_LONG>(kItMaskExpose | kItMaskResize | kItMaskScroll);
    const JIX_HVID events = make_owned("JIXITNOTIFIER", {}, nullptr);
    // Stored as soon as it exists, so cleanup_steps can find and destroy it if a later step fails.
    // A notifier that could not be made gives 0, and the objects after it are then not attempted.
    if (JIX_HEAPVAR *obj = live(id)) it_window_data(obj)->eventnotifier = events;
    const JIX_HVID timers = events ? make_owned("JIXITNOTIFIER", {}, nullptr) : 0;
    if (JIX_HEAPVAR *obj = live(id)) it_window_data(obj)->timereventnotifier = timers;
    JIX_HVID scene = 0;
    if (timers) {
      Temps t;
      CallKeywords k(1);
      k.add("HIDE");
      // The scene starts hidden; the first OnExpose shows it. Its one positional argument is the
      // window, and the value 1 belongs to HIDE.
      scene = make_owned("JIXITGRSCENE", {t.add(JIX_GettmpObjRef(id)), t.add(JIX_GettmpLong(1))}, k.data());
    }
    JIX_HEAPVAR *obj = live(id);
    if (!obj) return JIX_GettmpLong(0);
    it_window_data(obj)->scene = scene;
    if (!events || !timers || !scene) {
      cleanup_steps(id, MSG_INFO);
      return JIX_GettmpLong(0);
    }
    // The scene is the destination's tree.
    JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(obj);
    JIX_HVID old = sd->graphics_tree;
    // The new count is taken before the old tree's is released. Releasing the old tree may destroy
    // it and run code, so the window is looked up again before its tree is set.
    JIX_HeapIncrRefCount(&scene, 1);
    if (old && live(old)) JIX_HeapDecrRefCount(&old, 1);
    if (!(obj = live(id))) return JIX_GettmpLong(0);
    gr_srcdest_data(obj)->graphics_tree = scene;
    JIX_itEventRegisterObject(id, 0);
  } catch (...) {
    cleanup_steps(id, MSG_INFO);
    throw;
  }
  if (!(kw.no_realize_given && kw.no_realize)) {
    JIX_HEAPVAR *obj = live(id);
    if (!obj || !JIX_igWindowRealize(obj, MSG_SUPPRESS, &es)) {
      cleanup_steps(id, MSG_INFO);
      JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
    }
    // The device exists only after the realize, so this is where the stored mask reaches it. With
    // NO_REALIZE the mask stays in the instance alone.
    if ((obj = live(id))) {
      const JIX_ULONG mask = static_cast<JIX_ULONG>(it_window_data(obj)->eventmask);
      if (mask > 0) device_mask(obj, mask, 0);
    }
  }
  return JIX_GettmpLong(1);
}

void itwin_cleanup(int, JIX_VPTR argv[], char *) { cleanup_steps(self_of(argv[0])->hvid, MSG_LONGJMP); }

// Runs the fix-up without looking at the stale flag. An error unwinds, so 0 is left for a window
// that vanished along the way.
JIX_VPTR itwin_restore(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpLong(fix_up(self_of(argv[0])->hvid, MSG_LONGJMP, nullptr) ? 1 : 0);
}

void itwin_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  // Called for its fix-up alone: a restored window needs its device side back before the inherited
  // method works on it.
  window_of(argv[0]);
  window_getproperty(argc, argv, argk);
}

void itwin_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  window_of(argv[0]);
  window_setproperty(argc, argv, argk);
}

// ---- The scene -----------------------------------------------------------------

void itwin_add(int argc, JIX_VPTR argv[], char *argk) { forward("ADD", false, argc, argv, argk); }
void itwin_remove(int argc, JIX_VPTR argv[], char *argk) { forward("REMOVE", false, argc, argv, argk); }
void itwin_setcurrentview(int argc, JIX_VPTR argv[], char *argk) {
  forward("SETCURRENTVIEW", false, argc, argv, argk);
}
void itwin_clearselections(int argc, JIX_VPTR argv[], char *argk) {
  forward("CLEARSELECTIONS", false, argc, argv, argk);
}
JIX_VPTR itwin_getcurrentview(int argc, JIX_VPTR argv[], char *argk) {
  return forward("GETCURRENTVIEW", true, argc, argv, argk);
}
JIX_VPTR itwin_getselecteditems(int argc, JIX_VPTR argv[], char *argk) {
  return forward("GETSELECTEDITEMS", true, argc, argv, argk);
}

// A window without a scene gives a null reference quietly, whereas the forwarded requests report
// it.
JIX_VPTR itwin_getscene(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *obj = window_of(argv[0], MSG_RET);
  return JIX_GettmpObjRef(obj ? valid_scene(obj->hvid) : 0);
}

// ---- Observers -------------------------------------------------------------------

void itwin_addwindoweventobserver(int, JIX_VPTR argv[], char *) {
  const JIX_HVID id = window_of(argv[0])->hvid;
  JIX_VPTR arg = argv[1];
  if (!arg || arg->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(arg, MSG_LONGJMP);
  // Copied first, because the method calls in the loop can run code that changes or frees the
  // argument.
  const std::vector<JIX_HVID> observers(refs_of(arg), refs_of(arg) + var_count(arg));
  for (JIX_HVID observer : observers) {
    bool added = false;
    for (const char *m : {"OnMouseDown", "OnMouseUp", "OnMouseMotion", "OnKeyboard", "OnWheel"})
      if (has_method(observer, m)) {
        Temps t;
        call(it_window_data(window_of(argv[0]))->eventnotifier, "ADD", nullptr, {t.add(JIX_GettmpObjRef(observer))});
        added = true;
        // One match is enough: an observer with several of these methods must be added to the
        // event notifier once.
        break;
      }
    // Tested apart from the input methods, so an observer that has both kinds is added to both
    // notifiers.
    if (has_method(observer, "OnTimer")) {
      Temps t;
      call(it_window_data(window_of(argv[0]))->timereventnotifier, "ADD", nullptr,
           {t.add(JIX_GettmpObjRef(observer))});
      added = true;
    }
    // The message returns, so one unsuitable observer does not stop the rest of the array from
    // being added.
    if (!added) JIX_Message(JIX_M_IT_BADOBSERVER, MSG_RET, JIX_VarName(arg), "Mouse/Keyboard or Timer");
    if (!live(id)) return;
  }
}

void itwin_removewindoweventobserver(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *obj = window_of(argv[0]);
  const JIX_HVID id = obj->hvid;
  const JIX_HVID observer = object_argument(argv[1]);
  // The window does not record which notifier an observer was added to, so both are asked to
  // remove it.
  for (JIX_HVID ItWindowData::*field : {&ItWindowData::eventnotifier, &ItWindowData::timereventnotifier}) {
    JIX_HEAPVAR *w = live(id);
    if (!w) return;
    const JIX_HVID notifier = it_window_data(w)->*field;
    if (!notifier) continue;
    Temps t;
    call(notifier, "REMOVE", nullptr, {t.add(JIX_GettmpObjRef(observer))});
  }
}

void itwin_setmanipulatormanager(int, JIX_VPTR argv[], char *) {
  const JIX_HVID id = window_of(argv[0])->hvid;
  const JIX_HVID manager = object_argument(argv[1]);
  // The class test needs the object.
  if (!manager || !live(manager)) JIX_Message(JIX_M_OBJREF_BAD, MSG_LONGJMP, JIX_VarName(argv[1]));
  Temps t;
  JIX_VPTR isa_args[2] = {argv[1], t.add(JIX_StrToSTRING("JIXITMANIPULATORMANAGER"))};
  if (JIX_LongScalar(t.add(JIX_ObjIsA(2, isa_args, nullptr))) == 0) {
    JIX_Message(JIX_M_NOTCLASS, MSG_RET, JIX_VarName(argv[1]), "JIXitManipulatorManager");
    return;
  }
  JIX_VPTR self = t.add(JIX_GettmpObjRef(id));
  // The link goes both ways: the manager gets the window as an observer, and the window gets the
  // manager as an event observer. The second call goes by name, so an override of the method in a
  // subclass is used.
  call(manager, "ADDMANIPULATOROBSERVER", nullptr, {self});
  call(id, "ADDWINDOWEVENTOBSERVER", nullptr, {argv[1]});
}

void itwin_onmanipulatorchange(int, JIX_VPTR argv[], char *) {
  const JIX_HVID id = window_of(argv[0])->hvid;
  const JIX_HVID manager = object_argument(argv[1]);
  Temps t;
  JIX_VPTR mask = t.add(JIX_Gettmp());
  // The manager decides which events the window needs. Its mask goes through SetEventMask, so the
  // device and the stored mask change together, and the selection visuals are brought up to date
  // after that.
  call(manager, "GETWINDOWEVENTMASK", mask, {});
  call(id, "SETEVENTMASK", nullptr, {mask});
  call(manager, "UPDATESELECTIONVISUALS", nullptr, {t.add(JIX_GettmpObjRef(id))});
}

// ---- Events ----------------------------------------------------------------------

void itwin_onmousedown(int argc, JIX_VPTR argv[], char *) { notify(argc, argv, false, "OnMouseDown"); }
void itwin_onmouseup(int argc, JIX_VPTR argv[], char *) { notify(argc, argv, false, "OnMouseUp"); }
void itwin_onmousemotion(int argc, JIX_VPTR argv[], char *) { notify(argc, argv, false, "OnMouseMotion"); }
void itwin_onwheel(int argc, JIX_VPTR argv[], char *) { notify(argc, argv, false, "OnWheel"); }
void itwin_onkeyboard(int argc, JIX_VPTR argv[], char *) { notify(argc, argv, false, "OnKeyboard"); }
void itwin_ontimer(int argc, JIX_VPTR argv[], char *) { notify(argc, argv, true, "OnTimer"); }

void itwin_onexpose(int, JIX_VPTR argv[], char *) {
  const JIX_HVID id = window_of(argv[0])->hvid;
  // True until the first expose. The flag is set even when there is no valid scene to show, so the
  // attempt is made once.
  if (!(it_window_data(live(id))->flags & kItWindowSceneShown)) {
    if (const JIX_HVID scene = valid_scene(id)) {
      Temps t;
      CallKeywords k(0);
      k.add("HIDE");
      call(scene, "SETPROPERTY", nullptr, {t.add(JIX_GettmpLong(0))}, k.data());
    }
    if (JIX_HEAPVAR *obj = live(id)) it_window_data(obj)->flags |= kItWindowSceneShown;
  }
  if (live(id)) call(id, "DRAW", nullptr, {});
}

void itwin_onresize(int argc, JIX_VPTR argv[], char *argk) {
  JIX_HEAPVAR *obj = window_of(argv[0]);
  const JIX_HVID id = obj->hvid;
  // A window inside a draw widget skips the inherited resize, but its scene is still told of the
  // new size below.
  if (!(gr_window_data(obj)->windowflags & kWindowDrawWidget)) window_onresize(argc, argv, argk);
  if (const JIX_HVID scene = valid_scene(id)) {
    Temps t;
    call(scene, "ONRESIZE", nullptr, {t.add(JIX_GettmpObjRef(id)), argv[1], argv[2]});
  }
}

void itwin_onscroll(int, JIX_VPTR argv[], char *) {
  const JIX_HVID id = window_of(argv[0])->hvid;
  if (const JIX_HVID scene = valid_scene(id)) {
    Temps t;
    call(scene, "ONSCROLL", nullptr, {t.add(JIX_GettmpObjRef(id)), argv[1], argv[2]});
  }
}

void itwin_onenter(int, JIX_VPTR[], char *) {}

namespace {

// The scene's method with the window and its DIMENSIONS as two FLOATs.
void tell_scene_size(JIX_HVID id, const char *method) {
  JIX_HEAPVAR *obj = live(id);
  if (!obj) return;
  // Read into locals first, because validating and calling the scene may leave obj stale. Callers
  // run the inherited zoom method beforehand, so these are the dimensions after the zoom.
  const float w = gr_window_data(obj)->dimensions[0], h = gr_window_data(obj)->dimensions[1];
  if (const JIX_HVID scene = valid_scene(id)) {
    Temps t;
    call(scene, method, nullptr,
         {t.add(JIX_GettmpObjRef(id)), t.add(JIX_GettmpFloat(w)), t.add(JIX_GettmpFloat(h))});
  }
}

}  // namespace

void itwin_setcurrentzoom(int argc, JIX_VPTR argv[], char *argk) {
  const JIX_HVID id = window_of(argv[0])->hvid;
  window_setcurrentzoom(argc, argv, argk);
  tell_scene_size(id, "ONZOOM");
}

void itwin_zoomin(int argc, JIX_VPTR argv[], char *argk) {
  const JIX_HVID id = window_of(argv[0])->hvid;
  window_zoomin(argc, argv, argk);
  tell_scene_size(id, "ONRESIZE");
}

void itwin_zoomout(int argc, JIX_VPTR argv[], char *argk) {
  const JIX_HVID id = window_of(argv[0])->hvid;
  window_zoomout(argc, argv, argk);
  tell_scene_size(id, "ONRESIZE");
}

// ---- The event mask ----------------------------------------------------------------

void itwin_settimerinterval(int, JIX_VPTR argv[], char *) {
  JIX_HEAPVAR *obj = window_of(argv[0]);
  JIX_VPTR v = argv[1];
  if (v->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
  const auto seconds = static_cast<float>(JIX_DoubleScalar(v));
  JIX_DS_WIN_TABLE *ext = extension_of(obj);
  JIX_DS_CONTEXT *ctx = srcdest_context(obj, gr_srcdest_data(obj));
  if (ext && ctx && ext->SetTimerInterval) ext->SetTimerInterval(ctx, seconds);
}

JIX_VPTR itwin_geteventmask(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<MaskOutKw>(argc, argv, argk, mask_out_table(), 1);
  JIX_HEAPVAR *obj = window_of(argv[0], MSG_RET);
  // Keeps the six bits that have keywords and hides the class's own: a stored 0x705 is reported as
  // 0x05. A failed fix-up gives 0.
  const JIX_ULONG mask = obj ? static_cast<JIX_ULONG>(it_window_data(obj)->eventmask) & 0x3F : 0;
  store_mask_outputs(mask, kw);
  return JIX_GettmpULong(mask);
}

void itwin_seteventmask(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<MaskInKw>(argc, argv, argk, mask_in_table(), 1);
  JIX_HEAPVAR *obj = window_of(argv[0]);
  const JIX_HVID id = obj->hvid;
  const JIX_ULONG old = static_cast<JIX_ULONG>(it_window_data(obj)->eventmask);
  // The new mask replaces the old input bits instead of adding to them; resize and scroll stay on
  // and expose is carried over. With old 0x701, argument 0x10 and KEYBOARD_EVENTS=1, base is 0x710
  // and fresh is 0x714. The changed bits are 0x15, so the device is told to set 0x14 and clear
  // 0x01.
  const JIX_ULONG base = (old & kItMaskExpose) | kItMaskResize | kItMaskScroll |
                         scalar_ulong(nplain > 1 ? plain[1] : nullptr);
  const JIX_ULONG fresh = apply_mask_keywords(base, kw);
  const JIX_ULONG changed = fresh ^ old;
  if (!(obj = live(id))) return;
  device_mask(obj, changed & fresh, changed & old);
  if ((obj = live(id))) it_window_data(obj)->eventmask = static_cast<JIX_LONG>(fresh);
}

// Starts from 0, so only keywords with a nonzero value count: BUTTON_EVENTS=1 and WHEEL_EVENTS=1
// give 0x21.
JIX_VPTR make_event_mask(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<MaskInKw>(argc, argv, argk, mask_in_table(), 1);
  return JIX_GettmpULong(apply_mask_keywords(0, kw));
}

void query_event_mask(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<MaskOutKw>(argc, argv, argk, mask_out_table(), 1);
  store_mask_outputs(scalar_ulong(plain[0]), kw);
}

// ---- DOHITTEST ------------------------------------------------------------------------

JIX_VPTR itwin_dohittest(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<HitKw>(argc, argv, argk, kHitTable, 1);
  // Both outputs are reset before anything can fail, so a miss never leaves values from an earlier
  // call in the caller's variables.
  if (kw.viewgroup) store_null_ref(kw.viewgroup);
  if (kw.sub_hit) store_null_ref(kw.sub_hit);
  JIX_ERRSTATE es{};
  JIX_HEAPVAR *obj = window_of(argv[0], MSG_SUPPRESS, &es);
  if (!obj) {
    JIX_MessageThrowErrstate(MSG_RET, &es);
    return JIX_GettmpObjRef(0);
  }
  const JIX_HVID id = obj->hvid;
  JIX_VPTR x = plain[1], y = plain[2];
  if (x->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(x, MSG_LONGJMP);
  if (y->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(y, MSG_LONGJMP);
  Temps t;
  float at[2];
  try {
    at[0] = static_cast<float>(JIX_DoubleScalar(x));
    at[1] = static_cast<float>(JIX_DoubleScalar(y));
  } catch (const MessageUnwind &) {
    return JIX_GettmpObjRef(0);
  }
  JIX_VPTR position = nullptr;
  std::memcpy(JIX_MakeTempVector(JIX_TYP_FLOAT, 2, JIX_ARR_FILL_NONE, &position), at, sizeof at);
  t.add(position);
  const JIX_HVID scene = valid_scene(id);
  if (!scene) return JIX_GettmpObjRef(0);
  JIX_VPTR views = t.add(JIX_Gettmp());
  {
    CallKeywords k(0);
    k.add("ALL");
    k.add("ISA");
    call(scene, "GET", views, {t.add(JIX_GettmpLong(1)), t.add(JIX_StrToSTRING("JIXITGRVIEW"))}, k.data());
  }
  if (!holds_references(views)) return JIX_GettmpObjRef(0);
  HitSelect select(id, position, kw, t);
  const std::vector<JIX_HVID> view_ids(refs_of(views), refs_of(views) + var_count(views));
  JIX_VPTR hit_items = nullptr;
  // Goes from the last view to the first and stops at the first hit, so the later of two
  // overlapping views wins.
  for (auto v = view_ids.rbegin(); v != view_ids.rend(); ++v) {
    const JIX_GR_COMPONENT_DATA *c = live(*v) ? gr_component_data(*v) : nullptr;
    // A view may have been destroyed by an earlier Select; such views and hidden ones are passed
    // over.
    if (!c || c->hide) continue;
    // With SUB_HIT each Select needs a variable for the sub-selection, but the one made for a view
    // is not wanted and is thrown away.
    JIX_VPTR scratch = t.add(JIX_Gettmp());
    JIX_VPTR r = t.add(select.select(*v, scratch));
    if (!holds_references(r)) continue;
    hit_items = r;
    if (kw.viewgroup) {
      JIX_VarCopy(JIX_GettmpObjRef(*v), kw.viewgroup);
    }
    break;
  }
  if (!hit_items) return JIX_GettmpObjRef(0);
  const std::vector<JIX_HVID> items(refs_of(hit_items), refs_of(hit_items) + var_count(hit_items));
  std::vector<JIX_HVID> found;
  bool sub_taken = false;
  for (JIX_HVID item : items) {
    JIX_VPTR sub = t.add(JIX_Gettmp());
    JIX_VPTR r = t.add(select.select(item, sub));
    if (!holds_references(r)) continue;
    // The results are joined in item order with no check for duplicates, so an object reported for
    // two items appears twice.
    found.insert(found.end(), refs_of(r), refs_of(r) + var_count(r));
    // SUB_HIT: the sub-selection of the first item hit.
    if (kw.sub_hit && !sub_taken && sub->type != JIX_TYP_UNDEF) {
      JIX_VarCopy_strip(sub, kw.sub_hit, 0);
      sub_taken = true;
    }
  }
  if (found.empty()) return JIX_GettmpObjRef(0);
  JIX_VPTR result = nullptr;
  // The result is an array even for a single hit.
  std::memcpy(JIX_MakeTempVector(JIX_TYP_OBJREF, static_cast<JIX_MEMINT>(found.size()), JIX_ARR_FILL_NONE, &result),
              found.data(), found.size() * sizeof(JIX_HVID));
  // The ids were copied in as raw bytes, which counts nothing, so the new array's references have
  // to be counted by hand.
  JIX_HeapIncrRefCount(found.data(), static_cast<JIX_MEMINT>(found.size()));
  return result;
}

}  // namespace jix
