// Geometry, window and font-name routines of Device Services; the
// declarations that drivers in other modules use are in export/jix_ogds_geom.h.
#pragma once

#include "jix_export.h"
