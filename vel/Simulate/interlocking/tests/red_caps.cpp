// Red caps on a small station model: the routines of the model interface
// with their refusals and versions, the list copies and the merge of a
// received list, the switch rectangle, the object flags with their delayed
// lock and the drawing.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "Net/ModelInterface.h"
#include "Se/ModelMemory.h"
#include "Simulate/NeighbourServices.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/TimedCommandQueue.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/RedCaps.h"
#include "shell/ExchangeMode.h"
#include "wl/dc.h"
// after the headers it uses
#include "buttons_fixture.h"

namespace {

// The red cap list and the timed command queue are single instances shared by all tests of the
// process, so both are emptied before and after each test.
class RedCapsTest : public StationModelFixture {
 protected:
  void SetUp() override {
    StationModelFixture::SetUp();
    // Local mode lets the routines change the list and the flags; in Pupil mode they refuse.
    SetExchangeMode(Exchange::Local);
    RedCapList::Instance().Clear();
    TimedCommandQueue::Instance().Clear();
  }
  void TearDown() override {
    RedCapList::Instance().Clear();
    TimedCommandQueue::Instance().Clear();
    // Also undoes the Pupil mode that one of the tests sets, so that test needs no cleanup of its
    // own.
    SetExchangeMode(Exchange::Field);
    StationModelFixture::TearDown();
  }
  // The objects +N, -N and !N of a switch at the given cells; a cell with
  // x < 0 leaves that object out.
  void Switch(const std::string& base, int station, int index, std::array<std::pair<int, int>, 3> cells) {
    // The order of the signs matches the order of the cells and the index offsets: index 10 gives
    // +N at 10, -N at 11 and !N at 12. An object left out leaves its index unused.
    const char signs[] = {'+', '-', '!'};
    for (int k = 0; k < 3; ++k) {
      if (cells[k].first < 0) continue;
      const recstore::DbAddr at = Element(signs[k] + base, station, 14, 8, index + k);
      // WriteField is given no address, so the record has to be made current first. A failed
      // ASSERT leaves only this helper, not the calling test.
      ASSERT_EQ(recstore::SetCurrentRecord(at), recstore::kOk);
      // Narrowed to 16 bits because the size handed to WriteField is taken from these variables.
      const int16_t x = static_cast<int16_t>(cells[k].first), y = static_cast<int16_t>(cells[k].second);
      ASSERT_EQ(recstore::WriteField(recstore::OBJ_X, &x, sizeof x), recstore::kOk);
      ASSERT_EQ(recstore::WriteField(recstore::OBJ_Y, &y, sizeof y), recstore::kOk);
    }
  }
  static std::vector<std::string> Names(int station) {
    std::vector<std::string> names;
    // A null list counts as no names.
    if (const std::vector<RedCapItem>* items = RedCapList::Instance().Items(station))
      for (const RedCapItem& i : *items) names.emplace_back(i.Name);
    return names;
  }
  // Action 0 sets a cap and 1 removes it. The result is 1 for a change and 0 for a refusal; the
  // station reported back is dropped here.
  static int32_t Set(const std::string& name, int32_t action) {
    int32_t station = -1;
    return rpcsetRedCap(name.c_str(), action, &station);
  }
};

TEST_F(RedCapsTest, SetAndRemoveRefuseRepeatsWithTheirLogLineAndCountEachChangeOnce) {
  Switch("7", 1, 10, {{{2, 3}, {3, 3}, {4, 3}}});
  // A full name ends in a byte that holds the station number: switch 7 of station 1 is "7"
  // followed by \x01.
  const std::string n = Named("7", 1);
  // The steps share one list and build on each other, so their order matters. The version grows
  // only with a real change: 0 at first, 1 after the set, 2 after the remove, and unchanged by
  // each refusal between them.
  struct Step {
    const char* what;
    std::string name;
    int32_t action;
    int32_t result;
    int32_t version;
    const char* logged;  // a line of serious.err afterwards, or none
  } steps[] = {
      {"remove from an empty list", n, 1, 0, 0, "Красный колпачок не установлен на объекте 7"},
      {"set", n, 0, 1, 1, nullptr},
      {"set again", n, 0, 0, 1, "Красный колпачок уже установлен на объекте 7"},
      {"an unknown action", n, 2, 0, 1, nullptr},
      {"a name too long for an item", "ОЧЕНЬДЛИННОЕ1" + std::string(1, '\x01'), 0, 0, 1, nullptr},
      {"a name of no station", std::string("7") + '\x09', 0, 0, 1, nullptr},
      {"an empty name", "", 0, 0, 1, nullptr},
      {"remove", n, 1, 1, 2, nullptr},
      {"remove again", n, 1, 0, 2, nullptr},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(Set(s.name, s.action), s.result);
    EXPECT_EQ(RedCapList::Instance().Version(1), s.version);
    if (s.logged) {
      EXPECT_NE(SeriousErrors().find(s.logged), std::string::npos) << SeriousErrors();
    }
  }
  EXPECT_TRUE(Names(1).empty());
  EXPECT_EQ(RedCapList::Instance().Version(2), 0) << "the other station's list is its own";
  // Each text once, however often it was refused.
  EXPECT_EQ(SeriousErrors().find("уже установлен"), SeriousErrors().rfind("уже установлен"));
  // Starts at 0, so the 1 can only come from the call, which takes the station from the name.
  int32_t station = 0;
  rpcsetRedCap(n.c_str(), 0, &station);
  EXPECT_EQ(station, 1);
}

TEST_F(RedCapsTest, TheQueryAndTheButtonsAskByTheSwitchName) {
  const std::string n = Named("7", 1);
  // The cap is stored under the bare switch name; the query drops a leading +, - or ! before it
  // looks there.
  ASSERT_EQ(Set(n, 0), 1);
  struct Case {
    std::string name;
    bool capped;
  } cases[] = {
      {"+" + n, true}, {"-" + n, true}, {"!" + n, true}, {n, true},
      {"?" + n, false},  // another button kind keeps its first character
      {Named("7", 2), false}, {"+" + Named("8", 1), false}, {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Neither 0 nor 1, so a flag that was not written would be noticed.
    int32_t flag = 5;
    // The result is 1 even for an unknown or empty name: it says that the query was answered, and
    // the answer itself is in the flag.
    EXPECT_EQ(rpcgetRedCap(c.name.c_str(), &flag), 1);
    EXPECT_EQ(flag, c.capped ? 1 : 0);
    EXPECT_EQ(IsRedCapSet(c.name), c.capped);
  }
}

// A pupil's workstation changes nothing of its own.
TEST_F(RedCapsTest, APupilsRoutinesRefuse) {
  SetExchangeMode(Exchange::Pupil);
  // The object exists, so the refusal below is due to the mode. An unknown object would give 1 and
  // not 0.
  Element("!7", 1, 14, 8, 12);
  EXPECT_EQ(Set(Named("7", 1), 0), 0);
  EXPECT_EQ(rpcsetObjectFlags(Named("!7", 1).c_str(), 2, 0), 0);
  EXPECT_EQ(ObjectFlagWord(12), 0);
  EXPECT_EQ(RedCapList::Instance().Version(1), 0);
}

TEST_F(RedCapsTest, AListCopiesWholeNamesOnly) {
  for (const char* base : {"1", "23", "456"}) ASSERT_EQ(Set(Named(base, 1), 0), 1);
  // Each name takes its characters, the station byte and an end zero: 3, 4 and 5 bytes, so whole
  // names end at 3, 7 and 12. The lengths are given explicitly to the constructors.
  const std::string all = std::string("1\x01", 2) + '\0' + std::string("23\x01", 3) + '\0' + std::string("456\x01", 4) + '\0';
  // size is the room offered and after the bytes used. With room for 6 the second name would need
  // 7, so only the first 3 bytes are written; with 11 the third is left out in the same way.
  struct Case {
    int32_t size;
    int32_t after;
  } cases[] = {{0, 0}, {2, 0}, {3, 3}, {6, 3}, {7, 7}, {11, 7}, {12, 12}, {40, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // One byte more than is offered, so that the byte just past the names can be checked even when
    // the room is used up completely, as with 12.
    std::string buffer(static_cast<size_t>(c.size) + 1, 'x');
    // A copy, because the routine overwrites the size with the number of bytes used.
    int32_t size = c.size;
    EXPECT_EQ(rpcgetRedCapList(1, &size, buffer.data()), 1);
    EXPECT_EQ(size, c.after);
    EXPECT_EQ(buffer.substr(0, static_cast<size_t>(c.after)), all.substr(0, static_cast<size_t>(c.after)));
    EXPECT_EQ(buffer[static_cast<size_t>(c.after)], 'x') << "nothing written past the names";
  }
  int32_t size = 16;
  char none[16];
  EXPECT_EQ(rpcgetRedCapList(9, &size, none), 1);
  EXPECT_EQ(size, 0) << "a station that does not exist has no red caps";
}

TEST_F(RedCapsTest, AReceivedListBecomesTheStationsList) {
  // Builds the same layout that rpcgetRedCapList writes: name, station byte, end zero.
  auto bytes = [](std::vector<std::string> names) {
    std::string b;
    for (const std::string& n : names) b += n + std::string(1, '\x01') + '\0';
    return b;
  };
  // In the third row 2 is not received and goes, 1 and 3 stay in their local order although they
  // arrive as 3, 1, and 4 is added at the end: 1, 3, 4.
  struct Case {
    const char* what;
    std::vector<std::string> local;
    std::string received;
    std::vector<std::string> after;
  } cases[] = {
      {"equal", {"1", "2"}, bytes({"1", "2"}), {"1", "2"}},
      {"empty removes every one", {"1", "2"}, "", {}},
      {"kept ones keep their order, new ones follow", {"1", "2", "3"}, bytes({"4", "3", "1"}), {"1", "3", "4"}},
      {"into an empty list", {}, bytes({"5", "6"}), {"5", "6"}},
      {"a piece without its end zero is no name", {"1"}, bytes({"1"}) + "7", {"1"}},
      {"empty pieces are no names", {}, std::string(3, '\0') + bytes({"8"}), {"8"}},
      {"a repeated name is one cap", {"1"}, bytes({"2", "1", "2", "1", "2"}), {"1", "2"}},
      {"a repeated name into an empty list", {}, bytes({"9", "9"}), {"9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RedCapList::Instance().Clear();
    for (const std::string& n : c.local) ASSERT_TRUE(RedCapList::Instance().Append(1, Named(n, 1)));
    // The length is passed along because the data has zeros inside; as a C string it would end
    // after the first name.
    RedCapList::Instance().Merge(1, c.received.data(), c.received.size());
    std::vector<std::string> expected;
    for (const std::string& n : c.after) expected.push_back(Named(n, 1));
    // Compares the order as well as the names.
    EXPECT_EQ(Names(1), expected);
  }
}

// The rectangle over +N, -N and !N in logical units: 8 per cell, 9 more on
// the right and 8 more at the bottom.
TEST_F(RedCapsTest, TheSwitchRectangleSpansItsObjects) {
  // For the first row the cells span x 2 to 4 at y 9: left 2*8 = 16, top 9*8 = 72, right 4*8+9 =
  // 41, bottom 72+8 = 80. In the second row !N gives the left and bottom edges, +N the top and -N
  // the right. A default rectangle stands for a switch that has none.
  struct Case {
    const char* what;
    // Decides whether !N may be absent: mode 0 then gives no rectangle, mode 1 spans +N and -N
    // alone. Without +N or -N there is none, even in mode 2.
    int mode;  // the station's route-button mode
    std::array<std::pair<int, int>, 3> cells;
    wl::TRect rect;
  } cases[] = {
      {"in a row", 0, {{{2, 9}, {3, 9}, {4, 9}}}, wl::TRect(16, 72, 41, 80)},
      {"!N left of +N and -N", 0, {{{5, 2}, {6, 3}, {1, 4}}}, wl::TRect(8, 16, 57, 40)},
      {"no -N", 2, {{{5, 2}, {-1, 0}, {1, 4}}}, wl::TRect()},
      {"no +N", 2, {{{-1, 0}, {6, 3}, {1, 4}}}, wl::TRect()},
      {"no !N in mode 0", 0, {{{5, 2}, {6, 3}, {-1, 0}}}, wl::TRect()},
      {"no !N in mode 1", 1, {{{5, 2}, {6, 3}, {-1, 0}}}, wl::TRect(40, 16, 57, 32)},
  };
  // A new name per row, 10 to 15, so that a row which leaves an object out cannot find one made
  // for an earlier row.
  int name = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StationTable()[0].RouteButtonMode = c.mode;
    const std::string base = std::to_string(name++);
    // Without this wrapper a fatal failure inside Switch would end only the helper, and the row
    // would go on with half a switch.
    ASSERT_NO_FATAL_FAILURE(Switch(base, 1, 0, c.cells));
    const wl::TRect r = SwitchRectangle(Named(base, 1));
    EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}),
              std::vector<int>({c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}));
  }
}

// Values other than 1 change the object's flag word at once; value 1 is a
// lock that the timed commands put on (or take off) a minute later.
TEST_F(RedCapsTest, ObjectFlagsChangeAtOnceExceptTheLockAfterAMinute) {
  Element("!7", 1, 14, 8, 20);
  const std::string name = Named("!7", 1);
  // A reference to the word of the object made at index 20, so later reads of flags show each
  // change without asking again.
  int32_t& flags = ObjectFlagWord(20);
  flags = 0;
  // The rows work on one word in turn. Mode 0 sets the bit and repeating it changes nothing; mode
  // 1 toggles: 2 with 4 gives 6, then 6 with 2 gives 4. The unknown mode 7 leaves 4 as it is but
  // still returns 1.
  struct Case {
    int32_t value, mode, after;
  } cases[] = {{2, 0, 2}, {2, 0, 2}, {4, 1, 6}, {2, 1, 4}, {2, 7, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " mode " << c.mode);
    EXPECT_EQ(rpcsetObjectFlags(name.c_str(), c.value, c.mode), 1);
    EXPECT_EQ(flags, c.after);
  }
  EXPECT_EQ(rpcsetObjectFlags(Named("нет", 1).c_str(), 2, 0), 1) << "no such object: nothing to do";
  // None of the changes so far went through the queue.
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), 0u);

  // The lock comes through the simulation's timed commands.
  SimSecond() = 1000;
  EXPECT_EQ(rpcsetObjectFlags(name.c_str(), 1, 0), 1);
  EXPECT_EQ(flags, 4) << "not at once";
  ASSERT_EQ(TimedCommandQueue::Instance().Size(), 1u);
  // Asked for at second 1000, the lock is due at 1060, so a drain at 1059 must leave it waiting.
  SimSecond() = 1059;
  DrainTimedCommands();
  EXPECT_EQ(flags, 4) << "not before the minute is over";
  SimSecond() = 1060;
  DrainTimedCommands();
  // The lock is added to the bit that was already there: 4 and 1 make 5.
  EXPECT_EQ(flags, 5);
  // Toggling value 1 takes the lock off a minute later.
  EXPECT_EQ(rpcsetObjectFlags(name.c_str(), 1, 1), 1);
  EXPECT_EQ(flags, 5);
  // The toggle was asked for while the clock stood at 1060, so it is due at 1120.
  SimSecond() = 1120;
  DrainTimedCommands();
  EXPECT_EQ(flags, 4);
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), 0u);
  // The clock outlives the test and this class's TearDown does not reset it.
  SimSecond() = 0;
}

// A translucent red box (alpha 76 of 255) framed in red, over the red caps
// whose rectangles meet the paint rectangle only.
TEST_F(RedCapsTest, ARedCapIsDrawnAsATranslucentRedBoxWithARedFrame) {
  Switch("7", 1, 10, {{{2, 3}, {3, 3}, {4, 3}}});  // 16,24 - 41,32
  Switch("8", 1, 20, {{{-1, 0}, {3, 6}, {4, 6}}});  // no +N: not drawn
  ASSERT_EQ(Set(Named("7", 1), 0), 1);
  // Setting the cap succeeds although the switch has no rectangle: the list goes by the name
  // alone.
  ASSERT_EQ(Set(Named("8", 1), 0), 1);
  const wl::TColor white = wl::Rgb(255, 255, 255), red = wl::Rgb(255, 0, 0);
  // The right and bottom edges are exclusive: the last pixel of the box is 40,31, so a paint
  // rectangle from 40,31 meets it and one from x = 41 does not.
  struct Case {
    const char* what;
    wl::TRect paint;
    bool drawn;
  } cases[] = {
      {"the whole station", wl::TRect(0, 0, 100, 100), true},
      {"a corner of the box", wl::TRect(40, 31, 60, 60), true},
      {"beside the box", wl::TRect(41, 0, 100, 100), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new white surface for each row, since a second translucent box over the first would give a
    // darker red.
    wl::TMemoryDC dc(100, 100, white);
    DrawRedCap(dc, 1, c.paint);
    // In the corner case this pixel lies outside the paint rectangle, so that rectangle decides
    // whether a box is drawn but does not cut it.
    EXPECT_EQ(dc.GetPixel(16, 28) == red, c.drawn) << "the frame";
    EXPECT_EQ(dc.GetPixel(40, 24) == red, c.drawn) << "the frame's right column";
    const wl::TColor inside = dc.GetPixel(28, 28);
    if (c.drawn) {
      // Red at 76/255 over white.
      EXPECT_EQ(wl::GetRValue(inside), 255);
      // Green and blue keep the rest of the white: 255 - 76 = 179. The tolerance of 2 leaves room
      // for rounding in the blend.
      EXPECT_NEAR(wl::GetGValue(inside), 179, 2);
      EXPECT_NEAR(wl::GetBValue(inside), 179, 2);
    } else {
      EXPECT_EQ(inside, white);
    }
    EXPECT_EQ(dc.GetPixel(41, 28), white) << "nothing right of the box";
    // Cells 3,6 and 4,6 would cover 24,48 to 41,56, so this pixel would be tinted if -N and !N
    // were enough.
    EXPECT_EQ(dc.GetPixel(28, 52), white) << "the switch without +N is not drawn";
  }
  EXPECT_EQ(Names(1).size(), 2u) << "an undrawable red cap stays in the list";
}

}  // namespace
