// Structure data: freeing and duplicating the strings of structure elements,
// the heap references of their pointer and object tags, and copying elements
// over existing data with what they overwrite released. Copies whose source
// and destination overlap are staged, so that nothing the source still needs
// is released before it has been copied.
#include <cstring>

#include "runtime/structs/struct.hpp"
#include "runtime/values/types.hpp"

namespace jix {
namespace {

// Calls f(type, address, count) for every run of STRING, PTR and OBJREF
// elements in n elements of sdef at data, nested structures included.
// Definitions without such tags are skipped whole.
template <class F> void for_each_ref_run(JIX_STRUCT_DEF *sdef, UCHAR *data, JIX_MEMINT n, F &f) {
  if (!sdef->contains_refs) return;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    UCHAR *elt = data + i * sdef->length;
    for (int t = 0; t < sdef->ntags; ++t) {
      const JIX_STRUCT_TAG &tag = sdef->tags[t];
      UCHAR *p = elt + tag.offset;
      if (tag.var.type == JIX_TYP_STRUCT)
        for_each_ref_run(tag.var.value.s.sdef, p, struct_tag_count(tag), f);
      else if (tag.var.type == JIX_TYP_STRING || type_is_heap(tag.var.type))
        f(static_cast<int>(tag.var.type), p, struct_tag_count(tag));
    }
  }
}

template <class F> void for_each_run_of(JIX_STRUCT_DEF *sdef, UCHAR *data, JIX_MEMINT n, bool strings, F &&f) {
  auto filter = [&](int type, UCHAR *p, JIX_MEMINT count) {
    if ((type == JIX_TYP_STRING) == strings) f(p, count);
  };
  for_each_ref_run(sdef, data, n, filter);
}

void heap_ids(UCHAR *p, JIX_MEMINT n, bool up) {
  auto *ids = reinterpret_cast<JIX_HVID *>(p);
  for (JIX_MEMINT i = 0; i < n; ++i) {
    if (!ids[i]) continue;
    if (up)
      JIX_HeapIncrRefCount(ids + i, 1);
    else
      JIX_HeapDecrRefCount(ids + i, 1);
  }
}

// The parts of copying n elements of one type: who holds references, who
// owns strings.
struct ElementKind {
  int type;
  JIX_STRUCT_DEF *sdef;  // for STRUCT
  JIX_MEMINT elt_len;

  bool plain() const {
    if (type == JIX_TYP_STRUCT) return !sdef->contains_refs;
    return type != JIX_TYP_STRING && !type_is_heap(type);
  }
  void add_refs(UCHAR *p, JIX_MEMINT n) const {
    if (type == JIX_TYP_STRUCT)
      JIX_StructHeapIncrRef(sdef, p, n);
    else if (type_is_heap(type))
      heap_ids(p, n, true);
  }
  void dup_strings(UCHAR *p, JIX_MEMINT n) const {
    if (type == JIX_TYP_STRUCT)
      JIX_StructDupStrings(sdef, p, n);
    else if (type == JIX_TYP_STRING)
      JIX_StrDup(reinterpret_cast<JIX_STRING *>(p), n);
  }
  // Drops the references and strings of what is about to be overwritten.
  void release(UCHAR *p, JIX_MEMINT n) const {
    if (type == JIX_TYP_STRUCT) {
      JIX_StructHeapDecrRef(sdef, p, n);
      JIX_StructFreeStrings(sdef, p, n, MSG_LONGJMP, nullptr);
    } else if (type == JIX_TYP_STRING) {
      JIX_StrDelete(reinterpret_cast<JIX_STRING *>(p), n);
    } else if (type_is_heap(type)) {
      heap_ids(p, n, false);
    }
  }
};

// Copies n elements from src over dst. References are always added before
// others are dropped; when the two ranges overlap, the source is first copied
// aside with its own strings and references, so that releasing the
// destination cannot take away anything the source still holds.
void copy_replace(const ElementKind &k, UCHAR *dst, UCHAR *src, JIX_MEMINT n) {
  if (dst == src || n <= 0) return;
  const size_t bytes = static_cast<size_t>(k.elt_len * n);
  if (k.plain()) {
    std::memmove(dst, src, bytes);
    return;
  }
  const bool overlap = dst < src + bytes && src < dst + bytes;
  if (!overlap) {
    k.add_refs(src, n);
    k.release(dst, n);
    std::memcpy(dst, src, bytes);
    k.dup_strings(dst, n);
    return;
  }
  auto *stage = static_cast<UCHAR *>(JIX_MemAllocMSG_LONGJMP(bytes, "overlapping structure copy"));
  std::memcpy(stage, src, bytes);
  try {
    k.dup_strings(stage, n);
  } catch (...) {
    JIX_MemFreeQuiet(stage);
    throw;
  }
  k.add_refs(stage, n);
  k.release(dst, n);
  std::memcpy(dst, stage, bytes);  // the stage's strings and references now belong to dst
  JIX_MemFreeMSG_LONGJMP(stage, "overlapping structure copy");
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

int JIX_StructFreeStrings(JIX_STRUCT_DEF *sdef, UCHAR *data, JIX_MEMINT n, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local;
  bool ok = true;
  for_each_run_of(sdef, data, n, true, [&](UCHAR *p, JIX_MEMINT count) {
    if (!JIX_StrDeleteErrstate(reinterpret_cast<JIX_STRING *>(p), count, MSG_SUPPRESS, &local)) ok = false;
  });
  if (ok) return 1;
  if (errstate) *errstate = local;
  if ((action & MSG_ACTION_MASK) != MSG_SUPPRESS) JIX_MessageThrowErrstate(action, &local);
  return 0;
}

void JIX_StructDupStrings(JIX_STRUCT_DEF *sdef, UCHAR *data, JIX_MEMINT n) {
  JIX_ERRSTATE es;
  bool failed = false;
  for_each_run_of(sdef, data, n, true, [&](UCHAR *p, JIX_MEMINT count) {
    auto *d = reinterpret_cast<JIX_STRING *>(p);
    if (!failed && JIX_StrDupErrstate(d, count, "structure string", MSG_SUPPRESS, &es)) return;
    // After a failure the strings not copied yet are cleared rather than
    // left sharing the source's texts.
    if (!failed) {
      failed = true;
      for (JIX_MEMINT i = 0; i < count; ++i)
        if (d[i].stype) d[i] = JIX_STRING{0, 0, nullptr};
      return;
    }
    std::memset(d, 0, sizeof(JIX_STRING) * static_cast<size_t>(count));
  });
  if (failed) JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
}

void JIX_StructHeapIncrRef(JIX_STRUCT_DEF *sdef, UCHAR *data, JIX_MEMINT n) {
  for_each_run_of(sdef, data, n, false, [](UCHAR *p, JIX_MEMINT count) { heap_ids(p, count, true); });
}

void JIX_StructHeapDecrRef(JIX_STRUCT_DEF *sdef, UCHAR *data, JIX_MEMINT n) {
  for_each_run_of(sdef, data, n, false, [](UCHAR *p, JIX_MEMINT count) { heap_ids(p, count, false); });
}

void JIX_StructAssignElement(JIX_VPTR dst, JIX_VPTR src, UCHAR *dst_addr, UCHAR *src_addr) {
  JIX_STRUCT_DEF *sdef = dst->value.s.sdef;
  if (src->type != JIX_TYP_STRUCT || (src->value.s.sdef != sdef && !JIX_StructDefEqual(src->value.s.sdef, sdef)))
    JIX_Message(JIX_M_CONF_STRUCT, MSG_LONGJMP, JIX_VarName(dst), JIX_VarName(src));
  if (!src_addr) {
    if (src->value.arr->n_elts != 1) JIX_MessageVE_NOTSCALAR(src, MSG_LONGJMP);
    src_addr = src->value.arr->data;
  }
  copy_replace(ElementKind{JIX_TYP_STRUCT, sdef, sdef->length}, dst_addr, src_addr, 1);
}

void JIX_DataCopyReplace(void *dst, void *src, JIX_VPTR type_var, JIX_MEMINT n) {
  const int type = type_var->type;
  if (!type_code_valid(type) || type == JIX_TYP_UNDEF) return;
  ElementKind k{type, nullptr, type_size(type)};
  if (type == JIX_TYP_STRUCT) {
    k.sdef = type_var->value.s.sdef;
    k.elt_len = k.sdef->length;
  }
  copy_replace(k, static_cast<UCHAR *>(dst), static_cast<UCHAR *>(src), n);
}

}  // extern "C"
