// The method routines of the interactive-tools classes, for their rows in
// it_table.cpp. argv[0] is the object.
#pragma once

#include "jix_export.h"

namespace jix {

// JIXITCOMPONENT
JIX_VPTR it_init(int argc, JIX_VPTR argv[], char *argk);
// The routines differ only in their result: those declared with JIX_VPTR hand a value back, the
// void ones do not, and the kind has to agree with how the method is called.
void it_cleanup(int argc, JIX_VPTR argv[], char *argk);
void it_restore(int argc, JIX_VPTR argv[], char *argk);
void it_update_version(int argc, JIX_VPTR argv[], char *argk);
void it_setproperty(int argc, JIX_VPTR argv[], char *argk);
void it_getproperty(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR it_getfullidentifier(int argc, JIX_VPTR argv[], char *argk);
void it_notifybridge(int argc, JIX_VPTR argv[], char *argk);
// As built in itprop.cpp, argk runs parallel to argv: one null-terminated entry for each argument,
// empty for a positional one and the keyword name otherwise. Adding an argument means adding its
// entry.
void it_registerproperty(int argc, JIX_VPTR argv[], char *argk);
void it_unregisterproperty(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR it_queryproperty(int argc, JIX_VPTR argv[], char *argk);
void it_getpropertyattribute(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR it_getpropertybyidentifier(int argc, JIX_VPTR argv[], char *argk);
// Returns nothing, unlike it_getpropertybyidentifier, so neither can stand in for the other.
void obj_getpropertybyidentifier(int argc, JIX_VPTR argv[], char *argk);
void it_setpropertybyidentifier(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR it_getpropbyname(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR it_edituserdefproperty(int argc, JIX_VPTR argv[], char *argk);
// Native code that calls _GETALLPROPERTYDESCRIPTORS by name expects object references. It reads
// any other type, or a single null reference, as no descriptors.
JIX_VPTR it_getallpropertydescriptors(int argc, JIX_VPTR argv[], char *argk);

// JIXITPROPERTYDESCRIPTOR
JIX_VPTR pd_init(int argc, JIX_VPTR argv[], char *argk);
void pd_cleanup(int argc, JIX_VPTR argv[], char *argk);
void pd_getproperty(int argc, JIX_VPTR argv[], char *argk);
void pd_setproperty(int argc, JIX_VPTR argv[], char *argk);
void pd_registerproperty(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR pd_querypropertydescriptor(int argc, JIX_VPTR argv[], char *argk);

// JIXITPARAMETERDESCRIPTOR
JIX_VPTR par_init(int argc, JIX_VPTR argv[], char *argk);
void par_cleanup(int argc, JIX_VPTR argv[], char *argk);
void par_getproperty(int argc, JIX_VPTR argv[], char *argk);
void par_setproperty(int argc, JIX_VPTR argv[], char *argk);
void par_registerpropertydescriptor(int argc, JIX_VPTR argv[], char *argk);

// JIXITPROPERTYVALUE
JIX_VPTR pv_init(int argc, JIX_VPTR argv[], char *argk);
void pv_cleanup(int argc, JIX_VPTR argv[], char *argk);
void pv_getproperty(int argc, JIX_VPTR argv[], char *argk);
void pv_setproperty(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
