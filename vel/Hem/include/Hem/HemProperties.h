#pragma once
// The train graph's property sheet `THemProperties` and its pages: display
// (`THemShowProperties`), calculation (`THemCalcProperties`), extract
// (`THemExtractProperties`) and common (`THemCommonProperties`). Each page
// reads its settings when it is set up and writes them, only when the
// operator changed something, when the sheet applies.
//
// The own section's stations of the calculation page are kept in [ГИД]
// "листДУ" (`HemSectionStationsRead`, `HemSectionStationsWrite`).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Hem/HemGlobal.h"
#include "wl/colorbutton.h"
#include "wl/dc.h"
#include "wl/dialog.h"
#include "wl/propertypagelng.h"

namespace wl {
class TCheckBox;
class TEdit;
class TListView;
class TUpDown;
}  // namespace wl

// What the pages need to know of the workstation, which the graph object
// does not hold; the opener fills it from the shell's facts.
struct HemSheetFacts {
  bool simulator = false;      // the workstation runs the simulation
  bool displayOnly = false;    // started in the display-only mode
  bool leadsGraph = true;      // this workstation leads the train graph
  bool peerLinkOn = false;     // the train-graph peer link is switched on
  bool peerBlocksJoin = false;  // a peer station in use forbids automatic joining
  bool latvian = false;        // the interface language is Latvian
  // The operator holds the right of the data files (bit 0x10 of the
  // rights table): the files page's rows are enabled.
  bool filesRight = true;
  // The topology of the registry value "Топология": unloaded, then loaded
  // again when `load` (none: the files page leaves it alone).
  std::function<void(bool load)> reloadTopology;
  // After the normative graph was loaded again: the graph window rebuilds
  // the normative threads of the time it shows (none without the window).
  std::function<void()> normReloaded;
  // The display name of a station (none: "???").
  std::function<std::string(int32_t)> stationName;
  // After a page wrote its settings: the graph's windows rebuild their
  // caption and panes for the new option words (none without windows).
  std::function<void()> refreshWindows;
  // The display page's deviations and lateness: recompute the executed
  // threads of passenger (true) or freight trains (false); none: nothing.
  std::function<void(bool passenger, bool lateness)> recompute;
};

// The page indexes a caller passes as the start page.
enum : int {
  kHemPageShow = 0,
  kHemPageCalc = 1,
  kHemPageExtract = 2,
  kHemPageCategories = 3,
};
// The check images of the category and span lists: bitmap 16 of the pack,
// images 14 pixels wide, magenta seen through.
inline constexpr unsigned kHemCheckImages = 16;
inline constexpr int kHemCheckImageWidth = 14;
inline constexpr uint32_t kHemCheckImageMask = 0xFF00FF;

// The six data files of the files page: the settings-file keys of section
// "Файлы" and the registry values of HKLM "Software\Ambrin\Vel\Paths".
inline constexpr const char* kHemPathsKey = "Software\\Ambrin\\Vel\\Paths";

// The base of the sheet's pages: the template from the language pack, the
// `ready` and `modified` flags of the common page base and the protocol
// with the sheet (PSM_CHANGED when the operator changes something after
// set-up, PSM_UNCHANGED once the settings are written).
class HemSheetPage : public TPropertyPageLng, public wl::TCommonPropertyPage {
 public:
  HemSheetPage(wl::TPropertySheet* sheet, THemGlobal& graph, const HemSheetFacts& facts, unsigned templateId,
               unsigned iconId);
  ~HemSheetPage() override;
  bool Ready() const { return firstFlag != 0; }
  bool Modified() const { return secondFlag != 0; }

 protected:
  // Any click or confirmed choice (codes 0 and 9) after set-up marks the
  // page modified; the pages add their edits' changes.
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  void MarkModified();
  void MarkApplied();
  void SetReady() { firstFlag = 1; }

  wl::TCheckBox* Box(int id);  // made in the page's constructor
  bool Checked(int id);
  void SetChecked(int id, bool on);
  void EnableControl(int id, bool on);
  bool ControlEnabled(int id);
  std::string EditText(int id);
  void SetEditText(int id, const std::string& text);

  THemGlobal& g_;
  HemSheetFacts facts_;
};

class THemShowProperties : public HemSheetPage {
 public:
  static constexpr unsigned kTimerId = 0x12012000;
  static constexpr unsigned kTimerMs = 250;
  THemShowProperties(wl::TPropertySheet* sheet, THemGlobal& graph, const HemSheetFacts& facts);
  void SetupWindow() override;
  void CleanupWindow() override;
  void EvTimer(unsigned timerId) override;
  int Apply() override;
  // 908 opens the dialog of the spans that carry the train numbers.
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

 private:
  void EnablingRules();
  bool ForecastShowable() const;
};

class THemCalcProperties : public HemSheetPage {
 public:
  THemCalcProperties(wl::TPropertySheet* sheet, THemGlobal& graph, const HemSheetFacts& facts);
  void SetupWindow() override;
  int Apply() override;
  // The list's images of an item (column 1: section membership, column 2:
  // the marks), as the page shows them; -1 for no such item.
  int SectionImage(int item) const;
  int MarkImage(int item) const;
  int ItemCount() const { return static_cast<int>(items_.size()); }
  int32_t ItemStation(int item) const { return item >= 0 && item < ItemCount() ? items_[size_t(item)].station : 0; }
  // The list's operations as the operator's clicks and keys give them.
  void ToggleSection(int item);
  void ToggleSelected();
  void SelectAllOrNone();
  void SetSelected(int item, bool on);
  // The popup menu's "Ч" (true) or "Н" mark for an item.
  void GiveMark(int item, bool chMark);
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

 private:
  struct Item {
    int32_t station = 0;
    int section = 0;  // images 0..3
    int mark = 0;     // images 0, 5, 7, 9, 11
    bool selected = false;
  };
  void Fill();
  void ShowItems();
  std::vector<Item> items_;
  wl::TListView* list_ = nullptr;
};

class THemExtractProperties : public HemSheetPage {
 public:
  THemExtractProperties(wl::TPropertySheet* sheet, THemGlobal& graph, const HemSheetFacts& facts);
  void SetupWindow() override;
  int Apply() override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
};

class THemCommonProperties : public HemSheetPage {
 public:
  THemCommonProperties(wl::TPropertySheet* sheet, THemGlobal& graph, const HemSheetFacts& facts);
  void SetupWindow() override;
  bool OnKillActive() override;
  int Apply() override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

 private:
  void ShiftLengthChanged();
  std::string post12797_, post12798_;
};

// The files page's browse buttons draw themselves with one of four
// pictures of the pack: 1916 normal, 3916 pressed, 5916 focused, 9916
// disabled. What was redrawn (all of it, the pressed state or the focus)
// and the state after it choose the picture.
enum class HemDrawAction { Entire, Select, Focus };
unsigned HemBrowseFace(HemDrawAction action, unsigned state);

class HemBrowseButton : public wl::TButton {
 public:
  HemBrowseButton(wl::TWindow* parent, int resourceId);
  ~HemBrowseButton() override;
  void SetupWindow() override;
  void DrawItem(wl::TDC& dc, const wl::TRect& rect, unsigned state) override;
  // The picture drawn last (0 before the first drawing) and whether the
  // four pictures were found.
  unsigned LastFace() const { return lastFace_; }
  bool HasFaces() const { return faces_[0] != nullptr; }

 private:
  std::unique_ptr<wl::TDib> faces_[4];
  unsigned lastState_ = 0;
  bool drawn_ = false;
  unsigned lastFace_ = 0;
};

// The files page: the normative graph, its timetable, the running times,
// the duty shifts, the train categories and the topology. A changed path is
// written at apply and its data reloaded at once; a file that is refused
// gets its old path back, in the edit and in the settings, and the data
// loaded before stay in force. Cancel writes back every path found when the
// page was set up and reloads from them.
class THemFilesProperties : public HemSheetPage {
 public:
  static constexpr unsigned kPathLimit = 261;  // 260 characters and the end
  THemFilesProperties(wl::TPropertySheet* sheet, THemGlobal& graph, const HemSheetFacts& facts);
  void SetupWindow() override;
  int Apply() override;
  bool QueryCancel() override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

 private:
  enum Row { kTimetable, kNorm, kRunTimes, kRelief, kCategories, kTopology, kRows };
  // The edit's path in the settings' code page; false (with the box) when
  // the edit holds characters that code page lacks.
  bool PathOf(Row row, std::string& path);
  bool Store(Row row, const std::string& path);
  void Browse(Row row);
  bool LoadNorm(const std::string& path);
  bool LoadCategoriesFrom(const std::string& path);
  void Refuse(Row row, uint32_t text, const std::string& path, bool restoreEdit);
  void RefreshVisibleNorm();
  std::string found_[kRows];
};

// The accounting categories page: every category of the indicator table
// with its range and name, checked when it is counted in the accounting
// strips. An item's image keeps its state: odd is counted, 1 and 2 show a
// change the operator made (0 <-> 1, 3 <-> 2).
class TAccountCategories : public HemSheetPage {
 public:
  TAccountCategories(wl::TPropertySheet* sheet, THemGlobal& graph, const HemSheetFacts& facts);
  void SetupWindow() override;
  int Apply() override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  int ItemCount() const { return static_cast<int>(items_.size()); }
  uint32_t ItemKey(int item) const { return item >= 0 && item < ItemCount() ? items_[size_t(item)].key : 0; }
  int ItemImage(int item) const { return item >= 0 && item < ItemCount() ? items_[size_t(item)].image : -1; }
  void Toggle(int item);
  // Whether a category key is in the graph's accounting list.
  bool InAccounting(uint32_t key) const;
  // The list's notifications: a click toggles the row under it only on the
  // check image (x up to 20), a double click anywhere on the row, the space
  // key the one selected row (1 when it took the key).
  void OnClick(int row, int x);
  void OnDblClick(int row);
  int OnKeyDown(int key);

 private:
  struct Item {
    uint32_t key = 0;
    int image = 0;
  };
  void FillList();
  std::vector<Item> items_;
  wl::TListView* list_ = nullptr;
};

class THemProperties : public wl::TPropertySheet {
 public:
  THemProperties(wl::TWindow* parent, int startPage);
  void SetupWindow() override;
};

// Opens the sheet on `startPage` with every page of the interface and runs
// it modally; the pages go with the sheet. Returns the sheet's result.
int RunHemProperties(wl::TWindow* parent, int startPage, const HemSheetFacts& facts);

// The own section's stations and the "Ч" and "Н" marks of the station rows
// (row flags 0x80, 0x100, 0x200).
constexpr uint16_t kRowChMark = 0x100;
constexpr uint16_t kRowNMark = 0x200;
// A span row is in the section exactly when both its stations are.
void HemSectionSpansUpdate(std::vector<HemStationRow>& rows);
// The text of [ГИД] "листДУ": "%+d%c," per station row in the section or
// with a mark (1251 bytes).
std::string HemSectionStationsText(const std::vector<HemStationRow>& rows);
bool HemSectionStationsWrite(const THemGlobal& g);
// At every load of the graph: an empty value puts every row into the
// section (false); otherwise the listed stations and marks (true).
bool HemSectionStationsRead(THemGlobal& g);
// The same over a value's text (1251 bytes): what the read applies.
void HemSectionStationsApply(std::vector<HemStationRow>& rows, std::string_view text);
