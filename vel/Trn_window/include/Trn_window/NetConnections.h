#pragma once
// The connections dialog of a networked game's server (template 112,
// modeless, placement "NetConnectionsDialog"): list 103 the participants of
// the reports database that the participant manager knows (address, name,
// group), list 101 the roles of the selected one with whether the role's
// station control is suspended; button 104 suspends or restores the
// selected roles' station control, button 102 a menu of every role of every
// participant (commands from kCmConnectionsMenuFirst on) that selects it. Outside the server
// exchange mode both lists stay empty. Made with new and created; once its
// window is gone it deletes itself.
#include <cstdint>
#include <vector>

#include "Net/ParticipantManager.h"
#include "wl/langpack.h"
#include "wl/ctrlresize.h"
#include "wl/regpos.h"
#include "wl/rpcdialog.h"

namespace wl {
class TListWindowEx;
}

class CNetConnectionsDlg : public TRpcDialog, public TRegPosSaveWindow {
 public:
  // One entry of the station menu, in menu order.
  struct MenuEntry {
    int32_t participant = 0;  // the user's database id
    int32_t roleType = 0;
    int32_t stationCode = 0;
    int32_t roleIndex = 0;
  };

  explicit CNetConnectionsDlg(wl::TWindow* parent);
  ~CNetConnectionsDlg() override;

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;

  // The station menu's items as the button shows them (also filling the
  // entries); the choice of command `id` (kCmConnectionsMenuFirst + the entry's place).
  std::vector<wl::TMenuItem> StationMenu();
  void ChooseMenuEntry(unsigned id);
  const std::vector<MenuEntry>& MenuEntries() const { return entries_; }

  void FillParticipants();
  void FillRoles();
  void ToggleSuspension();

  DECLARE_RESPONSE_TABLE(CNetConnectionsDlg)

 private:
  void EnableButtons();

  wl::TListWindowEx* participants_;
  wl::TListWindowEx* roles_;
  std::vector<ReportUser> users_;
  std::vector<MenuEntry> entries_;
  int pendingRole_ = -1;
  bool choosing_ = false;
  wl::CCtrlResize resize_;
  bool deletePosted_ = false;
};

// Suspends or restores the station control of a role: the networking layer
// toggles the other clients' rights on the role's stations, and the
// station-successor windows of each station are told.
void ToggleRoleStationsSuspension(const tagGameRole& role);
