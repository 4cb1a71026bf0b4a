// Built-in routines of image processing (image/): convolution and smoothing, warping and rebinning, region labels,
// distance maps and watersheds, the median and morphology, edge filters and thinning, the Hough and Radon transforms,
// image statistics and RIEMANN. One row per routine, functions and procedures apart, in any order (the trees sort
// them by name).
//
// Row: {code, name, minimum arguments, maximum arguments, flags, null}.
#include "image/convol.hpp"
#include "image/geom.hpp"
#include "image/houghradon.hpp"
#include "image/image_stats.hpp"
#include "image/label.hpp"
#include "image/median.hpp"
#include "image/morph_distance.hpp"
#include "image/morpholo.hpp"
#include "image/smooth.hpp"
#include "image/thin.hpp"
#include "image/watershed.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

JIX_SYSFUN_DEF2 g_functions[] = {
    // image/convol.cpp, image/smooth.cpp
    {rtn_code(fn_convol), const_cast<char *>("CONVOL"), 2, 3, kRtnKeywords, nullptr},
    {rtn_code(fn_smooth), const_cast<char *>("SMOOTH"), 2, 2, kRtnKeywords, nullptr},
    // image/geom_poly2d.cpp, image/geom_rebin.cpp
    {rtn_code(fn_poly_2d), const_cast<char *>("POLY_2D"), 3, 8, kRtnKeywords, nullptr},
    {rtn_code(fn_rebin), const_cast<char *>("REBIN"), 2, 9, kRtnKeywords, nullptr},
    // image/label.cpp, image/morph_distance.cpp, image/watershed.cpp
    {rtn_code(fn_label_region), const_cast<char *>("LABEL_REGION"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(fn_morph_distance), const_cast<char *>("MORPH_DISTANCE"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(fn_watershed), const_cast<char *>("WATERSHED"), 1, 1, kRtnKeywords, nullptr},
    // median and morphology
    {rtn_code(fn_median), const_cast<char *>("MEDIAN"), 1, 2, kRtnKeywords, nullptr},
    {rtn_code(fn_dilate), const_cast<char *>("DILATE"), 2, 5, kRtnKeywords, nullptr},
    {rtn_code(fn_erode), const_cast<char *>("ERODE"), 2, 5, kRtnKeywords, nullptr},
    // edge filters (image/smooth_edge.cpp) and thinning
    {rtn_code(fn_roberts), const_cast<char *>("ROBERTS"), 1, 1, 0, nullptr},
    {rtn_code(fn_sobel), const_cast<char *>("SOBEL"), 1, 1, 0, nullptr},
    {rtn_code(fn_prewitt), const_cast<char *>("PREWITT"), 1, 1, 0, nullptr},
    {rtn_code(fn_thin), const_cast<char *>("THIN"), 1, 1, kRtnKeywords, nullptr},
    // image/houghradon.cpp
    {rtn_code(fn_hough), const_cast<char *>("HOUGH"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(fn_radon), const_cast<char *>("RADON"), 1, 1, kRtnKeywords, nullptr},
};

JIX_SYSFUN_DEF2 g_procedures[] = {
    {rtn_code(pro_image_statistics), const_cast<char *>("IMAGE_STATISTICS"), 1, 1, kRtnKeywords, nullptr},
    {rtn_code(pro_riemann), const_cast<char *>("RIEMANN"), 3, 3, kRtnKeywords | JIX_SYSFUN_DEF_F_OBSOLETE, nullptr},
};

}  // namespace

RoutineTable image_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
