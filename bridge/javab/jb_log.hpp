// The bridge log: one process-wide text file with severity levels. Until it is
// opened, and when its file could not be made, every write is a no-op, so any
// part of the bridge may write at any time.
#pragma once

#include <cstdarg>
#include <cstdio>

class cJBLog {
 public:
  // Levels; the names are those of the "Bridge Logging" configuration value.
  static constexpr int OFF = 0;
  static constexpr int FINEST = 2;
  static constexpr int FINER = 4;
  static constexpr int FINE = 5;
  static constexpr int CONFIGFINE = 6;
  static constexpr int CONFIG = 7;
  static constexpr int INFO = 8;
  static constexpr int WARNING = 9;
  static constexpr int SEVERE = 10;
  static constexpr int ALL = 11;

  // A message keeps at most this many characters; longer text is cut.
  static constexpr int MAX_MESSAGE = 1024;

  // Opens the process's log, or returns the one already open unchanged (the
  // path and level are then ignored). A threshold of 0 or below opens no
  // file. The file is made afresh (O_NOFOLLOW, mode 0600): a symbolic link
  // planted at the path is not followed and the open fails quietly.
  static cJBLog *open(const char *path, int level);
  // The process's log, or null before open.
  static cJBLog *instance();

  // Writes one message of the given level when the switch is on and the level
  // reaches the threshold. The formatted text is written as it stands.
  void write(int level, const char *format, va_list args);

  // The level's name, or "<error>".
  static const char *levelName(int level);
  // The level named exactly (case-sensitive); -1 for any other string.
  static int levelFromName(const char *name);

  void setEnabled(bool on) { m_enabled = on; }
  bool isEnabled() const { return m_enabled; }
  int threshold() const { return m_level; }
  bool hasFile() const { return m_file != nullptr; }

  cJBLog(const cJBLog &) = delete;
  cJBLog &operator=(const cJBLog &) = delete;

 private:
  explicit cJBLog(int level) : m_level(level) {}

  FILE *m_file = nullptr;
  bool m_enabled = false;
  int m_level = 0;
};

// Writers of the six levels; each does nothing while no log exists.
void logSevere(const char *format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char *format, ...) __attribute__((format(printf, 1, 2)));
void logConfig(const char *format, ...) __attribute__((format(printf, 1, 2)));
void logConfigFine(const char *format, ...) __attribute__((format(printf, 1, 2)));
void logFine(const char *format, ...) __attribute__((format(printf, 1, 2)));
void logFiner(const char *format, ...) __attribute__((format(printf, 1, 2)));
