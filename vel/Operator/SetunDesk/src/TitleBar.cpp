// The title bar of a "Setun" workstation and the game time switch
// (SetunDesk/TitleBar.h).
#include "SetunDesk/TitleBar.h"

#include <algorithm>
#include <ctime>

#include "Layout/LayoutHardware.h"
#include "Net/StationSlices.h"
#include "Net/TeamFeature.h"
#include "Operator/SetunMonitors.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/geometry.h"
#include "wl/mdi.h"
#include "wl/menu.h"

namespace {

constexpr int kPlacesApart = 3;
constexpr unsigned kTimeTimer = 1;
// Five refreshes a second, so a text that shows seconds does not visibly lag or skip one, as it
// could with a period of a full second.
constexpr unsigned kTimePeriodMs = 200;
constexpr int kSpeedListItems = GameClock::kMaxSpeed;
constexpr uint32_t kSelEndOk = 9;  // CBN_SELENDOK
// The tool buttons after the graph button and what each asks of whom.
constexpr int kRadioButtonId = 937, kApproachButtonId = static_cast<int>(kCmApproachTrainList),
              kReconcileButtonId = 2006, kTimetableButtonId = 25, kMainMenuButtonId = 2008;

// Whether the operator sees the tool bar (one flag for the workstation).
bool g_toolBarShown = false;
// Does not own the bar. The constructor sets it and the destructor clears it, so it is null while
// no bar exists and the functions below test it before use.
CTopMenu_DC_Setun* g_titleBar = nullptr;

bool HardwareConnected() {
  return layout_hardware_kind(kLayoutQueryPanel) != 0 || layout_hardware_kind(kLayoutQueryLayout) != 0;
}

// In the other exchange modes this does nothing, so callers need not check the mode themselves.
void MarkStationsOnServer() {
  if (ExchangeMode() == Exchange::Server) MarkAllStationsChanged();
}

// The spans are half-open: edges that only touch do not overlap, so 0 to 20 and 20 to 40 give
// false.
bool Overlap(int a0, int a1, int b0, int b1) { return a0 < b1 && b0 < a1; }

// Whether `a` comes before `b` in the layout.
bool Before(const wl::TRect& a, const wl::TRect& b) {
  // Controls with no common height are in different rows, and the upper row comes first.
  if (!Overlap(a.top, a.bottom, b.top, b.bottom)) return a.bottom <= b.top;
  if (!Overlap(a.left, a.right, b.left, b.right)) return a.right <= b.left;
  // Rectangles that overlap both ways are ordered by their right edges. Overlap does not carry
  // over from one pair to the next, so this is not an ordering std::sort could be given.
  return a.right < b.right;
}

}  // namespace

// ---- The game time switch ----

void ToggleGamePause() {
  GameClock& clock = GameClock::Instance();
  // Taken before the switch, because IsPaused() gives the opposite afterwards and the trace line
  // still needs the direction.
  const bool pausing = !clock.IsPaused();
  if (pausing) clock.Pause();
  else clock.Resume();
  // Must follow the switch: the bar picks its pause or resume button from the state the clock has
  // now.
  UpdateGameTimeControls();
  const time_t now = clock.Now();
  std::tm at{};
  localtime_r(&now, &at);
  char text[16] = {};
  std::strftime(text, sizeof text, "%H:%M:%S", &at);
  DebugTrace().PrintFmt("Игровое время: %s в %s", pausing ? "пауза" : "продолжено", text);
  DebugTrace().Flush();
}

void SetGameSpeed(int32_t speed) {
  GameClock::Instance().SetSpeed(speed);
  MarkStationsOnServer();
  // The list reads the speed back from the clock, so it is refilled after the clock is set and
  // also follows a speed that was not chosen in the list.
  if (g_titleBar) g_titleBar->FillSpeedList();
}

void UpdateGameTimeControls() {
  // Copies the clock's second at once, so the model second agrees with the clock right after a
  // pause or a resume.
  CurrentModelSecond() = GameClock::Instance().Now();
  MarkStationsOnServer();
  if (g_titleBar) {
    g_titleBar->ShowToolBar();
    g_titleBar->FillSpeedList();
  }
}

// ---- Row layout ----

std::vector<size_t> TitleLayoutOrder(const std::vector<wl::TRect>& controls) {
  // Stable insertion: a control goes before the first one it comes
  // before, so equal places keep their order of collection.
  std::vector<size_t> order;
  for (size_t i = 0; i < controls.size(); ++i) {
    // When the control comes before none of those placed, find_if gives the end and the control is
    // appended.
    auto at = std::find_if(order.begin(), order.end(), [&](size_t j) { return Before(controls[i], controls[j]); });
    order.insert(at, i);
  }
  return order;
}

// Works on rectangles alone and expects them in the order of TitleLayoutOrder. The result keeps
// that order, so the caller can match rectangles to windows by index.
TitleRowLayout LayoutTitleRows(std::vector<wl::TRect> controls, const wl::TRect& client, int toggleBottom) {
  TitleRowLayout out;
  out.requiredHeight = client.bottom;
  // The widening below needs a second control; with fewer the height stays that of the client, and
  // the caller resizes nothing.
  if (controls.size() < 2) {
    out.controls = std::move(controls);
    return out;
  }
  std::vector<wl::TRect> rows{controls.front()};
  for (size_t i = 1; i < controls.size(); ++i) {
    // A row keeps the top and bottom of its first control and only its right edge grows. A control
    // that starts at or below that bottom opens the next row.
    if (controls[i].top >= rows.back().bottom) rows.push_back(controls[i]);
    else rows.back().right = std::max(rows.back().right, controls[i].right);
  }
  out.requiredHeight = std::max(client.bottom, std::max(rows.back().bottom, toggleBottom + 2));
  int shift = client.right - rows.front().right;
  // A first row that reaches past the client's right edge is compared by width instead. With a
  // client of 0 to 80 and a row of 10 to 90, -10 becomes 80 - 80 = 0 and nothing moves.
  if (shift < 0) shift = client.Width() - rows.front().Width();
  if (shift != 0) {
    // The second control absorbs the difference and the later ones, lower rows included, move by
    // it. A first row ending at 260 in a client 300 wide gives 40, so a second control of 100 to
    // 150 becomes 100 to 190.
    controls[1].right += shift;
    for (size_t i = 2; i < controls.size(); ++i) controls[i].Offset(shift, 0);
  }
  out.controls = std::move(controls);
  return out;
}

// ---- CTopMenu_DC_Setun ----

CTopMenu_DC_Setun::CTopMenu_DC_Setun(wl::TWindow* stationWindow, int32_t stationNumber, CommandRoad& road)
    : CBase_Trn_DC_Setun_Win(stationWindow, kTitlePanelName, stationNumber, road) {
  Attr.Style = wl::WS_CHILD | wl::WS_VISIBLE;
  // One bar exists at a time. Deleting the former one runs its destructor, which clears the
  // pointer before it is set to the new bar; a bar that may be replaced this way must therefore
  // come from new.
  if (g_titleBar && g_titleBar != this) delete g_titleBar;
  g_titleBar = this;
  // The tool controls take their size and place from the menu toggle, so a description without one
  // gives a bar without tools.
  if (!menuToggle_) return;
  const int w = menuToggle_->Attr.W;
  // The speed list and the pause pair are made together or not at all, which lets later code test
  // one of the pair for both.
  if (IsModelLocal()) {
    speedList = new wl::TComboBox(this, kSpeedListId, 1, 1, 2 * w, 10 * w, wl::CBS_DROPDOWNLIST);
    resume = new wl::TButton(this, kResumeButtonId, ">", 0, 0, w, w);
    stop = new wl::TButton(this, kStopButtonId, "||", 0, 0, w, w);
  }
  if (!DcSetunButtonIsOn(0)) graph = new wl::TButton(this, kGraphButtonId, "Г", 0, 0, w, w);
  // Two captions are the same letter; only the identifiers tell the radio button from the
  // timetable button.
  for (const auto& [id, text] : {std::pair{kRadioButtonId, "Р"}, std::pair{kApproachButtonId, "П"},
                                 std::pair{kReconcileButtonId, "С"}, std::pair{kTimetableButtonId, "Р"},
                                 std::pair{kMainMenuButtonId, "М"}})
    tools.push_back(new wl::TButton(this, id, text, 0, 0, w, w));
  // The places to the right of the menu toggle, 3 pixels apart.
  int x = menuToggle_->Attr.X + menuToggle_->Attr.W + kPlacesApart;
  const int y = menuToggle_->Attr.Y;
  // Moves x on only for controls that exist, so a missing one leaves no gap. With the toggle at 0
  // and w = 20, the list goes to 23, the pause pair to 66, the graph button to 89 and the first
  // tool to 112.
  const auto place = [&](wl::TWindow* c, int width) {
    c->Attr.X = x;
    c->Attr.Y = y;
    x += width + kPlacesApart;
  };
  if (speedList) place(speedList, 2 * w);
  if (resume) {
    place(resume, w);
    // Stop shares the place of resume and takes no room of its own; ShowToolBar shows one of the
    // two.
    stop->Attr.X = resume->Attr.X;
    stop->Attr.Y = y;
  }
  if (graph) place(graph, w);
  for (wl::TButton* b : tools) place(b, w);
}

CTopMenu_DC_Setun::~CTopMenu_DC_Setun() {
  // The comparison keeps a bar that is no longer the current one from clearing the pointer to its
  // successor.
  if (g_titleBar == this) g_titleBar = nullptr;
}

CTopMenu_DC_Setun* CTopMenu_DC_Setun::Current() { return g_titleBar; }

void CTopMenu_DC_Setun::SetupWindow() {
  CBase_Trn_DC_Setun_Win::SetupWindow();
  SetTimer(kTimeTimer, kTimePeriodMs);
  if (menuToggle_) {
    // Done here and not in the constructor, because both calls skip controls that have no window
    // yet.
    ShowToolBar();
    FillSpeedList();
  }
  RefreshTexts();
  RefreshRouteButtons();
}

void CTopMenu_DC_Setun::ShowToolBar() {
  std::vector<wl::TWindow*> all{speedList, resume, stop, graph};
  all.insert(all.end(), tools.begin(), tools.end());
  for (wl::TWindow* c : all)
    if (c && c->IsWindow()) c->Show(g_toolBarShown ? wl::SW_SHOW : wl::SW_HIDE);
  // The loop above has shown both buttons of the pair, so when the bar is visible one of them must
  // be hidden again.
  if (!g_toolBarShown || !resume || !resume->IsWindow()) return;
  const bool paused = GameClock::Instance().IsPaused();
  stop->Show(paused ? wl::SW_HIDE : wl::SW_SHOW);
  resume->Show(paused ? wl::SW_SHOW : wl::SW_HIDE);
  TraceScreenPlace(kTitlePanelName, paused ? "кнопка продолжения" : "кнопка паузы",
                   paused ? kResumeButtonId : kStopButtonId, paused ? resume : stop);
  // A workstation that drives a layout or a panel may not stop the time.
  stop->EnableWindow(!HardwareConnected());
}

void CTopMenu_DC_Setun::FillSpeedList() {
  if (!speedList || !speedList->IsWindow()) return;
  // The list is refilled after each change of speed or pause; without clearing, its items would
  // pile up.
  speedList->ClearList();
  for (int speed = 1; speed <= kSpeedListItems; ++speed) {
    const int at = speedList->AddString(std::to_string(speed).c_str());
    speedList->SetItemData(at, speed);
  }
  // Speeds start at 1 and indexes at 0, so speed 3 selects item 2.
  speedList->SetSelIndex(GameClock::Instance().RunningSpeed() - 1);
}

void CTopMenu_DC_Setun::SpeedChosen() {
  const int at = speedList->GetSelIndex();
  // No selection gives 0, which fails the range check, and the refill below then puts the running
  // speed back in the list.
  const intptr_t speed = at >= 0 ? speedList->GetItemData(at) : 0;
  if (speed >= 1 && speed <= GameClock::kMaxSpeed) {
    SetGameSpeed(static_cast<int32_t>(speed));
    if (GetParent()) GetParent()->SetFocus();
    return;
  }
  FillSpeedList();
}

wl::LRESULT CTopMenu_DC_Setun::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  const auto post = [](wl::TWindow* to, unsigned command) {
    if (to) to->PostMessage(wl::WM_COMMAND, command, 0);
  };
  const int at = static_cast<int>(id);
  // Must come before the test for a nonzero code, which would hand the choice to the base class.
  if (at == kSpeedListId && notifyCode == kSelEndOk) {
    SpeedChosen();
    return 0;
  }
  if (notifyCode != 0) return CBase_Trn_DC_Setun_Win::EvCommand(id, control, notifyCode);
  GameClock& clock = GameClock::Instance();
  switch (at) {
    case kMenuToggleButtonId:
      g_toolBarShown = !g_toolBarShown;
      ShowToolBar();
      return 0;
    case kStopButtonId:
      // ToggleGamePause only flips the state, so without this check a press of stop in a paused
      // game would resume it.
      if (!clock.IsPaused()) ToggleGamePause();
      ShowToolBar();
      return 0;
    case kResumeButtonId:
      if (clock.IsPaused()) ToggleGamePause();
      ShowToolBar();
      return 0;
    case kReconcileButtonId: post(SetunMainWindow(), kCmFaultReconcile); return 0;
    case kApproachButtonId: post(GetParent(), kCmApproachTrainList); return 0;
    case kTimetableButtonId: post(GetParent(), kCmStationTimetable); return 0;
    case kRadioButtonId: post(GetParent(), kCmTrainRadio); return 0;
    case kGraphButtonId: post(SetunMainWindow(), kCmTrainGraphWindow); return 0;
    case kMainMenuButtonId: {
      // The application's main menu pops up at the pointer, owned by the
      // main frame, which takes the command chosen.
      auto* frame = dynamic_cast<wl::TMDIFrame*>(SetunMainWindow());
      // The cast gives null when there is no main window or it is not an MDI frame, and the press
      // then does nothing.
      if (frame && frame->GetMenu()) wl::TrackPopupMenu(frame->GetMenu()->Items(), *frame, ScreenFacts().CursorPos());
      return 0;
    }
    default: return CBase_Trn_DC_Setun_Win::EvCommand(id, control, notifyCode);
  }
}

void CTopMenu_DC_Setun::EvTimer(unsigned timerId) {
  CBase_Trn_DC_Setun_Win::EvTimer(timerId);
  if (timerId == kTimeTimer) RefreshTexts();
}

void CTopMenu_DC_Setun::DockTitleBar() {
  wl::TWindow* parent = GetParent();
  if (!parent || !IsWindow()) return;
  const wl::TRect client = parent->GetClientRect();
  MoveWindow(wl::TRect(client.left, 0, client.right, PanelHeight() + 2), true);
  // Follows the move, because the rows are fitted to the width the bar has just been given.
  LayoutRows();
  TraceScreenPlace(kTitlePanelName, "кнопка меню", kMenuToggleButtonId, menuToggle_);
}

void CTopMenu_DC_Setun::LayoutRows() {
  if (!IsWindow() || rowHeight_ == 0) return;
  // Negative means the controls are not collected yet, zero that there is nothing to lay out. The
  // order is taken once, from the described places, so later moves cannot change it.
  if (rowHeight_ < 0) {
    std::vector<wl::TWindow*> collected(texts_.begin(), texts_.end());
    collected.insert(collected.end(), routeButtons_.begin(), routeButtons_.end());
    std::vector<wl::TRect> rects;
    for (wl::TWindow* c : collected) rects.push_back({c->Attr.X, c->Attr.Y, c->Attr.X + c->Attr.W, c->Attr.Y + c->Attr.H});
    for (size_t i : TitleLayoutOrder(rects)) order_.push_back(collected[i]);
    rowHeight_ = !routeButtons_.empty() ? routeButtons_.front()->Attr.H : !texts_.empty() ? texts_.front()->Attr.H : 0;
    if (rowHeight_ == 0) return;
  }
  std::vector<wl::TRect> rects;
  for (wl::TWindow* c : order_) {
    // Starts from the present places, so docking again at the same width gives a shift of 0 and a
    // wider parent adds only the difference.
    const wl::TRect r = c->GetWindowRect();
    const wl::TPoint topLeft = ScreenToClient(r.TopLeft());
    rects.push_back(wl::TRect(topLeft, r.Size()));
  }
  const int toggleBottom = menuToggle_ ? menuToggle_->Attr.Y + menuToggle_->Attr.H : 0;
  const wl::TRect client = GetClientRect();
  const TitleRowLayout layout = LayoutTitleRows(rects, client, toggleBottom);
  if (layout.requiredHeight > client.bottom) {
    const wl::TRect mine = GetWindowRect();
    const wl::TPoint at = GetParent()->ScreenToClient(mine.TopLeft());
    // Adds only the missing client height, so the bar's borders are kept: a client of 30 that
    // needs 44 makes the window 14 taller. The place is in the parent's coordinates, as a child
    // window's move expects.
    MoveWindow(wl::TRect(at.x, at.y, at.x + mine.Width(), at.y + mine.Height() + layout.requiredHeight - client.bottom));
  }
  for (size_t i = 0; i < order_.size(); ++i)
    if (layout.controls[i] != rects[i]) order_[i]->MoveWindow(layout.controls[i], true);
}
