// ASSOC file variables: records of a file read into arrays and stored from
// them, each record shaped like the array or structure array the variable
// was made with.
#pragma once

#include "jix_export.h"
