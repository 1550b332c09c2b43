// The automatic block's work sets of the main settings file on the sample's
// haul, the events they give the logic control when a key section is freed
// or occupied, and a switch that loses its position under a unit.
#include <gtest/gtest.h>

#include <string>

#include "Lgk/KtsController.h"
#include "Lgk/LgkEvents.h"
#include "Lgk/LgkTable.h"
#include "Se/ModelMemory.h"
#include "Spy/SpyAutoblock.h"
#include "Spy/SpyBase.h"
#include "qzlib/profile.h"
#include "spy_sample.h"

namespace {

// Fixture that drives the automatic block from settings text to logic control. Read installs the
// sets, Control prepares the checks that may become pending, and Change sends one state change
// through SpyProcessChange. A set lists two key sections, two guarded sections and a delay.
class AutoblockTest : public SpySampleTest {
 protected:
  void Read(const std::string& lines) {
    std::string settings = testsupport::ReadFile(ProfileFilePath());
    // In place of the sample's own sets.
    const std::string header = "[работа_автоблокировки]\r\n";
    // The old section is cut from its header up to the next line that starts with a bracket. With
    // the header at 100 and the next "\r\n[" at 180, 82 characters go, and the bracket at 182
    // still begins a line. With no section behind it, the cut runs to the end of the file.
    if (const size_t at = settings.find(header); at != std::string::npos) {
      const size_t end = settings.find("\r\n[", at + header.size());
      settings.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
    }
    // The leading line break keeps the header on a line of its own even if the remaining text does
    // not end with one.
    settings += "\r\n" + header + lines;
    testsupport::WriteFile(ProfileFilePath(), settings);
    ASSERT_TRUE(ProfileSetFile(ProfileFilePath().c_str()));
    SpyReadAutoblockSets();
  }
  std::string SeriousErr() const { return testsupport::ReadFile(dir_.path() / "model" / "serious.err"); }
  // A key without a set gives "-", so a missing entry can be compared like a name and no null
  // pointer is followed.
  static std::string NameOf(recstore::DbAddr key) {
    const SpyAutoblockSet* set = SpyAutoblockSetOf(key);
    return set == nullptr ? "-" : set->name;
  }
  // The logic control of Березино on, checking every object of the given
  // type for the fault at once.
  static KtsController& Control(std::initializer_list<std::pair<int32_t, int32_t>> checks) {
    InitKtsStationStates(GameClock::Instance().Now() - 1000);
    KtsStationStateOf(1)->state = 1;
    LgkStationRecord& b = CreateLgkTable().Station(1);
    b.valid = 1;
    // One template is entered for each type and fault pair. The type must be that of the object
    // under test: 1 for the key section, 2 for the switch. A repeated pair would keep the first
    // template, as emplace does not overwrite.
    for (const auto& [type, fault] : checks) {
      auto t = std::make_unique<LgkObjectEntry>();
      t->objectType = type;
      t->faultType = fault;
      t->checkDelay = 0;
      t->entryOn = 1;
      b.templates.emplace(std::pair{type, fault}, std::move(t));
    }
    return CreateKtsController();
  }
  static int Change(recstore::DbAddr object, uint32_t newState, uint32_t oldState) {
    // The type and index are taken from the stored record, so the change agrees with the database.
    // The signed cast widens a HARD_POS of -1 to 0xFFFFFFFF, while 5 stays 5.
    const o_base e(object);
    return SpyProcessChange({object, newState, oldState, static_cast<uint8_t>(e.OBJTYPE), 0,
                             static_cast<uint32_t>(static_cast<int16_t>(e.HARD_POS))},
                            true);
  }
  // The key sections of the sets are block objects (OBJ_NATURE 8).
  static void MakeKey(recstore::DbAddr object) {
    // The whole record is read and written back, so that OBJ_NATURE alone changes. The record is
    // made current again before the write, which takes no address of its own.
    recstore::ObjRec r{};
    ASSERT_EQ(recstore::SetCurrentRecord(object), recstore::kOk);
    ASSERT_EQ(recstore::ReadRecord(r), recstore::kOk);
    r.OBJ_NATURE = 8;
    ASSERT_EQ(recstore::SetCurrentRecord(object), recstore::kOk);
    ASSERT_EQ(recstore::WriteRecord(r), recstore::kOk);
  }
};

TEST_F(AutoblockTest, TheSetsAreIndexedByBothKeysAndEveryFaultySetIsLoggedAndSkipped) {
  Read("А=Ч2П(1),Ч1П'2(1),Ч3П(1),IIП(1),60\r\n"
       "Б=Н1П(1),Н2П(1),ХХ(1),IП(1),30\r\n"
       "В=Ч1П'2(1),Н3П'2(1),Ч3П(1),IП(1),30\r\n"
       "Г=1СП(1)\r\n"
       "строка без равенства\r\n"
       "ДлинноеИмяНабораКотороеНеУмещаетсяВПятьдесятСимволовНикак=2СП(1),3СП(1),4СП(1),1СП(1), 45\r\n");
  const auto& sets = SpyAutoblockSets();
  // The count is a lower bound, so the checks reach the first four sets from the front and the
  // long-named one from the back.
  ASSERT_GE(sets.size(), 5u);
  EXPECT_EQ(sets[0]->objects[0], Section("Ч2П"));
  EXPECT_EQ(sets[0]->objects[3], track_);
  EXPECT_EQ(sets[0]->delay, 60);
  EXPECT_EQ(sets[0]->error, 0);
  // For a field that names no object the error is its position: ХХ stands third in Б. Г, which has
  // one field instead of five, gets 4.
  EXPECT_EQ(sets[1]->error, 3);
  EXPECT_EQ(sets[3]->error, 4);
  // The name of 57 letters is cut to 50; the set stays valid, and the blank before its 45 does no
  // harm.
  EXPECT_EQ(sets.back()->name.size(), 50u);
  EXPECT_EQ(sets.back()->delay, 45);
  EXPECT_EQ(NameOf(Section("Ч2П")), "А");
  EXPECT_EQ(NameOf(Section("Ч1П'2")), "А") << "a duplicate key keeps the first set";
  // В loses its first key to А but is still found by its second. Sharing the guarded sections Ч3П
  // and IIП with А does not make it faulty.
  EXPECT_EQ(NameOf(Section("Н3П'2")), "В");
  EXPECT_EQ(NameOf(Section("Н1П")), "-") << "a faulty set is not indexed";
  EXPECT_EQ(NameOf(Section("1СП")), "-");
  EXPECT_EQ(NameOf(Section("2СП")), sets.back()->name);
  const std::string err = SeriousErr();
  // The line break closing the last two texts pins the messages that name no field; without it the
  // text for the nameless line would also match the longer ones.
  for (const char* text : {"Неправильно описан набор автоблокировки, имя Б, поле 3",
                           "Продублирован объект Ч1П'2(1) в наборе автоблокировки c именем В",
                           "Неправильно описан набор автоблокировки, имя Г\n",
                           "Неправильно описан набор автоблокировки\n"})
    EXPECT_NE(err.find(text), std::string::npos) << text << "\n" << err;
  EXPECT_EQ(SpyAutoblockSetLine(*sets[0]), "А Ч2П(1) Ч1П'2(1) Ч3П(1) IIП(1) 60 0");
}

TEST_F(AutoblockTest, TheFalseFreenessListEndsTheSection) {
  Read("отключить_ложную_свободность = Ч3П(1), Ч2П(1),ХХ(1)\r\n"
       "А=Ч2П(1),Ч1П'2(1),Ч3П(1),IIП(1),60\r\n");
  // The set А stands below the list and is therefore not read. Of the list itself ХХ is dropped as
  // unknown, and the other two keep their written order.
  EXPECT_TRUE(SpyAutoblockSets().empty());
  EXPECT_EQ(NameOf(Section("Ч2П")), "-");
  EXPECT_EQ(SpyFalseFreeExclusions(), (std::vector<recstore::DbAddr>{Section("Ч3П"), Section("Ч2П")}));
}

TEST_F(AutoblockTest, AFreedKeyHoldsBothGuardedSectionsForTheDelayAndTellsTheLogicControl) {
  const recstore::DbAddr key = Section("Ч2П"), partner = Section("Ч1П'2");
  MakeKey(key);
  Read("А=Ч2П(1),Ч1П'2(1),Ч3П(1),IIП(1),60\r\n");
  KtsController& kts = Control({{1, kLgkDirectionChange}});
  // Being a block object puts the key at 1, ahead of the 2 that a switch gets, so MakeKey has to
  // run before this call.
  EXPECT_EQ(SpyChangePriority({key, 0, 1, 1, 0, 0}), 1) << "a key's change comes first";
  EXPECT_EQ(Change(key, 0, 1), 0);
  for (const recstore::DbAddr guarded : {Section("Ч3П"), track_}) {
    const SpyObjectStatus* s = SpyStatusAt(static_cast<uint32_t>(Index(guarded)));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->flag, 1);
    // The clock stands at kTen and the set's delay is 60, which gives the end of the hold.
    EXPECT_EQ(s->until, kTen + 60);
  }
  std::vector<KtsPendingCheck> pending = kts.Pending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].object, key);
  EXPECT_EQ(pending[0].faultType, kLgkDirectionChange);
  // The related object is the set's other key, and the excusing state is 1 for a freed key and 0
  // for an occupied one.
  ASSERT_EQ(pending[0].relatedCount, 1);
  EXPECT_EQ(pending[0].related[0], partner);
  ASSERT_EQ(pending[0].stateCount, 1);
  EXPECT_EQ(pending[0].excusingStates[0], 1);
  // Occupied again: the event says 0 and replaces the pending one.
  EXPECT_EQ(Change(key, 1, 0), 0);
  pending = kts.Pending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].excusingStates[0], 0);
}

TEST_F(AutoblockTest, ASwitchThatLosesItsPositionRaisesTheEventOnlyUnderAnOccupiedOrLockedSection) {
  const recstore::DbAddr sw = Section("1"), section = Section("1СП");
  ASSERT_EQ(o_base(sw).MasterAddress(), section);
  KtsController& kts = Control({{2, kLgkSwitchControlLost}});
  // The event needs a section state of exactly 1 or 2 and a switch going from a position to 0.
  // Going from 1 to 2 is a throw, from 0 to 0 nothing is lost, and section state 3 does not count.
  struct Case {
    uint8_t sectionState;
    uint32_t newState, oldState;
    bool event;
  } cases[] = {
      {0, 0, 1, false}, {1, 0, 1, true}, {2, 0, 2, true}, {1, 2, 1, false}, {1, 0, 0, false}, {3, 0, 1, false},
  };
  for (const Case& c : cases) {
    ModelMemory::Instance().StateView()[static_cast<size_t>(Index(section))] = c.sectionState;
    // The check left by the previous case is removed, or it would pass for an event of this one.
    kts.RemovePending(sw);
    SpySwitchChanged(sw, c.newState, c.oldState);
    EXPECT_EQ(kts.IsPending(sw), c.event) << int{c.sectionState} << " " << c.newState << " " << c.oldState;
  }
}

TEST_F(AutoblockTest, AStatusRangeIsResetToVacatedAndBlanksAreTrimmed) {
  // Eight entries or more keep the last one apart from the range 2 to 4.
  std::vector<SpyObjectStatus>& status = SpyTable().status;
  ASSERT_GE(status.size(), 8u);
  for (SpyObjectStatus& s : status) s = {kSpyZn, kTen, 1, kTen + 5};
  SpyResetStatusRange(2, 4);
  SpyResetStatusRange(static_cast<uint32_t>(status.size()) - 1, 0xFFFFFFFFu);  // past the end: bounded
  for (size_t i = 0; i < status.size(); ++i) {
    // Both ends of a range belong to it: 2 to 4 resets three entries. The second call starts at
    // the last entry and resets that one alone, its end being brought back to the table's size.
    const bool reset = (i >= 2 && i <= 4) || i == status.size() - 1;
    EXPECT_EQ(status[i].status, reset ? kSpySw : kSpyZn) << i;
    EXPECT_EQ(status[i].since, reset ? 0 : kTen) << i;
    EXPECT_EQ(status[i].flag, reset ? 0 : 1) << i;
  }
  std::string text = " Ч2П (1),\tЧ3П(1) ";
  // Blanks and tabs go from inside the text as well as from its ends, so "Ч2П (1)" becomes the
  // plain object name.
  SpyTrimBlanks(text);
  EXPECT_EQ(text, "Ч2П(1),Ч3П(1)");
}

}  // namespace
