// Waiting for a server's output: a statement that runs for ever prints a
// word first, so that a test interrupts it only once it is running (an
// interrupt that comes before finds nothing to stop).
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

// Reads fd into seen until seen holds text; false at the end of the channel
// or when the text has not come within a minute.
inline bool await_output(int fd, std::string &seen, const std::string &text) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (seen.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    seen.append(buf, static_cast<size_t>(n));
  }
  return true;
}
