// Reads VRML 2.0 files with Coin's VRML97 reader, for the tests of the VRML
// writer: exit status 0 when every file given reads without a read error,
// 1 otherwise (each error is printed).
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/errors/SoReadError.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cstdio>

namespace {

int g_errors = 0;

void on_error(const SoError *error, void *) {
  ++g_errors;
  std::fprintf(stderr, "%s\n", error->getDebugString().getString());
}

}  // namespace

int main(int argc, char **argv) {
  SoDB::init();
  SoReadError::setHandlerCallback(on_error, nullptr);
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    SoInput in;
    if (!in.openFile(argv[i])) {
      std::fprintf(stderr, "%s: cannot open\n", argv[i]);
      failed = 1;
      continue;
    }
    if (!in.isFileVRML2()) {
      std::fprintf(stderr, "%s: not a VRML 2.0 file\n", argv[i]);
      failed = 1;
    }
    g_errors = 0;
    SoSeparator *root = SoDB::readAll(&in);
    if (!root || g_errors) {
      std::fprintf(stderr, "%s: read failed\n", argv[i]);
      failed = 1;
    }
    if (root) {
      root->ref();
      root->unref();
    }
  }
  return failed;
}
