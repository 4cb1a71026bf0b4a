// The graphics component: the interactive-tools component with a visibility
// switch (HIDE) and the counted link to the graphics container that holds it
// (PARENT). Every class that can stand in a graphics tree builds on it; the
// keyword records below are the first part of theirs.
#pragma once

#include <vector>

#include "ograph/roi/itcomponent.hpp"
#include "ograph/scene/classes.hpp"

namespace jix {

// The JIXGRCOMPONENT part of an instance (from JIXITCOMPONENT_TOP on).
using GrComponentView = JIX_GR_COMPONENT_DATA;

inline constexpr JIX_INT kGrVersion = 851;

// The setting record (INIT and SETPROPERTY); subclasses begin theirs with it.
struct GrSetKw {
  ItSetKw it;
  JIX_LONG hide;
  int hide_given;
};

// The getting record (GETPROPERTY).
struct GrGetKw {
  ItGetKw it;
  JIX_VPTR hide;
  JIX_VPTR parent;  // PARENT, the graphics container
};

// The component's keyword entries (no terminator), for tables of records
// that begin with GrSetKw or GrGetKw; it_keyword_table adds the terminator.
std::vector<JIX_KW_ITEM> gr_component_set_entries();
std::vector<JIX_KW_ITEM> gr_component_get_entries();

// Positions of the ALL structure's tags that the component fills:
// COMPONENT_VERSION, NAME (the interactive-tools part reads these two first),
// HIDE and PARENT; subclasses add their own after them.
struct GrAllTags {
  int index[4];
};

// Class tests on a live object's record.
bool gr_is_component(JIX_HEAPVAR *obj);
bool gr_is_container(JIX_HEAPVAR *obj);
bool gr_is_light(JIX_HEAPVAR *obj);
bool gr_is_model(JIX_HEAPVAR *obj);

// The component part of an object whose class inherits JIXgrComponent.
GrComponentView *gr_component_part(JIX_HEAPVAR *obj);
// The component part of a live component, or null.
GrComponentView *gr_component_of(JIX_HVID id);

// A private heap variable an object holds by identifier: deleted (when it
// still exists) and the identifier cleared; its value, or null.
void gr_delete_private(JIX_HVID &id);
JIX_VPTR gr_held_value(JIX_HVID id);

// The end of a subclass's SETPROPERTY step, once its own properties are
// stored: with apply_component (outside INIT, obj live) the component
// properties are applied too, a refusal there coming after the subclass's
// own, which is then printed as information. When anything was refused,
// error_flag is set and the last refusal raised with action (MSG_SUPPRESS:
// only recorded in errors.es).
void gr_component_finish_set(JIX_HEAPVAR *obj, GrSetKw *gr, bool apply_component, ItErrors &errors, int *error_flag,
                             int action);

// The end of a subclass's GETPROPERTY step, once its own properties are
// stored: the component properties, then the ALL structure (a temporary
// holding the subclass's fields, or null) into its keyword. all is
// released when the component step unwinds.
void gr_component_finish_get(JIX_HEAPVAR *obj, GrGetKw *gr, JIX_VPTR all, const GrAllTags *all_tags);

// DEPTH_TEST_DISABLE, DEPTH_TEST_FUNCTION and DEPTH_WRITE_DISABLE of a
// SETPROPERTY keyword record (fields dtd/dtf/dwd_given and the values),
// shared by models and atoms: a value out of range is refused, the others
// are stored.
template <class Kw>
void gr_store_depth_overrides(const Kw &kw, JIX_LONG *test_disable, JIX_LONG *function, JIX_LONG *write_disable,
                              ItErrors &errors) {
  const struct {
    int given;
    JIX_LONG value;
    JIX_LONG top;
    JIX_LONG *field;
    const char *name;
  } depth[3] = {{kw.dtd_given, kw.depth_test_disable, 2, test_disable, "DEPTH_TEST_DISABLE"},
                {kw.dtf_given, kw.depth_test_function, 8, function, "DEPTH_TEST_FUNCTION"},
                {kw.dwd_given, kw.depth_write_disable, 2, write_disable, "DEPTH_WRITE_DISABLE"}};
  for (const auto &d : depth) {
    if (!d.given) continue;
    if (d.value < 0 || d.value > d.top)
      errors.record(JIX_M_KEYWORD_BADVAL, d.name);
    else
      *d.field = d.value;
  }
}

// Methods (argv[0] is the object).
JIX_VPTR gr_component_init(int argc, JIX_VPTR argv[], char *argk);
void gr_component_setproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_component_getproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_component_cleanup(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

// The component part of INIT: 1, or 0 after the error was raised with action.
int JIX_igComponentInit(JIX_HEAPVAR *obj, jix::GrSetKw *kw, int action, JIX_ERRSTATE *errstate);
// HIDE, then the interactive-tools properties; refusals are recorded in
// errstate and *error_flag, not raised.
void JIX_igComponentSetProperties(JIX_HEAPVAR *obj, jix::GrSetKw *kw, int *error_flag, JIX_ERRSTATE *errstate);
// The same step; with init set only HIDE is applied. A refusal is raised
// with action at the end (MSG_SUPPRESS: only recorded).
void JIX_igComponentSetProperty(JIX_HEAPVAR *obj, jix::GrSetKw *kw, int init, int *error_flag, int action,
                                JIX_ERRSTATE *errstate);
// HIDE and PARENT into the outputs and, when all is being filled, into the
// tags all_tags names; then the interactive-tools properties.
void JIX_igComponentGetProperties(JIX_HEAPVAR *obj, jix::GrGetKw *kw, JIX_VPTR all, const jix::GrAllTags *all_tags,
                                  int action, JIX_ERRSTATE *errstate);
// The component part of CLEANUP: leaves the parent container, then releases
// the interactive-tools part.
int JIX_igComponentCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
// Moves the counted parent reference to container (0: none).
void JIX_igComponentSetParent(jix::GrComponentView *component, JIX_HVID container);

}  // extern "C"
