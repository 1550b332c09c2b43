/*
 * Drives the model locomotives named in the layout description file. Loading reads the locomotive
 * list and two speed tables per train, and creates either LocoNet trains, which turn a speed into
 * a decoder step, or Modbus trains, which power the rails of the sections they occupy. Speed,
 * direction and occupancy calls go through the registry to the train with that number, and unknown
 * numbers are ignored. Setting up the locomotive menu also loads the registry and, on a LocoNet
 * layout, stops the trains and sends the start commands, so the trains exist only after a load.
 */
#include "Layout/LayoutTrains.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <ctime>
#include <filesystem>

#include "Layout/LayoutElements.h"
#include "Layout/LayoutHardware.h"
#include "Layout/LocoNet.h"
#include "Layout/Modbus.h"
#include "Layout/ModbusElements.h"
#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"
#include "platform/tick.h"
#include "qzlib/GameSlots.h"
#include "qzlib/IniText.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/menu.h"

namespace {

constinit const GameSlot<LayoutTrainRegistry> kLayoutTrainsSlot("layout trains");

// Longer texts are cut to these lengths before parsing: the first for a speed table, the second
// for the locomotive list.
constexpr size_t kTableLimit = 1023, kListLimit = 255;
// The highest step a table entry may name. It also keeps the step within the uint8_t that
// CTrainElement stores.
constexpr int kMostStep = 127;

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool ReadInt(const std::string& text, int& out) {
  const std::string t = Trim(text);
  // Nine characters at most keep the value inside an int: the largest is 999999999. That is why
  // strtol needs no overflow check here.
  if (t.empty() || t.size() > 9) return false;
  char* end = nullptr;
  const long v = std::strtol(t.c_str(), &end, 10);
  // The whole text must be a number, so "12x" is refused rather than read as 12.
  if (*end != 0) return false;
  out = static_cast<int>(v);
  return true;
}

bool ReadDouble(const std::string& text, double& out) {
  const std::string t = Trim(text);
  if (t.empty() || t.size() > 32) return false;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // strtod also accepts "inf" and "nan", which would break the ordering and interpolation of a
  // speed table.
  if (*end != 0 || !std::isfinite(v)) return false;
  out = v;
  return true;
}

std::string LocalStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // The milliseconds are taken from the same instant as the seconds, so the two parts of the stamp
  // agree. The result looks like 09:05:07:042.
  const int ms =
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02u:%02u:%02u:%03u", local.tm_hour, local.tm_min, local.tm_sec, ms);
  return stamp;
}

// Without a profile file the flag counts as off, and the profile is not queried.
bool DebugOn(const char* key) { return !ProfileFilePath().empty() && ProfileReadBool("отладка", key, false); }

}  // namespace

LayoutTrainRegistry& LayoutTrains() { return *kLayoutTrainsSlot; }

// ---- speed tables ---------------------------------------------------------------------------

LayoutSpeedTable ParseLayoutSpeedTable(const std::string& text, int locomotive) {
  LayoutSpeedTable table;
  const std::string line = text.substr(0, std::min(text.size(), kTableLimit));
  size_t at = 0;
  // Entries have the form step:speed and are separated by semicolons. "10:12.5;20:30" gives step
  // 10 at speed 12.5 and step 20 at speed 30. Blank entries are passed over silently, so a closing
  // semicolon is harmless.
  while (at < line.size()) {
    size_t end = line.find(';', at);
    if (end == std::string::npos) end = line.size();
    const std::string entry = Trim(line.substr(at, end - at));
    at = end + 1;
    if (entry.empty()) continue;
    const size_t colon = entry.find(':');
    int step = 0;
    double speed = 0;
    // A bad entry is logged and skipped, and the rest of the table is still used.
    if (colon == std::string::npos || !ReadInt(entry.substr(0, colon), step) || !ReadDouble(entry.substr(colon + 1), speed) ||
        step < 0 || step > kMostStep) {
      LogError("Профиль скорости поезда %d: запись \"%s\" не прочитана (ступень 0..127:скорость)", locomotive,
               entry.c_str());
      continue;
    }
    // The key is the speed although the text puts the step first, because LayoutSpeedStep searches
    // by speed.
    table.emplace(speed, step);
  }
  return table;
}

int LayoutSpeedStep(const LayoutSpeedTable& table, double speed, bool* empty) {
  if (empty) *empty = false;
  // Anything slower than 1 counts as standing still and is answered before the table is looked at,
  // so a stopped train never reports an empty table.
  if (std::fabs(speed) < 1) return 0;
  if (table.empty()) {
    if (empty) *empty = true;
    return 0;
  }
  // upper_bound finds the first entry faster than the wanted speed. Past the last entry the last
  // step is used, and below the first entry the first step is used, so there is no extrapolation.
  auto at = table.upper_bound(speed);
  if (at == table.end()) return table.rbegin()->second;
  if (at == table.begin()) return at->second;
  const auto before = std::prev(at);
  const double e = before->first, f = at->first;
  const int s = before->second, t = at->second;
  // Equal or falling steps: the step of the entry below (and no division).
  if (t <= s) return s;
  // Divides the speed interval evenly among the steps and takes the last one whose speed is not
  // above the wanted speed. With 10 at step 20 and 20 at step 30, speed 15 first falls below the
  // grid at i = 6, where it is 16, and gives step 25.
  for (int i = 0; i <= t - s; ++i)
    if (e + (f - e) / (t - s) * i > speed) return s + i - 1;
  return s;
}

// ---- LocoNet trains -----------------------------------------------------------------------------

void CTrainElement::SetSpeed(double speed, int direction) {
  bool empty = false;
  // Any direction other than 0 uses the "r" table, and 0 uses the "d" table.
  const int step = LayoutSpeedStep(direction != 0 ? tableR : tableD, speed, &empty);
  // The flag is kept per train, so a missing table is logged once and not on each speed update.
  // One message covers both directions.
  if (empty && !emptyLogged_) {
    emptyLogged_ = true;
    LogError("Для поезда %d нет профиля скорости направления %s: ступень 0", number_, direction != 0 ? "r" : "d");
  }
  // A repeated moving step is not sent again, which spares the channel. Step 0 is exempt and goes
  // out each time, so a stop is repeated even if the train is already believed to stand.
  if (step != 0 && step == step_) return;
  step_ = static_cast<uint8_t>(step);
  lastChange_ = plat::GetTickCount();
  LocoNetSetSpeed(static_cast<uint16_t>(number_), step_);
  if (!logSpeed) return;
  char text[160];
  std::snprintf(text, sizeof text, "loco=%d speed=%f sc=%d direct=%d time=%s", number_, speed, step, direction,
                LocalStamp().c_str());
  DebugTrace().Print(text);
  DebugTrace().SetImmediate(true);
}

// Here too, any value other than 0 is the second direction, in line with the choice of table in
// SetSpeed.
void CTrainElement::SetDirection(int flag) { LocoNetSetDirection(static_cast<uint16_t>(number_), flag != 0); }

// The function number is ignored: whatever function is asked for, the light is switched.
void CTrainElement::SetFunction(int, bool on) { LocoNetSetLight(static_cast<uint16_t>(number_), on); }

// In LocoNet speed 1 is the emergency stop, while 0 is the ordinary stop.
void CTrainElement::EmergencyStop() { LocoNetSetSpeed(static_cast<uint16_t>(number_), 1); }

// ---- Modbus trains ------------------------------------------------------------------------------

void CTrainElementA::SetSpeed(double speed, int direction) {
  // The rails know only stop, forward and back, so the speed is reduced to a threshold: 1.5 stands
  // still, 2.5 and 60 drive alike. Only a direction above 0 is forward.
  const bool moving = speed > 2.0, forward = direction > 0;
  // Rails are written only when the reduced state changes. Going from 30 to 40 in the same
  // direction touches nothing.
  if (moving == moving_ && forward == forward_) return;
  moving_ = moving;
  forward_ = forward;
  Refresh();
}

void CTrainElementA::SetDirection(int flag) {
  const bool forward = flag > 0;
  if (forward == forward_) return;
  forward_ = forward;
  Refresh();
}

void CTrainElementA::EmergencyStop() {
  moving_ = false;
  Refresh();
}

void CTrainElementA::Occupy(const std::vector<uint32_t>& objects) {
  std::map<uint32_t, std::vector<ModbusRail*>>& map = ModbusRailMap();
  // Sections the train has left are switched off first, and Refresh then powers the current ones.
  // In this order a rail that belongs to both an old and a new section ends up with the train's
  // drive, not with 0.
  for (auto it = occupied_.begin(); it != occupied_.end();) {
    if (std::find(objects.begin(), objects.end(), *it) != objects.end()) {
      ++it;
      continue;
    }
    if (const auto rails = map.find(*it); rails != map.end())
      for (ModbusRail* rail : rails->second) rail->SetDirection(0);
    // erase returns the next valid iterator, which is why the loop advances it only in the other
    // branch.
    it = occupied_.erase(it);
  }
  // Sections already present are unaffected by the insert, so passing the full current list each
  // time is fine.
  occupied_.insert(objects.begin(), objects.end());
  Refresh();
}

void CTrainElementA::Refresh() {
  // Drive is 0 when standing, 1 forward and -1 back. Sections without an entry in the rail map are
  // skipped.
  const int drive = !moving_ ? 0 : forward_ ? 1 : -1;
  std::map<uint32_t, std::vector<ModbusRail*>>& map = ModbusRailMap();
  for (uint32_t object : occupied_)
    if (const auto rails = map.find(object); rails != map.end())
      for (ModbusRail* rail : rails->second) rail->SetDirection(drive);
}

// ---- the registry ---------------------------------------------------------------------------

void LayoutTrainRegistry::Load(const std::string& layoutFile, int layoutKind) {
  qz_ini::IniText ini;
  // Without a readable file or a list in it, trains already loaded keep their tables.
  if (layoutFile.empty() || !ini.Load(std::filesystem::u8path(AnsiToUtf8(layoutFile)))) return;
  const std::optional<std::string> list = ini.Value("поезда", "список");
  if (!list) return;
  const bool logSpeed = DebugOn("изменение_скорости");
  const std::string text = list->substr(0, std::min(list->size(), kListLimit));
  size_t at = 0;
  // The condition includes the end of the text, where the last piece is empty and skipped. Each
  // pass moves past a comma, so the loop always ends.
  while (at <= text.size()) {
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    int number = 0;
    const std::string piece = Trim(text.substr(at, end - at));
    at = end + 1;
    if (piece.empty()) continue;
    // The upper bound is what the 16-bit LocoNet address can hold, since SetSpeed casts the number
    // to uint16_t.
    if (!ReadInt(piece, number) || number <= 0 || number > 0xFFFF) {
      LogError("[поезда] \"список\": номер локомотива \"%s\" не прочитан", piece.c_str());
      continue;
    }
    // Repeated numbers and trains from an earlier load keep their existing object and its state.
    // Loading again adds trains but removes none.
    if (trains_.count(number)) continue;
    // Kind 2 is the Modbus layout. Any other kind gets LocoNet trains.
    if (layoutKind == 2)
      trains_.emplace(number, std::make_unique<CTrainElementA>(number));
    else
      trains_.emplace(number, std::make_unique<CTrainElement>(number));
  }
  // Runs over all trains, not just the new ones, so another load picks up changed tables. Train 12
  // reads the keys "12d" and "12r", and a missing key gives an empty table.
  for (auto& [number, train] : trains_) {
    train->logSpeed = logSpeed;
    train->tableD = ParseLayoutSpeedTable(ini.Value("поезда", std::to_string(number) + "d").value_or(""), number);
    train->tableR = ParseLayoutSpeedTable(ini.Value("поезда", std::to_string(number) + "r").value_or(""), number);
  }
}

CTrainElement* LayoutTrainRegistry::Find(int number) const {
  const auto at = trains_.find(number);
  return at == trains_.end() ? nullptr : at->second.get();
}

int LayoutTrainRegistry::NthNumber(int n) const {
  if (n < 0 || n >= Count()) return 0;
  // Counts in the order in which trains_ iterates, which need not be the order of the list in the
  // file.
  return std::next(trains_.begin(), n)->first;
}

void LayoutTrainRegistry::SetSpeed(int number, double speed, int direction) {
  if (CTrainElement* t = Find(number)) t->SetSpeed(speed, direction);
}

void LayoutTrainRegistry::SetDirection(int number, int flag) {
  if (CTrainElement* t = Find(number)) t->SetDirection(flag);
}

void LayoutTrainRegistry::StopAll(int (*directionOf)(int)) {
  for (auto& [number, train] : trains_) {
    // The light is switched on along with the stop. Without a direction callback, direction 0 is
    // used.
    train->SetFunction(0, true);
    train->SetSpeed(0, directionOf ? directionOf(number) : 0);
  }
}

void LayoutTrainRegistry::SetDirections(int (*directionOf)(int)) {
  for (auto& [number, train] : trains_) train->SetDirection(directionOf ? directionOf(number) : 0);
}

void LayoutTrainRegistry::Occupy(int number, const std::vector<uint32_t>& objects) {
  // An empty list changes nothing: the train keeps the sections it last had.
  if (objects.empty()) return;
  // The cast gives null both for an unknown number and for a LocoNet train, so only Modbus trains
  // receive sections.
  if (auto* t = dynamic_cast<CTrainElementA*>(Find(number))) t->Occupy(objects);
}

// ---- the LocoNet server channel and uncoupling ----------------------------------------------

std::string LocoNetChannelName() {
  const UART_ChannelSet& channels = UART_ChannelSet::Instance();
  // The first matching server channel wins. Its parameters are a fixed-size field read with a
  // bound, so a field filled to the end without a terminator is still handled.
  for (int i = 0; i < channels.Count(); ++i) {
    const auto* record = channels.At(i);
    if (record != nullptr && record->description.protocol == kLocoNetProtocol && record->description.tcpServer)
      return std::string(record->description.portParams, strnlen(record->description.portParams, sizeof record->description.portParams));
  }
  return {};
}

bool LayoutUncouple(const LayoutUncouplePair* pair) {
  if (pair == nullptr) return false;
  const bool ok = LocoNetUncouple(static_cast<uint16_t>(pair->firstAddress), static_cast<uint8_t>(pair->firstFunction),
                                  static_cast<uint16_t>(pair->secondAddress), static_cast<uint8_t>(pair->secondFunction));
  // The trace is written after the request and for both outcomes, with the opening word telling
  // success from failure.
  if (DebugOn("отцепка")) {
    char text[200];
    std::snprintf(text, sizeof text, "%sVan1[%d,%d] Van2[%d,%d] time=%s", ok ? "расцеп " : "ОШИБКА при вызове расцепа для ",
                  pair->firstAddress, pair->firstFunction, pair->secondAddress, pair->secondFunction, LocalStamp().c_str());
    DebugTrace().Print(text);
    DebugTrace().SetImmediate(true);
  }
  return ok;
}

// ---- the locomotive menu ------------------------------------------------------------------------

namespace {
// The pop-up's text and the first item of its locomotives' sub-menu.
constexpr unsigned kTextLocoPopup = kTextPopupBlackBox;
// The fixed item sits one command below the locomotive range, and its presence identifies the
// right sub-menu.
constexpr unsigned kCmLocoMenuFirstItem = kCmLocoUtilityFirst - 1;
constexpr unsigned kCmLocoItemFirst = kCmLocoUtilityFirst;
constexpr unsigned kCmUncoupleDebug = kCmDebugHitch;
// The range includes both ends, hence the + 1.
constexpr int kLocoItems = static_cast<int>(kCmLocoUtilityLast - kCmLocoUtilityFirst + 1);
}  // namespace

bool LocoPopupMenu(wl::TMenu* menu) {
  // The sub-menu that holds the locomotives: its first item stays.
  std::vector<wl::TMenuItem>* list = nullptr;
  if (menu != nullptr) {
    const ResourceText title(kTextLocoPopup);
    if (wl::TMenuItem* popup = menu->FindPopup(title.narrow ? title.narrow : "")) {
      // The search runs on a menu built from the pop-up's items and only confirms that the fixed
      // item is there. The list to edit must come from the live menu.
      wl::TMenu inside(popup->popup);
      size_t index = 0;
      if (inside.ListHolding(kCmLocoMenuFirstItem, &index) != nullptr) {
        // The same list in the live menu.
        wl::TMenuItem* holder = menu->PopupHolding(kCmLocoMenuFirstItem);
        list = holder ? &holder->popup : nullptr;
        // Drops the locomotive items of an earlier load, so that they do not pile up when this
        // runs again.
        if (list && list->size() > 1) list->erase(list->begin() + 1, list->end());
        menu->Touch();
      }
    }
  }
  const int layoutKind = layout_hardware_kind(kLayoutQueryLayout);
  // Loads before the kind is checked, because Modbus trains are needed too although only a LocoNet
  // layout gets the menu.
  LayoutTrains().Load(LayoutDescriptionPath(), layoutKind);
  if (layoutKind != 1) {
    if (menu) {
      menu->RemoveCommand(kCmUncoupleDebug);
      menu->RemoveCommand(kCmLocoItemFirst);
    }
    return false;
  }
  // On a LocoNet layout the fixed item goes as well, and the sub-menu then holds only locomotives.
  // list points into the live menu, so nothing may rebuild the menu before the refill below.
  if (list) list->clear();
  LayoutTrains().StopAll(nullptr);
  if (list) {
    // The position in the registry becomes the offset of the command, so an item's command leads
    // back to its train through NthNumber.
    for (int n = 0; n < kLocoItems && n < LayoutTrains().Count(); ++n) {
      const int number = LayoutTrains().NthNumber(n);
      if (number == 0) continue;
      char text[32];
      std::snprintf(text, sizeof text, "Локомотив №%d", number);
      list->push_back(wl::TMenu::MakeCommand(kCmLocoItemFirst + static_cast<unsigned>(n), text));
    }
    menu->Touch();
  }
  LocoNetChannelName();
  // The start commands of the layout file, then the command station's
  // start signal on accessory 999. They go out without the settling waits
  // between them: this runs inside the loading pass, where a wait holds the
  // model back while the game clock and the layout's sensors go on.
  qz_ini::IniText ini;
  // If the file cannot be read, the start commands are skipped but the start signal below is still
  // sent.
  if (ini.Load(std::filesystem::u8path(AnsiToUtf8(LayoutDescriptionPath())))) {
    const std::string commands = ini.Value("общий", "команды").value_or("");
    size_t at = 0;
    while (at < commands.size()) {
      size_t end = commands.find(',', at);
      if (end == std::string::npos) end = commands.size();
      LayoutCommand command;
      // A piece that does not parse is skipped and the following ones are still sent.
      if (ParseLayoutCommand(Trim(commands.substr(at, end - at)), command))
        LocoNetSwitchRequest(command.address, command.letter);
      at = end + 1;
    }
  }
  LocoNetSwitchRequest(999, 't');
  if (menu && !DebugOn("отладка_расцепа")) menu->RemoveCommand(kCmUncoupleDebug);
  return true;
}
