// A pupil's workstation of the real program in the classroom: `vel /client
// /srv=<teacher>` beside `vel /teacher` (the test's game class, the reports
// object on a throw-away database of the private test server; skipped
// without it or where namespaces cannot be made). The game class keeps the
// pupil from a saved game (its id and role), so the pupil is recognised
// without a log-on, receives its files and plays.
#include <cstdlib>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "platform/codepage.h"
#include "teacher_program.h"
#include "testsupport/ClassroomNetwork.h"

namespace {

using namespace orchestrix_db_test;
namespace fs = std::filesystem;

using PupilRunTest = TeacherWithTestWizard;

TEST_F(PupilRunTest, APupilKeptFromASavedGameReceivesItsFilesAndPlaysToItsLimit) {
  if (IsSkipped() || HasFatalFailure()) return;
  testsupport::ClassroomNetwork classroom(static_cast<uint16_t>(settings_.port));
  if (!classroom.Available()) GTEST_SKIP() << "no network namespaces can be made here";
  const std::string pupil = classroom.AddPupil();
  ASSERT_FALSE(pupil.empty());
  ASSERT_TRUE(SetDatabasePort(testsupport::kClassroomDatabasePort));
  // Stale files of an earlier game in the pupil's game folder go.
  testsupport::WriteFile(dir_ / "pupil/game/left.over", "from an earlier game");
  ASSERT_FALSE(fs::exists(dir_ / "sample/game/mnc.mnc"));
  plat::CapturedRun teacher, client;
  std::atomic<bool> teacherEnded{false};
  // The teacher plays on after the pupil's limit: the pupil's end is its
  // own, not the loss of its server. Its run's limit is a bound for a slow
  // machine, not its time.
  std::thread run([&] {
    teacher = RunTeacher(90, {"VEL_TEST_PUPIL=" + pupil + ":42"}, &classroom, 300000);
    teacherEnded = true;
  });
  // The kept pupil comes to the game the teacher has chosen.
  EXPECT_TRUE(WaitForTeachersGame(teacherEnded));
  // It then waits for its game 30 s at most and plays 30 s: it ends before
  // the teacher's 90 s of play (counted from the teacher's main window,
  // after the choice), with 30 s to spare for its own start-up on a busy
  // machine.
  client = RunPupilProgram(classroom, pupil, dir_ / "pupil",
                    {std::string("/srv=") + testsupport::kTeacherAddress, "--run-seconds=30"});
  run.join();
  ASSERT_EQ(client.end.state, plat::ProcessEnd::State::Exited) << client.err;
  EXPECT_EQ(client.end.exitCode, 0) << client.err << testsupport::SystemErr(dir_ / "bin");
  ASSERT_EQ(teacher.end.state, plat::ProcessEnd::State::Exited) << teacher.err;
  EXPECT_EQ(teacher.end.exitCode, 0) << teacher.err;

  const fs::path mine = dir_ / "pupil/game", teachers = dir_ / "sample/game";
  EXPECT_FALSE(fs::exists(mine / "left.over"));
  // (Compared without printing: the composition is binary.)
  EXPECT_TRUE(testsupport::ReadFile(mine / "mnc.mnc") == files_["sample.mnc"]);
  EXPECT_EQ(testsupport::ReadFile(mine / "vv.pvx"), "bytes of vv.pvx");
  // Only the pupil's kinds: no hump file.
  EXPECT_FALSE(fs::exists(mine / "hill_def.qzm"));
  EXPECT_TRUE(fs::exists(teachers / "hill_def.qzm"));
  // Its settings are a pupil's, with its role (settings files are 1251).
  const std::string ini = testsupport::ReadFile(mine / "ambrin.ini");
  EXPECT_NE(ini.find("Имитация=клиент"), std::string::npos) << plat::ToUtf8(ini);
  EXPECT_NE(ini.find("роль=ДСП_1"), std::string::npos);
  // The participant's name (UTF-8 in the records) in the file's 1251.
  EXPECT_NE(ini.find("пользователь=Ученик Петров\r\n"), std::string::npos) << plat::ToUtf8(ini);
  // At the unattended end both name their client table and the slices
  // each station received beside the menu state.
  const std::string pupilTrace = testsupport::ReadFile(mine / "system.dbg"),
                    teacherTrace = testsupport::ReadFile(teachers / "system.dbg");
  for (const std::string* trace : {&pupilTrace, &teacherTrace})
    EXPECT_NE(trace->find("Рабочие места сеанса: "), std::string::npos) << plat::ToUtf8(*trace);
  // The server receives no slices: it makes them.
  EXPECT_NE(teacherTrace.find("Срезов станции 12350 принято: 0"), std::string::npos) << plat::ToUtf8(teacherTrace);
  // The pupil took its identity (42) from the server, reached it by the
  // remote procedures after its game came (the server's game) and left it
  // at its end as participant 42: the teacher's table has its own row alone.
  EXPECT_NE(teacherTrace.find("Рабочие места сеанса: 1\n"), std::string::npos) << plat::ToUtf8(teacherTrace);
  EXPECT_EQ(teacherTrace.find("  1. ДСП_1"), std::string::npos) << plat::ToUtf8(teacherTrace);
  const std::string serious = testsupport::ReadFile(dir_ / "bin/serious.err");
  for (const char* missed : {"invalid binding", "Выход рабочего места не сообщён серверу"})
    EXPECT_EQ(serious.find(missed), std::string::npos) << plat::ToUtf8(serious);
  // The pupil received slices of its own station.
  const size_t at = pupilTrace.find("Срезов станции 12340 принято: ");
  ASSERT_NE(at, std::string::npos) << plat::ToUtf8(pupilTrace);
  EXPECT_GT(std::atoi(pupilTrace.c_str() + at + std::strlen("Срезов станции 12340 принято: ")), 0)
      << plat::ToUtf8(pupilTrace);
  // The teacher serves the game: its own row 0 is there, connected.
  EXPECT_NE(teacherTrace.find("  0. Преподаватель 0:0.0.0.0 тип_роли=515 участник=0 подключено=1"), std::string::npos)
      << plat::ToUtf8(teacherTrace);
  // Every file came whole: none is left under its temporary name.
  for (const fs::directory_entry& e : fs::directory_iterator(mine)) EXPECT_NE(e.path().extension(), ".part") << e.path();
}

// Another workstation of the classroom pretends to be the server: it asks
// the pupil to log on against its own database, to take its roles and its
// game. The pupil named its server: it obeys none of it, reaches the forger
// on none of the ports it listens on, and keeps its game folder.
TEST_F(PupilRunTest, AForgedServerInTheClassroomDrawsNoConnectionAndEmptiesNothing) {
  if (IsSkipped() || HasFatalFailure()) return;
  testsupport::ClassroomNetwork classroom(static_cast<uint16_t>(settings_.port));
  if (!classroom.Available()) GTEST_SKIP() << "no network namespaces can be made here";
  const std::string pupil = classroom.AddPupil(), forger = classroom.AddPupil();
  ASSERT_FALSE(pupil.empty());
  ASSERT_FALSE(forger.empty());
  ASSERT_TRUE(SetDatabasePort(testsupport::kClassroomDatabasePort));
  testsupport::WriteFile(dir_ / "pupil/game/kept.file", "the pupil's own");
  in_addr forgerIp{}, pupilIp{};
  ASSERT_EQ(inet_pton(AF_INET, forger.c_str(), &forgerIp), 1);
  ASSERT_EQ(inet_pton(AF_INET, pupil.c_str(), &pupilIp), 1);
  // The forger's sockets, made in its workstation: the database's port,
  // the transfer port and the remote procedures' port.
  std::vector<int> listeners;
  int udp = -1;
  ASSERT_TRUE(classroom.InWorkstation(forger, [&] {
    for (uint16_t port : {testsupport::kClassroomDatabasePort, uint16_t{10001}, uint16_t{1254}}) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port);
      a.sin_addr = forgerIp;
      if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 4) == 0)
        listeners.push_back(fd);
    }
    udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  }));
  ASSERT_EQ(listeners.size(), 3u);
  ASSERT_GE(udp, 0);
  std::atomic<bool> forging{true};
  std::atomic<int> accepted{0};
  std::thread forge([&] {
    const std::string datagrams[] = {"VERSION5.2.1214", "TRN_AUTENTIFICATION_START1" + forger,
                                     "TRN_AUTENTIFICATION_START1127.0.0.1", "TRN_ASSIGNMENT_START", "YOU_ARE_CLIENT7",
                                     "TRANSFER_START"};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9998);
    to.sin_addr = pupilIp;
    while (forging) {
      for (const std::string& d : datagrams)
        ::sendto(udp, d.c_str(), d.size() + 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      std::vector<pollfd> fds;
      for (int fd : listeners) fds.push_back({fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 300) > 0)
        for (const pollfd& p : fds)
          if (p.revents & POLLIN) {
            const int c = ::accept(p.fd, nullptr, nullptr);
            if (c >= 0) {
              ++accepted;
              ::close(c);
            }
          }
    }
  });
  // No teacher runs: the pupil waits for its server, then gives up.
  const plat::CapturedRun client = RunPupilProgram(classroom, pupil, dir_ / "pupil",
                                            {std::string("/srv=") + testsupport::kTeacherAddress, "--run-seconds=8"});
  forging = false;
  forge.join();
  for (int fd : listeners) ::close(fd);
  ::close(udp);
  ASSERT_EQ(client.end.state, plat::ProcessEnd::State::Exited) << client.err;
  EXPECT_EQ(client.end.exitCode, 4) << client.err;
  EXPECT_NE(client.err.find(tallyhold_test::U8(u8"Игра от сервера преподавателя не получена")), std::string::npos)
      << client.err;
  EXPECT_EQ(accepted.load(), 0);
  EXPECT_EQ(testsupport::ReadFile(dir_ / "pupil/game/kept.file"), "the pupil's own");
}

}  // namespace
