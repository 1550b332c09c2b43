// The message templates on the sample model: the model's procedures 68 and
// 69 as a pupil's workstation asks for them, and a unit's template filled
// from its place on the haul. The template file is settled once per
// process: every test names the same file, made for the whole run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../../NetGame/ModelInterface/tests/sample_model.h"
#include "Dspr/SpanTable.h"
#include "Lgk/MessageTemplates.h"
#include "Net/ModelInterface.h"
#include "Se/o_base.h"
#include "Simulate/NeighbourServices.h"
#include "Simulate/SimulationClock.h"
#include "movement/CPe.h"
#include "movement/FaultUnits.h"
#include "platform/codepage.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "testsupport/support.h"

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

}  // namespace
