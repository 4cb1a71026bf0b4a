// The slots a view calls around its two passes (opaque, orthographic, no
// members of its own), shared by the view tests and the whole-tree tests.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace jixtest {

inline std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline const std::vector<std::string> kViewStart = {
    "SetQuality",  "SetLineQuality", "SetColor",    "SetDepthTest",    "SetDepthWrite", "SetDepthFunction",
    "SetLighting", "SetDepthCue",    "SetViewport", "BeginProjection", "ResetLights",   "SetOrtho",
    "Erase",       "BeginModelView", "PushMatrix",  "MultMatrix"};
inline const std::vector<std::string> kViewEnd = {"Flush", "PopMatrix", "EndModelView", "EndProjection"};

}  // namespace jixtest
