// The bells and the approach zones on the sample polygon, as the local
// simulation runs them: switches that lose their position through the
// redraw pass and the game clock's alarm, the bell buttons through the
// command sink, sections occupied through the interlocking's occupation
// entry. What sounds is read from the sound window's recording sink.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "Net/ClientRights.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/RedrawPass.h"
#include "Se/Signals.h"
#include "Se/SeGlobal.h"
#include "Se/Tracks.h"
#include "Se/o_base.h"
#include "Simulate/SimulationStep.h"
#include "Se/composition/IconFont.h"
#include "Se/composition/StationLoading.h"
#include "frame/EventSounds.h"
#include "interlocking/Approach.h"
#include "interlocking/Blocks.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/SectionOccupancy.h"
#include "Trn_window/SpanEntrance.h"
#include "platform/sound.h"
#include "qzlib/GameClock.h"
#include "recstore/engine.h"
#include "wl/lang.h"
#include "wl/mdi.h"
#include "wl/testing.h"
// after the headers it uses
#include "sample_fixture.h"
#include "qzlib/Packed.h"

namespace {

constexpr const char* kBurstSound = "/snd/burst.wav";
constexpr const char* kApproachSound = "/snd/approach.wav";
constexpr int32_t kBerezino = 12340;

struct NoticeApp : wl::TApplication {
  NoticeApp() : wl::TApplication("bells") {}
};

class SampleBells : public SampleFixture {
 protected:
  void SetUp() override {
    IconSetTable().clear();
    // The bells read their settings once per run: every test of this
    // program has the same.
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() +
                                       "[Файлы]\r\nЗвонокОповещения=" + kApproachSound +
                                       "\r\n[настройка]\r\nУправлениеПрямое=да\r\nЗвонокВзреза=" + kBurstSound +
                                       "\r\nОповещениеЗанятиеУчасткаПриближения=да\r\nОповещениеОстановкаВходногоСигнала=да\r\n"
                                       "[звук]\r\nSoundBlaster=1\r\nпуть=/snd\r\n"
                                       "[сеть]\r\nроль=Преподаватель\r\n"));
    LoadObjectTable(false);
    LoadLanguage(25);
    SetExchangeMode(Exchange::Local);
    SeGlobal().SetModelCommandSink(true);
    SimTimings::Instance().Fill();
    COocBellList::Instance().Clear();
    COccupayBellList::Instance().Clear();
    ApproachRegistry::Instance().Reset();
    auto sink = std::make_unique<plat::RecordingSoundSink>();
    sink_ = sink.get();
    ASSERT_EQ(SoundWindowCreate(nullptr, std::move(sink)), 1);
    GameClock::Instance().Set(36000, 0);
    DrawObjectsPass();
  }
  void TearDown() override {
    SoundWindowDestroy();
    COocBellList::Instance().Clear();
    COccupayBellList::Instance().Clear();
    ApproachRegistry::Instance().Reset();
    SetExchangeMode(Exchange::Field);
    SeGlobal().SetModelCommandSink(false);
    recstore::Close();
    SampleFixture::TearDown();
  }
  static std::string A(const std::string& base) { return base + '\x01'; }
  static uint8_t& Live(const std::string& name) {
    const o_base element(name, true);
    EXPECT_GT(qz::Value(element.HARD_POS), 0) << name;
    return ModelMemory::Instance().Live()[static_cast<size_t>(element.HARD_POS)];
  }
  static recstore::DbAddr Element(const std::string& name) {
    const recstore::DbAddr at = FindObjectByName(name);
    EXPECT_NE(at, 0u) << name;
    return at;
  }
  static void Press(const std::string& name, int press) { SimExecuteCommand(nullptr, 0, name.c_str(), press, 1, 1, 515); }
  // The sample's switches know no state without position (code 0): the
  // switch is given one, as a composition of a station with switch control
  // has, and stands at plus.
  static void AtPlusWithControl(const std::string& name) {
    o_base sw(name, true);
    sw.STATE[2].CODE = 0;
    sw.STATE[2].ICCLR = sw.STATE[0].ICCLR;
    sw.STAT_COUNT = 3;
    sw.write();
    Live(name) = 2;
  }
  // The switch loses its position; the bell hears of it at the alarm.
  static void Burst(const std::string& sw) {
    Live(sw) = 0;
    DrawObjectsPass();
  }
  static void LetAlarmsFall() {
    GameClock& clock = GameClock::Instance();
    clock.Set(clock.Now() + SimTimings::Instance().switchAlarmDelay + 1, 1);
    clock.Tick(false);
  }
  static void Recover(const std::string& sw) {
    Live(sw) = 2;
    DrawObjectsPass();
  }
  const CBell_ooc* BurstBell() const {
    auto it = COocBellList::Instance().Bells().find(kBerezino);
    return it == COocBellList::Instance().Bells().end() ? nullptr : &it->second;
  }

  plat::RecordingSoundSink* sink_ = nullptr;
};

// Two switches of Березино burst: the bell sounds once; the first switch
// back keeps it sounding; the second stops it and puts the indication out.
TEST_F(SampleBells, TwoBurstSwitchesSoundOnceAndFallSilentWhenBothRecover) {
  AtPlusWithControl(A("1"));
  AtPlusWithControl(A("2"));
  DrawObjectsPass();
  Burst(A("1"));
  Burst(A("2"));
  EXPECT_TRUE(sink_->Played().empty()) << "no sound before the switch alarm";
  LetAlarmsFall();
  ASSERT_NE(BurstBell(), nullptr);
  EXPECT_EQ(qz::Value(BurstBell()->reasons), 2);
  EXPECT_EQ(qz::Value(BurstBell()->sounding), 1);
  EXPECT_EQ(sink_->Played(), (std::vector<std::string>{kBurstSound})) << "one sound for two switches";
  EXPECT_TRUE(TVelSoundHiddenWindow::Instance()->Repeating()) << "rings until stopped";
  EXPECT_EQ(Live(A("ooc_bell")), 1);
  const size_t stops = sink_->Stops();

  Recover(A("1"));
  EXPECT_EQ(qz::Value(BurstBell()->reasons), 1);
  EXPECT_EQ(qz::Value(BurstBell()->sounding), 1);
  EXPECT_EQ(sink_->Stops(), stops);
  EXPECT_EQ(Live(A("ooc_bell")), 1);

  Recover(A("2"));
  EXPECT_EQ(qz::Value(BurstBell()->reasons), 0);
  EXPECT_EQ(qz::Value(BurstBell()->sounding), 0);
  EXPECT_GT(sink_->Stops(), stops);
  EXPECT_FALSE(TVelSoundHiddenWindow::Instance()->Repeating());
  EXPECT_EQ(Live(A("ooc_bell")), 0);
  EXPECT_EQ(sink_->Played().size(), 1u);
}

// With the bell-off lamp lit a burst raises the count and the indication
// but sounds nothing; putting the lamp out starts the sound; the bell
// button silences it again with its reason kept.
TEST_F(SampleBells, TheBellOffLampKeepsABurstSilentUntilItGoesOut) {
  AtPlusWithControl(A("1"));
  Press(A("ooc_bell_bn"), 1);
  DrawObjectsPass();
  ASSERT_EQ(Live(A("ooc_bell_bn")), 1);
  Burst(A("1"));
  LetAlarmsFall();
  ASSERT_NE(BurstBell(), nullptr);
  EXPECT_EQ(qz::Value(BurstBell()->reasons), 1);
  EXPECT_EQ(qz::Value(BurstBell()->sounding), 0);
  EXPECT_EQ(Live(A("ooc_bell")), 1);
  EXPECT_TRUE(sink_->Played().empty());

  Press(A("ooc_bell_bn"), 0);
  DrawObjectsPass();
  EXPECT_EQ(Live(A("ooc_bell_bn")), 0);
  EXPECT_EQ(qz::Value(BurstBell()->sounding), 1);
  EXPECT_EQ(sink_->Played(), (std::vector<std::string>{kBurstSound}));

  const size_t stops = sink_->Stops();
  Press(A("ooc_bell"), 1);
  EXPECT_EQ(qz::Value(BurstBell()->sounding), 0);
  EXPECT_EQ(qz::Value(BurstBell()->reasons), 1);
  EXPECT_GT(sink_->Stops(), stops);
}

// Озёрная has neither bell button: its burst switch counts as a reason
// but never sounds.
TEST_F(SampleBells, AStationWithoutBellButtonsNeverSounds) {
  const std::string sw = std::string("1") + '\x02';
  AtPlusWithControl(sw);
  DrawObjectsPass();
  Burst(sw);
  LetAlarmsFall();
  auto it = COocBellList::Instance().Bells().find(12350);
  ASSERT_NE(it, COocBellList::Instance().Bells().end());
  EXPECT_EQ(qz::Value(it->second.reasons), 1);
  EXPECT_TRUE(sink_->Played().empty());
}

// Where the bell sounds: the local simulation sounds it; a pupil's
// workstation leaves it to the server's message; the server sends it to
// the pupils and, when none takes it, sounds it itself.
TEST_F(SampleBells, TheExchangeModeDecidesWhereTheBellSounds) {
  struct Case {
    int32_t mode;
    bool sounds;
  } cases[] = {{1, true}, {2, false}, {3, true}};
  for (const Case& c : cases) {
    COocBellList::Instance().Clear();
    sink_->Clear();
    SetExchangeMode(static_cast<Exchange>(c.mode));
    SeGlobal().SetModelCommandSink(true);
    // The teacher's own row, with its rights on every station, as the
    // server's start makes it from its role.
    if (c.mode == 3) AddServerOwnRecord();
    AtPlusWithControl(A("1"));
    DrawObjectsPass();
    Burst(A("1"));
    LetAlarmsFall();
    EXPECT_EQ(sink_->Played().size(), c.sounds ? 1u : 0u) << "mode " << c.mode;
    Recover(A("1"));
  }
}

// The saved state holds 9 bytes a bell in station order and comes back
// as it was; a load sounds the bells that sound. Damaged states load what
// they hold: a bell cut short gets 0 for what is missing.
TEST_F(SampleBells, TheSavedStateKeepsNineBytesABell) {
  COocBellList& list = COocBellList::Instance();
  AtPlusWithControl(A("1"));
  AtPlusWithControl(A("2"));
  DrawObjectsPass();
  Burst(A("1"));
  Burst(A("2"));
  LetAlarmsFall();
  std::vector<uint8_t> saved;
  list.Save(saved);
  const std::vector<uint8_t> expected{0x34, 0x30, 0, 0, 1, 2, 0, 0, 0};
  EXPECT_EQ(saved, expected) << "station 12340, sounding, two reasons";

  list.Clear();
  sink_->Clear();
  list.Load(std::string_view(reinterpret_cast<const char*>(saved.data()), saved.size()));
  ASSERT_NE(BurstBell(), nullptr);
  EXPECT_EQ(qz::Value(BurstBell()->reasons), 2);
  EXPECT_EQ(qz::Value(BurstBell()->sounding), 1);
  EXPECT_EQ(sink_->Played(), (std::vector<std::string>{kBurstSound})) << "announced on load";

  struct Case {
    std::string bytes;
    size_t bells;
    uint8_t sounding;
    int32_t reasons;
  } cases[] = {
      {"", 0, 0, 0},
      {std::string("\x34\x30\0", 3), 0, 0, 0},
      {std::string("\x34\x30\0\0", 4), 1, 0, 0},
      {std::string("\x34\x30\0\0\1\2\0", 7), 1, 1, 0},
      {std::string("\x34\x30\0\0\0\5\0\0\0\x35\x30\0\0\1", 14), 2, 0, 5},
  };
  for (const Case& c : cases) {
    list.Load(c.bytes);
    EXPECT_EQ(list.Bells().size(), c.bells) << c.bytes.size();
    if (c.bells == 0) continue;
    EXPECT_EQ(qz::Value(list.Bells().begin()->second.sounding), c.sounding) << c.bytes.size();
    EXPECT_EQ(qz::Value(list.Bells().begin()->second.reasons), c.reasons) << c.bytes.size();
  }
  std::vector<uint8_t> again;
  list.Save(again);
  EXPECT_EQ(again.size(), 2 * kSavedBellSize);
}

// One element that gets two zones keeps the first one's watched elements
// and signals; the later one only adds its first side's flags to the side
// that watches the same element.
TEST(ApproachZoneInsert, TheFirstZoneKeepsItsSidesAndTheLaterAddsItsFlags) {
  ApproachRegistry& registry = ApproachRegistry::Instance();
  registry.Reset();
  ApproachZone first;
  first.first = {10, 1, 0, 30, 129, kZoneRings};
  first.second = {20, 1, 0, 0, 0, kZoneRings};
  first.nearStation = 100;
  ApproachZone onSecond = first;
  onSecond.first = {20, 1, 0, 40, 129, kZoneStopCheck};
  onSecond.nearStation = 200;
  ApproachZone onFirst = first;
  onFirst.first.flags = kZoneStopCheck;
  registry.Insert(5, 1, first);
  registry.Insert(5, 2, onSecond);
  registry.Insert(6, 1, first);
  registry.Insert(6, 2, onFirst);
  const ApproachZone& five = registry.Zones().at(5).second;
  EXPECT_EQ(qz::Value(registry.Zones().at(5).first), 1);
  EXPECT_EQ(qz::Value(five.twoSided), 1);
  EXPECT_EQ(qz::Value(five.first.flags), kZoneRings);
  EXPECT_EQ(qz::Value(five.second.flags), kZoneRings | kZoneStopCheck);
  EXPECT_EQ(qz::Value(five.second.signal), 0u) << "the later zone's signal is not taken";
  EXPECT_EQ(qz::Value(five.nearStation), 100);
  EXPECT_EQ(qz::Value(registry.Zones().at(6).second.first.flags), kZoneRings | kZoneStopCheck);
  registry.Reset();
}

// The approach zones of the sample: each haul track has its border section
// next to Березино (a boundary zone with its signal) and the section
// before it (an inner zone that rings); the haul's other end leaves the
// drawing without a station, so it has none. The one-section haul Ч4П'3
// beyond Березино's west end has a zone of its own, with the station's
// section 2СП on its side.
class SampleApproach : public SampleBells {
 protected:
  void SetUp() override {
    SampleBells::SetUp();
    ResetBlockSystems();
    SetUpBlockSets();
    BindCountersAndSwitchLocks();
  }
  void TearDown() override {
    ResetBlockSystems();
    SampleBells::TearDown();
  }
  static const ApproachZone* ZoneOf(const std::string& name) {
    const auto& zones = ApproachRegistry::Instance().Zones();
    auto it = zones.find(Element(name));
    return it == zones.end() ? nullptr : &it->second.second;
  }
  static void Enter(const std::string& section) { HeadSectionRefresh(nullptr, Element(section)); }
  static void Leave(const std::string& section) { ReleaseSectionInInterlocking(Element(section)); }
};

TEST_F(SampleApproach, TheBorderSectionsOfTheHaulGetTheirZones) {
  EXPECT_EQ(ApproachRegistry::Instance().Zones().size(), 5u);
  const ApproachZone* west = ZoneOf(A("Ч4П'3"));
  ASSERT_NE(west, nullptr);
  EXPECT_EQ(qz::Value(west->first.element), Element(A("2СП")));
  EXPECT_EQ(qz::Value(west->second.element), 0u);
  for (const auto& [border, inner, beyond, station] :
       {std::tuple{"Н1П", "Н2П", "Н3П'2", "3СП"}, std::tuple{"Ч3П", "Ч2П", "Ч1П'2", "4СП"}}) {
    const ApproachZone* b = ZoneOf(A(border));
    ASSERT_NE(b, nullptr) << border;
    EXPECT_EQ(qz::Value(b->first.element), Element(A(inner))) << border;
    EXPECT_EQ(qz::Value(b->first.flags), kZoneStopCheck);
    EXPECT_EQ(qz::Value(b->second.element), Element(A(station)));
    EXPECT_EQ(qz::Value(b->second.flags), 0u);
    EXPECT_EQ(qz::Value(b->nearStation), kBerezino);
    const ApproachZone* i = ZoneOf(A(inner));
    ASSERT_NE(i, nullptr) << inner;
    EXPECT_EQ(qz::Value(i->first.element), Element(A(beyond)));
    EXPECT_EQ(qz::Value(i->second.element), Element(A(border)));
    EXPECT_EQ(i->first.flags & kZoneRings, kZoneRings);
    EXPECT_EQ(qz::Value(i->nearStation), kBerezino);
    EXPECT_EQ(qz::Value(i->twoSided), 0);
    EXPECT_GE(qz::Value(i->blockCell), 0);
    EXPECT_EQ(ZoneOf(A(beyond)), nullptr) << beyond;
  }
  // The home signal of the even track stands at the joint towards 4СП.
  EXPECT_EQ(qz::Value(ZoneOf(A("Ч3П"))->first.signal), Element(A("Ч")));
  EXPECT_EQ(ApproachRegistry::Instance().Pending(), 1);
}

// The main window under whose client the approach notices open.
class NoticeFrame {
 public:
  NoticeFrame() : client_(new wl::TMDIClient), frame_("главное", 0u, *client_) {
    EXPECT_TRUE(frame_.Create());
    app_.SetMainWindow(&frame_);
  }
  ~NoticeFrame() { app_.SetMainWindow(nullptr); }

 private:
  NoticeApp app_;
  wl::TMDIClient* client_;
  wl::TMDIFrame frame_;
};

// The token of Березино's notice as its bell keeps it (0 for none).
uint32_t BerezinoNotice() {
  const auto& bells = COccupayBellList::Instance().Bells();
  auto it = bells.find(kBerezino);
  return it == bells.end() ? 0 : it->second.notice;
}

void PumpAll() {
  for (int i = 0; i < 5; ++i) wl::testing::Pump();
}

// A train runs in from the haul on the even track, whose block leads to
// Березино: entering Ч2П while Ч1П'2 is still occupied rings Березино's
// approach bell and opens its notice window once; a train leaving over the
// odd track, whose block leads away, rings nothing.
TEST_F(SampleApproach, AUnitEnteringTheApproachRingsTheStation) {
  NoticeFrame frame;
  ApproachRegistry::Instance().CheckAtLoad();
  EXPECT_EQ(ApproachRegistry::Instance().Pending(), 0);
  EXPECT_TRUE(sink_->Played().empty()) << "no train stands on an approach";

  Enter(A("Н1П"));
  Enter(A("Н2П"));
  Leave(A("Н1П"));
  Enter(A("Н3П'2"));
  EXPECT_TRUE(sink_->Played().empty()) << "leaving the station";
  EXPECT_TRUE(COccupayBellList::Instance().Bells().empty());

  Enter(A("Ч1П'2"));
  EXPECT_TRUE(sink_->Played().empty()) << "Ч1П'2 has no zone";
  Enter(A("Ч2П"));
  EXPECT_EQ(sink_->Played(), (std::vector<std::string>{kApproachSound}));
  ASSERT_EQ(COccupayBellList::Instance().Bells().count(kBerezino), 1u);
  const uint32_t token = BerezinoNotice();
  ASSERT_NE(token, 0u);
  const uint32_t window = ApproachNoticeOfToken(token);
  ASSERT_NE(window, 0u) << "the notice window";
  wl::TWindow* notice = wl::GetWindowPtr(window);
  ASSERT_NE(notice, nullptr);
  wl::TWindow* text = wl::testing::FindControl(*notice, 102);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(wl::testing::TextOf(*text).find(reinterpret_cast<const char*>(u8"Березино")), std::string::npos) << wl::testing::TextOf(*text);

  // Ringing again keeps the one window; closing it lets the next ring open
  // a new one. Only a change of a section's state rings.
  auto ringAgain = [] {
    Leave(A("Ч1П'2"));
    Leave(A("Ч2П"));
    Enter(A("Ч1П'2"));
    Enter(A("Ч2П"));
  };
  ringAgain();
  EXPECT_EQ(BerezinoNotice(), token);
  EXPECT_EQ(ApproachNoticeOfToken(token), window);
  EXPECT_EQ(sink_->Played().size(), 2u);
  COccupayBellList::Instance().CloseBell(kBerezino);
  PumpAll();
  EXPECT_FALSE(wl::IsWindow(window));
  EXPECT_EQ(BerezinoNotice(), 0u);
  EXPECT_EQ(ApproachNoticeOfToken(token), 0u);

  // The operator closes the next notice with its button: the bell forgets
  // it, and the ring after opens another.
  ringAgain();
  const uint32_t second = BerezinoNotice();
  ASSERT_NE(second, 0u);
  EXPECT_NE(second, token);
  const uint32_t secondWindow = ApproachNoticeOfToken(second);
  ASSERT_NE(secondWindow, 0u);
  EXPECT_TRUE(wl::testing::Click(*wl::GetWindowPtr(secondWindow), 104));
  PumpAll();
  EXPECT_FALSE(wl::IsWindow(secondWindow));
  EXPECT_EQ(BerezinoNotice(), 0u);
  ringAgain();
  ASSERT_NE(BerezinoNotice(), 0u);
  EXPECT_NE(ApproachNoticeOfToken(BerezinoNotice()), 0u);

  // A new game's bells while the notice stays open: the open notice answers
  // for the new bell, so closing it (here by the button that brings the
  // station up) still lets that bell forget it.
  COccupayBellList::Instance().Clear();
  ringAgain();
  const uint32_t kept = ApproachNoticeOfToken(BerezinoNotice());
  ASSERT_NE(kept, 0u);
  EXPECT_TRUE(wl::testing::Click(*wl::GetWindowPtr(kept), 103));
  PumpAll();
  EXPECT_EQ(BerezinoNotice(), 0u);
}

// Without a main window no notice can be made: the bell hears so and tries
// again at the next ring.
TEST_F(SampleApproach, ANoticeThatCannotBeMadeIsForgotten) {
  Enter(A("Ч1П'2"));
  Enter(A("Ч2П"));
  ASSERT_EQ(COccupayBellList::Instance().Bells().count(kBerezino), 1u);
  EXPECT_EQ(BerezinoNotice(), 0u);
  NoticeFrame frame;
  Leave(A("Ч2П"));
  Enter(A("Ч2П"));
  EXPECT_NE(ApproachNoticeOfToken(BerezinoNotice()), 0u);
}

// The model runs a remote call on a thread of its own (inside the model
// lock, which the GUI thread gives away at its idle points). Whatever the
// model's notifications do with windows (the bells' sounds, the approach
// notice and its close) runs on the GUI thread, and none of it while the
// model's call runs. (The span entrance message takes the same road.)
TEST_F(SampleApproach, TheModelsNotificationsRunTheirWindowCallsOnTheGuiThread) {
  NoticeFrame frame;
  const std::thread::id gui = std::this_thread::get_id();
  auto onModelThread = [](auto call) { std::thread(call).join(); };

  onModelThread([] {
    ApproachRegistry::Instance().CheckAtLoad();
    Enter(A("Ч1П'2"));
    Enter(A("Ч2П"));
  });
  const uint32_t token = BerezinoNotice();
  ASSERT_NE(token, 0u);
  EXPECT_TRUE(sink_->Played().empty()) << "no sound started on the model's thread";
  EXPECT_EQ(ApproachNoticeOfToken(token), 0u) << "no window made on the model's thread";
  PumpAll();
  EXPECT_EQ(sink_->Played(), (std::vector<std::string>{kApproachSound}));
  const uint32_t window = ApproachNoticeOfToken(token);
  ASSERT_NE(window, 0u);

  onModelThread([] { COccupayBellList::Instance().CloseBell(kBerezino); });
  EXPECT_TRUE(wl::IsWindow(window)) << "the close waits for the GUI thread";
  PumpAll();
  EXPECT_FALSE(wl::IsWindow(window));

  // A switch-burst bell rings until its last reason goes.
  onModelThread([] { COocBellList::Instance().AddReasonAt(1); });
  EXPECT_EQ(sink_->Played().size(), 1u);
  PumpAll();
  EXPECT_EQ(sink_->Played().back(), kBurstSound);
  const size_t stops = sink_->Stops();
  onModelThread([] { COocBellList::Instance().RemoveReasonAt(1); });
  EXPECT_EQ(sink_->Stops(), stops);
  PumpAll();
  EXPECT_GT(sink_->Stops(), stops);

  const std::vector<std::thread::id> threads = sink_->Threads();
  ASSERT_FALSE(threads.empty());
  for (const std::thread::id& at : threads) EXPECT_EQ(at, gui);
}

// A train that stops on the even track's border section before the closed
// home signal Ч: the span entrance message opens on the main window, once
// while it is open, and again after it was closed; before the open signal
// none opens.
TEST_F(SampleApproach, AStopBeforeTheClosedHomeSignalShowsTheSpanEntranceMessageOnce) {
  NoticeFrame frame;
  ApproachRegistry::Instance().CheckAtLoad();
  wl::TWindow* main = wl::GetApplicationObject()->GetMainWindow();
  recstore::PeRec pe{};
  pe.NOMER_PE = 2001;
  pe.FEATURES = 4;
  pe.G_PE = pe.H_PE = Element(A("Ч3П"));
  pe.PG_PE = Element(A("Ч2П"));
  pe.SG_PE = Element(A("4СП"));
  ASSERT_EQ(recstore::CreateRecord(pe), recstore::kOk);
  recstore::DbAddr unit = 0;
  recstore::GetCurrentRecord(&unit);
  const o_sema home{o_base(A("Ч"), true)};
  Live(A("Ч")) = static_cast<uint8_t>(home.OpenStateCode(false));
  auto messages = [main] {
    std::vector<CSpanEntranceMsgDlg*> out;
    for (wl::TWindow* child : main->Children())
      if (auto* m = dynamic_cast<CSpanEntranceMsgDlg*>(child); m && m->IsWindow()) out.push_back(m);
    return out;
  };
  ApproachRegistry::Instance().OnTrainStopped(unit);
  PumpAll();
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0]->StationCode(), kBerezino);
  EXPECT_EQ(messages()[0]->KeySection(), Element(A("Ч3П")));
  ApproachRegistry::Instance().OnTrainStopped(unit);
  PumpAll();
  EXPECT_EQ(messages().size(), 1u) << "shown already";
  ASSERT_TRUE(wl::testing::Click(*messages()[0], 104));
  PumpAll();
  EXPECT_TRUE(messages().empty());
  // The signal open: no message.
  Live(A("Ч")) = static_cast<uint8_t>(home.OpenStateCode(true));
  ApproachRegistry::Instance().OnTrainStopped(unit);
  PumpAll();
  EXPECT_TRUE(messages().empty());
  Live(A("Ч")) = static_cast<uint8_t>(home.OpenStateCode(false));
  ApproachRegistry::Instance().OnTrainStopped(unit);
  PumpAll();
  ASSERT_EQ(messages().size(), 1u);
  messages()[0]->Destroy();
  PumpAll();
}

// A pupil's workstation of a networked game leaves the zones to the
// server: it builds none and rings nothing.
TEST_F(SampleApproach, APupilsWorkstationKeepsNoZones) {
  ApproachRegistry::Instance().Reset();
  SetExchangeMode(Exchange::Pupil);
  SeGlobal().SetModelCommandSink(true);
  ApproachRegistry::BuildZones();
  EXPECT_TRUE(ApproachRegistry::Instance().Zones().empty());
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(true);
  ApproachRegistry::BuildZones();
  EXPECT_TRUE(ApproachRegistry::Instance().Zones().empty()) << "built once per run";
}

// A train that already stands on an approach at the start rings once the
// model is loaded, its record marked as the initial check's, which sounds
// the bell a second time.
TEST_F(SampleApproach, TheInitialCheckRingsForTrainsStandingOnApproaches) {
  Live(A("Ч2П")) = 1;
  Live(A("Ч1П'2")) = 1;
  ApproachRegistry::Instance().CheckAtLoad();
  EXPECT_EQ(sink_->Played(), (std::vector<std::string>{kApproachSound, kApproachSound}));
  EXPECT_EQ(ApproachRegistry::Instance().Pending(), 0);
  sink_->Clear();
  ApproachRegistry::Instance().CheckAtLoad();
  EXPECT_TRUE(sink_->Played().empty()) << "once";
}

}  // namespace

namespace {

// A bell of its own kind, to ring with chosen priorities.
class TestBell : public CBell {
 public:
  using CBell::CBell;
  void ToRecord(BellRecord& out) const override { out = {station, 0, 0}; }
  void Sound() override {}
  int LampKey() const override { return 0; }
};

// One sound at a time: a smaller priority value is more important; a less
// important request changes nothing, a stop of a bell with none playing
// leaves the sound window alone, a station outside the composition rings
// nothing.
TEST_F(SampleBells, ThePriorityRuleNeverPlaysTwoSoundsAndAStopWithoutSoundChangesNothing) {
  const TestBell bell(1), foreign(99999);
  constexpr int kRepeat = 1;
  bell.Play(true, 2, "/snd/two.wav", kRepeat);
  EXPECT_EQ(sink_->Played(), (std::vector<std::string>{"/snd/two.wav"}));
  bell.Play(true, 3, "/snd/three.wav", kRepeat);
  EXPECT_EQ(sink_->Played(), (std::vector<std::string>{"/snd/two.wav"})) << "3 while 2 plays is ignored";
  bell.Play(true, 1, "/snd/one.wav", kRepeat);
  EXPECT_EQ(sink_->Played(), (std::vector<std::string>{"/snd/two.wav", "/snd/one.wav"})) << "1 interrupts 2";
  size_t stops = sink_->Stops();
  bell.Play(false, 2, nullptr, kRepeat);
  EXPECT_EQ(sink_->Stops(), stops) << "a less important stop is ignored";
  bell.Play(false, 1, nullptr, kRepeat);
  EXPECT_GT(sink_->Stops(), stops);
  stops = sink_->Stops();
  bell.Play(false, 1, nullptr, kRepeat);
  EXPECT_EQ(sink_->Stops(), stops) << "nothing plays: nothing to stop";
  foreign.Play(true, 1, "/snd/foreign.wav", kRepeat);
  bell.Play(true, 5, "", kRepeat);
  EXPECT_EQ(sink_->Played().size(), 2u) << "no station, no file: no sound";
}

// The 9-byte bell event is read and written exactly; only its two kinds
// have a list, and a record of another size is not held.
TEST_F(SampleBells, ABellEventIsHeldExactlyAndGoesToTheListOfItsKind) {
  struct Case {
    int32_t station;
    uint8_t flag;
    int32_t kind;
    CBellList* list;
  } cases[] = {
      {kBerezino, 1, kBellSwitchBurst, &COocBellList::Instance()},
      {kBerezino, 0, kBellApproach, &COccupayBellList::Instance()},
      {7, 1, 3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::string bytes(9, '\0');
    std::memcpy(&bytes[0], &c.station, 4);
    bytes[4] = static_cast<char>(c.flag);
    std::memcpy(&bytes[5], &c.kind, 4);
    BellEventHolder holder;
    ASSERT_TRUE(holder.Read(bytes));
    EXPECT_EQ(qz::Value(holder.Record().station), qz::Value(c.station));
    EXPECT_EQ(qz::Value(holder.Record().flag), c.flag);
    EXPECT_EQ(qz::Value(holder.Record().kind), qz::Value(c.kind));
    EXPECT_EQ(holder.Write(), bytes);
    EXPECT_EQ(holder.List(), c.list);
    EXPECT_FALSE(BellEventHolder().Read(bytes.substr(0, 8)));
    EXPECT_FALSE(BellEventHolder().Read(bytes + '\0'));
  }
  // Delivered, the burst event reaches its bell.
  BellEventHolder burst;
  std::string bytes(9, '\0');
  const int32_t station = kBerezino, kind = kBellSwitchBurst;
  std::memcpy(&bytes[0], &station, 4);
  bytes[4] = 1;
  std::memcpy(&bytes[5], &kind, 4);
  ASSERT_TRUE(burst.Read(bytes));
  EXPECT_TRUE(burst.Deliver());
  EXPECT_EQ(COocBellList::Instance().Bells().count(kBerezino), 1u);
}

}  // namespace
