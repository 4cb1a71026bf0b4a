// What the files of jix_xml share: the message block and its codes, the
// instance layouts of the DOM and SAX classes, the text conversion between
// the language's strings and the parser library's 16-bit text, and the
// method guard that turns the library's exceptions into messages.
#pragma once

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/PanicHandler.hpp>
#include <xercesc/util/XMLException.hpp>

#include <string>
#include <vector>

#include "jix_modframe.hpp"

namespace jixxml {

namespace xc = XERCES_CPP_NAMESPACE;

// Message codes of JIX_MBLK_XML (entry i is code -i).
enum Msg {
  M_XMLSAX_FATAL = 0,
  M_XMLSAX_BADPARSE = -1,
  M_XMLSAX_PARSERWARNING = -2,
  M_XMLSAX_PARSERERROR = -3,
  M_XMLSAX_PARSERFATALERROR = -4,
  M_XMLSAX_PARSEREXCEPTION = -5,
  M_XMLSAX_BADFILE = -6,
  M_XMLSAX_NOPARSER = -7,
  M_XML_FATAL = -8,
  M_XML_PARSEREXCEPTION = -9,
  M_XML_PARSERFATALERROR = -10,
  M_XML_PARSERERROR = -11,
  M_XML_PARSERWARNING = -12,
  M_XML_BADPARSE = -13,
  M_XMLDOM_ABSTRACTCLASS = -14,
  M_XMLDOM_EXCEPTION = -15,
  M_XMLDOM_SAVEFILE = -16,
};

extern jixmod::MessageBlock g_block;

constexpr JIX_INT kDomVersion = 851;

// ---- Text ---------------------------------------------------------------

// Language text to the library's text: UTF-8 when the bytes are well-formed
// UTF-8, else ISO-8859-1 (the core's rule for multi-byte text).
std::u16string to_xml(const char *text, size_t length);
inline std::u16string to_xml(const std::string &text) { return to_xml(text.data(), text.size()); }
inline std::u16string to_xml(const JIX_STRING &s) { return to_xml(s.s ? s.s : "", static_cast<size_t>(s.slen)); }
// The library's text (null: empty) as UTF-8.
std::string to_utf8(const XMLCh *text);
std::string to_utf8(const XMLCh *text, XMLSize_t length);
inline const XMLCh *xp(const std::u16string &s) { return reinterpret_cast<const XMLCh *>(s.c_str()); }
// A STRING temporary holding the library's text.
JIX_VPTR string_result(const XMLCh *text);

// ---- Memory ---------------------------------------------------------------

// The library's memory comes from the core's allocator.
class FFDOMMemoryManager : public xc::MemoryManager {
 public:
  ~FFDOMMemoryManager() override = default;
  void *allocate(XMLSize_t size) override;
  void deallocate(void *p) override;
  xc::MemoryManager *getExceptionMemoryManager() override { return this; }
};

// ---- Instance layouts -------------------------------------------------------

// Offsets of the tags, relative to JIXFFXMLDOMOBJECT_TOP (or JIXFFXMLSAX_TOP),
// found from the structure definitions at load.
struct Layout {
  JIX_MEMINT version, owned, owner, document;         // JIXFFXMLDOMOBJECT
  JIX_MEMINT node;                                    // _JIXFFXMLDOMNODEDOMNODE
  JIX_MEMINT impl, parser, reporter, memory, policy;  // document
  JIX_MEMINT list, map;                               // list, map natives
  JIX_MEMINT it_native, it_current, it_filter;        // iterator
  JIX_MEMINT tw_native, tw_current, tw_filter;        // walker
  JIX_MEMINT doc_top, sax_top;                        // the markers' offsets in their instances
  JIX_MEMINT sax_version, sax_validation, sax_halt, sax_filename, sax_parser, sax_locator;
};
extern Layout g_layout;

// A view of a DOM object's instance data.
class Dom {
 public:
  explicit Dom(UCHAR *top) : top_(top) {}
  // SELF of a DOM method (no class check).
  static Dom self(JIX_VPTR v) { return Dom(JIX_ObjGetInstanceData(v, 0, "JIXFFXMLDOMOBJECT", 0)); }
  // The object of that identifier, or an invalid view when it no longer
  // exists or is no DOM object.
  static Dom of(JIX_HVID id);
  // A node argument: an object of JIXffXMLDOMNode or a subclass.
  static Dom node_arg(JIX_VPTR v) {
    JIX_ObjGetInstanceData(v, 0, "JIXFFXMLDOMNODE", 1);  // the class check
    return Dom(JIX_ObjGetInstanceData(v, 0, "JIXFFXMLDOMOBJECT", 0));
  }
  bool valid() const { return top_ != nullptr; }

  template <class T> T &at(JIX_MEMINT offset) const { return *reinterpret_cast<T *>(top_ + offset); }
  JIX_INT &version() const { return at<JIX_INT>(g_layout.version); }
  JIX_ULONG &owned() const { return at<JIX_ULONG>(g_layout.owned); }
  JIX_ULONG &owner() const { return at<JIX_ULONG>(g_layout.owner); }
  JIX_ULONG &document() const { return at<JIX_ULONG>(g_layout.document); }
  template <class T> T *ptr(JIX_MEMINT offset) const { return reinterpret_cast<T *>(at<JIX_LONG64>(offset)); }
  template <class T> void set_ptr(JIX_MEMINT offset, T *p) const {
    at<JIX_LONG64>(offset) = static_cast<JIX_LONG64>(reinterpret_cast<intptr_t>(p));
  }
  // Native nodes are kept as DOMNode addresses, whatever their interface.
  xc::DOMNode *node() const { return ptr<xc::DOMNode>(g_layout.node); }
  void set_node(xc::DOMNode *n) const { set_ptr(g_layout.node, n); }
  // The native node; an object without one raises INVALID_STATE_ERR.
  xc::DOMNode *need_node() const;

 private:
  UCHAR *top_;
};

// ---- Exceptions ---------------------------------------------------------------

// JIX_M_XMLDOM_EXCEPTION with the name and library text of a DOM code.
[[noreturn]] void report_dom_exception(int code);
// Reports a library exception through the module's block (returns for an
// exception it does not know), and the report of an unknown one.
void translate_current(std::exception_ptr e);
[[noreturn]] void unknown_exception();
// The guard of every method of the module: the core's unwind passes, the
// library's exceptions become the module's messages.
template <class Body> auto guarded(Body &&body) -> decltype(body()) {
  return jixmod::guard(std::forward<Body>(body), translate_current, unknown_exception);
}

// ---- Ownership (dom_object.cpp) -------------------------------------------------

const char *class_for_type(int type);
// FFDOMAdopt: into the container in slot (made when 0).
void adopt(JIX_ULONG &slot, JIX_HVID object);
// Removes the object from its owner's container, if it has one.
void disown(JIX_HVID object);
// FFDOMWrapNode: a new wrapper object (native: a DOMNode address for a
// node) (a temporary reference) owned by
// SELF's container; a null native gives a null reference.
JIX_VPTR wrap(void *native, const char *class_name, JIX_HVID owner, JIX_MEMINT native_offset);
JIX_VPTR wrap_node(xc::DOMNode *node, JIX_HVID owner);
// A wrapper no container holds (iterator steps and filters).
JIX_HVID loose_wrapper(xc::DOMNode *node, JIX_HVID document);
// INIT of the concrete DOM classes (FFDOMNodeInit).
JIX_VPTR dom_init(int argc, JIX_VPTR argv[], char *argk);
// FFDOMNodeCleanup.
void node_cleanup(JIX_VPTR self);
// Destroys the container in slot and empties the slot.
void destroy_owned(JIX_ULONG &slot);
// The objects the container holds.
std::vector<JIX_HVID> container_members(JIX_HVID container);

// ---- Registration ---------------------------------------------------------------

// Each file adds its rows to the module's tables.
void add_routines(std::vector<JIX_SYSFUN_DEF2> &functions, std::vector<JIX_SYSFUN_DEF2> &procedures);
void add_object_routines(std::vector<JIX_SYSFUN_DEF2> &f, std::vector<JIX_SYSFUN_DEF2> &p);
void add_document_routines(std::vector<JIX_SYSFUN_DEF2> &f, std::vector<JIX_SYSFUN_DEF2> &p);
void add_node_routines(std::vector<JIX_SYSFUN_DEF2> &f, std::vector<JIX_SYSFUN_DEF2> &p);
void add_traversal_routines(std::vector<JIX_SYSFUN_DEF2> &f, std::vector<JIX_SYSFUN_DEF2> &p);
void add_sax_routines(std::vector<JIX_SYSFUN_DEF2> &f, std::vector<JIX_SYSFUN_DEF2> &p);

// Deletes the node filters made for the document (its session reset).
void free_filters_of(JIX_HVID document);
// Session-reset functions.
void document_session_reset(JIX_HEAPVAR *hv);
void sax_session_reset(JIX_HEAPVAR *hv);

}  // namespace jixxml
