#include "testsupport/support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/files.h"
#include "platform/registry.h"

extern char** environ;

namespace testsupport {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TempFolder::TempFolder(const std::string& prefix) {
  std::string pattern = (plat::TempFolder() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary folder " << pattern;
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name) : name_(std::move(name)) {
  if (const char* before = std::getenv(name_.c_str())) {
    had_ = true;
    previous_ = before;
  }
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    ::setenv(name_.c_str(), previous_.c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

void ScopedEnv::Set(const std::string& value) const { ::setenv(name_.c_str(), value.c_str(), 1); }

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const {
  WriteFile(path_ / name, bytes);
  return (path_ / name).string();
}

std::string SystemErr(const fs::path& errorFolder) { return ReadFile(errorFolder / "system.err"); }

std::map<unsigned, bool> TracedMainMenu(const std::string& trace) {
  std::istringstream lines(trace);
  std::string line;
  bool in = false;
  std::map<unsigned, bool> state;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "Состояние главного меню:") {
      in = true;
      state.clear();
      continue;
    }
    unsigned id = 0;
    char mark = 0;
    if (in && std::sscanf(line.c_str(), "%u %c", &id, &mark) == 2 && (mark == '+' || mark == '-'))
      state[id] = mark == '+';
    else
      in = false;
  }
  return state;
}
std::string SystemPro(const fs::path& protocolFolder) { return ReadFile(protocolFolder / "system.pro"); }

plat::CapturedRun RunTool(const std::vector<std::string>& argv, const plat::CaptureOptions& options,
                          uint32_t limitMs) {
  plat::CapturedRun run = plat::RunCaptured(argv, options, limitMs);
  if (run.end.state == plat::ProcessEnd::State::TimedOut)
    ADD_FAILURE() << argv[0] << " did not end within " << limitMs << " ms and was killed";
  return run;
}

int RunRegsvr(std::vector<std::string> args, std::string& output) {
  args.insert(args.begin(), VEL_REGSVR_PATH);
  const plat::CapturedRun run = RunTool(args);
  output = run.out + run.err;
  return run.end.exitCode;
}

int RunRegsvr(const std::vector<std::string>& args) {
  std::string output;
  return RunRegsvr(args, output);
}

std::string ClassesRootValue(const std::string& path, const std::string& name, const std::string& noValue) {
  plat::RegKey key;
  std::string value;
  if (plat::RegKey::Open(plat::RegHive::ClassesRoot, path, key) != plat::RegOk) return "<missing>";
  if (key.GetString(name, value) != plat::RegOk) return noValue;
  return value;
}

bool EndStrayProcess(const fs::path& pidFile, uint32_t graceMs) {
  const int pid = std::atoi(ReadFile(pidFile).c_str());
  if (pid <= 1) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  while (::kill(pid, 0) == 0 || errno == EPERM) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::vector<std::string> VelEnvironment(const fs::path& folder) {
  fs::create_directories(folder / "cfg");
  fs::create_directories(folder / "run");
  ::chmod((folder / "run").c_str(), 0700);
  std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "VEL_CONFIG_DIR=" + (folder / "cfg").string(),
                                  "XDG_RUNTIME_DIR=" + (folder / "run").string(), "HOME=" + folder.string()};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    // The sanitizers' options, so that a child of a sanitizer build reports
    // and stops as the test binary does.
    for (const char* kept : {"PATH=", "LD_LIBRARY_PATH=", "LANG=", "ASAN_OPTIONS=", "LSAN_OPTIONS=", "UBSAN_OPTIONS=",
                             "TSAN_OPTIONS="})
      if (v.rfind(kept, 0) == 0) env.push_back(v);
  }
  return env;
}

void LinkProgram(const fs::path& program, const fs::path& binFolder) {
  fs::create_directories(binFolder);
  fs::create_symlink(program, binFolder / program.filename());
  for (const char* pack : {"Russian.xml", "Latvian.xml"})
    fs::create_symlink(program.parent_path() / pack, binFolder / pack);
}

void WriteSampleWindowState(const fs::path& folder) {
  fs::create_directories(folder);
  fs::copy_file(fs::path(VEL_SAMPLE_DIR) / "windowstate.ws", folder / "windowstate.ws",
                fs::copy_options::overwrite_existing);
}

bool CopySample(const fs::path& folder) {
  fs::create_directories(folder.parent_path());
  fs::copy(VEL_SAMPLE_DIR, folder, fs::copy_options::recursive);
  // A fresh start opens no station window; WriteSampleWindowState gives a
  // test the windows of the sample's last close.
  fs::remove(folder / "windowstate.ws");
  fs::create_directories(folder / "protocols");
  const plat::CapturedRun run =
      RunTool({VEL_MKCOMPOSITION, std::string(VEL_SAMPLE_DIR) + "/polygon/polygon.txt", folder.string()});
  if (!run.Succeeded()) {
    ADD_FAILURE() << "the sample polygon was not built: " << run.out << run.err;
    return false;
  }
  // The telecontrol command windows' descriptions lie beside the
  // composition, as scripts/run puts them.
  for (const auto& entry : fs::directory_iterator(fs::path(VEL_SAMPLE_DIR) / "polygon"))
    if (entry.path().extension() == ".wcm")
      fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing);
  return true;
}

std::string VirtualDisplayTool() { return VEL_XVFB_EXEC; }

bool VirtualDisplayAvailable() { return OnPath("Xvfb"); }

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':'))
    if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
  return false;
}

SampleProgramCopy::SampleProgramCopy(const fs::path& program, const std::string& prefix)
    : temp_(prefix), program_(program) {
  ok_ = CopySample(sample());
  LinkProgram(program_, dir() / "bin");
}

bool SampleProgramCopy::SetGameSpeed(int factor) const {
  const fs::path ini = sample() / "ambrin.ini";
  std::string text = ReadFile(ini);
  const std::string key = "\xC2\xF0\xE5\xEC\xFF=x", real = key + "1\r\n";  // "Время=x1"
  const size_t at = text.find(real);
  if (at == std::string::npos) return false;
  text.replace(at, real.size(), key + std::to_string(factor) + "\r\n");
  WriteFile(ini, text);
  return true;
}

bool SampleProgramCopy::MoveLessonFault(const std::string& from, const std::string& to) const {
  const fs::path faults = sample() / "lesson" / "faults.txt";
  std::string text = ReadFile(faults);
  const size_t at = text.find(from);
  if (at == std::string::npos) return false;
  text.replace(at, from.size(), to);
  WriteFile(faults, text);
  return true;
}

std::vector<std::string> SampleProgramCopy::VelCommand(int seconds) const {
  return {(dir() / "bin" / program_.filename()).string(), "/I=" + (sample() / "ambrin.ini").string(),
          "--run-seconds=" + std::to_string(seconds)};
}

plat::CapturedRun SampleProgramCopy::Run(int seconds) const { return RunIn(VelCommand(seconds)); }

plat::CapturedRun SampleProgramCopy::RunOperated(const fs::path& operate, int seconds) const {
  std::vector<std::string> argv = {VirtualDisplayTool(), operate.string()};
  for (std::string& a : VelCommand(seconds)) argv.push_back(std::move(a));
  return RunIn(argv);
}

plat::CapturedRun SampleProgramCopy::RunIn(const std::vector<std::string>& argv) const {
  plat::CaptureOptions options;
  options.workingFolder = sample();
  options.environment = VelEnvironment(dir());
  return RunTool(argv, options, 180000);
}

bool ReplaceSettingLine(const fs::path& ini, const std::string& line, const std::string& by) {
  std::string text = ReadFile(ini);
  const size_t at = text.find(line + "\r\n");
  if (at == std::string::npos) return false;
  text.replace(at, line.size() + 2, by.empty() ? by : by + "\r\n");
  WriteFile(ini, text);
  return true;
}

std::vector<std::string> OwnArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == '\0') {
      args.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  return args;
}

}  // namespace testsupport
