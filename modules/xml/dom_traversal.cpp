// Traversal: the document's node-iterator and tree-walker factories, the
// node filter that calls a language function, and the single current-node
// wrapper each iterator and walker keeps.
#include <xercesc/dom/DOMNodeFilter.hpp>
#include <xercesc/dom/DOMNodeIterator.hpp>
#include <xercesc/dom/DOMTreeWalker.hpp>

#include <map>
#include <memory>

#include "xml_module.hpp"

namespace jixxml {

namespace {

using jixmod::Temp;

class FFDOMNodeFilter;
// The live filters by document: a session reset frees the documents' native
// state without running the iterators' CLEANUP, and their filters with it.
std::multimap<JIX_HVID, FFDOMNodeFilter *> &live_filters() {
  // Keyed by the document's heap id, and a multimap because one document can have several filters
  // at once. The filter's constructor adds the entry and its destructor takes it out.
  static std::multimap<JIX_HVID, FFDOMNodeFilter *> m;
  return m;
}

// Calls the filter function for each candidate node of a step.
class FFDOMNodeFilter : public xc::DOMNodeFilter {
 public:
  FFDOMNodeFilter(std::string name, JIX_HVID userdata, JIX_HVID document)
      : name_(std::move(name)), userdata_(userdata), document_(document) {
    live_filters().emplace(document, this);
  }
  ~FFDOMNodeFilter() override {
    // Several filters can share the document's key, so the entry is found by its pointer. Erasing
    // by key would drop the document's other live filters too. The loop ends right after the erase
    // because that iterator is then invalid.
    auto range = live_filters().equal_range(document_);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second == this) {
        live_filters().erase(it);
        break;
      }
    // The variable may already have been freed by other means, hence the lookup before the delete.
    if (userdata_ && JIX_HeapVarHashFind(userdata_)) JIX_HeapVarDelete(userdata_, nullptr, 0);
  }
  // Wraps the node, calls the filter function with it and turns the result into an action. A
  // wrapper made here lives for this one call, so the function can't keep it for later.
  FilterAction acceptNode(const xc::DOMNode *node) const override {
    auto *n = const_cast<xc::DOMNode *>(node);
    const bool is_document = n->getNodeType() == xc::DOMNode::DOCUMENT_NODE;
    JIX_HVID object = is_document ? document_ : loose_wrapper(n, document_);
    // The document is passed over by OBJ_DESTROY while its node is filtered
    // (the whole step marks it too, see step()).
    std::unique_ptr<jixmod::HeapMark> mark;
    if (is_document) mark = std::make_unique<jixmod::HeapMark>(document_, JIX_HV_DESTROYING);
    // Declared before arg and result, so it is destroyed after them: the references are released
    // first, then the wrapper goes, also when the call throws. For a document node the object is
    // the document itself, and keep leaves it alone.
    struct Drop {
      JIX_HVID id;
      bool keep;
      ~Drop() {
        if (!keep) jixmod::destroy_object(id);
      }
    } drop{object, is_document};
    Temp arg(JIX_GettmpObjRef(object));
    Temp result;
    if (JIX_HEAPVAR *ud = userdata_ ? JIX_HeapVarHashFind(userdata_) : nullptr) {
      Temp copy(JIX_Gettmp());
      JIX_VarCopy(&ud->var, copy.get());
      // One positional argument and the keyword USERDATA.
      static char kw_block[] = "\0USERDATA";
      JIX_VPTR argv[2] = {arg.get(), copy.get()};
      result = jixmod::call_function(name_.c_str(), 2, argv, kw_block);
    } else {
      JIX_VPTR argv[1] = {arg.get()};
      result = jixmod::call_function(name_.c_str(), 1, argv);
    }
    // No result counts as 1. The value is cut to 16 bits before the range test: 2 rejects and 3
    // skips, 0 and 7 fall outside 1 to 3 and accept, and 65538 becomes 2 and rejects.
    JIX_LONG v = result.get() ? JIX_LongScalar(result.get()) : 1;
    auto action = static_cast<int16_t>(v);
    return action >= 1 && action <= 3 ? static_cast<FilterAction>(action) : FILTER_ACCEPT;
  }

 private:
  std::string name_;
  JIX_HVID userdata_;
  JIX_HVID document_;
};

struct FactoryKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG expansion;
  JIX_VPTR filter_name;
  JIX_VPTR userdata;
  // Tells WHAT_TO_SHOW=0 from a call without the keyword, which shows every node type.
  int show_given;
  JIX_ULONG show;
};

const JIX_KW_ITEM kFactoryKeywords[] = {
    {"ENTITY_REFERENCE_EXPANSION", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(FactoryKw, expansion)},
    {"FILTER_NAME", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(FactoryKw, filter_name)},
    {"FILTER_USERDATA", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(FactoryKw, userdata)},
    {"WHAT_TO_SHOW", JIX_TYP_ULONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(FactoryKw, show_given),
     JIX_KW_OFFSET(FactoryKw, show)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// What differs between the two classes: the class name and the offsets, within the instance, of
// the native pointer, the current wrapper's id and the filter pointer.
struct Kind {
  const char *class_name;
  JIX_MEMINT native, current, filter;
};
Kind iterator_kind() {
  return {"JIXffXMLDOMNodeIterator", g_layout.it_native, g_layout.it_current, g_layout.it_filter};
}
Kind walker_kind() { return {"JIXffXMLDOMTreeWalker", g_layout.tw_native, g_layout.tw_current, g_layout.tw_filter}; }

JIX_VPTR factory(int argc, JIX_VPTR argv[], char *argk, bool walker) {
  return guarded([&]() -> JIX_VPTR {
    jixmod::Keywords<FactoryKw> kw;
    kw.process(argc, argv, argk, kFactoryKeywords);
    JIX_HVID self = argv[0]->value.hvid;
    JIX_VPTR root_arg = argv[1];
    if (root_arg->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(root_arg, MSG_LONGJMP);
    if (root_arg->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(root_arg, MSG_LONGJMP);
    // A null object reference as root stands for the whole document: the traversal then starts at
    // the document's own node.
    xc::DOMNode *root = root_arg->value.hvid ? Dom::node_arg(root_arg).need_node() : Dom::of(self).need_node();
    auto *doc = dynamic_cast<xc::DOMDocument *>(Dom::of(self).need_node());
    if (!doc) report_dom_exception(xc::DOMException::INVALID_STATE_ERR);
    std::unique_ptr<FFDOMNodeFilter> filter;
    if (kw.filter_name) {
      std::string name = jixmod::string_arg(kw.filter_name);
      if (!name.empty()) {
        JIX_HVID userdata = 0;
        if (kw.userdata) {
          // The value goes into a heap variable because the steps that read it come after this
          // call has returned. The filter's destructor deletes it.
          JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, kw.userdata, JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP);
          userdata = hv->hvid;
        }
        filter = std::make_unique<FFDOMNodeFilter>(name, userdata, self);
      }
    }
    // A given mask is cut to its low 12 bits, one for each DOM node type: 0x1005 becomes 5, which
    // shows elements and text. Without the keyword all 16 low bits are set.
    JIX_ULONG show = kw.show_given ? (kw.show & 0xFFF) : 0xFFFF;
    const Kind k = walker ? walker_kind() : iterator_kind();
    void *native = walker
                       ? static_cast<void *>(doc->createTreeWalker(root, show, filter.get(), kw.expansion != 0))
                       : static_cast<void *>(doc->createNodeIterator(root, show, filter.get(), kw.expansion != 0));
    jixmod::Temp made = jixmod::new_object(k.class_name);
    JIX_HVID id = made.get()->value.hvid;
    if (!id) return made.release();
    Dom d = Dom::of(self);
    adopt(d.owned(), id);
    Dom w = Dom::of(id);
    w.set_ptr(k.native, native);
    w.document() = self;
    w.owner() = Dom::of(self).owned();
    // The native object holds a bare pointer to the filter, so the filter has to live as long as
    // steps can run. Ownership passes from the unique_ptr to this field, and traversal_cleanup()
    // deletes it.
    w.set_ptr(k.filter, filter.release());
    return made.release();
  });
}

// One step of an iterator or walker: the previous current wrapper goes, the
// node reached gets a wrapper of its own that no container holds.
template <class Op> JIX_VPTR step(JIX_VPTR self_ref, const Kind &k, Op op) {
  return guarded([&]() -> JIX_VPTR {
    JIX_HVID self = self_ref->value.hvid;
    Dom s = Dom::self(self_ref);
    JIX_HVID document = s.document();
    if (!Dom::of(document).valid()) return JIX_GettmpObjRef(0);
    void *native = s.ptr<void>(k.native);
    if (!native) report_dom_exception(xc::DOMException::INVALID_STATE_ERR);
    xc::DOMNode *node = nullptr;
    {
      // For the whole step the document is passed over by OBJ_DESTROY: a
      // filter cannot free the document and the iterator under the step.
      jixmod::HeapMark busy(document, JIX_HV_DESTROYING);
      jixmod::HeapMark busy_self(self, JIX_HV_DESTROYING);
      node = op(native);
    }
    // A filter function may have run during the step and created objects, so the instance is
    // looked up again before it is written to.
    s = Dom::of(self);
    if (!s.valid()) return JIX_GettmpObjRef(0);
    JIX_HVID old = s.at<JIX_ULONG>(k.current);
    // Cleared before the destruction, so the field doesn't name a wrapper that is going away. The
    // old wrapper goes even when the step found no node: once NEXTNODE returns null, the reference
    // returned before it is dead.
    s.at<JIX_ULONG>(k.current) = 0;
    if (old && old != document) jixmod::destroy_object(old);
    if (!node) return JIX_GettmpObjRef(0);
    // The document has an object of its own, which is returned as it is. The current field stays
    // 0, so the next step has nothing to destroy.
    if (node->getNodeType() == xc::DOMNode::DOCUMENT_NODE) return JIX_GettmpObjRef(document);
    JIX_HVID w = loose_wrapper(node, document);
    Dom::of(self).at<JIX_ULONG>(k.current) = w;
    return JIX_GettmpObjRef(w);
  });
}

void traversal_cleanup(JIX_VPTR self_ref, const Kind &k) {
  guarded([&] {
    JIX_HVID self = self_ref->value.hvid;
    disown(self);
    Dom s = Dom::of(self);
    // The unnamed unique_ptr deletes the filter at the end of this statement, and the filter's
    // destructor drops its live_filters() entry and its user data. The field is zeroed next so
    // that the pointer isn't used again.
    std::unique_ptr<FFDOMNodeFilter>{s.ptr<FFDOMNodeFilter>(k.filter)};
    s.set_ptr<void>(k.filter, nullptr);
    JIX_HVID current = s.at<JIX_ULONG>(k.current);
    s.at<JIX_ULONG>(k.current) = 0;
    if (current && current != s.document()) jixmod::destroy_object(current);
    s = Dom::of(self);
    if (s.valid() && s.owned()) destroy_owned(s.owned());
  });
}

using Iter = xc::DOMNodeIterator;
using Walk = xc::DOMTreeWalker;

// The unary plus turns the captureless lambda into a plain function pointer. The macro argument is
// the name of the Xerces method, spelled into the inner lambda that step() runs.
#define ITER_STEP(op) \
  +[](int, JIX_VPTR argv[], char *) -> JIX_VPTR { \
    return step(argv[0], iterator_kind(), [](void *n) { return static_cast<Iter *>(n)->op(); }); \
  }
#define WALK_STEP(op) \
  +[](int, JIX_VPTR argv[], char *) -> JIX_VPTR { \
    return step(argv[0], walker_kind(), [](void *n) { return static_cast<Walk *>(n)->op(); }); \
  }

}  // namespace

void free_filters_of(JIX_HVID document) {
  auto range = live_filters().equal_range(document);
  // Copied out first: each destructor erases its own entry from live_filters(), which would
  // invalidate the iterator of a loop over the range itself.
  std::vector<FFDOMNodeFilter *> doomed;
  for (auto it = range.first; it != range.second; ++it) doomed.push_back(it->second);
  for (FFDOMNodeFilter *f : doomed) std::unique_ptr<FFDOMNodeFilter>{f};
}

void add_traversal_routines(std::vector<JIX_SYSFUN_DEF2> &f, std::vector<JIX_SYSFUN_DEF2> &p) {
  using jixmod::kKeywords;
  using jixmod::routine;
  f.push_back(routine(
      +[](int argc, JIX_VPTR argv[], char *argk) { return factory(argc, argv, argk, false); },
      "JIXFFXMLDOMDOCUMENT::CREATENODEITERATOR", 2, 2, kKeywords));
  f.push_back(routine(
      +[](int argc, JIX_VPTR argv[], char *argk) { return factory(argc, argv, argk, true); },
      "JIXFFXMLDOMDOCUMENT::CREATETREEWALKER", 2, 2, kKeywords));
  f.push_back(routine(dom_init, "JIXFFXMLDOMNODEITERATOR::INIT", 1, 1, kKeywords));
  f.push_back(routine(dom_init, "JIXFFXMLDOMTREEWALKER::INIT", 1, 1, kKeywords));
  p.push_back(routine(
      +[](int, JIX_VPTR argv[], char *) { traversal_cleanup(argv[0], iterator_kind()); },
      "JIXFFXMLDOMNODEITERATOR::CLEANUP", 1, 1));
  p.push_back(routine(
      +[](int, JIX_VPTR argv[], char *) { traversal_cleanup(argv[0], walker_kind()); },
      "JIXFFXMLDOMTREEWALKER::CLEANUP", 1, 1));
  f.push_back(routine(ITER_STEP(nextNode), "JIXFFXMLDOMNODEITERATOR::NEXTNODE", 1, 1));
  f.push_back(routine(ITER_STEP(previousNode), "JIXFFXMLDOMNODEITERATOR::PREVIOUSNODE", 1, 1));
  // Goes through step() like the moves, so it too destroys the wrapper handed out before and
  // returns a new one for the same node.
  f.push_back(routine(WALK_STEP(getCurrentNode), "JIXFFXMLDOMTREEWALKER::GETCURRENTNODE", 1, 1));
  f.push_back(routine(WALK_STEP(parentNode), "JIXFFXMLDOMTREEWALKER::PARENTNODE", 1, 1));
  f.push_back(routine(WALK_STEP(firstChild), "JIXFFXMLDOMTREEWALKER::FIRSTCHILD", 1, 1));
  f.push_back(routine(WALK_STEP(lastChild), "JIXFFXMLDOMTREEWALKER::LASTCHILD", 1, 1));
  f.push_back(routine(WALK_STEP(previousSibling), "JIXFFXMLDOMTREEWALKER::PREVIOUSSIBLING", 1, 1));
  f.push_back(routine(WALK_STEP(nextSibling), "JIXFFXMLDOMTREEWALKER::NEXTSIBLING", 1, 1));
  f.push_back(routine(WALK_STEP(previousNode), "JIXFFXMLDOMTREEWALKER::PREVIOUSNODE", 1, 1));
  f.push_back(routine(WALK_STEP(nextNode), "JIXFFXMLDOMTREEWALKER::NEXTNODE", 1, 1));
  p.push_back(routine(
      +[](int, JIX_VPTR argv[], char *) {
        guarded([&] {
          JIX_VPTR arg = argv[1];
          if (arg->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(arg, MSG_LONGJMP);
          if (arg->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(arg, MSG_LONGJMP);
          xc::DOMNode *node = Dom::node_arg(arg).need_node();
          auto *w = Dom::self(argv[0]).ptr<Walk>(g_layout.tw_native);
          if (!w) report_dom_exception(xc::DOMException::INVALID_STATE_ERR);
          // Moves the native walker alone: the wrapper kept in the instance stays until the next
          // step() replaces it.
          w->setCurrentNode(node);
        });
      },
      "JIXFFXMLDOMTREEWALKER::SETCURRENTNODE", 2, 2));
}

#undef ITER_STEP
#undef WALK_STEP

}  // namespace jixxml
