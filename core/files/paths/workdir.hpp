// The working directory and the home directory.
#pragma once

#include <string>

namespace jix {

// Changes the working directory and tells the host (JIX_UicbWorkingDirChange).
// False when the directory cannot be entered (nothing changes then).
bool set_working_dir(const char *dir);

// HOME, else USERPROFILE, else the temporary directory (TMPDIR, else /tmp).
std::string home_dir();

// True when path names an existing file or directory.
bool path_exists(const char *path);

}  // namespace jix
