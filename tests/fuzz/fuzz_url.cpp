// The network client's text parsers over hostile text, without any network:
// the first byte picks the parser, the rest is the text (URLs as a user or a
// redirect gives them, escaped text, server answers). Response headers are
// fed both as one block and line by line through the header callback, the
// way the transfer hands them over; FTP answers likewise. Every result must
// stay inside its buffer and end with a zero byte; a refusal is a thrown
// CCurlException, never anything else.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "curl_client.hpp"

namespace {

[[noreturn]] void fault(const char *what) {
  std::fprintf(stderr, "fuzz_url: %s\n", what);
  std::abort();
}

// A result written into a buffer of size bytes must end inside it.
void checkEnded(const char *buf, size_t size, const char *what) {
  if (size > 0 && std::memchr(buf, 0, size) == nullptr) fault(what);
}

// Status messages the client hands to the language must be whole texts.
int Status(const char *name, uint32_t, const char *message, const CurlProgress *) {
  if (!name || !message) fault("status without text");
  (void)std::strlen(message);
  return 1;
}

// Reaches the response state the transfer otherwise fills in.
class Client : public CCurl {
 public:
  Client() {
    m_statusFunction = &Status;
    m_callbackFunction = "fuzz_status";
  }
  void SetOperation(uint32_t op) { m_operation = op; }
  void SetExplicitSsl(bool on) { m_ftpExplicitSsl = on; }
  void ParseHeader() { CurlParseResponseHeader(); }
  void ReportStatus() { CurlReportHttpStatus(); }
  int ParseFtp(const char *line, size_t n) { return CurlParseFtpResponse(line, n); }
  void CheckResponse() {
    checkEnded(m_responseHeader, sizeof m_responseHeader, "response header not ended");
    checkEnded(m_lastFtpResponse, sizeof m_lastFtpResponse, "ftp answer not ended");
    checkEnded(m_statusText, sizeof m_statusText, "status text not ended");
    if (m_headerLength < 0 || static_cast<size_t>(m_headerLength) >= sizeof m_responseHeader)
      fault("header length outside the header");
  }
};

void buildUrls(Client &c) {
  char url[2048];
  try {
    c.CurlBuildUrl(url, sizeof url);
    checkEnded(url, sizeof url, "built URL not ended");
  } catch (const CCurlException &e) {
    (void)std::strlen(e.Message());
  }
  try {
    c.CurlBuildRequestUrl(url, sizeof url);
    checkEnded(url, sizeof url, "built request URL not ended");
  } catch (const CCurlException &e) {
    (void)std::strlen(e.Message());
  }
}

// Hands the text over in lines (each ending in "\n", the last as it is),
// as the transfer's header callback receives them.
void feedLines(Client &c, const std::string &text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    size_t n = nl == std::string::npos ? text.size() - at : nl + 1 - at;
    std::string line = text.substr(at, n);
    if (CCurl::CurlHeaderCallback(line.data(), 1, line.size(), &c) != line.size()) break;
    at += n;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const int mode = data[0] % 8;
  const uint8_t sizeByte = data[1];
  // The text as a caller passes it: cut at a zero byte.
  const std::string raw(reinterpret_cast<const char *>(data + 2), size - 2);
  const std::string text(raw.c_str());
  Client c;
  try {
    switch (mode) {
      case 0:
        c.CurlParseUrl(text.c_str());
        buildUrls(c);
        break;
      case 1:
        try {
          size_t at = c.CurlParseRequestUrl(text.c_str());
          if (at > text.size()) fault("request URL position past its end");
        } catch (const CCurlException &e) {
          (void)std::strlen(e.Message());
        }
        buildUrls(c);
        break;
      case 2: {
        // Destinations of every size from none to more than the text needs.
        const size_t dsize = sizeByte;
        std::string dest(dsize + 1, '\x7f');
        if (CCurl::CurlUrlDecode(text.c_str(), dest.data(), dsize) && dsize > 0)
          checkEnded(dest.data(), dsize, "decoded text not ended");
        if (dest[dsize] != '\x7f') fault("decode wrote past its buffer");
        std::string enc(3 * dsize + 1, '\x7f');
        if (CCurl::CurlUrlEncode(text.c_str(), enc.data(), 3 * dsize) && dsize > 0)
          checkEnded(enc.data(), 3 * dsize, "encoded text not ended");
        if (enc[3 * dsize] != '\x7f') fault("encode wrote past its buffer");
        break;
      }
      case 3: {
        // Text and pattern split at the first newline; the limit is the
        // text's length and the start is taken from the size byte.
        size_t nl = text.find('\n');
        std::string hay = nl == std::string::npos ? text : text.substr(0, nl);
        std::string pat = nl == std::string::npos ? std::string("a") : text.substr(nl + 1);
        size_t at = CCurl::CurlFindNoCase(hay.size(), hay.c_str(), pat.c_str(), sizeByte % (hay.size() + 2));
        if (at > hay.size()) fault("match past the limit");
        if (at && (at < pat.size() || strncasecmp(hay.c_str() + at - pat.size(), pat.c_str(), pat.size()) != 0))
          fault("match position is not a match");
        break;
      }
      case 4: {
        const size_t dsize = sizeByte;
        std::string dest(dsize + 1, '\x7f');
        CCurl::CurlExtractHtml(text.c_str(), dest.data(), dsize);
        if (dsize > 0) checkEnded(dest.data(), dsize, "extracted html not ended");
        if (dest[dsize] != '\x7f') fault("html extract wrote past its buffer");
        break;
      }
      case 5: {
        c.SetOperation(CCurl::kHttpGet);
        c.SetResponseHeaderText(text.c_str());
        c.ParseHeader();
        c.ReportStatus();
        char err[1024];
        c.CurlFormatHttpError(err, sizeof err);
        checkEnded(err, sizeof err, "http error text not ended");
        c.CheckResponse();
        break;
      }
      case 6: {
        c.SetOperation(sizeByte & 1 ? CCurl::kHttpDelete : CCurl::kHttpGet);
        feedLines(c, raw);
        c.CheckResponse();
        c.ParseHeader();
        c.ReportStatus();
        c.CheckResponse();
        break;
      }
      default: {
        c.SetOperation(CCurl::kFtpGet);
        c.SetExplicitSsl(sizeByte & 1);
        if (sizeByte & 2) {
          feedLines(c, raw);
        } else {
          size_t at = 0;
          while (at < raw.size()) {
            size_t nl = raw.find('\n', at);
            size_t n = nl == std::string::npos ? raw.size() - at : nl + 1 - at;
            // The line handed over is exactly n bytes, with no zero after it.
            std::string line = raw.substr(at, n);
            auto copy = std::make_unique<char[]>(n);
            std::memcpy(copy.get(), line.data(), n);
            if (c.ParseFtp(copy.get(), n) < 0) break;
            at += n;
          }
        }
        c.CheckResponse();
        break;
      }
    }
  } catch (const CCurlException &e) {
    // A refusal: its text must be whole.
    (void)std::strlen(e.Message());
  }
  return 0;
}
