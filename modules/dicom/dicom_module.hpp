// Shared state of the DICOM module: its message block, the element record's
// layout and the reader that turns a file into an element list.
#pragma once

#include <cstdint>

#include "jix_modframe.hpp"

namespace jixdicom {

extern jixmod::MessageBlock g_block;

// Byte offsets of the tags of JIXFFDICOMELEMENT, found at load.
struct ElementLayout {
  JIX_STRUCT_DEF *sdef = nullptr;
  JIX_MEMINT group = 0, element = 0, description = 0, vr = 0, length = 0, value = 0, item = 0, sequence = 0;
};
extern ElementLayout g_element;

// Byte-order bits of DICOMFLAGS.
constexpr int kImplicitLittle = 0x4, kExplicitLittle = 0x8, kImplicitBig = 0x10, kExplicitBig = 0x20;

// Reads a file into an element list (a temporary array of JIXFFDICOMELEMENT),
// copying the preamble (128 bytes) when the file has one; null when the file
// opens neither as a file with preamble and meta information nor as a bare
// data-set stream, or when it holds no element.
JIX_VPTR FFDicomReadFile(const char *path, unsigned char *preamble, int debug, int verbose, int flags);

// The module's print channel: a message line under the routine's name.
int FFDicomPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The sequence stack of reference numbers.
void FFDicomSeqReset();
void FFDicomSeqPush(int ref);
int FFDicomSeqTop();
void FFDicomSeqPop();

}  // namespace jixdicom
