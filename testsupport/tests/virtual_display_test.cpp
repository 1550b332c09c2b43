// The virtual display that the tests and scripts/run start programs on
// (scripts/xvfb-exec).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

bool CanRun() { return testsupport::VirtualDisplayAvailable() && testsupport::OnPath("xdpyinfo"); }

// Six programs started at once, each on a display of its own (every other
// one in a network namespace of its own with `namespaces`), each keeping it
// a moment so that all of them live at once: every one gets a display, and
// no two the same.
void ExpectDisplaysOfTheirOwn(bool namespaces) {
  std::vector<plat::CapturedRun> runs(6);
  std::vector<std::thread> starts;
  for (size_t i = 0; i < runs.size(); ++i)
    starts.emplace_back([&runs, i, namespaces] {
      std::vector<std::string> argv = {testsupport::VirtualDisplayTool(), "sh", "-c",
                                       "xdpyinfo >/dev/null && sleep 1 && printf %s \"$DISPLAY\""};
      if (namespaces && i % 2) argv.insert(argv.begin(), {"unshare", "-n"});
      runs[i] = testsupport::RunTool(argv);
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

// The command's exit status is the tool's, and its display ends with it.
TEST(VirtualDisplay, TheCommandsStatusIsTheToolsAndItsDisplayEndsWithIt) {
  if (!CanRun()) GTEST_SKIP() << "no Xvfb or xdpyinfo";
  const plat::CapturedRun run =
      testsupport::RunTool({testsupport::VirtualDisplayTool(), "sh", "-c", "printf %s \"${DISPLAY#:}\"; exit 3"});
  ASSERT_EQ(run.end.state, plat::ProcessEnd::State::Exited) << run.err;
  EXPECT_EQ(run.end.exitCode, 3) << run.err;
  ASSERT_FALSE(run.out.empty());
  EXPECT_FALSE(fs::exists("/tmp/.X" + run.out + "-lock")) << "display :" << run.out << " still runs";
}

}  // namespace
