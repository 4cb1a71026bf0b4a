// Colour values of graphics atoms: reading a stored BYTE colour (or one
// element of a colour array) into a JIX_GR_COLOR and back, validating and
// storing single-colour and colour-array property values in private pointer
// heap variables, making vertex-colour arrays, and interpolating colours.
// The declarations are those of export/jix_ogcolor.h.
#pragma once

#include "jix_export.h"
