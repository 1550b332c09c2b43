// A networked game over real sockets, in a network namespace of the test's
// own: the nx_pupil tool is the pupil's workstation of the role "ДСП_1"
// (Березино's station duty officer, role type 2) on the sample, at
// 127.0.0.2. Its server is the real program on the sample with "Имитация"
// = "сервер 0", or the test itself on a raw socket where the pupil's own
// bytes and the time messages are the point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Net/ClientRights.h"
#include "Net/StationSlices.h"
#include "peer_process.h"
#include "platform/process.h"
#include "raw_connection.h"
#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReplaceSettingLine;

constexpr uint16_t kServerPort = 9876, kPupilPort = 9877, kStrangerPort = 9880;
constexpr int32_t kBerezino = 12340, kOzernaya = 12350;
constexpr uint32_t kModelFlags = 0x2;  // the peer exchange's model bit

void Append(const fs::path& ini, const std::string& lines) {
  testsupport::WriteFile(ini, testsupport::ReadFile(ini) + lines);
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < line.size()) {
    const size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) out.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

int Number(const std::string& line, size_t word) {
  const std::vector<std::string> w = Words(line);
  return word < w.size() ? std::atoi(w[word].c_str()) : -1;
}

std::string Word(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

template <class T>
T At(const std::string& bytes, size_t offset) {
  T value{};
  if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// The payload of sub-kind 33 of the route command "=Ч" of Березино, laid
// out field by field: ESR code, the station's flag word (515 in the
// sample), press 1, gate 1, extra 1, the text without its station byte, its
// zero and the spare zero.
std::string RouteCommandPayload() {
  std::string p;
  for (int32_t word : {kBerezino, 515, 1, 1, 1}) p.append(reinterpret_cast<const char*>(&word), 4);
  return p + std::string("=Ч") + '\0' + '\0';
}

class PupilWorkstation : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnterPrivateNetwork()) GTEST_SKIP() << "needs a network namespace of its own (root)";
    ASSERT_TRUE(testsupport::CopySample(pupil_));
    const fs::path ini = pupil_ / "ambrin.ini";
    ASSERT_TRUE(ReplaceSettingLine(ini, "Имитация=вкл", "Имитация=клиент"));
    ASSERT_TRUE(ReplaceSettingLine(ini, "роль=Преподаватель", "роль=ДСП_1\r\nтип_роли=2"));
    Append(ini, "[СвязьГИД]\r\nПорт_Обмена=" + std::to_string(kPupilPort) + "\r\nЛокальныйАдрес=" +
                    std::to_string(kPupilPort) + ":127.0.0.2\r\nИзвестныйАдрес_1=TRN>" +
                    std::to_string(kServerPort) + ":127.0.0.1\r\nLRUList=1\r\nотладка=да\r\n");
  }

  void StartPupil() {
    pupil = std::make_unique<nxtest::PeerProcess>(
        std::vector<std::string>{NX_PUPIL_TOOL, pupil_.string(), "127.0.0.1"});
    const auto started = pupil->Wait("STARTED", 30000);
    ASSERT_TRUE(started.has_value()) << "the pupil did not start";
    ASSERT_EQ(*started, "STARTED " + std::to_string(kPupilPort));
  }

  // The station lines the pupil printed: number -> (code, first, last).
  struct StationSlice {
    int code = 0, first = 0, last = 0;
  };
  std::vector<StationSlice> Stations() {
    std::vector<StationSlice> out;
    for (const std::string& l : pupil->Collect("STATION", 0))
      out.push_back({Number(l, 2), Number(l, 3), Number(l, 4)});
    return out;
  }

  // The pupil's byte of a named object of station `station`.
  int State(const std::string& name, int station) {
    pupil->SkipSeen();
    pupil->Say("state " + name + " " + std::to_string(station));
    const auto line = pupil->Wait("STATE " + name, 5000);
    return line ? Number(*line, 2) : -1;
  }

  testsupport::TempFolder dir_{"pupil-workstation"};
  fs::path pupil_ = dir_ / "pupil";
  std::unique_ptr<nxtest::PeerProcess> pupil;
};

// The real program serves the game.
class PupilOfTheProgram : public PupilWorkstation {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PupilWorkstation::SetUp());
    if (IsSkipped()) return;
    ASSERT_TRUE(testsupport::CopySample(server_));
    testsupport::LinkProgram(VEL_PROGRAM, dir_ / "bin");
    const fs::path ini = server_ / "ambrin.ini";
    ASSERT_TRUE(ReplaceSettingLine(ini, "Имитация=вкл", "Имитация=сервер 0"));
    Append(ini, "[СвязьГИД]\r\nПорт_Обмена=" + std::to_string(kServerPort) + "\r\nотладка=да\r\n");
    ASSERT_NO_FATAL_FAILURE(PrepareServer());
    plat::CaptureOptions options;
    options.workingFolder = server_;
    options.environment = testsupport::VelEnvironment(dir_ / "server-home");
    ASSERT_TRUE(server.Start({(dir_ / "bin" / "vel").string(), "/I=" + ini.string(), "--run-seconds=45"}, options));
  }
  void TearDown() override {
    if (server.Running()) server.Finish(100);
  }
  // Changes to the server's copy of the sample before it starts.
  virtual void PrepareServer() {}
  // The server's peer-exchange trace, once it has ended by itself.
  std::string ServerTrace() {
    const plat::CapturedRun run = server.Finish(120000);
    EXPECT_EQ(run.end.exitCode, 0) << run.out << run.err;
    return testsupport::ReadFile(server_ / "NxOutput.dbg");
  }

  fs::path server_ = dir_ / "server";
  plat::CapturedProcess server;
};

TEST_F(PupilOfTheProgram, RightsSlicesCommandsAndTimeBetweenTheServerAndItsPupil) {
  ASSERT_NO_FATAL_FAILURE(StartPupil());
  const std::vector<StationSlice> stations = Stations();
  ASSERT_EQ(stations.size(), 2u);
  ASSERT_EQ(stations[0].code, kBerezino);
  ASSERT_EQ(stations[1].code, kOzernaya);

  // Both stations start under the dispatcher (control mode 3), which the
  // duty officer's role type does not fit: its control key gives the view
  // and the control role only.
  const auto first = pupil->Wait("RIGHTS", 40000);
  ASSERT_TRUE(first.has_value()) << "no client information from the server";
  EXPECT_EQ(*first, "RIGHTS 17 0");
  // Then one slice per station it views, whole: Березино only.
  const auto slice = pupil->Wait("SLICE", 10000);
  ASSERT_TRUE(slice.has_value());
  EXPECT_EQ(Number(*slice, 1), kBerezino) << *slice;
  EXPECT_EQ(Number(*slice, 2), 0) << *slice;
  EXPECT_EQ(Number(*slice, 3), stations[0].last - stations[0].first + 1) << *slice;
  EXPECT_EQ(Number(*slice, 6), 3) << *slice;
  EXPECT_EQ(Number(*slice, 7), 0) << "the whole station, marked without flags: " << *slice;

  // The commands, in turn: the pupil's through its command road, a
  // stranger's with the same bytes on a connection of its own.
  nxtest::RawPeer stranger;
  ASSERT_TRUE(stranger.ConnectFrom("127.0.0.3", kServerPort));
  ASSERT_TRUE(stranger.Write(nxtest::Identify(kStrangerPort, kModelFlags)));
  const int closed = State("Ч", 1);
  ASSERT_GE(closed, 0);
  struct Case {
    const char* what;
    std::string line;  // to the pupil; empty: the stranger sends the route command
    bool opens;        // the entry signal Ч in the pupil's next slices
  } cases[] = {
      {"the control role alone sets no route", "command =Ч 1 1", false},
      {"a peer without a row of its own runs nothing", "", false},
      {"no rights on Озёрная", "command =Н 2 1", false},
      {"the control role asks for the duty officer's control", "command РУ_ 1 1", false},
      {"the duty officer's control sets the route", "command =Ч 1 1", true},
  };
  uint32_t strangerNumber = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pupil->SkipSeen();
    if (c.line.empty()) {
      ASSERT_TRUE(stranger.Write(nxtest::Frame(2, strangerNumber++, "\x21" + RouteCommandPayload())));
    } else {
      pupil->Say(c.line);
      EXPECT_TRUE(pupil->Wait("COMMAND taken", 5000).has_value());
    }
    if (c.opens) {
      int now = closed;
      for (int i = 0; i < 40 && now == closed; ++i) {
        pupil->Wait("SLICE", 500);
        now = State("Ч", 1);
      }
      EXPECT_NE(now, closed) << "the route's slice did not come";
    } else {
      pupil->Collect("", 2000);
      EXPECT_EQ(State("Ч", 1), closed);
    }
  }
  // The control mode 2 moved the duty officer's rights to the control.
  const std::vector<std::string> rights = pupil->Collect("RIGHTS", 0);
  EXPECT_EQ(rights.back(), "RIGHTS 19 0");
  const std::vector<std::string> slices = pupil->Collect("SLICE", 0);
  // What the redraw pass marked carries the server's number boards' data
  // after the slice's bytes, and the pupil's boards take them.
  std::vector<std::string> marked;
  std::copy_if(slices.begin(), slices.end(), std::back_inserter(marked),
               [](const std::string& l) { return Number(l, 7) == 1; });
  ASSERT_FALSE(marked.empty()) << "no slice of the redraw pass carried the number boards";
  const std::vector<std::string> boards = pupil->Collect("BOARDS", 0);
  ASSERT_FALSE(boards.empty());
  EXPECT_GT(Number(marked.back(), 8), 0) << "the sample's train-number boards hold texts: " << marked.back();
  EXPECT_EQ(Number(boards.back(), 1), Number(marked.back(), 8)) << boards.back() << " after " << marked.back();
  EXPECT_TRUE(std::none_of(slices.begin(), slices.end(),
                           [](const std::string& l) { return Number(l, 1) == kOzernaya; }))
      << "a slice of Озёрная";

  // The game time: one message for every game second, each second once.
  const std::vector<std::string> times = pupil->Collect("TIME", 0);
  EXPECT_GE(times.size(), 3u);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GT(Number(times[i], 1), Number(times[i - 1], 1)) << times[i];

  pupil.reset();
  const std::string trace = ServerTrace();
  const std::string pupilText = std::to_string(kPupilPort) + ":127.0.0.2";
  for (const std::string& line : {
           "Команда \"=Ч\" от " + pupilText + " для станции 12340 отвергнута: нет прав управления",
           "Команда \"=Ч\" от " + std::to_string(kStrangerPort) +
               ":127.0.0.3 отвергнута: рабочее место не подключено к занятию",
           "Команда \"=Н\" от " + pupilText + " для станции 12350 отвергнута: нет прав управления",
           "Команда \"=Ч\" от " + pupilText + " для станции 12340 выполняется под номером рабочего места 2",
       })
    EXPECT_NE(trace.find(line), std::string::npos) << line;
}

// The teacher's scenario inputs of the sample's minute 08:01, one to each
// station, on a server whose game starts at 08:00:30, so that they fall due
// once the pupil has its rights.
class PupilOfTheProgramWithInputs : public PupilOfTheProgram {
 protected:
  void PrepareServer() override {
    const fs::path ini = server_ / "ambrin.ini";
    ASSERT_TRUE(ReplaceSettingLine(ini, "Начало=02.09.2024 08:00:00", "Начало=02.09.2024 08:00:30"));
    testsupport::WriteFile(server_ / "lesson" / "inputs.txt",
                           "{02.09.24 08:01,5,ТКС,2[Закрыт перегон на Березино]}\r\n"
                           "{02.09.24 08:01,5,ТКС,1[Неисправность рельсовой цепи 4СП: участок занят без поезда]}\r\n");
  }
};

// A scenario input's text reaches the pupil who views its station as the
// box the teacher sees; the input of a station it does not view does not.
TEST_F(PupilOfTheProgramWithInputs, AScenarioInputsTextIsShownToThePupilWhoViewsItsStation) {
  ASSERT_NO_FATAL_FAILURE(StartPupil());
  const auto rights = pupil->Wait("RIGHTS", 40000);
  ASSERT_TRUE(rights.has_value()) << "no client information from the server";
  EXPECT_EQ(*rights, "RIGHTS 17 0") << "Березино viewed, Озёрная not";
  const auto shown = pupil->Wait("BOX Сработала вводная", 40000);
  ASSERT_TRUE(shown.has_value()) << "the input's text did not reach the pupil";
  EXPECT_EQ(*shown, "BOX Сработала вводная|Неисправность рельсовой цепи 4СП: участок занят без поезда");
  const std::vector<std::string> inputs = pupil->Collect("BOX Сработала вводная", 3000);
  EXPECT_EQ(inputs.size(), 1u) << inputs.back();

  pupil.reset();
  ServerTrace();  // the server has ended and written its debug trace
  const std::string teacher = testsupport::ReadFile(server_ / "system.dbg");
  for (const char* text : {"Сработала вводная: Закрыт перегон на Березино",
                           "Сработала вводная: Неисправность рельсовой цепи 4СП: участок занят без поезда"})
    EXPECT_NE(teacher.find(text), std::string::npos) << "the teacher reads every input: " << text;
}

// The test plays the server: the pupil's client information, its command
// and the time messages it takes, byte by byte.
class PupilOfARawServer : public PupilWorkstation {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PupilWorkstation::SetUp());
    if (IsSkipped()) return;
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = nxtest::LoopbackAddress("127.0.0.1", kServerPort);
    ASSERT_EQ(bind(listener_, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener_, 4), 0);
  }
  void TearDown() override {
    if (listener_ >= 0) close(listener_);
  }
  // Takes the pupil's connection and identifies as the server.
  void AcceptPupil() {
    pollfd p{listener_, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 30000), 0) << "the pupil did not connect";
    server.Adopt(accept(listener_, nullptr, nullptr));
    ASSERT_TRUE(server.Write(nxtest::Identify(kServerPort, kModelFlags)));
  }
  // The pupil's data frames within `ms`, each numbered one acknowledged.
  std::vector<nxtest::RawPeer::Frame> Frames(uint32_t ms, size_t want = SIZE_MAX) {
    std::vector<nxtest::RawPeer::Frame> out;
    const uint32_t until = nxtest::Ms() + ms;
    for (int32_t left; out.size() < want && (left = int32_t(until - nxtest::Ms())) > 0;)
      for (const nxtest::RawPeer::Frame& f : server.Read(static_cast<uint32_t>(std::min(left, 100)))) {
        if (f.kind == kNxKindAck) continue;
        server.Write(nxtest::Ack(f.number));
        // A frame sent again comes with its number again.
        if (f.number <= highest_) continue;
        highest_ = f.number;
        if (f.kind == 2 && !f.data.empty() && out.size() < want) out.push_back(f);
      }
    return out;
  }
  // A model-exchange block or a time message from the server.
  void Send(uint32_t kind, const std::string& data) { ASSERT_TRUE(server.Write(nxtest::Frame(kind, number_++, data))); }

  int listener_ = -1;
  uint32_t number_ = 2;
  uint32_t highest_ = 0;
  nxtest::RawPeer server;
};

TEST_F(PupilOfARawServer, ThePupilSendsItsInformationUntilItsRightsComeThenItsCommands) {
  ASSERT_NO_FATAL_FAILURE(StartPupil());
  ASSERT_NO_FATAL_FAILURE(AcceptPupil());
  // Every 2 s: sub-kind 93, 1096 bytes of head and 9 per station.
  const std::vector<nxtest::RawPeer::Frame> infos = Frames(20000, 2);
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_GE(infos[1].at - infos[0].at, 1500u);
  for (const nxtest::RawPeer::Frame& f : infos) {
    const std::string& d = f.data;
    ASSERT_EQ(d.size(), 1u + 1096 + 2 * 9);
    EXPECT_EQ(d[0], '\x5D');
    EXPECT_EQ(d.substr(1, 6), std::string("ДСП_1") + '\0');
    EXPECT_EQ(At<int32_t>(d, 1 + 1088), 2) << "the role type of [сеть]";
    EXPECT_EQ(At<uint32_t>(d, 1 + 1092), 2u);
    EXPECT_EQ(At<int32_t>(d, 1 + 1096), kBerezino);
    EXPECT_EQ(At<int32_t>(d, 1 + 1100), 515);
    EXPECT_EQ(At<uint8_t>(d, 1 + 1104), 0xFF);
    EXPECT_EQ(At<int32_t>(d, 1 + 1105), kOzernaya);
    EXPECT_EQ(At<uint8_t>(d, 1 + 1113), 0xFF);
  }

  const std::vector<uint8_t> granted =
      PackClientInfo({"ДСП_1", "", 0, 2, {{kBerezino, 515, 0x13}, {kOzernaya, 515, 0x00}}});
  Send(2, "\x5D" + std::string(granted.begin(), granted.end()));
  const auto rights = pupil->Wait("RIGHTS", 10000);
  ASSERT_TRUE(rights.has_value());
  EXPECT_EQ(*rights, "RIGHTS 19 0");
  EXPECT_TRUE(Frames(3000).empty()) << "the rights came: no more client information";

  // The route command of Березино: the text without its station byte.
  pupil->Say("command =Ч 1 1");
  const std::vector<nxtest::RawPeer::Frame> commands = Frames(10000, 1);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].data, "\x21" + RouteCommandPayload());
  EXPECT_EQ(commands[0].data.size(), 1u + 2 + 22);

  // Text blocks for the operator (sub-kind 100), shown in a box.
  const std::string caption = "Ошибка";
  struct Block {
    std::string packed;
    std::string box;
  } blocks[] = {
      {Word(1) + "Стрелка 4" + '\0' + caption + '\0', "Ошибка|Стрелка 4"},
      {Word(1) + '\0' + caption + '\0', "Ошибка|"},  // an empty text before its caption
      {Word(7) + "Стрелка 4" + '\0', ""},               // no such kind: nothing
  };
  for (const Block& b : blocks) {
    pupil->SkipSeen();
    Send(2, "\x64" + b.packed);
    const auto shown = pupil->Wait("BOX", b.box.empty() ? 2000 : 10000);
    if (b.box.empty())
      EXPECT_FALSE(shown.has_value()) << *shown;
    else
      EXPECT_EQ(shown.value_or("none"), "BOX " + b.box);
  }
}

TEST_F(PupilOfARawServer, TheServersTimeMessagesSetThePupilsClock) {
  ASSERT_NO_FATAL_FAILURE(StartPupil());
  ASSERT_NO_FATAL_FAILURE(AcceptPupil());
  ASSERT_FALSE(Frames(10000, 1).empty());
  auto time = [](uint32_t second, uint32_t speed, size_t size = 8) {
    std::string m(reinterpret_cast<const char*>(&second), 4);
    m.append(reinterpret_cast<const char*>(&speed), 4);
    m.resize(size, '\0');
    return m;
  };
  auto clock = [&] {
    pupil->SkipSeen();
    pupil->Say("clock");
    const auto line = pupil->Wait("CLOCK", 5000);
    return std::pair<int, int>{line ? Number(*line, 1) : -1, line ? Number(*line, 2) : -1};
  };
  struct Case {
    const char* what;
    std::string message;
    int second, speed;  // of the pupil's clock after it; -1: anything but the message's
  } cases[] = {
      {"a message of 7 bytes is dropped", time(30000, 1, 7), -1, -1},
      {"a speed above 10 is dropped", time(30000, 11), -1, -1},
      {"a time and speed are taken", time(40000, 1), 40000, 1},
      {"speed 0 pauses the clock", time(40100, 0), 40100, 0},
      {"speed 3 resumes it at 3", time(40101, 3), 40101, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pupil->SkipSeen();
    Send(4, c.message);
    const auto line = pupil->Wait("TIME", 10000);
    ASSERT_TRUE(line.has_value());
    if (c.second < 0) {
      EXPECT_NE(Number(*line, 1), 30000) << *line;
    } else {
      EXPECT_GE(Number(*line, 1), c.second) << *line;
      EXPECT_LE(Number(*line, 1), c.second + 1) << *line;
      EXPECT_EQ(Number(*line, 2), c.speed) << *line;
    }
  }
  // A paused clock stays; the same message again does nothing, though the
  // clock has moved on meanwhile.
  Send(4, time(40200, 0));
  ASSERT_TRUE(pupil->Wait("TIME", 10000).has_value());
  pupil->Collect("", 1500);
  EXPECT_EQ(clock(), (std::pair<int, int>{40200, 0}));
  Send(4, time(40300, 1));
  ASSERT_TRUE(pupil->Wait("TIME", 10000).has_value());
  int now = 40300;
  for (int i = 0; i < 40 && now == 40300; ++i) {
    pupil->Collect("", 100);
    now = clock().first;
  }
  ASSERT_GT(now, 40300) << "the clock does not run";
  Send(4, time(40300, 1));
  ASSERT_TRUE(pupil->Wait("TIME", 10000).has_value());
  EXPECT_GE(clock().first, now);

  pupil.reset();
  const std::string trace = testsupport::ReadFile(pupil_ / "NxOutput.dbg");
  size_t dropped = 0;
  const std::string line = "***TTT*** ОШИБКА ПРИ ПЕРЕДАЧЕ ВРЕМЕНИ";
  for (size_t at = 0; (at = trace.find(line, at)) != std::string::npos; ++at) ++dropped;
  EXPECT_EQ(dropped, 2u) << "the two dropped messages";
}

// Slices and rights come from the server's row alone: another peer on the
// server's host (its own port) is refused and the refusals are in the
// pupil's trace, while the same slice from the server is taken.
TEST_F(PupilOfARawServer, ASliceFromAPeerThatIsNotTheServerIsRefusedAndLogged) {
  ASSERT_NO_FATAL_FAILURE(StartPupil());
  ASSERT_NO_FATAL_FAILURE(AcceptPupil());
  ASSERT_FALSE(Frames(10000, 1).empty());
  const std::vector<uint8_t> granted =
      PackClientInfo({"ДСП_1", "", 0, 2, {{kBerezino, 515, 0x13}, {kOzernaya, 515, 0x00}}});
  Send(2, "\x5D" + std::string(granted.begin(), granted.end()));
  ASSERT_TRUE(pupil->Wait("RIGHTS", 10000).has_value());
  const std::vector<StationSlice> stations = Stations();
  ASSERT_FALSE(stations.empty());
  ASSERT_EQ(stations[0].code, kBerezino);
  const int before = State("Ч", 1);
  ASSERT_GE(before, 0);

  // Березино's whole slice with every byte other than Ч's.
  SliceHeader h;
  h.code = kBerezino;
  h.flags = 515;
  h.controlMode = 3;
  h.offset = 0;
  h.length = stations[0].last - stations[0].first + 1;
  const std::vector<uint8_t> head = PackSliceHeader(h);
  const std::string slice = "\x11" + std::string(head.begin(), head.end()) +
                            std::string(static_cast<size_t>(h.length), static_cast<char>(before ^ 0x01));

  nxtest::RawPeer other;
  ASSERT_TRUE(other.ConnectFrom("127.0.0.1", kPupilPort));
  ASSERT_TRUE(other.Write(nxtest::Identify(kStrangerPort, kModelFlags)));
  pupil->SkipSeen();
  ASSERT_TRUE(other.Write(nxtest::Frame(2, 2, slice)));
  ASSERT_TRUE(pupil->Wait("SLICE", 10000).has_value()) << "the other peer's slice did not arrive";
  EXPECT_EQ(State("Ч", 1), before);
  // Nor does it grant rights: the server's stay.
  const std::vector<uint8_t> more =
      PackClientInfo({"ДСП_1", "", 0, 2, {{kBerezino, 515, 0x13}, {kOzernaya, 515, 0x13}}});
  pupil->SkipSeen();
  ASSERT_TRUE(other.Write(nxtest::Frame(2, 3, "\x5D" + std::string(more.begin(), more.end()))));
  EXPECT_EQ(pupil->Wait("RIGHTS", 10000).value_or("none"), "RIGHTS 19 0");

  pupil->SkipSeen();
  Send(2, slice);
  ASSERT_TRUE(pupil->Wait("SLICE", 10000).has_value());
  EXPECT_EQ(State("Ч", 1), before ^ 0x01);
  // The trace is whole once the pupil has ended.
  pupil.reset();
  const std::string trace = testsupport::ReadFile(pupil_ / "NxOutput.dbg");
  EXPECT_NE(trace.find("Срез станции от " + std::to_string(kStrangerPort) + ":127.0.0.1 отвергнут: это не сервер занятия"),
            std::string::npos);
  EXPECT_NE(trace.find("Права от " + std::to_string(kStrangerPort) + ":127.0.0.1 отвергнуты: это не сервер занятия"),
            std::string::npos);
  EXPECT_EQ(trace.find("Срез станции от " + std::to_string(kServerPort) + ":127.0.0.1 отвергнут"), std::string::npos);
}

}  // namespace
