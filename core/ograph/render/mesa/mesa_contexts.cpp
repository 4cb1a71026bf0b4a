#include "ograph/render/mesa/mesa_contexts.hpp"

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "runtime/messages/fp_quiet.hpp"

namespace jix {
namespace {

struct Spare {
  OSMesaContext context;
  GLenum format;
};

constexpr size_t kMaxSpares = 4;

std::vector<Spare> &spares() {
  static std::vector<Spare> kept;
  return kept;
}

// The size each live context was last bound at.
std::map<OSMesaContext, std::pair<int, int>> &bound_sizes() {
  static std::map<OSMesaContext, std::pair<int, int>> sizes;
  return sizes;
}

bool fits(OSMesaContext c, int width, int height) {
  const auto &sizes = bound_sizes();
  const auto at = sizes.find(c);
  return at == sizes.end() || at->second == std::pair<int, int>(width, height);
}

void destroy(OSMesaContext c) {
  bound_sizes().erase(c);
  OSMesaDestroyContext(c);
}

}  // namespace

OSMesaContext mesa_context_take(GLenum format, int width, int height) {
  std::vector<Spare> &kept = spares();
  for (size_t i = kept.size(); i-- > 0;)
    if (kept[i].format == format && fits(kept[i].context, width, height)) {
      OSMesaContext c = kept[i].context;
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
      return c;
    }
  // The renderer's set-up raises floating-point flags of its own; they are
  // no arithmetic error of the program.
  FpQuiet quiet;
  return OSMesaCreateContextExt(format, 16, 8, 0, nullptr);
}

void mesa_context_give_back(OSMesaContext c, GLenum format) {
  if (!c) return;
  if (OSMesaGetCurrentContext() == c) OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
  std::vector<Spare> &kept = spares();
  kept.push_back({c, format});
  // The oldest spare goes first: the newest are the likeliest to be taken
  // for the sizes drawn at now.
  if (kept.size() > kMaxSpares) {
    destroy(kept.front().context);
    kept.erase(kept.begin());
  }
}

bool mesa_context_bind(OSMesaContext c, void *buffer, int width, int height) {
  if (!c || OSMesaMakeCurrent(c, buffer, GL_UNSIGNED_BYTE, width, height) != GL_TRUE) return false;
  bound_sizes()[c] = {width, height};
  return true;
}

bool mesa_room_for(int width, int height, int action, JIX_ERRSTATE *errstate) {
  constexpr size_t kBytesPerPixel = 12;
  const size_t pixels = static_cast<size_t>(width > 0 ? width : 0) * static_cast<size_t>(height > 0 ? height : 0);
  void *room = JIX_MemAllocErrstate(pixels * kBytesPerPixel + 1, "renderer frame buffer", action, errstate);
  if (!room) return false;
  JIX_MemFree(room, "renderer frame buffer", MSG_RET);
  return true;
}

bool mesa_context_bound_size(OSMesaContext c, int *width, int *height) {
  const auto &sizes = bound_sizes();
  const auto at = sizes.find(c);
  if (at == sizes.end()) return false;
  *width = at->second.first;
  *height = at->second.second;
  return true;
}

}  // namespace jix
