#include "runtime/values/pending_services.hpp"

namespace jix {}  // namespace jix
