// What the language methods of both client classes share: finding the
// native request object, the method guard, and the properties common to
// both classes.
#pragma once

#include <string>

#include "ogc_base.hpp"
#include "ogc_module.hpp"

class COgcWcs;
class COgcWms;

namespace jixogc {

// Raises text with JIX_M_OGC_ERRS1 and MSG_LONGJMP.
[[noreturn]] void OgcFail(const char *text);

// Runs a method body: a CCurlException is reported as "CCurlException: "
// and its text, anything else but the core's unwind as the unknown
// exception, both with action. False when something was caught (only seen
// with MSG_INFO: the other actions unwind).
template <class Body> bool OgcGuarded(int action, Body &&body) {
  try {
    body();
    return true;
  } catch (const jix::MessageUnwind &) {
    throw;
  } catch (const CCurlException &e) {
    g_block.raise(M_OGC_ERRS2, action, "CCurlException: ", e.Message());
  } catch (const std::bad_alloc &) {
    JIX_Message(JIX_M_CNTGETMEM, MSG_LONGJMP, "OGC module allocation");
  } catch (...) {
    g_block.raise(M_OGC_ERRS1, action, "Error: Unknown Exception caught.");
  }
  return false;
}

// Marks a request of one object as running, from the method's start to its
// end on every path. A request is refused while another request of the same
// object runs (a status callback may ask for one) and while any transfer
// runs (the module's libcurl handle serves one transfer at a time).
class RequestRun {
 public:
  explicit RequestRun(COgcBase &request);
  ~RequestRun() { request_.requestsRunning--; }
  RequestRun(const RequestRun &) = delete;
  RequestRun &operator=(const RequestRun &) = delete;

 private:
  COgcBase &request_;
};

// INIT and CLEANUP of an object whose own request is running below them
// (called from its status callback) are refused: the request still works
// on the object.
void RefuseWhileRunning(const COgcBase &request);

// The address of the request-object tag of SELF, whose class must be or
// inherit className; refusal raises unableText.
JIX_LONG64 *OgcSlotFromSelf(JIX_VPTR self, const char *className, const char *slotTag, const char *unableText);

// The request object of SELF (WCS class); an object without one (after
// CLEANUP) is refused with "Unable to acquire OGC WCS object".
JIX_LONG64 *OgcWcsFromSelf(JIX_VPTR self);
::COgcWcs &OgcWcsOf(JIX_VPTR self);
// The same for the WMS class ("Unable to acquire OGC WMS object").
JIX_LONG64 *OgcWmsFromSelf(JIX_VPTR self);
::COgcWms &OgcWmsOf(JIX_VPTR self);

// The per-user directory of the application folder (created with its
// README when missing).
std::string OgcUserDir(const char *appDir);
// The CA bundle beside the module libraries.
std::string OgcCaBundle();

}  // namespace jixogc
