// The request methods of JIXnetOGCWMS: GETCAPABILITIES, GETSERVICESECTION,
// GETMAP and GETFEATUREINFO.
#include <string>
#include <vector>

#include "ogc_methods.hpp"
#include "ogc_routines.hpp"
#include "wcs_request.hpp"
#include "wms_store.hpp"

namespace jixogc {

namespace {

// Builds a structure array of one element from the stored service record, or gives the integer 0
// when there is none. Tags are numbered in the order they are added to the layout.
JIX_VPTR ServiceSection(const COgcWms &w) {
  const WmsService *service = w.WmsGetService();
  if (!service) return JIX_GettmpInt(0);
  const WmsService &s = *service;
  Defs defs;
  Layout l;
  for (const char *t : {"NAME", "TITLE", "ABSTRACT", "NUM_KEYWORD"}) l.Text(t);
  // KEYWORD takes its length from the list itself, while NUM_KEYWORD reports the count stored with
  // the service.
  l.Texts("KEYWORD", OgcListCount(s.keywords));
  // These 18 names become tags 5 to 22. The array of pointers below must keep the same order, and
  // its loop bound the same number.
  for (const char *t :
       {"ONLINE", "PERSON", "ORGANIZATION", "POSITION", "ADDRESS_TYPE", "ADDRESS", "CITY", "STATE", "POSTAL_CODE",
        "COUNTRY", "VOICE", "FAX", "EMAIL", "FEES", "ACCESS", "LAYER_LIMIT", "MAX_WIDTH", "MAX_HEIGHT"})
    l.Text(t);
  JIX_STRUCT_DEF *sdef = l.Make(defs);
  JIX_VPTR out = nullptr;
  JIX_MEMINT one = 1;
  Element e{sdef, JIX_MakeTempStruct(sdef, 1, &one, &out, 1)};
  e.Text(0, s.name);
  e.Text(1, s.title);
  e.Text(2, s.abstract);
  e.Number(3, s.keywordCount);
  e.Texts(4, s.keywords);
  // clang-format off
  const std::string *rest[] = {&s.onlineResource, &s.contactPerson,  &s.contactOrganization,
                               &s.contactPosition, &s.addressType,   &s.address,
                               &s.city,            &s.stateOrProvince, &s.postCode,
                               &s.country,         &s.voiceTelephone, &s.facsimileTelephone,
                               &s.electronicMailAddress, &s.fees,    &s.accessConstraints,
                               &s.layerLimit,      &s.maxWidth,       &s.maxHeight};
  // clang-format on
  for (int t = 0; t < 18; t++) e.Text(5 + t, *rest[t]);
  return out;
}

// GETMAP and GETFEATUREINFO: the caller's query text, sent as it stands.
template <class Send> JIX_VPTR Download(int argc, JIX_VPTR argv[], char *argk, const char *emptyText, Send &&send) {
  // Each Send type makes its own instance of this template, and so its own table, built on the
  // first call.
  static const std::vector<JIX_KW_ITEM> t = Table({});
  jixmod::Keywords<Kw> kw;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  kw.process(argc, argv, argk, t.data(), 1, plain);
  COgcWms &w = OgcWmsOf(plain[0] ? plain[0] : argv[0]);
  std::string request = RequiredString(plain[1] ? plain[1] : argv[1]);
  // An empty query is refused before the run begins, with the message of the calling method.
  if (request.empty()) OgcFail(emptyText);
  // Stays in scope until the function returns, so it spans both the request and the reading of the
  // file name.
  RequestRun run(w);
  std::string path;
  OgcGuarded(MSG_LONGJMP, [&] {
    send(w, request.c_str());
    // The result is the name of the file holding the reply, not its content. It is copied into
    // path, with null turned into an empty string.
    const char *f = w.CurlGetHttpGetFilename();
    path = f ? f : "";
  });
  return JIX_StrToSTRING(path.c_str());
}

}  // namespace

// Reads and checks the keywords before the run starts, then hands them to the object in one call.
// The result is the number of layers it then holds.
JIX_VPTR WmsGetCapabilitiesMethod(int argc, JIX_VPTR argv[], char *argk) {
  static const std::vector<JIX_KW_ITEM> t =
      Table({"DISABLE_INHERITANCE", "FROM_FILE", "FROM_URL", "SCHEMA_CHECKING", "VALIDATION_MODE"});
  jixmod::Keywords<Kw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, t.data(), 1, plain);
  COgcWms &w = OgcWmsOf(plain[0] ? plain[0] : argv[0]);
  std::string fromFile, fromUrl;
  if (JIX_VPTR v = Given(kw, t, "FROM_FILE")) fromFile = FromFile(v);
  if (JIX_VPTR v = Given(kw, t, "FROM_URL")) fromUrl = FromUrl(v);
  // Mode is called even when the keyword is absent, and takes whatever Given returns for it.
  const int schema = Mode(Given(kw, t, "SCHEMA_CHECKING"), "Error: Schema_Check keyword value is not valid.");
  const int validation = Mode(Given(kw, t, "VALIDATION_MODE"), "Error: Validation_Mode keyword value is not valid.");
  long disable = 0;
  if (JIX_VPTR v = Given(kw, t, "DISABLE_INHERITANCE")) disable = ScalarLong(v);
  RequestRun run(w);
  OgcGuarded(MSG_LONGJMP, [&] {
    // An empty source is passed as null, so a call without FROM_FILE and FROM_URL passes null for
    // both. Any nonzero DISABLE_INHERITANCE, such as 5, becomes 1.
    w.WmsGetCapabilities(fromFile.empty() ? nullptr : fromFile.c_str(), fromUrl.empty() ? nullptr : fromUrl.c_str(),
                         schema, validation, disable != 0 ? 1 : 0);
  });
  return JIX_GettmpInt(static_cast<JIX_INT>(w.WmsGetLayerCount()));
}

// Only reads what the object already holds, so it needs no RequestRun.
JIX_VPTR WmsGetServiceSectionMethod(int argc, JIX_VPTR argv[], char *argk) {
  static const std::vector<JIX_KW_ITEM> t = Table({});
  jixmod::Keywords<Kw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, t.data(), 1, plain);
  const COgcWms &w = OgcWmsOf(plain[0] ? plain[0] : argv[0]);
  JIX_VPTR result = nullptr;
  OgcGuarded(MSG_LONGJMP, [&] { result = ServiceSection(w); });
  return result;
}

// Shares Download with GETFEATUREINFO; just the message for an empty query and the request sent
// differ.
JIX_VPTR WmsGetMapMethod(int argc, JIX_VPTR argv[], char *argk) {
  return Download(argc, argv, argk, "Error: Passed in Map argument is empty.",
                  [](COgcWms &w, const char *request) { w.WmsGetMap(request); });
}

// Returns a file name as GETMAP does, even though the reply is feature information.
JIX_VPTR WmsGetFeatureInfoMethod(int argc, JIX_VPTR argv[], char *argk) {
  return Download(argc, argv, argk, "Error: Passed in Feature argument is empty.",
                  [](COgcWms &w, const char *request) { w.WmsGetFeatureInfo(request); });
}

}  // namespace jixogc
