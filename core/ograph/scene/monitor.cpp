// The monitor enumeration and the JIXsysMonitorInfo methods.
//
// The window system gives the monitors in its own order with the index of
// the primary one; each becomes one column of the rectangles, work areas and
// resolutions (centimetres per pixel = 2.54 / logical dots per inch). No
// more than count columns are ever written; columns the enumeration does not
// reach stay zero, resolutions included.
#include "ograph/scene/monitor.hpp"
#include "runtime/heap/heap.hpp"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/containers/container.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "windows/layer/winsys.hpp"

namespace jix {
namespace {

// Carried by every entry of the keyword tables below and passed as the mask to each KwArgs call,
// so an entry takes part in processing only if it has this bit.
constexpr int kMask = 1;
// Bit of _FLAGS that refresh sets when two or more monitors are counted and clears otherwise; the
// other bits of the field are preserved.
constexpr JIX_ULONG kFlagExtended = 0x1;

// Holds the replacement enumeration source. As a function-local static it is constructed on first
// use, so it can be set or read at any point of start-up; while it is empty, snapshot() asks the
// window system.
MonitorSource &test_source() {
  static MonitorSource source;
  return source;
}

// Converts the window system's list into the neutral snapshot form. The order is kept, since the
// position in the list becomes the column index in all later arrays.
MonitorSnapshot window_system_snapshot() {
  MonitorSnapshot snap;
  // Without an active window system the default snapshot is returned and no enumeration is
  // attempted.
  if (winsys::active_system() == winsys::System::kNone) return snap;
  int primary = -1;
  const std::vector<winsys::Monitor> list = winsys::monitors(&primary);
  snap.count = static_cast<int>(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const winsys::Monitor &m = list[i];
    MonitorDevice d;
    d.x = m.geometry.x;
    d.y = m.geometry.y;
    d.width = m.geometry.width;
    d.height = m.geometry.height;
    d.work_x = m.work_area.x;
    d.work_y = m.work_area.y;
    d.work_width = m.work_area.width;
    d.work_height = m.work_area.height;
    d.dpi_x = m.dpi_x;
    d.dpi_y = m.dpi_y;
    // primary starts at -1, so if the window system names no primary monitor, no device gets the
    // mark.
    d.primary = static_cast<int>(i) == primary;
    snap.devices.push_back(d);
  }
  return snap;
}

MonitorSnapshot snapshot() { return test_source() ? test_source()() : window_system_snapshot(); }

// At 96 dots per inch this gives 2.54 / 96, about 0.02646 cm per pixel. An unknown resolution of
// zero or less yields 0.0 instead of a division by zero or a negative size.
double cm_per_pixel(double dpi) { return dpi > 0 ? 2.54 / dpi : 0.0; }

// Frees the enumeration's variables unless released.
struct InfoGuard {
  JIX_MONITOR_INFO *info;
  bool keep = false;
  ~InfoGuard() {
    if (!keep) JIX_MonitorInfoFree(info);
  }
};

// ---- The instance data -----------------------------------------------------

// The fields of an object, located by tag name.
struct MonitorPart {
  JIX_STRING *display_name;
  JIX_ULONG *flags;
  JIX_HVID *names;
  JIX_INT *count;
  JIX_INT *primary;
  JIX_HVID *rectangles;
  JIX_HVID *work_areas;
  JIX_HVID *resolutions;
};

MonitorPart part_of(JIX_HEAPVAR *obj) {
  JIX_STRUCT_DEF *sdef = obj->var.value.s.sdef;
  UCHAR *base = obj->var.value.s.arr->data;
  // The offset comes from the structure definition, so the fields may lie anywhere in a subclass.
  // A missing tag raises an error through MSG_LONGJMP instead of yielding an offset that would be
  // added to base.
  auto at = [&](const char *tag) { return base + JIX_StructTagInfoByName(sdef, tag, MSG_LONGJMP, nullptr); };
  MonitorPart p{};
  p.display_name = reinterpret_cast<JIX_STRING *>(at("DISPLAY_NAME"));
  p.flags = reinterpret_cast<JIX_ULONG *>(at("_FLAGS"));
  p.names = reinterpret_cast<JIX_HVID *>(at("_DISPLAY_NAMES"));
  p.count = reinterpret_cast<JIX_INT *>(at("_NUMBER_OF_MONITORS"));
  p.primary = reinterpret_cast<JIX_INT *>(at("_PRIMARY_MONITOR_INDEX"));
  p.rectangles = reinterpret_cast<JIX_HVID *>(at("_RECTANGLES"));
  p.work_areas = reinterpret_cast<JIX_HVID *>(at("_RECTANGLESNOTB"));
  p.resolutions = reinterpret_cast<JIX_HVID *>(at("_RESOLUTIONS"));
  return p;
}

// Maps an id to its variable, giving null both for id 0 and for an id whose variable no longer
// exists. Deletions and copies go through this test, so an outdated id is simply skipped.
JIX_HEAPVAR *live(JIX_HVID id) { return id ? JIX_HeapVarHashFind(id) : nullptr; }

// The field is zeroed before the variable is deleted, so the object never names a variable that is
// already gone, even if the deletion fails midway.
void delete_held(JIX_HVID *id) {
  const JIX_HVID old = *id;
  *id = 0;
  if (live(old)) JIX_HeapVarDelete(old, nullptr, 0);
}

void delete_all_held(const MonitorPart &p) {
  for (JIX_HVID *id : {p.names, p.rectangles, p.work_areas, p.resolutions}) delete_held(id);
}

// A pointer heap variable (never destroyed by its count) taking over tmp;
// tmp is released either way.
JIX_HVID hold(JIX_VPTR tmp) {
  JIX_HEAPVAR *hv = jix::heap_hold_temp(JIX_TYP_PTR, tmp);
  return hv->hvid;
}

std::string display_name_of(const MonitorPart &p) {
  const JIX_STRING &s = *p.display_name;
  return s.slen > 0 && s.s ? std::string(s.s, static_cast<size_t>(s.slen)) : std::string();
}

// Replaces the object's enumeration results: drop the old arrays, enumerate, turn the new
// temporaries into heap variables, then store their ids. The object is tracked by id and looked up
// again after the steps that delete or create heap variables, because the pointer passed in may no
// longer be valid then.
void refresh(JIX_HEAPVAR *obj) {
  const JIX_HVID self_id = obj->hvid;
  delete_all_held(part_of(obj));
  JIX_HEAPVAR *self = JIX_HeapVarHashFind(self_id);
  if (!self) JIX_Message(JIX_M_OBJREF_BAD, MSG_LONGJMP, "");
  // Copied into a std::string, so it does not depend on the instance data during the enumeration.
  const std::string name = display_name_of(part_of(self));
  JIX_MONITOR_INFO info{};
  JIX_MonitorInfoGet(name.c_str(), &info, MSG_LONGJMP, nullptr);
  InfoGuard guard{&info};
  JIX_VPTR *vars[] = {&info.names, &info.rectangles, &info.work_areas, &info.resolutions};
  // Ids stay local until everything has succeeded; a slot left at 0 means that no array was made,
  // as when there are no monitors.
  JIX_HVID ids[4] = {0, 0, 0, 0};
  try {
    for (int i = 0; i < 4; ++i) {
      if (!*vars[i]) continue;
      // The slot is emptied before hold takes the temporary over. Otherwise guard would release
      // the same temporary a second time on leaving.
      JIX_VPTR tmp = std::exchange(*vars[i], nullptr);
      ids[i] = hold(tmp);
    }
  } catch (...) {
    // The variables made so far belong to no object yet, so they must be deleted here or they
    // would leak. Slots not reached are still 0 and are skipped by live.
    for (JIX_HVID id : ids)
      if (live(id)) JIX_HeapVarDelete(id, nullptr, 0);
    throw;
  }
  self = JIX_HeapVarHashFind(self_id);
  // The object vanished while the variables were being made, so nothing can own them; they are
  // deleted before the error is raised.
  if (!self) {
    for (JIX_HVID id : ids)
      if (live(id)) JIX_HeapVarDelete(id, nullptr, 0);
    JIX_Message(JIX_M_OBJREF_BAD, MSG_LONGJMP, "");
  }
  // From here on there are only plain stores, so the object receives count, index, flag and ids
  // together. Ownership of the four variables passes to it, and delete_all_held releases them
  // later.
  const MonitorPart p = part_of(self);
  *p.count = static_cast<JIX_INT>(info.count);
  *p.primary = static_cast<JIX_INT>(info.primary);
  *p.flags = info.extended ? (*p.flags | kFlagExtended) : (*p.flags & ~kFlagExtended);
  *p.names = ids[0];
  *p.rectangles = ids[1];
  *p.work_areas = ids[2];
  *p.resolutions = ids[3];
}

// The object of a query, freshly enumerated.
JIX_HEAPVAR *queried(JIX_VPTR self_var) {
  JIX_HEAPVAR *obj = self_of(self_var);
  if (obj->flags & JIX_HV_STALE)
    JIX_igMonitorInfoRestore(obj);
  else
    JIX_igMonitorInfoRefresh(obj);
  return self_of(self_var);
}

// A copy of a held variable, or the one-column fallback of type with rows
// elements per column.
JIX_VPTR copy_or_fallback(JIX_HVID id, int type, JIX_MEMINT rows) {
  if (JIX_HEAPVAR *hv = live(id)) {
    JIX_VPTR out = JIX_Gettmp();
    JIX_VarCopy(&hv->var, out);
    return out;
  }
  JIX_VPTR out = nullptr;
  if (rows == 0) {
    JIX_MakeTempVector(type, 1, JIX_ARR_FILL_ZERO, &out);
  } else {
    JIX_MEMINT dims[2] = {rows, 1};
    JIX_MakeTempArray(type, 2, dims, JIX_ARR_FILL_ZERO, &out);
  }
  return out;
}

// ---- Keywords ----------------------------------------------------------------

struct SetKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int display_name_given;
  JIX_STRING display_name;
};

struct GetKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR display_name;
  JIX_VPTR version;
};

struct RectKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG exclude_taskbar;
};

const JIX_KW_ITEM *set_table() {
  static const JIX_KW_ITEM t[] = {
      {"DISPLAY_NAME", JIX_TYP_STRING, kMask, 0, JIX_KW_OFFSET(SetKw, display_name_given),
       JIX_KW_OFFSET(SetKw, display_name)},
      {nullptr, 0, 0, 0, nullptr, nullptr},
  };
  return t;
}

const JIX_KW_ITEM *get_table() {
  constexpr int kOut = JIX_KW_OUT | JIX_KW_ZERO;
  static const JIX_KW_ITEM t[] = {
      {"DISPLAY_NAME", 0, kMask, kOut, nullptr, JIX_KW_OFFSET(GetKw, display_name)},
      {"MONITORINFO_VERSION", 0, kMask, kOut, nullptr, JIX_KW_OFFSET(GetKw, version)},
      {nullptr, 0, 0, 0, nullptr, nullptr},
  };
  return t;
}

const JIX_KW_ITEM *rect_table() {
  static const JIX_KW_ITEM t[] = {
      {"EXCLUDE_TASKBAR", JIX_TYP_LONG, kMask, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(RectKw, exclude_taskbar)},
      {nullptr, 0, 0, 0, nullptr, nullptr},
  };
  return t;
}

void store_display_name(JIX_HEAPVAR *obj, const SetKw &kw) {
  if (!kw.display_name_given) return;
  const std::string text = kw.display_name.slen > 0 && kw.display_name.s
                               ? std::string(kw.display_name.s, static_cast<size_t>(kw.display_name.slen))
                               : std::string();
  JIX_StrStoreErrstate(part_of(obj).display_name, 1, text.c_str(), "SetProperty DisplayName", MSG_LONGJMP, nullptr);
}

}  // namespace

void monitor_source_for_test(MonitorSource source) { test_source() = std::move(source); }

// Returns 1 on success and 0 if an array could not be made and action lets the call return. No
// monitors counts as success, with count 0, primary -1 and null arrays. On success the caller owns
// the four temporaries and releases them with JIX_MonitorInfoFree.
int JIX_MonitorInfoGet(const char *, JIX_MONITOR_INFO *info, int action, JIX_ERRSTATE *errstate) {
  *info = JIX_MONITOR_INFO{0, -1, 0, nullptr, nullptr, nullptr, nullptr};
  const MonitorSnapshot snap = snapshot();
  if (snap.count <= 0) return 1;
  const JIX_MEMINT count = snap.count;
  // Frees whatever arrays exist if a later allocation fails; keep is set only once all columns are
  // filled.
  InfoGuard guard{info};
  JIX_MEMINT dims4[2] = {4, count};
  JIX_MEMINT dims2[2] = {2, count};
  char *names = JIX_MakeTempVectorErrstate(JIX_TYP_STRING, count, JIX_ARR_FILL_ZERO, &info->names, action, errstate);
  if (!names) return 0;
  auto *rect = reinterpret_cast<JIX_LONG *>(
      JIX_MakeTempArrayErrstate(JIX_TYP_LONG, 2, dims4, JIX_ARR_FILL_ZERO, &info->rectangles, action, errstate));
  if (!rect) return 0;
  auto *work = reinterpret_cast<JIX_LONG *>(
      JIX_MakeTempArrayErrstate(JIX_TYP_LONG, 2, dims4, JIX_ARR_FILL_ZERO, &info->work_areas, action, errstate));
  if (!work) return 0;
  auto *res = reinterpret_cast<double *>(
      JIX_MakeTempArrayErrstate(JIX_TYP_DOUBLE, 2, dims2, JIX_ARR_FILL_ZERO, &info->resolutions, action, errstate));
  if (!res) return 0;
  // Set only after all four allocations, so a failed call still reports count 0.
  info->count = snap.count;
  info->extended = snap.count >= 2 ? 1 : 0;
  JIX_MEMINT k = 0;
  for (const MonitorDevice &d : snap.devices) {
    // The arrays are sized by count, not by the device list: with count 2 and three devices, the
    // third is dropped here instead of being written past the end.
    if (k >= count) break;
    // Four values per monitor lie together, so monitor 1 starts at element 4 here and at element 2
    // of the resolutions.
    JIX_LONG *r = rect + 4 * k;
    r[0] = d.x;
    r[1] = d.y;
    r[2] = d.width;
    r[3] = d.height;
    JIX_LONG *w = work + 4 * k;
    w[0] = d.work_x;
    w[1] = d.work_y;
    w[2] = d.work_width;
    w[3] = d.work_height;
    res[2 * k] = cm_per_pixel(d.dpi_x);
    res[2 * k + 1] = cm_per_pixel(d.dpi_y);
    if (d.primary) info->primary = static_cast<int32_t>(k);
    ++k;
  }
  guard.keep = true;
  return 1;
}

// Each slot is nulled as it is released, so calling this again on the same structure does nothing.
void JIX_MonitorInfoFree(JIX_MONITOR_INFO *info) {
  for (JIX_VPTR *v : {&info->names, &info->rectangles, &info->work_areas, &info->resolutions})
    if (*v) JIX_Deltmp(std::exchange(*v, nullptr));
}

void JIX_igMonitorInfoRefresh(JIX_HEAPVAR *obj) { refresh(obj); }

// The mark is cleared only after refresh returns. If refresh raises an error, the object stays
// stale and the next access tries again.
void JIX_igMonitorInfoRestore(JIX_HEAPVAR *obj) {
  const JIX_HVID id = obj->hvid;
  refresh(obj);
  if (JIX_HEAPVAR *self = JIX_HeapVarHashFind(id)) self->flags &= ~JIX_HV_STALE;
}

// Only the name is stored; no enumeration happens until a query method asks for it.
JIX_VPTR sys_monitorinfo_init(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<SetKw>(argc, argv, argk, set_table(), kMask);
  store_display_name(self_of(argv[0]), kw);
  return JIX_GettmpLong(1);
}

void sys_monitorinfo_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<SetKw>(argc, argv, argk, set_table(), kMask);
  JIX_HEAPVAR *obj = self_of(argv[0]);
  // A restored object is brought up to date first, and self_of is called again afterwards because
  // obj may have been invalidated.
  if (obj->flags & JIX_HV_STALE) JIX_igMonitorInfoRestore(obj);
  store_display_name(self_of(argv[0]), kw);
}

void sys_monitorinfo_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<GetKw>(argc, argv, argk, get_table(), kMask);
  JIX_HEAPVAR *obj = self_of(argv[0]);
  if (obj->flags & JIX_HV_STALE) JIX_igMonitorInfoRestore(obj);
  // Null unless the caller passed the keyword, since the table entry carries JIX_KW_ZERO.
  if (kw.display_name) {
    const std::string name = display_name_of(part_of(self_of(argv[0])));
    JIX_VarCopy(JIX_StrToSTRING(name.c_str()), kw.display_name);
  }
}

// Works on the fields as they are, without refreshing a stale object first; live skips held ids
// that no longer resolve.
void sys_monitorinfo_cleanup(int, JIX_VPTR argv[], char *) {
  const MonitorPart p = part_of(self_of(argv[0]));
  JIX_StrDelete(p.display_name, 1);
  delete_all_held(p);
}

JIX_VPTR sys_monitorinfo_getnumberofmonitors(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpInt(*part_of(queried(argv[0])).count);
}

JIX_VPTR sys_monitorinfo_getprimarymonitorindex(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpInt(*part_of(queried(argv[0])).primary);
}

JIX_VPTR sys_monitorinfo_isextendeddesktop(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpInt((*part_of(queried(argv[0])).flags & kFlagExtended) ? 1 : 0);
}

JIX_VPTR sys_monitorinfo_getmonitornames(int, JIX_VPTR argv[], char *) {
  return copy_or_fallback(*part_of(queried(argv[0])).names, JIX_TYP_STRING, 0);
}

JIX_VPTR sys_monitorinfo_getrectangles(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<RectKw>(argc, argv, argk, rect_table(), kMask);
  // Reads the object from plain, the arguments left once keywords are separated, whereas the
  // queries without keywords take argv[0] directly.
  const MonitorPart p = part_of(queried(plain[0]));
  return copy_or_fallback(kw.exclude_taskbar ? *p.work_areas : *p.rectangles, JIX_TYP_LONG, 4);
}

JIX_VPTR sys_monitorinfo_getresolutions(int, JIX_VPTR argv[], char *) {
  return copy_or_fallback(*part_of(queried(argv[0])).resolutions, JIX_TYP_DOUBLE, 2);
}

}  // namespace jix
