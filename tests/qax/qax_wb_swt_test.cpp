// The window-embedding natives against the stub toolkit classes: the
// control handle, the visual field, every relay's arguments and result, the
// empty natives, and a toolkit class that lacks the relayed methods.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "qax_wb_jvm.hpp"
#include "support/own_process.hpp"

namespace {

using qaxtest::env;

constexpr const char *kOS = "org/eclipse/swt/internal/gtk/OS";
constexpr const char *kGLX = "org/eclipse/swt/internal/opengl/glx/GLX";

bool missingVariant() { return std::getenv("QAX_WB_CLASSPATH_FIRST") != nullptr; }
// Each test belongs to a machine with or without the lacking toolkit class
// first on the class path, and the machine is made once in a process: in a
// process with the other class path the test runs again alone in a process
// of its own with its own.
#define IN_VARIANT(missing) \
  do { \
    if (missingVariant() != (missing)) { \
      if (missing) \
        setenv("QAX_WB_CLASSPATH_FIRST", QAX_TEST_STUB_MISSING_JAR, 1); \
      else \
        unsetenv("QAX_WB_CLASSPATH_FIRST"); \
      return jixtest::rerun_alone(); \
    } \
  } while (0)

TEST(QaxWbSwt, WindowHandleIsTheLow32BitsOfTheControlHandle) {
  IN_VARIANT(false);
  JNIEnv *e = env();
  ASSERT_NE(e, nullptr);
  struct Case {
    jlong handle;
    jint expected;
  } cases[] = {{0x123456789LL, 0x23456789},
               {static_cast<jlong>(0xFFFFFFFF80000001ULL), static_cast<jint>(0x80000001u)},
               {0x100000000LL, 0},
               {42, 42}};
  for (const Case &c : cases) {
    jobject control = qaxtest::make(e, "org/eclipse/swt/widgets/Control", "(J)V", c.handle);
    EXPECT_EQ(QAX_JNI(GetWindowHandle)(e, nullptr, control), c.expected) << std::hex << c.handle;
    e->DeleteLocalRef(control);
  }
  EXPECT_EQ(QAX_JNI(GetWindowHandle)(e, nullptr, nullptr), 0);
  EXPECT_FALSE(e->ExceptionCheck());
}

TEST(QaxWbSwt, HandleReaderClearsAPendingException) {
  IN_VARIANT(false);
  JNIEnv *e = env();
  jclass err = qaxtest::cls(e, "java/lang/IllegalStateException");
  jobject control = qaxtest::make(e, "org/eclipse/swt/widgets/Control", "(J)V", static_cast<jlong>(0x500000007LL));
  e->ThrowNew(err, "left by the caller");
  // The reader clears the pending exception on entry and reads the field.
  EXPECT_EQ(QAX_JNI(GetWindowHandle)(e, nullptr, control), 7);
  EXPECT_FALSE(e->ExceptionCheck());
  e->DeleteLocalRef(control);
  e->DeleteLocalRef(err);
}

TEST(QaxWbSwt, VisualIsStoredIntoTheAttributes) {
  IN_VARIANT(false);
  JNIEnv *e = env();
  jobject attr = qaxtest::make(e, "org/eclipse/swt/internal/gtk/GdkWindowAttr", "()V");
  QAX_JNI(SetGdkWindowAttrVisual)(e, nullptr, attr, 0x21);
  jclass c = e->GetObjectClass(attr);
  EXPECT_EQ(e->GetIntField(attr, e->GetFieldID(c, "visual", "I")), 0x21);
  QAX_JNI(SetGdkWindowAttrVisual)(e, nullptr, nullptr, 5);  // a null object is left alone
  EXPECT_FALSE(e->ExceptionCheck());
  e->DeleteLocalRef(c);
  e->DeleteLocalRef(attr);
}

TEST(QaxWbSwt, RelaysPassTheirArgumentsAndReturnTheResult) {
  IN_VARIANT(false);
  JNIEnv *e = env();
  jobject attr = qaxtest::make(e, "org/eclipse/swt/internal/gtk/GdkWindowAttr", "()V");
  QAX_JNI(SetGdkWindowAttrVisual)(e, nullptr, attr, 9);
  jobject vis = qaxtest::make(e, "org/eclipse/swt/internal/opengl/glx/XVisualInfo", "()V");
  struct Case {
    const char *cls;
    std::function<jint()> call;
    jint result;
    const char *log;
  } cases[] = {
      {kOS,
       [&] {
         QAX_JNI(OS_1gtk_1widget_1realize)(e, nullptr, 7);
         return 0;
       },
       0, "gtk_widget_realize 7\n"},
      {kOS, [&] { return QAX_JNI(OS_1GTK_1WIDGET_1WINDOW)(e, nullptr, 5); }, 1005, "GTK_WIDGET_WINDOW 5\n"},
      {kOS, [&] { return QAX_JNI(OS_1gdk_1x11_1drawable_1get_1xdisplay)(e, nullptr, 3); }, 2003,
       "gdk_x11_drawable_get_xdisplay 3\n"},
      {kOS, [&] { return QAX_JNI(OS_1gdk_1screen_1get_1default)(e, nullptr); }, 4711, "gdk_screen_get_default\n"},
      {kOS, [&] { return QAX_JNI(OS_1gdk_1x11_1screen_1lookup_1visual)(e, nullptr, 2, 33); }, 233,
       "gdk_x11_screen_lookup_visual 2 33\n"},
      {kOS, [&] { return QAX_JNI(OS_1gdk_1window_1new)(e, nullptr, 100, attr, 6); }, 106,
       "gdk_window_new 100 9 6\n"},
      {kOS,
       [&] {
         QAX_JNI(OS_1gdk_1window_1set_1user_1data)(e, nullptr, 4, -8);
         return 0;
       },
       0, "gdk_window_set_user_data 4 -8\n"},
      {kOS,
       [&] {
         QAX_JNI(OS_1gdk_1window_1set_1back_1pixmap)(e, nullptr, 4, 0, JNI_TRUE);
         return 0;
       },
       0, "gdk_window_set_back_pixmap 4 0 true\n"},
      {kOS, [&] { return QAX_JNI(OS_1gdk_1x11_1drawable_1get_1xid)(e, nullptr, 12); }, 3012,
       "gdk_x11_drawable_get_xid 12\n"},
      {kOS,
       [&] {
         QAX_JNI(OS_1gdk_1window_1show)(e, nullptr, 13);
         return 0;
       },
       0, "gdk_window_show 13\n"},
      {kOS,
       [&] {
         QAX_JNI(OS_1gdk_1window_1move)(e, nullptr, 13, -1, 2);
         return 0;
       },
       0, "gdk_window_move 13 -1 2\n"},
      {kOS,
       [&] {
         QAX_JNI(OS_1gdk_1window_1resize)(e, nullptr, 13, 640, 480);
         return 0;
       },
       0, "gdk_window_resize 13 640 480\n"},
      {kOS,
       [&] {
         QAX_JNI(OS_1gdk_1window_1destroy)(e, nullptr, 13);
         return 0;
       },
       0, "gdk_window_destroy 13\n"},
      {kGLX, [&] { return QAX_JNI(GLX_1glXCreateContext)(e, nullptr, 1, vis, 0, JNI_FALSE); }, 77,
       "glXCreateContext 1 0 0 false\n"},
      {kGLX, [&] { return QAX_JNI(GLX_1glXGetCurrentContext)(e, nullptr); }, 0x5150, "glXGetCurrentContext\n"},
      {kGLX, [&] { return QAX_JNI(GLX_1glXMakeCurrent)(e, nullptr, 1, 2, 3); }, 1, "glXMakeCurrent 1 2 3\n"},
      {kGLX,
       [&] {
         QAX_JNI(GLX_1glXDestroyContext)(e, nullptr, 1, 77);
         return 0;
       },
       0, "glXDestroyContext 1 77\n"},
  };
  qaxtest::callStaticString(e, kOS, "drain");
  qaxtest::callStaticString(e, kGLX, "drain");
  for (const Case &c : cases) {
    // Twice: the second call uses the kept class and method.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(c.call(), c.result) << c.log;
      EXPECT_FALSE(e->ExceptionCheck()) << c.log;
      EXPECT_EQ(qaxtest::callStaticString(e, c.cls, "drain"), c.log);
    }
  }
  e->DeleteLocalRef(attr);
  e->DeleteLocalRef(vis);
}

TEST(QaxWbSwt, EmptyNativesReturnZero) {
  IN_VARIANT(false);
  JNIEnv *e = env();
  EXPECT_EQ(QAX_JNI(GetRenderMode)(e, nullptr), 0);
  EXPECT_EQ(QAX_JNI(GetHandle)(e, nullptr), 0);
  EXPECT_EQ(QAX_JNI(GetVisualInfo)(e, nullptr), 0);
}

// Run with the class path led by a toolkit class that lacks the relayed
// methods: the relay calls nothing, returns 0 and leaves the lookup's
// exception for the Java caller; the machine goes on.
TEST(QaxWbSwtMissing, RelayWithoutItsMethodReturnsZeroAndLeavesTheException) {
  IN_VARIANT(true);
  JNIEnv *e = env();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(QAX_JNI(OS_1gdk_1screen_1get_1default)(e, nullptr), 0);
  ASSERT_TRUE(e->ExceptionCheck());
  jthrowable t = e->ExceptionOccurred();
  e->ExceptionClear();
  jclass nsme = qaxtest::cls(e, "java/lang/NoSuchMethodError");
  EXPECT_TRUE(e->IsInstanceOf(t, nsme));
  QAX_JNI(OS_1gdk_1window_1show)(e, nullptr, 1);
  EXPECT_TRUE(e->ExceptionCheck());
  e->ExceptionClear();
  // The GLX class is whole: its relays still work after the failures.
  EXPECT_EQ(QAX_JNI(GLX_1glXGetCurrentContext)(e, nullptr), 0x5150);
  EXPECT_FALSE(e->ExceptionCheck());
  // A second call looks the method up again and fails the same way.
  EXPECT_EQ(QAX_JNI(OS_1GTK_1WIDGET_1WINDOW)(e, nullptr, 5), 0);
  EXPECT_TRUE(e->ExceptionCheck());
  e->ExceptionClear();
  e->DeleteLocalRef(t);
  e->DeleteLocalRef(nsme);
}

}  // namespace
