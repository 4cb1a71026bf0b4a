/*
 * Object graphics for native code: the instance views of the built-in
 * classes, the matrix manager, colour values, views and the Device Services table
 * with its device context, and the destinations' device cache.
 */
#ifndef JIX_EXPORT_OGRAPH_H
#define JIX_EXPORT_OGRAPH_H

#include "export/jix_ogclass.h"
#include "export/jix_ogmatrix.h"
#include "export/jix_ogcolor.h"
#include "export/jix_ogpalette.h"
#include "export/jix_ogds.h"
#include "export/jix_ogds_geom.h"
#include "export/jix_oggraphic.h"
#include "export/jix_ogmodel.h"
#include "export/jix_ogview.h"
#include "export/jix_ogshader.h"
#include "export/jix_ogdata.h"
#include "export/jix_ogdest.h"
#include "export/jix_ogmesa_polygon.h"
#include "export/jix_ogmesa_polyline.h"
#include "export/jix_ogmesa_dev.h"
#include "export/jix_gatoms.h"
#include "export/jix_ftglyph.h"

#endif
