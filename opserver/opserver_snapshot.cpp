// The server's variable snapshots (commands 10 to 14). The server keeps a
// tree of the system variables, one of the heap variables and one per listed
// call-stack level; each request compares the core's variables with the
// tree, marks what changed and sends only that (unchanged records cost their
// name and a flag byte). References handed to the client are numbers looked
// up in a table of the live nodes, never addresses.
#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "opserver_state.hpp"
#include "viz_core.hpp"

namespace {

// Depth counts pointer steps, not nested structures, and is what ends a cycle: a variable whose
// pointer leads to a heap variable that points to itself gets three nested heap nodes.
// child_sources returns nothing at depth 3, so a structure reached there shows no fields either.
constexpr int kMaxDerefDepth = 3;                      // pointers are followed through three levels
constexpr size_t kTextMax = JIX_VIZ_DISPIDX_SIZE - 1;  // 79 characters of HELP text
constexpr int kHelpOptions = 256;
constexpr int kHeapNameSize = 2001;
constexpr int kSkipTextSize = 80;
constexpr int32_t kSkipLevel = 2;

struct Node;
// Holds plain pointers and owns nothing; the Node constructor and destructor keep it in step with
// the trees. It has to stay defined before g_sysv, g_heap and g_levels: statics are destroyed in
// reverse order, and the nodes in those lists still erase themselves from this map at exit.
std::unordered_map<uint64_t, Node *> g_live;  // reference -> node
// Counts up and does not go back, so a replaced node's number is not given to its successor.
// Numbering starts at 1, which leaves 0 free of any node.
uint64_t g_next_ref = 1;

// One displayed variable, structure field or heap variable as last sent to the client. It keeps
// copies of the texts but no pointer to the value itself, because the value can move or vanish
// between requests; locate() finds it again for an edit. Children are owned through kids, so
// dropping a node also withdraws the references of its whole subtree. Copying is disabled because
// g_live maps the reference to this very address.
struct Node {
  uint64_t ref = 0;
  Node *parent = nullptr;
  int32_t level = 0;
  UCHAR flags = 0;  // 0x1, 0x2, 0x4 as sent
  // Set by the two edit commands and consumed by the next update_node, which then resends the
  // value even if it compares equal.
  bool edited = false;
  UCHAR type = 0, n_dim = 0, attr = 0;
  bool heap = false;
  // Compared as a pointer when deciding whether this is still the same variable or field; hvid
  // takes that part when heap is set.
  JIX_IDENT *ident = nullptr;
  JIX_HVID hvid = 0;
  std::string qualifier;  // with attribute 0x4
  std::string value;
  std::optional<std::string> disp_idx;
  // No position means the first element, so a position of all zeros is stored as none.
  std::optional<std::array<int64_t, JIX_VIZ_MAX_DIMS>> disp_pos;
  std::vector<std::unique_ptr<Node>> kids;

  Node() : ref(g_next_ref++) { g_live.emplace(ref, this); }
  ~Node() { g_live.erase(ref); }
  Node(const Node &) = delete;
  Node &operator=(const Node &) = delete;
};
using NodeList = std::vector<std::unique_ptr<Node>>;

// What a node is made from.
struct VarSource {
  bool heap = false;
  JIX_IDENT *ident = nullptr;
  JIX_HVID hvid = 0;
  // For a structure field this is the template in the structure definition, which gives type and
  // dimensions but not the value; data must then be used for the contents. Both pointers are
  // borrowed from the core and are meant for use within the request that built the source.
  JIX_VPTR v = nullptr;
  UCHAR *data = nullptr;  // the value, or the array's or structure's data
  UCHAR seed = 0;         // attributes 0x1 and 0x2 from the caller
  const char *qualifier = nullptr;
};

// ---- Capture of HELP text ---------------------------------------------------

std::string g_capture;
// HELP may print more than one line for a value, but a snapshot keeps the first. This stays set
// from the end of that line until trimmed_help starts the next value.
bool g_capture_line_done = false;

// Output callback that collects text into g_capture. The text is appended before the flag is
// examined, so a piece that itself ends the line is still kept.
void capture_output(int flags, char *text, int length) {
  if (!g_capture_line_done && text && length > 0) g_capture.append(text, static_cast<size_t>(length));
  if (flags & JIX_TOUT_F_NLPOST) g_capture_line_done = true;
}

// Scope guard for the output redirection. The destructor also restores the output when an
// allocation failure throws out of a diff pass, and both snapshot commands leave its scope before
// they write their reply.
struct CapturePush {
  CapturePush() { JIX_ToutPush(capture_output); }
  ~CapturePush() { JIX_ToutPop(); }
};

// Renders a value as the single line HELP would print. It depends on a CapturePush being active in
// the caller; without one the text would not reach g_capture. The empty JIX_Tout call has length 0
// and so adds no characters of its own.
std::string trimmed_help(JIX_VPTR v, void *data) {
  g_capture.clear();
  g_capture_line_done = false;
  JIX_HelpItem(kHelpOptions, 0, v, data, nullptr, 1);
  JIX_Tout(JIX_TOUT_F_NLPRE, "", 0);
  std::string text;
  text.swap(g_capture);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (text.size() > kTextMax) text.resize(kTextMax);
  return text;
}

// ---- Values ---------------------------------------------------------------------

bool is_array(JIX_VPTR v) { return (v->flags & (JIX_VAR_ARRAY | JIX_VAR_STRUCT)) != 0; }
bool is_file(JIX_VPTR v) { return (v->flags & JIX_VAR_FILE) != 0; }
// The structure flag is tested first because a structure keeps its descriptor in another member of
// the value union than a plain array does.
JIX_ARRAY *array_of(JIX_VPTR v) {
  if (v->flags & JIX_VAR_STRUCT) return v->value.s.arr;
  if (v->flags & JIX_VAR_ARRAY) return v->value.arr;
  return nullptr;
}
// Address of the first element, or of the value inside the variable for a scalar. It is wrong for
// a structure field's template, whose values lie in the enclosing element.
UCHAR *data_of(JIX_VPTR v) {
  JIX_ARRAY *arr = array_of(v);
  return arr ? arr->data : reinterpret_cast<UCHAR *>(&v->value);
}
// A file variable reports 0 dimensions even if it has a descriptor, so display_text does not try
// to read an element through it.
int n_dim_of(JIX_VPTR v) {
  JIX_ARRAY *arr = array_of(v);
  return arr && !is_file(v) ? arr->n_dim : 0;
}
JIX_MEMINT n_elts_of(JIX_VPTR v) {
  JIX_ARRAY *arr = array_of(v);
  return arr ? arr->n_elts : 1;
}

// Checks the position against the array as it is now. Subscripts beyond the array's own number of
// dimensions are ignored, and a null descriptor fits nothing.
bool fits(const std::array<int64_t, JIX_VIZ_MAX_DIMS> &pos, JIX_ARRAY *arr) {
  if (!arr) return false;
  for (int i = 0; i < arr->n_dim && i < JIX_VIZ_MAX_DIMS; ++i)
    if (pos[static_cast<size_t>(i)] < 0 || pos[static_cast<size_t>(i)] >= arr->dim[i]) return false;
  return true;
}

// Byte offset with the first dimension varying fastest. For a 4 by 3 array of 2-byte elements,
// position (1,2) gives 1*2 = 2, the stride grows to 2*4 = 8, and 2*8 = 16 brings the total to 18.
// The position must have passed fits() for the same array, as nothing is checked here.
JIX_MEMINT element_offset(const std::array<int64_t, JIX_VIZ_MAX_DIMS> &pos, JIX_ARRAY *arr) {
  JIX_MEMINT offset = 0, stride = arr->elt_len;
  for (int i = 0; i < arr->n_dim; ++i) {
    offset += static_cast<JIX_MEMINT>(pos[static_cast<size_t>(i)]) * stride;
    stride *= arr->dim[i];
  }
  return offset;
}

// A scalar string is returned whole, past the length limit of HELP text, and an empty or null one
// gives "". Other values go through trimmed_help. data is read instead of v because v may be a
// field template.
std::string value_text(JIX_VPTR v, UCHAR *data) {
  if (v->type == JIX_TYP_STRING && !(v->flags & JIX_VAR_NOSCALAR_MASK)) {
    const JIX_STRING *s = reinterpret_cast<const JIX_STRING *>(data);
    return s->slen > 0 && s->s ? std::string(s->s, static_cast<size_t>(s->slen)) : std::string();
  }
  return trimmed_help(v, data);
}

// The HELP text of one element of an array at the element's address.
std::string element_text(JIX_VPTR v, UCHAR *element) {
  // HELP on the array itself would describe the array, so a temporary scalar of the same type is
  // put in front of the element's address. Of the flags just the boolean one is carried over, as
  // it changes how the value is shown; the array flag must not be.
  JIX_VARIABLE scalar{};
  scalar.type = v->type;
  scalar.flags = static_cast<UCHAR>(v->flags & JIX_VAR_BOOLEAN);
  return trimmed_help(&scalar, element);
}

// Derives the attribute byte apart from a class-name qualifier, which fill_value and update_node
// add. Read-only has to be settled before editable, because a read-only value is not offered for
// editing whatever its type.
UCHAR attributes_of(const VarSource &s) {
  UCHAR a = static_cast<UCHAR>(s.seed & (JIX_VIZ_VA_PARAM | JIX_VIZ_VA_READONLY));
  if (s.v->flags & JIX_VAR_READONLY) a |= JIX_VIZ_VA_READONLY;
  if (s.qualifier) a |= JIX_VIZ_VA_QUALIFIER;
  if (JIX_TypeIDEUserEditFunc(s.v->type) && !(a & JIX_VIZ_VA_READONLY)) a |= JIX_VIZ_VA_EDITABLE;
  // A single structure gets no array mark, as it is shown through its fields, while an ordinary
  // one-element array does. An array with no elements is not marked.
  if (is_array(s.v) && !is_file(s.v) &&
      (n_elts_of(s.v) > 1 || (n_elts_of(s.v) == 1 && s.v->type != JIX_TYP_STRUCT && (s.v->flags & JIX_VAR_ARRAY))))
    a |= JIX_VIZ_VA_ARRAY;
  return a;
}

// The children a value has: the fields of a single structure, the heap
// variable of a scalar pointer or object reference (below the depth limit).
std::vector<VarSource> child_sources(const VarSource &s, int depth) {
  std::vector<VarSource> out;
  JIX_VPTR v = s.v;
  // make_node and update_node both take the children from here, in the same order, so positions in
  // kids can be compared one to one.
  if (is_file(v) || depth >= kMaxDerefDepth) return out;
  // Read-only passes down to fields and pointer targets; the parameter mark stays with the
  // variable itself.
  const UCHAR ro = static_cast<UCHAR>(s.seed & JIX_VIZ_VA_READONLY);
  if (v->type == JIX_TYP_STRUCT && (v->flags & JIX_VAR_STRUCT)) {
    // An array of structures has no single set of field values, so it gets no children.
    if (n_elts_of(v) != 1) return out;
    JIX_STRUCT_DEF *def = v->value.s.sdef;
    if (!def) return out;
    for (int32_t i = 0; i < def->ntags; ++i) {
      JIX_STRUCT_TAG &tag = def->tags[i];
      VarSource c;
      c.ident = tag.id;
      c.v = &tag.var;
      // For an array field the template's descriptor gives the dimensions;
      // the values sit at the field's place in the element.
      c.data = s.data + tag.offset;
      c.seed = ro;
      out.push_back(c);
    }
    return out;
  }
  if ((v->type == JIX_TYP_PTR || v->type == JIX_TYP_OBJREF) && !is_array(v)) {
    // The value of a pointer or object reference is a heap identifier. Zero, or an identifier the
    // heap table no longer knows, yields no child.
    const JIX_HVID id = *reinterpret_cast<const JIX_HVID *>(s.data);
    if (id == 0) return out;
    if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) {
      VarSource c;
      c.heap = true;
      c.hvid = hv->hvid;
      c.v = &hv->var;
      c.data = data_of(&hv->var);
      c.seed = ro;
      out.push_back(c);
    }
  }
  return out;
}

// Data of a field that is itself an array: the template describes it, the
// element holds the values in place.
JIX_ARRAY *field_array(const VarSource &s) { return array_of(s.v); }

// Empty for anything but a heap variable holding a structure, and for a structure without a name.
std::string class_name(const VarSource &s) {
  if (!s.heap || !(s.v->flags & JIX_VAR_STRUCT)) return {};
  JIX_STRUCT_DEF *def = s.v->value.s.sdef;
  return def && def->id && def->id->name ? def->id->name : "";
}

bool is_object_heap(const VarSource &s) {
  if (!s.heap) return false;
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(s.hvid);
  return hv && (hv->flags & JIX_HV_OBJ);
}

// An object's class name takes precedence over a qualifier from the source, which in this code is
// a common block name.
std::string qualifier_of(const VarSource &s) {
  if (is_object_heap(s)) return class_name(s);
  return s.qualifier ? s.qualifier : "";
}

// The display-index text wanted for the node, or none.
std::optional<std::string> display_text(Node &n, const VarSource &s) {
  // Element text exists exactly when the node has dimensions and is not a structure. The stream
  // carries no separate mark for it, so the reader has to apply this same rule to the dimensions
  // and type it was sent.
  if (n.n_dim == 0 || n.type == JIX_TYP_STRUCT) return std::nullopt;
  JIX_ARRAY *arr = field_array(s);
  if (!arr) return std::nullopt;
  UCHAR *element = s.data;
  // The position is trusted to fit: update_node drops one that does not before it calls this, and
  // a new node has none.
  if (n.disp_pos) element += element_offset(*n.disp_pos, arr);
  return element_text(s.v, element);
}

// First fill of a new node. Type and dimensions are set before display_text, which reads them from
// the node.
void fill_value(Node &n, const VarSource &s) {
  n.type = s.v->type;
  n.n_dim = static_cast<UCHAR>(n_dim_of(s.v));
  n.attr = attributes_of(s);
  n.qualifier = qualifier_of(s);
  // s.qualifier counts even when it is an empty string, so a variable of an unnamed common block
  // still carries the attribute, followed by an empty text.
  if (!n.qualifier.empty() || s.qualifier) n.attr |= JIX_VIZ_VA_QUALIFIER;
  n.value = value_text(s.v, s.data);
  n.disp_idx = display_text(n, s);
}

std::unique_ptr<Node> make_node(Node *parent, int32_t level, const VarSource &s, int depth);

// Depth rises when a child is a heap variable and stays the same for a structure field, so nested
// structures do not use up the pointer limit.
void make_children(Node &n, const VarSource &s, int depth) {
  for (const VarSource &c : child_sources(s, depth))
    n.kids.push_back(make_node(&n, n.level, c, c.heap ? depth + 1 : depth));
}

// Builds a complete subtree together with make_children. The flags start with the value bit set,
// so the first transmission of a node carries its reference and contents; without that the client
// would have no number to name in an edit.
std::unique_ptr<Node> make_node(Node *parent, int32_t level, const VarSource &s, int depth) {
  auto n = std::make_unique<Node>();
  n->parent = parent;
  n->level = level;
  n->heap = s.heap;
  n->ident = s.ident;
  n->hvid = s.hvid;
  fill_value(*n, s);
  make_children(*n, s, depth);
  n->flags = n->kids.empty() ? JIX_VIZ_VI_VALUE : (JIX_VIZ_VI_VALUE | JIX_VIZ_VI_CHILDREN | JIX_VIZ_VI_NEWKIDS);
  return n;
}

// Compares the node with the value now and records what changed in its flags.
UCHAR update_node(Node &n, const VarSource &s, int depth) {
  UCHAR f = n.edited ? JIX_VIZ_VI_VALUE : 0;
  n.edited = false;
  const UCHAR dims = static_cast<UCHAR>(n_dim_of(s.v));
  // A position chosen for an older shape is discarded rather than clipped. If a 10-element array
  // shrinks to 5 while position 7 is displayed, the display goes back to the first element.
  if (dims != n.n_dim || (n.disp_pos && !fits(*n.disp_pos, field_array(s)))) {
    n.disp_pos.reset();
    n.n_dim = dims;
    f |= JIX_VIZ_VI_VALUE;
  }
  if (s.v->type != n.type) {
    n.type = s.v->type;
    f |= JIX_VIZ_VI_VALUE;
  }
  // Must give the same byte as fill_value for the same source. A difference between the two would
  // report every such node as changed on the first update.
  const UCHAR attr =
      static_cast<UCHAR>(attributes_of(s) | (qualifier_of(s).empty() && !s.qualifier ? 0 : JIX_VIZ_VA_QUALIFIER));
  if (attr != n.attr) {
    n.attr = attr;
    f |= JIX_VIZ_VI_VALUE;
  }
  // Set when the node now stands for another variable. Its children then belong to something else,
  // so they are rebuilt even if their number is the same.
  bool new_identity = false;
  if (s.heap != n.heap || (s.heap ? s.hvid != n.hvid : s.ident != n.ident)) {
    n.heap = s.heap;
    n.hvid = s.hvid;
    n.ident = s.ident;
    new_identity = true;
  }
  const std::string q = qualifier_of(s);
  if (q != n.qualifier) {
    n.qualifier = q;
    // On a heap variable the qualifier is the class name, so a new one means another class and
    // other fields. A changed common block name just resends the value.
    if (s.heap) new_identity = true;
    f |= JIX_VIZ_VI_VALUE;
  }
  std::string text = value_text(s.v, s.data);
  if (text != n.value) {
    n.value.swap(text);
    f |= JIX_VIZ_VI_VALUE;
  }
  std::optional<std::string> idx = display_text(n, s);
  if (idx != n.disp_idx) {
    n.disp_idx = std::move(idx);
    f |= JIX_VIZ_VI_VALUE;
  }
  std::vector<VarSource> kids = child_sources(s, depth);
  if (new_identity || kids.size() != n.kids.size()) {
    // New children replace the old ones, complete with their values.
    const bool had = !n.kids.empty();
    // The old subtree goes first, which retires its references. A pointer that has become null
    // ends here with no new children but had set, and the client is told of an empty list.
    n.kids.clear();
    make_children(n, s, depth);
    if (had || !n.kids.empty()) f |= JIX_VIZ_VI_CHILDREN | JIX_VIZ_VI_NEWKIDS;
    if (new_identity) f |= JIX_VIZ_VI_VALUE;
  } else {
    bool any = false;
    for (size_t i = 0; i < kids.size(); ++i) {
      // A field whose name differs is another field, and a pointer that
      // designates another heap variable has a new child: replace them all.
      Node &k = *n.kids[i];
      if (kids[i].heap != k.heap || (kids[i].heap ? kids[i].hvid != k.hvid : kids[i].ident != k.ident)) {
        n.kids.clear();
        make_children(n, s, depth);
        f |= JIX_VIZ_VI_CHILDREN | JIX_VIZ_VI_NEWKIDS;
        any = false;
        break;
      }
      // Recurses before the next sibling, so an unchanged parent value can still carry the
      // children bit when something deeper changed.
      if (update_node(k, kids[i], kids[i].heap ? depth + 1 : depth)) any = true;
    }
    // The new-children bit is left out here: the same children remain, and those without a change
    // are written with flags of 0.
    if (any) f |= JIX_VIZ_VI_CHILDREN;
  }
  n.flags = f;
  return f;
}

// ---- Lists and the diff pass -----------------------------------------------------

struct VarList {
  NodeList nodes;
  int32_t level = 0;
  bool changed = false;
};

// One pass over a list: a step per current variable in traversal order.
struct DiffPass {
  // Works as a merge of the old list with the current variables: nodes before cursor are settled,
  // those from it on are still to be matched. Callers run step() for the variables in turn and
  // then finish(); skipping finish() would leave vanished variables at the end of the list.
  VarList &list;
  size_t cursor = 0;
  bool changed = false;

  explicit DiffPass(VarList &l) : list(l) {
    for (auto &n : list.nodes) n->flags = 0;
  }

  // Orders named variables by name and heap variables by identifier. The merge expects the
  // traversal to follow this order; where it does not, the list still ends up matching the
  // traversal, but surviving variables may be rebuilt with new references.
  static int compare(const VarSource &s, const Node &n) {
    if (s.heap || n.heap) {
      if (s.heap != n.heap) return s.heap ? 1 : -1;
      return s.hvid < n.hvid ? -1 : (s.hvid > n.hvid ? 1 : 0);
    }
    const char *a = s.ident && s.ident->name ? s.ident->name : "";
    const char *b = n.ident && n.ident->name ? n.ident->name : "";
    return std::strcmp(a, b);
  }

  // Loops until the variable is placed. With the old list A, C, D and the variables A, B, D now: A
  // matches, B sorts before C and is inserted, D sorts after C so C is erased, and D then matches
  // its old node.
  void step(const VarSource &s) {
    for (;;) {
      if (cursor >= list.nodes.size()) {
        list.nodes.push_back(make_node(nullptr, list.level, s, 0));
        ++cursor;
        changed = true;
        return;
      }
      Node &old = *list.nodes[cursor];
      const int c = compare(s, old);
      if (c == 0) {
        if (update_node(old, s, 0)) changed = true;
        ++cursor;
        return;
      }
      if (c < 0) {
        list.nodes.insert(list.nodes.begin() + static_cast<std::ptrdiff_t>(cursor),
                          make_node(nullptr, list.level, s, 0));
        ++cursor;
        changed = true;
        return;
      }
      // The old node sorts before the current variable, so its variable is gone. cursor is not
      // advanced, because the erase moves the next candidate into its place.
      list.nodes.erase(list.nodes.begin() + static_cast<std::ptrdiff_t>(cursor));
      changed = true;
    }
  }

  void finish() {
    if (cursor < list.nodes.size()) {
      list.nodes.erase(list.nodes.begin() + static_cast<std::ptrdiff_t>(cursor), list.nodes.end());
      changed = true;
    }
  }
};

// A heap variable has no identifier, so its name is composed, for example <PtrHeapVar12>, or
// <ObjHeapVar12(FOO)> for an object of class FOO. Text beyond the buffer is cut off by snprintf.
std::string node_name(const Node &n) {
  if (!n.heap) return n.ident && n.ident->name ? n.ident->name : "";
  char buf[kHeapNameSize];
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(n.hvid);
  if (hv && (hv->flags & JIX_HV_OBJ))
    std::snprintf(buf, sizeof buf, "<ObjHeapVar%" PRIu64 "(%s)>", static_cast<uint64_t>(n.hvid),
                  n.qualifier.c_str());
  else
    std::snprintf(buf, sizeof buf, "<PtrHeapVar%" PRIu64 ">", static_cast<uint64_t>(n.hvid));
  return buf;
}

int write_node(JIX_VIZ_PIPE fd, const Node &n, JIX_VIZ_ERROR *err);

int JIX_VIZServerWriteVarInfo(JIX_VIZ_PIPE fd, const NodeList &nodes, JIX_VIZ_ERROR *err) {
  for (const auto &n : nodes)
    if (!write_node(fd, *n, err)) return 0;
  return 1;
}

// Writes one record and, through JIX_VIZServerWriteVarInfo, its subtree. The flags decide which
// parts follow, so the order and conditions here are the wire format and must change together with
// the reader.
int write_node(JIX_VIZ_PIPE fd, const Node &n, JIX_VIZ_ERROR *err) {
  const std::string name = node_name(n);
  if (!JIX_VIZCoreWriteString(fd, name.data(), name.size(), err) || !viz_write_u8(fd, n.flags, err)) return 0;
  if (n.flags & JIX_VIZ_VI_VALUE) {
    const bool pos = n.disp_pos.has_value() && n.n_dim > 0;
    // The dimension count and the position bit share one byte.
    if (!viz_write_u8(fd, static_cast<unsigned>(n.n_dim | (pos ? JIX_VIZ_VI_DISPPOS : 0)), err)) return 0;
    if (pos)
      for (int i = 0; i < n.n_dim && i < JIX_VIZ_MAX_DIMS; ++i)
        if (!viz_write_i64(fd, (*n.disp_pos)[static_cast<size_t>(i)], err)) return 0;
    if (!viz_write_u64(fd, n.ref, err) || !viz_write_u8(fd, n.type, err) || !viz_write_u8(fd, n.attr, err)) return 0;
    if ((n.attr & JIX_VIZ_VA_QUALIFIER) && !JIX_VIZCoreWriteString(fd, n.qualifier.data(), n.qualifier.size(), err))
      return 0;
    if (!JIX_VIZCoreWriteString(fd, n.value.data(), n.value.size(), err)) return 0;
    // Sent without a flag of its own; see display_text for when it is present.
    if (n.disp_idx && !JIX_VIZCoreWriteString(fd, n.disp_idx->data(), n.disp_idx->size(), err)) return 0;
  }
  if (n.flags & JIX_VIZ_VI_CHILDREN) {
    // The count is sent even when it is 0, which is how the client learns that the children are
    // gone.
    if (!viz_write_i32(fd, static_cast<int32_t>(n.kids.size()), err)) return 0;
    if (!JIX_VIZServerWriteVarInfo(fd, n.kids, err)) return 0;
  }
  return 1;
}

// ---- Lists of the system and heap variables ------------------------------------

VarList g_sysv, g_heap;

// Traversal callback; user is the DiffPass of the running request. Entries without a variable are
// passed over.
int sysvar_step(JIX_IDENT *name, JIX_VPTR v, void *data, void *user) {
  if (!v) return 1;
  VarSource s;
  s.ident = name;
  s.v = v;
  // A scalar's value lives at the data address the registry gives.
  s.data = is_array(v) || !data ? data_of(v) : static_cast<UCHAR *>(data);
  s.seed = (v->flags & JIX_VAR_READONLY) ? JIX_VIZ_VA_READONLY : 0;
  static_cast<DiffPass *>(user)->step(s);
  return 1;
}

int heap_step(JIX_HEAPVAR *hv, void *user) {
  VarSource s;
  s.heap = true;
  s.hvid = hv->hvid;
  s.v = &hv->var;
  s.data = data_of(&hv->var);
  s.seed = (hv->var.flags & JIX_VAR_READONLY) ? JIX_VIZ_VA_READONLY : 0;
  static_cast<DiffPass *>(user)->step(s);
  return 1;
}

// ---- The call stack -----------------------------------------------------------------

struct Level {
  // Together with skip this decides whether the level is still the same one. A routine that
  // returned and was called again at the same level keeps its nodes, and just the differences are
  // sent.
  PROBLK *routine = nullptr;
  bool skip = false;  // the skipped-frames level
  int32_t skip_count = 0;
  std::string file;
  // -1 means there is no line to send, as on the skipped-frames level. A line of 0 is sent like
  // any other.
  int32_t line = -1;
  UCHAR flags = 0;
  VarList vars;
};

std::map<int32_t, Level> g_levels;  // by level number
// Shape of the previous reply. With -1 the next request counts as changed, since no level count or
// depth is negative.
int32_t g_last_levels = -1, g_last_depth = -1;

const char *routine_name(PROBLK *r) { return r && r->name && r->name->name ? r->name->name : ""; }

// Runs the diff pass of one frame's variables.
void frame_vars(Level &lv, JIX_FRAME *f, DiffPass &pass) {
  PROBLK *r = f->routine;
  if (!r || !r->data_end) return;
  int guard = 0;
  for (uint32_t at = r->sym_head; at != 0 && guard < 1000000; ++guard) {
    JIX_SYMBOL *sym = reinterpret_cast<JIX_SYMBOL *>(r->data_end - at);
    JIX_VPTR v = JIX_VarInfoVptrFromSymbol(sym, f);
    if (v) {
      VarSource s;
      s.ident = sym->name;
      s.v = v;
      s.data = data_of(v);
      if (sym->common) {
        // The empty string is deliberate input for fill_value: a non-null qualifier marks a common
        // variable even when its block has no name.
        s.qualifier = sym->common->name && sym->common->name->name ? sym->common->name->name : "";
      } else if (sym->slot != JIX_SYMBOL_NO_SLOT &&
                 sym->slot / sizeof(JIX_VARIABLE) < static_cast<uint32_t>(std::max(r->n_params, 0))) {
        // Parameters occupy the first n_params slots. With 2 parameters, slot offsets 0 and
        // sizeof(JIX_VARIABLE) qualify and the next one does not. The max() keeps a negative count
        // from turning into a huge unsigned limit that would mark locals too.
        s.seed |= JIX_VIZ_VA_PARAM;
      }
      if (v->flags & JIX_VAR_READONLY) s.seed |= JIX_VIZ_VA_READONLY;
      pass.step(s);
    }
    at = sym->next;
  }
  (void)lv;
}

// Brings one level up to date and leaves in lv.flags what write_level has to send. 0 means the
// level is unchanged and costs its number and that byte.
void snapshot_frame(Level &lv, JIX_FRAME *f, int32_t number) {
  lv.vars.level = number;
  const char *file = nullptr;
  int line = 0;
  if (!JIX_DebugSourceFilePrint(f, nullptr, 0, &file, &line)) {
    file = nullptr;
    line = 0;
  }
  if (!(JIX_GetInterpreterState() & 0x1)) line = 0;
  const std::string file_text = file ? file : "";
  UCHAR flags = 0;
  // Another routine, or a real frame where the skipped-frames entry stood. The old nodes are
  // dropped before the diff pass so that variables of the same name in the new routine do not
  // inherit references.
  if (lv.skip || lv.routine != f->routine) {
    lv.vars.nodes.clear();
    lv.skip = false;
    lv.routine = f->routine;
    flags = JIX_VIZ_LV_ROUTINE | JIX_VIZ_LV_POSITION | JIX_VIZ_LV_VARS;
  } else if (file_text != lv.file || line != lv.line) {
    flags |= JIX_VIZ_LV_POSITION;
  }
  lv.file = file_text;
  lv.line = line;
  DiffPass pass(lv.vars);
  frame_vars(lv, f, pass);
  pass.finish();
  // Needed after the pass, when the level is the same but a variable came, went or changed.
  if (pass.changed) flags |= JIX_VIZ_LV_VARS;
  lv.flags = flags;
}

// Writes the parts named by the level's flags, in a fixed order: routine, position, variables.
int write_level(JIX_VIZ_PIPE fd, int32_t number, const Level &lv, JIX_VIZ_ERROR *err) {
  if (!viz_write_i32(fd, number, err) || !viz_write_u8(fd, lv.flags, err)) return 0;
  if (lv.flags & JIX_VIZ_LV_ROUTINE) {
    if (lv.skip) {
      char text[kSkipTextSize];
      std::snprintf(text, sizeof text, JIX_VIZ_SKIP_FRAMES_FMT, lv.skip_count);
      if (!viz_write_cstr(fd, text, err)) return 0;
    } else if (!viz_write_cstr(fd, routine_name(lv.routine), err)) {
      return 0;
    }
  }
  if (lv.flags & JIX_VIZ_LV_POSITION) {
    UCHAR pos = 0;
    if (!lv.file.empty()) pos |= JIX_VIZ_POS_FILE;
    if (lv.line != -1) pos |= JIX_VIZ_POS_LINE;
    // The file follows only with its flag, the line only with its own.
    if (!viz_write_u8(fd, pos, err) || ((pos & JIX_VIZ_POS_FILE) && !viz_write_cstr(fd, lv.file.c_str(), err)) ||
        ((pos & JIX_VIZ_POS_LINE) && !viz_write_i32(fd, lv.line, err)))
      return 0;
  }
  if (lv.flags & JIX_VIZ_LV_VARS) {
    // The skipped-frames level owns no variables; a count of 0 clears those of the real level it
    // replaced.
    if (lv.skip) return viz_write_i32(fd, 0, err);
    if (!viz_write_i32(fd, static_cast<int32_t>(lv.vars.nodes.size()), err)) return 0;
    if (!JIX_VIZServerWriteVarInfo(fd, lv.vars.nodes, err)) return 0;
  }
  return 1;
}

// ---- Edits (commands 13 and 14) --------------------------------------------------

// Where a node's value lives now: its variable (or field template) and data.
struct Located {
  JIX_VPTR v = nullptr;
  UCHAR *data = nullptr;
  bool top_ok = false;  // the top-level value is a structure or of an editable type
};

// Levels are numbered from 1 for the outermost frame up to the depth for the current one, as in
// the stack reply. With 5 frames, level 3 is reached by two caller steps from the current frame.
// Null when the stack no longer has that level.
JIX_FRAME *frame_at_level(int32_t level) {
  int depth = 0;
  for (JIX_FRAME *f = JIX_DebugGetStack(); f; f = f->caller) ++depth;
  if (level < 1 || level > depth) return nullptr;
  JIX_FRAME *f = JIX_DebugGetStack();
  for (int i = depth; i > level && f; --i) f = f->caller;
  return f;
}

// Looks the variable up afresh, since frames, heap variables and system variables may have changed
// after the snapshot. The level recorded in the node selects where to search.
bool locate_top(const Node &top, Located &out) {
  if (top.level == JIX_VIZ_LEVEL_SYSV) {
    JIX_SYSVAR *sv = top.ident ? JIX_SysvarLookup(top.ident) : nullptr;
    if (!sv || !sv->data) return false;
    out.v = &sv->template_var;
    out.data = is_array(out.v) ? data_of(out.v) : static_cast<UCHAR *>(sv->data);
    return true;
  }
  if (top.level == JIX_VIZ_LEVEL_HEAP) {
    JIX_HEAPVAR *hv = JIX_HeapVarHashFind(top.hvid);
    if (!hv) return false;
    out.v = &hv->var;
    out.data = data_of(out.v);
    return true;
  }
  JIX_FRAME *f = frame_at_level(top.level);
  if (!f || !f->routine || !f->routine->data_end) return false;
  PROBLK *r = f->routine;
  int guard = 0;
  for (uint32_t at = r->sym_head; at != 0 && guard < 1000000; ++guard) {
    JIX_SYMBOL *sym = reinterpret_cast<JIX_SYMBOL *>(r->data_end - at);
    // Names are compared as identifier pointers, so no text comparison is involved.
    if (sym->name == top.ident) {
      JIX_VPTR v = JIX_VarInfoVptrFromSymbol(sym, f);
      if (!v || is_file(v)) return false;
      out.v = v;
      out.data = data_of(v);
      return true;
    }
    at = sym->next;
  }
  return false;
}

// Climbs the parent links to the top-level node, locates that one and comes back down field by
// field. A pointer's child cannot be reached this way: the walk fails at the pointer, because it
// is not a structure.
bool locate(Node &target, Located &out) {
  std::vector<Node *> path;
  for (Node *n = &target; n; n = n->parent) path.push_back(n);
  Node &top = *path.back();
  if (!locate_top(top, out)) return false;
  out.top_ok = out.v->type == JIX_TYP_STRUCT || JIX_TypeIDEUserEditFunc(out.v->type);
  // path runs from the target to the top, hence the descending index; path[0] is the target
  // itself.
  for (size_t i = path.size() - 1; i > 0; --i) {
    Node &here = *path[i];
    Node &next = *path[i - 1];
    // Only structures are descended: one child per field, in order.
    if (out.v->type != JIX_TYP_STRUCT || !(out.v->flags & JIX_VAR_STRUCT) || n_elts_of(out.v) != 1) return false;
    JIX_STRUCT_DEF *def = out.v->value.s.sdef;
    // The definition must still have as many fields as the node has children, which also makes the
    // indexing by t valid.
    if (!def || static_cast<size_t>(def->ntags) != here.kids.size()) return false;
    bool found = false;
    for (int32_t t = 0; t < def->ntags; ++t) {
      // Both the place in kids and the field's identifier have to agree, so a structure that was
      // redefined since the snapshot is refused instead of edited at a wrong offset.
      if (here.kids[static_cast<size_t>(t)].get() == &next && def->tags[t].id == next.ident) {
        out.v = &def->tags[t].var;
        out.data = out.data + def->tags[t].offset;
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  // With a display position, data ends at that element; without one it stays at the first.
  if (target.disp_pos) {
    JIX_ARRAY *arr = array_of(out.v);
    if (!arr || !fits(*target.disp_pos, arr)) return false;
    out.data += element_offset(*target.disp_pos, arr);
  }
  return true;
}

// Null for a number whose node has since been replaced or removed, which a client can easily still
// hold.
Node *find_node(uint64_t ref) {
  auto it = g_live.find(ref);
  return it == g_live.end() ? nullptr : it->second;
}

// A refused edit is an ordinary reply with ok of 0, not a failure of the command; the return value
// tells whether the writing succeeded.
int send_edit_reply(int code, bool ok, int32_t level, JIX_VIZ_ERROR *err) {
  const JIX_VIZ_PIPE fd = server_state().resp;
  return JIX_VIZServerSendResponseCode(fd, code, err) && viz_write_u8(fd, ok ? 1 : 0, err) &&
         viz_write_i32(fd, level, err) && JIX_VIZServerSendResponseErrstate(fd, 0, 0, 0, err);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Parses the subscript text of command 14 into up to eight subscripts.
bool snapshot_parse_subscripts(const char *text, std::vector<int64_t> &out) {
  out.clear();
  size_t i = 0;
  while (is_blank(text[i])) ++i;
  if (text[i] == '(' || text[i] == '[') ++i;
  bool comma_seen = false, have = false;
  for (;;) {
    while (is_blank(text[i])) ++i;
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      int64_t v = 0;
      while (text[i] >= '0' && text[i] <= '9') {
        // Tested before the multiplication, so v * 10 + 9 still fits in 64 bits for the largest
        // value let through.
        if (v > (INT64_MAX - 9) / 10) return false;
        v = v * 10 + (text[i] - '0');
        ++i;
      }
      if (out.size() >= JIX_VIZ_MAX_DIMS) return false;
      out.push_back(v);
      have = true;
    } else if (c == ',') {
      if (comma_seen && !have) {
        if (out.size() >= JIX_VIZ_MAX_DIMS) return false;
        out.push_back(0);
      }
      comma_seen = true;
      have = false;
      ++i;
    } else if (c == ')' || c == ']' || c == '\0') {
      if (comma_seen && !have) {
        if (out.size() >= JIX_VIZ_MAX_DIMS) return false;
        out.push_back(0);
      }
      if (c != '\0') {
        ++i;
        while (is_blank(text[i])) ++i;
        if (text[i] != '\0') return false;
      }
      return true;
    } else {
      return false;
    }
  }
}

// Must run before the first snapshot: nodes copy the level when they are made, and locate_top
// depends on it.
void snapshot_init(void) {
  g_sysv.level = JIX_VIZ_LEVEL_SYSV;
  g_heap.level = JIX_VIZ_LEVEL_HEAP;
}

// Serves both the system and the heap variables. The list is compared completely before the first
// byte of the reply, so a failure on the way can still be reported as a reset.
int JIX_VIZServerCmdGetVarInfoGlobal(int code, int full_refresh, JIX_VIZ_ERROR *err) {
  VarList &list = code == JIX_VIZ_CMD_VARINFO_SYSV ? g_sysv : g_heap;
  if (full_refresh) list.nodes.clear();
  bool changed = false, failed = false;
  try {
    CapturePush capture;
    DiffPass pass(list);
    if (code == JIX_VIZ_CMD_VARINFO_SYSV) {
      JIX_SysvarTraverse(sysvar_step, &pass);
    } else if (!JIX_HeapVarOrderedTraverse(heap_step, &pass)) {
      failed = true;
    }
    // Left out after a failed traversal: variables not yet visited would be taken for deleted
    // ones.
    if (!failed) pass.finish();
    changed = pass.changed;
  } catch (const std::bad_alloc &) {
    failed = true;
  }
  bool reset = false;
  // A half-updated list cannot be trusted to match what the client holds. Emptying it makes the
  // next request build and send everything again.
  if (failed) {
    list.nodes.clear();
    changed = reset = true;
  }
  const JIX_VIZ_PIPE fd = server_state().resp;
  if (!JIX_VIZServerSendResponseCode(fd, code, err) || !viz_write_u8(fd, changed ? 1 : 0, err)) return 0;
  if (changed) {
    if (!viz_write_i32(fd, static_cast<int32_t>(list.nodes.size()), err) || !viz_write_u8(fd, reset ? 1 : 0, err))
      return 0;
    if (!reset && !JIX_VIZServerWriteVarInfo(fd, list.nodes, err)) return 0;
  }
  return JIX_VIZServerSendResponseErrstate(fd, 0, 0, 0, err);
}

// Lists at most asked levels, or the whole stack when asked is 0 or less. If the stack is deeper,
// the current frames come first, then one entry for the skipped frames, then the main level. The
// levels are all compared before anything is written.
int JIX_VIZServerCmdGetVarInfoStack(int full_refresh, int32_t asked, JIX_VIZ_ERROR *err) {
  if (full_refresh) {
    g_levels.clear();
    g_last_levels = g_last_depth = -1;
  }
  std::vector<JIX_FRAME *> frames;  // current first
  for (JIX_FRAME *f = JIX_DebugGetStack(); f; f = f->caller) frames.push_back(f);
  const int32_t depth = static_cast<int32_t>(frames.size());
  int32_t n = asked <= 0 ? depth : asked;
  int32_t skip = 0;
  if (n < depth)
    skip = depth - n;
  else
    n = depth;

  // The level numbers listed now, from index n - 1 down to 0.
  std::vector<int32_t> numbers;
  // A different depth or number of levels is a change in itself, even when no listed level has
  // one.
  bool changed = n != g_last_levels || depth != g_last_depth;
  bool reset = false;
  try {
    CapturePush capture;
    int32_t k = n, number = depth;
    size_t fi = 0;
    while (k > 0 && fi < frames.size()) {
      Level &lv = g_levels[number];
      snapshot_frame(lv, frames[fi], number);
      if (lv.flags) changed = true;
      numbers.push_back(number);
      // Three entries remain: this frame, the skipped-frames entry and level 1. With depth 10 and
      // asked 5 the list is 10, 9, 8, 2, 1. If fewer than three were asked for, this is not
      // reached and just the current frames are listed. number is at least 4 here, so level 2 has
      // not been used by a real frame.
      if (skip != 0 && k == 3) {
        Level &sk = g_levels[kSkipLevel];
        UCHAR f = 0;
        // Sends position and variables just where the former real level had a file or nodes, so
        // the client can blank them. An existing skipped-frames entry is resent when its count
        // differs.
        if (!sk.skip) {
          f = JIX_VIZ_LV_ROUTINE;
          if (!sk.file.empty()) f |= JIX_VIZ_LV_POSITION;
          if (!sk.vars.nodes.empty()) f |= JIX_VIZ_LV_VARS;
        } else if (sk.skip_count != skip) {
          f = JIX_VIZ_LV_ROUTINE;
        }
        sk.vars.nodes.clear();
        sk.routine = nullptr;
        sk.skip = true;
        sk.skip_count = skip;
        sk.file.clear();
        sk.line = -1;
        sk.flags = f;
        if (f) changed = true;
        numbers.push_back(kSkipLevel);
        Level &main = g_levels[1];
        snapshot_frame(main, frames.back(), 1);
        if (main.flags) changed = true;
        numbers.push_back(1);
        break;
      }
      --k;
      --number;
      ++fi;
    }
  } catch (const std::bad_alloc &) {
    reset = true;
  }
  // Levels no longer listed are dropped.
  for (auto it = g_levels.begin(); it != g_levels.end();) {
    // Runs after the listing because numbers is complete only then. Erasing a level also withdraws
    // the references of its variables.
    if (std::find(numbers.begin(), numbers.end(), it->first) == numbers.end()) {
      it = g_levels.erase(it);
      changed = true;
    } else {
      ++it;
    }
  }
  if (reset) {
    g_levels.clear();
    numbers.clear();
    n = 0;
    changed = true;
  }
  // After a reset the stored shape is invalid, so the next reply is marked as changed and sends
  // the levels in full.
  g_last_levels = reset ? -1 : n;
  g_last_depth = reset ? -1 : depth;

  const JIX_VIZ_PIPE fd = server_state().resp;
  if (!JIX_VIZServerSendResponseCode(fd, JIX_VIZ_RESP_VARINFO_STACK, err) || !viz_write_u8(fd, changed ? 1 : 0, err))
    return 0;
  if (changed) {
    if (!viz_write_i32(fd, reset ? 0 : static_cast<int32_t>(numbers.size()), err) ||
        !viz_write_i32(fd, reset ? 0 : depth, err) || !viz_write_u8(fd, reset ? 1 : 0, err))
      return 0;
    if (!reset)
      for (int32_t number : numbers)
        if (!write_level(fd, number, g_levels[number], err)) return 0;
  }
  return JIX_VIZServerSendResponseErrstate(fd, 0, 0, 0, err);
}

// Assigns text to the scalar, field or array element that the node displays. The new value is not
// part of the reply; it reaches the client with the next snapshot.
int JIX_VIZServerCmdVarSetValue(uint64_t ref, const char *text, JIX_VIZ_ERROR *err) {
  Node *n = find_node(ref);
  if (!n) return send_edit_reply(JIX_VIZ_RESP_VAR_SET_VALUE, false, 0, err);
  // Set before the checks, so a refused edit is also followed by the current value and the
  // client's display returns to it.
  n->edited = true;
  Located at;
  bool ok = false;
  // The node's type and attributes are those of the last snapshot, so the variable is located and
  // tested again. A variable that changed its type since then is refused, because the text would
  // be converted into storage of another type.
  if (JIX_TypeIDEUserEditFunc(n->type) && !(n->attr & JIX_VIZ_VA_READONLY) && locate(*n, at) && at.top_ok &&
      !(at.v->flags & JIX_VAR_READONLY) && at.v->type == n->type && !is_file(at.v) &&
      (n->n_dim == 0 || n->disp_pos || is_array(at.v)))
    ok = JIX_ConvertFromIDEString(text, 0, n->type, at.data) != 0;
  return send_edit_reply(JIX_VIZ_RESP_VAR_SET_VALUE, ok, n->level, err);
}

// Chooses which array element the node displays; the array itself is not modified. On refusal the
// earlier position stays in force.
int JIX_VIZServerCmdVarSetDispIdx(uint64_t ref, const char *text, JIX_VIZ_ERROR *err) {
  Node *n = find_node(ref);
  if (!n) return send_edit_reply(JIX_VIZ_RESP_VAR_SET_DISPIDX, false, 0, err);
  n->edited = true;
  bool ok = false;
  std::vector<int64_t> subs;
  Located at;
  // The subscripts are checked against the array as it is now (without the
  // current display position).
  std::optional<std::array<int64_t, JIX_VIZ_MAX_DIMS>> saved = n->disp_pos;
  // locate() fails when the stored position no longer fits, which would block the choice of a new
  // one. It would also shift data to the old element.
  n->disp_pos.reset();
  if (snapshot_parse_subscripts(text, subs) && !subs.empty() && locate(*n, at)) {
    JIX_ARRAY *arr = array_of(at.v);
    if (arr && !is_file(at.v)) {
      std::array<int64_t, JIX_VIZ_MAX_DIMS> pos{};
      bool good = true;
      // A single subscript on an array of several dimensions counts through the elements. It is
      // converted into one subscript per dimension and then goes through the same range check as
      // the rest.
      if (subs.size() == 1 && arr->n_dim > 1) {
        JIX_MEMINT one[JIX_MAX_ARRAY_DIM] = {};
        int count = arr->n_dim;
        good = subs[0] < arr->n_elts &&
               JIX_VarArrayIndicesFrom1D(at.v, static_cast<JIX_MEMINT>(subs[0]), &count, one) && count == arr->n_dim;
        for (int i = 0; good && i < count; ++i) pos[static_cast<size_t>(i)] = one[i];
        subs.assign(pos.begin(), pos.begin() + (good ? count : 0));
      }
      // The array must still have the number of dimensions the client was last sent, otherwise the
      // subscripts were meant for another shape.
      if (good && static_cast<int>(subs.size()) == arr->n_dim && arr->n_dim == n->n_dim) {
        for (size_t i = 0; i < subs.size(); ++i) {
          if (subs[i] < 0 || subs[i] >= arr->dim[i]) good = false;
          pos[i] = subs[i];
        }
        if (good) {
          bool zero = true;
          for (int64_t s : subs) zero = zero && s == 0;
          if (zero)
            saved.reset();
          else
            saved = pos;
          ok = true;
        }
      }
    }
  }
  // Reached by refused and accepted requests alike, so the position taken out above is put back or
  // replaced.
  n->disp_pos = saved;
  return send_edit_reply(JIX_VIZ_RESP_VAR_SET_DISPIDX, ok, n->level, err);
}
