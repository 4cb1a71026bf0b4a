#include "host/uicb.hpp"

namespace {

// The registered host functions; null until a host registers one.
struct UicbSlots {
  JIX_UICB_MODALMSG modal_msg = nullptr;
  JIX_UICB_RINGBELL ring_bell = nullptr;
  JIX_UICB_DEATHHINT death_hint = nullptr;
  JIX_UICB_EXECUTIVEEXIT executive_exit = nullptr;
  JIX_UICB_NEWROUTINE new_routine = nullptr;
  JIX_UICB_RLINEINTERRUPTWARN rline_interrupt_warn = nullptr;
  JIX_UICB_TOUTMOREQUERY tout_more_query = nullptr;
  JIX_UICB_INITTEXTDONE init_text_done = nullptr;
  JIX_UICB_WORKINGDIRCHANGE working_dir_change = nullptr;
};

UicbSlots g_slots;

// Calls a slot when it is set.
template <class F, class... Args> void call_if_set(F slot, Args... args) {
  if (slot) slot(args...);
}

}  // namespace

extern "C" {

void JIX_UicbRegModalMsg(JIX_UICB_MODALMSG cb) { g_slots.modal_msg = cb; }
void JIX_UicbRegRingBell(JIX_UICB_RINGBELL cb) { g_slots.ring_bell = cb; }
void JIX_UicbRegDeathHint(JIX_UICB_DEATHHINT cb) { g_slots.death_hint = cb; }
void JIX_UicbRegExecutiveExit(JIX_UICB_EXECUTIVEEXIT cb) { g_slots.executive_exit = cb; }
void JIX_UicbRegNewJIXRoutine(JIX_UICB_NEWROUTINE cb) { g_slots.new_routine = cb; }
void JIX_UicbRegRlineInterruptWarn(JIX_UICB_RLINEINTERRUPTWARN cb) { g_slots.rline_interrupt_warn = cb; }
void JIX_UicbRegToutMoreQuery(JIX_UICB_TOUTMOREQUERY cb) { g_slots.tout_more_query = cb; }
void JIX_UicbRegInitTextDone(JIX_UICB_INITTEXTDONE cb) { g_slots.init_text_done = cb; }
void JIX_UicbRegWorkingDirChange(JIX_UICB_WORKINGDIRCHANGE cb) { g_slots.working_dir_change = cb; }

void JIX_UicbModalMsg(const char *title, const char *text, int flag1, int flag2) {
  call_if_set(g_slots.modal_msg, title, text, flag1, flag2);
}
int JIX_UicbModalMsgIsRegistered(void) { return g_slots.modal_msg != nullptr; }
void JIX_UicbRingBell(void) { call_if_set(g_slots.ring_bell); }
int JIX_UicbRingBellIsRegistered(void) { return g_slots.ring_bell != nullptr; }
void JIX_UicbDeathHint(int flag) { call_if_set(g_slots.death_hint, flag); }
void JIX_UicbExecutiveExit(int flag) { call_if_set(g_slots.executive_exit, flag); }
void JIX_UicbNewJIXRoutine(JIX_IDENT *name, int flag, int is_function) {
  call_if_set(g_slots.new_routine, name, flag, is_function);
}
void JIX_UicbRlineInterruptWarn(void) { call_if_set(g_slots.rline_interrupt_warn); }
int JIX_UicbToutMoreQuery(void) { return g_slots.tout_more_query ? g_slots.tout_more_query() : 0; }
int JIX_UicbToutMoreQueryIsRegistered(void) { return g_slots.tout_more_query != nullptr; }
void JIX_UicbInitTextDone(void) { call_if_set(g_slots.init_text_done); }
void JIX_UicbWorkingDirChange(const char *dir) { call_if_set(g_slots.working_dir_change, dir); }

}  // extern "C"
