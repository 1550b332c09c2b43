// The main job's classroom mode as a user starts it: scripts/run
// --classroom, with the teacher's `vel /teacher` and two pupils' `vel
// /client` in workstations of their own (network namespaces), each on its
// own virtual display. Skipped where namespaces or virtual displays cannot
// be made, or without the database server's programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/process.h"
#include "testsupport/support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using testsupport::OnPath;

// Whether a run has the field phase after its lesson: one test keeps it,
// so that it is tested beside the classroom; the others leave it out.
enum class FieldPhase { kKept, kLeftOut };

// This process's environment without a display, so that the run makes its
// virtual ones, with the build folder and an output folder of the test's.
// The test's build is the run's: the run builds nothing.
std::vector<std::string> RunEnvironment(const fs::path& out, FieldPhase field) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool dropped = false;
    for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "VEL_BUILD_DIR=", "VEL_RUN_OUT=",
                             "VEL_NO_BUILD=", "VEL_NO_FIELD=", "VEL_XVFB_DISPLAY_FILE="})
      if (entry.rfind(name, 0) == 0) dropped = true;
    if (!dropped) env.push_back(entry);
  }
  env.push_back(std::string("VEL_BUILD_DIR=") + VEL_BINARY_DIR);
  env.push_back("VEL_RUN_OUT=" + out.string());
  env.push_back("VEL_JOBS=2");
  env.push_back("VEL_NO_BUILD=1");
  if (field == FieldPhase::kLeftOut) env.push_back("VEL_NO_FIELD=1");
  return env;
}

std::string Field(const std::string& text, const std::string& pattern) {
  std::smatch m;
  return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : std::string();
}

// Why the classroom cannot run here; empty when it can.
std::string MissingForClassroom() {
  if (::geteuid() != 0 || !OnPath("ip")) return "network namespaces need root and ip";
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "socat", "mariadb", "mariadbd"})
    if (!OnPath(tool)) return std::string("no ") + tool;
  return {};
}

// scripts/run --classroom --verbose for 30 s with `more` options, its
// output in `out`. The full summary it prints is the run's run.log, line
// for line, and the short summary after it fits one screen (25 lines of
// 100 columns) and ends naming the run's folder and its full summary.
plat::CapturedRun RunClassroom(const testsupport::TempFolder& out, const std::vector<std::string>& more = {},
                               FieldPhase field = FieldPhase::kLeftOut) {
  plat::CaptureOptions options;
  options.environment = RunEnvironment(out.path(), field);
  std::vector<std::string> argv = {"/bin/bash", VEL_SCRIPTS_RUN, "--classroom", "--seconds=30", "--verbose"};
  argv.insert(argv.end(), more.begin(), more.end());
  plat::CapturedRun run = testsupport::RunTool(argv, options, 480000);
  const fs::path folder = Field(run.out, "Output folder: +(\\S+)");
  EXPECT_FALSE(folder.empty()) << run.out;
  if (folder.empty()) return run;
  const std::string log = testsupport::ReadFile(folder / "run.log");
  EXPECT_EQ(run.out.compare(0, log.size(), log), 0) << "run.log:\n" << log << "\nstdout:\n" << run.out;
  const std::string brief = run.out.substr(std::min(log.size(), run.out.size()));
  std::vector<std::string> lines;
  for (size_t at = 0; at < brief.size();) {
    const size_t end = std::min(brief.find('\n', at), brief.size());
    lines.push_back(brief.substr(at, end - at));
    at = end + 1;
  }
  EXPECT_LE(lines.size(), 25u) << brief;
  for (const std::string& line : lines) EXPECT_LE(plat::Utf8ToUtf16(line).size(), 100u) << line;
  EXPECT_FALSE(lines.empty() || lines.back() != "Full summary: " + (folder / "run.log").string()) << brief;
  // A step that did not happen is a failure, and failures stand first.
  if (run.out.find("Classroom steps that did not happen:") != std::string::npos) {
    EXPECT_EQ(brief.rfind("FAILED: ", 0), 0u) << brief;
    EXPECT_NE(brief.find("FAILED: classroom step that did not happen: "), std::string::npos) << brief;
  }
  return run;
}

// The commands the server ran for pupil 1's address, under the workstation
// number of its role (a station operator, 2), in the order they ran.
std::vector<std::string> RanForPupil1(const std::string& said) {
  const std::string ranForPupil1 = "server: pupil 1's Команда \"([^\"]*)\" от [0-9]+:10\\.78\\.0\\.11 для станции 12340 "
                                   "выполняется под номером рабочего места 2\n";
  std::vector<std::string> ran;
  const std::regex command(plat::ToUtf8(ranForPupil1.c_str()));
  for (auto m = std::sregex_iterator(said.begin(), said.end(), command); m != std::sregex_iterator(); ++m)
    ran.push_back((*m)[1].str());
  return ran;
}

// Pupil 1's clicks in its Березино window: the take of the station's
// control, the through train's entry and exit routes, the auto-action.
std::vector<std::string> Pupil1Clicks() {
  return {plat::ToUtf8("___СУ_"), plat::ToUtf8("=Ч"), plat::ToUtf8("=Ч2"), plat::ToUtf8("AЧ")};
}

// Pupil 1's window shows its route from the server's slices: a slice of
// Березино showed its exit route (the exit signal Ч2 opened, or the
// route's sections beyond it set or occupied by the leaving train), which
// only pupil 1's exit route opens and leads to (the entry route is the
// teacher's, by its code keys), and its slices carried the byte of IIП, the
// route's track; they were applied in the order of the game seconds they
// were sent at.
void ExpectRouteInPupil1Slices(const std::string& said) {
  for (const char* shown : {"pupil 1's slice showed its exit route: Срез станции 12340 секунды [0-9]+:"
                            "( \\[[0-9]+\\](Ч2=1|2СП=[12]|Ч4П'3=[12]))+\n",
                            "pupil 1's slice carried IIП: Срез станции 12340 секунды [0-9]+: \\[[0-9]+\\]IIП=[0-9]+\n"})
    EXPECT_TRUE(std::regex_search(said, std::regex(plat::ToUtf8(shown)))) << said;
  EXPECT_EQ(said.find("pupil 1's slices in order:"), std::string::npos) << said;
}

// No step of the lesson is missing from the run's summary, and it ends so.
void ExpectEveryStep(const plat::CapturedRun& run) {
  const std::string& said = run.out;
  const bool missing = said.find("Classroom steps that did not happen:") != std::string::npos;
  EXPECT_FALSE(missing) << said.substr(missing ? said.find("Classroom steps that did not happen:") : 0);
  EXPECT_EQ(run.end.exitCode, 0) << said << run.err;
}

TEST(ClassroomRun, TheTeacherAndTwoPupilsRunAtTheirOwnAddressesAndEveryMissingStepFailsTheRun) {
  if (const std::string why = MissingForClassroom(); !why.empty()) GTEST_SKIP() << why;
  testsupport::TempFolder out("vel-classroom");
  const plat::CapturedRun run = RunClassroom(out, {}, FieldPhase::kKept);
  ASSERT_EQ(run.end.state, plat::ProcessEnd::State::Exited) << run.out << run.err;
  const std::string& said = run.out;
  // The run took the test's build as it stands, and ran the field phase
  // after the lesson.
  EXPECT_TRUE(std::regex_search(said, std::regex("  build check: +[0-9.]+ s +\\(skipped: VEL_NO_BUILD=1\\)\n"))) << said;
  EXPECT_NE(said.find("vel (field) ended with exit status 0.\n"), std::string::npos) << said;
  // After the field peer's two Neva words Березино's lamp +1 has its low
  // bits 1, IП is free again and 4П occupied (2); the program dumped its
  // telesignal tables.
  std::smatch after;
  const std::string afterLine =
      plat::ToUtf8("  Березино after:  \\+1 0x([0-9A-F]{2}), IП 0x([0-9A-F]{2}), 4П 0x([0-9A-F]{2}),");
  const bool shown = std::regex_search(said, after, std::regex(afterLine));
  EXPECT_TRUE(shown) << said;
  if (shown) {
    EXPECT_EQ(std::stoi(after[1].str(), nullptr, 16) & 3, 1) << said;
    EXPECT_EQ(std::stoi(after[2].str(), nullptr, 16) & 3, 0) << said;
    EXPECT_EQ(std::stoi(after[3].str(), nullptr, 16) & 3, 2) << said;
  }
  EXPECT_NE(said.find(plat::ToUtf8("  dump: Таблица ТС для абонента =0 Станция 12340")), std::string::npos) << said;
  // The field phase's channels each took their peer's good messages: the
  // serial Neva line its two words, the Trakt stream its two good frames
  // among garbage and a frame with a broken CRC, and then the partial
  // images its peer sends each second while the phase lasts (two at least).
  // The run's output is UTF-8; this file's narrow texts are not.
  auto utf8 = [](const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); };
  for (const char8_t* channel : {u8"\n  ЛК_1(COM3) ", u8"\n  ЛК_2(TCPIP) "}) {
    const size_t at = said.find(utf8(channel));
    if (at == std::string::npos) {
      ADD_FAILURE() << "no channel line" << utf8(channel) << "\n" << said;
      continue;
    }
    const std::string line = said.substr(at + 1, said.find('\n', at + 1) - at - 1);
    std::smatch taken;
    const std::regex takenCount(utf8(u8"Принято +([0-9]+) "));
    ASSERT_TRUE(std::regex_search(line, taken, takenCount)) << line;
    if (utf8(channel).find("COM3") != std::string::npos)
      EXPECT_EQ(taken[1].str(), "2") << line;
    else
      EXPECT_GE(std::stoi(taken[1].str()), 2) << line;
    EXPECT_EQ(line.find(utf8(u8"Ошибки:")), std::string::npos) << line;
  }
  // The run's phases each with its wall time: a phase whose start or end
  // was not seen shows none.
  for (const char* phase : {"database start", "teacher start-up", "pupil 1 start-up", "pupil 2 start-up", "join", "play",
                            "end", "summary", "field phase", "whole run"})
    EXPECT_TRUE(std::regex_search(said, std::regex(std::string("\n  ") + phase + ": +[0-9]+\\.[0-9] s")))
        << phase << "\n" << said;

  // Each workstation at an address of its own.
  EXPECT_NE(said.find("teacher:             vel /teacher at 10.78.0.1,"), std::string::npos) << said;
  EXPECT_NE(said.find("pupil 1:             vel /client at 10.78.0.11,"), std::string::npos) << said;
  EXPECT_NE(said.find("pupil 2:             vel /client at 10.78.0.12,"), std::string::npos) << said;
  // The teacher chose the sample game in the wizard and served it: its own
  // row of the client table is connected.
  const fs::path folder = Field(said, "Output folder: +(\\S+)");
  ASSERT_FALSE(folder.empty()) << said;
  EXPECT_NE(testsupport::ReadFile(folder / "teacher.log").find("operate-wizard: Finish pressed"), std::string::npos);
  // (the script prints UTF-8; narrow literals here are 1251).
  EXPECT_NE(said.find(plat::ToUtf8("0. Преподаватель 0:0.0.0.0 тип_роли=515 участник=0 подключено=1")), std::string::npos)
      << said;
  // Each pupil logged on, received its game and played until the teacher's
  // server ended the game, which ended the pupil's through its own
  // shut-down: exit status 0 and the picture of its main window at the end.
  for (const char* pupil : {"pupil1", "pupil2"}) {
    EXPECT_TRUE(fs::exists(folder / pupil / "game" / "ambrin.ini")) << pupil;
    const std::string number(1, pupil[5]);
    EXPECT_TRUE(std::regex_search(said, std::regex("pupil " + number + ": +vel /client at \\S+, exit status 0,")))
        << said;
    EXPECT_TRUE(fs::exists(folder / (std::string(pupil) + ".png"))) << pupil;
  }
  // Березино's station control: the teacher offered it in its own station
  // window, and pupil 1 took it with its own press of СУ, which the server
  // ran for pupil 1's address under the workstation number of its role (a
  // station operator, 2); pupil 1's row then has the control right.
  EXPECT_NE(testsupport::ReadFile(folder / "teacher.log").find(plat::ToUtf8("Березино: station control offered")),
            std::string::npos);
  const std::vector<std::string> ran = RanForPupil1(said);
  EXPECT_NE(said.find(plat::ToUtf8("pupil 1 took Березино's station control: its row's rights for Березино are 13\n")),
            std::string::npos)
      << said;
  // Then its route buttons and the auto-action button ran on the server in
  // the order clicked, after the take, and none of Березино's was refused for rights.
  const std::vector<std::string> clicked = Pupil1Clicks();
  size_t next = 0;
  for (const std::string& text : ran)
    if (next < clicked.size() && text == clicked[next]) ++next;
  EXPECT_EQ(next, clicked.size()) << said;
  // Its presses in Озёрная, which it does not control, the server refuses.
  EXPECT_EQ(said.find(plat::ToUtf8("для станции 12340 отвергнута: нет прав управления")), std::string::npos) << said;
  EXPECT_FALSE(std::regex_search(said, std::regex(plat::ToUtf8("server: pupil 1's Команда \"[^\"]*\" от [0-9]+:10\\.78\\.0\\.11 "
                                                                "для станции 12350 выполняется"))))
      << said;
  ExpectRouteInPupil1Slices(said);
  // The slices carried the number boards: pupil 1 ends with the count of
  // Березино's counter the server ended with.
  EXPECT_TRUE(std::regex_search(said, std::regex(plat::ToUtf8("\n  Boards: teacher СЧ ([0-9]+), pupil 1 СЧ \\1\n"))))
      << said;
  // The through train ran over those routes: the server's observers saw it
  // leave Березино (without them it stops at the signal Ч).
  EXPECT_TRUE(std::regex_search(said, std::regex(plat::ToUtf8("the through train left Березино over pupil 1's routes: .*ha_LEAVE"))))
      << said;
  // Pupil 1's own remote call on Озёрная, pupil 2's station, was refused
  // by the server's road and logged there.
  EXPECT_NE(said.find(plat::ToUtf8("Rights: pupil 1 refused on Озёрная: 57\n")), std::string::npos) << said;
  // Its station windows obey the same rights: in Озёрная, which pupil 1
  // views but does not control, its object menu offers no command, its
  // double click and its key "S" open nothing; the teacher's double click
  // on Березино is refused while pupil 1 controls it (the workstations'
  // own traces).
  for (const char* line : {"\n  pupil 1 in Озёрная: menu without control items, double click refused, key S refused\n",
                           "\n  teacher in Березино under pupil 1's control: double click refused\n"})
    EXPECT_NE(said.find(plat::ToUtf8(line)), std::string::npos) << line << "\n" << said;
  // The results database holds the game (the saved game's row) and both
  // pupils as participants of the game they played, each with the station
  // operator's role (type 2) and the place it took (its station).
  EXPECT_TRUE(std::regex_search(said, std::regex("begin and end of play\\):\n +[0-9]+\t"))) << said;
  for (const char* row : {"\tИванов\tИван\tИванович\t2\t1\t", "\tПетров\tПётр\tПетрович\t2\t2\t"})
    EXPECT_TRUE(std::regex_search(said, std::regex("    participant\t[0-9]+" + plat::ToUtf8(row)))) << said;
  // The teacher fetched its stations' labels; the lesson's four templates
  // are the game's fault types (no automatic template among them), and the
  // fault on Березино's 4СП carries the type of its template.
  EXPECT_NE(said.find(plat::ToUtf8("\n  Метки станций: Березино \"")), std::string::npos) << said;
  EXPECT_NE(said.find(plat::ToUtf8("\n  sim_fault_types: Занятость участка (1/2), Потеря контроля стрелки (2/24), "
                                   "КРУШЕНИЕ ВАГОНОВ С СООБЩЕНИЕМ (1/2), Неисправность тормозов (4/3072)\n")),
            std::string::npos)
      << said;
  EXPECT_TRUE(std::regex_search(
      said, std::regex(plat::ToUtf8("\n  sim_faults: game [0-9]+ Ложная занятость 4СП \\(4СП\\): type [0-9]+ Занятость участка"))))
      << said;
  // The lesson's through train runs on the server from the start: its
  // sections' occupation lines are in the server's protocol.
  const std::string moves = Field(said, "movement lines in the server's system\\.pro \\(\\S+\\): ([0-9]+)");
  EXPECT_GT(std::atoi(moves.c_str()), 0) << said;
  // The teacher saved the game through its save-game dialog at the minute
  // of play the run names (once the pupils have joined): the results
  // database keeps that saved game and the game it belongs to, and the
  // game-state file taken out of it is whole.
  const std::string named = Field(said, "saved game: +\"Classroom minute ([0-9]+)\"");
  ASSERT_FALSE(named.empty()) << said;
  EXPECT_NE(testsupport::ReadFile(folder / "teacher.log")
                .find("operate-wizard: game saved as \"Classroom minute " + named + "\""),
            std::string::npos);
  EXPECT_NE(said.find("    games\t1\n"), std::string::npos) << said;
  EXPECT_NE(said.find("    saved games\t1\n"), std::string::npos) << said;
  const fs::path saved = Field(said, "saved game: +\"Classroom minute [0-9]+\" .*, its game-state file (\\S+)");
  ASSERT_FALSE(saved.empty()) << said;
  EXPECT_EQ(testsupport::ReadFile(saved).substr(0, 14), "5.2 build 1214");
  // Saved in the named minute, or later when the machine was slow to click.
  const std::string minute = Field(said, ", minute ([0-9]+) of play\n");
  EXPECT_GE(std::atoi(minute.c_str()), std::atoi(named.c_str())) << said;
  // The teacher's Ctrl+R opened the players' actions report window, whose
  // picture shows the lesson's fault on Березино's 4СП as a bar of its
  // status's colour; the window was closed again.
  const std::string bars =
      Field(said, "\n  report window: +\\S+/report-window\\.png \\(Ctrl\\+R at the teacher's; fault bars: ([0-9]+) pixels;");
  EXPECT_GT(std::atoi(bars.c_str()), 0) << said;
  EXPECT_TRUE(fs::exists(folder / "report-window.png"));
  EXPECT_TRUE(std::regex_search(testsupport::ReadFile(folder / "teacher.log"),
                                std::regex("operate-wizard: the players' report window shown in \\S+ \\(fault bars: [0-9]+ "
                                           "pixels\\) and closed\n")));
  // The automatic save the summary names is there.
  const std::string automatic = Field(said, "automatic save: +(\\S+)");
  if (!automatic.empty()) {
    EXPECT_TRUE(fs::exists(automatic)) << automatic;
  }
  // A step that did not happen is named and fails the run; a run without
  // one succeeds.
  const bool missing = said.find("Classroom steps that did not happen:") != std::string::npos;
  EXPECT_EQ(run.end.exitCode != 0, missing) << said << run.err;
  if (missing) std::printf("%s\n", said.substr(said.find("Classroom steps that did not happen:")).c_str());
  // The workstations' namespaces go with the run.
  // (named after the last eight letters and digits of the run's folder).
  std::string tag;
  for (char c : folder.filename().string())
    if (std::isalnum(static_cast<unsigned char>(c))) tag += c;
  if (tag.size() > 8) tag = tag.substr(tag.size() - 8);
  const plat::CapturedRun list = testsupport::RunTool({"/bin/sh", "-c", "ip netns list"});
  EXPECT_EQ(list.out.find("vcr-" + tag + "-"), std::string::npos) << list.out;
}

// The restored pupils take their games at the same moment (both are handed
// over at Finish), and both workstations of this machine write the
// topology to the one path their shared registry names: each must still
// receive its game whole.
TEST(ClassroomRun, WithRestoreTheTeacherStartsAgainOnTheSavedGameAndHasItsModelMemory) {
  if (const std::string why = MissingForClassroom(); !why.empty()) GTEST_SKIP() << why;
  testsupport::TempFolder out("vel-classroom");
  const plat::CapturedRun run = RunClassroom(out, {"--restore"});
  ASSERT_EQ(run.end.state, plat::ProcessEnd::State::Exited) << run.out << run.err;
  const std::string& said = run.out;
  const fs::path folder = Field(said, "Output folder: +(\\S+)");
  ASSERT_FALSE(folder.empty()) << said;
  // The second teacher chose the saved game in its wizard and loaded the
  // state the first one saved, which the results database kept.
  EXPECT_NE(testsupport::ReadFile(folder / "teacher-restore.log").find("operate-wizard: Finish pressed"),
            std::string::npos);
  const std::string saved = testsupport::ReadFile(folder / "saved" / "game.sav");
  ASSERT_FALSE(saved.empty()) << said;
  EXPECT_EQ(testsupport::ReadFile(folder / "workstation" / "game" / "savedata.sd"), saved);
  EXPECT_TRUE(std::regex_search(said, std::regex("restored model memory: [1-9][0-9]* bytes, equal to the saved game's")))
      << said;
  EXPECT_EQ(said.find("--restore: the restored model memory differs"), std::string::npos) << said;
  // The restore ran on the store files saved with the game and reported
  // no error of its own.
  EXPECT_NE(said.find("  the restored teacher's serious.err: empty\n"), std::string::npos) << said;
  EXPECT_TRUE(std::regex_search(said, std::regex("  restored store files: [1-9][0-9]*, equal to the saved game's\n")))
      << said;
  // The pupils logged on again while the teacher's role page waited for
  // them, and each got back the role it had: the restored teacher's table
  // has each one's own role at its own address, connected.
  EXPECT_NE(testsupport::ReadFile(folder / "teacher-restore.log").find("operate-wizard: 2 participants active"),
            std::string::npos);
  for (const char* row : {"restored teacher: [0-9]+\\. ДСП_1 [0-9]+:10\\.78\\.0\\.11 .*подключено=1",
                          "restored teacher: [0-9]+\\. ДСП_2 [0-9]+:10\\.78\\.0\\.12 .*подключено=1"})
    EXPECT_TRUE(std::regex_search(said, std::regex(plat::ToUtf8(row)))) << said;
  for (const char* line : {"pupil 1 reconnected to its role ДСП_1\n", "pupil 2 reconnected to its role ДСП_2\n"})
    EXPECT_NE(said.find(plat::ToUtf8(line)), std::string::npos) << said;
  // Pupil 1 held Березино's control when the game was saved: its restored
  // row has the control right again.
  EXPECT_NE(said.find(plat::ToUtf8("Березино under its duty officer in the saved game: pupil 1's restored row has "
                                   "rights 13 for it\n")),
            std::string::npos)
      << said;
}

TEST(ClassroomRun, APupilLostMidGameStartsAgainAndTakesBackItsGameAndRole) {
  if (const std::string why = MissingForClassroom(); !why.empty()) GTEST_SKIP() << why;
  testsupport::TempFolder out("vel-classroom");
  const plat::CapturedRun run = RunClassroom(out, {"--lose-pupil"});
  ASSERT_EQ(run.end.state, plat::ProcessEnd::State::Exited) << run.out << run.err;
  const std::string& said = run.out;
  // Pupil 2 was killed while it played, and started again in its
  // workstation: without a log-on or a role choice it received its game
  // with its role, the server sent it Озёрная's slices again, and the
  // teacher's table has its row connected at its address at the end.
  EXPECT_NE(said.find("pupil 2 lost:        killed mid-game"), std::string::npos) << said;
  EXPECT_NE(said.find("pupil 2 again:       exit status 0\n"), std::string::npos) << said;
  EXPECT_NE(said.find(plat::ToUtf8("pupil 2 again received its game with its role (роль=ДСП_2)\n")), std::string::npos)
      << said;
  EXPECT_TRUE(std::regex_search(said, std::regex(plat::ToUtf8("pupil 2 again: [1-9][0-9]* slices of Озёрная"))))
      << said;
  EXPECT_NE(said.find(plat::ToUtf8("pupil 2 reconnected to its role ДСП_2\n")), std::string::npos) << said;
  // Meanwhile the server went on with pupil 1, which played to the end,
  // and neither reported an error.
  EXPECT_TRUE(std::regex_search(said, std::regex("pupil 1: +vel /client at \\S+, exit status 0,"))) << said;
  EXPECT_NE(said.find("after pupil 2's loss neither the server nor pupil 1 reported an error\n"), std::string::npos)
      << said;
  ExpectEveryStep(run);
}

// A faulty link between pupil 1 and the server (tools/faultproxy), which
// drops, duplicates, holds back and damages frames of their peer exchange
// and parcels of the start-up transfer: the lesson goes on as without it.
TEST(ClassroomRun, ThroughAFaultyLinkPupil1sCommandsAndSlicesArriveOnceAndInOrderAndItsFilesWhole) {
  if (const std::string why = MissingForClassroom(); !why.empty()) GTEST_SKIP() << why;
  testsupport::TempFolder out("vel-classroom");
  const plat::CapturedRun run = RunClassroom(out, {"--fault-proxy"});
  ASSERT_EQ(run.end.state, plat::ProcessEnd::State::Exited) << run.out << run.err;
  const std::string& said = run.out;
  // The proxy made faults of every kind on both streams.
  EXPECT_NE(said.find("fault proxy between pupil 1 and the server: log "), std::string::npos) << said;
  EXPECT_EQ(said.find("--fault-proxy: no unit of port"), std::string::npos) << said;
  // Each of pupil 1's clicks ran on the server once, in the order clicked.
  std::vector<std::string> ran;
  for (const std::string& text : RanForPupil1(said))
    for (const std::string& click : Pupil1Clicks())
      if (text == click) ran.push_back(text);
  EXPECT_EQ(ran, Pupil1Clicks()) << said;
  ExpectRouteInPupil1Slices(said);
  // Its game's files came whole, it played to the server's end, and the
  // train ran over its routes.
  EXPECT_TRUE(std::regex_search(said, std::regex("pupil 1's game files through the proxy: [1-9][0-9]* received as pupil 2's, [1-9][0-9]* equal")))
      << said;
  EXPECT_TRUE(std::regex_search(said, std::regex("pupil 1: +vel /client at 10\\.78\\.0\\.11, exit status 0,"))) << said;
  EXPECT_TRUE(std::regex_search(said, std::regex(plat::ToUtf8("the through train left Березино over pupil 1's routes: .*ha_LEAVE"))))
      << said;
  ExpectEveryStep(run);
}

}  // namespace
