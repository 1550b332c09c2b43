// The download window of a full load from the tracking server: opened by
// the first step, its gauge and caption by the steps, closed by the last
// one with the graph repainted; a real progress dialog of the pack.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Net/HemNetState.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/vectdialog.h"

namespace {

int g_repaints = 0;

class DownloadProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    HemNetState::Instance().Clear();
    g_repaints = 0;
    HemNetGraphLoad load;
    load.repaintGraph = [] { ++g_repaints; };
    HemNetSetGraphLoad(load);
  }
  void TearDown() override {
    HemNetState::Instance().Clear();
    HemNetSetGraphLoad({});
  }
  static int Gauge() {
    TVectDialog* w = HemNetDownloadWindow();
    return w && w->Gauge ? w->Gauge->GetValue() : -1;
  }
  static std::string Caption() {
    TVectDialog* w = HemNetDownloadWindow();
    return w ? w->GetCaption() : std::string("<none>");
  }
  static std::string Text(uint32_t id) { return ResourceText(id).narrow; }
};

TEST_F(DownloadProgress, TheGaugeShowsDoneInAllPerMilleAndTheLastStepClosesAndRepaints) {
  struct Step {
    int32_t done, all;
    int perMille;
  } steps[] = {
      {50, 200, 250}, {5, 0, 1000}, {0, 10, 0}, {3000000, 4000000, 750}, {2147483000, 2147483647, 999},
  };
  for (const Step& s : steps) {
    HemNetDownloadProgress(1, s.done, s.all);
    EXPECT_TRUE(HemNetLoadInProgress());
    EXPECT_EQ(Gauge(), s.perMille) << s.done << "/" << s.all;
    EXPECT_EQ(HemNetProgressPerMille(s.done, s.all), s.perMille);
  }
  EXPECT_EQ(Caption(), Text(kTextDownloadRealCaption));
  EXPECT_EQ(g_repaints, 0);
  HemNetDownloadProgress(1, INT32_MAX, INT32_MAX);
  EXPECT_FALSE(HemNetLoadInProgress());
  EXPECT_EQ(HemNetDownloadWindow(), nullptr);
  EXPECT_EQ(g_repaints, 1);
}

TEST_F(DownloadProgress, TheLastStepWithNoWindowOpenOpensNothing) {
  HemNetDownloadProgress(1, INT32_MAX, INT32_MAX);
  HemNetDownloadProgress(0, INT32_MAX, 5);
  EXPECT_FALSE(HemNetLoadInProgress());
  EXPECT_EQ(g_repaints, 0);
  // The loss of the tracking server's peer gives the last step: with no
  // window it does nothing either.
  HemNetDownloadProgress(0, INT32_MAX, INT32_MAX);
  EXPECT_FALSE(HemNetLoadInProgress());
  EXPECT_EQ(g_repaints, 0);
}

TEST_F(DownloadProgress, TheCaptionFollowsTheKindAndALoadBeginningWithTheLastKindKeepsTheFirstCaption) {
  struct Case {
    int32_t kind;
    uint32_t caption;
  } cases[] = {{1, kTextDownloadRealCaption}, {2, kTextDownloadRealCaption}, {4, kTextDownloadRealCaption},
               {8, kTextDownloadNormCaption}, {16, kTextDownloadAsoupCaption}, {3, kTextHemLinkWaitCaption},
               {0, kTextHemLinkWaitCaption}};
  for (const Case& c : cases) {
    HemNetDownloadProgress(c.kind, 1, 2);
    EXPECT_EQ(Caption(), Text(c.caption)) << c.kind;
  }
  HemNetDownloadProgress(8, 1, 2);
  EXPECT_EQ(Caption(), Text(kTextDownloadNormCaption));
  HemNetDownloadProgress(8, INT32_MAX, INT32_MAX);
  // The next load begins with the kind shown last: the first caption stays.
  HemNetDownloadProgress(8, 1, 2);
  EXPECT_EQ(Caption(), Text(kTextHemLinkWaitCaption));
  HemNetDownloadProgress(16, 1, 2);
  EXPECT_EQ(Caption(), Text(kTextDownloadAsoupCaption));
}

TEST_F(DownloadProgress, TheSignalCarriesKindDoneAndAll) {
  std::vector<uint8_t> signal(50, 0);
  const auto put = [&](size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) signal[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
  };
  put(22, 16);
  put(26, 30);
  put(30, 40);
  HemNetOnDisplayInfo(signal);
  EXPECT_EQ(Gauge(), 750);
  EXPECT_EQ(Caption(), Text(kTextDownloadAsoupCaption));
  put(26, INT32_MAX);
  put(30, INT32_MAX);
  HemNetOnDisplayInfo(signal);
  EXPECT_FALSE(HemNetLoadInProgress());
  EXPECT_EQ(g_repaints, 1);
}

}  // namespace
