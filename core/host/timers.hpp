// Asynchronous timers as the runtime core reaches them.
#pragma once

extern "C" {

// Drains pending timer events and removes every timer; with restart the
// identifier counter starts again.
void JIX_AsyncTimerReset(int restart);

}  // extern "C"
