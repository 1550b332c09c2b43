// The main tool bar and the dockable bar that remembers its edge.
#include "frame/ToolBar.h"

#include <cstring>

#include "Hem/HemGlobal.h"
#include "Layout/LayoutHardware.h"
#include "Net/NetShell.h"
#include "Net/TeamFeature.h"
#include "Se/SeGlobal.h"
#include "platform/registry.h"
#include "qzlib/GameClock.h"
#include "shell/CommandLine.h"
#include "shell/ShellSettings.h"
#include "Tu/TuToolBar.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

using namespace wl;

namespace {

// Builds the main tool bar from a set of facts about the workstation and lays real controls over
// some of its gadgets: a scale button, a pause button and a speed box. The gadgets reserve the
// space, and the Place methods move the controls onto them and show or hide them by clock state
// and active window. IdleAction compares the last shown states with the present ones and places
// again what has changed. The bar's edge is saved in the user's registry key on each docking and
// read back when the bar is built. This pointer gives the free functions below the current bar; it
// is null while there is none.
CVelToolBar* g_toolBar = nullptr;

constexpr const char* kToolBarSubkey = "\\ToolBar";
constexpr int kControlSide = 10;  // the controls' size before they are placed
constexpr int kSpeedBoxWidth = 52;  // room for "10" and the box's arrow

std::unique_ptr<TButtonGadget> Button(unsigned glyph, unsigned id,
                                      TButtonGadget::TType type = TButtonGadget::Command) {
  return std::make_unique<TLangButton>(glyph, id, type, true);
}
// A button whose glyph has its command's number.
std::unique_ptr<TButtonGadget> Button(unsigned id, TButtonGadget::TType type = TButtonGadget::Command) {
  return Button(id, id, type);
}

// The active MDI child of the bar's frame, or none.
TMDIChild* ActiveChild(const TWindow& bar) {
  // A bar whose parent is not an MDI frame simply has no active child.
  auto* frame = dynamic_cast<TMDIFrame*>(bar.GetParent());
  TMDIClient* client = frame ? frame->GetClientWindow() : nullptr;
  return client ? client->GetActiveMDIChild() : nullptr;
}

void PlaceControl(TWindow* control, const TRect& over) {
  // An empty rectangle is ignored, so the control keeps its last place.
  if (!control || over.IsEmpty()) return;
  control->MoveWindow(over, true);
}

bool LayoutConnected() { return layout_hardware_kind(kLayoutQueryLayout) != 0; }

}  // namespace

TSmartDockableControlBar::TSmartDockableControlBar(const char* subkey, TWindow* parent, const TFont* font,
                                                   TModule* module)
    : TDockableControlBar(parent, font, module), key_(std::string(kVelUserKey) + (subkey ? subkey : "")) {
  plat::RegKey key;
  // If the key can be neither opened nor created, savedEdge_ keeps its initial value and the bar
  // still works.
  if (plat::RegKey::Create(plat::RegHive::CurrentUser, key_, key) != plat::RegOk) return;
  plat::RegValue value;
  // EvDocked stores the edge as a four-byte number, low byte first, so edge 2 is held as 2, 0, 0,
  // 0 and the first byte is enough. A value of another length is ignored.
  if (key.QueryValue("EdgeSlip", value) == plat::RegOk && value.data.size() == 4)
    savedEdge_ = static_cast<unsigned char>(value.data[0]);
}

bool TSmartDockableControlBar::EvDocked(TAbsLocation edge) {
  savedEdge_ = edge;
  plat::RegKey key;
  if (plat::RegKey::Create(plat::RegHive::CurrentUser, key_, key) == plat::RegOk)
    key.SetDword("EdgeSlip", static_cast<uint32_t>(edge));
  return true;
}

ToolBarFacts CurrentToolBarFacts() {
  ToolBarFacts f;
  f.displayStart = ViewOnlyStart();
  f.languageName = Settings().LanguageName();
  f.graphSheetSet = Settings().GraphSheetSet();
  f.printObjectNames = PrintObjNamesSetting();
  const int team = CurrentTeamMode().Mode;
  // The main window is built before the exchange is set up: a simulator is
  // what the settings make of this workstation.
  const bool simulator = IsSimulatorMode() || Settings().Simulation() != SimulationSetting::None;
  // Mode 3 gets the clock gadgets in any case. A simulator gets them too unless its mode is 2.
  f.clockGadgets = team == 3 || (simulator && team != 2);
  return f;
}

// The facts decide which gadgets exist at all, so scaleButton_ is always created, but pauseButton_
// and speedBox_ only with the clock gadgets; later methods test them for null. The controls start
// at a token size, because the gadgets have no final bounds yet. Insertion order is the order on
// the bar.
CVelToolBar::CVelToolBar(TWindow* frame, const ToolBarFacts& f, TModule* module)
    : TSmartDockableControlBar(kToolBarSubkey, frame, nullptr, module) {
  const bool cycle = !f.displayStart;
  if (f.languageName == "русский" || f.languageName == "латышский") Insert(Button(kCmSwitchLanguage));
  if (cycle) {
    Insert(Button(kCmUndo));
    InsertSeparator();
    InsertSeparator();
    if (f.graphSheetSet) {
      Insert(Button(8, kCmFreeEdit));
      Insert(Button(444, kCmEditThreads, TButtonGadget::NonExclusive));
    }
    Insert(Button(kCmStationInput, TButtonGadget::NonExclusive));
    InsertSeparator();
  }
  if (f.printObjectNames) Insert(Button(kCmPrint));
  Insert(Button(kCmPrintPreview));
  InsertSeparator();
  if (cycle) {
    Insert(Button(500, kCmDutyShift));
    Insert(Button(26, kCmDispatcherOrder));
    Insert(Button(25, kCmStationTimetable));
    InsertSeparator();
  }
  Insert(Button(445, kCmScale, TButtonGadget::NonExclusive));
  scaleButton_ = new TButton(this, static_cast<int>(kCtlScaleButton), "", 1, 1, kControlSide, kControlSide);
  if (cycle) {
    Insert(Button(17, kCmZoomIn));
    Insert(Button(18, kCmZoomOut));
    InsertSeparator();
    Insert(Button(928, kCmCommandQueue));
  }
  Insert(Button(937, kCmTrainRadio));
  if (f.clockGadgets) {
    InsertSeparator();
    Insert(Button(11810, kCmPause));
    pauseButton_ = new TButton(this, static_cast<int>(kCmPause), "", 1, 1, kControlSide, kControlSide);
    Insert(Button(kCmSpeedBoxPlace), kSpeedBoxWidth);
    speedBox_ = new TComboBox(this, static_cast<int>(kCtlSpeedBox), 100, 0, kControlSide, kControlSide);
  }
  g_toolBar = this;
}

CVelToolBar::~CVelToolBar() {
  // If a newer bar has already registered itself, destroying an older one must not clear the newer
  // one's registration.
  if (g_toolBar == this) {
    g_toolBar = nullptr;
    SetTuToolBar(nullptr);
  }
}

std::string CVelToolBar::GadgetHint(unsigned id) { return ResourceText(id).narrow; }

void CVelToolBar::SetupWindow() {
  TSmartDockableControlBar::SetupWindow();
  SetCaption(ResourceText(kTextToolBarCaption).narrow);
  // The glyph buttons show their pictures of the language pack.
  for (auto [button, glyph] : {std::pair{scaleButton_, 445u}, std::pair{pauseButton_, 9105u}}) {
    if (!button) continue;
    // This button is never put on the bar; it is built just to obtain the picture for the glyph
    // number.
    TLangButton picture(glyph, button->GetId());
    button->SetGlyph(picture.GetGlyphDib().get());
  }
  if (speedBox_)
    for (int speed = 1; speed <= GameClock::kMaxSpeed; ++speed) speedBox_->AddString(std::to_string(speed).c_str());
  PlaceAll();
}

void CVelToolBar::EvSize(unsigned sizeType, const TSize& size) {
  TSmartDockableControlBar::EvSize(sizeType, size);
  PlaceAll();
}

void CVelToolBar::PlaceAll() {
  // -1 differs from any real state. A Place method that returns early, for example before its
  // window exists, leaves it there, and IdleAction then calls that method again.
  shownSpeed_ = shownPause_ = shownScale_ = -1;
  PlaceSpeedBox();
  PlacePauseButton();
  PlaceScaleButton();
}

void CVelToolBar::PlaceSpeedBox() {
  if (!speedBox_ || !speedBox_->IsWindow() || !GadgetWithId(kCmSpeedBoxPlace)) return;
  // The toolkit's drop-down list opens at its own height: the box keeps the
  // gadget's.
  PlaceControl(speedBox_, GadgetBounds(kCmSpeedBoxPlace));
  const int speed = GameClock::Instance().Speed();
  // Speed 3 selects index 2. A speed outside the list selects nothing, so the box does not show a
  // wrong number.
  speedBox_->SetSelIndex(speed >= 1 && speed <= GameClock::kMaxSpeed ? speed - 1 : -1);
  shownSpeed_ = speed;
}

void CVelToolBar::PlacePauseButton() {
  if (!pauseButton_ || !pauseButton_->IsWindow() || !GadgetWithId(kCmPause)) return;
  PlaceControl(pauseButton_, GadgetBounds(kCmPause));
  const bool paused = GameClock::Instance().IsPaused();
  // While the clock is paused the button is hidden, which uncovers the gadget beneath it. It is
  // shown again when the clock runs, but disabled if a layout is connected.
  if (paused) {
    pauseButton_->Show(SW_HIDE);
  } else {
    pauseButton_->Show(SW_SHOW);
    pauseButton_->EnableWindow(!LayoutConnected());
  }
  shownPause_ = paused ? 1 : 0;
}

void CVelToolBar::PlaceScaleButton() {
  if (!scaleButton_ || !scaleButton_->IsWindow() || !GadgetWithId(kCmScale)) return;
  PlaceControl(scaleButton_, GadgetBounds(kCmScale));
  TMDIChild* child = ActiveChild(*this);
  // The test for a layout window comes before the comparison, so a child without a client window
  // is not mistaken for the graph when both pointers are null.
  const bool graph = child && HEM_global().layoutWindow && child->GetClientWindow() == HEM_global().layoutWindow;
  // Over the train graph the toggle underneath shows and its command goes
  // to the MDI client.
  scaleButton_->Show(graph ? SW_HIDE : SW_SHOW);
  shownScale_ = graph ? 1 : 0;
}

bool CVelToolBar::IdleAction(long idleCount) {
  bool more = TSmartDockableControlBar::IdleAction(idleCount);
  // Without a window there is nothing to place, and the base class's answer is passed on
  // unchanged.
  if (!IsWindow()) return more;
  // The placements follow the clock and the active child: placed again
  // when what they show has changed.
  if (speedBox_ && GameClock::Instance().Speed() != shownSpeed_) PlaceSpeedBox();
  if (pauseButton_ && (GameClock::Instance().IsPaused() ? 1 : 0) != shownPause_) PlacePauseButton();
  if (scaleButton_) {
    TMDIChild* child = ActiveChild(*this);
    // This must stay the same test as in PlaceScaleButton; if they differed, the button would be
    // placed again on every idle call.
    const bool graph = child && HEM_global().layoutWindow && child->GetClientWindow() == HEM_global().layoutWindow;
    if ((graph ? 1 : 0) != shownScale_) PlaceScaleButton();
  }
  return more;
}

LRESULT CVelToolBar::EvCommand(unsigned id, THandle control, unsigned notifyCode) {
  // A control handle marks a notification from one of the child controls. Commands without one go
  // straight to the base class.
  if (control != kNoHandle) {
    if (id == kCtlScaleButton) {
      // The active window opens its scale dialog; the button is named as
      // the sender, so that a station window tells it from the main menu's
      // item of the same number.
      if (TMDIChild* child = ActiveChild(*this); child && child->GetClientWindow())
        child->GetClientWindow()->PostMessage(WM_COMMAND, MakeWParam(static_cast<uint16_t>(kCmZoomDialog), BN_CLICKED),
                                              static_cast<LPARAM>(scaleButton_->GetHandle()));
      return 0;
    }
    if (id == kCmPause) {
      // As the gadget underneath: the menu's pause command.
      if (GetParent()) GetParent()->PostMessage(WM_COMMAND, MakeWParam(static_cast<uint16_t>(kCmPause), 0), 0);
      return 0;
    }
    if (id == kCtlSpeedBox && notifyCode == CBN_SELCHANGE && speedBox_) {
      // With nothing selected the index is -1, which gives speed 0 and is rejected below.
      const int speed = speedBox_->GetSelIndex() + 1;
      if (speed >= 1 && speed <= GameClock::kMaxSpeed) {
        GameClock::Instance().SetSpeed(speed);
        // The focus goes back to the active window, so that the keyboard does not keep changing
        // the speed.
        if (TMDIChild* child = ActiveChild(*this); child && child->GetClientWindow())
          child->GetClientWindow()->SetFocus();
      }
      // The box is set again from the clock, so it shows the speed in force even if the choice was
      // rejected.
      PlaceSpeedBox();
      return 0;
    }
  }
  return TSmartDockableControlBar::EvCommand(id, control, notifyCode);
}

CVelToolBar* VelToolBar() { return g_toolBar; }

CVelToolBar* BuildToolBar(TDecoratedMDIFrame& frame, const ToolBarFacts& facts, TModule* module) {
  auto* bar = new CVelToolBar(&frame, facts, module);
  bar->Attr.Style &= ~WS_VISIBLE;  // shown once docked
  plat::RegKey key;
  if (plat::RegKey::Open(plat::RegHive::CurrentUser, std::string(kVelUserKey) + kToolBarSubkey, key) != plat::RegOk)
    return bar;  // neither docked nor shown
  // The bar is shown unless the stored value says otherwise. Only its first byte counts, and it is
  // compared with the character '1'.
  std::string shown = "1";
  plat::RegValue value;
  if (key.QueryValue("ToolBarShow", value) == plat::RegOk && !value.data.empty())
    shown = std::string(1, static_cast<char>(value.data[0]));
  // A stored edge that is none of the four docks at the top.
  const unsigned saved = bar->SavedEdge();
  const auto edge = saved >= alTop && saved <= alRight ? static_cast<TAbsLocation>(saved) : alTop;
  if (shown[0] == '1') {
    bar->Attr.Style |= WS_VISIBLE;
    bar->DockAt(edge);
  } else {
    bar->Attr.Style &= ~WS_VISIBLE;
    // A hidden bar is inserted without docking, so its direction has to be set here: vertical for
    // the left and right edges.
    bar->SetVertical(edge == alLeft || edge == alRight);
    frame.Insert(*bar, edge == alBottom  ? TDecoratedMDIFrame::Bottom
                       : edge == alLeft  ? TDecoratedMDIFrame::Left
                       : edge == alRight ? TDecoratedMDIFrame::Right
                                         : TDecoratedMDIFrame::Top);
  }
  return bar;
}

bool ToolBarVisible() { return g_toolBar && g_toolBar->IsWindow() && g_toolBar->IsWindowVisible(); }

void ShowToolBar(bool show) {
  if (!g_toolBar) return;
  if (show) {
    // The visible style is set before docking, so the bar is also shown if its window does not
    // exist yet. Docking at the current edge puts it back where it was.
    g_toolBar->Attr.Style |= WS_VISIBLE;
    if (g_toolBar->IsWindow()) g_toolBar->Show(SW_SHOW);
    g_toolBar->DockAt(g_toolBar->Edge());
    return;
  }
  if (g_toolBar->IsWindow()) g_toolBar->Show(SW_HIDE);
  // Hiding the window alone would leave its strip empty; the new layout gives the space back to
  // the frame's client area.
  if (auto* frame = dynamic_cast<TDecoratedMDIFrame*>(g_toolBar->GetParent())) frame->Layout();
}
