// ASSOC file variables: records of a file read into arrays and stored from
// them, each record shaped like the array or structure array the variable
// was made with (JIX_AssocRead and JIX_AssocWrite in export/jix_files.h).
#include "jix_export.h"

#include <cstdlib>

#include "files/streams/lun.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/values/types.hpp"

namespace jix {
namespace {

// The packed length of a structure: the tags' bytes without padding.
JIX_MEMINT record_length(JIX_VPTR fv) {
  const JIX_ARRAY *a = fv->value.arr;
  // A packed structure array takes data_length bytes per element in the file, which can be less
  // than it takes in memory: with a data_length of 6 and 10 elements a record is 60 bytes,
  // whatever padding the array in memory has.
  if ((fv->flags & JIX_VAR_STRUCT) && (a->flags & JIX_ARR_PACKED)) return fv->value.s.sdef->data_length * a->n_elts;
  return a->arr_len;
}

// Records count from 0 and begin after the variable's offset: with an offset of 512 and records of
// 100 bytes, record 3 starts at byte 812. A negative record is refused before the position is
// worked out.
JIX_FILEINT record_start(JIX_VPTR fv, JIX_LONG64 record) {
  if (record < 0) JIX_Message(JIX_M_NEGASSOCOFF, MSG_LONGJMP, JIX_VarName(fv));
  return fv->value.arr->offset + record * record_length(fv);
}

// Moves one variable through the general unformatted I/O path, for the records whose bytes cannot
// be copied straight between file and memory.
void transfer(int unit, JIX_VPTR v, bool input) {
  JIX_IO_REQUEST req{};
  req.count = 1;
  req.values = &v;
  req.unit = unit;
  req.flags = input ? (JIX_IO_F_EXPR_OK | JIX_IO_F_UNFORMATTED | JIX_IO_F_INPUT | JIX_IO_MODE_UNFORM_READ)
                    : (JIX_IO_F_UNFORMATTED | JIX_IO_F_OUTPUT | JIX_IO_MODE_UNFORM_WRITE);
  req.reraise = 1;
  JIX_IOTransfer(&req);
}

// If the error state holds nothing to throw, the first call returns and an internal error is
// raised in its place; the abort keeps the promise not to return.
[[noreturn]] void raise(JIX_ERRSTATE *es) {
  JIX_MessageThrowErrstate(MSG_IO_LONGJMP, es);
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "file variable transfer failed without a message");
  std::abort();
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

// The result is a new temporary with the type and dimensions of the file variable, and it passes
// to the caller.
JIX_VPTR JIX_AssocRead(JIX_VPTR fv, JIX_LONG64 record) {
  const JIX_ARRAY *a = fv->value.arr;
  const int unit = a->file_unit;
  JIX_FileEnsureStatus(MSG_IO_LONGJMP, unit, JIX_FILE_REQ_OPEN | JIX_FILE_REQ_READ | JIX_FILE_REQ_RANDOM);
  JIX_FILE_UNIT *rec = unit_record(unit);
  JIX_VPTR out;
  JIX_MEMINT dims[JIX_MAX_ARRAY_DIM];
  for (int i = 0; i < JIX_MAX_ARRAY_DIM; ++i) dims[i] = a->dim[i];
  UCHAR *data;
  if (fv->flags & JIX_VAR_STRUCT)
    data = reinterpret_cast<UCHAR *>(JIX_MakeTempStruct(fv->value.s.sdef, a->n_dim, dims, &out, 1));
  else
    data = reinterpret_cast<UCHAR *>(JIX_MakeTempArray(fv->type, a->n_dim, dims, 0, &out));
  // From here the temporary belongs to this function, so an error in positioning or reading must
  // delete it before going on to the caller.
  try {
    JIX_FileSetPtr(unit, record_start(fv, record), 0, MSG_IO_LONGJMP);
    const bool engine = (rec->flags & (JIX_FILE_F_SWAP_ENDIAN | JIX_FILE_F_VAX_FLOAT | JIX_FILE_F_COMPRESS)) ||
                        ((fv->flags & JIX_VAR_STRUCT) && (a->flags & JIX_ARR_PACKED));
    if (engine) {
      transfer(unit, out, true);
    } else {
      LocalErrstate es(nullptr);
      // A short count is a failure, even when some elements arrived. The message is suppressed
      // during the read and kept in es, so that raise can throw it.
      if (JIX_SFileRead(data, a->elt_len, a->n_elts, rec->stream, MSG_SUPPRESS, es.get()) != a->n_elts)
        raise(es.get());
    }
  } catch (...) {
    JIX_Deltmp(out);
    throw;
  }
  return out;
}

void JIX_AssocWrite(JIX_VPTR fv, JIX_LONG64 record, JIX_VPTR value) {
  if (!(value->flags & JIX_VAR_ARRAY)) JIX_MessageVarError(JIX_M_NOSCALAR, value, MSG_LONGJMP);
  const JIX_ARRAY *a = fv->value.arr;
  const int unit = a->file_unit;
  JIX_FileEnsureStatus(MSG_IO_LONGJMP, unit, JIX_FILE_REQ_OPEN | JIX_FILE_REQ_WRITE | JIX_FILE_REQ_RANDOM);
  JIX_FILE_UNIT *rec = unit_record(unit);
  JIX_VPTR v = value;
  const bool fv_struct = fv->flags & JIX_VAR_STRUCT, value_struct = value->flags & JIX_VAR_STRUCT;
  if (fv_struct || value_struct) {
    // Two structures match when they share one definition or their definitions compare equal; a
    // structure paired with a plain array is refused.
    if (!(fv_struct && value_struct &&
          (fv->value.s.sdef == value->value.s.sdef || JIX_StructDefEqual(fv->value.s.sdef, value->value.s.sdef))))
      JIX_Message(JIX_M_CONF_STRUCT, MSG_LONGJMP, JIX_VarName(fv), JIX_VarName(value));
  } else if (value->type != fv->type) {
    v = JIX_VarTypeConvert(value, fv->type);
  }
  // Deletes the converted copy on return and on an error alike. When no conversion took place v is
  // still the caller's value, which is left alone.
  struct Free {
    JIX_VPTR v, original;
    ~Free() {
      if (v != original) JIX_Deltmp(v);
    }
  } converted{v, value};
  JIX_FileSetPtr(unit, record_start(fv, record), 0, MSG_IO_LONGJMP);
  const bool engine = (rec->flags & (JIX_FILE_F_SWAP_ENDIAN | JIX_FILE_F_VAX_FLOAT)) ||
                      (fv_struct && (a->flags & JIX_ARR_PACKED));
  if (engine) {
    transfer(unit, v, false);
    return;
  }
  const JIX_ARRAY *va = v->value.arr;
  LocalErrstate es(nullptr);
  if (JIX_SFileWrite(va->data, va->elt_len, va->n_elts, rec->stream, MSG_SUPPRESS, es.get()) != va->n_elts)
    raise(es.get());
}

}  // extern "C"
