// The execution of telecontrol commands: the sequence of a record with its
// sub-commands and separation wait, the single command on the command road,
// and the switch of the current station.
#include "Tu/TuExecute.h"
#include "Tu/Ampermetr.h"

#include <cstdio>
#include <cstring>

#include "Se/ModelMemory.h"
#include "Se/RedrawPass.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Tu/TuBlink.h"
#include "Tu/TuDecode.h"
#include "Tu/TuDonCheck.h"
#include "Tu/TuPeriodic.h"
#include "Tu/TuProtocol.h"
#include "Tu/TuReports.h"
#include "Tu/TuSeparationWait.h"
#include "Uart/LinkControl.h"
#include "engine/CommandRoad.h"
#include "interlocking/ElementAccess.h"
#include "qzlib/GameClock.h"
#include "qzlib/TuCodeWords.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

// Restores the remembered current station on every way out.
class StationKeeper {
 public:
  StationKeeper(TuSystem& system) : system_(system), station_(system.CurrentStation()) {}
  ~StationKeeper() { Restore(); }
  void Restore() {
    if (system_.CurrentStation() != station_) SelectTuStation(system_, station_);
  }

 private:
  TuSystem& system_;
  int32_t station_;
};

// The station's selection cell ".." + number gets its first (off) or second
// (on) state; false when the composition has no such cell.
bool SetSelectionIndicator(int32_t station, int which) {
  if (station == 0) return false;
  // The cell's name ends with the byte of the station whose picture holds
  // it, whichever that is.
  const std::string name = ".." + std::to_string(station);
  const o_base cell(name, false);
  if (cell.Address() == 0 || cell.BaseName() != name || cell.STAT_COUNT <= which) return false;
  return SetObjectState(qz::Value(cell.HARD_POS), static_cast<uint8_t>(cell.STATE[which].CODE));
}

bool HasSeparation(const TuCommand& r) { return r.separationLamp != 0; }

// Pair i's command in the current station's table (switching to its
// station first); false when it is not there.
bool FindSubCommand(TuSystem& system, const TuCommand& record, int i, TuCommand& out) {
  const int16_t station = TuSubStation(record, i);
  if (system.CurrentStation() != station) SelectTuStation(system, station);
  return FindTuCommand(TuSubNumber(record, i), out, system.CurrentCommands()) == 1;
}

}  // namespace

void RunTuSequence(TuSystem& system, TuSender& sender, int32_t station, const TuCommand& record, int kind) {
  StationKeeper keeper(system);
  system.messageLine.clear();
  if (record.order == 1) {
    int i = 0, result = 0;
    while (TuSubStation(record, i) > 0) {
      if (result != 0 || i == 10) break;
      if (HasSeparation(record) && i == record.separationIndex && sender.Wait(record) == 0) return;
      TuCommand sub{};
      if (!FindSubCommand(system, record, i, sub)) break;
      result = sender.Apply(sub, system.CurrentStation(), 10);
      ++i;
    }
    if (i == 10 || TuSubStation(record, i) == 0) {
      if (!(record.flags & kTuFlagSilent) && HasSeparation(record) && i == record.separationIndex &&
          sender.Wait(record) == 0)
        return;
    }
  }
  keeper.Restore();
  TuCommand main = record;
  int result = sender.Apply(main, station, kind);
  if (record.order == 1) return;
  for (int i = 0; i <= 9 && TuSubStation(main, i) > 0 && result == 0; ++i) {
    if (HasSeparation(main) && i == main.separationIndex && sender.Wait(main) == 0) return;
    TuCommand sub{};
    if (!FindSubCommand(system, main, i, sub)) return;
    result = sender.Apply(sub, system.CurrentStation(), 10);
  }
}

namespace {

class RoadSender : public TuSender {
 public:
  RoadSender(CommandRoad& road, const RoadCaller& caller) : road_(road), caller_(caller) {}
  int Apply(TuCommand& record, int32_t station, int kind) override {
    return ApplyTuCommand(road_, record, station, kind, caller_);
  }
  int Wait(const TuCommand& record) override { return WaitTuSeparation(record); }

 private:
  CommandRoad& road_;
  const RoadCaller& caller_;
};

std::string ObjectName(uint32_t address) { return TuKeyObjectName(address); }

void Press(CommandRoad& road, const std::string& name, int press, int extra, const RoadCaller& caller) {
  OperatorCommand c;
  c.kind = OperatorCommand::Kind::Button;
  c.name = name;
  c.press = press;
  c.extra = extra;
  c.source = kTuPressOrigin;
  c.caller = caller;
  road.Execute(c);
}

void PressKeys(CommandRoad& road, const TuCommand& record, int extra, const RoadCaller& caller) {
  for (uint32_t key : TuCommandKeyObjects(record)) Press(road, ObjectName(key), 1, extra, caller);
}

// The Neva command on a model: the presses of its key objects.
// The presses are the caller's: each is checked on the road as its own.
void SimulateNevaCommand(CommandRoad& road, const TuCommand& record, int kind, const RoadCaller& caller) {
  ModelAccessScope access;
  const std::vector<uint32_t> keys = TuCommandKeyObjects(record);
  const std::string first = keys.empty() ? std::string() : ObjectName(keys[0]);
  const char st = first.empty() ? '\0' : first.back();
  const std::string nabor = std::string("nabor_can") + st, route = std::string("route_can") + st;
  if (keys.size() != 1 || (record.flags & kTuFlagModeWord)) {
    Press(road, nabor, 1, 1, caller);
    Press(road, route, 0, 1, caller);
    if (kind == 30 || kind == 20) {
      if (keys.empty()) return;
      Press(road, route, 1, 1, caller);
      Press(road, first, 1, 1, caller);
      Press(road, nabor, 1, 1, caller);
      Press(road, route, 0, 1, caller);
      if (keys.size() > 1) PressKeys(road, record, 0, caller);
      if (kind == 30) {
        Press(road, nabor, 1, 1, caller);
        Press(road, route, 0, 1, caller);
      }
      return;
    }
    // Flag 0x0020 presses with the station's operating mode 2 in the
    // original; the station record carries no such word here, so the keys
    // are pressed as for any other command.
    PressKeys(road, record, 1, caller);
    return;
  }
  // A plus or minus command keyed on a switch itself throws it: the press
  // of the interlocking's throw button of that sign and switch.
  const char sign = record.name[0];
  if ((sign == '+' || sign == '-') && uint8_t(o_base(static_cast<recstore::DbAddr>(keys[0])).OBJTYPE) == 2) {
    Press(road, sign + first, 1, 1, caller);
    return;
  }
  std::string name = first;
  int press = (record.flags & kTuFlagCancelCode) ? 0 : 1;
  if (name.size() >= 2 && name[name.size() - 2] == '-') {
    name.erase(name.size() - 2, 1);
    press = 0;
  }
  Press(road, name, press, 1, caller);
}

// The code word to the station's channel; false when it failed and failed
// sends are reported.
bool SendTuCode(TuSystem& system, const uint8_t* bytes, int length, const TuCommand& record, int32_t station,
                bool sixteenBit) {
  if (!(record.flags & kTuFlagSilent) && UartSendToChannel(station, bytes, length) == 0) {
    LogError("Команда ТУ %.8s станции %d не передана: у станции нет канала", record.name, int(station));
    if (system.OptionOn(kTuOptReportRefused)) {
      ReportTuRefused(system, true);
      return false;
    }
  }
  ToggleSignalLamp(system, record);
  if (sixteenBit) SetTuToolImage(system, 1, GameClock::Instance().Now());
  return true;
}

void AppendCodeBytes(std::string& line, const TuCommand& record) {
  char hex[8];
  for (size_t i = 0, n = TuCodeLength(record); i < n; ++i) {
    std::snprintf(hex, sizeof hex, " %02X", unsigned(record.code[i]));
    line += hex;
  }
}

int ApplyNevaToField(TuSystem& system, TuCommand& record, int32_t station, int kind, bool sixteenBit) {
  TuWord word;
  std::memcpy(word, record.code, sizeof word);
  const uint32_t flags = TuCodeModeFlags(sixteenBit, StationCode(station));
  const uint32_t codeWord = TuCodeWord(word, kind, flags);
  if (codeWord == 0) {
    LogError("Команда ТУ %.8s станции %d не кодируется (вид %d)", record.name, int(station), kind);
    ReportTuRefused(system, false);
    return -1;
  }
  TuProtocolWrite(station, kind, record.code);
  uint8_t bytes[4];
  std::memcpy(bytes, &codeWord, sizeof bytes);
  if (!SendTuCode(system, bytes, sizeof bytes, record, station, sixteenBit)) return -1;
  if (record.flags & kTuFlagSilent) return 0;
  char text[96];
  const int number = ProfileReadBool("управление", "18_бит", false) ? record.code[0] : station;
  const std::string name(record.name, strnlen(record.name, sizeof record.name));
  std::snprintf(text, sizeof text, ResourceText(kTextTuSentLine).narrow, number, name.c_str());
  std::string& line = system.messageLine;
  line += text;
  AppendCodeBytes(line, record);
  line += "  ";
  if (sixteenBit) {
    line += ResourceText(kTextTuSixteenBit).narrow;
  } else if (!ProfileReadBool("управление", "откл_контр_ТУ", false)) {
    TsBitsText(line, codeWord);
  } else {
    return 0;
  }
  Mprintf("%s", line.c_str());
  return 0;
}

int ApplyDon(TuSystem& system, TuCommand& record, int32_t station, int kind, bool sixteenBit) {
  if (kind == 30) {
    char name[10] = {'\xAF'};
    std::memcpy(name + 1, record.name, sizeof record.name);
    name[9] = '\0';
    TuCommand companion{};
    FindTuCommandByName(name, companion, system.CurrentCommands());
    record = companion;
    if (companion.name[0] == '\0') return -1;
  } else if (kind != 10) {
    LogError("Команда ТУ %.8s станции %d отклонена: вид %d", record.name, int(station), kind);
    ReportTuRefused(system, false);
    return -1;
  }
  const int length = static_cast<int>(TuCodeLength(record));
  return SendTuCode(system, record.code, length, record, station, sixteenBit) ? 0 : -1;
}

}  // namespace

void ExecuteTuCommand(CommandRoad& road, int32_t station, const TuCommand& record, int kind,
                      const RoadCaller& caller) {
  TuSystem& system = TheTuSystem();
  if (!system.ready) return;
  RoadSender sender(road, caller);
  RunTuSequence(system, sender, station, record, kind);
}

void ExecuteTuCommands(CommandRoad& road, const std::vector<TuCommand>& records,
                       const std::vector<int32_t>& stations, int kind, const RoadCaller& caller) {
  for (size_t i = 0; i < records.size() && i < stations.size(); ++i)
    ExecuteTuCommand(road, stations[i], records[i], kind, caller);
}

int ApplyTuCommand(CommandRoad& road, TuCommand& record, int32_t station, int kind, const RoadCaller& caller) {
  TuSystem& system = TheTuSystem();
  // Another caller's command is checked on the road for its station before
  // any of its ways: the code words to the field pass no button there.
  if (!caller.IsHere()) {
    RoadCall call;
    call.stations = {station};
    if (!CommandRoad::Admits(caller, call)) return -1;
  }
  const bool sixteenBit = FindStationEntry(system, station).codeMark == 0xAA;
  if ((record.flags & kTuFlagNotSent) && !(record.flags & kTuFlagSendable)) return -1;
  if (system.current.tuOff) {
    LogError("Телеуправление станции %d отключено", int(system.CurrentStation()));
    ReportTuStationOff(system);
    return -1;
  }
  // A Don station's cancel is its companion record (0xAF + name).
  const bool cancel = system.kind == TuKind::Don ? static_cast<unsigned char>(record.name[0]) == 0xAF : kind == 30;
  if (DonCommandCheck(road, system, record, station, cancel) == 0) return -1;
  switch (system.kind) {
    case TuKind::Neva:
      if (road.ReachesModel()) {
        SimulateNevaCommand(road, record, kind, caller);
        // The debug trace names each command the model executed, with its kind.
        char line[96];
        std::snprintf(line, sizeof line, "Команда ТУ %.8s станции %d выполнена: вид %d", record.name, int(station), kind);
        DebugTrace().Print(line);
        return 0;
      }
      if (road.Mode() != RoadMode::FieldEquipment) return -1;
      return ApplyNevaToField(system, record, station, kind, sixteenBit);
    case TuKind::Don: return ApplyDon(system, record, station, kind, sixteenBit);
    case TuKind::None: break;
  }
  return 0;
}

int WaitTuSeparation(const TuCommand& record) {
  const bool lampGoesOut = (record.flags & kTuFlagLampGoesOut) != 0;
  const uint8_t expected = lampGoesOut ? 0 : 1;
  const int16_t index = ObjectMemoryIndex(record.separationLamp);
  ModelMemory& memory = ModelMemory::Instance();
  const uint8_t state = memory.Contains(index) ? memory.Live()[size_t(index)] : 0;
  if (((expected ^ state) & 0x93) == 0) return 1;
  std::string base = o_base(static_cast<recstore::DbAddr>(record.separationLamp)).BaseName();
  char text[256];
  std::snprintf(text, sizeof text,
                "Начало команды отправлено.\r\nОкончание команды будет отправлено\r\nкогда %s лампа %s.",
                lampGoesOut ? "погаснет" : "загорится", base.c_str());
  return RunSeparationWait(index, expected, text) == 2 ? 0 : 1;
}

int SelectTuStation(TuSystem& system, int32_t n) {
  // The ammeter takes the station asked for when it was attached since.
  AmpermetrSetStation(StationCodeByIndex(n));
  if (!system.ready || system.stations.empty() || n == 0 || n == system.CurrentStation()) return 1;
  const int32_t asked = n;
  char key[16];
  std::snprintf(key, sizeof key, "%d", int(n));
  const int substitute = ProfileReadInt("подмена", key, 0);
  if (substitute > 0) n = substitute;
  const TuStationEntry* found = nullptr;
  for (const TuStationEntry& e : system.stations)
    if (e.station == n) {
      found = &e;
      break;
    }
  if (!found) return 1;
  const int32_t old = system.CurrentStation();
  system.current = *found;
  // The selection cells of the overview show which station is current: the
  // cell of the number asked for lights, whatever it was substituted by.
  ModelAccessScope access;
  const bool changed = SetSelectionIndicator(old, 0) | SetSelectionIndicator(asked, 1);
  if (changed) DrawObjectsPass();
  return 0;
}
