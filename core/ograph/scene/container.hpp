// The graphics container: a graphics component that is also an object
// container. Models, views, view groups and scenes build on it. Each member's
// container node carries flags that say how the member takes part in a tree
// (below); members are found by name paths and drawn in container order.
#pragma once

#include "ograph/scene/component.hpp"
#include "runtime/containers/container.hpp"

namespace jix {

// The instance from JIX_CONTAINER_TOP on: the member list, the component
// part, then the graphics container's own tags.
struct GrContainerView {
  ContainerPart list;
  GrComponentView component;
  JIX_LONG64 top;     // JIXGRCONTAINER_TOP
  JIX_INT version;    // JIXGRCONTAINERVERSION
  JIX_INT isdying;    // ISDYING: 1 from the start of CLEANUP on
  JIX_LONG64 bottom;  // JIXGRCONTAINER_BOTTOM
};

// Node flags of a graphics container's members.
inline constexpr JIX_LONG kNodeComponent = 0x1;        // a JIXgrComponent: draws, is found by name
inline constexpr JIX_LONG kNodeLight = 0x2;            // a JIXgrLight: draws in the light pass
inline constexpr JIX_LONG kNodeContainer = 0x4;        // a JIXgrContainer: draws in both passes
inline constexpr JIX_LONG kNodeAlias = kNodeNotOwned;  // added as an alias: not owned, not destroyed with it
inline constexpr JIX_LONG kNodeClassBits = kNodeComponent | kNodeLight | kNodeContainer;

// The class bits of a member (0 for one that no longer exists).
JIX_LONG gr_node_class_bits(JIX_HVID member);

// The graphics container part of an object whose class inherits JIXgrContainer.
GrContainerView *gr_container_part(JIX_HEAPVAR *obj);

// Brings the node flags of a container that carries the restored mark up to
// date: the class bits of every node are recomputed, the alias bit is kept,
// the mark and the list cursor are cleared and dead members are purged.
void gr_container_refresh(JIX_HEAPVAR *obj);

// The objects argument of a subclass's ADD (argv[0] the container, the second
// positional argument the objects; its keywords, POSITION and with_alias
// ALIAS, are left for JIX_igContainerAdd): -778 unless object references.
struct GrAddItems {
  JIX_VPTR var;
  const JIX_HVID *ids;
  JIX_MEMINT n;
};
GrAddItems gr_add_items(int argc, JIX_VPTR argv[], char *argk, bool with_alias);

// Methods (argv[0] is the container).
JIX_VPTR gr_container_init(int argc, JIX_VPTR argv[], char *argk);
void gr_container_cleanup(int argc, JIX_VPTR argv[], char *argk);
void gr_container_add(int argc, JIX_VPTR argv[], char *argk);
void gr_container_remove(int argc, JIX_VPTR argv[], char *argk);

// The first step of a REMOVE of a container of graphics c (self target):
// the arguments checked (ALL with POSITION, the objects, the position) and
// every member about to leave whose PARENT is target released from it.
// Nothing for an empty list. The removal itself is the caller's.
void gr_remove_parents(int argc, JIX_VPTR argv[], char *argk, ContainerPart *c, JIX_HVID target);
JIX_VPTR gr_container_getbyname(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

// The container parts of INIT and CLEANUP for subclasses: 1, or 0 after the
// error was raised with action.
int JIX_igContainerInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR argv[], jix::GrSetKw *kw, int action,
                        JIX_ERRSTATE *errstate);
int JIX_igContainerCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
// The body of ADD (argv[0] the container, argv[1] the objects; ALIAS, POSITION).
void JIX_igContainerAdd(int argc, JIX_VPTR argv[], char *argk);
// 1 when one of the container's members is obj, else 0 (also when the
// container no longer exists or is empty).
int JIX_igContainerContains(JIX_HVID container, JIX_HEAPVAR *obj);
// DRAW: argv[0] the container, argv[1] the destination, then whatever the
// caller passes on to the members.
void JIX_grContainerDraw(int argc, JIX_VPTR argv[], char *argk);

}  // extern "C"
