#include "runtime/pending_services.hpp"

namespace jix {}  // namespace jix
