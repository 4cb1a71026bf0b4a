// The device table: the built-in direct-graphics device records, the named
// tree they are registered in and the tree of the loadable drivers found at
// start-up.
#pragma once

#include "jix_export.h"

extern "C" {

// The NULL device's slots: they accept everything and do nothing.
void JIX_NULLDraw(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr);
void JIX_NULLErase(JIX_GR_ATTR *attr);

// Interns the record's name (identifier flags: JIX_IDENT_F_UPCASE, or
// JIX_IDENT_F_NOCOPY for the built-in upper-case names) and enters name ->
// record in the device tree, running the record's init slot when entered.
// The insertion's result, 0 when no identifier could be made.
int JIX_DeviceTreeInsert(JIX_DEVICE *dev, int ident_flags, int action);
// Records the driver library at path under its base name upper-cased; a
// path without a directory part is ignored.
void JIX_LoadableDriverAdd(const char *path);
// Builds the device and loadable-driver tables once.
void JIX_DeviceTableInit(void);

// The Device Services tables of object graphics (JIX_DS_TABLE,
// JIX_DSTableFind ...) are not here: export/jix_ogds.h declares them and
// ograph/render/ds/ds_table.cpp builds them at the first JIX_DSTableFind.

}  // extern "C"

namespace jix {

// The NULL device's record: what !D views before any device is current.
JIX_DEVICE &gr_null_device();
// The PRINTER record, registered only when asked for by name.
JIX_DEVICE &gr_printer_device();
// Whether JIX_DeviceTableInit has run.
bool gr_tables_built();
// What a built-in device does as it becomes current: the screen and the
// metafile devices measure their font the first time, rather than when
// they are registered, so that a session that never uses them loads no
// fonts of the system.
void gr_device_chosen(JIX_DEVICE *dev);
// Before a program reads a device's record: what it takes from the display
// is filled in (the WIN device asks the display at the first need).
void gr_device_read(JIX_DEVICE *dev);
// The registered device, loadable driver path or none, by name in any case.
JIX_DEVICE *gr_device_lookup(const char *name);
const char *gr_loadable_lookup(const char *name);
// Calls f with every registered device in name order.
template <class F> void gr_each_device(F f);
// The names of the registered devices and of the loadable drivers, in order.
JIX_RBTREE *gr_device_tree();
JIX_RBTREE *gr_loadable_tree();

template <class F> void gr_each_device(F f) {
  JIX_RBtreeTraverse_ID(gr_device_tree(), &f, [](JIX_IDENT *, void *value, void *data) -> int {
    if (value) (*static_cast<F *>(data))(static_cast<JIX_DEVICE *>(value));
    return 1;
  });
}

}  // namespace jix
