// The dialog routines (DIALOG_MESSAGE and its old name WIDGET_MESSAGE,
// DIALOG_PICKFILE, DIALOG_PRINTERSETUP, DIALOG_PRINTJOB), the widget resources this window system does not have
// (WIDGET_GET_RESOURCE, WIDGET_SET_RESOURCE), WIDGET_DISPLAYCONTEXTMENU, and
// the small services beside them: widget variable records and the user
// events of native extensions. Each routine parses its keywords into one
// record, checks its arguments, fills the slot's argument record and calls
// the slot under the widget lock.
#include "widgets/widgets_dialog.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/interp/keywords.hpp"
#include "runtime/strings/string_text.hpp"
#include "ograph/dest/printer/gprinter.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/classes.hpp"
#include "widgets/widgets.hpp"

namespace jix {
namespace {


// The record of a nonzero widget ID (-655 for an unknown one), else null.
WIDGET_REC *lookup(JIX_LONG id) {
  // ID 0 means "no parent given" and gives null without any message, so an omitted DIALOG_PARENT
  // or GROUP simply leaves the dialog without a parent.
  if (id == 0) return nullptr;
  const auto wid = static_cast<JIX_ULONG>(id);
  WIDGET_REC *w = nullptr;
  JIX_WidgetLookupIds(&wid, &w, 1, JIX_M_WIDGET_BADID, nullptr);
  return w;
}

// A string of its own (released by the destructor).
struct OwnedString {
  JIX_STRING s{};
  explicit OwnedString(const std::string &text) {
    // An empty text leaves the zeroed descriptor as it is, with slen 0. The destructor tests the
    // same field, so it only deletes a string that was really stored.
    if (!text.empty()) JIX_StrStore(&s, text.c_str());
  }
  ~OwnedString() {
    if (s.slen) JIX_StrDelete(&s, 1);
  }
  // Copying is barred because two objects would hold the same characters and each destructor would
  // delete them.
  OwnedString(const OwnedString &) = delete;
  OwnedString &operator=(const OwnedString &) = delete;
};

// Backs JIX_WidgetVarNew and JIX_WidgetVarFree at the end of the file. A record from one must go
// back through the other, with the same record size given on both sides.
JIX_LINKNODE_POOL g_var_pool{};

}  // namespace

// ---- DIALOG_MESSAGE -------------------------------------------------------------

JIX_VPTR dialog_message(int argc, JIX_VPTR argv[], char *argk) {
  JIX_WidgetInstallWSI();
  // The three button keywords all aim at buttons and the three kind keywords all aim at kind, each
  // bringing its own constant. So one int holds the set of chosen buttons, and kind_given tells a
  // chosen kind from none at all.
  struct Keywords {
    JIX_KW_RESULT_FIRST_FIELD;
    int buttons;
    JIX_LONG center;
    JIX_LONG dialog_parent;
    JIX_STRING display_name;
    int kind_given;
    int kind;
    JIX_STRING resource_name;
    JIX_STRING title;
  };
  static const JIX_KW_ITEM kTable[] = {
      {"", 0, 0, 0, nullptr, nullptr},
      {"CANCEL", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | DIALOG_MESSAGE_CANCEL, nullptr,
       JIX_KW_OFFSET(Keywords, buttons)},
      {"CENTER", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, center)},
      {"DEFAULT_CANCEL", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | DIALOG_MESSAGE_DEFAULT_CANCEL, nullptr,
       JIX_KW_OFFSET(Keywords, buttons)},
      {"DEFAULT_NO", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | DIALOG_MESSAGE_DEFAULT_NO, nullptr,
       JIX_KW_OFFSET(Keywords, buttons)},
      {"DIALOG_PARENT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, dialog_parent)},
      {"DISPLAY_NAME", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, display_name)},
      {"ERROR", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | DIALOG_MESSAGE_ERROR,
       JIX_KW_OFFSET(Keywords, kind_given), JIX_KW_OFFSET(Keywords, kind)},
      {"INFORMATION", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | DIALOG_MESSAGE_INFORMATION,
       JIX_KW_OFFSET(Keywords, kind_given), JIX_KW_OFFSET(Keywords, kind)},
      {"QUESTION", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | DIALOG_MESSAGE_QUESTION,
       JIX_KW_OFFSET(Keywords, kind_given), JIX_KW_OFFSET(Keywords, kind)},
      {"RESOURCE_NAME", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, resource_name)},
      {"TITLE", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, title)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Keywords kw{};
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kTable, plain, 1, &kw);
  // The keyword strings are handed to the slot by plain structure copy, so they have to last until
  // the dialog has closed. The guard therefore releases them at return and not straight after the
  // parse.
  KwFree kw_free{kw._jix_kw_free};
  DIALOG_MESSAGE_ARGS a{};
  // Without a kind keyword, or with a combined value above DIALOG_MESSAGE_INFORMATION, the dialog
  // is a warning.
  a.kind = kw.kind_given && kw.kind <= DIALOG_MESSAGE_INFORMATION ? kw.kind : DIALOG_MESSAGE_WARNING;
  a.buttons = kw.buttons;
  // A default of "No" has a meaning only where the user is asked a question, so the bit is dropped
  // for the other kinds before the slot sees it.
  if (a.kind != DIALOG_MESSAGE_QUESTION) a.buttons &= ~DIALOG_MESSAGE_DEFAULT_NO;
  // plain[0] is used as it stands, so the routine relies on being registered with one required
  // argument.
  JIX_VPTR text = plain[0];
  if (text->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(text, MSG_LONGJMP);
  // Scalar and array come to the same form: a pointer to the first string and a count. A scalar
  // counts as one line, and an array of 3 strings gives line_count 3. The lines point into the
  // caller's variable and aren't copied, so they hold only for the length of this call.
  if (text->flags & JIX_VAR_ARRAY) {
    a.lines = reinterpret_cast<JIX_STRING *>(text->value.arr->data);
    a.line_count = text->value.arr->n_elts;
  } else {
    a.lines = &text->value.str;
    a.line_count = 1;
  }
  a.parent = lookup(kw.dialog_parent);
  a.title = kw.title;
  a.resource_name = kw.resource_name;
  a.display_name = kw.display_name;
  a.center = kw.center;
  JIX_VPTR answer = nullptr;
  {
    // The lock covers the slot call alone. Argument checks and the parent lookup, which can raise
    // errors, are done before it is taken.
    WidgetLock lock;
    if (wsi().DialogMessage) answer = wsi().DialogMessage(&a);
  }
  // A slot that is absent or gives no answer still yields a string result, the empty one, so the
  // caller never gets a null variable.
  return answer ? answer : JIX_StrToSTRING("");
}

// ---- DIALOG_PRINTERSETUP and DIALOG_PRINTJOB ------------------------------------

namespace {

// The two printer dialogs: setup 1 for DIALOG_PRINTERSETUP, 0 for
// DIALOG_PRINTJOB.
JIX_VPTR printer_dialog(int argc, JIX_VPTR argv[], char *argk, bool setup) {
  JIX_WidgetInstallWSI();
  struct Keywords {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_LONG dialog_parent;
    JIX_STRING display_name;
    JIX_STRING resource_name;
    JIX_STRING title;
  };
  static const JIX_KW_ITEM kTable[] = {
      {"", 0, 0, 0, nullptr, nullptr},
      {"DIALOG_PARENT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, dialog_parent)},
      {"DISPLAY_NAME", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, display_name)},
      {"RESOURCE_NAME", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, resource_name)},
      {"TITLE", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, title)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Keywords kw{};
  JIX_VPTR plain[1] = {nullptr};
  const int n = JIX_KWProcessByOffset(argc, argv, argk, kTable, plain, 1, &kw);
  KwFree kw_free{kw._jix_kw_free};
  JIX_HEAPVAR *object = nullptr;
  void *context = nullptr;
  // The printer object is optional. Without it both object and context stay null, the slot gets
  // the null context, and the refresh after the dialog is skipped.
  if (n > 0 && plain[0]) {
    JIX_VPTR v = plain[0];
    // The checks go from the outside in: a scalar, then an object reference, then a valid heap
    // variable, then the class. Each later step reads a field that the earlier one has made
    // meaningful, such as value.hvid only for an object reference.
    if (v->flags & JIX_VAR_ARRAY) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
    if (v->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(v, MSG_LONGJMP);
    object = JIX_ObjValidate(v->value.hvid, MSG_LONGJMP);
    // The class name is looked up at the first call with an object and kept, as the variable is
    // static. The containment test below also accepts objects of classes derived from it.
    static JIX_IDENT *const printer_class =
        JIX_IdentHash("JIXgrPrinter", 12, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
    JIX_OBJ_DEF *cls = object->var.value.s.sdef->object;
    if (!cls || !JIX_ObjContainsClassByID(cls, printer_class))
      JIX_Message(JIX_M_NOTCLASS, MSG_LONGJMP, "1", "JIXgrPrinter");
    // A stale object has to be restored before its printer context can be taken. If that fails,
    // the routine answers 0, the same as a dialog that wasn't confirmed, and no dialog appears.
    if ((object->flags & JIX_HV_STALE) && !JIX_igPrinterRestore(object, 0, MSG_LONGJMP, nullptr))
      return JIX_GettmpLong(0);
    context = srcdest_context(object, gr_srcdest_data(object));
  }
  DIALOG_PRINT_ARGS a{};
  a.title = kw.title;
  a.resource_name = kw.resource_name;
  a.parent = lookup(kw.dialog_parent);
  a.display_name = kw.display_name;
  int answer = 0;
  {
    WidgetLock lock;
    // At most one of the two slots is called, picked by setup. When the window system lacks that
    // slot, answer stays 0.
    if (setup && wsi().DialogPrinterSetup) answer = wsi().DialogPrinterSetup(context, &a);
    if (!setup && wsi().DialogPrintJob) answer = wsi().DialogPrintJob(context, &a);
  }
  // Only a confirmed setup dialog on an object gets here. DIALOG_PRINTJOB leaves the object's
  // sizes and cache as they were.
  if (setup && answer && object) {
    // The printer's page may have changed: the object's sizes follow, and
    // the device objects made for the old page go.
    JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(object);
    JIX_DS_TABLE *table = srcdest_table(object, sd);
    auto *ctx = static_cast<JIX_DS_CONTEXT *>(context);
    if (table && ctx) {
      JIX_LONG rect[4] = {0, 0, 0, 0};
      table->GetDimensions(ctx, rect);
      // The width and height are the last two of the four values. A rectangle of {0, 0, 4800,
      // 6600} makes clientdimensions 4800.0 by 6600.0.
      sd->clientdimensions[0] = static_cast<float>(rect[2]);
      sd->clientdimensions[1] = static_cast<float>(rect[3]);
      table->GetResolution(ctx, &sd->resolution[0], &sd->resolution[1]);
    }
    // The cache is cleared even when there was no table or context to measure with, since what it
    // holds was made before the change.
    JIX_igSrcDestCacheClear(object);
  }
  return JIX_GettmpLong(answer);
}

}  // namespace

JIX_VPTR dialog_printersetup(int argc, JIX_VPTR argv[], char *argk) {
  return printer_dialog(argc, argv, argk, true);
}

JIX_VPTR dialog_printjob(int argc, JIX_VPTR argv[], char *argk) { return printer_dialog(argc, argv, argk, false); }

// ---- DIALOG_PICKFILE -----------------------------------------------------------

namespace {
// The names of a text of one name a line, each kept whole.
JIX_VPTR name_vector(const char *text) {
  // Splits at each newline and keeps empty pieces. "a\nb" gives two names, "a\n" gives "a" and an
  // empty one, and a null or empty text gives a vector of one empty string. The vector therefore
  // has at least one element, which the allocation below counts on.
  std::vector<std::string> names;
  std::string all = text ? text : "";
  size_t from = 0;
  for (;;) {
    const size_t at = all.find('\n', from);
    names.push_back(all.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  JIX_VPTR out = nullptr;
  auto *d = reinterpret_cast<JIX_STRING *>(
      JIX_MakeTempVector(JIX_TYP_STRING, static_cast<JIX_MEMINT>(names.size()), JIX_ARR_FILL_ZERO, &out));
  // The vector was filled with zeros, so an empty name needs no store and stays a string of length
  // 0.
  for (size_t i = 0; i < names.size(); ++i)
    if (!names[i].empty()) JIX_StrStore(&d[i], names[i].c_str());
  return out;
}
}  // namespace

JIX_VPTR dialog_pickfile(int argc, JIX_VPTR argv[], char *argk) {
  JIX_WidgetInstallWSI();
  struct Keywords {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_STRING default_extension;
    JIX_LONG dialog_parent;
    int flags;
    JIX_STRING display_name;
    JIX_STRING file;
    JIX_VPTR filter;
    JIX_VPTR get_path;
    int group_given;
    JIX_LONG group;
    int index_given;
    JIX_LONG index_in;
    JIX_VPTR index_out;
    JIX_STRING path;
    JIX_STRING resource_name;
    JIX_STRING title;
  };
  // The base of the on/off keywords. Each adds its own DIALOG_PICK_ bit, and all of them meet in
  // flags, where the code below tests and clears them one by one.
  constexpr int kFlag = JIX_KW_ZERO | JIX_KW_VALUE;
  static const JIX_KW_ITEM kTable[] = {
      {"", 0, 0, 0, nullptr, nullptr},
      {"DEFAULT_EXTENSION", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, default_extension)},
      {"DIALOG_PARENT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, dialog_parent)},
      {"DIRECTORY", JIX_TYP_LONG, 1, kFlag | DIALOG_PICK_DIRECTORY, nullptr, JIX_KW_OFFSET(Keywords, flags)},
      {"DISPLAY_NAME", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, display_name)},
      {"FILE", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, file)},
      {"FILTER", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, filter)},
      {"FIX_FILTER", JIX_TYP_LONG, 1, kFlag | DIALOG_PICK_FIX_FILTER, nullptr, JIX_KW_OFFSET(Keywords, flags)},
      {"GET_PATH", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, get_path)},
      {"GROUP", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(Keywords, group_given), JIX_KW_OFFSET(Keywords, group)},
      {"INDEX_IN", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(Keywords, index_given),
       JIX_KW_OFFSET(Keywords, index_in)},
      {"INDEX_OUT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, index_out)},
      {"MULTIPLE_FILES", JIX_TYP_LONG, 1, kFlag | DIALOG_PICK_MULTIPLE_FILES, nullptr,
       JIX_KW_OFFSET(Keywords, flags)},
      {"MUST_EXIST", JIX_TYP_LONG, 1, kFlag | DIALOG_PICK_MUST_EXIST, nullptr, JIX_KW_OFFSET(Keywords, flags)},
      {"NOCONFIRM", JIX_TYP_LONG, 1, kFlag | DIALOG_PICK_NOCONFIRM, nullptr, JIX_KW_OFFSET(Keywords, flags)},
      {"OVERWRITE_PROMPT", JIX_TYP_LONG, 1, kFlag | DIALOG_PICK_OVERWRITE_PROMPT, nullptr,
       JIX_KW_OFFSET(Keywords, flags)},
      {"PATH", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, path)},
      {"READ", JIX_TYP_LONG, 1, kFlag | DIALOG_PICK_READ, nullptr, JIX_KW_OFFSET(Keywords, flags)},
      {"RESOURCE_NAME", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, resource_name)},
      {"TITLE", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, title)},
      {"WRITE", JIX_TYP_LONG, 1, kFlag | DIALOG_PICK_WRITE, nullptr, JIX_KW_OFFSET(Keywords, flags)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Keywords kw{};
  // No array for plain arguments is passed, as the routine takes keywords only.
  JIX_KWProcessByOffset(argc, argv, argk, kTable, nullptr, 1, &kw);
  KwFree kw_free{kw._jix_kw_free};
  DIALOG_PICKFILE_ARGS a{};
  a.flags = kw.flags;
  // Choosing several directories isn't supported. The message is issued with MSG_RET, so the call
  // goes on, and DIRECTORY wins. Clearing the bit also decides the form of the result: it will be
  // one string and not a vector.
  if ((a.flags & DIALOG_PICK_MULTIPLE_FILES) && (a.flags & DIALOG_PICK_DIRECTORY)) {
    JIX_Message(JIX_M_WIDGET_DLGPICK_MULTIDIR, MSG_RET);
    a.flags &= ~DIALOG_PICK_MULTIPLE_FILES;
  }
  // A prompt before overwriting applies only when the file is picked for writing.
  if (!(a.flags & DIALOG_PICK_WRITE)) a.flags &= ~DIALOG_PICK_OVERWRITE_PROMPT;
  // A nonzero GROUP takes precedence over DIALOG_PARENT. GROUP=0 counts as not given and falls
  // back to DIALOG_PARENT, which may itself be 0 for no parent.
  if (kw.group_given && kw.group)
    a.parent = lookup(kw.group);
  else
    a.parent = lookup(kw.dialog_parent);
  // The caption.
  std::string caption = string_text(kw.title);
  // The default caption is built from the flags: DIRECTORY with WRITE gives "Please Select a
  // Directory for Writing". A TITLE that is given and not empty is used unchanged.
  if (caption.empty()) {
    caption = (a.flags & DIALOG_PICK_DIRECTORY) ? "Please Select a Directory" : "Please Select a File";
    if (a.flags & DIALOG_PICK_READ) caption.append(" for Reading");
    if (a.flags & DIALOG_PICK_WRITE) caption.append(" for Writing");
  }
  // The slot's record takes only a shallow copy of this string, so the object must stay in scope
  // until DialogPickfile has returned.
  OwnedString title(caption);
  // The filter and its index.
  JIX_VPTR filter = kw.filter;
  if (filter) {
    if (filter->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(filter, MSG_LONGJMP);
    if (filter->flags & JIX_VAR_ARRAY) {
      const JIX_ARRAY *arr = filter->value.arr;
      // A filter array is either a list of any length or a two-column table. Dimensions [5, 2]
      // pass and [2, 5] are refused.
      if (!(arr->n_dim == 1 || (arr->n_dim == 2 && arr->dim[1] == 2)))
        JIX_Message(JIX_M_DLGPICK_FILTERDIM, MSG_LONGJMP);
    }
  }
  // An index points into the filter, so either index keyword without FILTER is an error. The
  // message names INDEX_IN when both were given. Past this line, an index_given implies that
  // filter isn't null, which the next test relies on.
  if ((kw.index_given || kw.index_out) && !filter)
    JIX_Message(JIX_M_CLIP_REQKEYWORD, MSG_LONGJMP, "FILTER", kw.index_given ? "INDEX_IN" : "INDEX_OUT");
  // An index past the end is cut to the last entry: with 3 filters, INDEX_IN=7 becomes 2. A
  // negative index or a scalar filter leaves filter_index at the 0 it was initialized with.
  if (kw.index_given && kw.index_in >= 0 && (filter->flags & JIX_VAR_ARRAY))
    a.filter_index = static_cast<int32_t>(std::min<JIX_MEMINT>(kw.index_in, filter->value.arr->dim[0] - 1));
  a.file = kw.file;
  a.path = kw.path;
  a.filter = filter;
  a.title = title.s;
  a.resource_name = kw.resource_name;
  a.default_extension = kw.default_extension;
  a.get_path = kw.get_path;
  a.display_name = kw.display_name;
  a.group = kw.group;
  a.dialog_parent = kw.dialog_parent;
  a.group_given = kw.group_given;
  // The record carries both the caption to show, in title, and the caller's own TITLE, which may
  // be empty, here.
  a.title_given = kw.title;
  a.index_given = kw.index_given;
  a.index_out = kw.index_out;
  JIX_VPTR chosen = nullptr;
  {
    WidgetLock lock;
    if (wsi().DialogPickfile) chosen = wsi().DialogPickfile(&a);
  }
  // Remembered now because chosen may be deleted a few lines below, while INDEX_OUT still has to
  // know whether the user picked something.
  const bool picked = chosen != nullptr;
  std::string text;
  if (picked) {
    // The characters are copied out before the temporary is released. Anything other than a scalar
    // string leaves text empty.
    if (chosen->type == JIX_TYP_STRING && !(chosen->flags & JIX_VAR_ARRAY)) text = string_text(chosen->value.str);
    if (chosen->flags & JIX_VAR_TEMP) JIX_Deltmp(chosen);
  }
  // The slot delivers several files as one string with a name on each line, which is split here.
  // After a cancel the result is an empty string, or a vector of one empty string with
  // MULTIPLE_FILES.
  JIX_VPTR result = (a.flags & DIALOG_PICK_MULTIPLE_FILES) ? name_vector(text.c_str())
                                                           : JIX_StrToSTRING(text.c_str());
  // After a cancel INDEX_OUT keeps its old value. Constants and temporaries are skipped, since a
  // store there would either hit a read-only value or be lost. The index is read back from the
  // argument record, which the slot was given by address.
  if (picked && kw.index_out && !(kw.index_out->flags & (JIX_VAR_READONLY | JIX_VAR_TEMP))) {
    JIX_LONG index = a.filter_index;
    JIX_StoreScalar(kw.index_out, JIX_TYP_LONG, &index);
  }
  return result;
}

// ---- Widget resources ------------------------------------------------------------

// The arguments of WIDGET_GET_RESOURCE and WIDGET_SET_RESOURCE: checked, then
// refused, as this window system has no widget resources.
void widget_resource_args(int argc, JIX_VPTR argv[], char *argk) {
  JIX_WidgetInstallWSI();
  struct Keywords {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_LONG type;
    JIX_LONG top;
  };
  static const JIX_KW_ITEM kTable[] = {
      {"", 0, 0, 0, nullptr, nullptr},
      {"BYTE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, type)},
      {"INT", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | 2, nullptr, JIX_KW_OFFSET(Keywords, type)},
      {"LONG", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | 3, nullptr, JIX_KW_OFFSET(Keywords, type)},
      {"POINTER", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | 4, nullptr, JIX_KW_OFFSET(Keywords, type)},
      {"SHORT", JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | 1, nullptr, JIX_KW_OFFSET(Keywords, type)},
      {"TOP", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Keywords, top)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Keywords kw{};
  JIX_VPTR plain[3] = {nullptr, nullptr, nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kTable, plain, 1, &kw);
  // The record holds only LONG values, so nothing in it depends on the keyword storage and it can
  // go at once, before the checks that may raise an error.
  if (kw._jix_kw_free) JIX_KWFree();
  // Called only for its error on an unknown widget; the record itself isn't needed.
  lookup(JIX_LongScalar(plain[0]));
  JIX_VPTR name = plain[1];
  if (name->flags & JIX_VAR_ARRAY) JIX_MessageVE_NOTSCALAR(name, MSG_LONGJMP);
  if (name->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(name, MSG_LONGJMP);
  JIX_Message(JIX_M_WIDGET_BADRESNAME, MSG_LONGJMP, string_text(name->value.str).c_str());
}

JIX_VPTR widget_get_resource(int argc, JIX_VPTR argv[], char *argk) {
  widget_resource_args(argc, argv, argk);
  // Only there to complete the function: the call above ends by raising an error with MSG_LONGJMP.
  return nullptr;
}

void widget_set_resource(int argc, JIX_VPTR argv[], char *argk) { widget_resource_args(argc, argv, argk); }

// ---- WIDGET_DISPLAYCONTEXTMENU --------------------------------------------------

void widget_displaycontextmenu(int, JIX_VPTR argv[], char *) {
  JIX_WidgetInstallWSI();
  const JIX_LONG parent_id = JIX_LongScalar(argv[0]);
  JIX_LONG x = JIX_LongScalar(argv[1]);
  JIX_LONG y = JIX_LongScalar(argv[2]);
  const JIX_LONG base_id = JIX_LongScalar(argv[3]);
  const JIX_ULONG ids[2] = {static_cast<JIX_ULONG>(parent_id), static_cast<JIX_ULONG>(base_id)};
  WIDGET_REC *w[2] = {nullptr, nullptr};
  // The two IDs are looked up one after the other, so when both are unknown the error names the
  // parent.
  JIX_WidgetLookupIds(&ids[0], &w[0], 1, JIX_M_WIDGET_BADID, nullptr);
  JIX_WidgetLookupIds(&ids[1], &w[1], 1, JIX_M_WIDGET_BADID, nullptr);
  WIDGET_REC *parent = w[0], *base = w[1];
  // A base that wasn't created as a context menu is ignored without a message.
  if (!(base->options & WOPT_CONTEXT_MENU)) return;
  WidgetLock lock;
  // Draw widgets count y upward from the bottom, whereas the slot gets it counted from the top.
  // With a height of 200, y=0 becomes 199 and y=199 becomes 0. For a scrolling widget the smaller
  // of g[3] and g[7] is the height: 100 and 200 with y=10 give 89.
  if (parent->type == WIDGET_T_DRAW && wsi().GetGeometry) {
    float g[12] = {};
    wsi().GetGeometry(parent, g);
    const float draw_ysize = g[7], ysize = g[3];
    const float h = parent->scroll ? std::min(ysize, draw_ysize) : draw_ysize;
    y = static_cast<JIX_LONG>(h - static_cast<float>(y) - 1.0f);
  }
  if (wsi().DisplayContextMenu) wsi().DisplayContextMenu(parent, x, y, base);
}

}  // namespace jix

using namespace jix;

JIX_VPTR JIX_WidgetVarNew(void) {
  // The node may have been used before and given back to the pool, so the record is reset to an
  // empty variable before it is handed out.
  auto *v = static_cast<JIX_VPTR>(
      JIX_LinkNodeAlloc(&g_var_pool, 20, sizeof(JIX_VARIABLE), "widget variable record", MSG_LONGJMP, nullptr));
  *v = JIX_VARIABLE{};
  return v;
}

void JIX_WidgetVarFree(JIX_VPTR *var) {
  // Null and an already freed pointer are both accepted. The caller's pointer is set to null at
  // the end, so a second call with the same address does nothing. The value is released before the
  // node goes back, while the record is still owned.
  if (!var || !*var) return;
  JIX_Delvar(*var);
  JIX_LinkNodeFree(&g_var_pool, *var, sizeof(JIX_VARIABLE));
  *var = nullptr;
}

void JIX_WidgetSendUserEvent(WIDGET_REC *w, JIX_VPTR value) {
  // The last argument is 1 for an ordinary variable and 0 for a read-only one, such as a constant.
  JIX_WidgetPostUserEvent(w, value, !(value->flags & JIX_VAR_READONLY));
}
