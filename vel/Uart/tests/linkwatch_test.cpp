// The link watch on a fixture of one station: subscriber byte 0 (group 1,
// subscriber 1), 32 expected bits, objects 1 to 4 bound to its first four
// telesignal bits; the frames' game times are the test's.
#include "Uart/LinkWatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Uart/ChannelExchange.h"
#include "fieldpartners_fixture.h"
#include "qzlib/EventPro.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/protocol.h"
#include "testsupport/support.h"

namespace {

constexpr int kStation = 1;

// Sets up the shared telesignal tables, watch records, options, profile and event protocol anew
// for each test, since they outlive the fixture object. Frames go in through UartLinkWatchEntry
// and time through UartLinkWatchStep; the results are read from the record, from memory_, from the
// calls that partners_ recorded and from the protocol.
class LinkWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UartTsReset();
    UartLinkWatchReset();
    SetErrorFolder(dir_.path().string());
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\n").c_str()));
    ASSERT_EQ(EventPro::Instance().Open((dir_ / "system.pro").string(), "QZ SystemPro", 86400), 0);
    UartTelesignals& ts = UartTs();
    ts.groups.assign(2, UartGroupEntry{});
    ts.groups[1] = UartGroupEntry{0, 0, kTsUnbounded};
    TsTable& t = ts.Open(1);
    ASSERT_TRUE(t.AddInterval(0, 4));
    // Each object gets one bit of the byte, and its rotation equals that bit's position: bit 0 has
    // mask 0x80 and rotation 23 % 8 = 7, bit 3 has mask 0x10 and rotation 20 % 8 = 4.
    for (int bit = 0; bit < 4; ++bit) {
      TsBinding& b = *t.intervals[0].Binding(bit);
      b.object = static_cast<uint16_t>(bit + 1);
      b.mask = static_cast<uint8_t>(0x80 >> bit);
      b.rotation = static_cast<uint8_t>((24 - bit % 8 - 1) % 8);
    }
    UartWatchRecord r;
    r.subscriber = 0;
    r.station = kStation;
    r.firstObject = 1;
    r.lastObject = 4;
    // Two groups of 16 bits, so group 0 alone leaves the link partly established and group 1
    // completes it.
    r.expectedBits = 32;
    UartLinkWatchInstall({r});
    // Must follow UartLinkWatchReset above, which would otherwise be free to put the option back.
    UartLinkWatchOptions().watchOn = true;
    memory_.assign(8, 0);
    partners_.tracked = {kStation};
  }
  void TearDown() override {
    // The protocol is closed here because TearDown runs before the members are destroyed, dir_
    // with the protocol's file among them.
    EventPro::Instance().Close();
    UartLinkWatchRecords().clear();
    UartLinkWatchReset();
    UartTsReset();
    ProfileSetFile("");
    SetErrorFolder("");
  }
  UartImage Image() { return UartImage(memory_); }
  UartWatchRecord& Record() { return UartLinkWatchRecords().front(); }
  // A type-1 frame of a group whose first data byte sets the group's first
  // bit (bit-reversed on decoding), at game second `time`.
  static IO_tstamp_buffer Group(uint8_t group, uint32_t time, uint8_t subscriber = 0) {
    // 0x0F reversed is 0xF0, which sets the masks 0x80 to 0x10, so a single frame makes all four
    // objects nonzero. The other data bytes stay 0.
    uint8_t f[20] = {1, subscriber, group, 0x0F};
    IO_tstamp_buffer b;
    b.fill(1, f, 20, time);
    return b;
  }
  static IO_tstamp_buffer Runs(uint8_t third, std::vector<uint8_t> data, uint32_t time) {
    std::vector<uint8_t> f = {12, 0, third};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0);
    IO_tstamp_buffer b;
    b.fill(1, f.data(), static_cast<int>(f.size()), time);
    return b;
  }
  std::vector<EventRecord> Events() { return testsupport::ProtocolRecords(EventPro::Instance()); }
  // True when all four objects are nonzero; a false result means that at least one is zero, not
  // that all are. Object numbers index memory_ directly, so byte 0 is not looked at.
  bool ObjectsShown() {
    for (int i = 1; i <= 4; ++i)
      if (memory_[static_cast<size_t>(i)] == 0) return false;
    return true;
  }
  testsupport::TempFolder dir_;
  std::vector<uint8_t> memory_;
  RecordedPartners partners_;
  // Declared after partners_, so it is destroyed first and partners_ is still alive while it is
  // being undone.
  PartnersInstalled installed_{partners_};
};

TEST_F(LinkWatchTest, GroupsZeroAndOneEstablishTheLinkAndReportItUp) {
  UartLinkWatchEntry(Group(0, 100), Image());
  EXPECT_EQ(Record().state, kLinkPart);
  // The frame carries four set bits, yet 16 are counted: the watch counts the bits that have
  // arrived, not their values.
  EXPECT_EQ(UartLinkBitsSet(Record()), 16);
  // The deadline is the frame's time plus 50 seconds, 100 + 50 here, and each counted frame moves
  // it.
  EXPECT_EQ(Record().deadline, 150);
  EXPECT_TRUE(partners_.actions.empty());
  EXPECT_TRUE(ObjectsShown()) << "without the blanking the frames reach the model";
  UartLinkWatchEntry(Group(1, 101), Image());
  EXPECT_EQ(Record().state, kLinkOk);
  EXPECT_EQ(UartLinkBitsSet(Record()), 32);
  ASSERT_EQ(partners_.actions.size(), 1u);
  EXPECT_EQ(partners_.actions[0].action, kLinkUpAction);
  EXPECT_EQ(partners_.actions[0].object, 0x7B000000u + kStation);
  ASSERT_EQ(partners_.activity.size(), 1u);
  EXPECT_EQ(partners_.activity[0], std::make_pair(kStation, true));
  ASSERT_EQ(partners_.alarms.size(), 1u);
  EXPECT_TRUE(partners_.alarms[0].second);
  EXPECT_TRUE(partners_.refreshed.empty()) << "only a lost link refreshes the tract check";
  const std::vector<EventRecord> events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(qz::Value(events[0].body.kind), kEventSystem);
  EXPECT_EQ(+events[0].body.code, 4);
  EXPECT_EQ(+events[0].body.station, kStation);
  EXPECT_EQ(qz::Value(events[0].body.flags), 0u);
  // Further frames only move the deadline.
  UartLinkWatchEntry(Group(1, 120), Image());
  EXPECT_EQ(Record().deadline, 170);
  EXPECT_EQ(partners_.actions.size(), 1u);
}

TEST_F(LinkWatchTest, AnEstablishedStationSilentForFiftySecondsIsLostAndBlanked) {
  // Turns the blanking on; the test above leaves it off and sees the objects after the first
  // frame.
  UartLinkWatchOptions().visible = true;
  UartLinkWatchEntry(Group(0, 100), Image());
  EXPECT_FALSE(ObjectsShown()) << "a PART station shows zeros while its frames fill the saved copy";
  EXPECT_NE(UartLinkSavedCopy()[1], 0);
  UartLinkWatchEntry(Group(1, 101), Image());
  ASSERT_EQ(Record().state, kLinkOk);
  EXPECT_TRUE(ObjectsShown()) << "its saved objects reappear at once";

  // The last frame came at 101, so the deadline is 151. The link is lost when the time reaches it,
  // not one second later.
  UartLinkWatchStep(Image(), 150);
  EXPECT_EQ(Record().state, kLinkOk) << "one second short of the deadline";
  UartLinkWatchStep(Image(), 151);
  EXPECT_EQ(Record().state, kLinkNone);
  EXPECT_EQ(UartLinkBitsSet(Record()), 0);
  EXPECT_FALSE(ObjectsShown()) << "blanked";
  ASSERT_EQ(partners_.actions.size(), 2u);
  EXPECT_EQ(partners_.actions[1].action, kLinkLostAction);
  EXPECT_EQ(partners_.actions[1].object, 0x7B000000u + kStation);
  EXPECT_EQ(partners_.activity.back(), std::make_pair(kStation, false));
  EXPECT_EQ(partners_.alarms.back(), std::make_pair(kStation, false));
  EXPECT_EQ(partners_.refreshed, std::vector<int32_t>{kStation});
  const std::vector<EventRecord> events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(qz::Value(events[1].body.flags), 1u) << "bit 0 set for lost, the others clear";
  EXPECT_EQ(+events[1].body.code, 4);

  // A PART station past its deadline is only reset.
  UartLinkWatchEntry(Group(0, 200), Image());
  ASSERT_EQ(Record().state, kLinkPart);
  UartLinkWatchStep(Image(), 250);
  // No second loss is reported: the station had not got back to kLinkOk, so there was no new link
  // to report as lost.
  EXPECT_EQ(Record().state, kLinkNone);
  EXPECT_EQ(partners_.actions.size(), 2u);
  EXPECT_EQ(Events().size(), 2u);
}

TEST_F(LinkWatchTest, AnUnobservedStationOnlyChangesItsActivity) {
  partners_.tracked.clear();
  // Without tracking, the change still reaches the activity and the tract check, but brings no
  // action, alarm or protocol record.
  UartObjectChanged(kStation, 1);
  EXPECT_EQ(partners_.activity, (std::vector<std::pair<int32_t, bool>>{{kStation, false}}));
  EXPECT_EQ(partners_.refreshed, std::vector<int32_t>{kStation});
  EXPECT_TRUE(partners_.actions.empty());
  EXPECT_TRUE(partners_.alarms.empty());
  EXPECT_TRUE(Events().empty());
  // Every watched station reported lost, the records unchanged.
  Record().state = kLinkOk;
  // Tracked again, so the loss now produces an action. The call above added none, which is why
  // exactly one is expected.
  partners_.tracked = {kStation};
  UartReportAllLost();
  EXPECT_EQ(Record().state, kLinkOk);
  ASSERT_EQ(partners_.actions.size(), 1u);
  EXPECT_EQ(partners_.actions[0].action, kLinkLostAction);
}

TEST_F(LinkWatchTest, TheCompatibilityFlagCountsSixteenBitsAtTheStart) {
  UartLinkWatchOptions().noSecondGroupError = true;
  // Group 5 lies past the expected bits: only the 16 given ones count.
  UartLinkWatchEntry(Group(5, 100), Image());
  EXPECT_EQ(Record().state, kLinkPart);
  EXPECT_EQ(UartLinkBitsSet(Record()), 16);
}

TEST_F(LinkWatchTest, TypeTwelveRunsCountUnlessTheyLiePastTheExpectedBits) {
  UartLinkWatchEntry(Group(0, 100), Image());
  ASSERT_EQ(Record().deadline, 150);
  // Sub-type 2, seven bytes: runs of one data byte from bit 40, beyond the
  // 32 expected: state and deadline stay.
  UartLinkWatchEntry(Runs(0x47, {40, 0xFF}, 110), Image());
  EXPECT_EQ(Record().state, kLinkPart);
  EXPECT_EQ(Record().deadline, 150);
  EXPECT_EQ(UartLinkBitsSet(Record()), 16);
  // From bit 20: one bit of the run counted, the deadline moved.
  UartLinkWatchEntry(Runs(0x47, {20, 0xFF}, 111), Image());
  EXPECT_EQ(Record().deadline, 161);
  // Group 0 gave bits 0 to 15, and the run adds one more at bit 20, which makes 17.
  EXPECT_EQ(UartLinkBitsSet(Record()), 17);
  EXPECT_EQ(Record().position, 20);
}

TEST_F(LinkWatchTest, FramesOfASubscriberWithoutARecordAreAppliedAsTheyCome) {
  UartLinkWatchOptions().visible = true;
  // Subscriber byte 0 of another group table place: no record watches byte 7.
  UartTs().groups.assign(9, UartGroupEntry{});
  // Entry 8 serves subscriber byte 7, just as entry 1 serves byte 0 in the fixture. The assign
  // above cleared entry 1, so the bindings are reached through this entry alone.
  UartTs().groups[8] = UartGroupEntry{-7, 0, kTsUnbounded};
  UartLinkWatchEntry(Group(0, 100, 7), Image());
  EXPECT_TRUE(ObjectsShown());
  // The frame reached the objects although blanking is on and the record covering them has no
  // link: the record is found by subscriber byte, and its byte is 0.
  EXPECT_EQ(Record().state, kLinkNone);
}

// Runs without the fixture, so it makes its own error folder, and clears the shared records and
// the folder setting at the end.
TEST(LinkWatch, ExpectedBitsPastTheReceivedSetAreCutAndMarkingStaysInside) {
  testsupport::TempFolder dir;
  SetErrorFolder(dir.path().string());
  UartWatchRecord r;
  r.expectedBits = 400;
  UartLinkWatchInstall({r});
  EXPECT_EQ(UartLinkWatchRecords().front().expectedBits, kLinkReceivedBits);
  EXPECT_NE(testsupport::ReadFile(dir / "serious.err").find("учтены 256"), std::string::npos);
  UartWatchRecord& w = UartLinkWatchRecords().front();
  // Asks for bits 250 to 269; the received set ends at 255, so the last 14 are dropped.
  UartLinkMarkBits(w, 250, 20);
  EXPECT_EQ(UartLinkBitsSet(w), 6) << "bits 250..255 only";
  UartLinkWatchRecords().clear();
  SetErrorFolder("");
}

}  // namespace
