// The redraw pass on the sample polygon: blinking elements show their basic
// state's code in the odd phases of the 549 ms clock, switch-kind elements
// take changes outside their position bits silently, a difference only in
// the redraw mark is handled without a state change, and the looping guard
// reports a pass that handles more differences than the memory has indexes.
#include <gtest/gtest.h>

#include <string>

#include "Se/Boards.h"
#include "Se/ExchangeFile.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/RedrawPass.h"
#include "Se/SeGlobal.h"
#include "Se/Tracks.h"
#include "Se/o_base.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/GameClock.h"
#include "qzlib/trace.h"
#include "sample_fixture.h"

namespace {

class RedrawTest : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
    ResetBlinkClock();
  }
  static uint32_t Index(const std::string& base) {
    return static_cast<uint32_t>(o_base(base + '\x01', true).HARD_POS);
  }
  static ModelMemory& M() { return ModelMemory::Instance(); }
};

class RedrawExchangeTest : public RedrawTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "ПередачаСтанции=" + dir_.path().string() +
                                       "\r\n[настройка]\r\nПередачаСтанции=12340\r\n"));
    LoadObjectTable(false);
    ResetBlinkClock();
  }
};

// 3П: states 0 colour 7, 1 colour 12, 2 colour 15; a side track without a
// number board, whose state no board brings back in step.
TEST_F(RedrawTest, BlinkingShowsTheBasicCodeInOddPhasesAndItsOwnInEven) {
  const uint32_t i = Index("3П");
  M().Live()[i] = kStateBlink | 1;
  DrawObjectsPassAt(1000);  // 1000 / 549 = 1: odd
  EXPECT_EQ(M().Processed()[i], kStateBlink | 1);
  EXPECT_TRUE(M().IsBlinking(static_cast<uint16_t>(i)));
  EXPECT_EQ(M().Display()[i], 0) << "STATE[0].CODE";

  struct Step {
    uint32_t now;
    uint8_t display;
  } steps[] = {{1548, 0}, {1549, 1} /* 1549 / 549 = 2: its own code */, {2098, 0}, {2647, 1}};
  for (const Step& s : steps) {
    DrawObjectsPassAt(s.now);
    EXPECT_EQ(M().Display()[i], s.display) << s.now;
  }

  M().Live()[i] = 1;  // blinking ends
  DrawObjectsPassAt(2700);
  EXPECT_FALSE(M().IsBlinking(static_cast<uint16_t>(i)));
  EXPECT_EQ(M().Display()[i], 1);
}

TEST_F(RedrawTest, ChangesOutsideTheCodeAreTakenWithoutADisplayChange) {
  const uint32_t sw = Index("1");     // a switch: nature 4, position in bits 0-1
  const uint32_t track = Index("IП");
  M().Display()[sw] = 2;
  M().Live()[sw] = M().Processed()[sw] = 2;
  M().Live()[sw] = 2 | 0x04;  // bits 2..7 only
  M().Live()[track] = M().Processed()[track] | kStateRedrawMark;
  DrawObjectsPassAt(5000);
  EXPECT_EQ(M().Processed()[sw], 2 | 0x04);
  EXPECT_EQ(M().Display()[sw], 2);
  EXPECT_EQ(M().Processed()[track], M().Live()[track]);
}

TEST_F(RedrawTest, UnknownCodesAreRepairedToTheProcessedState) {
  const uint32_t track = Index("IП");
  M().Live()[track] = 0x05;  // no state of IП has code 5
  DrawObjectsPassAt(5000);
  EXPECT_EQ(M().Live()[track], M().Processed()[track]);
  EXPECT_EQ(M().Processed()[track], 0);
}

// Every index asking to be fetched again and differing in its redraw mark:
// the fetch that does not clear the bit is logged, and each index is handled
// twice (the fetch, then the mark), more than the memory has indexes.
TEST_F(RedrawTest, TheLoopingGuardReportsAPassThatHandlesMoreThanTheMemoryHolds) {
  for (uint32_t i = 1; i < M().Count(); ++i) M().Live()[i] = M().Processed()[i] ^ (kStateFetchAgain | kStateRedrawMark);
  const uint32_t track = Index("3П");
  M().Live()[track] = kStateFetchAgain | 1;
  DrawObjectsPassAt(5000);
  FlushTraces();
  const std::string trace = dir_.Read("system.dbg");
  const size_t begin = trace.find("Начало борьбы с зацикливанием");
  ASSERT_NE(begin, std::string::npos) << trace;
  EXPECT_NE(trace.find("Конец борьбы с зацикливанием", begin), std::string::npos);
  EXPECT_NE(dir_.Read("serious.err").find("Зацикливание при получении состояния объекта"), std::string::npos);
  for (uint32_t i = 1; i < M().Count(); ++i) ASSERT_EQ(M().Live()[i], M().Processed()[i]) << i;
  EXPECT_EQ(M().Processed()[track], 1);

  // A pass of a few differences stays quiet.
  M().Live()[track] = 2;
  DrawObjectsPassAt(6000);
  FlushTraces();
  EXPECT_EQ(dir_.Read("system.dbg").find("Начало борьбы", begin + 1), std::string::npos);
}

// The exchange file of Березино gets the changed state: the pass marks the
// exported index, the cycle step's write carries it.
TEST_F(RedrawExchangeTest, AChangedExportedStateReachesTheExchangeFile) {
  ComputeExportFlags();
  ExchangeFile& file = ExchangeFile::Instance();
  ASSERT_TRUE(file.Create());
  const uint32_t i = Index("IП");
  const int32_t first = StationTable()[0].FirstIndex;
  auto stored = [&] {
    const std::string bytes = dir_.Read("object.inf");
    return static_cast<uint8_t>(bytes.at(static_cast<size_t>(file.HeaderSize() + static_cast<int32_t>(i) - first)));
  };
  EXPECT_EQ(stored(), 0);
  ASSERT_NE(M().ExportFlags()[i] & 2, 0);
  M().Live()[i] = 2;
  WriteObjectExchangeFile();
  EXPECT_EQ(stored(), 0) << "nothing marked yet";
  DrawObjectsPassAt(5000);
  WriteObjectExchangeFile();
  EXPECT_EQ(stored(), 2);
}

// The pass reaches each class's own reaction. A switch that loses its
// position keeps the last one (0x01 -> 0x04) and sets its alarm; the sample
// switch is given a state of code 0 (no position) so that the code is one
// it knows.
TEST_F(RedrawTest, ASwitchThatLosesItsPositionKeepsTheLastOneInThePass) {
  o_base sw(std::string("1") + '\x01', true);
  sw.STATE[2].CODE = 0;
  sw.STATE[2].ICCLR = sw.STATE[0].ICCLR;
  sw.STAT_COUNT = 3;
  sw.write();
  SimTimings::Instance().Fill();
  const uint32_t i = Index("1");
  M().Live()[i] = M().Processed()[i] = 0x01;
  GameClock& clock = GameClock::Instance();
  const size_t alarms = clock.AlarmCount();
  M().Live()[i] = 0x00;
  DrawObjectsPassAt(5000);
  EXPECT_EQ(M().Live()[i], 0x04);
  EXPECT_EQ(M().Processed()[i], 0x04);
  EXPECT_EQ(M().Display()[i], 0x00);
  EXPECT_EQ(clock.AlarmCount(), alarms + 1);
  // Back to plus: the alarm goes again.
  M().Live()[i] = 0x02;
  DrawObjectsPassAt(5100);
  EXPECT_EQ(M().Processed()[i], 0x02);
  EXPECT_EQ(clock.AlarmCount(), alarms);
}

// A track strip keeps its number board in step within the same pass (with
// the model's command sink the board follows its section), and a board
// asked to fetch its state again first brings it in step with its section.
TEST_F(RedrawTest, AStripsChangeReachesItsBoardInTheSamePass) {
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(true);
  const uint32_t track = Index("IП"), board = Index("№1");
  struct Case {
    uint8_t trackLive;      // the section's new live byte (processed too when fetching)
    uint8_t boardLive;      // the board's live byte before the pass
    bool fetchOnly;         // only the board differs, asking to be fetched
    uint8_t boardAfter;
  } cases[] = {
      {1, 0, false, 1},
      {0, 1, false, 0},
      {1, kStateFetchAgain, true, 1},
      {0, kStateFetchAgain | 1, true, 0},
  };
  for (const Case& c : cases) {
    M().Live()[board] = M().Processed()[board] = static_cast<uint8_t>(c.boardLive & 1);
    if (c.fetchOnly) {
      M().Live()[track] = M().Processed()[track] = c.trackLive;
      M().Live()[board] = c.boardLive;
    } else {
      M().Live()[track] = c.trackLive;
    }
    DrawObjectsPassAt(5000);
    EXPECT_EQ(M().Processed()[board], c.boardAfter) << int{c.trackLive} << " " << int{c.boardLive};
    EXPECT_EQ(M().Live()[board], c.boardAfter);
    EXPECT_EQ(M().Processed()[track], c.trackLive);
  }
  // The board was brought in step each time: nothing was logged as a
  // state that keeps asking to be fetched.
  EXPECT_EQ(dir_.Read("serious.err").find("Зацикливание при получении состояния объекта"), std::string::npos);
  SetExchangeMode(Exchange::Field);
  SeGlobal().SetModelCommandSink(false);
}

// The blink step reaches the lamp classes too: the pulse lamp ИМП lights
// for one phase and falls back to its basic state at the first phase that
// shows it; the next pass takes that.
TEST_F(RedrawTest, APulseLampFallsBackAtTheFirstBasicPhase) {
  const uint32_t i = Index("ИМП");
  M().Live()[i] = kStateBlink | 1;
  DrawObjectsPassAt(1098);  // 1098 / 549 = 2: its own code
  EXPECT_EQ(M().Display()[i], 1);
  EXPECT_EQ(M().Live()[i], kStateBlink | 1);
  DrawObjectsPassAt(1647);  // the next phase shows the basic code
  EXPECT_EQ(M().Live()[i], 0);
  DrawObjectsPassAt(1700);
  EXPECT_EQ(M().Processed()[i], 0);
  EXPECT_FALSE(M().IsBlinking(static_cast<uint16_t>(i)));
}

}  // namespace
