// The bridge configuration: the file jixjavabrc and the built-in defaults.
#include "jb_properties.hpp"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "jb_log.hpp"

namespace {

// Answers each key from text read earlier, not from the file itself. loadFile chooses a file,
// reads it whole and passes it to splitLines, which appends the lines worth keeping to m_lines.
// getProperty scans m_lines from the front and turns to kDefaults only when no line matches. The
// first matching line wins, so a reread adds keys but does not replace a value already kept.
constexpr const char *kConfigName = "jixjavabrc";
constexpr const char *kInstallSubdir = "/resource/bridges/import/java";

struct Default {
  const char *key;
  const char *value;  // null: no value
};

// "Log Location" is not here: its default comes from the environment.
constexpr Default kDefaults[] = {
    {"Restart Bridge", nullptr},
    {"JVM DestroyAllowed", nullptr},
    {"Exit Strategy", nullptr},
    {"JVM Classpath", nullptr},
    {"JVM LibPath", nullptr},
    {"JVM LibLocation", nullptr},
    {"JVM LibName", "libjvm.so"},
    {"JVM IgnoreUnrecognized", "True"},
    {"Bridge Logging", "OFF"},
    {"JVM OutputFilter1", "[Registering JNI"},
    {"JVM OutputFilter2", "[Dynamic-linking"},
    {"Java Logging", nullptr},
};
constexpr const char *kLogLocationKey = "Log Location";

// The families of numbered keys ("JVM Option%d" ...).
constexpr const char *kNumberedFamilies[] = {"JVM Option", "JVM Extra", "JVM OutputFilter"};

// True when only digits follow a family name: "JVM Option1" has a digit after the 10 matching
// characters, while plain "JVM Option" is too short. The number's range is not checked.
bool isNumberedKey(const char *key, size_t length) {
  for (const char *family : kNumberedFamilies) {
    const size_t prefix = std::strlen(family);
    if (length <= prefix || ::strncasecmp(key, family, prefix) != 0) continue;
    bool digits = true;
    for (size_t i = prefix; i < length; ++i)
      if (!std::isdigit(static_cast<unsigned char>(key[i]))) digits = false;
    if (digits) return true;
  }
  return false;
}

// Plain ASCII ranges keep the test independent of the locale.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// An empty TMPDIR counts as unset.
std::string defaultLogLocation() {
  const char *tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

}  // namespace

// A virtual call inside a constructor runs this class's own loadFile, even for a derived object.
cJBProperties::cJBProperties(const char *installDir) { loadFile(installDir); }

cJBProperties::~cJBProperties() = default;

int cJBProperties::load() { return loadFile(nullptr); }

// The result is the lasting flag, not this call's outcome: after one good read a failed reread
// still returns 1.
int cJBProperties::loadFile(const char *installDir) {
  const char *named = std::getenv("JIXJAVAB_CONFIG");
  std::string searchPath;
  if (named == nullptr) {
    const char *home = std::getenv("HOME");
    if (home == nullptr) home = std::getenv("USERPROFILE");
    if (home != nullptr) searchPath.append(home).append(":");
    // With home /home/u and installDir /opt/jix the path becomes
    // "/home/u:/opt/jix/resource/bridges/import/java:.".
    if (installDir != nullptr) searchPath.append(installDir).append(kInstallSubdir).append(":");
    searchPath.append(".");
  }
  FilePosix file(named != nullptr ? nullptr : kConfigName, named != nullptr ? nullptr : searchPath.c_str());
  // A named file: no search, and it is made when missing.
  if (named != nullptr) file.setFullPath(named);
  file.readable = true;
  file.writable = false;
  if (!file.open()) {
    if (named != nullptr)
      logWarning("Could not find config file '%s' specified by $JIXJAVAB_CONFIG.\n", named);
    else
      logWarning("Could not find config file '%s' in path '%s'.\n", kConfigName, searchPath.c_str());
    return m_loaded;
  }
  // Recorded before the read, so getConfigFile names the file even when the read comes up short.
  setConfigFile(file.getFullPath());
  const int size = file.getSize();
  std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
  const int got = size > 0 ? file.read(text.data(), 1, size) : 0;
  // An empty file passes with 0 == 0 and counts as loaded; after a short read none of the text is
  // used.
  if (got == size) {
    splitLines(text);
    m_loaded = 1;
  }
  return m_loaded;
}

// "A=1 \r\nB=2 " gives "A=1" and "B=2 ": a last line without a newline is not trimmed.
void cJBProperties::splitLines(std::string &text) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const bool closed = end != std::string::npos;
    size_t stop = closed ? end : text.size();
    if (closed) {
      // Trim the line's end; its first character always stays.
      while (stop > start + 1 && (text[stop - 1] == ' ' || text[stop - 1] == '\t' || text[stop - 1] == '\r')) --stop;
    }
    // The limit counts lines from earlier loads too; lines beyond it are dropped without a
    // message.
    if (stop > start && isLetter(text[start]) && m_lines.size() < static_cast<size_t>(MAX_LINES))
      m_lines.emplace_back(text, start, stop - start);
    // Needed to end the loop: npos + 1 wraps to 0 and would start the text again.
    if (!closed) break;
    start = end + 1;
  }
}

JBText cJBProperties::getProperty(const char *key) {
  if (key == nullptr) return nullptr;
  const size_t length = std::strlen(key);
  const bool numbered = isNumberedKey(key, length);
  for (const std::string &line : m_lines) {
    // A line no longer than the key is passed over, which also keeps line[length] below within the
    // text.
    if (line.size() <= length || ::strncasecmp(line.c_str(), key, length) != 0) continue;
    // "JVM Option1" is not the start of "JVM Option10".
    if (numbered && std::isdigit(static_cast<unsigned char>(line[length]))) continue;
    // "JVM LibName = x.so" gives "x.so". A line such as "JVM LibPath=" gives an empty text, not
    // null, and so still hides the default.
    size_t at = length;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '=')) ++at;
    return jbCopyText(line.c_str() + at);
  }
  // Unlike file lines, defaults need the key in its exact case.
  for (const Default &entry : kDefaults)
    if (std::strcmp(entry.key, key) == 0) return jbCopyText(entry.value);
  if (std::strcmp(key, kLogLocationKey) == 0) return jbCopyText(defaultLogLocation().c_str());
  return nullptr;
}
