#pragma once
// The pupil's role selection (the free roles of the server's game, the
// chosen ones, their acceptance by the server) and the list of the chosen
// roles that another pupil took meanwhile.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "com/Vaultkeep.h"
#include "vel/CommandIds.h"
#include "wl/rpcdialog.h"

namespace wl { class TListBox; }

// Why `candidate` may not join the chosen roles (1251): a dispatcher's role
// (type 1 or 512) stays alone ("Роль %s должна быть единственной" with its
// name), and only roles with the station bit combine ("Допустимо сочетание
// только нескольких ролей ДСП"). None: it may.
std::optional<std::string> RoleChoiceRefusal(const std::vector<tagGameRole>& chosen, const tagGameRole& candidate);

class CTrnClientSelectRoleDlg : public TRpcDialog {
 public:
  static constexpr int kTemplate = kSelectRoleDialog;
  // The results of Execute.
  static constexpr int kAccepted = 105, kNoFreeRole = 106, kServerLost = 10, kCancelled = 2, kAborted = 3;

  CTrnClientSelectRoleDlg(wl::TWindow* parent, int32_t participantId);
  ~CTrnClientSelectRoleDlg() override;

  DECLARE_RESPONSE_TABLE(CTrnClientSelectRoleDlg)
 public:
  void SetupWindow() override;
  // The server's lists again ("TRN_ROLES_REFRESH").
  void Refresh();
  // The server is gone: the dialog ends with kServerLost (posted).
  void PostServerLost();
  void PostRefresh();
  const std::vector<tagGameRole>& FreeRoles() const { return free_; }
  const std::vector<tagGameRole>& ChosenRoles() const { return chosen_; }

 private:
  void CmAdd();
  void CmRemove();
  void CmAccept();
  void CmCancel();
  void EvTimer(unsigned timerId) override;
  void Fill();
  void Post(void (CTrnClientSelectRoleDlg::*step)());
  void ServerLost();
  void EndNoFreeRole();

  int32_t participantId_;
  std::vector<tagGameRole> free_, chosen_;
  wl::TListBox* freeList_;
  wl::TListBox* chosenList_;
  std::shared_ptr<CTrnClientSelectRoleDlg*> alive_;
  bool closing_ = false;
};

// The chosen roles that are no longer free, as the server names them.
class CTrnBusyRolesListDlg : public TRpcDialog {
 public:
  static constexpr int kTemplate = kBusyRolesDialog;
  CTrnBusyRolesListDlg(wl::TWindow* parent, int32_t count, const tagGameRole* roles);
  void SetupWindow() override;
  const std::string& ListText() const { return text_; }
  bool OneRole() const { return oneRole_; }

 private:
  std::string text_;
  bool oneRole_ = true;
};
