#pragma once
// The launcher of the configured outside workstation programs: one object
// per process. Starting the programs comes with the operator windows; until
// then the one-time start runs and starts nothing.
#include <mutex>

class ExternalArmLauncher {
 public:
  static ExternalArmLauncher& Instance();

  // The one-time start; returns at once when it has run before.
  void launch_external_workstation();
  // Whether outside workstation programs were started (and so may have
  // changed the system clock).
  bool Started() const { return started_; }
  bool Attempted() const { return attempted_; }

  // Lets the fatal stop run the one-time start first, as it must before the
  // process ends.
  static void ConnectToFatalStop();

 private:
  ExternalArmLauncher() = default;
  std::mutex lock_;
  bool attempted_ = false;
  bool started_ = false;
};
