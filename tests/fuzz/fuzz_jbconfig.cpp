// The Java bridge's reading of what it is given from outside: the bytes as
// its configuration file (jixjavabrc: comment lines, "key = value" lines,
// the 200-line limit, the numbered key families), every key looked up; and
// the same bytes as JNI signature text through the signature functions,
// which must stay inside their output buffers and end on malformed tokens.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "jb_jniutil.hpp"
#include "jb_properties.hpp"
#include "jb_sig.hpp"

namespace {

// clang-format off
const char *const kKeys[] = {"Restart Bridge", "JVM DestroyAllowed", "Exit Strategy", "JVM Classpath",
                             "JVM LibPath",    "JVM LibLocation",    "JVM LibName",   "JVM IgnoreUnrecognized",
                             "Bridge Logging", "Java Logging",       "Log Location",  "JVM Option1",
                             "JVM Option10",   "JVM Extra2",         "JVM OutputFilter1", "JVM OutputFilter3",
                             "",               "jvm libname"};
// clang-format on

std::string config_path() {
  static const std::string path = [] {
    char dir[] = "/tmp/jix_fuzz_jbconfig_XXXXXX";
    const char *made = mkdtemp(dir);
    std::string p = std::string(made ? made : "/tmp") + "/jixjavabrc";
    setenv("JIXJAVAB_CONFIG", p.c_str(), 1);
    return p;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 100000) return 0;
  const std::string path = config_path();
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return 0;
  const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
  close(fd);
  if (written) {
    cJBProperties props(nullptr);
    for (const char *key : kKeys) {
      JBText value = props.getProperty(key);
      if (value) (void)std::string(value.get());
    }
  }

  // The bytes as a signature text, ended at the first zero byte.
  const std::string text(reinterpret_cast<const char *>(data), size);
  const char *signature = text.c_str();
  char out[256];
  const char *cursor = signature;
  for (int tokens = 0; tokens < 1000 && *cursor; ++tokens)
    if (getNextJNIString(&cursor, out, sizeof out) == 0) break;
  static char java[8192];
  cJBJNIUtil::JNISigToJavaSig(java, sizeof java, signature);
  cJBJNIUtil::JNISigToJavaSig(out, 16, signature);
  int type = 0, language = 0, javasize = 0, dims = 0;
  JNISigToArrayInfo(signature, &type, &language, &javasize, &dims);
  (void)JNISigToNDims(signature);
  (void)JNISigToJIXType(signature);
  (void)JNISigToJavaSize(signature);
  return 0;
}
