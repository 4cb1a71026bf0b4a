// The OGC clients' readers of a server's XML answers, without any network:
// the first byte picks the document kind by its value modulo 4 (so the
// digits '0' to '3' in the seeds): WCS capabilities, WCS coverage
// description, WMS capabilities with the inheritance pass, or WMS
// capabilities read first without it and then again with it. The rest is
// written to a file and read the way the request objects read a downloaded
// answer (the file given as the response, no DTD, no schema). A refusal is
// a thrown CCurlException with a whole text, never anything else; whatever
// was read is then walked through the accessors the methods use, and must
// hold together (counts, indices, parents, list chains).
//
// The status bridge into the language is replaced here by a stand-in that
// only checks the texts it is handed, so that the core is not needed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ogc_module.hpp"
#include "wcs_request.hpp"
#include "wms_store.hpp"

namespace jixogc {

bool g_xmlPlatformReady = false;

int OgcStatusCallback(const char *, uint32_t, const char *text, const CurlProgress *) {
  if (text) (void)std::strlen(text);
  return 1;
}

void OgcInfoMessage(const char *text) {
  if (text) (void)std::strlen(text);
}

}  // namespace jixogc

namespace {

[[noreturn]] void fault(const char *what) {
  std::fprintf(stderr, "fuzz_ogc: %s\n", what);
  std::abort();
}

std::string scratch() {
  const char *dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/jix_fuzz_ogc_" + std::to_string(::getpid()) + ".xml";
}

void write(const std::string &path, const uint8_t *data, size_t size) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) fault("cannot write the scratch file");
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// Walks a list to its end; a chain longer than limit is a loop.
int walk(const OgcTextItem *item, long limit = 1L << 24) {
  int n = 0;
  for (; item; item = item->next.get()) {
    (void)item->text.size();
    if (++n > limit) fault("text list does not end");
  }
  return n;
}

void checkWcs(COgcWcs &wcs) {
  if (wcs.briefCount < 0 || static_cast<size_t>(wcs.briefCount) > wcs.briefs.size())
    fault("brief count outside the briefs");
  wcs.WcsSkipBriefs(0);
  size_t seen = 0;
  while (const WcsBrief *b = wcs.WcsNextBrief()) {
    walk(b->keywords.get());
    seen++;
  }
  if (seen != wcs.briefs.size()) fault("brief cursor missed briefs");
  if (wcs.serviceSection) walk(wcs.serviceSection->keywords.get());
  if (wcs.offeringCount < 0 || static_cast<size_t>(wcs.offeringCount) > wcs.offerings.size())
    fault("offering count outside the offerings");
  for (long i = 0; i < wcs.offeringCount; i++) {
    const WcsOffering &o = wcs.WcsGetCoverageOffering(i);
    for (const WcsGrid &g : o.grids) {
      walk(g.axisNames.get());
      walk(g.offsetVectors.get());
    }
    for (const WcsAxisDescription &a : o.axisDescriptions) walk(a.singleValues.get());
    walk(o.rangeSet.nullSingleValues.get());
    walk(o.supportedCrss.requestResponse.get());
    walk(o.supportedCrss.request.get());
    walk(o.supportedCrss.response.get());
    walk(o.supportedCrss.native.get());
    walk(o.formats.get());
    walk(o.interpolationMethods.get());
    for (int g = -1; g < COgcWcs::WcsGridCount(o) + 1; g++) {
      if (COgcWcs::WcsMaxAxisNames(o, g) < 0 || COgcWcs::WcsMaxOffsetVectors(o, g) < 0) fault("negative list size");
    }
    for (int a = -1; a < COgcWcs::WcsAxisDescriptionCount(o) + 1; a++) {
      if (COgcWcs::WcsMaxSingleValues(o, a) < 0 || COgcWcs::WcsMaxIntervals(o, a) < 0) fault("negative list size");
    }
  }
}

void checkWms(COgcWms &wms) {
  const int32_t count = wms.WmsGetLayerCount();
  if (count < 0 || count > wms.WmsGetLayerCapacity()) fault("layer count outside the layer table");
  if (WmsService *s = wms.WmsGetService()) {
    if (walk(s->keywords.get()) < s->keywordCount) fault("service keyword count past its list");
  }
  for (int32_t i = 0; i < count; i++) {
    const WmsLayer *l = wms.WmsGetLayer(i);
    if (!l) fault("layer slot empty");
    if (l->index != i) fault("layer index is not its slot");
    if (l->parent < -1 || l->parent >= i) fault("layer parent not an earlier layer");
    if (walk(l->mapFormats) < l->mapFormatCount) fault("map format count past its list");
    if (walk(l->featureFormats) < l->featureFormatCount) fault("feature format count past its list");
    if (walk(l->keywords.get()) < l->keywordCount) fault("keyword count past its list");
    if (walk(l->srsList.get()) < l->srsCount) fault("SRS count past its list");
    if (walk(l->crsList.get()) < l->crsCount) fault("CRS count past its list");
    for (int32_t n = 0; n <= l->BoundingBoxCount(); n++) {
      if ((wms.WmsGetBoundingBox(i, n) == nullptr) != (n == l->BoundingBoxCount())) fault("bounding box lookup");
    }
    for (int32_t n = 0; n <= l->StyleCount(); n++) {
      if ((wms.WmsGetStyle(i, n) == nullptr) != (n == l->StyleCount())) fault("style lookup");
    }
    (void)wms.WmsGetExtent(i, l->ExtentCount());
    (void)wms.WmsGetDimension(i, l->DimensionCount());
    (void)wms.WmsGetAuthorityUrl(i, l->AuthorityUrlCount());
    (void)wms.WmsGetIdentifier(i, l->IdentifierCount());
    (void)wms.WmsGetMetadataUrl(i, l->MetadataUrlCount());
    (void)wms.WmsGetDataUrl(i, l->DataUrlCount());
    (void)wms.WmsGetFeatureListUrl(i, l->FeatureListUrlCount());
  }
  wms.WmsRewindLayers(0);
  int32_t seen = 0;
  while (wms.WmsNextLayer()) {
    if (++seen > count) fault("layer chain longer than the layer count");
  }
  if (seen != count) fault("layer chain shorter than the layer count");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  static const std::string path = scratch();
  const int mode = data[0] % 4;
  write(path, data + 1, size - 1);
  try {
    if (mode < 2) {
      COgcWcs wcs;
      try {
        if (mode == 0)
          wcs.WcsGetCapabilities(path.c_str(), nullptr, 0, 0);
        else
          wcs.WcsDescribeCoverage(nullptr, 0, path.c_str(), 0, 0);
      } catch (const CCurlException &e) {
        (void)std::strlen(e.Message());
      }
      // What was read before a refusal stays and is reached the same way.
      checkWcs(wcs);
    } else {
      // Mode 3 reads the document without the inheritance pass, then again
      // with it into the same store, as a repeated request does.
      COgcWms wms;
      for (int pass = mode == 3 ? 0 : 1; pass < 2; pass++) {
        try {
          wms.WmsGetCapabilities(path.c_str(), nullptr, 0, 0, pass == 0);
        } catch (const CCurlException &e) {
          (void)std::strlen(e.Message());
        }
        checkWms(wms);
      }
    }
  } catch (const CCurlException &e) {
    (void)std::strlen(e.Message());
  }
  return 0;
}
