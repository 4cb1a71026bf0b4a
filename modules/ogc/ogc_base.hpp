// The request base of the OGC clients: COgcBase adds to the HTTP client
// what both services need (the response extension, the service URL split
// around the OGC parameters, the response-file check, the XML parse with
// selectable validation, exception reports turned into errors), and
// COgcWcsSaxHelper is the base of the SAX handlers that fill a request's
// records. Every failure is a thrown CCurlException.
#pragma once

#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "curl_client.hpp"

class COgcBase : public CCurl {
 public:
  COgcBase();
  ~COgcBase() override = default;

  // An extension holding "xml" becomes "xml", one holding "html" "html".
  void CurlDeriveFileExtension() override;

  // Scheme, host, port and path from the URL; the query parameters before
  // the OGC ones (service, request, version) become the query prefix, those
  // after them the query suffix; the OGC parameters are dropped.
  void ParseOgcUrl(const char *url);
  // Returns when path names an existing file, else reports and throws.
  void CheckResponseFile(const char *path, const char *message);
  // Throws when a handler recorded an exception report.
  void CheckServerException();
  // Parses the file with the handler (content and error handler), then
  // checks for an exception report. validationMode: 0 no DTD, 1 a DTD when
  // present, 2 DTD required; schemaChecking: 0 off, 1 on, other full.
  void ParseXmlFile(xercesc::DefaultHandler *handler, const char *path, int schemaChecking, int validationMode);

  // The URL user name (set with CurlSetUsername), null when none.
  const char *UsernameText() const { return Text(m_username); }

  // Reports a status text through the client's status function.
  void ReportStatus(const char *text) { CurlReportStatus(text, nullptr); }

  // Owned texts: empty stands for none.
  std::string serviceExceptionText;  // from a ServiceExceptionReport
  std::string exceptionReportText;   // from an ExceptionReport
  char requestBuffer[4096] = {};     // the query, then the request URL
  char responsePath[1024] = {};      // the current response file
  std::string version;               // sent as the Version parameter
  // Requests of this object now running (a status callback runs user code
  // in the middle of one); see jixogc::RequestRun.
  int32_t requestsRunning = 0;

 protected:
  // Composes the query (refused when it does not fit), builds the request
  // URL and runs the HTTP GET into file.
  void SendQuery(const std::string &query, const std::string &file);
  // The response file after a transfer, checked; copied to responsePath.
  std::string CheckedResponse(const char *missing, const char *notFound, const char *writtenText);
  // Throws the server's page as an error when the answer is HTML.
  void FailOnHtml();
  // The capabilities document of the service: fetched with query into
  // saveName and parsed when neither fromFile nor fromUrl is given, parsed
  // from fromFile when given, fetched from fromUrl into saveName (not
  // parsed) when given. Returns false after the fromUrl fetch, when the
  // caller has no parsed records to report.
  bool ReadCapabilities(xercesc::DefaultHandler *handler, const std::string &query, const std::string &saveName,
                        const char *fromFile, const char *fromUrl, int schemaChecking, int validationMode);
};

// One item of a text list; the owner holds the first item.
struct OgcTextItem {
  std::string text;
  std::unique_ptr<OgcTextItem> next;
  ~OgcTextItem();  // unlinks the rest of the chain without recursion
};
using OgcTextList = std::unique_ptr<OgcTextItem>;

class COgcWcsSaxHelper : public xercesc::DefaultHandler {
 public:
  explicit COgcWcsSaxHelper(COgcBase *request);
  ~COgcWcsSaxHelper() override = default;

  void warning(const xercesc::SAXParseException &e) override;
  void error(const xercesc::SAXParseException &e) override;
  void fatalError(const xercesc::SAXParseException &e) override;

  // Appends text to field: the text itself when field is empty, else one
  // blank and the text; trim first removes trailing blanks, line ends and
  // commas of text (in place). Nothing for a null or empty text.
  static void AppendText(std::string &field, char *text, bool trim = false);
  static void AppendText(std::string &field, const std::string &text);
  // Removes trailing blanks, line feeds, carriage returns and commas.
  static void TrimTrailing(char *text);
  // Splits a blank- or comma-separated text: the first word goes to the
  // item under listCursor, each further word to a new item after it. An
  // empty word ends the split. Returns the count of new items. Nothing
  // happens without a current item.
  int SplitList(const char *text);
  // Appends the value of the first attribute whose local name equals name
  // (case ignored) to field.
  static void ReadAttribute(const xercesc::Attributes &attributes, const char *name, std::string &field);
  // Makes an empty item after cursor (or as the first item when cursor is
  // null); cursor then points to it.
  static void AppendListItem(OgcTextList &head, OgcTextItem *&cursor);

  COgcBase *request;
  int32_t element = 0;
  int32_t section = 0;
  int32_t subSection = 0;
  int32_t listKind = 0;
  int32_t firstCounter = 0;
  int32_t secondCounter = 0;
  std::string docVersion;
  std::string docUpdateSequence;
  OgcTextItem *listCursor = nullptr;

 protected:
  void Report(const char *text) {
    if (request) request->ReportStatus(text);
  }
  // A ServiceException element: its code and locator go to the request's
  // service exception text.
  void ReadServiceExceptionCode(const xercesc::Attributes &attributes);
  // An Exception element of an exception report: its code goes to the
  // request's exception report text.
  void ReadExceptionReportCode(const xercesc::Attributes &attributes);
};

namespace jixogc {
// XML text as UTF-8 (a null text gives an empty one).
std::string Utf8(const XMLCh *text);
std::string Utf8(const XMLCh *text, XMLSize_t length);
// An exception's message as UTF-8, cut to 255 characters.
std::string ParserMessage(const XMLCh *text);
}  // namespace jixogc
