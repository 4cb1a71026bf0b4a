// Session configuration.
#include "bml_config.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bml_locate.hpp"

namespace bml {

namespace {

void copy_text(char *dst, size_t size, const char *src) {
  std::memset(dst, 0, size);
  if (src) CopyCut(dst, size, src);
}

int fail(CBmlConfig &c, const char *text) {
  copy_text(c.error, sizeof c.error, text);
  c.valid = 0;
  return 0;
}

void set(BmlOption &o, uint32_t value) {
  o.present = 1;
  o.value = value;
}

// 1 or 2 for an architecture word, 0 for any other.
int architecture_of(const char *text) {
  while (*text == ' ' || *text == '\t') ++text;
  const char *end = text;
  while (*end && *end != ' ' && *end != '\t') ++end;
  const std::string word(text, end);
  if (word == "32" || word == "-32" || word == "/32") return 1;
  if (word == "64" || word == "-64" || word == "/64") return 2;
  return 0;
}

// Why standard output could not be captured to the file, as an errno
// value, or 0 when it can: the file is written, or made in its folder.
int capture_file_fault(const char *file) {
  struct stat st {};
  if (::stat(file, &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    return ::access(file, W_OK) == 0 ? 0 : errno;
  }
  if (errno != ENOENT) return errno;
  const char *slash = std::strrchr(file, '/');
  const std::string folder = !slash ? "." : slash == file ? "/" : std::string(file, slash);
  if (::stat(folder.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

}  // namespace

std::string CaptureFileText(const char *file, int error) {
  return std::string("Cannot capture standard output to '") + file + "': " + std::strerror(error) + ".";
}

void ResetConfig(CBmlConfig &config) { config = CBmlConfig(); }

int ParseOptions(CBmlConfig &c, const JIX_BML_OPTIONS *o) {
  const int32_t debug = JIX_BridgeDebugEnabled();
  if (debug == 1 || debug == 2) set(c.tracing, static_cast<uint32_t>(debug));
  if (!o) {
    c.valid = 1;
    return 1;
  }
  if (o->flags & JIX_BML_OPT_CAPTURE) {
    if (o->capture == 0 || o->capture == 1) {
      set(c.capture, static_cast<uint32_t>(o->capture));
    } else if (o->capture == 2) {
      if (!o->capture_file || !*o->capture_file) return fail(c, "Filename to capture stdout is NULL.");
      copy_text(c.capture_file, sizeof c.capture_file, o->capture_file);
      if (const int error = capture_file_fault(c.capture_file))
        return fail(c, CaptureFileText(c.capture_file, error).c_str());
      set(c.capture, 2);
    } else {
      return fail(c, "Unsupported capture stdout value.");
    }
  }
  if (o->flags & JIX_BML_OPT_CLIENT_DIR) {
    if (!o->client_dir || !*o->client_dir) return fail(c, "The specified JIX client directory is NULL.");
    copy_text(c.client_dir, sizeof c.client_dir, o->client_dir);
    set(c.client_dir_given, 1);
  }
  if (o->flags & JIX_BML_OPT_SERVER_DIR) {
    if (!o->server_dir || !*o->server_dir) return fail(c, "The specified VIZ server directory is NULL.");
    copy_text(c.server_dir, sizeof c.server_dir, o->server_dir);
    set(c.server_dir_given, 1);
  } else if ((o->flags & JIX_BML_OPT_ARCH) && o->arch && *o->arch) {
    const int arch = architecture_of(o->arch);
    if (arch) {
      char dir[1024] = {};
      if (!JIX_BridgeFindCoreDirAnyBits(arch, dir, sizeof dir))
        return fail(c, "Could not located JIX bin directory for requested architecture.");
      copy_text(c.server_dir, sizeof c.server_dir, dir);
      set(c.server_dir_given, 1);
    }
  }
  if (o->flags & JIX_BML_OPT_ARGS) {
    if (o->argc <= 0 || !o->argv) return fail(c, "Invalid or NULL command line arguments.");
    try {
      std::vector<std::string> list;
      list.emplace_back("jix");
      for (int32_t i = 0; i < o->argc; ++i)
        if (o->argv[i]) list.emplace_back(o->argv[i]);
      c.argv = std::move(list);
    } catch (...) {
      c.argv.clear();
      return fail(c, "Internal memory error when attemping to store command line arguments.");
    }
    c.argc = o->argc + 1;
    set(c.args_given, 1);
  }
  if (o->flags & JIX_BML_OPT_CONTROL) {
    switch (o->control) {
      case 0: return fail(c, "Control not set.");
      case 1:
        set(c.strict_params, 1);
        set(c.all_types, 1);
        c.control = 1;
        c.valid = 1;
        return 1;
      case 2: set(c.all_types, 0); break;
      case 4: set(c.exec_mode, 1); break;
      default: return fail(c, "Unsupported control context.");
    }
    if (!c.server_dir_given.on()) {
      char dir[1024] = {};
      if (JIX_BridgeFindCoreDirAnyBits(0, dir, sizeof dir)) {
        // The server program sits one folder above the core.
        copy_text(c.server_dir, sizeof c.server_dir, DistributionProgramDir(dir, kServerProgram).c_str());
        set(c.server_dir_given, 1);
      } else if (c.client_dir_given.on() && c.client_dir[0]) {
        copy_text(c.server_dir, sizeof c.server_dir, c.client_dir);
        set(c.server_dir_given, 1);
      }
    }
    c.control = o->control;
  }
  c.valid = 1;
  return 1;
}

std::string DistributionProgramDir(const std::string &core_dir, const char *file) {
  std::string parent = core_dir;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  const size_t slash = parent.rfind('/');
  if (slash == std::string::npos) return core_dir;
  parent.resize(slash + 1);
  struct stat st {};
  const std::string path = parent + file;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? parent : core_dir;
}

void CopyConfig(const CBmlConfig &source, CBmlConfig &destination) {
  if (&source == &destination) return;
  destination = source;
}

}  // namespace bml
