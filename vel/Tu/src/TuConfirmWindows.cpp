// The telecontrol confirmation and wait windows (see TuConfirmWindows.h).
#include "Tu/TuConfirmWindows.h"

#include <cstring>

#include "Se/ModelMemory.h"
#include "Tu/TuSeparationWait.h"
#include "Tu/TuSystem.h"
#include "Tu/TuWindowServices.h"
#include "Tu/TuWindows.h"
#include "vel/CommandIds.h"
#include "wl/geometry.h"
#include "wl/lang.h"

namespace {

constexpr int kCommandTextPlace = 105;

}  // namespace

void CopyTuField(char* field, size_t size, const char* text) {
  if (size == 0) return;
  const size_t n = text ? strnlen(text, size - 1) : 0;
  if (n) std::memcpy(field, text, n);
  std::memset(field + n, 0, size - n);
}

int NevaWindowMode(const char* text) {
  if (!text) return 0;
  if (std::strchr(text, '\xB7')) return 1;
  if (std::strchr(text, '\x95')) return 2;
  return 0;
}

int NevaWindowResult(int mode, int control) {
  static constexpr int kResults[3][3] = {{10, 30, 20}, {10, 40, 50}, {60, 70, 80}};
  const int column = control == 101 ? 0 : control == 102 ? 1 : control == 10 ? 2 : -1;
  if (mode < 0 || mode > 2 || column < 0) return 0;
  return kResults[mode][column];
}

std::string ShownTuCommandText(const char* text) {
  std::string shown = text ? text : "";
  if (!shown.empty()) {
    const char last = shown.back();
    if (last == 'd' || last == '\x95' || last == '\xB0' || last == '\xB7') shown.pop_back();
  }
  return shown;
}

bool TuLampReached(uint8_t state, uint8_t expected) { return ((state ^ expected) & 0x93) == 0; }

bool TuWaitPollDue(TuSystem& system, std::chrono::steady_clock::time_point now) {
  if (system.lastWaitPoll && now - *system.lastWaitPoll < std::chrono::milliseconds(300)) return false;
  system.lastWaitPoll = now;
  return true;
}

// The base of the kind windows.

TU_Base_Window::TU_Base_Window(wl::TWindow* parent, wl::TPoint position, const char* caption, const char* text,
                               const TuCommand& command, int templateId, wl::TModule* module)
    : TRpcDialog(parent, templateId, module), command_(command), position_(position), text_(text ? text : ""),
      caption_(caption ? caption : "") {}

void TU_Base_Window::SetupWindow() {
  TRpcDialog::SetupWindow();
  SetCaption(caption_.c_str());
  const wl::TRect r = GetWindowRect();
  position_ = PlaceWindowNearPoint(r.Width(), r.Height(), position_);
  // Placed inside the work area of the monitor under the point, next to it
  // (the base's keep-on-screen would put the corner on the cursor instead).
  MoveWindow(wl::TRect(position_, r.Size()));
}

void TU_Base_Window::Destroy(int retVal) { TRpcDialog::Destroy(retVal == wl::IDCANCEL ? 0 : retVal); }

void TU_Base_Window::ShowCommandText() {
  if (wl::TWindow* place = GetDlgItem(kCommandTextPlace)) place->SetCaption(ShownTuCommandText(text_.c_str()).c_str());
}

void TU_Base_Window::SetButtonText(int id, uint32_t textId) {
  if (wl::TWindow* button = GetDlgItem(id)) button->SetCaption(ResourceText(textId).narrow);
}

void TU_Base_Window::ShowButton(int id) {
  if (wl::TWindow* button = GetDlgItem(id)) button->Show(wl::SW_SHOW);
}

void TU_Base_Window::EnableButton(int id, bool on) {
  if (wl::TWindow* button = GetDlgItem(id)) button->EnableWindow(on);
}

// The kind windows.

DEFINE_RESPONSE_TABLE1(TU_Confirm_Window, TU_Base_Window, wl::EvCommand(101, &TU_Confirm_Window::Cm101))

void TU_Confirm_Window::SetupWindow() {
  TU_Base_Window::SetupWindow();
  ShowCommandText();
  SetButtonText(101, kTextTuConfirmGo);
}

DEFINE_RESPONSE_TABLE1(TU_Don_Window, TU_Base_Window, wl::EvCommand(101, &TU_Don_Window::Cm101),
                       wl::EvCommand(102, &TU_Don_Window::Cm102))

void TU_Don_Window::SetupWindow() {
  TU_Base_Window::SetupWindow();
  ShowCommandText();
  char companion[10] = {'\xAF'};
  std::memcpy(companion + 1, command_.name, sizeof command_.name);
  TuCommand found{};
  if (FindTuCommandByName(companion, found, TheTuSystem().CurrentCommands()) == 1) {
    SetButtonText(101, kTextTuDonSingle);
    SetButtonText(102, kTextTuDonDouble);
    ShowButton(102);
  }
}

DEFINE_RESPONSE_TABLE1(TU_Neva_Window, TU_Base_Window, wl::EvCommandAndId(101, &TU_Neva_Window::CmButton),
                       wl::EvCommandAndId(102, &TU_Neva_Window::CmButton),
                       wl::EvCommandAndId(10, &TU_Neva_Window::CmButton))

void TU_Neva_Window::SetupWindow() {
  TU_Base_Window::SetupWindow();
  ShowCommandText();
  mode_ = NevaWindowMode(text_.c_str());
  if (mode_ != 0) {
    const uint32_t first = mode_ == 1 ? kTextTuNevaMode1 : kTextTuNevaMode2;
    SetButtonText(101, first);
    SetButtonText(102, first + 1);
    SetButtonText(10, first + 2);
    ShowButton(102);
    ShowButton(10);
    return;
  }
  SetButtonText(101, kTextTuNevaRoute);
  const bool subCommandsFirst = command_.subCommands[0][0] == 0 || command_.order == 1;
  if (!subCommandsFirst) return;
  if (!TheTuSystem().noBlockSignal) {
    SetButtonText(102, kTextTuNevaRoute + 1);
    ShowButton(102);
    SetButtonText(10, kTextTuNevaRoute + 2);
    ShowButton(10);
  } else {
    SetButtonText(102, kTextTuNevaRoute + 3);
    ShowButton(102);
  }
}

DEFINE_RESPONSE_TABLE1(TU_Trakt_Window, TU_Base_Window, wl::EvCommand(101, &TU_Trakt_Window::Cm101))

void TU_Trakt_Window::SetupWindow() {
  TU_Base_Window::SetupWindow();
  ShowCommandText();
}

// The responsible-command window.

DEFINE_RESPONSE_TABLE1(TU_OtwCommTU, TRpcDialog, wl::EvCommand(101, &TU_OtwCommTU::Cm101))

TU_OtwCommTU::TU_OtwCommTU(wl::TWindow* parent, wl::TPoint position, const TuCommand& command, const char* text,
                           const TuStationEntry& station, int templateId, wl::TModule* module)
    : TRpcDialog(parent, templateId, module), command_(command), position_(position) {
  char name[sizeof station.name + 1] = {};
  std::memcpy(name, station.name, sizeof station.name);
  CopyTuField(stationName_, sizeof stationName_, name);
  CopyTuField(commandText_, sizeof commandText_, text);
}

void TU_OtwCommTU::SetupWindow() {
  TRpcDialog::SetupWindow();
  // The pack's text takes the station's name in place of its "%s"; it is
  // not used as a format, so a pack's other directives stay plain text.
  std::string caption = ResourceText(kTextTuResponsibleCaption).narrow;
  if (const size_t at = caption.find("%s"); at != std::string::npos) caption.replace(at, 2, stationName_);
  SetCaption(caption.c_str());
  if (wl::TWindow* place = GetDlgItem(kCommandTextPlace)) place->SetCaption(commandText_);
  if (wl::TWindow* button = GetDlgItem(101)) button->EnableWindow(true);
  const wl::TRect r = GetWindowRect();
  position_ = PlaceWindowNearPoint(r.Width(), r.Height(), position_);
  // Placed inside the work area of the monitor under the point, next to it
  // (the base's keep-on-screen would put the corner on the cursor instead).
  MoveWindow(wl::TRect(position_, r.Size()));
}

void TU_OtwCommTU::Destroy(int retVal) { TRpcDialog::Destroy(retVal == wl::IDCANCEL ? 0 : retVal); }

// The wait window.

DEFINE_RESPONSE_TABLE1(TU_SepaWait, TRpcDialog, wl::EvCommand(wl::IDCANCEL, &TU_SepaWait::CmCancelWait))

TU_SepaWait::TU_SepaWait(wl::TWindow* parent, int16_t lampIndex, uint8_t expected, const char* text, int templateId,
                         wl::TModule* module)
    : TRpcDialog(parent, templateId, module), text_(text ? text : ""), lampIndex_(lampIndex), expected_(expected) {}

void TU_SepaWait::SetupWindow() {
  TRpcDialog::SetupWindow();
  if (wl::TWindow* edit = GetDlgItem(kCommandTextPlace)) edit->SetCaption(text_);
  CentreWindowOnScreen(this);
}

void TU_SepaWait::CloseWindow(int) { Destroy(2); }

bool TU_SepaWait::IdleAction(long) {
  if (!TuWaitPollDue(TheTuSystem(), std::chrono::steady_clock::now())) return true;
  ModelMemory& memory = ModelMemory::Instance();
  const uint8_t state = memory.Contains(lampIndex_) ? memory.Live()[size_t(lampIndex_)] : 0;
  if (!TuLampReached(state, expected_)) return true;
  Destroy(1);
  return false;
}

// The entries through which the input opens these windows.

int RunTuConfirmWindow(int which, wl::TWindow* parent, wl::TPoint point, const char* title, const char* name,
                       const TuCommand& record) {
  switch (which) {
    case 2: return TU_Neva_Window(parent, point, title, name, record).Execute();
    case 3: return TU_Don_Window(parent, point, title, name, record).Execute();
    case 4: return TU_Trakt_Window(parent, point, title, name, record).Execute();
    default: return TU_Confirm_Window(parent, point, title, name, record).Execute();
  }
}

int RunTuResponsibleWindow(const TuCommand& record, const char* name, int32_t) {
  return TU_OtwCommTU(nullptr, ScreenFacts().CursorPos(), record, name, TheTuSystem().current).Execute() == 101 ? 1 : 0;
}

int RunSeparationWait(int16_t lampIndex, uint8_t expected, const char* text) {
  return TU_SepaWait(nullptr, lampIndex, expected, text).Execute();
}
