#pragma once
// The hump dialogs of the operator: the sorting park of a hump yard
// (template 76), one sorting track of it (template 92), the consist sheet
// of a unit with its sorting sheet (template 91) and the list of rolling
// units (template 90). All are modal and read the model through
// model::<procedure>, so they work the same on every kind of workstation.
// GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "Operator/HumpSheets.h"
#include "wl/panesplitter.h"
#include "wl/rpcdialog.h"

namespace wl {
class TComboBox;
class TEdit;
class TListView;
class TListWindowEx;
class TRadioButton;
class TStatic;
}  // namespace wl

// The sorting park: one row per sorting track of the station's first hump
// yard; a row opens its sorting-track dialog.
class THillSortParkDlg : public TRpcDialog {
 public:
  static constexpr int kTracks = 101;
  static constexpr int kOpenTrack = 907;
  static constexpr int kClose = 902;

  THillSortParkDlg(wl::TWindow* parent, int32_t station, const char* humpName = nullptr);

  void SetupWindow() override;
  bool IdleAction(long idleCount) override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

  // Reads the tracks again and shows them in the current order.
  void Fill();
  // A click on a column's header: the same column flips the direction;
  // the push and formation columns are not sorted.
  void SortBy(int column);
  // Opens the first selected track's dialog; refills when it was confirmed.
  void OpenTrack();

  const std::vector<SortTrackRecord>& Tracks() const { return tracks_; }
  wl::TListWindowEx& List() const { return *list_; }
  int32_t Station() const { return station_; }
  const std::string& HumpName() const { return humpName_; }

 private:
  void ShowRows();
  int32_t station_;
  std::string humpName_;
  bool found_ = false;
  int sortColumn_ = 0;
  bool descending_ = false;
  std::vector<SortTrackRecord> tracks_;  // in the rows' order
  wl::TListWindowEx* list_;
};

// One sorting track: its capacity and wagons and the choice of the
// destination it collects wagons for (written by procedure 19).
class TWaySortListDlg : public TRpcDialog {
 public:
  static constexpr int kWagons = 103;
  static constexpr int kName = 104;
  static constexpr int kDestinations = 108;
  static constexpr int kEmptied = 110;
  static constexpr int kNote = 111;
  static constexpr int kOnTrack = 112;
  static constexpr int kCapacity = 121;
  static constexpr int kConfirm = 901;
  static constexpr int kCancel = 902;

  TWaySortListDlg(wl::TWindow* parent, int32_t trackObject);

  void SetupWindow() override;
  bool IdleAction(long idleCount) override;
  // Writes the chosen destination (when one is chosen) and ends with IDOK.
  void CmConfirm();

  int32_t HumpFlag() const { return humpFlag_; }
  const std::vector<HumpDestinationEntry>& Destinations() const { return destinations_; }
  wl::TListWindowEx& List() const { return *list_; }
  wl::TComboBox& Choices() const { return *choices_; }

  DECLARE_RESPONSE_TABLE(TWaySortListDlg)

 private:
  int32_t object_;
  int32_t station_ = 0;
  int32_t humpFlag_ = 0;
  char humpName_[50] = {};
  SortTrackRecord track_{};
  std::vector<HumpDestinationEntry> destinations_;
  wl::TListWindowEx* list_;
  wl::TComboBox* choices_;
  wl::TEdit* name_;
  wl::TEdit* capacity_;
  wl::TEdit* emptied_;
  wl::TEdit* onTrack_;
};

// The consist sheet's pane: the wagon list (control 121) on the left, the
// hump's sorting tracks (control 103) on the right, the bar between them
// dragged by the mouse. The lists' notifications go on to the sheet, which
// owns their contents.
class TClientWindow : public wl::TPaneSplitter {
 public:
  static constexpr int kWagons = 121;
  static constexpr int kTracks = 103;

  TClientWindow(wl::TWindow* parent, int id, const wl::TRect& place);

  // The lists are made with the pane; then they are its two panes.
  void SetupWindow() override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

  // The wagon list's share of the pane with the bar:
  // (bar + wagon list width) / pane width; 0 for a pane without width.
  double WagonShare() const;
  // The wagon list `fraction` of the pane wide, less half the bar.
  void ShowShare(double fraction);
  // The wagon list fills the pane; the track list has no width.
  void ShowWagonsOnly();

  wl::TListWindowEx& WagonList() const { return *wagons_; }
  wl::TListWindowEx& TrackList() const { return *tracks_; }

 private:
  wl::TListWindowEx* wagons_;
  wl::TListWindowEx* tracks_;
};

// The consist sheet of a unit and its sorting sheet: a double click on a
// track of the hump assigns it to the selected wagons; confirming writes
// the assignments (procedure 23).
class TNaturListDlg : public TRpcDialog {
 public:
  static constexpr int kHeader = 102;
  static constexpr int kTracks = TClientWindow::kTracks;
  static constexpr int kNote = 104;
  static constexpr int kConsistView = 105;
  static constexpr int kSortingView = 106;
  // The template's place of the pane window.
  static constexpr int kPanePlace = 107;
  static constexpr int kPane = 108;
  static constexpr int kWagons = TClientWindow::kWagons;
  static constexpr int kConfirm = 901;
  static constexpr int kClose = 902;

  // The hump station and its flag from FindHumpStation.
  TNaturListDlg(wl::TWindow* parent, int32_t unit);
  TNaturListDlg(wl::TWindow* parent, int32_t humpStation, int32_t humpFlag, int32_t unit);
  ~TNaturListDlg() override;

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  bool IdleAction(long idleCount) override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

  void ShowSortingSheet();
  void ShowConsistSheet();
  // Gives the track of row `row` of the track list to the selected wagons.
  void AssignTrackOfRow(int row);
  // Procedure 25 reads the unit and it is in the tracking zone.
  bool EditingAllowed();
  void CmConfirm();

  bool SortingShown() const { return sorting_; }
  int32_t HumpStation() const { return humpStation_; }
  int32_t HumpFlag() const { return humpFlag_; }
  int32_t Unit() const { return unit_; }
  const std::vector<WagonSortItem>& Wagons() const { return wagons_; }
  const std::vector<SortTrackRecord>& TrackRows() const { return tracks_; }
  wl::TListWindowEx& WagonList() const { return *wagonList_; }
  wl::TListWindowEx& TrackList() const { return *trackList_; }
  TClientWindow& Pane() const { return *pane_; }
  wl::TListView& HeaderList() const { return *header_; }
  // The wagon list's share of the two lists' width.
  double SplitFraction() const { return split_; }

 private:
  void Layout();
  void ShowTrackRows();
  void RenewCutMarks();
  void SaveSplitter();
  int32_t humpStation_;
  int32_t humpFlag_;
  int32_t unit_;
  std::string humpName_;
  bool setUp_ = false;
  bool sorting_ = false;
  bool frameDisabled_ = false;
  double split_ = 0.5;
  std::vector<WagonSortItem> wagons_;    // one a wagon row, in unit order
  std::vector<SortTrackRecord> tracks_;  // one a track row, the no-track row first
  int trackSort_ = 0;
  bool trackDescending_ = false;
  wl::TListView* header_;
  TClientWindow* pane_ = nullptr;  // a child of the dialog, made at set-up
  wl::TListWindowEx* wagonList_ = nullptr;
  wl::TListWindowEx* trackList_ = nullptr;
  wl::TStatic* panePlace_;
  wl::TRadioButton* consistView_;
  wl::TRadioButton* sortingView_;
  wl::TStatic* note_;
};

// The rolling units of the model: all, those at a station or those on a
// haul; a double click opens a unit's consist sheet.
class TListPEstation : public TRpcDialog {
 public:
  static constexpr int kUnits = 101;
  static constexpr int kStations = 103;
  static constexpr int kByHaul = 104;
  static constexpr int kByStation = 105;
  static constexpr int kHauls = 106;
  static constexpr int kAll = 107;
  static constexpr int kCloseA = 901;
  static constexpr int kCloseB = 902;

  explicit TListPEstation(wl::TWindow* parent);

  void SetupWindow() override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

  // The units at the place (two codes; `all`: every unit in the tracking zone).
  void ShowUnits(int32_t first, int32_t second, bool all);
  void ShowAll();
  void ShowStation();
  void ShowHaul();
  // Opens the consist sheet of the unit of the row.
  void OpenRow(int row);

  const std::vector<UnitListItem>& Units() const { return units_; }
  wl::TListWindowEx& List() const { return *list_; }
  int32_t HumpStation() const { return humpStation_; }
  int32_t HumpFlag() const { return humpFlag_; }

 private:
  struct Place {
    int32_t first, second;
  };
  int32_t humpStation_ = 0;
  int32_t humpFlag_ = 0;
  std::vector<UnitListItem> units_;  // in the rows' order
  std::vector<Place> stations_, hauls_;
  wl::TListWindowEx* list_;
  wl::TComboBox* stationBox_;
  wl::TComboBox* haulBox_;
};
