// The LIST class: a container whose entries are pointer heap variables, one
// per element, each owned by its node.
#pragma once

#include <string>

#include "jix_export.h"

namespace jix {
// For FOREACH: true when v is a LIST; n receives its element count.
bool list_foreach_count(JIX_VPTR v, JIX_MEMINT &n);
// Element i of the list v into var (a copy).
void list_element_into(JIX_VPTR v, JIX_MEMINT i, JIX_VPTR var);
// A variable of the routine's own, deleted when it goes (also when an
// error unwinds).
struct LocalVar {
  JIX_VARIABLE var{};
  LocalVar() = default;
  ~LocalVar() { JIX_Delvar(&var); }
  LocalVar(const LocalVar &) = delete;
  LocalVar &operator=(const LocalVar &) = delete;
  JIX_VPTR get() { return &var; }
};

// Runs fill on the new temporary result and returns it; an error frees it.
template <class F> JIX_VPTR filled(JIX_VPTR result, F &&fill) {
  try {
    fill();
  } catch (...) {
    JIX_Deltmp(result);
    throw;
  }
  return result;
}

// The text PRINT shows for an element: its values separated by blanks,
// heap variables by name, "!NULL" for the null value.
std::string print_text(JIX_VPTR v);
// Copies a value held by a heap variable into dst (its contents taken with
// steal); an undefined value (!NULL) leaves a variable undefined and makes a
// temporary the null value.
void copy_held(JIX_VPTR src, JIX_VPTR dst, bool steal);
// A new temporary holding a copy of the held value.
JIX_VPTR held_copy(JIX_VPTR src);
// The element count of the LIST v, or -1 when v is no LIST.
JIX_MEMINT list_count(JIX_VPTR v);
// A new object of the class (OBJ_NEW with no arguments), as a temporary.
JIX_VPTR new_object(const char *cls);
// A new, empty LIST (a temporary).
JIX_VPTR list_make();
// Appends a copy of value (its contents taken with steal).
void list_append(JIX_VPTR list, JIX_VPTR value, bool steal);

// The subscripts after the first of a LIST or HASH subscript: subs[0..n-1],
// whose range flags are flags[skip..], applied to value (a temporary, which
// is consumed): a LIST or HASH answers through its bracket method, any
// other value through the subscript engine.
JIX_VPTR subscript_value(JIX_VPTR value, JIX_VPTR flags, JIX_VPTR *subs, int n, int skip);
// The same subscripts on the left of an assignment: value is stored into
// the selected part of target (a variable held by the container).
void store_into_value(JIX_VPTR target, JIX_VPTR value, JIX_VPTR flags, JIX_VPTR *subs, int n, int skip);
}  // namespace jix

extern "C" {
JIX_VPTR JIX_ListNew(int argc, JIX_VPTR argv[], char *argk);
void JIX_ListAdd(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_ListGet(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_ListRemoveFunction(int argc, JIX_VPTR argv[], char *argk);
void JIX_ListRemove(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_ListBrackets(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_ListPrint(int argc, JIX_VPTR argv[], char *argk);
void JIX_ListBracketsStore(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_ListPlus(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_ListEq(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_ListNe(int argc, JIX_VPTR argv[], char *argk);
}
