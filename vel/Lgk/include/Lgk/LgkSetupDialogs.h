#pragma once
// The set-up of the logic-fault control's stations: the list of configured
// stations with their control-on check boxes, and the dialog that edits one
// station's name, delays and on/off state. Every change is written to the
// settings file at once, key by key.
#include <cstdint>
#include <string>

#include "wl/listview.h"
#include "wl/rpcdialog.h"

class LgkTable;

class CCreateLGKStationDlg : public TRpcDialog {
 public:
  static constexpr int kNameEdit = 103, kDelayEdit = 105, kKtsDelayEdit = 107, kOnCheck = 108, kNothing = 109;
  static constexpr size_t kNameChars = 255;

  // `number` is the station edited, or -1 for a new one.
  CCreateLGKStationDlg(wl::TWindow* parent, LgkTable& table, int32_t number);

  DECLARE_RESPONSE_TABLE(CCreateLGKStationDlg)
 public:
  void SetupWindow() override;

  // After OK: the station edited (a new station's name found configured
  // and confirmed gives that station), its name, delays and on flag.
  int32_t Number() const { return number_; }
  const std::string& Name() const { return name_; }
  int32_t Delay() const { return delay_; }
  int32_t KtsDelay() const { return ktsDelay_; }
  bool On() const { return on_; }

 private:
  void CmOk();
  void CmNothing() {}

  LgkTable& table_;
  int32_t number_;
  std::string name_;
  int32_t delay_ = 0;
  int32_t ktsDelay_ = 0;
  bool on_ = false;
};

class CSetupLGKDlg : public TRpcDialog {
 public:
  static constexpr int kList = 102, kAdd = 103, kDelete = 104, kEdit = 105;

  CSetupLGKDlg(wl::TWindow* parent, LgkTable& table);

  DECLARE_RESPONSE_TABLE(CSetupLGKDlg)
 public:
  void SetupWindow() override;
  wl::TListView& List() const { return *list_; }

 private:
  void CmOk();
  void CmAdd();
  void CmDelete();
  void CmEdit();
  // The row of a station number, or -1.
  int RowOf(int32_t number) const;

  LgkTable& table_;
  wl::TListView* list_;
};

// Opens the set-up of the game's settings table (none: nothing opens).
void RunSetupLgkDialog(wl::TWindow* parent);
