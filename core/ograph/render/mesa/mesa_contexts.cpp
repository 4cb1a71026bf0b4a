#include "ograph/render/mesa/mesa_contexts.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// Set once the library made a context in this process: its start (its
// threads, their stacks and heaps, its code generator) is behind it.
bool g_started = false;

// What the library's start takes of the address space on this machine: two
// threads a processor (up to its limit of 32 processors), each with a stack
// and a heap of its own, and its code generator. On 15 processors it took
// 2.5 GB unlimited and needed 1.3 GB to draw a first frame; under less it
// failed inside (a crash, an abort, a corrupted heap).
size_t start_room() {
  constexpr size_t kMiB = size_t{1} << 20;
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  const size_t cpus = static_cast<size_t>(std::clamp(online, 1L, 32L));
  return 2 * cpus * 48 * kMiB + 192 * kMiB;
}

// Whether bytes of address space are still free: mapped without access and
// given back, so no page is touched.
bool address_space_free(size_t bytes) {
  void *at = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (at == MAP_FAILED) return false;
  munmap(at, bytes);
  return true;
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
  OSMesaContext c = OSMesaCreateContextExt(format, 16, 8, 0, nullptr);
  if (c) g_started = true;
  return c;
}

bool mesa_room_to_start(int action, JIX_ERRSTATE *errstate) {
  if (g_started || address_space_free(start_room())) return true;
  JIX_MessageSyscode2(JIX_M_CNTGETMEM, JIX_MSG_SYSCODE_ERRNO, ENOMEM, action, errstate, "renderer start-up");
  return false;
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
