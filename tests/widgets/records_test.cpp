// Widget records and identifiers: IDs in creation order and their restart,
// growth of the ID hash, the counter's wrap, kill groups, KILL_NOTIFY order
// and the final clean-up, records left by an error in KILL_NOTIFY, callback
// names, NOTIFY_REALIZE, and the pool counts of HELP.
#include <string>
#include <vector>

#include "runtime/messages/unwind.hpp"
#include "widgets/widget_fixture.hpp"

namespace {

using jixtest::captured;
using jixtest::WidgetTest;
using jixtest::wsi_recording;

const char *const kRoutines = R"(
pro rec_kill, id
  print, 'kill ', strtrim(id, 2)
end
pro rec_kill_fail, id
  print, 'kill ', strtrim(id, 2)
  message, 'refused'
end
pro rec_kill_make, id
  common rec_kill_make_c, made
  made = widget_base(id)
end
pro rec_realized, id
  print, 'realized ', strtrim(id, 2)
end
)";

class Records : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    jixtest::compile_text(kRoutines);
  }
  static int live() { return jix::widget_hash_stats().records; }
};

TEST_F(Records, IdsRunFromOneAndRestartOnlyAfterTheFinalCleanUp) {
  EXPECT_EQ(run("print, widget_base(), widget_base(), widget_base()"), "           1           2           3\n");
  JIX_WidgetDestroyAll(0);  // WIDGET_CONTROL's reset of all widgets
  EXPECT_EQ(live(), 0);
  EXPECT_EQ(number("print, widget_base()"), 4);
  JIX_WidgetDestroyAll(1);  // session reset and exit
  EXPECT_EQ(number("print, widget_base()"), 1);
  // A session reset destroys every widget and restarts the IDs.
  run(".reset_session");
  EXPECT_EQ(live(), 0);
  EXPECT_EQ(number("print, widget_base()"), 1);
}

TEST_F(Records, The843rdLiveWidgetGrowsTheHashAndEveryIdIsStillFound) {
  EXPECT_EQ(jix::widget_hash_stats().n_buckets, 421);
  EXPECT_EQ(jix::widget_hash_stats().threshold, 842);
  const JIX_ULONG top = JIX_WidgetRecordNew(&JIX_WidgetRootRec, 0, 0, WIDGET_T_BASE)->id;
  for (int i = 1; i < 842; ++i) JIX_WidgetRecordNew(JIX_WidgetHashFind(nullptr, top), 0, 0, WIDGET_T_BUTTON);
  EXPECT_EQ(jix::widget_hash_stats().n_buckets, 421);
  JIX_WidgetRecordNew(JIX_WidgetHashFind(nullptr, top), 0, 0, WIDGET_T_BUTTON);
  EXPECT_EQ(jix::widget_hash_stats().n_buckets, 1051);
  EXPECT_EQ(jix::widget_hash_stats().threshold, 2102);
  EXPECT_EQ(live(), 843);
  for (JIX_ULONG id = 1; id <= 843; ++id) {
    WIDGET_REC *w = JIX_WidgetHashFind(nullptr, id);
    ASSERT_NE(w, nullptr) << id;
    EXPECT_EQ(w->id, id);
  }
  EXPECT_EQ(JIX_WidgetHashFind(nullptr, 844), nullptr);
  // Chains stay sorted by descending ID.
  const jix::WidgetHashStats s = jix::widget_hash_stats();
  for (int b = 0; b < s.n_buckets; ++b)
    for (auto *w = static_cast<WIDGET_REC *>(s.buckets[b]); w && w->hash_next; w = w->hash_next)
      EXPECT_GT(w->id, w->hash_next->id);
}

TEST_F(Records, TheCounterWrapsToOneAndSkipsIdsInUse) {
  jix::widget_id_counter_set(0, false);
  EXPECT_EQ(number("print, widget_base()"), 1);
  EXPECT_EQ(number("print, widget_base()"), 2);
  jix::widget_id_counter_set(0xFFFFFFFEu, false);
  WIDGET_REC *last = JIX_WidgetRecordNew(&JIX_WidgetRootRec, 0, 0, WIDGET_T_BASE);
  EXPECT_EQ(last->id, 0xFFFFFFFFu);
  // 1 and 2 are in use: the next free ID after the wrap is 3, then 4.
  EXPECT_EQ(JIX_WidgetRecordNew(&JIX_WidgetRootRec, 0, 0, WIDGET_T_BASE)->id, 3u);
  EXPECT_EQ(JIX_WidgetRecordNew(&JIX_WidgetRootRec, 0, 0, WIDGET_T_BASE)->id, 4u);
  // The message when every ID is taken.
  EXPECT_EQ(run("print, strmessage(-668)"), "All possible widget identifiers are in use.\n");
}

TEST_F(Records, KillNotifyRunsChildrenFirstOnceAndNeverInTheFinalCleanUp) {
  run("b = widget_base(kill_notify='rec_kill') & c = widget_base(b, kill_notify='rec_kill') & "
      "d = widget_button(c, kill_notify='rec_kill') & e = widget_button(b, kill_notify='rec_kill')");
  WIDGET_REC *c = record(2);
  JIX_WSI_TABLE t = jix::wsi();
  EXPECT_EQ(captured(), "");
  captured().clear();
  t.Destroy(c);
  EXPECT_EQ(captured(), "kill 3\nkill 2\n");
  captured().clear();
  t.Destroy(record(1));
  EXPECT_EQ(captured(), "kill 4\nkill 1\n");
  EXPECT_EQ(live(), 0);
  run("b = widget_base(kill_notify='rec_kill') & c = widget_button(b, kill_notify='rec_kill')");
  captured().clear();
  JIX_WidgetDestroyAll(1);
  EXPECT_EQ(captured(), "");
  EXPECT_EQ(live(), 0);
}

TEST_F(Records, DestroyingABaseTwiceRunsItsKillNotifyOnce) {
  run("b = widget_base(kill_notify='rec_kill') & c = widget_base(b, kill_notify='rec_kill')");
  captured().clear();
  WIDGET_REC *c = record(2);
  // Marked, as while its parent's destruction runs: the second destruction
  // does nothing.
  JIX_WidgetMarkDestroyed(c);
  JIX_WidgetDestroy(c, 0);
  EXPECT_EQ(captured(), "");
  c->state &= ~WSTATE_DESTROYING;
  JIX_WidgetDestroy(record(1), 0);
  EXPECT_EQ(captured(), "kill 2\nkill 1\n");
}

TEST_F(Records, AnErrorInKillNotifyLeavesRecordsThatTheNextMainLevelStatementReclaims) {
  run("b = widget_base() & c = widget_base(b, kill_notify='rec_kill_fail') & d = widget_button(c) & "
      "e = widget_button(b)");
  ASSERT_EQ(live(), 4);
  EXPECT_NE(code_of("widget_test_inject, b, 'destroy'"), 0);
  // The button under the failing base is gone; the rest waits, marked.
  EXPECT_EQ(live(), 3);
  EXPECT_TRUE(jix::widget_deferred_destroy_pending());
  for (JIX_ULONG id : {1u, 2u, 4u}) EXPECT_TRUE(record(id)->state & WSTATE_DESTROYING) << id;
  run("x = 1");
  EXPECT_EQ(live(), 0);
  EXPECT_FALSE(jix::widget_deferred_destroy_pending());
  // The pools took every record back.
  const jix::WidgetPoolCounts c = jix::widget_record_pool_counts();
  EXPECT_EQ(c.free, c.total);
}

TEST_F(Records, AWidgetMadeUnderADyingWidgetByItsKillNotifyGoesWithIt) {
  run("b = widget_base(kill_notify='rec_kill_make')");
  run("widget_test_inject, b, 'destroy'");
  EXPECT_EQ(live(), 0);
}

TEST_F(Records, KillGroups) {
  // Leaders 1 and 2, member 3 of both; 4 of leader 1 only.
  run("l1 = widget_base() & l2 = widget_base() & m = widget_base(group_leader=l1) & "
      "n = widget_base(group_leader=l1)");
  JIX_WidgetGroupAdd(record(2), record(3));
  JIX_WidgetGroupAdd(record(2), record(3));  // once only
  JIX_WidgetGroupAdd(record(2), record(2));  // not with itself
  jix::WidgetGroupLink links[8];
  ASSERT_EQ(jix::widget_group_links(links, 8), 3);
  EXPECT_EQ(links[0].leader, 1u);
  EXPECT_EQ(links[0].member, 3u);
  EXPECT_EQ(links[1].leader, 2u);
  EXPECT_EQ(links[1].member, 3u);
  EXPECT_EQ(links[2].member, 4u);
  EXPECT_TRUE(record(1)->state & WSTATE_GROUP_LEADER);
  EXPECT_TRUE(record(3)->state & WSTATE_GROUP_MEMBER);
  // Destroying a member leaves its leader.
  jix::wsi().Destroy(record(4));
  EXPECT_NE(record(1), nullptr);
  ASSERT_EQ(jix::widget_group_links(links, 8), 2);
  // Destroying the second leader destroys the member of both groups.
  wsi_recording().calls.clear();
  jix::wsi().Destroy(record(2));
  EXPECT_EQ(record(3), nullptr);
  EXPECT_EQ(wsi_recording().calls, (std::vector<std::string>{"destroy 2", "destroy 3"}));
  // The first leader's association with it was stale: it goes without error.
  EXPECT_EQ(jix::widget_group_links(links, 8), 0);
  jix::wsi().Destroy(record(1));
  EXPECT_EQ(live(), 0);
}

TEST_F(Records, ALeaderDestroysMembersOfMembersAndIconifiesMappedTopLevelMembers) {
  run("l = widget_base() & m = widget_base(group_leader=l) & n = widget_base(group_leader=m) & "
      "u = widget_base(group_leader=l, map=0)");
  wsi_recording().calls.clear();
  JIX_WidgetGroupIconify(record(1), 1);
  EXPECT_EQ(wsi_recording().calls, std::vector<std::string>{"iconify 2 1"});
  wsi_recording().calls.clear();
  JIX_WidgetGroupIconify(record(2), 0);
  EXPECT_EQ(wsi_recording().calls, std::vector<std::string>{"iconify 3 0"});
  jix::wsi().Destroy(record(1));
  EXPECT_EQ(live(), 0);
  jix::WidgetGroupLink links[4];
  EXPECT_EQ(jix::widget_group_links(links, 4), 0);
}

TEST_F(Records, CallbackNames) {
  JIX_STRING name{};
  WIDGET_CALLBACK_REC *slot = nullptr;
  JIX_StrStore(&name, "my_handler");
  JIX_WidgetSetCallback(&name, 1, &slot);
  ASSERT_NE(slot, nullptr);
  EXPECT_STREQ(slot->name->name, "MY_HANDLER");
  EXPECT_EQ(slot->is_function, 1);
  EXPECT_EQ(slot->routine, nullptr);
  JIX_StrDelete(&name, 1);
  JIX_StrStore(&name, "obj::method");
  JIX_MessageResetSysvErrorState();
  bool refused = false;
  try {
    JIX_WidgetSetCallback(&name, 0, &slot);
  } catch (const jix::MessageUnwind &) {
    refused = true;
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(jix::error_state_code(), JIX_M_OBJ_METHODNOTALLOWED);
  EXPECT_STREQ(slot->name->name, "MY_HANDLER");
  JIX_StrDelete(&name, 1);
  JIX_WidgetSetCallback(&name, 0, &slot);  // the empty name clears it
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(error_of("b = widget_base(event_pro='a::b')"),
            "WIDGET_BASE: Object method is not allowed in this context.\n");
}

TEST_F(Records, NotifyRealizeRunsOncePerWidgetAndForWidgetsMadeUnderARealizedBase) {
  run("b = widget_base(notify_realize='rec_realized') & c = widget_button(b, notify_realize='rec_realized')");
  EXPECT_TRUE(record(1)->state & WSTATE_NOTIFY_PENDING);
  captured().clear();
  jix::wsi().Realize(record(1));
  JIX_WidgetNotifyRealize(record(1));
  EXPECT_EQ(captured(), "realized 2\nrealized 1\n");
  captured().clear();
  // Made under the realized base: realized and notified at creation; the
  // others are not called again.
  EXPECT_EQ(run("d = widget_button(b, notify_realize='rec_realized')"), "realized 3\n");
  captured().clear();
  JIX_WidgetNotifyRealize(record(1));
  EXPECT_EQ(captured(), "");
}

TEST_F(Records, LookupsReportUnknownIdsOrStoreThemInBadId) {
  run("b = widget_base()");
  const JIX_ULONG ids[] = {1, 7};
  WIDGET_REC *recs[2] = {};
  JIX_VARIABLE bad{};
  EXPECT_EQ(JIX_WidgetLookupIds(ids, recs, 2, 0, &bad), 0);
  EXPECT_EQ(bad.type, JIX_TYP_LONG);
  EXPECT_EQ(bad.value.l, 7);
  EXPECT_EQ(recs[0], record(1));
  EXPECT_EQ(JIX_WidgetLookupIds(ids, recs, 1, 0, &bad), 1);
  EXPECT_EQ(bad.value.l, 0);
  EXPECT_EQ(error_of("c = widget_button(99)"), "WIDGET_BUTTON: Invalid widget identifier: 99.\n");
}

TEST_F(Records, HelpPrintsThePoolsKillGroupsAndTheHash) {
  run("l = widget_base() & m = widget_base(group_leader=l) & b = widget_button(l)");
  const std::string out = run("help, /widgets, /undocumented");
  // The pools keep the nodes earlier widgets of the process used (none in
  // a process of its own: 3 of the first 20 records, one of 20 kill
  // associations, no events or callbacks).
  const auto counts = [](jix::WidgetPoolCounts c) { return std::to_string(c.free) + "/" + std::to_string(c.total); };
  const jix::WidgetPoolCounts records = jix::widget_record_pool_counts();
  const jix::WidgetPoolCounts groups = jix::widget_group_pool_counts();
  EXPECT_EQ(records.total - records.free, 3);
  EXPECT_EQ(groups.total - groups.free, 1);
  EXPECT_NE(out.find("Default Widget Font: <none>\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Unused Widget Record Structs:  " + counts(records) + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Unused Widget Event Structs:  " + counts(jix::widget_event_pool_counts()) + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Unused Widget Callback Structs:  " + counts(jix::widget_callback_pool_counts()) + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Widget Kill Group Association module:\n    # of kill associations:  1\n        1 -> 2\n"
                     "    # of free kill association structs:  " +
                     counts(groups) + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Widget ID hash table:\n    Maintained # widget records: 3\n    Resize threshold: " +
                     std::to_string(jix::widget_hash_stats().threshold) + "\n"),
            std::string::npos)
      << out;
}

}  // namespace
