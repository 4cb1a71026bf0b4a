// The JIXnetURL class: the module's load and session reset, INIT, CLEANUP,
// SETPROPERTY, GETPROPERTY, CLOSECONNECTIONS, the static URLENCODE and
// URLDECODE, and the status function through which a transfer calls the
// user's callback function.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "url_module.hpp"

namespace jixurl {

// Ties each URL object to a native client whose address is kept in the object's CURLPTR field. At
// load the class is defined, its field offsets are measured into g_layout and the routines are
// registered; instance methods then find the client through JIXnetURLGetCurl(). INIT creates the
// client, properties travel through one keyword record indexed by two enums, and CLEANUP, a
// session reset and a failed INIT all end in destroy_curl(). A transfer calls back into user code,
// which may destroy the very object in use, so the running client is tracked in g_running and its
// release can be put off until the transfer method ends.
jixmod::MessageBlock g_block;
// Byte offsets of the URL fields, counted from the JIXNETURL_TOP tag. They are valid only once
// load() has filled them in, and are used together with UrlSelf::top.
UrlLayout g_layout;

namespace {

// The digit in each name equals the number of %s strings its format consumes, so a caller must
// pass exactly that many texts. ERRS3, for example, takes three.
JIX_MSG_ENTRY g_entries[] = {
    {const_cast<char *>("JIX_M_URL_ERRS1"), const_cast<char *>("%N %s")},
    {const_cast<char *>("JIX_M_URL_ERRS2"), const_cast<char *>("%N %s %s")},
    {const_cast<char *>("JIX_M_URL_ERRS3"), const_cast<char *>("%N %s %s, %s")},
    {const_cast<char *>("JIX_M_URL_ERRS4"), const_cast<char *>("%N %s %s, %s, %s")},
    {const_cast<char *>("JIX_M_URL_ERRS5"), const_cast<char *>("%N %s %s, %s, %s, %s")},
    {const_cast<char *>("JIX_M_URL_ERRS6"), const_cast<char *>("%N %s %s, %s, %s, %s, %s")},
};

}  // namespace

// Callers count on this not returning: NeedCurl(), for one, dereferences its pointer straight
// after the check that calls Fail().
void Fail(const char *text) { g_block.fail(kErrs1, text); }

// User code runs in the middle of a transfer through the status function and can call methods
// again. A method that must not run at that point calls this first.
void RefuseNested() {
  if (CurlTransferRunning()) Fail("Error: A request is already in progress.");
}

namespace {
CCurl *g_running = nullptr;  // the client of the running transfer method
bool g_orphaned = false;     // its object was destroyed meanwhile
}  // namespace

// Lives as long as one transfer method. There is a single g_running, so a second instance inside
// the first would overwrite it, which is why transfers must not nest.
RunningClient::RunningClient(CCurl &c) {
  g_running = &c;
  g_orphaned = false;
}

RunningClient::~RunningClient() {
  // Takes ownership only if destroy_curl() found this client running and left it alone. The
  // globals are reset below before the pointer goes out of scope, so the client's destructor runs
  // when nothing refers to it as running any more.
  std::unique_ptr<CCurl> orphan(g_orphaned ? g_running : nullptr);
  g_running = nullptr;
  g_orphaned = false;
}

std::string UrlSelf::text(JIX_MEMINT offset) const {
  const JIX_STRING &s = tag(offset);
  // The length is tested first, so the character pointer of an empty string is never used.
  return s.slen ? std::string(s.s, static_cast<size_t>(s.slen)) : std::string();
}

// Resolves SELF to two addresses inside the object's own data: the CURLPTR field and the start of
// the JIXNETURL part. Both point into the live instance, so writing through them changes the
// object itself, and they must not be kept after the object is gone.
UrlSelf JIXnetURLGetCurl(JIX_VPTR self) {
  if (self->type != JIX_TYP_OBJREF || (self->flags & JIX_VAR_NOSCALAR_MASK))
    JIX_MessageVE_REQOBJREF(self, MSG_LONGJMP);
  JIX_VPTR inst = JIX_ObjReference(self);
  JIX_STRUCT_DEF *sdef = inst->value.s.sdef;
  // A subclass passes this test too, because the whole class tree is searched for JIXnetURL.
  if (!sdef || !sdef->object || !JIX_ObjContainsClassByStr(sdef->object, "JIXnetURL", 9, 1, MSG_RET))
    Fail("Unable to acquire URL WCS object");
  // Looked up by name on each call, since in a subclass the field can lie at a different offset
  // than in the base class.
  JIX_MEMINT at = JIX_StructTagInfoByName(sdef, "CURLPTR", MSG_LONGJMP, nullptr);
  UrlSelf s;
  s.curl_tag = reinterpret_cast<JIX_LONG64 *>(inst->value.s.arr->data + at);
  s.top = JIX_ObjGetInstanceData(self, 0, "JIXNETURL", 0);
  return s;
}

// For methods that cannot work without a client. The field is zero before INIT has succeeded and
// after destroy_curl(), and both cases end in the message.
CCurl &NeedCurl(const UrlSelf &s) {
  CCurl *c = s.curl();
  if (!c) Fail("Error: new memory allocation on CCurl failed");
  return *c;
}

namespace {

// ---- The status function -------------------------------------------------------

// The user's function is called as result = f(StatusText, ProgressInfo
// [, CallbackData]); its result is read as a 64-bit integer, so any nonzero
// value, 65536 among them, continues and only 0 cancels.
int JIXnetURLStatusCallback(const char *name, uint32_t data, const char *message, const CurlProgress *progress) {
  // Without a callback function there is nobody to ask, so the transfer continues.
  if (!name || !*name) return 1;
  jixmod::Temp text(JIX_StrToSTRING(message ? message : ""));
  jixmod::Temp info;
  // Filled with zeros, so a call without progress data still hands the user a valid five-element
  // array: a flag, then download total and current, then upload total and current.
  auto *v = reinterpret_cast<JIX_LONG64 *>(JIX_MakeTempVector(JIX_TYP_LONG64, 5, JIX_ARR_FILL_ZERO, info.out()));
  if (progress) {
    v[0] = progress->flag;
    v[1] = static_cast<JIX_LONG64>(progress->dltotal);
    v[2] = static_cast<JIX_LONG64>(progress->dlnow);
    v[3] = static_cast<JIX_LONG64>(progress->ultotal);
    v[4] = static_cast<JIX_LONG64>(progress->ulnow);
  }
  // Declared outside the block below because argv keeps a pointer to the copy until the user's
  // function has returned.
  jixmod::Temp copy;
  JIX_VPTR argv[3] = {text.get(), info.get(), nullptr};
  int argc = 2;
  if (data) {
    // The user may have freed the heap variable meanwhile. The lookup then finds nothing and the
    // function is called with two arguments instead of three.
    if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(data)) {
      copy = jixmod::Temp(JIX_Gettmp());
      // The function receives a copy, so assigning to its parameter does not alter the stored
      // callback data.
      JIX_VarCopy(&hv->var, copy.get());
      argv[argc++] = copy.get();
    }
  }
  jixmod::Temp result = jixmod::call_function(name, argc, argv);
  JIX_VPTR r = result.get();
  // A function that returns nothing usable does not cancel the transfer.
  if (!r || r->type == JIX_TYP_UNDEF) return 1;
  jixmod::Temp conv = jixmod::Temp::if_temp(JIX_CvtLng64(1, &r), r);
  // The holder is empty when the conversion handed back r itself, which result already owns.
  // Holding it twice would release it twice.
  JIX_VPTR c = conv.get() ? conv.get() : r;
  // For an array result the first element alone decides.
  JIX_LONG64 answer = (c->flags & JIX_VAR_ARRAY) ? *reinterpret_cast<JIX_LONG64 *>(c->value.arr->data)
                                                 : c->value.l64;
  return answer != 0 ? 1 : 0;
}

// ---- Properties -----------------------------------------------------------------

// The settable properties, in the order SETPROPERTY applies them.
enum SetProp {
  kCallbackFunction,
  kCallbackData,
  kHeaders,
  kUrlScheme,
  kUrlHostname,
  kUrlPort,
  kUrlPath,
  kUrlQuery,
  kUrlUsername,
  kUrlPassword,
  kProxyHostname,
  kProxyPort,
  kEncode,
  kTimeout,
  kConnectTimeout,
  kAuthentication,
  kProxyAuthentication,
  kProxyPassword,
  kProxyUsername,
  kVerbose,
  kSslVerifyPeer,
  kSslVerifyHost,
  kSslCertificateFile,
  kSslVersion,
  kFtpConnectionMode,
  // Sizes kSetNames and bounds the loop in apply_properties(). A new property needs its enum value
  // and its name at the same position, and the total must stay within the 32 slots of PropKw; 25
  // are in use.
  kSetCount
};
// clang-format off
const char *const kSetNames[kSetCount] = {
    "CALLBACK_FUNCTION", "CALLBACK_DATA", "HEADERS", "URL_SCHEME", "URL_HOSTNAME", "URL_PORT", "URL_PATH",
    "URL_QUERY", "URL_USERNAME", "URL_PASSWORD", "PROXY_HOSTNAME", "PROXY_PORT", "ENCODE", "TIMEOUT",
    "CONNECT_TIMEOUT", "AUTHENTICATION", "PROXY_AUTHENTICATION", "PROXY_PASSWORD", "PROXY_USERNAME", "VERBOSE",
    "SSL_VERIFY_PEER", "SSL_VERIFY_HOST", "SSL_CERTIFICATE_FILE", "SSL_VERSION", "FTP_CONNECTION_MODE"};
// clang-format on

enum GetProp {
  // These values index kGetNames and the PropKw slots, so both lists must change together.
  gAuthentication,
  gCallbackData,
  gCallbackFunction,
  gConnectTimeout,
  gContentType,
  gEncode,
  gFtpConnectionMode,
  gHeaders,
  gProxyAuthentication,
  gProxyHostname,
  gProxyPort,
  gProxyUsername,
  gResponseCode,
  gResponseFilename,
  gResponseHeader,
  gSslCertificateFile,
  gSslVerifyHost,
  gSslVerifyPeer,
  gSslVersion,
  gTimeout,
  gUrlHostname,
  gUrlPath,
  gUrlPort,
  gUrlQuery,
  gUrlScheme,
  gUrlUsername,
  gVerbose,
  // 27 of the 32 slots are used. The two passwords have no entry here: they can be set but not
  // read back.
  gGetCount
};
// clang-format off
const char *const kGetNames[gGetCount] = {
    "AUTHENTICATION", "CALLBACK_DATA", "CALLBACK_FUNCTION", "CONNECT_TIMEOUT", "CONTENT_TYPE", "ENCODE",
    "FTP_CONNECTION_MODE", "HEADERS", "PROXY_AUTHENTICATION", "PROXY_HOSTNAME", "PROXY_PORT", "PROXY_USERNAME",
    "RESPONSE_CODE", "RESPONSE_FILENAME", "RESPONSE_HEADER", "SSL_CERTIFICATE_FILE", "SSL_VERIFY_HOST",
    "SSL_VERIFY_PEER", "SSL_VERSION", "TIMEOUT", "URL_HOSTNAME", "URL_PATH", "URL_PORT", "URL_QUERY", "URL_SCHEME",
    "URL_USERNAME", "VERBOSE"};
// clang-format on

// One record serves both tables: the caller's variables themselves.
struct PropKw {
  JIX_KW_RESULT_FIRST_FIELD;
  // Slot i of both arrays belongs to the property whose enum value is i, in whichever of the two
  // tables was used to process the call.
  int given[32];
  JIX_VPTR value[32];
};

// Each item stores offsets into PropKw, not addresses, so one table serves every call with its own
// record. With 4-byte int and 8-byte pointers, property 2 has its flag 8 bytes into given and its
// variable 16 bytes into value.
std::vector<JIX_KW_ITEM> make_table(const char *const *names, int n, int kind) {
  std::vector<JIX_KW_ITEM> t;
  for (int i = 0; i < n; i++)
    t.push_back(
        JIX_KW_ITEM{names[i], 0, 1, kind | JIX_KW_ZERO,
                    reinterpret_cast<void *>(offsetof(PropKw, given) + sizeof(int) * static_cast<size_t>(i)),
                    reinterpret_cast<void *>(offsetof(PropKw, value) + sizeof(JIX_VPTR) * static_cast<size_t>(i))});
  // The entry with a null name ends the table; without it the keyword processor would read past
  // the last item.
  t.push_back(JIX_KW_ITEM{nullptr, 0, 0, 0, nullptr, nullptr});
  return t;
}
const std::vector<JIX_KW_ITEM> &set_table() {
  // Built on the first call and kept for the life of the module, so the data() pointer handed to
  // the keyword processor stays valid.
  static const std::vector<JIX_KW_ITEM> t = make_table(kSetNames, kSetCount, JIX_KW_VIN);
  return t;
}
const std::vector<JIX_KW_ITEM> &get_table() {
  // JIX_KW_OUT marks these as variables to be written, where the other table uses JIX_KW_VIN for
  // input values.
  static const std::vector<JIX_KW_ITEM> t = make_table(kGetNames, gGetCount, JIX_KW_OUT);
  return t;
}

// A scalar value as text (converted to STRING).
std::string scalar_text(JIX_VPTR v) {
  if (v->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
  // The conversion may return v itself or a new temporary. Only a new one is held and released
  // here; otherwise the text is read from v, and in both cases it is copied before the holder
  // ends.
  jixmod::Temp conv = jixmod::Temp::if_temp(JIX_VarTypeConvert(v, JIX_TYP_STRING), v);
  JIX_VPTR s = conv.get() ? conv.get() : v;
  return s->value.str.slen ? std::string(s->value.str.s, static_cast<size_t>(s->value.str.slen)) : std::string();
}

// A scalar value as LONG.
int scalar_long(JIX_VPTR v) {
  if (v->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
  jixmod::Temp conv = jixmod::Temp::if_temp(JIX_VarTypeConvert(v, JIX_TYP_LONG), v);
  JIX_VPTR s = conv.get() ? conv.get() : v;
  return static_cast<int>(s->value.l);
}

// Numbers turned into strings come out padded on the left, so a port given as a number could read
// "    8080" and becomes "8080" here. Trailing blanks stay, and a text of blanks only becomes
// empty.
std::string skip_blanks(const std::string &s) {
  size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? std::string() : s.substr(i);
}

void store_tag(const UrlSelf &s, JIX_MEMINT offset, const std::string &text) {
  // The old string is released first, because storing over its descriptor would lose the memory it
  // points to.
  JIX_StrDelete(&s.tag(offset), 1);
  JIX_StrStore(&s.tag(offset), text.c_str());
}

// A part of the URL: given to the client and kept in the object's field.
template <class Set>
void keep_part(const UrlSelf &s, CCurl &c, Set set, JIX_MEMINT offset, const std::string &text) {
  (c.*set)(text.c_str());
  // GETPROPERTY reads the URL parts from these fields and not from the client, so a part set on
  // one side only would make the reported value differ from the one used.
  store_tag(s, offset, text);
}

// Deletes the heap variable only if it still exists, as user code may have freed it already. The
// id is then zeroed so that a later call cannot delete another time.
void drop_callback_data(CCurl &c) {
  JIX_HVID id = c.CurlGetCallbackData();
  if (id && JIX_HeapVarHashFind(id)) JIX_HeapVarDelete(id, nullptr, 0);
  c.CurlSetCallbackData(0);
}

void set_headers(CCurl &c, JIX_VPTR v) {
  JIX_VPTR argv[1] = {v};
  jixmod::Temp conv = jixmod::Temp::if_temp(JIX_CvtString(1, argv, nullptr), v);
  JIX_VPTR s = conv.get() ? conv.get() : v;
  // Remembers that the texts were made from another type and may carry padding. Blanks at the
  // start of genuine strings are left as the user wrote them.
  const bool converted = v->type != JIX_TYP_STRING;
  JIX_MEMINT n = 1;
  JIX_STRING *e = &s->value.str;
  if (s->flags & JIX_VAR_ARRAY) {
    n = s->value.arr->n_elts;
    e = reinterpret_cast<JIX_STRING *>(s->value.arr->data);
  }
  if (n < 1) return;
  // An empty first element means "remove all headers", and the rest of the array is ignored: ['',
  // 'A: 1'] clears the list and adds nothing.
  if (e[0].slen == 0) {
    c.CurlClearHeaders();
    return;
  }
  // Nothing is cleared beforehand, so headers from an earlier call stay in place. Replacing them
  // takes a call with an empty string first.
  for (JIX_MEMINT i = 0; i < n; i++) {
    std::string t = e[i].slen ? std::string(e[i].s, static_cast<size_t>(e[i].slen)) : std::string();
    if (converted) t = skip_blanks(t);
    c.CurlAddHeader(t.c_str());
  }
}

// Applies one property to the client at once. Text and number values must be scalar, which
// scalar_text() and scalar_long() enforce; only the headers and the callback data may be arrays.
void apply_one(const UrlSelf &s, CCurl &c, int k, JIX_VPTR v) {
  const UrlLayout &l = g_layout;
  switch (k) {
    case kCallbackFunction: {
      // A name is a string; any other type is refused rather than misread.
      if (v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
      c.CurlSetCallbackFunction(scalar_text(v).c_str());
      break;
    }
    case kCallbackData: {
      // The earlier heap variable goes first, since overwriting its id would leave it without an
      // owner. An undefined value therefore just removes the data.
      drop_callback_data(c);
      if (v->type != JIX_TYP_UNDEF) {
        // The client keeps only the id, and the variable is created outside automatic collection,
        // so drop_callback_data() is what has to free it.
        JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, v, JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP);
        c.CurlSetCallbackData(hv ? hv->hvid : 0);
      }
      break;
    }
    case kHeaders: set_headers(c, v); break;
    case kUrlScheme: keep_part(s, c, &CCurl::CurlSetScheme, l.scheme, scalar_text(v)); break;
    case kUrlHostname: keep_part(s, c, &CCurl::CurlSetHost, l.hostname, scalar_text(v)); break;
    // Ports are kept as text but often arrive as numbers, hence the removal of leading blanks here
    // and for the proxy port.
    case kUrlPort: keep_part(s, c, &CCurl::CurlSetPort, l.port, skip_blanks(scalar_text(v))); break;
    case kUrlPath: keep_part(s, c, &CCurl::CurlSetPath, l.path, scalar_text(v)); break;
    case kUrlQuery: keep_part(s, c, &CCurl::CurlSetQuery, l.query, scalar_text(v)); break;
    case kUrlUsername: keep_part(s, c, &CCurl::CurlSetUsername, l.username, scalar_text(v)); break;
    case kUrlPassword: keep_part(s, c, &CCurl::CurlSetPassword, l.password, scalar_text(v)); break;
    case kProxyHostname: c.CurlSetProxyHost(scalar_text(v).c_str()); break;
    case kProxyPort: c.CurlSetProxyPort(skip_blanks(scalar_text(v)).c_str()); break;
    case kEncode: c.CurlSetEncode(scalar_long(v)); break;
    case kTimeout: c.CurlSetTimeout(scalar_long(v)); break;
    case kConnectTimeout: c.CurlSetConnectTimeout(scalar_long(v)); break;
    case kAuthentication: c.CurlSetAuthentication(scalar_long(v)); break;
    case kProxyAuthentication: c.CurlSetProxyAuthentication(scalar_long(v)); break;
    case kProxyPassword: c.CurlSetProxyPassword(scalar_text(v).c_str()); break;
    case kProxyUsername: c.CurlSetProxyUsername(scalar_text(v).c_str()); break;
    case kVerbose: c.CurlSetVerbose(scalar_long(v)); break;
    case kSslVerifyPeer: c.CurlSetSslVerifyPeer(scalar_long(v)); break;
    case kSslVerifyHost: c.CurlSetSslVerifyHost(scalar_long(v)); break;
    case kSslCertificateFile: c.CurlSetSslCertificateFile(scalar_text(v).c_str()); break;
    case kSslVersion: c.CurlSetSslVersion(scalar_long(v)); break;
    case kFtpConnectionMode: c.CurlSetFtpConnectionMode(scalar_long(v)); break;
    default: break;
  }
}

// Works through the enum order whatever order the caller wrote the keywords in. If one value is
// refused, the properties before it have already taken effect and are not rolled back.
void apply_properties(const UrlSelf &s, const PropKw &kw) {
  CCurl &c = NeedCurl(s);
  for (int k = 0; k < kSetCount; k++)
    if (kw.given[k]) apply_one(s, c, k, kw.value[k]);
}

// The CA bundle the build copies beside the module libraries:
// <!DIR>/bin/bin.x86_64/ca-bundle.crt.
std::string default_ca_bundle() {
  const JIX_STRING *dir = JIX_SysvDirFunc();
  std::string root = dir && dir->slen ? std::string(dir->s, static_cast<size_t>(dir->slen)) : std::string();
  static const char *const kSub[] = {"bin", "bin.x86_64"};
  char path[1025] = {};
  JIX_FilePathFromRoot(0, path, root.c_str(), "ca-bundle", "crt", 2, kSub);
  return path;
}

// Safe to repeat, because a cleared CURLPTR ends it at once. The field is zeroed before anything
// is released, so the object never shows a client that is being destroyed.
void destroy_curl(const UrlSelf &s) {
  CCurl *c = s.curl();
  if (!c) return;
  *s.curl_tag = 0;
  drop_callback_data(*c);
  // Reached when the callback function destroys the object whose transfer is still on the stack.
  // Deleting the client now would pull it from under that transfer, so ~RunningClient() does it
  // later.
  if (c == g_running) {
    g_orphaned = true;  // freed when its transfer method ends
    return;
  }
  std::unique_ptr<CCurl> owned(c);
}

// ---- Methods ----------------------------------------------------------------------

JIX_VPTR url_init(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<PropKw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, set_table().data(), 1, plain);
  JIX_VPTR self = plain[0] ? plain[0] : argv[0];
  UrlSelf s = JIXnetURLGetCurl(self);
  // CURLPTR holds an address of this process, which would mean nothing in a restored session.
  jixmod::set_nosave(self->value.hvid);
  bool ok = Guarded(MSG_INFO, [&] {
    // A second INIT on a live object would otherwise lose the address of its first client.
    destroy_curl(s);
    std::unique_ptr<CCurl> made;
    try {
      made = std::make_unique<CCurl>();
    } catch (const std::bad_alloc &) {
      Fail("Error: new memory allocation on CCurl failed");
    }
    *s.curl_tag = static_cast<JIX_LONG64>(reinterpret_cast<intptr_t>(made.release()));
    CCurl &c = *s.curl();
    // Defaults are set before apply_properties(), so that keywords given to INIT override them.
    c.CurlSetSslCertificateFile(default_ca_bundle().c_str());
    c.CurlSetStatusCallback(&JIXnetURLStatusCallback);
    // Port and scheme defaults are written to the object's fields only, which is where GETPROPERTY
    // looks for them.
    store_tag(s, g_layout.port, "80");
    store_tag(s, g_layout.scheme, "http");
    apply_properties(s, kw);
  });
  // The core drops an object whose INIT failed without its CLEANUP.
  if (!ok) destroy_curl(s);
  // Failures inside the guarded block do not abort the caller, as they are issued with MSG_INFO;
  // the 0 is what tells of them.
  return JIX_GettmpLong(ok ? 1 : 0);
}

void url_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<PropKw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, set_table().data(), 1, plain);
  UrlSelf s = JIXnetURLGetCurl(plain[0] ? plain[0] : argv[0]);
  // Here a failure is raised with MSG_LONGJMP and stops the calling routine, as there is no result
  // that could report it.
  Guarded(MSG_LONGJMP, [&] { apply_properties(s, kw); });
}

void put_text(JIX_VPTR out, const char *text) {
  jixmod::Temp t(JIX_StrToSTRING(text ? text : ""));
  // Copying from a temporary moves its contents and uses it up, so ownership is released to the
  // call and the holder must not free it again.
  JIX_VarCopy(t.release(), out);
}
void put_long(JIX_VPTR out, long v) {
  JIX_LONG l = static_cast<JIX_LONG>(v);
  JIX_StoreScalar(out, JIX_TYP_LONG, &l);
}

void get_one(const UrlSelf &s, CCurl &c, int k, JIX_VPTR out) {
  const UrlLayout &l = g_layout;
  switch (k) {
    case gAuthentication: put_long(out, c.CurlGetAuthentication()); break;
    case gCallbackData: {
      JIX_HVID id = c.CurlGetCallbackData();
      // When no data is stored, or its heap variable is gone, the caller's variable is left
      // untouched.
      if (JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr) JIX_VarCopy(&hv->var, out);
      break;
    }
    case gCallbackFunction: put_text(out, c.CurlGetCallbackFunction()); break;
    case gConnectTimeout: put_long(out, static_cast<long>(c.CurlGetConnectTimeout())); break;
    case gContentType: put_text(out, c.CurlGetFileExtension()); break;
    case gEncode: put_long(out, c.CurlGetEncode()); break;
    case gFtpConnectionMode: put_long(out, static_cast<long>(c.CurlGetFtpConnectionMode())); break;
    case gHeaders: {
      int n = c.CurlGetHeaderCount();
      // With no headers the answer is a scalar empty string, as a vector needs at least one
      // element. Passing that value back to SETPROPERTY clears the list, so the round trip holds.
      if (n == 0) {
        put_text(out, "");
        break;
      }
      jixmod::Temp arr;
      // Zero filling gives every element a valid empty descriptor before the strings are stored
      // into it.
      auto *e = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, n, JIX_ARR_FILL_ZERO, arr.out()));
      for (int i = 0; i < n; i++) JIX_StrStore(&e[i], c.CurlGetHeader(i));
      JIX_VarCopy(arr.release(), out);
      break;
    }
    case gProxyAuthentication: put_long(out, c.CurlGetProxyAuthentication()); break;
    case gProxyHostname: put_text(out, c.CurlGetProxyHost()); break;
    case gProxyPort: put_text(out, c.CurlGetProxyPort()); break;
    case gProxyUsername: put_text(out, c.CurlGetProxyUsername()); break;
    case gResponseCode: put_long(out, c.CurlGetResponseCode()); break;
    case gResponseFilename: put_text(out, c.CurlGetResponseFilename()); break;
    case gResponseHeader: put_text(out, c.CurlGetResponseHeader()); break;
    case gSslCertificateFile: put_text(out, c.CurlGetSslCertificateFile()); break;
    case gSslVerifyHost: put_long(out, static_cast<long>(c.CurlGetSslVerifyHost())); break;
    case gSslVerifyPeer: put_long(out, static_cast<long>(c.CurlGetSslVerifyPeer())); break;
    case gSslVersion: put_long(out, c.CurlGetSslVersion()); break;
    case gTimeout: put_long(out, static_cast<long>(c.CurlGetTimeout())); break;
    // The URL parts are read from the fields that keep_part() and INIT filled, not from the
    // client.
    case gUrlHostname: put_text(out, s.text(l.hostname).c_str()); break;
    case gUrlPath: put_text(out, s.text(l.path).c_str()); break;
    case gUrlPort: put_text(out, s.text(l.port).c_str()); break;
    case gUrlQuery: put_text(out, s.text(l.query).c_str()); break;
    case gUrlScheme: put_text(out, s.text(l.scheme).c_str()); break;
    case gUrlUsername: put_text(out, s.text(l.username).c_str()); break;
    case gVerbose: put_long(out, c.CurlGetVerbose()); break;
    default: break;
  }
}

void url_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<PropKw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, get_table().data(), 1, plain);
  UrlSelf s = JIXnetURLGetCurl(plain[0] ? plain[0] : argv[0]);
  Guarded(MSG_LONGJMP, [&] {
    CCurl &c = NeedCurl(s);
    // A keyword can be present without a variable to write to, so both the flag and the pointer
    // are tested.
    for (int k = 0; k < gGetCount; k++)
      if (kw.given[k] && kw.value[k]) get_one(s, c, k, kw.value[k]);
  });
}

void url_cleanup(int, JIX_VPTR argv[], char *) {
  UrlSelf s = JIXnetURLGetCurl(argv[0]);
  // Also correct for an object without a client, and for one destroyed during its own transfer,
  // where the release is postponed.
  Guarded(MSG_LONGJMP, [&] { destroy_curl(s); });
}

void url_closeconnections(int, JIX_VPTR argv[], char *) {
  // Called for its checks on SELF alone; the connections closed below are not tied to one object.
  JIXnetURLGetCurl(argv[0]);
  RefuseNested();
  Guarded(MSG_INFO, [] { CurlCloseConnections(); });
}

// The throw-away object of a static call (SELF a null reference).
struct StaticSelf {
  jixmod::Temp ref;
  // Nonzero only if this call created the object, so the destructor never destroys one the user
  // passed in.
  JIX_HVID id = 0;
  explicit StaticSelf(JIX_VPTR self) {
    if (self->type != JIX_TYP_OBJREF || (self->flags & JIX_VAR_NOSCALAR_MASK))
      JIX_MessageVE_REQOBJREF(self, MSG_LONGJMP);
    if (self->value.hvid) return;
    ref = jixmod::new_object("JIXnetURL");
    id = ref.get()->value.hvid;
  }
  ~StaticSelf() {
    if (id) jixmod::destroy_object(id);
  }
  // A copy would carry the same id and destroy the object a second time.
  StaticSelf(const StaticSelf &) = delete;
  StaticSelf &operator=(const StaticSelf &) = delete;
};

// Reduces the argument to one string: a string array gives its first element, and other values go
// through the core's one-element conversion. The text is copied out before a temporary from that
// conversion is released.
std::string first_string(JIX_VPTR v) {
  if (v->type == JIX_TYP_STRING && (v->flags & JIX_VAR_ARRAY)) {
    const JIX_STRING &e = *reinterpret_cast<JIX_STRING *>(v->value.arr->data);
    return e.slen ? std::string(e.s, static_cast<size_t>(e.slen)) : std::string();
  }
  JIX_VPTR tmp = nullptr;
  JIX_STRING *s = JIX_VarGet1EltStringDesc(v, &tmp, 0);
  jixmod::Temp held = jixmod::Temp::if_temp(tmp, v);
  return s && s->slen ? std::string(s->s, static_cast<size_t>(s->slen)) : std::string();
}

JIX_VPTR url_escape(int argc, JIX_VPTR argv[], char *argk, bool encode) {
  struct NoKw {
    JIX_KW_RESULT_FIRST_FIELD;
  };
  // Holds just the end marker, so these two methods define no keywords of their own.
  static const JIX_KW_ITEM none[] = {{nullptr, 0, 0, 0, nullptr, nullptr}};
  jixmod::Keywords<NoKw> kw;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  kw.process(argc, argv, argk, none, 1, plain);
  StaticSelf self(plain[0]);
  std::string text = first_string(plain[1]);
  JIX_VPTR result = nullptr;
  Guarded(MSG_LONGJMP, [&] {
    // Empty input is answered directly. This also guarantees at least one byte for the size
    // calculation below.
    if (text.empty()) {
      result = JIX_StrToSTRING("");
      return;
    }
    std::vector<char> out;
    try {
      // Percent-encoding turns a byte into at most three characters, so 4n bytes cover 3n plus the
      // terminator for any n of 1 or more: "a b" gets 12 where 10 is the worst case. Decoding
      // never lengthens the text, so one extra byte is enough.
      out.assign(encode ? 4 * text.size() : text.size() + 1, '\0');
    } catch (const std::bad_alloc &) {
      Fail("Error: Failed to create output string.");
    }
    if (encode ? !CCurl::CurlUrlEncode(text.c_str(), out.data(), out.size())
               : !CCurl::CurlUrlDecode(text.c_str(), out.data(), out.size()))
      Fail(encode ? "Error: Failed to encode string." : "Error: Failed to Decode string.");
    result = JIX_StrToSTRING(out.data());
  });
  return result;
}

JIX_VPTR url_urlencode(int argc, JIX_VPTR argv[], char *argk) { return url_escape(argc, argv, argk, true); }
JIX_VPTR url_urldecode(int argc, JIX_VPTR argv[], char *argk) { return url_escape(argc, argv, argk, false); }

// A session reset frees the object's client and callback data as CLEANUP does.
void url_session_reset(JIX_HEAPVAR *hv) {
  // No exception may leave this function, since the core calls it through a plain function
  // pointer.
  try {
    JIX_MEMINT at = JIX_StructTagInfoByName(hv->var.value.s.sdef, "CURLPTR", MSG_RET, nullptr);
    // With MSG_RET a failed lookup returns a negative offset instead of raising an error, and
    // there is then nothing to free.
    if (at < 0) return;
    // Only curl_tag is filled in, because destroy_curl() uses no other member.
    UrlSelf s;
    s.curl_tag = reinterpret_cast<JIX_LONG64 *>(hv->var.value.s.arr->data + at);
    if (s.curl()) jixmod::count_event("curl freed");
    destroy_curl(s);
  } catch (...) {
  }
}

// load() fills the first three entries here and the first four of g_procedures;
// add_transfer_routines() supplies the remaining four functions and one procedure. Sizes, start
// positions and the counts passed to register_routines() must agree.
JIX_SYSFUN_DEF2 g_functions[7];
JIX_SYSFUN_DEF2 g_procedures[5];

int load() {
  jixmod::note_load();
  static JIX_STRUCT_TAG_DEF tags[] = {jixmod::tag("JIXNETURL_TOP", JIX_TYP_LONG64),
                                      jixmod::tag("CURLPTR", JIX_TYP_LONG64),
                                      jixmod::tag("URL_SCHEME", JIX_TYP_STRING),
                                      jixmod::tag("URL_HOSTNAME", JIX_TYP_STRING),
                                      jixmod::tag("URL_PATH", JIX_TYP_STRING),
                                      jixmod::tag("URL_PORT", JIX_TYP_STRING),
                                      jixmod::tag("URL_QUERY", JIX_TYP_STRING),
                                      jixmod::tag("URL_USERNAME", JIX_TYP_STRING),
                                      jixmod::tag("URL_PASSWORD", JIX_TYP_STRING),
                                      jixmod::tag("JIXNETURL_BOTTOM", JIX_TYP_LONG64),
                                      jixmod::end_of_tags()};
  JIX_STRUCT_DEF *sdef = jixmod::define_class("JIXNETURL", tags);
  // Offsets are taken relative to this tag so that they fit the pointer to the JIXNETURL part held
  // in UrlSelf::top, wherever that part lies within a subclass.
  JIX_MEMINT top = JIX_StructTagInfoByName(sdef, "JIXNETURL_TOP", MSG_LONGJMP, nullptr);
  auto off = [&](const char *n) { return JIX_StructTagInfoByName(sdef, n, MSG_LONGJMP, nullptr) - top; };
  g_layout = UrlLayout{off("URL_SCHEME"), off("URL_HOSTNAME"), off("URL_PATH"),    off("URL_PORT"),
                       off("URL_QUERY"),  off("URL_USERNAME"), off("URL_PASSWORD")};
  JIX_ObjSetSessionResetFunc(sdef, url_session_reset);
  // An already existing handle is reused; a failed initialisation makes the load fail before any
  // routine is registered.
  if (!CurlModuleHandle() && !CurlGlobalInit()) return 0;
  CurlSetInterruptTest(jixmod::interrupt_requested);
  if (!g_block.define("JIX_MBLK_URL", g_entries, static_cast<int>(sizeof g_entries / sizeof g_entries[0]))) return 0;
  using jixmod::kKeywords;
  using jixmod::routine;
  constexpr uint32_t kStatic = JIX_SYSFUN_DEF_F_STATIC;
  g_functions[0] = routine(url_init, "JIXNETURL::INIT", 1, 1, kKeywords);
  g_functions[1] = routine(url_urldecode, "JIXNETURL::URLDECODE", 2, 2, kKeywords | kStatic);
  g_functions[2] = routine(url_urlencode, "JIXNETURL::URLENCODE", 2, 2, kKeywords | kStatic);
  g_procedures[0] = routine(url_cleanup, "JIXNETURL::CLEANUP", 1, 1);
  g_procedures[1] = routine(url_closeconnections, "JIXNETURL::CLOSECONNECTIONS", 1, 1);
  g_procedures[2] = routine(url_getproperty, "JIXNETURL::GETPROPERTY", 1, 1, kKeywords);
  g_procedures[3] = routine(url_setproperty, "JIXNETURL::SETPROPERTY", 1, 1, kKeywords);
  add_transfer_routines(g_functions + 3, g_procedures + 4);
  return jixmod::register_routines(g_functions, 7, g_procedures, 5);
}

}  // namespace

}  // namespace jixurl

extern "C" JIX_EXPORT int JIX_Load(void) {
  try {
    return jixurl::load();
  } catch (const jix::MessageUnwind &) {
    // A message on its way up the stack has to reach the code that handles it, so it passes
    // through; other exceptions become a failed load.
    throw;
  } catch (...) {
    return 0;
  }
}

// Every cached connection closes and libcurl starts afresh; libcurl counts
// its global initialisations, so another module's handle is not disturbed.
extern "C" JIX_EXPORT int JIX_ResetSession(void) {
  CurlGlobalCleanup();
  return CurlGlobalInit();
}
