// The real program simulating the sample polygon locally for a few
// seconds, unattended and offscreen: at its end its debug trace says how
// many game seconds its steps worked and which game second was the last.
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "qzlib/EventPro.h"
#include "testsupport/protocol.h"
#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

// The sample with the program linked beside it; RunOperated clicks as
// scripts/run does without a display.
class SampleCopy : public testsupport::SampleProgramCopy {
 public:
  SampleCopy() : SampleProgramCopy(VEL_PROGRAM, "simulation-run") {}
  plat::CapturedRun RunOperated(int seconds) const {
    return SampleProgramCopy::RunOperated(VEL_OPERATE_SAMPLE, seconds);
  }
  // The operated run of train 2 through Березино at game speed 10, 30 s.
  // The lesson's fault on 4СП waits for the section to be free at 08:01:
  // whether the operator's route over it stands by then depends on how fast
  // the machine starts the program, so the run puts the fault after it.
  // Nothing when the copy could not be prepared (with the test's failure).
  std::optional<plat::CapturedRun> RunTrain2Operated() const {
    const bool ready = ok() && SetGameSpeed(10) && MoveLessonFault("08:01", "09:00");
    EXPECT_TRUE(ready) << "the sample copy for the operated run";
    if (!ready) return std::nullopt;
    testsupport::WriteSampleWindowState(dir() / "sample");
    return RunOperated(30);
  }
};

using testsupport::OnPath;

// The occupation records of the protocol ("Занят путь", 41): which
// section, and whether it was occupied (flag bit 0) or freed.
struct Occupation {
  uint32_t object;
  bool occupied;
};

std::vector<Occupation> Occupations(const fs::path& sample) {
  std::vector<Occupation> out;
  DiskLoop protocol;
  if (protocol.Open((sample / "protocols" / "system.pro").string(), "QZ SystemPro", 48 * 3600) != 0) return out;
  for (const EventRecord& r : testsupport::ProtocolRecords(protocol))
    if (r.body.kind == kEventStateChange && r.body.code == 41 && r.body.station == 1)
      out.push_back({r.body.object, (r.body.flags & 1) != 0});
  protocol.Close();
  return out;
}

TEST(SampleRun, TheUnattendedRunTracesTheSecondsItSimulated) {
  const SampleCopy sample;
  ASSERT_TRUE(sample.ok());
  const fs::path& dir = sample.dir();
  const plat::CapturedRun run = sample.Run(3);
  ASSERT_EQ(run.end.exitCode, 0) << run.err;

  // The sample's game starts at 02.09.2024 08:00:00 and runs at real speed.
  std::istringstream lines(testsupport::ReadFile(dir / "sample" / "system.dbg"));
  std::string line;
  long long worked = -1;
  int fromH = -1, fromM = -1, fromS = -1, toH = -1, toM = -1, toS = -1;
  int graphThreads = -1, faults = -1;
  bool standingTrainFormed = false;
  while (std::getline(lines, line)) {
    // The thread dump of the train standing on Березино's way 4.
    if (line.find("ha_FORMED 12340") != std::string::npos && line.find("     4 ") != std::string::npos)
      standingTrainFormed = true;
    std::sscanf(line.c_str(), "Смоделировано секунд: %lld, с 02.09.2024 %d:%d:%d по 02.09.2024 %d:%d:%d", &worked,
                &fromH, &fromM, &fromS, &toH, &toM, &toS);
    std::sscanf(line.c_str(), "Нитей исполненного графика: %d", &graphThreads);
    std::sscanf(line.c_str(), "Неисправностей: %d", &faults);
  }
  // The fault service runs on this simulating workstation and lists its
  // faults at the end: the sample's faults file has one, on Березино's 4СП.
  EXPECT_EQ(faults, 1);
  // The executed train graph of the game reports its threads at the end:
  // the train standing on 4П has one, formed there.
  EXPECT_GE(graphThreads, 1);
  EXPECT_TRUE(standingTrainFormed);
  // The first step works the clock's second and the one before it; every
  // later tick works the current second again or the ones the clock moved.
  EXPECT_GE(worked, 3);
  const int from = fromH * 3600 + fromM * 60 + fromS, to = toH * 3600 + toM * 60 + toS;
  EXPECT_GE(from, 8 * 3600 - 1);
  EXPECT_LT(from, to);
  EXPECT_LT(to, 8 * 3600 + 120);
}

// The sample's lesson is loaded at the start without complaint; a lesson
// with a wagon given twice ends the start with the message that names
// dvig.err, which holds the wagon's line.
TEST(SampleRun, TheSampleLessonOccupiesItsSectionsAndADuplicateWagonEndsTheStart) {
  const SampleCopy sample;
  ASSERT_TRUE(sample.ok());
  const fs::path& dir = sample.dir();
  const plat::CapturedRun good = sample.Run(1);
  ASSERT_EQ(good.end.exitCode, 0) << good.err;
  EXPECT_FALSE(fs::exists(dir / "sample" / "dvig.err"));
  // The through train's haul section and the freight train's side track
  // write their occupation ("Занят путь", 41) as the units are placed; the
  // sections the through train runs onto follow.
  int occupied = 0;
  for (const Occupation& o : Occupations(dir / "sample")) occupied += o.occupied;
  EXPECT_GE(occupied, 2);

  testsupport::WriteFile(dir / "sample" / "lesson" / "trains.txt",
                         "m:51,40,station,I\xCF,1\r\n{\r\n*3001,\xD7\xCC\xDD\x32,\xEC\xED,\xD2\xD7\x31,\xCE\xCA\xD2\r\n"
                         "1234,0,50\r\n1234,0,60\r\n}\r\n");
  const plat::CapturedRun bad = sample.Run(1);
  EXPECT_EQ(bad.end.exitCode, 1);
  EXPECT_NE(testsupport::ReadFile(dir / "bin" / "system.err").find("! См. файл dvig.err"), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(dir / "sample" / "dvig.err"), "Уже есть вагон с таким номером! Вагон № 00001234\n");
}

// The through train 2 runs from the haul section Ч2П towards Березино at
// game speed 10. The occupations come first: the units placed by the
// lesson (train 2 on Ч2П, the freight train on 4П) and the train's head
// entering the next block section Ч3П; then its tail frees Ч2П. No route
// stands at the start: the closed entry signal Ч holds the train on Ч3П, so
// no section of the station is occupied by it and Ч3П stays occupied; at
// 08:01 the lesson's fault shows Березино's 4СП occupied, with no unit on
// it. The lesson loads without a line in dvig.err.
TEST(SampleRun, TheThroughTrainRunsBlockByBlockUpToTheClosedEntrySignal) {
  const SampleCopy sample;
  ASSERT_TRUE(sample.ok());
  ASSERT_TRUE(sample.SetGameSpeed(10));
  const fs::path& dir = sample.dir();
  const plat::CapturedRun run = sample.Run(15);
  ASSERT_EQ(run.end.exitCode, 0) << run.err;
  EXPECT_FALSE(fs::exists(dir / "sample" / "dvig.err"));

  std::vector<Occupation> records = Occupations(dir / "sample");
  ASSERT_EQ(records.size(), 5u);
  // The fault's occupation of 4СП, a section no unit came to, comes after
  // the placement; it is taken out before the train's records are checked.
  std::vector<Occupation> fault;
  for (size_t k = 3; k < records.size(); ++k) {
    bool train = false;
    for (int i = 0; i < 3; ++i) train = train || records[k].object == records[i].object;
    if (!train) fault.push_back(records[k]);
  }
  ASSERT_EQ(fault.size(), 1u);
  EXPECT_TRUE(fault[0].occupied) << "the fault's section";
  records.erase(std::find_if(records.begin() + 3, records.end(),
                             [&](const Occupation& o) { return o.object == fault[0].object; }));
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(records[k].occupied) << k;
  EXPECT_NE(records[0].object, records[1].object);
  EXPECT_NE(records[0].object, records[2].object);
  EXPECT_NE(records[1].object, records[2].object);
  EXPECT_FALSE(records[3].occupied);
  int freedOccupied = 0;
  for (int k = 0; k < 3; ++k) freedOccupied += records[k].object == records[3].object;
  EXPECT_EQ(freedOccupied, 1);
}

// The lesson's group of wagons enters the lead-in В5П at 08:00:30 and runs
// into the buffer stop of the dead end 5П faster than the sample's dead-end
// speed: at the end of the run the fault manager lists its crash once,
// named after its template with its key, active, on 5П. The crash's repair
// calls the recovery train 7 held behind В5П: it appears there, stops at
// the wreck and its crew reports, while the game goes on (its driver's
// message held the step while it waited for an answer). The program
// writes no serious.err: running up to the wreck moves the recovery train
// on at once, section by section, so no end of it is ever put beyond its
// section's length ("distanceg_to_joint"), and the wagons without brakes
// keeping their speed is no error of the planner.
TEST(SampleRun, TheWagonsRunIntoTheDeadEndAndTheirCrashIsAFault) {
  const SampleCopy sample;
  ASSERT_TRUE(sample.ok());
  ASSERT_TRUE(sample.SetGameSpeed(10));
  const fs::path& dir = sample.dir();
  const plat::CapturedRun run = sample.Run(25);
  ASSERT_EQ(run.end.exitCode, 0) << run.err;

  std::istringstream lines(testsupport::ReadFile(dir / "sample" / "system.dbg"));
  std::string line;
  bool crashed = false;
  std::vector<std::string> crashes;
  int appeared = -1, reported = -1, ended = -1;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    crashed = crashed || line.find("Крушение ПЕ 52 в тупике") != std::string::npos;
    if (line.find("Сообщение машиниста: Восстановительный поезд №7  появился на участке В5П Вызван") !=
        std::string::npos)
      appeared = n;
    if (line.find("Сообщение: НВП ") != std::string::npos &&
        line.find(": Прибыл для устранения последствий крушения поезда №52: 5П") != std::string::npos)
      reported = n;
    if (ended < 0 && line.find("Смоделировано секунд") != std::string::npos) ended = n;
    int key = 0, status = 0;
    char name[128] = {};
    if (std::sscanf(line.c_str(), "Неисправность %d \"%127[^\"]\" статус %d", &key, name, &status) == 3 &&
        std::string(name).rfind("КРУШЕНИЕ", 0) == 0)
      crashes.push_back(line.substr(line.find("Неисправность")));
  }
  EXPECT_TRUE(crashed);
  EXPECT_GE(appeared, 0);
  EXPECT_GT(reported, appeared);
  EXPECT_GT(ended, reported) << "the report comes while the game runs";
  ASSERT_EQ(crashes.size(), 1u);
  int key = 0;
  ASSERT_EQ(std::sscanf(crashes[0].c_str(), "Неисправность %d", &key), 1);
  const std::string k = std::to_string(key);
  EXPECT_EQ(crashes[0], "Неисправность " + k + " \"КРУШЕНИЕ ВАГОНОВ С СООБЩЕНИЕМ(" + k + ")\" статус 3 активна вкл объект 5П");
  EXPECT_FALSE(fs::exists(dir / "bin" / "serious.err")) << testsupport::ReadFile(dir / "bin" / "serious.err");
}

// Березино's operator sets the through train's way at the start of the
// lesson, on the program's own road: on a virtual X display the clicks of
// scripts/operate-sample (pointer events of the display) give the
// dispatcher's code keys of the entry route Ч (its telecontrol command runs
// on the model's command road), press the auto-action button AЧ, then open
// the telecontrol command window from the object menu of Березино's lowest
// strip and press its key of the exit route Ч2, and give switch 1's plus
// command by a click on the switch and its dialog's plus button. Train 2,
// held at Ч, starts when Ч2 opens, runs through IIП and leaves the polygon
// over the haul section Ч4П'3.
TEST(SampleRun, TheOperatorsRoutesTakeTheThroughTrainThroughBerezino) {
  for (const char* tool : {"Xvfb", "xdotool", "xwd"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is missing; scripts/deps installs it";
  const SampleCopy sample;
  const fs::path& dir = sample.dir();
  const std::optional<plat::CapturedRun> operated = sample.RunTrain2Operated();
  ASSERT_TRUE(operated);
  const plat::CapturedRun& run = *operated;
  ASSERT_EQ(run.end.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("the code keys of the route"), std::string::npos) << run.out << run.err;
  EXPECT_FALSE(fs::exists(dir / "sample" / "dvig.err"));
  // The switch command given by mouse: the dialog's plus button ran the
  // plus command keyed on switch 1, as an ordinary command (kind 10).
  EXPECT_NE(run.out.find("its plus button pressed"), std::string::npos) << run.out << run.err;
  const std::string trace = testsupport::ReadFile(dir / "sample" / "system.dbg");
  const size_t plus = trace.find("Команда ТУ +");
  ASSERT_NE(plus, std::string::npos) << "no plus command of switch 1 in the trace";
  EXPECT_EQ(trace.compare(trace.find(':', plus), 8, ": вид 10"), 0) << trace.substr(plus, 60);

  // The placement shows three sections occupied: Ч2П and Ч3П under the
  // through train, 4П under the freight train. Then the through train's run
  // occupies and frees, one after the other, Ч3П and the four sections
  // beyond it (4СП, IIП, 2СП, Ч4П'3): seven sections in all, each occupied
  // once and freed after, except 4П, where the freight train stands on.
  const std::vector<Occupation> records = Occupations(dir / "sample");
  ASSERT_GE(records.size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(records[k].occupied) << k;
  std::map<uint32_t, int> occupied, freed;
  std::vector<uint32_t> order;
  for (const Occupation& o : records) {
    if (o.occupied && occupied[o.object]++ == 0) order.push_back(o.object);
    if (!o.occupied) {
      EXPECT_EQ(occupied[o.object], freed[o.object] + 1) << "freed before it was occupied: " << o.object;
      ++freed[o.object];
    }
  }
  EXPECT_EQ(order.size(), 7u) << "the through run's sections and 4П";
  int stillOccupied = 0;
  for (uint32_t object : order) {
    EXPECT_EQ(occupied[object], 1) << object;
    stillOccupied += freed[object] == 0;
  }
  EXPECT_EQ(stillOccupied, 1) << "only the freight train's 4П stays occupied: train 2 has left the polygon";
  EXPECT_EQ(records.size(), 13u);

  // The executed train graph at the end (the thread dump of the trace):
  // train 2's thread runs on the haul from Озёрная and passes Березино (its
  // entry from the haul and its leaving onto Ч4П'3 make the pass).
  std::istringstream lines(testsupport::ReadFile(dir / "sample" / "system.dbg"));
  std::map<int, std::vector<std::string>> threads;
  int train = -1;
  for (std::string line; std::getline(lines, line);) {
    unsigned id = 0, events = 0;
    int number = 0, unit = 0;
    if (std::sscanf(line.c_str(), "Нить %u поезд %d ПЕ %d событий %u", &id, &number, &unit, &events) == 4) {
      train = number;
      threads[train].clear();
    } else if (train >= 0 && line.find("ha_") != std::string::npos) {
      threads[train].push_back(line);
    } else {
      train = -1;
    }
  }
  auto has = [&](int number, const char* kind, const char* text) {
    for (const std::string& e : threads[number])
      if (e.find(kind) != std::string::npos && e.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(2, "ha_MOVE ", "12340 <-")) << "the run on the haul Березино - Озёрная";
  EXPECT_TRUE(has(2, "ha_MOVE ", "12350")) << "the run on the haul Березино - Озёрная";
  EXPECT_TRUE(has(2, "ha_THROUGH ", "12340  |")) << "the pass at Березино";
  EXPECT_TRUE(has(2001, "ha_FORMED ", "12340  |     4 ")) << "the freight train on 4П";
}

// The same operated run, as the observers follow it ("отслеживание" on,
// the observer log watching Березино's IIП and its entry signal Ч): while
// train 2 stands on IIП the log's unit row under IIП names train 2's unit,
// and the trace shows the number board №2 over IIП carrying "2". In the
// local simulation the simulation owns the units and reports their
// actions itself; the observers only confirm the sections then. So train
// 2's entry at Березino is checked as the train graph recorded it: the
// intake's trace ("HEM_data") has the simulation's ha_ENTER (5) of train
// 2's unit, and the graph thread of train 2, into which the intake folds
// the entry and the leaving, has the pass ha_THROUGH at Березино.
TEST(SampleRun, TheObserversFollowTrain2OverIIPAndItsBoardShowsItsNumber) {
  for (const char* tool : {"Xvfb", "xdotool", "xwd"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is missing; scripts/deps installs it";
  const SampleCopy sample;
  const fs::path& dir = sample.dir();
  const std::optional<plat::CapturedRun> operated = sample.RunTrain2Operated();
  ASSERT_TRUE(operated);
  const plat::CapturedRun& run = *operated;
  ASSERT_EQ(run.end.exitCode, 0) << run.out << run.err;

  // Train 2's unit from the movement's trace, its actions at the graph's
  // intake, and its thread from the thread dump at the end.
  const std::string trace = testsupport::ReadFile(dir / "sample" / "system.dbg");
  std::istringstream lines(trace);
  unsigned unit = 0;
  std::vector<unsigned> actions;
  std::vector<std::string> thread;
  bool inTrain2 = false;
  for (std::string line; std::getline(lines, line);) {
    int number = 0, pe = 0;
    unsigned address = 0, action = 0, id = 0, events = 0;
    if (std::sscanf(line.c_str(), "-------->DvigPE_TechJump1<--------- ПЕ %d [%u]", &number, &address) == 2 &&
        number == 2)
      unit = address;
    if (std::sscanf(line.c_str(), "HEM_data %u %u", &action, &address) == 2 && unit != 0 && address == unit)
      actions.push_back(action);
    if (std::sscanf(line.c_str(), "Нить %u поезд %d ПЕ %d событий %u", &id, &number, &pe, &events) == 4)
      inTrain2 = number == 2;
    else if (inTrain2 && line.find("ha_") != std::string::npos)
      thread.push_back(line);
    else
      inTrain2 = false;
  }
  ASSERT_NE(unit, 0u) << "train 2 did not move";
  EXPECT_NE(std::find(actions.begin(), actions.end(), 5u), actions.end()) << "the simulation's ha_ENTER of train 2";
  bool passed = false;
  for (const std::string& e : thread)
    passed = passed || (e.find("ha_THROUGH ") != std::string::npos && e.find("12340 ") != std::string::npos);
  EXPECT_TRUE(passed) << "train 2's thread passes Березино";

  // The board over IIП while the train stood there.
  EXPECT_NE(trace.find("табло №2 \"2\" над IIП"), std::string::npos);

  // The observer log's columns: the header names the watched objects; each
  // state row is followed by a row of the units on them.
  char pe[32];
  std::snprintf(pe, sizeof pe, "%X:%X ", unit >> 24, unit & 0xFFFFFF);
  std::istringstream log(testsupport::ReadFile(dir / "sample" / "_spy.dbg"));
  size_t column = 0;
  bool onTrack = false;
  for (std::string line; std::getline(log, line);) {
    std::vector<std::string> row;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, '|');) row.push_back(cell);
    for (size_t i = 1; column == 0 && i < row.size(); ++i)
      if (row[i].find("IIП(1)") != std::string::npos) column = i;
    if (column != 0 && column < row.size() && row[column].rfind(pe, 0) == 0) onTrack = true;
  }
  EXPECT_NE(column, 0u) << "IIП is watched";
  EXPECT_TRUE(onTrack) << "train 2's unit " << pe << "on IIП in _spy.dbg";
}

}  // namespace
