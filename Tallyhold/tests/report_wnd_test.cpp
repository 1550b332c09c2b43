// The players' actions report window on report data of the test's own: it
// opens with its rows and axis, follows the keys and the play time, and
// tells its owner when it is closed.
#include "ReportWnd.h"
#include "ReportItem.h"

#include <gtest/gtest.h>

#include <vector>

#include "wl/dc.h"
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

// A plain item fills its box with its colour and outlines all four sides
// with the current pen; a text item draws its text inside only where the
// box is as high as the text (a low box keeps its fill whole).
TEST(ReportWnd, ReportWndItemsFillOutlineAndCentreTheirText) {
  wl::TApplication app("reports");
  constexpr uint32_t kFill = 0x99FFFF;  // the palette's light yellow
  const struct {
    const char* what;
    bool text;
    tallyhold::ReportBox box;
    bool textSeen;
  } cases[] = {
      {"plain", false, {10, 10, 70, 40}, false},
      {"text with room", true, {10, 10, 70, 40}, true},
      {"text in a low box", true, {10, 10, 70, 14}, false},
  };
  for (const auto& c : cases) {
    wl::TMemoryDC dc(90, 60);
    dc.SelectObject(wl::TPen(0, 1));
    tallyhold::ReportTextItem textItem;
    tallyhold::ReportItem plainItem;
    tallyhold::ReportItem& item = c.text ? static_cast<tallyhold::ReportItem&>(textItem) : plainItem;
    textItem.text = "ЖЖЖ";
    item.box = c.box;
    item.colour = kFill;
    item.Draw(dc);
    const tallyhold::ReportBox& b = c.box;
    const int midX = (b.left + b.right) / 2, midY = (b.top + b.bottom) / 2;
    EXPECT_EQ(dc.GetPixel(b.left, midY), 0u) << c.what << ": left side";
    EXPECT_EQ(dc.GetPixel(b.right, midY), 0u) << c.what << ": right side";
    EXPECT_EQ(dc.GetPixel(midX, b.top), 0u) << c.what << ": top side";
    EXPECT_EQ(dc.GetPixel(midX, b.bottom), 0u) << c.what << ": bottom side";
    EXPECT_EQ(dc.GetPixel(b.left + 1, b.top + 1), kFill) << c.what;
    EXPECT_EQ(dc.GetPixel(b.right + 5, midY), wl::Rgb(255, 255, 255)) << c.what << ": nothing outside";
    bool inked = false;
    for (int y = b.top + 1; y < b.bottom; ++y)
      for (int x = b.left + 1; x < b.right; ++x) inked = inked || dc.GetPixel(x, y) != kFill;
    EXPECT_EQ(inked, c.textSeen) << c.what;
  }
}

}  // namespace
