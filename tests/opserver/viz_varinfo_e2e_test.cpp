// The client cache against the real jix_opserver: after every statement the
// cache built from the server's change lists must hold exactly what a full
// refresh taken at the same moment gives (references aside, which a full
// refresh renews).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jix_viz.h"
#include "viz_handle.hpp"

namespace {

namespace fs = std::filesystem;

// Each node becomes one line of fields joined by '|', and its children follow in braces by
// recursion, so two dumps are equal when trees, order and values agree. Null text prints as "-" to
// keep the field positions fixed. Change flags are left out as well as references: they tell what
// the last answer brought, which differs between a change list and a full refresh of the same
// state.
std::string dump_list(const JIX_VIZ_VARINFO *n) {
  std::string s;
  for (; n; n = n->next) {
    s.append(n->name).append(1, '|').append(std::to_string(n->type)).append(1, '|');
    s.append(std::to_string(n->n_dim)).append(1, '|').append(std::to_string(n->attr)).append(1, '|');
    s.append(n->value ? n->value : "-").append(1, '|').append(n->disp_idx ? n->disp_idx : "-").append(1, '|');
    s.append(n->qualifier ? n->qualifier : "-").append(1, '|').append(std::to_string(n->n_child));
    // The position has n_dim entries. Without one nothing is printed, so a missing position and
    // one of all zeros give different dumps.
    if (n->disp_pos)
      for (int i = 0; i < n->n_dim; ++i) s.append(1, ',').append(std::to_string(n->disp_pos[i]));
    if (n->child) s.append(" {").append(dump_list(n->child)).append("}");
    s.append(1, '\n');
  }
  return s;
}

// Puts the levels in array order, the main program at index 0, each with its own variable list.
// Level flags and the changed mark are not dumped, for the same reason as node flags.
std::string dump_stack(const JIX_VIZ_STACK_INFO &info) {
  std::string s = "levels " + std::to_string(info.levels) + " depth " + std::to_string(info.depth) + "\n";
  for (int32_t k = 0; k < info.levels; ++k) {
    const JIX_VIZ_STACK_LEVEL &lv = info.level[k];
    s.append(std::to_string(lv.level)).append(1, ' ').append(lv.routine).append(1, ' ');
    s.append(lv.file).append(1, ':').append(std::to_string(lv.line)).append(" vars ");
    s.append(std::to_string(lv.n_vars)).append(1, '\n').append(dump_list(lv.vars));
  }
  return s;
}

class VizCacheServer : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir_ = fs::temp_directory_path() / ("viz_cache_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // VZG stops with two locals set, so its frame stays on the stack with a scalar and a structure
    // to list. VZF calls itself until depth is 1 and then calls VZG: "vzf, 3" leaves three VZF
    // frames, one VZG frame and the main program, five levels in all.
    std::ofstream(dir_ / "vzg.pro") << "pro vzg, n\n  loc = n*2\n  s = {k:n, t:'x'}\n  stop\n  loc = 0\nend\n";
    std::ofstream(dir_ / "vzf.pro")
        << "pro vzf, depth\n  a = depth\n  if depth gt 1 then vzf, depth - 1 else vzg, 3\n"
           "  a = -1\nend\n";
    JIX_VIZ_OPTIONS o{};
    o.options = JIX_VIZ_OPT_SERVER_DIR;
    o.server_dir = JIX_TEST_BIN_DIR;
    JIX_HOST_INIT host{};
    host.options = JIX_INIT_QUIET;
    h_ = JIX_VIZInit(&o, &host, &err_);
    ASSERT_NE(h_, nullptr) << JIX_VIZGetErrorString(&err_);
    JIX_VIZ_RESPONSE_BODY b{};
    // The server's first answer must be taken before any statement is sent. A received answer can
    // still report a failed start, hence the separate test of init.failed.
    ASSERT_TRUE(JIX_VIZProcessResponseUntil(h_, JIX_VIZ_RESP_INIT, &b, &err_)) << JIX_VIZGetErrorString(&err_);
    ASSERT_EQ(b.init.failed, 0);
    run(("cd, '" + dir_.string() + "'").c_str());
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when an assertion in SetUp failed, so the handle may still be
    // null here.
    if (h_) JIX_VIZShutdown(h_, 1, nullptr, nullptr);
    // With an error code remove_all reports a failure instead of throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Sends one statement and waits until the server is ready again, so a following query sees its
  // full effect. A failed ASSERT leaves just this function; the tests look at HasFailure to stop.
  void run(const char *stmt) {
    SCOPED_TRACE(stmt);
    ASSERT_TRUE(JIX_VIZCmdJIXStmt(h_, stmt, &err_)) << JIX_VIZGetErrorString(&err_);
    JIX_VIZ_RESPONSE_BODY b{};
    ASSERT_TRUE(JIX_VIZProcessResponseUntil(h_, JIX_VIZ_RESP_READY, &b, &err_)) << JIX_VIZGetErrorString(&err_);
  }
  // The cached list after a command 11 or 12 (full refresh or not).
  std::string global(int code, bool full) {
    // The flag has to be set before the command goes out, since it belongs to the request about to
    // be made. Heap and system variables have a flag each.
    UCHAR &flag = code == JIX_VIZ_RESP_VARINFO_SYSV ? h_->caches.sysv.full_refresh : h_->caches.heap.full_refresh;
    if (full) flag = 1;
    JIX_VIZ_ERROR e{};
    const int sent = code == JIX_VIZ_RESP_VARINFO_SYSV ? JIX_VIZCmdGetVarInfoSysv(h_, &e)
                                                       : JIX_VIZCmdGetVarInfoHeap(h_, &e);
    EXPECT_TRUE(sent) << JIX_VIZGetErrorString(&e);
    JIX_VIZ_RESPONSE_BODY b{};
    EXPECT_TRUE(JIX_VIZProcessResponseUntil(h_, code, &b, &e)) << JIX_VIZGetErrorString(&e);
    // A reset answer carries an empty list, and two empty lists would compare equal and hide the
    // loss.
    EXPECT_EQ(b.varlist.reset, 0);
    // The count covers the top-level nodes; children are not part of it.
    EXPECT_EQ(b.varlist.count, [&] {
      int32_t k = 0;
      for (const JIX_VIZ_VARINFO *n = b.varlist.list; n; n = n->next) ++k;
      return k;
    }());
    // The nodes belong to the cache and are changed in place by later answers, so the text is
    // taken now and not the pointer.
    return dump_list(b.varlist.list);
  }
  std::string stack(int32_t levels, bool full) {
    if (full) h_->caches.stack.full_refresh = 1;
    JIX_VIZ_ERROR e{};
    EXPECT_TRUE(JIX_VIZCmdGetVarInfoStack(h_, levels, &e)) << JIX_VIZGetErrorString(&e);
    JIX_VIZ_RESPONSE_BODY b{};
    EXPECT_TRUE(JIX_VIZProcessResponseUntil(h_, JIX_VIZ_RESP_VARINFO_STACK, &b, &e)) << JIX_VIZGetErrorString(&e);
    EXPECT_EQ(b.stack.reset, 0);
    return dump_stack(b.stack);
  }
  // Incremental answers of all three kinds must equal full refreshes.
  void check(const char *after, int32_t levels) {
    SCOPED_TRACE(after);
    // The incremental answer must come first: a full refresh rebuilds the cache and would cover up
    // a wrong merge. The refreshed cache is then the base for the change list of the next
    // statement.
    const std::string heap = global(JIX_VIZ_RESP_VARINFO_HEAP, false);
    EXPECT_EQ(heap, global(JIX_VIZ_RESP_VARINFO_HEAP, true));
    const std::string sysv = global(JIX_VIZ_RESP_VARINFO_SYSV, false);
    EXPECT_EQ(sysv, global(JIX_VIZ_RESP_VARINFO_SYSV, true));
    last_heap_ = heap;
    if (levels == 0) return;  // no stack asked for
    const std::string st = stack(levels, false);
    EXPECT_EQ(st, stack(levels, true));
    last_stack_ = st;
  }

  fs::path dir_;
  JIX_VIZ_HANDLE *h_ = nullptr;
  JIX_VIZ_ERROR err_{};
  std::string last_heap_, last_stack_;
};

TEST_F(VizCacheServer, ChangeListsEqualFullRefreshes) {
  const char *statements[] = {
      "a = 1",
      "b = {x:1, y:'s'}",
      "p = ptr_new(5)",
      "q = ptrarr(12, /allocate_heap)",
      "*q[9] = 'ten'",
      "ptr_free, q[7]",  // identifier 10 stays after 9 goes
      "a = 2 & b.y = 'changed'",
      "c = findgen(4, 5)",
      "pp = ptr_new(p)",
      "*p = {z:3}",
      "delvar, b",
      "ptr_free, q[0:3]",
      "!order = 1",
      "x = 0",
  };
  for (const char *s : statements) {
    run(s);
    check(s, 0);
    // After a failure the later comparisons would start from a doubtful state, so the loop ends at
    // the first bad statement.
    if (HasFailure()) return;
  }
  // ptr_new(5) takes identifier 1 and ptrarr the identifiers 2 to 13, so q[9] is 11 and now holds
  // a string, q[8] is 10, and the freed q[7] is 9.
  EXPECT_NE(last_heap_.find("<PtrHeapVar11>|7|0|"), std::string::npos) << last_heap_;
  EXPECT_NE(last_heap_.find("<PtrHeapVar10>|"), std::string::npos) << last_heap_;
  EXPECT_EQ(last_heap_.find("<PtrHeapVar9>"), std::string::npos) << last_heap_;
}

TEST_F(VizCacheServer, StackChangeListsEqualFullRefreshes) {
  // Stops inside routines at several depths, listing all levels and a fixed
  // number of them, so that levels come and go below the fixed top.
  for (int32_t levels : {-1, 4}) {
    SCOPED_TRACE(levels);
    run("retall");
    check("retall", levels);
    run("vzf, 1");
    check("vzf, 1", levels);
    // Run while stopped in VZG, this changes a local of the top frame and leaves the frames below
    // alone.
    run("loc = 5");
    check("loc = 5", levels);
    // No check follows this retall, so the next change list has to cover the unwinding and the new
    // calls in one step.
    run("retall");
    run("vzf, 6");
    check("vzf, 6", levels);
    run("retall");
    run("vzf, 7");
    // Seven VZF frames, VZG and the main program make nine levels, one more than after "vzf, 6".
    // With four levels asked for, the listed frames shift while their number stays the same.
    check("vzf, 7", levels);
    run("retall");
    run("vzf, 3");
    check("vzf, 3", levels);
    if (HasFailure()) return;
  }
  EXPECT_NE(last_stack_.find("VZG"), std::string::npos) << last_stack_;
}

}  // namespace
