// The container class: an ordered list of references to objects and pointer
// heap variables kept in the instance data of any object whose class
// inherits JIX_CONTAINER. Each entry is a small pointer heap variable (a node)
// holding the item's identifier and the identifier of the next node.
#pragma once

#include <cstdint>
#include <vector>

#include "jix_export.h"
#include "export/jix_heap.h"

namespace jix {

// The container part of the instance data, as the class structure lays it out.
struct ContainerPart {
  JIX_LONG64 cursor_index;  // JIX_CONTAINER_TOP
  JIX_INT version;          // JIXCONTAINERVERSION
  JIX_HVID head;            // PHEAD
  JIX_HVID tail;            // PTAIL
  JIX_LONG count;           // NLIST
  JIX_LONG64 cursor_node;   // JIX_CONTAINER_BOTTOM (identifier in the low 32 bits)
};

// One entry: the value of a node's pointer heap variable.
struct ContainerNode {
  JIX_HVID next;   // PNEXT
  JIX_HVID item;   // OOBJ
  JIX_LONG flags;  // FLAGS; 0x8: not owned
};

constexpr JIX_LONG kNodeNotOwned = 0x8;

using ContainerInsertFn = void (*)(JIX_HVID item, ContainerNode *node);
using ContainerWalkFn = int (*)(ContainerNode *node, void *user);

// The object a method's self argument names.
JIX_HEAPVAR *self_of(JIX_VPTR v);
// Elements of a value (1 for a scalar).
JIX_MEMINT elements(JIX_VPTR v);
// A LONG64 copy of the positions a keyword or argument gives (more than
// 2^31 of them are refused).
std::vector<JIX_LONG64> container_positions(JIX_VPTR v);
// True for an object reference to a live object whose class inherits JIX_CONTAINER.
bool container_is_container(JIX_VPTR v);
// The container part, with a cursor that RESTORE made stale cleared.
ContainerPart *container_fresh_part(JIX_HEAPVAR *obj);
// The container part of the object (its class must inherit JIX_CONTAINER).
ContainerPart *container_part(JIX_HEAPVAR *obj);
// Inserts item at position (0 .. count); returns the new count.
JIX_LONG container_insert(ContainerPart *c, JIX_HVID item, JIX_LONG64 position, ContainerInsertFn callback);
// Removes the entry at position: 1, or 0 when it could not.
int container_remove_at(ContainerPart *c, JIX_LONG64 position, JIX_HVID *item_out, JIX_HEAPVAR **node_out,
                        int action, JIX_ERRSTATE *errstate);
// The items in list order; the walk ends at a node whose heap variable is
// gone.
std::vector<JIX_HVID> container_items(const ContainerPart *c);
// The item of the entry at position (which must exist), moving the cursor.
JIX_HVID container_item_at(ContainerPart *c, JIX_LONG64 position);
// The items at the positions (each below the count; at least one), each
// gaining a reference: a scalar for one position, else a vector; of pointer
// type when the first item is a pointer heap variable.
JIX_VPTR container_fetch(ContainerPart *c, const std::vector<JIX_LONG64> &where);
// Removes the first entry holding item (none: nothing happens).
void container_remove_item(ContainerPart *c, JIX_HVID item);
// 1 when an entry holds item (index receives its position), else 0 (-1).
int container_index_of(ContainerPart *c, JIX_HVID item, JIX_LONG64 *index);
// Inserts a node for item at position (count appends), with no callback;
// a bad position or no memory unwinds, so the error state is not written.
// The new count.
JIX_LONG jixContainerInsert(ContainerPart *c, JIX_HVID item, JIX_LONG64 position, JIX_ERRSTATE *errstate);
// Sets up the container part of a new object (version 3, the object marked
// as restored); the rest stays as the zeroed instance data has it. 1.
int JIX_jixContainerInit(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
// Empties the container and destroys the owned items.
int JIX_jixContainerCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
// Removes every entry whose item no longer exists.
void JIX_containerPurge(JIX_HEAPVAR *obj);
// EQUALS of one entry's value with value: 1 when both are defined and
// simple (strings only with strings) and equal in their common type.
UCHAR container_values_equal(JIX_VPTR entry, JIX_VPTR value);
// Visits the entries (and those of contained containers); see the callback's answers.
int JIX_containerWalk(JIX_HEAPVAR *obj, ContainerWalkFn callback, void *user);

// The keywords of the REMOVE methods of containers and lists.
struct RemoveKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int all;
  JIX_VPTR position;
};
// Processes /ALL and POSITION=; plain receives the object and the positional
// argument (or null). Returns the count of positional arguments.
int remove_keywords(int argc, JIX_VPTR argv[], char *argk, JIX_VPTR plain[2], RemoveKw *kw);
// The same for the REMOVE methods that take /ALL alone; *all receives it.
int remove_all_keyword(int argc, JIX_VPTR argv[], char *argk, JIX_VPTR plain[2], bool *all);

}  // namespace jix

// The method routines of the class (JIX_Container*) are in export/jix_heap.h.
