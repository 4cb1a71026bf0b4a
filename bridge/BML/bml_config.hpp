// A session's configuration, parsed from the client's options record.
#ifndef JIX_BML_CONFIG_HPP
#define JIX_BML_CONFIG_HPP

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "jix_bml.h"

namespace bml {

// Copies at most size - 1 characters of src and terminates dst (size > 0).
inline void CopyCut(char *dst, size_t size, const char *src) {
  const size_t n = src ? strnlen(src, size - 1) : 0;
  if (n) std::memcpy(dst, src, n);
  dst[n] = 0;
}

struct BmlOption {
  uint32_t present = 0;
  uint32_t value = 0;
  bool on() const { return present != 0; }
};

struct CBmlConfig {
  uint32_t valid = 0;
  int32_t control = 0;
  BmlOption exec_mode;    // 1 in control context 4
  BmlOption viz_options;  // extra option bits of the out-of-process access
  BmlOption client_dir_given;
  BmlOption server_dir_given;
  BmlOption tracing;        // 1 or 2
  BmlOption strict_params;  // 1: strict
  BmlOption capture;        // 0, 1 or 2
  BmlOption all_types;      // 1: every type, 0: restricted
  BmlOption args_given;
  char error[2048] = {};
  char capture_file[1024] = {};
  char server_dir[1024] = {};
  char client_dir[1024] = {};
  int32_t argc = 0;
  std::vector<std::string> argv;

  // Tracing is on at level 1 or above; the statement trace needs level 2.
  int32_t trace_level() const { return tracing.on() ? static_cast<int32_t>(tracing.value) : 0; }
  bool restricts_types() const { return all_types.on() && all_types.value == 0; }
};

// The out-of-process server program.
constexpr const char *kServerProgram = "jix_opserver";

// The folder of a program or library that the distribution keeps beside the
// programs, one folder above the core: that folder when the file is there,
// else the core's folder.
std::string DistributionProgramDir(const std::string &core_dir, const char *file);

// The failure to capture standard output to the file, for the errno value.
std::string CaptureFileText(const char *file, int error);

// Fails with the configuration's error for options that do not hold
// together or name a capture file that cannot be written.
int ParseOptions(CBmlConfig &config, const JIX_BML_OPTIONS *options);
void CopyConfig(const CBmlConfig &source, CBmlConfig &destination);
void ResetConfig(CBmlConfig &config);

}  // namespace bml

#endif
