// The SAX parser class JIXffXMLSAX: the reader and its features, PARSEFILE
// over a file (progressively, stoppable), a URL or a string, the handler
// that forwards each event to the method of the same name of the language
// object, and the default error methods.
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <map>
#include <memory>
#include <set>

#include "xml_limits.hpp"
#include "xml_module.hpp"

namespace jixxml {

namespace {

using jixmod::Temp;

// A view of a SAX object's instance.
class Sax {
 public:
  explicit Sax(UCHAR *top) : top_(top) {}
  static Sax self(JIX_VPTR v) { return Sax(JIX_ObjGetInstanceData(v, 0, "JIXFFXMLSAX", 0)); }
  // Finds the instance by heap id. An id of 0, a freed variable or one that is no object gives a
  // view with a null top, so valid() has to be tested before a field is read.
  static Sax of(JIX_HVID id) {
    JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
    return Sax(hv && (hv->flags & JIX_HV_OBJ) ? hv->var.value.s.arr->data + g_layout.sax_top : nullptr);
  }
  bool valid() const { return top_ != nullptr; }
  template <class T> T &at(JIX_MEMINT o) const { return *reinterpret_cast<T *>(top_ + o); }
  JIX_INT &validation() const { return at<JIX_INT>(g_layout.sax_validation); }
  JIX_INT &halt() const { return at<JIX_INT>(g_layout.sax_halt); }
  JIX_STRING &filename() const { return at<JIX_STRING>(g_layout.sax_filename); }
  xc::SAX2XMLReader *reader() const {
    return reinterpret_cast<xc::SAX2XMLReader *>(at<JIX_LONG64>(g_layout.sax_parser));
  }
  void set_reader(xc::SAX2XMLReader *r) const {
    at<JIX_LONG64>(g_layout.sax_parser) = static_cast<JIX_LONG64>(reinterpret_cast<intptr_t>(r));
  }
  const xc::Locator *locator() const {
    return reinterpret_cast<const xc::Locator *>(at<JIX_LONG64>(g_layout.sax_locator));
  }
  void set_locator(const xc::Locator *l) const {
    at<JIX_LONG64>(g_layout.sax_locator) = static_cast<JIX_LONG64>(reinterpret_cast<intptr_t>(l));
  }
  void set_filename(const char *text) const {
    JIX_StrDelete(&filename(), 1);
    JIX_StrStore(&filename(), text);
  }

 private:
  UCHAR *top_;
};

// The reader's locator is only usable while a parse runs: once the parse
// has ended the library's reader manager has no current reader, and reading
// the locator would touch freed state. The position is therefore noted at
// each event, and outside a parse GETPROPERTY reports the last one noted
// (none after a file parse, whose locator is forgotten).
struct Position {
  JIX_LONG line = 0, column = 0;
  std::string public_id, system_id;
};
// Keyed by heap id. PARSEFILE clears the object's entry at its start, note_position() refreshes it
// before each language call, and CLEANUP and the session reset drop it.
std::map<JIX_HVID, Position> &last_positions() {
  static std::map<JIX_HVID, Position> m;
  return m;
}
// The objects with a PARSEFILE in progress; GETPROPERTY reads the live locator for these alone.
std::set<JIX_HVID> &parsing() {
  static std::set<JIX_HVID> s;
  return s;
}
Position position_of(const xc::Locator *loc) {
  Position p;
  p.line = static_cast<JIX_LONG>(std::min<XMLFileLoc>(loc->getLineNumber(), 2147483647));
  p.column = static_cast<JIX_LONG>(std::min<XMLFileLoc>(loc->getColumnNumber(), 2147483647));
  p.public_id = to_utf8(loc->getPublicId());
  p.system_id = to_utf8(loc->getSystemId());
  return p;
}

void delete_reader(const Sax &s) {
  if (xc::SAX2XMLReader *r = s.reader()) {
    // The unnamed unique_ptr deletes the reader at the end of the statement. With the pointer then
    // zeroed, a second call finds no reader and does nothing.
    std::unique_ptr<xc::SAX2XMLReader>{r};
    s.set_reader(nullptr);
    jixmod::count_event("sax reader freed");
  }
}

// The keywords of INIT, SETPROPERTY (mask 2) and GETPROPERTY (mask 4).
struct PropKw {
  JIX_KW_RESULT_FIRST_FIELD;
  // The _given flags tell a keyword passed as 0 from one left out: NAMESPACE_PREFIXES=0 turns the
  // feature off, while in SETPROPERTY a missing keyword leaves it unchanged.
  int prefixes_given;
  JIX_LONG prefixes;
  int schema_given;
  JIX_LONG schema;
  int validation_given;
  JIX_LONG validation;
  JIX_VPTR out_filename;
  JIX_VPTR out_prefixes;
  JIX_VPTR out_location;
  JIX_VPTR out_publicid;
  JIX_VPTR out_uri;
  JIX_VPTR out_schema;
  JIX_VPTR out_validation;
};

// The third column is the mask: 3 (1 + 2) is read by INIT and SETPROPERTY, 4 by GETPROPERTY.
// NAMESPACE_PREFIXES and VALIDATION_MODE are therefore listed twice, as an input value and as an
// output variable; schema checking has a separate name for its output.
const JIX_KW_ITEM kPropKeywords[] = {
    {"FILENAME", 0, 4, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PropKw, out_filename)},
    {"NAMESPACE_PREFIXES", JIX_TYP_LONG, 3, JIX_KW_ZERO, JIX_KW_OFFSET(PropKw, prefixes_given),
     JIX_KW_OFFSET(PropKw, prefixes)},
    {"NAMESPACE_PREFIXES", 0, 4, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PropKw, out_prefixes)},
    {"PARSER_LOCATION", 0, 4, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PropKw, out_location)},
    {"PARSER_PUBLICID", 0, 4, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PropKw, out_publicid)},
    {"PARSER_URI", 0, 4, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PropKw, out_uri)},
    {"SCHEMA_CHECKING", JIX_TYP_LONG, 3, JIX_KW_ZERO, JIX_KW_OFFSET(PropKw, schema_given),
     JIX_KW_OFFSET(PropKw, schema)},
    {"SCHEMA_CHECKING_MODE", 0, 4, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PropKw, out_schema)},
    {"VALIDATION_MODE", JIX_TYP_LONG, 3, JIX_KW_ZERO, JIX_KW_OFFSET(PropKw, validation_given),
     JIX_KW_OFFSET(PropKw, validation)},
    {"VALIDATION_MODE", 0, 4, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PropKw, out_validation)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// FFSAXApplyFeatures.
void apply_features(const Sax &s, const PropKw &kw) {
  xc::SAX2XMLReader *r = s.reader();
  // Without the keyword the mode stored in the object is applied again, so a SETPROPERTY for
  // another feature doesn't change validation.
  JIX_LONG v = kw.validation_given ? kw.validation : s.validation();
  if (v == 0) {
    r->setFeature(xc::XMLUni::fgSAX2CoreValidation, false);
  } else {
    r->setFeature(xc::XMLUni::fgSAX2CoreValidation, true);
    // With the dynamic feature on, Xerces validates a document only if it specifies a grammar.
    // Mode 1 sets it, and mode 2 clears it so that validation doesn't depend on that. Another
    // nonzero value such as 5 acts as mode 1.
    r->setFeature(xc::XMLUni::fgXercesDynamic, v != 2);
  }
  s.validation() = static_cast<JIX_INT>(v);
  if (kw.prefixes_given) r->setFeature(xc::XMLUni::fgSAX2CoreNameSpacePrefixes, kw.prefixes != 0);
  if (kw.schema_given) {
    // Mode 0 turns both features off, 1 turns on schema processing alone, and 2 adds full
    // constraint checking. GETPROPERTY maps the pair back to the number.
    r->setFeature(xc::XMLUni::fgXercesSchema, kw.schema != 0);
    r->setFeature(xc::XMLUni::fgXercesSchemaFullChecking, kw.schema == 2);
  }
}

// A reader with the features of a new object.
void make_reader(const Sax &s, PropKw kw, int action) {
  // The keywords come by value, so the defaults filled in below stay out of the caller's copy.
  // With MSG_RET a failure leaves the object without a reader and the function returns normally;
  // PARSEFILE passes MSG_LONGJMP because it uses the reader right afterwards.
  xc::SAX2XMLReader *r = xc::XMLReaderFactory::createXMLReader(xc::XMLPlatformUtils::fgMemoryManager);
  if (!r) {
    g_block.raise(M_XMLSAX_NOPARSER, action);
    return;
  }
  // Stored before the limits and features are set: should one of those calls throw, CLEANUP still
  // finds the reader and deletes it.
  s.set_reader(r);
  jixmod::limit_entity_expansion(*r);
  if (!kw.prefixes_given) kw.prefixes_given = 1, kw.prefixes = 0;
  if (!kw.schema_given) kw.schema_given = 1, kw.schema = 1;
  apply_features(s, kw);
}

// Unwinds the library's scan: the parse refused at a limit (its fatal error
// reported) or interrupted.
struct ParseStopped {
  // True for the interrupt key, false for a limit.
  bool interrupted;
};

// Forwards the library's callbacks to the language object's methods, under
// the limits of xml_limits.hpp: an element with too many attributes or
// nested too deep is the parse's fatal error, and the interrupt key stops
// the parse at the next event.
class JIXSAX2Handlers : public xc::DefaultHandler {
 public:
  // Holds the heap id and looks the instance up at each use, because the language methods it calls
  // can create and destroy objects.
  explicit JIXSAX2Handlers(JIX_HVID self) : self_(self) {}

  void characters(const XMLCh *const chars, const XMLSize_t length) override {
    call("CHARACTERS", text(chars, length));
  }
  void endDocument() override { call("ENDDOCUMENT"); }
  void endElement(const XMLCh *const uri, const XMLCh *const local, const XMLCh *const qname) override {
    if (depth_ > 0) depth_--;
    call("ENDELEMENT", text(uri), text(local), text(qname));
  }
  void ignorableWhitespace(const XMLCh *const chars, const XMLSize_t length) override {
    call("IGNORABLEWHITESPACE", text(chars, length));
  }
  void processingInstruction(const XMLCh *const target, const XMLCh *const data) override {
    call("PROCESSINGINSTRUCTION", text(target), text(data));
  }
  // Kept in the instance instead of being forwarded: GETPROPERTY and note_position() read the
  // position from it.
  void setDocumentLocator(const xc::Locator *const locator) override {
    Sax s = Sax::of(self_);
    if (s.valid()) s.set_locator(locator);
  }
  void startDocument() override { call("STARTDOCUMENT"); }
  void startElement(const XMLCh *const uri, const XMLCh *const local, const XMLCh *const qname,
                    const xc::Attributes &attrs) override {
    // Both limits are tested before an argument is built. Since refuse() doesn't return,
    // STARTELEMENT isn't called for the element that broke the limit.
    if (attrs.getLength() > jixmod::kMaxXmlAttributes) refuse(jixmod::too_many_attributes(to_utf8(qname)));
    // Counted up before the test, so an element at exactly kMaxXmlDepth passes and the next level
    // is refused. endElement() counts down again.
    if (++depth_ > jixmod::kMaxXmlDepth) refuse(jixmod::nested_too_deep());
    std::vector<Temp> args;
    args.push_back(text(uri));
    args.push_back(text(local));
    args.push_back(text(qname));
    // Without attributes the two arrays are left out and the method gets three arguments instead
    // of five. For the attributes x="1" and y="2", names is ["x", "y"] and values is ["1", "2"],
    // matched by index.
    if (XMLSize_t n = attrs.getLength()) {
      Temp names, values;
      auto *nd = reinterpret_cast<JIX_STRING *>(
          JIX_MakeTempVector(JIX_TYP_STRING, static_cast<JIX_MEMINT>(n), JIX_ARR_FILL_ZERO, names.out()));
      auto *vd = reinterpret_cast<JIX_STRING *>(
          JIX_MakeTempVector(JIX_TYP_STRING, static_cast<JIX_MEMINT>(n), JIX_ARR_FILL_ZERO, values.out()));
      for (XMLSize_t i = 0; i < n; i++) {
        JIX_StrStore(&nd[i], to_utf8(attrs.getQName(i)).c_str());
        JIX_StrStore(&vd[i], to_utf8(attrs.getValue(i)).c_str());
      }
      args.push_back(std::move(names));
      args.push_back(std::move(values));
    }
    call_args("STARTELEMENT", args);
  }
  void startPrefixMapping(const XMLCh *const prefix, const XMLCh *const uri) override {
    call("STARTPREFIXMAPPING", text(prefix), text(uri));
  }
  void endPrefixMapping(const XMLCh *const prefix) override { call("ENDPREFIXMAPPING", text(prefix)); }
  void skippedEntity(const XMLCh *const name) override { call("SKIPPEDENTITY", text(name)); }
  void notationDecl(const XMLCh *const name, const XMLCh *const pub, const XMLCh *const sys) override {
    call("NOTATIONDECL", text(name), text(pub), text(sys));
  }
  void unparsedEntityDecl(const XMLCh *const name, const XMLCh *const pub, const XMLCh *const sys,
                          const XMLCh *const notation) override {
    call("UNPARSEDENTITYDECL", text(name), text(pub), text(sys), text(notation));
  }
  void warning(const xc::SAXParseException &e) override { error_call("WARNING", e); }
  void error(const xc::SAXParseException &e) override { error_call("ERROR", e); }
  void fatalError(const xc::SAXParseException &e) override { error_call("FATALERROR", e); }
  void comment(const XMLCh *const chars, const XMLSize_t length) override { call("COMMENT", text(chars, length)); }
  void endCDATA() override { call("ENDCDATA"); }
  void endDTD() override { call("ENDDTD"); }
  void endEntity(const XMLCh *const name) override { call("ENDENTITY", text(name)); }
  void startCDATA() override { call("STARTCDATA"); }
  void startDTD(const XMLCh *const name, const XMLCh *const pub, const XMLCh *const sys) override {
    call("STARTDTD", text(name), text(pub), text(sys));
  }
  void startEntity(const XMLCh *const name) override { call("STARTENTITY", text(name)); }
  void elementDecl(const XMLCh *const name, const XMLCh *const model) override {
    call("ELEMENTDECL", text(name), text(model));
  }
  void attributeDecl(const XMLCh *const e, const XMLCh *const a, const XMLCh *const type, const XMLCh *const mode,
                     const XMLCh *const value) override {
    call("ATTRIBUTEDECL", text(e), text(a), text(type), text(mode), text(value));
  }
  void internalEntityDecl(const XMLCh *const name, const XMLCh *const value) override {
    call("INTERNALENTITYDECL", text(name), text(value));
  }
  void externalEntityDecl(const XMLCh *const name, const XMLCh *const pub, const XMLCh *const sys) override {
    call("EXTERNALENTITYDECL", text(name), text(pub), text(sys));
  }

 private:
  static Temp text(const XMLCh *t) { return Temp(JIX_StrToSTRING(to_utf8(t).c_str())); }
  // SAX passes a pointer and a length for character data, so the text is taken by count and not up
  // to a terminator.
  static Temp text(const XMLCh *t, XMLSize_t n) { return Temp(JIX_StrToSTRING(to_utf8(t, n).c_str())); }
  template <class... T> void call(const char *method, T &&...temps) {
    std::vector<Temp> v;
    (v.push_back(std::move(temps)), ...);
    call_args(method, v);
  }
  void note_position() {
    Sax s = Sax::of(self_);
    if (s.valid() && s.locator()) last_positions()[self_] = position_of(s.locator());
  }
  void call_args(const char *method, std::vector<Temp> &args) {
    // Tested at each event, ahead of the call. The exception crosses the library's scanner, and
    // sax_parsefile() catches it.
    if (JIX_BailOut(0)) throw ParseStopped{true};
    note_position();
    std::vector<JIX_VPTR> argv;
    for (Temp &t : args) argv.push_back(t.get());
    JIX_ObjCallMethodByString(method, self_, nullptr, static_cast<int>(argv.size()), argv.data(), nullptr);
  }
  // System id, line, column, message: the order in which sax_report() reads argv[1] to argv[4], so
  // a method overriding WARNING, ERROR or FATALERROR gets the same four.
  void error_call(const char *method, const xc::SAXParseException &e) {
    std::vector<Temp> args;
    args.push_back(text(e.getSystemId()));
    args.emplace_back(JIX_GettmpLong(static_cast<JIX_LONG>(e.getLineNumber())));
    args.emplace_back(JIX_GettmpLong(static_cast<JIX_LONG>(e.getColumnNumber())));
    args.push_back(text(e.getMessage()));
    call_args(method, args);
  }
  // The fatal error of a limit, at the parser's position, and the end of
  // the parse.
  [[noreturn]] void refuse(const std::string &message) {
    std::u16string wide = to_xml(message);
    const xc::Locator *at = Sax::of(self_).valid() ? Sax::of(self_).locator() : nullptr;
    if (at) {
      // Goes through the same override as the library's fatal errors, so the object's FATALERROR
      // method sees a limit like any other one. If that call throws, the throw below isn't reached
      // and the parse ends with that exception.
      fatalError(xc::SAXParseException(xp(wide), *at));
    } else {
      const XMLCh none[] = {0};
      fatalError(xc::SAXParseException(xp(wide), none, none, 0, 0));
    }
    throw ParseStopped{false};
  }

  JIX_HVID self_;
  unsigned depth_ = 0;
};

JIX_VPTR sax_init(int argc, JIX_VPTR argv[], char *argk) {
  return guarded([&]() -> JIX_VPTR {
    jixmod::Keywords<PropKw> kw;
    kw.process(argc, argv, argk, kPropKeywords, 1);
    Sax s = Sax::self(argv[0]);
    // Set before make_reader(), which applies this mode when VALIDATION_MODE isn't given.
    s.validation() = 1;
    jixmod::set_nosave(argv[0]->value.hvid);
    make_reader(s, kw, MSG_RET);
    return JIX_GettmpInt(1);
  });
}

void sax_cleanup(int, JIX_VPTR argv[], char *) {
  last_positions().erase(argv[0]->value.hvid);
  guarded([&] { delete_reader(Sax::self(argv[0])); });
}

void sax_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  guarded([&] {
    jixmod::Keywords<PropKw> kw;
    kw.process(argc, argv, argk, kPropKeywords, 2);
    Sax s = Sax::self(argv[0]);
    if (!s.reader()) {
      g_block.raise(M_XMLSAX_NOPARSER, MSG_RET);
      return;
    }
    apply_features(s, kw);
  });
}

void store_string(JIX_VPTR out, const std::string &text) { JIX_VarCopy(JIX_StrToSTRING(text.c_str()), out); }

void sax_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  guarded([&] {
    jixmod::Keywords<PropKw> kw;
    kw.process(argc, argv, argk, kPropKeywords, 4);
    Sax s = Sax::self(argv[0]);
    xc::SAX2XMLReader *r = s.reader();
    if (!r) {
      g_block.raise(M_XMLSAX_NOPARSER, MSG_RET);
      return;
    }
    JIX_HVID self = argv[0]->value.hvid;
    Position pos;
    bool have = false;
    // While a parse runs, the live locator gives the present position. Otherwise the last noted
    // one is used, and if there is none the outputs are zeros and empty strings.
    if (parsing().count(self) && s.locator()) {
      pos = position_of(s.locator());
      have = true;
    } else if (auto it = last_positions().find(self); it != last_positions().end()) {
      pos = it->second;
      have = true;
    }
    // The name has text while a file parse runs; the Restore guard in sax_parsefile() empties it
    // afterwards.
    if (kw.out_filename)
      store_string(kw.out_filename,
                   std::string(s.filename().s ? s.filename().s : "", static_cast<size_t>(s.filename().slen)));
    if (kw.out_prefixes) {
      JIX_LONG v = r->getFeature(xc::XMLUni::fgSAX2CoreNameSpacePrefixes) ? 1 : 0;
      JIX_StoreScalar(kw.out_prefixes, JIX_TYP_LONG, &v);
    }
    if (kw.out_location) {
      JIX_VPTR vec = nullptr;
      auto *d = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, 2, JIX_ARR_FILL_ZERO, &vec));
      if (have) {
        d[0] = pos.line;
        d[1] = pos.column;
      }
      JIX_VarCopy(vec, kw.out_location);
    }
    if (kw.out_publicid) store_string(kw.out_publicid, pos.public_id);
    if (kw.out_uri) store_string(kw.out_uri, pos.system_id);
    if (kw.out_schema) {
      // Full checking is asked first because mode 2 has both features on; the other order would
      // report it as 1.
      JIX_LONG v = r->getFeature(xc::XMLUni::fgXercesSchemaFullChecking) ? 2
                   : r->getFeature(xc::XMLUni::fgXercesSchema)           ? 1
                                                                         : 0;
      JIX_StoreScalar(kw.out_schema, JIX_TYP_LONG, &v);
    }
    if (kw.out_validation) {
      // Taken from the object and not from the reader's features: the stored number is the one
      // given, even where two numbers set the same features.
      JIX_INT v = s.validation();
      JIX_StoreScalar(kw.out_validation, JIX_TYP_INT, &v);
    }
  });
}

struct ParseKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR url;
  JIX_VPTR xml_string;
};

// True if the keyword is given and nonzero. An array is judged by its first element: [1, 0] counts
// as set, [0, 1] doesn't.
bool keyword_set(JIX_VPTR v) {
  if (!v) return false;
  Temp converted = Temp::if_temp(JIX_VarTypeConvert(v, JIX_TYP_INT), v);
  JIX_VPTR c = converted.get() ? converted.get() : v;
  if (c->flags & JIX_VAR_NOSCALAR_MASK) return reinterpret_cast<JIX_INT *>(c->value.arr->data)[0] != 0;
  return c->value.i != 0;
}

void sax_parsefile(int argc, JIX_VPTR argv[], char *argk) {
  static const JIX_KW_ITEM table[] = {
      {"URL", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ParseKw, url)},
      {"XML_STRING", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ParseKw, xml_string)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  guarded([&] {
    jixmod::Keywords<ParseKw> kw;
    JIX_VPTR plain[2] = {nullptr, nullptr};
    kw.process(argc, argv, argk, table, 1, plain);
    JIX_HVID self = argv[0]->value.hvid;
    // Tests whether the keywords are present, not their values, so URL=0 together with
    // XML_STRING=1 is refused as well.
    if (kw.url && kw.xml_string)
      g_block.fail(M_XMLSAX_PARSEREXCEPTION, "Url and XmlString keywords are mutually exclusive.");
    const bool url = keyword_set(kw.url), string = keyword_set(kw.xml_string);
    JIX_VPTR source = plain[1];
    std::string path;
    if (url || string) {
      jixmod::string_arg(source);
    } else {
      JIX_STRING *d = JIX_VarGet1EltStringDesc(source, nullptr, 0);
      std::string name(d->s ? d->s : "", static_cast<size_t>(d->slen));
      // A name of up to 1024 bytes plus its terminator fits the 1100-byte buffer it is copied into
      // below.
      if (name.size() > 1024) JIX_Message(JIX_M_FILE_NAMETOOLONG, MSG_LONGJMP, name.c_str());
      char buffer[1100];
      std::memcpy(buffer, name.c_str(), name.size() + 1);
      JIX_FilePathExpand(buffer, MSG_LONGJMP);
      path = buffer;
      // A missing file ends the call here, before the object's file name and reader are touched.
      if (!JIX_FileOpExists(buffer)) g_block.fail(M_XMLSAX_BADFILE, buffer);
      Sax::self(argv[0]).set_filename(buffer);
    }
    Sax s = Sax::of(self);
    // An object without a reader gets one now. The empty keyword set gives a new object's
    // defaults, combined with the validation mode stored in this object.
    if (!s.reader()) {
      PropKw none{};
      make_reader(s, none, MSG_LONGJMP);
    }
    // A locator from an earlier parse isn't to be read; the handler stores the new one when the
    // library announces it.
    s.set_locator(nullptr);
    xc::SAX2XMLReader *r = s.reader();
    // The handler and the scan token live for this call only and are
    // released, and the reader's handlers taken off, on every way out.
    auto handler = std::make_unique<JIXSAX2Handlers>(self);
    auto token = std::make_unique<xc::XMLPScanToken>();
    // Declared after the handler and the token, so its destructor runs before theirs: the reader
    // lets go of the handler while that still exists. It also runs when an exception leaves the
    // call.
    struct Restore {
      JIX_HVID self;
      xc::SAX2XMLReader *reader;
      bool file_mode;
      ~Restore() {
        parsing().erase(self);
        if (file_mode) last_positions().erase(self);
        reader->setContentHandler(nullptr);
        reader->setErrorHandler(nullptr);
        reader->setDTDHandler(nullptr);
        reader->setLexicalHandler(nullptr);
        reader->setDeclarationHandler(nullptr);
        Sax s = Sax::of(self);
        if (s.valid() && file_mode) {
          s.set_filename("");
          s.set_locator(nullptr);
        }
      }
    } restore{self, r, !url && !string};
    // One object serves all five handler interfaces; the reader borrows it and doesn't delete it.
    r->setContentHandler(handler.get());
    r->setErrorHandler(handler.get());
    r->setDTDHandler(handler.get());
    r->setLexicalHandler(handler.get());
    r->setDeclarationHandler(handler.get());
    // A STOPPARSING from an earlier parse must not end this one.
    s.halt() = 0;
    last_positions().erase(self);
    parsing().insert(self);
    try {
      if (!url && !string) {
        std::u16string wide = to_xml(path);
        if (wide.size() > 2050) wide.resize(2050);
        xc::LocalFileInputSource input(xp(wide));
        // parseFirst() scans the document's prolog, and each parseNext() then scans one further
        // piece, returning false when there is no more. Between two pieces the loop looks at the
        // halt flag, which is how STOPPARSING takes effect.
        if (!r->parseFirst(input, *token)) g_block.fail(M_XMLSAX_BADPARSE);
        bool more = true;
        while (more && Sax::of(self).valid() && Sax::of(self).halt() == 0) more = r->parseNext(*token);
        // A stopped scan is left half done; the reset ends it and releases what it holds open, so
        // the reader can start another parse.
        if (Sax::of(self).valid() && Sax::of(self).halt()) r->parseReset(*token);
      } else if (url) {
        std::u16string wide = to_xml(source->value.str);
        // The whole document is scanned in one call that doesn't look at the halt flag, so
        // STOPPARSING doesn't end a URL or string parse. The interrupt key and the limits still
        // do, by exception.
        r->parse(xp(wide));
      } else {
        const char *bytes = source->value.str.s ? source->value.str.s : "";
        // The text is read up to its first zero byte. "JIX STRING" becomes the system id, which
        // GETPROPERTY returns as PARSER_URI, and false leaves the buffer to the caller, whose
        // argument outlives the scan.
        xc::MemBufInputSource input(reinterpret_cast<const XMLByte *>(bytes), std::strlen(bytes), "JIX STRING",
                                    false, xc::XMLPlatformUtils::fgMemoryManager);
        r->parse(input);
      }
    } catch (const jix::MessageUnwind &) {
      // The interpreter's own unwinding is passed on unchanged. Without this clause the final
      // catch (...) would replace its message with the one for an unknown exception.
      throw;
    } catch (const xc::OutOfMemoryException &) {
      throw;
    } catch (const xc::SAXParseException &e) {
      std::string m = to_utf8(e.getMessage()).substr(0, 511);
      g_block.fail(M_XMLSAX_PARSEREXCEPTION, m.c_str());
    } catch (const xc::XMLException &e) {
      std::string m = to_utf8(e.getMessage()).substr(0, 255);
      g_block.fail(M_XMLSAX_PARSEREXCEPTION, m.c_str());
    } catch (const ParseStopped &) {
      // As after the library's own fatal error, the parse ends without a
      // message of its own (the FATALERROR method has reported it); at an
      // interrupt the interpreter stops.
      if (!url && !string) {
        // The token is in use for a file parse alone. An exception from the reset is dropped, so a
        // stop at a limit or an interrupt still ends quietly.
        try {
          r->parseReset(*token);
        } catch (...) {
        }
      }
    } catch (...) {
      g_block.fail(M_XMLSAX_PARSEREXCEPTION, "Unknown parse exception caught");
    }
  });
}

// Sets the flag and returns. The file loop sees it when the current parseNext() is done, so
// further events of that piece can still arrive.
void sax_stopparsing(int, JIX_VPTR argv[], char *) { Sax::self(argv[0]).halt() = 1; }

// The default error methods print the parser's message and return.
template <int Code> void sax_report(int, JIX_VPTR argv[], char *) {
  if (argv[1]->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(argv[1], MSG_LONGJMP);
  if (argv[4]->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(argv[4], MSG_LONGJMP);
  JIX_VarEnsureSimple(argv[2]);
  JIX_VarEnsureSimple(argv[3]);
  auto text = [](JIX_VPTR v) {
    return std::string(v->value.str.s ? v->value.str.s : "", static_cast<size_t>(v->value.str.slen));
  };
  g_block.raise(Code, MSG_RET, text(argv[1]).c_str(), static_cast<int>(JIX_LongScalar(argv[2])),
                static_cast<int>(JIX_LongScalar(argv[3])), text(argv[4]).c_str());
}

// Body of the event methods that a subclass doesn't override, so that the handler can call them by
// name without asking whether they exist.
void nothing(int, JIX_VPTR[], char *) {}

}  // namespace

// Drops the same state as CLEANUP, working on the heap variable handed in instead of an object
// reference. An exception from the deletion ends here and doesn't reach the caller.
void sax_session_reset(JIX_HEAPVAR *hv) {
  last_positions().erase(hv->hvid);
  parsing().erase(hv->hvid);
  try {
    delete_reader(Sax(hv->var.value.s.arr->data + g_layout.sax_top));
  } catch (...) {
  }
}

void add_sax_routines(std::vector<JIX_SYSFUN_DEF2> &f, std::vector<JIX_SYSFUN_DEF2> &p) {
  using jixmod::kKeywords;
  using jixmod::routine;
  f.push_back(routine(sax_init, "JIXFFXMLSAX::INIT", 1, 1, kKeywords));
  p.push_back(routine(sax_cleanup, "JIXFFXMLSAX::CLEANUP", 1, 1));
  p.push_back(routine(sax_setproperty, "JIXFFXMLSAX::SETPROPERTY", 1, 1, kKeywords));
  p.push_back(routine(sax_getproperty, "JIXFFXMLSAX::GETPROPERTY", 1, 1, kKeywords));
  p.push_back(routine(sax_parsefile, "JIXFFXMLSAX::PARSEFILE", 2, 2, kKeywords));
  p.push_back(routine(sax_stopparsing, "JIXFFXMLSAX::STOPPARSING", 1, 1));
  p.push_back(routine(sax_report<M_XMLSAX_PARSERWARNING>, "JIXFFXMLSAX::WARNING", 5, 5));
  p.push_back(routine(sax_report<M_XMLSAX_PARSERERROR>, "JIXFFXMLSAX::ERROR", 5, 5));
  p.push_back(routine(sax_report<M_XMLSAX_PARSERFATALERROR>, "JIXFFXMLSAX::FATALERROR", 5, 5));
  static const struct {
    const char *name;
    // The counts include the object itself: CHARACTERS takes it and the text, so 2. STARTELEMENT
    // takes 4 without attributes and 6 with the name and value arrays.
    uint16_t min, max;
  } callbacks[] = {{"JIXFFXMLSAX::ATTRIBUTEDECL", 6, 6},
                   {"JIXFFXMLSAX::CHARACTERS", 2, 2},
                   {"JIXFFXMLSAX::COMMENT", 2, 2},
                   {"JIXFFXMLSAX::ELEMENTDECL", 3, 3},
                   {"JIXFFXMLSAX::ENDCDATA", 1, 1},
                   {"JIXFFXMLSAX::ENDDOCUMENT", 1, 1},
                   {"JIXFFXMLSAX::ENDDTD", 1, 1},
                   {"JIXFFXMLSAX::ENDELEMENT", 4, 4},
                   {"JIXFFXMLSAX::ENDENTITY", 2, 2},
                   {"JIXFFXMLSAX::ENDPREFIXMAPPING", 2, 2},
                   {"JIXFFXMLSAX::EXTERNALENTITYDECL", 4, 4},
                   {"JIXFFXMLSAX::IGNORABLEWHITESPACE", 2, 2},
                   {"JIXFFXMLSAX::INTERNALENTITYDECL", 3, 3},
                   {"JIXFFXMLSAX::NOTATIONDECL", 4, 4},
                   {"JIXFFXMLSAX::PROCESSINGINSTRUCTION", 3, 3},
                   {"JIXFFXMLSAX::SETDOCUMENTLOCATOR", 5, 5},
                   {"JIXFFXMLSAX::SKIPPEDENTITY", 2, 2},
                   {"JIXFFXMLSAX::STARTCDATA", 1, 1},
                   {"JIXFFXMLSAX::STARTDOCUMENT", 1, 1},
                   {"JIXFFXMLSAX::STARTDTD", 4, 4},
                   {"JIXFFXMLSAX::STARTELEMENT", 4, 6},
                   {"JIXFFXMLSAX::STARTENTITY", 2, 2},
                   {"JIXFFXMLSAX::STARTPREFIXMAPPING", 3, 3},
                   {"JIXFFXMLSAX::UNPARSEDENTITYDECL", 5, 5}};
  for (const auto &c : callbacks) p.push_back(routine(nothing, c.name, c.min, c.max));
}

}  // namespace jixxml
