/* A C client of the bridge layer in any C standard, and a C++ one: with C99
   the records' member unions have names, with C11 and later and in C++ they
   have none. The program prints where each union member and the field after
   it lie; every standard must print the same, with either compiler. */
#include <stddef.h>
#include <stdio.h>

#include "jix_bml.h"
#include "export/jix_graphics.h"
#include "export/jix_ogds.h"
#include "export/jix_ogmesa_polygon.h"
#include "export/jix_ogmesa_polyline.h"

#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L)
#define AT(record, name, member) offsetof(record, member)
#else
#define AT(record, name, member) offsetof(record, name.member)
#endif
#define SHOW(record, name, member) printf("%s %s %lu\n", #record, #member, (unsigned long)AT(record, name, member))

int main(void) {
  SHOW(JIX_GR_POINT, u, i.y);
  SHOW(JIX_GR_POINT, u, d.w);
  SHOW(JIX_DS_VECTOR_STATE, u_flags, options);
  printf("JIX_DS_VECTOR_STATE scale %lu\n", (unsigned long)offsetof(JIX_DS_VECTOR_STATE, scale));
  SHOW(JIX_DS_POLYGON_DESC, u_vertex_type, precision);
  SHOW(JIX_DS_POLYGON_DESC, u_dimension, n_coords);
  SHOW(JIX_DS_POLYGON_DESC, u_conn, connectivity);
  SHOW(JIX_DS_POLYGON_DESC, u_line_conn, line_connectivity);
  SHOW(JIX_DS_POLYGON_DESC, u_hide_count, n_part_hide);
  SHOW(JIX_DS_POLYGON_DESC, u_hide, part_hide);
  SHOW(JIX_DS_POLYGON_DESC, u_vert_colors, vertex_colors);
  SHOW(JIX_DS_POLYGON_DESC, u_tex_coords, texture_coords);
  printf("JIX_DS_POLYGON_DESC unfilled %lu\n", (unsigned long)offsetof(JIX_DS_POLYGON_DESC, unfilled));
  SHOW(JIX_DS_POLYLINE_DESC, u_vertex_type, precision);
  SHOW(JIX_DS_POLYLINE_DESC, u_dimension, n_coords);
  SHOW(JIX_DS_POLYLINE_DESC, u_conn, connectivity);
  SHOW(JIX_DS_POLYLINE_DESC, u_strip, renderer_flag);
  SHOW(JIX_DS_POLYLINE_DESC, u_polyline_ids, part_index);
  SHOW(JIX_DS_POLYLINE_DESC, u_polyline_colors, part_colors);
  SHOW(JIX_DS_POLYLINE_DESC, u_hide_count, n_part_hide);
  SHOW(JIX_DS_POLYLINE_DESC, u_hide_flags, part_hide);
  printf("sizes %lu %lu %lu %lu\n", (unsigned long)sizeof(JIX_GR_POINT), (unsigned long)sizeof(JIX_DS_VECTOR_STATE),
         (unsigned long)sizeof(JIX_DS_POLYGON_DESC), (unsigned long)sizeof(JIX_DS_POLYLINE_DESC));
  return 0;
}
