/*
 * jix_export.h — the exported C interface of the JIX core library (libjix).
 *
 * Hosts, front ends and extension modules include this header only. It holds
 * the records that cross the interface (with their fixed layouts) and the
 * declarations of every exported JIX_* function, grouped by family in the
 * headers under export/.
 */
#ifndef JIX_EXPORT_H
#define JIX_EXPORT_H

#include <stddef.h>
#include <stdint.h>
#include <stdarg.h>

#ifdef __cplusplus
#define JIX_EXTERN_C extern "C"
#define JIX_BEGIN_DECLS extern "C" {
#define JIX_END_DECLS }
#else
#define JIX_EXTERN_C extern
#define JIX_BEGIN_DECLS
#define JIX_END_DECLS
#endif

/* Every exported function and object carries JIX_EXPORT; everything else in
   the library has hidden visibility. */
#define JIX_EXPORT __attribute__((visibility("default")))
#define JIX_NORETURN __attribute__((noreturn))

#include "export/jix_types.h"
#include "export/jix_memory.h"
#include "export/jix_message.h"
#include "export/jix_output.h"
#include "export/jix_ident.h"
#include "export/jix_string.h"
#include "export/jix_rbtree.h"
#include "export/jix_variable.h"
#include "export/jix_array.h"
#include "export/jix_struct.h"
#include "export/jix_heap.h"
#include "export/jix_sysrtn.h"
#include "export/jix_keyword.h"
#include "export/jix_scalar.h"
#include "export/jix_init.h"
#include "export/jix_subscript.h"
#include "export/jix_files.h"
/* Services of the other subsystems that the runtime core calls. */
#include "export/jix_services.h"
#include "export/jix_oper.h"
#include "export/jix_compiler.h"
#include "export/jix_ezcall.h"
#include "export/jix_i18n.h"
#include "export/jix_handle.h"
#include "export/jix_sysvar.h"
#include "export/jix_except.h"
#include "export/jix_mathfun.h"
#include "export/jix_nrutil.h"
#include "export/jix_grg2.h"
#include "export/jix_edge.h"
#include "export/jix_graphics.h"
#include "export/jix_raster.h"
#include "export/jix_hershey.h"
#include "export/jix_grid.h"
#include "export/jix_tess.h"
#include "export/jix_grimage.h"
#include "export/jix_truetype.h"
#include "export/jix_gpolygon.h"
#include "export/jix_itprops.h"
#include "export/jix_itevent.h"
#include "export/jix_ograph.h"
#include "export/jix_gimage.h"
#include "export/jix_widget.h"

#endif /* JIX_EXPORT_H */
