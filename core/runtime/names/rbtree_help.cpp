// HELP's listing of the red-black trees, the name-column layout that every
// HELP listing of names shares, and the test procedure that fills the pools.
#include <cctype>
#include <cstring>

#include "files/streams/stdunits.hpp"
#include "jix_export.h"
#include "runtime/names/rbtree.hpp"
#include "runtime/names/rbtree_kinds.hpp"
#include "runtime/strings/string_text.hpp"
#include "runtime/values/types.hpp"

namespace jix {
namespace {

constexpr int kHelpFlags = JIX_TOUT_F_MORE;
constexpr int kLineFlags = JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST;
constexpr int kFirstGap = 4;
constexpr int kColumnStep = 12;
constexpr int kRightMargin = 10;

void end_line() { JIX_Tout(kLineFlags, "", 0); }

// Places an item of width w in the name columns and prints it with print().
template <typename F> void column_item(int32_t *column, int w, F print) {
  int gap = *column == 0 ? kFirstGap : kColumnStep - (*column % kColumnStep);
  // A line that already holds items is ended when this one would pass the
  // margin; an item that is too wide for any line starts a line of its own.
  if (*column > 0 && *column + gap + w > unit_width(kUnitStdout) - kRightMargin) {
    end_line();
    *column = 0;
    gap = kFirstGap;
  }
  JIX_ToutPrintf(kHelpFlags, "%*s", gap, "");
  print();
  *column += gap + w;
}

void text_column(int32_t *column, const char *text, size_t length) {
  column_item(column, static_cast<int>(length), [&] { JIX_Tout(kHelpFlags, text, static_cast<int>(length)); });
}

// The field width of a default output format such as "%#13.6g" (13).
int format_width(const char *format) {
  const char *p = std::strchr(format, '%');
  if (!p) return 0;
  p++;
  while (*p && std::strchr("#-+ 0", *p)) p++;
  int w = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) w = w * 10 + (*p++ - '0');
  return w;
}

// Prints a number key in the given format; variadic promotion turns the
// small integers into int and float into double, as the formats expect.
template <JIX_RBTREE_KEY K> void print_number(const char *format, const JIX_RBTREE_KEYVAL &k) {
  JIX_ToutPrintf(kHelpFlags, format, KeyKind<K>::get(k));
}

using NumberPrinter = void (*)(const char *, const JIX_RBTREE_KEYVAL &);

// Indexed by kind; null for the kinds whose keys are texts.
constexpr NumberPrinter kNumberPrinters[JIX_RBTREE_KEY_COUNT] = {
    nullptr,
    print_number<JIX_RBTREE_KEY_HVID>,
    print_number<JIX_RBTREE_KEY_UCHAR>,
    print_number<JIX_RBTREE_KEY_INT>,
    print_number<JIX_RBTREE_KEY_LONG>,
    print_number<JIX_RBTREE_KEY_FLOAT>,
    print_number<JIX_RBTREE_KEY_DOUBLE>,
    nullptr,
    nullptr,
    print_number<JIX_RBTREE_KEY_UINT>,
    print_number<JIX_RBTREE_KEY_ULONG>,
    print_number<JIX_RBTREE_KEY_LONG64>,
    print_number<JIX_RBTREE_KEY_ULONG64>,
    print_number<JIX_RBTREE_KEY_PRO_OFFSET>,
    nullptr,
};

// One key of a node in the name columns: names and texts with their length
// as width, numbers in their type's default format and width.
void key_column(const JIX_RBTREE *t, const JIX_RBTREE_NODE *n, int32_t *column) {
  const JIX_RBTREE_KEYVAL &k = n->key;
  switch (t->kind) {
    case JIX_RBTREE_KEY_IDENT: text_column(column, k.id->name, static_cast<size_t>(k.id->len)); return;
    case JIX_RBTREE_KEY_STR:
    case JIX_RBTREE_KEY_CISTR: text_column(column, k.str, std::strlen(k.str)); return;
    case JIX_RBTREE_KEY_STRING: text_column(column, string_cstr(*k.s), std::strlen(string_cstr(*k.s))); return;
    default: {
      const char *format = type_info(kind_ops(t->kind).help_type).format;
      column_item(column, format_width(format), [&] { kNumberPrinters[t->kind](format, k); });
      return;
    }
  }
}

JIX_MEMINT nodes_in_use() {
  JIX_MEMINT sum = 0;
  for (JIX_RBTREE *t = rbtree_list(); t; t = t->next) sum += t->n_nodes;
  return sum;
}

JIX_MEMINT trees_in_list() {
  JIX_MEMINT n = 0;
  for (JIX_RBTREE *t = rbtree_list(); t; t = t->next) n++;
  return n;
}

// Tops a pool up to `want` free records.
void top_up(JIX_LINKNODE_POOL &pool, JIX_MEMINT want, size_t size, const char *purpose) {
  JIX_MEMINT have = JIX_LinkNodeFreeLength(&pool);
  if (have < want) JIX_LinkNodePoolAdd(&pool, want - have, size, purpose, MSG_LONGJMP, nullptr);
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

int JIX_HelpPrintNameColumn(JIX_IDENT *ident, void *, void *state) {
  text_column(static_cast<int32_t *>(state), ident->name, static_cast<size_t>(ident->len));
  return JIX_ToutMoreContinue();
}

int JIX_HelpPrintStringColumn(char *text, void *, void *state) {
  text_column(static_cast<int32_t *>(state), text, std::strlen(text));
  return JIX_ToutMoreContinue();
}

void JIX_RBtreeHelpInternal(JIX_RBTREE *tree, int brief) {
  JIX_ToutPrintf(kLineFlags, "  %s (%s keys, %d nodes, %d entries)", tree->name, rbtree_kind_name(tree->kind),
                 static_cast<int>(tree->n_nodes), static_cast<int>(tree->n_entries));
  if (brief) return;
  int32_t column = 0;
  rbtree_walk(tree, [&](const JIX_RBTREE_NODE *n) {
    key_column(tree, n, &column);
    return JIX_ToutMoreContinue() != 0;
  });
  if (column > 0) end_line();
  end_line();
}

void JIX_RBtreeHelp(int argc, JIX_VPTR *argv, const char *pattern, int brief) {
  JIX_LINKNODE_POOL &trees = rbtree_record_pool();
  JIX_LINKNODE_POOL &nodes = rbtree_node_pool();
  JIX_MEMINT used = nodes_in_use();
  JIX_ToutPrintf(kLineFlags, "Red/Black Trees:");
  JIX_ToutPrintf(kLineFlags, "    # Trees Free     : %d", static_cast<int>(JIX_LinkNodeFreeLength(&trees)));
  JIX_ToutPrintf(kLineFlags, "    # Trees Allocated: %d", static_cast<int>(trees_in_list()));
  JIX_ToutPrintf(kLineFlags, "    # Nodes Free     : %d", static_cast<int>(nodes.n_nodes - used));
  JIX_ToutPrintf(kLineFlags, "    # Nodes Allocated: %d", static_cast<int>(used));
  end_line();
  if (argc == 0) {
    for (JIX_RBTREE *t = rbtree_list(); t && JIX_ToutMoreContinue(); t = t->next) {
      if (!pattern || JIX_StrMatchWildcard(pattern, t->name, JIX_STR_MATCH_FOLDCASE))
        JIX_RBtreeHelpInternal(t, brief);
    }
    return;
  }
  for (int i = 0; i < argc; i++) {
    if (argv[i]->type != JIX_TYP_STRING || (argv[i]->flags & JIX_VAR_ARRAY)) continue;
    const char *name = string_cstr(argv[i]->value.str);
    for (JIX_RBTREE *t = rbtree_list(); t && JIX_ToutMoreContinue(); t = t->next) {
      if (std::strcmp(t->name, name) == 0) JIX_RBtreeHelpInternal(t, brief);
    }
  }
}

void JIX_RBtreeEnsureFull(int, JIX_VPTR *, char *) {
  top_up(rbtree_record_pool(), kRBtreeRecordsPerBlock, sizeof(JIX_RBTREE), "RB tree initialization (TCORE)");
  top_up(rbtree_node_pool(), kRBtreeNodesPerBlock, sizeof(JIX_RBTREE_NODE), "RB tree node alloc (TCORE)");
}

}  // extern "C"
