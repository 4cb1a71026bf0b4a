// The PYTHON routines: an embedded Python interpreter, started on the first
// routine that needs it and never shut down, reached through object ids
// that this module hands out and checks against its own table.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

#include "jix_modframe.hpp"

namespace {

jixmod::MessageBlock g_block;
constexpr int M_GENERIC = 0;
constexpr int M_GENERIC2 = -1;
constexpr int M_BADMODULE = -2;

JIX_MSG_ENTRY g_entries[] = {
    {const_cast<char *>("JIX_M_PYTHON_GENERIC"), const_cast<char *>("%N%s.")},
    {const_cast<char *>("JIX_M_PYTHON_GENERIC2"), const_cast<char *>("%N%s: %s.")},
    {const_cast<char *>("JIX_M_PYTHON_BADMODULE"), const_cast<char *>("%NFailed to load module: '%s'")},
};

bool g_started = false;
bool g_numpy_ok = false;
const char kNumpyFailure[] = "numpy.core.multiarray failed to import";

// A strong reference, given back on every way out.
class Ref {
 public:
  Ref() = default;
  explicit Ref(PyObject *o) : o_(o) {}
  ~Ref() { Py_XDECREF(o_); }
  Ref(const Ref &) = delete;
  Ref &operator=(const Ref &) = delete;
  Ref(Ref &&o) noexcept : o_(std::exchange(o.o_, nullptr)) {}
  PyObject *get() const { return o_; }
  PyObject *release() { return std::exchange(o_, nullptr); }
  void reset(PyObject *o) {
    Py_XDECREF(o_);
    o_ = o;
  }
  explicit operator bool() const { return o_ != nullptr; }

 private:
  PyObject *o_ = nullptr;
};

// The ids handed out, with the references the language holds on each
// (PYTHON_INCREF less PYTHON_DECREF). An id that is not here is refused
// instead of being dereferenced; it leaves the table with its last hold.
struct Held {
  PyObject *object;
  long holds;
};
std::unordered_map<JIX_MEMINT, Held> &id_table() {
  static std::unordered_map<JIX_MEMINT, Held> t;
  return t;
}

// Enters an object the caller holds a reference to.
JIX_MEMINT id_of(PyObject *o) {
  auto id = static_cast<JIX_MEMINT>(reinterpret_cast<intptr_t>(o));
  id_table().emplace(id, Held{o, 0});
  return id;
}

// Forgets an id nobody in the language holds (an OBJ_NEW that failed).
void forget_unheld(JIX_MEMINT id) {
  auto it = id_table().find(id);
  if (it != id_table().end() && it->second.holds == 0) id_table().erase(it);
}

[[noreturn]] void invalid_object() { g_block.fail(M_GENERIC, "Invalid object"); }

// Raises a pending Python exception as the routine's message; clears it.
void check_error() {
  if (!PyErr_Occurred()) {
    PyErr_Clear();
    return;
  }
  PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
  PyErr_Fetch(&type, &value, &trace);
  PyErr_NormalizeException(&type, &value, &trace);
  Ref t(type), v(value), tb(trace);
  char text[1024];
  std::strcpy(text, "Unknown error.");
  if (v) {
    // bytes() of an exception object raises TypeError: clear it and fall
    // back to str().
    Ref b(PyObject_Bytes(v.get()));
    if (b && PyBytes_Check(b.get())) {
      std::strncpy(text, PyBytes_AsString(b.get()), sizeof text - 1);
      text[sizeof text - 1] = '\0';
    } else {
      PyErr_Clear();
      Ref s(PyObject_Str(v.get()));
      Ref u(s ? PyUnicode_AsUTF8String(s.get()) : nullptr);
      if (u) {
        std::strncpy(text, PyBytes_AsString(u.get()), sizeof text - 1);
        text[sizeof text - 1] = '\0';
      }
      PyErr_Clear();
    }
  }
  // An exception without a text of its own (KeyboardInterrupt, a bare
  // raise ValueError) is named by its type.
  if (!text[0] && t && PyType_Check(t.get())) {
    Ref name(PyType_GetName(reinterpret_cast<PyTypeObject *>(t.get())));
    const char *n = name ? PyUnicode_AsUTF8(name.get()) : nullptr;
    std::snprintf(text, sizeof text, "%s", n ? n : "Unknown error.");
    PyErr_Clear();
  }
  g_block.fail(M_GENERIC2, "Exception", text);
}

int numpy_import() { return _import_array(); }

// ---- The interrupt key -------------------------------------------------------

// While a routine of the module runs, an interrupt raises KeyboardInterrupt
// in the Python code that runs. The key (SIGINT, when the core catches it
// at a terminal): the core's own handler runs first, as at any other time,
// and then Python is told. An interrupt that another thread asks the core
// for (the bridge layer's abort, the out-of-process server's interrupt
// pipe): the core tells the module, which tells Python and wakes its thread
// with kWake, whose handler only ends the sleep, read or wait the thread is
// in. The running code (a loop, a sleep, a read) ends with the exception,
// which the routine reports as a Python error; the program then stops at
// its next statement for the interrupt. Outside the module's routines the
// core's handler is alone in force.
bool g_interrupt_ready = false;  // Python's SIGINT handler raises KeyboardInterrupt
pthread_t g_python_thread;       // the interpreter's thread, which runs Python
std::mutex g_routine_mutex;      // the span of the routines, against the core's notice
int g_routine_depth = 0;         // routines of the module under way
bool g_bridge_installed = false;
struct sigaction g_core_interrupt {};  // the core's handler, called first
// The wake: ignored by default, so that one that comes late does nothing.
constexpr int kWake = SIGURG;
bool g_wake_installed = false;
struct sigaction g_wake_before {};

// Whether a signal was sent by a thread of this process (pthread_kill).
bool sent_here(const siginfo_t *info) { return info && info->si_code == SI_TKILL && info->si_pid == getpid(); }

// Python acts on its interrupt in the loop of its own thread only when it
// was told on that thread: one told on another thread waits for the next
// signal there.
void interrupt_in_python(int sig, siginfo_t *info, void *context) {
  const int saved = errno;
  // One passed on below from another thread, for which the core's handler
  // has already run.
  if (sent_here(info)) {
    PyErr_SetInterrupt();
    errno = saved;
    return;
  }
  if (g_core_interrupt.sa_flags & SA_SIGINFO)
    g_core_interrupt.sa_sigaction(sig, info, context);
  else
    g_core_interrupt.sa_handler(sig);
  PyErr_SetInterrupt();
  // A sleep or a read of the Python thread ends only when the signal comes
  // to that thread: one that came to another thread is passed on.
  if (!pthread_equal(pthread_self(), g_python_thread)) pthread_kill(g_python_thread, SIGINT);
  errno = saved;
}

void wake_python(int sig, siginfo_t *info, void *context) {
  // The module's own wake; another sender's signal goes where it went
  // before.
  if (sent_here(info)) {
    PyErr_SetInterrupt();
    return;
  }
  if (g_wake_before.sa_flags & SA_SIGINFO)
    g_wake_before.sa_sigaction(sig, info, context);
  else if (g_wake_before.sa_handler != SIG_DFL && g_wake_before.sa_handler != SIG_IGN)
    g_wake_before.sa_handler(sig);
}

// The core's notice of an interrupt asked for through JIX_BailOut(1), on
// the thread that asked.
void interrupt_from_core() {
  std::lock_guard lock(g_routine_mutex);
  if (g_routine_depth == 0 || !g_interrupt_ready) return;
  if (g_wake_installed && !pthread_equal(pthread_self(), g_python_thread))
    pthread_kill(g_python_thread, kWake);
  else
    PyErr_SetInterrupt();
}

// Makes Python's own handler of SIGINT its KeyboardInterrupt one, while the
// process keeps its disposition of the signal (without a handler of the
// core's the key still ends the process, as it did), and asks the core for
// its notices.
void prepare_interrupt() {
  struct sigaction core {};
  if (sigaction(SIGINT, nullptr, &core) != 0) return;
  g_python_thread = pthread_self();
  Ref signal_module(PyImport_ImportModule("signal"));
  Ref set(signal_module ? PyObject_GetAttrString(signal_module.get(), "signal") : nullptr);
  Ref handler(signal_module ? PyObject_GetAttrString(signal_module.get(), "default_int_handler") : nullptr);
  Ref done(set && handler ? PyObject_CallFunction(set.get(), "iO", SIGINT, handler.get()) : nullptr);
  sigaction(SIGINT, &core, nullptr);
  g_interrupt_ready = static_cast<bool>(done);
  PyErr_Clear();
  if (g_interrupt_ready) JIX_InterruptListenerAdd(interrupt_from_core);
}

// With g_routine_mutex held.
void arm_interrupt() {
  if (g_routine_depth == 0 || !g_interrupt_ready) return;
  if (!g_wake_installed) {
    struct sigaction wake {};
    wake.sa_sigaction = wake_python;
    sigemptyset(&wake.sa_mask);
    // Without SA_RESTART the call it ends returns to Python.
    wake.sa_flags = SA_SIGINFO;
    g_wake_installed = sigaction(kWake, &wake, &g_wake_before) == 0;
  }
  if (g_bridge_installed) return;
  struct sigaction now {};
  if (sigaction(SIGINT, nullptr, &now) != 0) return;
  if (!(now.sa_flags & SA_SIGINFO) && (now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN)) return;
  g_core_interrupt = now;
  struct sigaction bridge = now;
  bridge.sa_sigaction = interrupt_in_python;
  // Without SA_RESTART a blocking read returns to Python, which then
  // raises the exception (or reads again when there is none).
  bridge.sa_flags = (now.sa_flags | SA_SIGINFO) & ~SA_RESTART;
  g_bridge_installed = sigaction(SIGINT, &bridge, nullptr) == 0;
}

// With g_routine_mutex held.
void disarm_interrupt() {
  if (g_wake_installed) {
    sigaction(kWake, &g_wake_before, nullptr);
    g_wake_installed = false;
  }
  if (g_bridge_installed) {
    sigaction(SIGINT, &g_core_interrupt, nullptr);
    g_bridge_installed = false;
  }
  // An interrupt Python has not acted on yet would raise in the next
  // routine: it is taken here, and the core's pending interrupt stops the
  // program.
  if (g_interrupt_ready && !PyErr_Occurred() && PyErr_CheckSignals() < 0) PyErr_Clear();
}

// The span of one routine of the module.
struct InterruptBridge {
  InterruptBridge() {
    std::lock_guard lock(g_routine_mutex);
    if (++g_routine_depth == 1) arm_interrupt();
  }
  ~InterruptBridge() {
    std::lock_guard lock(g_routine_mutex);
    if (--g_routine_depth == 0) disarm_interrupt();
  }
  InterruptBridge(const InterruptBridge &) = delete;
  InterruptBridge &operator=(const InterruptBridge &) = delete;
};

void start() {
  if (!g_started) {
    g_started = true;
    // numpy's extension modules are not linked against the interpreter's
    // library: its symbols must be global before they load.
    dlopen("libpython3.11.so.1.0", RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD | RTLD_NODELETE);
    PyConfig config;
    PyConfig_InitPythonConfig(&config);
    config.parse_argv = 0;
    config.install_signal_handlers = 0;
    // The process's C streams are the core's: Python must not re-buffer
    // them (unbuffering a stdin already read from loses its pending input).
    config.configure_c_stdio = 0;
    PyStatus st = PyConfig_SetBytesString(&config, &config.home, JIX_PY_HOME);
    if (!PyStatus_Exception(st)) st = PyConfig_SetBytesArgv(&config, 0, nullptr);
    if (!PyStatus_Exception(st)) st = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(st)) g_block.fail(M_GENERIC2, "Exception", st.err_msg ? st.err_msg : "Unknown error.");
    prepare_interrupt();
    {
      std::lock_guard lock(g_routine_mutex);
      arm_interrupt();
    }
    if (numpy_import() < 0) {
      PyErr_Print();
      PyErr_SetString(PyExc_ImportError, kNumpyFailure);
    } else {
      g_numpy_ok = true;
    }
  }
  check_error();
  if (!g_numpy_ok) g_block.fail(M_GENERIC2, "Exception", kNumpyFailure);
}

std::string text_arg(JIX_VPTR v) {
  JIX_VPTR tmp = nullptr;
  JIX_STRING *s = JIX_VarGet1EltStringDesc(v, &tmp, 0);
  jixmod::Temp hold = jixmod::Temp::if_temp(tmp, v);
  return s->slen ? std::string(s->s, static_cast<size_t>(s->slen)) : std::string();
}

Ref import(const char *name) {
  Ref m(PyImport_ImportModule(name));
  check_error();
  if (!m) g_block.fail(M_BADMODULE, name);
  return m;
}

// The object an id stands for (a borrowed reference); -1 is the global
// namespace: builtins when it has the name, else __main__.
PyObject *resolve(JIX_MEMINT id, const char *name, Ref &holder) {
  if (id == -1) {
    Ref b = import("builtins");
    if (name && PyObject_HasAttrString(b.get(), name)) {
      holder.reset(b.release());
    } else {
      Ref m = import("__main__");
      holder.reset(m.release());
    }
    return holder.get();
  }
  if (id == 0) return nullptr;
  auto it = id_table().find(id);
  if (it == id_table().end()) invalid_object();
  return it->second.object;
}

// An id argument: an integer, or a PYTHON object standing for its id.
JIX_MEMINT id_arg(JIX_VPTR v) {
  if (v->type == JIX_TYP_OBJREF && !(v->flags & JIX_VAR_NOSCALAR_MASK) && v->value.hvid != 0) {
    jixmod::Temp idv = jixmod::call_function_method(v->value.hvid, "GETPYID", 0, nullptr);
    return JIX_MEMINTScalar(idv.get());
  }
  return JIX_MEMINTScalar(v);
}

// ---- Nesting ------------------------------------------------------------

// A list, tuple or dict (a LIST or HASH the other way) is converted with
// the values it holds, a level of the C stack for each level of nesting: a
// container that holds itself is refused, as is one nested deeper than
// any ordinary data or than the thread's stack holds (the room kept covers
// the calls into the interpreter between two levels), each with a message
// that says so.
constexpr int kMaxNesting = 10000;
constexpr size_t kStackReserve = size_t{256} << 10;

// One container being converted, while it is: the path from the outermost.
class Nesting {
 public:
  Nesting(const void *container, const char *what, const char *kind) {
    auto &path = open_containers();
    if (std::find(path.begin(), path.end(), container) != path.end())
      g_block.fail(M_GENERIC2, what, (std::string("a ") + kind + " that contains itself").c_str());
    if (path.size() >= static_cast<size_t>(kMaxNesting))
      g_block.fail(M_GENERIC2, what, ("nested more than " + std::to_string(kMaxNesting) + " deep").c_str());
    if (jixmod::stack_short(kStackReserve))
      g_block.fail(
          M_GENERIC2, what,
          ("nested more than " + std::to_string(path.size()) + " deep, more than the thread's stack holds").c_str());
    path.push_back(container);
  }
  ~Nesting() { open_containers().pop_back(); }
  Nesting(const Nesting &) = delete;
  Nesting &operator=(const Nesting &) = delete;

 private:
  static std::vector<const void *> &open_containers() {
    static std::vector<const void *> path;
    return path;
  }
};

// ---- Python to the language --------------------------------------------

JIX_VPTR to_var(PyObject *o);

// Wraps any Python object in a PYTHON object of the language holding its
// id (and, for shared data, the pointer that keeps the data alive). The
// class takes its own reference; the module adds none.
JIX_VPTR wrap_object(PyObject *o, JIX_HVID heap = 0) {
  JIX_MEMINT id = id_of(o);
  struct Forget {
    JIX_MEMINT id;
    ~Forget() { forget_unheld(id); }
  } forget{id};
  jixmod::Temp cls(JIX_StrToSTRING("PYTHON"));
  jixmod::Temp idv(JIX_GettmpMEMINT(id));
  jixmod::Temp ptr;
  JIX_VPTR args[3] = {cls.get(), idv.get(), nullptr};
  int argc = 2;
  if (heap) {
    ptr = jixmod::Temp(JIX_GettmpPtr(heap));
    args[argc++] = ptr.get();
  }
  return JIX_ObjNew(argc, args, nullptr);
}

// Gives back the reference a language array over numpy data holds.
void array_release(UCHAR *, JIX_FILEINT word) {
  PyObject *a = reinterpret_cast<PyObject *>(static_cast<intptr_t>(word));
  Py_XDECREF(a);
}

JIX_ARRAY_FREE_CB as_free_cb(void (*cb)(UCHAR *, JIX_FILEINT)) {
  return reinterpret_cast<JIX_ARRAY_FREE_CB>(reinterpret_cast<void (*)()>(cb));
}

// The language type of a numpy element type, by kind and size (C long is
// 64 bits here: int32 is NPY_INT and int64 NPY_LONG); 0 when refused.
int lang_type_of(PyArray_Descr *d) {
  if (d->type_num == NPY_BOOL) return JIX_TYP_BYTE;
  const int size = static_cast<int>(d->elsize);
  switch (d->kind) {
    case 'i':
      return size == 1   ? JIX_TYP_BYTE
             : size == 2 ? JIX_TYP_INT
             : size == 4 ? JIX_TYP_LONG
             : size == 8 ? JIX_TYP_LONG64
                         : 0;
    case 'u':
      return size == 1   ? JIX_TYP_BYTE
             : size == 2 ? JIX_TYP_UINT
             : size == 4 ? JIX_TYP_ULONG
             : size == 8 ? JIX_TYP_ULONG64
                         : 0;
    case 'f': return size == 4 ? JIX_TYP_FLOAT : size == 8 ? JIX_TYP_DOUBLE : 0;
    case 'c': return size == 8 ? JIX_TYP_COMPLEX : size == 16 ? JIX_TYP_DCOMPLEX : 0;
    default: return 0;
  }
}

JIX_VPTR array_to_var(PyObject *o) {
  Ref arr;
  bool scalar = false;
  if (PyArray_Check(o)) {
    arr.reset(o);
    Py_INCREF(o);
    scalar = PyArray_NDIM(reinterpret_cast<PyArrayObject *>(o)) == 0;
  } else {
    arr.reset(PyArray_FromScalar(o, nullptr));
    check_error();
    scalar = true;
  }
  auto *a = reinterpret_cast<PyArrayObject *>(arr.get());
  const int type = lang_type_of(PyArray_DESCR(a));
  if (!type) g_block.fail(M_GENERIC, "Unable to convert Python type");
  if (static_cast<int>(PyArray_ITEMSIZE(a)) != JIX_TypeSizeFunc(type))
    g_block.fail(M_GENERIC, "Python type does not match JIX type size");
  const bool boolean = PyArray_TYPE(a) == NPY_BOOL;
  // The language has no empty arrays: an empty one arrives as !NULL.
  if (!scalar && PyArray_SIZE(a) == 0) return JIX_GettmpNULL();
  // The language reads one C-ordered, aligned block in native byte order:
  // any other layout is made so first (a copy, not shared).
  if (!PyArray_ISCARRAY(a) || !PyArray_ISNOTSWAPPED(a)) {
    PyArray_Descr *native = PyArray_DescrNewByteorder(PyArray_DESCR(a), NPY_NATIVE);
    check_error();
    arr.reset(PyArray_FromAny(arr.get(), native, 0, 0, NPY_ARRAY_CARRAY | NPY_ARRAY_ENSURECOPY, nullptr));
    check_error();
    a = reinterpret_cast<PyArrayObject *>(arr.get());
  }
  JIX_VPTR result;
  if (scalar) {
    result = JIX_Gettmp();
    std::memcpy(&result->value, PyArray_DATA(a), static_cast<size_t>(PyArray_ITEMSIZE(a)));
    result->type = static_cast<UCHAR>(type);
  } else {
    const int nd = PyArray_NDIM(a);
    JIX_MEMINT dims[JIX_MAX_ARRAY_DIM];
    int n = nd;
    if (nd > JIX_MAX_ARRAY_DIM) {
      JIX_MessageFromBlock(g_block.handle(), M_GENERIC, MSG_INFO | MSG_ATTR_QUIET,
                           "Number of dimensions exceeds JIX maximum. Converting to vector");
      dims[0] = static_cast<JIX_MEMINT>(PyArray_SIZE(a));
      n = 1;
    } else {
      for (int k = 0; k < nd; ++k) dims[nd - 1 - k] = static_cast<JIX_MEMINT>(PyArray_DIM(a, k));
    }
    result = JIX_ImportArray(n, dims, type, static_cast<UCHAR *>(PyArray_DATA(a)), nullptr, nullptr);
    // The language array holds a reference to the numpy array while it
    // uses its memory.
    JIX_ARRAY *d = result->value.arr;
    d->free_cb = as_free_cb(array_release);
    d->offset = static_cast<JIX_FILEINT>(reinterpret_cast<intptr_t>(arr.release()));
    d->flags |= JIX_ARR_CB_USERDATA;
  }
  if (boolean) result->flags |= JIX_VAR_BOOLEAN;
  return result;
}

JIX_VPTR to_var(PyObject *o) {
  if (!o) g_block.fail(M_GENERIC, "Undefined python object");
  // numpy's string scalars are strings first.
  if (PyArray_Check(o) || (PyArray_IsScalar(o, Generic) && !PyUnicode_Check(o) && !PyBytes_Check(o)))
    return array_to_var(o);
  if (PyBytes_Check(o)) return JIX_StrToSTRING(PyBytes_AsString(o));
  if (PyByteArray_Check(o)) return JIX_StrToSTRING(PyByteArray_AsString(o));
  if (PyUnicode_Check(o)) {
    const char *s = PyUnicode_AsUTF8(o);
    check_error();
    return JIX_StrToSTRING(s);
  }
  if (PyBool_Check(o)) {
    JIX_VPTR b = JIX_GettmpByte(o == Py_True ? 1 : 0);
    b->flags |= JIX_VAR_BOOLEAN;
    return b;
  }
  if (PyLong_Check(o)) {
    int overflow = 0;
    long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
    check_error();
    // Beyond 64 bits the integer stays a Python object.
    if (overflow) return wrap_object(o);
    return JIX_GettmpMEMINT(static_cast<JIX_MEMINT>(v));
  }
  if (PyFloat_Check(o)) return JIX_GettmpDouble(PyFloat_AsDouble(o));
  if (PyComplex_Check(o)) {
    Py_complex c = PyComplex_AsCComplex(o);
    check_error();
    JIX_VPTR r = JIX_Gettmp();
    r->type = JIX_TYP_DCOMPLEX;
    r->value.dcmp = JIX_DCOMPLEX{c.real, c.imag};
    return r;
  }
  if (PyList_Check(o) || PyTuple_Check(o)) {
    Nesting level(o, "Unable to convert Python object", PyList_Check(o) ? "list" : "tuple");
    jixmod::Temp list = jixmod::new_object("LIST", false);
    JIX_HVID lid = list.get()->value.hvid;
    const Py_ssize_t n = PyList_Check(o) ? PyList_Size(o) : PyTuple_Size(o);
    for (Py_ssize_t i = 0; i < n; ++i) {
      PyObject *item = PyList_Check(o) ? PyList_GetItem(o, i) : PyTuple_GetItem(o, i);
      check_error();
      jixmod::Temp v(to_var(item));
      JIX_VPTR args[1] = {v.get()};
      jixmod::call_procedure_method(lid, "ADD", 1, args);
    }
    return list.release();
  }
  if (PyDict_Check(o)) {
    Nesting level(o, "Unable to convert Python object", "dict");
    jixmod::Temp hash = jixmod::new_object("HASH", false);
    JIX_HVID hid = hash.get()->value.hvid;
    Py_ssize_t pos = 0;
    PyObject *key = nullptr, *value = nullptr;
    while (PyDict_Next(o, &pos, &key, &value)) {
      jixmod::Temp k(to_var(key));
      if (k.get()->flags & JIX_VAR_NULL) k = jixmod::Temp(JIX_StrToSTRING("__PyNone__"));
      jixmod::Temp v(to_var(value));
      JIX_VPTR args[2] = {k.get(), v.get()};
      jixmod::call_procedure_method(hid, "SET", 2, args);
    }
    return hash.release();
  }
  if (o == Py_None) return JIX_GettmpNULL();
  if (PyObject_HasAttrString(o, "hvid")) {
    Ref h(PyObject_GetAttrString(o, "hvid"));
    check_error();
    int overflow = 0;
    long long v = PyLong_AsLongLongAndOverflow(h.get(), &overflow);
    check_error();
    if (overflow) g_block.fail(M_GENERIC2, "Unable to convert Python object", "hvid does not fit 64 bits");
    return JIX_GettmpObjRef(static_cast<JIX_HVID>(v));
  }
  check_error();
  return wrap_object(o);
}

// ---- The language to Python ---------------------------------------------

// How language arrays travel: over the language data for a call, as a copy,
// or shared for as long as both sides hold them.
enum class Mode { call, copy, share };

// Arrays lent to Python for the length of a call: the variable and the
// numpy array over its data.
struct Lent {
  JIX_VPTR var;
  PyObject *array;
};

struct Conversion {
  Mode mode;
  std::vector<Lent> *lent = nullptr;  // call mode
  JIX_HVID heap = 0;                  // share mode: the pointer made or reused
};

PyObject *to_py(JIX_VPTR v, Conversion &c);

int npy_type_of(int type) {
  switch (type) {
    case JIX_TYP_BYTE: return NPY_UBYTE;
    case JIX_TYP_INT: return NPY_INT16;
    case JIX_TYP_UINT: return NPY_UINT16;
    case JIX_TYP_LONG: return NPY_INT32;
    case JIX_TYP_ULONG: return NPY_UINT32;
    case JIX_TYP_LONG64: return NPY_INT64;
    case JIX_TYP_ULONG64: return NPY_UINT64;
    case JIX_TYP_FLOAT: return NPY_FLOAT32;
    case JIX_TYP_DOUBLE: return NPY_FLOAT64;
    case JIX_TYP_COMPLEX: return NPY_COMPLEX64;
    case JIX_TYP_DCOMPLEX: return NPY_COMPLEX128;
    default: return -1;
  }
}

const char *name_of(JIX_VPTR v) { return JIX_VarName(v); }

// Shared numeric data live outside the heap that a session reset frees:
// the block (header and data) a shared variable gave up is owned by this
// module and counted, one count for the heap variable's header over it, one
// for each language alias of it and one for each numpy base over it. The
// alias and the base also hold the pointer heap variable (the one the
// PYTHON object keeps), until a reset frees the heap; after it their
// identifier may name another variable and is no longer touched.
struct SharedBlock {
  JIX_ARRAY *block;
  JIX_HVID heap;
  bool linked;
  long count;
};
// The table is never destroyed: Python, never finalised, may hold blocks
// until the process ends, and they stay reachable from here.
std::unordered_map<JIX_FILEINT, SharedBlock> &shared_blocks() {
  using Table = std::unordered_map<JIX_FILEINT, SharedBlock>;
  alignas(Table) static unsigned char storage[sizeof(Table)];
  static Table *t = ::new (static_cast<void *>(storage)) Table();
  return *t;
}
JIX_FILEINT g_next_block = 0;

// Frees the block with its last count: an imported block's data go back
// through the block's own callback.
void block_drop(UCHAR *, JIX_FILEINT key) {
  auto it = shared_blocks().find(key);
  if (it == shared_blocks().end() || --it->second.count > 0) return;
  JIX_ARRAY *b = it->second.block;
  shared_blocks().erase(it);
  UCHAR *data = b->data;
  const JIX_ARRAY_FREE_CB cb = (b->flags & JIX_ARR_IMPORTED) ? b->free_cb : nullptr;
  const bool userdata_form = b->flags & JIX_ARR_CB_USERDATA;
  const JIX_FILEINT word = b->offset;
  JIX_MemFree(b, "shared array data", MSG_RET);
  if (!data || !cb) return;
  if (userdata_form) {
    reinterpret_cast<JIX_ARRAY_FREE_CB_USERDATA>(reinterpret_cast<void (*)()>(cb))(data, word);
  } else {
    int ok = 1;
    cb(data, &ok, MSG_RET, nullptr);
  }
}

// Drops what an alias or a numpy base holds: its hold on the heap variable
// (while the heap it was made in lives) and its count of the block.
void link_drop(UCHAR *, JIX_FILEINT key) {
  auto it = shared_blocks().find(key);
  if (it == shared_blocks().end()) return;
  JIX_HVID id = it->second.heap;
  if (it->second.linked && JIX_HeapVarHashFind(id)) JIX_HeapDecrRefCount(&id, 1);
  block_drop(nullptr, key);
}

// Takes a hold on the block's heap variable and a count of the block.
void link_take(SharedBlock &b) {
  ++b.count;
  if (b.linked && JIX_HeapVarHashFind(b.heap)) JIX_HeapIncrRefCount(&b.heap, 1);
}

// A capsule standing for one link to a shared block: the base of a numpy
// array over its data.
PyObject *block_capsule(JIX_FILEINT key) {
  SharedBlock &b = shared_blocks().at(key);
  link_take(b);
  PyObject *cap = PyCapsule_New(reinterpret_cast<void *>(static_cast<intptr_t>(key)), "jix.shared", [](PyObject *p) {
    auto k = static_cast<JIX_FILEINT>(reinterpret_cast<intptr_t>(PyCapsule_GetPointer(p, "jix.shared")));
    link_drop(nullptr, k);
  });
  if (!cap) {
    link_drop(nullptr, key);
    check_error();
  }
  return cap;
}

// Moves the data of an array variable into a module-owned block under a
// POINTER heap variable and makes the variable an alias over the same data
// (or finds the block of an earlier share); the block's key.
JIX_FILEINT share_data(JIX_VPTR v) {
  JIX_ARRAY *a = v->value.arr;
  if (a->free_cb == as_free_cb(link_drop) && (a->flags & JIX_ARR_CB_USERDATA) && shared_blocks().count(a->offset))
    return a->offset;
  JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, v, JIX_HEAPVAR_NEW_STEAL, MSG_LONGJMP);
  JIX_ARRAY *block = hv->var.value.arr;
  const JIX_FILEINT key = ++g_next_block;
  auto *header =
      static_cast<JIX_ARRAY *>(JIX_MemAlloc(JIX_ARRAY_HEADER_LENGTH, "Unable to allocate memory", MSG_RET));
  auto *alias =
      static_cast<JIX_ARRAY *>(JIX_MemAlloc(JIX_ARRAY_HEADER_LENGTH, "Unable to allocate memory", MSG_RET));
  if (!header || !alias) {
    // The heap variable keeps the data; its pointer is dropped at once.
    if (header) JIX_MemFree(header, "shared array header", MSG_RET);
    if (alias) JIX_MemFree(alias, "shared array header", MSG_RET);
    JIX_HVID id = hv->hvid;
    JIX_HeapDecrRefCount(&id, 1);
    g_block.fail(M_GENERIC, "Unable to allocate memory");
  }
  shared_blocks().emplace(key, SharedBlock{block, hv->hvid, true, 2});  // the heap's header and the alias
  // The heap variable's header over the block: imported, counted here.
  std::memcpy(header, block, JIX_ARRAY_HEADER_LENGTH);
  header->flags = static_cast<UCHAR>((block->flags & ~JIX_ARR_CB_USERDATA) | JIX_ARR_IMPORTED | JIX_ARR_CB_USERDATA);
  header->free_cb = as_free_cb(block_drop);
  header->offset = key;
  hv->var.value.arr = header;
  std::memcpy(alias, header, JIX_ARRAY_HEADER_LENGTH);
  alias->free_cb = as_free_cb(link_drop);
  const UCHAR temp = v->flags & JIX_VAR_TEMP;
  v->type = hv->var.type;
  v->flags = static_cast<UCHAR>((hv->var.flags & ~JIX_VAR_TEMP) | temp);
  v->value.arr = alias;  // the heap variable's first reference is the alias's
  return key;
}

PyObject *numeric_to_py(JIX_VPTR v, Conversion &c) {
  const int t = npy_type_of(v->type);
  if (!(v->flags & JIX_VAR_ARRAY)) {
    Ref z(PyArray_SimpleNew(0, nullptr, t));
    check_error();
    std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject *>(z.get())), &v->value,
                static_cast<size_t>(JIX_TypeSizeFunc(v->type)));
    PyObject *s = PyArray_Return(reinterpret_cast<PyArrayObject *>(z.release()));
    check_error();
    return s;
  }
  JIX_ARRAY *a = v->value.arr;
  npy_intp dims[JIX_MAX_ARRAY_DIM];
  const int nd = a->n_dim;
  for (int k = 0; k < nd; ++k) dims[nd - 1 - k] = static_cast<npy_intp>(a->dim[k]);
  Mode mode = c.mode;
  // A read-only variable is never lent or shared: its data cannot move
  // into a heap variable, and Python must not write it.
  if (v->flags & JIX_VAR_READONLY) mode = Mode::copy;
  if (mode == Mode::copy) {
    Ref r(PyArray_SimpleNew(nd, dims, t));
    check_error();
    std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject *>(r.get())), a->data, static_cast<size_t>(a->arr_len));
    return r.release();
  }
  Ref r(PyArray_New(&PyArray_Type, nd, dims, t, nullptr, a->data, 0, NPY_ARRAY_CARRAY, nullptr));
  check_error();
  if (mode == Mode::call) {
    if (c.lent) c.lent->push_back({v, r.get()});
    return r.release();
  }
  const JIX_FILEINT key = share_data(v);
  PyObject *cap = block_capsule(key);
  if (PyArray_SetBaseObject(reinterpret_cast<PyArrayObject *>(r.get()), cap) < 0) check_error();
  SharedBlock &b = shared_blocks().at(key);
  if (b.linked && JIX_HeapVarHashFind(b.heap)) {
    JIX_HeapIncrRefCount(&b.heap, 1);  // the caller's
    c.heap = b.heap;
  }
  return r.release();
}

bool is_a(JIX_VPTR obj, const char *cls) {
  jixmod::Temp name(JIX_StrToSTRING(cls));
  JIX_VPTR args[2] = {obj, name.get()};
  jixmod::Temp r(JIX_ObjIsA(2, args, nullptr));
  return JIX_LongScalar(r.get()) != 0;
}

PyObject *object_to_py(JIX_VPTR v) {
  if (v->flags & JIX_VAR_ARRAY) {
    if (v->value.arr->n_elts > 1) g_block.fail(M_GENERIC2, "Cannot convert JIX object arrays", name_of(v));
  }
  const JIX_HVID hv = (v->flags & JIX_VAR_ARRAY) ? *reinterpret_cast<JIX_HVID *>(v->value.arr->data) : v->value.hvid;
  if (hv == 0 || !JIX_HeapVarHashFind(hv)) Py_RETURN_NONE;
  jixmod::Temp ref(JIX_GettmpObjRef(hv));
  if (is_a(ref.get(), "PYTHON")) {
    // Its id, as its class reports it; a negative id stands for __main__.
    jixmod::Temp idv = jixmod::call_function_method(hv, "GETPYID", 0, nullptr);
    JIX_MEMINT id = JIX_MEMINTScalar(idv.get());
    if (id < 0) return import("__main__").release();
    auto it = id_table().find(id);
    if (it == id_table().end()) invalid_object();
    Py_INCREF(it->second.object);
    return it->second.object;
  }
  Conversion copy{Mode::copy};
  const bool list = is_a(ref.get(), "LIST");
  if (!list && !is_a(ref.get(), "HASH"))
    g_block.fail(M_GENERIC2, "Unable to convert JIX object to a Python object", name_of(v));
  Nesting level(JIX_HeapVarHashFind(hv), "Unable to convert JIX object to a Python object", list ? "LIST" : "HASH");
  if (list) {
    jixmod::Temp n = jixmod::call_function_method(hv, "COUNT", 0, nullptr);
    const JIX_LONG count = JIX_LongScalar(n.get());
    Ref list(PyList_New(count));
    check_error();
    char position[] = "\0POSITION";  // SELF first, then the keyword
    for (JIX_LONG i = 0; i < count; ++i) {
      jixmod::Temp at(JIX_GettmpLong(i));
      JIX_VPTR args[1] = {at.get()};
      jixmod::Temp item = jixmod::call_function_method(hv, "GET", 1, args, position);
      PyObject *p = to_py(item.get(), copy);
      PyList_SET_ITEM(list.get(), i, p);
    }
    return list.release();
  }
  {
    Ref dict(PyDict_New());
    check_error();
    jixmod::Temp value(JIX_Gettmp()), key(JIX_Gettmp());
    for (;;) {
      JIX_VPTR args[2] = {value.get(), key.get()};
      jixmod::Temp more = jixmod::call_function_method(hv, "_OVERLOADFOREACH", 2, args);
      if (JIX_LongScalar(more.get()) == 0) break;
      JIX_VPTR k = key.get();
      Ref pk;
      // Only the whole text stands for a None key.
      if (k->type == JIX_TYP_STRING && !(k->flags & JIX_VAR_NOSCALAR_MASK) && k->value.str.slen == 10 &&
          std::memcmp(k->value.str.s, "__PyNone__", 10) == 0) {
        Py_INCREF(Py_None);
        pk.reset(Py_None);
      } else {
        pk.reset(to_py(k, copy));
      }
      // An entry holding !NULL leaves the value variable undefined.
      Ref pv(value.get()->type == JIX_TYP_UNDEF ? Py_NewRef(Py_None) : to_py(value.get(), copy));
      PyDict_SetItem(dict.get(), pk.get(), pv.get());
      check_error();
    }
    return dict.release();
  }
}

// One structure element as a dict of its tags, each converted as a copy.
PyObject *struct_elt_to_py(JIX_STRUCT_DEF *sdef, UCHAR *elt) {
  Ref dict(PyDict_New());
  check_error();
  const int n = JIX_StructNumTags(sdef);
  Conversion copy{Mode::copy};
  for (int i = 0; i < n; ++i) {
    JIX_VPTR tmpl = nullptr;
    const JIX_MEMINT off = JIX_StructTagInfoByIndex(sdef, i, MSG_LONGJMP, &tmpl);
    const char *tag = JIX_StructTagNameByIndex(sdef, i, MSG_LONGJMP, nullptr);
    // A view of the tag over the element's bytes; nothing in it is owned.
    JIX_VARIABLE view{};
    view.type = tmpl->type;
    view.flags = static_cast<UCHAR>(tmpl->flags & (JIX_VAR_ARRAY | JIX_VAR_STRUCT));
    JIX_ARRAY arr{};
    if (tmpl->flags & JIX_VAR_ARRAY) {
      arr = *tmpl->value.arr;
      arr.data = elt + off;
      if (tmpl->flags & JIX_VAR_STRUCT) {
        view.value.s.arr = &arr;
        view.value.s.sdef = tmpl->value.s.sdef;
      } else {
        view.value.arr = &arr;
      }
    } else {
      std::memcpy(&view.value, elt + off, static_cast<size_t>(JIX_TypeSizeFunc(tmpl->type)));
    }
    Ref key(PyUnicode_FromString(tag));
    check_error();
    Ref val(to_py(&view, copy));
    PyDict_SetItem(dict.get(), key.get(), val.get());
    check_error();
  }
  return dict.release();
}

PyObject *to_py(JIX_VPTR v, Conversion &c) {
  if (!v || (v->type == JIX_TYP_UNDEF && !(v->flags & JIX_VAR_NULL)))
    g_block.fail(M_GENERIC2, "Variable is undefined", v ? name_of(v) : "<undefined>");
  if (v->flags & JIX_VAR_NULL) Py_RETURN_NONE;
  switch (v->type) {
    case JIX_TYP_STRING: {
      if (!(v->flags & JIX_VAR_ARRAY)) {
        PyObject *s = PyUnicode_FromStringAndSize(v->value.str.slen ? v->value.str.s : "", v->value.str.slen);
        check_error();
        return s;
      }
      const JIX_MEMINT n = v->value.arr->n_elts;
      const auto *s = reinterpret_cast<const JIX_STRING *>(v->value.arr->data);
      Ref list(PyList_New(n));
      check_error();
      for (JIX_MEMINT i = 0; i < n; ++i) {
        PyObject *u = PyUnicode_FromStringAndSize(s[i].slen ? s[i].s : "", s[i].slen);
        check_error();
        PyList_SET_ITEM(list.get(), i, u);
      }
      return list.release();
    }
    case JIX_TYP_STRUCT: {
      JIX_ARRAY *a = v->value.s.arr;
      JIX_STRUCT_DEF *sdef = v->value.s.sdef;
      if (a->n_elts == 1) return struct_elt_to_py(sdef, a->data);
      Ref list(PyList_New(a->n_elts));
      check_error();
      for (JIX_MEMINT i = 0; i < a->n_elts; ++i)
        PyList_SET_ITEM(list.get(), i, struct_elt_to_py(sdef, a->data + i * a->elt_len));
      return list.release();
    }
    case JIX_TYP_PTR: g_block.fail(M_GENERIC2, "Type POINTER is not supported", name_of(v));
    case JIX_TYP_OBJREF: return object_to_py(v);
    default: break;
  }
  if (npy_type_of(v->type) < 0) g_block.fail(M_GENERIC2, "Unable to convert type", name_of(v));
  if (v->flags & JIX_VAR_FILE) g_block.fail(M_GENERIC2, "Unable to wrap an ASSOC variable", name_of(v));
  return numeric_to_py(v, c);
}

// After a call: an array Python kept beyond it moves its language data
// into a pointer heap variable that the numpy array's base now holds.
void keep_lent(std::vector<Lent> &lent) {
  for (const Lent &l : lent) {
    if (Py_REFCNT(l.array) <= 1) continue;
    auto *arr = reinterpret_cast<PyArrayObject *>(l.array);
    if (PyArray_BASE(arr)) continue;
    if (!(l.var->flags & JIX_VAR_ARRAY) || l.var->value.arr->data != PyArray_DATA(arr)) continue;
    const JIX_FILEINT key = share_data(l.var);
    PyObject *cap = block_capsule(key);
    if (PyArray_SetBaseObject(arr, cap) < 0) check_error();
  }
}

// ---- The routines -----------------------------------------------------------

// Starts Python and finds the object an id and attribute name stand for;
// an id that stands for nothing is an invalid object.
PyObject *started_target(JIX_MEMINT id, const std::string &name, Ref &holder) {
  start();
  PyObject *target = resolve(id, name.c_str(), holder);
  if (!target) invalid_object();
  return target;
}

template <class Body> auto guarded(Body &&body) -> decltype(body()) {
  InterruptBridge interrupt;
  return jixmod::guard(
      std::forward<Body>(body), [](std::exception_ptr) {}, [] { g_block.fail(M_GENERIC, "Unknown error"); });
}

// The variables passed on by name through an _EXTRA of keyword names, as
// (lower-case name, variable) pairs; any other keyword is ignored.
std::vector<std::pair<std::string, JIX_VPTR>> extra_keywords(int argc, JIX_VPTR argv[], const char *argk,
                                                             std::vector<JIX_VPTR> &positional) {
  std::vector<std::pair<std::string, JIX_VPTR>> out;
  const char *p = argk;
  bool seen_keyword = false;
  for (int i = 0; i < argc; ++i) {
    if (!p || *p == '\0') {
      positional.push_back(argv[i]);
      if (p) ++p;
      continue;
    }
    const char *written = p;
    p += std::strlen(p) + 1;
    const bool first = !seen_keyword;
    seen_keyword = true;
    if (!first || std::strcmp(written, "0") != 0) continue;
    JIX_VPTR names = argv[i];
    if (names->type != JIX_TYP_STRING) continue;
    const bool array = names->flags & JIX_VAR_ARRAY;
    const JIX_MEMINT n = array ? names->value.arr->n_elts : 1;
    const JIX_STRING *s = array ? reinterpret_cast<const JIX_STRING *>(names->value.arr->data) : &names->value.str;
    for (JIX_MEMINT k = 0; k < n; ++k) {
      if (s[k].slen == 0) continue;
      jixmod::Temp name(JIX_StrToSTRING(std::string(s[k].s, static_cast<size_t>(s[k].slen)).c_str()));
      jixmod::Temp one(JIX_GettmpLong(1));
      JIX_VPTR fargs[2] = {name.get(), one.get()};
      char fkw[] = "\0REF_EXTRA";
      JIX_VPTR var = JIX_scope_varfetch(2, fargs, fkw);
      std::string lower(s[k].s, static_cast<size_t>(std::min<JIX_MEMINT>(s[k].slen, 1007)));
      for (char &ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      out.emplace_back(lower, var);
    }
  }
  return out;
}

JIX_VPTR python_callmethod(int argc, JIX_VPTR argv[], char *argk) {
  return guarded([&] {
    std::vector<JIX_VPTR> positional;
    auto keywords = extra_keywords(argc, argv, argk, positional);
    const int n_pos = static_cast<int>(positional.size());
    if (n_pos < 3) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    JIX_MEMINT id = id_arg(positional[0]);
    std::string name = text_arg(positional[1]);
    JIX_LONG count = JIX_LongScalar(positional[2]);
    if (count < 0 || count > n_pos - 3) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    Ref holder;
    PyObject *target = started_target(id, name, holder);
    Ref fn(PyObject_GetAttrString(target, name.c_str()));
    check_error();
    if (!fn) g_block.fail(M_GENERIC2, "Python object does not have method", name.c_str());
    std::vector<Lent> lent;
    Conversion call{Mode::call, &lent};
    Ref kw(PyDict_New());
    check_error();
    for (auto &[key, var] : keywords) {
      Ref value(to_py(var, call));
      check_error();
      PyDict_SetItemString(kw.get(), key.c_str(), value.get());
      check_error();
    }
    Ref args(PyTuple_New(count));
    check_error();
    for (JIX_LONG i = 0; i < count; ++i) {
      PyObject *item = to_py(positional[static_cast<size_t>(i) + 3], call);
      check_error();
      PyTuple_SET_ITEM(args.get(), i, item);
    }
    Ref result(PyObject_Call(fn.get(), args.get(), kw.get()));
    // Arrays Python kept beyond the call keep the language data alive.
    keep_lent(lent);
    args.reset(nullptr);
    kw.reset(nullptr);
    fn.reset(nullptr);
    check_error();
    return to_var(result.get());
  });
}

JIX_VPTR python_getattr(int, JIX_VPTR argv[]) {
  return guarded([&] {
    JIX_MEMINT id = id_arg(argv[0]);
    std::string name = text_arg(argv[1]);
    Ref holder;
    PyObject *target = started_target(id, name, holder);
    Ref a(PyObject_GetAttrString(target, name.c_str()));
    check_error();
    if (!a) g_block.fail(M_GENERIC2, "Unknown attribute", name.c_str());
    return to_var(a.get());
  });
}

JIX_VPTR python_hasattr(int, JIX_VPTR argv[]) {
  return guarded([&] {
    JIX_MEMINT id = id_arg(argv[0]);
    std::string name = text_arg(argv[1]);
    Ref holder;
    PyObject *target = started_target(id, name, holder);
    int has = PyObject_HasAttrString(target, name.c_str());
    check_error();
    return JIX_GettmpByte(has ? 1 : 0);
  });
}

JIX_VPTR python_import(int, JIX_VPTR argv[]) {
  return guarded([&] {
    std::string name = text_arg(argv[0]);
    start();
    Ref m = import(name.c_str());
    return to_var(m.get());
  });
}

JIX_VPTR python_run(int, JIX_VPTR argv[]) {
  return guarded([&] {
    std::string code = text_arg(argv[0]);
    // The single-statement mode ends a compound statement at a line end.
    if (!code.empty() && code.back() != '\n') code += '\n';
    start();
    Ref m = import("__main__");
    PyObject *dict = PyModule_GetDict(m.get());
    Ref r(PyRun_StringFlags(code.c_str(), Py_single_input, dict, dict, nullptr));
    check_error();
    if (!r) g_block.fail(M_GENERIC, code.c_str());
    return to_var(r.get());
  });
}

JIX_VPTR python_wrap(int, JIX_VPTR argv[]) {
  return guarded([&] {
    start();
    Conversion share{Mode::share};
    Ref o(to_py(argv[0], share));
    check_error();
    JIX_HVID heap = share.heap;
    // The hold the conversion gave the caller passes to the PYTHON object.
    struct Drop {
      JIX_HVID id;
      ~Drop() {
        if (id && JIX_HeapVarHashFind(id)) JIX_HeapDecrRefCount(&id, 1);
      }
    } drop{heap};
    return wrap_object(o.get(), heap);
  });
}

void python_ref(JIX_VPTR v, bool up) {
  JIX_MEMINT id = id_arg(v);
  if (id == 0) return;
  start();
  auto it = id_table().find(id);
  if (it == id_table().end()) invalid_object();
  Held &h = it->second;
  if (up) {
    ++h.holds;
    Py_INCREF(h.object);
    return;
  }
  // A decrement beyond the language's own holds would take Python's.
  if (h.holds == 0) invalid_object();
  PyObject *o = h.object;
  if (--h.holds == 0) id_table().erase(it);
  Py_DECREF(o);
  check_error();
}

void python_incref(int, JIX_VPTR argv[]) {
  guarded([&] { python_ref(argv[0], true); });
}
void python_decref(int, JIX_VPTR argv[]) {
  guarded([&] { python_ref(argv[0], false); });
}

void python_setattr(int, JIX_VPTR argv[]) {
  guarded([&] {
    JIX_MEMINT id = id_arg(argv[0]);
    std::string name = text_arg(argv[1]);
    Ref holder;
    PyObject *target = started_target(id, name, holder);
    Conversion copy{Mode::copy};
    Ref value(to_py(argv[2], copy));
    check_error();
    if (value) PyObject_SetAttrString(target, name.c_str(), value.get());
    check_error();
  });
}

}  // namespace

// A session reset (plain or full), called before the heap is freed. Every
// PYTHON object goes without its CLEANUP: the holds the language had on
// Python objects are given back. The shared blocks Python still holds live
// on under their numpy arrays; their heap variables are about to go, and the
// identifiers are reused by the next session.
extern "C" JIX_EXPORT int JIX_ResetSession(void) {
  for (auto &[key, b] : shared_blocks()) b.linked = false;
  if (!g_started) return 1;
  std::vector<std::pair<PyObject *, long>> holds;
  for (auto &[id, h] : id_table()) holds.emplace_back(h.object, h.holds);
  id_table().clear();
  for (auto &[o, n] : holds)
    for (long k = 0; k < n; ++k) Py_DECREF(o);
  PyErr_Clear();
  return 1;
}

extern "C" JIX_EXPORT int JIX_Load(void) {
  jixmod::note_load();
  if (!g_block.define("JIX_MBLK_PYTHON", g_entries, 3)) return 0;
  using jixmod::kKeywords;
  using jixmod::routine;
  static JIX_SYSFUN_DEF2 functions[] = {
      routine(python_callmethod, "PYTHON_CALLMETHOD", 3, 65535, kKeywords),
      routine(python_getattr, "PYTHON_GETATTR", 2, 2),
      routine(python_hasattr, "PYTHON_HASATTR", 2, 2),
      routine(python_import, "PYTHON_IMPORT", 1, 1),
      routine(python_run, "PYTHON_RUN", 1, 1),
      routine(python_wrap, "PYTHON_WRAP", 1, 1),
  };
  static JIX_SYSFUN_DEF2 procedures[] = {
      routine(python_decref, "PYTHON_DECREF", 1, 1),
      routine(python_incref, "PYTHON_INCREF", 1, 1),
      routine(python_setattr, "PYTHON_SETATTR", 3, 3),
  };
  return jixmod::register_routines(functions, 6, procedures, 3);
}
