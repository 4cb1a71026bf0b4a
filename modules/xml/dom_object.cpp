// The DOM object model: wrappers bound to native nodes, lists and maps, who
// owns each wrapper (the owned-object containers), the node CLEANUP with its
// two destruction policies, and the abstract node class's INIT.
#include <vector>

#include "xml_module.hpp"

namespace jixxml {

namespace {

// The instance of a JIX_CONTAINER and the value of one of its entries.
struct ContainerInstance {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_HVID head;   // PHEAD
  JIX_HVID tail;   // PTAIL
  JIX_LONG count;  // NLIST
  JIX_LONG64 bottom;
};
struct ContainerEntry {
  JIX_HVID next;  // PNEXT
  JIX_HVID item;  // OOBJ
  JIX_LONG flags;
};

ContainerInstance *container_of(JIX_HVID id) {
  if (!jixmod::object_exists(id)) return nullptr;
  return reinterpret_cast<ContainerInstance *>(JIX_ObjGetInstanceData(nullptr, id, "JIX_CONTAINER", 0));
}

ContainerEntry *entry_of(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  if (!hv || !(hv->flags & JIX_HV_PTR) || hv->var.type != JIX_TYP_STRUCT) return nullptr;
  return reinterpret_cast<ContainerEntry *>(hv->var.value.s.arr->data);
}

void container_call(JIX_HVID container, const char *method, JIX_HVID object) {
  jixmod::Temp ref(JIX_GettmpObjRef(object));
  JIX_VPTR argv[1] = {ref.get()};
  jixmod::call_procedure_method(container, method, 1, argv);
}

}  // namespace

const char *class_for_type(int type) {
  static const char *const names[] = {"JIXffXMLDOMNode",         "JIXffXMLDOMElement",
                                      "JIXffXMLDOMAttr",         "JIXffXMLDOMText",
                                      "JIXffXMLDOMCDATASection", "JIXffXMLDOMEntityReference",
                                      "JIXffXMLDOMEntity",       "JIXffXMLDOMProcessingInstruction",
                                      "JIXffXMLDOMComment",      "JIXffXMLDOMDocument",
                                      "JIXffXMLDOMDocumentType", "JIXffXMLDOMDocumentFragment",
                                      "JIXffXMLDOMNotation"};
  return type >= 0 && type <= 12 ? names[type] : names[0];
}

void adopt(JIX_ULONG &slot, JIX_HVID object) {
  if (!slot || !jixmod::object_exists(slot)) {
    // The slot lies in an instance that OBJ_NEW may move: note it by value.
    jixmod::Temp made = jixmod::new_object("JIX_CONTAINER");
    slot = made.get()->value.hvid;
  }
  container_call(slot, "ADD", object);
}

void disown(JIX_HVID object) {
  Dom d = Dom::of(object);
  if (!d.valid() || !d.owner()) return;
  JIX_HVID owner = d.owner();
  d.owner() = 0;
  if (jixmod::object_exists(owner)) container_call(owner, "REMOVE", object);
}

std::vector<JIX_HVID> container_members(JIX_HVID container) {
  std::vector<JIX_HVID> out;
  ContainerInstance *c = container_of(container);
  if (!c) return out;
  for (JIX_HVID at = c->head; ContainerEntry *e = entry_of(at); at = e->next)
    if (jixmod::object_exists(e->item)) out.push_back(e->item);
  return out;
}

JIX_VPTR wrap(void *native, const char *class_name, JIX_HVID owner, JIX_MEMINT native_offset) {
  if (!native) return JIX_GettmpObjRef(0);
  jixmod::Temp made = jixmod::new_object(class_name);
  JIX_HVID id = made.get()->value.hvid;
  if (!id) return made.release();
  Dom o = Dom::of(owner);
  adopt(o.owned(), id);
  o = Dom::of(owner);
  Dom w = Dom::of(id);
  w.set_ptr(native_offset, native);
  w.document() = o.document();
  w.owner() = o.owned();
  return made.release();
}

JIX_VPTR wrap_node(xc::DOMNode *node, JIX_HVID owner) {
  if (!node) return JIX_GettmpObjRef(0);
  return wrap(node, class_for_type(node->getNodeType()), owner, g_layout.node);
}

JIX_HVID loose_wrapper(xc::DOMNode *node, JIX_HVID document) {
  jixmod::Temp made = jixmod::new_object(class_for_type(node->getNodeType()));
  JIX_HVID id = made.get()->value.hvid;
  if (!id) return 0;
  Dom w = Dom::of(id);
  w.set_ptr(g_layout.node, node);
  w.document() = document;
  return id;
}

namespace {
void flatten(JIX_HVID container);
}  // namespace

void destroy_owned(JIX_ULONG &slot) {
  JIX_HVID c = slot;
  slot = 0;
  // Flattened first: every wrapper at any depth is then held by this
  // container alone, so none hands its own wrappers on to the document.
  flatten(c);
  jixmod::destroy_object(c);
}

namespace {

// Step 4 of the node CLEANUP: flattens the container so that each object it
// holds, at any depth, is held by it alone, with no owner of its own. An
// entry whose pointer variable or object no longer exists (HEAP_FREE of one
// wrapper) is unlinked and deleted, and the walk goes on with the next.
void flatten(JIX_HVID container) {
  ContainerInstance *c = container_of(container);
  if (!c) return;
  JIX_HVID *slot = &c->head;
  JIX_HVID prev = 0;
  while (*slot) {
    JIX_HVID at = *slot;
    ContainerEntry *e = entry_of(at);
    if (!e) {  // a lost entry cannot be followed: cut the list here
      *slot = 0;
      c->tail = prev;
      JIX_LONG n = 0;
      for (JIX_HVID k = c->head; ContainerEntry *q = entry_of(k); k = q->next) n++;
      c->count = n;
      break;
    }
    Dom item = Dom::of(e->item);
    if (!jixmod::object_exists(e->item)) {
      JIX_HVID next = e->next;
      *slot = next;
      if (c->tail == at) c->tail = prev;
      c->count--;
      e->next = 0;
      e->item = 0;
      JIX_HeapVarDelete(at, nullptr, 0);
      if (!c->count) c->head = c->tail = 0;
      continue;
    }
    if (!item.valid()) {  // not one of ours: left as it is
      prev = at;
      slot = &e->next;
      continue;
    }
    item.owner() = 0;
    ContainerInstance *sub = item.owned() ? container_of(item.owned()) : nullptr;
    if (sub && sub->count && sub->head && entry_of(sub->tail)) {
      ContainerEntry *tail = entry_of(sub->tail);
      JIX_HVID sub_head = sub->head;
      tail->next = at;
      c->count += sub->count;
      sub->head = sub->tail = 0;
      sub->count = 0;
      JIX_HVID sub_id = item.owned();
      item.owned() = 0;
      jixmod::destroy_object(sub_id);
      // The destruction may have moved nothing of ours, but the pointers
      // are taken afresh.
      c = container_of(container);
      if (!c) return;
      if (prev) {
        ContainerEntry *pe = entry_of(prev);
        pe->next = sub_head;
        slot = &pe->next;
      } else {
        c->head = sub_head;
        slot = &c->head;
      }
      continue;
    }
    // An empty container of the item stays with it: its CLEANUP destroys it.
    prev = at;
    slot = &e->next;
  }
}

}  // namespace

void node_cleanup(JIX_VPTR self_ref) {
  JIX_HVID self = self_ref->value.hvid;
  disown(self);
  Dom s = Dom::self(self_ref);
  if (!s.owned()) return;
  Dom doc = Dom::of(s.document());
  if (doc.valid() && s.document() != self && doc.at<JIX_INT>(g_layout.policy) == 1) {
    JIX_HVID mine = s.owned();
    for (JIX_HVID member : container_members(mine)) {
      container_call(mine, "REMOVE", member);
      Dom d2 = Dom::of(s.document());
      adopt(d2.owned(), member);
      Dom m = Dom::of(member);
      if (m.valid()) m.owner() = Dom::of(s.document()).owned();
    }
  }
  s = Dom::of(self);
  JIX_HVID mine = s.owned();
  flatten(mine);
  s = Dom::of(self);
  if (s.valid()) s.owned() = 0;
  jixmod::destroy_object(mine);
}

namespace {

// INIT of the concrete DOM classes: keywords accepted and ignored.
JIX_VPTR node_init(int, JIX_VPTR argv[], char *) {
  JIX_HVID id = argv[0]->value.hvid;
  Dom::self(argv[0]).version() = kDomVersion;
  jixmod::set_nosave(id);
  return JIX_GettmpLong(1);
}

JIX_VPTR abstract_init(int, JIX_VPTR[], char *) {
  g_block.raise(M_XMLDOM_ABSTRACTCLASS, MSG_RET);
  return JIX_GettmpLong(0);
}

void node_cleanup_method(int, JIX_VPTR argv[], char *) {
  guarded([&] { node_cleanup(argv[0]); });
}

// CLEANUP of lists and maps: leave the owner, destroy what they own.
void view_cleanup(int, JIX_VPTR argv[], char *) {
  guarded([&] {
    JIX_HVID self = argv[0]->value.hvid;
    disown(self);
    Dom s = Dom::of(self);
    if (s.valid() && s.owned()) destroy_owned(s.owned());
  });
}

}  // namespace

JIX_VPTR dom_init(int argc, JIX_VPTR argv[], char *argk) { return node_init(argc, argv, argk); }

void add_object_routines(std::vector<JIX_SYSFUN_DEF2> &f, std::vector<JIX_SYSFUN_DEF2> &p) {
  using jixmod::kKeywords;
  using jixmod::routine;
  f.push_back(routine(abstract_init, "JIXFFXMLDOMNODE::INIT", 1, 1, kKeywords));
  p.push_back(routine(node_cleanup_method, "JIXFFXMLDOMNODE::CLEANUP", 1, 1));
  static const char *const concrete[] = {
      "ATTR",    "CDATASECTION", "CHARACTERDATA",   "COMMENT",  "DOCUMENTFRAGMENT",      "DOCUMENTTYPE",
      "ELEMENT", "ENTITY",       "ENTITYREFERENCE", "NOTATION", "PROCESSINGINSTRUCTION", "TEXT"};
  static std::vector<std::string> names;
  if (names.empty())
    for (const char *c : concrete) {
      names.push_back(std::string("JIXFFXMLDOM") + c + "::INIT");
      names.push_back(std::string("JIXFFXMLDOM") + c + "::CLEANUP");
    }
  for (size_t i = 0; i < names.size(); i += 2) {
    f.push_back(routine(node_init, names[i].c_str(), 1, 1, kKeywords));
    p.push_back(routine(node_cleanup_method, names[i + 1].c_str(), 1, 1));
  }
  f.push_back(routine(node_init, "JIXFFXMLDOMNODELIST::INIT", 1, 1, kKeywords));
  p.push_back(routine(view_cleanup, "JIXFFXMLDOMNODELIST::CLEANUP", 1, 1));
  f.push_back(routine(node_init, "JIXFFXMLDOMNAMEDNODEMAP::INIT", 1, 1, kKeywords));
  p.push_back(routine(view_cleanup, "JIXFFXMLDOMNAMEDNODEMAP::CLEANUP", 1, 1));
}

}  // namespace jixxml
