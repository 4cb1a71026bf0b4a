/*
 * Object graphics for native code: the instance views of the built-in
 * classes, the matrix manager, colour values and the Device Services table
 * with its device context.
 */
#ifndef JIX_EXPORT_OGRAPH_H
#define JIX_EXPORT_OGRAPH_H

#include "export/jix_ogclass.h"
#include "export/jix_ogmatrix.h"
#include "export/jix_ogcolor.h"
#include "export/jix_ogpalette.h"
#include "export/jix_ogds.h"
#include "export/jix_oggraphic.h"

#endif
