// The wagon inspection times of the settings file: minutes 1..10 written
// as a plain number, anything else one minute.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "qzlib/ModelSettings.h"
#include "qzlib/profile.h"
#include "test_support.h"

namespace {

class CarServiceTimes : public ErrorFolderTest {};

TEST_F(CarServiceTimes, OnlyAPlainNumberOfMinutesInItsRangeCounts) {
  struct Case {
    const char* value;  // nullptr: no such line
    int32_t seconds;
  } cases[] = {
      {" 3 ", 180}, {"12", 60}, {"x", 60}, {"10", 600}, {"1", 60}, {"0", 60},
      {"3x", 60},   {"-2", 60}, {"", 60},  {nullptr, 60}, {"\t7", 420}, {"0010", 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? std::string("\"") + c.value + "\"" : std::string("missing"));
    const std::filesystem::path file = folder_ / "settings.ini";
    {
      // Binary mode keeps the line ends as written, and the enclosing block closes the stream
      // before the file is read.
      std::ofstream out(file, std::ios::binary);
      out << "[ТренажерНастройка]\r\n";
      // A null value leaves the section without either line.
      if (c.value) out << "ВремяКОвагона=" << c.value << "\r\nВремяТОвагона=" << c.value << "\r\n";
    }
    ASSERT_TRUE(ProfileSetFile(file.c_str()));
    ModelSettings settings;
    settings.Read();
    EXPECT_EQ(settings.WagonControlSeconds(), c.seconds);
    EXPECT_EQ(settings.WagonInspectionSeconds(), c.seconds);
    // The leading :: is needed because the fixture has the same name as the global type.
    const ::CarServiceTimes times = ReadCarServiceTimes();
    EXPECT_EQ(times.technicalSeconds, c.seconds);
    EXPECT_EQ(times.commercialSeconds, c.seconds);
  }
}

}  // namespace
