// The channel layer's partners above it, as the shell wires them: the
// telecontrol executes received code words on the shell's command road, the
// tract check, the active stations, the observers, the train graph and the
// logic-fault alarm hear the link reports, and the record store gives the
// rolling units of the train-information packet.
#include "shell/FieldPartnersShell.h"

#include <cstdio>
#include <cstring>

#include "Hem/HemIntake.h"
#include "Layout/LayoutBinding.h"
#include "Lgk/LgkEvents.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Simulate/ModelLock.h"
#include "Spy/Observers.h"
#include "Station/StationShell.h"
#include "Tu/ActiveStations.h"
#include "Tu/FieldWords.h"
#include "Tu/TractCheck.h"
#include "Tu/TuExecute.h"
#include "Tu/TuReceipts.h"
#include "Tu/TuSystem.h"
#include "Tu/TuTextCommands.h"
#include "Uart/FieldPartners.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "shell/ExchangeMode.h"

namespace {
// Holds no data of its own and forwards the channel layer's calls to the modules that handle them.
// The leading :: in several calls selects the free function; without it the member of the same
// name would be chosen and call itself.
class ShellFieldPartners final : public UartFieldPartners {
 public:
  // The road is fetched at every call, so a later SetShellCommandRoad takes effect from the next
  // word.
  bool ExecuteCodeWord(uint32_t word, std::string& message) override {
    return TuExecuteFieldWord(ShellCommandRoad(), word, message);
  }
  bool ExecuteStationCode(int32_t station, uint32_t code, std::string& message) override {
    return TuExecuteFieldCode(ShellCommandRoad(), station, code, message);
  }
  void TraktReceipt(int status, int32_t result, uint16_t sender, uint32_t word, uint16_t receiver) override {
    // The receipt goes to the debug trace and to telecontrol, which shows
    // it on the tool bar and, for a rejection, in its box.
    char line[160];
    // snprintf cuts an overlong line to the buffer and keeps the terminating zero.
    std::snprintf(line, sizeof line, "Квитанция Тракт: статус %d, код %d, отправитель 0x%04X, команда %X, получатель 0x%04X",
                  status, int(result), unsigned(sender), unsigned(word), unsigned(receiver));
    DebugTrace().PrintText(line);
    TuTraktReceipt(TheTuSystem(), status, result, sender, word, receiver);
  }
  // Any nonzero checkMode is passed on as true.
  void TractCheckFeed(int32_t station, int32_t subscriberIndex, int checkMode, const uint8_t* data, size_t length,
                      int plane) override {
    ::TractCheckFeed(station, subscriberIndex, checkMode != 0, data, length, plane);
  }
  void TractCheckRefresh(int32_t station) override { ::TractCheckRefresh(station); }
  void SetStationActive(int32_t station, bool active) override { ::SetStationActive(station, active); }
  bool StationTracked(int32_t station) override { return SpyStationTracked(station); }
  void TrainGraphAction(uint32_t action, uint32_t object, int32_t moment) override {
    HemEventIntake(action, 0, object, moment, 0);
  }
  void LogicAlarm(int32_t station, bool up) override { LgkAlarmSet(station, up); }
  void RelayBoardReport(int32_t station, const RelayBoardTable& table) override {
    ZConfigTraktPost(station, kZConfigTraktRelayTableMessage, table);
  }
  int32_t StationIndexByCode(int32_t code) override { return ::StationIndexByCode(code); }
  bool DecodeRouteCommandText(const char* text, int32_t station, UartTuRecord& record) override {
    return DecodeRouteCommandRecord(text, station, record);
  }
  bool DecodeSwitchCommandText(const char* text, int32_t station, UartTuRecord& record) override {
    return DecodeSwitchCommandRecord(text, station, record);
  }
  void ExecuteTuCommand(int32_t station, const UartTuRecord& record, int priority) override {
    ExecuteTuRecord(ShellCommandRoad(), station, record, priority);
  }
  void TraktConfigReport(int32_t station, uint16_t type, const uint8_t*, size_t length) override {
    // The traction-configuration windows take no configuration reports yet.
    char line[120];
    std::snprintf(line, sizeof line, "Тракт: отчёт %u станции %d (%u байт)", unsigned(type), int(station),
                  unsigned(length));
    DebugTrace().PrintText(line);
  }
  // Lists the rolling units by walking the PE_REC records. The list is empty when the hold cannot
  // be opened or the store is closed; a failed read ends the walk and returns the units gathered
  // so far.
  std::vector<DialogTrainUnit> TrainUnits() override {
    std::vector<DialogTrainUnit> units;
    // Stays in scope until the return, because the walk relies on the store's current record:
    // FirstRecord and NextRecord move it, GetCurrentRecord and ReadRecord use it. Moving it midway
    // for another purpose would mix up the units.
    CNetFuncSync hold;
    if (!hold.Open() || !recstore::IsOpen()) return units;
    for (int r = recstore::FirstRecord(recstore::PE_REC); r == recstore::kOk;
         r = recstore::NextRecord(recstore::PE_REC)) {
      recstore::DbAddr at = 0;
      recstore::PeRec pe{};
      if (recstore::GetCurrentRecord(&at) != recstore::kOk || recstore::ReadRecord(pe) != recstore::kOk) break;
      DialogTrainUnit u;
      // The record's store address serves both as the unit's identifier and as its address.
      u.id = at;
      u.address = at;
      u.trainNumber = pe.NOMER_PE;
      u.headSection = pe.G_PE;
      // With no head section, the station code and section name keep the initial values of
      // DialogTrainUnit.
      if (u.headSection != 0) {
        const o_base head(u.headSection);
        u.stationCode = head.StationCode();
        u.sectionName = head.BaseName();
      }
      units.push_back(u);
    }
    return units;
  }
  void StationPollCodes(int32_t station, uint8_t (&codes)[4]) override {
    // Zeroed first, so a station number outside the table yields four zero codes rather than stale
    // ones.
    codes[0] = codes[1] = codes[2] = codes[3] = 0;
    const std::vector<StationRecord>& table = StationTable();
    // Station numbers start at 1, so station 1 reads table[0]. The test for less than 1 comes
    // before the cast, which would turn a negative number into a huge one.
    if (station < 1 || static_cast<size_t>(station) > table.size()) return;
    // The first four attributes of a station are its channel subscribers.
    for (int i = 0; i < 4; ++i) codes[i] = table[static_cast<size_t>(station - 1)].Attributes[i];
  }
  // Falls back to the given address when Find() yields 0, so the result is 0 only if the address
  // itself was 0.
  uint32_t CurrentObject(uint32_t address) override {
    const recstore::DbAddr current = o_base(address).Find();
    return current != 0 ? current : address;
  }
  void LayoutSend(int32_t index, int32_t state) override { LayoutBinding(index).Send(state); }
};
}  // namespace

// The object is static because the channel layer is given its address; an automatic one would
// leave that pointer dangling. Repeated calls install the same object again.
void InstallFieldPartners() {
  static ShellFieldPartners partners;
  UartSetFieldPartners(&partners);
}
