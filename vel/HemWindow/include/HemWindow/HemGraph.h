#pragma once
// `THemGraph`: the drawing surface of the train graph inside the layout
// window. It paints the time grid, the station lines and the threads from a
// copy of the graph taken under the model lock (Hem/HemDraw.h), so a repaint
// never waits for the simulation; changed threads come back through the
// redraw queue (message 1286), and the current-time cursor moves with the
// game clock.
//
// The window layer paints only inside Paint, so the immediate drawing of
// the queue and of the cursor is done by invalidating exactly the areas they
// touch and painting those.
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Hem/HemCandidates.h"
#include "Hem/HemDraw.h"
#include "Hem/HemImage.h"
#include "Hem/HemTime.h"
#include "HemWindow/HemThreadTips.h"
#include "wl/langpack.h"
#include "wl/window.h"

class THemRubber;
namespace wl {
class TInfoTip;
class TSmallCtrlDlg;
}
class THemPopupMenu;

class THemGlobal;
struct HemPickRecord;
struct HemWarningRecord;
namespace wl {
class TMenu;
}

// Messages of the graph window.
inline constexpr uint32_t kHemMsgRedrawQueue = 1286;   // draw the queued threads
// Removes the event cursors (wParam non-zero: the edit pane's thread is
// no longer the marked one either).
inline constexpr uint32_t kHemMsgRemoveCursors = 1292;
// Shows an event: lParam an owned pick record (HemWindow/HemLayout.h) of
// a thread of vReal and its event, which gets an event cursor; the graph
// scrolls to an event outside the window.
inline constexpr uint32_t kHemMsgShowEvent = 1293;
// To the event-time column: a press chose another thread or gave a point
// for a new one (1289), a release names what the press was dragged to
// (1538), the edit of the edit pane's thread ends (1294, wParam: the
// thread). The pick record (HemWindow/HemLayout.h) of 1289 and 1538 is the
// column's to free.
inline constexpr uint32_t kHemMsgNewThreadPoint = 1289;
inline constexpr uint32_t kHemMsgEndThreadEdit = 1294;
inline constexpr uint32_t kHemMsgJoinPick = 1538;
inline constexpr uint32_t kHemMsgCurrentRow = 1296;    // lParam: station row index
inline constexpr uint32_t kHemMsgColorsChanged = 1298;
inline constexpr uint32_t kHemMsgDrawThread = 1301;    // wParam: selected; lParam: ThId

// The pack's pop-up menu of a train's thread.
inline constexpr unsigned kHemThreadMenuId = 102;
// ... of a normative thread.
inline constexpr unsigned kHemNormMenuId = 108;
// ... of a context mark, of a warning or possession mark (and a station's
// state), of a forecast thread, of an ASOUP thread.
inline constexpr unsigned kHemContextMarkMenuId = 1;
inline constexpr unsigned kHemWarningMarkMenuId = 106;
inline constexpr unsigned kHemForecastMenuId = 110;
inline constexpr unsigned kHemAsoupMenuId = 111;
// ... of a station's parks in the track-number column.
inline constexpr unsigned kHemWaysMenuId = 101;
// The items of the first pop-up of a pack's menu; none when the pack has
// no such menu.
std::vector<wl::TMenuItem> HemPackMenu(unsigned id);

// The ASOUP windows of a train stand above the graph's windows: the
// program's start-up names the opener of a train's information window
// (parent, the thread's train index, its train number). Without one the
// thread's command stays disabled.
using HemAsoupWindowOpener = std::function<void(wl::TWindow* parent, const std::string& trainIndex, int32_t number)>;
void SetHemAsoupWindowOpener(HemAsoupWindowOpener opener);

class THemGraph : public wl::TWindow {
 public:
  THemGraph(THemGlobal& graph, wl::TWindow* parent, wl::TWindow* companion, const char* title);
  ~THemGraph() override;

  void SetupWindow() override;
  bool CanClose() override;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  // The graph fills its rectangle before it draws: the blinking time
  // cursor's strip is painted without the layout and the frame beneath.
  bool PaintsWholeUpdateRect() const override { return true; }
  void EvSize(unsigned sizeType, const wl::TSize& size) override;
  // A new size, from WM_SIZE or from the layout that placed the window
  // (the layer may tell the window later); a size already known does
  // nothing.
  void SizeChanged(unsigned sizeType, const wl::TSize& size);
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;
  // Commands act on the marked thread; without one they go to the main
  // window.
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  void EvCommandEnable(wl::TCommandEnabler& ce) override;
  // The pop-up menu a right click opens for the marked thread: a train's
  // thread has the pack's thread menu, an empty place the items of the main
  // menu's train-graph modes; none (empty) for the kinds of thread that
  // have no menu yet.
  std::vector<wl::TMenuItem> ContextMenu();
  // Writes "Graph menu: thread N train M: id+ id- ..." to the program's
  // trace: the items of a menu about to open and whether each is enabled.
  void TraceMenuState(const std::vector<wl::TMenuItem>& items);
  // Category commands 0..255 set the marked executed thread's category
  // (the id without bit 0x80).
  static constexpr unsigned kLastCategoryCommand = 255;
  static constexpr unsigned kCategoryCommandBit = 0x80;
  // The identification candidates of the last train thread's menu.
  static constexpr int kCandidateCount = 10;
  const std::vector<HemIdentCandidate>& Candidates() const { return candidates_; }

  // Queues a thread for redraw (each ThId at most once, at the place of its
  // last queuing); with `now` the queue is drawn before the call returns.
  void QueueThreadRedraw(uint16_t thId, bool now);
  const std::vector<uint16_t>& RedrawQueue() const { return queue_; }
  // Queues the threads of vReal that changed since they were last drawn
  // (and those that are gone).
  void QueueChangedThreads();
  // Erases, moves and steps the current-time cursor (once a game second).
  void DrawTimeCursor();
  // Whether the current-time cursor is shown, inside the window.
  bool TimeCursorInView() const;
  // After the game clock jumped: the cursor drawn at the new moment, and
  // the view moved to the current moment when the cursor lies outside it.
  void FollowClockJump();

  // Time to pixels and back, at the window's origin and scale.
  int32_t TimeToX(time_t t) const { return Geometry().TimeToX(t); }
  HemGraphGeometry Geometry() const;
  time_t Origin() const { return origin_; }
  int32_t ScalePixels() const { return pixels_; }
  void SetTimeOrigin(time_t t);
  // Pixels per `minutes`; refused when an hour would be narrower than 10 or
  // wider than 1800 pixels.
  bool SetScale(int32_t pixels, int32_t minutes);
  // The user's own scrolling and zoom (keys): from then on a new size of
  // the window keeps the view.
  void ScrollBy(time_t seconds) {
    viewFollowsSize_ = false;
    SetTimeOrigin(origin_ + seconds);
  }
  bool Zoom(int32_t pixelsPerMinute) {
    viewFollowsSize_ = false;
    return SetScale(pixelsPerMinute, 1);
  }
  // The origin that puts the current moment 10 minutes (at least 32
  // pixels) before the right edge.
  time_t NowOrigin() const;
  // When the window's width asks for another scale than the current one,
  // the scale remembered at the last close is taken (the width's own when
  // none is remembered or it is refused): 4 hours across the window.
  void DefaultView();
  void SetRememberedScale(int32_t pixelsPerMinute) { rememberedScale_ = pixelsPerMinute; }
  // The view saved before a zoom, moved on by the game time since then.
  void SaveView();
  void RestoreSavedView();
  // The zoom to a rectangle of the client area (the rubber band's): only
  // the rows HemZoomRows keeps are shown, the time from 5 minutes before
  // its left edge to 5 minutes after its right one; the view before it is
  // saved and the graph marked zoomed (kHemModeSpecialView). False, with
  // nothing changed, when the rectangle gives no rows. The rows go to the
  // program's trace ("Graph zoom: rows a..b: code code-code ...").
  bool ZoomToRect(const wl::TRect& r);
  // Back from the zoom: the sheet's rows shown again, the saved view.
  void LeaveZoom();

  const HemTimeCursor& TimeCursor() const { return cursor_; }
  // Threads of the copy that have an image to draw.
  int32_t DrawnThreadCount() const;
  // The train numbers of those threads, in vector order (0 for a thread
  // without a number).
  std::vector<int32_t> DrawnTrainNumbers() const;
  // The tip describing thread `thId`: its number and its last fact event;
  // empty for a thread that is gone.
  std::string ThreadTipText(uint16_t thId) const;
  // The tool tip over client point p: the composed tip of the thread
  // there (HemWindow/HemThreadTips.h), kept while the pointer stays on that
  // thread; each new tip goes to the program's trace ("Graph tip: ", its
  // lines joined by " | ").
  std::string TipAt(wl::TPoint p);
  // In probe mode the information tip follows the pointer with the place's
  // text and the point's time to the minute; none off every place.
  const wl::TInfoTip* InfoTip() const { return infoTip_.get(); }
  // Whether the tip shown last takes the colour of a warned train.
  bool TipWarned() const { return tip_.warned; }
  // The mouse: the thread under the pointer becomes the marked thread, a
  // left press makes it the edit pane's thread and picks its event under
  // the pointer, telling the event-time column while it is shown.
  enum MouseMode : uint32_t {
    kMouseTrain = 0x1,      // the thread last hit is a train's
    kMouseMark = 0x2,       // ... a mark (no unit address)
    kMouseAsoupFree = 0x4,  // ... an ASOUP thread without a unit
    kMouseAsoupDrag = 0x8,
    kMousePress = 0x10,     // a press on a thread waits for its release
    kMouseSwallow = 0x40,   // the next press or release is not the graph's
    kMouseForecast = 0x80,
    kMousePointPick = 0x200,  // a press in point-edit mode picked an event
  };
  uint32_t MouseMode() const { return mouseMode_; }
  int32_t MouseState() const { return mouseState_; }
  // The cursor's confinement, emulated: while one is set every point of a
  // mouse move or release the window takes is clamped into it (right and
  // bottom edges excluded). A left press sets it to the client area less a
  // pixel on every side, in point-edit mode over a marked thread to the band
  // of the station row under the press; a release, a command and the
  // window's end free it.
  const std::optional<wl::TRect>& CursorConfinement() const { return confine_; }
  void ConfineCursor(const wl::TRect& r) { confine_ = r; }
  void FreeCursor() { confine_.reset(); }
  wl::TPoint Confined(wl::TPoint p) const;
  // The rubber band open over the window (none when closed); the band
  // tells the window when it closes, and the window lets it go then.
  THemRubber* Rubber() const { return rubber_.get(); }
  void RubberClosed(THemRubber* band);
  void CloseRubber();
  // The pop-up menu open over the window, none between menus.
  THemPopupMenu* TrackedMenu() const { return trackedMenu_; }
  void SetTrackedMenu(THemPopupMenu* menu) { trackedMenu_ = menu; }
  // The forecast panel, made on first use: a small pop-up at the mouse
  // whose list offers the stations the thread may still be forecast to
  // (ForecastFillDestinations); its answer (wl::kSmallCtrlAnswer) names the
  // forecast's stop. The thread it was shown for.
  wl::TSmallCtrlDlg* ForecastPanel() const { return panel_.get(); }
  uint16_t ForecastPanelThread() const { return panelThread_; }
  // The point of the last press (client coordinates); the band puts it at
  // its anchor when a drag ends as a click.
  wl::TPoint DownPoint() const { return down_; }
  void SetDownPoint(wl::TPoint p) { down_ = p; }
  // The event edit of a drag: event `index` of thread `thId` of vReal
  // moved to `e` (HemMoveEvent). Without Control (or the right button)
  // the edit is the interactive one that makes a stop and a start of a
  // moved pass; with it the event is replaced within its neighbours. A
  // predicted event moved, it and those before it are kept as the
  // dispatcher planned them (kTeFixedPrediction). False when the thread
  // or the event is gone.
  bool EditDraggedEvent(uint16_t thId, int32_t index, const HemEvent& e, bool control);
  // The event of thread `thId`'s image under p, or -1.
  int32_t PickEventAt(uint16_t thId, wl::TPoint p) const { return EventAt(thId, p); }
  void SwallowNextClick() { mouseMode_ |= kMouseSwallow; }
  // The cursor over the window, chosen at each move: while a press drags
  // (state 2) by what it drags, else by the mode (probe, point-edit), else
  // the arrow (0).
  unsigned CursorFor() const;
  // The moment of the last left press on the process clock (ms); a mark
  // released within 500 ms of its press has its text edited.
  static int64_t ProcessMilliseconds();
  int64_t PressTime() const { return pressTime_; }
  void SetPressTime(int64_t ms) { pressTime_ = ms; }
  static constexpr int64_t kShortPress = 500;
  int32_t SelectedEvent() const { return selectedEvent_; }
  // The first thread painted of a vector, in vector order, whose hit
  // region holds p.
  uint16_t ThreadAt(wl::TPoint p, HemVector v = HemVector::Real) const;
  // The place and time under a point: a station event at a station's line,
  // else a haul event on the span row; false with no row there. With no
  // marked thread a time 25 to 35 seconds past the minute is taken at 24.
  bool PlaceAtPoint(wl::TPoint p, HemEvent& place) const;
  // A new thread of vReal of two events at the place under the point: at
  // a station, formed 5 seconds before the point's time and disformed at
  // it. 0 when no place is there.
  uint16_t NewPointThread(int32_t x, int32_t y);

  // The image point of event `index` of thread `thId` (an end of one of
  // its segments); none when the image has no such point.
  std::optional<wl::TPoint> EventPointById(uint16_t thId, int32_t index) const;
  // The marked thread and its event under the last right press, for the
  // special-information operations of the thread menu.
  struct SpecInfoGraphView SpecInfoView();
  // The event cursors: (thread, event index), in the order they were placed.
  const std::vector<std::pair<uint16_t, int32_t>>& EventCursors() const { return cursors_; }
  // While the event-time column is shown: the edit pane's thread's first
  // station event at `station` (fact or predicted) gets the event cursor
  // (1292, then 1293, posted) when it has a point on the graph.
  void ShowStationEvent(int32_t station);

  // The state word's keyboard-scrolling bit (no auto-scroll while set).
  void SetKeyboardScrolling(bool on) { keyboardScrolling_ = on; }
  // The redraw the next painting does before it draws: 0 none, 2 every
  // thread's picture built anew from the vectors. A kind already pending
  // stays (the pages ask for 2 after the normative threads changed).
  void RequestRedraw(int32_t kind) {
    if (pendingRedraw_ == 0) pendingRedraw_ = kind;
  }
  int32_t PendingRedraw() const { return pendingRedraw_; }

 private:
  // The park and track of an expanded station row at graph height y.
  void PlaceTrack(int32_t row, int32_t y, HemEvent& place) const;
  void RebuildModel();
  // The graph as a printout's page shows it, built for the page.
  void PaintForPage(wl::TDC& dc, const wl::TRect& rect);
  void InvalidateThread(uint16_t thId);
  void RedrawQueued();
  int32_t MarginPixels(int32_t minutes, int32_t atLeast) const;
  int32_t Width() const;
  void InvalidateCursorStrip(int32_t x);
  const HemRegion* RegionOf(uint16_t thId) const;
  const HemDrawnThread* DrawnThread(uint16_t thId) const;
  const std::vector<HemDrawnThread>& Drawn(HemVector v) const;
  // The column, while thread editing is on.
  wl::TWindow* EditPane() const;
  void PostToPane(uint32_t msg, uint16_t thread, int32_t index, wl::TPoint p);
  // The ASOUP binding's yes/no question `textId` (timed, No by default).
  bool AskAsoupBinding(uint32_t textId);
  // The event-time column shows the edit pane's thread again.
  void RefreshEditPane();
  // A dragged ASOUP thread let go on the marked train: the train takes its
  // identification (after the questions of a known train and of a thread
  // bound elsewhere).
  void DropAsoupOnTrain();
  void HoverHitTest(wl::TPoint p, unsigned keys);
  void ReleaseMarked();
  void PressOnThread(wl::TPoint p);
  // The event of `thId`'s image under p, or -1.
  int32_t EventAt(uint16_t thId, wl::TPoint p) const;
  void LeftButtonDown(wl::TPoint p, unsigned keys);
  void LeftButtonUp(wl::TPoint p);
  void RightButtonDown(wl::TPoint p, unsigned keys);
  void RightButtonUp(wl::TPoint p);
  // The marked thread when it is a train's thread of vReal (bound to a
  // unit, not a forecast), else none.
  HemThread* MarkedTrainThread() const;
  // The marked thread when it is a normative thread a forecast can follow
  // (without a unit or with one, numbered 1..999 or 6001..6999, while the
  // forecast is shown), else none.
  HemThread* MarkedForecastNorm() const;
  // The marked thread (of vReal, else of vASOUP) when its train number is
  // positive and the run's ASOUP store holds messages for its index.
  HemThread* MarkedAsoupTrain() const;
  void Highlight(uint16_t thId, bool on);
  // The marked thread in any vector, or none.
  const HemThread* MarkedAnyThread() const;
  // The pack's thread menu fitted to the thread: the candidates, the
  // sub-menus that apply, the debug items.
  void BuildThreadMenu(wl::TMenu& menu, const HemThread& t);
  // The category sub-menu of the thread's menu from the category table:
  // one command (kCategoryCommandBit | row) per top-level row without
  // sub-categories; none (the sub-menu goes) for an empty table.
  std::vector<wl::TMenuItem> CategoryItems() const;
  // The information centre can take the marked thread's index query: the
  // link is on, its exchange folder can be written, and the index has 13
  // characters.
  bool InfoCentreRequestAllowed() const;
  // The marked train's thread split at its last fact event (a pass or a
  // start) by the train's number; false when it cannot be split there.
  bool SplitMarkedByNumber();
  // The window's enabler of the command: a command it does not enable is
  // not run.
  bool CommandEnabled(unsigned id);
  // The start of the marked thread's span stop under the down point in a
  // span row, when this workstation may edit it; else -1.
  int32_t SpanStopAtDownPoint() const;
  // A span row lies under the down point: one whose stations a span record
  // joins (`joined`), else one this workstation may edit over the peer link.
  bool SpanRowUnderDownPoint(bool joined) const;
  static std::string AsoupReferenceFormat();
  void CategoryCommand(HemThread& t, unsigned id);
  void ApplyCandidate(unsigned i);
  // The forecast station command: the station list for the edit pane's thread,
  // or for a predicted thread made at the down point when there is none.
  void ForecastListCommand();
  void OpenAsoupReference();
  // The event of the editing pane's pick, when its thread has it.
  std::optional<HemEvent> PaneEvent() const;
  // The station event of the editing pane (or under the last press) in
  // the event editor; an accepted edit tells the pane.
  void EditPaneEvent();
  // The marked thread when it is a dispatcher's mark (a context mark that
  // is no child of another thread), else none.
  HemThread* MarkedContextMark() const;
  // The held mark to the place and time under p: its start event takes
  // them and it is drawn there; `moved` (when given) receives its warning
  // record with the new time and place. False when the mark has no record.
  bool MoveMarkTo(wl::TPoint p, HemWarningRecord* moved = nullptr);
  // A dragged mark's new time and place go into the warnings table, on the
  // command road, as a change of its record.
  void StoreMovedMark(const HemWarningRecord& moved);
  void ShowEvent(const HemPickRecord& record);
  void RemoveCursors(bool releaseEditPane);
  void CurrentRowChanged(int32_t row);
  wl::TRect CursorRect(wl::TPoint p) const { return {p.x - 3, p.y - 3, p.x + 4, p.y + 4}; }

  // The marks of vReal (threads of no unit): their menus, the items'
  // states and the commands (HemGraphMarks.cpp). The enabler and the
  // command answer whether the id is theirs.
  std::vector<wl::TMenuItem> MarkMenu(HemThread& t);
  bool MarkCommandEnable(wl::TCommandEnabler& ce);
  bool MarkCommand(unsigned id);
  // The marked thread when it is a warning or possession mark, else none.
  HemThread* MarkedWarningMark() const;
  // A dispatcher's mark deleted after the question: a span stop's note
  // with its stop, any other by its warning's end on the road.
  void DeleteContextMark(HemThread& t);
  // The commands at the place of the last press, with or without a marked
  // thread: a mark put there and a speed warning entered there.
  bool PlaceCommandEnable(wl::TCommandEnabler& ce);
  bool PlaceCommand(unsigned id);
  void PutMarkAt(const HemEvent& place, int32_t second);
  void EnterWarningAt(const HemEvent& place, int32_t second);
  // The commands of a marked train's speed warning.
  bool TrainWarningCommandEnable(wl::TCommandEnabler& ce);
  bool TrainWarningCommand(unsigned id);
  // The forecast is shown and its inputs (the running-time pairs) loaded.
  bool ForecastOn() const;
  wl::TSmallCtrlDlg* Panel();
  // The panel's list filled for thread t (the panel then names it).
  void FillForecastPanel(const HemThread& t);
  // The panel's answer: `accepted` or left, `control` 0 the number, 1 the
  // list. Whether the answer was the panel's to take.
  bool ForecastPanelAnswer(bool accepted, int control);
  // The forecast section of a train's menu: removed while the forecast is
  // off, else the forecast to a station names the station the panel's list offers first.
  void SetupForecastSection(wl::TMenu& menu, const HemThread& t);
  // A thread made by the forecast for a station (TF_PREDICT, two events at
  // one station) that was never extended.
  static bool FreshForecastThread(const HemThread& t);
  void RemoveThread(uint16_t thId);
  // A press opens the band in zoom mode, or in point-edit mode to drag an
  // event of the edit pane's thread; `keys` are the press's flags.
  bool OpenRubber(unsigned keys);
  bool BandWanted() const;
  // The pointer kept to the band of the station row under p.
  void ConfineToRowAt(wl::TPoint p);

  THemGlobal& graph_;
  wl::TWindow* companion_;
  std::unique_ptr<THemRubber> rubber_;
  std::unique_ptr<THemRubber> closedRubber_;
  std::unique_ptr<wl::TSmallCtrlDlg> panel_;
  uint16_t panelThread_ = 0;
  THemPopupMenu* trackedMenu_ = nullptr;  // deleted once its own handler has returned
  time_t origin_ = 0;
  int32_t pixels_ = 5;  // per 1 minute
  int32_t rememberedScale_ = 0;
  std::vector<uint16_t> queue_;
  int32_t rebuild_[3] = {2, 2, 2};  // vReal, vNorm, vASOUP
  int32_t pendingRedraw_ = 0;
  HemTimeCursor cursor_{-1, -1, 0};
  HemDrawModel model_;
  // Of model_.real, .norm and .asoup, in their order.
  std::vector<HemRegion> regions_[3];
  uint32_t mouseMode_ = 0;
  // 0 idle, 1 left down, 2 dragging, 3 left released, 4 right down
  int32_t mouseState_ = 0;
  wl::TPoint down_;
  bool buttonHeld_ = false;
  std::optional<wl::TRect> confine_;
  std::unique_ptr<wl::TInfoTip> infoTip_;
  void ShowProbeTip(wl::TPoint p);
  bool markHeld_ = false;  // a left press holds a dispatcher's mark
  int64_t pressTime_ = 0;
  int32_t selectedEvent_ = -1;
  // What each thread looked like when its image was last built.
  struct Stamp {
    int32_t events = 0;
    time_t lastMoment = 0;
    uint32_t flags = 0;
  };
  std::map<uint16_t, Stamp> stamps_;
  std::vector<std::pair<uint16_t, int32_t>> cursors_;
  int32_t lastWidth_ = 0, lastHeight_ = 0;
  bool keyboardScrolling_ = false;
  time_t savedAt_ = 0, savedOrigin_ = 0;
  int32_t savedPixels_ = 0;
  bool viewSaved_ = false;
  // Until the user moves the view, each new width shows the current moment
  // (the MDI child is placed and sized after the window is set up).
  bool viewFollowsSize_ = true;
  uint16_t TipThreadAt(wl::TPoint p) const;
  std::vector<HemIdentCandidate> candidates_;
  uint16_t tipThread_ = 0;
  int32_t zoomSheetFirst_ = -1, zoomSheetLast_ = -1;
  HemThreadTip tip_;
  unsigned proposedCategory_ = 0;
};
