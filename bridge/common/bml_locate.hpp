// Finding the directory of the distribution's binaries. In place of a
// registry each value has an environment variable of the same role:
// "JixDir" JIX_BML_JIXDIR, "JixDir32" JIX_BML_JIXDIR32, "JixDir64"
// JIX_BML_JIXDIR64, "BmlDir" (where the clients look for the bridge layer)
// JIX_BML_BMLDIR, and the installation directory is the core's JIX_DIR,
// whose binaries live in $JIX_DIR/bin/bin.x86_64/.
#ifndef JIX_BML_LOCATE_HPP
#define JIX_BML_LOCATE_HPP

#include <cstdint>
#include <string>

namespace bml {

constexpr const char *kCoreFile = "libjix.so";
constexpr const char *kArchDir = "bin.x86_64";

const char *JIX_BridgeVersionName(char *undotted);
int JIX_BridgeInstallDir(char *buffer, int *length);
int JIX_BridgeInstallBinDir(char *buffer, int *length);
int JIX_BridgeReadRegistry(const char *value_name, char *buffer, int length);
int JIX_BridgeFindCoreDir(char *buffer, int length, const char *value_name, const char *file_name);
// Where the last JIX_BridgeFindCoreDir looked, as the text of a failure:
// "<file> was not found in: " and every candidate in order, each with what
// it is (a variable that is not set is named so).
const char *JIX_BridgeFindCoreDirTried();
int JIX_BridgeFindCoreDirByBits(int architecture, char *buffer, int length);
int JIX_BridgeFindCoreDirAnyBits(int architecture, char *buffer, int length);
const char *JIX_BridgeGetEnv(const char *name);
// The folder of the library (or program) this copy of the locator is built
// into, and the running program's folder; empty when unknown.
std::string OwnLibraryDirectory();
std::string ProgramDirectory();
int32_t JIX_BridgeDebugEnabled();

}  // namespace bml

#endif
