// The built-in routines over logical units: OPENR, OPENW, OPENU, SOCKET,
// CLOSE, FLUSH, POINT_LUN, EOF, TRUNCATE_LUN, FSTAT, VAX_FLOAT, COPY_LUN,
// SKIP_LUN, FILE_POLL_INPUT and TERMINAL_SIZE (GET_LUN and FREE_LUN are in
// files/streams/lun.cpp). Each reads its arguments and keywords, checks the units and calls the unit or stream
// operation; failures unwind with MSG_IO_LONGJMP unless a routine says
// otherwise, so that a program's ON_IOERROR handler catches them.
#pragma once

#include "jix_export.h"

namespace jix {

void ur_openr(int argc, JIX_VPTR argv[], char *argk);
void ur_openw(int argc, JIX_VPTR argv[], char *argk);
void ur_openu(int argc, JIX_VPTR argv[], char *argk);
void ur_socket(int argc, JIX_VPTR argv[], char *argk);
void ur_close(int argc, JIX_VPTR argv[], char *argk);
void ur_flush(int argc, JIX_VPTR argv[], char *argk);
void ur_point_lun(int argc, JIX_VPTR argv[], char *argk);
void ur_truncate_lun(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR ur_eof(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR ur_vax_float(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR ur_file_poll_input(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR ur_terminal_size(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR ur_fstat(int argc, JIX_VPTR argv[], char *argk);
void ur_copy_lun(int argc, JIX_VPTR argv[], char *argk);
void ur_skip_lun(int argc, JIX_VPTR argv[], char *argk);

// The session's VAX_FLOAT default: the default of the open routines'
// VAX_FLOAT keyword.
bool vax_float_default();
void set_vax_float_default(bool on);

}  // namespace jix
