// What a new user meets first: the real program started as a child process
// (offscreen, with a time limit) with the command lines and settings files of
// a first try, one row per case: its exit status, its text on stderr or in
// its error files, and what it must not leave behind (a dump for an answer
// to --help, a folder "C:" made from a Windows path).
//
// The program's folder is a folder of links to the program and the language
// packs, so that its error files stay inside the test's folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

using testsupport::ReadFile;
using testsupport::WriteFile;

// The longest a run may take: the runs close after a second or two.
constexpr auto kTimeLimit = std::chrono::seconds(60);

// One run of the program: started in `cwd` with its output in files, waited
// for with the time limit (then killed, and the test fails).
class VelRun {
 public:
  VelRun(const fs::path& dir, std::vector<std::string> args) : dir_(dir) {
    std::vector<std::string> env = testsupport::VelEnvironment(dir);
    args.insert(args.begin(), (dir / "bin" / "vel").string());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, Out().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, Err().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&fa, (dir / "sample").c_str());
    started_ = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&fa);
    EXPECT_TRUE(started_);
  }
  ~VelRun() {
    if (started_ && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }
  pid_t Pid() const { return pid_; }
  bool Running() const { return started_ && pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  // The exit status, 128 + signal, or -1 when the time limit ran out.
  int Wait() {
    if (!started_ || pid_ <= 0) return -1;
    const auto end = std::chrono::steady_clock::now() + kTimeLimit;
    int st = 0;
    for (;;) {
      const pid_t r = ::waitpid(pid_, &st, WNOHANG);
      if (r == pid_) break;
      if (r < 0 && errno != EINTR) return -1;
      if (std::chrono::steady_clock::now() > end) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &st, 0);
        pid_ = -1;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  fs::path Out() const { return dir_ / "vel.stdout"; }
  fs::path Err() const { return dir_ / "vel.stderr"; }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  bool started_ = false;
};

// A case of the table.
struct Case {
  const char* name;
  // Settings and files the case needs, and its arguments.
  std::function<std::vector<std::string>(class FirstUse&)> prepare;
  int status;
  // Expected in stdout, or in stderr or the error files (UTF-8); empty: none.
  std::string out;
  std::string err;
  bool dumpAllowed = true;
  // Done while the program runs, once it has started.
  std::function<void(class FirstUse&)> during = nullptr;
  // Further checks after the run.
  std::function<void(class FirstUse&)> after = nullptr;
};

class FirstUse : public ::testing::Test {
 public:
  void Fresh(const char* name) {
    std::string tag = name;
    for (char& c : tag)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    // A table of cases starts afresh for each: the previous case's folder goes.
    if (!dir_.empty()) fs::remove_all(dir_);
    dir_ = fs::temp_directory_path() / ("vel_first_use_" + tag + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    for (const char* d : {"bin", "cfg", "run"}) fs::create_directories(dir_ / d);
    ::chmod((dir_ / "run").c_str(), 0700);
    testsupport::LinkProgram(VEL_PROGRAM, dir_ / "bin");
    ASSERT_TRUE(testsupport::CopySample(Sample()));
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  fs::path Dir() const { return dir_; }
  fs::path Sample() const { return dir_ / "sample"; }
  fs::path Mnc() const { return Sample() / "sample.mnc"; }
  fs::path Ini() const { return Sample() / "ambrin.ini"; }

  // The stand-alone start on a settings file of the sample folder.
  std::vector<std::string> StandAlone(const fs::path& ini, long seconds = 1) const {
    return {Mnc().string(), "/I=" + ini.string(), "--run-seconds=" + std::to_string(seconds)};
  }
  // The sample's settings (1251) with one line replaced, in the given bytes.
  fs::path Variant(const std::string& name, const std::string& from, const std::string& to,
                   std::string (*encode)(const std::string&)) {
    std::string ini = ReadFile(Ini());
    const size_t at = ini.find(from + "\r\n");
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) ini.replace(at, from.size(), to);
    const fs::path file = Sample() / name;
    WriteFile(file, encode(ini));
    return file;
  }

  // Runs one case and checks what the table says. In the expected text
  // "%SAMPLE%" stands for the case's sample folder and "%LASTLINE%" for the
  // number of the line after the sample settings' last one.
  void Check(Case c) {
    SCOPED_TRACE(c.name);
    Fresh(c.name);
    const std::string settings = ReadFile(Ini());
    const std::string lastLine = std::to_string(1 + std::count(settings.begin(), settings.end(), '\n'));
    for (const char* mark : {"%SAMPLE%", "%LASTLINE%"})
      if (size_t at = c.err.find(mark); at != std::string::npos)
        c.err.replace(at, std::strlen(mark), mark[1] == 'S' ? Sample().string() : lastLine);
    const std::vector<std::string> args = c.prepare(*this);
    int status;
    {
      VelRun vel(dir_, args);
      if (c.during) {
        const fs::path pro = Sample() / "protocols" / "system.pro";
        while (vel.Running() && !fs::exists(pro)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        runningPid_ = vel.Pid();
        c.during(*this);
      }
      status = vel.Wait();
      out_ = ReadFile(vel.Out());
      err_ = ReadFile(vel.Err());
    }
    // The error files are the program's own text (1251).
    const std::string files = plat::ToUtf8(ReadFile(dir_ / "bin" / "system.err") + ReadFile(dir_ / "bin" / "serious.err"));
    EXPECT_EQ(status, c.status) << "stderr: " << err_ << "\nerror files: " << files;
    if (!c.out.empty()) {
      EXPECT_NE(out_.find(c.out), std::string::npos) << out_;
    }
    if (!c.err.empty()) {
      EXPECT_TRUE(err_.find(c.err) != std::string::npos || files.find(c.err) != std::string::npos)
          << "wanted: " << c.err << "\nstderr: " << err_ << "\nerror files: " << files;
    }
    std::vector<std::string> dumps, drives;
    for (auto it = fs::recursive_directory_iterator(dir_); it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = it->path().filename().string();
      if (it->path().extension() == ".dmp") dumps.push_back(name);
      if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        drives.push_back(it->path().string());
      if (it->is_symlink()) it.disable_recursion_pending();
    }
    if (!c.dumpAllowed) {
      EXPECT_TRUE(dumps.empty()) << dumps.front();
    }
    EXPECT_TRUE(drives.empty()) << drives.front();
    if (c.after) c.after(*this);
  }

  std::string out_, err_;
  // The program's process while `during` runs.
  pid_t runningPid_ = -1;

 private:
  fs::path dir_;
};

std::string As1251(const std::string& bytes) { return bytes; }
std::string AsUtf8(const std::string& bytes) { return plat::ToUtf8(bytes); }
std::string AsUtf8Bom(const std::string& bytes) { return "\xEF\xBB\xBF" + plat::ToUtf8(bytes); }
std::string AsUtf16(const std::string& bytes) {
  const std::u16string wide = plat::ToUtf16(bytes);
  std::string out = "\xFF\xFE";
  for (char16_t c : wide) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

const std::string kProtocols = "Протоколы=<inipath>\\protocols";

TEST_F(FirstUse, EachCaseGivesItsStatusAndItsMessage) {
  const std::string loop = std::strerror(ELOOP);
  const Case cases[] = {
      {"help", [](FirstUse&) { return std::vector<std::string>{"--help"}; }, 0, U8(u8"Использование:"), "", false},
      {"h", [](FirstUse& t) { return std::vector<std::string>{t.Mnc().string(), "-h"}; }, 0, U8(u8"--run-seconds=N"),
       "", false},
      {"version", [](FirstUse&) { return std::vector<std::string>{"--version"}; }, 0,
       std::string("vel ") + VEL_VERSION_TEXT + "\n", "", false},
      {"run seconds not a number",
       [](FirstUse& t) {
         auto a = t.StandAlone(t.Ini());
         a.push_back("--run-seconds=abc");
         return a;
       },
       2, "", "vel: --run-seconds=abc: " + U8(u8"нужно целое число секунд"), false},
      {"run seconds negative",
       [](FirstUse& t) { return std::vector<std::string>{t.Mnc().string(), "--run-seconds=-1"}; }, 2, "",
       "--run-seconds=-1: ", false},
      {"run seconds without a value",
       [](FirstUse& t) { return std::vector<std::string>{t.Mnc().string(), "--run-seconds"}; }, 2, "",
       "--run-seconds: ", false},
      {"screenshot into a missing folder",
       [](FirstUse& t) {
         auto a = t.StandAlone(t.Ini());
         a.push_back("--screenshot=" + (t.Dir() / "none" / "x.png").string());
         return a;
       },
       2, "", U8(u8"нет папки '") , false},
      {"absolute paths start the workstation",
       [](FirstUse& t) { return t.StandAlone(t.Ini()); }, 0, "", "", true, nullptr,
       [](FirstUse& t) { EXPECT_TRUE(fs::exists(t.Sample() / "protocols" / "system.pro")); }},
      {"missing composition",
       [](FirstUse& t) {
         auto a = t.StandAlone(t.Ini());
         a[0] = (t.Sample() / "none.mnc").string();
         return a;
       },
       1, "", U8(u8"Отсутствует композиция '") + "%SAMPLE%/none.mnc'"},
      {"composition that cannot be opened",
       [](FirstUse& t) {
         fs::create_symlink("loop.mnc", t.Sample() / "loop.mnc");
         auto a = t.StandAlone(t.Ini());
         a[0] = (t.Sample() / "loop.mnc").string();
         return a;
       },
       1, "", U8(u8"Не открыть композицию '") + "%SAMPLE%/loop.mnc': " + loop},
      {"folder that cannot be listed",
       [](FirstUse& t) {
         fs::create_symlink("loopdir", t.Sample() / "loopdir");
         auto a = t.StandAlone(t.Ini());
         a[0] = (t.Sample() / "loopdir").string() + "/";
         return a;
       },
       1, "", U8(u8"Не открыть папку '") + "%SAMPLE%/loopdir/': " + loop},
      {"drive letter in a settings path",
       [](FirstUse& t) {
         return t.StandAlone(t.Variant("win.ini", "ВремФайлы=<inipath>\\tmp", "ВремФайлы=C:\\Ambrin\\Tmp", &As1251));
       },
       1, "", U8(u8"[пути] ВремФайлы=C:\\Ambrin\\Tmp: ")},
      {"settings in UTF-8",
       [](FirstUse& t) {
         fs::create_directories(t.Sample() / "protocols-u8");
         return t.StandAlone(t.Variant("u8.ini", kProtocols, "Протоколы=<inipath>\\protocols-u8", &AsUtf8));
       },
       0, "", "", true, nullptr,
       [](FirstUse& t) { EXPECT_TRUE(fs::exists(t.Sample() / "protocols-u8" / "system.pro")); }},
      {"settings in UTF-8 with BOM",
       [](FirstUse& t) {
         fs::create_directories(t.Sample() / "protocols-bom");
         return t.StandAlone(t.Variant("bom.ini", kProtocols, "Протоколы=<inipath>\\protocols-bom", &AsUtf8Bom));
       },
       0, "", "", true, nullptr,
       [](FirstUse& t) { EXPECT_TRUE(fs::exists(t.Sample() / "protocols-bom" / "system.pro")); }},
      {"UTF-8 settings with a letter 1251 lacks",
       [](FirstUse& t) {
         std::string ini = plat::ToUtf8(ReadFile(t.Ini())) + U8(u8"; Rīga\r\n");
         WriteFile(t.Sample() / "lv.ini", ini);
         return t.StandAlone(t.Sample() / "lv.ini");
       },
       0, "", U8(u8"в строке ") + "%LASTLINE%" + U8(u8" есть символ, которого нет в кодировке Windows-1251")},
      {"settings in UTF-16",
       [](FirstUse& t) { return t.StandAlone(t.Variant("u16.ini", kProtocols, kProtocols, &AsUtf16)); }, 1, "",
       U8(u8"Не прочитать файл настроек <") + "%SAMPLE%/u16.ini>: "},
      {"screenshot that cannot be written",
       [](FirstUse& t) {
         fs::create_directories(t.Dir() / "shots");
         auto a = t.StandAlone(t.Ini(), 2);
         a.push_back("--screenshot=" + (t.Dir() / "shots" / "main.png").string());
         return a;
       },
       3, "", U8(u8"Не сохранить снимок главного окна в "), true,
       [](FirstUse& t) { fs::remove_all(t.Dir() / "shots"); }},
      {"a run closed before its picture",
       [](FirstUse& t) {
         auto a = t.StandAlone(t.Ini(), 60);
         a.push_back("--screenshot=" + (t.Dir() / "main.png").string());
         return a;
       },
       3, "", U8(u8"Снимок главного окна не сделан: программа закрылась раньше срока"), true,
       [](FirstUse& t) { ::kill(t.runningPid_, SIGTERM); },
       [](FirstUse& t) { EXPECT_FALSE(fs::exists(t.Dir() / "main.png")); }},
      // A mistyped option of ours is neither a composition nor a fatal stop.
      {"unknown long option", [](FirstUse&) { return std::vector<std::string>{"--run-second=5"}; }, 2, "",
       U8(u8"vel: неизвестный параметр '--run-second=5'"), false, nullptr,
       [](FirstUse& t) {
         EXPECT_NE(t.err_.find(U8(u8"Использование:")), std::string::npos) << t.err_;
         EXPECT_EQ(t.err_.find(U8(u8"Отсутствует композиция")), std::string::npos) << t.err_;
         EXPECT_FALSE(fs::exists(t.Dir() / "bin" / "system.err"));
       }},
      // The settings name a folder of two compositions: the file dialog
      // would wait for a choice that nobody makes.
      {"two compositions beside the settings in an unattended run",
       [](FirstUse& t) {
         fs::copy_file(t.Mnc(), t.Sample() / "other.mnc");
         return std::vector<std::string>{"/I=" + t.Ini().string(), "--run-seconds=3",
                                         "--screenshot=" + (t.Dir() / "main.png").string()};
       },
       4, "",
       U8(u8"В папке '") + "%SAMPLE%/" + U8(u8"' несколько файлов .mnc, а выбрать один некому (работа без оператора)"),
       true, nullptr,
       [](FirstUse& t) {
         EXPECT_FALSE(fs::exists(t.Dir() / "main.png"));
         EXPECT_EQ(t.err_.find("cancel"), std::string::npos) << t.err_;
         EXPECT_NE(plat::ToUtf8(ReadFile(t.Dir() / "bin" / "serious.err")).find(U8(u8"несколько файлов .mnc")),
                   std::string::npos);
       }},
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace
