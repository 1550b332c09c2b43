#include "Operator/ExternalArmLauncher.h"

#include "qzlib/error.h"

ExternalArmLauncher& ExternalArmLauncher::Instance() {
  static ExternalArmLauncher launcher;
  return launcher;
}

void ExternalArmLauncher::launch_external_workstation() {
  std::lock_guard<std::mutex> guard(lock_);
  if (attempted_) return;
  attempted_ = true;
  // No outside workstation program can be configured yet: nothing starts.
}

void ExternalArmLauncher::ConnectToFatalStop() {
  fatal_hooks::SetLauncherStart([] {
    ExternalArmLauncher& l = Instance();
    l.launch_external_workstation();
    return l.Started();
  });
}
