// The built-in classes of object graphics, the interactive tools and the
// regions of interest: one tag list per structure, in the order the core
// defines them at start-up (a superclass always before its subclasses). The
// table below is the one place that names them; adding a class is adding its
// tag list and its row.
//
// A tag list is the input of JIX_MakeStructInternal: {name, dimensions, type,
// flags}. An inheriting entry names the structure whose tags it stands for,
// with type 0 and the inherit flag; the definer writes the definition back
// into it.
#include "ograph/class_table.hpp"

#include <cstdint>

#include "runtime/struct.hpp"

namespace jix {
namespace {

void *type_of(int code) { return reinterpret_cast<void *>(static_cast<uintptr_t>(code)); }

#define TAG(name, type) {const_cast<char *>(name), nullptr, type_of(JIX_TYP_##type), 0}
#define ARR(name, type, dims) {const_cast<char *>(name), dims, type_of(JIX_TYP_##type), 0}
#define INHERIT(name) {const_cast<char *>(name), nullptr, nullptr, JIX_STRUCT_TAG_F_INHERITS}
#define END {nullptr, nullptr, nullptr, 0}

JIX_MEMINT kDim2[] = {1, 2};
JIX_MEMINT kDim3[] = {1, 3};
JIX_MEMINT kDim4[] = {1, 4};

JIX_STRUCT_TAG_DEF g_itcomponent[] = {
    TAG("JIXITCOMPONENT_TOP", LONG64), TAG("JIXITCOMPONENTVERSION", INT), TAG("DESCRIPTION", STRING),
    TAG("NAME", STRING),       TAG("ICON", STRING),       TAG("IDENTIFIER", STRING),
    TAG("HELP", STRING),       TAG("TOOL", OBJREF),       TAG("UVALUE", PTR),
    TAG("_PARENT", OBJREF),    TAG("_PROXY", OBJREF),     TAG("PROPERTYDESCRIPTORS", OBJREF),
    TAG("_FLAGS", LONG),       TAG("JIXITCOMPONENT_BOTTOM", LONG64), END};

JIX_STRUCT_TAG_DEF g_itparameterdescriptor[] = {
    INHERIT("JIXITCOMPONENT"),
    TAG("JIXITPARAMETERDESCRIPTOR_TOP", LONG64),
    TAG("JIXITPARAMETERDESCRIPTORVERSION", INT),
    TAG("PARAMFLAGS", LONG),
    TAG("TYPES", PTR),
    TAG("JIXITPARAMETERDESCRIPTOR_BOTTOM", LONG64),
    END};

JIX_STRUCT_TAG_DEF g_itpropertydescriptor[] = {
    TAG("JIXITPROPERTYDESCRIPTOR_TOP", LONG64), TAG("JIXITPROPERTYDESCRIPTORVERSION", INT),
    TAG("TYPE", INT),                           TAG("FLAGS", INT),
    TAG("NAME", STRING),                        TAG("DESCRIPTION", STRING),
    TAG("PROPERTY_IDENTIFIER", STRING),         TAG("USERDEF", STRING),
    TAG("ENUMLIST", PTR),                       ARR("VALID_RANGE", DOUBLE, kDim3),
    ARR("INT_VALID_RANGE", LONG64, kDim3),      TAG("JIXITPROPERTYDESCRIPTOR_BOTTOM", LONG64),
    END};

JIX_STRUCT_TAG_DEF g_itpropertyvalue[] = {
    TAG("JIXITPROPERTYVALUE_TOP", LONG64), TAG("JIXITPROPVALUEVERSION", INT), TAG("_NAME", STRING),
    TAG("_PVALUE", PTR), TAG("JIXITPROPERTYVALUE_BOTTOM", LONG64), END};

JIX_STRUCT_TAG_DEF g_container[] = {
    TAG("JIX_CONTAINER_TOP", LONG64), TAG("JIXCONTAINERVERSION", INT), TAG("PHEAD", PTR), TAG("PTAIL", PTR),
    TAG("NLIST", LONG), TAG("JIX_CONTAINER_BOTTOM", LONG64), END};

JIX_STRUCT_TAG_DEF g_container_node[] = {TAG("PNEXT", PTR), TAG("OOBJ", OBJREF), TAG("FLAGS", LONG), END};

JIX_STRUCT_TAG_DEF g_anroi[] = {
    TAG("JIXANROI_TOP", LONG64), TAG("JIXANROIVERSION", INT),  TAG("JIXANROIFLAGS", LONG),
    TAG("NALLOCVERTS", LONG),    TAG("NUSEDVERTS", LONG),      TAG("BLOCKSIZE", LONG),
    TAG("DATA", PTR),            TAG("TYPE", LONG),            TAG("PRECISION", LONG),
    ARR("PLANE", DOUBLE, kDim4), ARR("ROI_XRANGE", DOUBLE, kDim2), ARR("ROI_YRANGE", DOUBLE, kDim2),
    ARR("ROI_ZRANGE", DOUBLE, kDim2), TAG("JIXANROI_BOTTOM", LONG64), END};

JIX_STRUCT_TAG_DEF g_anroigroup[] = {
    INHERIT("JIX_CONTAINER"),
    TAG("JIXANROIGROUP_TOP", LONG64),
    TAG("JIXANROIGROUPVERSION", INT),
    TAG("JIXANROIGROUPFLAGS", LONG),
    ARR("ROIGROUP_XRANGE", DOUBLE, kDim2),
    ARR("ROIGROUP_YRANGE", DOUBLE, kDim2),
    ARR("ROIGROUP_ZRANGE", DOUBLE, kDim2),
    TAG("JIXANROIGROUP_BOTTOM", LONG64),
    END};

#undef TAG
#undef ARR
#undef INHERIT
#undef END

// Definition flags: 0x20 permanent; 0x10 also keeps it out of the plain
// HELP listings.
constexpr int kPlain = JIX_STRUCT_F_PERMANENT;
constexpr int kHidden = JIX_STRUCT_F_PERMANENT | JIX_STRUCT_F_HIDDEN;

const BuiltinClassRow kRows[] = {
    {1, "JIXITCOMPONENT", kHidden, true, g_itcomponent},
    {3, "JIXITPARAMETERDESCRIPTOR", kHidden, true, g_itparameterdescriptor},
    {4, "JIXITPROPERTYDESCRIPTOR", kHidden, true, g_itpropertydescriptor},
    {5, "JIXITPROPERTYVALUE", kHidden, true, g_itpropertyvalue},
    {6, "JIX_CONTAINER", kPlain, true, g_container},
    {7, "JIX_CONTAINER_NODE", kHidden, false, g_container_node},
    {32, "JIXANROI", kPlain, true, g_anroi},
    {34, "JIXANROIGROUP", kPlain, true, g_anroigroup},
};

bool g_defined = false;

}  // namespace

std::span<const BuiltinClassRow> builtin_class_rows() { return kRows; }

}  // namespace jix

void JIX_ObjDefineBuiltinClasses(void) {
  using namespace jix;
  if (g_defined) return;
  g_defined = true;
  for (const BuiltinClassRow &row : kRows) {
    // An existing definition of the name (one the core made earlier) comes
    // back unchanged.
    JIX_STRUCT_DEF *sdef = JIX_MakeStructInternal(row.name, row.flags, row.tags, MSG_EXIT);
    if (row.is_class) struct_ensure_class(sdef, MSG_EXIT);
  }
}
