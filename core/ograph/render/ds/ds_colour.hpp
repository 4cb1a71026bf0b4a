// Colour, dither and image routines that drivers share; the declarations
// are those at the end of export/jix_ogds.h.
#pragma once

#include "jix_export.h"
