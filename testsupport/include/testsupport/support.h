#pragma once
// Shared by the tests: a private temporary folder, programs run as child
// processes with a time limit, and the program's error log and event
// protocol read back from where a run left them.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"

namespace testsupport {

namespace fs = std::filesystem;

// A file's bytes; empty when it cannot be read.
std::string ReadFile(const fs::path& path);
// Writes the bytes as they stand, creating the file's folders.
void WriteFile(const fs::path& path, const std::string& bytes);

// Replaces a whole line of a settings file (its bytes, ending in CRLF) by
// `by` (a line without its end; empty removes the line); false when the line
// is not there.
bool ReplaceSettingLine(const fs::path& ini, const std::string& line, const std::string& by);

// The test binary's own command line, as the kernel keeps it: a binary that
// runs itself as a child process reads the child's mode from it before
// GoogleTest's main.
std::vector<std::string> OwnArguments();

// A fresh folder of its own under the temporary folder, named after
// `prefix` and made unique by the system; removed with everything in it when
// the object goes.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "vel-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  // Writes `name` (a path inside the folder) and gives its full path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const { return ReadFile(path_ / name); }
  bool Exists(const std::string& name) const { return fs::exists(path_ / name); }

 private:
  fs::path path_;
};

// An environment variable as it was when the object was made comes back
// when it goes: its previous value, or none when it had none. Set() changes
// it in between; an object made but never set puts back nothing new.
class ScopedEnv {
 public:
  explicit ScopedEnv(std::string name);
  ScopedEnv(std::string name, const std::string& value) : ScopedEnv(std::move(name)) { Set(value); }
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  void Set(const std::string& value) const;

 private:
  std::string name_;
  bool had_ = false;
  std::string previous_;
};

// Registry hives of their own for as long as it lives: VEL_CONFIG_DIR names
// a fresh folder, and the previous value (or none) comes back at the end.
class ScopedConfigFolder {
 public:
  ScopedConfigFolder() = default;
  ScopedConfigFolder(const ScopedConfigFolder&) = delete;
  ScopedConfigFolder& operator=(const ScopedConfigFolder&) = delete;
  const fs::path& path() const { return folder_.path(); }

 private:
  TempFolder folder_{"vel-config"};
  ScopedEnv setting_{"VEL_CONFIG_DIR", folder_.path().string()};
};

// The error log that the program writes into its error folder, and the
// event protocol file; both empty when not written.
std::string SystemErr(const fs::path& errorFolder);
std::string SystemPro(const fs::path& protocolFolder);

// The main menu's items as an unattended run leaves them in its debug trace
// (the bytes of "system.dbg"): item id → enabled. The last listing counts;
// empty when the trace has none.
std::map<unsigned, bool> TracedMainMenu(const std::string& trace);

// How long a child may run before the test gives up on it and kills it.
inline constexpr uint32_t kChildTimeLimitMs = 60000;

// Runs a program (argv[0] a path) to its end, at most `limitMs`; one that
// runs longer is killed, and the result says TimedOut. Standard input is
// /dev/null; standard output and error are captured apart.
plat::CapturedRun RunTool(const std::vector<std::string>& argv, const plat::CaptureOptions& options = {},
                          uint32_t limitMs = kChildTimeLimitMs);

// Runs the registration tool (regsvr) with this process's environment, and
// so its VEL_CONFIG_DIR, on `args`; its exit code, and in `output` what it
// wrote to its output and error.
int RunRegsvr(std::vector<std::string> args, std::string& output);
int RunRegsvr(const std::vector<std::string>& args);
// A value of a key under the registry's classes root (the hives of this
// process's VEL_CONFIG_DIR): "<missing>" when the key is not there,
// `noValue` when the key has no such value.
std::string ClassesRootValue(const std::string& path, const std::string& name = "",
                             const std::string& noValue = "<no value>");

// Waits up to `graceMs` for a process that is not this process's child (one
// started by a child, say) to be gone, and kills it when it is not; true when
// it went by itself. The process id is read from `pidFile` (a decimal
// number); a missing file gives true.
bool EndStrayProcess(const fs::path& pidFile, uint32_t graceMs = 20000);

// The environment of a run of vel whose settings of its own live in
// `folder`: offscreen Qt, the registry hives in folder/cfg, the runtime
// folder folder/run (created, private), HOME the folder; PATH, the library
// path, the language and the sanitizer options come from this process.
std::vector<std::string> VelEnvironment(const fs::path& folder);

// Links `program` and the language packs beside it into `binFolder`
// (created), as an installed workstation has them: the program's error files
// then land in `binFolder`.
void LinkProgram(const fs::path& program, const fs::path& binFolder);

// The window state of a sample copy in `folder`: both stations' windows
// were open at the last close, Березино's at the top left of the main
// window, so the start opens them again where scripts/run has them.
void WriteSampleWindowState(const fs::path& folder);

// A fresh copy of the sample settings in `folder` (created), with its
// protocol folder and the sample polygon built into it as scripts/run builds
// it; false (with the builder's output as a test failure) when the build
// fails.
bool CopySample(const fs::path& folder);

// Whether a program of that name is found in one of the folders of PATH.
bool OnPath(const std::string& program);

// The command that runs another on a private virtual X display of its own
// (scripts/xvfb-exec: each takes a free display number with a lock of its
// own, so programs started side by side, in a network namespace or not,
// never share one), and whether its X server is installed.
std::string VirtualDisplayTool();
bool VirtualDisplayAvailable();

// A copy of the sample (sample/, CopySample) with `program` linked beside it
// (bin/), in a folder of its own; Run starts the program on it, unattended,
// for a number of seconds.
class SampleProgramCopy {
 public:
  SampleProgramCopy(const fs::path& program, const std::string& prefix);
  bool ok() const { return ok_; }
  const fs::path& dir() const { return temp_.path(); }
  fs::path sample() const { return temp_.path() / "sample"; }
  // The game clock of the copy runs `factor` times real speed, as a teacher
  // sets it: [настройка] "Время" = "x<factor>".
  bool SetGameSpeed(int factor) const;
  // Moves the lesson's fault from its minute "hh:mm" to another.
  bool MoveLessonFault(const std::string& from, const std::string& to) const;
  // Offscreen, nothing pressed.
  plat::CapturedRun Run(int seconds) const;
  // As scripts/run makes it without a display: on a private virtual X
  // display, with Березино's operator clicking the through train's routes
  // and the auto-action button (the script `operate`, scripts/operate-sample).
  plat::CapturedRun RunOperated(const fs::path& operate, int seconds) const;

 private:
  std::vector<std::string> VelCommand(int seconds) const;
  plat::CapturedRun RunIn(const std::vector<std::string>& argv) const;

  TempFolder temp_;
  fs::path program_;
  bool ok_ = false;
};

}  // namespace testsupport
