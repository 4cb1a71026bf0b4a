// LINKIMAGE, Name, Image [, Type [, Entry]]: makes a routine of a shareable
// library a built-in procedure or function of the session. The entry is
// called as every built-in routine is: (argc, argv) for a routine without
// keywords, (argc, argv, argk) with /KEYWORDS. With /DEVICE (type 2) the
// entry is a graphics device record instead.
#include <cstring>
#include <deque>
#include <string>

#include "dgraphics/graphics.hpp"
#include "host/dlink.hpp"
#include "jix_export.h"

namespace jix {
namespace {

struct LinkimageKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int device;
  int funct;
  int keywords;
  JIX_LONG max_args;
  int max_given;
  JIX_LONG min_args;
};

const JIX_KW_ITEM kLinkimageKeywords[] = {
    {"DEVICE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LinkimageKeywords, device)},
    {"FUNCT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LinkimageKeywords, funct)},
    {"KEYWORDS", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LinkimageKeywords, keywords)},
    {"MAX_ARGS", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(LinkimageKeywords, max_given),
     JIX_KW_OFFSET(LinkimageKeywords, max_args)},
    {"MIN_ARGS", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LinkimageKeywords, min_args)},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

// Registration records and their names must outlive the session's use of
// them: the routine trees keep pointers to both.
struct Linked {
  std::string name;
  JIX_SYSFUN_DEF2 def{};
};
std::deque<Linked> &linked() {
  static std::deque<Linked> records;
  return records;
}

}  // namespace

void linkimage_routine(int argc, JIX_VPTR argv[], char *argk) {
  LinkimageKeywords kw{};
  JIX_VPTR plain[4] = {};
  argc = JIX_KWProcessByOffset(argc, argv, argk, kLinkimageKeywords, plain, 1, &kw);
  const char *name = JIX_VarGetString(plain[0]);
  const char *image = JIX_VarGetString(plain[1]);
  if (!*name) JIX_Message(JIX_M_NULLSTR, MSG_LONGJMP, JIX_VarName(plain[0]));
  if (!*image) JIX_Message(JIX_M_NULLSTR, MSG_LONGJMP, JIX_VarName(plain[1]));
  JIX_LONG type = argc > 2 ? JIX_LongScalar(plain[2]) : 0;
  if (kw.funct) type = 1;
  if (kw.device) type = 2;
  if (type < 0 || type > 2) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, JIX_VarName(plain[2]));
  const char *entry = argc > 3 ? JIX_VarGetString(plain[3]) : name;
  if (!*entry) JIX_Message(JIX_M_NULLSTR, MSG_LONGJMP, JIX_VarName(plain[3]));
  // A device library's entry is a device record: it joins the graphics
  // device table under the record's own name.
  if (type == 2) {
    void *record = JIX_DLinkGetSymbol(JIX_DLINK_USAGE_LINKIMAGE, 0, image, entry, MSG_LONGJMP, nullptr);
    JIX_GrAddLibraryDevice(static_cast<JIX_DEVICE *>(record), MSG_LONGJMP);
    return;
  }

  JIX_LONG min_args = kw.min_args;
  JIX_LONG max_args = kw.max_given ? kw.max_args : JIX_SYSFUN_UNLIMITED;
  if (min_args < 0 || min_args > JIX_SYSFUN_UNLIMITED) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "MIN_ARGS");
  if (max_args < min_args || max_args > JIX_SYSFUN_UNLIMITED) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "MAX_ARGS");

  void *address = JIX_DLinkGetSymbol(JIX_DLINK_USAGE_LINKIMAGE, 0, image, entry, MSG_LONGJMP, nullptr);

  Linked &rec = linked().emplace_back();
  rec.name = name;
  JIX_StrUpCase(rec.name.data(), name);
  rec.def.funct_addr = reinterpret_cast<JIX_SYSRTN_GENERIC>(address);
  rec.def.name = rec.name.data();
  rec.def.arg_min = static_cast<uint16_t>(min_args);
  rec.def.arg_max = static_cast<uint16_t>(max_args);
  rec.def.flags = kw.keywords ? JIX_SYSFUN_DEF_F_KEYWORDS : 0;
  // A refused re-definition has been reported; nothing was registered.
  if (!JIX_SysRtnAdd(&rec.def, type == 1, 1)) linked().pop_back();
}

}  // namespace jix
