// The mouse buttons of the station window (see StationMouse.h): the mouse
// cell, the button at it, what a press or release sends to the command
// sink, and the release of the held buttons.
#include "StationWindow/StationMouse.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/CommandRoad.h"
#include "Net/CommandRights.h"
#include "ModelCalls.h"
#include "Net/ModelInterface.h"
#include "Operator/OperatorDialogs.h"
#include "Se/Boards.h"
#include "Se/ObjectServices.h"
#include "StationWindow/ObjectReference.h"
#include "StationWindow/StationServices.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/Painted.h"
#include "Se/RedrawPass.h"
#include "Se/SeGlobal.h"
#include "wl/lang.h"
#include "Se/StationIdentity.h"
#include "Spy/Observers.h"
#include "Se/composition/Composition.h"
#include "StationWindow/VelStation.h"
#include "Trn_window/ShippingYards.h"
#include "Trn_window/TrnWindows.h"
#include "Tu/TelecontrolLayer.h"
#include "interlocking/ControlModes.h"
#include "platform/codepage.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/dc.h"
#include "wl/mdi.h"
#include "wl/menu.h"

namespace {

bool g_mouseControl = false;

wl::TPoint PointOf(wl::LPARAM lParam) {
  const auto packed = static_cast<uintptr_t>(lParam);
  return {static_cast<int16_t>(wl::LoWord(packed)), static_cast<int16_t>(wl::HiWord(packed))};
}

std::string NameOf(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// A button's command on the road.
void Send(CommandRoad& road, const std::string& text, int press, int source) {
  OperatorCommand c;
  c.name = text;
  c.press = press;
  c.source = source;
  road.Execute(c);
}

}  // namespace

bool MouseControlOn() { return g_mouseControl; }
void SetMouseControl(bool on) { g_mouseControl = on; }
void ReadMouseControlSetting() { g_mouseControl = ProfileReadBool("настройка", "УправлениеМышью", false); }

bool TVelStation::MouseMessage(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  const auto keys = static_cast<unsigned>(wParam);
  switch (msg) {
    case wl::WM_LBUTTONDOWN: LeftButtonDown(keys, PointOf(lParam)); return true;
    case wl::WM_LBUTTONDBLCLK: LeftDoubleClick(keys, PointOf(lParam)); return true;
    case wl::WM_LBUTTONUP: LeftButtonUp(keys, PointOf(lParam)); return true;
    case wl::WM_RBUTTONDOWN: RightButtonDown(keys, PointOf(lParam)); return true;
    case wl::WM_RBUTTONUP: RightButtonUp(keys, PointOf(lParam)); return true;
    case wl::WM_TIMER:
      if (wParam != kRepeatTimerId) return false;
      RepeatTimer();
      return true;
    default: return false;
  }
}

wl::TPoint TVelStation::CellOfPoint(wl::TPoint point) {
  wl::TWindowDC dc(*this);
  CellToWindow(*station_, dc, 0, 0);
  const wl::TPoint logical = dc.DPtoLP(point);
  // Integer division truncates toward zero: -7..7 are cell 0.
  return {logical.x / 8, logical.y / 8};
}

void TVelStation::TuSetCursor(int cursor) {
  // The code keys' cursor shows over the window (its pictures are the
  // language pack's).
  tuCursor_ = cursor;
  SetCursor(LanguageModule(), static_cast<unsigned>(cursor));
}

void TVelStation::MouseToCell(wl::TPoint point, unsigned keyFlags) {
  const wl::TPoint cell = CellOfPoint(point);
  mousePoint_ = point;
  mouseColumn_ = cell.x;
  mouseRow_ = cell.y;
  const unsigned wentDown = keyFlags & ~mouseKeys_;
  if (wentDown & wl::MK_LBUTTON) clickFlags_ |= kClickLeftPress | kClickLeftRelease;
  if (wentDown & wl::MK_RBUTTON) clickFlags_ |= kClickRightPress | kClickRightRelease;
  mouseKeys_ = keyFlags;
  const bool both = (keyFlags & (wl::MK_LBUTTON | wl::MK_RBUTTON)) == (wl::MK_LBUTTON | wl::MK_RBUTTON);
  if (both != bothButtons_) {
    bothButtons_ = both;
    clickFlags_ = 0;
    ShowPositionlessSwitches(both, *station_);
  }
}

std::string TVelStation::ButtonAtCell(int column, int row) const {
  const ButtonRecord b = ButtonRecord::FindAtCell(index_ + 1, column, row);
  return b.Empty() ? std::string() : NameOf(b.Image.BUTTON_NAME, sizeof b.Image.BUTTON_NAME);
}

uint32_t TVelStation::ObjectAtCell(int column, int row) const {
  const o_base sw(index_ + 1, column, row, 2, 4);
  if (sw.Address() != 0) return sw.Find();
  const o_spaint painted(index_ + 1, column, row, 0, 0);
  return painted.Address() != 0 ? painted.Find() : 0;
}

bool TVelStation::SendCellButton(int press) {
  if (road_.Mode() == RoadMode::FieldEquipment) {
    // The field channels take the object's name instead of the button's.
    const uint32_t address = ObjectAtCell(mouseColumn_, mouseRow_);
    if (address == 0) return false;
    Send(road_, o_base(address).FullName(), press, 0);
    DrawObjectsPass();
    return true;
  }
  const std::string name = ButtonAtCell(mouseColumn_, mouseRow_);
  if (name.empty() || FindShipYardByName(name, false)) return false;
  if (name.find('.') != std::string::npos) {
    // A link to another station: its window opens. In a composition of
    // several stations the name ends with its station character, which
    // the station's name does not have.
    const std::string base = name.substr(0, name.size() - 1);
    std::vector<StationRecord>& stations = SeGlobal().Stations();
    for (size_t i = 0; i < stations.size(); ++i) {
      const std::string station = NameOf(stations[i].StationName, sizeof stations[i].StationName);
      if (!plat::EqualNoCase1251(station, name) && !plat::EqualNoCase1251(station, base)) continue;
      if (static_cast<int>(i) != index_)
        if (wl::TMDIClient* main = SeGlobal().MainWindow())
          main->PostMessage(wl::WM_COMMAND, kCmStationWindowFirst + static_cast<unsigned>(i));
      break;
    }
    return true;
  }
  if (road_.Mode() != RoadMode::ViewOnly) {
    const int station = static_cast<unsigned char>(name.back());
    if (IsStationCommandBlocked(station, name.c_str())) return false;
    const ControlModeFilter filter = FilterControlModeCommand(name);
    if (filter == ControlModeFilter::Drop) return true;
    Send(road_, name, press, kStationWindowSource);
    if (filter == ControlModeFilter::SendAsControlModeButton) return true;
    DrawObjectsPass();
  }
  if (ExchangeMode() == Exchange::Field && press == 1 && name[0] == '=') return false;
  return name[0] != '!' && name[0] != '+' && name[0] != '-';
}

void TVelStation::ReleaseHeldButtons() {
  if (road_.Mode() == RoadMode::ViewOnly || road_.Mode() == RoadMode::FieldEquipment) return;
  const int32_t code = station_->EsrCode;
  // Copied: a command may change the table of numbers of the code.
  const std::vector<uint8_t> numbers = StationNumbersOfCode(code);
  for (const uint8_t n : numbers) {
    const std::string text = " " + std::to_string(code) + static_cast<char>(n);
    Send(road_, text, 1, kStationWindowSource);
    DrawObjectsPass();
  }
}

void TVelStation::OpenObjectReference(int column, int row, bool trace) {
  if (trace && ProfileReadBool("отладка", "ВизуализацияСостоянияОтслеживания", false)) {
    const o_spaint painted(index_ + 1, column, row, 0, 0);
    if (painted.Address() != 0 && painted.HARD_POS > 0) SpyShowTracking(static_cast<uint32_t>(painted.HARD_POS));
    return;
  }
  const uint32_t address = ObjectAtCell(column, row);
  if (address == 0) return;
  if (trace) {
    static ActionTrace objects;
    const int32_t index = o_base(address).HARD_POS;
    if (index > 0) objects.TraceObject(static_cast<uint32_t>(index));
  } else {
    // The dialog describes the current record of the element; the one
    // under the pointer is named apart when it differs.
    const recstore::DbAddr main = o_base(address).Find();
    ShowSprEcObject(this, main != 0 ? main : address, address);
  }
}

void TVelStation::LeftButtonDown(unsigned keys, wl::TPoint point) {
  // A siding's button chooses the siding and offers its menu; nothing else
  // happens.
  const wl::TPoint cell = CellOfPoint(point);
  const std::string name = ButtonAtCell(cell.x, cell.y);
  if (!name.empty() && FindShipYardByName(name, false)) {
    SetSelectedSidingKey(name.c_str());
    ShowSidingPopup(*this, name, StationNumber(), ClientToScreen(point));
    return;
  }
  LeftPress(keys, point);
}

bool TVelStation::LeftPress(unsigned keys, wl::TPoint point) {
  lastPressHandled_ = LeftPressSteps(keys, point);
  return lastPressHandled_;
}

bool TVelStation::LeftPressSteps(unsigned keys, wl::TPoint point) {
  MouseToCell(point, keys);
  if (TrainSpottingDlgOpen()) {
    if (clickFlags_ & kClickLeftPress) OnStationClick(index_ + 1, mouseColumn_, mouseRow_, (keys & wl::MK_SHIFT) != 0);
    return true;
  }
  if (!(clickFlags_ & kClickLeftPress)) return false;
  bool handled = false;
  TelecontrolLayer& layer = TelecontrolLayer::Instance();
  if (layer.Active() && (layer.Mode() & 0x20)) {
    layer.LeftButtonDown(*this, point);
    handled = true;
  }
  if (!MouseControlOn()) return handled;
  if (repeatTimer_ == 0 && SetTimer(kRepeatTimerId, kRepeatTimerPeriodMs)) repeatTimer_ = kRepeatTimerId;
  return SendCellButton(1) || handled;
}

void TVelStation::LeftButtonUp(unsigned keys, wl::TPoint point) {
  MouseToCell(point, keys);
  if (!(clickFlags_ & kClickLeftRelease)) return;
  if (!MouseControlOn()) {
    OpenObjectReference(mouseColumn_, mouseRow_, (keys & wl::MK_SHIFT) != 0);
    return;
  }
  TelecontrolLayer& layer = TelecontrolLayer::Instance();
  if (layer.Flag()) layer.LeftButtonUp(*this, point);
  ReleaseHeldButtons();
  StopRepeatTimer();
}

void TVelStation::RepeatTimer() {
  if (!MouseControlOn() || (wl::GetAsyncKeyState(wl::VK_LBUTTON) & 0x8000) != 0) return;
  // The left button came up where this window did not see it.
  ReleaseHeldButtons();
  StopRepeatTimer();
}

void TVelStation::StopRepeatTimer() {
  if (repeatTimer_ == 0) return;
  KillTimer(repeatTimer_);
  repeatTimer_ = 0;
}

void TVelStation::RightButtonDown(unsigned keys, wl::TPoint point) {
  MouseToCell(point, keys);
  if ((clickFlags_ & kClickRightPress) && MouseControlOn()) SendCellButton(0);
}

void TVelStation::RightButtonUp(unsigned keys, wl::TPoint point) {
  MouseToCell(point, keys);
  if (!(clickFlags_ & kClickRightRelease)) return;
  if (TelecontrolLayer::Instance().RightButtonUp(*this, point)) return;
  if (MouseControlOn() && SendCellButton(0)) return;
  ShowObjectMenu(*this);
}

void TVelStation::LeftDoubleClick(unsigned keys, wl::TPoint point) {
  // The window layer hands the second press of a double click over as a
  // press first, which ran the press's steps (and sent the button): their
  // answer decides here, so that nothing is sent twice.
  MouseToCell(point, keys);
  if (!HasControlRights(StationNumber())) {
    // Refused: the unit dialogs give commands, and this workstation does not
    // control the station (the run's summary reads the line).
    const std::string line = "Двойной щелчок на станции " + std::to_string(StationCode()) + " отвергнут: нет прав управления";
    DebugTrace().PrintText(line.c_str());
    DebugTrace().Flush();
    return;
  }
  if (lastPressHandled_) return;
  const o_spaint painted(index_ + 1, mouseColumn_, mouseRow_, 0, 0);
  if (painted.Address() == 0) return;
  const std::vector<recstore::DbAddr> units = UnitsOnSection(painted.Address(), 5);
  if (units.empty()) return;
  if (units.size() > 1) {
    RunTrnRadioDlg(this, StationNumber(), units);
    return;
  }
  recstore::PeRec unit{};
  if (AskModel([&] {
        return model::rpcgetDbPeRecord(static_cast<int32_t>(units[0]), static_cast<int32_t>(sizeof unit),
                                       reinterpret_cast<char*>(&unit));
      }) != 1)
    return;
  if (IsTrainUnitKind(unit.TIP_PE)) OpenTrnTrainDlg(this, units[0]);
  else OpenTrnManevrDlg(this, units[0]);
}
