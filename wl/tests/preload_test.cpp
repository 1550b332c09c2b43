// The start-up progress window and the scoped loading step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/codepage.h"
#include "test_support.h"
#include "wl/preload.h"

namespace {

using namespace wl;

// Lambdas without captures read these from the hooks. They outlive a test, so SetUp resets them.
bool g_timing = false;
uint32_t g_ticks = 10000;
std::vector<std::string> g_trace;

class PreLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wltest::UsePacks(wltest::RealPacks());
    g_timing = false;
    g_ticks = 10000;
    g_trace.clear();
    CPreLoadWindow::SetTimingSetting([] { return g_timing; });
    CPreLoadWindow::SetTickSource([] { return g_ticks; });
    CPreLoadWindow::SetTraceSink([](const char* line) { g_trace.push_back(line); });
    window = new CPreLoadWindow(nullptr, 100, nullptr);
    CPreLoadWindow::Instance = window;
    ASSERT_TRUE(window->Create());
    list = dynamic_cast<TListBox*>(wt::FindControl(*window, 101));
    // The gauge is looked for by type, because number 102 belongs to the placeholder it covers.
    for (TWindow* c : window->Children())
      if (auto* g = dynamic_cast<TGauge*>(c)) gauge = g;
    ASSERT_TRUE(list && gauge);
  }
  void TearDown() override {
    // The window goes while the hooks are still set, since its destructor writes the printout
    // through the trace sink. A test that has deleted it already leaves a null pointer, which
    // delete ignores.
    delete window;
    CPreLoadWindow::SetTimingSetting(nullptr);
    CPreLoadWindow::SetTickSource(nullptr);
    CPreLoadWindow::SetTraceSink(nullptr);
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (int i = 0; i < list->GetCount(); ++i) out.push_back(list->GetString(i));
    return out;
  }
  CPreLoadWindow* window = nullptr;
  TListBox* list = nullptr;
  TGauge* gauge = nullptr;
};

// Checks only the shape of a time, and regex_match wants the whole line to be one.
const std::regex kTime("\\d\\d:\\d\\d:\\d\\d");

TEST_F(PreLoadTest, StepLinesAreReplacedInPlace) {
  window->BeginStep("Загрузка");
  window->EndStep(0);
  window->BeginStep("Загрузка");
  window->EndStep(3);
  auto lines = Lines();
  // The start time plus one line for each step: without timing, EndStep rewrites the line that
  // BeginStep added, and a repeated name still gets a line of its own.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(std::regex_match(lines[0], kTime));
  EXPECT_EQ(lines[1], "Загрузка... OK");
  EXPECT_EQ(lines[2], "Загрузка... 3 ERRORS");
  EXPECT_EQ(list->GetSelIndex(), 2);
  EXPECT_TRUE(wt::SaveScreenshot(*window, wltest::ScreenshotPath("preload.png")));
}

TEST_F(PreLoadTest, TimedStepsGetAStartAndAnEndLineAndThePrintout) {
  g_timing = true;
  window->BeginStep("Станции");
  window->EndStep(0);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].rfind("Станции...", 0), 0u);
  EXPECT_NE(lines[1].find("начало"), std::string::npos);
  EXPECT_EQ(lines[2].rfind("Станции... OK", 0), 0u);
  EXPECT_NE(lines[2].find("окончание"), std::string::npos);
  delete window;
  // Keeps TearDown from deleting the window a second time.
  window = nullptr;
  EXPECT_EQ(CPreLoadWindow::Instance, nullptr);
  ASSERT_EQ(g_trace.size(), 6u);  // title, four lines (the last a time), end
  EXPECT_EQ(g_trace.front(), "Распечатка процесса загрузки");
  EXPECT_EQ(g_trace[2].rfind("01: Станции...", 0), 0u);
  // The window held three lines, and its destruction adds a closing time as the fourth. Numbering
  // starts at 00, so this one begins with "03: ", the four characters cut off here.
  EXPECT_TRUE(std::regex_match(g_trace[4].substr(4), kTime));
  EXPECT_EQ(g_trace.back(), "Конец распечатки процесса загрузки");
}

TEST_F(PreLoadTest, ProgressIsThrottledExceptWhenItClears) {
  window->BeginStep("Файл", 1);
  g_ticks += 1000;
  window->SetProgress(500, 1000);
  EXPECT_EQ(gauge->GetValue(), 500);
  EXPECT_EQ(gauge->GetCaption(), "50.0% (500 из 1000)");
  g_ticks += 100;
  window->SetProgress(600, 1000);  // within 500 ms: no change
  EXPECT_EQ(gauge->GetValue(), 500);
  window->SetProgress(5, 0);  // clearing is never throttled
  EXPECT_EQ(gauge->GetValue(), 0);
  EXPECT_EQ(gauge->GetCaption(), "");
  window->SetProgress(500, 1000);
  EXPECT_EQ(gauge->GetValue(), 0);  // still within 500 ms of the last update
  // The clock now stands at 11601: 601 ms after the update at 11000 and 501 ms after the clearing
  // at 11100, so the next call passes whichever of them the interval is counted from.
  g_ticks += 501;
  window->SetProgress(700, 1000);
  EXPECT_EQ(gauge->GetValue(), 700);
  // A position of 0 clears the gauge at once even with a real total, though no time has passed
  // since the last update.
  window->SetProgress(0, 100);
  EXPECT_EQ(gauge->GetValue(), 0);
  // A large count does not overflow the per-mille product.
  g_ticks += 1000;
  // Both numbers fit a 32-bit int, but 2000000000 * 1000 does not. The exact result is 952.38, cut
  // to 952.
  window->SetProgress(2000000000, 2100000000);
  EXPECT_EQ(gauge->GetValue(), 952);
  window->EndStep(0);
}

TEST_F(PreLoadTest, ScopedStepsScaleLargeTotals) {
  struct Case {
    long long total;
    int scaled, shift;
  } cases[] = {{10000000, 1250000, 3}, {2147483, 2147483, 0}, {2147484, 1073742, 1}};
  for (const Case& c : cases) {
    PreLoadStep s(window, "Шаг", c.total);
    EXPECT_EQ(s.ScaledTotal(), c.scaled);
    EXPECT_EQ(s.Shift(), c.shift);
    // Moves past the throttle, or the gauge would keep the value of the previous case.
    g_ticks += 1000;
    s.Progress(c.total / 2);
    // The position is shifted like the total. For 10000000 that is 625000 * 1000 / 1250000 = 500;
    // for 2147483 the division cuts the result to 499.
    EXPECT_EQ(gauge->GetValue(), ((c.total / 2) >> c.shift) * 1000 / c.scaled);
  }
  auto lines = Lines();
  // Each step ends with its scope at the end of a pass, and its destructor writes the OK: the
  // start time and three steps make four lines.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "Шаг... OK");
}

TEST_F(PreLoadTest, ScopedStepWithoutWindowDoesNothing) {
  size_t before = Lines().size();
  {
    // A null window turns the step off; it does not fall back on CPreLoadWindow::Instance, which
    // is set here.
    PreLoadStep s(nullptr, "Ничего", 100);
    s.Progress(50);
  }
  EXPECT_EQ(Lines().size(), before);
  window->EndStep(0);  // no step open: nothing changes
  EXPECT_EQ(Lines().size(), before);
}

TEST_F(PreLoadTest, GaugeSitsOnThePlaceholder) {
  TWindow* placeholder = nullptr;
  for (TWindow* c : window->Children())
    if (c->GetId() == 102 && !dynamic_cast<TGauge*>(c)) placeholder = c;
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(wt::PlaceOf(*gauge), wt::PlaceOf(*placeholder));
  EXPECT_EQ(gauge->GetColor(), Rgb(0, 0, 0x80));
}

TEST_F(PreLoadTest, PreLoadRightAfterSetUpShowsZeroAndTheStartTimeSelected) {
  EXPECT_EQ(gauge->GetValue(), 0);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(lines[0], kTime)) << lines[0];
  EXPECT_EQ(list->GetSelIndex(), 0);
}

// The packs beside the program with the placeholder of template 100 at
// another place and size.
class PreLoadTemplateTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The window is deleted first, and the real packs are back in use before the folder with the
    // changed ones is removed.
    delete window_;
    wltest::UsePacks(wltest::RealPacks());
    std::filesystem::remove_all(folder_);
  }
  void UsePlaceholder(const std::string& rect) {
    // The process number keeps test programs running at the same time out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() / ("preload-packs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    for (const char* name : {"Russian.xml", "Latvian.xml"}) {
      // Each call starts from the real pack, so a second rectangle never depends on the first
      // one's replacement.
      std::ifstream in(std::filesystem::path(wltest::RealPacks()) / name, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      std::string pack = text.str();
      // [^]*? also crosses line ends, which a dot would not, and stops at the first control 102
      // after dialog 100. The attributes must stand in exactly this order; otherwise nothing
      // matches and the pack is copied unchanged.
      const std::regex placeholder(R"((<dialog id="100"[^]*?<control id="102" class="static") x="\d+" y="\d+" width="\d+" height="\d+")");
      pack = std::regex_replace(pack, placeholder, "$1 " + rect, std::regex_constants::format_first_only);
      // The temporary stream is closed at the end of this statement, so the file is complete
      // before UsePacks is called.
      std::ofstream(folder_ / name, std::ios::binary) << pack;
    }
    wltest::UsePacks(folder_.string());
  }
  std::filesystem::path folder_;
  CPreLoadWindow* window_ = nullptr;
};

TEST_F(PreLoadTemplateTest, PreLoadGaugeTakesExactlyThePlaceholdersRectangle) {
  std::vector<TRect> places;
  for (const char* rect : {R"(x="20" y="100" width="60" height="40")", R"(x="2" y="170" width="246" height="6")"}) {
    UsePlaceholder(rect);
    delete window_;
    // Kept in a member so that TearDown deletes it even when an assertion leaves the test early.
    window_ = new CPreLoadWindow(nullptr, 100, nullptr);
    ASSERT_TRUE(window_->Create());
    TWindow* placeholder = nullptr;
    TGauge* gauge = nullptr;
    for (TWindow* c : window_->Children()) {
      // The type is tested before the number, so a gauge is never taken for the placeholder, even
      // if it has number 102 too.
      if (auto* g = dynamic_cast<TGauge*>(c))
        gauge = g;
      else if (c->GetId() == 102)
        placeholder = c;
    }
    ASSERT_TRUE(placeholder && gauge) << rect;
    EXPECT_EQ(wt::PlaceOf(*gauge), wt::PlaceOf(*placeholder)) << rect;
    places.push_back(wt::PlaceOf(*placeholder));
  }
  ASSERT_EQ(places.size(), 2u);
  // Without this the test would pass on unchanged packs, where gauge and placeholder agree as
  // well.
  EXPECT_NE(places[0].Width(), places[1].Width()) << "the templates were not changed";
  EXPECT_NE(places[0].Height(), places[1].Height());
}

}  // namespace
