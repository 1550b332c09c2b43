// The real program on the sample against field equipment: a serial peer
// (tools/fieldpeer) sends scripted Neva telesignal words to a lamp and a
// switch of a composition whose switches have telesignal bits, the black box
// records them and the model memory is written at two game moments a
// minute apart; then a fresh program replays that black box with
// "ЛК=повтор" and "Начало=<StartBbx>", no peer, and writes the memory at
// the same moments: both pairs are equal byte for byte. The game runs ten
// times real speed, so each run takes seconds.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/process.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The settings with the lines of `drop` (by their starts) removed and
// `add` put after the line `after`; CRLF as the sample writes them.
void EditSettings(const fs::path& ini, const std::vector<std::string>& drop, const std::string& after,
                  const std::string& add) {
  const std::string text = ReadFile(ini);
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(at, end - at);
    bool keep = true;
    for (const std::string& d : drop)
      if (line.compare(0, d.size(), d) == 0) keep = false;
    if (keep) out += line;
    if (line.compare(0, after.size(), after) == 0) out += add;
    at = end;
  }
  WriteFile(ini, out);
}

class BlackBoxRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::CopySample(record_));
    testsupport::LinkProgram(VEL_PROGRAM, dir_ / "bin");
    ASSERT_TRUE(testsupport::ReplaceSettingLine(record_ / "ambrin.ini", "Время=x1", "Время=x10"));
    ASSERT_TRUE(testsupport::ReplaceSettingLine(record_ / "ambrin.ini", "Имитация=вкл", "Имитация=выкл"));
    // Березино's switches 1 and 2 get telesignal bits of subscriber 1,
    // word 0: bits 10-11 and 12-13. Their start states are not zero, so
    // the channels' start-up pass reports them, and the replay must meet
    // the memory that pass left.
    const fs::path polygon = record_ / "polygon" / "polygon.txt";
    std::string text = ReadFile(polygon);
    for (const auto& [object, start] : {std::pair{"1", "10"}, std::pair{"2", "12"}}) {
      const std::string line = std::string("  object ") + object + " type=2 nature=4 bits=2 ";
      // The polygon's text is UTF-8, this file's literals the settings' 1251.
      const size_t at = text.find(line, text.find(reinterpret_cast<const char*>(u8"station Березино")));
      ASSERT_NE(at, std::string::npos) << line;
      text.insert(at + line.size(), std::string("group=0 start=") + start + " ");
    }
    WriteFile(polygon, text);
    const plat::CapturedRun built = testsupport::RunTool({VEL_MKCOMPOSITION, polygon.string(), record_.string()});
    ASSERT_TRUE(built.Succeeded()) << built.out << built.err;
  }

  plat::CapturedRun RunVel(const fs::path& folder, int seconds) {
    plat::CaptureOptions options;
    options.workingFolder = folder;
    options.environment = testsupport::VelEnvironment(dir_.path());
    return testsupport::RunTool({(dir_ / "bin" / "vel").string(), "/I=" + (folder / "ambrin.ini").string(),
                                 "--run-seconds=" + std::to_string(seconds)},
                                options, 120000);
  }

  testsupport::TempFolder dir_{"blackbox-run"};
  fs::path record_ = dir_ / "record";
  fs::path replay_ = dir_ / "replay";
};

TEST_F(BlackBoxRun, TheReplaySetsTheSameModelMemoryAsTheRecording) {
  if (!testsupport::OnPath("socat")) GTEST_SKIP() << "no socat for the serial line's pseudo-terminal pair";
  // The serial line ЛК_1 on COM3: a pseudo-terminal pair, the program's end
  // linked as COM3 in its folder, the Neva peer on the other. Березино's
  // lamp +1 (subscriber 1, word 0, bit 0) and switch 1's bit 11 are set
  // before the first moment (08:00:40, 4 s into the run); the lamp is
  // cleared and the switch turned to bit 10 before the second (08:01:40,
  // 10 s in); switch 2's bits stay clear. Each word goes twice, in case
  // the port opens late.
  const fs::path com = record_ / "COM3", peerEnd = dir_ / "COM3.peer";
  plat::CapturedProcess pair;
  ASSERT_TRUE(pair.Start({"socat", "pty,raw,echo=0,link=" + com.string(), "pty,raw,echo=0,link=" + peerEnd.string()}));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return fs::exists(com) && fs::exists(peerEnd); },
                                     "socat's pseudo-terminal pair " + com.string()));
  WriteFile(dir_ / "com3.script",
            "wait 2500\n01 08 10 00\nwait 700\n01 08 10 00\nwait 2800\n00 04 10 00\nwait 700\n00 04 10 00\n");
  // Against field equipment there is no lesson: neither its trains nor its
  // fault at 08:01:00, which a simulation step would set on its own.
  EditSettings(record_ / "ambrin.ini", {"файл_поезда=", "неисправности="}, "[настройка]",
               "ЛК_1=COM3 9600 N 8 1 IRQ4 neva 1-1\r\n");
  EditSettings(record_ / "ambrin.ini", {}, "[отладка]", "СнимкиПамятиМодели=08:00:40,08:01:40\r\n");

  // The peer's words are timed from the program's start (its event
  // protocol written), not from before its loading, which a slow machine
  // stretches past the first moment.
  plat::CapturedProcess vel;
  {
    plat::CaptureOptions options;
    options.workingFolder = record_;
    options.environment = testsupport::VelEnvironment(dir_.path());
    ASSERT_TRUE(vel.Start({(dir_ / "bin" / "vel").string(), "/I=" + (record_ / "ambrin.ini").string(),
                           "--run-seconds=12"},
                          options));
  }
  ASSERT_TRUE(testsupport::WaitUntil([&] { return fs::exists(record_ / "protocols" / "system.pro") || !vel.Running(); },
                                     "the recording program's start (its event protocol)"));
  plat::CapturedProcess peer;
  ASSERT_TRUE(peer.Start({VEL_FIELDPEER, "--pty=" + peerEnd.string(), "--script=" + (dir_ / "com3.script").string(),
                          "--seconds=30"}));
  const plat::CapturedRun recording = vel.Finish(120000);
  const std::string peerLog = peer.Finish(40000).out;
  pair.Signal(SIGTERM);
  pair.Finish(10000);
  ASSERT_EQ(recording.end.exitCode, 0) << recording.out << recording.err;
  const fs::path box = record_ / "protocols" / "system.bbx";
  ASSERT_TRUE(fs::exists(box)) << peerLog;
  const std::string first = ReadFile(record_ / "protocols" / "memory-080040.bin");
  const std::string second = ReadFile(record_ / "protocols" / "memory-080140.bin");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second) << "the frames between the moments changed the memory\n" << peerLog;
  // A bound switch whose bits bring the field's 0x80 settles in the redraw
  // pass. Looping on it until the pass's guard left whichever byte the
  // guard's count ended on (so the replay met another one) and handled no
  // element after it.
  const std::string looping = "Начало борьбы с зацикливанием";
  EXPECT_EQ(ReadFile(record_ / "system.dbg").find(looping), std::string::npos);

  // The replay: a copy of the folder with its black box, no channel.
  fs::create_directories(replay_ / "protocols");
  for (const auto& entry : fs::directory_iterator(record_))
    if (entry.is_regular_file() && !entry.is_symlink()) fs::copy_file(entry.path(), replay_ / entry.path().filename());
  fs::copy_file(box, replay_ / "protocols" / "system.bbx");
  EditSettings(replay_ / "ambrin.ini", {"ЛК_", "Начало="}, "[настройка]", "Начало=<StartBbx>\r\nЛК=повтор\r\n");
  const plat::CapturedRun replayed = RunVel(replay_, 12);
  ASSERT_EQ(replayed.end.exitCode, 0) << replayed.out << replayed.err;
  EXPECT_EQ(ReadFile(replay_ / "system.dbg").find(looping), std::string::npos);
  EXPECT_EQ(ReadFile(replay_ / "protocols" / "memory-080040.bin"), first);
  EXPECT_EQ(ReadFile(replay_ / "protocols" / "memory-080140.bin"), second);
}

}  // namespace
