// The bridge log.
#include "jb_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// The one log of the process; never destroyed, the run-time closes its file
// when the process ends.
cJBLog *g_log = nullptr;

struct LevelName {
  int level;
  const char *name;
};

// In the order levelFromName tries them.
constexpr LevelName kLevelNames[] = {
    {cJBLog::SEVERE, "SEVERE"}, {cJBLog::WARNING, "WARNING"},       {cJBLog::INFO, "INFO"},
    {cJBLog::CONFIG, "CONFIG"}, {cJBLog::CONFIGFINE, "CONFIGFINE"}, {cJBLog::FINE, "FINE"},
    {cJBLog::FINER, "FINER"},   {cJBLog::FINEST, "FINEST"},         {cJBLog::ALL, "ALL"},
    {cJBLog::OFF, "OFF"},
};

// The log's name is predictable and its directory shared: a symbolic link
// planted there is not followed, and the file is readable by its owner only.
FILE *openPrivateFile(const char *path) {
  const int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // A file left by an earlier run keeps its mode on truncation.
  if ((st.st_mode & 077) != 0) (void)::fchmod(fd, 0600);
  FILE *file = ::fdopen(fd, "w+");
  if (file == nullptr) ::close(fd);
  return file;
}

void writeAt(int level, const char *format, va_list args) {
  if (g_log != nullptr) g_log->write(level, format, args);
}

}  // namespace

cJBLog *cJBLog::open(const char *path, int level) {
  if (g_log != nullptr) return g_log;
  // Lives until the process ends, as the log must.
  static cJBLog record(level);
  if (level > 0 && path != nullptr) {
    record.m_file = openPrivateFile(path);
    record.m_enabled = record.m_file != nullptr;
  }
  g_log = &record;
  return g_log;
}

cJBLog *cJBLog::instance() { return g_log; }

void cJBLog::write(int level, const char *format, va_list args) {
  if (!m_enabled || m_level == 0 || level < m_level || m_file == nullptr || format == nullptr) return;
  char text[MAX_MESSAGE + 1];
  std::vsnprintf(text, sizeof text, format, args);
  // Written as it stands: a '%' inside the text is not a format any more.
  std::fputs(text, m_file);
  std::fflush(m_file);
}

const char *cJBLog::levelName(int level) {
  for (const LevelName &entry : kLevelNames)
    if (entry.level == level) return entry.name;
  return "<error>";
}

int cJBLog::levelFromName(const char *name) {
  if (name == nullptr) return -1;
  for (const LevelName &entry : kLevelNames)
    if (std::strcmp(entry.name, name) == 0) return entry.level;
  return -1;
}

#define JB_LOG_WRITER(function, level) \
  void function(const char *format, ...) { \
    va_list args; \
    va_start(args, format); \
    writeAt(level, format, args); \
    va_end(args); \
  }

JB_LOG_WRITER(logSevere, cJBLog::SEVERE)
JB_LOG_WRITER(logWarning, cJBLog::WARNING)
JB_LOG_WRITER(logConfig, cJBLog::CONFIG)
JB_LOG_WRITER(logConfigFine, cJBLog::CONFIGFINE)
JB_LOG_WRITER(logFine, cJBLog::FINE)
JB_LOG_WRITER(logFiner, cJBLog::FINER)

#undef JB_LOG_WRITER
