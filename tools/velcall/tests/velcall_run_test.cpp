// tools/velcall against the real program on the sample, whose settings open
// the model's endpoint on the loopback, in a network namespace of the
// test's own (the endpoint is the fixed port 1254): the calls of a pupil
// get the units' records and snapshots, and the endpoint is not reached at
// another address of the machine.
#include <algorithm>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "raw_connection.h"
#include "rpc/Client.h"
#include "rpc/Frame.h"
#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

// Runs velcall with these arguments: exit status and standard output.
struct Called {
  int status = -1;
  std::string out, err;
};
Called VelCall(const std::vector<std::string>& args) {
  std::vector<std::string> argv{VELCALL_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  const plat::CapturedRun run = testsupport::RunTool(argv, {}, 60000);
  Called c;
  if (run.startError == 0 && run.end.state == plat::ProcessEnd::State::Exited) c.status = run.end.exitCode;
  c.out = run.out;
  c.err = run.err;
  return c;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(VelCallUsage, BadArgumentsAreRefusedBeforeAnyCall) {
  const std::vector<std::vector<std::string>> cases = {
      {},                                  // no procedure
      {"one"},                             // not a number
      {"81"},                              // a procedure only the server calls
      {"1", "2"},                          // in-out arguments missing
      {"1", "2", "944", "-", "", "extra"}, // one too many
      {"--snapshots", "1", "2", "944", "-", ""},  // texts without the settings they are made with
      {"--server=:1254", "1", "2", "944", "-", ""},
      {"--bogus", "1"},
      {"118", "key\\x0"},  // a byte escape without its two hex digits
      {"118", "\\xZZ"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += "[" + a + "]";
    const Called c = VelCall(args);
    EXPECT_EQ(c.status, 2) << shown << c.err;
    EXPECT_EQ(c.out, "") << shown;
  }
}

class VelCallRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnterPrivateNetwork()) GTEST_SKIP() << "needs a network namespace of its own (root)";
    ASSERT_TRUE(testsupport::CopySample(sample_));
    testsupport::LinkProgram(VEL_PROGRAM, dir_ / "bin");
    // [настройка]: the game at ten times real speed, and
    // "Адрес_Сервера_RPC" = the loopback (port 1254).
    std::string ini = testsupport::ReadFile(sample_ / "ambrin.ini");
    const std::string speed = "\xC2\xF0\xE5\xEC\xFF=x1\r\n";
    const size_t at = ini.find(speed);
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, speed.size(), "\xC2\xF0\xE5\xEC\xFF=x10\r\n");
    const std::string section = "[\xED\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE0]\r\n";
    const size_t s = ini.find(section);
    ASSERT_NE(s, std::string::npos);
    ini.insert(s + section.size(),
               "\xC0\xE4\xF0\xE5\xF1_\xD1\xE5\xF0\xE2\xE5\xF0\xE0_RPC=127.0.0.1\r\n" + extraSettings_);
    testsupport::WriteFile(sample_ / "ambrin.ini", ini);
    plat::CaptureOptions options;
    options.workingFolder = sample_;
    options.environment = testsupport::VelEnvironment(dir_.path());
    ASSERT_TRUE(vel_.Start({(dir_ / "bin" / "vel").string(), "/I=" + (sample_ / "ambrin.ini").string(),
                            "--run-seconds=" + std::to_string(runSeconds_)},
                           options));
  }
  void TearDown() override { AwaitEnd(); }
  // Ends the program's run once the test is done with it (SIGTERM closes it
  // as its run time would, without a question), and waits for its end,
  // which has to be an exit with 0. The run time is only an upper bound: a
  // loaded or sanitized machine takes long over the calls.
  void AwaitEnd() {
    if (!started_) return;
    started_ = false;
    if (vel_.Running()) vel_.Signal(SIGTERM);
    const plat::CapturedRun run = vel_.Finish(120000);
    EXPECT_EQ(run.end.state, plat::ProcessEnd::State::Exited);
    EXPECT_EQ(run.end.exitCode, 0) << run.out << run.err;
  }

  // Calls until the endpoint answers (the program is loaded), within a
  // bounded number of tries.
  Called FirstAnswer(const std::vector<std::string>& args) {
    started_ = true;
    Called c;
    for (int i = 0; i < 200; ++i) {
      c = VelCall(args);
      if (c.status == 0) return c;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return c;
  }

  std::string Settings() const { return "--settings=" + (sample_ / "ambrin.ini").string(); }

  testsupport::TempFolder dir_{"velcall-run"};
  fs::path sample_ = dir_ / "sample";
  plat::CapturedProcess vel_;
  bool started_ = false;
  int runSeconds_ = 300;  // the longest the program runs
  std::string extraSettings_;  // more lines of [настройка]
};

TEST_F(VelCallRun, APupilsCallsGetTheUnitsRecordsAndSnapshots) {
  // Procedure 1 with size 944: the snapshot of train 2.
  const Called whole = FirstAnswer({"--snapshots", Settings(), "1", "2", "944", "-", ""});
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_TRUE(Has(whole.out, "result: 1\np2: 944\np3: 944 bytes\n    unit 2 (kind 0): ")) << whole.out;
  // With size 191 the record alone, which begins with NOMER_PE.
  const Called record = VelCall({"1", "2", "191", "-", ""});
  EXPECT_TRUE(Has(record.out, "result: 1\np2: 191\np3: 191 bytes\n    02 00 00 00")) << record.out;
  // A unit that does not exist: size 0.
  const Called none = VelCall({"1", "9999", "944", "-", ""});
  EXPECT_EQ(none.out, "result: 0\np2: 0\np3: 0 bytes\n");
  // Procedure 128 at Березино: size 0 asks for the count alone; room for
  // one snapshot gets the first by number and nothing past it.
  // Five units from the start; the group 52 of three wagons enters at
  // 08:00:30 of the game, which a slow machine may reach meanwhile.
  const Called count = VelCall({"128", "12340", "0", "1", ""});
  EXPECT_TRUE(count.out == "result: 5\np3: 0 bytes\n" || count.out == "result: 6\np3: 0 bytes\n") << count.out;
  const Called one = VelCall({"--snapshots", Settings(), "128", "12340", "944", "1", ""});
  EXPECT_TRUE(Has(one.out, "\np3: 944 bytes\n    unit 2 (kind 0): ")) << one.out;
  EXPECT_FALSE(Has(one.out, "unit 51")) << one.out;
  const Called all = VelCall({"--snapshots", Settings(), "128", "12340", std::to_string(944 * 8), "1", ""});
  EXPECT_TRUE(Has(all.out, "unit 2 (kind 0)") && Has(all.out, "unit 51 (kind 1)") && Has(all.out, "unit 53 (kind 1)") &&
              Has(all.out, "unit 54 (kind 1)") && Has(all.out, "unit 2001 (kind 0)"))
      << all.out;
}

// Procedure 65 from a pupil: a scenario input may concern a unit of the
// station (its address from procedure 0), never an address that is none.
TEST_F(VelCallRun, TheScenarioCheckAnswersFromTheModel) {
  const Called list = FirstAnswer({"0", "12340", "4", "-", "1", ""});
  ASSERT_EQ(list.status, 0) << list.err;
  const std::string head = "p3: 4 longs\n    ";
  const size_t at = list.out.find(head);
  ASSERT_NE(at, std::string::npos) << list.out;
  const std::string unit = std::to_string(std::stol(list.out.substr(at + head.size())));
  EXPECT_EQ(VelCall({"65", unit, ""}).out, "result: 1\n") << unit;
  EXPECT_EQ(VelCall({"65", "0", ""}).out, "result: 0\n");
  EXPECT_EQ(VelCall({"65", "12345", ""}).out, "result: 0\n") << "an address that is no unit";
}

// A text argument's "\xNN" is its byte: the siding key "ПНП1" with
// Березино's station-number character (1) finds the yard's arrival track
// (procedure 106), the key without it no siding.
TEST_F(VelCallRun, ATextArgumentTakesAByteEscape) {
  const std::string key = "\xD0\x9F\xD0\x9D\xD0\x9F" "1";  // "ПНП1" in UTF-8, as a shell hands it on
  const Called found = FirstAnswer({"106", key + "\\x01", "0", "2"});
  ASSERT_EQ(found.status, 0) << found.err;
  EXPECT_TRUE(Has(found.out, "result: 1\n")) << found.out;
  EXPECT_TRUE(Has(VelCall({"106", key, "0", "2"}).out, "result: 0\n")) << "no station-number character";
}

TEST_F(VelCallRun, TheEndpointIsOnTheLoopbackAddressOnly) {
  ASSERT_EQ(FirstAnswer({"128", "12340", "0", "1", ""}).status, 0);
  const Called other = VelCall({"--server=127.0.0.2", "128", "12340", "0", "1", ""});
  EXPECT_EQ(other.status, 1);
  EXPECT_TRUE(Has(other.err, "server unavailable")) << other.err;
}

// The value on the line "pK: <value>" of a call's output (its first word),
// "" when there is none; "result" for the result line.
std::string Value(const std::string& out, const std::string& name) {
  const std::string head = name + ": ";
  size_t at = out.rfind("\n" + head);
  at = out.rfind(head, 0) == 0 ? 0 : (at == std::string::npos ? at : at + 1);
  if (at == std::string::npos) return "";
  const size_t from = at + head.size();
  return out.substr(from, out.find_first_of(" \n", from) - from);
}

// The indented lines after "pK:", their words.
std::vector<std::string> Words(const std::string& out, const std::string& name) {
  std::vector<std::string> words;
  size_t at = out.find("\n" + name + ":");
  if (out.rfind(name + ":", 0) == 0) at = 0;
  if (at == std::string::npos) return words;
  at = out.find('\n', at + 1);
  while (at != std::string::npos && at + 1 < out.size() && out[at + 1] == ' ') {
    const size_t end = out.find('\n', at + 1);
    std::string line = out.substr(at + 1, end - at - 1);
    for (size_t p = 0; p < line.size();) {
      const size_t b = line.find_first_not_of(' ', p);
      if (b == std::string::npos) break;
      const size_t e = line.find(' ', b);
      words.push_back(line.substr(b, e - b));
      p = e == std::string::npos ? line.size() : e;
    }
    at = end;
  }
  return words;
}

// The lesson's fault of 08:01 at Березино's 4СП through the fault
// procedures as a workstation calls them, each case after the one before.
TEST_F(VelCallRun, TheFaultProceduresActOnTheLessonsFault) {
  // Procedure 54: the faults of Березино (ESR 12340) from status 3 up, once
  // the fault has started.
  Called listed = FirstAnswer({"54", "16", "-", "12340", "0", "3"});
  for (int i = 0; i < 200 && Value(listed.out, "result") != "1"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    listed = VelCall({"54", "16", "-", "12340", "0", "3"});
  }
  ASSERT_GE(std::stoi(Value(listed.out, "result")), 1) << listed.out << listed.err;
  // The lesson's wagons crash into Березино's dead end 14 game seconds
  // later, and a slow run may list that fault too: the lesson's fault is
  // the first one made, the one with the lowest key.
  const std::vector<std::string> keys = Words(listed.out, "p2");
  ASSERT_GE(keys.size(), 1u) << listed.out;
  const std::string id = *std::min_element(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    return std::stoll(a) < std::stoll(b);
  });
  const std::string header = "-";  // an 88-byte event header of zeros

  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> expect;  // name, value
  } cases[] = {
      {"54 with no room lists nothing", {"54", "0", "-", "12340", "0", "0"}, {{"result", "0"}, {"p1", "0"}}},
      {"the fault is active", {"48", id}, {{"result", "1"}, {"p2", "3"}}},
      {"53 reports it with its name", {"--text", "53", id, "0", "272", "64", "64", "64"},
       {{"result", "1"}, {"p5", "21"}, {"p7", "4"}}},
      {"35 with status 0 adds the event", {"35", id, "88", header, "Запись ДСП", "0"}, {}},
      {"and leaves the status", {"48", id}, {{"p2", "3"}}},
      {"55 with an unknown template", {"55", "нет такого шаблона", "0", "0"}, {{"result", "1"}, {"p1", "0"}}},
      {"35 with status 6 removes the fault", {"35", id, "88", header, "Удалена", "6"}, {}},
      {"53 does not find it", {"53", id, "0", "272", "64", "64", "64"}, {{"result", "0"}}},
      {"53 with alsoRemoved does", {"53", id, "1", "272", "64", "64", "64"}, {{"result", "1"}}},
  };
  for (const Case& c : cases) {
    const Called called = VelCall(c.args);
    ASSERT_EQ(called.status, 0) << c.what << ": " << called.err;
    for (const auto& [name, value] : c.expect) EXPECT_EQ(Value(called.out, name), value) << c.what << "\n" << called.out;
    if (c.expect.empty()) {
      EXPECT_GT(std::stoi(Value(called.out, "result")), 0) << c.what << "\n" << called.out;
    }
  }
  // 54 no longer lists the removed fault (the crash may still be listed).
  const Called after = VelCall({"54", "16", "-", "12340", "0", "0"});
  for (const std::string& key : Words(after.out, "p2")) EXPECT_NE(key, id) << after.out;

  // Procedure 44 with room for three more records than events match: the
  // count is the number of events, the rest of the records zero.
  const Called count = VelCall({"43", "255"});
  const int events = std::stoi(Value(count.out, "p2"));
  ASSERT_GT(events, 0) << count.out;
  const Called list = VelCall({"44", "255", std::to_string(events + 3)});
  EXPECT_EQ(Value(list.out, "result"), "1");
  EXPECT_EQ(Value(list.out, "p4"), std::to_string(events)) << list.out;
  const std::vector<std::string> bytes = Words(list.out, "p3");
  ASSERT_EQ(bytes.size(), static_cast<size_t>((events + 3) * 1424)) << list.out.substr(0, 400);
  size_t nonZero = 0;
  for (size_t i = static_cast<size_t>(events) * 1424; i < bytes.size(); ++i) nonZero += bytes[i] != "00";
  EXPECT_EQ(nonZero, 0u) << "the records past the count stay zero";
  size_t filled = 0;
  for (size_t i = static_cast<size_t>(events - 1) * 1424; i < static_cast<size_t>(events) * 1424; ++i)
    filled += bytes[i] != "00";
  EXPECT_GT(filled, 0u) << "the last counted record is filled";
}

// The 32-bit little-endian number at byte `at` of hex words.
long Le32(const std::vector<std::string>& bytes, size_t at) {
  if (at + 4 > bytes.size()) return -1;
  unsigned long v = 0;
  for (size_t i = 0; i < 4; ++i) v |= std::stoul(bytes[at + i], nullptr, 16) << (8 * i);
  return static_cast<long>(static_cast<int32_t>(v));
}

// The unit procedures' answers at their edges through the real endpoint:
// the copy of size 204 only tells that the unit is there (answer 1, length
// 0); a coupling of a unit to itself answers 0 and leaves the unit as it
// was; the pending commands of 4П, under train 2001, asked with an array of
// exactly their number (none) log that the array is small and still answer.
TEST_F(VelCallRun, TheUnitProceduresAnswerAtTheirEdges) {
  const Called there = FirstAnswer({"1", "2001", "204", "-", ""});
  EXPECT_EQ(there.out, "result: 1\np2: 0\np3: 0 bytes\n") << there.err;

  const Called before = VelCall({"1", "2001", "191", "-", ""});
  const Called self = VelCall({"8", "2001", "2001"});
  EXPECT_EQ(Value(self.out, "result"), "0") << self.out;
  EXPECT_EQ(Value(self.out, "p1"), "2001");
  const Called after = VelCall({"1", "2001", "191", "-", ""});
  const std::vector<std::string> record = Words(after.out, "p3");
  ASSERT_EQ(record.size(), 191u) << after.out;
  EXPECT_EQ(record, Words(before.out, "p3")) << "the standing train's record is as it was";

  const long section = Le32(record, 38);  // G_PE: 4П
  ASSERT_GT(section, 0);
  const Called pending = VelCall({"64", std::to_string(section), "0"});
  EXPECT_EQ(Value(pending.out, "result"), "1") << pending.out;
  EXPECT_EQ(Value(pending.out, "p2"), "0");
  EXPECT_NE(testsupport::ReadFile(dir_ / "bin" / "serious.err").find("array size is small"), std::string::npos);
}

class VelCallHumpRun : public VelCallRun {
 protected:
  // The wagons on each sorting track of the hump at Березино, in the yard's
  // order (1С to 4С), from procedure 16's reports (wagons at byte 58); the
  // tracks' objects (byte 42) into `objects` and their destination
  // stations (byte 25) into `stations`.
  std::vector<long> Park(std::vector<long>* objects = nullptr, std::vector<long>* stations = nullptr) {
    std::vector<long> wagons;
    for (int i = 0; i < 4; ++i) {
      const Called c = VelCall({"16", "12340", "", std::to_string(i), "366"});
      const std::vector<std::string> report = Words(c.out, "p5");
      if (c.status != 0 || report.size() != 366) return {};
      wagons.push_back(Le32(report, 58));
      if (objects) objects->push_back(Le32(report, 42));
      if (stations) stations->push_back(Le32(report, 25));
    }
    return wagons;
  }
  // The number at byte `at` of unit `number`'s item in the unit list
  // (procedure 29: 241 bytes a unit, its number at byte 0, its address at
  // 191, its wagon count at 212); -1 when it is not listed.
  static long UnitField(long number, size_t at) {
    const Called list = VelCall({"29", std::to_string(241 * 20), "1"});
    const std::vector<std::string> units = Words(list.out, "p2");
    for (size_t i = 0; (i + 1) * 241 <= units.size(); ++i)
      if (Le32(units, i * 241) == number) return Le32(units, i * 241 + at);
    return -1;
  }
  static long Unit53(size_t at) { return UnitField(53, at); }
  // The numbers of unit 53's wagons in consist order (procedure 28: 499
  // bytes a wagon, its number at byte 2).
  static std::vector<long> Members53() {
    const Called members = VelCall({"28", std::to_string(Unit53(191)), std::to_string(499 * 8)});
    const std::vector<std::string> bytes = Words(members.out, "p3");
    std::vector<long> numbers;
    const long count = std::stol("0" + Value(members.out, "p4"));
    for (long i = 0; i < count && static_cast<size_t>(i + 1) * 499 <= bytes.size(); ++i)
      numbers.push_back(Le32(bytes, static_cast<size_t>(i) * 499 + 2));
    return numbers;
  }
  // The numbers of the listed units.
  static std::vector<long> UnitNumbers() {
    const Called list = VelCall({"29", std::to_string(241 * 20), "1"});
    const std::vector<std::string> units = Words(list.out, "p2");
    std::vector<long> numbers;
    for (size_t i = 0; (i + 1) * 241 <= units.size(); ++i) numbers.push_back(Le32(units, i * 241));
    return numbers;
  }
};

// The sample's hump scenario through the real endpoint, as a pupil's
// workstation drives it: the sorting tracks' objects (procedure 16), the
// shunting unit 53 on 6П and its three wagons (procedures 29 and 28), cut
// off and coupled again (procedures 66, 9 and 8), each wagon's sorting way
// (procedure 23: the first track whose destination station is the wagon's,
// so the two at the front, bound for Озёрная, go to 1С and the one next to
// the locomotive, bound for Лесная, to 3С), then 53 started eastwards
// (procedure 2).
// The wagons go over the hump and stand on 1С and 3С; 53 is a lone
// locomotive again.
TEST_F(VelCallHumpRun, APupilSendsTheLessonsWagonsOverTheHump) {
  ASSERT_EQ(FirstAnswer({"128", "12340", "0", "1", ""}).status, 0);
  std::vector<long> objects, stations;
  ASSERT_EQ(Park(&objects, &stations), (std::vector<long>{0, 0, 0, 0}));
  ASSERT_EQ(stations[0], 12350) << "1С: Озёрная";
  ASSERT_EQ(stations[2], 12360) << "3С: Лесная";

  // Before the push the pupil cuts the wagons off and couples them again:
  // 53 is secured (procedure 66), cut before wagon 50000001 (procedure 9),
  // so the wagons stand as a unit of their own with a drawn number, then
  // 53 is coupled to them (procedure 8) and released.
  const std::vector<long> consist = Members53();
  ASSERT_EQ(consist.size(), 3u);
  EXPECT_EQ(VelCall({"66", "53", "1", "0"}).out, "result: 1\n") << "secured";
  const std::vector<long> before = UnitNumbers();
  ASSERT_EQ(VelCall({"9", "53", "50000001", "1"}).out, "result: 0\n");
  long cut = -1;
  for (long n : UnitNumbers())
    if (std::find(before.begin(), before.end(), n) == before.end()) cut = n;
  EXPECT_GE(cut, 1000) << "the cut-off wagons' drawn number";
  EXPECT_LE(cut, 3999);
  EXPECT_EQ(UnitField(cut, 212), 3) << "the cut-off unit holds the wagons";
  EXPECT_EQ(Unit53(212), 0) << "53 stands alone";
  const Called coupled = VelCall({"8", "53", std::to_string(cut)});
  ASSERT_EQ(Value(coupled.out, "result"), "0") << coupled.out;
  EXPECT_EQ(Value(coupled.out, "p1"), "53") << "the locomotive's unit stays";
  EXPECT_EQ(UnitField(cut, 0), -1) << "the wagons' unit left the model";
  EXPECT_EQ(Members53(), consist) << "the consist in its track order again";
  EXPECT_EQ(VelCall({"66", "53", "0", "0"}).out, "result: 0\n") << "released";

  const long unit = Unit53(191);
  ASSERT_GT(unit, 0);
  EXPECT_EQ(Unit53(212), 3) << "its wagons";
  const Called members = VelCall({"28", std::to_string(unit), std::to_string(499 * 8)});
  ASSERT_EQ(Value(members.out, "p4"), "3") << members.out.substr(0, 200);
  const std::vector<std::string> bytes = Words(members.out, "p3");
  int set = 0;
  for (size_t i = 0; (i + 1) * 499 <= bytes.size(); ++i) {
    const long address = Le32(bytes, i * 499 + 74);
    const long number = Le32(bytes, i * 499 + 2);
    if (address == 0) continue;  // a member that could not be read as a wagon
    const long destination = Le32(bytes, i * 499 + 9);
    EXPECT_EQ(destination, number == 50000001 ? 12360 : 12350) << "the lesson's destination of " << number;
    const auto track = std::find(stations.begin(), stations.end(), destination);
    ASSERT_NE(track, stations.end()) << destination;
    const long way = objects[static_cast<size_t>(track - stations.begin())];
    EXPECT_EQ(VelCall({"23", std::to_string(address), std::to_string(way)}).out, "result: 1\n") << number;
    ++set;
  }
  ASSERT_EQ(set, 3);
  ASSERT_EQ(VelCall({"2", "53", "2"}).status, 0);

  std::vector<long> park;
  for (int i = 0; i < 350 && park != std::vector<long>{2, 0, 1, 0}; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    park = Park();
  }
  EXPECT_EQ(park, (std::vector<long>{2, 0, 1, 0}));
  EXPECT_EQ(Unit53(212), 0) << "a lone locomotive";
  // The run ends without a serious error.
  AwaitEnd();
  EXPECT_FALSE(fs::exists(dir_ / "bin" / "serious.err")) << testsupport::ReadFile(dir_ / "bin" / "serious.err");
}

// The sample's locomotive depot through the real endpoint, as a pupil's
// depot dialog reads it (procedure 13: one 34-byte item a stand, the unit
// record at byte 0, the locomotive's number at 4, its series at 24). The
// shunting locomotive 51 on the lead-in В7П, started eastwards (procedure
// 2), runs into the depot and takes the first of its two stands.
TEST_F(VelCallHumpRun, TheShuntingLocomotiveRunsIntoTheLessonsDepot) {
  const std::string depot = reinterpret_cast<const char*>(u8"ТЧ-Березино");
  const Called empty = FirstAnswer({"13", depot, "4"});
  ASSERT_EQ(Value(empty.out, "result"), "1") << empty.out << empty.err;
  EXPECT_EQ(Value(empty.out, "p2"), "2") << "one item a stand";
  const std::vector<std::string> free = Words(empty.out, "p3");
  EXPECT_EQ(Le32(free, 0), 0);
  EXPECT_EQ(Le32(free, 34), 0);
  EXPECT_EQ(Value(VelCall({"13", "-", "4"}).out, "p2"), "0") << "a name no depot has";

  const long unit = UnitField(51, 191);
  ASSERT_GT(unit, 0);

  ASSERT_EQ(VelCall({"2", "51", "2"}).status, 0);
  std::vector<std::string> stands;
  while (vel_.Running()) {
    stands = Words(VelCall({"13", depot, "4"}).out, "p3");
    if (Le32(stands, 0) != 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(Le32(stands, 0), unit);
  EXPECT_EQ(Le32(stands, 4), 3001);
  std::vector<unsigned long> series;
  for (size_t at = 24; at < 28; ++at) series.push_back(std::stoul(stands.at(at), nullptr, 16));
  EXPECT_EQ(series, (std::vector<unsigned long>{0xD7, 0xCC, 0xDD, 0x32})) << "ЧМЭ2";
  EXPECT_EQ(Le32(stands, 34), 0) << "the second stand stays free";
  EXPECT_EQ(UnitField(51, 191), unit) << "listed still, off the track";
}


// The model's endpoint of the real program, whose settings close a
// connection silent for 2 s ([настройка] "RPC_Молчание_с").
class RpcServerLimits : public VelCallRun {
 protected:
  RpcServerLimits() { extraSettings_ = "RPC_Молчание_с=2\r\n"; }
  static rpc::InterfaceId ModelId() {
    rpc::InterfaceId id;
    rpc::ParseUuid("05e75f44-5d71-4c20-a3ac-3248f9c82010", id.uuid);
    id.major = 1;
    return id;
  }
  // Procedure 127 (the module count), which takes no parameter.
  static std::string ModuleCountCall() { return rpc::WriteFrame(rpc::FrameKind::Call, ModelId(), 127, 1, ""); }
};

TEST_F(RpcServerLimits, TheCapAndTheIdleCloseLeaveVelcallWorking) {
  static constexpr uint16_t kEndpoint = 1254;
  ASSERT_EQ(FirstAnswer({"127"}).status, 0);

  // Eight connections of one address of this machine are served and a
  // ninth is closed at once. A round in which one of the eight fell silent
  // for 2 s (a busy machine) and gave its place to the ninth does not count.
  // They come from 127.0.0.2: the places they leave come free only once the
  // server has seen them closed, and the calls below come from 127.0.0.1.
  constexpr uint32_t kOther = 0x7F000002u;
  bool ninthClosed = false;
  for (int round = 0; round < 5 && !ninthClosed; ++round) {
    std::vector<std::unique_ptr<RawConnection>> eight;
    for (int i = 0; i < 8; ++i) {
      eight.push_back(std::make_unique<RawConnection>(kEndpoint, kOther));
      ASSERT_TRUE(eight.back()->Connected());
      ASSERT_NE(ReplyPayload(*eight.back(), ModuleCountCall()), "no reply") << "connection " << i + 1;
    }
    RawConnection ninth(kEndpoint, kOther);
    ASSERT_TRUE(ninth.Connected());
    if (ReplyPayload(ninth, ModuleCountCall()) == "no reply") {
      ninthClosed = true;
    } else {
      const bool oneWentSilent =
          std::any_of(eight.begin(), eight.end(), [](const auto& c) { return c->ClosedWithin(0); });
      ASSERT_TRUE(oneWentSilent) << "a ninth connection of 127.0.0.2 is served beside eight open ones";
    }
  }
  EXPECT_TRUE(ninthClosed) << "no round closed the ninth connection";
  EXPECT_NE(testsupport::ReadFile(dir_ / "bin" / "serious.err").find("127.0.0.2 закрыто при приёме"),
            std::string::npos);

  // A connection silent past the setting is closed; the client's idle one,
  // older still, is dropped before the next call, which goes on a new one.
  rpc::Binding binding(ModelId());
  ASSERT_TRUE(binding.Bind("127.0.0.1", kEndpoint));
  try {
    EXPECT_EQ(binding.Call(127, "").size(), 4u);
  } catch (const rpc::CallError& e) {
    FAIL() << "the first call failed: " << e.what();
  }
  RawConnection silent(kEndpoint);
  ASSERT_TRUE(silent.Connected());
  EXPECT_TRUE(silent.ClosedWithin(30000)) << "a connection silent for 2 s stays open";
  try {
    EXPECT_EQ(binding.Call(127, "").size(), 4u);
  } catch (const rpc::CallError& e) {
    ADD_FAILURE() << "the call after the idle close failed: " << e.what();
  }
  binding.Unbind();

  // velcall opens one connection a run: more runs in a row than the cap
  // all answer.
  for (int run = 0; run < 10; ++run) {
    const Called c = VelCall({"127"});
    EXPECT_EQ(c.status, 0) << "run " << run + 1 << ": " << c.err;
  }
}

}  // namespace
