// The wrapper side of the stand-in: the calls the Java adapter makes. Every
// argument is recorded with its flag word and value (Describe). Answers:
// - methods: "fail" fails (-1) after changing its in/out arguments; "twice"
//   doubles each in/out argument (numbers) or repeats it (strings) and
//   returns the first; "echo" returns its first argument; "give_NAME"
//   returns the variable NAME below; any other returns INT 0.
// - variables and properties: what was set, or one of the kinds the tests
//   ask for by name (fake_complex, fake_dcomplex, fake_struct, fake_ptr,
//   fake_objref, fake_ulong64, fake_uint, fake_ulong, fake_long64,
//   fake_objref_array, fake_string_array, fake_int_array, fake_undefined);
//   a property "missing" does not exist.
// - statements: "fail N" fails with code N; "output here" and "output
//   thread" send text output from the calling thread and from a thread of
//   the stand-in's own, recording whether that thread is attached to the
//   Java machine afterwards; "notify" and "cursor" call the wrapper's
//   notification and IMS receivers.
// - ObjRefCookie2Hvid: the heap id is 100 times the referenced cookie; a
//   cookie of 99 fails.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fake_bml.hpp"

namespace fakebml {

// Answers wrapper calls from in-memory tables. A value passed in to be stored is deep-copied by
// copy_of into an Owned, kept under its name, and copied again when it is read, so a caller never
// holds a pointer into the tables. Every variable that goes back to a caller passes through
// hand_out, which parks it in g_results until JIX_BML_EndTransaction empties that list. One mutex,
// g_lock, guards the tables, the results, the cookie counter and the callback registrations, and
// it is released before a registered callback runs.
bool SessionBusy(int32_t cookie);

namespace {

// A variable that owns its value.
struct Owned {
  // After filling, v.value can point at a, a.data at data, and the string descriptors at texts or
  // text. A memberwise copy would still point into the old object, so an Owned is passed around by
  // unique_ptr and never by value.
  JIX_VARIABLE v{};
  JIX_ARRAY a{};
  std::vector<unsigned char> data;
  // Backs the elements of a string array. Once descriptors in data point here, resizing this
  // vector would leave them dangling.
  std::vector<std::string> texts;
  std::string text;
};

// Not recursive: code that holds it must not call a function that takes it again, which rules out
// running callbacks under it.
std::mutex g_lock;
// Keyed by name alone, not by cookie, so a value set through one wrapper is visible through every
// other one. The same holds for g_properties.
std::map<std::string, std::unique_ptr<Owned>> g_variables;
std::map<std::string, std::unique_ptr<Owned>> g_properties;
std::vector<std::unique_ptr<Owned>> g_results;  // handed out until the end of a transaction
// One list serves all cookies, whereas the notification and IMS receivers below are held one per
// cookie.
std::vector<JIX_BML_OUTPUT_CB> g_outputs;
std::map<int32_t, JIX_BML_NOTIFY_CB> g_notify;
std::map<int32_t, JIX_BML_IMS_CB> g_ims;
// Taken and advanced under g_lock; the first wrapper gets 1000, the next 1001.
int32_t g_next_cookie = 1000;

// Deep copy: the result shares no array data or text with v, so the caller may change or free its
// own value afterwards. v itself must not be null.
std::unique_ptr<Owned> copy_of(const JIX_VARIABLE *v) {
  auto o = std::make_unique<Owned>();
  // Brings type, flags and string length across. The array and text pointers it also brings still
  // belong to the caller and are replaced below.
  o->v = *v;
  if ((v->flags & JIX_VAR_ARRAY) && v->value.arr) {
    o->a = *v->value.arr;
    o->data.assign(v->value.arr->data, v->value.arr->data + v->value.arr->arr_len);
    o->a.data = o->data.data();
    o->v.value.arr = &o->a;
    // The bytes just copied are string descriptors whose s members still point at the caller's
    // texts, so each one needs its own text and a new pointer.
    if (v->type == JIX_TYP_STRING) {
      auto *s = reinterpret_cast<JIX_STRING *>(o->a.data);
      // Sized in full before any data() is taken, because growing the vector inside the loop could
      // move strings already pointed at.
      o->texts.resize(static_cast<size_t>(o->a.n_elts));
      for (JIX_MEMINT i = 0; i < o->a.n_elts; i++) {
        o->texts[static_cast<size_t>(i)] =
            s[i].slen > 0 && s[i].s ? std::string(s[i].s, static_cast<size_t>(s[i].slen)) : "";
        s[i].s = o->texts[static_cast<size_t>(i)].data();
      }
    }
  } else if (v->type == JIX_TYP_STRING) {
    // A null or zero-length text becomes an empty string, so s in the copy points at a terminator
    // and is never null.
    o->text = v->value.str.slen > 0 && v->value.str.s
                  ? std::string(v->value.str.s, static_cast<size_t>(v->value.str.slen))
                  : "";
    o->v.value.str.s = o->text.data();
  }
  return o;
}

// Builds an array variable from a flat element list. Nothing checks that the product of dims
// equals e.size(): {3, 2} needs six elements, and with a two-byte JIX_INT gives n_elts 6, elt_len
// 2 and arr_len 12.
template <class T> std::unique_ptr<Owned> array_of(int type, std::vector<JIX_MEMINT> dims, const std::vector<T> &e) {
  auto o = std::make_unique<Owned>();
  o->data.resize(e.size() * sizeof(T));
  std::memcpy(o->data.data(), e.data(), o->data.size());
  o->a.elt_len = sizeof(T);
  o->a.arr_len = static_cast<JIX_MEMINT>(o->data.size());
  o->a.n_elts = static_cast<JIX_MEMINT>(e.size());
  o->a.data = o->data.data();
  o->a.n_dim = static_cast<UCHAR>(dims.size());
  // Unused dimensions are set to 1, not 0, so the product over all of dim still equals the element
  // count.
  for (int i = 0; i < JIX_MAX_ARRAY_DIM; i++) o->a.dim[i] = i < static_cast<int>(dims.size()) ? dims[i] : 1;
  o->v.type = static_cast<UCHAR>(type);
  o->v.flags = JIX_VAR_ARRAY | JIX_VAR_DYNAMIC;
  o->v.value.arr = &o->a;
  return o;
}

// Copies the raw bytes of value to the start of the value union, so T must match the member that
// belongs to type. Flags stay 0. It suits values without memory of their own; a string would also
// need its text kept in the Owned.
template <class T> std::unique_ptr<Owned> scalar_of(int type, T value) {
  auto o = std::make_unique<Owned>();
  o->v.type = static_cast<UCHAR>(type);
  std::memcpy(&o->v.value, &value, sizeof value);
  return o;
}

// The variables the tests ask for by name; null for any other name.
std::unique_ptr<Owned> named_kind(const std::string &name) {
  if (name == "fake_complex") return scalar_of<JIX_COMPLEX>(JIX_TYP_COMPLEX, {1, 2});
  if (name == "fake_dcomplex") return scalar_of<JIX_DCOMPLEX>(JIX_TYP_DCOMPLEX, {1, 2});
  if (name == "fake_struct") {
    // Only the type and the structure flag matter here; the value is zero and describes no
    // structure.
    auto o = scalar_of<int64_t>(JIX_TYP_STRUCT, 0);
    o->v.flags = JIX_VAR_STRUCT;
    return o;
  }
  if (name == "fake_ptr") return scalar_of<JIX_HVID>(JIX_TYP_PTR, 3);
  if (name == "fake_objref") return scalar_of<JIX_HVID>(JIX_TYP_OBJREF, 4);
  // The largest unsigned 64-bit value: read through a signed type it would turn into -1.
  if (name == "fake_ulong64") return scalar_of<JIX_ULONG64>(JIX_TYP_ULONG64, 18446744073709551615ull);
  if (name == "fake_long64") return scalar_of<JIX_LONG64>(JIX_TYP_LONG64, -5000000000LL);
  if (name == "fake_uint") return scalar_of<JIX_UINT>(JIX_TYP_UINT, 65535);
  if (name == "fake_ulong") return scalar_of<JIX_ULONG>(JIX_TYP_ULONG, 4000000000u);
  // A value-initialised Owned has type 0 and no flags, which is the undefined variable.
  if (name == "fake_undefined") return std::make_unique<Owned>();
  if (name == "fake_objref_array") return array_of<JIX_HVID>(JIX_TYP_OBJREF, {2}, {100, 200});
  if (name == "fake_int_array") return array_of<JIX_INT>(JIX_TYP_INT, {3, 2}, {1, 2, 3, 4, 5, 6});
  if (name == "fake_string_array") {
    // The two empty descriptors only reserve room in data; they are filled once the texts exist.
    auto o = array_of<JIX_STRING>(JIX_TYP_STRING, {2}, {JIX_STRING{}, JIX_STRING{}});
    // Must come before the loop, which stores pointers into these strings; both are three
    // characters long, hence the 3 below.
    o->texts = {"one", "two"};
    auto *s = reinterpret_cast<JIX_STRING *>(o->a.data);
    for (int i = 0; i < 2; i++) s[i] = JIX_STRING{3, 0, o->texts[static_cast<size_t>(i)].data()};
    return o;
  }
  return nullptr;
}

// Call with g_lock held. The returned pointer stays valid while g_results grows, because the
// vector moves unique_ptrs and not the Owned objects. A null argument gives null, which lets
// callers pass the answer of named_kind straight through.
JIX_VARIABLE *hand_out(std::unique_ptr<Owned> o) {
  if (!o) return nullptr;
  g_results.push_back(std::move(o));
  return &g_results.back()->v;
}

// A null argf is logged as flags 0, and a null argv hands Describe a null pointer for each
// argument.
void log_arguments(const char *what, int32_t argc, JIX_VARIABLE **argv, int32_t *argf) {
  for (int32_t i = 0; i < argc; i++)
    Log("  %s %d flags=0x%x %s", what, i, argf ? static_cast<unsigned>(argf[i]) : 0u,
        Describe(argv ? argv[i] : nullptr).c_str());
}

// An in/out argument made twice as large (numbers) or repeated (strings),
// in place: a new text from the adapter's allocator, as the layer does.
void twice(int32_t cookie, JIX_VARIABLE *v) {
  // Arrays and null pointers are left unchanged, as are the types the switch does not list.
  if (!v || (v->flags & JIX_VAR_ARRAY)) return;
  switch (v->type) {
    // The product is cut back to the width of the type: a byte of 200 becomes 400 - 256 = 144.
    case JIX_TYP_BYTE: v->value.c = static_cast<UCHAR>(v->value.c * 2); break;
    case JIX_TYP_INT: v->value.i = static_cast<JIX_INT>(v->value.i * 2); break;
    case JIX_TYP_LONG: v->value.l *= 2; break;
    case JIX_TYP_LONG64: v->value.l64 *= 2; break;
    case JIX_TYP_FLOAT: v->value.f *= 2; break;
    case JIX_TYP_DOUBLE: v->value.d *= 2; break;
    case JIX_TYP_STRING: {
      // Copied out first, since value.str is overwritten below. For "ab" the new text is "abab":
      // slen 4, five bytes allocated with the terminator.
      const std::string s = v->value.str.slen > 0 && v->value.str.s
                                ? std::string(v->value.str.s, static_cast<size_t>(v->value.str.slen))
                                : "";
      const std::string doubled = s + s;
      auto *text = static_cast<char *>(JIX_BML_AllocateMemory(cookie, doubled.size() + 1));
      std::memcpy(text, doubled.c_str(), doubled.size() + 1);
      v->value.str = JIX_STRING{static_cast<int32_t>(doubled.size()), 0, text};
      v->flags |= JIX_VAR_DYNAMIC;
      break;
    }
    default: break;
  }
}

}  // namespace

}  // namespace fakebml

using namespace fakebml;

extern "C" {

int32_t JIX_BML_RegisterWrapper(const char *class_name, int32_t control, const char *process) {
  Log("RegisterWrapper %s %d %s", class_name ? class_name : "(null)", control, process ? process : "(null)");
  // This class name lets a test see a failed registration; it returns before a cookie is used up.
  if (class_name && std::strcmp(class_name, "refused") == 0) {
    SetLastError(-1, "The wrapper was refused.");
    return -1;
  }
  std::lock_guard<std::mutex> g(g_lock);
  return g_next_cookie++;
}

int32_t JIX_BML_ReleaseWrapper(int32_t cookie) {
  Log("ReleaseWrapper %d", cookie);
  return 0;
}

int32_t JIX_BML_BeginTransaction(int32_t cookie) {
  Log("BeginTransaction %d", cookie);
  // Either source makes the call fail, and the code is both stored as the last error and returned.
  if (SessionBusy(cookie) || Env("FAKE_BML_BUSY") == "1") {
    SetLastError(-2001, "The object's associated JIX process is currently busy.");
    return -2001;
  }
  return 0;
}

int32_t JIX_BML_EndTransaction(int32_t cookie) {
  Log("EndTransaction %d", cookie);
  {
    std::lock_guard<std::mutex> g(g_lock);
    // Drops the results of every cookie, not just this one, so any variable pointer obtained
    // earlier is dead after this call. The inner block ends the lock before FreeCookieMemory runs.
    g_results.clear();
  }
  FreeCookieMemory(cookie);
  return 0;
}

int32_t JIX_BML_CreateObject(int32_t cookie, int32_t argc, JIX_VARIABLE **argv, int32_t *argf, int32_t,
                             uint32_t window, const char *keywords) {
  Log("CreateObject %d argc=%d window=%u keywords=[%s]", cookie, argc, window, keywords ? keywords : "(null)");
  log_arguments("arg", argc, argv, argf);
  return 0;
}

int32_t JIX_BML_DestroyObject(int32_t cookie) {
  Log("DestroyObject %d", cookie);
  return 0;
}

int32_t JIX_BML_AttachObject(int32_t cookie, const char *name, JIX_HVID hvid) {
  Log("AttachObject %d %s %u", cookie, name ? name : "(null)", hvid);
  return 0;
}

int32_t JIX_BML_ObjRefCookie2Hvid(int32_t client, int32_t object) {
  Log("ObjRefCookie2Hvid %d %d", client, object);
  if (object == 99) {
    SetLastError(-1, "Object referenced cookie does not map to any known wrapper objects.");
    return -1;
  }
  return object * 100;
}

const char *JIX_BML_GetObjVariableName(int32_t cookie) {
  Log("GetObjVariableName %d", cookie);
  // Keeps the returned pointer valid until the next call on the same thread; calls on other
  // threads have their own string. Cookie 1000 gives FAKEOBJ1000.
  static thread_local std::string name;
  name = "FAKEOBJ" + std::to_string(cookie);
  return name.c_str();
}

int32_t JIX_BML_CallMethod(int32_t cookie, const char *method, int32_t argc, JIX_VARIABLE **argv, int32_t *argf,
                           JIX_VARIABLE **result) {
  const std::string m = method ? method : "";
  Log("CallMethod %d %s argc=%d %s", cookie, m.c_str(), argc, result ? "function" : "procedure");
  log_arguments("arg", argc, argv, argf);
  // Bit 0x2 marks an in/out argument. This runs before the failure return, so a failing call has
  // already changed its arguments, and before g_lock is taken, so the allocator is not called
  // under it.
  for (int32_t i = 0; i < argc; i++)
    if (argf && (argf[i] & 0x2) && (m == "twice" || m == "fail")) twice(cookie, argv[i]);
  if (m == "fail") {
    SetLastError(-1, "The method failed.");
    return -1;
  }
  // A null result pointer means a procedure call, which has nothing to hand out.
  if (!result) return 0;
  std::lock_guard<std::mutex> g(g_lock);
  // For "twice" argv[0] has already been doubled if it was in/out: 21 comes back as 42. With no
  // arguments both names fall through to INT 0.
  if ((m == "echo" || m == "twice") && argc > 0)
    *result = hand_out(copy_of(argv[0]));
  else if (m.rfind("give_", 0) == 0)
    *result = hand_out(named_kind(m.substr(5)));
  else
    *result = hand_out(scalar_of<JIX_INT>(JIX_TYP_INT, 0));
  return 0;
}

int32_t JIX_BML_SetProperty(int32_t cookie, const char *property, int32_t count, JIX_VARIABLE **values,
                            int32_t *flags) {
  Log("SetProperty %d %s count=%d", cookie, property ? property : "(null)", count);
  log_arguments("value", count, values, flags);
  // Only the first value is kept, replacing any earlier one; further values appear in the log
  // alone.
  if (count > 0 && values && values[0] && property) {
    std::lock_guard<std::mutex> g(g_lock);
    g_properties[property] = copy_of(values[0]);
  }
  return 0;
}

JIX_VARIABLE *JIX_BML_GetProperty(int32_t cookie, const char *property) {
  const std::string p = property ? property : "";
  Log("GetProperty %d %s", cookie, p.c_str());
  std::lock_guard<std::mutex> g(g_lock);
  // Tested before the table, so setting a property of this name does not make it readable.
  if (p == "missing") {
    SetLastError(-1, "Property does not exist or failure in retrieving property value.");
    return nullptr;
  }
  if (p == "undefined") return hand_out(std::make_unique<Owned>());
  auto it = g_properties.find(p);
  // A stored value takes precedence over a built-in kind of the same name. The copy keeps pointers
  // already handed out intact when the property is set again.
  if (it != g_properties.end()) return hand_out(copy_of(&it->second->v));
  return hand_out(named_kind(p));
}

int32_t JIX_BML_SetJIXVariable(int32_t cookie, const char *name, JIX_VARIABLE *value) {
  Log("SetJIXVariable %d %s %s", cookie, name ? name : "(null)", Describe(value).c_str());
  if (!name || !value) return -1;
  std::lock_guard<std::mutex> g(g_lock);
  g_variables[name] = copy_of(value);
  return 0;
}

JIX_VARIABLE *JIX_BML_GetJIXVariable(int32_t cookie, const char *name) {
  const std::string n = name ? name : "";
  Log("GetJIXVariable %d %s", cookie, n.c_str());
  std::lock_guard<std::mutex> g(g_lock);
  auto it = g_variables.find(n);
  if (it != g_variables.end()) return hand_out(copy_of(&it->second->v));
  // hand_out returns null for an unknown name, which leads on to the error below.
  if (JIX_VARIABLE *v = hand_out(named_kind(n))) return v;
  SetLastError(-1, "Variable is undefined: " + n + ".");
  return nullptr;
}

int32_t JIX_BML_ExecuteString(int32_t cookie, const char *statement) {
  const std::string s = statement ? statement : "";
  Log("ExecuteString %d %s", cookie, s.c_str());
  std::vector<JIX_BML_OUTPUT_CB> outputs;
  {
    std::lock_guard<std::mutex> g(g_lock);
    // Copied so that the receivers run without g_lock; a receiver may then register, unregister or
    // read variables without deadlock.
    outputs = g_outputs;
  }
  if (s.rfind("fail ", 0) == 0) {
    // Skips the five characters of "fail ": "fail 42" stores and returns 42.
    const int code = std::atoi(s.c_str() + 5);
    SetLastError(code, "Scripted failure.");
    return code;
  }
  if (s == "output here") {
    for (JIX_BML_OUTPUT_CB cb : outputs) cb(cookie, "from the calling thread");
    Log("output here: %s afterwards", JavaAttachment().c_str());
  } else if (s == "output thread") {
    std::thread t([&] {
      // Read on the new thread itself, before and after the callbacks, since attachment to the
      // Java machine belongs to a thread.
      const std::string before = JavaAttachment();
      for (JIX_BML_OUTPUT_CB cb : outputs) cb(cookie, "from a native thread");
      Log("output thread: %s before, %s afterwards", before.c_str(), JavaAttachment().c_str());
    });
    // The lambda captures locals by reference, so the thread has to end before this function
    // returns.
    t.join();
  } else if (s == "notify") {
    JIX_BML_NOTIFY_CB cb = nullptr;
    {
      std::lock_guard<std::mutex> g(g_lock);
      // count comes first because operator[] alone would insert a null receiver for an unknown
      // cookie.
      if (g_notify.count(cookie)) cb = g_notify[cookie];
    }
    if (cb) std::thread([&] { cb(cookie, "first text", "second text"); }).join();
  } else if (s == "cursor") {
    JIX_BML_IMS_CB cb = nullptr;
    {
      std::lock_guard<std::mutex> g(g_lock);
      if (g_ims.count(cookie)) cb = g_ims[cookie];
    }
    JIX_VARIABLE name{};
    name.type = JIX_TYP_STRING;
    // 9 is the length of CROSSHAIR. The text is a literal, so a receiver must not write to it.
    name.value.str = JIX_STRING{9, 0, const_cast<char *>("CROSSHAIR")};
    JIX_VARIABLE *argv[] = {&name};
    JIX_VARIABLE number{};
    number.type = JIX_TYP_LONG;
    JIX_VARIABLE *not_text[] = {&number};
    if (cb) {
      // All three calls run in order on one thread, so the ignored ones come before the call that
      // counts.
      std::thread([&] {
        cb(cookie, 1, 1, not_text);  // not a cursor change: ignored
        cb(cookie, 2, 1, not_text);  // a cursor change without a text: ignored
        cb(cookie, 2, 1, argv);
      }).join();
    }
  }
  return 0;
}

int32_t JIX_BML_SilentExecuteString(int32_t cookie, const char *statement) {
  Log("SilentExecuteString %d %s", cookie, statement ? statement : "(null)");
  return 0;
}

int32_t JIX_BML_Abort(int32_t cookie) {
  Log("Abort %d", cookie);
  return std::atoi(Env("FAKE_BML_ABORT", "0").c_str());
}

int32_t JIX_BML_OnEvent(int32_t cookie, JIX_BML_EVENT *e) {
  // A null event is refused before anything is logged.
  if (!e) return -1;
  Log("OnEvent %d %d %d %d %d %d %d %d %d %d", cookie, e->kind, e->p[0], e->p[1], e->p[2], e->p[3], e->p[4], e->p[5],
      e->p[6], e->p[7]);
  return 0;
}

void JIX_BML_RegisterOutputCallback(JIX_BML_OUTPUT_CB callback) {
  Log("RegisterOutputCallback");
  std::lock_guard<std::mutex> g(g_lock);
  // Duplicates are kept: a callback registered twice is called twice per output and needs two
  // unregistrations.
  g_outputs.push_back(callback);
}

void JIX_BML_UnregisterOutputCallback(JIX_BML_OUTPUT_CB callback) {
  Log("UnregisterOutputCallback");
  std::lock_guard<std::mutex> g(g_lock);
  for (auto it = g_outputs.begin(); it != g_outputs.end(); ++it)
    if (*it == callback) {
      // erase invalidates the iterator, so the loop must stop here; one registration is removed
      // per call.
      g_outputs.erase(it);
      break;
    }
}

void JIX_BML_RegisterNotifyCallback(int32_t cookie, JIX_BML_NOTIFY_CB callback) {
  Log("RegisterNotifyCallback %d", cookie);
  std::lock_guard<std::mutex> g(g_lock);
  // A second registration for the same cookie replaces the first. JIX_BML_ReleaseWrapper does not
  // remove the entry.
  g_notify[cookie] = callback;
}

void JIX_BML_UnregisterNotifyCallback(int32_t cookie) {
  Log("UnregisterNotifyCallback %d", cookie);
  std::lock_guard<std::mutex> g(g_lock);
  g_notify.erase(cookie);
}

void JIX_BML_RegisterIMSCallback(int32_t cookie, JIX_BML_IMS_CB callback, int32_t flags) {
  Log("RegisterIMSCallback %d %d", cookie, flags);
  std::lock_guard<std::mutex> g(g_lock);
  g_ims[cookie] = callback;
}

// Named for the clients that bind them (the COM adapter) and never call them.
int32_t JIX_BML_CreateJIXProcess(const char *session, JIX_BML_OPTIONS *) {
  Log("CreateJIXProcess %s", session ? session : "(null)");
  SetLastError(-1, "The stand-in makes no processes.");
  return -1;
}

int32_t JIX_BML_DestroyJIXProcess(int32_t cookie) {
  Log("DestroyJIXProcess %d", cookie);
  return 0;
}

void JIX_BML_UnregisterIMSCallback(int32_t cookie) {
  Log("UnregisterIMSCallback %d", cookie);
  std::lock_guard<std::mutex> g(g_lock);
  g_ims.erase(cookie);
}

}  // extern "C"
