// The WMS capabilities handler: a state machine over sections, blocks and
// element codes. Blocks of a layer end back in the state of that layer, and
// a nested layer's end makes the enclosing layer current again, so that
// what follows a block or a nested layer lands on the layer it belongs to.
#include "wms_sax.hpp"

#include <strings.h>

#include <cstdio>
#include <iterator>

namespace {

enum : int32_t {
  kRoot = 1001,
  kRequest = 1002,
  kGetMap = 1003,
  kMapFormat = 1004,
  kGetFeatureInfo = 1005,
  kFeatureFormat = 1006,
  kService = 1007,
  kServiceName = 1008,
  kServiceTitle = 1009,
  kServiceAbstract = 1010,
  kServiceKeyword = 1011,
  kServiceOnline = 1012,
  kContactPerson = 1013,
  kMaxHeight = 1029,
  kLayer = 1038,
  kLayerName = 1039,
  kLayerTitle = 1040,
  kLayerAbstract = 1041,
  kMinScale = 1042,
  kMaxScale = 1043,
  kKeywordList = 1044,
  kLayerKeyword = 1045,
  kCrsBlock = 1046,
  kCrs = 1047,
  kSrsBlock = 1048,
  kSrs = 1049,
  kGeoBox = 1050,
  kWest = 1051,
  kEast = 1052,
  kSouth = 1053,
  kNorth = 1054,
  kLatLonBox = 1055,
  kBoundingBox = 1056,
  kDimensionBlock = 1057,
  kDimension = 1058,
  kExtentBlock = 1059,
  kExtent = 1060,
  kAttribution = 1061,
  kAttributionTitle = 1062,
  kLogoUrl = 1064,
  kLogoFormat = 1065,
  kAuthorityUrl = 1066,
  kIdentifierBlock = 1067,
  kIdentifier = 1068,
  kMetadataUrl = 1069,
  kMetadataFormat = 1070,
  kDataUrl = 1071,
  kDataFormat = 1072,
  kFeatureListUrl = 1073,
  kFeatureListFormat = 1074,
  kStyle = 1075,
  kStyleName = 1076,
  kStyleTitle = 1077,
  kStyleAbstract = 1078,
  kLegendUrl = 1079,
  kLegendFormat = 1080,
  kStyleSheetUrl = 1081,
  kStyleSheetFormat = 1082,
  kStyleUrl = 1083,
  kStyleUrlFormat = 1084,
  kServiceExceptionReport = 13,
  kServiceException = 14,
  kExceptionReport = 15,
  kException = 16,
  kExceptionText = 17
};

bool Is(const std::string &name, const char *want) { return strcasecmp(name.c_str(), want) == 0; }

// Service members in the order of their codes from ContactPerson on.
// clang-format off
const char* const kServiceNames[] = {"contactperson", "contactorganization", "contactposition",
                                     "addresstype", "address", "city", "stateorprovince", "postcode", "country",
                                     "contactvoicetelephone", "contactfacsimiletelephone",
                                     "contactelectronicmailaddress", "fees", "accessconstraints", "layerlimit",
                                     "maxwidth", "maxheight"};
// clang-format on

std::string *ServiceField(WmsService &s, int32_t code) {
  std::string *const fields[] = {&s.contactPerson,
                                 &s.contactOrganization,
                                 &s.contactPosition,
                                 &s.addressType,
                                 &s.address,
                                 &s.city,
                                 &s.stateOrProvince,
                                 &s.postCode,
                                 &s.country,
                                 &s.voiceTelephone,
                                 &s.facsimileTelephone,
                                 &s.electronicMailAddress,
                                 &s.fees,
                                 &s.accessConstraints,
                                 &s.layerLimit,
                                 &s.maxWidth,
                                 &s.maxHeight};
  return fields[code - kContactPerson];
}

template <typename Entry> Entry *Last(std::vector<Entry> &chain) { return chain.empty() ? nullptr : &chain.back(); }

void ReadFlag(const xercesc::Attributes &attributes, const char *name, WmsFlaggedText &value) {
  const size_t before = value.text.size();
  bool found = false;
  for (XMLSize_t i = 0; i < attributes.getLength(); i++)
    if (Is(jixogc::Utf8(attributes.getLocalName(i)), name)) found = true;
  COgcWcsSaxHelper::ReadAttribute(attributes, name, value.text);
  if (found || value.text.size() != before) value.present = 1;
}

}  // namespace

void COgcWmsSaxHelper::WmsCheckVersion(const xercesc::Attributes &attributes) {
  ReadAttribute(attributes, "version", docVersion);
  ReadAttribute(attributes, "updatesequence", docUpdateSequence);
  char text[512];
  if (docVersion.empty()) {
    std::snprintf(text, sizeof text, "Error: The WMS Capabilities Version number attribute is missing.");
  } else if (Is(docVersion, "1.1.0") || Is(docVersion, "1.1.1") || Is(docVersion, "1.3.0")) {
    return;
  } else {
    std::snprintf(text, sizeof text,
                  "Error: OGC WMS version number (%s) is not supported. This WMS Client supports OGC WMS version "
                  "1.1.0, 1.1.1, and 1.3.0.",
                  docVersion.c_str());
  }
  if (request) request->ReportStatus(text);
  throw CCurlException(text);
}

void COgcWmsSaxCapHandler::AppendAt(OgcTextList &list, ListPlace &place) {
  // A place of another list (the previous layer's, say) counts for
  // nothing: the item then goes after the last one already in list.
  if (place.list != &list) place.item = nullptr;
  place.list = &list;
  AppendListItem(list, place.item);
}

std::string *COgcWmsSaxCapHandler::TextAt(const OgcTextList &list, const ListPlace &place) {
  return place.list == &list && place.item ? &place.item->text : nullptr;
}

int32_t COgcWmsSaxCapHandler::WmsFindParentLayer(int32_t level) const {
  int32_t found = -1;
  for (int32_t i = 0; i < wms->WmsGetLayerCount(); i++)
    if (wms->WmsGetLayer(i)->level == level) found = i;
  return found;
}

void COgcWmsSaxCapHandler::StartLayer(const xercesc::Attributes &attributes) {
  element = 0;
  auto made = std::make_unique<WmsLayer>();
  made->parent = openLayers_.empty() ? -1 : WmsFindParentLayer(depth);
  depth++;
  made->level = depth;
  WmsLayer *layer = wms->WmsAddLayer(std::move(made));
  openLayers_.push_back(layer);
  currentLayer = layer;
  layer->version = docVersion;
  layer->updateSequence = docUpdateSequence;
  ReadFlag(attributes, "queryable", layer->queryable);
  ReadFlag(attributes, "cascaded", layer->cascaded);
  ReadFlag(attributes, "opaque", layer->opaque);
  ReadFlag(attributes, "nosubsets", layer->noSubsets);
  ReadFlag(attributes, "fixedwidth", layer->fixedWidth);
  ReadFlag(attributes, "fixedheight", layer->fixedHeight);
  layer->mapFormatCount = mapFormatCount;
  layer->mapFormats = mapFormats ? mapFormats->get() : nullptr;
  layer->featureFormatCount = featureFormatCount;
  layer->featureFormats = featureFormats ? featureFormats->get() : nullptr;
}

void COgcWmsSaxCapHandler::LayerElement(const std::string &n, const xercesc::Attributes &a) {
  WmsLayer &l = *currentLayer;
  if (subSection == kLayer) {
    if (Is(n, "name"))
      element = kLayerName;
    else if (Is(n, "title"))
      element = kLayerTitle;
    else if (Is(n, "abstract"))
      element = kLayerAbstract;
    else if (Is(n, "minscaledenominator")) {
      element = kMinScale;
      l.minScale.present = 1;
    } else if (Is(n, "maxscaledenominator")) {
      element = kMaxScale;
      l.maxScale.present = 1;
    } else if (Is(n, "scalehint")) {
      ReadFlag(a, "min", l.minScale);
      ReadFlag(a, "max", l.maxScale);
    }
  }
  if (subSection == kKeywordList && Is(n, "keyword")) {
    element = kLayerKeyword;
    l.keywordCount++;
    AppendAt(l.keywords, layerKeyword_);
  }
  if (subSection == kSrsBlock && Is(n, "srs")) {
    element = kSrs;
    l.srsCount++;
    AppendAt(l.srsList, srs_);
  }
  if (subSection == kCrsBlock && Is(n, "crs")) {
    element = kCrs;
    l.crsCount++;
    AppendAt(l.crsList, crs_);
  }
  if (subSection == kLatLonBox) {
    ReadAttribute(a, "minx", l.latLonBox.minx);
    ReadAttribute(a, "miny", l.latLonBox.miny);
    ReadAttribute(a, "maxx", l.latLonBox.maxx);
    ReadAttribute(a, "maxy", l.latLonBox.maxy);
    if (Is(n, "latlonboundingbox")) l.latLonBoxCount++;
  }
  if (subSection == kGeoBox) {
    if (Is(n, "westboundlongitude"))
      element = kWest;
    else if (Is(n, "eastboundlongitude"))
      element = kEast;
    else if (Is(n, "southboundlatitude"))
      element = kSouth;
    else if (Is(n, "northboundlatitude"))
      element = kNorth;
    else if (Is(n, "ex_geographicboundingbox"))
      l.geographicBoxCount++;
  }
  if (subSection == kBoundingBox && Is(n, "boundingbox")) {
    WmsBoundingBox &b = l.boundingBoxes.emplace_back();
    ReadAttribute(a, "crs", b.crs);
    ReadAttribute(a, "srs", b.srs);
    ReadAttribute(a, "minx", b.minx);
    ReadAttribute(a, "miny", b.miny);
    ReadAttribute(a, "maxx", b.maxx);
    ReadAttribute(a, "maxy", b.maxy);
    ReadAttribute(a, "resx", b.resx);
    ReadAttribute(a, "resy", b.resy);
  } else if (subSection == kExtentBlock && Is(n, "extent")) {
    WmsExtent &e = l.extents.emplace_back();
    element = kExtent;
    ReadAttribute(a, "name", e.name);
    ReadAttribute(a, "default", e.defaultValue);
    ReadAttribute(a, "nearestvalue", e.nearestValue);
  } else if (subSection == kDimensionBlock && Is(n, "dimension")) {
    WmsDimension &d = l.dimensions.emplace_back();
    element = kDimension;
    ReadAttribute(a, "name", d.name);
    ReadAttribute(a, "units", d.units);
    ReadAttribute(a, "unitsymbol", d.unitSymbol);
    ReadAttribute(a, "default", d.defaultValue);
    ReadAttribute(a, "multiplevalues", d.multipleValues);
    ReadAttribute(a, "nearestvalue", d.nearestValue);
    ReadAttribute(a, "current", d.current);
  }
  if (subSection == kAttribution) {
    if (Is(n, "attribution")) l.attributionCount++;
    if (urlKind == kLogoUrl) {
      if (Is(n, "format"))
        element = kLogoFormat;
      else if (Is(n, "onlineresource"))
        ReadAttribute(a, "href", l.attribution.logoOnlineResource);
      else if (Is(n, "logourl")) {
        ReadAttribute(a, "width", l.attribution.logoWidth);
        ReadAttribute(a, "height", l.attribution.logoHeight);
      }
    } else if (Is(n, "title")) {
      element = kAttributionTitle;
    } else if (Is(n, "onlineresource")) {
      ReadAttribute(a, "href", l.attribution.onlineResource);
    }
  }
  if (subSection == kAuthorityUrl) {
    if (Is(n, "authorityurl"))
      ReadAttribute(a, "name", l.authorityUrls.emplace_back().name);
    else if (Is(n, "onlineresource") && Last(l.authorityUrls))
      ReadAttribute(a, "href", Last(l.authorityUrls)->onlineResource);
  } else if (subSection == kIdentifierBlock && Is(n, "identifier")) {
    ReadAttribute(a, "authority", l.identifiers.emplace_back().authority);
    element = kIdentifier;
  }
  auto urlEntry = [&](auto &chain, const char *tag, int32_t formatCode) {
    if (Is(n, tag)) {
      chain.emplace_back();
      return true;
    }
    if (!Last(chain)) return false;
    if (Is(n, "onlineresource"))
      ReadAttribute(a, "href", Last(chain)->onlineResource);
    else if (Is(n, "format"))
      element = formatCode;
    return false;
  };
  if (subSection == kMetadataUrl) {
    if (urlEntry(l.metadataUrls, "metadataurl", kMetadataFormat))
      ReadAttribute(a, "type", l.metadataUrls.back().type);
  } else if (subSection == kDataUrl) {
    urlEntry(l.dataUrls, "dataurl", kDataFormat);
  } else if (subSection == kFeatureListUrl) {
    urlEntry(l.featureListUrls, "featurelisturl", kFeatureListFormat);
  }
  if (subSection == kStyle) {
    if (Is(n, "style")) {
      l.styles.emplace_back();
      return;
    }
    WmsStyle *s = Last(l.styles);
    if (!s) return;
    if (urlKind == kLegendUrl) {
      if (Is(n, "format"))
        element = kLegendFormat;
      else if (Is(n, "onlineresource"))
        ReadAttribute(a, "href", s->legendOnlineResource);
      else if (Is(n, "legendurl")) {
        ReadAttribute(a, "width", s->legendWidth);
        ReadAttribute(a, "height", s->legendHeight);
      }
    } else if (urlKind == kStyleSheetUrl) {
      if (Is(n, "format"))
        element = kStyleSheetFormat;
      else if (Is(n, "onlineresource"))
        ReadAttribute(a, "href", s->styleSheetOnlineResource);
    } else if (urlKind == kStyleUrl) {
      if (Is(n, "format"))
        element = kStyleUrlFormat;
      else if (Is(n, "onlineresource"))
        ReadAttribute(a, "href", s->styleUrlOnlineResource);
    } else {
      if (Is(n, "name")) element = kStyleName;
      if (Is(n, "title")) element = kStyleTitle;
      if (Is(n, "abstract")) element = kStyleAbstract;
    }
  }
}

void COgcWmsSaxCapHandler::ServiceElement(const std::string &n, const xercesc::Attributes &a) {
  if (Is(n, "service")) return;
  WmsService &s = wms->WmsServiceRecord();
  if (Is(n, "name"))
    element = kServiceName;
  else if (Is(n, "title"))
    element = kServiceTitle;
  else if (Is(n, "abstract"))
    element = kServiceAbstract;
  else if (Is(n, "onlineresource")) {
    element = kServiceOnline;
    ReadAttribute(a, "href", s.onlineResource);
  } else if (Is(n, "keyword")) {
    s.keywordCount++;
    element = kServiceKeyword;
    AppendAt(s.keywords, serviceKeyword_);
  } else {
    for (int32_t k = 0; k < static_cast<int32_t>(std::size(kServiceNames)); k++)
      if (Is(n, kServiceNames[k])) {
        element = kContactPerson + k;
        break;
      }
  }
}

void COgcWmsSaxCapHandler::startElement(const XMLCh *, const XMLCh *localName, const XMLCh *,
                                        const xercesc::Attributes &a) {
  const std::string n = jixogc::Utf8(localName);
  text_.clear();
  if (section != kRoot && (Is(n, "WMS_Capabilities") || Is(n, "WMT_MS_Capabilities"))) {
    section = kRoot;
    WmsCheckVersion(a);
  }
  if (Is(n, "getmap")) {
    mapFormatCount = 0;
    mapFormats = &wms->WmsNewFormatList();
    section = kRequest;
    subSection = kGetMap;
  }
  if (Is(n, "getfeatureinfo")) {
    featureFormatCount = 0;
    featureFormats = &wms->WmsNewFormatList();
    section = kRequest;
    subSection = kGetFeatureInfo;
  }
  if (Is(n, "layer")) {
    section = kLayer;
    subSection = kLayer;
  }
  if (section == kLayer && subSection != kKeywordList && Is(n, "keywordlist")) subSection = kKeywordList;
  if (subSection != kSrsBlock && subSection != kBoundingBox && Is(n, "srs")) subSection = kSrsBlock;
  struct Block {
    const char *name;
    int32_t code;
  };
  auto open = [&](const Block &b) {
    if (subSection != b.code && Is(n, b.name)) subSection = b.code;
  };
  for (const Block &b :
       {Block{"crs", kCrsBlock}, Block{"latlonboundingbox", kLatLonBox}, Block{"ex_geographicboundingbox", kGeoBox},
        Block{"boundingbox", kBoundingBox}, Block{"extent", kExtentBlock}, Block{"dimension", kDimensionBlock}})
    open(b);
  if (subSection == kAttribution && Is(n, "logourl")) urlKind = kLogoUrl;
  for (const Block &b : {Block{"attribution", kAttribution}, Block{"authorityurl", kAuthorityUrl},
                         Block{"identifier", kIdentifierBlock}, Block{"metadataurl", kMetadataUrl},
                         Block{"dataurl", kDataUrl}, Block{"featurelisturl", kFeatureListUrl}})
    open(b);
  if (subSection == kStyle) {
    int32_t kind = Is(n, "legendurl")       ? kLegendUrl
                   : Is(n, "stylesheeturl") ? kStyleSheetUrl
                   : Is(n, "styleurl")      ? kStyleUrl
                                            : 0;
    if (kind) urlKind = kind;
  }
  open(Block{"style", kStyle});
  if (subSection == kGetMap && Is(n, "format")) {
    mapFormatCount++;
    element = kMapFormat;
    AppendAt(*mapFormats, mapFormat_);
  } else if (subSection == kGetFeatureInfo && Is(n, "format")) {
    featureFormatCount++;
    element = kFeatureFormat;
    AppendAt(*featureFormats, featureFormat_);
  }
  if (section != kService && Is(n, "service")) section = kService;
  if (section != kServiceExceptionReport && Is(n, "serviceexceptionreport")) section = kServiceExceptionReport;
  if (section != kExceptionReport && Is(n, "exceptionreport")) section = kExceptionReport;
  // Inside a Service element the service owns what comes, even where a
  // layer is still open around it.
  if (Is(n, "layer"))
    StartLayer(a);
  else if (currentLayer && section != kService)
    LayerElement(n, a);
  if (section == kServiceExceptionReport && Is(n, "serviceexception")) {
    element = kServiceException;
    ReadServiceExceptionCode(a);
  }
  if (section == kExceptionReport) {
    if (Is(n, "exception")) {
      element = kException;
      ReadExceptionReportCode(a);
    } else if (Is(n, "exceptiontext")) {
      element = kExceptionText;
    }
  }
  if (section == kService) ServiceElement(n, a);
}

std::string *COgcWmsSaxCapHandler::Target() {
  WmsLayer *l = currentLayer;
  WmsService *s = wms->WmsGetService();
  if (element >= kServiceName && element <= kMaxHeight) {
    if (!s) return nullptr;
    switch (element) {
      case kServiceName: return &s->name;
      case kServiceTitle: return &s->title;
      case kServiceAbstract: return &s->abstract;
      case kServiceKeyword: return TextAt(s->keywords, serviceKeyword_);
      case kServiceOnline: return &s->onlineResource;
      default: return ServiceField(*s, element);
    }
  }
  if (element == kMapFormat) return mapFormats ? TextAt(*mapFormats, mapFormat_) : nullptr;
  if (element == kFeatureFormat) return featureFormats ? TextAt(*featureFormats, featureFormat_) : nullptr;
  if (!l) return nullptr;
  switch (element) {
    case kLayerName: return &l->name;
    case kLayerTitle: return &l->title;
    case kLayerAbstract: return &l->abstract;
    case kMinScale: return &l->minScale.text;
    case kMaxScale: return &l->maxScale.text;
    case kLayerKeyword: return TextAt(l->keywords, layerKeyword_);
    case kCrs: return TextAt(l->crsList, crs_);
    case kWest: return &l->geographicBox.west;
    case kEast: return &l->geographicBox.east;
    case kSouth: return &l->geographicBox.south;
    case kNorth: return &l->geographicBox.north;
    case kDimension: return Last(l->dimensions) ? &l->dimensions.back().extent : nullptr;
    case kExtent: return Last(l->extents) ? &l->extents.back().values : nullptr;
    case kAttributionTitle: return &l->attribution.title;
    case kLogoFormat: return &l->attribution.logoFormat;
    case kIdentifier: return Last(l->identifiers) ? &l->identifiers.back().value : nullptr;
    case kMetadataFormat: return Last(l->metadataUrls) ? &l->metadataUrls.back().format : nullptr;
    case kDataFormat: return Last(l->dataUrls) ? &l->dataUrls.back().format : nullptr;
    case kFeatureListFormat: return Last(l->featureListUrls) ? &l->featureListUrls.back().format : nullptr;
    default: break;
  }
  WmsStyle *st = Last(l->styles);
  if (!st) return nullptr;
  switch (element) {
    case kStyleName: return &st->name;
    case kStyleTitle: return &st->title;
    case kStyleAbstract: return &st->abstract;
    case kLegendFormat: return &st->legendFormat;
    case kStyleSheetFormat: return &st->styleSheetFormat;
    case kStyleUrlFormat: return &st->styleUrlFormat;
    default: return nullptr;
  }
}

void COgcWmsSaxCapHandler::characters(const XMLCh *chars, XMLSize_t length) {
  // One element's text may come in several pieces; they are joined as
  // they are and stored once, at the element's end.
  if (element != 0) text_ += jixogc::Utf8(chars, length);
}

void COgcWmsSaxCapHandler::Deliver() {
  if (element == 0 || text_.empty()) return;
  if (element == kServiceException) {
    AppendText(request->serviceExceptionText, std::string("Service Exception Text="));
    AppendText(request->serviceExceptionText, text_);
  } else if (element == kExceptionText) {
    AppendText(request->exceptionReportText, std::string("Exception Text="));
    AppendText(request->exceptionReportText, text_);
  } else if (element == kSrs) {
    // Codes written as one blank- or comma-separated text count one by one.
    // The split continues from the layer's SRS item and leaves the place
    // on the last item it made.
    if (currentLayer && TextAt(currentLayer->srsList, srs_)) {
      listCursor = srs_.item;
      currentLayer->srsCount += SplitList(text_.c_str());
      srs_.item = listCursor;
      listCursor = nullptr;
    }
  } else if (std::string *field = Target()) {
    AppendText(*field, text_);
  }
}

void COgcWmsSaxCapHandler::EndBlock() {
  subSection = currentLayer && section == kLayer ? kLayer : 0;
  urlKind = 0;
}

void COgcWmsSaxCapHandler::endElement(const XMLCh *, const XMLCh *localName, const XMLCh *) {
  const std::string n = jixogc::Utf8(localName);
  Deliver();
  text_.clear();
  element = 0;
  if ((section == kRoot && (Is(n, "WMS_Capabilities") || Is(n, "WMT_MS_Capabilities"))) || Is(n, "getmap") ||
      Is(n, "getfeatureinfo") || (section == kServiceExceptionReport && Is(n, "serviceexceptionreport")) ||
      (section == kExceptionReport && Is(n, "exceptionreport")) || (section == kService && Is(n, "service"))) {
    section = 0;
    subSection = 0;
    urlKind = 0;
  }
  if (Is(n, "layer")) {
    depth--;
    if (!openLayers_.empty()) openLayers_.pop_back();
    currentLayer = openLayers_.empty() ? nullptr : openLayers_.back();
    EndBlock();
    return;
  }
  struct Close {
    int32_t code;
    const char *name;
  };
  // An SRS element ends its block too, so that what follows it (a
  // ScaleHint, say) is read as the layer's again.
  for (const Close &c :
       {Close{kKeywordList, "keywordlist"}, Close{kSrsBlock, "srs"}, Close{kCrsBlock, "crs"},
        Close{kLatLonBox, "latlonboundingbox"}, Close{kGeoBox, "ex_geographicboundingbox"},
        Close{kBoundingBox, "boundingbox"}, Close{kExtentBlock, "extent"}, Close{kDimensionBlock, "dimension"},
        Close{kAttribution, "attribution"}, Close{kAuthorityUrl, "authorityurl"},
        Close{kIdentifierBlock, "identifier"}, Close{kMetadataUrl, "metadataurl"}, Close{kDataUrl, "dataurl"},
        Close{kFeatureListUrl, "featurelisturl"}, Close{kStyle, "style"}})
    if (subSection == c.code && Is(n, c.name)) {
      EndBlock();
      return;
    }
  if ((subSection == kAttribution && Is(n, "logourl")) ||
      (subSection == kStyle && (Is(n, "legendurl") || Is(n, "stylesheeturl") || Is(n, "styleurl"))))
    urlKind = 0;
}
