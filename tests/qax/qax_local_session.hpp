// A LOCAL session whose interpreter runs on a thread of the test program:
// started once, on first use, with program files of its own in a fresh
// folder; its output collected; stopped at the end of the program, and the
// folder removed. For a test program that has one such session.
#pragma once

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "jix_qax_int.hpp"

namespace qaxtest {

inline std::mutex g_mutex;
inline std::condition_variable g_cv;
inline bool g_ready = false;
inline std::string g_output;
inline int g_key = -1;
inline std::thread g_interp;
inline std::string g_dir;                    // the session's program folder
inline QAX_CB_JIXNOTIFY g_notify = nullptr;  // the test's JIXNotify slot

inline void on_ready(int) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_ready = true;
  g_cv.notify_all();
}

inline void on_tout(int, int, const char *text, int length) {
  std::lock_guard<std::mutex> g(g_mutex);
  if (text && length > 0) g_output.append(text, ::strnlen(text, static_cast<size_t>(length)));
}

// The output since the last call.
inline std::string take_output() {
  std::lock_guard<std::mutex> g(g_mutex);
  std::string out;
  out.swap(g_output);
  return out;
}

inline void init_slots(int key, int, char **) {
  QAX_RegServerReady(key, on_ready);
  QAX_ToutPush(key, on_tout);
  QAX_RegJIXNotify(key, g_notify);
}

// Makes the folder from the template ("/tmp/name_XXXXXX"), has the caller
// write its programs there, creates the session with the JIXNotify slot
// given and starts its interpreter; returns once the session is ready. The
// key, or -1 when no folder could be made.
inline int start_session(const char *folder_template, void (*write_programs)(), QAX_CB_JIXNOTIFY notify) {
  std::string dir = folder_template;
  if (!::mkdtemp(dir.data())) return -1;
  g_dir = dir;
  write_programs();
  g_notify = notify;
  g_key = QAX_Create(init_slots, 0, nullptr);
  g_interp = std::thread([] { QAX_Start(g_key); });
  using namespace std::chrono_literals;
  std::unique_lock<std::mutex> g(g_mutex);
  g_cv.wait_for(g, 20s, [] { return g_ready; });
  return g_key;
}

// A value's text behind its one-letter tag ("L5").
inline std::string tagged(char tag, const std::string &text) {
  std::string out(1, tag);
  out += text;
  return out;
}

// Puts the session's folder first on the path.
inline void path_first() {
  std::string statement = "!path = '";
  statement += g_dir;
  statement += ":' + !path";
  QAX_ExecuteString(g_key, statement.c_str(), QAX_CF_SYNC);
}

// The body of the test program's main.
inline int run_all_tests(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  if (g_key >= 0) {
    QAX_Stop(g_key);
    g_interp.join();
  }
  std::error_code ignored;
  if (!g_dir.empty()) std::filesystem::remove_all(g_dir, ignored);
  return result;
}

}  // namespace qaxtest
