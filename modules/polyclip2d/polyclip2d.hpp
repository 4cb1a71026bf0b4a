// Shared state of the polyclip2d module: its message block, the instance
// layout of JIXpolyclip2D, and the reading of an object's polygon data.
#pragma once

#include <cstdint>
#include <vector>

#include "jix_modframe.hpp"

namespace polyclip2d {

extern jixmod::MessageBlock g_block;

// The one message of the block ("%N%s"), raised with a text below.
constexpr int kMsg = 0;
extern const char *const kBadPartsProperty;
extern const char *const kBadPartsArgument;
extern const char *const kBadHoleCount;
extern const char *const kBadKeywordCombination;
extern const char *const kStackPush;
extern const char *const kStackPop;
extern const char *const kGrahamStack;

[[noreturn]] void fail(const char *text);

// Bit 0 of FLAGS: the object holds polygon data.
constexpr JIX_LONG kHasData = 1;

// The instance data of one object, found from SELF.
struct Instance {
  char *base;
  JIX_HEAPVAR *hv;
  JIX_INT &version() const;
  JIX_LONG &flags() const;
  JIX_HVID &vertices() const;
  JIX_HVID &parts() const;
  JIX_HVID &holes() const;
};

// JIX_ObjValidate on SELF's heap identifier, then its instance data.
Instance find_self(JIX_VPTR self);
// The same, clearing the restored mark first.
Instance find_self_clear_restored(JIX_VPTR self);

// The value of a property's heap variable, or null when it has none.
JIX_VPTR property_value(JIX_HVID id);

// The polygon data as the methods read it: n vertices (x, y pairs) and the
// part starts (a single part from 0 when the object has no PARTS).
struct PolygonData {
  const double *xy = nullptr;
  JIX_MEMINT n = 0;
  const JIX_LONG *parts = nullptr;
  JIX_MEMINT n_parts = 0;
  const JIX_LONG *holes = nullptr;  // null without HOLES
  JIX_MEMINT n_holes = 0;
  // First and one-past-last vertex of part i.
  JIX_MEMINT first(JIX_MEMINT i) const { return parts[i]; }
  JIX_MEMINT end(JIX_MEMINT i) const { return i + 1 < n_parts ? parts[i + 1] : n; }
};
PolygonData read_data(const Instance &in);

// Whether part starts are in range (0 <= start < n) and strictly increasing.
bool parts_valid(const JIX_LONG *parts, JIX_MEMINT n_parts, JIX_MEMINT n);

// A new pointer heap variable holding value; a temporary is taken over and
// returned to the pool, any other value is copied. Its identifier.
JIX_HVID new_property(JIX_VPTR value, bool is_temp);
// Deletes the property's heap variable when it exists and zeroes the id.
void drop_property(JIX_HVID &id);

// Replaces the three properties by new heap variables made from the three
// temporaries (taken over), deleting the old ones; the object is unchanged
// when making one of them fails.
void replace_all(const Instance &in, JIX_VPTR vertices, JIX_VPTR parts, JIX_VPTR holes);

// The temporaries a method fills with the object's new VERTICES
// [2, n_vertices], PARTS and HOLES [n_parts], zero-filled; they are freed on
// every way out unless store hands them to replace_all.
class NewPolygon {
 public:
  NewPolygon(JIX_MEMINT n_vertices, JIX_MEMINT n_parts);
  void store(const Instance &in) { replace_all(in, vertices_.release(), parts_.release(), holes_.release()); }
  double *xy = nullptr;
  JIX_LONG *parts = nullptr;
  JIX_LONG *holes = nullptr;

 private:
  jixmod::Temp vertices_, parts_, holes_;
};

// Working memory from the core's allocator, released on every way out.
template <class T> class WorkArray {
 public:
  explicit WorkArray(size_t n);
  ~WorkArray() { JIX_MemFree(p_, nullptr, MSG_RET); }
  WorkArray(const WorkArray &) = delete;
  WorkArray &operator=(const WorkArray &) = delete;
  T &operator[](size_t i) { return p_[i]; }
  const T &operator[](size_t i) const { return p_[i]; }
  T *data() { return p_; }

 private:
  T *p_;
};

template <class T> WorkArray<T>::WorkArray(size_t n) {
  size_t bytes = (n ? n : 1) * sizeof(T);
  p_ = static_cast<T *>(JIX_MemAlloc(bytes, nullptr, MSG_LONGJMP));
  // Without a purpose text the core's allocator returns null quietly.
  if (!p_) JIX_Message(JIX_M_CNTGETMEM, MSG_LONGJMP, "polygon working memory");
}

// The measure methods (polyclip2d_measures.cpp).
JIX_VPTR polyclip2d_area(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR polyclip2d_length(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR polyclip2d_simplify(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR polyclip2d_convexhull(int argc, JIX_VPTR argv[], char *argk);

}  // namespace polyclip2d
