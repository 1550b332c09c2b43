// The virtual display that the tests and scripts/run start programs on
// (scripts/xvfb-exec).
#include <gtest/gtest.h>

#include <sys/types.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

bool CanRun() { return testsupport::VirtualDisplayAvailable() && testsupport::OnPath("xdpyinfo"); }

// Six programs started at once, each on a display of its own (every other
// one in a network namespace of its own with `namespaces`). Each, once its
// display answers, says so in a shared folder (a file named by its process) and keeps its display until
// all six have said so (or a minute has passed), so that all of them hold
// their displays at one moment: every one gets a display, and no two the
// same. (A display let go before another program starts may be taken again,
// so six that do not overlap could rightly share a number.)
void ExpectDisplaysOfTheirOwn(bool namespaces) {
  testsupport::TempFolder ready("vel-displays-held");
  std::vector<plat::CapturedRun> runs(6);
  std::vector<std::thread> starts;
  const std::string hold =
      "xdpyinfo >/dev/null || exit 1\n"
      "echo \"$DISPLAY\" >\"$1/$$\"\n"
      "for i in $(seq 1200); do [ \"$(ls \"$1\" | wc -l)\" -ge \"$2\" ] && break; sleep 0.05; done\n"
      "held=$(ls \"$1\" | wc -l)\n"
      "if [ \"$held\" -lt \"$2\" ]; then echo \"only $held of $2 programs held a display after a minute\" >&2; exit 1; fi\n"
      "printf %s \"$DISPLAY\"\n";
  for (size_t i = 0; i < runs.size(); ++i)
    starts.emplace_back([&, i] {
      std::vector<std::string> argv = {testsupport::VirtualDisplayTool(), "sh", "-c", hold, "hold",
                                       ready.path().string(), std::to_string(runs.size())};
      if (namespaces && i % 2) argv.insert(argv.begin(), {"unshare", "-n"});
      runs[i] = testsupport::RunTool(argv, {}, 120000);
    });
  for (std::thread& t : starts) t.join();
  std::set<std::string> displays;
  for (const plat::CapturedRun& run : runs) {
    EXPECT_TRUE(run.Succeeded()) << run.err;
    displays.insert(run.out);
  }
  EXPECT_EQ(displays.size(), runs.size());
}

// Test programs run side by side, each starting its own display at the same
// moment.
TEST(VirtualDisplay, ProgramsStartedSideBySideEachGetADisplayOfTheirOwn) {
  if (!CanRun()) GTEST_SKIP() << "no Xvfb or xdpyinfo";
  ExpectDisplaysOfTheirOwn(false);
}

// Programs in a network namespace of their own (as a classroom's
// workstations are) and programs outside it: the X server's abstract socket
// is one per namespace, so its own choice of a number gave both sides :0.
TEST(VirtualDisplay, ProgramsInsideAndOutsideANetworkNamespaceGetDisplaysOfTheirOwn) {
  if (!CanRun()) GTEST_SKIP() << "no Xvfb or xdpyinfo";
  if (!testsupport::RunTool({"unshare", "-n", "true"}).Succeeded()) GTEST_SKIP() << "no network namespace can be made";
  ExpectDisplaysOfTheirOwn(true);
}

// The command's exit status is the tool's, and its display ends with it:
// the X server that held the display (the tool's other child, beside the
// command) is gone once the tool has returned. (The number itself may be
// taken again at once by a program started beside this test.)
TEST(VirtualDisplay, TheCommandsStatusIsTheToolsAndItsDisplayEndsWithIt) {
  if (!CanRun()) GTEST_SKIP() << "no Xvfb or xdpyinfo";
  const std::string script =
      "for s in /proc/[0-9]*/stat; do\n"
      "  { read -r pid comm state parent rest <\"$s\"; } 2>/dev/null || continue\n"
      "  [ \"$parent\" = \"$PPID\" ] && [ \"$comm\" = \"(Xvfb)\" ] && server=$pid\n"
      "done\n"
      "printf '%s %s' \"${DISPLAY#:}\" \"$server\"; exit 3\n";
  const plat::CapturedRun run = testsupport::RunTool({testsupport::VirtualDisplayTool(), "sh", "-c", script});
  ASSERT_EQ(run.end.state, plat::ProcessEnd::State::Exited) << run.err;
  EXPECT_EQ(run.end.exitCode, 3) << run.err;
  std::istringstream said(run.out);
  int number = 0;
  pid_t server = 0;
  ASSERT_TRUE(said >> number >> server) << "no display and X server named: " << run.out;
  EXPECT_GE(number, 100) << run.out;
  const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(server) + "/stat");
  EXPECT_EQ(stat.find("(Xvfb)"), std::string::npos) << "display :" << number << " still runs: " << stat;
}

}  // namespace
