// The DOM document: INIT, CLEANUP, LOAD with its error reporter and message
// procedures, SAVE to a file or a string, the properties, and the session
// reset of documents.
#include <unistd.h>

#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cerrno>
#include <memory>
#include <string>

#include "files/replace_file.hpp"
#include "xml_limits.hpp"
#include "xml_module.hpp"

namespace jixxml {

namespace {

// Receives the parser's notices during one load.
class FFDOMParserErrorReporter : public xc::ErrorHandler {
 public:
  ~FFDOMParserErrorReporter() override = default;
  void warning(const xc::SAXParseException &e) override { notice(e, warning_proc, M_XML_PARSERWARNING); }
  void error(const xc::SAXParseException &e) override {
    // The parser can carry on after an error and return normally; this flag is what makes
    // load_document refuse the result. Warnings do not set it.
    error_seen = true;
    notice(e, error_proc, M_XML_PARSERERROR);
  }
  void fatalError(const xc::SAXParseException &e) override {
    error_seen = true;
    notice(e, fatal_proc, M_XML_PARSERFATALERROR);
  }
  void resetErrors() override { error_seen = false; }

  bool error_seen = false;
  bool print = true;
  std::string error_proc, fatal_proc, warning_proc;

 private:
  // A named procedure takes precedence over printing, so it is called even when QUIET is set. With
  // no procedure and QUIET set, the notice is dropped, though error_seen still records an error.
  void notice(const xc::SAXParseException &e, const std::string &proc, int code) {
    std::string file = to_utf8(e.getSystemId());
    std::string text = to_utf8(e.getMessage());
    auto line = static_cast<JIX_LONG64>(e.getLineNumber());
    auto column = static_cast<JIX_LONG64>(e.getColumnNumber());
    if (!proc.empty()) {
      // The temporaries own the four arguments, so they are freed even when the procedure unwinds
      // out of the call.
      jixmod::Temp a0(JIX_StrToSTRING(file.c_str())), a1(JIX_GettmpLong64(line)), a2(JIX_GettmpLong64(column)),
          a3(JIX_StrToSTRING(text.c_str()));
      JIX_VPTR argv[4] = {a0.get(), a1.get(), a2.get(), a3.get()};
      jixmod::call_procedure(proc.c_str(), 4, argv);
    } else if (print) {
      g_block.raise(code, MSG_RET, file.c_str(), static_cast<int>(line), static_cast<int>(column), text.c_str());
    }
  }
};

// Names the DOM feature "LS" (load and save), which the implementation must have for document_save
// to get its serializer.
const XMLCh kLS[] = {'L', 'S', 0};

// The load runs under the limits of xml_limits.hpp.

// Unwinds the library's scan: the load refused (its fatal error reported)
// or interrupted.
struct LoadStopped {
  bool interrupted;
};

// Applies the limits and the interrupt check while the tree is being built, not after it. Each
// override must go on to the base class, which makes the nodes. A breach or an interrupt leaves
// the library's parse as a LoadStopped, caught in load_document.
class BoundedDOMParser : public xc::XercesDOMParser {
 public:
  using xc::XercesDOMParser::XercesDOMParser;

  void startElement(const xc::XMLElementDecl &decl, const unsigned int url, const XMLCh *const prefix,
                    const xc::RefVectorOf<xc::XMLAttr> &attrs, const XMLSize_t n_attrs, const bool empty,
                    const bool root) override {
    poll();
    // Both limits are tested before the base class makes a node for the element.
    if (n_attrs > jixmod::kMaxXmlAttributes) refuse(jixmod::too_many_attributes(to_utf8(decl.getFullName())));
    if (!empty && ++depth_ > jixmod::kMaxXmlDepth) refuse(jixmod::nested_too_deep());
    xc::XercesDOMParser::startElement(decl, url, prefix, attrs, n_attrs, empty, root);
  }
  void endElement(const xc::XMLElementDecl &decl, const unsigned int url, const bool root,
                  const XMLCh *const prefix) override {
    if (depth_ > 0) depth_--;
    xc::XercesDOMParser::endElement(decl, url, root, prefix);
  }
  void docCharacters(const XMLCh *const chars, const XMLSize_t length, const bool cdata) override {
    // Polling here as well lets an interrupt through during long stretches of text without
    // elements.
    poll();
    xc::XercesDOMParser::docCharacters(chars, length, cdata);
  }

 private:
  void poll() {
    if (JIX_BailOut(0)) throw LoadStopped{true};
  }
  // Reports the breach as a fatal error at the scanner's present position, so it reaches the
  // user's MSG_FATAL procedure like any syntax error. Should that procedure unwind, its exception
  // leaves in place of LoadStopped.
  [[noreturn]] void refuse(const std::string &text) {
    std::u16string wide = to_xml(text);
    const xc::Locator *at = getScanner()->getLocator();
    xc::SAXParseException e(xp(wide), *at, getMemoryManager());
    if (xc::ErrorHandler *handler = getErrorHandler()) handler->fatalError(e);
    throw LoadStopped{false};
  }
  unsigned depth_ = 0;
};

// Frees what a document object holds natively: the parser (which owns the
// document it made) or the empty document, the reporter and the memory
// manager.
void release_native(const Dom &d) {
  // The parser goes first because it still refers to the reporter and the memory manager, which
  // are freed below. The document is released directly only when there is no parser; otherwise it
  // would be freed twice.
  if (auto *parser = d.ptr<xc::XercesDOMParser>(g_layout.parser)) {
    std::unique_ptr<xc::XercesDOMParser>{parser};
    d.set_ptr<void>(g_layout.parser, nullptr);
    jixmod::count_event("parser freed");
  } else if (auto *node = d.node()) {
    if (auto *doc = dynamic_cast<xc::DOMDocument *>(node)) doc->release();
    jixmod::count_event("document freed");
  }
  // Each pointer is cleared once its object is gone, so a second call, such as CLEANUP after a
  // failed load, finds nothing left to free.
  d.set_ptr<void>(g_layout.node, nullptr);
  std::unique_ptr<FFDOMParserErrorReporter>{d.ptr<FFDOMParserErrorReporter>(g_layout.reporter)};
  d.set_ptr<void>(g_layout.reporter, nullptr);
  std::unique_ptr<FFDOMMemoryManager>{d.ptr<FFDOMMemoryManager>(g_layout.memory)};
  d.set_ptr<void>(g_layout.memory, nullptr);
}

// A new empty document from the implementation, made with the library's
// process memory manager.
xc::DOMDocument *empty_document(const Dom &d) {
  auto *impl = d.ptr<xc::DOMImplementation>(g_layout.impl);
  return impl ? impl->createDocument(xc::XMLPlatformUtils::fgMemoryManager) : nullptr;
}

// The _given fields tell an omitted keyword from one set to 0. Schema and validation need that
// because their default is 1, and the policy because leaving it out must not change it.
struct LoadKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG exclude;
  JIX_LONG expand;
  JIX_VPTR filename;
  JIX_VPTR msg_error;
  JIX_VPTR msg_fatal;
  JIX_VPTR msg_warning;
  int policy_given;
  JIX_LONG policy;
  JIX_LONG quiet;
  int schema_given;
  JIX_LONG schema;
  JIX_VPTR string;
  int validation_given;
  JIX_LONG validation;
};

const JIX_KW_ITEM kLoadKeywords[] = {
    {"EXCLUDE_IGNORABLE_WHITESPACE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LoadKw, exclude)},
    {"EXPAND_ENTITY_REFERENCES", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LoadKw, expand)},
    {"FILENAME", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LoadKw, filename)},
    {"MSG_ERROR", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LoadKw, msg_error)},
    {"MSG_FATAL", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LoadKw, msg_fatal)},
    {"MSG_WARNING", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LoadKw, msg_warning)},
    {"NODE_DESTRUCTION_POLICY", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(LoadKw, policy_given),
     JIX_KW_OFFSET(LoadKw, policy)},
    {"QUIET", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LoadKw, quiet)},
    {"SCHEMA_CHECKING", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(LoadKw, schema_given),
     JIX_KW_OFFSET(LoadKw, schema)},
    {"STRING", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(LoadKw, string)},
    {"VALIDATION_MODE", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(LoadKw, validation_given),
     JIX_KW_OFFSET(LoadKw, validation)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

void check_conflict(JIX_VPTR a, JIX_VPTR b) {
  if (a && b) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
}

// The load shared by INIT and LOAD.
void load_document(JIX_HVID self, const LoadKw &kw) {
  // With neither source the document is left untouched, so a plain INIT keeps its empty document.
  if (!kw.filename && !kw.string) return;
  std::string filename, text, error_proc, fatal_proc, warning_proc;
  if (kw.filename) filename = jixmod::string_arg(kw.filename);
  // The length comes from the string's descriptor, so text with zero bytes in it is not cut short.
  if (kw.string) text.assign(jixmod::string_arg(kw.string), static_cast<size_t>(kw.string->value.str.slen));
  if (kw.msg_error) error_proc = jixmod::string_arg(kw.msg_error);
  if (kw.msg_fatal) fatal_proc = jixmod::string_arg(kw.msg_fatal);
  if (kw.msg_warning) warning_proc = jixmod::string_arg(kw.msg_warning);
  // Refused rather than cut: a shortened name would parse another file.
  if (filename.size() > 1024) JIX_Message(JIX_M_FILE_NAMETOOLONG, MSG_LONGJMP, filename.c_str());

  Dom d = Dom::of(self);
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(self);
  // A document being loaded or walked is not loaded again.
  if (hv->flags & JIX_HV_DESTROYING) report_dom_exception(xc::DOMException::INVALID_STATE_ERR);
  // For the whole load the document is passed over by OBJ_DESTROY, so that
  // a message procedure cannot free what the parse is using.
  jixmod::HeapMark busy(self, JIX_HV_DESTROYING);

  // 3. The old content and every wrapper made from it go.
  release_native(d);
  if (d.owned()) destroy_owned(Dom::of(self).owned());
  // d is looked up again after the wrappers are destroyed, and once more after the parse, instead
  // of being carried across steps that can run other code.
  d = Dom::of(self);

  // 4-6. A parser of this load.
  auto manager = std::make_unique<FFDOMMemoryManager>();
  // The parser allocates from manager, so manager has to outlive it; release_native keeps to that
  // order.
  auto parser = std::make_unique<BoundedDOMParser>(nullptr, manager.get(), nullptr);
  auto reporter = std::make_unique<FFDOMParserErrorReporter>();
  parser->setErrorHandler(reporter.get());
  jixmod::limit_entity_expansion(*parser);
  reporter->resetErrors();
  reporter->print = kw.quiet == 0;
  reporter->error_proc = error_proc;
  reporter->fatal_proc = fatal_proc;
  reporter->warning_proc = warning_proc;
  // Two keywords are turned round here: EXCLUDE_IGNORABLE_WHITESPACE switches the inclusion off,
  // and EXPAND_ENTITY_REFERENCES stops reference nodes from being made.
  parser->setIncludeIgnorableWhitespace(kw.exclude == 0);
  parser->setCreateEntityReferenceNodes(kw.expand == 0);
  // 0 turns off namespaces along with schemas, 1 (the default) turns both on, and 2 adds the full
  // check of the schema itself.
  JIX_LONG s = kw.schema_given ? kw.schema : 1;
  parser->setDoNamespaces(s != 0);
  parser->setDoSchema(s != 0);
  parser->setValidationSchemaFullChecking(s == 2);
  JIX_LONG v = kw.validation_given ? kw.validation : 1;
  parser->setValidationScheme(v == 0   ? xc::XercesDOMParser::Val_Never
                              : v == 2 ? xc::XercesDOMParser::Val_Always
                                       : xc::XercesDOMParser::Val_Auto);
  // Ownership passes to the document object before the parse starts, so whatever way the parse
  // ends, release_native can find all three. rep and p are plain pointers from here on.
  FFDOMParserErrorReporter *rep = reporter.get();
  d.set_ptr(g_layout.memory, manager.release());
  d.set_ptr(g_layout.reporter, reporter.release());
  xc::XercesDOMParser *p = parser.release();
  d.set_ptr(g_layout.parser, p);

  // 7. The parse. The core's unwind (from a message procedure) passes.
  bool failed = false, interrupted = false;
  try {
    // The presence of the keyword decides, so an empty FILENAME is still treated as a file name
    // and not as a STRING load.
    if (!filename.empty() || kw.filename) {
      std::u16string name = to_xml(filename);
      p->parse(xp(name));
    } else {
      // The source reads text in place (false means it does not adopt the buffer), so text must
      // live until the parse returns. "JIX STRING" is what notices show as the file name.
      xc::MemBufInputSource source(reinterpret_cast<const XMLByte *>(text.data()), text.size(), "JIX STRING", false,
                                   Dom::of(self).ptr<FFDOMMemoryManager>(g_layout.memory));
      p->parse(source);
    }
  } catch (const jix::MessageUnwind &) {
    Dom after = Dom::of(self);
    // The half-built document goes with its parser and an empty one takes its place, so the object
    // can still be used after the unwind. The reporter and the memory manager stay until the next
    // load or CLEANUP.
    std::unique_ptr<xc::XercesDOMParser>{after.ptr<xc::XercesDOMParser>(g_layout.parser)};
    after.set_ptr<void>(g_layout.parser, nullptr);
    after.set_node(empty_document(after));
    throw;
  } catch (const xc::OutOfMemoryException &) {
    // Named separately so that the catch-all below does not turn it into a parse message. The
    // parser stays with the object for release_native.
    throw;
  } catch (const LoadStopped &stop) {
    // An interrupted load leaves the document empty, without a message:
    // the interpreter stops at the interrupt.
    interrupted = stop.interrupted;
    failed = true;
  } catch (const xc::XMLException &e) {
    g_block.raise(M_XML_PARSEREXCEPTION, MSG_RET, to_utf8(e.getMessage()).c_str());
    failed = true;
  } catch (const xc::SAXException &e) {
    g_block.raise(M_XML_PARSEREXCEPTION, MSG_RET, to_utf8(e.getMessage()).c_str());
    failed = true;
  } catch (const xc::DOMException &e) {
    // Zeroed so that the text is empty if no message is found; the limit of 1023 leaves room for
    // the terminator.
    XMLCh msg[1024] = {0};
    if (auto *impl = d.ptr<xc::DOMImplementation>(g_layout.impl)) impl->loadDOMExceptionMsg(e.code, msg, 1023);
    g_block.raise(M_XML_PARSEREXCEPTION, MSG_RET, to_utf8(msg).c_str());
    failed = true;
  } catch (...) {
    g_block.raise(M_XML_PARSEREXCEPTION, MSG_RET, "Unexpected exception during parsing.");
    failed = true;
  }
  d = Dom::of(self);
  // Both tests are needed: failed covers exceptions, error_seen the errors after which the parser
  // returned normally. On success the parser is kept, because it owns the document that the node
  // now points to.
  if (!failed && !rep->error_seen) {
    d.set_node(p->getDocument());
    return;
  }
  std::unique_ptr<xc::XercesDOMParser>{p};
  d.set_ptr<void>(g_layout.parser, nullptr);
  d.set_node(empty_document(d));
  // This message unwinds out of LOAD or INIT, so it has to come after the empty document is in
  // place.
  if (!interrupted) g_block.raise(M_XML_BADPARSE, MSG_LONGJMP);
}

// Builds the object in steps: the base part, the DOM implementation, an empty document, then the
// optional load, which replaces that document. Returns 1 on success and 0 if no empty document
// could be made.
JIX_VPTR document_init(int argc, JIX_VPTR argv[], char *argk) {
  return guarded([&] {
    jixmod::Keywords<LoadKw> kw;
    kw.process(argc, argv, argk, kLoadKeywords);
    check_conflict(kw.filename, kw.string);
    JIX_HVID self = argv[0]->value.hvid;
    jixmod::Temp ready(dom_init(1, argv, nullptr));
    Dom d = Dom::self(argv[0]);
    // A document is recorded as its own document.
    d.document() = self;
    d.set_ptr(g_layout.impl, xc::DOMImplementationRegistry::getDOMImplementation(kLS));
    xc::DOMDocument *doc = empty_document(d);
    if (!doc) return JIX_GettmpLong(0);
    d.set_node(doc);
    // An INIT that fails is not followed by CLEANUP: what the load made
    // goes here.
    try {
      load_document(self, kw);
    } catch (...) {
      release_native(Dom::of(self));
      throw;
    }
    // Set after the load, so a load that fails does not reach it. Values other than 0 and 1 are
    // ignored without a message.
    if (kw.policy_given && (kw.policy == 0 || kw.policy == 1))
      Dom::of(self).at<JIX_INT>(g_layout.policy) = static_cast<JIX_INT>(kw.policy);
    return JIX_GettmpLong(1);
  });
}

// Replaces the content of an existing object. Unlike INIT it does not free the native parts when
// the load fails, since the object lives on with an empty document.
void document_load(int argc, JIX_VPTR argv[], char *argk) {
  guarded([&] {
    jixmod::Keywords<LoadKw> kw;
    kw.process(argc, argv, argk, kLoadKeywords);
    check_conflict(kw.filename, kw.string);
    load_document(argv[0]->value.hvid, kw);
  });
}

void document_cleanup(int, JIX_VPTR argv[], char *) {
  guarded([&] {
    release_native(Dom::self(argv[0]));
    node_cleanup(argv[0]);
  });
}

// A document saved to a file goes to a new file beside the one it
// replaces, put in its place once the whole document is written: a write
// that fails (the disk full) leaves the old file as it was. The first
// failure is kept and the writes after it are dropped.
class ReplacingTarget : public xc::XMLFormatTarget {
 public:
  // Borrows the file and just writes to it; whether it is committed or abandoned is decided in
  // document_save.
  explicit ReplacingTarget(jix::ReplacingFile &file) : file_(file) {}
  void writeChars(const XMLByte *const bytes, const XMLSize_t count, xc::XMLFormatter *const) override {
    // EIO stands in when errno is 0, so that a failed write cannot look like "no error".
    if (error_ == 0 && count > 0 && !file_.write(bytes, count)) error_ = errno ? errno : EIO;
  }
  void flush() override {}
  // The system's error of the first failed write, 0 for none.
  int error() const { return error_; }

 private:
  jix::ReplacingFile &file_;
  int error_ = 0;
};

struct SaveKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR encoding;
  JIX_LONG expand;
  JIX_VPTR filename;
  JIX_LONG pretty;
  JIX_VPTR string;
};

const JIX_KW_ITEM kSaveKeywords[] = {
    {"ENCODING", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SaveKw, encoding)},
    {"EXPAND_ENTITY_REFERENCES", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SaveKw, expand)},
    {"FILENAME", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SaveKw, filename)},
    {"PRETTY_PRINT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SaveKw, pretty)},
    {"STRING", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SaveKw, string)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// Sends the serializer's bytes either to a replacement file or to a memory buffer that becomes the
// STRING variable. The checks on the file name come before the document is serialized.
void document_save(int argc, JIX_VPTR argv[], char *argk) {
  guarded([&] {
    jixmod::Keywords<SaveKw> kw;
    kw.process(argc, argv, argk, kSaveKeywords);
    check_conflict(kw.filename, kw.string);
    if (!kw.filename && !kw.string) return;
    Dom d = Dom::self(argv[0]);
    std::unique_ptr<xc::XMLFormatTarget> target;
    xc::MemBufFormatTarget *memory = nullptr;
    jix::ReplacingFile file;
    ReplacingTarget *to_file = nullptr;
    std::string name;
    if (kw.filename) {
      name = jixmod::string_arg(kw.filename);
      if (name.empty()) return;
      if (name.size() > 1024) JIX_Message(JIX_M_FILE_NAMETOOLONG, MSG_LONGJMP, name.c_str());
      // Putting a new file in place needs write access to the directory, not to the old file, so a
      // write-protected file has to be refused explicitly.
      if (JIX_FileOpExists(name.c_str()) && ::access(name.c_str(), W_OK) != 0)
        g_block.fail(M_XMLDOM_SAVEFILE, name.c_str());
      // The buffer is larger than the 1024 bytes to which the name has just been limited, so the
      // directory part fits.
      char dir[1100];
      JIX_FilePathDirname(0, 1, name.c_str(), dir);
      if (!JIX_FileOpExists(dir) || !JIX_FileOpIsWritableDir(dir)) g_block.fail(M_XMLDOM_SAVEFILE, name.c_str());
      if (!file.open_stream(name.c_str())) g_block.fail(M_XMLDOM_SAVEFILE, name.c_str());
      auto t = std::make_unique<ReplacingTarget>(file);
      to_file = t.get();
      target = std::move(t);
    } else {
      JIX_VarEnsureSimple(kw.string);
      auto m = std::make_unique<xc::MemBufFormatTarget>(1023);
      memory = m.get();
      target = std::move(m);
    }
    std::u16string encoding;
    if (kw.encoding) encoding = to_xml(std::string(jixmod::string_arg(kw.encoding)));
    auto *impl = d.ptr<xc::DOMImplementationLS>(g_layout.impl);
    if (!impl) return;
    // The library's serializer and output must be given back by release(), not by delete. Both are
    // declared after target and so are gone before it is destroyed.
    auto release = [](auto *p) {
      if (p) p->release();
    };
    std::unique_ptr<xc::DOMLSSerializer, decltype(release)> writer(
        impl->createLSSerializer(xc::XMLPlatformUtils::fgMemoryManager), release);
    std::unique_ptr<xc::DOMLSOutput, decltype(release)> output(
        impl->createLSOutput(xc::XMLPlatformUtils::fgMemoryManager), release);
    if (!writer || !output) return;
    xc::DOMConfiguration *config = writer->getDomConfig();
    config->setParameter(xc::XMLUni::fgDOMWRTFormatPrettyPrint, kw.pretty != 0);
    // As in the load, the sense is reversed: entity references are kept unless
    // EXPAND_ENTITY_REFERENCES is set.
    config->setParameter(xc::XMLUni::fgDOMWRTEntities, kw.expand == 0);
    output->setByteStream(target.get());
    if (kw.encoding) output->setEncoding(xp(encoding));
    writer->write(d.need_node(), output.get());
    if (to_file) {
      // Nothing is replaced unless all of the document was written.
      int err = to_file->error();
      if (err != 0)
        file.abandon();
      else if (!file.commit())
        err = errno;
      if (err != 0)
        JIX_MessageSyscodeFileName(JIX_M_FILE_WRITERR, JIX_MSG_FILE_NOUNIT, name.c_str(), JIX_MSG_SYSCODE_ERRNO, err,
                                   MSG_LONGJMP);
    }
    if (memory) {
      jixmod::Temp s(JIX_StrToSTRING(""));
      auto len = static_cast<int>(memory->getLen());
      // The result is sized and copied by byte count, because encodings such as UTF-16 put zero
      // bytes into the text.
      JIX_StrEnsureLength(&s.get()->value.str, len);
      if (len) std::memcpy(s.get()->value.str.s, memory->getRawBuffer(), static_cast<size_t>(len));
      JIX_VarCopy(s.release(), kw.string);
    }
  });
}

// Serves both property routines: SETPROPERTY fills given and policy, GETPROPERTY fills out.
struct PolicyKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int given;
  JIX_LONG policy;
  JIX_VPTR out;
};

void document_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  static const JIX_KW_ITEM table[] = {
      {"NODE_DESTRUCTION_POLICY", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PolicyKw, out)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  guarded([&] {
    jixmod::Keywords<PolicyKw> kw;
    kw.process(argc, argv, argk, table);
    if (kw.out) {
      // Read with the type it is stored as and returned as an INT, although SETPROPERTY takes the
      // keyword as a LONG.
      JIX_INT v = Dom::self(argv[0]).at<JIX_INT>(g_layout.policy);
      JIX_StoreScalar(kw.out, JIX_TYP_INT, &v);
    }
  });
}

void document_setproperty(int argc, JIX_VPTR argv[], char *argk) {
  static const JIX_KW_ITEM table[] = {{"NODE_DESTRUCTION_POLICY", JIX_TYP_LONG, 1, JIX_KW_ZERO,
                                       JIX_KW_OFFSET(PolicyKw, given), JIX_KW_OFFSET(PolicyKw, policy)},
                                      {nullptr, 0, 0, 0, nullptr, nullptr}};
  guarded([&] {
    jixmod::Keywords<PolicyKw> kw;
    kw.process(argc, argv, argk, table);
    // Any value but 0 or 1 leaves the old policy in force, without a message.
    if (kw.given && (kw.policy == 0 || kw.policy == 1))
      Dom::self(argv[0]).at<JIX_INT>(g_layout.policy) = static_cast<JIX_INT>(kw.policy);
  });
}

}  // namespace

// Frees a document's native parts and its filters straight from the heap variable, without going
// through CLEANUP. The instance data is reached by the offset doc_top, and exceptions are
// swallowed so that none leaves the reset.
void document_session_reset(JIX_HEAPVAR *hv) {
  try {
    Dom d(hv->var.value.s.arr->data + g_layout.doc_top);
    release_native(d);
    free_filters_of(hv->hvid);
  } catch (...) {
  }
}

void add_document_routines(std::vector<JIX_SYSFUN_DEF2> &f, std::vector<JIX_SYSFUN_DEF2> &p) {
  using jixmod::kKeywords;
  using jixmod::routine;
  // INIT returns a value and so goes with the functions; the others are procedures. The counts of
  // 1 cover the object itself, and everything else arrives by keyword.
  f.push_back(routine(document_init, "JIXFFXMLDOMDOCUMENT::INIT", 1, 1, kKeywords));
  p.push_back(routine(document_cleanup, "JIXFFXMLDOMDOCUMENT::CLEANUP", 1, 1));
  p.push_back(routine(document_load, "JIXFFXMLDOMDOCUMENT::LOAD", 1, 1, kKeywords));
  p.push_back(routine(document_save, "JIXFFXMLDOMDOCUMENT::SAVE", 1, 1, kKeywords));
  p.push_back(routine(document_getproperty, "JIXFFXMLDOMDOCUMENT::GETPROPERTY", 1, 1, kKeywords));
  p.push_back(routine(document_setproperty, "JIXFFXMLDOMDOCUMENT::SETPROPERTY", 1, 1, kKeywords));
}

}  // namespace jixxml
