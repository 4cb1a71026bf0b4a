// Settings of the front end that other subsystems read and write by number.
// Setting 3 is the front-end state word (a JIX_ULONG): bit 0x100 is set
// while a graphics destination holds its device context.
#pragma once

#include "jix_export.h"

inline constexpr int kGuiStateSetting = 3;
inline constexpr JIX_ULONG kGuiStateContextAcquired = 0x100;

extern "C" {
// Copies the setting into buffer (size bytes); 1, or 0 for an unknown
// setting or a buffer too small.
int JIX_GetValue(int setting, void *buffer, int size);
// Sets the setting from buffer (size bytes); 1, or 0 as above.
int JIX_SetValue(int setting, const void *buffer, int size);
}
