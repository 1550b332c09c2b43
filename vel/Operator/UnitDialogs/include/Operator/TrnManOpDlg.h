#pragma once
// The coupling and uncoupling dialog of one rolling unit (the own unit):
// the unit with its nearest neighbours ahead and behind, as rows of a list
// and as a strip of picture buttons, one per locomotive, car or gap. The
// operator picks a mode (couple or uncouple, car mark, report secured or
// released) and then a row; or orders the wagon check-up. Every model call
// goes through model::<procedure>, here or on the teacher's server; the
// dialog keeps only the ids and the elements it last fetched.
//
// Modeless; the owner keeps the pointer until the dialog tells it that its
// window is gone (kCmCouplingDialogGone posted to the parent), after which
// the dialog deletes itself. GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "Operator/CouplingChecks.h"
#include "wl/listview.h"
#include "wl/rpcdialog.h"

// The list of the unit's elements (105): it tells the dialog when its rows
// scroll, so that the strip follows.
class CTrnManPlaceOpListWndEx : public wl::TListView {
 public:
  CTrnManPlaceOpListWndEx(wl::TWindow* parent, int resourceId);
};

class TTrnManOpDlg : public TRpcDialog {
 public:
  // Controls of template 46.
  static constexpr int kReportSecured = 101;
  static constexpr int kReportReleased = 102;
  static constexpr int kCouple = 103;
  static constexpr int kCarMark = 104;
  static constexpr int kList = 105;
  static constexpr int kStripScroll = 106;
  static constexpr int kCheckUp = 107;
  static constexpr int kFirstLabel = 6000;
  static constexpr int kLabelCount = 25;
  // The strip's buttons: command 10000 + the element's running index.
  static constexpr unsigned kFirstElementCommand = 10000;
  static constexpr unsigned kLastElementCommand = 19999;
  static constexpr unsigned kButtonTimer = 20;
  static constexpr unsigned kButtonPeriodMs = 2000;
  // Pick modes.
  enum : int { kNoPick = 0, kPickCarMark = 7, kPickCouple = 8, kPickSecured = 9, kPickReleased = 10 };
  // Posted to the parent when the dialog's window is gone.
  static constexpr uint32_t kCmCouplingDialogGone = 0x0400 + 295;

  TTrnManOpDlg(wl::TWindow* parent, int32_t unit, int32_t flag = 0);

  // The owner's new unit for an open dialog: its neighbours forgotten, the
  // lists built anew.
  void Retarget(int32_t unit);
  // The unit the picks act on: the own unit when it has no neighbours, else
  // the unit of the selected row; -1 without one (with no unit at all the
  // dialog closes).
  int32_t CurrentUnit();

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void EvTimer(unsigned timerId) override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

  // The toggles of the picks (commands 101..104): a second press of the
  // same pick ends it. 101 and 102 report at once for a unit without
  // neighbours.
  void TogglePick(int mode);
  // The pick's act at `row` (the list's click).
  void PickAt(int row);
  // Coupling at gap row `row`, uncoupling at car row `row`; true when the
  // model did it (the lists are then built anew).
  bool CoupleAt(int row);
  bool UncoupleAt(int row);
  void ToggleCarMark(int row);
  // Command 107.
  void CarCheckUp();
  // The enabled state of 101, 102, 103 and 107 from the units' snapshots.
  void UpdateButtons();
  // The elements and rows of the unit and its neighbours.
  void BuildLists();
  // The strip of picture buttons from `first` on, as many as rows show.
  void BuildStrip(int first);
  // The tip of an element's picture.
  std::string ElementTip(const TrainElement& element) const;

  int PickMode() const { return pickMode_; }
  int32_t OwnUnit() const { return ownUnit_; }
  int32_t Ahead() const { return ahead_; }
  int32_t Behind() const { return behind_; }
  const std::vector<TrainElement>& Elements() const { return elements_; }
  wl::TListView& List() const { return *list_; }
  // The elements the strip shows, by their command ids, and the first one.
  const std::vector<unsigned>& StripCommands() const { return stripCommands_; }
  int StripFirst() const { return stripFirst_; }
  int VisibleRows() const { return visibleRows_; }

  DECLARE_RESPONSE_TABLE(TTrnManOpDlg)
 public:
  void CmReportSecured() { TogglePick(kPickSecured); }
  void CmReportReleased() { TogglePick(kPickReleased); }
  void CmCouple() { TogglePick(kPickCouple); }
  void CmCarMark() { TogglePick(kPickCarMark); }
  void CmCheckUp() { CarCheckUp(); }

 private:
  void SetPick(int mode);
  void SetTitle();
  void AppendUnit(int32_t unit);
  void AppendGap(int32_t left, int32_t right);
  void AddRow(const TrainElement& e, int32_t unit);
  void Rebuilt(int row);
  void ClearStrip();
  void OpenResultingUnitDialog(int32_t unit);
  int32_t RowUnit(int row) const;
  int RowKind(int row) const;

  int32_t ownUnit_;
  int32_t flag_;
  int32_t ahead_ = 0, behind_ = 0;
  int pickMode_ = kNoPick;
  int visibleRows_ = 0;
  int stripFirst_ = 0;
  bool firstSetup_ = true;
  bool gonePosted_ = false;
  std::vector<TrainElement> elements_;
  std::vector<unsigned> stripCommands_;
  std::vector<wl::TButton*> stripButtons_;  // children: the window deletes them
  CTrnManPlaceOpListWndEx* list_;           // a child
  wl::TTrackBar* scroll_;                   // a child
};

// Opens the coupling dialog for `unit` over `parent`, or re-targets
// `dialog` when it is open; the open dialog. Nothing for a moving unit.
TTrnManOpDlg* OpenCouplingDialog(wl::TWindow* parent, TTrnManOpDlg* dialog, int32_t unit);
