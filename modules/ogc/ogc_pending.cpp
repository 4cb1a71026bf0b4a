// Methods of the client classes that this library does not hold yet. Each
// one raises "Internal error: %s." naming itself, so that no call can
// mistake the absence for success. The owning code replaces the definition
// here when it lands; the declarations (ogc_routines.hpp) keep their final
// names and signatures.
#include <exception>
#include <string>

#include "ogc_routines.hpp"

namespace jixogc {

namespace {

[[noreturn]] void NotYetAvailable(const char *routine) {
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, (std::string(routine) + " is not available in this build").c_str());
  std::terminate();  // MSG_LONGJMP does not return
}

}  // namespace

#define JIX_OGC_PENDING_FUNCTION(fn, name) \
  JIX_VPTR fn(int, JIX_VPTR[], char *) { NotYetAvailable(name); }
#define JIX_OGC_PENDING_PROCEDURE(fn, name) \
  void fn(int, JIX_VPTR[], char *) { NotYetAvailable(name); }

JIX_OGC_PENDING_FUNCTION(WmsGetCapabilitiesMethod, "JIXNETOGCWMS::GETCAPABILITIES")
JIX_OGC_PENDING_FUNCTION(WmsGetFeatureInfoMethod, "JIXNETOGCWMS::GETFEATUREINFO")
JIX_OGC_PENDING_FUNCTION(WmsGetLayersMethod, "JIXNETOGCWMS::GETLAYERS")
JIX_OGC_PENDING_FUNCTION(WmsGetMapMethod, "JIXNETOGCWMS::GETMAP")
JIX_OGC_PENDING_FUNCTION(WmsGetServiceSectionMethod, "JIXNETOGCWMS::GETSERVICESECTION")
JIX_OGC_PENDING_FUNCTION(WmsInitMethod, "JIXNETOGCWMS::INIT")

JIX_OGC_PENDING_PROCEDURE(WmsCleanupMethod, "JIXNETOGCWMS::CLEANUP")
JIX_OGC_PENDING_PROCEDURE(WmsGetPropertyMethod, "JIXNETOGCWMS::GETPROPERTY")
JIX_OGC_PENDING_PROCEDURE(WmsParseUrlMethod, "JIXNETOGCWMS::PARSEURL")
JIX_OGC_PENDING_PROCEDURE(WmsSetPropertyMethod, "JIXNETOGCWMS::SETPROPERTY")

#undef JIX_OGC_PENDING_FUNCTION
#undef JIX_OGC_PENDING_PROCEDURE

}  // namespace jixogc
