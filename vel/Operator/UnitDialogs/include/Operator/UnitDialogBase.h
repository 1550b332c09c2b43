#pragma once
// The bases of the operator's windows on one rolling unit and on one train.
//
// TBase_PE_Dlg binds a dialog to one unit by its number, fetches the unit's
// snapshot wherever the model runs (here, or on the teacher's server for a
// pupil's workstation), refreshes it on its timer, and closes the dialog
// when the unit is gone, changes kind, or the workstation loses the right
// to operate the station. When the server cannot be reached the program
// says so once and ends through its ordinary close.
//
// TrainInfoWnd is mixed into the windows that show one train of the train
// graph: a second request for the same train and kind of window reaches
// the window already open.
//
// GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Trn_window/StationHeirs.h"
#include "Operator/TrainInfoWnd.h"
#include "wl/rpcdialog.h"

struct UnitSnapshot;

class TBase_PE_Dlg : public TRpcDialog, public HeirVelStation {
 public:
  // The dialog's refresh timer.
  static constexpr unsigned kRefreshTimer = 30;

  // `period`: milliseconds between refreshes, 0 for none. The dialog is
  // modeless and deletes itself once its window is gone.
  TBase_PE_Dlg(wl::TWindow* parent, int32_t unitNumber, const wl::TResId& resId, int32_t period);
  ~TBase_PE_Dlg() override;

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void EvTimer(unsigned timerId) override;

  // True when the unit was found: its kind and fault kept, ShowSnapshot
  // called. False (nothing changed) when it does not exist or the server
  // cannot be reached.
  bool LoadUnit();
  void SetUnit(int32_t unitNumber);
  // The fresh snapshot to UpdateFromSnapshot when the unit exists.
  void RefreshUnit();
  // True when the dialog may stay. A unit gone or of another kind hides
  // the dialog and posts it WM_CLOSE. `snapshot`, when given, receives the
  // fresh picture.
  bool CheckUnit(UnitSnapshot* snapshot = nullptr);
  // Sets a check box to `state` when it is enabled, clears it otherwise.
  static void CheckIfEnabled(wl::TWindow* checkBox, bool state);
  // Command 121 of the derived dialogs: the consist sheet of the unit.
  void ShowConsistSheet();

  void StationRightsChanged() override;

  int32_t UnitNumber() const { return unitNumber_; }
  uint32_t UnitAddress() const { return unitAddress_; }
  int32_t UnitFault() const { return unitFault_; }
  int32_t UnitKind() const { return unitKind_; }
  bool HasRefreshTimer() const { return timerId_ != 0; }

  // Whether the operator confirmed the program's exit: timers do no more
  // periodic work then. Set by the shell.
  static void SetApplicationClosing(bool closing);
  static bool ApplicationClosing();

 protected:
  virtual void UpdateFromSnapshot(const UnitSnapshot& snapshot) = 0;
  virtual void ShowSnapshot(const UnitSnapshot& snapshot) = 0;
  virtual void OnRefreshTimer() = 0;

  wl::TWindow* AuxiliaryWindow = nullptr;  // a child dialog a derived dialog keeps open

  // The roll-up of the unit dialogs (WM_SYSCOMMAND): minimise leaves the
  // caption strip (25 pixels) with a maximise box, maximise gives the height
  // LoadUnit remembered back. False for another command (the default
  // handling then).
  bool RollOnSysCommand(unsigned command);

 public:
  static constexpr int kRolledUpHeight = 25;

 protected:

 private:
  enum class Fetch { Found, Missing, Failed };
  // Procedure 37 into `snapshot`; the unit's address on success. A failed
  // call shows the lost-server box (once) and asks the program to end.
  Fetch FetchSnapshot(UnitSnapshot& snapshot, int32_t& address);
  void ServerLost();

  int32_t period_;
  bool serverLostShown_ = false;
  uint32_t unitAddress_ = 0;
  int32_t unitFault_ = 0;
  int32_t unitNumber_;
  wl::TRect windowRect_;
  int32_t unitKind_ = 0;
  unsigned timerId_ = 0;
  bool deletePosted_ = false;
};

// Ends the program after the server was lost: the box "Нет связи с
// сервером. Работа программы будет завершена" (caption "Ошибка") once per
// process over `owner`, then the program's ordinary close with a non-zero
// exit status. Later calls return at once. True when this call showed it.
bool EndProgramAfterServerLost(wl::THandle owner);
// Whether the lost-server box was shown in this process.
bool ServerLostReported();
// How the program ends after the box: the shell's close road with the
// status. The start-up sets it once; setting it begins the watch for a
// lost server anew.
void SetServerLostExit(void (*close)(int status));
inline constexpr int kServerLostExitStatus = 4;


