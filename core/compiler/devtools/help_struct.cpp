// HELP listings of structure definitions (HELP, s and HELP,/STRUCTURES) and
// of the system variables (HELP,/SYSTEM_VARIABLES).
#include <cstring>
#include <string>

#include "compiler/devtools/help.hpp"
#include "files/streams/stdunits.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/values/types.hpp"

namespace jix {
namespace {

// One definition: its header line and a line per tag (with the value at
// data when given), or only its name in columns for a names-only listing;
// nothing when a name pattern is given and the name does not match it.
void JIX_HelpStructDef(JIX_STRUCT_DEF *sdef, UCHAR *data, const char *lead, const char *prefix,
                       HelpOptions &options) {
  // An anonymous definition takes part in pattern matching as an empty name.
  std::string name = sdef->id ? sdef->id->name : "";
  if (options.pattern && !JIX_StrMatchWildcard(options.pattern, name.c_str(), JIX_STR_MATCH_FOLDCASE)) return;
  // The column position lives in options, so names printed by successive calls continue on the
  // same line.
  if (options.names_only) {
    if (!sdef->id) {
      // Room for 16 hexadecimal digits, the two brackets and the terminator, 19 characters in all.
      char text[32];
      std::snprintf(text, sizeof text, "<%llx>", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(sdef)));
      JIX_HelpPrintStringColumn(text, nullptr, &options.column);
    } else {
      JIX_HelpPrintNameColumn(sdef->id, nullptr, &options.column);
    }
    return;
  }
  // With no name to show, the address identifies the definition, and the reference count is added
  // to the header.
  if (!sdef->id)
    JIX_ToutPrintf(kHelpLine, "%s%sStructure <%llx>, %d tags, length=%I64d, data length=%I64d, refs=%d:", lead,
                   prefix, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(sdef)),
                   static_cast<int>(sdef->ntags), static_cast<JIX_LONG64>(sdef->length),
                   static_cast<JIX_LONG64>(sdef->data_length), static_cast<int>(sdef->rcount));
  else
    JIX_ToutPrintf(kHelpLine, "%s%sStructure %s, %d tags, length=%I64d, data length=%I64d:", lead, prefix,
                   name.c_str(), static_cast<int>(sdef->ntags), static_cast<JIX_LONG64>(sdef->length),
                   static_cast<JIX_LONG64>(sdef->data_length));
  // Tag lines are built in parts: the item text is printed with the line left open, and the empty
  // kHelpLine output at the end of the loop closes it.
  int flags = kHelpMore | (options.full ? kHelpFull : 0);
  for (int i = 0; i < sdef->ntags && JIX_ToutMoreContinue(); ++i) {
    JIX_STRUCT_TAG &tag = sdef->tags[i];
    JIX_VPTR v = &tag.var;
    // A boolean is stored as a byte with a flag, so the type table alone would show it as a byte.
    const char *type = v->type == JIX_TYP_BYTE && (v->flags & JIX_VAR_BOOLEAN) ? "BOOLEAN  "
                                                                               : type_info(v->type).padded_name;
    const char *tname = tag.id->name;
    // A name of up to 15 characters leaves at least one blank in its 16-wide column. A longer one
    // takes a line of its own, with the type on the next.
    if (std::strlen(tname) < 16) {
      JIX_ToutPrintf(kHelpMore, "%s   %-16s%-8s ", lead, tname, type);
    } else {
      JIX_ToutPrintf(kHelpLine, "%s   %s", lead, tname);
      JIX_ToutPrintf(kHelpMore, "%s                   %-8s ", lead, type);
    }
    // Only scalar tags get a value pointer; arrays and nested structures are described without
    // their contents.
    JIX_HelpItem(flags, 1, v, data && !(v->flags & JIX_VAR_NOSCALAR_MASK) ? data + tag.offset : nullptr, nullptr, 0);
    JIX_Tout(kHelpLine, "", 0);
  }
}

// Tree callback for the full listing. Stubs are skipped even under FULL; hidden, object and never
// instantiated definitions appear only there. Returning 1 moves on, while the last return lets the
// reader end the listing.
int listed_definition(JIX_IDENT *, void *value, void *data) {
  auto *options = static_cast<HelpOptions *>(data);
  auto *sdef = static_cast<JIX_STRUCT_DEF *>(value);
  if (sdef->flags & JIX_STRUCT_F_STUB) return 1;
  if (!options->full &&
      ((sdef->flags & JIX_STRUCT_F_HIDDEN) || sdef->object || !(sdef->flags & JIX_STRUCT_F_INSTANTIATED)))
    return 1;
  JIX_HelpStructDef(sdef, nullptr, "", "", *options);
  return JIX_ToutMoreContinue();
}

// The width an item of the system-variable listing is taken to need.
int sysvar_item_width(JIX_SYSVAR *sv, JIX_VPTR v) {
  static constexpr int kWidths[] = {11, 4, 8, 12, 13, 16, 29, 0, 0, 35, 12, 12, 8, 12, 22, 22};
  // An estimate used only to decide on line breaks. A string variable with a 5-character name and
  // 10 characters of text counts as 5 + 4 + 10 + 2 = 21.
  int w = static_cast<int>(sv->name->len) + 4;
  if (v->flags & JIX_VAR_STRUCT) {
    JIX_STRUCT_DEF *d = v->value.s.sdef;
    return w + (d && d->id ? static_cast<int>(d->id->len) + 3 : 14);
  }
  if (v->type == JIX_TYP_STRING) return w + static_cast<int>(v->value.str.slen) + 2;
  // The table is indexed by type code; the test keeps codes past its last entry from reading
  // beyond it, and they add nothing.
  return w + (v->type <= JIX_TYP_ULONG64 ? kWidths[v->type] : 0);
}

// The tree walk passes a single data pointer, so the options travel together with the number of
// characters already on the current line.
struct SysvarWalk {
  HelpOptions *options;
  int column;
};

int sysvar_item(JIX_IDENT *, void *value, void *data) {
  auto *w = static_cast<SysvarWalk *>(data);
  auto *sv = static_cast<JIX_SYSVAR *>(value);
  if (sv->flags & JIX_SYSV_F_HIDDEN) return 1;
  const char *name = sv->name->name;
  if (w->options->pattern && !JIX_StrMatchWildcard(w->options->pattern, name, JIX_STR_MATCH_FOLDCASE)) return 1;
  // This listing keeps its position in options->column, so the walk's own column stays 0.
  if (w->options->names_only) return JIX_HelpPrintNameColumn(sv->name, value, &w->options->column);
  if (!sv->get && !sv->data)
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Can't get sysvar without get function or data address.");
  JIX_VPTR v = JIX_SysvarGet(sv);
  int width = unit_width(kUnitStdout);
  int item = sysvar_item_width(sv, v);
  // Breaks the line when the estimate does not fit: at column 64 of 80, an item of 20 moves down.
  // An item wider than the whole line still prints, and the column test avoids an empty line
  // before it.
  if (w->column > 0 && w->column + item > width) {
    JIX_Tout(kHelpLine, "", 0);
    w->column = 0;
  }
  int n = JIX_ToutPrintf(kHelpMore, "%s = ", name);
  n += JIX_HelpItem(kHelpMore | (w->options->full ? kHelpFull : 0), 1, v, &v->value, nullptr, 0);
  // Advances by what was really printed, not by the estimate.
  w->column += n;
  // Pads to the next multiple of 8: column 21 gets 3 blanks, column 24 gets 8. The pad is never 0,
  // so neighbours stay apart unless the line is nearly full.
  int pad = 8 - w->column % 8;
  if (pad > 0 && w->column + pad < width) {
    JIX_ToutPrintf(kHelpMore, "%*s", pad, "");
    w->column += pad;
  }
  // A variable read through a function may come back as a temporary, which is released once its
  // value has been printed.
  if (v->flags & JIX_VAR_TEMP) JIX_Deltmp(v);
  return JIX_ToutMoreContinue();
}

}  // namespace

void JIX_HelpStructures(int argc, JIX_VPTR *argv, HelpOptions &options) {
  if (argc == 0) {
    // Without arguments every named definition in the global tree is offered to the filter; with
    // arguments, structures show their first element's values and anything else gets the ordinary
    // variable line.
    JIX_RBtreeTraverse_ID(builtin_tree(BuiltinTree::GlobalStruct), &options, listed_definition);
    return;
  }
  for (int i = 0; i < argc && JIX_ToutMoreContinue(); ++i) {
    JIX_VPTR v = argv[i];
    if (v->type == JIX_TYP_STRUCT && (v->flags & JIX_VAR_STRUCT)) {
      JIX_HelpStructDef(v->value.s.sdef, v->value.s.arr->data, "", "** ", options);
    } else {
      JIX_HelpVar(kHelpMore | (options.full ? kHelpFull : 0), v, nullptr, options.pattern, nullptr, nullptr);
    }
  }
}

void JIX_HelpSystemVariables(HelpOptions &options) {
  SysvarWalk w{&options, 0};
  JIX_RBtreeTraverse_ID(builtin_tree(BuiltinTree::SystemVariables), &w, sysvar_item);
  // Ends a line the last item left open.
  if (w.column > 0) JIX_Tout(kHelpLine, "", 0);
}

}  // namespace jix
