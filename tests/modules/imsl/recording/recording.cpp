// The recording stand-in (recording.hpp): one definition per export of the
// X-macro list.
#include "recording.hpp"

#include <map>

namespace imslrec {
namespace {

// In each pair, index 0 is the statistics library and 1 the mathematics library. reg holds the
// highest error type reported since it was last cleared; depth is above 0 while a scripted action
// runs.
struct State {
  std::vector<Call> calls;
  std::map<std::string, std::vector<Script>> scripts;
  jixnum_error_cb callback[2] = {nullptr, nullptr};  // stat, math
  int64_t reg[2] = {0, 0};
  bool pushed[2] = {false, false};
  int depth = 0;
};

State &state() {
  static State s;
  return s;
}

// Names the exports that manage errors. They must not clear the register, or reading it would wipe
// what it holds.
bool is_frame_export(const std::string &name) {
  return name.find("n1rty") != std::string::npos || name.find("e1p") != std::string::npos || name == "imsl_20306" ||
         name == "imsls_20228";
}

jixnum_value dispatch(const char *name, int library, const jixnum_list *list) {
  State &st = state();
  const std::string n(name);
  Call call;
  call.name = n;
  call.nfixed = list->nfixed;
  call.has_abort_flag = list->abort_flag != nullptr;
  for (int64_t i = 0; i < list->n; ++i) {
    call.words.push_back(list->w[i]);
    // The text is copied because the caller's string may be gone when a test looks; a null text is
    // recorded as an empty one.
    if (list->w[i].kind == JIXNUM_TXT) call.texts.emplace_back(list->w[i].v.s ? list->w[i].v.s : "");
  }
  // Recorded before any action runs, so calls made from inside the action come later in the list.
  st.calls.push_back(call);

  if (n == "imsl_20306" || n == "imsls_20228") {
    const int64_t install = library ? 10195 : 11420;
    for (int64_t i = 0; i + 1 < list->n; ++i)
      if (list->w[i].kind == JIXNUM_INT && list->w[i].v.i == install && list->w[i + 1].kind == JIXNUM_FUN)
        st.callback[library] = reinterpret_cast<jixnum_error_cb>(list->w[i + 1].v.fn);
  }
  if (n.find("e1psh") != std::string::npos) st.pushed[library] = true;
  if (n.find("e1pop") != std::string::npos && st.pushed[library]) {
    st.pushed[library] = false;
    st.reg[library] = 0;
  }
  // Only an outermost call starts with a clean register; one made from an action keeps the errors
  // gathered so far.
  if (!is_frame_export(n) && st.depth == 0) st.reg[library] = 0;

  Script s;
  auto it = st.scripts.find(n);
  if (it != st.scripts.end() && !it->second.empty()) {
    s = it->second.front();
    // A script with times 2 drops to 1 and stays, then to 0 and is removed, uncovering the next. A
    // negative count is not decremented, so it stays in force until reset().
    if (s.times > 0 && --it->second.front().times == 0) it->second.erase(it->second.begin());
  }
  if (n.find("n1rty") != std::string::npos && !s.has_result) return jixnum_int(st.reg[library]);

  ++st.depth;
  if (s.action) s.action(list);
  --st.depth;
  if (s.type) {
    // The register keeps the maximum: type 3 after type 5 leaves 5.
    if (s.type > st.reg[library]) st.reg[library] = s.type;
    if (st.callback[library]) st.callback[library](s.type, s.code, name, s.text.c_str());
  }
  if (s.has_result) return s.result;
  return jixnum_none();
}

}  // namespace

std::vector<Call> &calls() { return state().calls; }

std::vector<Call> calls_of(const std::string &name) {
  std::vector<Call> out;
  for (const Call &c : state().calls)
    if (c.name == name) out.push_back(c);
  return out;
}

void reset() {
  State &st = state();
  st.calls.clear();
  st.scripts.clear();
  st.reg[0] = st.reg[1] = 0;
  st.pushed[0] = st.pushed[1] = false;
  st.depth = 0;
}

void script(const std::string &name, Script s) { state().scripts[name].push_back(std::move(s)); }

jixnum_error_cb math_callback() { return state().callback[1]; }
jixnum_error_cb stat_callback() { return state().callback[0]; }

}  // namespace imslrec

// The macro below pastes the library name from the list onto JIXNUM_LIB_, which yields the index
// into State's pairs.
#define JIXNUM_LIB_math 1
#define JIXNUM_LIB_stat 0
#define JIXNUM_X(lib, name, families) \
  extern "C" jixnum_value name(const jixnum_list *list) { return imslrec::dispatch(#name, JIXNUM_LIB_##lib, list); }
#include "jixnum_exports.def"
#undef JIXNUM_X
