// The graph window's forecast station command without a thread: a
// predicted thread made at the pressed point, named by the identification
// dialog of a new thread, then the station list; cancelling either leaves
// no thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"
#include "HemWindow/IdentifyDialog.h"
#include "Prd/ListStDlg.h"
#include "graph_frame.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;

wl::LPARAM At(wl::TPoint p) { return wl::LPARAM(uint16_t(p.x)) | (wl::LPARAM(uint16_t(p.y)) << 16); }

class ForecastListCommand : public HemGraphColumnTest {
 protected:
  void TearDown() override {
    wt::SetModalHook(nullptr);
    HemGraphColumnTest::TearDown();
  }
  // A press and release on the line of station 12340, right of the trains.
  wl::TPoint PressOnStationLine() {
    THemGlobal& g = HEM_global();
    int32_t y = -1;
    for (const HemStationRow& r : g.stationRows)
      if (r.FirstESR == 12340 && r.SecondESR == 0 && r.y >= 0) y = r.y;
    EXPECT_GE(y, 0);
    const wl::TPoint p{500, y};
    THemGraph* graph = layout_->Graph();
    graph->SendMessage(wl::WM_MOUSEMOVE, 0, At(p));
    graph->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, At(p));
    graph->SendMessage(wl::WM_LBUTTONUP, 0, At(p));
    wt::Pump();
    return p;
  }
  // Runs the command; each modal window is named, and `act` works it.
  std::vector<std::string> Command(std::function<void(wl::TWindow&)> act) {
    std::vector<std::string> shown;
    wt::SetModalHook([&shown, act](wl::TWindow& w) {
      if (auto* d = dynamic_cast<TIdentifyDialog*>(&w)) shown.push_back("identify " + std::to_string(d->Mode()));
      if (dynamic_cast<TListStDlg*>(&w)) shown.push_back("stations");
      act(w);
      if (w.IsWindow()) w.CloseWindow(wl::IDCANCEL);
    });
    HEM_global().editPaneThreadId = 0;
    HEM_global().markedThreadId = 0;
    layout_->Graph()->SendMessage(wl::WM_COMMAND, kCmGraphForecastList, 0);
    wt::Pump();
    wt::SetModalHook(nullptr);
    return shown;
  }
};

TEST_F(ForecastListCommand, WithoutAThreadTheNewThreadsIdentificationOpensThenTheStationList) {
  THemGlobal& g = HEM_global();
  g.options |= PREDICT;
  AddTrain();
  PressOnStationLine();
  const int32_t before = g.vReal.Count();
  // The identification cancelled: no thread, no station list.
  std::vector<std::string> shown = Command([](wl::TWindow&) {});
  EXPECT_EQ(shown, (std::vector<std::string>{"identify 0"}));
  EXPECT_EQ(g.vReal.Count(), before);
  // Named train 2001 with an empty index (a new thread may have none), the
  // station list follows; cancelled, the new thread goes again.
  uint16_t made = 0;
  shown = Command([&](wl::TWindow& w) {
    if (dynamic_cast<TIdentifyDialog*>(&w)) {
      EXPECT_TRUE(wt::TypeText(w, 775, "2001"));
      EXPECT_TRUE(wt::Click(w, 901));
      return;
    }
    if (dynamic_cast<TListStDlg*>(&w)) {
      EXPECT_EQ(g.vReal.Count(), before + 1) << "the predicted thread exists while the list is open";
      for (int32_t i = 0; i < g.vReal.Count(); ++i)
        if (g.vReal.At(i)->flags_data & TF_PREDICT) made = g.vReal.At(i)->ThId;
      wt::Click(w, kListStCancel);
    }
  });
  EXPECT_EQ(shown, (std::vector<std::string>{"identify 0", "stations"}));
  ASSERT_NE(made, 0);
  EXPECT_EQ(g.vReal.FindById(made), nullptr);
  EXPECT_EQ(g.vReal.Count(), before);
}

}  // namespace
