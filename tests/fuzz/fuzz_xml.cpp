// XML documents through the module's DOM and SAX classes: the first byte
// picks the way in (a JIXffXMLDOMDocument loaded from a file, one loaded
// from a string, a JIXffXMLSAX parsing the file, or parsing the string) and
// the parser settings (validation mode, schema checking, entity references
// expanded or kept, ignorable white space kept or dropped); the rest is the
// document. A loaded document has every node a node iterator reaches asked
// for its type, name, value, attributes and children, is saved to a string
// and loaded again from that and walked again. A damaged document must end
// in a message (or a parse error) and nothing else. The module is linked in
// and loaded once, as the module loader would.
//
// One way in per input: a document at the parser's entity-expansion limit
// costs seconds under the sanitizers for each parse.
//
// A document may name a DTD or schema on another machine, which the parser
// would fetch: the process leaves the network first.
#include <sched.h>

#include <cstdlib>
#include <string>

#include "fuzz_common.hpp"

extern "C" int JIX_Load(void);

namespace {

// The settings from the option byte (its value modulo 4 is the way in).
std::string validation(uint8_t options) { return std::to_string(options / 4 % 3); }
std::string schema(uint8_t options) { return std::to_string(options / 12 % 3); }
std::string load_keywords(uint8_t options) {
  return ", /quiet, validation_mode=" + validation(options) + ", schema_checking=" + schema(options) +
         ", expand_entity_references=" + std::to_string(options / 36 % 2) +
         ", exclude_ignorable_whitespace=" + std::to_string(options / 72 % 2);
}

// A walk over every node the iterator gives, at most 4000.
const char *const kWalk =
    "if obj_valid(fuzz_d) then begin & fuzz_i = fuzz_d->createnodeiterator(obj_new()) & fuzz_n = fuzz_i->nextnode() "
    "& "
    "fuzz_k = 0L & while obj_valid(fuzz_n) && fuzz_k lt 4000 do begin & fuzz_t = fuzz_n->getnodetype() & "
    "fuzz_v = fuzz_n->getnodename() & fuzz_v = fuzz_n->getnodevalue() & fuzz_a = fuzz_n->getattributes() & "
    "if obj_valid(fuzz_a) then for fuzz_j = 0, fuzz_a->getlength() - 1 do fuzz_v = "
    "(fuzz_a->item(fuzz_j))->getnodevalue() & "
    "fuzz_c = fuzz_n->getchildnodes() & if obj_valid(fuzz_c) then fuzz_v = fuzz_c->getlength() & "
    "fuzz_n = fuzz_i->nextnode() & fuzz_k++ & endwhile & endif";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (unshare(CLONE_NEWNET) != 0 && !std::getenv("JIX_FUZZ_XML_NETWORK")) {
    // Without a namespace of its own the fuzzer would reach the network.
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  jixfuzz::init(false);
  static const bool loaded = JIX_Load() != 0;
  if (!loaded) __builtin_trap();
  static const std::string path = jixfuzz::scratch_path(".xml");
  const uint8_t options = data[0];
  jixfuzz::write_file(path, data + 1, size - 1);
  jixfuzz::set_string("FUZZ_FILE", path);
  jixfuzz::set_string("FUZZ_TEXT", std::string(reinterpret_cast<const char *>(data + 1), size - 1));
  const std::string kw = load_keywords(options);
  switch (options % 4) {
    case 0:
      jixfuzz::run("fuzz_d = obj_new('JIXffXMLDOMDocument', filename=fuzz_file" + kw + ")");
      jixfuzz::run_bounded(kWalk, 3000);
      jixfuzz::run("if obj_valid(fuzz_d) then fuzz_d->save, string=fuzz_s");
      jixfuzz::run("if obj_valid(fuzz_d) then fuzz_d->load, string=fuzz_s" + kw);
      jixfuzz::run_bounded(kWalk, 3000);
      jixfuzz::run("obj_destroy, fuzz_d");
      break;
    case 1:
      jixfuzz::run("fuzz_d = obj_new('JIXffXMLDOMDocument', string=fuzz_text" + kw + ")");
      jixfuzz::run("if obj_valid(fuzz_d) then fuzz_v = fuzz_d->getelementsbytagname('*')");
      jixfuzz::run("if obj_valid(fuzz_v) then fuzz_v = fuzz_v->getlength()");
      jixfuzz::run_bounded(kWalk, 3000);
      jixfuzz::run("obj_destroy, fuzz_d");
      break;
    default:
      jixfuzz::run("fuzz_x = obj_new('JIXffXMLSAX', validation_mode=" + validation(options) +
                   ", schema_checking=" + schema(options) + ")");
      if (options % 4 == 2)
        jixfuzz::run("fuzz_x->parsefile, fuzz_file");
      else
        jixfuzz::run("fuzz_x->parsefile, fuzz_text, /xml_string");
      jixfuzz::run("obj_destroy, fuzz_x");
      break;
  }
  jixfuzz::run("heap_gc");
  jixfuzz::run("delvar, fuzz_d, fuzz_x, fuzz_v, fuzz_s, fuzz_i, fuzz_n, fuzz_a, fuzz_c");
  return 0;
}
