// The node classes: the methods of JIXffXMLDOMNode and its subclasses, the
// document's factories and queries, the node list and the named node map.
// Each method checks and converts its arguments, calls one operation of the
// library on SELF's native object under the module's guard, and converts
// the result; tree edits move the ownership of the argument wrappers.
//
// Text is converted by the module's own rule (UTF-8, or ISO-8859-1 for
// bytes that are not UTF-8) whatever the process locale, so GETNODEVALUE
// and SETNODEVALUE need no locale switch around their conversion.
#include "xml_module.hpp"

namespace jixxml {

namespace {

using jixmod::Temp;

// ---- Arguments ----

std::u16string text_arg(JIX_VPTR v) {
  jixmod::string_arg(v);
  return to_xml(v->value.str);
}

// The factories take the first element of a STRING scalar or one-element
// array.
std::u16string first_text_arg(JIX_VPTR v) { return to_xml(*JIX_VarGet1EltStringDesc(v, nullptr, 0)); }

JIX_LONG long_arg(JIX_VPTR v) {
  if (v->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
  Temp converted = Temp::if_temp(JIX_VarTypeConvert(v, JIX_TYP_LONG), v);
  return converted.get() ? converted.get()->value.l : v->value.l;
}

template <class T> T *native_as(JIX_VPTR self) {
  auto *n = dynamic_cast<T *>(Dom::self(self).need_node());
  if (!n) report_dom_exception(xc::DOMException::INVALID_STATE_ERR);
  return n;
}

// A node argument (JIXffXMLDOMNode or a subclass) with its native node.
xc::DOMNode *node_of(JIX_VPTR v) { return Dom::node_arg(v).need_node(); }

JIX_HVID id(JIX_VPTR v) { return v->value.hvid; }

// The library refuses a new child that is an ancestor of the parent, but
// not the parent itself: appending a node to itself would make a cycle.
// Both are refused here, before the library is called.
void check_not_ancestor(xc::DOMNode *child, xc::DOMNode *parent) {
  for (xc::DOMNode *a = parent; a; a = a->getParentNode())
    if (a == child) report_dom_exception(xc::DOMException::HIERARCHY_REQUEST_ERR);
}

// ---- Ownership moves ----

void move_into(JIX_HVID child, JIX_HVID parent) {
  disown(child);
  Dom p = Dom::of(parent);
  adopt(p.owned(), child);
  Dom c = Dom::of(child);
  c.owner() = Dom::of(parent).owned();
}

void move_to_document(JIX_HVID child) { move_into(child, Dom::of(child).document()); }

// ---- Method bodies, each a function of the routine table ----

JIX_VPTR string_of(const XMLCh *text) { return string_result(text); }
JIX_VPTR node_result(xc::DOMNode *n, JIX_VPTR self) { return wrap_node(n, id(self)); }

// Results of a query on SELF (self: the object the result belongs to).
JIX_VPTR text_result(const XMLCh *text, JIX_VPTR) { return string_of(text); }
JIX_VPTR flag_result(bool flag, JIX_VPTR) { return JIX_GettmpInt(flag ? 1 : 0); }
JIX_VPTR list_result(xc::DOMNodeList *l, JIX_VPTR self) {
  return wrap(l, "JIXffXMLDOMNodeList", id(self), g_layout.list);
}
JIX_VPTR map_result(xc::DOMNamedNodeMap *m, JIX_VPTR self) {
  return wrap(m, "JIXffXMLDOMNamedNodeMap", id(self), g_layout.map);
}
template <class C> JIX_VPTR length_result(const C *c) {
  return JIX_GettmpLong64(static_cast<JIX_LONG64>(c->getLength()));
}

// The methods that are one query of SELF's native T without arguments.
template <class T, auto Query, auto Result> JIX_VPTR query(int, JIX_VPTR argv[], char *) {
  return guarded([&]() -> JIX_VPTR { return Result((native_as<T>(argv[0])->*Query)(), argv[0]); });
}
// The methods that pass one text argument to SELF's native T.
template <class T, auto Set> void set_text(int, JIX_VPTR argv[], char *) {
  guarded([&] {
    std::u16string v = text_arg(argv[1]);
    (native_as<T>(argv[0])->*Set)(xp(v));
  });
}
// The document's factories of one name or text.
template <auto Create> JIX_VPTR factory(int, JIX_VPTR argv[], char *) {
  return guarded([&]() -> JIX_VPTR {
    std::u16string n = first_text_arg(argv[1]);
    return node_result((native_as<xc::DOMDocument>(argv[0])->*Create)(xp(n)), argv[0]);
  });
}

// SELF's native node, as the parent that is to take child.
xc::DOMNode *parent_for(JIX_VPTR self, xc::DOMNode *child) {
  xc::DOMNode *parent = Dom::self(self).need_node();
  check_not_ancestor(child, parent);
  return parent;
}

// The native list or map of SELF; a wrapper without one raises
// INVALID_STATE_ERR.
template <class C> C *collection_of(JIX_VPTR self, JIX_MEMINT offset) {
  auto *c = Dom::self(self).ptr<C>(offset);
  if (!c) report_dom_exception(xc::DOMException::INVALID_STATE_ERR);
  return c;
}
xc::DOMNodeList *list_of(JIX_VPTR self) { return collection_of<xc::DOMNodeList>(self, g_layout.list); }
xc::DOMNamedNodeMap *map_of(JIX_VPTR self) { return collection_of<xc::DOMNamedNodeMap>(self, g_layout.map); }
// Item index of a list or map; a negative index gives a null reference.
template <class C> JIX_VPTR item_result(C *c, JIX_VPTR index, JIX_VPTR self) {
  JIX_LONG i = long_arg(index);
  return node_result(i < 0 ? nullptr : c->item(static_cast<XMLSize_t>(i)), self);
}

#define FN(...) \
  +[](int argc, JIX_VPTR argv[], char *argk) -> JIX_VPTR { \
    (void)argc; \
    (void)argv; \
    (void)argk; \
    return guarded([&]() -> JIX_VPTR { __VA_ARGS__ }); \
  }
#define PRO(...) \
  +[](int argc, JIX_VPTR argv[], char *argk) { \
    (void)argc; \
    (void)argk; \
    guarded([&] { __VA_ARGS__ }); \
  }

struct Row {
  bool function;
  const char *name;
  uint16_t min, max;
  uint32_t flags;
  JIX_SYSRTN_GENERIC code;
};
template <class R> Row row(bool f, const char *name, uint16_t min, uint16_t max, R code, uint32_t flags = 0) {
  return Row{f, name, min, max, flags, reinterpret_cast<JIX_SYSRTN_GENERIC>(code)};
}

struct CloneKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG deep;
};

using xc::DOMAttr;
using xc::DOMCharacterData;
using xc::DOMDocument;
using xc::DOMDocumentType;
using xc::DOMElement;
using xc::DOMEntity;
using xc::DOMNode;
using xc::DOMNotation;
using xc::DOMProcessingInstruction;

std::vector<Row> rows() {
  return {
      // JIXffXMLDOMNode
      row(true, "JIXFFXMLDOMNODE::APPENDCHILD", 2, 2, FN({
            xc::DOMNode *child = node_of(argv[1]);
            parent_for(argv[0], child)->appendChild(child);
            move_into(id(argv[1]), id(argv[0]));
            return JIX_GettmpObjRef(id(argv[1]));
          })),
      row(true, "JIXFFXMLDOMNODE::CLONENODE", 1, 1, FN({
            static const JIX_KW_ITEM table[] = {
                {"DEEP", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(CloneKw, deep)},
                {nullptr, 0, 0, 0, nullptr, nullptr}};
            jixmod::Keywords<CloneKw> kw;
            kw.process(argc, argv, argk, table);
            return node_result(Dom::self(argv[0]).need_node()->cloneNode(kw.deep != 0), argv[0]);
          }),
          jixmod::kKeywords),
      row(true, "JIXFFXMLDOMNODE::GETATTRIBUTES", 1, 1, query<DOMNode, &DOMNode::getAttributes, map_result>),
      row(true, "JIXFFXMLDOMNODE::GETCHILDNODES", 1, 1, query<DOMNode, &DOMNode::getChildNodes, list_result>),
      row(true, "JIXFFXMLDOMNODE::GETFIRSTCHILD", 1, 1, query<DOMNode, &DOMNode::getFirstChild, node_result>),
      row(true, "JIXFFXMLDOMNODE::GETLASTCHILD", 1, 1, query<DOMNode, &DOMNode::getLastChild, node_result>),
      row(true, "JIXFFXMLDOMNODE::GETNEXTSIBLING", 1, 1, query<DOMNode, &DOMNode::getNextSibling, node_result>),
      row(true, "JIXFFXMLDOMNODE::GETPREVIOUSSIBLING", 1, 1,
          query<DOMNode, &DOMNode::getPreviousSibling, node_result>),
      row(true, "JIXFFXMLDOMNODE::GETNODENAME", 1, 1, query<DOMNode, &DOMNode::getNodeName, text_result>),
      row(true, "JIXFFXMLDOMNODE::GETNODETYPE", 1, 1,
          FN({ return JIX_GettmpInt(static_cast<JIX_INT>(Dom::self(argv[0]).need_node()->getNodeType())); })),
      row(true, "JIXFFXMLDOMNODE::GETNODEVALUE", 1, 1, query<DOMNode, &DOMNode::getNodeValue, text_result>),
      row(true, "JIXFFXMLDOMNODE::GETOWNERDOCUMENT", 1, 1,
          FN({ return JIX_GettmpObjRef(Dom::self(argv[0]).document()); })),
      row(true, "JIXFFXMLDOMNODE::GETPARENTNODE", 1, 1, FN({
            xc::DOMNode *parent = Dom::self(argv[0]).need_node()->getParentNode();
            if (!parent) return JIX_GettmpObjRef(0);
            if (parent->getNodeType() == xc::DOMNode::DOCUMENT_NODE)
              return JIX_GettmpObjRef(Dom::self(argv[0]).document());
            return node_result(parent, argv[0]);
          })),
      row(true, "JIXFFXMLDOMNODE::HASCHILDNODES", 1, 1, query<DOMNode, &DOMNode::hasChildNodes, flag_result>),
      row(true, "JIXFFXMLDOMNODE::INSERTBEFORE", 2, 3, FN({
            xc::DOMNode *child = node_of(argv[1]);
            xc::DOMNode *ref = nullptr;
            if (argc > 2 && argv[2]->type == JIX_TYP_OBJREF && !(argv[2]->flags & JIX_VAR_NOSCALAR_MASK) &&
                jixmod::object_exists(argv[2]->value.hvid))
              ref = node_of(argv[2]);
            parent_for(argv[0], child)->insertBefore(child, ref);
            move_into(id(argv[1]), id(argv[0]));
            return JIX_GettmpObjRef(id(argv[1]));
          })),
      row(true, "JIXFFXMLDOMNODE::REMOVECHILD", 2, 2, FN({
            xc::DOMNode *old = node_of(argv[1]);
            Dom::self(argv[0]).need_node()->removeChild(old);
            move_to_document(id(argv[1]));
            return JIX_GettmpObjRef(id(argv[1]));
          })),
      row(true, "JIXFFXMLDOMNODE::REPLACECHILD", 3, 3, FN({
            xc::DOMNode *child = node_of(argv[1]);
            xc::DOMNode *old = node_of(argv[2]);
            parent_for(argv[0], child)->replaceChild(child, old);
            move_into(id(argv[1]), id(argv[0]));
            move_to_document(id(argv[2]));
            return JIX_GettmpObjRef(id(argv[2]));
          })),
      row(false, "JIXFFXMLDOMNODE::SETNODEVALUE", 2, 2, set_text<DOMNode, &DOMNode::setNodeValue>),

      // JIXffXMLDOMDocument: factories and queries
      row(true, "JIXFFXMLDOMDOCUMENT::CREATEATTRIBUTE", 2, 2, factory<&DOMDocument::createAttribute>),
      row(true, "JIXFFXMLDOMDOCUMENT::CREATECDATASECTION", 2, 2, factory<&DOMDocument::createCDATASection>),
      row(true, "JIXFFXMLDOMDOCUMENT::CREATECOMMENT", 2, 2, factory<&DOMDocument::createComment>),
      row(true, "JIXFFXMLDOMDOCUMENT::CREATEDOCUMENTFRAGMENT", 1, 1,
          query<DOMDocument, &DOMDocument::createDocumentFragment, node_result>),
      row(true, "JIXFFXMLDOMDOCUMENT::CREATEELEMENT", 2, 2, factory<&DOMDocument::createElement>),
      row(true, "JIXFFXMLDOMDOCUMENT::CREATEENTITYREFERENCE", 2, 2, factory<&DOMDocument::createEntityReference>),
      row(true, "JIXFFXMLDOMDOCUMENT::CREATEPROCESSINGINSTRUCTION", 3, 3, FN({
            std::u16string t = first_text_arg(argv[1]);
            std::u16string d = first_text_arg(argv[2]);
            return node_result(native_as<xc::DOMDocument>(argv[0])->createProcessingInstruction(xp(t), xp(d)),
                               argv[0]);
          })),
      row(true, "JIXFFXMLDOMDOCUMENT::CREATETEXTNODE", 2, 2, factory<&DOMDocument::createTextNode>),
      row(true, "JIXFFXMLDOMDOCUMENT::GETDOCTYPE", 1, 1, query<DOMDocument, &DOMDocument::getDoctype, node_result>),
      row(true, "JIXFFXMLDOMDOCUMENT::GETDOCUMENTELEMENT", 1, 1,
          query<DOMDocument, &DOMDocument::getDocumentElement, node_result>),
      row(true, "JIXFFXMLDOMDOCUMENT::GETELEMENTSBYTAGNAME", 2, 2, FN({
            std::u16string n = first_text_arg(argv[1]);
            return list_result(native_as<xc::DOMDocument>(argv[0])->getElementsByTagName(xp(n)), argv[0]);
          })),
      row(true, "JIXFFXMLDOMDOCUMENT::GETIMPLEMENTATION", 1, 1, FN({ return JIX_GettmpObjRef(0); })),

      // JIXffXMLDOMElement
      row(true, "JIXFFXMLDOMELEMENT::GETATTRIBUTE", 2, 2, FN({
            std::u16string n = text_arg(argv[1]);
            return string_of(native_as<xc::DOMElement>(argv[0])->getAttribute(xp(n)));
          })),
      row(true, "JIXFFXMLDOMELEMENT::GETATTRIBUTENODE", 2, 2, FN({
            std::u16string n = text_arg(argv[1]);
            xc::DOMAttr *a = native_as<xc::DOMElement>(argv[0])->getAttributeNode(xp(n));
            return wrap(static_cast<xc::DOMNode *>(a), "JIXffXMLDOMAttr", id(argv[0]), g_layout.node);
          })),
      row(true, "JIXFFXMLDOMELEMENT::GETELEMENTSBYTAGNAME", 2, 2, FN({
            std::u16string n = text_arg(argv[1]);
            return list_result(native_as<xc::DOMElement>(argv[0])->getElementsByTagName(xp(n)), argv[0]);
          })),
      row(true, "JIXFFXMLDOMELEMENT::GETTAGNAME", 1, 1, query<DOMElement, &DOMElement::getTagName, text_result>),
      row(false, "JIXFFXMLDOMELEMENT::REMOVEATTRIBUTE", 2, 2, set_text<DOMElement, &DOMElement::removeAttribute>),
      row(true, "JIXFFXMLDOMELEMENT::REMOVEATTRIBUTENODE", 2, 2, FN({
            auto *attr = dynamic_cast<xc::DOMAttr *>(node_of(argv[1]));
            if (!attr) report_dom_exception(xc::DOMException::NOT_FOUND_ERR);
            return node_result(native_as<xc::DOMElement>(argv[0])->removeAttributeNode(attr), argv[0]);
          })),
      row(false, "JIXFFXMLDOMELEMENT::SETATTRIBUTE", 3, 3, PRO({
            std::u16string n = text_arg(argv[1]);
            std::u16string v = text_arg(argv[2]);
            native_as<xc::DOMElement>(argv[0])->setAttribute(xp(n), xp(v));
          })),
      row(true, "JIXFFXMLDOMELEMENT::SETATTRIBUTENODE", 2, 2, FN({
            auto *attr = dynamic_cast<xc::DOMAttr *>(node_of(argv[1]));
            if (!attr) report_dom_exception(xc::DOMException::HIERARCHY_REQUEST_ERR);
            return node_result(native_as<xc::DOMElement>(argv[0])->setAttributeNode(attr), argv[0]);
          })),

      // JIXffXMLDOMAttr
      row(true, "JIXFFXMLDOMATTR::GETNAME", 1, 1, query<DOMAttr, &DOMAttr::getName, text_result>),
      row(true, "JIXFFXMLDOMATTR::GETSPECIFIED", 1, 1, query<DOMAttr, &DOMAttr::getSpecified, flag_result>),
      row(true, "JIXFFXMLDOMATTR::GETVALUE", 1, 1, query<DOMAttr, &DOMAttr::getValue, text_result>),
      row(false, "JIXFFXMLDOMATTR::SETVALUE", 2, 2, set_text<DOMAttr, &DOMAttr::setValue>),

      // JIXffXMLDOMCharacterData
      row(false, "JIXFFXMLDOMCHARACTERDATA::APPENDDATA", 2, 2,
          set_text<DOMCharacterData, &DOMCharacterData::appendData>),
      row(false, "JIXFFXMLDOMCHARACTERDATA::DELETEDATA", 3, 3, PRO({
            JIX_LONG offset = long_arg(argv[1]), count = long_arg(argv[2]);
            native_as<xc::DOMCharacterData>(argv[0])->deleteData(static_cast<XMLSize_t>(offset),
                                                                 static_cast<XMLSize_t>(count));
          })),
      row(true, "JIXFFXMLDOMCHARACTERDATA::GETDATA", 1, 1,
          query<DOMCharacterData, &DOMCharacterData::getData, text_result>),
      row(true, "JIXFFXMLDOMCHARACTERDATA::GETLENGTH", 1, 1,
          FN({ return length_result(native_as<xc::DOMCharacterData>(argv[0])); })),
      row(false, "JIXFFXMLDOMCHARACTERDATA::INSERTDATA", 3, 3, PRO({
            JIX_LONG offset = long_arg(argv[1]);
            std::u16string v = text_arg(argv[2]);
            native_as<xc::DOMCharacterData>(argv[0])->insertData(static_cast<XMLSize_t>(offset), xp(v));
          })),
      row(false, "JIXFFXMLDOMCHARACTERDATA::REPLACEDATA", 4, 4, PRO({
            JIX_LONG offset = long_arg(argv[1]), count = long_arg(argv[2]);
            std::u16string v = text_arg(argv[3]);
            native_as<xc::DOMCharacterData>(argv[0])->replaceData(static_cast<XMLSize_t>(offset),
                                                                  static_cast<XMLSize_t>(count), xp(v));
          })),
      row(false, "JIXFFXMLDOMCHARACTERDATA::SETDATA", 2, 2, set_text<DOMCharacterData, &DOMCharacterData::setData>),
      row(true, "JIXFFXMLDOMCHARACTERDATA::SUBSTRINGDATA", 3, 3, FN({
            JIX_LONG offset = long_arg(argv[1]), count = long_arg(argv[2]);
            return string_of(native_as<xc::DOMCharacterData>(argv[0])->substringData(static_cast<XMLSize_t>(offset),
                                                                                     static_cast<XMLSize_t>(count)));
          })),

      // JIXffXMLDOMText
      row(true, "JIXFFXMLDOMTEXT::ISIGNORABLEWHITESPACE", 1, 1,
          FN({ return JIX_GettmpLong(native_as<xc::DOMText>(argv[0])->isIgnorableWhitespace() ? 1 : 0); })),
      row(true, "JIXFFXMLDOMTEXT::SPLITTEXT", 2, 2, FN({
            JIX_LONG offset = long_arg(argv[1]);
            return node_result(native_as<xc::DOMText>(argv[0])->splitText(static_cast<XMLSize_t>(offset)), argv[0]);
          })),

      // JIXffXMLDOMProcessingInstruction
      row(true, "JIXFFXMLDOMPROCESSINGINSTRUCTION::GETDATA", 1, 1,
          query<DOMProcessingInstruction, &DOMProcessingInstruction::getData, text_result>),
      row(true, "JIXFFXMLDOMPROCESSINGINSTRUCTION::GETTARGET", 1, 1,
          query<DOMProcessingInstruction, &DOMProcessingInstruction::getTarget, text_result>),
      row(false, "JIXFFXMLDOMPROCESSINGINSTRUCTION::SETDATA", 2, 2,
          set_text<DOMProcessingInstruction, &DOMProcessingInstruction::setData>),

      // JIXffXMLDOMDocumentType
      row(true, "JIXFFXMLDOMDOCUMENTTYPE::GETENTITIES", 1, 1,
          query<DOMDocumentType, &DOMDocumentType::getEntities, map_result>),
      row(true, "JIXFFXMLDOMDOCUMENTTYPE::GETNAME", 1, 1,
          query<DOMDocumentType, &DOMDocumentType::getName, text_result>),
      row(true, "JIXFFXMLDOMDOCUMENTTYPE::GETNOTATIONS", 1, 1,
          query<DOMDocumentType, &DOMDocumentType::getNotations, map_result>),

      // JIXffXMLDOMEntity, JIXffXMLDOMNotation
      row(true, "JIXFFXMLDOMENTITY::GETNOTATIONNAME", 1, 1,
          query<DOMEntity, &DOMEntity::getNotationName, text_result>),
      row(true, "JIXFFXMLDOMENTITY::GETPUBLICID", 1, 1, query<DOMEntity, &DOMEntity::getPublicId, text_result>),
      row(true, "JIXFFXMLDOMENTITY::GETSYSTEMID", 1, 1, query<DOMEntity, &DOMEntity::getSystemId, text_result>),
      row(true, "JIXFFXMLDOMNOTATION::GETPUBLICID", 1, 1,
          query<DOMNotation, &DOMNotation::getPublicId, text_result>),
      row(true, "JIXFFXMLDOMNOTATION::GETSYSTEMID", 1, 1,
          query<DOMNotation, &DOMNotation::getSystemId, text_result>),

      // JIXffXMLDOMNodeList
      row(true, "JIXFFXMLDOMNODELIST::GETLENGTH", 1, 1, FN({ return length_result(list_of(argv[0])); })),
      row(true, "JIXFFXMLDOMNODELIST::ITEM", 2, 2, FN({ return item_result(list_of(argv[0]), argv[1], argv[0]); })),

      // JIXffXMLDOMNamedNodeMap
      row(true, "JIXFFXMLDOMNAMEDNODEMAP::GETLENGTH", 1, 1, FN({ return length_result(map_of(argv[0])); })),
      row(true, "JIXFFXMLDOMNAMEDNODEMAP::GETNAMEDITEM", 2, 2, FN({
            xc::DOMNamedNodeMap *m = map_of(argv[0]);
            std::u16string n = text_arg(argv[1]);
            return node_result(m->getNamedItem(xp(n)), argv[0]);
          })),
      row(true, "JIXFFXMLDOMNAMEDNODEMAP::ITEM", 2, 2,
          FN({ return item_result(map_of(argv[0]), argv[1], argv[0]); })),
      row(true, "JIXFFXMLDOMNAMEDNODEMAP::REMOVENAMEDITEM", 2, 2, FN({
            xc::DOMNamedNodeMap *m = map_of(argv[0]);
            std::u16string n = text_arg(argv[1]);
            return node_result(m->removeNamedItem(xp(n)), argv[0]);
          })),
      row(true, "JIXFFXMLDOMNAMEDNODEMAP::SETNAMEDITEM", 2, 2, FN({
            xc::DOMNamedNodeMap *m = map_of(argv[0]);
            return node_result(m->setNamedItem(node_of(argv[1])), argv[0]);
          })),
  };
}

#undef FN
#undef PRO

}  // namespace

void add_node_routines(std::vector<JIX_SYSFUN_DEF2> &f, std::vector<JIX_SYSFUN_DEF2> &p) {
  static const std::vector<Row> table = rows();
  for (const Row &r : table)
    (r.function ? f : p)
        .push_back(JIX_SYSFUN_DEF2{r.code, const_cast<char *>(r.name), r.min, r.max, r.flags, nullptr});
}

}  // namespace jixxml
