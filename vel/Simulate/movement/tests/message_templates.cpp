// The message templates and reference texts on the sample model: the
// model's procedures 68, 69, 86 and 32 as a pupil's workstation asks for
// them, a unit's template and place texts taken from its place on the haul
// or at its station. The template file is settled once per process: every
// test names the same file, made for the whole run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../../NetGame/ModelInterface/tests/sample_model.h"
#include "Dspr/SpanTable.h"
#include "Info/ReferenceTexts.h"
#include "Lgk/MessageTemplates.h"
#include "Net/ModelInterface.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Simulate/NeighbourServices.h"
#include "Simulate/SimulationClock.h"
#include "movement/CPe.h"
#include "movement/FaultUnits.h"
#include "movement/MessageBlocks.h"
#include "movement/MovementServices.h"
#include "movement/Yards.h"
#include "platform/codepage.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

// The run's template file (1251).
const std::string& TemplateFilePath() {
  static testsupport::TempFolder folder("vel-templates");
  static const std::string path = folder.Write(
      "messages.ini", "[Сообщения]\r\n"
                      "РучОп=Стрелка !ОБЪЕКТ! переведена вручную\r\n"
                      "Два=!ОБЪЕКТ! и !ОБЪЕКТ!|!СТАНЦИЯ!|!ПУТЬ!|!ПЕ!|!ДЛИНА!\r\n"
                      "Поезд=!ПЕ! !СТАНЦИЯ! !ПУТЬ! !КМПК_Н!-!КМПК_К! !ДЛИНА! !СКОРОСТЬ!\r\n"
                      "РазворотОдностороннейАБ=!ОБЪЕКТ!|!СТАНЦИЯ!|!ПУТЬ!|!ПЕ!|!ДЛИНА!\r\n");
  return path;
}

class MessageTemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    ASSERT_TRUE(ProfileWriteString("Файлы", "ФайлСообщений", plat::FromUtf8(TemplateFilePath()).c_str()));
    BuildSpanTable();
    InstallFaultUnitServices();
    SimSecond() = 36000;
  }
  void TearDown() override {
    SetExchangeMode(Exchange::Field);
    recstore::Close();
  }
  static recstore::DbAddr A(const std::string& base) { return o_base(base + '\x01', true).Address(); }
  // A standing train numbered `number` with head and tail on `section`.
  static recstore::DbAddr Train(int32_t number, recstore::DbAddr section) {
    recstore::PeRec pe{};
    pe.NOMER_PE = number;
    pe.TIP_PE = 0;
    pe.G_PE = pe.H_PE = section;
    pe.VBAD_PE = -1;
    EXPECT_EQ(recstore::CreateRecord(pe), 0);
    recstore::DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    return at;
  }
  static std::string Call69(const std::string& object, const char* name, int32_t size, int32_t* result = nullptr) {
    std::string out(static_cast<size_t>(std::max(size, 1)), '#');
    const int32_t r = rpcgetWagonInfo(object.c_str(), name, size, out.data());
    if (result != nullptr) *result = r;
    return size > 0 ? std::string(out.c_str()) : out;
  }
  GameSlots game_;
  testsupport::TempFolder dir_{"vel-msg"};
};

TEST_F(MessageTemplatesTest, ProcedureSixtyNineNamesTheObjectAndEmptiesTheOtherFields) {
  int32_t result = 0;
  EXPECT_EQ(Call69("1\x01", "РучОп", 128, &result), "Стрелка 1 переведена вручную");
  EXPECT_EQ(result, 28);
  // The name twice, every other field empty.
  EXPECT_EQ(Call69("1\x01", "Два", 128), "1 и 1||||");
  // The caller's size bounds the text, its terminator included.
  const struct {
    int32_t size;
    std::string text;
    int32_t result;
  } sizes[] = {{8, "Стрелка", 7}, {1, "", 0}};
  for (const auto& s : sizes) {
    EXPECT_EQ(Call69("1\x01", "РучОп", s.size, &result), s.text) << s.size;
    EXPECT_EQ(result, s.result) << s.size;
  }
  // Size 0 writes nothing; an unknown name answers 0 with an empty text.
  EXPECT_EQ(Call69("1\x01", "РучОп", 0, &result), "#");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Call69("1\x01", "Нет", 16, &result), "");
  EXPECT_EQ(result, 0);
}

TEST_F(MessageTemplatesTest, AUnitsTemplateTakesItsPlaceOnTheHaulOrAtItsStation) {
  Train(2001, A("Н2П"));
  char text[256] = {};
  // The haul's block section: its stations, main track, kilometre posts
  // from the span table (1500 m each from 104000 up) and length.
  ASSERT_GT(rpcgetPeWagonInfo(2001, "Поезд", sizeof text, text), 0);
  EXPECT_STREQ(text, "2001 пер. Березино-Озёрная 1 гл.п. 105км 5пк-107км 0пк 1500 0");
  // A station's track: no posts.
  Train(2002, A("4СП"));
  ASSERT_GT(rpcgetPeWagonInfo(2002, "Поезд", sizeof text, text), 0);
  const std::string length = std::to_string(qz::Value(o_base(A("4СП")).EXTENT_WAY));
  EXPECT_STREQ(text, ("2002 ст.Березино путь 4 - " + length + " 0").c_str());
  // Unit 0: the template as it stands; an unknown unit: nothing.
  ASSERT_GT(rpcgetPeWagonInfo(0, "РучОп", sizeof text, text), 0);
  EXPECT_STREQ(text, "Стрелка !ОБЪЕКТ! переведена вручную");
  EXPECT_EQ(rpcgetPeWagonInfo(9999, "Поезд", sizeof text, text), 0);
  EXPECT_STREQ(text, "");
}

// The block systems' warning of a situation kind: the approach's station
// for a haul section, the station's short name for another object; the
// unit by its number; placeholders the form does not fill stay.
TEST_F(MessageTemplatesTest, TheBlockSystemsWarningNamesTheApproachAndTheTrain) {
  Train(2001, A("Н2П"));
  const struct {
    std::string object;
    int32_t kind, train;
    std::string text;
  } cases[] = {
      {"Н3П'2", 17, 2001, "Н3П'2|Озёрная|1|2001|!ДЛИНА!"},
      {"1", 17, 0, "1|Березино|!ПУТЬ!|!ПЕ!|!ДЛИНА!"},
      // A kind without a name, and an unknown train.
      {"Н3П'2", 2, 2001, ""},
      {"Н3П'2", 17, 9999, "Н3П'2|Озёрная|1|!ПЕ!|!ДЛИНА!"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ObjectTemplateText(A(c.object), c.kind, c.train), c.text) << c.object << " " << c.kind;
}

std::string Text(uint32_t id) { return ResourceText(id).narrow; }

// Procedure 86: the same text by number and by address, naming the head's
// section and "---(0x000)" for the sections a standing unit lacks; a short
// buffer takes size − 1 characters and learns the full length; no unit, a
// section's address or a number nobody has: 0 and nothing written.
TEST_F(MessageTemplatesTest, ProcedureEightySixDescribesTheUnitsMovementState) {
  const recstore::DbAddr train = Train(2001, A("Н2П"));
  char full[1000] = {};
  int32_t size = sizeof full;
  ASSERT_EQ(rpcgetPeInfoText(2001, &size, full), 1);
  EXPECT_EQ(size, static_cast<int32_t>(sizeof full)) << "a text that fits leaves the size";
  const std::string text = full;
  EXPECT_NE(text.find("Н2П"), std::string::npos) << text;
  EXPECT_NE(text.find("---(0x000)"), std::string::npos) << text;
  EXPECT_EQ(text.find(Text(kTextPeInfoBraking)), std::string::npos) << "a standing unit does not brake";
  char byAddress[1000] = {};
  size = sizeof byAddress;
  ASSERT_EQ(rpcgetPeInfoText(static_cast<int32_t>(train), &size, byAddress), 1);
  EXPECT_EQ(std::string(byAddress), text);

  char small[11];
  std::memset(small, '#', sizeof small);
  size = 10;
  ASSERT_EQ(rpcgetPeInfoText(2001, &size, small), 1);
  EXPECT_EQ(std::string(small), text.substr(0, 9));
  EXPECT_EQ(size, static_cast<int32_t>(text.size()));
  EXPECT_EQ(small[10], '#') << "nothing past the caller's size";

  for (const int32_t unknown : {4242, static_cast<int32_t>(A("Н2П"))}) {
    char out[16];
    std::memset(out, '#', sizeof out);
    size = sizeof out;
    EXPECT_EQ(rpcgetPeInfoText(unknown, &size, out), 0) << unknown;
    EXPECT_EQ(out[0], '#') << unknown;
  }
}

// The braking test compares the unit's acceleration with its own braking
// deceleration; steady and accelerating units do not brake, nor does one
// without a locomotive, which has no braking deceleration.
TEST_F(MessageTemplatesTest, AUnitBrakesOnlyAtItsBrakingDeceleration) {
  CPe unit(Train(2001, A("Н2П")));
  ASSERT_TRUE(unit.Bound());
  unit.SPEEDING_UP_ACC = -100;
  EXPECT_FALSE(unit.IsBraking()) << "no locomotive";
  unit.FEATURES = unit.FEATURES | kPeHasLocomotive;
  const int32_t braking = BrakingDeceleration(unit);
  ASSERT_NE(braking, 0);
  const struct {
    int32_t acceleration;
    bool braking;
  } cases[] = {{0, false}, {braking, true}, {braking - 1, false}, {300, false}};
  for (const auto& c : cases) {
    unit.SPEEDING_UP_ACC = c.acceleration;
    EXPECT_EQ(unit.IsBraking(), c.braking) << c.acceleration;
  }
}

// Procedure 32 appends the lines of the object's yard by the yard's kind,
// within the caller's size; an object of no yard and a yard of a kind the
// model does not know append nothing.
TEST_F(MessageTemplatesTest, ProcedureThirtyTwoNamesTheYardOfTheObject) {
  const recstore::DbAddr section = A("Н2П");
  struct Case {
    int32_t kind;
    std::string name, appended;
  } cases[] = {
      {kYardLocomotiveDepot, "ТЧ-Тест", Text(kTextInfoDepot) + "\nТЧ-Тест\n"},
      {2, "Парк А", Text(kTextInfoYardKind2) + "Парк А\n"},
      {3, "Отстой", Text(kTextInfoYardKind3) + "\n"},
      {kYardCargo, "ПНП1", "ПНП ПНП1\n"},
      {9, "Чужой", ""},
  };
  for (const Case& c : cases) {
    Twilight yard(c.name, c.kind);
    yard.AddSection(static_cast<int32_t>(section));
    FileYard(&yard);
    char text[64] = "Путь\n";
    rpcgetInfoText(sizeof text, text, static_cast<int32_t>(section));
    EXPECT_EQ(std::string(text), "Путь\n" + c.appended) << c.kind;
    // A buffer of 8 bytes takes two more characters after the five.
    char tight[9] = "Путь\n";
    tight[8] = '#';
    rpcgetInfoText(8, tight, static_cast<int32_t>(section));
    EXPECT_EQ(std::string(tight), ("Путь\n" + c.appended).substr(0, 7)) << c.kind;
    EXPECT_EQ(tight[8], '#') << c.kind;
    UnfileYard(&yard);
  }
  char none[16] = "Путь\n";
  rpcgetInfoText(sizeof none, none, static_cast<int32_t>(section));
  EXPECT_STREQ(none, "Путь\n");
}

// A unit's place on the haul: its main track, the span's stations (their
// codes listed) and the section's posts from the span table; at a station:
// its short name, the section's name and the station's code.
TEST_F(MessageTemplatesTest, TheUnitsPlaceTextsComeFromItsHeadSection) {
  std::string place, detail;
  std::vector<int32_t> stations;
  ASSERT_TRUE(UnitPlaceTexts(CPe(Train(2001, A("Н2П"))), place, detail, stations));
  EXPECT_EQ(stations, (std::vector<int32_t>{StationCodeByIndex(1), StationCodeByIndex(2)}));
  EXPECT_NE(place.find(StationPairText(StationCodeByIndex(1), StationCodeByIndex(2))), std::string::npos) << place;
  EXPECT_NE(detail.find("Н2П"), std::string::npos) << detail;
  EXPECT_NE(detail.find("105 км 5 пк"), std::string::npos) << detail;
  EXPECT_NE(detail.find("107 км 0 пк"), std::string::npos) << detail;

  ASSERT_TRUE(UnitPlaceTexts(CPe(Train(2002, A("4СП"))), place, detail, stations));
  EXPECT_EQ(stations, (std::vector<int32_t>{StationCodeByIndex(1)}));
  EXPECT_EQ(place, std::string("ст. ") + StationShortRecord(1));
  EXPECT_EQ(detail, " 4СП ");

  CPe off;
  EXPECT_FALSE(UnitPlaceTexts(off, place, detail, stations));
  EXPECT_TRUE(place.empty() && detail.empty() && stations.empty());
}

TEST_F(MessageTemplatesTest, ObjectsAreNamedByTheirKind) {
  EXPECT_EQ(ObjectKindName(A("1")), Text(kTextObjectKindSwitch));
  EXPECT_EQ(ObjectKindName(A("4СП")), Text(kTextObjectKindTrack));
  EXPECT_EQ(ObjectKindName(0), "");
}

}  // namespace
