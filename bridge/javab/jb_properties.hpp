// The Java bridge's configuration: the file jixjavabrc and the built-in
// defaults, with the small property-store and file classes under it.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// A text handed out by the configuration and the file classes: newly
// allocated, freed with its owner.
struct JBTextFree {
  void operator()(char *text) const { std::free(text); }
};
using JBText = std::unique_ptr<char, JBTextFree>;
// A copy of the text (null stays null).
JBText jbCopyText(const char *text);

// What every store of properties has: loading and the descriptive texts.
class PropertyStore {
 public:
  virtual ~PropertyStore() = default;
  virtual int load() = 0;     // reads the store again; 1 when it was read
  virtual void unload() = 0;  // clears the loaded flag
  virtual const char *getName() const = 0;
  virtual void setName(const char *name) = 0;
  virtual const char *getDescription() const = 0;
  virtual void setDescription(const char *description) = 0;
  virtual const char *getVersion() const = 0;
  virtual void setVersion(const char *version) = 0;
};

// A read-only store of properties.
class PropertySource : public virtual PropertyStore {
 public:
  // The value of a key, or null when the key has no value.
  virtual JBText getProperty(const char *key) = 0;
};

// A store that properties can be written to.
class PropertySink : public virtual PropertyStore {
 public:
  virtual int setProperty(const char *key, const char *value) = 0;
};

// Both, with the four descriptive text attributes (unused by the bridge).
class AppProps : public PropertySource, public PropertySink {
 public:
  ~AppProps() override = default;
  const char *getName() const override { return text(m_name); }
  void setName(const char *name) override { assign(m_name, name); }
  const char *getDescription() const override { return text(m_description); }
  void setDescription(const char *description) override { assign(m_description, description); }
  const char *getVersion() const override { return text(m_version); }
  void setVersion(const char *version) override { assign(m_version, version); }
  virtual const char *getVendor() const { return text(m_vendor); }
  virtual void setVendor(const char *vendor) { assign(m_vendor, vendor); }

 private:
  static const char *text(const JBText &value) { return value.get(); }
  static void assign(JBText &slot, const char *value) { slot = jbCopyText(value); }

  JBText m_name, m_description, m_version, m_vendor;
};

// The bridge's configuration. Made once by the bridge session and shared with
// the JVM manager; both read settings only through getProperty.
//
// The file: $JIXJAVAB_CONFIG when set (created empty when missing and its
// directory exists), else "jixjavabrc" on the path $HOME (or $USERPROFILE),
// <installation>/resource/bridges/import/java, ".". Lines led by a letter are
// kept (at most 200); a key matches a line that starts with it, ignoring case,
// and is longer than it; the value follows after blanks, tabs and '='. The
// numbered keys ("JVM Option%d", "JVM Extra%d", "JVM OutputFilter%d", 1 to 20)
// match only when no further digit follows, so option 1 never takes option
// 10's line. Without a matching line the built-in default applies:
//   "JVM LibName" "libjvm.so", "JVM IgnoreUnrecognized" "True",
//   "Log Location" $TMPDIR or "/tmp", "Bridge Logging" "OFF",
//   "JVM OutputFilter1" "[Registering JNI", "JVM OutputFilter2" "[Dynamic-linking";
//   "Restart Bridge", "JVM DestroyAllowed", "Exit Strategy", "JVM Classpath",
//   "JVM LibPath", "JVM LibLocation", "Java Logging": no value.
class cJBProperties : public AppProps {
 public:
  static constexpr int MAX_LINES = 200;

  // Finds and reads the configuration file; never fails (a missing file
  // leaves every key at its default). installDir may be null.
  explicit cJBProperties(const char *installDir);
  ~cJBProperties() override;

  int load() override;  // loadFile without an installation directory
  void unload() override { m_loaded = 0; }
  // A newly allocated copy of the key's value, or null (also for a null key).
  JBText getProperty(const char *key) override;
  int setProperty(const char *, const char *) override { return 0; }  // read-only

  // Reads the file again; its lines are added after those kept already.
  // Returns the loaded flag.
  virtual int loadFile(const char *installDir);
  // The full path of the file that was read, or null.
  virtual const char *getConfigFile() const { return m_configFile.get(); }
  virtual void setConfigFile(const char *path) { m_configFile = jbCopyText(path); }

  int isLoaded() const { return m_loaded; }
  int lineCount() const { return static_cast<int>(m_lines.size()); }

  cJBProperties(const cJBProperties &) = delete;
  cJBProperties &operator=(const cJBProperties &) = delete;

 private:
  void splitLines(std::string &text);

  std::vector<std::string> m_lines;
  JBText m_configFile;
  int m_loaded = 0;
};

// Sources and sinks of bytes.
class DataSource {
 public:
  virtual ~DataSource() = default;
  // Reads elementSize * count bytes; returns the number of bytes read.
  virtual int read(void *buffer, int elementSize, int count) = 0;
  virtual bool atEnd() = 0;
};

class DataSink {
 public:
  virtual ~DataSink() = default;
  // Writes elementSize * count bytes; returns the number written.
  virtual int write(const void *buffer, int elementSize, int count) = 0;
};

// A file found by name along a search path, or named by its full path.
class File : public DataSource, public DataSink {
 public:
  ~File() override = default;
  virtual bool isOpen() = 0;
  virtual bool exists() = 0;  // findPath finds it
  virtual bool open() = 0;    // true when the file is open afterwards
  virtual void close() = 0;
  virtual bool remove() = 0;  // deletes the file at the full path

  const char *getFileName() const { return m_fileName.get(); }
  const char *getSearchPath() const { return m_searchPath.get(); }
  const char *getFullPath() const { return m_fullPath.get(); }
  // Also sets the file name to the part after the last '/'.
  void setFullPath(const char *path);
  int getSize() const { return m_size; }  // -1 until opened

  bool readable = true;
  bool writable = true;
  bool createIfMissing = true;

 protected:
  File(const char *fileName, const char *searchPath);

  JBText m_fileName, m_searchPath, m_fullPath;
  int m_size = -1;
};

// A file through POSIX descriptors.
class FilePosix : public File {
 public:
  FilePosix(const char *fileName, const char *searchPath) : File(fileName, searchPath) {}
  ~FilePosix() override;

  int read(void *buffer, int elementSize, int count) override;
  bool atEnd() override { return m_atEnd; }
  int write(const void *buffer, int elementSize, int count) override;
  bool isOpen() override { return m_fd >= 0; }
  bool exists() override;
  bool open() override;
  void close() override;
  bool remove() override;
  // The full path when one is set, else the search along the path.
  virtual JBText findPath();

  FilePosix(const FilePosix &) = delete;
  FilePosix &operator=(const FilePosix &) = delete;

 private:
  int m_fd = -1;
  bool m_atEnd = false;
};

// The full path of the first readable file of that name along the ':'-separated
// search path, or null. An element that already ends with the name is tried
// as it stands first.
JBText findFileOnPath(const char *searchPath, const char *fileName);
// Whether the file is found along the search path.
bool fileExistsOnPath(const char *fileName, const char *searchPath);
