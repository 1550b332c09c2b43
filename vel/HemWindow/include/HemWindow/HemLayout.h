#pragma once
// The train-graph window: the MDI child's client `THemLayoutGraph` with its
// panes (the sheet tabs, the station names, the event-time column, the
// banner, the graph surface and the right ruler), placed by one table of
// constraints; the graph's keys; the split share of the names pane kept in
// the registry.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Hem/HemRecords.h"
#include "HemWindow/TimeLayout.h"
#include "vel/WindowStateIdentity.h"
#include "wl/dialog.h"
#include "wl/printout.h"
#include "wl/window.h"

class THemGlobal;
class THemGraph;

// ---- the banner ------------------------------------------------------------

// The period that a sheet of `sheetHours` starting at `t0` covers, as the
// banner's second line shows it ("19.12.2026", "19-20.12.2026", ...);
// calendar dates in universal time.
std::string HemBannerPeriodText(time_t t0, int32_t sheetHours);

// Three centred lines above the graph: title, period, district.
class HemBanner : public wl::TWindow {
 public:
  HemBanner(THemGlobal& graph, wl::TWindow* parent);
  ~HemBanner() override;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  // The banner font's size; the header counts three lines of it.
  int32_t LineHeight() const;
  std::vector<std::string> Lines() const;

 private:
  THemGlobal& graph_;
};

// The line of the shift banner for a graph whose left edge is at `hour`:
// the shifts change at `shiftStart` ([настройка] "Смена", taken mod 12) and
// 12 hours later. With 12-hour sheets it names the shift running at the
// left edge and the next one with their dispatchers (`previous`, `current`)
// under `post`, or only the next when the edge is at a change; with 24-hour
// sheets it lists the hour ranges from the edge round the day.
std::string HemShiftBannerText(int32_t hour, int32_t shiftStart, int32_t sheetHours, const std::string& post,
                               const std::string& previous, const std::string& current);

// The one-line shift banner below the graph, in the banner's font.
class HemLowBanner : public HemBanner {
 public:
  HemLowBanner(THemGlobal& graph, wl::TWindow* parent);
  std::string Text() const;
  // The text's height plus half of it.
  int32_t Height() const;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;

 private:
  THemGlobal& hem_;
};

// The zero-width ruler at the right edge, in the graph's background.
class HemVertNum : public wl::TWindow {
 public:
  explicit HemVertNum(wl::TWindow* parent);
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
};

// ---- the hours ruler -------------------------------------------------------

// The graph tells its rulers a new left-edge time: lParam points to three
// 32-bit words, the third the time.
inline constexpr uint32_t kHemMsgLeftTime = 1288;

// The size of the hours ruler's font ("Часовая шкала").
int32_t HoursRulerFontSize();

// The ruler above the graph: one label per hour of day at the graph's time
// of that hour; a drag along it moves the graph in time (to the right shows
// earlier times), and its tip gives the date under the cursor.
class HoursWindow : public wl::TWindow {
 public:
  HoursWindow(THemGlobal& graph, wl::TWindow* parent);
  struct Label {
    int32_t x = 0;
    std::string text;
  };
  // The labels from the last whole hour before the left edge up to
  // `right`, with the widths of their texts from `widthOf`.
  std::vector<Label> Labels(int32_t right, const std::function<int32_t(const std::string&)>& widthOf) const;
  time_t LeftTime() const { return leftTime_; }
  bool Dragging() const { return dragging_; }
  // The date under client x, when it differs from the date shown last;
  // else the text shown last.
  std::string TipText(int32_t x);
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

 private:
  THemGraph* Graph() const;
  THemGlobal& graph_;
  time_t leftTime_ = 0;
  bool dragging_ = false;
  int32_t x0_ = 0, x1_ = 0;
  std::string tip_;
  int32_t tipDay_ = 0, tipMonth_ = 0, tipYear_ = 0;
};

// ---- the sheet tabs --------------------------------------------------------

class THemLayoutGraph;

// One tab per visible sheet; a click switches the graph to that sheet. It
// never keeps the keyboard focus.
class THemTabControl : public wl::TWindow {
 public:
  static constexpr int kControlId = 643;
  THemTabControl(THemLayoutGraph& layout, THemGlobal& graph);
  void SetTabs(std::vector<std::string> names);
  // New names for the same tabs, keeping the selection and the highlight;
  // nothing when the count differs.
  void RenameTabs(std::vector<std::string> names);
  int32_t Count() const { return int32_t(names_.size()); }
  const std::string& TabName(int32_t n) const { return names_.at(size_t(n)); }
  // Highlights and selects tab n, taking the highlight from the one before.
  void SelectTab(int32_t n);
  int32_t Selected() const { return selected_; }
  int32_t HighlightedTab() const { return highlighted_; }
  bool IsHighlighted(int32_t n) const { return n >= 0 && n < Count() && lit_[size_t(n)]; }
  int32_t TabHeight() const { return 18; }
  // The tab under client x, or -1.
  int32_t TabAtX(int32_t x) const;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

 private:
  int32_t TabWidth(int32_t n) const;
  THemLayoutGraph& layout_;
  THemGlobal& graph_;
  std::vector<std::string> names_;
  std::vector<bool> lit_;
  int32_t highlighted_ = 0;
  int32_t selected_ = 0;
};

// ---- the station names -----------------------------------------------------

// One name to place: its station line's height and its own height.
struct HemNameSlot {
  int32_t wanted = 0;
  int32_t height = 0;
  int32_t placed = 0;
};
// The slot whose name band (placed y ± height / 2) alone holds pane height
// y: the slot with the greatest top above y must be the one with the least
// bottom below it, so a height inside two overlapping names, or between two
// names, gives -1.
int32_t HemNameSlotAtY(const std::vector<HemNameSlot>& slots, int32_t y);
// Places the names between `top` and `bottom` without overlap (one pixel
// apart), each group of names that would overlap moved apart about the
// middle of their lines; when they cannot all fit they are spread evenly
// with equal overlaps. The slots are in order of their wanted heights.
void HemPlaceNames(std::vector<HemNameSlot>& slots, int32_t top, int32_t bottom);

// The names pane's own command: the window of the station last clicked
// (sent to the pane; no menu of the language packs carries it).
inline constexpr unsigned kCmNamesStationWindow = 11900;

class THemNames : public wl::TWindow {
 public:
  THemNames(THemGlobal& graph, wl::TWindow* parent, const char* name, bool left);
  ~THemNames() override;
  struct NameItem {
    int32_t row = -1;
    int32_t station = 0;
    std::string name;
    std::string kilometre;
    HemNameSlot slot;
    bool expanded = false;  // the station's tracks are shown
    bool warnings = false;  // row flag 0x10: underlined
  };
  // Drops the list; it is built again at the next paint.
  void Rebuild();
  const std::vector<NameItem>& Items();
  int32_t PreferredWidth();
  // The station row whose name covers pane height y, or -1.
  int32_t RowAtY(int32_t y);
  // The station row under the last mouse event that hit a name, -1 before.
  int32_t ClickedRow() const { return clickedRow_; }
  // Makes the row current and opens its station's window, when its station
  // is one of this workstation's; nothing for a negative row.
  void OpenStationWindow(int32_t row);
  // The tip over pane height y: the name and code of the station there;
  // empty outside the names.
  std::string TipAt(int32_t y);
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

 protected:
  // With the control-panel extensions the last station named by a click
  // gets its window as the graph goes (the first station's without one).
  void CleanupWindow() override;

 private:
  // The box above the names on a page, with the column's title.
  void PaintPrintHeading(wl::TDC& dc);
  void BuildNames();
  // A double click on a station's name opens or closes its tracks.
  void ToggleTracks(int32_t row);
  // Records the row under a mouse event and its station.
  int32_t NoteMouse(wl::WPARAM keys, wl::LPARAM at);
  // The colour of a name by its station's state.
  uint32_t NameColor(const NameItem& item, bool print) const;
  THemGlobal& graph_;
  bool left_;
  bool built_ = false;
  int32_t clickedRow_ = -1;
  uint32_t mouseKeys_ = 0;
  std::vector<NameItem> items_;
};

// ---- the event-time column -------------------------------------------------

// One station row of the column: the station (key), the row of the axis,
// and the first and last event of the thread's visit there (indexes of
// its fact events) when the row is filled.
struct HemTimeRow {
  int32_t station = 0;
  int32_t rowKey = -1;
  bool filled = false;
  int32_t first = -1, last = -1;
};
// The thread's flag of a thread that comes back to a station it visited.
constexpr uint32_t kHemThreadReturns = 0x100000;
// Fills `rows` from the fact events of a thread: each run of station events
// at one station gives the pair of its first and last event, taken by the
// row of that station. A visit of a station whose row is filled already
// marks the thread as returning (`threadFlags`) and is chosen against the
// moment of the graph's selected event of the thread: a visit not later
// than it replaces the row; a later one replaces it only after such a
// visit, else it ends the taking of further returns; without a selected
// event the first visit stays. A pair whose ends are not formed,
// disformed, stop, start or pass events is logged and left out.
void HemFillTimeRows(std::span<const HemEvent> facts, std::vector<HemTimeRow>& rows, uint32_t& threadFlags,
                     std::optional<time_t> selectedMoment);

class THemLayoutEdit;
class WaysNumbers;
class PVXWindow;

// The number label at the top of the event-time column: the text the
// column gives it (the edited thread's caption), centred in light yellow;
// its tip describes the thread, and a double click draws the graph's
// queued threads.
class HemEditNumber : public wl::TWindow {
 public:
  HemEditNumber(THemGlobal& graph, wl::TWindow* parent, int32_t width, int32_t height);
  // The text shown; null until one is set (WM_SETTEXT).
  const std::string* Text() const { return text_ ? &*text_ : nullptr; }
  // The drawing rectangle (0, 0, width, height) given at construction.
  wl::TRect TextRect() const { return {0, 0, width_, height_}; }
  // The tip of the edit pane's thread: empty unless the graph is being
  // edited, an edit-pane thread is set and the graph window is open.
  std::string TipText() const;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

 private:
  THemLayoutEdit* Pane() const;
  THemGlobal& graph_;
  std::optional<std::string> text_;
  int32_t width_, height_;
};

// One row of the column: the first and last time of the thread at the
// row's station, each in a time entry of its own (hours and minutes, kinds
// 1025 and 1026) with a dash between them. While one of its fields has the
// focus the row and its entries are white, else light grey; when the focus
// leaves all four fields the times typed are carried into the thread (the
// column's `ApplyRow`).
class THemLayoutTime : public wl::TWindow {
 public:
  static constexpr int kFirstTimeId = 1025, kSecondTimeId = 1026, kDashId = 1;
  // The pane's flags: only the navigation keys of its fields go to the
  // graph window; a field's typing changed the thread; read-only.
  static constexpr uint8_t kNavigationKeysOnly = 2, kChangedByEdit = 4, kReadOnly = 8;
  THemLayoutTime(THemGlobal& graph, int32_t station, int32_t rowKey, wl::TWindow* parent);
  int32_t Station() const { return station_; }
  int32_t RowKey() const { return rowKey_; }
  // Two entries' preferred width with the dash's 6 between them.
  int32_t Width() const;
  int32_t Height() const;
  bool Filled() const { return filled_; }
  void Fill(const HemEvent& first, const HemEvent& last);
  void Clear() { filled_ = false; }
  const HemEvent& FirstEvent() const { return first_; }
  const HemEvent& LastEvent() const { return last_; }
  // The two entries' texts, "hh:mm - hh:mm"; empty while not filled.
  std::string Text() const;
  TTimeLayout* FirstLayout() const { return firstTime_; }
  TTimeLayout* SecondLayout() const { return secondTime_; }
  // The moments the entries hold, each read back near its event's moment;
  // none for an entry without a window.
  std::optional<time_t> FirstTime() const;
  std::optional<time_t> SecondTime() const;
  // The second entry shows `t`.
  void ShowSecondTime(time_t t);
  bool Editing() const { return editing_; }
  uint8_t Flags() const { return flags_; }
  void SetFlags(uint8_t flags) { flags_ = flags; }
  THemGlobal& Graph() const { return graph_; }
  // The two edited events with the times their entries hold; false while
  // the row is not filled or an entry has no window.
  bool EditedTimes(HemEvent& first, time_t& firstTime, HemEvent& second, time_t& secondTime) const;
  // The events the entries stand for after a field's typing moved them:
  // the entry typed in (`typing`) keeps its texts, the other shows its
  // event's new time.
  void TakeEditedEvents(const HemEvent& first, const HemEvent& last, const TTimeLayout* typing);
  // The row's background and text colours on an edit's device context.
  void SetEditColors(wl::TDC& dc) const;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

 private:
  void FocusChanged(bool got);
  bool OwnsField(const wl::TWindow* w) const;
  THemGlobal& graph_;
  int32_t station_, rowKey_;
  bool filled_ = false;
  bool editing_ = false;
  uint8_t flags_ = 0;
  HemEvent first_{}, last_{};
  TTimeLayout* firstTime_ = nullptr;
  TTimeLayout* secondTime_ = nullptr;
};

// What the graph tells the column about a pick (messages 1289, 1290,
// 1538): the graph allocates the record with new, the column owns it.
struct HemPickRecord {
  uint16_t thread = 0;
  int32_t index = -1;
  int32_t x = -1, y = -1;
};
inline constexpr uint32_t kHemMsgPickedEvent = 1290;

// The column of the thread being edited; hidden (zero width) until the
// graph is edited.
class THemLayoutEdit : public wl::TWindow {
 public:
  THemLayoutEdit(THemGlobal& graph, wl::TWindow* parent);
  int32_t PreferredWidth() const;
  HemEditNumber* NumberLabel() const { return number_; }
  // The height of the graph's header: the label takes it at the top.
  void SetHeaderHeight(int32_t height);
  // The n-th row gets its top at y - 7; a row is made for the station when
  // there are fewer.
  THemLayoutTime* PlaceRow(size_t n, int32_t station, int32_t rowKey, int32_t y);
  // Places one row per station line of the axis (at the line's height
  // below the header) and fills them from the edit pane's thread; the
  // label shows the thread's number.
  void RefreshRows();
  void HideRows();
  const std::vector<THemLayoutTime*>& Rows() const { return rows_; }
  const HemPickRecord& Pick() const { return pick_; }
  void ClearPick() { pick_ = {}; }
  // The event at the pick, when the picked thread has it.
  std::optional<HemEvent> PickedEvent() const;
  // While the graph is edited with a thread chosen, the row of station row
  // `rowKey` (when it is not the current one) takes the focus when the
  // focus is in the column.
  void FocusRow(int32_t rowKey);
  // Carries the times of a filled row into the edit pane's thread through
  // the working copy; the first change opens the edit, keeping the thread
  // as it was for its undo. A second time before the first becomes the
  // first. False when nothing was changed.
  bool ApplyRow(THemLayoutTime& row);
  // The end of the edit of thread `id` (message 1294): only an open edit,
  // which it closes; with a backup copy the dispatcher is asked whether the
  // changed thread is kept, and on no the thread gets its events back from
  // the copy. The rows are hidden.
  void CommitEdit(uint16_t id);
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

 private:
  // A press without a selected thread gives a point for a new thread; with
  // one, the rows show the thread chosen.
  void NewThreadAt(const HemPickRecord& point);
  // A release names the thread and event (or the point) the press was
  // dragged to; the same pick, a vanished thread or an event-less thread
  // ends the picking (0). A point gets a thread of its own, the second new
  // thread, shown with its event cursor; the new threads go when the
  // picking ends (1).
  int32_t JoinPick(const HemPickRecord& r);
  void EndPicking();

  HemPickRecord pick_;
  THemGlobal& graph_;
  HemEditNumber* number_ = nullptr;
  std::vector<THemLayoutTime*> rows_;
  int32_t headerHeight_ = 14;
};

// ---- the layout ------------------------------------------------------------

// The share of the graph's width given to the left names pane, in
// thousandths: a stored value outside 50..950, or none, gives 200.
int32_t HemSplitPermille(bool stored, uint32_t value);
int32_t HemReadSplitPermille();
// The value to store after a drag that leaves `share` (0..1) to the names
// pane; written only when inside 50..950.
int32_t HemSplitPermilleOfShare(double share);
void HemSaveSplitPermille(int32_t permille);

// The caption of the graph window by the first (`mode`) and second
// (`shown`) option words: the text of the last rule that applies, followed
// by the text of a changed extract; empty when no rule applies.
std::string HemLayoutCaption(uint32_t mode, uint32_t shown, bool extractChanged);
// Whether the graph's extract differs from its defaults.
bool HemExtractChanged(const THemGlobal& graph);

// What the pane placement needs to know.
struct HemLayoutSizes {
  int32_t width = 0, height = 0;
  int32_t tabHeight = 0;  // 0: no tab control
  int32_t indicatorWidth = 0;
  int32_t namesPermille = 200;
  int32_t splitterWidth = 5;
  int32_t columnWidth = 0;
  int32_t trackColumnWidth = 0;
  int32_t bannerHeight = 0;
  int32_t rulerHeight = 0;
  int32_t accountHeight = 0;
  int32_t rightNamesWidth = 0;
  int32_t lowBannerHeight = 0;
};
struct HemLayoutRects {
  wl::TRect tabs, indicator, names, splitter, column, trackColumn, banner, topRuler, innerAccount, graph,
      account, bottomRuler, vertNum, rightNames, lowBanner;
};
HemLayoutRects HemPlaceLayoutPanes(const HemLayoutSizes& s);

// The bar between the names pane and the graph. Dragged sideways, an
// inverted bar follows the mouse inside the layout (up to the layout's right
// edge less the splitter's width); on release the names pane (`pane`) gets
// its new width as a share of the layout's width, which the layout keeps on
// later resizing and stores. The rectangles are in screen coordinates.
class THemSplitter : public wl::TWindow {
 public:
  THemSplitter(THemLayoutGraph& layout, int32_t width, wl::TModule* module = nullptr);
  int32_t Width() const { return width; }
  bool Dragging() const { return dragging != 0; }
  bool Drawn() const { return drawn != 0; }
  const wl::TRect& Rect() const { return rect; }
  const wl::TRect& Track() const { return track; }
  // Where the pointer is kept while dragging (screen coordinates); empty
  // when it is free.
  const wl::TRect& Confinement() const { return confine_; }
  void SetPane(wl::TWindow* names) { pane = names; }

  void SetupWindow() override;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;
  // The splitter `w` pixels wide in the layout, which is laid out again.
  void HemLayoutSetPaneWidth(int32_t w);

  // The drag by the mouse's screen point.
  void StartDrag();
  void FollowMouse(wl::TPoint screen);
  void EndDrag();

 private:
  // The part of `track` inside the layout's client area (screen).
  wl::TRect VisibleTrack() const;
  wl::TRect LayoutScreenRect() const;
  // The pointer clamped inside the confinement, as a clipped cursor moves.
  wl::TPoint Confined(wl::TPoint screen) const;
  void ReleaseConfinement() { confine_ = {}; }

  THemLayoutGraph& layout_;
  wl::TWindow* pane = nullptr;
  unsigned cursor = 0;
  uint8_t dragging = 0;
  uint8_t drawn = 0;
  wl::TRect rect;
  wl::TRect track;
  int32_t width;
  wl::TRect confine_;
};

class PVXWindow;

class THemLayoutGraph : public wl::TWindow, public WindowStateIdentity, public wl::TPrintForm {
 public:
  THemLayoutGraph(THemGlobal& graph, wl::TWindow* parent, const char* title);
  ~THemLayoutGraph() override;

  void SetupWindow() override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

  int32_t WindowStateKind() const override { return kWsGraph; }
  int32_t Scale() const override;

  // Places the panes by the constraint table.
  void Relayout();
  // The caption of the layout and its frame from the graph's options; with
  // no rule applying both keep the caption they have.
  void UpdateCaption();
  void ApplySplitPercent();
  void SaveSplitPercent();
  // The splitter's drag ended with the bar moved by `moved` pixels.
  void SplitterMoved(int32_t moved);
  // The names pane's share of the width in use, in thousandths.
  int32_t SplitPermille() const { return splitPermille_; }
  THemSplitter* Splitter() const { return splitter_; }
  void ShowEditColumn(bool show);
  // The track-number column at its preferred width, or at 0; the layout is
  // placed again only when the width changes.
  void ShowTrackColumn(bool show);
  // The running-time pane at its preferred width (`show`) or at 0, its
  // entries built and laid out again.
  void ShowIndicatorPanel(bool show);
  // Names panes rebuilt, the graph redrawn in full.
  void RedrawAllViews();
  // The span running-time pane at the layout's left, as wide as it asks
  // while the show flag PMT_SHOW is set, else hidden (no width).
  PVXWindow* RunTimesPane() const { return runTimes_; }
  // The tabs take the sheets' names as they are now (after the interface
  // language changed the stations' names) and the views are redrawn.
  void ShowSheetNames();
  // The tabs made again from the tab order (one per visible sheet), the
  // first selected and its sheet shown; without tabs nothing happens.
  void RebuildSheetTabs();

  THemGraph* Graph() const { return graph_; }
  THemTabControl* Tabs() const { return tabs_; }
  THemNames* Names() const { return names_; }
  HemBanner* Banner() const { return banner_; }
  HoursWindow* Ruler() const { return ruler_; }
  // Below the graph, as high as the layout makes it (none so far).
  HoursWindow* BottomRuler() const { return bottomRuler_; }
  HemLowBanner* LowBanner() const { return lowBanner_; }
  THemLayoutEdit* Column() const { return column_; }
  WaysNumbers* Ways() const { return ways_; }
  const HemLayoutRects& Rects() const { return rects_; }
  int32_t SelectedTab() const { return selectedTab_; }
  void SetSelectedTab(int32_t n) { selectedTab_ = n; }
  // Page Up (-1) and Page Down (+1): the sheets, or the station rows.
  void PageSheets(int step);

  // The print form of a page: the panes that serve only the screen (the
  // sheet tabs, the splitter, the edit and track columns) get no room; the
  // graph's view (its left time) is kept and given back with the screen
  // form.
  void EnterPrintForm(wl::TDC& dc, const wl::TSize& area) override;
  void LeavePrintForm() override;
  bool InPrintForm() const { return printForm_.has_value(); }

 private:
  bool KeyDown(unsigned key, wl::LPARAM flags);
  void KeyUp(unsigned key, wl::LPARAM flags);

  THemGlobal& hem_;
  int32_t keyScrollCount_ = 0;
  int32_t selectedTab_ = 0;
  int32_t splitPermille_ = 200;
  THemTabControl* tabs_ = nullptr;
  HemVertNum* vertNum_ = nullptr;
  THemGraph* graph_ = nullptr;
  HemBanner* banner_ = nullptr;
  HoursWindow* ruler_ = nullptr;
  HoursWindow* bottomRuler_ = nullptr;
  HemLowBanner* lowBanner_ = nullptr;
  THemLayoutEdit* column_ = nullptr;
  THemNames* rightNames_ = nullptr;
  THemNames* names_ = nullptr;
  THemSplitter* splitter_ = nullptr;
  int32_t columnWidth_ = 0;
  WaysNumbers* ways_ = nullptr;
  int32_t trackColumnWidth_ = 0;
  PVXWindow* runTimes_ = nullptr;
  HemLayoutRects rects_;
  struct ScreenForm {
    time_t origin = 0;
  };
  std::optional<ScreenForm> printForm_;
};
