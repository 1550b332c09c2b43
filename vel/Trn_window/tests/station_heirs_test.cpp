// The station-bound windows' registry on a table of two stations: how an
// object binds, which objects a notice reaches and in what order, the
// sidings told of a change of control, the station's title in captions and
// this workstation's own participant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Net/PeerExchange.h"
#include "Se/SeGlobal.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "Trn_window/StationHeirs.h"
#include "qzlib/Exchange.h"
#include "siding_rights_double.h"

namespace {

// Every notice it hears, in one log shared by the objects of a test.
class Heir : public HeirVelStation {
 public:
  // The binding goes on unchanged, so this one class reaches the base's constructors for a station
  // number, a list of object numbers and a window.
  template <typename Binding>
  Heir(Binding binding, std::vector<const Heir*>& heard) : HeirVelStation(binding), heard_(heard) {}
  void RightsChanged() override {
    // Logged before the hook runs, so the log keeps the order of the calls even when the hook
    // destroys or creates other objects.
    heard_.push_back(this);
    if (onNotice) onNotice();
  }
  // Empty unless a test sets it; RightsChanged checks first, because calling an empty
  // std::function throws.
  std::function<void()> onNotice;

 private:
  // Belongs to the fixture, so it outlives the objects a test declares locally.
  std::vector<const Heir*>& heard_;
};

// The record starts zeroed and takes at most kAddressAt - 1 bytes of the name, so the participant
// field keeps its closing zero and a longer name is cut.
ClientTable::Record ParticipantRecord(const std::string& name) {
  ClientTable::Record r{};
  std::memcpy(r.data(), name.data(), std::min(name.size(), ClientTable::kAddressAt - 1));
  return r;
}

// The station table, exchange mode, client table and recorded siding calls are global. SetUp
// brings them to a known state and TearDown restores the table and clears the rest, after the
// test's own objects have already left the registry.
class StationHeirs : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = StationTable();
    StationTable().clear();
    StationTable().resize(2);
    Station(1, "Березино", 7001, 2, 2);
    Station(2, "Озёрная", 7002, 1, 3);
    SetExchangeMode(Exchange::Local);
    SetLoadingInProgress(false);
    ClientTable::Instance().Clear();
    SidingRightsCalls().clear();
  }
  void TearDown() override {
    StationTable() = saved_;
    SetExchangeMode(Exchange::Field);
    ClientTable::Instance().Clear();
    SidingRightsCalls().clear();
  }
  static void Station(int number, const char* name, int32_t code, int32_t roles, int32_t mode) {
    // Numbers count from 1 and the table from 0. The table must already have its size, as nothing
    // here makes it grow.
    StationRecord& s = StationTable()[static_cast<size_t>(number - 1)];
    std::snprintf(s.StationName, sizeof s.StationName, "%s", name);
    s.EsrCode = code;
    s.RoleFlags = roles;
    s.ControlMode = mode;
    s.Number = static_cast<uint8_t>(number);
  }

  std::vector<const Heir*> heard;

 private:
  std::vector<StationRecord> saved_;
};

TEST_F(StationHeirs, OnlyAnObjectBoundToAStationIsListedAndItLeavesInItsDestructor) {
  // The order of declaration is the order of registration, which the comparisons with Listed()
  // below rely on.
  Heir first(1, heard), second(2, heard), alsoFirst(int32_t{1}, heard);
  // The table holds two stations, so 3 is the first number past its end. Like 0 and -1 it leaves
  // the object unbound instead of failing.
  Heir none(0, heard), beyond(3, heard), negative(-1, heard);
  Heir noObjects(std::vector<uint32_t>{}, heard), nullObject(std::vector<uint32_t>{0}, heard);
  wl::TWindow plain(nullptr, "no station");
  Heir plainParent(&plain, heard);
  EXPECT_EQ(first.StationNumber(), 1);
  EXPECT_EQ(second.StationNumber(), 2);
  for (const Heir* h : {&none, &beyond, &negative, &noObjects, &nullObject, &plainParent})
    EXPECT_EQ(h->StationNumber(), 0);
  EXPECT_TRUE(none.HasControlRights()) << "an object without a station passes";
  EXPECT_EQ(HeirVelStation::Listed(), (std::vector<HeirVelStation*>{&first, &second, &alsoFirst}));
  {
    Heir later(2, heard);
    EXPECT_EQ(HeirVelStation::Listed().back(), &later);
  }
  EXPECT_EQ(HeirVelStation::Listed(), (std::vector<HeirVelStation*>{&first, &second, &alsoFirst}));

  // A window shown by a station, and a window made over one bound to it.
  wl::TWindow stationWindow(nullptr, "Озёрная");
  // The binding is found through the table: the entry at index 1 points to this window, so an
  // object made over it gets station 2.
  StationTable()[1].Window = &stationWindow;
  Heir onWindow(&stationWindow, heard);
  EXPECT_EQ(onWindow.StationNumber(), 2);
  // The window is local to this test, so the table must not keep its address.
  StationTable()[1].Window = nullptr;
}

TEST_F(StationHeirs, ANoticeReachesTheStationsObjectsInOrderAndTheNoticeForAllEveryOne) {
  // The two objects of station 2 stand on either side of the one of station 1, so code 7002 must
  // skip b and still reach c.
  Heir a(2, heard), b(1, heard), c(2, heard);
  struct Case {
    int32_t code;
    std::vector<const Heir*> reached;
  } const cases[] = {
      {0, {&a, &b, &c}},
      {7002, {&a, &c}},
      {7001, {&b}},
      {9999, {}},
  };
  for (const Case& k : cases) {
    heard.clear();
    NotifyHeirStations(k.code);
    EXPECT_EQ(heard, k.reached) << k.code;
  }
  heard.clear();
  // Refreshing by code reaches the same objects as the notice does.
  RefreshStationWindows(7001);
  EXPECT_EQ(heard, std::vector<const Heir*>{&b});
}

TEST_F(StationHeirs, AnObjectGoneDuringTheWalkIsNotCalledAndOneMadeDuringItWaits) {
  auto victim = std::make_unique<Heir>(1, heard);
  std::unique_ptr<Heir> newcomer;
  Heir killer(1, heard);
  // Only the address is kept, to compare with the log after the object is gone; it must not be
  // dereferenced.
  Heir* victimSeen = victim.get();
  // The first object heard removes the one after it and makes a new one.
  Heir first(1, heard);
  // This object is registered last, so in the first walk the victim has already been heard when it
  // is destroyed here. The hook runs again in the second walk, where the check on newcomer keeps
  // the existing one.
  first.onNotice = [&] {
    victim.reset();
    if (!newcomer) newcomer = std::make_unique<Heir>(1, heard);
  };
  // Registration order: victim, killer, first.
  NotifyHeirStations(0);
  // The newcomer was registered during this walk; calling it at once would add a fourth entry.
  EXPECT_EQ(heard, (std::vector<const Heir*>{victimSeen, &killer, &first}));
  heard.clear();
  // Set only now, so that killer merely listened in the first walk. In the second it is heard
  // first and destroys the victim, which stands last, before its turn comes.
  killer.onNotice = [&] { victim.reset(); };
  victim = std::make_unique<Heir>(1, heard);
  // The victim is a new object, so the address to look for is taken again.
  victimSeen = victim.get();
  NotifyHeirStations(7001);
  // killer, first, newcomer, then the victim that killer removed.
  EXPECT_EQ(std::count(heard.begin(), heard.end(), victimSeen), 0);
  // Killer, first and newcomer: the newcomer, passed over in the walk that created it, now has its
  // turn.
  EXPECT_EQ(heard.size(), 3u);
}

TEST_F(StationHeirs, AChangeOfControlJournalsThePostThatGotItExceptOnAPupilsWorkstation) {
  struct Case {
    Exchange exchange;
    bool loading;
    int32_t mode;
    bool journal;
    const char* text;
  } const cases[] = {
      {Exchange::Local, false, 3, true, " Права управления получил ДНЦ"},
      {Exchange::Server, false, 1, true, " Права управления получил ДНЦ"},
      {Exchange::Local, false, 2, true, " Права управления получил ДСП"},
      {Exchange::Field, false, 2, true, " Права управления получил ДСП"},
      {Exchange::Pupil, false, 3, false, ""},
      {Exchange::Local, true, 3, false, ""},  // the start-up sets its modes without journal lines
  };
  // Station 1 has the code kStationWithSidings, so each case must reach bound and leave other
  // alone.
  Heir bound(1, heard), other(2, heard);
  for (const Case& c : cases) {
    SidingRightsCalls().clear();
    heard.clear();
    SetExchangeMode(c.exchange);
    SetLoadingInProgress(c.loading);
    NotifySidingsOfControlRights(kStationWithSidings, c.mode);
    // The sidings are told exactly once even when nothing is journalled; the text is then a null
    // pointer, which the double records as journal false and an empty text.
    ASSERT_EQ(SidingRightsCalls().size(), 1u);
    EXPECT_EQ(SidingRightsCalls()[0].stationCode, kStationWithSidings);
    EXPECT_EQ(SidingRightsCalls()[0].journal, c.journal) << static_cast<int>(c.exchange) << c.loading;
    EXPECT_EQ(SidingRightsCalls()[0].text, c.text);
    EXPECT_EQ(heard, std::vector<const Heir*>{&bound}) << "the station's windows are told in every mode";
  }
  // The last case leaves the loading flag set.
  SetLoadingInProgress(false);
  // A station without sidings still tells its windows.
  heard.clear();
  // The double answers 0 sidings for this code and 2 for 7001; the notice to the windows must not
  // depend on that count.
  NotifySidingsOfControlRights(7002, 2);
  EXPECT_EQ(heard, std::vector<const Heir*>{&other});
}

TEST_F(StationHeirs, TheTitleShowsTheModeAndTheRolesUnlessThisIsAnOperatingPost) {
  EXPECT_EQ(StationTitle(nullptr), "нет данных");
  const StationRecord& berezino = StationTable()[0];
  // Control mode 2 gives the brackets with РУ, role flags 2 the braces with ДСП.
  EXPECT_EQ(StationTitle(&berezino), "Березино [РУ] {ДСП}") << "an empty client table shows the roles";
  StationTable()[1].ControlMode = 0;
  EXPECT_EQ(StationTitle(&StationTable()[1]), "Озёрная {ДНЦ}") << "no mode text, no brackets";
  struct Case {
    const char* participant;
    const char* title;
  } const cases[] = {
      {"ДСП Березино", "Березино [РУ]"},
      {"ДНЦ участка", "Березино [РУ]"},
      {"Преподаватель", "Березино [РУ] {ДСП}"},
      {"Гость", "Березино [РУ] {ДСП}"},
  };
  // A participant whose name begins with ДСП or ДНЦ is an operating post and sees no roles. The
  // teacher and a guest see them, as with an empty table.
  for (const Case& c : cases) {
    ClientTable::Instance().Clear();
    ClientTable::Instance().Add(ParticipantRecord(c.participant));
    EXPECT_EQ(StationTitle(&berezino), c.title) << c.participant;
  }
}

// The start of the name decides and what follows it does not matter: ДСЦ shares code 1 with ДНЦ,
// ДСПП shares code 2 with ДСП. A null, empty or unknown name gives 0.
TEST(Participants, RoleCodesOfNames) {
  struct Case {
    const char* name;
    int32_t code;
  } const cases[] = {
      {nullptr, 0},        {"Преподаватель 1", 0x203}, {"Преподаватель", 0x203}, {"ДНЦ 1", 1},
      {"ДСП Березино", 2}, {"ДСЦ участка", 1},         {"ДСПП 3", 2},            {"Гость", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParticipantRoleCode(c.name, true), c.code) << (c.name ? c.name : "null");
    // For these names the second argument makes no difference.
    EXPECT_EQ(ParticipantRoleCode(c.name, false), c.code) << (c.name ? c.name : "null");
  }
}

TEST_F(StationHeirs, TheOwnParticipantIsEntryZeroOfTheClientTable) {
  // A null or empty name means this workstation itself, except on a pupil's, where a name must be
  // given. A given name must equal entry zero in either mode, so with an empty table "Иванов" is
  // not its own even in a local game.
  struct Case {
    Exchange exchange;
    const char* entry0;  // none: an empty table
    const char* name;
    bool own;
  } const cases[] = {
      {Exchange::Local, nullptr, "", true},        {Exchange::Local, nullptr, nullptr, true},
      {Exchange::Server, "Иванов", nullptr, true}, {Exchange::Pupil, "Иванов", nullptr, false},
      {Exchange::Pupil, nullptr, "", false},       {Exchange::Pupil, "Иванов", "Иванов", true},
      {Exchange::Pupil, "Иванов", "Петров", false}, {Exchange::Local, nullptr, "Иванов", false},
      {Exchange::Local, "Иванов", "Иванов", true},
  };
  for (const Case& c : cases) {
    ClientTable::Instance().Clear();
    if (c.entry0) ClientTable::Instance().Add(ParticipantRecord(c.entry0));
    SetExchangeMode(c.exchange);
    EXPECT_EQ(IsOwnParticipant(c.name), c.own)
        << static_cast<int>(c.exchange) << " " << (c.entry0 ? c.entry0 : "-") << " " << (c.name ? c.name : "null");
  }
  // A name is compared over the participant field only.
  ClientTable::Instance().Clear();
  // Longer than the participant field, so the record holds only its first kAddressAt - 1
  // characters, and a name of just that length must match.
  const std::string longName(1500, 'x');
  ClientTable::Instance().Add(ParticipantRecord(longName));
  EXPECT_TRUE(IsOwnParticipant(std::string(ClientTable::kAddressAt - 1, 'x').c_str()));
}

}  // namespace
