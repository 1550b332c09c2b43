// The window search of the classroom's and the sample run's clicks
// (scripts/berezino-clicks): on a display where a starting program's
// dialogs come and go, this xdotool ends a single search with an X error
// whenever a window goes while it looks; the clicks' search tries again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

std::string ClicksScript() { return (fs::path(testsupport::VirtualDisplayTool()).parent_path() / "berezino-clicks").string(); }

bool CanRun() {
  return testsupport::VirtualDisplayAvailable() && testsupport::OnPath("xdotool") && testsupport::OnPath("xmessage");
}

// The seconds after `label` in the run's output ("<label> <n>"), or -1.
int SecondsAfter(const std::string& out, const std::string& label) {
  const size_t at = out.find(label + " ");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + label.size() + 1);
}

// A window titled "vel" (started once more if its program ended before its
// window was seen: the program's own failure to start, said in the output,
// is not the search's) among short-lived windows, one made every 10 ms for
// eight seconds of wall time (a count of windows would last as long as a
// busy machine takes to start them): the searches begin once those windows
// are seen coming, and each of twenty finds the window (on a busy machine a
// search can fail on vanishing windows for as long as they come; it has a
// minute, and the churn ends on its own). The window is seen before the
// churn begins, and the first search that misses it ends the searches, so
// a window that never came fails the test at once instead of running out
// the run's time twenty times over. A name no window has is given up after its time,
// not before, and the wait ends long before its time when the program it
// waits for is gone.
TEST(BerezinoClicks, TheWindowSearchFindsItsWindowWhileOthersComeAndGo) {
  if (!CanRun()) GTEST_SKIP() << "no Xvfb, xdotool or xmessage";
  const std::string script =
      "CLICKER=test; source \"$1\"\n"
      "got=0\n"
      "for try in 1 2; do\n"
      "  xmessage -title vel target 2>&1 & target=$!\n"
      "  if find_window '^vel$' 60 >/dev/null; then got=1; break; fi\n"
      "  kill -0 $target 2>/dev/null && { echo \"the target's program runs, its window not found\"; break; }\n"
      "  echo \"the target's program ended before its window was found; started again\"\n"
      "done\n"
      "[ $got = 1 ] || echo \"no target window\"\n"
      "( end=$((SECONDS + 8)); i=0; while [ $SECONDS -lt $end ]; do i=$((i + 1)); "
      "xmessage -timeout 1 x$i >/dev/null 2>&1 & sleep 0.01; done; wait ) & churn=$!\n"
      "find_window '^xmessage$' 120 >/dev/null || echo \"no churning windows seen\"\n"
      "found=0\n"
      "for i in $(seq 20); do [ -n \"$(find_window '^vel$' 60)\" ] || break; found=$((found + 1)); done\n"
      "echo \"found $found\"\n"
      "start=$SECONDS; find_window '^no such window$' 2 >/dev/null || echo \"missing after $((SECONDS - start))\"\n"
      "sleep 0.1 & BEREZINO_PID=$!; wait $BEREZINO_PID\n"
      "start=$SECONDS; find_window '^no such window$' 60 >/dev/null || echo \"gone after $((SECONDS - start))\"\n"
      "kill $churn $target 2>/dev/null; wait 2>/dev/null; exit 0\n";
  const plat::CapturedRun run = testsupport::RunTool(
      {testsupport::VirtualDisplayTool(), "timeout", "500", "bash", "-c", script, "clicks", ClicksScript()}, {},
      540000);
  ASSERT_TRUE(run.Succeeded()) << run.err;
  EXPECT_EQ(run.out.find("no target window"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("no churning windows seen"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("found 20\n"), std::string::npos) << run.out;
  const int missing = SecondsAfter(run.out, "missing after");
  EXPECT_GE(missing, 2) << run.out;
  EXPECT_LT(missing, 30) << run.out;
  const int gone = SecondsAfter(run.out, "gone after");
  EXPECT_GE(gone, 0) << run.out;
  EXPECT_LT(gone, 30) << run.out;
}

}  // namespace
