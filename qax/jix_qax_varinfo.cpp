// The engine's debug snapshot. Everything here runs on the interpreter's
// thread: the refresh from the run loop's report and the store of a value
// from a queued update command.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "jix_qax_int.hpp"
#include "jix_qax_varinfo.hpp"

namespace {

constexpr const char *kRecordPurpose = "server side QAX variable information record";
constexpr const char *kDisplayPurpose = "server side QAX display index value record";
constexpr const char *kDisplayRefreshPurpose = "server side VIZ display index value record";
constexpr int kPoolBlock = 128;
constexpr int kTextSize = 256;

QAX_DEBUG_SNAPSHOT g_snap{};
JIX_LINKNODE_POOL g_record_pool{};
JIX_LINKNODE_POOL g_display_pool{};

// References of the live records. Ids are handed out in sequence, skip 0
// and any id still in use, and are retired when their record is freed.
std::unordered_map<uint32_t, QAX_VARINFO *> g_by_id;
std::unordered_map<const QAX_VARINFO *, uint32_t> g_id_of;
uint32_t g_next_id = 1;

uint32_t take_id(QAX_VARINFO *r) {
  while (g_next_id == 0 || g_by_id.count(g_next_id)) ++g_next_id;
  const uint32_t id = g_next_id++;
  g_by_id.emplace(id, r);
  g_id_of.emplace(r, id);
  return id;
}

void retire_id(const QAX_VARINFO *r) {
  auto it = g_id_of.find(r);
  if (it == g_id_of.end()) return;
  g_by_id.erase(it->second);
  g_id_of.erase(it);
}

// Source-file records of the engine's sets, one per path, kept for the
// process like the interpreter's own records.
std::map<std::string, std::unique_ptr<QAX_SOURCE_FILE>> g_files;
std::vector<std::unique_ptr<char[]>> g_file_names;

QAX_SOURCE_FILE *file_record(const char *path) {
  if (!path) return nullptr;
  auto it = g_files.find(path);
  if (it != g_files.end()) return it->second.get();
  const size_t n = std::strlen(path);
  auto name = std::make_unique<char[]>(n + 1);
  std::memcpy(name.get(), path, n + 1);
  auto rec = std::make_unique<QAX_SOURCE_FILE>();
  rec->word = 0;
  rec->name = name.get();
  g_file_names.push_back(std::move(name));
  QAX_SOURCE_FILE *out = rec.get();
  g_files.emplace(path, std::move(rec));
  return out;
}

// ---- Output capture ------------------------------------------------------------

char *g_capture = nullptr;  // the destination of the text being made
int g_capture_len = 0;

void capture_out(int, char *buf, int n) {
  if (!g_capture) return;
  for (int i = 0; i < n && g_capture_len < kTextSize - 1; ++i) {
    if (buf[i] == '\n') continue;
    g_capture[g_capture_len++] = buf[i];
  }
  g_capture[g_capture_len] = '\0';
}

// Pushes the capture for the whole of a refresh.
struct Capture {
  Capture() { JIX_ToutPush(capture_out); }
  ~Capture() {
    JIX_ToutPop();
    g_capture = nullptr;
  }
  Capture(const Capture &) = delete;
  Capture &operator=(const Capture &) = delete;
};

// ---- Descriptor helpers -------------------------------------------------------

bool is_struct(JIX_VPTR v) { return (v->flags & JIX_VAR_STRUCT) != 0; }
bool is_array(JIX_VPTR v) { return (v->flags & (JIX_VAR_ARRAY | JIX_VAR_STRUCT)) != 0; }
JIX_ARRAY *array_of(JIX_VPTR v) {
  if (is_struct(v)) return v->value.s.arr;
  return (v->flags & JIX_VAR_ARRAY) ? v->value.arr : nullptr;
}
bool is_ref(JIX_VPTR v) { return v->type == JIX_TYP_PTR || v->type == JIX_TYP_OBJREF; }

// Where a variable's value lies: the array data, or the value itself.
void *value_address(JIX_VPTR v) {
  if (JIX_ARRAY *a = array_of(v)) return (v->flags & JIX_VAR_FILE) ? nullptr : a->data;
  return &v->value;
}

uint8_t dims_of(JIX_VPTR v) {
  JIX_ARRAY *a = array_of(v);
  return a ? a->n_dim : 0;
}

bool multi(JIX_VPTR v) {
  JIX_ARRAY *a = array_of(v);
  if (!a) return false;
  if (is_struct(v)) return a->n_elts > 1;
  return a->n_elts >= 1;
}

bool editable(int type) { return JIX_TypeIDEUserEditFunc(type) != 0; }

uint8_t var_flags(int bits, JIX_IDENT *cls, JIX_VPTR v) {
  int f = bits & 0xe3;
  if (cls) f |= QAX_VIF_COMMON;
  if (editable(v->type) && !(bits & QAX_VIF_READONLY)) f |= QAX_VIF_EDITABLE;
  if (multi(v)) f |= QAX_VIF_MULTI;
  return static_cast<uint8_t>(f);
}

// The live heap variable that a pointer or object reference at data names.
JIX_HEAPVAR *target_of(JIX_VPTR v, void *data) {
  if (!is_ref(v) || is_array(v) || !data) return nullptr;
  JIX_HVID id;
  std::memcpy(&id, data, sizeof id);
  return id ? JIX_HeapVarHashFind(id) : nullptr;
}

bool expands(JIX_VPTR v) {
  if (v->flags & JIX_VAR_FILE) return false;
  if (is_struct(v)) return !multi(v);
  return is_ref(v) && !is_array(v);
}

// Pointer chains are followed three levels: a record at depth 3 has none.
int wanted_children(JIX_VPTR v, void *data, int depth) {
  if ((v->flags & JIX_VAR_FILE) || depth >= 3) return 0;
  if (is_struct(v)) return multi(v) ? 0 : v->value.s.sdef->ntags;
  if (is_ref(v) && !is_array(v)) return target_of(v, data) ? 1 : 0;
  return 0;
}

JIX_IDENT *class_of(JIX_HEAPVAR *hv) {
  if (!(hv->flags & JIX_HV_OBJ) || !is_struct(&hv->var) || !hv->var.value.s.sdef) return nullptr;
  return hv->var.value.s.sdef->id;
}

char *take_display(const char *purpose) {
  return static_cast<char *>(
      JIX_LinkNodeAlloc(&g_display_pool, kPoolBlock, kTextSize, purpose, MSG_SUPPRESS, nullptr));
}

void free_display(QAX_VARINFO *r) {
  if (!r->display) return;
  JIX_LinkNodeFree(&g_display_pool, r->display, kTextSize);
  r->display = nullptr;
}

// The value text of the first element of an array.
void first_element_text(JIX_VPTR v, void *data, char *dest) {
  if (!data) {
    dest[0] = '\0';
    return;
  }
  QAX_VarInfoValueText(nullptr, v->type, data, dest);
}

bool names_equal(JIX_IDENT *a, JIX_IDENT *b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return std::strcmp(a->name, b->name) == 0;
}

int compare_names(const JIX_IDENT *a, const JIX_IDENT *b) {
  return std::strcmp(a && a->name ? a->name : "", b && b->name ? b->name : "");
}

void free_list(QAX_VARINFO_SET *set) {
  QAX_VarInfoFree(set->records);
  set->records = nullptr;
}

// One variable to merge into a list.
struct Item {
  JIX_IDENT *name;
  JIX_VPTR v;
  void *data;
  int bits;
  JIX_IDENT *cls;
};

// Merges items, in name order, into the set's list; records of names no
// longer present are removed. Returns 0 at the first failure.
int merge_items(QAX_VARINFO_SET *set, const std::vector<Item> &items, bool *changed) {
  QAX_VARINFO **link = &set->records;
  for (const Item &it : items) {
    bool placed = false;
    while (!placed) {
      QAX_VARINFO *old = *link;
      const int c = old ? compare_names(it.name, old->u.name) : -1;
      if (old && c == 0) {
        if (!QAX_VarInfoRefresh(old, it.v, nullptr, it.data, it.bits, it.name, it.cls, 0)) return 0;
        if (old->change) *changed = true;
        link = &old->next;
        placed = true;
      } else if (old && c > 0) {
        *link = old->next;
        old->next = nullptr;
        QAX_VarInfoFree(old);
        *changed = true;
      } else {
        QAX_VARINFO *r = QAX_VarInfoCreate(set->level, it.v, nullptr, it.data, it.bits, it.name, it.cls, 0);
        if (!r) return 0;
        r->next = old;
        *link = r;
        link = &r->next;
        *changed = true;
        placed = true;
      }
    }
  }
  if (*link) {
    QAX_VarInfoFree(*link);
    *link = nullptr;
    *changed = true;
  }
  return 1;
}

int count_records(const QAX_VARINFO *r) {
  int n = 0;
  for (; r; r = r->next) ++n;
  return n;
}

bool in_subtree(const QAX_VARINFO *root, const QAX_VARINFO *target) {
  if (root == target) return true;
  for (const QAX_VARINFO *c = root->child; c; c = c->next)
    if (in_subtree(c, target)) return true;
  return false;
}

QAX_VARINFO *find_in_set(QAX_VARINFO_SET *set, uint32_t reference) {
  QAX_VARINFO *r = QAX_VarInfoFromReference(reference);
  if (!r) return nullptr;
  for (QAX_VARINFO *top = set->records; top; top = top->next)
    if (in_subtree(top, r)) return r;
  return nullptr;
}

}  // namespace

// ---- Records -------------------------------------------------------------------

QAX_DEBUG_SNAPSHOT *qaxEngineSnapshot() { return &g_snap; }

uint32_t QAX_VarInfoReference(const QAX_VARINFO *record) {
  auto it = g_id_of.find(record);
  return it == g_id_of.end() ? 0 : it->second;
}

QAX_VARINFO *QAX_VarInfoFromReference(uint32_t reference) {
  auto it = g_by_id.find(reference);
  return it == g_by_id.end() ? nullptr : it->second;
}

size_t qaxVarInfoLiveCount() { return g_by_id.size(); }

void QAX_VarInfoValueText(JIX_VPTR v, int type, void *data, char dest[256]) {
  JIX_VARIABLE scalar{};
  if (!v) {
    scalar.type = static_cast<UCHAR>(type);
    v = &scalar;
  }
  dest[0] = '\0';
  char *saved = g_capture;
  const int saved_len = g_capture_len;
  g_capture = dest;
  g_capture_len = 0;
  JIX_HelpItem(is_ref(v) ? 0 : 256, 1, v, data, nullptr, 0);
  JIX_Tout(2, nullptr, 0);
  g_capture = saved;
  g_capture_len = saved_len;
}

void QAX_VarInfoFree(QAX_VARINFO *record) {
  while (record) {
    QAX_VARINFO *next = record->next;
    QAX_VarInfoFree(record->child);
    free_display(record);
    retire_id(record);
    // No operation sets an index block; there is nothing to return for one.
    record->index = nullptr;
    JIX_LinkNodeFree(&g_record_pool, record, sizeof(QAX_VARINFO));
    record = next;
  }
}

QAX_VARINFO *QAX_VarInfoCreate(int scope, JIX_VPTR v, JIX_HEAPVAR *hv, void *data, int bits, JIX_IDENT *name,
                               JIX_IDENT *cls, int depth) {
  if (hv) v = &hv->var;
  const bool expand = expands(v);
  auto *r = static_cast<QAX_VARINFO *>(
      JIX_LinkNodeAlloc(&g_record_pool, kPoolBlock, sizeof(QAX_VARINFO), kRecordPurpose, MSG_SUPPRESS, nullptr));
  if (!r) return nullptr;
  std::memset(r, 0, sizeof *r);
  r->identity = r;
  take_id(r);
  r->scope = scope;
  r->change = QAX_VI_CHANGED;
  r->type = v->type;
  r->n_dim = dims_of(v);
  if (hv) {
    r->heap_kind = 1;
    r->u.hvid = hv->hvid;
    r->cls = class_of(hv);
    r->vflags = var_flags(bits, nullptr, v);
  } else {
    r->heap_kind = 0;
    r->u.name = name;
    r->cls = cls;
    r->vflags = var_flags(bits, cls, v);
  }
  QAX_VarInfoValueText(v, v->type, data, r->value);
  if (is_array(v) && !is_struct(v)) {
    r->display = take_display(kDisplayPurpose);
    if (!r->display) {
      QAX_VarInfoFree(r);
      return nullptr;
    }
    first_element_text(v, data, r->display);
  }
  if (expand) {
    if (!QAX_VarInfoBuildChildren(r, v, data, bits, depth)) {
      QAX_VarInfoFree(r);
      return nullptr;
    }
    if (r->n_children) r->change = QAX_VI_BELOW_CHANGED | QAX_VI_CHILDREN_REPLACED;
  }
  return r;
}

int QAX_VarInfoBuildChildren(QAX_VARINFO *record, JIX_VPTR v, void *data, int bits, int depth) {
  record->n_children = 0;
  record->child = nullptr;
  if (depth >= 3) return 1;
  if (is_struct(v)) {
    JIX_STRUCT_DEF *sd = v->value.s.sdef;
    QAX_VARINFO **link = &record->child;
    auto *base = static_cast<UCHAR *>(data);
    for (int i = 0; i < sd->ntags; ++i) {
      JIX_STRUCT_TAG &tag = sd->tags[i];
      QAX_VARINFO *c = QAX_VarInfoCreate(record->scope, &tag.var, nullptr, base ? base + tag.offset : nullptr,
                                         bits & QAX_VIF_READONLY, tag.id, nullptr, depth);
      if (!c) {
        QAX_VarInfoFree(record->child);
        record->child = nullptr;
        return 0;
      }
      *link = c;
      link = &c->next;
    }
    record->n_children = static_cast<uint32_t>(sd->ntags);
    return 1;
  }
  if (JIX_HEAPVAR *hv = target_of(v, data)) {
    QAX_VARINFO *c =
        QAX_VarInfoCreate(record->scope, nullptr, hv, value_address(&hv->var), 0, nullptr, nullptr, depth + 1);
    if (!c) return 0;
    record->child = c;
    record->n_children = 1;
  }
  return 1;
}

int QAX_VarInfoRefresh(QAX_VARINFO *record, JIX_VPTR v, JIX_HEAPVAR *hv, void *data, int bits, JIX_IDENT *name,
                       JIX_IDENT *cls, int depth) {
  if (hv) v = &hv->var;
  record->change = (record->change & QAX_VI_SET_BY_CLIENT) ? QAX_VI_CHANGED : 0;
  const uint8_t nd = dims_of(v);
  if (nd != record->n_dim) {
    record->index = nullptr;
    record->n_dim = nd;
  }
  if (record->type != v->type) {
    record->type = v->type;
    record->change |= QAX_VI_CHANGED;
  }
  const uint8_t vf = var_flags(bits & ~0x1c, hv ? nullptr : cls, v);
  if (vf != record->vflags) {
    record->vflags = vf;
    record->change |= QAX_VI_CHANGED;
  }
  if (hv) {
    JIX_IDENT *hc = class_of(hv);
    if (record->heap_kind != 1 || record->u.hvid != hv->hvid || record->cls != hc) {
      record->heap_kind = 1;
      record->u.hvid = hv->hvid;
      record->cls = hc;
      record->change |= 0x07;
    }
  } else {
    if (record->cls != cls) {
      record->cls = cls;
      record->change |= QAX_VI_CHANGED;
    }
    if (record->heap_kind != 0 || !names_equal(record->u.name, name)) {
      record->heap_kind = 0;
      record->u.name = name;
      record->change |= 0x07;
    }
  }
  char text[kTextSize];
  QAX_VarInfoValueText(v, v->type, data, text);
  if (std::strcmp(text, record->value) != 0) {
    std::memcpy(record->value, text, sizeof text);
    record->change |= QAX_VI_CHANGED;
  }
  if (is_array(v) && !is_struct(v)) {
    first_element_text(v, data, text);
    if (!record->display) {
      record->display = take_display(kDisplayRefreshPurpose);
      if (!record->display) return 0;
      record->display[0] = '\0';
      record->change |= QAX_VI_CHANGED;
    }
    if (std::strcmp(text, record->display) != 0) {
      std::memcpy(record->display, text, sizeof text);
      record->change |= QAX_VI_CHANGED;
    }
  } else if (record->display) {
    free_display(record);
    record->change |= QAX_VI_CHANGED;
  }
  const int wanted = wanted_children(v, data, depth);
  if (static_cast<uint32_t>(wanted) != record->n_children) {
    QAX_VarInfoFree(record->child);
    record->child = nullptr;
    record->n_children = 0;
    record->change |= QAX_VI_BELOW_CHANGED | QAX_VI_CHILDREN_REPLACED;
    if (wanted != 0) {
      if (!QAX_VarInfoBuildChildren(record, v, data, bits, depth)) return 0;
      if (record->n_children) record->change |= QAX_VI_BELOW_CHANGED | QAX_VI_CHILDREN_REPLACED;
    }
    return 1;
  }
  if (is_ref(v) && !is_array(v)) {
    JIX_HEAPVAR *t = target_of(v, data);
    if (!t || !record->child) return 1;
    if (!QAX_VarInfoRefresh(record->child, nullptr, t, value_address(&t->var), 0, nullptr, nullptr, depth + 1))
      return 0;
    if (record->child->change) record->change |= QAX_VI_BELOW_CHANGED;
    return 1;
  }
  if (is_struct(v) && record->child) {
    JIX_STRUCT_DEF *sd = v->value.s.sdef;
    auto *base = static_cast<UCHAR *>(data);
    QAX_VARINFO *c = record->child;
    for (int i = 0; i < sd->ntags && c; ++i, c = c->next) {
      JIX_STRUCT_TAG &tag = sd->tags[i];
      if (!QAX_VarInfoRefresh(c, &tag.var, nullptr, base ? base + tag.offset : nullptr, bits & QAX_VIF_READONLY,
                              tag.id, nullptr, depth))
        return 0;
      if (c->change) record->change |= QAX_VI_BELOW_CHANGED;
    }
  }
  return 1;
}

// ---- System variables ----------------------------------------------------------

int QAX_VarInfoMerge(QAX_VARINFO_SET *set, int *changed) {
  // Computed variables come as temporaries that are gone after their visit,
  // so each is merged during its visit, in the traversal's (name) order.
  bool any = false;
  struct Ctx {
    QAX_VARINFO_SET *set;
    QAX_VARINFO **link;
    bool *changed;
    int failed;
  } ctx{set, &set->records, &any, 0};
  JIX_SysvarTraverse(
      [](JIX_IDENT *name, JIX_VPTR value, void *data, void *user) -> int {
        auto *c = static_cast<Ctx *>(user);
        const int bits = (value->flags & JIX_VAR_READONLY) ? QAX_VIF_READONLY : 0;
        // A stored variable's data is where its value or elements lie.
        void *at = data ? data : value_address(value);
        while (true) {
          QAX_VARINFO *old = *c->link;
          const int cmp = old ? compare_names(name, old->u.name) : -1;
          if (old && cmp == 0) {
            if (!QAX_VarInfoRefresh(old, value, nullptr, at, bits, name, nullptr, 0)) {
              c->failed = 1;
              return 0;
            }
            if (old->change) *c->changed = true;
            c->link = &old->next;
            return 1;
          }
          if (old && cmp > 0) {
            *c->link = old->next;
            old->next = nullptr;
            QAX_VarInfoFree(old);
            *c->changed = true;
            continue;
          }
          QAX_VARINFO *r = QAX_VarInfoCreate(c->set->level, value, nullptr, at, bits, name, nullptr, 0);
          if (!r) {
            c->failed = 1;
            return 0;
          }
          r->next = old;
          *c->link = r;
          c->link = &r->next;
          *c->changed = true;
          return 1;
        }
      },
      &ctx);
  if (ctx.failed) {
    *changed = any ? 1 : 0;
    return 0;
  }
  // Records left after the last visit are of variables that are gone.
  if (*ctx.link) {
    QAX_VarInfoFree(*ctx.link);
    *ctx.link = nullptr;
    any = true;
  }
  *changed = any ? 1 : 0;
  return 1;
}

int QAX_VarInfoRefreshSysvars(int full) {
  QAX_VARINFO_SET &set = g_snap.sysvars;
  set.level = -1;
  set.mask = 0;
  if (full) {
    free_list(&set);
    set.n_vars = 0;
  }
  g_snap.sysvars_present = 0;
  int changed = 0;
  int ok;
  {
    Capture capture;
    ok = QAX_VarInfoMerge(&set, &changed);
  }
  if (!ok) {
    free_list(&set);
    g_snap.sysvars_present = 1;
    set.mask |= QAX_VS_RECORDS;
  } else if (changed) {
    set.mask |= QAX_VS_RECORDS;
    g_snap.sysvars_present = 1;
  }
  set.n_vars = count_records(set.records);
  return ok;
}

// ---- Frames --------------------------------------------------------------------

int QAX_VarInfoGrowFrames(QAX_DEBUG_SNAPSHOT *snap, int wanted) {
  if (wanted <= snap->capacity) return 1;
  int cap = snap->capacity > 64 ? snap->capacity : 64;
  while (cap < wanted) cap *= 2;
  auto *frames = static_cast<QAX_VARINFO_SET *>(
      JIX_MemAlloc(static_cast<size_t>(cap) * sizeof(QAX_VARINFO_SET), "server side QAX frame table", MSG_SUPPRESS));
  if (!frames) return 0;
  std::memset(frames, 0, static_cast<size_t>(cap) * sizeof(QAX_VARINFO_SET));
  if (snap->frames) {
    std::memcpy(frames, snap->frames, static_cast<size_t>(snap->n_frames) * sizeof(QAX_VARINFO_SET));
    JIX_MemFree(snap->frames, "server side QAX frame table", MSG_SUPPRESS);
  }
  snap->frames = frames;
  snap->capacity = cap;
  return 1;
}

void QAX_VarInfoFreeFrames(QAX_DEBUG_SNAPSHOT *snap, int from) {
  for (int i = from; i < snap->n_frames; ++i) {
    QAX_VarInfoFree(snap->frames[i].records);
    std::memset(&snap->frames[i], 0, sizeof snap->frames[i]);
  }
  snap->frames_present = 1;
  if (from < snap->n_frames) snap->n_frames = from;
}

int QAX_VarInfoResizeFrames(QAX_DEBUG_SNAPSHOT *snap, int depth) {
  if (!QAX_VarInfoGrowFrames(snap, depth)) {
    QAX_VarInfoFreeFrames(snap, 0);
    return 0;
  }
  if (snap->n_frames > 2 && depth > 2) snap->frames_present = 1;
  if (depth < snap->n_frames) QAX_VarInfoFreeFrames(snap, depth);
  for (int i = snap->n_frames; i < depth; ++i) std::memset(&snap->frames[i], 0, sizeof snap->frames[i]);
  snap->n_frames = depth;
  return 1;
}

namespace {

UCHAR *data_end_of(PROBLK *r) { return r->data_end; }

JIX_SYMBOL *symbol_at(PROBLK *r, uint32_t offset) { return reinterpret_cast<JIX_SYMBOL *>(data_end_of(r) - offset); }

// The frame's variables in the routine's symbol order.
std::vector<Item> frame_items(JIX_FRAME *f) {
  std::vector<Item> items;
  PROBLK *r = f->routine;
  if (!r) return items;
  for (uint32_t at = r->sym_head; at != 0;) {
    JIX_SYMBOL *s = symbol_at(r, at);
    at = s->next;
    JIX_VPTR v = JIX_VarInfoVptrFromSymbol(s, f);
    if (!v) continue;
    int bits = 0;
    if (!s->common && s->slot != JIX_SYMBOL_NO_SLOT && static_cast<int32_t>(s->slot / 24) < r->n_params)
      bits |= QAX_VIF_PARAMETER;
    if (v->flags & JIX_VAR_READONLY) bits |= QAX_VIF_READONLY;
    JIX_IDENT *cls = nullptr;
    if (s->common) {
      bits |= QAX_VIF_COMMON;
      cls = s->common->name;
    }
    items.push_back(Item{s->name, v, value_address(v), bits, cls});
  }
  return items;
}

}  // namespace

int QAX_VarInfoRefreshFrames(int full, int deep) {
  QAX_DEBUG_SNAPSHOT &snap = g_snap;
  if (full) QAX_VarInfoFreeFrames(&snap, 0);
  snap.frames_present = 0;
  const int depth = JIX_DebugGetStackDepth(0);
  if (!QAX_VarInfoResizeFrames(&snap, depth)) return 0;
  bool ok = true;
  {
    Capture capture;
    JIX_FRAME *f = JIX_DebugGetStack();
    for (int index = depth - 1; index >= 0 && f && ok; --index, f = f->caller) {
      QAX_VARINFO_SET &set = snap.frames[index];
      const char *path = nullptr;
      int line = 0;
      JIX_DebugSourceFilePrint(f, nullptr, 0, &path, &line);
      if (!deep) line = 0;
      QAX_SOURCE_FILE *file = file_record(path);
      JIX_IDENT *routine = f->routine ? f->routine->name : nullptr;
      uint8_t mask = 0;
      if (set.routine && set.routine == routine) {
        if (set.file != file) mask = QAX_VS_HEADER | QAX_VS_FILE;
        if (set.line != line) mask |= QAX_VS_HEADER | QAX_VS_LINE;
      } else {
        free_list(&set);
        mask = 0x1f;
        set.routine = routine;
      }
      set.file = file;
      set.level = index + 1;
      set.line = line;
      set.n_vars = 0;
      const std::vector<Item> items = frame_items(f);
      set.n_vars = static_cast<int32_t>(items.size());
      bool changed = false;
      if (!merge_items(&set, items, &changed)) ok = false;
      if (changed) mask |= QAX_VS_RECORDS;
      set.mask = mask;
      if (mask) snap.frames_present = 1;
    }
  }
  if (!ok) {
    QAX_VarInfoFreeFrames(&snap, 0);
    return 0;
  }
  return 1;
}

void qaxVarInfoRefreshReport(const char *routine, int line, const char *file) {
  const int full = qaxSnapshotFullRefresh;
  const bool deep = (routine && file && line != 0) || JIX_DebugGetStackDepth(0) > 1;
  QAX_VarInfoRefreshFrames(full, deep ? 1 : 0);
  QAX_VarInfoRefreshSysvars(full);
  g_snap.full_refresh = full;
}

// ---- Storing a value -----------------------------------------------------------

QAX_VARINFO_SET *QAX_VarInfoFindSet(int scope) {
  if (scope == -1) return &g_snap.sysvars;
  if (scope == -2) return &g_snap.heap;
  for (int i = g_snap.n_frames - 1; i >= 0; --i)
    if (g_snap.frames[i].level == scope) return &g_snap.frames[i];
  return nullptr;
}

QAX_VARINFO *QAX_VarInfoTopLevel(QAX_VARINFO_SET *set, const QAX_VARINFO *record) {
  for (QAX_VARINFO *top = set->records; top; top = top->next)
    if (in_subtree(top, record)) return top;
  return nullptr;
}

int QAX_VarInfoLocate(const QAX_VARINFO *top, JIX_VPTR *v, void **data) {
  *v = nullptr;
  *data = nullptr;
  if (top->scope == -1) {
    JIX_SYSVAR *sv = JIX_SysvarLookup(top->u.name);
    if (!sv || !sv->data) return 0;
    *v = &sv->template_var;
    *data = sv->data;
    return (sv->template_var.flags & JIX_VAR_READONLY) ? 2 : 1;
  }
  if (top->scope == -2) {
    JIX_HEAPVAR *hv = JIX_HeapVarHashFind(top->u.hvid);
    if (!hv) return 0;
    *v = &hv->var;
    *data = value_address(*v);
    return 1;
  }
  const int depth = JIX_DebugGetStackDepth(0);
  if (top->scope < 1 || top->scope > depth) return 0;
  JIX_FRAME *f = JIX_DebugGetStack();
  for (int n = depth - top->scope; n > 0 && f; --n) f = f->caller;
  if (!f || !f->routine) return 0;
  for (uint32_t at = f->routine->sym_head; at != 0;) {
    JIX_SYMBOL *s = symbol_at(f->routine, at);
    at = s->next;
    if (!names_equal(s->name, top->u.name)) continue;
    JIX_VPTR sv = JIX_VarInfoVptrFromSymbol(s, f);
    if (!sv || (sv->flags & JIX_VAR_FILE)) continue;
    *v = sv;
    *data = value_address(sv);
    return (sv->flags & JIX_VAR_READONLY) ? 2 : 1;
  }
  return 0;
}

int QAX_VarInfoCheckIndex(const QAX_VARINFO *record, JIX_VPTR v) {
  if (!record->index) return 1;
  JIX_ARRAY *a = array_of(v);
  if (!a || a->n_dim != record->n_dim) return 0;
  for (int i = 0; i < a->n_dim; ++i)
    if (record->index[i] < 0 || record->index[i] >= a->dim[i]) return 0;
  return 1;
}

JIX_MEMINT QAX_VarInfoElementOffset(const QAX_VARINFO *record, JIX_VPTR v) {
  JIX_ARRAY *a = array_of(v);
  if (!record->index || !a) return 0;
  JIX_MEMINT offset = 0, stride = 1;
  for (int i = 0; i < a->n_dim; ++i) {
    offset += record->index[i] * stride;
    stride *= a->dim[i];
  }
  return offset * a->elt_len;
}

int QAX_VarInfoLocateMember(const QAX_VARINFO *at, const QAX_VARINFO *target, JIX_VPTR v, void *data,
                            JIX_VPTR *found_v, void **found_data) {
  auto *base = static_cast<UCHAR *>(data);
  while (true) {
    if (at->index) {
      if (!QAX_VarInfoCheckIndex(at, v)) return 0;
      base += QAX_VarInfoElementOffset(at, v);
    }
    if (at == target) {
      *found_v = v;
      *found_data = base;
      return 1;
    }
    if (!is_struct(v) || !base) return 0;
    JIX_STRUCT_DEF *sd = v->value.s.sdef;
    if (static_cast<uint32_t>(sd->ntags) != at->n_children) return 0;
    const QAX_VARINFO *next = nullptr;
    int i = 0;
    for (const QAX_VARINFO *c = at->child; c; c = c->next, ++i) {
      if (i >= sd->ntags || c->heap_kind != 0 || !names_equal(c->u.name, sd->tags[i].id)) return 0;
      if (in_subtree(c, target)) {
        next = c;
        break;
      }
    }
    if (!next) return 0;
    v = &sd->tags[i].var;
    base += sd->tags[i].offset;
    at = next;
  }
}

int QAX_VarInfoSetValue(uint32_t reference, const char *text) {
  QAX_VARINFO *r = nullptr;
  if (find_in_set(&g_snap.sysvars, reference)) r = QAX_VarInfoFromReference(reference);
  for (int i = 0; !r && i < g_snap.n_frames; ++i)
    if (find_in_set(&g_snap.frames[i], reference)) r = QAX_VarInfoFromReference(reference);
  if (!r) return 0;
  r->change |= QAX_VI_SET_BY_CLIENT;
  if (!editable(r->type)) return 0;
  QAX_VARINFO_SET *set = QAX_VarInfoFindSet(r->scope);
  if (!set) return 0;
  QAX_VARINFO *top = QAX_VarInfoTopLevel(set, r);
  if (!top) return 0;
  if (top->type != JIX_TYP_STRUCT && !editable(top->type)) return 0;
  JIX_VPTR v;
  void *data;
  const int found = QAX_VarInfoLocate(top, &v, &data);
  if (found == 0) return 0;
  if (found == 2) return 1;
  JIX_VPTR fv;
  void *fdata;
  if (!QAX_VarInfoLocateMember(top, r, v, data, &fv, &fdata) || !fdata) return 0;
  return JIX_ConvertFromIDEString(text ? text : "", 0, r->type, fdata);
}

void qaxVarInfoUpdateValue(uint32_t reference, const char *text) { QAX_VarInfoSetValue(reference, text); }
