// COgcWcs: the request object behind a JIXnetOGCWCS object. It sends the
// GetCapabilities, DescribeCoverage and GetCoverage requests of a WCS 1.0.0
// server, writes each answer to its response file, and keeps what the SAX
// handlers read from the XML answers: the service record, the coverage
// offering briefs and the coverage offerings.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ogc_base.hpp"

// Items of a text list (the count of its items).
int OgcListCount(const OgcTextList &list);

struct WcsService {
  std::string name, label, description;
  OgcTextList keywords;
  std::string individualName, organisationName, positionName, voice, facsimile, deliveryPoint, city,
      administrativeArea, postalCode, country, electronicMailAddress, onlineResource, fees, accessConstraints;
};

struct WcsBrief {
  std::string index, version, updateSequence, name, description, label, srsName;
  std::string firstPosition, firstDimension, secondPosition, secondDimension;
  std::string firstTimePosition, secondTimePosition;
  OgcTextList keywords;
};

struct WcsEnvelope {
  std::string srsName, firstPosition, firstDimension, secondPosition, secondDimension;
  std::string firstTimePosition, secondTimePosition;
};

struct WcsGrid {
  std::string rectified, dimension, srsName, low, high;
  OgcTextList axisNames;
  std::string origin;
  OgcTextList offsetVectors;
};

struct WcsTimePosition {
  std::string position, frame, calendarEraName, indeterminatePosition;
};

struct WcsTimePeriod {
  std::string begin, end, resolution, frame, calendarEraName, indeterminatePosition;
};

struct WcsInterval {
  std::string minimum, maximum, resolution;
};

struct WcsRangeSet {
  std::string description, label, name;
  std::vector<WcsInterval> nullIntervals;
  OgcTextList nullSingleValues;
};

struct WcsAxisDescription {
  std::string name, label, description, defaultValue;
  OgcTextList singleValues;
  std::vector<WcsInterval> intervals;
};

struct WcsCrs {
  OgcTextList requestResponse, request, response, native;
};

struct WcsOffering {
  std::string index, version, updateSequence, description, name, label;
  WcsEnvelope lonLatEnvelope;
  std::vector<WcsEnvelope> envelopes;
  std::vector<WcsGrid> grids;
  std::vector<WcsTimePosition> timePositions;
  std::vector<WcsTimePeriod> timePeriods;
  WcsRangeSet rangeSet;
  std::vector<WcsAxisDescription> axisDescriptions;
  WcsCrs supportedCrss;
  OgcTextList formats;
  std::string nativeFormat;
  OgcTextList interpolationMethods;
  std::string nativeInterpolation;
};

class COgcWcs : public COgcBase {
 public:
  COgcWcs();
  ~COgcWcs() override;

  // Frees the file names, the callback name, the exception texts and the
  // parsed models; CLEANUP and the destructor use it.
  void WcsReset();

  // An empty or absent name is refused (the old one stays).
  void WcsSetCapabilitiesFilename(const char *name);
  void WcsSetDescribeCoverageFilename(const char *name);
  void WcsSetCoverageFilename(const char *name);
  void WcsSetVersion(const char *text);

  void WcsClearCapabilities();
  void WcsClearCoverageDescriptions();
  void WcsClearExceptionTexts();

  // fromFile: parse that file instead of asking the server; fromUrl: only
  // download that URL to the capabilities file. Null for not given.
  void WcsGetCapabilities(const char *fromFile, const char *fromUrl, int schemaChecking, int validationMode);
  // names: nameCount coverage names (null for none); fromFile: parse that
  // file instead of asking the server.
  void WcsDescribeCoverage(const char *const *names, int nameCount, const char *fromFile, int schemaChecking,
                           int validationMode);
  // The brief under the cursor (the cursor moves on); null at the end.
  const WcsBrief *WcsNextBrief();
  // The cursor on the first brief, then n briefs further.
  void WcsSkipBriefs(long n);
  // The i-th coverage offering of the last description.
  const WcsOffering &WcsGetCoverageOffering(long i) const;
  // The caller's GetCoverage parameters as they stand; the path of the
  // coverage file written.
  const char *WcsGetCoverage(const char *parameters);

  // Lengths of an offering's lists.
  static int WcsEnvelopeCount(const WcsOffering &o) { return static_cast<int>(o.envelopes.size()); }
  static int WcsGridCount(const WcsOffering &o) { return static_cast<int>(o.grids.size()); }
  static int WcsTimePositionCount(const WcsOffering &o) { return static_cast<int>(o.timePositions.size()); }
  static int WcsTimePeriodCount(const WcsOffering &o) { return static_cast<int>(o.timePeriods.size()); }
  static int WcsNullIntervalCount(const WcsOffering &o) { return static_cast<int>(o.rangeSet.nullIntervals.size()); }
  static int WcsAxisDescriptionCount(const WcsOffering &o) { return static_cast<int>(o.axisDescriptions.size()); }
  // Largest list lengths of one grid or axis description (index), or of
  // all of them (-1).
  static int WcsMaxAxisNames(const WcsOffering &o, int grid);
  static int WcsMaxOffsetVectors(const WcsOffering &o, int grid);
  static int WcsMaxSingleValues(const WcsOffering &o, int axis);
  static int WcsMaxIntervals(const WcsOffering &o, int axis);

  const std::string &CapabilitiesFilename() const { return capabilitiesFile; }
  const std::string &DescribeCoverageFilename() const { return describeCoverageFile; }
  const std::string &CoverageFilename() const { return coverageFile; }

  std::string capabilitiesFile = "cap";
  std::string describeCoverageFile = "descov";
  std::string coverageFile = "cov";
  std::unique_ptr<WcsService> serviceSection;
  std::vector<WcsBrief> briefs;
  size_t briefCursor = 0;
  int briefCount = 0;
  std::vector<WcsOffering> offerings;
  int offeringCount = 0;
  int coveragesRetrieved = 0;
};
