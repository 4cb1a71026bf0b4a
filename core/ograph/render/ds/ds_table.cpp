// The Device Services tables: the default table, its two extensions, the
// registration of drivers in "GR2GraphicsDevices", the loadable driver
// modules and the software transforms of a view.
//
// The tables are built once per process, before the first driver lookup, and
// live until the process ends; every destination of a driver shares its
// table.
#include "ograph/render/ds/ds_table.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

#include "dgraphics/devtab.hpp"
#include "runtime/names/rbtree.hpp"

namespace jix {
namespace {

// Slot numbers, names and places, from the one slot list.
#define DS_SLOT_NAME_(n, name, result, args) #name,
constexpr const char *kSlotNames[JIX_DS_SLOT_COUNT] = {JIX_DS_SLOT_LIST(DS_SLOT_NAME_)};
#undef DS_SLOT_NAME_

#define DS_SLOT_PLACE_(n, name, result, args) \
  static_assert(offsetof(JIX_DS_TABLE, name) == offsetof(JIX_DS_TABLE, GetDeviceID) + (n) * sizeof(DsSlot), \
                "slot " #name " is not at its number");
JIX_DS_SLOT_LIST(DS_SLOT_PLACE_)
#undef DS_SLOT_PLACE_
static_assert(offsetof(JIX_DS_TABLE, saved_BeginModelView) ==
                  offsetof(JIX_DS_TABLE, GetDeviceID) + JIX_DS_SLOT_COUNT * sizeof(DsSlot),
              "the saved slots follow the 130 slots");

// The defaults, in slot order.
#define DS_SLOT_DEFAULT_(n, name, result, args) reinterpret_cast<DsSlot>(&JIX_DS##name),
const DsSlot kDefaults[JIX_DS_SLOT_COUNT] = {JIX_DS_SLOT_LIST(DS_SLOT_DEFAULT_)};
#undef DS_SLOT_DEFAULT_

// Each pair's init comes with the destination drivers; until one is given the
// pair looks for its loadable module.
const JIX_DS_DRIVER kDrivers[kDsDriverCount + 1] = {
    {"PRINTER", JIX_PrinterDSInit}, {"WINDOW", JIX_WindowDSInit}, {"MESA", JIX_MesaWindowDSInit},
    {"BUFFER", JIX_BufferDSInit},   {"VRML", VRMLD_Init},         {nullptr, nullptr},
};

// A driver whose absence is the ordinary case, left out without a word: the
// WINDOW driver exists only with the OpenGL plug-in, and windows draw
// through MESA without it.
bool silent_when_absent(const JIX_DS_DRIVER &pair) { return pair.init == JIX_WindowDSInit; }

JIX_DS_TABLE *g_default = nullptr;
bool g_built = false;

// The window extension's defaults.
void win_nothing_data(JIX_DS_CONTEXT *, void *) {}
void win_set_title(JIX_DS_CONTEXT *, const char *) {}
void win_update_color_count(JIX_DS_CONTEXT *) {}
void win_show(JIX_DS_CONTEXT *, int, int) {}
void win_set_cursor(JIX_DS_CONTEXT *, int, int, const UCHAR *, const UCHAR *, int, int) {}
// A table whose driver registers no cursors answers that none was stored.
void *win_register_cursor(void *, JIX_IDENT *, const UCHAR *, const UCHAR *, int, int, int) { return nullptr; }
void win_set_event_mask(JIX_DS_CONTEXT *, JIX_ULONG, JIX_ULONG) {}
// A table without a timer ignores its interval.
void win_set_timer_interval(JIX_DS_CONTEXT *, float) {}
int win_reserved8(JIX_DS_CONTEXT *) { return 1; }

void print_nothing(JIX_DS_CONTEXT *) {}

// The default table, allocated, zeroed, filled and registered; null when it
// could not be made.
JIX_DS_TABLE *make_default_table() {
  auto *table = static_cast<JIX_DS_TABLE *>(
      JIX_MemAllocErrstate(sizeof(JIX_DS_TABLE), "default device table", MSG_SUPPRESS, nullptr));
  if (!table) return nullptr;
  std::memset(table, 0, sizeof *table);
  JIX_DSMakeDefaultTable(table);
  table->name = "DEVICE_SERVICES";
  if (!JIX_DSTableRegister(table, MSG_SUPPRESS)) {
    JIX_MemFreeErrstate(table, "default device table", MSG_SUPPRESS, nullptr);
    return nullptr;
  }
  return table;
}

// One driver: a fresh copy of the default table handed to its init.
void build_driver(const JIX_DS_DRIVER &pair, JIX_DS_DRIVER_INIT init, const JIX_DS_DRIVER *drivers) {
  auto *copy =
      static_cast<JIX_DS_TABLE *>(JIX_MemAllocErrstate(sizeof(JIX_DS_TABLE), "device table", MSG_SUPPRESS, nullptr));
  JIX_DS_TABLE *table = nullptr;
  if (copy) {
    std::memcpy(copy, g_default, sizeof *copy);
    table = init(copy, drivers);
  }
  if (!table) {
    if (!silent_when_absent(pair)) JIX_Message(JIX_M_GRAPHICS_NOINIT, MSG_INFO, pair.name);
    return;
  }
  table->name = pair.name;
  if (!JIX_DSTableRegister(table, MSG_INFO)) JIX_Message(JIX_M_GRAPHICS_NOINIT, MSG_INFO, pair.name);
}

}  // namespace

const char *ds_slot_name(int n) { return n >= 0 && n < JIX_DS_SLOT_COUNT ? kSlotNames[n] : nullptr; }

int ds_slot_number(const char *name) {
  for (int n = 0; n < JIX_DS_SLOT_COUNT; n++)
    if (std::strcmp(kSlotNames[n], name) == 0) return n;
  return -1;
}

DsSlot ds_slot_get(const JIX_DS_TABLE *table, int n) {
  DsSlot fn;
  std::memcpy(&fn, reinterpret_cast<const char *>(&table->GetDeviceID) + sizeof(DsSlot) * static_cast<size_t>(n),
              sizeof fn);
  return fn;
}

void ds_slot_set(JIX_DS_TABLE *table, int n, DsSlot fn) {
  std::memcpy(reinterpret_cast<char *>(&table->GetDeviceID) + sizeof(DsSlot) * static_cast<size_t>(n), &fn,
              sizeof fn);
}

const JIX_DS_DRIVER *ds_drivers() { return kDrivers; }

JIX_DS_TABLE *ds_default_table() {
  if (!g_default) {
    g_default = make_default_table();
    if (!g_default) JIX_Message(JIX_M_GR2_CNTLOADSOFTDEV, MSG_EXIT);
  }
  return g_default;
}

void ds_build_tables(const JIX_DS_DRIVER *drivers, int n) {
  ds_default_table();
  for (int i = n - 1; i >= 0; i--) {
    const JIX_DS_DRIVER &pair = drivers[i];
    JIX_DS_DRIVER_INIT init = pair.init ? pair.init : JIX_ObjGrDriverLoad(pair.name);
    if (init) build_driver(pair, init, drivers);
  }
}

bool ds_soft_transforms_begin(JIX_DS_CONTEXT *ctx) {
  JIX_DS_TABLE *t = ctx->table;
  if (!t || (ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX)) return false;
  ctx->flags |= JIX_DS_CTX_F_SOFT_MATRIX;
  t->saved_BeginModelView = t->BeginModelView;
  t->saved_EndModelView = t->EndModelView;
  t->saved_MultMatrix = t->MultMatrix;
  t->saved_PushMatrix = t->PushMatrix;
  t->saved_PopMatrix = t->PopMatrix;
  t->BeginModelView = JIX_DSBeginModelView;
  t->EndModelView = JIX_DSEndModelView;
  t->MultMatrix = JIX_DSMultMatrix;
  t->PushMatrix = JIX_DSPushMatrix;
  t->PopMatrix = JIX_DSPopMatrix;
  return true;
}

void ds_soft_transforms_end(JIX_DS_CONTEXT *ctx) {
  JIX_DS_TABLE *t = ctx->table;
  if (!t || !(ctx->flags & JIX_DS_CTX_F_SOFT_MATRIX)) return;
  ctx->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_SOFT_MATRIX);
  t->BeginModelView = t->saved_BeginModelView;
  t->EndModelView = t->saved_EndModelView;
  t->MultMatrix = t->saved_MultMatrix;
  t->PushMatrix = t->saved_PushMatrix;
  t->PopMatrix = t->saved_PopMatrix;
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_DS_TABLE *JIX_DSMakeDefaultTable(JIX_DS_TABLE *table) {
  if (!table) return nullptr;
  for (int n = 0; n < JIX_DS_SLOT_COUNT; n++) ds_slot_set(table, n, kDefaults[n]);
  return table;
}

void JIX_DS_WinInit(JIX_DS_WIN_TABLE *ext) {
  ext->Reserved0 = win_nothing_data;
  ext->SetTitle = win_set_title;
  ext->UpdateColorCount = win_update_color_count;
  ext->Show = win_show;
  ext->SetCursor = win_set_cursor;
  ext->RegisterCursor = win_register_cursor;
  ext->SetEventMask = win_set_event_mask;
  ext->SetTimerInterval = win_set_timer_interval;
  ext->Reserved8 = win_reserved8;
}

void JIX_DS_PrintInit(JIX_DS_PRINT_TABLE *ext) {
  ext->NewPage = print_nothing;
  ext->NewDocument = print_nothing;
  ext->Reserved2 = JIX_DSGetDeviceInfo;
}

int JIX_DSTableRegister(JIX_DS_TABLE *table, int action) {
  if (!table || !table->name || !*table->name) return 0;
  JIX_IDENT *id = JIX_IdentHash(table->name, 0, JIX_IDENT_F_UPCASE, action, nullptr);
  if (!id) return 0;
  return JIX_RBtreeInsert_ID(builtin_tree(BuiltinTree::GR2GraphicsDevices), id, table, nullptr, action, nullptr);
}

JIX_DS_TABLE *JIX_DSTableFind(const char *name) {
  // Built at the first lookup, not with the direct-graphics devices: the
  // drivers' inits load the renderer.
  if (!g_built) {
    JIX_DeviceTableInit();
    JIX_DSTablesInit();
  }
  if (!name) return nullptr;
  return static_cast<JIX_DS_TABLE *>(JIX_RBtreeSearchByName(builtin_tree(BuiltinTree::GR2GraphicsDevices), name));
}

// Only the distribution's binary directory is searched: a module in the
// working directory would otherwise run inside the process.
JIX_DS_DRIVER_INIT JIX_ObjGrDriverLoad(const char *name) {
  if (!name || !*name) return nullptr;
  std::string module(name);
  for (char &c : module) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  module += "_driver";
  char path[JIX_FILEPATH_MAX + 1];
  if (!JIX_FilePathFromDistBin(0, path, module.c_str(), "so")) return nullptr;
  // Without a distribution directory the path would be relative to the
  // working directory; dlopen would also search elsewhere for a bare name.
  if (path[0] != '/' || access(path, R_OK) != 0) return nullptr;
  void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  void *entry = dlsym(handle, "JIX_ObjGrDev_Init");
  if (!entry) {
    dlclose(handle);
    return nullptr;
  }
  return reinterpret_cast<JIX_DS_DRIVER_INIT>(entry);
}

void JIX_DSTablesInit(void) {
  if (g_built) return;
  g_built = true;
  ds_build_tables(kDrivers, kDsDriverCount);
}

}  // extern "C"
