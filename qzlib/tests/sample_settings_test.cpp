// The sample settings of data/sample, as the start-up reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "qzlib/EventPro.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "test_support.h"

namespace {

std::string SamplePath() {
  const char* source = std::getenv("VEL_TEST_SOURCE_DIR");
  return std::string(source ? source : ".") + "/data/sample/ambrin.ini";
}

std::string Value(const char* section, const char* key) {
  char buffer[260];
  ProfileReadString(section, key, "", buffer, sizeof buffer);
  return buffer;
}

class SampleSettings : public ErrorFolderTest {};

TEST_F(SampleSettings, AreWindows1251Text) {
  std::ifstream in(SamplePath(), std::ios::binary);
  ASSERT_TRUE(in) << SamplePath();
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(bytes.find("\r\n[настройка]\r\n"), std::string::npos) << "section names in 1251 bytes, CRLF lines";
  EXPECT_EQ(bytes.find("\xD0\xBD"), std::string::npos) << "no UTF-8 Cyrillic";
}

// The whole-file check stops the process on a bad file, so the reads run in
// a child; each failed expectation there gives its own exit code.
TEST_F(SampleSettings, PassTheWholeFileCheckAndGiveAStandAloneSimulation) {
  SetErrorFolder(folder_.string());
  EXPECT_EXIT(
      {
        if (!ProfileSetFile(SamplePath().c_str())) std::_Exit(10);
        ProfileListNames(nullptr);  // the first read validates the file
        // Exchange and team mode: local simulation.
        if (Value("настройка", "Режим") != "управление") std::_Exit(11);
        if (Value("настройка", "Имитация") != "вкл") std::_Exit(12);
        // A game clock speed in 0..10 after the speed letter.
        std::string speed = Value("настройка", "Время");
        if (speed.size() < 2 || (speed[0] != 'x' && speed[0] != 'X')) std::_Exit(13);
        long factor = std::strtol(speed.c_str() + 1, nullptr, 10);
        if (factor < 0 || factor > 10) std::_Exit(14);
        if (Value("настройка", "Начало").empty()) std::_Exit(15);
        // The event protocol beside the settings, 48 hours of it.
        if (SystemProtocolPath() != IniFolder(true) + "protocols/system.pro") std::_Exit(16);
        if (SystemProtocolKeepTime() != 48 * 3600) std::_Exit(17);
        if (Value("настройка", "Язык") != "русский") std::_Exit(18);
        // The logic-fault control on, its table and its database's
        // connection file beside the settings (without the database client
        // registered it works without a database); no saved game.
        if (!ProfileReadBool("dbLGK", "connect", false)) std::_Exit(19);
        for (const char* key : {"ТаблицаСтанций", "ПараметрыСоединенийБД"}) {
          char path[256] = {};
          ProfileReadPath("dbLGK", key, "", path, sizeof path, false);
          if (!std::filesystem::is_regular_file(path)) std::_Exit(21);
        }
        if (ProfileReadBool("ТренажерНастройка", "ВосстановлениеИгры", true)) std::_Exit(20);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Read("system.err"), "") << "the whole-file check found faults";
}

}  // namespace
