// The limit every XML parser of the modules runs under: a document whose
// entities expand into one another without end ("billion laughs") stops at
// the parser's fatal error "more than N entity expansions" instead of taking
// the process's time and memory. The parser library's own default limit is
// kept; the manager is installed on each parser before it parses.
#pragma once

#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

namespace jixmod {

inline xercesc::SecurityManager &xml_security_manager() {
  static xercesc::SecurityManager manager;  // lives as long as the module
  return manager;
}

// For the DOM parser (setSecurityManager) and a SAX2 reader (its property).
template <class Parser> void limit_entity_expansion(Parser &parser) {
  parser.setSecurityManager(&xml_security_manager());
}
inline void limit_entity_expansion(xercesc::SAX2XMLReader &reader) {
  reader.setProperty(xercesc::XMLUni::fgXercesSecurityManager, &xml_security_manager());
}

}  // namespace jixmod
