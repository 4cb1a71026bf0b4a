// The widget layer's built-in routines: the fifteen creation routines,
// WIDGET_EVENT, WIDGET_CONTROL and WIDGET_PROCESS_EVENTS, the dialog routines,
// the widget-resource routines and WIDGET_DISPLAYCONTEXTMENU.
#include "runtime/routines/sysrtn.hpp"
#include "widgets/widgets.hpp"
#include "widgets/widgets_control.hpp"
#include "widgets/widgets_dialog.hpp"

namespace jix {
namespace {

// Binds routine names to the code that runs them, in one array for functions and one for
// procedures, and hands both out through widget_routine_table. A table row holds a bare function
// pointer with no room for a widget type, so create carries the type as a template argument and
// passes it on to widget_create as an ordinary value. code then brings the differently typed
// pointers to the one type the rows store. Nothing runs here until a routine is called through its
// row.
template <int Type> JIX_VPTR create(int argc, JIX_VPTR argv[], char *argk) {
  return widget_create(Type, argc, argv, argk);
}

// The cast drops the signature, so the compiler no longer notices a routine with the wrong
// parameters or result. A new row must name a routine whose real signature fits the way its
// table's routines are called.
template <class R> constexpr JIX_SYSRTN_GENERIC code(R routine) {
  return reinterpret_cast<JIX_SYSRTN_GENERIC>(routine);
}

constexpr uint32_t kKw = JIX_SYSFUN_DEF_F_KEYWORDS;

// After the name come the least and the greatest number of arguments. dialog_message stands here
// twice: WIDGET_MESSAGE is the same code under a second name, marked obsolete.
JIX_SYSFUN_DEF2 g_functions[] = {
    {code(create<WIDGET_T_BASE>), const_cast<char *>("WIDGET_BASE"), 0, 1, kKw, nullptr},
    {code(create<WIDGET_T_BUTTON>), const_cast<char *>("WIDGET_BUTTON"), 1, 1, kKw, nullptr},
    {code(create<WIDGET_T_SLIDER>), const_cast<char *>("WIDGET_SLIDER"), 1, 1, kKw, nullptr},
    {code(create<WIDGET_T_TEXT>), const_cast<char *>("WIDGET_TEXT"), 1, 1, kKw, nullptr},
    {code(create<WIDGET_T_DRAW>), const_cast<char *>("WIDGET_DRAW"), 1, 1, kKw, nullptr},
    {code(create<WIDGET_T_LABEL>), const_cast<char *>("WIDGET_LABEL"), 1, 1, kKw, nullptr},
    {code(create<WIDGET_T_LIST>), const_cast<char *>("WIDGET_LIST"), 1, 1, kKw, nullptr},
    {code(create<WIDGET_T_STUB>), const_cast<char *>("WIDGET_STUB"), 1, 1, kKw, nullptr},
    {code(create<WIDGET_T_DROPLIST>), const_cast<char *>("WIDGET_DROPLIST"), 1, 1, kKw, nullptr},
    {code(create<WIDGET_T_TABLE>), const_cast<char *>("WIDGET_TABLE"), 1, 1, kKw, nullptr},
    {code(create<WIDGET_T_TAB>), const_cast<char *>("WIDGET_TAB"), 1, 1, kKw, nullptr},
    {code(create<WIDGET_T_TREE>), const_cast<char *>("WIDGET_TREE"), 1, 1, kKw, nullptr},
    {code(create<WIDGET_T_COMBOBOX>), const_cast<char *>("WIDGET_COMBOBOX"), 1, 1, kKw, nullptr},
    {code(create<WIDGET_T_PROPERTYSHEET>), const_cast<char *>("WIDGET_PROPERTYSHEET"), 1, 1, kKw, nullptr},
    {code(create<WIDGET_T_ACTIVEX>), const_cast<char *>("WIDGET_ACTIVEX"), 2, 2, kKw, nullptr},
    {code(JIX_widget_event), const_cast<char *>("WIDGET_EVENT"), 0, 1, kKw, nullptr},
    {code(widget_info), const_cast<char *>("WIDGET_INFO"), 0, 1, kKw, nullptr},
    {code(dialog_message), const_cast<char *>("DIALOG_MESSAGE"), 1, 1, kKw, nullptr},
    {code(dialog_pickfile), const_cast<char *>("DIALOG_PICKFILE"), 0, 0, kKw, nullptr},
    {code(dialog_printersetup), const_cast<char *>("DIALOG_PRINTERSETUP"), 0, 1, kKw, nullptr},
    {code(dialog_printjob), const_cast<char *>("DIALOG_PRINTJOB"), 0, 1, kKw, nullptr},
    {code(dialog_message), const_cast<char *>("WIDGET_MESSAGE"), 1, 1, kKw | JIX_SYSFUN_DEF_F_OBSOLETE, nullptr},
    {code(widget_get_resource), const_cast<char *>("WIDGET_GET_RESOURCE"), 2, 2, kKw, nullptr},
};

// WIDGET_DISPLAYCONTEXTMENU is the one row in either table without the keyword flag.
JIX_SYSFUN_DEF2 g_procedures[] = {
    {code(JIX_widget_control), const_cast<char *>("WIDGET_CONTROL"), 0, 1, kKw, nullptr},
    {code(JIX_widget_process_events), const_cast<char *>("WIDGET_PROCESS_EVENTS"), 0, 0, kKw, nullptr},
    {code(widget_displaycontextmenu), const_cast<char *>("WIDGET_DISPLAYCONTEXTMENU"), 4, 4, 0, nullptr},
    {code(widget_set_resource), const_cast<char *>("WIDGET_SET_RESOURCE"), 3, 3, kKw, nullptr},
};

}  // namespace

// Functions go first and procedures second; both arrays have the same element type. They have
// static storage, so they outlive the returned table.
RoutineTable widget_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
