// Install locator.
#include "bml_locate.hpp"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace bml {

namespace {

char g_dotted[8];
char g_undotted[8];
char g_env[2048];
std::string g_tried;  // the places the last search looked in, as a message

bool ends_with_separator(const std::string &s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

bool file_exists(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const char *env_name_of(const char *value_name) {
  if (std::strcmp(value_name, "JixDir") == 0) return "JIX_BML_JIXDIR";
  if (std::strcmp(value_name, "JixDir32") == 0) return "JIX_BML_JIXDIR32";
  if (std::strcmp(value_name, "JixDir64") == 0) return "JIX_BML_JIXDIR64";
  if (std::strcmp(value_name, "BmlDir") == 0) return "JIX_BML_BMLDIR";
  if (std::strcmp(value_name, "InstallDir") == 0) return "JIX_DIR";
  return nullptr;
}

// Reads one of the role variables; 0 when unset, empty or too long.
int read_value(const char *env, char *buffer, int length) {
  const char *v = std::getenv(env);
  if (!v || !*v) return 0;
  const size_t n = std::strlen(v);
  if (n >= static_cast<size_t>(length)) return 0;
  std::memset(buffer, 0, static_cast<size_t>(length));
  std::memcpy(buffer, v, n);
  return 1;
}

std::string directory_of(const char *path) {
  std::string p = path ? path : "";
  const size_t cut = p.find_last_of('/');
  return cut == std::string::npos ? std::string() : p.substr(0, cut);
}

}  // namespace

std::string OwnLibraryDirectory() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void *>(&JIX_BridgeFindCoreDir), &info) == 0 || !info.dli_fname) return {};
  return directory_of(info.dli_fname);
}

std::string ProgramDirectory() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = 0;
  return directory_of(buf);
}

const char *JIX_BridgeVersionName(char *undotted) {
  std::strcpy(g_dotted, "8.5");
  std::strcpy(g_undotted, "85");
  if (undotted) std::strcpy(undotted, g_undotted);
  return g_dotted;
}

int JIX_BridgeReadRegistry(const char *value_name, char *buffer, int length) {
  if (!value_name || !buffer || length <= 0) return 0;
  const char *env = env_name_of(value_name);
  if (!env || std::strcmp(env, "JIX_DIR") == 0) return 0;
  return read_value(env, buffer, length);
}

int JIX_BridgeInstallDir(char *buffer, int *length) {
  if (!buffer || !length || *length <= 0) return 0;
  char value[260];
  if (!read_value("JIX_DIR", value, sizeof value)) return 0;
  std::string dir = value;
  if (!ends_with_separator(dir)) dir += '/';
  std::memset(buffer, 0, static_cast<size_t>(*length));
  if (dir.size() + 1 > static_cast<size_t>(*length)) return 0;
  std::memcpy(buffer, dir.data(), dir.size());
  *length = static_cast<int>(dir.size());
  return 1;
}

int JIX_BridgeInstallBinDir(char *buffer, int *length) {
  if (!buffer || !length || *length <= 0) return 0;
  char install[260];
  int n = sizeof install;
  if (!JIX_BridgeInstallDir(install, &n)) return 0;
  const std::string dir = std::string(install) + "bin/" + kArchDir + "/";
  if (dir.size() > static_cast<size_t>(*length) - 1) return 0;
  if (!file_exists(dir + kCoreFile)) return 0;
  std::memset(buffer, 0, static_cast<size_t>(*length));
  std::memcpy(buffer, dir.data(), dir.size());
  *length = static_cast<int>(dir.size());
  return 1;
}

int JIX_BridgeFindCoreDir(char *buffer, int length, const char *value_name, const char *file_name) {
  if (!buffer || length < 0) return 0;
  if (!value_name) value_name = "JixDir";
  if (!file_name || !*file_name) file_name = kCoreFile;
  std::string candidates[4];
  char value[260];
  if (JIX_BridgeReadRegistry(value_name, value, sizeof value)) candidates[0] = value;
  candidates[1] = OwnLibraryDirectory();
  candidates[2] = ProgramDirectory();
  {
    char bin[1024];
    int n = sizeof bin;
    if (JIX_BridgeInstallBinDir(bin, &n)) candidates[3] = bin;
  }
  // Every place, named even when it is not there, for the caller's message.
  {
    const char *env = env_name_of(value_name);
    const std::string role = env ? env : value_name;
    const char *install = std::getenv("JIX_DIR");
    const std::string bin = std::string("/bin/") + kArchDir;
    auto place = [](const std::string &dir, const char *what) {
      return (dir.empty() ? "?" : dir) + " (" + what + ")";
    };
    g_tried = std::string(file_name) + " was not found in: " +
              (candidates[0].empty() ? role + " (not set)" : place(candidates[0], role.c_str())) + ", " +
              place(candidates[1], "the bridge library's folder") + ", " +
              place(candidates[2], "the program's folder") + ", " +
              (install && *install ? place(install + bin, "JIX_DIR") : "JIX_DIR" + bin + " (JIX_DIR not set)");
  }
  for (int i = 0; i < 4; ++i) {
    const std::string &c = candidates[i];
    if (c.empty()) {
      if (i < 3) continue;  // a value or directory that is not there is passed over
      return 0;
    }
    if (c.size() >= static_cast<size_t>(length)) continue;
    // On failure the buffer keeps the last candidate that fitted.
    std::memset(buffer, 0, static_cast<size_t>(length));
    std::memcpy(buffer, c.data(), c.size());
    std::string with_sep = c;
    if (!ends_with_separator(with_sep)) with_sep += '/';
    if (file_exists(with_sep + file_name)) {
      if (with_sep.size() + 1 > static_cast<size_t>(length)) return 0;
      std::memset(buffer, 0, static_cast<size_t>(length));
      std::memcpy(buffer, with_sep.data(), with_sep.size());
      return 1;
    }
  }
  return 0;
}

int JIX_BridgeFindCoreDirByBits(int architecture, char *buffer, int length) {
  if (!buffer || length < 1) return 0;
  if (architecture == 1) return JIX_BridgeReadRegistry("JixDir32", buffer, length);  // no 32-bit build elsewhere
  if (architecture != 2) return 0;
  if (JIX_BridgeReadRegistry("JixDir64", buffer, length) || JIX_BridgeReadRegistry("JixDir", buffer, length))
    return 1;
  char install[260];
  int n = sizeof install;
  if (!JIX_BridgeInstallDir(install, &n)) return 0;
  const std::string dir = std::string(install) + "bin/" + kArchDir;
  if (!file_exists(dir + "/" + kCoreFile)) return 0;
  if (dir.size() > 324 || dir.size() + 1 > static_cast<size_t>(length)) return 0;
  std::memset(buffer, 0, static_cast<size_t>(length));
  std::memcpy(buffer, dir.data(), dir.size());
  return 1;
}

int JIX_BridgeFindCoreDirAnyBits(int architecture, char *buffer, int length) {
  if (architecture == 1 || architecture == 2) return JIX_BridgeFindCoreDirByBits(architecture, buffer, length);
  return JIX_BridgeFindCoreDirByBits(2, buffer, length) || JIX_BridgeFindCoreDirByBits(1, buffer, length);
}

const char *JIX_BridgeFindCoreDirTried() { return g_tried.c_str(); }

const char *JIX_BridgeGetEnv(const char *name) {
  if (!name || !*name) return nullptr;
  const char *v = std::getenv(name);
  if (!v) {
    g_env[0] = 0;
    return g_env;
  }
  const size_t n = std::strlen(v);
  if (n >= sizeof g_env) return nullptr;
  std::memcpy(g_env, v, n + 1);
  return g_env;
}

int32_t JIX_BridgeDebugEnabled() {
  const char *v = JIX_BridgeGetEnv("JIX_BRIDGE_DEBUG");
  if (!v || !std::isdigit(static_cast<unsigned char>(v[0]))) return 0;
  return static_cast<int32_t>(std::strtol(v, nullptr, 10));
}

}  // namespace bml
