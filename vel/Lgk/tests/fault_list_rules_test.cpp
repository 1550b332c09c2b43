// The rules of the full fault list: which entries pass the place and
// status filters, their images and order, the force questions and when the
// force buttons may be used.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Lgk/FullFaultList.h"

namespace {

// Each entry starts enabled with target 1, so a test changes just the fields its rule depends on.
FullFaultEntry Entry(int32_t statusClass, int32_t station = 0, int32_t second = 0) {
  FullFaultEntry e;
  e.item.statusClass = statusClass;
  e.item.station = station;
  e.item.secondStation = second;
  e.item.target = 1;
  e.item.enabled = 1;
  return e;
}

// Status and place must both let an entry through. Entry(4, 12350, 0) has the right status and
// still fails when station 12340 is chosen.
TEST(FaultListRules, ThePlaceAndStatusFilters) {
  const uint32_t active = kFaultListActive;
  // The places first and second are the chosen stations, and 0, 0 stands for no choice. A haul is
  // matched as a pair: 12340, 12350 passes for 12350, 12340 but not for 12340, 0, where the second
  // station differs.
  struct Case {
    FullFaultEntry entry;
    uint32_t filter;
    int32_t first, second;
    bool shown;
    const char* what;
  } cases[] = {
      {Entry(4), active, 0, 0, true, "active, any place"},
      {Entry(1), active, 0, 0, false, "scheduled without its bit"},
      {Entry(1), kFaultListScheduled, 0, 0, true, "scheduled with its bit"},
      {Entry(2), active | kFaultListScheduled, 0, 0, false, "started needs 0x02"},
      {Entry(8), kFaultListFinished, 0, 0, true, "finished with 0x08"},
      {Entry(0), 0, 0, 0, true, "class 0 always"},
      {Entry(4, 12340, 0), active, 12340, 0, true, "the station chosen"},
      {Entry(4, 12340, 12350), active, 12350, 12340, true, "a haul in either order"},
      {Entry(4, 12340, 12350), active, 12340, 0, false, "a haul of the chosen station is not the station"},
      {Entry(4, 12350, 0), active, 12340, 0, false, "another station"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FaultListShows(c.entry.item, c.filter, c.first, c.second), c.shown) << c.what;
}

// The results fit a sum: an enabled fault adds 1 and class 8 adds 2. An enabled finished fault
// therefore gives 3 and a disabled one 2.
TEST(FaultListRules, ImagesShowTheMarkAndTheFinishedClass) {
  FullFaultEntry on = Entry(4), off = Entry(1), finishedOn = Entry(8), finishedOff = Entry(8);
  off.item.enabled = 0;
  finishedOff.item.enabled = 0;
  EXPECT_EQ(FaultListImage(on.item), 1);
  EXPECT_EQ(FaultListImage(off.item), 0);
  EXPECT_EQ(FaultListImage(finishedOn.item), 3);
  EXPECT_EQ(FaultListImage(finishedOff.item), 2);
}

TEST(FaultListRules, TheComparatorByKey) {
  FullFaultEntry a = Entry(4), b = Entry(4);
  a.text2 = "1СП";
  b.text2 = "4СП";
  a.item.startTime = 500;
  b.item.startTime = 100;
  std::strcpy(a.item.trainIndex, "2001 10 99");
  // Where char is signed, 0xC0 is -64 and would sort below '2', which is 50. Read as unsigned it
  // is 192, so a comes first.
  std::strcpy(b.item.trainIndex, "\xC0");  // a letter above every digit as an unsigned byte
  // Only key 3 puts b first, which fits the start times 500 and 100. Keys 0, 6 and 7 give 0
  // although the entries differ, so they impose no order.
  struct Case {
    int key;
    int expected;  // a against b, a at position 0, b at 1
  } cases[] = {{1, -1}, {2, -1}, {5, -1}, {3, 1}, {4, -1}, {0, 0}, {6, 0}, {7, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(FaultListComparator(a, 0, b, 1, c.key), c.expected) << "key " << c.key;
    // Swapping the entries together with their positions must flip the sign, because a sort relies
    // on both directions agreeing.
    EXPECT_EQ(FaultListComparator(b, 1, a, 0, c.key), -c.expected) << "key " << c.key << " reversed";
  }
}

// The flag chooses between completing (true) and deleting (false). An empty selection gives no
// question, one fault is asked about without a number, and larger counts need the Russian plural:
// 4 takes "неисправности" but 5 takes "неисправностей".
TEST(FaultListRules, TheForceQuestions) {
  EXPECT_EQ(ForceQuestion(0, true), "");
  EXPECT_EQ(ForceQuestion(1, true), "Вы действительно хотите завершить неисправность?");
  EXPECT_EQ(ForceQuestion(4, false), "Для удаления выбрано 4 неисправности!\nВы действительно хотите их удалить?");
  EXPECT_EQ(ForceQuestion(5, false), "Для удаления выбрано 5 неисправностей!\nВы действительно хотите их удалить?");
  EXPECT_EQ(ForceQuestion(2, true), "Для завершения выбрано 2 неисправности!\nВы действительно хотите их завершить?");
}

// These are plain functions because the case table stores a function pointer.
bool Always(const FullFaultEntry&) { return true; }
bool NotSecondStation(const FullFaultEntry& e) { return e.item.station != 2; }

TEST(FaultListRules, TheForceButtonsFollowTheSelection) {
  FullFaultEntry active = Entry(4, 1), active2 = Entry(4, 1), finished = Entry(8, 1), onSwitch = Entry(4, 1),
                 otherStation = Entry(4, 2), trainOnSwitchKind = Entry(4, 1);
  onSwitch.item.objectKind = 1;
  // Same object kind as onSwitch, but target 2 makes it a train fault, so the switch rule does not
  // apply and both buttons stay usable.
  trainOnSwitchKind.item.objectKind = 1;
  trainOnSwitchKind.item.target = 2;
  struct Case {
    std::vector<const FullFaultEntry*> selected;
    bool (*canAct)(const FullFaultEntry&);
    bool complete, remove;
    const char* what;
  } cases[] = {
      {{}, Always, false, false, "nothing selected"},
      {{&active, &active2}, Always, true, true, "active faults"},
      {{&finished}, Always, false, true, "a finished fault may only be deleted"},
      {{&active, &finished}, Always, false, false, "active and finished mixed"},
      {{&onSwitch}, Always, false, false, "an active fault on a switch"},
      {{&trainOnSwitchKind}, Always, true, true, "a train fault is never on a switch"},
      {{&active, &otherStation}, NotSecondStation, false, false, "one the workstation may not act on"},
  };
  for (const Case& c : cases) {
    // One refused entry blocks the whole selection: active alone would allow both actions, yet
    // adding otherStation, which NotSecondStation rejects, turns both off.
    const ForceButtonState s = ForceButtons(c.selected, c.canAct);
    EXPECT_EQ(s.complete, c.complete) << c.what;
    EXPECT_EQ(s.remove, c.remove) << c.what;
  }
}

}  // namespace
