// The Scroll Lock indicator as the X display shows it: off without a
// display, and read from a private virtual display; the keyboard switched
// to a Russian layout only where the display's keyboard has one.
#include "platform/display_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "test_support.h"
#include "testsupport/support.h"

namespace {

// "<binary> --plat-scroll-lock" ends with 1 when the indicator is on, 0 when off.
[[maybe_unused]] const int kScrollLockChild = [] {
  const std::vector<std::string> args = testsupport::OwnArguments();
  if (args.size() == 2 && args[1] == "--plat-scroll-lock") ::_exit(plat::ScrollLockOn() ? 1 : 0);
  // "<binary> --plat-russian-keyboard" ends with 1 when the keyboard was
  // switched (and then restored), 0 when not.
  if (args.size() == 2 && args[1] == "--plat-russian-keyboard") {
    const bool switched = plat::SwitchToRussianKeyboard();
    plat::RestoreKeyboardLayout();
    ::_exit(switched ? 1 : 0);
  }
  return 0;
}();

class EnvironmentValue {
 public:
  EnvironmentValue(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvironmentValue() {
    if (had_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

TEST(ScrollLock, IsOffWithoutADisplayOrWithOneThatCannotBeReached) {
  for (const char* display : {static_cast<const char*>(nullptr), "", ":65000"}) {
    EnvironmentValue env("DISPLAY", display);
    EXPECT_FALSE(plat::ScrollLockOn()) << (display ? display : "(none)");
  }
}

// A fresh virtual display starts with its lock keys' indicators off: the
// child reading it there reaches the display and answers off. (The virtual
// display's keyboard does not light its indicators for a key sent to it,
// so the indicator's on state is not played here.)
TEST(ScrollLock, IsOffOnAFreshVirtualDisplay) {
  if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
  const std::string self = (plat::ProgramFolder() / plat::ProgramBaseName()).string();
  const plat::CapturedRun run = testsupport::RunTool(
      {std::string(VEL_SOURCE_ROOT) + "/scripts/xvfb-exec", "sh", "-c", "test -n \"$DISPLAY\" && exec \"$0\" --plat-scroll-lock", self});
  EXPECT_EQ(run.startError, 0);
  EXPECT_EQ(run.end.state, plat::ProcessEnd::State::Exited) << run.err;
  EXPECT_EQ(run.end.exitCode, 0) << "1: on, other: the display was not reached\n" << run.err;
}

// The logon's password field switches the keyboard to the display's first
// Russian layout: without a display, or on a virtual display whose keyboard
// has only its default layout (English), nothing is switched and nothing is
// restored. (The virtual display here does not take another keymap, so the
// switch itself is not played.)
TEST(RussianKeyboard, IsNotSwitchedWithoutARussianLayout) {
  for (const char* display : {static_cast<const char*>(nullptr), "", ":65000"}) {
    EnvironmentValue env("DISPLAY", display);
    EXPECT_FALSE(plat::SwitchToRussianKeyboard()) << (display ? display : "(none)");
    plat::RestoreKeyboardLayout();
  }
  if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
  const std::string self = (plat::ProgramFolder() / plat::ProgramBaseName()).string();
  const plat::CapturedRun run = testsupport::RunTool(
      {std::string(VEL_SOURCE_ROOT) + "/scripts/xvfb-exec", "sh", "-c", "test -n \"$DISPLAY\" && exec \"$0\" --plat-russian-keyboard", self});
  EXPECT_EQ(run.startError, 0);
  EXPECT_EQ(run.end.state, plat::ProcessEnd::State::Exited) << run.err;
  EXPECT_EQ(run.end.exitCode, 0) << "1: switched, other: the display was not reached\n" << run.err;
}

}  // namespace
