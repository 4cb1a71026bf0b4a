// DILATE and ERODE: binary and grey-scale morphology of images of one, two
// or three dimensions with a structuring element.
//
// Both entries run JIX_MorphApply with their own kernels. It turns the
// structuring element into the linear offsets of its nonzero elements from
// the origin and computes the region: the box of image points at which every
// offset stays inside the image. Dilation scatters (every region point that
// is a source writes the result at each offset from it); erosion gathers
// (every region point reads the image at each offset). Only region points
// are sources or are computed, so a source outside the region does nothing
// and an eroded point outside it stays 0.
//
// THRESHOLD is used whole and binary hits are counted in 32 bits, so
// structuring elements of more than 255 points count right; a THRESHOLD of
// 0 or less is none. Grey dilation takes its maxima over the full 32-bit
// candidates and then stores their low 8, 16 or 32 bits by result type, so
// the result does not depend on the order in which sources reach a point.
#pragma once

#include "jix_export.h"

// What a kernel is called with: the region (its extents and the element
// index of its first point), the image (BYTE in binary mode, ULONG in the
// grey modes), the result, the offset list and the keyword values.
typedef struct {
  JIX_MEMINT extent[3];       // the region along each dimension
  JIX_MEMINT first;           // element index of the region's first point
  JIX_MEMINT dims[3];         // the image's dimensions (1 past its own count)
  const UCHAR *image;         // the image's data
  void *result;               // the result's data, as step one made it
  int result_type;            // BYTE, UINT or ULONG
  const JIX_LONG64 *offsets;  // n element offsets of the nonzero structure elements
  JIX_MEMINT n;
  const JIX_LONG64 *values;  // their VALUES, or null
  JIX_LONG background;       // BACKGROUND
  JIX_LONG threshold;        // THRESHOLD
} JIX_MORPH_WORK;

namespace jix {

using MorphKernel = void (*)(const JIX_MORPH_WORK &work);

// The kernels of the modes: binary, grey, constrained grey.
void JIX_MorphDilateBinary(const JIX_MORPH_WORK &work);
void JIX_MorphDilateGray(const JIX_MORPH_WORK &work);
void JIX_MorphDilateConstrained(const JIX_MORPH_WORK &work);
void JIX_MorphErodeBinary(const JIX_MORPH_WORK &work);
void JIX_MorphErodeGray(const JIX_MORPH_WORK &work);

// The common routine of DILATE (erode 0) and ERODE (erode 1): kernels holds
// the kernel of each mode (null where the entry has none).
JIX_VPTR JIX_MorphApply(int argc, JIX_VPTR argv[], char *argk, const MorphKernel kernels[3], int erode);

// DILATE(Image, Structure [, X0 [, Y0 [, Z0]]]) with BACKGROUND, CONSTRAINED,
// GRAY, PRESERVE_TYPE, THRESHOLD, UINT, ULONG and VALUES; ERODE likewise
// without BACKGROUND and CONSTRAINED.
JIX_VPTR fn_dilate(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_erode(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
