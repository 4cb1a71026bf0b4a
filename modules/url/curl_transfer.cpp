// CCurl::CurlPerform and the libcurl callbacks. Every callback runs its body
// under a guard: whatever it throws (a user's error unwinding from the
// status function, a CCurlException, a library exception) is kept in the
// object, the transfer is asked to stop, and after curl_easy_perform the
// kept exception is thrown again in place of the transfer's own text.
#include "curl_client.hpp"

#include <curl/curl.h>

#include <cstdarg>
#include <cstring>
#include <new>
#include <strings.h>
#include <sys/stat.h>

namespace {

// True only while curl_easy_perform is on the stack. CurlPerform tests it to refuse a request
// started from inside a callback of the running one.
bool g_transferRunning = false;
// Polled by the progress callback while a transfer runs; null means that nothing is asked.
bool (*g_interrupted)() = nullptr;

// Ties the flag to a scope, so that leaving the block in CurlPerform clears it on any path.
// Copying is deleted because a second copy's destructor would clear the flag while the transfer
// still runs.
struct RunningMark {
  RunningMark() { g_transferRunning = true; }
  ~RunningMark() { g_transferRunning = false; }
  RunningMark(const RunningMark &) = delete;
  RunningMark &operator=(const RunningMark &) = delete;
};

std::string Compose(size_t max, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Formats into a string of at most max characters. The buffer has one byte more for the
// terminator, and vsnprintf returns the length it wanted, not the length it wrote: with max 255
// and a 300 character message it returns 300 and the result is cut to 255. A formatting error
// gives an empty string.
std::string Compose(size_t max, const char *fmt, ...) {
  std::string out(max + 1, '\0');
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(out.data(), out.size(), fmt, ap);
  va_end(ap);
  out.resize(n < 0 ? 0 : (static_cast<size_t>(n) < max ? static_cast<size_t>(n) : max));
  return out;
}

// Copies the text that follows key, up to the carriage return, the end of the header or 255
// characters. The index from CurlFindNoCase is used as the start of the value, so 0 can stand for
// "not found". A missing field and an empty one both give an empty string, and callers then leave
// their member untouched.
std::string ValueAfter(const char *header, const char *key) {
  size_t at = CCurl::CurlFindNoCase(8192, header, key, 0);
  if (!at) return {};
  std::string v;
  for (size_t i = at; i < 8192 && header[i] && header[i] != '\r' && v.size() < 255; ++i) v += header[i];
  return v;
}

}  // namespace

bool CurlTransferRunning() { return g_transferRunning; }

void CurlSetInterruptTest(bool (*interrupted)()) { g_interrupted = interrupted; }

// Called from the catch blocks of the callbacks, since an exception must not unwind through
// libcurl's C frames. The first exception wins: later ones are usually consequences of it. Setting
// m_cancel makes the next progress call return 1, which ends the transfer.
void CCurl::KeepPending(std::exception_ptr e) {
  if (!m_pending) m_pending = e;
  m_cancel = 1;
}

// For errors found before the transfer starts. The report comes first, so if the status function
// itself throws, that exception reaches the caller instead of this one.
void CCurl::ReportAndThrow(const char *text) {
  Report(text);
  throw CCurlException(text);
}

// Returns the member itself, not a copy, so CurlOpenResponse can change the name in place and the
// caller sees the final one. PUT and POST share one name, as do all FTP operations except get.
// DELETE has no file and gives null, which callers must test for.
std::string *CCurl::OperationFile() {
  switch (m_operation) {
    case kHttpGet: return &m_httpGetFilename;
    case kHttpPut:
    case kHttpPost: return &m_httpPutFilename;
    case kFtpGet: return &m_ftpGetFilename;
    case kFtpPut:
    case kFtpDir:
    case kFtpCommand: return &m_ftpPutFilename;
    default: return nullptr;
  }
}

// Runs before a transfer and again from the header callback when a further response begins. It
// leaves m_pending alone, because an exception kept earlier in the same transfer has to survive
// the second kind of call.
void CCurl::CurlResetResponse() {
  for (std::string *s : {&m_reasonPhrase, &m_date, &m_server, &m_lastModified, &m_contentType, &m_contentLengthText,
                         &m_fileExtension, &m_transferEncoding, &m_contentEncoding, &m_responseFilename})
    s->clear();
  m_responseCode = 0;
  m_contentLength = 0;
  m_headerLength = 0;
  m_chunked = 0;
  m_headerBlockComplete = 0;
  std::memset(m_responseHeader, 0, sizeof m_responseHeader);
  std::memset(m_lastFtpResponse, 0, sizeof m_lastFtpResponse);
  // The file pointers are dropped, not closed. A caller that still has a file open must close it
  // or save the pointer first, as the header callback does with both.
  m_responseFile = nullptr;
  m_uploadFile = nullptr;
  m_responseOpened = false;
  m_fileOpened = false;
  m_bodyFile.clear();
  std::memset(m_errorBuffer, 0, sizeof m_errorBuffer);
  std::memset(m_statusText, 0, sizeof m_statusText);
  m_cancel = 0;
  CurlFreeResponseBuffer();
}

// Works on the collected header text, so it must run after the header has arrived: on the first
// body bytes, or after the transfer if there was no body. Each field stays empty when its header
// is absent.
void CCurl::CurlParseResponseHeader() {
  if (std::strncmp(m_responseHeader, "HTTP", 4) != 0) {
    std::snprintf(m_statusText, 1024, "%s", "Error: response invalid. response does not begin with HTTP.");
    Report(m_statusText);
    return;
  }
  // Positions are fixed: in "HTTP/1.1 404 Not Found" characters 9 to 11 are the code 404, and the
  // reason phrase starts at 13.
  if (std::strlen(m_responseHeader) >= 12) m_responseCode = std::atoi(std::string(m_responseHeader + 9, 3).c_str());
  if (std::strlen(m_responseHeader) > 13) {
    std::string r;
    for (size_t i = 13; m_responseHeader[i] && m_responseHeader[i] != '\r' && r.size() < 255; ++i)
      r += m_responseHeader[i];
    SetText(m_reasonPhrase, r.c_str());
  }
  std::string v = ValueAfter(m_responseHeader, "content-length: ");
  if (!v.empty()) {
    SetText(m_contentLengthText, v.c_str());
    if (v.size() >= 2) m_contentLength = std::atoll(v.c_str());
  }
  v = ValueAfter(m_responseHeader, "transfer-encoding: ");
  if (!v.empty()) {
    SetText(m_transferEncoding, v.c_str());
    // The progress callback reads this flag to leave out the expected total, which a chunked
    // response does not announce.
    m_chunked = strcasecmp(v.c_str(), "chunked") == 0;
  }
  v = ValueAfter(m_responseHeader, "content-encoding: ");
  if (!v.empty()) SetText(m_contentEncoding, v.c_str());
  // The fields below this point are filled only if the blank line was found. From here on
  // m_headerLength is the offset just past that line rather than a running count of received
  // bytes.
  size_t end = CurlFindNoCase(8192, m_responseHeader, "\r\n\r\n", 0);
  if (!end) {
    std::snprintf(m_statusText, 1024, "%s", "Error: response invalid. could not find end of response header.");
    Report(m_statusText);
    return;
  }
  m_headerLength = static_cast<int32_t>(end);
  v = ValueAfter(m_responseHeader, "content-type: ");
  if (!v.empty()) {
    SetText(m_contentType, v.c_str());
    // Takes no argument, so the content type must be stored first. CurlOpenResponse in turn relies
    // on the extension being known before it names the file.
    CurlDeriveFileExtension();
  }
  v = ValueAfter(m_responseHeader, "date: ");
  if (!v.empty()) SetText(m_date, v.c_str());
  v = ValueAfter(m_responseHeader, "server: ");
  if (!v.empty()) SetText(m_server, v.c_str());
  v = ValueAfter(m_responseHeader, "last-modified: ");
  if (!v.empty()) SetText(m_lastModified, v.c_str());
}

// Leaves its message in m_statusText, which CurlPerform then attaches to the exception it throws.
// A 2xx code returns early and leaves that text as it was; a code of 0, from a header that could
// not be parsed, counts as unknown.
void CCurl::CurlReportHttpStatus() {
  int c = m_responseCode;
  if (c >= 200 && c <= 299) return;
  const char *cls = c >= 100 && c <= 199   ? "http: Informational Status."
                    : c >= 300 && c <= 399 ? "http: Redirection Status."
                    : c >= 400 && c <= 499 ? "http: Client Error."
                    : c >= 500 && c <= 599 ? "http: Server Error."
                                           : "http: Unknown Status.";
  char html[512];
  CurlResponseHtml(html, sizeof html);
  const char *msg = html;
  std::string body;
  // For a DELETE the server's own answer is the message. The buffer can be read as a C string
  // because the write callback keeps a zero byte at its end.
  if (m_operation == kHttpDelete && !m_responseBuffer.empty()) {
    body.assign(reinterpret_cast<const char *>(m_responseBuffer.data()));
    msg = body.c_str();
  }
  std::snprintf(m_statusText, 1024, "%s Remote Host(%s), Http ErrCode(%d), Http Err(%s) Http ErrMsg(%s)", cls,
                m_host.c_str(), c, m_reasonPhrase.c_str(), msg);
  Report(m_statusText);
}

// Handles one reply line, which libcurl does not terminate, hence the explicit length. Each line
// overwrites the one before, so after the transfer the code and text are those of the last reply.
// A result of -1 makes the header callback return 0, which libcurl treats as an error that ends
// the transfer.
int CCurl::CurlParseFtpResponse(const char *line, size_t n) {
  if (n < 3) {
    m_responseCode = 0;
    return 0;
  }
  m_responseCode = std::atoi(std::string(line, 3).c_str());
  size_t k = n < sizeof m_lastFtpResponse - 1 ? n : sizeof m_lastFtpResponse - 1;
  std::memcpy(m_lastFtpResponse, line, k);
  m_lastFtpResponse[k] = '\0';
  // Explicit SSL starts with an AUTH command; a 500 reply that mentions it means the server does
  // not know the command.
  if (m_responseCode == 500 && m_ftpExplicitSsl && CurlFindNoCase(n, line, "auth", 0)) {
    Report("ftp: Aborting because ssl is not supported by ftp server.");
    return -1;
  }
  return 0;
}

// Runs once per response, on its first body bytes. The header has to be parsed before the file is
// opened, because the file extension may come from the content type, and before the buffer is
// reserved, because the size comes from the content length.
void CCurl::CurlOpenResponse() {
  m_responseOpened = true;
  // The status of the answer is reported when the transfer ends, once the
  // page it carries has arrived.
  if (IsHttp()) CurlParseResponseHeader();
  if (!m_writeToBuffer) {
    std::string *name = OperationFile();
    if (!name || name->empty()) return;
    // A GET may have its name changed here through the pointer from OperationFile. In the other
    // cases the name stays as given and an old file of that name is deleted.
    if (m_operation == kHttpGet && !m_keepFilename)
      CurlApplyFilenameExtension(*name);
    else
      std::remove(name->c_str());
    m_responseFile = std::fopen(name->c_str(), "w+b");
    m_fileOpened = m_responseFile != nullptr;
    // Remembers which file was really created, so that a cancelled transfer can delete it.
    if (m_fileOpened) m_bodyFile = *name;
    // With no open file the write callback returns 0 for the first data, and libcurl then fails
    // the transfer with a write error.
    if (!m_responseFile) {
      std::snprintf(m_statusText, 1024, "Error: file open failed. file: (%s)", name->c_str());
      Report(m_statusText);
    }
    return;
  }
  // A body that cannot be held in memory is refused, not wrapped.
  int64_t want = m_contentLength > 0 ? m_contentLength : 16384;
  try {
    m_responseBuffer.reserve(static_cast<size_t>(want) + 1);
  } catch (const std::exception &) {
    throw CCurlException("Error: http request failed to get data. Response buffer is null.");
  }
  // Starts with the terminator alone, because the write callback removes the last byte before it
  // appends.
  m_responseBuffer.assign(1, 0);
  m_responseLength = 0;
}

// libcurl passes size as 1, so count is the number of bytes. Returning anything other than the
// count it gave is taken as a write error.
size_t CCurl::CurlWriteCallback(char *data, size_t size, size_t count, void *object) {
  auto *c = static_cast<CCurl *>(object);
  try {
    // After a cancel the data is accepted and dropped, leaving it to the progress callback to stop
    // the transfer. That way it ends as an abort and CurlPerform reports a cancellation, not a
    // failed write.
    if (c->m_cancel) return count;
    if (!c->m_responseOpened) c->CurlOpenResponse();
    if (c->m_cancel) return 0;
    if (!c->m_writeToBuffer) {
      if (!c->m_responseFile) return 0;
      size_t w = std::fwrite(data, size, count, c->m_responseFile);
      if (w < count) {
        std::string *name = c->OperationFile();
        std::snprintf(c->m_statusText, 1024, "Error: Failed to write the data into file, (%s)",
                      name ? name->c_str() : "");
        c->Report(c->m_statusText);
      }
      return w;
    }
    size_t n = size * count;
    try {
      // Replaces the old terminator and adds a new one. After "hello" the buffer holds 6 bytes
      // while m_responseLength is 5.
      c->m_responseBuffer.pop_back();
      c->m_responseBuffer.insert(c->m_responseBuffer.end(), data, data + n);
      c->m_responseBuffer.push_back(0);
    } catch (const std::exception &) {
      throw CCurlException("Error: http request failed to get data. Response buffer is null.");
    }
    c->m_responseLength += static_cast<int64_t>(n);
    return count;
  } catch (...) {
    c->KeepPending(std::current_exception());
    return 0;
  }
}

// Hands libcurl the next piece of the upload and advances m_uploadPosition, which the seek
// callback may move back.
size_t CCurl::CurlReadCallback(char *buffer, size_t size, size_t count, void *object) {
  auto *c = static_cast<CCurl *>(object);
  try {
    // Tested before the cancel flag: a body already sent in full, or an empty one, answers 0,
    // which means end of input.
    if (c->m_uploadPosition >= c->m_uploadSize) return 0;
    if (c->m_cancel) {
      if (c->m_uploadFile) std::fclose(c->m_uploadFile);
      c->m_uploadFile = nullptr;
      return CURL_READFUNC_ABORT;
    }
    size_t got = 0;
    if (c->m_uploadFromBuffer) {
      // Copies the smaller of what is asked and what is left. With 100 bytes to send and 64
      // already sent, a request for 64 gets 36, and the next call returns 0.
      uint64_t left = static_cast<uint64_t>(c->m_uploadSize - c->m_uploadPosition);
      uint64_t want = static_cast<uint64_t>(size) * count;
      got = static_cast<size_t>(want < left ? want : left);
      if (c->m_uploadBuffer)
        std::memcpy(buffer, static_cast<const char *>(c->m_uploadBuffer) + c->m_uploadPosition, got);
    } else if (c->m_uploadFile) {
      got = std::fread(buffer, 1, size * count, c->m_uploadFile);
    }
    c->m_uploadPosition += static_cast<int64_t>(got);
    return got;
  } catch (...) {
    c->KeepPending(std::current_exception());
    return CURL_READFUNC_ABORT;
  }
}

// Moves the upload for real: libcurl rewinds before it sends a body again
// (an authentication round, a 307 or 308 redirect).
int CCurl::CurlSeekCallback(void *object, int64_t offset, int origin) {
  auto *c = static_cast<CCurl *>(object);
  if (!c) return CURL_SEEKFUNC_CANTSEEK;
  int64_t base = origin == SEEK_CUR ? c->m_uploadPosition : origin == SEEK_END ? c->m_uploadSize : 0;
  int64_t to = base + offset;
  // A position equal to the size is allowed and means that nothing is left to send.
  if (to < 0 || to > c->m_uploadSize) return CURL_SEEKFUNC_FAIL;
  if (!c->m_uploadFromBuffer && c->m_uploadFile) {
    // The position is updated only after the file has really moved, so the two stay in step.
    // CANTSEEK tells libcurl that it may look for another way, whereas FAIL ends the transfer.
    if (fseeko(c->m_uploadFile, static_cast<off_t>(to), SEEK_SET) != 0) return CURL_SEEKFUNC_CANTSEEK;
  } else if (!c->m_uploadFromBuffer) {
    return CURL_SEEKFUNC_CANTSEEK;
  }
  c->m_uploadPosition = to;
  return CURL_SEEKFUNC_OK;
}

// libcurl calls this once per header line. The lines are joined in m_responseHeader, and for HTTP
// the blank line marks the block as complete.
size_t CCurl::CurlHeaderCallback(char *data, size_t size, size_t count, void *object) {
  auto *c = static_cast<CCurl *>(object);
  size_t n = size * count;
  try {
    // A header line after a complete block is taken as the start of a further response, for
    // example the one after a 100 Continue or a redirect. What the earlier response left is
    // discarded, so its fields do not mix with the new ones.
    if (c->IsHttp() && c->m_headerBlockComplete) {
      c->m_headerBlockComplete = 0;
      if (c->m_responseFile) std::fclose(c->m_responseFile);
      c->m_responseFile = nullptr;
      // The upload file outlives the reset, since libcurl may still have to read or rewind it for
      // the new response.
      FILE *up = c->m_uploadFile;
      c->CurlResetResponse();
      c->m_uploadFile = up;
    }
    if (c->m_cancel) return n;
    // One byte is held back for the terminator, which the string searches depend on.
    size_t room = sizeof c->m_responseHeader - 1 - static_cast<size_t>(c->m_headerLength);
    size_t keep = n;
    if (static_cast<size_t>(c->m_headerLength) + n >= sizeof c->m_responseHeader) {
      c->Report("http: Response Header truncated.");
      keep = room;
    }
    std::memcpy(c->m_responseHeader + c->m_headerLength, data, keep);
    c->m_headerLength += static_cast<int32_t>(keep);
    c->m_responseHeader[c->m_headerLength] = '\0';
    if (c->IsHttp()) {
      if (CurlFindNoCase(static_cast<size_t>(c->m_headerLength), c->m_responseHeader, "\r\n\r\n", 0))
        c->m_headerBlockComplete = 1;
    } else if (c->CurlParseFtpResponse(data, keep) < 0) {
      return 0;
    }
    // Returns the full length even if less was kept; a smaller number would make libcurl fail the
    // transfer merely because the header was long.
    return n;
  } catch (...) {
    c->KeepPending(std::current_exception());
    return 0;
  }
}

// Called repeatedly during the transfer, also while no data flows, which makes it the place where
// interrupts are noticed. A nonzero return ends the transfer with CURLE_ABORTED_BY_CALLBACK.
int CCurl::CurlHttpProgressCallback(void *object, int64_t dltotal, int64_t dlnow, int64_t ultotal, int64_t ulnow) {
  auto *c = static_cast<CCurl *>(object);
  if (g_interrupted && g_interrupted()) c->m_cancel = 1;
  // A DELETE reports no progress: it is only asked about the interrupt.
  if (c->m_operation == kHttpDelete) return c->m_cancel ? 1 : 0;
  try {
    double dt = static_cast<double>(dltotal), dn = static_cast<double>(dlnow);
    double ut = static_cast<double>(ultotal), un = static_cast<double>(ulnow);
    // Both numbers are 0 until the upload begins, and then a text without figures is used.
    bool sent = un != 0 || ut != 0;
    std::string t;
    switch (c->m_operation) {
      case kHttpGet:
        t = c->m_chunked ? Compose(255, "Http: get: received (%.0f)", dn)
                         : Compose(255, "Http: get: received (%.0f), total expected (%.0f)", dn, dt);
        break;
      case kHttpPut:
        t = sent ? Compose(255, "Http: put: sent (%.0f), total to send (%.0f)", un, ut)
                 : "Http: put: sending file data...";
        break;
      case kHttpPost:
        t = sent ? Compose(255, "Http: post: sent (%.0f), total to send (%.0f)", un, ut)
                 : "Http: post: sending data...";
        break;
      case kFtpGet: t = Compose(255, "Ftp: get: received (%.0f), total expected (%.0f)", dn, dt); break;
      case kFtpPut:
        t = sent ? Compose(255, "Ftp: put: sent (%.0f), total to send (%.0f)", un, ut)
                 : "Ftp: put: sending file data...";
        break;
      case kFtpDir: t = "Ftp: dir: receiving directory data..."; break;
      case kFtpCommand: t = "Ftp: cmd: processing..."; break;
      default: t = "unknown call to CurlHttpProgressCallback"; break;
    }
    // The structure lives on this stack frame, so the receiver must not keep the pointer after the
    // call.
    CurlProgress p{1, dt, dn, ut, un};
    c->CurlReportStatus(t.c_str(), &p);
  } catch (...) {
    c->KeepPending(std::current_exception());
  }
  // Also reached after a caught exception, because KeepPending sets the flag. The pointer is
  // cleared after closing so that CurlPerform does not close the file again, while m_fileOpened
  // stays set so that it can still remove it.
  if (c->m_cancel) {
    if (c->m_responseFile) std::fclose(c->m_responseFile);
    c->m_responseFile = nullptr;
    return 1;
  }
  return 0;
}

// Passes on informational text and headers only; the other kinds, such as body data, have no label
// and are dropped.
int CCurl::CurlDebugCallback(void *, int type, char *data, size_t size, void *object) {
  auto *c = static_cast<CCurl *>(object);
  try {
    const char *label = type == 0 ? "Info:      " : type == 1 ? "Header In: " : type == 2 ? "Header Out:" : nullptr;
    if (!label) return 0;
    bool cut = size > 511;
    // The data carries no terminator, so the string is built by length. Trailing line ends, blanks
    // and commas are then trimmed so that each message is a single line.
    std::string text(data, cut ? 511 : size);
    while (!text.empty() && std::strchr(" \n\r,", text.back())) text.pop_back();
    std::string msg = cut ? Compose(1023, "Verbose: %s  %s..., message was truncated.", label, text.c_str())
                          : Compose(1023, "Verbose: %s  %s", label, text.c_str());
    c->Report(msg.c_str());
  } catch (...) {
    c->KeepPending(std::current_exception());
  }
  return 0;
}

// Runs one request from start to end: checks, options, transfer, cleanup, then the outcome. The
// order of the outcomes matters: a kept exception first, then a completed exchange judged by its
// HTTP status, then a failure of libcurl itself. Returning normally means success, except for an
// FTP command, which also returns after most failures.
void CCurl::CurlPerform(const char *url, uint32_t operation) {
  // The module handle is shared: a callback may not reconfigure it mid-transfer.
  if (g_transferRunning) throw CCurlException("Error: A request is already in progress");
  // Set only after the running test, so a refused nested call on the same object does not change
  // the operation that the callbacks are still using.
  m_operation = operation;
  if (!url) ReportAndThrow("Error: Url request ptr is null.");
  if (!*url) ReportAndThrow("Error: Url request is empty.");
  CURL *h = CurlModuleHandle();
  // The shared handle is created on first use.
  if (!h && (!CurlGlobalInit() || !(h = CurlModuleHandle())))
    throw CCurlException("Error: failed to allocate memory");
  if (m_writeToBuffer && operation == kFtpPut)
    ReportAndThrow("Error: Writing to a buffer is not supported for this operation.");
  auto named = [](const std::string &s) { return !s.empty(); };
  if (!m_writeToBuffer) {
    if (operation == kHttpGet && !named(m_httpGetFilename))
      ReportAndThrow("Error: Http Filename for Get Response is not set.");
    if (operation == kHttpPut && !named(m_httpPutFilename))
      ReportAndThrow("Error: Http Filename for Put Response is not set.");
    if (operation == kHttpPost && !named(m_httpPutFilename))
      ReportAndThrow("Error: Http Filename for Put Post Response is not set.");
    if (operation == kFtpGet && !named(m_ftpGetFilename))
      ReportAndThrow("Error: Ftp Filename for Get Response is not set.");
  }
  // Stands outside the test above: an FTP command needs the file name even when its output goes to
  // a buffer.
  if ((operation == kFtpPut || operation == kFtpCommand) && !named(m_ftpPutFilename))
    ReportAndThrow("Error: Ftp Filename for Put/Cmd Response is not set.");

  // Each blank in an HTTP address grows by two characters: "a b" becomes 5 characters, against a
  // work size of 10. FTP addresses are copied as they are.
  const size_t workSize = 3 * std::strlen(url) + 1;
  std::string work;
  for (const char *p = url; *p; ++p) {
    if (IsHttp() && *p == ' ')
      work += "%20";
    else
      work += *p;
  }
  if (IsHttp() && work.size() + 4 >= workSize && std::strchr(url, ' '))
    throw CCurlException("Error: Request is too long");

  // The handle still carries the options of the previous request. The reset clears them but keeps
  // open connections for reuse, so every option needed must be set again below.
  curl_easy_reset(h);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_errorBuffer);
  // A 4xx or 5xx answer then counts as a completed transfer and its page is delivered. The status
  // is judged after the transfer instead.
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 0L);
  curl_easy_setopt(h, CURLOPT_AUTOREFERER, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, -1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, m_sslVerifyHost ? 2L : 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, static_cast<long>(m_sslVerifyPeer));
  // libcurl refuses SSLv2 and SSLv3 here; the transfer then runs with its default.
  curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(m_sslVersion));
  if (!IsHttp()) {
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, static_cast<long>(m_ftpAscii));
    if (strcasecmp(m_scheme.c_str(), "ftps") == 0 || m_ftpExplicitSsl)
      curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!m_credentials.empty()) curl_easy_setopt(h, CURLOPT_USERPWD, m_credentials.c_str());
    // Without the extended commands libcurl uses plain PASV and PORT. For FTPPORT, "-" selects
    // active mode with the default local address and null selects passive mode.
    curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 0L);
    curl_easy_setopt(h, CURLOPT_FTP_USE_EPRT, 0L);
    curl_easy_setopt(h, CURLOPT_FTPPORT, m_ftpConnectionMode ? "-" : static_cast<const char *>(nullptr));
    if (operation == kFtpPut) curl_easy_setopt(h, CURLOPT_FTP_CREATE_MISSING_DIRS, 1L);
    if (operation == kFtpDir) curl_easy_setopt(h, CURLOPT_DIRLISTONLY, static_cast<long>(m_ftpDirListType));
    // No data is transferred; the work is done by the commands passed through CURLOPT_QUOTE below.
    if (operation == kFtpCommand) curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  }
  curl_easy_setopt(h, CURLOPT_URL, work.c_str());
  // Must come before the upload file is opened, since it clears m_uploadFile. The checks above
  // throw before this point and so leave the previous response in place.
  CurlResetResponse();
  m_pending = nullptr;
  if (!m_sslCertificateFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, m_sslCertificateFile.c_str());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CurlHeaderCallback);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CurlHttpProgressCallback);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
  // Progress calls are off by default; without this line neither status reports nor interrupts
  // would work during a transfer.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(m_timeout));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_connectTimeout));
  if (m_verbose) {
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &CurlDebugCallback);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);
  }
  // The empty string turns proxies off, including one named in the environment; only a host set on
  // the object is used.
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  if (!m_proxyHost.empty()) {
    curl_easy_setopt(h, CURLOPT_PROXY, m_proxyHost.c_str());
    curl_easy_setopt(h, CURLOPT_PROXYPORT, static_cast<long>(std::atol(m_proxyPort.c_str())));
  }
  // Null sends no Accept-Encoding header, and the empty string offers every encoding that libcurl
  // was built with. The mask keeps the index within the four entries.
  static const char *const kEncodings[] = {nullptr, "deflate", "gzip", ""};
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, kEncodings[m_encode & 3]);
  // The index is a pair of bits: 1 is basic, 2 is digest, and 3 offers both.
  static const long kAuth[] = {0, CURLAUTH_BASIC, CURLAUTH_DIGEST, CURLAUTH_BASIC | CURLAUTH_DIGEST};
  if (IsHttp() && !m_credentials.empty() && m_authentication != 0) {
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, kAuth[m_authentication & 3]);
    curl_easy_setopt(h, CURLOPT_USERPWD, m_credentials.c_str());
  }
  if (IsHttp() && !m_proxyCredentials.empty() && m_proxyAuthentication != 0) {
    curl_easy_setopt(h, CURLOPT_PROXYAUTH, kAuth[m_proxyAuthentication & 3]);
    curl_easy_setopt(h, CURLOPT_PROXYUSERPWD, m_proxyCredentials.c_str());
  }
  // libcurl keeps only a pointer to this list, so it must live until the transfer ends. Here a
  // list left by an earlier call that threw midway is released.
  curl_slist_free_all(static_cast<curl_slist *>(m_curlHeaderList));
  m_curlHeaderList = nullptr;
  for (const std::string &t : m_headers) {
    if (t.empty()) continue;  // a node without text is not sent
    // A failed append leaves the old list intact, and it stays in m_curlHeaderList to be freed
    // later.
    curl_slist *l = curl_slist_append(static_cast<curl_slist *>(m_curlHeaderList), t.c_str());
    if (!l) throw CCurlException("Error: failed to allocate memory");
    m_curlHeaderList = l;
  }
  // The same list has two uses: header lines for HTTP, and commands to send for an FTP command.
  // Other FTP operations do not send it.
  if (m_curlHeaderList) {
    if (IsHttp())
      curl_easy_setopt(h, CURLOPT_HTTPHEADER, static_cast<curl_slist *>(m_curlHeaderList));
    else if (operation == kFtpCommand)
      curl_easy_setopt(h, CURLOPT_QUOTE, static_cast<curl_slist *>(m_curlHeaderList));
  }
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CurlWriteCallback);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
  if (operation == kHttpGet) curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  FILE *upload = nullptr;
  if (operation == kHttpPut || operation == kHttpPost || operation == kFtpPut) {
    // With neither a file nor a buffer the size stays 0 and an empty body is sent.
    m_uploadSize = 0;
    m_uploadPosition = 0;
    if (!m_uploadFilename.empty()) {
      upload = std::fopen(m_uploadFilename.c_str(), "rb");
      if (!upload) {
        std::string t = Compose(511,
                                "Error: The file to send (http put/post) to the remote server failed to open: %s",
                                m_uploadFilename.c_str());
        ReportAndThrow(t.c_str());
      }
      struct stat st {};
      if (fstat(fileno(upload), &st) != 0) {
        std::fclose(upload);
        std::string t =
            Compose(511, "Error: Failed to get file stats on file to send (http put/post) to the remote server: %s",
                    m_uploadFilename.c_str());
        ReportAndThrow(t.c_str());
      }
      m_uploadSize = static_cast<int64_t>(st.st_size);
      m_uploadFile = upload;
    } else if (m_uploadFromBuffer) {
      m_uploadSize = static_cast<int64_t>(m_uploadBufferLength);
    }
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &CurlReadCallback);
    curl_easy_setopt(h, CURLOPT_READDATA, this);
    curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &CurlSeekCallback);
    curl_easy_setopt(h, CURLOPT_SEEKDATA, this);
  }
  // No POSTFIELDS is set, so the body of a POST also comes from the read callback. POST and PUT
  // announce their size through different options.
  if (operation == kHttpPost) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_uploadSize));
  } else if (operation == kHttpPut || operation == kFtpPut) {
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(m_uploadSize));
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  } else if (operation == kHttpDelete) {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "DELETE");
  }

  CURLcode rc;
  {
    // The block ends before any result is reported, so the reports below run with the mark already
    // cleared.
    RunningMark mark;
    rc = curl_easy_perform(h);
  }

  CurlClearHeaders();
  // Closing flushes the body to disk, and must happen before the file is named in a message or
  // removed.
  if (m_responseFile) {
    std::fclose(m_responseFile);
    m_responseFile = nullptr;
  }
  // OperationFile now leads to an empty name, so the failure paths below neither mention nor
  // delete a file that this transfer did not open.
  if (!m_fileOpened) {
    // No file was written: the caller sees no response file names.
    m_httpGetFilename.clear();
    m_httpPutFilename.clear();
    m_ftpGetFilename.clear();
    m_ftpPutFilename.clear();
  }
  if (upload) std::fclose(upload);
  m_uploadFile = nullptr;
  // Thrown only after the files are closed. The member is cleared first so that the exception does
  // not stay with the object.
  if (m_pending) {
    CurlFreeResponseBuffer();
    std::exception_ptr e = m_pending;
    m_pending = nullptr;
    std::rethrow_exception(e);
  }

  if (rc == CURLE_OK) {
    if (!IsHttp()) return;
    if (m_responseHeader[0]) {
      // An answer without a body, such as a 204, never reached CurlOpenResponse, so its header is
      // still unparsed.
      if (!m_responseOpened) CurlParseResponseHeader();
      CurlReportHttpStatus();
    }
    if (m_responseCode >= 200 && m_responseCode <= 299) return;
    // Must follow the status report, which may quote the body from this buffer.
    CurlFreeResponseBuffer();
    std::string *file = OperationFile();
    // Always throws, so the breaks after its calls are not reached. The file is kept here, since
    // it holds the server's error page, and its name is left in m_responseFilename.
    auto failed = [&](const char *seeFmt, const char *text) {
      if (m_fileOpened && file && !file->empty()) {
        m_responseFilename = *file;
        std::string t = Compose(1023, seeFmt, file->c_str());
        Report(t.c_str());
      }
      throw CCurlException(text, m_statusText);
    };
    switch (operation) {
      case kHttpGet:
        failed("http: Error: Http Get Request Failed. see file: (%s)", "Error: Http Get Request Failed. Error = ");
        break;
      case kHttpPut:
        failed("http: Error: Http Put Request Failed. see file: (%s)", "Error: Http Put Request Failed. Error = ");
        break;
      case kHttpPost:
        failed("http: Error: Http Post Request Failed. see file: (%s)", "Error: Http Post Request Failed. Error = ");
        break;
      default: throw CCurlException("Error: Http Delete Request Failed. Error = ", m_statusText);
    }
  }

  CurlFreeResponseBuffer();
  // From here on the code is libcurl's, not an HTTP status: a host name that cannot be resolved
  // gives 6.
  m_responseCode = static_cast<int32_t>(rc);
  if (rc == CURLE_ABORTED_BY_CALLBACK) {
    // A file the cancelled transfer had begun to write holds part of the
    // body only: it goes, as after a failed transfer.
    if (m_fileOpened && !m_bodyFile.empty()) std::remove(m_bodyFile.c_str());
    Report("Cancel Request Detected...Operation Cancelled.");
    throw CCurlException("Cancel request detected...Operation canceled.");
  }
  // libcurl does not fill the buffer for every error; the general text for the code then takes its
  // place.
  const char *err = m_errorBuffer[0] ? m_errorBuffer : curl_easy_strerror(rc);
  std::string t;
  std::string *file = OperationFile();
  switch (operation) {
    case kHttpGet:
      t = Compose(511, "Error: Http Get Request Failed. Error = %s, Curl Error Code = %d.", err, rc);
      break;
    case kHttpPut:
      t = Compose(511, "Error: Http Put Request Failed. Error = %s, Curl Error Code = %d.", err, rc);
      break;
    case kHttpPost:
      t = Compose(511, "Error: Http Post Request Failed. Error = %s, Curl Error Code = %d.", err, rc);
      break;
    case kHttpDelete:
      // Thrown without a report, and there is no file to remove.
      throw CCurlException(
          Compose(511, "Error: Http Delete Request Failed. Error = %s, Curl Error Code = %d", err, rc).c_str());
    case kFtpGet:
      t = Compose(511, "Error: Ftp Get Request Failed. Error = %s, Curl Error Code = %d. Last Ftp Response = %s",
                  err, rc, m_lastFtpResponse);
      break;
    case kFtpPut:
      t = Compose(511, "Error: Ftp Put Request Failed. Error = %s, Curl Error Code = %d. Last Ftp Response = %s",
                  err, rc, m_lastFtpResponse);
      break;
    case kFtpDir:
      t = Compose(511, "Error: Ftp Dir Request Failed. Error = %s, Curl Error Code = %d. Last Ftp Response = %s",
                  err, rc, m_lastFtpResponse);
      break;
    default: return;  // FTP command: the caller reads the replies
  }
  Report(t.c_str());
  // A partial body is of no use, so unlike the page of an HTTP error it is deleted.
  if (file && !file->empty()) std::remove(file->c_str());
  throw CCurlException(t.c_str());
}
