// The players' actions report window on report data of the test's own: it
// opens with its rows and axis, follows the keys and the play time, and
// tells its owner when it is closed.
#include "ReportWnd.h"

#include <gtest/gtest.h>

#include <vector>

#include "wl/testing.h"
#include "wl/tooltip.h"
#include "wl/window.h"

namespace {

using tallyhold::CReportWnd;
using tallyhold::ReportInformator;
using tallyhold::ReportView;

TEST(ReportWnd, ReportWndFollowsTheKeysAndThePlayTimeAndTellsItsClose) {
  wl::TApplication app("reports");
  ReportInformator report;
  SYSTEMTIME start{};
  start.wYear = 2024;
  start.wMonth = 9;
  start.wDay = 2;
  start.wHour = 8;
  report.SetStartTime(start);
  report.ResetSection("Юг");
  report.OccupyStation("", "А", "Юг");
  report.CountStation("Юг");
  bool closed = false;
  {
    CReportWnd window(report, [&] { closed = true; });
    ASSERT_TRUE(window.Create());
    wl::testing::Pump();
    EXPECT_EQ(window.GetCaption(), CReportWnd::kTitle);
    // The flat bar at the top, the report below its first button.
    ASSERT_NE(window.ToolBar(), nullptr);
    EXPECT_EQ(window.ToolBar()->GadgetIds(), (std::vector<unsigned>{CReportWnd::kCmToolFirst, CReportWnd::kCmToolSecond}));
    EXPECT_EQ(window.ToolBar()->GetWindowRect().TopLeft(), window.ClientToScreen(wl::TPoint(0, 0)));
    EXPECT_EQ(window.View().Header().top, window.ToolBar()->GadgetBounds(CReportWnd::kCmToolFirst).bottom + 3);
    ASSERT_EQ(window.View().Stations().size(), 1u);
    EXPECT_EQ(window.View().Scale().pixelsPerHour, 400);
    EXPECT_FALSE(window.View().Marks().empty());
    EXPECT_EQ(window.View().NowX(), -1) << "no play time yet";

    window.SendMessage(wl::WM_KEYDOWN, ReportView::kVkSubtract, 0);
    EXPECT_EQ(window.View().Scale().pixelsPerHour, 300) << "a key lays the report out again";
    const int64_t at = window.View().WindowStart();
    window.SendMessage(wl::WM_KEYDOWN, ReportView::kVkLeft, 0);
    EXPECT_EQ(window.View().WindowStart(), at) << "not before the report's start";

    // An hour after the start (in the same local zone the start was given in).
    struct tm t {};
    t.tm_year = 124;
    t.tm_mon = 8;
    t.tm_mday = 2;
    t.tm_hour = 9;
    t.tm_isdst = -1;
    report.SetPlayTime(std::mktime(&t));
    window.Refresh();
    EXPECT_EQ(window.View().NowX(), window.View().Axis().left + 300);

    // A fault under the mouse names itself in the tool tip.
    tagFaultsTable fault{};
    fault.fault_id = 5;
    fault.Fault_name = SysAllocString(u"Обрыв провода");
    report.AddFault(fault, "А");
    SysFreeString(fault.Fault_name);
    tagFaultStatusTable status{};
    status.fault_id = 5;
    status.Status = 4;
    status.PlayTime = std::mktime(&t) - 1800;
    report.AddStatus(status);
    window.Refresh();
    const auto& faults = window.View().Areas().at(0).Faults();
    ASSERT_EQ(faults.size(), 1u);
    const tallyhold::ReportBox box = faults[0].Box();
    EXPECT_EQ(wl::RequestWindowTip(window, wl::TPoint(box.left + 2, box.top + 1)), "Обрыв провода");
    EXPECT_EQ(wl::RequestWindowTip(window, wl::TPoint(box.right + 5, box.top + 1)), "");

    window.SendMessage(wl::WM_CLOSE);
    wl::testing::Pump();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(window.IsWindow());
  }
}

}  // namespace
