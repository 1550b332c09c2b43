// The real program on the sample with the recording channel's field side
// (tools/fakechannel): the dispatcher's code word of Березино's entry route
// Ч sets the route in the simulating workstation, and a workstation against
// field equipment records the same command in "tu.pro" and sends its code
// word on the station's Neva channel, a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "qzlib/ByteImage.h"
#include "qzlib/EventPro.h"
#include "testsupport/protocol.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"
#include "qzlib/Packed.h"

namespace {

namespace fs = std::filesystem;

using testsupport::ReplaceSettingLine;

class TelecontrolRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::CopySample(sample_));
    testsupport::LinkProgram(VEL_PROGRAM, dir_ / "bin");
    // [настройка] "Время" = "x10": the game runs ten times real speed.
    ASSERT_TRUE(ReplaceSettingLine(sample_ / "ambrin.ini", "\xC2\xF0\xE5\xEC\xFF=x1", "\xC2\xF0\xE5\xEC\xFF=x10"));
  }

  // Runs vel for `seconds` with the fake on the channel, which sends the
  // route Ч's code word a second after vel connected; the fake's output.
  std::string RunWithChannel(int seconds) {
    const std::string socket = (dir_ / "channel.sock").string();
    plat::CapturedProcess fake;
    EXPECT_TRUE(fake.Start({VEL_FAKECHANNEL, socket, "--send=1:0x2C7", "--after=1000", "--seconds=120"}));
    testsupport::WaitUntil([&] { return fs::exists(socket); }, "the fake channel's socket " + socket);
    plat::CaptureOptions options;
    options.workingFolder = sample_;
    options.environment = testsupport::VelEnvironment(dir_.path());
    options.environment->push_back("VEL_RECORDING_CHANNEL=" + socket);
    const plat::CapturedRun run = testsupport::RunTool(
        {(dir_ / "bin" / "vel").string(), "/I=" + (sample_ / "ambrin.ini").string(),
         "--run-seconds=" + std::to_string(seconds)},
        options, 180000);
    EXPECT_EQ(run.end.exitCode, 0) << run.out << run.err;
    return fake.Finish(30000).out;
  }

  // The sections of Березино occupied in the protocol ("Занят путь", 41).
  std::set<uint32_t> OccupiedSections() const {
    std::set<uint32_t> out;
    DiskLoop protocol;
    if (protocol.Open((sample_ / "protocols" / "system.pro").string(), "QZ SystemPro", 48 * 3600) != 0) return out;
    for (const EventRecord& r : testsupport::ProtocolRecords(protocol))
      if (r.body.kind == kEventStateChange && r.body.code == 41 && r.body.station == 1 && (r.body.flags & 1))
        out.insert(qz::Value(r.body.object));
    protocol.Close();
    return out;
  }

  testsupport::TempFolder dir_{"telecontrol-run"};
  fs::path sample_ = dir_ / "sample";
};

// Without a route the through train waits at the closed entry signal Ч
// with the placed sections and Ч3П occupied, four in all
// (SampleRun.TheThroughTrainRunsBlockByBlockUpToTheClosedEntrySignal). The
// word sets the route and opens Ч: the train runs on into the station, so
// at least its first section, 4СП, is occupied too.
TEST_F(TelecontrolRun, TheDispatchersCodeWordSetsTheEntryRoute) {
  const std::string fake = RunWithChannel(15);
  EXPECT_NE(fake.find("sent to station 1 the code word 0x0002C7"), std::string::npos) << fake;
  EXPECT_GE(OccupiedSections().size(), 5u);
  // The executed command with its channel is traced; it is no error.
  const std::string executed = "\xEA\xEE\xEC\xE0\xED\xE4\xE0 \xD7 \xF1\xF2\xE0\xED\xF6\xE8\xE8 1";
  EXPECT_NE(testsupport::ReadFile(sample_ / "system.dbg").find(executed), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(dir_ / "bin" / "serious.err").find(executed), std::string::npos);
  EXPECT_FALSE(fs::exists(sample_ / "protocols" / "tu.pro")) << "a simulated command is not recorded";
}

// [настройка] "Имитация" off: field equipment. The lesson is the
// simulation's and stays out.
TEST_F(TelecontrolRun, AgainstFieldEquipmentTheCommandIsRecordedAndSent) {
  const fs::path ini = sample_ / "ambrin.ini";
  ASSERT_TRUE(ReplaceSettingLine(ini, "\xC8\xEC\xE8\xF2\xE0\xF6\xE8\xFF=\xE2\xEA\xEB", "\xC8\xEC\xE8\xF2\xE0\xF6\xE8\xFF=\xE2\xFB\xEA\xEB"));
  std::string text = testsupport::ReadFile(ini);
  const std::string lesson = "\xF4\xE0\xE9\xEB_\xEF\xEE\xE5\xE7\xE4\xE0=";
  const size_t at = text.find(lesson);
  ASSERT_NE(at, std::string::npos);
  text.erase(at, text.find('\n', at) + 1 - at);
  testsupport::WriteFile(ini, text);

  // Station 1 has a field channel: a Neva line on COM3, a pseudo-terminal
  // whose other end the test reads while the program runs.
  ASSERT_TRUE(ReplaceSettingLine(ini, "[настройка]", "[настройка]\r\nЛК_1=COM3 9600 N 8 1 IRQ4 neva 1-1"));
  int master = -1, slave = -1;
  char name[128] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fs::create_symlink(name, sample_ / "COM3");
  std::atomic<bool> done{false};
  std::string onLine;
  std::thread peer([&] {
    char buffer[256];
    while (!done) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 100) == 1) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) onLine.append(buffer, static_cast<size_t>(n));
      }
    }
  });
  const std::string fake = RunWithChannel(6);
  done = true;
  peer.join();
  ::close(slave);
  ::close(master);
  // The command left on the station's channel as its code word, the last
  // byte with bit 7 set, and not on the recording channel.
  EXPECT_NE(onLine.find(std::string("\xC7\x02\x00\x80", 4)), std::string::npos) << onLine.size() << " bytes";
  EXPECT_EQ(fake.find("received for station 1"), std::string::npos) << fake;
  const std::string pro = testsupport::ReadFile(sample_ / "protocols" / "tu.pro");
  ASSERT_EQ(pro.size(), 19u);
  qz::ByteReader r(pro);
  EXPECT_EQ(r.I32(), 19);
  r.Skip(4);
  EXPECT_EQ(r.I16(), 1);
  EXPECT_EQ(r.U8(), 10);
  EXPECT_EQ(std::string(r.View(3)), "\x01\x01\x0A");
  // The run's end traces the protocol's line of the command as the
  // protocol view reads it: its display name and code.
  const std::string trace = testsupport::ReadFile(sample_ / "system.dbg");
  const size_t line = trace.find("Протокол ТУ: ");
  ASSERT_NE(line, std::string::npos) << trace.size();
  const std::string traced = trace.substr(line, trace.find('\n', line) - line);
  EXPECT_NE(traced.find("\"Маршрут Ч на IIП\""), std::string::npos) << traced;
}

}  // namespace
