// The pipe link's message readers over hostile bytes: the first byte picks
// a reader, the rest is the stream (a memory file, read through the same
// file-descriptor calls as a pipe). The reader is called again and again on
// the same stream into the same destination, so that a snapshot or a set is
// merged into what earlier messages left, until a read fails. Each read
// that succeeds must report exactly the bytes it took from the stream; each
// one that fails must have closed its handle; nothing may be left behind
// once the destination is freed.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "jix_qax_pipe.h"

namespace {

// A variable as the reader builds it: a string's text or an array's block.
void freeVariable(JIX_VARIABLE *v) {
  if (!v) return;
  if (v->flags & JIX_VAR_ARRAY) {
    if (v->value.arr) {
      std::free(v->value.arr->data);
      std::free(v->value.arr);
    }
  } else if (v->type == JIX_TYP_STRING) {
    std::free(v->value.str.s);
  }
  std::free(v);
}

[[noreturn]] void fault(const char *what, int reader, JIX_LONG64 got, JIX_LONG64 took) {
  std::fprintf(stderr, "fuzz_qax: reader %d: %s (returned %lld, took %lld bytes)\n", reader, what,
               static_cast<long long>(got), static_cast<long long>(took));
  std::abort();
}

constexpr int kReaders = 13;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const int fd = memfd_create("fuzz_qax", 0);
  if (fd < 0) return 0;
  if (size > 1 && write(fd, data + 1, size - 1) != static_cast<ssize_t>(size - 1)) {
    close(fd);
    return 0;
  }
  lseek(fd, 0, SEEK_SET);
  const int reader = data[0] % kReaders;

  QAX_VARINFO *tree = nullptr;
  QAX_VARINFO_SET set{};
  QAX_DEBUG_SNAPSHOT snap{};
  bool open = true;
  for (int message = 0; message < 64 && open; ++message) {
    const off_t before = lseek(fd, 0, SEEK_CUR);
    JIX_LONG64 got = -1;
    switch (reader) {
      case 0: {
        int32_t i;
        JIX_LONG64 l;
        double d;
        JIX_ULONG64 t;
        uint32_t a, b;
        uint8_t c;
        const int kind = message % 6;
        got = kind == 0   ? QAX_PipeReadInt(fd, &i)
              : kind == 1 ? QAX_PipeReadLong64(fd, &l)
              : kind == 2 ? QAX_PipeReadDouble(fd, &d)
              : kind == 3 ? QAX_PipeReadToken(fd, &t)
              : kind == 4 ? QAX_PipeReadIntPair(fd, &a, &b)
                          : QAX_PipeReadByte(fd, &c);
        break;
      }
      case 1: {
        char *s = nullptr;
        got = QAX_PipeReadStringAlloc(fd, &s);
        std::free(s);
        break;
      }
      case 2: {
        QAX_STRING_HOLDER holder;
        got = QAX_PipeReadStringHolder(fd, &holder);
        if (got >= 0 && holder.text) (void)std::strlen(holder.text);
        QAX_FreeStringHolder(&holder);
        break;
      }
      case 3: {
        // A destination whose size is the message's position: 0, 1 and small.
        char buf[40];
        got = QAX_PipeReadStringInto(fd, buf, message % 5 == 0 ? 0 : message % 40);
        if (got >= 0 && message % 5 != 0) (void)std::strlen(buf);
        break;
      }
      case 4: {
        char key[128];
        got = QAX_PipeReadKey(fd, key);
        if (got >= 0 && std::memchr(key, 0, sizeof key) == nullptr) fault("key not ended", reader, got, 0);
        break;
      }
      case 5: {
        char **list = nullptr;
        int count = -1;
        got = QAX_PipeReadStringList(fd, &list, &count);
        int seen = 0;
        if (list)
          for (char **p = list; *p; ++p) ++seen;
        if (got >= 0 && seen != count) fault("list count differs from its entries", reader, got, 0);
        QAX_FreeStringList(list);
        break;
      }
      case 6: {
        JIX_IDENT *id = nullptr;
        got = QAX_PipeReadIdent(fd, &id);
        if (id) (void)std::strlen(id->name);
        QAX_FreeIdent(id);
        break;
      }
      case 7: {
        QAX_SOURCE_FILE *f = nullptr;
        got = QAX_PipeReadFileRecord(fd, &f);
        if (f && f->name) (void)std::strlen(f->name);
        QAX_FreeFileRecord(f);
        break;
      }
      case 8: {
        JIX_VARIABLE *v = nullptr;
        got = QAX_PipeReadVariable(fd, &v);
        if (v && (v->flags & JIX_VAR_ARRAY) && v->value.arr) {
          // The block must hold every byte its header claims.
          const JIX_ARRAY *a = v->value.arr;
          volatile UCHAR sum = 0;
          for (JIX_MEMINT k = 0; k < a->arr_len; k += 997) sum = sum + a->data[k];
          if (a->arr_len > 0) sum = sum + a->data[a->arr_len - 1];
        }
        freeVariable(v);
        break;
      }
      case 9: {
        QAX_BREAKPOINT bp;
        got = QAX_PipeReadBreakpoint(fd, &bp);
        if (got >= 0) QAX_FreeBreakpointTexts(&bp);
        break;
      }
      case 10: got = QAX_PipeReadVarInfo(fd, &tree); break;
      case 11: got = QAX_PipeReadVarInfoSet(fd, &set); break;
      default: got = QAX_PipeReadDebugSnapshot(fd, &snap); break;
    }
    const bool stillOpen = fcntl(fd, F_GETFD) != -1;
    if (got < 0) {
      if (stillOpen) fault("failed read left its handle open", reader, got, 0);
      open = false;
    } else {
      if (!stillOpen) fault("successful read closed its handle", reader, got, 0);
      const off_t after = lseek(fd, 0, SEEK_CUR);
      if (got != static_cast<JIX_LONG64>(after - before))
        fault("count differs from the bytes taken", reader, got, after - before);
    }
  }
  if (open) close(fd);
  QAX_FreeVarInfo(tree);
  QAX_FreeVarInfoSet(&set);
  QAX_FreeDebugSnapshot(&snap);
  return 0;
}
