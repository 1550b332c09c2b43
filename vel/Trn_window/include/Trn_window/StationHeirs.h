#pragma once
// The freight work's services that the operator windows use: the second
// base of the windows bound to a station (they hear when the workstation's
// rights on stations change), and the information box about a rolling
// unit, an insistent box (Trn_window/UserBox.h) by which the dialogs
// report their refusals. GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "Trn_window/UserBox.h"

namespace wl { class TWindow; }

// A window bound to a station: made with a parent window that shows a
// station (a station window, or a window bound to one), it is bound to that
// station and listed among the station-bound windows until it goes; made
// with any other parent it has no station and is not listed.
class HeirVelStation {
 public:
  explicit HeirVelStation(wl::TWindow* parent);
  virtual ~HeirVelStation();
  HeirVelStation(const HeirVelStation&) = delete;
  HeirVelStation& operator=(const HeirVelStation&) = delete;

  // Called for the listed window when the workstation's station rights
  // change (RefreshStationWindows).
  virtual void StationRightsChanged() = 0;

  // The bound station's number (1 .. station count), 0 without a station.
  int32_t StationNumber() const { return station_; }
  // The station window this window is bound through, or none.
  wl::TWindow* StationWindowOf() const { return stationWindow_; }
  // Whether this workstation may operate the bound station; a window
  // without a station passes.
  bool StationAllowed() const;

  // The listed windows, oldest first.
  static const std::vector<HeirVelStation*>& Listed();

 private:
  int32_t station_ = 0;
  wl::TWindow* stationWindow_ = nullptr;
};

// The station-bound window whose screen window is `window`, or none.
HeirVelStation* HeirOfWindow(wl::TWindow* window);

// Tells the listed windows bound to a station of code `stationCode` (every
// listed window when the code is 0) that the station rights changed.
void RefreshStationWindows(int32_t stationCode);

// The information box about a rolling unit: the text and caption (both in
// the interface code page) and an OK button. The flag is the caller's
// (kept, shown nowhere). Made with new and created; it deletes itself.
class CPe_ModalDlgInfo : public TUserBox {
 public:
  CPe_ModalDlgInfo(const std::string& text, const std::string& caption, int32_t flag);
  CPe_ModalDlgInfo(int32_t unitNumber, const std::string& text, const std::string& caption, int32_t flag);

  void SetupWindow() override;

  int32_t UnitNumber() const { return unit_; }
  const std::string& Text() const { return text_; }

 private:
  int32_t unit_ = 0;
  std::string text_;
  std::string caption_;
  int32_t flag_ = 0;
};

// Shows a CPe_ModalDlgInfo at once (modeless).
void ShowPeInfoBox(int32_t unitNumber, const std::string& text, const std::string& caption);
