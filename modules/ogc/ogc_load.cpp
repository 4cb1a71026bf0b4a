// The load of jix_ogc: the two client classes, the message block, the
// module's libcurl handle and the routine tables; the session reset of the
// module and of its objects.
#include <cstring>
#include <vector>

#include "ogc_base.hpp"
#include "ogc_module.hpp"
#include "ogc_routines.hpp"

namespace jixogc {

namespace {

using jixmod::end_of_tags;
using jixmod::kKeywords;
using jixmod::routine;
using jixmod::tag;

// The native-object tag of each class: its offset from the class's TOP tag.
JIX_MEMINT g_wcsSlot = 0;
JIX_MEMINT g_wmsSlot = 0;

JIX_MEMINT SlotOffset(JIX_STRUCT_DEF *sdef, const char *top, const char *slot) {
  return JIX_StructTagInfoByName(sdef, slot, MSG_LONGJMP, nullptr) -
         JIX_StructTagInfoByName(sdef, top, MSG_LONGJMP, nullptr);
}

// A session reset frees the request object as CLEANUP does.
void FreeRequest(JIX_HEAPVAR *hv, const char *className, JIX_MEMINT slot, const char *event) {
  if (!hv) return;
  UCHAR *top = JIX_ObjGetInstanceData(nullptr, hv->hvid, className, 0);
  if (!top) return;
  JIX_LONG64 address = 0;
  std::memcpy(&address, top + slot, sizeof address);
  if (!address) return;
  std::memset(top + slot, 0, sizeof address);
  delete reinterpret_cast<COgcBase *>(static_cast<intptr_t>(address));
  jixmod::count_event(event);
}

void WcsSessionReset(JIX_HEAPVAR *hv) { FreeRequest(hv, "JIXNETOGCWCS", g_wcsSlot, "wcs_freed_at_reset"); }
void WmsSessionReset(JIX_HEAPVAR *hv) { FreeRequest(hv, "JIXNETOGCWMS", g_wmsSlot, "wms_freed_at_reset"); }

// The routine records, in the order of the description file.
JIX_SYSFUN_DEF2 g_functions[] = {
    routine(WcsDescribeCoverageMethod, "JIXNETOGCWCS::DESCRIBECOVERAGE", 1, 1, kKeywords),
    routine(WcsGetCapabilitiesMethod, "JIXNETOGCWCS::GETCAPABILITIES", 1, 1, kKeywords),
    routine(WcsGetCoverageMethod, "JIXNETOGCWCS::GETCOVERAGE", 2, 2, kKeywords),
    routine(WcsGetCoverageOfferingMethod, "JIXNETOGCWCS::GETCOVERAGEOFFERING", 1, 1, kKeywords),
    routine(WcsGetCoverageOfferingBriefsMethod, "JIXNETOGCWCS::GETCOVERAGEOFFERINGBRIEFS", 1, 1, kKeywords),
    routine(WcsGetServiceSectionMethod, "JIXNETOGCWCS::GETSERVICESECTION", 1, 1, kKeywords),
    routine(WcsInitMethod, "JIXNETOGCWCS::INIT", 1, 1, kKeywords),
    routine(WmsGetCapabilitiesMethod, "JIXNETOGCWMS::GETCAPABILITIES", 1, 1, kKeywords),
    routine(WmsGetFeatureInfoMethod, "JIXNETOGCWMS::GETFEATUREINFO", 2, 2, kKeywords),
    routine(WmsGetLayersMethod, "JIXNETOGCWMS::GETLAYERS", 1, 1, kKeywords),
    routine(WmsGetMapMethod, "JIXNETOGCWMS::GETMAP", 2, 2, kKeywords),
    routine(WmsGetServiceSectionMethod, "JIXNETOGCWMS::GETSERVICESECTION", 1, 1, kKeywords),
    routine(WmsInitMethod, "JIXNETOGCWMS::INIT", 1, 1, kKeywords),
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    routine(WcsCleanupMethod, "JIXNETOGCWCS::CLEANUP", 1, 1),
    routine(WcsGetPropertyMethod, "JIXNETOGCWCS::GETPROPERTY", 1, 1, kKeywords),
    routine(WcsParseUrlMethod, "JIXNETOGCWCS::PARSEURL", 2, 2),
    routine(WcsSetPropertyMethod, "JIXNETOGCWCS::SETPROPERTY", 1, 1, kKeywords),
    routine(WmsCleanupMethod, "JIXNETOGCWMS::CLEANUP", 1, 1),
    routine(WmsGetPropertyMethod, "JIXNETOGCWMS::GETPROPERTY", 1, 1, kKeywords),
    routine(WmsParseUrlMethod, "JIXNETOGCWMS::PARSEURL", 2, 2),
    routine(WmsSetPropertyMethod, "JIXNETOGCWMS::SETPROPERTY", 1, 1, kKeywords),
};

int Load() {
  jixmod::note_load();
  // 1. The classes, neither with a superclass; the request objects of
  // both are freed when a session reset frees their objects.
  JIX_STRUCT_TAG_DEF wcsTags[] = {tag("JIXNETOGCWCS_TOP", JIX_TYP_LONG64), tag("COGCWCSPTR", JIX_TYP_LONG64),
                                  tag("JIXNETOGCWCS_BOTTOM", JIX_TYP_LONG64), end_of_tags()};
  JIX_STRUCT_TAG_DEF wmsTags[] = {tag("JIXNETOGCWMS_TOP", JIX_TYP_LONG64), tag("COGCWMSPTR", JIX_TYP_LONG64),
                                  tag("JIXNETOGCWMS_BOTTOM", JIX_TYP_LONG64), end_of_tags()};
  g_wcsDef = jixmod::define_class("JIXNETOGCWCS", wcsTags);
  g_wmsDef = jixmod::define_class("JIXNETOGCWMS", wmsTags);
  g_wcsSlot = SlotOffset(g_wcsDef, "JIXNETOGCWCS_TOP", "COGCWCSPTR");
  g_wmsSlot = SlotOffset(g_wmsDef, "JIXNETOGCWMS_TOP", "COGCWMSPTR");
  JIX_ObjSetSessionResetFunc(g_wcsDef, WcsSessionReset);
  JIX_ObjSetSessionResetFunc(g_wmsDef, WmsSessionReset);
  // 2. The XML platform is initialised again at the first parse.
  g_xmlPlatformReady = false;
  // 3. The module's libcurl handle; the interrupt key cancels a transfer.
  if (!CurlModuleHandle() && !CurlGlobalInit()) return 0;
  CurlSetInterruptTest(jixmod::interrupt_requested);
  // 4. The message block.
  if (!DefineMessageBlock()) return 0;
  // 5. The routines.
  return jixmod::register_routines(g_functions, static_cast<int>(sizeof g_functions / sizeof g_functions[0]),
                                   g_procedures, static_cast<int>(sizeof g_procedures / sizeof g_procedures[0]));
}

}  // namespace

JIX_MEMINT WcsSlotOffset() { return g_wcsSlot; }
JIX_MEMINT WmsSlotOffset() { return g_wmsSlot; }

}  // namespace jixogc

extern "C" JIX_EXPORT int JIX_Load(void) {
  try {
    return jixogc::Load();
  } catch (const jix::MessageUnwind &) {
    throw;
  } catch (...) {
    return 0;
  }
}

// A session reset makes the module's libcurl handle anew; libcurl counts
// global initialisations, so jix_url's handle is not disturbed.
extern "C" JIX_EXPORT int JIX_ResetSession(void) {
  CurlGlobalCleanup();
  return CurlGlobalInit();
}
