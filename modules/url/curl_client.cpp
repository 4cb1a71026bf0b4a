// CCurl settings, URL composition and splitting, escaping and the response
// helpers. The transfer itself lives in curl_transfer.cpp.
#include "curl_client.hpp"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

// Each module library that links this class has its own copy.
CURL *g_moduleHandle = nullptr;

constexpr size_t kPartMax = 1023;     // URL parts being composed
constexpr size_t kHostPartMax = 255;  // host with port
constexpr size_t kHtmlScan = 8192;    // bytes of an answer searched for its page

void CopyCut(char *dest, size_t size, const std::string &s) {
  if (!dest || size == 0) return;
  size_t n = s.size() < size - 1 ? s.size() : size - 1;
  std::memcpy(dest, s.data(), n);
  dest[n] = '\0';
}

std::string Cut(std::string s) {
  if (s.size() > kPartMax) s.resize(kPartMax);
  return s;
}

bool PortIsDefault(const std::string &port) { return port.empty() || strcasecmp(port.c_str(), "80") == 0; }

// Integer value of the leading decimal digits (0 when there are none).
long LeadingInteger(const char *s) {
  if (!s) return 0;
  long v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    v = v * 10 + (*s - '0');
    if (v > 1000000000L) return v;
  }
  return v;
}

}  // namespace

CCurlException::CCurlException(const char *text, const char *detail) {
  if (detail)
    std::snprintf(m_message, sizeof m_message, "%s %s.", text ? text : "", detail);
  else
    std::snprintf(m_message, sizeof m_message, "%s.", text ? text : "");
}

int CurlGlobalInit() {
  if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) return 0;
  g_moduleHandle = curl_easy_init();
  return g_moduleHandle != nullptr;
}

void CurlGlobalCleanup() {
  if (g_moduleHandle) {
    curl_easy_cleanup(g_moduleHandle);
    g_moduleHandle = nullptr;
    curl_global_cleanup();
  }
}

// Lowering the connection limit closes nothing until a later transfer, so
// the handle is replaced: its cleanup closes every connection it keeps open.
// The running transfer's handle is never replaced.
void CurlCloseConnections() {
  if (!g_moduleHandle || CurlTransferRunning()) return;
  curl_easy_cleanup(g_moduleHandle);
  g_moduleHandle = curl_easy_init();
  // Without a handle the module counts as uninitialised; the next transfer
  // initialises it again.
  if (!g_moduleHandle) curl_global_cleanup();
}

CURL *CurlModuleHandle() { return g_moduleHandle; }

CCurl::CCurl() {
  if (!g_moduleHandle) CurlGlobalInit();
  CurlSetScheme("http");
  CurlSetPort("80");
  CurlSetProxyPort("80");
}

CCurl::~CCurl() {
  // The handle is shared by every client: while another client's transfer
  // runs on it (this one destroyed from a callback), its options are that
  // transfer's and stay as they are.
  if (g_moduleHandle && !CurlTransferRunning()) {
    CURL *h = g_moduleHandle;
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, static_cast<char *>(nullptr));
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, static_cast<curl_write_callback>(nullptr));
    curl_easy_setopt(h, CURLOPT_HEADERDATA, static_cast<void *>(nullptr));
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, static_cast<curl_xferinfo_callback>(nullptr));
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, static_cast<void *>(nullptr));
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, static_cast<curl_debug_callback>(nullptr));
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, static_cast<void *>(nullptr));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, static_cast<curl_write_callback>(nullptr));
    curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void *>(nullptr));
    curl_easy_setopt(h, CURLOPT_READFUNCTION, static_cast<curl_read_callback>(nullptr));
    curl_easy_setopt(h, CURLOPT_READDATA, static_cast<void *>(nullptr));
    curl_easy_setopt(h, CURLOPT_CAINFO, static_cast<char *>(nullptr));
    curl_easy_setopt(h, CURLOPT_CAPATH, static_cast<char *>(nullptr));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, static_cast<curl_slist *>(nullptr));
    curl_easy_setopt(h, CURLOPT_QUOTE, static_cast<curl_slist *>(nullptr));
  }
  curl_slist_free_all(static_cast<curl_slist *>(m_curlHeaderList));
  m_curlHeaderList = nullptr;
  CurlCloseConnections();
}

void CCurl::SetText(std::string &field, const char *s) {
  try {
    if (!s || !*s)
      field.clear();
    else
      field.assign(s);
  } catch (const std::bad_alloc &) {
    field.clear();
    throw CCurlException("Error: failed to allocate memory");
  }
}

void CCurl::RebuildCredentials(std::string &out, const std::string &user, const std::string &pass) {
  if (user.empty() && pass.empty())
    out.clear();
  else
    out = user + ":" + pass;
}

void CCurl::CurlSetUsername(const char *s) {
  SetText(m_username, s);
  RebuildCredentials(m_credentials, m_username, m_password);
}
void CCurl::CurlSetPassword(const char *s) {
  SetText(m_password, s);
  RebuildCredentials(m_credentials, m_username, m_password);
}
void CCurl::CurlSetProxyUsername(const char *s) {
  SetText(m_proxyUsername, s);
  RebuildCredentials(m_proxyCredentials, m_proxyUsername, m_proxyPassword);
}
void CCurl::CurlSetProxyPassword(const char *s) {
  SetText(m_proxyPassword, s);
  RebuildCredentials(m_proxyCredentials, m_proxyUsername, m_proxyPassword);
}

int CCurl::CurlSetPort(const char *s) {
  if (!s || !*s) throw CCurlException("Error: CurlSetPort failed. Port Number can not be set to a null string.");
  SetText(m_port, s);
  long v = LeadingInteger(s);
  if (v <= 0) throw CCurlException("Error: CurlSetPort failed to convert port value from string to integer: ", s);
  return static_cast<int>(v);
}

int CCurl::CurlSetProxyPort(const char *s) {
  SetText(m_proxyPort, s);
  long v = LeadingInteger(Text(m_proxyPort));
  if (v <= 0)
    throw CCurlException("Error: CurlSetProxyPort failed to convert port value from string to integer: ",
                         s ? s : "");
  return static_cast<int>(v);
}

namespace {
// Every small-choice setter: store v if it lies in 0..hi, else refuse with text.
void SetChoice(int &field, int v, int hi, const char *text) {
  if (v < 0 || v > hi) throw CCurlException(text);
  field = v;
}
}  // namespace

void CCurl::CurlSetAuthentication(int v) {
  SetChoice(m_authentication, v, 3, "Error: Failed to set Authentictation. Value is not valid.");
}
void CCurl::CurlSetProxyAuthentication(int v) {
  SetChoice(m_proxyAuthentication, v, 3, "Error: Failed to set ProxyAuthentictation. Value is not valid.");
}
void CCurl::CurlSetEncode(int v) { SetChoice(m_encode, v, 3, "Error: Failed to set Encode. Value is not valid."); }
void CCurl::CurlSetFtpDirListType(int v) {
  SetChoice(m_ftpDirListType, v, 1, "Error: Failed to set FtpDirListType. Value is not valid.");
}
void CCurl::CurlSetFtpAscii(int v) {
  SetChoice(m_ftpAscii, v, 1, "Error: Failed to set FtpAscii. Value is not valid.");
}
void CCurl::CurlSetSslVersion(int v) {
  SetChoice(m_sslVersion, v, 3, "Error: Failed to set SSL Version. Value is not valid.");
}
void CCurl::CurlSetKeepFilename(int v) {
  SetChoice(m_keepFilename, v, 1, "Error: Failed to set filename extension version. Value is not valid.");
}

void CCurl::CurlSetUploadBuffer(int flag, const void *data, uint64_t length) {
  m_uploadFromBuffer = flag != 0;
  m_uploadBuffer = data;
  m_uploadBufferLength = length;
}

void CCurl::CurlAddHeader(const char *text) {
  try {
    m_headers.emplace_back(text ? text : "");
  } catch (const std::bad_alloc &) {
    throw CCurlException("Error: failed to allocate memory");
  }
}

const char *CCurl::CurlGetHeader(int i) const {
  if (i < 0 || i >= CurlGetHeaderCount()) return nullptr;
  return m_headers[static_cast<size_t>(i)].c_str();
}

void CCurl::SetResponseHeaderText(const char *s) {
  std::memset(m_responseHeader, 0, sizeof m_responseHeader);
  if (s) std::strncpy(m_responseHeader, s, sizeof m_responseHeader - 1);
  m_headerLength = static_cast<int32_t>(std::strlen(m_responseHeader));
}

void CCurl::CurlBuildUrl(char *dest, size_t size) const {
  if (m_scheme.empty())
    throw CCurlException("Error: Request can not be processed until the Scheme property has been set.");
  if (m_host.empty())
    throw CCurlException("Error: Request can not be processed until the Host property has been set.");
  std::string url = PortIsDefault(m_port) ? Cut(m_scheme + "://" + m_host)
                                          : Cut(m_scheme + "://" + m_host + ":" + m_port);
  if (!m_path.empty()) url = Cut(url + "/" + m_path);
  if (!m_query.empty()) url = Cut(url + "?" + m_query);
  CopyCut(dest, size, url);
}

void CCurl::CurlBuildRequestUrl(char *dest, size_t size) const {
  static const char *const kMissing[] = {
      "Error: Request can not be processed until the Scheme property has been set.",
      "Error: Request can not be processed until the Host property has been set.",
      "Error: Request can not be processed until the Path property has been set.",
      "Error: Request can not be processed until the Query property has been set."};
  const std::string *parts[] = {&m_scheme, &m_host, &m_path, &m_query};
  for (int i = 0; i < 4; ++i)
    if (parts[i]->empty()) throw CCurlException(kMissing[i]);
  std::string base = PortIsDefault(m_port) ? Cut(m_scheme + "://" + m_host + "/" + m_path)
                                           : Cut(m_scheme + "://" + m_host + ":" + m_port + "/" + m_path);
  std::string url;
  if (!m_queryPrefix.empty() && !m_querySuffix.empty())
    url = base + "?" + m_queryPrefix + "&" + m_query + "&" + m_querySuffix;
  else if (!m_queryPrefix.empty())
    url = base + "?" + m_queryPrefix + "&" + m_query;
  else if (!m_querySuffix.empty())
    url = base + "?" + m_query + "&" + m_querySuffix;
  else
    url = base + "?" + m_query;
  CopyCut(dest, size, url);
}

namespace {

// The common first steps of both parsers: scheme, "//", the host part (user
// information skipped) and the port. Returns the index that ended the host
// part (a '/' or the end).
size_t ParseHostPart(CCurl &c, const std::string &u) {
  size_t colon = u.find(':');
  if (colon == std::string::npos)
    throw CCurlException("Error: url does not contain a : cannot locate scheme in url (typically http:).");
  if (u.size() < colon + 3 || u[colon + 1] != '/' || u[colon + 2] != '/')
    throw CCurlException("Error: url does not contain a // cannot locate a host in url");
  size_t start = colon + 3;
  size_t at = u.find('@', start);
  if (at != std::string::npos) start = at + 1;
  size_t end = u.find('/', start);
  if (end == std::string::npos) end = u.size();
  std::string hostPart = u.substr(start, end - start);
  if (hostPart.size() > kHostPartMax) throw CCurlException("Error: Request is too long");
  c.CurlSetScheme(u.substr(0, colon).c_str());
  size_t pc = hostPart.find(':');
  if (pc == std::string::npos) {
    c.CurlSetHost(hostPart.c_str());
    c.CurlSetPort("80");
  } else {
    c.CurlSetHost(hostPart.substr(0, pc).c_str());
    c.CurlSetPort("80");
    c.CurlSetPort(hostPart.substr(pc + 1).c_str());
  }
  c.CurlSetPath(nullptr);
  c.CurlSetQuery(nullptr);
  c.CurlSetQueryPrefix(nullptr);
  c.CurlSetQuerySuffix(nullptr);
  return end;
}

}  // namespace

void CCurl::CurlParseUrl(const char *url) {
  std::string u = url ? url : "";
  size_t end = ParseHostPart(*this, u);
  if (end >= u.size()) return;
  size_t q = u.find('?', end + 1);
  if (q == std::string::npos) {
    CurlSetPath(u.substr(end + 1).c_str());
  } else {
    CurlSetPath(u.substr(end + 1, q - end - 1).c_str());
    CurlSetQuery(u.substr(q + 1).c_str());
  }
}

size_t CCurl::CurlParseRequestUrl(const char *url) {
  std::string u = url ? url : "";
  size_t end = ParseHostPart(*this, u);
  if (end >= u.size()) throw CCurlException("Error: url does not contain a / cannot locate a host in url");
  size_t q = u.find('?', end + 1);
  if (q == std::string::npos) throw CCurlException("Error: url does not contain a ? cannot locate a path in url");
  CurlSetPath(u.substr(end + 1, q - end - 1).c_str());
  return q + 1;
}

namespace {
int CopyEscaped(char *got, char *dest, size_t size) {
  if (!got) return 0;
  size_t n = std::strlen(got);
  int ok = 0;
  if (n < size) {
    std::memcpy(dest, got, n + 1);
    ok = 1;
  }
  curl_free(got);
  return ok;
}
CURL *EscapeHandle() {
  if (!g_moduleHandle) CurlGlobalInit();
  return g_moduleHandle;
}
}  // namespace

int CCurl::CurlUrlEncode(const char *text, char *dest, size_t size) {
  if (!text || !*text || !dest) return 0;
  CURL *h = EscapeHandle();
  if (!h) return 0;
  return CopyEscaped(curl_easy_escape(h, text, 0), dest, size);
}

int CCurl::CurlUrlDecode(const char *text, char *dest, size_t size) {
  if (!text || !*text || !dest) return 0;
  CURL *h = EscapeHandle();
  if (!h) return 0;
  int outlen = 0;
  char *got = curl_easy_unescape(h, text, 0, &outlen);
  if (!got) return 0;
  // A decoded zero byte would end the text early; the whole result counts.
  size_t n = static_cast<size_t>(outlen);
  int ok = 0;
  if (n < size) {
    std::memcpy(dest, got, n + 1);
    ok = 1;
  }
  curl_free(got);
  return ok;
}

bool CCurl::CurlIsValidFilename(const char *text) {
  if (!text) return false;
  size_t n = std::strlen(text);
  if (n < 2) return false;
  char last = text[n - 1];
  return last != '\\' && last != '/' && last != ':';
}

int CCurl::CurlReportStatus(const char *message, const CurlProgress *progress) {
  if (!m_statusFunction || m_callbackFunction.empty()) return 1;
  int r = m_statusFunction(m_callbackFunction.c_str(), m_callbackData, message, progress);
  if (r == 0) m_cancel = 1;
  return r;
}

void CCurl::CurlFreeResponseBuffer() {
  std::vector<unsigned char>().swap(m_responseBuffer);
  m_responseLength = 0;
}

size_t CCurl::CurlFindNoCase(size_t limit, const char *text, const char *pattern, size_t start) {
  if (!text || !pattern || !*pattern) return 0;
  auto fold = [](unsigned char c) -> unsigned char { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
  size_t plen = std::strlen(pattern);
  // Each start position is tried in turn, so a byte that broke one partial
  // match can still begin the next.
  for (size_t i = start; i < limit; ++i) {
    size_t k = 0;
    while (k < plen && i + k < limit &&
           fold(static_cast<unsigned char>(text[i + k])) == fold(static_cast<unsigned char>(pattern[k])))
      ++k;
    if (k == plen) return i + k;
  }
  return 0;
}

void CCurl::CurlDeriveFileExtension() {
  if (m_contentType.empty()) return;
  const char *ct = m_contentType.c_str();
  size_t len = m_contentType.size();
  size_t a = CurlFindNoCase(len, ct, "/", 0);
  if (a == 0) return;
  size_t x = CurlFindNoCase(len, ct, "/x-", 0);
  if (x > a) a = x;
  size_t e = m_contentType.find(';', a);
  if (e == std::string::npos) e = m_contentType.find(' ', a);
  if (e == std::string::npos) e = len;
  if (e > a) {
    std::string ext = m_contentType.substr(a, e - a);
    if (ext.size() > 15) ext.resize(15);
    SetText(m_fileExtension, ext.c_str());
  }
}

void CCurl::CurlApplyFilenameExtension(std::string &name) {
  if (!name.empty() && !m_fileExtension.empty()) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
      name = name + "." + m_fileExtension;
    } else if (strcasecmp(name.c_str() + dot + 1, m_fileExtension.c_str()) != 0) {
      name = (dot + 1 == name.size()) ? name + m_fileExtension : name + "." + m_fileExtension;
    }
  }
  if (!name.empty()) std::remove(name.c_str());
}

void CCurl::CurlExtractHtml(const char *text, char *dest, size_t size) {
  CurlExtractHtml(text, text ? strnlen(text, kHtmlScan) : 0, dest, size);
}

bool CCurl::CurlExtractHtml(const char *text, size_t length, char *dest, size_t size) {
  if (!dest || size == 0) return false;
  dest[0] = '\0';
  const size_t limit = text ? (length < kHtmlScan ? length : kHtmlScan) : 0;
  // The opening tag is "<html>" or "<html" with attributes up to its ">";
  // a longer name such as "<htmlx>" is no opening tag.
  size_t p = 0;
  for (size_t at = 0; text && (at = CurlFindNoCase(limit, text, "<html", at)) != 0;) {
    const char next = at < limit ? text[at] : '\0';
    if (next == '>' || next == ' ' || next == '\t' || next == '\r' || next == '\n') {
      const void *close = std::memchr(text + at, '>', limit - at);
      if (close) p = static_cast<size_t>(static_cast<const char *>(close) - text) + 1;
      break;
    }
  }
  size_t q = p ? CurlFindNoCase(limit, text, "</html>", p) : 0;
  if (p && q) {
    CopyCut(dest, size, std::string(text + p, q - p));
    return true;
  }
  CopyCut(dest, size, "No HTML found");
  return false;
}

void CCurl::CurlResponseHtml(char *dest, size_t size) const {
  if (!dest || size == 0) return;
  dest[0] = '\0';
  if (!m_responseBuffer.empty() && m_responseLength > 0) {
    if (CurlExtractHtml(reinterpret_cast<const char *>(m_responseBuffer.data()),
                        static_cast<size_t>(m_responseLength), dest, size))
      return;
  } else if (m_fileOpened && !m_bodyFile.empty()) {
    // Only the start of the page is read, as much as the search looks at.
    if (m_responseFile) std::fflush(m_responseFile);
    if (FILE *f = std::fopen(m_bodyFile.c_str(), "rb")) {
      std::string head(kHtmlScan, '\0');
      head.resize(std::fread(head.data(), 1, head.size(), f));
      std::fclose(f);
      if (CurlExtractHtml(head.data(), head.size(), dest, size)) return;
    }
  }
  CurlExtractHtml(m_responseHeader, dest, size);
}

size_t CCurl::CurlFormatHttpError(char *dest, size_t size) const {
  if (!dest || size == 0) return 0;
  char html[512];
  CurlResponseHtml(html, sizeof html);
  std::snprintf(dest, size,
                "Error: Http Get did not succeed. Remote Host(%s), Http ErrCode(%d), Http Err(%s) Http ErrMsg(%s)",
                m_host.c_str(), m_responseCode, m_reasonPhrase.c_str(), html);
  return size - 1;
}
