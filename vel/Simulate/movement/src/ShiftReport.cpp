// The shift report and the protocol texts it is made of.
#include "movement/ShiftReport.h"

#include <ctime>

#include "Se/StationIdentity.h"
#include "qzlib/EventPro.h"
#include "qzlib/GameClock.h"
#include "qzlib/QZ_TrustMem.h"
#include "qzlib/error.h"

namespace {

// The event protocol's kind of a protocol text's kind; -1 for none.
int32_t EventKindOf(int kind) {
  switch (kind) {
    case 1: return kEventStateChange;
    case 2: return kEventCommand;
    case 3: return kEventSystem;
    default: return -1;
  }
}

// The heap block's text, the block freed.
std::string TakeText(HeapBlock block) {
  int32_t size = 0;
  const char* data = static_cast<const char*>(HeapBlockData(block, &size));
  std::string text = data != nullptr && size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
  HeapFreeBlock(block);
  return text;
}

void AppendPiece(std::string& report, std::string piece) {
  if (!piece.empty() && piece.back() == '\r') piece.back() = '\n';
  report += piece;
}

std::string GameTimeLine() {
  const time_t now = GameClock::Instance().Now();
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32] = "";
  std::strftime(text, sizeof text, "%d.%m.%y %H:%M", &tm);
  return std::string(text) + "\n\n\r";
}

TelecontrolProtocolReader g_telecontrolReader = nullptr;

}  // namespace

void SetTelecontrolProtocolReader(TelecontrolProtocolReader reader) { g_telecontrolReader = reader; }

bool TelecontrolProtocolReaderInstalled() { return g_telecontrolReader != nullptr; }

std::string ProtocolTextBlock(int kind, const ProtocolPeriod& period) {
  // The record mask selects among the protocol's record kinds; the event
  // protocol's text holds them all, which is what the mask 15 asks for.
  const int32_t eventKind = EventKindOf(kind);
  std::string text;
  if (eventKind >= 0) {
    text = TakeText(EventPro::Instance().QueryText(eventKind, period.from, period.to, period.shifts, period.station));
  } else if (kind == 6) {
    if (g_telecontrolReader == nullptr) SystemFailureAt("A", "vel/Simulate/protocol", 6);
    // The telecontrol protocol ends its text with a line feed and a
    // carriage return, so a period without a line is those two alone.
    text = g_telecontrolReader(period.from, period.to, period.station).value_or("");
  }
  // The event protocol ends its text with a carriage return, so a period
  // without a line is that carriage return alone.
  return text.empty() || text == "\r" ? std::string("\n\r") : text;
}

std::string ShiftReportText(int32_t from, int32_t to, int32_t shifts, int sections) {
  std::string report = "Отчет о работе за смену\n\n";
  struct Section {
    int bit;
    const char* heading;
    int kind;
  };
  for (const Section& s : {Section{kShiftReportDutyOfficers, "Протокол ДСП", 2},
                           Section{kShiftReportInterlocking, "Протокол ЭЦ", 1}}) {
    if ((sections & s.bit) == 0) continue;
    report += s.heading;
    report += "\n\n";
    for (int32_t station = 1; station <= StationCount(); ++station) {
      const char* name = StationShortRecord(station);
      if (name == nullptr) break;
      report += "ст.";
      report += name;
      report += '\n';
      AppendPiece(report, ProtocolTextBlock(s.kind, {from, to, shifts, station, 15}));
    }
    report += "\n\n";
  }
  if ((sections & kShiftReportSystem) != 0) {
    report += "Протокол системы\n\n";
    AppendPiece(report, ProtocolTextBlock(3, {from, to, shifts, 0, 15}));
  }
  report += GameTimeLine();
  return report;
}
