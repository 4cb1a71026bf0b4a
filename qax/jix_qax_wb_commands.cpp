// The native methods of com/quenra/jixdt/core/qax/QAX_Access: the session
// natives that forward to the client operations, and the window-embedding
// natives that read an SWT control's handle or relay a call to a static
// method of SWT's GTK, GDK and GLX classes.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "jix_qax_int.hpp"
#include "jix_qax_java.hpp"

namespace {

// ---- Window embedding ----------------------------------------------------------

constexpr const char *kOS = "org/eclipse/swt/internal/gtk/OS";
constexpr const char *kGLX = "org/eclipse/swt/internal/opengl/glx/GLX";
constexpr const char *kControl = "org/eclipse/swt/widgets/Control";
constexpr const char *kGdkWindowAttr = "org/eclipse/swt/internal/gtk/GdkWindowAttr";

// A static method of an SWT class, resolved on the first call that finds it
// and kept for the life of the library.
struct SwtMember {
  const char *cls;
  const char *name;
  const char *sig;
  std::atomic<bool> ready{false};
  jclass global = nullptr;
  jmethodID method = nullptr;
  jfieldID field = nullptr;
};

std::mutex g_swt_lock;

// True when the member can be used. A failed lookup keeps nothing and
// leaves its exception pending for the Java caller: calling through a null
// identifier would end the virtual machine.
bool resolve(JNIEnv *env, SwtMember &m, bool isField) {
  if (m.ready.load(std::memory_order_acquire)) return true;
  std::lock_guard<std::mutex> hold(g_swt_lock);
  if (m.ready.load(std::memory_order_relaxed)) return true;
  jclass local = env->FindClass(m.cls);
  if (!local) return false;
  jmethodID method = nullptr;
  jfieldID field = nullptr;
  if (isField)
    field = env->GetFieldID(local, m.name, m.sig);
  else
    method = env->GetStaticMethodID(local, m.name, m.sig);
  if (!method && !field) {
    env->DeleteLocalRef(local);
    return false;
  }
  auto global = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  if (!global) return false;
  m.global = global;
  m.method = method;
  m.field = field;
  m.ready.store(true, std::memory_order_release);
  return true;
}

template <typename... A> jint relayInt(JNIEnv *env, SwtMember &m, A... args) {
  if (!resolve(env, m, false)) return 0;
  return env->CallStaticIntMethod(m.global, m.method, args...);
}

template <typename... A> void relayVoid(JNIEnv *env, SwtMember &m, A... args) {
  if (!resolve(env, m, false)) return;
  env->CallStaticVoidMethod(m.global, m.method, args...);
}

SwtMember g_handle{kControl, "handle", "J"};
SwtMember g_visual{kGdkWindowAttr, "visual", "I"};
SwtMember g_realize{kOS, "gtk_widget_realize", "(I)V"};
SwtMember g_widget_window{kOS, "GTK_WIDGET_WINDOW", "(I)I"};
SwtMember g_xdisplay{kOS, "gdk_x11_drawable_get_xdisplay", "(I)I"};
SwtMember g_screen_default{kOS, "gdk_screen_get_default", "()I"};
SwtMember g_lookup_visual{kOS, "gdk_x11_screen_lookup_visual", "(II)I"};
SwtMember g_window_new{kOS, "gdk_window_new", "(ILorg/eclipse/swt/internal/gtk/GdkWindowAttr;I)I"};
SwtMember g_set_user_data{kOS, "gdk_window_set_user_data", "(II)V"};
SwtMember g_set_back_pixmap{kOS, "gdk_window_set_back_pixmap", "(IIZ)V"};
SwtMember g_xid{kOS, "gdk_x11_drawable_get_xid", "(I)I"};
SwtMember g_show{kOS, "gdk_window_show", "(I)V"};
SwtMember g_move{kOS, "gdk_window_move", "(III)V"};
SwtMember g_resize{kOS, "gdk_window_resize", "(III)V"};
SwtMember g_destroy{kOS, "gdk_window_destroy", "(I)V"};
SwtMember g_create_context{kGLX, "glXCreateContext", "(ILorg/eclipse/swt/internal/opengl/glx/XVisualInfo;IZ)I"};
SwtMember g_current_context{kGLX, "glXGetCurrentContext", "()I"};
SwtMember g_make_current{kGLX, "glXMakeCurrent", "(III)I"};
SwtMember g_destroy_context{kGLX, "glXDestroyContext", "(II)V"};

}  // namespace

// ---- Window-embedding natives ------------------------------------------------------

QAX_JNI_EXPORT jint JNICALL QAX_JNI(GetWindowHandle)(JNIEnv *env, jobject, jobject control) {
  env->ExceptionClear();
  jlong handle = 0;
  if (control && resolve(env, g_handle, true)) handle = env->GetLongField(control, g_handle.field);
  qaxJavaCheck(env);
  return static_cast<jint>(static_cast<uint32_t>(static_cast<uint64_t>(handle)));
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(SetGdkWindowAttrVisual)(JNIEnv *env, jobject, jobject attr, jint visual) {
  if (attr && resolve(env, g_visual, true)) env->SetIntField(attr, g_visual.field, visual);
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(OS_1gtk_1widget_1realize)(JNIEnv *env, jobject, jint widget) {
  relayVoid(env, g_realize, widget);
}

QAX_JNI_EXPORT jint JNICALL QAX_JNI(OS_1GTK_1WIDGET_1WINDOW)(JNIEnv *env, jobject, jint widget) {
  return relayInt(env, g_widget_window, widget);
}

QAX_JNI_EXPORT jint JNICALL QAX_JNI(OS_1gdk_1x11_1drawable_1get_1xdisplay)(JNIEnv *env, jobject, jint drawable) {
  return relayInt(env, g_xdisplay, drawable);
}

QAX_JNI_EXPORT jint JNICALL QAX_JNI(OS_1gdk_1screen_1get_1default)(JNIEnv *env, jobject) {
  return relayInt(env, g_screen_default);
}

QAX_JNI_EXPORT jint JNICALL QAX_JNI(OS_1gdk_1x11_1screen_1lookup_1visual)(JNIEnv *env, jobject, jint screen,
                                                                          jint xvisualid) {
  return relayInt(env, g_lookup_visual, screen, xvisualid);
}

QAX_JNI_EXPORT jint JNICALL QAX_JNI(OS_1gdk_1window_1new)(JNIEnv *env, jobject, jint parent, jobject attr,
                                                          jint mask) {
  return relayInt(env, g_window_new, parent, attr, mask);
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(OS_1gdk_1window_1set_1user_1data)(JNIEnv *env, jobject, jint window, jint data) {
  relayVoid(env, g_set_user_data, window, data);
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(OS_1gdk_1window_1set_1back_1pixmap)(JNIEnv *env, jobject, jint window,
                                                                        jint pixmap, jboolean relative) {
  relayVoid(env, g_set_back_pixmap, window, pixmap, relative);
}

QAX_JNI_EXPORT jint JNICALL QAX_JNI(OS_1gdk_1x11_1drawable_1get_1xid)(JNIEnv *env, jobject, jint drawable) {
  return relayInt(env, g_xid, drawable);
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(OS_1gdk_1window_1show)(JNIEnv *env, jobject, jint window) {
  relayVoid(env, g_show, window);
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(OS_1gdk_1window_1move)(JNIEnv *env, jobject, jint window, jint x, jint y) {
  relayVoid(env, g_move, window, x, y);
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(OS_1gdk_1window_1resize)(JNIEnv *env, jobject, jint window, jint width,
                                                             jint height) {
  relayVoid(env, g_resize, window, width, height);
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(OS_1gdk_1window_1destroy)(JNIEnv *env, jobject, jint window) {
  relayVoid(env, g_destroy, window);
}

QAX_JNI_EXPORT jint JNICALL QAX_JNI(GLX_1glXCreateContext)(JNIEnv *env, jobject, jint display, jobject visual,
                                                           jint share, jboolean direct) {
  return relayInt(env, g_create_context, display, visual, share, direct);
}

QAX_JNI_EXPORT jint JNICALL QAX_JNI(GLX_1glXGetCurrentContext)(JNIEnv *env, jobject) {
  return relayInt(env, g_current_context);
}

QAX_JNI_EXPORT jint JNICALL QAX_JNI(GLX_1glXMakeCurrent)(JNIEnv *env, jobject, jint display, jint drawable,
                                                         jint context) {
  return relayInt(env, g_make_current, display, drawable, context);
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(GLX_1glXDestroyContext)(JNIEnv *env, jobject, jint display, jint context) {
  relayVoid(env, g_destroy_context, display, context);
}

QAX_JNI_EXPORT jint JNICALL QAX_JNI(GetRenderMode)(JNIEnv *, jobject) { return 0; }
QAX_JNI_EXPORT jint JNICALL QAX_JNI(GetHandle)(JNIEnv *, jobject) { return 0; }
QAX_JNI_EXPORT jint JNICALL QAX_JNI(GetVisualInfo)(JNIEnv *, jobject) { return 0; }

// ---- Session natives ---------------------------------------------------------------------

namespace {

// A method of the class of an object passed in, looked up on first use and
// kept (the lookup failing leaves it null and its exception described).
jmethodID lazyMethod(JNIEnv *env, jobject obj, jmethodID &slot, const char *name, const char *sig) {
  if (!obj) return nullptr;  // nothing to call it on
  std::lock_guard<std::mutex> g(qaxJava.lookup);
  if (!slot) {
    jclass c = env->GetObjectClass(obj);
    slot = env->GetMethodID(c, name, sig);
    qaxJavaCheck(env);
    env->DeleteLocalRef(c);
  }
  return slot;
}

// The UTF-8 text of a Java string for the length of a call.
class Utf8 {
 public:
  Utf8(JNIEnv *env, jstring s) : env_(env), s_(s), text_(s ? env->GetStringUTFChars(s, nullptr) : nullptr) {}
  ~Utf8() {
    if (text_) env_->ReleaseStringUTFChars(s_, text_);
  }
  Utf8(const Utf8 &) = delete;
  Utf8 &operator=(const Utf8 &) = delete;
  const char *get() const { return text_; }

 private:
  JNIEnv *env_;
  jstring s_;
  const char *text_;
};

// A Java string read as UTF-16 into a 32768-byte multibyte buffer.
struct JavaText {
  std::vector<char> buf = std::vector<char>(kQaxJavaTextBuffer, '\0');
  bool present = false;
  JavaText(JNIEnv *env, jstring s) { present = qaxJavaText(env, s, buf.data(), kQaxJavaTextBuffer); }
  char *get() { return buf.data(); }
};

}  // namespace

QAX_JNI_EXPORT void JNICALL QAX_JNI(RegisterJava)(JNIEnv *env, jobject, jobject workbench) {
  WB_RegisterJava(env, workbench);
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(Start)(JNIEnv *env, jobject, jobjectArray arguments) {
  std::vector<char *> list;    // handed to QAX_Create, which may take words out
  std::vector<char *> copies;  // freed afterwards
  if (arguments) {
    const jsize n = env->GetArrayLength(arguments);
    list.reserve(static_cast<size_t>(n) + 1);
    copies.reserve(static_cast<size_t>(n));
    for (jsize i = 0; i < n; ++i) {
      auto s = static_cast<jstring>(env->GetObjectArrayElement(arguments, i));
      if (!s) continue;
      {
        Utf8 t(env, s);
        if (t.get() && t.get()[0] != '\0') {
          if (char *copy = qaxStrDup(t.get())) {
            list.push_back(copy);
            copies.push_back(copy);
          }
        }
      }
      env->DeleteLocalRef(s);
    }
    qaxJavaCheck(env);
  }
  const int count = static_cast<int>(list.size());
  list.push_back(nullptr);
  const int key = QAX_Create(WB_RegisterCallbacks, count, list.data());
  qaxJava.key = key;
  QAX_Start(key);
  for (char *c : copies) std::free(c);
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(Stop)(JNIEnv *, jobject) { QAX_Stop(qaxJava.key); }

QAX_JNI_EXPORT void JNICALL QAX_JNI(DetachRemoteClient)(JNIEnv *, jobject) { QAX_DetachRemoteClient(qaxJava.key); }

QAX_JNI_EXPORT void JNICALL QAX_JNI(ExecuteString)(JNIEnv *env, jobject, jstring statement, jboolean b1, jboolean b2,
                                                   jboolean b3) {
  if (!statement) return;
  JavaText text(env, statement);
  const uint32_t flags = (b1 ? QAX_CF_HIDDEN : 0u) | (b2 ? QAX_CF_UPDATE : 0u) | (b3 ? QAX_CF_SYNC : 0u);
  QAX_ExecuteString(qaxJava.key, text.get(), flags);
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(UpdateBreakpoint)(JNIEnv *env, jobject, jint operation, jobject bp) {
  env->ExceptionClear();
  if (!bp) return;
  jmethodID getFile = lazyMethod(env, bp, qaxJava.bpGetFilePath, "getFilePath", "()Ljava/lang/String;");
  jmethodID getLine = lazyMethod(env, bp, qaxJava.bpGetLine, "getLine", "()I");
  jmethodID getOnce = lazyMethod(env, bp, qaxJava.bpGetBreakOnce, "getBreakOnce", "()Z");
  jmethodID getAfter = lazyMethod(env, bp, qaxJava.bpGetBreakAfter, "getBreakAfter", "()I");
  jmethodID getCond = lazyMethod(env, bp, qaxJava.bpGetBreakCondition, "getBreakCondition", "()Ljava/lang/String;");
  jmethodID getRecompile = lazyMethod(env, bp, qaxJava.bpGetOnRecompile, "getOnRecompile", "()Z");
  if (!getFile || !getLine || !getOnce || !getAfter || !getCond || !getRecompile) return;
  QAX_BREAKPOINT record{};
  auto file = static_cast<jstring>(env->CallObjectMethod(bp, getFile));
  qaxJavaCheck(env);
  JavaText fileText(env, file);
  record.file = fileText.present ? fileText.get() : nullptr;
  record.line = env->CallIntMethod(bp, getLine);
  qaxJavaCheck(env);
  record.once = env->CallBooleanMethod(bp, getOnce) ? 1 : 0;
  qaxJavaCheck(env);
  record.enabled = static_cast<uint32_t>(operation) == QAX_BP_DISABLE ? 0 : 1;
  record.on_recompile = env->CallBooleanMethod(bp, getRecompile) ? 1 : 0;
  qaxJavaCheck(env);
  record.after = env->CallIntMethod(bp, getAfter);
  qaxJavaCheck(env);
  auto cond = static_cast<jstring>(env->CallObjectMethod(bp, getCond));
  qaxJavaCheck(env);
  {
    Utf8 condText(env, cond);
    record.condition = const_cast<char *>(condText.get());
    QAX_UpdateBreakpoint(qaxJava.key, static_cast<uint32_t>(operation), &record);
  }
  if (file) env->DeleteLocalRef(file);
  if (cond) env->DeleteLocalRef(cond);
  qaxJavaCheck(env);
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(GetRecallHistory)(JNIEnv *env, jobject, jobject sink) {
  jmethodID add = lazyMethod(env, sink, qaxJava.addRBuf, "addRBuf", "(Ljava/lang/String;)V");
  int count = 0;
  char **lines = QAX_GetRecallHistory(qaxJava.key, &count);
  if (!lines) return;
  for (int i = 0; i < count; ++i) {
    if (add && lines[i] && lines[i][0] != '\0') {
      jstring s = qaxJavaString(env, lines[i], static_cast<int>(std::strlen(lines[i])) + 1);
      env->CallVoidMethod(sink, add, s);
      qaxJavaCheck(env);
      if (s) env->DeleteLocalRef(s);
    }
    std::free(lines[i]);
  }
  std::free(lines);
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(ClearRecallHistory)(JNIEnv *, jobject) { QAX_ClearRecallHistory(qaxJava.key); }

QAX_JNI_EXPORT jint JNICALL QAX_JNI(AnswerGetKeyboard)(JNIEnv *env, jobject, jobject event) {
  env->ExceptionClear();
  {
    std::lock_guard<std::mutex> g(qaxJava.lookup);
    if (!qaxJava.keyCharacter) {
      jclass c = env->FindClass("com/quenra/zaze/qax/KeyboardEvent");
      if (c) {
        qaxJava.keyCharacter = env->GetFieldID(c, "m_character", "C");
        env->DeleteLocalRef(c);
      }
      qaxJavaCheck(env);
    }
  }
  jchar c = 0;
  if (event && qaxJava.keyCharacter) c = env->GetCharField(event, qaxJava.keyCharacter);
  WB_AnswerKeyboard(c & 0xFF);
  qaxJavaCheck(env);
  return 1;
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(AnswerReadProgramLine)(JNIEnv *env, jobject, jstring line) {
  env->ExceptionClear();
  JavaText text(env, line);
  WB_AnswerLine(text.present ? text.get() : nullptr);
  qaxJavaCheck(env);
}

QAX_JNI_EXPORT jint JNICALL QAX_JNI(AnswerReadIOLine)(JNIEnv *env, jobject, jstring line) {
  env->ExceptionClear();
  JavaText text(env, line);
  WB_AnswerLine(text.present ? text.get() : nullptr);
  qaxJavaCheck(env);
  return 1;
}

QAX_JNI_EXPORT jint JNICALL QAX_JNI(AnswerModalMessage)(JNIEnv *, jobject) { return 0; }

QAX_JNI_EXPORT jint JNICALL QAX_JNI(RequestAbort)(JNIEnv *, jobject) { return QAX_RequestAbort(qaxJava.key); }

QAX_JNI_EXPORT jboolean JNICALL QAX_JNI(IsQueueEmpty)(JNIEnv *, jobject) {
  return QAX_IsQueueEmpty(qaxJava.key) != 0 ? JNI_TRUE : JNI_FALSE;
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(AtomicLock)(JNIEnv *, jobject) { QAX_AtomicLock(qaxJava.key, 0); }

QAX_JNI_EXPORT void JNICALL QAX_JNI(AtomicUnlock)(JNIEnv *, jobject) { QAX_AtomicUnlock(qaxJava.key); }

QAX_JNI_EXPORT jobject JNICALL QAX_JNI(GetVar)(JNIEnv *env, jobject, jstring name) {
  if (!name) return nullptr;
  Utf8 text(env, name);
  if (!text.get()) return nullptr;
  const int key = qaxJava.key;
  jobject obj = nullptr;
  QAX_AtomicLock(key, 0);
  if (JIX_VARIABLE *v = QAX_GetVar(key, text.get())) {
    obj = WB_NewJIXVariable(env, v);
    if (v->flags & JIX_VAR_TEMP) QAX_Deltmp(key, v);
  }
  QAX_AtomicUnlock(key);
  return obj;
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(SetTTYSize)(JNIEnv *, jobject, jint first, jint second) {
  QAX_SetTTYSize(qaxJava.key, static_cast<uint32_t>(first), static_cast<uint32_t>(second));
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(UpdateVariableValue)(JNIEnv *env, jobject, jint reference, jstring value) {
  Utf8 text(env, value);
  QAX_VarUpdateValue(qaxJava.key, static_cast<uint32_t>(reference), text.get());
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(GetPreferences)(JNIEnv *env, jobject, jobject sink) {
  int count = 0;
  // The lines stay the library's.
  char **lines = QAX_GetJIXPreferences(qaxJava.key, &count);
  if (!lines) return;
  jmethodID add = lazyMethod(env, sink, qaxJava.addPref, "addPref", "(Ljava/lang/String;)V");
  if (!add) return;
  for (int i = 0; i < count; ++i) {
    if (!lines[i] || lines[i][0] == '\0') continue;
    jstring s = qaxJavaString(env, lines[i], static_cast<int>(std::strlen(lines[i])) + 1);
    env->CallVoidMethod(sink, add, s);
    qaxJavaCheck(env);
    if (s) env->DeleteLocalRef(s);
  }
}

QAX_JNI_EXPORT void JNICALL QAX_JNI(SetPreferences)(JNIEnv *env, jobject, jobject source) {
  jmethodID num = lazyMethod(env, source, qaxJava.getNumPrefs, "getNumPrefs", "()I");
  jmethodID get = lazyMethod(env, source, qaxJava.getPref, "getPref", "(I)Ljava/lang/String;");
  if (!num || !get) return;
  const jint count = env->CallIntMethod(source, num);
  if (env->ExceptionCheck() || count <= 0) {
    qaxJavaCheck(env);
    return;
  }
  std::vector<char *> copies(static_cast<size_t>(count), nullptr);
  bool whole = true;
  for (jint i = 0; i < count && whole; ++i) {
    auto s = static_cast<jstring>(env->CallObjectMethod(source, get, i));
    qaxJavaCheck(env);
    if (!s) {
      whole = false;
      break;
    }
    {
      Utf8 t(env, s);
      copies[static_cast<size_t>(i)] = t.get() ? qaxStrDup(t.get()) : nullptr;
      whole = copies[static_cast<size_t>(i)] != nullptr;
    }
    env->DeleteLocalRef(s);
  }
  // A null line or a failed copy sets nothing.
  if (whole) QAX_SetJIXPreferences(qaxJava.key, count, copies.data());
  for (char *c : copies) std::free(c);
}
