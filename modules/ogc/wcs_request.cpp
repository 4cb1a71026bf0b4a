// COgcWcs: the requests of the WCS client and the model they keep.
#include "wcs_request.hpp"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ogc_module.hpp"
#include "wcs_sax_cap.hpp"
#include "wcs_sax_descov.hpp"

// Sends the three WCS requests and keeps the state they share. A request first drops the results
// it will replace, then builds a query from the version text and sends it or reads a given file. A
// SAX handler holding a pointer to this object appends to briefs or offerings while the parser
// runs, so an error halfway leaves the records already read. The cursor and index methods then
// read those vectors, and what they return is valid until the vectors are next cleared or filled.
int OgcListCount(const OgcTextList &list) {
  int n = 0;
  for (const OgcTextItem *i = list.get(); i; i = i->next.get()) n++;
  return n;
}

COgcWcs::COgcWcs() {
  // This is the version text WcsCheckVersion accepts in the root of an answer.
  version = "1.0.0";
  CurlSetStatusCallback(&jixogc::OgcStatusCallback);
}

COgcWcs::~COgcWcs() { WcsReset(); }

// The file names end up empty; the defaults cap, descov and cov come from construction and are not
// put back here. The version text and coveragesRetrieved are left alone.
void COgcWcs::WcsReset() {
  capabilitiesFile.clear();
  describeCoverageFile.clear();
  coverageFile.clear();
  CurlSetCallbackFunction(nullptr);
  WcsClearCapabilities();
  WcsClearCoverageDescriptions();
}

namespace {
void SetName(std::string &field, const char *name, const char *refusal) {
  if (!name || !*name) throw CCurlException(refusal);
  field = name;
}
// Bounds the joined names from the second on, commas included: 2047 characters pass and 2048 are
// refused. The first name is not counted.
constexpr size_t kNamesMax = 2047;
}  // namespace

void COgcWcs::WcsSetCapabilitiesFilename(const char *name) {
  SetName(capabilitiesFile, name, "Error: Capabilities Filename can not be null");
}
void COgcWcs::WcsSetDescribeCoverageFilename(const char *name) {
  SetName(describeCoverageFile, name, "Error: Describe Coverage Filename can not be null");
}
void COgcWcs::WcsSetCoverageFilename(const char *name) {
  SetName(coverageFile, name, "Error: Coverage Filename can not be null");
}

// Null becomes an empty version. This changes what the queries ask for, not what is accepted:
// WcsCheckVersion still compares the answer with 1.0.0.
void COgcWcs::WcsSetVersion(const char *text) { version = text ? text : ""; }

// Both model clears call this, so dropping either model also drops the exception texts.
// WcsGetCoverage calls it alone and so keeps both models.
void COgcWcs::WcsClearExceptionTexts() {
  serviceExceptionText.clear();
  exceptionReportText.clear();
}

void COgcWcs::WcsClearCapabilities() {
  WcsClearExceptionTexts();
  serviceSection.reset();
  briefs.clear();
  briefCursor = 0;
  briefCount = 0;
}

void COgcWcs::WcsClearCoverageDescriptions() {
  WcsClearExceptionTexts();
  offerings.clear();
  offeringCount = 0;
}

// Clearing comes first because the handler appends to briefs and counts on from briefCount;
// without it a second call would add to the first call's list.
void COgcWcs::WcsGetCapabilities(const char *fromFile, const char *fromUrl, int schemaChecking, int validationMode) {
  WcsClearCapabilities();
  const std::string query = "Version=" + version + "&Service=WCS&Request=GetCapabilities";
  COgcWcsSaxCapHandler handler(this);
  if (!ReadCapabilities(&handler, query, capabilitiesFile, fromFile, fromUrl, schemaChecking, validationMode))
    return;
  briefCursor = 0;
  char text[128];
  std::snprintf(text, sizeof text, "Number of brief coverage decriptions found: %d.", briefCount);
  ReportStatus(text);
  ReportStatus("Get Capabilites request completed.");
}

void COgcWcs::WcsDescribeCoverage(const char *const *names, int nameCount, const char *fromFile, int schemaChecking,
                                  int validationMode) {
  WcsClearCoverageDescriptions();
  // Emptied before anything can fail, so that an error does not leave the previous request's query
  // and path behind.
  requestBuffer[0] = '\0';
  responsePath[0] = '\0';
  std::string query = "Version=" + version + "&Service=WCS&Request=DescribeCoverage";
  if (names && nameCount > 0) {
    std::string rest;
    // Names A, B and C give ",B,C" here and "&Coverage=A,B,C" below. A null entry leaves its place
    // empty, as in "A,,C". With no names the Coverage parameter is left out.
    for (int i = 1; i < nameCount; i++) rest += std::string(",") + (names[i] ? names[i] : "");
    // A list cut to its buffer would describe other coverages.
    if (rest.size() > kNamesMax) throw CCurlException("Error: Request is too long");
    query += std::string("&Coverage=") + (names[0] ? names[0] : "") + rest;
  }
  COgcWcsSaxDesCovHandler handler(this);
  const bool haveFile = fromFile && *fromFile;
  if (!haveFile) {
    SendQuery(query, describeCoverageFile);
    std::string path = CheckedResponse("Error: failed to get a describe coverage doc",
                                       "Error: Describe Coverage request failed to retrieve an xml file.",
                                       "Describe Coverage response written to: ");
    // Runs before the parse, so that an HTML answer is reported as such and not as an XML error.
    FailOnHtml();
    ReportStatus("Parsing Describe Coverage XML doc...");
    ParseXmlFile(&handler, path.c_str(), schemaChecking, validationMode);
  } else {
    CheckResponseFile(fromFile, "Error: File does not exist.");
    ReportStatus("Parsing describe coverage from an XML existing file:");
    ReportStatus(fromFile);
    ParseXmlFile(&handler, fromFile, schemaChecking, validationMode);
  }
  char text[128];
  std::snprintf(text, sizeof text, "Number of Describe Coverages found: %d.", offeringCount);
  ReportStatus(text);
  ReportStatus("Get DescribeCoverage request completed.");
}

// At the end the cursor stays at briefs.size(), so further calls keep returning null until
// WcsSkipBriefs or a new request moves it.
const WcsBrief *COgcWcs::WcsNextBrief() {
  if (briefCursor >= briefs.size()) return nullptr;
  return &briefs[briefCursor++];
}

// The position counts from the first brief, not from the cursor. With 5 briefs, 5 is accepted and
// the next read returns null, while 6 throws and leaves the cursor on the first brief.
void COgcWcs::WcsSkipBriefs(long n) {
  briefCursor = 0;
  if (n < 0 || static_cast<size_t>(n) > briefs.size())
    throw CCurlException("Error: unable to skip over the desired number of coverage briefs");
  briefCursor = static_cast<size_t>(n);
}

const WcsOffering &COgcWcs::WcsGetCoverageOffering(long i) const {
  if (i < 0 || i >= offeringCount || static_cast<size_t>(i) >= offerings.size())
    throw CCurlException("Error: Invalid index in OgcWcsGetCO call");
  return offerings[static_cast<size_t>(i)];
}

namespace {
// With two grids of 2 and 3 axis names, which = 0 gives 2, which = -1 gives 3, and which = 2 gives
// 0 because there is no such grid. An empty vector also gives 0.
template <class T, class F> int Largest(const std::vector<T> &items, int which, F count) {
  if (which >= 0) return static_cast<size_t>(which) < items.size() ? count(items[static_cast<size_t>(which)]) : 0;
  int best = 0;
  for (const T &t : items) best = std::max(best, count(t));
  return best;
}
}  // namespace

int COgcWcs::WcsMaxAxisNames(const WcsOffering &o, int grid) {
  return Largest(o.grids, grid, [](const WcsGrid &g) { return OgcListCount(g.axisNames); });
}
int COgcWcs::WcsMaxOffsetVectors(const WcsOffering &o, int grid) {
  return Largest(o.grids, grid, [](const WcsGrid &g) { return OgcListCount(g.offsetVectors); });
}
int COgcWcs::WcsMaxSingleValues(const WcsOffering &o, int axis) {
  return Largest(o.axisDescriptions, axis, [](const WcsAxisDescription &a) { return OgcListCount(a.singleValues); });
}
int COgcWcs::WcsMaxIntervals(const WcsOffering &o, int axis) {
  return Largest(o.axisDescriptions, axis,
                 [](const WcsAxisDescription &a) { return static_cast<int>(a.intervals.size()); });
}

const char *COgcWcs::WcsGetCoverage(const char *parameters) {
  WcsClearExceptionTexts();
  coveragesRetrieved = 0;
  requestBuffer[0] = '\0';
  responsePath[0] = '\0';
  const std::string query = "Version=" + version + "&Service=WCS&Request=GetCoverage&" +
                            std::string(parameters ? parameters : "");
  SendQuery(query, coverageFile);
  // Counts the query once SendQuery has returned, before the answer is checked.
  coveragesRetrieved++;
  std::string path = CheckedResponse("Error: failed to get a coverage.",
                                     "Error: Get Coverage request failed to retrieve a data file.",
                                     "Coverage file written to: ");
  const char *e = CurlGetFileExtension();
  std::string extension = e ? e : "";
  // An XML answer is taken as a report and not as coverage data. The capabilities handler reads
  // both kinds of exception report, so the parse fills the exception texts before the throw; the
  // throw follows even when the document holds no report.
  if (CurlFindNoCase(extension.size(), extension.c_str(), "xml", 0)) {
    COgcWcsSaxCapHandler handler(this);
    ParseXmlFile(&handler, path.c_str(), 0, 0);
    throw CCurlException("Error: Received an XML file instead of a coverage.", extension.c_str());
  }
  FailOnHtml();
  char text[128];
  std::snprintf(text, sizeof text, "Number of Coverages retrieved: %d.", coveragesRetrieved);
  ReportStatus(text);
  ReportStatus("Get Coverage request completed.");
  // Returns the library's own file name, since the local path string ends with this call.
  return CurlGetHttpGetFilename();
}
