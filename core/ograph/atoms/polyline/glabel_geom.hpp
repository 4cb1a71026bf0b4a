// Labels along polylines, the part that is geometry on arrays: the label
// bookkeeping records, arc lengths and points along a polyline, the box of a
// label in its own coordinates, and the cutting of the lines around the
// label boxes. The polyline and the contour share it; the boxes themselves
// come from the text and symbol atoms.
//
// A polyline is named by its number (non-empty groups before it in the
// connectivity list) or by its group position (the index of its count entry;
// 0 without connectivity). Normalised lengths: for a polyline of m vertices
// m DOUBLEs, L[0] = 0, L[i] the length up to vertex i over the total,
// L[m - 1] exactly 1 (a polyline of length 0 has all 0 but the last).
#pragma once

#include "jix_export.h"

typedef struct _jix_gr_labeled_polyline JIX_GR_LABELED_POLYLINE;

// The labels of one line set: one block ("Polyline label information"), the
// header followed by the per-label arrays. Labels are in label order: by
// polyline number, then by label index. The four heap variables are private
// pointer heap variables the record owns.
typedef struct {
  JIX_LONG64 n_labels;
  JIX_LONG64 n_symbol_labels;  // labels that are not texts
  JIX_LONG *text_flag;         // per label: 1 text, 0 symbol
  JIX_LONG64 *object_index;    // per label: LABEL_OBJECTS index (or string index)
  float *offset;               // per label: normalised length along its polyline
  double *symbol_position;     // 3 per symbol label, or null
  float *symbol_direction;     // 3 per symbol label, or null
  float *symbol_up;            // 3 per symbol label, or null
  JIX_GR_COLOR *label_colors;  // n records ("Label colors"), or null
  JIX_LONG64 n_labelled;
  JIX_GR_LABELED_POLYLINE *labelled;  // ("Labeled polyline information"), or null
  JIX_LONG precision;                 // of the vertices the record was made for
  JIX_LONG n_coords;
  JIX_HVID gap_vertices;  // FLOAT or DOUBLE [n_coords, 2n]: the gap ends
  JIX_LONG n_gap_vertices;
  JIX_HVID gapped_conn;         // LONG: the gapped connectivity list
  JIX_LONG gapped_conn_length;  // in use; 0 before the first placement
  JIX_HVID gap_colors;          // colours of the 2n gap ends, or 0
  JIX_HVID part_index;          // LONG: uncut polyline of each gapped group, or 0
} JIX_GR_LABEL_INFO;

// One polyline that carries labels.
struct _jix_gr_labeled_polyline {
  JIX_LONG n_labels;
  JIX_LONG64 group;  // group position; -1 when the polyline has none
  double *lengths;   // normalised lengths ("Polyline segment lengths")
  double total_length;
  double *gaps;         // kept gaps ("Polyline gaps"), or null: n_labels [start, end]
                        // pairs in order, the n_gaps merged ones first, the others
                        // [+inf, +inf]
  JIX_LONG *text_flag;  // into the record's arrays, at its first label
  JIX_LONG64 *object_index;
  float *offset;
  JIX_LONG polyline;  // its number
  JIX_LONG n_gaps;    // pairs in gaps
};

// A summary of a LABEL_OBJECTS value.
typedef struct {
  JIX_LONG is_array;
  JIX_LONG64 n_objects;
  JIX_LONG64 n_texts;
  JIX_LONG64 n_texts_symbols;
  JIX_HVID *objects;
  JIX_LONG64 n_labels;
  JIX_LONG64 n_strings;
  JIX_STRING *strings;
} JIX_GR_LABEL_OBJECTS;

// The box of one label as its producer delivers it, in label order: eight
// corners (corner 4 the origin, 5, 7 and 0 the ends of its three edges) and
// the label's position. valid 0: the label has no box and cuts no gap.
typedef struct {
  JIX_LONG valid;
  double corners[8][3];
  double position[3];
} JIX_GR_LABEL_BOX;

// Sort key of the label order.
typedef struct {
  JIX_LONG polyline;  // LABEL_POLYLINES value
  JIX_LONG64 index;   // label index
} JIX_GR_LABEL_SORT_KEY;

// The margin factor by which the box producers enlarge a label box.
#define JIX_GR_LABEL_MARGIN 0.2

extern "C" {

// The cumulative lengths of the polyline at group (JIX_MemAlloc, "Polyline
// segment lengths", raising; the caller frees it), normalised when asked;
// *total (when given) receives its length. Differences are taken in the
// data's precision.
double *JIX_GrPolylineSegmentLengths(const JIX_GR_POLYLINE_DESC *desc, JIX_LONG64 group, int normalise,
                                     double *total);

// The point at normalised length f (limited to [0, 1]) of the polyline at
// group, the segment it lies in and its fraction of that segment (0 in a
// segment of length 0).
void JIX_GrPolylinePointAtLength(const JIX_GR_POLYLINE_DESC *desc, JIX_LONG64 group, const double *lengths, float f,
                                 double *point, double *segment_fraction, JIX_LONG64 *segment);

// The matrix that turns a point difference p - corner 4 (a row vector, by
// JIX_MMPointMatMult_d) into box coordinates (u, v, w), inside when all lie
// in [0, 1]: 1, or 0 when the box is degenerate.
int JIX_igLabelBoxInverse(const double corners[8][3], double matrix[16]);

// 1 and *t when the segment from a (t = 0) to b (t = 1), in box
// coordinates, crosses the unit box's boundary (faces tried x = 1, x = 0,
// z = 0, z = 1, y = 1, y = 0, single-precision epsilon as tolerance), else
// 0 and *t = 0.
int JIX_igSegmentBoxCrossing(const double a[3], const double b[3], double *t);

// qsort comparison of two JIX_GR_LABEL_SORT_KEYs: by polyline, then index.
int JIX_igLabelPolylineCompare(const void *a, const void *b);

// A new label record for n labels of which b are symbols, for the vertices
// of desc, or null (reported, returning). With color (a VERT_COLORS heap
// identifier) the gap ends get a colour array; with_part_index asks for the
// part index when desc has connectivity.
JIX_GR_LABEL_INFO *JIX_igPolylineLabelInfoNew(const JIX_GR_POLYLINE_DESC *desc, JIX_LONG64 n, JIX_LONG64 b,
                                              JIX_HVID color, int with_part_index);

// Frees the contents (complete 0: lengths, gaps, the labelled records, the
// label colours; those fields zeroed) or everything (complete 1: also the
// heap variables still present and the block). 1, or 0 when a free failed.
int JIX_igPolylineLabelInfoFree(JIX_GR_LABEL_INFO *info, int complete, int action, JIX_ERRSTATE *errstate);

// Cuts the polylines of the labelled records around the label boxes (one
// per label in label order) and writes the gapped connectivity, the gap-end
// vertices, their colours (from vertex_colors, interpolated with gouraud,
// else the colour of the segment's end) and the part index into the record.
// is_array: LABEL_OBJECTS is an array (the no-gap bytes are then read by
// object index, else the first). Each polyline's gaps are merged in order of
// their starts. keep_gaps leaves them in the labelled records.
void JIX_igPolylineCutLabelGaps(const JIX_GR_POLYLINE_DESC *desc, JIX_GR_LABEL_INFO *info,
                                const JIX_GR_LABEL_BOX *boxes, int is_array, int keep_gaps, JIX_VPTR vertex_colors,
                                const UCHAR *nogaps, JIX_LONG64 n_nogaps, int gouraud);

// Summarises a LABEL_OBJECTS value (the variable a LABEL_OBJECTS pointer
// heap variable holds): 1, or 0 when labels is null or undefined, or when a
// single object does not exist or is a text whose strings are gone.
int JIX_igLabelObjectsInit(JIX_VPTR labels, JIX_GR_LABEL_OBJECTS *summary);

// Lays out every existing JIXgrText of the summary for dest and view, in
// object order: layouts[k] receives the k-th text's layout (null when it
// could not be laid out) and scale_pairs[2k], [2k + 1] its scale factors;
// both have room for summary->n_texts entries. Any other existing object is
// taken as a symbol. *changed is 1 when a layout was new or recomputed or a
// symbol's properties changed (FLAGS 0x1000). Returns the number of layouts.
JIX_LONG64 JIX_igPolylineLabelObjectsPrepare(JIX_VPTR labels, const JIX_GR_LABEL_OBJECTS *summary, JIX_HEAPVAR *dest,
                                             JIX_HEAPVAR *view, double *scale_pairs,
                                             struct _jix_gr_cache_entry **layouts, int *changed, int action,
                                             JIX_ERRSTATE *errstate);

// Places the labels of info along the polylines of desc: the box of each
// label (a text's from its layout, a symbol's from its position, direction
// and up vector in the record), then the gaps, the gapped connectivity, the
// gap-end vertices and colours and the part index (JIX_igPolylineCutLabelGaps).
// layouts and scale_pairs as JIX_igPolylineLabelObjectsPrepare filled them.
// Labels whose object no longer exists, or is neither a text nor a symbol,
// cut no gap. Nothing happens when labels cannot be summarised.
void JIX_igPolylinePlaceLabels(const JIX_GR_POLYLINE_DESC *desc, JIX_GR_LABEL_INFO *info, JIX_VPTR labels,
                               int keep_gaps, JIX_VPTR vertex_colors, const UCHAR *nogaps, JIX_LONG64 n_nogaps,
                               int gouraud, struct _jix_gr_cache_entry *const *layouts, const double *scale_pairs,
                               JIX_GR_SRCDEST_DATA *dest);

// Builds or clears the label information of a JIXgrPolyline from its
// LABEL_ properties (POLYLINEFLAGS 0x2 cleared, 0x4 and 0x8 set: the colours
// and the placement follow at the next update).
void JIX_igPolylineLabelInfoBuild(JIX_HEAPVAR *polyline);

// Brings a JIXgrPolyline's labels up to date for a draw on dest through
// view: the build when POLYLINEFLAGS 0x2 is set, the layouts, the placement
// when 0x8 is set. *changed (may be null) is 1 when the cached device
// polyline must be rebuilt.
void JIX_igPolylineLabelsUpdate(JIX_HEAPVAR *polyline, JIX_HEAPVAR *dest, JIX_HEAPVAR *view, int *changed,
                                int action, JIX_ERRSTATE *errstate);

// Recomputes the label colours of a JIXgrPolyline (POLYLINEFLAGS 0x4
// cleared): with LABEL_USE_VERTEX_COLOR (0x10), DATA and VERT_COLORS each
// label takes the vertex colours under it, interpolated along its segment
// ("Label colors", raising); otherwise the label record keeps none.
void JIX_igPolylineLabelColors(JIX_HEAPVAR *polyline);

}  // extern "C"
