/*
 * Exercises the steps that work on a whole list of channels: settling station overlaps, linking
 * distribution sources, sorting, checking shared serial ports and applying protocol defaults. The
 * plain tests build their lists in memory with Described, while the fixture's tests write a
 * settings file and let LoadChannelDescriptions carry out the steps together. The settings path
 * and the error folder are process-wide, so the fixture resets both after each test. Settings that
 * must stop the program are loaded in a child process.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "Uart/ChannelDescription.h"
#include "Uart/ChannelPorts.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace {

ChannelDescription Described(const char* key, const char* value) {
  ChannelDescription d;
  std::string error;
  EXPECT_TRUE(ParseChannelDescription(key, value, d, error)) << error;
  return d;
}

std::string StationsText(const ChannelDescription& d) {
  std::string out;
  for (int s = 0; s < 128; ++s)
    if (d.stations.test(s)) out += (out.empty() ? "" : " ") + std::to_string(s);
  return out;
}

// WEXITSTATUS has a meaning only after WIFEXITED, so a child killed by a signal does not count as
// stopped.
bool StoppedByTheFatalStop(int status) {
  return WIFEXITED(status) && (WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 77);
}

class ChannelDescriptionSettings : public ::testing::Test {
 protected:
  void SetUp() override { SetErrorFolder(dir_.path().string()); }
  // Runs before dir_ is destroyed, so neither setting is left pointing into the deleted folder.
  void TearDown() override {
    ProfileSetFile("");
    SetErrorFolder("");
  }
  // Each call rewrites the same file and sets its path again, which lets one test go through
  // several configurations. The section header is already there, so lines holds bare keys and may
  // open further sections. A failed ASSERT_TRUE leaves this helper but not the calling test.
  void Settings(const std::string& lines) {
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\n" + lines).c_str()));
  }
  testsupport::TempFolder dir_;
};

}  // namespace

TEST(ChannelDescriptionList, OverlappingStationsStayWithOneChannel) {
  // In each row the channel with fewer stations keeps the common ones, whichever comes first. For
  // 1-10 against 8-12 it is ten against five, so the second keeps 8 to 10. With equal sizes, as in
  // 1-3 against 3-5, the first channel keeps station 3.
  struct Case {
    const char* first;
    const char* second;
    const char* firstKeeps;
    const char* secondKeeps;
  } cases[] = {
      {"1-10", "5+6", "1 2 3 4 7 8 9 10", "5 6"},
      {"5+6", "1-10", "5 6", "1 2 3 4 7 8 9 10"},
      {"1-10", "8-12", "1 2 3 4 5 6 7", "8 9 10 11 12"},
      {"1-3", "3-5", "1 2 3", "4 5"},
      {"1+2+3", "3+4", "1 2", "3 4"},
      {"120-127", "127-127", "120 121 122 123 124 125 126", "127"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    ChannelDescriptionList list{Described("ЛК_1", (std::string("Tcpip(a/1) tk ") + c.first).c_str()),
                                Described("ЛК_2", (std::string("Tcpip(b/1) tk ") + c.second).c_str())};
    ResolveStationOverlaps(list);
    EXPECT_EQ(StationsText(list[0]), c.firstKeeps);
    EXPECT_EQ(StationsText(list[1]), c.secondKeeps);
  }
}

TEST(ChannelDescriptionList, DistributionNamesSourcesOfTargets) {
  ChannelDescriptionList list{Described("ЛК_1", "Tcpip(a/1) tk"), Described("ЛК_2", "Tcpip(b/1) tk"),
                              Described("ЛК_3", "Tcpip(c/1) tk"), Described("ЛК_4", "Tcpip(d/1) tk")};
  std::string error;
  // The syntax is source(target+target), with commas between groups. A target may itself be a
  // source: ЛК_3 receives from index 0 and feeds ЛК_4, which gets index 2. ЛК_1 is nobody's target
  // and stays at -1.
  ASSERT_TRUE(ParseDistributionList(list, "ЛК_1(ЛК_2+ЛК_3),ЛК_3(ЛК_4)", error)) << error;
  LinkDistributionSources(list);
  EXPECT_EQ(list[0].sourceIndex, -1);
  EXPECT_STREQ(list[1].sourceName, "ЛК_1");
  EXPECT_EQ(list[1].sourceIndex, 0);
  EXPECT_EQ(list[2].sourceIndex, 0);
  EXPECT_EQ(list[3].sourceIndex, 2);

  const std::string h = "Ошибка [настройка] ЛК.Рассылка=";
  // The mark between slashes tells the faults apart: a target named twice, even under different
  // sources, an unknown source, or an unknown target. Broken syntax has no mark and quotes the
  // first name. An empty text and empty brackets are accepted.
  struct Case {
    const char* text;
    std::string error;  // empty: accepted
  } cases[] = {
      {"", ""},
      {"ЛК_1()", ""},
      {"ЛК_1(ЛК_2)", ""},
      {"ЛК_1(ЛК_2+ЛК_2)", h + "/рр/ЛК_2?"},
      {"ЛК_1(ЛК_2),ЛК_3(ЛК_2)", h + "/рр/ЛК_2?"},
      {"ЛК_9(ЛК_2)", h + "/?/ЛК_9?"},
      {"ЛК_1(ЛК_9)", h + "/>=/ЛК_9?"},
      {"ЛК_1+ЛК_2", h + "ЛК_1?"},
      {"ЛК_1(ЛК_2", h + "ЛК_1?"},
  };
  for (const auto& c : cases) {
    // Parsing records sources in the list, and a target may have only one, so reusing a list would
    // let one row affect the next.
    ChannelDescriptionList fresh{Described("ЛК_1", "Tcpip(a/1) tk"), Described("ЛК_2", "Tcpip(b/1) tk"),
                                 Described("ЛК_3", "Tcpip(c/1) tk")};
    // Accepted rows expect an empty text, so nothing may remain from the row before.
    error.clear();
    EXPECT_EQ(ParseDistributionList(fresh, c.text, error), c.error.empty()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(ChannelDescriptionList, SerialLinesComeFirstAndOnePortAgrees) {
  ChannelDescriptionList list{Described("ЛК_0", "Tcpip(a/1) tk"), Described("ЛК_9", "COM2 9600 N 8 1 IRQ3 tk"),
                              Described("ЛК_5", "COM1 9600 N 8 1 IRQ3 tk"),
                              Described("ЛК_1", "COM2 9600 N 8 1 IRQ3 tk")};
  SortChannelDescriptions(list);
  std::vector<std::string> keys;
  for (const auto& d : list) keys.push_back(d.keyName);
  // Serial lines are ordered by port and then by key, so COM1 with ЛК_5 precedes COM2 with ЛК_1
  // and ЛК_9. The network channel goes last although its key is the smallest.
  EXPECT_EQ(keys, (std::vector<std::string>{"ЛК_5", "ЛК_1", "ЛК_9", "ЛК_0"}));
  EXPECT_TRUE(SharedSerialPortsAgree(list));
  list.push_back(Described("ЛК_7", "COM2 19200 N 8 1 IRQ3 tk"));
  // Sorting again puts the new COM2 entry beside the other two before their speeds are compared.
  SortChannelDescriptions(list);
  EXPECT_FALSE(SharedSerialPortsAgree(list));
  // Equal line settings are not enough: two protocols on one port also disagree.
  ChannelDescriptionList protocols{Described("ЛК_1", "COM2 9600 N 8 1 IRQ3 tk"),
                                   Described("ЛК_2", "COM2 9600 N 8 1 IRQ3 neva")};
  EXPECT_FALSE(SharedSerialPortsAgree(protocols));
}

TEST_F(ChannelDescriptionSettings, TheLoaderReadsOnlyDescriptionKeys) {
  // ЛКX carries a valid serial description, so reading it by mistake would show up as a third
  // channel. The file lists ЛК_2 first, but the serial ЛК leads after loading.
  Settings(
      "Режим=управление\r\nЛКX=COM9 9600 N 8 1 IRQ3 tk\r\nЛК.ВнешнийТренажер=1\r\n"
      "ЛК_2=Tcpip(REMOTE=10.1.2.3/4001) trakt 1-10\r\nЛК=COM3 9600 N 8 1 IRQ4 neva 8-12\r\n"
      "ЛК.Рассылка=ЛК_2(ЛК)\r\n");
  ChannelDescriptionList list;
  int status = 0, repeat = 0;
  LoadChannelDescriptions(list, status, repeat);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(repeat, 0);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_STREQ(list[0].keyName, "ЛК");
  EXPECT_STREQ(list[1].keyName, "ЛК_2");
  // The range of 10 gives up the common run.
  EXPECT_EQ(StationsText(list[0]), "8 9 10 11 12");
  EXPECT_EQ(StationsText(list[1]), "1 2 3 4 5 6 7");
  // The index refers to the sorted list, where ЛК_2 has moved to position 1.
  EXPECT_EQ(list[0].sourceIndex, 1);

  // The value "повтор" empties the whole list, the valid neighbours included, and is reported
  // through status -1 and repeat 1.
  Settings("ЛК_1=COM3 9600 N 8 1 IRQ4 neva\r\nЛК_2=повтор\r\nЛК_3=Tcpip(a/1)\r\n");
  LoadChannelDescriptions(list, status, repeat);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(status, -1);
  EXPECT_EQ(repeat, 1);

  // Only status is reset by hand; repeat still holds 1 from the previous load, so its 0 below must
  // come from the loader.
  status = 0;
  Settings("Режим=управление\r\n");
  LoadChannelDescriptions(list, status, repeat);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(repeat, 0);
}

TEST_F(ChannelDescriptionSettings, ALongDistributionSettingIsReadWhole) {
  // Nineteen targets of 27-byte names take more than the first 513 bytes.
  std::string lines, targets;
  for (int i = 0; i < 20; ++i) {
    // Starting at 10 keeps every number two digits long, so sorting by key matches numeric order
    // and the source stays at index 0.
    std::string key = "ЛК_канал_номер_" + std::string(10, 'a') + std::to_string(10 + i);
    lines += key + "=Tcpip(h" + std::to_string(i) + "/1) tk\r\n";
    if (i) targets += (targets.empty() ? "" : "+") + key;
  }
  Settings(lines + "ЛК.Рассылка=ЛК_канал_номер_" + std::string(10, 'a') + "10(" + targets + ")\r\n");
  ChannelDescriptionList list;
  int status = 0, repeat = 0;
  LoadChannelDescriptions(list, status, repeat);
  ASSERT_EQ(list.size(), 20u);
  for (size_t i = 1; i < list.size(); ++i) EXPECT_EQ(list[i].sourceIndex, 0) << list[i].keyName;
}

TEST_F(ChannelDescriptionSettings, WrongSettingsStopTheProgram) {
  struct Case {
    const char* settings;
    const char* message;
  } cases[] = {
      {"ЛК_1=COM2 9600 N 8 1 IRQ3 tk\r\nЛК_2=COM2 19200 N 8 1 IRQ3 tk\r\n", "uart_cfg"},
      {"ЛК_1=COM2 9600 N 8 1\r\n", "_1=IRQ\\?"},
      {"ЛК_1=Tcpip(a/1)\r\nЛК.Рассылка=ЛК_1(ЛК_1+ЛК_1)\r\n", "=/[^/]+/[^ ]*_1\\?"},
  };
  for (const auto& c : cases) {
    // Written before the child is started, which then inherits the settings path.
    Settings(c.settings);
    EXPECT_EXIT(
        {
          InstallCrashHandlers();
          ChannelDescriptionList list;
          int status = 0;
          int repeat = 0;
          LoadChannelDescriptions(list, status, repeat);
        },
        StoppedByTheFatalStop, c.message)
        << c.settings;
  }
}

TEST_F(ChannelDescriptionSettings, ControlDurationsAreSecondsOrMilliseconds) {
  Settings(
      "Режим=управление\r\n[управление]\r\nП1=3\r\nП2=250ms\r\nП3=0\r\nП4=x\r\nП5=999\r\nП6=20 ms\r\nП7=-5ms\r\n"
      "П8=99999999999999\r\n");
  // The arguments after the key are the fallback and the limits in milliseconds. A bare number
  // means seconds, so 3 gives 3000 and 999 gives 999000, above 60000, hence 77. A missing key, a
  // non-number, a negative or an overlong value also fall back.
  struct Case {
    const char* key;
    long expected;
  } cases[] = {{"П1", 3000}, {"П2", 250}, {"П3", 77}, {"П4", 77}, {"П5", 77},
               {"П6", 77},   {"П7", 77},  {"П8", 77}, {"П9", 77}};
  for (const auto& c : cases) EXPECT_EQ(ReadControlDuration(c.key, 77, 50, 60000), c.expected) << c.key;
  // "20 ms" fell back above only because 20 is below the limit of 50; with a limit of 10 it is
  // read, blank included.
  EXPECT_EQ(ReadControlDuration("П6", 77, 10, 60000), 20);
}

TEST(ChannelDescriptionList, ProtocolDefaultsReachEveryDescription) {
  // The descriptions' own gaps meet the pauses: trakt takes the larger,
  // dialog its own when it has one.
  ChannelDescriptionList list{Described("ЛК_1", "Tcpip(a/1) trakt 1-2 зазор=150ms"),
                              Described("ЛК_2", "Tcpip(b/1) dialog 1-2 зазор=2"),
                              Described("ЛК_3", "COM1 9600 N 8 1 IRQ4 tk")};
  ChannelPauses pauses;
  pauses.trakt = 700;
  ApplyProtocolDefaults(list, false, pauses);
  // trakt has 150 of its own against a pause of 700, so 700 wins; dialog keeps its own 2 seconds
  // as 2000.
  EXPECT_EQ(list[0].gapMs, 700u);
  EXPECT_EQ(list[1].gapMs, 2000u);
  EXPECT_EQ(list[2].timing1, 1000u);
  EXPECT_EQ(list[2].timing2, 31000u);
}
