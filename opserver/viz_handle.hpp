// The client library's handle of one server. Shared by the client library's
// modules (start-up, commands, responses and the variable-information cache).
#pragma once

#include <sys/types.h>

#include "jix_viz.h"
#include "viz_varinfo.hpp"

struct _jix_viz_handle {
  // Client ends of the pipes; -1 when absent.
  JIX_VIZ_PIPE cmd = -1;       // command pipe, write end
  JIX_VIZ_PIPE response = -1;  // response pipe, read end
  JIX_VIZ_PIPE out = -1;       // standard-output channel, read end
  JIX_VIZ_PIPE errout = -1;    // standard-error channel, read end
  JIX_VIZ_PIPE answer = -1;    // answer pipe, write end
  JIX_VIZ_PIPE intr = -1;      // interrupt pipe, write end

  int server_started = 0;
  pid_t server_pid = 0;
  int server_pidfd = -1;  // the server process, or -1

  int cmd1_sent = 0;
  int abort_mode = 0;
  int pending_cmd = 0;   // 0 when none
  int pending_resp = 0;  // the last code read
  // The failure that ended the session: a response that could not be read
  // whole leaves the pipe out of step, and every later call on the handle
  // fails at once with that failure. Code 0 while the session goes on.
  JIX_VIZ_ERROR ended{};

  JIX_VIZ_CACHES caches;

  // Growable texts of responses 40 and 44 (malloc'ed; JIX_VIZReadStringAlloc).
  char *path_buf = nullptr;
  char *notify_name_buf = nullptr;
  char *notify_value1_buf = nullptr;
  char *notify_value2_buf = nullptr;
};
