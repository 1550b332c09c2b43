// Route cancel on the sample polygon, through the simulation's command sink
// and step: the entry route of Березино from Ч onto IIП is set by its signal
// button and given up by releasing that button.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <vector>

#include "Se/o_base.h"
#include "interlocking/SectionOccupancy.h"
#include "qzlib/EventPro.h"
#include "sample_sink_fixture.h"

namespace {

class SampleRouteCancelTest : public SampleSinkFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SampleSinkFixture::SetUp());
    protocol_ = std::filesystem::temp_directory_path() / ("cancel_" + std::to_string(::getpid()) + ".pro");
    ASSERT_EQ(EventPro::Instance().Open(protocol_.string(), "test", 86400), 0);
  }
  void TearDown() override {
    EventPro::Instance().Close();
    std::filesystem::remove(protocol_);
    SampleSinkFixture::TearDown();
  }
  static void Button(const std::string& name, int press) {
    SimExecuteCommand(nullptr, 0, name.c_str(), press, 1, 1, 515);
  }
  // The protocol's event codes written since the test began.
  static std::vector<int> Codes() {
    std::vector<int> found;
    EventPro& protocol = EventPro::Instance();
    protocol.Flush();
    if (!protocol.SeekTime(INT_MIN)) return found;
    int32_t time = 0;
    EventBody body{};
    while (protocol.Next(time, body)) found.push_back(body.code);
    return found;
  }
  static std::vector<uint8_t> Memory() {
    const auto view = ModelMemory::Instance().LiveView();
    return {view.begin(), view.end()};
  }
  // Sets the main entry route of the station with its switch standing.
  void SetMainRoute() {
    State(A("4")) = 2;
    Button(A("=Ч"), 1);
    ASSERT_EQ(State(A("Ч")), 1) << "the entry signal opens";
    ASSERT_EQ(State(A("IIП")), 2);
  }
  std::filesystem::path protocol_;
};

// With the approach free the signal closes at once and 4 game seconds
// later every section and switch of
// the route is free; the protocol holds the cancel after the set. A second
// cancel while the first runs changes nothing.
TEST_F(SampleRouteCancelTest, FreeApproachReleasesAfterFourSeconds) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  const std::vector<int> before = Codes();
  Button(A("=Ч"), 0);
  EXPECT_NE(State(A("Ч")), 1) << "the signal closes at once";
  EXPECT_NE(Claim(A("IIП")), 0u) << "released only after the delay";

  const std::vector<uint8_t> running = Memory();
  Button(A("=Ч"), 0);
  EXPECT_EQ(Memory(), running) << "a second cancel is refused";

  for (int i = 0; i < 3; ++i) Step();
  EXPECT_NE(Claim(A("IIП")), 0u) << "not before 4 seconds";
  Step();
  for (const char* name : {"4СП", "IIП"}) {
    EXPECT_EQ(State(A(name)), 0) << name;
    EXPECT_EQ(Claim(A(name)), 0u) << name;
  }
  EXPECT_EQ(Claim(A("4")), 0u);
  const std::vector<int> codes = Codes();
  ASSERT_GT(codes.size(), before.size());
  EXPECT_EQ(codes[before.size()], 7) << "the cancel follows the set";
}

// With a train on the approach the train-route class runs: 180 seconds.
TEST_F(SampleRouteCancelTest, OccupiedApproachTakesTheTrainClass) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  recstore::ObjRec signal{};
  const recstore::DbAddr address = FindObjectByName(A("Ч"), &signal);
  recstore::ObjRec approach{};
  recstore::DbAddr owner = 0;
  ASSERT_EQ(recstore::SetCurrentRecord(address), recstore::kOk);
  ASSERT_EQ(recstore::FindOwner(recstore::SLAVE_SET), recstore::kOk);
  recstore::GetCurrentRecord(&owner);
  ASSERT_TRUE(ReadObjectRecord(owner, approach));
  ModelMemory::Instance().LiveView()[static_cast<size_t>(approach.HARD_POS)] = 1;
  Button(A("=Ч"), 0);
  for (int i = 0; i < 179; ++i) Step();
  EXPECT_NE(Claim(A("IIП")), 0u) << "not before 180 seconds";
  Step();
  EXPECT_EQ(Claim(A("IIП")), 0u);
}

// The train's tail leaving the route's sections, as the movement engine
// tells it: a section left behind releases its claim and is free; one that
// blinks occupied (marked for a manual cancel) keeps its claim and blinks
// locked; the last section ends the route with one release record.
TEST_F(SampleRouteCancelTest, FreedSectionsReleaseTheRoute) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  const auto releases = [] {
    const std::vector<int> codes = Codes();
    return std::count(codes.begin(), codes.end(), 17);
  };
  State(A("4СП")) = 0x81;
  ReleaseSectionInInterlocking(FindObjectByName(A("4СП")));
  EXPECT_EQ(State(A("4СП")), 0x82);
  EXPECT_NE(Claim(A("4СП")), 0u);

  State(A("4СП")) = 1;
  ReleaseSectionInInterlocking(FindObjectByName(A("4СП")));
  EXPECT_EQ(State(A("4СП")), 0);
  EXPECT_EQ(Claim(A("4СП")), 0u);
  EXPECT_EQ(releases(), 0);

  HeadSectionRefresh(nullptr, FindObjectByName(A("IIП")));
  EXPECT_EQ(State(A("IIП")), 1) << "occupied by the head";
  ReleaseSectionInInterlocking(FindObjectByName(A("IIП")));
  EXPECT_EQ(State(A("IIП")), 0);
  EXPECT_EQ(Claim(A("IIП")), 0u);
  EXPECT_EQ(releases(), 1);
}

}  // namespace
