// The Device Services tables inside the core: the slot list by number, the
// building of the default and driver tables, and the software transforms
// that a view installs while it draws.
#pragma once

#include <cstddef>

#include "jix_export.h"

namespace jix {

// A slot as a plain code address, for code that walks the table by number.
using DsSlot = void (*)(void);

// The name of slot n ("GetDeviceID" ... "WriteVectorFile"), null outside 0..129.
const char *ds_slot_name(int n);
// The number of the slot called name, -1 for none.
int ds_slot_number(const char *name);
// Slot n of table, read and written as a code address.
DsSlot ds_slot_get(const JIX_DS_TABLE *table, int n);
void ds_slot_set(JIX_DS_TABLE *table, int n, DsSlot fn);

// The five registration pairs, PRINTER first, VRML last.
const JIX_DS_DRIVER *ds_drivers();
constexpr int kDsDriverCount = 5;

// Registers the default table (made once) and then walks drivers from last to
// first: a pair without init takes the loadable module's entry; a pair that
// still has none is skipped; a null init result gives -540 and registers
// nothing. Used by JIX_DSTablesInit and by tests with pairs of their own.
void ds_build_tables(const JIX_DS_DRIVER *drivers, int n);
// The registered default table ("DEVICE_SERVICES"), building it when needed.
JIX_DS_TABLE *ds_default_table();

// Software transforms: saves BeginModelView, EndModelView, MultMatrix,
// PopMatrix and PushMatrix of the context's table, installs their
// matrix-manager defaults and sets JIX_DS_CTX_F_SOFT_MATRIX; the end clears
// the flag and puts the driver's entries back. Begin does
// nothing and returns false while the flag is already set (an enclosing view
// installed them); end does nothing while it is clear.
bool ds_soft_transforms_begin(JIX_DS_CONTEXT *ctx);
void ds_soft_transforms_end(JIX_DS_CONTEXT *ctx);

// ds_soft_transforms_begin for a scope: the end runs also when the drawing
// in between raises, and only when this scope installed the defaults.
class DsSoftTransforms {
 public:
  explicit DsSoftTransforms(JIX_DS_CONTEXT *ctx) : ctx_(ctx), began_(ds_soft_transforms_begin(ctx)) {}
  ~DsSoftTransforms() {
    if (began_) ds_soft_transforms_end(ctx_);
  }
  DsSoftTransforms(const DsSoftTransforms &) = delete;
  DsSoftTransforms &operator=(const DsSoftTransforms &) = delete;

 private:
  JIX_DS_CONTEXT *ctx_;
  bool began_;
};

}  // namespace jix
