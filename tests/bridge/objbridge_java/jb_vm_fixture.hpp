// The process's JVM manager for these tests, started once from the pinned JDK
// with the bridge's jar and this folder's test classes on its class path.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <string>

#include "jb_except.hpp"
#include "jb_jni.hpp"
#include "jb_jvm.hpp"
#include "jb_properties.hpp"
#include "jb_tempdir.hpp"

namespace jbobj {

struct Machine {
  std::unique_ptr<jbtest::TempDir> dir;
  std::unique_ptr<cJBProperties> props;
  std::unique_ptr<cJBJVMManager> manager;
  std::string error;
};

inline Machine &machine() {
  static Machine m = [] {
    Machine r;
    r.dir = std::make_unique<jbtest::TempDir>("jbobj_vm");
    std::string cfg = r.dir->path() + "/jixjavabrc";
    std::ofstream(cfg) << "JVM LibLocation=" JB_TEST_JDK_HOME "/lib/server\n"
                       << "JVM Classpath=" JB_TEST_CLASSES_JAR "\n";
    setenv("JIXJAVAB_CONFIG", cfg.c_str(), 1);
    unsetenv("CLASSPATH");
    unsetenv("JIXJAVAB_LIB_LOCATION");
    r.props = std::make_unique<cJBProperties>(nullptr);
    r.manager = std::make_unique<cJBJVMManager>(r.props.get(), JB_TEST_BUILD_DIR);
    try {
      r.manager->startJVM();
    } catch (const cJBExcept &e) {
      r.error = e.getErrorMessage() ? e.getErrorMessage() : "start failed";
    }
    return r;
  }();
  return m;
}

// A case that needs the running machine.
class VMTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Machine &m = machine();
    ASSERT_TRUE(m.manager->hasJVM()) << m.error;
    env = m.manager->env();
    cJBJNI::resumeExceptionChecking();
  }
  JNIEnv *env = nullptr;
};

}  // namespace jbobj
