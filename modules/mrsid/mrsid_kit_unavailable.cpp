// The kit binding shipped on this platform: no MrSID decoder exists here, so
// every open throws and JIXffMrSID::INIT reports it (unless QUIET).
#include "mrsid_kit.hpp"

namespace mrsidkit {

namespace {
const char *const kUnavailable = "MrSID decoding kit not available on this platform";
}

void initialize() {}

std::unique_ptr<ImageReader> open_reader(const FileSpecification &) { throw Exception(kUnavailable); }

std::unique_ptr<Navigator> make_navigator(ImageReader &) { throw Exception(kUnavailable); }

}  // namespace mrsidkit
