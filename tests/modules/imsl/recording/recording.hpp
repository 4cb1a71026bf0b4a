// A recording stand-in of the numerical libraries for the module's unit
// tests: every export of jixnum_exports.def records its typed list; a test
// may script what an export does on its next calls (report an error of a
// given type and code through the installed callback, return a value, or run
// an action such as calling back a function word).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jixnum_abi.h"

namespace imslrec {

struct Call {
  std::string name;
  std::vector<jixnum_word> words;  // the ending 0 included
  int64_t nfixed = 0;
  bool has_abort_flag = false;
  std::vector<std::string> texts;  // copies of the text words, in order
};

struct Script {
  int64_t type = 0;  // report this error type (0: none) ...
  int64_t code = 0;  // ... with this library code
  std::string text = "scripted message";
  bool has_result = false;
  jixnum_value result{};
  std::function<void(const jixnum_list *)> action;  // runs before the report
  int times = 1;                                    // calls it applies to (-1: all)
};

// Every call since the last reset, in order.
std::vector<Call> &calls();
// The calls of one export.
std::vector<Call> calls_of(const std::string &name);
// Forgets the calls, the scripts and both error registers (not the
// installed callbacks).
void reset();
// Scripts the next call(s) of an export.
void script(const std::string &name, Script s);

// The callbacks installed through imsl_20306 / imsls_20228.
jixnum_error_cb math_callback();
jixnum_error_cb stat_callback();

}  // namespace imslrec
