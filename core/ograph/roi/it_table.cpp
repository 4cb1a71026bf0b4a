// Built-in method rows of the interactive-tools classes: one row per method,
// functions and procedures apart, in any order (the trees sort them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}; the
// counts include the object.
#include "ograph/roi/anroi.hpp"
#include "ograph/roi/anroigroup.hpp"
#include "ograph/roi/grroi.hpp"
#include "ograph/roi/grroigroup.hpp"
#include "ograph/roi/itcomponent.hpp"
#include "ograph/roi/itmethods.hpp"
#include "ograph/roi/roigroupmask.hpp"
#include "ograph/roi/roimask.hpp"
#include "ograph/roi/roimesh.hpp"
#include "ograph/roi/itwindow.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// The cast only fits the string literal to the char pointer of the row; the name must not be
// written to. The limits count positional arguments, not keywords: PICKREGION has 4 and 4 for the
// group, destination, view and position, although it also takes DISTANCE and PATH. Routines rely
// on these limits: grroigroup_drawself reads argv[1] and argv[2] without looking at its count, so
// its row has to demand 3. A routine that parses keywords needs kRtnKeywords in its row.
#define ROW(fn, name, lo, hi, flags) \
  { rtn_code(fn), const_cast<char *>(name), lo, hi, flags, nullptr }

// Routines that return a value. The names are in upper case, with class and method joined by two
// colons; MAKE_EVENT_MASK is a plain function without an object, hence its 0 arguments. One
// routine may serve several rows, as it_getpropertybyidentifier does for two classes, so a change
// to it reaches both. The drawable classes have rows just for the methods they define themselves:
// CONTAINSPOINTS and the mask functions stand under JIXANROI and JIXANROIGROUP, which JIXGRROI and
// JIXGRROIGROUP build on.
JIX_SYSFUN_DEF2 g_functions[] = {
    ROW(it_init, "JIXITCOMPONENT::INIT", 1, 1, kRtnKeywords),
    ROW(it_getfullidentifier, "JIXITCOMPONENT::GETFULLIDENTIFIER", 1, 2, 0),
    ROW(it_queryproperty, "JIXITCOMPONENT::QUERYPROPERTY", 1, 2, 0),
    ROW(it_getpropertybyidentifier, "JIXITCOMPONENT::GETPROPERTYBYIDENTIFIER", 3, 3, 0),
    ROW(it_getpropertybyidentifier, "JIXITPROPERTYVALUE::GETPROPERTYBYIDENTIFIER", 3, 3, 0),
    ROW(it_getpropbyname, "JIXITCOMPONENT::GETPROPBYNAME", 2, 2, 0),
    ROW(it_edituserdefproperty, "JIXITCOMPONENT::EDITUSERDEFPROPERTY", 3, 3, 0),
    ROW(it_getallpropertydescriptors, "JIXITCOMPONENT::_GETALLPROPERTYDESCRIPTORS", 1, 1, kRtnKeywords),
    ROW(pd_init, "JIXITPROPERTYDESCRIPTOR::INIT", 2, 3, kRtnKeywords),
    ROW(pd_querypropertydescriptor, "JIXITPROPERTYDESCRIPTOR::QUERYPROPERTYDESCRIPTOR", 1, 2, 0),
    ROW(par_init, "JIXITPARAMETERDESCRIPTOR::INIT", 1, 2, kRtnKeywords),
    ROW(pv_init, "JIXITPROPERTYVALUE::INIT", 2, 2, 0),
    // JIXANROI functions.
    ROW(anroi_init, "JIXANROI::INIT", 1, 4, kRtnKeywords),
    ROW(anroi_containspoints, "JIXANROI::CONTAINSPOINTS", 2, 4, kRtnKeywords),
    ROW(anroi_computegeometry, "JIXANROI::COMPUTEGEOMETRY", 1, 1, kRtnKeywords),
    // End of JIXANROI functions.
    // JIXANROIGROUP functions.
    ROW(anroigroup_init, "JIXANROIGROUP::INIT", 1, 1, 0),
    ROW(anroigroup_containspoints, "JIXANROIGROUP::CONTAINSPOINTS", 2, 4, 0),
    // End of JIXANROIGROUP functions.
    // Region and region-group masks and meshes.
    ROW(anroi_computemask, "JIXANROI::COMPUTEMASK", 1, 1, kRtnKeywords),
    ROW(anroigroup_computemask, "JIXANROIGROUP::COMPUTEMASK", 1, 1, kRtnKeywords),
    ROW(anroigroup_computemesh, "JIXANROIGROUP::COMPUTEMESH", 3, 3, kRtnKeywords),
    // End of region and region-group masks and meshes.
    // JIXGRROI and JIXGRROIGROUP functions.
    ROW(grroi_init, "JIXGRROI::INIT", 1, 4, kRtnKeywords),
    ROW(grroi_pickvertex, "JIXGRROI::PICKVERTEX", 4, 4, kRtnKeywords),
    ROW(grroigroup_init, "JIXGRROIGROUP::INIT", 1, 1, kRtnKeywords),
    ROW(grroigroup_pickregion, "JIXGRROIGROUP::PICKREGION", 4, 4, kRtnKeywords),
    // End of JIXGRROI and JIXGRROIGROUP functions.
    // JIXITWINDOW functions.
    ROW(itwin_init, "JIXITWINDOW::INIT", 1, 1, kRtnKeywords), ROW(itwin_restore, "JIXITWINDOW::RESTORE", 1, 1, 0),
    ROW(itwin_getscene, "JIXITWINDOW::GETSCENE", 1, 1, 0),
    ROW(itwin_getcurrentview, "JIXITWINDOW::GETCURRENTVIEW", 1, 8, kRtnKeywords),
    ROW(itwin_getselecteditems, "JIXITWINDOW::GETSELECTEDITEMS", 1, 8, kRtnKeywords),
    ROW(itwin_geteventmask, "JIXITWINDOW::GETEVENTMASK", 1, 1, kRtnKeywords),
    ROW(itwin_dohittest, "JIXITWINDOW::DOHITTEST", 3, 3, kRtnKeywords),
    ROW(make_event_mask, "MAKE_EVENT_MASK", 0, 0, kRtnKeywords),
    // End of JIXITWINDOW functions.
};

// Routines without a result. Some are shared with differing limits: pd_registerproperty takes
// exactly 3 arguments and keywords under REGISTERPROPERTY, but exactly 2 and no keywords under
// REGISTERPROPERTYDESCRIPTOR, so it has to cope with both. itwin_onenter handles ONENTER as well
// as ONEXIT. JIX_itComponentSetPropAttribute is also called directly by the region group's INIT,
// with arguments laid out as for its row, so a change of that layout concerns both. REMOVE of the
// drawable group accepts the object alone. QUERY_EVENT_MASK has no object; its 1 is a real
// argument.
JIX_SYSFUN_DEF2 g_procedures[] = {
    ROW(it_cleanup, "JIXITCOMPONENT::CLEANUP", 1, 1, 0), ROW(it_restore, "JIXITCOMPONENT::RESTORE", 1, 1, 0),
    ROW(it_getproperty, "JIXITCOMPONENT::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(it_setproperty, "JIXITCOMPONENT::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(it_update_version, "JIXITCOMPONENT::UPDATECOMPONENTVERSION", 1, 1, 0),
    ROW(it_notifybridge, "JIXITCOMPONENT::NOTIFYBRIDGE", 3, 3, 0),
    ROW(it_registerproperty, "JIXITCOMPONENT::REGISTERPROPERTY", 2, 3, kRtnKeywords),
    ROW(it_unregisterproperty, "JIXITCOMPONENT::UNREGISTERPROPERTY", 2, 2, 0),
    ROW(it_getpropertyattribute, "JIXITCOMPONENT::GETPROPERTYATTRIBUTE", 2, 2, kRtnKeywords),
    ROW(JIX_itComponentSetPropAttribute, "JIXITCOMPONENT::SETPROPERTYATTRIBUTE", 2, 2, kRtnKeywords),
    ROW(it_setpropertybyidentifier, "JIXITCOMPONENT::SETPROPERTYBYIDENTIFIER", 3, 3, 0),
    ROW(it_setpropertybyidentifier, "JIXITPROPERTYVALUE::SETPROPERTYBYIDENTIFIER", 3, 3, 0),
    ROW(obj_getpropertybyidentifier, "JIX_OBJECT::GETPROPERTYBYIDENTIFIER", 3, 3, 0),
    ROW(pd_cleanup, "JIXITPROPERTYDESCRIPTOR::CLEANUP", 1, 1, 0),
    ROW(pd_getproperty, "JIXITPROPERTYDESCRIPTOR::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(pd_setproperty, "JIXITPROPERTYDESCRIPTOR::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(pd_registerproperty, "JIXITPROPERTYDESCRIPTOR::REGISTERPROPERTY", 3, 3, kRtnKeywords),
    ROW(pd_registerproperty, "JIXITPROPERTYDESCRIPTOR::REGISTERPROPERTYDESCRIPTOR", 2, 2, 0),
    ROW(par_cleanup, "JIXITPARAMETERDESCRIPTOR::CLEANUP", 1, 1, 0),
    ROW(par_getproperty, "JIXITPARAMETERDESCRIPTOR::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(par_setproperty, "JIXITPARAMETERDESCRIPTOR::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(par_registerpropertydescriptor, "JIXITPARAMETERDESCRIPTOR::REGISTERPROPERTYDESCRIPTOR", 2, 2, 0),
    ROW(pv_cleanup, "JIXITPROPERTYVALUE::CLEANUP", 1, 1, 0),
    ROW(pv_getproperty, "JIXITPROPERTYVALUE::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(pv_setproperty, "JIXITPROPERTYVALUE::SETPROPERTY", 1, 1, kRtnKeywords),
    // JIXANROI procedures.
    ROW(anroi_cleanup, "JIXANROI::CLEANUP", 1, 1, 0),
    ROW(anroi_appenddata, "JIXANROI::APPENDDATA", 2, 4, kRtnKeywords),
    ROW(anroi_replacedata, "JIXANROI::REPLACEDATA", 2, 4, kRtnKeywords),
    ROW(anroi_removedata, "JIXANROI::REMOVEDATA", 1, 1, kRtnKeywords),
    ROW(anroi_setproperty, "JIXANROI::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(anroi_getproperty, "JIXANROI::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(anroi_rotate, "JIXANROI::ROTATE", 3, 3, kRtnKeywords),
    ROW(anroi_translate, "JIXANROI::TRANSLATE", 2, 4, kRtnKeywords),
    ROW(anroi_scale, "JIXANROI::SCALE", 2, 4, kRtnKeywords),
    // End of JIXANROI procedures.
    // JIXANROIGROUP procedures.
    ROW(anroigroup_cleanup, "JIXANROIGROUP::CLEANUP", 1, 1, 0),
    ROW(anroigroup_add, "JIXANROIGROUP::ADD", 2, 2, kRtnKeywords),
    ROW(anroigroup_getproperty, "JIXANROIGROUP::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(anroigroup_rotate, "JIXANROIGROUP::ROTATE", 3, 3, kRtnKeywords),
    ROW(anroigroup_translate, "JIXANROIGROUP::TRANSLATE", 2, 4, kRtnKeywords),
    ROW(anroigroup_scale, "JIXANROIGROUP::SCALE", 2, 4, kRtnKeywords),
    // End of JIXANROIGROUP procedures.
    // JIXGRROI and JIXGRROIGROUP procedures.
    ROW(grroi_cleanup, "JIXGRROI::CLEANUP", 1, 1, 0),
    ROW(grroi_setproperty, "JIXGRROI::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(grroi_getproperty, "JIXGRROI::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(grroi_drawself, "JIXGRROI::DRAWSELF", 3, 3, 0), ROW(grroigroup_cleanup, "JIXGRROIGROUP::CLEANUP", 1, 1, 0),
    ROW(grroigroup_add, "JIXGRROIGROUP::ADD", 2, 2, kRtnKeywords),
    ROW(grroigroup_remove, "JIXGRROIGROUP::REMOVE", 1, 2, kRtnKeywords),
    ROW(grroigroup_setproperty, "JIXGRROIGROUP::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(grroigroup_getproperty, "JIXGRROIGROUP::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(grroigroup_drawself, "JIXGRROIGROUP::DRAWSELF", 3, 3, 0),
    // End of JIXGRROI and JIXGRROIGROUP procedures.
    // JIXITWINDOW procedures.
    ROW(itwin_cleanup, "JIXITWINDOW::CLEANUP", 1, 1, 0),
    ROW(itwin_getproperty, "JIXITWINDOW::GETPROPERTY", 1, 1, kRtnKeywords),
    ROW(itwin_setproperty, "JIXITWINDOW::SETPROPERTY", 1, 1, kRtnKeywords),
    ROW(itwin_add, "JIXITWINDOW::ADD", 2, 8, kRtnKeywords),
    ROW(itwin_remove, "JIXITWINDOW::REMOVE", 1, 8, kRtnKeywords),
    ROW(itwin_setcurrentview, "JIXITWINDOW::SETCURRENTVIEW", 2, 2, 0),
    ROW(itwin_clearselections, "JIXITWINDOW::CLEARSELECTIONS", 1, 1, 0),
    ROW(itwin_setmanipulatormanager, "JIXITWINDOW::SETMANIPULATORMANAGER", 2, 2, 0),
    ROW(itwin_onmanipulatorchange, "JIXITWINDOW::ONMANIPULATORCHANGE", 2, 2, 0),
    ROW(itwin_addwindoweventobserver, "JIXITWINDOW::ADDWINDOWEVENTOBSERVER", 2, 2, 0),
    ROW(itwin_removewindoweventobserver, "JIXITWINDOW::REMOVEWINDOWEVENTOBSERVER", 2, 2, 0),
    ROW(itwin_settimerinterval, "JIXITWINDOW::SETTIMERINTERVAL", 2, 2, 0),
    ROW(itwin_seteventmask, "JIXITWINDOW::SETEVENTMASK", 1, 2, kRtnKeywords),
    ROW(itwin_onmousedown, "JIXITWINDOW::ONMOUSEDOWN", 6, 6, 0),
    ROW(itwin_onmouseup, "JIXITWINDOW::ONMOUSEUP", 4, 4, 0),
    ROW(itwin_onmousemotion, "JIXITWINDOW::ONMOUSEMOTION", 4, 4, 0),
    ROW(itwin_onwheel, "JIXITWINDOW::ONWHEEL", 5, 5, 0), ROW(itwin_onkeyboard, "JIXITWINDOW::ONKEYBOARD", 9, 9, 0),
    ROW(itwin_ontimer, "JIXITWINDOW::ONTIMER", 1, 1, 0), ROW(itwin_onexpose, "JIXITWINDOW::ONEXPOSE", 5, 5, 0),
    ROW(itwin_onresize, "JIXITWINDOW::ONRESIZE", 3, 3, 0), ROW(itwin_onscroll, "JIXITWINDOW::ONSCROLL", 3, 3, 0),
    ROW(itwin_onenter, "JIXITWINDOW::ONENTER", 1, 1, 0), ROW(itwin_onenter, "JIXITWINDOW::ONEXIT", 1, 1, 0),
    ROW(itwin_setcurrentzoom, "JIXITWINDOW::SETCURRENTZOOM", 1, 2, kRtnKeywords),
    ROW(itwin_zoomin, "JIXITWINDOW::ZOOMIN", 1, 1, 0), ROW(itwin_zoomout, "JIXITWINDOW::ZOOMOUT", 1, 1, 0),
    ROW(query_event_mask, "QUERY_EVENT_MASK", 1, 1, kRtnKeywords),
    // End of JIXITWINDOW procedures.
};

#undef ROW

}  // namespace

// Functions come first and procedures second. Both arrays have the same element type, so the
// compiler would not notice a swap. They take their lengths from their initializers, which means a
// new row needs no count adjusted anywhere in this table, and their static storage keeps the rows
// in place for the whole run.
RoutineTable it_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
