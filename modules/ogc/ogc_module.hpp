// Module-wide state of jix_ogc and the helpers every part of the module
// shares: the message block, the class definitions, the flag of the XML
// parser's platform, the status bridge into the language and the notes
// printed as information.
#pragma once

#include <cstdint>

#include "curl_client.hpp"
#include "jix_modframe.hpp"

namespace jixogc {

// Codes of the module's messages (entry i is raised with code -i).
enum : int {
  M_OGC_ERRS1 = 0,   // "%N %s"
  M_OGC_ERRS2 = -1,  // "%N %s %s"
};

extern jixmod::MessageBlock g_block;
// The instance structures, kept after the load.
extern JIX_STRUCT_DEF *g_wcsDef;
extern JIX_STRUCT_DEF *g_wmsDef;
// Set once the XML parser's platform was initialised by this module;
// cleared by each load.
extern bool g_xmlPlatformReady;

// Defines JIX_MBLK_OGC; false when the core refused it.
bool DefineMessageBlock();

// The status function every request object installs in its client part:
// calls the user's function by name with (text, progress vector) or
// (text, progress vector, copy of the callback data). 1 continues, 0
// cancels the running transfer. An error raised in the user's function
// unwinds from here.
int OgcStatusCallback(const char *callbackName, uint32_t callbackDataId, const char *text,
                      const CurlProgress *progress);

// Prints text as information through JIX_M_OGC_ERRS1.
void OgcInfoMessage(const char *text);

}  // namespace jixogc
