// The coverage-description handler of the WCS client.
#include "wcs_sax_descov.hpp"

#include <strings.h>

#include "wcs_request.hpp"
#include "wcs_sax_cap.hpp"

namespace {

// Turns the SAX events of a coverage description or an exception report into WcsOffering records.
// For a start tag, Section first works out where in the document the parser stands, then Actions
// makes records, reads attributes and sets the code of the element whose text is wanted.
// endElement stores the joined text through Target or SplitList and afterwards closes the section
// or subsection. The open records are kept as indices into their vectors, apart from the open
// interval, which is a pointer, and listCursor, which marks the current item of a text list.
enum Section {
  sNone,
  sDescription,
  sOffering,
  sLonLat,
  sSpatial,
  sTemporal,
  sRangeSet,
  sCrss,
  sFormats,
  sInterpolations,
  sServiceException,
  sExceptionReport
};
// The part within a section. uNone inside sRangeSet stands for the range set's own description,
// name and label; the last four values choose one of the CRS lists.
enum SubSection {
  uNone,
  uEnvelope,
  uEnvelopeTime,
  uGrid,
  uTimePosition,
  uNullValues,
  uAxis,
  uRequestResponse,
  uRequest,
  uResponse,
  uNative
};
// Tells apart the two lists of a grid. Axis names and offset vectors follow each other without a
// change of subsection, so this is what shows that listCursor belongs to the other list.
enum ListKind { lNone, lAxisNames, lOffsetVectors };
// Names the field that awaits text. eAxisName is an item in a grid's list and eAxisName2 the name
// of an axis description. eMin, eMax and eRes serve null intervals and axis intervals alike;
// interval_ says which record is meant.
enum Element {
  eNone,
  eName,
  eLabel,
  eDescription,
  ePos,
  eTime,
  eLow,
  eHigh,
  eAxisName,
  eOrigin,
  eOffsetVector,
  eTpPosition,
  eBegin,
  eEnd,
  eResolution,
  eRsDescription,
  eRsName,
  eRsLabel,
  eSingleValue,
  eMin,
  eMax,
  eRes,
  eAxisDescription,
  eAxisName2,
  eAxisLabel,
  eDefault,
  eAxisSingleValue,
  eCrs,
  eFormat,
  eInterpolation,
  eServiceExceptionText,
  eExceptionText
};

bool Is(const std::string &name, const char *want) { return strcasecmp(name.c_str(), want) == 0; }

}  // namespace

COgcWcsSaxDesCovHandler::COgcWcsSaxDesCovHandler(COgcWcs *wcs) : COgcWcsSaxHelper(wcs), wcs_(wcs) {}

// At most one branch runs per element. Most tests ask that the state is not already the wanted
// one, so a repeated item, such as a second axisname, passes through without losing the list
// cursor. This method changes state alone; records are made in Actions.
void COgcWcsSaxDesCovHandler::Section(const std::string &n) {
  // Sets the section and drops the cursor, but leaves subSection and listKind; those are put back
  // in endElement by closeAll and closeSub.
  auto to = [&](int s) {
    section = s;
    listCursor = nullptr;
  };
  if (section != sDescription && Is(n, "CoverageDescription")) {
    section = sDescription;
  } else if (section != sOffering && Is(n, "CoverageOffering")) {
    to(sOffering);
  } else if (section != sLonLat && Is(n, "lonlatenvelope")) {
    to(sLonLat);
    firstCounter = secondCounter = 0;
  } else if (section != sSpatial && Is(n, "spatialDomain")) {
    to(sSpatial);
  } else if (section == sSpatial && subSection != uEnvelope && Is(n, "envelope")) {
    // The end of an envelope sets subSection back to uNone, so the next envelope passes this test
    // again and its first pos starts at counter 0.
    subSection = uEnvelope;
    firstCounter = secondCounter = 0;
  } else if (section == sSpatial && subSection != uEnvelopeTime && Is(n, "envelopewithtimeperiod")) {
    subSection = uEnvelopeTime;
    firstCounter = secondCounter = 0;
  } else if (section == sSpatial && subSection != uGrid && (Is(n, "grid") || Is(n, "rectifiedgrid"))) {
    subSection = uGrid;
  } else if (section == sSpatial && listKind != lAxisNames && Is(n, "axisname")) {
    // Moving from one list of the grid to the other drops the cursor, so the new items are not
    // hung onto the old list.
    listKind = lAxisNames;
    listCursor = nullptr;
  } else if (section == sSpatial && listKind != lOffsetVectors && Is(n, "offsetvector")) {
    listKind = lOffsetVectors;
    listCursor = nullptr;
  } else if (section != sTemporal && Is(n, "TemporalDomain")) {
    to(sTemporal);
    firstCounter = 0;
  } else if (section == sTemporal && subSection != uTimePosition && Is(n, "TimePosition")) {
    subSection = uTimePosition;
    listCursor = nullptr;
  } else if (section != sRangeSet && n == "RangeSet") {
    to(sRangeSet);
  } else if (section == sRangeSet && subSection != uNullValues && Is(n, "nullvalues")) {
    subSection = uNullValues;
    listCursor = nullptr;
    // Until an interval element comes, a min, max or res has no record and its text is dropped.
    interval_ = nullptr;
  } else if (section == sRangeSet && subSection != uAxis && n == "AxisDescription") {
    // Matched with case as well, since AxisDescription sits inside a wrapper called
    // axisDescription. Ignoring case would make two records of one axis in Actions.
    subSection = uAxis;
    listCursor = nullptr;
  } else if (section != sCrss && Is(n, "supportedcrss")) {
    to(sCrss);
  } else if (section == sCrss && (Is(n, "requestresponsecrss") || Is(n, "requestcrss") || Is(n, "responsecrss") ||
                                  Is(n, "nativecrss"))) {
    // Set anew for each of these elements, with no check of the present value: endElement closes
    // no subsection within sCrss, so the previous list's value is still there when the next
    // element starts.
    subSection = Is(n, "requestresponsecrss") ? uRequestResponse
                 : Is(n, "requestcrss")       ? uRequest
                 : Is(n, "responsecrss")      ? uResponse
                                              : uNative;
    listCursor = nullptr;
  } else if (section != sFormats && Is(n, "supportedformats")) {
    to(sFormats);
  } else if (section != sInterpolations && Is(n, "supportedinterpolations")) {
    to(sInterpolations);
  } else if (section != sServiceException && Is(n, "ServiceExceptionReport")) {
    to(sServiceException);
  } else if (section != sExceptionReport && Is(n, "ExceptionReport")) {
    to(sExceptionReport);
  }
}

// Relies on Section having run for the same element, so an opening tag such as CoverageOffering is
// seen under the section it opens.
void COgcWcsSaxDesCovHandler::Actions(const std::string &n, const xercesc::Attributes &a) {
  // Looked up again for each element, because adding an offering can move the vector's storage;
  // the index stays good where a kept pointer would not. Without an offering the sections that
  // need one skip their elements.
  WcsOffering *o = offering_ >= 0 ? &wcs_->offerings[static_cast<size_t>(offering_)] : nullptr;
  auto newItem = [&](OgcTextList &list) { AppendListItem(list, listCursor); };
  switch (section) {
    case sDescription:
      // Throws on a missing or unsupported version, before any offering is made from this
      // element's children.
      if (Is(n, "CoverageDescription")) WcsCheckVersion(*this, a);
      break;
    case sOffering:
      if (Is(n, "CoverageOffering")) {
        wcs_->offerings.emplace_back();
        // The new record is the last one: with three offerings in the vector the index is 2.
        offering_ = static_cast<long>(wcs_->offerings.size()) - 1;
        WcsOffering &made = wcs_->offerings.back();
        // Zero-based and cut to 7 characters, taken before the count goes up, so the first
        // offering is "0".
        made.index = std::to_string(wcs_->offeringCount).substr(0, 7);
        wcs_->offeringCount++;
        listCursor = nullptr;
        // These indices point into the vectors of the offering before. The new offering's vectors
        // are empty, so an old index would reach past their end; -1 makes Target return null
        // instead.
        envelope_ = grid_ = timePosition_ = timePeriod_ = axis_ = -1;
        interval_ = nullptr;
        made.version = docVersion;
        made.updateSequence = docUpdateSequence;
      } else if (Is(n, "name")) {
        element = eName;
      } else if (Is(n, "label")) {
        element = eLabel;
      } else if (Is(n, "description")) {
        element = eDescription;
      }
      break;
    case sLonLat:
      if (!o) break;
      if (Is(n, "pos")) {
        // The counter goes up when a pos with text ends, so at this point it still numbers the
        // present pos, and Target will use the same number for its text.
        if (firstCounter == 0)
          ReadAttribute(a, "dimension", o->lonLatEnvelope.firstDimension);
        else if (firstCounter == 1)
          ReadAttribute(a, "dimension", o->lonLatEnvelope.secondDimension);
        element = ePos;
      } else if (Is(n, "timePosition")) {
        element = eTime;
      } else if (Is(n, "lonlatenvelope")) {
        ReadAttribute(a, "srsname", o->lonLatEnvelope.srsName);
      }
      break;
    case sSpatial:
      if (!o) break;
      if (subSection == uEnvelope || subSection == uEnvelopeTime) {
        if (Is(n, "envelope") || Is(n, "envelopewithtimeperiod")) {
          o->envelopes.emplace_back();
          // Kept as an index, since a further envelope may move the ones already stored.
          envelope_ = static_cast<long>(o->envelopes.size()) - 1;
          ReadAttribute(a, "srsname", o->envelopes.back().srsName);
        } else if (Is(n, "pos") && envelope_ >= 0) {
          WcsEnvelope &e = o->envelopes[static_cast<size_t>(envelope_)];
          if (firstCounter == 0)
            ReadAttribute(a, "dimension", e.firstDimension);
          else if (firstCounter == 1)
            ReadAttribute(a, "dimension", e.secondDimension);
          element = ePos;
        } else if (Is(n, "timeposition")) {
          element = eTime;
        }
      } else if (subSection == uGrid) {
        if (Is(n, "grid") || Is(n, "rectifiedgrid")) {
          o->grids.emplace_back();
          grid_ = static_cast<long>(o->grids.size()) - 1;
          listCursor = nullptr;  // a grid opened inside another starts lists of its own
          WcsGrid &g = o->grids.back();
          ReadAttribute(a, "dimension", g.dimension);
          ReadAttribute(a, "srsname", g.srsName);
          // Tells the two element names apart in the record, as both kinds of grid share one
          // vector.
          g.rectified = Is(n, "rectifiedgrid") ? "Yes" : "No";
        } else if (grid_ >= 0) {
          WcsGrid &g = o->grids[static_cast<size_t>(grid_)];
          if (Is(n, "low")) {
            element = eLow;
          } else if (Is(n, "high")) {
            element = eHigh;
          } else if (Is(n, "axisname")) {
            newItem(g.axisNames);
            element = eAxisName;
          } else if (Is(n, "pos")) {
            // Inside a grid, pos is the origin and has its own code. It is not ePos, so it leaves
            // the envelope counters untouched.
            element = eOrigin;
          } else if (Is(n, "offsetvector")) {
            newItem(g.offsetVectors);
            element = eOffsetVector;
          }
        }
      }
      break;
    case sTemporal:
      if (!o) break;
      if (Is(n, "TimePosition")) {
        o->timePositions.emplace_back();
        // Adds one record per TimePosition, so its text needs no counter, unlike the time
        // positions of an envelope.
        timePosition_ = static_cast<long>(o->timePositions.size()) - 1;
        WcsTimePosition &t = o->timePositions.back();
        ReadAttribute(a, "frame", t.frame);
        ReadAttribute(a, "calendarEraName", t.calendarEraName);
        ReadAttribute(a, "indeterminatePosition", t.indeterminatePosition);
        element = eTpPosition;
      } else if (Is(n, "TimePeriod")) {
        o->timePeriods.emplace_back();
        timePeriod_ = static_cast<long>(o->timePeriods.size()) - 1;
      } else if (timePeriod_ >= 0) {
        WcsTimePeriod &p = o->timePeriods[static_cast<size_t>(timePeriod_)];
        if (Is(n, "beginPosition")) {
          // The frame, era and indeterminate attributes of a period are read from beginPosition;
          // those on endPosition are not read.
          ReadAttribute(a, "frame", p.frame);
          ReadAttribute(a, "calendarEraName", p.calendarEraName);
          ReadAttribute(a, "indeterminatePosition", p.indeterminatePosition);
          element = eBegin;
        } else if (Is(n, "endPosition")) {
          element = eEnd;
        } else if (Is(n, "timeResolution")) {
          element = eResolution;
        }
      }
      break;
    case sRangeSet:
      if (!o) break;
      // The range set has a description, name and label of its own, and so does an axis
      // description. The subsection keeps them apart: the same tag name gives eRsName here and
      // eAxisName2 under uAxis.
      if (subSection == uNone) {
        if (Is(n, "description"))
          element = eRsDescription;
        else if (Is(n, "name"))
          element = eRsName;
        else if (Is(n, "label"))
          element = eRsLabel;
      } else if (subSection == uNullValues) {
        if (Is(n, "singlevalue")) {
          newItem(o->rangeSet.nullSingleValues);
          element = eSingleValue;
        } else if (Is(n, "interval")) {
          o->rangeSet.nullIntervals.emplace_back();
          // The pointer is good until this vector grows again, and growing it is what sets it
          // anew, so it stays on the latest interval.
          interval_ = &o->rangeSet.nullIntervals.back();
        } else if (Is(n, "min")) {
          element = eMin;
        } else if (Is(n, "max")) {
          element = eMax;
        } else if (Is(n, "res")) {
          element = eRes;
        }
      } else if (subSection == uAxis) {
        if (n == "AxisDescription") {
          o->axisDescriptions.emplace_back();
          axis_ = static_cast<long>(o->axisDescriptions.size()) - 1;
          listCursor = nullptr;
          // Keeps a min or max that comes before the new axis's first interval from being added to
          // an interval of the previous axis.
          interval_ = nullptr;
        } else if (axis_ >= 0) {
          // Fetched by index for each element, as adding an axis description can move the earlier
          // ones.
          WcsAxisDescription &d = o->axisDescriptions[static_cast<size_t>(axis_)];
          if (Is(n, "interval")) {
            d.intervals.emplace_back();
            interval_ = &d.intervals.back();
          } else if (Is(n, "description")) {
            element = eAxisDescription;
          } else if (Is(n, "name")) {
            element = eAxisName2;
          } else if (Is(n, "label")) {
            element = eAxisLabel;
          } else if (Is(n, "singlevalue")) {
            newItem(d.singleValues);
            element = eAxisSingleValue;
          } else if (Is(n, "default")) {
            element = eDefault;
          } else if (Is(n, "min")) {
            element = eMin;
          } else if (Is(n, "max")) {
            element = eMax;
          } else if (Is(n, "res")) {
            element = eRes;
          }
        }
      }
      break;
    case sCrss:
      if (!o) break;
      if (Is(n, "requestresponsecrss") || Is(n, "requestcrss") || Is(n, "responsecrss") || Is(n, "nativecrss")) {
        WcsCrs &c = o->supportedCrss;
        // Section set subSection from this same tag just before: responseCRSs gives uResponse and
        // so the response list. The last choice, native, takes what remains of the four names.
        OgcTextList *list = subSection == uRequestResponse ? &c.requestResponse
                            : subSection == uRequest       ? &c.request
                            : subSection == uResponse      ? &c.response
                                                           : &c.native;
        newItem(*list);
        element = eCrs;
        // Sends the joined text to SplitList when the element ends. Target has no case for eCrs or
        // eFormat, so without this flag their text would be dropped.
        split_ = true;
      }
      break;
    case sFormats:
      if (!o) break;
      if (Is(n, "supportedFormats")) {
        // The native format is an attribute of the element that opens the section; the names in
        // the list come from the formats elements inside it.
        ReadAttribute(a, "nativeFormat", o->nativeFormat);
      } else if (Is(n, "formats")) {
        newItem(o->formats);
        element = eFormat;
        split_ = true;
      }
      break;
    case sInterpolations:
      if (!o) break;
      if (Is(n, "supportedInterpolations")) {
        ReadAttribute(a, "default", o->nativeInterpolation);
      } else if (Is(n, "interpolationmethod")) {
        newItem(o->interpolationMethods);
        // No splitting here: the text of an interpolationmethod is stored whole, as one list item,
        // through Target.
        element = eInterpolation;
      }
      break;
    case sServiceException:
      if (Is(n, "ServiceException")) {
        ReadServiceExceptionCode(a);
        // Report texts need no offering, so this section and the next have no check for one.
        element = eServiceExceptionText;
      }
      break;
    case sExceptionReport:
      if (Is(n, "Exception")) {
        ReadExceptionReportCode(a);
      } else if (Is(n, "ExceptionText")) {
        element = eExceptionText;
      }
      break;
    default: break;
  }
}

void COgcWcsSaxDesCovHandler::startElement(const XMLCh *, const XMLCh *localName, const XMLCh *,
                                           const xercesc::Attributes &attributes) {
  const std::string name = jixogc::Utf8(localName);
  // The three fields describe one element and are reset before it is looked at, so nothing carries
  // over from its parent. Text that a parent had before this child is dropped.
  text_.clear();
  element = eNone;
  split_ = false;
  Section(name);
  Actions(name, attributes);
}

// Finds the field from the element code and the open records. Null means that the text is dropped,
// which covers a missing record, a counter past 1 and codes without a case.
std::string *COgcWcsSaxDesCovHandler::Target() {
  if (offering_ < 0) return nullptr;
  WcsOffering &o = wcs_->offerings[static_cast<size_t>(offering_)];
  WcsEnvelope *env = nullptr;
  // ePos and eTime serve both kinds of envelope. The section decides: the offering's single lonLat
  // envelope, or the spatial envelope that envelope_ points at.
  if (section == sLonLat)
    env = &o.lonLatEnvelope;
  else if (section == sSpatial && envelope_ >= 0)
    env = &o.envelopes[static_cast<size_t>(envelope_)];
  WcsGrid *g = grid_ >= 0 ? &o.grids[static_cast<size_t>(grid_)] : nullptr;
  WcsTimePeriod *p = timePeriod_ >= 0 ? &o.timePeriods[static_cast<size_t>(timePeriod_)] : nullptr;
  WcsAxisDescription *d = axis_ >= 0 ? &o.axisDescriptions[static_cast<size_t>(axis_)] : nullptr;
  switch (element) {
    case eName: return &o.name;
    case eLabel: return &o.label;
    case eDescription: return &o.description;
    case ePos:
      if (!env) return nullptr;
      // For two pos elements with text the counter is 0 and then 1, filling firstPosition and
      // secondPosition; a third finds 2 and is dropped.
      return firstCounter == 0 ? &env->firstPosition : firstCounter == 1 ? &env->secondPosition : nullptr;
    case eTime:
      if (!env) return nullptr;
      return secondCounter == 0 ? &env->firstTimePosition : secondCounter == 1 ? &env->secondTimePosition : nullptr;
    case eLow: return g ? &g->low : nullptr;
    case eHigh: return g ? &g->high : nullptr;
    case eOrigin: return g ? &g->origin : nullptr;
    case eAxisName:
    case eOffsetVector:
    case eSingleValue:
    case eAxisSingleValue:
    // Actions has just added the item under the cursor, so these four list kinds can share one
    // line whichever list they belong to.
    case eInterpolation: return listCursor ? &listCursor->text : nullptr;
    case eTpPosition:
      return timePosition_ >= 0 ? &o.timePositions[static_cast<size_t>(timePosition_)].position : nullptr;
    case eBegin: return p ? &p->begin : nullptr;
    case eEnd: return p ? &p->end : nullptr;
    case eResolution: return p ? &p->resolution : nullptr;
    case eRsDescription: return &o.rangeSet.description;
    case eRsName: return &o.rangeSet.name;
    case eRsLabel: return &o.rangeSet.label;
    // interval_ was set by the latest interval element, in the null values or in an axis, so one
    // case serves both.
    case eMin: return interval_ ? &interval_->minimum : nullptr;
    case eMax: return interval_ ? &interval_->maximum : nullptr;
    case eRes: return interval_ ? &interval_->resolution : nullptr;
    case eAxisDescription: return d ? &d->description : nullptr;
    case eAxisName2: return d ? &d->name : nullptr;
    case eAxisLabel: return d ? &d->label : nullptr;
    case eDefault: return d ? &d->defaultValue : nullptr;
    default: return nullptr;
  }
}

void COgcWcsSaxDesCovHandler::characters(const XMLCh *chars, XMLSize_t length) {
  // One element's text pieces are joined as they are and stored at its end.
  if (element != eNone) text_ += jixogc::Utf8(chars, length);
}

void COgcWcsSaxDesCovHandler::endElement(const XMLCh *, const XMLCh *localName, const XMLCh *) {
  const std::string n = jixogc::Utf8(localName);
  // Storing comes before closing, since Target needs the section and the list cursor that closeAll
  // resets. Text made up of blanks is not empty and is handled like other text, so it moves the
  // counters too.
  if (element != eNone && !text_.empty()) {
    if (element == eServiceExceptionText) {
      AppendText(request->serviceExceptionText, "Service Exception Text=" + text_);
    } else if (element == eExceptionText) {
      AppendText(request->exceptionReportText, "Exception Text=" + text_);
    } else if (split_) {
      SplitList(text_.c_str());
    } else if (std::string *field = Target()) {
      AppendText(*field, text_);
    }
    // The position counters count elements with text, not its pieces.
    if (element == ePos) firstCounter++;
    if (element == eTime) secondCounter++;
  }
  text_.clear();
  element = eNone;
  split_ = false;
  // Goes to sNone and not back to the enclosing section. After lonLatEnvelope ends, elements are
  // ignored until one opens a section again.
  auto closeAll = [&] {
    section = sNone;
    subSection = uNone;
    listKind = lNone;
    listCursor = nullptr;
  };
  // Keeps the section, so a further grid or envelope in the same spatialDomain can open its own
  // subsection and start its lists afresh.
  auto closeSub = [&] {
    subSection = uNone;
    listKind = lNone;
    listCursor = nullptr;
  };
  // An end tag closes a section when it is the tag that opened it, so the end of a child such as
  // pos changes nothing here. RangeSet is compared with case, as in Section, so that the end of
  // the rangeSet wrapper is not taken for it.
  if ((section == sDescription && Is(n, "CoverageDescription")) ||
      (section == sOffering && Is(n, "CoverageOffering")) || (section == sLonLat && Is(n, "lonlatenvelope")) ||
      (section == sSpatial && Is(n, "spatialDomain")) || (section == sTemporal && Is(n, "TemporalDomain")) ||
      (section == sRangeSet && n == "RangeSet") || (section == sCrss && Is(n, "supportedcrss")) ||
      (section == sFormats && Is(n, "supportedformats")) ||
      (section == sInterpolations && Is(n, "supportedinterpolations")) ||
      (section == sServiceException && Is(n, "ServiceExceptionReport")) ||
      (section == sExceptionReport && Is(n, "ExceptionReport"))) {
    closeAll();
  } else if ((section == sSpatial &&
              (Is(n, "envelope") || Is(n, "envelopewithtimeperiod") || Is(n, "grid") || Is(n, "rectifiedgrid"))) ||
             (section == sTemporal && Is(n, "TimePeriod")) ||
             (section == sRangeSet && (n == "AxisDescription" || Is(n, "nullvalues")))) {
    // The records stay in place; what ends is the subsection. After AxisDescription ends, a name
    // in the range set is the range set's own again.
    closeSub();
  }
}
