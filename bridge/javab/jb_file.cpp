// Files found along a search path, read and written through POSIX descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "jb_properties.hpp"

// Finds a file along a colon-separated search path and hands back the first readable match as a
// new text. FilePosix builds on that lookup: exists only asks whether a path results, while open
// resolves the path, opens it and stores it as the full path. From then on the object is tied to
// that one file, so a later open skips the search, and remove, which needs the full path, can
// work. read and write need an open descriptor and the matching readable or writable flag.
JBText jbCopyText(const char *text) {
  if (text == nullptr) return nullptr;
  return JBText(::strdup(text));
}

namespace {

// A plain file that this process may read (directories do not count).
bool readableFile(const std::string &path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // A read-only open succeeds on a directory too, so only fstat can rule one out.
  const bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return ok;
}

}  // namespace

JBText findFileOnPath(const char *searchPath, const char *fileName) {
  if (searchPath == nullptr || fileName == nullptr || *fileName == '\0') return nullptr;
  const std::string_view name(fileName);
  std::string_view rest(searchPath);
  // Elements are tried from left to right and the first hit wins. An empty one, as in a::b, is
  // skipped and does not stand for the current directory.
  while (!rest.empty()) {
    const size_t cut = rest.find(':');
    const std::string_view element = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    if (element.empty()) continue;
    // An element that already names the file.
    const size_t at = element.find(name);
    if (at != std::string_view::npos && at + name.size() == element.size()) {
      const std::string candidate(element);
      if (readableFile(candidate)) return jbCopyText(candidate.c_str());
    }
    std::string candidate(element);
    if (candidate.back() != '/') candidate += '/';
    candidate += name;
    if (readableFile(candidate)) return jbCopyText(candidate.c_str());
  }
  return nullptr;
}

bool fileExistsOnPath(const char *fileName, const char *searchPath) {
  FilePosix file(fileName, searchPath);
  return file.exists();
}

File::File(const char *fileName, const char *searchPath)
    : m_fileName(jbCopyText(fileName)), m_searchPath(jbCopyText(searchPath)) {}

// A null path drops the full path but keeps the file name, so findPath goes back to searching.
void File::setFullPath(const char *path) {
  m_fullPath = jbCopyText(path);
  if (path == nullptr) return;
  const char *slash = std::strrchr(path, '/');
  m_fileName = jbCopyText(slash != nullptr ? slash + 1 : path);
}

FilePosix::~FilePosix() { close(); }

JBText FilePosix::findPath() {
  if (m_fullPath) return jbCopyText(m_fullPath.get());
  return findFileOnPath(m_searchPath.get(), m_fileName.get());
}

bool FilePosix::exists() { return findPath() != nullptr; }

bool FilePosix::open() {
  if (isOpen()) return true;
  const JBText path = findPath();
  if (!path) return false;
  int flags = O_CLOEXEC;
  if (readable && writable)
    flags |= O_RDWR;
  else if (writable)
    flags |= O_WRONLY;
  else
    flags |= O_RDONLY;
  // Takes effect only with a full path, which findPath returns unchecked; a search yields nothing
  // for a missing file, and open has then already returned false.
  if (createIfMissing) flags |= O_CREAT;
  const int fd = ::open(path.get(), flags, 0666);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  m_fd = fd;
  setFullPath(path.get());
  m_size = static_cast<int>(st.st_size);
  m_atEnd = false;
  return true;
}

// The result counts bytes, not elements: elementSize 4 and count 10 ask for 40. Short reads are
// continued until that is reached.
int FilePosix::read(void *buffer, int elementSize, int count) {
  if (!isOpen() || !readable || buffer == nullptr || elementSize <= 0 || count <= 0) return 0;
  const size_t want = static_cast<size_t>(elementSize) * static_cast<size_t>(count);
  size_t got = 0;
  auto *bytes = static_cast<char *>(buffer);
  while (got < want) {
    const ssize_t n = ::read(m_fd, bytes + got, want - got);
    if (n < 0 && errno == EINTR) continue;
    // A read error ends like the end of the file: m_atEnd is set and the bytes read so far are
    // returned.
    if (n <= 0) {
      m_atEnd = true;
      break;
    }
    got += static_cast<size_t>(n);
  }
  return static_cast<int>(got);
}

int FilePosix::write(const void *buffer, int elementSize, int count) {
  if (!isOpen() || !writable || buffer == nullptr || elementSize <= 0 || count <= 0) return 0;
  const size_t want = static_cast<size_t>(elementSize) * static_cast<size_t>(count);
  size_t done = 0;
  const auto *bytes = static_cast<const char *>(buffer);
  while (done < want) {
    const ssize_t n = ::write(m_fd, bytes + done, want - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int>(done);
}

void FilePosix::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool FilePosix::remove() {
  if (!m_fullPath) return false;
  close();
  return ::unlink(m_fullPath.get()) == 0;
}
