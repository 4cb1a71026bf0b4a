// The names an editor colours: the syntax class of one word, and the lists
// of reserved words, program files along !PATH, compiled routines and
// built-in routines that a host asks for to colour a whole text.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "compiler/interp/problk.hpp"
#include "compiler/parse/scan.hpp"
#include "files/paths/path.hpp"
#include "runtime/names/ident.hpp"
#include "jix_export.h"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

constexpr size_t kLongestWord = 1000;

// Built-in routines that a word can name (the static methods of the types,
// written CLASS::METHOD, are reached only through a method call).
std::vector<std::string> builtin_names(bool functions) {
  std::vector<std::string> names = sysrtn_names(functions);
  std::erase_if(names, [](const std::string &n) { return n.find(':') != std::string::npos; });
  return names;
}

// The routine names of the program files in the directories of !PATH, each
// once, in upper case; files whose names are no routine names are left out.
std::set<std::string> *g_found = nullptr;
std::vector<std::string> path_names() {
  std::set<std::string> found;
  g_found = &found;
  fillpath_expand(JIX_FILLPATH_PROGRAM, sysvar_path_text("!PATH"), [](const char *path) {
    const char *base = std::strrchr(path, '/');
    std::string name = base ? base + 1 : path;
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ident_is_name(name)) g_found->insert(name);
  });
  g_found = nullptr;
  return {found.begin(), found.end()};
}

std::vector<std::string> names_of_kind(int kind) {
  std::vector<std::string> names;
  switch (kind) {
    case JIX_CHROMA_RESERVED: names = reserved_words(); break;
    case JIX_CHROMA_PATH: names = path_names(); break;
    case JIX_CHROMA_UPRO: names = user_routine_names(user_procedures(), RoutineNames::Compiled); break;
    case JIX_CHROMA_UFUN: names = user_routine_names(user_functions(), RoutineNames::Compiled); break;
    case JIX_CHROMA_SPRO: names = builtin_names(false); break;
    case JIX_CHROMA_SFUN: names = builtin_names(true); break;
    default: break;
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool compiled(JIX_RBTREE *tree, JIX_IDENT *id) {
  auto *r = id ? static_cast<PROBLK *>(JIX_RBtreeSearch_ID(tree, id)) : nullptr;
  return r && r->code_len > 0;
}

}  // namespace
}  // namespace jix

extern "C" {

int JIX_ChromaType(const char *word) {
  if (!word) return 0;
  const size_t n = std::strlen(word);
  if (n == 0 || n > jix::kLongestWord) return 0;
  const std::string text(word, n);
  if (jix::is_reserved_word(text)) return 1;
  JIX_IDENT *id = JIX_IdentHash(word, 0, JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
  if (jix::compiled(jix::user_procedures(), id)) return 2;
  if (jix::compiled(jix::user_functions(), id)) return 3;
  if (jix::sysrtn_lookup(false, word)) return 4;
  if (jix::sysrtn_lookup(true, word)) return 5;
  return id ? 6 : 0;
}

int JIX_ChromaIDQueryNum(int kind) { return static_cast<int>(jix::names_of_kind(kind).size()); }

int JIX_ChromaIDQueryNames(int kind, void *context, JIX_CHROMA_ID_CB callback) {
  if (!callback) return 0;
  int calls = 0;
  for (const std::string &name : jix::names_of_kind(kind)) {
    ++calls;
    if (!callback(context, static_cast<int>(name.size()), name.c_str())) break;
  }
  return calls;
}

}  // extern "C"
