// Object graphics: the input is read as lines, each making one object of an
// object-graphics class with keywords, or calling a method of the last one,
// or setting a property of one made before:
//
//   JIXgrSurface STYLE=6 SKIRT=-1 /SHOW_SKIRT DATA=dist(8)   an object
//   .rotate [1,0,0], 30                                       a method call
//   @2 COLOR=[1e30,0,0]                                       SETPROPERTY of object 2
//   ~destroy 2   ~destroy buffer   ~set 3 HIDE=1   ~remove 1   ~draw   ~drawview
//                                                   work done inside a draw
//
// A class name not in the table picks one by its length; keyword values are
// expressions of numbers, strings, brackets, the objects made before (O1,
// O2 ...) and a few array functions, and a value that holds anything else is
// dropped, so that no input reaches files or processes. Graphics are added
// to a model, models and lights to the top model, and the model to a view;
// the view is drawn into a JIXgrBuffer. The "~" lines are run by a model
// of a class of the program's (FUZZ_HOOK) from inside its DRAW, so that a
// draw meets objects destroyed, changed, removed or added under it, its
// own destination and view destroyed, and a draw or erase asked for inside
// a draw. The view is drawn (after a rotation, in a second view
// of the other projection, and once more as it stands), read back, picked
// and searched with SELECT, drawn as vectors into a PDF page, the
// clipboard's EPS and metafile and a VRML world, then everything is
// destroyed. Each statement runs under the watchdog; a message is fine, a
// fault is a finding.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_common.hpp"

namespace {

const char *const kClasses[] = {
    "JIXgrModel",   "JIXgrAxis",        "JIXgrPlot",    "JIXgrPolyline", "JIXgrPolygon", "JIXgrSurface",
    "JIXgrContour", "JIXgrText",        "JIXgrImage",   "JIXgrVolume",   "JIXgrLight",   "JIXgrPalette",
    "JIXgrSymbol",  "JIXgrFont",        "JIXgrPattern", "JIXgrView",     "JIXgrScene",   "JIXgrViewGroup",
    "JIXgrShader",  "JIXgrTessellator", "JIXgrBuffer",
};

// What a value may call besides numbers and the objects made before.
const char *const kValueWords[] = {
    "FINDGEN", "INDGEN",  "LINDGEN", "DINDGEN",   "BINDGEN", "FLTARR",    "DBLARR", "BYTARR", "INTARR",
    "LONARR",  "STRARR",  "OBJARR",  "REPLICATE", "REFORM",  "TRANSPOSE", "BYTE",   "FIX",    "LONG",
    "LONG64",  "FLOAT",   "DOUBLE",  "COMPLEX",   "STRING",  "SIN",       "COS",    "SQRT",   "EXP",
    "ALOG",    "RANDOMU", "DIST",    "NAN",       "OBJ_NEW", "B",         "L",      "LL",     "U",
    "UL",      "ULL",     "D",       "E",         "S",       "X",         "O",
};

// clang-format off
const char *const kMethods[] = {
    "ROTATE", "SCALE", "TRANSLATE", "RESET", "ADD", "REMOVE", "SETPROPERTY", "GETPROPERTY", "LOADCT", "SETRGB",
    "ADDPOLYGON", "TESSELLATE", "COMPUTEBOUNDS", "GETLABELINFO", "ADJUSTLABELOFFSETS", "GETVERTEXDATA",
    "SETMULTITEXTURECOORD", "SETVERTEXATTRIBUTEDATA", "GETCTM", "GETXYZRANGE", "DRAW", "ERASE",
};
// clang-format on

bool in_list(const std::string &word, const char *const *list, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (strcasecmp(word.c_str(), list[i]) == 0) return true;
  return false;
}

bool is_object_name(const std::string &w, size_t made) {
  if (w.size() < 2 || (w[0] != 'O' && w[0] != 'o')) return false;
  for (size_t i = 1; i < w.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(w[i]))) return false;
  return std::stoul(w.substr(1, 6)) <= made && made > 0;
}

// A value made only of numbers, strings, operators and brackets, the
// objects made so far, !VALUES and the words above; empty when it holds
// anything else.
std::string safe_value(const std::string &v, size_t made) {
  std::string out;
  for (size_t i = 0; i < v.size();) {
    const unsigned char c = static_cast<unsigned char>(v[i]);
    if (c == '\'' || c == '"') {
      const size_t end = v.find(static_cast<char>(c), i + 1);
      if (end == std::string::npos) return {};
      out += v.substr(i, end - i + 1);
      i = end + 1;
      continue;
    }
    if (c == '!') {
      static const char *const kSys[] = {
          "!VALUES.F_NAN", "!VALUES.F_INFINITY", "!VALUES.D_NAN", "!VALUES.D_INFINITY", "!PI", "!DPI"};
      bool ok = false;
      for (const char *s : kSys) {
        const size_t n = std::strlen(s);
        if (strncasecmp(v.c_str() + i, s, n) == 0) {
          out += s;
          i += n;
          ok = true;
          break;
        }
      }
      if (!ok) return {};
      continue;
    }
    if (std::isalpha(c) || c == '_') {
      size_t j = i;
      while (j < v.size() && (std::isalnum(static_cast<unsigned char>(v[j])) || v[j] == '_')) ++j;
      const std::string word = v.substr(i, j - i);
      if (!is_object_name(word, made) && !in_list(word, kValueWords, sizeof kValueWords / sizeof *kValueWords))
        return {};
      // OBJ_NEW makes object-graphics objects only.
      if (strcasecmp(word.c_str(), "OBJ_NEW") == 0 && strncasecmp(v.c_str() + j, "('JIXgr", 7) != 0) return {};
      out += word;
      i = j;
      continue;
    }
    if (std::isdigit(c) || std::strchr(" .,+-*/^()[]<>:#", c)) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    return {};
  }
  return out;
}

bool is_word(const std::string &w) {
  if (w.empty() || !(std::isalpha(static_cast<unsigned char>(w[0])) || w[0] == '_')) return false;
  for (char c : w)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return w.size() < 40;
}

// The keywords of a line after its first word: NAME=value (up to the next
// " NAME=" or " /NAME"), /NAME, and positional values before the first
// keyword.
struct Args {
  std::vector<std::string> positional;
  std::vector<std::string> keywords;  // "NAME=value"
};

Args parse_args(const std::string &rest, size_t made) {
  Args a;
  // Split at spaces that begin a keyword.
  std::vector<std::string> parts;
  std::string cur;
  auto starts_keyword = [&](size_t i) {
    if (rest[i] == '/') return i + 1 < rest.size() && std::isalpha(static_cast<unsigned char>(rest[i + 1]));
    size_t j = i;
    while (j < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[j])) || rest[j] == '_')) ++j;
    return j > i && j < rest.size() && rest[j] == '=';
  };
  bool in_string = false;
  char quote = 0;
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (in_string) {
      cur += c;
      if (c == quote) in_string = false;
      continue;
    }
    if (c == '\'' || c == '"') {
      in_string = true;
      quote = c;
      cur += c;
      continue;
    }
    if ((i == 0 || rest[i - 1] == ' ') && starts_keyword(i)) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    }
    cur += c;
  }
  if (!cur.empty()) parts.push_back(cur);
  for (std::string p : parts) {
    while (!p.empty() && p.back() == ' ') p.pop_back();
    while (!p.empty() && p.front() == ' ') p.erase(0, 1);
    if (p.empty()) continue;
    if (p[0] == '/') {
      if (is_word(p.substr(1))) a.keywords.push_back(p.substr(1) + "=1");
      continue;
    }
    const size_t eq = p.find('=');
    if (eq != std::string::npos && is_word(p.substr(0, eq))) {
      const std::string v = safe_value(p.substr(eq + 1), made);
      if (!v.empty()) a.keywords.push_back(p.substr(0, eq) + "=" + v);
      continue;
    }
    // Positional values, separated by spaces or commas outside brackets,
    // parentheses and strings.
    int depth = 0;
    char q = 0;
    std::string one;
    auto flush = [&] {
      const std::string v = safe_value(one, made);
      if (!v.empty()) a.positional.push_back(v);
      one.clear();
    };
    for (char c : p) {
      if (q) {
        if (c == q) q = 0;
      } else if (c == '\'' || c == '"') {
        q = c;
      } else if (c == '(' || c == '[') {
        ++depth;
      } else if ((c == ')' || c == ']') && depth > 0) {
        --depth;
      } else if ((c == ' ' || c == ',') && depth == 0) {
        if (!one.empty()) flush();
        continue;
      }
      one += c;
    }
    if (!one.empty()) flush();
  }
  return a;
}

std::string join(const std::vector<std::string> &v, size_t from = 0) {
  std::string s;
  for (size_t i = from; i < v.size(); ++i) s += ", " + v[i];
  return s;
}

const char *class_of(const std::string &word) {
  for (const char *c : kClasses)
    if (strcasecmp(word.c_str(), c) == 0) return c;
  return kClasses[word.size() % (sizeof kClasses / sizeof *kClasses)];
}

// The class whose DRAW runs the statements of the "~" lines, in the scope
// of the DRAW, with the objects of the run in fuzz_hook_objs (0 the buffer,
// 1 the view, 2 and 3 the models, k + 3 object k).
const char kHookClass[] =
    "pro fuzz_hook::draw, dest, view\n"
    "  common fuzz_hook_common, fuzz_hook_todo, fuzz_hook_objs\n"
    "  for fuzz_i = 0L, n_elements(fuzz_hook_todo) - 1 do r = execute(fuzz_hook_todo[fuzz_i], 1)\n"
    "  if obj_valid(self) then self->JIXgrModel::draw, dest, view\n"
    "end\n"
    "pro fuzz_hook__define\n"
    "  s = {fuzz_hook, inherits JIXgrModel}\n"
    "end\n";

// The statements of a "~" line, one a line (empty when it is none).
std::string hook_statement(const std::string &rest, size_t made) {
  const size_t sp = rest.find(' ');
  const std::string action = rest.substr(0, sp);
  std::string arg = sp == std::string::npos ? std::string() : rest.substr(sp + 1);
  while (!arg.empty() && arg.front() == ' ') arg.erase(0, 1);
  auto object = [&](const std::string &a) -> std::string {
    static const char *const kNamed[] = {"buffer", "view", "model", "top"};
    for (int i = 0; i < 4; ++i)
      if (strncasecmp(a.c_str(), kNamed[i], std::strlen(kNamed[i])) == 0) return std::to_string(i);
    const long k = std::atol(a.c_str());
    if (k < 1 || static_cast<size_t>(k) > made + 8) return {};
    return std::to_string(k + 3);
  };
  if (strcasecmp(action.c_str(), "draw") == 0) return "fuzz_hook_objs[0]->draw, fuzz_hook_objs[1]";
  if (strcasecmp(action.c_str(), "erase") == 0) return "fuzz_hook_objs[0]->erase";
  // The view's own DRAW, inside the destination's.
  if (strcasecmp(action.c_str(), "drawview") == 0) return "fuzz_hook_objs[1]->draw, fuzz_hook_objs[0]";
  if (strcasecmp(action.c_str(), "gc") == 0) return "heap_gc";
  const std::string k = object(arg);
  if (k.empty()) return {};
  if (strcasecmp(action.c_str(), "destroy") == 0) return "obj_destroy, fuzz_hook_objs[" + k + "]";
  if (strcasecmp(action.c_str(), "remove") == 0) return "fuzz_hook_objs[2]->remove, fuzz_hook_objs[" + k + "]";
  if (strcasecmp(action.c_str(), "add") == 0) return "fuzz_hook_objs[2]->add, fuzz_hook_objs[" + k + "]";
  if (strcasecmp(action.c_str(), "set") == 0) {
    const size_t kw = arg.find(' ');
    if (kw == std::string::npos) return {};
    const Args a = parse_args(arg.substr(kw + 1), made);
    if (a.keywords.empty()) return {};
    return "fuzz_o = fuzz_hook_objs[" + k + "]\nfuzz_o->setproperty, " + a.keywords[0];
  }
  return {};
}

// text as a string literal of the language.
std::string quoted(const std::string &text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("''") : std::string(1, c);
  return q + "'";
}

constexpr int kMs = 200;
constexpr size_t kMaxObjects = 24;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  jixfuzz::init(false);
  static const bool hook_compiled = [] {
    const std::string path = jixfuzz::scratch_path("_hook.pro");
    jixfuzz::write_file(path, reinterpret_cast<const uint8_t *>(kHookClass), sizeof kHookClass - 1);
    jixfuzz::run(".run '" + path + "'");
    jixfuzz::run("common fuzz_hook_common, fuzz_hook_todo, fuzz_hook_objs");
    return true;
  }();
  (void)hook_compiled;
  std::vector<std::string> hooks;
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.substr(0, text.find('\0'));
  jixfuzz::run(
      "fuzz_b = obj_new('JIXgrBuffer', DIMENSIONS=[48, 40]) & fuzz_m = obj_new('JIXgrModel') & "
      "fuzz_top = obj_new('JIXgrModel') & fuzz_top->add, fuzz_m & "
      "fuzz_v = obj_new('JIXgrView', VIEWPLANE_RECT=[-1., -1, 2, 2], COLOR=[10, 20, 30]) & "
      "fuzz_v->add, fuzz_top");
  size_t made = 0;
  std::vector<std::string> classes;
  size_t start = 0;
  while (start < text.size() && made < kMaxObjects) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.size() > 2000) line.resize(2000);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    const size_t sp = line.find(' ');
    const std::string head = line.substr(0, sp);
    const std::string rest = sp == std::string::npos ? std::string() : line.substr(sp + 1);
    const Args args = parse_args(rest, made);
    if (head[0] == '.' && made > 0) {
      // A method of the last object.
      const std::string method = head.substr(1);
      if (!in_list(method, kMethods, sizeof kMethods / sizeof *kMethods)) continue;
      std::string call = "o" + std::to_string(made) + "->" + method;
      std::string list = join(args.positional) + join(args.keywords);
      jixfuzz::run_bounded(call + list, kMs);
      continue;
    }
    if (head[0] == '~') {
      // "~destroy 2" and "~ destroy 2" alike.
      const std::string statements = hook_statement(head.size() > 1 ? line.substr(1) : rest, made);
      for (size_t from = 0; !statements.empty() && hooks.size() < 16;) {
        const size_t at = statements.find('\n', from);
        hooks.push_back(statements.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
      }
      continue;
    }
    if (head[0] == '@') {
      const size_t k = static_cast<size_t>(std::atoi(head.c_str() + 1));
      if (k < 1 || k > made || args.keywords.empty()) continue;
      for (const std::string &kw : args.keywords)
        jixfuzz::run_bounded("o" + std::to_string(k) + "->setproperty, " + kw, kMs);
      continue;
    }
    const char *cls = class_of(head);
    ++made;
    const std::string name = "o" + std::to_string(made);
    classes.push_back(cls);
    jixfuzz::run_bounded(name + " = obj_new('" + cls + "'" + join(args.positional) + ")", kMs);
    // Each keyword on its own, so that one refused value leaves the others.
    for (const std::string &kw : args.keywords) jixfuzz::run_bounded(name + "->setproperty, " + kw, kMs);
    const std::string c = cls;
    if (c == "JIXgrModel" || c == "JIXgrLight")
      jixfuzz::run_bounded("fuzz_top->add, " + name, kMs);
    else if (c == "JIXgrView" || c == "JIXgrScene" || c == "JIXgrViewGroup")
      jixfuzz::run_bounded(name + "->add, fuzz_m", kMs);
    else if (c != "JIXgrPalette" && c != "JIXgrFont" && c != "JIXgrPattern" && c != "JIXgrSymbol" &&
             c != "JIXgrShader" && c != "JIXgrTessellator" && c != "JIXgrBuffer")
      jixfuzz::run_bounded("fuzz_m->add, " + name, kMs);
  }
  if (!hooks.empty()) {
    std::string list;
    for (const std::string &h : hooks) list += (list.empty() ? "" : ", ") + quoted(h);
    jixfuzz::run("fuzz_hook_todo = [" + list + "] & fuzz_hook_objs = objarr(" + std::to_string(made + 4) +
                 ") & fuzz_hook_objs[0] = fuzz_b & fuzz_hook_objs[1] = fuzz_v & fuzz_hook_objs[2] = fuzz_m & "
                 "fuzz_hook_objs[3] = fuzz_top");
    for (size_t k = 1; k <= made; ++k)
      jixfuzz::run("fuzz_hook_objs[" + std::to_string(k + 3) + "] = o" + std::to_string(k));
    jixfuzz::run("fuzz_hook = obj_new('fuzz_hook') & fuzz_top->add, fuzz_hook & fuzz_m->add, obj_new('fuzz_hook')");
  }
  jixfuzz::run_bounded("fuzz_b->draw, fuzz_v", 2000);
  jixfuzz::run_bounded("fuzz_b->getproperty, IMAGE_DATA=fuzz_img, ZBUFFER_DATA=fuzz_z", kMs);
  jixfuzz::run_bounded("fuzz_top->rotate, [1, 1, 0], 37 & fuzz_top->scale, 1.5, 0.5, 2 & fuzz_b->draw, fuzz_v",
                       2000);
  jixfuzz::run_bounded("fuzz_s = fuzz_b->select(fuzz_v, [24, 20], DIMENSIONS=[9, 9])", 2000);
  jixfuzz::run_bounded("fuzz_r = fuzz_b->pickdata(fuzz_v, fuzz_m, [20, 18], fuzz_xyz)", kMs);
  // The same scene in a view of the other projection, drawn into a second
  // buffer of another colour model.
  jixfuzz::run_bounded(
      "fuzz_v->setproperty, PROJECTION=2, DEPTH_CUE=[-1., 1], EYE=3 & "
      "fuzz_b2 = obj_new('JIXgrBuffer', DIMENSIONS=[31, 17], COLOR_MODEL=1) & "
      "fuzz_b2->draw, fuzz_v & fuzz_b2->getproperty, IMAGE_DATA=fuzz_img",
      2000);
  // The same view as vectors: onto a PDF page, as the clipboard's EPS and
  // metafile, and as a VRML world in the scratch folder.
  jixfuzz::run_bounded(
      "fuzz_p = obj_new('JIXgrPDF') & fuzz_p->addpage & fuzz_p->draw, fuzz_v & "
      "fuzz_p->draw, fuzz_v, VECT_SORTING=0 & obj_destroy, fuzz_p",
      2000);
  jixfuzz::run_bounded(
      "fuzz_c = obj_new('JIXgrClipboard', DIMENSIONS=[40, 30]) & "
      "fuzz_c->draw, fuzz_v, /POSTSCRIPT, /VECTOR & fuzz_c->draw, fuzz_v, /VECTOR & obj_destroy, fuzz_c",
      2000);
  jixfuzz::run_bounded("fuzz_w = obj_new('JIXgrVRML', FILENAME='" + jixfuzz::scratch_path(".wrl") +
                           "') & fuzz_w->draw, fuzz_v & obj_destroy, fuzz_w",
                       2000);
  // Objects made but left out of the tree are drawn in a view of their own.
  for (size_t k = 1; k <= made; ++k) {
    const std::string &c = classes[k - 1];
    if (c == "JIXgrView" || c == "JIXgrScene" || c == "JIXgrViewGroup")
      jixfuzz::run_bounded("fuzz_b->draw, o" + std::to_string(k), 2000);
  }
  jixfuzz::run("obj_destroy, [fuzz_b, fuzz_v, fuzz_m, fuzz_top] & obj_destroy, fuzz_b2");
  for (size_t k = 1; k <= made; ++k) jixfuzz::run("obj_destroy, o" + std::to_string(k));
  jixfuzz::run("fuzz_hook_todo = 0 & fuzz_hook_objs = 0 & obj_destroy, fuzz_hook");
  jixfuzz::run("heap_gc");
  jixfuzz::run(
      "delvar, fuzz_b, fuzz_b2, fuzz_v, fuzz_m, fuzz_top, fuzz_img, fuzz_z, fuzz_s, fuzz_r, fuzz_xyz, fuzz_p, "
      "fuzz_c, fuzz_w");
  for (size_t k = 1; k <= made; ++k) jixfuzz::run("delvar, o" + std::to_string(k));
  return 0;
}
