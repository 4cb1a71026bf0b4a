// The WMS capabilities store and the layer inheritance pass.
#include "wms_store.hpp"

#include <strings.h>

#include <new>

namespace {

// Appends a copy of every item of from that to does not hold yet (case
// ignored); returns the number of copies.
int32_t AddMissingItems(OgcTextList &to, const OgcTextItem *from) {
  OgcTextItem *tail = to.get();
  while (tail && tail->next) tail = tail->next.get();
  int32_t added = 0;
  for (; from; from = from->next.get()) {
    if (ListContains(to.get(), from->text.c_str())) continue;
    COgcWcsSaxHelper::AppendListItem(to, tail);
    tail->text = from->text;
    added++;
  }
  return added;
}

bool VersionIs(const WmsLayer &layer, const char *wanted) {
  return !layer.version.empty() && strcasecmp(layer.version.c_str(), wanted) == 0;
}

template <typename Entry> const Entry *EntryAt(const std::vector<Entry> &chain, int32_t n) {
  if (n < 0 || static_cast<size_t>(n) >= chain.size()) return nullptr;
  return &chain[static_cast<size_t>(n)];
}

void InheritFlag(WmsFlaggedText &child, const WmsFlaggedText &parent) {
  if (!child.present && parent.present) {
    child.text = parent.text;
    child.present = 1;
  }
}

}  // namespace

int ListContains(const OgcTextItem *list, const char *text) {
  if (!text) return 0;
  for (; list; list = list->next.get())
    if (strcasecmp(list->text.c_str(), text) == 0) return 1;
  return 0;
}

WmsLayer::~WmsLayer() {
  std::unique_ptr<WmsLayer> rest = std::move(next);
  while (rest) rest = std::move(rest->next);
}


int COgcWms::WmsAllocLayerTable() {
  layerTable.reset();
  layerCapacity = 0;
  WmsGrowLayerTable(kFirstLayerCapacity, 0);
  return 1;
}

void COgcWms::WmsGrowLayerTable(int32_t capacity, int keep) {
  std::unique_ptr<WmsLayer *[]> table;
  try {
    table = std::make_unique<WmsLayer *[]>(static_cast<size_t>(capacity > 0 ? capacity : 0));
  } catch (const std::bad_alloc &) {
    throw CCurlException("Error: failed to allocate memory: layer ptr cache");
  }
  if (keep && layerTable)
    for (int32_t i = 0; i < layerCapacity && i < capacity; i++)
      table[static_cast<size_t>(i)] = layerTable[static_cast<size_t>(i)];
  layerTable = std::move(table);
  layerCapacity = capacity;
}

WmsLayer *COgcWms::WmsGetLayer(int32_t i) const {
  if (i < 0 || i >= layerCount || !layerTable) throw CCurlException("Error: layer index out of range.");
  return layerTable[static_cast<size_t>(i)];
}

void COgcWms::WmsRewindLayers(int32_t skip) {
  layerCursor = firstLayer.get();
  int32_t moved = 0;
  while (moved < skip && layerCursor) {
    layerCursor = layerCursor->next.get();
    moved++;
  }
  if (moved < skip) {
    layerCursor = nullptr;
    throw CCurlException("Error: unable to skip over the desired number of layers.");
  }
}

WmsLayer *COgcWms::WmsNextLayer() {
  WmsLayer *layer = layerCursor;
  if (layer) layerCursor = layer->next.get();
  return layer;
}

const WmsBoundingBox *COgcWms::WmsGetBoundingBox(int32_t layer, int32_t n) const {
  return EntryAt(WmsGetLayer(layer)->boundingBoxes, n);
}
const WmsExtent *COgcWms::WmsGetExtent(int32_t layer, int32_t n) const {
  return EntryAt(WmsGetLayer(layer)->extents, n);
}
const WmsDimension *COgcWms::WmsGetDimension(int32_t layer, int32_t n) const {
  return EntryAt(WmsGetLayer(layer)->dimensions, n);
}
const WmsAuthorityUrl *COgcWms::WmsGetAuthorityUrl(int32_t layer, int32_t n) const {
  return EntryAt(WmsGetLayer(layer)->authorityUrls, n);
}
const WmsIdentifier *COgcWms::WmsGetIdentifier(int32_t layer, int32_t n) const {
  return EntryAt(WmsGetLayer(layer)->identifiers, n);
}
const WmsMetadataUrl *COgcWms::WmsGetMetadataUrl(int32_t layer, int32_t n) const {
  return EntryAt(WmsGetLayer(layer)->metadataUrls, n);
}
const WmsDataUrl *COgcWms::WmsGetDataUrl(int32_t layer, int32_t n) const {
  return EntryAt(WmsGetLayer(layer)->dataUrls, n);
}
const WmsFeatureListUrl *COgcWms::WmsGetFeatureListUrl(int32_t layer, int32_t n) const {
  return EntryAt(WmsGetLayer(layer)->featureListUrls, n);
}
const WmsStyle *COgcWms::WmsGetStyle(int32_t layer, int32_t n) const {
  return EntryAt(WmsGetLayer(layer)->styles, n);
}

void COgcWms::WmsClearCapabilities() {
  if (layerTable)
    for (int32_t i = 0; i < layerCapacity; i++) layerTable[static_cast<size_t>(i)] = nullptr;
  WmsClearExceptionTexts();
  service.reset();
  layerCursor = nullptr;
  layerCount = 0;
  std::unique_ptr<WmsLayer> chain = std::move(firstLayer);
  lastLayer = nullptr;
  chain.reset();
  formatLists.clear();
}

void COgcWms::WmsClearExceptionTexts() {
  serviceExceptionText.clear();
  exceptionReportText.clear();
}

WmsLayer *COgcWms::WmsAddLayer(std::unique_ptr<WmsLayer> layer) {
  if (!layerTable) WmsAllocLayerTable();
  WmsLayer *added = layer.get();
  added->index = layerCount;
  layerTable[static_cast<size_t>(layerCount)] = added;
  if (lastLayer)
    lastLayer->next = std::move(layer);
  else
    firstLayer = std::move(layer);
  lastLayer = added;
  layerCount++;
  if (layerCount == layerCapacity) WmsGrowLayerTable(layerCapacity + kLayerCapacityStep, 1);
  return added;
}

OgcTextList &COgcWms::WmsNewFormatList() {
  formatLists.push_back(std::make_unique<OgcTextList>());
  return *formatLists.back();
}

WmsService &COgcWms::WmsServiceRecord() {
  if (!service) service = std::make_unique<WmsService>();
  return *service;
}

void COgcWms::WmsInheritLayerProperties() {
  // One pass per property; each visits the nested layers in index order,
  // so a parent is complete before its children. A version-bound pass
  // stops at the first visited layer of another version.
  auto pass = [this](const char *needVersion, auto &&rule) {
    for (int32_t i = 1; i < layerCount; i++) {
      WmsLayer &child = *layerTable[static_cast<size_t>(i)];
      if (child.parent < 0) continue;
      if (needVersion && !VersionIs(child, needVersion)) return;
      rule(child, *layerTable[static_cast<size_t>(child.parent)]);
    }
  };
  pass(nullptr,
       [](WmsLayer &c, const WmsLayer &p) { c.styles.insert(c.styles.end(), p.styles.begin(), p.styles.end()); });
  pass(nullptr, [](WmsLayer &c, const WmsLayer &p) { c.crsCount += AddMissingItems(c.crsList, p.crsList.get()); });
  pass(nullptr, [](WmsLayer &c, const WmsLayer &p) { c.srsCount += AddMissingItems(c.srsList, p.srsList.get()); });
  pass(nullptr, [](WmsLayer &c, const WmsLayer &p) {
    if (c.geographicBoxCount == 0 && p.geographicBoxCount != 0) {
      c.geographicBox = p.geographicBox;
      c.geographicBoxCount = 1;
    }
  });
  pass(nullptr, [](WmsLayer &c, const WmsLayer &p) {
    if (c.latLonBoxCount == 0 && p.latLonBoxCount != 0) {
      c.latLonBox = p.latLonBox;
      c.latLonBoxCount = 1;
    }
  });
  pass("1.3.0", [](WmsLayer &c, const WmsLayer &p) {
    if (c.dimensions.empty() && !p.dimensions.empty()) c.dimensions.push_back(p.dimensions.front());
  });
  pass("1.1.1", [](WmsLayer &c, const WmsLayer &p) {
    for (const WmsDimension &from : p.dimensions) {
      WmsDimension d;
      d.name = from.name;
      d.units = from.units;
      d.unitSymbol = from.unitSymbol;
      c.dimensions.push_back(std::move(d));
    }
  });
  pass("1.1.1", [](WmsLayer &c, const WmsLayer &p) {
    if (c.extents.empty() && !p.extents.empty()) c.extents.push_back(p.extents.front());
  });
  pass(nullptr, [](WmsLayer &c, const WmsLayer &p) {
    if (c.boundingBoxes.empty() && !p.boundingBoxes.empty()) c.boundingBoxes.push_back(p.boundingBoxes.front());
  });
  pass(nullptr, [](WmsLayer &c, const WmsLayer &p) {
    if (c.attributionCount == 0 && p.attributionCount != 0) {
      c.attribution = p.attribution;
      c.attributionCount = 1;
    }
  });
  pass(nullptr, [](WmsLayer &c, const WmsLayer &p) {
    c.authorityUrls.insert(c.authorityUrls.end(), p.authorityUrls.begin(), p.authorityUrls.end());
  });
  WmsFlaggedText WmsLayer::*const flags[] = {&WmsLayer::minScale,   &WmsLayer::maxScale,   &WmsLayer::queryable,
                                             &WmsLayer::cascaded,   &WmsLayer::opaque,     &WmsLayer::noSubsets,
                                             &WmsLayer::fixedWidth, &WmsLayer::fixedHeight};
  for (WmsFlaggedText WmsLayer::*flag : flags)
    pass(nullptr, [flag](WmsLayer &c, const WmsLayer &p) { InheritFlag(c.*flag, p.*flag); });
}
