// The shift report over the sample's event protocol: its title, the
// sections asked for station by station, and the game clock's time at the
// end; the protocol texts it is made of.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Se/EventNames.h"
#include "Se/ObjectTable.h"
#include "Se/composition/StationLoading.h"
#include "Se/o_base.h"
#include "Tu/TuProtocol.h"
#include "frame/ModelHooks.h"
#include "movement/ShiftReport.h"
#include "qzlib/EventPro.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "unit_fixture.h"

namespace {

class ShiftReportTest : public SampleUnitsFixture {
 protected:
  void SetUp() override {
    SampleUnitsFixture::SetUp();
    start_ = StartLessonClock();
    // The event texts as the loading pass makes them from the composition.
    BuildEventTextTable(RecordStoreInitialisedEmpty());
    InstallEventProNames();
    ASSERT_EQ(EventPro::Instance().Open((dir_ / "system.pro").string(), "QZ SystemPro", 86400), 0);
  }
  void TearDown() override {
    EventPro::Instance().Close();
    SampleUnitsFixture::TearDown();
  }
  // A signal of a station opens (an object event) and a system event, an
  // hour into the lesson.
  void RecordEvents() {
    GameClock::Instance().Set(start_ + 3600, 0);
    for (const int station : {1, 2}) {
      EventBody body = MakeEventBody(kEventStateChange, 40);
      body.object = o_base(std::string(station == 1 ? "Ч" : "Н") + static_cast<char>(station), true).Address();
      ASSERT_NE(qz::Value(body.object), 0u);
      ASSERT_TRUE(SetEventStation(body, station));
      EventPro::Instance().Add(body);
    }
    EventPro::Instance().Add(MakeEventBody(kEventSystem, 1));
    EventPro::Instance().Flush();
  }
  int32_t start_ = 0;
};

// Without sections the report holds its title and the time line only.
TEST_F(ShiftReportTest, WithoutSectionsTheReportHoldsTheTitleAndTheTimeLine) {
  RecordEvents();
  EXPECT_EQ(ShiftReportText(start_, start_ + 86400, 0, 0), "Отчет о работе за смену\n\n02.09.24 09:00\n\n\r");
}

// Every section asked for comes in its order, the first two station by
// station; each protocol piece ends in a line feed, so the only carriage
// return is the report's last character.
TEST_F(ShiftReportTest, TheSectionsComeInTheirOrderStationByStation) {
  RecordEvents();
  const std::string report = ShiftReportText(start_, start_ + 86400, 0, 7);
  const size_t duty = report.find("Протокол ДСП\n\nст.Березино\n");
  const size_t interlocking = report.find("Протокол ЭЦ\n\nст.Березино\n");
  const size_t system = report.find("Протокол системы\n\n");
  ASSERT_NE(duty, std::string::npos) << report;
  ASSERT_NE(interlocking, std::string::npos) << report;
  ASSERT_NE(system, std::string::npos) << report;
  EXPECT_LT(duty, interlocking);
  EXPECT_LT(interlocking, system);
  EXPECT_NE(report.find("ст.Озёрная\n", interlocking), std::string::npos) << report;
  // The signals' openings are object events: in the interlocking's section
  // under their stations, not among the duty officers' commands.
  const std::string dutyPart = report.substr(duty, interlocking - duty);
  const std::string eventPart = report.substr(interlocking, system - interlocking);
  EXPECT_EQ(dutyPart.find("Сигнал"), std::string::npos) << dutyPart;
  const size_t opened = eventPart.find("Сигнал Ч открыт");
  ASSERT_NE(opened, std::string::npos) << eventPart;
  EXPECT_LT(opened, eventPart.find("ст.Озёрная")) << eventPart;
  EXPECT_NE(eventPart.find("Сигнал Н открыт", eventPart.find("ст.Озёрная")), std::string::npos) << eventPart;
  EXPECT_EQ(report.find('\r'), report.size() - 1) << report;
  EXPECT_EQ(report.substr(report.size() - 18), "\n02.09.24 09:00\n\n\r");

  // One section alone leaves out the others.
  const std::string onlySystem = ShiftReportText(start_, start_ + 86400, 0, kShiftReportSystem);
  EXPECT_EQ(onlySystem.find("Протокол ДСП"), std::string::npos);
  EXPECT_EQ(onlySystem.find("Протокол ЭЦ"), std::string::npos);
  EXPECT_NE(onlySystem.find("Протокол системы\n\n"), std::string::npos);
}

// A kind without a text of its own, and a period without any line, give a
// line feed and a carriage return.
TEST_F(ShiftReportTest, AnEmptyProtocolTextIsALineFeedAndACarriageReturn) {
  RecordEvents();
  struct Case {
    const char* what;
    int kind;
    ProtocolPeriod period;
  } cases[] = {{"an unknown kind", 9, {start_, start_ + 86400, 0, 1, 15}},
               {"a period before the events", 1, {start_ - 86400, start_ - 3600, 0, 0, 15}}};
  for (const Case& c : cases) EXPECT_EQ(ProtocolTextBlock(c.kind, c.period), "\n\r") << c.what;
  EXPECT_NE(ProtocolTextBlock(1, {start_, start_ + 86400, 0, 1, 15}).find("Сигнал Ч открыт"), std::string::npos);
}

// The telecontrol protocol's text is that of the station's commands in the
// period, the newest first, closed by a line feed and a carriage return;
// without a protocol file it is those two alone.
TEST_F(ShiftReportTest, TheTelecontrolProtocolTextHoldsTheStationsCommandsOfThePeriod) {
  InstallModelHooks();
  const std::string path = TuProtocolPath();
  std::filesystem::remove(path);
  const ProtocolPeriod period{start_, start_ + 3600, 0, 1, 15};
  EXPECT_EQ(ProtocolTextBlock(6, period), "\n\r") << "no protocol file";
  const TuProtocolRecord records[] = {
      {start_ + 100, 1, 10, {'1', '2', 0, 0, 0, 0, 0, 0}},
      {start_ + 200, 1, 20, {'3', 0, 0, 0, 0, 0, 0, 0}},
      {start_ + 200, 2, 10, {'1', '2', 0, 0, 0, 0, 0, 0}},   // another station
      {start_ + 7200, 1, 10, {'1', '2', 0, 0, 0, 0, 0, 0}},  // after the period
  };
  for (const TuProtocolRecord& r : records) ASSERT_EQ(TuProtocolWrite(path, r.time, r.station, r.kind, r.code), 1);
  EXPECT_EQ(ProtocolTextBlock(6, period), TuProtocolLine(records[1]) + TuProtocolLine(records[0]) + "\n\r");
  std::filesystem::remove(path);
}

}  // namespace
