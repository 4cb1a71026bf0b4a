// The capabilities handler of the WCS client: the service record, the
// coverage offering briefs and the exception texts of a report.
#include "wcs_sax_cap.hpp"

#include <strings.h>

#include <cstdio>

#include "wcs_request.hpp"

namespace {

// Turns the SAX events of a capabilities document or an exception report into records of the
// COgcWcs it was given. The start of an element may open a section, and the section then decides
// what the element means: a new record, an attribute to read, or a field for its text. Text is
// collected in text_ and stored when the element ends, at the place Target finds from the element
// code, the current brief, the position counters and listCursor. A section's own end tag sets the
// section back to none, not to the one around it.
enum Section { sNone, sRoot, sService, sContent, sServiceException, sExceptionReport };

// Where the text of the open element goes.
enum Element {
  eNone,
  // brief members
  eBriefName,
  eBriefLabel,
  eBriefDescription,
  eBriefPos,
  eBriefTime,
  eBriefKeyword,
  // service members
  eName,
  eLabel,
  eDescription,
  eKeyword,
  eIndividualName,
  eOrganisationName,
  ePositionName,
  eVoice,
  eFacsimile,
  eDeliveryPoint,
  eCity,
  eAdministrativeArea,
  ePostalCode,
  eCountry,
  eEmail,
  eOnlineResource,
  eFees,
  eAccessConstraints,
  // report texts
  eServiceExceptionText,
  eExceptionText
};

// Ignores case, so the lower-case names in the tables and tests also match mixed-case tags:
// individualName matches "individualname".
bool Is(const std::string &name, const char *want) { return strcasecmp(name.c_str(), want) == 0; }

// Pairs an element name inside Service with the code that Target maps to a WcsService field. A new
// service field needs a row here, an Element value and a case in Target.
struct ServiceRow {
  const char *name;
  Element element;
};
const ServiceRow kServiceRows[] = {
    {"name", eName},
    {"label", eLabel},
    {"description", eDescription},
    {"keyword", eKeyword},
    {"individualname", eIndividualName},
    {"organisationname", eOrganisationName},
    {"positionname", ePositionName},
    {"voice", eVoice},
    {"facsimile", eFacsimile},
    {"deliverypoint", eDeliveryPoint},
    {"city", eCity},
    {"administrativearea", eAdministrativeArea},
    {"postalcode", ePostalCode},
    {"country", eCountry},
    {"electronicmailaddress", eEmail},
    {"onlineresource", eOnlineResource},
    {"fees", eFees},
    {"accessconstraints", eAccessConstraints},
};

}  // namespace

// The coverage-description handler calls this too. It must run before the first brief or offering
// is made, because they copy docVersion and docUpdateSequence from the helper. An empty version
// attribute counts as missing, and the comparison is exact: "1.0" is refused.
void WcsCheckVersion(COgcWcsSaxHelper &helper, const xercesc::Attributes &attributes) {
  COgcWcsSaxHelper::ReadAttribute(attributes, "version", helper.docVersion);
  COgcWcsSaxHelper::ReadAttribute(attributes, "updatesequence", helper.docUpdateSequence);
  char text[1024];
  if (helper.docVersion.empty()) {
    std::snprintf(text, sizeof text, "Error: The WCS_Capabilities Version number attribute is missing.");
  } else if (helper.docVersion != "1.0.0") {
    // Cut to 511 characters so that the whole sentence around it fits into the 1024 bytes of text.
    std::string v = helper.docVersion.substr(0, 511);
    std::snprintf(text, sizeof text,
                  "Error: OGC WCS version number (%s) is not supported. This WCS Client supports OGC WCS version "
                  "1.0.0.",
                  v.c_str());
  } else {
    return;
  }
  // Reported before the throw, as the throw leaves the parser's callback and ends the reading.
  if (helper.request) helper.request->ReportStatus(text);
  throw CCurlException(text);
}

COgcWcsSaxCapHandler::COgcWcsSaxCapHandler(COgcWcs *wcs) : COgcWcsSaxHelper(wcs), wcs_(wcs) {}

void COgcWcsSaxCapHandler::startElement(const XMLCh *, const XMLCh *localName, const XMLCh *,
                                        const xercesc::Attributes &attributes) {
  const std::string name = jixogc::Utf8(localName);
  // Clearing here drops any text a parent element had before this child. Together with the reset
  // of element in endElement, this means that text is stored for elements without children.
  text_.clear();
  element = eNone;
  // A section opens when its element is met outside that same section. The switch below runs for
  // this same element, so the opening tag is already handled under its new section.
  if (section != sRoot && Is(name, "WCS_Capabilities")) {
    section = sRoot;
  } else if (section != sContent && Is(name, "ContentMetadata")) {
    section = sContent;
    // The cursor may still point into a keyword list of the section before; a new section must not
    // continue that list.
    listCursor = nullptr;
  } else if (section != sService && Is(name, "Service")) {
    section = sService;
    listCursor = nullptr;
  } else if (section != sServiceException && Is(name, "ServiceExceptionReport")) {
    section = sServiceException;
  } else if (section != sExceptionReport && Is(name, "ExceptionReport")) {
    section = sExceptionReport;
  }
  switch (section) {
    case sRoot:
      if (Is(name, "WCS_Capabilities")) WcsCheckVersion(*this, attributes);
      break;
    case sContent:
      if (Is(name, "CoverageOfferingBrief")) {
        wcs_->briefs.emplace_back();
        // The element of the list stays where it is until the next one
        // is added; the pointer is taken anew each time.
        currentBrief = &wcs_->briefs.back();
        // The zero-based position as text, at most 7 characters: the first brief gets "0", the
        // third "2". It is taken before the count goes up.
        currentBrief->index = std::to_string(wcs_->briefCount).substr(0, 7);
        wcs_->briefCount++;
        currentBrief->version = docVersion;
        currentBrief->updateSequence = docUpdateSequence;
        listCursor = nullptr;
        // The counters choose between the first and second position of a brief, so they start
        // again with each one.
        firstCounter = 0;
        secondCounter = 0;
      } else if (Is(name, "name")) {
        element = eBriefName;
      } else if (Is(name, "label")) {
        element = eBriefLabel;
      } else if (Is(name, "description")) {
        element = eBriefDescription;
      } else if (Is(name, "pos")) {
        element = eBriefPos;
        if (currentBrief) {
          // Uses the same counter as Target, so the dimension lands beside the text of the same
          // pos: first with first, second with second.
          if (firstCounter == 0)
            ReadAttribute(attributes, "dimension", currentBrief->firstDimension);
          else if (firstCounter == 1)
            ReadAttribute(attributes, "dimension", currentBrief->secondDimension);
        }
      } else if (Is(name, "timePosition")) {
        element = eBriefTime;
      } else if (Is(name, "keyword")) {
        element = eBriefKeyword;
        // Adds the list item now, so that Target finds it under listCursor when the text is
        // stored.
        if (currentBrief) AppendListItem(currentBrief->keywords, listCursor);
      } else if (Is(name, "lonlatenvelope")) {
        // The envelope is no section here; its pos and timePosition children are read as members
        // of the brief itself.
        if (currentBrief) ReadAttribute(attributes, "srsname", currentBrief->srsName);
      }
      break;
    case sService:
      // The record is made at the first element inside Service, not at Service itself. "Service"
      // matches no row below, so the two uses of serviceSection in the loop are reached with the
      // record in place.
      if (!wcs_->serviceSection && !Is(name, "Service")) wcs_->serviceSection = std::make_unique<WcsService>();
      for (const ServiceRow &row : kServiceRows) {
        if (!Is(name, row.name)) continue;
        element = row.element;
        if (element == eKeyword) AppendListItem(wcs_->serviceSection->keywords, listCursor);
        // The address may come as the href attribute; text inside the element goes to the same
        // field through Target.
        if (element == eOnlineResource) ReadAttribute(attributes, "href", wcs_->serviceSection->onlineResource);
        break;
      }
      break;
    case sServiceException:
      if (Is(name, "ServiceException")) {
        ReadServiceExceptionCode(attributes);
        element = eServiceExceptionText;
      }
      break;
    case sExceptionReport:
      if (Is(name, "Exception")) {
        ReadExceptionReportCode(attributes);
      } else if (Is(name, "ExceptionText")) {
        element = eExceptionText;
      }
      break;
    default: break;
  }
}

// Null means that the text is dropped: no record is open, the element has no field, or its counter
// is past 1.
std::string *COgcWcsSaxCapHandler::Target() {
  WcsService *s = wcs_->serviceSection.get();
  WcsBrief *b = currentBrief;
  switch (element) {
    case eBriefName: return b ? &b->name : nullptr;
    case eBriefLabel: return b ? &b->label : nullptr;
    case eBriefDescription: return b ? &b->description : nullptr;
    case eBriefPos:
      if (!b) return nullptr;
      // The first pos with text finds the counter at 0 and fills firstPosition, the second finds 1
      // and fills secondPosition, and a third gets null.
      return firstCounter == 0 ? &b->firstPosition : firstCounter == 1 ? &b->secondPosition : nullptr;
    case eBriefTime:
      if (!b) return nullptr;
      return secondCounter == 0 ? &b->firstTimePosition : secondCounter == 1 ? &b->secondTimePosition : nullptr;
    case eBriefKeyword: return b && listCursor ? &listCursor->text : nullptr;
    case eKeyword: return s && listCursor ? &listCursor->text : nullptr;
    case eName: return s ? &s->name : nullptr;
    case eLabel: return s ? &s->label : nullptr;
    case eDescription: return s ? &s->description : nullptr;
    case eIndividualName: return s ? &s->individualName : nullptr;
    case eOrganisationName: return s ? &s->organisationName : nullptr;
    case ePositionName: return s ? &s->positionName : nullptr;
    case eVoice: return s ? &s->voice : nullptr;
    case eFacsimile: return s ? &s->facsimile : nullptr;
    case eDeliveryPoint: return s ? &s->deliveryPoint : nullptr;
    case eCity: return s ? &s->city : nullptr;
    case eAdministrativeArea: return s ? &s->administrativeArea : nullptr;
    case ePostalCode: return s ? &s->postalCode : nullptr;
    case eCountry: return s ? &s->country : nullptr;
    case eEmail: return s ? &s->electronicMailAddress : nullptr;
    case eOnlineResource: return s ? &s->onlineResource : nullptr;
    case eFees: return s ? &s->fees : nullptr;
    case eAccessConstraints: return s ? &s->accessConstraints : nullptr;
    default: return nullptr;
  }
}

void COgcWcsSaxCapHandler::characters(const XMLCh *chars, XMLSize_t length) {
  // The parser may hand one element's text over in several pieces: they
  // are joined as they are and stored once, at the element's end.
  if (element != eNone) text_ += jixogc::Utf8(chars, length);
}

// The text is stored before the section is closed, because Target still needs the list cursor that
// closing clears.
void COgcWcsSaxCapHandler::endElement(const XMLCh *, const XMLCh *localName, const XMLCh *) {
  const std::string name = jixogc::Utf8(localName);
  if (element != eNone && !text_.empty()) {
    if (element == eServiceExceptionText) {
      // Report texts go to the request and not through Target, as they need neither a brief nor a
      // service record.
      AppendText(request->serviceExceptionText, "Service Exception Text=" + text_);
    } else if (element == eExceptionText) {
      AppendText(request->exceptionReportText, "Exception Text=" + text_);
    } else if (std::string *field = Target()) {
      AppendText(*field, text_);
    }
    // The position counters count elements with text, not pieces of it.
    if (element == eBriefPos) firstCounter++;
    if (element == eBriefTime) secondCounter++;
  }
  text_.clear();
  element = eNone;
  if ((section == sRoot && Is(name, "WCS_Capabilities")) ||
      (section == sServiceException && Is(name, "ServiceExceptionReport")) ||
      (section == sExceptionReport && Is(name, "ExceptionReport"))) {
    // No cursor to clear here: the root and report sections add no list items.
    section = sNone;
  } else if ((section == sContent && Is(name, "ContentMetadata")) || (section == sService && Is(name, "Service"))) {
    section = sNone;
    listCursor = nullptr;
  }
}
