#include "ograph/render/mesa/mesa_contexts.hpp"

#include <cstddef>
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

}  // namespace

OSMesaContext mesa_context_take(GLenum format) {
  std::vector<Spare> &kept = spares();
  for (size_t i = kept.size(); i-- > 0;)
    if (kept[i].format == format) {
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
  if (kept.size() < kMaxSpares) {
    kept.push_back({c, format});
    return;
  }
  OSMesaDestroyContext(c);
}

}  // namespace jix
