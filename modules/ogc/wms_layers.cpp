// JIXNETOGCWMS::GETLAYERS: the layers of the last capabilities document as
// an array of anonymous structures, one per layer. Every list tag is as long
// as the longest such list among the layers returned, so that all elements
// share one definition, made anew for each call.
#include <algorithm>
#include <string>
#include <vector>

#include "ogc_methods.hpp"
#include "ogc_routines.hpp"
#include "wms_store.hpp"

namespace jixogc {

namespace {

// The fourteen lists of a layer, in the order of the layer structure.
enum List {
  // These values index the count arrays in Counts, Define and Layers. A new list needs its entry
  // before lCount and its count at the same place in Counts.
  lMapFormat,
  lFeatureFormat,
  lKeyword,
  lSrs,
  lCrs,
  lBoundingBox,
  lExtent,
  lDimension,
  lAuthority,
  lIdentifier,
  lMetadataUrl,
  lDataUrl,
  lFeatureUrl,
  lStyle,
  // Not a list itself: as the last enumerator its value is the number of lists, which sizes the
  // arrays and bounds the loop in Layers.
  lCount
};

// The initializers are matched to List by position alone. Two swapped lines would still compile,
// but would size one tag by the length of another list.
std::array<int, lCount> Counts(const WmsLayer &l) {
  return {l.mapFormatCount,
          l.featureFormatCount,
          l.keywordCount,
          l.srsCount,
          l.crsCount,
          l.BoundingBoxCount(),
          l.ExtentCount(),
          l.DimensionCount(),
          l.AuthorityUrlCount(),
          l.IdentifierCount(),
          l.MetadataUrlCount(),
          l.DataUrlCount(),
          l.FeatureListUrlCount(),
          l.StyleCount()};
}

// The nested structure definitions of one result.
struct Shapes {
  // Define sets these pointers, and FillLayer hands the same ones to e.Sub, so a nested record is
  // written with the definition it was laid out by.
  JIX_STRUCT_DEF *latLon, *geographic, *boundingBox, *dimension, *extent, *attribution, *authority, *identifier,
      *metadataUrl, *dataUrl, *featureUrl, *style, *layer;
};

// The nested definitions come first because the layer's own tags refer to them. The array m gives
// the length of each list tag and is indexed by List.
Shapes Define(Defs &defs, const std::array<int, lCount> &m) {
  Shapes s{};
  s.latLon = Layout::OfTexts(defs, {"MINX", "MINY", "MAXX", "MAXY"});
  s.geographic = Layout::OfTexts(defs, {"WEST", "EAST", "SOUTH", "NORTH"});
  s.boundingBox = Layout::OfTexts(defs, {"SRS", "CRS", "MINX", "MINY", "MAXX", "MAXY", "RESX", "RESY"});
  s.dimension = Layout::OfTexts(
      defs, {"NAME", "UNITS", "UNIT_SYMBOL", "DEFAULT", "MULTIPLE_VALUES", "NEAREST_VALUE", "CURRENT", "EXTENT"});
  s.extent = Layout::OfTexts(defs, {"NAME", "DEFAULT", "NEAREST_VALUE", "EXTENT"});
  s.attribution =
      Layout::OfTexts(defs, {"TITLE", "ONLINE", "LOGO_FORMAT", "LOGO_ONLINE", "LOGO_WIDTH", "LOGO_HEIGHT"});
  s.authority = Layout::OfTexts(defs, {"NAME", "ONLINE"});
  s.identifier = Layout::OfTexts(defs, {"ID", "AUTHORITY"});
  s.metadataUrl = Layout::OfTexts(defs, {"TYPE", "FORMAT", "ONLINE"});
  s.dataUrl = Layout::OfTexts(defs, {"FORMAT", "ONLINE"});
  s.featureUrl = Layout::OfTexts(defs, {"FORMAT", "ONLINE"});
  s.style = Layout::OfTexts(defs, {"NAME", "TITLE", "ABSTRACT", "LEGEND_FORMAT", "LEGEND_ONLINE", "LEGEND_WIDTH",
                                   "LEGEND_HEIGHT", "SHEET_FORMAT", "SHEET_ONLINE", "STYLE_FORMAT", "STYLE_ONLINE"});
  // A tag's number is its place in this run of calls: LAYER is 0, ABSTRACT 7, NUM_MAP_FORMAT 8 and
  // MAP_FORMAT 9. FillLayer writes by these numbers, so a tag added or moved here shifts the later
  // ones there too.
  Layout l;
  for (const char *t : {"LAYER", "PARENT", "LEVEL", "VERSION", "UPDATE_SEQ", "NAME", "TITLE", "ABSTRACT"}) l.Text(t);
  l.Text("NUM_MAP_FORMAT");
  // The length is 0 when none of the returned layers has an entry in this list.
  l.Texts("MAP_FORMAT", m[lMapFormat]);
  l.Text("NUM_FEATURE_FORMAT");
  l.Texts("FEATURE_FORMAT", m[lFeatureFormat]);
  l.Text("NUM_KEYWORD");
  l.Texts("KEYWORD", m[lKeyword]);
  l.Text("NUM_SRS");
  l.Texts("SRS", m[lSrs]);
  l.Text("NUM_CRS");
  l.Texts("CRS", m[lCrs]);
  // A layer has a single box of this kind, so the length is fixed at 1 and no NUM_ tag goes before
  // it. The same holds for EX_GEOBBOX and ATTRIBUTION.
  l.Structs("LAT_LON_BBOX", 1, s.latLon, true);
  l.Structs("EX_GEOBBOX", 1, s.geographic, true);
  l.Text("NUM_BOUNDING_BOX");
  l.Structs("BOUNDING_BOX", m[lBoundingBox], s.boundingBox);
  l.Text("NUM_EXTENT");
  l.Structs("EXTENT", m[lExtent], s.extent);
  l.Text("NUM_DIMENSION");
  l.Structs("DIMENSION", m[lDimension], s.dimension);
  l.Structs("ATTRIBUTION", 1, s.attribution, true);
  l.Text("NUM_AUTHORITY");
  l.Structs("AUTHORITY", m[lAuthority], s.authority);
  l.Text("NUM_IDENTIFIER");
  l.Structs("IDENTIFIER", m[lIdentifier], s.identifier);
  l.Text("NUM_METADATA_URL");
  l.Structs("METADATA_URL", m[lMetadataUrl], s.metadataUrl);
  l.Text("NUM_DATA_URL");
  l.Structs("DATA_URL", m[lDataUrl], s.dataUrl);
  l.Text("NUM_FEATURE_URL");
  l.Structs("FEATURE_URL", m[lFeatureUrl], s.featureUrl);
  l.Text("NUM_STYLE");
  l.Structs("STYLE", m[lStyle], s.style);
  // These eight become tags 39 to 46, in the order in which the loop at the end of FillLayer lists
  // their values.
  for (const char *t :
       {"MIN_SCALE", "MAX_SCALE", "QUERYABLE", "CASCADED", "OPAQUE", "NO_SUBSETS", "FIXED_WIDTH", "FIXED_HEIGHT"})
    l.Text(t);
  s.layer = l.Make(defs);
  return s;
}

// Writes the texts to tags 0, 1, 2 and so on of one nested record, so the order in the braces must
// be that of the matching OfTexts call in Define. Pointers are passed to spare copying the
// strings.
void Fill(const Element &e, std::initializer_list<const std::string *> texts) {
  int t = 0;
  for (const std::string *text : texts) e.Text(t++, *text);
}

// Entry i of a chain (found with its lookup) into element i of the tag,
// for each entry the layer has.
template <class Entry, class Lookup, class Write>
void Entries(const Element &e, int tag, JIX_STRUCT_DEF *sub, int count, Lookup &&lookup, Write &&write) {
  // An entry whose lookup gives null is skipped without closing the gap: with a count of 3 and
  // entry 1 missing, elements 0 and 2 are written. The count can't pass the tag's length, which is
  // the maximum of these same counts.
  for (int i = 0; i < count; i++)
    if (const Entry *entry = lookup(i)) write(e.Sub(tag, sub, static_cast<size_t>(i)), *entry);
}

void FillLayer(const COgcWms &w, const Shapes &s, const Element &e, const WmsLayer &l) {
  // The lookups go by the layer's own index, not by its place in the result, since a call with
  // INDEX leaves out the layers before it.
  const int32_t at = l.index;
  e.Number(0, l.index);
  e.Number(1, l.parent);
  e.Number(2, l.level);
  e.Text(3, l.version);
  e.Text(4, l.updateSequence);
  e.Text(5, l.name);
  e.Text(6, l.title);
  e.Text(7, l.abstract);
  // The NUM_ tag tells the caller how much of the next tag belongs to this layer. If two layers
  // have 2 and 5 formats, MAP_FORMAT has 5 elements in both, and the first layer reports 2.
  e.Number(8, l.mapFormatCount);
  e.Texts(9, l.mapFormats, l.mapFormatCount);
  e.Number(10, l.featureFormatCount);
  e.Texts(11, l.featureFormats, l.featureFormatCount);
  e.Number(12, l.keywordCount);
  e.Texts(13, l.keywords.get(), l.keywordCount);
  e.Number(14, l.srsCount);
  e.Texts(15, l.srsList.get(), l.srsCount);
  e.Number(16, l.crsCount);
  e.Texts(17, l.crsList.get(), l.crsCount);
  const WmsLatLonBox &b = l.latLonBox;
  Fill(e.Sub(18, s.latLon, 0), {&b.minx, &b.miny, &b.maxx, &b.maxy});
  const WmsGeographicBox &g = l.geographicBox;
  Fill(e.Sub(19, s.geographic, 0), {&g.west, &g.east, &g.south, &g.north});
  e.Number(20, l.BoundingBoxCount());
  Entries<WmsBoundingBox>(
      e, 21, s.boundingBox, l.BoundingBoxCount(), [&](int i) { return w.WmsGetBoundingBox(at, i); },
      [](const Element &x, const WmsBoundingBox &v) {
        Fill(x, {&v.srs, &v.crs, &v.minx, &v.miny, &v.maxx, &v.maxy, &v.resx, &v.resy});
      });
  e.Number(22, l.ExtentCount());
  Entries<WmsExtent>(
      e, 23, s.extent, l.ExtentCount(), [&](int i) { return w.WmsGetExtent(at, i); },
      [](const Element &x, const WmsExtent &v) {
        // The extent's values go into the nested tag named EXTENT, the last of its four.
        Fill(x, {&v.name, &v.defaultValue, &v.nearestValue, &v.values});
      });
  e.Number(24, l.DimensionCount());
  Entries<WmsDimension>(
      e, 25, s.dimension, l.DimensionCount(), [&](int i) { return w.WmsGetDimension(at, i); },
      [](const Element &x, const WmsDimension &v) {
        Fill(x, {&v.name, &v.units, &v.unitSymbol, &v.defaultValue, &v.multipleValues, &v.nearestValue, &v.current,
                 &v.extent});
      });
  const WmsAttribution &a = l.attribution;
  Fill(e.Sub(26, s.attribution, 0),
       {&a.title, &a.onlineResource, &a.logoFormat, &a.logoOnlineResource, &a.logoWidth, &a.logoHeight});
  e.Number(27, l.AuthorityUrlCount());
  Entries<WmsAuthorityUrl>(
      e, 28, s.authority, l.AuthorityUrlCount(), [&](int i) { return w.WmsGetAuthorityUrl(at, i); },
      [](const Element &x, const WmsAuthorityUrl &v) {
        Fill(x, {&v.name, &v.onlineResource});
      });
  e.Number(29, l.IdentifierCount());
  Entries<WmsIdentifier>(
      e, 30, s.identifier, l.IdentifierCount(), [&](int i) { return w.WmsGetIdentifier(at, i); },
      [](const Element &x, const WmsIdentifier &v) {
        // The identifier's value goes into the nested ID tag.
        Fill(x, {&v.value, &v.authority});
      });
  e.Number(31, l.MetadataUrlCount());
  Entries<WmsMetadataUrl>(
      e, 32, s.metadataUrl, l.MetadataUrlCount(), [&](int i) { return w.WmsGetMetadataUrl(at, i); },
      [](const Element &x, const WmsMetadataUrl &v) {
        Fill(x, {&v.type, &v.format, &v.onlineResource});
      });
  e.Number(33, l.DataUrlCount());
  Entries<WmsDataUrl>(
      e, 34, s.dataUrl, l.DataUrlCount(), [&](int i) { return w.WmsGetDataUrl(at, i); },
      [](const Element &x, const WmsDataUrl &v) {
        Fill(x, {&v.format, &v.onlineResource});
      });
  e.Number(35, l.FeatureListUrlCount());
  Entries<WmsFeatureListUrl>(
      e, 36, s.featureUrl, l.FeatureListUrlCount(), [&](int i) { return w.WmsGetFeatureListUrl(at, i); },
      [](const Element &x, const WmsFeatureListUrl &v) {
        Fill(x, {&v.format, &v.onlineResource});
      });
  e.Number(37, l.StyleCount());
  Entries<WmsStyle>(
      e, 38, s.style, l.StyleCount(), [&](int i) { return w.WmsGetStyle(at, i); },
      [](const Element &x, const WmsStyle &v) {
        // The style sheet pair fills the SHEET_ tags and the style URL pair the STYLE_ tags, so
        // these two must not be swapped.
        Fill(x, {&v.name, &v.title, &v.abstract, &v.legendFormat, &v.legendOnlineResource, &v.legendWidth,
                 &v.legendHeight, &v.styleSheetFormat, &v.styleSheetOnlineResource, &v.styleUrlFormat,
                 &v.styleUrlOnlineResource});
      });
  // STYLE was tag 38, so the single values start at 39. Only the text of each flagged value is
  // returned.
  int t = 39;
  for (const WmsFlaggedText *f :
       {&l.minScale, &l.maxScale, &l.queryable, &l.cascaded, &l.opaque, &l.noSubsets, &l.fixedWidth, &l.fixedHeight})
    e.Text(t++, f->text);
}

// Works in two passes, because the definition has to be complete before the array can be made: the
// first picks the layers and measures their lists, the second fills the elements. The caller has
// already brought index and number into range.
JIX_VPTR Layers(COgcWms &w, long index, long number) {
  // The longest list of each kind among the layers returned.
  std::array<int, lCount> m{};
  // These point to layers held by w, so the stored layers must not change until the elements are
  // filled.
  std::vector<const WmsLayer *> picked;
  // The walk's position is kept in w, so it has to be set before the first WmsNextLayer.
  w.WmsRewindLayers(static_cast<int32_t>(index));
  for (long k = 0; k < number; k++) {
    const WmsLayer *l = w.WmsNextLayer();
    if (!l) break;
    picked.push_back(l);
    std::array<int, lCount> c = Counts(*l);
    // Layers with 1, 4 and 2 styles leave m[lStyle] at 4.
    for (int i = 0; i < lCount; i++) m[i] = std::max(m[i], c[i]);
  }
  Defs defs;
  const Shapes s = Define(defs, m);
  JIX_VPTR out = nullptr;
  // The array is sized by the layers picked rather than by number, so a walk that ends early gives
  // a shorter array.
  char *data = JIX_MakeTempStructVector(s.layer, static_cast<JIX_MEMINT>(picked.size()), &out, 1);
  // Element k starts k times the structure's length into the data: with a length of 200 bytes,
  // element 2 starts at byte 400.
  for (size_t k = 0; k < picked.size(); k++)
    FillLayer(w, s, Element{s.layer, data + static_cast<JIX_MEMINT>(k) * s.layer->length}, *picked[k]);
  return out;
}

}  // namespace

JIX_VPTR WmsGetLayersMethod(int argc, JIX_VPTR argv[], char *argk) {
  static const std::vector<JIX_KW_ITEM> t = Table({"INDEX", "NUMBER"}, "COUNT");
  jixmod::Keywords<Kw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, t.data(), 1, plain);
  // The object is the first plain argument, or argv[0] if processing left that slot null.
  COgcWms &w = OgcWmsOf(plain[0] ? plain[0] : argv[0]);
  JIX_VPTR count = Given(kw, t, "COUNT");
  // COUNT is cleared first, so that the early returns below leave it at 0.
  SetCount(count, 0);
  const long n = w.WmsGetLayerCount();
  // Without layers the result is the integer 0 instead of an array, and NUMBER and INDEX are not
  // looked at.
  if (n == 0) return JIX_GettmpInt(0);
  long number = n;
  if (JIX_VPTR v = Given(kw, t, "NUMBER")) {
    number = ScalarLong(v);
    if (number < 0) OgcFail("Error: Invalid Number keyword value. It is less than zero.");
    // Asking for no layers also gives the integer 0, before INDEX is read.
    if (number == 0) return JIX_GettmpInt(0);
  }
  long index = 0;
  if (JIX_VPTR v = Given(kw, t, "INDEX")) {
    index = ScalarLong(v);
    if (index < 0) OgcFail("Error: Invalid Index keyword value. It is less than zero.");
    // An index equal to n is refused too, so at least one layer remains from here on.
    if (index >= n) OgcFail("Error: Invalid Index keyword value. It is too large.");
  }
  // Cuts the request to what is left after index: with 10 layers, INDEX 8 and NUMBER 5 give 2.
  // Without NUMBER, the rest of the layers are returned.
  number = std::min(number, n - index);
  SetCount(count, number);
  JIX_VPTR result = nullptr;
  OgcGuarded(MSG_LONGJMP, [&] { result = Layers(w, index, number); });
  return result;
}

}  // namespace jixogc
