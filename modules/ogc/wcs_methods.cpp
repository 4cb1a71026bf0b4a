// The request methods of JIXnetOGCWCS: GETCAPABILITIES,
// GETCOVERAGEOFFERINGBRIEFS, GETSERVICESECTION, DESCRIBECOVERAGE,
// GETCOVERAGEOFFERING and GETCOVERAGE, with the anonymous structures that
// hand the parsed model to the program.
#include <algorithm>
#include <string>
#include <vector>

#include "ogc_methods.hpp"
#include "ogc_routines.hpp"
#include "wcs_request.hpp"

namespace jixogc {

namespace {

// ---- Briefs and service section ---------------------------------------------------

JIX_VPTR Briefs(COgcWcs &w, long index, long number, bool haveNumber, JIX_VPTR count) {
  // COUNT is set before the first exit, so it reads 0 when there are no briefs, when NUMBER is 0
  // and when the index is refused.
  SetCount(count, 0);
  const long total = w.briefCount;
  if (total == 0) return JIX_GettmpInt(0);
  // NUMBER absent means the whole rest of the list, while NUMBER=0 asks for nothing; haveNumber
  // keeps the two apart. The exit for 0 comes before the index check, so an index past the end is
  // not refused then.
  long n = haveNumber ? number : total;
  if (n == 0) return JIX_GettmpInt(0);
  if (total - index < 1)
    OgcFail("Error: Invalid Index keyword value. Index is greater than the total available briefs.");
  // Cuts the request to what is left after index: with 5 briefs, index 3 and NUMBER 10, n becomes
  // 2. The check above makes sure that at least 1 is left.
  n = std::min(n, total - index);
  SetCount(count, n);
  // WcsNextBrief takes no position, so the place it reads from is kept in w and has to be set
  // before the loop.
  w.WcsSkipBriefs(index);
  std::vector<const WcsBrief *> picked;
  int k = 0;
  for (long j = 0; j < n; j++) {
    const WcsBrief *b = w.WcsNextBrief();
    if (!b) break;
    picked.push_back(b);
    // The elements of the result share one definition, so KEYWORDS must fit the longest list:
    // briefs with 2 and 5 keywords both get an array of 5, and the shorter one leaves its last 3
    // unwritten.
    k = std::max(k, OgcListCount(b->keywords));
  }
  w.WcsSkipBriefs(index);
  Defs defs;
  Layout l;
  // The order of these names fixes the tag numbers used when filling: 0 to 9 here, 10 for KEYWORDS
  // and 11 to 13 for the last three. A tag inserted here shifts the numbers below it.
  for (const char *t :
       {"INDEX", "NAME", "LABEL", "SRS_NAME", "POS1", "DIMS1", "POS2", "DIMS2", "TM_POS1", "TM_POS2"})
    l.Text(t);
  l.Texts("KEYWORDS", k);
  for (const char *t : {"DESCRIPTION", "VERSION", "UPDATE_SEQ"}) l.Text(t);
  JIX_STRUCT_DEF *sdef = l.Make(defs);
  JIX_VPTR out = nullptr;
  char *data = JIX_MakeTempStructVector(sdef, static_cast<JIX_MEMINT>(picked.size()), &out, 1);
  for (size_t j = 0; j < picked.size(); j++) {
    const WcsBrief &b = *picked[j];
    Element e{sdef, data + static_cast<JIX_MEMINT>(j) * sdef->length};
    // Same order as the first ten tag names; the loop pairs them by position alone.
    const std::string *texts[] = {
        &b.index,          &b.name,           &b.label,           &b.srsName,           &b.firstPosition,
        &b.firstDimension, &b.secondPosition, &b.secondDimension, &b.firstTimePosition, &b.secondTimePosition};
    for (int t = 0; t < 10; t++) e.Text(t, *texts[t]);
    // With k at 0 the layout made KEYWORDS a plain string instead of an array, so the list writer,
    // which steps from string to string, is used for the array form only.
    if (k > 0)
      e.Texts(10, b.keywords);
    else if (b.keywords)
      e.Text(10, b.keywords->text);
    e.Text(11, b.description);
    e.Text(12, b.version);
    e.Text(13, b.updateSequence);
  }
  return out;
}

// Returns the integer 0 instead of a structure when no service section is held, so the calling
// program has to check the type of what it gets.
JIX_VPTR ServiceSection(const COgcWcs &w) {
  if (!w.serviceSection) return JIX_GettmpInt(0);
  const WcsService &s = *w.serviceSection;
  // There is a single structure here, so its own keyword count is the array size. An empty list
  // makes KEYWORDS a plain string, and Texts then writes nothing.
  const int k = OgcListCount(s.keywords);
  Defs defs;
  Layout l;
  l.Text("NAME");
  l.Text("LABEL");
  l.Text("DESCRIPTION");
  l.Texts("KEYWORDS", k);
  for (const char *t : {"INDIVIDUAL", "ORGANIZATION", "POSITION", "VOICE", "FAX", "DELIVERY", "CITY",
                        "ADMINISTRATIVE", "POSTAL", "COUNTRY", "EMAIL", "ONLINE", "FEES", "ACCESS"})
    l.Text(t);
  JIX_STRUCT_DEF *sdef = l.Make(defs);
  JIX_VPTR out = nullptr;
  JIX_MEMINT one = 1;
  Element e{sdef, JIX_MakeTempStruct(sdef, 1, &one, &out, 1)};
  e.Text(0, s.name);
  e.Text(1, s.label);
  e.Text(2, s.description);
  e.Texts(3, s.keywords);
  const std::string *rest[] = {&s.individualName,
                               &s.organisationName,
                               &s.positionName,
                               &s.voice,
                               &s.facsimile,
                               &s.deliveryPoint,
                               &s.city,
                               &s.administrativeArea,
                               &s.postalCode,
                               &s.country,
                               &s.electronicMailAddress,
                               &s.onlineResource,
                               &s.fees,
                               &s.accessConstraints};
  // The contact and access fields follow the four tags written above: rest[0] goes to tag 4
  // (INDIVIDUAL), rest[11] to tag 15 (ONLINE) and rest[13] to tag 17 (ACCESS).
  for (int t = 0; t < 14; t++) e.Text(4 + t, *rest[t]);
  return out;
}

// ---- Coverage offering -----------------------------------------------------------

JIX_STRUCT_DEF *EnvelopeDef(Defs &defs) {
  Layout l;
  // FillEnvelope writes by these positions, so both lists change together.
  for (const char *t : {"SRS_NAME", "POS1", "DIMS1", "POS2", "DIMS2", "TIME_POS1", "TIME_POS2"}) l.Text(t);
  return l.Make(defs);
}

// Serves the LONLATENV tag as well as the elements of SPAT_DOM_LONLATENV, which share the
// definition from EnvelopeDef.
void FillEnvelope(const Element &e, const WcsEnvelope &v) {
  const std::string *texts[] = {&v.srsName,         &v.firstPosition,     &v.firstDimension,    &v.secondPosition,
                                &v.secondDimension, &v.firstTimePosition, &v.secondTimePosition};
  for (int t = 0; t < 7; t++) e.Text(t, *texts[t]);
}

// Fills the MIN, MAX, RES structure, used for the null intervals of the range set and for the
// intervals of an axis.
void FillInterval(const Element &e, const WcsInterval &v) {
  e.Text(0, v.minimum);
  e.Text(1, v.maximum);
  e.Text(2, v.resolution);
}

int Len(size_t n) { return static_cast<int>(n); }

// Builds one nested structure in three steps: measure the array sizes, make the definitions from
// the innermost outwards (an outer tag needs the finished inner definition), then fill by tag
// number. The order of the names in a layout and the numbers in the filling part have to agree.
JIX_VPTR Offering(const WcsOffering &o) {
  // One grid definition serves all grids and one axis definition all axes. Their inner arrays
  // therefore need the largest count found in any element: a and v for the grids, s and iMax for
  // the axes.
  const int a = COgcWcs::WcsMaxAxisNames(o, -1), v = COgcWcs::WcsMaxOffsetVectors(o, -1);
  const int s = COgcWcs::WcsMaxSingleValues(o, -1), iMax = COgcWcs::WcsMaxIntervals(o, -1);
  Defs defs;
  JIX_STRUCT_DEF *envelope = EnvelopeDef(defs);
  Layout lg;
  for (const char *t : {"RECTIFIED", "DIMS", "SRS_NAME", "LIMITS_ENV_LOW", "LIMITS_ENV_HIGH"}) lg.Text(t);
  lg.Texts("AXIS_NAMES", a);
  lg.Text("ORIGIN_POS");
  lg.Texts("OFFSET_VECTORS", v);
  JIX_STRUCT_DEF *grid = lg.Make(defs);
  Layout ltp;
  for (const char *t : {"POSITION", "FRAME", "CALENDAR", "INDETERMINATE"}) ltp.Text(t);
  JIX_STRUCT_DEF *timePosition = ltp.Make(defs);
  Layout lpe;
  for (const char *t : {"_BEGIN", "_END", "RESOLUTION", "FRAME", "CALENDAR", "INDETERMINATE"}) lpe.Text(t);
  JIX_STRUCT_DEF *timePeriod = lpe.Make(defs);
  Layout li;
  for (const char *t : {"MIN", "MAX", "RES"}) li.Text(t);
  JIX_STRUCT_DEF *interval = li.Make(defs);
  const WcsCrs &c = o.supportedCrss;
  Layout lc;
  // The offering has one CRS structure, so each array takes the length of its own list and needs
  // no maximum.
  lc.Texts("REQUEST_RESPONSE", OgcListCount(c.requestResponse));
  lc.Texts("REQUEST", OgcListCount(c.request));
  lc.Texts("RESPONSE", OgcListCount(c.response));
  lc.Texts("NATIVE", OgcListCount(c.native));
  JIX_STRUCT_DEF *crs = lc.Make(defs);
  const WcsRangeSet &r = o.rangeSet;
  Layout lr;
  lr.Text("NAME");
  lr.Text("LABEL");
  lr.Text("DESC");
  lr.Texts("NULL_SINGLE_VALUES", OgcListCount(r.nullSingleValues));
  // The NUM_ tags are strings that hold the count as text. They are needed because a count of 0
  // still yields one structure in the tag that follows; NUM_NULL_INTERVALS of "0" tells the
  // program that NULL_INTERVAL holds no data.
  lr.Text("NUM_NULL_INTERVALS");
  lr.Structs("NULL_INTERVAL", Len(r.nullIntervals.size()), interval);
  JIX_STRUCT_DEF *range = lr.Make(defs);
  Layout lx;
  lx.Text("NAME");
  lx.Text("LABEL");
  lx.Text("DESC");
  lx.Texts("SINGLE_VALUE", s);
  lx.Text("NUM_INTERVALS");
  // Sized for the axis with the most intervals. If iMax is 5 and an axis has 2, its last 3
  // elements stay unfilled and NUM_INTERVALS says "2".
  lx.Structs("INTERVAL", iMax, interval);
  lx.Text("DEFAULT");
  JIX_STRUCT_DEF *axis = lx.Make(defs);

  Layout lt;
  // Tag numbers of the outer structure: these six are 0 to 5, LONLATENV is 6, then count and array
  // pairs run from 7/8 to 13/14, RANGE is 15, the axes are 16/17, CRS is 18 and the formats and
  // interpolation tags are 19 to 22.
  for (const char *t : {"INDEX", "VERSION", "UPDATE_SEQ", "CO_NAME", "CO_LABEL", "CO_DESC"}) lt.Text(t);
  lt.Structs("LONLATENV", 1, envelope, true);
  lt.Text("NUM_SPAT_DOM_LLES");
  lt.Structs("SPAT_DOM_LONLATENV", Len(o.envelopes.size()), envelope);
  lt.Text("NUM_SPAT_DOM_GRIDS");
  lt.Structs("SPAT_DOM_GRID", Len(o.grids.size()), grid);
  lt.Text("NUM_TEMP_TM_POSITIONS");
  lt.Structs("TEMP_TM_POSITION", Len(o.timePositions.size()), timePosition);
  lt.Text("NUM_TEMP_TM_PERIODS");
  lt.Structs("TEMP_TM_PERIOD", Len(o.timePeriods.size()), timePeriod);
  lt.Structs("RANGE", 1, range, true);
  lt.Text("NUM_RANGE_AXES");
  lt.Structs("RANGE_AXIS", Len(o.axisDescriptions.size()), axis);
  lt.Structs("CRS", 1, crs, true);
  lt.Texts("FORMATS", OgcListCount(o.formats));
  lt.Text("NATIVE_FORMAT");
  lt.Texts("INTERPOLATION_METHOD", OgcListCount(o.interpolationMethods));
  lt.Text("NATIVE_INTERPOLATION");
  JIX_STRUCT_DEF *top = lt.Make(defs);

  JIX_VPTR out = nullptr;
  JIX_MEMINT one = 1;
  Element e{top, JIX_MakeTempStruct(top, 1, &one, &out, 1)};
  e.Text(0, o.index);
  e.Text(1, o.version);
  e.Text(2, o.updateSequence);
  e.Text(3, o.name);
  e.Text(4, o.label);
  e.Text(5, o.description);
  // Sub gives the address of element j inside the outer structure, so the values are written in
  // place and nothing is copied afterwards.
  FillEnvelope(e.Sub(6, envelope, 0), o.lonLatEnvelope);
  e.Number(7, Len(o.envelopes.size()));
  for (size_t j = 0; j < o.envelopes.size(); j++) FillEnvelope(e.Sub(8, envelope, j), o.envelopes[j]);
  e.Number(9, Len(o.grids.size()));
  for (size_t j = 0; j < o.grids.size(); j++) {
    const WcsGrid &g = o.grids[j];
    Element x = e.Sub(10, grid, j);
    x.Text(0, g.rectified);
    x.Text(1, g.dimension);
    x.Text(2, g.srsName);
    x.Text(3, g.low);
    x.Text(4, g.high);
    // With a at 0 AXIS_NAMES is a plain string, not an array, hence the guard; the same goes for v
    // and OFFSET_VECTORS. A grid with fewer names than a leaves the rest of its array unwritten.
    if (a > 0) x.Texts(5, g.axisNames);
    x.Text(6, g.origin);
    if (v > 0) x.Texts(7, g.offsetVectors);
  }
  e.Number(11, Len(o.timePositions.size()));
  for (size_t j = 0; j < o.timePositions.size(); j++) {
    const WcsTimePosition &t = o.timePositions[j];
    Element x = e.Sub(12, timePosition, j);
    x.Text(0, t.position);
    x.Text(1, t.frame);
    x.Text(2, t.calendarEraName);
    x.Text(3, t.indeterminatePosition);
  }
  e.Number(13, Len(o.timePeriods.size()));
  for (size_t j = 0; j < o.timePeriods.size(); j++) {
    const WcsTimePeriod &t = o.timePeriods[j];
    Element x = e.Sub(14, timePeriod, j);
    const std::string *texts[] = {
        &t.begin, &t.end, &t.resolution, &t.frame, &t.calendarEraName, &t.indeterminatePosition};
    for (int k = 0; k < 6; k++) x.Text(k, *texts[k]);
  }
  {
    Element x = e.Sub(15, range, 0);
    x.Text(0, r.name);
    x.Text(1, r.label);
    x.Text(2, r.description);
    if (r.nullSingleValues) {
      if (OgcListCount(r.nullSingleValues) > 0) x.Texts(3, r.nullSingleValues);
    }
    x.Number(4, Len(r.nullIntervals.size()));
    for (size_t j = 0; j < r.nullIntervals.size(); j++) FillInterval(x.Sub(5, interval, j), r.nullIntervals[j]);
  }
  e.Number(16, Len(o.axisDescriptions.size()));
  for (size_t j = 0; j < o.axisDescriptions.size(); j++) {
    const WcsAxisDescription &d = o.axisDescriptions[j];
    Element x = e.Sub(17, axis, j);
    x.Text(0, d.name);
    x.Text(1, d.label);
    x.Text(2, d.description);
    // The array has room for s strings, the largest count among the axes; with s at 0 the tag is a
    // plain string and is left alone.
    if (s > 0) x.Texts(3, d.singleValues);
    x.Number(4, Len(d.intervals.size()));
    for (size_t k = 0; k < d.intervals.size(); k++) FillInterval(x.Sub(5, interval, k), d.intervals[k]);
    x.Text(6, d.defaultValue);
  }
  {
    Element x = e.Sub(18, crs, 0);
    // These lists need no guard: each array was sized from the very list written into it, and an
    // empty list writes nothing.
    x.Texts(0, c.requestResponse);
    x.Texts(1, c.request);
    x.Texts(2, c.response);
    x.Texts(3, c.native);
  }
  e.Texts(19, o.formats);
  e.Text(20, o.nativeFormat);
  e.Texts(21, o.interpolationMethods);
  e.Text(22, o.nativeInterpolation);
  return out;
}

}  // namespace

// ---- Methods ------------------------------------------------------------------------

JIX_VPTR WcsGetCapabilitiesMethod(int argc, JIX_VPTR argv[], char *argk) {
  // Built at the first call and kept. Given looks a name up here to find its slot in Kw, which has
  // 8 slots, so a table may hold at most 8 keywords, output included.
  static const std::vector<JIX_KW_ITEM> t = Table({"FROM_FILE", "FROM_URL", "SCHEMA_CHECKING", "VALIDATION_MODE"});
  jixmod::Keywords<Kw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, t.data(), 1, plain);
  COgcWcs &w = OgcWcsOf(plain[0] ? plain[0] : argv[0]);
  // Taken before the keywords are looked at, so a call made from the status callback of a running
  // request is refused first. It lasts until the return, past the reading of briefCount.
  RequestRun run(w);
  std::string fromFile, fromUrl;
  // The keyword values are checked before the request starts, so a refused value causes no
  // transfer.
  if (JIX_VPTR v = Given(kw, t, "FROM_FILE")) fromFile = FromFile(v);
  if (JIX_VPTR v = Given(kw, t, "FROM_URL")) fromUrl = FromUrl(v);
  const int validation = Mode(Given(kw, t, "VALIDATION_MODE"), "Error: Validation_Mode keyword value is not valid.");
  const int schema = Mode(Given(kw, t, "SCHEMA_CHECKING"), "Error: Schema_Check keyword value is not valid.");
  OgcGuarded(MSG_LONGJMP, [&] {
    // An empty string can only mean that the keyword was absent: FromUrl refuses an empty text,
    // and FromFile refuses it because no file has an empty path. An absent source is passed as
    // null.
    w.WcsGetCapabilities(fromFile.empty() ? nullptr : fromFile.c_str(), fromUrl.empty() ? nullptr : fromUrl.c_str(),
                         schema, validation);
  });
  return JIX_GettmpInt(static_cast<JIX_INT>(w.briefCount));
}

JIX_VPTR WcsGetCoverageOfferingBriefsMethod(int argc, JIX_VPTR argv[], char *argk) {
  static const std::vector<JIX_KW_ITEM> t = Table({"INDEX", "NUMBER"}, "COUNT");
  jixmod::Keywords<Kw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, t.data(), 1, plain);
  COgcWcs &w = OgcWcsOf(plain[0] ? plain[0] : argv[0]);
  long number = 0, index = 0;
  // The pointer is kept besides the number because Briefs has to tell NUMBER=0 from no NUMBER at
  // all.
  JIX_VPTR n = Given(kw, t, "NUMBER");
  if (n) {
    number = ScalarLong(n);
    if (number < 0) OgcFail("Error: Invalid Number keyword value. It is less than zero.");
  }
  if (JIX_VPTR i = Given(kw, t, "INDEX")) {
    index = ScalarLong(i);
    if (index < 0) OgcFail("Error: Invalid Index keyword value. It is less than zero.");
  }
  JIX_VPTR result = nullptr;
  // A caught exception is raised again with MSG_LONGJMP and unwinds, so the null that result
  // starts with is not returned after a failure.
  OgcGuarded(MSG_LONGJMP, [&] { result = Briefs(w, index, number, n != nullptr, Given(kw, t, "COUNT")); });
  return result;
}

JIX_VPTR WcsGetServiceSectionMethod(int argc, JIX_VPTR argv[], char *argk) {
  // The method takes no keywords of its own; the table then consists of the terminating entry
  // alone.
  static const std::vector<JIX_KW_ITEM> t = Table({});
  jixmod::Keywords<Kw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, t.data(), 1, plain);
  COgcWcs &w = OgcWcsOf(plain[0] ? plain[0] : argv[0]);
  JIX_VPTR result = nullptr;
  OgcGuarded(MSG_LONGJMP, [&] { result = ServiceSection(w); });
  return result;
}

JIX_VPTR WcsDescribeCoverageMethod(int argc, JIX_VPTR argv[], char *argk) {
  static const std::vector<JIX_KW_ITEM> t =
      Table({"FROM_FILE", "NAMES", "SCHEMA_CHECKING", "VALIDATION_MODE"}, "COUNT");
  jixmod::Keywords<Kw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, t.data(), 1, plain);
  COgcWcs &w = OgcWcsOf(plain[0] ? plain[0] : argv[0]);
  RequestRun run(w);
  JIX_VPTR names = Given(kw, t, "NAMES"), file = Given(kw, t, "FROM_FILE");
  // Exactly one source is accepted: neither NAMES nor FROM_FILE is refused here, both together on
  // the next line.
  if (!names && !file) OgcFail("Error: The NAMES keyword must be set.");
  if (names && file) OgcFail("Error: NAMES and FROM_FILE keywords are mutally exclusive..");
  std::string fromFile;
  if (file) fromFile = FromFile(file);
  const int validation = Mode(Given(kw, t, "VALIDATION_MODE"), "Error: Validation_Mode keyword value is not valid.");
  const int schema = Mode(Given(kw, t, "SCHEMA_CHECKING"), "Error: Schema_Check keyword value is not valid.");
  std::vector<std::string> list;
  if (names) list = TextsOf(names);
  std::vector<const char *> pointers;
  // The pointers lead into the strings of list, so they are collected only once list is complete;
  // growing it afterwards could move the strings and leave the pointers dangling.
  for (const std::string &s : list) pointers.push_back(s.c_str());
  OgcGuarded(MSG_LONGJMP, [&] {
    // With FROM_FILE the name list is empty and goes in as null with a count of 0.
    w.WcsDescribeCoverage(pointers.empty() ? nullptr : pointers.data(), static_cast<int>(pointers.size()),
                          fromFile.empty() ? nullptr : fromFile.c_str(), schema, validation);
  });
  const int n = w.offeringCount;
  SetCount(Given(kw, t, "COUNT"), n);
  // Without offerings the result is a plain empty string, not an array, and COUNT is 0 or less.
  if (n <= 0) return JIX_StrToSTRING("");
  JIX_VPTR out = nullptr;
  auto *s = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, n, JIX_ARR_FILL_ZERO, &out));
  // The loop is bounded by the count that sized the result and by the vector it reads from. An
  // offering without a name leaves its zero-filled string empty, so positions still match the
  // INDEX of GETCOVERAGEOFFERING.
  for (int i = 0; i < n && static_cast<size_t>(i) < w.offerings.size(); i++)
    if (!w.offerings[static_cast<size_t>(i)].name.empty())
      JIX_StrStore(&s[i], w.offerings[static_cast<size_t>(i)].name.c_str());
  return out;
}

JIX_VPTR WcsGetCoverageOfferingMethod(int argc, JIX_VPTR argv[], char *argk) {
  static const std::vector<JIX_KW_ITEM> t = Table({"INDEX"});
  jixmod::Keywords<Kw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, t.data(), 1, plain);
  COgcWcs &w = OgcWcsOf(plain[0] ? plain[0] : argv[0]);
  // Tested before INDEX, so that a program which has not described a coverage yet is told so
  // instead of getting an index error.
  if (w.offeringCount == 0) OgcFail("Error: No coverage offerings are available...call DescribeCoverage first.");
  long index = 0;
  if (JIX_VPTR i = Given(kw, t, "INDEX")) index = ScalarLong(i);
  // INDEX counts from 0 and is 0 when absent: with 3 offerings 2 is accepted, 3 and -1 are
  // refused.
  if (index < 0 || index >= w.offeringCount) OgcFail("Error: Index keyword is not a valid index.");
  JIX_VPTR result = nullptr;
  OgcGuarded(MSG_LONGJMP, [&] { result = Offering(w.WcsGetCoverageOffering(index)); });
  return result;
}

JIX_VPTR WcsGetCoverageMethod(int argc, JIX_VPTR argv[], char *argk) {
  static const std::vector<JIX_KW_ITEM> t = Table({});
  jixmod::Keywords<Kw> kw;
  // Two plain arguments here: SELF and the request text.
  JIX_VPTR plain[2] = {nullptr, nullptr};
  kw.process(argc, argv, argk, t.data(), 1, plain);
  COgcWcs &w = OgcWcsOf(plain[0] ? plain[0] : argv[0]);
  RequestRun run(w);
  std::string parameters = RequiredString(plain[1] ? plain[1] : argv[1]);
  if (parameters.empty()) OgcFail("Error: Passed in coverage argument is empty.");
  std::string path;
  OgcGuarded(MSG_LONGJMP, [&] {
    const char *p = w.WcsGetCoverage(parameters.c_str());
    // The text is copied into path inside the guard, so the return value does not depend on the
    // pointer any longer; a null pointer becomes an empty string.
    path = p ? p : "";
  });
  return JIX_StrToSTRING(path.c_str());
}

}  // namespace jixogc
