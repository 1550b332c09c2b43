// The main job's summary as a new user meets it: scripts/run prints a short
// summary on one screen (at most 25 lines of 100 columns, failures first,
// the run's folder and its full summary last) and keeps the full summary in
// <run folder>/run.log; --verbose prints that full summary too. The short
// summary's own script (scripts/run-summary) is run on made-up run folders,
// the runs themselves on the test's build (VEL_NO_BUILD=1), without a
// display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/process.h"
#include "testsupport/support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The short summary's bounds, and its last two lines naming `folder`.
void ExpectOneScreen(const std::string& shown, const fs::path& folder) {
  const std::vector<std::string> lines = Lines(shown);
  EXPECT_LE(lines.size(), 25u) << shown;
  for (const std::string& line : lines) EXPECT_LE(plat::Utf8ToUtf16(line).size(), 100u) << line;
  ASSERT_GE(lines.size(), 2u) << shown;
  EXPECT_EQ(lines[lines.size() - 2], "Run folder: " + folder.string()) << shown;
  EXPECT_EQ(lines.back(), "Full summary: " + (folder / "run.log").string()) << shown;
}

// scripts/run-summary on a run folder of the test's making.
class ShortSummary : public ::testing::Test {
 protected:
  void Facts(const std::string& facts, const std::string& log) {
    testsupport::WriteFile(folder_.path() / "run-facts", facts);
    testsupport::WriteFile(folder_.path() / "run.log", log);
  }
  std::string Summary(int status) {
    const plat::CapturedRun run =
        testsupport::RunTool({"/bin/bash", VEL_SCRIPTS_RUN_SUMMARY, folder_.path().string(), std::to_string(status)});
    EXPECT_EQ(run.end.exitCode, 0) << run.err;
    return run.out;
  }
  const fs::path& Folder() const { return folder_.path(); }

 private:
  testsupport::TempFolder folder_{"vel-run-summary"};
};

TEST_F(ShortSummary, EveryFailureStandsFirstAndWhatDoesNotFitIsCounted) {
  const std::string f = Folder().string();
  std::string log = "Output folder:         " + f + "\n";
  // Thirty complaints of the scripts, one of them longer than a line.
  for (int i = 1; i <= 30; ++i) log += "classroom: step " + std::to_string(i) + " did not happen\n";
  log += "scripts/run: " + std::string(150, 'x') + "\n";
  Facts("ran\tthe sample (data/sample), 20 s at game speed 10 (200 game seconds)\n"
        "how\toffscreen, no button pressed\n"
        "workstation\tstand-alone: vel /I=workstation/ambrin.ini\n"
        "phase\tmain\t0\t" + f + "/bin/serious.err\n"
        "phase\trestore\t3\t" + f + "/restore.log\n"
        "phase\tfield\t-\t\tleft out: VEL_NO_FIELD=1\n"
        "phase\tlayout\t137\t" + f + "/run.log\t45 s, in layout/\n"
        "failed\tthe screenshot is not accepted\t" + f + "/main-window.png\n"
        "output\tscreenshot\t" + f + "/main-window.png\n"
        "open\t" + f + "/main-window.png\n"
        "output\ttrain graph\t" + f + "/workstation/protocols/1.hem\n"
        "output\ttrain graph\t" + f + "/workstation/protocols/worksave.hem\n"
        "output\tscreenshot\t" + f + "/main-window.png\n",
        log);
  const std::string shown = Summary(3);
  ExpectOneScreen(shown, Folder());
  const std::vector<std::string> lines = Lines(shown);
  // The failed phases, the recorded failure and the complaints come first,
  // in that order, each with the file that says more (in the run folder:
  // relative to it); the rest is counted, not cut off silently.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "FAILED: restore failed: exit status 3 (see restore.log)");
  EXPECT_EQ(lines[1], "FAILED: layout failed: exit status 137 (see run.log)");
  EXPECT_EQ(lines[2], "FAILED: the screenshot is not accepted (see main-window.png)");
  EXPECT_EQ(lines[3], "FAILED: classroom: step 1 did not happen (see run.log)");
  int complaints = 0;
  std::string more;
  for (const std::string& line : lines) {
    complaints += line.rfind("FAILED: classroom: step ", 0) == 0;
    if (line.rfind("FAILED: and ", 0) == 0) more = line;
  }
  EXPECT_EQ(more, "FAILED: and " + std::to_string(31 - complaints) + " more (see run.log)") << shown;
  // Each phase with its status, "failed" for every one that is not 0; the
  // outputs each once, inside the run folder; what to open first.
  for (const char* part : {"\n  main               exit status 0\n", "\n  restore            failed: exit status 3\n",
                           "\n  field              did not run (left out: VEL_NO_FIELD=1)\n",
                           "\n  layout             failed: exit status 137 (45 s, in layout/)\n",
                           "\n  screenshot:      main-window.png\n",
                           "\n  train graph:     workstation/protocols/1.hem workstation/protocols/worksave.hem\n",
                           "\nOpen first: main-window.png, then the full summary\n", "\nExit status: 3 (failed)\n"})
    EXPECT_NE(shown.find(part), std::string::npos) << part << "\n" << shown;
}

TEST_F(ShortSummary, ASucceededRunHasNoFailureAndARunStoppedEarlySaysHowItEnded) {
  const std::string f = Folder().string();
  Facts("ran\tthe sample (data/sample), 20 s at game speed 10 (200 game seconds)\n"
        "phase\tmain\t0\t" + f + "/run.log\n",
        "Output folder:         " + f + "\nvel ended with exit status 0.\n");
  const std::string good = Summary(0);
  ExpectOneScreen(good, Folder());
  EXPECT_EQ(good.find("FAILED"), std::string::npos) << good;
  EXPECT_EQ(good.find("failed"), std::string::npos) << good;
  EXPECT_NE(good.find("\nOpen first: the full summary\n"), std::string::npos) << good;

  // The run stopped before it recorded a phase (a tool of the build failed
  // under `set -e`): the status and the full summary's last line tell it.
  Facts("ran\tthe polygon /x, 20 s at game speed 10 (200 game seconds)\n",
        "Output folder:         " + f + "\nmkcomposition: polygon.txt:3: no such station\n\n");
  const std::string stopped = Summary(1);
  ExpectOneScreen(stopped, Folder());
  EXPECT_EQ(stopped.rfind("FAILED: the run failed with exit status 1; its last line: mkcomposition: polygon.txt:3:", 0),
            0u)
      << stopped;
  EXPECT_NE(stopped.find("\nExit status: 1 (failed)\n"), std::string::npos) << stopped;
}

TEST_F(ShortSummary, TheStationsTitlesStandUnderTheirHeadingAfterThePhasesInTheirOrder) {
  const std::string f = Folder().string();
  // (narrow literals are 1251 bytes; the summary is UTF-8)
  const std::string berezino = plat::ToUtf8("Березино [РУ] {ДСП}; control: yes");
  const std::string longTitle = plat::ToUtf8("Озёрная [ДУ] {") + std::string(120, 'x') + "}; control: no";
  Facts("ran\tthe sample (data/sample), 20 s at game speed 10 (200 game seconds)\n"
        "phase\tmain\t0\t" + f + "/run.log\n"
        "title\t" + berezino + "\n"
        "title\t" + longTitle + "\n"
        "output\tscreenshot\t" + f + "/main-window.png\n",
        "vel ended with exit status 0.\n");
  const std::string shown = Summary(0);
  ExpectOneScreen(shown, Folder());
  const size_t at = shown.find("\n  main               exit status 0\nStation titles:\n  " + berezino + "\n  " +
                               plat::ToUtf8("Озёрная [ДУ]") + "\n  {xxx");
  EXPECT_NE(at, std::string::npos) << shown;
  // The word longer than a line is cut where the line ends and goes on,
  // indented, with the rest after it; the outputs follow.
  EXPECT_NE(shown.find("xxx\n  xxx"), std::string::npos) << shown;
  EXPECT_NE(shown.find("}; control: no\n"), std::string::npos) << shown;
  EXPECT_LT(at, shown.find("\nOutputs (paths in the run folder):\n")) << shown;
}

// The stations of the sample under "Station titles:", each title with the
// workstation's answer whether it may operate the station.
void ExpectSampleStationTitles(const std::string& shown) {
  const size_t heading = shown.find("\nStation titles:\n");
  ASSERT_NE(heading, std::string::npos) << shown;
  const std::vector<std::string> lines = Lines(shown.substr(heading + 1));
  ASSERT_GE(lines.size(), 3u) << shown;
  EXPECT_EQ(lines[1].rfind("  " + plat::ToUtf8("Березино ["), 0), 0u) << shown;
  EXPECT_EQ(lines[2].rfind("  " + plat::ToUtf8("Озёрная"), 0), 0u) << shown;
  for (size_t i = 1; i <= 2; ++i)
    EXPECT_TRUE(lines[i].ends_with("; control: yes") || lines[i].ends_with("; control: no")) << lines[i];
}

// The environment of a run of the test's build without a display: this
// process's, with the build folder and an output folder of the test's.
std::vector<std::string> RunEnvironment(const fs::path& out) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool dropped = false;
    for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "VEL_BUILD_DIR=", "VEL_RUN_OUT=",
                             "VEL_NO_BUILD=", "VEL_NO_FIELD=", "VEL_RUN_PARENT=", "VEL_XVFB_DISPLAY_FILE="})
      if (entry.rfind(name, 0) == 0) dropped = true;
    if (!dropped) env.push_back(entry);
  }
  env.push_back(std::string("VEL_BUILD_DIR=") + VEL_BINARY_DIR);
  env.push_back("VEL_RUN_OUT=" + out.string());
  env.push_back("VEL_NO_BUILD=1");
  env.push_back("VEL_NO_FIELD=1");
  return env;
}

plat::CapturedRun RunScript(const testsupport::TempFolder& out, const std::vector<std::string>& options) {
  plat::CaptureOptions capture;
  capture.environment = RunEnvironment(out.path());
  std::vector<std::string> argv = {"/bin/bash", VEL_SCRIPTS_RUN};
  argv.insert(argv.end(), options.begin(), options.end());
  // The limit guards against a hang only: the main job's phases, built with
  // the sanitizers, take several minutes.
  return testsupport::RunTool(argv, capture, 1200000);
}

// The one run folder made under `out`, which `last` names.
fs::path RunFolder(const testsupport::TempFolder& out) {
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(out.path()))
    if (entry.is_directory() && !entry.is_symlink()) folders.push_back(entry.path());
  EXPECT_EQ(folders.size(), 1u);
  if (folders.size() != 1) return {};
  EXPECT_EQ(fs::read_symlink(out.path() / "last"), folders[0].filename());
  return folders[0];
}

TEST(RunSummary, APlainRunShowsOnlyTheShortSummaryAndKeepsTheFullOneInItsFolder) {
  testsupport::TempFolder out("vel-run-summary");
  const plat::CapturedRun run = RunScript(out, {"--offscreen", "--seconds=2"});
  ASSERT_EQ(run.end.exitCode, 0) << run.out << run.err;
  const fs::path folder = RunFolder(out);
  ASSERT_FALSE(folder.empty());
  ExpectOneScreen(run.out, folder);
  for (const char* part : {"\n  main               exit status 0\n", "\n  restore            exit status 0\n",
                           "\n  screenshot:      main-window.png\n", "Open first: main-window.png, then the full summary"})
    EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
  ExpectSampleStationTitles(run.out);
  // The full summary is in run.log, and only there.
  const std::string log = testsupport::ReadFile(folder / "run.log");
  for (const std::string& line : {"Output folder:         " + folder.string() + "\n", std::string("vel ended with exit status 0.\n"),
                                 std::string("Phase times:\n")}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_EQ(run.out.find(line), std::string::npos) << line << run.out;
  }
}

// A polygon folder without a description fails before anything runs: the
// short summary's first line says so, and the exit status stays 2.
TEST(RunSummary, APolygonFolderWithoutADescriptionIsTheFirstLineAndExits2) {
  testsupport::TempFolder out("vel-run-summary");
  testsupport::TempFolder polygon("vel-run-polygon");
  const plat::CapturedRun run = RunScript(out, {"--polygon=" + polygon.path().string()});
  EXPECT_EQ(run.end.exitCode, 2) << run.out << run.err;
  const fs::path folder = RunFolder(out);
  ASSERT_FALSE(folder.empty());
  ExpectOneScreen(run.out, folder);
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 2u);
  // The line that told where the full summary goes, then the failure.
  EXPECT_EQ(lines[0], "Running; the full summary grows in run.log of the run folder named at the end");
  // (a line too long for the screen goes on indented on the next)
  std::string unwrapped = run.out.substr(run.out.find('\n') + 1);
  for (size_t at; (at = unwrapped.find("\n  ")) != std::string::npos;) unwrapped.replace(at, 3, " ");
  const std::string polygonPath = fs::canonical(polygon.path()).string();
  EXPECT_EQ(unwrapped.rfind("FAILED: scripts/run: " + polygonPath + " holds neither polygon.txt nor polygon/polygon.txt "
                            "(see run.log)\n",
                            0),
            0u)
      << run.out;
  EXPECT_NE(unwrapped.find("\nRan: the polygon " + polygon.path().string() + ", 30 s at game speed 10"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\nExit status: 2 (failed)\n"), std::string::npos) << run.out;
  EXPECT_NE(testsupport::ReadFile(folder / "run.log").find("holds neither polygon.txt"), std::string::npos);
}

// The main job (no options but --verbose) prints its full summary, the
// layout run's included, and then the short one; the full one is its
// run.log line for line. The layout run worked inside the main run's
// folder, and `last` names the main run's folder.
TEST(RunSummary, TheMainJobsVerboseOutputIsItsRunLogAndItsLayoutRunIsInsideItsFolder) {
  testsupport::TempFolder out("vel-run-summary");
  const plat::CapturedRun run = RunScript(out, {"--verbose"});
  // What this test looks at is where the runs' summaries go. The layout
  // runs' own checks (train 2 waits for the layout's reports, its script in
  // game seconds against clicks in real seconds; the Modbus run's eight wall
  // seconds for the rail current its peer plays at its fourth) can miss on
  // a machine loaded by the whole suite: those failures, and no other, are
  // tolerated here; the layouts' own tests check them. The short summary
  // shows the first failures; the run's log holds them all.
  const fs::path folder = RunFolder(out);
  if (run.end.exitCode != 0) {
    ASSERT_EQ(run.end.exitCode, 1) << run.out << run.err;
    auto layoutOnly = [](const std::string& line) {
      for (const char* part : {"layout", "train 2", "Modbus", "modbus"})
        if (line.find(part) != std::string::npos) return true;
      return false;
    };
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with("FAILED: ") && !line.starts_with("FAILED: and ")) EXPECT_TRUE(layoutOnly(line)) << line;
    std::istringstream logLines(testsupport::ReadFile(folder / "run.log"));
    for (std::string line; std::getline(logLines, line);)
      if (line.starts_with("scripts/run: ")) EXPECT_TRUE(layoutOnly(line)) << line;
  }
  ASSERT_FALSE(folder.empty());
  const std::string log = testsupport::ReadFile(folder / "run.log");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(run.out.compare(0, log.size(), log), 0) << "run.log:\n" << log << "\nstdout:\n" << run.out;
  const std::string shown = run.out.substr(std::min(log.size(), run.out.size()));
  ExpectOneScreen(shown, folder);
  ExpectSampleStationTitles(shown);
  // A failed run may have failed in its Modbus run alone.
  EXPECT_NE(shown.find(run.end.exitCode == 0 ? "\n  layout             exit status 0 (45 s, in layout/)\n"
                                              : "\n  layout             "),
            std::string::npos)
      << shown;
  // Both runs' full summaries, the layout run's in its own folder.
  EXPECT_NE(log.find("Output folder:         " + folder.string() + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("The sample with a physical layout (scripts/run --layout --seconds=45):\n"), std::string::npos);
  EXPECT_NE(log.find("Output folder:         " + (folder / "layout").string() + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Waits for the layout:\n"), std::string::npos) << log;
  // The real program's tool bar, as the main menus' step left it: the node
  // stations' buttons, then the train graph's and the forecast's.
  const size_t bar = log.find("Tool bar:");
  ASSERT_NE(bar, std::string::npos) << log;
  std::istringstream ids(log.substr(bar + 9, log.find('\n', bar) - bar - 9));
  std::vector<unsigned> order;
  for (unsigned id; ids >> id;)
    if (id == 5000 || id == 9070 || id == 11842 || id == 11830 || id == 11839) order.push_back(id);
  EXPECT_EQ(order, (std::vector<unsigned>{5000, 9070, 11842, 11830, 11839})) << log.substr(bar, 200);
  EXPECT_TRUE(fs::exists(folder / "layout" / "workstation" / "ambrin.ini"));
}

}  // namespace
