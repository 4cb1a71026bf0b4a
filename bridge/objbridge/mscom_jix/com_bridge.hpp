// The COM object bridge module's pieces shared between its files: the
// instance fields of a COM object, the parameter-flags word and the value
// conversion between language variables and VARIANTs.
#pragma once

#include <cstdint>

#include "jix_export.h"
#include "jixmscomax.h"

namespace jix::mscom {

// The fields of a COM object of the language, found from JIXCOMIDISPATCH_TOP.
struct Instance {
  JIX_HEAPVAR *hv = nullptr;
  JIX_STRING *id = nullptr;      // COM_ID
  JIX_INT *id_type = nullptr;    // COM_ID_TYPE
  JIX_LONG64 *handle = nullptr;  // COM_HCOMOBJ
};
Instance InstanceOf(JIX_VPTR instance_var);
inline JIX_COM_HANDLE HandleOf(const Instance &in) {
  return reinterpret_cast<JIX_COM_HANDLE>(static_cast<intptr_t>(*in.handle));
}

// Bits of the parameter-flags word: the type information's parameter flags
// in the low half, the parameter's VARTYPE in the high half, and the marks
// this layer sets while it builds a call.
inline constexpr uint32_t kFlagIn = 0x1;
inline constexpr uint32_t kFlagOut = 0x2;
inline constexpr uint32_t kFlagOpt = 0x10;
inline constexpr uint32_t kFlagHasDefault = 0x20;
inline constexpr uint32_t kMarkSafeArray = 0x2000;
inline constexpr uint32_t kMarkByRefStorage = 0x4000;
inline constexpr uint32_t kMarkSupplied = 0x8000;
inline constexpr uint32_t kDeclArray = 0x20000000;
inline constexpr uint32_t kDeclByRef = 0x40000000;
inline VARTYPE DeclaredType(uint32_t word) { return VARTYPE((word >> 16) & 0x9FFF); }
inline bool OutOnly(uint32_t word) { return (word & 3) == kFlagOut; }

// Type mappings between language types and VARTYPEs.
VARTYPE JIX_ComVarTypeOfType(int type);
int JIX_ComTypeOfVarType(VARTYPE vt);  // JIX_TYP_UNDEF: none
int JIX_ComVarTypeSize(VARTYPE vt);
int JIX_ComEventTypeOfVarType(VARTYPE vt);

// The memory of one call, freed as a whole when the call ends.
void *JIX_ComCallMemAlloc(JIX_MEMINT bytes);
void JIX_ComCallMemFree();

int JIX_ComMarkSupplied(int given, uint32_t *words, int required, int optional, int n_skip, const JIX_LONG *skip);
// What JIX_ComVariantFromValue and JIX_ComBuildArguments give for an array
// where the parameter takes one value (besides 1 for done, 0 for failed).
inline constexpr int kArgumentMismatch = -1;
// Builds the arguments; on kArgumentMismatch arg_error (when given) holds
// the index of the argument's slot, as IDispatch::Invoke reports one.
int JIX_ComBuildArguments(JIX_COM_HANDLE handle, int given, JIX_VPTR *argv, DISPPARAMS *params, uint32_t *words,
                          int entries, const char *name, int invoke_kind, int32_t *arg_error = nullptr);
int JIX_ComVariantFromValue(JIX_COM_HANDLE handle, JIX_VPTR v, VARIANT *dest, uint32_t word, uint32_t *marks);
int JIX_ComSafeArrayFromArray(JIX_COM_HANDLE handle, JIX_VPTR v, VARIANT *dest, VARTYPE vt);
void JIX_ComCopyBack(int given, JIX_VPTR *argv, DISPPARAMS *params, uint32_t *words, int entries);
void JIX_ComFreeSafeArrayElements(VARIANT *v);
int JIX_ComValueFromVariant(VARIANT *v, JIX_VPTR dest, uint32_t word);
int JIX_ComArrayFromSafeArray(JIX_VPTR dest, VARIANT *v);
JIX_HVID JIX_ComPointerFromSafeArray(VARIANT *v);
// One event argument as a language value in dest: an array as a pointer to
// a new array, the other types as for results; 0 when it has no value
// (64-bit integers and unknown interfaces among them).
int JIX_ComEventValue(VARIANT *v, JIX_VPTR dest);

// Imported interfaces: a temporary object reference, or null.
JIX_VPTR JIX_ComImportIDispatch(void *iface);

}  // namespace jix::mscom

// The event callbacks handed to the COM host library, exported under their
// names so that a host of the module that fires events itself can call
// them: the description of an event (an anonymous event structure, null on
// failure) and the delivery of one firing as an event of the widget (1), or
// its drop (0: another thread than the main one, no such widget, no
// description).
extern "C" __attribute__((visibility("default"))) void *JIX_ComEventDescribe(char **names, int32_t *vartypes,
                                                                             int32_t count);
extern "C" __attribute__((visibility("default"))) int JIX_ComEventDeliver(void *description, int32_t widget_id,
                                                                          DISPID id, const char *name, VARIANT *args,
                                                                          int32_t count);
