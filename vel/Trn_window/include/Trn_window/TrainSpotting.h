#pragma once
// The train spotting dialog (template 132, modeless): the operator matches
// the rolling units that stand on the physical layout with the occupied
// sections the layout reports. List 101 holds the units (and, last, the
// entry of the occupied layout sections no unit accounts for), list 103 the
// way of the selected one; clicks in the station windows add or remove a
// section at an end of the way, a shift-click throws a switch. OK places
// every unit whose way holds only layout sections on exactly that way.
// While it is open the game clock is paused and the layout's occupation
// reports wait. Until the first OK of a run it cannot be left except by
// ending the program. GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "Trn_window/DrawListBox.h"
#include "recstore/schema.h"
#include "wl/rpcdialog.h"

class CTrainSpottingDlg;

// One line of list 101: a unit (0 for the unassigned sections), its title,
// the text naming where it stands, and its way from one end to the other.
struct SpottingEntry {
  recstore::DbAddr unit = 0;
  std::string title;
  std::string place;
  std::vector<recstore::DbAddr> sections;
};

// What an operator's mistake is told (the value is the dialog's message
// code; each has its text, shown with OK only).
enum SpottingMessage : int {
  kSpottingNoMessage = 0,
  kSpottingOtherEntry = 1,
  kSpottingNotAdjacent = 2,
  kSpottingMiddle = 3,
  kSpottingNoUnit = 4,
  kSpottingNotOccupied = 6,
  kSpottingNotSection = 7,
  kSpottingSwitchAfterDone = 8,
};

// The units: light red while a unit's way holds a section that is no
// layout section, grey while it holds none.
class CTrainListBox : public CDrawListBox {
 public:
  CTrainListBox(CTrainSpottingDlg& dialog, int resourceId);
  void GetItemStyle(int index, TItemStyle& style) override;

 private:
  CTrainSpottingDlg& dialog_;
};

// The sections of the selected unit, each item's data its record address;
// light red for a section that is no layout section.
class CWayBusyListBox : public CDrawListBox {
 public:
  CWayBusyListBox(wl::TWindow* parent, int resourceId);
  void GetItemStyle(int index, TItemStyle& style) override;
  // Only a track section is listed: at the top or at the bottom.
  void AddSection(recstore::DbAddr section, bool atFront);
  int FindSection(recstore::DbAddr section) const;
  void RemoveSection(recstore::DbAddr section);
};

class CTrainSpottingDlg : public TRpcDialog {
 public:
  explicit CTrainSpottingDlg(wl::TWindow* parent);
  ~CTrainSpottingDlg() override;

  // The one open spotting dialog; none when closed.
  static CTrainSpottingDlg* Open();

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

  // A click in a station window on the object at a record address: the
  // section is added to or removed from the selected unit's way.
  void ToggleSection(recstore::DbAddr object);
  // A shift-click on a switch throws it (before the first placement).
  void ToggleSwitch(recstore::DbAddr object);

  const std::vector<SpottingEntry>& Entries() const { return entries_; }
  int SelectedEntry() const;
  // Selects an entry as a click in list 101 does.
  void SelectEntry(int index);
  // Whether every unit's way holds only layout sections (OK is enabled).
  bool AllWaysOnLayout() const;
  // An entry's colour in list 101: 0 plain, 1 light red, 2 grey.
  int EntryTone(int index) const;

  DECLARE_RESPONSE_TABLE(CTrainSpottingDlg)
 public:
  void CmOk();
  void CmCancel();
  void CmFreeUnit();
  void CmClearAll();

 private:
  wl::LRESULT EvCloseMsg(wl::WPARAM, wl::LPARAM);
  void BuildEntries();
  void SelectionChanged();
  void AddSection(recstore::DbAddr section);
  void RemoveSectionFromWay(recstore::DbAddr section);
  // The check before adding (a message code, kSpottingNotAdjacent when the
  // way would have to start anew).
  int CheckAdd(recstore::DbAddr section) const;
  void Mark(recstore::DbAddr section);
  void Unmark(recstore::DbAddr section);
  void UnmarkSelected();
  void SetButtons();
  void ShowMessage(int code, const std::string& formatted = {});
  // A yes/no question; true for yes.
  bool Ask(const std::string& text);
  // The entry that holds the section, or -1.
  int EntryHolding(recstore::DbAddr section) const;
  SpottingEntry* Unassigned();
  void RestoreAfterCancel();
  void EndPlacement();

  std::vector<SpottingEntry> entries_;
  CTrainListBox* units_ = nullptr;
  CWayBusyListBox* way_ = nullptr;
  int shownEntry_ = -1;
  bool pausedByDialog_ = false;
  // The confirmation or message box shown now: clicks wait for it.
  wl::TWindow* openBox_ = nullptr;
  bool okPosted_ = false;
  bool deletePosted_ = false;
};

// TrainSpottingDlgOpen, OpenTrainSpottingDlg and OnStationClick are in
// Trn_window/TrnWindows.h, for the shell and the station windows.
