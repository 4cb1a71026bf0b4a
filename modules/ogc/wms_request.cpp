// COgcWms's requests: GetCapabilities (parsed into the store and completed
// by inheritance), GetMap and GetFeatureInfo, each sent as an HTTP GET with
// a key-value query and written to its answer file.
#include <strings.h>

#include <cstdio>
#include <string>

#include "ogc_module.hpp"
#include "wms_sax.hpp"
#include "wms_store.hpp"

namespace {
void SetName(std::string &field, const char *name, const char *refusal) {
  if (!name || !*name) throw CCurlException(refusal);
  field = name;
}
}  // namespace

COgcWms::COgcWms() {
  version = "1.1.1";
  CurlSetStatusCallback(&jixogc::OgcStatusCallback);
}

COgcWms::~COgcWms() { WmsRelease(); }

int COgcWms::WmsRelease() {
  capabilitiesFilename.clear();
  mapFilename.clear();
  featureInfoFilename.clear();
  CurlSetCallbackFunction(nullptr);
  WmsClearCapabilities();
  layerTable.reset();
  layerCapacity = 0;
  return 1;
}

void COgcWms::WmsSetCapabilitiesFilename(const char *name) {
  SetName(capabilitiesFilename, name, "Error: Capabilities Filename can not be null.");
}
void COgcWms::WmsSetMapFilename(const char *name) {
  SetName(mapFilename, name, "Error: Map Filename can not be null.");
}
void COgcWms::WmsSetFeatureInfoFilename(const char *name) {
  SetName(featureInfoFilename, name, "Error: Feature Info Filename can not be null.");
}

void COgcWms::WmsGetCapabilities(const char *fromFile, const char *fromUrl, int schemaChecking, int validationMode,
                                 int disableInheritance) {
  WmsClearCapabilities();
  if (!layerTable) WmsAllocLayerTable();
  const std::string query = "Version=" + version + "&Service=WMS&Request=GetCapabilities";
  COgcWmsSaxCapHandler handler(this);
  if (!ReadCapabilities(&handler, query, capabilitiesFilename, fromFile, fromUrl, schemaChecking, validationMode))
    return;
  layerCursor = firstLayer.get();
  if (!disableInheritance) WmsInheritLayerProperties();
  char text[64];
  std::snprintf(text, sizeof text, "Number of layers found: %d.", layerCount);
  ReportStatus(text);
  ReportStatus("Get Capabilites request completed.");
}

void COgcWms::WmsGetMap(const char *request) {
  WmsClearExceptionTexts();
  requestBuffer[0] = '\0';
  responsePath[0] = '\0';
  SendQuery("Version=" + version + "&Service=WMS&Request=GetMap&" + std::string(request ? request : ""),
            mapFilename);
  std::string path = CheckedResponse("Error: failed to get a Map.",
                                     "Error: Get Map request failed to retrieve a data file.",
                                     "Map file written to: ");
  const char *e = CurlGetFileExtension();
  std::string extension = e ? e : "";
  if (CurlFindNoCase(extension.size(), extension.c_str(), "xml", 0)) {
    COgcWmsSaxCapHandler handler(this);
    ParseXmlFile(&handler, path.c_str(), 0, 0);
    throw CCurlException("Error: Recieved an XML file instead of a Map.", extension.c_str());
  }
  FailOnHtml();
  ReportStatus("Get Map request completed.");
}

void COgcWms::WmsGetFeatureInfo(const char *request) {
  WmsClearExceptionTexts();
  requestBuffer[0] = '\0';
  responsePath[0] = '\0';
  SendQuery("Version=" + version + "&Service=WMS&Request=GetFeatureInfo&" + std::string(request ? request : ""),
            featureInfoFilename);
  CheckedResponse("Error: failed to get a Feature Info.",
                  "Error: GetFeatureInfo request failed to retrieve a data file.", "Feature Info file written to: ");
  ReportStatus("Get Feature Info request completed.");
}
