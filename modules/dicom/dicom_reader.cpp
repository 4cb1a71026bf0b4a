// The reading core: a DICOM file opened with the CTN library becomes an
// element list, one record per data element in file order, sequences
// flattened behind their SQ record, multi-frame pixel data one record per
// frame.
//
// The installed CTN headers (ctn-dev 3.2.0) do not declare the library's
// group and element records, so the walks go through the public element
// functions: DCM_GetFirstElement/DCM_GetNextElement give the elements of an
// object in group and element order, and DCM_GetSequenceList gives an SQ
// element's items. Each walk takes the object's elements (and an SQ's item
// objects) into a vector before it reads any value, so a value read through
// DCM_GetElementValue, which moves the library's list positions, cannot
// disturb the walk's order. DCM_OpenFile takes three arguments in this
// version.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include "dicom.h"
#include "condition.h"
#include "lst.h"
#include "dicom_objects.h"
}

#include "dicom_module.hpp"
#include "dicom_prescan.hpp"

namespace jixdicom {

ElementLayout g_element;

namespace {

constexpr DCM_TAG kPixelData = DCM_MAKETAG(0x7FE0, 0x0010);
constexpr DCM_TAG kNumberOfFrames = DCM_MAKETAG(0x0028, 0x0008);
constexpr size_t kMaxText = 65534;
// The frames of one pixel-data element take at most this many bytes per
// stored byte, and this many more.
constexpr uint64_t kFrameBytesPerStoredByte = 16;
constexpr uint64_t kFrameBytesSlack = 65536;
constexpr unsigned long kMaxUnboundedFrames = 65535;

// ---- VR codes ----------------------------------------------------------------

// The element list's VR codes; the installed library numbers some VRs
// differently (it has OF, UN and UT), so its codes are mapped onto these.
enum Vr {
  AE = 0,
  AS,
  AT,
  CS,
  DA,
  DD,
  DS,
  FD,
  FL,
  IS,
  LO,
  LT,
  OT,
  SH,
  SL,
  SQ,
  SS,
  ST,
  TM,
  UI,
  UL,
  V21,
  US,
  UK,
  RT,
  BLANK,
  PN,
  OB,
  OW,
  DT,
  DOT,
  OTHER
};
const char *const kVrNames[] = {"AE", "AS", "AT", "CS", "DA", "DD", "DS", "FD", "FL", "IS", "LO",
                                "LT", "OT", "SH", "SL", "SQ", "SS", "ST", "TM", "UI", "UL", "",
                                "US", "UK", "RT", "  ", "PN", "OB", "OW", "DT", "."};

Vr vr_of(DCM_VALUEREPRESENTATION r) {
  switch (r) {
    case DCM_AE: return AE;
    case DCM_AS: return AS;
    case DCM_AT: return AT;
    case DCM_CS: return CS;
    case DCM_DA: return DA;
    case DCM_DD: return DD;
    case DCM_DS: return DS;
    case DCM_FD: return FD;
    case DCM_FL: return FL;
    case DCM_IS: return IS;
    case DCM_LO: return LO;
    case DCM_LT: return LT;
    case DCM_OT: return OT;
    case DCM_OF: return V21;
    case DCM_SH: return SH;
    case DCM_SL: return SL;
    case DCM_SQ: return SQ;
    case DCM_SS: return SS;
    case DCM_ST: return ST;
    case DCM_TM: return TM;
    case DCM_UI: return UI;
    case DCM_UL: return UL;
    case DCM_UN: return UK;
    case DCM_US: return US;
    case DCM_RET: return RT;
    case DCM_CTX: return BLANK;
    case DCM_PN: return PN;
    case DCM_OB: return OB;
    case DCM_OW: return OW;
    case DCM_DT: return DT;
    case DCM_DLM: return DOT;
    default: return OTHER;
  }
}
const char *vr_name(Vr v) { return v <= DOT ? kVrNames[v] : ""; }

bool is_text(Vr v) {
  switch (v) {
    case AE:
    case AS:
    case CS:
    case DA:
    case DS:
    case IS:
    case LO:
    case LT:
    case SH:
    case ST:
    case TM:
    case UI:
    case PN:
    case DT: return true;
    default: return false;
  }
}
bool is_bytes(Vr v) { return v == OT || v == V21 || v == UK || v == RT || v == OB || v == OW; }

// ---- Compression table ---------------------------------------------------------

struct Compression {
  char uid[65];
  char name[80];
};
const Compression kCompressions[] = {
    {"1.2.840.10008.1.2.4.50", "JPEG Baseline (Process 1)"},
    {"1.2.840.10008.1.2.4.51", "JPEG Extended (Process 2 & 4)"},
    {"1.2.840.10008.1.2.4.52", "JPEG Extended (Process 3 & 5"},
    {"1.2.840.10008.1.2.4.53", "JPEG Spectral Selection, Non-Hierarchical (Process 6 & 8)"},
    {"1.2.840.10008.1.2.4.54", "JPEG Spectral Selection, Non-Hierarchical (Process 7 & 9)"},
    {"1.2.840.10008.1.2.4.55", "JPEG Full Progression, Non-Hierarchical (Process 10 & 12)"},
    {"1.2.840.10008.1.2.4.56", "JPEG Full Progression, Non-Hierarchical (Process 11 & 13)"},
    {"1.2.840.10008.1.2.4.57", "JPEG Lossless, Non-Hierarchical (Process 14)"},
    {"1.2.840.10008.1.2.4.58", "JPEG Lossless, Non-Hierarchical (Process 15)"},
    {"1.2.840.10008.1.2.4.59", "JPEG Extended, Hierarchical (Process 16 & 18)"},
    {"1.2.840.10008.1.2.4.60", "JPEG Extended, Hierarchical (Process 17 & 19)"},
    {"1.2.840.10008.1.2.4.61", "JPEG Spectral Selection, Hierarchical (Process 20 & 22)"},
    {"1.2.840.10008.1.2.4.62", "JPEG Spectral Selection, Hierarchical (Process 21 & 23)"},
    {"1.2.840.10008.1.2.4.63", "JPEG Full Progression, Hierarchical (Process 24 & 26)"},
    {"1.2.840.10008.1.2.4.64", "JPEG Full Progression, Hierarchical (Process 25 & 27)"},
    {"1.2.840.10008.1.2.4.65", "JPEG Lossless, Hierarchical (Process 28)"},
    {"1.2.840.10008.1.2.4.66", "JPEG Lossless, Hierarchical (Process 29)"},
    {"1.2.840.10008.1.2.4.70", "JPEG Lossless, Non-Hierarchical, First Order Prediction (Process 14)"},
    {"1.2.840.10008.1.2.5", "RLE Lossless"},
};

// ---- Conditions ------------------------------------------------------------------

CTNBOOLEAN print_condition(CONDITION code, char *text);

void dump_conditions() {
  COND_ExtractConditions(reinterpret_cast<CTNBOOLEAN (*)()>(reinterpret_cast<void (*)()>(print_condition)));
}
void clear_conditions() { COND_PopCondition(TRUE); }

const char *condition_name(CONDITION c) {
  switch (c) {
    case DCM_NULLOBJECT: return "DCM_NULLOBJECT";
    case DCM_ILLEGALOBJECT: return "DCM_ILLEGALOBJECT";
    case DCM_ELEMENTNOTFOUND: return "DCM_ELEMENTNOTFOUND";
    case DCM_GETINCOMPLETE: return "DCM_GETINCOMPLETE";
    case DCM_ILLEGALCONTEXT: return "DCM_ILLEGALCONTEXT";
    case DCM_CANNOTGETSEQUENCEVALUE: return "DCM_CANNOTGETSEQUENCEVALUE";
    default: return nullptr;
  }
}

// ---- Sequence stack ------------------------------------------------------------------

constexpr int kSeqDepth = 99;
int g_seq[kSeqDepth + 1] = {-1};
int g_seq_n = 0;  // entries above the base

// ---- Object access -------------------------------------------------------------------

std::vector<DCM_ELEMENT *> elements_of(DCM_OBJECT **obj) {
  std::vector<DCM_ELEMENT *> out;
  DCM_ELEMENT *e = nullptr;
  if (DCM_GetFirstElement(obj, &e) == DCM_NORMAL) {
    while (e) {
      out.push_back(e);
      if (DCM_GetNextElement(obj, &e) != DCM_NORMAL) break;
    }
  }
  clear_conditions();
  return out;
}

// Whether the library stored e as a sequence, its value a list of items.
// The VR alone does not say so: the library keeps the VR the file gives, but
// a group length (element 0000) is always its own four-byte value, whatever
// the file calls it, and its value is then no list.
bool holds_items(const DCM_ELEMENT *e) {
  return e->representation == DCM_SQ && DCM_TAG_ELEMENT(e->tag) != 0x0000 && e->d.sq != nullptr;
}

std::vector<DCM_OBJECT *> items_of(DCM_ELEMENT *e) {
  std::vector<DCM_OBJECT *> out;
  if (!holds_items(e)) return out;
  LST_HEAD *list = e->d.sq;
  if (!list) return out;
  for (auto *item = static_cast<DCM_SEQUENCE_ITEM *>(LST_Head(&list)); item;
       item = static_cast<DCM_SEQUENCE_ITEM *>(LST_Next(&list)))
    out.push_back(item->object);
  return out;
}

// An element asking for at most n bytes of the value of tag into buf.
DCM_ELEMENT value_request(DCM_TAG tag, DCM_VALUEREPRESENTATION vr, void *buf, U32 n) {
  DCM_ELEMENT e{};
  e.tag = tag;
  e.representation = vr;
  e.length = n;
  e.d.ot = buf;
  return e;
}

// Reads a value of at most n bytes into buf; the returned length or -1.
long read_value(DCM_OBJECT **obj, DCM_TAG tag, DCM_VALUEREPRESENTATION vr, void *buf, U32 n, CONDITION *cond) {
  DCM_ELEMENT e = value_request(tag, vr, buf, n);
  U32 got = 0;
  void *ctx = nullptr;
  *cond = DCM_GetElementValue(obj, &e, &got, &ctx);
  return (*cond == DCM_NORMAL || *cond == DCM_GETINCOMPLETE) ? static_cast<long>(std::min(got, n)) : -1;
}

unsigned read_us(DCM_OBJECT **obj, unsigned group, unsigned element, unsigned fallback, int verbose) {
  unsigned short v = 0;
  CONDITION cond;
  DCM_TAG tag = DCM_MAKETAG(group, element);
  if (read_value(obj, tag, DCM_US, &v, sizeof v, &cond) == static_cast<long>(sizeof v)) return v;
  dump_conditions();
  clear_conditions();
  if (verbose) FFDicomPrintf("DCM_GetElementValue failed for %x.\n", tag);
  return fallback;
}

// The pixel data's frame count: the Number of Frames (1 when absent, 0 or
// unreadable), taken in full but never more than the pixel data's bytes, so
// that every frame has at least one byte (at most 65535 when the data's
// length is not known). The count walk and the build walk both use it, so
// they agree.
unsigned long frame_count(DCM_OBJECT **obj, int verbose, U32 *size_out, bool quiet_missing) {
  char text[13] = {0};
  CONDITION cond;
  unsigned long frames = 1;
  long got = read_value(obj, kNumberOfFrames, DCM_IS, text, 12, &cond);
  if (got >= 0) {
    text[std::min<long>(got, 12)] = 0;
    frames = std::strtoul(text, nullptr, 10);
    if (frames == 0) frames = 1;
  } else if (cond == DCM_ELEMENTNOTFOUND && quiet_missing) {
    clear_conditions();
  } else {
    if (verbose) {
      dump_conditions();
      FFDicomPrintf("DCM_GetElementValue failed for %x (%d).\n", kNumberOfFrames, static_cast<int>(cond));
      if (const char *n = condition_name(cond)) FFDicomPrintf("%s\n", n);
    }
    clear_conditions();
  }
  U32 size = 0;
  if (DCM_GetElementSize(obj, kPixelData, &size) != DCM_NORMAL) {
    dump_conditions();
    clear_conditions();
    if (verbose) FFDicomPrintf("DCM_GetElementSize failed for %x.\n", kPixelData);
    size = 0;
  }
  if (size != 0 && size != 0xFFFFFFFFu)
    frames = std::min<unsigned long>(frames, size);
  else
    frames = std::min<unsigned long>(frames, kMaxUnboundedFrames);
  if (size_out) *size_out = size;
  return frames;
}

// Whether frames arrays of elt_bytes bytes per element, with dim giving
// their shape, stay within what the pixel data's stored bytes can fill: a
// few bits per element (a bitmap in 16-bit elements) and a small image from
// data of undefined length pass, a frame the file cannot hold does not.
bool frames_fit(const JIX_MEMINT *dim, int rank, size_t elt_bytes, unsigned long frames, U32 size) {
  uint64_t stored = (size == 0xFFFFFFFFu) ? 0 : size;
  uint64_t limit = kFrameBytesPerStoredByte * stored + kFrameBytesSlack;
  uint64_t bytes = elt_bytes;
  for (int i = 0; i < rank; ++i) {
    bytes *= static_cast<uint64_t>(dim[i]);  // each at most 65535: no wrap
    if (bytes > limit) return false;
  }
  return frames == 0 || bytes <= limit / frames;
}

// ---- Debug dump -------------------------------------------------------------------------

void dump_element(DCM_ELEMENT *e, Vr v, bool build) {
  FFDicomPrintf("%04x %04x %8d ", DCM_TAG_GROUP(e->tag), DCM_TAG_ELEMENT(e->tag), static_cast<int>(e->length));
  FFDicomPrintf("//%31s//", e->description);
  if (!e->d.ot && e->tag != kPixelData) {
    if (!build)
      FFDicomPrintf("Data on disk\n");
    else
      FFDicomPrintf("\n");
    return;
  }
  if (is_text(v)) {
    char text[128];
    size_t n = std::min<size_t>(e->length, 127);
    std::memcpy(text, e->d.string, n);
    text[n] = 0;
    FFDicomPrintf("%s\n", text);
  } else if ((v == AT || v == UL || v == SL) && e->length >= 4) {
    FFDicomPrintf("%8x %d\n", static_cast<unsigned>(*e->d.ul), static_cast<int>(*e->d.sl));
  } else if (v == SS && e->length >= 2) {
    FFDicomPrintf("%4x %d\n", static_cast<unsigned>(static_cast<unsigned short>(*e->d.ss)), *e->d.ss);
  } else if (v == US && e->length >= 2) {
    FFDicomPrintf("%4x %d\n", *e->d.us, *e->d.us);
  } else if (build && v == FD && e->length >= 8) {
    double d;
    std::memcpy(&d, e->d.ot, sizeof d);
    FFDicomPrintf("Double FP: %f. \n", d);
  } else if (build && v == FL && e->length >= 4) {
    float f;
    std::memcpy(&f, e->d.ot, sizeof f);
    FFDicomPrintf("Single FP: %f. \n", f);
  } else if (v == SQ) {
    FFDicomPrintf("SEQUENCE\n");
  } else if (v == DD && build) {
    FFDicomPrintf("Unimplemented for tag: %x. \n", e->tag);
  } else if (v == DD || v == FD || v == FL || is_bytes(v)) {
    FFDicomPrintf(build ? "\n" : "Unimplemented\n");
  } else {
    if (build)
      FFDicomPrintf("Some unimplemented logic if here for %x.\n", e->tag);
    else
      FFDicomPrintf("Some unimplemented logic if here\n");
  }
}

void dump_object_header(DCM_OBJECT **obj, int debug, int verbose) {
  unsigned long size = 0;
  if (debug && DCM_GetObjectSize(obj, &size) == DCM_NORMAL)
    FFDicomPrintf("Object size: %ld\n", static_cast<long>(size));
  clear_conditions();
  (void)verbose;
}

// ---- Values ---------------------------------------------------------------------------------

// Places a value in a new pointer heap variable; its identifier.
JIX_HVID hold(JIX_VPTR tmp) {
  JIX_HEAPVAR *hv = nullptr;
  try {
    hv = JIX_HeapVarNew(JIX_TYP_PTR, tmp, JIX_HEAPVAR_NEW_STEAL, MSG_LONGJMP);
  } catch (...) {
    JIX_Deltmp(tmp);
    throw;
  }
  JIX_Deltmp(tmp);
  return hv ? hv->hvid : 0;
}

JIX_HVID numeric_value(DCM_ELEMENT *e, int type, size_t size) {
  size_t n = std::min<size_t>(e->multiplicity, e->length / size);
  if (n == 0 || !e->d.ot) return 0;
  JIX_VPTR tmp = nullptr;
  if (n == 1) {
    tmp = JIX_Gettmp();
    tmp->type = static_cast<UCHAR>(type);
    std::memcpy(&tmp->value, e->d.ot, size);
  } else {
    char *data = JIX_MakeTempVector(type, static_cast<JIX_MEMINT>(n), JIX_ARR_FILL_NONE, &tmp);
    std::memcpy(data, e->d.ot, n * size);
  }
  return hold(tmp);
}

JIX_HVID text_value(DCM_ELEMENT *e) {
  if (!e->d.string) return 0;
  size_t n = std::min<size_t>(e->length, kMaxText);
  std::string text(e->d.string, strnlen(e->d.string, n));
  return hold(JIX_StrToSTRING(text.c_str()));
}

JIX_HVID bytes_value(DCM_OBJECT **obj, DCM_ELEMENT *e, bool from_library) {
  if (e->length == 0 || e->length == 0xFFFFFFFFu) return 0;
  JIX_VPTR tmp = nullptr;
  char *data = JIX_MakeTempVector(JIX_TYP_BYTE, e->length, JIX_ARR_FILL_ZERO, &tmp);
  if (from_library) {
    CONDITION cond;
    read_value(obj, e->tag, e->representation, data, e->length, &cond);
    if (cond != DCM_NORMAL && cond != DCM_GETINCOMPLETE) {
      dump_conditions();
      clear_conditions();
    }
  } else {
    std::memcpy(data, e->d.ot, e->length);
  }
  return hold(tmp);
}

// ---- Walks ------------------------------------------------------------------------------------

struct Walk {
  int debug, verbose;
  char *list = nullptr;    // records of the list
  JIX_MEMINT elt_len = 0;  // bytes per record
  JIX_MEMINT n = 0;        // records in the list: the bound of the cursor
  JIX_MEMINT cursor = 0;
  int counter = 0;
};

void count_elements(DCM_OBJECT **obj, long *count, int debug, int verbose) {
  if (debug) FFDicomPrintf("\nDCM Count Elements\n");
  dump_object_header(obj, debug, verbose);
  unsigned group = 0x10000;
  for (DCM_ELEMENT *e : elements_of(obj)) {
    ++*count;
    Vr v = vr_of(e->representation);
    if (debug) {
      if (DCM_TAG_GROUP(e->tag) != group) {
        group = DCM_TAG_GROUP(e->tag);
        FFDicomPrintf("Group: %04x, Length: %8d\n", group, 0);
      }
      dump_element(e, v, false);
    }
    if (!e->d.ot && e->tag != kPixelData) continue;
    if (v == SQ) {
      if (debug) FFDicomPrintf("DCM Dump Sequence\n");
      for (DCM_OBJECT *item : items_of(e)) count_elements(&item, count, debug, verbose);
      if (debug) FFDicomPrintf("DCM Dump Sequence Complete\n");
    } else if ((v == OB || v == OW) && e->tag == kPixelData) {
      *count += static_cast<long>(frame_count(obj, verbose, nullptr, false)) - 1;
    }
  }
  if (debug) FFDicomPrintf("DCM Count Elements Complete\n\n");
}

char *record(Walk &w) { return w.list + w.cursor * w.elt_len; }

void fill(Walk &w, DCM_ELEMENT *e, Vr v, U32 length) {
  char *r = record(w);
  const ElementLayout &L = g_element;
  *reinterpret_cast<JIX_LONG *>(r + L.group) = DCM_TAG_GROUP(e->tag);
  *reinterpret_cast<JIX_LONG *>(r + L.element) = DCM_TAG_ELEMENT(e->tag);
  *reinterpret_cast<JIX_LONG *>(r + L.length) = static_cast<JIX_LONG>(length);
  JIX_StrStore(reinterpret_cast<JIX_STRING *>(r + L.vr), vr_name(v));
  char description[sizeof e->description + 1];
  std::memcpy(description, e->description, sizeof e->description);
  description[sizeof e->description] = 0;
  JIX_StrStore(reinterpret_cast<JIX_STRING *>(r + L.description), description);
  *reinterpret_cast<JIX_LONG *>(r + L.item) = FFDicomSeqTop();
  *reinterpret_cast<JIX_LONG *>(r + L.sequence) = FFDicomSeqTop();
  *reinterpret_cast<JIX_HVID *>(r + L.value) = 0;
}

void set_value(Walk &w, JIX_HVID id) { *reinterpret_cast<JIX_HVID *>(record(w) + g_element.value) = id; }
void advance(Walk &w) {
  ++w.cursor;
  ++w.counter;
}

// Reads len bytes of the pixel data's next run: as much as the array holds
// goes into it, the rest is read into a bounded scratch and dropped, so a
// frame longer than its array never writes past it.
bool read_run(DCM_OBJECT **obj, void **ctx, bool *done, char *dest, JIX_MEMINT room, U32 len, int verbose) {
  auto step = [&](void *buf, U32 n) {
    if (*done || n == 0) return true;
    DCM_ELEMENT e = value_request(kPixelData, DCM_OB, buf, n);
    U32 got = 0;
    CONDITION cond = DCM_GetElementValue(obj, &e, &got, ctx);
    if (cond == DCM_NORMAL) {
      *done = true;
      return true;
    }
    if (cond == DCM_GETINCOMPLETE) return true;
    dump_conditions();
    clear_conditions();
    if (verbose) FFDicomPrintf("DCM_GetElementValue failed for %x.\n", kPixelData);
    *done = true;
    return false;
  };
  U32 direct = static_cast<U32>(std::min<JIX_MEMINT>(room, len));
  if (!step(dest, direct)) return false;
  std::vector<char> scratch;
  for (U32 left = len - direct; left > 0 && !*done;) {
    U32 n = std::min<U32>(left, 1u << 16);
    scratch.resize(n);
    if (!step(scratch.data(), n)) return false;
    left -= n;
  }
  return true;
}

void pixel_frames(Walk &w, DCM_OBJECT **obj, DCM_ELEMENT *e, Vr v) {
  U32 size = 0;
  unsigned long frames = frame_count(obj, w.verbose, &size, true);
  if (size == 0 || size == 0xFFFFFFFFu)
    FFDicomPrintf("This image has an undefined length and may not be read properly.\n");
  U32 frame_len = (size == 0xFFFFFFFFu) ? 0 : static_cast<U32>(size / frames);
  unsigned rows = read_us(obj, 0x0028, 0x0010, 0, w.verbose);
  unsigned cols = read_us(obj, 0x0028, 0x0011, 0, w.verbose);
  unsigned samples = read_us(obj, 0x0028, 0x0002, 1, w.verbose);
  unsigned planar = samples > 1 ? read_us(obj, 0x0028, 0x0006, 0, w.verbose) : 0;
  (void)read_us(obj, 0x0028, 0x0100, 0, w.verbose);  // Bits Allocated: read, changes nothing
  unsigned representation = read_us(obj, 0x0028, 0x0103, 0, w.verbose);
  JIX_MEMINT dim[3];
  int rank;
  if (samples <= 1) {
    rank = 2;
    dim[0] = cols;
    dim[1] = rows;
  } else if (planar == 1) {
    rank = 3;
    dim[0] = cols;
    dim[1] = rows;
    dim[2] = samples;
  } else {
    rank = 3;
    dim[0] = samples;
    dim[1] = cols;
    dim[2] = rows;
  }
  int type = v == OB ? JIX_TYP_BYTE : representation == 1 ? JIX_TYP_INT : JIX_TYP_UINT;
  bool shaped = rows > 0 && cols > 0;
  // Refused before anything is made: an array the stored bytes could never
  // fill would only take the memory its description claims.
  if (shaped && !frames_fit(dim, rank, v == OB ? 1 : 2, frames, size)) {
    FFDicomPrintf(
        "Rows %u, Columns %u and Samples per Pixel %u ask for frames far larger than the %lu bytes of "
        "pixel data; the frames are not read.\n",
        rows, cols, samples, static_cast<unsigned long>(size == 0xFFFFFFFFu ? 0 : size));
    shaped = false;
  }
  void *ctx = nullptr;
  bool done = false;
  for (unsigned long f = 0; f < frames && w.cursor < w.n; ++f) {
    fill(w, e, v, frame_len);
    if (shaped) {
      JIX_VPTR tmp = nullptr;
      char *data = JIX_MakeTempArray(type, rank, dim, JIX_ARR_FILL_ZERO, &tmp);
      JIX_MEMINT room = tmp->value.arr->arr_len;
      try {
        read_run(obj, &ctx, &done, data, room, frame_len, w.verbose);
      } catch (...) {
        JIX_Deltmp(tmp);
        throw;
      }
      set_value(w, hold(tmp));
    }
    advance(w);
  }
}

void build_list(Walk &w, DCM_OBJECT **obj) {
  if (w.debug) FFDicomPrintf("\nDCM Create Element List\n");
  dump_object_header(obj, w.debug, w.verbose);
  if (w.counter == 0) {
    FFDicomSeqReset();
    DCM_FILE_META *meta = nullptr;
    CONDITION cond = DCM_GetFileMeta(obj, &meta);
    if (cond == DCM_NORMAL && meta) {
      for (const Compression &c : kCompressions)
        if (std::strcmp(meta->transferSyntaxUID, c.uid) == 0) {
          FFDicomPrintf("This file uses the following compression type for its image(s): %s\n", c.name);
          FFDicomPrintf("** Unable to handle compressed data!!! **\n");
          break;
        }
      DCM_FreeFileMeta(&meta);
    } else if (cond == DCM_ELEMENTNOTFOUND) {
      if (w.verbose) dump_conditions();
    } else {
      dump_conditions();
    }
    clear_conditions();
  }
  unsigned group = 0x10000;
  for (DCM_ELEMENT *e : elements_of(obj)) {
    if (w.cursor >= w.n) break;  // the count is the bound
    Vr v = vr_of(e->representation);
    if (w.debug) {
      if (DCM_TAG_GROUP(e->tag) != group) {
        group = DCM_TAG_GROUP(e->tag);
        FFDicomPrintf("Group: %04x, Length: %8d\n", group, 0);
      }
      dump_element(e, v, true);
    }
    if ((v == OB || v == OW) && e->tag == kPixelData) {
      pixel_frames(w, obj, e, v);
      continue;
    }
    fill(w, e, v, e->length);
    if (!e->d.ot) {
      if (w.verbose) FFDicomPrintf("Data on disk for tag %x.\n", e->tag);
      advance(w);
      continue;
    }
    JIX_HVID id = 0;
    switch (v) {
      case AT:
      case UL: id = numeric_value(e, JIX_TYP_ULONG, 4); break;
      case FD: id = numeric_value(e, JIX_TYP_DOUBLE, 8); break;
      case FL: id = numeric_value(e, JIX_TYP_FLOAT, 4); break;
      case SL: id = numeric_value(e, JIX_TYP_LONG, 4); break;
      case SS: id = numeric_value(e, JIX_TYP_INT, 2); break;
      case US: id = numeric_value(e, JIX_TYP_UINT, 2); break;
      case DD: id = bytes_value(obj, e, false); break;
      case OT:
      case V21:
      case UK:
      case RT:
      case OB:
      case OW: id = bytes_value(obj, e, true); break;
      default:
        if (is_text(v)) id = text_value(e);
        break;
    }
    set_value(w, id);
    if (v == SQ) {
      FFDicomSeqPush(w.counter);
      advance(w);
      if (w.debug) FFDicomPrintf("DCM Dump Sequence\n");
      for (DCM_OBJECT *item : items_of(e)) build_list(w, &item);
      if (w.debug) FFDicomPrintf("DCM Dump Sequence Complete\n");
      FFDicomSeqPop();
      continue;
    }
    advance(w);
  }
  if (w.debug) FFDicomPrintf("DCM Create Element List Complete\n\n");
}

struct OpenObject {
  DCM_OBJECT *obj = nullptr;
  ~OpenObject() { close(); }
  void close() {
    if (obj) DCM_CloseObject(&obj);
    obj = nullptr;
  }
};

}  // namespace

// ---- Print channel -------------------------------------------------------------------------

int FFDicomPrintf(const char *format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n < 0) return 0;
  if (n > 1023) n = 1023;
  g_block.raise(0, MSG_RET, buf);
  return n;
}

namespace {
CTNBOOLEAN print_condition(CONDITION code, char *text) {
  FFDicomPrintf("Condition %08x, %s\n", static_cast<unsigned>(code), text ? text : "");
  return TRUE;
}
}  // namespace

void FFDicomSeqReset() {
  g_seq[0] = -1;
  g_seq_n = 0;
}
void FFDicomSeqPush(int ref) {
  if (g_seq_n == kSeqDepth)
    g_seq[g_seq_n] = ref;
  else
    g_seq[++g_seq_n] = ref;
}
int FFDicomSeqTop() { return g_seq[g_seq_n]; }
void FFDicomSeqPop() {
  if (g_seq_n > 0) --g_seq_n;
}

JIX_VPTR FFDicomReadFile(const char *path, unsigned char *preamble, int debug, int verbose, int flags) {
  unsigned long order = (flags & kImplicitLittle)   ? DCM_ORDERLITTLEENDIAN
                        : (flags & kExplicitLittle) ? DCM_EXPLICITLITTLEENDIAN
                        : (flags & kImplicitBig)    ? DCM_ORDERBIGENDIAN
                        : (flags & kExplicitBig)    ? DCM_EXPLICITBIGENDIAN
                                                    : DCM_ORDERLITTLEENDIAN;
  unsigned long options = order | DCM_ACCEPTVRMISMATCH | DCM_PART10FILE;
  DCM_Debug(debug ? TRUE : FALSE);
  if (debug) FFDicomPrintf("DICOM File: %s\n", path);
  // Each open is preceded by a check of the bytes in the way that open reads
  // them; a file the library could not read safely counts as one that does
  // not open.
  ScanMode mode{true, order == DCM_ORDERBIGENDIAN || order == DCM_EXPLICITBIGENDIAN, order == DCM_ORDERBIGENDIAN};
  auto open = [&](DCM_OBJECT **obj) -> CONDITION {
    bool sound = FFDicomStreamIsSound(path, mode);
    clear_conditions();
    if (!sound) return DCM_FILEOPENFAILED;
    return DCM_OpenFile(path, options, obj);
  };
  OpenObject o;
  CONDITION cond = open(&o.obj);
  if (cond != DCM_NORMAL) {
    if (verbose) {
      dump_conditions();
      FFDicomPrintf("Could not open %s as a DICOM Part 10 file. Trying non-Part 10 stream format.\n", path);
    }
    o.close();
    clear_conditions();
    options &= ~static_cast<unsigned long>(DCM_PART10FILE);
    mode.with_meta = false;
    cond = open(&o.obj);
  }
  if (cond != DCM_NORMAL) {
    if (verbose) dump_conditions();
    o.close();
    clear_conditions();
    if (verbose) FFDicomPrintf("Error opening %s as a DICOM file.\n", path);
    return nullptr;
  }
  long count = 0;
  count_elements(&o.obj, &count, debug, verbose);
  if (debug) FFDicomPrintf("Number of DICOM structs needed: %d.\n", static_cast<int>(count));
  if (verbose) dump_conditions();
  clear_conditions();
  if (count <= 0) return nullptr;
  JIX_VPTR list = nullptr;
  Walk w{debug, verbose};
  w.list = JIX_MakeTempStructVector(g_element.sdef, count, &list, 1);
  w.elt_len = list->value.s.arr->elt_len;
  w.n = count;
  try {
    build_list(w, &o.obj);
  } catch (...) {
    JIX_Deltmp(list);  // values already held stay reachable only through it
    throw;
  }
  if (options & DCM_PART10FILE) {
    DCM_FILE_META *meta = nullptr;
    if (DCM_GetFileMeta(&o.obj, &meta) == DCM_NORMAL && meta) {
      std::memcpy(preamble, meta->preamble, DCM_PREAMBLELENGTH);
      DCM_FreeFileMeta(&meta);
    } else {
      clear_conditions();
    }
  }
  return list;
}

}  // namespace jixdicom
