#include "Tu/TuWork.h"

#include <cstdio>

#include "Tu/TuBlink.h"
#include "Tu/TuDecode.h"
#include "Tu/TuExecute.h"
#include "Tu/TuLamps.h"
#include "Tu/TuPeriodic.h"
#include "Tu/TuToolBar.h"
#include "platform/tick.h"
#include "qzlib/GameClock.h"
#include "Uart/RecordingChannel.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"

namespace {

// At most this many records of one code word are executed.
constexpr size_t kWordCapacity = 8;

void ExecuteReceivedWord(CommandRoad& road, const ReceivedCodeWord& received) {
  TuSystem& system = TheTuSystem();
  if (!system.ready || system.kind == TuKind::None) {
    LogError("ТУ из канала %s: слово %06X станции %d не выполнено: телеуправление не включено",
             received.channel.c_str(), unsigned(received.word), int(received.station));
    return;
  }
  const char* message = nullptr;
  std::vector<TuCommand> records;
  std::vector<int32_t> stations;
  int kind = 10;
  if (system.kind == TuKind::Neva)
    DecodeTuCommand(system, received.word, kWordCapacity, message, records, stations, kind, 0);
  else
    FindTuCommandByCode(system, received.word & 0xFFFF, kWordCapacity, message, records, stations, kind, 0);
  if (message)
    LogError("ТУ из канала %s: слово %06X: %s", received.channel.c_str(), unsigned(received.word), message);
  for (size_t i = 0; i < records.size(); ++i) {
    if (stations[i] == 0) continue;  // a record without key objects names no station
    // A command carried out is no error: it goes to the debug trace.
    char line[512];
    std::snprintf(line, sizeof line, "ТУ из канала %s: слово %06X: команда %.8s станции %d (вид %d)",
                  received.channel.c_str(), unsigned(received.word), records[i].name, int(stations[i]), kind);
    DebugTrace().PrintText(line);
    ExecuteTuCommand(road, stations[i], records[i], kind);
  }
}

}  // namespace

void TuPeriodicWork() {
  TuToolImageTick(TheTuSystem(), GameClock::Instance().Now());
  ShowTuToolImage(TheTuSystem());
  TuLampTick();
  TuBlinkTick(TheTuSystem(), plat::GetTickCount());
}

void TuPendingCommandWork(CommandRoad& road) {
  ReceivedCodeWord received;
  while (UartReceiveCodeWord(received)) ExecuteReceivedWord(road, received);
  TuSystem& system = TheTuSystem();
  TsPollTick(system, road, plat::GetTickCount(), system.pollStationCount);
}

