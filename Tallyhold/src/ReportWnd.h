#pragma once
// The window of the players' actions report: the sections and stations on
// the left, the time axis with its hour marks and each station's fault bars
// on the right, the current play time as a dotted line. Zoomed with the
// keypad's plus and minus, moved in time with the arrow keys. A top-level
// window of the window layer, on the GUI thread.
#include <functional>
#include <memory>
#include <string>

#include "ReportInformator.h"
#include "ReportView.h"
#include "wl/controlbar.h"
#include "wl/window.h"

namespace tallyhold {

class CReportWnd : public wl::TWindow {
 public:
  static constexpr const char* kTitle = "Отчет по действиям игроков";

  // `closed` is told when the window has been closed; the data outlive it.
  CReportWnd(const ReportInformator& report, std::function<void()> closed);
  ~CReportWnd() override;

  // Lays the report out afresh and repaints it.
  void Refresh();
  const ReportView& View() const { return view_; }
  // The flat bar at the top: buttons 301 (a check box) and 302, whose
  // commands nothing serves.
  wl::TControlBar* ToolBar() const { return bar_; }
  static constexpr unsigned kCmToolFirst = 301, kCmToolSecond = 302;
  // The name of the first fault whose bars lie under the client point (in
  // the program's code page, at most 1023 characters); empty for none.
  std::string TipText(int32_t x, int32_t y) const;

  void SetupWindow() override;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;
  // The close mark of the window is cleared as it goes.
  void CleanupWindow() override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

 private:
  const ReportInformator& report_;
  std::function<void()> closed_;
  ReportView view_;
  wl::TControlBar* bar_ = nullptr;
  // The report's drawing begins this far below the client's top.
  int32_t DrawingTop() const;
};

}  // namespace tallyhold
