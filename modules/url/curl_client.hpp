// CCurl: the HTTP and FTP client shared by the network modules. One object
// holds every setting of a client and the state of its last transfer; all
// objects of a module share the module-wide libcurl easy handle. Every
// failure is a thrown CCurlException; the class never prints and never
// calls into the language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

using CURL = void;

// The text of a failure, at most 1023 characters, always ending with the
// period this constructor adds.
class CCurlException {
 public:
  explicit CCurlException(const char *text, const char *detail = nullptr);
  const char *Message() const { return m_message; }

 private:
  char m_message[1024];
};

// Progress record handed to the status function with progress reports.
struct CurlProgress {
  int32_t flag;  // 1 for a progress report
  double dltotal;
  double dlnow;
  double ultotal;
  double ulnow;
};

// Status function: (callback function name, callback-data identifier,
// message, progress record or null); 0 asks the running transfer to stop.
using CurlStatusFunction = int (*)(const char *name, uint32_t data, const char *message,
                                   const CurlProgress *progress);

// Module-wide libcurl handle.
int CurlGlobalInit();
void CurlGlobalCleanup();
void CurlCloseConnections();
CURL *CurlModuleHandle();
// True while a transfer of this module runs (callbacks may not start another).
bool CurlTransferRunning();
// The module's test for the user's interrupt key, asked during every
// transfer (about once a second while nothing arrives): true cancels the
// transfer as a status function's 0 does. None by default.
void CurlSetInterruptTest(bool (*interrupted)());

class CCurl {
 public:
  CCurl();
  virtual ~CCurl();
  CCurl(const CCurl &) = delete;
  CCurl &operator=(const CCurl &) = delete;

  // Texts: an absent or empty argument leaves the field absent.
  void CurlSetScheme(const char *s) { SetText(m_scheme, s); }
  void CurlSetHost(const char *s) { SetText(m_host, s); }
  void CurlSetPath(const char *s) { SetText(m_path, s); }
  void CurlSetQueryPrefix(const char *s) { SetText(m_queryPrefix, s); }
  void CurlSetQuery(const char *s) { SetText(m_query, s); }
  void CurlSetQuerySuffix(const char *s) { SetText(m_querySuffix, s); }
  void CurlSetProxyHost(const char *s) { SetText(m_proxyHost, s); }
  void CurlSetSslCertificateFile(const char *s) { SetText(m_sslCertificateFile, s); }
  void CurlSetUploadFilename(const char *s) { SetText(m_uploadFilename, s); }
  void CurlSetHttpGetFilename(const char *s) { SetText(m_httpGetFilename, s); }
  void CurlSetHttpPutFilename(const char *s) { SetText(m_httpPutFilename, s); }
  void CurlSetFtpGetFilename(const char *s) { SetText(m_ftpGetFilename, s); }
  void CurlSetFtpPutFilename(const char *s) { SetText(m_ftpPutFilename, s); }
  void CurlSetCallbackFunction(const char *s) { SetText(m_callbackFunction, s); }
  void CurlSetFileExtension(const char *s) { SetText(m_fileExtension, s); }
  void CurlSetUsername(const char *s);
  void CurlSetPassword(const char *s);
  void CurlSetProxyUsername(const char *s);
  void CurlSetProxyPassword(const char *s);

  // Checked setters: a failed check throws and leaves the field as it was
  // (the ports keep a text that does not convert).
  int CurlSetPort(const char *s);
  int CurlSetProxyPort(const char *s);
  void CurlSetAuthentication(int v);
  void CurlSetProxyAuthentication(int v);
  void CurlSetEncode(int v);
  void CurlSetFtpDirListType(int v);
  void CurlSetFtpAscii(int v);
  void CurlSetSslVersion(int v);
  void CurlSetKeepFilename(int v);

  // Adjusting setters.
  void CurlSetTimeout(long n) { m_timeout = n > 0 ? static_cast<uint32_t>(n) : 1u; }
  void CurlSetConnectTimeout(long n) { m_connectTimeout = n > 0 ? static_cast<uint32_t>(n) : 1u; }
  void CurlSetVerbose(int n) { m_verbose = n < 2 ? n : 1; }
  void CurlSetSslVerifyPeer(int n) { m_sslVerifyPeer = n != 0; }
  void CurlSetSslVerifyHost(int n) { m_sslVerifyHost = n != 0; }
  void CurlSetFtpConnectionMode(int n) { m_ftpConnectionMode = n != 0; }
  void CurlSetFtpExplicitSsl(int n) { m_ftpExplicitSsl = n != 0; }
  void CurlSetWriteToBuffer(int n) { m_writeToBuffer = n != 0; }
  void CurlSetUploadBuffer(int flag, const void *data, uint64_t length);
  void CurlSetCallbackData(uint32_t id) { m_callbackData = id; }
  void CurlSetStatusCallback(CurlStatusFunction f) { m_statusFunction = f; }

  // Custom headers (HTTP) or commands (FTP) for the next transfer.
  void CurlAddHeader(const char *text);
  void CurlClearHeaders() { m_headers.clear(); }
  int CurlGetHeaderCount() const { return static_cast<int>(m_headers.size()); }
  const char *CurlGetHeader(int i) const;

  // Getters: null for an absent text.
  const char *CurlGetScheme() const { return Text(m_scheme); }
  const char *CurlGetPath() const { return Text(m_path); }
  const char *CurlGetProxyHost() const { return Text(m_proxyHost); }
  const char *CurlGetProxyPort() const { return Text(m_proxyPort); }
  const char *CurlGetProxyUsername() const { return Text(m_proxyUsername); }
  int CurlGetAuthentication() const { return m_authentication; }
  int CurlGetProxyAuthentication() const { return m_proxyAuthentication; }
  int CurlGetEncode() const { return m_encode; }
  uint32_t CurlGetTimeout() const { return m_timeout; }
  uint32_t CurlGetConnectTimeout() const { return m_connectTimeout; }
  int CurlGetVerbose() const { return m_verbose; }
  uint32_t CurlGetSslVerifyPeer() const { return m_sslVerifyPeer; }
  uint32_t CurlGetSslVerifyHost() const { return m_sslVerifyHost; }
  int CurlGetSslVersion() const { return m_sslVersion; }
  const char *CurlGetSslCertificateFile() const { return Text(m_sslCertificateFile); }
  uint32_t CurlGetFtpConnectionMode() const { return m_ftpConnectionMode; }
  const char *CurlGetCallbackFunction() const { return Text(m_callbackFunction); }
  uint32_t CurlGetCallbackData() const { return m_callbackData; }
  const char *CurlGetHttpGetFilename() const { return Text(m_httpGetFilename); }
  const char *CurlGetHttpPutFilename() const { return Text(m_httpPutFilename); }
  const char *CurlGetFtpGetFilename() const { return Text(m_ftpGetFilename); }
  const char *CurlGetFtpPutFilename() const { return Text(m_ftpPutFilename); }
  const char *CurlGetFileExtension() const { return Text(m_fileExtension); }
  int CurlGetResponseCode() const { return m_responseCode; }
  const char *CurlGetResponseHeader() const { return m_responseHeader; }
  const char *CurlGetResponseFilename() const { return Text(m_responseFilename); }
  const unsigned char *CurlGetResponseBuffer() const {
    return m_responseBuffer.empty() ? nullptr : m_responseBuffer.data();
  }
  int64_t CurlGetResponseLength() const { return m_responseLength; }

  // URLs.
  void CurlBuildUrl(char *dest, size_t size) const;
  void CurlBuildRequestUrl(char *dest, size_t size) const;
  void CurlParseUrl(const char *url);
  size_t CurlParseRequestUrl(const char *url);

  static int CurlUrlEncode(const char *text, char *dest, size_t size);
  static int CurlUrlDecode(const char *text, char *dest, size_t size);
  static bool CurlIsValidFilename(const char *text);

  int CurlReportStatus(const char *message, const CurlProgress *progress);
  void CurlFreeResponseBuffer();

  virtual void CurlDeriveFileExtension();
  // which: the response file-name field to adjust (the HTTP GET file).
  void CurlApplyFilenameExtension(std::string &name);
  void CurlApplyHttpGetFilenameExtension() { CurlApplyFilenameExtension(m_httpGetFilename); }

  static size_t CurlFindNoCase(size_t limit, const char *text, const char *pattern, size_t start);
  // The page between the opening html tag (attributes allowed) and the end
  // of "</html>" in the first 8192 bytes of text; "No HTML found" without one
  // (the longer form then gives false).
  static void CurlExtractHtml(const char *text, char *dest, size_t size);
  static bool CurlExtractHtml(const char *text, size_t length, char *dest, size_t size);
  size_t CurlFormatHttpError(char *dest, size_t size) const;

  // Test and derived-class access to fields read only inside the class.
  const char *HostText() const { return Text(m_host); }
  const char *PortText() const { return Text(m_port); }
  const char *QueryText() const { return Text(m_query); }
  const char *QueryPrefixText() const { return Text(m_queryPrefix); }
  const char *QuerySuffixText() const { return Text(m_querySuffix); }
  const char *CredentialsText() const { return Text(m_credentials); }
  const char *ProxyCredentialsText() const { return Text(m_proxyCredentials); }
  void SetContentType(const char *s) { SetText(m_contentType, s); }
  void SetReasonPhrase(const char *s) { SetText(m_reasonPhrase, s); }
  void SetResponseCode(int c) { m_responseCode = c; }
  void SetResponseHeaderText(const char *s);
  bool Cancelled() const { return m_cancel != 0; }

  // One transfer (operation codes below); throws CCurlException.
  void CurlPerform(const char *url, uint32_t operation);
  void CurlResetResponse();

  // libcurl callbacks; none lets an exception reach libcurl's frames.
  static size_t CurlWriteCallback(char *data, size_t size, size_t count, void *object);
  static size_t CurlReadCallback(char *buffer, size_t size, size_t count, void *object);
  static int CurlSeekCallback(void *object, int64_t offset, int origin);
  static size_t CurlHeaderCallback(char *data, size_t size, size_t count, void *object);
  static int CurlHttpProgressCallback(void *object, int64_t dltotal, int64_t dlnow, int64_t ultotal, int64_t ulnow);
  static int CurlDebugCallback(void *handle, int type, char *data, size_t size, void *object);

  static constexpr uint32_t kHttpGet = 0x41, kHttpPut = 0x42, kHttpPost = 0x43, kHttpDelete = 0x44;
  static constexpr uint32_t kFtpGet = 0x81, kFtpPut = 0x82, kFtpDir = 0x83, kFtpCommand = 0x84;

  // Test access to the upload position.
  int64_t UploadPosition() const { return m_uploadPosition; }
  void SetUploadSizeForTest(int64_t n) {
    m_uploadSize = n;
    m_uploadPosition = 0;
  }

 protected:
  void CurlOpenResponse();
  void CurlParseResponseHeader();
  void CurlReportHttpStatus();
  int CurlParseFtpResponse(const char *line, size_t n);
  void Report(const char *text) { CurlReportStatus(text, nullptr); }
  [[noreturn]] void ReportAndThrow(const char *text);
  std::string *OperationFile();
  // The HTML of the last answer: from its body (the response buffer, or the
  // start of the response file written), else from the response header.
  void CurlResponseHtml(char *dest, size_t size) const;
  bool IsHttp() const { return (m_operation & 0x40) != 0; }
  void KeepPending(std::exception_ptr e);

  static void SetText(std::string &field, const char *s);
  static const char *Text(const std::string &field) { return field.empty() ? nullptr : field.c_str(); }
  static void RebuildCredentials(std::string &out, const std::string &user, const std::string &pass);

  CurlStatusFunction m_statusFunction = nullptr;
  std::string m_callbackFunction;
  uint32_t m_callbackData = 0;
  std::vector<std::string> m_headers;  // an empty text is a node without text
  std::string m_scheme, m_host, m_port, m_path, m_queryPrefix, m_query, m_querySuffix;
  std::string m_proxyHost, m_proxyPort;
  std::string m_username, m_password, m_credentials;
  int32_t m_authentication = 3;
  std::string m_proxyUsername, m_proxyPassword, m_proxyCredentials;
  std::string m_uploadFilename;
  int32_t m_proxyAuthentication = 3;
  int32_t m_encode = 0;
  int32_t m_ftpDirListType = 0;
  int32_t m_ftpAscii = 0;
  std::string m_sslCertificateFile;
  uint32_t m_sslVerifyPeer = 1;
  uint32_t m_sslVerifyHost = 1;
  uint32_t m_ftpExplicitSsl = 0;
  int32_t m_sslVersion = 0;
  int32_t m_keepFilename = 0;
  uint32_t m_ftpConnectionMode = 1;
  std::string m_httpGetFilename, m_httpPutFilename, m_ftpGetFilename, m_ftpPutFilename;
  std::string m_reasonPhrase, m_contentLengthText, m_contentType, m_server, m_date, m_lastModified;
  std::string m_fileExtension;
  char m_responseHeader[8192] = {};
  std::string m_responseFilename;
  std::string m_transferEncoding, m_contentEncoding;
  char m_lastFtpResponse[128] = {};
  int32_t m_responseCode = 0;
  int64_t m_contentLength = 0;
  int32_t m_headerLength = 0;
  int32_t m_chunked = 0;
  int32_t m_headerBlockComplete = 0;
  uint32_t m_connectTimeout = 180;
  uint32_t m_timeout = 1800;
  uint32_t m_operation = 0;
  char m_errorBuffer[257] = {};
  char m_statusText[1031] = {};
  uint32_t m_cancel = 0;
  uint32_t m_writeToBuffer = 0;
  // 64-bit sizes: bodies of 2 GiB and uploads of 4 GiB must not wrap.
  int64_t m_responseLength = 0;
  std::vector<unsigned char> m_responseBuffer;  // length bytes and a zero byte
  uint32_t m_uploadFromBuffer = 0;
  uint64_t m_uploadBufferLength = 0;
  const void *m_uploadBuffer = nullptr;
  int m_verbose = 0;
  int64_t m_uploadSize = 0;
  int64_t m_uploadPosition = 0;
  FILE *m_responseFile = nullptr;
  FILE *m_uploadFile = nullptr;
  bool m_responseOpened = false;     // the first body bytes arrived
  bool m_fileOpened = false;         // a response file was opened
  std::string m_bodyFile;            // the path of that file
  void *m_curlHeaderList = nullptr;  // libcurl's string list of the headers
  std::exception_ptr m_pending;      // thrown in a callback, rethrown after the transfer
};
