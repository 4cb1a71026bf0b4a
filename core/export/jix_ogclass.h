/*
 * Instance views of the built-in graphics classes and their structure accessors.
 *
 * An object of a built-in class is a heap variable holding a one-element
 * structure array. A view is a plain record whose fields mirror the class's
 * tags from one marker tag on, in tag order and with the widths of their
 * types; the structure definer lays the tags out the same way, so a view is
 * found by adding the byte offset of its marker tag (looked up in the object's
 * own definition) to the instance data, and stays valid for every subclass.
 */
#ifndef JIX_EXPORT_OGCLASS_H
#define JIX_EXPORT_OGCLASS_H

JIX_BEGIN_DECLS

/* From JIXITCOMPONENT_TOP: the interactive-tools component part. */
typedef struct {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_STRING description;
  JIX_STRING name;
  JIX_STRING icon;
  JIX_STRING identifier;
  JIX_STRING help;
  JIX_HVID tool;                /* object */
  JIX_HVID uvalue;              /* pointer */
  JIX_HVID parent;              /* _PARENT, object */
  JIX_HVID proxy;               /* _PROXY, object */
  JIX_HVID propertydescriptors; /* object */
  JIX_LONG flags;               /* _FLAGS */
  JIX_LONG64 bottom;
} JIX_IT_COMPONENT_DATA;

/* From JIXITCOMPONENT_TOP: the component part followed by the
   JIXGRCOMPONENT tags. */
typedef struct {
  JIX_IT_COMPONENT_DATA it;
  JIX_LONG64 top;
  JIX_INT version;
  JIX_LONG hide;   /* nonzero: not drawn */
  JIX_HVID parent; /* the container holding the component (counted) */
  JIX_LONG64 bottom;
} JIX_GR_COMPONENT_DATA;

/* From JIXITCOMPONENT_TOP: the graphics component followed by the
   JIXGRGRAPHIC tags. */
typedef struct {
  JIX_GR_COMPONENT_DATA comp;
  JIX_LONG64 top;
  JIX_INT version;
  float alphachannel;
  JIX_HVID clip_planes; /* pointer */
  JIX_HVID color;       /* pointer */
  JIX_LONG depth_test_disable;
  JIX_LONG depth_test_function;
  JIX_LONG depth_write_disable;
  JIX_LONG graphicflags;
  JIX_HVID palette; /* object */
  double xcoord_conv[2];
  double ycoord_conv[2];
  double zcoord_conv[2];
  double xrange[2];
  double yrange[2];
  double zrange[2];
  JIX_HVID graphic_data_object;  /* pointer */
  JIX_HVID shader;               /* pointer */
  JIX_HVID hvidvertattrlist;     /* pointer */
  JIX_HVID hvidmultitexturelist; /* pointer */
  JIX_LONG64 bottom;
} JIX_GR_GRAPHIC_DATA;

/* From JIXITCOMPONENT_TOP: the component part followed by the JIXGRSRCDEST
   tags of a destination. */
typedef struct {
  JIX_IT_COMPONENT_DATA it;
  JIX_LONG64 top;
  JIX_INT version;
  float clientdimensions[2]; /* device pixels */
  JIX_LONG colormodel;       /* 0 RGB, 1 colour index */
  JIX_LONG srcdestflags;
  JIX_HVID graphics_tree; /* object */
  JIX_LONG ncolors;
  JIX_HVID palette; /* object */
  JIX_LONG quality;
  JIX_LONG line_quality;
  double font_scale;
  double resolution[2]; /* thousandths of a centimetre per pixel */
  JIX_LONG64 dist;      /* the JIX_DS_TABLE */
  JIX_LONG64 dev;       /* the JIX_DS_CONTEXT */
  JIX_LONG64 caches;    /* the JIX_GR_CACHE */
  JIX_LONG64 bottom;
} JIX_GR_SRCDEST_DATA;

/* From JIX_CONTAINER_TOP: the generic container part. */
typedef struct {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_HVID phead; /* pointer: the first JIX_CONTAINER_NODE */
  JIX_HVID ptail; /* pointer: the last node */
  JIX_LONG nlist; /* member count */
  JIX_LONG64 bottom;
} JIX_CONTAINER_DATA;

/* The definitions made at start-up. */
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefJIXGRSHADER_VARIABLE(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefJIXGRTESSELLATOR_NODE(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefJIXGRCONTOUR(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefJIXGRFONT(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefJIXGRPLOT(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefJIXGRPOLYLINE(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefJIXGRSRCDEST(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefJIXGRTEXT(void);
JIX_EXPORT JIX_STRUCT_DEF *JIX_StructDefJIXITWINDOW(void);

/* Start-up and session reset of object graphics. */
JIX_EXPORT void JIX_ObjDefineBuiltinClasses(void);
JIX_EXPORT void JIX_igRegisterSessionReset(void);
JIX_EXPORT void JIX_igSessionFreeCursors(void);

JIX_END_DECLS

#endif
