#pragma once
// Starting other programs with an argument vector (no shell between), and
// waiting for them.
#include "platform/tick.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plat {

struct StartedProcess {
  int pid = -1;   // > 0 when started
  int error = 0;  // errno value when not started
  explicit operator bool() const { return pid > 0; }
};

// Starts argv[0] with the arguments argv[1..] exactly as given: each element
// arrives as one argument, blanks and quotes included. argv[0] with a '/' is a
// path; without one it is looked up in PATH. The child inherits the
// environment (or gets `environment`, "NAME=value" texts, when given), starts
// in `workingFolder` when given, with no blocked signals and every signal at
// its default action. Failure to run the program (no such file, not
// executable, bad folder) is reported here, not as an exit code.
StartedProcess StartProcess(const std::vector<std::string>& argv,
                            const std::optional<std::filesystem::path>& workingFolder = std::nullopt,
                            const std::optional<std::vector<std::string>>& environment = std::nullopt);

struct ProcessEnd {
  enum class State { Exited, TimedOut, Failed };
  State state = State::Failed;
  // Exited: the exit status; a child ended by a signal gives 128 + signal
  // number, as shells report it.
  int exitCode = -1;
  int error = 0;  // Failed: errno value (for example ECHILD)
};

// Waits up to `timeoutMs` (kInfinite: without limit) for a child started by
// this process and collects it. After TimedOut the child still runs and may
// be waited for again.
ProcessEnd WaitProcess(int pid, uint32_t timeoutMs = kInfinite);

// This process's id.
int ProcessId();

}  // namespace plat
