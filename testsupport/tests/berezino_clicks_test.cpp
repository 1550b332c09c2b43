// The window search of the classroom's and the sample run's clicks
// (scripts/berezino-clicks): on a display where a starting program's
// dialogs come and go, this xdotool ends a single search with an X error
// whenever a window goes while it looks; the clicks' search tries again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

std::string ClicksScript() { return (fs::path(testsupport::VirtualDisplayTool()).parent_path() / "berezino-clicks").string(); }

bool CanRun() {
  return testsupport::VirtualDisplayAvailable() && testsupport::OnPath("xdotool") && testsupport::OnPath("xmessage");
}

// A window titled "vel" among short-lived windows made every 10 ms: each of
// twenty searches finds it within 20 s (on a busy machine a search can
// fail on vanishing windows for seconds on end before one goes through). A name no window has is given up after its
// time, and the wait ends at once when the program it waits for is gone.
TEST(BerezinoClicks, TheWindowSearchFindsItsWindowWhileOthersComeAndGo) {
  if (!CanRun()) GTEST_SKIP() << "no Xvfb, xdotool or xmessage";
  const std::string script =
      "xmessage -title vel target 2>/dev/null & target=$!\n"
      "( for i in $(seq 3000); do xmessage -timeout 1 x$i >/dev/null 2>&1 & sleep 0.01; done ) & churn=$!\n"
      "sleep 1\n"
      "CLICKER=test; source \"$1\"\n"
      "found=0\n"
      "for i in $(seq 20); do [ -n \"$(find_window '^vel$' 20)\" ] && found=$((found + 1)); done\n"
      "echo \"found $found\"\n"
      "start=$SECONDS; find_window '^no such window$' 2 >/dev/null || echo \"missing after $((SECONDS - start))\"\n"
      "sleep 0.1 & BEREZINO_PID=$!; wait $BEREZINO_PID\n"
      "start=$SECONDS; find_window '^no such window$' 60 >/dev/null || echo \"gone after $((SECONDS - start))\"\n"
      "kill $churn $target 2>/dev/null; wait 2>/dev/null; exit 0\n";
  const plat::CapturedRun run = testsupport::RunTool(
      {testsupport::VirtualDisplayTool(), "timeout", "500", "bash", "-c", script, "clicks", ClicksScript()});
  ASSERT_TRUE(run.Succeeded()) << run.err;
  EXPECT_NE(run.out.find("found 20\n"), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.find("missing after 2\n") != std::string::npos ||
              run.out.find("missing after 3\n") != std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("gone after 0\n"), std::string::npos) << run.out;
}

}  // namespace
