// The module's load: its classes, message block, memory manager and panic
// handler, the parser library's platform, and the routine tables; the text
// conversion and the exception translation every method uses.
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <vector>

#include "xml_module.hpp"

namespace jixxml {

// Filled by load() through define(), which has to succeed before a raise can name one of its
// messages. The Msg codes in the header select the entry.
jixmod::MessageBlock g_block;
// Written by find_layout() at each load and read by the Dom accessors, which add these offsets to
// an instance pointer. Until the load has run, the offsets are zero and address no real field.
Layout g_layout;

namespace {

// The position of an entry is its code: index 15, JIX_M_XMLDOM_EXCEPTION, is raised as -15. A new
// message therefore goes at the end, with a matching Msg value; one put in the middle would shift
// the codes after it. The %s and %d of each text must agree in number, order and type with the
// arguments given to raise().
JIX_MSG_ENTRY g_entries[] = {
    {const_cast<char *>("JIX_M_XMLSAX_FATAL"), const_cast<char *>("%NXMLSAX fatal error: %s")},
    {const_cast<char *>("JIX_M_XMLSAX_BADPARSE"),
     const_cast<char *>("%NError encountered during the parse operation.")},
    {const_cast<char *>("JIX_M_XMLSAX_PARSERWARNING"),
     const_cast<char *>("%NParser SAX warning: File: %s, line: %d, column: %d : %s")},
    {const_cast<char *>("JIX_M_XMLSAX_PARSERERROR"),
     const_cast<char *>("%NParser SAX error: File: %s, line: %d, column: %d : %s")},
    {const_cast<char *>("JIX_M_XMLSAX_PARSERFATALERROR"),
     const_cast<char *>("%NParser SAX fatal error: File: %s, line: %d, column: %d :: %s")},
    {const_cast<char *>("JIX_M_XMLSAX_PARSEREXCEPTION"), const_cast<char *>("%NParser Exception: %s")},
    {const_cast<char *>("JIX_M_XMLSAX_BADFILE"), const_cast<char *>("%NFile %s does not exist.")},
    {const_cast<char *>("JIX_M_XMLSAX_NOPARSER"), const_cast<char *>("%NA valid parser does not exist.")},
    {const_cast<char *>("JIX_M_XML_FATAL"), const_cast<char *>("%NXML fatal error: %s")},
    {const_cast<char *>("JIX_M_XML_PARSEREXCEPTION"), const_cast<char *>("%NParser Exception: %s")},
    {const_cast<char *>("JIX_M_XML_PARSERFATALERROR"),
     const_cast<char *>("%NParser fatal error: File: %s, line: %d, column: %d : %s")},
    {const_cast<char *>("JIX_M_XML_PARSERERROR"),
     const_cast<char *>("%NParser error: File: %s, line: %d, column: %d : %s")},
    {const_cast<char *>("JIX_M_XML_PARSERWARNING"),
     const_cast<char *>("%NParser warning: File: %s, line: %d, column: %d : %s")},
    {const_cast<char *>("JIX_M_XML_BADPARSE"),
     const_cast<char *>("%NError encountered during the parse operation.")},
    {const_cast<char *>("JIX_M_XMLDOM_ABSTRACTCLASS"),
     const_cast<char *>("%NCannot instantiate or subclass abstract class JIXffXMLDOMNode.")},
    {const_cast<char *>("JIX_M_XMLDOM_EXCEPTION"), const_cast<char *>("%NDOM Exception: %s: %s")},
    {const_cast<char *>("JIX_M_XMLDOM_SAVEFILE"),
     const_cast<char *>("%NCannot save file to %s. Directory does not exist, or directory/file is not writable.")},
};

class FFPanicHandler : public xc::PanicHandler {
 public:
  ~FFPanicHandler() override = default;
  void panic(const PanicReasons reason) override {
    // MSG_LONGJMP makes the raise unwind to the core, so the terminate below is reached only if
    // the raise comes back.
    g_block.raise(M_XML_FATAL, MSG_LONGJMP, xc::PanicHandler::getPanicReasonString(reason));
    std::terminate();  // a panic must not return
  }
};

// The classes, in the order they are defined; each list ends with a null
// entry. A first entry with the include flag names the superclass.
using jixmod::end_of_tags;
using jixmod::inherits;
using jixmod::tag;

// The tag list is held by value, and load() hands its array to define_class as writable memory, so
// the vector must not be resized or freed while the core uses it.
struct ClassDef {
  const char *name;
  std::vector<JIX_STRUCT_TAG_DEF> tags;
};

// Every superclass stands before its subclasses, as in JIXFFXMLDOMCHARACTERDATA, then
// JIXFFXMLDOMTEXT, then JIXFFXMLDOMCDATASECTION. Keep that order when adding a class, since load()
// defines them one by one from the top and inherits() refers to the superclass by name.
std::vector<ClassDef> class_table() {
  // For classes that add no tags of their own: their objects are reached entirely through the
  // offsets of the inherited fields.
  auto node_class = [](const char *name, const char *super) {
    return ClassDef{name, {inherits(super), end_of_tags()}};
  };
  // Tag types must match the accessors in Dom: native pointers are JIX_TYP_LONG64 because ptr()
  // and set_ptr() go through JIX_LONG64, and the owner, document and container fields are
  // JIX_TYP_ULONG because they are read as JIX_ULONG. A changed type here needs the same change
  // there.
  return {
      {"JIXFFXMLDOMOBJECT",
       {tag("JIXFFXMLDOMOBJECT_TOP", JIX_TYP_LONG64), tag("JIXFFXMLDOMVERSION", JIX_TYP_INT),
        tag("_JIXFFXMLDOMOWNEDNODES", JIX_TYP_ULONG), tag("_JIXFFXMLDOMOWNER", JIX_TYP_ULONG),
        tag("_JIXFFXMLDOMDOCUMENT", JIX_TYP_ULONG), tag("JIXFFXMLDOMOBJECT_BOTTOM", JIX_TYP_LONG64), end_of_tags()}},
      {"JIXFFXMLDOMNODE",
       {inherits("JIXFFXMLDOMOBJECT"), tag("JIXFFXMLDOMNODE_TOP", JIX_TYP_LONG64),
        tag("_JIXFFXMLDOMNODEDOMNODE", JIX_TYP_LONG64), tag("JIXFFXMLDOMNODE_BOTTOM", JIX_TYP_LONG64),
        end_of_tags()}},
      node_class("JIXFFXMLDOMCHARACTERDATA", "JIXFFXMLDOMNODE"),
      node_class("JIXFFXMLDOMATTR", "JIXFFXMLDOMNODE"),
      node_class("JIXFFXMLDOMCOMMENT", "JIXFFXMLDOMCHARACTERDATA"),
      {"JIXFFXMLDOMDOCUMENT",
       {inherits("JIXFFXMLDOMNODE"), tag("JIXFFXMLDOMDOCUMENT_TOP", JIX_TYP_LONG64),
        tag("_DOM_IMPLEMENTATION", JIX_TYP_LONG64), tag("_DOM_PARSER", JIX_TYP_LONG64),
        tag("_DOM_ERROR_REPORTER", JIX_TYP_LONG64), tag("_DOM_MEMORY_MANAGER", JIX_TYP_LONG64),
        tag("NODE_DESTRUCTION_POLICY", JIX_TYP_INT), tag("JIXFFXMLDOMDOCUMENT_BOTTOM", JIX_TYP_LONG64),
        end_of_tags()}},
      node_class("JIXFFXMLDOMDOCUMENTFRAGMENT", "JIXFFXMLDOMNODE"),
      node_class("JIXFFXMLDOMDOCUMENTTYPE", "JIXFFXMLDOMNODE"),
      node_class("JIXFFXMLDOMELEMENT", "JIXFFXMLDOMNODE"),
      node_class("JIXFFXMLDOMENTITY", "JIXFFXMLDOMNODE"),
      node_class("JIXFFXMLDOMENTITYREFERENCE", "JIXFFXMLDOMNODE"),
      node_class("JIXFFXMLDOMNOTATION", "JIXFFXMLDOMNODE"),
      node_class("JIXFFXMLDOMPROCESSINGINSTRUCTION", "JIXFFXMLDOMNODE"),
      node_class("JIXFFXMLDOMTEXT", "JIXFFXMLDOMCHARACTERDATA"),
      node_class("JIXFFXMLDOMCDATASECTION", "JIXFFXMLDOMTEXT"),
      {"JIXFFXMLDOMNAMEDNODEMAP",
       {inherits("JIXFFXMLDOMOBJECT"), tag("JIXFFXMLDOMNAMEDNODEMAP_TOP", JIX_TYP_LONG64),
        tag("_JIXFFXMLDOMNAMEDNODEMAPNODE", JIX_TYP_LONG64), tag("JIXFFXMLDOMNAMEDNODEMAP_BOTTOM", JIX_TYP_LONG64),
        end_of_tags()}},
      {"JIXFFXMLDOMNODEITERATOR",
       {inherits("JIXFFXMLDOMOBJECT"), tag("JIXFFXMLDOMNODEITERATOR_TOP", JIX_TYP_LONG64),
        tag("_JIXFFXMLDOMNODEITERATORNODE", JIX_TYP_LONG64),
        tag("_JIXFFXMLDOMNODEITERATORCURRENTNODE", JIX_TYP_ULONG), tag("_JIXFFXMLDOMNODEFILTER", JIX_TYP_LONG64),
        tag("JIXFFXMLDOMNODEITERATOR_BOTTOM", JIX_TYP_LONG64), end_of_tags()}},
      {"JIXFFXMLDOMNODELIST",
       {inherits("JIXFFXMLDOMOBJECT"), tag("JIXFFXMLDOMNODELIST_TOP", JIX_TYP_LONG64),
        tag("_JIXFFXMLDOMNODELISTNODE", JIX_TYP_LONG64), tag("JIXFFXMLDOMNODELIST_BOTTOM", JIX_TYP_LONG64),
        end_of_tags()}},
      {"JIXFFXMLDOMTREEWALKER",
       {inherits("JIXFFXMLDOMOBJECT"), tag("JIXFFXMLDOMTREEWALKER_TOP", JIX_TYP_LONG64),
        tag("_JIXFFXMLDOMTREEWALKERNODE", JIX_TYP_LONG64), tag("_JIXFFXMLDOMTREEWALKERCURRENTNODE", JIX_TYP_ULONG),
        tag("_JIXFFXMLDOMNODEFILTER", JIX_TYP_LONG64), tag("JIXFFXMLDOMTREEWALKER_BOTTOM", JIX_TYP_LONG64),
        end_of_tags()}},
      {"JIXFFXMLSAX",
       {tag("JIXFFXMLSAX_TOP", JIX_TYP_LONG64), tag("JIXFFXMLSAXVERSION", JIX_TYP_INT),
        tag("VALIDATION_MODE", JIX_TYP_INT), tag("HALT_PROCESSING", JIX_TYP_INT), tag("FILENAME", JIX_TYP_STRING),
        tag("_XML_PARSER", JIX_TYP_LONG64), tag("_XML_LOCATOR", JIX_TYP_LONG64),
        tag("JIXFFXMLSAX_BOTTOM", JIX_TYP_LONG64), end_of_tags()}},
  };
}

// A tag's offset from the class's base marker.
JIX_MEMINT offset(JIX_STRUCT_DEF *sdef, const char *base, const char *name) {
  // Both positions are taken in the same structure, so what precedes the marker cancels out: a
  // marker at 16 and a tag at 40 give 24. MSG_LONGJMP turns a misspelt or missing tag into an
  // error at load instead of a wrong offset later.
  return JIX_StructTagInfoByName(sdef, name, MSG_LONGJMP, nullptr) -
         JIX_StructTagInfoByName(sdef, base, MSG_LONGJMP, nullptr);
}

// Needs the classes to be defined already, because it looks up each definition by name. The
// strings must stay identical to those in class_table().
void find_layout() {
  auto def = [](const char *n) { return JIX_StructGetNamedDefByStr(n); };
  const char *o = "JIXFFXMLDOMOBJECT_TOP";
  Layout &l = g_layout;
  // The base fields are measured once, in the base class itself, and then used for objects of
  // every DOM subclass. This relies on the inherited block having the same inner layout in each of
  // them.
  JIX_STRUCT_DEF *obj = def("JIXFFXMLDOMOBJECT");
  l.version = offset(obj, o, "JIXFFXMLDOMVERSION");
  l.owned = offset(obj, o, "_JIXFFXMLDOMOWNEDNODES");
  l.owner = offset(obj, o, "_JIXFFXMLDOMOWNER");
  l.document = offset(obj, o, "_JIXFFXMLDOMDOCUMENT");
  // Subclass fields are also measured from the base class marker, so one pointer, the top_ of a
  // Dom view, reaches both the base fields and those of the subclass.
  l.node = offset(def("JIXFFXMLDOMNODE"), o, "_JIXFFXMLDOMNODEDOMNODE");
  JIX_STRUCT_DEF *doc = def("JIXFFXMLDOMDOCUMENT");
  l.impl = offset(doc, o, "_DOM_IMPLEMENTATION");
  l.parser = offset(doc, o, "_DOM_PARSER");
  l.reporter = offset(doc, o, "_DOM_ERROR_REPORTER");
  l.memory = offset(doc, o, "_DOM_MEMORY_MANAGER");
  l.policy = offset(doc, o, "NODE_DESTRUCTION_POLICY");
  // Kept as a plain position in the whole document structure, not as a distance from a marker,
  // unlike the fields above.
  l.doc_top = JIX_StructTagInfoByName(doc, o, MSG_LONGJMP, nullptr);
  l.list = offset(def("JIXFFXMLDOMNODELIST"), o, "_JIXFFXMLDOMNODELISTNODE");
  l.map = offset(def("JIXFFXMLDOMNAMEDNODEMAP"), o, "_JIXFFXMLDOMNAMEDNODEMAPNODE");
  JIX_STRUCT_DEF *it = def("JIXFFXMLDOMNODEITERATOR");
  l.it_native = offset(it, o, "_JIXFFXMLDOMNODEITERATORNODE");
  l.it_current = offset(it, o, "_JIXFFXMLDOMNODEITERATORCURRENTNODE");
  l.it_filter = offset(it, o, "_JIXFFXMLDOMNODEFILTER");
  JIX_STRUCT_DEF *tw = def("JIXFFXMLDOMTREEWALKER");
  l.tw_native = offset(tw, o, "_JIXFFXMLDOMTREEWALKERNODE");
  l.tw_current = offset(tw, o, "_JIXFFXMLDOMTREEWALKERCURRENTNODE");
  l.tw_filter = offset(tw, o, "_JIXFFXMLDOMNODEFILTER");
  JIX_STRUCT_DEF *sax = def("JIXFFXMLSAX");
  // JIXFFXMLSAX does not inherit from JIXFFXMLDOMOBJECT, so its fields are measured from its own
  // marker and cannot be read with the DOM offsets.
  const char *s = "JIXFFXMLSAX_TOP";
  l.sax_top = JIX_StructTagInfoByName(sax, s, MSG_LONGJMP, nullptr);
  l.sax_version = offset(sax, s, "JIXFFXMLSAXVERSION");
  l.sax_validation = offset(sax, s, "VALIDATION_MODE");
  l.sax_halt = offset(sax, s, "HALT_PROCESSING");
  l.sax_filename = offset(sax, s, "FILENAME");
  l.sax_parser = offset(sax, s, "_XML_PARSER");
  l.sax_locator = offset(sax, s, "_XML_LOCATOR");
}

// Function-local statics are built at first use and live as long as the process, so the rows stay
// in place after load() returns.
std::vector<JIX_SYSFUN_DEF2> &functions() {
  static std::vector<JIX_SYSFUN_DEF2> v;
  return v;
}
std::vector<JIX_SYSFUN_DEF2> &procedures() {
  static std::vector<JIX_SYSFUN_DEF2> v;
  return v;
}

// Set only after Initialize has succeeded; after a failure it stays false and the next load tries
// again.
bool g_platform_ready = false;

// Returns 0 on failure, otherwise the result of the registration. The order matters: the layout
// needs the classes, and the platform start needs the message block, because its failure is
// reported through that block.
int load() {
  jixmod::note_load();
  // 1. The classes, in table order. The lists are made afresh at each load:
  // the core writes the included structures' definitions back into them.
  static std::vector<ClassDef> classes;
  // The vector is static so that the tag arrays given to define_class remain valid after this
  // function ends.
  classes = class_table();
  // Picked out by name in the loop for step 2. The compared names must be spelt as in
  // class_table(), or the pointers stay null.
  JIX_STRUCT_DEF *sax_def = nullptr, *doc_def = nullptr;
  for (ClassDef &c : classes) {
    JIX_STRUCT_DEF *d = jixmod::define_class(c.name, c.tags.data());
    if (std::strcmp(c.name, "JIXFFXMLSAX") == 0) sax_def = d;
    if (std::strcmp(c.name, "JIXFFXMLDOMDOCUMENT") == 0) doc_def = d;
  }
  find_layout();
  // 2. Session-reset functions.
  JIX_ObjSetSessionResetFunc(sax_def, sax_session_reset);
  JIX_ObjSetSessionResetFunc(doc_def, document_session_reset);
  // 3. The message block.
  if (!g_block.define("JIX_MBLK_XML", g_entries, static_cast<int>(sizeof g_entries / sizeof g_entries[0]))) return 0;
  // 4, 5. The memory manager, the panic handler and the platform: once per
  // process (the library is never terminated, and a full session reset
  // keeps this library loaded, so the platform keeps its pointers).
  if (!g_platform_ready) {
    // Both objects must outlive every use of the library, hence static and not local: the library
    // calls them long after this block is left.
    static FFDOMMemoryManager manager;
    static FFPanicHandler panic;
    try {
      xc::XMLPlatformUtils::Initialize(xc::XMLUni::fgXercescDefaultLocale, nullptr, &panic, &manager);
    } catch (const xc::XMLException &e) {
      // MSG_RET reports without unwinding, so that control comes back and the load can fail with
      // 0. The text goes through the module's own to_utf8, which needs no transcoder from the
      // library.
      g_block.raise(M_XML_FATAL, MSG_RET, to_utf8(e.getMessage()).c_str());
      return 0;
    }
    g_platform_ready = true;
  }
  // 6. The routines.
  if (functions().empty()) {
    // The rows are added once per process; a later load finds the vectors filled and registers the
    // same rows without duplicates.
    add_object_routines(functions(), procedures());
    add_document_routines(functions(), procedures());
    add_node_routines(functions(), procedures());
    add_traversal_routines(functions(), procedures());
    add_sax_routines(functions(), procedures());
  }
  // Takes raw pointers into the vectors, so all rows must be in place by now: a later push_back
  // could move them.
  return jixmod::register_routines(functions().data(), static_cast<int>(functions().size()), procedures().data(),
                                   static_cast<int>(procedures().size()));
}

}  // namespace

// ---- Memory ----

void *FFDOMMemoryManager::allocate(XMLSize_t size) {
  // The core's failure must not unwind through the library: the library's
  // own out-of-memory exception does, and the method guard reports it.
  void *p = JIX_MemAllocQuiet(size ? size : 1);
  // A request for zero bytes was raised to one above, so a null here means that memory ran out and
  // not that nothing was asked for.
  if (!p) throw xc::OutOfMemoryException();
  return p;
}

// Null is accepted and ignored. Other pointers must come from allocate(), since the block goes
// back to the core's allocator.
void FFDOMMemoryManager::deallocate(void *p) {
  if (p) JIX_MemFreeMSG_LONGJMP(p, "Xerces deallocate");
}

// ---- Text ----

namespace {

// The code point of a well-formed UTF-8 sequence at s (advanced), or -1.
long utf8_next(const unsigned char *&s, const unsigned char *end) {
  // The lead byte is consumed even when the result is -1, so after a failure s is no longer at the
  // start of a sequence. The caller has to give up or start again from the beginning.
  unsigned c = *s++;
  if (c < 0x80) return c;
  // n is the number of continuation bytes: 0xE2 gives 2. Bytes 0x80 to 0xC1 cannot start a
  // sequence, being continuation bytes or leads of overlong forms, and give -1.
  int n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
  // s is already past the lead byte, so end - s counts what is left for the continuation bytes; a
  // sequence cut off by the end of the text is refused before it is read.
  if (n < 0 || c > 0xF4 || end - s < n) return -1;
  // Keeps the payload bits of the lead byte: masks 0x1F, 0x0F and 0x07 for n of 1, 2 and 3. For E2
  // 82 AC, cp goes from 2 to 0x82 to 0x20AC, the euro sign.
  long cp = c & (0x3F >> n);
  for (int i = 0; i < n; i++) {
    if ((s[i] & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  s += n;
  // The smallest code point that needs n continuation bytes. E0 80 80 decodes to 0, below 0x800,
  // and is refused as overlong; surrogates and values above 0x10FFFF are refused too.
  static const long min[] = {0, 0x80, 0x800, 0x10000};
  if (cp < min[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  return cp;
}

}  // namespace

// The choice of encoding holds for the whole string. Bytes C3 A9 become the one character U+00E9,
// but C3 A9 E9 has a broken end, so all three bytes become one character each.
std::u16string to_xml(const char *text, size_t length) {
  std::u16string out;
  // Enough for both encodings: no UTF-8 sequence gives more 16-bit units than it has bytes.
  out.reserve(length);
  auto *s = reinterpret_cast<const unsigned char *>(text);
  const unsigned char *end = s + length;
  bool utf8 = true;
  while (s < end) {
    long cp = utf8_next(s, end);
    if (cp < 0) {
      utf8 = false;
      break;
    }
    if (cp >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper part 0x3D gives D83D and
      // whose lower ten bits 0x200 give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  if (utf8) return out;
  // Drops the characters already decoded as UTF-8, so the two readings are never mixed.
  out.clear();
  // The cast to unsigned char matters where char is signed: without it, byte E9 would become FFE9
  // instead of 00E9.
  for (size_t i = 0; i < length; i++) out.push_back(static_cast<unsigned char>(text[i]));
  return out;
}

// The length counts 16-bit units, not characters, and the text need not end in a zero. Null text
// gives an empty string whatever the length.
std::string to_utf8(const XMLCh *text, XMLSize_t length) {
  std::string out;
  if (!text) return out;
  out.reserve(length);
  for (XMLSize_t i = 0; i < length; i++) {
    unsigned long c = text[i];
    // The bound on i + 1 is tested before the next unit is read, so a high surrogate at the end
    // does not read past the text.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i skips the low
      // half, which has been used here.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      i++;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Lead bits first, then six bits per byte: U+00E9 becomes C3 A9. The longer forms below
      // follow the same scheme, with U+20AC giving E2 82 AC.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string to_utf8(const XMLCh *text) {
  return text ? to_utf8(text, xc::XMLString::stringLen(text)) : std::string();
}

JIX_VPTR string_result(const XMLCh *text) { return JIX_StrToSTRING(to_utf8(text).c_str()); }

// ---- Exceptions ----

namespace {

// Indexed by the DOM exception code, so the order is fixed: INVALID_STATE_ERR is 11. Slot 0 serves
// codes without a name.
const char *const kExceptionNames[] = {
    "UNKNOWN_ERR",        "INDEX_SIZE_ERR",           "DOMSTRING_SIZE_ERR",  "HIERARCHY_REQUEST_ERR",
    "WRONG_DOCUMENT_ERR", "INVALID_CHARACTER_ERR",    "NO_DATA_ALLOWED_ERR", "NO_MODIFICATION_ALLOWED_ERR",
    "NOT_FOUND_ERR",      "NOT_SUPPORTED_ERR",        "INUSE_ATTRIBUTE_ERR", "INVALID_STATE_ERR",
    "SYNTAX_ERR",         "INVALID_MODIFICATION_ERR", "NAMESPACE_ERR",       "INVALID_ACCESS_ERR",
    "VALIDATION_ERR"};

}  // namespace

// Codes outside 0 to 16 are shown as UNKNOWN_ERR, but the original code is still used to look up
// the library's text. A longer name table needs the bound 16 raised with it.
void report_dom_exception(int code) {
  const char *name = code >= 0 && code <= 16 ? kExceptionNames[code] : kExceptionNames[0];
  XMLCh text[2048];
  // Leaves the text empty if no implementation is found, so the message still goes out with the
  // name alone. The limit 2047 passed below keeps one unit of the buffer for the closing zero.
  text[0] = 0;
  static const XMLCh ls[] = {'L', 'S', 0};
  if (xc::DOMImplementation *impl = xc::DOMImplementationRegistry::getDOMImplementation(ls))
    impl->loadDOMExceptionMsg(static_cast<short>(code), text, 2047);
  g_block.raise(M_XMLDOM_EXCEPTION, MSG_LONGJMP, name, to_utf8(text).c_str());
  std::terminate();
}

// Rethrows the exception to sort it by type. A message raised inside one handler is not caught by
// the handlers beside it, so the core's unwind leaves this function and is not swallowed by the
// final catch-all.
void translate_current(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const xc::OutOfMemoryException &) {
    // The other end of FFDOMMemoryManager::allocate(). This type needs its own handler because it
    // does not derive from XMLException.
    JIX_Message(JIX_M_CNTGETMEM, MSG_LONGJMP, "Xerces allocate");
  } catch (const xc::DOMException &x) {
    report_dom_exception(x.code);
  } catch (const xc::XMLException &x) {
    g_block.raise(M_XML_PARSEREXCEPTION, MSG_LONGJMP, to_utf8(x.getMessage()).c_str());
  } catch (const xc::SAXException &x) {
    g_block.raise(M_XML_PARSEREXCEPTION, MSG_LONGJMP, to_utf8(x.getMessage()).c_str());
  } catch (...) {
  }
}

void unknown_exception() {
  g_block.raise(M_XMLDOM_EXCEPTION, MSG_LONGJMP, "UNKNOWN_ERR", "Unknown DOM exception.");
  std::terminate();
}

// The report does not return, so callers may use the result without a null check.
xc::DOMNode *Dom::need_node() const {
  xc::DOMNode *n = node();
  if (!n) report_dom_exception(xc::DOMException::INVALID_STATE_ERR);
  return n;
}

// Objects keep identifiers of other objects, which may have been deleted since, so every step is
// checked and none raises an error. Callers test valid() before reading a field.
Dom Dom::of(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  if (!hv || !(hv->flags & JIX_HV_OBJ)) return Dom(nullptr);
  JIX_STRUCT_DEF *sdef = hv->var.value.s.sdef;
  // 17 is the length of the class name and must change with it. MSG_RET makes a foreign class a
  // plain "no", not an error.
  if (!sdef || !sdef->object || !JIX_ObjContainsClassByStr(sdef->object, "JIXFFXMLDOMOBJECT", 17, 1, MSG_RET))
    return Dom(nullptr);
  return Dom(JIX_ObjGetInstanceData(nullptr, id, "JIXFFXMLDOMOBJECT", 0));
}

}  // namespace jixxml

// The handler for the core's unwind must stand before the catch-all: its message still has to
// reach the core, while other exceptions must not cross this C entry point and become a failed
// load.
extern "C" JIX_EXPORT int JIX_Load(void) {
  try {
    return jixxml::load();
  } catch (const jix::MessageUnwind &) {
    throw;
  } catch (...) {
    return 0;
  }
}
