#pragma once
// The telecontrol bars: the object menu (`CMenuOvTU`, template 77), a strip
// of up to five buttons that slides up from the bottom of a station window
// and opens the command windows of its station; and the station bar
// (`CMenuStTU`, template 79), docked at the bottom of the main window's
// client, one button per telecontrol station. GUI thread only; the slides
// run on the window's timers.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Tu/TuCommand.h"
#include "vel/CommandIds.h"
#include "wl/rpcdialog.h"

class TuStationView;

// The horizontal places of `count` buttons over a bar `width` pixels wide,
// left to right in the bar's client coordinates: each `left` = x + 4,
// `right` = x + 3 + (width - 4 count - 4) / count, x the previous right.
std::vector<std::pair<int, int>> ObjectMenuButtonPlaces(int count, int width);
// Whether the cursor keeps a bar of screen rectangle `bar` open: within it
// sideways, and from 29 pixels above its top to 30 below its bottom.
bool NearObjectMenu(const wl::TRect& bar, wl::TPoint cursor);

class CMenuOvTU : public TRpcDialog {
 public:
  static constexpr int kTemplate = 77;
  static constexpr unsigned kHoverTimer = 1004, kSlideInTimer = 1005, kSlideOutTimer = 1006, kResumeTimer = 1007;
  static constexpr int kSlideInStep = 10, kSlideOutStep = 4;
  // The buttons in the order of their places, and the kinds they open.
  static constexpr std::array<int, 5> kButtons{103, 102, 101, 104, 105};
  static constexpr std::array<int, 5> kKinds{4, 5, 1, 2, 3};

  CMenuOvTU(wl::TWindow* stationWindow, const TuStationEntry& entry, bool shownAtOnce, int templateId = kTemplate,
            wl::TModule* module = nullptr);
  ~CMenuOvTU() override;

  DECLARE_RESPONSE_TABLE(CMenuOvTU)
 public:
  void SetupWindow() override;
  void EvTimer(unsigned timerId) override;
  wl::LRESULT EvMouseMove(wl::WPARAM, wl::LPARAM);
  void CmKind4() { OpenKind(4); }
  void CmKind5() { OpenKind(5); }
  void CmKind1() { OpenKind(1); }
  void CmKind2() { OpenKind(2); }
  void CmKind3() { OpenKind(3); }

  // The bar's screen rectangle (its top moves while it slides), the
  // station window's client area in screen coordinates and the full height.
  const wl::TRect& Place() const { return rect_; }
  const wl::TRect& StationClient() const { return client_; }
  int FullHeight() const { return fullHeight_; }
  // The ids of the buttons placed, left to right.
  const std::vector<int>& UsedButtons() const { return used_; }

 private:
  void OpenKind(int kind);
  void MoveToPlace();
  TuStationEntry station_;
  bool shownAtOnce_;
  bool mouseSeen_ = false;
  wl::TRect rect_, client_;
  int fullHeight_ = 0;
  std::vector<int> used_;
};

// Opens the object menu over a station window, unless one is open there.
void OpenOverviewTuMenu(wl::TWindow* stationWindow, const TuStationEntry& entry, bool shownAtOnce);
// The object menu open over the window, or none.
CMenuOvTU* OpenOverviewTuMenuOf(const wl::TWindow* stationWindow);

// A click into the lowest 30 pixels of a station window: with option 1 on,
// the window's station current and a command panel of one of its kinds,
// the object menu slides in.
void TuWindowClick(TuStationView& view);
inline constexpr int kTuMenuStrip = 30;

// The station window's key for its default telecontrol window, when the
// window's station is the current one: with option 3 off the command
// window of the first kind (4, 5, 1, 2, 3) chosen as default, when that
// kind may be used and the station has a panel of it; with option 3 on
// (and option 1) the object menu, shown at once. True when the key was
// telecontrol's to take (the window's station is the current one).
bool TuWindowKey(TuStationView& view);

class CMenuStTU : public TRpcDialog {
 public:
  static constexpr int kTemplate = 79;
  static constexpr int kFirstButton = 101, kMaxItems = 48, kRow = 10;
  // Posted by the main window's client when its place changes.
  static constexpr uint32_t kRelayoutMessage = kMsgTuStationBarLayout;

  CMenuStTU(wl::TWindow* mdiClient, int templateId = kTemplate, wl::TModule* module = nullptr);
  ~CMenuStTU() override;

  DECLARE_RESPONSE_TABLE(CMenuStTU)
 public:
  void SetupWindow() override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  wl::LRESULT EvRelayout(wl::WPARAM, wl::LPARAM);

  struct Item {
    int32_t station = 0;  // after the settings' [замена]
    std::string caption;  // the station's own name
  };
  const std::vector<Item>& Items() const { return items_; }
  const wl::TRect& Place() const { return rect_; }

 private:
  void LayOut();
  void Dock();
  std::vector<Item> items_;
  wl::TRect rect_;
  int height_ = 0;
};

// The station bar's button for station `number`: closes the active station
// window, opens the station's and makes it the current telecontrol station;
// 0 does nothing.
void SelectStationFromMenu(wl::TWindow* mdiClient, int32_t number);
// The station bar, made over the main window's client when telecontrol is
// ready and option 21 is on, and removed when it goes off; the open bar.
void UpdateStationTuMenu(wl::TWindow* mdiClient);
CMenuStTU* StationTuMenu();
