// ASSOC file variables: records of a file read into arrays and stored from
// them, each record shaped like the array or structure array the variable
// was made with.
#pragma once

#include "jix_export.h"

extern "C" {

// The record as a new temporary array.
JIX_EXPORT JIX_VPTR JIX_AssocRead(JIX_VPTR file_var, JIX_LONG64 record);
// Stores the value's elements from the record's start.
JIX_EXPORT void JIX_AssocWrite(JIX_VPTR file_var, JIX_LONG64 record, JIX_VPTR value);

}  // extern "C"
