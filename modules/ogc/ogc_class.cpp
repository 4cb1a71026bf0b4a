// The language side of the client classes: finding the request object of
// SELF, INIT, CLEANUP, PARSEURL, GETPROPERTY and SETPROPERTY of
// JIXnetOGCWCS and JIXnetOGCWMS with their property tables, the per-user
// directory of the downloaded files and the CA bundle.
#include "ogc_class.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ogc_methods.hpp"
#include "ogc_routines.hpp"
#include "wcs_request.hpp"
#include "wms_store.hpp"

namespace jixogc {

void OgcFail(const char *text) { g_block.fail(M_OGC_ERRS1, text); }

JIX_LONG64 *OgcSlotFromSelf(JIX_VPTR self, const char *className, const char *slotTag, const char *unableText) {
  if (self->type != JIX_TYP_OBJREF || (self->flags & JIX_VAR_NOSCALAR_MASK))
    JIX_MessageVE_REQOBJREF(self, MSG_LONGJMP);
  JIX_VPTR inst = JIX_ObjReference(self);
  JIX_STRUCT_DEF *sdef = inst ? inst->value.s.sdef : nullptr;
  if (!sdef || !sdef->object ||
      !JIX_ObjContainsClassByStr(sdef->object, className, static_cast<int>(std::strlen(className)), 1, MSG_RET))
    OgcFail(unableText);
  JIX_MEMINT at = JIX_StructTagInfoByName(sdef, slotTag, MSG_LONGJMP, nullptr);
  return reinterpret_cast<JIX_LONG64 *>(inst->value.s.arr->data + at);
}

JIX_LONG64 *OgcWcsFromSelf(JIX_VPTR self) {
  return OgcSlotFromSelf(self, "JIXnetOGCWCS", "COGCWCSPTR", "Unable to acquire OGC WCS object");
}

COgcWcs &OgcWcsOf(JIX_VPTR self) {
  JIX_LONG64 *slot = OgcWcsFromSelf(self);
  if (!*slot) OgcFail("Unable to acquire OGC WCS object");
  return *reinterpret_cast<COgcWcs *>(static_cast<intptr_t>(*slot));
}

JIX_LONG64 *OgcWmsFromSelf(JIX_VPTR self) {
  return OgcSlotFromSelf(self, "JIXnetOGCWMS", "COGCWMSPTR", "Unable to acquire OGC WMS object");
}

COgcWms &OgcWmsOf(JIX_VPTR self) {
  JIX_LONG64 *slot = OgcWmsFromSelf(self);
  if (!*slot) OgcFail("Unable to acquire OGC WMS object");
  return *reinterpret_cast<COgcWms *>(static_cast<intptr_t>(*slot));
}

RequestRun::RequestRun(COgcBase &request) : request_(request) {
  if (request.requestsRunning > 0 || CurlTransferRunning()) OgcFail("Error: A request is already in progress.");
  request.requestsRunning++;
}

void RefuseWhileRunning(const COgcBase &request) {
  if (request.requestsRunning > 0) OgcFail("Error: A request is already in progress.");
}

std::string OgcUserDir(const char *appDir) {
  jixmod::Temp author(JIX_StrToSTRING("jix"));
  jixmod::Temp authorDesc(JIX_StrToSTRING("OGC"));
  jixmod::Temp app(JIX_StrToSTRING(appDir));
  jixmod::Temp appDesc(JIX_StrToSTRING("ogc file store"));
  jixmod::Temp readme(
      JIX_StrToSTRING("\nThis directory is used to hold ogc related files downloaded by a specific user. \n\n"));
  jixmod::Temp readmeVersion(JIX_StrToSTRING("1.00"));
  JIX_VPTR argv[6] = {author.get(), authorDesc.get(), app.get(), appDesc.get(), readme.get(), readmeVersion.get()};
  jixmod::Temp dir(JIX_AppUserDir(6, argv, nullptr));
  const JIX_STRING &s = dir.get()->value.str;
  std::string path = s.slen ? std::string(s.s, static_cast<size_t>(s.slen)) : std::string();
  if (path.size() > 1023) path.resize(1023);
  return path;
}

std::string OgcCaBundle() {
  const JIX_STRING *dir = JIX_SysvDirFunc();
  std::string root = dir && dir->slen ? std::string(dir->s, static_cast<size_t>(dir->slen)) : std::string();
  static const char *const kSub[] = {"bin", "bin.x86_64"};
  char path[1025] = {};
  JIX_FilePathFromRoot(0, path, root.c_str(), "ca-bundle", "crt", 2, kSub);
  return path;
}

namespace {

// ---- Properties --------------------------------------------------------------

// The rows of both classes' tables. The three rows of the service version
// and the second and third response files are WCS_VERSION,
// DESCRIBE_COVERAGE_FILENAME and COVERAGE_FILENAME for the WCS class and
// WMS_VERSION, MAP_FILENAME and FEATURE_INFO_FILENAME for the WMS class.
enum Prop {
  pAuthentication,
  pCallbackData,
  pCallbackFunction,
  pCapabilitiesFilename,
  pConnectTimeout,
  pContentType,
  pThirdFilename,
  pSecondFilename,
  pEncode,
  pHeaders,
  pLastFile,
  pPassword,
  pProxyAuthentication,
  pProxyHostname,
  pProxyPassword,
  pProxyPort,
  pProxyUsername,
  pResponseHeader,
  pSslCertificateFile,
  pSslVerifyHost,
  pSslVerifyPeer,
  pTimeout,
  pUrlHostname,
  pUrlPath,
  pUrlPort,
  pUrlQueryPrefix,
  pUrlQuerySuffix,
  pUrlScheme,
  pUsername,
  pVerbose,
  pVersion,
  pCount
};

using PropNames = std::array<const char *, pCount>;

// clang-format off
const PropNames kWcsNames = {
    "AUTHENTICATION", "CALLBACK_DATA", "CALLBACK_FUNCTION", "CAPABILITIES_FILENAME", "CONNECT_TIMEOUT",
    "CONTENT_TYPE", "COVERAGE_FILENAME", "DESCRIBE_COVERAGE_FILENAME", "ENCODE", "HEADERS", "LAST_FILE",
    "PASSWORD", "PROXY_AUTHENTICATION", "PROXY_HOSTNAME", "PROXY_PASSWORD", "PROXY_PORT", "PROXY_USERNAME",
    "RESPONSE_HEADER", "SSL_CERTIFICATE_FILE", "SSL_VERIFY_HOST", "SSL_VERIFY_PEER", "TIMEOUT", "URL_HOSTNAME",
    "URL_PATH", "URL_PORT", "URL_QUERY_PREFIX", "URL_QUERY_SUFFIX", "URL_SCHEME", "USERNAME", "VERBOSE",
    "WCS_VERSION"};
// clang-format on

// clang-format off
const PropNames kWmsNames = {
    "AUTHENTICATION", "CALLBACK_DATA", "CALLBACK_FUNCTION", "CAPABILITIES_FILENAME", "CONNECT_TIMEOUT",
    "CONTENT_TYPE", "FEATURE_INFO_FILENAME", "MAP_FILENAME", "ENCODE", "HEADERS", "LAST_FILE",
    "PASSWORD", "PROXY_AUTHENTICATION", "PROXY_HOSTNAME", "PROXY_PASSWORD", "PROXY_PORT", "PROXY_USERNAME",
    "RESPONSE_HEADER", "SSL_CERTIFICATE_FILE", "SSL_VERIFY_HOST", "SSL_VERIFY_PEER", "TIMEOUT", "URL_HOSTNAME",
    "URL_PATH", "URL_PORT", "URL_QUERY_PREFIX", "URL_QUERY_SUFFIX", "URL_SCHEME", "USERNAME", "VERBOSE",
    "WMS_VERSION"};
// clang-format on

// The order in which SETPROPERTY (and INIT) apply what was given.
const Prop kSetOrder[] = {
    pCallbackFunction, pCallbackData,         pHeaders,           pUrlScheme,     pUrlHostname,
    pUrlPort,          pProxyHostname,        pProxyPort,         pUrlPath,       pUrlQueryPrefix,
    pUrlQuerySuffix,   pCapabilitiesFilename, pSecondFilename,    pThirdFilename, pEncode,
    pTimeout,          pConnectTimeout,       pVersion,           pUsername,      pPassword,
    pAuthentication,   pProxyAuthentication,  pProxyPassword,     pProxyUsername, pVerbose,
    pSslVerifyPeer,    pSslVerifyHost,        pSslCertificateFile};

// The order in which GETPROPERTY fills what was asked for.
const Prop kGetOrder[] = {pCallbackFunction, pCallbackData,
                          pHeaders,          pResponseHeader,
                          pUrlHostname,      pUrlPort,
                          pProxyHostname,    pProxyPort,
                          pUrlPath,          pUrlQueryPrefix,
                          pUrlQuerySuffix,   pLastFile,
                          pConnectTimeout,   pContentType,
                          pUrlScheme,        pTimeout,
                          pVersion,          pCapabilitiesFilename,
                          pSecondFilename,   pThirdFilename,
                          pProxyUsername,    pProxyAuthentication,
                          pAuthentication,   pUsername,
                          pEncode,           pSslVerifyPeer,
                          pSslVerifyHost,    pSslCertificateFile,
                          pVerbose};

// The caller's variables, one slot per table row.
struct PropKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int given[pCount];
  JIX_VPTR value[pCount];
};

// A keyword table of the given rows, sorted by their names; row i of the
// table stands for the property rows[i].
struct PropTable {
  std::vector<Prop> rows;
  std::vector<JIX_KW_ITEM> items;
  PropTable(const PropNames &names, const Prop *order, size_t n, int kind) : rows(order, order + n) {
    std::sort(rows.begin(), rows.end(), [&](Prop a, Prop b) { return std::strcmp(names[a], names[b]) < 0; });
    for (size_t i = 0; i < rows.size(); i++)
      items.push_back(JIX_KW_ITEM{names[rows[i]], 0, 1, kind | JIX_KW_ZERO,
                                  reinterpret_cast<void *>(offsetof(PropKw, given) + sizeof(int) * i),
                                  reinterpret_cast<void *>(offsetof(PropKw, value) + sizeof(JIX_VPTR) * i)});
    items.push_back(JIX_KW_ITEM{nullptr, 0, 0, 0, nullptr, nullptr});
  }
  int row(Prop p) const {
    auto it = std::find(rows.begin(), rows.end(), p);
    return it != rows.end() ? static_cast<int>(it - rows.begin()) : -1;
  }
};

template <size_t N> PropTable MakeTable(const PropNames &names, const Prop (&order)[N], int kind) {
  return PropTable(names, order, N, kind);
}

// What differs between the two classes.
struct WcsClass {
  using Request = COgcWcs;
  static const PropTable &SetTable() {
    static const PropTable t = MakeTable(kWcsNames, kSetOrder, JIX_KW_VIN);
    return t;
  }
  static const PropTable &GetTable() {
    static const PropTable t = MakeTable(kWcsNames, kGetOrder, JIX_KW_OUT);
    return t;
  }
  static JIX_LONG64 *Slot(JIX_VPTR self) { return OgcWcsFromSelf(self); }
  static Request &Of(JIX_VPTR self) { return OgcWcsOf(self); }
  static void SetFile(Request &w, Prop p, const char *name) {
    if (p == pCapabilitiesFilename) w.WcsSetCapabilitiesFilename(name);
    if (p == pSecondFilename) w.WcsSetDescribeCoverageFilename(name);
    if (p == pThirdFilename) w.WcsSetCoverageFilename(name);
  }
  static const std::string &File(const Request &w, Prop p) {
    return p == pCapabilitiesFilename ? w.CapabilitiesFilename()
           : p == pSecondFilename     ? w.DescribeCoverageFilename()
                                      : w.CoverageFilename();
  }
  static void SetVersion(Request &w, const char *text) { w.WcsSetVersion(text); }
  static void Release(Request &w) { w.WcsReset(); }
  // A new request object with its response files in the per-user directory.
  static std::unique_ptr<Request> Make() {
    std::unique_ptr<Request> made;
    try {
      made = std::make_unique<Request>();
    } catch (const std::bad_alloc &) {
      OgcFail("Error: new memory allocation on COgcWcs failed");
    }
    return made;
  }
  static void Defaults(Request &w) {
    const std::string dir = OgcUserDir("ogc_user_files_wcs");
    w.WcsSetCapabilitiesFilename((dir + "/cap").c_str());
    w.WcsSetDescribeCoverageFilename((dir + "/descov").c_str());
    w.WcsSetCoverageFilename((dir + "/cov").c_str());
  }
};

struct WmsClass {
  using Request = COgcWms;
  static const PropTable &SetTable() {
    static const PropTable t = MakeTable(kWmsNames, kSetOrder, JIX_KW_VIN);
    return t;
  }
  static const PropTable &GetTable() {
    static const PropTable t = MakeTable(kWmsNames, kGetOrder, JIX_KW_OUT);
    return t;
  }
  static JIX_LONG64 *Slot(JIX_VPTR self) { return OgcWmsFromSelf(self); }
  static Request &Of(JIX_VPTR self) { return OgcWmsOf(self); }
  static void SetFile(Request &w, Prop p, const char *name) {
    if (p == pCapabilitiesFilename) w.WmsSetCapabilitiesFilename(name);
    if (p == pSecondFilename) w.WmsSetMapFilename(name);
    if (p == pThirdFilename) w.WmsSetFeatureInfoFilename(name);
  }
  static const std::string &File(const Request &w, Prop p) {
    return p == pCapabilitiesFilename ? w.WmsGetCapabilitiesFilename()
           : p == pSecondFilename     ? w.WmsGetMapFilename()
                                      : w.WmsGetFeatureInfoFilename();
  }
  static void SetVersion(Request &w, const char *text) { w.WmsSetVersion(text); }
  static void Release(Request &w) { w.WmsRelease(); }
  static std::unique_ptr<Request> Make() {
    std::unique_ptr<Request> made;
    try {
      made = std::make_unique<Request>();
    } catch (const std::bad_alloc &) {
      OgcFail("Error: new memory allocation on COgcWms failed");
    }
    return made;
  }
  static void Defaults(Request &w) {
    const std::string dir = OgcUserDir("ogc_user_files_wms");
    w.WmsSetCapabilitiesFilename((dir + "/cap").c_str());
    w.WmsSetMapFilename((dir + "/map").c_str());
    w.WmsSetFeatureInfoFilename((dir + "/feature").c_str());
    // The layer table comes before the keywords are applied.
    w.WmsAllocLayerTable();
  }
};

// A scalar value converted to a string.
std::string ScalarText(JIX_VPTR v) {
  if (v->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
  jixmod::Temp conv = jixmod::Temp::if_temp(JIX_VarTypeConvert(v, JIX_TYP_STRING), v);
  JIX_VPTR s = conv.get() ? conv.get() : v;
  return StringOf(s->value.str);
}

int SmallInt(long v) {
  // The checked setters take an int: a value beyond its range is out of
  // every valid range, so it is handed on as such instead of wrapping.
  if (v > 1000000) return 1000000;
  if (v < -1000000) return -1000000;
  return static_cast<int>(v);
}

std::string SkipBlanks(const std::string &s) {
  size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? std::string() : s.substr(i);
}

void DropCallbackData(CCurl &c) {
  JIX_HVID id = c.CurlGetCallbackData();
  if (id && JIX_HeapVarHashFind(id)) JIX_HeapVarDelete(id, nullptr, 0);
  c.CurlSetCallbackData(0);
}

void SetHeaders(CCurl &c, JIX_VPTR v) {
  JIX_VPTR argv[1] = {v};
  jixmod::Temp conv = jixmod::Temp::if_temp(JIX_CvtString(1, argv, nullptr), v);
  JIX_VPTR s = conv.get() ? conv.get() : v;
  const bool converted = v->type != JIX_TYP_STRING;
  JIX_MEMINT n = 1;
  JIX_STRING *e = &s->value.str;
  if (s->flags & JIX_VAR_ARRAY) {
    n = s->value.arr->n_elts;
    e = reinterpret_cast<JIX_STRING *>(s->value.arr->data);
  }
  if (n < 1) return;
  if (e[0].slen == 0) {
    c.CurlClearHeaders();
    return;
  }
  for (JIX_MEMINT i = 0; i < n; i++) {
    std::string t = StringOf(e[i]);
    // The conversion puts blanks before a number; one of blanks alone keeps
    // its last blank.
    if (converted && !t.empty()) {
      size_t k = t.find_first_not_of(' ');
      t = k == std::string::npos ? std::string(" ") : t.substr(k);
    }
    c.CurlAddHeader(t.c_str());
  }
}

template <class C> void Apply(typename C::Request &w, Prop p, JIX_VPTR v) {
  switch (p) {
    case pCallbackFunction: w.CurlSetCallbackFunction(ScalarText(v).c_str()); break;
    case pCallbackData:
      DropCallbackData(w);
      if (v->type != JIX_TYP_UNDEF) {
        JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, v, JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP);
        w.CurlSetCallbackData(hv ? hv->hvid : 0);
      }
      break;
    case pHeaders: SetHeaders(w, v); break;
    case pUrlScheme: w.CurlSetScheme(ScalarText(v).c_str()); break;
    case pUrlHostname: w.CurlSetHost(ScalarText(v).c_str()); break;
    case pUrlPort: w.CurlSetPort(SkipBlanks(ScalarText(v)).c_str()); break;
    case pProxyHostname: w.CurlSetProxyHost(ScalarText(v).c_str()); break;
    case pProxyPort: w.CurlSetProxyPort(SkipBlanks(ScalarText(v)).c_str()); break;
    case pUrlPath: w.CurlSetPath(ScalarText(v).c_str()); break;
    case pUrlQueryPrefix: w.CurlSetQueryPrefix(ScalarText(v).c_str()); break;
    case pUrlQuerySuffix: w.CurlSetQuerySuffix(ScalarText(v).c_str()); break;
    case pCapabilitiesFilename:
    case pSecondFilename:
    case pThirdFilename: C::SetFile(w, p, ScalarText(v).c_str()); break;
    case pEncode: w.CurlSetEncode(SmallInt(ScalarLong(v))); break;
    case pTimeout: w.CurlSetTimeout(ScalarLong(v)); break;
    case pConnectTimeout: w.CurlSetConnectTimeout(ScalarLong(v)); break;
    case pVersion: {
      std::string t = ScalarText(v);
      if (t.empty()) OgcFail("Error: Version can not be null.");
      C::SetVersion(w, t.c_str());
      break;
    }
    case pUsername: w.CurlSetUsername(ScalarText(v).c_str()); break;
    case pPassword: w.CurlSetPassword(ScalarText(v).c_str()); break;
    case pAuthentication: w.CurlSetAuthentication(SmallInt(ScalarLong(v))); break;
    case pProxyAuthentication: w.CurlSetProxyAuthentication(SmallInt(ScalarLong(v))); break;
    case pProxyPassword: w.CurlSetProxyPassword(ScalarText(v).c_str()); break;
    case pProxyUsername: w.CurlSetProxyUsername(ScalarText(v).c_str()); break;
    case pVerbose: w.CurlSetVerbose(SmallInt(ScalarLong(v))); break;
    case pSslVerifyPeer: w.CurlSetSslVerifyPeer(ScalarLong(v) != 0); break;
    case pSslVerifyHost: w.CurlSetSslVerifyHost(ScalarLong(v) != 0); break;
    case pSslCertificateFile: w.CurlSetSslCertificateFile(ScalarText(v).c_str()); break;
    default: break;
  }
}

template <class C> void ApplyProperties(typename C::Request &w, const PropKw &kw) {
  const PropTable &t = C::SetTable();
  for (Prop p : kSetOrder) {
    int r = t.row(p);
    if (r >= 0 && kw.given[r]) Apply<C>(w, p, kw.value[r]);
  }
}

void PutText(JIX_VPTR out, const char *text) {
  jixmod::Temp t(JIX_StrToSTRING(text ? text : ""));
  JIX_VarCopy(t.release(), out);
}
void PutText(JIX_VPTR out, const std::string &text) { PutText(out, text.c_str()); }
void PutLong(JIX_VPTR out, long v) {
  JIX_LONG l = static_cast<JIX_LONG>(v);
  JIX_StoreScalar(out, JIX_TYP_LONG, &l);
}

template <class C> void Get(const typename C::Request &w, Prop p, JIX_VPTR out) {
  switch (p) {
    case pCallbackFunction: PutText(out, w.CurlGetCallbackFunction()); break;
    case pCallbackData: {
      JIX_HVID id = w.CurlGetCallbackData();
      if (JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr) {
        JIX_VarCopy(&hv->var, out);
      } else {
        JIX_INT zero = 0;
        JIX_StoreScalar(out, JIX_TYP_INT, &zero);
      }
      break;
    }
    case pHeaders: {
      int n = w.CurlGetHeaderCount();
      if (n == 0) {
        PutText(out, "");
        break;
      }
      jixmod::Temp arr;
      auto *e = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, n, JIX_ARR_FILL_ZERO, arr.out()));
      for (int i = 0; i < n; i++) JIX_StrStore(&e[i], w.CurlGetHeader(i));
      JIX_VarCopy(arr.release(), out);
      break;
    }
    case pResponseHeader: PutText(out, w.CurlGetResponseHeader()); break;
    case pUrlHostname: PutText(out, w.HostText()); break;
    case pUrlPort: PutText(out, w.PortText()); break;
    case pProxyHostname: PutText(out, w.CurlGetProxyHost()); break;
    case pProxyPort: PutText(out, w.CurlGetProxyPort()); break;
    case pUrlPath: PutText(out, w.CurlGetPath()); break;
    case pUrlQueryPrefix: PutText(out, w.QueryPrefixText()); break;
    case pUrlQuerySuffix: PutText(out, w.QuerySuffixText()); break;
    case pLastFile: PutText(out, w.CurlGetHttpGetFilename()); break;
    case pConnectTimeout: PutLong(out, static_cast<long>(w.CurlGetConnectTimeout())); break;
    case pContentType: PutText(out, w.CurlGetFileExtension()); break;
    case pUrlScheme: PutText(out, w.CurlGetScheme()); break;
    case pTimeout: PutLong(out, static_cast<long>(w.CurlGetTimeout())); break;
    case pVersion: PutText(out, w.version); break;
    case pCapabilitiesFilename:
    case pSecondFilename:
    case pThirdFilename: PutText(out, C::File(w, p)); break;
    case pProxyUsername: PutText(out, w.CurlGetProxyUsername()); break;
    case pProxyAuthentication: PutLong(out, w.CurlGetProxyAuthentication()); break;
    case pAuthentication: PutLong(out, w.CurlGetAuthentication()); break;
    case pUsername: PutText(out, w.UsernameText()); break;
    case pEncode: PutLong(out, w.CurlGetEncode()); break;
    case pSslVerifyPeer: PutLong(out, static_cast<long>(w.CurlGetSslVerifyPeer())); break;
    case pSslVerifyHost: PutLong(out, static_cast<long>(w.CurlGetSslVerifyHost())); break;
    case pSslCertificateFile: PutText(out, w.CurlGetSslCertificateFile()); break;
    case pVerbose: PutLong(out, w.CurlGetVerbose()); break;
    default: break;
  }
}

// The request object a slot holds, null for none.
template <class C> typename C::Request *InSlot(const JIX_LONG64 *slot) {
  return reinterpret_cast<typename C::Request *>(static_cast<intptr_t>(*slot));
}

// Frees the request object of a slot, with its callback data, and clears
// the slot.
template <class C> void Destroy(JIX_LONG64 *slot) {
  if (!*slot) return;
  std::unique_ptr<typename C::Request> owned(InSlot<C>(slot));
  *slot = 0;
  DropCallbackData(*owned);
  C::Release(*owned);
}

// ---- The methods both classes share ---------------------------------------------

template <class C> JIX_VPTR Init(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<PropKw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, C::SetTable().items.data(), 1, plain);
  JIX_VPTR self = plain[0] ? plain[0] : argv[0];
  if (self->type == JIX_TYP_OBJREF && !(self->flags & JIX_VAR_NOSCALAR_MASK)) jixmod::set_nosave(self->value.hvid);
  JIX_LONG64 *slot = C::Slot(self);
  if (*slot) RefuseWhileRunning(*InSlot<C>(slot));
  bool ok = OgcGuarded(MSG_INFO, [&] {
    Destroy<C>(slot);
    std::unique_ptr<typename C::Request> made = C::Make();
    typename C::Request &w = *made;
    *slot = static_cast<JIX_LONG64>(reinterpret_cast<intptr_t>(made.release()));
    C::Defaults(w);
    w.CurlSetSslCertificateFile(OgcCaBundle().c_str());
    ApplyProperties<C>(w, kw);
  });
  // The core drops an object whose INIT failed without calling CLEANUP.
  if (!ok) Destroy<C>(slot);
  return JIX_GettmpLong(ok ? 1 : 0);
}

template <class C> void SetProperty(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<PropKw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, C::SetTable().items.data(), 1, plain);
  typename C::Request &w = C::Of(plain[0] ? plain[0] : argv[0]);
  OgcGuarded(MSG_LONGJMP, [&] { ApplyProperties<C>(w, kw); });
}

template <class C> void GetProperty(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<PropKw> kw;
  JIX_VPTR plain[1] = {nullptr};
  const PropTable &t = C::GetTable();
  kw.process(argc, argv, argk, t.items.data(), 1, plain);
  const typename C::Request &w = C::Of(plain[0] ? plain[0] : argv[0]);
  OgcGuarded(MSG_LONGJMP, [&] {
    for (Prop p : kGetOrder) {
      int r = t.row(p);
      if (r >= 0 && kw.given[r] && kw.value[r]) Get<C>(w, p, kw.value[r]);
    }
  });
}

template <class C> void Cleanup(JIX_VPTR argv[]) {
  JIX_LONG64 *slot = C::Slot(argv[0]);
  if (!*slot) return;
  // A request of this object may be running below a callback that asks
  // for its cleanup: the object stays until the request has returned.
  RefuseWhileRunning(*InSlot<C>(slot));
  OgcGuarded(MSG_LONGJMP, [&] { Destroy<C>(slot); });
}

template <class C> void ParseUrl(JIX_VPTR argv[]) {
  typename C::Request &w = C::Of(argv[0]);
  std::string text = RequiredString(argv[1]);
  OgcGuarded(MSG_LONGJMP, [&] { w.ParseOgcUrl(text.c_str()); });
}

}  // namespace

// ---- Methods of JIXnetOGCWCS -------------------------------------------------

JIX_VPTR WcsInitMethod(int argc, JIX_VPTR argv[], char *argk) { return Init<WcsClass>(argc, argv, argk); }
void WcsSetPropertyMethod(int argc, JIX_VPTR argv[], char *argk) { SetProperty<WcsClass>(argc, argv, argk); }
void WcsGetPropertyMethod(int argc, JIX_VPTR argv[], char *argk) { GetProperty<WcsClass>(argc, argv, argk); }
void WcsCleanupMethod(int, JIX_VPTR argv[], char *) { Cleanup<WcsClass>(argv); }
void WcsParseUrlMethod(int, JIX_VPTR argv[], char *) { ParseUrl<WcsClass>(argv); }

// ---- Methods of JIXnetOGCWMS -------------------------------------------------

JIX_VPTR WmsInitMethod(int argc, JIX_VPTR argv[], char *argk) { return Init<WmsClass>(argc, argv, argk); }
void WmsSetPropertyMethod(int argc, JIX_VPTR argv[], char *argk) { SetProperty<WmsClass>(argc, argv, argk); }
void WmsGetPropertyMethod(int argc, JIX_VPTR argv[], char *argk) { GetProperty<WmsClass>(argc, argv, argk); }
void WmsCleanupMethod(int, JIX_VPTR argv[], char *) { Cleanup<WmsClass>(argv); }
void WmsParseUrlMethod(int, JIX_VPTR argv[], char *) { ParseUrl<WmsClass>(argv); }

}  // namespace jixogc
