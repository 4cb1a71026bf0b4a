// The built-in classes of object graphics, the interactive tools and the
// regions of interest: one tag list per structure, in the order the core
// defines them at start-up (a superclass always before its subclasses). The
// table below is the one place that names them; adding a class is adding its
// tag list and its row.
//
// A tag list is the input of JIX_MakeStructInternal: {name, dimensions, type,
// flags}. An inheriting entry names the structure whose tags it stands for,
// with type 0 and the inherit flag; the definer writes the definition back
// into it. Tag names, order, types and dimensions are what SAVE files carry:
// never change them.
#include "ograph/scene/class_table.hpp"

#include <cstdint>


namespace jix {
namespace {

// The type field of a tag entry is a pointer, so a type code travels in it as a small integer cast
// to an address. Going through uintptr_t widens the int to pointer width first, which keeps the
// cast well defined in size on 64-bit platforms. The result is a number to compare, never an
// address to dereference.
void *type_of(int code) { return reinterpret_cast<void *>(static_cast<uintptr_t>(code)); }

// A scalar tag: the null dimensions mean one value of the type. The second argument is pasted onto
// JIX_TYP_, so TAG("HIDE", LONG) stores the code JIX_TYP_LONG. The const_cast is there because the
// name field takes a plain char pointer while the name is a string literal, so nothing may write
// through it.
#define TAG(name, type) \
  { const_cast<char *>(name), nullptr, type_of(JIX_TYP_##type), 0 }
// An array tag, with its dimensions pointing at one of the kDim arrays below. ARR("EYE", DOUBLE,
// kDim3) gives three doubles stored inside the instance itself, not behind a pointer. The
// dimension array has static storage and is shared by many tags.
#define ARR(name, type, dims) \
  { const_cast<char *>(name), dims, type_of(JIX_TYP_##type), 0 }
// Stands for all tags of the named structure at this place in the list. The type stays null here
// because the definer fills it in, which is why the tag lists are not const. The named structure
// must be defined before the list is used, so its row has to come earlier in kRows.
#define INHERIT(name) \
  { const_cast<char *>(name), nullptr, nullptr, JIX_STRUCT_TAG_F_INHERITS }
// The null name ends a tag list. JIX_MakeStructInternal is handed the list without a count, so a
// list that lacks this entry would be read past its end.
#define END \
  { nullptr, nullptr, nullptr, 0 }

// In these arrays the first number is how many dimensions follow and the rest are their lengths,
// so {1, 2} is a vector of two elements. They are not const because the dimensions field of a tag
// entry takes a plain pointer. Since tags of several classes point at the same array, a class that
// needs another length gets another array, not an edit here.
JIX_MEMINT kDim2[] = {1, 2};
// Used for positions and directions such as EYE and UPDIR, but also for VALID_RANGE and
// RENDERSTEP, so a length of three does not by itself mean a point in space.
JIX_MEMINT kDim3[] = {1, 3};
// Serves VIEW, SUB_RECT, PLANE and the LOCATION of JIXGRPDF, and also the DATA tag of JIXGRVOLUME,
// where the four elements are pointers and not numbers.
JIX_MEMINT kDim4[] = {1, 4};
// Only the BOUNDS tag of JIXGRVOLUME has this length.
JIX_MEMINT kDim6[] = {1, 6};
// One string per day for DAYS_OF_WEEK, in both JIXGRAXIS and JIXGRCONTOUR.
JIX_MEMINT kDim7[] = {1, 7};
// One string per month for MONTHS, in the same two classes as DAYS_OF_WEEK.
JIX_MEMINT kDim12[] = {1, 12};
// A flat vector of sixteen, not a 4 by 4 array: the leading 1 says one dimension, where a matrix
// would read {2, 4, 4}. TRANSFORM and RECOMP_CTM are declared with it, so code that wants rows and
// columns has to work out the index itself.
JIX_MEMINT kDim16[] = {1, 16};
// Only CUTPLANES of JIXGRVOLUME uses it, again as a flat vector. How many of its values count is a
// separate matter for NUMCUTPLANES, since the storage has this size in each instance.
JIX_MEMINT kDim48[] = {1, 48};
// Length in bytes of OPACITYTABLE in JIXGRVOLUME.
JIX_MEMINT kDim512[] = {1, 512};
// Length in bytes of COLORTABLE in JIXGRVOLUME, three times that of OPACITYTABLE. It is one flat
// vector, so the order of the values in it is not visible from the definition.
JIX_MEMINT kDim1536[] = {1, 1536};

// ---- Interactive-tools components -------------------------------------------

JIX_STRUCT_TAG_DEF g_itcomponent[] = {TAG("JIXITCOMPONENT_TOP", LONG64),
                                      TAG("JIXITCOMPONENTVERSION", INT),
                                      TAG("DESCRIPTION", STRING),
                                      TAG("NAME", STRING),
                                      TAG("ICON", STRING),
                                      TAG("IDENTIFIER", STRING),
                                      TAG("HELP", STRING),
                                      TAG("TOOL", OBJREF),
                                      TAG("UVALUE", PTR),
                                      TAG("_PARENT", OBJREF),
                                      TAG("_PROXY", OBJREF),
                                      TAG("PROPERTYDESCRIPTORS", OBJREF),
                                      TAG("_FLAGS", LONG),
                                      TAG("JIXITCOMPONENT_BOTTOM", LONG64),
                                      END};

// The inherited tags come first and the own tags after them. JIXITCOMPONENT has 14 tags, so the
// five here take positions 14 to 18 counted from 0, with HIDE at 16. An instance therefore carries
// both _PARENT from the superclass and PARENT from this list; they are two separate object
// references and setting one leaves the other as it was.
JIX_STRUCT_TAG_DEF g_grcomponent[] = {INHERIT("JIXITCOMPONENT"),
                                      TAG("JIXGRCOMPONENT_TOP", LONG64),
                                      TAG("JIXGRCOMPONENTVERSION", INT),
                                      TAG("HIDE", LONG),
                                      TAG("PARENT", OBJREF),
                                      TAG("JIXGRCOMPONENT_BOTTOM", LONG64),
                                      END};

// Derives from JIXITCOMPONENT directly, so a descriptor has a name, a description and an
// identifier but none of the graphics tags such as HIDE. TYPES is a pointer because the length of
// the list it leads to is not part of the definition.
JIX_STRUCT_TAG_DEF g_itparameterdescriptor[] = {INHERIT("JIXITCOMPONENT"),
                                                TAG("JIXITPARAMETERDESCRIPTOR_TOP", LONG64),
                                                TAG("JIXITPARAMETERDESCRIPTORVERSION", INT),
                                                TAG("PARAMFLAGS", LONG),
                                                TAG("TYPES", PTR),
                                                TAG("JIXITPARAMETERDESCRIPTOR_BOTTOM", LONG64),
                                                END};

// A root class in spite of its name: it repeats NAME and DESCRIPTION for itself and inherits
// nothing from JIXITCOMPONENT. The valid range exists twice, once as three doubles and once as
// three 64-bit integers. An integer limit beyond 2^53 may not fit a double exactly, so the two are
// not interchangeable for large values.
JIX_STRUCT_TAG_DEF g_itpropertydescriptor[] = {TAG("JIXITPROPERTYDESCRIPTOR_TOP", LONG64),
                                               TAG("JIXITPROPERTYDESCRIPTORVERSION", INT),
                                               TAG("TYPE", INT),
                                               TAG("FLAGS", INT),
                                               TAG("NAME", STRING),
                                               TAG("DESCRIPTION", STRING),
                                               TAG("PROPERTY_IDENTIFIER", STRING),
                                               TAG("USERDEF", STRING),
                                               TAG("ENUMLIST", PTR),
                                               ARR("VALID_RANGE", DOUBLE, kDim3),
                                               ARR("INT_VALID_RANGE", LONG64, kDim3),
                                               TAG("JIXITPROPERTYDESCRIPTOR_BOTTOM", LONG64),
                                               END};

// Pairs a name with a pointer to the value, so one definition serves values of all types and
// sizes. The version tag is JIXITPROPVALUEVERSION, shorter than the class name suggests; a lookup
// that builds the tag name from the class name would miss it.
JIX_STRUCT_TAG_DEF g_itpropertyvalue[] = {TAG("JIXITPROPERTYVALUE_TOP", LONG64),
                                          TAG("JIXITPROPVALUEVERSION", INT),
                                          TAG("_NAME", STRING),
                                          TAG("_PVALUE", PTR),
                                          TAG("JIXITPROPERTYVALUE_BOTTOM", LONG64),
                                          END};

// ---- Containers -----------------------------------------------------------------

JIX_STRUCT_TAG_DEF g_container[] = {TAG("JIX_CONTAINER_TOP", LONG64),
                                    TAG("JIXCONTAINERVERSION", INT),
                                    TAG("PHEAD", PTR),
                                    TAG("PTAIL", PTR),
                                    TAG("NLIST", LONG),
                                    TAG("JIX_CONTAINER_BOTTOM", LONG64),
                                    END};

// One link of a container's list: the next node, the object held and flags. This is a plain
// structure and not a class, hence no top, bottom or version tags and a false is_class in its row.
// The nodes live in heap variables reached from PHEAD and PTAIL, so adding an object leaves the
// container's own layout alone.
JIX_STRUCT_TAG_DEF g_container_node[] = {TAG("PNEXT", PTR), TAG("OOBJ", OBJREF), TAG("FLAGS", LONG), END};

// Two superclasses, and their order fixes the layout: the 6 tags of JIX_CONTAINER, then the 19 of
// JIXGRCOMPONENT, then the 4 here, 29 in all. The component part therefore does not start at the
// front of the instance as it does in a graphic atom. Code that works on components of both kinds
// has to find the part by its class and not assume offset 0.
JIX_STRUCT_TAG_DEF g_grcontainer[] = {INHERIT("JIX_CONTAINER"),
                                      INHERIT("JIXGRCOMPONENT"),
                                      TAG("JIXGRCONTAINER_TOP", LONG64),
                                      TAG("JIXGRCONTAINERVERSION", INT),
                                      TAG("ISDYING", INT),
                                      TAG("JIXGRCONTAINER_BOTTOM", LONG64),
                                      END};

// A container without the component part: there is no HIDE, no PARENT and no identifier in it. The
// data hangs on the single pointer PDATA, so its type and size can change without touching the
// instance.
JIX_STRUCT_TAG_DEF g_grdata[] = {INHERIT("JIX_CONTAINER"),        TAG("JIXGRDATA_TOP", LONG64),
                                 TAG("JIXGRDATAVERSION", INT),    TAG("PDATA", PTR),
                                 TAG("JIXGRDATA_BOTTOM", LONG64), END};

// Adds ten tags to the 29 of JIXGRCONTAINER. The clip plane and depth test tags have the same
// names and types as those of JIXGRGRAPHIC, but a model does not inherit from that class, so these
// are its own copies and a change to one list does not reach the other. TRANSFORM sits in the
// instance as 16 doubles, 128 bytes.
JIX_STRUCT_TAG_DEF g_grmodel[] = {
    INHERIT("JIXGRCONTAINER"),        TAG("JIXGRMODEL_TOP", LONG64),    TAG("JIXGRMODELVERSION", INT),
    TAG("MODELFLAGS", LONG),          TAG("CLIP_PLANES", PTR),          TAG("DEPTH_TEST_DISABLE", LONG),
    TAG("DEPTH_TEST_FUNCTION", LONG), TAG("DEPTH_WRITE_DISABLE", LONG), TAG("ACTIVE_POSITION", LONG),
    ARR("TRANSFORM", DOUBLE, kDim16), TAG("JIXGRMODEL_BOTTOM", LONG64), END};

// COLOR is a pointer, as in JIXGRVIEW and JIXGRGRAPHIC, so the colour may take more than one form
// and a null pointer can be told from a real value.
JIX_STRUCT_TAG_DEF g_grscene[] = {INHERIT("JIXGRCONTAINER"),
                                  TAG("JIXGRSCENE_TOP", LONG64),
                                  TAG("JIXGRSCENEVERSION", INT),
                                  TAG("COLOR", PTR),
                                  TAG("TRANSPARENT", LONG),
                                  TAG("JIXGRSCENE_BOTTOM", LONG64),
                                  END};

// Precision is mixed on purpose of the layout: EYE, VIEW and ZCLIP are double, while DEPTH_CUE,
// DIMENSIONS, LOCATION and OBLIQUE are float. A C view of this part must declare each field with
// the type given here, or all fields after the first mismatch shift.
JIX_STRUCT_TAG_DEF g_grview[] = {INHERIT("JIXGRCONTAINER"),
                                 TAG("JIXGRVIEW_TOP", LONG64),
                                 TAG("JIXGRVIEWVERSION", INT),
                                 TAG("VIEWFLAGS", LONG),
                                 TAG("COLOR", PTR),
                                 ARR("DEPTH_CUE", FLOAT, kDim2),
                                 ARR("DIMENSIONS", FLOAT, kDim2),
                                 TAG("PRECISION", LONG),
                                 ARR("EYE", DOUBLE, kDim3),
                                 ARR("LOCATION", FLOAT, kDim2),
                                 ARR("OBLIQUE", FLOAT, kDim2),
                                 TAG("PROJECTION", LONG),
                                 TAG("TRANSPARENT", LONG),
                                 TAG("UNITS", LONG),
                                 ARR("VIEW", DOUBLE, kDim4),
                                 ARR("ZCLIP", DOUBLE, kDim2),
                                 TAG("JIXGRVIEW_BOTTOM", LONG64),
                                 END};

// Has nothing of its own beyond the markers and the version, so all its state is what
// JIXGRCONTAINER provides. The class still needs its row, since the definition is what gives it a
// name and a place in the class tree.
JIX_STRUCT_TAG_DEF g_grviewgroup[] = {INHERIT("JIXGRCONTAINER"), TAG("JIXGRVIEWGROUP_TOP", LONG64),
                                      TAG("JIXGRVIEWGROUPVERSION", INT), TAG("JIXGRVIEWGROUP_BOTTOM", LONG64), END};

// ---- Destinations -------------------------------------------------------------

JIX_STRUCT_TAG_DEF g_grsrcdest[] = {INHERIT("JIXITCOMPONENT"),
                                    TAG("JIXGRSRCDEST_TOP", LONG64),
                                    TAG("JIXGRSRCDESTVERSION", INT),
                                    ARR("CLIENTDIMENSIONS", FLOAT, kDim2),
                                    TAG("COLORMODEL", LONG),
                                    TAG("SRCDESTFLAGS", LONG),
                                    TAG("GRAPHICS_TREE", OBJREF),
                                    TAG("NCOLORS", LONG),
                                    TAG("PALETTE", OBJREF),
                                    TAG("QUALITY", LONG),
                                    TAG("LINE_QUALITY", LONG),
                                    TAG("FONT_SCALE", DOUBLE),
                                    ARR("RESOLUTION", DOUBLE, kDim2),
                                    TAG("DIST", LONG64),
                                    TAG("DEV", LONG64),
                                    TAG("CACHES", LONG64),
                                    TAG("JIXGRSRCDEST_BOTTOM", LONG64),
                                    END};

// UNITS and DIMENSIONS are declared here and not in JIXGRSRCDEST, because the destinations do not
// all have them: JIXGRPRINTER has UNITS alone. Code that handles any destination cannot read
// DIMENSIONS from the shared part.
JIX_STRUCT_TAG_DEF g_grbuffer[] = {INHERIT("JIXGRSRCDEST"),
                                   TAG("JIXGRBUFFER_TOP", LONG64),
                                   TAG("JIXGRBUFFERVERSION", INT),
                                   TAG("UNITS", LONG),
                                   ARR("DIMENSIONS", FLOAT, kDim2),
                                   TAG("JIXGRBUFFER_BOTTOM", LONG64),
                                   END};

// The same own tags as JIXGRBUFFER in the same order and with the same types, apart from the
// markers and the version name. The two lists are still independent, so a tag added to one has to
// be added to the other by hand if both need it.
JIX_STRUCT_TAG_DEF g_grclipboard[] = {INHERIT("JIXGRSRCDEST"),
                                      TAG("JIXGRCLIPBOARD_TOP", LONG64),
                                      TAG("JIXGRCLIPBOARDVERSION", INT),
                                      TAG("UNITS", LONG),
                                      ARR("DIMENSIONS", FLOAT, kDim2),
                                      TAG("JIXGRCLIPBOARD_BOTTOM", LONG64),
                                      END};

// Its version tag carries the clipboard's name in SAVE files.
JIX_STRUCT_TAG_DEF g_grpdf[] = {INHERIT("JIXGRSRCDEST"),
                                TAG("JIXGRPDF_TOP", LONG64),
                                TAG("JIXGRCLIPBOARDVERSION", INT),
                                TAG("HPDFDOC", LONG64),
                                TAG("UNITS", LONG),
                                ARR("DIMENSIONS", FLOAT, kDim2),
                                ARR("LOCATION", FLOAT, kDim4),
                                TAG("JIXGRPDF_BOTTOM", LONG64),
                                END};

// GAMMA is an object reference here but a float in JIXGRPALETTE: equal tag names in unrelated
// classes do not promise equal types. NCOPIES and UNITS are plain long integers in the instance.
JIX_STRUCT_TAG_DEF g_grprinter[] = {INHERIT("JIXGRSRCDEST"),
                                    TAG("JIXGRPRINTER_TOP", LONG64),
                                    TAG("JIXGRPRINTERVERSION", INT),
                                    TAG("PRINTERFLAGS", LONG),
                                    TAG("NCOPIES", LONG),
                                    TAG("UNITS", LONG),
                                    TAG("GAMMA", OBJREF),
                                    TAG("JIXGRPRINTER_BOTTOM", LONG64),
                                    END};

// The three texts are string tags, held as string descriptors in the instance. Their storage is
// managed with the structure, so native code has to replace them through the string routines and
// not by overwriting the bytes.
JIX_STRUCT_TAG_DEF g_grvrml[] = {INHERIT("JIXGRSRCDEST"),         TAG("JIXGRVRML_TOP", LONG64),
                                 TAG("JIXGRVRMLVERSION", INT),    TAG("UNITS", LONG),
                                 ARR("DIMENSIONS", FLOAT, kDim2), TAG("FILENAME", STRING),
                                 TAG("WORLDINFO", STRING),        TAG("WORLDTITLE", STRING),
                                 TAG("JIXGRVRML_BOTTOM", LONG64), END};

// PARENT is a 64-bit integer here, unlike the object reference of that name in JIXGRCOMPONENT. The
// two cannot collide, because the destinations descend from JIXITCOMPONENT without passing through
// JIXGRCOMPONENT; deriving this class from it as well would bring the name in twice. NEXT and
// EXTERNAL_WINDOW are also integers to the language, so heap bookkeeping does not follow them as
// it follows PTR and OBJREF tags.
JIX_STRUCT_TAG_DEF g_grwindow[] = {INHERIT("JIXGRSRCDEST"),
                                   TAG("JIXGRWINDOW_TOP", LONG64),
                                   TAG("JIXGRWINDOWVERSION", INT),
                                   TAG("WINDOWFLAGS", LONG),
                                   TAG("CURRENT_ZOOM", DOUBLE),
                                   ARR("DIMENSIONS", FLOAT, kDim2),
                                   TAG("DISPLAYNAME", STRING),
                                   TAG("INDEX", LONG),
                                   ARR("LOCATION", FLOAT, kDim2),
                                   ARR("MINIMUM_VIRTUAL_DIMENSIONS", FLOAT, kDim2),
                                   ARR("ORIGINAL_VIRTUAL_DIMENSIONS", FLOAT, kDim2),
                                   TAG("RENDERER", LONG),
                                   TAG("RETAIN", LONG),
                                   ARR("SCREENDIMENSIONS", FLOAT, kDim2),
                                   TAG("SELF", OBJREF),
                                   TAG("TITLE", STRING),
                                   TAG("UNITS", LONG),
                                   ARR("VIRTUAL_DIMENSIONS", FLOAT, kDim2),
                                   ARR("VISIBLE_LOCATION", FLOAT, kDim2),
                                   TAG("ZOOM_BASE", DOUBLE),
                                   TAG("ZOOM_NSTEP", INT),
                                   TAG("EXTERNAL_WINDOW", LONG64),
                                   TAG("NEXT", LONG64),
                                   TAG("PARENT", LONG64),
                                   TAG("JIXGRWINDOW_BOTTOM", LONG64),
                                   END};

// No version tag: the flags follow the top marker.
JIX_STRUCT_TAG_DEF g_itwindow[] = {
    INHERIT("JIXGRWINDOW"), TAG("JIXITWINDOW_TOP", LONG64),    TAG("JIXITWINDOWFLAGS", LONG),
    TAG("EVENTMASK", LONG), TAG("EVENTNOTIFIER", OBJREF),      TAG("TIMEREVENTNOTIFIER", OBJREF),
    TAG("SCENE", OBJREF),   TAG("JIXITWINDOW_BOTTOM", LONG64), END};

// ---- Graphic atoms ---------------------------------------------------------------

JIX_STRUCT_TAG_DEF g_grgraphic[] = {INHERIT("JIXGRCOMPONENT"),
                                    TAG("JIXGRGRAPHIC_TOP", LONG64),
                                    TAG("JIXGRGRAPHICVERSION", INT),
                                    TAG("ALPHACHANNEL", FLOAT),
                                    TAG("CLIP_PLANES", PTR),
                                    TAG("COLOR", PTR),
                                    TAG("DEPTH_TEST_DISABLE", LONG),
                                    TAG("DEPTH_TEST_FUNCTION", LONG),
                                    TAG("DEPTH_WRITE_DISABLE", LONG),
                                    TAG("GRAPHICFLAGS", LONG),
                                    TAG("PALETTE", OBJREF),
                                    ARR("XCOORD_CONV", DOUBLE, kDim2),
                                    ARR("YCOORD_CONV", DOUBLE, kDim2),
                                    ARR("ZCOORD_CONV", DOUBLE, kDim2),
                                    ARR("XRANGE", DOUBLE, kDim2),
                                    ARR("YRANGE", DOUBLE, kDim2),
                                    ARR("ZRANGE", DOUBLE, kDim2),
                                    TAG("GRAPHIC_DATA_OBJECT", PTR),
                                    TAG("SHADER", PTR),
                                    TAG("HVIDVERTATTRLIST", PTR),
                                    TAG("HVIDMULTITEXTURELIST", PTR),
                                    TAG("JIXGRGRAPHIC_BOTTOM", LONG64),
                                    END};

// The own tags start at position 40, after the 19 of JIXGRCOMPONENT and the 21 that JIXGRGRAPHIC
// adds, as in each atom that inherits only from JIXGRGRAPHIC. RANGE and OUTRANGE are declared
// here, while XRANGE, YRANGE and ZRANGE come from the graphic part and are separate storage. Watch
// the widths too: TICKLEN is double but SUBTICKLEN is float.
JIX_STRUCT_TAG_DEF g_graxis[] = {INHERIT("JIXGRGRAPHIC"),
                                 TAG("JIXGRAXIS_TOP", LONG64),
                                 TAG("JIXGRAXISVERSION", INT),
                                 ARR("AM_PM", STRING, kDim2),
                                 TAG("ANTIALIAS", LONG),
                                 TAG("AXIS_TYPE", LONG),
                                 TAG("CALCFLAGS", LONG),
                                 ARR("DAYS_OF_WEEK", STRING, kDim7),
                                 TAG("DIRECTION", LONG),
                                 TAG("AXISFLAGS", LONG),
                                 TAG("GRIDSTYLE", LONG),
                                 ARR("LOCATION", DOUBLE, kDim3),
                                 TAG("MAJOR", LONG),
                                 TAG("MINOR", LONG),
                                 ARR("MONTHS", STRING, kDim12),
                                 ARR("OUTRANGE", DOUBLE, kDim2),
                                 ARR("RANGE", DOUBLE, kDim2),
                                 TAG("SUBGRIDSTYLE", LONG),
                                 TAG("SUBTICKLEN", FLOAT),
                                 ARR("TEXTALIGNMENTS", FLOAT, kDim2),
                                 ARR("TEXTBASELINE", FLOAT, kDim3),
                                 ARR("TEXTUPDIR", FLOAT, kDim3),
                                 TAG("THICK", FLOAT),
                                 TAG("TICKDIR", LONG),
                                 TAG("TICKFORMAT", STRING),
                                 TAG("ARRAY_TICKFORMAT", PTR),
                                 TAG("TICKFRMTDATA", PTR),
                                 TAG("TICKINTERVAL", DOUBLE),
                                 TAG("TICKLAYOUT", LONG),
                                 TAG("TICKLEN", DOUBLE),
                                 TAG("TICKTEXT", PTR),
                                 TAG("TICKUNITCODES", PTR),
                                 TAG("TICKUNITS", PTR),
                                 TAG("TICKVALUES", PTR),
                                 TAG("TITLE", OBJREF),
                                 TAG("CURRENT_LEVEL", LONG),
                                 TAG("LEVEL_DATA", PTR),
                                 ARR("STEPRANGEUNITS", DOUBLE, kDim2),
                                 ARR("STEPRANGE", DOUBLE, kDim2),
                                 TAG("JIXGRAXIS_BOTTOM", LONG64),
                                 END};

// A plain structure without markers or version. TICKINTERVAL, TICKVALUES and TICKTEXT have the
// names and types they have in JIXGRAXIS, which causes no conflict because neither structure
// inherits the other. Code must take care which of the two it is reading, as the positions differ:
// TICKINTERVAL is tag 4 here, counted from 0.
JIX_STRUCT_TAG_DEF g_graxisleveldata[] = {TAG("TICKS", LONG),
                                          TAG("AXISMAJORFLAGS", LONG),
                                          ARR("MAJORSTEPRANGE", DOUBLE, kDim2),
                                          ARR("MAJORSTEPRANGEUNITS", DOUBLE, kDim2),
                                          TAG("TICKINTERVAL", DOUBLE),
                                          TAG("TICKVALUES", PTR),
                                          TAG("TICKTEXT", PTR),
                                          END};

// The C_ tags are pointers, one for each per-level property, so the number of levels does not
// affect the layout. AM_PM, DAYS_OF_WEEK and MONTHS repeat the declarations of JIXGRAXIS with the
// same lengths, 2, 7 and 12 strings. LABEL_UNIT_CODE is the only scalar byte in the table, so a C
// view must not declare it as a wider integer. LEVELINFO is a 64-bit integer and not a heap
// pointer.
JIX_STRUCT_TAG_DEF g_grcontour[] = {INHERIT("JIXGRGRAPHIC"),
                                    TAG("JIXGRCONTOUR_TOP", LONG64),
                                    TAG("JIXGRCONTOURVERSION", INT),
                                    ARR("AM_PM", STRING, kDim2),
                                    ARR("ANISOTROPY", DOUBLE, kDim3),
                                    TAG("ANTIALIAS", LONG),
                                    TAG("DATA_FORMAT", LONG),
                                    TAG("DATA", PTR),
                                    ARR("DAYS_OF_WEEK", STRING, kDim7),
                                    TAG("GEOM_FORMAT", LONG),
                                    TAG("GEOM", PTR),
                                    TAG("CONTOURFLAGS", LONG),
                                    TAG("C_COLOR", PTR),
                                    TAG("C_FILLPATTERN", PTR),
                                    TAG("C_LABEL_INTERVAL", PTR),
                                    TAG("C_LABEL_NOGAPS", PTR),
                                    TAG("C_LABEL_OBJECTS", PTR),
                                    TAG("C_LABEL_SHOW", PTR),
                                    TAG("C_LINESTYLE", PTR),
                                    TAG("C_THICK", PTR),
                                    TAG("C_USE_LABEL_COLOR", PTR),
                                    TAG("C_USE_LABEL_ORIENTATION", PTR),
                                    TAG("C_VALUE", PTR),
                                    TAG("LABEL_DEFAULTS", PTR),
                                    TAG("LABEL_FONT", OBJREF),
                                    TAG("LABEL_FORMAT", STRING),
                                    TAG("LABEL_FRMTDATA", PTR),
                                    TAG("LABEL_THRESHOLD", DOUBLE),
                                    TAG("LABEL_UNITS", STRING),
                                    TAG("LABEL_UNIT_CODE", BYTE),
                                    TAG("MAXVAL", DOUBLE),
                                    TAG("MINVAL", DOUBLE),
                                    ARR("MONTHS", STRING, kDim12),
                                    TAG("NLEVELS", LONG),
                                    TAG("POLYGONS", PTR),
                                    ARR("SHADERANGE", LONG, kDim2),
                                    TAG("SHADING", LONG),
                                    TAG("TICKINTERVAL", DOUBLE),
                                    TAG("TICKLEN", DOUBLE),
                                    TAG("PRECISIONDATA", LONG),
                                    TAG("PRECISIONGEOM", LONG),
                                    TAG("PRECISIONGRAPH", LONG),
                                    TAG("LEVELINFO", LONG64),
                                    TAG("DEPTHOFFSET", LONG),
                                    TAG("MAPINFO", PTR),
                                    TAG("JIXGRCONTOUR_BOTTOM", LONG64),
                                    END};

// DIMENSIONS is double in this class but float in the destinations and in JIXGRVIEW.
// TILE_DIMENSIONS and TILED_IMAGE_DIMENSIONS are two different tags whose names are easy to
// confuse; both are pairs of long integers. The last tags before the bottom marker are plain
// longs, so they shift nothing but each other when read through a view with the right order.
JIX_STRUCT_TAG_DEF g_grimage[] = {INHERIT("JIXGRGRAPHIC"),
                                  TAG("JIXGRIMAGE_TOP", LONG64),
                                  TAG("JIXGRIMAGEVERSION", INT),
                                  TAG("CHANNEL", LONG),
                                  TAG("DATA", PTR),
                                  ARR("DIMENSIONS", DOUBLE, kDim2),
                                  ARR("SUB_RECT", FLOAT, kDim4),
                                  TAG("IMAGEFLAGS", LONG),
                                  ARR("LOCATION", DOUBLE, kDim3),
                                  TAG("IMAGE_1D", LONG),
                                  TAG("INTERLEAVE", LONG),
                                  TAG("INTERPOLATE", LONG),
                                  ARR("BLEND_FUNCTIONS", LONG, kDim2),
                                  TAG("TILE_BORDER_SIZE", LONG),
                                  TAG("TILE_COLOR", PTR),
                                  TAG("TILE_CURRENT_LEVEL", LONG),
                                  ARR("TILE_DIMENSIONS", LONG, kDim2),
                                  TAG("TILE_LEVEL_MODE", LONG),
                                  TAG("TILE_NUM_LEVELS", LONG),
                                  TAG("TILE_SHOW_BOUNDARIES", LONG),
                                  ARR("TILED_IMAGE_DIMENSIONS", LONG, kDim2),
                                  TAG("TILING", LONG),
                                  TAG("TRANSFORM_MODE", LONG),
                                  TAG("DEPTHOFFSET", LONG),
                                  TAG("RENDER_METHOD", LONG),
                                  TAG("_TILESPP", LONG),
                                  TAG("INTERNAL_DATA_TYPE", LONG),
                                  TAG("JIXGRIMAGE_BOTTOM", LONG64),
                                  END};

// A plain structure, yet its row carries kPlain, which makes it the one non-class row that HELP
// lists. The other four non-class rows are hidden. DEST is an object reference, so a copy of the
// structure refers to the same object.
JIX_STRUCT_TAG_DEF g_imagetile[] = {TAG("X", LONG),
                                    TAG("Y", LONG),
                                    TAG("WIDTH", LONG),
                                    TAG("HEIGHT", LONG),
                                    TAG("LEVEL", LONG),
                                    TAG("DEST", OBJREF),
                                    END};

// Inherits the whole graphic part, so a light also has COLOR, HIDE and the coordinate conversions
// and does not declare them again. LOCATION is double while DIRECTION and ATTENUATION are float, a
// difference that a C view of this part has to keep.
JIX_STRUCT_TAG_DEF g_grlight[] = {INHERIT("JIXGRGRAPHIC"),
                                  TAG("JIXGRLIGHT_TOP", LONG64),
                                  TAG("JIXGRLIGHTVERSION", INT),
                                  ARR("ATTENUATION", FLOAT, kDim3),
                                  TAG("CONEANGLE", FLOAT),
                                  ARR("DIRECTION", FLOAT, kDim3),
                                  TAG("FOCUS", FLOAT),
                                  TAG("INTENSITY", FLOAT),
                                  ARR("LOCATION", DOUBLE, kDim3),
                                  TAG("TYPE", LONG),
                                  TAG("LIGHT_INDEX", LONG),
                                  TAG("JIXGRLIGHT_BOTTOM", LONG64),
                                  END};

// The limits are called MAXVAL and MINVAL here and in JIXGRCONTOUR, but MAXVALUE and MINVALUE in
// JIXGRSURFACE, so a lookup by name cannot be shared between them unchanged. SYMBOL is a single
// object reference and PSYMBOL a pointer; both tags exist side by side. LINEDATA is an integer
// that heap bookkeeping does not follow.
JIX_STRUCT_TAG_DEF g_grplot[] = {INHERIT("JIXGRGRAPHIC"),
                                 TAG("JIXGRPLOT_TOP", LONG64),
                                 TAG("JIXGRPLOTVERSION", INT),
                                 TAG("DATA", PTR),
                                 TAG("PLOTFLAGS", LONG),
                                 TAG("ANTIALIAS", LONG),
                                 TAG("LINESTYLE", LONG),
                                 TAG("PRECISION", LONG),
                                 TAG("MAXVAL", DOUBLE),
                                 TAG("MINVAL", DOUBLE),
                                 TAG("NSUM", LONG),
                                 TAG("SYMBOL", OBJREF),
                                 TAG("PSYMBOL", PTR),
                                 TAG("THICK", FLOAT),
                                 TAG("VERTCOLORS", PTR),
                                 TAG("ZVALUE", DOUBLE),
                                 TAG("LINEDATA", LONG64),
                                 TAG("JIXGRPLOT_BOTTOM", LONG64),
                                 END};

// The material tags from BTMCOLOR to SHININESS are repeated in JIXGRSURFACE with the same types,
// with no common superclass to hold them, so a change to one list has to be carried over by hand.
// The colours are pointers, as is POLYGONS, so the sizes of mesh, connectivity and colours stay
// out of the instance. TXTRMAP and FILLPATTERN are object references.
JIX_STRUCT_TAG_DEF g_grpolygon[] = {INHERIT("JIXGRGRAPHIC"),
                                    TAG("JIXGRPOLYGON_TOP", LONG64),
                                    TAG("JIXGRPOLYGONVERSION", INT),
                                    TAG("DATA", PTR),
                                    TAG("PRECISION", LONG),
                                    TAG("FILLPATTERN", OBJREF),
                                    TAG("POLYGONS", PTR),
                                    TAG("NORMALS", PTR),
                                    TAG("POLYGONFLAGS", LONG),
                                    TAG("SHADING", LONG),
                                    ARR("SHADERANGE", LONG, kDim2),
                                    TAG("STYLE", LONG),
                                    TAG("TXTRCOORD", PTR),
                                    TAG("TXTRMAP", OBJREF),
                                    TAG("PARTCOLORS", PTR),
                                    TAG("PARTHIDE", PTR),
                                    TAG("VERTCOLORS", PTR),
                                    TAG("BTMCOLOR", PTR),
                                    TAG("AMBIENT", PTR),
                                    TAG("DIFFUSE", PTR),
                                    TAG("SPECULAR", PTR),
                                    TAG("EMISSION", PTR),
                                    TAG("SHININESS", FLOAT),
                                    TAG("LINESTYLE", LONG),
                                    TAG("THICK", FLOAT),
                                    TAG("DEPTHOFFSET", LONG),
                                    TAG("ANTIALIAS", LONG),
                                    TAG("STENCIL_BUFFER_FILL", LONG),
                                    TAG("JIXGRPOLYGON_BOTTOM", LONG64),
                                    END};

// Shares names such as PARTCOLORS, PARTHIDE and VERTCOLORS with JIXGRPOLYGON, but the positions
// differ, so code cannot use one view for both parts. The label tags are pointers without the
// C_LABEL_ prefix they have in JIXGRCONTOUR.
JIX_STRUCT_TAG_DEF g_grpolyline[] = {INHERIT("JIXGRGRAPHIC"),
                                     TAG("JIXGRPOLYLINE_TOP", LONG64),
                                     TAG("JIXGRPOLYLINEVERSION", INT),
                                     TAG("POLYLINEFLAGS", LONG),
                                     TAG("ANTIALIAS", LONG),
                                     TAG("DATA", PTR),
                                     TAG("PRECISION", LONG),
                                     TAG("LABEL_NOGAPS", PTR),
                                     TAG("LABEL_OBJECTS", PTR),
                                     TAG("LABEL_OFFSETS", PTR),
                                     TAG("LABEL_POLYLINES", PTR),
                                     TAG("LINESTYLE", LONG),
                                     TAG("PARTCOLORS", PTR),
                                     TAG("PARTHIDE", PTR),
                                     TAG("POLYLINES", PTR),
                                     TAG("SYMBOL", OBJREF),
                                     TAG("PSYMBOL", PTR),
                                     TAG("THICK", FLOAT),
                                     TAG("SHADING", LONG),
                                     TAG("USE_LABEL_COLOR", PTR),
                                     TAG("USE_LABEL_ORIENTATION", PTR),
                                     TAG("VERTCOLORS", PTR),
                                     TAG("LABEL_INFO", LONG64),
                                     TAG("JIXGRPOLYLINE_BOTTOM", LONG64),
                                     END};

// ---- Regions of interest -----------------------------------------------------------

JIX_STRUCT_TAG_DEF g_anroi[] = {TAG("JIXANROI_TOP", LONG64),
                                TAG("JIXANROIVERSION", INT),
                                TAG("JIXANROIFLAGS", LONG),
                                TAG("NALLOCVERTS", LONG),
                                TAG("NUSEDVERTS", LONG),
                                TAG("BLOCKSIZE", LONG),
                                TAG("DATA", PTR),
                                TAG("TYPE", LONG),
                                TAG("PRECISION", LONG),
                                ARR("PLANE", DOUBLE, kDim4),
                                ARR("ROI_XRANGE", DOUBLE, kDim2),
                                ARR("ROI_YRANGE", DOUBLE, kDim2),
                                ARR("ROI_ZRANGE", DOUBLE, kDim2),
                                TAG("JIXANROI_BOTTOM", LONG64),
                                END};

// The region part comes first: 14 tags of JIXANROI, then the 40 of the graphic part, then 8 here,
// 62 in all. JIXGRGRAPHIC thus starts at position 14 and not at 0. The ROI_ prefix on the ranges
// of JIXANROI matters here, since XRANGE, YRANGE and ZRANGE arrive from the graphic part and one
// structure cannot hold the same tag name twice.
JIX_STRUCT_TAG_DEF g_grroi[] = {INHERIT("JIXANROI"),
                                INHERIT("JIXGRGRAPHIC"),
                                TAG("JIXGRROI_TOP", LONG64),
                                TAG("JIXGRROIVERSION", INT),
                                TAG("ANTIALIAS", LONG),
                                TAG("LINESTYLE", LONG),
                                TAG("STYLE", LONG),
                                TAG("SYMBOL", OBJREF),
                                TAG("THICK", FLOAT),
                                TAG("JIXGRROI_BOTTOM", LONG64),
                                END};

// The members are kept in the inherited container list, so only the ranges and flags are added.
// The ROIGROUP_ prefix differs from the ROI_ prefix of a single region and keeps the names apart
// from the XRANGE, YRANGE and ZRANGE that JIXGRROIGROUP also inherits.
JIX_STRUCT_TAG_DEF g_anroigroup[] = {INHERIT("JIX_CONTAINER"),
                                     TAG("JIXANROIGROUP_TOP", LONG64),
                                     TAG("JIXANROIGROUPVERSION", INT),
                                     TAG("JIXANROIGROUPFLAGS", LONG),
                                     ARR("ROIGROUP_XRANGE", DOUBLE, kDim2),
                                     ARR("ROIGROUP_YRANGE", DOUBLE, kDim2),
                                     ARR("ROIGROUP_ZRANGE", DOUBLE, kDim2),
                                     TAG("JIXANROIGROUP_BOTTOM", LONG64),
                                     END};

// Combines 13 tags of JIXANROIGROUP, which already include the container, with the 40 of
// JIXGRGRAPHIC and 3 of its own, 56 in all. It takes the container through JIXANROIGROUP and not
// through JIXGRCONTAINER; adding the latter would bring the container and component tags in a
// second time.
JIX_STRUCT_TAG_DEF g_grroigroup[] = {INHERIT("JIXANROIGROUP"),
                                     INHERIT("JIXGRGRAPHIC"),
                                     TAG("JIXGRROIGROUP_TOP", LONG64),
                                     TAG("JIXGRROIGROUPVERSION", INT),
                                     TAG("JIXGRROIGROUP_BOTTOM", LONG64),
                                     END};

// ---- More graphic atoms --------------------------------------------------------------

JIX_STRUCT_TAG_DEF g_grsurface[] = {INHERIT("JIXGRGRAPHIC"),
                                    TAG("JIXGRSURFACE_TOP", LONG64),
                                    TAG("JIXGRSURFACEVERSION", INT),
                                    TAG("DATA", PTR),
                                    TAG("PRECISION", LONG),
                                    TAG("SKIRT", DOUBLE),
                                    TAG("VERTCOLORS", PTR),
                                    TAG("BTMCOLOR", PTR),
                                    TAG("AMBIENT", PTR),
                                    TAG("DIFFUSE", PTR),
                                    TAG("SPECULAR", PTR),
                                    TAG("EMISSION", PTR),
                                    TAG("SHININESS", FLOAT),
                                    TAG("SURFACEFLAGS", LONG),
                                    TAG("LINESTYLE", LONG),
                                    TAG("MAXVALUE", DOUBLE),
                                    TAG("MINVALUE", DOUBLE),
                                    TAG("SHADING", LONG),
                                    ARR("SHADERANGE", LONG, kDim2),
                                    TAG("STYLE", LONG),
                                    TAG("NORMALS", PTR),
                                    TAG("TXTRCOORD", PTR),
                                    TAG("TXTRMAP", OBJREF),
                                    TAG("TXTRHIGHRES", LONG),
                                    TAG("THICK", FLOAT),
                                    TAG("DEPTHOFFSET", LONG),
                                    TAG("ANTIALIAS", LONG),
                                    TAG("JIXGRSURFACE_BOTTOM", LONG64),
                                    END};

// BASELINE and UPDIR match TEXTBASELINE and TEXTUPDIR of JIXGRAXIS in type and length, three
// floats each. STRINGS and LOCATIONS are pointers, so one text object can carry any number of
// strings. The text colour is the COLOR tag of the graphic part, and FILL_COLOR is a separate
// pointer declared here.
JIX_STRUCT_TAG_DEF g_grtext[] = {INHERIT("JIXGRGRAPHIC"),
                                 TAG("JIXGRTEXT_TOP", LONG64),
                                 TAG("JIXGRTEXTVERSION", INT),
                                 TAG("TEXTFLAGS", LONG),
                                 TAG("ALIGNMENT", FLOAT),
                                 ARR("BASELINE", FLOAT, kDim3),
                                 ARR("CHAR_DIMENSIONS", DOUBLE, kDim2),
                                 ARR("RECOMP_CTM", DOUBLE, kDim16),
                                 TAG("FONT", OBJREF),
                                 TAG("LOCATIONS", PTR),
                                 TAG("STRINGS", PTR),
                                 TAG("SUBPARENT", OBJREF),
                                 ARR("UPDIR", FLOAT, kDim3),
                                 TAG("VERTICAL_ALIGNMENT", FLOAT),
                                 TAG("FILL_COLOR", PTR),
                                 TAG("RENDER_MODE", LONG),
                                 TAG("SELECTION_START", LONG),
                                 TAG("SELECTION_LENGTH", LONG),
                                 TAG("DRAW_CURSOR", LONG),
                                 TAG("JIXGRTEXT_BOTTOM", LONG64),
                                 END};

// The tables are stored in the instance: COLORTABLE and OPACITYTABLE take 1536 + 512 = 2048 bytes
// and CUTPLANES another 48 * 4 = 192, so copying an instance copies them too. DATA is an array of
// four pointers, of which the volume data itself is outside the instance. AMBIENT is three floats
// here, where JIXGRPOLYGON and JIXGRSURFACE have a pointer under that name.
JIX_STRUCT_TAG_DEF g_grvolume[] = {INHERIT("JIXGRGRAPHIC"),
                                   TAG("JIXGRVOLUME_TOP", LONG64),
                                   TAG("JIXGRVOLUMEVERSION", INT),
                                   ARR("AMBIENT", FLOAT, kDim3),
                                   ARR("BOUNDS", LONG, kDim6),
                                   ARR("LIMITS", LONG, kDim3),
                                   ARR("DIMENSIONS", FLOAT, kDim3),
                                   ARR("COLORTABLE", BYTE, kDim1536),
                                   TAG("COMPOSITEFUNC", LONG),
                                   ARR("CUTPLANES", FLOAT, kDim48),
                                   TAG("NUMCUTPLANES", LONG),
                                   ARR("DEPTH_CUE", FLOAT, kDim2),
                                   ARR("OPACITYTABLE", BYTE, kDim512),
                                   ARR("RENDERSTEP", FLOAT, kDim3),
                                   ARR("DATA", PTR, kDim4),
                                   TAG("EDM_VOLUME", PTR),
                                   TAG("VOLUMEFLAGS", LONG),
                                   TAG("JIXGRVOLUME_BOTTOM", LONG64),
                                   END};

// ---- Attribute classes ------------------------------------------------------------------

JIX_STRUCT_TAG_DEF g_grfont[] = {TAG("JIXGRFONT_TOP", LONG64),
                                 TAG("JIXGRFONTVERSION", INT),
                                 TAG("FONTFLAGS", LONG),
                                 TAG("HERSHEY", LONG),
                                 TAG("NAME", STRING),
                                 TAG("SIZE", FLOAT),
                                 TAG("SUBSTITUTE", STRING),
                                 TAG("THICK", FLOAT),
                                 TAG("ID", LONG),
                                 TAG("UVALUE", PTR),
                                 TAG("JIXGRFONT_BOTTOM", LONG64),
                                 END};

// The serial number comes before the version tag.
JIX_STRUCT_TAG_DEF g_grpalette[] = {TAG("JIXGRPALETTE_TOP", LONG64),
                                    TAG("JIXGRPALETTE_SERIALNUM", DOUBLE),
                                    TAG("JIXGRPALETTEVERSION", INT),
                                    TAG("GAMMA", FLOAT),
                                    TAG("BOTTOMSTRETCH", LONG),
                                    TAG("TOPSTRETCH", LONG),
                                    TAG("NENTRIES", LONG),
                                    TAG("ORIGLUT", PTR),
                                    TAG("CURRLUT", PTR),
                                    TAG("INVTABLE", PTR),
                                    TAG("UVALUE", PTR),
                                    TAG("NAME", STRING),
                                    TAG("JIXGRPALETTE_BOTTOM", LONG64),
                                    END};

// A root class, like the font, palette, shader, symbol and tessellator classes: with no
// JIXITCOMPONENT part it has to declare UVALUE and NAME itself. Generic code that reads the
// component's NAME by position will not find it here.
JIX_STRUCT_TAG_DEF g_grpattern[] = {TAG("JIXGRPATTERN_TOP", LONG64),
                                    TAG("JIXGRPATTERNVERSION", INT),
                                    TAG("ORIENTATION", FLOAT),
                                    TAG("PATTERN", PTR),
                                    TAG("SPACING", FLOAT),
                                    TAG("STYLE", LONG),
                                    TAG("THICK", FLOAT),
                                    TAG("UVALUE", PTR),
                                    TAG("NAME", STRING),
                                    TAG("JIXGRPATTERN_BOTTOM", LONG64),
                                    END};

// Each program has two string tags, one for the source text and one for a file name, and the
// definition does not tie them together. HVIDUNIFORMLIST is a pointer like the HVIDNEXT tag of
// JIXGRSHADER_VARIABLE. Neither NAME nor UVALUE exists in this class, unlike in the font or the
// palette.
JIX_STRUCT_TAG_DEF g_grshader[] = {TAG("JIXGRSHADER_TOP", LONG64),
                                   TAG("JIXGRSHADERVERSION", INT),
                                   TAG("FRAGMENT_PROGRAM_STRING", STRING),
                                   TAG("FRAGMENT_PROGRAM_FILENAME", STRING),
                                   TAG("OUTPUT_DATA_TYPE", LONG),
                                   TAG("VERTEX_PROGRAM_STRING", STRING),
                                   TAG("VERTEX_PROGRAM_FILENAME", STRING),
                                   TAG("HVIDUNIFORMLIST", PTR),
                                   TAG("FLAGS", LONG),
                                   TAG("_SERIALNUM", ULONG),
                                   TAG("JIXGRSHADER_BOTTOM", LONG64),
                                   END};

// Keeps its members in the inherited container list and adds only its own state. _SERIALNUM has
// the name and type it has in JIXGRSHADER, an unsigned long, whereas the palette's serial number
// is a double with another name.
JIX_STRUCT_TAG_DEF g_grfilterchain[] = {INHERIT("JIX_CONTAINER"),
                                        TAG("JIXGRFILTERCHAIN_TOP", LONG64),
                                        TAG("JIXGRFILTERCHAINVERSION", INT),
                                        TAG("FORCE_FILTER", LONG),
                                        TAG("_SERIALNUM", ULONG),
                                        TAG("JIXGRFILTERCHAIN_BOTTOM", LONG64),
                                        END};

// A node of a singly linked list: HVIDNEXT leads to the following node and VALUE points to data of
// whatever type the variable has. Being a plain structure it gets no class record.
JIX_STRUCT_TAG_DEF g_grshader_variable[] = {TAG("HVIDNEXT", PTR), TAG("NAME", STRING), TAG("VALUE", PTR), END};

// SIZE is always three doubles in storage, while DATA is an object reference here and not a
// pointer as in the graphic atoms. ALPHA_CHANNEL is written with an underscore, unlike
// ALPHACHANNEL in JIXGRGRAPHIC, so the two need different names in a tag lookup.
JIX_STRUCT_TAG_DEF g_grsymbol[] = {TAG("JIXGRSYMBOL_TOP", LONG64),
                                   TAG("JIXGRSYMBOLVERSION", INT),
                                   TAG("ANTIALIAS", LONG),
                                   TAG("COLOR", PTR),
                                   TAG("FILL_COLOR", PTR),
                                   TAG("DATA", OBJREF),
                                   ARR("SIZE", DOUBLE, kDim3),
                                   TAG("THICK", FLOAT),
                                   TAG("FLAGS", LONG),
                                   TAG("UVALUE", PTR),
                                   TAG("NAME", STRING),
                                   TAG("ALPHA_CHANNEL", FLOAT),
                                   TAG("JIXGRSYMBOL_BOTTOM", LONG64),
                                   END};

// GrTessView in tessellator.hpp is the C view of exactly this list: top, version, flags, iverts,
// hvidlist, iauxsize, iauxtype, bottom. Native code reads and writes the instance through that
// structure, so order and types have to agree field by field. With a tag inserted in only one of
// them, the fields after it would be read from the wrong place. The class has no superclass, so
// this part is at the start of its own definition.
JIX_STRUCT_TAG_DEF g_grtessellator[] = {TAG("JIXGRTESSELLATOR_TOP", LONG64),
                                        TAG("JIXGRTESSELLATORVERSION", INT),
                                        TAG("ITESSFLAGS", LONG),
                                        TAG("IVERTS", LONG),
                                        TAG("HVIDLIST", PTR),
                                        TAG("IAUXSIZE", LONG),
                                        TAG("IAUXTYPE", LONG),
                                        TAG("JIXGRTESSELLATOR_BOTTOM", LONG64),
                                        END};

// The counterpart of GrTessNodeView, in the same order of seven fields, with PTR for each JIX_HVID
// and LONG for each JIX_LONG. The links and data are declared as pointers and not as integers so
// that the language knows them as heap references. There are no markers around the fields, so the
// view starts directly with the link to the older node.
JIX_STRUCT_TAG_DEF g_grtessellator_node[] = {
    TAG("HVIDNEXT", PTR), TAG("IVERTS", LONG),  TAG("HVIDDATA", PTR),    TAG("ICONN", LONG),
    TAG("IPOLYS", LONG),  TAG("HVIDCONN", PTR), TAG("HVIDAUXDATA", PTR), END};

#undef TAG
#undef ARR
#undef INHERIT
#undef END

// Definition flags: 0x20 permanent; 0x10 also keeps it out of the plain
// HELP listings.
constexpr int kPlain = JIX_STRUCT_F_PERMANENT;
// For superclasses, helper classes and internal nodes that a user does not normally create by
// name. Hiding affects only the listing; such a definition is otherwise made and looked up like
// the rest.
constexpr int kHidden = JIX_STRUCT_F_PERMANENT | JIX_STRUCT_F_HIDDEN;

// The columns are the row number, the structure name, the definition flags, whether it is a class,
// and the tag list. The position decides when a definition is made, and the number decides where
// it is stored, so both matter. JIXGRROI at 33, for example, needs JIXANROI at 32 and JIXGRGRAPHIC
// at 22 before it. Numbers run from 1 without gaps or repeats; a repeated one would overwrite the
// earlier entry in g_defs.
const BuiltinClassRow kRows[] = {
    {1, "JIXITCOMPONENT", kHidden, true, g_itcomponent},
    {2, "JIXGRCOMPONENT", kHidden, true, g_grcomponent},
    {3, "JIXITPARAMETERDESCRIPTOR", kHidden, true, g_itparameterdescriptor},
    {4, "JIXITPROPERTYDESCRIPTOR", kHidden, true, g_itpropertydescriptor},
    {5, "JIXITPROPERTYVALUE", kHidden, true, g_itpropertyvalue},
    {6, "JIX_CONTAINER", kPlain, true, g_container},
    {7, "JIX_CONTAINER_NODE", kHidden, false, g_container_node},
    {8, "JIXGRCONTAINER", kHidden, true, g_grcontainer},
    {9, "JIXGRDATA", kHidden, true, g_grdata},
    {10, "JIXGRMODEL", kPlain, true, g_grmodel},
    {11, "JIXGRSCENE", kPlain, true, g_grscene},
    {12, "JIXGRVIEW", kPlain, true, g_grview},
    {13, "JIXGRVIEWGROUP", kPlain, true, g_grviewgroup},
    {14, "JIXGRSRCDEST", kHidden, true, g_grsrcdest},
    {15, "JIXGRBUFFER", kPlain, true, g_grbuffer},
    {16, "JIXGRCLIPBOARD", kPlain, true, g_grclipboard},
    {17, "JIXGRPDF", kPlain, true, g_grpdf},
    {18, "JIXGRPRINTER", kPlain, true, g_grprinter},
    {19, "JIXGRVRML", kPlain, true, g_grvrml},
    {20, "JIXGRWINDOW", kPlain, true, g_grwindow},
    {21, "JIXITWINDOW", kPlain, true, g_itwindow},
    {22, "JIXGRGRAPHIC", kHidden, true, g_grgraphic},
    {23, "JIXGRAXIS", kPlain, true, g_graxis},
    {24, "JIXGRAXISLEVELDATA", kHidden, false, g_graxisleveldata},
    {25, "JIXGRCONTOUR", kPlain, true, g_grcontour},
    {26, "JIXGRIMAGE", kPlain, true, g_grimage},
    {27, "JIXIMAGETILE", kPlain, false, g_imagetile},
    {28, "JIXGRLIGHT", kPlain, true, g_grlight},
    {29, "JIXGRPLOT", kPlain, true, g_grplot},
    {30, "JIXGRPOLYGON", kPlain, true, g_grpolygon},
    {31, "JIXGRPOLYLINE", kPlain, true, g_grpolyline},
    {32, "JIXANROI", kPlain, true, g_anroi},
    {33, "JIXGRROI", kPlain, true, g_grroi},
    {34, "JIXANROIGROUP", kPlain, true, g_anroigroup},
    {35, "JIXGRROIGROUP", kPlain, true, g_grroigroup},
    {36, "JIXGRSURFACE", kPlain, true, g_grsurface},
    {37, "JIXGRTEXT", kPlain, true, g_grtext},
    {38, "JIXGRVOLUME", kPlain, true, g_grvolume},
    {39, "JIXGRFONT", kPlain, true, g_grfont},
    {40, "JIXGRPALETTE", kPlain, true, g_grpalette},
    {41, "JIXGRPATTERN", kPlain, true, g_grpattern},
    {42, "JIXGRSHADER", kPlain, true, g_grshader},
    {43, "JIXGRFILTERCHAIN", kPlain, true, g_grfilterchain},
    {44, "JIXGRSHADER_VARIABLE", kHidden, false, g_grshader_variable},
    {45, "JIXGRSYMBOL", kPlain, true, g_grsymbol},
    {46, "JIXGRTESSELLATOR", kPlain, true, g_grtessellator},
    {47, "JIXGRTESSELLATOR_NODE", kHidden, false, g_grtessellator_node},
};

// Taken from the table itself, so the size of g_defs and the range check in builtin_class_def
// follow when a row is added.
constexpr int kRowCount = static_cast<int>(sizeof kRows / sizeof kRows[0]);
// Adding or dropping a row stops the build until this number is changed as well, which makes such
// a change deliberate. It checks only the count: the numbers in the rows and their order still
// have to be kept right by hand.
static_assert(kRowCount == 47, "every built-in definition has its row");

// The definitions made at start-up, by row number (index 0 unused).
JIX_STRUCT_DEF *g_defs[kRowCount + 1] = {};
// Makes the definition step run once per process. Until it has run, the entries of g_defs are
// null.
bool g_defined = false;

}  // namespace

// Gives a view of the static table without copying it, so it stays valid for the life of the
// program. It can be used before the definitions are made, because it reads only the rows and not
// g_defs.
std::span<const BuiltinClassRow> builtin_class_rows() { return kRows; }

// Looks up a definition by row number, not by position in the table. The result is null for a
// number out of range and also for a valid number before JIX_ObjDefineBuiltinClasses has stored
// it, so callers that may run early have to check it. The definition belongs to the core and is
// not the caller's to free.
JIX_STRUCT_DEF *builtin_class_def(int number) {
  // The upper bound is inclusive because g_defs has one slot more than there are rows: 47 reads
  // the last slot, while 0 and 48 give null without touching the array.
  return number >= 1 && number <= kRowCount ? g_defs[number] : nullptr;
}

}  // namespace jix

// Walks the table from top to bottom, makes or finds each definition, files it under its row
// number and completes its flags and class record. It must run before anything asks
// builtin_class_def for a definition. Errors in the definer are raised with MSG_EXIT, so there is
// no return value to check.
void JIX_ObjDefineBuiltinClasses(void) {
  using namespace jix;
  // A second call does nothing, so definitions already in use keep their flags, class records and
  // addresses.
  if (g_defined) return;
  // Set before the loop and not after it, so a call that comes back here while definitions are
  // being made returns at once instead of starting over. Such a nested call may still find null
  // entries for the later rows.
  g_defined = true;
  // Table order is definition order. Row 8, JIXGRCONTAINER, can name JIX_CONTAINER and
  // JIXGRCOMPONENT because rows 6 and 2 are done by then; sorting the table by name would break
  // this.
  for (const BuiltinClassRow &row : kRows) {
    // An existing definition of the name (one the core made earlier) comes
    // back unchanged. A definition that inherits gets its class record with
    // its superclasses from the definer; a root class gets an empty one here.
    JIX_STRUCT_DEF *sdef = JIX_MakeStructInternal(row.name, row.flags, row.tags, MSG_EXIT);
    // Indexed by the number in the row, which is what builtin_class_def expects. Slot 0 is never
    // written and stays null.
    g_defs[row.number] = sdef;
    // A hidden row stays out of the plain HELP listings even when the core
    // made its definition earlier (the container nodes).
    sdef->flags |= static_cast<UCHAR>(row.flags & JIX_STRUCT_F_HIDDEN);
    // Only rows marked as classes get here, so plain structures such as JIXIMAGETILE stay without
    // a class record. A record that exists already, from inheritance or from an earlier
    // definition, is kept and not replaced. The zero count and null list mean no superclasses, as
    // for JIX_CONTAINER. Doing this inside the loop gives row 1 its record before row 2, which
    // inherits from it, is defined.
    if (row.is_class && sdef && !sdef->object && sdef->id)
      sdef->object = JIX_ObjInsertDef(sdef->id, 0, nullptr, 1, MSG_EXIT);
  }
}
