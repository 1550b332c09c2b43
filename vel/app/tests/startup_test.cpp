// The real program started as a child process on a copy of the sample
// settings in a folder of its own: the program's folder there holds links to
// the program and the language packs, so that its error files, its
// registry and its locks stay inside the folder.
#include <gtest/gtest.h>

#include <cstdio>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/process.h"
#include "qzlib/EventPro.h"
#include "qzlib/error.h"
#include "testsupport/PrivateNetwork.h"
#include "testsupport/protocol.h"
#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

using testsupport::ReadFile;
using testsupport::WriteFile;

// A run of the program beside the test, its output captured. A child still
// running when the object goes is killed and collected.
class Child {
 public:
  plat::CapturedProcess process;
  // The exit status, or 128 + signal. A child that does not end within the
  // time limit is killed, and the test fails.
  int Wait() {
    if (!finished_) {
      run_ = process.Finish(testsupport::kChildTimeLimitMs);
      finished_ = true;
      if (run_.end.state == plat::ProcessEnd::State::TimedOut) ADD_FAILURE() << "vel did not end and was killed";
    }
    return run_.end.exitCode;
  }
  bool Running() { return !finished_ && process.Running(); }
  // What the program wrote to its standard error, once it has ended.
  std::string Err() {
    if (Running()) return "(still running)";
    Wait();
    return run_.err;
  }

 private:
  bool finished_ = false;
  plat::CapturedRun run_;
};

class VelStart : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::LinkProgram(VEL_PROGRAM, dir_ / "bin");
    ASSERT_TRUE(testsupport::CopySample(dir_ / "sample"));
  }

  fs::path Ini() const { return dir_ / "sample" / "ambrin.ini"; }
  fs::path Protocol() const { return dir_ / "sample" / "protocols" / "system.pro"; }
  fs::path ErrFile() const { return dir_ / "bin" / "system.err"; }
  std::string SystemErr() const { return testsupport::SystemErr(dir_ / "bin"); }

  // Replaces one line of the settings (1251 bytes).
  void ReplaceSetting(const std::string& from, const std::string& to) { ReplaceSettingIn(Ini(), from, to); }
  void ReplaceSettingIn(const fs::path& file, const std::string& from, const std::string& to) {
    std::string ini = ReadFile(file);
    size_t at = ini.find(from + "\r\n");
    ASSERT_NE(at, std::string::npos) << from;
    ini.replace(at, from.size(), to);
    WriteFile(file, ini);
  }

  // A second settings file beside the sample's (so that "<inipath>" names
  // the same folder), with some lines replaced (1251 bytes).
  fs::path SettingsVariant(const std::string& name, const std::vector<std::pair<std::string, std::string>>& changes) {
    const fs::path file = dir_ / "sample" / name;
    fs::copy_file(Ini(), file, fs::copy_options::overwrite_existing);
    for (const auto& [from, to] : changes) ReplaceSettingIn(file, from, to);
    return file;
  }

  // Starts the program in the sample's folder with the settings of its own
  // under the test's folder.
  void Start(Child& child, std::vector<std::string> args) {
    args.insert(args.begin(), (dir_ / "bin" / "vel").string());
    ASSERT_TRUE(child.process.Start(args, {dir_ / "sample", testsupport::VelEnvironment(dir_)}))
        << child.process.StartError();
  }

  std::vector<std::string> StandAlone(long seconds) const { return StandAlone(seconds, Ini()); }
  std::vector<std::string> StandAlone(long seconds, const fs::path& ini) const {
    return {(dir_ / "sample" / "sample.mnc").string(), "/I=" + ini.string(), "--run-seconds=" + std::to_string(seconds)};
  }

  // Waits until the copy holds the event protocol (its start event is
  // written) or has ended.
  void WaitForStartEvent(Child& child) {
    while (child.Running() && (!fs::exists(Protocol()) || fs::file_size(Protocol()) < 58))
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  // The records of the protocol, oldest first.
  // The system events of the protocol (the sample lesson's units add the
  // state changes of the sections they occupy).
  std::vector<EventRecord> ProtocolRecords() {
    std::vector<EventRecord> out;
    DiskLoop loop;
    if (loop.Open(Protocol().string(), "QZ SystemPro", 48 * 3600) != 0) return out;
    for (const EventRecord& r : testsupport::ProtocolRecords(loop))
      if (r.body.kind == kEventSystem) out.push_back(r);
    return out;
  }

  // The first copy goes on and closes normally when asked to, with the one
  // start event it wrote.
  void ExpectFirstCopyGoesOnAndCloses(Child& first);

  testsupport::TempFolder temp_{"velapp"};
  const fs::path& dir_ = temp_.path();
};

bool IsStartEvent(const EventRecord& r) {
  return r.body.kind == kEventSystem && r.body.code == 0 && r.body.station == 0 && (r.body.flags & 3u) == 1u;
}

void VelStart::ExpectFirstCopyGoesOnAndCloses(Child& first) {
  ASSERT_TRUE(first.Running());
  first.process.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(), 0) << first.Err();
  std::vector<EventRecord> records = ProtocolRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(IsStartEvent(records[0]));
}

TEST_F(VelStart, StandAloneRunStartsLoadsAndClosesThroughTheShutDown) {
  Child vel;
  const fs::path shot = dir_ / "main.png";
  std::vector<std::string> args = StandAlone(2);
  args.push_back("--screenshot=" + shot.string());
  // Leftovers of the store engine in the working folder go at the exit.
  testsupport::WriteFile(dir_ / "sample" / "vista.log", "old");
  testsupport::WriteFile(dir_ / "sample" / "vista.taf", "old");
  Start(vel, args);
  EXPECT_EQ(vel.Wait(), 0) << vel.Err();
  EXPECT_FALSE(fs::exists(dir_ / "sample" / "vista.log"));
  EXPECT_FALSE(fs::exists(dir_ / "sample" / "vista.taf"));
  const std::string pro = testsupport::SystemPro(Protocol().parent_path());
  ASSERT_GE(pro.size(), 36u + 22u);
  EXPECT_EQ(pro.substr(0, 13), std::string("QZ SystemPro\0", 13));
  std::vector<EventRecord> records = ProtocolRecords();
  ASSERT_FALSE(records.empty());
  EXPECT_TRUE(IsStartEvent(records.back()));
  // The game time of the sample's start: 02.09.2024 08:00:00.
  EXPECT_GE(records.back().time, 1725264000);
  EXPECT_TRUE(fs::exists(shot));
  EXPECT_GT(fs::file_size(shot), 0u);
  EXPECT_FALSE(fs::exists(ErrFile())) << SystemErr();
  // The record store was built afresh in the sample's temporary folder.
  EXPECT_TRUE(fs::exists(dir_ / "sample" / "tmp" / "db_mns.dbd"));

  // A second start continues the same ring with a second start event.
  Child again;
  Start(again, StandAlone(1));
  EXPECT_EQ(again.Wait(), 0) << again.Err();
  records = ProtocolRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(IsStartEvent(records[0]));
  EXPECT_TRUE(IsStartEvent(records[1]));
}

// The floating clock is made at the end of start-up where its placement
// says, at least its minimum size, and the program writes its place and
// visibility back when it closes ([отладка] "ОтдельноеОкноВремени" keeps
// them in the settings file, in the language pack's form): a shown clock
// and a hidden one stay so.
TEST_F(VelStart, TheClockWindowKeepsItsPlaceAndVisibilityFromRunToRun) {
  for (const char* visible : {"1", "0"}) {
    SCOPED_TRACE(visible);
    const fs::path ini = SettingsVariant(
        "clock.ini", {{"ОтдельноеОкноВремени=выкл", std::string("ОтдельноеОкноВремени=300,200,0,0,") + visible}});
    Child vel;
    Start(vel, StandAlone(2, ini));
    EXPECT_EQ(vel.Wait(), 0) << vel.Err();
    const std::string settings = ReadFile(ini);
    const std::string key = "ОтдельноеОкноВремени=";
    const size_t at = settings.find(key);
    ASSERT_NE(at, std::string::npos);
    int left = 0, top = 0, width = 0, height = 0, shown = -1;
    ASSERT_EQ(std::sscanf(settings.c_str() + at + key.size(), "%d,%d,%d,%d,%d", &left, &top, &width, &height, &shown), 5)
        << settings.substr(at, 60);
    EXPECT_EQ(std::pair(left, top), std::pair(300, 200));
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    EXPECT_EQ(shown, std::atoi(visible));
  }
}

// With the dispatching system's file exchange set up, the train graph's
// number-change texts of the lesson's trains reach its catalogue as
// numbered transfer files.
// The exchange both ways: the graph's texts go out as numbered files and a
// waiting incoming file is taken, logged in the test log and deleted.
TEST_F(VelStart, TheGraphsNumberChangeTextsReachTheExchangeCatalogueAndIncomingFilesAreTaken) {
  const fs::path catalogue = dir_ / "exchange";
  fs::create_directories(catalogue);
  const std::string incoming =
      "(:004 05 12340 77 01091430 02/04 12330:2002 0001 002 0003 057 03150 1234 1 4 0000000000:)";
  WriteFile(catalogue / "7.DNC", incoming);
  const fs::path ini = SettingsVariant(
      "ambrin-ap70.ini", {{"[настройка]", "[настройка]\r\nвариант_АП70=файловый обмен\r\nкаталог_АП70=" +
                                              catalogue.string()}});
  Child vel;
  Start(vel, StandAlone(10, ini));
  EXPECT_EQ(vel.Wait(), 0) << vel.Err();
  bool train2 = false, numbered = false;
  EXPECT_FALSE(fs::exists(catalogue / "7.DNC"));
  const std::string log = ReadFile(dir_ / "sample" / "protocols" / "test.dwc");
  // An operation outside the table: the frame, then the refusal's line.
  const size_t frame = log.find(">" + incoming + "\n@");
  ASSERT_NE(frame, std::string::npos) << log;
  EXPECT_NE(log.find("\n\n", frame + 1 + incoming.size()), std::string::npos) << log;
  for (const auto& entry : fs::directory_iterator(catalogue)) {
    const std::string text = ReadFile(entry.path());
    // The observers' own frames to the centre (their hello, reports and
    // queries) share the catalogue.
    if (text.rfind("(:", 0) == 0) continue;
    numbered = numbered || entry.path().extension() == ".DK";
    EXPECT_EQ(text.rfind("numberTrainOld=", 0), 0u) << entry.path() << ": " << text;
    // A new thread's first text names it by its own id (id + 100000); id 0
    // is no thread's.
    EXPECT_EQ(text.find("numberTrainOld=100000\r\n"), std::string::npos) << entry.path() << ": " << text;
    train2 = train2 || text.find("\r\nnumberTrain=0002\r\n") != std::string::npos;
  }
  EXPECT_TRUE(numbered) << "the texts are numbered transfer files";
  EXPECT_TRUE(train2);
}

TEST_F(VelStart, ASOUPTextsOfTheExchangeAreParsedStoredAndCancelled) {
  // The sample lesson's templates; the centre's texts in the console code
  // page (these are ASCII), the cancel written after the arrival.
  const fs::path catalogue = dir_ / "exchange";
  fs::create_directories(catalogue);
  WriteFile(catalogue / "1.DNC", "(:1042 12340 2001 1234 056 5678 02 02 09 08 06 1 2 1 4 00:)\r\n");
  WriteFile(catalogue / "2.DNC", "(:333 1042 12340 2001:)\r\n");
  fs::last_write_time(catalogue / "2.DNC", fs::last_write_time(catalogue / "1.DNC") + std::chrono::seconds(5));
  const fs::path ini = SettingsVariant(
      "ambrin-asoup.ini", {{"[настройка]", "[настройка]\r\nвариант_АП70=файловый обмен\r\nкаталог_АП70=" +
                                                catalogue.string()},
                           {"[Файлы]", "[Файлы]\r\nШаблоныСообщенийАСОУП=<inipath>\\lesson\\asoup.tpl"}});
  Child vel;
  Start(vel, StandAlone(8, ini));
  EXPECT_EQ(vel.Wait(), 0) << vel.Err();
  EXPECT_FALSE(fs::exists(catalogue / "1.DNC"));
  EXPECT_FALSE(fs::exists(catalogue / "2.DNC"));
  const std::string trace = ReadFile(dir_ / "sample" / "system.dbg");
  const size_t arrival = trace.find("ASOUP intake: 1042 1234 056 5678 2001 op 02 action 35");
  const size_t cancel = trace.find("ASOUP intake: 333 cancels 1042 of 2001");
  ASSERT_NE(arrival, std::string::npos) << trace;
  ASSERT_NE(cancel, std::string::npos) << trace;
  EXPECT_LT(arrival, cancel);
  EXPECT_NE(trace.find("ASOUP intake: store: 0", cancel), std::string::npos);
}

// A restored game whose saved data is missing or damaged starts, writes the
// restore's error line and runs on, without a crash. Its record store is the
// one a first run of the sample left, copied beside the game-state file (a
// saved game is the file with its store's files).
TEST_F(VelStart, ADamagedSavedGameGivesTheErrorLineAndTheGameRunsOn) {
  Child first;
  Start(first, StandAlone(1));
  ASSERT_EQ(first.Wait(), 0) << first.Err();
  for (const auto& entry : fs::directory_iterator(dir_ / "sample" / "tmp")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("db_mns.0", 0) == 0)
      fs::copy_file(entry.path(), dir_ / "sample" / name, fs::copy_options::overwrite_existing);
  }
  ASSERT_TRUE(fs::exists(dir_ / "sample" / "db_mns.000"));
  struct Case {
    const char* what;
    std::string bytes;  // none: the file is missing
  } cases[] = {{"missing", ""}, {"cut in its header", std::string(60, '\x35')},
               {"another file", "QZ SystemPro"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path saved = dir_ / "sample" / "savedata.sd";
    fs::remove(saved);
    if (!c.bytes.empty()) WriteFile(saved, c.bytes);
    fs::remove(dir_ / "bin" / "serious.err");
    const fs::path ini = SettingsVariant("restored.ini", {{"[вводные]", "[вводные]\r\nСохрДанные=<inipath>\\savedata.sd"}});
    Child vel;
    Start(vel, StandAlone(2, ini));
    EXPECT_EQ(vel.Wait(), 0) << vel.Err();
    EXPECT_NE(ReadFile(dir_ / "bin" / "serious.err").find("Ошибка при загрузке сохраненной игры"), std::string::npos);
  }
}

TEST_F(VelStart, ASecondCopyOnTheSameProtocolFolderStopsWithTheSingleInstanceMessage) {
  // The second copy builds its record store in a folder of its own, so that
  // the event protocol is the first thing it shares with the first copy.
  const fs::path secondIni = SettingsVariant("second.ini", {{"ВремФайлы=<inipath>\\tmp", "ВремФайлы=<inipath>\\tmp2"}});
  Child first;
  Start(first, StandAlone(600));
  // The first copy holds the protocol once its start event is written.
  WaitForStartEvent(first);
  ASSERT_TRUE(first.Running()) << first.Err();

  Child second;
  Start(second, StandAlone(600, secondIni));
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_NE(SystemErr().find("Программа уже запущена (захвачен system.pro)"), std::string::npos)
      << SystemErr();
  EXPECT_NE(second.Err().find(U8(u8"Программа уже запущена (захвачен system.pro)")), std::string::npos);

  ExpectFirstCopyGoesOnAndCloses(first);
}

TEST_F(VelStart, ASecondCopyOnTheSameTemporaryFolderStopsBeforeItTouchesTheRecordStore) {
  const fs::path store = dir_ / "sample" / "tmp";
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> changes;  // of the second copy's settings
    fs::path secondProtocol;
  };
  const std::vector<Case> cases = {
      {"same settings", {}, Protocol()},
      {"own protocol folder",
       {{"Протоколы=<inipath>\\protocols", "Протоколы=<inipath>\\protocols2"},
        {"ЧерныйЯщик=<inipath>\\protocols", "ЧерныйЯщик=<inipath>\\protocols2"}},
       dir_ / "sample" / "protocols2" / "system.pro"},
  };
  fs::create_directories(dir_ / "sample" / "protocols2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Protocol());
    fs::remove(ErrFile());
    fs::remove_all(store);
    const fs::path secondIni = SettingsVariant("second.ini", c.changes);

    Child first;
    Start(first, StandAlone(600));
    WaitForStartEvent(first);
    ASSERT_TRUE(first.Running()) << first.Err();
    // The first copy's store, as it left it.
    std::vector<std::pair<fs::path, fs::file_time_type>> files;
    for (const auto& entry : fs::directory_iterator(store)) files.emplace_back(entry.path(), entry.last_write_time());
    ASSERT_TRUE(fs::exists(store / "db_mns.dbd"));

    // A bounded run: a second copy that were let in would end by itself
    // with exit 0.
    Child second;
    Start(second, StandAlone(5, secondIni));
    EXPECT_EQ(second.Wait(), 1);
    const std::string err = SystemErr();
    EXPECT_NE(err.find("Программа уже запущена (захвачены файлы базы данных)"), std::string::npos) << err;
    EXPECT_EQ(err.find("захвачен system.pro"), std::string::npos) << err;
    EXPECT_NE(second.Err().find(U8(u8"Программа уже запущена (захвачены файлы базы данных)")),
              std::string::npos)
        << second.Err();
    // It stopped before its loading pass (no protocol of its own) and left
    // every file of the store alone.
    if (c.secondProtocol != Protocol()) {
      EXPECT_FALSE(fs::exists(c.secondProtocol));
    }
    size_t still = 0;
    for (const auto& entry : fs::directory_iterator(store)) {
      auto it = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == entry.path(); });
      ASSERT_NE(it, files.end()) << entry.path();
      EXPECT_EQ(entry.last_write_time(), it->second) << entry.path();
      ++still;
    }
    EXPECT_EQ(still, files.size());

    ExpectFirstCopyGoesOnAndCloses(first);
  }
}

TEST_F(VelStart, ASpeedFactorAboveTenStopsTheStartBeforeTheProtocol) {
  ReplaceSetting("Время=x1", "Время=x11");
  Child vel;
  Start(vel, StandAlone(5));
  EXPECT_EQ(vel.Wait(), 1);
  EXPECT_NE(SystemErr().find("Допустимое ускорение времени 0..10 AMBRIN.INI время=x11"), std::string::npos)
      << SystemErr();
  // The clock is set before the protocol is taken.
  EXPECT_FALSE(fs::exists(Protocol()));
}

TEST_F(VelStart, TheLoadingTimesArePrintedToTheDebugTraceWhenAsked) {
  ReplaceSetting("Админ=выкл", "Админ=выкл\r\nКонтрольВремениЗагрузки=вкл");
  Child vel;
  Start(vel, StandAlone(1));
  EXPECT_EQ(vel.Wait(), 0) << vel.Err();
  const std::string trace = ReadFile(dir_ / "sample" / "system.dbg");
  const size_t begin = trace.find("Распечатка процесса загрузки");
  const size_t end = trace.find("Конец распечатки процесса загрузки");
  ASSERT_NE(begin, std::string::npos) << trace;
  ASSERT_NE(end, std::string::npos) << trace;
  EXPECT_LT(begin, end);
  // The steps of the window's list come between, numbered.
  EXPECT_NE(trace.find("00: ", begin), std::string::npos);
}

TEST_F(VelStart, TheStationTheSettingsNameIsPublishedInTheExchangeFile) {
  ReplaceSetting("[настройка]", "[настройка]\r\nПередачаСтанции=12350");
  ReplaceSetting("Протоколы=<inipath>\\protocols", "Протоколы=<inipath>\\protocols\r\nПередачаСтанции=<inipath>\\exchange");
  fs::create_directories(dir_ / "sample" / "exchange");
  Child vel;
  Start(vel, StandAlone(1));
  EXPECT_EQ(vel.Wait(), 0) << vel.Err();
  const std::string bytes = ReadFile(dir_ / "sample" / "exchange" / "object.inf");
  ASSERT_GE(bytes.size(), 8u);
  int32_t code = 0;
  int16_t n = 0;
  std::memcpy(&code, bytes.data(), 4);
  std::memcpy(&n, bytes.data() + 4, 2);
  EXPECT_EQ(code, 12350);
  // The table, the 31 state bytes of the slice 71..101 and the heartbeat.
  EXPECT_EQ(bytes.size(), static_cast<size_t>(17 * n + 8 + 31 + 1));
  EXPECT_TRUE(fs::exists(dir_ / "sample" / "exchange" / "object.inf_txt"));
}

TEST_F(VelStart, WithoutStartFilesTheFileDialogAsksAndAnUnattendedRunEndsWithTheReason) {
  // Two compositions in the working folder: the program cannot choose and
  // opens the file dialog, which nobody answers in an unattended run: the
  // run has not started what it was asked to, and says so.
  WriteFile(dir_ / "sample" / "other.mnc", "");
  Child vel;
  Start(vel, {"--run-seconds=5"});
  EXPECT_EQ(vel.Wait(), kNotStartedStatus);
  const std::string err = vel.Err();
  EXPECT_NE(err.find("file dialog in " + (dir_ / "sample").string() + "/ (*.mnc) has nobody to answer it"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find(U8(u8"несколько файлов .mnc, а выбрать один некому")), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(Protocol()));
  EXPECT_FALSE(fs::exists(ErrFile())) << SystemErr();
}

TEST_F(VelStart, TeamModesWithoutTheirComponentsEndWithAMessageNotACrash) {
  // The teacher and the local trainer take the model's endpoint, a fixed
  // port of the machine, which another test's program may hold meanwhile.
  if (!testsupport::EnterPrivateNetwork()) GTEST_SKIP() << "needs a network namespace of its own (root)";
  struct Case {
    std::vector<std::string> args;
    std::string caption;
    int status;
  };
  const std::vector<Case> cases = {
      {{"/teacher", "--run-seconds=5"}, U8(u8"Ошибка при регистрации компоненты Orchestrix"), 2},
      {{"/client", "/db=127.0.0.1", "--run-seconds=5"}, U8(u8"Ошибка при регистрации компоненты Orchestrix"), 2},
      // A pupil whose server never answers gives up its wait when its time
      // is over.
      {{"/client", "/srv=127.0.0.1:5000", "--run-seconds=5"}, U8(u8"Игра от сервера преподавателя не получена"),
       kNotStartedStatus},
  };
  for (const Case& c : cases) {
    Child vel;
    Start(vel, c.args);
    EXPECT_EQ(vel.Wait(), c.status) << c.args[0];
    const std::string err = vel.Err();
    // The reports object is not registered here: said, and the start goes on.
    EXPECT_NE(err.find(U8(u8"ReportsDBManager::Ошибка при регистрации COM")), std::string::npos) << err;
    EXPECT_NE(err.find(c.caption), std::string::npos) << err;
    // Nobody saw the box: serious.err keeps it.
    EXPECT_NE(plat::ToUtf8(testsupport::ReadFile(dir_ / "bin" / "serious.err")).find(c.caption), std::string::npos);
    EXPECT_FALSE(fs::exists(ErrFile())) << SystemErr();
  }
}

}  // namespace
