// The limits every XML parser of the modules runs under: a document whose
// entities expand into one another without end ("billion laughs") stops at
// the parser's fatal error "more than N entity expansions" instead of taking
// the process's time and memory. The parser library's own default limit is
// kept; the manager is installed on each parser before it parses.
//
// The cost of a parse is bounded too: the library builds an element's
// attribute map and a deep nesting in time that grows with the square of
// their sizes, and cannot be interrupted from outside. A document whose
// element has more attributes, or whose elements nest deeper, than any
// ordinary one stops the parse with a fatal error naming the limit (the
// DOM load and the SAX parse alike); the interrupt key stops it between
// elements and texts.
#pragma once

#include <string>

#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

namespace jixmod {

inline xercesc::SecurityManager &xml_security_manager() {
  static xercesc::SecurityManager manager;  // lives as long as the module
  return manager;
}

inline constexpr XMLSize_t kMaxXmlAttributes = 10000;
inline constexpr unsigned kMaxXmlDepth = 10000;

// The fatal errors of the two limits.
inline std::string too_many_attributes(const std::string &element) {
  return "Element " + element + " has more than " + std::to_string(kMaxXmlAttributes) +
         " attributes, the most a document's element may have";
}
inline std::string nested_too_deep() {
  return "Elements are nested more than " + std::to_string(kMaxXmlDepth) +
         " deep, the deepest a document's elements may nest";
}

// For the DOM parser (setSecurityManager) and a SAX2 reader (its property).
template <class Parser> void limit_entity_expansion(Parser &parser) {
  parser.setSecurityManager(&xml_security_manager());
}
inline void limit_entity_expansion(xercesc::SAX2XMLReader &reader) {
  reader.setProperty(xercesc::XMLUni::fgXercesSecurityManager, &xml_security_manager());
}

}  // namespace jixmod
