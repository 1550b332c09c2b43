#pragma once
// The station window: one station of the polygon, its cell grid of icons and
// over it the station objects in their current states. At most one window
// per station: the station record names it (`Window`). The window keeps its
// view in the station record (scale, cell size, view origin) so that the
// redraw pass and the print preview reach the same values.
//
// Coordinates: a cell is 8 logical units; the window maps logical units to
// pixels with the station's scale; the view origin (`CellOffset`, in cells)
// is where grid cell (0, 0) lies in the window.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "Se/RedrawPass.h"
#include "Simulate/TimedCommandQueue.h"
#include "StationWindow/ScrollerMns.h"
#include "StationWindow/StationPopup.h"
#include "Tu/TuStationInput.h"
#include "engine/CommandRoad.h"
#include "vel/WindowStateIdentity.h"
#include "wl/printout.h"
#include "wl/rpcdialog.h"

struct StationRecord;
struct IconSet;
class CBase_Trn_DC_Setun_Win;

class TVelStation : public TRpcWindow,
                    public WindowStateIdentity,
                    public StationOverlayPainter,
                    public StationPanelHost,
                    public TuStationView,
                    public TStationPopupCommands,
                    public wl::TPrintForm {
 public:
  // The window of station index 0..count-1. An index outside, a station
  // that has a live window already, a station without icon set: fatal
  // stops of the program's own model.
  // Every operator command of the window goes on `road`, which outlives it.
  TVelStation(wl::TWindow* parent, int stationIndex, const char* title, CommandRoad& road,
              wl::TModule* module = nullptr);
  ~TVelStation() override;

  const char* GetClassName() const { return "TVelStation"; }
  void SetupWindow() override;
  void CleanupWindow() override;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  // Elements change in small places all over the picture.
  bool PaintsEachUpdateRect() const override { return true; }
  void EvSize(unsigned sizeType, const wl::TSize& size) override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

  // The control-panel extension of the station for its roles, when it has
  // one: its rectangle (logical units of the station's picture; the whole
  // window when it has none) is drawn again. False without an extension.
  bool RefreshPanelExtension() override;

  // The panels of a "Setun" station (SetunStationPanels.cpp): with panel
  // descriptions loaded, a station of kind 4 that has a description of its
  // own or is the dispatch post gets the title bar as the desk's rules say,
  // the command menu strip (not the dispatch post) and its own control
  // panel; they are docked at the bottom on every layout.
  void AttachSetunPanels();
  void DockSetunPanels();
  CBase_Trn_DC_Setun_Win* SetunMenu() const { return setunMenu_; }
  CBase_Trn_DC_Setun_Win* SetunPanel() const { return setunPanel_; }

  StationRecord& Station() const { return *station_; }
  int StationIndex() const { return index_; }
  // The station's size in cells, set by SetupWindow.
  int WidthInCells() const { return width_; }
  int HeightInCells() const { return height_; }

  // Zoom in and out in steps of 25 %, from 50 % to 1000 %.
  void ZoomIn();
  void ZoomOut();
  // The zoom dialog; true when it ended with OK (the view recomputed).
  bool ZoomDialog();
  bool ZoomDialogOpen() const { return zoomDialogOpen_; }
  // Print preview: the picture size in pixels, and the scale set as a
  // ratio (the previous scale as (percent, 100)).
  wl::TSize PictureSize() const;
  std::pair<int, int> SetScaleRatio(int numerator, int denominator);
  // The print form: the whole picture at the largest whole scale that fits
  // the window's printed size (the context's window extent), at least 1;
  // the scale of before comes back when it ends.
  void EnterPrintForm(wl::TDC& dc, const wl::TSize& area) override;
  void LeavePrintForm() override;
  void ScrollToColumn(int position);
  void ScrollToRow(int position);
  // Pages, positions and origin after a change of size or scale.
  void UpdateScrollRanges();
  // The scroller that moves the station's origin with the scroll bars.
  ScrollerMns& Scroller() { return *scroller_; }

  // ---- Mouse (StationMouse.cpp) ----
  // The client point becomes the mouse cell (the drawing mapping, then / 8
  // truncating toward zero); the key flags (MK_*) are kept, a button that
  // went down sets its click flags, and a change of the both-buttons state
  // clears them and shows or hides the switches without position.
  void MouseToCell(wl::TPoint point, unsigned keyFlags);
  // The button name at a cell of the station, empty when none (1251).
  std::string ButtonAtCell(int column, int row) const;
  // The record address of the switch at a cell, else of the painted element
  // there (the master of its state byte); 0 when none.
  uint32_t ObjectAtCell(int column, int row) const;
  // Sends the button at the mouse cell to the command sink (press 1: left
  // press; 0: right press and release); true when the click is consumed.
  bool SendCellButton(int press);
  // The numbered commands that release the held buttons of the station's
  // code, one for every station number of the code.
  void ReleaseHeldButtons();
  // The reference of the object at a cell, or its trace.
  void OpenObjectReference(int column, int row, bool trace);
  int MouseColumn() const { return mouseColumn_; }
  int MouseRow() const { return mouseRow_; }
  uint32_t ClickFlags() const { return clickFlags_; }
  bool BothButtonsDown() const { return bothButtons_; }
  bool RepeatTimerRunning() const { return repeatTimer_ != 0; }

 private:
  // The mouse messages and the repeat timer; true when handled.
  bool MouseMessage(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam);
  // The station cell under a client point.
  wl::TPoint CellOfPoint(wl::TPoint point);
  void LeftButtonDown(unsigned keys, wl::TPoint point);
  // The steps a press and a double click share; true when they handled it.
  bool LeftPress(unsigned keys, wl::TPoint point);
  bool LeftPressSteps(unsigned keys, wl::TPoint point);
  void LeftButtonUp(unsigned keys, wl::TPoint point);
  void RightButtonDown(unsigned keys, wl::TPoint point);
  void RightButtonUp(unsigned keys, wl::TPoint point);
  void RepeatTimer();
  void StopRepeatTimer();
  void LeftDoubleClick(unsigned keys, wl::TPoint point);
  wl::TPoint mousePoint_;
  bool lastPressHandled_ = false;
  int mouseColumn_ = 0, mouseRow_ = 0;
  unsigned mouseKeys_ = 0;
  uint32_t clickFlags_ = 0;
  bool bothButtons_ = false;
  unsigned repeatTimer_ = 0;
 public:
  // ---- end of the mouse ----

  // ---- Menus, keys, tooltip and commands (StationCommands.cpp) ----
  // The client point of the last mouse message.
  wl::TPoint MousePoint() const { return mousePoint_; }
  // The object under the cursor: found by the tooltip and the object menu;
  // the menu's commands and several keys act on it.
  uint32_t CurrentObject() const { return currentObject_; }
  void SetCurrentObject(uint32_t address) { currentObject_ = address; }
  // The elements or rolling units the last object menu listed (0: none);
  // a command of a unit group addresses entry id - group base.
  std::array<uint32_t, 5>& ObjectList() { return StationPopupSlots; }
  wl::TWindow* PopupOwner() override { return this; }
  CommandRoad* PopupRoad() override { return &road_; }
  // The tooltip's text for the mouse cell, composed again when the cursor
  // reached another object (empty: no tooltip).
  std::string TooltipText();
  // Keys (WM_KEYDOWN) and characters (WM_CHAR); true when handled.
  bool KeyDown(unsigned key);
  bool Character(unsigned character);
  // The menu commands on the switch under the cursor, as the road takes
  // them; their enablers are the road's dry runs of the same commands.
  OperatorCommand MenuCommand(unsigned id) const;
  void CeRoadCommand(wl::TCommandEnabler& ce);
  void CmObjectReference();
  void CmObjectWatch();
  void CmRedCapSet();
  void CmRedCapRemove();
  void CmCrankToPlus();
  void CmCrankToMinus();
  void CmSwitchMark();
  void CmSwitchUnmark();
  void CmTrainRadio();
  // The sorting park of the station's hump yard; enabled where it has one.
  void CmHumpSortingPark();
  // The siding menu's commands for the siding the click chose.
  void CmSiding(unsigned id);
  // kCmApproachTrainList + 0..3: the approaching trains list of the first to
  // fourth neighbouring station.
  void CmApproachTrainList(unsigned id);
  // The station's timetable (kCmStationTimetable).
  void CmStationTimetable();
  void CeHumpSortingPark(wl::TCommandEnabler& ce);
  // The quick fault entry for the object (not in the Latvian interface)
  // and the DU-46 journal of its fault.
  void CmFaultEntry();
  void CeFaultEntry(wl::TCommandEnabler& ce);
  // The quick fault entry on the object for the rolling unit a unit
  // submenu lists (command id - its group's base).
  void CmUnitFaultEntry(unsigned id);
  // Takes the unit of a submenu off the model, once the operator agrees;
  // the set-train dialog of a free track element.
  void CmUnitRemove(unsigned id);
  void CmSetTrain();
  // The depot dialog of the current element.
  void CmDepot();
  void CmFaultJournal();
  // The speed warning of the object, its warnings and their cancelling.
  void CmSpeedWarning();
  void CmObjectWarnings();
  void CeSpeedWarning(wl::TCommandEnabler& ce);
  void CeObjectWarnings(wl::TCommandEnabler& ce);
  void CmLogicFaults();
  // The tool bar's zoom steps; its scale toggle is always disabled and
  // shows pressed while the zoom dialog is open.
  void CmZoomIn() { ZoomIn(); }
  void CmZoomOut() { ZoomOut(); }
  void CeScaleToggle(wl::TCommandEnabler& ce);
  // The tool bar's scale button sends the zoom dialog's command with
  // itself as the control; the main menu's item of the same number (the
  // repair service) comes without one and goes on to the menu's handler.
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

 private:
  bool zoomDialogOpen_ = false;
  // The scale before the print form (numerator 0: none saved).
  int32_t printNumerator_ = 0, printDenominator_ = 0;
  void CrankThrow(TimedCommandKind kind);
  void OpenFaultEntry(uint32_t object, uint32_t unit = 0);
  std::string SwitchOfCellButton() const;
  uint32_t currentObject_ = 0;
  uint32_t tooltipObject_ = 0;
  std::string tooltipText_;
  std::string tooltipButton_;
  DECLARE_RESPONSE_TABLE(TVelStation)
 public:

  // WindowStateIdentity.
  int32_t WindowStateKind() const override;
  int32_t StationCode() const override;
  int32_t StationNumber() const override { return index_ + 1; }
  wl::TSize NaturalSize() const override { return PictureSize(); }

  // StationOverlayPainter: the station's red caps over the rectangle.
  void DrawRedCap(wl::TDC& dc, int station, const wl::TRect& rect) override;

  // TuStationView: what the telecontrol input asks of the window. The
  // cursor of the code keys is kept (TuCursor) for the window's drawing.
  int TuStationNumber() const override { return index_ + 1; }
  wl::TPoint TuMouseCell() const override { return {mouseColumn_, mouseRow_}; }
  wl::TPoint TuMouseScreenPoint() const override { return ClientToScreen(mousePoint_); }
  CommandRoad& TuRoad() override { return road_; }
  TuCodeKeyState& TuKeys() override { return tuKeys_; }
  void TuSetCursor(int cursor) override;
  void TuRefresh() override { DrawObjectsPass(); }
  wl::TWindow* TuWindow() override { return this; }
  int TuCursor() const { return tuCursor_; }

 private:
  void SetScalePercent(int percent);
  void PaintCells(wl::TDC& dc, const wl::TRect& cells);
  void ScrollAxis(int bar, int position);

  StationRecord* station_;
  int index_;
  CommandRoad& road_;
  TuCodeKeyState tuKeys_;
  int tuCursor_ = 0;
  int iconSet_ = -1;
  int width_ = 0, height_ = 0;
  std::unique_ptr<ScrollerMns> scroller_;
  bool resizeGuard_ = false;
  CBase_Trn_DC_Setun_Win* setunMenu_ = nullptr;
  CBase_Trn_DC_Setun_Win* setunPanel_ = nullptr;
};

// Draws the icon of a cell code over a run of `count` cells from the logical
// point (x, y), as the vector icon of the code and then those of its
// overlay codes, each once for the whole run, so that the picture keeps
// its edges at any zoom. False when the set has no icon for the code (an
// icon all of background has none).
bool DrawIconRun(wl::TDC& dc, const IconSet& icons, uint8_t code, int x, int y, int count);

// The station window of station index `index` (0 ..) with its title, on the
// command road of this start.
wl::TWindow* NewStationWindow(int32_t index, const char* title, CommandRoad& road);
