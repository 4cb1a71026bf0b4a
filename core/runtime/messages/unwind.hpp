// Unwinding after an error. A message raised with MSG_LONGJMP or
// MSG_IO_LONGJMP, once reported, is thrown as MessageUnwind; the innermost
// error trap (the compiler, an interpreter activation, the executive, or a
// routine that must survive errors of what it calls) catches it. Nothing else
// may catch it except to clean up and rethrow. The type is declared in the
// exported header so that modules built apart see the same type.
#pragma once

#include "export/jix_unwind.hpp"
