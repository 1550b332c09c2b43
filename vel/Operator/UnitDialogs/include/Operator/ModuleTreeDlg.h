#pragma once
// The navigator of a workstation ("Dialog Module"): a tree of the stations
// it may see, with under each its rolling units, the neighbours from which
// trains approach it, its hump yard, its locomotive depots and its cargo
// sidings, and a group of fault windows at the end. A double click on a
// leaf opens that item's window. The dialog lives behind an icon of the
// notification area: it starts hidden, shows itself above all windows when
// the icon is clicked, and hides instead of closing. Where the icon cannot
// be clicked (a display without a notification area), nothing could bring
// a hidden dialog back: there it starts shown. Every 10 seconds the
// rolling units of every station are read again.
//
// Each item carries an index into the dialog's table of nodes (kind and
// value), so that values of any size (station codes above 262143 too) keep
// their own item.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Operator/TrayIcon.h"
#include "wl/rpcdialog.h"
#include "wl/treewindow.h"

enum class ModuleTreeNodeKind : int32_t {
  None = 0,
  Station = 1,
  Faults = 2,
  Unit = 3,
  Approaches = 4,
  Timetable = 5,
  Hump = 6,
  Depot = 7,
  Siding = 8,
};

struct ModuleTreeNode {
  ModuleTreeNodeKind kind = ModuleTreeNodeKind::None;
  int32_t value = 0;
};

// A station's text with the count of its units: the text up to its first
// "(" (at most 510 characters), then, for a count above 0, a blank unless
// the text ends in one and "(N пе)".
std::string StationNodeText(const std::string& current, int32_t units);

class CDialogModuleDlg : public TRpcDialog {
 public:
  static constexpr int kTree = 100;
  static constexpr unsigned kRefreshTimer = 1000;
  static constexpr unsigned kRefreshPeriodMs = 10000;
  static constexpr uint32_t kIconMessage = 1001;

  // `tray`: the notification area of its icon.
  explicit CDialogModuleDlg(wl::TWindow* parent, TrayPort& tray = DefaultTrayPort());
  ~CDialogModuleDlg() override;

  void SetupWindow() override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;
  void EvTimer(unsigned timerId) override;
  void CloseWindow(int retVal = 0) override;

  // The stations of the module list, each with its children; then the
  // faults group.
  void FillTree();
  // The units of every station read again.
  void RefreshStations();
  void UpdateStationUnits(wl::HTREEITEM station);
  // Opens the window of the selected leaf.
  void TreeDblClk();
  // Shows (above every window) or hides the dialog.
  void ShowNavigator(bool shown);

  wl::TTreeWindow& Tree() { return *tree_; }
  bool Shown() const { return shown_; }
  TrayIcon& Icon() { return icon_; }
  ModuleTreeNode NodeOf(wl::HTREEITEM item) const;
  // The item of the node (kind, value) under `parent` (TVI_ROOT: the top);
  // 0 for none.
  wl::HTREEITEM FindNode(wl::HTREEITEM parent, ModuleTreeNodeKind kind, int32_t value) const;
  // The last window opened from the tree (none yet: null).
  wl::TWindow* LastOpened() const { return lastOpened_; }

 private:
  wl::HTREEITEM AddNode(wl::HTREEITEM parent, ModuleTreeNodeKind kind, int32_t value, const std::string& text1251,
                        bool first = false);
  void AddApproaches(wl::HTREEITEM station, int32_t code);
  void AddHump(wl::HTREEITEM station, int32_t code);
  void AddDepots(wl::HTREEITEM station, int32_t code);
  void AddSidings(wl::HTREEITEM station, int32_t code);
  void AddFaultsGroup();
  void OpenUnitDialog(int32_t number);

  wl::TTreeWindow* tree_;
  TrayIcon icon_;
  std::vector<ModuleTreeNode> nodes_;  // item data - 1 is the index
  std::vector<int32_t> identifiers_;   // depot members and siding buttons
  bool shown_ = false;
  bool timer_ = false;
  wl::TWindow* lastOpened_ = nullptr;
};

// Makes the navigator and runs it (command kCmModuleTree); it lives until
// the program ends.
void OpenModuleTree(wl::TWindow* parent);

#include "vel/CommandRows.h"
// The main menu's row of the navigator: open on a simulating workstation
// (a pupil's, or a stand-alone one), with no parent.
void AddModuleTreeCommands(CommandRows& rows);
