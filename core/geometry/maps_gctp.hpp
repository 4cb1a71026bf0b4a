// The GCTP projections: set-up and transforms for the language routines and
// for projection index 20.
#pragma once

#include "jix_export.h"

namespace jix {

// Sets up GCTP code argv[0] with zone argv[1], parameters argv[2] (up to 16)
// and spheroid argv[3] in one direction. Returns GCTP's status, or -1 for a
// code outside 0..100; with report, problems are raised as messages.
int map_gctp_init(JIX_VPTR argv[], bool forward, bool report);
// Transforms one point with code (0: the direction's last code; still 0:
// copied). Returns 1 on success.
int map_gctp_trans(double x, double y, double *out_x, double *out_y, int code, bool inverse);

void pro_map_proj_gctp_forinit(int argc, JIX_VPTR argv[], char *argk);
void pro_map_proj_gctp_revinit(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_vorn_gctp_for_init(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_vorn_gctp_rev_init(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_vorn_gctp_for_trans(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_vorn_gctp_rev_trans(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
