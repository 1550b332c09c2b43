#pragma once
// A compact time of day entry: a two-digit hours edit and a two-digit
// minutes edit with a ":" between them. It shows a moment's hours and
// minutes (seconds from 30 on count as the next minute) and reads back the
// moment with the entered hours and minutes that lies nearest to its
// reference moment: on the reference's day, the day before or the day
// after. Times are C run-time seconds broken down in the process's local
// time (the game clock's zone).
#include <ctime>
#include <memory>
#include <utility>

#include "Hem/HemRecords.h"
#include "HemWindow/EditTime.h"
#include "wl/dc.h"
#include "wl/editex.h"
#include "wl/window.h"

class TTimeLayout : public wl::TWindow {
 public:
  static constexpr int kHoursId = 1124, kMinutesId = 1125, kColonId = 1126;

  // `kind` names the field in the validators' boxes (1025 the pane's first
  // time, 1026 its second). `owner` is kept for the pane; not owned.
  TTimeLayout(wl::TWindow* owner, int kind, wl::TWindow* parent, const char* title = nullptr,
              wl::TModule* module = nullptr);
  ~TTimeLayout() override;

  void SetTime(time_t moment);
  // 1 with the moment read back; 0, `t` untouched, without a window or an
  // edit.
  int GetTime(time_t& t) const;
  // A station event of kind 32..36 becomes the reference and is shown.
  void SetEvent(const HemEvent& e);
  // The event becomes the reference; the shown time stays (the field's
  // typing moved the event to it).
  void KeepEvent(const HemEvent& e) { event_ = e; }
  const HemEvent& StoredEvent() const { return event_; }

  int GetPreferredWidth() const;
  int GetPreferredHeight() const;
  // The hours and the minutes edit's handles; left as they were without a
  // window.
  void GetEditHandles(std::pair<wl::THandle, wl::THandle>& handles) const;
  // The layout, the colon and both edits take the background colour.
  void SetColors(wl::TColor background, wl::TColor text);
  wl::TColor GetBkColor() const { return background_; }
  // The layout and both edits together; disabled edits are read-only too.
  bool EnableWindow(bool enable);

  TEditTime* HoursEdit() const { return hours_; }
  TEditTime* MinutesEdit() const { return minutes_; }
  wl::TStatic* Colon() const { return colon_; }

  void SetupWindow() override;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;
  // A field's request to move the focus to the previous (direction not 0)
  // or next field: the time pane's focus move; 0 under another parent or for
  // another control.
  wl::LRESULT EvFocusRequest(wl::WPARAM direction, wl::LPARAM id);
  // An edit's colour request: the time pane's colours on `dc`, and a new
  // brush of the background colour, kept by the layout until the next
  // request, is the edit's background. Under another parent the layout's
  // own background and black.
  const wl::TBrush* EvCtlColorEdit(wl::TDC& dc, wl::THandle edit);
  const wl::TBrush* Brush() const { return brush_.get(); }

 private:
  wl::TWindow* owner_;
  // The edits' colours from a colour request of each.
  void RecolorEdits();
  TEditTime* hours_;
  TEditTime* minutes_;
  wl::TStatic* colon_;
  HemEvent event_{};
  wl::TColor background_;
  wl::TSize digits_, colonSize_;
  std::unique_ptr<wl::TBrush> brush_;
};
