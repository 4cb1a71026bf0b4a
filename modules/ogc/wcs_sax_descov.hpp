// COgcWcsSaxDesCovHandler: reads a WCS 1.0.0 coverage description, or an
// OGC exception report, into the coverage offerings of its COgcWcs.
#pragma once

#include <string>

#include "ogc_base.hpp"

class COgcWcs;
struct WcsOffering;
struct WcsEnvelope;
struct WcsGrid;
struct WcsTimePosition;
struct WcsTimePeriod;
struct WcsAxisDescription;
struct WcsInterval;

class COgcWcsSaxDesCovHandler : public COgcWcsSaxHelper {
 public:
  explicit COgcWcsSaxDesCovHandler(COgcWcs *wcs);

  void startElement(const XMLCh *uri, const XMLCh *localName, const XMLCh *qName,
                    const xercesc::Attributes &attributes) override;
  void endElement(const XMLCh *uri, const XMLCh *localName, const XMLCh *qName) override;
  void characters(const XMLCh *chars, XMLSize_t length) override;

 private:
  std::string *Target();
  void Section(const std::string &name);
  void Actions(const std::string &name, const xercesc::Attributes &attributes);

  COgcWcs *wcs_;
  // The records being filled; indices into their lists (-1 for none), so
  // that growing a list never leaves a stale pointer.
  long offering_ = -1, envelope_ = -1, grid_ = -1, timePosition_ = -1, timePeriod_ = -1, axis_ = -1;
  WcsInterval *interval_ = nullptr;  // refreshed whenever its list grows
  std::string text_;                 // the open element's text pieces, joined
  bool split_ = false;               // the text is a list of words
};
