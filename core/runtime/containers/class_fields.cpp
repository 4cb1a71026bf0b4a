// Field offsets of native classes, remembered per structure definition.
#include "runtime/containers/class_fields.hpp"

#include <cstdint>
#include <cstring>

#include "export/jix_struct.h"

namespace jix {
namespace {

// Turns a list of interned tag names into byte offsets inside a structure definition, with a
// 32-slot cache in front of the linear tag search. field_offsets picks a slot from the two
// pointers, still_valid rechecks what the slot holds, and a miss replaces it.
constexpr int kMaxFields = 8;
constexpr size_t kSlots = 32;

// What one definition's lookup found: the index of each named tag.
struct Found {
  const JIX_STRUCT_DEF *sdef = nullptr;
  JIX_IDENT *const *names = nullptr;
  int32_t index[kMaxFields] = {};
};
Found g_found[kSlots];

bool still_valid(const Found &f, const JIX_STRUCT_DEF *sdef, JIX_IDENT *const *names, int n) {
  if (f.sdef != sdef || f.names != names) return false;
  // Interned names compare by pointer, so this costs one comparison per field.
  for (int k = 0; k < n; ++k)
    if (f.index[k] >= sdef->ntags || sdef->tags[f.index[k]].id != names[k]) return false;
  return true;
}

}  // namespace

JIX_IDENT *field_ident(const char *name) {
  return JIX_IdentHash(name, static_cast<int32_t>(std::strlen(name)), JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
}

void field_offsets(JIX_STRUCT_DEF *sdef, JIX_IDENT *const *names, int n, JIX_MEMINT *offset) {
  const auto key = reinterpret_cast<uintptr_t>(sdef) ^ (reinterpret_cast<uintptr_t>(names) >> 3);
  Found &f = g_found[(key >> 4) % kSlots];
  if (!still_valid(f, sdef, names, n)) {
    Found fresh;
    fresh.sdef = sdef;
    fresh.names = names;
    for (int k = 0; k < n; ++k) {
      int i = 0;
      while (i < sdef->ntags && sdef->tags[i].id != names[k]) ++i;
      if (i == sdef->ntags) JIX_StructTagInfoByID(sdef, names[k], MSG_LONGJMP, nullptr);  // reports it
      fresh.index[k] = i;
    }
    // The slot is written only once each name has been found, so a lookup that unwinds on a
    // missing tag leaves the earlier entry whole.
    f = fresh;
  }
  for (int k = 0; k < n; ++k) offset[k] = sdef->tags[f.index[k]].offset;
}

}  // namespace jix
