// A check of a file's element stream made before the CTN library reads it.
// The library trusts the lengths it finds: a length running past the end of
// the file, or an undefined length without the items and delimiters that
// must follow it, makes it read or write outside its buffers. The check
// walks the same bytes in the byte order and VR mode of the coming open and
// says whether the library may be given the file.
#pragma once

namespace jixdicom {

// How the coming open reads the file: with the preamble and meta
// information group (meta in explicit little endian, then the data set) or
// as a bare data set; the data set big or little endian; implicit VR only
// (implicit big endian) or with each element's VR taken from the file when
// it carries one.
struct ScanMode {
  bool with_meta;
  bool big_endian;
  bool implicit_only;
};

// True when every element of the file lies within it and every undefined
// length stands on a sequence, an item or encapsulated pixel data that is
// closed by its delimiter. A file without the "DICM" mark is let through
// to an open with meta information, which the library refuses by itself.
bool FFDicomStreamIsSound(const char *path, const ScanMode &mode);

}  // namespace jixdicom
