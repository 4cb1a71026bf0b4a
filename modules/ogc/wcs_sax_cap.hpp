// COgcWcsSaxCapHandler: reads a WCS 1.0.0 capabilities document, or an OGC
// exception report, into the model of its COgcWcs.
#pragma once

#include <string>

#include "ogc_base.hpp"

class COgcWcs;
struct WcsBrief;

class COgcWcsSaxCapHandler : public COgcWcsSaxHelper {
 public:
  explicit COgcWcsSaxCapHandler(COgcWcs *wcs);

  void startElement(const XMLCh *uri, const XMLCh *localName, const XMLCh *qName,
                    const xercesc::Attributes &attributes) override;
  void endElement(const XMLCh *uri, const XMLCh *localName, const XMLCh *qName) override;
  void characters(const XMLCh *chars, XMLSize_t length) override;

  WcsBrief *currentBrief = nullptr;

 private:
  // The field the text of the open element goes to, or null.
  std::string *Target();
  COgcWcs *wcs_;
  std::string text_;  // the pieces of the open element's text, joined
};

// The root's version and update-sequence attributes; throws (after the
// status report) when the version is missing or not "1.0.0".
void WcsCheckVersion(COgcWcsSaxHelper &helper, const xercesc::Attributes &attributes);
