// The fault manager: shared keys, names of raised faults, the protocol's
// requests and answers, enabling, deletion and the saved block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Lgk/FaultManager.h"
#include "Lgk/FaultService.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/parse_error.h"
#include "qzlib/Packed.h"
#include "wl/msgbox.h"
#include "wl/testing.h"

namespace {

BlankFault_t Template(const char* name) {
  BlankFault_t t;
  t.names = {name};
  return t;
}

// A crash as the movement raises it: no name, on an object, for a unit.
BlankFault_t Crash(int32_t object = 501) { return BlankFault_t("", "Крушение поезда", object, 0); }

// Each test gets a freshly started service with the clock at 1000, and message boxes are answered
// by a hook, so a test can count the boxes without a user.
class HeavenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SimSecond() = 1000;
    StartFaultService();
    facade = GetFaultManager();
    ASSERT_NE(facade, nullptr);
    wl::testing::Pump();  // the toolkit is up, as in the program, for the boxes posted
    // Tests count boxes from zero, so anything logged earlier has to go first.
    wl::testing::BoxLog().clear();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  }
  // The boxes the fault service posts are shown here, answered, not left
  // to the next test's event loop.
  void TearDown() override {
    // Waiting boxes are shown while the hook is still set; removing it first would leave them
    // without an automatic answer.
    wl::testing::Pump();
    wl::testing::SetMessageBoxHook(nullptr);
  }
  Heaven& heaven() { return facade->Manager(); }
  // The time is stamped on the event itself, so a test can set the delay between a request and its
  // answer without moving the clock.
  FaultEvent Request(const char* text, int32_t state, int32_t at) {
    FaultEvent e = FaultEvent::Request("Вызов", text, state);
    e.head.gameTime = at;
    return e;
  }
  // Collects the states of one fault's request entries and skips those of other faults, so that a
  // state changed after the entry was added becomes visible.
  std::vector<int32_t> States(int32_t key) {
    std::vector<int32_t> out;
    for (const auto& [k, e] : heaven().ListEvents(kJournalRequest))
      if (k == key) out.push_back(qz::Value(e.head.state));
    return out;
  }
  FaultManagerFacade* facade = nullptr;
};

// The three templates take keys 1 to 3, so the first fault gets 4. The counter is shared but the
// tables are separate: key 4 is not found among the templates, and only the fault points back to
// its manager.
TEST(HeavenKeys, TemplatesAndFaultsShareOneCounter) {
  Heaven h(nullptr);
  for (const char* n : {"А", "Б", "В"}) h.Templates().Add(Template(n));
  EXPECT_EQ(h.CreateFault(Crash(), "А", 0), 4);
  EXPECT_EQ(h.Templates().FindByKey(4), nullptr);
  EXPECT_EQ(h.FindByKey(4)->Manager(), &h);
  EXPECT_EQ(h.Templates().FindByKey(1)->Manager(), nullptr);
}

TEST_F(HeavenTest, TheServiceStartsWithTheRequiredAndAutomaticTemplates) {
  for (const char* name : kRequiredTemplates) EXPECT_NE(heaven().Templates().FindByName(name), nullptr) << name;
  const BodyFault* automatic = heaven().Templates().FindByName("Вызов на исправный поезд");
  ASSERT_NE(automatic, nullptr);
  EXPECT_EQ(automatic->comment, "Вызов службы.");
  EXPECT_EQ(heaven().Templates().Count(), 13u);
}

TEST_F(HeavenTest, RaisedFaultsAreNamedAfterTheirTemplateAndKey) {
  const int32_t first = heaven().RaiseFault("КРУШЕНИЕ", Crash(), 900);
  // Both faults come from one template; the key in the name keeps the names distinct, which
  // matters because a name already taken is refused.
  const int32_t second = heaven().RaiseFault("КРУШЕНИЕ", Crash(), 901);
  ASSERT_NE(first, 0);
  EXPECT_EQ(second, first + 1);
  const BodyFault& f = *heaven().FindByKey(first);
  EXPECT_EQ(f.Name(), "КРУШЕНИЕ(" + std::to_string(first) + ")");
  EXPECT_EQ(heaven().FindByKey(second)->Name(), "КРУШЕНИЕ(" + std::to_string(second) + ")");
  EXPECT_EQ(f.templateName, "КРУШЕНИЕ");
  EXPECT_EQ(f.status, kStatusWaiting);
  EXPECT_EQ(f.enabled, 1);
  // Crash names object 501 as well, but the unit address 900 decides the kind.
  EXPECT_EQ(f.kind, kFaultOfUnit);
  EXPECT_EQ(f.start, 1000) << "a start of 0 becomes the current second";
  EXPECT_EQ(heaven().FindActiveFaultOn(900), &f);
  // The facade has both starts pending, in order.
  ASSERT_EQ(facade->PendingStarts().size(), 2u);
  // A pending start is a pair of the second and the fault's key.
  EXPECT_EQ(facade->PendingStarts().front(), std::make_pair(1000, first));
}

TEST(HeavenKeys, ACrashRaisedAsKey12IsNamedAfterIt) {
  Heaven h(nullptr);
  // This template takes key 1 and the fillers run up to key 11, which leaves 12 for the fault. The
  // fillers share one name, so a repeated template name must still use up a key or the loop would
  // not end.
  h.Templates().Add(Template("КРУШЕНИЕ"));
  while (h.LastKey() < 11) h.Templates().Add(Template("заполнитель"));
  EXPECT_EQ(h.FindByKey(h.RaiseFault("КРУШЕНИЕ", Crash(), 0))->Name(), "КРУШЕНИЕ(12)");
}

TEST_F(HeavenTest, WhatIsNeverMadeAFault) {
  const size_t before = heaven().Count();
  EXPECT_EQ(heaven().RaiseFault("НЕТ ТАКОГО", Crash(), 900), 0) << "no template";
  // The box is only posted by RaiseFault, so the event loop has to run before it appears in the
  // log.
  wl::testing::Pump();
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u) << "the missing template is shown";
  EXPECT_EQ(wl::testing::BoxLog()[0].type & wl::MB_ICONMASK, unsigned(wl::MB_ICONERROR));
  BlankFault_t noObjects;
  // A valid template name is not enough for a blank that names no object and is raised for no
  // unit.
  EXPECT_EQ(heaven().CreateFault(noObjects, "КРУШЕНИЕ", 0), 0);
  BlankFault_t named("Стрелка 5", "", 77, 0);
  // With a name of its own the blank needs no template. Since no unit is given, object 77 makes it
  // a fault of an object.
  EXPECT_NE(heaven().CreateFault(named, "", 0), 0);
  EXPECT_EQ(heaven().CreateFault(named, "", 0), 0) << "the name is taken";
  EXPECT_EQ(heaven().Count(), before + 1);
  EXPECT_EQ(heaven().FindByName("Стрелка 5")->kind, kFaultOfObject);
}

// The limit is inclusive: an answer at 2060 to a request of 2000 is in time, one at 2061 is late.
TEST_F(HeavenTest, AnAnswerClosesItsRequestInTimeUpToSixtySeconds) {
  const int32_t key = heaven().RaiseFault("СХОД", Crash(), 900);
  struct Case {
    int32_t after;
    int32_t state;
  } cases[] = {{60, kRequestInTime}, {61, kRequestLate}};
  for (const Case& c : cases) {
    // Each case has its own text, so an answer is paired with its own request and is not taken for
    // a repeat of the earlier one.
    const std::string text = "НВП " + std::to_string(c.after);
    ASSERT_NE(heaven().AddEvent(key, Request(text.c_str(), kRequestWaiting, 2000)), 0);
    ASSERT_NE(heaven().AddEvent(key, Request(text.c_str(), kRequestAnswer, 2000 + c.after)), 0);
  }
  // Closing a request rewrites its own state, and the answer stays as a separate entry, so two
  // exchanges leave four states.
  EXPECT_EQ(States(key), (std::vector<int32_t>{kRequestInTime, kRequestAnswer, kRequestLate, kRequestAnswer}));
}

TEST_F(HeavenTest, AnExpiryPassClosesARequestWithoutAnAnswer) {
  const int32_t key = heaven().RaiseFault("СХОД", Crash(), 900);
  heaven().AddEvent(key, Request("ПЧ", kRequestWaiting, 2000));
  BodyFault& f = *heaven().FindByKey(key);
  SimSecond() = 2060;
  // Passing true runs the expiry check against the current clock. At 2060 exactly 60 seconds have
  // passed and the request still waits; one second later it is late.
  f.EventCount(true);
  EXPECT_EQ(States(key), std::vector<int32_t>{kRequestWaiting});
  SimSecond() = 2061;
  EXPECT_EQ(f.EventCount(true), 1) << "the late request now counts";
  EXPECT_EQ(States(key), std::vector<int32_t>{kRequestLate});
}

TEST_F(HeavenTest, ARepeatedAnswerIsDroppedButTakesItsNumber) {
  const int32_t key = heaven().RaiseFault("СХОД", Crash(), 900);
  const int32_t a = heaven().AddEvent(key, Request("ШЧ", kRequestAnswer, 2000));
  EXPECT_EQ(heaven().AddEvent(key, Request("ШЧ", kRequestAnswer, 2001)), 0);
  const int32_t b = heaven().AddEventText(key, "Далее");
  // The dropped answer used up number a + 1, so the next entry gets a + 2. Event numbers can
  // therefore have gaps, and code must not assume they run without a break.
  EXPECT_EQ(b, a + 2);
  EXPECT_FALSE(heaven().HasEventNumber(a + 1));
  EXPECT_EQ(heaven().AddEventText(key, ""), 0);
  EXPECT_EQ(heaven().AddEventText(key + 100, "чужой"), 0) << "no fault has the key";
}

// Only real changes leave a protocol entry, so of the six calls below three add a text. Once the
// fault is repaired its enabled mark can no longer be changed.
TEST_F(HeavenTest, StatusesEnablingAndDeletion) {
  const int32_t key = heaven().RaiseFault("СХОД", Crash(), 900);
  BodyFault& f = *heaven().FindByKey(key);
  auto texts = [&] {
    std::vector<std::string> out;
    for (const FaultEvent& e : heaven().EventsOf(key, 255)) out.push_back(e.message);
    return out;
  };
  heaven().EnableFault(key, false);
  heaven().EnableFault(key, false);  // no change, no entry
  heaven().EnableFault(key, true);
  heaven().SetFaultStatus(key, kStatusRepairedToo);  // no text
  heaven().SetFaultStatus(key, kStatusRepaired);
  f.SetEnabled(false);  // frozen
  EXPECT_EQ(texts(), (std::vector<std::string>{"Неисправность выключена пользователем.",
                                               "Неисправность включена пользователем.",
                                               "Неисправность исправлена."}));
  EXPECT_EQ(f.enabled, 1);
  EXPECT_EQ(heaven().FindActiveFaultOn(900), nullptr) << "repaired";
  // The key is queued for stopping once, although two repaired statuses were set.
  EXPECT_EQ(facade->PendingStops(), std::list<int32_t>{key});

  EXPECT_FALSE(heaven().DeleteFault(key + 50));
  EXPECT_TRUE(heaven().DeleteFault(key));
  EXPECT_EQ(heaven().FindByKey(key), nullptr);
  // Deletion takes the fault out of the active table but keeps it among the removed ones, where
  // its key still finds it with the deleted status.
  ASSERT_NE(heaven().FindRemovedByKey(key), nullptr);
  EXPECT_EQ(heaven().FindRemovedByKey(key)->status, kStatusDeleted);
}

TEST_F(HeavenTest, TheSavedBlockRestoresFaultsAndEvents) {
  const int32_t a = heaven().RaiseFault("КРУШЕНИЕ", Crash(501), 900);
  const int32_t b = heaven().RaiseFault("СХОД", Crash(502), 901);
  // A fired fault must come back with its status but without a new start, while b is still waiting
  // and is scheduled again.
  heaven().SetFaultStatus(a, kStatusFired);
  heaven().AddEvent(b, Request("ПЧ", kRequestWaiting, 1000));
  const std::string block = facade->SaveBlock();
  EXPECT_EQ(block.rfind("Неисправности: time=", 0), 0u);

  FaultManagerFacade restored;
  restored.LoadBlock(block);
  Heaven& h = restored.Manager();
  ASSERT_EQ(h.Count(), 2u);
  EXPECT_EQ(h.FindByKey(a)->Name(), "КРУШЕНИЕ(" + std::to_string(a) + ")");
  EXPECT_EQ(h.FindByKey(a)->status, kStatusFired);
  EXPECT_EQ(h.FindByKey(a)->Manager(), &h);
  EXPECT_EQ(h.FindByKey(b)->unitAddress, 901);
  // The counter is restored too, so a fault added after loading cannot reuse a saved key.
  EXPECT_EQ(h.LastKey(), b);
  EXPECT_EQ(h.ListEvents(255).size(), heaven().ListEvents(255).size());
  // Only the waiting fault is scheduled again.
  EXPECT_EQ(restored.PendingStarts(), (std::list<std::pair<int32_t, int32_t>>{{1000, b}}));
  EXPECT_EQ(restored.SaveBlock().substr(50), block.substr(50)) << "the same block after its header";

  // Every cut of the block is refused as damage.
  for (size_t cut = 0; cut < block.size(); ++cut) {
    // A new facade for each cut keeps one failed load from affecting the next.
    FaultManagerFacade partial;
    try {
      partial.LoadBlock(std::string_view(block).substr(0, cut));
      ADD_FAILURE() << "a block cut at " << cut << " was taken";
    } catch (const ParseError& e) {
      // Even a cut inside the header gives 100 and not a version error, because the closing zero
      // of the header is then missing.
      EXPECT_EQ(e.code, 100) << cut;
    }
  }
}

// The keys, the event numbers and the faults belong to the game: a second
// game in the same process numbers its faults as a fresh process does, and
// the first game's faults are there again when it is back in hand.
TEST(HeavenGames, EachGameHasItsOwnManager) {
  // Starts the service in whichever game is installed and returns the new fault's key and the
  // event's number, so two games can be compared by one pair.
  auto raise = [] {
    StartFaultService();
    Heaven& h = GetFaultManager()->Manager();
    return std::make_pair(h.RaiseFault("СХОД", Crash(), 0), h.AddEventText(h.LastKey(), "строка"));
  };
  const auto first = raise();
  FaultManagerFacade* firstFacade = GetFaultManager();
  {
    GameSlots second;
    second.Install();
    EXPECT_EQ(GetFaultManager(), nullptr) << "no fault service in the new game yet";
    // Equal pairs mean that both counters began afresh in the second game.
    EXPECT_EQ(raise(), first);
    EXPECT_NE(GetFaultManager(), firstFacade);
  }
  // The first manager returns when second goes out of scope, and the fault raised in the second
  // game was not added to it.
  EXPECT_EQ(GetFaultManager(), firstFacade);
  EXPECT_EQ(GetFaultManager()->Manager().Count(), 1u);
}

// Events are kept by key alone. In source the template has key 1, a is 2 and b is 3; in holding
// keys 1 and 2 are templates and the fault is 3.
TEST(HeavenLoad, LoadingWhileFaultsExistKeepsOnlyTheirEvents) {
  Heaven source(nullptr);
  source.Templates().Add(Template("Т"));
  const int32_t a = source.RaiseFault("Т", Crash(), 0);
  const int32_t b = source.RaiseFault("Т", Crash(), 0);
  source.AddEventText(a, "первое");
  source.AddEventText(b, "второе");
  qz::ByteWriter w;
  source.Save(w);

  Heaven holding(nullptr);
  holding.Templates().Add(Template("Т"));
  holding.Templates().Add(Template("У"));
  ASSERT_EQ(holding.RaiseFault("Т", Crash(), 0), b);
  qz::ByteReader r(w.Out());
  holding.Load(r);
  std::vector<std::string> kept;
  for (const auto& [k, e] : holding.ListEvents(255)) kept.push_back(std::to_string(k) + ":" + e.message);
  // Only the event for key 3 finds a fault in holding. Key 2 belongs to a template there, so the
  // event of a is left out.
  EXPECT_EQ(kept, (std::vector<std::string>{std::to_string(b) + ":второе"}));
}

}  // namespace
