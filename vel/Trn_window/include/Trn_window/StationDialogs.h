#pragma once
// The small dialogs the whole program opens about a station: the modeless
// message about an event at a station, with a button that brings that
// station's window up, and the modal question with OK and, optionally,
// Cancel. Both take their templates and fixed texts from the language
// pack. GUI thread only.
#include <cstdint>
#include <string>

#include "Trn_window/StationHeirs.h"
#include "wl/ctrlresize.h"
#include "wl/rpcdialog.h"

// The station number of a station code: values 1..255 are numbers already
// (0 beyond the station count); of the stations sharing a code, the first
// this workstation may operate, else the first; 0 for a code no station has.
int32_t PreferredStationNumber(int32_t stationCode);

// A message about an event at a station (code): the text in edit 102 under
// group box 101, button 103 brings up the station's window and closes the
// message, button 104 closes it. It is bound to the station it names and
// closes when this workstation loses the station's control or may only
// watch it. Made with new and created (Create); once its window is gone it
// deletes itself.
class CApprEventDlg : public TRpcDialog, public HeirVelStation {
 public:
  // `text` in the interface code page; none is an empty text.
  CApprEventDlg(wl::TWindow* parent, int32_t stationCode, const char* text, unsigned resId);

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;
  // Posts the close when the workstation may no longer operate the bound
  // station; an unbound message stays.
  void RightsChanged() override;

  int32_t StationCode() const { return stationCode_; }
  const std::string& Text() const { return text_; }

  DECLARE_RESPONSE_TABLE(CApprEventDlg)
 public:
  void CmShowStation();
  void CmClose();

 private:
  std::string text_;
  int32_t stationCode_;
  wl::CCtrlResize resize_;
  bool deletePosted_ = false;
};

// A modal question: the text in edit 101, the caption, OK (1) and Cancel
// (2); without Cancel only OK is shown. Execute gives IDOK for OK and
// IDCANCEL for Cancel or for a window closed from its frame.
class CConfirmDlg : public TRpcDialog {
 public:
  // Texts in the interface code page.
  CConfirmDlg(wl::TWindow* parent, const char* text, const char* caption, int32_t withCancel);

  void SetupWindow() override;

  DECLARE_RESPONSE_TABLE(CConfirmDlg)
 private:
  wl::LRESULT EvCloseMsg(wl::WPARAM, wl::LPARAM);

  std::string text_;
  std::string caption_;
  int32_t withCancel_;
};
