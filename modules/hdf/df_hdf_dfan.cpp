// The single-file annotation routines (DFAN): labels and descriptions of a
// tag/reference pair, and file labels (IDs) and file descriptions. They name
// the file in every call; the file-annotation routines open it themselves
// to obtain a file identifier.
//
// Behaviour:
// - DFAN_GETLABEL delivers the label read (of its own length) into the
//   output, with or without NONULL; NONULL only prints its notice.
// - A description of length 0 or 1 (the stored terminating zero alone) is
//   the empty description: the empty STRING, or the LONG 0 without STRING.
// - A description is delivered without its terminating zero; one written
//   from a BYTE array (which has none) is delivered whole.
// - DFAN_LABLIST finding no label of the tag delivers the empty STRING (with
//   STRING) in place of a vector of no strings.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hdf_common.hpp"
#include "hdf_raster.hpp"
#include "hdf_routines.hpp"

namespace jix_hdf {

namespace {

// A file opened with Hopen for the file-annotation calls; close() reports a
// failing Hclose, the destructor closes quietly on the unwinding path.
class OpenFile {
 public:
  OpenFile(const std::string &name, intn access) : name_(name) {
    id_ = Hopen(name.c_str(), access, 0);
    if (id_ < 0) hdf_raise(JIX_M_HDF_OPEN_DEFAULT, MSG_IO_LONGJMP, name.c_str());
  }
  OpenFile(const OpenFile &) = delete;
  OpenFile &operator=(const OpenFile &) = delete;
  ~OpenFile() {
    if (id_ >= 0) Hclose(id_);
  }
  int32 id() const { return id_; }
  void close() {
    int32 id = id_;
    id_ = -1;
    if (Hclose(id) < 0) hdf_raise(JIX_M_HDF_CLOSE_DEFAULT, MSG_IO_LONGJMP, name_.c_str());
  }

 private:
  std::string name_;
  int32 id_;
};

uint16 tag_or_ref(JIX_VPTR v) { return static_cast<uint16>(JIX_LongScalar(v)); }

// The file name, tag and reference that lead the arguments of the label and description routines.
struct TaggedObject {
  std::string file;
  uint16 tag, ref;
};

TaggedObject tagged_object(JIX_VPTR args[]) {
  return {hdf_get_filename(args[0], 1), tag_or_ref(args[1]), tag_or_ref(args[2])};
}

// A description argument: a BYTE array, or a STRING scalar with its
// terminating zero (length 0 for the empty string).
struct Description {
  std::string text;  // a STRING's own copy, with its terminating zero
  char *data;
  int32 length;
};

void description_arg(JIX_VPTR v, Description &d) {
  if (v->type == JIX_TYP_BYTE) {
    if (!var_is_array(v)) raise_notarray(v);
    d.data = reinterpret_cast<char *>(v->value.arr->data);
    d.length = static_cast<int32>(v->value.arr->arr_len);
    return;
  }
  if (v->type == JIX_TYP_STRING) {
    if (var_is_array(v)) raise_notscalar(v);
    d.text = string_text(v);
    d.data = d.text.data();
    d.length = d.text.empty() ? 0 : static_cast<int32>(d.text.size()) + 1;
    return;
  }
  hdf_raise(JIX_M_HDF_DFAN_PUTDESC_MUST, MSG_LONGJMP, JIX_VarName(v));
}

// An annotation write, retried once after clearing the interface's cached
// directory.
template <class Write> void write_with_retry(Write write, int message) {
  if (write() >= 0) return;
  DFANclear();
  if (write() < 0) hdf_raise(message, MSG_IO_LONGJMP);
}

// A temporary returned to the pool unless handed on.
struct Temp {
  JIX_VPTR v = nullptr;
  Temp() = default;
  Temp(const Temp &) = delete;
  Temp &operator=(const Temp &) = delete;
  ~Temp() {
    if (v) JIX_Deltmp(v);
  }
  JIX_VPTR release() { return std::exchange(v, nullptr); }
};

// A BYTE vector of the first n bytes of data.
JIX_VPTR byte_vector(const char *data, int32 n) {
  JIX_VPTR v;
  char *d = JIX_MakeTempVector(JIX_TYP_BYTE, n, JIX_ARR_FILL_NONE, &v);
  std::memcpy(d, data, static_cast<size_t>(n));
  return v;
}

// The text of buf, at most n bytes, cut at its first zero byte.
std::string text_of(const char *buf, int32 n) {
  return std::string(buf, strnlen(buf, static_cast<size_t>(std::max<int32>(n, 0))));
}

struct DescKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int first;
  int nonull;
  int string;
};

// The description readers (DFAN_GETDESC and DFAN_GETFDS): len() is the
// stored length with its terminating zero, read(buf, n) fills buf.
template <class Len, class Read>
void read_description(JIX_VPTR out, bool as_string, Len len, Read read, int len_message, int read_message) {
  if (as_string)
    hdf_store_string("", out);
  else
    store_long(out, 0);
  int32 n = len();
  if (n < 0) {
    hdf_report(len_message, kQuietInfo);
    return;
  }
  if (n <= 1) return;  // the empty description
  // Room for one byte more than stored: the file-description reader keeps
  // a byte for a terminating zero of its own.
  std::vector<char> buf(static_cast<size_t>(n) + 2, '\0');
  if (read(buf.data(), n + 1) < 0) {
    hdf_report(read_message, kQuietInfo);
    return;
  }
  // The stored length counts a STRING's terminating zero; a description
  // written from bytes has none, and keeps its last byte.
  int32 length = buf[static_cast<size_t>(n) - 1] == '\0' ? n - 1 : n;
  if (as_string)
    hdf_store_string(text_of(buf.data(), length), out);
  else
    store_value(out, byte_vector(buf.data(), length));
}

}  // namespace

// (The lambdas take the object whole: a structured binding cannot be
// captured by every compiler the fuzz targets are built with.)
void hdf_dfan_putlabel(int, JIX_VPTR argv[], char *) {
  const TaggedObject o = tagged_object(argv);
  std::string label = hdf_get_string(argv[3], "Description must be a STRING");
  write_with_retry([&] { return DFANputlabel(o.file.c_str(), o.tag, o.ref, label.data()); },
                   JIX_M_HDF_DFAN_PUTLABEL);
}

void hdf_dfan_putdesc(int, JIX_VPTR argv[], char *) {
  const TaggedObject o = tagged_object(argv);
  Description d;
  description_arg(argv[3], d);
  write_with_retry([&] { return DFANputdesc(o.file.c_str(), o.tag, o.ref, d.data, d.length); },
                   JIX_M_HDF_DFAN_PUTDESC);
}

void hdf_dfan_getlabel(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<DescKeywords> kw;
  using K = DescKeywords;
  static KwTable table = KwTable().flag("NONULL", offsetof(K, nonull));
  JIX_VPTR plain[4];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  auto [file, tag, ref] = tagged_object(plain);
  JIX_VPTR out = plain[3];
  require_named(out);
  int32 n = DFANgetlablen(file.c_str(), tag, ref);
  if (n < 0) {
    hdf_report(JIX_M_HDF_DFAN_GETLABLEN, kQuietInfo);
    hdf_store_string("", out);
  } else {
    std::vector<char> buf(static_cast<size_t>(n) + 1, '\0');
    if (DFANgetlabel(file.c_str(), tag, ref, buf.data(), n + 1) < 0) {
      hdf_report(JIX_M_HDF_DFAN_GETLABEL, kQuietInfo);
      hdf_store_string("", out);
    } else {
      hdf_store_string(text_of(buf.data(), n), out);
      if (kw.nonull) hdf_report(JIX_M_HDF_DFAN_NONULL, MSG_INFO);
    }
  }
}

void hdf_dfan_getdesc(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<DescKeywords> kw;
  using K = DescKeywords;
  static KwTable table = KwTable().flag("STRING", offsetof(K, string));
  JIX_VPTR plain[4];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  const TaggedObject o = tagged_object(plain);
  OpenFile f(o.file, DFACC_READ);
  require_named(plain[3]);
  read_description(
      plain[3], kw.string != 0, [&] { return DFANgetdesclen(o.file.c_str(), o.tag, o.ref); },
      [&](char *buf, int32 n) { return DFANgetdesc(o.file.c_str(), o.tag, o.ref, buf, n); },
      JIX_M_HDF_DFAN_GETDESCLEN, JIX_M_HDF_DFAN_GETDESC);
  f.close();
}

JIX_VPTR hdf_dfan_lablist(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    int listsize_given;
    JIX_LONG listsize;
    int maxlabel_given;
    JIX_LONG maxlabel;
    int startpos_given;
    JIX_LONG startpos;
    int string;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable()
                             .value("LISTSIZE", offsetof(K, listsize_given), offsetof(K, listsize))
                             .value("MAXLABEL", offsetof(K, maxlabel_given), offsetof(K, maxlabel))
                             .value("STARTPOS", offsetof(K, startpos_given), offsetof(K, startpos))
                             .flag("STRING", offsetof(K, string));
  JIX_VPTR plain[4];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  std::string file = hdf_get_filename(plain[0], 1);
  uint16 tag = tag_or_ref(plain[1]);
  JIX_VPTR refs_out = plain[2], labels_out = plain[3];
  require_named(refs_out);
  require_named(labels_out);
  int startpos = kw.startpos_given && kw.startpos > 0 ? kw.startpos : 0;
  int maxlabel = kw.maxlabel_given && kw.maxlabel > 0 ? kw.maxlabel : 16;
  DFANclear();
  int32 size;
  if (kw.listsize_given) {
    size = kw.listsize;
  } else {
    int32 id = Hopen(file.c_str(), DFACC_READ, 0);
    if (id < 0) {
      size = 20;
    } else {
      size = Hnumber(id, tag);
      Hclose(id);
    }
  }
  auto empty_labels = [&] {
    if (kw.string) {
      hdf_store_string("", labels_out);
    } else {
      JIX_VPTR b = JIX_Gettmp();
      b->type = JIX_TYP_BYTE;
      b->value.c = 0;
      store_value(labels_out, b);
    }
  };
  if (size <= 0) {
    store_long(refs_out, 0);
    empty_labels();
    return JIX_GettmpLong(0);
  }
  Temp refs, labels;
  uint16 *ref_data = reinterpret_cast<uint16 *>(JIX_MakeTempVector(JIX_TYP_UINT, size, JIX_ARR_FILL_ZERO, &refs.v));
  const int row = maxlabel + 1;
  JIX_MEMINT raw_dims[2] = {row, size};
  char *raw = JIX_MakeTempArray(JIX_TYP_BYTE, 2, raw_dims, JIX_ARR_FILL_ZERO, &labels.v);
  intn n = DFANlablist(file.c_str(), tag, ref_data, raw, size, row, startpos + 1);
  if (n < 0) {
    hdf_report(JIX_M_HDF_DFAN_LABELLIST, kQuietInfo);
    store_value(refs_out, raster_uint(0));
    empty_labels();
    DFANclear();
    return JIX_GettmpLong(0);
  }
  if (kw.string) {
    if (n == 0) {
      hdf_store_string("", labels_out);
    } else {
      JIX_VPTR strings;
      JIX_STRING *s =
          reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, n, JIX_ARR_FILL_ZERO, &strings));
      for (intn i = 0; i < n; i++) {
        int32 len = DFANgetlablen(file.c_str(), tag, ref_data[i]);
        std::string text;
        if (len >= 0) {
          std::vector<char> buf(static_cast<size_t>(len) + 1, '\0');
          if (DFANgetlabel(file.c_str(), tag, ref_data[i], buf.data(), len + 1) < 0)
            hdf_report(JIX_M_HDF_DFAN_GETLABEL, kQuietInfo);
          else
            text = text_of(buf.data(), len);
        } else {
          hdf_report(JIX_M_HDF_DFAN_GETLABEL, kQuietInfo);
        }
        JIX_StrStore(&s[i], text.c_str());
      }
      store_value(labels_out, strings);
    }
  } else {
    JIX_MEMINT d[2] = {maxlabel, size};
    JIX_VPTR b;
    char *bytes = JIX_MakeTempArray(JIX_TYP_BYTE, 2, d, JIX_ARR_FILL_NONE, &b);
    for (int32 j = 0; j < size; j++)
      std::memcpy(bytes + static_cast<size_t>(j) * maxlabel, raw + static_cast<size_t>(j) * row,
                  static_cast<size_t>(maxlabel));
    store_value(labels_out, b);
  }
  store_value(refs_out, refs.release());
  DFANclear();
  return JIX_GettmpLong(n);
}

JIX_VPTR hdf_dfan_lastref(int, JIX_VPTR[], char *) { return raster_uint(DFANlastref()); }

void hdf_dfan_addfid(int, JIX_VPTR argv[], char *) {
  std::string file = hdf_get_filename(argv[0], 1);
  std::string text = hdf_get_string(argv[1], "ID must be a STRING");
  OpenFile f(file, DFACC_RDWR);
  if (DFANaddfid(f.id(), text.data()) < 0) {
    f.close();
    hdf_raise(JIX_M_HDF_DFAN_ADDFID, MSG_IO_LONGJMP);
  }
  f.close();
}

void hdf_dfan_addfds(int, JIX_VPTR argv[], char *) {
  std::string file = hdf_get_filename(argv[0], 1);
  Description d;
  description_arg(argv[1], d);
  OpenFile f(file, DFACC_RDWR);
  if (DFANaddfds(f.id(), d.data, d.length) < 0) {
    f.close();
    hdf_raise(JIX_M_HDF_DFAN_ADDFDS, MSG_IO_LONGJMP);
  }
  f.close();
}

void hdf_dfan_getfid(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<DescKeywords> kw;
  using K = DescKeywords;
  static KwTable table = KwTable().flag("FIRST", offsetof(K, first));
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  std::string file = hdf_get_filename(plain[0], 1);
  OpenFile f(file, DFACC_READ);
  JIX_VPTR out = plain[1];
  require_named(out);
  int32 n = DFANgetfidlen(f.id(), kw.first);
  if (n < 0) {
    hdf_report(JIX_M_HDF_DFAN_GETFJIXEN, kQuietInfo);
    hdf_store_string("", out);
  } else if (n == 0) {
    hdf_store_string("", out);
  } else {
    std::vector<char> buf(static_cast<size_t>(n) + 1, '\0');
    if (DFANgetfid(f.id(), buf.data(), n + 1, kw.first) < 0) {
      hdf_report(JIX_M_HDF_DFAN_GETFID, kQuietInfo);
      hdf_store_string("", out);
    } else {
      hdf_store_string(text_of(buf.data(), n), out);
    }
  }
  f.close();
}

void hdf_dfan_getfds(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<DescKeywords> kw;
  using K = DescKeywords;
  static KwTable table = KwTable()
                             .flag("FIRST", offsetof(K, first))
                             .flag("NONULL", offsetof(K, nonull))
                             .flag("STRING", offsetof(K, string));
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  std::string file = hdf_get_filename(plain[0], 1);
  OpenFile f(file, DFACC_READ);
  require_named(plain[1]);
  int32 id = f.id();
  intn first = kw.first;
  read_description(
      plain[1], kw.string != 0, [&] { return DFANgetfdslen(id, first); },
      [&](char *buf, int32 n) { return DFANgetfds(id, buf, n, first); }, JIX_M_HDF_DFAN_GETFDSLEN,
      JIX_M_HDF_DFAN_GETFDS);
  f.close();
}

}  // namespace jix_hdf
