// The SAX handler of WMS capabilities documents (1.1.0, 1.1.1, 1.3.0) and
// of the OGC exception documents a server sends instead; it fills the store
// of its COgcWms and the exception texts of the request base.
#pragma once

#include <string>
#include <vector>

#include "ogc_base.hpp"
#include "wms_store.hpp"

// The handler base: the error handling and the text operations of the WCS
// handlers, bound to a WMS request.
class COgcWmsSaxHelper : public COgcWcsSaxHelper {
 public:
  explicit COgcWmsSaxHelper(COgcWms *wms) : COgcWcsSaxHelper(wms), wms(wms) {}

  // The root's version and update-sequence attributes; throws (after the
  // status report) when the version is missing or not one this client
  // reads.
  void WmsCheckVersion(const xercesc::Attributes &attributes);

  COgcWms *wms;
  int32_t urlKind = 0;
};

class COgcWmsSaxCapHandler : public COgcWmsSaxHelper {
 public:
  explicit COgcWmsSaxCapHandler(COgcWms *wms) : COgcWmsSaxHelper(wms) {}

  void startElement(const XMLCh *uri, const XMLCh *localName, const XMLCh *qName,
                    const xercesc::Attributes &attributes) override;
  void endElement(const XMLCh *uri, const XMLCh *localName, const XMLCh *qName) override;
  void characters(const XMLCh *chars, XMLSize_t length) override;

  // The index of the last layer of the chain whose level is level, or -1.
  int32_t WmsFindParentLayer(int32_t level) const;

  WmsLayer *currentLayer = nullptr;
  int32_t depth = 0;
  int32_t mapFormatCount = 0;
  OgcTextList *mapFormats = nullptr;
  int32_t featureFormatCount = 0;
  OgcTextList *featureFormats = nullptr;

 private:
  void StartLayer(const xercesc::Attributes &attributes);
  void LayerElement(const std::string &n, const xercesc::Attributes &attributes);
  void ServiceElement(const std::string &n, const xercesc::Attributes &attributes);
  // Closes the open block: back to the state of the layer it is in.
  void EndBlock();
  std::string *Target();
  void Deliver();

  // A place in one list: the list and the item last made in it. Every list
  // the handler fills has a place of its own, and a place is only used on
  // the list it was taken from, so that an item never goes after one of
  // another list however the elements of a document nest.
  struct ListPlace {
    const OgcTextList *list = nullptr;
    OgcTextItem *item = nullptr;
  };
  // Makes an empty item at the end of list; place then holds it.
  static void AppendAt(OgcTextList &list, ListPlace &place);
  // The text of the item place holds when place is one of list, else null.
  static std::string *TextAt(const OgcTextList &list, const ListPlace &place);

  std::vector<WmsLayer *> openLayers_;  // the open Layer elements, innermost last
  ListPlace layerKeyword_, srs_, crs_, serviceKeyword_, mapFormat_, featureFormat_;
  std::string text_;  // the pieces of the open element's text, joined
};
