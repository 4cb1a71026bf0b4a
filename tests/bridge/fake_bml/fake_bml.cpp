// The stand-in's log, last error, memory and descriptions (fake_bml.hpp).
#include "fake_bml.hpp"

#include <dlfcn.h>
#include <jni.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace fakebml {

namespace {
// JIX_BML_ReleaseMemory logs while it holds the memory lock, so code running under this lock must
// not take that one.
std::mutex g_log_lock;
std::mutex g_error_lock;
int32_t g_code = 0;
char g_text[32768] = "";
}  // namespace

void Log(const char *format, ...) {
  // The whole line, however long (a statement is logged as it came).
  va_list args, again;
  va_start(args, format);
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string line(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // The size includes the terminator, which lands on the string's own closing null.
  if (n > 0) std::vsnprintf(line.data(), line.size() + 1, format, again);
  va_end(again);
  const std::string path = Env("FAKE_BML_LOG");
  if (path.empty()) return;
  std::lock_guard<std::mutex> g(g_log_lock);
  // Opened and closed for each line, so a reader sees the line as soon as the call returns.
  if (FILE *f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

// Shares the lock with Log, so it never meets a half-written line from this process. The match is
// on the prefix alone: "Abort 1" is also found in "Abort 12".
bool Logged(const std::string &text) {
  const std::string path = Env("FAKE_BML_LOG");
  std::lock_guard<std::mutex> g(g_log_lock);
  FILE *f = path.empty() ? nullptr : std::fopen(path.c_str(), "r");
  if (!f) return false;
  bool found = false;
  std::string line;
  for (int c; !found && (c = std::fgetc(f)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    // Runs only at a line feed, so an unfinished last line is not considered.
    found = line.rfind(text, 0) == 0;
    line.clear();
  }
  std::fclose(f);
  return found;
}

std::string Env(const char *name, const char *fallback) {
  const char *v = std::getenv(name);
  // The fallback is for an unset variable; one that is set but empty gives an empty string.
  return v ? v : fallback;
}

void SetLastError(int32_t code, const std::string &text) {
  std::lock_guard<std::mutex> g(g_error_lock);
  g_code = code;
  // Text beyond 32767 bytes is cut to leave room for the terminator.
  std::snprintf(g_text, sizeof g_text, "%s", text.c_str());
}

Memory &memory() {
  static Memory m;
  return m;
}

// Takes the memory lock itself, so a caller must not already hold it. Pointers to the freed blocks
// are invalid afterwards.
void FreeCookieMemory(int32_t cookie) {
  Memory &mem = memory();
  std::lock_guard<std::mutex> g(mem.m);
  for (auto it = mem.blocks.begin(); it != mem.blocks.end();) {
    if (it->second == cookie) {
      std::free(it->first);
      // erase returns the next entry, which keeps the loop valid while entries disappear.
      it = mem.blocks.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {

const char *type_name(int type) {
  // Indexed by the type code, so the order must follow the numbering of the JIX_TYP_ constants.
  static const char *names[] = {"UNDEF",  "BYTE",     "INT", "LONG",   "FLOAT", "DOUBLE", "COMPLEX", "STRING",
                                "STRUCT", "DCOMPLEX", "PTR", "OBJREF", "UINT",  "ULONG",  "LONG64",  "ULONG64"};
  return type >= 0 && type < 16 ? names[type] : "?";
}

// p must point to storage of the given type, as it is read through a cast. Types without a case,
// such as COMPLEX or STRUCT, give "?".
std::string element(int type, const void *p) {
  char text[256];
  switch (type) {
    case JIX_TYP_BYTE: std::snprintf(text, sizeof text, "%u", *static_cast<const UCHAR *>(p)); break;
    case JIX_TYP_INT: std::snprintf(text, sizeof text, "%d", *static_cast<const JIX_INT *>(p)); break;
    case JIX_TYP_UINT: std::snprintf(text, sizeof text, "%u", *static_cast<const JIX_UINT *>(p)); break;
    case JIX_TYP_LONG: std::snprintf(text, sizeof text, "%d", *static_cast<const JIX_LONG *>(p)); break;
    case JIX_TYP_ULONG:
    case JIX_TYP_OBJREF: std::snprintf(text, sizeof text, "%u", *static_cast<const JIX_ULONG *>(p)); break;
    case JIX_TYP_FLOAT:
      std::snprintf(text, sizeof text, "%g", static_cast<double>(*static_cast<const float *>(p)));
      break;
    case JIX_TYP_DOUBLE: std::snprintf(text, sizeof text, "%g", *static_cast<const double *>(p)); break;
    case JIX_TYP_LONG64: std::snprintf(text, sizeof text, "%" PRId64, *static_cast<const int64_t *>(p)); break;
    case JIX_TYP_ULONG64: std::snprintf(text, sizeof text, "%" PRIu64, *static_cast<const uint64_t *>(p)); break;
    case JIX_TYP_STRING: {
      const auto *s = static_cast<const JIX_STRING *>(p);
      std::string quoted = "'";
      // Goes by slen, not a terminator, and bypasses the fixed buffer, so long strings are not
      // cut.
      if (s->slen > 0 && s->s) quoted.append(s->s, static_cast<size_t>(s->slen));
      return quoted.append("'");
    }
    default: return "?";
  }
  return text;
}

}  // namespace

std::string Describe(const JIX_VARIABLE *v) {
  if (!v) return "NULL";
  std::string out = type_name(v->type);
  if (v->type == JIX_TYP_UNDEF) return out;
  if ((v->flags & JIX_VAR_ARRAY) && v->value.arr) {
    const JIX_ARRAY &a = *v->value.arr;
    out += "[";
    for (int i = 0; i < a.n_dim; i++) out.append(i ? "," : "").append(std::to_string(a.dim[i]));
    out += "] {";
    // Elements are listed in storage order, elt_len bytes apart, whatever the number of
    // dimensions.
    for (JIX_MEMINT i = 0; i < a.n_elts; i++)
      out.append(i ? "," : "").append(element(v->type, a.data + i * a.elt_len));
    return out + "}";
  }
  return out + " " + element(v->type, &v->value);
}

std::string JavaAttachment() {
  using Created = jint (*)(JavaVM **, jsize, jsize *);
  auto created = reinterpret_cast<Created>(dlsym(RTLD_DEFAULT, "JNI_GetCreatedJavaVMs"));
  if (!created) {
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so asking never
    // loads a JVM.
    if (void *jvm = dlopen("libjvm.so", RTLD_NOW | RTLD_NOLOAD))
      created = reinterpret_cast<Created>(dlsym(jvm, "JNI_GetCreatedJavaVMs"));
  }
  JavaVM *vm = nullptr;
  jsize n = 0;
  if (!created || created(&vm, 1, &n) != JNI_OK || n < 1) return "no JVM";
  void *env = nullptr;
  // GetEnv only reports; it does not attach the thread, so the check leaves the state it examines
  // unchanged.
  return vm->GetEnv(&env, JNI_VERSION_1_2) == JNI_OK ? "attached" : "detached";
}

}  // namespace fakebml

using namespace fakebml;

extern "C" {

// Each thread reads its own copy, taken under the lock: another thread's
// failure may change the text meanwhile. The copies live as long as the
// process (one per thread that asked), each at one address.
const char *JIX_BML_GetLastError(int32_t *code) {
  static auto &copies = *std::make_unique<std::map<std::thread::id, std::string>>().release();
  std::lock_guard<std::mutex> g(g_error_lock);
  if (code) *code = g_code;
  // Map entries stay put when other threads add theirs. The same thread's next call does overwrite
  // the text behind its earlier pointer.
  std::string &copy = copies[std::this_thread::get_id()];
  copy.reserve(sizeof g_text);  // the thread's text stays at one address
  copy = g_text;
  return copy.c_str();
}

void *JIX_BML_AllocateMemory(int32_t cookie, uint64_t size) {
  if (size == 0) return nullptr;
  void *block = std::calloc(1, static_cast<size_t>(size));
  // A negative cookie leaves the block unrecorded: FreeCookieMemory will not reach it, and it must
  // be released with a negative cookie too.
  if (block && cookie >= 0) {
    std::lock_guard<std::mutex> g(memory().m);
    memory().blocks[block] = cookie;
  }
  return block;
}

void JIX_BML_ReleaseMemory(int32_t cookie, void *block) {
  if (!block) return;
  if (cookie >= 0) {
    // Looking up and erasing under one lock lets either this call or FreeCookieMemory free a
    // recorded block, not both. The lookup goes by address; the cookie is not compared.
    std::lock_guard<std::mutex> g(memory().m);
    // A block the end of a transaction has already freed is not freed again.
    if (memory().blocks.erase(block) == 0) {
      Log("ReleaseMemory %d of a block it does not know", cookie);
      return;
    }
  }
  std::free(block);
}

}  // extern "C"
