// A LocoNet layout's train on the sample: its simulated speed goes to the
// command station as the slot's speed step, through its speed table.
#include "loconet_fixture.h"

#include "Layout/LayoutRegistry.h"
#include "Layout/LayoutTrains.h"

namespace {

class LayoutTrainsLocoNetTest : public LocoNetLayoutTest {
 protected:
  void TearDown() override {
    LayoutTrains().Clear();
    LocoNetLayoutTest::TearDown();
  }
};

// Table d "0:0;28:100": 51 is step 14 and 0.5 step 0. The same non-zero
// step again sends nothing; step 0 is sent every time.
TEST_F(LayoutTrainsLocoNetTest, TheSpeedGoesOutAsTheTablesStepOnceForEachNonZeroStep) {
  ASSERT_NO_FATAL_FAILURE(Start("[поезда]\r\nсписок=3\r\n3d=0:0;28:100\r\n"));
  station_.Take(8);
  // The command station has given locomotive 3 slot 5, in use.
  ASSERT_TRUE(LocoNetDispatch(LocoNetMessage::Build({0xE7, 0x0E, 0x05, 0x30, 0x03, 0, 0, 0, 0, 0, 0, 0, 0})));
  LayoutTrains().Load(LayoutDescriptionPath(), 1);
  ASSERT_TRUE(LayoutTrains().Has(3));
  // Accessory 1 thrown: output on, then off.
  const Bytes mark = Join({Msg({0xB0, 0x00, 0x10}), Msg({0xB0, 0x00, 0x00})});
  const struct {
    double speed;
    Bytes sent;
  } steps[] = {
      // The first speed of a while moves the slot's null move first.
      {51, Join({Msg({0xBA, 0x05, 0x05}), Msg({0xA0, 0x05, 14})})}, {52, {}}, {0.5, Msg({0xA0, 0x05, 0})}, {0, Msg({0xA0, 0x05, 0})}, {100, Msg({0xA0, 0x05, 28})},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.speed);
    SetLayoutTrainSpeed(3, s.speed, 0);
    // A request of our own marks the end of what the speed sent.
    LocoNetSwitchRequest(1, 't');
    EXPECT_EQ(station_.Take(s.sent.size() + mark.size()), Join({s.sent, mark}));
  }
}

}  // namespace
