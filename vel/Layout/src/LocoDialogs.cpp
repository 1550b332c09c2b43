// The locomotive calibration and the command line to the layout's
// hardware.
#include "Layout/LocoDialogs.h"

#include "Layout/Modbus.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "Layout/LayoutElements.h"
#include "Layout/LayoutHardware.h"
#include "Layout/LocoNetDiagnostics.h"
#include "Layout/LayoutShell.h"
#include "Layout/LocoNet.h"
#include "Uart/DcPult.h"
#include "platform/codepage.h"
#include "platform/tick.h"
#include "qzlib/IniText.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/msgbox.h"
#include "wl/types.h"
#include "wl/uicp.h"

namespace {

// Upper limit for both the speed and the increment typed by the user, and the cap applied as the
// run speeds up.
constexpr int kMaxSpeedStep = 127;
// Past this step a run in the back direction ends the calibration.
constexpr int kLastSpeedStep = 126;
// Waits between stopping and reversing, and between reversing and driving off, so that the decoder
// gets the commands one after another with a gap.
constexpr unsigned kStopSettleMs = 100;
constexpr unsigned kReverseSettleMs = 10;
constexpr const char* kProfileSection = "поезда";

// The dialog that sensor reports belong to. It is separate from g_openCalibration, because a
// window can be open with no run in progress.
CLocoCalibrationDlg* g_active = nullptr;
CLocoCalibrationDlg* g_openCalibration = nullptr;
CLocoSendCommandDlg* g_openSendCommand = nullptr;
CLocoCalibrationDlg::TickSource g_ticks = nullptr;

// A tick source set through SetTickSource replaces the system clock for the passage times. The
// step timer does not use it.
uint32_t Ticks() { return g_ticks ? g_ticks() : plat::GetTickCount(); }

const char* DirectionWord(int direction) { return direction ? "Обратно" : "Туда"; }

void ErrorBox(wl::TWindow& owner, const char* text) {
  wl::MessageBox(owner.GetHandle(), Cp1251ToUi(text).c_str(), Cp1251ToUi("Ошибка").c_str(), wl::MB_OK | wl::MB_ICONERROR);
}

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// A whole decimal number, blanks around it allowed.
bool ParseNumber(const std::string& text, long& out) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  const char* end = t.data() + t.size();
  // from_chars reports overflow as an error, so a number too long for a long is refused. " 42 "
  // gives 42, while "4 2" and "42x" fail because the whole text must be used up.
  const auto [at, ec] = std::from_chars(t.data(), end, out);
  return ec == std::errc() && at == end;
}

// The edit's text in 1251, whatever the interface code page.
std::string EditText(wl::TWindow& dialog, int id) {
  auto* edit = dynamic_cast<wl::TEdit*>(dialog.ChildWithId(id));
  // A missing control reads as empty text, which ParseNumber then refuses like an unfilled field.
  return edit ? plat::FromUtf8(edit->GetTextUtf8()) : std::string();
}

// "%.2f" with a point, whatever the locale.
std::string Fixed2(double value) {
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  return ec == std::errc() ? std::string(text, end) : std::string("0.00");
}

std::string ProfileText(const std::vector<CLocoCalibrationDlg::ProfilePoint>& points) {
  std::string out;
  // Writes step:velocity pairs in the form ParseLayoutSpeedTable reads. Step 10 at velocity 12.5
  // becomes "10:12.50;". The point as decimal mark matters because the text goes into the layout
  // file.
  for (const auto& p : points) out += std::to_string(p.speed) + ":" + Fixed2(p.velocity) + ";";
  return out;
}

void EnableControl(wl::TWindow& dialog, int id, bool on) {
  if (wl::TWindow* c = dialog.ChildWithId(id)) c->EnableWindow(on);
}

}  // namespace

bool ParseCalibrationSensor(const std::string& text, uint16_t& id) {
  const std::string t = Trim(text);
  const size_t colon = t.find(':');
  if (colon == std::string::npos) return false;
  long board = 0, input = 0;
  if (!ParseNumber(t.substr(0, colon), board) || !ParseNumber(t.substr(colon + 1), input)) return false;
  // Board and input are both counted from 1, as Report prints them.
  if (board < 1 || board > 256 || input < 1 || input > 256) return false;
  id = LayoutSensorId(static_cast<int>(board), static_cast<int>(input));
  return true;
}

CLocoCalibrationDlg* ActiveLocoCalibration() { return g_active; }

// ---- calibration ----------------------------------------------------------------

DEFINE_RESPONSE_TABLE2(CLocoCalibrationDlg, wl::TDialog, TRegPosSaveWindow,
  wl::EvCommand(kCalibStart, &CLocoCalibrationDlg::Start),
  wl::EvCommand(kCalibStop, &CLocoCalibrationDlg::Stop),
  wl::EvCommand(kCalibSave, &CLocoCalibrationDlg::SaveProfile))

CLocoCalibrationDlg::CLocoCalibrationDlg(wl::TWindow* parent, wl::TModule* module)
    : wl::TDialog(parent, wl::TResId(kLocoCalibrationTemplate), module ? module : LanguageModule()), TRegPosSaveWindow("\\CLocoCalibrationDlg") {
  // No pointers to the edits are kept: EditText finds them again by their id.
  for (int id : {kCalibLoco, kCalibStep, kCalibInitialSpeed, kCalibRunOut, kCalibSensorOne, kCalibSensorCentre,
                 kCalibSensorOther})
    new wl::TEdit(this, id, 32);
  list_ = new wl::TListView(this, kCalibList);
}

CLocoCalibrationDlg::~CLocoCalibrationDlg() {
  // The globals must not outlive the dialog, or ActiveLocoCalibration and the opening functions
  // would hand out a deleted object.
  if (g_active == this) g_active = nullptr;
  if (g_openCalibration == this) g_openCalibration = nullptr;
}

void CLocoCalibrationDlg::SetTickSource(TickSource ticks) { g_ticks = ticks; }

bool CLocoCalibrationDlg::Running() const { return g_active == this; }

void CLocoCalibrationDlg::SetupWindow() {
  wl::TDialog::SetupWindow();
  TRegPosSaveWindow::SetupWindow();
  const struct {
    const char* header;
    int width;
  } columns[] = {{"Декодер", 120}, {"Направление", 200}, {"Время прохождения", 120}, {"Скорость", 120}};
  for (int c = 0; c < 4; ++c) list_->InsertColumn(c, plat::ToUtf8(columns[c].header), columns[c].width);
  EnableControl(*this, kCalibStop, false);
}

void CLocoCalibrationDlg::Destroy(int retVal) {
  // Must be read before the window is destroyed, since IsWindow no longer tells anything useful
  // afterwards.
  const bool modeless = IsWindow() && !IsModal();
  // Closing stops the locomotive and a running calibration.
  if (loco_ != 0) LocoNetSetSpeed(loco_, 0);
  // Ends the run while the window still exists, because EndRun can kill the step timer only then.
  EndRun();
  if (g_openCalibration == this) g_openCalibration = nullptr;
  TRegPosSaveWindow::Destroy(retVal);
  wl::TDialog::Destroy(retVal);
  // A modal dialog belongs to its caller and is not deleted here. The flag keeps a second Destroy
  // from posting a second delete.
  if (!modeless || deletePosted_) return;
  deletePosted_ = true;
  // The delete is posted because the object's own methods are still on the call stack at this
  // point.
  wl::PostCall([this] { delete this; });
}

bool CLocoCalibrationDlg::ReadInputs() {
  long loco = 0, step = 0, speed = 0, runOut = 0;
  // A number that the 16-bit locomotive, the 7-bit speed step or the wait
  // cannot hold is refused as missing rather than cut to another value.
  if (!ParseNumber(EditText(*this, kCalibLoco), loco) || loco < 1 || loco > 0xFFFF) {
    ErrorBox(*this, "Не ввёдён локомотив");
    return false;
  }
  // Stored before the other fields are checked, so Stop and Destroy address the number typed last
  // even if a later field is refused.
  loco_ = static_cast<uint16_t>(loco);
  if (!ParseNumber(EditText(*this, kCalibStep), step) || step < 1 || step > kMaxSpeedStep) {
    ErrorBox(*this, "Не ввёдён шаг скорости локомотива");
    return false;
  }
  if (!ParseNumber(EditText(*this, kCalibInitialSpeed), speed) || speed < 0 || speed > kMaxSpeedStep) {
    ErrorBox(*this, "Не ввёдёна начальная скорость локомотива");
    return false;
  }
  if (!ParseNumber(EditText(*this, kCalibRunOut), runOut) || runOut < 0 || runOut > 3600) {
    ErrorBox(*this, "Не ввёдёно время выбега локомотива");
    return false;
  }
  // Collected in a local array and copied to the members only at the end, so a refused input does
  // not leave half of a new path behind.
  uint16_t sensors[3];
  const int ids[3] = {kCalibSensorOne, kCalibSensorCentre, kCalibSensorOther};
  for (int i = 0; i < 3; ++i)
    if (!ParseCalibrationSensor(EditText(*this, ids[i]), sensors[i])) {
      ErrorBox(*this, "Не ввёдён путь калибровки");
      return false;
    }
  // The path is the central sensor's stretch of its track.
  int length = 0;
  // The sensor map leads to the track element, and the element's own sensor list gives the length.
  // A sensor not found, one that is not on a track, or a length of 0 all end in the same message.
  const auto found = TheLayoutModel().sensors.find(sensors[1]);
  if (found != TheLayoutModel().sensors.end())
    if (const auto* way = dynamic_cast<const CWayElement*>(found->second))
      for (const LayoutSensor& s : way->Sensors())
        if (s.id == sensors[1]) length = s.length;
  if (length <= 0) {
    ErrorBox(*this, "Не найдена длинна пути калибровки");
    return false;
  }
  step_ = static_cast<int>(step);
  speed_ = static_cast<int>(speed);
  // Seconds to milliseconds. The limit of 3600 checked above gives at most 3600000, well within an
  // unsigned int.
  runOutMs_ = static_cast<unsigned>(runOut) * 1000u;
  for (int i = 0; i < 3; ++i) sensors_[i] = sensors[i];
  pathLength_ = length;
  return true;
}

void CLocoCalibrationDlg::Start() {
  EnableControl(*this, kCalibStart, false);
  EnableControl(*this, kCalibStop, true);
  if (!ReadInputs()) return;
  direction_ = 0;
  // The run begins with the train reaching the central sensor. The expectation is set before the
  // locomotive is started, so that an early report is not missed.
  expected_ = sensors_[1];
  expectedState_ = 1;
  pending_ = Pending::None;
  KillTimer(kStepTimer);
  // Another dialog's run cannot go on beside this one: the sensors tell one.
  g_active = this;
  // Direction before speed, so that the locomotive does not set off the wrong way.
  LocoNetSetDirection(loco_, false);
  LocoNetSetSpeed(loco_, static_cast<uint8_t>(speed_));
}

void CLocoCalibrationDlg::Stop() {
  // loco_ is 0 until a number has been accepted, and then there is nothing to stop.
  if (loco_ != 0) LocoNetSetSpeed(loco_, 0);
  EndRun();
  EnableControl(*this, kCalibStart, true);
  EnableControl(*this, kCalibStop, false);
}

void CLocoCalibrationDlg::EndRun() {
  // Only the dialog that owns the run clears it, so closing one dialog does not end the run of
  // another.
  if (g_active == this) g_active = nullptr;
  pending_ = Pending::None;
  pendingDelay_ = 0;
  // -1 means that no sensor is expected, and SensorChanged ignores reports until a new expectation
  // is set.
  expectedState_ = -1;
  if (IsWindow()) KillTimer(kStepTimer);
}

void CLocoCalibrationDlg::Report(const char* format, uint16_t reached) {
  // Splits a sensor id into board and input, both counted from 1: id 513 prints as 3:2, since 513
  // / 256 is 2 and the remainder is 1. The expected sensor is printed from the members, so callers
  // set these first.
  Mprintf(format, reached / 256 + 1, reached % 256 + 1, expected_ / 256 + 1, expected_ % 256 + 1,
          expectedState_ < 0 ? 0 : expectedState_, DirectionWord(direction_));
}

void CLocoCalibrationDlg::SensorChanged(bool occupied, uint16_t id) {
  if (g_active != this || expectedState_ < 0) return;
  // Only the one expected change moves the run on. Repeated reports and other sensors are ignored.
  if (id != expected_ || (occupied ? 1 : 0) != expectedState_) return;
  const uint16_t centre = sensors_[1];
  if (id == centre && occupied) {
    // Timing starts when the central sensor is reached and ends at the side sensor. In direction 0
    // that is the third sensor entered, in direction 1 the first.
    startTick_ = Ticks();
    expected_ = direction_ == 1 ? sensors_[0] : sensors_[2];
    expectedState_ = 1;
    Report("Поезд наехал на ожидаемый ЦЕНТРАЛЬНЫЙ сенсор %d:%d, следующий %d:%d=%d. Едем %s", id);
    return;
  }
  if (id != centre) {
    // Unsigned subtraction stays right when the tick counter wraps around between the two
    // readings.
    const uint32_t elapsedMs = Ticks() - startTick_;
    if (elapsedMs == 0) {
      // No time passed by the clock: no velocity can be told.
      LogError("Калибровка: время прохождения 0 для скорости %d (%s), строка не добавлена", speed_,
               DirectionWord(direction_));
    } else {
      const double t = elapsedMs * 0.001;
      // With a path length of 100 and 4000 ms, t is 4 and the velocity is 25, shown as "4.00" and
      // "25.00".
      const double velocity = pathLength_ / t;
      const int row = list_->InsertItem(-1, std::to_string(speed_));
      list_->SetItemText(row, 1, plat::ToUtf8(DirectionWord(direction_)));
      list_->SetItemText(row, 2, Fixed2(t));
      list_->SetItemText(row, 3, Fixed2(velocity));
      // The point is filed under the direction driven: index 0 becomes the "d" profile and index 1
      // the "r" profile in SaveProfile.
      profiles_[direction_].push_back({velocity, speed_});
    }
    // The next event is the tail of the train leaving the central sensor, so the same sensor is
    // now expected with state 0.
    expected_ = centre;
    expectedState_ = 0;
    const int direction = direction_;
    // Each speed is measured forward and then back, so the run ends only after the way back at the
    // highest step. With g_active cleared, later sensor reports are ignored.
    if (speed_ > kLastSpeedStep && direction == 1) {
      LocoNetSetSpeed(loco_, 0);
      if (g_active == this) g_active = nullptr;
    }
    Report("Поезд наехал на ожидаемый БОКОВОЙ сенсор %d:%d, следующий %d:%d=%d. Едем %s", id);
    return;
  }
  // The central sensor freed: the run-out, the stop, the reverse and the
  // next step follow as timed steps, so that the window and the channel
  // keep moving meanwhile; nothing is expected until they are done.
  expectedState_ = -1;
  Schedule(Pending::StopAfterRunOut, runOutMs_);
}

void CLocoCalibrationDlg::Schedule(Pending step, unsigned delayMs) {
  pending_ = step;
  // The delay is also kept in a member, so the pending step and its wait can be known apart from
  // the timer.
  pendingDelay_ = delayMs;
  // A wait of 0 still goes through the timer, in order after what is queued.
  if (IsWindow()) SetTimer(kStepTimer, delayMs == 0 ? 1 : delayMs);
}

void CLocoCalibrationDlg::EvTimer(unsigned timerId) {
  if (timerId != kStepTimer) {
    wl::TDialog::EvTimer(timerId);
    return;
  }
  // Timers repeat, so it is killed to fire once. This comes before the step runs, because the step
  // may start the same timer again.
  KillTimer(kStepTimer);
  RunPendingStep();
}

void CLocoCalibrationDlg::RunPendingStep() {
  // Taken over and cleared first, since the step below may schedule its successor into the same
  // members.
  const Pending step = pending_;
  pending_ = Pending::None;
  pendingDelay_ = 0;
  // The run may have been stopped, or taken over by another dialog, while the timer was waiting.
  if (g_active != this) return;
  switch (step) {
    case Pending::None:
      return;
    case Pending::StopAfterRunOut:
      // The chain is stop, reverse, resume. Each case schedules the next, and the last one waits
      // for a sensor instead.
      LocoNetSetSpeed(loco_, 0);
      Schedule(Pending::ReverseAfterStop, kStopSettleMs);
      return;
    case Pending::ReverseAfterStop:
      direction_ = direction_ ? 0 : 1;
      LocoNetSetDirection(loco_, direction_ != 0);
      Schedule(Pending::ResumeAfterReverse, kReverseSettleMs);
      return;
    case Pending::ResumeAfterReverse:
      // The speed rises only when the train is about to go forward again, so both directions get
      // the same steps. From 120 with an increment of 10 the next speed is 127, not 130.
      if (direction_ == 0) speed_ = std::min(speed_ + step_, kMaxSpeedStep);
      expected_ = sensors_[1];
      // The train comes back over the central sensor, and that arrival starts the next
      // measurement.
      expectedState_ = 1;
      LocoNetSetSpeed(loco_, static_cast<uint8_t>(speed_));
      Report("Поезд освободил центральный сенсор %d:%d, следующий %d:%d=%d. Едем %s", sensors_[1]);
      return;
  }
}

void CLocoCalibrationDlg::SaveProfile() {
  const std::string path = LayoutDescriptionPath();
  if (path.empty()) return;
  const std::filesystem::path file = std::filesystem::u8path(plat::ToUtf8(path));
  std::error_code ec;
  // The error_code overload reports a missing or unreachable file as false instead of throwing.
  if (!std::filesystem::is_regular_file(file, ec)) return;
  qz_ini::IniText ini;
  if (!ini.Load(file)) {
    LogError("Калибровка: не прочитать описание макета %s", path.c_str());
    return;
  }
  // The same keys that LayoutTrainRegistry::Load reads, so the saved profile is used at the next
  // load.
  const std::string forward = std::to_string(loco_) + "d";
  const std::string back = std::to_string(loco_) + "r";
  // Only the forward profile decides whether to ask, although both are overwritten. Refusing
  // leaves the file untouched.
  if (!ini.Value(kProfileSection, forward).value_or("").empty() &&
      wl::MessageBox(GetHandle(), Cp1251ToUi("Вы хотите перезаписать профиль скоростей для поезда?").c_str(),
                     Cp1251ToUi("Внимание").c_str(), wl::MB_YESNO | wl::MB_ICONEXCLAMATION) == wl::IDNO)
    return;
  // The whole file is replaced at once: a reader sees the old or the new.
  if (!ini.Set(kProfileSection, forward, ProfileText(profiles_[0])) ||
      !ini.Set(kProfileSection, back, ProfileText(profiles_[1])) ||
      !ini.Save(file, qz_ini::LinkPolicy::Follow)) {
    LogError("Калибровка: не записать профиль скоростей в %s", path.c_str());
    ErrorBox(*this, ("Не записан профиль скоростей в " + path).c_str());
    return;
  }
  wl::MessageBox(GetHandle(), Cp1251ToUi("Записать профиль скорости в память?").c_str(), Cp1251ToUi("Внимание").c_str(),
                 wl::MB_YESNO | wl::MB_ICONINFORMATION);
}

// ---- command line -----------------------------------------------------------------

bool SendLocoNetAccessoryCommand(const std::string& text) {
  // False covers both a text that does not parse and a request that was refused, and callers
  // cannot tell the two apart.
  LayoutCommand command;
  if (!ParseLayoutCommand(text, command)) return false;
  // LocoNetSwitchRequest refuses an address outside 1..2048 and sends nothing.
  return LocoNetSwitchRequest(command.address, command.letter);
}

DEFINE_RESPONSE_TABLE1(CLocoSendCommandDlg, wl::TDialog,
  wl::EvCommand(kSendCommandButton, &CLocoSendCommandDlg::Send),
  wl::EvCommand(kSendCommandDiagnostics, &CLocoSendCommandDlg::ShowDiagnostics))

CLocoSendCommandDlg::CLocoSendCommandDlg(wl::TWindow* parent, wl::TModule* module)
    : wl::TDialog(parent, wl::TResId(kLocoSendCommandTemplate), module ? module : LanguageModule()) {
  text_ = new wl::TEdit(this, kSendCommandText, kSendCommandTextLimit + 1);
}

CLocoSendCommandDlg::~CLocoSendCommandDlg() {
  if (g_openSendCommand == this) g_openSendCommand = nullptr;
}

void CLocoSendCommandDlg::SetupWindow() {
  wl::TDialog::SetupWindow();
  // The diagnostic log exists only while its setting is on.
  EnableControl(*this, kSendCommandDiagnostics, ProfileReadBool("отладка", "диагностика_loconet", false));
}

void CLocoSendCommandDlg::Destroy(int retVal) {
  // Closing works as in the calibration dialog: the state is read before the window goes, and the
  // delete is posted once, for a modeless dialog only.
  const bool modeless = IsWindow() && !IsModal();
  if (g_openSendCommand == this) g_openSendCommand = nullptr;
  wl::TDialog::Destroy(retVal);
  if (!modeless || deletePosted_) return;
  deletePosted_ = true;
  wl::PostCall([this] { delete this; });
}

void CLocoSendCommandDlg::Send() {
  // The text is converted first and cut afterwards, so the limit applies to the converted
  // characters rather than to UTF-8 bytes.
  const std::string text = plat::FromUtf8(text_->GetTextUtf8()).substr(0, kSendCommandTextLimit);
  // The layout's own hardware comes first. Kind 1 is LocoNet and kind 2 is Modbus, and the control
  // panel is asked only when the layout is neither.
  switch (layout_hardware_kind(kLayoutQueryLayout)) {
    case 1:
      SendLocoNetAccessoryCommand(text);
      return;
    case 2:
      ModbusServiceCommand(text);
      return;
    default:
      break;
  }
  switch (layout_hardware_kind(kLayoutQueryPanel)) {
    case kPanelKindTarnix:
      PanelCommand(text);
      return;
    case kPanelKindBrisal:
      SendLocoNetAccessoryCommand(text);
      return;
    default:
      // With no known layout or panel the command is dropped silently.
      return;
  }
}

void CLocoSendCommandDlg::ShowDiagnostics() { ShowDiagnWnd(); }

// ---- opening from the main window ---------------------------------------------------

CLocoCalibrationDlg* OpenLocoCalibrationDlg() { return g_openCalibration; }
CLocoSendCommandDlg* OpenLocoSendCommandDlg() { return g_openSendCommand; }

void RunLocoCalibrationDlg(wl::TWindow* parent) {
  // One window of this kind at a time: a second request brings the open one to the front and
  // leaves its run alone.
  if (g_openCalibration) {
    g_openCalibration->Show(wl::SW_SHOW);
    g_openCalibration->BringToForeground();
    return;
  }
  auto* dialog = new CLocoCalibrationDlg(parent);
  if (!dialog->Create()) {
    // A dialog that was never created does not go through Destroy with a window, so nothing else
    // would delete it.
    delete dialog;
    return;
  }
  // Recorded only after a successful Create, so the global never points to a failed dialog. From
  // here the dialog deletes itself when closed.
  g_openCalibration = dialog;
  dialog->Show(wl::SW_SHOW);
}

void RunLocoSendCommandDlg(wl::TWindow* parent) {
  // Follows the same pattern as the calibration window, with its own global, so both windows can
  // be open together.
  if (g_openSendCommand) {
    g_openSendCommand->Show(wl::SW_SHOW);
    g_openSendCommand->BringToForeground();
    return;
  }
  auto* dialog = new CLocoSendCommandDlg(parent);
  if (!dialog->Create()) {
    delete dialog;
    return;
  }
  g_openSendCommand = dialog;
  dialog->Show(wl::SW_SHOW);
}
