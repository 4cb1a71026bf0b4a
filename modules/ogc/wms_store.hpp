// The WMS capabilities store of COgcWms: the service record and the layers
// of the last capabilities document in document order, each with its lists
// and records, reachable by index through the layer table and in order
// through the chain; and the pass that completes every nested layer with
// what it inherits from its enclosing layer. Texts are owned copies, empty
// when absent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ogc_base.hpp"

struct WmsService {
  std::string name, title, abstract;
  int32_t keywordCount = 0;
  OgcTextList keywords;
  std::string onlineResource;
  std::string contactPerson, contactOrganization, contactPosition;
  std::string addressType, address, city, stateOrProvince, postCode, country;
  std::string voiceTelephone, facsimileTelephone, electronicMailAddress;
  std::string fees, accessConstraints;
  std::string layerLimit, maxWidth, maxHeight;
};

struct WmsLatLonBox {
  std::string minx, miny, maxx, maxy;
};

struct WmsGeographicBox {
  std::string west, east, south, north;
};

struct WmsBoundingBox {
  std::string crs, srs, minx, miny, maxx, maxy, resx, resy;
};

struct WmsExtent {
  std::string name, defaultValue, nearestValue, values;
};

struct WmsDimension {
  std::string name, units, unitSymbol, defaultValue, multipleValues, nearestValue, current, extent;
};

struct WmsAttribution {
  std::string title, onlineResource, logoFormat, logoOnlineResource, logoWidth, logoHeight;
};

struct WmsAuthorityUrl {
  std::string name, onlineResource;
};

struct WmsIdentifier {
  std::string value, authority;
};

struct WmsMetadataUrl {
  std::string type, format, onlineResource;
};

struct WmsDataUrl {
  std::string format, onlineResource;
};
using WmsFeatureListUrl = WmsDataUrl;

struct WmsStyle {
  std::string name, title, abstract, legendFormat, legendOnlineResource, legendWidth, legendHeight, styleSheetFormat,
      styleSheetOnlineResource, styleUrlFormat, styleUrlOnlineResource;
};

struct WmsFlaggedText {
  int32_t present = 0;  // 1 when given or inherited
  std::string text;
};

// One Layer element. The record chains are kept in the order their entries
// were added; a chain's count is its size. The format lists belong to the
// store and are shared by the layers that started while they were current.
struct WmsLayer {
  int32_t index = 0;
  int32_t parent = -1;
  int32_t level = 1;
  std::string version, updateSequence;
  std::string name, title, abstract;
  int32_t mapFormatCount = 0;
  const OgcTextItem *mapFormats = nullptr;
  int32_t featureFormatCount = 0;
  const OgcTextItem *featureFormats = nullptr;
  int32_t keywordCount = 0;
  OgcTextList keywords;
  int32_t srsCount = 0;
  OgcTextList srsList;
  int32_t crsCount = 0;
  OgcTextList crsList;
  int32_t latLonBoxCount = 0;
  WmsLatLonBox latLonBox;
  int32_t geographicBoxCount = 0;
  WmsGeographicBox geographicBox;
  std::vector<WmsBoundingBox> boundingBoxes;
  std::vector<WmsExtent> extents;
  std::vector<WmsDimension> dimensions;
  int32_t attributionCount = 0;
  WmsAttribution attribution;
  std::vector<WmsAuthorityUrl> authorityUrls;
  std::vector<WmsIdentifier> identifiers;
  std::vector<WmsMetadataUrl> metadataUrls;
  std::vector<WmsDataUrl> dataUrls;
  std::vector<WmsFeatureListUrl> featureListUrls;
  std::vector<WmsStyle> styles;
  WmsFlaggedText minScale, maxScale;
  WmsFlaggedText queryable, cascaded, opaque, noSubsets, fixedWidth, fixedHeight;
  std::unique_ptr<WmsLayer> next;

  WmsLayer() = default;
  WmsLayer(const WmsLayer &) = delete;
  WmsLayer &operator=(const WmsLayer &) = delete;
  ~WmsLayer();  // unlinks the rest of the chain without recursion

  int32_t BoundingBoxCount() const { return static_cast<int32_t>(boundingBoxes.size()); }
  int32_t ExtentCount() const { return static_cast<int32_t>(extents.size()); }
  int32_t DimensionCount() const { return static_cast<int32_t>(dimensions.size()); }
  int32_t AuthorityUrlCount() const { return static_cast<int32_t>(authorityUrls.size()); }
  int32_t IdentifierCount() const { return static_cast<int32_t>(identifiers.size()); }
  int32_t MetadataUrlCount() const { return static_cast<int32_t>(metadataUrls.size()); }
  int32_t DataUrlCount() const { return static_cast<int32_t>(dataUrls.size()); }
  int32_t FeatureListUrlCount() const { return static_cast<int32_t>(featureListUrls.size()); }
  int32_t StyleCount() const { return static_cast<int32_t>(styles.size()); }
};

// 1 when an item of list equals text without regard to case; 0 for a null
// text.
int ListContains(const OgcTextItem *list, const char *text);

class COgcWms : public COgcBase {
 public:
  static constexpr int32_t kFirstLayerCapacity = 2000;
  static constexpr int32_t kLayerCapacityStep = 4000;

  COgcWms();
  ~COgcWms() override;

  // Frees the file names, the callback name, the exception texts and the
  // layer table and empties the store; a second call does nothing more.
  // Returns 1.
  int WmsRelease();
  // An empty or absent name is refused (the old one stays).
  void WmsSetCapabilitiesFilename(const char *name);
  void WmsSetMapFilename(const char *name);
  void WmsSetFeatureInfoFilename(const char *name);
  void WmsSetVersion(const char *text) { version = text ? text : ""; }
  const std::string &WmsGetCapabilitiesFilename() const { return capabilitiesFilename; }
  const std::string &WmsGetMapFilename() const { return mapFilename; }
  const std::string &WmsGetFeatureInfoFilename() const { return featureInfoFilename; }
  const std::string &WmsGetVersion() const { return version; }

  // fromFile: parse that file instead of asking the server; fromUrl: only
  // download that URL to the capabilities file. Null for not given.
  void WmsGetCapabilities(const char *fromFile, const char *fromUrl, int schemaChecking, int validationMode,
                          int disableInheritance);
  // The caller's query parameters as they stand; the answer's file is
  // read afterwards with CurlGetHttpGetFilename.
  void WmsGetMap(const char *request);
  void WmsGetFeatureInfo(const char *request);

  int32_t WmsGetLayerCount() const { return layerCount; }
  int32_t WmsGetLayerCapacity() const { return layerCapacity; }
  WmsService *WmsGetService() const { return service.get(); }

  // A fresh table of 2000 null slots. Returns 1.
  int WmsAllocLayerTable();
  // A table of capacity null slots; with keep, the old slots are copied in.
  // The old table goes only once the new one exists.
  void WmsGrowLayerTable(int32_t capacity, int keep);
  // The layer of index i; i must be below the layer count.
  WmsLayer *WmsGetLayer(int32_t i) const;
  // The cursor on the first layer, then skip layers further; fails when the
  // chain is shorter.
  void WmsRewindLayers(int32_t skip);
  // The layer under the cursor (null at the end); the cursor moves on.
  WmsLayer *WmsNextLayer();

  // Entry n of a layer's chain, null when the chain is shorter.
  const WmsBoundingBox *WmsGetBoundingBox(int32_t layer, int32_t n) const;
  const WmsExtent *WmsGetExtent(int32_t layer, int32_t n) const;
  const WmsDimension *WmsGetDimension(int32_t layer, int32_t n) const;
  const WmsAuthorityUrl *WmsGetAuthorityUrl(int32_t layer, int32_t n) const;
  const WmsIdentifier *WmsGetIdentifier(int32_t layer, int32_t n) const;
  const WmsMetadataUrl *WmsGetMetadataUrl(int32_t layer, int32_t n) const;
  const WmsDataUrl *WmsGetDataUrl(int32_t layer, int32_t n) const;
  const WmsFeatureListUrl *WmsGetFeatureListUrl(int32_t layer, int32_t n) const;
  const WmsStyle *WmsGetStyle(int32_t layer, int32_t n) const;

  // Empties the store; the layer table keeps its capacity.
  void WmsClearCapabilities();
  void WmsClearExceptionTexts();
  // Completes every nested layer with what it inherits (document order, so
  // a parent is complete before its children).
  void WmsInheritLayerProperties();

  // The store's side of a new layer: it takes the next index and slot, is
  // linked after the last layer, and the table grows when it fills.
  WmsLayer *WmsAddLayer(std::unique_ptr<WmsLayer> layer);
  // A new, empty format list kept by the store until it is emptied; the
  // parser fills it and the layers share its items.
  OgcTextList &WmsNewFormatList();
  // The service record, made when first asked for.
  WmsService &WmsServiceRecord();

 protected:
  std::string capabilitiesFilename = "cap";
  std::string mapFilename = "map";
  std::string featureInfoFilename = "feature";
  std::unique_ptr<WmsService> service;
  std::unique_ptr<WmsLayer> firstLayer;
  WmsLayer *lastLayer = nullptr;
  WmsLayer *layerCursor = nullptr;
  int32_t layerCount = 0;
  int32_t layerCapacity = 0;
  std::unique_ptr<WmsLayer *[]> layerTable;
  std::vector<std::unique_ptr<OgcTextList>> formatLists;
};
