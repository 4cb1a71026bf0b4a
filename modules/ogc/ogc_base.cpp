// COgcBase and COgcWcsSaxHelper: the request base and the SAX handler base
// of the OGC clients.
#include "ogc_base.hpp"

#include <strings.h>
#include <sys/stat.h>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/URLInputSource.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/LexicalHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLURL.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstdio>
#include <cstring>
#include <new>

#include "export/jix_unwind.hpp"
#include "ogc_module.hpp"
#include "xml_limits.hpp"

namespace xc = xercesc;

namespace {

constexpr size_t kTextMax = 1023;   // composed status and exception texts
constexpr size_t kParserMax = 255;  // transcoded parser messages

std::string Cut(std::string s, size_t max) {
  if (s.size() > max) s.resize(max);
  return s;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsSeparator(char c) { return IsBlank(c) || c == ','; }

// What a server's answer may make the parser open: the DTD its document
// type names when DTD validation is asked for, and the schemas it names when
// schema validation is. The parser's own resolution is off, so nothing else
// is opened: a reference to any other external entity (a local file, another
// host) ends the parse with the parser's fatal error, "unable to open
// external entity".
class AnswerResources : public xc::XMLEntityResolver, public xc::LexicalHandler {
 public:
  AnswerResources(bool dtd, bool schemas) : dtd_(dtd), schemas_(schemas) {}

  xc::InputSource *resolveEntity(xc::XMLResourceIdentifier *id) override {
    const XMLCh *system = id->getSystemId();
    if (!system) return nullptr;
    switch (id->getResourceIdentifierType()) {
      case xc::XMLResourceIdentifier::SchemaGrammar:
      case xc::XMLResourceIdentifier::SchemaImport:
      case xc::XMLResourceIdentifier::SchemaInclude:
      case xc::XMLResourceIdentifier::SchemaRedefine:
        if (!schemas_) return nullptr;
        break;
      case xc::XMLResourceIdentifier::ExternalEntity:
        if (!dtd_ || doctype_.empty() || doctype_ != system) return nullptr;
        break;
      default: return nullptr;
    }
    // As the parser opens a resource itself: an absolute URL by its
    // scheme, anything else as a file beside the document.
    const XMLCh *base = id->getBaseURI();
    xc::XMLURL url;
    if (url.setURL(base, system, url) && !url.isRelative()) return new xc::URLInputSource(url);
    return new xc::LocalFileInputSource(base, system);
  }

  // The document type's system identifier, before its DTD is asked for.
  void startDTD(const XMLCh *const, const XMLCh *const, const XMLCh *const systemId) override {
    doctype_ = systemId ? systemId : u"";
  }
  void comment(const XMLCh *const, const XMLSize_t) override {}
  void endCDATA() override {}
  void endDTD() override {}
  void endEntity(const XMLCh *const) override {}
  void startCDATA() override {}
  void startEntity(const XMLCh *const) override {}

 private:
  bool dtd_, schemas_;
  std::u16string doctype_;
};

}  // namespace

namespace jixogc {

std::string Utf8(const XMLCh *text, XMLSize_t length) {
  std::string out;
  if (!text) return out;
  out.reserve(length);
  for (XMLSize_t i = 0; i < length; i++) {
    unsigned long c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      i++;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Utf8(const XMLCh *text) { return text ? Utf8(text, xc::XMLString::stringLen(text)) : std::string(); }

std::string ParserMessage(const XMLCh *text) { return Cut(Utf8(text), kParserMax); }

}  // namespace jixogc

// ---- COgcBase ----------------------------------------------------------

COgcBase::COgcBase() = default;

void COgcBase::CurlDeriveFileExtension() {
  CCurl::CurlDeriveFileExtension();
  const char *e = CurlGetFileExtension();
  if (!e) return;
  size_t n = std::strlen(e);
  if (CurlFindNoCase(n, e, "xml", 0)) {
    if (strcasecmp(e, "xml") != 0) CurlSetFileExtension("xml");
  } else if (CurlFindNoCase(n, e, "html", 0)) {
    if (strcasecmp(e, "html") != 0) CurlSetFileExtension("html");
  }
}

namespace {

// Splits the query that starts at q into the parameters before the OGC
// parameters (prefix) and after them (suffix), dropping the OGC ones.
void SplitOgcQuery(const std::string &u, size_t q, std::string &prefix, std::string &suffix) {
  size_t len = u.size();
  // Start of a parameter; one that is absent gets an index before q, so
  // that it neither matches a parameter nor holds up the switch to suffix.
  auto start_of = [&](const char *pattern) {
    size_t end = CCurl::CurlFindNoCase(len, u.c_str(), pattern, q);
    return end ? end - std::strlen(pattern) : q - 1;
  };
  const size_t service = start_of("service="), request = start_of("request="), version = start_of("version=");
  bool inPrefix = true;
  for (size_t pos = q; pos < len;) {
    size_t end = u.find('&', pos);
    if (end == std::string::npos) end = len;
    if (inPrefix && pos >= service && pos >= request && pos >= version) inPrefix = false;
    if (pos != service && pos != request && pos != version && end > pos) {
      std::string &part = inPrefix ? prefix : suffix;
      if (!part.empty()) part += '&';
      part.append(u, pos, end - pos);
    }
    pos = end + 1;
  }
}

}  // namespace

void COgcBase::ParseOgcUrl(const char *url) {
  std::string u = url ? url : "";
  std::string prefix, suffix;
  size_t mark = u.find('?');
  if (mark != std::string::npos) SplitOgcQuery(u, mark + 1, prefix, suffix);
  // A part that would be cut is refused before any setting changes.
  if (prefix.size() > kTextMax || suffix.size() > kTextMax) throw CCurlException("Error: Request is too long");
  CurlParseRequestUrl(u.c_str());
  if (mark == std::string::npos) throw CCurlException("Error: url does not contain a ? cannot locate a path in url");
  CurlSetQueryPrefix(prefix.c_str());
  CurlSetQuerySuffix(suffix.c_str());
}

void COgcBase::CheckResponseFile(const char *path, const char *message) {
  struct stat st;
  if (path && *path && stat(path, &st) == 0 && !S_ISDIR(st.st_mode)) return;
  char text[kTextMax + 1];
  std::snprintf(text, sizeof text, "%s  file: (%s)", message ? message : "", path ? path : "");
  ReportStatus(text);
  throw CCurlException(text);
}

void COgcBase::CheckServerException() {
  const char *format = nullptr;
  const std::string *found = nullptr;
  if (!serviceExceptionText.empty()) {
    format = "Error: Remote OGC server returned a service exception: (%s)";
    found = &serviceExceptionText;
  } else if (!exceptionReportText.empty()) {
    format = "Error: Remote OGC server returned a exception report: (%s)";
    found = &exceptionReportText;
  } else {
    return;
  }
  char text[kTextMax + 1];
  std::snprintf(text, sizeof text, format, found->c_str());
  ReportStatus(text);
  throw CCurlException(text);
}

void COgcBase::ParseXmlFile(xc::DefaultHandler *handler, const char *path, int schemaChecking, int validationMode) {
  try {
    if (!jixogc::g_xmlPlatformReady) {
      xc::XMLPlatformUtils::Initialize();
      jixogc::g_xmlPlatformReady = true;
    }
    auto impl = std::make_unique<xc::SAX2XMLReaderImpl>(xc::XMLPlatformUtils::fgMemoryManager);
    xc::SAX2XMLReader *reader = impl.get();
    jixmod::limit_entity_expansion(*reader);
    reader->setContentHandler(handler);
    reader->setErrorHandler(handler);
    AnswerResources resources(validationMode == 1 || validationMode == 2, schemaChecking != 0);
    reader->setFeature(xc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
    impl->setXMLEntityResolver(&resources);
    reader->setLexicalHandler(&resources);
    switch (validationMode) {
      case 1:
        reader->setFeature(xc::XMLUni::fgXercesLoadExternalDTD, true);
        reader->setFeature(xc::XMLUni::fgSAX2CoreValidation, true);
        reader->setFeature(xc::XMLUni::fgXercesDynamic, true);
        ReportStatus("XML DTD validation is on, if DTD is present. ");
        break;
      case 2:
        reader->setFeature(xc::XMLUni::fgXercesLoadExternalDTD, true);
        reader->setFeature(xc::XMLUni::fgSAX2CoreValidation, true);
        reader->setFeature(xc::XMLUni::fgXercesDynamic, false);
        ReportStatus("XML DTD validation is on. ");
        break;
      default:
        reader->setFeature(xc::XMLUni::fgXercesLoadExternalDTD, false);
        reader->setFeature(xc::XMLUni::fgSAX2CoreValidation, false);
        reader->setFeature(xc::XMLUni::fgXercesDynamic, false);
        ReportStatus("XML DTD validation is off. ");
        break;
    }
    if (schemaChecking == 0) {
      reader->setFeature(xc::XMLUni::fgXercesSchema, false);
      reader->setFeature(xc::XMLUni::fgXercesSchemaFullChecking, false);
      ReportStatus("XML Schema validation is off. ");
    } else if (schemaChecking == 1) {
      reader->setFeature(xc::XMLUni::fgXercesSchema, true);
      reader->setFeature(xc::XMLUni::fgXercesSchemaFullChecking, false);
      ReportStatus("XML Schema validation is on. ");
    } else {
      reader->setFeature(xc::XMLUni::fgXercesSchema, true);
      reader->setFeature(xc::XMLUni::fgXercesSchemaFullChecking, true);
      ReportStatus("XML Full Schema validation is on. ");
    }
    reader->parse(path ? path : "");
    impl.reset();
    CheckServerException();
  } catch (const jix::MessageUnwind &) {
    throw;  // an error of the user's callback function arrives as itself
  } catch (const CCurlException &) {
    throw;
  } catch (const std::bad_alloc &) {
    throw;
  } catch (const xc::XMLException &e) {
    throw CCurlException("Error: XML parse error", jixogc::ParserMessage(e.getMessage()).c_str());
  } catch (const xc::SAXParseException &e) {
    throw CCurlException("Error: SAX parse error", jixogc::ParserMessage(e.getMessage()).c_str());
  } catch (...) {
    throw CCurlException("Error: unknown parse error");
  }
}

// ---- Text lists --------------------------------------------------------

OgcTextItem::~OgcTextItem() {
  std::unique_ptr<OgcTextItem> rest = std::move(next);
  while (rest) rest = std::move(rest->next);
}

void COgcBase::SendQuery(const std::string &query, const std::string &file) {
  // A query cut to the buffer would ask for something else.
  if (query.size() > (sizeof requestBuffer - 1)) throw CCurlException("Error: Request is too long");
  CurlSetQuery(query.c_str());
  CurlSetHttpGetFilename(file.c_str());
  requestBuffer[0] = '\0';
  CurlBuildRequestUrl(requestBuffer, sizeof requestBuffer);
  ReportStatus("Sending Http Get Request: ");
  ReportStatus(requestBuffer);
  std::string url = requestBuffer;
  CurlPerform(url.c_str(), kHttpGet);
}

std::string COgcBase::CheckedResponse(const char *missing, const char *notFound, const char *writtenText) {
  const char *got = CurlGetHttpGetFilename();
  if (!got || !*got) throw CCurlException(missing);
  std::string path = got;
  CheckResponseFile(path.c_str(), notFound);
  std::snprintf(responsePath, sizeof responsePath, "%s", path.c_str());
  ReportStatus(writtenText);
  ReportStatus(path.c_str());
  return path;
}

void COgcBase::FailOnHtml() {
  const char *e = CurlGetFileExtension();
  if (e && strcasecmp(e, "html") == 0) {
    char text[1024] = {};
    CurlFormatHttpError(text, sizeof text);
    throw CCurlException(text);
  }
}

bool COgcBase::ReadCapabilities(xercesc::DefaultHandler *handler, const std::string &query,
                                const std::string &saveName, const char *fromFile, const char *fromUrl,
                                int schemaChecking, int validationMode) {
  requestBuffer[0] = '\0';
  responsePath[0] = '\0';
  const bool haveFile = fromFile && *fromFile, haveUrl = fromUrl && *fromUrl;
  if (!haveFile && !haveUrl) {
    SendQuery(query, saveName);
    std::string path = CheckedResponse("Error: failed to get a capabilities doc",
                                       "Error: Get Capabilities request failed to retrieve an xml file.",
                                       "Get Capabilites response written to: ");
    FailOnHtml();
    ReportStatus("Parsing GetCapabilities XML doc...");
    ParseXmlFile(handler, path.c_str(), schemaChecking, validationMode);
  }
  if (haveFile) {
    std::snprintf(responsePath, sizeof responsePath, "%s", fromFile);
    CheckResponseFile(fromFile, "Error: File does not exist.");
    ReportStatus("Parsing capabilities from an existing XML file:");
    ReportStatus(fromFile);
    ParseXmlFile(handler, fromFile, schemaChecking, validationMode);
  }
  if (haveUrl) {
    CurlSetHttpGetFilename(saveName.c_str());
    ReportStatus("Sending Http Get Request: ");
    ReportStatus(fromUrl);
    std::string url = fromUrl;
    CurlPerform(url.c_str(), kHttpGet);
    ReportStatus("url response written to: ");
    const char *got = CurlGetHttpGetFilename();
    ReportStatus(got ? got : "");
    return false;
  }
  return true;
}

// ---- COgcWcsSaxHelper ----------------------------------------------------

COgcWcsSaxHelper::COgcWcsSaxHelper(COgcBase *request) : request(request) {}

void COgcWcsSaxHelper::ReadServiceExceptionCode(const xercesc::Attributes &attributes) {
  AppendText(request->serviceExceptionText, std::string(" Code="));
  ReadAttribute(attributes, "code", request->serviceExceptionText);
  AppendText(request->serviceExceptionText, std::string(" Locator="));
  ReadAttribute(attributes, "locator", request->serviceExceptionText);
}

void COgcWcsSaxHelper::ReadExceptionReportCode(const xercesc::Attributes &attributes) {
  AppendText(request->exceptionReportText, std::string(" Code="));
  ReadAttribute(attributes, "exceptionCode", request->exceptionReportText);
}

namespace {

std::string ComposeParserNote(const char *format, const xc::SAXParseException &e) {
  char text[1024];
  std::snprintf(text, sizeof text, format, jixogc::Utf8(e.getMessage()).c_str(), static_cast<int>(e.getLineNumber()),
                static_cast<int>(e.getColumnNumber()), jixogc::Utf8(e.getSystemId()).c_str());
  return text;
}

}  // namespace

void COgcWcsSaxHelper::warning(const xc::SAXParseException &e) {
  std::string text = ComposeParserNote("Warning: SAX Parser: Message (%s), Line (%d), Column (%d), URI (%s).", e);
  Report(text.c_str());
  jixogc::OgcInfoMessage(text.c_str());
}

void COgcWcsSaxHelper::error(const xc::SAXParseException &e) {
  std::string text = ComposeParserNote("Error SAX Parser: Message (%s), Line (%d), Column (%d), URI (%s).", e);
  Report(text.c_str());
  jixogc::OgcInfoMessage(text.c_str());
}

void COgcWcsSaxHelper::fatalError(const xc::SAXParseException &e) {
  std::string text =
      ComposeParserNote("Fatal Error: SAX Parser: Message (%s), Line (%d), Column( %d), URI (%s).", e);
  Report(text.c_str());
  throw CCurlException(text.c_str());
}

void COgcWcsSaxHelper::AppendText(std::string &field, char *text, bool trim) {
  if (!text || !*text) return;
  if (trim) TrimTrailing(text);
  if (!*text) return;
  if (!field.empty()) field += ' ';
  field += text;
}

void COgcWcsSaxHelper::AppendText(std::string &field, const std::string &text) {
  if (text.empty()) return;
  if (!field.empty()) field += ' ';
  field += text;
}

void COgcWcsSaxHelper::TrimTrailing(char *text) {
  if (!text) return;
  size_t n = std::strlen(text);
  while (n > 0 && IsSeparator(text[n - 1])) text[--n] = '\0';
}

int COgcWcsSaxHelper::SplitList(const char *text) {
  if (!text || !listCursor) return 0;
  size_t len = std::strlen(text);
  size_t p = 0;
  while (p < len && IsBlank(text[p])) p++;
  size_t e = p;
  while (e < len && !IsSeparator(text[e])) e++;
  // The first word, with any leading blanks, completes the current item.
  std::string first(text, e == len ? len : (e < kTextMax ? e : kTextMax));
  AppendText(listCursor->text, first.data(), true);
  if (e == len) return 0;
  int added = 0;
  for (size_t pos = e + 1; pos < len;) {
    while (pos < len && IsBlank(text[pos])) pos++;
    size_t end = pos;
    while (end < len && !IsSeparator(text[end])) end++;
    if (end == pos) break;  // an empty word ends the split
    OgcTextList unused;
    AppendListItem(unused, listCursor);
    std::string word(text + pos, end - pos);
    AppendText(listCursor->text, word.data(), true);
    added++;
    pos = end + 1;
  }
  return added;
}

void COgcWcsSaxHelper::ReadAttribute(const xc::Attributes &attributes, const char *name, std::string &field) {
  for (XMLSize_t i = 0; i < attributes.getLength(); i++) {
    std::string local = jixogc::Utf8(attributes.getLocalName(i));
    if (strcasecmp(local.c_str(), name) == 0) {
      AppendText(field, jixogc::Utf8(attributes.getValue(i)));
      return;
    }
  }
}

void COgcWcsSaxHelper::AppendListItem(OgcTextList &head, OgcTextItem *&cursor) {
  // Without a cursor the item ends the chain under head (its first item
  // when the list is empty), so that items already there are kept.
  OgcTextList *link = cursor ? &cursor->next : &head;
  if (!cursor)
    while (*link) link = &(*link)->next;
  auto item = std::make_unique<OgcTextItem>();
  item->next = std::move(*link);
  *link = std::move(item);
  cursor = link->get();
}
