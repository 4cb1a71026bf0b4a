// Application user directories as the rest of the core uses them: the root
// ".jix" in the home directory, the author level, the path of one
// application directory and the whole chain that makes it with its README
// (files/paths/app_user_dir.cpp). The language routines are JIX_AppUserDir and
// JIX_AppUserDirQuery in export/jix_files.h.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace jix {

// Appends one author, application or restriction part through the name
// filter (lower case; blank, tab, "()-.:<>" become '_'), preceded by '-'
// when dash is set; false when the part does not fit in left characters.
bool JIX_AppUserDirAppendPart(std::string &out, const std::string &part, bool dash, size_t &left);
// The path of an application directory for the restriction word, with the
// parts whose bit is in query given in their query form; an empty author is
// the core's. False after -307.
bool JIX_AppUserDirPath(int word, int query, const std::string &author, const std::string &app,
                        const std::string &version, std::string &out);
// True when the README at path must be written: missing, without a version
// line, or older than wanted.
bool JIX_AppUserDirReadmeIsOld(const std::string &path, int wanted);
// The root of the tree (home directory + ".jix").
const std::string &JIX_AppUserDirRoot();
// The root and the author directory with their READMEs; an empty author is
// the core's.
void JIX_AppUserDirEnsureAuthor(const std::string &author, const std::string &desc,
                                const std::vector<std::string> *text, int version);
// The whole chain of one application directory; its path is built into path
// unless path_given. True when the chain exists.
bool JIX_AppUserDirEnsure(int word, bool path_given, std::string &path, const std::string &author,
                          const std::string &author_desc, const std::vector<std::string> *author_text,
                          int author_version, const std::string &app, const std::string &app_version,
                          const std::string &purpose, const std::vector<std::string> &text, int readme_version);

}  // namespace jix
