// The PYTHON routines: an embedded Python interpreter, started on the first
// routine that needs it and never shut down, reached through object ids
// that this module hands out and checks against its own table.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>

#include <dlfcn.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <unordered_map>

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
  g_block.fail(M_GENERIC2, "Exception", text);
}

int numpy_import() { return _import_array(); }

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

// ---- Python to the language --------------------------------------------

JIX_VPTR to_var(PyObject *o) {
  if (o == Py_None) return JIX_GettmpNULL();
  if (PyBool_Check(o)) return JIX_GettmpByte(o == Py_True ? 1 : 0);
  if (PyLong_Check(o)) {
    int overflow = 0;
    long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
    if (overflow > 0) {
      unsigned long long u = PyLong_AsUnsignedLongLong(o);
      if (PyErr_Occurred()) {
        PyErr_Clear();
        g_block.fail(M_GENERIC2, "Unable to convert Python object", "integer out of range");
      }
      return JIX_GettmpULong64(u);
    }
    if (overflow < 0) g_block.fail(M_GENERIC2, "Unable to convert Python object", "integer out of range");
    check_error();
    if (v >= INT32_MIN && v <= INT32_MAX) return JIX_GettmpLong(static_cast<JIX_LONG>(v));
    return JIX_GettmpLong64(v);
  }
  if (PyFloat_Check(o)) return JIX_GettmpDouble(PyFloat_AsDouble(o));
  if (PyUnicode_Check(o)) {
    const char *s = PyUnicode_AsUTF8(o);
    check_error();
    return JIX_StrToSTRING(s);
  }
  if (PyBytes_Check(o)) return JIX_StrToSTRING(PyBytes_AsString(o));
  // Any other object: a PYTHON object of the language holding its id.
  JIX_MEMINT id = id_of(o);
  jixmod::Temp cls(JIX_StrToSTRING("PYTHON"));
  jixmod::Temp idv(JIX_GettmpLong64(id));
  JIX_VPTR args[2] = {cls.get(), idv.get()};
  struct Forget {
    JIX_MEMINT id;
    ~Forget() { forget_unheld(id); }
  } forget{id};
  return JIX_ObjNew(2, args, nullptr);
}

// ---- The language to Python ---------------------------------------------

PyObject *to_py(JIX_VPTR v) {
  if (v->flags & JIX_VAR_NOSCALAR_MASK)
    g_block.fail(M_GENERIC2, "Unable to convert variable", "only scalars are converted");
  const JIX_ALLTYPES &x = v->value;
  switch (v->type) {
    case JIX_TYP_UNDEF:
      Py_RETURN_NONE;
    case JIX_TYP_BYTE:
      return PyLong_FromLong(x.c);
    case JIX_TYP_INT:
      return PyLong_FromLong(x.i);
    case JIX_TYP_UINT:
      return PyLong_FromUnsignedLong(x.ui);
    case JIX_TYP_LONG:
      return PyLong_FromLong(x.l);
    case JIX_TYP_ULONG:
      return PyLong_FromUnsignedLong(x.ul);
    case JIX_TYP_LONG64:
      return PyLong_FromLongLong(x.l64);
    case JIX_TYP_ULONG64:
      return PyLong_FromUnsignedLongLong(x.ul64);
    case JIX_TYP_FLOAT:
      return PyFloat_FromDouble(x.f);
    case JIX_TYP_DOUBLE:
      return PyFloat_FromDouble(x.d);
    case JIX_TYP_OBJREF: {
      // A PYTHON object of the language: its id, as its class reports it;
      // a negative id stands for __main__.
      if (x.hvid == 0) Py_RETURN_NONE;
      jixmod::Temp idv = jixmod::call_function_method(x.hvid, "GETPYID", 0, nullptr);
      JIX_MEMINT id = JIX_MEMINTScalar(idv.get());
      if (id < 0) return import("__main__").release();
      auto it = id_table().find(id);
      if (it == id_table().end()) invalid_object();
      Py_INCREF(it->second.object);
      return it->second.object;
    }
    case JIX_TYP_STRING:
      return PyUnicode_FromStringAndSize(x.str.slen ? x.str.s : "", x.str.slen);
    default:
      g_block.fail(M_GENERIC2, "Unable to convert variable", "unsupported type");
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
  return jixmod::guard(
      std::forward<Body>(body), [](std::exception_ptr) {},
      [] { g_block.fail(M_GENERIC, "Unknown error"); });
}

JIX_VPTR python_callmethod(int argc, JIX_VPTR argv[], char *) {
  return guarded([&] {
    JIX_MEMINT id = id_arg(argv[0]);
    std::string name = text_arg(argv[1]);
    JIX_LONG count = JIX_LongScalar(argv[2]);
    if (count < 0 || count > argc - 3) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    Ref holder;
    PyObject *target = started_target(id, name, holder);
    Ref fn(PyObject_GetAttrString(target, name.c_str()));
    check_error();
    if (!fn) g_block.fail(M_GENERIC2, "Python object does not have method", name.c_str());
    Ref args(PyTuple_New(count));
    check_error();
    for (JIX_LONG i = 0; i < count; ++i) {
      PyObject *item = to_py(argv[i + 3]);
      check_error();
      PyTuple_SET_ITEM(args.get(), i, item);
    }
    Ref kw(PyDict_New());
    Ref result(PyObject_Call(fn.get(), args.get(), kw.get()));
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
    Ref o(to_py(argv[0]));
    check_error();
    return to_var(o.get());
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
    Ref value(to_py(argv[2]));
    check_error();
    if (value) PyObject_SetAttrString(target, name.c_str(), value.get());
    check_error();
  });
}

}  // namespace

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
