// The real program started as a child process on a copy of the sample
// settings in a folder of its own: the program's folder there holds links to
// the program and the language packs, so that its error files, its
// registry and its locks stay inside the folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qzlib/EventPro.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

class Child {
 public:
  pid_t pid = -1;
  fs::path err;
  // The exit status, or 128 + signal.
  int Wait() {
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  bool Running() const { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }
  ~Child() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      Wait();
    }
  }
};

class VelStart : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("velapp_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "cfg");
    fs::create_directories(dir_ / "run");
    ::chmod((dir_ / "run").c_str(), 0700);
    const fs::path program = VEL_PROGRAM;
    fs::create_symlink(program, dir_ / "bin" / "vel");
    for (const char* pack : {"Russian.xml", "Latvian.xml"})
      fs::create_symlink(program.parent_path() / pack, dir_ / "bin" / pack);
    fs::copy(VEL_SAMPLE_DIR, dir_ / "sample", fs::copy_options::recursive);
    fs::create_directories(dir_ / "sample" / "protocols");
    // The sample polygon, built as scripts/run builds it.
    const std::string build = std::string("'") + VEL_MKCOMPOSITION + "' '" + VEL_SAMPLE_DIR + "/polygon/polygon.txt' '" +
                              (dir_ / "sample").string() + "'";
    ASSERT_EQ(std::system(build.c_str()), 0) << build;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Ini() const { return dir_ / "sample" / "ambrin.ini"; }
  fs::path Protocol() const { return dir_ / "sample" / "protocols" / "system.pro"; }
  fs::path ErrFile() const { return dir_ / "bin" / "system.err"; }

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

  void Start(Child& child, std::vector<std::string> args, const std::string& tag) {
    child.err = dir_ / (tag + ".stderr");
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "VEL_CONFIG_DIR=" + (dir_ / "cfg").string(),
                                    "XDG_RUNTIME_DIR=" + (dir_ / "run").string(), "HOME=" + dir_.string()};
    for (char** e = environ; *e; ++e) {
      std::string v = *e;
      for (const char* kept : {"PATH=", "LD_LIBRARY_PATH=", "LANG=", "ASAN_OPTIONS=", "LSAN_OPTIONS=", "UBSAN_OPTIONS="})
        if (v.rfind(kept, 0) == 0) env.push_back(v);
    }
    args.insert(args.begin(), (dir_ / "bin" / "vel").string());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, child.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, (dir_ / "sample").c_str());
    ASSERT_EQ(posix_spawn(&child.pid, argv[0], &fa, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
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
  std::vector<EventRecord> ProtocolRecords() {
    std::vector<EventRecord> out;
    DiskLoop loop;
    if (loop.Open(Protocol().string(), "QZ SystemPro", 48 * 3600) != 0) return out;
    EventRecord r{};
    if (loop.SeekTime(INT32_MIN))
      while (loop.Next(r.time, r.body)) out.push_back(r);
    return out;
  }

  // The first copy goes on and closes normally when asked to, with the one
  // start event it wrote.
  void ExpectFirstCopyGoesOnAndCloses(Child& first);

  fs::path dir_;
};

bool IsStartEvent(const EventRecord& r) {
  return r.body.kind == kEventSystem && r.body.code == 0 && r.body.station == 0 && (r.body.flags & 3u) == 1u;
}

void VelStart::ExpectFirstCopyGoesOnAndCloses(Child& first) {
  ASSERT_TRUE(first.Running());
  ::kill(first.pid, SIGTERM);
  EXPECT_EQ(first.Wait(), 0) << ReadFile(first.err);
  std::vector<EventRecord> records = ProtocolRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(IsStartEvent(records[0]));
}

TEST_F(VelStart, StandAloneRunStartsLoadsAndClosesThroughTheShutDown) {
  Child vel;
  const fs::path shot = dir_ / "main.png";
  std::vector<std::string> args = StandAlone(2);
  args.push_back("--screenshot=" + shot.string());
  Start(vel, args, "vel");
  EXPECT_EQ(vel.Wait(), 0) << ReadFile(vel.err);
  const std::string pro = ReadFile(Protocol());
  ASSERT_GE(pro.size(), 36u + 22u);
  EXPECT_EQ(pro.substr(0, 13), std::string("QZ SystemPro\0", 13));
  std::vector<EventRecord> records = ProtocolRecords();
  ASSERT_FALSE(records.empty());
  EXPECT_TRUE(IsStartEvent(records.back()));
  // The game time of the sample's start: 02.09.2024 08:00:00.
  EXPECT_GE(records.back().time, 1725264000);
  EXPECT_TRUE(fs::exists(shot));
  EXPECT_GT(fs::file_size(shot), 0u);
  EXPECT_FALSE(fs::exists(ErrFile())) << ReadFile(ErrFile());
  // The record store was built afresh in the sample's temporary folder.
  EXPECT_TRUE(fs::exists(dir_ / "sample" / "tmp" / "db_mns.dbd"));

  // A second start continues the same ring with a second start event.
  Child again;
  Start(again, StandAlone(1), "again");
  EXPECT_EQ(again.Wait(), 0) << ReadFile(again.err);
  records = ProtocolRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(IsStartEvent(records[0]));
  EXPECT_TRUE(IsStartEvent(records[1]));
}

TEST_F(VelStart, ASecondCopyOnTheSameProtocolFolderStopsWithTheSingleInstanceMessage) {
  // The second copy builds its record store in a folder of its own, so that
  // the event protocol is the first thing it shares with the first copy.
  const fs::path secondIni = SettingsVariant("second.ini", {{"ВремФайлы=<inipath>\\tmp", "ВремФайлы=<inipath>\\tmp2"}});
  Child first;
  Start(first, StandAlone(600), "first");
  // The first copy holds the protocol once its start event is written.
  WaitForStartEvent(first);
  ASSERT_TRUE(first.Running()) << ReadFile(first.err);

  Child second;
  Start(second, StandAlone(600, secondIni), "second");
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_NE(ReadFile(ErrFile()).find("Программа уже запущена (захвачен system.pro)"), std::string::npos)
      << ReadFile(ErrFile());
  EXPECT_NE(ReadFile(second.err).find(U8(u8"Программа уже запущена (захвачен system.pro)")), std::string::npos);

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
    Start(first, StandAlone(600), "first");
    WaitForStartEvent(first);
    ASSERT_TRUE(first.Running()) << ReadFile(first.err);
    // The first copy's store, as it left it.
    std::vector<std::pair<fs::path, fs::file_time_type>> files;
    for (const auto& entry : fs::directory_iterator(store)) files.emplace_back(entry.path(), entry.last_write_time());
    ASSERT_TRUE(fs::exists(store / "db_mns.dbd"));

    // A bounded run: a second copy that were let in would end by itself
    // with exit 0.
    Child second;
    Start(second, StandAlone(5, secondIni), "second");
    EXPECT_EQ(second.Wait(), 1);
    const std::string err = ReadFile(ErrFile());
    EXPECT_NE(err.find("Программа уже запущена (захвачены файлы базы данных)"), std::string::npos) << err;
    EXPECT_EQ(err.find("захвачен system.pro"), std::string::npos) << err;
    EXPECT_NE(ReadFile(second.err).find(U8(u8"Программа уже запущена (захвачены файлы базы данных)")),
              std::string::npos)
        << ReadFile(second.err);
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
  Start(vel, StandAlone(5), "vel");
  EXPECT_EQ(vel.Wait(), 1);
  EXPECT_NE(ReadFile(ErrFile()).find("Допустимое ускорение времени 0..10 AMBRIN.INI время=x11"), std::string::npos)
      << ReadFile(ErrFile());
  // The clock is set before the protocol is taken.
  EXPECT_FALSE(fs::exists(Protocol()));
}

TEST_F(VelStart, TheLoadingTimesArePrintedToTheDebugTraceWhenAsked) {
  ReplaceSetting("Админ=выкл", "Админ=выкл\r\nКонтрольВремениЗагрузки=вкл");
  Child vel;
  Start(vel, StandAlone(1), "vel");
  EXPECT_EQ(vel.Wait(), 0) << ReadFile(vel.err);
  const std::string trace = ReadFile(dir_ / "sample" / "system.dbg");
  const size_t begin = trace.find("Распечатка процесса загрузки");
  const size_t end = trace.find("Конец распечатки процесса загрузки");
  ASSERT_NE(begin, std::string::npos) << trace;
  ASSERT_NE(end, std::string::npos) << trace;
  EXPECT_LT(begin, end);
  // The steps of the window's list come between, numbered.
  EXPECT_NE(trace.find("00: ", begin), std::string::npos);
}

TEST_F(VelStart, WithoutStartFilesTheFileDialogAsksAndACancelEndsTheProgram) {
  // Two compositions in the working folder: the program cannot choose and
  // opens the file dialog, which an unattended run cancels.
  WriteFile(dir_ / "sample" / "other.mnc", "");
  Child vel;
  Start(vel, {"--run-seconds=5"}, "vel");
  EXPECT_EQ(vel.Wait(), 0);
  const std::string err = ReadFile(vel.err);
  EXPECT_NE(err.find("file dialog in " + (dir_ / "sample").string() + "/ cancelled"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(Protocol()));
  EXPECT_FALSE(fs::exists(ErrFile())) << ReadFile(ErrFile());
}

TEST_F(VelStart, TeamModesWithoutTheirComponentsEndWithAMessageNotACrash) {
  struct Case {
    std::vector<std::string> args;
    std::string caption;
  };
  const std::vector<Case> cases = {
      {{"/teacher", "--run-seconds=5"}, U8(u8"Ошибка при регистрации компоненты Orchestrix")},
      {{"/client", "/db=127.0.0.1", "--run-seconds=5"}, U8(u8"Ошибка при регистрации компоненты Orchestrix")},
      {{"/client", "/srv=127.0.0.1:5000", "--run-seconds=5"}, U8(u8"Подключение к серверу тренажёра ещё не доступно.")},
  };
  int n = 0;
  for (const Case& c : cases) {
    Child vel;
    Start(vel, c.args, "team" + std::to_string(n++));
    EXPECT_EQ(vel.Wait(), 2) << c.args[0];
    const std::string err = ReadFile(vel.err);
    // The reports object is not registered here: said, and the start goes on.
    EXPECT_NE(err.find(U8(u8"ReportsDBManager::Ошибка при регистрации COM")), std::string::npos) << err;
    EXPECT_NE(err.find(c.caption), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(ErrFile())) << ReadFile(ErrFile());
  }
}

}  // namespace
