// The recording Device Services table: one wrapper per slot, stamped out from
// the slot list, logs the call and then calls the default.
#include "support/ds_recording.hpp"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <type_traits>

#include "ograph/render/ds/ds_table.hpp"

namespace jixtest {
namespace {

DsRecording *g_current = nullptr;

// Built once, on the first call, and kept apart from the recordings' own tables: their slots are
// wrappers, so looking a function up there would make the wrapper call itself without end.
const JIX_DS_TABLE *defaults() {
  static const JIX_DS_TABLE table = [] {
    JIX_DS_TABLE t{};
    JIX_DSMakeDefaultTable(&t);
    return t;
  }();
  return &table;
}

// The context and error state are matched by exact type and dropped. Other pointers are kept even
// when null, but text changes only for a non-null string. Numbers become doubles, exact for
// integers up to 2^53.
template <class T> void note(DsCall &call, T value) {
  if constexpr (std::is_same_v<T, JIX_DS_CONTEXT *> || std::is_same_v<T, JIX_ERRSTATE *>) {
    (void)call;
    (void)value;
  } else if constexpr (std::is_same_v<T, const char *>) {
    call.ptrs.push_back(value);
    if (value) call.text = value;
  } else if constexpr (std::is_pointer_v<T>) {
    call.ptrs.push_back(value);
  } else {
    call.args.push_back(static_cast<double>(value));
  }
}

template <int N, class F> struct Wrap;
// N is fixed at compile time, so each slot gets a plain function of its own signature that knows
// its number without extra state.
template <int N, class R, class... A> struct Wrap<N, R (*)(A...)> {
  static R call(A... a) {
    if (DsRecording *rec = DsRecording::current()) {
      DsCall c{N, jix::ds_slot_name(N), {}, {}, {}};
      (note(c, a), ...);
      // Logged before the default runs, so wrapped slots called from inside the default come after
      // it in the log.
      rec->add(std::move(c));
    }
    auto fn = reinterpret_cast<R (*)(A...)>(jix::ds_slot_get(defaults(), N));
    return fn(a...);
  }
};

}  // namespace

DsRecording::DsRecording() {
  JIX_DSMakeDefaultTable(&table_);
  table_.name = "RECORDING";
#define WRAP_SLOT_(n, slot, result, args) table_.slot = &Wrap<n, JIX_DS_##slot##_FN>::call;
  JIX_DS_SLOT_LIST(WRAP_SLOT_)
#undef WRAP_SLOT_
  ctx_ = JIX_DSCreateContext(0, MSG_RET, nullptr);
  if (ctx_) ctx_->table = &table_;
  // Recordings nest as a stack: the destructor puts previous_ back, so they must go in the reverse
  // order of their making.
  previous_ = g_current;
  g_current = this;
}

DsRecording::~DsRecording() {
  g_current = previous_;
  if (ctx_) JIX_DSDestroyContext(ctx_, MSG_RET, nullptr);
}

DsRecording *DsRecording::current() { return g_current; }

std::vector<std::string> DsRecording::names() const {
  std::vector<std::string> out;
  for (const DsCall &c : calls_) out.emplace_back(c.name);
  return out;
}

std::vector<std::string> DsRecording::names(const std::vector<std::string> &keep) const {
  std::vector<std::string> out;
  for (const DsCall &c : calls_)
    if (std::find(keep.begin(), keep.end(), c.name) != keep.end()) out.emplace_back(c.name);
  return out;
}

int DsRecording::count(const char *name) const {
  return static_cast<int>(
      std::count_if(calls_.begin(), calls_.end(), [&](const DsCall &c) { return std::strcmp(c.name, name) == 0; }));
}

std::string DsRecording::log() const {
  std::ostringstream out;
  bool first = true;
  for (const DsCall &c : calls_) {
    if (!first) out << ' ';
    first = false;
    out << c.name << '(';
    bool sep = false;
    for (double v : c.args) {
      out << (sep ? ", " : "") << v;
      sep = true;
    }
    // One star stands for however many pointers there are: 17, 2.5 and two pointers give "(17,
    // 2.5, *)".
    if (!c.ptrs.empty()) out << (sep ? ", " : "") << '*';
    out << ')';
  }
  return out.str();
}

}  // namespace jixtest
