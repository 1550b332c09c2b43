// The sample polygon's station pictures through the role checks (the
// mode-switch lookups in the record store) and its object exchange file
// made from the settings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Se/ExchangeFile.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "sample_fixture.h"
#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Sample polygon whose settings send station code 12350, which is station 2, to an exchange folder
// below the test's directory. The role tests build their check records in memory with CheckOf; the
// exchange tests run ExchangeFile::Create and read the result back, swapping the settings through
// UseSettings where a refusal is wanted.
class SampleStationsTest : public SampleFixture {
 protected:
  void SetUp() override {
    // The folder has to be there before Create runs: a missing one makes it return false, as the
    // last test shows.
    fs::create_directories(dir_ / "exchange");
    ASSERT_NO_FATAL_FAILURE(ReadSample(ExchangeSettings("12350", (dir_ / "exchange").string())));
    LoadObjectTable(false);
  }

  // The key is written twice with different values. The first line continues whatever section
  // StoreSettings ends in and gives the folder; the second stands under [настройка] and gives the
  // station code. The folder line therefore has to come before the section heading.
  std::string ExchangeSettings(const std::string& code, const std::string& folder) const {
    return StoreSettings() + "ПередачаСтанции=" + folder + "\r\n[настройка]\r\nПередачаСтанции=" + code + "\r\n";
  }
  void UseSettings(const std::string& code, const std::string& folder) {
    SampleFixture::UseSettings(ExchangeSettings(code, folder));
  }

  // Works on a copy of the station record, so the roles and code set here do not reach the table.
  // An esr of 0 keeps the station's own code. The header is built after both changes because the
  // check carries them only as header bytes.
  StationCheck CheckOf(int number, int32_t roles, int32_t esr = 0) {
    StationRecord station = *SeGlobal().Station(number);
    station.RoleFlags = roles;
    if (esr) station.EsrCode = esr;
    StationCheck check;
    check.LookupName = check.DisplayName = "РУ_";
    const CompositionHeader header = CompositionHeader::Build(station);
    std::memcpy(check.Header.data(), &header, sizeof header);
    check.StationNumber = number;
    return check;
  }

};

TEST_F(SampleStationsTest, TheModeSwitchIsFoundByTheStationsOwnSuffix) {
  StationCheck check = CheckOf(1, 2);
  EXPECT_TRUE(HasModeSwitchButton(check));
  EXPECT_TRUE(HasModeSwitchLamp(check));
  check.StationNumber = 3;  // a suffix that names another station
  EXPECT_FALSE(HasModeSwitchButton(check));
  EXPECT_FALSE(HasModeSwitchLamp(check));
  check.LookupName = "РУ";  // a name that is only the beginning of the key
  check.StationNumber = 1;
  EXPECT_FALSE(HasModeSwitchButton(check));
  check.LookupName.clear();
  EXPECT_FALSE(HasModeSwitchButton(check));
}

TEST_F(SampleStationsTest, ADispatcherPictureMayNotCarryTheModeSwitchButton) {
  StationCheck check = CheckOf(1, 1);
  CheckStationRole(check);
  EXPECT_THAT(check.Messages, ElementsAre("На мнемосхеме станции № 1 с кодом доступа ДНЦ\n размечена кнопка РУ_"));
  // With code 750 the same role draws a second message on top of the first; role 2 below passes
  // with the same button.
  check = CheckOf(2, 1, 750);
  CheckStationRole(check);
  EXPECT_THAT(check.Messages,
              ElementsAre("На мнемосхеме станции № 2 с кодом доступа ДНЦ\n размечена кнопка РУ_",
                          "Недопустимо наличие кнопки переключения режима\n управления РУ_ на узловой картинке № 2"));
  check = CheckOf(2, 2);
  CheckStationRole(check);
  EXPECT_TRUE(check.Messages.empty());
  // The sample's pictures name no role: the start's check passes them.
  CheckStationRoles();
  ASSERT_EQ(CheckedStations().size(), 2u);
  EXPECT_EQ(CheckedStations()[1].StationNumber, 2);
  EXPECT_TRUE(CheckedStations()[1].Messages.empty());
}

TEST_F(SampleStationsTest, TheStationTheSettingsNameIsPublished) {
  const StationRecord& station = *SeGlobal().Station(2);
  ExchangeFile file;
  ASSERT_TRUE(file.Create());
  const std::string bytes = testsupport::ReadFile(dir_ / "exchange" / "object.inf");
  // Both ends belong to the station: indexes 5 to 9 make 5. The file holds the header, one byte
  // for each index and one more byte at the end.
  const int32_t length = station.LastIndex - station.FirstIndex + 1;
  ASSERT_EQ(bytes.size(), static_cast<size_t>(file.HeaderSize() + length + 1));
  int32_t code = 0;
  int16_t n = 0;
  std::memcpy(&code, bytes.data(), 4);
  std::memcpy(&n, bytes.data() + 4, 2);
  EXPECT_EQ(code, 12350);
  EXPECT_GT(n, 0);
  // n = 2 gives 17 * 2 + 8 = 42 bytes, of which the code takes the first four and n the next two.
  EXPECT_EQ(file.HeaderSize(), 17 * n + 8);
  const std::vector<uint8_t>& live = ModelMemory::Instance().Live();
  for (int32_t i = 0; i < length; ++i) {
    const size_t index = static_cast<size_t>(station.FirstIndex + i);
    // Live memory may end before the station's range does; indexes past its end are expected as 0.
    EXPECT_EQ(static_cast<uint8_t>(bytes[file.HeaderSize() + i]), index < live.size() ? live[index] : 0) << i;
  }
  EXPECT_TRUE(fs::exists(dir_ / "exchange" / "object.inf_txt"));
}

TEST_F(SampleStationsTest, NoFileWithoutAStationOrAFolder) {
  struct Case {
    const char* code;
    std::string folder;
  } cases[] = {
      {"", (dir_ / "exchange").string()},
      {"99999", (dir_ / "exchange").string()},
      {"12350x", (dir_ / "exchange").string()},
      {"12350", (dir_ / "missing").string()},
      {"12350", (dir_ / "ambrin.ini").string()},
  };
  // The one check after the loop covers the three cases that name the existing folder: a refused
  // code may not leave an object.inf there.
  for (const Case& c : cases) {
    UseSettings(c.code, c.folder);
    ExchangeFile file;
    EXPECT_FALSE(file.Create()) << c.code << " " << c.folder;
    EXPECT_FALSE(file.IsOpen());
  }
  EXPECT_FALSE(fs::exists(dir_ / "exchange" / "object.inf"));
}

}  // namespace
