// The software renderer's selection and instances: a selection pass collects
// the names of the graphics under the pick box, ordered nearest first; an
// instance keeps the rendered colours and depths of a scene so that later
// draws put them back and add only what changes.
#pragma once

#include "jix_export.h"

JIX_BEGIN_DECLS

/* Words of the selection buffer ("GL Selection Buffer"). */
#define JIX_MESA_SELECT_WORDS 2048

/* The image description that the ReadImage and CreateImage slots take:
   format 1 indexed, 3 luminance-alpha, 4 RGB; type 1 bytes. */
typedef struct {
  UCHAR *data;    /* set by ReadImage */
  JIX_LONG width; /* pixels */
  JIX_LONG height;
  JIX_LONG channels;   /* 1 indexed, 3 RGB */
  JIX_LONG row_length; /* bytes: channels x width */
  JIX_LONG reserved;   /* 0 */
  JIX_LONG format;
  JIX_LONG type;
  JIX_LONG spare[4]; /* 0 */
} JIX_MESA_IMAGE_DESC;

/* The instance buffer ("instance buffer"): one allocation holding the image
   description of the saved colours and, behind it, width x height depth
   values row after row (depth points there). */
typedef struct {
  JIX_MESA_IMAGE_DESC image;
  JIX_ULONG *depth;
} JIX_MESA_INSTANCE;

/* BeginSelect, PushName, PopName, GetSelection, EndSelect. */
int JIX_MesaBeginSelect(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
void JIX_MesaPushName(JIX_DS_CONTEXT *ctx, JIX_LONG name);
void JIX_MesaPopName(JIX_DS_CONTEXT *ctx);
/* The distinct first names of the hit records (JIX_ULONG each, *count of
   them, "GL Select Buffer return"), nearest first; with sub a JIX_LONG array
   ("GL SubSelection buffer") of the names after the first in the nearest
   record, or null. Records without names are passed over. Null when nothing
   was hit. */
void *JIX_MesaGetSelection(JIX_DS_CONTEXT *ctx, JIX_LONG *count, void **sub, JIX_LONG *sub_count, int later_wins,
                           int action, JIX_ERRSTATE *errstate);
int JIX_MesaEndSelect(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);

/* BeginInstance, CreateInstance, DrawInstance. */
int JIX_MesaBeginInstance(JIX_DS_CONTEXT *ctx);
int JIX_MesaCreateInstance(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
int JIX_MesaDrawInstance(JIX_DS_CONTEXT *ctx, int restore_depth, int action, JIX_ERRSTATE *errstate);

JIX_END_DECLS
