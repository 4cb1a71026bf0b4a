/*
 * Models of object graphics: what other graphics classes use of a JIXgrModel
 * object.
 */
#ifndef JIX_EXPORT_OGMODEL_H
#define JIX_EXPORT_OGMODEL_H

JIX_BEGIN_DECLS

/* The box of the model's members (GETXYZRANGE): each member in container
   order contributes its own box (a model its range, an atom its data range
   through GetDataXYZRange when data is nonzero, else its XRANGE, YRANGE,
   ZRANGE mapped through its coordinate conversions); unless no_transform is
   nonzero the box's corners are then transformed by the model's TRANSFORM.
   Writes [min, max] of each axis ([0, 0] when nothing contributed) and
   returns 1 when a member contributed, else 0. */
JIX_EXPORT int JIX_igModelXYZRange(JIX_HEAPVAR *model, double xrange[2], double yrange[2], double zrange[2],
                                   int data, int no_transform);

JIX_END_DECLS

#endif
