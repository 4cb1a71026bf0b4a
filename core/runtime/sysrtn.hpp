// The built-in routine registry inside the core: the current built-in
// routine, the core's own routine table, the special-statement bits of the
// second mode word, and the language routines of the registry.
#pragma once

#include <cstdint>
#include <span>

#include "jix_export.h"

namespace jix {

// The record of the built-in routine being called. The interpreter sets it
// around each call of a built-in routine; messages read its name for "%N".
void set_current_sysrtn(const JIX_SYSFUN_DEF2 *record);
JIX_SYSFUN_DEF2 *current_sysrtn();

// The core's own routines (sysrtn_table.cpp). Registered first, once, when
// the routine trees are made; they carry JIX_SYSFUN_DEF_F_CORE.
std::span<JIX_SYSFUN_DEF2> core_functions();
std::span<JIX_SYSFUN_DEF2> core_procedures();

// Makes the routine trees and registers the core tables when that has not
// been done yet (start-up calls it; every registry entry does it first).
void sysrtn_init();

// The tree of one kind (made on first use).
JIX_RBTREE *sysrtn_tree(bool is_function);
// The record registered under name (upper case), or null.
JIX_SYSFUN_DEF2 *sysrtn_lookup(bool is_function, const char *name);
// True for the names that are compiled as statements although they look like
// routine calls (CALL_METHOD, CALL_FUNCTION; CALL_PROCEDURE, RETALL, RETURN,
// STOP among procedures).
bool sysrtn_is_fake(bool is_function, const char *name);

// Second mode word: statements disabled by ENABLE_SYSRTN, /SPECIAL.
constexpr uint32_t kSpecialExecute = 0x1;
constexpr uint32_t kSpecialCallFunction = 0x4;
constexpr uint32_t kSpecialCallMethod = 0x8;
constexpr uint32_t kSpecialCallProcedure = 0x10;
uint32_t mode_word2();
void mode_word2_set(uint32_t bits, bool on);

// The standard stub of a disabled routine: raises "Unable to execute
// disabled routine." with unwind.
JIX_SYSRTN_GENERIC sysrtn_disabled_stub();

// ENABLE_SYSRTN [, names] /DISABLE /EXCLUSIVE /FUNCTIONS /SPECIAL
void enable_sysrtn(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
