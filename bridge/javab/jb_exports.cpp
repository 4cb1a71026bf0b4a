// The exported JIX_JB* interface of jvmlink. Every framed function writes its
// entry line, checks the session's state, flushes the Java-side log around
// the work, catches every exception and tells failure by a fixed result.
#include "jb_exports.h"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "jb_array.hpp"
#include "jb_except.hpp"
#include "jb_jni.hpp"
#include "jb_jniutil.hpp"
#include "jb_log.hpp"
#include "jb_proxy.hpp"
#include "jb_refl.hpp"
#include "jb_session.hpp"
#include "jb_sig.hpp"

namespace {

// JNI class names use slashes, not dots. JIX_JBGetSessionObject hands this name to
// JIX_JBImportJavaObject together with the session's Java object.
constexpr const char *kSessionObjectClass = "com/quenra/javab/JIXJavaBridgeSession";

// Stands in for null in the log calls, since passing a null pointer to a %s conversion is
// undefined.
const char *orNull(const char *text) { return text ? text : "<null>"; }

// The thread that started the bridge: its JNI environment is the one in use.
bool g_haveOwner = false;
// Holds a meaningful value only while g_haveOwner is true; pthread_t has no portable "no thread"
// value, hence the separate flag.
pthread_t g_owner;

// The first caller wins and later calls change nothing. The flag is never cleared, neither by a
// failed start nor by a shutdown, so a later start must come from the same thread.
void takeOwnership() {
  if (g_haveOwner) return;
  g_owner = pthread_self();
  g_haveOwner = true;
}

// A JNI environment is valid only on its own thread, so calls from other threads are turned away
// before they reach JNI. Until a first start has set the owner, every thread passes.
bool onOwnerThread(const char *name) {
  if (!g_haveOwner || pthread_equal(g_owner, pthread_self())) return true;
  logSevere("ERR -%s called from a thread that did not start the bridge\n", name);
  return false;
}

// State 0 of JIX_JBIsBridgeRunning: a session that is neither running nor stopped.
bool sessionUnusable() {
  // No session at all counts as usable here, so a framed function called before the first start
  // still runs its work. That work has to cope with a null cJBSession::instance() itself. A
  // stopped session passes as well.
  cJBSession *s = cJBSession::instance();
  return s && s->state() != cJBSession::RUNNING && s->state() != cJBSession::STOPPED;
}

// Flushes the Java-side log with the bridge log switched off meanwhile.
void flush() {
  cJBSession *s = cJBSession::instance();
  if (!s) return;
  // This test is silent, unlike onOwnerThread. JIX_JBgetLastSessionError and JIX_JBGetJavaID call
  // flush without checking the thread first, and from another thread they simply go on without a
  // flush.
  if (g_haveOwner && !pthread_equal(g_owner, pthread_self())) return;  // not with another thread's JNI
  cJBLog *log = cJBLog::instance();
  // The bridge log is off only for the duration of the Java call, so what the bridge would log
  // about the flush itself does not mix with the lines of the function being served.
  if (log) log->setEnabled(false);
  s->flushJavaLogging();
  if (log) log->setEnabled(true);
}

// How a framed function words its caught exceptions.
enum class Wording {
  Plain,        // "ERR -%s caught cJBExcept" / "ERR -%s uncaught exception"
  Blank,        // "ERR - %s caught cJBExcept"
  NoCaught,     // "ERR -%s cJBExcept"
  QuietBridge,  // nothing for a bridge exception
  Quiet,        // nothing at all
  Lengths,      // "ERR -%s ... exception" for others
};

// Adds the name of the exported function. The exception's own text is already in the log, because
// cJBExcept writes it when it is constructed with a format; this is why the two quiet wordings
// lose no detail.
void reportBridge(Wording w, const char *name) {
  switch (w) {
    case Wording::Blank: logSevere("ERR - %s caught cJBExcept\n", name); break;
    case Wording::NoCaught: logSevere("ERR -%s cJBExcept\n", name); break;
    case Wording::QuietBridge:
    case Wording::Quiet: break;
    default: logSevere("ERR -%s caught cJBExcept\n", name); break;
  }
}

// QuietBridge and NoCaught take the default branch here: for a foreign exception they log like
// Plain, because nothing else has recorded it.
void reportOther(Wording w, const char *name) {
  switch (w) {
    case Wording::Blank: logSevere("ERR - %s uncaught exception\n", name); break;
    case Wording::Quiet: break;
    case Wording::Lengths: logSevere("ERR -%s ... exception\n", name); break;
    default: logSevere("ERR -%s uncaught exception\n", name); break;
  }
}

// Steps 2 to 4 of the frame: state check, flush, the work in a catch-all,
// flush. notRunning is the result when the session may not be used.
template <class R, class Fn> R framed(const char *name, R notRunning, R failure, Wording wording, Fn &&work) {
  // The thread check comes before everything that may use JNI, and its refusal counts as a
  // failure, not as "not running". The two results differ for the create functions: there a wrong
  // thread gives -4 and an unusable session -2.
  if (!onOwnerThread(name)) return failure;
  if (sessionUnusable()) return notRunning;
  // The first flush brings out Java lines left from earlier activity before the work begins. The
  // second, after the work or its exception, brings out what the work caused before the caller
  // writes its own "<" line.
  flush();
  R result = failure;
  try {
    result = work();
  } catch (const cJBExcept &) {
    reportBridge(wording, name);
    result = failure;
  } catch (...) {
    reportOther(wording, name);
    result = failure;
  }
  flush();
  return result;
}

// The cast is unchecked: the handle must be one this interface gave out and has not yet destroyed.
// Callers test for null before they use the result.
cJBProxy *proxyOf(JIX_JB_HANDLE handle) { return static_cast<cJBProxy *>(handle); }

// A buffer from cJBJNI::allocateMemory, given back on every path.
struct OwnedText {
  char *text;
  explicit OwnedText(char *t) : text(t) {}
  OwnedText(const OwnedText &) = delete;
  OwnedText &operator=(const OwnedText &) = delete;
  ~OwnedText() {
    if (text) cJBJNI::freeMemory(text);
  }
  char *release() {
    char *t = text;
    text = nullptr;
    return t;
  }
};

// Adapts the shutdown function, which returns an int, to the callback without result that
// JIX_JBExitHandler passes to exitBridge.
void shutdownForExit() { JIX_JBShutdownJavaBridge(); }

// The element is true by the language's truth rule: the low bit of the first
// byte for integers (odd is true), nonzero for floating values.
std::vector<jbyte> booleanBytes(int count, const void *data, int typeCode, int elementSize) {
  // A negative count gives an empty vector, and then data is not read at all.
  std::vector<jbyte> out(count > 0 ? static_cast<size_t>(count) : 0);
  const auto *bytes = static_cast<const unsigned char *>(data);
  // Elements lie elementSize bytes apart: with size 4 and count 3 the loop looks at offsets 0, 4
  // and 8. A size of zero or less is taken as 1.
  const size_t step = elementSize > 0 ? static_cast<size_t>(elementSize) : 1;
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char *e = bytes + i * step;
    if (typeCode == JIX_TYP_FLOAT) {
      // Copied rather than read through a float pointer, because the address is computed from
      // bytes and need not be aligned for a float. NaN compares unequal to zero and is true;
      // negative zero is false.
      float f;
      std::memcpy(&f, e, sizeof f);
      out[i] = f != 0.0f;
    } else if (typeCode == JIX_TYP_DOUBLE) {
      double d;
      std::memcpy(&d, e, sizeof d);
      out[i] = d != 0.0;
    } else {
      // A first byte of 2 gives 0 although it is nonzero, while 3 and 255 give 1.
      out[i] = static_cast<jbyte>(e[0] & 1);
    }
  }
  return out;
}

template <class A, class Make>
A makeArray(const char *name, int32_t count, int8_t ndims, int typeCode, int elementSize, bool fineNull,
            Make &&make) {
  // Common body of the array creators: logs the shape, runs make inside the frame and logs the
  // outcome. Wrong thread, unusable session, exception and a null from make all come back as null.
  // fineNull only chooses the level of the ERR line, FINE or SEVERE; the closing line follows in
  // either case.
  logFine(">%s elms=%d dims=%d size=%d jixtype=%s\n", name, count, ndims, elementSize,
          cJBJNIUtil::getJIXTypeName(typeCode));
  A result = framed<A>(name, nullptr, nullptr, Wording::Plain, make);
  if (!result) {
    if (fineNull)
      logFine("ERR <%s return=%p\n", name, static_cast<void *>(nullptr));
    else
      logSevere("ERR <%s return=%p\n", name, static_cast<void *>(nullptr));
  }
  logFine("<%s return=%p\n", name, static_cast<void *>(result));
  return result;
}

}  // namespace

extern "C" {

// ---- session -----------------------------------------------------------------------

int JIX_JBStartJavaBridge(const char *installDir, JIX_JB_OUTPUT output) {
  logConfig("-JIX_JBStartJavaBridge sJIXDir=%s\n", orNull(installDir));
  // Ownership is taken before the check, so the first start passes it and a later start from
  // another thread returns 0 without touching the session.
  takeOwnership();
  if (!onOwnerThread("JIX_JBStartJavaBridge")) return 0;
  // Declared outside the try so that the handlers can tell how far the start got. If create
  // throws, s is still null and the result stays 0; if startBridge throws, the session exists and
  // reports its own state.
  cJBSession *s = nullptr;
  int state = 0;
  try {
    s = cJBSession::create(installDir, output);
    state = s->startBridge();
    // Clears the text of an earlier failed start, which JIX_JBgetLastSessionError would otherwise
    // still report after a successful one.
    if (state == cJBSession::RUNNING) s->setLastError(nullptr);
  } catch (const cJBExcept &e) {
    logSevere("-JIX_JBStartJavaBridge caught exception '%s'\n", orNull(e.getErrorMessage()));
    if (s) {
      s->setLastError(e.getErrorMessage());
      state = s->state();
    }
  } catch (...) {
    // An exception from outside the bridge's family has no text to keep, so the session's last
    // error stays as it was.
    logSevere("-JIX_JBStartJavaBridge caught exception '%s'\n", "unknown");
    if (s) state = s->state();
  }
  logFine("-JIX_JBStartJavaBridge javaState=%d\n", state);
  logFine("-JIX_JBStartJavaBridge JIXDir=%s\n", orNull(s ? s->installDir() : nullptr));
  return state;
}

int JIX_JBIsBridgeRunning(void) {
  // Neither the thread nor the log is involved, so the state can be asked for from any thread. A
  // session that was never created gives the same answer as a stopped one.
  cJBSession *s = cJBSession::instance();
  if (!s) return JIX_JB_STATE_STOPPED;
  switch (s->state()) {
    case cJBSession::RUNNING: return JIX_JB_STATE_RUNNING;
    case cJBSession::STOPPED: return JIX_JB_STATE_STOPPED;
    default: return JIX_JB_STATE_NOT_RUNNING;
  }
}

const char *JIX_JBgetLastSessionError(void) {
  flush();
  cJBSession *s = cJBSession::instance();
  const char *text = s ? s->getLastError() : nullptr;
  // The result is never null, and the empty text is a literal. The caller must not give it to
  // JIX_JBDeleteCharBuffer.
  return text ? text : "";
}

void JIX_JBResetJavaBridge(void) {
  logFine("JIX_JBResetJavaBridge.\n");
  // Written without the frame because its state check would refuse a session that is neither
  // running nor stopped; reset and shutdown accept that state too.
  if (!onOwnerThread("JIX_JBResetJavaBridge")) return;
  cJBSession *s = cJBSession::instance();
  if (!s) return;
  flush();
  try {
    s->resetBridge();
  } catch (...) {
    logSevere("ERR -%s uncaught exception\n", "JIX_JBResetJavaBridge");
  }
}

// Returns 0 on every path, including a wrong thread and a caught exception, so the result says
// nothing about success; the log does.
int JIX_JBShutdownJavaBridge(void) {
  logFine("JIX_JBShutdown.\n");
  if (!onOwnerThread("JIX_JBShutdownJavaBridge")) return 0;
  cJBSession *s = cJBSession::instance();
  if (!s) return 0;
  flush();
  try {
    s->shutdownBridge();
  } catch (...) {
    logSevere("ERR -%s uncaught exception\n", "JIX_JBShutdownJavaBridge");
  }
  return 0;
}

void JIX_JBExitHandler(void) {
  logFine(">JIX_JBExitHandler.\n");
  cJBSession *s = cJBSession::instance();
  // Without a session there is nothing to end, and the thread is not even checked. The callback
  // runs the full exported shutdown, with its own thread check, flush and catch.
  if (s && onOwnerThread("JIX_JBExitHandler")) {
    try {
      s->exitBridge(shutdownForExit);
    } catch (...) {
      logSevere("ERR -%s uncaught exception\n", "JIX_JBExitHandler");
    }
  }
  logFine("<JIX_JBExitHandler.\n");
}

JIX_JB_HANDLE JIX_JBGetSessionObject(void) {
  logFine(">JIX_JBGetSessionObject\n");
  JIX_JB_HANDLE h =
      framed<JIX_JB_HANDLE>("JIX_JBGetSessionObject", nullptr, nullptr, Wording::NoCaught, []() -> JIX_JB_HANDLE {
        cJBSession *s = cJBSession::instance();
        if (!s) return nullptr;
        jobject ref = s->getJavaSessionObject();
        if (!ref) return nullptr;
        // This runs a second, inner frame. Its failures are caught and logged there under the
        // import function's name and arrive here as null. The handle is an ordinary proxy, to be
        // released with JIX_JBDestroyJavaObject.
        return JIX_JBImportJavaObject(kSessionObjectClass, ref);
      });
  logFine("<JIX_JBGetSessionObject returns %p\n", h);
  return h;
}

// ---- reflection queries ------------------------------------------------------------------

int JIX_JBDoesClassExist(const char *className) {
  logFine(">JIX_JBDoesClassExist class='%s'\n", orNull(className));
  // An exception during the lookup counts as "does not exist", and the frame adds no line for it.
  int r = framed<int>("JIX_JBDoesClassExist", 0, 0, Wording::Quiet,
                      [&] { return cJBReflUtil::doesClassExist(nullptr, className); });
  logFine("<JIX_JBDoesClassExist returns %d\n", r);
  return r;
}

char *JIX_JBQueryCtorsForSignature(const char *className, const char *argSig) {
  logFine(">JIX_JBQueryCtorsForSignature class='%s' sig=%s\n", orNull(className), orNull(argSig));
  char *r = framed<char *>("JIX_JBQueryCtorsForSignature", nullptr, nullptr, Wording::Plain, [&]() -> char * {
    if (!className) {
      logSevere("(ERR) JIX_JBQueryCtorsForSignature bad Class name ID\n");
      return nullptr;
    }
    return cJBReflUtil::getCtorSignature(nullptr, className, argSig);
  });
  logFine("<JIX_JBQueryCtorsForSignature returns %s\n", orNull(r));
  return r;
}

char *JIX_JBQueryMethodForSignature(JIX_JB_HANDLE proxy, const char *method, const char *argSig, char **returnType) {
  logFine(">JIX_JBQueryMethodForSignature proxyObjectID=%p method='%s' sig=%s\n", proxy, orNull(method),
          orNull(argSig));
  // Cleared before the frame, so the caller finds null there even when the thread or state check
  // ends the call early.
  if (returnType) *returnType = nullptr;
  char *r = framed<char *>("JIX_JBQueryMethodForSignature", nullptr, nullptr, Wording::Plain, [&]() -> char * {
    if (!proxy) {
      logSevere("(ERR) JIX_JBQueryMethodForSignature bad object ID\n");
      return nullptr;
    }
    if (!method) {
      logSevere("(ERR) JIX_JBQueryMethodForSignature bad method name ID\n");
      return nullptr;
    }
    char *sig = proxyOf(proxy)->getMethodSignature(method, argSig);
    if (sig && returnType) {
      // The return type is whatever follows the closing parenthesis: "(ILjava/lang/String;)V"
      // gives "V" and "()[I" gives "[I". The pointer leads into sig itself, so it must not be
      // freed separately and dies with that buffer.
      char *close = std::strrchr(sig, ')');
      *returnType = close ? close + 1 : nullptr;
    }
    return sig;
  });
  if (!r && returnType) *returnType = nullptr;
  logFine("<JIX_JBQueryMethodForSignature returns %s\n", orNull(r));
  return r;
}

int JIX_JBQueryMethod(JIX_JB_HANDLE proxy, const char *method) {
  logFine(">JIX_JBQueryMethod proxyObjectID=%p method='%s'\n", proxy, orNull(method));
  int r = framed<int>("JIX_JBQueryMethod", -1, -1, Wording::Plain, [&] {
    if (!proxy) return -1;
    // The sense is turned round: 0 means the method was found and -1 covers both "not found" and
    // failure, whereas JIX_JBDoesClassHaveField passes on the proxy's own answer and fails with 0.
    return proxyOf(proxy)->doesClassHaveMethod(method) == 1 ? 0 : -1;
  });
  logFine("<JIX_JBQueryMethod returns %d\n", r);
  return r;
}

char *JIX_JBIsObjectPrimitiveArray(jobject object) {
  logFine(">JIX_JBIsObjectPrimitiveArray object=%p\n", static_cast<void *>(object));
  char *r = framed<char *>("JIX_JBIsObjectPrimitiveArray", nullptr, nullptr, Wording::Plain, [&]() -> char * {
    // Null is the answer for a null object and for a failure alike; neither is told apart from a
    // null given by the query.
    return object ? cJBReflUtil::isObjectPrimitiveArray(nullptr, object) : nullptr;
  });
  logFine("<JIX_JBIsObjectPrimitiveArray returns %s\n", orNull(r));
  return r;
}

int JIX_JBIsObjectAnArray(jobject object) {
  logFine(">JIX_JBIsObjectAnArray object=%p\n", static_cast<void *>(object));
  int r = framed<int>("JIX_JBIsObjectAnArray", 0, 0, Wording::Plain,
                      [&] { return object ? cJBReflUtil::isObjectAnArray(nullptr, object) : 0; });
  logFine("<JIX_JBIsObjectAnArray returns %d\n", r);
  return r;
}

int JIX_JBGetObjectArrayDepth(jobject object) {
  logFine(">JIX_JBGetObjectArrayDepth object=%p\n", static_cast<void *>(object));
  int r = framed<int>("JIX_JBGetObjectArrayDepth", 0, 0, Wording::Plain,
                      [&] { return object ? cJBReflUtil::getObjectArrayDepth(nullptr, object) : 0; });
  logFine("<JIX_JBGetObjectArrayDepth returns %d\n", r);
  return r;
}

char *JIX_JBGetClassFromJavaObj(jobject object) {
  logFine(">JIX_JBGetClassFromJavaObj object=%p\n", static_cast<void *>(object));
  char *r = framed<char *>("JIX_JBGetClassFromJavaObj", nullptr, nullptr, Wording::Plain, [&]() -> char * {
    if (!object) {
      logSevere("(ERR) JIX_JBGetClassFromJavaObj bad object ID\n");
      return nullptr;
    }
    // Turns a dotted name into the JNI form in place, so "java.lang.String" becomes
    // "java/lang/String" in the very buffer that is returned. The loop also accepts a null name
    // and then returns null.
    char *name = cJBReflUtil::getObjectClassName(nullptr, object);
    for (char *p = name; p && *p; ++p)
      if (*p == '.') *p = '/';
    return name;
  });
  logFine("<JIX_JBGetClassFromJavaObj returns %s\n", orNull(r));
  return r;
}

const char *JIX_JBGetClassFromProxyObj(JIX_JB_HANDLE proxy) {
  logFine(">JIX_JBGetClassFromProxyObj proxyObjectID=%p\n", proxy);
  const char *r =
      framed<const char *>("JIX_JBGetClassFromProxyObj", nullptr, nullptr, Wording::Plain, [&]() -> const char * {
        if (!proxy) {
          logSevere("(ERR) JIX_JBGetClassFromProxyObj bad object ID\n");
          return nullptr;
        }
        // Passed on without a copy. Treat the text as belonging to the proxy and do not use it
        // after JIX_JBDestroyJavaObject.
        return proxyOf(proxy)->className();
      });
  logFine("<JIX_JBGetClassFromProxyObj returns %s\n", orNull(r));
  return r;
}

int JIX_JBDoesClassHaveField(JIX_JB_HANDLE proxy, const char *field) {
  logFine(">JIX_JBDoesClassHaveField proxyObjectID=%p field='%s'\n", proxy, orNull(field));
  int r = framed<int>("JIX_JBDoesClassHaveField", 0, 0, Wording::Plain, [&] {
    if (!proxy) {
      logSevere("(ERR) JIX_JBDoesClassHaveField bad object ID\n");
      return 0;
    }
    if (!field) {
      logSevere("(ERR) JIX_JBDoesClassHaveField bad field name ID\n");
      return 0;
    }
    return proxyOf(proxy)->doesClassHaveField(field);
  });
  logFine("<JIX_JBDoesClassHaveField returns %d\n", r);
  return r;
}

// Shared by the two field queries; name makes the log lines carry the function that was really
// called. JIX_JBQueryField is the variant that passes null for type.
static int queryFieldFrame(const char *name, JIX_JB_HANDLE proxy, const char *field, const char *type,
                           char *typeBuffer, char *nameBuffer) {
  return framed<int>(name, 0, 0, Wording::Plain, [&] {
    if (!proxy) {
      logSevere("(ERR) %s bad object ID\n", name);
      return 0;
    }
    if (!field) {
      logSevere("(ERR) %s bad field name ID\n", name);
      return 0;
    }
    // The exported functions take no buffer sizes. The proxy is told these two constants instead,
    // so the caller's buffers must be at least that large.
    return proxyOf(proxy)->queryField(field, type, typeBuffer, JIX_JB_FIELD_TYPE_LEN, nameBuffer,
                                      JIX_JB_FIELD_NAME_LEN);
  });
}

int JIX_JBQueryFieldForType(JIX_JB_HANDLE proxy, const char *field, const char *type, char *typeBuffer,
                            char *nameBuffer) {
  logFine(">JIX_JBQueryFieldForType proxyObjectID=%p field='%s' type=%s\n", proxy, orNull(field), orNull(type));
  int r = queryFieldFrame("JIX_JBQueryFieldForType", proxy, field, type, typeBuffer, nameBuffer);
  logFine("<JIX_JBQueryFieldForType returns %d\n", r);
  return r;
}

int JIX_JBQueryField(JIX_JB_HANDLE proxy, const char *field, char *typeBuffer, char *nameBuffer) {
  logFine(">JIX_JBQueryField proxyObjectID=%p field='%s'\n", proxy, orNull(field));
  int r = queryFieldFrame("JIX_JBQueryField", proxy, field, nullptr, typeBuffer, nameBuffer);
  logFine("<JIX_JBQueryField returns %d\n", r);
  return r;
}

// ---- proxies, calls and fields -----------------------------------------------------------

int JIX_JBCreateJavaObject(const char *className, const char *ctorSig, int32_t argc, const jvalue *args,
                           JIX_JB_HANDLE *proxy) {
  logFine(">JIX_JBCreateJavaObject class='%s' sig=%s argc=%d\n", orNull(className), orNull(ctorSig), argc);
  if (proxy) *proxy = nullptr;
  JIX_JB_HANDLE made = nullptr;
  // Result codes: 0 for a proxy made, -2 for an unusable session, -3 when creation gave null
  // without an exception, -4 for an exception or a wrong thread. In every case but 0 the caller's
  // handle is null.
  int r = framed<int>("JIX_JBCreateJavaObject", -2, -4, Wording::QuietBridge, [&] {
    made = createJavaObject(className, ctorSig, argc, args);
    return made ? 0 : -3;
  });
  if (r != 0) made = nullptr;  // createJavaObject destroys what it made before an exception
  if (proxy) *proxy = made;
  if (!made) logSevere("ERR <JIX_JBCreateJavaObject return=%p\n", static_cast<void *>(nullptr));
  logFine("<JIX_JBCreateJavaObject returns %d proxy=%p\n", r, made);
  return r;
}

int JIX_JBCreateJavaStatic(const char *className, JIX_JB_HANDLE *proxy) {
  logFine(">JIX_JBCreateJavaStatic class='%s'\n", orNull(className));
  if (proxy) *proxy = nullptr;
  JIX_JB_HANDLE made = nullptr;
  // Same codes as JIX_JBCreateJavaObject, but here a bridge exception also gets a line with this
  // function's name.
  int r = framed<int>("JIX_JBCreateJavaStatic", -2, -4, Wording::Plain, [&] {
    made = createJavaStatic(className);
    return made ? 0 : -3;
  });
  if (r != 0) made = nullptr;
  if (proxy) *proxy = made;
  if (!made) logSevere("ERR <JIX_JBCreateJavaStatic return=%p\n", static_cast<void *>(nullptr));
  logFine("<JIX_JBCreateJavaStatic returns %d proxy=%p\n", r, made);
  return r;
}

JIX_JB_HANDLE JIX_JBImportJavaObject(const char *className, jobject object) {
  logFine(">JIX_JBImportJavaObject class='%s' object=%p\n", orNull(className), static_cast<void *>(object));
  JIX_JB_HANDLE r = framed<JIX_JB_HANDLE>("JIX_JBImportJavaObject", nullptr, nullptr, Wording::Plain,
                                          [&]() -> JIX_JB_HANDLE { return importJavaObject(className, object); });
  if (!r) logSevere("ERR <JIX_JBImportJavaObject return=%p\n", static_cast<void *>(nullptr));
  logFine("<JIX_JBImportJavaObject returns %p\n", r);
  return r;
}

void JIX_JBDestroyJavaObject(JIX_JB_HANDLE proxy) {
  logFine(">JIX_JBDestroyJavaObject proxyObjectID=%p\n", proxy);
  if (!proxy) return;
  // There is no state check, so proxies can still be destroyed when the session is no longer
  // running. On a wrong thread the proxy is left alive and its handle stays valid for the owner
  // thread.
  if (!onOwnerThread("JIX_JBDestroyJavaObject")) return;
  // The object is deleted through its base type, which relies on cJBProxy having a virtual
  // destructor.
  std::unique_ptr<cJBProxy> owned(proxyOf(proxy));  // the handle is the proxy this interface made
  owned.reset();
  logFine("<JIX_JBDestroyJavaObject\n");
}

jobject JIX_JBGetJavaID(JIX_JB_HANDLE proxy) {
  flush();
  // The dynamic cast covers two cases at once: a null handle and a proxy that is not a
  // cJBProxyObject both give null. No new reference is created here, so the caller gets the one
  // objectID() returns.
  auto *object = dynamic_cast<cJBProxyObject *>(proxyOf(proxy));
  return object ? object->objectID() : nullptr;
}

int JIX_JBCallMethod(JIX_JB_HANDLE proxy, const char *method, const char *sig, int32_t argc, const jvalue *args,
                     jvalue *result) {
  logFine(">JIX_JBCallMethod proxyObjectID=%p method='%s'\n", proxy, orNull(method));
  logFine(">JIX_JBCallMethod sig=%s argc=%d\n", orNull(sig), argc);
  int r = -1;
  if (!onOwnerThread("JIX_JBCallMethod")) return -1;
  // Tested before the handle, so a null proxy on an unusable session gives -2, not -1.
  if (sessionUnusable()) {
    r = -2;
  } else if (!proxy) {
    r = -1;
  } else {
    flush();
    // Has its own handlers instead of the frame because the caller is told the kind of failure: -4
    // for a Java exception, -3 for a failed JNI call, -1 for anything else, cJBExceptJBFatal
    // included. The two named kinds are siblings, so their order is free, but both must precede
    // the catch-all.
    try {
      // Gives the proxy a place to write when the caller does not want the result.
      jvalue scratch{};
      r = proxyOf(proxy)->CallMethod(method, sig, argc, args, result ? result : &scratch);
    } catch (const cJBExceptJavaException &) {
      r = -4;
    } catch (const cJBExceptJNIFailure &) {
      r = -3;
    } catch (...) {
      logSevere("ERR -JIX_JBCallMethod uncaught exception (%s)\n", orNull(method));
      r = -1;
    }
    flush();
  }
  logFine("<JIX_JBCallMethod returns %d\n", r);
  return r;
}

int JIX_JBSetProperty(JIX_JB_HANDLE proxy, const char *field, const char *sig, jvalue value) {
  logFine(">JIX_JBSetProperty proxyObjectID=%p field='%s' sig=%s\n", proxy, orNull(field), orNull(sig));
  int r = framed<int>("JIX_JBSetProperty", -1, -1, Wording::NoCaught, [&] {
    if (!proxy) return -1;
    // Nothing is taken back from this call, so failure shows only as an exception: without one the
    // result is 0.
    proxyOf(proxy)->SetProperty(field, sig, value);
    return 0;
  });
  logFine("<JIX_JBSetProperty returns %d\n", r);
  return r;
}

int JIX_JBGetProperty(JIX_JB_HANDLE proxy, const char *field, const char *sig, jvalue *value) {
  logFine(">JIX_JBGetProperty proxyObjectID=%p field='%s' sig=%s\n", proxy, orNull(field), orNull(sig));
  int r = framed<int>("JIX_JBGetProperty", -1, -1, Wording::NoCaught, [&] {
    // A missing destination is refused before the proxy is asked. On -1 from this test, *value has
    // not been touched.
    if (!proxy || !value) return -1;
    proxyOf(proxy)->GetProperty(field, sig, value);
    return 0;
  });
  logFine("<JIX_JBGetProperty returns %d\n", r);
  return r;
}

// ---- strings, arrays and references ------------------------------------------------------

jstring JIX_JBCreateJNIString(const char *text) {
  logFine(">JIX_JBCreateJNIString text='%s'\n", orNull(text));
  // Checked here as well as in the frame, because the extra flush comes before the frame starts.
  if (!onOwnerThread("JIX_JBCreateJNIString")) return nullptr;
  // the flush comes before the state check here
  flush();
  jstring r = framed<jstring>("JIX_JBCreateJNIString", nullptr, nullptr, Wording::Plain, [&]() -> jstring {
    if (!text) return nullptr;
    // NewStringUTF expects JNI's modified UTF-8. The global reference outlives the current native
    // call, and the caller gives it back with JIX_JBDeleteGlobalJNIRef.
    return cJBJNI::NewStringUTF(nullptr, text, cJBJNI::GLOBAL_REF);
  });
  logFine("<JIX_JBCreateJNIString returns %p\n", static_cast<void *>(r));
  return r;
}

char *JIX_JBJNIStringToChars(jstring string) {
  logFine(">JIX_JBJNIStringToChars string=%p\n", static_cast<void *>(string));
  char *r = framed<char *>("JIX_JBJNIStringToChars", nullptr, nullptr, Wording::Plain, [&]() -> char * {
    return string ? cJBJNIUtil::GetStringNativeChars(nullptr, string) : nullptr;
  });
  logFine("<JIX_JBJNIStringToChars returns %s\n", orNull(r));
  return r;
}

void JIX_JBDeleteCharBuffer(char *text) {
  logFine(">JIX_JBDeleteCharBuffer buffer=%p\n", static_cast<void *>(text));
  // Accepts only buffers from cJBJNI::allocateMemory. Pointers into a buffer, such as the return
  // type from JIX_JBQueryMethodForSignature, must not come here.
  if (text) cJBJNI::freeMemory(text);
  logFine("<JIX_JBDeleteCharBuffer\n");
}

jobjectArray JIX_JBCreateJNIStringArray(int32_t count, int8_t ndims, const int64_t *dims, const void *elements,
                                        int typeCode, int elementSize) {
  return makeArray<jobjectArray>("JIX_JBCreateJNIStringArray", count, ndims, typeCode, elementSize, false, [&] {
    // The index order is kept: with dims {2, 3} the language element (1, 2) lies at flat position
    // 1 + 2 * 2 = 5 and lands in Java's [1][2].
    return cJBJNIArray::createJNIStringOrObjectArray(nullptr, cJBJNIArray::CONVOLVEMAJORITY, count, ndims, dims,
                                                     elements, typeCode, elementSize, 1, 0, cJBJNI::GLOBAL_REF);
  });
}

jobjectArray JIX_JBCreateJNIObjectArray(int32_t count, int8_t ndims, const int64_t *dims, const void *elements,
                                        int typeCode, int elementSize) {
  return makeArray<jobjectArray>("JIX_JBCreateJNIObjectArray", count, ndims, typeCode, elementSize, false, [&] {
    // The same call with the same arguments as for strings; typeCode describes the elements, and
    // only the logged name differs.
    return cJBJNIArray::createJNIStringOrObjectArray(nullptr, cJBJNIArray::CONVOLVEMAJORITY, count, ndims, dims,
                                                     elements, typeCode, elementSize, 1, 0, cJBJNI::GLOBAL_REF);
  });
}

jbooleanArray JIX_JBCreateJNIBooleanArray(int32_t count, int8_t ndims, const int64_t *dims, const void *data,
                                          int typeCode, int elementSize) {
  return makeArray<jbooleanArray>("JIX_JBCreateJNIBooleanArray", count, ndims, typeCode, elementSize, true, [&] {
    // Truth is decided before the array code sees the data, because its numeric conversion
    // truncates: a float 0.5 would become 0, yet it is true. After this step the elements are
    // bytes of 0 or 1, hence the fixed type JIX_TYP_BYTE and size 1 below.
    std::vector<jbyte> bytes = booleanBytes(count, data, typeCode, elementSize);
    return cJBJNIArray::createJNIBooleanArray(nullptr, cJBJNIArray::CONVOLVEMAJORITY, count, ndims, dims,
                                              bytes.data(), JIX_TYP_BYTE, 1, 1, 0, cJBJNI::GLOBAL_REF);
  });
}

// Name is pasted into both the exported function and the cJBJNIArray creator, so the two must be
// spelled alike. No conversion is done beforehand, unlike for booleans.
#define JB_EXPORT_TYPED_ARRAY(Name, A, FineNull) \
  A JIX_JBCreateJNI##Name##Array(int32_t count, int8_t ndims, const int64_t *dims, const void *data, int typeCode, \
                                 int elementSize) { \
    return makeArray<A>("JIX_JBCreateJNI" #Name "Array", count, ndims, typeCode, elementSize, FineNull, [&] { \
      return cJBJNIArray::createJNI##Name##Array(nullptr, cJBJNIArray::CONVOLVEMAJORITY, count, ndims, dims, data, \
                                                 typeCode, elementSize, 1, 0, cJBJNI::GLOBAL_REF); \
    }); \
  }
// Byte arrays, like boolean ones, report a null result at level FINE; the kinds below report it as
// SEVERE.
JB_EXPORT_TYPED_ARRAY(Byte, jbyteArray, true)
JB_EXPORT_TYPED_ARRAY(Char, jcharArray, false)
JB_EXPORT_TYPED_ARRAY(Short, jshortArray, false)
JB_EXPORT_TYPED_ARRAY(Int, jintArray, false)
JB_EXPORT_TYPED_ARRAY(Long, jlongArray, false)
JB_EXPORT_TYPED_ARRAY(Float, jfloatArray, false)
JB_EXPORT_TYPED_ARRAY(Double, jdoubleArray, false)
#undef JB_EXPORT_TYPED_ARRAY

void *JIX_JBJNIArrayToJIXArray(jarray array, int32_t ndims, const char *sig, int count, const int64_t *dims) {
  logFine(">JIX_JBJNIArrayToJIXArray array=%p dims=%d sig=%s elms=%d\n", static_cast<void *>(array), ndims,
          orNull(sig), count);
  void *r = framed<void *>("JIX_JBJNIArrayToJIXArray", nullptr, nullptr, Wording::Plain, [&]() -> void * {
    if (!array || !sig || ndims < 1 || ndims > cJBJNIArray::MAX_RANK) return nullptr;
    // The signature needs a character after its brackets: "[[I" with ndims 2 has length 3 and
    // gives the letter 'I' at index 2, while ndims 3 is refused. ndims should equal the number of
    // brackets.
    if (static_cast<int>(std::strlen(sig)) <= ndims) return nullptr;
    const char letter = sig[ndims];
    // Object elements are requested as global references, which the caller must release besides
    // the buffer. In both branches the null destination makes the array code allocate that buffer.
    if (letter == 'L')
      return cJBJNIArray::GetArrayObjects(nullptr, cJBJNIArray::CONVOLVEMAJORITY, nullptr, array, count, ndims, dims,
                                          cJBJNI::GLOBAL_REF);
    return cJBJNIArray::GetArrayNatives(nullptr, cJBJNIArray::CONVOLVEMAJORITY, nullptr, array, count, letter, ndims,
                                        dims);
  });
  logFine("<JIX_JBJNIArrayToJIXArray return=%p\n", r);
  return r;
}

int JIX_JBGetArrayLengths(jarray array, const char *sig, int64_t *dims) {
  logFine(">JIX_JBGetArrayLengths array=%p sig=%s\n", static_cast<void *>(array), orNull(sig));
  // No state check is made, so lengths can be asked for in any session state. An exception or a
  // wrong thread gives 0, distinct from the -1 of GetArrayLengths itself.
  if (!onOwnerThread("JIX_JBGetArrayLengths")) return 0;
  flush();
  int r = 0;
  try {
    r = cJBJNIArray::GetArrayLengths(nullptr, array, sig, dims);
  } catch (const cJBExcept &) {
    logSevere("ERR -%s caught cJBExcept\n", "JIX_JBGetArrayLengths");
    r = 0;
  } catch (...) {
    logSevere("ERR -%s ... exception\n", "JIX_JBGetArrayLengths");
    r = 0;
  }
  flush();
  logFine("<JIX_JBGetArrayLengths returns %d\n", r);
  return r;
}

void JIX_JBDeleteGlobalJNIRef(jobject ref, const char *hint) {
  logFine(">JIX_JBDeleteGlobalJNIRef ref=%p hint=%s\n", static_cast<void *>(ref), orNull(hint));
  framed<int>("JIX_JBDeleteGlobalJNIRef", 0, 0, Wording::Blank, [&] {
    // A null reference is skipped and a null hint becomes an empty text. With an unusable session
    // the frame ends first and the reference is not deleted.
    if (ref) cJBJNI::DeleteGlobalRef(nullptr, ref, hint ? hint : "");
    return 0;
  });
  logFine("<JIX_JBDeleteGlobalJNIRef\n");
}

void JIX_JBDeleteWeakGlobalJNIRef(jweak ref, const char *hint) {
  logFine(">JIX_JBDeleteWeakGlobalJNIRef ref=%p hint=%s\n", static_cast<void *>(ref), orNull(hint));
  framed<int>("JIX_JBDeleteWeakGlobalJNIRef", 0, 0, Wording::Blank, [&] {
    // JNI has separate delete calls for weak and strong global references, so a reference must go
    // to the function of its own kind.
    if (ref) cJBJNI::DeleteWeakGlobalRef(nullptr, ref, hint ? hint : "");
    return 0;
  });
  logFine("<JIX_JBDeleteWeakGlobalJNIRef\n");
}

// ---- signature helpers -------------------------------------------------------------------

void JIX_JBJNISig_to_JavaSig(char *output, int outputSize, const char *signature) {
  // This and the following helpers go straight to their implementation, with no log line, thread
  // check, state check or catch of their own.
  cJBJNIUtil::JNISigToJavaSig(output, outputSize, signature);
}

char JIX_JBqueryJNISigForArrayType(const char **cursor, JIX_VARIABLE **value) {
  return queryJNISigForArrayType(cursor, value);
}

int JIX_JBJIXTypeSize(int typeCode) { return JIXTypeSize(typeCode); }

void JIX_JBJNISigToArrayInfo(const char *signature, int *typeCode, int *languageSize, int *javaSize,
                             int *dimensions) {
  JNISigToArrayInfo(signature, typeCode, languageSize, javaSize, dimensions);
}

int JIX_JBgetNextJNIString(const char **cursor, char *output, int outputSize) {
  return getNextJNIString(cursor, output, outputSize);
}

int JIX_JBJNISigToJavaSize(const char *signature) { return JNISigToJavaSize(signature); }

int JIX_JBJNISigToNDims(const char *signature) { return JNISigToNDims(signature); }

}  // extern "C"
