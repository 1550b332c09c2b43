// Commands named by text, as an outside dispatching workstation sends them,
// found in the sample polygon's command table of Березино and executed on
// the road as the Neman intake executes them.
#include <gtest/gtest.h>

#include <cstring>

#include "Se/ObjectTable.h"
#include "Tu/TuExecute.h"
#include "Tu/TuLoading.h"
#include "Tu/TuTextCommands.h"
#include "engine/CommandRoad.h"
#include "qzlib/Packed.h"
#include "sample_fixture.h"
#include "tu_fixture.h"

namespace {

using Press = tutest::TextPress;
std::vector<Press>& g_pressed = tutest::TextPresses();
constexpr auto RecordingSink = &tutest::TextPressSink;

class TextCommandTest : public SampleFixture {
 protected:
  void SetUp() override {
    g_pressed.clear();
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "Протоколы=" + (dir_ / "protocols").string() +
                                       "\r\n[настройка]\r\nТУ=вкл\r\n[управление]\r\nДЦ=НЕВА\r\nРежим=1,2\r\n"));
    std::filesystem::create_directories(dir_ / "protocols");
    LoadObjectTable(false);
    InitTelecontrol();
    ASSERT_TRUE(TheTuSystem().ready);
  }
  CommandRoad model_{RoadMode::LocalModel, RecordingSink};
};

TEST_F(TextCommandTest, ARouteIsNamedByItsCommandsNameOrDisplayName) {
  const TuSystem& system = TheTuSystem();
  struct {
    const char* text;
    int32_t station;
    int32_t number;  // 0: not found
  } cases[] = {
      {"Ч", 1, 1},
      {"Маршрут`Ч`на`IIП", 1, 1},  // the display name, blanks as graves
      {"Маршрут Ч на IIП", 1, 1},
      {"ЧК", 1, 6},
      {"Ч2", 1, 2},
      {"Ч", 2, 0},    // no telecontrol entry
      {"Ч`", 1, 0},   // no such name
      {"", 1, 0},
      {"маршрут`ч`на`iiп", 1, 0},  // names compare exactly
  };
  for (const auto& c : cases) {
    TuCommand r;
    EXPECT_EQ(DecodeRouteCommandText(system, c.text, c.station, r), c.number != 0) << c.text;
    if (c.number != 0)
      EXPECT_EQ(qz::Value(r.number), c.number) << c.text;
    else
      EXPECT_EQ(qz::Value(r.textOffset), -1) << c.text << ": a fresh record";
  }
}

TEST_F(TextCommandTest, SwitchCommandsAreGraveEndedNamesAndRunAsTheIntakeMarksThem) {
  const TuSystem& system = TheTuSystem();
  TuCommand plus, minus, r;
  ASSERT_TRUE(DecodeRouteCommandText(system, "+1", 1, plus));
  ASSERT_TRUE(DecodeRouteCommandText(system, "-1", 1, minus));

  ASSERT_TRUE(DecodeSwitchCommandText(system, "+1`-1`", 1, r));
  EXPECT_EQ(qz::Value(r.number), qz::Value(plus.number)) << "a copy of the first name's command";
  EXPECT_EQ(qz::Value(r.keyObjects[0]), qz::Value(plus.keyObjects[0]));
  EXPECT_EQ(qz::Value(r.keyObjects[1]), qz::Value(minus.keyObjects[0]));
  ASSERT_TRUE(DecodeSwitchCommandText(system, "+1`", 1, r));
  EXPECT_EQ(qz::Value(r.keyObjects[1]), 0u) << "one name sets one field";
  ASSERT_TRUE(DecodeSwitchCommandText(system, "+1`нет`", 1, r));
  EXPECT_EQ(qz::Value(r.keyObjects[1]), 0u);
  EXPECT_FALSE(DecodeSwitchCommandText(system, "+1", 1, r)) << "a name without its grave";
  EXPECT_FALSE(DecodeSwitchCommandText(system, "нет`+1`", 1, r));
  EXPECT_FALSE(DecodeSwitchCommandText(system, "+1`-1`", 2, r));

  // Marked as a switch command with its second field cleared, the record
  // presses its switch key with the station's operating mode 2.
  ASSERT_TRUE(DecodeSwitchCommandText(system, "+1`-1`", 1, r));
  r.flags = static_cast<uint16_t>(r.flags | kTuFlagModeWord);
  r.keyObjects[1] = 0;
  ExecuteTuCommand(model_, 1, r, 10);
  EXPECT_EQ(g_pressed, (std::vector<Press>{{"nabor_can\x01", 1}, {"route_can\x01", 0}, {"+1\x01", 1}}));
}

}  // namespace
