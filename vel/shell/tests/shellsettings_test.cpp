// The shell's settings object: each key read once into its accessor.
#include <gtest/gtest.h>

#include "qzlib/ModelSettings.h"
#include "shell/ShellSettings.h"
#include "shell_support.h"

namespace {

// Writes small settings files, has them read through UseSettings and compares the accessors with a
// table of expected values. The object is shared by the whole process, so each row writes
// ambrin.ini anew and reads it again before it checks anything. The last test separates the two
// steps, choosing a file and reading it, to show that only the reading changes the answers.
TEST(ShellSettingsTest, TheClockSettingGivesKeyStepModeOrASpeed) {
  shelltest::TempFolder folder;
  struct Case {
    const char* value;
    bool keyStep;
    // -1 means the text gives no speed; 0 is a speed of its own, as "*0" shows.
    int32_t speed;
  } cases[] = {
      {"клавиша", true, -1},
      {"Клавиша", false, -1},   // the word is matched exactly
      {"клавиша2", false, -1},
      {"x5", false, 5},
      {"Х3", false, 3},         // the Cyrillic letter
      {"*0", false, 0},
      {"x11", false, 11},       // out of range: the start of the clock says so
      {"", false, -1},
  };
  for (const Case& c : cases) {
    shelltest::UseSettings(folder, std::string("[настройка]\r\nВремя=") + c.value + "\r\n");
    EXPECT_EQ(Settings().KeyStepMode(), c.keyStep) << c.value;
    EXPECT_EQ(Settings().TimeSpeedFactor(), c.speed) << c.value;
    // The text is kept as written even when it yields neither mode nor speed, as with "клавиша2".
    EXPECT_EQ(Settings().TimeText(), c.value);
    // The model's libraries (telecontrol, the pupil's station slices) ask
    // the same one reading.
    EXPECT_EQ(CurrentModelSettings().KeyStepTime(), c.keyStep) << c.value;
    // This accessor is compared as a C string, by content; EXPECT_EQ would compare pointers.
    EXPECT_STREQ(CurrentModelSettings().TimeText(), c.value);
  }
}

// "сервер" alone equals "сервер 1", and only the 0 turns it into LocalServer. Words in another
// case or not known give None.
TEST(ShellSettingsTest, TheFormsOfTheSimulationSetting) {
  shelltest::TempFolder folder;
  using S = SimulationSetting;
  struct Case {
    const char* value;  // null: no key
    S simulation;
  } cases[] = {
      {nullptr, S::None}, {"вкл", S::Local},   {"клиент", S::Client}, {"сервер", S::Server},
      {"сервер 1", S::Server}, {"сервер 0", S::LocalServer}, {"Сервер", S::None}, {"выкл", S::None},
  };
  for (const Case& c : cases) {
    std::string text = "[настройка]\r\n";
    // A null row leaves the key out altogether, which is a different input from a key with an
    // empty value.
    if (c.value) text += std::string("Имитация=") + c.value + "\r\n";
    shelltest::UseSettings(folder, text);
    EXPECT_EQ(Settings().Simulation(), c.simulation) << (c.value ? c.value : "(none)");
  }
}

// Missing, empty and non-numeric values all give 0, and large ones are cut to 65536 MiB (64 GiB).
TEST(ShellSettingsTest, TheCapOfTheRemoteProceduresBuffersIsInMebibytes) {
  shelltest::TempFolder folder;
  const struct {
    const char* value;  // null: no key
    size_t mib;
  } cases[] = {{nullptr, 0}, {"", 0}, {"abc", 0}, {"64", 64}, {"9999999", 65536}};
  for (const auto& c : cases) {
    std::string text = "[настройка]\r\n";
    if (c.value) text += std::string("Предел_Буферов_RPC_МБ=") + c.value + "\r\n";
    shelltest::UseSettings(folder, text);
    EXPECT_EQ(Settings().RpcBufferCapMiB(), c.mib) << (c.value ? c.value : "(none)");
  }
}

// Unlike the buffer cap, 0 is not kept here: it gives the default 300, as a missing or unreadable
// value does. The upper bound is 86400 s, one day.
TEST(ShellSettingsTest, TheIdleTimeOfTheRemoteProceduresConnectionsIsInSeconds) {
  shelltest::TempFolder folder;
  const struct {
    const char* value;  // null: no key
    uint32_t seconds;
  } cases[] = {{nullptr, 300}, {"", 300}, {"abc", 300}, {"0", 300}, {"2", 2}, {"9999999", 86400}};
  for (const auto& c : cases) {
    std::string text = "[настройка]\r\n";
    if (c.value) text += std::string("RPC_Молчание_с=") + c.value + "\r\n";
    shelltest::UseSettings(folder, text);
    EXPECT_EQ(Settings().RpcIdleSeconds(), c.seconds) << (c.value ? c.value : "(none)");
  }
}

TEST(ShellSettingsTest, ReadOnceTheObjectKeepsWhatTheFileSaidThen) {
  shelltest::TempFolder folder;
  shelltest::UseSettings(folder,
                         "[настройка]\r\nВремя=клавиша\r\nДолжность=ШН ДЦ\r\nРедактор=/bin/ed\r\n"
                         "общая_справка_АСОУП=http://help\r\n[dbLGK]\r\nconnect=вкл\r\n");
  EXPECT_TRUE(Settings().ShnDcPosition());
  EXPECT_EQ(Settings().Editor(), "/bin/ed");
  EXPECT_EQ(Settings().AsoupHelpAddress(), "http://help");
  EXPECT_TRUE(Settings().LgkConnect());
  // A later change of the file is not seen until the settings are read again.
  ASSERT_TRUE(ProfileSetFile(folder.Write("other.ini", "[настройка]\r\nВремя=x1\r\n").c_str()));
  // other.ini is already the chosen file and says x1, so a true here can only come from the
  // earlier reading.
  EXPECT_TRUE(Settings().KeyStepMode());
  ReadShellSettings();
  EXPECT_FALSE(Settings().KeyStepMode());
  EXPECT_FALSE(Settings().ShnDcPosition());
  // other.ini has no editor key: a new reading goes back to the default and does not keep
  // "/bin/ed".
  EXPECT_EQ(Settings().Editor(), "Notepad.exe");
  EXPECT_FALSE(Settings().LgkConnect());
}

}  // namespace
