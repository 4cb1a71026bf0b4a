// The methods of the two client classes, as the routine tables name them.
// Functions return a temporary; procedures return nothing.
#pragma once

#include "jix_export.h"

namespace jixogc {

JIX_VPTR WcsDescribeCoverageMethod(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR WcsGetCapabilitiesMethod(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR WcsGetCoverageMethod(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR WcsGetCoverageOfferingMethod(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR WcsGetCoverageOfferingBriefsMethod(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR WcsGetServiceSectionMethod(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR WcsInitMethod(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR WmsGetCapabilitiesMethod(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR WmsGetFeatureInfoMethod(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR WmsGetLayersMethod(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR WmsGetMapMethod(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR WmsGetServiceSectionMethod(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR WmsInitMethod(int argc, JIX_VPTR argv[], char *argk);

void WcsCleanupMethod(int argc, JIX_VPTR argv[], char *argk);
void WcsGetPropertyMethod(int argc, JIX_VPTR argv[], char *argk);
void WcsParseUrlMethod(int argc, JIX_VPTR argv[], char *argk);
void WcsSetPropertyMethod(int argc, JIX_VPTR argv[], char *argk);
void WmsCleanupMethod(int argc, JIX_VPTR argv[], char *argk);
void WmsGetPropertyMethod(int argc, JIX_VPTR argv[], char *argk);
void WmsParseUrlMethod(int argc, JIX_VPTR argv[], char *argk);
void WmsSetPropertyMethod(int argc, JIX_VPTR argv[], char *argk);

// Offsets of the request-object tags (COGCWCSPTR, COGCWMSPTR) from their
// class's TOP tag, known after the load.
JIX_MEMINT WcsSlotOffset();
JIX_MEMINT WmsSlotOffset();

}  // namespace jixogc
