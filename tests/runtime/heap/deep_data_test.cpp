// Deep data is ordinary data: a linked list, a queue or a tree a million
// levels deep, of every kind the language builds, dropped every way a
// program drops a value, goes without a trace (no heap variable left) and
// the session goes on. Each release nests only as deep as a few dozen
// levels of C stack; what lies deeper waits on a work list.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "jix_export.h"
#include "support/statements.hpp"

namespace {

// A million levels; under the sanitizers, whose frames and allocations are
// several times larger and slower, a hundred thousand (four times the depth
// at which a release that recursed once per level ran out of stack).
#if defined(__SANITIZE_ADDRESS__)
constexpr long kDepth = 100000;
#else
constexpr long kDepth = 1000000;
#endif

// A data set of a million levels takes up to a gigabyte: CTest runs these
// tests side by side, so each holds one of four slots (a lock on a file
// beside the test program) for its run.
class MemorySlot {
 public:
  MemorySlot() {
    const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    for (;;) {
      for (int slot = 0; slot < 4; slot++) {
        fd_ = ::open((here / ("deep_data_slot" + std::to_string(slot))).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
        if (fd_ >= 0) ::close(fd_);
      }
      ::usleep(50000);
    }
  }
  ~MemorySlot() { ::close(fd_); }
  MemorySlot(const MemorySlot &) = delete;
  MemorySlot &operator=(const MemorySlot &) = delete;

 private:
  int fd_ = -1;
};

// The kinds: how x is built n levels deep (x the outermost level), and
// whether the levels refer to each other both ways (a graphics model and
// its parent), so that only OBJ_DESTROY, HEAP_FREE or the collector frees
// them.
struct Kind {
  const char *name;
  const char *build;
  bool cyclic;
};
const Kind kKinds[] = {
    {"pointer_chain", "x = ptr_new(0) & for k = 1L, n do x = ptr_new(x)", false},
    {"list", "x = list() & for k = 1L, n do x = list(x)", false},
    {"hash", "x = hash() & for k = 1L, n do x = hash('next', x)", false},
    {"graphics_models",
     "x = obj_new('JIXgrModel') & m = x & for k = 1L, n do begin & c = obj_new('JIXgrModel') & m->add, c & "
     "m = c & endfor & m = 0 & c = 0",
     true},
    // Objects of a class of the language whose CLEANUP method destroys the
    // next level itself: each level runs an interpreter frame.
    {"class_objects", "x = obj_new('deep_node') & for k = 1L, n do x = obj_new('deep_node', x)", false},
};

const char kClass[] = R"(function deep_node::init, next
  if n_elements(next) gt 0 then self.next = next
  return, 1
end
pro deep_node::cleanup
  obj_destroy, self.next
end
pro deep_node__define
  s = {deep_node, next: obj_new()}
end
)";

// The ways: the statement that drops x.
enum class Way { reassign, delvar, destroy, heap_free, restore_over, reset_session, end_of_routine };
const struct {
  Way way;
  const char *name;
} kWays[] = {{Way::reassign, "reassign"},
             {Way::delvar, "delvar"},
             {Way::destroy, "destroy"},
             {Way::heap_free, "heap_free"},
             {Way::restore_over, "restore_over"},
             {Way::reset_session, "reset_session"},
             {Way::end_of_routine, "end_of_routine"}};

struct Case {
  const Kind *kind;
  Way way;
  const char *way_name;
};

std::vector<Case> all_cases() {
  std::vector<Case> out;
  for (const Kind &k : kKinds)
    for (const auto &w : kWays) out.push_back({&k, w.way, w.name});
  return out;
}

void PrintTo(const Case &c, std::ostream *os) { *os << c.kind->name << ", " << c.way_name; }

class DeepData : public jixtest::StatementTest, public ::testing::WithParamInterface<Case> {};

TEST_P(DeepData, DropsWithoutATrace) {
  const Case &c = GetParam();
  MemorySlot slot;
  jixtest::compile_text(kClass);
  run(("n = " + std::to_string(kDepth) + "L").c_str());
  const std::string file =
      (std::filesystem::temp_directory_path() / ("jix_deep_" + std::to_string(::getpid()) + ".sav")).string();
  if (c.way == Way::restore_over) run(("x = 'restored' & save, x, filename='" + file + "'").c_str());
  if (c.way == Way::end_of_routine) {
    jixtest::compile_text(std::string("pro deep_build, n\n  ") + c.kind->build + "\nend\n");
    run("deep_build, n");
  } else {
    run(c.kind->build);
    ASSERT_GT(JIX_HeapVarNum(), kDepth) << c.kind->build << "\n" << jixtest::captured();
  }
  switch (c.way) {
    case Way::reassign: run("x = 0"); break;
    case Way::delvar: run("delvar, x"); break;
    case Way::destroy: run(c.kind == &kKinds[0] ? "ptr_free, x" : "obj_destroy, x"); break;
    case Way::heap_free: run("heap_free, x"); break;
    case Way::restore_over:
      run(("restore, '" + file + "'").c_str());
      std::filesystem::remove(file);
      EXPECT_EQ(run("print, x"), "restored\n");
      break;
    case Way::reset_session: run(".reset_session"); break;
    case Way::end_of_routine: break;
  }
  // Graphics objects that hold each other (a model and its parent) stay
  // without their OBJ_DESTROY, as they always do, the collector included;
  // destroying them all then goes as deep.
  const bool freed_now = !c.kind->cyclic || c.way == Way::destroy || c.way == Way::heap_free ||
                         c.way == Way::reset_session;
  if (!freed_now) {
    run("heap_gc");
    EXPECT_GT(JIX_HeapVarNum(), kDepth);
    run("obj_destroy, obj_valid()");
  }
  EXPECT_EQ(JIX_HeapVarNum(), 0) << jixtest::captured();
  EXPECT_EQ(run("print, 6 * 7"), "      42\n");
}

INSTANTIATE_TEST_SUITE_P(KindsAndWays, DeepData, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case> &info) {
                           return std::string(info.param.kind->name) + "_" + info.param.way_name;
                         });

// What a program does with deep data besides dropping it: prints it, asks
// HELP about it, compares two such lists, collects, saves and restores it.
class DeepDataUse : public jixtest::StatementTest {};

TEST_F(DeepDataUse, PrintHelpCompareAndCollect) {
  MemorySlot slot;
  run(("n = " + std::to_string(kDepth) + "L").c_str());
  run("x = list() & for k = 1L, n do x = list(x)");
  run("y = list() & for k = 1L, n do y = list(y)");
  EXPECT_EQ(run("print, n_elements(x), x eq y, x ne y"), "           1   0\n   1\n");
  EXPECT_NE(run("print, x").find("(LIST)>"), std::string::npos);
  EXPECT_NE(run("help, x").find("OBJREF"), std::string::npos);
  // Arrays of references a level apart: the collector's search keeps a
  // work list of them.
  run("z = [ptr_new(0), ptr_new(0)] & for k = 1L, n do z = [ptr_new(z), ptr_new(k)]");
  const long before = JIX_HeapVarNum();
  run("heap_gc");
  EXPECT_EQ(JIX_HeapVarNum(), before);
  run("x = 0 & y = 0 & z = 0");
  EXPECT_EQ(JIX_HeapVarNum(), 0);
}

// SAVE walks what the variables reach, RESTORE makes it again: a hundred
// thousand levels of each kind (a file of tens of megabytes), with the
// levels' own values kept.
TEST_F(DeepDataUse, SaveAndRestore) {
  MemorySlot slot;
  const std::string file =
      (std::filesystem::temp_directory_path() / ("jix_deep_" + std::to_string(::getpid()) + ".sav")).string();
  run("n = 100000L");
  run("p = [ptr_new(0), ptr_new(0)] & for k = 1L, n do p = [ptr_new(p), ptr_new(k)]");
  run("l = list(0) & for k = 1L, n do l = list(l, k)");
  run("h = hash('k', 0) & for k = 1L, n do h = hash('next', h, 'k', k)");
  run(("save, p, l, h, filename='" + file + "'").c_str());
  run("p = 0 & l = 0 & h = 0");
  EXPECT_EQ(JIX_HeapVarNum(), 0);
  run(("restore, '" + file + "'").c_str());
  std::filesystem::remove(file);
  EXPECT_EQ(run("q = p & d = 0L & while ptr_valid(q[0]) do begin & d++ & q = *q[0] & endwhile & print, d"),
            "      100001\n");
  EXPECT_EQ(run("print, *p[1], l[1], h['k']"), "      100000      100000      100000\n");
  EXPECT_EQ(run("m = l & d = 0L & while m.count() eq 2 do begin & d++ & m = m[0] & endwhile & print, d, m[0]"),
            "      100000       0\n");
  run("p = 0 & q = 0 & l = 0 & m = 0 & h = 0");
  EXPECT_EQ(JIX_HeapVarNum(), 0);
}

}  // namespace
