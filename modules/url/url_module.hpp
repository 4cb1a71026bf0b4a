// The jix_url module: the class JIXnetURL over CCurl. url_object.cpp holds
// the load, the object's life and properties and the status function;
// url_methods.cpp the transfer methods.
#pragma once

#include <string>

#include "curl_client.hpp"
#include "jix_modframe.hpp"

namespace jixurl {

extern jixmod::MessageBlock g_block;
constexpr int kErrs1 = 0;   // "%N %s"
constexpr int kErrs2 = -1;  // "%N %s %s"

// Raises a text of the module with JIX_M_URL_ERRS1 and MSG_LONGJMP.
[[noreturn]] void Fail(const char *text);

// The object's view: the address of its CURLPTR tag (JIXnetURLGetCurl) and
// its URL tags.
struct UrlSelf {
  JIX_LONG64 *curl_tag = nullptr;
  UCHAR *top = nullptr;
  CCurl *curl() const { return reinterpret_cast<CCurl *>(static_cast<intptr_t>(*curl_tag)); }
  JIX_STRING &tag(JIX_MEMINT offset) const { return *reinterpret_cast<JIX_STRING *>(top + offset); }
  std::string text(JIX_MEMINT offset) const;
};
UrlSelf JIXnetURLGetCurl(JIX_VPTR self);
// The CCurl of SELF; a method on an object without one (after CLEANUP or a
// failed INIT) is refused.
CCurl &NeedCurl(const UrlSelf &s);

// Offsets of the URL tags from JIXNETURL_TOP.
struct UrlLayout {
  JIX_MEMINT scheme, hostname, path, port, query, username, password;
};
extern UrlLayout g_layout;

// Runs a method body: a CCurlException is reported as "CCurlException: "
// and its text, anything else but the core's unwind as the unknown
// exception, both with action. False when something was caught (only seen
// with MSG_INFO, the other actions unwind).
template <class Body> bool Guarded(int action, Body &&body) {
  try {
    body();
    return true;
  } catch (const jix::MessageUnwind &) {
    throw;
  } catch (const CCurlException &e) {
    g_block.raise(kErrs2, action, "CCurlException: ", e.Message());
  } catch (const std::bad_alloc &) {
    JIX_Message(JIX_M_CNTGETMEM, MSG_LONGJMP, "network module allocation");
  } catch (...) {
    g_block.raise(kErrs1, action, "Error: Unknown Exception caught.");
  }
  return false;
}

// A transfer or CLOSECONNECTIONS started from inside a callback function
// is refused before the module handle is touched.
void RefuseNested();

// Marks the client whose transfer method runs. An object destroyed from a
// callback inside that transfer hands its client over to this mark, which
// frees it when the method ends, so the transfer never runs on a freed
// client.
class RunningClient {
 public:
  explicit RunningClient(CCurl &c);
  ~RunningClient();
  RunningClient(const RunningClient &) = delete;
  RunningClient &operator=(const RunningClient &) = delete;
};

void add_transfer_routines(JIX_SYSFUN_DEF2 *functions, JIX_SYSFUN_DEF2 *procedures);

}  // namespace jixurl
